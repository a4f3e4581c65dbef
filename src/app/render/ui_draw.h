#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace colony::render {

// Draws the UI frame ImGui has just built, into the default framebuffer. Flat shapes (every
// panel, button face and rim) are drawn without the font texture's lookup, which costs as
// much as the rest of a pixel's work on a software rasterizer; text keeps it. Needs the
// window's GL context and ImGui's OpenGL objects (the font texture) to exist.
class UiDraw {
 public:
  UiDraw();
  ~UiDraw();
  UiDraw(const UiDraw&) = delete;
  UiDraw& operator=(const UiDraw&) = delete;

  // Leaves blending and the scissor test off, as the world's passes expect them.
  void draw(glm::ivec2 framebuffer);

 private:
  std::uint32_t textured_ = 0, flat_ = 0;
  int textured_projection_ = -1, textured_sampler_ = -1, flat_projection_ = -1;
  std::uint32_t vertex_array_ = 0, vertex_buffer_ = 0, index_buffer_ = 0;
};

}  // namespace colony::render
