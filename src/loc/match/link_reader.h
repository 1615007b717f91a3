// The map matcher's own link reader: one link as positioning sees it (end nodes,
// form, direction of travel, class, length, end points, name on request) with its
// shape decoded into a caller's buffer, and the small list helpers the matcher
// shares (shape copies, link-reference de-duplication, polyline lengths).
#pragma once

#include <cstdint>

#include "dal/road_network.h"
#include "util/geo_types.h"

inline constexpr int kLocShapeMax = 512;
inline constexpr int kLocNameBytes = 38;

// attr bits: 0-3 form, 4-5 direction of travel (0 both ways, 1 start to end only,
// 2 end to start only, 3 closed), 6-7 two link flags, 8-11 link attribute, 12-15
// road class, 22-27 name length in bytes (at most 38), 28-31 a 4-bit class.
struct TmqLocLinkInfo {
  int32_t cell;
  int16_t link;
  int16_t upperIds[3];
  int16_t startNode;
  int16_t endNode;
  int16_t pointCount;
  int16_t roadKind;
  uint32_t attr;
  int32_t length;  // metres
  TmqMapPoint start;
  TmqMapPoint end;
  int32_t roadId;
  TmqMapPoint* points;
  uint8_t name[kLocNameBytes];
  uint8_t nameTail[2];
};

inline int tmq_loc_LinkForm(const TmqLocLinkInfo& i) { return static_cast<int>(i.attr & 0xF); }
inline int tmq_loc_LinkTravel(const TmqLocLinkInfo& i) { return static_cast<int>((i.attr >> 4) & 3); }
inline int tmq_loc_LinkAttribute(const TmqLocLinkInfo& i) { return static_cast<int>((i.attr >> 8) & 0xF); }
inline int tmq_loc_LinkClass(const TmqLocLinkInfo& i) { return static_cast<int>((i.attr >> 12) & 0xF); }
inline int tmq_loc_LinkNameLength(const TmqLocLinkInfo& i) { return static_cast<int>((i.attr >> 22) & 0x3F); }

inline constexpr int kLocTravelBoth = 0;
inline constexpr int kLocTravelForward = 1;
inline constexpr int kLocTravelBackward = 2;
inline constexpr int kLocTravelClosed = 3;

// Reads a link of a road cell. info (may be null) is cleared and filled; with
// with_name the name's stored bytes (at most 38) are copied and the rest of the
// field stays zero. points/count: capacity in *count, points decoded out (both may
// be null). 0; -1 link out of range; the data engine's status. On failure *count
// is 0.
int tmq_loc_ReadLinkShape(int32_t cell, int16_t link, TmqLocLinkInfo* info, int with_name, TmqMapPoint* points,
                          int32_t* count);
// The attribute word alone (no shape is decoded): 0, or the reader's status.
int tmq_loc_ReadLinkAttr(int32_t cell, int16_t link, uint32_t* attr);
// The shape alone: the number of points, 0 on any failure.
int32_t tmq_loc_ReadShapePoints(int32_t cell, int16_t link, TmqMapPoint* points, int32_t capacity);

// Copies at most capacity points, in order or reversed (src[n-1] first); the count.
int32_t tmq_loc_CopyShapePoints(const TmqMapPoint* src, int32_t n, int reversed, TmqMapPoint* dst, int32_t capacity);
// Removes later references naming the same link (cell and low 16 bits) in place,
// order kept; the new count.
int32_t tmq_loc_DedupLinkRefs(TmqLinkRef* refs, int32_t count);
// 1 when both name the same link (cell and the low 16 bits of word 0).
inline bool tmq_loc_SameLink(const TmqLinkRef& a, const TmqLinkRef& b) {
  return a.cell_id == b.cell_id && (a.code & 0xFFFF) == (b.code & 0xFFFF);
}

// Ground distance in metres between two map points, each axis with its own
// units-per-metre factor.
double tmq_loc_MetresBetween(TmqMapPoint a, TmqMapPoint b, double units_x, double units_y);
// Length of a polyline in metres, each axis with its own factor.
double tmq_loc_PolylineMetres(const TmqMapPoint* points, int32_t n, double units_x, double units_y);
// Ground heading of a step in whole degrees 0..359 counter-clockwise from east,
// each axis with its own factor; -1 for a null step.
int32_t tmq_loc_GroundHeading(TmqMapPoint from, TmqMapPoint to, double units_x, double units_y);
