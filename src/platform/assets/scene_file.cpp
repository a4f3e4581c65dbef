/*
 * Turns scene text into live objects in two walks over one JSON tree. The first checks structure,
 * names, component types and field names without touching a scene, and can gather navigation
 * triangles on the way. The second creates the objects and reads the field values; it indexes keys
 * such as "name" and "type" without testing them, because the first walk has refused documents
 * that lack them. Both keep a stack of keys, so an error can say where in the document it arose.
 * References between objects are queued while building and resolved once the last object exists.
 */
#include "platform/assets/scene_file.h"

#include <fstream>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <set>
#include <sstream>

#include "platform/assets/asset_error.h"
#include "platform/assets/build_settings.h"
#include "platform/assets/json_file.h"
#include "platform/scene/scene.h"

namespace colony {
namespace {

using nlohmann::json;

// Listing a key here makes it legal and no more: build has to read it as well. "navigation_static"
// is the exception, since it matters to check_object alone. The message for an unknown key spells
// the same names out by hand.
const std::set<std::string, std::less<>> kObjectKeys = {
    "name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children", "navigation_static"};
// The loader handles these itself and skips them in both field loops, so a component type cannot
// have a reachable field of either name.
constexpr const char* kReservedComponentKeys[] = {"type", "enabled"};

// Escapes a key as JSON Pointer does, so "a/b~c" becomes "a~1b~0c". Without it a key holding a
// slash would read as two steps of the path.
std::string escape_pointer(const std::string& key) {
  std::string out;
  for (char ch : key) {
    if (ch == '~')
      out += "~0";
    else if (ch == '/')
      out += "~1";
    else
      out += ch;
  }
  return out;
}

// The way from the document's root to the value being looked at, one escaped key or index per
// step. After pushing "objects", "0" and "name", text() gives "/objects/0/name"; with nothing
// pushed it gives "/".
class Place {
 public:
  void push(const std::string& key) { parts_.push_back(escape_pointer(key)); }
  void pop() { parts_.pop_back(); }
  std::string text() const {
    if (parts_.empty()) return "/";
    std::string out;
    for (auto& p : parts_) out += "/" + p;
    return out;
  }

 private:
  std::vector<std::string> parts_;
};

// Ties one step of the path to a C++ scope, so early exits and exceptions pop it too. Guards must
// end in reverse order of their start, which nested scopes ensure, and the Place must outlive
// them.
struct PlaceGuard {
  Place& place;
  PlaceGuard(Place& p, const std::string& key) : place(p) { place.push(key); }
  ~PlaceGuard() { place.pop(); }
};

bool is_reserved_component_key(const std::string& key) {
  for (const char* reserved : kReservedComponentKeys)
    if (key == reserved) return true;
  return false;
}

// The place becomes text before the throw, so guards popping their steps during unwinding do not
// shorten the reported path.
[[noreturn]] void fail_at(const std::string& file, const Place& place, const std::string& problem) {
  throw AssetError(file, place.text(), problem);
}

// Lists and objects are summed up rather than printed, which keeps a message short when a whole
// subtree stands where a number belongs.
std::string describe(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case json::value_t::string:
      return "the string " + value.dump();
    case json::value_t::array:
      return "a list of " + std::to_string(value.size());
    case json::value_t::object:
      return "an object";
    default:
      return value.dump();
  }
}

// Pushes the key itself, so callers pass the place of the enclosing object. Whole numbers and
// fractions both count; [1, "x", 3] fails with entry 1 named as the string "x".
Vec3 read_vec3(const std::string& file, Place& place, const json& value, const char* key) {
  PlaceGuard guard(place, key);
  if (!value.is_array() || value.size() != 3)
    fail_at(file, place, "expected a list of 3 numbers, found " + describe(value));
  for (size_t i = 0; i < 3; ++i) {
    if (!value[i].is_number()) {
      fail_at(file, place,
              "expected a list of 3 numbers, found a list of 3 whose entry " + std::to_string(i) + " is " +
                  describe(value[i]));
    }
  }
  return Vec3(value[0].get<float>(), value[1].get<float>(), value[2].get<float>());
}

// The defaults are the identity pose, so a key left out of the file means no move, no turn and a
// scale of 1.
struct LocalPose {
  Vec3 position{0.0f};
  Vec3 euler{0.0f};
  Vec3 scale{1.0f};
};

// Used by both walks, so the pose behind the navigation triangles and the pose given to the object
// come from the same reading.
LocalPose read_pose(const std::string& file, Place& place, const json& object) {
  LocalPose pose;
  if (auto it = object.find("position"); it != object.end()) pose.position = read_vec3(file, place, *it, "position");
  if (auto it = object.find("rotation"); it != object.end()) pose.euler = read_vec3(file, place, *it, "rotation");
  if (auto it = object.find("scale"); it != object.end()) pose.scale = read_vec3(file, place, *it, "scale");
  return pose;
}

// The order matters: a point is scaled first, then rotated, then moved. With position (10, 0, 0),
// no rotation and scale 2, the local point (1, 0, 0) lands at (12, 0, 0); moving before scaling
// would give 22.
Mat4 pose_matrix(const LocalPose& pose) {
  Mat4 m = glm::translate(Mat4(1.0f), pose.position);
  m *= glm::mat4_cast(euler_to_rotation(pose.euler));
  return glm::scale(m, pose.scale);
}

// Structure, names and types of one object tree; collects walkable triangles.
void check_object(const std::string& file, Place& place, const json& object, bool in_template, const Mat4& parent,
                  bool parent_active, NavSource* nav) {
  if (!object.is_object()) fail_at(file, place, "expected an object, found " + describe(object));
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (!kObjectKeys.count(it.key())) {
      PlaceGuard guard(place, it.key());
      fail_at(file, place,
              "unknown key \"" + it.key() +
                  "\" (an object has name, tag, layer, active, position, "
                  "rotation, scale, navigation_static, components and children)");
    }
  }
  // The one required key. The tests run left to right, so the iterator is not read when the key is
  // absent and the text is not fetched from a value of another type.
  auto name = object.find("name");
  if (name == object.end() || !name->is_string() || name->get<std::string>().empty()) {
    PlaceGuard guard(place, "name");
    fail_at(file, place, "expected a non-empty name");
  }
  // find_in_load cuts a reference path at '/', so a name holding one could not be matched.
  if (name->get<std::string>().find('/') != std::string::npos) {
    PlaceGuard guard(place, "name");
    fail_at(file, place, "a name cannot contain '/'");
  }
  if (auto it = object.find("tag"); it != object.end() && !it->is_string()) {
    PlaceGuard guard(place, "tag");
    fail_at(file, place, "expected a string, found " + describe(*it));
  }
  // 31.0 is refused as well, since the parser stores it as a floating-point number. The range is
  // tested in 64 bits, so a huge value is not first narrowed into range; build can then read it as
  // an int.
  if (auto it = object.find("layer"); it != object.end()) {
    PlaceGuard guard(place, "layer");
    if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > 31)
      fail_at(file, place, "expected a whole number from 0 to 31, found " + describe(*it));
  }
  bool active = true;
  if (auto it = object.find("active"); it != object.end()) {
    PlaceGuard guard(place, "active");
    if (!it->is_boolean()) fail_at(file, place, "expected true or false, found " + describe(*it));
    active = it->get<bool>();
  }
  bool nav_static = false;
  if (auto it = object.find("navigation_static"); it != object.end()) {
    PlaceGuard guard(place, "navigation_static");
    if (!it->is_boolean()) fail_at(file, place, "expected true or false, found " + describe(*it));
    nav_static = it->get<bool>();
  }
  // The parent stands on the left because a child's pose is given in its parent's space: a child
  // at x = 2 under an unrotated, unscaled parent at x = 5 ends up at x = 7.
  const Mat4 world = parent * pose_matrix(read_pose(file, place, object));
  // One inactive ancestor keeps the whole subtree out of the navigation triangles, whatever the
  // children say of themselves.
  const bool active_here = parent_active && active;

  if (auto components = object.find("components"); components != object.end()) {
    PlaceGuard guard(place, "components");
    if (!components->is_array()) fail_at(file, place, "expected a list of components");
    for (size_t i = 0; i < components->size(); ++i) {
      PlaceGuard index(place, std::to_string(i));
      const json& c = (*components)[i];
      if (!c.is_object()) fail_at(file, place, "expected a component (an object with a \"type\")");
      auto type_name = c.find("type");
      if (type_name == c.end() || !type_name->is_string()) {
        PlaceGuard t(place, "type");
        fail_at(file, place, "expected the component's type name (a string)");
      }
      // build looks the type up again and dereferences the result untested, relying on this check.
      const ComponentType* type = ComponentRegistry::instance().find(type_name->get<std::string>());
      if (!type) {
        PlaceGuard t(place, "type");
        fail_at(file, place, "unknown component type \"" + type_name->get<std::string>() + "\"");
      }
      if (auto enabled = c.find("enabled"); enabled != c.end() && !enabled->is_boolean()) {
        PlaceGuard t(place, "enabled");
        fail_at(file, place, "expected true or false, found " + describe(*enabled));
      }
      // Names are checked here, but values are not: those are first read by build, so a document
      // that passes can still fail while it is being instantiated.
      for (auto field = c.begin(); field != c.end(); ++field) {
        if (is_reserved_component_key(field.key())) continue;
        if (!type->field(field.key())) {
          PlaceGuard f(place, field.key());
          fail_at(file, place, "unknown field \"" + field.key() + "\" of " + type->name);
        }
      }
      // No component exists yet, so the type's callback works from the raw JSON and the world
      // matrix. It runs after the component's field names have passed, and templates are left out
      // because they are not placed in the world.
      if (nav && nav_static && active_here && !in_template && type->nav_geometry) type->nav_geometry(c, world, *nav);
    }
  }
  if (auto children = object.find("children"); children != object.end()) {
    PlaceGuard guard(place, "children");
    if (!children->is_array()) fail_at(file, place, "expected a list of objects");
    // Each generation adds a list and an object to the nesting, so the parser's limit of 128 also
    // bounds this recursion, at about 63 levels.
    for (size_t i = 0; i < children->size(); ++i) {
      PlaceGuard index(place, std::to_string(i));
      check_object(file, place, (*children)[i], in_template, world, active_here, nav);
    }
  }
}

// Carries out one load: make it, call run() once and drop it. It keeps references to the scene and
// the document, so both must outlive it. Field readers call back into it through LoadContext while
// place_ points at the field they are reading.
class Loader final : public LoadContext {
 public:
  Loader(Scene& scene, const SceneDocument& document, const std::filesystem::path& assets_dir)
      : scene_(scene), document_(document), assets_dir_(assets_dir) {}

  // Queued rather than looked up, because the target may come later in the file. The place is
  // saved as text since place_ will have moved on by then. The callback returns an empty string on
  // success, or words that finish the sentence "the reference ... is not".
  void resolve_object(const std::string& path, std::function<std::string(GameObject&)> assign) override {
    pending_.push_back(Pending{path, place_.text(), std::move(assign)});
  }
  // Scene data names files inside the assets folder only: an absolute path or one that
  // climbs out with ".." would let a scene file read anything on the machine.
  std::string asset_path(const std::string& relative) const override {
    const std::optional<std::filesystem::path> inside = path_inside_assets(relative);
    if (!inside)
      fail("a file inside the assets folder (a relative path that stays inside it), found \"" + relative + "\"");
    return (assets_dir_ / *inside).string();
  }
  // Adds the word "expected" itself, so callers pass just the thing they wanted, such as "a
  // string".
  [[noreturn]] void fail(const std::string& expected) const override {
    throw AssetError(document_.file, place_.text(), "expected " + expected);
  }
  // No guard stands behind this pair: a reader that pushes a step must pop it again, or later
  // errors in the load would name the wrong place.
  void push_place(const std::string& key) override { place_.push(key); }
  void pop_place() override { place_.pop(); }

  std::vector<GameObject*> run() {
    const json& root = document_.root;
    // Holds creation steps back until fields and references are in place. Both ways out of this
    // function must release the hold.
    scene_.hold_activation();
    try {
      if (auto templates = root.find("templates"); templates != root.end()) {
        PlaceGuard guard(place_, "templates");
        for (size_t i = 0; i < templates->size(); ++i) {
          PlaceGuard index(place_, std::to_string(i));
          const json& t = (*templates)[i];
          GameObject& object = scene_.create_template(t["name"].get<std::string>());
          // Recorded before build runs, so an object whose build throws halfway is already in the
          // list that the rollback discards. The same goes for the roots below.
          created_templates_.push_back(&object);
          build(object, t);
        }
      }
      if (auto objects = root.find("objects"); objects != root.end()) {
        PlaceGuard guard(place_, "objects");
        for (size_t i = 0; i < objects->size(); ++i) {
          PlaceGuard index(place_, std::to_string(i));
          const json& o = (*objects)[i];
          GameObject& object = scene_.create_object(o["name"].get<std::string>());
          created_roots_.push_back(&object);
          build(object, o);
        }
      }
      // With all objects created, a reference may point forwards, backwards or into a template.
      for (Pending& p : pending_) {
        GameObject* target = find_in_load(p.path);
        if (!target)
          throw AssetError(document_.file, p.place, "the reference \"" + p.path + "\" resolves to no object");
        const std::string problem = p.assign(*target);
        if (!problem.empty())
          throw AssetError(document_.file, p.place, "the reference \"" + p.path + "\" is not " + problem);
      }
    } catch (...) {
      // Discards before releasing the hold, so nothing from the failed load gets to run its
      // creation steps. Children are not in these lists; they go with the root they hang from.
      scene_.discard(created_roots_);
      for (GameObject* t : created_templates_) scene_.discard({t});
      scene_.release_activation();
      throw;
    }
    scene_.release_activation();
    return created_roots_;
  }

 private:
  // A path names an object of this file first: a root kept from the last scene (one
  // marked to survive) may carry the same name, and must not take its references.
  GameObject* find_in_load(const std::string& path) const {
    // For "#Door/Handle" the head is "#Door", the mark selects the templates, and "Handle" is then
    // sought inside the template "Door". The first root with a matching name decides: if the rest
    // of the path is not found there, the result is null, with no look at a second root of that
    // name or at the scene. The scene is asked when no root matches, and gets the path whole.
    const size_t slash = path.find('/');
    const std::string head = path.substr(0, slash);
    const bool is_template = !head.empty() && head[0] == '#';
    const std::string name = is_template ? head.substr(1) : head;
    for (GameObject* root : is_template ? created_templates_ : created_roots_) {
      if (root->name() != name) continue;
      return slash == std::string::npos ? root : root->find(path.substr(slash + 1));
    }
    return scene_.find(path);
  }

  // A reference waiting for its target, with the place to report should it fail.
  struct Pending {
    std::string path;
    std::string place;
    std::function<std::string(GameObject&)> assign;
  };

  // Fills an object that its caller has just created, then creates and fills its children. The
  // data must have passed check_object: lookups here are not tested again.
  void build(GameObject& object, const json& data) {
    if (auto it = data.find("tag"); it != data.end()) object.set_tag(it->get<std::string>());
    if (auto it = data.find("layer"); it != data.end()) object.set_layer(it->get<int>());
    const LocalPose pose = read_pose(document_.file, place_, data);
    object.transform().set_local_position(pose.position);
    object.transform().set_local_rotation(euler_to_rotation(pose.euler));
    object.transform().set_local_scale(pose.scale);
    if (auto components = data.find("components"); components != data.end()) {
      PlaceGuard guard(place_, "components");
      for (size_t i = 0; i < components->size(); ++i) {
        PlaceGuard index(place_, std::to_string(i));
        const json& c = (*components)[i];
        const ComponentType& type = *ComponentRegistry::instance().find(c["type"].get<std::string>());
        std::unique_ptr<Component> component = type.create();
        // The enabled flag and the fields are set before attach, so the object does not receive a
        // half-read component.
        if (auto enabled = c.find("enabled"); enabled != c.end()) component->set_enabled(enabled->get<bool>());
        for (auto field = c.begin(); field != c.end(); ++field) {
          if (is_reserved_component_key(field.key())) continue;
          PlaceGuard f(place_, field.key());
          const FieldInfo& info = *type.field(field.key());
          // An AssetError already names its place and passes through unchanged. Anything else,
          // such as an AudioClipError from a bad sound file, is reworded with the field's expected
          // value and its place, which the guard above still holds.
          try {
            info.read(*component, *field, *this);
          } catch (const AssetError&) {
            throw;
          } catch (const std::exception& e) {
            fail(std::string(info.expected) + " (" + e.what() + ")");
          }
        }
        object.attach(std::move(component), type.steps, &type);
      }
    }
    if (auto children = data.find("children"); children != data.end()) {
      PlaceGuard guard(place_, "children");
      for (size_t i = 0; i < children->size(); ++i) {
        PlaceGuard index(place_, std::to_string(i));
        const json& c = (*children)[i];
        GameObject& child = scene_.create_object(c["name"].get<std::string>(), &object);
        build(child, c);
      }
    }
    // Activity last, so a child's creation never runs ahead of the load.
    if (auto it = data.find("active"); it != data.end()) object.set_active(it->get<bool>());
  }

  Scene& scene_;
  const SceneDocument& document_;
  std::filesystem::path assets_dir_;
  // Shared by run, build and the field readers, and brought back to empty as their guards close.
  Place place_;
  std::vector<Pending> pending_;
  // Roots in file order. The list serves as run's result, as the first place to resolve references
  // and as the list to roll back.
  std::vector<GameObject*> created_roots_;
  std::vector<GameObject*> created_templates_;
};

}  // namespace

// Checks the top level before any object, so a wrong format version is reported ahead of errors
// deeper in the file. The first problem found ends the parse.
SceneDocument parse_scene_text(const std::string& text, const std::string& file_name, bool collect_navigation) {
  SceneDocument document;
  document.file = file_name;
  document.root = parse_json_text(text, file_name);
  const json& root = document.root;
  Place place;
  if (!root.is_object()) fail_at(file_name, place, "expected a scene (an object with \"format\" and \"objects\")");
  for (auto it = root.begin(); it != root.end(); ++it) {
    const std::string& key = it.key();
    if (key != "format" && key != "navigation" && key != "templates" && key != "objects") {
      PlaceGuard guard(place, key);
      fail_at(file_name, place, "unknown key \"" + key + "\" (a scene has format, navigation, templates and objects)");
    }
  }
  auto format = root.find("format");
  if (format == root.end() || !format->is_number_integer() || format->get<int>() != kSceneFormatVersion) {
    PlaceGuard guard(place, "format");
    fail_at(file_name, place, "expected the format version " + std::to_string(kSceneFormatVersion));
  }
  // Without this key document.navigation stays null, which differs from an empty object.
  if (auto nav = root.find("navigation"); nav != root.end()) {
    if (!nav->is_object()) {
      PlaceGuard guard(place, "navigation");
      fail_at(file_name, place, "expected an object of navigation settings");
    }
    document.navigation = *nav;
  }
  // Template names must differ so that a "#name" reference means one thing; root objects may share
  // a name. With "Door" at entries 0 and 3, the error points at /templates/3.
  std::set<std::string> template_names;
  if (auto templates = root.find("templates"); templates != root.end()) {
    PlaceGuard guard(place, "templates");
    if (!templates->is_array()) fail_at(file_name, place, "expected a list of objects");
    for (size_t i = 0; i < templates->size(); ++i) {
      PlaceGuard index(place, std::to_string(i));
      check_object(file_name, place, (*templates)[i], true, Mat4(1.0f), true, nullptr);
      const std::string name = (*templates)[i]["name"].get<std::string>();
      if (!template_names.insert(name).second) fail_at(file_name, place, "a second template named \"" + name + "\"");
    }
  }
  if (auto objects = root.find("objects"); objects != root.end()) {
    PlaceGuard guard(place, "objects");
    if (!objects->is_array()) fail_at(file_name, place, "expected a list of objects");
    for (size_t i = 0; i < objects->size(); ++i) {
      PlaceGuard index(place, std::to_string(i));
      check_object(file_name, place, (*objects)[i], false, Mat4(1.0f), true,
                   collect_navigation ? &document.nav_source : nullptr);
    }
  }
  return document;
}

// Binary mode hands the parser the file's bytes without newline translation. The path doubles as
// the file name in later errors.
SceneDocument parse_scene_file(const std::filesystem::path& path, bool collect_navigation) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw AssetError(path.string(), "", "cannot open the scene file");
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return parse_scene_text(buffer.str(), path.string(), collect_navigation);
}

std::vector<GameObject*> instantiate_scene(Scene& scene, const SceneDocument& document,
                                           const std::filesystem::path& assets_dir) {
  Loader loader(scene, document, assets_dir);
  return loader.run();
}

}  // namespace colony
