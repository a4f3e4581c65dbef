/*
 * Runs Recast over a triangle mesh to produce one Detour tile, or loads such a tile from stored
 * bytes, and answers nearest-point and path questions on it. Both ways in meet in
 * from_detour_data, which creates the Detour mesh and two query objects; stored bytes first pass
 * check_tile, because Detour follows their indices without checking them. Failures write a message
 * through fail and give a null mesh. Point lookups share one query object and take no lock, while
 * find_path locks a mutex around the second, whose search nodes are overwritten by each search.
 * Positions are snapped to the mesh before any path search.
 */
#include "platform/navmesh/nav_mesh.h"

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include <glm/geometric.hpp>

#include "platform/navmesh/nav_mesh_detour.h"

namespace colony {

namespace {

// build passes &vertices[0].x as one long float array, and the lookups pass &point.x as three
// floats. Padding inside vec3 would shift every coordinate after the first vertex.
static_assert(sizeof(glm::vec3) == 3 * sizeof(float), "vertices are passed to Recast as packed floats");

// This and the constants down to kDetailSampleMaxError shape the baked mesh, so builder_version
// lists their values. A new constant that changes the result has to be added there too, or old
// baked meshes keep the same version text.
constexpr int kMaxVertsPerPoly = 6;
constexpr float kMaxEdgeLength = 12.0f;  // world units
constexpr float kMaxSimplificationError = 1.3f;
constexpr int kMinRegionSize = 8;              // cells per side; smaller islands are dropped
constexpr int kMergeRegionSize = 20;           // cells per side
constexpr float kDetailSampleDistance = 6.0f;  // in cells
constexpr float kDetailSampleMaxError = 1.0f;  // in cell heights
// Compared with width times height, not with each side: 8192 x 2048 cells is exactly at the limit
// and passes.
constexpr long long kMaxGridCells = 4096LL * 4096LL;
// Raise when the build changes in a way the constants above do not show: baked meshes
// of the old builder are then rebuilt.
constexpr int kBuilderRevision = 1;
constexpr int kQueryNodes = 64;  // sample_position needs no search nodes; Detour wants some
// Enough for a path across the largest level, polygon by polygon.
constexpr int kPathNodes = 4096;
// A longer route is cut off after this many polygons. find_path then sees that the last polygon is
// not the end polygon and reports no path, rather than returning half of one.
constexpr int kMaxPathPolygons = 2048;

// Keeps Recast's error lines so a failed step can say why.
class BuildContext final : public rcContext {
 public:
  // Holds one message at a time: a later error replaces an earlier one. It stays empty when a step
  // fails without logging, which step_failed allows for.
  std::string last_error;

 protected:
  void doLog(const rcLogCategory category, const char* message, const int length) override {
    if (category == RC_LOG_ERROR) last_error.assign(message, static_cast<size_t>(length));
  }
};

// Recast objects come from Recast's own allocator, so each type needs its matching free function
// instead of delete. With these deleters, an early return from build releases whatever the
// finished steps have made.
struct HeightfieldDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactHeightfieldDeleter {
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourSetDeleter {
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct PolyMeshDetailDeleter {
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// The result is false whatever happens, so a checking function can write "return fail(...)".
// Functions that return a pointer call it for the message and return null themselves. A null error
// means that the caller does not want the text.
bool fail(std::string* error, std::string message) {
  if (error) *error = "navigation mesh: " + std::move(message);
  return false;
}

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The comparisons are written as !(value > 0) rather than value <= 0 because every comparison with
// NaN is false: the negated form rejects NaN, the plain one would let it through. build divides by
// cell_size and cell_height, so zero must not get past here.
bool check_settings(const NavMeshSettings& s, std::string* error) {
  const struct {
    std::string_view name;
    float value;
  } positive[] = {{"agent_radius", s.agent_radius},
                  {"agent_height", s.agent_height},
                  {"cell_size", s.cell_size},
                  {"cell_height", s.cell_height}};
  for (const auto& field : positive) {
    if (!(field.value > 0.0f) || !std::isfinite(field.value)) {
      return fail(error, "setting " + std::string(field.name) + " is " + std::to_string(field.value) +
                             ", expected a number greater than 0");
    }
  }
  if (!(s.agent_max_climb >= 0.0f) || !std::isfinite(s.agent_max_climb)) {
    return fail(
        error, "setting agent_max_climb is " + std::to_string(s.agent_max_climb) + ", expected a number of at least 0");
  }
  // No separate finiteness test is needed, since neither NaN nor infinity lies in this range.
  if (!(s.agent_max_slope >= 0.0f && s.agent_max_slope < 90.0f)) {
    return fail(error, "setting agent_max_slope is " + std::to_string(s.agent_max_slope) +
                           ", expected degrees from 0 up to (not including) 90");
  }
  return true;
}

// The order matters: the counts are checked before the loops that rely on them. Areas may be
// absent altogether, but if present there must be one per triangle, because Recast reads the array
// by triangle index.
bool check_geometry(const NavGeometry& g, std::string* error) {
  if (g.vertices.empty() || g.indices.empty()) {
    return fail(error, "the geometry is empty (" + std::to_string(g.vertices.size()) + " vertices, " +
                           std::to_string(g.indices.size()) + " indices), expected at least one triangle");
  }
  if (g.indices.size() % 3 != 0) {
    return fail(error,
                "the geometry has " + std::to_string(g.indices.size()) + " indices, expected three per triangle");
  }
  // Recast addresses vertex i as float 3 * i in int arithmetic, so three times the count has to
  // fit an int. The limit also lets build narrow the indices to int without loss, as each one is
  // below the vertex count.
  if (g.vertices.size() > static_cast<size_t>(std::numeric_limits<int>::max() / 3)) {
    return fail(error, "the geometry has too many vertices (" + std::to_string(g.vertices.size()) + ")");
  }
  const size_t triangles = g.indices.size() / 3;
  if (!g.areas.empty() && g.areas.size() != triangles) {
    return fail(error, "the geometry has " + std::to_string(g.areas.size()) + " area ids for " +
                           std::to_string(triangles) + " triangles, expected one per triangle (or none)");
  }
  for (size_t i = 0; i < g.vertices.size(); ++i) {
    if (!finite(g.vertices[i])) return fail(error, "vertex " + std::to_string(i) + " is not a finite point");
  }
  for (size_t i = 0; i < g.indices.size(); ++i) {
    if (g.indices[i] >= g.vertices.size()) {
      return fail(error, "triangle " + std::to_string(i / 3) + " refers to vertex " + std::to_string(g.indices[i]) +
                             ", expected an index below " + std::to_string(g.vertices.size()));
    }
  }
  for (size_t i = 0; i < g.areas.size(); ++i) {
    if (g.areas[i] > kNavMaxArea) {
      return fail(error, "triangle " + std::to_string(i) + " has area id " + std::to_string(g.areas[i]) +
                             ", expected 0 (not walkable) to " + std::to_string(kNavMaxArea));
    }
  }
  return true;
}

// Rounds up to a multiple of four, as Detour does between the sections of a tile: 5 becomes 8, and
// 8 stays 8.
size_t align4(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

// Checks Detour tile data as dtCreateNavMeshData lays it out, single tile, no off-mesh
// links, so that nothing Detour does with it reads or writes outside it. Detour itself
// checks the magic and version only.
bool check_tile(const uint8_t* data, size_t size, const NavMeshSettings& settings, std::string* error) {
  const auto bad = [&](const std::string& what) { return fail(error, "the Detour data " + what); };
  if (size < sizeof(dtMeshHeader)) return bad("is shorter than its header");
  if (size > static_cast<size_t>(std::numeric_limits<int>::max())) return bad("is too long");
  dtMeshHeader h;
  // The header comes first because its counts decide where every later section starts. Nothing
  // else is read until those counts are known to be in range and to add up to the given size.
  std::memcpy(&h, data, sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC) return bad("does not start with Detour's mark");
  if (h.version != DT_NAVMESH_VERSION) return bad("is of another Detour version (" + std::to_string(h.version) + ")");
  if (h.x != 0 || h.y != 0 || h.layer != 0) return bad("is not a single tile");
  // About 16.7 million. The cap keeps int expressions such as 2 * polyCount below from
  // overflowing.
  constexpr int kMaxCount = 1 << 24;
  const int counts[] = {h.polyCount,       h.vertCount,      h.maxLinkCount, h.detailMeshCount,
                        h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
  for (int count : counts) {
    if (count < 0 || count > kMaxCount) return bad("has a count out of range (" + std::to_string(count) + ")");
  }
  if (h.polyCount == 0 || h.vertCount < 3) return bad("has no polygons");
  // On loading, Detour chains the link slots into a free list and writes to slot maxLinkCount - 1,
  // which with no slots would lie before the array.
  if (h.maxLinkCount == 0) return bad("has no room for links");
  if (h.offMeshConCount != 0 || h.offMeshBase != h.polyCount) return bad("has off-mesh links, which we never make");
  if (h.detailMeshCount != h.polyCount) return bad("has a detail mesh count unlike its polygon count");
  // A binary tree with one polygon per leaf has 2n - 1 nodes: 10 polygons need 19, within the
  // limit of 20. Zero nodes is accepted as well, for data without a tree.
  if (h.bvNodeCount > 2 * h.polyCount) return bad("has more tree nodes than its polygons need");
  // The agent settings are part of what the data was built for.
  if (h.walkableHeight != settings.agent_height || h.walkableRadius != settings.agent_radius ||
      h.walkableClimb != settings.agent_max_climb) {
    return bad("was built for other agent settings");
  }
  constexpr float kMaxExtent = 1e6f;
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(h.bmin[i]) || !std::isfinite(h.bmax[i]) || !(h.bmin[i] <= h.bmax[i]) ||
        std::abs(h.bmin[i]) > kMaxExtent || std::abs(h.bmax[i]) > kMaxExtent) {
      return bad("has bad bounds");
    }
  }
  // dtNavMesh divides by the tile's width and depth.
  if (!(h.bmax[0] - h.bmin[0] > 1e-3f) || !(h.bmax[2] - h.bmin[2] > 1e-3f)) return bad("has a flat bounding box");
  if (!std::isfinite(h.bvQuantFactor) || !(h.bvQuantFactor > 0.0f)) return bad("has a bad tree scale");

  const auto n = [](int count) { return static_cast<size_t>(count); };
  // The sections are listed in the order in which they lie in the tile, each padded to four bytes.
  // The total must equal the size exactly, so the copies below cannot run past the end of the
  // data.
  const size_t header_size = align4(sizeof(dtMeshHeader));
  const size_t verts_size = align4(sizeof(float) * 3 * n(h.vertCount));
  const size_t polys_size = align4(sizeof(dtPoly) * n(h.polyCount));
  const size_t links_size = align4(sizeof(dtLink) * n(h.maxLinkCount));
  const size_t detail_meshes_size = align4(sizeof(dtPolyDetail) * n(h.detailMeshCount));
  const size_t detail_verts_size = align4(sizeof(float) * 3 * n(h.detailVertCount));
  const size_t detail_tris_size = align4(4 * n(h.detailTriCount));
  const size_t tree_size = align4(sizeof(dtBVNode) * n(h.bvNodeCount));
  const size_t expected = header_size + verts_size + polys_size + links_size + detail_meshes_size + detail_verts_size +
                          detail_tris_size + tree_size;
  if (size != expected) {
    return bad("is " + std::to_string(size) + " bytes, expected " + std::to_string(expected) + " for its counts");
  }

  // Copies, so that nothing depends on how the bytes are aligned.
  const uint8_t* at = data + header_size;
  // Copies count items, then moves on by stride, which is the padded section size and may be
  // larger than what was copied. The calls have to follow the order of the sections, since each
  // one starts where the previous one stopped.
  const auto take = [&at](auto& items, size_t count, size_t stride) {
    items.resize(count);
    if (count > 0) std::memcpy(items.data(), at, sizeof(items[0]) * count);
    at += stride;
  };
  std::vector<float> verts;
  take(verts, 3 * n(h.vertCount), verts_size);
  std::vector<dtPoly> polys;
  take(polys, n(h.polyCount), polys_size + links_size);  // links are made anew when Detour loads the tile
  std::vector<dtPolyDetail> details;
  take(details, n(h.detailMeshCount), detail_meshes_size);
  std::vector<float> detail_verts;
  take(detail_verts, 3 * n(h.detailVertCount), detail_verts_size);
  std::vector<uint8_t> detail_tris;
  take(detail_tris, 4 * n(h.detailTriCount), detail_tris_size);
  std::vector<dtBVNode> tree;
  take(tree, n(h.bvNodeCount), tree_size);

  for (float v : verts) {
    if (!std::isfinite(v) || std::abs(v) > kMaxExtent) return bad("has a vertex that is not a finite point");
  }
  for (float v : detail_verts) {
    if (!std::isfinite(v) || std::abs(v) > kMaxExtent) return bad("has a detail vertex that is not a finite point");
  }
  // Everything a polygon refers to by index is checked here, before the later loops use those
  // indices to look up vertices and neighbours.
  for (size_t p = 0; p < polys.size(); ++p) {
    const dtPoly& poly = polys[p];
    const std::string which = "polygon " + std::to_string(p);
    if (poly.getType() != DT_POLYTYPE_GROUND) return bad("has an off-mesh link at " + which);
    if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON) return bad("has " + which + " of bad size");
    for (int j = 0; j < poly.vertCount; ++j) {
      if (poly.verts[j] >= h.vertCount) return bad("has " + which + " naming a vertex past the end");
      const unsigned short neighbour = poly.neis[j];
      // Neighbours are stored as index + 1, with 0 for an edge that has none: the value 5 names
      // polygon 4. Values with the DT_EXT_LINK bit describe an edge on the tile's border and hold
      // no polygon index.
      if (neighbour != 0 && !(neighbour & DT_EXT_LINK) && neighbour - 1 >= h.polyCount) {
        return bad("has " + which + " naming a neighbour past the end");
      }
    }
    const dtPolyDetail& detail = details[p];
    // Widened before adding, because the bases are 32-bit: a base of 4294967295 plus a count of 2
    // would wrap round to 1 and look valid.
    if (static_cast<size_t>(detail.vertBase) + detail.vertCount > n(h.detailVertCount) ||
        static_cast<size_t>(detail.triBase) + detail.triCount > n(h.detailTriCount)) {
      return bad("has the detail of " + which + " past the end");
    }
    // Detour's nearest point on a polygon walks the detail triangles' outer edges and
    // reads through a null pointer when there is none.
    bool outline = false;
    for (int t = 0; t < detail.triCount; ++t) {
      const uint8_t* triangle = &detail_tris[(static_cast<size_t>(detail.triBase) + t) * 4];
      for (int k = 0; k < 3; ++k) {
        // Indices below the polygon's vertex count mean its own corners, higher ones its extra
        // detail vertices. A quad with 3 detail vertices may use 0 to 6, so 7 is refused.
        if (triangle[k] >= poly.vertCount + detail.vertCount) {
          return bad("has a detail triangle of " + which + " naming a vertex past the end");
        }
      }
      // The fourth byte of a detail triangle holds two bits of flags per edge, and the mask picks
      // the boundary bit of each: 1 + 4 + 16 = 21. A byte of 4 marks only the second edge as an
      // outer one, which is enough for an outline.
      constexpr uint8_t kAnyOuterEdge =
          DT_DETAIL_EDGE_BOUNDARY | DT_DETAIL_EDGE_BOUNDARY << 2 | DT_DETAIL_EDGE_BOUNDARY << 4;
      outline = outline || (triangle[3] & kAnyOuterEdge) != 0;
    }
    if (!outline) return bad("has " + which + " without an outline in its detail mesh");
  }
  // Detour walks from polygon to polygon across shared edges (rays, corridors) and can
  // loop for ever on a tangle: every polygon must be convex and wound like the rest, and
  // a neighbour must name the same edge back, so that it lies on the edge's other side.
  const auto vertex = [&verts](int index) { return &verts[static_cast<size_t>(index) * 3]; };
  // Twice the signed area of the triangle a, b, c seen from above; heights are ignored. With (x,
  // z) points (0, 0), (1, 0) and (0, 1) it gives 1, and swapping the last two gives -1.
  const auto cross = [](const float* a, const float* b, const float* c) {
    return (b[0] - a[0]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[0] - a[0]);
  };
  // Taken from the first polygon, then demanded of all the others. Which of the two directions it
  // is does not matter, only that they agree.
  int winding = 0;
  for (size_t p = 0; p < polys.size(); ++p) {
    const dtPoly& poly = polys[p];
    const int count = poly.vertCount;
    float area = 0.0f;
    for (int j = 1; j + 1 < count; ++j) {
      area += cross(vertex(poly.verts[0]), vertex(poly.verts[j]), vertex(poly.verts[j + 1]));
    }
    const int sign = area > 0.0f ? 1 : (area < 0.0f ? -1 : 0);
    if (sign == 0 || (winding != 0 && sign != winding)) return bad("has polygon " + std::to_string(p) + " folded over");
    winding = sign;
    for (int j = 0; j < count; ++j) {
      // Looks at the corner between two successive edges, wrapping round at the end. A turn
      // against the polygon's own winding is a dent. A turn of zero passes, so corners in the
      // middle of a straight edge are allowed.
      const float turn =
          cross(vertex(poly.verts[j]), vertex(poly.verts[(j + 1) % count]), vertex(poly.verts[(j + 2) % count]));
      if (turn * static_cast<float>(sign) < 0.0f) return bad("has polygon " + std::to_string(p) + " not convex");
    }
  }
  for (size_t p = 0; p < polys.size(); ++p) {
    const dtPoly& poly = polys[p];
    const int count = poly.vertCount;
    for (int j = 0; j < count; ++j) {
      const unsigned short neighbour = poly.neis[j];
      if (neighbour == 0 || (neighbour & DT_EXT_LINK)) continue;
      const size_t q = neighbour - 1u;
      const unsigned short from = poly.verts[j];
      const unsigned short to = poly.verts[(j + 1) % count];
      bool named_back = false;
      // Polygons wound the same way run along a shared edge in opposite directions: if p goes from
      // vertex 3 to 7, q must have an edge from 7 to 3 that names p + 1. The q != p condition
      // makes a polygon that names itself fail. Reading polys[q] relies on the range check of
      // neighbours in the first polygon loop.
      for (int k = 0; q != p && k < polys[q].vertCount && !named_back; ++k) {
        named_back = polys[q].neis[k] == p + 1 && polys[q].verts[k] == to &&
                     polys[q].verts[(k + 1) % polys[q].vertCount] == from;
      }
      if (!named_back) return bad("has polygons " + std::to_string(p) + " and " + std::to_string(q) + " at odds");
    }
  }
  for (const dtBVNode& node : tree) {
    // A leaf names a polygon; an inner node how many nodes to skip.
    if (node.i >= h.polyCount || node.i < -h.bvNodeCount) return bad("has a tree node out of range");
  }
  return true;
}

// Collects, of the polygons a box query finds, the point nearest to the centre.
class NearestPointQuery final : public dtPolyQuery {
 public:
  NearestPointQuery(const dtNavMeshQuery& query, const float* center) : query_(query), center_(center) {}

  // Detour may hand over the polygons in several batches, so the best result lives in the object
  // and carries over from one call to the next. Polygons whose nearest point cannot be computed
  // are skipped, and on equal distances the first one found stays.
  void process(const dtMeshTile* /*tile*/, dtPoly** /*polys*/, dtPolyRef* refs, int count) override {
    for (int i = 0; i < count; ++i) {
      float closest[3];
      if (dtStatusFailed(query_.closestPointOnPoly(refs[i], center_, closest, nullptr))) continue;
      const float distance_squared = dtVdistSqr(center_, closest);
      if (distance_squared < best_distance_squared) {
        best_distance_squared = distance_squared;
        best.polygon = refs[i];
        dtVcopy(best.point, closest);
      }
    }
  }

  NearestPoint best;
  float best_distance_squared = std::numeric_limits<float>::max();

 private:
  const dtNavMeshQuery& query_;
  const float* center_;
};

}  // namespace

// Searches a cube around the centre for polygons that pass the filter, then keeps the nearest
// point only if it is truly within max_distance. On failure result is left untouched. A distance
// of 0 is allowed; a negative one or NaN finds nothing.
bool find_nearest_point(const dtNavMeshQuery& query, const dtQueryFilter& filter, const float* center,
                        float max_distance, NearestPoint& result) {
  if (!(max_distance >= 0.0f)) return false;
  // Past this Detour's squared distances overflow to infinity and its nearest-point
  // search reads through a null pointer; no level is this large.
  constexpr float kFarthest = 1e7f;
  if (max_distance > kFarthest || !(std::abs(center[0]) <= kFarthest) || !(std::abs(center[1]) <= kFarthest) ||
      !(std::abs(center[2]) <= kFarthest)) {
    return false;
  }
  const float half_extents[3] = {max_distance, max_distance, max_distance};
  NearestPointQuery nearest(query, center);
  if (dtStatusFailed(query.queryPolygons(center, half_extents, &filter, &nearest))) return false;
  // The cube reaches farther at its corners than the distance asked for. With max_distance 2, a
  // point offset by (2, 2, 2) is inside the cube but has squared distance 12, more than 4, and is
  // refused.
  if (nearest.best.polygon == 0 || nearest.best_distance_squared > max_distance * max_distance) return false;
  result = nearest.best;
  return true;
}

// Names everything apart from settings and geometry that shapes a baked mesh: the revision, the
// library versions and the tuning constants. Limits such as kMaxGridCells and the query sizes are
// left out because they do not alter the mesh that results.
std::string NavMesh::builder_version() {
  // Appended piece by piece: GCC 12 warns falsely on chains of string + at -O3.
  std::string text = "colony navmesh ";
  text += std::to_string(kBuilderRevision);
  text += "; recast " COLONY_RECAST_VERSION "; detour data ";
  text += std::to_string(DT_NAVMESH_VERSION);
  const float constants[] = {kMaxEdgeLength,
                             kMaxSimplificationError,
                             kDetailSampleDistance,
                             kDetailSampleMaxError,
                             static_cast<float>(kMaxVertsPerPoly),
                             static_cast<float>(kMinRegionSize),
                             static_cast<float>(kMergeRegionSize)};
  for (float c : constants) {
    text += ' ';
    text += std::to_string(c);
  }
  return text;
}

NavMesh::NavMesh(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NavMesh::~NavMesh() = default;

const NavMeshSettings& NavMesh::settings() const { return impl_->settings; }

// Checks the input, then runs the Recast steps in sequence, each consuming what the previous one
// made, and packs the result into Detour data. A failed step ends the build with null, and the
// smart pointers free the intermediate results.
std::unique_ptr<NavMesh> NavMesh::build(const NavGeometry& geometry, const NavMeshSettings& settings,
                                        std::string* error) {
  if (!check_settings(settings, error) || !check_geometry(geometry, error)) return nullptr;

  const float* vertices = &geometry.vertices[0].x;
  const int vertex_count = static_cast<int>(geometry.vertices.size());
  const int triangle_count = static_cast<int>(geometry.indices.size() / 3);
  std::vector<int> triangles(geometry.indices.begin(), geometry.indices.end());
  // A copy, because the slope step below overwrites the area of steep triangles and the caller's
  // geometry is const.
  std::vector<unsigned char> areas(geometry.areas.begin(), geometry.areas.end());
  if (areas.empty()) areas.assign(static_cast<size_t>(triangle_count), kNavWalkable);

  rcConfig config{};
  config.cs = settings.cell_size;
  config.ch = settings.cell_height;
  config.walkableSlopeAngle = settings.agent_max_slope;
  // Sizes become whole cells, rounded so that the agent is never taken for smaller or nimbler than
  // it is: height and radius up, climb down. With cells 0.3 wide and 0.25 high, a radius of 0.5
  // becomes 2 cells, a height of 2.0 becomes 8 and a climb of 0.9 becomes 3.
  config.walkableHeight = static_cast<int>(std::ceil(settings.agent_height / config.ch));
  config.walkableClimb = static_cast<int>(std::floor(settings.agent_max_climb / config.ch));
  config.walkableRadius = static_cast<int>(std::ceil(settings.agent_radius / config.cs));
  config.maxEdgeLen = static_cast<int>(kMaxEdgeLength / config.cs);
  config.maxSimplificationError = kMaxSimplificationError;
  // Recast wants areas in cells, so the sides are squared: regions under 64 cells are candidates
  // for dropping, and those under 400 for merging into a neighbour.
  config.minRegionArea = kMinRegionSize * kMinRegionSize;
  config.mergeRegionArea = kMergeRegionSize * kMergeRegionSize;
  config.maxVertsPerPoly = kMaxVertsPerPoly;
  config.detailSampleDist = kDetailSampleDistance * config.cs;
  config.detailSampleMaxError = kDetailSampleMaxError * config.ch;
  rcCalcBounds(vertices, vertex_count, config.bmin, config.bmax);
  rcCalcGridSize(config.bmin, config.bmax, config.cs, &config.width, &config.height);
  // Multiplied as long long, since the product of two large int sides could overflow. At a cell
  // size of 0.25, a level of 1000 x 1000 units takes 4000 x 4000 cells and passes, while 1100 x
  // 1100 takes 4400 x 4400 and is refused before the grid is allocated.
  if (static_cast<long long>(config.width) * config.height > kMaxGridCells) {
    fail(error, "the geometry spans " + std::to_string(config.width) + " x " + std::to_string(config.height) +
                    " cells, expected at most 4096 x 4096 (raise cell_size)");
    return nullptr;
  }

  BuildContext context;
  // Returns nullptr, so a failing step can report and leave build in one statement. The reason is
  // added only if Recast logged one.
  const auto step_failed = [&](std::string_view step) {
    std::string message = std::string(step) + " failed";
    if (!context.last_error.empty()) message += ": " + context.last_error;
    fail(error, std::move(message));
    return nullptr;
  };

  std::unique_ptr<rcHeightfield, HeightfieldDeleter> heightfield(rcAllocHeightfield());
  if (!heightfield || !rcCreateHeightfield(&context, *heightfield, config.width, config.height, config.bmin,
                                           config.bmax, config.cs, config.ch)) {
    return step_failed("creating the height field");
  }
  // Steep triangles lose their area; the rest keep the area the caller gave them.
  rcClearUnwalkableTriangles(&context, config.walkableSlopeAngle, vertices, vertex_count, triangles.data(),
                             triangle_count, areas.data());
  if (!rcRasterizeTriangles(&context, vertices, vertex_count, triangles.data(), areas.data(), triangle_count,
                            *heightfield, config.walkableClimb)) {
    return step_failed("rasterising the triangles");
  }
  // The order of these filters counts. The first can make low obstacles walkable again, which
  // would undo the ledge filter if it ran afterwards. All three must come before compaction, which
  // keeps only the walkable spans.
  rcFilterLowHangingWalkableObstacles(&context, config.walkableClimb, *heightfield);
  rcFilterLedgeSpans(&context, config.walkableHeight, config.walkableClimb, *heightfield);
  rcFilterWalkableLowHeightSpans(&context, config.walkableHeight, *heightfield);

  std::unique_ptr<rcCompactHeightfield, CompactHeightfieldDeleter> compact(rcAllocCompactHeightfield());
  if (!compact ||
      !rcBuildCompactHeightfield(&context, config.walkableHeight, config.walkableClimb, *heightfield, *compact)) {
    return step_failed("compacting the height field");
  }
  // The compact field holds its own data, so the large height field is released now to lower peak
  // memory during the remaining steps.
  heightfield.reset();
  // Pulls the walkable area back from walls and edges by the agent's radius, so that later the
  // agent can be treated as a point. It must precede the distance field, which measures from the
  // edges left here and on which the regions are built.
  if (!rcErodeWalkableArea(&context, config.walkableRadius, *compact)) return step_failed("eroding by the radius");
  if (!rcBuildDistanceField(&context, *compact)) return step_failed("building the distance field");
  if (!rcBuildRegions(&context, *compact, 0, config.minRegionArea, config.mergeRegionArea)) {
    return step_failed("building regions");
  }

  std::unique_ptr<rcContourSet, ContourSetDeleter> contours(rcAllocContourSet());
  if (!contours || !rcBuildContours(&context, *compact, config.maxSimplificationError, config.maxEdgeLen, *contours)) {
    return step_failed("building contours");
  }
  std::unique_ptr<rcPolyMesh, PolyMeshDeleter> polys(rcAllocPolyMesh());
  if (!polys || !rcBuildPolyMesh(&context, *contours, config.maxVertsPerPoly, *polys)) {
    return step_failed("building polygons");
  }
  std::unique_ptr<rcPolyMeshDetail, PolyMeshDetailDeleter> detail(rcAllocPolyMeshDetail());
  // Samples heights from the compact field, which therefore has to stay alive until this step is
  // done.
  if (!detail || !rcBuildPolyMeshDetail(&context, *polys, *compact, config.detailSampleDist,
                                        config.detailSampleMaxError, *detail)) {
    return step_failed("building the detail mesh");
  }
  // Recast counts an empty result as success, so this case is caught here, where the message can
  // name the likely causes.
  if (polys->npolys == 0) {
    fail(error, "no walkable surface: every triangle is of area 0, too steep, or too cramped for the agent");
    return nullptr;
  }
  // Polygons store vertex indices in 16 bits, and Recast uses 0xffff to mark an unused corner.
  if (polys->nverts >= 0xffff) {
    fail(error, "the mesh has " + std::to_string(polys->nverts) + " vertices, expected fewer than 65535");
    return nullptr;
  }

  for (int i = 0; i < polys->npolys; ++i) {
    const unsigned char area = polys->areas[i];
    // Gives each area its own bit, which query filters test against their include flags: area 1
    // becomes 1, area 3 becomes 4. Any other area gets no bit, and a filter never passes a polygon
    // without flags.
    polys->flags[i] = (area >= 1 && area <= kNavMaxArea) ? static_cast<unsigned short>(1u << (area - 1)) : 0;
  }

  // Zeroed first, so the tile sits at position 0, 0, layer 0 and has no off-mesh links, which is
  // just what check_tile later demands of stored bytes.
  dtNavMeshCreateParams params{};
  params.verts = polys->verts;
  params.vertCount = polys->nverts;
  params.polys = polys->polys;
  params.polyAreas = polys->areas;
  params.polyFlags = polys->flags;
  params.polyCount = polys->npolys;
  params.nvp = polys->nvp;
  params.detailMeshes = detail->meshes;
  params.detailVerts = detail->verts;
  params.detailVertsCount = detail->nverts;
  params.detailTris = detail->tris;
  params.detailTriCount = detail->ntris;
  // The agent sizes go in as given, not as rounded cells. check_tile compares them for exact
  // equality when the bytes are loaded again with the same settings.
  params.walkableHeight = settings.agent_height;
  params.walkableRadius = settings.agent_radius;
  params.walkableClimb = settings.agent_max_climb;
  rcVcopy(params.bmin, polys->bmin);
  rcVcopy(params.bmax, polys->bmax);
  params.cs = config.cs;
  params.ch = config.ch;
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int data_size = 0;
  // Packs everything into a new buffer that no longer depends on the Recast meshes. Its ownership
  // passes to from_detour_data, so it is not freed here on any path.
  if (!dtCreateNavMeshData(&params, &data, &data_size)) {
    fail(error, "creating the Detour mesh data failed");
    return nullptr;
  }
  return from_detour_data(settings, data, data_size, error);
}

// Copies the first tile that holds data; the meshes made here have just one. The result can be
// given to from_detour_bytes together with the same settings, and is empty if no tile is loaded.
std::vector<uint8_t> NavMesh::detour_bytes() const {
  const dtNavMesh& mesh = *impl_->mesh;
  for (int t = 0; t < mesh.getMaxTiles(); ++t) {
    const dtMeshTile* tile = mesh.getTile(t);
    if (tile && tile->header && tile->data) return std::vector<uint8_t>(tile->data, tile->data + tile->dataSize);
  }
  return {};
}

std::unique_ptr<NavMesh> NavMesh::from_detour_bytes(const NavMeshSettings& settings, const uint8_t* data, size_t size,
                                                    std::string* error) {
  if (!check_settings(settings, error) || !check_tile(data, size, settings, error)) return nullptr;
  // Detour releases the tile with dtFree, so the copy has to come from dtAlloc. The caller keeps
  // its own buffer and may discard it after the call.
  auto* copy = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
  if (!copy) {
    fail(error, "out of memory");
    return nullptr;
  }
  std::memcpy(copy, data, size);
  return from_detour_data(settings, copy, static_cast<int>(size), error);
}

// Takes ownership of data, which must come from Detour's allocator, whether or not the call
// succeeds. Only a failed mesh allocation needs an explicit dtFree, as there is then no mesh to
// own the buffer.
std::unique_ptr<NavMesh> NavMesh::from_detour_data(const NavMeshSettings& settings, unsigned char* data, int data_size,
                                                   std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->settings = settings;
  impl->mesh.reset(dtAllocNavMesh());
  if (!impl->mesh) {
    dtFree(data);
    fail(error, "out of memory");
    return nullptr;
  }
  // The mesh owns data from here on, also when init fails.
  if (dtStatusFailed(impl->mesh->init(data, data_size, DT_TILE_FREE_DATA))) {
    fail(error, "loading the Detour mesh failed");
    return nullptr;
  }
  impl->query.reset(dtAllocNavMeshQuery());
  impl->path_query.reset(dtAllocNavMeshQuery());
  // Two query objects with separate node pools: the small one serves point lookups, which leave
  // its nodes alone, and the large one is kept for path searches under the mutex.
  if (!impl->query || dtStatusFailed(impl->query->init(impl->mesh.get(), kQueryNodes)) || !impl->path_query ||
      dtStatusFailed(impl->path_query->init(impl->mesh.get(), kPathNodes))) {
    fail(error, "creating the mesh query failed");
    return nullptr;
  }
  return std::unique_ptr<NavMesh>(new NavMesh(std::move(impl)));
}

// Gives nothing when the mask leaves no usable area, when the point is not finite, or when no
// allowed polygon is within max_distance. The point returned lies on the mesh surface, so its
// height can differ from the one passed in.
std::optional<glm::vec3> NavMesh::sample_position(glm::vec3 point, float max_distance, uint32_t area_mask) const {
  dtQueryFilter filter;
  filter.setIncludeFlags(detour_include_flags(area_mask));
  if (filter.getIncludeFlags() == 0 || !finite(point)) return std::nullopt;
  NearestPoint nearest;
  if (!find_nearest_point(*impl_->query, filter, &point.x, max_distance, nearest)) return std::nullopt;
  return glm::vec3(nearest.point[0], nearest.point[1], nearest.point[2]);
}

// Returns a complete path or nothing. Each end may be at most kNavPathEndReach from the mesh, and
// the corners begin and end at the snapped points rather than at the positions passed in.
std::optional<std::vector<glm::vec3>> NavMesh::find_path(glm::vec3 from, glm::vec3 to, uint32_t area_mask) const {
  dtQueryFilter filter;
  filter.setIncludeFlags(detour_include_flags(area_mask));
  if (filter.getIncludeFlags() == 0 || !finite(from) || !finite(to)) return std::nullopt;
  NearestPoint start;
  NearestPoint end;
  if (!find_nearest_point(*impl_->query, filter, &from.x, kNavPathEndReach, start) ||
      !find_nearest_point(*impl_->query, filter, &to.x, kNavPathEndReach, end)) {
    return std::nullopt;
  }
  // Taken after the snapping, which uses the other query object, and held until the return. Two
  // searches at once would overwrite each other's nodes.
  std::lock_guard lock(impl_->path_mutex);
  dtNavMeshQuery& query = *impl_->path_query;
  std::vector<dtPolyRef> polygons(kMaxPathPolygons);
  int polygon_count = 0;
  const dtStatus status = query.findPath(start.polygon, end.polygon, start.point, end.point, &filter, polygons.data(),
                                         &polygon_count, kMaxPathPolygons);
  // A partial result ends elsewhere: the nearest the search got, not the place asked for.
  if (dtStatusFailed(status) || polygon_count == 0 || polygons[static_cast<size_t>(polygon_count) - 1] != end.polygon) {
    return std::nullopt;
  }
  // Room for both ends and a turn at every edge shared by two successive polygons: 5 polygons
  // share 4 edges, so at most 6 points, within the 7 allotted. If both ends snap to the same
  // point, the path has a single corner.
  const int max_points = polygon_count + 2;
  std::vector<float> points(static_cast<size_t>(max_points) * 3);
  int point_count = 0;
  if (dtStatusFailed(query.findStraightPath(start.point, end.point, polygons.data(), polygon_count, points.data(),
                                            nullptr, nullptr, &point_count, max_points)) ||
      point_count == 0) {
    return std::nullopt;
  }
  std::vector<glm::vec3> corners;
  corners.reserve(static_cast<size_t>(point_count));
  for (int i = 0; i < point_count; ++i) corners.emplace_back(points[i * 3], points[i * 3 + 1], points[i * 3 + 2]);
  return corners;
}

// Replaces the contents of out with three points per detail triangle, so its size is a multiple of
// three and no index list is needed.
void NavMesh::debug_triangles(std::vector<glm::vec3>& out) const {
  out.clear();
  const dtNavMesh& mesh = *impl_->mesh;
  for (int t = 0; t < mesh.getMaxTiles(); ++t) {
    const dtMeshTile* tile = mesh.getTile(t);
    if (!tile || !tile->header) continue;
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPoly& poly = tile->polys[p];
      if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
      const dtPolyDetail& detail = tile->detailMeshes[p];
      for (int i = 0; i < detail.triCount; ++i) {
        // Four bytes per triangle: three vertex indices, then the edge flags, which are not used
        // here. In a quad, index 2 is the polygon's own third corner, while index 5 is detail
        // vertex vertBase + 1.
        const unsigned char* triangle = &tile->detailTris[(detail.triBase + i) * 4];
        for (int k = 0; k < 3; ++k) {
          // Detail indices below vertCount name the polygon's own vertices.
          const float* v = triangle[k] < poly.vertCount
                               ? &tile->verts[poly.verts[triangle[k]] * 3]
                               : &tile->detailVerts[(detail.vertBase + triangle[k] - poly.vertCount) * 3];
          out.emplace_back(v[0], v[1], v[2]);
        }
      }
    }
  }
}

}  // namespace colony
