// The maneuver list: the turn-by-turn list of the whole route, one item for
// every place where the driver has to act (a turn, entering or leaving a
// fast road, a via point, the destination) with the road name after it, its
// point, its distance from the list's start and from the item before. The
// list is built lazily from the route record and the road network: a list
// object keeps a window of the 24 items built last and builds the items in
// between, forward or backward, when asked for one outside it.
#pragma once

#include <cstdint>

struct TmqGuideEngine;

inline constexpr int kManeuverWindow = 24;
inline constexpr int kManeuverRunMax = 64;
inline constexpr int kManeuverItemBytes = 68;

// Item types.
inline constexpr uint8_t kManeuverPlain = 0;
inline constexpr uint8_t kManeuverEnter = 4;
inline constexpr uint8_t kManeuverLeave = 5;
inline constexpr uint8_t kManeuverRoutePoint = 7;
inline constexpr uint8_t kManeuverRecordGroup = 11;

struct TmqManeuverRecord {
  char16_t name[20];     // road name after the maneuver, or the route point's name
  int16_t subKind;       // per type; bit 15: a run of ramps
  int16_t exitKind;      // link kind of the exit route link
  int32_t x, y;          // the maneuver point
  int32_t time;          // seconds; only on a destination clipped to the route total
  int32_t distance;      // metres from the list's start
  int32_t fromPrevious;  // metres from the item before
  uint8_t type;
  uint8_t turn;    // turn class
  uint8_t sector;  // compass sector of the exit heading
  uint8_t zero;
  // The part callers do not see.
  int32_t lengthAfter;  // metres of the run after the point, up to its last link
  int16_t firstSegment, firstLink;
  int16_t lastSegment, lastLink;
};
static_assert(sizeof(TmqManeuverRecord) == 80);

// What callers receive: the first 68 bytes of a record.
struct TmqManeuverItem {
  char16_t name[20];
  int16_t subKind;
  int16_t exitKind;
  int32_t x, y;
  int32_t time;
  int32_t distance;
  int32_t fromPrevious;
  uint8_t type, turn, sector, zero;
};
static_assert(sizeof(TmqManeuverItem) == kManeuverItemBytes);

struct TmqManeuverList {
  int32_t startOffset;  // metres of the start route link after the start point
  int32_t startX, startY;
  int16_t startSegment, startLink;
  int16_t partialFirst;  // the next step takes the first link's length from the vehicle
  uint8_t valid;
  uint8_t fromStart;  // 1 distances count from the route start, 0 from the vehicle
  int16_t first;      // list index of the item in slot 1
  int16_t count;      // items in slots 1..count
  TmqManeuverRecord slots[kManeuverWindow + 1];
};

// Opens `list` from the route start or from the vehicle (from the route
// start unless the vehicle is matched to a road). 0; 2 without a route; -1
// with no current segment or when the vehicle is not on the ring.
int tmq_gd_InitManeuverList(TmqGuideEngine* engine, int fromStart, TmqManeuverList* list);
TmqManeuverList* tmq_gd_ResetManeuverList(TmqManeuverList* list);
// Item `index` into `item`, the window paged forward or backward to it. 0;
// 4 when it was in the window already and is the destination; 5 when paging
// backward reached the start item; -1 (no valid list, a negative index, past
// the destination, a build failure).
int tmq_gd_GetManeuverItem(TmqManeuverList* list, int32_t index, TmqManeuverItem* item);
// Appends the next item to the window: 0, 4 after the destination, -1.
int tmq_gd_ManeuverStepForward(TmqManeuverList* list);
// Puts the item before the window into slot 0, the window moving up by one
// (its last item dropped when full): 0; 5 when slot 1 then holds the start
// item; -1 (no valid list, an empty window, nothing before it, a build
// failure).
int tmq_gd_ManeuverStepBack(TmqManeuverList* list);
// 1 for the link kinds that end a run: 1, 2, 6, 7 and 15.
int tmq_gd_IsRunEndKind(int kind);
// Cell id and link index of the first readable base link of a route link:
// 0; 2 without a route; -1.
int tmq_gd_RouteLinkRef(int32_t segment, int32_t routeLink, uint32_t* cellOut, int32_t* linkOut);
// The base link that starts item `index`'s last route link.
int tmq_gd_GetManeuverLink(TmqManeuverList* list, int32_t index, uint32_t* cellOut, int32_t* linkOut);
// *out = 1 when the record's first route link lies behind the vehicle's.
int tmq_gd_IsRecordPassed(TmqGuideEngine* engine, const TmqManeuverRecord* record, int* out);
