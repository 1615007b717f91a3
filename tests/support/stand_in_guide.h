// A stand-in for guidance as the road network's guidance services see it:
// a ring of route links, the next guidance object and the vehicle position.
#pragma once

#include <cstdint>
#include <vector>

#include "dal/road_network/links_ahead.h"

namespace guide_test {

struct StandInGuide {
  std::vector<TmqDalRingEntry> ring;
  TmqDalGuideObject object{};
  int in_range = 0;
  TmqMapPoint vehicle{};
  TmqDalGuideService service{this, &StandInGuide::range, &StandInGuide::next, &StandInGuide::count,
                             &StandInGuide::entry, &StandInGuide::position};
  static StandInGuide* of(void* self) { return static_cast<StandInGuide*>(self); }
  static int range(void* self) { return of(self)->in_range; }
  static int next(void* self, TmqDalGuideObject* out) {
    if (of(self)->in_range == 0) return -1;
    *out = of(self)->object;
    return 0;
  }
  static int32_t count(void* self) { return static_cast<int32_t>(of(self)->ring.size()); }
  static int entry(void* self, int32_t i, TmqDalRingEntry* out) {
    if (i < 0 || i >= count(self)) return -1;
    *out = of(self)->ring[static_cast<size_t>(i)];
    return 0;
  }
  static int position(void* self, TmqMapPoint* out) {
    *out = of(self)->vehicle;
    return 0;
  }
};

}  // namespace guide_test
