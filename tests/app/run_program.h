#pragma once
// Runs the colony program with arguments and collects its exit status and output.

#include <string>
#include <vector>

namespace colony::testing {

struct ProgramResult {
  int status = -1;
  std::string out;
  std::string err;
};

ProgramResult run_colony(const std::vector<std::string>& arguments);

// A fresh folder under the system's temporary folder, removed by the caller or left for inspection.
std::string make_temp_folder(const std::string& prefix);
void write_file(const std::string& path, const std::string& text);

}  // namespace colony::testing
