/*
 * Runs RemoteConfig against real sources: files written by the fixture and an HTTP server on the
 * loopback address. Each test builds settings around one source, starts a fetch, and pumps until
 * the answer comes in, as handlers are called only from pump. It then checks where the answer came
 * from (server, cache or defaults), its error text and the value read back. The cache file in the
 * fixture's folder is the state that passes from one RemoteConfig to the next within a test.
 */
#include "platform/remote_config/remote_config.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace colony {
namespace {

using namespace std::chrono_literals;

// Serves one document on 127.0.0.1 at a free port for the life of the test.
class LocalServer {
 public:
  // Body and status are copied into the handler, because it runs on the server thread after the
  // constructor's arguments are gone.
  explicit LocalServer(std::string body, int status = 200) {
    server_.Get("/config.json", [body, status](const httplib::Request&, httplib::Response& response) {
      response.status = status;
      response.set_content(body, "application/json");
    });
    // Binding comes before the thread starts, so the port is known and url() is valid as soon as
    // the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Waits until the server reports that it is running, for 2000 naps of 1 ms at most, so a test
    // does not fetch too early or hang if the server fails to start.
    for (int i = 0; i < 2000 && !server_.is_running(); ++i) {
      std::this_thread::sleep_for(1ms);
    }
  }
  ~LocalServer() {
    // stop makes listen_after_bind return; joining first would wait forever. The join also ends
    // the thread's use of server_ before that member is destroyed.
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/config.json"; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

class RemoteConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps the folders of different tests apart. Clearing it first removes what
    // an interrupted run left, such as a cache file that would turn a Default answer into a Cache
    // one.
    dir_ = std::filesystem::temp_directory_path() /
           ("colony_remote_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path write(const std::string& name, const std::string& text) {
    auto path = dir_ / name;
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete when its path is returned.
    std::ofstream(path) << text;
    return path;
  }

  RemoteConfigSettings settings(std::string source) {
    RemoteConfigSettings s;
    s.source = std::move(source);
    // The "cache" folder is not made here, so the code under test has to create it when it stores
    // an answer.
    s.cache_file = dir_ / "cache" / "remote.json";
    // 0.5 differs from every value the sources serve, so reading UpdateString also tells whether
    // the defaults are still in force.
    s.defaults = {{"UpdateString", 0.5}};
    s.timeout = 2s;
    return s;
  }

  // Pumps until one answer has arrived, as frames would; bounded so a hang fails.
  std::vector<RemoteConfigResponse> fetch(RemoteConfig& config) {
    // Call this once per RemoteConfig: handlers stay registered for later answers, and this one
    // refers to a vector local to the call.
    std::vector<RemoteConfigResponse> answers;
    config.fetch_async([&](const RemoteConfigResponse& r) { answers.push_back(r); });
    // The bound of about 5 s is longer than the 2 s timeout, so a timed-out fetch can still
    // deliver its answer. If none comes the vector is empty and the caller's size check fails.
    for (int i = 0; i < 5000 && answers.empty(); ++i) {
      config.pump();
      std::this_thread::sleep_for(1ms);
    }
    return answers;
  }

  std::filesystem::path dir_;
};

TEST_F(RemoteConfigTest, ReadsAFileAndCachesTheAnswer) {
  RemoteConfig config(settings(write("remote.json", R"({"UpdateString": 1.3, "other": 2})").string()));
  EXPECT_FLOAT_EQ(config.get_float("UpdateString"), 0.5f);  // defaults until an answer arrives
  const auto answers = fetch(config);
  ASSERT_EQ(answers.size(), 1U);
  EXPECT_EQ(answers[0].origin, ConfigOrigin::Server);
  EXPECT_EQ(answers[0].error, "");
  EXPECT_FLOAT_EQ(config.get_float("UpdateString"), 1.3f);
  EXPECT_FLOAT_EQ(config.get_float("absent"), 0.0f);
  std::ifstream cache(dir_ / "cache" / "remote.json");
  const std::string cached{std::istreambuf_iterator<char>(cache), std::istreambuf_iterator<char>()};
  // Compares parsed values and not text, so the cache may be laid out differently from the source.
  // "other" has no default but must be cached too.
  EXPECT_EQ(RemoteConfig::parse_values(cached, "cache"),
            (std::map<std::string, double>{{"UpdateString", 1.3}, {"other", 2.0}}));
}

TEST_F(RemoteConfigTest, FetchesFromAnHttpServer) {
  LocalServer server(R"({"UpdateString": 2.5})");
  RemoteConfig config(settings(server.url()));
  const auto answers = fetch(config);
  ASSERT_EQ(answers.size(), 1U);
  EXPECT_EQ(answers[0].origin, ConfigOrigin::Server) << answers[0].error;
  EXPECT_FLOAT_EQ(config.get_float("UpdateString"), 2.5f);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "cache" / "remote.json"));
}

TEST_F(RemoteConfigTest, FailedFetchAnswersFromCacheElseDefaults) {
  std::string dead_url;
  {
    // This first round exists to fill the cache with 3.0. Leaving the block stops the server, and
    // its address then refuses connections.
    LocalServer server(R"({"UpdateString": 3.0})");
    dead_url = server.url();
    RemoteConfig config(settings(server.url()));
    ASSERT_EQ(fetch(config).at(0).origin, ConfigOrigin::Server);
  }
  // The server is gone: the cached answer stands in.
  RemoteConfig cached(settings(dead_url));
  // A new RemoteConfig with nothing in memory, so the 3.0 below can only come from the cache file.
  auto answers = fetch(cached);
  ASSERT_EQ(answers.size(), 1U);
  EXPECT_EQ(answers[0].origin, ConfigOrigin::Cache);
  // The failure is reported even though the cache supplied a value, so a caller can tell old data
  // from a fresh answer.
  EXPECT_NE(answers[0].error.find(dead_url), std::string::npos) << answers[0].error;
  EXPECT_FLOAT_EQ(cached.get_float("UpdateString"), 3.0f);

  // With the file gone the same dead address has nothing to fall back on but the default 0.5.
  std::filesystem::remove(dir_ / "cache" / "remote.json");
  RemoteConfig bare(settings(dead_url));
  answers = fetch(bare);
  ASSERT_EQ(answers.size(), 1U);
  EXPECT_EQ(answers[0].origin, ConfigOrigin::Default);
  EXPECT_FLOAT_EQ(bare.get_float("UpdateString"), 0.5f);
}

TEST_F(RemoteConfigTest, BadSourcesGiveAClearErrorAndDefaults) {
  // The body "{}" is valid configuration, so only the status can make this fetch fail.
  LocalServer missing_page("{}", 404);
  struct Case {
    const char* label;
    std::string source;
    std::string message;
  };
  const auto broken = write("broken.json", R"({"UpdateString": 1.)").string();
  const auto listed = write("list.json", "[1, 2]").string();
  const auto texty = write("text.json", R"({"UpdateString": "1.3"})").string();
  const Case cases[] = {
      {"malformed", broken, broken + ": not valid JSON"},
      {"not an object", listed, listed + ": expected an object of key to number, found array"},
      {"not a number", texty, texty + ": key 'UpdateString': expected a number, found \"1.3\""},
      {"missing file", (dir_ / "none.json").string(), (dir_ / "none.json").string() + ": cannot read"},
      {"http error", missing_page.url(), missing_page.url() + ": server answered HTTP 404"},
      {"other scheme", "ftp://example.com/config.json", "ftp://example.com/config.json: unsupported address"},
      {"no source", "", "no remote configuration source is set"},
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
      {"https without OpenSSL", "https://127.0.0.1:1/config.json", "https is not supported by this build"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RemoteConfig config(settings(c.source));
    const auto answers = fetch(config);
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_EQ(answers[0].origin, ConfigOrigin::Default);
    // Looks for the message anywhere in the error, which leaves room for further detail from the
    // HTTP library or the file system.
    EXPECT_NE(answers[0].error.find(c.message), std::string::npos) << answers[0].error;
    EXPECT_FLOAT_EQ(config.get_float("UpdateString"), 0.5f);
    // A failed fetch must not write the cache. The cases share one folder, so a file left by one
    // would make the next answer from Cache instead of Default.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "cache" / "remote.json"));
  }
}

TEST_F(RemoteConfigTest, EveryHandlerHearsEveryLaterAnswerOnlyFromPump) {
  RemoteConfig config(settings(write("remote.json", R"({"UpdateString": 1})").string()));
  std::vector<std::string> heard;
  // Both handlers are registered before the first pump, so each hears both answers; a pump in
  // between could deliver one answer to "first" alone.
  config.fetch_async([&](const RemoteConfigResponse&) { heard.push_back("first"); });
  config.fetch_async([&](const RemoteConfigResponse&) { heard.push_back("second"); });
  EXPECT_TRUE(config.fetch_pending());
  // Give both workers time to finish: still nothing is heard without a pump.
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(heard.empty());
  // Pumps until no fetch is outstanding, not until the first answer, because both answers are
  // needed for the four entries expected below.
  for (int i = 0; i < 5000 && config.fetch_pending(); ++i) {
    config.pump();
    std::this_thread::sleep_for(1ms);
  }
  // Two answers, each told to both handlers.
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "second", "first", "second"}));
}

}  // namespace
}  // namespace colony
