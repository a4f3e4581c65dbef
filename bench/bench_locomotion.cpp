// Locomotion bodies walking over hilly ground: the cost of one physics step for all of
// them together (their walk and turn commands, their surface steps and the engine's
// frame around them).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/locomotion/follow_camera.h"
#include "platform/locomotion/locomotion_body.h"
#include "platform/physics/collider.h"
#include "platform/physics/terrain.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/time/time.h"

namespace colony {
namespace {

// Walks forward and keeps turning a little, so the body circles over the hills and
// never leaves the ground.
class Circler final : public Component {
 public:
  LocomotionBody* body = nullptr;
  float degrees_per_step = 2.0f;
  void fixed_update() override {
    const Transform& t = body->transform();
    body->walk(t.forward());
    body->turn(angle_axis(degrees_per_step, t.up()) * t.forward());
  }
};

struct HillyWorld {
  explicit HillyWorld(int count) : engine(EngineOptions{}) {
    Scene& scene = engine.scene();
    GameObject& ground = scene.create_object("Ground");
    Terrain& terrain = ground.add_component<Terrain>();
    terrain.size = Vec2(60.0f, 60.0f);
    terrain.cell = 1.0f;
    for (int i = 0; i < 12; ++i) {
      const float x = 5.0f + 50.0f * static_cast<float>((i * 7) % 12) / 11.0f;
      const float z = 5.0f + 50.0f * static_cast<float>((i * 5) % 12) / 11.0f;
      terrain.hills.push_back(
          TerrainHill{Vec2(x, z), 4.0f + static_cast<float>(i % 4), 1.0f + 0.3f * static_cast<float>(i % 5)});
    }
    terrain.refresh();
    for (int i = 0; i < count; ++i) {
      GameObject& object = scene.create_object("Body" + std::to_string(i));
      const float x = 8.0f + 44.0f * static_cast<float>(i % 7) / 6.0f;
      const float z = 8.0f + 44.0f * static_cast<float>(i / 7) / 7.0f;
      object.transform().set_position(Vec3(x, terrain.height_at_world(Vec3(x, 0.0f, z)) + 0.25f, z));
      object.transform().set_rotation(angle_axis(static_cast<float>(i) * 37.0f, kWorldUp));
      LocomotionBody& body = object.add_component<LocomotionBody>();
      Circler& circler = object.add_component<Circler>();
      circler.body = &body;
      circler.degrees_per_step = 1.0f + static_cast<float>(i % 3);
      bodies.push_back(&body);
    }
    // Settle onto the ground before measuring.
    for (int i = 0; i < 50; ++i) engine.step(Time::kDefaultFixedStep);
  }

  Engine engine;
  std::vector<LocomotionBody*> bodies;
};

// One frame of one physics step with 50 bodies walking; the figure is per step.
void BM_Locomotion_50(benchmark::State& state) {
  HillyWorld world(50);
  int most_rays = 0;
  int grounded = 0;
  for (auto _ : state) {
    world.engine.step(Time::kDefaultFixedStep);
    for (const LocomotionBody* body : world.bodies) most_rays = std::max(most_rays, body->rays_last_step());
  }
  for (const LocomotionBody* body : world.bodies) grounded += body->grounded() ? 1 : 0;
  state.counters["most_rays_per_body_step"] = most_rays;
  state.counters["grounded_at_end"] = grounded;
}
BENCHMARK(BM_Locomotion_50)->Unit(benchmark::kMillisecond);

// One follow camera on one creature circling over the hills among walls, its occlusion
// and fading rays included; the figure is the camera's own step per frame.
void BM_FollowCamera(benchmark::State& state) {
  HillyWorld world(1);
  Scene& scene = world.engine.scene();
  const Vec3 start = world.bodies[0]->transform().position();
  // Walls and rocks around the circle the creature walks, so the camera keeps meeting them.
  for (int i = 0; i < 16; ++i) {
    const float angle = glm::radians(22.5f * static_cast<float>(i));
    GameObject& wall = scene.create_object("Wall" + std::to_string(i));
    const float radius = i % 2 == 0 ? 4.0f : 7.0f;
    wall.transform().set_position(start + Vec3(std::cos(angle) * radius, 1.0f, std::sin(angle) * radius));
    wall.transform().set_rotation(angle_axis(22.5f * static_cast<float>(i), kWorldUp));
    BoxCollider& box = wall.add_component<BoxCollider>();
    box.size = i % 2 == 0 ? Vec3(3.0f, 3.0f, 0.6f) : Vec3(2.5f, 2.0f, 2.5f);
    box.refresh();
  }
  GameObject& camera_object = scene.create_object("Camera");
  camera_object.set_active(false);
  FollowCamera& camera = camera_object.add_component<FollowCamera>();
  camera.target = world.bodies[0]->game_object();
  camera.distance = 5.0f;
  camera.height = 2.2f;
  camera_object.set_active(true);
  for (int i = 0; i < 50; ++i) world.engine.step(Time::kDefaultFixedStep);
  camera.set_enabled(false);
  int most_rays = 0;
  for (auto _ : state) {
    state.PauseTiming();
    world.engine.step(Time::kDefaultFixedStep);
    state.ResumeTiming();
    camera.late_update();
    most_rays = std::max(most_rays, camera.rays_last_frame());
  }
  state.counters["most_rays_per_frame"] = most_rays;
}
BENCHMARK(BM_FollowCamera)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace colony
