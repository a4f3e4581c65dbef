#pragma once

#include <memory>
#include <string>
#include <string_view>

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

  // The world (not what is drawn after it, such as the UI) is drawn at this fraction of the
  // viewport's width and height, then scaled up to it: fewer pixels shaded on a device
  // that cannot shade them all in a frame. 1, the default, draws straight into the window;
  // other values are held to [kSmallestRenderScale, 1].
  void set_render_scale(float scale);
  float render_scale() const;
  static constexpr float kSmallestRenderScale = 0.25f;

  // Fills the default framebuffer with one colour and clears its depth: a frame with nothing
  // drawn, e.g. for timing what presenting costs on its own.
  void clear(glm::vec3 color, glm::ivec2 viewport);

  // The GL_RENDERER and GL_VERSION strings, e.g. for a benchmark's report.
  std::string gl_description() const;

  // What the last draw sent to GL: its draw calls and triangles (each instance's counted)
  // for the shadow map and the world, and how often it flushed. A software rasteriser pays
  // for every triangle twice, once on the calling thread and once where it rasterises it.
  struct Stats {
    int shadow_draws = 0, world_draws = 0;
    long shadow_triangles = 0, world_triangles = 0;
    int flushes = 0;
  };
  Stats stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The render scale a device starts at, from its GL_RENDERER string and its processor count:
// a software rasteriser shades every pixel on the CPU, so one with few cores to share that
// work gets a smaller world picture; a GPU, or a software rasteriser on many cores, draws
// it whole (there the upscale costs about what the smaller picture saves).
float default_render_scale(std::string_view gl_renderer, unsigned cores);

}  // namespace colony::render
