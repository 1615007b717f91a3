// Map data and shape buffer access of the road-model drawings.
#include "tile/ogl/road_models/road_model_access.h"

#include <cmath>
#include <cstring>

#include "core/routes.h"
#include "dal/data_path.h"
#include "tile/view/mercator.h"
#include "util/geo_types.h"

namespace road_model_access {

namespace {
// Gives access to map cells, route shape records and the 3-D models of links. Each cell operation
// uses the source's hook when that is set and otherwise turns to the data engine. ReadShapeTables
// must succeed before RecordsOf can index the tables; the cell and link decoded from a record are
// the kind of key FindModel searches by. A successful search leaves one cell held until Give.
constexpr int32_t kRoadModelLayer = 17;
constexpr int32_t kVisibleGridKind = 3;
// word1 holds the link in bits 0 to 15, the direction in 16 to 18 and the level in 19 to 28:
// 0x00090005 reads as link 5, direction 1 (not forward) and level 1.
constexpr uint32_t kDirectionBits = 7u << 16;
constexpr int kLevelShift = 19;
constexpr uint32_t kLevelMask = 0x3FF;
}  // namespace

// ---- the map data through the source, or the data engine ----

int Hold(const TmqGlRoadModelSource* s, int32_t cell, TmqDalCell* out) {
  std::memset(out, 0, sizeof(*out));
  if (s != nullptr && s->hold != nullptr) return s->hold(s->context, cell, out);
  return tmq_dal_get_cell(cell, kRoadModelLayer, out);
}
void Release(const TmqGlRoadModelSource* s, TmqDalCell* cell) {
  // A cell obtained through a hold hook must not reach the data engine, so a source with that hook
  // but no release hook gets no call at all.
  if (s != nullptr && s->release != nullptr)
    s->release(s->context, cell);
  else if (s == nullptr || s->hold == nullptr)
    tmq_dal_release_cell(cell);
}
int LevelOf(const TmqGlRoadModelSource* s, int32_t cell) {
  return s != nullptr && s->cellLevel != nullptr ? s->cellLevel(s->context, cell) : tmq_gl_RoadModelCellLevel(cell);
}
int32_t CellAt(const TmqGlRoadModelSource* s, int32_t level, int32_t cell) {
  if (s != nullptr && s->cellAtLevel != nullptr) return s->cellAtLevel(s->context, level, cell);
  int32_t out = -1;
  tmq_hc_CellAtLevel(level, cell, &out);
  return out;
}
int32_t ListVisible(const TmqGlRoadModelSource* s, const TmqGlState* state, int32_t* cells, int32_t capacity) {
  if (s != nullptr && s->listVisible != nullptr) return s->listVisible(s->context, state, cells, capacity);
  const int32_t* r = state->display.visibleRect;
  int count = capacity;
  // count goes in as the room in cells and comes back as the number listed; a negative code is
  // returned in its place.
  const int rc = tmq_dal_list_cells_in_rect(kVisibleGridKind, kFineLevel, r[0], r[1], r[2], r[3], &count, cells);
  return rc < 0 ? rc : count;
}

// ---- the route and its shape buffer, checked against the buffer's length ----

bool ReadShapeTables(TmqShapeBufferHeader* b, ShapeTables* t) {
  if (b == nullptr || b->built == 0 || b->recordOffset < 0) return false;
  const uint64_t size = b->size;
  // Summed in 64 bits, since a large 32-bit offset plus a table could wrap and pass the size
  // check.
  const uint64_t links = uint64_t{b->linkTableOffset} + uint64_t{b->linkEntries} * sizeof(TmqShapeLinkEntry);
  const uint64_t records = uint64_t{static_cast<uint32_t>(b->recordOffset)} + uint64_t{b->recordCount} * sizeof(TmqShapeRecord);
  if (b->linkTableOffset < sizeof(TmqShapeBufferHeader) || links > size || records > size) return false;
  t->links = tmq_hc_ShapeLinks(b);
  t->linkCount = b->linkEntries;
  t->records = tmq_hc_ShapeRecordArea(b);
  t->recordCount = static_cast<int32_t>(b->recordCount);
  return true;
}

// The shape records of a route link, or none when they lie outside the record area.
bool RecordsOf(const ShapeTables& t, int32_t routeLink, int32_t* first, int32_t* count) {
  if (routeLink < 0 || routeLink >= t.linkCount) return false;
  const TmqShapeLinkEntry& e = t.links[routeLink];
  // A link with first record 8 and 3 records is refused when the area holds 10; the outputs then
  // stay unwritten.
  if (int64_t{e.firstRecord} + e.recordCount > t.recordCount) return false;
  *first = e.firstRecord;
  *count = e.recordCount;
  return true;
}

int32_t RecordLink(const TmqShapeRecord& r) { return static_cast<int32_t>(r.word1 & 0xFFFF); }
bool RecordForward(const TmqShapeRecord& r) { return (r.word1 & kDirectionBits) == 0; }
int32_t RecordDirection(const TmqShapeRecord& r) { return static_cast<int32_t>((r.word1 & kDirectionBits) >> 16); }
int32_t RecordLevel(const TmqShapeRecord& r) { return static_cast<int32_t>((r.word1 >> kLevelShift) & kLevelMask); }
int32_t RecordCell(const TmqShapeRecord& r) { return static_cast<int32_t>(r.linkRef); }

// With segments of 4, 7 and 2 links, segment 2 starts after 11. An index past the end gives the
// links of the whole route.
int32_t LinksBefore(const TmqRouteHolderView* route, int32_t segment) {
  int32_t a = 0;
  for (int32_t i = 0; i < segment && i < route->segmentCount; ++i) a += route->segments[i].LinkCount();
  return a;
}

// ---- models of shape links ----

bool FindModel(const TmqGlRoadModelSource* s, const int32_t* visible, int32_t visibleCount, int32_t cell,
               int32_t link, HeldModel* out) {
  // A cell without a usable model is released before the next is tried, so a cell stays held only
  // when the result is true. out must not hold a cell on entry: Hold clears the record that its
  // release would need.
  auto tryCell = [&](int32_t id) {
    if (Hold(s, id, &out->cell) != 0) return false;
    if (tmq_gl_ReadRoadModel(&out->cell, link, &out->model) == 0 && out->model.count > 0) {
      out->held = true;
      return true;
    }
    Release(s, &out->cell);
    return false;
  };
  const int level = LevelOf(s, cell);
  if (level == kFineLevel) return tryCell(cell);
  // A road cell of the parent level may hold its links' models itself.
  if (level == kParentLevel && tryCell(cell)) return true;
  for (int32_t i = 0; i < visibleCount; ++i)
    if (CellAt(s, kParentLevel, visible[i]) == cell && tryCell(visible[i])) return true;
  return false;
}

void Give(const TmqGlRoadModelSource* s, HeldModel* m) {
  // The flag makes a second call, or one on a fresh record after a failed search, do nothing.
  if (m->held) Release(s, &m->cell);
  m->held = false;
}

void ModelPointToMap(const TmqDalCell& cell, const TmqScenePoint& p, int32_t* x, int32_t* y) {
  // cell must be the one the model was read from, because p counts from its centre: a p.x of 98304
  // is 1.5 mercator metres east of it.
  const double cx = (static_cast<double>(cell.x0) + cell.x1) / 2, cy = (static_cast<double>(cell.y0) + cell.y1) / 2;
  double mx = 0, my = 0, lon = 0, lat = 0;
  tmq_tile_DegToWebMercator(cx / kTmqUnitsPerDegree, cy / kTmqUnitsPerDegree, &mx, &my);
  tmq_tile_WebMercatorToDeg(mx + p.x / 65536.0, my + p.y / 65536.0, &lon, &lat);
  *x = static_cast<int32_t>(std::lround(lon * kTmqUnitsPerDegree));
  *y = static_cast<int32_t>(std::lround(lat * kTmqUnitsPerDegree));
}

}  // namespace road_model_access
