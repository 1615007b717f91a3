// Road-event records (request kind 28, layer 39) read through the real cell
// fetch: cells written by the road-event fixture writer reach the engine as
// received units of the "NaviDBuf" table, are inflated into the block cache
// and read back into TmqTrRecord; every call gives its cell back.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dal/data_path/block_cache.h"
#include "util/byte_io.h"
#include "dal/data_path/data_service.h"
#include "dal/data_path/cell_listing.h"
#include "dal/road_events/road_event_table.h"
#include "engine_test_util.h"
#include "road_data_util.h"
#include "support/cell_block_format.h"
#include "support/road_event_fixture.h"

namespace fx = road_event_fixture;
using engine_test::Engine;

namespace {

using Entries = std::vector<std::array<int32_t, 4>>;

struct Store : road_data::DbufStore {
  Store() : DbufStore("trrec") {}
  // Use count of the cached layer-39 block of the cell; -1 when none is cached.
  int held(int32_t id) {
    TmqDalBlock* b = tmq_dal_find_block(&e.work->cache, id, 39);
    return b == nullptr ? -1 : b->ref_count;
  }
};

fx::Record record(int16_t link, std::vector<uint8_t> data, uint8_t entries16 = 0) {
  fx::Record r;
  r.link = link;
  r.entries16 = entries16;
  r.data = std::move(data);
  return r;
}

bool cleared(const TmqTrRecord& r) {
  const auto* p = reinterpret_cast<const uint8_t*>(&r);
  for (size_t i = 0; i < sizeof r; ++i)
    if (p[i] != 0) return false;
  return true;
}

}  // namespace

TEST(RoadEventRecords, RecordsReadBackWithExactlyTheWrittenData) {
  Store s;
  const Entries big_entries = {{1, -2, 3, 0x7FFFFFFF}, {INT32_MIN, 5, 6, 7}, {8, 9, 10, 11}};
  const Entries mid_entries = {{100, 200, 300, 400}, {-100, -200, -300, -400}};
  fx::Cell cell;
  cell.rect = s.rect;
  cell.link_count = 6;
  fx::Record a = record(2, fx::record_data(1, {}, 1));
  a.value = 11, a.values = {1, 2, 3, 4};
  fx::Record b = record(5, fx::record_data(8192, big_entries, 2), 3);
  b.entries32 = 2, b.items = 1, b.value = -7, b.values = {-1, 0x7FFF, -32768, 9}, b.last = 1;
  fx::Record c = record(1, fx::record_data(300, mid_entries, 3), 2);
  c.value = 123456789, c.last = -3;
  cell.records = {a, b, c};
  s.put(s.cell, 39, fx::write_cell(cell).bytes);

  auto out = std::make_unique<TmqTrRecord>();
  for (const fx::Record& w : cell.records) {
    SCOPED_TRACE(w.link);
    std::memset(out.get(), 0x5A, sizeof *out);
    ASSERT_EQ(tmq_dal_get_tr_record(s.cell, w.link, out.get()), 0);
    EXPECT_EQ(s.held(s.cell), 0);
    EXPECT_EQ(out->index, w.link);
    ASSERT_EQ(out->data_size, static_cast<int16_t>(w.data.size()));
    EXPECT_EQ(std::vector<uint8_t>(out->data, out->data + out->data_size), w.data);
    for (size_t i = w.data.size(); i < sizeof out->data; ++i) ASSERT_EQ(out->data[i], 0) << i;
    EXPECT_EQ(out->cell_id, s.cell);
    EXPECT_EQ(out->entry_count, w.entries16);
    EXPECT_EQ(out->entry32_count, w.entries32);
    EXPECT_EQ(out->item_count, w.items);
    EXPECT_EQ(out->extended, w.last > 0 ? 1 : 0);
    EXPECT_EQ(out->value, w.value);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out->values[k], w.values[static_cast<size_t>(k)]);
  }

  // The record as the HMI and the plug-in see it: counts at bytes 8200-8202.
  ASSERT_EQ(tmq_dal_get_tr_record(s.cell, 5, out.get()), 0);
  const auto* bytes = reinterpret_cast<const uint8_t*>(out.get());
  // Its byte layout: index, data size, 8192 data bytes, cell id, the three
  // counts, the extended flag, the value and four 16-bit values.
  constexpr size_t kIndex = 0, kDataSize = 2, kCell = 8196, kEntries = 8200, kEntries32 = 8201, kItems = 8202;
  constexpr size_t kExtended = 8203, kValue = 8204, kValues = 8208;
  EXPECT_EQ(rd_i16(bytes + kIndex), 5);
  EXPECT_EQ(rd_i16(bytes + kDataSize), 8192);
  EXPECT_EQ(rd_i32(bytes + kCell), s.cell);
  EXPECT_EQ(bytes[kEntries], 3);
  EXPECT_EQ(bytes[kEntries32], 2);
  EXPECT_EQ(bytes[kItems], 1);
  EXPECT_EQ(bytes[kExtended], 1);
  EXPECT_EQ(rd_i32(bytes + kValue), -7);
  EXPECT_EQ(rd_i16(bytes + kValues + 2), 0x7FFF);

  // Its 16-byte entries, and the first index past them.
  int32_t entry[4];
  for (size_t i = 0; i < big_entries.size(); ++i) {
    ASSERT_EQ(tmq_dal_get_tr_record_entry(out.get(), static_cast<int>(i), entry), 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(entry[k], big_entries[i][static_cast<size_t>(k)]);
  }
  for (int bad : {3, -1, 255}) {
    std::memset(entry, 0x77, sizeof entry);
    EXPECT_EQ(tmq_dal_get_tr_record_entry(out.get(), bad, entry), 210) << bad;
    for (int32_t v : entry) EXPECT_EQ(v, 0);
  }
  EXPECT_EQ(tmq_dal_get_tr_record_entry(nullptr, 0, entry), 210);
  // Entry count 255: the last entry still lies inside the data.
  out->entry_count = 255;
  wr_i32(out->data + fx::data::kEntries + fx::data::kEntrySize * 254 + 12, 4242);  // its last word
  ASSERT_EQ(tmq_dal_get_tr_record_entry(out.get(), 254, entry), 0);
  EXPECT_EQ(entry[3], 4242);
  EXPECT_EQ(s.held(s.cell), 0);
}

TEST(RoadEventRecords, IndexesAndLinkTableValues) {
  Store s;
  fx::Cell cell;
  cell.rect = s.rect;
  cell.link_count = 6;
  cell.records = {record(1, fx::record_data(40, {}, 1)), record(3, fx::record_data(40, {}, 2)),
                  record(4, fx::record_data(40, {}, 3))};
  for (int v = 0; v < 3; ++v) cell.records[static_cast<size_t>(v)].value = 1000 + v;
  // Elements of links 0..6: link 3 names link 4's record (found by the
  // ordered search), link 5 a record beyond the group's three, link 6 link
  // 1's record with no record of its own anywhere.
  cell.table = {0, 1, 0, 3, 3, 4, 1};
  s.put(s.cell, 39, fx::write_cell(cell).bytes);

  struct Case {
    int index;
    int status;
    int32_t value;
  } cases[] = {{1, 0, 1000}, {2, 1, 0}, {3, 0, 1001}, {4, 0, 1002}, {5, 211, 0},
               {6, 1, 0},    {0, 210, 0}, {7, 210, 0}, {-1, 210, 0}, {32767, 210, 0}};
  auto out = std::make_unique<TmqTrRecord>();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.index);
    std::memset(out.get(), 0x5A, sizeof *out);
    EXPECT_EQ(tmq_dal_get_tr_record(s.cell, k.index, out.get()), k.status);
    EXPECT_EQ(s.held(s.cell), 0);
    if (k.status == 0) {
      EXPECT_EQ(out->index, k.index);
      EXPECT_EQ(out->value, k.value);
      EXPECT_EQ(out->data_size, 40);
    } else {
      EXPECT_TRUE(cleared(*out));
    }
  }
}

TEST(RoadEventRecords, DataOutsideItsSizesOrTheBlockIsNeverRead) {
  Store s;
  fx::Cell cell;
  cell.rect = s.rect;
  cell.link_count = 9;
  for (int16_t link = 1; link <= 9; ++link) {
    fx::Record r = record(link, fx::record_data(link == 9 ? 20 : 64, {{7, 7, 7, 7}}, static_cast<uint8_t>(link)), 1);
    r.value = 500 + link;
    cell.records.push_back(r);
  }
  cell.records[0].data_size = 0;
  cell.records[1].data_size = 9000;
  cell.records[2].data_size = -2;
  cell.records[4].data_offset = 0;
  cell.records[5].data_offset = -100;
  cell.records[6].data_offset = INT32_MAX - 5;
  // Record 9's 20 bytes end exactly at the block's end: accepted.
  const size_t size = fx::write_cell(cell).bytes.size();
  cell.records[3].data_offset = static_cast<int32_t>(size) - 10;  // 64 bytes from 10 before the end
  cell.records[7].data_offset = static_cast<int32_t>(size) - 63;  // one byte past the end
  fx::Block block = fx::write_cell(cell);
  ASSERT_EQ(block.bytes.size(), size);
  ASSERT_EQ(block.data_offsets[8] + 20, static_cast<int32_t>(size));
  s.put(s.cell, 39, block.bytes);

  auto out = std::make_unique<TmqTrRecord>();
  // Sizes outside 1..8192: the record without its data.
  for (int link : {1, 2, 3}) {
    SCOPED_TRACE(link);
    ASSERT_EQ(tmq_dal_get_tr_record(s.cell, link, out.get()), 0);
    EXPECT_EQ(out->data_size, 0);
    EXPECT_EQ(out->value, 500 + link);
    EXPECT_EQ(out->entry_count, 1);
    for (uint8_t byte : out->data) ASSERT_EQ(byte, 0);
    int32_t entry[4];
    ASSERT_EQ(tmq_dal_get_tr_record_entry(out.get(), 0, entry), 0);
    EXPECT_EQ(entry[0], 0);
    EXPECT_EQ(s.held(s.cell), 0);
  }
  // Data that does not lie wholly inside the block: refused, nothing copied.
  for (int link : {4, 5, 6, 7, 8}) {
    SCOPED_TRACE(link);
    std::memset(out.get(), 0x5A, sizeof *out);
    EXPECT_EQ(tmq_dal_get_tr_record(s.cell, link, out.get()), 204);
    EXPECT_TRUE(cleared(*out));
    EXPECT_EQ(s.held(s.cell), 0);
  }
  ASSERT_EQ(tmq_dal_get_tr_record(s.cell, 9, out.get()), 0);
  EXPECT_EQ(std::vector<uint8_t>(out->data, out->data + out->data_size), cell.records[8].data);
  EXPECT_EQ(s.held(s.cell), 0);
}

TEST(RoadEventRecords, LinkTableCutShortByTheBlockEnd) {
  Store s;
  fx::Cell cell;
  cell.rect = s.rect;
  cell.link_count = 40;  // the header promises 40 links ...
  cell.records = {record(1, {}), record(2, {})};
  cell.table = {0, 1, 2, 0};  // ... the table holds elements 0..3 and the block ends
  cell.data_area = false;
  fx::Block block = fx::write_cell(cell);
  ASSERT_EQ(static_cast<size_t>(block.table_offset) + 16, block.bytes.size());
  s.put(s.cell, 39, block.bytes);
  auto out = std::make_unique<TmqTrRecord>();
  EXPECT_EQ(tmq_dal_get_tr_record(s.cell, 2, out.get()), 0);
  EXPECT_EQ(out->index, 2);
  EXPECT_EQ(out->data_size, 0);
  EXPECT_EQ(tmq_dal_get_tr_record(s.cell, 3, out.get()), 1);
  EXPECT_EQ(tmq_dal_get_tr_record(s.cell, 4, out.get()), 204);
  EXPECT_EQ(tmq_dal_get_tr_record(s.cell, 40, out.get()), 204);
  EXPECT_TRUE(cleared(*out));
  EXPECT_EQ(tmq_dal_get_tr_record(s.cell, 41, out.get()), 210);
  EXPECT_EQ(s.held(s.cell), 0);
}

TEST(RoadEventRecords, GroupWithoutRecords) {
  Store s;
  fx::Cell cell;
  cell.rect = s.rect;
  cell.link_count = 3;
  cell.table = {0, 0, 1, -4};  // link 2 names a record the group does not have
  s.put(s.cell, 39, fx::write_cell(cell).bytes);
  auto out = std::make_unique<TmqTrRecord>();
  EXPECT_EQ(tmq_dal_get_tr_record(s.cell, 1, out.get()), 1);
  EXPECT_EQ(tmq_dal_get_tr_record(s.cell, 2, out.get()), 211);
  EXPECT_EQ(tmq_dal_get_tr_record(s.cell, 3, out.get()), 1);
  EXPECT_TRUE(cleared(*out));
  EXPECT_EQ(s.held(s.cell), 0);
}

TEST(RoadEventRecords, CellsWithoutTheLayerGiveTheFetchStatus) {
  Store s;
  // The neighbouring cell has a block of another layer only.
  const int32_t other = tmq_dal_cell_id_at(2, s.rect[2] + 10, s.rect[1] + 10, nullptr);
  ASSERT_NE(other, s.cell);
  fx::Cell cell;
  cell.rect = s.rect;
  cell.link_count = 1;
  cell.records = {record(1, fx::record_data(8, {}, 1))};
  std::vector<uint8_t> bytes = fx::write_cell(cell).bytes;
  bytes[cell_block::kLayer] = 38;
  s.put(other, 38, bytes);
  auto out = std::make_unique<TmqTrRecord>();
  std::memset(out.get(), 0x5A, sizeof *out);
  EXPECT_EQ(tmq_dal_get_tr_record(other, 1, out.get()), 205);
  EXPECT_TRUE(cleared(*out));
  EXPECT_EQ(tmq_dal_get_tr_record(s.cell, 1, out.get()), 205);  // nothing stored for it
  EXPECT_EQ(tmq_dal_get_tr_record(0, 1, out.get()), 210);
  EXPECT_EQ(tmq_dal_get_tr_record(-1, 1, out.get()), 210);
  EXPECT_EQ(tmq_dal_get_tr_record(s.cell, 1, nullptr), 210);
  road_data::expect_nothing_held(s.e.work);
}
