// The maneuver list built from the route record.
#include "guide/maneuver_list.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "guide/link_info.h"
#include "guide/object_upkeep.h"
#include "guide/route_ring.h"
#include "rp/module.h"
#include "util/maptext.h"

namespace {

constexpr int32_t kShortLink = 10;        // metres: links this short are passed inside a junction
// Short links of a run-end kind add up until they reach this many metres, and a link of another
// kind resets the sum. Six such links of 10 m give 60 and the entry part goes on; a seventh ends
// it.
constexpr int32_t kAbsorbLimit = 61;      // short links absorbed into the entry part below this
constexpr int32_t kExitHeadingSpan = 60;  // metres of the exit over which its heading is taken
constexpr uint32_t kParam424 = 1u << 10;  // second parameter word
// This is the sign bit of the 16-bit subKind, so a marked item reads as negative: sub-kind 3
// becomes -32765. Mask the bit off before comparing sub-kinds.
constexpr int16_t kRampRunBit = static_cast<int16_t>(0x8000);

// One link of a run.
struct RunEntry {
  // Can be less than the link's length where the route, or the list, starts or ends inside the
  // link.
  int32_t counted;  // metres counted for the link
  int16_t segment;
  int16_t link;
};

// What the builder reads of a route link.
struct LinkView {
  const TmqRouteLink* route = nullptr;
  int32_t length = 0;  // the route link's own length
  int kind = 0;
  int linkClass = 0;         // word A bits 0-3 of its first entry
  bool bit10 = false;        // word A bit 10 of its first entry
  int32_t entryHeading = 0;  // travel heading arriving at its end
  int32_t exitHeading = 0;   // travel heading leaving its start
  char16_t name[kGuideFitSourceUnits + 1] = {};  // whole, for comparing; items keep it fitted
};

// The % operator keeps the sign of its left operand, hence the added 360: -30 stays -30 after the
// first %, then becomes 330.
int32_t norm360(int32_t a) { return ((a % 360) + 360) % 360; }
// Result lies in -179..180; a half turn stays +180.
int32_t norm180(int32_t a) {
  a = norm360(a);
  return a > 180 ? a - 360 : a;
}

// Fills a view from the link's expansion entries; false when the link, its entries or its end
// records can't be read. Pass a freshly constructed view, because the name is written only when an
// entry of a run-end kind is found.
bool view(TmqGuideEngine* e, int16_t segment, int16_t link, LinkView* v) {
  v->route = tmq_gd_RouteLinkAt(e, segment, link);
  int32_t first = 0, count = 0;
  TmqGuideExpansion list;
  if (v->route == nullptr || tmq_gd_RouteLinkEntries(e, segment, link, &first, &count) != 0 ||
      !tmq_gd_GetExpansion(&list))
    return false;
  v->length = tmq_rp_LinkLength(*v->route);
  TmqGuideLinkInfo head, tail;
  if (tmq_gd_ReadListLinkInfo(&list, first, &head) != 0 ||
      tmq_gd_ReadListLinkInfo(&list, first + count - 1, &tail) != 0)
    return false;
  const bool against = tmq_rp_LinkReverse(*v->route);
  v->kind = link_info::kind(head);
  v->linkClass = link_info::link_class(head);
  v->bit10 = ((head.wordA >> 10) & 1) != 0;
  // Link headings point from a node into the link.
  v->exitHeading = against ? head.endHeading : head.startHeading;
  // The heading at the far node points back into the link, so half a turn is added to get the
  // travel direction: a stored 90 means arriving at 270.
  v->entryHeading = norm360((against ? tail.startHeading : tail.endHeading) + 180);
  // The name of the first entry of a named kind.
  for (int32_t k = first; k < first + count; ++k) {
    TmqGuideLinkInfo info;
    // An unreadable entry is skipped here and does not fail the view; with no suitable entry the
    // name stays empty.
    if (tmq_gd_ReadListLinkInfo(&list, k, &info) != 0 || !tmq_gd_IsRunEndKind(link_info::kind(info))) continue;
    tmq_gd_GetEntryName(&list, k, v->name, sizeof v->name);
    break;
  }
  return true;
}

// A heading over several links, each weighted by its length.
struct Weighted {
  // Averages offsets from the first heading instead of the headings themselves, which would break
  // at the 0/360 wrap. 350 over 30 m and 10 over 30 m give offsets 0 and 20, mean 10, result 0; a
  // plain mean would give 180.
  bool any = false;
  int32_t reference = 0;
  int64_t sum = 0, length = 0;
  void add(int32_t heading, int32_t metres) {
    if (!any) reference = heading, any = true;
    sum += static_cast<int64_t>(metres) * norm180(heading - reference);
    length += metres;
  }
  // With a total length of 0 the first heading is returned, which also avoids a division by zero.
  int32_t value() const { return length > 0 ? norm360(reference + static_cast<int32_t>(sum / length)) : reference; }
};

bool is_name_kind(int k) { return k == 1 || k == 2 || k == 15; }
// Two empty names do not count as the same road.
bool same_name(const char16_t* a, const char16_t* b) { return a[0] != 0 && tmq_util_MapTextCmp(a, b) == 0; }

// Index -1 asks for the start point; other callers pass the index of the segment that ends at the
// point. The waypoint read takes a size in bytes, the fitting a size in characters.
void route_point_name(int32_t index, TmqManeuverRecord* r) {
  std::memset(r->name, 0, sizeof r->name);
  char16_t whole[kGuideFitSourceUnits + 1] = {};
  tmq_hc_rp_GetWaypointName(index, whole, sizeof whole);
  tmq_gd_FitRoadName(r->name, whole, std::size(r->name));
}

// Recomputes the totals before reading them; route_point_item relies on this when it reads
// routeTime right afterwards.
int32_t route_total(TmqGuideEngine* e) {
  tmq_gd_ComputeRouteTotals(e);
  return e->work->routeDistance;
}

// For route points subKind tells the role: 0 the destination, -1 the start, and a positive value
// the via point that precedes the segment with that index.
bool is_destination(const TmqManeuverRecord& r) { return r.type == kManeuverRoutePoint && r.subKind == 0; }
bool is_start(const TmqManeuverRecord& r) { return r.type == kManeuverRoutePoint && r.subKind == -1; }

// Decides whether the junction at the end of the run is a maneuver.
int build_maneuver(TmqGuideEngine* e, int32_t start, const RunEntry* run, int n, TmqManeuverRecord* r) {
  if (n < 2) return -1;
  LinkView v[kManeuverRunMax];
  for (int i = 0; i < n; ++i)
    if (!view(e, run[i].segment, run[i].link, &v[i])) return -1;
  // The entry part: the links before the junction.
  Weighted entry;
  // `chosen` is the longest entry link, which supplies the name, kind and class of the road being
  // left; `end` is the index just past the entry part.
  int chosen = 0, end = 0;
  int32_t entry_distance = 0;
  // A first link that is long enough and of a run-end kind forms the entry part alone, so the
  // connecting links after it can't bend its heading.
  if (tmq_gd_IsRunEndKind(v[0].kind) && v[0].length > kShortLink) {
    entry.add(v[0].entryHeading, v[0].length);
    entry_distance = run[0].counted;
    end = 1;
  } else {
    int32_t absorbed = 0, longest = -1;
    // Stops before the last link so that at least one link remains for the exit part.
    for (int i = 0; i < n - 1; ++i) {
      // The heading is weighted by the full link length, while the distance below adds only the
      // counted metres.
      entry.add(v[i].entryHeading, v[i].length);
      entry_distance += run[i].counted;
      if (v[i].length > longest) longest = v[i].length, chosen = i;
      end = i + 1;
      if (tmq_gd_IsRunEndKind(v[i].kind)) {
        if (v[i].length > kShortLink) break;
        absorbed += v[i].length;
        if (absorbed >= kAbsorbLimit) break;
      } else {
        absorbed = 0;
      }
    }
  }
  if (end >= n) return -1;
  // The exit part: its first 60 metres, passing connectors.
  Weighted exit;
  int32_t taken = 0;
  for (int i = end; i < n && taken < kExitHeadingSpan; ++i) {
    if (v[i].kind == 4) continue;
    // The last link used is cut to what is still missing: exit links of 25 m and 100 m weigh 25
    // and 35.
    const int32_t share = std::min(v[i].length, kExitHeadingSpan - taken);
    exit.add(v[i].exitHeading, share);
    taken += share;
  }
  // Without any usable exit metres, for example when the exit links are all of kind 4, there is no
  // heading to judge a turn by.
  if (taken == 0) return -1;
  const LinkView& in = v[chosen];
  const LinkView& out = v[n - 1];
  const int32_t exit_heading = exit.value();
  // Headings run anticlockwise from east, so arriving at 90 and leaving at 0 gives 270, a turn to
  // the right.
  const int turn = tmq_gd_TurnClass(norm360(exit_heading - entry.value()));
  const bool same = same_name(in.name, out.name);
  // Staying on a road of the same name is no maneuver unless it is a U-turn. A change between the
  // name kinds and kind 6 gets past this test and becomes Leave or Enter with sub-kind 3 below.
  if (same && turn != 4 && ((is_name_kind(in.kind) && out.kind != 6) || (in.kind == 6 && !is_name_kind(out.kind))))
    return -1;
  std::memset(r, 0, sizeof *r);
  r->x = in.route->nodeX;
  r->y = in.route->nodeY;
  r->distance = start + entry_distance;
  int32_t total = 0;
  for (int i = 0; i < n; ++i) total += run[i].counted;
  // Metres between the end of the entry part and the start of the exit link. Counted links of 200,
  // 15, 20 and 300 with only the first as entry give 535 - 300 - 200 = 35. distance + lengthAfter
  // is therefore where the exit link begins, and both walks start from that sum.
  r->lengthAfter = total - run[n - 1].counted - entry_distance;
  r->exitKind = static_cast<int16_t>(out.kind);
  tmq_gd_FitRoadName(r->name, out.name, std::size(r->name));
  r->turn = static_cast<uint8_t>(turn);
  r->sector = static_cast<uint8_t>(tmq_gd_DirectionClass(exit_heading));
  r->firstSegment = run[0].segment, r->firstLink = run[0].link;
  // The exit link is also where next_item resumes, so it serves again as the entry of the
  // following run.
  r->lastSegment = run[n - 1].segment, r->lastLink = run[n - 1].link;
  int32_t group = 0;
  const int in_class = tmq_gd_RouteLinkClass(in.route, nullptr);
  const int out_class = tmq_gd_RouteLinkClass(out.route, &group);
  const bool names_empty = in.name[0] == 0 && out.name[0] == 0;
  auto set = [r](uint8_t type, int sub) {
    r->type = type;
    r->subKind = static_cast<int16_t>(sub);
  };
  // The order of the tests matters: a change into or out of class 4 wins over the same-name cases,
  // and those win over record groups.
  if (in_class == 4 && out_class != 4)
    set(kManeuverLeave, 0);
  else if (out_class == 4 && in_class != 4)
    set(kManeuverEnter, 0);
  else if (same && is_name_kind(in.kind) && out.kind == 6)
    set(kManeuverLeave, 3);
  else if (same && in.kind == 6 && is_name_kind(out.kind))
    set(kManeuverEnter, 3);
  else if (out_class == 5 && in_class != 5)
    set(kManeuverRecordGroup, group);
  else {
    const bool classes = (e->work->params.second & kParam424) != 0;
    if (classes && v[0].linkClass != 1 && out.linkClass == 1)
      set(3, 1);
    else if (classes && !v[0].bit10 && out.linkClass == 2)
      set(8, 5);
    else if (classes && out.linkClass == 3)
      set(2, 0);
    else
      set(kManeuverPlain, 0);
    // Only junctions that matched no class or name change above are dropped for having no names on
    // either side.
    if (names_empty) return -1;
  }
  int ramps = 0;
  // The exit link is not counted, so the mark needs two links of kind 3 or 5 before it.
  for (int i = 0; i < n - 1; ++i) ramps += (v[i].kind == 3 || v[i].kind == 5) ? 1 : 0;
  if (n > 3 && ramps >= 2) r->subKind = static_cast<int16_t>(r->subKind | kRampRunBit);
  return 0;
}

// The via-point or destination item of the segment of `entry`.
int route_point_item(TmqGuideEngine* e, int32_t start, const RunEntry& entry, TmqManeuverRecord* r) {
  const int32_t segments = e->route->head.segmentCount;
  if (entry.segment >= segments) return -1;
  const TmqRouteSegment& seg = e->route->segments[static_cast<size_t>(entry.segment)];
  std::memset(r, 0, sizeof *r);
  r->type = kManeuverRoutePoint;
  r->x = seg.endX, r->y = seg.endY;
  // `start` is the distance at which the counted part of the entry link begins, so the point lies
  // at that part's end.
  r->distance = start + entry.counted;
  r->firstSegment = entry.segment, r->firstLink = entry.link;
  if (entry.segment + 1 < segments) {
    // A via point refers on to link 0 of the next segment, so the forward walk continues there.
    // For the destination subKind keeps the 0 from the memset, which is what is_destination tests.
    r->subKind = static_cast<int16_t>(entry.segment + 1);
    r->lastSegment = static_cast<int16_t>(entry.segment + 1), r->lastLink = 0;
  } else {
    r->lastSegment = entry.segment, r->lastLink = entry.link;
    const int32_t total = route_total(e);
    // Summed links can exceed the route total, so the distance is capped. The uncapped sum is
    // parked in fromPrevious for store(): with the last item at 5000, a sum of 5030 and a total of
    // 4990, the gap is -10 and store() takes 5030 - 5000 = 30.
    if (total > 0 && r->distance > total) {
      r->fromPrevious = r->distance;
      r->distance = total;
      r->time = (e->work->routeTime + 5) / 10;
    }
  }
  route_point_name(entry.segment, r);
  return 0;
}

// The start item of a list counted from the route start.
void start_item(const TmqManeuverList* list, TmqManeuverRecord* out) {
  std::memset(out, 0, sizeof *out);
  out->type = kManeuverRoutePoint;
  out->subKind = -1;
  out->x = list->startX, out->y = list->startY;
  out->firstSegment = out->lastSegment = list->startSegment;
  out->firstLink = out->lastLink = list->startLink;
  route_point_name(-1, out);
}

// The next item after the window's last record.
int next_item(TmqGuideEngine* e, TmqManeuverList* list, TmqManeuverRecord* out) {
  const TmqManeuverRecord& last = list->slots[list->count];
  // A list counted from the start yields the start point first, while slot 0 still holds the
  // opening record with firstSegment -1.
  if (list->count == 0 && list->fromStart && last.firstSegment == -1) {
    start_item(list, out);
    return 0;
  }
  int32_t reference = last.distance + last.lengthAfter;
  // After the start point or a via point only the part of the first link
  // beyond it counts.
  const bool after_point = last.type == kManeuverRoutePoint || last.firstSegment == -1;
  const bool after_start = is_start(last) || last.firstSegment == -1;
  RunEntry run[kManeuverRunMax];
  int n = 0;
  bool first_link = true;
  const int32_t segments = e->route->head.segmentCount;
  for (int32_t s = last.lastSegment; s < segments; ++s) {
    const TmqRouteSegment& seg = e->route->segments[static_cast<size_t>(s)];
    const int32_t links = tmq_rp_SegLinkCount(seg);
    for (int32_t k = (s == last.lastSegment ? last.lastLink : 0); k < links; ++k) {
      const TmqRouteLink* l = tmq_gd_RouteLinkAt(e, s, k);
      if (l == nullptr) return -1;
      const int32_t len = tmq_rp_LinkLength(*l);
      const bool seg_end = k == links - 1;
      // The last link of a segment counts up to its route point, not to its end.
      int32_t counted = seg_end ? seg.lastLinkDriven : len;
      if (first_link && after_point) {
        const int32_t from = after_start ? list->startOffset : seg.firstLinkDriven;
        // Takes off the part before the point: a 300 m link with 120 m beyond it counts 300 - 180
        // = 120. If it is also the segment's last link, driven up to 200, it counts 200 - 180 =
        // 20.
        counted -= len - from;
        // In a one-link segment after a via point a negative result keeps its size as the metres
        // counted; elsewhere -1 makes the link drop out of the run.
        if (counted < 0) counted = (s > 0 && links == 1) ? -counted : -1;
      }
      first_link = false;
      if (counted < 0) continue;
      run[n++] = {counted, static_cast<int16_t>(s), static_cast<int16_t>(k)};
      LinkView v;
      const bool ends_run = view(e, static_cast<int16_t>(s), static_cast<int16_t>(k), &v) &&
                            tmq_gd_IsRunEndKind(v.kind) && v.length > kShortLink;
      // A run closes at a segment end, at a long link of a run-end kind, or when the array is
      // full; without the last case the next append would write past it.
      if ((n > 1 && (seg_end || ends_run)) || n == kManeuverRunMax) {
        if (ends_run && n > 1 && build_maneuver(e, reference, run, n, out) == 0) return 0;
        // No maneuver: the distance moves past all links but the last, which opens the next run.
        // From 1000 with 100, 20 and 250 counted, the new run starts at 1120 with the 250 m link.
        for (int i = 0; i + 1 < n; ++i) reference += run[i].counted;
        run[0] = run[n - 1];
        n = 1;
      }
      // The run has been cut down to this one link by now, so reference is the distance at its
      // start.
      if (seg_end) return route_point_item(e, reference, run[n - 1], out);
    }
  }
  return -1;
}


// Tries the run gathered backwards (newest link first) as a maneuver whose
// run starts `start` metres from the list's start.
int build_backward(TmqGuideEngine* e, int32_t start, const RunEntry* reversed, int n, TmqManeuverRecord* out) {
  RunEntry run[kManeuverRunMax];
  // build_maneuver takes the first link as entry and the last as exit, so the order has to be
  // turned round.
  for (int i = 0; i < n; ++i) run[i] = reversed[n - 1 - i];
  return build_maneuver(e, start, run, n, out);
}

// The item before slot 0, walking the route backwards from slot 0's first
// route link.
int previous_item(TmqGuideEngine* e, TmqManeuverList* list, TmqManeuverRecord* out) {
  const TmqManeuverRecord& s0 = list->slots[0];
  const int32_t segments = e->route->head.segmentCount;
  // Also rejects the opening record, whose firstSegment is -1.
  if (s0.firstSegment < list->startSegment || s0.firstSegment >= segments) return -1;
  // The distance at the end of slot 0's first route link.
  int32_t reference = s0.distance + s0.lengthAfter;
  // Starts one link after slot 0's first and takes off each link before its exit link. A junction
  // at 1200 with lengthAfter 35 starts from 1235, loses links of 15 and 20, and ends at 1200.
  for (int32_t s = s0.firstSegment, k = s0.firstLink + 1;; ++k) {
    const int32_t links = tmq_rp_SegLinkCount(e->route->segments[static_cast<size_t>(s)]);
    if (k >= links) {
      if (++s >= segments) break;
      k = 0;
    }
    if (s > s0.lastSegment || (s == s0.lastSegment && k >= s0.lastLink)) break;
    const TmqRouteLink* l = tmq_gd_RouteLinkAt(e, static_cast<int16_t>(s), static_cast<int16_t>(k));
    if (l == nullptr) return -1;
    reference -= tmq_rp_LinkLength(*l);
  }
  int32_t start = reference;  // distance at the start of the newest entered link
  RunEntry run[kManeuverRunMax];
  int n = 0;
  bool first_link = true;
  for (int32_t s = s0.firstSegment; s >= list->startSegment; --s) {
    const TmqRouteSegment& seg = e->route->segments[static_cast<size_t>(s)];
    const int32_t links = tmq_rp_SegLinkCount(seg);
    // Keeps the walk from going behind the list's start inside its first segment.
    const int32_t lowest = s == list->startSegment ? list->startLink : 0;
    for (int32_t k = (s == s0.firstSegment ? s0.firstLink : links - 1); k >= lowest; --k) {
      const TmqRouteLink* l = tmq_gd_RouteLinkAt(e, static_cast<int16_t>(s), static_cast<int16_t>(k));
      if (l == nullptr) return -1;
      const int32_t len = tmq_rp_LinkLength(*l);
      const bool at_list_start = s == list->startSegment && k == list->startLink;
      int32_t counted = at_list_start ? list->startOffset : k == 0 ? seg.firstLinkDriven : len;
      // When slot 0 is a route point the walk begins on the segment's last link, of which only the
      // driven part counts: 300 m with 120 driven gives 300 + 120 - 300 = 120.
      if (first_link && s0.type == kManeuverRoutePoint && s0.firstSegment >= 0) {
        const TmqRouteSegment& own = e->route->segments[static_cast<size_t>(s0.firstSegment)];
        counted += own.lastLinkDriven - len;
      }
      first_link = false;
      if (counted >= 0) {
        run[n++] = {counted, static_cast<int16_t>(s), static_cast<int16_t>(k)};
        start -= counted;
        LinkView v;
        const bool ends_run = view(e, static_cast<int16_t>(s), static_cast<int16_t>(k), &v) &&
                              tmq_gd_IsRunEndKind(v.kind) && v.length > kShortLink;
        if ((n > 1 && (k == 0 || at_list_start || ends_run)) || n == kManeuverRunMax) {
          if (n > 1 && build_backward(e, start, run, n, out) == 0) return 0;
          // The earliest link of the failed run becomes the exit of the junction before it.
          // `start` already lies at that link's beginning and needs no change.
          run[0] = run[n - 1];
          n = 1;
        }
      }
      if (at_list_start) {
        // Counted from the vehicle, nothing lies before the first item.
        if (!list->fromStart) return -1;
        start_item(list, out);
        return 0;
      }
      // s - 1 is valid here, because link 0 of the list's own start segment has already returned
      // above.
      if (k == 0) {
        // The via point that ends the segment before; it lies where this
        // segment's driven part begins.
        const TmqRouteSegment& before = e->route->segments[static_cast<size_t>(s - 1)];
        const int32_t last = tmq_rp_SegLinkCount(before) - 1;
        if (last < 0) return -1;
        const RunEntry entry{before.lastLinkDriven, static_cast<int16_t>(s - 1), static_cast<int16_t>(last)};
        // route_point_item adds the counted metres back on, so they are taken off first: with
        // start 800 and 50 driven, 750 goes in and the item lies at 800.
        return route_point_item(e, start - before.lastLinkDriven, entry, out);
      }
    }
  }
  return -1;
}

// Appends an item. Slot 0 holds the record before the window and slots 1..count the window, so
// item i sits in slot i - first + 1.
void store(TmqManeuverList* list, TmqManeuverRecord r) {
  const TmqManeuverRecord& last = list->slots[list->count];
  const int32_t gap = r.distance - last.distance;
  if (gap >= 0)
    r.fromPrevious = gap;
  else
    r.fromPrevious = r.fromPrevious >= last.distance ? r.fromPrevious - last.distance : 0;
  if (list->count == kManeuverWindow) {
    ++list->first;
    // A full window slides by one: the old slot 0 is lost, slot 1 takes its place, and count stays
    // the same while first grows.
    std::memmove(&list->slots[0], &list->slots[1], sizeof(TmqManeuverRecord) * kManeuverWindow);
    list->slots[kManeuverWindow] = r;
  } else {
    list->slots[++list->count] = r;
  }
}

// Copies the leading bytes of the record, so TmqManeuverItem must keep the same layout as the
// start of TmqManeuverRecord.
void copy_item(const TmqManeuverRecord& r, TmqManeuverItem* item) { std::memcpy(item, &r, sizeof *item); }

// Puts a placeholder in slot 0 from which next_item starts at the list's start link. startSegment
// and startLink must be set before this call.
void open_record(TmqManeuverList* list) {
  TmqManeuverRecord& o = list->slots[0];
  std::memset(&o, 0, sizeof o);
  o.firstSegment = o.firstLink = -1;
  o.lastSegment = list->startSegment;
  o.lastLink = list->startLink;
  list->first = 0;
  list->count = 0;
}

}  // namespace

int tmq_gd_IsRunEndKind(int kind) { return kind == 1 || kind == 2 || kind == 6 || kind == 7 || kind == 15 ? 1 : 0; }

// Leaves the slots as they are; valid = 0 keeps the step and item calls from reading them.
TmqManeuverList* tmq_gd_ResetManeuverList(TmqManeuverList* list) {
  if (list == nullptr) return nullptr;
  list->startOffset = list->startX = list->startY = 0;
  list->startSegment = list->startLink = 0;
  list->partialFirst = 0;
  list->valid = list->fromStart = 0;
  list->first = list->count = 0;
  return list;
}

// Returns 0, 2 without a route, or -1. The list is reset first and marked valid last, so a failed
// call leaves it unusable. Without a matched position it counts from the route start even if
// fromStart is 0.
int tmq_gd_InitManeuverList(TmqGuideEngine* e, int fromStart, TmqManeuverList* list) {
  if (list == nullptr || e == nullptr || e->work == nullptr) return -1;
  tmq_gd_ResetManeuverList(list);
  if (!tmq_gd_HasRoute(e)) return 2;
  const bool matched = e->matched != nullptr && ((e->matched->output.status & kOutKindMask) >> kOutKindShift) == 1;
  list->fromStart = static_cast<uint8_t>(fromStart || !matched ? 1 : 0);
  int32_t s = 0;
  const int32_t segments = e->route->head.segmentCount;
  while (s < segments && tmq_rp_SegLegState(e->route->segments[static_cast<size_t>(s)]) != 0) ++s;
  if (s >= segments || tmq_rp_SegLinkCount(e->route->segments[static_cast<size_t>(s)]) == 0) return -1;
  if (list->fromStart) {
    const TmqRouteSegment& first = e->route->segments[0];
    list->startOffset = first.firstLinkDriven;
    list->startX = first.startX, list->startY = first.startY;
  } else {
    TmqRouteRing& ring = e->work->ring;
    const TmqLocOutput& o = e->matched->output;
    if (s >= ring.segmentCount) return -1;
    // Looks for the matched link and its direction in the ring, beginning at the first unfinished
    // segment's entries.
    const int32_t at = tmq_gd_RingFind(&ring, seg_ring::first(ring.segments[s]), o.cellId, o.linkId,
                                       (o.status & kOutAlongLink) ? 0 : 1);
    if (at < 0) return -1;
    const TmqRouteRingEntry* v = tmq_gd_RingAt(&ring, static_cast<int16_t>(at));
    list->startSegment = static_cast<int16_t>(ring_entry::segment(*v));
    list->startLink = static_cast<int16_t>(ring_entry::route_link(*v));
    list->startX = o.x, list->startY = o.y;
    // Adds the matched ring entry, whole, and those after it on the same route link: entries of
    // 40, 60 and 25 with the second one matched give 85.
    int32_t ahead = 0;
    for (const TmqRouteRingEntry* u = v;
         u != nullptr && ring_entry::segment(*u) == list->startSegment && ring_entry::route_link(*u) == list->startLink;
         u = tmq_gd_RingNext(&ring, u))
      ahead += ring_entry::length(*u);
    list->startOffset = ahead;
  }
  open_record(list);
  list->valid = 1;
  return 0;
}

// Appends the next item: 0, 4 when the last item is already the destination, or -1. The list
// changes only on success.
int tmq_gd_ManeuverStepForward(TmqManeuverList* list) {
  TmqGuideEngine* e = tmq_gd_GetEngine();
  if (list == nullptr || !list->valid || e == nullptr || e->work == nullptr || !tmq_gd_HasRoute(e)) return -1;
  if (list->count > 0 && is_destination(list->slots[list->count])) return 4;
  TmqManeuverRecord r;
  if (next_item(e, list, &r) != 0) return -1;
  store(list, r);
  return 0;
}

int tmq_gd_ManeuverStepBack(TmqManeuverList* list) {
  TmqGuideEngine* e = tmq_gd_GetEngine();
  if (list == nullptr || !list->valid || e == nullptr || e->work == nullptr || !tmq_gd_HasRoute(e)) return -1;
  if (list->count == 0 || list->first <= 0) return -1;
  TmqManeuverRecord r;
  std::memset(&r, 0, sizeof r);
  TmqManeuverRecord& s0 = list->slots[0];
  // Nothing lies before the start item, so r stays zeroed and merely fills slot 0.
  if (!is_start(s0)) {
    if (previous_item(e, list, &r) != 0) return -1;
    // s0 refers to slot 0 itself, so this must be written before the memmove shifts that record
    // into slot 1.
    s0.fromPrevious = std::max(0, s0.distance - r.distance);
  }
  // A full window gives up its last item to make room at the front.
  const int16_t keep = static_cast<int16_t>(std::min<int>(list->count, kManeuverWindow - 1));
  std::memmove(&list->slots[1], &list->slots[0], sizeof(TmqManeuverRecord) * static_cast<size_t>(keep + 1));
  list->slots[0] = r;
  list->first = static_cast<int16_t>(std::max(0, list->first - 1));
  list->count = static_cast<int16_t>(keep + 1);
  // Tells the caller that the start item is now the first of the window, which ends a walk back.
  if (is_start(list->slots[1])) {
    list->first = 0;
    return 5;
  }
  return 0;
}

// Moves the window until it holds the item, so a call may change the list. An index past the
// destination gives -1.
int tmq_gd_GetManeuverItem(TmqManeuverList* list, int32_t index, TmqManeuverItem* item) {
  if (list == nullptr || item == nullptr || !list->valid || index < 0) return -1;
  std::memset(item, 0, sizeof *item);
  if (list->count > 0 && index >= list->first && index < list->first + list->count) {
    const TmqManeuverRecord& r = list->slots[index - list->first + 1];
    copy_item(r, item);
    return is_destination(r) ? 4 : 0;
  }
  if (list->count > 0 && index < list->first) {
    int rc = 0;
    while (index < list->first && (rc = tmq_gd_ManeuverStepBack(list)) == 0) {
    }
    if (index == list->first && (rc == 0 || rc == 5)) {
      copy_item(list->slots[1], item);
      return rc;
    }
    // The walk back failed: the items are built again from the list's start.
    open_record(list);
  }
  while (list->first + list->count <= index) {
    if (tmq_gd_ManeuverStepForward(list) != 0) return -1;
  }
  copy_item(list->slots[index - list->first + 1], item);
  return 0;
}

int tmq_gd_RouteLinkRef(int32_t segment, int32_t routeLink, uint32_t* cellOut, int32_t* linkOut) {
  TmqGuideEngine* e = tmq_gd_GetEngine();
  if (!tmq_gd_HasRoute(e)) return 2;
  int32_t first = 0, count = 0;
  TmqGuideExpansion list;
  if (tmq_gd_RouteLinkEntries(e, segment, routeLink, &first, &count) != 0 || !tmq_gd_GetExpansion(&list)) return -1;
  for (int32_t k = first; k < first + count; ++k) {
    TmqGuideLinkInfo info;
    // The first readable entry stands for the route link; unreadable ones are passed over.
    if (tmq_gd_ReadListLinkInfo(&list, k, &info) != 0) continue;
    if (cellOut) *cellOut = static_cast<uint32_t>(tmq_gd_EntryCell(list.entries[k]));
    if (linkOut) *linkOut = tmq_gd_EntryLink(list.entries[k]);
    return 0;
  }
  return -1;
}

int tmq_gd_GetManeuverLink(TmqManeuverList* list, int32_t index, uint32_t* cellOut, int32_t* linkOut) {
  if (list == nullptr || !list->valid || cellOut == nullptr || linkOut == nullptr) return -1;
  TmqManeuverItem item;
  // Must come before the slot access below, since it brings the item into the window and may
  // change list->first.
  const int r = tmq_gd_GetManeuverItem(list, index, &item);
  if (r != 0 && r != 4 && r != 5) return r;
  const TmqManeuverRecord& rec = list->slots[index - list->first + 1];
  return tmq_gd_RouteLinkRef(rec.lastSegment, rec.lastLink, cellOut, linkOut);
}

// Compares the record's first link with the ring's first entry: with that entry at segment 1, link
// 4, a record at link 3 is passed and one at link 4 is not. An empty ring gives -1, as it has no
// first entry to read.
int tmq_gd_IsRecordPassed(TmqGuideEngine* e, const TmqManeuverRecord* r, int* out) {
  if (e == nullptr || e->work == nullptr || r == nullptr || out == nullptr || e->work->ring.count == 0) return -1;
  const TmqRouteRingEntry& cur = *e->work->ring.first;
  const int32_t s = ring_entry::segment(cur), k = ring_entry::route_link(cur);
  *out = r->firstSegment < s || (r->firstSegment == s && r->firstLink < k) ? 1 : 0;
  return 0;
}
