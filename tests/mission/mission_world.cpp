/*
 * Builds a mission scene in code instead of loading one. The constructor puts activation on hold,
 * creates the objects while keeping plain pointers to them, and then wires Playscreen and Levels
 * from those pointers. Between construction and start() a test can still add food and enemies or
 * change fields, since no creation step has run yet. start() stores the level, lifts the hold and
 * switches the Game object on, in that order. Companions, food and enemies all get their name, tag
 * and position through tagged().
 */
#include "mission_world.h"

#include <string>

#include "combat/enemy_script.h"
#include "core/pref_keys.h"
#include "platform/camera/camera.h"
#include "platform/navmesh/nav_mesh_agent.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace colony::test {

MissionWorld::MissionWorld(std::filesystem::path assets_dir) : world(std::move(assets_dir)) {
  Scene& scene = world.scene();
  // Stays in force until start() releases it, so the components added below can be wired at
  // leisure before their creation steps read the fields.
  scene.hold_activation();

  GameObject& camera = world.object("MainCamera");
  camera.set_tag("MainCamera");
  camera.transform().set_position({120.0f, 30.0f, 100.0f});
  world.add<Camera>(camera);

  GameObject& hud = world.object("HUD");
  world.add<Canvas>(hud);
  world.add<RectTransform>(hud);
  GameObject& text = world.object("Objective", &hud);
  world.add<RectTransform>(text);
  objective = &world.add<Text>(text);
  objective->set_text(kSceneObjective);
  GameObject& marker_object = world.object("Marker", &hud);
  world.add<RectTransform>(marker_object).set_size({40.0f, 40.0f});
  marker = &world.add<Image>(marker_object);
  GameObject& distance = world.object("Distance", &marker_object);
  world.add<RectTransform>(distance);
  meter = &world.add<Text>(distance);
  GameObject& screens = world.object("Screens", &hud);
  for (const char* name : {"Play", "Pause", "Failed", "Cleared", "Stopped"}) {
    GameObject& panel = world.object(name, &screens);
    // The list is still empty only on the first pass, so Play starts active and the other four
    // panels start hidden. The order of the names matters, because a panel's position is its
    // screen number.
    panel.set_active(panels.empty());
    panels.push_back(&panel);
  }

  GameObject& music = world.object("Music");
  bg_music = &world.add<AudioSource>(world.object("Background", &music));
  clear_music = &world.add<AudioSource>(world.object("Clear", &music));
  clear_music->set_enabled(false);

  GameObject& groups = world.object("LevelGroups");
  // The position in this list is the level number, so the groups must be added in ascending order.
  for (int i = 0; i < kLevelCount; ++i) level_groups.push_back(&world.object("Level" + std::to_string(i), &groups));

  player = &tagged("Player", "Player", {0.0f, 0.0f, 0.0f}, nullptr);
  queen = &companion("Queen", "Queen", kNest);
  guard0 = &companion("Guard0", "Queen_guard", kNest + Vec3(2.0f, 0.0f, 0.0f));
  guard1 = &companion("Guard1", "Queen_guard", kNest - Vec3(2.0f, 0.0f, 0.0f));
  guard_home0 = &tagged("GuardHome0", "Untagged", kNest + Vec3(0.0f, 0.0f, 4.0f), nullptr);
  guard_home1 = &tagged("GuardHome1", "Untagged", kNest + Vec3(0.0f, 0.0f, 6.0f), nullptr);
  clan_member = &companion("ClanMember", "Clan_member", {70.0f, 0.5f, 214.0f});
  clan_1 = &companion("Clan1", "Clan_member", {210.0f, 0.5f, 214.0f});
  clan_2 = &companion("Clan2", "Clan_member", {190.0f, 0.5f, 190.0f});
  reference = &tagged("Reference", "Untagged", {3.0f, 4.0f, 5.0f}, nullptr);
  clear_point = &tagged("ClearPoint", "Untagged", {126.0f, 1.0f, 240.0f}, nullptr);
  spot4 = &tagged("Spot4", "Untagged", {200.0f, 0.0f, 60.0f}, nullptr);

  GameObject& starts = world.object("StartPoints");
  GameObject& goals = world.object("Objectives");
  for (int i = 0; i < kLevelCount; ++i) {
    // Levels stand 5 apart along x: level 0 gets x 20 and level 8 gets x 60. Each start has z 20
    // and its objective z 60, which makes them 40 apart.
    const float x = 20.0f + 5.0f * static_cast<float>(i);
    start_points.push_back(&tagged(("Start" + std::to_string(i)).c_str(), "Untagged", {x, 0.0f, 20.0f}, &starts));
    objectives.push_back(&tagged(("Objective" + std::to_string(i)).c_str(), "Untagged", {x, 0.0f, 60.0f}, &goals));
  }

  GameObject& spawns = world.object("Spawns");
  std::vector<Ref<GameObject>> points;
  // The four points lie on one line at z 300, with x 300, 310, 320 and 330.
  for (int i = 0; i < 4; ++i)
    points.emplace_back(
        tagged(("Point" + std::to_string(i)).c_str(), "Untagged", {300.0f + 10.0f * i, 0.0f, 300.0f}, &spawns));
  enemy_model = &scene.create_template("EnemyAnt");
  enemy_model->set_tag("enemy");
  enemy_model->add_component<Enemy_Script>();

  // Created inactive and switched on in start(), after every other creation step, the
  // way the shipped scene puts this object last.
  game = &world.object("Game");
  game->set_active(false);
  // Added ahead of Levels to keep the order of creation steps that the header promises. Swapping
  // these two lines would put that order at risk.
  playscreen = &world.add<Playscreen>(*game);
  levels = &world.add<Levels>(*game);

  playscreen->bgMusic = bg_music;
  playscreen->clearMusic = clear_music;
  playscreen->Levels = {level_groups.begin(), level_groups.end()};
  playscreen->screens = {panels.begin(), panels.end()};

  Levels& l = *levels;
  l.Cube_for_location = reference;
  l.Player = player;
  l.Queen = queen;
  l.Queen_Guard = {guard0, guard1};
  l.Gaurd_home = {guard_home0, guard_home1};
  l.Objective = objective;
  l.playscreen = playscreen;
  // Start points and objectives are both indexed by level, like the level groups, so the three
  // lists must keep the same length and order.
  l.Plyr_Pos = {start_points.begin(), start_points.end()};
  l.Lvl_Cntr = kSceneCounter;
  l.Obj = marker;
  l.Meter = meter;
  l.Objectives_ = {objectives.begin(), objectives.end()};
  l.Food_Cntr = kSceneCount;
  l.Clr_Pos = clear_point;
  l.Enemy_counter = kSceneCount;
  l.Obj_object = spot4;
  l.Clan_member = clan_member;
  l.Clan_1 = clan_1;
  l.Clan_2 = clan_2;
  // The ordinary wave gets just the first point and one template, while the last wave gets all
  // four points and four entries that share the same template.
  l.points = {points.front()};
  l.Enmy = {enemy_model};
  l.points_last = points;
  l.Enmy_last = {enemy_model, enemy_model, enemy_model, enemy_model};
}

GameObject& MissionWorld::tagged(const char* name, const char* tag, Vec3 position, GameObject* parent) {
  GameObject& object = world.object(name, parent);
  object.set_tag(tag);
  object.transform().set_position(position);
  return object;
}

GameObject& MissionWorld::companion(const char* name, const char* tag, Vec3 position) {
  GameObject& object = tagged(name, tag, position, nullptr);
  // A companion with what its own step needs: its bar, and its agent, which it
  // switches on itself 4 s after it is created.
  Image& bar = world.add<Image>(world.object("Bar", &object));
  world.add<NavMeshAgent>(object).set_enabled(false);
  // The bar can be assigned after the component is added because companions are made only in the
  // constructor, while activation is held.
  world.add<Team>(object).Phealthbar = &bar;
  return object;
}

GameObject& MissionWorld::food(Vec3 position, GameObject* parent) {
  // The name records when the object was made, so a test can tell food that was part of the scene
  // from food added after start().
  return tagged(started_ ? "SpawnedFood" : "Food", "pick", position, parent);
}

GameObject& MissionWorld::enemy(Vec3 position, GameObject* parent) {
  return tagged(started_ ? "SpawnedEnemy" : "Enemy", "enemy", position, parent);
}

void MissionWorld::start(int level) {
  // The level has to be stored before anything is activated, because Playscreen's creation step
  // picks the active level group from it. The Game object comes last, once the rest of the scene
  // has been released.
  prefs::Lvl.set(level);
  started_ = true;
  world.scene().release_activation();
  game->set_active(true);
}

int MissionWorld::ad_switch() { return prefs::InterstitualAdSwitch.get(); }

}  // namespace colony::test
