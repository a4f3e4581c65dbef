#include "platform/assets/json_file.h"

#include <fstream>
#include <sstream>

#include "platform/assets/asset_error.h"

namespace colony {

nlohmann::json parse_json_text(const std::string& text, const std::string& file_name) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    size_t line = 1;
    size_t column = 1;
    const size_t end = std::min<size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
    for (size_t i = 0; i < end; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    std::string what = e.what();
    const auto colon = what.rfind(": ");
    if (colon != std::string::npos) what = what.substr(colon + 2);
    throw AssetError(file_name, "line " + std::to_string(line) + ", column " + std::to_string(column),
                     "not valid JSON (" + what + ")");
  } catch (const nlohmann::json::exception& e) {
    // A number too large for a double is reported without a place.
    std::string what = e.what();
    const auto bracket = what.find("] ");
    if (bracket != std::string::npos) what = what.substr(bracket + 2);
    throw AssetError(file_name, "", "not valid JSON (" + what + ")");
  }
}

nlohmann::json read_json_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw AssetError(path.string(), "", "cannot open the file");
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return parse_json_text(buffer.str(), path.string());
}

}  // namespace colony
