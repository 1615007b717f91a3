// A road record of a map cell as the GL road-label builder reads it: the
// record, its points and its name and attribute texts in the cell's pools,
// built into a small road-label cell whose entries and placement chains must
// stay inside the bytes written. Input: byte 0 the record kind (road or newer
// road by its low bit), byte 1 the arena size in 64-byte steps, then a 16-bit
// length and the record, a 16-bit length and the points, and the text pool.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "dal/base/cell_block_layout.h"
#include "dal/data_path/work_area.h"
#include "tile/draw/draw.h"
#include "tile/ogl/scene/road_label_builder.h"
#include "tile/ogl/scene/road_label_cells.h"
#include "tile/ogl/scene/window_scratch.h"
#include "tile/renderer.h"
#include "util/byte_io.h"

namespace {

constexpr int32_t kUnit = 36;

// Every placement of the chain from first lies inside the used bytes.
bool ChainInside(const uint8_t* data, int32_t used, uint32_t first, int32_t placementBytes) {
  uint32_t at = first;
  for (int steps = 0; steps <= used; ++steps) {
    if (static_cast<int64_t>(at) + placementBytes > used) return false;
    const int32_t next = rd_i32(data + at);
    if (next == 0) return true;
    if (next < 0 || static_cast<uint32_t>(next) <= at) return false;
    at = static_cast<uint32_t>(next);
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 16)) return 0;
  ByteReader in(data + 2, size - 2);
  const ByteSpan record = in.span(in.u16());
  const ByteSpan points = in.span(in.u16());
  const ByteSpan text = in.span(in.remaining());
  if (!in.ok()) return 0;
  std::vector<uint8_t> block(cell_block::kHeaderSize, 0);
  const size_t rec = block.size();
  block.insert(block.end(), record.data, record.data + record.size);
  const size_t pts = block.size();
  block.insert(block.end(), points.data, points.data + points.size);
  const size_t txt = block.size();
  block.insert(block.end(), text.data, text.data + text.size);

  static auto* renderer = new TmqTileRenderer();
  static auto* scratch = new TmqGlWindowScratch();
  renderer->windows[0].glScratch = scratch;
  TmqGlRoadLabelCell cell{};
  cell.cellId = 1;
  cell.resolutionX = cell.resolutionY = 0.5;
  const int32_t arenaBytes = (data[1] + 1) * 64;
  std::vector<uint8_t> arena(static_cast<size_t>(arenaBytes));
  int32_t used = 0;
  TmqGlRoadLabelVisit labels{arena.data(), arenaBytes, &used, &cell};
  TmqTileFeatureQuery visit;
  visit.userData = &labels;
  visit.flags = (data[0] & 2) != 0 ? kGlRoadLabelHeights : 0;

  TmqDalCell cursor{};
  cursor.data = block.data();
  cursor.size = static_cast<int32_t>(block.size());
  cursor.x_step = cursor.y_step = kUnit;
  cursor.x1 = cursor.y1 = 0xFFFF * kUnit;
  cursor.points = block.data() + pts;
  cursor.text = block.data() + txt;
  cursor.group.type = (data[0] & 1) != 0 ? 17 : 5;
  cursor.group.word = data[0] >> 2;
  cursor.group.count = 1;
  cursor.group.record = block.data() + rec;
  // The same record twice: the second road links behind the first.
  for (int i = 0; i < 2; ++i) tmq_gl_BuildRoadLabel(&visit, renderer, &cursor);

  if (used > arenaBytes) __builtin_trap();
  for (int i = 0; i < cell.NameCount(); ++i) {
    const uint32_t e = cell.entries[i];
    if (static_cast<int64_t>(e) + kGlNameEntryText > used) __builtin_trap();
    const int k = arena[e + kGlNameEntryLength];
    if (!ChainInside(arena.data(), used, e + kGlNameEntryText + tmq_gl_LabelTextBytes(k), tmq_gl_NamePlacementBytes(k)))
      __builtin_trap();
  }
  for (int i = 0; i < cell.NumberCount(); ++i) {
    const uint32_t e = cell.entries[kGlRoadNameEntries + i];
    if (static_cast<int64_t>(e) + kGlNumberEntryText > used) __builtin_trap();
    const int m = rd_u16(arena.data() + e + kGlNumberEntryLength);
    if (!ChainInside(arena.data(), used, e + kGlNumberEntryText + tmq_gl_LabelTextBytes(m), kGlNumberPlacementBytes))
      __builtin_trap();
  }
  return 0;
}
