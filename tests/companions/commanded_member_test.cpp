// The commanded clan member and the zone that gives it its order.

#include <gtest/gtest.h>

#include "combat/battle_world.h"
#include "companions/player_member.h"
#include "platform/scene/scene.h"
#include "utilities/order_zone.h"

namespace colony {
namespace {

using test::BattleWorld;

// A companion with a player_member on the same object and a point to send it to. No order is
// pending until give() is called or a zone issues one.
struct Order {
  BattleWorld b;
  Team& ant = b.companion("Ant", "Clan_member", {0.0f, 0.0f, 0.0f});
  GameObject& point = b.world().object("Point");
  // The lambda runs while the members are being initialised, after b, ant and point. It readies
  // the companion first, switching its agent on at once instead of waiting out the usual delay, so
  // an order can move it from the first frame.
  player_member& member = [this]() -> player_member& {
    ant.attack_controll = 1;  // it does not look for enemies
    ant.On_AGEnt();
    return ant.game_object().add_component<player_member>();
  }();

  // The distance is measured from where the companion stands now, so the tests run a frame before
  // calling this. The flag goes last, when both the point and the member are known.
  void give(float distance, int flag = 1) {
    point.transform().set_position(ant.transform().position() + Vec3(0.0f, 0.0f, distance));
    member.enemy_point(point);
    member.this_player(ant.game_object());
    member.attack_controll = flag;
  }
};

TEST(PlayerMember, WalksToItsPointUntilWithinFiveThenTheOrderEnds) {
  struct Case {
    const char* name;
    float distance;
    int flag;
    bool walks;
    int flag_after;
  };
  const Case cases[] = {
      {"beyond 5", 5.01f, 1, true, 1},
      {"exactly 5: ends at once", 5.0f, 1, false, 0},
      {"already near: ends at once", 2.0f, 1, false, 0},
      {"flag 2 is no order", 12.0f, 2, false, 2},
      {"flag 0 is no order", 12.0f, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Order o;
    o.b.world().frames(1);
    o.give(c.distance, c.flag);
    o.b.world().frames(1);
    EXPECT_EQ(o.member.attack_controll, c.flag_after);
    // The companion starts at the origin and the point lies along +z, so a destination past z = 1
    // means the agent was really sent off.
    EXPECT_EQ(o.ant.Agent->destination().z > 1.0f, c.walks);
    // An order that ends also clears the selected member. That is the case of flag 1 turning to 0;
    // with flag 1 still pending, or with flags 0 and 2, the reference stays. At exactly 5 the flag
    // goes from 1 to 0, so both sides are false.
    EXPECT_EQ(static_cast<bool>(o.member.this_selected_player), c.flag_after == 1 || c.flag != 1);
  }
}

TEST(PlayerMember, FollowsAMovingPointAndArrives) {
  Order o;
  o.b.world().frames(1);
  o.give(12.0f);
  o.b.world().seconds(1.0f);
  o.point.transform().set_position({8.0f, 0.2f, 12.0f});
  o.b.world().frames(2);
  // The point moved after the order was given, so the new x shows that the destination is taken
  // from the point again while walking.
  EXPECT_NEAR(o.ant.Agent->destination().x, 8.0f, 0.05f);
  o.b.world().seconds(8.0f);
  EXPECT_EQ(o.member.attack_controll, 0);
  EXPECT_LE(o.member.dist, 5.0f);
  EXPECT_FALSE(o.member.this_selected_player);
}

// Only the member is given, never the point. The order neither ends nor moves anything, and at
// least one missing reference is logged for each of the three frames.
TEST(PlayerMember, AnOrderWithoutItsPointStaysPending) {
  Order o;
  o.b.world().frames(1);
  o.member.this_player(o.ant.game_object());
  o.member.attack_controll = 1;
  o.b.world().frames(3);
  EXPECT_EQ(o.member.attack_controll, 1);
  EXPECT_GE(o.b.world().log().count("missing reference"), 3u);
}

TEST(OrderZone, OrdersItsMemberOnceWhenThePlayerComesNear) {
  Order o;
  test::TestPrey& player = o.b.player({30.0f, 0.0f, 0.0f});
  o.point.transform().set_position({0.0f, 0.2f, 15.0f});
  GameObject& zone_object = o.b.world().object("Zone");
  zone_object.transform().set_position({20.0f, 0.2f, 0.0f});
  auto& zone = zone_object.add_component<OrderZone>();
  zone.member = o.member;
  zone.point = o.point;
  zone.radius = 4.0f;
  o.b.world().frames(2);
  EXPECT_EQ(o.member.attack_controll, 0);
  // 3.5 from the zone and so inside its radius of 4; before this the player stood 10 away.
  player.transform().set_position({23.5f, 0.2f, 0.0f});
  o.b.world().frames(1);
  EXPECT_EQ(o.member.attack_controll, 1);
  EXPECT_EQ(o.member.this_selected_player.get(), &o.ant.game_object());
  o.b.world().seconds(6.0f);
  EXPECT_EQ(o.member.attack_controll, 0) << "arrived";
  // The player is still inside the zone, so a zone that repeated its order would set the flag to 1
  // again here.
  o.b.world().frames(2);
  EXPECT_EQ(o.member.attack_controll, 0) << "given once";
}

}  // namespace
}  // namespace colony
