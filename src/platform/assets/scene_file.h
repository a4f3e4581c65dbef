#pragma once
// Scene files (docs/scene-format.md): parsing and checking, which is safe on the
// loading thread, and creating the objects, which happens on the main thread.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/scene/registry.h"

namespace colony {

class Scene;
class GameObject;

constexpr int kSceneFormatVersion = 1;

struct SceneDocument {  // NOLINT(bugprone-exception-escape): found inside nlohmann::json, not in our members
  std::string file;
  nlohmann::json root;
  nlohmann::json navigation;  // the scene's navigation settings, or null
  NavSource nav_source;       // walkable triangles, when asked for
};

// Reads the file and checks its structure, component types and field names.
// Throws AssetError naming the file and the place.
SceneDocument parse_scene_file(const std::filesystem::path& path, bool collect_navigation);
SceneDocument parse_scene_text(const std::string& text, const std::string& file_name, bool collect_navigation);

// Creates the document's templates and objects in `scene`, reads every field and
// resolves every reference, then runs the creation steps in scene order. On an error
// nothing of the document stays in the scene and AssetError is thrown.
std::vector<GameObject*> instantiate_scene(Scene& scene, const SceneDocument& document,
                                           const std::filesystem::path& assets_dir);

}  // namespace colony
