// Route display: the route work area shared by route planning and the route
// drawers, the vehicle's place on the route, the shape reader that turns the
// route shape buffer into travel-ordered polylines cut at the segment ends,
// the position and distance queries over the route, the styled route ranges
// and the map-feature accessors used while walking map data.
//
// The route shape buffer is the core's (core/routes/shape_buffer.h): its link
// table holds one entry per route link (the route's parts: shape-link count
// and first shape link), its record area one 12-byte record per shape link
// (word 0 inline point count and first inline point, or the fetch flag; word 1
// link number and direction bits; word 2 cell id).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/routes.h"
#include "util/geo_types.h"
#include "util/polyline.h"

struct TmqTileRenderer;
struct TmqDalCell;

// ---- the route as route display reads it ----

// The matched vehicle position: x, y, link number, cell and state word (match
// class bits 24-26, travel direction bit 29, good match bit 30).
struct TmqRouteVehicle {
  int32_t x = 0, y = 0;
  uint16_t link = 0;
  int32_t cellId = 0;
  uint32_t state = 0;
  bool OnRoute() const { return ((state >> 24) & 7u) == 1 && (state & (1u << 30)) != 0; }
};
inline constexpr uint32_t kVehicleDirectionBit = 1u << 29;

// The link-shape service: the points of (link, cell) of layer kind `kind`
// (capacity in *count, number written out; points may be null for the heights
// alone) and its start and end heights. 0 on success.
using TmqLinkShapeFn = int (*)(int32_t link, int32_t cellId, int32_t kind, TmqMapPoint* points, int32_t* count,
                               int16_t* startHeight, int16_t* endHeight);
// The data engine's link shapes (tmq_dal_get_link_shape).
int tmq_tile_DalLinkShape(int32_t link, int32_t cellId, int32_t kind, TmqMapPoint* points, int32_t* count,
                          int16_t* startHeight, int16_t* endHeight);
// The route catalogue's record of a shape link: its fourth word (heights in
// bits 10-17 and 18-25) and fifth word (the road key). 0 on success.
using TmqRouteCatalogFn = int32_t (*)(int32_t shapeLink, uint32_t* pointWord, uint32_t* key);
int32_t tmq_tile_CoreCatalogRecord(int32_t shapeLink, uint32_t* pointWord, uint32_t* key);

struct TmqRouteSegmentStyle;

// The passed-route mode's bits of the renderer's drawing-mode word (display
// word 0) and of a route display's: 0 the whole route, 1 none of it behind
// the vehicle, 2 that part in the passed-route style.
inline constexpr uint32_t kRoutePassedModeBits = 7u << 4;

// What route display reads of the engine: the renderer (host lock services,
// drawing-mode word), the shape buffer, the route holder, the matched vehicle,
// the link-shape service and the route catalogue, and the state route display
// keeps for the renderer: the route work area, the host lock, the vehicle's
// shape link and the installed segment styles.
struct TmqRouteDisplay {
  TmqTileRenderer* renderer = nullptr;
  TmqShapeBufferHeader* shapes = nullptr;
  const TmqRouteHolderView* route = nullptr;
  TmqRouteVehicle vehicle;
  TmqLinkShapeFn linkShape = tmq_tile_DalLinkShape;
  TmqRouteCatalogFn catalog = tmq_tile_CoreCatalogRecord;
  int catalogMode = 0;       // heights and keys from the route catalogue
  uint32_t drawingMode = 0;  // bits 4-6 the passed-route mode
  // Builds the shape buffer when its built flag is clear (0 on success).
  int (*buildShapes)(TmqRouteDisplay* display) = nullptr;
  void* workArea = nullptr;
  void* hostLock = nullptr;
  int32_t vehicleShapeLink = 0;
  TmqRouteSegmentStyle* styles = nullptr;
  int32_t styleCount = 0;
  // Route-pass word of the route window: bits 0-5 pass count, 6-11 blue step,
  // 12-17 green step, 18-23 red step, bit 30 or 31 brighten.
  uint32_t routePasses = 0;
  uint8_t routeWindowFlags = 0;  // bit 3: no branch roads in the route window
  // The host's overlay over a window strip (x, y, width, height, symbol or -1,
  // window): 1 when drawn. Null: none.
  int (*overlayHook)(int32_t x, int32_t y, int32_t width, int32_t height, int32_t symbol, int window) = nullptr;
  uint32_t PassedMode() const { return (drawingMode >> 4) & 7u; }
};
// Entered and left only while the renderer's host services are complete and a
// lock exists.
void tmq_tile_RouteLock(TmqRouteDisplay* display);
void tmq_tile_RouteUnlock(TmqRouteDisplay* display);

// ---- route work area ----

struct TmqShapePoint {
  int32_t x, y;
  uint32_t attribute;
};
static_assert(sizeof(TmqShapePoint) == 12);

struct TmqRoutePosition {
  int32_t shapeLink;
  int32_t routeLink;
  int16_t segment, linkInSegment;
  int32_t x, y;
  uint32_t third;
  int32_t pointIndex;
  int32_t distance;  // metres from the asked point, -1 none accepted
  uint32_t flags;    // bits 0-2 state (3 found), bit 3 resume the vehicle search
};
static_assert(sizeof(TmqRoutePosition) == 36);
inline constexpr uint32_t kRoutePositionStateMask = 7u;
inline constexpr uint32_t kRoutePositionFound = 3u;
inline constexpr uint32_t kRoutePositionResume = 1u << 3;

inline constexpr int32_t kRouteDistanceWords = 2048;
inline constexpr int32_t kRouteDistanceSpan = 2046;   // cached distances
inline constexpr int32_t kRouteDistanceFirst = 2046;  // word of the window's first shape link
inline constexpr int32_t kRouteDistanceLast = 2047;   // word of its last
struct TmqRouteDistanceCache {
  int32_t words[kRouteDistanceWords];
};

struct TmqRouteCutRecord {
  int32_t startLink, startMetres;
  int32_t startX, startY;
  uint32_t startAttribute;
  uint16_t startShapeLength, startToCut;
  int32_t endLink, endMetres;
  int32_t endX, endY;
  uint32_t endAttribute;
  uint16_t endShapeLength, endAfterCut;
  int32_t startShapeLink, endShapeLink;
  uint32_t flags;  // bits 0-14 start point index, 15-29 end point index, 30 start valid, 31 end valid
};
static_assert(sizeof(TmqRouteCutRecord) == 60);
inline constexpr uint32_t kCutStartValid = 1u << 30;
inline constexpr uint32_t kCutEndValid = 1u << 31;
inline constexpr int kCutEndIndexShift = 15;
inline constexpr uint32_t kCutIndexMask = 0x7FFF;

inline constexpr int32_t kRoutePointCapacity = 1024;
inline constexpr size_t kRoutePointBufferBytes = 0x3000;
inline constexpr size_t kRoutePositionOffset = 12288;
inline constexpr size_t kRouteDistanceOffset = 12324;
inline constexpr size_t kRouteCutOffset = 20516;

size_t tmq_tile_RouteWorkAreaSize(int32_t count);
void tmq_tile_InitRouteWorkArea(TmqRouteDisplay* display, void* area, int32_t count);
TmqRoutePosition* tmq_tile_GetRoutePartRecord(TmqRouteDisplay* display, void* area, TmqRoutePosition* record);
TmqRouteDistanceCache* tmq_tile_GetRouteDistanceCache(void* area);
TmqRouteCutRecord* tmq_tile_GetRouteCutRecords(void* area);

int32_t tmq_tile_LocateVehicleOnRoute(TmqRouteDisplay* display, const TmqRouteHolderView* route, int32_t* shapeLink,
                                      int32_t* routeLink, int16_t* segment, int16_t* linkInSegment);
void tmq_tile_RouteLinkOfShapeLink(const TmqShapeBufferHeader* shapes, int32_t shapeLink, int32_t* routeLink);
void tmq_tile_SegmentOfRouteLink(const TmqRouteHolderView* route, int32_t routeLink, int16_t* segment,
                                 int16_t* linkInSegment);

// ---- shape reader ----

// The shape-link records and the route's parts (one per route link) of a shape buffer.
inline const TmqShapeRecord* tmq_tile_ShapeRecordsOf(const TmqShapeBufferHeader* b) {
  return tmq_hc_ShapeRecordArea(const_cast<TmqShapeBufferHeader*>(b));
}
inline const TmqShapeLinkEntry* tmq_tile_RoutePartsOf(const TmqShapeBufferHeader* b) {
  return tmq_hc_ShapeLinks(const_cast<TmqShapeBufferHeader*>(b));
}
// True when the vehicle's matched link is this shape link travelled the way
// the route travels it (direction flags against the vehicle's direction bit).
bool tmq_tile_IsVehicleShapeLink(const TmqRouteVehicle& vehicle, const TmqShapeRecord& record);

inline constexpr uint32_t kShapeFetchFlag = 1u << 30;
inline constexpr uint32_t kShapeInlineCountMask = 0x3FF;
inline constexpr uint32_t kShapeDirectionBits = 7u << 16;
inline constexpr int32_t kShapeLayerKind = 6;

struct TmqRouteShapeReader {
  TmqRouteDisplay* display = nullptr;  // null: unbound
  TmqLinkShapeFn service = nullptr;
  const TmqRouteHolderView* route = nullptr;
  const TmqShapeBufferHeader* boundShapes = nullptr;
  uint32_t boundLength = 0;
  const TmqShapeBufferHeader* shapes = nullptr;
  uint8_t pointSize = 12;
  uint8_t heightSource = 0;  // 0 none, 1 link-shape service, 2 route catalogue
  int8_t startHeight = 0, endHeight = 0;
  const TmqShapeRecord* lastEntry = nullptr;
  TmqShapePoint* points = nullptr;  // kRoutePointCapacity points
  int32_t count = 0;
  int16_t segment = -1, linkInSegment = -1;
  int32_t routeLink = -1;
};

// Binds a reader to the display's current route and shape buffer: 0, -7 for a
// shape link out of range, 3 without a point buffer, or the build's code.
int32_t tmq_tile_BindShapeReader(TmqRouteDisplay* display, TmqRouteShapeReader* reader, int32_t shapeLink,
                                 void* pointBuffer, bool readHeights);
int32_t tmq_tile_ReadShapeLink(TmqRouteShapeReader* reader, const TmqShapeRecord* entry, TmqRouteCutRecord* cuts,
                               int applyCuts);
int32_t tmq_tile_GetRouteLinkShape(TmqRouteDisplay* display, int32_t shapeLink, TmqMapPoint* out, int32_t* count,
                                   void* pointBuffer, TmqRouteShapeReader* reader);
int32_t tmq_tile_GetRouteLinkShapeYield(TmqRouteDisplay* display, int32_t shapeLink, TmqMapPoint* out, int32_t* count,
                                        void* pointBuffer);
int32_t tmq_tile_GetShapeLinkPoints(TmqRouteDisplay* display, int32_t shapeLink, void* out, int32_t capacity,
                                    int format, int allowReversal, int8_t* startHeight, int8_t* endHeight);

// ---- position and distance queries ----

// The bounding box of n (at least 1) shape points.
TmqMapRect tmq_tile_ShapePointsBox(const TmqShapePoint* points, int32_t n);

int32_t tmq_tile_ProjectPointOnRoute(TmqRouteDisplay* display, const TmqMapPoint* point, int32_t radius, int locate,
                                     TmqRoutePosition* position, void* area);
int32_t tmq_tile_FindRoutePosition(TmqRouteDisplay* display, TmqRouteShapeReader* reader, const TmqMapPoint* point,
                                   int32_t radius, int locate, TmqRoutePosition* position, TmqRouteCutRecord* cuts);
int32_t tmq_tile_CalcRouteDistance(TmqRouteShapeReader* reader, TmqRouteCutRecord* cuts, TmqRouteDistanceCache* window,
                                   int32_t shapeLink);
int32_t tmq_tile_GetRouteDistance(TmqRouteShapeReader* reader, TmqRouteCutRecord* cuts, TmqRouteDistanceCache* window,
                                  int32_t shapeLink);
// The next route link of the route (its index in route order), -1 at the end.
int32_t tmq_tile_NextRouteLink(const TmqRouteHolderView* route, int16_t* segment, int16_t* link);
// The route ahead of the vehicle, placed on the route within `radius` metres,
// up to `maxDistance` metres along it (-1 unlimited): *count points written; a
// positive *count is the capacity in (x, y) points, a negative one in 12-byte
// points. A null out array asks the route's point count. 0 or the placing
// result (*count 0); -1 without a route; -2 without a count or capacity; -10
// without display, shape buffer or work area.
int32_t tmq_tile_GetRouteShapeAhead(TmqRouteDisplay* display, int32_t radius, int32_t maxDistance, void* out,
                                    int32_t* count, void* area);
int32_t tmq_tile_FindShapeLinkAtDistance(TmqRouteDisplay* display, int32_t* distance, int32_t* shapeLink,
                                         int32_t* length, void* area);

// ---- segment styles ----

struct TmqRouteSegmentStyle {
  uint32_t key;
  uint16_t first, last;  // shape-link range, first 0xFFFF = none
  uint32_t reserved;
  uint32_t style;  // bits 0-3 display kind
};
static_assert(sizeof(TmqRouteSegmentStyle) == 16);
inline constexpr uint16_t kStyleNoRange = 0xFFFF;
struct TmqRouteStyleBlock {
  int32_t size, stride, count, offset;
};
struct TmqRouteStyleInfo {
  uint32_t key;
  uint32_t word;  // bits 0-16, 31 of the style; 17 touches the next range; 18-30 length in metres
};

int32_t tmq_tile_SetRouteSegmentStyles(TmqRouteDisplay* display, int rebuild, int32_t blockSize,
                                       TmqRouteStyleBlock* block);
int32_t tmq_tile_GetRouteSegmentStyleCount(TmqRouteDisplay* display);
int32_t tmq_tile_GetRouteSegmentStyle(TmqRouteDisplay* display, int32_t index, int32_t* startDistance,
                                      TmqRouteStyleInfo* info, void* area);
// A stretch of the route by distance from its start (metres, end excluded)
// and the display kind it is drawn in.
struct TmqRouteStretch {
  int32_t start, end;
  uint32_t kind;
};
// The display kinds the style draws in the colours of slow, congested and
// closed traffic (route styles 10093, 10095 and 10092).
inline constexpr int kRouteLineSlow = 1, kRouteLineCongested = 2, kRouteLineClosed = 3;
// Styled ranges for stretches of the display's route, in order of their start:
// a shape link takes the kind of the stretch its middle lies in, and
// neighbouring links of one kind make one range. The ranges, sorted, go to
// out (empty when no stretch covers a link's middle). 0; -1 without display,
// built shape buffer, work area or out.
int32_t tmq_tile_StyleRouteStretches(TmqRouteDisplay* display, const TmqRouteStretch* stretches, int32_t count,
                                     void* area, std::vector<TmqRouteSegmentStyle>* out);
// The installed style of a shape link (its display kind), -1 when none covers it.
int32_t tmq_tile_RouteStyleOfShapeLink(const TmqRouteDisplay* display, int32_t shapeLink);
// The route style of a link (shape-link index) with the vehicle on
// vehicleLink: the passed style behind the vehicle in passed-route mode 2, the
// single-layer style, the traffic style of the link's segment style, else the
// planned (10001) or other (10007) route style.
int32_t tmq_tile_GetRouteLinkStyle(const TmqRouteDisplay* display, int32_t link, int32_t vehicleLink,
                                   bool singleLayer, bool plannedRoute);
int32_t tmq_tile_FindLinkInList(int32_t linkCell, const int32_t* cells, int32_t count);
int32_t tmq_tile_FindRouteLink(int32_t linkCell, const int32_t* cells, int32_t count);
