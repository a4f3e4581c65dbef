#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/prefs/pref_store.h"
#include "platform/prefs/temp_folder.h"

namespace colony {
namespace {

constexpr int kRounds = 20;
constexpr int kMaxWritesPerRound = 100000;

// Built by appending: GCC 12 warns falsely on `"literal" + std::to_string(n)` at -O3.
std::string round_key(int round, const char* kind, int i) {
  std::string key = "r";
  key += std::to_string(round);
  key += kind;
  key += std::to_string(i);
  return key;
}
std::string int_key(int round, int i) { return round_key(round, "_int", i); }
std::string float_key(int round, int i) { return round_key(round, "_float", i); }
float float_value(int i) { return static_cast<float>(i) * 0.37f + 0.62f; }

// Every write alternates between a new int key, a new float key and one shared
// counter, then tells the parent it was acknowledged.
[[noreturn]] void run_writer(const std::filesystem::path& path, int round, int ack_fd) {
  try {
    auto store = PrefStore::open(path);
    for (int i = 0; i < kMaxWritesPerRound; ++i) {
      store->set_int(int_key(round, i), i + 1);
      store->set_float(float_key(round, i), float_value(i));
      store->set_int("counter", round * kMaxWritesPerRound + i);
      const int32_t ack = i;
      if (write(ack_fd, &ack, sizeof ack) != sizeof ack) _exit(3);
    }
    _exit(0);
  } catch (...) {
    _exit(2);
  }
}

struct Killed {
  std::vector<int32_t> acknowledged;
  bool finished_on_its_own = false;
};

// Starts a writer, lets it acknowledge `acks_before_kill` writes, waits a little
// more so the kill lands anywhere inside a write, and kills it.
Killed write_until_killed(const std::filesystem::path& path, int round, int acks_before_kill, int delay_us) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    close(fds[0]);
    run_writer(path, round, fds[1]);
  }
  close(fds[1]);

  Killed result;
  int32_t ack = 0;
  auto read_ack = [&] {
    ssize_t got;
    do {
      got = read(fds[0], &ack, sizeof ack);
    } while (got < 0 && errno == EINTR);
    return got == sizeof ack;
  };
  while (static_cast<int>(result.acknowledged.size()) < acks_before_kill && read_ack()) {
    result.acknowledged.push_back(ack);
  }
  if (delay_us > 0) usleep(static_cast<useconds_t>(delay_us));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  result.finished_on_its_own = WIFEXITED(status);
  // Acknowledgements already in the pipe were sent after their write returned.
  while (read_ack()) result.acknowledged.push_back(ack);
  close(fds[0]);
  return result;
}

TEST(PrefStoreCrash, AcknowledgedWritesSurviveSigkill) {
  test::TempFolder folder;
  const auto path = folder.path() / "prefs.sqlite";
  std::mt19937 random(20240607);
  std::vector<int> acknowledged_per_round;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    // The first round may die before the store file is even set up.
    const int acks = round == 0 ? 0 : static_cast<int>(random() % 200);
    const int delay_us = static_cast<int>(random() % 3000);
    const Killed killed = write_until_killed(path, round, acks, delay_us);
    ASSERT_FALSE(killed.finished_on_its_own);
    for (size_t i = 0; i < killed.acknowledged.size(); ++i) ASSERT_EQ(killed.acknowledged[i], static_cast<int>(i));
    acknowledged_per_round.push_back(static_cast<int>(killed.acknowledged.size()));

    // Later crashes must not lose what earlier rounds wrote either.
    auto store = PrefStore::open(path);
    for (int earlier = 0; earlier <= round; ++earlier) {
      for (int i = 0; i < acknowledged_per_round[static_cast<size_t>(earlier)]; ++i) {
        ASSERT_EQ(store->get_int(int_key(earlier, i)), i + 1) << "round " << earlier << " write " << i;
        ASSERT_EQ(store->get_float(float_key(earlier, i)), float_value(i)) << "round " << earlier << " write " << i;
      }
    }
    if (!killed.acknowledged.empty()) {
      EXPECT_GE(store->get_int("counter"), round * kMaxWritesPerRound + killed.acknowledged.back());
    }
  }
  int total = 0;
  for (int count : acknowledged_per_round) total += count;
  EXPECT_GT(total, 0);
}

}  // namespace
}  // namespace colony
