#include "app/render/gl_api.h"

#include <spdlog/spdlog.h>

namespace colony::render {

#ifndef NDEBUG
void check_gl(const char* where) {
  for (GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError())
    spdlog::error("OpenGL error 0x{:04x} after {}", unsigned(code), where);
}
#endif

}  // namespace colony::render
