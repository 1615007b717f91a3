// A route store kept for the process and set up afresh for each input: its
// link tables are megabytes, and allocating them per input cost more than
// the reads.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "rp/module/module_state.h"
#include "rp/record/route_record.h"

namespace fuzz {

// Makes `store` a new store that keeps the storage of its tables.
inline void RenewRouteStore(TmqRouteStore& store) {
  TmqRouteStore fresh;
  fresh.segments.swap(store.segments);
  fresh.links.swap(store.links);
  fresh.stageSegments.swap(store.stageSegments);
  fresh.stageLinks.swap(store.stageLinks);
  store = std::move(fresh);
}

// The store with every field as a new one has, set up for waypoint_limit; the
// tables keep their storage.
inline TmqRouteStore& FreshRouteStore(int32_t waypoint_limit) {
  static TmqRouteStore store;
  RenewRouteStore(store);
  tmq_rp_InitRouteStore(&store, waypoint_limit);
  return store;
}

// The route module's state, likewise: a new state (made in place of the last
// one) set up with `params`, its route store keeping the storage of its tables.
inline TmqHcRpState& FreshRpState(const TmqCreateParams& params) {
  static TmqHcRpState* state = nullptr;
  if (state == nullptr) {
    state = new TmqHcRpState();
  } else {
    RenewRouteStore(state->store);
    TmqRouteStore kept = std::move(state->store);
    state->~TmqHcRpState();
    new (state) TmqHcRpState();
    state->store = std::move(kept);
  }
  tmq_hc_rp_InitState(state, &params);
  return *state;
}

}  // namespace fuzz
