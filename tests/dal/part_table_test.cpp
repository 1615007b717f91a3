#include <gtest/gtest.h>

#include <cstring>

#include "util/byte_io.h"
#include "support/map_format_fields.h"
#include "dal/base/grid.h"
#include "dal/data_path/part_table.h"
#include "table_test_util.h"

using namespace dal_test;

namespace {

std::vector<uint8_t> part_file(int32_t count, int parts_with_data) {
  namespace pf = test_fields::part_file;
  std::vector<uint8_t> f(kTmqPartHeaderSize, 0);
  wr_i32(&f[pf::kCount], count);
  std::memcpy(&f[pf::kName], "Test Region", 11);
  int32_t unit = 0;
  for (int i = 0; i < 32; ++i) {
    uint8_t* part = &f[pf::kRecords + i * pf::kRecordSize];
    wr_i32(part + pf::kId, 110000 + i);
    if (i < parts_with_data) {
      wr_i32(part + pf::kFirstItem, unit);
      wr_i32(part + pf::kItemCount, 5);
      unit += 5;
    }
  }
  for (int32_t b = 0; b < unit * 8; ++b) f.push_back(static_cast<uint8_t>(b));
  return f;
}

TEST(PartTable, CountsIdsAndData) {
  std::string dir = fresh_dir("parts");
  write_file(dir + "navipart.qvd", part_file(40, 3));
  TmqDalState s;
  s.base_folder = dir.c_str();
  char name[300];
  EXPECT_EQ(tmq_dal_load_part_table(&s, name, sizeof name), 40);
  EXPECT_STREQ(name, "Test Region");
  EXPECT_EQ(s.part_ids[31], 110031);
  int32_t id, size;
  EXPECT_EQ(tmq_dal_get_part_entry(&s, 2, &id, &size), 0);
  EXPECT_EQ(id, 110002);
  EXPECT_EQ(size, 5);
  EXPECT_EQ(tmq_dal_get_part_entry(&s, -1, &id, &size), 213);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(size, -1);
  // Records past the 32 of the header do not exist, whatever the count says.
  EXPECT_EQ(tmq_dal_get_part_entry(&s, 35, &id, &size), 213);
  uint8_t buf[40];
  std::memset(buf, 0xEE, sizeof buf);
  EXPECT_EQ(tmq_dal_read_part_data(&s, 1, buf, 2), 208);
  EXPECT_EQ(buf[0], 40);  // part 1 starts at unit 5 = byte 40 of the data
  EXPECT_EQ(buf[15], 55);
  EXPECT_EQ(buf[16], 0xEE);
  EXPECT_EQ(tmq_dal_read_part_data(&s, 1, buf, 5), 0);
  EXPECT_EQ(tmq_dal_read_part_data(&s, 1, nullptr, 5), 210);
  EXPECT_EQ(tmq_dal_read_part_data(&s, 1, buf, 0), 210);
  EXPECT_EQ(tmq_dal_read_part_data(&s, 9, buf, 5), 0);  // a part without data
  auto bad = part_file(40, 3);
  namespace pf = test_fields::part_file;
  uint8_t* tenth = &bad[pf::kRecords + 10 * pf::kRecordSize];
  wr_i32(tenth + pf::kFirstItem, 100000);
  wr_i32(tenth + pf::kItemCount, 1);
  write_file(dir + "navipart.qvd", bad);
  EXPECT_EQ(tmq_dal_read_part_data(&s, 10, buf, 5), 213);  // data area past the end of the file
  char small[8];
  EXPECT_EQ(tmq_dal_load_part_table(&s, small, sizeof small), 40);
  EXPECT_STREQ(small, "Test R");
}

TEST(PartTable, MissingFileIsRemembered) {
  std::string dir = fresh_dir("noparts");
  TmqDalState s;
  s.base_folder = dir.c_str();
  EXPECT_EQ(tmq_dal_load_part_table(&s, nullptr, 0), 0);
  EXPECT_EQ(s.part_missing, 1);
  write_file(dir + "NAVIPART.QVD", part_file(2, 1));
  EXPECT_EQ(tmq_dal_load_part_table(&s, nullptr, 0), 0);
  int32_t id;
  EXPECT_EQ(tmq_dal_get_part_entry(&s, 0, &id, nullptr), 213);
  // A truncated header reads as missing.
  TmqDalState t;
  std::string dir2 = fresh_dir("shortparts");
  t.base_folder = dir2.c_str();
  auto f = part_file(2, 1);
  f.resize(500);
  write_file(dir2 + "NAVIPART.QVD", f);
  EXPECT_EQ(tmq_dal_load_part_table(&t, nullptr, 0), 0);
}

struct Provided {
  static inline int calls = 0;
  static inline uint8_t road[64] = {};
  static inline uint8_t plain[16] = {};
  static void provide(int32_t, int32_t layer, const uint8_t** block, int32_t* size) {
    ++calls;
    if (layer == 3 || layer == 5) {
      road[test_fields::block::kHasExtended] = 1;
      *block = road;
      *size = sizeof road;
    } else if (layer == 2 || layer == 6 || layer == 38) {
      *block = plain;
      *size = sizeof plain;
    } else {
      *block = nullptr;
      *size = 0;
    }
  }
  static inline uint8_t slot[kTmqDalCellSlotSize] = {};
  static inline int stores = 0;
  static int store(int32_t, int32_t, uint8_t** out, int32_t size) {
    ++stores;
    if (size != kTmqDalCellSlotSize) return 1;
    *out = slot;
    return 0;
  }
};

TEST(OutsideProvider, FillsDescriptors) {
  TmqDalState s;
  s.cell_provider = Provided::provide;
  TmqDalCell cell;
  EXPECT_EQ(tmq_dal_get_cell_from_provider(&s, 0, 2, &cell), 210);
  EXPECT_EQ(tmq_dal_get_cell_from_provider(&s, -1, 2, &cell), 210);
  int32_t id2 = tmq_dal_point_to_cell_shifted(2, 1000000, 2000000);
  ASSERT_EQ(tmq_dal_get_cell_from_provider(&s, id2, 3, &cell), 0);
  EXPECT_EQ(cell.data, Provided::plain);
  EXPECT_EQ(cell.level, 2);
  EXPECT_EQ(cell.x_step, 14062);
  EXPECT_EQ(cell.shift, 11);
  int32_t minx, miny, maxx, maxy;
  tmq_dal_cell_to_rect_shifted(id2, &minx, &miny, &maxx, &maxy);
  EXPECT_EQ(cell.x0, minx);
  EXPECT_EQ(cell.y1, maxy);
  // Kind 6 at level 2: road block with its secondaries.
  ASSERT_EQ(tmq_dal_get_cell_from_provider(&s, id2, 6, &cell), 0);
  // The display block (layer 2) is the cell's data, the network block (layer 3)
  // the second block and the topology block (layer 5) the third.
  EXPECT_EQ(cell.data, Provided::plain);
  EXPECT_EQ(cell.second_data, Provided::road);
  EXPECT_EQ(cell.third_data, Provided::road);
  // Kind 6 of a level-3 cell: 205 without asking the provider.
  int before = Provided::calls;
  int32_t id3 = tmq_dal_point_to_cell_shifted(3, 1000000, 2000000);
  EXPECT_EQ(tmq_dal_get_cell_from_provider(&s, id3, 6, &cell), 205);
  EXPECT_EQ(Provided::calls, before);
  // No block: 205; a kind-26 block without its extended header: 211.
  EXPECT_EQ(tmq_dal_get_cell_from_provider(&s, id3, 0, &cell), 205);
  EXPECT_EQ(tmq_dal_get_cell_from_provider(&s, id3, 26, &cell), 211);
  // The descriptor store remembers answers.
  s.descriptor_store = Provided::store;
  ASSERT_EQ(tmq_dal_get_cell_from_provider(&s, id2, 3, &cell), 0);
  before = Provided::calls;
  ASSERT_EQ(tmq_dal_get_cell_from_provider(&s, id2, 3, &cell), 0);
  EXPECT_EQ(Provided::calls, before);
  EXPECT_EQ(cell.data, Provided::plain);
  EXPECT_EQ(s.busy.load(), 0);  // the lock is given back on every path
}

}  // namespace
