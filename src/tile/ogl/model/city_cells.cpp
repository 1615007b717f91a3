/*
 * Walks the record groups of one cell block and passes each record to the matching visitor
 * callback, together with the bytes of the model it names. Groups are selected one after another,
 * filtered by type and by the visitor's `admit`, and read at offsets from the start of the block.
 * Model ids are resolved through one of two tables in the same block, depending on the record's
 * source. A record that does not fit the block ends its group only, while a callback returning
 * false ends the whole walk.
 */
#include "tile/ogl/model/city_cells.h"

#include "dal/data_path.h"

namespace {

// Tree points of one record at most, and square files at most this large.
constexpr int64_t kMaxTreePoints = 1 << 16;

}  // namespace

ByteSpan tmq_gl_CityModelSource(ByteSpan block, int32_t modelId) {
  if (modelId < 1 || !block.has(kCityModelTableWord, 4)) return ByteSpan();
  const int64_t table = block.u32(kCityModelTableWord);
  if (table <= 0) return ByteSpan();
  // Ids start at 1: with the table at 200, model 3 is at 200 + 44 * 2 = 288. The 64-bit arithmetic
  // keeps a huge id from wrapping round to a small offset that would pass the check below.
  const int64_t at = table + kCityModelEntrySize * (int64_t{modelId} - 1);
  if (!block.has(at, kCityModelEntrySize)) return ByteSpan();
  return block.sub(at, static_cast<int64_t>(block.size) - at);
}

ByteSpan tmq_gl_CityLandmarkModel(ByteSpan block, int32_t modelId) {
  if (modelId == 0 || !block.has(kCityLandmarkTableWord, 4)) return ByteSpan();
  const int64_t count = block.u16(kCityLandmarkCountWord), table = block.u32(kCityLandmarkTableWord);
  // The whole table is checked once here, so the loop can read its entries without further tests.
  if (count == 0 || table <= 0 || !block.has(table, kCityLandmarkEntryBytes * count)) return ByteSpan();
  for (int64_t k = 0; k < count; ++k) {
    const int64_t at = table + kCityLandmarkEntryBytes * k;
    if (block.i32(at + kCityLandmarkEntryId) != modelId) continue;
    const int64_t offset = block.u32(at + kCityLandmarkEntryOffset), size = block.u32(at + kCityLandmarkEntrySize);
    // The first entry with the id decides: if its bytes lie outside the block the result is empty,
    // and later entries are not tried.
    return block.has(offset, size) ? block.sub(offset, size) : ByteSpan();
  }
  return ByteSpan();
}

int32_t tmq_gl_ReadCityCell(TmqDalCell* cell, const TmqGlCityCellVisitor* v) {
  if (cell == nullptr || v == nullptr || cell->data == nullptr || cell->size <= 0) return 0;
  const ByteSpan block(cell->data, static_cast<size_t>(cell->size));
  int32_t visited = 0;
  for (int g = 0; g < cell->group_count; ++g) {
    // Selecting fills cell->group, which the rest of the loop body reads, so the cell is modified
    // by the walk. A group that cannot be selected or is empty is passed over.
    if (tmq_dal_select_group(g, cell) != 0 || cell->group.count < 1) continue;
    const int32_t word = cell->group.word;
    const int16_t type = cell->group.type;
    if (type != kCityGroupModels && type != kCityGroupTrees && type != kCityGroupSquares) continue;
    if (v->admit != nullptr && !v->admit(v->context, word)) continue;
    const int64_t first = cell->group.first;
    if (type == kCityGroupModels && (v->model != nullptr || v->landmark != nullptr)) {
      for (int32_t k = 0; k < cell->group.count; ++k) {
        const int64_t at = first + kCityModelRecordSize * k;
        TmqGlCityModelRecord rec;
        if (!block.has(at, kCityModelRecordSize) ||
            !tmq_gl_ReadCityModelRecord(block.sub(at, kCityModelRecordSize), &rec))
          break;
        // Landmark ids refer to the landmark table and other ids to the model table, so the source
        // must be tested before any lookup.
        if (rec.source == kTmqSourceLandmark) {
          if (v->landmark == nullptr) continue;
          // Records are counted just before their callback; those without a callback are not
          // counted.
          ++visited;
          if (!v->landmark(v->context, rec, word, tmq_gl_CityLandmarkModel(block, rec.modelId))) return -1;
          continue;
        }
        if (v->model == nullptr) continue;
        ++visited;
        if (!v->model(v->context, rec, tmq_gl_CityModelSource(block, rec.modelId))) return -1;
      }
    } else if (type == kCityGroupTrees && v->tree != nullptr) {
      int64_t at = first;
      // Tree records vary in length, so a running offset replaces the fixed step, and the 12-byte
      // head is checked before its count is read.
      for (int32_t k = 0; k < cell->group.count && block.has(at, kCityTreePoints); ++k) {
        const int32_t model = block.i32(at + kCityTreeModel);
        const int64_t count = block.u32(at + kCityTreeCount);
        // A count of 65536 still passes, 65537 does not. After a bad count the start of the next
        // record is unknown, so the group ends here.
        if (count > kMaxTreePoints || !block.has(at + kCityTreePoints, kCityTreePointSize * count)) break;
        // Looked up once for the record and shared by all its points; it may be empty, and the
        // points are still visited.
        const ByteSpan source = tmq_gl_CityModelSource(block, model);
        for (int64_t i = 0; i < count; ++i) {
          const int64_t p = at + kCityTreePoints + kCityTreePointSize * i;
          ++visited;
          if (!v->tree(v->context, model, block.i32(p), block.i32(p + 4), word, source)) return -1;
        }
        // Head plus points: a record with 5 points takes 12 + 12 * 5 = 72 bytes.
        at += kCityTreePoints + kCityTreePointSize * count;
      }
    } else if (type == kCityGroupSquares && v->square != nullptr) {
      const TmqSquareGroup group{static_cast<uint32_t>(word), cell->group.value};
      for (int32_t k = 0; k < cell->group.count; ++k) {
        const int64_t at = first + kCitySquareRecordSize * k;
        if (!block.has(at, kCitySquareRecordSize)) break;
        TmqSquareRecord s;
        s.id = block.i32(at + kCitySquareId);
        s.lon = block.i32(at + kCitySquareLon);
        s.lat = block.i32(at + kCitySquareLat);
        s.x0 = block.i32(at + kCitySquareX0);
        s.x1 = block.i32(at + kCitySquareX1);
        s.y0 = block.i32(at + kCitySquareY0);
        s.y1 = block.i32(at + kCitySquareY1);
        s.subKindWord = block.u32(at + kCitySquareKind);
        const ByteSpan file = block.sub(block.u32(at + kCitySquareFile), block.u32(at + kCitySquareFileSize));
        ++visited;
        if (!v->square(v->context, group, s, file)) return -1;
      }
    }
  }
  return visited;
}
