/*
 * Reads build.json into a BuildSettings and turns build indexes into scene paths. Loading checks
 * each value before storing it and throws an AssetError naming the place of the first problem, so
 * a caller never receives half-filled settings. Scene names pass through path_inside_assets and
 * are stored in normal form, which scene_path later joins to the assets folder.
 */
#include "platform/assets/build_settings.h"

#include "platform/assets/asset_error.h"
#include "platform/assets/json_file.h"

namespace colony {

std::optional<std::filesystem::path> path_inside_assets(const std::string& relative) {
  // Works on the text alone, so the file need not exist. Normalizing first leaves any climb at the
  // front: "a/../b.json" becomes "b.json" and passes, while "a/../../b.json" becomes "../b.json"
  // and is refused. "a/.." becomes ".", the folder itself, and is refused too.
  const std::filesystem::path normal = std::filesystem::path(relative).lexically_normal();
  if (relative.empty() || normal.empty() || normal.has_root_path() || normal.has_root_name() ||
      *normal.begin() == ".." || normal == ".")
    return std::nullopt;
  return normal;
}

std::filesystem::path BuildSettings::scene_path(int build_index) const {
  // The negative test comes first, and the size is cast to int so that the comparison is signed.
  if (build_index < 0 || build_index >= static_cast<int>(scenes.size()))
    throw AssetError((assets_dir / "build.json").string(), "/scenes",
                     "no scene with build index " + std::to_string(build_index) + " (the list has " +
                         std::to_string(scenes.size()) + ")");
  return assets_dir / scenes[static_cast<size_t>(build_index)];
}

BuildSettings BuildSettings::load(const std::filesystem::path& assets_dir) {
  const std::filesystem::path file = assets_dir / "build.json";
  const std::string name = file.string();
  const nlohmann::json doc = read_json_file(file);
  if (!doc.is_object()) throw AssetError(name, "/", "expected an object");
  BuildSettings settings;
  settings.assets_dir = assets_dir;
  const auto scenes = doc.find("scenes");
  // An empty list is refused, so loaded settings have at least a scene with build index 0.
  if (scenes == doc.end() || !scenes->is_array() || scenes->empty())
    throw AssetError(name, "/scenes", "expected a list of scene files (build index 0 first)");
  // List order is kept, because the position in the list is the build index.
  for (size_t i = 0; i < scenes->size(); ++i) {
    const std::string place = "/scenes/" + std::to_string(i);
    if (!(*scenes)[i].is_string()) throw AssetError(name, place, "expected a scene file name (a string)");
    const std::string scene = (*scenes)[i].get<std::string>();
    const std::optional<std::filesystem::path> inside = path_inside_assets(scene);
    if (!inside) {
      throw AssetError(name, place,
                       "expected a scene file inside the assets folder (a relative path that stays inside it), "
                       "found \"" +
                           scene + "\"");
    }
    // generic_string writes forward slashes on every platform.
    settings.scenes.push_back(inside->generic_string());
  }
  // The whole settings object is optional; without it the strings and maps stay empty.
  const auto values = doc.find("settings");
  if (values != doc.end()) {
    if (!values->is_object()) throw AssetError(name, "/settings", "expected an object");
    for (auto it = values->begin(); it != values->end(); ++it) {
      const std::string place = "/settings/" + it.key();
      // Handled before the string check below, which would refuse an object.
      if (it.key() == "ads") {
        if (!it->is_object()) throw AssetError(name, place, "expected an object of ad identifiers");
        for (auto ad = it->begin(); ad != it->end(); ++ad) {
          if (!ad->is_string()) throw AssetError(name, place + "/" + ad.key(), "expected a string");
          settings.ad_ids[ad.key()] = ad->get<std::string>();
        }
        continue;
      }
      // Every other setting must be a string; names not matched below are kept in extra.
      if (!it->is_string()) throw AssetError(name, place, "expected a string");
      const std::string value = it->get<std::string>();
      if (it.key() == "app_version")
        settings.app_version = value;
      else if (it.key() == "store_link")
        settings.store_link = value;
      else if (it.key() == "privacy_policy_link")
        settings.privacy_policy_link = value;
      else if (it.key() == "remote_config")
        settings.remote_config_source = value;
      else
        settings.extra[it.key()] = value;
    }
  }
  return settings;
}

}  // namespace colony
