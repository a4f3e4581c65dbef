// The headers game code includes must compile without Detour or Recast: nothing of the
// libraries may leak through them. The check is this file building at all.
#include "platform/navmesh/nav_crowd.h"
#include "platform/navmesh/nav_mesh.h"
#include "platform/navmesh/nav_mesh_agent.h"
#include "platform/navmesh/navigation.h"
#include "platform/navmesh/navigation_module.h"

#if defined(DETOURNAVMESH_H) || defined(DETOURNAVMESHQUERY_H) || defined(DETOURCROWD_H) || defined(DETOURCOMMON_H) || \
    defined(DETOURSTATUS_H) || defined(RECAST_H)
#error "a navigation header that game code includes pulls in Detour or Recast"
#endif
