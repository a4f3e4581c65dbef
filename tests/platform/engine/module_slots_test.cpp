// Engine modules take one named place each in the frame's order: a second module for
// a taken place is refused, and the next engine will not start with it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "engine_probes.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_module.h"

namespace colony::test {
namespace {

class Intruder final : public EngineModule {
 public:
  static constexpr EngineModuleSlot kSlot = EngineModuleSlot::Ads;  // the recorder's
};

TEST(EngineModuleSlotsDeathTest, ASecondModuleForATakenSlotStopsTheNextEngine) {
  // In a child process: the refusal stays for the rest of the program.
  EXPECT_EXIT(
      {
        if (register_engine_module(Intruder::kSlot, [](Engine&) { return std::make_unique<Intruder>(); })) std::exit(1);
        try {
          Engine engine{EngineOptions{}};
        } catch (const std::logic_error& e) {
          std::fprintf(stderr, "%s\n", e.what());
          std::exit(3);
        }
        std::exit(2);
      },
      ::testing::ExitedWithCode(3), "two engine modules were registered for the slot Ads");
}

TEST(EngineModuleSlots, AModuleIsReachedByItsSlot) {
  Engine engine{EngineOptions{}};
  for (size_t i = 0; i < kEngineModuleSlots; ++i)
    EXPECT_NE(to_string(static_cast<EngineModuleSlot>(i)), "?") << "slot " << i << " has no name";
  EXPECT_EQ(engine.module<Intruder>(), nullptr) << "the recorder holds the slot, and it is no Intruder";
}

}  // namespace
}  // namespace colony::test
