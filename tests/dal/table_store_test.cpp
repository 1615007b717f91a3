/*
 * Exercises a table store that keeps keyed rows in a .CDX file and variable-length values in a
 * .CDT file beside it. A typical test makes a fresh directory, sizes a caller-owned work area,
 * creates or opens a table inside it, and works through the handle that the area yields. Column
 * calls act on the row last found or inserted, so a lookup has to come before them. Tests that
 * inspect bytes flush or close first and then read the files separately, checking fixed offsets.
 * The rest compare results with a std::map, or damage the files and check which codes come back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "util/byte_io.h"
#include "dal/base/file_access.h"
#include "dal/table_store/table_store.h"
#include "support/map_format_fields.h"
#include "table_test_util.h"

using namespace dal_test;

namespace {

// A row here is 20 bytes: the key at 0, the 4-byte value at 8 and an 8-byte reference at 12. The
// bytes of column 2 live in the .CDT file, and the first word of the reference is their offset
// there. The byte offsets used below, such as row + 12, depend on this order and these widths.
std::vector<TmqCdtColumn> unit_columns() {
  return {column(9, 8, "KEY(8 bytes)"), column(0, 4, "Value"), column(6, 8, "UnitData")};
}

// The first four bytes hold the group and the last four the item, so a 4-byte prefix search
// selects one group. For example, make_key(1, 2) is 00 00 00 01 00 00 00 02. Group 256 (00 00 01
// 00) sorts after group 255 (00 00 00 FF) bytewise, which lets the std::map in the random test
// share the table's order.
std::array<uint8_t, 8> make_key(uint32_t group, uint32_t item) {
  // Big-endian so that bytewise order is numeric order.
  std::array<uint8_t, 8> k{};
  for (int i = 0; i < 4; ++i) k[i] = static_cast<uint8_t>(group >> (24 - 8 * i));
  for (int i = 0; i < 4; ++i) k[4 + i] = static_cast<uint8_t>(item >> (24 - 8 * i));
  return k;
}

// The figures agree with the page plan tested below: index area, plus four pages, plus 8192. For
// 1000000 rows of 64 bytes that is 65536 + 4 * 8192 + 8192 = 106496. A change to the plan
// therefore moves these numbers as well, and with them the area callers must supply.
TEST(TableStore, WorkSizesOfTheSystemTables) {
  EXPECT_EQ(tmq_cdt_get_work_size(0, 0, 0), 57344);
  EXPECT_EQ(tmq_cdt_get_work_size(50000, 64, 8), 57344);
  EXPECT_EQ(tmq_cdt_get_work_size(1000000, 64, 8), 106496);  // unit tables, NVCELL
  EXPECT_EQ(tmq_cdt_get_work_size(1000000, 52, 8), 106496);
  EXPECT_EQ(tmq_cdt_get_work_size(5000, 100, 4), 40960);      // NVRANGE
  EXPECT_EQ(tmq_cdt_get_work_size(1110000, 28, 20), 172032);  // key-value table
}

// tmq_cdt_exists reports the work size written in the header, and a caller may allocate that much
// before opening. The stated number must therefore be checked against the table's other sizes,
// with 0 as the answer when it does not hold.
TEST(TableStore, StatedWorkSizeIsBoundedByWhatTheTableCanNeed) {
  std::string dir = fresh_dir("work_bound");
  WorkArea w(tmq_cdt_get_work_size(1000, 20, 8));
  const auto cols = unit_columns();
  auto p = params(dir, "T", 1000, cols, 8);
  ASSERT_EQ(tmq_cdt_create_named(&p, w.data(), w.size), 0);
  tmq_cdt_close(w.table());
  // The untouched file must give its true size first; otherwise the zeros expected below could
  // come from a table that was never accepted.
  ASSERT_EQ(tmq_cdt_exists((dir + "T").c_str()), w.size);
  const std::vector<uint8_t> good = read_file(dir + "T.CDX");
  // Header words: +72 work size, +100 page size, +104 index size.
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"work size of 2 GB", 72, 0x7FFFFFFFu},
      {"work size two pages above the need", 72, uint32_t(w.size + 8192)},
      {"page larger than the file", 100, 0x10000000u},
      {"index larger than the file", 104, 0x10000000u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy each time keeps the damage to one field, so a result of 0 can be put down to
    // that field alone.
    std::vector<uint8_t> bad = good;
    wr_u32(bad.data() + c.at, c.value);
    write_file(dir + "T.CDX", bad);
    EXPECT_EQ(tmq_cdt_exists((dir + "T").c_str()), 0);  // there, but never sized by its header
  }
  // With 100 bytes left there is no whole header to judge, and the answer is -1, the same as for a
  // missing table, rather than 0.
  write_file(dir + "T.CDX", std::vector<uint8_t>(good.begin(), good.begin() + 100));
  EXPECT_EQ(tmq_cdt_exists((dir + "T").c_str()), -1);
}

// The expected index area is 512 bytes for each unit of K: 32 gives 16384 and 256 gives 131072.
// Capacity picks K, with steps between 30000 and 30001 and between 1000000 and 1000001. Page size
// follows K times the row width: 32 * 63 = 2016 leaves some room in 2048, while 32 * 64 = 2048
// leaves none, so the page doubles to 4096. At 128 * 64 = 8192 the page stays at 8192.
TEST(TableStore, PagePlan) {
  struct Case {
    int32_t capacity, row;
    int32_t K, h, g;
  } cases[] = {
      {30000, 64, 32, 16384, 4096}, {30000, 63, 32, 16384, 2048},   {30001, 64, 64, 32768, 4096}, {1000000, 64, 128, 65536, 8192},
      {1000001, 28, 256, 131072, 8192}, {60000, 20, 64, 32768, 2048}, {100, 200, 32, 16384, 8192},
  };
  for (const Case& c : cases) {
    int32_t K, h, g;
    tmq_cdt_plan_pages(c.capacity, c.row, 8, &K, &h, &g);
    EXPECT_EQ(K, c.K) << c.capacity;
    EXPECT_EQ(h, c.h) << c.capacity;
    EXPECT_EQ(g, c.g) << c.capacity << " " << c.row;
  }
}

TEST(TableStore, KeyComparisonModes) {
  // Read as little-endian words a is 256 and b is 255, so mode 0 puts a after b. Mode 1 compares
  // bytes from the front, where 0x00 is below 0xFF, and gives the opposite answer. The last
  // argument reverses the result for descending tables.
  const uint8_t a[4] = {0x00, 0x01, 0x00, 0x00}, b[4] = {0xFF, 0x00, 0x00, 0x00};
  EXPECT_EQ(tmq_cdt_compare_keys(a, b, 4, 0, 0), 1);
  EXPECT_EQ(tmq_cdt_compare_keys(a, b, 4, 1, 0), -1);
  EXPECT_EQ(tmq_cdt_compare_keys(a, b, 4, 1, 1), 1);
  // The second words, 9 and 1, would order the keys the other way, so -1 shows that they are not
  // reached once the first words differ.
  const uint8_t c[8] = {1, 0, 0, 0, 9, 0, 0, 0}, d[8] = {2, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(tmq_cdt_compare_keys(c, d, 8, 0, 0), -1);  // first word decides
  EXPECT_EQ(tmq_cdt_compare_keys(c, c, 8, 0, 0), 0);
}

TEST(TableStore, NewTableLayout) {
  std::string dir = fresh_dir("newlayout");
  auto cols = unit_columns();
  // The upper-case .CDX ending is taken off the name: the files are FRESH.CDX and FRESH.CDT, and
  // the header stores plain FRESH.
  auto p = params(dir, "FRESH.CDX", 1000, cols, 8);
  WorkArea w(tmq_cdt_get_work_size(1000, 20, 8));
  ASSERT_EQ(tmq_cdt_create_named(&p, w.data(), w.size), 0);
  ASSERT_EQ(tmq_cdt_close(w.table()), 0);
  auto cdx = read_file(dir + "FRESH.CDX");
  auto cdt = read_file(dir + "FRESH.CDT");
  // These are the plan's results for 1000 rows of 20 bytes. The index file is a 4096-byte header,
  // the index area and one group of 32 pages: 4096 + 16384 + 32 * 2048 = 86016 bytes. The .CDT
  // file starts with one 2048-byte page, so values begin at offset 2048.
  const int K = 32, h = 16384, g = 2048;
  ASSERT_EQ(cdx.size(), static_cast<size_t>(4096 + h + K * g));
  ASSERT_EQ(cdt.size(), static_cast<size_t>(g));
  EXPECT_EQ(le32(cdx, 0), 1u);
  EXPECT_EQ(le32(cdx, 20), 3u);
  EXPECT_EQ(le32(cdx, 24), 8u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&cdx[32])), "FRESH");
  EXPECT_EQ(le32(cdx, 64), static_cast<uint32_t>(K * g));
  EXPECT_EQ(le32(cdx, 68), static_cast<uint32_t>(g / 8));
  EXPECT_EQ(le32(cdx, 72), static_cast<uint32_t>(w.size));
  EXPECT_EQ(le32(cdx, 80), static_cast<uint32_t>(K));
  // The words at 84 and 88 are -1 while the table has no row. The first insertion turns them into
  // the offsets of the root node and of the first group's directory.
  EXPECT_EQ(static_cast<int32_t>(le32(cdx, 84)), -1);
  EXPECT_EQ(static_cast<int32_t>(le32(cdx, 88)), -1);
  EXPECT_EQ(cdx[95], 1);
  EXPECT_EQ(le32(cdx, 100), static_cast<uint32_t>(g));
  EXPECT_EQ(le32(cdx, 108), 1u);
  // An index node is a 4-byte head and K entries of 12 bytes, each a 4-byte offset and an 8-byte
  // key. That makes 388 bytes for K = 32, and 16384 / 388 gives 42 whole nodes.
  EXPECT_EQ(le32(cdx, 112), static_cast<uint32_t>(h / (K * 12 + 4)));
  EXPECT_EQ(le32(cdx, 120), static_cast<uint32_t>(g));
  // Column descriptors: widths and offsets.
  EXPECT_EQ(cdx[128 + 32], 0);
  // Descriptors are 32 bytes each from offset 128, so this is the second column. Its row offset is
  // 8, just after the key, and the third column's is 8 + 4 = 12.
  EXPECT_EQ(cdx[128 + 32 + 2], 4);
  EXPECT_EQ(cdx[128 + 32 + 8], 8);
  EXPECT_EQ(cdx[128 + 64 + 8], 12);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&cdx[128 + 64 + 12])), "UnitData");
  // Index area zero; group 0 directory initialised; empty row pages.
  EXPECT_TRUE(std::all_of(cdx.begin() + 4096, cdx.begin() + 4096 + h, [](uint8_t b) { return b == 0; }));
  // The first page of a group is its directory and the other K - 1 hold rows. Directory entries
  // start 4 bytes in and take 12 bytes each. Entry i already names page i + 1 before any row
  // exists, as entry 5 shows by pointing to d + 6 * g.
  size_t d = 4096 + h;
  EXPECT_EQ(le32(cdx, d + g - 8), 0u);
  EXPECT_EQ(le32(cdx, d + g - 4), 0xFFFFFFFFu);
  EXPECT_EQ(le32(cdx, d + 4), static_cast<uint32_t>(d + g));
  // The unused entry carries a key starting with 0xFF, the top of the bytewise order.
  EXPECT_EQ(cdx[d + 8], 0xFF);
  EXPECT_EQ(le32(cdx, d + 4 + 12 * 5), static_cast<uint32_t>(d + 6 * g));
  for (int page = 1; page < K; ++page) {
    size_t at = d + static_cast<size_t>(page) * g;
    // The last 12 bytes of a row page are not for rows, so an empty page of 2048 bytes starts with
    // g - 12 = 2036 in this word.
    EXPECT_EQ(le32(cdx, at + g - 8), static_cast<uint32_t>(g - 12));
    EXPECT_EQ(le32(cdx, at), 0u);
  }
  // Free-space page.
  EXPECT_EQ(le32(cdt, 0), 0u);
  // An extent on this page takes 8 bytes after a 16-byte head, so (2048 - 16) / 8 = 254 fit before
  // a second page has to be linked. The -1 at offset 12 says that there is none yet.
  EXPECT_EQ(le32(cdt, 4), static_cast<uint32_t>((g - 16) / 8));
  EXPECT_EQ(static_cast<int32_t>(le32(cdt, 12)), -1);
}

TEST(TableStore, NameEndingsAndOverwrite) {
  std::string dir = fresh_dir("names");
  auto cols = unit_columns();
  WorkArea w(tmq_cdt_get_work_size(1000, 20, 8));
  // Only the upper-case ending is recognised. A lower-case one counts as part of the name and gets
  // .CDX added after it.
  auto p = params(dir, "LOWER.cdx", 1000, cols, 8);
  ASSERT_EQ(tmq_cdt_create_named(&p, w.data(), w.size), 0);
  tmq_cdt_close(w.table());
  EXPECT_TRUE(std::filesystem::exists(dir + "LOWER.cdx.CDX"));
  auto q = params(dir, "KEEP", 1000, cols, 8);
  ASSERT_EQ(tmq_cdt_create_named(&q, w.data(), w.size), 0);
  ASSERT_NE(tmq_cdt_find_or_insert(w.table(), make_key(1, 2).data()), nullptr);
  tmq_cdt_close(w.table());
  auto before = read_file(dir + "KEEP.CDX");
  // With overwrite at 0 an existing table must survive: creation returns 289 and the index file
  // keeps its exact bytes, including the row inserted above.
  q.overwrite = 0;
  EXPECT_EQ(tmq_cdt_create_named(&q, w.data(), w.size), 289);
  EXPECT_EQ(read_file(dir + "KEEP.CDX"), before);
  EXPECT_EQ(tmq_cdt_exists((dir + "KEEP").c_str()), w.size);
  EXPECT_EQ(tmq_cdt_exists_named((dir + "KEEP").c_str()), w.size);
  EXPECT_EQ(tmq_cdt_exists((dir + "NONE").c_str()), -1);
  // A 40-character name is stored cut to 32 bytes and read back bounded.
  auto longp = params(dir, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd", 1000, cols, 8);
  // The stored name fills its 32-byte field completely, leaving no place for a terminating zero.
  // The reader must stop at the field's end, or it would run on into the header word at offset 64.
  ASSERT_EQ(tmq_cdt_create_named(&longp, w.data(), w.size), 0);
  char desc[64];
  ASSERT_EQ(tmq_cdt_get_description(w.table(), desc, sizeof desc), 0);
  EXPECT_EQ(std::string(desc), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
  tmq_cdt_close(w.table());
}

TEST(TableStore, FirstRowAndPageSplitShape) {
  std::string dir = fresh_dir("split");
  auto cols = unit_columns();
  WorkArea w(tmq_cdt_get_work_size(1000, 20, 8));
  auto p = params(dir, "T", 1000, cols, 8);
  ASSERT_EQ(tmq_cdt_create_named(&p, w.data(), w.size), 0);
  TmqCdtTable* t = w.table();
  ASSERT_NE(tmq_cdt_find_or_insert(t, make_key(0, 100).data()), nullptr);
  // The file is read through another handle, so pending changes must be written out first.
  tmq_cdt_flush(t);
  auto cdx = read_file(dir + "T.CDX");
  const size_t h = 16384, g = 2048, d = 4096 + h;
  EXPECT_EQ(cdx[4096], 1);  // node 0 flag
  EXPECT_EQ(cdx[4098], 1);  // one entry
  EXPECT_EQ(le32(cdx, 4100), d);
  // The first row sets the root to node 0, at the start of the index area. That node's single
  // entry leads to the directory at d, and the directory's first entry to the row page at d + g.
  EXPECT_EQ(le32(cdx, 84), 4096u);
  EXPECT_EQ(le32(cdx, 88), d);
  EXPECT_EQ(le32(cdx, d + g - 8), 1u);
  EXPECT_EQ(le32(cdx, d + 4), d + g);
  // The byte four from the end of a row page counts its rows.
  EXPECT_EQ(cdx[d + g + g - 4], 1);
  // 30 rows in one page (more than K - 3) split it 15 and 15.
  for (uint32_t i = 1; i < 30; ++i) ASSERT_NE(tmq_cdt_find_or_insert(t, make_key(0, 100 + i).data()), nullptr);
  tmq_cdt_flush(t);
  cdx = read_file(dir + "T.CDX");
  EXPECT_EQ(le32(cdx, d + g - 8), 2u);
  EXPECT_EQ(cdx[d + g + g - 4], 15);
  EXPECT_EQ(cdx[d + 2 * g + g - 4], 15);
  EXPECT_EQ(le32(cdx, d + 4 + 12), d + 2 * g);
  tmq_cdt_close(t);
}

// A table checked against std::map through thousands of random operations,
// closed and reopened along the way.
TEST(TableStore, RandomisedModel) {
  std::string dir = fresh_dir("model");
  auto cols = unit_columns();
  WorkArea w(tmq_cdt_get_work_size(2000, 20, 8));
  auto p = params(dir, "MODEL", 2000, cols, 8);
  ASSERT_EQ(tmq_cdt_create_named(&p, w.data(), w.size), 0);
  TmqCdtTable* t = w.table();
  struct Value {
    int32_t v;
    std::vector<uint8_t> blob;
  };
  std::map<std::array<uint8_t, 8>, Value> model;
  std::mt19937 rng(7);
  auto random_key = [&] { return make_key(rng() % 60, rng() % 200); };
  for (int op = 0; op < 12000; ++op) {
    int kind = rng() % 100;
    // Of each hundred draws, about 45 insert or update, 20 delete, 20 look up, 8 walk a prefix, 3
    // scan the whole table and 4 close and reopen it.
    if (kind < 45) {
      auto k = random_key();
      uint8_t* row = tmq_cdt_find_or_insert(t, k.data());
      ASSERT_NE(row, nullptr) << op;
      ASSERT_EQ(std::memcmp(row, k.data(), 8), 0);
      int32_t v = static_cast<int32_t>(rng());
      ASSERT_EQ(tmq_cdt_set_column(t, 1, &v, 4), 4);
      std::vector<uint8_t> blob(1 + rng() % 300);
      for (auto& b : blob) b = static_cast<uint8_t>(rng());
      // One time in four the blob column is not written. An existing row must then keep its old
      // blob and a new row must have none, so the model takes the same value before it is updated.
      if (rng() % 4 != 0) {
        ASSERT_EQ(tmq_cdt_set_column(t, 2, blob.data(), static_cast<int32_t>(blob.size())), static_cast<int32_t>(blob.size()));
      } else if (model.count(k)) {
        blob = model[k].blob;
      } else {
        blob.clear();
      }
      model[k] = Value{v, blob};
    } else if (kind < 65) {
      auto k = random_key();
      int rc = tmq_cdt_delete_key(t, k.data());
      // std::map::erase returns the number of entries removed, so 1 maps to success and 0 to the
      // not-found code 289.
      ASSERT_EQ(rc, model.erase(k) ? 0 : 289) << op;
    } else if (kind < 85) {
      auto k = random_key();
      uint8_t* row = tmq_cdt_find_key(t, k.data());
      auto it = model.find(k);
      ASSERT_EQ(row != nullptr, it != model.end()) << op;
      if (row) {
        int32_t v = 0;
        ASSERT_EQ(tmq_cdt_get_column(t, 1, &v, 4), 4);
        EXPECT_EQ(v, it->second.v);
        ASSERT_EQ(tmq_cdt_get_column_size(t, 2), static_cast<int32_t>(it->second.blob.size()));
        // Blobs are at most 300 bytes, so 400 is enough for a complete read. The max below keeps a
        // negative result from becoming a huge size in resize.
        std::vector<uint8_t> got(400);
        int32_t n = tmq_cdt_get_column(t, 2, got.data(), 400);
        got.resize(std::max(n, 0));
        EXPECT_EQ(got, it->second.blob) << op;
      }
    } else if (kind < 93) {
      // Groups 60 and 61 are never inserted, so some searches must end at once with no row.
      uint32_t group = rng() % 62;
      auto k = make_key(group, 0);
      std::vector<std::array<uint8_t, 8>> got;
      for (uint8_t* r = tmq_cdt_find_prefix(t, k.data(), 4); r; r = tmq_cdt_next_prefix(t)) {
        std::array<uint8_t, 8> rk;
        std::memcpy(rk.data(), r, 8);
        got.push_back(rk);
      }
      std::vector<std::array<uint8_t, 8>> want;
      // Item 0 is the lowest key of the group, so lower_bound lands on its first row. The loop
      // stops at the first key whose leading four bytes differ.
      for (auto it = model.lower_bound(k); it != model.end() && std::memcmp(it->first.data(), k.data(), 4) == 0; ++it)
        want.push_back(it->first);
      ASSERT_EQ(got, want) << "prefix " << group << " op " << op;
    } else if (kind < 96) {
      int rc = tmq_cdt_rewind(t);
      ASSERT_EQ(rc, model.empty() ? 289 : 0);
      auto it = model.begin();
      for (uint8_t* r = tmq_cdt_next_row(t); r; r = tmq_cdt_next_row(t), ++it) {
        // The model's iterator is checked before it is dereferenced, so a table returning too many
        // rows fails here. Too few rows leave the iterator short of the end and fail after the
        // loop.
        ASSERT_NE(it, model.end());
        ASSERT_EQ(std::memcmp(r, it->first.data(), 8), 0) << op;
      }
      ASSERT_EQ(it, model.end());
      ASSERT_EQ(tmq_cdt_get_row_count(t), static_cast<int32_t>(model.size()));
    } else {
      ASSERT_EQ(tmq_cdt_close(t), 0);
      ASSERT_EQ(tmq_cdt_open_rw((dir + "MODEL").c_str(), w.data(), w.size), 0) << op;
      // Opening builds a new handle in the same area, so the old pointer is replaced before its
      // next use.
      t = w.table();
      ASSERT_EQ(tmq_cdt_get_row_count(t), static_cast<int32_t>(model.size()));
    }
  }
  ASSERT_EQ(tmq_cdt_close(t), 0);
  // Reopened read-only: every row and blob is there.
  ASSERT_EQ(tmq_cdt_open_ro((dir + "MODEL").c_str(), w.data(), w.size), 0);
  t = w.table();
  for (auto& [k, v] : model) {
    ASSERT_NE(tmq_cdt_find_key(t, k.data()), nullptr);
    std::vector<uint8_t> got(400);
    int32_t n = tmq_cdt_get_column(t, 2, got.data(), 400);
    got.resize(std::max(n, 0));
    EXPECT_EQ(got, v.blob);
  }
  EXPECT_EQ(tmq_cdt_find_or_insert(t, make_key(999, 1).data()), nullptr);  // read-only
  tmq_cdt_close(t);
}

// The capacity given at creation shapes the pages but does not limit the rows: 25000 go into a
// table made for 1000. Shuffled insertion makes splits happen throughout the key range and not
// only at its end.
TEST(TableStore, ManyRowsGrowTheTreeAndStayOrdered) {
  std::string dir = fresh_dir("grow");
  auto cols = unit_columns();
  WorkArea w(tmq_cdt_get_work_size(1000, 20, 8));
  auto p = params(dir, "GROW", 1000, cols, 8);
  ASSERT_EQ(tmq_cdt_create_named(&p, w.data(), w.size), 0);
  TmqCdtTable* t = w.table();
  std::vector<uint32_t> order(25000);
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  for (uint32_t i : order) ASSERT_NE(tmq_cdt_find_or_insert(t, make_key(i / 100, i).data()), nullptr) << i;
  tmq_cdt_flush(t);
  auto cdx = read_file(dir + "GROW.CDX");
  // A page keeps at most 29 rows and a group has 31 row pages, so a group holds at most 899 rows.
  // 25000 rows therefore need at least 28 groups.
  EXPECT_GT(le32(cdx, 108), 10u);  // groups
  // Splitting the root leaves two halves and a new root above them, hence at least three nodes in
  // use.
  EXPECT_GE(le32(cdx, 116), 3u);   // the root has split
  ASSERT_EQ(tmq_cdt_close(t), 0);
  ASSERT_EQ(tmq_cdt_open_ro((dir + "GROW").c_str(), w.data(), w.size), 0);
  t = w.table();
  ASSERT_EQ(tmq_cdt_rewind(t), 0);
  uint32_t expect = 0;
  // The group is i / 100, which never falls as i grows, so key order equals the order of i and a
  // plain counter predicts each row.
  for (uint8_t* r = tmq_cdt_next_row(t); r; r = tmq_cdt_next_row(t), ++expect)
    ASSERT_EQ(std::memcmp(r, make_key(expect / 100, expect).data(), 8), 0);
  EXPECT_EQ(expect, 25000u);
  tmq_cdt_close(t);
}

TEST(TableStore, IndexAreaFullRefusesInsertion) {
  std::string dir = fresh_dir("full");
  // Long keys make few nodes fit: the store must refuse rather than overrun.
  std::vector<TmqCdtColumn> cols = {column(9, 200, "KEY(200 bytes)"), column(0, 4, "V")};
  // An index entry is a 4-byte offset and the key, here 204 bytes, so a node takes 4 + 32 * 204 =
  // 6532. Only two fit in the 16384-byte index area, one fewer than a root split needs.
  WorkArea w(tmq_cdt_get_work_size(100, 204, 200));
  auto p = params(dir, "FULL", 100, cols, 200);
  ASSERT_EQ(tmq_cdt_create_named(&p, w.data(), w.size), 0);
  TmqCdtTable* t = w.table();
  std::vector<uint8_t> key(200, 0);
  int inserted = 0;
  bool refused = false;
  // The key is a 24-bit counter, high byte first, so the keys are distinct and ascending. The
  // 40000 limit ends the loop even if no insertion is refused, and the check below then fails.
  for (uint32_t i = 0; i < 40000 && !refused; ++i) {
    key[0] = static_cast<uint8_t>(i >> 16);
    key[1] = static_cast<uint8_t>(i >> 8);
    key[2] = static_cast<uint8_t>(i);
    if (tmq_cdt_find_or_insert(t, key.data()) == nullptr) refused = true;
    else ++inserted;
  }
  EXPECT_TRUE(refused);
  // The refused insertion must leave nothing behind: the stored count and the later scan both have
  // to match the successful insertions.
  EXPECT_EQ(tmq_cdt_get_row_count(t), inserted);
  // Everything inserted is still readable.
  ASSERT_EQ(tmq_cdt_rewind(t), 0);
  int n = 0;
  while (tmq_cdt_next_row(t)) ++n;
  EXPECT_EQ(n, inserted);
  tmq_cdt_close(t);
}

TEST(TableStore, BlobsReuseAndMove) {
  std::string dir = fresh_dir("blobs");
  auto cols = unit_columns();
  WorkArea w(tmq_cdt_get_work_size(1000, 20, 8));
  auto p = params(dir, "B", 1000, cols, 8);
  ASSERT_EQ(tmq_cdt_create_named(&p, w.data(), w.size), 0);
  TmqCdtTable* t = w.table();
  uint8_t* row = tmq_cdt_find_or_insert(t, make_key(1, 1).data());
  ASSERT_NE(row, nullptr);
  // A newly inserted row has an empty blob column, which reads as size 0 and not as an error.
  EXPECT_EQ(tmq_cdt_get_column_size(t, 2), 0);  // no value
  std::vector<uint8_t> big(100, 7), small(40, 9), bigger(150, 3);
  ASSERT_EQ(tmq_cdt_set_column(t, 2, big.data(), 100), 100);
  // The helper le32 takes a vector, so the row's 8-byte reference is copied out before its first
  // word is read. The first blob lands at 2048, straight after the free-space page.
  int32_t off1 = static_cast<int32_t>(le32(std::vector<uint8_t>(row + 12, row + 20), 0));
  EXPECT_EQ(off1, 2048);
  // The shorter value is written over the old one: 40 of the 100 bytes stay in use at 2048, and
  // the other 60, from 2088, become a free extent. The 150 bytes that follow fit in neither place,
  // so the value moves and frees its 40 bytes too.
  ASSERT_EQ(tmq_cdt_set_column(t, 2, small.data(), 40), 40);
  EXPECT_EQ(static_cast<int32_t>(le32(std::vector<uint8_t>(row + 12, row + 20), 0)), off1);  // stays
  ASSERT_EQ(tmq_cdt_set_column(t, 2, bigger.data(), 150), 150);
  EXPECT_NE(static_cast<int32_t>(le32(std::vector<uint8_t>(row + 12, row + 20), 0)), off1);  // moves
  tmq_cdt_flush(t);
  auto cdt = read_file(dir + "B.CDT");
  // The freed extents are on the free-space page: the tail (2088, 60) and the old place (2048, 40).
  EXPECT_EQ(le32(cdt, 0), 2u);
  EXPECT_EQ(le32(cdt, 16), 2088u);
  EXPECT_EQ(le32(cdt, 20), 60u);
  // A new 40-byte blob reuses the first fitting extent.
  ASSERT_NE(tmq_cdt_find_or_insert(t, make_key(1, 2).data()), nullptr);
  ASSERT_EQ(tmq_cdt_set_column(t, 2, small.data(), 40), 40);
  row = tmq_cdt_find_key(t, make_key(1, 2).data());
  // The search takes the first extent that is long enough, not the closest fit. 2088 with 60 bytes
  // comes before 2048 with exactly 40.
  EXPECT_EQ(le32(std::vector<uint8_t>(row + 12, row + 20), 0), 2088u);
  // 3 bytes on a 4-byte column keep the fourth; put_row_columns zero-fills.
  int32_t v = -1;
  tmq_cdt_set_column(t, 1, &v, 4);
  uint8_t three[3] = {1, 2, 3};
  tmq_cdt_set_column(t, 1, three, 3);
  EXPECT_EQ(row[8 + 3], 0xFF);
  auto k = make_key(1, 2);
  // The second field marks the item that holds the key. The list below has no such item, so no row
  // can be chosen and the call returns 287.
  TmqCdtPutItem items[] = {{0, 1, k.data(), 8}, {1, 0, three, 3}};
  ASSERT_EQ(tmq_cdt_put_row_columns(t, items, 2), 0);
  row = tmq_cdt_find_key(t, k.data());
  EXPECT_EQ(row[8 + 3], 0);
  TmqCdtPutItem nokey[] = {{1, 0, three, 3}};
  EXPECT_EQ(tmq_cdt_put_row_columns(t, nokey, 1), 287);
  // Fixed and blob column lists.
  int32_t got_v = 0;
  uint8_t blob_buf[64];
  // The three requests cover a plain column, a blob column asked only for its length through a
  // null buffer, and a column number that does not exist, whose size comes back as 0. The blob
  // still measures 40, so writing the other columns left it as it was.
  TmqCdtGetItem fixed[] = {{1, 0, &got_v, 4}, {2, 0, nullptr, 0}, {7, 0, nullptr, 4}};
  ASSERT_EQ(tmq_cdt_get_fixed_columns(t, k.data(), fixed, 3), 0);
  EXPECT_EQ(got_v, 0x030201);
  EXPECT_EQ(fixed[1].size, 40);
  EXPECT_EQ(fixed[2].size, 0);
  TmqCdtGetItem blobs[] = {{2, 0, blob_buf, 64}};
  ASSERT_EQ(tmq_cdt_get_blob_columns(t, k.data(), blobs, 1), 0);
  EXPECT_EQ(blobs[0].size, 40);
  EXPECT_EQ(blob_buf[39], 9);
  tmq_cdt_close(t);
}

TEST(TableStore, BlobOfAKey) {
  std::string dir = fresh_dir("keyblob");
  auto cols = unit_columns();
  WorkArea w(tmq_cdt_get_work_size(1000, 20, 8));
  auto p = params(dir, "K", 1000, cols, 8);
  ASSERT_EQ(tmq_cdt_create_named(&p, w.data(), w.size), 0);
  TmqCdtTable* t = w.table();
  std::vector<uint8_t> blob(37);
  // The bytes run from 1 to 37, so none equals the 0xEE filler and a misplaced or missing byte
  // shows.
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<uint8_t>(i + 1);
  ASSERT_NE(tmq_cdt_find_or_insert(t, make_key(5, 1).data()), nullptr);
  ASSERT_EQ(tmq_cdt_set_column(t, 2, blob.data(), 37), 37);
  ASSERT_NE(tmq_cdt_find_or_insert(t, make_key(5, 2).data()), nullptr);  // a row without a blob
  EXPECT_EQ(tmq_cdt_get_blob_size_of_key(t, make_key(5, 1).data()), 37);
  // 0 means the row exists without a blob, while -1 means there is no such row or an argument was
  // null. Callers must not treat the two alike.
  EXPECT_EQ(tmq_cdt_get_blob_size_of_key(t, make_key(5, 2).data()), 0);
  EXPECT_EQ(tmq_cdt_get_blob_size_of_key(t, make_key(5, 3).data()), -1);
  EXPECT_EQ(tmq_cdt_get_blob_size_of_key(t, nullptr), -1);
  std::vector<uint8_t> out(40, 0xEE);
  // A buffer one byte short is left alone; the length comes back either way.
  EXPECT_EQ(tmq_cdt_get_blob_of_key(t, make_key(5, 1).data(), out.data(), 36), 37);
  EXPECT_EQ(out, std::vector<uint8_t>(40, 0xEE));
  EXPECT_EQ(tmq_cdt_get_blob_of_key(t, make_key(5, 1).data(), out.data(), 40), 37);
  EXPECT_TRUE(std::equal(blob.begin(), blob.end(), out.begin()));
  EXPECT_EQ(out[37], 0xEE);
  EXPECT_EQ(tmq_cdt_get_blob_of_key(t, make_key(6, 1).data(), out.data(), 40), -1);
  EXPECT_EQ(tmq_cdt_get_blob_size_of_key(nullptr, make_key(5, 1).data()), -1);
  tmq_cdt_close(t);
}

TEST(TableStore, AbsentKeyCacheIsClearedByInsertion) {
  std::string dir = fresh_dir("absent");
  auto cols = unit_columns();
  WorkArea w(tmq_cdt_get_work_size(1000, 20, 8));
  auto p = params(dir, "A", 1000, cols, 8);
  ASSERT_EQ(tmq_cdt_create_named(&p, w.data(), w.size), 0);
  TmqCdtTable* t = w.table();
  ASSERT_NE(tmq_cdt_find_or_insert(t, make_key(1, 1).data()), nullptr);
  // The miss is asked for twice so that a remembered absence can answer the second time. If
  // insertion did not clear that memory, the key would still be reported missing afterwards.
  EXPECT_EQ(tmq_cdt_find_key(t, make_key(2, 2).data()), nullptr);
  EXPECT_EQ(tmq_cdt_find_key(t, make_key(2, 2).data()), nullptr);
  ASSERT_NE(tmq_cdt_find_or_insert(t, make_key(2, 2).data()), nullptr);
  // Finding another key in between moves the current row away, so the last lookup cannot succeed
  // merely because the inserted row is still current.
  ASSERT_NE(tmq_cdt_find_key(t, make_key(1, 1).data()), nullptr);
  EXPECT_NE(tmq_cdt_find_key(t, make_key(2, 2).data()), nullptr);
  tmq_cdt_close(t);
}

TEST(TableStore, BusyIsDistinguishableFromNotFound) {
  std::string dir = fresh_dir("busy");
  auto cols = unit_columns();
  WorkArea w(tmq_cdt_get_work_size(1000, 20, 8));
  auto p = params(dir, "BUSY", 1000, cols, 8);
  ASSERT_EQ(tmq_cdt_create_named(&p, w.data(), w.size), 0);
  TmqCdtTable* t = w.table();
  ASSERT_NE(tmq_cdt_find_or_insert(t, make_key(1, 1).data()), nullptr);
  void* obj;
  TmqCdtLockFn lf, uf;
  // After this call the table refuses work until the same lock object and functions are handed
  // back. The other thread's deletion gets the busy code, and even this thread's row count is -1.
  ASSERT_EQ(tmq_cdt_get_lock(t, &obj, &lf, &uf), 0);
  int rc = -1;
  std::thread other([&] { rc = tmq_cdt_delete_key(t, make_key(1, 1).data()); });
  // Joining before rc is read makes the other thread's write visible here without a data race.
  other.join();
  EXPECT_EQ(rc, kTmqCdtBusy);
  EXPECT_EQ(tmq_cdt_get_row_count(t), -1);
  EXPECT_EQ(tmq_cdt_set_lock(t, obj, lf, uf), 0);
  // The busy deletion must have changed nothing, so the row is still there to delete once. The
  // second attempt then gives 289, a different code from busy.
  EXPECT_EQ(tmq_cdt_delete_key(t, make_key(1, 1).data()), 0);
  EXPECT_EQ(tmq_cdt_delete_key(t, make_key(1, 1).data()), 289);
  tmq_cdt_close(t);
}

TEST(TableStore, EmptyReclaimsSpaceAcrossRebuilds) {
  std::string dir = fresh_dir("empty");
  auto cols = unit_columns();
  WorkArea w(tmq_cdt_get_work_size(1000, 20, 8));
  auto p = params(dir, "E", 1000, cols, 8);
  ASSERT_EQ(tmq_cdt_create_named(&p, w.data(), w.size), 0);
  TmqCdtTable* t = w.table();
  std::vector<uint8_t> blob(500, 1);
  size_t first_size = 0;
  // A new table emptied: the file every later emptying must leave.
  ASSERT_EQ(tmq_cdt_empty(t), 0);
  // The baseline is a table that has been emptied, not one just created, because later rounds are
  // compared with it byte for byte.
  const auto emptied = read_file(dir + "E.CDX");
  for (int round = 0; round < 5; ++round) {
    for (uint32_t i = 0; i < 200; ++i) {
      ASSERT_NE(tmq_cdt_find_or_insert(t, make_key(i, i).data()), nullptr);
      ASSERT_EQ(tmq_cdt_set_column(t, 2, blob.data(), 500), 500);
    }
    tmq_cdt_flush(t);
    size_t size = read_file(dir + "E.CDT").size();
    if (round == 0) first_size = size;
    // Each round stores 200 * 500 = 100000 bytes of values. If emptying did not give that space
    // back, the .CDT file would grow from round to round.
    EXPECT_EQ(size, first_size) << round;
    ASSERT_EQ(tmq_cdt_empty(t), 0);
    EXPECT_EQ(tmq_cdt_get_row_count(t), 0);
    EXPECT_EQ(tmq_cdt_rewind(t), 289);
    // The row pages that held rows are written empty again.
    EXPECT_EQ(read_file(dir + "E.CDX"), emptied) << round;
  }
  // Emptied again with nothing in it: the same file.
  ASSERT_EQ(tmq_cdt_empty(t), 0);
  EXPECT_EQ(read_file(dir + "E.CDX"), emptied);
  tmq_cdt_close(t);
}

// File functions that refuse writing opens: the read-only medium.
TmqFile* refuse_write_open(const char* path, const char* mode) {
  if (std::strchr(mode, '+') || std::strchr(mode, 'w')) return nullptr;
  return tmq_file_open(path, mode);
}

// The item number i is unique, so i % 7 only spreads the rows over seven groups and no key
// repeats. Item 10 is in group 3, which is why later tests look up make_key(3, 10), while group 99
// stays unused. A failed ASSERT here leaves only this function, and the calling test goes on.
void fill_table(const std::string& dir, const std::string& name, int rows) {
  auto cols = unit_columns();
  WorkArea w(tmq_cdt_get_work_size(1000, 20, 8));
  auto p = params(dir, name, 1000, cols, 8);
  ASSERT_EQ(tmq_cdt_create_named(&p, w.data(), w.size), 0);
  std::vector<uint8_t> blob(33, 5);
  for (int i = 0; i < rows; ++i) {
    ASSERT_NE(tmq_cdt_find_or_insert(w.table(), make_key(i % 7, i).data()), nullptr);
    ASSERT_EQ(tmq_cdt_set_column(w.table(), 2, blob.data(), 33), 33);
  }
  ASSERT_EQ(tmq_cdt_close(w.table()), 0);
}

TEST(TableStore, ReadOnlyMediumFallsBackToReading) {
  std::string dir = fresh_dir("rofallback");
  fill_table(dir, "RO", 50);
  // Only opening is replaced. The three null entries are accepted, and reading still works.
  static const TmqCdtFileOps ops = {refuse_write_open, nullptr, nullptr, nullptr};
  WorkArea w(tmq_cdt_get_work_size(1000, 20, 8));
  ASSERT_EQ(tmq_cdt_open((dir + "RO").c_str(), w.data(), w.size, 0, &ops), 0);
  TmqCdtTable* t = w.table();
  EXPECT_EQ(tmq_cdt_get_row_count(t), 50);
  EXPECT_NE(tmq_cdt_find_key(t, make_key(3, 10).data()), nullptr);
  // The open succeeded without write access, so lookups answer but insertion must return null.
  EXPECT_EQ(tmq_cdt_find_or_insert(t, make_key(99, 1).data()), nullptr);
  tmq_cdt_close(t);
}

// A work area that held an earlier handle of the same size (as a reused heap
// block may) lends that handle's file functions to no later open.
TEST(TableStore, ReusedWorkAreaKeepsNoEarlierFileFunctions) {
  std::string dir = fresh_dir("reusedarea");
  fill_table(dir, "RE", 10);
  static const TmqCdtFileOps ops = {refuse_write_open, nullptr, nullptr, nullptr};
  WorkArea w(tmq_cdt_get_work_size(1000, 20, 8));
  ASSERT_EQ(tmq_cdt_open((dir + "RE").c_str(), w.data(), w.size, 0, &ops), 0);
  tmq_cdt_close(w.table());
  ASSERT_EQ(tmq_cdt_open_rw((dir + "RE").c_str(), w.data(), w.size), 0);
  // An insertion proves which open function was used: with the earlier refusing one, the table
  // would have come up read-only and returned null.
  EXPECT_NE(tmq_cdt_find_or_insert(w.table(), make_key(99, 1).data()), nullptr);
  EXPECT_EQ(tmq_cdt_close(w.table()), 0);
}

TEST(TableStore, CaseFallbackOfTheFileName) {
  std::string dir = fresh_dir("casefb");
  fill_table(dir, "lower", 10);
  fill_table(dir, "UPPER", 10);
  fill_table(dir, "MiXed", 10);
  WorkArea w(tmq_cdt_get_work_size(1000, 20, 8));
  // lower-case files asked for in upper case: the ".CDX" ending is upper, so the
  // whole final component is tried in lower case ("lower.cdx" does not exist but
  // "LOWER.CDX" lowered is "lower.cdx"): rename the files to all lower case first.
  std::filesystem::rename(dir + "lower.CDX", dir + "lower.cdx");
  std::filesystem::rename(dir + "lower.CDT", dir + "lower.cdt");
  ASSERT_EQ(tmq_cdt_open_ro((dir + "LOWER").c_str(), w.data(), w.size), 0);
  EXPECT_EQ(tmq_cdt_get_row_count(w.table()), 10);
  tmq_cdt_close(w.table());
  ASSERT_EQ(tmq_cdt_open_ro((dir + "upper").c_str(), w.data(), w.size), 0);
  tmq_cdt_close(w.table());
  // Files reach the store through the platform layer, whose names match without
  // regard to case: a mixed-case name opens whatever case it is asked in.
  ASSERT_EQ(tmq_cdt_open_ro((dir + "mixed").c_str(), w.data(), w.size), 0);
  tmq_cdt_close(w.table());
  ASSERT_EQ(tmq_cdt_open_ro((dir + "MiXed").c_str(), w.data(), w.size), 0);
  tmq_cdt_close(w.table());
  EXPECT_EQ(tmq_cdt_open_ro((dir + "absent").c_str(), w.data(), w.size), 281);
}

// A table with 300 rows is damaged one field at a time and must be refused at opening with 282,
// before the bad number is used to size a read or follow an offset. Other faults have codes of
// their own: 281 for a file that is not there, 287 for a bad argument or a work area that is too
// small.
TEST(TableStore, CorruptHeadersAreRefused) {
  std::string dir = fresh_dir("corrupt");
  fill_table(dir, "GOOD", 300);
  auto cdx = read_file(dir + "GOOD.CDX");
  auto cdt = read_file(dir + "GOOD.CDT");
  WorkArea w(tmq_cdt_get_work_size(1000, 20, 8));
  // The vector is taken by value, so a case edits its own copy and the good bytes remain for the
  // next one.
  auto set32 = [](std::vector<uint8_t> b, size_t off, uint32_t v) {
    wr_u32(b.data() + off, v);
    return b;
  };
  auto set16 = [](std::vector<uint8_t> b, size_t off, uint16_t v) {
    wr_u16(b.data() + off, v);
    return b;
  };
  using namespace test_fields;
  const size_t second_column = cdx_header::kColumns + cdx_header::kColumnSize;
  // The root value 12345 lies between 4096 and 20480, inside the index area, but 8249 bytes from
  // its start is not a multiple of the 388-byte node, so no node begins there. The truncated file
  // keeps its header and index whole and ends 100 bytes into the first group's directory.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int expect;
  } cases[] = {
      {"key length 0", set32(cdx, cdx_header::kKeyLength, 0), 282},
      {"key length 257", set32(cdx, cdx_header::kKeyLength, 257), 282},
      {"huge page size", set32(cdx, cdx_header::kPageSize, 1 << 30), 282},
      {"index size beyond the area", set32(cdx, cdx_header::kIndexSize, 1 << 24), 282},
      {"K zero", set32(cdx, cdx_header::kK, 0), 282},
      {"column count 200", set32(cdx, cdx_header::kColumnCount, 200), 282},
      {"column width wrong", set16(cdx, second_column + cdx_header::kColumnWidth, 0x10), 282},
      {"root outside", set32(cdx, cdx_header::kRoot, 12345), 282},
      {"truncated groups", std::vector<uint8_t>(cdx.begin(), cdx.begin() + 4096 + 16384 + 100), 282},
      {"header only half", std::vector<uint8_t>(cdx.begin(), cdx.begin() + 2000), 282},
      {"empty file", {}, 282},
  };
  for (const Case& c : cases) {
    write_file(dir + "BAD.CDX", c.bytes);
    write_file(dir + "BAD.CDT", cdt);
    EXPECT_EQ(tmq_cdt_open_ro((dir + "BAD").c_str(), w.data(), w.size), c.expect) << c.what;
  }
  // Area too small for the header's own sizes.
  write_file(dir + "BAD.CDX", cdx);
  // The header is good again here, so only the area is at fault. 20000 bytes is less than the
  // 16384 + 4 * 2048 + 8192 = 32768 this table needs.
  EXPECT_EQ(tmq_cdt_open_ro((dir + "BAD").c_str(), w.data(), 20000), 287);
  std::filesystem::remove(dir + "BAD.CDT");
  EXPECT_EQ(tmq_cdt_open_ro((dir + "BAD").c_str(), w.data(), w.size), 281);
  EXPECT_EQ(tmq_cdt_open_ro(nullptr, w.data(), w.size), 287);
}

// Random byte damage anywhere in a table: every operation answers, none crashes.
TEST(TableStore, FuzzedTablesNeverCrash) {
  std::string dir = fresh_dir("fuzz");
  fill_table(dir, "SRC", 400);
  auto cdx = read_file(dir + "SRC.CDX");
  auto cdt = read_file(dir + "SRC.CDT");
  std::mt19937 rng(99);
  WorkArea w(tmq_cdt_get_work_size(1000, 20, 8));
  int opened = 0;
  for (int round = 0; round < 150; ++round) {
    auto x = cdx;
    auto d = cdt;
    int flips = 1 + rng() % 20;
    for (int i = 0; i < flips; ++i) {
      // A third of the hits are aimed at the 4096-byte header, which would otherwise rarely be
      // touched in the much larger file. The others may land anywhere, header included.
      size_t at = (rng() % 3 == 0) ? rng() % 4096 : rng() % x.size();
      x[at] = static_cast<uint8_t>(rng());
    }
    // One round in four also cuts the index file at a random length, which can be zero.
    if (rng() % 4 == 0) x.resize(rng() % x.size());
    if (rng() % 3 == 0) d[rng() % d.size()] ^= 0xFF;
    write_file(dir + "FZ.CDX", x);
    write_file(dir + "FZ.CDT", d);
    int rc = tmq_cdt_open(( dir + "FZ").c_str(), w.data(), w.size, round % 2);
    // Opening may succeed or refuse, but only with a known code. 287 is possible because a damaged
    // size can ask for more than the work area holds.
    ASSERT_TRUE(rc == 0 || rc == 281 || rc == 282 || rc == 287) << rc;
    if (rc != 0) continue;
    ++opened;
    TmqCdtTable* t = w.table();
    uint8_t buf[64];
    for (int i = 0; i < 60; ++i) {
      auto k = make_key(rng() % 8, rng() % 400);
      switch (rng() % 6) {
        // Column calls are made only after a row was found or inserted, since they need a current
        // row.
        case 0: if (tmq_cdt_find_key(t, k.data())) tmq_cdt_get_column(t, 2, buf, sizeof buf); break;
        case 1: if (tmq_cdt_find_or_insert(t, k.data())) tmq_cdt_set_column(t, 2, buf, 20); break;
        case 2: tmq_cdt_delete_key(t, k.data()); break;
        case 3: for (auto* r = tmq_cdt_find_prefix(t, k.data(), 4); r; r = tmq_cdt_next_prefix(t)) {} break;
        // Damaged pages could make a scan repeat itself, so it is cut off at 5000 rows, well above
        // the 400 in the source table.
        case 4: { tmq_cdt_rewind(t); int n = 0; while (tmq_cdt_next_row(t) && n < 5000) ++n; } break;
        default: tmq_cdt_flush(t);
      }
    }
    tmq_cdt_close(t);
  }
  // If nearly all the damaged files were refused at opening, the operations above would hardly
  // run. This check keeps the test from passing that way.
  EXPECT_GT(opened, 10);
}

TEST(TableStore, DescendingAndNumericOrders) {
  std::string dir = fresh_dir("orders");
  std::vector<TmqCdtColumn> cols = {column(0, 4, "ID"), column(0, 4, "V")};
  WorkArea w(tmq_cdt_get_work_size(1000, 8, 4));
  // Numeric little-endian keys (mode 0): 256 sorts after 255.
  auto p = params(dir, "NUM", 1000, cols, 4);
  p.compare_mode = 0;
  ASSERT_EQ(tmq_cdt_create_named(&p, w.data(), w.size), 0);
  // Bytewise, 256 (00 01 00 00) would come before 255 (FF 00 00 00). The expected order is
  // therefore possible only if keys are compared as numbers.
  for (int32_t v : {256, 255, 1, 70000, 3}) {
    uint8_t k[4];
    wr_i32(k, v);
    ASSERT_NE(tmq_cdt_find_or_insert(w.table(), k), nullptr);
  }
  ASSERT_EQ(tmq_cdt_rewind(w.table()), 0);
  std::vector<int32_t> got;
  for (uint8_t* r = tmq_cdt_next_row(w.table()); r; r = tmq_cdt_next_row(w.table())) got.push_back(rd_i32(r));
  EXPECT_EQ(got, (std::vector<int32_t>{1, 3, 255, 256, 70000}));
  tmq_cdt_close(w.table());
  // Descending bytewise keys: the order reverses and prefixes pad with 0xFF.
  auto q = params(dir, "DESC", 1000, cols, 4);
  q.descending = 1;
  ASSERT_EQ(tmq_cdt_create_named(&q, w.data(), w.size), 0);
  const uint32_t keys[] = {0x01020304, 0x01020305, 0x01030000, 0x02000000, 0x00FFFFFF};
  for (uint32_t v : keys) {
    uint8_t k[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(v)};
    ASSERT_NE(tmq_cdt_find_or_insert(w.table(), k), nullptr);
  }
  ASSERT_EQ(tmq_cdt_rewind(w.table()), 0);
  std::vector<uint8_t> first_bytes;
  for (uint8_t* r = tmq_cdt_next_row(w.table()); r; r = tmq_cdt_next_row(w.table())) first_bytes.push_back(r[0]);
  // The full order is 02000000, 01030000, 01020305, 01020304, 00FFFFFF, which gives the leading
  // bytes 2, 1, 1, 1, 0.
  EXPECT_EQ(first_bytes, (std::vector<uint8_t>{2, 1, 1, 1, 0}));
  // Only the first two bytes count. The search has to start from 01 02 FF FF, the first possible
  // key with this prefix in descending order; starting from the zeros given here would pass over
  // both matches.
  const uint8_t prefix[4] = {1, 2, 0, 0};
  int n = 0;
  for (uint8_t* r = tmq_cdt_find_prefix(w.table(), prefix, 2); r; r = tmq_cdt_next_prefix(w.table())) {
    EXPECT_EQ(r[1], 2);
    ++n;
  }
  EXPECT_EQ(n, 2);
  // A prefix of the whole key is an exact search.
  const uint8_t whole[4] = {1, 2, 3, 5};
  uint8_t* r = tmq_cdt_find_prefix(w.table(), whole, 4);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r[3], 5);
  // A length of 0 selects nothing, and 5 is longer than the 4-byte key. The latter must be refused
  // before the array is read, as it has only four bytes.
  EXPECT_EQ(tmq_cdt_find_prefix(w.table(), whole, 0), nullptr);
  EXPECT_EQ(tmq_cdt_find_prefix(w.table(), whole, 5), nullptr);
  tmq_cdt_close(w.table());
}

TEST(TableStore, EmptiedPagesAreSkippedAndRefilled) {
  std::string dir = fresh_dir("emptied");
  auto cols = unit_columns();
  WorkArea w(tmq_cdt_get_work_size(1000, 20, 8));
  auto p = params(dir, "EP", 1000, cols, 8);
  ASSERT_EQ(tmq_cdt_create_named(&p, w.data(), w.size), 0);
  TmqCdtTable* t = w.table();
  // Ascending insertion splits the last page each time it reaches 30 rows and leaves 15 behind.
  // The pages then hold 0-14, 15-29, 30-44 and so on, and deleting 20 to 69 empties 30-44 and
  // 45-59 completely.
  for (uint32_t i = 0; i < 90; ++i) ASSERT_NE(tmq_cdt_find_or_insert(t, make_key(0, i).data()), nullptr);
  // Delete a middle run that covers at least one whole page.
  for (uint32_t i = 20; i < 70; ++i) ASSERT_EQ(tmq_cdt_delete_key(t, make_key(0, i).data()), 0);
  ASSERT_EQ(tmq_cdt_rewind(t), 0);
  std::vector<uint32_t> seen;
  // Byte 7 is the low byte of the item, which is enough because the items stay below 256.
  for (uint8_t* r = tmq_cdt_next_row(t); r; r = tmq_cdt_next_row(t)) seen.push_back(r[7]);
  ASSERT_EQ(seen.size(), 40u);
  // The scan must step from 19 straight to 70, across the emptied pages, without taking an empty
  // page for the end of the table.
  EXPECT_EQ(seen[19], 19u);
  EXPECT_EQ(seen[20], 70u);
  // Prefix searches land past emptied pages.
  uint8_t* r = tmq_cdt_find_prefix(t, make_key(0, 0).data(), 4);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r[7], 0);
  // Refilling the emptied range.
  for (uint32_t i = 20; i < 70; ++i) ASSERT_NE(tmq_cdt_find_or_insert(t, make_key(0, i).data()), nullptr);
  EXPECT_EQ(tmq_cdt_get_row_count(t), 90);
  ASSERT_EQ(tmq_cdt_rewind(t), 0);
  int n = 0;
  for (uint8_t* row = tmq_cdt_next_row(t); row; row = tmq_cdt_next_row(t), ++n) ASSERT_EQ(row[7], n);
  EXPECT_EQ(n, 90);
  // Deleting the row under the cursor moves it on.
  ASSERT_NE(tmq_cdt_find_key(t, make_key(0, 5).data()), nullptr);
  EXPECT_EQ(tmq_cdt_delete_current_unlocked(t), 0);
  EXPECT_EQ(tmq_cdt_find_key(t, make_key(0, 5).data()), nullptr);
  tmq_cdt_close(t);
}

// An index whose nodes point at each other must not send a prefix search into an
// endless or exponential walk.
TEST(TableStore, LoopingIndexNodesEndTheWalk) {
  std::string dir = fresh_dir("loops");
  fill_table(dir, "LOOP", 3000);
  auto cdx = read_file(dir + "LOOP.CDX");
  // S is the size of an index node: 32 entries of 12 bytes and a 4-byte head, 388 in all. The word
  // at 116 counts the nodes in use.
  const size_t K = 32, S = K * 12 + 4;
  uint32_t used = le32(cdx, 116);
  ASSERT_GE(used, 1u);
  // Point every entry of every node in use at node 0, including node 0 itself.
  for (size_t n = 0; n < used; ++n) {
    size_t node = 4096 + n * S;
    int count = cdx[node + 2] | (cdx[node + 3] << 8);
    for (int i = 0; i < count; ++i) {
      size_t e = node + 4 + static_cast<size_t>(i) * 12;
      // These four bytes are 0x1000 in little-endian order, the file offset of node 0. The 0xFF
      // key after them is not below any key searched for, so a search keeps taking the entry and
      // going round.
      cdx[e] = 0x00;
      cdx[e + 1] = 0x10;
      cdx[e + 2] = 0;
      cdx[e + 3] = 0;
      std::memset(&cdx[e + 4], 0xFF, 8);
    }
  }
  write_file(dir + "LOOP.CDX", cdx);
  WorkArea w(tmq_cdt_get_work_size(1000, 20, 8));
  ASSERT_EQ(tmq_cdt_open_ro((dir + "LOOP").c_str(), w.data(), w.size), 0);
  // Both keys match rows that were really stored, so null here means that the walk gave up on the
  // loop and not that there was nothing to find.
  EXPECT_EQ(tmq_cdt_find_prefix(w.table(), make_key(3, 0).data(), 4), nullptr);
  EXPECT_EQ(tmq_cdt_find_key(w.table(), make_key(3, 10).data()), nullptr);
  tmq_cdt_close(w.table());
}

TEST(TableStore, FreeSpaceChainGrowsAndIsReused) {
  std::string dir = fresh_dir("freechain");
  auto cols = unit_columns();
  WorkArea w(tmq_cdt_get_work_size(1000, 20, 8));
  auto p = params(dir, "FC", 1000, cols, 8);
  ASSERT_EQ(tmq_cdt_create_named(&p, w.data(), w.size), 0);
  TmqCdtTable* t = w.table();
  std::vector<uint8_t> blob(24, 7);
  for (uint32_t i = 0; i < 300; ++i) {
    ASSERT_NE(tmq_cdt_find_or_insert(t, make_key(i, i).data()), nullptr);
    ASSERT_EQ(tmq_cdt_set_column(t, 2, blob.data(), 24), 24);
  }
  // Every row goes: 300 extents, more than one page holds.
  for (uint32_t i = 0; i < 300; ++i) ASSERT_EQ(tmq_cdt_delete_key(t, make_key(i, i).data()), 0);
  tmq_cdt_flush(t);
  auto cdt = read_file(dir + "FC.CDT");
  const uint32_t capacity = (2048 - 16) / 8;
  EXPECT_EQ(le32(cdt, 4), capacity);
  EXPECT_EQ(le32(cdt, 0), capacity);                     // the first page is full
  EXPECT_NE(static_cast<int32_t>(le32(cdt, 12)), -1);  // and links to a second one
  // The size is taken after the second free-space page was added, so its growth is not mistaken
  // for growth caused by the new values.
  size_t size_before = cdt.size();
  // New values of the same length take freed extents: the file does not grow.
  for (uint32_t i = 0; i < 200; ++i) {
    ASSERT_NE(tmq_cdt_find_or_insert(t, make_key(1000 + i, i).data()), nullptr);
    ASSERT_EQ(tmq_cdt_set_column(t, 2, blob.data(), 24), 24);
  }
  tmq_cdt_flush(t);
  EXPECT_EQ(read_file(dir + "FC.CDT").size(), size_before);
  // Every value still reads back.
  for (uint32_t i = 0; i < 200; ++i) {
    // Reading the values back guards against one extent being handed to two rows or a free-space
    // page being overwritten.
    ASSERT_NE(tmq_cdt_find_key(t, make_key(1000 + i, i).data()), nullptr);
    uint8_t got[24] = {};
    ASSERT_EQ(tmq_cdt_get_column(t, 2, got, 24), 24);
    EXPECT_EQ(got[23], 7);
  }
  tmq_cdt_close(t);
}

}  // namespace
