/*
 * Exercises the on-disk cache of baked navigation meshes: storing, loading back, replacing stale
 * or damaged files and refusing inconsistent Detour data. Most tests call load_or_build on a
 * temporary folder, then compare the mesh's triangles, the reported NavBake value and the warnings
 * captured from spdlog. The damage and forgery tables both start from the bytes of a good file,
 * change a copy, and refit the checksum where a change must get past it to the checks behind.
 * Offsets into Detour's arrays come from layout_of, which trusts the counts in the header it
 * reads, so it needs undamaged bytes.
 */
#include "platform/navmesh/nav_mesh_cache.h"

#include <DetourNavMesh.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/navmesh/nav_crowd.h"
#include "platform/navmesh/nav_test_geometry.h"
#include "support/temp_folder.h"

namespace colony {
namespace {

namespace fs = std::filesystem;
using testing::floor_with_box;
using testing::floor_with_gap_wall;

// Collects what the library layer writes to the debug log (the cache's warnings).
class SpdlogCapture {
 public:
  // Adds a sink to the process-wide default logger. The sinks() vector has no lock of its own, so
  // create and destroy a capture only while no other thread is logging.
  SpdlogCapture() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_)) {
    spdlog::default_logger()->sinks().push_back(sink_);
  }
  // The logger holds its own shared_ptr to the sink, so without this removal it would go on
  // writing into stream_ after the capture is gone.
  ~SpdlogCapture() {
    auto& sinks = spdlog::default_logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  // A copied sink_ would still write to the first object's stream_, and both destructors would try
  // to remove it.
  SpdlogCapture(const SpdlogCapture&) = delete;
  SpdlogCapture& operator=(const SpdlogCapture&) = delete;
  // Counts over everything logged since construction; nothing resets it. Tests that make several
  // calls therefore take the count before and after and compare the difference.
  size_t count(const std::string& fragment) const {
    const std::string text = stream_.str();
    size_t n = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
    return n;
  }
  std::string text() const { return stream_.str(); }

 private:
  // Must stay above sink_: the sink keeps a reference to this stream, so the stream has to be
  // built first and destroyed last.
  std::ostringstream stream_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

// A file that cannot be opened gives an empty vector, not an error. Binary mode keeps the platform
// from translating line ends.
std::vector<uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// next load reads it. It creates no folders: an earlier load_or_build must have made the parent.
void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<glm::vec3> triangles_of(const NavMesh& mesh) {
  std::vector<glm::vec3> triangles;
  mesh.debug_triangles(triangles);
  return triangles;
}

// The FNV-1a the file format uses, to damage a file behind its checksum's back.
uint64_t fnv1a(const uint8_t* data, size_t size) {
  // Start value, multiplier and xor-before-multiply order must all match the cache's own checksum,
  // or each refitted file would be refused for its checksum and never reach the check under test.
  // The product wraps modulo 2^64 by design.
  uint64_t value = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < size; ++i) value = (value ^ data[i]) * 0x100000001b3ull;
  return value;
}
// Detour's data begins at byte 32. The eight checksum bytes at 24 to 31 are the last of the
// header, after the mark at 0, the format at 8 and the key at 16 that the damage cases touch.
constexpr size_t kHeaderSize = 32;
constexpr size_t kChecksumAt = 24;

// Sums only the bytes after the header, so a change inside the header leaves the checksum valid.
// Needs at least kHeaderSize bytes; with fewer the subtraction would wrap to a huge size.
void fix_checksum(std::vector<uint8_t>& bytes) {
  const uint64_t sum = fnv1a(bytes.data() + kHeaderSize, bytes.size() - kHeaderSize);
  std::memcpy(bytes.data() + kChecksumAt, &sum, sizeof sum);
}

// Where Detour's arrays start in a baked file, as dtCreateNavMeshData lays them out.
struct TileLayout {
  // These offsets count from the start of the file, the cache's 32-byte header included, so they
  // index the byte vector directly.
  size_t polys;
  size_t detail_meshes;
  size_t detail_tris;
  dtMeshHeader header;
};

// Rounds up to a multiple of four: 12 stays 12, while 13 becomes 16.
size_t align4(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

// Adds up the arrays in their stored order: header, vertices, polygons, links, detail meshes,
// detail vertices, detail triangles. A vertex is three floats, 12 bytes, so with a 100-byte
// dtMeshHeader and 5 vertices the polygons start at 32 + 100 + 60 = 192. Nothing is checked
// against the file's size, and a negative count would turn into a huge offset.
TileLayout layout_of(const std::vector<uint8_t>& file) {
  TileLayout at{};
  // Copied out instead of cast, since a byte vector holds no dtMeshHeader object to point at.
  std::memcpy(&at.header, file.data() + kHeaderSize, sizeof at.header);
  const dtMeshHeader& h = at.header;
  at.polys = kHeaderSize + align4(sizeof(dtMeshHeader)) + align4(12 * static_cast<size_t>(h.vertCount));
  at.detail_meshes = at.polys + align4(sizeof(dtPoly) * h.polyCount) + align4(sizeof(dtLink) * h.maxLinkCount);
  at.detail_tris = at.detail_meshes + align4(sizeof(dtPolyDetail) * h.detailMeshCount) +
                   align4(12 * static_cast<size_t>(h.detailVertCount));
  return at;
}

// GoogleTest makes a new fixture for each test, so no baked file carries over between tests.
// cache() returns a new object on each call, which means a mesh reported as Loaded cannot rest on
// state kept in an earlier cache object.
class NavMeshCacheTest : public ::testing::Test {
 protected:
  fs::path folder() const { return temp_.path() / "navmesh"; }
  NavMeshCache cache() const { return NavMeshCache(folder()); }
  // Follows the current geometry_ and settings_ through the key. A test that changes its input has
  // to call file_for with its own key instead.
  fs::path file() const { return cache().file_for("level", nav_mesh_key(geometry_, settings_)); }

  test::TempFolder temp_;
  NavGeometry geometry_ = floor_with_gap_wall();
  NavMeshSettings settings_;
};

TEST_F(NavMeshCacheTest, BuildsAndStoresOnceThenLoadsTheSameMesh) {
  SpdlogCapture log;
  NavBakeResult first = cache().load_or_build("level", geometry_, settings_);
  ASSERT_NE(first.mesh, nullptr) << first.error;
  EXPECT_EQ(first.how, NavBake::Missing);
  // The first bake warns once about the missing file. The count must still be 1 after the second
  // call, which shows that a load adds nothing.
  EXPECT_EQ(log.count("navigation mesh cache"), 1u) << log.text();
  ASSERT_TRUE(fs::exists(file()));

  NavBakeResult second = cache().load_or_build("level", geometry_, settings_);
  ASSERT_NE(second.mesh, nullptr) << second.error;
  EXPECT_EQ(second.how, NavBake::Loaded);
  EXPECT_EQ(log.count("navigation mesh cache"), 1u) << "a good file loads quietly\n" << log.text();
  // Exact float comparison: the stored mesh has to come back bit for bit, not merely close.
  EXPECT_EQ(triangles_of(*second.mesh), triangles_of(*first.mesh));
  EXPECT_EQ(second.mesh->settings().agent_radius, settings_.agent_radius);
}

TEST_F(NavMeshCacheTest, WithoutAFolderItOnlyBuilds) {
  SpdlogCapture log;
  NavBakeResult result = NavMeshCache().load_or_build("level", geometry_, settings_);
  ASSERT_NE(result.mesh, nullptr);
  EXPECT_EQ(result.how, NavBake::Uncached);
  EXPECT_EQ(log.count("navigation mesh cache"), 0u);
  EXPECT_FALSE(fs::exists(folder()));
}

// A baked mesh answers every question as the mesh built fresh from the same input.
TEST_F(NavMeshCacheTest, BakedMeshGivesTheSamePathsAsAFreshBuild) {
  // Both levels use the scene name "paths", so the second level's bake also replaces the file of
  // the first.
  const NavGeometry levels[] = {floor_with_gap_wall(), floor_with_box()};
  for (const NavGeometry& geometry : levels) {
    ASSERT_NE(cache().load_or_build("paths", geometry, settings_).mesh, nullptr);
    NavBakeResult baked = cache().load_or_build("paths", geometry, settings_);
    // Without this check the loops below could be comparing two fresh builds, which would say
    // nothing about the file.
    ASSERT_EQ(baked.how, NavBake::Loaded);
    const std::unique_ptr<NavMesh> fresh = NavMesh::build(geometry, settings_);
    ASSERT_NE(fresh, nullptr);
    // Covers 35 starts: x from -9 to 9 in steps of 3, z from -9 to 9 in steps of 4.5. Each target
    // is the start turned a quarter and pulled inwards, so (-9, -9) heads for (8.1, -7.2). Starts
    // with no path count too, since two empty results compare equal and one empty result does not.
    for (int i = 0; i <= 6; ++i) {
      for (int k = 0; k <= 4; ++k) {
        const float x0 = -9.0f + 3.0f * static_cast<float>(i);
        const float z0 = -9.0f + 4.5f * static_cast<float>(k);
        const glm::vec3 from{x0, 0.0f, z0};
        const glm::vec3 to{-z0 * 0.9f, 0.0f, x0 * 0.8f};
        ASSERT_EQ(baked.mesh->find_path(from, to, kNavAllAreas), fresh->find_path(from, to, kNavAllAreas))
            << x0 << ", " << z0;
        // Asks from a point 1 above and slightly beside the grid point, so the answer needs a real
        // projection onto the surface.
        ASSERT_EQ(baked.mesh->sample_position(from + glm::vec3(0.3f, 1.0f, 0.2f), 2.0f, kNavAllAreas),
                  fresh->sample_position(from + glm::vec3(0.3f, 1.0f, 0.2f), 2.0f, kNavAllAreas));
      }
    }
    // A crowd walks both alike, frame by frame.
    NavCrowd on_baked(*baked.mesh, 4);
    NavCrowd on_fresh(*fresh, 4);
    const NavAgentId a = on_baked.add_agent({-6, 0, -6}, {});
    const NavAgentId b = on_fresh.add_agent({-6, 0, -6}, {});
    ASSERT_TRUE(on_baked.set_destination(a, {6, 0, 6}) && on_fresh.set_destination(b, {6, 0, 6}));
    // Five seconds at 60 steps a second. Any difference in steering would carry into later
    // positions, and the assertion stops at the first frame where it shows.
    for (int frame = 0; frame < 300; ++frame) {
      on_baked.update(1.0f / 60.0f);
      on_fresh.update(1.0f / 60.0f);
      ASSERT_EQ(on_baked.position(a), on_fresh.position(b)) << "frame " << frame;
    }
  }
}

// spoil receives the whole file, header included, and may resize it. Nothing refits the checksum
// afterwards, so a case that wants to get past it calls fix_checksum itself.
struct DamageCase {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> spoil;
  const char* problem;  // part of the warning
};

// Goes through load_or_build, so each case shows the whole course: one warning, a rebuilt mesh and
// a replaced file. The forgery test further down calls the decoder alone.
TEST_F(NavMeshCacheTest, DamagedFileIsRebuiltWithOneWarningAndReplaced) {
  // The expected texts also pin the order of the checks: a file cut in half no longer fits its
  // checksum either, yet it must be reported for its length.
  const DamageCase cases[] = {
      {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, "shorter than its header"},
      {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }, "bytes of mesh"},
      {"cut inside the header", [](std::vector<uint8_t>& b) { b.resize(20); }, "shorter than its header"},
      {"not ours", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "not a baked navigation mesh"},
      {"other format", [](std::vector<uint8_t>& b) { b[8] = 9; }, "another format"},
      {"key changed inside", [](std::vector<uint8_t>& b) { b[16] ^= 1; }, "other geometry"},
      {"a byte flipped", [](std::vector<uint8_t>& b) { b[b.size() / 2] ^= 0x40; }, "checksum"},
      {"one byte more", [](std::vector<uint8_t>& b) { b.push_back(0); }, "bytes of mesh"},
      // Damage the checksum does not see: Detour's data must be checked itself.
      {"Detour's mark, checksum fixed",
       [](std::vector<uint8_t>& b) {
         // The first byte of Detour's own header. Xor with a nonzero value changes a byte whatever
         // it held, so the case can never turn into a good file by chance.
         b[kHeaderSize] ^= 0xff;
         fix_checksum(b);
       },
       "Detour's mark"},
      {"a polygon count, checksum fixed",
       [](std::vector<uint8_t>& b) {
         b[kHeaderSize + 24] ^= 0x7f;  // dtMeshHeader::polyCount
         fix_checksum(b);
       },
       "fails its checks"},
      {"every mesh byte after the header scrambled, checksum fixed",
       [](std::vector<uint8_t>& b) {
         // Starts at 132, right behind the 100-byte dtMeshHeader, so the counts stay believable
         // and only the arrays are wrong. Adding the position keeps runs of equal bytes from
         // staying equal: a zero at 132 becomes 132, a zero at 133 becomes 133.
         for (size_t i = kHeaderSize + 100; i < b.size(); ++i) b[i] = static_cast<uint8_t>(b[i] * 7 + i);
         fix_checksum(b);
       },
       "fails its checks"},
      // What a forged file needs to crash or hang Detour's queries.
      {"detail triangles without outer edges, checksum fixed",
       [](std::vector<uint8_t>& b) {
         const TileLayout at = layout_of(b);
         // A detail triangle is four bytes: three vertex numbers, then flags telling which edges
         // lie on the polygon's outline. Clearing the fourth byte leaves valid vertices but no
         // outline edge.
         for (int t = 0; t < at.header.detailTriCount; ++t) b[at.detail_tris + 4 * static_cast<size_t>(t) + 3] = 0;
         fix_checksum(b);
       },
       "without an outline"},
      {"a neighbour that does not name the polygon back, checksum fixed",
       [](std::vector<uint8_t>& b) {
         const TileLayout at = layout_of(b);
         // Looks for the first edge shared with another polygon. neis holds the neighbour's index
         // plus one, zero marks a border, and DT_EXT_LINK an edge to another tile. In polygon 3, a
         // value of 5 (polygon 4) would become 4, polygon 3 itself. Without such an edge the bytes
         // stay good, and the test would fail on NavBake::Damaged.
         for (int p = 0; p < at.header.polyCount; ++p) {
           dtPoly poly;
           std::memcpy(&poly, b.data() + at.polys + sizeof(dtPoly) * p, sizeof poly);
           for (int j = 0; j < poly.vertCount; ++j) {
             if (poly.neis[j] != 0 && !(poly.neis[j] & DT_EXT_LINK)) {
               poly.neis[j] = static_cast<unsigned short>(p + 1);  // itself
               std::memcpy(b.data() + at.polys + sizeof(dtPoly) * p, &poly, sizeof poly);
               fix_checksum(b);
               return;
             }
           }
         }
       },
       "at odds"},
  };
  SpdlogCapture log;
  // This bake creates the folder and the file that the loop overwrites. Its bytes are the
  // reference for each repaired file, while the expected triangles come from a build that bypasses
  // the cache.
  ASSERT_NE(cache().load_or_build("level", geometry_, settings_).mesh, nullptr);
  const std::vector<uint8_t> good = read_bytes(file());
  const std::vector<glm::vec3> expected = triangles_of(*NavMesh::build(geometry_, settings_));
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    c.spoil(bytes);
    write_bytes(file(), bytes);
    // Both counts are needed as baselines: the bake above has already logged a warning, and texts
    // such as "fails its checks" are shared by several cases.
    const size_t before = log.count("navigation mesh cache");
    const size_t problems_before = log.count(c.problem);
    NavBakeResult result = cache().load_or_build("level", geometry_, settings_);
    ASSERT_NE(result.mesh, nullptr) << result.error;
    EXPECT_EQ(result.how, NavBake::Damaged);
    EXPECT_EQ(log.count("navigation mesh cache") - before, 1u) << log.text();
    EXPECT_EQ(log.count(c.problem) - problems_before, 1u) << log.text();
    EXPECT_NE(log.text().find(file().string()), std::string::npos) << "the warning names the file";
    EXPECT_EQ(triangles_of(*result.mesh), expected);
    // Demands the same bytes, not just an equal mesh, so building and encoding must be
    // deterministic, down to any padding written to the file.
    EXPECT_EQ(read_bytes(file()), good) << "the file is baked again";
  }
}

// Detour trusts its data: each of these would make a query read or write out of bounds,
// divide by zero or loop. The checksum is made to fit, as a forged file's would be.
struct ForgeryCase {
  // forge gets the offsets of the good file and need not care about the checksum, which the loop
  // refits after each case.
  const char* name;
  std::function<void(std::vector<uint8_t>&, const TileLayout&)> forge;
  const char* problem;
};

// The type of value decides how many bytes are written. Callers cast to the field's exact type: a
// plain int poked into a 16-bit vertex index would overwrite the next index as well. There is no
// bounds check.
template <class T>
void poke(std::vector<uint8_t>& b, size_t at, T value) {
  std::memcpy(b.data() + at, &value, sizeof value);
}

// Turns an offset within dtMeshHeader into one within the file: polyCount, at 24, is found at 56.
size_t header_field(size_t offset) { return kHeaderSize + offset; }

TEST_F(NavMeshCacheTest, ForgedDetourDataIsRefusedFieldByField) {
  // The vertices end exactly at at.polys, because 12-byte entries need no padding. Stepping back
  // 12 bytes per vertex and adding 4 therefore lands on the first vertex's y.
  const ForgeryCase cases[] = {
      {"another Detour version", [](auto& b, auto&) { poke(b, header_field(offsetof(dtMeshHeader, version)), 6); },
       "another Detour version"},
      {"a second tile", [](auto& b, auto&) { poke(b, header_field(offsetof(dtMeshHeader, x)), 1); }, "single tile"},
      {"a negative count", [](auto& b, auto&) { poke(b, header_field(offsetof(dtMeshHeader, vertCount)), -4); },
       "count out of range"},
      {"no room for links", [](auto& b, auto&) { poke(b, header_field(offsetof(dtMeshHeader, maxLinkCount)), 0); },
       "no room for links"},
      {"an off-mesh link", [](auto& b, auto&) { poke(b, header_field(offsetof(dtMeshHeader, offMeshConCount)), 1); },
       "off-mesh"},
      {"fewer detail meshes than polygons",
       [](auto& b, auto& at) {
         poke(b, header_field(offsetof(dtMeshHeader, detailMeshCount)), at.header.detailMeshCount - 1);
       },
       "detail mesh count"},
      {"too many tree nodes",
       [](auto& b, auto& at) {
         // One more than twice the polygon count, the room Detour's builder reserves for the tree.
         poke(b, header_field(offsetof(dtMeshHeader, bvNodeCount)), 2 * at.header.polyCount + 1);
       },
       "more tree nodes"},
      {"other agent settings",
       [](auto& b, auto&) { poke(b, header_field(offsetof(dtMeshHeader, walkableRadius)), 0.7f); },
       "other agent settings"},
      {"bounds not a number",
       [](auto& b, auto&) { poke(b, header_field(offsetof(dtMeshHeader, bmin)), std::nanf("")); }, "bad bounds"},
      {"bounds inside out", [](auto& b, auto&) { poke(b, header_field(offsetof(dtMeshHeader, bmax)), -1e5f); },
       "bad bounds"},
      {"a flat bounding box",
       [](auto& b, auto& at) { poke(b, header_field(offsetof(dtMeshHeader, bmax) + 8), at.header.bmin[2]); },
       "flat bounding box"},
      {"no tree scale", [](auto& b, auto&) { poke(b, header_field(offsetof(dtMeshHeader, bvQuantFactor)), 0.0f); },
       "tree scale"},
      {"more vertices than the bytes hold",
       [](auto& b, auto& at) { poke(b, header_field(offsetof(dtMeshHeader, vertCount)), at.header.vertCount + 1); },
       "for its counts"},
      {"a vertex not a number",
       [](auto& b, auto& at) { poke(b, at.polys - 12 * static_cast<size_t>(at.header.vertCount) + 4, INFINITY); },
       "not a finite point"},
      {"a polygon naming a vertex past the end",
       [](auto& b, auto& at) {
         // Vertex numbers start at zero, so the count itself is the first one out of range.
         poke(b, at.polys + offsetof(dtPoly, verts), static_cast<unsigned short>(at.header.vertCount));
       },
       "vertex past the end"},
      {"a polygon of seven sides",
       [](auto& b, auto& at) { poke(b, at.polys + offsetof(dtPoly, vertCount), static_cast<unsigned char>(7)); },
       "of bad size"},
      {"a neighbour past the end",
       [](auto& b, auto& at) {
         // Neighbours are stored plus one, so with 10 polygons the value 10 still names the last
         // one and 11 is the first out of range.
         poke(b, at.polys + offsetof(dtPoly, neis), static_cast<unsigned short>(at.header.polyCount + 1));
       },
       "neighbour past the end"},
      {"detail vertices past the end",
       [](auto& b, auto& at) { poke(b, at.detail_meshes + offsetof(dtPolyDetail, vertBase), 1000000u); },
       "past the end"},
      {"a detail triangle naming a vertex past the end", [](auto& b, auto& at) { b[at.detail_tris] = 200; },
       "naming a vertex past the end"},
      {"a polygon turned inside out",
       [](auto& b, auto& at) {
         // The last polygon, so that the others are checked first and pass.
         const size_t last = at.polys + sizeof(dtPoly) * (static_cast<size_t>(at.header.polyCount) - 1);
         // Reversing the used corners flips the winding while each vertex number stays valid, so
         // only a check of the polygon's shape can refuse it.
         dtPoly poly;
         std::memcpy(&poly, b.data() + last, sizeof poly);
         std::reverse(poly.verts, poly.verts + poly.vertCount);
         std::memcpy(b.data() + last, &poly, sizeof poly);
       },
       "folded over"},
      {"a tree node past the polygons",
       [](auto& b, auto& at) { poke(b, b.size() - sizeof(dtBVNode) + offsetof(dtBVNode, i), at.header.polyCount); },
       "tree node out of range"},
      {"a tree node skipping past the end",
       [](auto& b, auto& at) {
         // The tree is the last array in the file, as there are no off-mesh links, so its last
         // node ends at b.size(). A negative i tells a query how many nodes to skip: in a tree of
         // 8 nodes this writes -9, more than the whole tree.
         poke(b, b.size() - sizeof(dtBVNode) + offsetof(dtBVNode, i), -at.header.bvNodeCount - 1);
       },
       "tree node out of range"},
  };
  ASSERT_NE(cache().load_or_build("level", geometry_, settings_).mesh, nullptr);
  const std::vector<uint8_t> good = read_bytes(file());
  const uint64_t key = nav_mesh_key(geometry_, settings_);
  // The control: the untouched bytes decode, so a refusal in the loop comes from the forged field.
  ASSERT_NE(decode_baked_mesh(good.data(), good.size(), key, settings_), nullptr);
  const TileLayout at = layout_of(good);
  // The tree cases edit the last sizeof(dtBVNode) bytes; with no tree they would hit another array
  // instead.
  ASSERT_GT(at.header.bvNodeCount, 0);
  for (const ForgeryCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    c.forge(bytes, at);
    fix_checksum(bytes);
    std::string problem;
    EXPECT_EQ(decode_baked_mesh(bytes.data(), bytes.size(), key, settings_, &problem), nullptr);
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
}

TEST_F(NavMeshCacheTest, OtherInputIsAnotherFileAndTheOldOneGoes) {
  SpdlogCapture log;
  ASSERT_NE(cache().load_or_build("level", geometry_, settings_).mesh, nullptr);
  const fs::path old_file = file();
  // Same input under a second scene name. This file has to survive all the replacements of "level"
  // below.
  ASSERT_NE(cache().load_or_build("other", geometry_, settings_).mesh, nullptr) << "another scene";

  struct Change {
    const char* name;
    std::function<void(NavGeometry&, NavMeshSettings&)> apply;
  };
  // Each change is applied to a copy of the fixture's input, not on top of the one before. The
  // file it finds on disk is therefore the one the previous entry left.
  const Change changes[] = {
      {"a vertex moved", [](NavGeometry& g, NavMeshSettings&) { g.vertices[5].x += 0.01f; }},
      {"a triangle's area", [](NavGeometry& g, NavMeshSettings&) { g.areas[0] = 2; }},
      {"agent radius", [](NavGeometry&, NavMeshSettings& s) { s.agent_radius = 0.6f; }},
      {"agent height", [](NavGeometry&, NavMeshSettings& s) { s.agent_height = 1.9f; }},
      {"climb", [](NavGeometry&, NavMeshSettings& s) { s.agent_max_climb = 0.3f; }},
      {"slope", [](NavGeometry&, NavMeshSettings& s) { s.agent_max_slope = 40.0f; }},
      {"cell size", [](NavGeometry&, NavMeshSettings& s) { s.cell_size = 0.25f; }},
      {"cell height", [](NavGeometry&, NavMeshSettings& s) { s.cell_height = 0.15f; }},
  };
  fs::path previous = old_file;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    NavGeometry geometry = geometry_;
    NavMeshSettings settings = settings_;
    change.apply(geometry, settings);
    const size_t before = log.count("navigation mesh cache");
    NavBakeResult result = cache().load_or_build("level", geometry, settings);
    ASSERT_NE(result.mesh, nullptr);
    EXPECT_EQ(result.how, NavBake::Stale);
    EXPECT_EQ(log.count("navigation mesh cache") - before, 1u);
    // Checked against an uncached build of the changed input, which would expose a mesh taken from
    // the old file.
    EXPECT_EQ(triangles_of(*result.mesh), triangles_of(*NavMesh::build(geometry, settings)));
    const fs::path now = cache().file_for("level", nav_mesh_key(geometry, settings));
    EXPECT_NE(now, previous);
    EXPECT_TRUE(fs::exists(now));
    EXPECT_FALSE(fs::exists(previous)) << "one baked file per scene";
    previous = now;
  }
  EXPECT_TRUE(fs::exists(cache().file_for("other", nav_mesh_key(geometry_, settings_))))
      << "another scene's file stays";
}

TEST_F(NavMeshCacheTest, AFolderThatCannotBeWrittenStillGivesTheMesh) {
  // A plain file where the folder should be: no one can write there, root included.
  temp_.write("navmesh", "a file, not a folder");
  SpdlogCapture log;
  NavBakeResult result = cache().load_or_build("level", geometry_, settings_);
  ASSERT_NE(result.mesh, nullptr) << result.error;
  // Storing must fail here, and the caller still gets its mesh; the log is where the failure
  // shows.
  EXPECT_NE(log.text().find("until it can be stored"), std::string::npos) << log.text();
  EXPECT_EQ(triangles_of(*result.mesh), triangles_of(*NavMesh::build(geometry_, settings_)));
}

TEST_F(NavMeshCacheTest, SceneNamesCannotLeaveTheFolder) {
  // Dots and slashes each become an underscore: the six characters of "../../" give six, and the
  // slash before "passwd" one more. Only the path is computed, so any key will do.
  const fs::path path = cache().file_for("../../etc/passwd", 1);
  EXPECT_EQ(path.parent_path(), folder());
  EXPECT_EQ(path.filename().string().find('/'), std::string::npos);
  // rfind with position 0 can only match at the very start, which makes this a prefix test.
  EXPECT_EQ(path.filename().string().rfind("______etc_passwd-", 0), 0u) << path;
}

TEST_F(NavMeshCacheTest, GeometryThatGivesNoMeshIsReportedAndNotStored) {
  NavGeometry nothing = geometry_;
  // The triangles stay valid, so the input passes the checks and the build fails only because no
  // surface is left.
  nothing.areas.assign(nothing.areas.size(), kNavNotWalkable);
  SpdlogCapture log;
  NavBakeResult result = cache().load_or_build("level", nothing, settings_);
  EXPECT_EQ(result.mesh, nullptr);
  EXPECT_NE(result.error.find("no walkable surface"), std::string::npos) << result.error;
  EXPECT_FALSE(fs::exists(cache().file_for("level", nav_mesh_key(nothing, settings_))));
}

}  // namespace
}  // namespace colony
