#pragma once
// Walkable meshes baked once and read back on later loads. A baked mesh is Detour's own
// data in a file named by its scene and by a hash of everything that shapes it: the
// walkable triangles, the agent settings and the builder's version. A file that is
// missing, stale or damaged is rebuilt (one warning on the debug log), never trusted.
//
// Files are written whole under a temporary name and renamed into place, so programs
// running side by side may share the folder and a reader never sees half a file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/navmesh/nav_mesh.h"

namespace colony {

enum class NavBake {
  Uncached,  // no cache folder: built
  Loaded,    // read from the cache
  Missing,   // no file for the scene: built and stored
  Stale,     // only files of other geometry, settings or builders: built and stored
  Damaged,   // the file could not be read or failed its checks: built and stored
};

struct NavBakeResult {
  std::unique_ptr<NavMesh> mesh;  // nullptr when the geometry gives no mesh
  NavBake how = NavBake::Uncached;
  std::string error;  // why there is no mesh
};

// The hash of everything that shapes a mesh.
uint64_t nav_mesh_key(const NavGeometry& geometry, const NavMeshSettings& settings);

// A baked-mesh file's bytes: a small header (mark, format, key, checksum), then Detour's data.
std::vector<uint8_t> encode_baked_mesh(const NavMesh& mesh, uint64_t key);
// The mesh in a baked-mesh file, when the file is whole and was baked for this key and
// these settings; otherwise nullptr with what is wrong in *problem.
std::unique_ptr<NavMesh> decode_baked_mesh(const uint8_t* data, size_t size, uint64_t key,
                                           const NavMeshSettings& settings, std::string* problem = nullptr);

class NavMeshCache {
 public:
  // Baked meshes live in `folder` (made when first needed); an empty path bakes nothing.
  explicit NavMeshCache(std::filesystem::path folder = {});

  // The scene's mesh: read from its baked file when that is good, else built (and, with
  // a folder, stored for next time). `scene` names the file; any characters but letters,
  // digits, '-' and '_' become '_'. Safe from any thread.
  NavBakeResult load_or_build(std::string_view scene, const NavGeometry& geometry,
                              const NavMeshSettings& settings) const;

  std::filesystem::path file_for(std::string_view scene, uint64_t key) const;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

}  // namespace colony
