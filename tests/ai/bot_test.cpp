#include "ai/bot.h"

#include <gtest/gtest.h>

#include "platform/navmesh_agent/nav_scene.h"

namespace colony::test {
namespace {

// The bot on the walkable floor, clear of the box in the middle; its target a plain object.
class BotOnFloor : public NavSceneTest {
 protected:
  void SetUp() override {
    load(level_objects() + "," + walker("Bot", {-2, 0, -6}, "\"speed\": 4", "\"active\": false") +
         R"(, {"name": "Target", "position": [3, 0, -6]})");
    bot = &world().add<Bot>(object("Bot"));
    bot->target = Ref<GameObject>(object("Target"));
    bot->set_enabled(false);  // the tests call its operations; the per-frame evasion is tested on its own
    object("Bot").set_active(true);
    world().frames(1);
  }
  NavMeshAgent& bot_agent() { return agent("Bot"); }

  Bot* bot = nullptr;
};

TEST_F(BotOnFloor, FleeGoesToThePointMirroredThroughTheBot) {
  const Vec3 here = object("Bot").transform().position();
  struct Case {
    Vec3 from;
    Vec3 to;  // both from the bot
  };
  const Case cases[] = {
      {{5, 0, 0}, {-5, 0, 0}},  // 5 east: 5 west
      {{0, 0, 0}, {0, 0, 0}},   // its own place: where it stands
      {{0, 0, 2}, {0, 0, -2}},
  };
  for (const Case& c : cases) {
    bot->Flee(here + c.from);
    EXPECT_TRUE(approx_equal(bot_agent().destination(), here + c.to)) << c.from.x << ", " << c.from.z;
  }
  bot->Seek(Vec3(5, 0, 6));
  EXPECT_EQ(bot_agent().destination(), Vec3(5, 0, 6));
}

TEST_F(BotOnFloor, PursueAndEvadeAimWhereTheTargetWillBe) {
  const Vec3 here = object("Bot").transform().position();
  const Vec3 target = object("Target").transform().position();
  // A standing target: ahead along its facing by distance / (own speed + its speed).
  const Vec3 predicted = target + Vec3(0, 0, glm::length(target - here) / 4.0f);
  bot->Pursue();
  EXPECT_TRUE(approx_equal(bot_agent().destination(), predicted));
  bot->Evade();
  EXPECT_TRUE(approx_equal(bot_agent().destination(), here - (predicted - here)));
}

TEST_F(BotOnFloor, EachFrameItEvadesAMovingTargetByItsVelocity) {
  bot->set_enabled(true);
  GameObject& target = object("Target");
  world().frames(1);
  // The target moves 1 unit along +x per frame, facing +z: its velocity decides.
  const Vec3 here = object("Bot").transform().position();
  target.transform().set_position(target.transform().position() + Vec3(1, 0, 0));
  world().frames(1);
  const Vec3 now = target.transform().position();
  const float speed = 1.0f / TestWorld::kFrame;
  const float ahead = glm::length(now - here) / (4.0f + speed);
  const Vec3 predicted = now + Vec3(speed * ahead, 0, 0);
  const Vec3 want = here - (predicted - here);
  EXPECT_LT(glm::length(bot_agent().destination() - want), 0.05f);
}

}  // namespace
}  // namespace colony::test
