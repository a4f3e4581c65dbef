/*
 * Builds scene files as JSON text, loads them into a fresh TestWorld and gives tests lookups and a
 * walking loop. The text helpers return fragments that callers join with commas, and scene_text
 * wraps them into a complete scene. The block component supplies the level's geometry through its
 * reflected hook, which works from the JSON fields and a world matrix.
 */
#include "nav_scene.h"

#include <cmath>

#include "platform/navmesh/nav_test_geometry.h"
#include "platform/scene/reflect.h"

namespace colony {
namespace {

// A missing key, a value that is no array, or one without exactly three entries gives the
// fallback.
Vec3 json_vec3(const Json& fields, const char* key, Vec3 fallback) {
  auto it = fields.find(key);
  if (it == fields.end() || !it->is_array() || it->size() != 3) return fallback;
  return Vec3((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
}

// A solid box whose top is walkable: stands in for a collider in these tests.
class TestWalkableBlock final : public Component {
 public:
  Vec3 center{0.0f};
  Vec3 size{1.0f};

  static void reflect(TypeBuilder<TestWalkableBlock>& t) {
    t.field("center", &TestWalkableBlock::center);
    t.field("size", &TestWalkableBlock::size);
    // The hook gets fields and no instance, so its fallbacks repeat the member defaults above and
    // must change along with them.
    t.nav_geometry([](const Json& fields, const Mat4& world, NavSource& out) {
      const Vec3 center = json_vec3(fields, "center", Vec3(0.0f));
      const Vec3 half = json_vec3(fields, "size", Vec3(1.0f)) * 0.5f;
      NavGeometry box;
      testing::add_box(box, center - half, center + half);
      // Vertices of other blocks may already be in out, so indices shift by their count: with 20
      // present, index 3 becomes 23.
      const auto base = static_cast<uint32_t>(out.vertices.size());
      for (Vec3 v : box.vertices) out.vertices.push_back(Vec3(world * Vec4(v, 1.0f)));
      for (uint32_t i : box.indices) out.indices.push_back(base + i);
    });
  }
};

}  // namespace

COLONY_REGISTER_COMPONENT(TestWalkableBlock)

namespace test {
namespace {

std::string vec(Vec3 v) {
  std::string text = "[";
  text += std::to_string(v.x);
  text += ", ";
  text += std::to_string(v.y);
  text += ", ";
  text += std::to_string(v.z);
  text += "]";
  return text;
}

// Appended piece by piece: GCC 12 warns falsely on chains of string + at -O3.
void append_member(std::string& text, const std::string& extra) {
  // A lone comma with nothing after it would break the JSON.
  if (extra.empty()) return;
  text += ", ";
  text += extra;
}

}  // namespace

// Two objects joined by a comma, without enclosing brackets, so callers can append more. The
// floor's top is at -0.5 + 0.5 = 0 and spans 10 units each way; the box covers 2 units each way
// and is 2 high.
std::string level_objects() {
  return R"({"name": "Floor", "navigation_static": true,
             "components": [{"type": "TestWalkableBlock", "center": [0, -0.5, 0], "size": [20, 1, 20]}]},
            {"name": "Box", "navigation_static": true,
             "components": [{"type": "TestWalkableBlock", "center": [0, 1, 0], "size": [4, 2, 4]}]})";
}

// Both extras are raw JSON members without a leading comma: object_keys go on the object,
// agent_fields into the agent component.
std::string walker(const std::string& name, Vec3 position, const std::string& agent_fields,
                   const std::string& object_keys) {
  std::string text = "{\"name\": \"";
  text += name;
  text += "\", \"position\": ";
  text += vec(position);
  append_member(text, object_keys);
  text += ", \"components\": [{\"type\": \"NavMeshAgent\"";
  append_member(text, agent_fields);
  text += "}]}";
  return text;
}

std::string scene_text(const std::string& objects, const std::string& navigation) {
  std::string text = "{\"format\": 1, \"navigation\": {";
  text += navigation;
  text += "}, \"objects\": [";
  text += objects;
  text += "]}";
  return text;
}

// Height is left out, so a base offset or an uneven mesh height does not count as distance.
float flat_distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

void NavSceneTest::load(const std::string& objects, const std::string& navigation) {
  folder_.write("build.json", R"({"scenes": ["level.json"]})");
  folder_.write("level.json", scene_text(objects, navigation));
  // Destroys the old world before the new one is constructed, so two never exist at once.
  // References taken from the old one are invalid from here on.
  world_.reset();
  world_ = std::make_unique<TestWorld>(folder_.path());
  world_->engine().load_scene(0);
}

GameObject& NavSceneTest::object(const std::string& path) {
  GameObject* found = world().scene().find(path);
  if (!found) throw std::runtime_error("no object " + path);
  return *found;
}

NavMeshAgent& NavSceneTest::agent(const std::string& path) { return object(path).require_component<NavMeshAgent>(); }

// Returns true once the agent has a path and is at rest, false when the time runs out. Rest alone
// does not prove the goal was reached, so callers check the distance too.
bool NavSceneTest::walk(NavMeshAgent& agent, float max_seconds) {
  const int frames = static_cast<int>(max_seconds / TestWorld::kFrame);
  for (int i = 0; i < frames; ++i) {
    world().frames(1);
    // Without the path check, an agent still waiting for its path would pass as arrived.
    if (agent.has_path() && glm::length(agent.velocity()) < 1e-4f) return true;
  }
  return false;
}

}  // namespace test
}  // namespace colony
