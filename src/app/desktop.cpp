#include "app/desktop.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/audio/sdl_mixer_backend.h"
#include "app/engine_setup.h"
#include "app/input_script.h"
#include "app/recorder.h"
#include "app/render/renderer.h"
#include "app/render/screenshot.h"
#include "app/render/window.h"
#include "app/scene_renderer.h"
#include "app/script_player.h"
#include "app/sdl_input.h"
#include "core/pref_keys.h"
#include "platform/ads/ad_service.h"
#include "platform/assets/asset_error.h"
#include "platform/consent/consent_dialog.h"
#include "platform/debug/debug_draw.h"
#include "platform/debug/log.h"
#include "platform/debug/trace.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/input/input_module.h"
#include "platform/prefs/pref_store.h"
#include "platform/scene/scene.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "platform/visual/feedback.h"

namespace colony {
namespace {

using Clock = std::chrono::steady_clock;

// A stall (a slow load, a dragged window) steps at most this much game time at once,
// so it does not run dozens of physics steps to catch up.
constexpr float kLongestFrame = 0.1f;
// Unfocused, the window is redrawn a few times a second and nothing steps.
constexpr Uint32 kPausedWaitMilliseconds = 50;
constexpr glm::vec4 kWhite{1, 1, 1, 1};
constexpr float kBannerWidth = 320, kBannerHeight = 50;
// How long the confirmation of a saved bug report stays on screen.
constexpr double kReportNoticeSeconds = 3.0;
// The network is looked at this often; the game sees a change at the start of a frame.
constexpr double kReachabilityPollSeconds = 2.0;

std::string timestamped_name(const char* pattern) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  std::strftime(name, sizeof name, pattern, &local);
  return name;
}

std::string screenshot_name() { return timestamped_name("colony-%Y%m%d-%H%M%S.png"); }

// The close control of a full-screen ad: a square in the top right corner.
render::UiRect ad_close_rect(glm::ivec2 screen) {
  const float side = std::max(48.0f, static_cast<float>(screen.y) * 0.08f);
  const glm::vec2 top_right(static_cast<float>(screen.x) - side * 0.4f, static_cast<float>(screen.y) - side * 0.4f);
  return {top_right - glm::vec2(side), top_right};
}

// The scale of the on-screen UI at this window size; the overlays drawn here follow it.
float ui_scale(glm::ivec2 screen) { return UiSystem::scale_for(Vec2(screen)); }

// The terms-of-service dialog of a first run: a box in the middle of the screen with the
// privacy-policy link and the accept control, in UI units scaled like the scenes' UI.
struct ConsentLayout {
  render::UiRect box, title, body, link, accept;
};

ConsentLayout consent_layout(glm::ivec2 screen) {
  const float s = ui_scale(screen);
  const glm::vec2 centre = glm::vec2(screen) * 0.5f;
  const glm::vec2 half = glm::vec2(std::min(560.0f * s, static_cast<float>(screen.x) - 40.0f * s),
                                   std::min(300.0f * s, static_cast<float>(screen.y) - 40.0f * s)) *
                         0.5f;
  ConsentLayout l;
  l.box = {centre - half, centre + half};
  l.title = {{l.box.min.x, l.box.max.y - 70 * s}, {l.box.max.x, l.box.max.y - 10 * s}};
  l.body = {{l.box.min.x + 30 * s, l.box.min.y + 150 * s}, {l.box.max.x - 30 * s, l.box.max.y - 70 * s}};
  l.link = {{centre.x - 110 * s, l.box.min.y + 100 * s}, {centre.x + 110 * s, l.box.min.y + 140 * s}};
  l.accept = {{centre.x - 110 * s, l.box.min.y + 24 * s}, {centre.x + 110 * s, l.box.min.y + 84 * s}};
  return l;
}

bool inside(const render::UiRect& rect, Vec2 p) {
  return p.x >= rect.min.x && p.x < rect.max.x && p.y >= rect.min.y && p.y < rect.max.y;
}

class Desktop {
 public:
  Desktop(const ProgramOptions& options, render::Window& window, std::vector<ScriptEvent> script, Recorder& recorder)
      : options_(options),
        window_(window),
        script_(std::move(script)),
        recorder_(recorder),
        watch_(options.watch_paths) {
    // A run told when to end goes on when the window is not in focus.
    automated_ = !options.screenshot_path.empty() || options.frames || options.seconds || !script_.empty();
  }

  int run(Engine& engine);

 private:
  void handle_events(const std::vector<SDL_Event>& events, InputModule& input);
  void feed_script(double real_time, Engine& engine);
  void push_mouse(Uint32 type, Vec2 pixels);
  Vec2 to_points(Vec2 pixels) const;
  void apply_device_state();
  void draw(Engine& engine, render::Renderer& renderer);
  void draw_overlays(Engine& engine, render::UiPainter& painter);
  void draw_vignette(Engine& engine, render::UiPainter& painter);
  bool write_screenshot(const std::string& path);
  void save_report();
  void program_event(ScriptEvent::Kind kind);
  void poll_reachability(double real_time);

  const ProgramOptions& options_;
  render::Window& window_;
  std::vector<ScriptEvent> script_;
  size_t next_event_ = 0;
  Recorder& recorder_;
  PositionWatch watch_;
  glm::ivec2 recorded_screen_{0, 0};
  double next_reachability_poll_ = kReachabilityPollSeconds;
  bool report_requested_ = false;
  std::string report_notice_;
  double report_notice_until_ = 0.0;
  double real_time_ = 0.0;
  SdlInput input_;
  SceneRenderer scene_renderer_;
  render::RenderFrame frame_;
  std::string gl_description_;
  bool automated_ = false;
  bool focused_ = true;
  bool minimized_ = false;
  // The last link that could not be opened, told to the player for a few seconds.
  std::string link_notice_;
  Clock::time_point link_notice_until_{};
  bool debug_shown_ = false;
  bool screenshot_requested_ = false;
  bool quit_ = false;
  bool cursor_grabbed_ = false;
  std::optional<bool> screen_saver_off_;
  float smoothed_frame_ = 1.0f / 60.0f;
};

Vec2 Desktop::to_points(Vec2 pixels) const {
  const Vec2 points(window_.size_in_points());
  const Vec2 drawable(window_.size());
  const Vec2 scale = drawable / glm::max(points, Vec2(1.0f));
  return {pixels.x / scale.x, (drawable.y - pixels.y) / scale.y};
}

void Desktop::push_mouse(Uint32 type, Vec2 pixels) {
  const Vec2 p = to_points(pixels);
  SDL_Event event{};
  event.type = type;
  const Uint32 window_id = SDL_GetWindowID(window_.sdl_window());
  if (type == SDL_MOUSEMOTION) {
    event.motion.windowID = window_id;
    event.motion.x = static_cast<Sint32>(p.x);
    event.motion.y = static_cast<Sint32>(p.y);
  } else {
    event.button.windowID = window_id;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = static_cast<Sint32>(p.x);
    event.button.y = static_cast<Sint32>(p.y);
  }
  SDL_PushEvent(&event);
}

// Script events go in as SDL events, so they take the same road as a player's.
void Desktop::feed_script(double real_time, Engine& engine) {
  InputModule* input = Engine::current().module<InputModule>();
  while (!quit_ && next_event_ < script_.size() && script_[next_event_].time <= real_time + 1e-9) {
    const ScriptEvent& event = script_[next_event_++];
    auto centre = [&]() -> Vec2 {
      GameObject* object = engine.scene().find(event.name);
      if (!object) throw AssetError(options_.script_path, event.place, "no object at the path \"" + event.name + "\"");
      auto* rect = object->get_component<RectTransform>();
      if (!rect)
        throw AssetError(options_.script_path, event.place,
                         "the object \"" + event.name + "\" is not an on-screen control");
      return rect->rect().center();
    };
    auto push_key = [&](Uint32 type) {
      SDL_Event e{};
      e.type = type;
      e.key.windowID = SDL_GetWindowID(window_.sdl_window());
      e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.scancode = scancode_for_key(*key_from_name(event.name));
      SDL_PushEvent(&e);
    };
    auto push_finger = [&](Uint32 type) {
      const Vec2 size(window_.size());
      SDL_Event e{};
      e.type = type;
      e.tfinger.touchId = 1;
      e.tfinger.fingerId = event.touch_id;
      e.tfinger.x = event.position.x / size.x;
      e.tfinger.y = 1.0f - event.position.y / size.y;
      e.tfinger.pressure = 1.0f;
      e.tfinger.windowID = SDL_GetWindowID(window_.sdl_window());
      SDL_PushEvent(&e);
    };
    switch (event.kind) {
      case ScriptEvent::Kind::Axis:
        if (input) input->scripted_axis(event.name, event.value);
        break;
      case ScriptEvent::Kind::KeyDown:
        push_key(SDL_KEYDOWN);
        break;
      case ScriptEvent::Kind::KeyUp:
        push_key(SDL_KEYUP);
        break;
      case ScriptEvent::Kind::Press: {
        const Vec2 at = centre();
        push_mouse(SDL_MOUSEMOTION, at);
        push_mouse(SDL_MOUSEBUTTONDOWN, at);
        break;
      }
      case ScriptEvent::Kind::Release:
        push_mouse(SDL_MOUSEBUTTONUP, centre());
        break;
      case ScriptEvent::Kind::Click: {
        const Vec2 at = centre();
        push_mouse(SDL_MOUSEMOTION, at);
        push_mouse(SDL_MOUSEBUTTONDOWN, at);
        push_mouse(SDL_MOUSEBUTTONUP, at);
        break;
      }
      case ScriptEvent::Kind::TouchDown:
        push_finger(SDL_FINGERDOWN);
        break;
      case ScriptEvent::Kind::TouchMove:
        push_finger(SDL_FINGERMOTION);
        break;
      case ScriptEvent::Kind::TouchUp:
        push_finger(SDL_FINGERUP);
        break;
      case ScriptEvent::Kind::Consent:
        program_event(event.kind);
        close_consent_dialog(options_.script_path, event.place);
        break;
      case ScriptEvent::Kind::ConsentLink:
        program_event(event.kind);
        open_consent_link(options_.script_path, event.place);
        break;
      case ScriptEvent::Kind::AdClose:
        program_event(event.kind);
        close_showing_ad(options_.script_path, event.place);
        break;
      case ScriptEvent::Kind::MouseDown:
        push_mouse(SDL_MOUSEMOTION, event.position);
        push_mouse(SDL_MOUSEBUTTONDOWN, event.position);
        break;
      case ScriptEvent::Kind::MouseMove:
        push_mouse(SDL_MOUSEMOTION, event.position);
        break;
      case ScriptEvent::Kind::MouseUp:
        push_mouse(SDL_MOUSEBUTTONUP, event.position);
        break;
      case ScriptEvent::Kind::LeftStick:
        if (input) input->controller_left_stick(event.position);
        break;
      case ScriptEvent::Kind::RightStick:
        if (input) input->controller_right_stick(event.position);
        break;
      case ScriptEvent::Kind::ButtonDown:
      case ScriptEvent::Kind::ButtonUp:
        if (input)
          input->controller_button(static_cast<ControllerButton>(*controller_button_from_name(event.name)),
                                   event.kind == ScriptEvent::Kind::ButtonDown);
        break;
      case ScriptEvent::Kind::ReleaseAll:
        if (input) input->release_all();
        break;
      case ScriptEvent::Kind::Screen:
        SDL_SetWindowSize(window_.sdl_window(), static_cast<int>(event.position.x), static_cast<int>(event.position.y));
        break;
      case ScriptEvent::Kind::Reachable:
        // The desktop looks at the real network.
        break;
      case ScriptEvent::Kind::Quit:
        quit_ = true;
        break;
    }
  }
}

// What the program itself does to the game goes into the recording too.
void Desktop::program_event(ScriptEvent::Kind kind) {
  ScriptEvent e;
  e.kind = kind;
  recorder_.add(e);
}

void Desktop::poll_reachability(double real_time) {
  if (real_time < next_reachability_poll_) return;
  next_reachability_poll_ = real_time + kReachabilityPollSeconds;
  Device& d = device();
  const bool before = d.internet_reachable();
  d.set_reachability_override(std::nullopt);
  const bool now = d.internet_reachable();
  d.set_reachability_override(now);
  if (now != before) {
    ScriptEvent e;
    e.kind = ScriptEvent::Kind::Reachable;
    e.flag = now;
    recorder_.add(e);
  }
}

void Desktop::save_report() {
  // The whole session so far: the last minute replays exactly only from where the
  // session began, so that is where the script starts.
  const std::string base = timestamped_name("colony-report-%Y%m%d-%H%M%S");
  const double from = std::max(0.0, recorder_.real_time() - 60.0);
  char comment[160];
  std::snprintf(comment, sizeof comment,
                "bug report saved with F9 at %.2f s of real time; the last minute starts at %.2f s",
                recorder_.real_time(), from);
  const bool pictured = write_screenshot(base + ".png");
  try {
    write_input_script(recorder_.script(comment), base + ".json");
    report_notice_ = "Bug report saved: " + base + ".json" + (pictured ? " and .png" : "");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "colony: %s\n", e.what());
    report_notice_ = "Could not save the bug report";
  }
  log::info(report_notice_);
  report_notice_until_ = real_time_ + kReportNoticeSeconds;
}

void Desktop::handle_events(const std::vector<SDL_Event>& events, InputModule& input) {
  const glm::ivec2 points = window_.size_in_points(), pixels = window_.size();
  for (const SDL_Event& event : events) {
    if (event.type == SDL_KEYDOWN && !event.key.repeat) {
      if (event.key.keysym.scancode == SDL_SCANCODE_F11) window_.toggle_fullscreen();
      if (event.key.keysym.scancode == SDL_SCANCODE_F12) screenshot_requested_ = true;
      if (event.key.keysym.scancode == SDL_SCANCODE_F9) report_requested_ = true;
      // F3 shows the debug overlay until pressed again.
      if (event.key.keysym.scancode == SDL_SCANCODE_F3) debug_shown_ = !debug_shown_;
    }
    if (event.type == SDL_WINDOWEVENT) {
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
          focused_ = false;
          // Keys held when the focus went never come up here. A scripted run keeps what
          // its script holds.
          if (!automated_) input.release_all();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focused_ = true;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          minimized_ = true;
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
          minimized_ = false;
          break;
        default:
          break;
      }
    }
    // A full-screen ad covers the game and takes every touch; its close control ends it.
    if (SdlInput::is_pointer_event(event) && ads::ad_service().current_ad()) {
      const bool down = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_FINGERDOWN;
      const auto at = SdlInput::pointer_position(event, points, pixels);
      if (down && at && inside(ad_close_rect(pixels), *at)) {
        program_event(ScriptEvent::Kind::AdClose);
        ads::ad_service().close();
      }
      continue;
    }
    // The terms-of-service dialog is modal: touches reach only its link and its accept control.
    if (SdlInput::is_pointer_event(event)) {
      if (ConsentDialog* dialog = ConsentDialog::showing_dialog()) {
        const bool down = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_FINGERDOWN;
        const auto at = SdlInput::pointer_position(event, points, pixels);
        const ConsentLayout layout = consent_layout(pixels);
        if (down && at && inside(layout.link, *at) && !dialog->policy_link().empty()) {
          program_event(ScriptEvent::Kind::ConsentLink);
          device().open_link(dialog->policy_link());
        }
        if (down && at && inside(layout.accept, *at)) {
          program_event(ScriptEvent::Kind::Consent);
          dialog->close();
        }
        continue;
      }
    }
    input_.handle(event, input, points, pixels);
  }
}

void Desktop::apply_device_state() {
  // The game locks the cursor as a phone would; on the desktop it stays visible and
  // inside the window, so the on-screen controls can still be clicked.
  const bool grab = Input::cursor_locked() && focused_;
  if (grab != cursor_grabbed_) {
    SDL_SetWindowGrab(window_.sdl_window(), grab ? SDL_TRUE : SDL_FALSE);
    cursor_grabbed_ = grab;
  }
  const bool awake = device().keep_awake();
  if (screen_saver_off_ != awake) {
    awake ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver();
    screen_saver_off_ = awake;
  }
}

void Desktop::draw_overlays(Engine& engine, render::UiPainter& painter) {
  const glm::ivec2 screen = window_.size();
  const auto w = static_cast<float>(screen.x), h = static_cast<float>(screen.y);
  // Text sizes below are UI units: the painter scales them as it does the scenes' UI.
  const float s = ui_scale(screen);
  painter.set_scale(s);
  if (ads::ad_service().banner()) {
    // The standard banner's size at the top centre, scaled like the UI (a phone's banner
    // is as wide in points as the UI's reference); the scenes keep that strip free.
    const render::UiRect strip{{w * 0.5f - kBannerWidth * s * 0.5f, h - kBannerHeight * s},
                               {w * 0.5f + kBannerWidth * s * 0.5f, h}};
    painter.panel(strip, {0.96f, 0.96f, 0.92f, 0.95f});
    painter.text(strip, "Ad", 14, {0.2f, 0.2f, 0.2f, 1}, render::TextAlign::Center);
  }
  if (const ConsentDialog* dialog = ConsentDialog::showing_dialog()) {
    const ConsentLayout l = consent_layout(screen);
    painter.panel({{0, 0}, {w, h}}, {0, 0, 0, 0.6f});
    painter.panel(l.box, {0.97f, 0.97f, 0.95f, 1.0f});
    constexpr glm::vec4 kInk{0.12f, 0.12f, 0.14f, 1};
    painter.text(l.title, "Terms of service", 32, kInk, render::TextAlign::Center);
    painter.text(l.body,
                 "By playing Colony you accept its terms of service. How your data is handled is set out in the "
                 "privacy policy.",
                 20, kInk, render::TextAlign::Center);
    if (!dialog->policy_link().empty())
      painter.text(l.link, "Privacy policy", 22, {0.15f, 0.35f, 0.8f, 1}, render::TextAlign::Center);
    painter.button(l.accept, {0.3f, 0.65f, 0.3f, 1}, render::UiPainter::ButtonLook::Normal);
    painter.text(l.accept, "Accept", 28, kWhite, render::TextAlign::Center);
  }
  if (const auto ad = ads::ad_service().current_ad()) {
    painter.panel({{0, 0}, {w, h}}, {0.06f, 0.07f, 0.1f, 1.0f});
    painter.text({{0, h * 0.5f}, {w, h * 0.7f}}, "Ad", 40, kWhite, render::TextAlign::Center);
    if (ad->seconds_left)
      painter.text({{0, h * 0.38f}, {w, h * 0.48f}},
                   "Ends in " + std::to_string(static_cast<int>(*ad->seconds_left + 0.99)) + " s", 28,
                   {0.8f, 0.8f, 0.8f, 1}, render::TextAlign::Center);
    const render::UiRect close = ad_close_rect(screen);
    painter.button(close, {0.35f, 0.35f, 0.38f, 1}, render::UiPainter::ButtonLook::Normal);
    painter.text(close, "X", 30, kWhite, render::TextAlign::Center);
  }
  if (!link_notice_.empty() && Clock::now() < link_notice_until_) {
    // Above the bottom row of the menu and of the play screen, clear of the banner.
    const render::UiRect band{{w * 0.5f - 380 * s, 96 * s}, {w * 0.5f + 380 * s, 140 * s}};
    painter.panel(band, {0.5f, 0.12f, 0.1f, 0.92f});
    painter.text(band, link_notice_, 22, kWhite, render::TextAlign::Center);
  }
  if (!focused_ && !automated_) {
    const render::UiRect band{{0, h * 0.5f - 40 * s}, {w, h * 0.5f + 40 * s}};
    painter.panel(band, {0, 0, 0, 0.55f});
    painter.text(band, "Paused while the window is not in focus", 30, kWhite, render::TextAlign::Center);
  }
  if (!report_notice_.empty() && real_time_ < report_notice_until_) {
    // Under the banner strip, clear of the HUD's corners and the controls at the bottom.
    const render::UiRect band{{w * 0.5f - 380 * s, h - kBannerHeight * s - 50 * s},
                              {w * 0.5f + 380 * s, h - kBannerHeight * s - 8 * s}};
    painter.panel(band, {0, 0, 0, 0.7f});
    painter.text(band, report_notice_, 22, kWhite, render::TextAlign::Center);
  }
  if (debug_shown_) {
    const SceneCounts& counts = scene_renderer_.counts();
    const Time::Clock& clock = engine.clock();
    char lines[512];
    std::snprintf(lines, sizeof lines,
                  "%.0f fps, %.1f ms a frame\nframe %llu, game time %.2f s, time scale %.2f\n"
                  "%zu objects: %d meshes, %d grounds, %d creatures, %d bars, %d UI elements, %zu debug lines\n%s",
                  1.0f / std::max(smoothed_frame_, 1e-4f), smoothed_frame_ * 1000.0f,
                  static_cast<unsigned long long>(clock.frame), clock.game_time, clock.time_scale,
                  engine.scene().object_count(), counts.meshes, counts.grounds, counts.creatures, counts.bars,
                  counts.ui_elements, frame_.lines.size(), gl_description_.c_str());
    const render::UiRect box{{8 * s, h - 118 * s}, {std::min(w - 8 * s, 860.0f * s), h - 8 * s}};
    painter.panel(box, {0, 0, 0, 0.6f});
    painter.text({box.min + glm::vec2(10 * s, 0), box.max}, lines, 18, {0.9f, 1, 0.9f, 1}, render::TextAlign::Left);
  }
}

void Desktop::draw_vignette(Engine& engine, render::UiPainter& painter) {
  // The player's creature was hurt: the screen's edges redden for a moment, under the HUD.
  const Feedback* feedback = engine.scene().find_component<Feedback>();
  const float strength = feedback ? feedback->vignette() : 0.0f;
  if (strength <= 0.0f) return;
  const glm::ivec2 screen = window_.size();
  const auto w = static_cast<float>(screen.x), h = static_cast<float>(screen.y);
  // A smooth fall-off from each edge, about a fifth of the short side deep; the corners,
  // where two edges meet, redden most.
  const float depth = std::min(w, h) * 0.21f;
  const glm::vec4 red{0.8f, 0.05f, 0.03f, 0.5f * strength}, clear{0.8f, 0.05f, 0.03f, 0.0f};
  using Edge = render::UiPainter::Edge;
  painter.fade({{0, h - depth}, {w, h}}, Edge::Top, red, clear);
  painter.fade({{0, 0}, {w, depth}}, Edge::Bottom, red, clear);
  painter.fade({{0, 0}, {depth, h}}, Edge::Left, red, clear);
  painter.fade({{w - depth, 0}, {w, h}}, Edge::Right, red, clear);
}

void Desktop::draw(Engine& engine, render::Renderer& renderer) {
  scene_renderer_.collect(engine.scene(), debug_shown_, frame_);
  const glm::ivec2 size = window_.size();
  renderer.draw(frame_, size);
  window_.begin_ui();
  window_.ui().set_scale(ui_scale(size));
  // Under an ad or the terms dialog nothing of the scene's UI is hovered.
  const bool covered = ads::ad_service().current_ad() || ConsentDialog::showing_dialog();
  draw_vignette(engine, window_.ui());
  scene_renderer_.paint_ui(engine.scene(), window_.ui(), covered ? std::nullopt : input_.mouse());
  draw_overlays(engine, window_.ui());
  window_.end_ui();
}

bool Desktop::write_screenshot(const std::string& path) {
  std::string error;
  if (!render::write_screenshot_png(path, window_.size(), &error)) {
    std::fprintf(stderr, "colony: %s\n", error.c_str());
    return false;
  }
  std::printf("colony: screenshot written to %s\n", path.c_str());
  std::fflush(stdout);
  return true;
}

int Desktop::run(Engine& engine) {
  render::Renderer renderer;
  gl_description_ = renderer.gl_description();
  renderer.set_render_scale(float(options_.render_scale.value_or(
      render::default_render_scale(gl_description_, std::thread::hardware_concurrency()))));
  log::info("drawing with " + gl_description_ + ", the world at " +
            std::to_string(int(std::lround(renderer.render_scale() * 100))) + "% of the window's resolution");
  InputModule* input = engine.module<InputModule>();
  if (!input) throw std::runtime_error("the engine has no input layer");
  device().set_vibrate_hook([this] {
    Trace::event("vibrate", {});
    if (!input_.rumble()) log::info("vibrate (no game controller to rumble)");
  });

  const bool timed_screenshot = !options_.screenshot_path.empty();
  const double screenshot_at = options_.screenshot_at.value_or(0.0);
  const auto started = Clock::now();
  auto last = started;
  long long frames = 0;
  std::vector<SDL_Event> events;
  for (;;) {
    const auto now = Clock::now();
    const float measured = std::chrono::duration<float>(now - last).count();
    last = now;
    const double real_time = std::chrono::duration<double>(now - started).count();
    real_time_ = real_time;
    smoothed_frame_ += (measured - smoothed_frame_) * 0.1f;

    feed_script(real_time, engine);
    for (std::string& failure : device().take_link_failures()) {
      link_notice_ = std::move(failure);
      link_notice_until_ = now + std::chrono::seconds(4);
    }
    if (!window_.poll(events)) break;
    handle_events(events, *input);
    if (quit_ || quit_requested()) break;
    apply_device_state();
    poll_reachability(real_time);

    const bool paused = (!focused_ || minimized_) && !automated_;
    const glm::ivec2 size = window_.size();
    engine.set_screen_size(size.x, size.y);
    if (size != recorded_screen_) {
      recorded_screen_ = size;
      ScriptEvent e;
      e.kind = ScriptEvent::Kind::Screen;
      e.position = Vec2(size);
      recorder_.add(e);
    }
    DebugDraw::set_enabled(debug_shown_);
    if (!paused) {
      // The first frame has no measured length of its own.
      const float dt = frames == 0 ? 1.0f / 60.0f : std::min(measured, kLongestFrame);
      recorder_.begin_frame();
      engine.step(dt);
      recorder_.end_frame(dt);
      ++frames;
      watch_.after_frame(engine);
    }
    if (quit_requested()) break;

    draw(engine, renderer);
    if (screenshot_requested_) {
      screenshot_requested_ = false;
      write_screenshot(screenshot_name());
    }
    if (report_requested_) {
      report_requested_ = false;
      save_report();
    }
    if (timed_screenshot) {
      const Time::Clock& clock = engine.clock();
      // Game time stands still on a result screen; then real time decides.
      const bool due =
          clock.game_time + 1e-9 >= screenshot_at || (clock.time_scale == 0.0f && real_time >= screenshot_at);
      if (due) return write_screenshot(options_.screenshot_path) ? 0 : 2;
    }
    window_.present();
    if (options_.frames && frames >= *options_.frames) break;
    if (options_.seconds && real_time >= *options_.seconds) break;
    if (paused) SDL_Delay(kPausedWaitMilliseconds);
  }
  return 0;
}

}  // namespace

int run_desktop(const ProgramOptions& options) {
  // Touches are read as fingers; SDL's mouse echoes of them would press twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  // Full screen stays up when another window takes the focus.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (!options.screenshot_path.empty()) {
    // Found out now rather than after the run it was to end.
    const std::filesystem::path folder = std::filesystem::absolute(options.screenshot_path).parent_path();
    std::error_code ignored;
    if (!std::filesystem::is_directory(folder, ignored)) {
      std::fprintf(stderr, "colony: screenshot %s: the folder %s does not exist\n", options.screenshot_path.c_str(),
                   folder.string().c_str());
      return 2;
    }
  }
  std::string error;
  std::unique_ptr<render::Window> window = render::Window::create("Colony", options.width, options.height, &error);
  if (!window) {
    std::fprintf(stderr, "colony: %s; use --headless to run without a window\n", error.c_str());
    return 2;
  }

  InputScript script;
  int warnings = 0;
  if (!open_script_and_trace(options, script, warnings)) return 2;

  try {
    set_audio_backend(std::make_unique<SdlMixerBackend>());
  } catch (const std::exception& e) {
    log::warning(std::string("no sound: ") + e.what());
  }

  int status = 0;
  std::unique_ptr<Engine> running;
  std::unique_ptr<Recorder> recorder;
  try {
    EngineOptions engine_options = engine_options_from(options);
    engine_options.headless = false;
    engine_options.paced_loads = true;
    const glm::ivec2 size = window->size();
    engine_options.screen_width = size.x;
    engine_options.screen_height = size.y;
    if (engine_options.prefs_path.empty()) engine_options.prefs_path = PrefStore::default_path();
    running = std::make_unique<Engine>(engine_options);
    Engine& engine = *running;
    configure_services(engine, /*desktop=*/true);
    // The game sees the network as it was at the last look (a recording holds each change).
    device().set_reachability_override(device().internet_reachable());
    // Always recorded, so F9 can save a bug report at any moment.
    recorder = std::make_unique<Recorder>(
        engine,
        RecordedStart{
            options.seed, options.scene, options.level, size.x, size.y, true, device().internet_reachable(), {}});
    if (options.level) engine.prefs().set_int(prefs::Lvl.key, *options.level);
    engine.load_scene(options.scene);
    Desktop desktop(options, *window, std::move(script.events), *recorder);
    status = desktop.run(engine);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "colony: %s\n", e.what());
    status = 2;
  }
  if (recorder && !options.record_path.empty()) {
    try {
      write_input_script(recorder->script("recorded by the desktop program"), options.record_path);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "colony: %s\n", e.what());
      status = 2;
    }
  }
  recorder.reset();
  Trace::exit(status);
  running.reset();
  set_audio_backend(nullptr);
  log::remove_warning_listener(warnings);
  Trace::close();
  return status;
}

}  // namespace colony
