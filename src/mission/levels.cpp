#include "mission/levels.h"

#include <string>

#include "combat/enemy_script.h"
#include "companions/team.h"
#include "core/pref_keys.h"
#include "core/tags.h"
#include "platform/camera/camera.h"
#include "platform/engine/engine.h"
#include "platform/scene/reflect.h"
#include "platform/scene/scene.h"
#include "platform/ui/rect_transform.h"

namespace colony {

namespace {

constexpr const char* kText0 = "Eat Something to gain health";
constexpr const char* kText1 = "Find your Queen";
constexpr const char* kText2 = "Follow queen and save him from enemies";
constexpr const char* kText3 = "Find food for Queen";
constexpr const char* kText3Carry = "Take food to queen";
constexpr const char* kText5 = "Rescue your Clan_member";
constexpr const char* kText6 = "Rescue your another Clan_member";
constexpr const char* kTextRescued = "Queen is waiting for you";
constexpr const char* kText7 = "Protect Queen";
constexpr const char* kTextQueenDead = "Your Queen Is dead";
constexpr const char* kKillPrefix = "Kill ";
constexpr const char* kKillSuffix = " enimies";
constexpr const char* kEnemiesLeftSuffix = " Enemies left";

// Level 1 places these in world coordinates, level 2 relative to each parent.
constexpr Vec3 kQueenPosition{126.0f, 1.0f, 181.84f};
constexpr Vec3 kGuard0Position{128.0f, 1.0f, 181.84f};
constexpr Vec3 kGuard1Position{124.0f, 1.0f, 181.84f};

constexpr float kQueenDeadBelow = 5.0f;
constexpr float kQueenFailDelay = 2.0f;
constexpr float kWaveCooldown = 10.0f;
constexpr int kLevel7MaxSpawnIndex = 4;  // five enemies in all
constexpr int kLevel8Choices = 4;
constexpr float kSpawnedAttackDistance = 100.0f;

std::vector<Ref<GameObject>> refs_of(const std::vector<GameObject*>& objects) {
  return {objects.begin(), objects.end()};
}

float distance_between(const GameObject& a, const GameObject& b) {
  return glm::distance(a.transform().position(), b.transform().position());
}

float distance_between(const Ref<GameObject>& a, const Ref<GameObject>& b) { return distance_between(*a, *b); }

// Clamps the way the marker needs it: a range whose ends cross gives its lower end
// instead of undefined behaviour.
float clamp_to(float value, float low, float high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

Team& team_of(const Ref<GameObject>& object) { return object->require_component<Team>(); }

}  // namespace

void Levels::reflect(TypeBuilder<Levels>& t) {
  t.field("Cube_for_location", &Levels::Cube_for_location);
  t.field("Local_Location", &Levels::Local_Location);
  t.field("Location", &Levels::Location);
  t.field("Queen_dead", &Levels::Queen_dead);
  t.field("Player", &Levels::Player);
  t.field("Queen", &Levels::Queen);
  t.field("Queen_Guard", &Levels::Queen_Guard);
  t.field("Gaurd_home", &Levels::Gaurd_home);
  t.field("Dist_queen", &Levels::Dist_queen);
  t.field("Objective", &Levels::Objective);
  t.field("playscreen", &Levels::playscreen);
  t.field("Plyr_Pos", &Levels::Plyr_Pos);
  t.field("Lvl_Check", &Levels::Lvl_Check);
  t.field("Lvl_Cntr", &Levels::Lvl_Cntr);
  t.field("Food", &Levels::Food);
  t.field("Enemies", &Levels::Enemies);
  t.field("Obj", &Levels::Obj);
  t.field("Obj_Contrl_Bool", &Levels::Obj_Contrl_Bool);
  t.field("Meter", &Levels::Meter);
  t.field("Objectives_", &Levels::Objectives_);
  t.field("Food_Cntr", &Levels::Food_Cntr);
  t.field("Clr_Pos", &Levels::Clr_Pos);
  t.field("Enemy_counter", &Levels::Enemy_counter);
  t.field("Obj_object", &Levels::Obj_object);
  t.field("Enmy_Cntr", &Levels::Enmy_Cntr);
  t.field("Clan_member", &Levels::Clan_member);
  t.field("Clan_1", &Levels::Clan_1);
  t.field("Clan_2", &Levels::Clan_2);
  t.field("points", &Levels::points);
  t.field("Enmy", &Levels::Enmy);
  t.field("Cntr_enmy", &Levels::Cntr_enmy);
  t.field("Can_create", &Levels::Can_create);
  t.field("points_last", &Levels::points_last);
  t.field("Enmy_last", &Levels::Enmy_last);
  t.operation("Lvlup", &Levels::Lvlup);
  t.operation("LvlDown", &Levels::LvlDown);
  t.operation("Player_Thoghts", &Levels::Player_Thoghts);
}

// ---- Setup ----

void Levels::awake() {
  Queen_dead = false;
  Local_Location = Cube_for_location->transform().local_position();
  Location = Cube_for_location->transform().position();
  Food = refs_of(scene().find_all_with_tag(tags::kPick));
  const int level = prefs::Lvl.get();
  for (size_t i = 0; i < Plyr_Pos.size(); ++i)
    if (static_cast<int>(i) == level)
      Player->transform().set_position(element(Plyr_Pos, static_cast<long long>(i))->transform().position());
  set_up_level(level);
}

void Levels::set_up_level(int level) {
  switch (level) {
    case 0:
      Objective->set_text(kText0);
      Queen->set_active(false);
      for (auto& guard : Queen_Guard) guard->set_active(false);
      for (auto& home : Gaurd_home) home->set_active(false);
      Lvl_Cntr = 0;
      Food_Cntr = static_cast<int>(Food.size());
      break;
    case 1:
      Objective->set_text(kText1);
      team_of(Queen).set_enabled(false);
      Queen->transform().set_position(kQueenPosition);
      element(Queen_Guard, 0)->transform().set_position(kGuard0Position);
      element(Queen_Guard, 1)->transform().set_position(kGuard1Position);
      for (auto& home : Gaurd_home) home->set_active(false);
      for (auto& guard : Queen_Guard) {
        Team& team = team_of(guard);
        team.Player = Queen;
        team.IsWith_Player = true;
      }
      Lvl_Cntr = 0;
      break;
    case 2: {
      // The queen's Team stays as the scene set it: the scene must have it enabled.
      Objective->set_text(kText2);
      Queen->transform().set_local_position(kQueenPosition);
      Team& queen = team_of(Queen);
      queen.Player = Clr_Pos;
      queen.IsWith_Player = true;
      element(Queen_Guard, 0)->transform().set_local_position(kGuard0Position);
      element(Queen_Guard, 1)->transform().set_local_position(kGuard1Position);
      for (auto& guard : Queen_Guard) {
        Team& team = team_of(guard);
        team.Player = Queen;
        team.IsWith_Player = true;
      }
      hide_marker();
      Lvl_Cntr = 0;
      break;
    }
    case 3:
      Objective->set_text(kText3);
      team_of(Queen).set_enabled(false);
      Lvl_Cntr = 0;
      break;
    case 4:
    case 5:
    case 6:
      team_of(Queen).set_enabled(false);
      if (level == 5) {
        team_of(Clan_member).set_enabled(false);
        Clan_member->set_tag(std::string(kUntagged));
      } else if (level == 6) {
        team_of(Clan_1).set_enabled(false);
        Clan_1->set_tag(std::string(kUntagged));
        team_of(Clan_2).IsWith_Player = true;
      }
      Lvl_Cntr = 0;
      Enemies = refs_of(scene().find_all_with_tag(tags::kEnemy));
      Enemy_counter = static_cast<int>(Enemies.size());
      if (level == 4)
        Objective->set_text(kKillPrefix + std::to_string(Enemy_counter) + kKillSuffix);
      else
        Objective->set_text(level == 5 ? kText5 : kText6);
      break;
    case 7: {
      Objective->set_text(kText7);
      Team& queen = team_of(Queen);
      queen.Player = Player;
      queen.set_enabled(true);
      hide_marker();
      break;
    }
    default:
      // Level 8 and numbers outside 0..8 keep the scene's own text, queen and marker.
      break;
  }
}

// ---- Frame step ----

// "Lvl" is read afresh each frame, so a change during play switches the goals, the
// marker's target and the waves at once, without the new level's setup.
void Levels::update() {
  check_queen();
  // The objective marker: updated until it is hidden, and never shown again after.
  if (!Obj_Contrl_Bool) update_marker();
  Food = refs_of(scene().find_all_with_tag(tags::kPick));
  Dist_queen = distance_between(Player, Queen);
  Lvl_Check = prefs::Lvl.get();
  check_goal(prefs::Lvl.get());
  // The reinforcement waves of levels 7 and 8, which have no goal of their own.
  spawn_waves(prefs::Lvl.get());
}

// Runs in every level, also while the queen's Team is disabled or she is inactive.
void Levels::check_queen() {
  if (team_of(Queen).Health < kQueenDeadBelow && !Queen_dead) {
    Queen_dead = true;
    Objective->set_text(kTextQueenDead);
    fail_after(kQueenFailDelay);
  }
}

void Levels::check_goal(int level) {
  switch (level) {
    case 0:
      if (!Food.empty() && distance_between(Player, Food.front()) < 3.0f) hide_marker();
      // A carried food object keeps its tag: only eating (destroying) one counts.
      if (Lvl_Cntr == 0 && static_cast<int>(Food.size()) < Food_Cntr) {
        Food_Cntr = static_cast<int>(Food.size());
        Lvl_Cntr = 1;
      } else if (Lvl_Cntr == 1) {
        Lvl_Cntr = 3;
        clear_after(1.0f);
      }
      break;
    case 1:
      if (Lvl_Cntr == 0 && Dist_queen < 4.0f) {
        Lvl_Cntr = 1;
        hide_marker();
        clear_after(3.0f);
      }
      break;
    case 2:
      if (Dist_queen < 6.0f && distance_between(Queen, Clr_Pos) < 8.0f && Lvl_Cntr == 0) {
        Lvl_Cntr = 1;
        clear_after(2.0f);
      }
      break;
    case 3:
      // Once the player has touched one, any food near the queen wins.
      for (size_t i = 0; i < Food.size(); ++i) {
        const Ref<GameObject> food = Food[i];
        if (distance_between(Player, food) < 3.0f && Lvl_Cntr == 0) {
          Lvl_Cntr = 1;
          Objective->set_text(kText3Carry);
          hide_marker();
        }
        if (distance_between(Queen, food) < 3.0f && Lvl_Cntr == 1) Lvl_Cntr = 2;
        if (Lvl_Cntr == 2) {
          Lvl_Cntr = 3;
          clear_after(2.0f);
        }
      }
      break;
    case 4: {
      if (distance_between(Player, Obj_object) < 5.0f && Lvl_Cntr == 0) hide_marker();
      Enemies = refs_of(scene().find_all_with_tag(tags::kEnemy));
      const int n = static_cast<int>(Enemies.size());
      // The count only goes down: enemies that appear later do not raise it.
      if (n < Enemy_counter && Lvl_Cntr == 0) {
        Enemy_counter = n;
        Objective->set_text(std::to_string(n) + kEnemiesLeftSuffix);
      }
      if (Enemy_counter == 0 && Lvl_Cntr == 0) Lvl_Cntr = 1;
      if (Lvl_Cntr == 1) {
        Lvl_Cntr = 2;
        clear_after(2.0f);
      }
      break;
    }
    case 5:
      rescue_step(Clan_member, 5);
      break;
    case 6:
      rescue_step(Clan_1, 6);
      break;
    default:
      break;
  }
}

// Levels 5 and 6. The rescue starts only when the count drops to 0 from a larger
// remembered one, so a level that starts without enemies never advances.
void Levels::rescue_step(const Ref<GameObject>& captive, int level) {
  Enemies = refs_of(scene().find_all_with_tag(tags::kEnemy));
  const int n = static_cast<int>(Enemies.size());
  if (n < Enemy_counter && Lvl_Cntr == 0) {
    Enemy_counter = n;
    if (n > 0) return;
    Lvl_Cntr = 1;
  }
  if (Lvl_Cntr == 1) {
    Lvl_Cntr = 2;
    if (level == 5) element(Objectives_, level) = Queen;
    Team& team = team_of(captive);
    team.set_enabled(true);
    team.IsWith_Player = true;
    captive->set_tag(std::string(tags::kClan_member));
    Objective->set_text(kTextRescued);
    if (level == 6) element(Objectives_, level) = Queen;
  }
  if (Lvl_Cntr == 2 && distance_between(captive, Queen) < 5.0f) {
    hide_marker();
    Lvl_Cntr = 3;
  }
  if (Lvl_Cntr == 3) {
    Lvl_Cntr = 4;
    clear_after(2.0f);
  }
}

void Levels::hide_marker() {
  Obj_Contrl_Bool = true;
  Obj->game_object().set_active(false);
}

void Levels::clear_after(float seconds) { playscreen->_Screen(false, seconds); }
void Levels::fail_after(float seconds) { playscreen->_Screen(true, seconds); }

// ---- Objective marker and reinforcement waves ----

void Levels::update_marker() {
  // A level number without an objective (9, -1: reachable through Lvlup and LvlDown)
  // has nothing to point at; the rest of the frame step still runs.
  const int level = prefs::Lvl.get();
  if (level < 0 || level >= static_cast<int>(Objectives_.size())) return;
  // An objective that is gone (a food object eaten while the marker still pointed at
  // it) has nothing to point at either, and must not stop the goal checks after this.
  GameObject* objective = element(Objectives_, level).get();
  if (!objective) return;
  GameObject& target = *objective;
  const Vec3 target_position = target.transform().position();
  Meter->set_text(std::to_string(round_half_even(distance_between(*Player, target))));

  GameObject& marker = Obj->game_object();
  const ScreenRect rect = marker.require_component<RectTransform>().rect();
  const float w = rect.width;
  const float h = rect.height;
  const glm::ivec2 screen = Camera::screen_size();
  const float W = static_cast<float>(screen.x);
  const float H = static_cast<float>(screen.y);

  Camera* camera = Camera::main();
  if (!camera) throw_missing_reference(typeid(Camera));
  const Vec3 projected = camera->world_to_screen(target_position);
  float x = projected.x;
  float y = projected.y;

  // A point behind the camera projects mirrored: put the marker on the edge of the
  // side where the objective really is.
  const Transform& eye = camera->transform();
  if (glm::dot(target_position - eye.position(), eye.forward()) < 0.0f)
    x = x < static_cast<float>(screen.x) / 2.0f ? W - w / 2.0f : w / 2.0f;

  x = clamp_to(x, w / 2.0f, W - w / 2.0f);
  y = clamp_to(y, h / 2.0f, H - h / 2.0f);
  marker.transform().set_position(Vec3(x, y, 0.0f));
}

void Levels::spawn_waves(int level) {
  if (level == 7) {
    Enemies = refs_of(scene().find_all_with_tag(tags::kEnemy));
    if (!Can_create && Cntr_enmy <= kLevel7MaxSpawnIndex) {
      Can_create = true;
      Cntr_enmy = Cntr_enmy + 1;
      spawn_enemy(*element(Enmy, 0), *element(points, 0));
      start_routine(Wait_inst());
    }
  } else if (level == 8) {
    if (!Can_create) {
      Can_create = true;  // no count: the waves never end
      Random& random = Engine::current().random();
      const int model = random.range(0, kLevel8Choices);
      const int point = random.range(0, kLevel8Choices);
      spawn_enemy(*element(Enmy_last, model), *element(points_last, point));
      start_routine(Wait_inst());
    }
  }
}

void Levels::spawn_enemy(GameObject& model, GameObject& spawn_point) {
  GameObject& enemy = scene().instantiate(model, spawn_point.transform().position(), kIdentityRotation);
  // The first guard that still exists, then the queen; an inactive one still counts.
  GameObject* target = nullptr;
  for (long long i = 0; i < 2 && !target; ++i)
    if (static_cast<size_t>(i) < Queen_Guard.size()) target = Queen_Guard[static_cast<size_t>(i)].get();
  if (!target) target = Queen.get();
  if (!target) return;
  Enemy_Script& record = enemy.require_component<Enemy_Script>();
  record.attack_distance = kSpawnedAttackDistance;
  record.Enemy = Ref<GameObject>(target);
  record.Enemy_insight = true;
}

Routine Levels::Wait_inst() {
  co_await wait_seconds(kWaveCooldown);
  Can_create = false;
}

// ---- Operations for the scene's controls ----

// No bound and no reload: the new level's setup waits for the next load of the scene.
void Levels::Lvlup() { prefs::Lvl.set(prefs::Lvl.get() + 1); }
void Levels::LvlDown() { prefs::Lvl.set(prefs::Lvl.get() - 1); }
void Levels::Player_Thoghts(std::string Thoghts) { Objective->set_text(std::move(Thoghts)); }

COLONY_REGISTER_COMPONENT(Levels)

}  // namespace colony
