// The layer-43 table and the 3-D model table "NAVI3DML" as unit sources.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "util/byte_io.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/unit_cache.h"
#include "dal/table_store/table_store.h"
#include "dal/data_path/unit_sources.h"
#include "engine_test_util.h"
#include "table_test_util.h"

using engine_test::Engine;

namespace {

// One row description serves both table writers; write_layer43_table leaves value and unpacked
// unread, since that table has just the key and the unit.
struct Row {
  uint8_t key[8];
  int32_t value;          // column 1 of a model row
  std::string stored;     // the unit as stored
  int32_t unpacked;       // column 3 of a model row
};

// compressBound gives the largest size the packed text can have, so the buffer cannot be too
// small. compress takes n as the room available and sets it to the bytes written; without the
// resize that follows, the stored unit would end in zero filler.
std::string deflate_text(const std::string& text) {
  uLongf n = compressBound(text.size());
  std::string out(n, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(text.data()), text.size()),
            Z_OK);
  out.resize(n);
  return out;
}

// A table opened read-only as its owner would, kept in an area of its own.
struct OpenTable {
  // The table handle is derived from this memory, so the area has to outlive the table. The
  // destructor body runs before the members are destroyed, so the close still finds the area in
  // place.
  std::unique_ptr<uint64_t[]> area;
  TmqCdtTable* table = nullptr;
  ~OpenTable() {
    if (table) tmq_cdt_close(table);
  }
};

// Takes the needed size from tmq_cdt_exists, opens the table into a new area and keeps its handle.
// A failed ASSERT returns from this helper alone: t->table then stays null and the destructor
// closes nothing.
void open_ro(const std::string& path, OpenTable* t) {
  int32_t size = tmq_cdt_exists(path.c_str());
  ASSERT_GT(size, 0);
  // Whole 8-byte words keep the area aligned, and the extra word covers the remainder: a size of
  // 100 gives 13 words, which is 104 bytes. The trailing parentheses zero the memory.
  t->area.reset(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
  ASSERT_EQ(tmq_cdt_open_ro(path.c_str(), t->area.get(), size), 0);
  t->table = tmq_cdt_handle(t->area.get());
}

void write_layer43_table(const std::string& dir, const std::vector<Row>& rows) {
  std::vector<TmqCdtColumn> cols = {dal_test::column(8, 8, "KEY(8 bytes)"), dal_test::column(6, 8, "UnitData")};
  auto p = dal_test::params(dir + "/", "NAVIL43", 100, cols, 8);
  // The 16 is the record width, an 8-byte key plus the 8-byte UnitData column, and has to change
  // together with the column list. The model table below has 8 + 4 + 8 + 4 = 24.
  dal_test::WorkArea wa(tmq_cdt_get_work_size(100, 16, 8));
  ASSERT_EQ(tmq_cdt_create_named(&p, wa.data(), wa.size), 0);
  for (const Row& r : rows) {
    ASSERT_NE(tmq_cdt_find_or_insert(wa.table(), r.key), nullptr);
    // An empty stored text leaves a row that has a key and no unit, which the loader has to tell
    // apart from a missing row.
    if (!r.stored.empty()) {
      ASSERT_GT(tmq_cdt_set_column(wa.table(), 1, r.stored.data(), static_cast<int32_t>(r.stored.size())), 0);
    }
  }
  ASSERT_EQ(tmq_cdt_close(wa.table()), 0);
}

void write_model_table(const std::string& dir, const std::vector<Row>& rows) {
  std::vector<TmqCdtColumn> cols = {dal_test::column(8, 8, "KEY(8 bytes)"), dal_test::column(0, 4, "Value"),
                                    dal_test::column(6, 8, "UnitData"), dal_test::column(0, 4, "UnzipSize")};
  auto p = dal_test::params(dir + "/", "NAVI3DML", 100, cols, 8);
  dal_test::WorkArea wa(tmq_cdt_get_work_size(100, 24, 8));
  ASSERT_EQ(tmq_cdt_create_named(&p, wa.data(), wa.size), 0);
  for (const Row& r : rows) {
    ASSERT_NE(tmq_cdt_find_or_insert(wa.table(), r.key), nullptr);
    ASSERT_EQ(tmq_cdt_set_column(wa.table(), 1, &r.value, 4), 4);
    ASSERT_GT(tmq_cdt_set_column(wa.table(), 2, r.stored.data(), static_cast<int32_t>(r.stored.size())), 0);
    ASSERT_EQ(tmq_cdt_set_column(wa.table(), 3, &r.unpacked, 4), 4);
  }
  ASSERT_EQ(tmq_cdt_close(wa.table()), 0);
}

// Builds the 8-byte key as two 32-bit numbers: the cell, then the layer in the top byte of the
// second. 43 << 24 is 721420288, which still fits a signed 32-bit value.
Row l43(int32_t cell, const std::string& stored) {
  Row r{};
  wr_i32(r.key, cell);
  wr_i32(r.key + 4, static_cast<int32_t>(43u << 24));
  r.stored = stored;
  return r;
}

// The key comes from tmq_dal_model_row_key, and its last byte is then overwritten with the part
// number, so rows of one cell, kind and variant can differ in that byte alone. The stated size is
// that of the plain text, whether or not the stored unit is packed.
Row model(int32_t cell, int kind, uint8_t v0, uint8_t v1, const std::string& text, bool packed, int32_t value = 0,
          uint8_t part = 0) {
  Row r{};
  const uint8_t variant[2] = {v0, v1};
  tmq_dal_model_row_key(cell, kind, variant, r.key);
  r.key[7] = part;
  r.value = value;
  r.stored = packed ? deflate_text(text) : text;
  r.unpacked = static_cast<int32_t>(text.size());
  return r;
}

// Takes the length from the block, so zero bytes inside a unit do not cut the comparison short.
std::string block_text(const TmqDalBlock* b) { return std::string(reinterpret_cast<const char*>(b->data), b->length); }

}  // namespace

TEST(EngineUnitSources, Layer43RowsAreCopiedAndHeld) {
  std::string dir = engine_test::fresh_dir("l43");
  std::string unit(96, 'q');
  unit[0] = 'A';
  write_layer43_table(dir, {l43(1001, unit), l43(1002, "")});
  Engine e(dir, 2 << 20);
  tmq_dal_open_data_set(e.work);
  TmqDalBlock* b = nullptr;
  EXPECT_EQ(tmq_dal_load_unit(e.work, 1001, 43, &b), 205);  // no table hung, no other source
  OpenTable t;
  open_ro(dir + "/NAVIL43", &t);
  e.work->unit_tables.layer43 = t.table;
  ASSERT_EQ(tmq_dal_load_unit(e.work, 1001, 43, &b), 0);
  EXPECT_EQ(block_text(b), unit);
  EXPECT_EQ(b->ref_count, 1);
  TmqDalBlock* again = nullptr;
  // The second load must come from the cache: it returns the same block with one more hold, and
  // the read counter stays where it was.
  int64_t reads = e.work->unit_reads;
  ASSERT_EQ(tmq_dal_load_unit(e.work, 1001, 43, &again), 0);
  EXPECT_EQ(again, b);
  EXPECT_EQ(b->ref_count, 2);
  EXPECT_EQ(e.work->unit_reads, reads);
  EXPECT_EQ(tmq_dal_load_unit(e.work, 1003, 43, &b), 213);  // no row
  EXPECT_EQ(tmq_dal_load_unit(e.work, 1002, 43, &b), 211);  // an empty row
  // Two successful loads took two holds on this block, so it is given back twice.
  tmq_dal_give_back(e.work, 1001, 43);
  tmq_dal_give_back(e.work, 1001, 43);
  EXPECT_TRUE(tmq_dal_cache_consistent(&e.work->cache));
  // The table object was declared after the engine and is therefore destroyed first. Clearing the
  // pointer keeps the engine from holding a closed table during its own teardown.
  e.work->unit_tables.layer43 = nullptr;
}

TEST(EngineUnitSources, ModelRowsByLayerVariantAndCityModels) {
  std::string dir = engine_test::fresh_dir("3dml");
  std::string house(3000, 'h'), tree = "tree-unit", lmk(500, 'l'), city(700, 'c'), shared(800, 's');
  // Kinds 1 to 5 give the different sources of cell 77. Kind 3 has parts 0 and 5 for variant {1,
  // 2}, plus a part 1 of variant {9, 9} that must not turn up in the gathered block.
  write_model_table(dir, {model(77, 1, 1, 2, house, true, 4242), model(77, 2, 1, 2, tree, false),
                          model(77, 4, 0, 0, shared, true), model(77, 5, 1, 2, city, true),
                          model(77, 3, 1, 2, lmk, true), model(77, 3, 1, 2, std::string(40, 'k'), false, 0, 5),
                          model(77, 3, 9, 9, "other variant", false, 0, 1)});
  Engine e(dir, 2 << 20);
  tmq_dal_open_data_set(e.work);
  OpenTable t;
  open_ro(dir + "/NAVI3DML", &t);
  TmqDalUnitTables& u = e.work->unit_tables;
  u.model = t.table;
  u.model_variant[0] = 1, u.model_variant[1] = 2;
  TmqDalBlock* b = nullptr;
  EXPECT_EQ(tmq_dal_load_unit(e.work, 77, 25, &b), 205);  // 3-D off
  u.model_switch = 1;
  // The slot is overwritten below to act out a data set without and with the file object. The
  // engine's own value is kept so that it can be put back before teardown.
  int8_t type9 = e.work->slot_by_kind[9][0];
  e.work->slot_by_kind[9][0] = -1;
  EXPECT_EQ(tmq_dal_load_unit(e.work, 77, 25, &b), 205);  // no 3-D file object, no update tables
  e.work->slot_by_kind[9][0] = 0;                         // as if the data set had one

  ASSERT_EQ(tmq_dal_load_unit(e.work, 77, 25, &b), 0);
  EXPECT_EQ(block_text(b), house);  // inflated
  // The load also hands the row's Value column to the engine, beside the unit itself.
  EXPECT_EQ(u.model_value, 4242);
  ASSERT_EQ(tmq_dal_load_unit(e.work, 77, 26, &b), 0);
  EXPECT_EQ(block_text(b), tree);  // copied
  // Layer 31 falls back to the row stored for no particular variant.
  ASSERT_EQ(tmq_dal_load_unit(e.work, 77, 31, &b), 0);
  EXPECT_EQ(block_text(b), shared);
  // Without the city-model file, layer 27 gathers the cell's kind-3 parts of
  // the variant behind a 260-byte head.
  ASSERT_EQ(tmq_dal_load_unit(e.work, 77, 27, &b), 0);
  // The head is followed by the two parts end to end: 260 + 500 + 40 = 800 bytes, so the second
  // part starts at 760.
  ASSERT_EQ(b->length, 260 + 500 + 40);
  // 4242 is the Value of the kind-1 row; the gathered kind-3 rows were written with 0. From byte 4
  // the head lists pairs of part number and unpacked size: {0, 500}, {5, 40}, then a zero where a
  // third pair would begin.
  EXPECT_EQ(rd_i32(b->data), 4242);
  EXPECT_EQ(rd_i32(b->data + 4), 0);
  EXPECT_EQ(rd_i32(b->data + 8), 500);
  EXPECT_EQ(rd_i32(b->data + 12), 5);
  EXPECT_EQ(rd_i32(b->data + 16), 40);
  EXPECT_EQ(rd_i32(b->data + 20), 0);  // no third part
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->data) + 260, 500), lmk);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->data) + 760, 40), std::string(40, 'k'));
  tmq_dal_give_back(e.work, 77, 27);
  // A cell without model rows gives 205, unlike layer 43, where a missing row gives 213.
  EXPECT_EQ(tmq_dal_load_unit(e.work, 78, 25, &b), 205);
  for (int layer : {25, 26, 31}) tmq_dal_give_back(e.work, 77, layer);
  // Layers 27 and 31 are about to be read from other kinds. Blocks left in the cache would be
  // returned as they are, so the holds are given back first and the unheld blocks dropped.
  tmq_dal_drop_unheld(e.work);

  // With the city-model file, 27 reads kind 5 and 31 kind 3.
  e.work->availability[5] = 1;
  ASSERT_EQ(tmq_dal_load_unit(e.work, 77, 27, &b), 0);
  EXPECT_EQ(block_text(b), city);
  ASSERT_EQ(tmq_dal_load_unit(e.work, 77, 31, &b), 0);
  EXPECT_EQ(block_text(b), lmk);
  tmq_dal_give_back(e.work, 77, 27);
  tmq_dal_give_back(e.work, 77, 31);
  EXPECT_TRUE(tmq_dal_cache_consistent(&e.work->cache));
  e.work->slot_by_kind[9][0] = type9;
  u.model = nullptr;
}

// A model row, or a part of a gathered block, that unpacks to another size than
// its row states is refused with 209 and leaves no block behind.
TEST(EngineUnitSources, ModelRowsUnpackingToAnotherSizeThanStatedAreRefused) {
  const std::string house(2000, 'h'), part(600, 'p');
  const struct {
    const char* what;
    int32_t off;  // added to the stated size
    int rc;
  } cases[] = {{"stated size met", 0, 0}, {"stated one byte short", -1, 209}, {"stated one byte long", 1, 209},
               {"stated far too long", 1000, 209}};
  for (const auto& c : cases) {
    std::string dir = engine_test::fresh_dir("3dsize");
    // Layer 26 reads kind 2 and layer 27 gathers kind 3, so the two rows take the single-unit path
    // and the gathering path through the same size check.
    Row row = model(50, 2, 0, 0, house, true);
    Row gathered = model(51, 3, 0, 0, part, true, 0, 1);
    // Only the stated size moves; the packed stream stays intact. For the 2000-byte unit the cases
    // state 2000, 1999, 2001 and 3000.
    row.unpacked += c.off;
    gathered.unpacked += c.off;
    write_model_table(dir, {row, gathered});
    Engine e(dir, 2 << 20);
    tmq_dal_open_data_set(e.work);
    OpenTable t;
    open_ro(dir + "/NAVI3DML", &t);
    e.work->unit_tables.model = t.table;
    e.work->unit_tables.model_switch = 1;
    int8_t type9 = e.work->slot_by_kind[9][0];
    e.work->slot_by_kind[9][0] = 0;
    const std::pair<int32_t, int32_t> units[] = {{50, 26}, {51, 27}};
    for (const auto& [cell, layer] : units) {
      // A fresh null for each unit lets the check below prove that a refused load hands out no
      // block.
      TmqDalBlock* b = nullptr;
      EXPECT_EQ(tmq_dal_load_unit(e.work, cell, layer, &b), c.rc) << c.what << " layer " << layer;
      if (c.rc == 0) {
        // A hold exists only after a successful load, so nothing is given back in the refused
        // cases.
        tmq_dal_give_back(e.work, cell, layer);
      } else {
        EXPECT_EQ(b, nullptr) << c.what;
        EXPECT_EQ(tmq_dal_find_block(&e.work->cache, cell, layer), nullptr) << c.what;
      }
    }
    EXPECT_TRUE(tmq_dal_cache_consistent(&e.work->cache)) << c.what;
    e.work->slot_by_kind[9][0] = type9;
    e.work->unit_tables.model = nullptr;
  }
}

TEST(EngineUnitSources, CorruptModelRowGives209AndLeavesFreeRoom) {
  std::string dir = engine_test::fresh_dir("3dbad");
  Row bad = model(90, 1, 0, 0, std::string(4000, 'x'), true);
  // The first two bytes, the zlib stream header, are kept, so unpacking starts normally and fails
  // in the data behind them.
  for (size_t i = 2; i < bad.stored.size(); ++i) bad.stored[i] = static_cast<char>(0xA5 ^ i);
  Row huge = model(91, 2, 0, 0, "abcdef", true);
  // The stream itself is sound, but no room can be found for the 2147483632 bytes it claims. That
  // gives 208, where damaged data gives 209.
  huge.unpacked = 0x7FFFFFF0;  // far beyond the heap
  Row good = model(92, 2, 0, 0, std::string(300, 'g'), true);
  Row part_ok = model(93, 3, 0, 0, std::string(100, 'o'), true, 0, 1);
  // Copies the damaged stream together with its stated size, then gets a new key as part 2 of cell
  // 93, next to the intact part 1.
  Row part_bad = bad;
  const uint8_t no_variant[2] = {0, 0};
  tmq_dal_model_row_key(93, 3, no_variant, part_bad.key);
  part_bad.key[7] = 2;
  write_model_table(dir, {bad, huge, good, part_ok, part_bad});
  Engine e(dir, 2 << 20);
  tmq_dal_open_data_set(e.work);
  OpenTable t;
  open_ro(dir + "/NAVI3DML", &t);
  e.work->unit_tables.model = t.table;
  e.work->unit_tables.model_switch = 1;
  int8_t type9 = e.work->slot_by_kind[9][0];
  e.work->slot_by_kind[9][0] = 0;
  TmqDalBlock* b = nullptr;
  EXPECT_EQ(tmq_dal_load_unit(e.work, 90, 25, &b), 209);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(tmq_dal_find_block(&e.work->cache, 90, 25), nullptr);
  EXPECT_EQ(tmq_dal_load_unit(e.work, 91, 26, &b), 208);
  // A gathered layer-27 block with one bad part fails whole.
  EXPECT_EQ(tmq_dal_load_unit(e.work, 93, 27, &b), 209);
  EXPECT_EQ(tmq_dal_find_block(&e.work->cache, 93, 27), nullptr);
  // Three refused loads came before this one in the same engine; it has to find room and unpack
  // normally.
  ASSERT_EQ(tmq_dal_load_unit(e.work, 92, 26, &b), 0);
  EXPECT_EQ(block_text(b), std::string(300, 'g'));
  tmq_dal_give_back(e.work, 92, 26);
  EXPECT_TRUE(tmq_dal_cache_consistent(&e.work->cache));
  e.work->slot_by_kind[9][0] = type9;
  e.work->unit_tables.model = nullptr;
}
