/*
 * Loads small scenes through the engine and checks the navigation mesh that results, both on the
 * module and through the static `Navigation` queries. The settings tests follow the scene's
 * "navigation" members either into the baked mesh or into an `AssetError` that says where the
 * fault is. The query tests run against the floor and box, or against a scene with nothing to walk
 * on. `load` has to come before `world()`, `agent()` or `object()`, since it creates the engine
 * behind them. One test builds its engines by hand to share a cache folder between them.
 */
#include "platform/navmesh/navigation_module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "nav_scene.h"
#include "platform/assets/asset_error.h"
#include "platform/navmesh/navigation.h"

namespace colony::test {
namespace {

// `navigation` holds the bare members placed inside the scene's "navigation" object. `place` must
// match the error's place exactly, while `problem` need only occur somewhere in the message, so
// the rest of the wording may change.
struct SettingsErrorCase {
  const char* name;
  const char* navigation;
  const char* place;
  const char* problem;
};

class NavigationSettingsErrorTest : public NavSceneTest, public ::testing::WithParamInterface<SettingsErrorCase> {};

TEST_P(NavigationSettingsErrorTest, NamesTheFileAndThePlace) {
  const SettingsErrorCase& c = GetParam();
  try {
    // The load has to throw. `FAIL` ends the test if it returns normally, and an exception of
    // another type is not caught here, so it fails the test as well.
    load(level_objects(), c.navigation);
    FAIL() << "the scene loaded";
  } catch (const AssetError& e) {
    EXPECT_TRUE(e.file().ends_with("level.json")) << e.file();
    EXPECT_EQ(e.place(), c.place);
    EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
  }
}

// "Zero" puts a valid `cell_size` before the bad `cell_height`, so the reported place has to be
// the offending key and not just the first one. "SteepSlope" uses exactly 90, which shows that the
// upper bound itself is excluded, whereas the "at least 0" wording for the climb lets 0 through.
INSTANTIATE_TEST_SUITE_P(
    Cases, NavigationSettingsErrorTest,
    ::testing::Values(
        SettingsErrorCase{"UnknownKey", R"("jump_height": 1)", "/navigation/jump_height", "unknown navigation setting"},
        SettingsErrorCase{"Text", R"("agent_radius": "wide")", "/navigation/agent_radius", "expected a number"},
        SettingsErrorCase{"Bool", R"("agent_height": true)", "/navigation/agent_height", "expected a number"},
        SettingsErrorCase{"Zero", R"("cell_size": 0.3, "cell_height": 0)", "/navigation/cell_height", "greater than 0"},
        SettingsErrorCase{"NegativeClimb", R"("agent_max_climb": -1)", "/navigation/agent_max_climb", "at least 0"},
        SettingsErrorCase{"SteepSlope", R"("agent_max_slope": 90)", "/navigation/agent_max_slope", "not including"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavSceneTest, SettingsReachTheMesh) {
  // The six values all differ, so two settings swapped on the way to the mesh would fail the
  // comparisons below.
  load(level_objects(), R"("agent_radius": 0.75, "agent_height": 1.5, "agent_max_climb": 0.3,
                           "agent_max_slope": 30, "cell_size": 0.25, "cell_height": 0.1)");
  const NavMesh* mesh = world().engine().module<NavigationModule>()->mesh();
  ASSERT_NE(mesh, nullptr);
  const NavMeshSettings& s = mesh->settings();
  EXPECT_EQ(s.agent_radius, 0.75f);
  EXPECT_EQ(s.agent_height, 1.5f);
  EXPECT_EQ(s.agent_max_climb, 0.3f);
  EXPECT_EQ(s.agent_max_slope, 30.0f);
  EXPECT_EQ(s.cell_size, 0.25f);
  EXPECT_EQ(s.cell_height, 0.1f);
}

TEST_F(NavSceneTest, GeometryWithNoWalkableSurfaceIsAnError) {
  // The pillar is static geometry with a top of just 0.1 x 0.1 at y = 4 and no floor around it.
  // Keeping an agent radius away from the edges leaves nothing to stand on, and that must be
  // reported as an error, unlike a scene with no static geometry at all, which loads with a null
  // mesh.
  const std::string pillar = R"({"name": "Pillar", "navigation_static": true,
      "components": [{"type": "TestWalkableBlock", "center": [0, 2, 0], "size": [0.1, 4, 0.1]}]})";
  try {
    load(pillar);
    FAIL() << "the scene loaded";
  } catch (const AssetError& e) {
    EXPECT_TRUE(e.file().ends_with("level.json")) << e.file();
    EXPECT_NE(std::string(e.what()).find("walkable"), std::string::npos) << e.what();
  }
}

// An empty `expected` means the query must find nothing, which is a different outcome from finding
// a point in the wrong place.
struct SampleCase {
  const char* name;
  Vec3 point;
  float max_distance;
  uint32_t area_mask;
  std::optional<Vec3> expected;  // compared within kSampleSlack
};

// Wide enough for the rounding of the mesh to cells. For the edge case at x = 9.4 it accepts
// points from about 9.0 to 9.8.
constexpr float kSampleSlack = 0.4f;

class SamplePositionTest : public NavSceneTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(SamplePositionTest, FindsTheNearestPointWithinTheRadiusOnTheMaskedAreas) {
  load(level_objects());
  const SampleCase& c = GetParam();
  const std::optional<Vec3> found = Navigation::sample_position(c.point, c.max_distance, c.area_mask);
  // Must stop the test on a mismatch: the block below reads `*c.expected` after testing `found`
  // alone.
  ASSERT_EQ(found.has_value(), c.expected.has_value());
  if (found) {
    EXPECT_LE(glm::distance(*found, *c.expected), kSampleSlack) << found->x << ", " << found->y << ", " << found->z;
  }
}

// The two masks show that the floor answers to bit 0 and not to bit 1. "TooHigh" starts 5 above
// the floor with a reach of 2. From x = 14 the walkable edge near 9.4 is about 4.6 away, so a
// reach of 2 finds nothing and a reach of 6 does.
INSTANTIATE_TEST_SUITE_P(
    Cases, SamplePositionTest,
    ::testing::Values(SampleCase{"AboveTheFloor", {3, 1, 6}, 2.0f, kNavAllAreas, Vec3{3, 0, 6}},
                      SampleCase{"GroundMask", {3, 1, 6}, 2.0f, 1u, Vec3{3, 0, 6}},
                      SampleCase{"OtherAreaMask", {3, 1, 6}, 2.0f, 2u, std::nullopt},
                      SampleCase{"TooHigh", {3, 5, 6}, 2.0f, kNavAllAreas, std::nullopt},
                      SampleCase{"OnTheBox", {0, 2.5f, 0}, 1.0f, kNavAllAreas, Vec3{0, 2, 0}},
                      // The floor's walkable edge is an agent radius (rounded up to cells) in from x = 10.
                      SampleCase{"PastTheEdgeShort", {14, 0, 0}, 2.0f, kNavAllAreas, std::nullopt},
                      SampleCase{"PastTheEdgeWide", {14, 0, 0}, 6.0f, kNavAllAreas, Vec3{9.4f, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavSceneTest, SamplePositionFindsNothingWithoutAMesh) {
  // `load` has not run yet, so there is no engine, and the static call must still return an empty
  // result.
  EXPECT_EQ(Navigation::sample_position({0, 0, 0}, 10.0f, kNavAllAreas), std::nullopt) << "no engine";
  load(walker("Walker", {0, 0, 0}));
  EXPECT_EQ(world().engine().module<NavigationModule>()->mesh(), nullptr);
  EXPECT_EQ(Navigation::sample_position({0, 0, 0}, 10.0f, kNavAllAreas), std::nullopt);
}

TEST_F(NavSceneTest, SceneLoadsBakeTheMeshOnceIntoTheCacheFolder) {
  // The files are written here instead of by `load` because the engines below need a cache folder
  // in their options and must all read the same scene.
  folder_.write("build.json", R"({"scenes": ["level.json"]})");
  folder_.write("level.json", scene_text(level_objects() + "," + walker("Walker", {-6, 0, 0})));
  const std::filesystem::path cache = folder_.path() / "cache";
  EngineOptions options;
  options.assets_dir = folder_.path();
  options.cache_dir = cache;
  std::vector<glm::vec3> first;
  // Pass 0 starts with no cache, pass 1 loads again in a new engine, and pass 2 does so in the
  // background. All three must give the same mesh.
  for (int load = 0; load < 3; ++load) {
    SCOPED_TRACE(load);
    // Destroys the old world first. Assigning straight away would build the new engine while the
    // old one was still alive.
    world_.reset();
    world_ = std::make_unique<TestWorld>(options);
    if (load == 2) {
      // A background load reads the baked mesh on its worker thread.
      auto pending = world().engine().load_scene_async(0);
      pending->set_allow_activation(true);
      // The cap of 60 frames turns a load that never finishes into a failed assertion instead of a
      // hang.
      for (int frame = 0; frame < 60 && !pending->is_done(); ++frame) world().frames(1);
      ASSERT_TRUE(pending->is_done());
    } else {
      world().engine().load_scene(0);
    }
    const NavMesh* mesh = world().engine().module<NavigationModule>()->mesh();
    ASSERT_NE(mesh, nullptr);
    std::vector<glm::vec3> triangles;
    mesh->debug_triangles(triangles);
    // The first pass supplies the reference; later passes must give the same triangles in the same
    // order.
    if (load == 0) first = triangles;
    EXPECT_EQ(triangles, first);
    // One file after each pass means the later loads did not store a second mesh under another
    // name.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(cache / "navmesh")) {
      EXPECT_TRUE(entry.path().filename().string().starts_with("level-")) << entry.path();
      ++files;
    }
    EXPECT_EQ(files, 1u);
    NavMeshAgent& walker = agent("Walker");
    // The straight line from x = -6 to x = 6 runs through the box, so arriving proves that the
    // mesh can be used for routing as well as compared.
    ASSERT_TRUE(walker.set_destination({6, 0, 0}));
    ASSERT_TRUE(walk(walker));
    EXPECT_LE(flat_distance(walker.transform().position(), {6, 0, 0}), 0.15f);
  }
  // Nothing of this reaches the game's own warnings (the headless trace).
  EXPECT_EQ(world().log().count("navigation mesh"), 0u) << world().log().text();
}

TEST_F(NavSceneTest, TheCameraAndThePlayerAreWhereAgentsAvoidInFull) {
  load(level_objects() + "," + walker("Walker", {-6, 0, 0}) +
       R"(, {"name": "Eye", "tag": "MainCamera", "position": [1, 5, -9], "components": [{"type": "Camera"}]},
            {"name": "Hero", "tag": "Player", "position": [3, 0, 4]})");
  // The focus points are read after a frame has run. The expected list has the camera first and
  // the player second, and the comparison depends on that order.
  world().frames(1);
  EXPECT_EQ(world().engine().module<NavigationModule>()->focus(), (std::vector<Vec3>{{1, 5, -9}, {3, 0, 4}}));
  // An inactive player drops out of the list, while the moved camera stays in it at its new
  // position.
  object("Hero").set_active(false);
  object("Eye").transform().set_position({2, 5, -9});
  world().frames(1);
  EXPECT_EQ(world().engine().module<NavigationModule>()->focus(), (std::vector<Vec3>{{2, 5, -9}}))
      << "follows them every step";
}

TEST_F(NavSceneTest, FindPathRunsOnTheScenesMesh) {
  EXPECT_EQ(Navigation::find_path({-6, 0, 0}, {6, 0, 0}), std::nullopt) << "no engine";
  load(level_objects());
  const auto corners = Navigation::find_path({-6, 0, 0}, {6, 0, 0});
  ASSERT_TRUE(corners.has_value());
  // Start, two turns at the box's corners and the end make four points. A straight line through
  // the box would have two.
  EXPECT_GE(corners->size(), 4u) << "round the box";
  EXPECT_LE(flat_distance(corners->back(), {6, 0, 0}), 0.01f);
  // `sample_position` finds the box top, so the target is on the mesh, but nothing joins it to the
  // floor. The result is empty and not a partial path to the nearest reachable point.
  EXPECT_EQ(Navigation::find_path({-6, 0, 0}, {0, 2, 0}), std::nullopt) << "the box top cannot be reached";
  EXPECT_EQ(Navigation::find_path({-6, 0, 0}, {6, 0, 0}, 2u), std::nullopt) << "the floor is area 1";

  // Loads a scene without walkable objects after one that had a mesh, so an answer here would have
  // to come from the earlier scene.
  load(walker("Walker", {0, 0, 0}));
  EXPECT_EQ(Navigation::find_path({-6, 0, 0}, {6, 0, 0}), std::nullopt) << "a scene without a mesh";
}

}  // namespace
}  // namespace colony::test
