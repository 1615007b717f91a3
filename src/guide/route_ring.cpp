// The route-link ring's operations.
#include "guide/route_ring.h"

#include <cstring>

namespace {

// The slot after the array's last one is the first.
TmqRouteRingEntry* step(TmqRouteRing* r, const TmqRouteRingEntry* e) {
  const TmqRouteRingEntry* next = e + 1;
  return const_cast<TmqRouteRingEntry*>(next == r->entries + kTmqRingSlots ? r->entries : next);
}
TmqRouteRingEntry* back(TmqRouteRing* r, const TmqRouteRingEntry* e) {
  return const_cast<TmqRouteRingEntry*>(e == r->entries ? r->entries + kTmqRingSlots - 1 : e - 1);
}
bool in_array(const TmqRouteRing* r, const TmqRouteRingEntry* e) {
  return e >= r->entries && e < r->entries + kTmqRingSlots;
}

}  // namespace

// Empties the passed entries and the segment records along with the ring, so a segment table must
// be built again afterwards. Returns 1 without a work area.
int tmq_gd_RingClear(TmqGuideEngine* engine) {
  if (engine == nullptr || engine->work == nullptr) return 1;
  TmqRouteRing& r = engine->work->ring;
  std::memset(r.entries, 0, sizeof r.entries);
  r.head = r.first = r.end = r.entries;
  r.length = r.time = 0;
  r.objectsIndex = 0;
  r.count = 0;
  r.tailLength = 0;
  r.passedLength = r.passedTime = 0;
  if (r.segments != nullptr && engine->maxViaPoints >= 0)
    for (int32_t i = 0; i <= engine->maxViaPoints; ++i) r.segments[i] = TmqGuideSegment{};
  return 0;
}

int tmq_gd_RingPush(TmqRouteRing* r, const TmqRouteRingEntry* entry) {
  // One slot is never used for entries ahead; tmq_gd_RingIndexOf relies on it to tell a passed
  // entry from one ahead.
  if (r->count >= kTmqRingSlots - 1) return -1;
  // Every slot is taken, by entries ahead and by passed ones kept between head and first. The
  // oldest passed entry gives way, unless that would leave fewer than kTmqRingKeptPassed of them.
  if (r->end == r->head && r->count > 0) {
    if (r->count >= kTmqRingSlots - kTmqRingKeptPassed) return -1;
    r->head = step(r, r->head);
  }
  *r->end = *entry;
  r->end = step(r, r->end);
  ++r->count;
  r->length += ring_entry::length(*entry);
  r->time += ring_entry::time(*entry);
  return 0;
}

// The entry is not erased: it stays between head and first, where tmq_gd_RingPrev can still reach
// it, and its length and time move to the passed totals.
int tmq_gd_RingPop(TmqRouteRing* r) {
  if (r->count <= 0) return -1;
  const int32_t len = ring_entry::length(*r->first), t = ring_entry::time(*r->first);
  r->length -= len;
  r->time -= t;
  r->passedLength += len;
  r->passedTime += t;
  r->first = step(r, r->first);
  --r->count;
  return 0;
}

TmqRouteRingEntry* tmq_gd_RingFirst(TmqRouteRing* r) { return r->count > 0 ? r->first : nullptr; }
TmqRouteRingEntry* tmq_gd_RingLast(TmqRouteRing* r) { return r->count > 0 ? back(r, r->end) : nullptr; }

// Null after the last entry. From a passed entry it leads on into the entries ahead.
TmqRouteRingEntry* tmq_gd_RingNext(TmqRouteRing* r, const TmqRouteRingEntry* e) {
  if (r->count <= 0 || e == nullptr) return nullptr;
  TmqRouteRingEntry* n = step(r, e);
  return n == r->end ? nullptr : n;
}

TmqRouteRingEntry* tmq_gd_RingPrev(TmqRouteRing* r, const TmqRouteRingEntry* e) {
  // The walk back ends at head, not at first, so it runs on into the passed entries.
  if (r->count <= 0 || e == nullptr || e == r->head) return nullptr;
  return back(r, e);
}

TmqRouteRingEntry* tmq_gd_RingAt(TmqRouteRing* r, int16_t i) {
  if (i < 0 || i >= r->count) return nullptr;
  // Index 0 is the first entry ahead. With first in the array's last slot, index 2 wraps to slot
  // 1.
  const int32_t at = static_cast<int32_t>(r->first - r->entries) + i;
  return r->entries + at % kTmqRingSlots;
}

int32_t tmq_gd_RingIndexOf(const TmqRouteRing* r, const TmqRouteRingEntry* e) {
  if (!in_array(r, e)) return -1;
  // The added slot count keeps the remainder positive when e lies before first in the array. The
  // entry just passed comes out as kTmqRingSlots - 1, never below count, and so gives -1.
  const int32_t i = static_cast<int32_t>(((e - r->first) + kTmqRingSlots) % kTmqRingSlots);
  return i < r->count ? i : -1;
}

int32_t tmq_gd_RingFind(TmqRouteRing* r, int32_t from, int32_t cell, int32_t link, int32_t direction) {
  // A start index with bit 15 set, such as a 16-bit -1, means searching from the front.
  if (from & 0x8000) from = 0;
  if (from < 0 || from >= r->count) return -1;
  for (int32_t i = from; i < r->count; ++i) {
    const TmqRouteRingEntry& e = *tmq_gd_RingAt(r, static_cast<int16_t>(i));
    // Direction -1 accepts the link whichever way it is driven.
    if (ring_entry::cell(e) == cell && ring_entry::link(e) == (link & 0xFFFF) &&
        (direction == -1 || ring_entry::against(e) == direction))
      return i;
  }
  return -1;
}

TmqRouteRingEntry* tmq_gd_GetRouteLinkNext(TmqRouteRing* r, const TmqRouteRingEntry* e) {
  return r != nullptr ? tmq_gd_RingNext(r, e) : nullptr;
}
TmqRouteRingEntry* tmq_gd_GetRouteLink(TmqRouteRing* r, int16_t i) {
  return r != nullptr ? tmq_gd_RingAt(r, i) : nullptr;
}
int32_t tmq_gd_FindRouteLink(TmqRouteRing* r, int32_t from, int32_t cell, int32_t link, int32_t direction) {
  return r != nullptr ? tmq_gd_RingFind(r, from, cell, link, direction) : -1;
}
