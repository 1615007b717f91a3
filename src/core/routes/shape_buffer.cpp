// The route shape buffer: layout, the link-by-link writer, the build from the
// route's links and the accessors.
#include "core/routes/shape_buffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/routes/cell_items.h"
#include "core/base_api_roads.h"
#include "core/module_hooks.h"
#include "core/routes/route_catalog.h"
#include "dal/data_path.h"

namespace {

TmqShapeRouteSourceFn g_routeSource = nullptr;

uint8_t* Bytes(TmqShapeBufferHeader* b) { return reinterpret_cast<uint8_t*>(b); }

}  // namespace

TmqShapeBufferHeader* tmq_hc_ShapeBufferInit(void* block, uint32_t size) {
  if (block == nullptr || size < sizeof(TmqShapeBufferHeader)) return nullptr;
  std::memset(block, 0, size);
  auto* b = static_cast<TmqShapeBufferHeader*>(block);
  b->size = size;
  tmq_hc_ShapeBufferClear(b);
  return b;
}

void tmq_hc_ShapeBufferClear(TmqShapeBufferHeader* b) {
  if (b == nullptr) return;
  b->built = 0;
  b->linkEntries = 0;
  b->pointCount = 0;
  b->counter = 0;
  b->recordCount = 0;
  b->linkTableOffset = sizeof(TmqShapeBufferHeader);
  b->pointOffset = b->linkTableOffset;
  b->nextFreePoint = b->pointOffset;
  b->offset2 = 0;
  b->recordOffset = -1;
}

TmqShapeLinkEntry* tmq_hc_ShapeLinks(TmqShapeBufferHeader* b) {
  return b ? reinterpret_cast<TmqShapeLinkEntry*>(Bytes(b) + b->linkTableOffset) : nullptr;
}
TmqMapPoint* tmq_hc_ShapePointArea(TmqShapeBufferHeader* b) {
  return b ? reinterpret_cast<TmqMapPoint*>(Bytes(b) + b->pointOffset) : nullptr;
}
TmqShapeRecord* tmq_hc_ShapeRecordArea(TmqShapeBufferHeader* b) {
  return b && b->recordOffset >= 0 ? reinterpret_cast<TmqShapeRecord*>(Bytes(b) + b->recordOffset) : nullptr;
}

bool TmqShapeWriter::Begin(uint32_t links, uint32_t points, uint32_t records) {
  tmq_hc_ShapeBufferClear(b_);
  if (b_ == nullptr || links > kTmqShapeMaxIndex || points > kTmqShapeMaxIndex + 1 || records > kTmqShapeMaxIndex + 1)
    return false;
  const uint64_t table = sizeof(TmqShapeBufferHeader) + uint64_t{links} * sizeof(TmqShapeLinkEntry);
  const uint64_t recordStart = table + uint64_t{points} * sizeof(TmqMapPoint);
  const uint64_t end = recordStart + uint64_t{records} * sizeof(TmqShapeRecord);
  if (end > b_->size) return false;
  b_->pointOffset = static_cast<uint32_t>(table);
  b_->nextFreePoint = b_->pointOffset;
  b_->recordOffset = static_cast<int32_t>(recordStart);
  links_ = links;
  pointCap_ = points;
  recordCap_ = records;
  return true;
}

bool TmqShapeWriter::AddLink(uint16_t linkNumber, const TmqShapeRecord* records, uint32_t recordCount,
                             const TmqMapPoint* points, uint32_t pointCount) {
  if (b_->linkEntries >= links_ || recordCount > recordCap_ - b_->recordCount) return false;
  const bool first = b_->linkEntries == 0;
  // Every link after the first shares its first point with the last point of
  // the link before; that point is kept once.
  const uint32_t skip = (!first && pointCount > 0) ? 1 : 0;
  if (pointCount - skip > pointCap_ - b_->pointCount) return false;
  TmqShapeLinkEntry& e = tmq_hc_ShapeLinks(b_)[b_->linkEntries];
  e.recordCount = static_cast<uint16_t>(recordCount);
  e.linkNumber = linkNumber;
  e.firstPoint = static_cast<uint16_t>(b_->pointCount == 0 ? 0 : b_->pointCount - skip);
  e.firstRecord = static_cast<uint16_t>(b_->recordCount);
  if (recordCount) std::memcpy(tmq_hc_ShapeRecordArea(b_) + b_->recordCount, records, recordCount * sizeof(*records));
  if (pointCount > skip)
    std::memcpy(tmq_hc_ShapePointArea(b_) + b_->pointCount, points + skip, (pointCount - skip) * sizeof(*points));
  b_->recordCount += recordCount;
  b_->pointCount += pointCount - skip;
  b_->nextFreePoint = b_->pointOffset + b_->pointCount * static_cast<uint32_t>(sizeof(TmqMapPoint));
  ++b_->linkEntries;
  return true;
}

bool TmqShapeWriter::Finish() {
  if (b_->linkEntries != links_) return false;
  b_->built = 1;
  return true;
}

void tmq_hc_SetShapeRouteSource(TmqShapeRouteSourceFn source) { g_routeSource = source; }

const TmqShapeRoute* tmq_hc_GetShapeRoute() { return g_routeSource != nullptr ? g_routeSource() : nullptr; }

void tmq_hc_ResetShapeBuffer(TmqEngine*) { tmq_hc_ShapeBufferClear(tmq_hc_CatalogShapeBuffer()); }

void tmq_hc_RouteChanged() {
  tmq_hc_ResetShapeBuffer(nullptr);
  if (void (*changed)() = tmq_hc_Hooks()->rendererRouteChanged) changed();
}

namespace {

constexpr int kMaxLinkItems = 512;

// Reverses a link's items and points (a link travelled against its digitised
// direction) and gives its first and last items direction bits when they have
// none.
void ReverseLink(std::vector<TmqShapeRecord>& records, std::vector<TmqMapPoint>& points) {
  std::vector<TmqShapeRecord> r(records.rbegin(), records.rend());
  std::vector<TmqMapPoint> p(points.rbegin(), points.rend());
  records.swap(r);
  points.swap(p);
  constexpr uint32_t kDirection = 0x7u << 16;
  if (!records.empty()) {
    if ((records.front().word1 & kDirection) == 0) records.front().word1 |= 1u << 16;
    if ((records.back().word1 & kDirection) == 0) records.back().word1 |= 1u << 16;
  }
}

// The shape of a route link from its stored start to its stored end, read
// from its road cell; its ends alone when that fails or the shape does not
// join them.
std::vector<TmqMapPoint> LinkShape(const TmqShapeRouteLink& l) {
  std::vector<TmqMapPoint> points(kMaxLinkItems);
  int32_t count = kMaxLinkItems;
  const TmqLinkRef ref{static_cast<uint32_t>(l.linkNumber) & 0xFFFFu, l.cellId};
  if (tmq_hc_GetLinkShape(&ref, 1, points.data(), &count) != 0 || count < 2 || count > kMaxLinkItems)
    return {l.start, l.end};
  points.resize(static_cast<size_t>(count));
  auto same = [](TmqMapPoint a, TmqMapPoint b) { return a.x == b.x && a.y == b.y; };
  // The route link's ends in the order it stores them.
  if (same(points.front(), l.end) && same(points.back(), l.start)) std::reverse(points.begin(), points.end());
  if (!same(points.front(), l.start) || !same(points.back(), l.end)) return {l.start, l.end};
  return points;
}

}  // namespace

int tmq_hc_BuildShapeBuffer(TmqEngine*, const TmqShapeRoute* route, void* buffer, uint32_t size) {
  auto* b = static_cast<TmqShapeBufferHeader*>(buffer);
  if (route == nullptr || b == nullptr || size < sizeof(TmqShapeBufferHeader) || route->linkCount < 0 ||
      (route->linkCount > 0 && route->links == nullptr))
    return -1;
  b->size = size;
  // First pass: each link's records and points.
  std::vector<std::vector<TmqShapeRecord>> recs(route->linkCount);
  std::vector<std::vector<TmqMapPoint>> pts(route->linkCount);
  uint64_t totalPoints = 0, totalRecords = 0;
  for (int32_t i = 0; i < route->linkCount; ++i) {
    const TmqShapeRouteLink& l = route->links[i];
    int hasData = 0;
    if (tmq_hc_CellHasData(l.cellId, &hasData) == 0 && hasData) {
      // A cell that carries its own road data and no items: the route link
      // itself, named as a link reference (link number and level code, then
      // its cell), along its own shape (its ends alone when the shape cannot
      // be read), so that a winding road is not drawn as a straight line.
      pts[i] = LinkShape(l);
      recs[i] = {
          TmqShapeRecord{0, l.linkNumber | (static_cast<uint32_t>(l.level) << 19), static_cast<uint32_t>(l.cellId)}};
    } else {
      std::vector<TmqCellLinkItem> items(kMaxLinkItems);
      std::vector<TmqMapPoint> points(kMaxLinkItems);
      int32_t itemCap = kMaxLinkItems, pointCap = kMaxLinkItems;
      if (tmq_hc_ParseItemList(l.cellId, l.linkNumber, &itemCap, items.data(), &pointCap, points.data()) < 0) {
        tmq_hc_ShapeBufferClear(b);
        return -1;
      }
      const int32_t n = std::min(itemCap, kMaxLinkItems);
      // Each record names its finer link as a link reference does: link
      // number and direction bits, the level of its cell, then the cell.
      for (int32_t k = 0; k < n; ++k) {
        const int32_t finerCell = static_cast<int32_t>(items[k].value);
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        const int level = tmq_dal_cell_rect(finerCell, &x0, &y0, &x1, &y1);
        const uint32_t word1 =
            (items[k].directionWord & 0x7FFFFu) | (static_cast<uint32_t>(level < 0 ? 0 : level & 0xFF) << 19);
        recs[i].push_back(TmqShapeRecord{0x7FFFFC00u, word1, items[k].value});
      }
      pts[i].assign(points.begin(), points.begin() + std::min(pointCap, kMaxLinkItems));
    }
    if (l.reverse & 1) ReverseLink(recs[i], pts[i]);
    totalPoints += pts[i].size();
    totalRecords += recs[i].size();
  }
  TmqShapeWriter w(b);
  if (!w.Begin(static_cast<uint32_t>(route->linkCount), static_cast<uint32_t>(std::min<uint64_t>(totalPoints, ~0u)),
               static_cast<uint32_t>(std::min<uint64_t>(totalRecords, ~0u)))) {
    tmq_hc_ShapeBufferClear(b);
    return -1;
  }
  for (int32_t i = 0; i < route->linkCount; ++i) {
    if (!w.AddLink(route->links[i].linkNumber, recs[i].data(), static_cast<uint32_t>(recs[i].size()), pts[i].data(),
                   static_cast<uint32_t>(pts[i].size()))) {
      tmq_hc_ShapeBufferClear(b);
      return -1;
    }
  }
  return w.Finish() ? 0 : (tmq_hc_ShapeBufferClear(b), -1);
}

namespace {

// The built shape buffer, building it from the route module's current route
// first when its built flag is clear; null without a route or buffer.
TmqShapeBufferHeader* Built() {
  TmqShapeBufferHeader* b = tmq_hc_CatalogShapeBuffer();
  if (b == nullptr) return nullptr;
  if (!b->built) {
    const TmqShapeRoute* route = g_routeSource ? g_routeSource() : nullptr;
    if (route == nullptr || tmq_hc_BuildShapeBuffer(nullptr, route, b, b->size) != 0) return nullptr;
  }
  return b;
}

}  // namespace

int32_t tmq_hc_GetShapeBuffer(TmqShapeRecord** records, TmqEngine*) {
  TmqShapeBufferHeader* b = Built();
  if (records) *records = b ? tmq_hc_ShapeRecordArea(b) : nullptr;
  return b ? static_cast<int32_t>(b->recordCount) : 0;
}

int32_t tmq_hc_GetShapePoints(TmqMapPoint** points, TmqEngine*) {
  TmqShapeBufferHeader* b = Built();
  if (points) *points = b ? tmq_hc_ShapePointArea(b) : nullptr;
  return b ? static_cast<int32_t>(b->pointCount) : 0;
}

int32_t tmq_hc_GetShapePoint(TmqShapeLinkEntry** links, TmqEngine*) {
  TmqShapeBufferHeader* b = Built();
  if (links) *links = b ? tmq_hc_ShapeLinks(b) : nullptr;
  return b ? static_cast<int32_t>(b->linkEntries) : 0;
}

namespace {

// Link count of a segment: of the stored route when one is loaded, else of the
// route module's current route; -1 beyond the route.
int32_t SegmentLinks(int32_t segment) {
  if (tmq_hc_GetCatalogMode() == 1) return tmq_hc_CatalogSegmentLinks(segment);
  const TmqShapeRoute* route = g_routeSource ? g_routeSource() : nullptr;
  if (route == nullptr || route->segmentLinkCounts == nullptr || segment < 0 || segment >= route->segmentCount)
    return -1;
  return route->segmentLinkCounts[segment];
}

}  // namespace

int32_t tmq_hc_GetSegmentShapeSize(int32_t segment, TmqEngine*) {
  TmqShapeBufferHeader* b = Built();
  if (b == nullptr || segment < 0) return 0;
  int64_t first = 0;
  for (int32_t s = 0; s < segment; ++s) {
    const int32_t n = SegmentLinks(s);
    if (n < 0) return 0;
    first += n;
  }
  const int32_t links = SegmentLinks(segment);
  if (links <= 0 || first >= b->linkEntries) return 0;
  return links * tmq_hc_ShapeLinks(b)[first].recordCount;
}
