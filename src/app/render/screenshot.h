#pragma once

#include <string>

#include <glm/glm.hpp>

namespace colony::render {

// Reads the back buffer of the current GL context (call it before Window::present) and
// writes it as an RGB PNG; false with a message naming the file when that fails.
bool write_screenshot_png(const std::string& path, glm::ivec2 size, std::string* error);

}  // namespace colony::render
