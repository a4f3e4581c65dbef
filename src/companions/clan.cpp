#include "companions/clan.h"

#include "platform/engine/engine.h"
#include "platform/scene/reflect.h"

namespace colony {

namespace {
constexpr float kFollowFrom = 3.0f;
constexpr float kWanderRadius = 10.0f;
constexpr float kWanderDistance = 10.0f;
}  // namespace

void clan::reflect(TypeBuilder<clan>& t) {
  t.field("spider", &clan::spider);
  t.field("Player", &clan::Player);
  t.field("Can_follow", &clan::Can_follow);
  t.field("Dis_from_player", &clan::Dis_from_player);
  t.field("player_spider", &clan::player_spider);
  t.operation("Evade", &clan::Evade);
  t.operation("Wander", &clan::Wander);
}

Vec3 clan::getInput() {
  const Transform& body = spider->transform();
  const Vec3 up = body.up();
  const Vec3 right = body.right();
  const Vec3 facing = normalize_or_zero(project_on_plane(Player->transform().forward(), up));
  const float tilt = signed_angle(up, spider->ground_normal(), right);
  return angle_axis(tilt, right) * facing;
}

void clan::fixed_update() {
  const Vec3 v = getInput();
  if (Can_follow) {
    spider->walk(v);
    spider->turn(Player->transform().forward());
  }
  spider->turn(v);
}

void clan::update() {
  Evade();
  Dis_from_player = glm::distance(transform().position(), Player->transform().position());
  // Used by the next physics steps: a physics step sees the last frame's value.
  Can_follow = Dis_from_player >= kFollowFrom;
}

// Toward a point ahead of the player, as far ahead as the two would close in the time
// they need to meet. The walk goes from this creature to that point: taken from the
// world's origin it would send every clan creature the same way across the map.
void clan::Evade() {
  const Transform& player = Player->transform();
  const float m = glm::distance(transform().position(), player.position());
  const float t = m / (spider->walk_speed + player_spider->walk_speed);
  const Vec3 ahead = player.position() + player.forward() * t;
  spider->walk(ahead - transform().position());
}

void clan::Wander() {
  Random& random = Engine::current().random();
  const float r1 = random.range(-1.0f, 1.0f);
  const float r2 = random.range(-1.0f, 1.0f);
  wanderTarget += Vec3(r1, 0.0f, r2);
  wanderTarget = normalize_or_zero(wanderTarget) * kWanderRadius;
  const Vec3 local = wanderTarget + Vec3(0.0f, 0.0f, kWanderDistance);
  spider->walk(transform().inverse_transform_direction(local));
}

COLONY_REGISTER_COMPONENT(clan)

}  // namespace colony
