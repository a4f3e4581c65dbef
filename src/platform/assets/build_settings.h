#pragma once
// assets/build.json: the scenes by build index and the build settings.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace colony {

// Files named by the assets' own data stay inside the assets folder: an absolute path
// or one that climbs out with ".." would let a data file read anything on the machine.
// The normal form of `relative`, or nothing when it leaves the folder (or is empty).
std::optional<std::filesystem::path> path_inside_assets(const std::string& relative);

struct BuildSettings {
  std::filesystem::path assets_dir;
  std::vector<std::string> scenes;  // relative to assets_dir; index = build index
  std::string app_version;
  std::string store_link;
  std::string privacy_policy_link;
  std::string remote_config_source;  // a file under assets_dir, or an http(s) address
  std::map<std::string, std::string>
      ad_ids;  // banner, interstitial, rewarded, video_game, video_interstitial, video_rewarded
  std::map<std::string, std::string> extra;  // any other string setting

  std::filesystem::path scene_path(int build_index) const;
  static BuildSettings load(const std::filesystem::path& assets_dir);
};

}  // namespace colony
