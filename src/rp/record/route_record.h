// The route record: the planned route as guidance, route display and the
// route module read it, and its three flat forms.
//
// In memory the store holds a head, W + 1 segment slots (W the waypoint limit)
// and a link-entry array. Segments name their first entry by index into that
// array. The flat forms (export buffer, route block) carry the same fields at
// the byte offsets of route_layout.h; their pointer words are written as byte
// offsets and never trusted when read back.
//
// A read or import that fails leaves the stored route exactly as it was: the
// new route is built in the store's staging area and only swapped in when it
// is complete and every count has been checked against the input's length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Status codes of the route record.
inline constexpr int32_t kRpOk = 0;
inline constexpr int32_t kRpBadArgument = -1;
inline constexpr int32_t kRpBufferTooSmall = 3;
inline constexpr int32_t kRpStorageFull = static_cast<int32_t>(0x80041102u);

// One road link of the route, in the order of travel.
struct TmqRouteLink {
  int16_t linkIndex = 0;
  int16_t nodeIndex = 0;  // node at which the link is left
  uint32_t word1 = 0;     // bits 0-4 link ends at the node, 5-23 length in metres
  uint32_t word2 = 0;     // bits 0-15 travel time (0.1 s), 16 reverse, 19-21 level, 22-30 kinds, 31 flag
  int32_t nodeX = 0, nodeY = 0;
  uint32_t cellId = 0;
};

// Field helpers of the two link-entry words.
inline int32_t tmq_rp_LinkLength(const TmqRouteLink& l) { return static_cast<int32_t>((l.word1 >> 5) & 0x7FFFF); }
inline int32_t tmq_rp_LinkTravelTime(const TmqRouteLink& l) { return static_cast<int32_t>(l.word2 & 0xFFFF); }
inline bool tmq_rp_LinkReverse(const TmqRouteLink& l) { return (l.word2 >> 16) & 1; }
inline int32_t tmq_rp_LinkLevel(const TmqRouteLink& l) { return static_cast<int32_t>((l.word2 >> 19) & 7); }
inline bool tmq_rp_LinkFlagged(const TmqRouteLink& l) { return (l.word2 >> 31) & 1; }
// The type of the node the link ends at (bits 27-30 of the kinds).
inline int tmq_rp_LinkEndNodeType(const TmqRouteLink& l) { return static_cast<int>((l.word2 >> 27) & 0xF); }

// One leg of the route.
struct TmqRouteSegment {
  int32_t startX = 0, startY = 0;
  int32_t endX = 0, endY = 0;
  int32_t startOnLinkX = 0, startOnLinkY = 0;
  int32_t startShapeIndex = 0;
  int32_t endOnLinkX = 0, endOnLinkY = 0;
  int32_t endShapeIndex = 0;
  int32_t firstLinkDriven = 0;
  int32_t lastLinkDriven = 0;
  uint32_t reserved48 = 0;
  int32_t startNodeX = 0, startNodeY = 0;
  uint8_t startsAtNode = 0;
  uint8_t legFlags = 0;  // bit 0: the leg holds a flagged link
  uint8_t endsAtNode = 0;
  uint8_t reserved63 = 0;
  uint32_t nodeWord = 0;  // bits 0-15 start node id, 16-17 leg state, 18-31 link count
  int32_t firstLink = 0;  // index of the first entry in the store's link array
};

inline int32_t tmq_rp_SegLinkCount(const TmqRouteSegment& s) { return static_cast<int32_t>(s.nodeWord >> 18); }
inline void tmq_rp_SetSegLinkCount(TmqRouteSegment& s, int32_t n) {
  s.nodeWord = (s.nodeWord & 0x3FFFFu) | (static_cast<uint32_t>(n) << 18);
}
inline int32_t tmq_rp_SegLegState(const TmqRouteSegment& s) { return static_cast<int32_t>((s.nodeWord >> 16) & 3); }
inline void tmq_rp_SetSegLegState(TmqRouteSegment& s, int32_t v) {
  s.nodeWord = (s.nodeWord & ~(3u << 16)) | ((static_cast<uint32_t>(v) & 3) << 16);
}
inline uint16_t tmq_rp_SegStartNodeId(const TmqRouteSegment& s) { return static_cast<uint16_t>(s.nodeWord); }
inline void tmq_rp_SetSegStartNodeId(TmqRouteSegment& s, uint16_t id) { s.nodeWord = (s.nodeWord & ~0xFFFFu) | id; }
// The largest link count a segment's 14-bit field holds.
inline constexpr int32_t kRpMaxSegmentLinks = 0x3FFF;

// The route head.
struct TmqRoute {
  int16_t segmentCount = 0;
  int16_t reserved2 = 0;
  uint32_t planFlags = 0;
  uint32_t reserved8 = 0;
};

// The request words recorded at the start of every plan.
struct TmqPlanOptions {
  uint32_t preferenceFlags = 0;
  uint32_t option1 = 0, option2 = 0;
  uint32_t vehicleKind = 0;
};

using TmqRouteChangedFn = void (*)();

// The engine's route store.
struct TmqRouteStore {
  uint16_t valid = 0;
  TmqRoute head;
  std::vector<TmqRouteSegment> segments;  // W + 1 slots
  std::vector<TmqRouteLink> links;        // linkCapacity entries
  int16_t linkCapacity = 0;
  int16_t linksUsed = 0;
  int32_t waypointLimit = 0;  // W
  TmqPlanOptions planOptions;
  uint32_t stateFlags = 0;
  uint32_t routeCost = 0;  // second cost word of the target the last leg reached
  TmqRouteChangedFn changedCallbacks[4] = {};
  // Staging copy of a route being read or imported, swapped in when complete.
  TmqRoute stageHead;
  std::vector<TmqRouteSegment> stageSegments;
  std::vector<TmqRouteLink> stageLinks;
  int32_t stageLinksUsed = 0;
};

// Sets up the store for waypoint limit W (segments W + 1, link capacity 2048,
// 4096 or 8192 by W) and clears it. The only call that allocates.
void tmq_rp_InitRouteStore(TmqRouteStore* store, int32_t waypoint_limit);

// Sizes of the flat forms.
int64_t tmq_rp_ExportSize(int32_t segment_count, int32_t links);
int32_t tmq_rp_GetRouteBlockSize(const TmqRouteStore* store);

// A flat export buffer seen as a route: the caller's head carries S; checks
// that the buffer is longer than its header and segments and holds the links
// the segments count. 0 or -1.
int32_t tmq_rp_BindRouteBuffer(const TmqRoute* head, const uint8_t* buffer, int64_t length);

// Export into a caller's block: 0; -1 bad argument or no route; 3 too small.
int32_t tmq_rp_ExportRoute(const TmqRouteStore* store, TmqRoute* head_out, uint8_t* buffer, int64_t size);
// Import of an export block of `length` bytes: magic, size word and every
// count are checked against the length; the stored route changes only on
// success. 0 or -1 (0x80041102 when the links exceed the capacity).
int32_t tmq_rp_ImportRoute(TmqRouteStore* store, const TmqRoute* head, const uint8_t* buffer, int64_t length);

// The route block into memory (capacity bytes) or, with `file` set, to an open
// file through the porting layer. 0; -1; 0x80041102 when the area is too small.
int32_t tmq_rp_WriteRoute(const TmqRouteStore* store, void* file, uint8_t* area, int64_t capacity,
                          int64_t* written);
// The route block from memory or from an open file. keep_index -1 reads a
// whole route; otherwise segment keep_index of the present route (with its
// links) stays in place of the block's one. The present route stays whole
// until the block has been read and checked completely. 0; -1; 0x80041102.
int32_t tmq_rp_ReadRoute(TmqRouteStore* store, void* file, int32_t keep_index, const uint8_t* area, int64_t size,
                         int64_t* read);
int32_t tmq_rp_SaveRouteBlock(const TmqRouteStore* store, void* file);
int32_t tmq_rp_LoadRouteBlock(TmqRouteStore* store, void* file);

// A route built leg by leg in the staging area: begun empty, each leg
// appended behind the previous one, and swapped in by the commit only when
// every leg is there; until then the stored route is untouched.
void tmq_rp_BeginStagedRoute(TmqRouteStore* store, uint32_t plan_flags);
void tmq_rp_CommitStagedRoute(TmqRouteStore* store);

int32_t tmq_rp_ClearRoute(TmqRouteStore* store);
int32_t tmq_rp_NotifyRouteChanged(const TmqRouteStore* store);
uint32_t tmq_rp_GetRouteCost(const TmqRouteStore* store);
int32_t tmq_rp_HasFlaggedLinkAhead(const TmqRouteStore* store);
