#pragma once
// Scenes for the agent tests, loaded through the engine from a temporary assets folder.
// The level is a 20 x 20 floor with its top at y = 0 and a 4 x 4 box, 2 high, in the
// middle, both made of TestWalkableBlock objects marked navigation_static.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/navmesh/nav_mesh_agent.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace colony::test {

inline constexpr float kBoxHalf = 2.0f;
inline constexpr float kFloorHalf = 10.0f;

// The floor and the box, as scene objects.
std::string level_objects();
// An object named `name` with a NavMeshAgent; `agent_fields` and `object_keys` are
// extra JSON members ("\"speed\": 5", "\"active\": false").
std::string walker(const std::string& name, Vec3 position, const std::string& agent_fields = "",
                   const std::string& object_keys = "");
// A scene file from its objects (comma-separated) and the members of "navigation".
std::string scene_text(const std::string& objects, const std::string& navigation = "");

float flat_distance(Vec3 a, Vec3 b);

class NavSceneTest : public ::testing::Test {
 protected:
  // Writes the scene as build index 0, starts an engine on the folder and loads it.
  void load(const std::string& objects, const std::string& navigation = "");
  TestWorld& world() { return *world_; }
  GameObject& object(const std::string& path);
  NavMeshAgent& agent(const std::string& path);
  // Frames until the agent has a path and stands still, at most `max_seconds`.
  // False when it was still walking.
  bool walk(NavMeshAgent& agent, float max_seconds = 10.0f);

  TempFolder folder_;
  std::unique_ptr<TestWorld> world_;
};

}  // namespace colony::test
