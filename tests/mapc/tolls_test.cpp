// Tolls: the hand-written toll source is linked to the toll=yes roads by
// their `ref`; read back through the engine, every tolled link names its toll
// (and only tolled links do), and the toll tables price one passage at the
// source's charge for every vehicle class, on a drawn map and on the tolled
// roads of the Andorra and Monaco extracts.
#include "dal/aux_db/tolls.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "mapc/compiled_set.h"
#include "dal/base/data_files.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/road_network/link_records.h"
#include "dal/road_network/link_side_tables.h"
#include "dal/status.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "mapc/sketch_map.h"
#include "mapc/toll_source.h"
#include "support/shared_data.h"
#include "util/byte_io.h"

namespace fs = std::filesystem;

namespace {

std::string temp_dir(const std::string& tag) {
  return (fs::temp_directory_path() / ("mapc_tolls_" + tag + "_" + std::to_string(::getpid()))).string();
}

// A link of a road cell as the engine reads it: its toll bit (network word 0
// bit 14), its kind-48 toll ids, its length and name.
struct EngineLink {
  int32_t cell = 0;
  int32_t link = 0;
  bool toll_bit = false;
  int32_t toll = -1, second = -1, third = -1;
  int32_t length = 0;
  std::u16string name;
};

// Every link of the road cells over the model's box.
std::vector<EngineLink> engine_links(const mapc::MapModel& model) {
  std::set<int32_t> cells = mapc_test::road_cells(model);
  std::vector<EngineLink> out;
  for (int32_t cell : cells) {
    TmqDalCell c;
    if (tmq_dal_get_cell(cell, 6, &c) != 0) continue;
    TmqRoadCell rc;
    std::vector<bool> bits;
    if (tmq_dal_road_cell(&c, &rc))
      for (int32_t l = 1; l <= rc.link_count; ++l) {
        const uint8_t* net = tmq_dal_link_net(&rc, l);
        bits.push_back(net != nullptr && (rd_u32(net) & (1u << 14)) != 0);
      }
    tmq_dal_free_cell(&c);
    for (int32_t l = 1; l <= static_cast<int32_t>(bits.size()); ++l) {
      EngineLink e;
      e.cell = cell;
      e.link = l;
      e.toll_bit = bits[static_cast<size_t>(l - 1)];
      e.toll = tmq_dal_get_kind48_entry(cell, l, &e.second, &e.third);
      TmqLinkInfo info{};
      if (tmq_dal_read_link(l, cell, &info, 1, nullptr, nullptr) == 0) {
        e.length = info.length;
        e.name = mapc_test::utf16_at(info.name, sizeof info.name);
      }
      out.push_back(e);
    }
  }
  return out;
}

struct Toll {
  int status;
  int32_t amount;
  bool operator==(const Toll&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Toll& t) {
  return o << "{status " << t.status << ", amount " << t.amount << "}";
}
Toll price(int32_t toll, int32_t cls, int32_t distance, int32_t weight = 0) {
  Toll t{-99, -99};
  t.status = tmq_dal_calc_toll_simple(toll, cls, distance, weight, 0, &t.amount);
  return t;
}

// Every class of the toll prices one passage at its charge, whatever the
// distance; a class the toll does not have is a failure, not a price.
void expect_charges(const mapc::TollRoad& toll, int32_t distance) {
  for (const mapc::TollClass& c : toll.classes) {
    SCOPED_TRACE(toll.name + ", class " + std::to_string(c.id) + " " + c.label);
    EXPECT_EQ(price(toll.id, c.id, distance, c.truck ? 12000 : 0), (Toll{0, c.charge}));
    EXPECT_EQ(price(toll.id, c.id, distance * 3 + 1000, c.truck ? 30000 : 0), (Toll{0, c.charge}));
    int32_t standard = 0, discount = 0;
    EXPECT_EQ(tmq_dal_get_toll_entry(toll.id, c.id, &standard, &discount), c.id);
    EXPECT_EQ(discount, 0);
  }
  EXPECT_EQ(price(toll.id, 999, distance), (Toll{kTmqDalNotFound, 0}));
}

mapc::TollSource source_of(const std::string& text) {
  mapc::TollSource s;
  std::string err;
  EXPECT_TRUE(mapc::parse_toll_source(text, s, err)) << err;
  return s;
}

const char* kDrawnSource = R"(# two tolls of a drawn map
toll 7 Bridge toll
ref X1
currency EUR
source drawn for the test
class 1 car 1-9 2.50 cars
class 2 car - 1.2 motorcycles
class 3 truck -3 5 vans
class 4 truck 4- 12.75 lorries
toll 9 Never used
ref Z9
source drawn for the test
class 1 car 1- 1.00 everyone
)";

}  // namespace

TEST(TollSource, ReadsTheGrammarAndRefusesWhatBreaksIt) {
  mapc::TollSource s = source_of(kDrawnSource);
  ASSERT_EQ(s.tolls.size(), 2u);
  const mapc::TollRoad& t = s.tolls[0];
  EXPECT_EQ(t.id, 7);
  EXPECT_EQ(t.name, "Bridge toll");
  EXPECT_EQ(t.refs, std::vector<std::string>{"X1"});
  EXPECT_EQ(t.currency, "EUR");
  ASSERT_EQ(t.classes.size(), 4u);
  const struct {
    bool truck;
    int32_t low, high, charge;
  } want[] = {{false, 1, 9, 250}, {false, 0, 0, 120}, {true, 0, 3, 500}, {true, 4, 0, 1275}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(t.classes[i].truck, want[i].truck) << i;
    EXPECT_EQ(t.classes[i].low, want[i].low) << i;
    EXPECT_EQ(t.classes[i].high, want[i].high) << i;
    EXPECT_EQ(t.classes[i].charge, want[i].charge) << i;
  }
  const std::string head = "toll 1 T\nref R\nsource s\n";
  const struct {
    std::string text;
    const char* line;
  } bad[] = {
      {"ref R\n", "line 1"},
      {"toll 0 T\nref R\nsource s\nclass 1 car 1-2 1\n", "line 1"},
      {"toll 1\n", "line 1"},
      {head + "class 1 car 1-2 1\ntoll 1 Again\n", "line 5"},
      {head + "class 1 bus 1-2 1\n", "line 4"},
      {head + "class 1 car 5-2 1\n", "line 4"},
      {head + "class 1 car 0-2 1\n", "line 4"},
      {head + "class 1 car 1-2 1.234\n", "line 4"},
      {head + "class 1 car 1-2 -1\n", "line 4"},
      {head + "class 1 car 1-2 99999999999\n", "line 4"},
      {head + "class 1 car 1-2 1\nclass 1 car 3-4 2\n", "line 5"},
      {head + "class 1 car 1-2 1\nlimit 3\n", "line 5"},
      {head + "currency EURO\n", "line 4"},
      {"toll 1 T\nsource s\nclass 1 car 1-2 1\n", "names no ref"},
      {"toll 1 T\nref R\nclass 1 car 1-2 1\n", "names no source"},
      {head, "has no class"},
  };
  for (const auto& b : bad) {
    mapc::TollSource out;
    std::string err;
    EXPECT_FALSE(mapc::parse_toll_source(b.text, out, err)) << b.text;
    EXPECT_NE(err.find(b.line), std::string::npos) << b.text << " -> " << err;
  }
}

TEST(TollSource, TheProjectSourceHasEveryTolledRoadOfTheExtracts) {
  mapc::TollSource s;
  std::string err;
  ASSERT_TRUE(mapc::load_toll_source(std::string(NAVI_SOURCE_DIR) + "/data/tolls/tolls.txt", s, err)) << err;
  std::map<std::string, const mapc::TollRoad*> by_ref;
  for (const auto& t : s.tolls)
    for (const auto& r : t.refs) by_ref[r] = &t;
  ASSERT_TRUE(by_ref.count("CG-2"));
  ASSERT_TRUE(by_ref.count("A 8"));
  // The Envalira tunnel: five classes; a car is class 1 at 8.10.
  ASSERT_EQ(by_ref["CG-2"]->classes.size(), 5u);
  EXPECT_EQ(by_ref["CG-2"]->classes[0].charge, 810);
  EXPECT_EQ(by_ref["A 8"]->classes[0].charge, 320);
}

TEST(Tolls, DrawnTollRoadIsPricedPerClassAndChosenForVehicles) {
  // X1 is tolled over its two links; Y2 is tagged toll=yes with a ref that no
  // toll names (toll bit, no table); the side road is free.
  const std::string sketch = R"(origin 113.26 23.07
scale 20 20
map:
A-----B-----C
      |
      D-----E
roads:
A-B-C name=Toll toll=yes ref=X1
D-E name=Unknown toll=yes ref=Y2
B-D name=Free ref=X1
)";
  mapc::SketchMap sm;
  std::string err;
  ASSERT_TRUE(mapc::parse_sketch(sketch, sm, err)) << err;
  const std::string dir = temp_dir("drawn");
  fs::remove_all(dir);
  mapc::WriteOptions opt;
  opt.version = "TOLLS";
  opt.road_network = true;
  opt.tolls = source_of(kDrawnSource);
  mapc::CompileStats stats;
  ASSERT_TRUE(mapc::compile_model(sm.model, dir, opt, stats, err)) << err;
  EXPECT_EQ(stats.tolls.tolled_roads, 2u);
  EXPECT_EQ(stats.tolls.linked_roads, 1u);
  EXPECT_EQ(stats.tolls.unknown_roads, 1u);
  EXPECT_EQ(stats.tolls.tables, 1u) << "a toll that takes no road gets no table";
  EXPECT_TRUE(fs::exists(fs::path(dir) / mapc::kTollFileName));
  {
    mapc_test::CompiledSet e(dir);
    std::map<std::u16string, int> tolled_links;
    for (const EngineLink& l : engine_links(sm.model)) {
      SCOPED_TRACE(std::string(l.name.begin(), l.name.end()) + " link " + std::to_string(l.link));
      EXPECT_EQ(l.toll_bit, l.name != u"Free");
      EXPECT_EQ(l.toll, l.name == u"Toll" ? 7 : -1);
      EXPECT_EQ(l.second, l.name == u"Toll" ? 0 : -1);
      EXPECT_EQ(l.third, l.name == u"Toll" ? 0 : -1);
      if (l.toll > 0) ++tolled_links[l.name];
      if (l.name == u"Toll") expect_charges(opt.tolls.tolls[0], l.length);
    }
    EXPECT_EQ(tolled_links[u"Toll"], 2);
    EXPECT_EQ(price(9, 1, 100), (Toll{kTmqDalNoData, 0}));
    // The class search compares seats for cars and tonnes for trucks; the
    // motorcycle class has no range and is never chosen.
    const struct {
      TmqTollVehicle v;
      int32_t want;
    } vehicles[] = {{{0, 4, 2, 0, 1500}, 1},
                    {{0, 12, 2, 0, 4000}, -1},
                    {{1, 2, 2, 0, 2500}, 3},
                    {{1, 2, 3, 0, 26000}, 4},
                    {{1, 2, 2, 0, 3500}, -1}};
    for (const auto& k : vehicles) {
      int32_t limit = 0;
      EXPECT_EQ(tmq_dal_find_vehicle_class(&k.v, 7, &limit), k.want) << int(k.v.truck) << " " << k.v.weight;
      EXPECT_EQ(limit, kTmqDefaultWeightLimit);
    }
  }
  // A recompiled set without tolls has neither the toll file nor the tables.
  opt.tolls = {};
  ASSERT_TRUE(mapc::compile_model(sm.model, dir, opt, stats, err)) << err;
  EXPECT_FALSE(fs::exists(fs::path(dir) / mapc::kTollFileName));
  EXPECT_FALSE(fs::exists(fs::path(dir) / mapc::kTollTableFileNames[0]));
  fs::remove_all(dir);
}

// The tolled roads of the real extracts, priced from the project's source.
class TollsOfExtracts : public ::testing::TestWithParam<const char*> {};

TEST_P(TollsOfExtracts, EveryTolledLinkNamesItsTollAndPricesEveryClass) {
  const std::string rel = GetParam();
  NAVI_REQUIRE_SHARED_DATA(rel);
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path(rel), model, rs, err)) << err;
  mapc::WriteOptions opt;
  opt.version = model.version;
  opt.road_network = true;
  ASSERT_TRUE(mapc::load_toll_source(std::string(NAVI_SOURCE_DIR) + "/data/tolls/tolls.txt", opt.tolls, err)) << err;
  const std::string dir = temp_dir(fs::path(rel).stem().stem().string());
  fs::remove_all(dir);
  mapc::CompileStats stats;
  ASSERT_TRUE(mapc::compile_model(model, dir, opt, stats, err)) << err;
  EXPECT_GT(stats.tolls.tolled_roads, 0u);
  EXPECT_EQ(stats.tolls.unknown_roads, 0u) << "every toll road of the extract is in the source";
  ASSERT_EQ(stats.tolls.links_of.size(), 1u);
  const int32_t id = stats.tolls.links_of.begin()->first;
  const mapc::TollRoad* toll = nullptr;
  for (const auto& t : opt.tolls.tolls)
    if (t.id == id) toll = &t;
  ASSERT_NE(toll, nullptr);
  {
    mapc_test::CompiledSet e(dir);
    size_t tolled = 0, with_bit = 0;
    int32_t longest = 0;
    for (const EngineLink& l : engine_links(model)) {
      SCOPED_TRACE("cell " + std::to_string(l.cell) + " link " + std::to_string(l.link));
      // A link names a toll exactly when it carries the toll bit.
      EXPECT_EQ(l.toll > 0, l.toll_bit);
      if (l.toll_bit) ++with_bit;
      if (l.toll <= 0) continue;
      ++tolled;
      EXPECT_EQ(l.toll, id);
      longest = std::max(longest, l.length);
    }
    EXPECT_EQ(tolled, stats.tolls.links_of.at(id));
    EXPECT_EQ(tolled, with_bit);
    EXPECT_GT(tolled, 0u);
    expect_charges(*toll, longest);
    // A passenger car is chosen class 1.
    const TmqTollVehicle car{0, 4, 2, 0, 1400};
    EXPECT_EQ(tmq_dal_find_vehicle_class(&car, id, nullptr), 1);
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Extracts, TollsOfExtracts, ::testing::Values("traces/andorra.osm.pbf", "osm/monaco.osm.pbf"));

// The program takes the toll source it is given, and fails with a message on
// one it cannot read or that breaks the grammar.
TEST(TollSource, TheProgramReadsTheNamedSourceAndRefusesABrokenOne) {
  const std::string dir = temp_dir("cli");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string sketch = dir + "/toll.sketch", good = dir + "/good.txt", bad = dir + "/bad.txt";
  std::ofstream(sketch) << "map:\nA-----B\nroads:\nA-B name=Toll toll=yes ref=X1\n";
  std::ofstream(good) << kDrawnSource;
  std::ofstream(bad) << "toll 1 T\nclass 1 bus 1-2 1\n";
  auto run = [&](const std::string& tolls) {
    const std::string cmd = std::string(MAPC_PROGRAM) + " --quiet --sketch " + sketch + " --out " + dir +
                            "/set --tolls " + tolls + " 2>" + dir + "/err.txt";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(dir + "/err.txt");
    std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::make_pair(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, err);
  };
  auto [rc, err] = run(good);
  EXPECT_EQ(rc, 0) << err;
  EXPECT_TRUE(fs::exists(fs::path(dir) / "set" / mapc::kTollTableFileNames[0]));
  std::tie(rc, err) = run(bad);
  EXPECT_EQ(rc, 1);
  EXPECT_NE(err.find("line 2"), std::string::npos) << err;
  std::tie(rc, err) = run(dir + "/missing.txt");
  EXPECT_EQ(rc, 1);
  EXPECT_NE(err.find("cannot read the toll source"), std::string::npos) << err;
  fs::remove_all(dir);
}
