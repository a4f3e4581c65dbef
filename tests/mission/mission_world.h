#pragma once
// A small game scene for the mission driver and the result screens:
//
//   MissionWorld m;                         // every object exists, nothing created yet
//   GameObject& apple = m.food({126, 1, 183});
//   m.start(3);                             // "Lvl" 3, then the creation steps
//   m.world.frames(1);                      // start steps and the first frame step
//
// The scene: a player; the queen and two guards (with Team) at the nest, and the two
// guard-home objects; three clan members; a start point and an objective for each of
// the nine levels, far from the nest; the play screen's objective text, the marker
// with its distance text, five panels, the two music sources, nine level groups; a
// main camera; an enemy template and four spawn points for the waves. Everything is
// created while activation is held, so, as in a scene load, the creation steps run
// once every object exists, and Playscreen's before Levels'.

#include <filesystem>
#include <vector>

#include "companions/team.h"
#include "mission/levels.h"
#include "mission/playscreen.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "support/test_world.h"

namespace colony::test {

inline constexpr Vec3 kNest{126.0f, 1.0f, 181.84f};
inline constexpr const char* kSceneObjective = "Scene objective";
inline constexpr int kSceneCounter = 7;  // Lvl_Cntr as the scene gives it
inline constexpr int kSceneCount = 42;   // Food_Cntr and Enemy_counter as the scene gives them

class MissionWorld {
 public:
  static constexpr int kLevelCount = 9;

  explicit MissionWorld(std::filesystem::path assets_dir = {});

  // Objects tagged "pick" and "enemy"; before start() they are part of the scene.
  GameObject& food(Vec3 position, GameObject* parent = nullptr);
  GameObject& enemy(Vec3 position, GameObject* parent = nullptr);

  // Stores "Lvl" and runs the creation steps of the whole scene.
  void start(int level);

  Team& team(GameObject& object) { return object.require_component<Team>(); }
  Team& queen_team() { return team(*queen); }
  bool marker_shown() const { return !levels->Obj_Contrl_Bool && marker->game_object().active_self(); }
  int screen() const { return playscreen->Screen_counter; }
  // Interstitial requests flip this switch: 1 after one request, 0 after two.
  static int ad_switch();

  TestWorld world;
  GameObject* player = nullptr;
  GameObject* queen = nullptr;
  GameObject* guard0 = nullptr;
  GameObject* guard1 = nullptr;
  GameObject* guard_home0 = nullptr;
  GameObject* guard_home1 = nullptr;
  GameObject* clan_member = nullptr;
  GameObject* clan_1 = nullptr;
  GameObject* clan_2 = nullptr;
  GameObject* reference = nullptr;
  GameObject* clear_point = nullptr;
  GameObject* spot4 = nullptr;
  GameObject* enemy_model = nullptr;
  std::vector<GameObject*> start_points;
  std::vector<GameObject*> objectives;
  std::vector<GameObject*> panels;
  std::vector<GameObject*> level_groups;
  Text* objective = nullptr;
  Image* marker = nullptr;
  Text* meter = nullptr;
  AudioSource* bg_music = nullptr;
  AudioSource* clear_music = nullptr;
  GameObject* game = nullptr;  // carries Playscreen and Levels
  Playscreen* playscreen = nullptr;
  Levels* levels = nullptr;

 private:
  GameObject& companion(const char* name, const char* tag, Vec3 position);
  GameObject& tagged(const char* name, const char* tag, Vec3 position, GameObject* parent);
  bool started_ = false;
};

}  // namespace colony::test
