// The route module's service record as the road network reads it: the route
// shape buffer (the route's links in driving order). Route planning installs
// its record at start-up; until then, and after it is removed, there is no
// route.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

// One entry of the route shape buffer: a first word, the link word (word 0 of
// a TmqLinkRef; bits 29-31 = 010 marks a passed entry) and the cell id.
struct TmqDalRouteShapeEntry {
  uint32_t first;
  uint32_t link_word;
  int32_t cell_id;
};
static_assert(sizeof(TmqDalRouteShapeEntry) == 12);

// A link of the planned route: bits 0-15 link number, bit 16 direction (1
// against the link), bits 19-21 level code; and the cell id.
struct TmqDalRouteLink {
  uint32_t word;
  int32_t cell_id;
};
inline int32_t tmq_route_link_number(const TmqDalRouteLink& l) { return static_cast<int32_t>(l.word & 0xFFFF); }
inline int32_t tmq_route_link_direction(const TmqDalRouteLink& l) { return static_cast<int32_t>((l.word >> 16) & 1); }
inline int32_t tmq_route_link_level(const TmqDalRouteLink& l) { return static_cast<int32_t>((l.word >> 19) & 7); }

// A segment of the planned route: its status word (bits 16-17 a kind that is
// not searched when set, bits 18-31 the number of route links), its links,
// where along its first link it starts (a point and the index of the shape
// segment that holds it), and where along its last link it ends (likewise).
struct TmqDalRouteSegment {
  uint32_t status;
  const TmqDalRouteLink* links;
  TmqMapPoint start;
  int32_t shape_index;
  TmqMapPoint end{};
  int32_t end_shape_index = 0;
};
inline bool tmq_route_segment_skipped(const TmqDalRouteSegment& s) { return ((s.status >> 16) & 3) != 0; }
inline int32_t tmq_route_segment_links(const TmqDalRouteSegment& s) { return static_cast<int32_t>(s.status >> 18); }

struct TmqExpansionCache;

struct TmqDalRouteService {
  void* self;
  // The number of entries of the route shape buffer (built on demand) and
  // their address; 0 or less with a null address without a route.
  int32_t (*get_shape_buffer)(void* self, const TmqDalRouteShapeEntry** entries);
  // The planned route's segments and their number (0 or less without a
  // route); null when the record offers no route.
  int32_t (*get_route)(void* self, const TmqDalRouteSegment** segments) = nullptr;
  // The vehicle position: 0, or -1 when it is not known; may be null.
  int (*get_vehicle_position)(void* self, TmqMapPoint* out) = nullptr;
  // The expansion cache of the guidance work area; may be null or answer null.
  TmqExpansionCache* (*get_expansion_cache)(void* self) = nullptr;
};

// Installs the record (kept by address; it must outlive its installation);
// null removes it.
void tmq_dal_set_route_service(const TmqDalRouteService* service);
// The installed record, or the stand-in that answers "no route".
const TmqDalRouteService* tmq_dal_route_service();
