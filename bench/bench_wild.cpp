// Wild creatures on a navigation mesh: 100 roaming animals (with the routines their
// roaming starts every frame: about 23 s of them alive each), 50 flying enemies on
// patrol and 50 turrets firing, headless. Warmed up for 25 s of game time so every
// animal carries its full load of waiting routines; the figure is one frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "combat/randommove.h"
#include "platform/debug/log.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene.h"

namespace colony {
namespace {

using nlohmann::json;

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kWarmUpSeconds = 25.0f;
// Each iteration covers 300 frames, or 5 s of game time, which evens out frames that do unequal
// work.
constexpr int kMeasuredFrames = 300;
constexpr float kHalf = 70.0f;

// Builds one animal as scene JSON. In nlohmann's brace syntax a list made up only of pairs that
// start with a string becomes an object, and any other list an array, so the extra braces around
// components, clips and children are what make them arrays. The index in the name keeps paths such
// as "Animal7/Canvas/Bar" distinct, and they must match the children declared at the end.
json animal(int i, float x, float z) {
  const std::string name = "Animal" + std::to_string(i);
  return {{"name", name},
          {"position", {x, 0.2, z}},
          {"components",
           {{{"type", "LegacyAnimation"},
             {"clips",
              {{{"name", "bite"}, {"length", 1.2}, {"loop", false}},
               {{"name", "walk"}, {"length", 1.0}, {"loop", true}},
               {{"name", "run"}, {"length", 0.6}, {"loop", true}},
               {{"name", "rest"}, {"length", 2.0}, {"loop", true}}}}},
            {{"type", "AudioSource"}},
            {{"type", "NavMeshAgent"}, {"speed", 2.0}},
            {{"type", "Rigidbody"}, {"is_kinematic", true}, {"use_gravity", false}},
            {{"type", "floatinghealth"}, {"enabled", false}, {"health", 80.0}, {"healthBar", name + "/Canvas/Bar"}},
            {{"type", "randommove"}, {"walkingrange", 8}},
            {{"type", "EnemyAI"},
             {"firepoint", name + "/Mouth"},
             {"attack", "bite"},
             {"Walk", "walk"},
             {"Run", "run"},
             {"idle", "rest"},
             {"Isgrounded", true}},
            {{"type", "CapsuleCollider"}, {"radius", 0.5}, {"height", 1.6}, {"direction", 2}}}},
          {"children",
           {{{"name", "Canvas"}, {"children", {{{"name", "Bar"}, {"components", {{{"type", "Image"}}}}}}}},
            {{"name", "Mouth"}, {"position", {0, -0.1, 0.7}}}}}};
}

json wasp(int i, float x, float z) {
  const std::string name = "Wasp" + std::to_string(i);
  json ways = json::array();
  json sensors = json::array();
  json rays = json::array();
  // Sensors and the paths to them are made in the same pass so that they agree. The three sensors
  // are turned 0, 120 and 240 degrees about y, and the waypoint paths must match the Way0 to Way2
  // children below.
  for (int k = 0; k < 3; ++k) {
    ways.push_back(name + "/Way" + std::to_string(k));
    sensors.push_back({{"name", "Sensor" + std::to_string(k)}, {"rotation", {0, 120 * k, 0}}});
    rays.push_back(name + "/Sensors/Sensor" + std::to_string(k));
  }
  return {{"name", name},
          {"position", {x, 5.0, z}},
          {"components",
           {{{"type", "Rigidbody"}, {"is_kinematic", true}, {"use_gravity", false}},
            {{"type", "SphereCollider"}, {"radius", 0.5}},
            {{"type", "floating_enemy"},
             {"Way_Points", ways},
             {"speed", 4.0},
             {"rotation", 1.5},
             {"orignalspeed", 4.0},
             {"stoping_speed", 0.8},
             {"healthbar", name + "/Canvas/Bar"},
             {"canvas", name + "/Canvas"},
             {"point", name},
             {"Ray_rotater", rays},
             {"health", 150.0},
             {"attack_Enemy_dist", 12.0},
             {"attack_power", 5.0}}}},
          {"children",
           {{{"name", "Canvas"}, {"children", {{{"name", "Bar"}, {"components", {{{"type", "Image"}}}}}}}},
            {{"name", "Sensors"}, {"children", sensors}},
            // Waypoints travel with nothing: children only to keep names unique.
            {{"name", "Way0"}, {"position", {6, 0, 0}}},
            {{"name", "Way1"}, {"position", {0, 1, 6}}},
            {{"name", "Way2"}, {"position", {-6, 0, -3}}}}}};
}

// The machine_gun sits on the Barrel child and names the other parts by path from the turret's
// root. "#Shell" carries the name of the template that write_wild adds to the scene, and the
// target stands 12 units along the turret's z axis.
json turret(int i, float x, float z) {
  const std::string name = "Turret" + std::to_string(i);
  return {{"name", name},
          {"position", {x, 0.1, z}},
          {"children",
           {{{"name", "Barrel"},
             {"position", {0, 0.5, 0}},
             {"components",
              {{{"type", "machine_gun"},
                {"target", name + "/Target"},
                {"parent", name},
                {"shell", "#Shell"},
                {"shell_position", name + "/Barrel"}}}}},
            {{"name", "Target"}, {"position", {0, 0, 12}}}}}};
}

// Writes a build list and one scene into a temporary folder and returns its path; the caller
// removes the folder. Files left there by an earlier run are overwritten.
std::filesystem::path write_wild() {
  json objects = json::array();
  // A side of 2 * 70 + 10 = 150 leaves a margin of 5 beyond kHalf on each side, and a height of 1
  // centred at -0.5 puts the top at y = 0.
  objects.push_back({{"name", "Floor"},
                     {"navigation_static", true},
                     {"position", {0, -0.5, 0}},
                     {"components", {{{"type", "BoxCollider"}, {"size", {2 * kHalf + 10, 1, 2 * kHalf + 10}}}}}});
  objects.push_back({{"name", "MainCamera"}, {"tag", "MainCamera"}, {"position", {0, 20, -kHalf}}});
  // The player far away: animals roam, flyers patrol.
  objects.push_back({{"name", "Player"},
                     {"tag", "Player"},
                     {"position", {0, 0.2, kHalf + 60}},
                     {"children", {{{"name", "Feet"}, {"tag", "Player_coll"}}}}});
  // Lays n items on a grid, ten to a row. For i = 23 and n = 100, the column is 3 and the row 2,
  // so x = -70 + 140 * 3 / 10 = -28 and z = -70 + 140 * 2 / 11, about -44.5. Both i / per_row and
  // n / per_row are integer divisions. The last row of animals ends near z = 44.5, well short of
  // the player at z = 130.
  const auto spot = [](int i, int n) {
    const int per_row = 10;
    return std::pair{-kHalf + 2 * kHalf * static_cast<float>(i % per_row) / per_row,
                     -kHalf + 2 * kHalf * static_cast<float>(i / per_row) / (n / per_row + 1)};
  };
  for (int i = 0; i < 100; ++i) {
    const auto [x, z] = spot(i, 100);
    objects.push_back(animal(i, x, z));
  }
  // Wasps and turrets use a grid with wider rows, and the differing offsets keep each pair from
  // standing on the same spot.
  for (int i = 0; i < 50; ++i) {
    const auto [x, z] = spot(i, 50);
    objects.push_back(wasp(i, x + 3, z + 3));
    objects.push_back(turret(i, x + 5, z - 4));
  }
  const json shell = {{"name", "Shell"},
                      {"components",
                       {{{"type", "Rigidbody"}, {"mass", 0.2}},
                        {{"type", "SphereCollider"}, {"radius", 0.3}, {"is_trigger", true}},
                        {{"type", "self_destruct"}}}}};
  const json scene = {{"format", 1}, {"templates", {shell}}, {"objects", objects}};
  auto folder = std::filesystem::temp_directory_path() / "colony_bench_wild";
  std::filesystem::create_directories(folder);
  // Each stream is a temporary that closes at the end of its statement, so both files are complete
  // on disk before the path is returned.
  std::ofstream(folder / "build.json") << R"({"scenes": ["wild.json"]})";
  std::ofstream(folder / "wild.json") << scene.dump();
  return folder;
}

void BM_Wild_200(benchmark::State& state) {
  log::set_quiet(true);
  EngineOptions options;
  options.assets_dir = write_wild();
  Engine engine(options);
  engine.load_scene(0);
  // About 1500 untimed steps. They have to come before the state loop, or the first iteration
  // would measure animals that have not yet gathered their routines.
  for (float t = 0.0f; t < kWarmUpSeconds; t += kFrame) engine.step(kFrame);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kMeasuredFrames; ++i) engine.step(kFrame);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // Reports the average per frame rather than the time of the whole batch: a batch of 1.5 s
    // would be given as 5 ms.
    state.SetIterationTime(took.count() / kMeasuredFrames);
  }
  size_t routines = 0;
  // Looking at roots is enough, since animals are top-level objects with randommove on the root
  // itself; other roots return null and are skipped. The divisor 100 must match the number of
  // animals write_wild creates.
  for (const auto& root : engine.scene().roots())
    if (const randommove* roam = root->get_component<randommove>()) routines += roam->running_routines();
  state.counters["routines_per_animal"] = static_cast<double>(routines) / 100.0;
  std::filesystem::remove_all(options.assets_dir);
}
// The iteration count is fixed because the library would otherwise choose it from the reported
// time, which is 300 times smaller than what an iteration really takes, and the run would become
// very long.
BENCHMARK(BM_Wild_200)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);

}  // namespace
}  // namespace colony
