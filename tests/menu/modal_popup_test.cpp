// The shipped menu's popups are modal: while one shows, a press on the panel behind it
// does nothing; once it is closed, the panel works again.

#include <gtest/gtest.h>

#include <string_view>

#include "core/pref_keys.h"
#include "platform/consent/consent_dialog.h"
#include "platform/engine/engine.h"
#include "platform/input/input_module.h"
#include "platform/ui/rect_transform.h"
#include "support/test_world.h"

namespace colony {
namespace {

class ModalPopup : public ::testing::TestWithParam<const char*> {
 protected:
  ModalPopup() : world(std::filesystem::path(COLONY_SOURCE_DIR) / "assets") {
    HandOver::countMenu = 0;  // the main panel first
    world.engine().load_scene(0);
    world.frames(2);
    if (ConsentDialog* dialog = ConsentDialog::showing_dialog()) dialog->close();
    world.frames(1);
  }

  GameObject& object(std::string_view path) {
    GameObject* found = world.scene().find(path);
    if (!found) throw std::runtime_error("no object " + std::string(path));
    return *found;
  }
  // A finger down and up on the middle of the control, wherever it is covered or not.
  void tap(std::string_view path) {
    const ScreenRect r = object(path).require_component<RectTransform>().rect();
    const Vec2 centre(r.x + r.width / 2.0f, r.y + r.height / 2.0f);
    Engine::current().module<InputModule>()->touch_down(5, centre);
    world.frames(1);
    Engine::current().module<InputModule>()->touch_up(5, centre);
    world.frames(2);
  }

  ~ModalPopup() override { HandOver::countMenu = 0; }

  test::TestWorld world;
};

TEST_P(ModalPopup, BlocksThePanelsBehindItUntilClosed) {
  const std::string popup = std::string("Canvas/") + GetParam();
  ASSERT_FALSE(object("Canvas/Settings").active_self());
  object(popup).set_active(true);  // what the update check does
  world.frames(1);

  tap("Canvas/Main/Settings");
  EXPECT_FALSE(object("Canvas/Settings").active_self()) << "opened under the popup";
  EXPECT_TRUE(object(popup).active_self());

  Engine::current().module<InputModule>()->click_control(popup + "/Dialog/" +
                                                         (GetParam() == std::string("UpdateScreen") ? "Later" : "Ok"));
  world.frames(2);
  EXPECT_TRUE(Engine::current().module<InputModule>()->take_script_problems().empty())
      << "the popup's own button works";
  EXPECT_FALSE(object(popup).active_self());
  tap("Canvas/Main/Settings");
  EXPECT_TRUE(object("Canvas/Settings").active_self());
}

INSTANTIATE_TEST_SUITE_P(Popups, ModalPopup, ::testing::Values("UpToDateScreen", "UpdateScreen"));

}  // namespace
}  // namespace colony
