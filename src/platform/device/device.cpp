/*
 * Implements the process-wide device, chiefly link opening and the network check. A link is
 * validated, shown to the observer, then given to the spawn hook or started as a separate process.
 * Failures collect in a list outside the object, because a waiting thread may add one after
 * open_link has returned. Reachability comes from the override if set, else from the kernel's
 * routing tables read as text; in the web build the browser opens links and answers for the
 * network.
 */
#include "platform/device/device.h"

#include <spawn.h>
#include <sys/wait.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include <spdlog/spdlog.h>

extern char** environ;

namespace colony {
namespace {

constexpr std::size_t kMaxLinkLength = 4096;
constexpr unsigned long kRouteUp = 0x0001;
constexpr unsigned long kRouteReject = 0x0200;

// Only the text is lowered, so the prefix must be given in lower case.
bool starts_with_no_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
      return false;
    }
  }
  return true;
}

// The cast matters: isalnum is undefined for negative char values, which bytes above 0x7F can be.
// The colon and square brackets let ports and IPv6 literals through.
bool is_host_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == ':' || c == '[' || c == ']' ||
         c == '_' || c == '%' || c == '@';
}

// Control characters would reach the log verbatim; show them as escapes.
std::string printable(std::string_view text) {
  std::string out;
  // The cut to 200 bytes comes before escaping, so the result can reach 800 characters. A newline,
  // byte 0x0A, splits into the hex digits 0 and a.
  for (const char c : text.substr(0, 200)) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

// Guards the list below, which the main thread empties while opener threads may be adding to it.
std::mutex g_link_failures_mutex;
std::vector<std::string> g_link_failures;

constexpr const char* kLinkNotOpened = "The link could not be opened";

#ifdef __EMSCRIPTEN__
// In a page the opener is the browser: the address opens in a new tab.
// clang-format off
EM_JS(int, web_open_tab, (const char* url), {
  return typeof window !== 'undefined' && window.open(UTF8ToString(url), '_blank', 'noopener') !== undefined ? 1 : 0;
});
EM_JS(int, web_online, (), { return navigator.onLine ? 1 : 0; });
// clang-format on
#endif

// True means only that the opener started; a later failure arrives through report_link_failure.
// The list must not be empty, as its first and last elements are used directly.
bool spawn_detached(const std::vector<std::string>& args) {
#ifdef __EMSCRIPTEN__
  return web_open_tab(args.back().c_str()) != 0;
#else
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  // The argument vector must end in a null pointer. The others point into args, which outlives the
  // call.
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, so errno is not consulted. It looks the program
  // up on PATH.
  const int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (error != 0) {
    spdlog::warn("device: cannot start {}: {}", args[0], std::strerror(error));
    report_link_failure(std::string(kLinkNotOpened) + ": " + args[0] + " is not installed");
    return false;
  }
  // Reap the opener when it exits so no zombie is left behind; one that gives up (no
  // browser set up) is reported then.
  std::thread([pid, opener = args[0]] {
    // The thread is detached and may outlive this call, so it holds its own copies of the process
    // id and name. An opener killed by a signal has no exit status and is logged as -1.
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
      spdlog::warn("device: {} could not open the link (exit status {})", opener,
                   WIFEXITED(status) ? WEXITSTATUS(status) : -1);
      report_link_failure(std::string(kLinkNotOpened) + ": no web browser is set up");
    }
  }).detach();
  return true;
#endif
}

[[maybe_unused]] std::string read_text(const char* path) {  // unused in the web build
  // A file that cannot be opened yields an empty string, which the route checks take as no default
  // route.
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> fields_of(std::string_view line) {
  std::vector<std::string> fields;
  std::istringstream in{std::string(line)};
  std::string field;
  while (in >> field) {
    fields.push_back(field);
  }
  return fields;
}

template <typename LineTest>
bool any_line(std::string_view table, LineTest test) {
  // Stops at the first line that passes. A last line without a newline is tested too, and an empty
  // table gives false.
  std::size_t start = 0;
  while (start < table.size()) {
    std::size_t end = table.find('\n', start);
    if (end == std::string_view::npos) {
      end = table.size();
    }
    if (test(fields_of(table.substr(start, end - start)))) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

bool parse_hex(const std::string& text, unsigned long& value) {
  try {
    std::size_t used = 0;
    value = std::stoul(text, &used, 16);
    // The whole text must be hex. For the header word "Destination", stoul reads "De" and stops,
    // so 2 of 11 characters are used and the test fails. Empty or too large input throws and also
    // gives false.
    return used == text.size();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool is_openable_link(std::string_view url) {
  if (url.empty() || url.size() > kMaxLinkLength) {
    return false;
  }
  for (const char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      return false;
    }
  }
  std::size_t host_start = 0;
  if (starts_with_no_case(url, "https://")) {
    host_start = 8;
  } else if (starts_with_no_case(url, "http://")) {
    host_start = 7;
  } else {
    return false;
  }
  // With no slash, question mark or hash, find_first_of returns npos and min brings it back to the
  // end of the address. If the path of an https address starts at index 19, the host is characters
  // 8 to 18.
  const std::size_t host_end = std::min(url.find_first_of("/?#", host_start), url.size());
  const std::string_view host = url.substr(host_start, host_end - host_start);
  if (host.empty()) {
    return false;
  }
  for (const char c : host) {
    if (!is_host_char(c)) {
      return false;
    }
  }
  return true;
}

bool ipv4_routes_have_default(std::string_view table) {
  // Iface Destination Gateway Flags ...; the header line fails the hex test.
  return any_line(table, [](const std::vector<std::string>& f) {
    // Flags of 0003 pass, having the up bit and not the reject bit; 0201 has both and fails.
    unsigned long destination = 1;
    unsigned long flags = 0;
    return f.size() >= 4 && parse_hex(f[1], destination) && destination == 0 && parse_hex(f[3], flags) &&
           (flags & kRouteUp) != 0 && (flags & kRouteReject) == 0;
  });
}

bool ipv6_routes_have_default(std::string_view table) {
  // destination, prefix length, source, source prefix, next hop, metric, refs, use,
  // flags, interface. The kernel lists unreachable defaults on lo; they do not count.
  return any_line(table, [](const std::vector<std::string>& f) {
    unsigned long flags = 0;
    // The prefix length must be zero as well, since an all-zero destination with a longer prefix
    // is not a default route.
    return f.size() >= 10 && f[0] == std::string(32, '0') && f[1] == "00" && parse_hex(f[8], flags) &&
           (flags & kRouteUp) != 0 && (flags & kRouteReject) == 0 && f[9] != "lo";
  });
}

void Device::vibrate() {
  if (vibrate_hook_) {
    vibrate_hook_();
  } else {
    spdlog::info("device: vibrate");
  }
}

bool Device::open_link(std::string_view url) {
  if (!is_openable_link(url)) {
    spdlog::warn("device: refused to open '{}': only http and https addresses are opened", printable(url));
    report_link_failure(std::string(kLinkNotOpened) + ": it is not a web address");
    return false;
  }
  const std::vector<std::string> argv{"xdg-open", std::string(url)};
  // The observer hears of a link before the attempt, so it also sees ones whose opener then fails,
  // but not refused ones.
  if (link_observer_) link_observer_(argv[1]);
  // spawn_detached reports its own failures; a hook only returns false, so its failure is reported
  // below.
  if (!spawn_hook_) return spawn_detached(argv);
  if (spawn_hook_(argv)) return true;
  report_link_failure(std::string(kLinkNotOpened) + ": its opener did not start");
  return false;
}

std::vector<std::string> Device::take_link_failures() {
  const std::lock_guard lock(g_link_failures_mutex);
  // Taking and emptying happen under one lock, so each failure is handed out once and none is lost
  // in between.
  return std::exchange(g_link_failures, {});
}

void Device::reset() {
  *this = Device();
  // The failure list is not a member, so the assignment above does not clear it. That assignment
  // does drop the hooks, the observer and the override.
  take_link_failures();
}

void report_link_failure(std::string message) {
  const std::lock_guard lock(g_link_failures_mutex);
  g_link_failures.push_back(std::move(message));
}

bool Device::internet_reachable() const {
  // An override holding false still counts as set; only an empty optional falls through to the
  // real check.
  if (reachable_override_) {
    return *reachable_override_;
  }
#ifdef __EMSCRIPTEN__
  return web_online() != 0;
#else
  // The IPv6 table is read only when IPv4 has no usable default route.
  return ipv4_routes_have_default(read_text("/proc/net/route")) ||
         ipv6_routes_have_default(read_text("/proc/net/ipv6_route"));
#endif
}

Device& device() {
  static Device instance;
  return instance;
}

}  // namespace colony
