// The waypoint search on grid-like graphs of 5,000 and 20,000 waypoints with random
// extra links (some one way): BM_AStar_Part is the plain list-scanning search, BM_AStar
// the graph's own, on the same graphs and the same random pairs. Before timing, both
// search every pair and must give the same paths, or the benchmark stops with an error.
// Ours is to be at least 10x faster, and 30x at 20,000 waypoints.
//
// BM_NPC_200: the state machines and ray sweeps (three sensors each) of 200 NPCs
// patrolling checkpoints on a floor while the player circles among them; at most 1 ms a
// frame. BM_NPC_200_Frame: the whole headless frame of that scene, crowd included.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../tests/navigation/linear_astar.h"
#include "ai/ai.h"
#include "navigation/graph.h"
#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/navmesh/nav_mesh.h"
#include "platform/navmesh/nav_mesh_agent.h"
#include "platform/navmesh/navigation_module.h"
#include "platform/physics/collider.h"

namespace colony {
namespace {

constexpr int kPairs = 64;
constexpr int kLeftOut = 35;  // percent of grid links left out: pockets the search must back out of

Ref<GameObject> waypoint(int i) {
  Ref<GameObject> ref;
  ref.set_handle(Handle{static_cast<uint32_t>(i + 1), 0xBE4C0000u});
  return ref;
}

struct Layout {
  std::vector<Vec3> places;
  std::vector<std::pair<int, int>> links;
  std::vector<std::pair<int, int>> pairs;
};

// A square grid, 1 apart (integer places: many equal totals), linked to its right and
// lower neighbours both ways except where a link is left out; then about one extra
// one-way link per three waypoints to a waypoint a few cells away.
Layout layout(int count) {
  Layout l;
  std::mt19937 random(static_cast<unsigned>(count) * 7919u);
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  for (int i = 0; i < count; ++i) {
    const int row = i / side;
    l.places.emplace_back(static_cast<float>(i % side), static_cast<float>(random() % 2), static_cast<float>(row));
  }
  auto at = [&](int x, int z) { return z * side + x; };
  for (int i = 0; i < count; ++i) {
    const int x = i % side;
    const int z = i / side;
    for (auto [dx, dz] : {std::pair{1, 0}, std::pair{0, 1}}) {
      const int j = at(x + dx, z + dz);
      if (x + dx >= side || j >= count || random() % 100 < kLeftOut) continue;
      l.links.emplace_back(i, j);
      l.links.emplace_back(j, i);
    }
    if (random() % 3 == 0) {
      const int tx = std::clamp(x + static_cast<int>(random() % 7) - 3, 0, side - 1);
      const int tz = std::clamp(z + static_cast<int>(random() % 7) - 3, 0, side - 1);
      if (at(tx, tz) < count) l.links.emplace_back(i, at(tx, tz));
    }
  }
  for (int p = 0; p < kPairs; ++p)
    l.pairs.emplace_back(static_cast<int>(random() % count), static_cast<int>(random() % count));
  return l;
}

std::unique_ptr<Graph> build(const Layout& l) {
  auto g = std::make_unique<Graph>();
  for (size_t i = 0; i < l.places.size(); ++i) g->AddNode(waypoint(static_cast<int>(i)), l.places[i]);
  for (auto [a, b] : l.links) g->AddEdge(waypoint(a), waypoint(b));
  return g;
}

std::vector<uint32_t> path_keys(const Graph& g) {
  std::vector<uint32_t> out;
  for (const Node* n : g.pathList) out.push_back(n->id.handle().index);
  return out;
}

struct Graphs {
  Layout layout;
  std::unique_ptr<Graph> ours;
  std::unique_ptr<Graph> plain;
  bool same = true;
  int found = 0;
};

// Built and checked once per size: every pair searched by both, in the same order.
Graphs& graphs(int count) {
  static std::map<int, Graphs> built;
  auto it = built.find(count);
  if (it != built.end()) return it->second;
  Graphs& g = built[count];
  g.layout = layout(count);
  g.ours = build(g.layout);
  g.plain = build(g.layout);
  for (auto [a, b] : g.layout.pairs) {
    const bool x = g.ours->AStar(waypoint(a), waypoint(b));
    const bool y = reference::astar(*g.plain, waypoint(a), waypoint(b));
    g.same = g.same && x == y && path_keys(*g.ours) == path_keys(*g.plain);
    g.found += x ? 1 : 0;
  }
  return g;
}

template <bool kPlain>
void run_searches(benchmark::State& state) {
  Graphs& g = graphs(static_cast<int>(state.range(0)));
  if (!g.same) {
    state.SkipWithError("the two searches gave different paths");
    return;
  }
  size_t next = 0;
  for (auto _ : state) {
    auto [a, b] = g.layout.pairs[next++ % g.layout.pairs.size()];
    const bool found =
        kPlain ? reference::astar(*g.plain, waypoint(a), waypoint(b)) : g.ours->AStar(waypoint(a), waypoint(b));
    benchmark::DoNotOptimize(found);
  }
  state.counters["pairs_found"] = g.found;
  state.counters["pairs"] = kPairs;
}

void BM_AStar_Part(benchmark::State& state) { run_searches<true>(state); }
void BM_AStar(benchmark::State& state) { run_searches<false>(state); }
BENCHMARK(BM_AStar_Part)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AStar)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

constexpr int kNpcs = 200;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kFloorHalf = 60.0f;

void add_quad(NavGeometry& g, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  const auto base = static_cast<uint32_t>(g.vertices.size());
  for (Vec3 v : {a, b, c, d}) g.vertices.push_back(v);
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) g.indices.push_back(base + i);
}

// 200 NPCs patrolling 24 checkpoints on a floor, with the player walking a circle
// through them so some see it, chase it and face it.
class NpcCrowd {
 public:
  NpcCrowd() : engine_(EngineOptions{}) {
    Scene& scene = engine_.scene();
    NavGeometry geometry;
    add_quad(geometry, {-kFloorHalf, 0, -kFloorHalf}, {-kFloorHalf, 0, kFloorHalf}, {kFloorHalf, 0, kFloorHalf},
             {kFloorHalf, 0, -kFloorHalf});
    std::shared_ptr<NavMesh> mesh = NavMesh::build(geometry, NavMeshSettings{});
    if (!mesh) return;
    engine_.module<NavigationModule>()->scene_loaded(SceneDocument{}, mesh);
    GameObject& floor = scene.create_object("Floor");
    floor.transform().set_position(Vec3(0, -0.5f, 0));
    floor.add_component<BoxCollider>().size = Vec3(2 * kFloorHalf, 1, 2 * kFloorHalf);
    player_ = &scene.create_object("Player");
    player_->add_component<CapsuleCollider>();
    for (int i = 0; i < 24; ++i) {
      const float a = static_cast<float>(i) * 0.2618f;
      GameObject& checkpoint = scene.create_object("Checkpoint" + std::to_string(i));
      checkpoint.set_tag("Checkpoint");
      checkpoint.transform().set_position(Vec3(40.0f * std::cos(a), 0, 40.0f * std::sin(a)));
    }
    std::mt19937 random(2026);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    for (int i = 0; i < kNpcs; ++i) {
      GameObject& npc = scene.create_object("Npc" + std::to_string(i));
      npc.set_active(false);
      npc.transform().set_position(Vec3(coordinate(random), 0, coordinate(random)));
      npc.add_component<NavMeshAgent>();
      npc.add_component<Animator>();
      AI& ai = npc.add_component<AI>();
      ai.player = Ref<GameObject>(*player_);
      for (int s = 0; s < 3; ++s) {
        GameObject& sensor = scene.create_object("Sensor", &npc);
        sensor.transform().set_local_position(Vec3(0, 0.5f, 0.4f));
        sensor.transform().set_local_euler_angles(Vec3(0, static_cast<float>(s - 1) * 20.0f, 0));
        ai.Ray_rotater.emplace_back(sensor);
      }
      npc.set_active(true);
      ais_.push_back(&ai);
    }
    ok_ = true;
  }
  bool ok() const { return ok_; }
  // One frame; with `by_hand` the machines are left out of it (run_machines() runs them).
  void frame(bool by_hand) {
    angle_ += 0.01f;
    player_->transform().set_position(Vec3(25.0f * std::cos(angle_), 0, 25.0f * std::sin(angle_)));
    for (AI* ai : ais_) ai->set_enabled(!by_hand);
    engine_.step(kFrame);
  }
  void run_machines() {
    for (AI* ai : ais_) Scene::guarded(*ai, "update", [ai] { ai->update(); });
  }
  void count_states(benchmark::State& state) const {
    std::map<int, int> states;
    for (const AI* ai : ais_) states[ai->state()->name]++;
    state.counters["idle"] = states[State::IDLE];
    state.counters["patrol"] = states[State::PATROL];
    state.counters["pursue"] = states[State::PURSUE];
    state.counters["attack"] = states[State::ATTACK];
  }

 private:
  Engine engine_;
  GameObject* player_ = nullptr;
  std::vector<AI*> ais_;
  float angle_ = 0.0f;
  bool ok_ = false;
};

// The state machines and ray sweeps of the 200, timed alone: the rest of each frame
// (the crowd moving them, physics) runs untimed.
void BM_NPC_200(benchmark::State& state) {
  NpcCrowd crowd;
  if (!crowd.ok()) {
    state.SkipWithError("no walkable mesh");
    return;
  }
  for (int i = 0; i < 120; ++i) crowd.frame(false);
  for (auto _ : state) {
    crowd.frame(true);
    const auto begin = std::chrono::steady_clock::now();
    crowd.run_machines();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
  }
  crowd.count_states(state);
}
BENCHMARK(BM_NPC_200)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The whole headless frame of the same scene, the navigation crowd's 200 agents included.
void BM_NPC_200_Frame(benchmark::State& state) {
  NpcCrowd crowd;
  if (!crowd.ok()) {
    state.SkipWithError("no walkable mesh");
    return;
  }
  for (int i = 0; i < 120; ++i) crowd.frame(false);
  for (auto _ : state) crowd.frame(false);
  crowd.count_states(state);
}
BENCHMARK(BM_NPC_200_Frame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace colony
