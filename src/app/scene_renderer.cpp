#include "app/scene_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>

#include "app/render/creature_model.h"
#include "platform/animation/animator.h"
#include "platform/animation/legacy_animation.h"
#include "platform/camera/camera.h"
#include "platform/debug/debug_draw.h"
#include "platform/input/joystick.h"
#include "platform/input/key_button.h"
#include "platform/locomotion/follow_camera.h"
#include "platform/locomotion/locomotion_body.h"
#include "platform/navmesh/nav_mesh_agent.h"
#include "platform/physics/terrain.h"
#include "platform/scene/scene.h"
#include "platform/time/time.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "platform/visual/creature_visual.h"
#include "platform/visual/environment.h"
#include "platform/visual/feedback.h"
#include "platform/visual/mesh_renderer.h"
#include "platform/visual/text_mesh.h"

namespace colony {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// One full gait cycle covers this many body lengths.
constexpr float kStrideLengths = 0.55f;
// A lunge goes out and back this often while the attack pose holds.
constexpr float kLungeSeconds = 0.45f;
// Below this speed (units per second) a creature without a locomotion body stands.
constexpr float kStandingSpeed = 0.05f;
// Legs of a creature walked by a navigation agent, in its body frame at size 1, the
// ground at y = 0: hips under the thorax, feet spread wide.
constexpr float kHipHeight = 0.23f;
constexpr std::array kLegRows{0.17f, 0.06f, -0.05f};
constexpr std::array kFootRows{0.41f, 0.06f, -0.29f};
constexpr float kFootSpread = 0.46f;
constexpr float kUpperBone = 0.26f;
constexpr float kLowerBone = 0.34f;
constexpr float kStepLift = 0.09f;
constexpr float kStepReach = 0.1f;
// The caption of a button that cannot be pressed, against its own colour.
constexpr float kDisabledTextAlpha = 0.5f;
// World texts are drawn between these depths along the camera's view.
constexpr float kNearestWorldText = 0.3f;
constexpr float kFarthestWorldText = 60.0f;
// World-space bars: the widest on screen (pixels at the reference height) and the
// distances over which they fade out.
constexpr float kBarMaxPixels = 110.0f;
constexpr float kReferenceHeight = 720.0f;
constexpr float kBarFadeStart = 28.0f;
constexpr float kBarFadeEnd = 45.0f;
constexpr Vec3 kFlashColor{1.0f, 0.35f, 0.3f};
constexpr float kFlashStrength = 0.75f;
constexpr Vec4 kAgentPathColor{1.0f, 0.85f, 0.2f, 1.0f};
constexpr Vec4 kGroundNormalColor{0.2f, 0.8f, 1.0f, 1.0f};
constexpr Vec4 kRestColor{0.3f, 1.0f, 0.3f, 1.0f};
constexpr Vec4 kSteppingColor{1.0f, 0.3f, 0.3f, 1.0f};

render::MeshKind mesh_kind(MeshShape shape) {
  switch (shape) {
    case MeshShape::Box:
      return render::MeshKind::Box;
    case MeshShape::Sphere:
      return render::MeshKind::Sphere;
    case MeshShape::Capsule:
      return render::MeshKind::Capsule;
    case MeshShape::Cylinder:
      return render::MeshKind::Cylinder;
    case MeshShape::Plane:
      return render::MeshKind::Plane;
  }
  return render::MeshKind::Box;
}

// The component on the object or its nearest ancestor: a creature's visual often sits
// on a child of the object that walks and animates it.
template <class T>
T* on_self_or_ancestor(const GameObject& object) {
  for (const GameObject* o = &object; o; o = o->parent())
    if (T* found = o->get_component<T>(); found && found->enabled()) return found;
  return nullptr;
}

uint64_t mix_hash(uint64_t hash, float value) {
  uint32_t bits = 0;
  static_assert(sizeof(bits) == sizeof(value));
  std::memcpy(&bits, &value, sizeof(bits));
  return (hash ^ bits) * 1099511628211ull;
}

render::TextAlign text_align(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::Left:
      return render::TextAlign::Left;
    case TextAlignment::Center:
      return render::TextAlign::Center;
    case TextAlignment::Right:
      return render::TextAlign::Right;
  }
  return render::TextAlign::Left;
}

render::UiRect ui_rect(const ScreenRect& r) { return {r.min(), r.max()}; }

}  // namespace

void SceneRenderer::collect(Scene& scene, bool debug, render::RenderFrame& out) {
  out = {};
  counts_ = {};
  ++pass_;
  frame_dt_ = Time::delta_time();
  terrains_.clear();
  for (const Terrain* terrain : scene.find_components<Terrain>())
    if (terrain->enabled()) terrains_.push_back(terrain);

  if (const Environment* env = scene.find_component<Environment>()) {
    out.light.direction = env->light_direction;
    out.light.color = env->light_color;
    out.light.intensity = env->light_intensity;
    out.light.ambient = env->ambient;
    out.sky.top = env->sky_top;
    out.sky.horizon = env->sky_horizon;
    out.fog.color = env->fog_color;
    out.fog.start = env->fog_start;
    out.fog.end = env->fog_end;
  }
  const Camera* camera = Camera::main();
  if (!camera) camera = scene.find_component<Camera>();
  if (camera) {
    const Transform& t = camera->transform();
    out.camera.position = t.position();
    out.camera.rotation = t.rotation();
    out.camera.fov_degrees = camera->field_of_view();
    out.camera.near = camera->near_plane();
    out.camera.far = camera->far_plane();
  } else {
    // No camera in the scene: look at the origin from behind and above.
    out.camera.position = {0, 6, -12};
    out.camera.rotation = look_rotation(-out.camera.position);
  }

  // What the follow camera fades out of its line of sight.
  follow_ = camera ? camera->game_object().get_component<FollowCamera>() : nullptr;
  if (follow_ && (!follow_->is_active_and_enabled() || follow_->fades().empty())) follow_ = nullptr;

  feedback_ = scene.find_component<Feedback>();

  debug_ = debug;
  for (const auto& root : scene.roots()) visit(*root, out);
  add_world_canvases(scene, out);
  if (debug)
    for (const DebugLine& line : DebugDraw::lines()) out.lines.push_back({line.from, line.to, line.color});

  std::erase_if(strides_, [&](const auto& entry) { return entry.second.seen != pass_; });
  std::erase_if(grounds_, [&](const auto& entry) { return entry.second.seen != pass_; });
  counts_.meshes = static_cast<int>(out.meshes.size());
  counts_.grounds = static_cast<int>(out.heightfields.size());
  counts_.creatures = static_cast<int>(out.creatures.size());
  counts_.bars = static_cast<int>(out.bars.size());
}

void SceneRenderer::visit(GameObject& object, render::RenderFrame& out) {
  if (!object.active_in_hierarchy()) return;
  const float fade = follow_ ? follow_->fade_of(object) : 1.0f;
  const float flash = feedback_ ? feedback_->flash_of(object) : 0.0f;
  // A hit flashes toward a hot red-white, fading as the flash does.
  const auto shade = [&](Vec4 color) {
    color = glm::mix(color, Vec4(kFlashColor, color.w), kFlashStrength * flash);
    color.w *= fade;
    return color;
  };
  for (const auto& component : object.components()) {
    if (!component->enabled()) continue;
    if (const auto* mesh = dynamic_cast<const MeshRenderer*>(component.get())) {
      Mat4 model = object.transform().local_to_world();
      model = glm::translate(model, mesh->offset);
      model = glm::scale(model, mesh->size);
      out.meshes.push_back({mesh_kind(mesh->mesh), model, shade(mesh->color)});
    } else if (const auto* terrain = dynamic_cast<const Terrain*>(component.get())) {
      add_ground(*terrain, out);
    } else if (const auto* visual = dynamic_cast<const CreatureVisual*>(component.get())) {
      const size_t before = out.creatures.size();
      add_creature(*visual, out);
      if (out.creatures.size() > before) out.creatures.back().color = shade(out.creatures.back().color);
    }
  }
  if (debug_) add_debug_lines(object, out);
  for (const auto& child : object.children()) visit(*child, out);
}

// What the engine knows and the picture does not show: where agents are headed, which
// way bodies take the ground to face and where their feet want to be.
void SceneRenderer::add_debug_lines(const GameObject& object, render::RenderFrame& out) const {
  if (const auto* agent = object.get_component<NavMeshAgent>();
      agent && agent->is_active_and_enabled() && agent->has_path())
    out.lines.push_back({object.transform().position(), agent->destination(), kAgentPathColor});
  if (const auto* body = object.get_component<LocomotionBody>(); body && body->is_active_and_enabled()) {
    const Vec3 centre = object.transform().position();
    out.lines.push_back({centre, centre + body->ground_normal(), kGroundNormalColor});
    for (const Leg& leg : body->legs())
      out.lines.push_back(
          {leg.rest, leg.rest + body->ground_normal() * 0.1f, leg.stepping ? kSteppingColor : kRestColor});
  }
}

void SceneRenderer::add_ground(const Terrain& terrain, render::RenderFrame& out) {
  const TerrainShape shape = terrain.shape();
  const Transform& t = terrain.transform();
  const Vec3 origin = t.position();
  const float scale_y = t.lossy_scale().y;
  uint64_t key = 14695981039346656037ull;
  for (float v : {shape.size.x, shape.size.y, shape.cell, shape.base_height, origin.x, origin.y, origin.z, scale_y})
    key = mix_hash(key, v);
  for (const TerrainHill& hill : shape.hills)
    for (float v : {hill.center.x, hill.center.y, hill.radius, hill.height}) key = mix_hash(key, v);

  Ground& ground = grounds_[terrain.game_object().id()];
  ground.seen = pass_;
  if (ground.key != key || ground.field.heights.empty()) {
    // The physics grid's own cell along x; rows keep the same spacing so cells stay square.
    const int columns = shape.columns();
    const float cell = shape.size.x / static_cast<float>(columns);
    const int rows = std::max(1, static_cast<int>(std::ceil(shape.size.y / cell - 1e-3f)));
    render::HeightField& field = ground.field;
    field.origin = origin;
    field.cell = cell;
    field.columns = columns + 1;
    field.rows = rows + 1;
    field.heights.clear();
    field.heights.reserve(static_cast<size_t>(field.columns) * static_cast<size_t>(field.rows));
    for (int r = 0; r <= rows; ++r) {
      const float z = std::min(cell * static_cast<float>(r), shape.size.y);
      for (int c = 0; c <= columns; ++c)
        field.heights.push_back(shape.height_at(cell * static_cast<float>(c), z) * scale_y);
    }
    ground.key = key;
  }
  ground.field.color = terrain.color;
  out.heightfields.push_back(ground.field);
}

std::optional<float> SceneRenderer::ground_height(Vec3 point, float reach) const {
  for (const Terrain* terrain : terrains_) {
    const Vec3 local = point - terrain->transform().position();
    if (local.x < 0 || local.z < 0 || local.x > terrain->size.x || local.z > terrain->size.y) continue;
    const float h = terrain->height_at_world(point);
    if (std::abs(h - point.y) <= reach) return h;
  }
  return std::nullopt;
}

void SceneRenderer::add_creature(const CreatureVisual& visual, render::RenderFrame& out) {
  const GameObject& object = visual.game_object();
  const Transform& t = object.transform();
  render::Creature creature;
  creature.rotation = t.rotation();
  creature.size = visual.size;
  creature.color = visual.color;
  creature.dead = visual.dead;

  if (const Animator* animator = on_self_or_ancestor<Animator>(object)) {
    const std::string& pose = animator->current_pose();
    if (pose == "dead") creature.dead = true;
    if (pose == "run") creature.running = true;
    if (pose == "attack") {
      const float phase = animator->state_time() / kLungeSeconds * 2 * kPi;
      creature.attack = 0.5f - 0.5f * std::cos(phase);
    }
  } else if (const LegacyAnimation* clips = on_self_or_ancestor<LegacyAnimation>(object)) {
    // Clip animals: the clip that plays is the pose ("run", or the bite's lunge).
    for (const LegacyAnimation::State& state : clips->states()) {
      if (!state.playing) continue;
      if (state.name == "run") creature.running = true;
      if (state.name == "bite" || state.name == "attack") {
        const float phase = state.time / kLungeSeconds * 2 * kPi;
        creature.attack = 0.5f - 0.5f * std::cos(phase);
      }
    }
  }

  const Vec3 up = up_of(creature.rotation);
  const LocomotionBody* body = on_self_or_ancestor<LocomotionBody>(object);
  if (body && !creature.dead) {
    // The body's transform is its centre; its legs are already placed in the world.
    creature.position = t.position() - up * body->body_height;
    for (const Leg& leg : body->legs()) creature.legs.push_back({leg.root, leg.knee, leg.foot});
    out.creatures.push_back(std::move(creature));
    return;
  }
  creature.position = t.position();
  if (creature.dead) {
    out.creatures.push_back(std::move(creature));
    return;
  }

  // Walked by a navigation agent, or moved by game code: a tripod gait that follows the
  // ground covered, so the feet keep pace with the body.
  Stride& stride = strides_[object.id()];
  const bool fresh = stride.seen == 0;
  stride.seen = pass_;
  const float size = std::max(visual.size, 1e-3f);
  if (fresh) {
    stride.last = creature.position;
  } else if (frame_dt_ > 0.0f) {
    const float moved = glm::length(creature.position - stride.last);
    stride.last = creature.position;
    // A jump of many body lengths in one frame is a placement, not a step.
    if (moved < 4.0f * size) {
      stride.phase = std::fmod(stride.phase + moved / (kStrideLengths * size) * 2 * kPi, 2 * kPi);
      stride.speed = glm::mix(stride.speed, moved / frame_dt_, std::min(1.0f, frame_dt_ * 10));
    }
  }
  if (const NavMeshAgent* agent = on_self_or_ancestor<NavMeshAgent>(object);
      agent && glm::length(agent->velocity()) > agent->speed * 1.2f)
    creature.running = true;
  const bool walking = stride.speed > kStandingSpeed * size;

  const Vec3 right = right_of(creature.rotation), forward = forward_of(creature.rotation);
  auto world = [&](Vec3 local) { return creature.position + creature.rotation * (local * size); };
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? 1.0f : -1.0f;
    for (size_t row = 0; row < kLegRows.size(); ++row) {
      const float phase = stride.phase + ((row + static_cast<size_t>(side)) % 2 == 0 ? 0.0f : kPi);
      const float lift = walking ? kStepLift * std::max(0.0f, std::sin(phase)) : 0.0f;
      const float reach = walking ? kStepReach * std::cos(phase) : 0.0f;
      const Vec3 hip = world({x * 0.1f, kHipHeight, kLegRows[row]});
      Vec3 foot = world({x * kFootSpread, 0.0f, kFootRows[row] + reach});
      // On uneven ground a planted foot rests on it rather than in the air or under it.
      if (const auto h = ground_height(foot, 0.3f * size); h && up.y > 0.7f) foot.y = *h;
      foot += up * (lift * size);
      const Vec3 knee =
          render::two_bone_knee(hip, foot, kUpperBone * size, kLowerBone * size, up + right * x - forward * 0.1f);
      creature.legs.push_back({hip, knee, foot});
    }
  }
  out.creatures.push_back(std::move(creature));
}

void SceneRenderer::add_world_canvases(Scene& scene, render::RenderFrame& out) const {
  UiSystem* ui = scene.find_system<UiSystem>();
  if (!ui) return;
  // While the game's time stands still (a result screen, the pause) the world's bars
  // would only show through the screen's panels.
  if (Time::time_scale() <= 0.0f) return;
  const Vec3 right = right_of(out.camera.rotation), up = up_of(out.camera.rotation);
  const Vec3 forward = forward_of(out.camera.rotation);
  const float screen_height = static_cast<float>(Camera::screen_size().y);
  const float focal =
      screen_height * 0.5f / std::tan(glm::radians(std::clamp(out.camera.fov_degrees, 1.0f, 179.0f)) * 0.5f);
  // At most this many pixels wide (at the 720-pixel reference height) however near the
  // camera, and fading out between these distances.
  const float widest = kBarMaxPixels * screen_height / kReferenceHeight;
  for (Canvas* canvas : ui->canvases()) {
    if (canvas->render_mode() != CanvasMode::World || !canvas->is_active_and_enabled()) continue;
    const GameObject& root = canvas->game_object();
    const Vec3 centre = root.transform().position();
    const Vec3 scale = root.transform().lossy_scale();
    const float depth = glm::dot(centre - out.camera.position, forward);
    if (depth <= out.camera.near) continue;
    const float far_fade = std::clamp((kBarFadeEnd - depth) / (kBarFadeEnd - kBarFadeStart), 0.0f, 1.0f);
    if (far_fade <= 0.0f) continue;
    float shrink = 1.0f;
    if (const RectTransform* rect = root.get_component<RectTransform>()) {
      const float pixels = rect->exact_rect().width * scale.x * focal / depth;
      if (pixels > widest) shrink = widest / pixels;
    }
    // Bars face the camera, so they are laid out along its axes rather than the canvas's.
    auto add = [&](const GameObject& object, auto&& self) -> void {
      if (!object.active_in_hierarchy()) return;
      if (&object != &root && object.get_component<Canvas>()) return;
      const Image* image = object.get_component<Image>();
      const RectTransform* rect = object.get_component<RectTransform>();
      if (image && rect && image->is_active_and_enabled() && image->color().w > 0.0f) {
        const ScreenRect r = rect->exact_rect();
        const Vec2 middle = r.center() * Vec2(scale) * shrink;
        Vec4 color = image->color();
        color.w *= far_fade;
        out.bars.push_back({centre + right * middle.x + up * middle.y, r.width * scale.x * shrink,
                            r.height * scale.y * shrink, image->fill_amount(), color});
      }
      for (const auto& child : object.children()) self(*child, self);
    };
    add(root, add);
  }
}

std::vector<WorldText> SceneRenderer::world_texts(Scene& scene, float ui_scale) const {
  std::vector<WorldText> out;
  const Camera* camera = Camera::main();
  if (!camera) return out;
  for (const TextMesh* label : scene.find_components<TextMesh>()) {
    if (!label->is_active_and_enabled() || label->text.empty() || label->color.w <= 0.0f) continue;
    const Vec3 at = camera->world_to_screen(label->transform().position());
    if (at.z < kNearestWorldText || at.z > kFarthestWorldText) continue;  // behind the camera or too far to read
    const float half_height = label->font_size * ui_scale;
    const float half_width = half_height * 0.5f * static_cast<float>(label->text.size()) + half_height;
    out.push_back({{{at.x - half_width, at.y - half_height}, {at.x + half_width, at.y + half_height}},
                   label->text,
                   label->font_size,
                   label->color});
  }
  return out;
}

void SceneRenderer::paint_world_texts(Scene& scene, render::UiPainter& painter, int& elements) const {
  for (const WorldText& label : world_texts(scene, painter.scale())) {
    painter.text(label.area, label.text, label.size, label.color, render::TextAlign::Center);
    ++elements;
  }
}

void SceneRenderer::paint_ui(Scene& scene, render::UiPainter& painter, std::optional<Vec2> pointer) {
  UiSystem& ui = scene.system<UiSystem>();
  const GameObject* hovered = pointer ? ui.hit_test(*pointer) : nullptr;
  int elements = 0;
  // Under the screen's UI: labels in the world are part of the view.
  paint_world_texts(scene, painter, elements);
  ui.visit_screen([&](GameObject& object, const ScreenRect& rect) {
    const render::UiRect area = ui_rect(rect);
    const auto* joystick = object.get_component<Joystick>();
    const auto* button = object.get_component<Button>();
    const auto* slider = object.get_component<Slider>();
    const auto* image = object.get_component<Image>();
    const auto* text = object.get_component<Text>();
    if (joystick && joystick->enabled()) {
      const Vec2 centre = rect.center();
      painter.joystick(centre, joystick->radius(), joystick->shown_knob_offset());
      ++elements;
    } else if (button && button->enabled()) {
      using Look = render::UiPainter::ButtonLook;
      const auto* key = object.get_component<KeyButton>();
      Look look = Look::Normal;
      if (!button->interactable())
        look = Look::Disabled;
      else if (button->pressed() || (key && key->held()))
        look = Look::Pressed;
      else if (hovered == &object)
        look = Look::Hover;
      // A button drawn over an image takes the image's colour when it has none of its own.
      Vec4 color = button->color();
      if (image && image->enabled() && color == Vec4(1.0f)) color = image->color();
      painter.button(area, color, look);
      ++elements;
    } else if (slider && slider->enabled()) {
      if (image && image->enabled() && image->color().w > 0.0f) painter.panel(area, image->color());
      painter.slider(area, slider->normalized_value(), slider->color());
      ++elements;
    } else if (image && image->enabled() && image->color().w > 0.0f) {
      painter.image(area, image->color(), image->fill_amount(), image->fill_horizontal());
      ++elements;
    }
    if (text && text->enabled() && !text->text().empty() && text->color().w > 0.0f) {
      // The caption of a button that cannot be pressed fades with it.
      Vec4 ink = text->color();
      const GameObject* parent = object.parent();
      const auto* owner = parent ? parent->get_component<Button>() : nullptr;
      if ((owner && owner->enabled() && !owner->interactable()) || (button && !button->interactable()))
        ink.w *= kDisabledTextAlpha;
      painter.text(area, text->text(), text->font_size(), ink, text_align(text->alignment()));
      ++elements;
    }
  });
  counts_.ui_elements = elements;
}

}  // namespace colony
