/*
 * Keeps what the mission needs between frames as public members: references to scene objects,
 * counters and flags, each with a plain default. The engine enters through awake and update, and
 * the steps that take a level number are private. The playscreen reference leads to the type that
 * carries out a level's outcome, where a request takes true for failure or false for clearing,
 * plus a delay in game time.
 */
#pragma once
// The mission driver: sets the level up when the game scene starts, checks the
// level's goal every frame, keeps the objective marker on the screen and sends the
// reinforcement waves of the last two levels.

#include <string>
#include <vector>

#include "mission/playscreen.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/time/routine.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace colony {

// A declaration is enough here because reflect takes the builder by reference; the source that
// defines reflect needs the full template.
template <class T>
class TypeBuilder;

// Inside Playscreen the plain name Levels means that class's vector of level groups, so this type
// must be written colony::Levels there.
class Levels : public Component {
 public:
  static void reflect(TypeBuilder<Levels>& t);

  Ref<GameObject> Cube_for_location;
  Vec3 Local_Location{0.0f};
  Vec3 Location{0.0f};
  bool Queen_dead = false;
  Ref<GameObject> Player;
  Ref<GameObject> Queen;
  std::vector<Ref<GameObject>> Queen_Guard;
  std::vector<Ref<GameObject>> Gaurd_home;
  float Dist_queen = 0.0f;
  Ref<Text> Objective;
  Ref<Playscreen> playscreen;
  std::vector<Ref<GameObject>> Plyr_Pos;
  int Lvl_Check = 0;
  int Lvl_Cntr = 0;
  std::vector<Ref<GameObject>> Food;
  std::vector<Ref<GameObject>> Enemies;
  Ref<Image> Obj;
  bool Obj_Contrl_Bool = false;
  Ref<Text> Meter;
  std::vector<Ref<GameObject>> Objectives_;
  int Food_Cntr = 0;
  Ref<GameObject> Clr_Pos;
  int Enemy_counter = 0;
  Ref<GameObject> Obj_object;
  int Enmy_Cntr = 0;
  Ref<GameObject> Clan_member;
  Ref<GameObject> Clan_1;
  Ref<GameObject> Clan_2;
  std::vector<Ref<GameObject>> points;
  std::vector<Ref<GameObject>> Enmy;
  int Cntr_enmy = 0;
  bool Can_create = false;
  std::vector<Ref<GameObject>> points_last;
  std::vector<Ref<GameObject>> Enmy_last;

  void awake() override;
  void update() override;

  void Lvlup();
  void LvlDown();
  void Player_Thoghts(std::string Thoghts);

 private:
  void set_up_level(int level);
  void check_queen();
  void update_marker();
  void check_goal(int level);
  void spawn_waves(int level);
  void hide_marker();
  void clear_after(float seconds);
  void fail_after(float seconds);
  void rescue_step(const Ref<GameObject>& captive, int level);
  void spawn_enemy(GameObject& model, GameObject& spawn_point);
  Routine Wait_inst();
};

}  // namespace colony
