#pragma once
// The player creature's health and everything it does besides walking: attacking
// enemies, eating food, carrying objects and telling one clan member to follow.
// On-screen buttons call the public operations; enemies call Power.

#include <vector>

#include "core/damageable.h"
#include "platform/audio/audio_source.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "player/ray_hit_record.h"

namespace colony {

template <class T>
class TypeBuilder;
class GameObject;
class Image;
class LocomotionBody;

class Player_control : public Component, public Damageable {
 public:
  Ref<Image> Phealthbar;
  std::vector<Ref<GameObject>> Spiders_Player;
  bool eat = false;
  bool can_pick = false;
  bool Can_eat = false;
  std::vector<Ref<GameObject>> Clan_Members;
  bool can_folw_plr = false;
  Ref<LocomotionBody> spider;
  RayHitRecord touch_hitt;
  RayHitRecord player_hitt;
  Ref<GameObject> which_is_slected;
  int player_clan_control = 0;
  Vec3 pos_p_m{0.0f};
  float Health = 200.0f;
  float maxhealth = 200.0f;
  Ref<GameObject> Point;
  bool attack = false;
  std::vector<Ref<GameObject>> Ray_rotater;
  RayHitRecord hitt;
  Ref<GameObject> Slot;
  Ref<GameObject> Object_picked;
  Vec3 for_check{0.0f};
  Ref<GameObject> Joystick;
  Ref<GameObject> Eat_object;
  Ref<GameObject> Eat_btn;
  Ref<GameObject> Pick_Btn;
  bool firerate = false;
  bool Player_dead = false;
  Ref<AudioSource> audioSource_player;
  AudioClipRef attack_sound;

  void awake() override;
  void update() override;

  void Attack();
  void attack_false();
  void Eat_true();
  void Eat_false();
  void For_object_pick();
  void Select_member();
  void Player_follow_btn();
  // The damage call of the shared health record.
  void Power(float damage);

  void apply_damage(float damage) override { Power(damage); }
  float current_health() const override { return Health; }
  float maximum_health() const override { return maxhealth; }
  const Ref<Image>& health_bar() const override { return Phealthbar; }

  static void reflect(TypeBuilder<Player_control>& t);

 private:
  void sense();
  void strike();
  void eating();
  void pick(GameObject& object);
  void drop();
  Routine Waitforfire();
};

}  // namespace colony
