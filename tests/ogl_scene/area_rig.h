// A layer record under construction with the renderer, build scratch, style
// tables and record cursor that the area and plus-block builders read; records
// are laid into a small cell block of their own, one cell unit being 36 map
// units (about 1.1 m at the equator).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "dal/base/cell_block_layout.h"
#include "dal/data_path/work_area.h"
#include "tile/draw/draw.h"
#include "tile/ogl/scene/area_builder.h"
#include "tile/ogl/scene/line_builder.h"
#include "tile/ogl/scene/window_scratch.h"
#include "tile/renderer.h"
#include "tile/style/style_tables.h"
#include "tile/view/mercator.h"
#include "util/byte_io.h"

namespace area_rig {

inline constexpr int32_t kUnit = 36;  // map units per cell unit
inline constexpr int kPlusLayer = 43;

struct Rig {
  std::unique_ptr<TmqTileRenderer> renderer = std::make_unique<TmqTileRenderer>();
  std::unique_ptr<TmqStyleTables> tables = std::make_unique<TmqStyleTables>();
  std::unique_ptr<TmqGlWindowScratch> scratch = std::make_unique<TmqGlWindowScratch>();
  std::vector<uint32_t> store = std::vector<uint32_t>(8192);  // the outline store, 32 KiB
  std::vector<uint32_t> block;                                // the layer block
  std::array<TmqGlLayerBatch, kGlPlusBatches> storage{};
  TmqGlLayer layer{};
  uint32_t bytesUsed = 0;
  int32_t endCapacity = 0, endCount = 0, styleIndex = 0;
  TmqGlBuildContext context{&bytesUsed, &layer, &endCapacity, &endCount, &styleIndex};
  TmqTileFeatureQuery visit;
  std::vector<uint8_t> cellBlock;
  TmqDalCell cell{};

  explicit Rig(uint32_t blockBytes = 1u << 20, uint32_t group = kGlGroupAreas) : block(blockBytes / 4) {
    renderer->style = tables.get();
    context.scratch = scratch.get();
    scratch->outlineStore = reinterpret_cast<uint8_t*>(store.data());
    scratch->outlineStoreSize = static_cast<int32_t>(store.size() * 4);
    // Class style rows: 0 plain (colour 5), 1 textured 16 x 8 pixels, 2 with an outline.
    tables->fillStyles[0].colour = 5;
    tables->fillStyles[1].colour = 6;
    tables->fillStyles[1].flag = 1;
    tables->fillStyles[1].value = (7u << 18) | (8u << 9) | 16u;
    tables->fillStyles[2].colour = 7;
    tables->fillStyles[2].unread[2] = 2;
    for (int i = 0; i < 3; ++i) tables->classStyles[i] = {static_cast<uint32_t>(100 + i), static_cast<int16_t>(i), 0};
    tables->classStyleCount = 3;
    layer.batches = storage.data();
    layer.SetBatchCapacity(kGlAreaBatches);
    layer.SetGroup(group);
    layer.poolBlock = reinterpret_cast<uint8_t*>(block.data());
    layer.poolSize = blockBytes;
    layer.vertices = reinterpret_cast<TmqGlVertex*>(block.data());
    layer.lowestLevel = kGlFreshLowestLevel;
    layer.highestLevel = kGlFreshHighestLevel;
    layer.resolutionX = layer.resolutionY = 0.5;
    storage[0].fillList = storage[0].borderList = End();
    visit.userData = &context;
    visit.windowIndex = 0;
  }
  uint32_t* End() { return block.data() + block.size(); }

  // Lays the record (and for plus-block records its parts 1 and 2 behind it)
  // into the cell block and runs the builder on it.
  using Builder = int (*)(TmqTileFeatureQuery*, TmqTileRenderer*, TmqDalCell*);
  int Build(int kind, int32_t featureClass, const std::vector<uint8_t>& record, const std::vector<uint8_t>& part1 = {},
            const std::vector<uint8_t>& part2 = {}, Builder builder = &tmq_gl_BuildAreaFeature) {
    const bool plus = kind >= kGlAreaRecordPlus && kind <= kGlAreaRecordPlus + 2;
    cellBlock.assign(cell_block::kHeaderSize, 0);
    cellBlock[cell_block::kLayer] = plus ? kPlusLayer : 0;
    const size_t at = cellBlock.size();
    cellBlock.insert(cellBlock.end(), record.begin(), record.end());
    if (plus) {
      const size_t first = cellBlock.size();
      cellBlock.insert(cellBlock.end(), part1.begin(), part1.end());
      wr_u32(cellBlock.data() + at + 16, static_cast<uint32_t>(first));
      if (!part2.empty()) {
        const size_t second = cellBlock.size();
        cellBlock.insert(cellBlock.end(), part2.begin(), part2.end());
        wr_u32(cellBlock.data() + at + 20, static_cast<uint32_t>(second));
        wr_i16(cellBlock.data() + at + 2, 1);
      }
    }
    cell = TmqDalCell{};
    cell.data = cellBlock.data();
    cell.size = static_cast<int32_t>(cellBlock.size());
    cell.x_step = cell.y_step = kUnit;
    cell.x1 = cell.y1 = 0xFFFF * kUnit;
    cell.group.type = static_cast<int16_t>(kind);
    cell.group.word = featureClass;
    cell.group.record = cellBlock.data() + at;
    return builder(&visit, renderer.get(), &cell);
  }

  // Every triangle of the fill lists: twice their signed areas summed, and the
  // number that turn clockwise.
  double TriangleArea(int* clockwise = nullptr) const {
    double sum = 0;
    int cw = 0;
    for (int i = 0; i < layer.BatchCount(); ++i) {
      const TmqGlLayerBatch& b = layer.batches[i];
      for (int32_t k = 0; k + 2 < b.fillCount; k += 3) {
        const TmqGlVertex& p = layer.vertices[b.fillList[k]];
        const TmqGlVertex& q = layer.vertices[b.fillList[k + 1]];
        const TmqGlVertex& s = layer.vertices[b.fillList[k + 2]];
        const double a = (static_cast<double>(q.x) - p.x) * (static_cast<double>(s.y) - p.y) -
                         (static_cast<double>(s.x) - p.x) * (static_cast<double>(q.y) - p.y);
        if (a < 0) ++cw;
        sum += a / 2;
      }
    }
    if (clockwise != nullptr) *clockwise = cw;
    return sum;
  }

  // A cell point in web-Mercator metres relative to the layer origin.
  std::array<double, 2> Metres(uint16_t u, uint16_t v) const {
    double x = 0, y = 0;
    tmq_tile_DegToWebMercator(u * kUnit / 3600000.0, v * kUnit / 3600000.0, &x, &y);
    return {x - layer.originX, y - layer.originY};
  }
};

// An area record of kind 1 or 14 over cell points {u, v}.
inline std::vector<uint8_t> AreaRecord(const std::vector<std::array<uint16_t, 2>>& pts, int kind = kGlAreaRecordPlain,
                                       uint32_t highWord = 0, int32_t classCode = 0, int16_t floorSwitch = 0) {
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  w.u32(static_cast<uint32_t>(pts.size()) | highWord);
  w.u16(pts.empty() ? 0 : pts[0][0]);
  w.u16(pts.empty() ? 0 : pts[0][1]);
  w.u32(0);
  if (kind == kGlAreaRecordFloor) {
    w.i32(classCode);
    w.u32(0);
    w.i16(floorSwitch);
    w.u16(0);
  }
  for (const auto& p : pts) w.u16(p[0]), w.u16(p[1]);
  return out;
}

// A plus-block record header (32 bytes) with its count and type word, and the
// 12-byte points of its part 1 (map units, height level).
inline std::vector<uint8_t> PlusRecord(int16_t count, uint32_t typeWord) {  // the type word is the record code
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  w.i16(count);
  w.i16(0);
  w.u16(0), w.u16(0);
  w.u32(0);
  w.u32(typeWord);
  w.i32(-1);  // part 1: set by the rig
  w.i32(-1);
  while (out.size() < 32) w.u8(0);
  return out;
}
inline std::vector<uint8_t> PlusPoints(const std::vector<std::array<int32_t, 3>>& pts) {
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  for (const auto& p : pts) w.i32(p[0]), w.i32(p[1]), w.i32(p[2]);
  return out;
}

}  // namespace area_rig
