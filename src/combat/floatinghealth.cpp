/*
 * Each frame the canvas is turned toward the main camera and shown or hidden by the player's
 * distance, using the camera and canvas references that awake looks up once. Damage takes its own
 * path: Hit lowers health and redraws the bar against the maximum awake recorded.
 */
#include "combat/floatinghealth.h"

#include "core/tags.h"
#include "platform/math/math.h"
#include "platform/scene/reflect.h"
#include "platform/scene/scene.h"
#include "platform/visual/feedback.h"

namespace colony {

namespace {
constexpr std::string_view kCanvasChild = "Canvas";
constexpr float kShowWithin = 8.0f;
}  // namespace

void floatinghealth::reflect(TypeBuilder<floatinghealth>& t) {
  t.field("health", &floatinghealth::health);
  t.field("maxHealth", &floatinghealth::maxHealth);
  t.field("healthBar", &floatinghealth::healthBar);
  t.field("Player", &floatinghealth::Player);
  t.field("LifeEnemy", &floatinghealth::LifeEnemy);
  t.operation("Hit", &floatinghealth::Hit);
}

void floatinghealth::awake() {
  cameraa = Ref<GameObject>(scene().find_with_tag(tags::kMainCamera));
  LifeEnemy = Ref<GameObject>(game_object().find_child(kCanvasChild));
  // Overwrites any maxHealth set earlier, so the bar is measured against the health held at this
  // moment.
  maxHealth = health;
}

void floatinghealth::update() {
  Player = Ref<GameObject>(scene().find_with_tag(tags::kPlayer));
  const float distance = glm::distance(transform().position(), Player->transform().position());
  Transform& canvas = LifeEnemy->transform();
  canvas.set_rotation(look_rotation(cameraa->transform().position() - canvas.position(), kWorldUp));
  // The comparison is strict: at 7.9 the canvas shows, at exactly 8 it is hidden.
  LifeEnemy->set_active(distance < kShowWithin);
}

void floatinghealth::Hit(float damage) {
  Feedback::damaged(game_object(), damage);
  health -= damage;
  show_health(healthBar, health, maxHealth);
}

COLONY_REGISTER_COMPONENT(floatinghealth)

}  // namespace colony
