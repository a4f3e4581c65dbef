/*
 * Checks which links a Device opens, what it tells the player when one fails, its settings and
 * hooks, and how route tables are read. The fixture swaps the launching of programs for a
 * recorder, so link tests can inspect the arguments without starting anything. One test puts the
 * real launcher back and points PATH at a temporary folder. Failures gather in the device until
 * take_link_failures hands them over and empties the list.
 */
#include "platform/device/device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace colony {
namespace {

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook's return value tells the device whether the program started, and open_link passes
    // that on. Recording the arguments lets a test see exactly what would have been run.
    device_.set_spawn_hook([this](const std::vector<std::string>& argv) {
      spawned_.push_back(argv);
      return true;
    });
  }

  Device device_;
  std::vector<std::vector<std::string>> spawned_;
};

TEST_F(DeviceTest, RefusesAnythingButHttpAndHttps) {
  const char* refused[] = {
      "",
      "ftp://example.com/file",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "mailto:someone@example.com",
      "example.com",
      "http://",
      "https:///path-without-host",
      "http//example.com",
      "-h",
      "https://exa mple.com/",  // no space in a host
      "https://example.com/\nsecond line",
      "https://example.com/\x7f",
      "https://example.com/a\tb",
  };
  for (const char* url : refused) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(device_.open_link(url));
  }
  // Returning false is not enough: a refused address must not reach the launcher at all.
  EXPECT_TRUE(spawned_.empty());
}

TEST_F(DeviceTest, PassesTheWholeAddressAsOneArgument) {
  // A scheme in capitals is accepted and the address is passed on unchanged. Spaces and shell
  // characters may follow the host, since the address is one entry in the argument list and is not
  // split.
  const std::string urls[] = {
      "https://example.com/colony",
      "HTTP://Example.com:8080/x?y=1#z",
      "https://example.com/a b; rm -rf ~ 'quoted' \"double\" $(whoami) `id` | cat & echo",
  };
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    spawned_.clear();
    EXPECT_TRUE(device_.open_link(url));
    ASSERT_EQ(spawned_.size(), 1U);
    EXPECT_EQ(spawned_[0], (std::vector<std::string>{"xdg-open", url}));
  }
}

TEST_F(DeviceTest, ReportsWhetherTheOpenerStarted) {
  device_.set_spawn_hook([](const std::vector<std::string>&) { return false; });
  EXPECT_FALSE(device_.open_link("https://example.com"));
}

// Every way a link can fail leaves a sentence for the player; a link that opens, none.
TEST_F(DeviceTest, ALinkThatCannotBeOpenedIsToldToThePlayer) {
  // Empties the list first, so that the checks below see only failures from this test.
  device_.take_link_failures();
  EXPECT_TRUE(device_.open_link("https://example.com"));
  EXPECT_TRUE(device_.take_link_failures().empty());

  // This link is refused before any launch, while the next one fails at the launch. Both must
  // leave a message.
  EXPECT_FALSE(device_.open_link("file:///etc/passwd"));
  device_.set_spawn_hook([](const std::vector<std::string>&) { return false; });
  EXPECT_FALSE(device_.open_link("https://example.com"));
  const std::vector<std::string> failures = device_.take_link_failures();
  ASSERT_EQ(failures.size(), 2u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  for (const std::string& f : failures) EXPECT_EQ(f.rfind("The link could not be opened", 0), 0u) << f;
  EXPECT_TRUE(device_.take_link_failures().empty()) << "each is told once";
}

// The real opener: missing from the machine, or there and finding no browser.
TEST_F(DeviceTest, AMissingOrFailingOpenerIsReported) {
  // A null hook brings back the real launcher.
  device_.set_spawn_hook(nullptr);
  device_.take_link_failures();
  const char* saved = std::getenv("PATH");
  // Copied into a string because the pointer from getenv may no longer be valid once setenv
  // changes the variable.
  const std::string saved_path = saved ? saved : "";
  // The process id keeps test runs going on at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("colony_opener_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);

  setenv("PATH", folder.c_str(), 1);  // no xdg-open anywhere
  EXPECT_FALSE(device_.open_link("https://example.com"));
  std::vector<std::string> failures = device_.take_link_failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("xdg-open is not installed"), std::string::npos) << failures[0];

  {
    // The inner scope closes the script before it is run. Linux refuses to execute a file that is
    // still open for writing, and the text might not be flushed yet.
    std::ofstream opener(folder / "xdg-open");
    opener << "#!/bin/sh\nexit 3\n";
  }
  // A newly written file has no execute permission, and without it the script could not be
  // started.
  std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
  // This succeeds because the script does start; its exit code 3 is known only later.
  EXPECT_TRUE(device_.open_link("https://example.com"));
  // Waits up to 200 * 10 ms, about two seconds, and stops as soon as the second failure arrives.
  for (int i = 0; i < 200 && failures.size() <= 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (std::string& f : device_.take_link_failures()) failures.push_back(std::move(f));
  }
  // PATH and the folder are put right before the ASSERT below, which would leave the test at once
  // on a failure.
  setenv("PATH", saved_path.c_str(), 1);
  std::filesystem::remove_all(folder);
  ASSERT_EQ(failures.size(), 2u) << "the opener's failure comes in when it exits";
  EXPECT_NE(failures[1].find("no web browser is set up"), std::string::npos) << failures[1];
}

TEST_F(DeviceTest, ReachabilityOverrideWins) {
  // Both values are tried, so the result cannot come from the network state of the machine running
  // the test.
  device_.set_reachability_override(false);
  EXPECT_FALSE(device_.internet_reachable());
  device_.set_reachability_override(true);
  EXPECT_TRUE(device_.internet_reachable());
}

TEST_F(DeviceTest, SettingsAndHooks) {
  int vibrations = 0;
  device_.set_vibrate_hook([&] { ++vibrations; });
  device_.vibrate();
  EXPECT_EQ(vibrations, 1);

  device_.set_version_text("1.2");
  device_.set_keep_awake(true);
  device_.request_quit();
  EXPECT_EQ(device_.version_text(), "1.2");
  EXPECT_TRUE(device_.keep_awake());
  EXPECT_TRUE(device_.quit_requested());

  device_.reset();
  EXPECT_EQ(device_.version_text(), "");
  EXPECT_FALSE(device_.keep_awake());
  EXPECT_FALSE(device_.quit_requested());
  // The reset also removed the vibrate hook, so the count stays at 1.
  device_.vibrate();  // back to a log line
  EXPECT_EQ(vibrations, 1);
}

constexpr const char* kIpv4Header =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST(RouteTables, Ipv4DefaultRouteMustBeUp) {
  struct Case {
    const char* label;
    std::string table;
    bool reachable;
  };
  // A default route has an all-zero destination. In the flags column 1 means up and 2 means
  // gateway: 0003 is both, 0001 has no gateway, and 0002 is a gateway route that is down.
  const Case cases[] = {
      {"default via gateway", std::string(kIpv4Header) + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
       true},
      {"only a local network",
       std::string(kIpv4Header) + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", false},
      {"default route down", std::string(kIpv4Header) + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n",
       false},
      {"header only", kIpv4Header, false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ipv4_routes_have_default(c.table), c.reachable);
  }
}

TEST(RouteTables, Ipv6DefaultRouteIgnoresUnreachableLoopback) {
  const std::string zero(32, '0');
  const std::string gateway = "fd000000000000000000000000000001";
  const std::string via_eth = zero + " 00 " + zero + " 00 " + gateway + " 00000400 00000002 00000000 00000003 eth0\n";
  // This entry has the same all-zero destination and prefix length as a real default route, so
  // those columns alone cannot decide. Its flags lack the up bit that via_eth has.
  const std::string lo_reject = zero + " 00 " + zero + " 00 " + zero + " ffffffff 00000001 00000000 00200200 lo\n";
  const std::string subnet =
      "fd000000000000000000000000000000 40 " + zero + " 00 " + zero + " 00000100 00000001 00000000 00000001 eth0\n";
  EXPECT_TRUE(ipv6_routes_have_default(subnet + via_eth + lo_reject));
  EXPECT_FALSE(ipv6_routes_have_default(subnet + lo_reject));
  EXPECT_FALSE(ipv6_routes_have_default(""));
}

}  // namespace
}  // namespace colony
