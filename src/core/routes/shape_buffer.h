// The route shape buffer: the whole current route as one polyline with
// per-link bookkeeping, read by positioning, guidance and route drawing.
//
// One block: a 40-byte header, then the link table (one entry per route link),
// the point area (consecutive links share their junction point) and the
// record area (one 12-byte record per shape item of a link). It is laid in
// from a route data file by the catalogue, or built from the route's links.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/geo_types.h"

struct TmqEngine;

struct TmqShapeLinkEntry {
  uint16_t recordCount;
  uint16_t linkNumber;
  uint16_t firstPoint;
  uint16_t firstRecord;
};
static_assert(sizeof(TmqShapeLinkEntry) == 8);

struct TmqShapeRecord {
  uint32_t word0;    // bits 10-30 set when built from map cells
  uint32_t word1;    // link number 0-15, direction bits 16-18, level of the item's cell 19-26
  uint32_t linkRef;  // the item's link reference (the cell of an item from map cells)
};
static_assert(sizeof(TmqShapeRecord) == 12);

struct TmqShapeBufferHeader {
  uint8_t built;
  uint16_t linkEntries;
  uint32_t size;
  uint32_t pointCount;
  uint32_t counter;
  uint32_t recordCount;
  uint32_t nextFreePoint;  // byte offset of the next free point
  uint32_t pointOffset;
  uint32_t offset2;
  int32_t recordOffset;  // negative when invalid
  uint32_t linkTableOffset;
};
static_assert(sizeof(TmqShapeBufferHeader) == 40);

inline constexpr uint32_t kTmqShapeBufferReserve = 393256;
// Index fields of the link table are 16-bit.
inline constexpr uint32_t kTmqShapeMaxIndex = 0xFFFF;

// Sets up a block of `size` bytes as an empty shape buffer; null when it is
// smaller than the header.
TmqShapeBufferHeader* tmq_hc_ShapeBufferInit(void* block, uint32_t size);
void tmq_hc_ShapeBufferClear(TmqShapeBufferHeader* buffer);

TmqShapeLinkEntry* tmq_hc_ShapeLinks(TmqShapeBufferHeader* buffer);
TmqMapPoint* tmq_hc_ShapePointArea(TmqShapeBufferHeader* buffer);
TmqShapeRecord* tmq_hc_ShapeRecordArea(TmqShapeBufferHeader* buffer);

// Fills a shape buffer link by link. Begin() places the link table for
// `links` entries and the point area behind it with room for `points` points
// and `records` records; false when they do not fit the block or exceed the
// 16-bit indexes. Each AddLink() appends one link's records and points;
// `points` of every link after the first starts with the junction it shares
// with the link before, which is dropped. Finish() sets the built flag.
class TmqShapeWriter {
 public:
  explicit TmqShapeWriter(TmqShapeBufferHeader* buffer) : b_(buffer) {}
  bool Begin(uint32_t links, uint32_t points, uint32_t records);
  bool AddLink(uint16_t linkNumber, const TmqShapeRecord* records, uint32_t recordCount, const TmqMapPoint* points,
               uint32_t pointCount);
  bool Finish();

 private:
  TmqShapeBufferHeader* b_;
  uint32_t links_ = 0, pointCap_ = 0, recordCap_ = 0;
};

// One route link as the shape build sees it.
struct TmqShapeRouteLink {
  int32_t cellId;
  uint16_t linkNumber;
  uint8_t reverse;  // travelled against its digitised direction
  uint8_t level;    // level of the link's cell
  TmqMapPoint start, end;
  uint32_t linkRef;
};
// The route: its segments' link counts and its links in route order.
struct TmqShapeRoute {
  int32_t segmentCount;
  const int32_t* segmentLinkCounts;
  int32_t linkCount;
  const TmqShapeRouteLink* links;
};
// The route module hands the current route to the shape build (null when
// there is none).
using TmqShapeRouteSourceFn = const TmqShapeRoute* (*)();
void tmq_hc_SetShapeRouteSource(TmqShapeRouteSourceFn source);
// The current route as the shape build reads it; null without one.
const TmqShapeRoute* tmq_hc_GetShapeRoute();

// The engine instance's shape buffer (owned by the catalogue).
void tmq_hc_ResetShapeBuffer(TmqEngine* engine);
// The route module's current route changed: the shape buffer is emptied (to be
// built again on its next read) and the renderer takes the new route.
void tmq_hc_RouteChanged();
int tmq_hc_BuildShapeBuffer(TmqEngine* engine, const TmqShapeRoute* route, void* buffer, uint32_t size);
int32_t tmq_hc_GetShapeBuffer(TmqShapeRecord** records, TmqEngine* engine);
int32_t tmq_hc_GetShapePoints(TmqMapPoint** points, TmqEngine* engine);
int32_t tmq_hc_GetShapePoint(TmqShapeLinkEntry** links, TmqEngine* engine);
int32_t tmq_hc_GetSegmentShapeSize(int32_t segment, TmqEngine* engine);
