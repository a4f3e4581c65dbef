/*
 * Loads scene 0 of the assets twice and prints what AdManager::Instance() returns, the root
 * objects and whether IARManager has its update screen. It checks no expectation, so the output
 * has to be read.
 */
#include <gtest/gtest.h>
#include "services/ad_manager.h"
#include "services/iar_manager.h"
#include "support/test_world.h"
namespace colony {
TEST(Probe, SharedServices) {
  test::TestWorld world(std::filesystem::path(COLONY_SOURCE_DIR) / "assets");
  world.engine().load_scene(0);
  world.frames(2);
  AdManager* a = AdManager::Instance();
  std::printf("stand-in=%d obj=%s\n", a->is_stand_in(), a->is_stand_in() ? "-" : a->game_object().name().c_str());
  // The roots printed below are those after this second load.
  world.engine().load_scene(0);
  world.frames(2);
  for (auto& r : world.scene().roots()) std::printf("root %s\n", r->name().c_str());
  GameObject* s = world.scene().find("Services");
  IARManager& m = s->require_component<IARManager>();
  std::printf("first has screens=%d\n", static_cast<bool>(m.popUpUpdateScreen));
}
}
