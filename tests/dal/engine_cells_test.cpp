// Cells of a compiled town: record groups and records exactly as written,
// points decoded to the writer's coordinates, listings with their edge margin,
// damaged units, and the cache under memory pressure from several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "util/byte_io.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/unit_cache.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "dal/base/grid.h"
#include "dal/base/memory_pool.h"
#include "engine_test_util.h"

#ifdef NAVI_HAVE_MAPC

using engine_test::Engine;
using engine_test::Town;

namespace {

// Record sizes as the drawing readers report them: roads are 24 bytes, areas
// and lines a count, a box and their points.
int32_t record_size(int32_t kind, int32_t group_type, const uint8_t* record) {
  // The fixed size for kind 2 is settled before the record is looked at, so it also holds for a
  // null record.
  if (kind == 2 && group_type == 5) return 24;
  // A shape has no fixed size: its first word is the point count n and it takes 12 + 4 * n bytes,
  // so 5 points make 32 bytes. The null check guards that read.
  if (kind == 0 && (group_type == 1 || group_type == 2) && record != nullptr)
    return 12 + 4 * static_cast<int32_t>(rd_u32(record));
  // Zero means that this callback has no size to offer for the kind and group type.
  return 0;
}

// What one walk of a cell found. Records are counted over all groups, but points are gathered for
// kind 2 only, in the order the records name them and with repeats kept.
struct Walked {
  size_t records = 0;
  std::vector<std::pair<int32_t, int32_t>> points;
};

// Selects each group in turn and pulls records until the engine returns null, then compares the
// number seen with the count in the group's entry. The cell is left at the end of its last group,
// so a second pass has to select a group again.
Walked walk(TmqDalCell* c) {
  Walked out;
  for (int g = 0; g < c->group_count; ++g) {
    EXPECT_EQ(tmq_dal_select_group(g, c), 0);
    int32_t n = 0;
    for (const uint8_t* r = tmq_dal_next_record(c); r != nullptr; r = tmq_dal_next_record(c)) {
      ++n;
      ++out.records;
      if (c->kind == 2) {
        int16_t count = rd_i16(r + 2);
        int32_t first = rd_i32(r + 16);
        for (int k = 0; k < count; ++k) {
          // A road record names its points by index into the cell's shared point array, not by
          // byte. Each point is two 16-bit codes, so first 10 and k 2 read at byte 48.
          const uint8_t* p = c->points + 4 * (first + k);
          int32_t x, y;
          tmq_dal_decode_point(c, rd_u16(p), rd_u16(p + 2), &x, &y);
          out.points.push_back({x, y});
        }
      }
    }
    EXPECT_EQ(n, c->group.count);
    EXPECT_EQ(tmq_dal_next_record(c), nullptr);  // stays at the end
  }
  return out;
}

}  // namespace

// Fetches layers 0 and 2 of each written cell and compares the engine's walk with the raw block
// the writer produced. The k-th walked point is held against the k-th stored point, so the
// comparison rests on the road records using the point array in order and without gaps.
TEST(EngineCells, GroupsRecordsAndPointsAreTheWritersOwn) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("records")));
  Engine e(town.dir, 16 << 20);
  e.work->record_size[0] = record_size;
  size_t roads = 0, shapes = 0;
  for (const auto& [key, blocks] : town.cells) {
    const int32_t id = Town::id_of(key);
    // The rectangle and the steps come from the writer's own library, so the engine's decoding is
    // compared with a second implementation and not with itself.
    const mapc::CellRect rect = mapc::cell_rect(key.level, key.col, key.row);
    const mapc::LevelSteps steps = mapc::level_steps(key.level);
    for (int layer : {0, 2}) {
      auto it = blocks.layers.find(layer);
      if (it == blocks.layers.end() || it->second.size() <= 72) continue;
      TmqDalCell c;
      ASSERT_EQ(tmq_dal_get_cell(id, layer == 0 ? 0 : 2, &c), 0);
      Walked got = walk(&c);
      // The records the writer counted in the header, and the points it encoded.
      EXPECT_EQ(static_cast<int64_t>(got.records), rd_i16(it->second.data() + 42));
      if (layer == 2) {
        roads += got.records;
        const uint8_t* raw = it->second.data();
        // The word at byte 32 of a raw block is the offset of its point array from the block's
        // start.
        const uint8_t* pts = raw + rd_u32(raw + 32);
        for (size_t k = 0; k < got.points.size(); ++k) {
          uint16_t u = rd_u16(pts + 4 * k), v = rd_u16(pts + 4 * k + 2);
          ASSERT_EQ(got.points[k].first, mapc::decode_coord(u, rect.x0, rect.x1, steps.x_step, steps.shift));
          ASSERT_EQ(got.points[k].second, mapc::decode_coord(v, rect.y0, rect.y1, steps.y_step, steps.shift));
        }
      } else {
        shapes += got.records;
      }
      // Valid groups run from 0 to group_count - 1, so both neighbours of that range must answer
      // 210.
      EXPECT_EQ(tmq_dal_select_group(c.group_count, &c), 210);
      EXPECT_EQ(tmq_dal_select_group(-1, &c), 210);
      EXPECT_EQ(tmq_dal_release_cell(&c), 0);
    }
  }
  // These lower limits keep the test from passing when the loop above skipped its cells and
  // compared nothing.
  EXPECT_GT(roads, 20u);
  EXPECT_GT(shapes, 2u);
  for (int i = 0; i < e.work->cache.count; ++i) EXPECT_LE(e.work->cache.entries[i].ref_count, 0);
}

// Starts from the model instead of the blocks: each road point must have a decoded point close to
// it in the level 2 cell that covers it.
TEST(EngineCells, ModelRoadPointsComeBackWithinTheCellStep) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("points")));
  Engine e(town.dir, 16 << 20);
  e.work->record_size[0] = record_size;
  size_t matched = 0;
  for (const mapc::Road& road : town.model.roads) {
    for (const mapc::MapPoint& p : road.points) {
      int32_t id = tmq_dal_point_to_cell(2, p.x, p.y);
      int32_t x0, y0, x1, y1;
      tmq_dal_cell_to_rect(id, &x0, &y0, &x1, &y1);
      // Points on or outside the border of the rectangle are left out, so only points strictly
      // inside their cell are compared.
      if (p.x <= x0 || p.y <= y0 || p.x >= x1 || p.y >= y1) continue;
      TmqDalCell c;
      ASSERT_EQ(tmq_dal_get_cell(id, 2, &c), 0);
      Walked got = walk(&c);
      // Starting at the largest value makes a cell without any points fail the limit below.
      int64_t best = INT64_MAX;
      for (auto& q : got.points)
        best = std::min<int64_t>(best, std::llabs(static_cast<int64_t>(q.first) - p.x) + std::llabs(static_cast<int64_t>(q.second) - p.y));
      // The distance adds both axes, so it may reach one rounded-up coordinate step for each. With
      // x_step >> shift equal to 6 the limit is 2 * 7 = 14.
      EXPECT_LE(best, 2 * ((c.x_step >> c.shift) + 1)) << road.points.size();
      tmq_dal_release_cell(&c);
      ++matched;
    }
  }
  EXPECT_GT(matched, 50u);
}

// Checks the two ends of the code range first, then what a cell holds after a refused fetch and
// after a fetch that finds nothing.
TEST(EngineCells, DecodePointEdgesAndBadIds) {
  TmqDalCell c{};
  // The rectangle is 450000 by 300000 units, the size of a level 2 cell, to go with the level 2
  // steps taken from the table.
  c.x0 = 1000, c.y0 = 2000, c.x1 = 451000, c.y1 = 302000;
  TmqDalLevelStep t[8];
  tmq_dal_build_level_table(t);
  c.x_step = t[2].x_step, c.y_step = t[2].y_step, c.shift = static_cast<int16_t>(t[2].shift);
  int32_t x, y;
  // The highest code must land exactly on the far edge, not one step short of it, just as code 0
  // lands on the near edge.
  tmq_dal_decode_point(&c, 0xFFFF, 0xFFFF, &x, &y);
  EXPECT_EQ(x, c.x1);
  EXPECT_EQ(y, c.y1);
  tmq_dal_decode_point(&c, 0, 0, &x, &y);
  EXPECT_EQ(x, c.x0);
  EXPECT_EQ(y, c.y0);
  // Here the rectangle is passed as the plain numbers 1, 2, 3, 4. The highest code in x gives the
  // right edge 3 and code 0 in y gives the lower edge 2.
  tmq_dal_decode_level_point(0xFFFF, 0, 2, 1, 2, 3, 4, &x, &y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 2);

  Engine e("/nowhere", 1 << 20);
  for (int32_t bad : {0, -1}) {
    // The cell is filled with junk first, so the null data and the zero id below show that the
    // refused call cleared them itself.
    std::memset(&c, 0x55, sizeof c);
    EXPECT_EQ(tmq_dal_get_cell(bad, 2, &c), 210);
    EXPECT_EQ(c.data, nullptr);
    EXPECT_EQ(c.cell_id, 0);
  }
  // A fetch may succeed and still bring no data. Such a cell can be released like any other, and
  // selecting a group in it answers 205.
  EXPECT_EQ(tmq_dal_get_cell(5, 15, &c), 0);
  EXPECT_EQ(c.data, nullptr);
  EXPECT_EQ(tmq_dal_release_cell(&c), 0);
  EXPECT_EQ(tmq_dal_select_group(0, &c), 205);
  EXPECT_EQ(tmq_dal_next_record(&c), nullptr);
}

TEST(EngineCells, ListingHonoursTheEdgeMarginCapacityAndEmptyRects) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("listing")));
  Engine e(town.dir, 8 << 20);
  int32_t w, h;
  tmq_dal_get_level_cell_size(3, &w, &h);
  int32_t id0 = tmq_dal_point_to_cell(3, 407700000, 83100000);
  int32_t x0, y0, x1, y1;
  tmq_dal_cell_to_rect(id0, &x0, &y0, &x1, &y1);
  int32_t ids[64];
  int count = 64;
  // Right and top edges on cell borders: 2 x 2 cells; 3 units further: 3 x 3.
  EXPECT_EQ(tmq_dal_list_cells(5, 3, x0, y0, x0 + 2 * w, y0 + 2 * h, &count, ids, 1), 4);
  // Compared as sets, because this check is about which cells are listed and not about their
  // order.
  std::set<int32_t> got(ids, ids + count);
  std::set<int32_t> want;
  for (int cx = 0; cx < 2; ++cx)
    for (int cy = 0; cy < 2; ++cy) want.insert(tmq_dal_point_to_cell(3, x0 + cx * w + 5, y0 + cy * h + 5));
  EXPECT_EQ(got, want);
  // The count goes in as the capacity of ids and comes back as the number written, so it has to be
  // set again before each call.
  count = 64;
  EXPECT_EQ(tmq_dal_list_cells(5, 3, x0, y0, x0 + 2 * w + 3, y0 + 2 * h + 3, &count, ids, 1), 9);
  // Nine cells match but only five fit, so both the answer and the count stop at the capacity.
  count = 5;
  EXPECT_EQ(tmq_dal_list_cells(5, 3, x0, y0, x0 + 2 * w + 3, y0 + 2 * h + 3, &count, ids, 1), 5);
  EXPECT_EQ(count, 5);
  count = 0;
  EXPECT_EQ(tmq_dal_list_cells(5, 3, x0, y0, x1, y1, &count, ids, 1), -1);
  count = 64;
  // Left and right are swapped here, and a reversed rectangle is refused with -1 just like a
  // capacity of zero.
  EXPECT_EQ(tmq_dal_list_cells(5, 3, x1, y0, x0, y1, &count, ids, 1), -1);
  count = 64;
  // A rectangle shrunk to one point is still valid and lists the single cell around that point.
  EXPECT_EQ(tmq_dal_list_cells(5, 3, x0 + 7, y0 + 7, x0 + 7, y0 + 7, &count, ids, 1), 1);
  EXPECT_EQ(ids[0], id0);
  // With null in place of the count and the ids, the call only counts and no capacity limits the
  // answer.
  EXPECT_EQ(tmq_dal_list_cells(5, 3, x0, y0, x0 + 2 * w + 3, y0 + 2 * h + 3, nullptr, nullptr, 1), 9);
  // Without keeping the order, cached cells come first.
  int32_t last = tmq_dal_point_to_cell(3, x0 + 2 * w + 1, y0 + 2 * h + 1);
  TmqDalCell c;
  int rc = tmq_dal_get_cell(last, 5, &c);
  // The order can be checked only while the cell's block is held in the cache, so this part is
  // skipped when the fetch does not succeed.
  if (rc == 0) {
    count = 64;
    tmq_dal_list_cells_in_rect(5, 3, x0, y0, x0 + 2 * w + 3, y0 + 2 * h + 3, &count, ids);
    EXPECT_EQ(ids[0], last);
    tmq_dal_release_cell(&c);
  }
}

TEST(EngineCells, CellIdsFollowTheDataSetsNumberingFromTheFirstCall) {
  // The compiler writes the base numbering. Asked before any block is read,
  // the engine must already answer in it, not in the other numbering.
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("numbering")));
  const auto& [key, blocks] = *town.cells.begin();
  const mapc::CellRect r = mapc::cell_rect(key.level, key.col, key.row);
  Engine e(town.dir, 8 << 20);
  // This must stay the first engine call after construction. An open or a fetch before it would
  // let the engine learn the numbering by another way.
  EXPECT_EQ(tmq_dal_cell_id_at(key.level, r.x0 + 10, r.y0 + 10, nullptr), Town::id_of(key));
  int32_t x0, y0, x1, y1;
  EXPECT_EQ(tmq_dal_cell_rect(Town::id_of(key), &x0, &y0, &x1, &y1), key.level);
  EXPECT_EQ(x0, r.x0);
  EXPECT_EQ(y0, r.y0);
}

TEST(EngineCells, NeighboursAndScaleLevels) {
  Engine e("/nowhere", 1 << 20);
  int32_t id = tmq_dal_cell_id_at(2, 407700000, 83100000, nullptr);
  int32_t x0, y0, x1, y1;
  tmq_dal_cell_rect(id, &x0, &y0, &x1, &y1);
  int32_t cell, n1, n2, n3;
  // Two units from the left edge still reports the cell on that side, three units does not. Only
  // the near side is filled in, so n2 stays -1.
  tmq_dal_get_cell_neighbours(2, x0 + 2, y0 + 100, &cell, &n1, &n2, &n3);
  EXPECT_EQ(cell, id);
  EXPECT_EQ(n1, tmq_dal_cell_id_at(2, x0 - 3, y0 + 100, nullptr));
  EXPECT_EQ(n2, -1);
  tmq_dal_get_cell_neighbours(2, x0 + 3, y0 + 100, &cell, &n1, &n2, &n3);
  EXPECT_EQ(n1, -1);
  // One unit from both edges puts the point near a corner, where all three neighbours have to be
  // reported.
  tmq_dal_get_cell_neighbours(2, x0 + 1, y0 + 1, &cell, &n1, &n2, &n3);
  EXPECT_NE(n1, -1);
  EXPECT_NE(n2, -1);
  EXPECT_NE(n3, -1);
  // The cases sit on both sides of each limit, and the limit itself belongs to the finer level:
  // 10000 gives level 1 and 10001 gives level 2. The variant moves the limits, so 4000001 is level
  // 6 in variant 1 while 5000000 is still level 5 in variant 0.
  struct Case {
    int variant;
    int32_t scale;
    int level;
  } cases[] = {{1, 10000, 1}, {1, 10001, 2}, {1, 4000000, 5}, {1, 4000001, 6}, {1, 15000001, 7},
               {0, 5000000, 5}, {0, 5000001, 6}, {0, 20000000, 6}, {0, 20000001, 7}};
  for (const Case& k : cases) {
    e.work->scale_variant = static_cast<int8_t>(k.variant);
    int out = 0;
    EXPECT_EQ(tmq_dal_scale_to_level(k.scale, &out), k.level) << k.scale;
    EXPECT_EQ(out, k.level);
  }
}

TEST(EngineCells, DamagedUnitsGive209OrNoDataAndNeverHoldBlocks) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("damaged")));
  std::string road = town.dir + "/MAPROAD.QVD";
  std::vector<uint8_t> bytes = engine_test::read_file(road);
  std::mt19937 rng(7);
  // The xor value lies between 1 and 255, so each byte hit really changes. The first 300 bytes and
  // the second half of the file stay whole.
  for (size_t i = 300; i < bytes.size() / 2; i += 97) bytes[i] ^= static_cast<uint8_t>(1 + rng() % 255);
  engine_test::write_file(road, bytes);
  {
    // The inner scope ends this engine before the file is written again for the second part.
    Engine e(town.dir, 8 << 20);
    tmq_dal_open_data_set(e.work);
    int inflate_failures = 0;
    std::map<int, int> statuses;
    for (const auto& [key, blocks] : town.cells) {
      for (const auto& [layer, raw] : blocks.layers) {
        if (layer < 2 || layer > 3) continue;
        TmqDalBlock* b = nullptr;
        int rc = tmq_dal_load_unit(e.work, Town::id_of(key), layer, &b);
        ASSERT_TRUE(rc == 0 || rc == 209 || rc == 205 || rc == 202 || rc == 211 || rc == 208) << rc;
        if (rc == 209) ++inflate_failures;
        statuses[rc]++;
        // A successful load leaves the block held, and the hold is given back by cell and layer.
        if (rc == 0) tmq_dal_give_back(e.work, b->cell_id, layer);
      }
    }
    // Without at least one 209 the damage would have missed the packed units and the test would
    // prove little.
    EXPECT_GT(inflate_failures, 0);
    EXPECT_TRUE(tmq_dal_cache_consistent(&e.work->cache));
    for (int i = 0; i < e.work->cache.count; ++i) EXPECT_LE(e.work->cache.entries[i].ref_count, 0);
  }
  // A file cut short: every answer is a status, never a crash.
  bytes.resize(bytes.size() * 3 / 5);
  engine_test::write_file(road, bytes);
  Engine e(town.dir, 8 << 20);
  for (const auto& [key, blocks] : town.cells)
    for (const auto& [layer, raw] : blocks.layers) {
      TmqDalCell c;
      int rc = tmq_dal_get_cell(Town::id_of(key), layer == 2 ? 2 : 0, &c);
      if (rc == 0) tmq_dal_release_cell(&c);
      else EXPECT_EQ(c.data, nullptr);
    }
}

TEST(EngineCells, RandomDamageAnywhereInTheSubFilesGivesStatusesOnly) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("anydamage"), 1, 6));
  const std::vector<uint8_t> road = engine_test::read_file(town.dir + "/MAPROAD.QVD");
  const std::vector<uint8_t> area = engine_test::read_file(town.dir + "/MAPAREA.QVD");
  std::mt19937 rng(17);
  for (int round = 0; round < 12; ++round) {
    // Each round starts from the undamaged bytes, so damage does not pile up from one round to the
    // next.
    std::vector<uint8_t> r = road, a = area;
    for (int k = 0; k < 8; ++k) {
      r[rng() % r.size()] = static_cast<uint8_t>(rng());
      a[rng() % a.size()] = static_cast<uint8_t>(rng());
    }
    r[rng() % 256] = static_cast<uint8_t>(rng());  // the level-index header too
    engine_test::write_file(town.dir + "/MAPROAD.QVD", r);
    engine_test::write_file(town.dir + "/MAPAREA.QVD", a);
    Engine e(town.dir, 8 << 20);
    for (const auto& [key, blocks] : town.cells)
      for (const auto& [layer, raw] : blocks.layers) {
        TmqDalCell c;
        int rc = tmq_dal_get_cell(Town::id_of(key), layer == 2 ? 2 : layer == 1 ? 1 : 0, &c);
        // Status 212, which the threaded test takes as busy, is not accepted here, where a single
        // thread works.
        ASSERT_TRUE(rc == 0 || rc == 202 || rc == 205 || rc == 208 || rc == 209 || rc == 210 || rc == 211) << rc;
        if (rc == 0) {
          EXPECT_EQ(tmq_dal_release_cell(&c), 0);
        }
      }
    for (int i = 0; i < e.work->cache.count; ++i) ASSERT_LE(e.work->cache.entries[i].ref_count, 0);
  }
}

// Four threads fetch, compare and release cells in a heap that cannot hold all blocks at once.
// Afterwards the use counts must be zero and the cache consistent.
TEST(EngineCache, ManyThreadsUnderMemoryPressureKeepUseCountsBalanced) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("pressure"), 3, 40));
  // The raw pointer refers to a block inside town.cells, so the town must outlive the threads and
  // stay unchanged while they run.
  struct Item {
    int32_t id;
    int kind;
    int layer;
    const std::vector<uint8_t>* raw;
  };
  std::vector<Item> items;
  int64_t total = 0;
  for (const auto& [key, blocks] : town.cells)
    for (const auto& [layer, raw] : blocks.layers)
      if ((layer == 0 || layer == 1 || layer == 2) && raw.size() > 72) {
        items.push_back({Town::id_of(key), layer == 2 ? 2 : layer, layer, &raw});
        total += static_cast<int64_t>(raw.size());
      }
  ASSERT_GT(items.size(), 20u);
  size_t largest = 0;
  for (const Item& it : items) largest = std::max(largest, it.raw->size());
  // The heap is filled from its upper end until the cache has room for a few
  // of the largest blocks only, well below what all units together need.
  Engine e(town.dir, kTmqDalMinHeap + 64 * 1024);
  tmq_dal_open_data_set(e.work);
  ASSERT_NE(e.work->state.pool, nullptr);
  // With a largest block of 20000 bytes, 41024 bytes stay free and the allocation below takes the
  // rest of the gap.
  const int64_t room = static_cast<int64_t>(largest) * 2 + 1024;
  ASSERT_NE(tmq_dal_alloc(static_cast<int32_t>(tmq_pool_gap_size(e.work->state.pool) - room)), nullptr);
  // Confirms the pressure: if all blocks fitted, nothing would have to be evicted.
  ASSERT_LT(tmq_pool_gap_size(e.work->state.pool), total);
  std::atomic<int> failures{0}, fetched{0};
  auto worker = [&](unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<TmqDalCell> held;
    // Each thread goes on until it has fetched 100 cells: how often the others
    // hold every block at once (208) depends on the scheduling, not on the cache.
    int mine = 0;
    for (int step = 0; mine < 100 && step < 40000; ++step) {
      // A thread that holds four cells must release one before it fetches again; below that a coin
      // flip decides. So four threads hold at most 16 cells together.
      if (!held.empty() && (held.size() > 3 || rng() % 2)) {
        size_t k = rng() % held.size();
        if (tmq_dal_release_cell(&held[k]) != 0) ++failures;
        held.erase(held.begin() + static_cast<long>(k));
        continue;
      }
      const Item& it = items[rng() % items.size()];
      TmqDalCell c;
      int rc = tmq_dal_get_cell(it.id, it.kind, &c);
      if (rc == 212 || rc == 208) continue;  // busy or every block held at once
      // Comparing all bytes shows whether the cell got another unit's block or one that was moved
      // or overwritten.
      if (rc != 0 || c.size != static_cast<int32_t>(it.raw->size()) ||
          std::memcmp(c.data, it.raw->data(), it.raw->size()) != 0) {
        ++failures;
        if (rc == 0) tmq_dal_release_cell(&c);
        continue;
      }
      ++fetched;
      ++mine;
      held.push_back(c);
    }
    for (auto& c : held) {
      // While held the bytes stay where they were.
      if (tmq_dal_release_cell(&c) != 0) ++failures;
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 4; ++t) threads.emplace_back(worker, 11 + t);
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  // Four threads with 100 cells each. A thread that runs out of its 40000 steps leaves the sum
  // short and fails here.
  EXPECT_EQ(fetched.load(), 400);
  TmqDalBlockCache* c = &e.work->cache;
  for (int i = 0; i < c->count; ++i) EXPECT_EQ(c->entries[i].ref_count, 0) << i;
  EXPECT_TRUE(tmq_dal_cache_consistent(c));
  EXPECT_GT(e.work->unit_reads, static_cast<int64_t>(items.size()));  // blocks were evicted and read again
}

#endif

namespace {
// The provider is a plain function without a context argument, so its block lives in a global. The
// fetched cell points straight into it, so it must not be resized while a cell is in use.
std::vector<uint8_t> g_provided;
void provide(int32_t, int32_t layer, const uint8_t** block, int32_t* size) {
  if (layer == 2) {
    *block = g_provided.data();
    *size = static_cast<int32_t>(g_provided.size());
  } else {
    *block = nullptr;
    *size = 0;
  }
}
}  // namespace

TEST(EngineCells, OutsideProviderStandsInForTheDataSet) {
  Engine e("/nowhere", 1 << 20);
  // A hand-made block: items at byte 80, points at byte 60, no groups and three items. The
  // expected pointers below follow from these fields.
  g_provided.assign(120, 0);
  wr_i32(g_provided.data() + 28, 80);
  wr_i32(g_provided.data() + 32, 60);
  wr_i16(g_provided.data() + 40, 0);
  wr_i16(g_provided.data() + 42, 3);
  e.work->state.cell_provider = provide;
  int32_t id = tmq_dal_cell_id_at(2, 407700000, 83100000, nullptr);
  TmqDalCell c;
  ASSERT_EQ(tmq_dal_get_cell(id, 2, &c), 0);
  EXPECT_EQ(c.data, g_provided.data());
  EXPECT_EQ(c.points, g_provided.data() + 60);
  EXPECT_EQ(c.items, g_provided.data() + 80);  // filled by the same rules as a cached block
  EXPECT_EQ(c.item_count, 3);
  EXPECT_EQ(tmq_dal_release_cell(&c), 0);
  EXPECT_EQ(c.data, nullptr);
  EXPECT_EQ(e.work->cache.count, 0);  // nothing went through the cache
  int flag = -1;
  int32_t fine = tmq_dal_cell_id_at(1, 407700000, 83100000, nullptr);
  EXPECT_EQ(tmq_dal_cell_has_data(fine, &flag), 0);
  EXPECT_EQ(flag, 1);  // the provider has level-1 data here
  // The same question for the level 2 cell answers 0 in the flag, although the call itself
  // succeeds.
  EXPECT_EQ(tmq_dal_cell_has_data(id, &flag), 0);
  EXPECT_EQ(flag, 0);
  e.work->state.cell_provider = nullptr;
}

TEST(EngineCells, DetailListingPicksLevelOneCellsWhereTheDetailLies) {
  Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("detail"), 1, 6));
  // One level 2 cell spans four level 1 columns and four rows, so dividing by 4 gives its column
  // and row: level 1 column 4103 lies in level 2 column 1025.
  std::set<std::pair<int64_t, int64_t>> dense;  // level-2 cells whose detail went to level 1
  for (const auto& [key, blocks] : town.cells)
    if (key.level == 1) dense.insert({key.col / 4, key.row / 4});
  ASSERT_FALSE(dense.empty());
  Engine e(town.dir, 8 << 20);
  int32_t ids[4096];
  int count = 4096;
  // The window is 1800000 units on each side, which is four level 2 columns wide and six rows
  // high.
  const int32_t cx = 407700000, cy = 83100000, half = 900000;
  int n = tmq_dal_list_cells(1, 1, cx - half, cy - half, cx + half, cy + half, &count, ids, 1);
  ASSERT_GT(n, 0);
  int fine = 0, coarse = 0;
  for (int i = 0; i < count; ++i) {
    int32_t x0, y0, x1, y1;
    int level = tmq_dal_cell_rect(ids[i], &x0, &y0, &x1, &y1);
    // Turns the corner of a listed cell of either level into a level 2 column and row. The
    // subtraction is done in 64 bits so that it cannot overflow.
    int64_t col2 = (static_cast<int64_t>(x0) - kTmqWorldMinX) / 450000, row2 = (static_cast<int64_t>(y0) - kTmqWorldMinY) / 300000;
    if (level == 1) {
      ++fine;
      EXPECT_TRUE(dense.count({col2, row2})) << ids[i];
    } else {
      ASSERT_EQ(level, 2);
      ++coarse;
      EXPECT_FALSE(dense.count({col2, row2})) << ids[i];
    }
  }
  // Both levels must turn up, otherwise one of the two branches above was never tried.
  EXPECT_GT(fine, 0);
  EXPECT_GT(coarse, 0);
}
