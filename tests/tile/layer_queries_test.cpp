// The layer query's walk over the listed cells of a view when the data engine
// serves several of them with one coarser block: with distinct blocks asked
// for, each block's records are visited once.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "dal/data_path/cell_fetch.h"
#include "tile/draw/draw.h"
#include "tile/draw/draw_settings.h"
#include "tile/renderer.h"
#include "tile/view/view.h"
#include "util/byte_io.h"

namespace {

constexpr int kGroupTable = 52;
constexpr int kGroupEntry = 20;
constexpr int kRecords = kGroupTable + kGroupEntry;
constexpr int kRecordSize = 32;  // a fixed-size record of the kind-32 layer
constexpr int kLayer = 32;

// A cell block of one group of `count` records.
std::vector<uint8_t> Block(int32_t count) {
  std::vector<uint8_t> b(kRecords + static_cast<size_t>(count) * kRecordSize);
  wr_i16(&b[40], 1);  // groups
  b[44] = static_cast<uint8_t>(kLayer);
  wr_i16(&b[46], kGroupTable);
  uint8_t* e = &b[kGroupTable];
  wr_i32(e + 0, 9001);
  wr_i16(e + 4, 31);
  wr_u16(e + 6, 0xFFFF);  // every scale band
  wr_i32(e + 8, count);
  wr_i32(e + 16, kRecords);
  return b;
}

// The data engine's answer: listed cell -> the block (by the cell id it is
// held under) that serves it.
struct Source {
  std::map<int32_t, int32_t> servedBy;
  std::map<int32_t, std::vector<uint8_t>> blocks;
};

int Open(void* host, int32_t cellId, int, TmqDalCell* cell) {
  auto* s = static_cast<Source*>(host);
  *cell = TmqDalCell{};
  const auto it = s->servedBy.find(cellId);
  if (it == s->servedBy.end()) return 205;
  const std::vector<uint8_t>& b = s->blocks[it->second];
  const uint8_t* data[4] = {b.data(), nullptr, nullptr, nullptr};
  const int32_t size[4] = {static_cast<int32_t>(b.size()), 0, 0, 0};
  tmq_dal_fill_cell_from_blocks(cell, kLayer, data, size);
  cell->cell_id = it->second;
  return 0;
}

int CountRecord(TmqTileFeatureQuery* q, TmqTileRenderer*, TmqDalCell*) {
  ++*static_cast<int*>(q->userData);
  return 0;
}

//   listed cells   1     2     3     4
//                 +-----------------+-----+
//   blocks        |  block 100: 5   | 4:2 |   (records per block)
//                 +-----------------+-----+
TEST(LayerQueries, CellsServedByOneBlockVisitItsRecordsOnceWhenDistinctBlocksAreAsked) {
  auto r = std::make_unique<TmqTileRenderer>();
  ASSERT_EQ(tmq_tile_InitMapDrawing(r.get()), 0);
  Source source;
  source.blocks[100] = Block(5);
  source.blocks[4] = Block(2);
  source.servedBy = {{1, 100}, {2, 100}, {3, 100}, {4, 4}};
  r->mapDraw->host = &source;
  r->mapDraw->openLayerCell = &Open;
  TmqTileView view;
  const int32_t cells[] = {1, 2, 3, 4};
  struct Case {
    const char* what;
    uint32_t flags;
    int records;
  };
  const Case cases[] = {
      {"every listed cell walked: block 100 three times", 0, 3 * 5 + 2},
      {"distinct blocks: each block once", kQueryDistinctBlocks, 5 + 2},
  };
  for (const Case& c : cases) {
    int records = 0;
    TmqTileFeatureQuery q;
    q.userData = &records;
    q.flags = c.flags | kQueryNoScaleFilter | kQueryNoClassFilter;
    q.onRecord = &CountRecord;
    EXPECT_EQ(tmq_tile_QueryLayerFeatures(r.get(), cells, 4, kLayer, &q, &view), 0) << c.what;
    EXPECT_EQ(records, c.records) << c.what;
  }
  r->mapDraw->openLayerCell = nullptr;
  tmq_tile_FreeMapDrawing(r.get());
}

}  // namespace
