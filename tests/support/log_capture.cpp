/*
 * Gathers warning lines through a listener that is registered for exactly the object's lifetime.
 */
#include "support/log_capture.h"

#include "platform/debug/log.h"

namespace colony::test {

LogCapture::LogCapture() {
  log::set_quiet(true);
  // The listener holds this object's address, so the destructor must remove it by token.
  token_ = log::add_warning_listener([this](std::string_view line) { lines_.emplace_back(line); });
}

LogCapture::~LogCapture() {
  log::remove_warning_listener(token_);
  log::set_quiet(false);
}

size_t LogCapture::count(std::string_view fragment) const {
  size_t n = 0;
  for (const std::string& line : lines_)
    if (line.find(fragment) != std::string::npos) ++n;
  return n;
}

std::string LogCapture::text() const {
  std::string out;
  for (const std::string& line : lines_) out += line + "\n";
  return out;
}

}  // namespace colony::test
