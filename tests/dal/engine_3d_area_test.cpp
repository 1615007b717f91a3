// The 3-D area end to end: "NAVI3DML" and the layer-43 table written by the map
// compiler's table writer beside a compiled town, opened by tmq_dal_set_3d_area,
// read through the unit loader, the 3-D block getters and the cell fetch, and
// hung off again when the area is switched off.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "util/byte_io.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/unit_cache.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "dal/base/memory_pool.h"
#include "dal/data_path/model_index.h"
#include "dal/data_path/unit_sources.h"
#include "engine_test_util.h"
#include "support/cell_block_format.h"
#include "formats/model_parts.h"

#ifdef NAVI_HAVE_MAPC
#include "mapc/table_writer.h"
#endif

namespace {

TEST(FormatModelParts, PartListBytesArePinned) {
  const int32_t ids[2] = {0x01020304, -1};
  uint8_t out[fmt_model_parts::kMaxListBytes];
  ASSERT_EQ(fmt_model_parts::write_part_list(ids, 2, out), 9u);
  const std::array<uint8_t, 9> want = {2, 0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(0, std::memcmp(out, want.data(), want.size()));
  int32_t back[fmt_model_parts::kMaxParts];
  ASSERT_EQ(fmt_model_parts::read_part_list(out, 9, back), 2);
  EXPECT_EQ(back[0], 0x01020304);
  EXPECT_EQ(back[1], -1);

  // 32 ids fill 129 bytes; trailing bytes up to 131 are ignored, more refused.
  std::vector<int32_t> many(32);
  for (int i = 0; i < 32; ++i) many[i] = 1000 + i;
  ASSERT_EQ(fmt_model_parts::write_part_list(many.data(), 32, out), 129u);
  out[129] = out[130] = 0xEE;
  ASSERT_EQ(fmt_model_parts::read_part_list(out, 131, back), 32);
  EXPECT_EQ(back[31], 1031);
  EXPECT_EQ(fmt_model_parts::read_part_list(out, 132, back), -2);
  EXPECT_EQ(fmt_model_parts::write_part_list(many.data(), 33, out), 0u);

  const struct {
    std::vector<uint8_t> bytes;
    int want;
  } cases[] = {
      {{0}, 0},                       // empty list
      {{}, -1},                       // no bytes
      {{2, 1, 0, 0, 0, 2, 0, 0}, -1}, // second id cut short
      {{33}, -1},                     // more than 32 parts
  };
  for (const auto& c : cases)
    EXPECT_EQ(fmt_model_parts::read_part_list(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), back), c.want)
        << c.bytes.size();

  // Row keys: id, kind, variant of set and subset, part number.
  uint8_t variant[2], key[8];
  fmt_model_parts::variant_of(0x101, 2, variant);
  fmt_model_parts::row_key(0x0A0B0C0D, 3, variant, 7, key);
  const std::array<uint8_t, 8> want_key = {0x0D, 0x0C, 0x0B, 0x0A, 3, 1, 2, 7};
  EXPECT_EQ(0, std::memcmp(key, want_key.data(), 8));
}

}  // namespace

#ifdef NAVI_HAVE_MAPC

using engine_test::Engine;
using engine_test::Town;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 5));
  return b;
}

struct ModelRow {
  int32_t id;
  int kind;
  uint8_t v0, v1;
  int part;
  Bytes raw;     // the unit
  bool packed;   // stored compressed and scrambled
  int32_t value; // column 1
};

// "NAVI3DML" through the map compiler's table writer: key, value, unit blob,
// unpacked size.
void write_model_table(const std::string& dir, const std::vector<ModelRow>& rows, int scramble) {
  mapc::cdt::TableSpec spec;
  spec.name = "NAVI3DML";
  spec.capacity = 1000;
  spec.key_length = 8;
  spec.columns = {{8, 8, "KEY(8 bytes)"}, {0, 4, "Value"}, {6, 8, "UnitData"}, {0, 4, "UnzipSize"}};
  mapc::cdt::TableWriter w;
  std::string err;
  ASSERT_TRUE(w.create(spec, err)) << err;
  for (const ModelRow& r : rows) {
    Bytes row(static_cast<size_t>(w.row_width()), 0);
    const uint8_t variant[2] = {r.v0, r.v1};
    fmt_model_parts::row_key(r.id, r.kind, variant, r.part, row.data());
    wr_i32(row.data() + 8, r.value);
    wr_i32(row.data() + 20, static_cast<int32_t>(r.raw.size()));
    Bytes stored = r.packed ? mapc::pack_unit(r.raw, scramble, 9) : r.raw;
    ASSERT_TRUE(w.insert(row, {{2, stored}}, err)) << err;
  }
  ASSERT_TRUE(w.save(dir + "/NAVI3DML", err)) << err;
}

void write_layer43_table(const std::string& dir, int32_t cell, const Bytes& unit) {
  mapc::cdt::TableSpec spec;
  spec.name = "NAVIL43";
  spec.capacity = 1000;
  spec.key_length = 8;
  spec.columns = {{8, 8, "KEY(8 bytes)"}, {6, 8, "UnitData"}};
  mapc::cdt::TableWriter w;
  std::string err;
  ASSERT_TRUE(w.create(spec, err)) << err;
  Bytes row(static_cast<size_t>(w.row_width()), 0);
  wr_i32(row.data(), cell);
  wr_i32(row.data() + 4, static_cast<int32_t>(43u << 24));
  ASSERT_TRUE(w.insert(row, {{1, unit}}, err)) << err;
  ASSERT_TRUE(w.save(dir + "/NAVIL43", err)) << err;
}

// "NAVI3DI.QVD" with one record of set 1, subset 2 holding item 500 (5 bytes).
void write_index_file(const std::string& dir) {
  engine_test::Sink f;
  const int M = 2;
  int32_t index_bytes = 64 + 28 + 16 * M;
  f.zeros(static_cast<size_t>(index_bytes));
  f.put32(0, 1);
  f.put32(4, M);
  f.put32(12, 1);
  f.put32(16, static_cast<uint32_t>(index_bytes));
  f.put32(48, 64);
  uint8_t* r = f.b.data() + 64;
  wr_i16(r, 1);
  wr_i16(r + 2, 2);
  wr_i32(r + 4, index_bytes);
  wr_i32(r + 12, 1);
  wr_i32(r + 16, 5);
  uint8_t* item = f.b.data() + 64 + 28;
  wr_i32(item, 500);
  wr_i32(item + 8, 5);
  for (uint8_t c : {'i', 'n', 'd', 'e', 'x'}) f.u8(c);
  engine_test::write_file(dir + "/NAVI3DI.QVD", f.b);
}

// A layer-43 block: 52-byte header, one group of two 32-byte records, each with
// one of its two optional parts.
Bytes layer43_block(const mapc::CellRect& rect) {
  namespace cb = cell_block;
  constexpr size_t kEntry = 28, kRec = cb::kPlusRecordSize;  // a long group entry, two records
  const int first = static_cast<int>(cb::kHeaderSize + kEntry);
  Bytes b(cb::kHeaderSize + kEntry + 2 * kRec + 16, 0);
  const int32_t box[4] = {rect.x0, rect.y0, rect.x1, rect.y1};
  for (int i = 0; i < 4; ++i) wr_i32(b.data() + cb::kRect + 4 * i, box[i]);
  wr_i32(b.data() + cb::kItemTable, first);
  wr_i16(b.data() + cb::kGroupCount, 1);
  wr_i16(b.data() + cb::kItemCount, 2);
  b[cb::kLayer] = 43;
  wr_i16(b.data() + cb::kGroupTable, cb::kHeaderSize);
  uint8_t* g = b.data() + cb::kHeaderSize;
  wr_i32(g + cb::kGroupRecords, 2);
  wr_i32(g + cb::kGroupFirst, first);
  // The first record has only its first part (at 144), the second only its second (at 148).
  uint8_t* r0 = b.data() + first;
  wr_i16(r0 + cb::kPlusFirstCount, 2), wr_i32(r0 + cb::kPlusFirstOffset, 144), wr_i32(r0 + cb::kPlusSecondOffset, -1);
  uint8_t* r1 = r0 + kRec;
  wr_i16(r1 + cb::kPlusSecondCount, 1), wr_i32(r1 + cb::kPlusFirstOffset, -1), wr_i32(r1 + cb::kPlusSecondOffset, 148);
  return b;
}

Bytes block_bytes(const TmqDalBlock* b) { return Bytes(b->data, b->data + b->length); }
Bytes ref_bytes(const TmqDalBlockRef& r) { return Bytes(r.data, r.data + r.size); }

Bytes part_list(std::initializer_list<int32_t> ids) {
  std::vector<int32_t> v(ids);
  uint8_t out[fmt_model_parts::kMaxListBytes];
  size_t n = fmt_model_parts::write_part_list(v.data(), static_cast<int>(v.size()), out);
  return Bytes(out, out + n);
}

struct Fixture {
  Town town;
  int32_t cell = 0;  // a level-2 cell of the town
  mapc::CellRect rect{};
  int scramble = 0;
  // Cells that carry only 3-D data (ids the town does not use).
  static constexpr int32_t kListed = 0x7100001, kLong = 0x7100002, kMissing = 0x7100003, kEmpty = 0x7100004,
                           kCut = 0x7100005;
  Bytes house = pattern(3000, 1), house0 = pattern(900, 2), tree = text_bytes("tree-unit"), shared = pattern(800, 3),
        part1 = pattern(500, 4), part4 = text_bytes(std::string(40, 'k')), shared_a = pattern(1200, 5),
        shared_b = text_bytes("shared part b"), l43;

  void write() {
    ASSERT_TRUE(town.write(engine_test::fresh_dir("area3d")));
    for (const auto& [k, b] : town.cells)
      if (k.level == 2) {
        cell = Town::id_of(k);
        rect = mapc::cell_rect(k.level, k.col, k.row);
        break;
      }
    ASSERT_NE(cell, 0);
    scramble = mapc::kDefaultScrambleType;
    Bytes long_list(140, 0);
    long_list[0] = 1;
    write_model_table(town.dir,
                      {
                          {cell, 1, 1, 2, 0, house, true, 4242},
                          {cell, 1, 0, 0, 0, house0, true, 17},
                          {cell, 2, 1, 2, 0, tree, false, 0},
                          {cell, 4, 0, 0, 0, shared, true, 0},     // layer 31, every variant
                          {cell, 3, 1, 2, 1, part1, true, 0},      // layer 27 parts of set 1, 2
                          {cell, 3, 1, 2, 4, part4, false, 0},
                          {cell, 3, 9, 9, 1, text_bytes("other variant"), false, 0},
                          {kListed, 4, 0, 0, 0, part_list({9001, 9002}), false, 0},
                          {9001, 3, 1, 2, 0, shared_a, true, 0},   // of the variant
                          {9002, 3, 0, 0, 0, shared_b, false, 0},  // shared by every variant
                          {kLong, 4, 1, 2, 0, long_list, false, 0},
                          {kMissing, 4, 1, 2, 0, part_list({9001, 9404}), false, 0},
                          {kEmpty, 4, 1, 2, 0, part_list({}), false, 0},
                          {kCut, 4, 1, 2, 0, Bytes{3, 1, 2, 3, 4, 5}, false, 0},
                      },
                      scramble);
    l43 = layer43_block(rect);
    write_layer43_table(town.dir, cell, l43);
    write_index_file(town.dir);
  }
};

// The unit of (cell, layer) through the loader, given back at once.
int load(TmqDalWork* w, int32_t cell, int32_t layer, Bytes* out = nullptr) {
  TmqDalBlock* b = nullptr;
  int rc = tmq_dal_load_unit(w, cell, layer, &b);
  if (rc == 0) {
    if (out) *out = block_bytes(b);
    tmq_dal_give_back(w, cell, layer);
  }
  return rc;
}

Bytes concat(std::initializer_list<const Bytes*> parts) {
  Bytes all;
  for (const Bytes* p : parts) all.insert(all.end(), p->begin(), p->end());
  return all;
}

// Bytes of the heap handed out to the engine's users (not to cached blocks).
int64_t user_bytes(const TmqDalWork* w) {
  const TmqDalPool* p = w->state.pool;
  int64_t n = 0;
  for (int i = 0; p != nullptr && i < p->count; ++i)
    if (p->entries[i].func_id == -1 && p->entries[i].state == 1) n += p->entries[i].size;
  return n;
}

// Closes the 3-D area before the work area goes, whatever the test did.
struct AreaGuard {
  TmqDalWork* w;
  ~AreaGuard() { tmq_dal_close_3d_area(w); }
};

bool nothing_held(const TmqDalWork* w) {
  for (int i = 0; i < w->cache.count; ++i)
    if (!w->cache.entries[i].is_fragment && w->cache.entries[i].ref_count != 0) return false;
  return true;
}

}  // namespace

TEST(Engine3dArea, TablesServeTheUnitLoaderWhileTheAreaIsOpen) {
  Fixture f;
  f.write();
  Engine e(f.town.dir, 8 << 20);
  TmqDalWork* w = e.work;
  AreaGuard guard{w};
  tmq_dal_open_data_set(w);
  ASSERT_EQ(w->form, kTmqFormMapFile);
  // The compiled town has no 3-D file object: give it one, as a data set with
  // 3-D models carries.
  int8_t type9 = w->slot_by_kind[9][0];
  w->slot_by_kind[9][0] = 0;
  int64_t room_before = user_bytes(w);

  for (int layer : {25, 26, 27, 31, 43}) EXPECT_EQ(load(w, f.cell, layer), 205) << layer;
  TmqDalBlockRef ref;
  EXPECT_EQ(tmq_dal_get_3d_block(f.cell, 1, 0, &ref), 205);  // 3-D not open
  EXPECT_EQ(tmq_dal_set_3d_area(-1, -1), 0);                 // closing a closed area opens nothing
  EXPECT_EQ(w->unit_tables.area.open, 0);

  ASSERT_EQ(tmq_dal_set_3d_area(1, 2), 0);
  EXPECT_GT(user_bytes(w), room_before);  // the tables and the index took heap room
  const TmqDalUnitTables& u = w->unit_tables;
  EXPECT_EQ(u.area.open, 1);
  EXPECT_NE(u.model, nullptr);
  EXPECT_NE(u.layer43, nullptr);
  EXPECT_EQ(u.model_switch, 1);
  EXPECT_EQ(u.model_variant[0], 1);
  EXPECT_EQ(u.model_variant[1], 2);

  Bytes got;
  ASSERT_EQ(load(w, f.cell, 25, &got), 0);
  EXPECT_EQ(got, f.house);  // descrambled with the data set's type and inflated
  EXPECT_EQ(u.model_value, 4242);
  ASSERT_EQ(load(w, f.cell, 26, &got), 0);
  EXPECT_EQ(got, f.tree);  // stored plain
  ASSERT_EQ(load(w, f.cell, 31, &got), 0);
  EXPECT_EQ(got, f.shared);  // no row of the variant: the one of every variant
  ASSERT_EQ(load(w, f.cell, 43, &got), 0);
  EXPECT_EQ(got, f.l43);

  // Layer 27 gathers the cell's parts of the variant: value of layer 25, then
  // {part number, size} per part, then the parts.
  ASSERT_EQ(load(w, f.cell, 27, &got), 0);
  ASSERT_EQ(got.size(), 260u + 500 + 40);
  EXPECT_EQ(rd_i32(&got[0]), 4242);
  EXPECT_EQ(rd_i32(&got[4]), 1);
  EXPECT_EQ(rd_i32(&got[8]), 500);
  EXPECT_EQ(rd_i32(&got[12]), 4);
  EXPECT_EQ(rd_i32(&got[16]), 40);
  EXPECT_EQ(rd_i32(&got[20]), 0);
  EXPECT_EQ(Bytes(got.begin() + 260, got.end()), concat({&f.part1, &f.part4}));

  // Without part rows, the kind-4 row lists the parts: count, then
  // {index + 1, size}; the second part is one of every variant.
  ASSERT_EQ(load(w, Fixture::kListed, 27, &got), 0);
  ASSERT_EQ(got.size(), 260u + 1200 + 13);
  EXPECT_EQ(rd_i32(&got[0]), 2);
  EXPECT_EQ(rd_i32(&got[4]), 1);
  EXPECT_EQ(rd_i32(&got[8]), 1200);
  EXPECT_EQ(rd_i32(&got[12]), 2);
  EXPECT_EQ(rd_i32(&got[16]), 13);
  EXPECT_EQ(rd_i32(&got[20]), 0);
  EXPECT_EQ(Bytes(got.begin() + 260, got.end()), concat({&f.shared_a, &f.shared_b}));

  const struct {
    int32_t cell;
    int want;
  } lists[] = {{Fixture::kLong, 208}, {Fixture::kMissing, 211}, {Fixture::kEmpty, 205}, {Fixture::kCut, 211},
               {0x7100099, 205}};
  for (const auto& c : lists) {
    TmqDalBlock* b = nullptr;
    EXPECT_EQ(tmq_dal_load_model_unit(w, c.cell, 27, tmq_dal_next_stamp(&w->cache), &b), c.want) << std::hex << c.cell;
    // The unit loader goes on to the later sources after an unreadable row;
    // a list too long to read stops it.
    EXPECT_EQ(load(w, c.cell, 27), c.want == 208 ? 208 : 205) << std::hex << c.cell;
    EXPECT_EQ(tmq_dal_find_block(&w->cache, c.cell, 27), nullptr);
  }

  // The public getters: from the index, and through the loader.
  ASSERT_EQ(tmq_dal_get_3d_block(500, 1, 1, &ref), 0);
  EXPECT_EQ(ref.in_index, 1);
  EXPECT_EQ(ref_bytes(ref), text_bytes("index"));
  EXPECT_EQ(tmq_dal_put_3d_block(&ref, 0), 0);
  ASSERT_EQ(tmq_dal_get_3d_block(f.cell, 5, 0, &ref), 0);  // kind 5: layer 27
  EXPECT_EQ(ref.layer, 27);
  EXPECT_EQ(ref.size, 800);
  EXPECT_EQ(tmq_dal_find_block(&w->cache, f.cell, 27)->ref_count, 1);
  EXPECT_EQ(tmq_dal_put_3d_block(&ref, 0), 0);
  EXPECT_EQ(tmq_dal_find_block(&w->cache, f.cell, 27)->ref_count, 0);
  EXPECT_EQ(tmq_dal_get_3d_block(f.cell, 4, 0, &ref), 210);

  // Layer 43 through the cell fetch (request kind 32): the records of the table's block.
  TmqDalCell c;
  ASSERT_EQ(tmq_dal_get_cell(f.cell, 32, &c), 0);
  EXPECT_EQ(Bytes(c.data, c.data + c.size), f.l43);
  ASSERT_EQ(tmq_dal_select_group(0, &c), 0);
  EXPECT_EQ(c.group.count, 2);
  ASSERT_NE(tmq_dal_next_record(&c), nullptr);
  EXPECT_EQ(tmq_dal_get_plus_block_part1(&c), c.data + 144);
  ASSERT_NE(tmq_dal_next_record(&c), nullptr);
  EXPECT_EQ(tmq_dal_get_plus_block_part2(&c), c.data + 148);
  EXPECT_EQ(tmq_dal_next_record(&c), nullptr);
  EXPECT_EQ(tmq_dal_release_cell(&c), 0);

  // Another set: the cached 3-D blocks go, the rows of the new variant answer.
  ASSERT_EQ(tmq_dal_set_3d_area(0, 0), 0);
  EXPECT_EQ(tmq_dal_find_block(&w->cache, f.cell, 25), nullptr);
  EXPECT_EQ(u.model_variant[0], 0);
  ASSERT_EQ(load(w, f.cell, 25, &got), 0);
  EXPECT_EQ(got, f.house0);
  EXPECT_EQ(u.model_value, 17);
  EXPECT_EQ(load(w, f.cell, 26), 205);  // no row of this variant
  // The list names a part this variant lacks: the list does not hold together.
  TmqDalBlock* none = nullptr;
  EXPECT_EQ(tmq_dal_load_model_unit(w, Fixture::kListed, 27, tmq_dal_next_stamp(&w->cache), &none), 211);
  EXPECT_EQ(load(w, Fixture::kListed, 27), 205);
  EXPECT_TRUE(nothing_held(w));

  // Switched off: the tables are hung off and every 3-D layer is absent again.
  ASSERT_EQ(tmq_dal_set_3d_area(-1, -1), 0);
  EXPECT_EQ(u.area.open, 0);
  EXPECT_EQ(u.model, nullptr);
  EXPECT_EQ(u.layer43, nullptr);
  EXPECT_EQ(u.model_switch, 0);
  for (int layer : {25, 26, 27, 31, 43}) EXPECT_EQ(load(w, f.cell, layer), 205) << layer;
  EXPECT_EQ(tmq_dal_get_3d_block(f.cell, 1, 0, &ref), 205);
  EXPECT_TRUE(tmq_dal_cache_consistent(&w->cache));
  // Its room is back in the heap.
  EXPECT_EQ(user_bytes(w), room_before);
  w->slot_by_kind[9][0] = type9;
}

TEST(Engine3dArea, HeldBlocksOutliveASwitchUntilGivenBack) {
  Fixture f;
  f.write();
  Engine e(f.town.dir, 8 << 20);
  TmqDalWork* w = e.work;
  AreaGuard guard{w};
  tmq_dal_open_data_set(w);
  int8_t type9 = w->slot_by_kind[9][0];
  w->slot_by_kind[9][0] = 0;
  ASSERT_EQ(tmq_dal_set_3d_area(1, 2), 0);

  TmqDalBlockRef house, parts;
  ASSERT_EQ(tmq_dal_get_3d_block(f.cell, 1, 0, &house), 0);
  ASSERT_EQ(tmq_dal_get_3d_block(Fixture::kListed, 5, 0, &parts), 0);
  const Bytes parts_then = ref_bytes(parts);
  TmqDalCell c;
  ASSERT_EQ(tmq_dal_get_cell(f.cell, 32, &c), 0);
  const uint8_t* cell_data = c.data;

  ASSERT_EQ(tmq_dal_set_3d_area(-1, -1), 0);
  EXPECT_EQ(w->unit_tables.model, nullptr);
  // Nothing else of the area answers ...
  EXPECT_EQ(load(w, f.cell, 26), 205);
  EXPECT_EQ(load(w, f.cell, 31), 205);
  // ... but what holders still have stays where it was, unchanged, even when
  // other loads make the cache move its blocks.
  int loaded = 0;
  for (const auto& [k, blocks] : f.town.cells)
    for (int layer : {0, 2})
      if (blocks.layers.count(layer) && load(w, Town::id_of(k), layer) == 0) ++loaded;
  EXPECT_GT(loaded, 0);
  tmq_dal_drop_unheld(w);
  EXPECT_EQ(ref_bytes(house), f.house);
  EXPECT_EQ(ref_bytes(parts), parts_then);
  EXPECT_EQ(c.data, cell_data);
  EXPECT_EQ(Bytes(c.data, c.data + c.size), f.l43);

  // Given back, they go.
  EXPECT_EQ(tmq_dal_put_3d_block(&house, 0), 0);
  EXPECT_EQ(tmq_dal_put_3d_block(&parts, 0), 0);
  EXPECT_EQ(tmq_dal_release_cell(&c), 0);
  EXPECT_EQ(tmq_dal_find_block(&w->cache, f.cell, 25), nullptr);
  EXPECT_EQ(tmq_dal_find_block(&w->cache, Fixture::kListed, 27), nullptr);
  EXPECT_EQ(tmq_dal_find_block(&w->cache, f.cell, 43), nullptr);
  EXPECT_EQ(load(w, f.cell, 25), 205);
  EXPECT_TRUE(nothing_held(w));
  EXPECT_TRUE(tmq_dal_cache_consistent(&w->cache));

  // Opened again, then the data set's close hangs everything off.
  ASSERT_EQ(tmq_dal_set_3d_area(1, 2), 0);
  ASSERT_EQ(load(w, f.cell, 43), 0);
  tmq_dal_close_3d_area(w);
  EXPECT_EQ(tmq_dal_find_block(&w->cache, f.cell, 43), nullptr);
  EXPECT_EQ(w->unit_tables.area.open, 0);
  EXPECT_EQ(w->unit_tables.model, nullptr);
  EXPECT_EQ(w->unit_tables.layer43, nullptr);
  w->slot_by_kind[9][0] = type9;
}

#endif  // NAVI_HAVE_MAPC

// The readiness of the 3-D data: the word of the 3-D index's header, read
// when the data set opens; without the index file 1 for the open map set.
// Opening and closing the 3-D area changes nothing of it.
TEST(Engine3dArea, ReadinessComesFromTheIndexHeader) {
  const struct {
    const char* what;
    int32_t word;  // -1: no index file
    int32_t info;
  } cases[] = {{"ready for the city's models", 2, 2}, {"not ready", 0, 0}, {"no index file", -1, 1}};
  for (const auto& c : cases) {
    Fixture f;
    f.write();
    const std::string index = f.town.dir + "/" + fmt_model_parts::kIndexFile;
    if (c.word < 0) {
      std::remove(index.c_str());
    } else {
      Bytes b = engine_test::read_file(index);
      ASSERT_GE(b.size(), 64u) << c.what;
      wr_i32(b.data() + fmt_model_parts::kIndexReadinessAt, c.word);
      engine_test::write_file(index, b);
    }
    Engine e(f.town.dir, 8 << 20);
    AreaGuard guard{e.work};
    tmq_dal_open_data_set(e.work);
    EXPECT_EQ(tmq_dal_get_3d_info(0, 0), c.info) << c.what;
    ASSERT_EQ(tmq_dal_set_3d_area(1, 2), 0) << c.what;
    EXPECT_EQ(tmq_dal_get_3d_info(0, 0), c.info) << c.what;
    ASSERT_EQ(tmq_dal_set_3d_area(-1, -1), 0) << c.what;
    EXPECT_EQ(tmq_dal_get_3d_info(0, 0), c.info) << c.what;
  }
}
