// Truck and time restrictions in the route search: a drawn map whose one
// short link carries a truck record or a time record (sub-layer blocks built
// by the road fixture writer and put into the engine's cache beside the
// compiled cell); the route keeps to the short link or goes round, case by
// case.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rp/plan/planner.h"
#include "rp/search/link_restrictions.h"

#ifdef NAVI_HAVE_MAPC
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/unit_cache.h"
#include "dal/road_events/road_event_table.h"
#include "dal/road_events/road_event_table_build.h"
#include "dal/road_network/cell_preparation.h"
#include "dal/road_network/link_records.h"
#include "road_data_util.h"
#include "road_fixture.h"
#include "support/drawn_map.h"
#include "support/trex_input_fixture.h"

namespace {

using road_data::DrawnEngine;

// a to c: straight over b, or round by d and e.
//   a-----b-----c
//   |           |
//   d-----------e
const char* const kDrawing = R"(
      a-----b-----c
      |           |
      d-----------e
  )";

struct Record {
  int32_t layer = 0;            // 39 truck, 42 time
  std::vector<uint8_t> record;  // 32 bytes
  std::vector<uint8_t> tail;    // the data (truck) or body (time), their offset patched in
};

// The sub-layer directory of a block with the extended header, and its count.
constexpr size_t kSublayerDir = 128, kSublayerDirCount = 8;

void put16(std::vector<uint8_t>& b, size_t at, int16_t v) { wr_u16(b.data() + at, static_cast<uint16_t>(v)); }
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { wr_u32(b.data() + at, v); }

// A truck record with a height limit (cm) and, optionally, a vehicle-match
// item in its data (from byte 32 of the data).
Record truck(int16_t height_limit, uint32_t match = 0) {
  Record r{39, std::vector<uint8_t>(32, 0), {}};
  put16(r.record, truck_record::kLimits + 2 * 2, height_limit);  // limit 3: height
  if (match != 0) {
    r.tail.assign(truck_data::kItems + restriction_item::kSize, 0);
    put32(r.tail, truck_data::kItems + restriction_item::kKindWord, restriction_item::kVehicleMatch);
    put32(r.tail, truck_data::kItems + restriction_item::kWord1, match);
    r.record[truck_record::kItemCount] = 1;
    put16(r.record, truck_record::kDataSize, static_cast<int16_t>(r.tail.size()));
  }
  return r;
}

uint32_t window(int y0, int m0, int d0, int y1, int m1, int d1) {
  return static_cast<uint32_t>((y0 - 2000) | (m0 << 7) | (d0 << 11) | ((y1 - 2000) << 16) | (m1 << 23)) |
         (static_cast<uint32_t>(d1) << 27);
}

// A time record whose item bars inside (or, for 8000002, until the end of) the window.
Record time_window(uint32_t w, uint32_t code) {
  Record r{42, std::vector<uint8_t>(32, 0), std::vector<uint8_t>(48, 0)};
  put16(r.record, time_record::kBodySize, 48);
  put32(r.tail, 32, 2);  // the date-window item, 32 bytes into the body
  put32(r.tail, 36, w);
  put32(r.tail, 40, code);
  return r;
}

// Puts the sub-layer block into the cache for the cell: every link but
// `link` without a record, `link` with record 1.
void install(DrawnEngine& d, int32_t cell, int32_t link, const Record& rec) {
  TmqDalCell c;
  TmqRoadCell rc;
  ASSERT_EQ(tmq_dal_get_cell(cell, 6, &c), 0);
  ASSERT_TRUE(tmq_dal_road_cell(&c, &rc));
  std::vector<int32_t> values(static_cast<size_t>(rc.link_count) + 1, 0);
  tmq_dal_release_cell(&c);
  values[static_cast<size_t>(link)] = 1;
  std::vector<uint8_t> block = road_fixture::sublayer_block(rec.layer, values);
  size_t entry = block.size() - 4 * values.size() - 32;
  if (rec.layer == 42) {
    // The road-event table leaves the first slot of its time records unused.
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(entry), 32, 0);
    put32(block, kSublayerDir + kSublayerDirCount, 2);
    entry += 32;
  }
  std::vector<uint8_t> record = rec.record;
  if (!rec.tail.empty())
    put32(record, rec.layer == 39 ? truck_record::kData : time_record::kBodyOffset,
          static_cast<uint32_t>(block.size()));
  std::memcpy(block.data() + entry, record.data(), record.size());
  block.insert(block.end(), rec.tail.begin(), rec.tail.end());
  TmqDalWork* w = d.engine->work;
  const int32_t layer = tmq_dal_layer_for_set(w->state.multi_set, 4, rec.layer);
  TmqDalBlock* b = tmq_dal_alloc_block(&w->cache, cell, layer, static_cast<int32_t>(block.size()));
  ASSERT_NE(b, nullptr);
  std::memcpy(b->data, block.data(), block.size());
  tmq_dal_commit_block(&w->cache, b, tmq_dal_next_stamp(&w->cache));
  tmq_dal_give_back(w, cell, layer);
  tmq_dal_install_callbacks(w);
}

struct PlanSetup {
  TmqRpVehicle vehicle;  // dims in metres
  TmqRpDate date;
  uint8_t timeSwitch = 1;
};

// Whether the route planner `p` (storing into `store`) plans from a to c
// round by d.
bool plans_round(const DrawnEngine& d, const PlanSetup& s, TmqRpPlanner& p, const TmqRouteStore& store) {
  tmq_rp_SetVehicle(&p, &s.vehicle);
  tmq_rp_SetDate(&p, &s.date);
  tmq_rp_SetTimeRestrictions(&p, s.timeSwitch);
  TmqRpRequest r;
  r.start = {d.set.at('a').x, d.set.at('a').y};
  r.points = {{d.set.at('c').x, d.set.at('c').y}};
  r.preferenceFlags = kRpFlagPlainLength;
  EXPECT_EQ(tmq_rp_Plan(&p, &r), 0);
  // Straight on 120 m; round by d and e 200 m.
  int64_t metres = 0;
  for (int32_t i = 0; i < store.linksUsed; ++i) metres += tmq_rp_LinkLength(store.links[i]);
  EXPECT_GT(metres, 100);
  return metres > 160;
}

// The same with a planner of its own.
bool goes_round(const DrawnEngine& d, const PlanSetup& s) {
  TmqRouteStore store;
  tmq_rp_InitRouteStore(&store, 2);
  TmqRpPlanner p;
  EXPECT_EQ(tmq_rp_Init(&p, &store), 0);
  return plans_round(d, s, p, store);
}

// The drawn map compiled afresh with the record on its link b-c; whether the
// plan goes round.
bool goes_round_with(const Record& rec, const PlanSetup& s) {
  DrawnEngine d(drawn::DrawnMap(kDrawing, "| nodes | name |\n| ab | Main |\n| bc | Main |\n| adec | Ring |\n"));
  EXPECT_TRUE(d.engine);
  if (!d.engine) return false;
  const DrawnEngine::Link bc = d.link('b', 'c');
  install(d, bc.cell, bc.link, rec);
  return goes_round(d, s);
}

TmqRpVehicle lorry(int16_t height_m) { return TmqRpVehicle{{0, 0, height_m, 0}, 0, 8}; }

TEST(TruckAndTimeRestrictions, TruckRecordsBarTheVehiclesTheyName) {
  const struct {
    const char* what;
    Record rec;
    TmqRpVehicle vehicle;
    bool round;
  } cases[] = {
      {"a lorry of 4 m under a 3.5 m limit", truck(350), lorry(4), true},
      {"a lorry of 3 m under a 3.5 m limit", truck(350), lorry(3), false},
      {"a car under a 3.5 m limit", truck(350), TmqRpVehicle{}, false},
      {"a lorry where a match item names every vehicle", truck(0, 1), lorry(3), true},
      {"a car where a match item names every vehicle", truck(0, 1), TmqRpVehicle{}, false},
      {"a lorry where a record has no limit", truck(0), lorry(4), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(goes_round_with(c.rec, PlanSetup{c.vehicle, {}, 1}), c.round);
  }
}

// The same map compiled from its tags: the compiler writes the road's lorry
// limits as its truck record, and the route search reads them.
TEST(TruckAndTimeRestrictions, CompiledLorryLimitsBarTheVehiclesTheyName) {
  const struct {
    const char* what;
    const char* limits;  // the maxheight and maxweight cells of road b-c
    TmqRpVehicle vehicle;
    bool round;
  } cases[] = {
      {"a lorry of 4 m under a 3.5 m limit", "3.5 |", lorry(4), true},
      {"a lorry of 3 m under a 3.5 m limit", "3.5 |", lorry(3), false},
      {"a car under a 3.5 m limit", "3.5 |", TmqRpVehicle{}, false},
      {"a lorry of 10 t under a 7.5 t limit", " | 7.5", TmqRpVehicle{{10, 0, 3, 0}, 0, 8}, true},
      {"a lorry of 5 t under a 7.5 t limit", " | 7.5", TmqRpVehicle{{5, 0, 3, 0}, 0, 8}, false},
      {"a lorry of 4 m under a weight limit alone", " | 7.5", lorry(4), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string table =
        std::string("| nodes | name | maxheight | maxweight |\n| ab | Main | | |\n| bc | Low | ") + c.limits +
        " |\n| adec | Ring | | |\n";
    DrawnEngine d(drawn::DrawnMap(kDrawing, table));
    ASSERT_TRUE(d.engine);
    EXPECT_EQ(goes_round(d, PlanSetup{c.vehicle, {}, 1}), c.round);
  }
}

// One planner, its kept cell tables checked by the contents stamps alone:
// a car's plan reads the network block without the truck records, a lorry's
// plan then merges them into the same cached block, and the lorry's route
// sees them; a car's plan after that still goes straight on.
TEST(TruckAndTimeRestrictions, KeptTablesSeeTruckRecordsMergedLater) {
  DrawnEngine d(drawn::DrawnMap(
      kDrawing, "| nodes | name | maxheight |\n| ab | Main | |\n| bc | Low | 3.5 |\n| adec | Ring | |\n"));
  ASSERT_TRUE(d.engine);
  TmqRouteStore store;
  tmq_rp_InitRouteStore(&store, 2);
  TmqRpPlanner p;
  ASSERT_EQ(tmq_rp_Init(&p, &store), 0);
  p.search.cellTables.checkStamps = false;
  const auto round = [&](const TmqRpVehicle& v) { return plans_round(d, PlanSetup{v, {}, 1}, p, store); };
  EXPECT_FALSE(round(TmqRpVehicle{})) << "a car";
  EXPECT_TRUE(round(lorry(4))) << "a lorry of 4 m";
  EXPECT_FALSE(round(TmqRpVehicle{})) << "a car again";
  EXPECT_FALSE(round(lorry(3))) << "a lorry of 3 m";
}

TEST(TruckAndTimeRestrictions, TimeRecordsBarTheirWindows) {
  const uint32_t spring = window(2026, 3, 1, 2026, 5, 31);
  const struct {
    const char* what;
    Record rec;
    TmqRpDate date;
    uint8_t timeSwitch;
    bool round;
  } cases[] = {
      {"a date inside the window", time_window(spring, 1), {2026, 4, 10}, 1, true},
      {"a date after the window", time_window(spring, 1), {2026, 7, 1}, 1, false},
      {"no date", time_window(spring, 1), {}, 1, false},
      {"the time switch off", time_window(spring, 1), {2026, 4, 10}, 0, false},
      {"a bar until the window's end, before it", time_window(spring, kRpTimeUntilEnd1), {2026, 1, 5}, 1, true},
      {"a bar until the window's end, after it", time_window(spring, kRpTimeUntilEnd1), {2026, 6, 1}, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(goes_round_with(c.rec, PlanSetup{TmqRpVehicle{}, c.date, c.timeSwitch}), c.round);
  }
}

// A dated closure of road b-c built into the road-event table by the engine's
// own build, as the list-file loader drives it: the route search reads the
// table's time slots and goes round inside the window only.
TEST(TruckAndTimeRestrictions, RoadEventTableBuiltByTheEngineBarsItsWindow) {
  constexpr size_t kRoadRecordLinkId = 20;  // the link identifier word of a road record
  DrawnEngine d(drawn::DrawnMap(kDrawing, "| nodes | name |\n| ab | Main |\n| bc | Closed |\n| adec | Ring |\n"));
  ASSERT_TRUE(d.engine);
  const DrawnEngine::Link bc = d.link('b', 'c');
  int32_t word = 0;
  {
    TmqDalCell c;
    TmqRoadCell rc;
    ASSERT_EQ(tmq_dal_get_cell(bc.cell, 6, &c), 0);
    ASSERT_TRUE(tmq_dal_road_cell(&c, &rc));
    const uint8_t* rec = tmq_dal_road_record(&rc, bc.link);
    ASSERT_NE(rec, nullptr);
    word = rd_i32(rec + kRoadRecordLinkId);
    tmq_dal_release_cell(&c);
  }
  const std::string input = d.set.dir + "/closures.bin";
  trex_input::Record r;
  r.cell = bc.cell, r.link_id = word;
  r.y0 = 2026, r.m0 = 3, r.d0 = 1, r.y1 = 2026, r.m1 = 5, r.d1 = 31;
  r.value1 = 1;  // a restriction code barring inside the window
  ASSERT_TRUE(trex_input::write_file(input, trex_input::encode({r})));
  const int32_t size = tmq_dal_trex_work_size();
  auto mem = std::make_unique<uint64_t[]>(static_cast<size_t>(size) / 8 + 1);
  ASSERT_EQ(tmq_dal_trex_open(mem.get(), size, input.c_str()), 1);
  ASSERT_EQ(tmq_dal_trex_count(mem.get()), 1);
  tmq_dal_trex_collect(mem.get(), nullptr);
  EXPECT_EQ(tmq_dal_trex_close(mem.get()), 1);
  ASSERT_EQ(tmq_dal_open_trex(), 0);
  tmq_dal_install_callbacks(d.engine->work);
  EXPECT_TRUE(goes_round(d, PlanSetup{TmqRpVehicle{}, {2026, 4, 10}, 1}));
  EXPECT_FALSE(goes_round(d, PlanSetup{TmqRpVehicle{}, {2026, 7, 1}, 1}));
  tmq_dal_close_trex();
}

}  // namespace
#endif
