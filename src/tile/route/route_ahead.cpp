// Services over the route ahead of the vehicle: the map data of the cells the
// route crosses asked for before the vehicle gets there, and the shape link of
// the route that is a given map link.
#include "tile/route/route_ahead.h"

#include <vector>

#include "dal/data_path.h"

namespace {

constexpr int kRoadNetworkSubKind = 6;
constexpr int kBaseMapSubKind = 1;
constexpr int32_t kDataPending = 216;
constexpr int32_t kDataRequested = 218;
constexpr int32_t kRequestFailed = -202;

// Asks for one cell's data of a sub-kind: false when the key cannot be made;
// *failed set when the data engine answers that the data is not yet there.
bool Request(int32_t cell, int subKind, bool* failed) {
  TmqFeatureKey key{};
  if (tmq_dal_make_key7(cell, subKind, &key) != 0) return false;
  TmqDalCell c{};
  const int rc = tmq_dal_query(&key, &c, nullptr, -1);
  if (rc == kDataPending || rc == kDataRequested) *failed = true;
  if (rc == 0) tmq_dal_free_cell(&c);
  return true;
}

}  // namespace

int32_t tmq_tile_CollectRouteAhead(TmqRouteDisplay* d, uint32_t kinds, int32_t distance, int32_t cellCount,
                                   void* area) {
  if (d == nullptr || kinds == 0 || area == nullptr) return -2;
  if (d->route == nullptr || d->route->state != 1 || d->shapes == nullptr) return -3;
  tmq_tile_RouteLock(d);
  int32_t rc = 0;
  TmqRouteShapeReader rd;
  if (static_cast<int8_t>(d->shapes->built) < 1 && d->buildShapes != nullptr) rc = d->buildShapes(d);
  const int32_t n = static_cast<int32_t>(d->shapes->recordCount);
  if (rc == 0 && n > 0 && tmq_tile_BindShapeReader(d, &rd, 0, area, false) == 0) {
    int32_t k = 0;
    tmq_tile_LocateVehicleOnRoute(d, d->route, &k, nullptr, nullptr, nullptr);
    // The range: by distance from the vehicle (never the route's last shape
    // link), or every shape link ahead within the cell budget.
    int32_t last = n - 1;
    if (cellCount < 1) {
      TmqRouteCutRecord* cuts = tmq_tile_GetRouteCutRecords(area);
      TmqRouteDistanceCache* window = tmq_tile_GetRouteDistanceCache(area);
      const int64_t limit = int64_t{distance} + (k > 0 ? tmq_tile_CalcRouteDistance(&rd, cuts, window, k - 1) : 0);
      last = -1;
      if (limit > 0)
        for (int32_t s = k; s < n - 1; ++s) {
          last = s;
          if (tmq_tile_CalcRouteDistance(&rd, cuts, window, s) >= limit) break;
        }
    }
    const TmqShapeRecord* recs = tmq_hc_ShapeRecordArea(d->shapes);
    std::vector<int32_t> seen;
    bool failed = false;
    for (int32_t s = k; s <= last; ++s) {
      const auto cell = static_cast<int32_t>(recs[s].linkRef);
      bool known = false;
      for (int32_t c : seen) known = known || c == cell;
      if (known) continue;
      if (cellCount >= 1 && static_cast<int32_t>(seen.size()) >= cellCount) break;
      seen.push_back(cell);
      if ((kinds & kRouteAheadRoads) != 0 && !Request(cell, kRoadNetworkSubKind, &failed)) {
        rc = kRequestFailed;
        break;
      }
      if ((kinds & kRouteAheadBaseMap) != 0 && !Request(cell, kBaseMapSubKind, &failed)) {
        rc = kRequestFailed;
        break;
      }
    }
    if (failed) rc = kRequestFailed;
  }
  tmq_tile_RouteUnlock(d);
  return rc;
}

int32_t tmq_tile_FindShapeLinkOfLink(TmqRouteDisplay* d, int32_t cellId, int32_t link, TmqMapPoint* point) {
  if (d == nullptr) return -3;
  if (d->route == nullptr || d->route->state != 1) return -2;
  if (d->shapes == nullptr) return -1;
  if (static_cast<int8_t>(d->shapes->built) < 1 && (d->buildShapes == nullptr || d->buildShapes(d) != 0)) return -1;
  const TmqShapeRecord* recs = tmq_hc_ShapeRecordArea(d->shapes);
  const int32_t n = static_cast<int32_t>(d->shapes->recordCount);
  for (int32_t s = 0; s < n; ++s) {
    if (static_cast<int32_t>(recs[s].linkRef) != cellId || static_cast<int32_t>(recs[s].word1 & 0xFFFF) != link)
      continue;
    if (point != nullptr && d->linkShape != nullptr) {
      // The link's end in its own (digitised) direction.
      std::vector<TmqMapPoint> pts(kRoutePointCapacity);
      int16_t sh = 0, eh = 0;
      int32_t count = kRoutePointCapacity;
      if (d->linkShape(link, cellId, kShapeLayerKind, pts.data(), &count, &sh, &eh) == 0 && count > 0)
        *point = pts[static_cast<size_t>(count - 1)];
    }
    return s;
  }
  return -1;
}
