#pragma once
// Reads the running scene into what the desktop renderer draws: the world (mesh
// renderers, height-field grounds, creatures, world-space bars, the main camera, the
// light, sky and fog, debug lines) and every active element of the screen canvases.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/render/render_frame.h"
#include "app/render/ui_painter.h"
#include "platform/math/math.h"

namespace colony {

class Scene;
class GameObject;
class CreatureVisual;
class Terrain;
class FollowCamera;
class Feedback;

// A 3D text label as the screen shows it: centred on its object's place.
struct WorldText {
  render::UiRect area;
  std::string text;
  float size = 0.0f;  // UI units
  Vec4 color{1.0f};
};

struct SceneCounts {
  int meshes = 0;
  int grounds = 0;
  int creatures = 0;
  int bars = 0;
  int ui_elements = 0;
};

class SceneRenderer {
 public:
  // The world as the main camera sees it. `debug` adds the lines and rays that
  // components drew during the last frame.
  void collect(Scene& scene, bool debug, render::RenderFrame& out);
  // Panels, images with their fill, texts, buttons (hover, press, not interactable),
  // sliders and on-screen joysticks, in the UI's drawing order. `pointer` is the mouse
  // in pixels from the bottom left, none when it is outside the window.
  void paint_ui(Scene& scene, render::UiPainter& painter, std::optional<Vec2> pointer);

  // The 3D text labels in front of the main camera, nearest first or not: in scene order.
  std::vector<WorldText> world_texts(Scene& scene, float ui_scale) const;

  const SceneCounts& counts() const { return counts_; }

 private:
  // How far a creature without a locomotion body has walked, for its gait.
  struct Stride {
    Vec3 last{0.0f};
    float phase = 0.0f;
    float speed = 0.0f;  // smoothed, units per second of game time
    uint64_t seen = 0;
  };
  struct Ground {
    uint64_t key = 0;
    render::HeightField field;
    uint64_t seen = 0;
  };

  void visit(GameObject& object, render::RenderFrame& out);
  void add_creature(const CreatureVisual& visual, render::RenderFrame& out);
  void add_ground(const Terrain& terrain, render::RenderFrame& out);
  void add_world_canvases(Scene& scene, render::RenderFrame& out) const;
  void add_debug_lines(const GameObject& object, render::RenderFrame& out) const;
  // 3D text labels, at their objects' places on the screen.
  void paint_world_texts(Scene& scene, render::UiPainter& painter, int& elements) const;
  // World height of the first ground under a point, when it is within `reach` of it.
  std::optional<float> ground_height(Vec3 point, float reach) const;

  std::unordered_map<uint64_t, Stride> strides_;
  std::unordered_map<uint64_t, Ground> grounds_;
  std::vector<const Terrain*> terrains_;
  uint64_t pass_ = 0;
  float frame_dt_ = 0.0f;
  bool debug_ = false;
  const FollowCamera* follow_ = nullptr;  // while it fades something
  const Feedback* feedback_ = nullptr;
  SceneCounts counts_;
};

}  // namespace colony
