/*
 * Tests scene loading in its two stages: parsing turns JSON into a SceneDocument, and
 * instantiate_scene builds objects from that document in a Scene. The probe, marker and file
 * components from loader_types.h receive the values, so fields and references can be compared one
 * by one. Bad input must throw an AssetError with the file, the place and what was expected, and
 * must leave the scene as it was before. Inline text goes through world.load_text, while larger
 * cases are files in the test data folder.
 */
#include "platform/assets/scene_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "loader_types.h"
#include "platform/assets/asset_error.h"
#include "platform/scene/scene.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::filesystem::path scene_fixture(const std::string& name) { return test_data_dir() / "scenes" / name; }

::testing::AssertionResult near(Vec3 actual, Vec3 expected) {
  // Compares by distance with a small tolerance, because rotations and nested transforms bring
  // rounding errors. A failure prints the actual vector.
  if (glm::length(actual - expected) <= 1e-4f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

class SceneFile : public ::testing::Test {
 protected:
  // The counter is static, so without this it would carry over from an earlier test.
  void SetUp() override { LoaderProbe::awakes = 0; }
  // Parses the whole file before anything is built. The returned pointers are the roots made from
  // the file and do not own them; the scene does.
  std::vector<GameObject*> load(const std::string& name) {
    const SceneDocument document = parse_scene_file(scene_fixture(name), false);
    return instantiate_scene(world.scene(), document, {});
  }
  TestWorld world;
};

TEST_F(SceneFile, AGoodSceneBuildsItsObjectsFieldsAndReferences) {
  const std::vector<GameObject*> roots = load("good.json");
  Scene& scene = world.scene();
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0]->name(), "World");
  EXPECT_EQ(roots[1]->name(), "Empty");
  // World, Queen, Crown, Nest and Empty make five. The Ant template and its child are not counted.
  EXPECT_EQ(scene.object_count(), 5u);

  GameObject* queen = scene.find("World/Queen");
  GameObject* crown = scene.find("World/Queen/Crown");
  GameObject* nest = scene.find("World/Nest");
  GameObject* ant = scene.find_template("Ant");
  ASSERT_TRUE(queen && crown && nest && ant);
  EXPECT_EQ(queen->tag(), "Player");
  EXPECT_EQ(nest->tag(), "Untagged");
  EXPECT_EQ(queen->layer(), 8);
  EXPECT_TRUE(near(queen->transform().position(), {1, 2, 3}));
  EXPECT_TRUE(near(queen->transform().forward(), {1, 0, 0}));
  EXPECT_TRUE(near(queen->transform().local_scale(), Vec3(2)));
  EXPECT_FALSE(crown->active_self());
  // This is a world position, so the parent's move, turn and scale are included: Crown ends up 2
  // above the Queen at (1, 2, 3).
  EXPECT_TRUE(near(crown->transform().position(), {1, 4, 3}));
  EXPECT_EQ(scene.find_with_tag("Enemy"), nullptr) << "templates are not in the scene";

  const LoaderProbe& probe = *queen->get_component<LoaderProbe>();
  EXPECT_EQ(probe.count, 7);
  EXPECT_FLOAT_EQ(probe.speed, 2.5f);
  EXPECT_TRUE(probe.armed);
  EXPECT_EQ(probe.label, "queen");
  EXPECT_TRUE(near(probe.offset, {1, 0, -1}));
  EXPECT_EQ(probe.tint, Vec4(1, 0.5f, 0.25f, 1)) << "three numbers are an opaque colour";
  EXPECT_EQ(probe.target.get(), nest);
  // The file names an object, and the typed reference resolves to the component of the needed type
  // on that object.
  EXPECT_EQ(probe.marker.get(), nest->get_component<LoaderMarker>());
  ASSERT_EQ(probe.route.size(), 3u);
  EXPECT_EQ(probe.route[0].get(), nest);
  EXPECT_EQ(probe.route[1].get(), crown) << "an inactive object can be referenced";
  EXPECT_EQ(probe.route[2].get(), ant);
  EXPECT_THAT(probe.steps, ElementsAre(3, 1, 2));
  EXPECT_TRUE(probe.references_ready_in_awake) << "references are resolved before creation steps run";

  // A disabled component still gets its creation step, so this probe is one of the two counted at
  // the end.
  const LoaderProbe& off = *nest->get_component<LoaderProbe>();
  EXPECT_FALSE(off.enabled());
  // Four numbers set the opacity too, whereas the three numbers of the Queen's tint left it at 1.
  EXPECT_EQ(off.tint, Vec4(0, 0, 0, 0.5f));
  EXPECT_FALSE(off.target);
  EXPECT_EQ(off.count, 0) << "fields left out keep their defaults";
  EXPECT_EQ(nest->get_component<LoaderMarker>()->id, 4);
  EXPECT_EQ(LoaderProbe::awakes, 2) << "one for each probe in the scene, none for the template's";
}

TEST_F(SceneFile, ACopyOfALoadedTemplatePointsAtItsOwnParts) {
  load("good.json");
  // The Queen's spawn field refers to the template itself, which is what gets copied here.
  const LoaderProbe& spawner = *world.scene().find("World/Queen")->get_component<LoaderProbe>();
  ASSERT_TRUE(spawner.spawn);
  GameObject& copy = world.scene().instantiate(*spawner.spawn, {0, 0, 10}, kIdentityRotation);
  const LoaderProbe& probe = *copy.get_component<LoaderProbe>();
  EXPECT_EQ(copy.tag(), "Enemy");
  EXPECT_EQ(probe.count, 3);
  // A reference to a part of the template must lead to the matching part of the copy. The marker
  // lies outside the template, so it keeps pointing at the one Nest in the scene.
  EXPECT_EQ(probe.target.get(), copy.find_child("Head"));
  EXPECT_EQ(probe.marker.get(), world.scene().find("World/Nest")->get_component<LoaderMarker>());
  // Head sits at (0, 0.5, 0.5) from the copy, which was placed at (0, 0, 10).
  EXPECT_TRUE(near(copy.find_child("Head")->transform().position(), {0, 0.5f, 10.5f}));
  // The template was never woken, so this value comes from the copy's own awake(): its references
  // had to be redirected before that ran.
  EXPECT_TRUE(probe.references_ready_in_awake);
}

TEST_F(SceneFile, TheNavigationSettingsAreKeptForTheEngine) {
  // The file is only parsed here. The navigation block stays on the document as JSON for the
  // caller to read.
  const SceneDocument document = parse_scene_file(scene_fixture("good.json"), true);
  EXPECT_FLOAT_EQ(document.navigation["agent_radius"].get<float>(), 0.5f);
  EXPECT_EQ(document.file, scene_fixture("good.json").string());
}

struct BadFile {
  const char* file;
  const char* place;     // the JSON pointer, or the line and column of a syntax error
  const char* expected;  // part of the message saying what was expected
};

// Every rejected file: the message names the file, the place and what was expected,
// and nothing of the file is left in the scene.
TEST_F(SceneFile, BadFilesAreRejectedWithTheFileThePlaceAndWhatWasExpected) {
  // Syntax and nesting errors are placed by line and column because there is no document yet to
  // point into. The rest are placed by a JSON pointer whose indexes count from 0.
  const BadFile cases[] = {
      {"bad_syntax.json", "line 4, column 18", "not valid JSON"},
      {"bad_no_format.json", "/format", "expected the format version 1"},
      {"bad_object_key.json", "/objects/0/children/0/colour", "unknown key \"colour\""},
      {"bad_component_type.json", "/objects/0/components/1/type", "unknown component type \"Nope\""},
      {"bad_field.json", "/objects/0/components/0/speeed", "unknown field \"speeed\" of LoaderProbe"},
      {"bad_value_type.json", "/objects/0/components/0/count", "expected a whole number"},
      {"bad_reference.json", "/objects/1/components/0/target", "\"World/Nowhere\" resolves to no object"},
      {"bad_template_reference.json", "/objects/0/components/0/spawn", "\"#Missing\" resolves to no object"},
      {"bad_component_reference.json", "/objects/1/components/0/marker",
       "\"World/Plain\" is not an object with the component this field needs"},
      // Object 63 of a chain of children, one a line, is the 129th list or object.
      {"bad_nested.json", "line 65, column 1", "nested more than 128 levels deep"},
  };
  Scene& scene = world.scene();
  // Keeper is in the scene before the first load, so the checks show that a failed load leaves
  // existing objects alone, not just that it adds none.
  GameObject& keeper = world.object("Keeper");
  world.add<LoaderProbe>(keeper);
  const size_t objects = scene.object_count();
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.file);
    // Starts each case from zero, so that Keeper's own creation step is not counted against the
    // load.
    LoaderProbe::awakes = 0;
    try {
      load(c.file);
      ADD_FAILURE() << "loaded";
    } catch (const AssetError& e) {
      // The message has to contain the bare file name, while file() must give the full path.
      EXPECT_THAT(e.what(), HasSubstr(c.file));
      EXPECT_EQ(e.file(), scene_fixture(c.file).string());
      EXPECT_EQ(e.place(), c.place);
      EXPECT_THAT(e.what(), HasSubstr(c.place));
      EXPECT_THAT(e.what(), HasSubstr(c.expected));
    }
    // Objects, roots and templates are checked separately, because templates do not appear in the
    // object count and would otherwise be missed.
    EXPECT_EQ(scene.object_count(), objects);
    ASSERT_EQ(scene.roots().size(), 1u);
    EXPECT_EQ(scene.roots()[0].get(), &keeper);
    EXPECT_TRUE(scene.templates().empty());
    EXPECT_EQ(LoaderProbe::awakes, 0) << "no creation step of a failed load runs";
  }
  // Running frames afterwards would bring out anything a failed load left waiting; Keeper's probe
  // must still be the only one.
  world.frames(2);
  EXPECT_EQ(scene.find_components<LoaderProbe>().size(), 1u);
}

// Smaller mistakes, written inline: each names its place and what was expected.
TEST_F(SceneFile, EveryValueIsChecked) {
  // The place must match exactly and the expected text only has to occur in the message. A bad
  // entry in an object's position or rotation is placed at the list and described in words, while
  // one in a component's field is placed at the entry itself, as in offset/2. 4294967297 is 2^32 +
  // 1 and would turn into an acceptable 1 if cut to 32 bits, so it shows that the range is checked
  // first. 1e400 is too large for a double, so the JSON parser refuses it and there is no place to
  // give.
  const struct {
    const char* text;
    const char* place;
    const char* expected;
  } cases[] = {
      {R"([])", "/", "expected a scene"},
      {R"({"format": 2, "objects": []})", "/format", "format version 1"},
      {R"({"format": "1"})", "/format", "format version 1"},
      {R"({"format": 1, "object": []})", "/object", "unknown key \"object\""},
      {R"({"format": 1, "objects": {}})", "/objects", "expected a list of objects"},
      {R"({"format": 1, "navigation": []})", "/navigation", "expected an object"},
      {R"({"format": 1, "objects": [3]})", "/objects/0", "expected an object"},
      {R"({"format": 1, "objects": [{}]})", "/objects/0/name", "expected a non-empty name"},
      {R"({"format": 1, "objects": [{"name": ""}]})", "/objects/0/name", "non-empty name"},
      {R"({"format": 1, "objects": [{"name": "a/b"}]})", "/objects/0/name", "cannot contain '/'"},
      {R"({"format": 1, "objects": [{"name": "A", "tag": 3}]})", "/objects/0/tag", "expected a string"},
      {R"({"format": 1, "objects": [{"name": "A", "layer": 32}]})", "/objects/0/layer", "0 to 31"},
      {R"({"format": 1, "objects": [{"name": "A", "layer": 1.5}]})", "/objects/0/layer", "0 to 31"},
      {R"({"format": 1, "objects": [{"name": "A", "active": 1}]})", "/objects/0/active", "true or false"},
      {R"({"format": 1, "objects": [{"name": "A", "position": [1, 2]}]})", "/objects/0/position",
       "a list of 3 numbers"},
      {R"({"format": 1, "objects": [{"name": "A", "rotation": [1, "2", 3]}]})", "/objects/0/rotation",
       "a list of 3 numbers, found a list of 3 whose entry 1 is the string \"2\""},
      {R"({"format": 1, "objects": [{"name": "A", "position": [1, 2, null]}]})", "/objects/0/position",
       "whose entry 2 is null"},
      {R"({"format": 1, "objects": [{"name": "A", "children": {}}]})", "/objects/0/children", "a list of objects"},
      {R"({"format": 1, "objects": [{"name": "A", "components": [{}]}]})", "/objects/0/components/0/type", "type name"},
      {R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "LoaderProbe", "enabled": "no"}]}]})",
       "/objects/0/components/0/enabled", "true or false"},
      {R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "LoaderProbe", "speed": "fast"}]}]})",
       "/objects/0/components/0/speed", "expected a number"},
      {R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "LoaderProbe", "armed": 0}]}]})",
       "/objects/0/components/0/armed", "true or false"},
      {R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "LoaderProbe", "label": 5}]}]})",
       "/objects/0/components/0/label", "a string"},
      {R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "LoaderProbe", "offset": [1, 2]}]}]})",
       "/objects/0/components/0/offset", "a list of 3 numbers"},
      {R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "LoaderProbe", "offset": [1, 2, "3"]}]}]})",
       "/objects/0/components/0/offset/2", "a number here (a list of 3 numbers)"},
      {R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "LoaderProbe", "tint": [1, 2]}]}]})",
       "/objects/0/components/0/tint", "colour"},
      {R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "LoaderProbe", "target": 5}]}]})",
       "/objects/0/components/0/target", "an object path"},
      {R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "LoaderProbe", "steps": 5}]}]})",
       "/objects/0/components/0/steps", "a list of a whole number"},
      {R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "LoaderProbe", "steps": [1, true]}]}]})",
       "/objects/0/components/0/steps/1", "a whole number"},
      {R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "LoaderProbe", "route": ["A", "B"]}]}]})",
       "/objects/0/components/0/route/1", "\"B\" resolves to no object"},
      {R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "LoaderProbe", "target": "#Ant/Leg"}]}],
          "templates": [{"name": "Ant"}]})",
       "/objects/0/components/0/target", "\"#Ant/Leg\" resolves to no object"},
      {R"({"format": 1, "templates": [{"name": "Ant"}, {"name": "Ant"}]})", "/templates/1", "a second template"},
      // Numbers that do not fit are refused, not wrapped round.
      {R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "LoaderProbe", "count": 4294967297}]}]})",
       "/objects/0/components/0/count", "from -2147483648 to 2147483647"},
      {R"({"format": 1, "objects": [{"name": "A", "layer": 4294967297}]})", "/objects/0/layer", "0 to 31"},
      {R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "LoaderProbe", "speed": 1e400}]}]})", "",
       "number overflow"},
  };
  // Taken once before the loop. All cases load into the same scene, so anything left by one of
  // them would still show in the later ones.
  const size_t objects = world.scene().object_count();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      world.load_text(c.text, "inline.json");
      ADD_FAILURE() << "loaded";
    } catch (const AssetError& e) {
      EXPECT_EQ(e.place(), c.place) << e.what();
      EXPECT_THAT(e.what(), HasSubstr("inline.json"));
      EXPECT_THAT(e.what(), HasSubstr(c.expected));
    }
    EXPECT_EQ(world.scene().object_count(), objects);
    EXPECT_TRUE(world.scene().templates().empty());
  }
}

// Every reader walks a document by recursion: a file nested thousands deep is refused
// before any of them runs, and a deep but reasonable one still loads.
TEST_F(SceneFile, NestingIsRefusedPastItsLimitInsteadOfOverflowingTheStack) {
  // Each object adds two levels, its own brace and its children list, to the two of the outer
  // object and the objects list. So n objects make 2 + 2n levels: 63 give 128 and 64 give 130.
  auto chain = [](int levels) {
    std::string text = R"({"format": 1, "objects": [)";
    for (int i = 0; i < levels; ++i) text += R"({"name": "N", "children": [)";
    for (int i = 0; i < levels; ++i) text += "]}";
    return text + "]}";
  };
  try {
    world.load_text(chain(20000), "deep.json");
    ADD_FAILURE() << "loaded";
  } catch (const AssetError& e) {
    EXPECT_THAT(e.what(), HasSubstr("deep.json"));
    // The outer part is 26 characters long and each nested object adds 27 up to its bracket. After
    // 63 objects, 26 + 63 * 27 = 1727 characters hold 128 openings, so the 129th is at column
    // 1728.
    EXPECT_EQ(e.place(), "line 1, column 1728") << "the 129th opening bracket";
    EXPECT_THAT(e.what(), HasSubstr("more than 128 levels deep"));
  }
  // 63 objects deep is 128 levels: the deepest allowed.
  const std::vector<GameObject*> roots = world.load_text(chain(63), "deep.json");
  ASSERT_EQ(roots.size(), 1u);
  // The path starts below roots[0], so the first "N" is the second object. The loop adds 61 more,
  // which leads to the 63rd.
  std::string deepest = "N";
  for (int i = 1; i < 62; ++i) deepest += "/N";
  EXPECT_NE(roots[0]->find(deepest), nullptr) << "the 63rd object is there";
  EXPECT_THROW(world.load_text(chain(64), "deep.json"), AssetError);

  // Brackets inside strings, an escaped quote among them, are text, not nesting.
  const std::string brackets(300, '[');
  // The 300 brackets are far beyond the limit of 128, so counting them would refuse this file. The
  // escaped quote comes before them: taking it for the end of the string would expose them as
  // nesting.
  const std::vector<GameObject*> text = world.load_text(
      R"({"format": 1, "objects": [{"name": "T", "tag": "\"{)" + brackets + R"(\"{"}]})", "strings.json");
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0]->tag(), "\"{" + brackets + "\"{");
}

TEST_F(SceneFile, FilesNamedByTheSceneStayInsideTheAssetsFolder) {
  const std::filesystem::path assets = "/srv/colony/assets";
  // Loads a single object whose LoaderFile names the given file, returns the path it was resolved
  // to, and removes the object again so that the next call finds no other A.
  auto load_file = [&](const std::string& name) {
    const std::string text =
        R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "LoaderFile", "file": ")" + name +
        R"("}]}]})";
    // The assets folder is passed to this stage, where the field reader of AssetFile resolves the
    // name through the load context.
    instantiate_scene(world.scene(), parse_scene_text(text, "files.json", false), assets);
    GameObject* a = world.scene().find("A");
    // Copied before the discard below removes the object that holds it.
    std::string path = a->get_component<LoaderFile>()->file.path;
    world.scene().discard({a});
    return path;
  };
  EXPECT_EQ(load_file("sounds/click.wav"), "/srv/colony/assets/sounds/click.wav");
  // Going up a folder is allowed as long as the result stays inside: this name comes down to
  // music/menu.wav.
  EXPECT_EQ(load_file("sounds/../music/menu.wav"), "/srv/colony/assets/music/menu.wav");
  // The second name goes one folder down and two up, so it ends just above the assets folder even
  // though it begins inside.
  for (const char* outside : {"../secret.txt", "sounds/../../secret.txt", "/etc/passwd", ""}) {
    SCOPED_TRACE(outside);
    try {
      load_file(outside);
      ADD_FAILURE() << "loaded";
    } catch (const AssetError& e) {
      EXPECT_EQ(e.place(), "/objects/0/components/0/file");
      EXPECT_THAT(e.what(), HasSubstr("a file inside the assets folder"));
    }
    // The bad name is met while the object's components are being read, so the object itself must
    // not stay behind either.
    EXPECT_EQ(world.scene().find("A"), nullptr);
  }
}

TEST_F(SceneFile, AMissingFileIsNamed) {
  try {
    parse_scene_file(scene_fixture("no_such_scene.json"), false);
    ADD_FAILURE() << "parsed";
  } catch (const AssetError& e) {
    EXPECT_THAT(e.what(), HasSubstr("no_such_scene.json"));
    EXPECT_THAT(e.what(), HasSubstr("cannot open"));
  }
}

TEST_F(SceneFile, AFailedLoadLeavesNoHandleToItsObjects) {
  // Handles taken inside a creation step would dangle if a half-built scene stayed.
  try {
    // This file is valid JSON and fails on a reference in its second object, so there is earlier
    // content in it that must not remain.
    load("bad_reference.json");
  } catch (const AssetError&) {
  }
  // Looks for what could remain in three ways: an object by its path, a template by its name, and
  // a component by its type.
  EXPECT_EQ(world.scene().find("World/Nest"), nullptr);
  EXPECT_EQ(world.scene().find("#Ant"), nullptr);
  EXPECT_EQ(world.scene().find_component<LoaderMarker>(), nullptr);
  // The same file fixed loads into the same scene afterwards.
  world.load_text(R"({"format": 1, "objects": [{"name": "World", "children": [{"name": "Nest"}]}]})");
  // Just World and Nest: nothing from the failed attempt is counted along with them.
  EXPECT_EQ(world.scene().object_count(), 2u);
}

TEST_F(SceneFile, ReferencesNameTheFilesOwnObjectsBeforeASurvivorOfTheSameName) {
  // A root kept from the last scene may share its name with a root of the new file.
  GameObject& kept = world.object("Services");
  // The survivor has a Store as well, so a lookup that went to the wrong root would still find
  // something. That is why the checks below compare addresses and not names.
  world.object("Store", &kept);
  world.scene().mark_survive(kept);
  world.load_text(R"({"format": 1,
    "templates": [{"name": "Shell"}],
    "objects": [
      {"name": "Services", "children": [{"name": "Store", "components": [{"type": "LoaderMarker"}]}]},
      {"name": "User", "components": [{"type": "LoaderProbe", "spawn": "Services", "target": "Services/Store",
                                       "marker": "Services/Store", "route": ["#Shell"]}]}]})");
  Scene& scene = world.scene();
  // The survivor comes first, followed by the file's Services and User, so index 1 is the loaded
  // Services.
  ASSERT_EQ(scene.roots().size(), 3u);
  GameObject& loaded = *scene.roots()[1];
  ASSERT_EQ(loaded.name(), "Services");
  auto* probe = scene.find("User")->get_component<LoaderProbe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->spawn.get(), &loaded);
  EXPECT_EQ(probe->target.get(), loaded.find("Store"));
  // Only the loaded Store has a LoaderMarker. Resolving this path in the survivor would find an
  // object without the component the field needs.
  EXPECT_TRUE(probe->marker);
  ASSERT_EQ(probe->route.size(), 1u);
  // The leading # makes the path name a template, so this entry refers to the template itself and
  // not to an object in the scene.
  EXPECT_EQ(probe->route[0].get(), scene.find_template("Shell"));
}

}  // namespace
}  // namespace colony::test
