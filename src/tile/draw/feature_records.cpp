// Bounds-checked access to the current record of a cell cursor and to the cell's
// point and text pools.
#include "tile/draw/feature_records.h"

#include <algorithm>

#include "dal/data_path.h"

namespace {

// Turns raw pointers into a cell's memory into spans that stop where the block holding them stops.
// The block lookup is the base of the rest: the current record, the point pool and the text pool
// all go through it, so a pointer outside the four blocks yields an empty span. The rectangle
// helper works on a span obtained that way.
bool Inside(const uint8_t* base, int32_t size, const uint8_t* p) {
  return base != nullptr && size > 0 && p != nullptr && p >= base && p < base + size;
}

}  // namespace

// The span starts at p, not at the block: with a block of 100 bytes and p at byte 40 it holds 60
// bytes.
ByteSpan tmq_tile_CellBlockOf(const TmqDalCell* cell, const uint8_t* p) {
  if (cell == nullptr || p == nullptr) return ByteSpan();
  const struct {
    const uint8_t* data;
    int32_t size;
  } blocks[] = {{cell->data, cell->size},
                {cell->second_data, cell->second_size},
                {cell->third_data, cell->third_size},
                {cell->sub47_data, cell->sub47_size}};
  for (const auto& b : blocks) {
    if (Inside(b.data, b.size, p)) return ByteSpan(p, static_cast<size_t>(b.data + b.size - p));
  }
  return ByteSpan();
}

ByteSpan tmq_tile_CurrentRecord(const TmqDalCell* cell) {
  if (cell == nullptr) return ByteSpan();
  return tmq_tile_CellBlockOf(cell, cell->group.record);
}

// A point takes 4 bytes, so first 10 and count 3 need bytes 40 to 51 behind the pool's start. The
// limit is the end of the block, not the number of points in the pool.
const uint8_t* tmq_tile_PoolPoints(const TmqDalCell* cell, int64_t first, int64_t count) {
  if (cell == nullptr || cell->points == nullptr || first < 0 || count < 0) return nullptr;
  const ByteSpan pool = tmq_tile_CellBlockOf(cell, cell->points);
  if (!pool.has(first * 4, count * 4)) return nullptr;
  return pool.data + first * 4;
}

// Decoding need not keep the order of the corners, hence the minimum and maximum per axis.
void tmq_tile_TransformRect(const TmqDalCell* cell, ByteSpan record, int boxOffset, int32_t out[4]) {
  int32_t x0, y0, x1, y1;
  tmq_dal_decode_point(cell, record.u16(boxOffset), record.u16(boxOffset + 2), &x0, &y0);
  tmq_dal_decode_point(cell, record.u16(boxOffset + 4), record.u16(boxOffset + 6), &x1, &y1);
  out[0] = std::min(x0, x1);
  out[1] = std::min(y0, y1);
  out[2] = std::max(x0, x1);
  out[3] = std::max(y0, y1);
}

int32_t tmq_tile_CopyPoolText(const TmqDalCell* cell, int64_t byteOffset, char16_t* out, int32_t maxChars) {
  if (out == nullptr || maxChars < 1) return 0;
  // Terminated before the other checks, so a failed copy still leaves an empty string.
  out[0] = 0;
  if (cell == nullptr || cell->text == nullptr || byteOffset < 0) return 0;
  const ByteSpan pool = tmq_tile_CellBlockOf(cell, cell->text);
  int32_t n = 0;
  for (; n < maxChars; ++n) {
    if (!pool.has(byteOffset + 2 * n, 2)) break;
    const char16_t c = static_cast<char16_t>(pool.u16(byteOffset + 2 * n));
    if (c == 0) break;
    out[n] = c;
  }
  // After a full copy n equals maxChars, which is why out needs one unit more.
  out[n] = 0;
  return n;
}
