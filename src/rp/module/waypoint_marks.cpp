// Waypoint names, passed marks and route cancellation.
#include "rp/module/waypoint_marks.h"

#include <algorithm>

#include "rp/module/traffic_overlay.h"
#include "rp/record/route_record.h"
#include "tile/module.h"
#include "voice/objects_ahead.h"

namespace {

// Links the held route's segments to the plan's points by comparing coordinates, and uses that
// link to name legs and to keep waypoint marks and segment leg states in step. A waypoint prompt
// leaves its index in the module state, and the next passed leg reports it to the host and clears
// it. Passing a waypoint and cancelling the route both send the host a word of bits that it may
// change, and the code then acts on the changed word.
constexpr char16_t kDestinationText[] = u"目的地";
constexpr char16_t kWaypointText[] = u"经由地";
// A point whose name is exactly this label counts as unnamed when legs are named.
constexpr char16_t kNearbyLabel[] = u"...附近";
constexpr int8_t kNavSimulated = 2;

bool equal_text(const char16_t* a, const char16_t* b) {
  // Running until both texts end makes a prefix differ from the longer text, since 0 is then
  // compared with a character.
  for (; *a != 0 || *b != 0; ++a, ++b)
    if (*a != *b) return false;
  return true;
}

// `chars` includes the terminator: with 4, "abcdef" becomes "abc".
void copy_text(char16_t* out, int32_t chars, const char16_t* text) {
  if (chars <= 0) return;
  int32_t i = 0;
  for (; i < chars - 1 && text[i] != 0; ++i) out[i] = text[i];
  out[i] = 0;
}

// The navigation state of the matched position, as the map keeps it: 2 while
// a simulated drive runs.
bool simulated_drive() { return tmq_hc_map_GetNaviState() == kNavSimulated; }

// The match is exact, so a point moved by even one unit no longer finds its segment.
bool ends_segment(const TmqPlanPoint& p, const TmqRouteSegment& seg) { return p.x == seg.endX && p.y == seg.endY; }

// The first segment whose requested end lies at the point.
TmqRouteSegment* segment_at(TmqHcRpState* s, const TmqPlanPoint& p) {
  for (int32_t i = 0; i < s->store.head.segmentCount; ++i)
    if (ends_segment(p, s->store.segments[i])) return &s->store.segments[i];
  return nullptr;
}

}  // namespace

int32_t tmq_hc_rp_FindSegmentWaypoint(const TmqHcRpState* s, int32_t segment) {
  if (s == nullptr || s->waypointCount == 0 || segment < 0 || segment >= s->store.head.segmentCount) return -1;
  const TmqRouteSegment& seg = s->store.segments[segment];
  // When two waypoints share a position, the lower index is returned for every segment ending
  // there.
  for (int32_t i = 0; i < s->waypointCount; ++i)
    if (ends_segment(s->waypoints[i], seg)) return i;
  return -1;
}

int32_t tmq_hc_rp_GetSegmentWaypoint(int32_t segment) {
  return tmq_hc_rp_FindSegmentWaypoint(tmq_hc_rp_GetState(), segment);
}

char16_t* tmq_hc_rp_GetPointName(int32_t kind, int32_t index, char16_t* out, int32_t count) {
  if (out == nullptr || count <= 0) return out;
  // Emptied first, so that every way out below leaves a terminated text.
  out[0] = 0;
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return out;
  const TmqPlanPoint* p = nullptr;
  if (kind == 1) {
    p = &s->start;
  } else if (kind == 2) {
    p = &s->destination;
  } else if (kind == 4) {
    if (index >= 0 && index < s->avoidCount && index < static_cast<int32_t>(s->avoidPoints.size()))
      p = &s->avoidPoints[index];
  } else if (kind == 8) {
    const int32_t w = tmq_hc_rp_FindSegmentWaypoint(s, index);
    if (w >= 0) p = &s->waypoints[w];
  }
  if (p != nullptr) copy_text(out, count, p->name);
  return out;
}

char16_t* tmq_hc_rp_GetWaypointName(int32_t leg, char16_t* out, int32_t bytes) {
  if (out == nullptr || bytes < 2) return out;
  // An odd byte count loses its last byte: 9 bytes hold 4 characters, terminator included.
  const int32_t chars = bytes / 2;
  out[0] = 0;
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return out;
  // Tested before the last leg, because with no segments the last leg's number is -1 too.
  if (leg == -1) {
    copy_text(out, chars, s->start.name);
  } else if (leg == s->store.head.segmentCount - 1) {
    const bool unnamed = equal_text(s->destination.name, kNearbyLabel);
    copy_text(out, chars, unnamed ? kDestinationText : s->destination.name);
  } else {
    const int32_t w = tmq_hc_rp_FindSegmentWaypoint(s, leg);
    const bool unnamed = w < 0 || equal_text(s->waypoints[w].name, kNearbyLabel);
    copy_text(out, chars, unnamed ? kWaypointText : s->waypoints[w].name);
  }
  return out;
}

void tmq_hc_rp_SyncWaypointFlags(int32_t mode) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return;
  // Any mode forgets the announced waypoint, even one that matches no branch.
  s->announcedWaypoint = -1;
  const int32_t n = s->waypointCount;
  if (mode == 1) {
    for (int32_t i = 0; i < n; ++i) {
      // Mode 2 reads these saved marks back by index, so the waypoints must keep their order in
      // between.
      s->savedPassed[i] = s->waypoints[i].mark;
      s->waypoints[i].mark = kWaypointAhead;
    }
    for (int32_t i = 0; i < s->store.head.segmentCount; ++i) tmq_rp_SetSegLegState(s->store.segments[i], 0);
  } else if (mode == 2) {
    for (int32_t i = 0; i < n; ++i) {
      TmqPlanPoint& p = s->waypoints[i];
      // An unset point, or a saved value that is no known mark, keeps what it has now.
      if (!tmq_hc_rp_PointSet(p) || s->savedPassed[i] > kWaypointDropped) continue;
      p.mark = s->savedPassed[i];
      // Passed and dropped both count as a finished leg (1). Segments that no restored waypoint
      // ends keep their state.
      if (TmqRouteSegment* seg = segment_at(s, p)) tmq_rp_SetSegLegState(*seg, p.mark == kWaypointAhead ? 0 : 1);
    }
  } else if (mode == 3) {
    for (int32_t i = 0; i < n; ++i) s->waypoints[i].mark = kWaypointAhead;
    for (int32_t i = 0; i < s->store.head.segmentCount; ++i) tmq_rp_SetSegLegState(s->store.segments[i], 0);
  }
}

void tmq_hc_rp_NoteWaypointPrompt(int32_t type, uint32_t first_word) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return;
  // The low nine bits hold a number counted from 1: type 7 with number 3 stores index 2, and
  // number 0 stores -1.
  const int32_t number = static_cast<int32_t>(first_word & 0x1FF);
  s->announcedWaypoint = static_cast<int16_t>(type == 7 && number != 0 ? number - 1 : -1);
}

void tmq_hc_rp_OnWaypointPassed(int32_t last) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return;
  int32_t seg = -1;
  // Starts before the last segment, which ends at the destination, and walks back to the latest
  // leg marked as finished.
  for (int32_t i = s->store.head.segmentCount - 2; i >= 0 && seg < 0; --i)
    if (tmq_rp_SegLegState(s->store.segments[i]) != 0) seg = i;
  if (seg < 0) return;
  int32_t w = -1;
  // Taking only waypoints still ahead makes a repeated report of the same leg do nothing.
  for (int32_t i = 0; i < s->waypointCount && w < 0; ++i)
    if (s->waypoints[i].mark == kWaypointAhead && ends_segment(s->waypoints[i], s->store.segments[seg])) w = i;
  if (w < 0) return;
  const bool simulated = simulated_drive();
  // Bit 0 stands for a simulated drive, bit 2 for a real one, and the announced number starts at
  // bit 4. A real drive with index 2 announced and `last` 0 gives 12 + 48 + bit 20, or 0x10003C.
  uint32_t word = (simulated ? 1u : 4u) | 8u;
  if (s->announcedWaypoint >= 0) word |= static_cast<uint32_t>(s->announcedWaypoint + 1) << 4;
  if (last != 1) word |= 1u << 20;
  s->announcedWaypoint = -1;
  if (s->hostCallback != nullptr) s->hostCallback(0, &word);
  if ((word & 1) == 0) s->flags |= kRpfRouteChanged | kRpfPointsChanged;
  // From here on the bits are those the host left. Bit 1 without bit 2 keeps the waypoint ahead,
  // though the change flags above may already be set.
  if ((word & 2) && !(word & 4)) return;
  s->flags = (word & 2) ? (s->flags & ~kRpfHidePassed) : (s->flags | kRpfHidePassed);
  TmqPlanPoint& p = s->waypoints[w];
  p.mark = kWaypointPassed;
  if (word & 1) {
    s->flags &= ~kRpfPassedSecond;
  } else {
    s->flags = (word & 4) ? (s->flags | kRpfPassedSecond) : (s->flags & ~kRpfPassedSecond);
    // Bit 2 turns the passed mark into a dropped one; without a host this is what a real drive
    // gets.
    if (word & 4) p.mark = kWaypointDropped;
    tmq_hc_map_RequestRedraw(1, 1, 1);
    if (s->hostCallback != nullptr) s->hostCallback(0, nullptr);
  }
}

uint32_t tmq_hc_rp_CancelRoute() {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return 0;
  // Held over the first host call and the clearing of the route, and released before the traffic
  // query is cancelled and the host is called again.
  tmq_hc_rp_GuidanceLock();
  const bool simulated = simulated_drive();
  uint32_t word = (simulated ? 1u : 0u) | 2u;
  if (s->hostCallback != nullptr) s->hostCallback(1, &word);
  if ((word & 1) == 0) s->flags |= kRpfRouteChanged | kRpfPointsChanged;
  tmq_hc_map_RequestRedraw(1, 1, 1);
  if (!simulated) {
    // The objects ahead of the dropped route are not announced any more.
    tmq_voice_ResetObjectsAheadIfSet();
    // Cleared before the notification below, so that whoever is notified already finds the route
    // invalid.
    s->store.valid = 0;
    s->planMode = 0;
    // What reads the route (the core's shape buffer) lets it go.
    tmq_rp_NotifyRouteChanged(&s->store);
  }
  tmq_hc_rp_GuidanceUnlock();
  // A dropped route stops its traffic query.
  if (!simulated) tmq_hc_rp_CancelTrafficQuery(&s->traffic);
  // The host's changed bit 0 decides about this second call, while dropping the route above went
  // by the drive state read at the start.
  if ((word & 1) == 0 && s->hostCallback != nullptr) return static_cast<uint32_t>(s->hostCallback(1, nullptr));
  return word;
}
