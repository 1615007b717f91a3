// The table writer: page plan, header, first row, row-page, group and root
// splits, key orders and blobs, checked with a small reader of the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "mapc/table_writer.h"

namespace {

// Little-endian. The top byte is cast first because 0x80 or more shifted left by 24 would overflow
// int. at() throws on an offset past the end, so a wrong page address fails the test instead of
// reading stray memory.
uint32_t u32(const std::vector<uint8_t>& b, std::size_t at) {
  return b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) | (static_cast<uint32_t>(b.at(at + 3)) << 24);
}
int16_t i16(const std::vector<uint8_t>& b, std::size_t at) {
  return static_cast<int16_t>(b.at(at) | (b.at(at + 1) << 8));
}

// A width of 0 leaves the size to the column type: type 0 takes 4 bytes and the type 6 blob column
// 8, an offset and a length in the CDT file. Rows are thus 8 + 4 + 8 = 20 bytes, which row_of and
// read_rows count on.
mapc::cdt::TableSpec key_value_spec(int32_t capacity) {
  mapc::cdt::TableSpec s;
  s.name = "KEYVALUE";
  s.capacity = capacity;
  s.key_length = 8;
  s.columns = {{9, 8, "KEY(8 bytes)"}, {0, 0, "Value"}, {6, 0, "Data"}};
  return s;
}

std::vector<uint8_t> row_of(uint64_t key, uint32_t value) {
  std::vector<uint8_t> r(20, 0);
  for (int i = 0; i < 8; ++i) r[i] = static_cast<uint8_t>(key >> (56 - 8 * i));  // big-endian: bytewise order = numeric
  for (int i = 0; i < 4; ++i) r[8 + i] = static_cast<uint8_t>(value >> (8 * i));
  return r;
}

// Walks the groups in key order through the next-group chain and returns the
// rows, checking every trailer on the way.
std::vector<std::vector<uint8_t>> read_rows(const std::vector<uint8_t>& cdx) {
  const uint32_t W = 20, g = u32(cdx, 100), K = u32(cdx, 80);
  const int L = static_cast<int>(u32(cdx, 24));
  std::vector<std::vector<uint8_t>> rows;
  uint32_t dir = u32(cdx, 88);
  // Ends the walk if a broken chain loops back on itself.
  int guard = 0;
  while (dir != 0xFFFFFFFFu && guard++ < 100000) {
    // The directory repeats its entry count just before the next-group link. At most K - 2 entries
    // may be in use, 30 for K = 32.
    const int e = i16(cdx, dir + 2);
    EXPECT_EQ(static_cast<uint32_t>(e), u32(cdx, dir + g - 8));
    EXPECT_LE(static_cast<uint32_t>(e), K - 2);
    for (int i = 0; i < e; ++i) {
      // An entry is a 4-byte page address followed by a key, 12 bytes in all for 8-byte keys.
      const uint32_t page = u32(cdx, dir + 4 + i * (4 + L));
      const uint32_t n = static_cast<uint16_t>(i16(cdx, page + g - 4));
      // A row page ends in used bytes, free bytes and row count. One row in a 2048-byte page gives
      // 20 used and 2048 - 12 - 20 = 2016 free.
      EXPECT_EQ(u32(cdx, page + g - 12), n * W);
      EXPECT_EQ(u32(cdx, page + g - 8), g - 12 - n * W);
      for (uint32_t k = 0; k < n; ++k)
        rows.emplace_back(cdx.begin() + page + k * W, cdx.begin() + page + (k + 1) * W);
    }
    dir = u32(cdx, dir + g - 4);
  }
  return rows;
}

}  // namespace

TEST(TableWriter, PagePlanAndWorkSize) {
  // The capacities sit on both sides of the steps at 30000 and 1000000; the last case has wide
  // rows, which get larger pages.
  struct Case {
    int32_t capacity, row;
    uint32_t K, h, g;
  } cases[] = {
      {30000, 20, 32, 16384, 2048},   {30001, 20, 64, 32768, 2048},
      {1000000, 20, 128, 65536, 4096}, {1000001, 28, 256, 131072, 8192},
      {200000, 100, 64, 32768, 8192},
  };
  for (const Case& c : cases) {
    mapc::cdt::TableSpec s;
    s.name = "T";
    s.capacity = c.capacity;
    s.key_length = 8;
    s.columns = {{9, 8, "KEY"}, {9, static_cast<int16_t>(c.row - 8), "Value"}};
    mapc::cdt::TableWriter w;
    std::string err;
    ASSERT_TRUE(w.create(s, err)) << err;
    const auto& x = w.cdx();
    EXPECT_EQ(u32(x, 80), c.K);
    EXPECT_EQ(u32(x, 104), c.h);
    EXPECT_EQ(u32(x, 100), c.g);
    EXPECT_EQ(u32(x, 64), c.K * c.g);
    EXPECT_EQ(u32(x, 72) % 4096, 0u);
    // The sum is rounded up to whole 4096-byte blocks. In the first case 8 + 8192 + 16384 + 5812 =
    // 30396, so the work size is at least 32768.
    EXPECT_GE(u32(x, 72), 8 + 4 * c.g + c.h + 5812);
    // A new file is the header, the index area and one group: 4096 + 16384 + 32 * 2048 = 86016
    // bytes in the first case.
    EXPECT_EQ(x.size(), 4096 + c.h + c.K * c.g);
  }
  // The work size of the system's update tables: 100000 rows of 28 bytes.
  EXPECT_EQ(mapc::cdt::work_size(100000, 28, 8), (8 + 4 * 2048 + 32768 + 5812 + 4095) / 4096 * 4096);
}

TEST(TableWriter, NewTableAndFirstRow) {
  mapc::cdt::TableWriter w;
  std::string err;
  ASSERT_TRUE(w.create(key_value_spec(1000), err)) << err;
  {
    const auto& x = w.cdx();
    EXPECT_EQ(u32(x, 0), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(x.data() + 32)), "KEYVALUE");
    // 0xFFFFFFFF stands for no root and no first group. Group 0 is already laid out, but the first
    // insert links it in.
    EXPECT_EQ(u32(x, 84), 0xFFFFFFFFu);
    EXPECT_EQ(u32(x, 88), 0xFFFFFFFFu);
    EXPECT_EQ(u32(x, 108), 1u);
    EXPECT_EQ(u32(x, 116), 0u);
    EXPECT_EQ(u32(x, 120), 2048u);
    EXPECT_EQ(x[95], 1);
    // Column descriptors: type, width, offset.
    EXPECT_EQ(x[128 + 32], 0);
    EXPECT_EQ(i16(x, 128 + 32 + 2), 4);
    EXPECT_EQ(i16(x, 128 + 32 + 8), 8);
    EXPECT_EQ(i16(x, 128 + 64 + 8), 12);
    // Zeroed index area, group 0 directory with 0xFF keys and default pages.
    EXPECT_TRUE(std::all_of(x.begin() + 4096, x.begin() + 4096 + 16384, [](uint8_t b) { return b == 0; }));
    const std::size_t dir = 4096 + 16384;
    EXPECT_EQ(i16(x, dir + 2), 0);
    EXPECT_EQ(u32(x, dir + 2048 - 4), 0xFFFFFFFFu);
    // Entry i starts out pointing at page i + 1 of the group, page 0 being the directory itself.
    EXPECT_EQ(u32(x, dir + 4 + 31 * 12), dir + 2048 * 32);
    EXPECT_EQ(x[dir + 8], 0xFF);
    EXPECT_EQ(u32(x, dir + 2048 + 2048 - 8), 2048u - 12);
    const auto& t = w.cdt();
    ASSERT_EQ(t.size(), 2048u);
    EXPECT_EQ(u32(t, 4), (2048u - 16) / 8);
    EXPECT_EQ(u32(t, 12), 0xFFFFFFFFu);
  }
  ASSERT_TRUE(w.insert(row_of(42, 7), {{2, {1, 2, 3}}}, err)) << err;
  const auto& x = w.cdx();
  // The root now lies at the start of the index area, and its single entry leads to group 0.
  EXPECT_EQ(u32(x, 84), 4096u);
  EXPECT_EQ(x[4096], 1);
  EXPECT_EQ(i16(x, 4098), 1);
  EXPECT_EQ(u32(x, 4100), 4096u + 16384);
  EXPECT_EQ(u32(x, 88), 4096u + 16384);
  EXPECT_EQ(u32(x, 116), 1u);
  EXPECT_EQ(u32(x, 96), 1u);
  const auto rows = read_rows(x);
  ASSERT_EQ(rows.size(), 1u);
  // The blob went to the end of the CDT file and the row references it.
  EXPECT_EQ(u32(rows[0], 12), 2048u);
  EXPECT_EQ(u32(rows[0], 16), 3u);
  EXPECT_EQ(w.cdt().size(), 2051u);
  EXPECT_EQ(u32(x, 120), 2051u);
  // A key already present is refused, even with another value.
  EXPECT_FALSE(w.insert(row_of(42, 8), {}, err));
}

// 30 rows take 600 of the 2036 bytes a page has for rows, so the split comes from the row count
// and not from lack of space.
TEST(TableWriter, ThirtiethRowSplitsThePage) {
  mapc::cdt::TableWriter w;
  std::string err;
  ASSERT_TRUE(w.create(key_value_spec(1000), err)) << err;
  for (int k = 1; k <= 29; ++k) ASSERT_TRUE(w.insert(row_of(k, k), {}, err)) << err;
  const std::size_t dir = 4096 + 16384;
  EXPECT_EQ(i16(w.cdx(), dir + 2), 1);
  ASSERT_TRUE(w.insert(row_of(30, 30), {}, err)) << err;
  const auto& x = w.cdx();
  ASSERT_EQ(i16(x, dir + 2), 2);
  EXPECT_EQ(i16(x, dir + 2048 + 2048 - 4), 15);
  EXPECT_EQ(i16(x, dir + 2 * 2048 + 2048 - 4), 15);
  // The split page's entry takes the key of its last kept row (15).
  EXPECT_EQ(x[dir + 4 + 4 + 7], 15);
  EXPECT_EQ(u32(x, dir + 4 + 12), dir + 2 * 2048);
}

TEST(TableWriter, ManyRowsInAnyOrderReadBackSorted) {
  for (int order = 0; order < 3; ++order) {
    mapc::cdt::TableWriter w;
    std::string err;
    ASSERT_TRUE(w.create(key_value_spec(30000), err)) << err;
    std::vector<uint64_t> keys;
    uint64_t s = 12345;
    for (int i = 0; i < 12000; ++i) {
      if (order == 0) keys.push_back(static_cast<uint64_t>(i) * 3);
      else if (order == 1) keys.push_back(static_cast<uint64_t>(12000 - i) * 3);
      else {
        // The fixed seed makes the run repeatable. The shift leaves 48-bit keys, which must all
        // differ because insert refuses a repeated one.
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        keys.push_back(s >> 16);
      }
    }
    for (uint64_t k : keys) ASSERT_TRUE(w.insert(row_of(k, static_cast<uint32_t>(k)), {}, err)) << err;
    const auto& x = w.cdx();
    EXPECT_EQ(u32(x, 96), keys.size());
    EXPECT_GT(u32(x, 108), 30u);        // groups were split
    // A split root leaves two halves under a new root: three index pages, and a root no longer at
    // 4096.
    EXPECT_GE(u32(x, 116), 3u);         // the root split at least once
    EXPECT_NE(u32(x, 84), 4096u);
    const auto rows = read_rows(x);
    ASSERT_EQ(rows.size(), keys.size());
    std::sort(keys.begin(), keys.end());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], row_of(keys[i], static_cast<uint32_t>(keys[i])));
  }
}

TEST(TableWriter, NumericKeyOrder) {
  mapc::cdt::TableSpec s;
  s.name = "NUM";
  s.capacity = 100;
  s.key_length = 4;
  s.compare_mode = 0;
  s.columns = {{0, 0, "Key"}, {9, 16, "Pad"}};
  mapc::cdt::TableWriter w;
  std::string err;
  ASSERT_TRUE(w.create(s, err)) << err;
  // Bytewise, 00 01 sorts before FF 00; as little-endian numbers, 255 comes before 256. The larger
  // number is inserted first, so neither insertion order nor bytewise order gives the expected
  // result.
  std::vector<uint8_t> a(20, 0), b(20, 0);
  a[0] = 0xFF;  // 255 as a number
  b[1] = 0x01;  // 256 as a number
  ASSERT_TRUE(w.insert(b, {}, err)) << err;
  ASSERT_TRUE(w.insert(a, {}, err)) << err;
  const std::size_t page = 4096 + 16384 + 2048;
  EXPECT_EQ(w.cdx()[page], 0xFF);
  EXPECT_EQ(w.cdx()[page + 20 + 1], 0x01);
}
