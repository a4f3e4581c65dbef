/*
 * Moves objects into and out of a trigger zone and reads the effect from a follower: the zone's
 * entry handler calls GoToRuin on the follower, and the length of the follower's path list shows
 * whether that call was made. ZoneWorld builds the scene once per test; a test then makes a
 * walker, sends it through with walk_in_and_out and checks searches(). The path list is cleared
 * between visits, so a second call can be told from what the first one left.
 */
#include "navigation/zone_event.h"

#include <gtest/gtest.h>

#include "navigation/follow_path.h"
#include "navigation/wp_manager.h"
#include "platform/physics/collider.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

// A zone whose entry sends a follower to waypoint 0 (a path of two entries when it
// searches from there), and walkers that come into it.
struct ZoneWorld {
  TestWorld world;
  FollowPath* follower = nullptr;
  ZoneEvent* zone = nullptr;

  explicit ZoneWorld(bool once) {
    GameObject& holder = world.object("Waypoints");
    GameObject& wp = world.object("W0", &holder);
    auto& manager = world.add<WPManager>(holder);
    manager.waypoints.emplace_back(wp);
    GameObject& car = world.object("Car");
    // The car is inactive while the follower is added, so wpManager is set before activation wakes
    // the component.
    car.set_active(false);
    follower = &world.add<FollowPath>(car);
    follower->wpManager = Ref<GameObject>(holder);
    car.set_active(true);

    GameObject& area = world.object("Zone");
    area.transform().set_position(Vec3(0, 0, 10));
    world.add<BoxCollider>(area).size = Vec3(3.0f);
    area.get_component<BoxCollider>()->is_trigger = true;
    area.get_component<BoxCollider>()->refresh();
    zone = &world.add<ZoneEvent>(area);
    zone->once = once;
    zone->on_enter.push_back(UiHandler::bind(car, "FollowPath", "GoToRuin"));
    world.frames(1);
  }
  GameObject& walker(const char* name, const char* tag) {
    GameObject& o = world.object(name);
    o.set_tag(tag);
    // Starts 20 units away from the zone at z = 10, so the settling frame below does not count as
    // an entry.
    o.transform().set_position(Vec3(0, 0, -10));
    world.add<SphereCollider>(o).radius = 0.4f;
    world.frames(1);
    return o;
  }
  void walk_in_and_out(GameObject& o) {
    o.transform().set_position(Vec3(0, 0, 10));
    world.frames(3);
    o.transform().set_position(Vec3(0, 0, -10));
    world.frames(3);
  }
  // A null g gives -1, so it fails a check for 0 instead of passing for an empty path.
  int searches() const { return follower->g ? follower->g->getPathLength() : -1; }
};

TEST(ZoneEvent, CallsItsOperationsWhenThePlayerEntersOnly) {
  ZoneWorld zone(false);
  GameObject& other = zone.walker("Ant", "enemy");
  zone.walk_in_and_out(other);
  EXPECT_EQ(zone.searches(), 0) << "not the player";
  GameObject& player = zone.walker("Player", "Player");
  zone.walk_in_and_out(player);
  EXPECT_EQ(zone.searches(), 2) << "the follower searched its way to waypoint 0";
  zone.follower->g->pathList.clear();
  zone.walk_in_and_out(player);
  EXPECT_EQ(zone.searches(), 2) << "each entry calls again";
}

TEST(ZoneEvent, OnceCallsOnTheFirstEntryOnly) {
  ZoneWorld zone(true);
  GameObject& player = zone.walker("Player", "Player");
  zone.walk_in_and_out(player);
  ASSERT_EQ(zone.searches(), 2);
  zone.follower->g->pathList.clear();
  zone.walk_in_and_out(player);
  EXPECT_EQ(zone.searches(), 0);
}

}  // namespace
}  // namespace colony::test
