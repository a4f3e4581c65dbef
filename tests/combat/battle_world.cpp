/*
 * Builds a small battle scene for tests: a floor loaded from JSON files, then a player, enemies
 * and companions added on request. The constructor must finish loading the scene before anything
 * is placed in it. Enemies and companions share one body from creature(), and each then gets its
 * own script while inactive. The accessors at the end find parts by the object names creature()
 * gave them, so those names must stay in step.
 */
#include "battle_world.h"

#include "platform/camera/camera.h"
#include "platform/device/device.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/reflect.h"
#include "platform/scene/scene.h"
#include "platform/time/time.h"
#include "platform/ui/canvas.h"

namespace colony {

void test::TestPrey::reflect(TypeBuilder<TestPrey>&) {}

// Pushes to both vectors together, so hits[i] landed at hit_times[i] in game time. Health is not
// clamped: 5 left minus a hit of 8 gives -3, and that is what the bar is handed.
void test::TestPrey::apply_damage(float damage) {
  hits.push_back(damage);
  hit_times.push_back(Time::game_time());
  health -= damage;
  show_health(bar, health, maximum);
}

using test::TestPrey;
COLONY_REGISTER_COMPONENT(TestPrey)

namespace test {

namespace {
// The box is 1 thick and centred at y -0.5, so its top lies at y 0. It reaches 30 from the origin
// along x and z; positions beyond that have no floor.
constexpr const char* kFloor = R"({"format": 1, "navigation": {"agent_radius": 0.4, "agent_height": 1.2},
  "objects": [{"name": "Floor", "navigation_static": true, "position": [0, -0.5, 0],
               "components": [{"type": "BoxCollider", "size": [60, 1, 60]}]}]})";

// Where the walkable mesh lies over the floor: the agents stand their objects there, so
// creatures and the player are placed at that height for exact distances.
constexpr float kStandHeight = 0.2f;

// The bones of a creature and of its dead body share these names.
constexpr const char* kBones[] = {"Head", "Tail"};
}  // namespace

// Both files must be on disk before the world is made from their folder, and index 0 is the only
// scene listed. The vibrate hook keeps this object's address.
BattleWorld::BattleWorld() {
  folder_.write("build.json", R"({"scenes": ["battle.json"]})");
  folder_.write("battle.json", kFloor);
  world_ = std::make_unique<TestWorld>(folder_.path());
  world_->engine().load_scene(0);
  device().set_vibrate_hook([this] { ++vibrations_; });
  camera_ = &world_->object("MainCamera");
  camera_->set_tag(std::string(kMainCameraTag));
  camera_->transform().set_position(Vec3(0.0f, 10.0f, -20.0f));
  camera_->add_component<Camera>();
}

// Callers give the position at floor level: (0, 0, 50) puts the player at (0, 0.2, 50).
TestPrey& BattleWorld::player(Vec3 position) {
  GameObject& o = world_->object("Player");
  o.set_tag("Player");
  o.transform().set_position(position + Vec3(0.0f, kStandHeight, 0.0f));
  auto& capsule = o.add_component<CapsuleCollider>();
  capsule.radius = 0.35f;
  capsule.height = 1.0f;
  capsule.refresh();
  auto& prey = o.add_component<TestPrey>();
  prey.bar = &world_->object("Bar", &o).add_component<Image>();
  return prey;
}

GameObject& BattleWorld::creature(const std::string& name, std::string_view tag, Vec3 position) {
  GameObject& o = world_->object(name);
  o.set_tag(std::string(tag));
  o.transform().set_position(position + Vec3(0.0f, kStandHeight, 0.0f));
  auto& capsule = o.add_component<CapsuleCollider>();
  capsule.radius = 0.45f;
  capsule.height = 1.3f;
  capsule.direction = 2;
  capsule.refresh();
  GameObject& canvas = world_->object("Canvas", &o);
  canvas.add_component<Canvas>();
  world_->object("Bar", &canvas).add_component<Image>();
  GameObject& sensors = world_->object("Sensors", &o);
  // Headings of 0, 120 and 240 degrees spread the sensors evenly round the creature.
  for (int i = 0; i < 3; ++i) {
    GameObject& sensor = world_->object("Sensor" + std::to_string(i), &sensors);
    sensor.transform().set_local_euler_angles(Vec3(0.0f, 120.0f * static_cast<float>(i), 0.0f));
  }
  for (const char* bone : kBones) world_->object(bone, &o);
  o.add_component<Animator>();
  auto& agent = o.add_component<NavMeshAgent>();
  agent.speed = 3.0f;
  agent.stopping_distance = 1.0f;

  // A creature named Wolf gets a template WolfBody; dead_bodies() relies on that suffix.
  GameObject& body = scene().create_template(name + "Body");
  for (const char* bone : kBones) scene().create_object(bone, &body);
  o.add_component<DamageManager>().deadbody = {Ref<GameObject>(body)};
  return o;
}

// Health also becomes the maximum, so an enemy starts at full health.
Enemy_Script& BattleWorld::enemy(const std::string& name, Vec3 position, float attack_distance, float health) {
  GameObject& e = creature(name, "enemy", position);
  auto& rig = e.add_component<Rigidbody>();
  rig.set_is_kinematic(true);
  rig.set_use_gravity(false);
  e.set_active(false);  // the script looks its parts up when it is created
  auto& script = e.add_component<Enemy_Script>();
  script.healthbar = e.find("Canvas/Bar")->get_component<Image>();
  script.health = health;
  script.maxhealth = health;
  script.attack_distance = attack_distance;
  script.attack_power = 4.0f;
  for (const auto& sensor : e.find_child("Sensors")->children()) script.Ray_rotater.emplace_back(*sensor);
  e.set_active(true);
  return script;
}

Team& BattleWorld::companion(const std::string& name, std::string_view tag, Vec3 position, float attack_distance) {
  GameObject& c = creature(name, tag, position);
  // The agent is switched off before the script is added, so it is already off when the companion
  // becomes active.
  c.get_component<NavMeshAgent>()->set_enabled(false);
  c.set_active(false);
  auto& team = c.add_component<Team>();
  team.Phealthbar = c.find("Canvas/Bar")->get_component<Image>();
  team.Attack_Distance = attack_distance;
  team.Attack_Power = 10.0f;
  for (const auto& sensor : c.find_child("Sensors")->children()) team.Ray_rotater.emplace_back(*sensor);
  c.set_active(true);
  return team;
}

// Only for creatures built here: the lookup is dereferenced unchecked, and the player's bar has no
// Canvas above it.
Image& BattleWorld::bar_of(const Component& creature) {
  return creature.game_object().find("Canvas/Bar")->require_component<Image>();
}
Animator& BattleWorld::animator_of(const Component& creature) {
  return creature.game_object().require_component<Animator>();
}
GameObject& BattleWorld::canvas_of(const Component& creature) { return *creature.game_object().find_child("Canvas"); }

std::vector<GameObject*> BattleWorld::dead_bodies() const {
  std::vector<GameObject*> out;
  // Looks at root objects only and matches by name, so a living creature whose name ends in Body
  // would count too.
  for (const auto& root : world_->scene().roots())
    if (root->name().ends_with("Body")) out.push_back(root.get());
  return out;
}

}  // namespace test
}  // namespace colony
