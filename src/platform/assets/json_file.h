#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace colony {

// Lists and objects may sit inside each other this deep; a deeper document is refused
// with the line and column where it goes past the limit. A shipped scene needs 14.
inline constexpr size_t kMaxJsonNesting = 128;

// Reads and parses a JSON file; a missing file or a syntax error throws an AssetError
// that names the file and the line and column.
nlohmann::json read_json_file(const std::filesystem::path& path);
nlohmann::json parse_json_text(const std::string& text, const std::string& file_name);

}  // namespace colony
