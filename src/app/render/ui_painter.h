#pragma once

#include <string_view>
#include <vector>

#include <glm/glm.hpp>

struct ImFont;

namespace colony::render {

enum class TextAlign { Left, Center, Right };

// Screen pixels, origin at the bottom left.
struct UiRect {
  glm::vec2 min{0}, max{0};
};

// Paints UI shapes and text through ImGui's draw lists, under any ImGui windows. Use it
// between Window::begin_ui() and Window::end_ui(). Rects and the joystick are in screen
// pixels; text sizes and line widths are in UI units, multiplied by the UI scale, so
// the UI's type grows with its rects.
class UiPainter {
 public:
  enum class ButtonLook { Normal, Hover, Pressed, Disabled };

  void panel(UiRect rect, glm::vec4 color);
  // A rectangle whose colour runs smoothly from `outer` at the side `edge` to `inner` at
  // the opposite side.
  enum class Edge { Left, Right, Bottom, Top };
  void fade(UiRect rect, Edge edge, glm::vec4 outer, glm::vec4 inner);
  // fill 0..1 from the left, or from the bottom when not horizontal.
  void image(UiRect rect, glm::vec4 color, float fill = 1, bool horizontal_fill = true);
  // Centred vertically; lines break at '\n' and wrap at the rect's width. The glyphs are
  // size * scale() pixels high.
  void text(UiRect rect, std::string_view text, float size, glm::vec4 color, TextAlign align);
  void button(UiRect rect, glm::vec4 color, ButtonLook look);
  void slider(UiRect rect, float value01, glm::vec4 color);
  // knob_offset in pixels from the centre, y up; the knob stays inside the ring.
  void joystick(glm::vec2 centre, float radius, glm::vec2 knob_offset);

  // For the window: the fonts to pick from (by pixel size) and this frame's screen.
  struct Font {
    ImFont* font;
    float size_px;
  };
  void set_fonts(std::vector<Font> fonts);
  // Each frame starts at scale 1; whoever paints a scaled UI sets its scale.
  void begin_frame(glm::vec2 screen_pixels, glm::vec2 pixels_per_point);
  void set_scale(float scale) { scale_ = scale > 0 ? scale : 1; }
  float scale() const { return scale_; }

 private:
  glm::vec2 to_imgui(glm::vec2 pixel) const;
  const Font* font_for(float size_px) const;

  std::vector<Font> fonts_;
  glm::vec2 screen_pixels_{0};
  glm::vec2 pixels_per_point_{1};
  float scale_ = 1;
};

}  // namespace colony::render
