// Queries on the current guidance objects.
#include "guide/object_queries.h"

#include <algorithm>
#include <cstring>

#include "core/routes.h"
#include "guide/lane_info.h"
#include "guide/link_info.h"
#include "guide/object_upkeep.h"
#include "guide/prompt_events.h"
#include "guide/road_stretch.h"
#include "guide/route_ring.h"
#include "util/maptext.h"

namespace {

constexpr uint32_t kTailBypass = 1u << 28;
constexpr int32_t kNearRange = 300, kFarRange = 1000, kExitNearRange = 500;

bool ready(const TmqGuideEngine* e) { return e != nullptr && e->work != nullptr; }
bool is(const TmqGuideCommon& c, int type, int sub) { return c.type == type && guide_object::sub_kind(c) == sub; }
bool is_view(const TmqGuideObject& o) { return is(o.common, 8, 1); }
// Takes the seven bits of `head` that start at bit `at`; callers treat the value 7 as "no
// direction given".
int code_of(uint32_t head, int at) { return static_cast<int>((head >> at) & 0x7F); }

// The active object and the level of its ring entry; false when the gates
// of the display tests fail.
bool active_with_level(TmqGuideEngine* e, TmqGuideObject** active, int* level) {
  // The object count is tested before tmq_gd_FindActiveObject is called, and `active` and `level`
  // are written only once every gate has passed.
  if (!ready(e) || e->work->objects.count == 0 || e->matched == nullptr) return false;
  if (((e->matched->output.status & kOutKindMask) >> kOutKindShift) != 1) return false;
  int16_t slot = 0;
  if (tmq_gd_FindActiveObject(e, &slot) != 0) return false;
  *active = &e->work->objects.slots[slot];
  const TmqRouteRingEntry* r =
      tmq_gd_RingAt(&e->work->ring, is_view(**active) ? (*active)->startRing : (*active)->fromRing);
  *level = r != nullptr ? tmq_gd_RingEntryLevel(r) : 0;
  // A missing ring entry and a level outside 1 to 4 both end as 0, which the range tests below
  // treat like a near level, since only 3 and 4 select the far range.
  if (*level < 1 || *level > 4) *level = 0;
  return true;
}

// The distance at which an object starts to count as in range: `range`, cut down when the gap less
// the prompt's lead is shorter. With range 300 and lead 600, a gap of 2000 gives 300 and a gap of
// 800 gives 200; a gap of 500 leaves no room, so the whole gap of 500 is used.
int32_t limit_of(TmqGuideEngine* e, const TmqGuideObject& o, int32_t range, int level) {
  const auto lead_fn = tmq_gd_GetPromptEvents().leadDistance;
  // The lead is 0 while the objects are fresh or no lead callback is set; the limit is then the
  // smaller of range and gap.
  const int32_t lead = e->work->objects.fresh || lead_fn == nullptr ? 0 : lead_fn(o.common.gap, level);
  const int32_t room = o.common.gap - lead;
  return room >= range ? range : room <= 0 ? o.common.gap : room;
}

}  // namespace

int tmq_gd_GetObjectCount(TmqGuideEngine* e) { return ready(e) ? e->work->objects.count : 0; }

// Gives a copy of the slot's common part, adjusted for views; the stored object is not changed.
// The slot is checked against the array size, not the object count, so success does not prove that
// the slot is in use.
int tmq_gd_GetObjectInfo(TmqGuideEngine* e, int16_t slot, TmqGuideCommon* out) {
  if (!ready(e) || out == nullptr || slot < 0 || slot >= kGuideObjectSlots) return -1;
  const TmqGuideObject& o = e->work->objects.slots[slot];
  *out = o.common;
  if (is_view(o)) {
    // Once the view's own point is behind, the copy describes its inner maneuver: with -50 ahead
    // and an inner length of 200 it reports 150 ahead and a gap of 200. The direction then comes
    // from bit 16 of `head` instead of bit 9.
    if (o.common.distanceAhead < 0) {
      const int code = code_of(o.common.head, 16);
      if (code != 7) out->direction = static_cast<uint8_t>(code);
      out->distanceAhead += o.innerLength;
      out->timeAhead += o.innerTime;
      out->gap = o.innerLength;
    } else if (code_of(o.common.head, 9) != 7) {
      out->direction = static_cast<uint8_t>(code_of(o.common.head, 9));
    }
  }
  // Rounds to the nearest ten and drops the last digit, 94 becoming 9 and 95 becoming 10. It has
  // to come after the inner time is added, which is in the undivided unit.
  out->timeAhead = (out->timeAhead + 5) / 10;
  return 0;
}

int tmq_gd_ObjectStreamFlag(const TmqGuideObject* o, int* out) {
  if (o == nullptr || out == nullptr) return -1;
  *out = (o->tail & kTailBypass) ? 1 : 0;
  return 0;
}

int tmq_gd_GetObjectStreamFlag(TmqGuideEngine* e, int16_t slot, int* out) {
  if (!ready(e) || slot < 0 || slot >= kGuideObjectSlots) return -1;
  return tmq_gd_ObjectStreamFlag(&e->work->objects.slots[slot], out);
}

// `out` may be null when the caller only wants to know whether there is an active object.
int tmq_gd_GetActiveObject(TmqGuideEngine* e, TmqGuideObject** out) {
  int16_t slot = 0;
  if (tmq_gd_FindActiveObject(e, &slot) != 0) return -1;
  if (out != nullptr) *out = &e->work->objects.slots[slot];
  return 0;
}

int tmq_gd_IsType7(const TmqGuideObject* o) { return o != nullptr && o->common.type == 7 ? 1 : 0; }

// 0 when nothing is to be shown yet, 4 for a view, 2 for an object with link references, 1 for the
// others in range.
int tmq_gd_NextObjectInRange(TmqGuideEngine* e) {
  TmqGuideObject* a = nullptr;
  int level = 0;
  if (!active_with_level(e, &a, &level)) return 0;
  const TmqGuideCommon& c = a->common;
  if (c.type == 7 || is(c, 8, 0) || is(c, 8, 2) || (is(c, 8, 7) && c.direction == 0) || c.valid == 0) return 0;
  // A view is ranged by the kind of its first sub-entry, unless that is of type 3; the exclusions
  // above and the distance below still use the view's own fields.
  const TmqGuideCommon& k = is_view(*a) && a->subCount > 0 && a->subs[0].common.type != 3 ? a->subs[0].common : c;
  const bool exit_like = k.type == 6 || is(k, 10, 4) || is(k, 8, 5) || is(k, 8, 6) || k.type == 3;
  const bool far = level == 3 || level == 4;
  // The level wins over the kind: an exit on level 3 or 4 gets 1000, and 500 applies only on the
  // other levels.
  const int32_t range = far ? kFarRange : exit_like ? kExitNearRange : kNearRange;
  if (limit_of(e, *a, range, level) < c.distanceAhead) return 0;
  if (is_view(*a)) return 4;
  return guide_object::has_refs(c) ? 2 : 1;
}

// Copies the active object's lanes once it is in range. For a view already passed, the lanes held
// in the object itself are replaced first, so later readers of the object see them too.
int tmq_gd_GetActiveLaneInfo(TmqGuideEngine* e, TmqGuideLanes* out) {
  constexpr int32_t kLaneNear = 550, kLaneFar = 1050;
  constexpr uint32_t kLanesBuilt = 1u << 30, kTailTop = 3u << 30;
  TmqGuideObject* a = nullptr;
  int level = 0;
  if (out == nullptr || !active_with_level(e, &a, &level)) return -1;
  if (a->common.type == 7 || a->common.valid == 0) return -1;
  // A view whose own point is behind the vehicle shows the lanes of the
  // junction it leads into.
  if (is_view(*a) && a->common.distanceAhead < 0 && (a->tail & kTailTop) == 0) {
    // The lanes wanted are those leading up to the `to` entry, hence the step back to the entry
    // before it.
    if (TmqRouteRingEntry* to = tmq_gd_RingAt(&e->work->ring, a->toRing))
      if (TmqRouteRingEntry* before = tmq_gd_RingPrev(&e->work->ring, to))
        tmq_gd_GetLaneInfo(e, before, &a->common.lanes, nullptr);
    // Set whether or not lanes were read, so the lookup is not repeated while either top bit of
    // the tail stays set.
    a->tail |= kLanesBuilt;
  }
  const int32_t range = level == 3 || level == 4 ? kLaneFar : kLaneNear;
  if (limit_of(e, *a, range, level) < a->common.distanceAhead) return -1;
  *out = a->common.lanes;
  return 0;
}

int tmq_gd_GetNextObjectLink(TmqGuideEngine* e, TmqEntryLink* out) {
  TmqGuideObject* a = nullptr;
  int level = 0;
  if (out == nullptr || !active_with_level(e, &a, &level)) return -1;
  const TmqRouteRingEntry* r = tmq_gd_RingAt(&e->work->ring, a->viaRing);
  if (r == nullptr) return -1;
  TmqGuideLinkInfo info;
  TmqGuideExpansion list;
  // The expansion list is used only in catalog mode and when it can be had; otherwise the link is
  // read by cell and link number.
  const int read = tmq_hc_GetCatalogMode() != 0 && tmq_gd_GetExpansion(&list)
                       ? tmq_gd_ReadListLinkInfo(&list, ring_entry::expansion(*r), &info)
                       : tmq_gd_ReadLinkInfo(static_cast<uint32_t>(ring_entry::cell(*r)), ring_entry::link(*r), &info);
  if (read != 0) return -1;
  const bool against = ring_entry::against(*r) != 0;
  // Travel against the link's direction reaches its start node, so node and heading are both taken
  // from that end.
  out->node = static_cast<uint16_t>(against ? info.startNode : info.endNode);
  out->cellId = static_cast<uint32_t>(ring_entry::cell(*r));
  out->x = a->common.x, out->y = a->common.y;
  out->linkId = static_cast<uint32_t>(ring_entry::link(*r));
  out->segment = static_cast<int16_t>(ring_entry::segment(*r));
  out->link = static_cast<int16_t>(ring_entry::route_link(*r));
  // Turns the heading by half a circle and brings negative results back up: 90 becomes 270, 200
  // becomes 20.
  int32_t angle = (against ? info.startHeading : info.endHeading) - 180;
  if (angle < 0) angle += 360;
  out->angle = angle;
  return 0;
}

// Each output may be null. Only a view fills all three; an object with link references sets
// `codeOut` alone and leaves the other two as they were, so callers should preset them.
int tmq_gd_GetObjectKindInfo(const TmqGuideObject* o, int32_t* cellOut, int32_t* codeOut, int32_t* viewOut) {
  if (o == nullptr) return -1;
  if (is_view(*o)) {
    if (cellOut != nullptr) *cellOut = static_cast<int32_t>(o->detail1);
    if (codeOut != nullptr) *codeOut = static_cast<int32_t>(o->detail2);
    if (viewOut != nullptr) *viewOut = static_cast<int32_t>(o->detail3);
    return 0;
  }
  if (!guide_object::has_refs(o->common)) return -1;
  if (codeOut != nullptr) *codeOut = guide_object::third_code(o->common);
  return 0;
}

int tmq_gd_GetObjectPictures(const TmqGuideObject* o, TmqGuideViewKey* first, TmqGuideViewKey* second) {
  if (o == nullptr || !is_view(*o)) return -1;
  if (first != nullptr) *first = o->viewKeys[0];
  if (second != nullptr) *second = o->viewKeys[1];
  return 0;
}

int tmq_gd_GetObjectLinkRefCount(const TmqGuideObject* o, int32_t* countOut, int32_t* flagOut) {
  if (o == nullptr) return -1;
  if (is_view(*o)) {
    if (flagOut != nullptr) *flagOut = 0;
  } else if (guide_object::has_refs(o->common)) {
    const int code = guide_object::third_code(o->common);
    // Odd codes from 0 to 5 give 1 and even ones 0; for a code outside that range `flagOut` stays
    // unwritten although the call succeeds.
    if (flagOut != nullptr && code >= 0 && code <= 5) *flagOut = code % 2;
  } else {
    return -1;
  }
  if (countOut != nullptr) *countOut = o->refCount;
  return 0;
}

// Tries the link reference chosen by `index` first, then the sign text for views and types 4 and
// 5, where `index` plays no part. The buffer may have been written even when -1 is returned.
int tmq_gd_GetObjectRoadName(TmqGuideEngine*, const TmqGuideObject* o, int index, int32_t size, char16_t* text) {
  if (o == nullptr || size <= 0 || text == nullptr) return -1;
  if (guide_object::has_refs(o->common)) {
    if (index < 0 || index > 1) return -1;
    if (index < o->refCount && index < kGuideLinkRefs) {
      const TmqLinkRef& ref = o->refs[index];
      // The reference's code packs the link number in its low 16 bits and a three-bit selector
      // above them: 0x30012 is link 18 with selector 3.
      if (tmq_gd_ReadLinkText(static_cast<uint32_t>(ref.cell_id), static_cast<int32_t>(ref.code & 0xFFFF),
                              static_cast<int>((ref.code >> 16) & 7), text, size) == 0)
        return 0;
    }
  }
  if (is_view(*o) || o->common.type == 5 || o->common.type == 4) {
    tmq_gd_CopyMapText(text, o->common.signText, size);
    if (!tmq_util_MapTextIsEmpty(text)) return 0;
  }
  return -1;
}

// Builds the prompt through the callback, then silences it when too many direction 4 objects
// follow one another. `slot` receives the spoken slot even if the result is then set to 0.
int tmq_gd_BuildObjectPrompt(TmqGuideEngine* e, int repeat, int capacity, TmqPhraseCode* codes, int* slot) {
  const auto build = tmq_gd_GetPromptEvents().buildPrompt;
  if (!ready(e) || capacity == 0 || codes == nullptr || build == nullptr) return 0;
  int spoken = -1;
  int n = build(codes, capacity, repeat, &spoken);
  if (slot != nullptr) *slot = spoken;
  if (n <= 0 || spoken < 0 || spoken >= kGuideObjectSlots) return n;
  TmqGuideWork& w = *e->work;
  const TmqGuideObject& o = w.objects.slots[spoken];
  // Three bits of the parameter flags, so 0 to 7; 0 switches the limit off.
  const int limit = static_cast<int>((w.params.flags >> 25) & 7);
  if (limit != 0 && o.common.direction == 4) {
    // Only a new point counts, so repeated prompts for one object add nothing. With a limit of 2,
    // the third new point in a row raises the count to 3 and its prompt is dropped unless `repeat`
    // is set.
    if (o.common.x != w.promptX || o.common.y != w.promptY) ++w.repeatCount;
    if (!repeat && w.repeatCount > limit) n = 0;
  } else {
    w.repeatCount = 0;
  }
  // Stored for silenced prompts as well; otherwise the same object would be counted again at its
  // next prompt.
  w.promptX = o.common.x, w.promptY = o.common.y;
  return n;
}

int tmq_gd_GetObjectFirstPoint(TmqGuideEngine* e, int16_t slot, int16_t* startOut, int16_t* toOut) {
  if (!ready(e) || slot < 0 || slot > kGuideScanSlot || slot >= e->work->objects.count) return -1;
  const TmqGuideObject& o = e->work->objects.slots[slot];
  if (!is_view(o)) return -1;
  if (startOut != nullptr) *startOut = o.startRing;
  if (toOut != nullptr) *toOut = o.toRing;
  return 0;
}

// `countInOut` holds the capacity of `out` on entry and the number copied on return; it is left
// alone on failure.
int tmq_gd_GetObjectSubEntries(TmqGuideEngine* e, int16_t slot, int32_t* countInOut, TmqGuideEntry* out) {
  if (!ready(e) || countInOut == nullptr || *countInOut <= 0 || out == nullptr || slot < 0 || slot > kGuideScanSlot)
    return -1;
  const TmqGuideObject& o = e->work->objects.slots[slot];
  if (!is_view(o) || o.subCount <= 0) return -1;
  const int32_t n = std::min<int32_t>(std::min<int32_t>(*countInOut, o.subCount), kGuideSubEntries);
  for (int32_t i = 0; i < n; ++i) out[i] = o.subs[i];
  *countInOut = n;
  return 0;
}

// Walks the ring from the object's `to` entry, that entry included, to the first link of a name
// kind or of kind 6; -1 when the ring ends before one is found.
int tmq_gd_FindKeyLinkAfterObject(TmqGuideEngine* e, int16_t slot, uint32_t* cellOut, int32_t* linkOut) {
  if (!ready(e) || slot < 0 || slot >= e->work->objects.routeCount) return -1;
  TmqRouteRing& ring = e->work->ring;
  for (const TmqRouteRingEntry* r = tmq_gd_RingAt(&ring, e->work->objects.slots[slot].toRing); r != nullptr;
       r = tmq_gd_RingNext(&ring, r)) {
    const int k = ring_entry::kind(*r);
    if (!tmq_gd_IsNameKind(k) && k != 6) continue;
    if (cellOut != nullptr) *cellOut = static_cast<uint32_t>(ring_entry::cell(*r));
    if (linkOut != nullptr) *linkOut = ring_entry::link(*r);
    return 0;
  }
  return -1;
}
