// Side tables of the road links: lorry limits (`maxheight`, `maxwidth`,
// `maxlength`, `maxweight`), `hgv`, access rules and turn restrictions become
// a layer-39 record per link with its text, and a policy per distinct set of
// rules in "TRPOLYCY". Read back through the engine's side-table readers, the
// road-event record reader, the routing cell's truck sub-layer and the route
// planner's dimension check, on a drawn map and on the real extracts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "dal/base/data_files.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/road_events/road_event_table.h"
#include "dal/road_network/link_records.h"
#include "dal/road_network/link_side_tables.h"
#include "dal/status.h"
#include "mapc/compiled_set.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "mapc/osm_tags.h"
#include "mapc/sketch_map.h"
#include "rp/search/link_restrictions.h"
#include "support/shared_data.h"
#include "util/byte_io.h"

namespace fs = std::filesystem;

namespace {

std::string temp_dir(const std::string& tag) {
  return (fs::temp_directory_path() / ("mapc_side_" + tag + "_" + std::to_string(::getpid()))).string();
}

// The rules of one link as the engine's readers give them back.
struct LinkRules {
  int32_t cell = 0, link = 0;
  std::u16string name;   // the link's name
  int text_status = -1;  // tmq_dal_get_tr_data
  std::u16string text;
  std::array<int16_t, 4> limits{};  // weight, width, height, length
  int32_t policy = 0;
  std::vector<uint8_t> blob;      // the policy from TRPOLYCY
  bool dimension_barred = false;  // a lorry 5 m high, 3 m wide, 20 m long, 40 t
  // Items and condition groups: the road-event record's counts and first
  // entry, and the route planner's answer for a lorry without dimensions.
  int entries = -1, groups = -1;
  int32_t entry[4] = {};
  int32_t lorry_code = -1;
};

std::vector<LinkRules> engine_rules(const mapc::MapModel& model) {
  std::vector<LinkRules> out;
  for (int32_t cell : mapc_test::road_cells(model)) {
    int32_t links = 0;
    {
      TmqDalCell c;
      if (tmq_dal_get_cell(cell, 6, &c) != 0) continue;
      TmqRoadCell rc;
      if (tmq_dal_road_cell(&c, &rc)) links = rc.link_count;
      tmq_dal_free_cell(&c);
    }
    // The truck sub-layer of the routing cell: the records of the layer-39
    // block, the link table right behind them.
    TmqDalCell routing;
    const bool have_routing = tmq_dal_get_cell(cell, 29, &routing) == 0;
    for (int32_t l = 1; l <= links; ++l) {
      LinkRules r;
      r.cell = cell, r.link = l;
      TmqLinkInfo info{};
      if (tmq_dal_read_link(l, cell, &info, 1, nullptr, nullptr) == 0) r.name = mapc_test::utf16_at(info.name, 40);
      uint8_t text[512] = {};
      int32_t size = sizeof text;
      r.text_status = tmq_dal_get_tr_data(cell, l, text, &size);
      r.text = mapc_test::utf16_at(text, static_cast<size_t>(std::min<int32_t>(size, sizeof text)));
      TmqTrRecord rec;
      if (tmq_dal_get_tr_record(cell, l, &rec) == 0) {
        r.limits = {static_cast<int16_t>(rec.value & 0xFFFF), static_cast<int16_t>(rec.value >> 16), rec.values[0],
                    rec.values[1]};
        r.entries = rec.entry_count, r.groups = rec.item_count;
        tmq_dal_get_tr_record_entry(&rec, 0, r.entry);
      }
      if (have_routing && routing.sub39_start != nullptr) {
        const ByteSpan records(routing.sub39_start, static_cast<size_t>(routing.sub39_end - routing.sub39_start));
        const int64_t n = static_cast<int64_t>(records.size / truck_record::kSize);
        const ByteSpan table(routing.sub39_end, 4 * (static_cast<size_t>(links) + 1));
        const int32_t v = table.has(4 * static_cast<int64_t>(l), 4) ? rd_i32(routing.sub39_end + 4 * l) : 0;
        if (v >= 1 && v <= n) {
          const ByteSpan record = records.sub(truck_record::kSize * (v - 1), truck_record::kSize);
          r.policy = rd_i32(record.data + 20);
          TmqRpVehicleValues lorry;
          lorry.value[0] = 4000, lorry.value[1] = 300, lorry.value[2] = 500, lorry.value[3] = 2000;
          r.dimension_barred = tmq_rp_DimensionLimits(record, 4, false, lorry, 0) != 0;
          TmqRpVehicleValues small;
          small.kind = 8;
          r.lorry_code = tmq_rp_TruckRestricted(
              record, ByteSpan(routing.second_data, static_cast<size_t>(routing.second_size)), 4, small, 0);
        }
      }
      if (r.policy > 0) {
        int32_t len = 0;
        EXPECT_EQ(tmq_dal_lookup_trpolicy(r.policy, nullptr, &len), 0) << r.policy;
        r.blob.assign(static_cast<size_t>(std::max(len, 0)), 0);
        int32_t room = len;
        if (len > 0) {
          EXPECT_EQ(tmq_dal_lookup_trpolicy(r.policy, r.blob.data(), &room), 0);
        }
      }
      out.push_back(std::move(r));
    }
    if (have_routing) tmq_dal_free_cell(&routing);
  }
  return out;
}

// The policy blob's head fields.
struct Policy {
  int16_t height, width, length, weight;
  uint8_t vehicles, access, hgv;
  int16_t turns;
  bool operator==(const Policy&) const = default;
};
Policy decode(const std::vector<uint8_t>& b) {
  if (b.size() < mapc::kPolicyHeadSize) return Policy{-1, -1, -1, -1, 0, 0, 0, -1};
  return Policy{
      rd_i16(b.data()),     rd_i16(b.data() + 2), rd_i16(b.data() + 4), rd_i16(b.data() + 6), b[8], b[9], b[10],
      rd_i16(b.data() + 12)};
}
Policy policy_of(const mapc::Road& r, int16_t turns) {
  return Policy{r.limits.height, r.limits.width, r.limits.length, r.limits.weight,
                r.vehicles,      r.access,       r.limits.hgv,    turns};
}

}  // namespace

TEST(LorryLimits, ValuesInTheirUnitsAndOutOfRange) {
  const struct {
    const char* v;
    int cm;
  } lengths[] = {{"4.3", 430},    {"4.3 m", 430}, {"4,30", 430}, {"3.85m", 385}, {"3.85 m", 385},
                 {"14'6\"", 441}, {"12'", 365},   {"none", 0},   {"default", 0}, {"0", -1},
                 {"120", -1},     {"4.3 km", -1}, {"tall", -1},  {"", -1}};
  for (const auto& k : lengths) EXPECT_EQ(mapc::parse_length_cm(k.v), k.cm) << k.v;
  const struct {
    const char* v;
    int ct;
  } weights[] = {{"3.5", 350}, {"3.5 t", 350}, {"7500 kg", 750}, {"26", 2600},
                 {"none", 0},  {"400", -1},    {"3.5 lbs", -1},  {"-2", -1}};
  for (const auto& k : weights) EXPECT_EQ(mapc::parse_weight_centitonnes(k.v), k.ct) << k.v;
  // Out of range values are counted and left out; the others stay.
  mapc::Road road;
  std::map<std::string, std::string> tags = {{"maxheight", "120 m"}, {"maxweight", "12"}, {"hgv", "no"}};
  const int bad = mapc::classify_limits(
      [&](const char* k) -> const char* {
        auto it = tags.find(k);
        return it == tags.end() ? nullptr : it->second.c_str();
      },
      road);
  EXPECT_EQ(bad, 1);
  EXPECT_EQ(road.limits, (mapc::RoadLimits{0, 0, 0, 1200, mapc::kHgvNo}));
}

TEST(SideTables, DrawnRulesReadBackThroughEveryReader) {
  const std::string sketch = R"(origin 113.26 23.07
scale 20 20
map:
A-----B-----C-----D
      |     |
      E     F
roads:
A-B name=Low maxheight=3.8 maxwidth=2.2
B-C name=Heavy maxweight=7.5 maxlength=12 hgv=no
C-D name=Private access=private
B-E name=Plain
C-F name=Deliveries access=destination
no_left_turn A-B-E
)";
  mapc::SketchMap sm;
  std::string err;
  ASSERT_TRUE(mapc::parse_sketch(sketch, sm, err)) << err;
  const std::string dir = temp_dir("drawn");
  fs::remove_all(dir);
  mapc::WriteOptions opt;
  opt.version = "RULES";
  opt.road_network = true;
  mapc::CompileStats stats;
  ASSERT_TRUE(mapc::compile_model(sm.model, dir, opt, stats, err)) << err;
  EXPECT_EQ(stats.side_tables.roads, 4u);
  EXPECT_EQ(stats.side_tables.policies, 4u);
  EXPECT_TRUE(fs::exists(fs::path(dir) / mapc::kTollFileName));
  EXPECT_TRUE(fs::exists(fs::path(dir) / mapc::kPolicyTableFileNames[0]));
  std::map<std::u16string, const mapc::Road*> road_of;
  for (const auto& r : sm.model.roads) road_of[r.name] = &r;
  const std::map<std::u16string, std::u16string> texts = {
      {u"Low", u"maxheight 3.8 m; maxwidth 2.2 m; turn restrictions 1"},
      {u"Heavy", u""},
      {u"Private", u"access no"},
      {u"Deliveries", u"access destination"}};
  {
    mapc_test::CompiledSet e(dir);
    std::set<std::u16string> seen;
    for (const LinkRules& l : engine_rules(sm.model)) {
      SCOPED_TRACE(std::string(l.name.begin(), l.name.end()));
      ASSERT_TRUE(road_of.count(l.name));
      const mapc::Road& road = *road_of[l.name];
      auto t = texts.find(l.name);
      if (t == texts.end()) {
        EXPECT_EQ(l.text_status, kTmqDalNotFound);
        EXPECT_EQ(l.policy, 0);
        continue;
      }
      seen.insert(l.name);
      EXPECT_EQ(l.text_status, 0);
      // `hgv=no` becomes a vehicle-match item for lorries in the record's
      // data, which the road-event readers and the route planner both read;
      // the other records carry the text of their rules.
      if (l.name == u"Heavy") {
        EXPECT_EQ(l.entries, 1);
        EXPECT_EQ(l.groups, 0);
        EXPECT_EQ(l.entry[0], 1);
        EXPECT_EQ(static_cast<uint32_t>(l.entry[1]), 1u << 28);
        EXPECT_EQ(l.lorry_code, 8);
      } else {
        EXPECT_EQ(l.text, t->second);
        EXPECT_EQ(l.entries, 0);
        EXPECT_EQ(l.lorry_code, 0);
      }
      EXPECT_EQ(l.limits, (std::array<int16_t, 4>{road.limits.weight, road.limits.width, road.limits.height,
                                                  road.limits.length}));
      EXPECT_EQ(decode(l.blob), policy_of(road, l.name == u"Low" ? 1 : 0));
      EXPECT_EQ(l.dimension_barred, road.limits.height || road.limits.weight);
      if (l.name == u"Low") {
        ASSERT_EQ(l.blob.size(), mapc::kPolicyHeadSize + mapc::kPolicyTurnSize);
        const uint8_t* turn = l.blob.data() + mapc::kPolicyHeadSize;
        EXPECT_EQ(rd_i32(turn), sm.nodes.at('B').x);
        EXPECT_EQ(rd_i32(turn + 4), sm.nodes.at('B').y);
        EXPECT_EQ(rd_i32(turn + 8), road_of[u"Plain"]->source_id);
        EXPECT_EQ(turn[16], 0);
      }
    }
    EXPECT_EQ(seen.size(), texts.size());
    int32_t size = 0;
    EXPECT_EQ(tmq_dal_lookup_trpolicy(99, nullptr, &size), kTmqDalNoData);
  }
  // A recompiled set without rules has no policy table.
  const std::string plain = sketch.substr(0, sketch.find("roads:")) + "roads:\nA-B-C-D name=Plain\n";
  ASSERT_TRUE(mapc::parse_sketch(plain, sm, err)) << err;
  ASSERT_TRUE(mapc::compile_model(sm.model, dir, opt, stats, err)) << err;
  EXPECT_FALSE(fs::exists(fs::path(dir) / mapc::kPolicyTableFileNames[0]));
  EXPECT_FALSE(fs::exists(fs::path(dir) / mapc::kTollFileName));
  fs::remove_all(dir);
}

TEST(SideTables, DrawnLimitOutOfRangeIsRefused) {
  mapc::SketchMap sm;
  std::string err;
  EXPECT_FALSE(mapc::parse_sketch("map:\nA---B\nroads:\nA-B maxheight=tall\n", sm, err));
  EXPECT_NE(err.find("line"), std::string::npos) << err;
}

// Every distinct set of lorry limits of the extract's roads comes back on
// some link, and every record's limits, text and policy agree.
class SideTablesOfExtracts : public ::testing::TestWithParam<const char*> {};

TEST_P(SideTablesOfExtracts, LimitsAndPoliciesAgreeWithTheSource) {
  const std::string rel = GetParam();
  NAVI_REQUIRE_SHARED_DATA(rel);
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path(rel), model, rs, err)) << err;
  EXPECT_EQ(rs.limit_tags_out_of_range, 0u);
  std::set<std::tuple<int, int, int, int>> want;
  for (const auto& r : model.roads)
    if (r.limits.height || r.limits.width || r.limits.length || r.limits.weight)
      want.insert({r.limits.weight, r.limits.width, r.limits.height, r.limits.length});
  ASSERT_FALSE(want.empty());
  mapc::WriteOptions opt;
  opt.version = model.version;
  opt.road_network = true;
  const std::string dir = temp_dir(fs::path(rel).stem().stem().string());
  fs::remove_all(dir);
  mapc::CompileStats stats;
  ASSERT_TRUE(mapc::compile_model(model, dir, opt, stats, err)) << err;
  {
    mapc_test::CompiledSet e(dir);
    std::set<std::tuple<int, int, int, int>> got;
    size_t records = 0;
    for (const LinkRules& l : engine_rules(model)) {
      if (l.text_status != 0) {
        // No record, or no block at all for the cell.
        EXPECT_TRUE(l.text_status == kTmqDalNotFound || l.text_status == kTmqDalNoData) << l.text_status;
        continue;
      }
      ++records;
      SCOPED_TRACE(std::string(l.text.begin(), l.text.end()));
      EXPECT_FALSE(l.text.empty());
      ASSERT_GT(l.policy, 0);
      const Policy p = decode(l.blob);
      EXPECT_EQ(l.limits, (std::array<int16_t, 4>{p.weight, p.width, p.height, p.length}));
      if (p.height || p.width || p.length || p.weight) got.insert({p.weight, p.width, p.height, p.length});
      // A lorry item where `hgv` bars lorries, and the planner reads it.
      EXPECT_EQ(l.entries == 1, p.hgv == mapc::kHgvNo);
      EXPECT_EQ(l.lorry_code == 8, p.hgv == mapc::kHgvNo);
    }
    EXPECT_EQ(records, stats.side_tables.links);
    EXPECT_EQ(got, want);
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Extracts, SideTablesOfExtracts,
                         ::testing::Values("traces/andorra.osm.pbf", "osm/monaco.osm.pbf"));
