// The stops nearest a point: stop groups (a stop with its linked stops) by
// their least metre distance, for the transit pages and the journey planner.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "poi/transit/bus_queries.h"
#include "util/geodesy.h"
#include "util/geometry.h"
#include "util/sort.h"

namespace {

// Finds the stop groups nearest a point by one pass over the stop table, keeping a bounded
// candidate list that is sorted with this comparison after each change. tmq_bus_CollectNearStops
// turns coordinate differences into metres with a scale taken once at the query point, then cuts
// the sorted list by radius and limit. tmq_bus_FindStopsNear expands the groups into full stop
// records, nearest group first. The early exits in both rely on the ascending order.
int tmq_bus_CompareDistance(const void* a, const void* b) {
  const int32_t x = static_cast<const TmqBusNearStop*>(a)->distance;
  const int32_t y = static_cast<const TmqBusNearStop*>(b)->distance;
  return x < y ? -1 : (x > y ? 1 : 0);
}

int32_t text_length(const char16_t* t) {
  int32_t n = 0;
  while (t != nullptr && t[n] != 0) ++n;
  return n;
}

// Differences of any two positions, taken in 64 bits (a damaged stop may lie
// anywhere in the coordinate range) and held to the 32-bit range.
int32_t metres(int32_t sx, int32_t sy, int32_t x, int32_t y, int32_t ux, int32_t uy) {
  auto scaled = [](int32_t a, int32_t b, int32_t unit) {
    // The division truncates towards zero, so a difference of 57 with a unit of 10 counts as 5.
    // The lower bound is -INT32_MAX so that the value can still be negated in 32 bits.
    return static_cast<int32_t>(std::clamp<int64_t>((int64_t{a} - b) / unit, -INT32_MAX, INT32_MAX));
  };
  return tmq_geo_Distance(0, 0, scaled(sx, x, ux), scaled(sy, y, uy));
}

}  // namespace

// The scale is taken at (x, y), not at (px, py), so swapping the two points can change the result
// slightly. out must not be null and is written only on success.
int tmq_bus_MetreDistance(int32_t x, int32_t y, int32_t px, int32_t py, int32_t* out) {
  int32_t ux = 0, uy = 0;
  if (tmq_geo_LatScale(x, y, &ux, &uy) != 0 || ux <= 0 || uy <= 0) return -1;
  *out = metres(px, py, x, y, ux, uy);
  return 0;
}

int tmq_bus_CollectNearStops(int32_t x, int32_t y, int32_t radius, int32_t step, const char16_t* text, int16_t kind,
                             TmqBusNearStop* out, int32_t capacity) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (out == nullptr || capacity < 1) return kBusBadList;
  int32_t ux = 0, uy = 0;
  if (tmq_geo_LatScale(x, y, &ux, &uy) != 0 || ux <= 0 || uy <= 0) return -1;
  // Stop indexes are handed on as int16.
  const int32_t stopCount = std::min<int32_t>(tmq_bus_Context()->block.stopCount, INT16_MAX + 1);
  std::vector<bool> visited(static_cast<size_t>(stopCount), false);
  std::vector<TmqBusNearStop> found;
  const bool byText = text_length(text) > 0;
  for (int32_t h = 0; h < stopCount; ++h) {
    if (visited[h]) continue;
    TmqBusStopRecord s{};
    if (tmq_bus_ReadStop(h, &s) != 0) continue;
    if (s.kind == -1 || s.kind == -2 || (kind != 0 && kind != s.kind)) continue;
    if (byText) {
      char16_t name[40];
      if (tmq_bus_ReadNameUnits(tmq_bus_ReadStopName, h, name, 40) != 0) continue;
      if (tmq_bus_FindText(text, name, text_length(name), 0) < 0) continue;
    }
    // Marking the stop and its linked stops keeps a group from being entered again from another
    // member. The kind and text filters apply to the stop that opens the group; its linked stops
    // are not filtered.
    visited[h] = true;
    TmqBusNearStop group{static_cast<int16_t>(h), metres(s.x, s.y, x, y, ux, uy)};
    for (int i = 0; i < s.linkedCount; ++i) {
      const int32_t k = s.linked[i];
      int32_t lx = 0, ly = 0;
      if (k >= stopCount || tmq_bus_GetStopPosition(k, &lx, &ly) != 0) continue;
      visited[k] = true;
      // The group ends up carrying the index of its last readable linked stop, which need not be
      // the stop its distance was measured to.
      group.stop = static_cast<int16_t>(k);
      group.distance = std::min(group.distance, metres(lx, ly, x, y, ux, uy));
    }
    // While the list is sorted, back() is the farthest candidate. Once the list is full a nearer
    // group replaces it, and one at equal distance is passed over.
    if (found.size() < static_cast<size_t>(kBusNearCandidates)) {
      found.push_back(group);
    } else if (group.distance < found.back().distance) {
      found.back() = group;
    } else {
      continue;
    }
    tmq_util_Sort(found.data(), found.size(), sizeof found[0], tmq_bus_CompareDistance);
  }
  // With a positive step, a radius that reaches no group grows in whole steps until it covers the
  // nearest. For radius 500, step 1000 and a nearest group at 2300, (1800 + 999) / 1000 gives 2
  // steps and a radius of 2500.
  if (!found.empty() && step > 0 && radius < found.front().distance) {
    // Whole steps up to the nearest group, at most to the top of the range.
    const int64_t steps = (int64_t{found.front().distance} - radius + step - 1) / step;
    radius = static_cast<int32_t>(std::min<int64_t>(radius + steps * step, INT32_MAX));
  }
  int32_t n = 0;
  for (const TmqBusNearStop& f : found) {
    // Ascending order allows a break at the first group out of range. kBusNearLimit still applies
    // to a widened radius, so the result can be empty.
    if (n >= capacity || f.distance > radius || f.distance > kBusNearLimit) break;
    out[n++] = f;
  }
  return n;
}

int16_t tmq_bus_FindStopsNear(int32_t x, int32_t y, int32_t radius, const char16_t* text, TmqBusStopInfo* out,
                              int16_t capacity, int16_t kind) {
  if (!tmq_bus_Ready() || out == nullptr) return 0;
  // The reserved argument, when positive, is the room of the caller's array.
  const int32_t room = capacity > 0 ? std::min<int32_t>(capacity, kBusNearCandidates) : kBusNearCandidates;
  TmqBusNearStop found[kBusNearCandidates];
  const int n =
      tmq_bus_CollectNearStops(x, y, std::min(radius, kBusNearLimit), 1000, text, kind, found, kBusNearCandidates);
  std::vector<int16_t> listed;
  for (int i = 0; i < n; ++i) {
    TmqBusStopRecord s{};
    if (tmq_bus_ReadStop(found[i].stop, &s) != 0) break;
    // A group is listed whole or not at all. With room for 10 and 8 already listed, a stop with 2
    // linked stops would make 11, so listing ends there even if a smaller group follows.
    if (listed.size() + 1 + static_cast<size_t>(s.linkedCount) > static_cast<size_t>(room)) break;
    listed.push_back(found[i].stop);
    for (int k = 0; k < s.linkedCount; ++k) listed.push_back(static_cast<int16_t>(s.linked[k]));
  }
  int16_t filled = 0;
  for (int16_t stop : listed) {
    // A stop that cannot be read ends the output, so the first filled entries are complete.
    if (tmq_bus_FillStopInfo(stop, &out[filled]) != 0) break;
    ++filled;
  }
  return filled;
}
