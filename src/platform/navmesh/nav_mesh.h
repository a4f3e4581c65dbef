#pragma once
// The walkable surface of a scene, built once from its static geometry and read-only
// afterwards, so the loader may build it on a worker thread and any thread may query it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace colony {

struct NavMeshSettings {
  float agent_radius = 0.5f;
  float agent_height = 2.0f;
  float agent_max_climb = 0.4f;
  float agent_max_slope = 45.0f;  // degrees
  float cell_size = 0.3f;
  float cell_height = 0.2f;
};

// Area ids per triangle: 0 is not walkable; 1 to kNavMaxArea are walkable areas, and
// area a is selected by bit (a - 1) of an area mask, so mask 1 selects area 1, the
// plain walkable ground. An empty list makes every triangle area 1.
struct NavGeometry {
  std::vector<glm::vec3> vertices;
  std::vector<uint32_t> indices;  // three per triangle
  std::vector<uint8_t> areas;
};

inline constexpr uint8_t kNavNotWalkable = 0;
inline constexpr uint8_t kNavWalkable = 1;
inline constexpr uint8_t kNavMaxArea = 16;
inline constexpr uint32_t kNavAllAreas = ~0u;
// How far find_path looks for the mesh around each of its two points.
inline constexpr float kNavPathEndReach = 3.0f;

class NavMesh {
 public:
  struct Impl;

  // nullptr on failure, with the reason in *error when given.
  static std::unique_ptr<NavMesh> build(const NavGeometry& geometry, const NavMeshSettings& settings,
                                        std::string* error = nullptr);
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  // Names this build of the mesh builder: its own revision, the Recast package and its
  // tuning. Two builders with the same version make the same mesh from the same input.
  static std::string builder_version();

  // Detour's own data for the mesh, to keep and read back with from_detour_bytes.
  std::vector<uint8_t> detour_bytes() const;
  // The mesh from bytes that detour_bytes gave for the same settings. The bytes come
  // from a file and may be damaged anywhere, so every count, index and number is checked
  // before Detour reads them: nullptr, with the reason in *error, rather than a mesh
  // that could crash a query.
  static std::unique_ptr<NavMesh> from_detour_bytes(const NavMeshSettings& settings, const uint8_t* data, size_t size,
                                                    std::string* error = nullptr);

  // The nearest mesh point within max_distance (straight 3-D distance) on an area the
  // mask selects.
  std::optional<glm::vec3> sample_position(glm::vec3 point, float max_distance, uint32_t area_mask) const;

  // The corners of the shortest path from `from` to `to` over areas the mask selects:
  // the mesh point nearest `from` first, the mesh point nearest `to` last, each found
  // within kNavPathEndReach. nullopt when either point has no mesh near it or no path
  // joins them (a path that only gets close is no path). Safe from any thread.
  std::optional<std::vector<glm::vec3>> find_path(glm::vec3 from, glm::vec3 to, uint32_t area_mask) const;

  // Replaces out with the mesh's triangles, three points each, for debug drawing.
  void debug_triangles(std::vector<glm::vec3>& out) const;

  const NavMeshSettings& settings() const;
  // The Detour side, for this folder's sources and the benchmark (nav_mesh_detour.h).
  const Impl& impl() const { return *impl_; }

 private:
  explicit NavMesh(std::unique_ptr<Impl> impl);
  // Takes Detour's mesh data (allocated with dtAlloc) in every case.
  static std::unique_ptr<NavMesh> from_detour_data(const NavMeshSettings& settings, unsigned char* data, int data_size,
                                                   std::string* error);
  std::unique_ptr<Impl> impl_;
};

}  // namespace colony
