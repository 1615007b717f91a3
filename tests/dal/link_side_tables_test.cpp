// Per-link side tables (road-event text and items, kind-47 chains, toll ids),
// the "TRPOLYCY" policy table, record-group ids of kind-2 records and the
// filtered nearest-link search. Side-table cells are written by the fixture
// writer and reach the engine as received units of "NaviDBuf"; road cells come
// through the outside cell provider or from compiled data sets, where the
// filtered search is checked against a brute-force search.
#include "dal/road_network/link_side_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dal/data_path/block_cache.h"
#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/data_path/data_service.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "dal/base/grid.h"
#include "dal/road_network/link_records.h"
#include "dal/road_network/near_roads.h"
#include "dal/table_store/table_store.h"
#include "engine_test_util.h"
#include "road_fixture.h"
#include "road_data_util.h"
#include "support/cell_block_format.h"
#include "support/road_event_fixture.h"
#include "support/shared_data.h"
#include "table_test_util.h"
#include "util/geodesy.h"

#ifdef NAVI_HAVE_MAPC
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#endif

namespace fx = road_event_fixture;

namespace {

// Cells served as received units under (cell, layer).
struct Store : road_data::DbufStore {
  Store() : DbufStore("side") {}
  void expect_nothing_held() const { road_data::expect_nothing_held(e.work); }
};

std::vector<uint8_t> utf16(const std::u16string& s) { return road_data::utf16_bytes(s, false); }

fx::Record text_record(int16_t link, const std::u16string& text) {
  fx::Record r;
  r.link = link;
  r.data = utf16(text);
  return r;
}

// ---- road-event text ----

TEST(RoadEventText, LengthOnlyCutToTheBufferAndWhole) {
  Store s;
  fx::Cell cell;
  cell.rect = s.rect;
  cell.link_count = 4;
  const std::u16string ten = u"Gate 0-24h";  // 20 bytes
  cell.records = {text_record(2, ten), text_record(4, u"x"), text_record(1, u"")};
  s.put(s.cell, 39, fx::write_cell(cell).bytes);

  // Length only: no buffer.
  int32_t size = 1234;
  EXPECT_EQ(tmq_dal_get_tr_data(s.cell, 2, nullptr, &size), 0);
  EXPECT_EQ(size, 20);
  EXPECT_EQ(tmq_dal_get_tr_data(s.cell, 2, nullptr, nullptr), 0);

  struct Case {
    int32_t room;
    size_t copied;
  } cases[] = {{10, 8}, {20, 18}, {21, 20}, {64, 20}, {2, 0}, {1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    std::vector<uint8_t> buf(static_cast<size_t>(c.room) + 8, 0xEE);
    size = c.room;
    ASSERT_EQ(tmq_dal_get_tr_data(s.cell, 2, buf.data(), &size), 0);
    EXPECT_EQ(size, 20);
    const std::vector<uint8_t> want = utf16(ten);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + static_cast<long>(c.copied)),
              std::vector<uint8_t>(want.begin(), want.begin() + static_cast<long>(c.copied)));
    // The rest of the buffer is cleared (a terminator stays), nothing past it is touched.
    for (size_t i = c.copied; i < static_cast<size_t>(c.room); ++i) EXPECT_EQ(buf[i], 0) << i;
    for (size_t i = static_cast<size_t>(c.room); i < buf.size(); ++i) EXPECT_EQ(buf[i], 0xEE) << i;
  }
  // A record without text: length 0, the buffer cleared.
  std::vector<uint8_t> buf(8, 0xEE);
  size = 8;
  EXPECT_EQ(tmq_dal_get_tr_data(s.cell, 1, buf.data(), &size), 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(buf, std::vector<uint8_t>(8, 0));
  // A buffer without a size: its room is unknown, nothing is written.
  buf.assign(8, 0xEE);
  EXPECT_EQ(tmq_dal_get_tr_data(s.cell, 2, buf.data(), nullptr), 0);
  EXPECT_EQ(buf, std::vector<uint8_t>(8, 0xEE));
  s.expect_nothing_held();
}

TEST(RoadEventText, StatusesAndTheOrderedSearch) {
  Store s;
  fx::Cell cell;
  cell.rect = s.rect;
  cell.link_count = 7;
  cell.records = {text_record(1, u"one"), text_record(3, u"three"), text_record(4, u"four!"),
                  text_record(6, u"six")};
  // Link 3 names link 4's record, link 5 a record beyond the group's four,
  // link 7 link 1's record with no record of its own; link 6's text lies past
  // the block's end.
  cell.table = {0, 1, 0, 3, 3, 9, 4, 1};
  const size_t size = fx::write_cell(cell).bytes.size();
  cell.records[3].data_offset = static_cast<int32_t>(size) - 4;
  s.put(s.cell, 39, fx::write_cell(cell).bytes);

  struct Case {
    int link;
    int status;
    std::u16string text;
  } cases[] = {{1, 0, u"one"}, {2, 1, u""},   {3, 0, u"three"}, {4, 0, u"four!"}, {5, 211, u""},
               {6, 204, u""},  {7, 1, u""},   {0, 210, u""},    {8, 210, u""},    {-3, 210, u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    std::vector<uint8_t> buf(32, 0xEE);
    int32_t n = 32;
    EXPECT_EQ(tmq_dal_get_tr_data(s.cell, c.link, buf.data(), &n), c.status);
    EXPECT_EQ(n, static_cast<int32_t>(2 * c.text.size()));
    std::vector<uint8_t> want = utf16(c.text);
    want.resize(32, 0);
    EXPECT_EQ(buf, want);
    s.expect_nothing_held();
  }
  // Buffer sizes outside 1..65535 with a buffer: refused before any fetch.
  std::vector<uint8_t> buf(4, 0xEE);
  for (int32_t bad : {0, -1, 65536}) {
    int32_t n = bad;
    EXPECT_EQ(tmq_dal_get_tr_data(s.cell, 1, buf.data(), &n), 210) << bad;
    EXPECT_EQ(n, 0);
  }
  EXPECT_EQ(buf, std::vector<uint8_t>(4, 0xEE));
  // The largest size is taken.
  std::vector<uint8_t> big(65535, 0xEE);
  int32_t n = 65535;
  EXPECT_EQ(tmq_dal_get_tr_data(s.cell, 4, big.data(), &n), 0);
  EXPECT_EQ(n, 10);
  // Cells without the layer give the fetch status.
  const int32_t other = tmq_dal_cell_id_at(2, s.rect[2] + 10, s.rect[1] + 10, nullptr);
  n = 4;
  EXPECT_EQ(tmq_dal_get_tr_data(other, 1, buf.data(), &n), 205);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(tmq_dal_get_tr_data(0, 1, nullptr, &n), 210);
  s.expect_nothing_held();
}

// Record v lies 32 x (v - 1) bytes after the group's first record, as the
// truck view and the compiler place it: the last record (v = n) is a record,
// never the link table behind the records.
TEST(RoadEventText, TheLastRecordIsARecordNotTheLinkTable) {
  Store s;
  fx::Cell cell;
  cell.rect = s.rect;
  cell.link_count = 2;
  cell.records = {text_record(1, u"one"), text_record(2, u"two")};
  cell.table = {0, 1, 2};
  s.put(s.cell, 39, fx::write_cell(cell).bytes);
  for (int link : {1, 2}) {
    std::vector<uint8_t> buf(16, 0);
    int32_t n = 16;
    ASSERT_EQ(tmq_dal_get_tr_data(s.cell, link, buf.data(), &n), 0) << link;
    std::vector<uint8_t> want = utf16(link == 1 ? u"one" : u"two");
    want.resize(16, 0);
    EXPECT_EQ(buf, want) << link;
    TmqTrRecord rec;
    ASSERT_EQ(tmq_dal_get_tr_record(s.cell, link, &rec), 0);
    EXPECT_EQ(rec.index, link);
  }
  s.expect_nothing_held();
}

// ---- road-event items ----

// A record whose data holds p 16-byte entries, q 32-byte entries and the
// items, then unit bytes up to the data size S.
struct ItemData {
  std::unique_ptr<TmqTrRecord> r = std::make_unique<TmqTrRecord>();
  ItemData(uint8_t p, uint8_t q, uint8_t m, int16_t size) {
    std::memset(r.get(), 0, sizeof *r);
    r->entry_count = p, r->entry32_count = q, r->item_count = m;
    r->data_size = size;
    wr_i16(r->data + fx::data::kValueA, -321);
    wr_i16(r->data + fx::data::kSize, size);
    wr_i32(r->data + fx::data::kValueB, 0x10203);
    for (int i = 0; i < size; ++i)  // a pattern behind the fields
      if (i >= static_cast<int>(fx::data::kEntries)) r->data[i] = static_cast<uint8_t>(i * 7 + 1);
  }
  int32_t table() const {
    return static_cast<int32_t>(fx::data::kEntries + fx::data::kEntrySize * r->entry_count +
                                fx::data::kEntry32Size * r->entry32_count);
  }
  // End of the item table.
  int32_t units() const { return table() + static_cast<int32_t>(fx::item::kSize) * r->item_count; }
  void item(int i, int32_t c, int16_t d, int16_t count, int32_t offset, int32_t e, int8_t type) {
    uint8_t* it = r->data + table() + fx::item::kSize * i;
    std::memset(it, 0, fx::item::kSize);
    wr_i32(it + fx::item::kValueC, c);
    wr_i16(it + fx::item::kValueD, d);
    wr_i16(it + fx::item::kUnitCount, count);
    wr_i32(it + fx::item::kUnits, offset);
    wr_i32(it + fx::item::kValueE, e);
    it[fx::item::kType] = static_cast<uint8_t>(type);
  }
};

TEST(RoadEventItems, UnitsAreLimitedByEightAndByTheRoomBehindTheItems) {
  // Room for 20 units behind two items.
  ItemData d(2, 1, 2, 0);
  const int32_t room20 = d.units() + 20 * 16;
  d = ItemData(2, 1, 2, static_cast<int16_t>(room20));
  d.item(0, 77, 5, 12, d.units(), -9, 0);
  d.item(1, 78, 6, 3, d.units() + 16, 10, 4);
  TmqTrItem it;
  std::memset(&it, 0x5A, sizeof it);
  ASSERT_EQ(tmq_dal_get_tr_item(d.r.get(), 0, &it), 0);
  EXPECT_EQ(it.type, 0);
  EXPECT_EQ(it.unit_count, 8);
  EXPECT_EQ(it.value_a, -321);
  EXPECT_EQ(it.value_d, 5);
  EXPECT_EQ(it.value_c, 77);
  EXPECT_EQ(it.value_b, 0x10203);
  EXPECT_EQ(it.value_e, -9);
  EXPECT_EQ(std::memcmp(it.units, d.r->data + d.units(), 8 * 16), 0);
  // Type other than 0: units only, values left cleared.
  ASSERT_EQ(tmq_dal_get_tr_item(d.r.get(), 1, &it), 0);
  EXPECT_EQ(it.type, 4);
  EXPECT_EQ(it.unit_count, 3);
  EXPECT_EQ(it.value_a, 0);
  EXPECT_EQ(it.value_c, 0);
  EXPECT_EQ(it.value_e, 0);
  EXPECT_EQ(std::memcmp(it.units, d.r->data + d.units() + 16, 3 * 16), 0);
  for (size_t k = 3 * 16; k < sizeof it.units; ++k) EXPECT_EQ(it.units[k / 16][k % 16], 0);

  // Room for two whole units (and a part of a third): 3 units give 2.
  ItemData two(0, 0, 1, 0);
  two = ItemData(0, 0, 1, static_cast<int16_t>(two.units() + 2 * 16 + 9));
  two.item(0, 1, 2, 3, two.units(), 4, 0);
  ASSERT_EQ(tmq_dal_get_tr_item(two.r.get(), 0, &it), 0);
  EXPECT_EQ(it.unit_count, 2);
  // No units: none copied.
  for (int16_t count : {0, -5}) {
    two.item(0, 1, 2, count, 999999, 4, 0);
    ASSERT_EQ(tmq_dal_get_tr_item(two.r.get(), 0, &it), 0);
    EXPECT_EQ(it.unit_count, 0);
    EXPECT_EQ(it.value_c, 1);
  }
}

TEST(RoadEventItems, IndexesAndPlacesBeyondTheData) {
  ItemData d(1, 0, 3, 0);
  d = ItemData(1, 0, 3, static_cast<int16_t>(d.units() + 4 * 16));
  for (int i = 0; i < 3; ++i) d.item(i, i, 0, 2, d.units() + 16 * i, 0, 0);
  TmqTrItem it;
  for (int bad : {-1, 3, 255}) {
    std::memset(&it, 0x5A, sizeof it);
    EXPECT_EQ(tmq_dal_get_tr_item(d.r.get(), bad, &it), -1) << bad;
    EXPECT_EQ(it.type, 0);
    EXPECT_EQ(it.unit_count, 0);
  }
  EXPECT_EQ(tmq_dal_get_tr_item(nullptr, 0, &it), -1);
  EXPECT_EQ(tmq_dal_get_tr_item(d.r.get(), 0, nullptr), -1);
  ASSERT_EQ(tmq_dal_get_tr_item(d.r.get(), 2, &it), 0);
  EXPECT_EQ(it.unit_count, 2);

  // Unit offsets that would run past S, or lie before the data.
  for (int32_t offset : {d.units() + 3 * 16, d.units() + 3 * 16 + 1, -16, INT32_MAX - 8}) {
    d.item(1, 1, 0, 2, offset, 0, 0);
    std::memset(&it, 0x5A, sizeof it);
    EXPECT_EQ(tmq_dal_get_tr_item(d.r.get(), 1, &it), 204) << offset;
  }
  // Items past S: the item table is longer than the data.
  ItemData cut(4, 4, 40, 0);
  cut = ItemData(4, 4, 40, static_cast<int16_t>(cut.table() + 32 * 5));
  cut.item(0, 1, 0, 0, 0, 0, 0);
  EXPECT_EQ(tmq_dal_get_tr_item(cut.r.get(), 4, &it), 0);
  EXPECT_EQ(tmq_dal_get_tr_item(cut.r.get(), 5, &it), 204);
  EXPECT_EQ(tmq_dal_get_tr_item(cut.r.get(), 39, &it), 204);
  // S larger than the bytes the record holds counts only those bytes; the
  // largest counts (255 x 16 + 255 x 32 behind 32) lie far past 8192.
  ItemData big(255, 255, 255, 8192);
  wr_i16(big.r->data + fx::data::kSize, 8192);
  EXPECT_EQ(tmq_dal_get_tr_item(big.r.get(), 0, &it), 204);
  ItemData liar(0, 0, 1, 64);
  liar.item(0, 1, 0, 8, 64, 0, 0);
  wr_i16(liar.r->data + fx::data::kSize, 8000);  // S claims far more than the 64 bytes held
  EXPECT_EQ(tmq_dal_get_tr_item(liar.r.get(), 0, &it), 0);
  EXPECT_EQ(it.unit_count, 0);
}

TEST(RoadEventItems, ReadFromARecordOfACell) {
  Store s;
  // Data: A, S, B; one 16-byte entry; one item with two units behind it.
  const size_t item_at = fx::data::kEntries + fx::data::kEntrySize, units_at = item_at + fx::item::kSize;
  std::vector<uint8_t> data(units_at + 2 * fx::item::kUnitSize, 0);
  wr_i16(data.data() + fx::data::kValueA, 17);
  wr_i16(data.data() + fx::data::kSize, static_cast<int16_t>(data.size()));
  wr_i32(data.data() + fx::data::kValueB, 99);
  uint8_t* item = data.data() + item_at;
  wr_i32(item + fx::item::kValueC, 555);
  wr_i16(item + fx::item::kValueD, 6);
  wr_i16(item + fx::item::kUnitCount, 2);
  wr_i32(item + fx::item::kUnits, static_cast<int32_t>(units_at));
  wr_i32(item + fx::item::kValueE, 7);
  for (size_t i = units_at; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  fx::Cell cell;
  cell.rect = s.rect;
  cell.link_count = 2;
  fx::Record r;
  r.link = 2, r.entries16 = 1, r.items = 1, r.data = data;
  cell.records = {r};
  s.put(s.cell, 39, fx::write_cell(cell).bytes);
  auto rec = std::make_unique<TmqTrRecord>();
  ASSERT_EQ(tmq_dal_get_tr_record(s.cell, 2, rec.get()), 0);
  TmqTrItem it;
  ASSERT_EQ(tmq_dal_get_tr_item(rec.get(), 0, &it), 0);
  EXPECT_EQ(it.value_a, 17);
  EXPECT_EQ(it.value_b, 99);
  EXPECT_EQ(it.value_c, 555);
  EXPECT_EQ(it.value_d, 6);
  EXPECT_EQ(it.value_e, 7);
  ASSERT_EQ(it.unit_count, 2);
  EXPECT_EQ(it.units[1][15], 111);
  EXPECT_EQ(tmq_dal_get_tr_item(rec.get(), 1, &it), -1);
  s.expect_nothing_held();
}

// ---- kind-47 chains and toll ids ----

TEST(SideTables, Kind47ChainsFollowTheirNextNumbers) {
  Store s;
  fx::SideCell cell;
  cell.rect = s.rect;
  cell.layer = 47;
  cell.link_count = 6;
  // Link 2: a chain of three entries, records 3 -> 1 -> 4. Link 5: one entry
  // whose table element names link 2's record (found by the ordered search).
  // Link 6: a count of 3 but a chain cut after its first entry; link 4: a
  // next number beyond the group.
  cell.records = {fx::chain_record(2, 200, 0, 4, 0, 0),         fx::chain_record(5, 500, 1, 0, 0xFFFF, 0xFFFF),
                  fx::chain_record(2, 100, 3, 1, 0x1000, 0x2000), fx::chain_record(2, 300, 0, -1, 7, 7),
                  fx::chain_record(6, 600, 3, 0, 0, 0),          fx::chain_record(4, 400, 2, 99, 0, 0)};
  cell.table = {0, 0, 3, 0, 6, 3, 5};
  s.put(s.cell, 47, fx::write_side_cell(cell).bytes);
  const int32_t x0 = s.rect[0], y0 = s.rect[1], x1 = s.rect[2], y1 = s.rect[3];

  EXPECT_EQ(tmq_dal_get_kind47_value(s.cell, 2), 3);
  EXPECT_EQ(tmq_dal_get_kind47_value(s.cell, 5), 1);
  EXPECT_EQ(tmq_dal_get_kind47_value(s.cell, 1), 0);  // no entry
  EXPECT_EQ(tmq_dal_get_kind47_value(s.cell, 0), 0);  // out of range
  EXPECT_EQ(tmq_dal_get_kind47_value(s.cell, 8), 0);
  struct Case {
    int link;
    int32_t c;
    int32_t value;
  } cases[] = {{2, 0, 100}, {2, 1, 200}, {2, 2, 300}, {2, 3, -1}, {2, -1, -1}, {5, 0, 500}, {5, 1, -1},
               {6, 0, 600}, {6, 1, -1},  {6, 2, -1},  {4, 0, 400}, {4, 1, -1}, {1, 0, -1}, {0, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.link) + "/" + std::to_string(c.c));
    int32_t x = 5, y = 5;
    EXPECT_EQ(tmq_dal_get_kind47_entry(s.cell, c.link, c.c, &x, &y), c.value);
    if (c.link == 1 || c.link == 0) {
      EXPECT_EQ(x, -1);
      EXPECT_EQ(y, -1);
    }
  }
  // The point is that of the link's record, also for an entry out of range.
  int32_t x = 0, y = 0, wx = 0, wy = 0;
  EXPECT_EQ(tmq_dal_get_kind47_entry(s.cell, 2, 7, &x, &y), -1);
  tmq_dal_decode_level_point(0x1000, 0x2000, 2, x0, y0, x1, y1, &wx, &wy);
  EXPECT_EQ(x, wx);
  EXPECT_EQ(y, wy);
  EXPECT_GT(x, x0);
  EXPECT_LT(x, x1);
  EXPECT_EQ(tmq_dal_get_kind47_entry(s.cell, 5, 0, &x, &y), 500);
  EXPECT_EQ(x, x1);  // 0xFFFF: the far edge
  EXPECT_EQ(y, y1);
  // One output alone stays -1.
  x = 9;
  EXPECT_EQ(tmq_dal_get_kind47_entry(s.cell, 2, 1, &x, nullptr), 200);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(tmq_dal_get_kind47_entry(s.cell, 2, 2, nullptr, nullptr), 300);
  // No kind-47 block: -1 for both.
  const int32_t other = tmq_dal_cell_id_at(2, s.rect[2] + 10, s.rect[1] + 10, nullptr);
  EXPECT_EQ(tmq_dal_get_kind47_value(other, 2), -1);
  EXPECT_EQ(tmq_dal_get_kind47_entry(other, 2, 0, &x, &y), -1);
  EXPECT_EQ(x, -1);
  s.expect_nothing_held();
}

TEST(SideTables, Kind48TollIds) {
  Store s;
  fx::SideCell cell;
  cell.rect = s.rect;
  cell.layer = 48;
  cell.link_count = 5;
  cell.records = {fx::toll_record(1, 11, 12, 13), fx::toll_record(3, 31, 0, -1), fx::toll_record(4, 41, 42, 43)};
  // Link 2 has none; link 4's element names link 1's record; link 5 one beyond the group.
  cell.table = {0, 1, 0, 2, 1, 4};
  s.put(s.cell, 48, fx::write_side_cell(cell).bytes);
  struct Case {
    int link;
    int32_t first, second, third;
  } cases[] = {{1, 11, 12, 13}, {3, 31, 0, -1}, {4, 41, 42, 43}, {2, -1, -1, -1},
               {5, -1, -1, -1}, {0, -1, -1, -1}, {6, -1, -1, -1}, {100, -1, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    int32_t b = 7, t = 7;
    EXPECT_EQ(tmq_dal_get_kind48_entry(s.cell, c.link, &b, &t), c.first);
    EXPECT_EQ(b, c.second);
    EXPECT_EQ(t, c.third);
  }
  EXPECT_EQ(tmq_dal_get_kind48_entry(s.cell, 4, nullptr, nullptr), 41);
  int32_t t = 0;
  EXPECT_EQ(tmq_dal_get_kind48_entry(s.cell, 1, nullptr, &t), 11);
  EXPECT_EQ(t, 13);
  const int32_t other = tmq_dal_cell_id_at(2, s.rect[2] + 10, s.rect[1] + 10, nullptr);
  int32_t b = 0;
  t = 0;
  EXPECT_EQ(tmq_dal_get_kind48_entry(other, 1, &b, &t), -1);
  EXPECT_EQ(b, -1);
  EXPECT_EQ(t, -1);
  s.expect_nothing_held();
}

TEST(SideTables, BrokenCellsAreNeverReadPastTheirBlock) {
  Store s;
  struct Case {
    const char* what;
    std::optional<int32_t> group_count;
    size_t cut;
  } cases[] = {
      {"record count far past the block", 100000, 0},
      {"negative record count", -3, 0},
      {"table cut short", std::nullopt, 6},
  };
  // Each case in a cell of its own.
  const int32_t ids[3] = {s.cell, tmq_dal_cell_id_at(2, s.rect[2] + 10, s.rect[1] + 10, nullptr),
                          tmq_dal_cell_id_at(2, s.rect[0] + 10, s.rect[3] + 10, nullptr)};
  ASSERT_NE(ids[1], ids[0]);
  ASSERT_NE(ids[2], ids[0]);
  for (size_t ci = 0; ci < 3; ++ci) {
    const Case& c = cases[ci];
    const int32_t id = ids[ci];
    SCOPED_TRACE(c.what);
    for (int32_t layer : {47, 48}) {
      fx::SideCell cell;
      cell.rect = s.rect;
      cell.layer = layer;
      cell.link_count = 3;
      cell.records = {fx::chain_record(1, 10, 1, 0, 0, 0), fx::chain_record(3, 30, 1, 0, 0, 0)};
      cell.group_count = c.group_count;
      cell.cut = c.cut;
      s.put(id, layer, fx::write_side_cell(cell).bytes);
      for (int link = 1; link <= 4; ++link) {
        int32_t x = 0, y = 0, b = 0, t = 0;
        const bool last = c.cut > 0 && link == 3;  // its element is cut off
        if (layer == 47) {
          EXPECT_EQ(tmq_dal_get_kind47_value(id, link), c.group_count || last || link != 1 ? 0 : 1) << link;
          EXPECT_EQ(tmq_dal_get_kind47_entry(id, link, 0, &x, &y), c.group_count || last || link == 2 || link == 4 ? -1 : link * 10) << link;
        } else {
          EXPECT_EQ(tmq_dal_get_kind48_entry(id, link, &b, &t), c.group_count || last || link == 2 || link == 4 ? -1 : link * 10) << link;
        }
      }
    }
    s.expect_nothing_held();
  }
}

// ---- "TRPOLYCY" ----

void write_policy_table(const std::string& dir, const std::map<int32_t, std::string>& rows) {
  std::vector<TmqCdtColumn> cols = {dal_test::column(8, 4, "PolicyId"), dal_test::column(6, 8, "Policy")};
  auto p = dal_test::params(dir + "/", "TRPOLYCY", 1000, cols, 4);
  dal_test::WorkArea wa(tmq_cdt_get_work_size(1000, p.row_size, 4));
  ASSERT_EQ(tmq_cdt_create_named(&p, wa.data(), wa.size), 0);
  for (const auto& [id, blob] : rows) {
    uint8_t k[4];
    wr_i32(k, id);
    ASSERT_NE(tmq_cdt_find_or_insert(wa.table(), k), nullptr);
    if (!blob.empty()) {
      ASSERT_GT(tmq_cdt_set_column(wa.table(), 1, blob.data(), static_cast<int32_t>(blob.size())), 0);
    }
  }
  ASSERT_EQ(tmq_cdt_close(wa.table()), 0);
}

struct Policy : ::testing::Test {
  void TearDown() override { tmq_dal_close_trpolicy(); }
};

TEST_F(Policy, BlobsByIdWithTheirLengths) {
  const std::string dir = engine_test::fresh_dir("policy");
  const std::string blob(300, 'p');
  write_policy_table(dir, {{7, blob}, {-2, "neg"}, {20140722, std::string(1, 'z')}, {9, ""}});
  engine_test::Engine e(dir, 4 << 20);
  tmq_dal_open_data_set(e.work);

  int32_t size = 0;
  EXPECT_EQ(tmq_dal_lookup_trpolicy(7, nullptr, &size), 0);
  EXPECT_EQ(size, 300);
  EXPECT_EQ(tmq_dal_lookup_trpolicy(7, nullptr, nullptr), 0);
  std::vector<char> buf(400, '#');
  size = 300;
  ASSERT_EQ(tmq_dal_lookup_trpolicy(7, buf.data(), &size), 0);
  EXPECT_EQ(size, 300);
  EXPECT_EQ(std::string(buf.data(), 300), blob);
  EXPECT_EQ(buf[300], '#');
  size = 299;  // one byte short
  buf.assign(400, '#');
  EXPECT_EQ(tmq_dal_lookup_trpolicy(7, buf.data(), &size), 208);
  EXPECT_EQ(size, 300);
  EXPECT_EQ(buf[0], '#');
  // Without a size the buffer's room is unknown: any non-empty blob is too big.
  EXPECT_EQ(tmq_dal_lookup_trpolicy(7, buf.data(), nullptr), 208);
  EXPECT_EQ(tmq_dal_lookup_trpolicy(-2, buf.data(), nullptr), 208);
  size = 3;
  ASSERT_EQ(tmq_dal_lookup_trpolicy(-2, buf.data(), &size), 0);
  EXPECT_EQ(std::string(buf.data(), 3), "neg");
  // An empty blob.
  size = 16;
  EXPECT_EQ(tmq_dal_lookup_trpolicy(9, buf.data(), &size), 0);
  EXPECT_EQ(size, 0);
  // Bad sizes with a buffer; sizes without a buffer are not checked.
  for (int32_t bad : {0, -1, 20140723}) {
    size = bad;
    EXPECT_EQ(tmq_dal_lookup_trpolicy(7, buf.data(), &size), 210) << bad;
  }
  size = 20140722;
  EXPECT_EQ(tmq_dal_lookup_trpolicy(20140722, buf.data(), &size), 0);
  EXPECT_EQ(size, 1);
  EXPECT_EQ(buf[0], 'z');
  size = 0;
  EXPECT_EQ(tmq_dal_lookup_trpolicy(7, nullptr, &size), 0);
  // An id without a row.
  size = 50;
  EXPECT_EQ(tmq_dal_lookup_trpolicy(8, buf.data(), &size), 205);
  EXPECT_EQ(size, 0);
}

TEST_F(Policy, MissingTableAndAFailedOpenAreNotRetried) {
  const std::string dir = engine_test::fresh_dir("nopolicy");
  engine_test::Engine e(dir, 4 << 20);
  tmq_dal_open_data_set(e.work);
  int32_t size = 5;
  EXPECT_EQ(tmq_dal_lookup_trpolicy(7, nullptr, &size), 205);
  EXPECT_EQ(size, 0);
  // The table appearing later is not looked for again ...
  write_policy_table(dir, {{7, "seven"}});
  EXPECT_EQ(tmq_dal_lookup_trpolicy(7, nullptr, &size), 205);
  // ... until the table is closed (the data set closes).
  tmq_dal_close_trpolicy();
  EXPECT_EQ(tmq_dal_lookup_trpolicy(7, nullptr, &size), 0);
  EXPECT_EQ(size, 5);

  // Damaged index file: the open fails and stays failed.
  tmq_dal_close_trpolicy();
  std::vector<uint8_t> cdx = dal_test::read_file(dir + "/TRPOLYCY.CDX");
  ASSERT_GT(cdx.size(), 64u);
  for (size_t i = 0; i < 64; ++i) cdx[i] ^= 0xA5;
  dal_test::write_file(dir + "/TRPOLYCY.CDX", cdx);
  EXPECT_EQ(tmq_dal_lookup_trpolicy(7, nullptr, &size), 205);
  EXPECT_EQ(tmq_dal_lookup_trpolicy(7, nullptr, &size), 205);
}

TEST_F(Policy, ARootEndingWithItsSeparatorGetsNoSecondOne) {
  // A doubled separator sends the file layer from its quicker look (one
  // look at the path as it stands) to the walk through each component.
  const std::string dir = engine_test::fresh_dir("policy_sep");
  write_policy_table(dir, {{3, "three"}});
  for (const std::string& root : {dir, dir + "/"}) {
    engine_test::Engine e(root, 4 << 20);
    tmq_dal_open_data_set(e.work);
    EXPECT_EQ(tmq_dal_trpolicy_path(e.work), dir + "/TRPOLYCY") << root;
    int32_t size = 0;
    EXPECT_EQ(tmq_dal_lookup_trpolicy(3, nullptr, &size), 0) << root;
    EXPECT_EQ(size, 5) << root;
    tmq_dal_close_trpolicy();
  }
}

TEST_F(Policy, AnotherDataSetLooksForItsOwnTable) {
  const std::string a = engine_test::fresh_dir("policy_a"), b = engine_test::fresh_dir("policy_b");
  write_policy_table(a, {{1, "from a"}});
  write_policy_table(b, {{1, "from set b"}});
  int32_t size = 0;
  {
    engine_test::Engine e(a, 4 << 20);
    tmq_dal_open_data_set(e.work);
    EXPECT_EQ(tmq_dal_lookup_trpolicy(1, nullptr, &size), 0);
    EXPECT_EQ(size, 6);
  }
  engine_test::Engine e(b, 4 << 20);
  tmq_dal_open_data_set(e.work);
  EXPECT_EQ(tmq_dal_lookup_trpolicy(1, nullptr, &size), 0);
  EXPECT_EQ(size, 10);
}

// ---- data-set flag ----

TEST(SideTables, NavirdShortFlag) {
  engine_test::Engine e(engine_test::fresh_dir("rdex"), 4 << 20);
  EXPECT_EQ(tmq_dal_uses_navird_s(), 0);
  e.work->rdex_short = 1;
  EXPECT_EQ(tmq_dal_uses_navird_s(), 1);
  tmq_dal_set_current(nullptr);
  EXPECT_EQ(tmq_dal_uses_navird_s(), 0);
  tmq_dal_set_current(e.work);
}

// ---- filtered nearest link on hand-built cells ----

constexpr int32_t kPx = 407700000, kPy = 83100000;

// What the filter saw.
struct FilterLog {
  std::vector<std::array<uint32_t, 3>> entries;
  int32_t a = 0, b = 0;
  std::set<uint32_t> rejected_word2;  // links whose network word 2 is listed are rejected
};
FilterLog g_log;

int logging_filter(int32_t a, int32_t b, const TmqLinkNet* net) {
  g_log.a = a, g_log.b = b;
  g_log.entries.push_back({net->word[0], net->word[1], net->word[2]});
  return g_log.rejected_word2.count(net->word[2]) ? 0 : 1;
}

struct NearEx : ::testing::Test {
  engine_test::Engine engine{"/nowhere", 4 << 20};
  road_fixture::Cell a;
  double sx = 0, sy = 0;
  int32_t px = 0, py = 0;

  void SetUp() override {
    g_log = FilterLog{};
    road_data::place_cell(a, 1, kPx, kPy);
    px = a.x0 + (a.x1 - a.x0) / 2;
    py = a.y0 + (a.y1 - a.y0) / 2;
    ASSERT_EQ(tmq_geo_LatScaleD(px, py, &sx, &sy), 0);
  }
  void TearDown() override { road_fixture::remove(); }

  int32_t mx(double metres) const { return static_cast<int32_t>(std::lround(metres / sx)); }
  int32_t my(double metres) const { return static_cast<int32_t>(std::lround(metres / sy)); }
  static uint16_t enc_x(int32_t v, int32_t origin) {
    return static_cast<uint16_t>(std::lround((static_cast<double>(v) - origin) * (1 << 13) / 14062.0));
  }
  static uint16_t enc_y(int32_t v, int32_t origin) {
    return static_cast<uint16_t>(std::lround((static_cast<double>(v) - origin) * (1 << 13) / 9375.0));
  }
  // An east-west road `north` metres north of the point, 200 m long; its
  // network word 2 is `word2`.
  road_fixture::Link& east_west(double north, uint32_t word2, uint32_t flags = 0x10) {
    const int32_t x1 = px - mx(100), x2 = px + mx(100), y = py + my(north);
    const int16_t s = a.add_node(x1, y), e = a.add_node(x2, y);
    road_fixture::Link& l = a.add_link(s, e, static_cast<int32_t>(a.links.size() + 1), 0, 0);
    l.flags = flags;
    l.points = {{enc_x(x1, a.x0), enc_y(y, a.y0)}, {enc_x(x2, a.x0), enc_y(y, a.y0)}};
    l.net[0] = 0x100 + static_cast<uint32_t>(a.links.size());
    l.net[1] = 0x20000 + static_cast<uint32_t>(a.links.size());
    l.net[2] = word2;
    return l;
  }
};

TEST_F(NearEx, FilterRejectsAndSeesTheNetworkEntry) {
  east_west(5, 0x1000, 0x30);  // link 1: level code 3, never offered
  east_west(8, 2u << 4);       // link 2: network value 2, kept by this search
  east_west(12, 0x2000);       // link 3
  east_west(-30, 0x3000);      // link 4
  road_fixture::install({a});
  const int32_t d = static_cast<int32_t>(1000 / sx);
  int16_t link = 0;
  int32_t cell = 0;
  // Without a filter the network value rule is not applied: link 2.
  ASSERT_EQ(tmq_dal_find_link_near_ex(1, px, py, d, 0, 0, nullptr, &link, &cell), 0);
  EXPECT_EQ(link, 2);
  EXPECT_EQ(cell, a.id);
  ASSERT_EQ(tmq_dal_find_link_near(1, px, py, d, &link, &cell), 0);
  EXPECT_EQ(link, 3);  // the unfiltered search skips it

  struct Case {
    std::set<uint32_t> rejected;
    int want;  // -1 none
  } cases[] = {{{}, 2}, {{2u << 4}, 3}, {{2u << 4, 0x2000}, 4}, {{2u << 4, 0x2000, 0x3000}, -1}};
  for (const Case& c : cases) {
    g_log = FilterLog{};
    g_log.rejected_word2 = c.rejected;
    const int rc = tmq_dal_find_link_near_ex(1, px, py, d, 41, -42, logging_filter, &link, &cell);
    EXPECT_EQ(rc, c.want < 0 ? 1 : 0);
    EXPECT_EQ(link, c.want);
    EXPECT_EQ(cell, c.want < 0 ? -1 : a.id);
    EXPECT_EQ(g_log.a, 41);
    EXPECT_EQ(g_log.b, -42);
    ASSERT_FALSE(g_log.entries.empty());
    for (const auto& w : g_log.entries) {
      EXPECT_NE(w[2], 0x1000u) << "a level-3 link was offered";
      // The whole entry of the offered link.
      const uint32_t k = w[0] - 0x100;
      ASSERT_GE(k, 2u);
      ASSERT_LE(k, 4u);
      EXPECT_EQ(w[1], 0x20000 + k);
      EXPECT_EQ(w[2], a.links[k - 1].net[2]);
    }
  }
}

TEST_F(NearEx, SingleRadiusKindsAndArguments) {
  east_west(11, 0, 0x10 | 0x40);  // a marked road beyond 10 metres: fallback only
  road_fixture::install({a});
  int16_t link = 0;
  int32_t cell = 0;
  int kind = -1;
  ASSERT_EQ(tmq_dal_find_link_near_ex_once(1, px, py, static_cast<int32_t>(200 / sx), 0, 0, nullptr, &link, &cell, &kind), 0);
  EXPECT_EQ(link, 1);
  EXPECT_EQ(kind, 1);
  // The level is taken as 16 bits.
  ASSERT_EQ(tmq_dal_find_link_near_ex_once(0x10001, px, py, static_cast<int32_t>(200 / sx), 0, 0, nullptr, &link, &cell, &kind), 0);
  EXPECT_EQ(link, 1);
  // Rejected by the filter: nothing.
  g_log.rejected_word2 = {0};
  EXPECT_EQ(tmq_dal_find_link_near_ex_once(1, px, py, static_cast<int32_t>(200 / sx), 0, 0, logging_filter, &link, &cell, &kind), 1);
  EXPECT_EQ(link, -1);
  EXPECT_EQ(cell, -1);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(tmq_dal_find_link_near_ex_once(1, px, py, -1, 0, 0, nullptr, &link, &cell, &kind), kTmqDalBadArgument);
  EXPECT_EQ(tmq_dal_find_link_near_ex(1, px, py, -64, 0, 0, nullptr, &link, &cell), kTmqDalBadArgument);
  // The marked road found only as fallback is still returned by the growing search.
  ASSERT_EQ(tmq_dal_find_link_near_ex(1, px, py, static_cast<int32_t>(640 / sx), 0, 0, nullptr, &link, &cell), 0);
  EXPECT_EQ(link, 1);
  // No memory for the work buffer.
  std::vector<void*> taken;
  for (int32_t size = 1 << 20; size >= 16; size /= 2)
    while (void* p = tmq_dal_alloc(size)) taken.push_back(p);
  EXPECT_EQ(tmq_dal_find_link_near_ex_once(1, px, py, 5000, 0, 0, nullptr, &link, &cell, &kind), kTmqDalNoMemory);
  EXPECT_EQ(tmq_dal_find_link_near_ex(1, px, py, 5000, 0, 0, nullptr, &link, &cell), kTmqDalNoMemory);
  for (void* p : taken) tmq_dal_free(p);
  road_fixture::remove();
  EXPECT_EQ(tmq_dal_find_link_near_ex(1, px, py, 10000, 0, 0, nullptr, &link, &cell), 1);
}

TEST_F(NearEx, CellsWithoutNetworkDataAreSkipped) {
  east_west(20, 0);
  // Only the display block: a road-record cell (request kind 5) but no road cell.
  auto blocks = road_fixture::build_blocks(a);
  road_fixture::install_blocks({{{a.id, 2}, blocks.at(2)}});
  const int32_t d = static_cast<int32_t>(1000 / sx);
  int16_t link = 0;
  int32_t cell = 0;
  ASSERT_EQ(tmq_dal_find_link_near(1, px, py, d, &link, &cell), 0);  // through request kind 5
  EXPECT_EQ(link, 1);
  EXPECT_EQ(tmq_dal_find_link_near_ex(1, px, py, d, 0, 0, nullptr, &link, &cell), 1);
  EXPECT_EQ(link, -1);
  road_fixture::install({a});
  ASSERT_EQ(tmq_dal_find_link_near_ex(1, px, py, d, 0, 0, nullptr, &link, &cell), 0);
  EXPECT_EQ(link, 1);
}

// ---- record groups of a hand-built display cell ----

TEST(RecordGroups, EmptyAndNegativeGroupsHoldNoRecord) {
  engine_test::Engine engine{"/nowhere", 4 << 20};
  const int32_t id = tmq_dal_cell_id_at(1, kPx, kPy, nullptr);
  int32_t x0, y0, x1, y1;
  tmq_dal_cell_rect(id, &x0, &y0, &x1, &y1);
  // Header, then five group entries right behind it: (id, record count).
  namespace cb = cell_block;
  const std::vector<std::pair<int32_t, int32_t>> groups = {{111, 0}, {222, 2}, {333, -4}, {444, 1}, {555, 0}};
  const size_t records = cb::kHeaderSize + cb::kGroupEntrySize * groups.size();
  std::vector<uint8_t> b(records + 3 * 24, 0);
  uint8_t* rect = b.data() + cb::kRect;
  wr_i32(rect, x0), wr_i32(rect + 4, y0), wr_i32(rect + 8, x1), wr_i32(rect + 12, y1);
  wr_i16(b.data() + cb::kGroupCount, static_cast<int16_t>(groups.size()));
  wr_i16(b.data() + cb::kItemCount, 4);  // one more record than the groups hold
  b[cb::kLayer] = 2;
  wr_i16(b.data() + cb::kGroupTable, static_cast<int16_t>(cb::kHeaderSize));
  for (size_t g = 0; g < groups.size(); ++g) {
    uint8_t* e = b.data() + cb::kHeaderSize + cb::kGroupEntrySize * g;
    wr_i32(e + cb::kGroupId, groups[g].first);
    wr_i16(e + cb::kGroupCode, 5);
    wr_i32(e + cb::kGroupRecords, groups[g].second);
    wr_i32(e + cb::kGroupFirst, static_cast<int32_t>(records));
  }
  road_fixture::install_blocks({{{id, 2}, b}});
  struct Case {
    int32_t record, group;
  } cases[] = {{0, -1}, {1, 222}, {2, 222}, {3, 444}, {4, -1}, {5, -1}, {-1, -1}};
  for (const Case& c : cases) EXPECT_EQ(tmq_dal_get_record_group_id(id, c.record), c.group) << c.record;
  // A group table cut by the block's end.
  b.resize(cell_block::kHeaderSize + cell_block::kGroupEntrySize * 2 + 10);
  road_fixture::install_blocks({{{id, 2}, b}});
  EXPECT_EQ(tmq_dal_get_record_group_id(id, 2), 222);
  EXPECT_EQ(tmq_dal_get_record_group_id(id, 3), -1);
  road_fixture::remove();
  EXPECT_EQ(tmq_dal_get_record_group_id(id, 1), -1);
  road_data::expect_nothing_held(engine.work);
}

// ---- compiled data sets ----

#ifdef NAVI_HAVE_MAPC

// The road-record fields the reference reads.
constexpr size_t kRoadRecordLink = 0;    // int16
constexpr size_t kRoadRecordFlags = 12;  // uint32

struct RefLink {
  int32_t cell = 0;
  int link = 0;
  uint32_t flags = 0;
  std::array<uint32_t, 3> net{};
  std::vector<int32_t> pts;
};

struct RefNet {
  std::vector<RefLink> links;
  std::set<int32_t> cells;
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  void read_cell(int32_t id, const TmqDalCell& c, const TmqRoadCell& rc) {
    for (int32_t l = 1; l <= rc.link_count; ++l) {
      const uint8_t* rec = tmq_dal_road_record(&rc, l);
      const uint8_t* net = tmq_dal_link_net(&rc, l);
      ASSERT_NE(rec, nullptr);
      ASSERT_NE(net, nullptr);
      RefLink r;
      r.cell = id;
      r.link = rd_i16(rec + kRoadRecordLink);
      r.flags = rd_u32(rec + kRoadRecordFlags);
      const uint8_t* own = tmq_dal_link_net(&rc, r.link);
      ASSERT_NE(own, nullptr);
      for (size_t k = 0; k < r.net.size(); ++k) r.net[k] = rd_u32(own + 4 * k);  // the entry's three words
      road_data::link_points(c, rc, l, &r.pts);
      if (::testing::Test::HasFatalFailure()) break;
      links.push_back(std::move(r));
    }
  }

  void read(const mapc::MapModel& model) {
    const road_data::Box box = road_data::model_box(model);
    x0 = box.x0, y0 = box.y0, x1 = box.x1, y1 = box.y1;
    // Level-1 cells without road data of their own are searched through their level-2 parent.
    road_data::for_each_road_cell(box,
                                  [&](int32_t id, const TmqDalCell& c, const TmqRoadCell& rc) { read_cell(id, c, rc); });
  }

  // Metres from the point to the link's shape.
  static double metres(int32_t x, int32_t y, const RefLink& l, int32_t kx, int32_t ky) {
    return road_data::metres_to_shape(x, y, l.pts, kx, ky);
  }
};

// Accepts a link unless its length field (network word 1 bits 5-23) is
// congruent to value A modulo value B.
bool accepts(int32_t a, int32_t b, uint32_t word1) {
  return static_cast<int32_t>(((word1 & 0xFFFFFF) >> 5) % static_cast<uint32_t>(b)) != a;
}
int length_filter(int32_t a, int32_t b, const TmqLinkNet* net) { return accepts(a, b, net->word[1]) ? 1 : 0; }

void check_data_set(const mapc::MapModel& source, const std::string& tag, size_t max_road_records, size_t samples) {
  // The brute force knows no special roads: tunnels (which the searches take
  // only within 10 m, as a special kind) are compiled as plain roads here.
  mapc::MapModel model = source;
  for (mapc::Road& r : model.roads) r.tunnel = false;
  const std::string dir = road_data::compile_network(model, tag, max_road_records);
  ASSERT_FALSE(::testing::Test::HasFailure());
  engine_test::Engine e(dir, 48 << 20);
  RefNet net;
  net.read(model);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  ASSERT_GT(net.links.size(), 0u);
  // Links the search can never take in these data sets are not expected.
  for (const RefLink& l : net.links) ASSERT_EQ((l.flags >> 6) & 0x3F, 0u) << "marked or special road in the data";

  std::mt19937 rng(20261218);
  std::uniform_int_distribution<int64_t> ux(net.x0, net.x1), uy(net.y0, net.y1);
  std::uniform_int_distribution<size_t> pick(0, net.links.size() - 1);
  std::uniform_int_distribution<int32_t> near(-20000, 20000);
  constexpr int32_t kLimit = 500;
  size_t found = 0, rejected_nearest = 0, same_as_plain = 0;
  for (size_t i = 0; i < samples; ++i) {
    int32_t x = static_cast<int32_t>(ux(rng)), y = static_cast<int32_t>(uy(rng));
    if (i % 2) {
      const RefLink& l = net.links[pick(rng)];
      x = l.pts[0] + near(rng), y = l.pts[1] + near(rng);
    }
    double sx, sy;
    ASSERT_EQ(tmq_geo_LatScaleD(x, y, &sx, &sy), 0);
    const int32_t kx = static_cast<int32_t>(1024.0 / sx), ky = static_cast<int32_t>(1024.0 / sy);
    const int32_t a = static_cast<int32_t>(i % 3), b = 3;
    std::map<std::pair<int32_t, int>, const RefLink*> by_key;
    double best_all = 1e18, best_ok = 1e18;
    for (const RefLink& l : net.links) {
      by_key[{l.cell, l.link}] = &l;
      if (((l.flags >> 4) & 3) == 3) continue;
      const double m = RefNet::metres(x, y, l, kx, ky);
      best_all = std::min(best_all, m);
      if (accepts(a, b, l.net[1])) best_ok = std::min(best_ok, m);
    }
    const int32_t d = static_cast<int32_t>(kLimit / sx);
    int16_t link = 0;
    int32_t cell = 0;
    const int rc = tmq_dal_find_link_near_ex(1, x, y, d, a, b, length_filter, &link, &cell);
    if (best_ok < kLimit - 20) {
      ASSERT_EQ(rc, 0) << x << "," << y << " nearest accepted " << best_ok;
      ASSERT_TRUE(by_key.count({cell, link})) << cell << "/" << link;
      const RefLink& got = *by_key.at({cell, link});
      EXPECT_TRUE(accepts(a, b, got.net[1])) << "a rejected link was returned";
      EXPECT_LE(RefNet::metres(x, y, got, kx, ky), best_ok + 2.0) << x << "," << y;
      ++found;
      if (best_ok > best_all + 2.0) ++rejected_nearest;
    } else if (best_ok > kLimit + 20) {
      EXPECT_EQ(rc, 1) << x << "," << y;
      EXPECT_EQ(link, -1);
      EXPECT_EQ(cell, -1);
    }
    // Without a filter: as the unfiltered search wherever the network-value
    // rule does not decide.
    int16_t l1 = 0, l2 = 0;
    int32_t c1 = 0, c2 = 0;
    const int r1 = tmq_dal_find_link_near_ex(1, x, y, d, 0, 0, nullptr, &l1, &c1);
    const int r2 = tmq_dal_find_link_near(1, x, y, d, &l2, &c2);
    bool value_rule = false;
    for (const RefLink& l : net.links) {
      const uint32_t v = (l.net[2] >> 4) & 0xF;
      if ((v == 2 || v == 4) && RefNet::metres(x, y, l, kx, ky) < kLimit + 20) value_rule = true;
    }
    if (!value_rule) {
      EXPECT_EQ(r1, r2) << x << "," << y;
      EXPECT_EQ(l1, l2) << x << "," << y;
      EXPECT_EQ(c1, c2) << x << "," << y;
      ++same_as_plain;
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
  std::printf("%s: %zu links; %zu points: %zu found by the filtered search, %zu past a rejected nearer link; %zu "
              "compared with the unfiltered search\n",
              tag.c_str(), net.links.size(), samples, found, rejected_nearest, same_as_plain);
  EXPECT_GT(found, samples / 4);
  EXPECT_GT(rejected_nearest, 0u);
  EXPECT_GT(same_as_plain, samples / 2);
  road_data::expect_nothing_held(e.work);
}

TEST(NearExData, SyntheticTown) { check_data_set(mapc::make_synthetic_town(1), "nearex_town", 0, 300); }
TEST(NearExData, DenseSyntheticTown) { check_data_set(mapc::make_synthetic_town(1), "nearex_town_dense", 6, 300); }

TEST(NearExData, Monaco) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  mapc::MapModel model;
  ASSERT_NO_FATAL_FAILURE(road_data::read_monaco(&model));
  check_data_set(model, "nearex_monaco", 0, 300);
}

// Record-group ids of the display records of compiled cells, against the
// writer's own blocks read from the format description.
TEST(RecordGroups, IdsOfCompiledDisplayCells) {
  const std::string dir = engine_test::fresh_dir("groups");
  engine_test::Town town;
  ASSERT_TRUE(town.write(dir));
  engine_test::Engine e(dir, 32 << 20);
  size_t cells = 0, multi = 0;
  for (const auto& [key, blocks] : town.cells) {
    auto it = blocks.layers.find(2);
    if (it == blocks.layers.end() || it->second.size() < 52) continue;
    const std::vector<uint8_t>& raw = it->second;
    const int32_t id = engine_test::Town::id_of(key);
    const int groups = rd_i16(raw.data() + 40);
    const int records = rd_i16(raw.data() + 42);
    const int table = rd_i16(raw.data() + 46);
    std::vector<int32_t> want(1, -1);  // record numbers from 1
    for (int g = 0; g < groups; ++g) {
      const uint8_t* entry = raw.data() + table + 20 * g;
      for (int32_t k = 0; k < rd_i32(entry + 8); ++k) want.push_back(rd_i32(entry));
    }
    SCOPED_TRACE(id);
    EXPECT_EQ(tmq_dal_get_record_group_id(id, 0), -1);
    EXPECT_EQ(tmq_dal_get_record_group_id(id, -1), -1);
    EXPECT_EQ(tmq_dal_get_record_group_id(id, records + 1), -1);
    for (int r = 1; r <= records; ++r) {
      const int32_t expect = static_cast<size_t>(r) < want.size() ? want[static_cast<size_t>(r)] : -1;
      ASSERT_EQ(tmq_dal_get_record_group_id(id, r), expect) << r;
    }
    ++cells;
    if (groups > 1) ++multi;
  }
  EXPECT_GT(cells, 0u);
  EXPECT_GT(multi, 0u);
  EXPECT_EQ(tmq_dal_get_record_group_id(tmq_dal_cell_id_at(2, 10, 10, nullptr), 1), -1);
  road_data::expect_nothing_held(e.work);
}

#endif  // NAVI_HAVE_MAPC

}  // namespace
