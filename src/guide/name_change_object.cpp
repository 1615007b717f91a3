// The name-change object: the ring is walked from where the last search
// stopped; the first entry of a named road starts the comparison, and the
// first later entry whose name differs more than 100 m ahead is the change.
// Junction objects already announce the road after them, so a change inside
// one of their maneuvers is not reported.
#include "guide/name_change_object.h"

#include "dal/data_path.h"
#include "guide/link_info.h"
#include "guide/object_scan.h"
#include "guide/prompt_events.h"
#include "guide/road_stretch.h"
#include "guide/route_ring.h"
#include "util/maptext.h"

namespace {

constexpr int32_t kSearchReach = 3000;
constexpr int32_t kMinimumAhead = 100;
constexpr uint32_t kTailCompeting = 1u << 27;
constexpr int kNameChars = kGuideNameBytes / 2;

bool is(const TmqGuideObject& o, int type, int sub) {
  return o.common.type == type && guide_object::sub_kind(o.common) == sub;
}
int form(const TmqRouteRingEntry& e) { return ring_entry::link_class(e); }
bool slip_form(const TmqRouteRingEntry& e) { return form(e) == 1 || form(e) == 2; }
bool connector(const TmqRouteRingEntry& e) {
  return tmq_gd_IsShortConnector(ring_entry::kind(e), ring_entry::length(e)) != 0;
}
bool named(const TmqRouteRingEntry& e) { return tmq_gd_IsNameKind(ring_entry::kind(e)) != 0; }

// The entry's name as compared (`fitted` false), or as an object's name field
// holds it (true: cut at a word's end).
void name_of(const TmqRouteRingEntry& e, char16_t* out, bool fitted = false) {
  out[0] = 0;
  TmqGuideExpansion list;
  const auto entry_name = fitted ? tmq_gd_GetEntryFieldName : tmq_gd_GetEntryName;
  if (tmq_gd_GetExpansion(&list) && entry_name(&list, ring_entry::expansion(e), out, kGuideNameBytes) == 0) return;
  const auto link_name = fitted ? tmq_gd_GetLinkFieldName : tmq_gd_GetLinkName;
  link_name(static_cast<uint32_t>(ring_entry::cell(e)), ring_entry::link(e), out, kGuideNameBytes);
}

// The ring index at which a route object's maneuver starts.
int16_t start_of(const TmqGuideObject& o) { return tmq_gd_IsType8Sub1(&o) ? o.startRing : o.fromRing; }

// The route objects in order, with the one the walk meets next.
struct Objects {
  const TmqGuideObjects& all;
  int next = 0;
  const TmqGuideObject* at() const { return next < all.routeCount ? &all.slots[next] : nullptr; }
  // Moves on over the objects whose maneuver starts at or before `h`.
  void pass(int32_t h) {
    while (at() != nullptr && start_of(*at()) <= h) ++next;
  }
};

// The old name X is compared with: C's, unless C is a slip road and X is
// not; then that of the nearest earlier entry that is no slip road.
void old_name(TmqRouteRing& ring, int32_t c, const TmqRouteRingEntry& x, char16_t* out) {
  const TmqRouteRingEntry* ce = tmq_gd_RingAt(&ring, static_cast<int16_t>(c));
  out[0] = 0;
  if (!slip_form(*ce) || slip_form(x)) return name_of(*ce, out);
  for (int32_t k = c - 1; k >= 0; --k) {
    const TmqRouteRingEntry* e = tmq_gd_RingAt(&ring, static_cast<int16_t>(k));
    if (e == nullptr) return;
    if (slip_form(*e)) continue;
    if (named(*e)) name_of(*e, out);
    return;
  }
}

// A junction view that names the new road itself.
bool view_names(const TmqGuideObject* next, const TmqRouteRingEntry& x) {
  if (next == nullptr || !tmq_gd_IsType8Sub1(next) || next->subCount < 1) return false;
  const TmqGuideCommon& s = next->subs[0].common;
  if (s.type != 8 || guide_object::sub_kind(s) != 5 || form(x) != 2) return false;
  // The view's name field holds the name as fitted: compare it with X's in the same form.
  char16_t name[kNameChars];
  name_of(x, name, true);
  return tmq_util_MapTextCmp(next->common.roadName, name) == 0;
}

// The end of entry C in travel direction.
bool end_point(const TmqRouteRingEntry& c, int32_t* x, int32_t* y) {
  TmqGuideExpansion list;
  TmqMapPoint* pts = nullptr;
  const int32_t n = tmq_gd_GetExpansion(&list) ? tmq_gd_ReadEntryShape(&list, ring_entry::expansion(c), &pts) : 0;
  if (n <= 1 || pts == nullptr) return false;
  const TmqMapPoint p = ring_entry::against(c) ? pts[0] : pts[n - 1];
  tmq_dal_free(pts);
  *x = p.x, *y = p.y;
  return true;
}

}  // namespace

int tmq_gd_BuildNameChange(TmqGuideEngine* engine, TmqGuideObject* o) {
  if (engine == nullptr || engine->work == nullptr || o == nullptr) return -1;
  const TmqGuidePromptEvents& ev = tmq_gd_GetPromptEvents();
  if (ev.isTextMode == nullptr || ev.isTextMode() != 1) return -1;
  TmqGuideWork& w = *engine->work;
  TmqRouteRing& ring = w.ring;
  const int32_t limit = ring.objectsIndex;
  const int32_t i = is(*o, 8, 2) ? o->toRing : 0;
  if (i < 0 || i >= limit) return -1;
  int64_t d = 0, t = 0;
  for (int32_t k = 0; k < i; ++k) {
    const TmqRouteRingEntry* e = tmq_gd_RingAt(&ring, static_cast<int16_t>(k));
    if (e == nullptr) return -1;
    d += ring_entry::length(*e), t += ring_entry::time(*e);
  }
  if (d > kSearchReach) return -1;
  Objects objects{w.objects};
  objects.pass(i - 1);

  // The first named entry that starts the comparison.
  int32_t c = i;
  for (;; ++c) {
    const TmqRouteRingEntry* e = tmq_gd_RingAt(&ring, static_cast<int16_t>(c));
    if (c >= limit || e == nullptr) {
      o->toRing = static_cast<int16_t>(i);
      return -1;
    }
    const TmqGuideObject* next = objects.at();
    if (named(*e) && !connector(*e) && (next == nullptr || c < start_of(*next))) break;
    d += ring_entry::length(*e), t += ring_entry::time(*e);
    objects.pass(c);
  }
  const TmqRouteRingEntry* ce = tmq_gd_RingAt(&ring, static_cast<int16_t>(c));
  d += ring_entry::length(*ce), t += ring_entry::time(*ce);

  char16_t before[kNameChars], now[kNameChars];
  for (int32_t h = c + 1;; ++h) {
    const TmqRouteRingEntry* x = tmq_gd_RingAt(&ring, static_cast<int16_t>(h));
    if (d > kSearchReach || h > limit || x == nullptr) {
      o->toRing = static_cast<int16_t>(h);
      return -1;
    }
    const TmqGuideObject* next = objects.at();
    if (next != nullptr && h > start_of(*next)) {
      // Past the junction of the object, whose prompt names the road after
      // it: the comparison starts again at its to link.
      int32_t to = next->toRing > h ? next->toRing : h;
      for (; h < to; ++h) {
        const TmqRouteRingEntry* e = tmq_gd_RingAt(&ring, static_cast<int16_t>(h));
        if (e == nullptr) {
          o->toRing = static_cast<int16_t>(h);
          return -1;
        }
        d += ring_entry::length(*e), t += ring_entry::time(*e);
      }
      objects.pass(h);
      const TmqRouteRingEntry* e = tmq_gd_RingAt(&ring, static_cast<int16_t>(h));
      if (e == nullptr || h > limit) {
        o->toRing = static_cast<int16_t>(h);
        return -1;
      }
      d += ring_entry::length(*e), t += ring_entry::time(*e);
      c = h;
      continue;
    }
    if (connector(*x)) {
      d += ring_entry::length(*x), t += ring_entry::time(*x);
      continue;
    }
    const TmqRouteRingEntry& cref = *tmq_gd_RingAt(&ring, static_cast<int16_t>(c));
    if (named(*x) && named(cref)) {
      old_name(ring, c, *x, before);
      name_of(*x, now);
      if (now[0] != 0 && tmq_util_MapTextCmp(now, before) != 0 && d > kMinimumAhead && !view_names(next, *x)) {
        int32_t px = 0, py = 0;
        if (!end_point(cref, &px, &py)) return -1;
        tmq_gd_ClearObject(o);
        o->common.type = 8;
        guide_object::set_sub_kind(o->common, 2);
        o->common.maneuver = 1;
        o->common.valid = 1;
        o->common.direction = 7;
        o->common.x = px, o->common.y = py;
        o->common.distanceAhead = static_cast<int32_t>(d);
        o->common.timeAhead = static_cast<int32_t>(t);
        o->tail &= ~kTailCompeting;
        o->from = o->via = tmq_gd_RingSlot(cref);
        o->to = tmq_gd_RingSlot(*x);
        o->fromRing = o->viaRing = static_cast<int16_t>(c);
        o->toRing = static_cast<int16_t>(h);
        o->tail = (o->tail & ~0xFFFF00u) | tmq_gd_LinkTail(cref, *x);
        tmq_gd_NextRoadName(&w, x, o->common.roadName, sizeof o->common.roadName);
        return 0;
      }
    }
    d += ring_entry::length(*x), t += ring_entry::time(*x);
    c = h;
  }
}
