/*
 * Reads a file whole, checks how deeply it nests, then parses it. Failures to open, nest or parse
 * all leave as an AssetError with the file name, so callers have one type to handle. The nesting
 * check must come first, since it guards the recursive readers.
 */
#include "platform/assets/json_file.h"

#include <fstream>
#include <sstream>

#include "platform/assets/asset_error.h"

namespace colony {

namespace {

// Lists and objects inside each other: every reader of a document walks it by
// recursion, so a file nested thousands deep would overflow the stack.
void check_nesting(const std::string& text, const std::string& file_name) {
  size_t depth = 0;
  size_t line = 1;
  // Raised before each character is looked at, so the first one on a line is column 1.
  size_t column = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    ++column;
    if (c == '\n') {
      ++line;
      column = 0;
    } else if (in_string) {
      // Brackets inside strings must not count, so string ends have to be found exactly; an
      // escaped quote does not end one.
      if (c == '\\') {
        ++i;  // the escaped character cannot end the string
        ++column;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // Exactly kMaxJsonNesting levels still pass; the next opening bracket throws.
      if (++depth > kMaxJsonNesting) {
        throw AssetError(file_name, "line " + std::to_string(line) + ", column " + std::to_string(column),
                         "lists and objects nested more than " + std::to_string(kMaxJsonNesting) +
                             " levels deep (at most " + std::to_string(kMaxJsonNesting) + " are allowed)");
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The depth is unsigned, so a stray closing bracket at 0 must not lower it. The parser
      // reports such a bracket itself.
      --depth;
    }
  }
}

}  // namespace

nlohmann::json parse_json_text(const std::string& text, const std::string& file_name) {
  check_nesting(text, file_name);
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
    // Cuts off the library's bracketed error id and keeps the plain message.
    const auto bracket = what.find("] ");
    if (bracket != std::string::npos) what = what.substr(bracket + 2);
    throw AssetError(file_name, "", "not valid JSON (" + what + ")");
  }
}

nlohmann::json read_json_file(const std::filesystem::path& path) {
  // Binary mode keeps line ends as they are, so error offsets match the bytes in the file.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw AssetError(path.string(), "", "cannot open the file");
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return parse_json_text(buffer.str(), path.string());
}

}  // namespace colony
