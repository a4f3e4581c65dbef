// Feeds arbitrary bytes to the baked-mesh reader, as a damaged or hostile cache file
// would. The first byte chooses the form: even, the rest is the whole file; odd, the
// rest is Detour's data and the fuzzer puts a correct header (with its checksum) in
// front, so that the checks behind the checksum are reached too. A mesh that passes is
// then used as the game would: samples, paths, a crowd walking on it. Anything that
// crashes, reads out of bounds, leaks or hangs is a finding.
//
// With COLONY_NAVMESH_SEEDS=DIR in the environment, it first writes a few good files of
// each form into DIR as a corpus to start from.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/navmesh/nav_crowd.h"
#include "platform/navmesh/nav_mesh.h"
#include "platform/navmesh/nav_mesh_cache.h"

namespace colony::fuzz {
namespace {

constexpr uint64_t kKey = 0x5eedf00dcafe0001ull;
constexpr size_t kHeaderSize = 32;

void add_quad(NavGeometry& g, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
  const auto base = static_cast<uint32_t>(g.vertices.size());
  g.vertices.insert(g.vertices.end(), {a, b, c, d});
  g.indices.insert(g.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void add_floor(NavGeometry& g, float x0, float z0, float x1, float z1, float y) {
  add_quad(g, {x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0});
}

void add_box(NavGeometry& g, glm::vec3 lo, glm::vec3 hi) {
  add_floor(g, lo.x, lo.z, hi.x, hi.z, hi.y);
  add_quad(g, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z});
  add_quad(g, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z});
  add_quad(g, {lo.x, lo.y, hi.z}, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z});
  add_quad(g, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z});
}

std::vector<NavGeometry> seed_levels() {
  std::vector<NavGeometry> levels(3);
  add_floor(levels[0], -10, -10, 10, 10, 0);
  add_floor(levels[1], -10, -10, 10, 10, 0);
  add_box(levels[1], {-2, 0, -2}, {2, 2, 2});
  add_floor(levels[2], -10, -10, 10, 10, 0);
  add_box(levels[2], {-0.25f, 0, -10}, {0.25f, 2, 5});
  add_box(levels[2], {-0.25f, 0, 8}, {0.25f, 2, 10});
  return levels;
}

void write_seeds(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  int n = 0;
  for (const NavGeometry& level : seed_levels()) {
    const auto mesh = NavMesh::build(level, NavMeshSettings{});
    if (!mesh) continue;
    std::vector<uint8_t> file = encode_baked_mesh(*mesh, kKey);
    file.insert(file.begin(), 0);
    std::ofstream(folder / ("file-" + std::to_string(n) + ".bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    std::vector<uint8_t> data = mesh->detour_bytes();
    data.insert(data.begin(), 1);
    std::ofstream(folder / ("data-" + std::to_string(n) + ".bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    ++n;
  }
}

// A correct header in front of the Detour data.
std::vector<uint8_t> wrap(const uint8_t* data, size_t size) {
  // The header of a real file for the same key, then this data with its own checksum.
  NavGeometry level;
  add_floor(level, -5, -5, 5, 5, 0);
  static const std::vector<uint8_t> model = [&] {
    const auto mesh = NavMesh::build(level, NavMeshSettings{});
    return mesh ? encode_baked_mesh(*mesh, kKey) : std::vector<uint8_t>(kHeaderSize);
  }();
  std::vector<uint8_t> file(model.begin(), model.begin() + kHeaderSize);
  const auto data_size = static_cast<uint32_t>(size);
  std::memcpy(file.data() + 12, &data_size, sizeof data_size);
  uint64_t checksum = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < size; ++i) checksum = (checksum ^ data[i]) * 0x100000001b3ull;
  std::memcpy(file.data() + 24, &checksum, sizeof checksum);
  file.insert(file.end(), data, data + size);
  return file;
}

void use(const NavMesh& mesh) {
  const glm::vec3 points[] = {{0, 0, 0}, {-8, 0, -8}, {8, 0.5f, 8}, {0, 2, 0}, {-5, 0, 6}, {30, 0, 0}};
  for (const glm::vec3& p : points) {
    (void)mesh.sample_position(p, 3.0f, kNavAllAreas);
    (void)mesh.sample_position(p, 50.0f, 1u);
  }
  for (const glm::vec3& a : points) {
    for (const glm::vec3& b : points) (void)mesh.find_path(a, b, kNavAllAreas);
  }
  std::vector<glm::vec3> triangles;
  mesh.debug_triangles(triangles);
  NavCrowd crowd(mesh, 4);
  const NavAgentId first = crowd.add_agent(points[1], NavAgentParams{});
  const NavAgentId second = crowd.add_agent(points[2], NavAgentParams{});
  crowd.set_destination(first, points[2]);
  crowd.set_destination(second, points[1]);
  for (int frame = 0; frame < 20; ++frame) {
    crowd.update(0.05f);
    (void)crowd.corners(first);
    (void)crowd.remaining_distance(second);
  }
}

}  // namespace
}  // namespace colony::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("COLONY_NAVMESH_SEEDS")) colony::fuzz::write_seeds(folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace colony;
  if (size == 0) return 0;
  std::vector<uint8_t> file;
  if (data[0] & 1)
    file = fuzz::wrap(data + 1, size - 1);
  else
    file.assign(data + 1, data + size);
  std::string problem;
  const auto mesh = decode_baked_mesh(file.data(), file.size(), fuzz::kKey, NavMeshSettings{}, &problem);
  if (mesh) fuzz::use(*mesh);
  return 0;
}
