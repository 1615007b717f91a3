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

// Also guarantees at least one ring entry, which the walk relies on when it steps back from
// ring.end to the last one.
bool ready(const TmqGuideEngine* e) {
  return e != nullptr && e->work != nullptr && tmq_gd_HasRoute(e) && e->work->ring.first != nullptr &&
         e->work->ring.count > 0;
}

bool same(const char16_t* a, const char16_t* b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  return *a == *b;
}

// The walk behind both distances: from the vehicle's road to the first link
// with another non-empty name.
struct NameWalk {
  bool namedCurrent;    // the current road is the first name entry with a name
  bool segmentOffsets;  // a segment's first and last links count their driven part
};
enum class WalkEnd { kChange, kRouteEnd, kUnreadable };

// Sums in two stages: ring entries up to and including the current road, then expansion links
// behind it. The link that brings the new name is not counted. With ring entries of 30 m (not a
// name kind) and 50 m (road A), then links of 100 m (A) and 200 m (B), the result is 30 + 50 + 100
// = 180.
WalkEnd walk_to_name_change(const TmqGuideEngine* e, const TmqGuideExpansion& list, NameWalk how, int64_t* metres,
                            char16_t* name, int32_t nameBytes) {
  const TmqRouteRing& ring = e->work->ring;
  *metres = 0;
  char16_t current[kCurrentNameBytes / 2] = {};
  const TmqRouteRingEntry* named = nullptr;
  for (const TmqRouteRingEntry* r = ring.first; r < ring.end && named == nullptr; ++r) {
    *metres += ring_entry::length(*r);
    if (!names_road(ring_entry::kind(*r))) continue;
    tmq_gd_GetEntryName(&list, ring_entry::expansion(*r), current, sizeof current);
    // Without namedCurrent the first entry of a name kind ends the search even if its name is
    // empty; any non-empty name further on then counts as the change.
    if (!how.namedCurrent || current[0] != 0) named = r;
  }
  // No entry qualified, so the sum already covers the whole ring; going on from its last entry
  // keeps links from being counted twice.
  if (named == nullptr) {
    named = ring.end - 1;
    tmq_gd_GetEntryName(&list, ring_entry::expansion(*named), current, sizeof current);
  }
  for (int32_t i = ring_entry::expansion(*named) + 1; i < list.entryCount; ++i) {
    TmqGuideLinkInfo info{};
    if (tmq_gd_ReadListLinkInfo(&list, i, &info) != 0) return WalkEnd::kUnreadable;
    if (names_road(link_info::kind(info))) {
      char16_t here[kCurrentNameBytes / 2] = {};
      // A link whose name is empty or can't be read is no change; its length is added and the walk
      // goes on.
      if (tmq_gd_GetEntryName(&list, i, here, sizeof here) == 0 && here[0] != 0 && !same(here, current)) {
        // Read again because the caller's buffer may hold more than the 20 units used for
        // comparing.
        if (name != nullptr) tmq_gd_GetEntryName(&list, i, name, nameBytes);
        return WalkEnd::kChange;
      }
    }
    int32_t add = link_info::length(info);
    if (how.segmentOffsets) {
      for (uint16_t k = 0; k < ring.segmentCount; ++k) {
        const TmqGuideSegment& seg = ring.segments[k];
        // The offset replaces the link's length: a 120 m first link with startOffset 45 adds 45.
        // If one link is both first and last in a segment, startOffset is used.
        if (i == seg.firstEntry)
          add = static_cast<int32_t>(seg.startOffset);
        else if (i == seg.lastEntry)
          add = static_cast<int32_t>(seg.endOffset);
      }
    }
    *metres += add;
  }
  return WalkEnd::kRouteEnd;
}

}  // namespace

int tmq_gd_GetCurrentRoadName(TmqGuideEngine* e, char16_t* text, int32_t length) {
  if (text == nullptr || length <= 0) return -1;
  text[0] = 0;
  if (!ready(e)) return -1;
  TmqGuideExpansion list;
  const bool listed = tmq_gd_GetExpansion(&list);
  const TmqRouteRing& ring = e->work->ring;
  for (const TmqRouteRingEntry* r = ring.first; r < ring.end; ++r) {
    if (!names_road(ring_entry::kind(*r))) continue;
    char16_t name[kNextNameChars + 1] = {};
    // Without an expansion list, or when the entry can't be read from it, the name is looked up by
    // cell and link instead.
    if (!listed || tmq_gd_GetEntryName(&list, ring_entry::expansion(*r), name, sizeof name) != 0)
      tmq_gd_GetLinkName(static_cast<uint32_t>(ring_entry::cell(*r)), ring_entry::link(*r), name, sizeof name);
    if (name[0] == 0) continue;
    tmq_gd_CopyText16(text, name, std::min(length, kNextNameChars + 1));
    return 0;
  }
  return -1;
}

int tmq_gd_GetNextRoadName(TmqGuideEngine* e, char16_t* text, int32_t length) {
  if (text == nullptr || length <= 0) return -1;
  text[0] = 0;
  TmqGuideExpansion list;
  if (!ready(e) || !tmq_gd_GetExpansion(&list)) return -1;
  const TmqRouteRing& ring = e->work->ring;
  // Starts one past the vehicle's own entry, so a ring with a single entry gives -1.
  for (const TmqRouteRingEntry* r = ring.first + 1; r < ring.end; ++r) {
    const int kind = ring_entry::kind(*r);
    const bool connector = kind != kJunctionKind && tmq_gd_IsShortConnector(kind, ring_entry::length(*r)) != 0;
    // Short connectors are passed over unless they end a segment; the first entry that is not
    // passed over decides the result.
    if (connector && !ring_entry::segment_end(*r)) continue;
    char16_t name[kNextNameChars + 1] = {};
    if (tmq_gd_GetEntryName(&list, ring_entry::expansion(*r), name, sizeof name) != 0) return -1;
    tmq_gd_CopyText16(text, name, std::min(length, kNextNameChars + 1));
    return 0;
  }
  return -1;
}

int tmq_gd_GetNameChangeDistance(TmqGuideEngine* e, int32_t* metres, char16_t* text, int32_t length) {
  if (metres != nullptr) *metres = 0;
  if (text != nullptr && length > 0) text[0] = 0;
  TmqGuideExpansion list;
  if (metres == nullptr || text == nullptr || length <= 0 || !ready(e) || !tmq_gd_GetExpansion(&list)) return -1;
  int64_t sum = 0;
  char16_t name[kNextNameChars + 1] = {};
  // The sum is handed out only on a real change, so the metres stay 0 on failure even though the
  // walk has added lengths.
  if (walk_to_name_change(e, list, NameWalk{true, true}, &sum, name, sizeof name) != WalkEnd::kChange) return -1;
  *metres = static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
  tmq_gd_CopyText16(text, name, std::min(length, kNextNameChars + 1));
  return 0;
}

int32_t tmq_gd_GetCurrentRoadDistance(TmqGuideEngine* e) {
  TmqGuideExpansion list;
  if (!ready(e) || !tmq_gd_GetExpansion(&list)) return 0;
  int64_t sum = 0;
  // The way the walk ended is ignored: the metres summed up to that point are the result.
  walk_to_name_change(e, list, NameWalk{false, false}, &sum, nullptr, 0);
  return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}
