#include "app/render/window.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <spdlog/spdlog.h>

#include "app/render/gl_api.h"
#ifdef COLONY_GL_ES
#include "app/web/web_frame.h"
#endif

namespace colony::render {
namespace {

constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
};
// Atlas sizes to pick from; text is drawn from the nearest one at or above its size.
constexpr float kFontSizes[] = {16, 28, 48, 80};

std::vector<UiPainter::Font> load_fonts() {
  ImGuiIO& io = ImGui::GetIO();
  for (const char* file : kFontFiles) {
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(file, ignored)) continue;
    std::vector<UiPainter::Font> fonts;
    for (float size : kFontSizes) {
      ImFontConfig config;
      config.OversampleH = 2;
      config.PixelSnapH = false;
      ImFont* font = io.Fonts->AddFontFromFileTTF(file, size, &config, io.Fonts->GetGlyphRangesDefault());
      if (!font) break;
      fonts.push_back({font, size});
    }
    if (fonts.size() == std::size(kFontSizes)) {
      io.FontDefault = fonts.front().font;
      return fonts;
    }
    spdlog::warn("font {} could not be loaded; using the built-in font", file);
    io.Fonts->Clear();
    break;
  }
  ImFont* fallback = io.Fonts->AddFontDefault();
  return {{fallback, fallback->FontSize}};
}

}  // namespace

std::unique_ptr<Window> Window::create(const std::string& title, int width, int height, std::string* error) {
  auto fail = [&](const std::string& message) -> std::unique_ptr<Window> {
    if (error) *error = message;
    return nullptr;
  };
  if (width <= 0 || height <= 0)
    return fail("window size must be positive, got " + std::to_string(width) + "x" + std::to_string(height));
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
#ifndef COLONY_GL_ES
  // Asked without one, SDL's drivers print their own complaints before failing.
  if (!set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY"))
    return fail("no display for the window (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return fail(std::string("no display for the window (SDL video: ") + SDL_GetError() + ")");
  // Without a display SDL falls back to drivers that draw nowhere; only take those when asked.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fail(
        "no display for the window: neither DISPLAY nor WAYLAND_DISPLAY leads to one (run under xvfb-run -a, "
        "or set SDL_VIDEODRIVER=offscreen to draw without one)");
  }
#else
  (void)set;  // a page always has its canvas
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return fail(std::string("no canvas for the game (SDL video: ") + SDL_GetError() + ")");
#endif

  std::unique_ptr<Window> window(new Window());
#ifdef COLONY_GL_ES
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);  // WebGL 2
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
#ifndef NDEBUG
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
#endif
  window->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window->window_) return fail(std::string("the window could not be opened: ") + SDL_GetError());
  window->context_ = SDL_GL_CreateContext(window->window_);
  if (!window->context_) return fail(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
  SDL_GL_MakeCurrent(window->window_, window->context_);
  window->set_vsync(true);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini beside the game
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  // Rounded corners within 0.6 pixels of true look the same as ImGui's 0.3 under their
  // smoothed edge, in a third fewer triangles for a software rasteriser; whole circles,
  // whose facets would show, choose their own count (UiPainter).
  ImGui::GetStyle().CircleTessellationMaxError = 0.6f;
  window->painter_.set_fonts(load_fonts());
  if (!ImGui_ImplSDL2_InitForOpenGL(window->window_, window->context_) || !ImGui_ImplOpenGL3_Init(kGlslVersion)) {
    ImGui::DestroyContext();
    return fail("the UI layer could not start on this OpenGL context");
  }
  window->imgui_ready_ = true;
  try {
    window->ui_draw_ = std::make_unique<UiDraw>();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  return window;
}

Window::~Window() {
  ui_draw_.reset();
  if (imgui_ready_) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::poll(std::vector<SDL_Event>& events) {
  events.clear();
  bool open = true;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    ImGui_ImplSDL2_ProcessEvent(&event);
    if (event.type == SDL_QUIT) open = false;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
        event.window.windowID == SDL_GetWindowID(window_))
      open = false;
    events.push_back(event);
  }
  return open;
}

// Full screen is a borderless window over the whole display, not SDL's full-screen mode:
// where no window manager honours that request, SDL reports the display's size for a
// window that kept its own, and the picture is laid out for the wrong size and cropped.
// A plain move and resize is done by the window system itself, so the window has the
// size SDL reports either way.
void Window::toggle_fullscreen() {
  if (!fullscreen_) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) != 0) {
      spdlog::warn("could not switch full screen: {}", SDL_GetError());
      return;
    }
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) SDL_RestoreWindow(window_);
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    SDL_RaiseWindow(window_);
    fullscreen_ = true;
  } else {
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    fullscreen_ = false;
  }
}

void Window::set_vsync(bool on) {
  // Adaptive sync first where the driver has it; a refusal is not an error.
  if (on && SDL_GL_SetSwapInterval(-1) == 0) return;
  SDL_GL_SetSwapInterval(on ? 1 : 0);
}

glm::ivec2 Window::size() const {
  glm::ivec2 pixels{0};
  SDL_GL_GetDrawableSize(window_, &pixels.x, &pixels.y);
  return pixels;
}

glm::ivec2 Window::size_in_points() const {
  glm::ivec2 points{0};
  SDL_GetWindowSize(window_, &points.x, &points.y);
  return points;
}

void Window::begin_ui() {
  if (in_ui_frame_) return;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  const ImGuiIO& io = ImGui::GetIO();
  painter_.begin_frame(glm::vec2(size()), glm::vec2(io.DisplayFramebufferScale.x, io.DisplayFramebufferScale.y));
  in_ui_frame_ = true;
}

UiPainter& Window::ui() { return painter_; }

void Window::end_ui() {
  if (!in_ui_frame_) return;
  ImGui::Render();
  ui_draw_->draw(size());
  in_ui_frame_ = false;
  check_gl("the UI");
}

void Window::present() {
  SDL_GL_SwapWindow(window_);
#ifdef COLONY_GL_ES
  web::wait_for_next_frame();  // the page shows the frame, then the loop goes on
#endif
}

}  // namespace colony::render
