// The route record's side of the core's stored-route catalogue: a checked
// route item of a route data file taken into the route store, segment states
// set for the catalogue, and the store's route as the shape build reads it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/routes.h"
#include "rp/record/route_record.h"

// Takes the image into the store (whole or not at all). 0, -1 when it has no
// segment or does not fit the store.
int32_t tmq_rp_LoadStoredRoute(TmqRouteStore* store, const TmqStoredRouteImage* image);
// Sets the 2-bit state of segment `segment` of the stored route; -1 beyond it.
int32_t tmq_rp_MarkSegmentState(TmqRouteStore* store, int32_t segment, int32_t state);

// The store's route in the shape build's terms and as route display reads it
// (legs and link lengths); the vectors hold what the two views point at.
struct TmqShapeRouteView {
  std::vector<int32_t> segmentLinks;
  std::vector<TmqShapeRouteLink> links;
  TmqShapeRoute route{};
  std::vector<TmqRouteLegView> legs;
  std::vector<int32_t> linkLengths;
  TmqRouteHolderView holder{};
};
void tmq_rp_ShapeRouteOf(const TmqRouteStore* store, TmqShapeRouteView* view);
