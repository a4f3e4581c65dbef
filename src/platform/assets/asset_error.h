#pragma once

#include <stdexcept>
#include <string>

namespace colony {

// A scene, template or settings file that cannot be used. The message names the
// file, the place in it (a JSON pointer such as /objects/2/components/0/speed) and
// what was expected.
class AssetError : public std::runtime_error {
 public:
  AssetError(const std::string& file, const std::string& place, const std::string& problem)
      : std::runtime_error(file + (place.empty() ? "" : ": at " + place) + ": " + problem),
        file_(file),
        place_(place) {}
  const std::string& file() const { return file_; }
  const std::string& place() const { return place_; }

 private:
  std::string file_;
  std::string place_;
};

}  // namespace colony
