// A route planned by the real planner over a data engine, with the core's
// shape buffer built from it and route display's view of it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/routes/shape_buffer.h"
#include "rp/plan/planner.h"
#include "rp/record/stored_route.h"
#include "rp/search/costs.h"
#include "tile/route/route.h"

namespace route_test {

class PlannedRoute {
 public:
  PlannedRoute() : shapes_(kTmqShapeBufferReserve) {
    tmq_rp_InitRouteStore(&store, 4);
    tmq_rp_Init(&planner, &store);
  }
  // Plans start -> points with plain lengths and builds the shape buffer: 0 or
  // the failing step's code.
  int32_t Plan(TmqMapPoint start, const std::vector<TmqMapPoint>& points) {
    TmqRpRequest r;
    r.start = start;
    r.points = points;
    r.preferenceFlags = kRpFlagPlainLength;
    const int32_t rc = tmq_rp_Plan(&planner, &r);
    if (rc != 0) return rc;
    tmq_rp_ShapeRouteOf(&store, &view);
    header = tmq_hc_ShapeBufferInit(shapes_.data(), static_cast<uint32_t>(shapes_.size()));
    const int built = tmq_hc_BuildShapeBuffer(nullptr, &view.route, header, static_cast<uint32_t>(shapes_.size()));
    if (built != 0) return built;
    // The route module's own view of its held route, copied so that tests may alter it.
    legs = view.legs;
    lengths = view.linkLengths;
    holder = TmqRouteHolderView{1, static_cast<int16_t>(legs.size()), legs.data(), static_cast<int32_t>(lengths.size()),
                                lengths.data()};
    display.shapes = header;
    display.route = &holder;
    area.assign(tmq_tile_RouteWorkAreaSize(store.head.segmentCount), 0);
    tmq_tile_InitRouteWorkArea(&display, area.data(), store.head.segmentCount);
    return 0;
  }
  int32_t ShapeLinks() const { return static_cast<int32_t>(header->recordCount); }
  const TmqShapeRecord& Record(int32_t s) const { return tmq_hc_ShapeRecordArea(header)[s]; }
  // The points of shape link s read with the leg cuts through the work area.
  std::vector<TmqMapPoint> Read(int32_t s) {
    std::vector<TmqMapPoint> out(1024);
    int32_t n = static_cast<int32_t>(out.size());
    EXPECT_EQ(tmq_tile_GetRouteLinkShape(&display, s, out.data(), &n, area.data(), nullptr), 0);
    out.resize(static_cast<size_t>(n));
    return out;
  }
  // The vehicle matched to shape link s's link in the route's direction.
  void PutVehicleOn(int32_t s, TmqMapPoint at) {
    const TmqShapeRecord& r = Record(s);
    const bool against = (r.word1 & kShapeDirectionBits) != 0;
    display.vehicle =
        TmqRouteVehicle{at.x, at.y, static_cast<uint16_t>(r.word1 & 0xFFFF), static_cast<int32_t>(r.linkRef),
                        (1u << 24) | (1u << 30) | (against ? 0u : kVehicleDirectionBit)};
  }

  TmqRouteStore store;
  TmqRpPlanner planner;
  TmqShapeRouteView view;
  TmqShapeBufferHeader* header = nullptr;
  std::vector<TmqRouteLegView> legs;
  std::vector<int32_t> lengths;
  TmqRouteHolderView holder;
  TmqRouteDisplay display;
  std::vector<uint8_t> area;

 private:
  std::vector<uint8_t> shapes_;
};

}  // namespace route_test
