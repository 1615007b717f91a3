// Road names ahead on the route.
#include "guide/road_names_ahead.h"

#include <algorithm>

#include "guide/guide_work.h"
#include "guide/link_info.h"
#include "guide/road_stretch.h"

namespace {

constexpr int32_t kNextNameChars = 64;
constexpr int32_t kCurrentNameBytes = 40;
constexpr int kRampKind = 6;
constexpr int kJunctionKind = 10;

bool names_road(int kind) { return tmq_gd_IsNameKind(kind) != 0 || kind == kRampKind; }

bool ready(const TmqGuideEngine* e) {
  return e != nullptr && e->work != nullptr && tmq_gd_HasRoute(e) && e->work->ring.first != nullptr &&
         e->work->ring.count > 0;
}

bool same(const char16_t* a, const char16_t* b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  return *a == *b;
}

}  // namespace

int tmq_gd_GetNextRoadName(TmqGuideEngine* e, char16_t* text, int32_t length) {
  if (text == nullptr || length <= 0) return -1;
  text[0] = 0;
  TmqGuideExpansion list;
  if (!ready(e) || !tmq_gd_GetExpansion(&list)) return -1;
  const TmqRouteRing& ring = e->work->ring;
  for (const TmqRouteRingEntry* r = ring.first + 1; r < ring.end; ++r) {
    const int kind = ring_entry::kind(*r);
    const bool connector = kind != kJunctionKind && tmq_gd_IsShortConnector(kind, ring_entry::length(*r)) != 0;
    if (connector && !ring_entry::segment_end(*r)) continue;
    char16_t name[kNextNameChars + 1] = {};
    if (tmq_gd_GetEntryName(&list, ring_entry::expansion(*r), name, sizeof name) != 0) return -1;
    tmq_gd_CopyText16(text, name, std::min(length, kNextNameChars + 1));
    return 0;
  }
  return -1;
}

int32_t tmq_gd_GetCurrentRoadDistance(TmqGuideEngine* e) {
  TmqGuideExpansion list;
  if (!ready(e) || !tmq_gd_GetExpansion(&list)) return 0;
  const TmqRouteRing& ring = e->work->ring;
  // The current road: the first entry from the vehicle on that names one.
  int64_t metres = 0;
  const TmqRouteRingEntry* named = nullptr;
  for (const TmqRouteRingEntry* r = ring.first; r < ring.end && named == nullptr; ++r) {
    metres += ring_entry::length(*r);
    if (names_road(ring_entry::kind(*r))) named = r;
  }
  if (named == nullptr) named = ring.end - 1;
  char16_t current[kCurrentNameBytes / 2] = {};
  tmq_gd_GetEntryName(&list, ring_entry::expansion(*named), current, sizeof current);
  for (int32_t i = ring_entry::expansion(*named) + 1; i < list.entryCount; ++i) {
    TmqGuideLinkInfo info{};
    if (tmq_gd_ReadListLinkInfo(&list, i, &info) != 0) break;
    if (names_road(link_info::kind(info))) {
      char16_t name[kCurrentNameBytes / 2] = {};
      if (tmq_gd_GetEntryName(&list, i, name, sizeof name) == 0 && name[0] != 0 && !same(name, current)) break;
    }
    metres += link_info::length(info);
  }
  return static_cast<int32_t>(std::min<int64_t>(metres, INT32_MAX));
}
