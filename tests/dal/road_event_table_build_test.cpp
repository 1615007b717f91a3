// Road-event table build: input files of 48-byte records written by an
// independent writer are built into "DEVEVADE" over a compiled synthetic town,
// then read back through the engine as layer 42.
#include "dal/road_events/road_event_table_build.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "util/byte_io.h"
#include "dal/data_path/unit_cache.h"
#include "dal/data_path/cell_listing.h"
#include "dal/data_path/public_entries.h"
#include "dal/road_events/road_event_table.h"
#include "dal/table_store/table_store.h"
#include "road_fixture.h"
#include "support/cell_block_format.h"
#include "support/link_map_fixture.h"
#include "support/trex_input_fixture.h"

#ifdef NAVI_HAVE_MAPC
#include "road_data_util.h"

namespace {

using trex_input::Record;
namespace cb = cell_block;
namespace tu = trex_input::unit;
namespace ts = trex_input::slot;
namespace te = trex_input::entry;

// The link identifier word of a road record: the int32 over its two text offsets.
constexpr size_t kRoadRecordLinkId = 20;

// A road cell of the town: its id, link count and each link's identifier word.
struct RoadCell {
  int32_t id = 0;
  int32_t links = 0;
  std::vector<int32_t> word;  // index = link number
};

// What a build did, step by step, the way the list-file loader drives it.
struct BuildRun {
  // When this is 0 nothing else in the run is filled, since the records are not read after a
  // failed open.
  int opened = 0;
  int32_t count = 0;
  // Holds the return of each collect call: the record's place, from 0, among those kept for its
  // unit. It restarts for a new unit and goes on when an earlier unit comes back, so cells A, A,
  // B, A give 0, 1, 0, 2.
  std::vector<int32_t> collected;  // per record
  std::vector<int32_t> units;      // the record's unit, per record
  // Ids of the coarser cells listed once every record is collected; `built` holds the result for
  // each at the same index.
  std::vector<int32_t> coarse;
  std::vector<int32_t> built;
};

// Runs both passes over one work area: every record is collected into its unit first, then the
// coarse cells are listed and built from those units. The listing has to follow the last collect,
// and the close comes last because both passes use the work area.
BuildRun run_build(const std::string& input) {
  BuildRun r;
  const int32_t size = tmq_dal_trex_work_size();
  // Allocated as 64-bit words to give the work area 8-byte alignment. The division rounds down, so
  // the extra word covers a remainder: 20 bytes give 3 words, or 24 bytes.
  auto mem = std::make_unique<uint64_t[]>(static_cast<size_t>(size) / 8 + 1);
  r.opened = tmq_dal_trex_open(mem.get(), size, input.c_str());
  if (!r.opened) return r;
  r.count = tmq_dal_trex_count(mem.get());
  for (int32_t i = 0; i < r.count; ++i) {
    // Preset so that a record that sets no unit still adds a defined value and `units` stays
    // parallel to `collected`.
    int32_t unit = 0;
    r.collected.push_back(tmq_dal_trex_collect(mem.get(), &unit));
    r.units.push_back(unit);
  }
  // A call without a buffer gives the room needed. The second call fills the list, and its return
  // value trims the vector to the ids really written.
  const int32_t cap = tmq_dal_trex_list_units(mem.get(), 0, nullptr);
  if (cap > 0) {
    r.coarse.resize(static_cast<size_t>(cap));
    r.coarse.resize(static_cast<size_t>(tmq_dal_trex_list_units(mem.get(), cap, r.coarse.data())));
    // The coarse builds run with the engine's table open, and it is closed again before the work
    // area is, so a caller has to open the table itself to read the result.
    tmq_dal_open_trex();
    for (int32_t c : r.coarse) r.built.push_back(tmq_dal_trex_build_unit(mem.get(), c));
    tmq_dal_close_trex();
  }
  EXPECT_EQ(tmq_dal_trex_close(mem.get()), 1);
  return r;
}

// A layer-42 block read through the engine, with its tables decoded.
struct Unit {
  // A copy of the block's bytes, so the offsets below stay usable after the block has been given
  // back to the cache.
  std::vector<uint8_t> b;
  int32_t items = 0, slots = 0, slot_array = 0;
  // The array is indexed by link number with four bytes each, element 0 belonging to no link, so
  // link 3 is read at slot_array + 12. The result is an item number, or 0 for a link without an
  // event. The link must lie within 0..slots, as nothing checks it here.
  int32_t entry_of(int32_t link) const { return rd_i32(b.data() + slot_array + 4 * link); }
  // Items count from 1; the table also has a row 0, which is why its size is 32 * (items + 1).
  const uint8_t* slot(int32_t k) const { return b.data() + tu::kSlots + tu::kSlotSize * k; }
  // Follows the offset stored in the item's slot instead of computing it, so a wrong offset reads
  // the wrong bytes. expect_layout checks these offsets against the computed positions.
  const uint8_t* entry(int32_t k) const { return b.data() + rd_i32(slot(k) + ts::kEntryAt); }
};

// 0 and the unit, or the load status.
int load_42(TmqDalWork* w, int32_t cell, Unit* u) {
  // On a nonzero status `u` keeps its former contents, so callers check the status before they
  // look at the unit.
  TmqDalBlock* blk = nullptr;
  int rc = tmq_dal_load_unit(w, cell, 42, &blk);
  if (rc != 0) return rc;
  // The bytes are copied before the block is given back. Giving it back at once keeps the hold
  // count level, which the check for held blocks relies on.
  u->b.assign(blk->data, blk->data + blk->length);
  tmq_dal_give_back(w, cell, 42);
  u->items = rd_i16(u->b.data() + cb::kItemCount);
  u->slots = rd_i16(u->b.data() + tu::kSlotCount);
  // In a layer-42 block the header's point-array field holds the offset of the link slots.
  u->slot_array = rd_i32(u->b.data() + cb::kPointArray);
  return 0;
}

// Checks the block's fixed layout against its item and link-slot counts.
void expect_layout(const Unit& u, int32_t cell) {
  const uint8_t* b = u.b.data();
  // Stops before the header reads below could run past the vector. A fatal check here leaves only
  // this helper; the calling test goes on.
  ASSERT_GE(u.b.size(), tu::kSlots);
  EXPECT_EQ(rd_i32(b + tu::kCell), cell);
  EXPECT_EQ(rd_i32(b + cb::kItemTable), 148);
  // The link slots start right after the item table: with 4 items that is 148 + 32 * 5 = 308.
  EXPECT_EQ(u.slot_array, 148 + 32 * (u.items + 1));
  EXPECT_EQ(rd_i32(b + cb::kTextArea), -1);
  EXPECT_EQ(rd_i16(b + cb::kGroupCount), 1);
  EXPECT_EQ(b[cb::kLayer], 42);
  EXPECT_EQ(b[cb::kExtended], 1);
  EXPECT_EQ(rd_i16(b + cb::kGroupTable), 128);
  EXPECT_EQ(rd_i32(b + tu::kGroupEntry), -1);
  EXPECT_EQ(rd_i16(b + tu::kGroupCode), 27);
  EXPECT_EQ(rd_i32(b + tu::kGroupCount), u.items + 1);
  EXPECT_EQ(rd_i32(b + tu::kGroupSize), 32 * (u.items + 1));
  // The three parts fill the block without a gap. With 4 items and 1024 link slots the entries
  // start at 308 + 4 * 1025 = 4408 and the block ends at 4408 + 48 * 4 = 4600 bytes.
  EXPECT_EQ(static_cast<int64_t>(u.b.size()), int64_t{u.slot_array} + 4 * (u.slots + 1) + 48 * u.items);
  int32_t x0, y0, x1, y1;
  tmq_dal_cell_rect(cell, &x0, &y0, &x1, &y1);
  EXPECT_EQ(rd_i32(b + cb::kRect), x0);
  EXPECT_EQ(rd_i32(b + cb::kRect + 12), y1);
  // Map units per step of a 16-bit coordinate across the cell, rounded down by the integer
  // division.
  EXPECT_EQ(rd_i32(b + tu::kStepX), (x1 - x0) / 65535);
  for (int32_t k = 1; k <= u.items; ++k) {
    const uint8_t* s = u.slot(k);
    EXPECT_EQ(rd_i16(s + ts::kEntrySize), 48);
    EXPECT_EQ(s[ts::kUsed], 1);
    EXPECT_EQ(s[ts::kMark], 1);
    const int32_t off = rd_i32(s + ts::kEntryAt);
    // Entries lie in item order behind the link slots, so with 4 items and 1024 slots item 1 is at
    // 4408 and item 2 at 4456. The check is fatal because the entry is read through this offset
    // next.
    ASSERT_EQ(off, u.slot_array + 4 * (u.slots + 1) + 48 * (k - 1)) << k;
    const uint8_t* e = u.entry(k);
    EXPECT_EQ(rd_i16(e + ts::kLink), rd_i16(s + ts::kLink));
    // An entry starts with the same field layout as a slot, and repeats its link and id. Its own
    // offset field gives 32, where the last 16 of its 48 bytes begin with the event data.
    EXPECT_EQ(rd_i32(e + ts::kEntryAt), 32);
    EXPECT_EQ(rd_i32(e + ts::kLinkId), rd_i32(s + ts::kLinkId));
    EXPECT_EQ(rd_i32(e + te::kType) & 7, 2);
  }
}

// Compiles a synthetic town for each test, opens an engine on it and records the road cells that
// have at least three links. Tests build event tables into the same folder from `input_`, usually
// for the first two of those cells, and read them back through the engine. The identifier words
// gathered in SetUp are what the tests use to predict which links an event must reach.
class TrexBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    model_ = mapc::make_synthetic_town(1);
    dir_ = road_data::compile_network(model_, "trex");
    // The compile helper reports its errors with non-fatal checks, so any failure is looked for
    // here, not just a fatal one.
    ASSERT_FALSE(HasFailure());
    engine_ = std::make_unique<engine_test::Engine>(dir_, 48 << 20);
    road_data::for_each_road_cell(road_data::model_box(model_), [&](int32_t id, const TmqDalCell&, const TmqRoadCell& rc) {
      RoadCell c;
      c.id = id, c.links = rc.link_count;
      // Links are numbered from 1, so the vector has one element more than there are links and
      // element 0 stays 0.
      c.word.assign(static_cast<size_t>(rc.link_count) + 1, 0);
      for (int32_t i = 1; i <= rc.link_count; ++i) {
        const uint8_t* rec = tmq_dal_road_record(&rc, i);
        // Leaves only the lambda; the cell scan notices the fatal failure at its next step and
        // visits no further cells.
        ASSERT_NE(rec, nullptr);
        c.word[static_cast<size_t>(i)] = rd_i32(rec + kRoadRecordLinkId);
      }
      // The tests take the words of links 1 to 3 without checking, so smaller cells are left out.
      if (rc.link_count >= 3) cells_.push_back(c);
    });
    ASSERT_GE(cells_.size(), 2u);
    input_ = dir_ + "/events.bin";
  }
  // The installed mapping is global to the builder. Clearing it lets the next test start without
  // one, which the kind-24 test depends on.
  void TearDown() override { tmq_dal_trex_set_link_map(nullptr); }

  // Writes over the same input file each time, so a second build in one test sees only its own
  // records.
  BuildRun build(const std::vector<Record>& records, int32_t count = -1) {
    EXPECT_TRUE(trex_input::write_file(input_, trex_input::encode(records, count)));
    return run_build(input_);
  }
  // The links of the cell whose identifier word is the link's, first match first.
  static std::vector<int32_t> links_with(const RoadCell& c, int32_t word) {
    // Several links can share one identifier word, so an event may reach more than one link. The
    // result is in ascending link order, which gives front() and back() their meaning in the
    // tests.
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= c.links; ++i)
      if (c.word[static_cast<size_t>(i)] == word) out.push_back(i);
    return out;
  }
  // The path has no extension; the table is a pair of files, .CDX and .CDT.
  std::string table_path() const { return dir_ + "/DEVEVADE"; }

  mapc::MapModel model_;
  std::string dir_, input_;
  std::unique_ptr<engine_test::Engine> engine_;
  std::vector<RoadCell> cells_;
};

// Each date takes 16 bits: year minus 2000 in 7, month in 4 and day in 5, with the start date in
// the low half. The start 2016-03-01 packs to 16 + (3 << 7) + (1 << 11) = 2448.
TEST(TrexDates, PackedFields) {
  const uint32_t d = tmq_dal_trex_pack_dates(2016, 3, 1, 2000, 12, 31);
  EXPECT_EQ(d & 127, 16u);
  EXPECT_EQ((d >> 7) & 15, 3u);
  EXPECT_EQ((d >> 11) & 31, 1u);
  EXPECT_EQ((d >> 16) & 127, 0u);
  EXPECT_EQ((d >> 23) & 15, 12u);
  EXPECT_EQ(d >> 27, 31u);
  // 2127 gives 127, the largest year that fits, while 1999 gives -1, whose low seven bits are 127
  // as well. Packing alone cannot tell them apart, so the range has to be checked when records are
  // collected.
  EXPECT_EQ(tmq_dal_trex_pack_dates(2127, 0, 0, 1999, 0, 0), 127u | (127u << 16));
}

TEST_F(TrexBuild, EventsOfRealLinksReadBackAsLayer42) {
  const RoadCell& a = cells_[0];
  const RoadCell& b = cells_[1];
  // Two events of one link id, one on another link, one unknown link id.
  const int32_t wa1 = a.word[1], wa3 = a.word[3], wb2 = b.word[2];
  std::vector<Record> recs(5);
  recs[0] = {a.id, wa1, 2016, 3, 1, 2016, 6, 30, 111, {1, 2, 3, 4}, 222};
  recs[1] = {a.id, wa1, 2017, 1, 2, 2017, 2, 3, 333, {}, 444};
  recs[2] = {a.id, wa3, 2000, 5, 6, 2001, 7, 8, 5, {}, 6};
  // Stands for an identifier that no link of the cell has. The event still gets an item and an
  // entry, but no link slot points to it.
  recs[3] = {a.id, INT32_MIN, 2016, 1, 1, 2016, 1, 2, 0, {}, 0};
  recs[4] = {b.id, wb2, 2020, 2, 29, 2020, 3, 1, 7, {}, 8};
  const BuildRun r = build(recs);
  ASSERT_EQ(r.opened, 1);
  EXPECT_EQ(r.count, 5);
  // The last record is the first of cell b, so its place starts again at 0.
  EXPECT_EQ(r.collected, (std::vector<int32_t>{0, 1, 2, 3, 0}));
  EXPECT_EQ(r.units, (std::vector<int32_t>{a.id, a.id, a.id, a.id, b.id}));

  ASSERT_EQ(tmq_dal_open_trex(), 0);
  Unit u;
  ASSERT_EQ(load_42(engine_->work, a.id, &u), 0);
  expect_layout(u, a.id);
  ASSERT_EQ(u.items, 4);
  // Below 128 links a cell gets 16 slots per link, otherwise one per link, and never fewer than
  // 1024. So 50 links give 1024, 100 give 1600 and 2000 give 2000.
  EXPECT_EQ(u.slots, std::max(a.links > 0 && a.links < 128 ? 16 * a.links : a.links, 1024));
  // Every link whose identifier word matches holds its first event.
  struct Want {
    int32_t k, word;
    uint32_t dates;
    int32_t v1, v2;
  };
  // Items keep the order of the input records, so item k belongs to record k - 1 and both events
  // of the shared identifier are kept.
  const Want wants[] = {{1, wa1, tmq_dal_trex_pack_dates(2016, 3, 1, 2016, 6, 30), 111, 222},
                        {2, wa1, tmq_dal_trex_pack_dates(2017, 1, 2, 2017, 2, 3), 333, 444},
                        {3, wa3, tmq_dal_trex_pack_dates(2000, 5, 6, 2001, 7, 8), 5, 6},
                        {4, INT32_MIN, tmq_dal_trex_pack_dates(2016, 1, 1, 2016, 1, 2), 0, 0}};
  for (const Want& w : wants) {
    const uint8_t* e = u.entry(w.k);
    EXPECT_EQ(rd_i32(u.slot(w.k) + ts::kLinkId), w.word) << w.k;
    EXPECT_EQ(rd_u32(e + te::kDates), w.dates) << w.k;
    EXPECT_EQ(rd_i32(e + te::kValue1), w.v1) << w.k;
    EXPECT_EQ(rd_i32(e + te::kValue2), w.v2) << w.k;
  }
  std::map<int32_t, int32_t> want_slot;  // link -> entry
  // The order of these two loops matters: if both words were equal, the second loop would put item
  // 1 over item 3, as the earlier event keeps the link.
  for (int32_t l : links_with(a, wa3)) want_slot[l] = 3;
  for (int32_t l : links_with(a, wa1)) want_slot[l] = 1;  // written first, kept
  for (int32_t i = 1; i <= a.links; ++i) {
    const auto it = want_slot.find(i);
    EXPECT_EQ(u.entry_of(i), it == want_slot.end() ? 0 : it->second) << "link " << i;
  }
  EXPECT_EQ(rd_i16(u.slot(1) + ts::kLink), links_with(a, wa1).back());  // the last link given the entry
  EXPECT_EQ(rd_i16(u.slot(2) + ts::kLink), 0);                          // same id, the links already taken
  EXPECT_EQ(rd_i16(u.slot(4) + ts::kLink), 0);                          // no such link

  Unit v;
  ASSERT_EQ(load_42(engine_->work, b.id, &v), 0);
  expect_layout(v, b.id);
  ASSERT_EQ(v.items, 1);
  EXPECT_EQ(v.entry_of(links_with(b, wb2).front()), 1);
  road_data::expect_nothing_held(engine_->work);
}

TEST_F(TrexBuild, VersionRowAndMismatch) {
  const RoadCell& a = cells_[0];
  // A record given only a cell and a link word keeps its default dates, the whole of 2016.
  ASSERT_EQ(build({{a.id, a.word[1]}}).opened, 1);
  // The version row holds the data set's version text.
  const int32_t size = tmq_cdt_get_work_size(kTmqTrexCapacity, 20, 8);
  auto mem = std::make_unique<uint64_t[]>(static_cast<size_t>(size) / 8 + 1);
  ASSERT_EQ(tmq_dal_trex_open_table((dir_ + "/").c_str(), "", mem.get(), size), 0);
  TmqCdtTable* t = tmq_cdt_handle(mem.get());
  uint8_t key[8];  // the version row {cell 0, layer -1}
  wr_i32(key, 0), wr_i32(key + 4, -1);
  // Finding the key also selects the row that the column calls below read and write, as those take
  // no key.
  ASSERT_NE(tmq_cdt_find_key(t, key), nullptr);
  ASSERT_EQ(tmq_cdt_get_column_size(t, 1), 32);
  char stored[32] = {}, ours[32] = {};
  ASSERT_EQ(tmq_cdt_get_column(t, 1, stored, 32), 32);
  tmq_dal_get_version_text(ours);
  EXPECT_EQ(std::memcmp(stored, ours, 32), 0);
  // The version row and the row of cell a; the coarse cells added none.
  EXPECT_EQ(tmq_cdt_get_row_count(t), 2);
  // Another version: the engine refuses the table.
  char other[32] = "another data version, not ours";
  ASSERT_EQ(tmq_cdt_set_column(t, 1, other, 32), 32);
  // The changed version has to be written and the table closed before the engine opens the same
  // files.
  ASSERT_EQ(tmq_cdt_close(t), 0);
  EXPECT_EQ(tmq_dal_open_trex(), kTmqDalRefused);
  TmqDalBlock* blk = nullptr;
  EXPECT_NE(tmq_dal_load_unit(engine_->work, a.id, 42, &blk), 0);
}

TEST_F(TrexBuild, UnitChangesAndLevelRule) {
  const RoadCell& a = cells_[0];
  const RoadCell& b = cells_[1];
  // A's records interrupted by B: A's second run continues its row, none of its events lost.
  const BuildRun r = build({{a.id, a.word[1]}, {a.id, a.word[2]}, {b.id, b.word[1]}, {a.id, a.word[3], 2030}});
  EXPECT_EQ(r.collected, (std::vector<int32_t>{0, 1, 0, 2}));
  ASSERT_EQ(tmq_dal_open_trex(), 0);
  Unit u;
  ASSERT_EQ(load_42(engine_->work, a.id, &u), 0);
  expect_layout(u, a.id);
  ASSERT_EQ(u.items, 3);
  const int32_t words[] = {a.word[1], a.word[2], a.word[3]};
  for (int32_t k = 1; k <= 3; ++k) EXPECT_EQ(rd_i32(u.slot(k) + ts::kLinkId), words[k - 1]) << k;
  EXPECT_EQ(rd_u32(u.entry(1) + te::kDates) & 127, 16u);
  // The record gave only its start year, 2030, which packs as 30, while the first one has the
  // default 2016.
  EXPECT_EQ(rd_u32(u.entry(3) + te::kDates) & 127, 30u);
  // The link slots of the first run survive; a link of the second run gets its own.
  EXPECT_EQ(u.entry_of(links_with(a, a.word[1]).front()), 1);
  // Links that share the third word with an earlier record were already taken by that record's
  // item, so item 3 can be expected only when the word differs from both.
  if (a.word[3] != a.word[1] && a.word[3] != a.word[2]) {
    EXPECT_EQ(u.entry_of(links_with(a, a.word[3]).front()), 3);
  }
  Unit v;
  ASSERT_EQ(load_42(engine_->work, b.id, &v), 0);
  EXPECT_EQ(v.items, 1);
  tmq_dal_close_trex();
  // The next build's rows are not read from the unit cache of this one's.
  tmq_dal_drop_unheld(engine_->work);

  // A level-1 cell without data of its own is stored under the level-2 cell at its corner.
  int32_t x0, y0, x1, y1;
  // The returned level confirms that the first cell is a level-2 cell, which the rest of this test
  // needs.
  ASSERT_EQ(tmq_dal_cell_rect(a.id, &x0, &y0, &x1, &y1), 2);
  // A point 10 map units inside the far corner of a, so the level-1 cell found there lies within
  // a.
  const int32_t fine = tmq_dal_cell_id_at(1, x1 - 10, y1 - 10, nullptr);
  ASSERT_NE(fine, a.id);
  const BuildRun f = build({{fine, a.word[2]}});
  ASSERT_EQ(f.units.size(), 1u);
  // The reported unit is the cell the event is stored under, not the one named in the record.
  EXPECT_EQ(f.units[0], a.id);
  ASSERT_EQ(tmq_dal_open_trex(), 0);
  ASSERT_EQ(load_42(engine_->work, a.id, &u), 0);
  ASSERT_EQ(u.items, 1);
  EXPECT_EQ(u.entry_of(links_with(a, a.word[2]).front()), 1);
  TmqDalBlock* blk = nullptr;
  // The event is found only under the level-2 id; loading the level-1 cell does not fall back to
  // its parent.
  EXPECT_NE(tmq_dal_load_unit(engine_->work, fine, 42, &blk), 0);
  // Without a link mapping in the data set no coarse cell is built.
  for (int32_t rc : f.built) EXPECT_EQ(rc, -1);
  // Makes sure the loop above had results to check.
  EXPECT_FALSE(f.coarse.empty());
}

// The packed year holds 2000..2127 only: records dated outside are refused and
// counted, not wrapped onto another year.
TEST_F(TrexBuild, YearsOutsideThePackedRangeAreRefusedAndCounted) {
  const RoadCell& a = cells_[0];
  struct Case {
    int16_t y0, y1;
    bool kept;
  } cases[] = {{2000, 2127, true},  {1999, 2016, false}, {2016, 2128, false},
               {2128, 2128, false}, {-5, 2016, false},   {2016, 2016, true}};
  std::vector<Record> recs;
  for (const Case& c : cases) {
    Record r{a.id, a.word[1]};
    r.y0 = c.y0, r.y1 = c.y1;
    recs.push_back(r);
  }
  // The steps are run by hand here because the refusal count must be read while the work area is
  // still open.
  EXPECT_TRUE(trex_input::write_file(input_, trex_input::encode(recs)));
  const int32_t size = tmq_dal_trex_work_size();
  auto mem = std::make_unique<uint64_t[]>(static_cast<size_t>(size) / 8 + 1);
  ASSERT_EQ(tmq_dal_trex_open(mem.get(), size, input_.c_str()), 1);
  for (size_t i = 0; i < recs.size(); ++i) tmq_dal_trex_collect(mem.get(), nullptr);
  // The second to fifth cases have a start or end year outside the range; one bad year is enough
  // to refuse a record.
  EXPECT_EQ(tmq_dal_trex_refused_years(mem.get()), 4);
  EXPECT_EQ(tmq_dal_trex_close(mem.get()), 1);
  EXPECT_EQ(tmq_dal_trex_refused_years(mem.get()), -1);
  ASSERT_EQ(tmq_dal_open_trex(), 0);
  Unit u;
  ASSERT_EQ(load_42(engine_->work, a.id, &u), 0);
  // Refused records take no item number, so the first and last cases become items 1 and 2.
  ASSERT_EQ(u.items, 2);
  EXPECT_EQ(rd_u32(u.entry(1) + te::kDates), tmq_dal_trex_pack_dates(2000, 1, 1, 2127, 12, 31));
  EXPECT_EQ(rd_u32(u.entry(2) + te::kDates), tmq_dal_trex_pack_dates(2016, 1, 1, 2016, 12, 31));
  tmq_dal_close_trex();
}

TEST_F(TrexBuild, RecordsBeyondTheLinkSlotsAreDropped) {
  const RoadCell& a = cells_[0];
  const int32_t L = std::max(a.links > 0 && a.links < 128 ? 16 * a.links : a.links, 1024);
  std::vector<Record> recs(static_cast<size_t>(L) + 5, Record{a.id, a.word[1]});
  // Were this record to replace the last item instead of being dropped, the year read at the end
  // would be 40 and not 16.
  recs.back().y0 = 2040;  // the dropped last record
  const BuildRun r = build(recs);
  ASSERT_EQ(r.collected.size(), recs.size());
  // Kept records return 0 to L - 1. Once the unit is full, a dropped record returns L, the
  // unchanged number of items.
  EXPECT_EQ(r.collected.back(), L);
  ASSERT_EQ(tmq_dal_open_trex(), 0);
  Unit u;
  ASSERT_EQ(load_42(engine_->work, a.id, &u), 0);
  EXPECT_EQ(u.items, L);
  expect_layout(u, a.id);
  EXPECT_EQ(rd_u32(u.entry(L) + te::kDates) & 127, 16u);
}

TEST_F(TrexBuild, BadInputNeverCrashes) {
  const RoadCell& a = cells_[0];
  // Missing input.
  const int32_t size = tmq_dal_trex_work_size();
  auto mem = std::make_unique<uint64_t[]>(static_cast<size_t>(size) / 8 + 1);
  EXPECT_EQ(tmq_dal_trex_open(mem.get(), size, (dir_ + "/absent.bin").c_str()), 0);
  EXPECT_EQ(tmq_dal_trex_open(mem.get(), size - 8, input_.c_str()), 0);
  EXPECT_EQ(tmq_dal_trex_open(nullptr, size, input_.c_str()), 0);
  EXPECT_EQ(tmq_dal_trex_count(nullptr), -1);
  EXPECT_EQ(tmq_dal_trex_close(nullptr), 0);
  EXPECT_EQ(tmq_dal_trex_collect(nullptr, nullptr), -1);
  EXPECT_EQ(tmq_dal_trex_build_unit(nullptr, a.id), -1);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // The value expected from the count call. It is the header's claim even when the file holds
    // fewer records, and -2 when the header itself is cut short.
    int32_t count;
    std::vector<int32_t> collected;
    int32_t rows_of_a;  // items in A's row, -1 none
  };
  std::vector<uint8_t> good = trex_input::encode({{a.id, a.word[1]}, {a.id, a.word[2]}, {a.id, a.word[3]}});
  std::vector<uint8_t> cut = good;
  cut.resize(128 + 48 + 20);  // second record truncated
  // The header takes 128 bytes, so 100 bytes cut it short. The open still succeeds and the count
  // call reports the problem.
  std::vector<uint8_t> short_header(good.begin(), good.begin() + 100);
  const Case cases[] = {
      {"no records", trex_input::encode({}), 0, {}, -1},
      {"short header", short_header, -2, {}, -1},
      {"truncated record", cut, 3, {0, -1, -1}, 1},
      {"count beyond file", trex_input::encode({{a.id, a.word[1]}}, 1000000), 1000000, {}, 1},
      {"cells out of range",
       trex_input::encode({{-7, 1}, {INT32_MAX, 2}, {0, 3}, {a.id, a.word[1]}, {123, 4}}), 5, {0, 0, 0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both table files are removed so that a row left by the previous case cannot satisfy the
    // checks of this one.
    std::filesystem::remove(table_path() + ".CDX");
    std::filesystem::remove(table_path() + ".CDT");
    ASSERT_TRUE(trex_input::write_file(input_, c.bytes));
    ASSERT_EQ(tmq_dal_trex_open(mem.get(), size, input_.c_str()), 1);
    EXPECT_EQ(tmq_dal_trex_count(mem.get()), c.count);
    std::vector<int32_t> got;
    // Limits the calls when the header claims a million records: its expected list is empty, so 3
    // calls are made. The five-record case makes min(5, 8) = 5, and a count of -2 makes none.
    const int32_t n = std::min<int32_t>(c.count, 3 + static_cast<int32_t>(c.collected.size()));
    for (int32_t i = 0; i < n; ++i) got.push_back(tmq_dal_trex_collect(mem.get(), nullptr));
    // The file holds one real record, so the first call succeeds and the next fails at the end of
    // the file, whatever the header claims.
    if (c.count == 1000000) {
      ASSERT_EQ(got.size(), 3u);
      EXPECT_EQ(got[0], 0);
      EXPECT_EQ(got[1], -1);
    } else {
      EXPECT_EQ(got, c.collected);
    }
    EXPECT_EQ(tmq_dal_trex_collect(mem.get(), nullptr), -1);  // nothing left
    // Cell a alone leads to three coarser cells. Without any row there is nothing to list, and the
    // odd cell ids of the last case add none.
    EXPECT_EQ(tmq_dal_trex_list_units(mem.get(), 0, nullptr), c.rows_of_a < 0 ? 0 : 3);
    EXPECT_EQ(tmq_dal_trex_close(mem.get()), 1);
    EXPECT_EQ(tmq_dal_trex_close(mem.get()), 0);  // closed twice
    if (c.rows_of_a >= 0) {
      ASSERT_EQ(tmq_dal_open_trex(), 0);
      Unit u;
      ASSERT_EQ(load_42(engine_->work, a.id, &u), 0);
      EXPECT_EQ(u.items, c.rows_of_a);
      expect_layout(u, a.id);
      tmq_dal_close_trex();
    }
  }
}

TEST_F(TrexBuild, RebuildReplacesTheTableAndSetsACorruptOneAside) {
  const RoadCell& a = cells_[0];
  const RoadCell& b = cells_[1];
  ASSERT_EQ(build({{a.id, a.word[1]}}).opened, 1);
  ASSERT_EQ(build({{b.id, b.word[1]}}).opened, 1);
  ASSERT_EQ(tmq_dal_open_trex(), 0);
  Unit u;
  // This failed load leaves `u` empty; the next line fills it from cell b's row.
  EXPECT_NE(load_42(engine_->work, a.id, &u), 0);  // the earlier build's row is gone
  EXPECT_EQ(load_42(engine_->work, b.id, &u), 0);
  tmq_dal_close_trex();
  // A table whose index file is garbage is kept aside and built afresh.
  std::vector<uint8_t> junk(4096, 0xA5);
  wr_i32(junk.data(), 0);
  // Only the index file is overwritten, while the .CDT file of the last build stays in place.
  engine_test::write_file(table_path() + ".CDX", junk);
  ASSERT_EQ(build({{a.id, a.word[1]}}).opened, 1);
  EXPECT_TRUE(std::filesystem::exists(table_path() + ".CDX.bad"));
  ASSERT_EQ(tmq_dal_open_trex(), 0);
  EXPECT_EQ(load_42(engine_->work, a.id, &u), 0);
}

// The coarse pass with the link mapping the core supplies.
struct FakeMap {
  // The mapping is passed as plain function pointers, which carry no object, so its data is static
  // and has to be set before the build runs.
  static inline int32_t coarse = 0;
  static inline std::vector<std::vector<TmqLinkRef>> refs;  // by coarse link
  // Element 0 of `refs` is a filler because links count from 1, hence the minus one. Any other
  // cell answers -1, meaning it has no mapping.
  static int32_t count(int32_t cell) { return cell == coarse ? static_cast<int32_t>(refs.size()) - 1 : -1; }
  static int list(int32_t cell, int32_t link, int32_t* n, TmqLinkRef* out) {
    if (cell != coarse || link < 1 || link >= static_cast<int32_t>(refs.size())) return -1;
    const auto& r = refs[static_cast<size_t>(link)];
    // `n` carries the room in `out` on entry and the number written on return, so the copy never
    // exceeds what the caller offered.
    const int32_t m = std::min<int32_t>(*n, static_cast<int32_t>(r.size()));
    std::copy(r.begin(), r.begin() + m, out);
    *n = m;
    // Returns one more than the number written, or 0 for a link that covers nothing; -1 is kept
    // for an unknown cell or link.
    return m > 0 ? m + 1 : 0;
  }
};

TEST_F(TrexBuild, CoarseCellsMergeTheirFinerEvents) {
  const RoadCell& a = cells_[0];
  const RoadCell& b = cells_[1];
  const int32_t la = links_with(a, a.word[1]).front(), lb = links_with(b, b.word[2]).front();
  // This first build shows which coarse cells are listed. With no mapping installed yet, the same
  // records have to be built again below.
  const BuildRun first = build({{a.id, a.word[1], 2016, 3, 1, 2016, 6, 30, 9, {}, 9},
                                {b.id, b.word[2], 2016, 1, 15, 2016, 4, 30, 9, {}, 9}});
  ASSERT_EQ(first.opened, 1);
  int32_t x0, y0, x1, y1;
  tmq_dal_cell_rect(a.id, &x0, &y0, &x1, &y1);
  const int32_t level4 = tmq_dal_cell_id_at(4, x0, y0, nullptr);
  ASSERT_NE(std::find(first.coarse.begin(), first.coarse.end(), level4), first.coarse.end());
  // Coarse link 1 covers both events; link 2 only links without events, a
  // link out of range and a cell without a row; link 3 covers nothing.
  FakeMap::coarse = level4;
  auto ref = [](int32_t link, int32_t cell) { return TmqLinkRef{static_cast<uint32_t>(link), cell}; };
  FakeMap::refs = {{}, {ref(la, a.id), ref(lb, b.id)}, {ref(60000, a.id), ref(1, 999999), ref(0, a.id)}, {}};
  const TmqTrexLinkMap map{FakeMap::count, FakeMap::list};
  tmq_dal_trex_set_link_map(&map);
  const BuildRun second = build({{a.id, a.word[1], 2016, 3, 1, 2016, 6, 30, 9, {}, 9},
                                 {b.id, b.word[2], 2016, 1, 15, 2016, 4, 30, 9, {}, 9}});
  // `built` runs parallel to `coarse`, so the position of the cell also finds its result. A
  // missing cell gives the list's size, which the next check catches.
  const auto at = std::find(second.coarse.begin(), second.coarse.end(), level4) - second.coarse.begin();
  ASSERT_LT(static_cast<size_t>(at), second.built.size());
  EXPECT_EQ(second.built[static_cast<size_t>(at)], 2);
  ASSERT_EQ(tmq_dal_open_trex(), 0);
  Unit u;
  ASSERT_EQ(load_42(engine_->work, level4, &u), 0);
  expect_layout(u, level4);
  ASSERT_EQ(u.items, 1);
  // A coarse unit has one slot for each link of the mapping, here 3, without the minimum of 1024
  // that finer cells get.
  EXPECT_EQ(u.slots, 3);
  EXPECT_EQ(u.entry_of(1), 1);
  EXPECT_EQ(u.entry_of(2), 0);
  EXPECT_EQ(rd_i16(u.slot(1) + ts::kLink), 1);
  // The merged entry takes its identifier from the first finer link listed, the one in cell a.
  EXPECT_EQ(rd_i32(u.slot(1) + 8), a.word[1]);
  // Merging takes the earliest start and the latest end: 1 March to 30 June and 15 January to 30
  // April become 15 January to 30 June.
  EXPECT_EQ(rd_u32(u.entry(1) + 36), tmq_dal_trex_pack_dates(2016, 1, 15, 2016, 6, 30));
  // Both finer events carry the value 9, but a merged entry keeps neither value.
  EXPECT_EQ(rd_i32(u.entry(1) + 40), 0);
  EXPECT_EQ(rd_i32(u.entry(1) + 44), 0);
  EXPECT_EQ(rd_i32(u.b.data() + 100), 0);  // no neighbours in coarse blocks
}

// Without an installed mapping the coarse links come from the kind-24 cells.
TEST_F(TrexBuild, CoarseLinksComeFromTheKind24Mapping) {
  const RoadCell& a = cells_[0];
  const RoadCell& b = cells_[1];
  const int32_t la = links_with(a, a.word[1]).front(), lb = links_with(b, b.word[2]).front();
  ASSERT_TRUE(trex_input::write_file(input_, trex_input::encode({{a.id, a.word[1], 2016, 3, 1, 2016, 6, 30},
                                                                 {b.id, b.word[2], 2016, 1, 15, 2016, 4, 30}})));
  const int32_t size = tmq_dal_trex_work_size();
  auto mem = std::make_unique<uint64_t[]>(static_cast<size_t>(size) / 8 + 1);
  // The steps are run by hand so that the mapping blocks can be installed between the collecting
  // and the coarse build.
  ASSERT_EQ(tmq_dal_trex_open(mem.get(), size, input_.c_str()), 1);
  for (int i = 0; i < 2; ++i) tmq_dal_trex_collect(mem.get(), nullptr);
  int32_t x0, y0, x1, y1;
  tmq_dal_cell_rect(a.id, &x0, &y0, &x1, &y1);
  const int32_t level4 = tmq_dal_cell_id_at(4, x0, y0, nullptr);
  // Pass 2 reads only the mapping cells and the table: serve the level-4 mapping.
  namespace lm = link_map_fixture;
  // The first coarse link covers nothing and the second covers both events, so the result must
  // land on link 2.
  road_fixture::install_blocks(
      {{{level4, lm::kLayer},
        lm::mapping_block({{}, {{{static_cast<uint16_t>(la), 0, a.id}, {static_cast<uint16_t>(lb), 0, b.id}}}})}});
  EXPECT_EQ(tmq_dal_trex_build_unit(mem.get(), level4), 2);
  EXPECT_EQ(tmq_dal_trex_build_unit(mem.get(), a.id), -1);  // no mapping for a level-2 cell here
  // The hand-made blocks are taken away before the finished table is read back through the engine.
  road_fixture::remove();
  EXPECT_EQ(tmq_dal_trex_close(mem.get()), 1);
  ASSERT_EQ(tmq_dal_open_trex(), 0);
  Unit u;
  ASSERT_EQ(load_42(engine_->work, level4, &u), 0);
  expect_layout(u, level4);
  ASSERT_EQ(u.items, 1);
  // One slot for each of the two links in the mapping block, including the one that covers
  // nothing.
  EXPECT_EQ(u.slots, 2);
  EXPECT_EQ(u.entry_of(1), 0);
  EXPECT_EQ(u.entry_of(2), 1);
  EXPECT_EQ(rd_u32(u.entry(1) + te::kDates), tmq_dal_trex_pack_dates(2016, 1, 15, 2016, 6, 30));
  tmq_dal_close_trex();
}

}  // namespace
#endif
