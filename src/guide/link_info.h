// Road links as guidance reads them: the compact link record read from a
// road cell, its road level, turn angles and classes between two links,
// compass sectors, names and link texts, shapes and polyline measures.
#pragma once

#include <cstdint>

#include "dal/road_network.h"
#include "guide/guide_work.h"
#include "util/geo_types.h"

struct TmqGuideLinkInfo {
  uint32_t cellId;
  // Word A: 0-3 link class, 4-6 road class, 7-8 road-record flags 20-21,
  // 9-11 attribute word 0 bits 14-16, 12-15 topology flags 0-3, 16 level-4
  // mark, 17-31 attribute word 0 bits 17-31.
  uint32_t wordA;
  // Word B: 0-3 link kind, 4-22 length (m), 24-31 speed (km/h).
  uint32_t wordB;
  // Word C: 0-1 one-way code, 2 topology flag 12 (the link has a text), 6
  // topology flag 13, 10-25 shape point count, 26 level-3 mark, 27 the value 3
  // in its place.
  uint32_t wordC;
  int16_t startNode, endNode;
  int16_t startHeading, endHeading;  // degrees
  int16_t level1Index, level2Index, level4Index, level5Index;
  int16_t extra1, extra2;
  uint32_t roadId;
  int32_t startX, startY, endX, endY;
  uint32_t specialRoad;  // 0-1 class (0 none, 1, 2), 2-5 value
};

namespace link_info {
inline int link_class(const TmqGuideLinkInfo& i) { return static_cast<int>(i.wordA & 0xF); }
inline int road_class(const TmqGuideLinkInfo& i) { return static_cast<int>((i.wordA >> 4) & 7); }
inline bool level4(const TmqGuideLinkInfo& i) { return ((i.wordA >> 16) & 1) != 0; }
inline int kind(const TmqGuideLinkInfo& i) { return static_cast<int>(i.wordB & 0xF); }
inline int32_t length(const TmqGuideLinkInfo& i) { return static_cast<int32_t>((i.wordB >> 4) & 0x7FFFF); }
inline int32_t speed(const TmqGuideLinkInfo& i) { return static_cast<int32_t>(i.wordB >> 24); }
inline int oneway(const TmqGuideLinkInfo& i) { return static_cast<int>(i.wordC & 3); }
inline bool has_text(const TmqGuideLinkInfo& i) { return ((i.wordC >> 2) & 1) != 0; }
inline int32_t point_count(const TmqGuideLinkInfo& i) { return static_cast<int32_t>((i.wordC >> 10) & 0xFFFF); }
inline bool level3(const TmqGuideLinkInfo& i) { return ((i.wordC >> 26) & 1) != 0; }
}  // namespace link_info

// Turn classes.
inline constexpr int kTurnStraight = 0;
inline constexpr int kTurnSlightRight = 1;
inline constexpr int kTurnRight = 2;
inline constexpr int kTurnSharpRight = 3;
inline constexpr int kTurnU = 4;
inline constexpr int kTurnLeft = 5;
inline constexpr int kTurnSlightLeft = 6;
inline constexpr int kTurnNone = 7;

// Reads a link of a road cell: 0; -1 for a null record, a cell without data
// or a link outside 1..link count; the data engine's status.
int tmq_gd_ReadLinkInfo(uint32_t cellId, int32_t linkIndex, TmqGuideLinkInfo* info);
// The record of expansion-list entry `entryIndex`: from its road cell, or
// from its catalogue record while a route of the catalogue is loaded.
int tmq_gd_ReadListLinkInfo(const TmqGuideExpansion* list, int32_t entryIndex, TmqGuideLinkInfo* info);
// The record of an entry of a stored route of the data catalogue, built
// from the entry's catalogue record: 0, -1 for an entry outside the list, or
// the catalogue's failure.
int tmq_gd_ReadCatalogLinkInfo(const TmqGuideExpansion* list, int32_t entryIndex, TmqGuideLinkInfo* info);
// Start and end headings (degrees) of a catalogue entry from its shape and
// its neighbours' up to 2200 map units along; -1.0 when it has no shape.
void tmq_gd_CatalogLinkHeadings(const TmqGuideExpansion* list, int32_t entryIndex, double* startOut, double* endOut);
// Clears the record and reads the entry: 0, -1 without an expansion list, or
// the reader's failure.
int tmq_gd_ReadEntryInfo(TmqGuideEngine* engine, int32_t segment, int32_t routeLink, int32_t entryIndex,
                         TmqGuideLinkInfo* info);
// Average speed of a route link, km/h (length x 36 / time); 0 outside the
// route or for a time of 0.
int32_t tmq_gd_RouteLinkSpeed(TmqGuideEngine* engine, int32_t segment, int32_t routeLink);
// The node record as {cell id, x, y, flag word}: 0 or -1.
struct TmqGuideNode {
  uint32_t cellId;
  int32_t x, y;
  uint32_t flags;  // 0-1 border side, 2-5 node type, 6-10 links, 16 border node, 17-31 partner or name index
};
inline int tmq_gd_NodeType(const TmqGuideNode& n) { return static_cast<int>((n.flags >> 2) & 0xF); }
int tmq_gd_ReadNodeRecord(uint32_t cellId, int32_t nodeIndex, TmqGuideNode* node);
// Position of a link in the cell's road-record table; -1 when none names it.
int32_t tmq_gd_LinkRecordIndex(const TmqRoadCell* cell, int32_t linkIndex);

// Road levels 1-4: 4 with the level-4 mark, else 3 with the level-3 mark,
// else by speed (3 from 80 km/h, 1 below 50, else 2).
int tmq_gd_LevelBySpeed(int32_t speed);
int tmq_gd_LinkLevel(const TmqGuideLinkInfo* info);
int tmq_gd_RingEntryLevel(const TmqRouteRingEntry* entry);
int tmq_gd_RouteLinkLevel(const TmqRouteLink* routeLink);
// 4 with the level-4 mark, 5 for record groups 172-174 (sub 0-2), else the
// level by speed.
int tmq_gd_RouteLinkClass(const TmqRouteLink* routeLink, int32_t* sub);
int32_t tmq_gd_ClassSpeed(int32_t roadClass);

// Turn angle 0..359 from the first link's heading at its end (or start) to
// the second link's heading at its end (or start); positive turns left.
int32_t tmq_gd_TurnAngle(const TmqGuideLinkInfo* first, int firstAtEnd, const TmqGuideLinkInfo* second,
                         int secondAtEnd);
int32_t tmq_gd_TurnAngleOf(int32_t firstStart, int32_t firstEnd, int firstAtEnd, int32_t secondStart, int32_t secondEnd,
                           int secondAtEnd);
int tmq_gd_TurnClass(int32_t angle);
void tmq_gd_TurnBetween(const TmqGuideLinkInfo* first, int firstAtEnd, const TmqGuideLinkInfo* second, int secondAtEnd,
                        int32_t* angleOut, int* classOut, int* sideOut);
// Compass sector 1-8 (east, south, west, north, south-east, north-east,
// north-west, south-west) of a heading anticlockwise from east; 0 outside.
int tmq_gd_DirectionClass(int32_t heading);
// Heading of an expansion entry in travel direction and its sector: 0 or -1.
int tmq_gd_GetRouteLinkAngle(TmqGuideEngine* engine, int32_t entryIndex, int* classOut, int32_t* headingOut);

// The road name into a buffer of `size` bytes: 0, or -1 for a null buffer or
// a size of 0 or less.
int tmq_gd_GetLinkName(uint32_t cellId, int32_t linkIndex, char16_t* buffer, int32_t size);
int tmq_gd_GetEntryName(const TmqGuideExpansion* list, int32_t entryIndex, char16_t* buffer, int32_t size);
// The same names for a name field of `size` bytes that a driver hears or
// reads: read whole (up to kGuideFitSourceUnits) and cut at a word's end
// when they do not fit (tmq_gd_FitRoadName). Comparisons keep the plain reads.
int tmq_gd_GetLinkFieldName(uint32_t cellId, int32_t linkIndex, char16_t* field, int32_t size);
int tmq_gd_GetEntryFieldName(const TmqGuideExpansion* list, int32_t entryIndex, char16_t* field, int32_t size);
// The text of the link's extra entry split at the first '*': part 0 before
// it, part 1 after it. 0, or -1 (size below 2, no link, no text).
int tmq_gd_ReadLinkText(uint32_t cellId, int32_t linkIndex, int part, char16_t* out, int32_t size);
// The partner of a border node of a loaded road cell in the neighbouring cell.
bool tmq_gd_BorderNodePartner(const TmqRoadCell* cell, int32_t nodeIndex, int32_t* cellOut, int32_t* nodeOut);
// Attribute field of a link: which 0 the link class, 1 the kind. 0; -1; the
// data engine's status.
int tmq_gd_GetLinkAttrField(uint32_t cellId, int32_t linkIndex, int which, int32_t* out);

// The link's shape in a block of the data engine's heap (the caller frees it
// with tmq_dal_free); null without points. The count goes to *countOut.
TmqMapPoint* tmq_gd_ReadLinkShape(const TmqGuideLinkInfo* info, int32_t* countOut);
// The shape of an expansion entry in a block of 1500 points: the count when
// above 1 (block in *pointsOut), else 0 with the block given back.
inline constexpr int32_t kGuideShapeBlockPoints = 1500;
int32_t tmq_gd_ReadEntryShape(const TmqGuideExpansion* list, int32_t entryIndex, TmqMapPoint** pointsOut);
// Metres along points `from`..`to` (the last point when `to` is negative).
double tmq_gd_PolylineLength(int32_t count, const TmqMapPoint* points, int32_t from, int32_t to);

// Polyline headings in map units.
double tmq_gd_PolylineHeading(int32_t count, TmqMapPoint* points);
int32_t tmq_gd_ClipPolylineAtLength(int32_t count, TmqMapPoint* points, double length);
int32_t tmq_gd_PointDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
double tmq_gd_Atan2Heading(double dx, double dy);
int64_t tmq_gd_ISqrt(int64_t value);
