// Companions and ground enemies fighting on a navigation mesh: their sweeps, agents,
// strikes, bites, deaths and dead bodies, frame after frame. BM_Battle/70 is 20
// companions against 50 enemies; BM_Battle/280 four times as many on a larger field.
// Each iteration loads the battle afresh (untimed) and times 600 frames of it; the
// figure is the time of one frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/debug/log.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene.h"

namespace colony {
namespace {

using nlohmann::json;

// One value serves the untimed first step and the timed ones, so the 600 measured steps cover 10
// seconds of game time.
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kMeasuredFrames = 600;

// Returns one scene object as JSON. nlohmann turns a brace list into an object only when every
// element is a pair starting with a string, and into an array otherwise, so adding or dropping a
// brace level here can silently change the shape of the scene.
json creature(const std::string& name, const std::string& tag, float x, float z, bool enemy) {
  // This path and the sensor paths below must spell out the children built at the end of the
  // function: Canvas/Bar and Sensors/Sensor0 to Sensor2, under the creature's own name.
  const std::string bar = name + "/Canvas/Bar";
  json sensors = json::array();
  json rays = json::array();
  for (int i = 0; i < 3; ++i) {
    // The three sensors are turned 0, 120 and 240 degrees about the vertical, so they divide the
    // full circle evenly.
    sensors.push_back({{"name", "Sensor" + std::to_string(i)}, {"rotation", {0, 120 * i, 0}}});
    rays.push_back(name + "/Sensors/Sensor" + std::to_string(i));
  }
  json components = {
      {{"type", "NavMeshAgent"}, {"speed", 3.0}, {"stopping_distance", 1.2}},
      {{"type", "Animator"}},
      {{"type", "DamageManager"}, {"deadbody", {enemy ? "#EnemyDead" : "#CompanionDead"}}},
      {{"type", "CapsuleCollider"}, {"radius", 0.45}, {"height", 1.3}, {"direction", 2}},
  };
  // The two scripts spell similar settings differently (healthbar and Phealthbar, attack_distance
  // and Attack_Distance), so keys can't be copied from one branch to the other.
  if (enemy) {
    components.push_back({{"type", "Enemy_Script"},
                          {"healthbar", bar},
                          {"health", 60.0},
                          {"maxhealth", 60.0},
                          {"attack_distance", 10.0},
                          {"attack_power", 4.0},
                          {"Ray_rotater", rays}});
    components.push_back({{"type", "Rigidbody"}, {"is_kinematic", true}, {"use_gravity", false}});
  } else {
    components.push_back({{"type", "Team"},
                          {"Phealthbar", bar},
                          {"Health", 100.0},
                          {"Maxhealth", 100.0},
                          {"Attack_Distance", 10.0},
                          {"Attack_Power", 10.0},
                          {"Ray_rotater", rays},
                          {"Player", "Player"},
                          {"IsWith_Player", true}});
  }
  return {{"name", name},
          {"tag", tag},
          {"position", {x, 0.2, z}},
          {"components", components},
          {"children",
           {{{"name", "Canvas"},
             {"components", {{{"type", "Canvas"}, {"render_mode", "world"}}}},
             {"children", {{{"name", "Bar"}, {"components", {{{"type", "Image"}}}}}}}},
            {{"name", "Sensors"}, {"children", sensors}}}}};
}

// Companions on the south half marching north after the player; enemies on the north half.
std::filesystem::path write_battle(int creatures) {
  // Multiplying before the integer division keeps the split exact for multiples of 7: 70 gives 140
  // / 7 = 20. For other counts the remainder goes to the enemies, so the total still matches.
  const int companions = creatures * 2 / 7;
  const int enemies = creatures - companions;
  // Four times the creatures get twice the side, hence four times the area, so both sizes fight at
  // about the same density.
  const float half = creatures > 100 ? 60.0f : 30.0f;
  json objects = json::array();
  // The box is 1 high and centred at -0.5, so its top lies at y = 0. The extra 10 leaves a margin
  // of 5 on each side, which keeps the player, 3 beyond the field, on the floor.
  objects.push_back({{"name", "Floor"},
                     {"navigation_static", true},
                     {"position", {0, -0.5, 0}},
                     {"components", {{{"type", "BoxCollider"}, {"size", {2 * half + 10, 1, 2 * half + 10}}}}}});
  objects.push_back({{"name", "Player"}, {"tag", "Player"}, {"position", {0, 0.2, half + 3}}});
  // Spreads a side over its half in rows. For 20 companions and half = 30, a row holds
  // int(sqrt(40)) = 6, at x = -30, -20 and so on to 20; the rows lie at z = -30, -23.5, -17 and
  // -10.5. The + 1 in the z divisor keeps the last row short of z1.
  const auto row = [&](int i, int count, float z0, float z1) {
    const int per_row = std::max(1, static_cast<int>(std::sqrt(static_cast<float>(count) * 2)));
    const float x = -half + 2 * half * static_cast<float>(i % per_row) / static_cast<float>(per_row);
    const float z = z0 + (z1 - z0) * static_cast<float>(i / per_row) / static_cast<float>(count / per_row + 1);
    return std::pair{x, z};
  };
  for (int i = 0; i < companions; ++i) {
    const auto [x, z] = row(i, companions, -half, -4.0f);
    objects.push_back(creature("Companion" + std::to_string(i), "Clan_member", x, z, false));
  }
  for (int i = 0; i < enemies; ++i) {
    const auto [x, z] = row(i, enemies, 4.0f, half);
    objects.push_back(creature("Enemy" + std::to_string(i), "enemy", x, z, true));
  }
  // These names match the deadbody references in creature(), which add a leading #. The templates
  // carry no components, so a body left behind is a bare object.
  const json templates = {{{"name", "EnemyDead"}}, {{"name", "CompanionDead"}}};
  const json scene = {{"format", 1},
                      {"navigation", {{"agent_radius", 0.4}, {"agent_height", 1.2}}},
                      {"templates", templates},
                      {"objects", objects}};
  auto folder = std::filesystem::temp_directory_path() / ("colony_bench_battle_" + std::to_string(creatures));
  std::filesystem::create_directories(folder);
  // Both streams are temporaries that close at the end of their statement, so the files are
  // complete on disk before the path is returned.
  std::ofstream(folder / "build.json") << R"({"scenes": ["battle.json"]})";
  std::ofstream(folder / "battle.json") << scene.dump();
  return folder;
}

void BM_Battle(benchmark::State& state) {
  const int creatures = static_cast<int>(state.range(0));
  log::set_quiet(true);  // every death vibrates, and says so
  EngineOptions options;
  options.assets_dir = write_battle(creatures);
  Engine engine(options);
  for (auto _ : state) {
    // Index 0 is the only entry in the list written to build.json. The step after it keeps the
    // first frame's start-up work out of the timing.
    engine.load_scene(0);
    engine.step(kFrame);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kMeasuredFrames; ++i) engine.step(kFrame);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // Reports seconds per frame: 600 frames in 3 s give 0.005 s, shown as 5000 us.
    state.SetIterationTime(took.count() / kMeasuredFrames);
  }
  state.counters["creatures"] = creatures;
  // The flags yield time divided by iterations and creatures: a 700 us frame with 70 creatures
  // comes to 10 us each.
  state.counters["per_creature_us"] = benchmark::Counter(
      static_cast<double>(creatures), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // Every iteration loads from this folder, so it can go only after the loop.
  std::filesystem::remove_all(options.assets_dir);
}
// The iteration count is fixed because the reported time is one frame while an iteration runs 601;
// left to reach its minimum time, the library would repeat the battle far too often.
BENCHMARK(BM_Battle)->Arg(70)->Arg(280)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);

}  // namespace
}  // namespace colony
