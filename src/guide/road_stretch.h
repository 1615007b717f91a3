// Road stretches: the road leaving a junction as its first link plus up to
// five following links through nodes where nothing branches off, with its
// length, attributes and overall headings; and the small membership tests
// on links, stretches and ring entries that junction analysis shares.
#pragma once

#include <cstdint>

#include "dal/road_network.h"
#include "guide/guide_work.h"

inline constexpr int kStretchMaxLinks = 6;
// Links this long (m) end a stretch on their own; shorter ones may merge.
inline constexpr int32_t kStretchShortLink = 60;

struct TmqStretchLink {
  uint32_t cellId;
  uint32_t word;  // 0-15 link, 16-30 length (m), 31 against the link
  int16_t startHeading, endHeading;
};
inline int32_t tmq_gd_SubLink(const TmqStretchLink& s) { return static_cast<int32_t>(s.word & 0xFFFF); }
inline int32_t tmq_gd_SubLength(const TmqStretchLink& s) { return static_cast<int32_t>((s.word >> 16) & 0x7FFF); }
inline int tmq_gd_SubAgainst(const TmqStretchLink& s) { return static_cast<int>(s.word >> 31); }

struct TmqStretchNode {
  uint32_t cellId;
  uint32_t node;
};

struct TmqRoadStretch {
  // S0: 16-19 link class, 20-21 one-way code, 22-23 road-record flags 20-21,
  // 24-27 topology flags 0-3, 28-31 topology flags 8-11.
  uint32_t s0;
  // S1: 0-3 kind, 4-22 total length (m), 23-30 speed (km/h), 31 level-4 mark.
  uint32_t s1;
  // S2: 0-2 attribute word 0 bits 14-16, 5 first link driven against its
  // direction, 6-8 road class, 9-14 the sub-link whose attributes the stretch
  // carries, 15-24 the link attribute value.
  uint32_t s2;
  uint32_t roadId;
  int16_t startExtra, endExtra;
  int16_t startHeading, endHeading;  // degrees, node-A side and node-B side
  int16_t turnAngle;                 // set by junction analysis, 0..359
  int16_t subCount;
  TmqStretchLink subs[kStretchMaxLinks];
  uint8_t branchState;     // turn class of the branch
  uint8_t announcedClass;  // turn class the branch is announced with
  TmqStretchNode nodeA;    // the first link's start node (far end when driven against it)
  TmqStretchNode nodeB;    // the first link's end node (far end when driven along it)
};

namespace stretch {
inline int link_class(const TmqRoadStretch& s) { return static_cast<int>((s.s0 >> 16) & 0xF); }
inline int oneway(const TmqRoadStretch& s) { return static_cast<int>((s.s0 >> 20) & 3); }
inline int kind(const TmqRoadStretch& s) { return static_cast<int>(s.s1 & 0xF); }
inline int32_t length(const TmqRoadStretch& s) { return static_cast<int32_t>((s.s1 >> 4) & 0x7FFFF); }
inline int32_t speed(const TmqRoadStretch& s) { return static_cast<int32_t>((s.s1 >> 23) & 0xFF); }
inline bool level4(const TmqRoadStretch& s) { return (s.s1 >> 31) != 0; }
inline int against(const TmqRoadStretch& s) { return static_cast<int>((s.s2 >> 5) & 1); }
inline int road_class(const TmqRoadStretch& s) { return static_cast<int>((s.s2 >> 6) & 7); }
inline int attribute_sub(const TmqRoadStretch& s) { return static_cast<int>((s.s2 >> 9) & 0x3F); }
// The heading into the stretch from the junction.
inline int32_t heading(const TmqRoadStretch& s) { return against(s) ? s.endHeading : s.startHeading; }
}  // namespace stretch

// Builds the stretch of the link driven in `direction` (1 against it). With
// followRoute the walk also ends where the route ring changes segment. 0; -1
// (bad link, missing border partner); the data engine's status.
int tmq_gd_BuildRoadStretch(TmqGuideEngine* engine, int followRoute, TmqRoadStretch* stretch, uint32_t cellId,
                            int32_t linkIndex, int direction, TmqStretchNode* farEndOut);

// The angle halfway from the first to the second the shorter way, 0..359.
int32_t tmq_gd_MidAngle(int32_t first, int32_t second);

// Membership tests.
int tmq_gd_IsPassable(const TmqRoadStretch* s);
int tmq_gd_RefInList(const TmqLinkRef* ref, int32_t count, const TmqLinkRef* list);
int tmq_gd_RefInStretches(uint32_t cellId, int32_t linkIndex, int32_t count, const TmqRoadStretch* stretches);
int tmq_gd_SameRef(const TmqLinkRef* a, const TmqLinkRef* b);
int tmq_gd_LinkInStretch(uint32_t cellId, int32_t linkIndex, const TmqRoadStretch* s);
int tmq_gd_EntryInStretch(const TmqRouteRingEntry* entry, const TmqRoadStretch* s);
int tmq_gd_IsShortConnector(int kind, int32_t length);
int tmq_gd_IsNameKind(int kind);
int tmq_gd_IsKind3513(int kind);
// The value of the character after the count-th '*' when it is a digit,
// else 7.
int tmq_gd_DigitAfterStar(const char16_t* text, int32_t count);
int tmq_gd_SegmentNearPoint(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t margin);
// From ring index `ringIndex` on, the first entry of kind 1, 2, 15 or 6.
int tmq_gd_FindKeyLinkFrom(TmqGuideEngine* engine, int32_t ringIndex, uint32_t* cellOut, int32_t* linkOut);
