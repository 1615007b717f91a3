// A route store kept for the process and set up afresh for each input: its
// link tables are megabytes, and allocating them per input cost more than
// the reads.
#pragma once

#include <cstdint>
#include <utility>

#include "rp/record/route_record.h"

namespace fuzz {

// The store with every field as a new one has, set up for waypoint_limit; the
// tables keep their storage.
inline TmqRouteStore& FreshRouteStore(int32_t waypoint_limit) {
  static TmqRouteStore store;
  TmqRouteStore fresh;
  fresh.segments.swap(store.segments);
  fresh.links.swap(store.links);
  fresh.stageSegments.swap(store.stageSegments);
  fresh.stageLinks.swap(store.stageLinks);
  store = std::move(fresh);
  tmq_rp_InitRouteStore(&store, waypoint_limit);
  return store;
}

}  // namespace fuzz
