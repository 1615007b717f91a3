/*
 * Exercises the read window over a file, read-only unit tables, the key-value table, and the
 * update tables that map cells and districts to unit tables. Tests that need files work in a fresh
 * folder, build small tables there, close them and open them again through the code under test.
 * Many expected figures are exact sizes, return codes or slot numbers, so a change in layout or
 * replacement order shows up here. Update-table lookups run from a cell to its districts, from a
 * district to its order number, and from there to the unit table named after that order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "util/byte_io.h"
#include "dal/base/file_access.h"
#include "dal/table_store/unit_tables.h"
#include "dal/table_store/update_tables.h"
#include "table_test_util.h"

using namespace dal_test;

namespace {

TEST(ReadWindow, FillsAndEdges) {
  std::string dir = fresh_dir("window");
  std::vector<uint8_t> data(20000);
  // Since 13 is odd, 256 consecutive bytes are all different, so a read from a wrong offset is
  // noticed unless it is off by a multiple of 256.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13);
  write_file(dir + "data.bin", data);
  TmqFile* f = tmq_file_open((dir + "data.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> buf(8192);
  TmqDalReadWindow w{};
  EXPECT_EQ(tmq_dal_init_read_window(nullptr, buf.data(), 8192, &w), 0);
  EXPECT_EQ(tmq_dal_init_read_window(f, buf.data(), 0, &w), 0);
  ASSERT_EQ(tmq_dal_init_read_window(f, buf.data(), 8192, &w), 1);
  uint8_t out[16];
  // A range across the window boundary reads from its own offset.
  ASSERT_EQ(tmq_dal_window_read(out, &w, 8190, 10), 1);
  // The window is refilled from the requested offset and not from a multiple of its size, so these
  // 10 bytes arrive in one fill although they cross 8192.
  EXPECT_EQ(w.start, 8190);
  EXPECT_EQ(std::memcmp(out, &data[8190], 10), 0);
  // Two reads inside one window read the file once.
  int64_t fills = tmq_dal_window_fill_count();
  // Offset 100 lies before the current window and forces one fill. That window then covers 100 to
  // 8291, so the read at 4000 needs no other.
  ASSERT_EQ(tmq_dal_window_read(out, &w, 100, 16), 1);
  ASSERT_EQ(tmq_dal_window_read(out, &w, 4000, 16), 1);
  EXPECT_EQ(tmq_dal_window_fill_count(), fills + 1);
  EXPECT_EQ(std::memcmp(out, &data[4000], 16), 0);
  const uint8_t* p = tmq_dal_window_peek(&w, 5000, 100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], data[5000]);
  // A peek returns a pointer into the window, so it cannot span more than the 8192-byte buffer.
  EXPECT_EQ(tmq_dal_window_peek(&w, 0, 9000), nullptr);
  // A long read goes in pieces.
  std::vector<uint8_t> big(17000);
  // 17000 bytes exceed two full windows, so the copy has to be joined from at least three pieces.
  ASSERT_EQ(tmq_dal_window_read(big.data(), &w, 1000, 17000), 1);
  EXPECT_EQ(std::memcmp(big.data(), &data[1000], 17000), 0);
  // Past the end of the file: only bytes actually read count.
  EXPECT_EQ(tmq_dal_window_read(out, &w, 19995, 10), 0);
  EXPECT_EQ(tmq_dal_window_read(out, &w, 30000, 4), 0);
  // 19990 + 10 ends exactly at the file size of 20000 and succeeds, whereas 19995 + 10 overran it
  // by five bytes and failed as a whole.
  EXPECT_EQ(tmq_dal_window_read(out, &w, 19990, 10), 1);
  tmq_dal_reset_read_window(&w);
  EXPECT_EQ(tmq_dal_window_read(out, &w, 0, 4), 0);
  tmq_file_close(f);
}

// Damaged offsets past the end, read in turn with good ones (as a search over
// a damaged block table does): once a read has met the end, such a range
// fails without reading and the window keeps its bytes.
TEST(ReadWindow, RangesPastTheEndNeitherReadNorDropTheWindow) {
  std::string dir = fresh_dir("window_end");
  std::vector<uint8_t> data(10000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  write_file(dir + "data.bin", data);
  TmqFile* f = tmq_file_open((dir + "data.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> buf(4096);
  TmqDalReadWindow w{};
  ASSERT_EQ(tmq_dal_init_read_window(f, buf.data(), 4096, &w), 1);
  uint8_t out[16];
  // The last window of the file is short: that read learns the end.
  ASSERT_EQ(tmq_dal_window_read(out, &w, 9000, 16), 1);
  // From 9000 only 1000 bytes remain for a 4096-byte window, which is how the end at 10000 becomes
  // known.
  EXPECT_EQ(out[0], data[9000]);
  ASSERT_EQ(tmq_dal_window_read(out, &w, 100, 16), 1);
  const int64_t fills = tmq_dal_window_fill_count();
  // The offsets cover the end itself, a range that starts inside but ends at 10006, and two far
  // beyond. The last does not fit a signed 32-bit integer, so offsets must stay 64-bit. The read
  // at 200 after each one proves that the window filled from 100 is still there.
  for (int64_t past : {int64_t{10000}, int64_t{9990}, int64_t{16777216}, int64_t{4049833632}}) {
    EXPECT_EQ(tmq_dal_window_read(out, &w, past, 16), 0) << past;
    ASSERT_EQ(tmq_dal_window_read(out, &w, 200, 16), 1) << past;
    EXPECT_EQ(out[0], data[200]);
  }
  EXPECT_EQ(tmq_dal_window_fill_count(), fills);
  // The range ending at the last byte still reads.
  ASSERT_EQ(tmq_dal_window_read(out, &w, 9984, 16), 1);
  EXPECT_EQ(out[15], data[9999]);
  // A window set up again knows nothing of the end until it reads it.
  ASSERT_EQ(tmq_dal_init_read_window(f, buf.data(), 4096, &w), 1);
  EXPECT_EQ(tmq_dal_window_read(out, &w, 12000, 4), 0);
  // One fill came from the read at 9984 and one from the attempt at 12000, which counts although
  // it yields no bytes.
  EXPECT_EQ(tmq_dal_window_fill_count(), fills + 2);
  tmq_file_close(f);
}

// Creates a table, stores each value under its 8-byte key and closes it, so that it can be opened
// again by path. An empty row list leaves a valid table without units. The assertions end only
// this helper, not the test that calls it.
void make_unit_table(const std::string& folder, const std::string& name,
                     const std::vector<std::pair<std::array<uint8_t, 8>, std::string>>& rows) {
  std::vector<TmqCdtColumn> cols = {column(8, 8, "KEY(8 bytes)"), column(6, 8, "UnitData"), column(0, 4, "UnzipSize")};
  auto p = params(folder, name, 1000000, cols, 8);
  // The row size 20 is the sum of the three columns, 8 + 8 + 4, and must follow any change to
  // them.
  WorkArea w(tmq_cdt_get_work_size(1000000, 20, 8));
  ASSERT_EQ(tmq_cdt_create_named(&p, w.data(), w.size), 0);
  for (auto& [k, v] : rows) {
    // Setting a column takes no key: it acts on the row that the find or insert has just made
    // current, so the two calls must stay in this order.
    ASSERT_NE(tmq_cdt_find_or_insert(w.table(), k.data()), nullptr);
    ASSERT_GT(tmq_cdt_set_column(w.table(), 1, v.data(), static_cast<int32_t>(v.size())), 0);
  }
  ASSERT_EQ(tmq_cdt_close(w.table()), 0);
}

std::array<uint8_t, 8> key8(int32_t a, int32_t b) {
  std::array<uint8_t, 8> k;
  wr_i32(k.data(), a);
  wr_i32(k.data() + 4, b);
  return k;
}

TEST(UnitTable, SizesOpenAndRead) {
  std::string dir = fresh_dir("unittable");
  EXPECT_EQ(tmq_unit_table_size((dir + "NONE").c_str(), 0), 106800);
  // 106496 + 304 is the 106800 of the line above, so a room of -1 stands for a default of 10544
  // bytes.
  EXPECT_EQ(tmq_unit_table_size((dir + "NONE").c_str(), -1), 106496 + 304 + 10544);
  make_unit_table(dir, "NAVIFEE", {{key8(1, 2), "hello"}, {key8(3, 4), std::string(3000, 'x')}});
  // The extension is accepted in either case and does not become part of the table's name.
  int32_t size = tmq_unit_table_size((dir + "NAVIFEE.CDX").c_str(), 100);
  ASSERT_GT(size, 0);
  WorkArea rec(size);
  ASSERT_EQ(tmq_unit_table_open_ro((dir + "NAVIFEE.cdx").c_str(), rec.data(), size), 0);
  auto* r = static_cast<TmqUnitTable*>(rec.data());
  EXPECT_STREQ(r->name, "NAVIFEE");
  EXPECT_EQ(r->room_size, 100);
  EXPECT_EQ(tmq_unit_table_get_size(rec.data(), key8(1, 2).data()), 5);
  EXPECT_EQ(tmq_unit_table_get_size(rec.data(), key8(3, 4).data()), 3000);
  EXPECT_EQ(tmq_unit_table_get_size(rec.data(), key8(9, 9).data()), 0);
  char buf[8] = {};
  // Only 3 of the 5 stored bytes are copied and no terminator is relied on; the zeroed buffer ends
  // the string.
  ASSERT_NE(tmq_unit_table_read(rec.data(), key8(1, 2).data(), 3, buf), nullptr);
  EXPECT_EQ(std::string(buf), "hel");
  EXPECT_EQ(tmq_unit_table_read(rec.data(), key8(7, 7).data(), 3, buf), nullptr);
  tmq_unit_table_close(rec.data());
  // Too small a record, a missing table and an over-long path are refused.
  WorkArea small(5000);
  EXPECT_EQ(tmq_unit_table_open_ro((dir + "NAVIFEE").c_str(), small.data(), 5000), -1);
  EXPECT_EQ(tmq_unit_table_open_ro((dir + "MISSING").c_str(), rec.data(), size), -1);
  std::string longpath(300, 'a');
  EXPECT_EQ(tmq_unit_table_open_ro(longpath.c_str(), rec.data(), size), -1);
}

// A missing key gives size 0, so a lookup that gave up on a busy table would look just like an
// absent unit. Expecting 3 tells the two apart.
TEST(UnitTable, BusyTableIsWaitedForNotTakenAsAbsent) {
  std::string dir = fresh_dir("unitbusy");
  make_unit_table(dir, "U", {{key8(1, 2), "abc"}});
  int32_t size = tmq_unit_table_size((dir + "U").c_str(), 0);
  WorkArea rec(size);
  ASSERT_EQ(tmq_unit_table_open_ro((dir + "U").c_str(), rec.data(), size), 0);
  TmqCdtTable* t = static_cast<TmqUnitTable*>(rec.data())->table;
  void* obj;
  TmqCdtLockFn lf, uf;
  ASSERT_EQ(tmq_cdt_get_lock(t, &obj, &lf, &uf), 0);
  // The lock taken out above is put back after 50 ms, while the main thread is already asking for
  // the size.
  std::thread holder([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    tmq_cdt_set_lock(t, obj, lf, uf);
  });
  EXPECT_EQ(tmq_unit_table_get_size(rec.data(), key8(1, 2).data()), 3);
  // The thread uses the table and the local lock variables by reference, so it must finish before
  // the table is closed.
  holder.join();
  tmq_unit_table_close(rec.data());
}

TEST(KeyValueTable, PutGetCountIterate) {
  std::string dir = fresh_dir("kv");
  EXPECT_EQ(tmq_hc_KvGetWorkSize(), 172032);
  WorkArea h(172032);
  // The order matters: too small an area gives 208, and the read-only open gives 213 because the
  // table does not exist until the writable open below creates it.
  EXPECT_EQ(tmq_hc_KvOpen((dir + "KV").c_str(), h.data(), 100000), 208);
  EXPECT_EQ(tmq_hc_KvOpenReadOnly((dir + "KV").c_str(), h.data(), 172032), 213);
  ASSERT_EQ(tmq_hc_KvOpen((dir + "KV.CDX").c_str(), h.data(), 172032), 0);
  EXPECT_EQ(tmq_hc_KvPut(h.data(), 5, 100, 101, 1, 2, 3, 4), 0);
  EXPECT_EQ(tmq_hc_KvPut(h.data(), 5, 200, 201, 1, 2, 3, 5), 0);
  EXPECT_EQ(tmq_hc_KvPut(h.data(), 6, 300, 301, 0, 0, 0, 0), 0);
  // The first argument after the handle and the last four form the key; the two between are the
  // data. This repeats the first key, so 100 and 101 become 111 and 112 and the count for 5 stays
  // at 2.
  EXPECT_EQ(tmq_hc_KvPut(h.data(), 5, 111, 112, 1, 2, 3, 4), 0);  // replaces
  EXPECT_EQ(tmq_hc_KvCount(h.data(), 5), 2);
  EXPECT_EQ(tmq_hc_KvCount(h.data(), 7), 0);
  int32_t d0 = -1, d1 = -1, k1, k2, k3, k4;
  ASSERT_EQ(tmq_hc_KvGet(h.data(), 5, 0, &d0, &d1, &k1, &k2, &k3, &k4), 0);
  EXPECT_EQ(d0, 111);
  EXPECT_EQ(d1, 112);
  EXPECT_EQ(k4, 4);
  ASSERT_EQ(tmq_hc_KvGet(h.data(), 5, 1, &d0, &d1, nullptr, nullptr, nullptr, &k4), 0);
  EXPECT_EQ(d0, 200);
  EXPECT_EQ(k4, 5);
  // An index past the last match gives the same 213 as a missing table and clears the data
  // outputs.
  EXPECT_EQ(tmq_hc_KvGet(h.data(), 5, 2, &d0, &d1, nullptr, nullptr, nullptr, nullptr), 213);
  EXPECT_EQ(d0, 0);
  EXPECT_EQ(d1, 0);
  // Rewinding returns the number of rows in the whole table: two under 5 and one under 6. It has
  // to come before the iteration.
  EXPECT_EQ(tmq_hc_KvRewind(h.data()), 3);
  int32_t k0;
  int n = 0;
  while (tmq_hc_KvNext(h.data(), &k0, &d0, &d1, &k1, &k2, &k3, &k4) == 0) ++n;
  EXPECT_EQ(n, 3);
  // The call that ends the loop overwrites the key with -1, so the last row's key is no longer
  // there.
  EXPECT_EQ(k0, -1);
  tmq_hc_KvClose(h.data());
  ASSERT_EQ(tmq_hc_KvOpenReadOnly((dir + "KV").c_str(), h.data(), 172032), 0);
  EXPECT_EQ(tmq_hc_KvCount(h.data(), 5), 2);
  // A failed store is reported, not answered with 0.
  EXPECT_NE(tmq_hc_KvPut(h.data(), 9, 1, 1, 1, 1, 1, 1), 0);
  tmq_hc_KvClose(h.data());
}

// ---- update tables ----

TEST(UpdateTables, HashFiguresAndBehaviour) {
  EXPECT_EQ(tmq_hash_get_size(5000), 261604);
  EXPECT_EQ(tmq_hash_get_size(0), -1);
  EXPECT_EQ(tmq_hash_bucket_count(19), 19);
  EXPECT_EQ(tmq_hash_bucket_count(20), 47);
  EXPECT_EQ(tmq_hash_bucket_count(5000), 10007);
  EXPECT_EQ(tmq_hash_overflow_count(128), 128);
  // Large tables get a quarter of their capacity as overflow entries, rounded up to a multiple of
  // 128: 50000 becomes 50048.
  EXPECT_EQ(tmq_hash_overflow_count(200000), (50000 + 127) / 128 * 128);
  std::vector<uint32_t> area(tmq_hash_get_size(10) / 4 + 1);
  TmqIntHash* h = tmq_hash_init(area.data(), tmq_hash_get_size(10), 10);
  ASSERT_NE(h, nullptr);
  int32_t v = -1;
  EXPECT_EQ(tmq_hash_get(h, 5, &v), 0);
  EXPECT_EQ(v, 0);
  ASSERT_EQ(tmq_hash_put(h, 5, 50), 1);
  // With 19 buckets, key 24 falls into bucket 5 beside key 5 and has to be chained through an
  // overflow entry.
  ASSERT_EQ(tmq_hash_put(h, 5 + 19, 60), 1);  // same bucket
  ASSERT_EQ(tmq_hash_put(h, 5, 70), 1);       // replaces in place
  EXPECT_EQ(tmq_hash_get(h, 5, &v), 1);
  EXPECT_EQ(v, 70);
  EXPECT_EQ(tmq_hash_get(h, 24, &v), 1);
  EXPECT_EQ(v, 60);
  // Entries 0 to 18 are the buckets and 19 went to key 24, so 20 is next. Replacing key 5 took
  // none.
  EXPECT_EQ(h->next_free, 20);  // one overflow entry only
  // Overflow pool exhaustion.
  int stored = 0;
  // Multiples of 19 all land in bucket 0, so nearly each new key needs an overflow entry until the
  // pool is used up and the put returns 0.
  for (int i = 0; i < 400; ++i) stored += tmq_hash_put(h, i * 19, i);
  EXPECT_LT(stored, 400);
}

TEST(UpdateTables, WorkSizeFigure) {
  EXPECT_EQ(tmq_nv_cell_table_size(), 106496);
  EXPECT_EQ(tmq_nv_district_table_size(), 40960);
  EXPECT_EQ(tmq_nv_get_work_size(), 1264544);
}

TEST(UpdateTables, KeysAndLetters) {
  uint8_t k[8];
  tmq_nv_make_unit_key(123456, 7, 62, k);
  EXPECT_EQ(k[6], 62);
  int32_t c, o, l;
  tmq_nv_split_unit_key(k, &c, &o, &l);
  EXPECT_EQ(c, 123456);
  EXPECT_EQ(o, 7);
  EXPECT_EQ(l, 62);
  tmq_nv_make_unit_key(123456, 7, 20, k);
  // A table code of 20 is stored as 61 and belongs to letter A; 62 to 65 map to B, G, P and T.
  EXPECT_EQ(k[6], 61);
  EXPECT_EQ(tmq_nv_table_letter(62), 'B');
  EXPECT_EQ(tmq_nv_table_letter(63), 'G');
  EXPECT_EQ(tmq_nv_table_letter(64), 'P');
  EXPECT_EQ(tmq_nv_table_letter(65), 'T');
  EXPECT_EQ(tmq_nv_table_letter(20), 'A');
  // 60 lies just below the stored codes, so the whole key is rejected and all three parts come
  // back as -1.
  k[6] = 60;
  tmq_nv_split_unit_key(k, &c, &o, &l);
  EXPECT_EQ(c, -1);
  EXPECT_EQ(o, -1);
  EXPECT_EQ(l, -1);
}

// Memory for the update-table state, left unset, so state() means something only after tmq_nv_init
// has filled the area.
struct NvArea {
  std::unique_ptr<uint64_t[]> mem{new uint64_t[(tmq_nv_get_work_size() + 7) / 8]};
  TmqNvRange* state() { return reinterpret_cast<TmqNvRange*>(mem.get()); }
};

void add_district(TmqCdtTable* t, int32_t id, int32_t order) {
  uint8_t key[4];
  wr_i32(key, id);
  ASSERT_NE(tmq_cdt_find_or_insert(t, key), nullptr);
  ASSERT_EQ(tmq_cdt_set_column(t, 1, &order, 4), 4);
}

// The row needs no further column: cell and order together are the key, which lets one cell belong
// to several districts.
void add_cell(TmqCdtTable* t, int32_t cell, int32_t order) {
  ASSERT_NE(tmq_cdt_find_or_insert(t, key8(cell, order).data()), nullptr);
}

TEST(UpdateTables, DistrictsServeUnits) {
  std::string dir = fresh_dir("nv");
  {
    // This first state only fills the two index tables and is closed at the end of the block. The
    // second init below then loads them from disk.
    NvArea a;
    // First init creates the two tables empty.
    ASSERT_EQ(tmq_nv_init(a.mem.get(), tmq_nv_get_work_size(), dir.c_str(), 1), 1);
    TmqNvRange* s = a.state();
    ASSERT_NE(s->range, nullptr);
    ASSERT_NE(s->cells, nullptr);
    add_district(s->range, 1001, 7);
    add_district(s->range, 1002, 3);
    add_district(s->range, 1003, 6000);  // out of range: never hashed
    for (int32_t cell = 1; cell <= 12; ++cell) add_cell(s->cells, 5000 + cell, 7);
    add_cell(s->cells, 5001, 3);
    // Nine districts with orders 10 to 18, one more than the eight table slots, for the
    // replacement check at the end.
    for (int32_t i = 0; i < 9; ++i) add_district(s->range, 2001 + i, 10 + i);
    tmq_nv_close(s);
  }
  uint8_t k1[8], k2[8], k3[8];
  tmq_nv_make_unit_key(5001, 7, 20, k1);
  tmq_nv_make_unit_key(5001, 3, 20, k2);
  tmq_nv_make_unit_key(5002, 7, 62, k3);
  auto arr = [](const uint8_t* k) {
    std::array<uint8_t, 8> a;
    std::memcpy(a.data(), k, 8);
    return a;
  };
  // A table's name is built from the letter of the key's code and the district's order, so code 62
  // with order 7 is looked up in NVB_7.
  make_unit_table(dir, "NVA_3", {{arr(k2), "district three"}});
  make_unit_table(dir, "NVA_7", {{arr(k1), "seven"}});
  make_unit_table(dir, "NVB_7", {{arr(k3), "seven-b"}});
  // Empty tables are enough here, because the slot check only needs them to open.
  for (int32_t i = 0; i < 9; ++i) make_unit_table(dir, "NVA_" + std::to_string(10 + i), {});
  NvArea a;
  ASSERT_EQ(tmq_nv_init(a.mem.get(), tmq_nv_get_work_size(), dir.c_str(), 1), 1);
  TmqNvRange* s = a.state();
  EXPECT_EQ(tmq_nv_get_district_order(s, 1001), 7);
  EXPECT_EQ(tmq_nv_get_district_order(s, 1002), 3);
  EXPECT_EQ(tmq_nv_get_district_order(s, 4242), -1);  // unknown is not order 0
  EXPECT_EQ(tmq_nv_get_district_id(s, 3), 1002);
  EXPECT_EQ(tmq_nv_get_district_id(s, 99), -1);
  int32_t ids[4];
  ASSERT_EQ(tmq_nv_get_cell_districts(s, 5001, ids, 4), 2);
  EXPECT_EQ(ids[0], 1002);  // NVCELL rows in key order: order 3 first
  EXPECT_EQ(ids[1], 1001);
  EXPECT_EQ(tmq_nv_get_cell_districts(s, 9999, ids, 4), 0);
  EXPECT_EQ(tmq_nv_get_unit_size(s, k1), 5);
  EXPECT_EQ(tmq_nv_get_unit_size(s, k3), 7);
  char buf[32] = {};
  // The result is the unit's full size, 14, even though only 8 bytes fit the given length.
  EXPECT_EQ(tmq_nv_read_unit(s, k2, buf, 8), 14);
  EXPECT_EQ(std::string(buf), "district");
  // The loader's sequence takes the first district holding the unit.
  uint8_t found[8];
  EXPECT_EQ(tmq_nv_find_unit(s, 5001, 20, found), 14);
  // Cell 5001 has this unit under orders 3 and 7. Order 3 is tried first, so the key of its table
  // is returned.
  EXPECT_EQ(std::memcmp(found, k2, 8), 0);
  EXPECT_EQ(tmq_nv_find_unit(s, 5002, 62, found), 7);
  EXPECT_EQ(tmq_nv_find_unit(s, 5003, 20, found), 0);
  // Nine distinct cells empty the cache and the ninth lands in entry 0.
  for (int32_t cell = 5001; cell <= 5009; ++cell) tmq_nv_get_cell_districts(s, cell, ids, 4);
  // The count works only because cell 9999, which has no districts, took no cache entry; with it,
  // 5008 would already have emptied the cache and 5009 would sit in entry 1.
  EXPECT_EQ(s->cache[0].cell_id, 5009);
  EXPECT_EQ(s->cache[1].start, -1);
  // Slots are replaced least recently used.
  tmq_nv_close(s);
  // The unit reads above have already taken slots, so the state is opened afresh to make the slots
  // fill from 0.
  ASSERT_EQ(tmq_nv_init(a.mem.get(), tmq_nv_get_work_size(), dir.c_str(), 1), 1);
  s = a.state();
  for (int32_t i = 0; i < 8; ++i) ASSERT_EQ(tmq_nv_get_unit_table(s, 2001 + i, 'A'), i);
  ASSERT_EQ(tmq_nv_get_unit_table(s, 2001, 'A'), 0);  // refreshes slot 0
  EXPECT_EQ(tmq_nv_get_unit_table(s, 2009, 'A'), 1);  // slot 1 is now the oldest
  EXPECT_EQ(s->slots[1].district_id, 2009);
  // District 2009 was added with i = 8, hence order 10 + 8 = 18.
  EXPECT_EQ(s->slots[1].order, 18);
  EXPECT_EQ(tmq_nv_get_unit_table(s, 4242, 'A'), -1);  // unknown district
  tmq_nv_close(s);
}

}  // namespace
