#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace colony {

// Reads and parses a JSON file; a missing file or a syntax error throws an AssetError
// that names the file and the line and column.
nlohmann::json read_json_file(const std::filesystem::path& path);
nlohmann::json parse_json_text(const std::string& text, const std::string& file_name);

}  // namespace colony
