// The extra point list: the district of the map centre is loaded from the
// file's directory, once, at most 200 records, with positions when asked.
#include <string>
#include <vector>

#include "hmi/hmi.h"
#include "hmi_fixture.h"

namespace {

using hmitest::HmiTest;

// The stored count and the number of records written are separate, so a file can claim a different
// number than it holds.
struct ListDistrict {
  int32_t code;
  int32_t count;  // as stored
  int records;    // written
};

// Builds the file front to back: header, directory, then the records of each district in turn. The
// vector grows on the way and may move, so every write starts from f.data() again.
std::vector<uint8_t> PluginList(const std::vector<ListDistrict>& districts,
                                uint32_t magic = hmi_plugin_file::kMagicValue) {
  std::vector<uint8_t> f(hmi_plugin_file::kHeaderSize, 0);
  wr_u32(f.data() + hmi_plugin_file::kMagic, magic);
  wr_u32(f.data() + hmi_plugin_file::kEntries, static_cast<uint32_t>(districts.size()));
  // At this point f holds only the header, so its size is the offset at which the directory will
  // start.
  wr_u32(f.data() + hmi_plugin_file::kDirectory, static_cast<uint32_t>(f.size()));
  const size_t dir = f.size();
  f.resize(dir + districts.size() * hmi_plugin_entry::kSize, 0);
  for (size_t i = 0; i < districts.size(); ++i) {
    wr_i32(f.data() + dir + i * hmi_plugin_entry::kSize + hmi_plugin_entry::kDistrict, districts[i].code);
    wr_i32(f.data() + dir + i * hmi_plugin_entry::kSize + hmi_plugin_entry::kCount, districts[i].count);
    // Taken before this district's records are appended, so the current size is the offset of its
    // first record.
    wr_u32(f.data() + dir + i * hmi_plugin_entry::kSize + hmi_plugin_entry::kRecords, static_cast<uint32_t>(f.size()));
    for (int r = 0; r < districts[i].records; ++r) {
      std::vector<uint8_t> rec(hmi_plugin_record::kSize, 0);
      const std::string name = "P" + std::to_string(r);
      // Gives each record a code that names its district and place: record 2 of 440300 becomes
      // 440300002. All codes used here fit in 32 bits.
      const std::string loc = std::to_string(districts[i].code * 1000 + r);
      // Characters are two bytes apart. The record starts as zeros, so the text stays terminated.
      for (size_t c = 0; c < name.size(); ++c) wr_u16(rec.data() + hmi_plugin_record::kName + 2 * c, name[c]);
      for (size_t c = 0; c < loc.size() && c < 10; ++c)
        wr_u16(rec.data() + hmi_plugin_record::kLocation + 2 * c, loc[c]);
      f.insert(f.end(), rec.begin(), rec.end());
    }
  }
  return f;
}

int32_t g_district = 440300;
int CenterAt(int32_t* x, int32_t* y) {
  *x = 1;
  *y = 2;
  return 1;
}
// Ignores the point, so a test picks the district through g_district alone.
int32_t DistrictAt(int32_t, int32_t) { return g_district; }
int32_t LevelOne(int32_t) { return -1; }
std::vector<std::string> g_codes;
// Turns the digits of the code into x, so a stored position shows which record it came from.
// g_codes keeps the order and number of conversions.
int LocationToPoint(const char* code, int32_t* x, int32_t* y) {
  g_codes.push_back(code);
  *x = std::atoi(code);
  *y = 7;
  return 1;
}

class PluginList : public HmiTest {
 protected:
  void SetUp() override {
    HmiTest::SetUp();
    // The list state is global and would otherwise carry a district over from an earlier test.
    tmq_hmi_FreePluginList();
    std::snprintf(reinterpret_cast<char*>(config_.data() + hmi_cfg::kDataRoot), 128, "%s", dir_.c_str());
    // With 12 both the positions and the extra data are loaded; ConfigurationWordDecides covers
    // other values.
    wr_u16(config_.data() + hmi_cfg::kExtraConfigArea, 12);
    g_district = 440300;
    g_codes.clear();
    TmqPluginListServices& s = tmq_hmi_PluginListServices();
    s = TmqPluginListServices{};
    s.mapCenter = CenterAt;
    s.districtAt = DistrictAt;
    s.levelOne = LevelOne;
    s.locationToPoint = LocationToPoint;
    // The leading :: picks the function that builds the file; inside the fixture the plain name
    // means the class. 440300 is in the middle, so the loader has to search the directory.
    Write(File(), ::PluginList({{310100, 2, 2}, {440300, 3, 3}, {810000, 250, 250}}));
  }
  void TearDown() override {
    tmq_hmi_FreePluginList();
    tmq_hmi_PluginListServices() = TmqPluginListServices{};
    HmiTest::TearDown();
  }
  std::string File() const { return dir_ + "/" + kHmiPluginListFile; }
};

TEST_F(PluginList, DistrictOfTheMapCentreIsLoadedWithPositions) {
  tmq_hmi_LoadPluginList();
  TmqPluginListState& s = tmq_hmi_PluginListState();
  EXPECT_EQ(s.loadedDistrict, 440300);
  EXPECT_EQ(s.recordCount, 3);
  ASSERT_NE(s.positions, nullptr);
  ASSERT_NE(s.extra, nullptr);
  EXPECT_EQ(g_codes, (std::vector<std::string>{"440300000", "440300001", "440300002"}));
  // Entry 2 starts with x, the number made from the third code; its name begins at byte 8.
  EXPECT_EQ(rd_i32(s.positions + 2 * kHmiPluginPositionEntry), 440300002);
  EXPECT_EQ(rd_u16(s.positions + 2 * kHmiPluginPositionEntry + 8), 'P');
  EXPECT_EQ(rd_u16(s.records + 1 * hmi_plugin_record::kSize + hmi_plugin_record::kName + 2), '1');

  // The same district again is not read; the file is gone by now.
  std::filesystem::remove(File());
  // With the file removed, the answer 1 can only come from the district already loaded.
  EXPECT_EQ(tmq_hmi_LoadPluginListDistrict(&s, 1), 1);

  // An unknown district clears the cache.
  g_district = 999999;
  EXPECT_EQ(tmq_hmi_LoadPluginListDistrict(&s, 1), -1);
  EXPECT_EQ(s.loadedDistrict, -1);
}

// The file really holds 250 records for this district; 200 are kept, and only those 200 have their
// codes converted.
TEST_F(PluginList, LargeDistrictIsCutAt200Records) {
  g_district = 810000;
  tmq_hmi_LoadPluginList();
  EXPECT_EQ(tmq_hmi_PluginListState().recordCount, kHmiPluginMaxRecords);
  EXPECT_EQ(g_codes.size(), static_cast<size_t>(kHmiPluginMaxRecords));
}

TEST_F(PluginList, BadFilesLeaveTheListEmpty) {
  std::vector<uint8_t> hugeCount = ::PluginList({{440300, 3, 3}});
  // This count times the entry size does not fit in 32 bits, so a size check done in 32 bits could
  // wrap round and pass.
  wr_u32(hugeCount.data() + hmi_plugin_file::kEntries, 0xFFFFFFF0u);
  std::vector<uint8_t> missingRecords = ::PluginList({{440300, 3, 3}});
  // Cuts into the last of three records. The two whole ones are not kept either: the expected
  // count is 0.
  missingRecords.resize(missingRecords.size() - 10);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {
      {"short header", std::vector<uint8_t>(40, 0)},
      {"wrong magic", ::PluginList({{440300, 3, 3}}, 0x12345678)},
      {"directory count beyond the file", hugeCount},
      {"records cut", missingRecords},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(File(), c.file);
    tmq_hmi_LoadPluginList();
    EXPECT_EQ(tmq_hmi_PluginListState().recordCount, 0);
    EXPECT_EQ(tmq_hmi_PluginListState().loadedDistrict, -1);
    // Keeps the buffer small even when the directory count is huge.
    EXPECT_LE(tmq_hmi_PluginListState().buffer.size(), 100000u);
  }
  std::filesystem::remove(File());
  tmq_hmi_LoadPluginList();
  EXPECT_TRUE(tmq_hmi_PluginListState().buffer.empty());
  EXPECT_EQ(tmq_hmi_LoadPluginListDistrict(nullptr, 1), -1);
}

TEST_F(PluginList, ConfigurationWordDecides) {
  struct Case {
    uint16_t word;
    bool loaded, positions, extra;
    int stateSize;
  } cases[] = {
      {0, false, false, false, 0},   {1, false, false, false, 1648}, {2, true, true, false, 1648},
      {10, true, false, true, 1648}, {12, true, true, true, 1648},   {13, true, false, true, 1648},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // Without this the district loaded by the previous row would count as present and the new word
    // would have no effect.
    tmq_hmi_FreePluginList();
    wr_u16(config_.data() + hmi_cfg::kExtraConfigArea, c.word);
    tmq_hmi_LoadPluginList();
    const TmqPluginListState& s = tmq_hmi_PluginListState();
    // Word 0 loads nothing and needs no state; 1 has a state but no district; 2 adds only
    // positions, 10 and 13 only the extra data, 12 both.
    EXPECT_EQ(s.loadedDistrict == 440300, c.loaded);
    EXPECT_EQ(s.positions != nullptr, c.positions);
    EXPECT_EQ(s.extra != nullptr, c.extra);
    EXPECT_EQ(tmq_hmi_PluginListStateSize(), c.stateSize);
  }
}

}  // namespace
