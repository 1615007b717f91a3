/*
 * Writes small index and table files into fresh folders and checks that 3-D items and kind-3
 * blocks are served from them. An item can come from the index area, which holds the records of
 * one set at a time, or from a unit table through the block cache; tables of added folders share a
 * small number of slots. The in_index field of a block reference tells the two sources apart, and
 * an index block holds nothing that has to be given back. The tests supply the buffers for index,
 * tables and pool, so these have to outlive the states that point into them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "util/byte_io.h"
#include "dal/base/file_access.h"
#include "dal/data_path/model_index.h"
#include "table_test_util.h"

using namespace dal_test;

namespace {

// Index file: records (set, subset, items) with item ids 10, 20, 30 ... and sizes.
std::vector<uint8_t> model_file(int M, int32_t room) {
  // Lays out a 64-byte header, 28 bytes per record, M slots of 16 bytes per record and then the
  // item bytes. With M = 3 and four records the index part is 64 + 112 + 192 = 368 bytes. M must
  // be at least 3, because the third record has three items and would otherwise write into the
  // slots of the next one.
  struct Rec {
    int16_t set, subset;
    std::vector<int32_t> sizes;
  };
  std::vector<Rec> recs = {{1, 0, {5, 7}}, {2, 0, {3}}, {1, 4, {4, 0, 6}}, {1, 9, {8}}};
  int A = static_cast<int>(recs.size());
  int32_t index_bytes = 64 + 28 * A + 16 * M * A;
  std::vector<uint8_t> f(index_bytes, 0);
  wr_i32(&f[0], A);
  wr_i32(&f[4], M);
  wr_i32(&f[12], A);
  wr_i32(&f[16], index_bytes);
  wr_i32(&f[48], room);
  for (int i = 0; i < A; ++i) {
    int32_t len = 0;
    for (int32_t s : recs[i].sizes) len += s > 0 ? s : 0;
    int32_t at = static_cast<int32_t>(f.size());
    // Each byte tells its origin: set * 100 + subset * 10 + position. Byte 4 of set 1, subset 4 is
    // 144, and the largest value, 202, still fits in a byte.
    for (int32_t b = 0; b < len; ++b) f.push_back(static_cast<uint8_t>(recs[i].set * 100 + recs[i].subset * 10 + b));
    // Taken only after the push_back calls, which may move the vector's storage and leave an
    // earlier pointer dangling.
    uint8_t* r = &f[64 + 28 * i];
    wr_i16(r, recs[i].set);
    wr_i16(r + 2, recs[i].subset);
    wr_i32(r + 4, at);
    wr_i32(r + 12, static_cast<int32_t>(recs[i].sizes.size()));
    wr_i32(r + 16, len);
    for (size_t k = 0; k < recs[i].sizes.size(); ++k) {
      uint8_t* it = &f[64 + 28 * A + 16 * M * i + 16 * k];
      wr_i32(it, static_cast<int32_t>(10 * (k + 1)));
      wr_i32(it + 8, recs[i].sizes[k]);
    }
  }
  return f;
}

TEST(ModelIndex, LoadsTheActiveSetAndFindsItems) {
  std::string dir = fresh_dir("model3d");
  auto bytes = model_file(3, 100);
  write_file(dir + "NAVI3DI.QVD", bytes);
  TmqDalState s;
  s.base_folder = dir.c_str();
  int32_t size = tmq_dal_get_3d_index_size(&s);
  // The size covers the index part and the data room named in the header: 368 + 100 = 468.
  EXPECT_EQ(size, rd_i32(&bytes[16]) + 100);
  std::vector<uint8_t> area(size);
  TmqFile* f = tmq_file_open((dir + "NAVI3DI.QVD").c_str(), "rb");
  int64_t total = tmq_dal_load_3d_index(f, 1, area.data(), size);
  // Only the data of set 1 is counted: 5 + 7, 4 + 0 + 6 and 8 bytes, so 368 + 30 = 398. The 3
  // bytes of set 2 stay in the file.
  EXPECT_EQ(total, rd_i32(&bytes[16]) + 12 + 10 + 8);
  EXPECT_EQ(rd_i32(&area[12]), 3);  // records of set 1 kept
  const uint8_t* data;
  EXPECT_EQ(tmq_dal_find_3d_item(area.data(), 20, 0, &data), 7);
  EXPECT_EQ(data[0], 100 + 5);  // second item starts after the first one's 5 bytes
  EXPECT_EQ(tmq_dal_find_3d_item(area.data(), 30, 4, &data), 6);
  EXPECT_EQ(data[0], 140 + 4);  // the zero-size item in between takes no room
  // An item of size 0 gives the same result as an item that does not exist, as the subset 5 lookup
  // below shows.
  EXPECT_EQ(tmq_dal_find_3d_item(area.data(), 20, 4, &data), 0);
  EXPECT_EQ(tmq_dal_find_3d_item(area.data(), 10, 9, &data), 8);
  EXPECT_EQ(tmq_dal_find_3d_item(area.data(), 10, 5, &data), 0);
  EXPECT_EQ(data, nullptr);
  TmqDalBlockRef ref;
  // The value 4 after the item id is refused with 210 and the reference is cleared, whereas 1 is
  // served as layer 25.
  EXPECT_EQ(tmq_dal_get_3d_index_block(area.data(), 10, 4, 0, 1, &ref), 210);
  EXPECT_EQ(ref.data, nullptr);
  ASSERT_EQ(tmq_dal_get_3d_index_block(area.data(), 10, 1, 9, 1, &ref), 0);
  EXPECT_EQ(ref.layer, 25);
  EXPECT_EQ(ref.in_index, 1);
  EXPECT_EQ(ref.size, 8);
  // Set 2 replaces the loaded set.
  ASSERT_GT(tmq_dal_load_3d_index(f, 2, area.data(), size), 0);
  // The same area is loaded again, so pointers into it from the earlier lookups now refer to the
  // data of set 2.
  EXPECT_EQ(rd_i32(&area[12]), 1);
  EXPECT_EQ(tmq_dal_find_3d_item(area.data(), 10, 0, &data), 3);
  EXPECT_EQ(data[0], 200);
  tmq_file_close(f);
}

TEST(ModelIndex, RefusesWhatDoesNotHoldTogether) {
  std::string dir = fresh_dir("model3dbad");
  // Data room of 10 bytes: only the records that fit are served.
  auto bytes = model_file(3, 12);
  write_file(dir + "A.QVD", bytes);
  TmqFile* f = tmq_file_open((dir + "A.QVD").c_str(), "rb");
  std::vector<uint8_t> area(tmq_dal_3d_index_size_of(f));
  ASSERT_GT(tmq_dal_load_3d_index(f, 1, area.data(), static_cast<int64_t>(area.size())), 0);
  // Record (1, 0) needs 5 + 7 = 12 bytes and fills the room exactly. The 10 and 8 bytes of the
  // other two records of set 1 no longer fit, so one record is left and the load still succeeds.
  EXPECT_EQ(rd_i32(&area[12]), 1);
  tmq_file_close(f);
  // Item counts above the slots per record are refused.
  bytes = model_file(3, 100);
  // This is the item count of the first record: 9 items where the file has 3 slots per record. The
  // load goes through, but item 10 of that record is not found.
  wr_i32(&bytes[64 + 12], 9);
  write_file(dir + "B.QVD", bytes);
  f = tmq_file_open((dir + "B.QVD").c_str(), "rb");
  area.assign(tmq_dal_3d_index_size_of(f), 0);
  ASSERT_GT(tmq_dal_load_3d_index(f, 1, area.data(), static_cast<int64_t>(area.size())), 0);
  const uint8_t* data;
  EXPECT_EQ(tmq_dal_find_3d_item(area.data(), 10, 0, &data), 0);
  tmq_file_close(f);
  // An index part that does not cover its records, and an area too small.
  bytes = model_file(3, 100);
  // The index part is declared as 100 bytes where four records with their slots need 368, so no
  // size is given and the load fails.
  wr_i32(&bytes[16], 100);
  write_file(dir + "C.QVD", bytes);
  f = tmq_file_open((dir + "C.QVD").c_str(), "rb");
  EXPECT_EQ(tmq_dal_3d_index_size_of(f), 0);
  EXPECT_EQ(tmq_dal_load_3d_index(f, 1, area.data(), static_cast<int64_t>(area.size())), -1);
  tmq_file_close(f);
  std::mt19937 rng(3);
  // Damages up to six bytes per file and cuts about a quarter of the files short, some perhaps to
  // nothing. No result is compared; the point is that each call returns without reading or writing
  // out of bounds.
  for (int round = 0; round < 200; ++round) {
    auto fz = model_file(3, 100);
    for (int i = 0; i < 6; ++i) fz[rng() % fz.size()] = static_cast<uint8_t>(rng());
    if (rng() % 4 == 0) fz.resize(rng() % fz.size());
    write_file(dir + "F.QVD", fz);
    f = tmq_file_open((dir + "F.QVD").c_str(), "rb");
    int32_t n = tmq_dal_3d_index_size_of(f);
    // A damaged header can ask for a huge size, so the test limits what it is willing to allocate.
    if (n > 0 && n < (1 << 20)) {
      // Exactly as long as the size reported, so a step past the end leaves the allocation, where
      // a memory checker can see it.
      std::vector<uint8_t> a(n);
      if (tmq_dal_load_3d_index(f, 1, a.data(), n) >= 0)
        for (int32_t id : {10, 20, 30}) tmq_dal_find_3d_item(a.data(), id, static_cast<int>(rng() % 10), &data);
    }
    tmq_file_close(f);
  }
}

}  // namespace

#include <zlib.h>

#include "dal/data_path/block_cache.h"
#include "dal/base/memory_pool.h"
#include "dal/base/records.h"
#include "dal/table_store/table_store.h"
#include "formats/scramble.h"

namespace {

TEST(ModelIndex, KindThreeBlocksFromUnitTables) {
  std::string dir = fresh_dir("kind3");
  std::vector<TmqCdtColumn> cols = {column(8, 8, "KEY(8 bytes)"), column(0, 4, "UnzipSize"), column(6, 8, "UnitData")};
  auto p = params(dir, "P5U", 1000, cols, 8);
  WorkArea w(tmq_cdt_get_work_size(1000, 20, 8));
  ASSERT_EQ(tmq_cdt_create_named(&p, w.data(), w.size), 0);
  TmqCdtTable* t = w.table();
  TmqFeatureKey plain = tmq_dal_make_3d_block_key(500, 1, 1), packed = tmq_dal_make_3d_block_key(501, 1, 1);
  EXPECT_EQ(plain.kind, 3);
  EXPECT_EQ(plain.p6, 1);
  EXPECT_EQ(plain.p7, 1);
  // The table key is the 4-byte id followed by kind, p5, p6 and p7, one byte each. Rows are
  // written with this layout and looked up by the loader from the TmqFeatureKey.
  auto key_bytes = [](const TmqFeatureKey& k) {
    std::vector<uint8_t> b(8);
    wr_i32(b.data(), k.id);
    b[4] = k.kind;
    b[5] = k.p5;
    b[6] = k.p6;
    b[7] = k.p7;
    return b;
  };
  std::vector<uint8_t> raw(3000);
  // The pattern repeats every 256 bytes, so it compresses well and the packed row ends up much
  // shorter than its UnzipSize of 3000, while the plain row stores all 3000 bytes.
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i * 5);
  // Stored uncompressed: copied as it is.
  ASSERT_NE(tmq_cdt_find_or_insert(t, key_bytes(plain).data()), nullptr);
  int32_t size = 3000;
  tmq_cdt_set_column(t, 1, &size, 4);
  tmq_cdt_set_column(t, 2, raw.data(), 3000);
  // Stored compressed and scrambled with the map set's type.
  uLongf n = compressBound(raw.size());
  // compress needs a buffer of compressBound size and sets n to the length really used, so the
  // resize has to come after it and before the scrambling.
  std::vector<uint8_t> z(n);
  compress(z.data(), &n, raw.data(), raw.size());
  z.resize(n);
  // The scrambling is applied to the compressed bytes, so a reader has to undo it before it can
  // inflate. The 7 has to match the type passed to the load calls below.
  tmq_fmt_scramble_unit(z.data(), z.size(), 7);
  ASSERT_NE(tmq_cdt_find_or_insert(t, key_bytes(packed).data()), nullptr);
  tmq_cdt_set_column(t, 1, &size, 4);
  tmq_cdt_set_column(t, 2, z.data(), static_cast<int32_t>(z.size()));
  std::unique_ptr<uint64_t[]> heap(new uint64_t[(1 << 20) / 8]());
  ASSERT_EQ(tmq_pool_init(heap.get(), 1 << 20, 768), 0);
  auto cache = std::make_unique<TmqDalBlockCache>();
  tmq_dal_cache_init(cache.get(), tmq_pool_from_area(heap.get()));
  TmqDalBlockRef ref{};
  ASSERT_EQ(tmq_dal_load_table_block(cache.get(), t, &plain, 7, 20200, &ref), 0);
  EXPECT_EQ(ref.size, 3000);
  EXPECT_EQ(std::memcmp(ref.data, raw.data(), 3000), 0);
  ASSERT_EQ(tmq_dal_load_table_block(cache.get(), t, &packed, 7, 20200, &ref), 0);
  EXPECT_EQ(std::memcmp(ref.data, raw.data(), 3000), 0);
  // A second get is a cache hit holding the block twice; puts give it back.
  TmqDalBlockRef again{};
  // Passing no table shows that the block comes from the cache.
  ASSERT_EQ(tmq_dal_load_table_block(cache.get(), nullptr, &packed, 7, 20200, &again), 0);
  EXPECT_EQ(again.data, ref.data);
  TmqDalBlock* b = tmq_dal_find_block(cache.get(), ref.id, ref.layer);
  EXPECT_EQ(b->ref_count, 2);
  tmq_dal_put_block(cache.get(), &again);
  tmq_dal_put_block(cache.get(), &ref);
  EXPECT_EQ(b->ref_count, 0);
  // The wrong scramble type does not inflate: not served.
  tmq_dal_drop_blocks(cache.get());
  EXPECT_EQ(tmq_dal_load_table_block(cache.get(), t, &packed, 5, 20200, &ref), 205);
  TmqFeatureKey missing = tmq_dal_make_3d_block_key(999, 1, 1);
  EXPECT_EQ(tmq_dal_load_table_block(cache.get(), t, &missing, 7, 20200, &ref), 205);
  // An in-index reference needs no give-back.
  TmqDalBlockRef in_index{};
  in_index.in_index = 1;
  EXPECT_EQ(tmq_dal_put_block(cache.get(), &in_index), 0);
  EXPECT_TRUE(tmq_dal_cache_consistent(cache.get()));
  tmq_cdt_close(t);
}

}  // namespace

namespace {

struct Engine3d {
  // The counters are static because the hooks are plain functions. They keep counting through the
  // whole run, so the test saves a value and compares the difference.
  static inline int drops = 0, loads = 0, unholds = 0;
  static inline uint8_t block[40] = {};
  static void drop(void*) { ++drops; }
  static int load(void*, int32_t id, int32_t layer, const uint8_t** data, int32_t* size) {
    ++loads;
    // Stands in for the unit loader and knows one block, id 77 in layer 26; everything else gets
    // 205.
    if (id != 77 || layer != 26) return 205;
    *data = block;
    *size = sizeof block;
    return 0;
  }
  static int unhold(void*, int32_t, int32_t) {
    ++unholds;
    return 0;
  }
};

TEST(ModelIndex, ActiveSetGettersAndPutters) {
  std::string dir = fresh_dir("set3d");
  auto bytes = model_file(3, 100);
  write_file(dir + "NAVI3DI.QVD", bytes);
  std::vector<TmqCdtColumn> cols = {column(8, 8, "KEY(8 bytes)"), column(0, 4, "UnzipSize"), column(6, 8, "UnitData")};
  auto p = params(dir, "NAVI3DML", 1000, cols, 8);
  WorkArea maker(tmq_cdt_get_work_size(1000, 20, 8));
  ASSERT_EQ(tmq_cdt_create_named(&p, maker.data(), maker.size), 0);
  // The table is created only to leave its file in the folder; it is closed here so that
  // tmq_dal_set_3d_area can open it in an area of its own.
  tmq_cdt_close(maker.table());
  TmqDalState state;
  state.base_folder = dir.c_str();
  TmqDal3dHooks hooks;
  hooks.map_folder = dir.c_str();
  hooks.drop_blocks = Engine3d::drop;
  hooks.load_unit = Engine3d::load;
  hooks.unhold = Engine3d::unhold;
  TmqDal3dState s3;
  WorkArea table_area(maker.size);
  s3.table_area = static_cast<uint8_t*>(table_area.data());
  s3.table_room = maker.size;
  std::vector<uint8_t> index(tmq_dal_get_3d_index_size(&state));
  s3.index_area = index.data();
  s3.index_size = static_cast<int64_t>(index.size());
  // With map_open still 0 the call is refused although folder, index and areas are all in place.
  EXPECT_EQ(tmq_dal_set_3d_area(&state, &s3, &hooks, 1, 0), 205);  // no map set open
  EXPECT_EQ(tmq_dal_get_3d_info(&hooks), 0);
  hooks.map_open = 1;
  EXPECT_EQ(tmq_dal_get_3d_info(&hooks), 1);
  TmqDalBlockRef ref;
  EXPECT_EQ(tmq_dal_get_3d_block(&state, &s3, &hooks, 10, 1, 1, &ref), 205);  // 3-D not open
  EXPECT_EQ(tmq_dal_set_3d_area(&state, &s3, &hooks, -1, -1), 0);  // closing a closed area opens nothing
  EXPECT_EQ(s3.open, 0);
  EXPECT_EQ(s3.table, nullptr);
  ASSERT_EQ(tmq_dal_set_3d_area(&state, &s3, &hooks, 1, 0), 0);
  EXPECT_EQ(s3.open, 1);
  int drops = Engine3d::drops;
  EXPECT_EQ(tmq_dal_set_3d_area(&state, &s3, &hooks, 1, 0), 0);  // the same set: nothing done
  EXPECT_EQ(Engine3d::drops, drops);
  ASSERT_EQ(tmq_dal_set_3d_area(&state, &s3, &hooks, 1, 4), 0);  // another subset: cache emptied
  EXPECT_EQ(Engine3d::drops, drops + 1);
  EXPECT_EQ(tmq_dal_get_3d_block(&state, &s3, &hooks, 10, 4, 1, &ref), 210);
  // Item 30 exists only in subset 4, with 6 bytes, so this also shows that the change of subset
  // took effect.
  ASSERT_EQ(tmq_dal_get_3d_block(&state, &s3, &hooks, 30, 1, 1, &ref), 0);
  EXPECT_EQ(ref.in_index, 1);
  EXPECT_EQ(ref.size, 6);
  int unholds = Engine3d::unholds;
  EXPECT_EQ(tmq_dal_put_3d_block(&state, &s3, &hooks, &ref), 0);
  EXPECT_EQ(Engine3d::unholds, unholds);  // nothing held for an index block
  ASSERT_EQ(tmq_dal_get_3d_block(&state, &s3, &hooks, 77, 2, 0, &ref), 0);  // through the unit loader
  EXPECT_EQ(ref.in_index, 0);
  EXPECT_EQ(ref.layer, 26);
  EXPECT_EQ(tmq_dal_put_3d_block(&state, &s3, &hooks, &ref), 0);
  EXPECT_EQ(Engine3d::unholds, unholds + 1);
  // The flag has to be free again after the refused calls as well as the successful ones, or the
  // next caller would wait for it.
  EXPECT_EQ(state.busy.load(), 0);
  // A block still held when 3-D closes is given back all the same.
  ASSERT_EQ(tmq_dal_get_3d_block(&state, &s3, &hooks, 77, 2, 0, &ref), 0);
  ASSERT_EQ(tmq_dal_set_3d_area(&state, &s3, &hooks, -1, -1), 0);
  EXPECT_EQ(s3.open, 0);
  EXPECT_EQ(s3.table, nullptr);
  // The reference outlives the closed area: giving it back still reaches the unhold hook, so the
  // hold in the block cache is not lost.
  EXPECT_EQ(tmq_dal_put_3d_block(&state, &s3, &hooks, &ref), 0);
  EXPECT_EQ(Engine3d::unholds, unholds + 2);
  TmqDalBlockRef empty{};
  EXPECT_EQ(tmq_dal_put_3d_block(&state, &s3, &hooks, &empty), 205);
}

}  // namespace

namespace {

struct PartTables {
  static inline TmqCdtTable* own = nullptr;
  // Serves only partition 5 with kind 7. For other partitions it returns nullptr, which sends the
  // search on to the added folders.
  static TmqCdtTable* open(void*, int32_t partition, int kind) { return (partition == 5 && kind == 7) ? own : nullptr; }
};

// Creates a table with a single uncompressed block, its UnzipSize equal to the stored length, and
// closes it so that the file can be opened again read-only.
void write_block_table(const std::string& folder, const std::string& name, int32_t id, int set, int sub,
                       const std::vector<uint8_t>& raw) {
  std::vector<TmqCdtColumn> cols = {column(8, 8, "KEY(8 bytes)"), column(0, 4, "UnzipSize"), column(6, 8, "UnitData")};
  auto p = params(folder, name, 1000000, cols, 8);
  WorkArea w(tmq_cdt_get_work_size(1000000, 20, 8));
  ASSERT_EQ(tmq_cdt_create_named(&p, w.data(), w.size), 0);
  TmqFeatureKey k = tmq_dal_make_3d_block_key(id, set, sub);
  uint8_t key[8];
  wr_i32(key, k.id);
  key[4] = k.kind;
  key[5] = k.p5;
  key[6] = k.p6;
  key[7] = k.p7;
  ASSERT_NE(tmq_cdt_find_or_insert(w.table(), key), nullptr);
  int32_t size = static_cast<int32_t>(raw.size());
  tmq_cdt_set_column(w.table(), 1, &size, 4);
  tmq_cdt_set_column(w.table(), 2, raw.data(), size);
  tmq_cdt_close(w.table());
}

TEST(ModelIndex, KindThreeBlocksOfPartitionsAndAddedFolders) {
  std::string base = fresh_dir("partblocks");
  std::string extra = base + "extra/";
  std::filesystem::create_directories(extra);
  write_block_table(base, "P5U", 100, 1, 1, std::vector<uint8_t>(50, 1));
  write_block_table(extra, "P6U", 200, 1, 1, std::vector<uint8_t>(60, 2));
  for (int part = 7; part <= 9; ++part) write_block_table(extra, "P" + std::to_string(part) + "U", 300 + part, 1, 1, {9});
  int32_t room = tmq_cdt_get_work_size(1000000, 20, 8);
  WorkArea own_area(room);
  ASSERT_EQ(tmq_cdt_open_ro((base + "P5U").c_str(), own_area.data(), room), 0);
  PartTables::own = own_area.table();
  // The slots keep raw pointers into these work areas. Held by unique_ptr, the areas stay where
  // they are when the vector grows.
  std::vector<std::unique_ptr<WorkArea>> areas;
  TmqDalTableSlot slots[2];
  for (auto& s : slots) {
    areas.push_back(std::make_unique<WorkArea>(room));
    s.area = static_cast<uint8_t*>(areas.back()->data());
    s.room = room;
  }
  // Partition 5 is not listed here, so it can only be found through the callback, and partition 4
  // is found nowhere.
  const int32_t parts[] = {6, 7, 8, 9};
  TmqDalMapFolder folder{extra.c_str(), parts, 4};
  TmqDalFolderDirectory dir;
  dir.folders = &folder;
  dir.folder_count = 1;
  dir.table_room = room;
  dir.slots = slots;
  dir.slot_count = 2;
  std::unique_ptr<uint64_t[]> heap(new uint64_t[(1 << 20) / 8]());
  ASSERT_EQ(tmq_pool_init(heap.get(), 1 << 20, 768), 0);
  auto cache = std::make_unique<TmqDalBlockCache>();
  tmq_dal_cache_init(cache.get(), tmq_pool_from_area(heap.get()));
  TmqDalState state;
  TmqDalBlockRef ref;
  ASSERT_EQ(tmq_dal_get_block(&state, cache.get(), &dir, PartTables::open, nullptr, 1, 5, 100, 1, 0, &ref), 0);
  EXPECT_EQ(ref.size, 50);
  ASSERT_EQ(tmq_dal_get_block(&state, cache.get(), &dir, PartTables::open, nullptr, 1, 6, 200, 1, 0, &ref), 0);
  // The 60 bytes of value 2 exist only in P6U of the added folder; the table of partition 5 holds
  // 50 bytes of value 1.
  EXPECT_EQ(ref.size, 60);
  EXPECT_EQ(ref.data[0], 2);
  EXPECT_EQ(tmq_dal_put_block_locked(&state, cache.get(), &ref), 0);
  EXPECT_EQ(tmq_dal_get_block(&state, cache.get(), &dir, PartTables::open, nullptr, 1, 4, 999, 1, 0, &ref), 205);
  EXPECT_EQ(ref.data, nullptr);
  // Two slots for three more partitions: the least recently stamped slot is reused.
  ASSERT_EQ(tmq_dal_open_part_dir_table(cache.get(), &dir, 0, 7), 1);
  ASSERT_EQ(tmq_dal_open_part_dir_table(cache.get(), &dir, 0, 6), 0);  // refreshes slot 0
  // Partition 6 was opened first, in slot 0, and 7 second, in slot 1. The repeated request for 6
  // renews the stamp of slot 0, so 8 replaces 7; going by the order of opening would have replaced
  // 6.
  ASSERT_EQ(tmq_dal_open_part_dir_table(cache.get(), &dir, 0, 8), 1);  // slot 1 was older
  EXPECT_EQ(slots[1].partition, 8);
  EXPECT_EQ(slots[0].partition, 6);
  EXPECT_EQ(state.busy.load(), 0);
  // The tables work inside areas owned by this test, so they are closed before those areas are
  // destroyed.
  for (auto& s : slots) tmq_cdt_close(s.table);
  tmq_cdt_close(own_area.table());
}

}  // namespace
