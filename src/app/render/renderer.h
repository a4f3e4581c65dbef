#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "app/render/render_frame.h"

namespace colony::render {

// Owns the GL resources for drawing a RenderFrame. Needs the window's GL context to be
// current for its whole life; throws std::runtime_error if a shader fails to build.
class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Sky gradient, shadow-mapped directional light with ambient, distance fog, then meshes,
  // height fields, creatures, bars and debug lines, into the default framebuffer.
  void draw(const RenderFrame& frame, glm::ivec2 viewport);

  // Fills the default framebuffer with one colour and clears its depth: a frame with nothing
  // drawn, e.g. for timing what presenting costs on its own.
  void clear(glm::vec3 color, glm::ivec2 viewport);

  // The GL_RENDERER and GL_VERSION strings, e.g. for a benchmark's report.
  std::string gl_description() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace colony::render
