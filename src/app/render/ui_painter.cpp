/*
 * Turns rectangles, captions, buttons, sliders and a joystick into shapes on ImGui's background
 * draw list, where later shapes cover earlier ones, so the order of calls is the order of layers.
 * Rects arrive in pixels with y up and pass through to_imgui into ImGui's points with y down.
 * Fonts are set beforehand; begin_frame then stores the screen size and pixel density and resets
 * the UI scale, so a caller's set_scale has to come after it. Text picks its atlas by pixel size,
 * but is measured and drawn in points.
 */
#include "app/render/ui_painter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include <imgui.h>

namespace colony::render {
namespace {

ImU32 to_color(glm::vec4 color) {
  const glm::vec4 c = glm::clamp(color, glm::vec4(0), glm::vec4(1));
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}

// Alpha is kept, so tinting a face leaves its opacity alone.
glm::vec4 mix_rgb(glm::vec4 color, glm::vec3 toward, float amount) {
  return {glm::mix(glm::vec3(color), toward, amount), color.a};
}

// Text at least this light (luma 0..1) is drawn over a shadow of this opacity, offset by
// the text's size over the divisor, rounded up and at most the largest offset.
constexpr float kShadowedLuma = 0.6f;
constexpr float kShadowAlpha = 0.6f;
constexpr float kShadowDivisor = 24.0f;
constexpr float kLargestShadowOffset = 3.0f;

struct Box {  // ImGui's points, top left to bottom right
  ImVec2 min, max;
};

// A whole circle's outline stays within this many pixels of a true one, finer than the
// style's error for rounded corners.
constexpr float kCircleErrorPixels = 0.3f;

// The middle of a chord lies r * (1 - cos(pi / n)) inside the circle; setting that to the allowed
// error and solving for n gives the count, rounded up to an even number. Radius 20: acos(0.985) is
// about 0.173, n about 18.1, so 20 segments.
int circle_segments(float radius_pixels) {
  // Keeps zero or tiny radii away from the division and from acos arguments below -1, which would
  // give NaN.
  if (radius_pixels <= kCircleErrorPixels) return 12;
  const float n = std::numbers::pi_v<float> / std::acos(1 - kCircleErrorPixels / radius_pixels);
  return std::clamp(int(std::ceil(n * 0.5f)) * 2, 12, 512);
}

}  // namespace

void UiPainter::set_fonts(std::vector<Font> fonts) {
  fonts_ = std::move(fonts);
  // font_for takes the first font that is big enough, so it relies on this ascending order.
  std::sort(fonts_.begin(), fonts_.end(), [](const Font& a, const Font& b) { return a.size_px < b.size_px; });
}

void UiPainter::begin_frame(glm::vec2 screen_pixels, glm::vec2 pixels_per_point) {
  screen_pixels_ = screen_pixels;
  // to_imgui and the size conversions divide by this, so it must not reach zero.
  pixels_per_point_ = glm::max(pixels_per_point, glm::vec2(1e-3f));
  scale_ = 1;
}

// With a 720 pixel high screen and 2 pixels per point, pixel (100, 700) becomes point (50, 10).
glm::vec2 UiPainter::to_imgui(glm::vec2 pixel) const {
  return glm::vec2(pixel.x, screen_pixels_.y - pixel.y) / pixels_per_point_;
}

const UiPainter::Font* UiPainter::font_for(float size_px) const {
  if (fonts_.empty()) return nullptr;
  // The smallest atlas at least as big as asked keeps glyphs sharp when scaled down.
  for (const Font& font : fonts_)
    if (font.size_px >= size_px) return &font;
  // Larger than the biggest atlas: that one is scaled up.
  return &fonts_.back();
}

namespace {

Box to_box(glm::vec2 top_left, glm::vec2 bottom_right) {
  return {ImVec2(top_left.x, top_left.y), ImVec2(bottom_right.x, bottom_right.y)};
}

}  // namespace

void UiPainter::panel(UiRect rect, glm::vec4 color) {
  // Flipping y makes the rect's upper left, (min.x, max.y), the box's min; passing min and max
  // straight through would turn the box upside down.
  const Box box = to_box(to_imgui({rect.min.x, rect.max.y}), to_imgui({rect.max.x, rect.min.y}));
  ImGui::GetBackgroundDrawList()->AddRectFilled(box.min, box.max, to_color(color));
}

void UiPainter::fade(UiRect rect, Edge edge, glm::vec4 outer, glm::vec4 inner) {
  const Box box = to_box(to_imgui({rect.min.x, rect.max.y}), to_imgui({rect.max.x, rect.min.y}));
  const ImU32 o = to_color(outer), i = to_color(inner);
  // Corners in the draw list's order: upper left, upper right, lower right, lower left.
  ImU32 ul = i, ur = i, lr = i, ll = i;
  // The chosen side's two corners take the outer colour and the other two stay inner; ImGui blends
  // between them.
  switch (edge) {
    case Edge::Left:
      ul = ll = o;
      break;
    case Edge::Right:
      ur = lr = o;
      break;
    case Edge::Top:
      ul = ur = o;
      break;
    case Edge::Bottom:
      ll = lr = o;
      break;
  }
  ImGui::GetBackgroundDrawList()->AddRectFilledMultiColor(box.min, box.max, ul, ur, lr, ll);
}

void UiPainter::image(UiRect rect, glm::vec4 color, float fill, bool horizontal_fill) {
  fill = std::clamp(fill, 0.0f, 1.0f);
  if (fill <= 0) return;
  // The rect is a copy, so it can be shrunk here. A rect from x 10 to 110 at fill 0.25 ends at 35;
  // with y up, lowering max.y leaves the bottom part.
  if (horizontal_fill)
    rect.max.x = rect.min.x + (rect.max.x - rect.min.x) * fill;
  else
    rect.max.y = rect.min.y + (rect.max.y - rect.min.y) * fill;
  panel(rect, color);
}

void UiPainter::text(UiRect rect, std::string_view text, float size_units, glm::vec4 color, TextAlign align) {
  const float size_px = size_units * scale_;
  if (text.empty() || size_px <= 0) return;
  ImDrawList* draw = ImGui::GetBackgroundDrawList();
  const Font* choice = font_for(size_px);
  ImFont* font = choice ? choice->font : ImGui::GetFont();
  // The atlas was chosen in pixels; from here on sizes are in points. Size 20 at scale 1.5 is 30
  // pixels, or 15 points at 2 pixels per point.
  const float size = size_px / pixels_per_point_.y;
  // CalcWordWrapPositionA takes a factor on the font's own size, where CalcTextSizeA takes the
  // size itself.
  const float scale = size / font->FontSize;
  const glm::vec2 top_left = to_imgui({rect.min.x, rect.max.y});
  const glm::vec2 bottom_right = to_imgui({rect.max.x, rect.min.y});
  const float width = std::max(bottom_right.x - top_left.x, 1.0f);

  struct Line {
    const char* begin;
    const char* end;
  };
  // Lines point into the caller's text, so they hold only during this call.
  std::vector<Line> lines;
  const char* cursor = text.data();
  const char* const end = text.data() + text.size();
  // The outer loop takes one '\n' paragraph at a time, the inner one cuts it to the width. The
  // inner body runs at least once, so a blank line, also one after a final '\n', still adds an
  // empty entry and takes up height.
  for (;;) {
    const char* line_end = std::find(cursor, end, '\n');
    const char* part = cursor;
    do {
      const char* brk = line_end;
      if (font->CalcTextSizeA(size, FLT_MAX, 0, part, line_end).x > width) {
        brk = font->CalcWordWrapPositionA(scale, part, line_end, width);
        // Without a step forward here, part would stay put and the loop would never end.
        if (brk == part) brk = std::min(part + 1, line_end);  // a single glyph wider than the rect
      }
      lines.push_back({part, brk});
      // Spaces at a wrap are dropped so the next line starts with a glyph; those that open a
      // paragraph stay.
      part = brk;
      while (part < line_end && *part == ' ') ++part;
    } while (part < line_end);
    if (line_end == end) break;
    cursor = line_end + 1;
  }

  const float line_height = size;
  // Two lines of 20 in a box from 100 to 160 start at 110. Too many lines spill out equally above
  // and below.
  float y = (top_left.y + bottom_right.y) * 0.5f - line_height * float(lines.size()) * 0.5f;
  const ImU32 ink = to_color(color);
  // Light text gets a dark shadow, so it stays readable over a pale sky or a light button.
  const bool shadowed = glm::dot(glm::vec3(color), glm::vec3(0.3f, 0.59f, 0.11f)) >= kShadowedLuma;
  // Follows the text's alpha, so both fade together.
  const ImU32 shadow = to_color({0, 0, 0, kShadowAlpha * color.a});
  // Size 30 gives 2; size 100 would give 5 but stops at 3 at scale 1. The upper bound is at least
  // 1 because the scale is positive, as std::clamp needs.
  const float offset = std::clamp(std::ceil(size / kShadowDivisor), 1.0f, std::ceil(kLargestShadowOffset * scale_));
  for (const Line& line : lines) {
    const float line_width = font->CalcTextSizeA(size, FLT_MAX, 0, line.begin, line.end).x;
    float x = top_left.x;
    if (align == TextAlign::Center) x = (top_left.x + bottom_right.x - line_width) * 0.5f;
    if (align == TextAlign::Right) x = bottom_right.x - line_width;
    if (line.end > line.begin) {
      const ImVec2 at(std::round(x), std::round(y));
      if (shadowed) draw->AddText(font, size, ImVec2(at.x + offset, at.y + offset), shadow, line.begin, line.end);
      draw->AddText(font, size, at, ink, line.begin, line.end);
    }
    y += line_height;
  }
}

void UiPainter::button(UiRect rect, glm::vec4 color, ButtonLook look) {
  ImDrawList* draw = ImGui::GetBackgroundDrawList();
  const Box box = to_box(to_imgui({rect.min.x, rect.max.y}), to_imgui({rect.max.x, rect.min.y}));
  const float height = box.max.y - box.min.y;
  // At scale 1 a height of 40 gives 12, and 60 gives 16 rather than 18.
  const float rounding = std::clamp(height * 0.3f, 2.0f * scale_, 16.0f * scale_);
  glm::vec4 face = color;
  switch (look) {
    case ButtonLook::Normal:
      break;
    case ButtonLook::Hover:
      face = mix_rgb(color, glm::vec3(1), 0.15f);
      break;
    case ButtonLook::Pressed:
      face = mix_rgb(color, glm::vec3(0), 0.2f);
      break;
    case ButtonLook::Disabled:
      // Mixes 70% toward the grey of the colour's own luma, so the button loses its hue but keeps
      // its brightness.
      face = mix_rgb(color, glm::vec3(glm::dot(glm::vec3(color), glm::vec3(0.3f, 0.59f, 0.11f))), 0.7f);
      face.a *= 0.85f;
      break;
  }
  // The face stays where it is; a shorter shadow alone makes it look pushed in.
  const float drop = (look == ButtonLook::Pressed ? 1.0f : 3.0f) * scale_;
  draw->AddRectFilled(ImVec2(box.min.x, box.min.y + drop), ImVec2(box.max.x, box.max.y + drop),
                      to_color({0, 0, 0, 0.25f * face.a}), rounding);
  draw->AddRectFilled(box.min, box.max, to_color(face), rounding);
  // A light band along the top edge and a darker rim give the face some depth.
  const float band = std::min(height * 0.28f, rounding * 2);
  draw->AddRectFilled(box.min, ImVec2(box.max.x, box.min.y + band), to_color({1, 1, 1, 0.1f * face.a}), rounding,
                      ImDrawFlags_RoundCornersTop);
  draw->AddRect(box.min, box.max, to_color(mix_rgb(face, glm::vec3(0), 0.35f)), rounding, 0, 1.5f * scale_);
}

void UiPainter::slider(UiRect rect, float value01, glm::vec4 color) {
  ImDrawList* draw = ImGui::GetBackgroundDrawList();
  const Box box = to_box(to_imgui({rect.min.x, rect.max.y}), to_imgui({rect.max.x, rect.min.y}));
  const float height = box.max.y - box.min.y;
  const float middle = (box.min.y + box.max.y) * 0.5f;
  const float knob = height * 0.5f;
  // Half the track's thickness, and also its corner radius, which makes the ends round.
  const float track = std::max(height * 0.18f, 2.0f * scale_);
  // Insetting by the knob's radius keeps the knob within the rect's sides at 0 and 1. A box from 0
  // to 200, 40 high, runs from 20 to 180, so 0.25 lands at 60. In a rect narrower than its height
  // the track shrinks to nothing instead of running backwards.
  const float left = box.min.x + knob, right = std::max(box.max.x - knob, left);
  const float x = left + (right - left) * std::clamp(value01, 0.0f, 1.0f);
  draw->AddRectFilled(ImVec2(left, middle - track), ImVec2(right, middle + track),
                      to_color({0.1f, 0.1f, 0.12f, 0.6f * color.a}), track);
  draw->AddRectFilled(ImVec2(left, middle - track), ImVec2(x, middle + track), to_color(color), track);
  // circle_segments counts in pixels, while knob is in points.
  const int segments = circle_segments(knob * pixels_per_point_.y);
  draw->AddCircleFilled(ImVec2(x, middle + 2 * scale_), knob, to_color({0, 0, 0, 0.25f * color.a}), segments);
  draw->AddCircleFilled(ImVec2(x, middle), knob, to_color({0.96f, 0.96f, 0.96f, color.a}), segments);
  draw->AddCircle(ImVec2(x, middle), knob, to_color(mix_rgb(color, glm::vec3(0), 0.2f)), segments, 2.0f * scale_);
}

void UiPainter::joystick(glm::vec2 centre, float radius, glm::vec2 knob_offset) {
  ImDrawList* draw = ImGui::GetBackgroundDrawList();
  const float length = glm::length(knob_offset);
  // Limits the knob's centre, keeping its direction: (30, 40) with radius 25 becomes (15, 20).
  // With a radius of zero or more, length is above zero whenever this divides.
  if (length > radius) knob_offset *= radius / length;
  const glm::vec2 c = to_imgui(centre);
  // The offset is added before the conversion, so its y is flipped along with the centre's.
  const glm::vec2 k = to_imgui(centre + knob_offset);
  const float r = radius / pixels_per_point_.y;
  const int ring = circle_segments(radius), knob = circle_segments(radius * 0.45f);
  draw->AddCircleFilled(ImVec2(c.x, c.y), r, to_color({0, 0, 0, 0.25f}), ring);
  draw->AddCircle(ImVec2(c.x, c.y), r, to_color({1, 1, 1, 0.55f}), ring, 3.0f * scale_);
  draw->AddCircleFilled(ImVec2(k.x, k.y + 2 * scale_), r * 0.45f, to_color({0, 0, 0, 0.25f}), knob);
  draw->AddCircleFilled(ImVec2(k.x, k.y), r * 0.45f, to_color({0.95f, 0.95f, 0.95f, 0.8f}), knob);
}

}  // namespace colony::render
