#pragma once
// Collects the warning lines of the debug log while it lives, and keeps them out of
// the test output. Missing references, routines that ended early and rejected calls
// all arrive here as one line each.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace colony::test {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  // Lines that contain `fragment`.
  size_t count(std::string_view fragment) const;
  bool contains(std::string_view fragment) const { return count(fragment) > 0; }
  void clear() { lines_.clear(); }
  // All lines, one per row, for failure messages.
  std::string text() const;

 private:
  std::vector<std::string> lines_;
  int token_ = 0;
};

}  // namespace colony::test
