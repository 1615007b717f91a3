/*
 * Keeps the camera grid cells around a position loaded from a file into fixed item and shape
 * tables. A position is turned into its cell plus the neighbours near an edge; when one of these
 * is not loaded, the tables are emptied and each cell is appended again, its header taken from a
 * small cache or the file. Most stored coordinates are offsets from the cell's corner, so the grid
 * fields must be set before a cell is decoded. A reload moves items to new places, so indexes into
 * the tables do not outlast it.
 */
#include "voice/camera/zone_cells.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "dal/base.h"
#include "util/byte_io.h"
#include "util/clamped_int.h"
#include "voice/camera/camera_format.h"
#include "voice/camera/camera_notices.h"

namespace cf = camera_file;

namespace {

// Reads `size` bytes at `offset`; what the file does not hold reads as zeros.
std::vector<uint8_t> read_zero_filled(TmqFile* f, int64_t offset, std::size_t size) {
  // Callers rely on the zeros: an unreadable table entry reads as offset 0 and an unreadable
  // header as empty counts, so the cell simply has no records.
  std::vector<uint8_t> b(size, 0);
  if (f != nullptr && offset >= 0 && size != 0) tmq_file_read_at(f, offset, b.data(), static_cast<int64_t>(size));
  return b;
}

// How many records of `unit` bytes from `offset` on the file holds whole, at most
// `wanted`: a damaged count never turns the bytes past the end into records.
uint32_t records_held(TmqFile* f, int64_t offset, uint32_t wanted, int64_t unit) {
  const int64_t size = f != nullptr ? tmq_file_size(f) : -1;
  if (size < 0 || offset < 0 || offset >= size) return 0;
  // With 100 bytes left after the offset and records of 32 bytes, 3 are held; the 4 bytes over are
  // not a record.
  return static_cast<uint32_t>(std::min<int64_t>(wanted, (size - offset) / unit));
}

// 64-bit, so that a corner far from the origin cannot overflow before the final sum is clamped to
// 32 bits.
struct Corner {
  int64_t x, y;
};

// Cells are numbered row by row: with 10 columns, cell 23 is column 3, row 2. Needs a cell of at
// least 0 and a positive column count.
Corner corner_of(const TmqZoneSourceState* s, int32_t cell) {
  const int32_t column = cell % s->columns, row = cell / s->columns;
  return {int64_t{s->originX} + int64_t{column} * s->cellWidth, int64_t{s->originY} + int64_t{row} * s->cellHeight};
}

// The offset is stored as a size and a direction bit: from base 1000, an offset of 200 gives 1200
// with the bit set and 800 without. An approach point can therefore lie outside the cell on either
// side.
int32_t signed_offset(int64_t base, uint32_t word, uint32_t plusBit) {
  const int64_t off = word & cf::kOffsetMask;
  return tmq_util_Clamp32((word & plusBit) != 0 ? base + off : base - off);
}

// Turns steps into km/h that fit one byte: 16 steps give 80, while 60 steps would give 300 and are
// held at 255.
uint32_t truck_byte(uint32_t steps) { return std::min<uint32_t>(steps * 5, 0xFF); }

// The record keeps kind, limits and headings in the spare high bits of its coordinate words; they
// are regrouped here into the layout shared with sections.
TmqZoneItem point_item(const ByteSpan& r, Corner g) {
  namespace p = cf::zone_point;
  const uint32_t ax = r.u32(p::kApproachX), ay = r.u32(p::kApproachY);
  const uint32_t cx = r.u32(p::kCameraX), cy = r.u32(p::kCameraY);
  TmqZoneItem it;
  it.id = r.u32(p::kId);
  it.approachX = signed_offset(g.x, ax, cf::kPlusBit);
  it.approachY = signed_offset(g.y, ay, cf::kPlusBit);
  // Camera offsets have no direction bit and are only added, so the point never lies below or left
  // of the corner.
  it.cameraX = tmq_util_Clamp32(g.x + (cx & cf::kOffsetMask));
  it.cameraY = tmq_util_Clamp32(g.y + (cy & cf::kOffsetMask));
  uint32_t kind = (cx >> cf::kKindShift) & 0x3F;
  // After this only true sections carry the interval kind, which the reload checks before it keeps
  // a shape.
  if (kind == cf::kKindIntervalSection) kind = 14;
  const uint32_t limit = kind == 11 ? 0 : (ay >> cf::kLimitShift) & 0xFF;
  const uint32_t travel = (ax >> cf::kTravelHeadingShift) & 0x1FF;
  const uint32_t heading = (cy >> cf::kCameraHeadingShift) & 0x1FF;
  // Heading in bits 0-8, travel heading in 9-17, limit in 18-25, kind in 26-31: heading 90, travel
  // 270, limit 80 and kind 1 pack to 88218714.
  it.attributes = heading | (travel << 9) | (limit << 18) | (kind << 26);
  it.lengthWord = truck_byte((cx >> cf::kTruckShift) & 0x3F) << 24;
  return it;
}

// Start and approach are offsets from the corner as for points, but the end is stored as full
// coordinates and does not depend on the cell. The approach X word has its own direction bit and
// heading shift.
TmqZoneItem section_item(const ByteSpan& r, Corner g) {
  namespace q = cf::zone_section;
  const uint32_t ax = r.u32(q::kApproachX), ay = r.u32(q::kApproachY);
  const uint32_t sx = r.u32(q::kStartX), sy = r.u32(q::kStartY);
  const uint32_t lp = r.u32(q::kLengthPoints);
  TmqZoneItem it;
  it.id = r.u32(q::kId);
  it.approachX = signed_offset(g.x, ax, cf::kSectionPlusX);
  it.approachY = signed_offset(g.y, ay, cf::kPlusBit);
  it.cameraX = tmq_util_Clamp32(g.x + (sx & cf::kOffsetMask));
  it.cameraY = tmq_util_Clamp32(g.y + (sy & cf::kOffsetMask));
  it.endX = r.i32(q::kEndX);
  it.endY = r.i32(q::kEndY);
  it.shapeOffset = r.u32(q::kShapeOffset);
  const uint32_t travel = (ax >> cf::kSectionHeadingShift) & 0x1FF;
  const uint32_t limit = (ay >> cf::kLimitShift) & 0xFF;
  const uint32_t heading = (sy >> cf::kCameraHeadingShift) & 0x1FF;
  it.attributes = heading | (travel << 9) | (limit << 18) | (static_cast<uint32_t>(cf::kKindIntervalSection) << 26);
  // The length sits above two zero bits, so 500 m is stored as 2000. The top byte holds the truck
  // limit in km/h, not in steps.
  it.lengthWord = ((lp & cf::kOffsetMask) << 2) | (truck_byte((sx >> cf::kTruckShift) & 0x3F) << 24);
  it.shapeCount = static_cast<uint16_t>(lp >> cf::kShapeCountShift);  // the stated count until the points load
  return it;
}

// The cell's header from the cache, else from the file (then cached).
void cell_header(TmqZoneSourceState* s, TmqZoneCell* e) {
  for (int32_t i = 0; i < s->cacheCount; ++i)
    if (s->cache[i].cell == e->cell) {
      e->counts = s->cache[i].counts, e->sections = s->cache[i].sections, e->records = s->cache[i].records;
      e->state = kZoneCellFromCache;
      return;
    }
  // Cleared first, so a cell whose table entry is 0 stays empty. That result is cached too, and
  // saves reading the file again for an empty cell.
  e->counts = 0, e->sections = 0, e->records = 0;
  const std::vector<uint8_t> at = read_zero_filled(
      s->file, static_cast<int64_t>(cf::zone_header::kCellTable) + int64_t{e->cell} * cf::zone_header::kCellEntrySize,
      cf::zone_header::kCellEntrySize);
  const uint32_t headerAt = rd_u32(at.data());
  if (headerAt != 0) {
    const std::vector<uint8_t> h = read_zero_filled(s->file, headerAt, cf::zone_cell::kSize);
    const ByteSpan hs(h.data(), h.size());
    e->counts = hs.u32(cf::zone_cell::kCounts);
    // Only the low byte of this word is the section count.
    e->sections = hs.u32(cf::zone_cell::kSections) & 0xFF;
    e->records = hs.i32(cf::zone_cell::kRecords);
  }
  // A full cache drops the header added first; a hit does not move an entry, so age alone decides.
  if (s->cacheCount == kZoneCacheRoom) {
    std::memmove(s->cache, s->cache + 1, sizeof(TmqZoneCell) * (kZoneCacheRoom - 1));
    --s->cacheCount;
  }
  // Copied before any record is loaded, so a cell cut short later does not leave that state in the
  // cache.
  s->cache[s->cacheCount++] = *e;
}

}  // namespace

// Builds the state in raw memory without destroying what was there, so a live state must go
// through tmq_voice_FreeZoneSource first.
void tmq_voice_InitZoneSource(TmqZoneSourceState* s, TmqNoticeSources* sources, TmqFile* file, const uint8_t* header) {
  new (s) TmqZoneSourceState{};
  s->sources = sources;
  s->file = file;
  const ByteSpan h(header, header != nullptr ? cf::kHeaderSize : 0);
  s->dataVersion = h.u32(cf::zone_header::kDataVersion);
  s->originX = h.i32(cf::zone_header::kOriginX);
  s->originY = h.i32(cf::zone_header::kOriginY);
  s->cellWidth = h.i32(cf::zone_header::kCellWidth);
  s->cellHeight = h.i32(cf::zone_header::kCellHeight);
  // If either size is zero, both take their defaults, so that a stored size is never paired with a
  // default one. Negative sizes are kept and refused on opening.
  if (s->cellWidth == 0 || s->cellHeight == 0) s->cellWidth = kZoneDefaultWidth, s->cellHeight = kZoneDefaultHeight;
  s->columns = h.i16(cf::zone_header::kColumns);
}

// Takes over the file in every case: it is closed when no state can be made, and otherwise belongs
// to the state.
int tmq_voice_OpenZoneSource(TmqNoticeSources* sources, TmqFile* file, const uint8_t* header,
                             void* (*alloc)(std::size_t)) {
  if (sources == nullptr || alloc == nullptr) {
    if (file != nullptr) tmq_file_close(file);
    return -1;
  }
  void* block = alloc(sizeof(TmqZoneSourceState));
  if (block == nullptr) {
    if (file != nullptr) tmq_file_close(file);
    return -1;
  }
  auto* s = static_cast<TmqZoneSourceState*>(block);
  tmq_voice_InitZoneSource(s, sources, file, header);
  // Attached before the grid is checked, so after a -1 for a bad grid the state and its file are
  // still there to be freed.
  sources->zoneSource = s;
  // A grid without columns or with cells of no size numbers no cell.
  if (s->columns <= 0 || s->cellWidth <= 0 || s->cellHeight <= 0) return -1;
  return 0;
}

// `free` must match the `alloc` given on opening. The destructor is called by hand because the
// object was built in place, and the pointer is cleared so that a second call does nothing.
void tmq_voice_FreeZoneSource(TmqNoticeSources* sources, void (*free)(void*)) {
  if (sources == nullptr || sources->zoneSource == nullptr || free == nullptr) return;
  TmqZoneSourceState* s = sources->zoneSource;
  if (s->file != nullptr) tmq_file_close(s->file);
  s->~TmqZoneSourceState();
  free(s);
  sources->zoneSource = nullptr;
}

// With the origin at 0, cells of 1000 by 1000 and 10 columns, the point 3500, 2100 falls in column
// 3, row 2, cell 23.
int32_t tmq_voice_CellIndex(const TmqZoneSourceState* s, int32_t x, int32_t y) {
  if (s == nullptr || s->columns <= 0 || s->cellWidth <= 0 || s->cellHeight <= 0) return kZoneNoCell;
  const int64_t dx = int64_t{x} - s->originX, dy = int64_t{y} - s->originY;
  // Tested before dividing, since division rounds toward zero and would put a point just left of
  // the grid into column 0.
  if (dx < 0 || dy < 0) return kZoneNoCell;
  const int64_t column = dx / s->cellWidth, row = dy / s->cellHeight;
  // Without this, a point beyond the right edge would get the number of a cell in the next row.
  if (column >= s->columns) return kZoneNoCell;
  const int64_t cell = row * s->columns + column;
  // The cell offset table must stay addressable.
  if (cell > (INT32_MAX - static_cast<int64_t>(cf::zone_header::kCellTable)) / 4) return kZoneNoCell;
  return static_cast<int32_t>(cell);
}

// `cells` needs room for four entries; the result is 1, 2 or 4. Neighbours outside the grid are
// still counted, as kZoneNoCell.
int32_t tmq_voice_NeighbourCells(const TmqZoneSourceState* s, int32_t cell, int32_t* cells, int32_t x, int32_t y) {
  if (cells == nullptr) return 0;
  // The position's own cell comes first and is loaded first, so it has first claim on the room in
  // the tables.
  cells[0] = cell;
  if (s == nullptr || cell < 0 || s->columns <= 0) return 1;
  const int32_t column = cell % s->columns, row = cell / s->columns;
  const Corner g = corner_of(s, cell);
  // In a cell narrower than two margins both sides can hold at once; left then wins over right,
  // and bottom over top.
  const bool left = x<g.x + kZoneEdgeMargin, right = x> g.x + s->cellWidth - kZoneEdgeMargin;
  const bool bottom = y<g.y + kZoneEdgeMargin, top = y> g.y + s->cellHeight - kZoneEdgeMargin;
  const auto at = [&](int32_t dc, int32_t dr) {
    const int64_t c = int64_t{column} + dc, r = int64_t{row} + dr;
    // The column is checked by itself because numbers run on across rows: with 10 columns, the
    // cell left of cell 10 would come out as 9, at the far end of the row below.
    if (c < 0 || c >= s->columns || r < 0) return kZoneNoCell;
    const int64_t n = r * s->columns + c;
    return n > INT32_MAX / 4 ? kZoneNoCell : static_cast<int32_t>(n);
  };
  const int32_t dc = left ? -1 : (right ? 1 : 0), dr = bottom ? -1 : (top ? 1 : 0);
  if (dc == 0 && dr == 0) return 1;
  // Near a corner, both side cells and the diagonal one are needed.
  if (dc != 0 && dr != 0) {
    if (left && bottom)
      cells[1] = at(-1, -1), cells[2] = at(0, -1), cells[3] = at(-1, 0);
    else if (left)
      cells[1] = at(-1, 0), cells[2] = at(-1, 1), cells[3] = at(0, 1);
    else
      cells[1] = at(0, dr), cells[2] = at(1, dr), cells[3] = at(1, 0);
    return 4;
  }
  cells[1] = at(dc, dr);
  return 2;
}

// Appends to the tables without clearing them; the caller empties them and sets the cell number
// first.
void tmq_voice_LoadCell(TmqZoneSourceState* s, TmqZoneCell* e) {
  if (s == nullptr || e == nullptr || e->cell < 0 || s->columns <= 0) return;
  cell_header(s, e);
  const uint32_t points = e->counts & cf::zone_cell::kPointMask;
  const uint32_t extra = e->counts >> cf::zone_cell::kExtraShift;
  if ((points == 0 && e->sections == 0 && extra == 0) || e->records <= 0) return;
  const Corner g = corner_of(s, e->cell);
  // Sections first, then the points; a full table cuts the cell short.
  uint32_t sections = e->sections;
  if (s->itemCount + static_cast<int64_t>(sections) > kZoneItemRoom) {
    e->state = kZoneCellCutShort;
    sections = static_cast<uint32_t>(kZoneItemRoom - s->itemCount);
  }
  // In the file the sections follow the points, so their place depends on the stated point count,
  // even if fewer points are loaded below.
  const int64_t sectionsAt = int64_t{e->records} + int64_t{points} * cf::zone_point::kSize;
  // Records the file does not hold are dropped without marking the cell as cut short; that state
  // stands only for a full table.
  sections = records_held(s->file, sectionsAt, sections, cf::zone_section::kSize);
  const std::vector<uint8_t> sb = read_zero_filled(s->file, sectionsAt, sections * cf::zone_section::kSize);
  for (uint32_t i = 0; i < sections; ++i) {
    const ByteSpan r(sb.data() + i * cf::zone_section::kSize, cf::zone_section::kSize);
    TmqZoneItem it = section_item(r, g);
    const int32_t n = it.shapeCount;
    // Set again only once all points are loaded, so a section has its whole shape or none.
    it.shapeCount = 0;
    if (n > 0 && s->shapeCount + n < kZoneShapeRoom &&
        records_held(s->file, it.shapeOffset, static_cast<uint32_t>(n), cf::kShapePointSize) == static_cast<uint32_t>(n)) {
      const std::vector<uint8_t> pb =
          read_zero_filled(s->file, it.shapeOffset, static_cast<std::size_t>(n) * cf::kShapePointSize);
      const ByteSpan ps(pb.data(), pb.size());
      for (int32_t k = 0; k < n; ++k)
        s->shape[s->shapeCount + k] = {ps.i32(int64_t{k} * cf::kShapePointSize + cf::kShapePointX),
                                       ps.i32(int64_t{k} * cf::kShapePointSize + cf::kShapePointY)};
      // The last shape point is replaced by the section's end, so the shape finishes exactly
      // there.
      s->shape[s->shapeCount + n - 1] = {it.endX, it.endY};
      it.shapeCount = static_cast<uint16_t>(n);
      it.shapeFirst = static_cast<uint16_t>(s->shapeCount);
      s->shapeCount += n;
    }
    s->items[s->itemCount++] = it;
  }
  uint32_t count = points;
  // The points get whatever room this cell's sections and the cells loaded earlier have left.
  if (s->itemCount + static_cast<int64_t>(count) > kZoneItemRoom) {
    e->state = kZoneCellCutShort;
    count = static_cast<uint32_t>(kZoneItemRoom - s->itemCount);
  }
  count = records_held(s->file, e->records, count, cf::zone_point::kSize);
  const std::vector<uint8_t> pb = read_zero_filled(s->file, e->records, count * cf::zone_point::kSize);
  for (uint32_t i = 0; i < count; ++i)
    s->items[s->itemCount++] = point_item(ByteSpan(pb.data() + i * cf::zone_point::kSize, cf::zone_point::kSize), g);
}

// Reloads only when a needed cell is absent: moving from an edge back to the middle of a loaded
// cell keeps the tables as they are. Returns the number of items held.
int32_t tmq_voice_UpdateLoadedCells(int32_t x, int32_t y, TmqZoneSourceState* s) {
  if (s == nullptr) return 0;
  int32_t cells[kZoneLoadedCells];
  const int32_t n = tmq_voice_NeighbourCells(s, tmq_voice_CellIndex(s, x, y), cells, x, y);
  bool all = true;
  for (int32_t i = 0; i < n && all; ++i) {
    bool found = false;
    for (const TmqZoneCell& l : s->loaded) found = found || (l.cell == cells[i] && l.cell != kZoneNoCell);
    // A cell outside the grid counts as present, so a position off the grid keeps the last items
    // instead of emptying the tables.
    all = found || cells[i] == kZoneNoCell;
  }
  if (all) return s->itemCount;
  for (TmqZoneCell& l : s->loaded) l = TmqZoneCell{};
  s->itemCount = 0;
  s->shapeCount = 0;
  // The shape of the section being followed is moved to the front before new cells load, or their
  // points would overwrite it.
  if (s->haveCurrent && s->current.kind() == cf::kKindIntervalSection && s->current.shapeCount > 0 &&
      s->current.shapeFirst + s->current.shapeCount <= kZoneShapeRoom) {
    std::memmove(s->shape, s->shape + s->current.shapeFirst, sizeof(TmqZonePoint) * s->current.shapeCount);
    // The slot may hold its own copy of the same section, whose start index must follow the move.
    if (s->sectionSlot.item.id == s->current.id) s->sectionSlot.item.shapeFirst = 0;
    s->current.shapeFirst = 0;
    // New shapes are appended after the kept points.
    s->shapeCount = s->current.shapeCount;
  }
  for (int32_t i = 0; i < n; ++i) {
    s->loaded[i].cell = cells[i];
    tmq_voice_LoadCell(s, &s->loaded[i]);
  }
  return s->itemCount;
}
