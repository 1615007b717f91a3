// The route module's service record as the road network reads it: the route
// shape buffer (the route's links in driving order). Route planning installs
// its record at start-up; until then, and after it is removed, there is no
// route.
#pragma once

#include <cstdint>

// One entry of the route shape buffer: a first word, the link word (word 0 of
// a TmqLinkRef; bits 29-31 = 010 marks a passed entry) and the cell id.
struct TmqDalRouteShapeEntry {
  uint32_t first;
  uint32_t link_word;
  int32_t cell_id;
};
static_assert(sizeof(TmqDalRouteShapeEntry) == 12);

struct TmqDalRouteService {
  void* self;
  // The number of entries of the route shape buffer (built on demand) and
  // their address; 0 or less with a null address without a route.
  int32_t (*get_shape_buffer)(void* self, const TmqDalRouteShapeEntry** entries);
};

// Installs the record (kept by address; it must outlive its installation);
// null removes it.
void tmq_dal_set_route_service(const TmqDalRouteService* service);
// The installed record, or the stand-in that answers "no route".
const TmqDalRouteService* tmq_dal_route_service();
