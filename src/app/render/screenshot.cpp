/*
 * Copies the window's back buffer into memory, turns its rows over and hands them to
 * stb_image_write as three-channel pixels. Each failure goes through one lambda, which fills the
 * caller's message if a pointer was given and returns false.
 */
#include "app/render/screenshot.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <stb_image_write.h>

#include "app/render/gl_api.h"

namespace colony::render {

bool write_screenshot_png(const std::string& path, glm::ivec2 size, std::string* error) {
  auto fail = [&](const std::string& message) {
    if (error) *error = message;
    return false;
  };
  if (path.empty()) return fail("screenshot: no file name given");
  if (size.x <= 0 || size.y <= 0)
    return fail("screenshot " + path + ": size must be positive, got " + std::to_string(size.x) + "x" +
                std::to_string(size.y));

  const auto stride = std::size_t(size.x) * 3;
  std::vector<std::uint8_t> pixels(stride * std::size_t(size.y));
  // Empties the queue of errors left by earlier GL calls, so that the check after the read reports
  // only this function's own.
  while (glGetError() != GL_NO_ERROR) {
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  // GL pads packed rows to 4 bytes by default: 5 pixels take 15 bytes but would be spaced 16
  // apart, which does not match the stride.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  if (const GLenum code = glGetError(); code != GL_NO_ERROR)
    return fail("screenshot " + path + ": reading the back buffer failed (OpenGL error " + std::to_string(code) + ")");

  // GL rows run bottom to top, PNG rows top to bottom.
  std::vector<std::uint8_t> flipped(pixels.size());
  for (int y = 0; y < size.y; ++y)
    std::copy_n(pixels.begin() + std::ptrdiff_t(std::size_t(size.y - 1 - y) * stride), stride,
                flipped.begin() + std::ptrdiff_t(std::size_t(y) * stride));
  if (!stbi_write_png(path.c_str(), size.x, size.y, 3, flipped.data(), int(stride)))
    return fail("screenshot " + path + ": the file could not be written (does its folder exist and is it writable?)");
  return true;
}

}  // namespace colony::render
