// The main, upcoming and exit lists.
#include "guide/upcoming_maneuvers.h"

#include <cstring>

#include "guide/link_info.h"
#include "guide/maneuver_list.h"
#include "util/maptext.h"

namespace {

constexpr uint32_t kParam423 = 1u << 9;  // second parameter word
constexpr int kUpcomingMax = 6;
// Slots 1 to 6 of the cache hold the upcoming items; this slot lies behind them, so collecting new
// items doesn't overwrite the reference.
constexpr int kReferenceSlot = 7;
constexpr int32_t kMaxItems = 4096;  // a route's list never runs longer

bool upcoming_on(const TmqGuideEngine* e) { return (e->work->params.second & kParam423) != 0; }
bool ready(const TmqGuideEngine* e) { return e != nullptr && e->work != nullptr; }

bool same_name(const char16_t* a, const char16_t* b) { return tmq_util_MapTextCmp(a, b) == 0; }
bool is_route_point(const TmqManeuverRecord& r) { return r.type == kManeuverRoutePoint || r.subKind == -1; }
// The road name of a route point's last route link.
bool route_point_road(const TmqManeuverRecord& ref, const TmqManeuverRecord& r) {
  char16_t name[20] = {};
  uint32_t cell = 0;
  int32_t link = 0;
  if (tmq_gd_RouteLinkRef(ref.lastSegment, ref.lastLink, &cell, &link) != 0) return false;
  if (tmq_gd_GetLinkName(cell, link, name, sizeof name) != 0 || name[0] == 0) return false;
  return same_name(name, r.name);
}

// The record in the window behind item `index` (which must be in it).
const TmqManeuverRecord& at(const TmqManeuverList& l, int32_t index) { return l.slots[index - l.first + 1]; }

// A test that fails counts as not passed, so the record stays in the list.
bool passed(TmqGuideEngine* e, const TmqManeuverRecord& r) {
  int out = 0;
  return tmq_gd_IsRecordPassed(e, &r, &out) == 0 && out == 1;
}

// Stores up to `capacity` records not yet passed and returns their number, or -1 if the list can't
// be opened. Without a reference the list opens from the route start and the passed items are
// skipped one by one; with one it opens from the vehicle.
int collect(TmqGuideEngine* e, TmqManeuverRecord* records, int capacity, const TmqManeuverRecord* reference) {
  TmqManeuverList* list = nullptr;
  if (tmq_gd_OpenUpcomingList(e, reference == nullptr ? 1 : 0, &list) != 0) return -1;
  int stored = 0;
  TmqManeuverItem item;
  for (int32_t i = 0; stored < capacity && i < kMaxItems && tmq_gd_GetManeuverItem(list, i, &item) == 0; ++i) {
    // Copied, because fetching later items can move the window this record lies in.
    TmqManeuverRecord r = at(*list, i);
    if (passed(e, r)) continue;
    const TmqManeuverRecord* ref = reference;
    // Each item is compared with the nearest stored record that is not a class item; the caller's
    // reference serves until there is one.
    for (int k = stored - 1; k >= 0; --k)
      if (!tmq_gd_IsClassItem(&records[k])) {
        ref = &records[k];
        break;
      }
    if (ref != nullptr && tmq_gd_IsClassItem(&r)) {
      // A row of class items stands as its last one; it is dropped when the
      // road after it is the reference's.
      int32_t j = i + 1;
      // If items 4 and 5 are class items and 6 is not, r becomes item 5 and i is set to 5, so the
      // loop goes on with item 6. A row that runs to the end of the list has no road after it and
      // is kept.
      TmqManeuverRecord next{};
      bool found = false;
      while (j < kMaxItems && tmq_gd_GetManeuverItem(list, j, &item) == 0) {
        next = at(*list, j);
        if (!tmq_gd_IsClassItem(&next)) {
          found = true;
          break;
        }
        r = next;
        ++j;
      }
      i = j - 1;
      if (found && (same_name(next.name, ref->name) || (is_route_point(*ref) && route_point_road(*ref, next))))
        continue;
    } else if (ref != nullptr) {
      // A plain item that names the reference's road at another position just continues that road.
      // One at the same position is kept.
      if (same_name(r.name, ref->name) && (r.x != ref->x || r.y != ref->y) && r.type == kManeuverPlain) continue;
      // For a route point the road of its last link is compared as well, since that may differ
      // from the point's own name.
      if (is_route_point(*ref) && !is_route_point(r) && route_point_road(*ref, r)) continue;
    }
    records[stored++] = r;
  }
  return stored;
}

bool before_first_object(TmqGuideEngine* e, const TmqManeuverRecord& r) {
  const TmqGuideObjects& o = e->work->objects;
  return o.count > 0 && r.distance < o.slots[0].common.distanceAhead;
}
// The first slot's fields are read after the count test, so an empty object list answers false.
bool at_first_object(TmqGuideEngine* e, const TmqManeuverRecord& r) {
  const TmqGuideObjects& o = e->work->objects;
  const TmqGuideObject& f = o.slots[0];
  return o.count > 0 && r.x == f.common.x && r.y == f.common.y && tmq_util_MapTextCmp(r.name, f.common.roadName) == 0;
}

TmqGuideEngine* exit_engine() {
  TmqGuideEngine* e = tmq_gd_GetEngine();
  return ready(e) && tmq_gd_HasRoute(e) ? e : nullptr;
}

}  // namespace

int tmq_gd_OpenManeuverList(TmqGuideEngine* e, int fromStart, TmqManeuverList** listOut) {
  if (listOut == nullptr) return -1;
  *listOut = nullptr;
  if (!ready(e)) return -1;
  const int r = tmq_gd_InitManeuverList(e, fromStart, &e->work->maneuvers);
  if (r == 0) *listOut = &e->work->maneuvers;
  return r;
}

// The mask drops the top bit of the sub-kind, so 0x8005 counts as 5 too.
int tmq_gd_IsClassItem(const TmqManeuverRecord* r) {
  return r != nullptr && (r->type == 2 || r->type == 3 || (r->type == 8 && (r->subKind & 0x7FFF) == 5)) ? 1 : 0;
}
int tmq_gd_IsExitItem(const TmqManeuverRecord* r) {
  return r != nullptr && (r->type == 2 || (r->type == 8 && (r->subKind & 0x7FFF) == 5)) ? 1 : 0;
}

// Unlike the main list, this one may be opened without asking for its pointer. The partial first
// link is marked after the list has been set up successfully.
int tmq_gd_OpenUpcomingList(TmqGuideEngine* e, int fromStart, TmqManeuverList** listOut) {
  if (listOut != nullptr) *listOut = nullptr;
  if (!ready(e)) return -1;
  const int r = tmq_gd_InitManeuverList(e, fromStart, &e->work->upcoming);
  if (r != 0) return r;
  e->work->upcoming.partialFirst = 1;
  if (listOut != nullptr) *listOut = &e->work->upcoming;
  return 0;
}

// The kept reference goes with the list and the count; otherwise the next refresh would compare
// new items with a road of the old list.
int tmq_gd_ResetUpcomingList(TmqGuideEngine* e) {
  if (!ready(e) || !upcoming_on(e)) return -1;
  tmq_gd_ResetManeuverList(&e->work->upcoming);
  e->work->upcomingCount = 0;
  e->work->referenceKept = 0;
  return 0;
}

int tmq_gd_RefreshUpcoming(TmqGuideEngine* e) {
  if (!ready(e) || !upcoming_on(e)) return -1;
  TmqGuideWork& w = *e->work;
  // The farthest passed record that is not a class item becomes the new reference: with 1 and 2 of
  // four passed, that is 2, or 1 if 2 is a class item. It must be saved before collect reuses
  // slots 1 to 6. If none qualifies, an earlier reference stays.
  for (int k = w.upcomingCount; k >= 1; --k) {
    const TmqManeuverRecord& r = w.upcomingCache[k];
    if (passed(e, r) && !tmq_gd_IsClassItem(&r)) {
      w.upcomingCache[kReferenceSlot] = r;
      w.referenceKept = 1;
      break;
    }
  }
  const int n =
      collect(e, &w.upcomingCache[1], kUpcomingMax, w.referenceKept ? &w.upcomingCache[kReferenceSlot] : nullptr);
  // collect fails before it stores anything, so the old items and their count still match.
  if (n < 0) return -1;
  w.upcomingCount = static_cast<int16_t>(n);
  return 0;
}

int tmq_gd_GetUpcomingManeuvers(TmqGuideEngine* e, TmqManeuverItem* buffer, int32_t* countInOut) {
  if (!ready(e) || !upcoming_on(e) || buffer == nullptr || countInOut == nullptr || *countInOut <= 0 ||
      !tmq_gd_HasRoute(e))
    return -1;
  TmqGuideWork& w = *e->work;
  const bool on_road = e->matched != nullptr && ((e->matched->output.status & kOutKindMask) >> kOutKindShift) == 1;
  // The cache is rebuilt when it is empty, when the matched output's kind is 1, or while no
  // reference is kept. Otherwise the items of the last refresh are served again.
  if ((w.upcomingCount == 0 || on_road || !w.referenceKept) && tmq_gd_RefreshUpcoming(e) != 0) return -1;
  if (w.upcomingCount == 0) return -1;
  int32_t copied = 0;
  bool first = true;
  for (int k = 1; k <= w.upcomingCount && copied < *countInOut; ++k) {
    const TmqManeuverRecord& r = w.upcomingCache[k];
    // Items nearer than the first guide object are left out, and so is the first cached item when
    // it is that object itself. The call can thus succeed with a count of 0.
    const bool skip = before_first_object(e, r) || (first && at_first_object(e, r)) ||
                      (r.type == kManeuverRoutePoint && r.subKind == -1);
    first = false;
    if (skip) continue;
    // The copy takes the leading part of the record, so TmqManeuverRecord must begin with the
    // layout of TmqManeuverItem.
    std::memcpy(&buffer[copied++], &r, sizeof(TmqManeuverItem));
  }
  *countInOut = copied;
  return 0;
}

int tmq_gd_OpenExitList() {
  TmqGuideEngine* e = exit_engine();
  if (e == nullptr) return -1;
  // A valid list is reused until it is reset; a failed opening clears the mark so that the next
  // call tries again.
  if (e->work->exits.valid) return 0;
  const int r = tmq_gd_InitManeuverList(e, 1, &e->work->exits);
  if (r != 0) e->work->exits.valid = 0;
  return r;
}

void tmq_gd_ResetExitList() {
  TmqGuideEngine* e = tmq_gd_GetEngine();
  if (!ready(e)) return;
  tmq_gd_ResetManeuverList(&e->work->exits);
  e->work->exitCount = 0;
  // Without this, CountExits would go on answering with the count of the previous list.
  e->work->flags2 &= ~kGuideExitCountDone;
}

int32_t tmq_gd_CountExits() {
  if (tmq_gd_OpenExitList() != 0) return 0;
  TmqGuideWork& w = *tmq_gd_GetEngine()->work;
  if (w.flags2 & kGuideExitCountDone) return w.exitCount;
  int32_t n = 0;
  TmqManeuverItem item;
  for (int32_t i = 0; i < kMaxItems; ++i) {
    const int r = tmq_gd_GetManeuverItem(&w.exits, i, &item);
    // Result 4 still delivers an item but ends the list, so that item is examined before the loop
    // stops.
    if (r != 0 && r != 4) break;
    if (tmq_gd_IsExitItem(&at(w.exits, i))) ++n;
    if (r == 4) break;
  }
  w.exitCount = static_cast<int16_t>(n);
  w.flags2 |= kGuideExitCountDone;
  return n;
}

int tmq_gd_FindExitIndex(int32_t n, TmqManeuverRecord* record, int32_t* indexOut) {
  if (indexOut != nullptr) *indexOut = -1;
  // CountExits also opens the list. It answers 0 without an engine or a route, so passing this
  // test means the engine pointer below is not null.
  if (record == nullptr || n < 0 || n >= tmq_gd_CountExits()) return -1;
  TmqGuideWork& w = *tmq_gd_GetEngine()->work;
  TmqManeuverItem item;
  int32_t seen = 0;
  for (int32_t i = 0; i < kMaxItems; ++i) {
    const int r = tmq_gd_GetManeuverItem(&w.exits, i, &item);
    if (r != 0 && r != 4) break;
    // The counter moves on exit items alone: with exits at indexes 3, 7 and 12, n = 1 finds index
    // 7.
    if (tmq_gd_IsExitItem(&at(w.exits, i)) && seen++ == n) {
      *record = at(w.exits, i);
      if (indexOut != nullptr) *indexOut = i;
      return 0;
    }
    if (r == 4) break;
  }
  return -1;
}

int tmq_gd_GetExitLink(int32_t n, uint32_t* cellOut, int32_t* linkOut) {
  TmqManeuverRecord r;
  int32_t index = -1;
  if (tmq_gd_FindExitIndex(n, &r, &index) != 0) return -1;
  return tmq_gd_GetManeuverLink(&tmq_gd_GetEngine()->work->exits, index, cellOut, linkOut);
}

// When there is no such exit, the answer is -1 and *out is not written.
int tmq_gd_IsExitPassed(int32_t n, int* out) {
  TmqManeuverRecord r;
  if (tmq_gd_FindExitIndex(n, &r, nullptr) != 0) return -1;
  return tmq_gd_IsRecordPassed(tmq_gd_GetEngine(), &r, out);
}
