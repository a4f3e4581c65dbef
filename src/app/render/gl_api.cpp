/*
 * Passes shader text to OpenGL, with its version line swapped where COLONY_GL_ES is set, and in
 * debug builds logs pending GL errors.
 */
#include "app/render/gl_api.h"

#include <cstring>
#include <string>

#include <spdlog/spdlog.h>

namespace colony::render {

void set_shader_source(GLuint shader, const char* source) {
#ifdef COLONY_GL_ES
  constexpr const char* kCore = "#version 330 core";
  constexpr const char* kEs =
      "#version 300 es\n"
      "precision highp float;\n"
      "precision highp int;\n"
      "precision highp sampler2DShadow;";
  std::string text = source;
  // Matches only at the very start: a source that opens with anything else, even a newline, goes
  // through unchanged.
  if (text.compare(0, std::strlen(kCore), kCore) == 0) text.replace(0, std::strlen(kCore), kEs);
  const char* es_source = text.c_str();
  glShaderSource(shader, 1, &es_source, nullptr);
#else
  glShaderSource(shader, 1, &source, nullptr);
#endif
}

#ifndef NDEBUG
void check_gl(const char* where) {
  // Several errors can be pending and each call clears one, so it reads until none is left.
  for (GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError())
    spdlog::error("OpenGL error 0x{:04x} after {}", unsigned(code), where);
}
#endif

}  // namespace colony::render
