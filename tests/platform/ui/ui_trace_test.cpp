/*
 * Checks which UI changes write a trace line and which stay silent. A TraceRecorder collects the
 * lines from before the load onwards, and each test picks out one kind of event, so other kinds
 * don't disturb the counts.
 */
#include <gtest/gtest.h>

#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "ui_fixture.h"

namespace colony::test {
namespace {

TEST(UiTrace, TextChangesAreTracedOnce) {
  TestWorld world;
  TraceRecorder trace;
  world.load_text(ui_scene({ui_object("Objective", 0, 0, 300, 40, {{{"type", "Text"}, {"text", "Eat"}}})}));
  Text& text = *world.scene().find("Menu/Objective")->get_component<Text>();
  text.set_text("Find the queen");
  text.set_text("Find the queen");
  text.set_text("12");
  const auto lines = trace.of("text");
  // Three calls but two lines: repeating the same text is no change, and the loaded "Eat" is not
  // traced either.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["path"], "Menu/Objective");
  EXPECT_EQ(lines[0]["text"], "Find the queen");
  EXPECT_EQ(lines[1]["text"], "12");
}

TEST(UiTrace, ShowingAndHidingAPanelIsTraced) {
  TestWorld world;
  TraceRecorder trace;
  world.load_text(ui_scene({ui_object("Pause", 0, 0, 300, 300, {}), ui_object("Shop", 0, 0, 300, 300, {})}));
  // Plain has no RectTransform and so doesn't count as UI; Hidden starts inactive, so activating
  // it later is a real change.
  world.load_text(R"({"format": 1, "objects": [{"name": "Plain"}, )"
                  R"({"name": "Hidden", "active": false, "components": [{"type": "RectTransform"}]}]})");
  EXPECT_TRUE(trace.of("active").empty()) << "loading is not showing";

  world.scene().find("Menu/Pause")->set_active(false);
  world.scene().find("Menu/Pause")->set_active(false);  // no change
  world.scene().find("Hidden")->set_active(true);
  world.scene().find("Plain")->set_active(false);  // not UI
  const auto lines = trace.of("active");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["path"], "Menu/Pause");
  EXPECT_EQ(lines[0]["active"], false);
  EXPECT_EQ(lines[1]["path"], "Hidden");
  EXPECT_EQ(lines[1]["active"], true);
}

}  // namespace
}  // namespace colony::test
