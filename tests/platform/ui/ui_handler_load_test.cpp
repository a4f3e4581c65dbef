/*
 * Checks that bad handler bindings and control fields are refused, both by the scene loader and by
 * UiHandler::bind. Each table case puts one mistake into an otherwise valid scene, loads it into a
 * new TestWorld and expects an AssetError giving the path to the faulty JSON value and a readable
 * problem. bind has no file to point into and throws std::invalid_argument instead.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/assets/asset_error.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "ui_fixture.h"

namespace colony::test {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// Follows the layout ui_scene and ui_object produce: object 0 is "Target" and 1 is "Menu", child 0
// is the button, and its component 0 is the RectTransform, which puts the control at 1.
constexpr const char* kHandlerPlace = "/objects/1/children/0/components/1/on_click/0";

TEST(UiHandlerLoad, BadBindingsAreRejectedNamingTheFileAndThePlace) {
  struct Case {
    const char* name;
    json binding;
    // Empty when the binding as a whole is at fault: a missing argument has no key to point at.
    std::string place;  // after kHandlerPlace
    const char* problem;
  };
  // Arguments are not converted to fit: 2.5 is refused for an int and 1 for a bool. A float
  // operation without an argument is refused here because a button has no value to pass on.
  const Case cases[] = {
      {"unknown component", handler("ping", nullptr, "Target", "Nope"), "/component",
       "a known component type, not \"Nope\""},
      {"unknown operation", handler("pong"), "/operation", "it has no \"pong\""},
      {"string for an int", handler("take_int", "three"), "/argument",
       "a whole number as the \"argument\" of take_int"},
      {"fraction for an int", handler("take_int", 2.5), "/argument", "a whole number"},
      {"number for a bool", handler("take_bool", 1), "/argument", "true or false"},
      {"argument for none", handler("ping", 1), "/argument", "no \"argument\" (ping takes none)"},
      {"int without argument", handler("take_int"), "", "a whole number as the \"argument\""},
      {"button float without argument", handler("take_float"), "", "a number as the \"argument\" of take_float"},
      {"missing target", handler("ping", nullptr, "Nowhere"), "/target", "\"Nowhere\" resolves to no object"},
      {"target without the component", handler("ping", nullptr, "Menu"), "/target",
       "is not an object with a \"UiProbe\" component"},
      {"misspelt key",
       {{"targte", "Target"}, {"component", "UiProbe"}, {"operation", "ping"}},
       "/targte",
       "no key \"targte\""},
      {"not an object", "Target", "", "a handler"},
  };
  for (const Case& c : cases) {
    TestWorld world;
    const std::string text =
        ui_scene({ui_object("Ok", 0, 0, 80, 40, {{{"type", "Button"}, {"on_click", {c.binding}}}})});
    try {
      world.load_text(text, "menu.json");
      // Reached only if the load didn't throw.
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const AssetError& e) {
      EXPECT_EQ(e.file(), "menu.json") << c.name;
      EXPECT_EQ(e.place(), kHandlerPlace + c.place) << c.name;
      EXPECT_THAT(e.what(), HasSubstr(c.problem)) << c.name;
    }
    // The fault sits deep inside Menu, yet a failed load must leave none of it in the scene.
    EXPECT_EQ(world.scene().find("Menu"), nullptr) << c.name << ": half loaded";
  }
}

TEST(UiHandlerLoad, BadControlFieldsAreRejectedAtTheirPlace) {
  struct Case {
    const char* name;
    json control;  // the second component of "Menu/Ok"
    const char* place;
    const char* problem;
  };
  const std::string ok = "/objects/1/children/0/components/1";
  // on_press and on_release get the same checks as on_click. The slider case gives one bare
  // handler where a list is required, so the place is the field itself, with no index.
  const Case cases[] = {
      {"hold handler with a bad argument",
       {{"type", "Button"}, {"on_press", {handler("take_int", "x")}}},
       "/on_press/0/argument",
       "a whole number"},
      {"release handler to nowhere",
       {{"type", "Button"}, {"on_release", {handler("ping", nullptr, "Nowhere")}}},
       "/on_release/0/target",
       "\"Nowhere\" resolves to no object"},
      {"alignment", {{"type", "Text"}, {"alignment", "middle"}}, "/alignment", "\"left\", \"center\" or \"right\""},
      {"fill amount", {{"type", "Image"}, {"fill_amount", "full"}}, "/fill_amount", "a number"},
      {"slider handler list",
       {{"type", "Slider"}, {"on_value_changed", handler("take_float")}},
       "/on_value_changed",
       "a list"},
  };
  for (const Case& c : cases) {
    TestWorld world;
    try {
      world.load_text(ui_scene({ui_object("Ok", 0, 0, 80, 40, {c.control})}), "menu.json");
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const AssetError& e) {
      EXPECT_EQ(e.place(), ok + c.place) << c.name;
      EXPECT_THAT(e.what(), HasSubstr(c.problem)) << c.name;
    }
  }
  // Tested apart from the table because the fault is in the canvas, not in a control below "Menu".
  TestWorld world;
  try {
    world.load_text(
        R"({"format": 1, "objects": [{"name": "Hud", "components": [{"type": "Canvas", "render_mode": "overlay"}]}]})",
        "hud.json");
    ADD_FAILURE() << "render mode: loaded";
  } catch (const AssetError& e) {
    EXPECT_EQ(e.place(), "/objects/0/components/0/render_mode");
    EXPECT_THAT(e.what(), HasSubstr("\"screen\" or \"world\""));
  }
}

TEST(UiHandlerLoad, SliderFloatHandlersMayTakeTheValue) {
  TestWorld world;
  world.load_text(ui_scene(
      {ui_object("Volume", 0, 0, 100, 20, {{{"type", "Slider"}, {"on_value_changed", {handler("take_float")}}}})}));
  const Slider& slider = *world.scene().find("Menu/Volume")->get_component<Slider>();
  ASSERT_EQ(slider.on_value_changed().size(), 1u);
  // monostate means that no argument is stored; the slider passes its current value when it calls
  // the handler. The same binding on a button's on_click is refused.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(slider.on_value_changed()[0].argument));
}

TEST(UiHandlerLoad, BindInCodeChecksLikeTheLoader) {
  TestWorld world;
  GameObject& target = world.object("Target");
  world.add<UiProbe>(target);
  EXPECT_NO_THROW(UiHandler::bind(target, "UiProbe", "take_int", 4));
  // The last argument allows a float operation to go without an argument, as on a slider; the next
  // line shows the same binding refused without it.
  EXPECT_NO_THROW(UiHandler::bind(target, "UiProbe", "take_float", {}, true));
  EXPECT_THROW(UiHandler::bind(target, "UiProbe", "take_float"), std::invalid_argument);
  // A bool is not taken as the number 1.
  EXPECT_THROW(UiHandler::bind(target, "UiProbe", "take_int", true), std::invalid_argument);
  EXPECT_THROW(UiHandler::bind(target, "UiProbe", "nothing"), std::invalid_argument);
  // The target holds only a UiProbe, so there is no Button on it to bind to.
  EXPECT_THROW(UiHandler::bind(target, "Button", "click"), std::invalid_argument);
}

}  // namespace
}  // namespace colony::test
