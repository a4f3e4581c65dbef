// Shells are triggers that fly through creatures; they burst on the ground and on
// solid things that stand still, and nowhere else.

#include "combat/shell_burst.h"

#include <gtest/gtest.h>

#include <string>

#include "combat/self_destruct.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

// A floor with its top at y = 0, and a shell template like the shipped one.
struct ShellRange {
  TestWorld world;
  GameObject& model = world.scene().create_template("Shell");

  ShellRange() {
    box("Floor", Vec3(0.0f, -0.5f, 0.0f), Vec3(40.0f, 1.0f, 40.0f));
    model.add_component<Rigidbody>().mass = 0.2f;
    auto& sphere = model.add_component<SphereCollider>();
    sphere.radius = 0.3f;
    sphere.is_trigger = true;
    model.add_component<self_destruct>();
    model.add_component<ShellBurst>();
  }

  GameObject& box(const std::string& name, Vec3 at, Vec3 size, bool trigger = false) {
    GameObject& o = world.object(name);
    o.set_active(false);  // colliders take their size when they wake
    o.transform().set_position(at);
    auto& collider = world.add<BoxCollider>(o);
    collider.size = size;
    collider.is_trigger = trigger;
    o.set_active(true);
    return o;
  }

  // Drops a shell from `height` over (x, z); the lowest its centre came while it lived.
  float drop(float x, float z, float height, bool& burst_early) {
    GameObject& shell = world.scene().instantiate(model, Vec3(x, height, z), Quat());
    const Ref<GameObject> ref(shell);
    float lowest = height;
    int frames = 0;
    for (; ref && frames < 5 * 60; ++frames) {
      lowest = std::min(lowest, ref->transform().position().y);
      world.frames(1);
    }
    burst_early = frames < 4 * 60 - 5;  // gone well before its 4 s
    return lowest;
  }
};

TEST(ShellBurst, BurstsOnTheGroundAndOnStillSolidThingsNotInCreaturesOrZones) {
  struct Case {
    const char* under;  // what lies between the shell and the floor
    float lowest_above;
  };
  const Case cases[] = {
      {"nothing", -0.05f},   // the floor
      {"rock", 1.4f},        // a still box 2 high
      {"creature", -0.05f},  // flown through, then the floor
      {"zone", -0.05f},      // a trigger zone: flown through
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.under);
    ShellRange r;
    const std::string under = c.under;
    if (under == "rock") r.box("Rock", Vec3(0.0f, 1.0f, 0.0f), Vec3(2.0f, 2.0f, 2.0f));
    if (under == "zone") r.box("Zone", Vec3(0.0f, 1.5f, 0.0f), Vec3(3.0f, 1.0f, 3.0f), true);
    if (under == "creature") {
      GameObject& creature = r.box("Creature", Vec3(0.0f, 1.5f, 0.0f), Vec3(1.5f, 1.0f, 1.5f));
      r.world.add<Rigidbody>(creature).set_is_kinematic(true);
    }
    r.world.frames(2);
    bool burst_early = false;
    const float lowest = r.drop(0.0f, 0.0f, 6.0f, burst_early);
    EXPECT_TRUE(burst_early) << "burst on landing, not at the end of its life";
    EXPECT_GT(lowest, c.lowest_above) << "stopped where it landed";
    EXPECT_LT(lowest, c.lowest_above + 0.9f) << "and not before it got there";
  }
}

}  // namespace
}  // namespace colony::test
