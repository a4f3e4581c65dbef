#pragma once
// The wild animal: roams near its home, runs at a player within 16, bites one between
// 1.5 and 4 along its 7-unit bite ray (3 a bite, one per length of its bite clip), and
// walks home when it has strayed 30 or more while the player is far. It switches its
// roaming on and off and keeps its own health in its world-space display.

#include <string>

#include "platform/animation/legacy_animation.h"
#include "platform/audio/audio_source.h"
#include "platform/math/math.h"
#include "platform/navmesh/nav_mesh_agent.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace colony {

template <class T>
class TypeBuilder;

class EnemyAI : public Component {
 public:
  static void reflect(TypeBuilder<EnemyAI>& t);

  Ref<GameObject> Player;  // the object tagged "Player_coll", looked up every frame
  Ref<GameObject> firepoint;
  Ref<GameObject> player_clan;  // not used
  // Clips of the object's legacy animation, by name.
  std::string attack;
  std::string Walk;
  std::string Run;
  std::string idle;
  float Playerdistance = 0.0f;
  float player_clan_distance = 0.0f;  // never measured
  float walking_distance = 0.0f;
  bool enemy = false;
  int Attack_control_Wolf = 0;
  Ref<AudioSource> Enemy_attack_sound;
  AudioClipRef this_animal_sound;
  bool Isgrounded = false;
  bool check = true;
  Vec3 position{0.0f};  // not used
  int Player_attack_controll = 0;

  void awake() override;
  void start() override;
  void update() override;
  // Grounded while it touches the ground under it: the terrain or any static collider.
  void on_contact_stay(GameObject& other) override;

  void chasing();
  void Attack();
  // Not called by the animal itself; scene events may.
  void lookatplayer();

  const Ref<GameObject>& home() const { return Cube; }

 private:
  void level();
  void turn_toward(Vec3 point, float fraction);
  void make_home();
  Routine Waitforattack();

  Ref<GameObject> Cube;  // the home marker
};

}  // namespace colony
