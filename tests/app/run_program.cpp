/*
 * Starts the colony program as a child process, waits for it to end and returns its exit status
 * with all it wrote. Both output streams go to files in a fresh temporary folder, read back once
 * the child is gone and then removed. Files are used because a child that fills a pipe nobody
 * reads would block while the parent waits for it. The tests also use the folder and file helpers
 * to lay out their assets.
 */
#include "run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace colony::testing {
namespace {
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

std::string make_temp_folder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the six X characters in place, so pattern holds the real name afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

void write_file(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

ProgramResult run_colony(const std::vector<std::string>& arguments) {
  const std::string folder = make_temp_folder("colony-run");
  const std::string out_path = folder + "/out.txt";
  const std::string err_path = folder + "/err.txt";
  std::vector<std::string> args{COLONY_PROGRAM};
  args.insert(args.end(), arguments.begin(), arguments.end());
  // These pointers lead into the strings of args, which must not change from here on.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Baked meshes go to the build tree, shared by every run, never to the user's cache.
  std::vector<std::string> environment{"XDG_CACHE_HOME=" COLONY_BINARY_DIR "/test-cache"};
  // The inherited XDG_CACHE_HOME is left out, since with two entries of one name it is unclear
  // which the child would see.
  for (char** e = environ; *e; ++e) {
    if (!std::string_view(*e).starts_with("XDG_CACHE_HOME=")) environment.emplace_back(*e);
  }
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  ProgramResult result;
  // If the start fails, status keeps its -1, which no exit code can equal.
  if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives 128 plus its number, as shells do: signal 11 gives 139.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  std::filesystem::remove_all(folder);
  return result;
}

}  // namespace colony::testing
