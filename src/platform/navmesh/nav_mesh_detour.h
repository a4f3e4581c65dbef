#pragma once
// The Detour objects behind a NavMesh. Only this folder's sources and the benchmark
// include this header; game code sees nav_mesh.h alone.

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/navmesh/nav_mesh.h"

namespace colony {

struct DetourMeshDeleter {
  void operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
};
struct DetourQueryDeleter {
  void operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }
};

struct NavMesh::Impl {
  NavMeshSettings settings;
  std::unique_ptr<dtNavMesh, DetourMeshDeleter> mesh;
  // Used only through const member functions, which keep no state, so threads may share it.
  std::unique_ptr<dtNavMeshQuery, DetourQueryDeleter> query;
  // Path searches keep their open list in the query, so they take turns on this one.
  mutable std::mutex path_mutex;
  std::unique_ptr<dtNavMeshQuery, DetourQueryDeleter> path_query;
};

// Area a is stored as polygon flag bit (a - 1); a mask keeps the 16 bits Detour has.
inline uint16_t detour_include_flags(uint32_t area_mask) { return static_cast<uint16_t>(area_mask & 0xffffu); }

struct NearestPoint {
  dtPolyRef polygon = 0;
  float point[3] = {0.0f, 0.0f, 0.0f};
};

// The nearest point of a polygon that passes the filter, within max_distance of center
// by straight 3-D distance. Detour's own nearest-polygon search favours polygons right
// below the point, which is not what a radius means.
bool find_nearest_point(const dtNavMeshQuery& query, const dtQueryFilter& filter, const float* center,
                        float max_distance, NearestPoint& result);

}  // namespace colony
