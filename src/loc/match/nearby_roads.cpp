// Ordering of the nearby-road list.
#include "loc/match/nearby_roads.h"

#include <algorithm>
#include <iterator>

namespace {

// Collects a short list of distinct roads and puts it in order. Filing merges a road into the
// entry of the same road or lets it displace the farthest one, and leaves the list unsorted;
// ordering then sorts by distance and brings the current road to the front. Both can add an entry,
// so the array needs room for kLocNearbyMax entries whatever the count.
bool SameRoad(const TmqLocNearbyEntry& a, const TmqLocNearbyEntry& b) {
  if (a.cell == b.cell && a.link == b.link) return true;
  if (b.name[0] == 0 || a.link_kind != b.link_kind) return false;
  // The whole array is compared, so equal names must also be padded alike after their terminator.
  return std::equal(std::begin(a.name), std::end(a.name), std::begin(b.name));
}

}  // namespace

int tmq_loc_CompareNearbyDistance(const TmqLocNearbyEntry* a, const TmqLocNearbyEntry* b) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  if (a->distance < b->distance) return -1;
  if (b->distance < a->distance) return 1;
  return 0;
}

int32_t tmq_loc_OrderNearbyRoads(TmqLocNearbyEntry* list, int32_t count, const TmqLocNearbyEntry& current) {
  count = std::clamp<int32_t>(count, 0, kLocNearbyMax);
  std::stable_sort(list, list + count, [](const TmqLocNearbyEntry& a, const TmqLocNearbyEntry& b) {
    return tmq_loc_CompareNearbyDistance(&a, &b) < 0;
  });
  int32_t k = -1;
  for (int32_t i = 0; i < count && k < 0; ++i)
    if (SameRoad(list[i], current)) k = i;
  if (k > 0) {
    std::rotate(list, list + k, list + k + 1);
  } else if (k < 0) {
    // At most four entries move back by one, so a full list loses its farthest road and the count
    // stays at 5.
    const int32_t keep = std::min<int32_t>(count, kLocNearbyMax - 1);
    std::move_backward(list, list + keep, list + keep + 1);
    list[0] = current;
    list[0].distance = 0;
    list[0].candidate = -1;
    count = keep + 1;
  }
  return count;
}

int32_t tmq_loc_FileNearbyRoad(TmqLocNearbyEntry* list, int32_t count, const TmqLocNearbyEntry& road) {
  count = std::clamp<int32_t>(count, 0, kLocNearbyMax);
  for (int32_t i = 0; i < count; ++i) {
    const bool same_name = list[i].link_kind == road.link_kind &&
                           std::equal(std::begin(list[i].name), std::end(list[i].name), std::begin(road.name));
    const bool same_link = list[i].cell == road.cell && list[i].link == road.link;
    if (!same_name && !same_link) continue;
    // The first match ends the search even when the new road is farther; the nearer record stays.
    if (road.distance < list[i].distance) list[i] = road;
    return count;
  }
  if (count < kLocNearbyMax) {
    list[count] = road;
    return count + 1;
  }
  int32_t far = 0;
  for (int32_t i = 1; i < count; ++i)
    if (list[i].distance > list[far].distance) far = i;
  if (road.distance < list[far].distance) list[far] = road;
  return count;
}
