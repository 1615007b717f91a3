// The guidance work area: the route-link ring ahead of the vehicle with its
// per-segment table, the guidance parameters and flags, and the view of the
// rest of the engine (route record, expansion list, matched position) that
// guidance reads through one context record.
#pragma once

#include <cstdint>

#include "core/routes.h"
#include "guide/guide_objects.h"
#include "guide/maneuver_list.h"
#include "guide/route_summary.h"
#include "loc/module.h"
#include "rp/record.h"

// ---- route-link ring entry: five words ----
// w0 cell id; w1 bits 0-15 link, 16 against the link, 17-31 route link within
// its segment; w2 bits 0-3 link kind, 4 segment end, 5 level-4 mark, 6-21
// length (m), 22-29 speed (km/h), 30-31 link-info word A bits 7-8; w3 bit 0
// word A bit 10, 1-17 full link length (m), 18-20 road class, 21-24 link
// class, 25-26 word C bits 26-27 (level-3 mark and the one after), 30 branch
// on the right, 31 branch on the left; w4 bits 0-15 expansion-list index,
// 16-31 route segment.
struct TmqRouteRingEntry {
  uint32_t w[5];
};

namespace ring_entry {
inline uint32_t bits(uint32_t w, int at, int n) { return (w >> at) & ((n == 32) ? ~0u : ((1u << n) - 1)); }
inline void put(uint32_t& w, int at, int n, uint32_t v) {
  const uint32_t m = ((n == 32) ? ~0u : ((1u << n) - 1)) << at;
  w = (w & ~m) | ((v << at) & m);
}
inline int32_t cell(const TmqRouteRingEntry& e) { return static_cast<int32_t>(e.w[0]); }
inline int32_t link(const TmqRouteRingEntry& e) { return static_cast<int32_t>(bits(e.w[1], 0, 16)); }
inline int against(const TmqRouteRingEntry& e) { return static_cast<int>(bits(e.w[1], 16, 1)); }
inline int32_t route_link(const TmqRouteRingEntry& e) { return static_cast<int32_t>(bits(e.w[1], 17, 15)); }
inline int kind(const TmqRouteRingEntry& e) { return static_cast<int>(bits(e.w[2], 0, 4)); }
inline bool segment_end(const TmqRouteRingEntry& e) { return bits(e.w[2], 4, 1) != 0; }
inline bool level4(const TmqRouteRingEntry& e) { return bits(e.w[2], 5, 1) != 0; }
inline int32_t length(const TmqRouteRingEntry& e) { return static_cast<int32_t>(bits(e.w[2], 6, 16)); }
inline int32_t speed(const TmqRouteRingEntry& e) { return static_cast<int32_t>(bits(e.w[2], 22, 8)); }
inline int32_t full_length(const TmqRouteRingEntry& e) { return static_cast<int32_t>(bits(e.w[3], 1, 17)); }
inline int road_class(const TmqRouteRingEntry& e) { return static_cast<int>(bits(e.w[3], 18, 3)); }
inline int link_class(const TmqRouteRingEntry& e) { return static_cast<int>(bits(e.w[3], 21, 4)); }
inline bool level3(const TmqRouteRingEntry& e) { return bits(e.w[3], 25, 1) != 0; }
inline int32_t expansion(const TmqRouteRingEntry& e) { return static_cast<int32_t>(bits(e.w[4], 0, 16)); }
inline int32_t segment(const TmqRouteRingEntry& e) { return static_cast<int32_t>(bits(e.w[4], 16, 16)); }
inline void set_length(TmqRouteRingEntry& e, int32_t m) { put(e.w[2], 6, 16, static_cast<uint32_t>(m < 0 ? 0 : m)); }
inline void set_segment_end(TmqRouteRingEntry& e, bool on) { put(e.w[2], 4, 1, on ? 1 : 0); }
// Travel time of a length at the entry's speed, tenths of a second.
inline int32_t time_of(const TmqRouteRingEntry& e, int32_t metres) {
  const int32_t v = speed(e);
  return v > 0 ? metres * 36 / v : 0;
}
inline int32_t time(const TmqRouteRingEntry& e) { return time_of(e, length(e)); }
}  // namespace ring_entry

// One route segment as the ring sees it.
struct TmqGuideSegment {
  int32_t startX = 0, startY = 0;
  int32_t endX = 0, endY = 0;
  int16_t startPiece = 0;
  int16_t endPiece = 0;
  // Bits 0-14 ring index of the segment's first entry, 15-29 of its last entry
  // pushed so far, 30 its end is in the ring, 31 cleared by refill and top-up.
  uint32_t ringPositions = 0;
  uint32_t startOffset = 0;  // metres from the start point to the end of the first link
  uint32_t endOffset = 0;    // metres from the start of the last link to the end point
  int16_t firstEntry = 0;    // expansion-list index of the first link
  int16_t lastEntry = 0;     // expansion-list index of the last link
};
namespace seg_ring {
inline int32_t first(const TmqGuideSegment& s) { return static_cast<int32_t>(s.ringPositions & 0x7FFF); }
inline int32_t last(const TmqGuideSegment& s) { return static_cast<int32_t>((s.ringPositions >> 15) & 0x7FFF); }
inline bool end_in_ring(const TmqGuideSegment& s) { return (s.ringPositions >> 30) != 0; }
inline void set(TmqGuideSegment& s, int32_t first, int32_t last, uint32_t high) {
  s.ringPositions =
      (static_cast<uint32_t>(first) & 0x7FFF) | ((static_cast<uint32_t>(last) & 0x7FFF) << 15) | (high << 30);
}
}  // namespace seg_ring

inline constexpr int32_t kTmqRingSlots = 500;
// A full array drops the oldest passed entry only while more than this many
// passed entries are kept.
inline constexpr int32_t kTmqRingKeptPassed = 32;

struct TmqRouteRing {
  TmqRouteRingEntry entries[kTmqRingSlots];
  TmqRouteRingEntry* head;   // oldest passed entry still kept
  TmqRouteRingEntry* first;  // the link the vehicle is on
  TmqRouteRingEntry* end;    // one past the last live entry
  int32_t length;            // metres of the live entries
  int32_t time;              // tenths of a second of the live entries
  int16_t objectsIndex;      // ring index up to which guidance objects were built
  int16_t count;             // live entries
  int32_t tailLength;        // metres of the last entry's route link beyond the ring
  int32_t passedLength;      // metres popped since the last clear
  int32_t passedTime;
  uint16_t segmentCount;  // valid records of the segment table
  TmqGuideSegment* segments;
};

// Guidance flag word 2.
inline constexpr uint32_t kGuideExitCountDone = 1u << 0;
inline constexpr uint32_t kGuideArrived = 1u << 1;
inline constexpr uint32_t kGuideResync = 1u << 2;

// The guidance parameter block: two bytes of the data streams, parameters 1
// and 2, the flag word, the second parameter word and the look-ahead distance.
struct TmqGuideParams {
  uint8_t streamBytes[2];
  uint8_t param1;
  uint8_t param2;
  uint32_t flags;     // 0-6 parameter 0, 7 p5, 8-17 p100-109, 18-22 p200-204, 23 p3, 24 p400, 25-27 p420
  uint32_t second;    // 0-7 p421, 8-14 p422-428
  int32_t lookAhead;  // metres, parameter 4
};

// The simulated drive's vehicle.
struct TmqSimState {
  int32_t speedClass;  // -1 none yet; 0 below 30 km/h, 1 below 50, 2 below 100, 3 maneuver jumps
  int16_t segment;     // route segment (-1 before the first step)
  int16_t link;        // route link within the segment
  int32_t along;       // metres of the route link behind the vehicle
  int32_t maneuver;    // the next maneuver of the main list
  int32_t savedX, savedY;
  int16_t savedHeading;
  uint8_t ended;
};

struct TmqGuideWork {
  TmqRouteRing ring;
  TmqGuideObjects objects;
  int32_t routeDistance;  // metres from the route's start
  int32_t routeTime;      // tenths of a second from the route's start
  char16_t roadName[20];  // current road name
  uint8_t resynchronised;
  int32_t lastFixDirection, lastFixX, lastFixY;
  uint32_t setHeaderWord;
  int32_t* segmentDistances;  // per route segment: metres from the vehicle to its end
  int32_t* segmentTimes;      // per route segment: tenths of a second to its end
  TmqGuideParams params;
  intptr_t hostWords[8];  // parameters 300-307
  int8_t runMode;         // copy of the matched position's run mode (1 walking)
  uint32_t flags2;        // kGuide* bits
  void* segmentBlock;     // the block the three per-segment tables are carved from
  int32_t pointDistance;  // distance of the point record of slot 4; 0x0FFFFFFF after a reset
  uint8_t pointExpired;   // slot 4 ran out
  uint8_t restart;        // prompt start state: 1 after a restart, 0 after the first advance
  int32_t approachX, approachY;
  int32_t approachDistance;
  TmqManeuverList maneuvers;           // the main list of the route pages and the simulated drive
  TmqManeuverList upcoming;            // the items ahead of the vehicle
  TmqManeuverRecord upcomingCache[8];  // 1..6 the items collected, 7 the reference
  int16_t upcomingCount;
  int16_t referenceKept;
  TmqManeuverList exits;  // from the route start, for the exit list
  int16_t exitCount;
  int32_t repeatCount;       // prompts of U-turn objects at new places in a row
  int32_t promptX, promptY;  // where the last prompted object stood
  TmqSimState sim;
  TmqRouteSummary summary;  // what the route costs, until the route changes
  TmqRouteCounts counts;
  void* facilities;      // the facility list (count + 1 items, the last the seed)
  int8_t facilityCount;  // items found
};

// Host hook of parameter 306: called for each segment marked passed, with 1
// for the last one marked in a step.
using TmqGuideSegmentPassedFn = void (*)(int32_t segment, int32_t last);

// What guidance reads of the rest of the engine. Route following and tests
// fill it; guidance keeps the address (tmq_gd_SetEngine).
struct TmqGuideEngine {
  TmqGuideWork* work = nullptr;
  TmqRouteStore* route = nullptr;    // the route record; null or not valid: no route
  TmqMatchedPos* matched = nullptr;  // the matched position; null: none
  int16_t maxViaPoints = 0;          // the route holds this many + 1 segments at most
  // Route planning ends the route when the ring ran past the destination (the
  // route record stays as it is when null).
  void (*cancelRoute)() = nullptr;
};

void tmq_gd_SetEngine(TmqGuideEngine* engine);
TmqGuideEngine* tmq_gd_GetEngine();

// The work area pointer into *out (when not null); 0, or 1 without an engine.
int tmq_gd_GetWorkArea(TmqGuideEngine* engine, TmqGuideWork** out);

// Whether the engine holds a route with segments.
bool tmq_gd_HasRoute(const TmqGuideEngine* engine);
// The expansion list of the current route (entries and per-route-link
// records); false when there is none.
struct TmqGuideExpansion {
  TmqShapeRecord* entries = nullptr;
  int32_t entryCount = 0;
  TmqShapeLinkEntry* links = nullptr;
  int32_t linkCount = 0;
};
bool tmq_gd_GetExpansion(TmqGuideExpansion* out);
inline int32_t tmq_gd_EntryLink(const TmqShapeRecord& r) { return static_cast<int32_t>(r.word1 & 0xFFFF); }
inline int tmq_gd_EntryAgainst(const TmqShapeRecord& r) { return ((r.word1 >> 16) & 7) != 0 ? 1 : 0; }
inline int32_t tmq_gd_EntryCell(const TmqShapeRecord& r) { return static_cast<int32_t>(r.linkRef); }

// Text copies: up to the terminator, which is copied too; a buffer filled
// without meeting one gets its last character replaced by a terminator. Each
// answers the terminator's place in dst.
char* tmq_gd_CopyText8(char* dst, const char* src, int32_t size);
char16_t* tmq_gd_CopyText16(char16_t* dst, const char16_t* src, int32_t count);
// Map texts of this system's data sets are 16-bit: size in bytes.
char16_t* tmq_gd_CopyMapText(char16_t* dst, const char16_t* src, int32_t size);
// A road name into a name field of `count` units that a driver hears or
// reads (a guidance object's, the current road's, a maneuver's). A name that
// does not fit is cut at the end of its last whole word, so a prompt never
// ends in a broken word; a first word longer than the field, and a name in a
// script written without spaces, are cut at the field (never inside a
// surrogate pair). Answers the terminator's place in dst.
char16_t* tmq_gd_FitRoadName(char16_t* dst, const char16_t* src, int32_t count);
// Name reads that keep a longer name to fit from: the text, up to this many
// units, a name field is filled from.
inline constexpr int32_t kGuideFitSourceUnits = 64;
