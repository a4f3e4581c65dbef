/*
 * Wraps an engine that tests step by hand: scene text or single objects go into its scene, and
 * time passes only through frames(), which seconds() also uses.
 */
#include "support/test_world.h"

#include <cmath>

#include "platform/assets/scene_file.h"

namespace colony::test {
namespace {

EngineOptions options_for(std::filesystem::path assets_dir) {
  EngineOptions options;
  options.assets_dir = std::move(assets_dir);
  // A fixed seed gives each world built from just a folder the same starting seed.
  options.seed = 1;
  return options;
}

}  // namespace

std::filesystem::path test_data_dir() { return std::filesystem::path(COLONY_SOURCE_DIR) / "tests" / "data"; }

TestWorld::TestWorld(std::filesystem::path assets_dir) : TestWorld(options_for(std::move(assets_dir))) {}

TestWorld::TestWorld(EngineOptions options) : engine_(std::move(options)) {}

GameObject& TestWorld::object(std::string name, GameObject* parent) {
  return scene().create_object(std::move(name), parent);
}

void TestWorld::frames(int n, float dt) {
  for (int i = 0; i < n; ++i) engine_.step(dt);
}

void TestWorld::seconds(float s, float dt) {
  // A little slack so 1.0 s of 1/60 s frames is 60 frames, not 61.
  const int n = static_cast<int>(std::ceil(static_cast<double>(s) / dt - 1e-4));
  frames(n, dt);
}

std::vector<GameObject*> TestWorld::load_text(const std::string& text, const std::string& file_name) {
  // Parsing finishes before the scene is touched, so malformed text adds no objects.
  const SceneDocument document = parse_scene_text(text, file_name, false);
  return instantiate_scene(scene(), document, engine_.build_settings().assets_dir);
}

}  // namespace colony::test
