// Road numbers and exit numbers: `ref` becomes "RouteNo=", `junction:ref` (or
// the `ref` of the exit node a slip road leaves from) "BranchNo="; read back
// through the engine's road-record readers they equal the source tags for
// every way that has them, and values out of range are skipped and counted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "dal/base/data_files.h"
#include "dal/data_path/cell_listing.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/road_network/road_records.h"
#include "mapc/compiled_set.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "support/shared_data.h"

namespace fs = std::filesystem;

namespace {

using Refs = std::pair<std::u16string, int32_t>;  // road number, exit number (-1 none)

using Engine = mapc_test::CompiledSet;

// Road number and exit number of every road record of the detailed cells, by name.
std::map<std::u16string, std::set<Refs>> read_back(const mapc::MapModel& model) {
  std::map<std::u16string, std::set<Refs>> out;
  const std::set<int32_t> cells = mapc_test::road_cells(model);
  for (int32_t id : cells)
    for (int32_t rec = 1; rec < 20000; ++rec) {
      char16_t name[130] = {};
      const int rc = tmq_dal_get_road_name(id, rec, name, sizeof name);
      if (rc != 0 && rc != kTmqDalNoData) break;
      char16_t number[64] = {};
      int32_t len = sizeof number;
      Refs refs;
      if (tmq_dal_get_road_number(id, rec, number, &len) == 0) refs.first.assign(number, static_cast<size_t>(len / 2));
      char16_t attr[256] = {};
      refs.second = tmq_dal_road_attr_text(id, rec, attr, 256) ? tmq_dal_parse_branch_no(attr) : -1;
      out[rc == 0 ? std::u16string(name) : std::u16string()].insert(refs);
    }
  return out;
}

// Every name's road and exit numbers come back as the source has them.
void expect_refs_come_back(const mapc::MapModel& model, const std::string& dir) {
  std::map<std::u16string, std::set<Refs>> want;
  size_t with_branch = 0;
  for (const mapc::Road& r : model.roads) {
    const int32_t branch = r.branch_no.empty() ? -1 : std::stoi(mapc::utf16_to_utf8(r.branch_no));
    with_branch += branch >= 0;
    want[mapc::cut_utf16(r.name, 127)].insert({mapc::cut_utf16(r.route_no, 60), branch});
  }
  Engine engine(dir);
  const auto got = read_back(model);
  for (const auto& [name, refs] : want) {
    auto it = got.find(name);
    ASSERT_NE(it, got.end()) << mapc::utf16_to_utf8(name);
    EXPECT_EQ(it->second, refs) << mapc::utf16_to_utf8(name);
  }
  EXPECT_GT(with_branch, 0u);
}

TEST(RoadRefs, RoadAndExitNumbersReadBackAsTagged) {
  const fs::path dir = fs::temp_directory_path() / ("mapc_refs_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string src = (dir / "exits.osm").string();
  {
    std::ofstream o(src);
    o << R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
  <node id="1" lat="43.700" lon="7.400"/>
  <node id="2" lat="43.700" lon="7.410"><tag k="highway" v="motorway_junction"/><tag k="ref" v="12"/></node>
  <node id="3" lat="43.700" lon="7.420"/>
  <node id="4" lat="43.704" lon="7.412"/>
  <node id="5" lat="43.708" lon="7.420"/>
  <node id="6" lat="43.712" lon="7.424"/>
  <node id="7" lat="43.700" lon="7.430"><tag k="highway" v="motorway_junction"/><tag k="ref" v="1a"/></node>
  <way id="20"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="7"/>
    <tag k="highway" v="motorway"/><tag k="ref" v="A8"/><tag k="name" v="Autoroute"/></way>
  <way id="21"><nd ref="2"/><nd ref="4"/><tag k="highway" v="motorway_link"/><tag k="name" v="Sortie"/></way>
  <way id="22"><nd ref="3"/><nd ref="5"/>
    <tag k="highway" v="secondary"/><tag k="ref" v="D6007"/><tag k="junction:ref" v="7"/><tag k="name" v="Route"/></way>
  <way id="23"><nd ref="5"/><nd ref="6"/>
    <tag k="highway" v="tertiary"/><tag k="junction:ref" v="7b"/><tag k="name" v="Chemin"/></way>
</osm>
)";
  }
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(src, model, rs, err)) << err;
  EXPECT_EQ(rs.exit_refs_out_of_range, 2u);  // "1a" on an exit node, "7b" on a way
  std::map<std::u16string, std::u16string> branch;
  for (const auto& r : model.roads) branch[r.name] = r.branch_no;
  EXPECT_EQ(branch[u"Sortie"], u"12");
  EXPECT_EQ(branch[u"Route"], u"7");
  EXPECT_EQ(branch[u"Chemin"], u"");
  mapc::WriteOptions opt;
  opt.road_network = true;
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(model, (dir / "set").string(), opt, cs, err)) << err;
  expect_refs_come_back(model, (dir / "set").string());
  fs::remove_all(dir);
}

void expect_extract_refs(const std::string& rel) {
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path(rel), model, rs, err)) << err;
  const fs::path dir = fs::temp_directory_path() / ("mapc_refs_extract_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  mapc::WriteOptions opt;
  opt.road_network = true;
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(model, dir.string(), opt, cs, err)) << err;
  expect_refs_come_back(model, dir.string());
  fs::remove_all(dir);
}

TEST(RoadRefs, MonacoRoadAndExitNumbersReadBackAsTagged) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  expect_extract_refs("osm/monaco.osm.pbf");
}

// Sha Tin: road numbers of the trunk roads and the exit numbers of the
// Tolo Highway's exit nodes on its slip roads.
TEST(RoadRefs, ShaTinRoadAndExitNumbersReadBackAsTagged) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  expect_extract_refs("osm/shatin.osm.bz2");
}

}  // namespace
