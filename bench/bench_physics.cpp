// Ray cost through PhysicsWorld against raw Bullet on the same scene, and the cost of a
// step of a world where bodies rest on the ground and in triggers.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/physics/physics_world.h"

namespace {

// Owner ids, the number of placed shapes and the raw object list all follow from kColliders, while
// kRays is both the count of accepted rays and the item count reported per iteration.
constexpr int kColliders = 1000;
constexpr int kRays = 2000;
constexpr float kHalfArea = 100.0f;  // the scene covers 200 x 200 units

struct Placed {
  bool sphere;
  glm::vec3 position;
  glm::quat rotation;
  glm::vec3 size;  // box full extents
  float radius;
};

struct Ray {
  glm::vec3 origin;
  glm::vec3 direction;
  float length;
};

// Moves the point into the shape's own frame by undoing its translation and then its rotation, so
// a turned box can be tested as an axis-aligned one. The comparisons are strict: a point exactly
// on a surface counts as outside.
bool inside(const Placed& p, glm::vec3 point) {
  const glm::vec3 local = glm::inverse(p.rotation) * (point - p.position);
  if (p.sphere) {
    return glm::length(local) < p.radius;
  }
  const glm::vec3 half = p.size * 0.5f;
  return std::abs(local.x) < half.x && std::abs(local.y) < half.y && std::abs(local.z) < half.z;
}

// The two worlds answer alike only for rays that start outside everything:
// raw Bullet reports the collider around the origin, PhysicsWorld looks past it.
struct Scene {
  std::vector<Placed> placed;
  std::vector<Ray> rays;

  colony::PhysicsWorld world;

  // Declaration order matters here: the dispatcher holds a pointer to the configuration, and raw
  // holds pointers to all three, so they must be built before raw and destroyed after it.
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  std::unique_ptr<btCollisionWorld> raw;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;

  Scene() {
    // The fixed seed makes every run with the same standard library build the same scene, so
    // timings and hit counts can be compared between runs.
    std::mt19937 random(20240611u);
    std::uniform_real_distribution<float> across(-kHalfArea, kHalfArea);
    std::uniform_real_distribution<float> height(0.0f, 8.0f);
    std::uniform_real_distribution<float> extent(1.0f, 6.0f);
    std::uniform_real_distribution<float> turn(0.0f, 6.2831853f);
    std::normal_distribution<float> gauss;
    std::uniform_real_distribution<float> length(3.0f, 40.0f);

    for (int i = 0; i < kColliders; ++i) {
      Placed p{};
      p.sphere = i % 3 == 0;
      p.position = {across(random), height(random), across(random)};
      p.rotation = glm::angleAxis(turn(random), glm::vec3(0, 1, 0));
      p.size = {extent(random), extent(random), extent(random)};
      // Drawn for boxes as well, so each collider takes the same draws whatever its shape. Half of
      // an extent between 1 and 6 gives radii from 0.5 to 3.
      p.radius = 0.5f * extent(random);
      placed.push_back(p);
    }
    // Rejection sampling: a candidate that starts inside a collider is dropped and drawn again in
    // full, until kRays are accepted. The cost of testing each one against every collider falls in
    // the setup, not in the timed loops.
    while (static_cast<int>(rays.size()) < kRays) {
      Ray ray{{across(random), height(random), across(random)}, {}, length(random)};
      // Three independent normal draws, once normalized, give directions spread evenly over the
      // sphere. A near-zero vector is skipped because normalizing it would be unstable.
      glm::vec3 direction{gauss(random), gauss(random), gauss(random)};
      if (glm::length(direction) < 1.0e-3f) {
        continue;
      }
      ray.direction = glm::normalize(direction);
      bool clear = true;
      for (const Placed& p : placed) {
        clear = clear && !inside(p, ray.origin);
      }
      if (clear) {
        rays.push_back(ray);
      }
    }

    raw = std::make_unique<btCollisionWorld>(&dispatcher, &broadphase, &configuration);
    for (int i = 0; i < kColliders; ++i) {
      const Placed& p = placed[static_cast<size_t>(i)];
      colony::ColliderDesc desc;
      desc.shape = p.sphere ? colony::ColliderShape::Sphere : colony::ColliderShape::Box;
      desc.size = p.size;
      desc.radius = p.radius;
      const auto owner = static_cast<colony::PhysicsOwner>(i) + 1;
      world.set_owner_pose(owner, p.position, p.rotation, glm::vec3(1.0f));
      world.add_collider(owner, desc);

      if (p.sphere) {
        shapes.push_back(std::make_unique<btSphereShape>(p.radius));
      } else {
        // Bullet's box takes half extents, while p.size holds full ones: a side of 4 becomes 2.
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(p.size.x, p.size.y, p.size.z) * 0.5f));
      }
      auto object = std::make_unique<btCollisionObject>();
      object->setCollisionShape(shapes.back().get());
      // btQuaternion takes w last, unlike the glm constructor used in Yard, which takes it first.
      object->setWorldTransform(btTransform(btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w),
                                            btVector3(p.position.x, p.position.y, p.position.z)));
      // The mask leaves out the static group, so these objects never pair with each other and the
      // detection pass below creates no contacts. Rays with Bullet's default filter still hit
      // them.
      raw->addCollisionObject(object.get(), btBroadphaseProxy::StaticFilter,
                              btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
      objects.push_back(std::move(object));
    }
    // One pass of each world's broadphase upkeep, as a running game would have had.
    world.step(0.02f);
    raw->performDiscreteCollisionDetection();
  }

  // Members are destroyed in reverse order, so objects would be freed while raw still listed them,
  // and Bullet's world destructor visits the objects it still holds. Removing them first leaves it
  // nothing dangling.
  ~Scene() {
    for (auto& object : objects) {
      raw->removeCollisionObject(object.get());
    }
  }

  int layer_hits() const {
    int hits = 0;
    for (const Ray& ray : rays) {
      hits += world.raycast(ray.origin, ray.direction, ray.length).has_value() ? 1 : 0;
    }
    return hits;
  }

  // Bullet takes two end points, so the end is computed from the unit direction and the length.
  // Each ray needs a new callback, because the callback keeps the closest hit fraction found so
  // far and would cut later rays short.
  int raw_hits() const {
    int hits = 0;
    for (const Ray& ray : rays) {
      const btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z);
      const glm::vec3 end = ray.origin + ray.direction * ray.length;
      const btVector3 to(end.x, end.y, end.z);
      btCollisionWorld::ClosestRayResultCallback result(from, to);
      raw->rayTest(from, to, result);
      hits += result.hasHit() ? 1 : 0;
    }
    return hits;
  }
};

// Built on the first call and shared by both ray benchmarks, so they measure identical colliders
// and rays. Both call it before their timed loop, which keeps construction out of the figures.
Scene& scene() {
  static Scene instance;
  return instance;
}

void BM_Rays_Layer(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.layer_hits());
  }
  // One more pass after timing, only to report the hit count, so that the two benchmarks can be
  // checked against each other.
  state.counters["hits"] = s.layer_hits();
  state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_Rays_Layer)->Unit(benchmark::kMicrosecond);

void BM_Rays_Raw(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.raw_hits());
  }
  state.counters["hits"] = s.raw_hits();
  state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_Rays_Raw)->Unit(benchmark::kMicrosecond);

// A yard of resting crates and balls, some of them inside trigger zones: every step
// reports a Stay for each of them, the steady load of a level in play.
constexpr int kBodies = 300;
constexpr float kStepDt = 0.02f;

struct Yard {
  colony::PhysicsWorld world;

  Yard() {
    colony::ColliderDesc ground;
    ground.size = {200.0f, 1.0f, 200.0f};
    world.set_owner_pose(1, {0.0f, -0.5f, 0.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f));
    world.add_collider(1, ground);
    for (int i = 0; i < 10; ++i) {
      colony::ColliderDesc zone;
      zone.size = {12.0f, 4.0f, 12.0f};
      zone.trigger = true;
      const auto owner = 10 + static_cast<colony::PhysicsOwner>(i);
      // Zone centres run from x = -90 to 90 in steps of 20. At 12 wide, the first spans -96 to -84
      // and the next starts at -76, so some columns of bodies stand in the gaps.
      world.set_owner_pose(owner, {-90.0f + 20.0f * static_cast<float>(i), 2.0f, 0.0f}, glm::quat(1, 0, 0, 0),
                           glm::vec3(1.0f));
      world.add_collider(owner, zone);
    }
    for (int i = 0; i < kBodies; ++i) {
      colony::ColliderDesc desc;
      desc.shape = i % 2 == 0 ? colony::ColliderShape::Sphere : colony::ColliderShape::Box;
      desc.radius = 0.5f;
      const auto owner = 100 + static_cast<colony::PhysicsOwner>(i);
      // Rows of 64, 3 units apart: body 130 is in column 2 of row 2, at x = -89, z = 0. The 300
      // bodies fill four rows and 44 places of a fifth.
      const float x = -95.0f + 3.0f * static_cast<float>(i % 64);
      const float z = -6.0f + 3.0f * static_cast<float>(i / 64);
      world.set_owner_pose(owner, {x, 0.5f, z}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f));
      world.add_collider(owner, desc);
      colony::BodySettings body;
      body.drag = 0.5f;
      body.angular_drag = 0.5f;
      world.set_body(owner, body);
    }
    // 200 steps of 0.02 s give the bodies 4 s of simulated time to settle before anything is
    // measured.
    for (int i = 0; i < 200; ++i) {
      world.step(kStepDt);
    }
  }
};

// The yard is static because the library may call this function several times while choosing an
// iteration count; later calls go on with the settled world instead of building it again.
void BM_Step_Resting(benchmark::State& state) {
  static Yard yard;
  for (auto _ : state) {
    yard.world.step(kStepDt);
    benchmark::DoNotOptimize(yard.world.contact_events().data());
  }
  state.counters["events"] = static_cast<double>(yard.world.contact_events().size());
  state.SetItemsProcessed(state.iterations() * kBodies);
}
BENCHMARK(BM_Step_Resting)->Unit(benchmark::kMicrosecond);

}  // namespace
