// The pause that scene buttons make and undo, and the time a result screen stopped,
// which a resume must leave alone.

#include <gtest/gtest.h>

#include "platform/time/time.h"
#include "support/test_world.h"
#include "utilities/pausing.h"

namespace colony::test {
namespace {

struct PauseCase {
  const char* name;
  float scale_before;      // when Pause is pressed
  float set_while_paused;  // by something else; negative: nothing
  float scale_after;       // after Resume
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

class PausingTest : public ::testing::TestWithParam<PauseCase> {};

TEST_P(PausingTest, ResumeGivesBackOnlyItsOwnPause) {
  const PauseCase& c = GetParam();
  TestWorld world;
  auto& pausing = world.add<Pausing>(world.object("Game"));
  Time::set_time_scale(c.scale_before);
  pausing.Pause();
  EXPECT_EQ(Time::time_scale(), 0.0f);
  const double game_time = Time::game_time();
  world.frames(10);
  EXPECT_EQ(Time::game_time(), game_time) << "game time stands still while paused";
  if (c.set_while_paused >= 0.0f) Time::set_time_scale(c.set_while_paused);
  pausing.Resume();
  EXPECT_EQ(Time::time_scale(), c.scale_after);
  pausing.Resume();  // a second press changes nothing
  EXPECT_EQ(Time::time_scale(), c.scale_after);
}

INSTANTIATE_TEST_SUITE_P(Cases, PausingTest,
                         ::testing::Values(PauseCase{"normal_speed", 1.0f, -1.0f, 1.0f},
                                           PauseCase{"fast", 2.0f, -1.0f, 2.0f},
                                           // A result screen already stopped time: nothing of Pause's to undo.
                                           PauseCase{"already_stopped", 0.0f, -1.0f, 0.0f},
                                           // Something set the scale while paused: Resume leaves it.
                                           PauseCase{"changed_meanwhile", 1.0f, 0.5f, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pausing, ResumeWithoutAPauseLeavesStoppedTimeStopped) {
  TestWorld world;
  auto& pausing = world.add<Pausing>(world.object("Game"));
  Time::set_time_scale(0.0f);
  pausing.Resume();
  EXPECT_EQ(Time::time_scale(), 0.0f);
}

}  // namespace
}  // namespace colony::test
