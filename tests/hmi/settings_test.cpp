// The settings record: defaults from the configuration, the range test of a
// loaded record, and what a reset and an apply hand to the modules.
#include <string>
#include <vector>

#include "hmi_fixture.h"

using namespace hmitest;
namespace hs = hmi_settings;

namespace {

// Tests the settings record as plain bytes: the defaults filled from the configuration, the range
// test, and what an apply or a reset passes to the map. The plain tests start from an all-zero
// configuration and change single fields, the fixture tests use config_. Service calls are written
// as text into g_calls, so one comparison covers values and order. Most records are first filled
// with defaults, which gives a valid base for the one change under test.
std::vector<uint8_t> Config() { return std::vector<uint8_t>(hmi_cfg::kRecordSize, 0); }

// A row changes an all-zero configuration through set and names the one field to read back. The
// width picks a signed 16-bit or a single-byte read.
struct ConfigCase {
  const char* what;
  void (*set)(uint8_t* config);
  int field;
  int width;  // 1 or 2 bytes
  int expected;
};

// The volume is the minimum plus a percentage of the range, rounded: 50 % of 0 to 15 is 7.5 and
// gives 8, 25 % of 3 to 23 is 3 + 5 = 8. For the style the lowest set bit counts, so 0x14 gives 2,
// while 0x60 has only bits 5 and 6 and falls back to 0.
const ConfigCase kConfigCases[] = {
    {"volume 0..15 at 50 %", [](uint8_t* c) { wr_u16(c + 460, 0), wr_u16(c + 462, 15), wr_u16(c + 464, 50); },
     hs::kVolume, 2, 8},
    {"volume 3..23 at 25 %", [](uint8_t* c) { wr_u16(c + 460, 3), wr_u16(c + 462, 23), wr_u16(c + 464, 25); },
     hs::kVolume, 2, 8},
    {"GL level 4: high detail", [](uint8_t* c) { c[hmi_cfg::kGlLevel] = 4; }, hs::kDetail3d, 1, 2},
    {"GL level 1: low detail", [](uint8_t* c) { c[hmi_cfg::kGlLevel] = 1; }, hs::kDetail3d, 1, 0},
    {"GL level 3: medium detail", [](uint8_t* c) { c[hmi_cfg::kGlLevel] = 3; }, hs::kDetail3d, 1, 1},
    {"GL level 7: highest detail", [](uint8_t* c) { c[hmi_cfg::kGlLevel] = 7; }, hs::kDetail3d, 1, 3},
    {"style bits 0b10100: style 2", [](uint8_t* c) { wr_u16(c + 1216, 0x14); }, hs::kUiStyle, 1, 2},
    {"no style bits: style 0", [](uint8_t* c) { wr_u16(c + 1216, 0x60); }, hs::kUiStyle, 1, 0},
    {"route mode 0 without multi-route becomes 1", [](uint8_t*) {}, hs::kRouteCalcMode, 1, 1},
    {"route mode 0 with multi-route stays", [](uint8_t* c) { c[hmi_cfg::kMultiRoute] = 1; }, hs::kRouteCalcMode, 1, 0},
    {"route mode from the configuration", [](uint8_t* c) { wr_i16(c + 1210, 2); }, hs::kRouteCalcMode, 1, 2},
    {"headlights: automatic by headlights", [](uint8_t* c) { c[hmi_cfg::kHeadlight] = 1; }, hs::kDayNightMode, 1, 2},
    {"no headlights: automatic by time zone", [](uint8_t*) {}, hs::kDayNightMode, 1, 3},
    {"map dragging", [](uint8_t* c) { c[hmi_cfg::kMapDragging] = 1; }, hs::kMapMoving, 1, 0},
    {"long press", [](uint8_t*) {}, hs::kMapMoving, 1, 1},
};

}  // namespace

TEST(SettingsDefaults, FollowTheConfiguration) {
  for (const ConfigCase& c : kConfigCases) {
    std::vector<uint8_t> config = Config();
    c.set(config.data());
    // Prefilled with a pattern, so a field the defaults miss shows up as 0xEE and not as a lucky
    // 0.
    std::vector<uint8_t> s(hs::kSize, 0xEE);
    tmq_hmi_FillDefaultSettings(s.data(), config.data(), 0);
    const int got = c.width == 2 ? rd_i16(s.data() + c.field) : s[c.field];
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST(SettingsDefaults, FieldsWithoutDefaultKeepTheirBytes) {
  std::vector<uint8_t> s(hs::kSize, 0xA5);
  // Set to 0 by hand, or the fill would find the 0xA5 pattern in the save lock.
  wr_u32(s.data() + hs::kSaveLock, 0);
  tmq_hmi_FillDefaultSettings(s.data(), Config().data(), 1);
  // Samples offsets the fill must leave alone, including both ends of a 64-byte stretch at the
  // plan points and the record's last byte.
  for (int at : {2152, 2158, 2159, 2160, 3000, 6196, 6211, hs::kPlanPoints, hs::kPlanPoints + 63, hs::kSize - 1})
    EXPECT_EQ(s[at], 0xA5) << "byte " << at;
  EXPECT_EQ(s[hs::kByte2154], 0xA5) << "without configuration byte 213";
  EXPECT_EQ(s[hs::kViewKind], 2) << "3-D available";
  EXPECT_EQ(rd_i16(s.data() + hs::kHighwayLimit), 120);
  EXPECT_EQ(rd_i32(s.data() + hs::kDistrict), 10000);
  EXPECT_EQ(rd_i32(s.data() + hs::kDistrict2), 10000);
  EXPECT_EQ(s[hs::kWarningState], 1);
  EXPECT_EQ(s[hs::kRouteOptionSet], 1);
  EXPECT_EQ(s[hs::kTipCounters + 7], 0);
}

TEST(SettingsDefaults, MapModeRecord) {
  std::vector<uint8_t> config = Config();
  config[365] = 2;
  // The first word starts with all bits set, so any bit the defaults should clear would stand out.
  // The position has to come through unchanged.
  const TmqHmiMapMode current{0xFFFFFFFFu, 0x12345678u, 9, 1, 2};
  const TmqHmiMapMode m = tmq_hmi_DefaultMapMode(current, config.data());
  // Configuration byte 365, here 2, lands in bits 30 and 31; the rest is fixed and nothing of the
  // old word remains.
  EXPECT_EQ(m.word1, 0x3u | 0x00980700u | (2u << 30));
  EXPECT_EQ(m.word2, 0x18100085u);
  EXPECT_EQ(m.x, 1);
  EXPECT_EQ(m.y, 2);
}

TEST(SettingsRange, RejectsWhatTheLoadMayNotTake) {
  struct Case {
    const char* what;
    int field;
    int value;
    bool inRange;
  };
  // The limits are tried from both sides where it matters: 2-D scale 15 passes and 16 fails,
  // option set 3 passes while 0 and 4 fail.
  const Case cases[] = {
      {"defaults", hs::kScale2d, 2, true},
      {"2-D scale 15", hs::kScale2d, 15, true},
      {"2-D scale 16", hs::kScale2d, 16, false},
      {"3-D scale 5", hs::kScale3d, 5, false},
      {"view kind 3", hs::kViewKind, 3, false},
      {"option set 0", hs::kRouteOptionSet, 0, false},
      {"option set 4", hs::kRouteOptionSet, 4, false},
      {"option set 3", hs::kRouteOptionSet, 3, true},
  };
  const TmqHmiMapMode mode{0, 0, 0, kShaTinX, kShaTinY};
  for (const Case& c : cases) {
    std::vector<uint8_t> s(hs::kSize, 0);
    // Each case starts from defaults that pass, so a rejection can come only from the one byte
    // changed next.
    tmq_hmi_FillDefaultSettings(s.data(), Config().data(), 0);
    s[c.field] = static_cast<uint8_t>(c.value);
    EXPECT_EQ(tmq_hmi_SettingsInRange(s.data(), mode), c.inRange) << c.what;
  }
  std::vector<uint8_t> s(hs::kSize, 0);
  tmq_hmi_FillDefaultSettings(s.data(), Config().data(), 0);
  // The limits themselves are valid and one unit beyond is not. With 3,600,000 units to a degree
  // they are 180 degrees of longitude and 80 of latitude; Monaco's 26640000 and 157320000 are 7.4
  // east and 43.7 north.
  const struct {
    int32_t x, y;
    bool inRange;
  } points[] = {{-648000000, -288000000, true}, {648000000, 288000000, true}, {-648000001, kShaTinY, false},
                {648000001, kShaTinY, false},   {kShaTinX, -288000001, false}, {kShaTinX, 288000001, false},
                {26640000, 157320000, true}};  // Monaco
  for (const auto& p : points)
    EXPECT_EQ(tmq_hmi_SettingsInRange(s.data(), TmqHmiMapMode{0, 0, 0, p.x, p.y}), p.inRange) << p.x << "," << p.y;
  // Comes last because it leaves a bad district in the shared record. The default of 10000 passes,
  // 9999 is just below it.
  for (int32_t district : {9999, 10000001}) {
    wr_i32(s.data() + hs::kDistrict, district);
    EXPECT_FALSE(tmq_hmi_SettingsInRange(s.data(), mode)) << district;
  }
}

namespace {

std::vector<std::string> g_calls;
int SetDayNight(int mode) {
  g_calls.push_back("daynight " + std::to_string(mode));
  return 0;
}
int SetPosition(int type, int32_t x, int32_t y) {
  g_calls.push_back("position " + std::to_string(type) + " " + std::to_string(x) + " " + std::to_string(y));
  return 0;
}
int SetViewKind(int kind) {
  g_calls.push_back("view " + std::to_string(kind));
  return 0;
}
int SetScaleLevel(int level) {
  g_calls.push_back("scale " + std::to_string(level));
  return 0;
}
// Keeps a copy of the words as the map received them, to compare with the caller's record after
// the apply.
TmqHmiMapMode g_setMode{};
int SetModeWords(const TmqHmiMapMode* m) {
  g_setMode = *m;
  return 0;
}
int SetVolume(int v) {
  g_calls.push_back("volume " + std::to_string(v));
  return 0;
}
// Differs from the default volume of 8, so the logged number tells which source was used.
int GetVolume() { return 11; }
int UsesDataSet() { return 1; }
int DataSetPosition(int32_t* x, int32_t* y) {
  *x = 400000000;
  *y = 80000000;
  return 0;
}

}  // namespace

TEST_F(HmiTest, ApplyHandsTheRecordToTheMapInOrder) {
  g_calls.clear();
  TmqHmiSettingsServices& sv = tmq_hmi_SettingsServices();
  sv.setDayNight = SetDayNight;
  sv.setPosition = SetPosition;
  sv.setViewKind = SetViewKind;
  sv.setScaleLevel = SetScaleLevel;
  sv.setModeWords = SetModeWords;
  sv.setVolume = SetVolume;
  sv.getVolume = GetVolume;
  // With the minimum at 0 these two give the default volume 8, so they must be set before the
  // defaults are filled.
  wr_u16(config_.data() + 462, 15);
  wr_u16(config_.data() + 464, 50);
  std::vector<uint8_t> s(hs::kSize, 0);
  tmq_hmi_FillDefaultSettings(s.data(), config_.data(), 1);
  s[hs::kDayChoice] = 0;
  s[hs::kDayNightMode] = 4;
  s[hs::kScale2d] = 5;
  s[hs::kScale3d] = 1;
  // Both ends of the word hold values the apply must replace: 2 in the low bits, and 3 in the top
  // bits where the configuration has 0.
  TmqHmiMapMode mode{0x2 | (3u << 30), 0, 0, 100, 200};
  wr_i32(config_.data() + hmi_cfg::kVolumeHandOver, 1);
  tmq_hmi_ApplySettings(s.data(), &mode, config_.data());
  EXPECT_EQ(mode.word1 & 3u, 0u) << "simulation comes back as no navigation";
  EXPECT_EQ(mode.word1 >> 30, 0u) << "bits 30..31 from the configuration";
  EXPECT_EQ(g_setMode.word1, mode.word1);
  // A scale goes to the view that is current, so each is sent right after its view: 3-D with scale
  // 1, then 2-D with scale 5. The last call returns to the stored view kind 2.
  const std::vector<std::string> expected = {
      "volume 8", "daynight 2", "daynight 0", "position 0 100 200", "position 1 100 200", "view 2", "scale 1",
      "view 0",   "scale 5",    "view 2"};
  EXPECT_EQ(g_calls, expected) << "the stored volume is handed over";

  g_calls.clear();
  // Without hand-over the direction turns round: the volume in use, 11, is read and written back
  // into the record over the stored 8.
  wr_i32(config_.data() + hmi_cfg::kVolumeHandOver, 0);
  tmq_hmi_ApplySettings(s.data(), &mode, config_.data());
  EXPECT_EQ(g_calls.front(), "volume 11") << "without hand-over the current volume is kept";
  EXPECT_EQ(rd_i16(s.data() + hs::kVolume), 11);
}

TEST_F(HmiTest, ResetUsesTheConfiguredOrTheDataSetStart) {
  g_calls.clear();
  TmqHmiSettingsServices& sv = tmq_hmi_SettingsServices();
  sv.setPosition = SetPosition;
  // Bytes 24 and 28 hold the configured start position, x and then y.
  wr_i32(config_.data() + 24, 410000000);
  wr_i32(config_.data() + 28, 81000000);
  std::vector<uint8_t> s(hs::kSize, 0);
  TmqHmiMapMode mode{};
  // Selector -1 takes the configured start and sends it for both position types, 0 first and then
  // 1.
  tmq_hmi_ResetSettingsRecord(s.data(), &mode, config_.data(), -1, 0);
  EXPECT_EQ(mode.x, 410000000);
  EXPECT_EQ(mode.y, 81000000);
  EXPECT_EQ(g_calls.at(0), "position 0 410000000 81000000");
  EXPECT_EQ(g_calls.at(1), "position 1 410000000 81000000");

  g_calls.clear();
  // The data set's position now takes precedence over the configured start, which is zeroed so
  // that it cannot be used again.
  sv.usesDataSetPosition = UsesDataSet;
  sv.dataSetPosition = DataSetPosition;
  tmq_hmi_ResetSettingsRecord(s.data(), &mode, config_.data(), 1, 0);
  EXPECT_EQ(mode.x, 400000000);
  EXPECT_EQ(rd_i32(config_.data() + 24), 0) << "configured start cleared";
  EXPECT_EQ(rd_i32(config_.data() + 28), 0);

  g_calls.clear();
  // The data set's position is still on offer here, but selector 0 takes the map's current
  // position, and the first call is already type 1.
  g_map.x = 123;
  g_map.y = 456;
  tmq_hmi_ResetSettingsRecord(s.data(), &mode, config_.data(), 0, 0);
  EXPECT_EQ(g_calls.at(0), "position 1 123 456") << "selector 0 moves only the browse centre";
}

// Where the default district has no map data the reset takes the district
// at the start position; where none is found there the default stays, so
// the record still passes its range test at the next start.
TEST_F(HmiTest, ResetTakesTheStartDistrictOnlyWhenOneIsFound) {
  TmqHmiSettingsServices& sv = tmq_hmi_SettingsServices();
  // Reports every region as missing, which sends the reset to the district search in each case.
  sv.regionMissing = [](int32_t) { return 1; };
  struct Case {
    int32_t found;
    int32_t kept;
  };
  // Both 0 and -1 count as nothing found and keep the default district.
  const Case cases[] = {{852010, 852010}, {0, hs::kDistrictMin}, {-1, hs::kDistrictMin}};
  // Static because the lambda below captures nothing and can only reach a variable with static
  // storage; the loop changes it before each reset.
  static int32_t g_found = 0;
  sv.districtAt = [](int32_t, int32_t) { return g_found; };
  for (const Case& c : cases) {
    g_found = c.found;
    // A new record and mode for each case, so a district found in the first case cannot carry over
    // into the next two.
    std::vector<uint8_t> s(hs::kSize, 0);
    TmqHmiMapMode mode{};
    tmq_hmi_ResetSettingsRecord(s.data(), &mode, config_.data(), 1, 0);
    EXPECT_EQ(rd_i32(s.data() + hs::kDistrict), c.kept) << c.found;
    EXPECT_EQ(rd_i32(s.data() + hs::kDistrict2), c.kept) << c.found;
    EXPECT_TRUE(tmq_hmi_SettingsInRange(s.data(), mode)) << c.found;
  }
}
