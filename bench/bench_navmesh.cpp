// BM_Load_Cached and BM_Load_Rebuild: the game scene's whole load (parse, walkable mesh,
// objects) with its baked mesh in the cache, and with the cache emptied before each
// load so that the mesh is built (and baked) again. Cached should be 10x faster or more.
//
// One frame of a crowd of 200 and of 1,000 agents on a 100 x 100 level with 36 boxes,
// through NavCrowd and through dtCrowd directly with its default avoidance for every
// agent, on the same mesh with the same agents and destinations. The layer gives agents
// more than kNavFullAvoidance from the camera a coarse avoidance: with the camera at
// (-25, 0, -25) about a quarter of the level is near it. BM_Crowd_Agents runs the
// 200-agent crowd as scene objects through the navigation module, with the scene's
// camera at the same place.

#include <DetourCrowd.h>
#include <benchmark/benchmark.h>

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/camera/camera.h"
#include "platform/debug/log.h"
#include "platform/engine/engine.h"
#include "platform/navmesh/nav_crowd.h"
#include "platform/navmesh/nav_mesh.h"
#include "platform/navmesh/nav_mesh_agent.h"
#include "platform/navmesh/nav_mesh_detour.h"
#include "platform/navmesh/navigation_module.h"

namespace colony {
namespace {

constexpr int kAgents = 200;  // BM_Crowd_Agents
const glm::vec3 kCamera{-25.0f, 0.0f, -25.0f};
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 60;
constexpr int kMeasuredFrames = 600;
constexpr int kRetargetEvery = 30;  // frames
constexpr int kRetargetCount = 10;  // agents each time

void add_quad(NavGeometry& g, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
  const auto base = static_cast<uint32_t>(g.vertices.size());
  g.vertices.insert(g.vertices.end(), {a, b, c, d});
  g.indices.insert(g.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void add_box(NavGeometry& g, glm::vec3 lo, glm::vec3 hi) {
  add_quad(g, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z});
  add_quad(g, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z});
  add_quad(g, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z});
  add_quad(g, {lo.x, lo.y, hi.z}, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z});
  add_quad(g, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z});
}

struct Retarget {
  int agent;
  glm::vec3 point;
};

struct Scenario {
  std::unique_ptr<NavMesh> mesh;
  std::vector<glm::vec3> starts;
  std::vector<glm::vec3> destinations;
  std::vector<Retarget> retargets;  // kRetargetCount per retarget frame, in order
};

Scenario make_scenario(int agents) {
  Scenario s;
  NavGeometry geometry;
  add_quad(geometry, {-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}, {50, 0, -50});
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) {
      const float x = -35.0f + 14.0f * static_cast<float>(i);
      const float z = -35.0f + 14.0f * static_cast<float>(j);
      add_box(geometry, {x - 2.5f, 0.0f, z - 1.5f}, {x + 2.5f, 2.0f, z + 1.5f});
    }
  }
  s.mesh = NavMesh::build(geometry, NavMeshSettings{});
  if (!s.mesh) std::abort();
  std::mt19937 random(20240611u);
  std::uniform_real_distribution<float> coordinate(-48.0f, 48.0f);
  const auto floor_point = [&] {
    for (;;) {
      const glm::vec3 p{coordinate(random), 0.0f, coordinate(random)};
      if (auto on_mesh = s.mesh->sample_position(p, 0.5f, kNavAllAreas); on_mesh && on_mesh->y < 0.5f) {
        return *on_mesh;
      }
    }
  };
  for (int i = 0; i < agents; ++i) s.starts.push_back(floor_point());
  for (int i = 0; i < agents; ++i) s.destinations.push_back(floor_point());
  std::uniform_int_distribution<int> agent(0, agents - 1);
  const int retarget_frames = (kWarmUpFrames + kMeasuredFrames) / kRetargetEvery + 1;
  for (int i = 0; i < retarget_frames * kRetargetCount; ++i) s.retargets.push_back({agent(random), floor_point()});
  return s;
}

const Scenario& scenario(int agents) {
  static std::map<int, Scenario> built;
  auto it = built.find(agents);
  if (it == built.end()) it = built.emplace(agents, make_scenario(agents)).first;
  return it->second;
}

// Runs frames, changing some destinations every kRetargetEvery frames outside the timing.
template <typename Step, typename SetDestination>
void run_frames(benchmark::State& state, const Scenario& s, Step step, SetDestination set_destination) {
  size_t next_retarget = 0;
  const auto retarget = [&] {
    for (int i = 0; i < kRetargetCount; ++i, ++next_retarget) {
      set_destination(s.retargets[next_retarget].agent, s.retargets[next_retarget].point);
    }
  };
  int frame = 0;
  for (; frame < kWarmUpFrames; ++frame) {
    step();
    if ((frame + 1) % kRetargetEvery == 0) retarget();
  }
  for (auto _ : state) {
    step();
    if (++frame % kRetargetEvery == 0) {
      state.PauseTiming();
      retarget();
      state.ResumeTiming();
    }
  }
  state.counters["agents"] = static_cast<double>(s.starts.size());
}

void BM_Crowd_Layer(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const Scenario& s = scenario(count);
  NavCrowd crowd(*s.mesh, count);
  crowd.set_focus({kCamera});
  std::vector<NavAgentId> agents;
  for (int i = 0; i < count; ++i) {
    agents.push_back(crowd.add_agent(s.starts[i], NavAgentParams{}));
    if (agents.back() == kNoNavAgent || !crowd.set_destination(agents.back(), s.destinations[i])) {
      state.SkipWithError("agent not placed");
      return;
    }
  }
  run_frames(
      state, s, [&] { crowd.update(kFrame); },
      [&](int agent, glm::vec3 point) { crowd.set_destination(agents[agent], point); });
  state.counters["coarse"] = crowd.coarse_count();
}

// The same crowd set up by hand, as a user of the library alone would.
void BM_Crowd_Raw(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const Scenario& s = scenario(count);
  const NavMesh::Impl& mesh = s.mesh->impl();
  std::unique_ptr<dtCrowd, void (*)(dtCrowd*)> crowd(dtAllocCrowd(), dtFreeCrowd);
  crowd->init(count, 2.0f * NavMeshSettings{}.agent_radius, mesh.mesh.get());
  crowd->getEditableFilter(0)->setIncludeFlags(0xffff);
  const NavAgentParams defaults;
  dtCrowdAgentParams params{};
  params.radius = defaults.radius;
  params.height = defaults.height;
  params.maxAcceleration = defaults.acceleration;
  params.maxSpeed = defaults.speed;
  params.collisionQueryRange = defaults.radius * 12.0f;
  params.pathOptimizationRange = defaults.radius * 30.0f;
  params.separationWeight = 2.0f;
  params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                       DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  const auto request = [&](int agent, glm::vec3 point) {
    const float extents[3] = {0.5f, 1.0f, 0.5f};
    dtPolyRef polygon = 0;
    float nearest[3];
    mesh.query->findNearestPoly(&point.x, extents, crowd->getFilter(0), &polygon, nearest);
    crowd->requestMoveTarget(agent, polygon, nearest);
  };
  for (int i = 0; i < count; ++i) {
    if (crowd->addAgent(&s.starts[i].x, &params) != i) {
      state.SkipWithError("agent not placed");
      return;
    }
    request(i, s.destinations[i]);
  }
  run_frames(
      state, s, [&] { crowd->update(kFrame, nullptr); }, request);
}

// The same crowd as scene objects with NavMeshAgent components: the navigation step
// with its pose writes and turns, to compare with BM_Crowd_Layer.
void BM_Crowd_Agents(benchmark::State& state) {
  const Scenario& s = scenario(kAgents);
  Engine engine{EngineOptions{}};
  NavigationModule* module = engine.module<NavigationModule>();
  // The benchmark's mesh, lent to the module without ownership.
  module->scene_loaded(SceneDocument{}, std::shared_ptr<NavMesh>(s.mesh.get(), [](NavMesh*) {}));
  GameObject& camera = engine.scene().create_object("Camera");
  camera.set_tag("MainCamera");
  camera.transform().set_position(kCamera);
  camera.add_component<Camera>();
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < kAgents; ++i) {
    GameObject& object = engine.scene().create_object("Agent");
    object.transform().set_position(s.starts[i]);
    agents.push_back(&object.add_component<NavMeshAgent>());
    if (!agents.back()->set_destination(s.destinations[i])) {
      state.SkipWithError("agent not placed");
      return;
    }
  }
  run_frames(
      state, s, [&] { module->navigation_step(kFrame); },
      [&](int agent, glm::vec3 point) { agents[agent]->set_destination(point); });
}

constexpr int kGameScene = 1;

void run_loads(benchmark::State& state, bool warm) {
  log::set_quiet(true);
  // A rebuild warns each time; the figures matter here, not the lines.
  const auto level = spdlog::default_logger()->level();
  spdlog::default_logger()->set_level(spdlog::level::err);
  const std::filesystem::path cache =
      std::filesystem::temp_directory_path() / ("colony-bench-cache-" + std::to_string(::getpid()));
  {
    EngineOptions options;
    options.assets_dir = COLONY_ASSETS_DIR;
    options.cache_dir = cache;
    Engine engine(options);
    engine.load_scene(kGameScene);  // bakes the mesh
    while (state.KeepRunning()) {
      if (!warm) {
        state.PauseTiming();
        std::filesystem::remove_all(cache);
        state.ResumeTiming();
      }
      engine.load_scene(kGameScene);
    }
  }
  std::filesystem::remove_all(cache);
  spdlog::default_logger()->set_level(level);
}

void BM_Load_Cached(benchmark::State& state) { run_loads(state, true); }
void BM_Load_Rebuild(benchmark::State& state) { run_loads(state, false); }

BENCHMARK(BM_Load_Cached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_Rebuild)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Crowd_Layer)
    ->Arg(200)
    ->Arg(1000)
    ->Iterations(kMeasuredFrames)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Crowd_Raw)
    ->Arg(200)
    ->Arg(1000)
    ->Iterations(kMeasuredFrames)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Crowd_Agents)->Iterations(kMeasuredFrames)->Repetitions(5)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace colony
