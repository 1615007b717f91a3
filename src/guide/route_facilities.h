// Facilities along the route: while the vehicle drives a road with the
// level-4 mark, the junctions ahead on that road whose end node is of node
// type 7, 5 or 3, each with its distance, its road and up to five names. The
// list ends where the route leaves the marked road.
#pragma once

#include <cstdint>

#include "dal/road_network.h"
#include "guide/guide_work.h"
#include "util/geo_types.h"

inline constexpr int kFacilityNameChars = 32;
inline constexpr int kFacilityNames = 5;

struct TmqRouteFacility {
  int16_t kind;  // 0 node type 7, 1 node type 5, 2 node type 3
  int16_t linkIndex;
  uint32_t cellId;
  int16_t segment;
  int16_t routeLink;
  char16_t roadName[kFacilityNameChars];
  char16_t names[kFacilityNames][kFacilityNameChars];
  int32_t distance;  // metres from the vehicle
  int16_t nameCount;
};

// Bit 0 of kinds asks for node type 7, bit 1 for types 5 and 3. The records
// are cleared first; their number is returned (0 for a negative limit).
int32_t tmq_gd_ListRouteFacilities(uint32_t kinds, int32_t limit, TmqRouteFacility* records, int32_t capacity);
// The walk behind the list: from route link `routeLink` of `segment`, with
// `distance` metres from the vehicle to that link's end.
int32_t tmq_gd_CollectRouteFacilities(TmqGuideEngine* engine, uint32_t kinds, int32_t limit, int32_t segment,
                                      int32_t routeLink, int32_t distance, TmqRouteFacility* records, int32_t capacity);
// The route segment and route link holding a base link driven in the given
// direction (1 against it), and the metres from the position to that route
// link's end. 0 or -1.
int tmq_gd_LocateOnRouteLinks(uint32_t cellId, int32_t linkIndex, int direction, int32_t piece,
                              const TmqMapPoint* position, int32_t* segmentOut, int32_t* linkOut, int32_t* distanceOut);
// Whether a link record read by tmq_dal_read_link is the given link.
int tmq_gd_LinkIsRef(const TmqLinkInfo* link, uint32_t cellId, int32_t linkIndex);
// The name text of a node by index into a buffer of `size` bytes; null when
// the node has none.
char16_t* tmq_gd_ReadNodeNameAt(uint32_t cellId, int32_t nodeIndex, char16_t* buffer, int32_t size);
