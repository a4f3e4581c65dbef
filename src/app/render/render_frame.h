#pragma once

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace colony::render {

// Unit meshes: box 1x1x1 centred, sphere radius 0.5, capsule and cylinder 2 high with
// radius 0.5 along y, plane 10x10 in xz facing +y.
enum class MeshKind { Box, Sphere, Capsule, Cylinder, Plane };

struct MeshInstance {
  MeshKind kind = MeshKind::Box;
  glm::mat4 model{1};
  glm::vec4 color{1};
};

// heights are row-major (row along z, column along x) world y offsets from origin.y.
// A ground: what is under it is never seen, so only its faces turned away from the light
// hide things from it.
struct HeightField {
  glm::vec3 origin{0};
  float cell = 1;
  int columns = 0, rows = 0;
  std::vector<float> heights;
  glm::vec4 color{1};
};

struct Leg {
  glm::vec3 hip{0}, knee{0}, foot{0};
};

// The body is drawn as head, thorax and abdomen along the creature's forward axis; with no
// legs given it stands on a default set of six.
struct Creature {
  glm::vec3 position{0};
  glm::quat rotation{1, 0, 0, 0};
  float size = 1;
  glm::vec4 color{1};
  std::vector<Leg> legs;
  float attack = 0;  // 0..1 lunge
  bool running = false;
  bool dead = false;
};

// A bar that faces the camera, centred on position; fill runs from the left.
struct WorldBar {
  glm::vec3 position{0};
  float width = 1, height = 0.15f;
  float fill = 1;
  glm::vec4 color{1};
};

struct DebugLine {
  glm::vec3 a{0}, b{0};
  glm::vec4 color{1};
};

struct Light {
  glm::vec3 direction{-0.4f, -1, 0.3f};  // the way the light travels
  glm::vec3 color{1};
  float intensity = 1;
  glm::vec3 ambient{0.35f};
};

struct Fog {
  glm::vec3 color{0.7f, 0.78f, 0.85f};
  float start = 60, end = 260;
};

struct Sky {
  glm::vec3 top{0.35f, 0.55f, 0.85f}, horizon{0.8f, 0.86f, 0.92f};
};

struct Camera {
  glm::vec3 position{0};
  glm::quat rotation{1, 0, 0, 0};
  float fov_degrees = 60, near = 0.3f, far = 1000;
};

struct RenderFrame {
  Camera camera;
  Light light;
  Fog fog;
  Sky sky;
  std::vector<MeshInstance> meshes;
  std::vector<HeightField> heightfields;
  std::vector<Creature> creatures;
  std::vector<WorldBar> bars;
  std::vector<DebugLine> lines;
};

}  // namespace colony::render
