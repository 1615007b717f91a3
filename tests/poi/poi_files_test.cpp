// The POI search files read record by record: a compiled Monaco set's detail
// and province files hold every named POI of the extract once, the map header
// lists the province files with their check values, and damaged records are
// refused by the readers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "dal/base/data_files.h"
#include "dal/data_path/data_set_open.h"
#include "poi/poi_file_layout.h"
#include "poi/poi_test_util.h"

namespace {

namespace L = poi_layout;
namespace fs = std::filesystem;
using poi_test::CompiledExtract;

const char* kMonaco = "osm/monaco.osm.pbf";

std::vector<uint8_t> unpack(ByteSpan stored, size_t unpacked, int scramble) {
  std::vector<uint8_t> in(stored.data, stored.data + stored.size), out(unpacked);
  if (scramble >= 0) tmq_dal_descramble_unit(in.data(), static_cast<int32_t>(in.size()), 0, 0, scramble);
  uLongf got = unpacked;
  if (uncompress(out.data(), &got, in.data(), in.size()) != Z_OK) return {};
  out.resize(got);
  return out;
}

TEST(PoiFilesOfAnExtract, DetailAndProvinceFilesHoldEveryNamedPoiOnce) {
  NAVI_REQUIRE_SHARED_DATA(kMonaco);
  CompiledExtract set(kMonaco, false);
  ASSERT_TRUE(set.ok);
  std::multiset<std::u16string> want;
  for (const mapc::Poi& p : set.model.pois)
    if (!p.name.empty()) want.insert(p.name.substr(0, 63));
  ASSERT_GT(want.size(), 100u);

  // The directory names detail file 1 for the whole range of codes.
  const std::vector<uint8_t> dir = poi_test::read_bytes(set.file("NAVIIDX.QVD"));
  int32_t count = 0;
  TmqPoiFileDirEntry entry;
  ASSERT_TRUE(tmq_poi_ReadDirCount(ByteSpan(dir.data(), dir.size()), &count));
  ASSERT_EQ(count, 1);
  ASSERT_TRUE(tmq_poi_ReadDirEntry(ByteSpan(dir.data(), dir.size()), L::directory::kHeaderSize, &entry));
  EXPECT_EQ(entry.file, 1);

  // Detail file: groups by district, blocks, descriptors and names.
  const std::vector<uint8_t> det = poi_test::read_bytes(set.file("NAVIPOI1.QVD"));
  const ByteSpan f(det.data(), det.size());
  TmqPoiDetailHeader h;
  ASSERT_TRUE(tmq_poi_ReadDetailHeader(f.sub(L::detail::kHeaderAt, L::detail::kHeaderSize), &h));
  std::multiset<std::u16string> detail;
  for (int32_t g = 0; g < h.group_count; ++g) {
    TmqPoiGroupEntry ge;
    ASSERT_TRUE(tmq_poi_ReadGroupEntry(f, int64_t{h.group_table} + g * L::detail::kGroupSize, &ge));
    EXPECT_TRUE(tmq_poi_DirEntryCovers(entry, ge.district));
    for (int16_t k = 0; k < ge.blocks; ++k) {
      TmqPoiBlockEntry be;
      ASSERT_TRUE(tmq_poi_ReadBlockEntry(f, int64_t{ge.entries} + k * L::detail::kBlockSize, &be));
      EXPECT_EQ(be.file, 1);
      EXPECT_EQ(be.number, ge.first_block + k);
      const ByteSpan stored = f.sub(be.offset, be.stored);
      ASSERT_NE(stored.data, nullptr);
      const std::vector<uint8_t> block = be.stored == be.unpacked
                                             ? std::vector<uint8_t>(stored.data, stored.data + stored.size)
                                             : unpack(stored, be.unpacked, -1);
      ASSERT_EQ(block.size(), be.unpacked);
      for (int r = 0; r < be.records; ++r) {
        TmqPoiRecordDesc d;
        TmqPoiRecordData data;
        ASSERT_TRUE(tmq_poi_ReadRecordDesc(ByteSpan(block.data(), block.size()), r, &d));
        ASSERT_TRUE(tmq_poi_ReadRecordData(ByteSpan(block.data(), block.size()), d, &data));
        EXPECT_EQ(d.district, ge.district);
        EXPECT_EQ(data.letters.size * 2, data.name.size);  // one letter per name unit
        char16_t name[64];
        tmq_poi_CopyWide(data.name, name, 64);
        detail.insert(name);
      }
    }
  }
  EXPECT_EQ(detail, want);

  // Province files: every record once, in the file of its district's province;
  // the name and detail parts agree.
  std::multiset<std::u16string> province;
  for (const auto& e : std::filesystem::directory_iterator(set.dir)) {
    const std::string n = e.path().filename().string();
    if (n.size() != 9 || n.rfind("POI", 0) != 0) continue;
    const int32_t prov = std::stoi(n.substr(3, 2));
    const std::vector<uint8_t> bytes = poi_test::read_bytes(e.path().string());
    const ByteSpan s(bytes.data(), bytes.size());
    TmqPoiProvHeader ph;
    ASSERT_TRUE(tmq_poi_ReadProvHeader(s, &ph));
    for (int32_t c = 0; c < ph.class_count; ++c) {
      TmqPoiClassEntry ce;
      ASSERT_TRUE(tmq_poi_ReadClassEntry(s, int64_t{ph.class_table} + c * L::province::kClassSize, &ce));
      EXPECT_EQ(static_cast<int32_t>(ce.area) / 10000, prov);
      for (int16_t j = 0; j < ce.blocks; ++j) {
        TmqPoiProvBlock b;
        ASSERT_TRUE(
            tmq_poi_ReadProvBlock(s, int64_t{ph.block_table} + (ce.first_block + j) * L::province::kBlockSize, &b));
        EXPECT_LE(int64_t{b.name_stored} + b.name_unpacked, tmq_poi_ProvBufferSize(ph));
        const auto names = unpack(s.sub(b.name_offset, b.name_stored), b.name_unpacked, mapc::kDefaultScrambleType);
        const auto details =
            unpack(s.sub(b.detail_offset, b.detail_stored), b.detail_unpacked, mapc::kDefaultScrambleType);
        ASSERT_EQ(names.size(), b.name_unpacked);
        ASSERT_EQ(details.size(), b.detail_unpacked);
        int64_t at = 0;
        int k = 0;
        TmqPoiNameRecord r;
        for (; k < b.records && tmq_poi_ReadNameRecord(ByteSpan(names.data(), names.size()), at, &r, &at); ++k) {
          char16_t name[1025];
          tmq_poi_CopyWide(r.name, name, 1025);
          province.insert(name);
          EXPECT_EQ((r.attribute >> 8) & 0xFFFF, static_cast<uint32_t>(ce.first_block + j + 1));
          EXPECT_EQ(r.attribute >> 24, static_cast<uint32_t>(k));
          TmqPoiDetailRecord d;
          const ByteSpan dp(details.data(), details.size());
          ASSERT_TRUE(tmq_poi_ReadDetailRecord(dp, k, &d));
          EXPECT_EQ(d.x, r.x);
          EXPECT_EQ(d.area, ce.area);
          char16_t dname[1025];
          tmq_poi_CopyWide(dp.sub(d.text_base + d.name_offset, static_cast<int64_t>(dp.size) - d.text_base), dname,
                           1025);
          EXPECT_EQ(std::u16string(dname), std::u16string(name));
        }
        EXPECT_EQ(k, b.records);
      }
    }
  }
  EXPECT_EQ(province, want);
}

TEST(PoiFilesOfAnExtract, MapHeaderListsTheProvinceFilesWithTheirChecks) {
  NAVI_REQUIRE_SHARED_DATA(kMonaco);
  CompiledExtract set(kMonaco, false);
  ASSERT_TRUE(set.ok);
  poi_test::Engine engine(set.dir);
  tmq_dal_open_data_set(tmq_dal_current());
  // Opened as data files of file kind 3, the check value of the list must match.
  int provinces = 0;
  for (const auto& e : std::filesystem::directory_iterator(set.dir)) {
    const std::string n = e.path().filename().string();
    if (n.size() != 9 || n.rfind("POI", 0) != 0) continue;
    TmqFile* f = tmq_dal_open_data_file(&tmq_dal_current()->state, 3, n.c_str(), "rb");
    EXPECT_NE(f, nullptr) << n;
    tmq_dal_close_file(f);
    ++provinces;
  }
  EXPECT_EQ(provinces, static_cast<int>(set.stats.poi_search.provinces));
  // A changed file no longer passes.
  const std::string name = "POI" + std::to_string(set.model.pois.empty() ? 10 : 14) + ".QVD";
  if (std::filesystem::exists(set.file(name))) {
    std::vector<uint8_t> bytes = poi_test::read_bytes(set.file(name));
    bytes[0] ^= 1;
    poi_test::write_bytes(set.file(name), bytes);
    EXPECT_EQ(tmq_dal_open_data_file(&tmq_dal_current()->state, 3, name.c_str(), "rb"), nullptr);
  }
}

// Record data of a detail block: the texts, the extension with its items,
// the entry point and the child postings; damaged descriptors are refused.
TEST(PoiRecordData, PartsAndDamagedDescriptors) {
  std::vector<uint8_t> block(L::detail::kDescSize, 0);
  const uint32_t data_at = static_cast<uint32_t>(block.size());
  for (char16_t c : std::u16string(u"AB")) block.push_back(static_cast<uint8_t>(c)), block.push_back(0);
  block.push_back('A');  // letter area: one slot of two letters
  block.push_back('B');
  block.push_back('x');  // text A
  block.resize(block.size() + (4 - (block.size() - data_at) % 4) % 4, 0);
  const size_t ext = block.size();
  block.resize(ext + L::detail::kExtSize, 0);
  const uint16_t item_at = static_cast<uint16_t>(block.size() - data_at);
  block.push_back(0x41), block.push_back(0), block.push_back(0x42), block.push_back(0);  // item 3: alias "AB"
  wr_i16(block.data() + ext + 8, static_cast<int16_t>(item_at));
  wr_i16(block.data() + ext + 10, 4);
  wr_u16(block.data() + ext + L::detail::kExtChildCount, 1);
  for (int32_t v : {100, 200}) block.resize(block.size() + 4), wr_i32(block.data() + block.size() - 4, v);
  block.resize(block.size() + (4 - (block.size() - data_at) % 4) % 4, 0);
  const uint8_t child[8] = {1, 7, 0, 3, 0, 0, 0, 0};
  block.insert(block.end(), child, child + 8);
  auto desc = [&](std::vector<uint8_t>& b) {
    wr_u32(b.data() + L::detail::kDescDataOffset, data_at);
    b[L::detail::kDescNameLength] = 4;
    b[L::detail::kDescTextA] = 1;
    wr_u16(b.data() + L::detail::kDescFlags, L::detail::kFlagExtension | L::detail::kFlagEntryPoint);
    wr_u16(b.data() + L::detail::kDescLetterLength, 2);
  };
  desc(block);
  TmqPoiRecordDesc d;
  TmqPoiRecordData r;
  ASSERT_TRUE(tmq_poi_ReadRecordDesc(ByteSpan(block.data(), block.size()), 0, &d));
  ASSERT_TRUE(tmq_poi_ReadRecordData(ByteSpan(block.data(), block.size()), d, &r));
  EXPECT_EQ(r.name.size, 4u);
  EXPECT_EQ(r.letters.size, 2u);
  EXPECT_EQ(r.text_a.size, 1u);
  EXPECT_EQ(r.items[2].size, 4u);
  EXPECT_TRUE(r.has_entry_point);
  EXPECT_EQ(r.entry_x, 100);
  EXPECT_EQ(r.entry_y, 200);
  ASSERT_EQ(r.child_count, 1);
  TmqPoiPosting p;
  ASSERT_TRUE(tmq_poi_ReadPosting(r.children, 0, &p));
  EXPECT_EQ(tmq_poi_PostingCode(p), 0x01000703u);

  const struct {
    const char* what;
    void (*damage)(std::vector<uint8_t>&);
  } cases[] = {
      {"data offset past the block", [](std::vector<uint8_t>& b) { wr_u32(b.data() + 20, 0xFFFFFF00u); }},
      {"name longer than the block", [](std::vector<uint8_t>& b) { b[27] = 127; }},
      {"text C longer than the block", [](std::vector<uint8_t>& b) { wr_i16(b.data() + 30, 30000); }},
      {"extension cut off", [](std::vector<uint8_t>& b) { b.resize(b.size() > 40 ? b.size() - 40 : 0); }},
      {"item past the block", [](std::vector<uint8_t>& b) { wr_i16(b.data() + 36 + 8 + 8, 30000); }},
      {"too many children", [](std::vector<uint8_t>& b) { wr_u16(b.data() + 36 + 8 + 20, 999); }},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> b = block;
    c.damage(b);
    ASSERT_TRUE(tmq_poi_ReadRecordDesc(ByteSpan(b.data(), b.size()), 0, &d)) << c.what;
    EXPECT_FALSE(tmq_poi_ReadRecordData(ByteSpan(b.data(), b.size()), d, &r)) << c.what;
  }
  EXPECT_FALSE(tmq_poi_ReadRecordDesc(ByteSpan(block.data(), block.size()), -1, &d));
}

// The parts of the stations, by station name, from a compiled detail file.
std::map<std::u16string, std::vector<std::u16string>> station_parts(const std::vector<uint8_t>& det) {
  const ByteSpan f(det.data(), det.size());
  TmqPoiDetailHeader h;
  EXPECT_TRUE(tmq_poi_ReadDetailHeader(f.sub(L::detail::kHeaderAt, L::detail::kHeaderSize), &h));
  std::map<uint32_t, std::u16string> name_of;  // by posting code
  std::map<std::u16string, std::vector<uint32_t>> codes;
  for (int32_t g = 0; g < h.group_count; ++g) {
    TmqPoiGroupEntry ge;
    EXPECT_TRUE(tmq_poi_ReadGroupEntry(f, int64_t{h.group_table} + g * L::detail::kGroupSize, &ge));
    for (int16_t k = 0; k < ge.blocks; ++k) {
      TmqPoiBlockEntry be;
      EXPECT_TRUE(tmq_poi_ReadBlockEntry(f, int64_t{ge.entries} + k * L::detail::kBlockSize, &be));
      const ByteSpan stored = f.sub(be.offset, be.stored);
      const std::vector<uint8_t> block = be.stored == be.unpacked
                                             ? std::vector<uint8_t>(stored.data, stored.data + stored.size)
                                             : unpack(stored, be.unpacked, -1);
      for (int r = 0; r < be.records; ++r) {
        TmqPoiRecordDesc d;
        TmqPoiRecordData data;
        if (!tmq_poi_ReadRecordDesc(ByteSpan(block.data(), block.size()), r, &d) ||
            !tmq_poi_ReadRecordData(ByteSpan(block.data(), block.size()), d, &data)) {
          ADD_FAILURE() << "record " << r << " of block " << be.number;
          continue;
        }
        char16_t name[64];
        tmq_poi_CopyWide(data.name, name, 64);
        name_of[(1u << 24) | (static_cast<uint32_t>(be.number) << 8) | static_cast<uint32_t>(r)] = name;
        for (int32_t c = 0; c < data.child_count; ++c) {
          TmqPoiPosting posting;
          if (tmq_poi_ReadPosting(data.children, int64_t{c} * L::posting::kSize, &posting))
            codes[name].push_back(tmq_poi_PostingCode(posting));
        }
      }
    }
  }
  std::map<std::u16string, std::vector<std::u16string>> out;
  for (const auto& [station, list] : codes)
    for (uint32_t code : list) out[station].push_back(name_of.count(code) ? name_of[code] : u"?");
  return out;
}

// A stop area gives its station its members that are POIs, also an entrance
// beyond reach and nearer another station; an entrance that no stop area
// holds goes to the nearest station within 300 m. Along one parallel, metres
// east of station A (an outline, way 300; node 300 is entrance E3):
//
//   A ---- S1 -------- E3 ------------------------------ E1 --- B --- E2
//   0      16          80                                362    402   434
//
// The stop area holds A (no role), S1 (a bus stop, platform), E1 (entrance)
// and a stop position that is no POI.
TEST(PoiFilesOfASource, StopAreasGiveTheirStationsTheirParts) {
  const std::string dir = (fs::temp_directory_path() / ("poi_stop_area_" + std::to_string(::getpid()))).string();
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = dir + "/stops.osm";
  std::ofstream(path) << R"xml(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
  <node id="1" lat="43.6995" lon="7.3995"/>
  <node id="2" lat="43.6995" lon="7.4005"/>
  <node id="3" lat="43.7005" lon="7.4005"/>
  <node id="4" lat="43.7005" lon="7.3995"/>
  <node id="11" lat="43.700" lon="7.4002"><tag k="highway" v="bus_stop"/><tag k="name" v="S1"/></node>
  <node id="300" lat="43.700" lon="7.4010"><tag k="railway" v="subway_entrance"/><tag k="name" v="E3"/></node>
  <node id="12" lat="43.700" lon="7.4045"><tag k="railway" v="subway_entrance"/><tag k="name" v="E1"/></node>
  <node id="13" lat="43.700" lon="7.4050"><tag k="railway" v="station"/><tag k="name" v="B"/></node>
  <node id="14" lat="43.700" lon="7.4054"><tag k="railway" v="subway_entrance"/><tag k="name" v="E2"/></node>
  <node id="15" lat="43.700" lon="7.4001"><tag k="railway" v="stop"/><tag k="name" v="A"/></node>
  <way id="300"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/>
    <tag k="railway" v="station"/><tag k="name" v="A"/></way>
  <relation id="400"><member type="way" ref="300" role=""/><member type="node" ref="15" role="stop"/>
    <member type="node" ref="11" role="platform"/><member type="node" ref="12" role="entrance"/>
    <tag k="type" v="public_transport"/><tag k="public_transport" v="stop_area"/><tag k="name" v="A"/></relation>
</osm>
)xml";
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(path, model, rs, err)) << err;
  ASSERT_EQ(model.stop_areas.size(), 1u);
  mapc::WriteOptions opt;
  mapc::CompileStats stats;
  ASSERT_TRUE(mapc::compile_model(model, dir + "/set", opt, stats, err)) << err;
  const auto parts = station_parts(poi_test::read_bytes(dir + "/set/NAVIPOI1.QVD"));
  using Names = std::vector<std::u16string>;
  EXPECT_EQ(parts, (std::map<std::u16string, Names>{{u"A", Names{u"S1", u"E3", u"E1"}}, {u"B", Names{u"E2"}}}));
  fs::remove_all(dir);
}

// A name record head whose lengths are out of bounds ends the block.
TEST(PoiNameRecords, LengthsOutOfBoundsEndTheBlock) {
  const struct {
    int16_t text, name;
    size_t room;
    bool ok;
  } cases[] = {{2, 2, 20, true},       {0, 2, 20, false}, {2, 0, 20, false},  {8193, 2, 9000, false},
               {2, 1025, 2000, false}, {2, 2, 19, false}, {-1, 2, 20, false}, {8192, 1024, 9300, true}};
  for (const auto& c : cases) {
    std::vector<uint8_t> part(c.room, 0);
    wr_i16(part.data() + L::province::kNameTextLength, c.text);
    wr_i16(part.data() + L::province::kNameNameLength, c.name);
    TmqPoiNameRecord r;
    int64_t next = 0;
    EXPECT_EQ(tmq_poi_ReadNameRecord(ByteSpan(part.data(), part.size()), 0, &r, &next), c.ok)
        << c.text << " " << c.name << " in " << c.room;
  }
  TmqPoiProvHeader h;
  EXPECT_EQ(tmq_poi_ProvBufferSize(h), 409600);
  h.buffer_sizes[0] = 5, h.buffer_sizes[1] = 2;
  EXPECT_EQ(tmq_poi_ProvBufferSize(h), 8);
}

}  // namespace
