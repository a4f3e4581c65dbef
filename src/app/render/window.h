#pragma once

#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <glm/glm.hpp>

#include "app/render/ui_draw.h"
#include "app/render/ui_painter.h"

namespace colony::render {

// An SDL window with an OpenGL 3.3 core context (resizable, vsync on) and the ImGui frame
// the UI is painted in. Only one may exist at a time.
class Window {
 public:
  // Nothing, with the reason in *error, when there is no display or no GL 3.3 context.
  static std::unique_ptr<Window> create(const std::string& title, int width, int height, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Replaces events with this frame's; false once the window has been asked to close.
  bool poll(std::vector<SDL_Event>& events);
  void toggle_fullscreen();
  bool fullscreen() const { return fullscreen_; }
  void set_vsync(bool on);
  // Drawable size in pixels: the viewport, and the UI's screen.
  glm::ivec2 size() const;
  // Size in the window system's points, which mouse and touch events use.
  glm::ivec2 size_in_points() const;
  SDL_Window* sdl_window() const { return window_; }

  void begin_ui();
  UiPainter& ui();
  void end_ui();
  void present();

 private:
  Window() = default;

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool imgui_ready_ = false;
  bool in_ui_frame_ = false;
  bool fullscreen_ = false;
  SDL_Rect windowed_{0, 0, 0, 0};  // where the window was before full screen
  UiPainter painter_;
  std::unique_ptr<UiDraw> ui_draw_;
};

}  // namespace colony::render
