// What the compiler does with awkward sources and leftovers: texts cut on
// character boundaries, features it cannot keep counted by cause, and an
// output folder that holds exactly the files of the last run.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "mapc/dataset_checker.h"
#include "mapc/dataset_writer.h"
#include "mapc/map_grid.h"
#include "mapc/map_model.h"
#include "mapc/osm_reader.h"
#include "mapc/synth_town.h"
#include "support/shared_data.h"

namespace fs = std::filesystem;

namespace {

fs::path temp_dir(const std::string& tag) {
  const fs::path p = fs::temp_directory_path() / ("mapc_" + tag + "_" + std::to_string(::getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

bool valid_utf16(const std::u16string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00) {
      if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] >= 0xE000) return false;
      ++i;
    } else if (c >= 0xDC00 && c < 0xE000) {
      return false;
    }
  }
  return true;
}

}  // namespace

TEST(TextCut, KeepsWholeCharacters) {
  const std::u16string pair = u"\U0001F697";  // one character, two units
  struct Case16 {
    std::u16string in;
    std::size_t max;
    std::u16string out;
  } cases16[] = {
      {u"abc", 5, u"abc"},
      {u"abc", 2, u"ab"},
      {u"ab" + pair, 3, u"ab"},          // the cut falls inside the pair
      {u"ab" + pair, 4, u"ab" + pair},  // the pair fits whole
      {pair + pair, 1, u""},
  };
  for (const auto& c : cases16) EXPECT_EQ(mapc::cut_utf16(c.in, c.max), c.out) << c.max;
  struct Case8 {
    std::string in;
    std::size_t max;
    std::string out;
  } cases8[] = {
      {"abc", 3, "abc"},
      {"a\xe6\xb2\x99", 2, "a"},  // 沙 is three bytes
      {"a\xe6\xb2\x99", 3, "a"},
      {"a\xe6\xb2\x99", 4, "a\xe6\xb2\x99"},
      {"\xf0\x9f\x9a\x97x", 3, ""},
  };
  for (const auto& c : cases8) EXPECT_EQ(mapc::cut_utf8(c.in, c.max), c.out) << c.max;
}

TEST(TextCut, LongRoadNamesAndVersionTextsEndOnACharacter) {
  const fs::path dir = temp_dir("cut");
  // 126 letters and a character outside the basic plane: cut at 127 units, the
  // pair must go whole. The file name makes the version text "OSM a沙田…",
  // whose 31st byte lies inside a character.
  const std::string name = std::string(126, 'N') + "\xf0\x9f\x9a\x97";
  const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="test">
 <node id="1" lat="22.380" lon="114.180"/>
 <node id="2" lat="22.380" lon="114.190"/>
 <way id="10"><nd ref="1"/><nd ref="2"/><tag k="highway" v="primary"/><tag k="name" v=")" +
                          name + R"("/></way>
</osm>
)";
  const fs::path path = dir / "a\xe6\xb2\x99\xe7\x94\xb0\xe6\xb2\x99\xe7\x94\xb0\xe6\xb2\x99\xe7\x94\xb0\xe6\xb2\x99\xe7\x94\xb0\xe6\xb2\x99.osm";
  std::ofstream(path) << xml;
  mapc::MapModel m;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(path.string(), m, st, err)) << err;
  EXPECT_LE(m.version.size(), 31u);
  EXPECT_EQ(mapc::utf16_to_utf8(mapc::utf8_to_utf16(m.version)), m.version) << "version text cut in a character";
  EXPECT_EQ(mapc::utf8_to_utf16(m.version).find(u'\uFFFD'), std::u16string::npos);
  const fs::path out = dir / "set";
  mapc::WriteOptions opt;
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(m, out.string(), opt, cs, err)) << err;
  checker::DataSet ds;
  ASSERT_TRUE(checker::check_dataset(out.string(), ds, err)) << err;
  ASSERT_FALSE(ds.roads.empty());
  for (const auto& r : ds.roads) {
    EXPECT_TRUE(valid_utf16(r.name)) << "road name ends in half a surrogate pair";
    EXPECT_LE(r.name.size(), 127u);
  }
  EXPECT_TRUE(valid_utf16(mapc::utf8_to_utf16(ds.version)));
  fs::remove_all(dir);
}

TEST(OsmSkips, FeaturesThatCannotBeKeptAreCountedByCause) {
  const fs::path dir = temp_dir("skips");
  // Way 10 has one located point (node 99 is not in the extract), way 11 is a
  // park whose ring does not close, relation 30 is a multipolygon whose inner
  // way 12 is missing; way 13 is a good road.
  const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="test">
 <node id="1" lat="22.380" lon="114.180"/>
 <node id="2" lat="22.380" lon="114.190"/>
 <node id="3" lat="22.390" lon="114.190"/>
 <node id="4" lat="22.390" lon="114.180"/>
 <node id="5" lat="22.385" lon="114.185"/>
 <way id="10"><nd ref="1"/><nd ref="99"/><tag k="highway" v="residential"/></way>
 <way id="11"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="5"/><tag k="leisure" v="park"/><tag k="area" v="yes"/></way>
 <way id="13"><nd ref="1"/><nd ref="3"/><tag k="highway" v="primary"/></way>
 <way id="14"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/></way>
 <relation id="30"><member type="way" ref="14" role="outer"/><member type="way" ref="12" role="inner"/>
  <tag k="type" v="multipolygon"/><tag k="natural" v="water"/></relation>
</osm>
)";
  const fs::path path = dir / "skips.osm";
  std::ofstream(path) << xml;
  mapc::MapModel m;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(path.string(), m, st, err)) << err;
  EXPECT_EQ(m.roads.size(), 1u);
  EXPECT_EQ(st.ways_without_geometry, 1u);
  EXPECT_EQ(st.relations_incomplete, 1u);
  EXPECT_EQ(st.areas_not_assembled, 1u);
  EXPECT_EQ(st.dropped(), 3u);
  fs::remove_all(dir);
}

TEST(OutputFolder, HoldsExactlyTheFilesOfTheLastRun) {
  const fs::path dir = temp_dir("exact");
  std::string err;
  // A run with dense cells writes the extra file; a run without does not.
  mapc::MapModel town = mapc::make_synthetic_town(1);
  mapc::WriteOptions dense;
  dense.limits.max_text_bytes = 200;
  mapc::CompileStats st;
  ASSERT_TRUE(mapc::compile_model(town, dir.string(), dense, st, err)) << err;
  ASSERT_TRUE(fs::exists(dir / mapc::kExtraFileName));
  std::ofstream(dir / "NAVIPY.QVD") << "another tool's file";
  std::ofstream(dir / "POI42.QVD") << "a province file of an earlier set";
  std::ofstream(dir / "RDCRS42.QVD") << "a crossing file of an earlier set";
  // A temporary folder of a run that died, and one of a run still alive (our
  // parent process stands in for it).
  const fs::path dead = dir / (std::string(mapc::kTempFolderPrefix) + "999999999");
  const fs::path alive = dir / (std::string(mapc::kTempFolderPrefix) + std::to_string(::getppid()));
  fs::create_directories(dead / "inner");
  fs::create_directories(alive);
  mapc::WriteOptions plain;
  ASSERT_TRUE(mapc::compile_model(town, dir.string(), plain, st, err)) << err;
  EXPECT_FALSE(fs::exists(dir / mapc::kExtraFileName)) << "stale file of the earlier set left behind";
  EXPECT_TRUE(fs::exists(dir / "NAVIPY.QVD"));
  EXPECT_FALSE(fs::exists(dir / "POI42.QVD")) << "stale province file left behind";
  EXPECT_FALSE(fs::exists(dir / "RDCRS42.QVD")) << "stale crossing file left behind";
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(alive));
  checker::DataSet ds;
  EXPECT_TRUE(checker::check_dataset(dir.string(), ds, err)) << err;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "NAVIPY.QVD" || e.path() == alive || name == mapc::kMainFileName ||
                name == mapc::kVersionFileName || name == mapc::kAreaFileName || name == mapc::kRoadFileName ||
                name == mapc::kDistrictFileName || name == mapc::kPartFileName || name == mapc::kLabelFileName ||
                name == mapc::kNoticeFileName || name == mapc::kCameraFileName ||
                name == mapc::kCategoryBaseFileName || name == mapc::kCategoryLogicFileName ||
                name == mapc::kAddOnPoiFileName || name == kThematicFileName ||
                std::count(std::begin(mapc::kExtraPoiFileNames), std::end(mapc::kExtraPoiFileNames), name) != 0 || name == mapc::kExtraPoiIndexFileName ||
                name == mapc::kPoiDirectoryFileName || name == mapc::kPoiLetterIndexFileName ||
                name == mapc::kPoiCharIndexFileName || name == mapc::kPoiDetailFileName || name == "POI11.QVD" ||
                name == "RDCRS11.QVD")
        << name;
  }
  fs::remove_all(dir);
}

// Runs the compiler with the arguments; its output, the exit status in `status`.
std::string run_mapc(const std::string& args, int& status) {
  const std::string cmd = std::string(MAPC_PROGRAM) + " --quiet " + args + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string output;
  if (p == nullptr) return output;
  char buf[512];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) output.append(buf, n);
  status = ::pclose(p);
  return output;
}

TEST(MapcProgram, WarnsWhenTheSourceYieldsNoRoads) {
  const fs::path dir = temp_dir("noroads");
  const fs::path path = dir / "park.osm";
  std::ofstream(path) << R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="test">
 <node id="1" lat="22.380" lon="114.180"><tag k="place" v="village"/><tag k="name" v="Village"/></node>
</osm>
)";
  int status = -1;
  const std::string output = run_mapc("--osm " + path.string() + " --out " + (dir / "set").string(), status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_NE(output.find("warning: the source yields no roads"), std::string::npos) << output;
  fs::remove_all(dir);
}

// Offset of the end of block `blocks` (from 1) of a PBF file: each block is a
// 4-byte big-endian header length, the header (whose field 3 is the data
// size) and the data. 0 when the file is shorter.
std::size_t pbf_block_end(const std::vector<uint8_t>& f, int blocks) {
  std::size_t at = 0;
  for (int b = 0; b < blocks; ++b) {
    if (at + 4 > f.size()) return 0;
    const std::size_t n =
        (std::size_t{f[at]} << 24) | (std::size_t{f[at + 1]} << 16) | (std::size_t{f[at + 2]} << 8) | f[at + 3];
    std::size_t i = at + 4, end = at + 4 + n, data = 0;
    if (end > f.size()) return 0;
    while (i < end) {
      const uint8_t key = f[i++];
      uint64_t v = 0;
      int shift = 0;
      if ((key & 7) == 0 || (key & 7) == 2)
        while (i < end) {
          const uint8_t c = f[i++];
          v |= uint64_t{c & 0x7Fu} << shift;
          shift += 7;
          if (c < 0x80) break;
        }
      if ((key & 7) == 2) i += v;
      else if ((key >> 3) == 3) data = v;
    }
    at = end + data;
  }
  return at <= f.size() ? at : 0;
}

// A PBF extract cut at a block boundary: with its header block only it is
// refused; with the first data block (nodes only) it compiles, with the
// warning that it yields no roads.
TEST(MapcProgram, PbfCutAtABlockBoundaryIsRefusedOrWarnedAbout) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  std::vector<uint8_t> whole;
  ASSERT_TRUE(checker::read_file(navi_test::shared_data_path("osm/monaco.osm.pbf"), whole));
  const fs::path dir = temp_dir("pbfcut");
  for (int blocks : {1, 2}) {
    SCOPED_TRACE(std::to_string(blocks) + " blocks");
    const std::size_t end = pbf_block_end(whole, blocks);
    ASSERT_GT(end, 0u);
    ASSERT_LT(end, whole.size());
    const fs::path cut = dir / ("cut" + std::to_string(blocks) + ".osm.pbf");
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(end));
    int status = -1;
    const std::string out = run_mapc("--osm " + cut.string() + " --out " + (dir / "set").string(), status);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    if (blocks == 1) {
      EXPECT_NE(WEXITSTATUS(status), 0) << out;
      EXPECT_NE(out.find("holds no OpenStreetMap data"), std::string::npos) << out;
    } else {
      EXPECT_EQ(WEXITSTATUS(status), 0) << out;
      EXPECT_NE(out.find("warning: the source yields no roads"), std::string::npos) << out;
    }
  }
  fs::remove_all(dir);
}

// Turn restriction relations: the kept ones (for cars, and for lorries alone)
// name their approach and exit by the way's point next to the via node; the
// others are counted by cause.
//   1 --10-- 2 --11-- 3      ways 10 and 11 end at node 2, way 12 passes
//            |               through node 5 (via node inside a way),
//           12 (2-5-6)       way 13 (toll, tunnel) from 5 to 7
TEST(OsmRestrictions, KeptOrCountedByCause) {
  const fs::path dir = temp_dir("restrictions");
  const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="test">
 <node id="1" lat="22.380" lon="114.180"/>
 <node id="2" lat="22.380" lon="114.181"/>
 <node id="3" lat="22.380" lon="114.182"/>
 <node id="5" lat="22.379" lon="114.181"/>
 <node id="6" lat="22.378" lon="114.181"/>
 <node id="7" lat="22.379" lon="114.182"/>
 <way id="10"><nd ref="1"/><nd ref="2"/><tag k="highway" v="primary"/></way>
 <way id="11"><nd ref="2"/><nd ref="3"/><tag k="highway" v="primary"/></way>
 <way id="12"><nd ref="2"/><nd ref="5"/><nd ref="6"/><tag k="highway" v="residential"/></way>
 <way id="13"><nd ref="5"/><nd ref="7"/><tag k="highway" v="residential"/><tag k="toll" v="yes"/>
  <tag k="tunnel" v="yes"/></way>
 <relation id="40"><member type="way" ref="10" role="from"/><member type="node" ref="2" role="via"/>
  <member type="way" ref="12" role="to"/><tag k="type" v="restriction"/><tag k="restriction" v="no_right_turn"/></relation>
 <relation id="41"><member type="way" ref="10" role="from"/><member type="node" ref="2" role="via"/>
  <member type="way" ref="11" role="to"/><tag k="type" v="restriction"/>
  <tag k="restriction:motorcar" v="only_straight_on"/><tag k="restriction" v="no_entry"/></relation>
 <relation id="42"><member type="way" ref="10" role="from"/><member type="way" ref="12" role="via"/>
  <member type="way" ref="13" role="to"/><tag k="type" v="restriction"/><tag k="restriction" v="no_left_turn"/></relation>
 <relation id="43"><member type="way" ref="12" role="from"/><member type="node" ref="5" role="via"/>
  <member type="way" ref="13" role="to"/><tag k="type" v="restriction"/><tag k="restriction" v="no_left_turn"/></relation>
 <relation id="44"><member type="way" ref="99" role="from"/><member type="node" ref="2" role="via"/>
  <member type="way" ref="11" role="to"/><tag k="type" v="restriction"/><tag k="restriction" v="no_u_turn"/></relation>
 <relation id="45"><member type="node" ref="2" role="via"/><member type="way" ref="11" role="to"/>
  <tag k="type" v="restriction"/><tag k="restriction" v="no_left_turn"/></relation>
 <relation id="46"><member type="way" ref="10" role="from"/><member type="node" ref="2" role="via"/>
  <member type="way" ref="12" role="to"/><tag k="type" v="restriction"/><tag k="restriction" v="give_way"/></relation>
 <relation id="47"><member type="way" ref="10" role="from"/><member type="node" ref="2" role="via"/>
  <member type="way" ref="12" role="to"/><tag k="type" v="restriction"/><tag k="restriction" v="no_right_turn"/>
  <tag k="except" v="psv;motorcar"/></relation>
 <relation id="48"><member type="way" ref="10" role="from"/><member type="node" ref="2" role="via"/>
  <member type="way" ref="12" role="to"/><tag k="type" v="restriction"/><tag k="restriction:hgv" v="no_right_turn"/></relation>
 <relation id="49"><member type="way" ref="10" role="from"/><member type="node" ref="2" role="via"/>
  <member type="way" ref="11" role="to"/><tag k="type" v="restriction"/><tag k="restriction:hgv" v="only_straight_on"/></relation>
</osm>
)";
  const fs::path path = dir / "restrictions.osm";
  std::ofstream(path) << xml;
  mapc::MapModel m;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(path.string(), m, st, err)) << err;
  ASSERT_EQ(m.restrictions.size(), 2u);
  EXPECT_EQ(st.restrictions_kept, 2u);
  EXPECT_EQ(st.restrictions_via_way, 1u);     // 42
  EXPECT_EQ(st.restrictions_malformed, 2u);   // 43 (via inside way 12), 46 (give_way)
  EXPECT_EQ(st.restrictions_incomplete, 2u);  // 44 (way 99 missing), 45 (no from member)
  // A turn forbidden to lorries alone is kept apart; an only_* one for
  // lorries is counted and left out.
  ASSERT_EQ(m.lorry_restrictions.size(), 1u);
  EXPECT_EQ(st.lorry_restrictions_kept, 1u);
  EXPECT_EQ(st.lorry_restrictions_only, 1u);  // 49
  EXPECT_EQ(m.lorry_restrictions[0].source_id, 48);
  EXPECT_EQ(m.roads[m.lorry_restrictions[0].to_road].source_id, 12);
  const auto point = [](double lon, double lat) {
    return mapc::MapPoint{mapc::degrees_to_units(lon), mapc::degrees_to_units(lat)};
  };
  const mapc::TurnRestriction& a = m.restrictions[0];
  EXPECT_EQ(a.source_id, 40);
  EXPECT_FALSE(a.only);
  EXPECT_EQ(a.via, point(114.181, 22.380));
  EXPECT_EQ(a.from_near, point(114.180, 22.380));
  EXPECT_EQ(a.to_near, point(114.181, 22.379));
  EXPECT_EQ(m.roads[a.from_road].source_id, 10);
  EXPECT_EQ(m.roads[a.to_road].source_id, 12);
  const mapc::TurnRestriction& b = m.restrictions[1];
  EXPECT_EQ(b.source_id, 41);
  EXPECT_TRUE(b.only);  // restriction:motorcar wins over restriction
  EXPECT_EQ(b.to_near, point(114.182, 22.380));
  for (const mapc::Road& r : m.roads) {
    EXPECT_EQ(r.toll, r.source_id == 13) << r.source_id;
    EXPECT_EQ(r.tunnel, r.source_id == 13) << r.source_id;
  }
  fs::remove_all(dir);
}
