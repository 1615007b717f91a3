// Dated closures: `*:conditional` date ranges that close a road to cars become
// the road-event table's time slots of its links; a small OSM file compiled and
// read back through the route search's time reader bars each closed link inside
// its window only, and every link without a closure has no time slot. Ranges
// of other forms and impossible dates are left out and counted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dal/road_events/road_event_table.h"
#include "dal/road_network/cell_preparation.h"
#include "dal/road_network/link_records.h"
#include "dal/road_network/link_side_tables.h"
#include "mapc/closure_table_writer.h"
#include "mapc/compiled_set.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "mapc/osm_tags.h"
#include "rp/search/link_restrictions.h"
#include "rp/search/routing_cell.h"

namespace fs = std::filesystem;

namespace {

// Each row is one tag value with the windows and the skip count it must give. The clauses between
// semicolons are judged one by one: the last row keeps its summer window and still counts one skip
// for "wet".
TEST(Closures, DateRangesAndTheConditionsThatCloseARoad) {
  const struct {
    const char* value;
    std::vector<mapc::DateWindow> windows;
    // Counts clauses that could not be turned into a window. A clause that is understood but
    // closes nothing, such as "yes" or "destination", gives no window and no skip.
    int skipped;
  } cases[] = {
      {"no @ (2026 Jun 01-2026 Aug 31)", {{2026, 6, 1, 2026, 8, 31}}, 0},
      {"no @ (2026 Jun 01-Aug 31)", {{2026, 6, 1, 2026, 8, 31}}, 0},
      {"private @ (2024 Feb 29-2025 Jan 02)", {{2024, 2, 29, 2025, 1, 2}}, 0},
      {"no @ (2026 Jan 01-2026 Jan 31); no @ (2027 Jan 01-2027 Jan 31)",
       {{2026, 1, 1, 2026, 1, 31}, {2027, 1, 1, 2027, 1, 31}},
       0},
      {"yes @ (2026 Jun 01-2026 Aug 31)", {}, 0},          // opens: no closure
      {"destination @ (2026 Jun 01-2026 Aug 31)", {}, 0},  // not closed
      {"no @ (Mo-Fr 07:00-09:00)", {}, 1},                 // times of day
      {"no @ (Jun-Aug)", {}, 1},                           // no year
      {"no @ (2026 Feb 29-2026 Mar 01)", {}, 1},           // no such day
      {"no @ (1999 Dec 31-2000 Jan 01)", {}, 1},           // before 2000
      {"no @ (2026 Aug 31-2026 Jun 01)", {}, 1},           // ends before it starts
      {"no @ (2026 Jun 01-2026 Aug 31); no @ (wet)", {{2026, 6, 1, 2026, 8, 31}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // A new road for each row, so windows from an earlier row cannot turn up in this comparison.
    mapc::Road road;
    // The tags reach the classifier through a lookup that returns null for an absent key. This one
    // answers for a single key, so the windows and skips of a row come from that value alone.
    const int skipped = mapc::classify_closures(
        [&](const char* k) -> const char* { return std::string(k) == "motor_vehicle:conditional" ? c.value : nullptr; },
        road);
    EXPECT_EQ(skipped, c.skipped);
    // Compares whole vectors, so the windows must also stand in the order of their clauses.
    EXPECT_EQ(road.closures, c.windows);
  }
  // Each date takes 16 bits: year less 2000 in 7 bits, month in 4, day in 5; the start is in the
  // low half, the end in the high half. For 2026-06-01 that is 26 + 768 + 2048 = 2842. The two
  // years differ here so that swapped halves would show.
  EXPECT_EQ(mapc::pack_date_window({2026, 6, 1, 2027, 8, 31}),
            26u | 6u << 7 | 1u << 11 | 27u << 16 | 8u << 23 | 31u << 27);
}

// The time item of a link as the route search reads it from its routing cell;
// an empty span when the link has none.
struct TimeSlot {
  // Stays false when the cell does not load, when the link has no time record and when its item is
  // empty; the caller sees no difference between these.
  bool found = false;
  uint32_t window = 0;
  // Both flags have a meaning only when `found` is true.
  bool barred_inside = false, barred_after = false;
};

// Needs an open data engine, and `link` counts from 1. The two dates are tested against the same
// item, so one call shows both sides of the window's end.
TimeSlot time_slot_of(int32_t cell, int32_t link, const TmqRpDate& inside, const TmqRpDate& after) {
  TimeSlot out;
  TmqRpCell rc;
  if (tmq_rp_LoadRoutingCell(cell, 2, &rc) != 0) return out;
  ByteSpan record, block;
  if (tmq_rp_SublayerRecord(rc, kRpTimeSublayer, link, &record, &block)) {
    const ByteSpan item = tmq_rp_TimeItem(record, block);
    if (item.size != 0) {
      // What is needed from the item is copied into `out` before the cell is released; the result
      // holds no span.
      out.found = true;
      out.window = item.u32(restriction_item::kWord1);
      out.barred_inside = tmq_rp_TimeRestricted(item, inside, true);
      out.barred_after = tmq_rp_TimeRestricted(item, after, true);
    }
  }
  tmq_rp_ReleaseRoutingCell(&rc);
  return out;
}

// A fresh folder holding the OSM XML source `name`; returns the source's path.
std::string osm_fixture(const fs::path& dir, const std::string& name, const std::string& xml) {
  // A failed ASSERT leaves its test before the cleanup at the end, so an old folder may still be
  // there. This wipes the whole folder, so call it before anything is compiled into it.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string src = (dir / name).string();
  // The stream is a temporary: it is flushed and closed at the end of this statement, so the
  // source is complete when its path is returned.
  std::ofstream(src) << xml;
  return src;
}

TEST(Closures, OsmConditionalsBecomeTimeSlotsTheRouteSearchReads) {
  const fs::path dir = fs::temp_directory_path() / ("mapc_closures_" + std::to_string(::getpid()));
  // Three ways meet at node 2: one without a closure, one closed through
  // `motor_vehicle:conditional` and one through `access:conditional`. Way 32 has no name on
  // purpose of the lookup below, which tells the links apart by name.
  const std::string src = osm_fixture(dir, "closures.osm", R"xml(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
  <node id="1" lat="43.700" lon="7.400"/>
  <node id="2" lat="43.700" lon="7.404"/>
  <node id="3" lat="43.700" lon="7.408"/>
  <node id="4" lat="43.703" lon="7.404"/>
  <node id="5" lat="43.706" lon="7.404"/>
  <way id="30"><nd ref="1"/><nd ref="2"/>
    <tag k="highway" v="residential"/><tag k="name" v="Open"/></way>
  <way id="31"><nd ref="2"/><nd ref="3"/>
    <tag k="highway" v="residential"/><tag k="name" v="Summer"/>
    <tag k="motor_vehicle:conditional" v="no @ (2026 Jun 01-2026 Aug 31)"/></way>
  <way id="32"><nd ref="2"/><nd ref="4"/><nd ref="5"/>
    <tag k="highway" v="unclassified"/>
    <tag k="access:conditional" v="no @ (2026 Dec 20-2027 Jan 05); no @ (2027 Dec 20-2028 Jan 05); no @ (Sa,Su)"/></way>
</osm>
)xml");
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(src, model, rs, err)) << err;
  EXPECT_EQ(rs.closures_not_understood, 1u);  // the weekend
  std::map<int64_t, const mapc::Road*> by_way;
  for (const mapc::Road& r : model.roads) by_way[r.source_id] = &r;
  // The map is keyed by way id, so this checks that three different ways were read, however many
  // roads they gave.
  ASSERT_EQ(by_way.size(), 3u);
  const std::string out = (dir / "set").string();
  mapc::WriteOptions opt;
  opt.version = "CLOSURES";
  opt.road_network = true;
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(model, out, opt, cs, err)) << err;
  // Ways 31 and 32 count as closed roads. Way 32 has two usable windows and its links get the
  // first; the second is the one left out. Its weekend clause was already dropped by the reader
  // and is not counted again.
  EXPECT_EQ(cs.closures.roads, 2u);
  EXPECT_EQ(cs.closures.windows_left_out, 1u);
  EXPECT_TRUE(fs::exists(fs::path(out) / mapc::kClosureTableFileNames[0]));
  {
    // Lives in its own block: the destructor closes the engine's files before the set is compiled
    // again into the same folder.
    mapc_test::CompiledSet e(out);
    ASSERT_EQ(tmq_dal_open_trex(), 0) << "the table carries the set's version";
    const std::map<int64_t, mapc::DateWindow> want = {{31, {2026, 6, 1, 2026, 8, 31}},
                                                      {32, {2026, 12, 20, 2027, 1, 5}}};
    // For each way a date inside its window and one after it. Way 32 is tried on 2027-01-01,
    // across the turn of the year, and on 2027-02-01, which lies before its left-out second
    // window. Way 30 needs an entry too, as `dates.at` runs before the check for a slot.
    const std::map<int64_t, std::pair<TmqRpDate, TmqRpDate>> dates = {
        {31, {{2026, 7, 15}, {2026, 9, 1}}}, {32, {{2027, 1, 1}, {2027, 2, 1}}}, {30, {{2026, 7, 15}, {2027, 1, 1}}}};
    std::map<int64_t, int> links_seen;
    for (int32_t cell : mapc_test::road_cells(model)) {
      TmqDalCell c;
      // The cells come from the model's bounding box, so some may hold nothing to load; the check
      // on `links_seen` after the loop keeps the test from passing on skipped cells alone.
      if (tmq_dal_get_cell(cell, 6, &c) != 0) continue;
      const int32_t count = c.item_count;
      tmq_dal_release_cell(&c);
      std::vector<std::u16string> names;
      for (int32_t l = 1; l <= count; ++l) {
        TmqLinkInfo info{};
        names.push_back(tmq_dal_read_link(l, cell, &info, 1, nullptr, nullptr) == 0
                            ? mapc_test::utf16_at(info.name, sizeof info.name)
                            : u"");
      }
      for (int32_t l = 1; l <= static_cast<int32_t>(names.size()); ++l) {
        const std::u16string& n = names[static_cast<size_t>(l - 1)];
        // Any name other than these two, an empty one included, counts as way 32, so no second
        // unnamed road can be added to the source without changing this.
        const int64_t way = n == u"Open" ? 30 : n == u"Summer" ? 31 : 32;
        SCOPED_TRACE("way " + std::to_string(way) + " link " + std::to_string(l));
        ++links_seen[way];
        const auto& [inside, after] = dates.at(way);
        const TimeSlot t = time_slot_of(cell, l, inside, after);
        EXPECT_EQ(t.found, want.count(way) != 0);
        if (!t.found) continue;
        EXPECT_EQ(t.window, mapc::pack_date_window(want.at(way)));
        EXPECT_TRUE(t.barred_inside);
        EXPECT_FALSE(t.barred_after);
      }
    }
    EXPECT_EQ(links_seen.size(), 3u);
    // The destructor of `CompiledSet` does not close this table, so it is closed here while the
    // engine is still up.
    tmq_dal_close_trex();
  }
  // A recompiled set without closures has no road-event table.
  for (mapc::Road& r : model.roads) r.closures.clear();
  // Writes into the same folder as before, so the next check also shows that the table file of the
  // first compile does not stay behind.
  ASSERT_TRUE(mapc::compile_model(model, out, opt, cs, err)) << err;
  EXPECT_FALSE(fs::exists(fs::path(out) / mapc::kClosureTableFileNames[0]));
  fs::remove_all(dir);
}

// `hgv:conditional` closures become condition groups of the link's road-event
// record (a vehicle match for lorries and the window), which the road-event
// item reader and the route planner's truck test read from the same bytes:
// a lorry is barred inside the window only, a car never.
TEST(Closures, LorryClosuresBecomeConditionGroupsThePlannerReads) {
  const fs::path dir = fs::temp_directory_path() / ("mapc_lorry_closures_" + std::to_string(::getpid()));
  const std::string src = osm_fixture(dir, "lorries.osm", R"xml(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
  <node id="1" lat="43.700" lon="7.400"/>
  <node id="2" lat="43.700" lon="7.404"/>
  <way id="40"><nd ref="1"/><nd ref="2"/>
    <tag k="highway" v="residential"/><tag k="name" v="Market"/>
    <tag k="hgv:conditional" v="no @ (2026 Jun 01-2026 Aug 31); no @ (Mo-Fr)"/></way>
</osm>
)xml");
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(src, model, rs, err)) << err;
  EXPECT_EQ(rs.closures_not_understood, 1u);  // the weekdays
  ASSERT_EQ(model.roads.size(), 1u);
  // A lorry closure must stay out of `closures`, the list that bars cars.
  EXPECT_TRUE(model.roads[0].closures.empty());
  ASSERT_EQ(model.roads[0].lorry_closures, (std::vector<mapc::DateWindow>{{2026, 6, 1, 2026, 8, 31}}));
  const std::string out = (dir / "set").string();
  mapc::WriteOptions opt;
  opt.version = "LORRIES";
  opt.road_network = true;
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(model, out, opt, cs, err)) << err;
  EXPECT_EQ(cs.side_tables.links, 1u);
  {
    mapc_test::CompiledSet e(out);
    int links = 0;
    for (int32_t cell : mapc_test::road_cells(model)) {
      TmqTrRecord rec;
      // Cells without a record for link 1 are passed over; the count after the loop shows that at
      // least one had it.
      if (tmq_dal_get_tr_record(cell, 1, &rec) != 0) continue;
      ++links;
      EXPECT_EQ(rec.entry_count, 0);
      ASSERT_EQ(rec.item_count, 1);
      TmqTrItem group;
      ASSERT_EQ(tmq_dal_get_tr_item(&rec, 0, &group), 0);
      // One group, two units: the vehicle first, then the dates. Both have to match before the
      // group bars anything, as the four truck tests below show.
      ASSERT_EQ(group.unit_count, 2);
      EXPECT_EQ(rd_u32(group.units[0] + restriction_item::kKindWord), restriction_item::kVehicleMatch);
      EXPECT_EQ(rd_u32(group.units[1] + restriction_item::kKindWord), restriction_item::kDateWindow);
      EXPECT_EQ(rd_u32(group.units[1] + restriction_item::kWord1), mapc::pack_date_window({2026, 6, 1, 2026, 8, 31}));
      TmqRpCell rc;
      ASSERT_EQ(tmq_rp_LoadRoutingCell(cell, 1, &rc), 0);
      ByteSpan record, block;
      ASSERT_TRUE(tmq_rp_SublayerRecord(rc, kRpTruckSublayer, 1, &record, &block));
      TmqRpVehicleValues lorry, car;
      // The lorry differs from the car in `kind` alone; the car keeps the default values.
      lorry.kind = 8;
      const TmqRpDate july{2026, 7, 1}, october{2026, 10, 1};
      EXPECT_EQ(tmq_rp_TruckRestricted(record, block, 4, lorry, 0, july), kRpTruckGroupCode);
      EXPECT_EQ(tmq_rp_TruckRestricted(record, block, 4, lorry, 0, october), 0);
      EXPECT_EQ(tmq_rp_TruckRestricted(record, block, 4, lorry, 0), 0) << "no date";
      EXPECT_EQ(tmq_rp_TruckRestricted(record, block, 4, car, 0, july), 0);
      // Comes last because `record` and `block` were taken from this cell and are used by the
      // tests above.
      tmq_rp_ReleaseRoutingCell(&rc);
    }
    EXPECT_GT(links, 0);  // every cell over the road that serves its road-event block
  }
  fs::remove_all(dir);
}

}  // namespace
