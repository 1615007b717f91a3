// The FM transmitter: the station table, the per-district choices, the
// welcome text, the panel and the retuning through a recording fake of the
// transmitter's driver library.
#include <algorithm>
#include <string>
#include <vector>

#include "hmi/fm/fm_join.h"
#include "hmi/hmi.h"
#include "hmi_fixture.h"
#include "ui/shared.h"

namespace {

using hmitest::HmiTest;

struct Station {
  int32_t frequency;
  std::u16string name;
};
struct District {
  int32_t code;
  int32_t count;  // as stored; may differ from the records written
  std::vector<Station> stations;
};

// A station table: header, directory sorted by code, then the records.
std::vector<uint8_t> StationTable(const std::vector<District>& districts) {
  std::vector<uint8_t> f(hmi_fm_file::kHeaderSize, 0);
  const size_t dir = f.size();
  wr_u32(f.data() + hmi_fm_file::kDirectoryOffset, static_cast<uint32_t>(dir));
  wr_i32(f.data() + hmi_fm_file::kLastIndex, static_cast<int32_t>(districts.size()) - 1);
  f.resize(dir + districts.size() * hmi_fm_dir::kSize, 0);
  for (size_t i = 0; i < districts.size(); ++i) {
    uint8_t* e = f.data() + dir + i * hmi_fm_dir::kSize;
    wr_i32(e + hmi_fm_dir::kDistrict, districts[i].code);
    wr_i32(e + hmi_fm_dir::kCount, districts[i].count);
    wr_u32(e + hmi_fm_dir::kRecords, static_cast<uint32_t>(f.size()));
    for (const Station& s : districts[i].stations) {
      std::vector<uint8_t> r(hmi_fm_station::kSize, 0);
      wr_u32(r.data() + hmi_fm_station::kPresent, 1);
      wr_i32(r.data() + hmi_fm_station::kFrequency, s.frequency);
      for (size_t c = 0; c < s.name.size() && c < hmi_fm_station::kNameChars; ++c)
        wr_u16(r.data() + hmi_fm_station::kName + 2 * c, s.name[c]);
      f.insert(f.end(), r.begin(), r.end());
      e = f.data() + dir + i * hmi_fm_dir::kSize;
    }
  }
  return f;
}

const std::vector<District> kTable = {
    {310100, 2, {{875, u"交通台 "}, {1012, u"音乐台97"}}},
    {440300, 1, {{1066, u"深圳台"}}},
    {810000, 3, {{900, u"一台"}, {905, u"二台"}, {910, u"三台"}}},
    {820000, 0, {}},
};

// The driver library's recording fake.
struct Device {
  int status = 1;
  int openResult = 1;
  int32_t rate = 0;
  std::vector<std::string> calls;
};
Device g_dev;
int DevStatus() { return g_dev.calls.push_back("status"), g_dev.status; }
int DevOpen() {
  g_dev.calls.push_back("open");
  if (g_dev.openResult == 1) g_dev.status = 1;
  return g_dev.openResult;
}
int DevSetRate(int32_t khz) {
  g_dev.calls.push_back("set " + std::to_string(khz));
  g_dev.rate = khz;
  return 7;
}
int DevNone() { return 0; }
int32_t DevGetRate() { return g_dev.calls.push_back("rate"), g_dev.rate; }

std::vector<std::string> g_resolved;
std::string g_missing;
int g_released = 0;
void* LibLoad(const char*) { return &g_dev; }
void* LibResolve(void*, const char* name) {
  g_resolved.push_back(name);
  const std::string n = name;
  if (n == g_missing) return nullptr;
  if (n == "ZMT_Customers_GetFMStatus") return reinterpret_cast<void*>(DevStatus);
  if (n == "ZMT_Customers_OpenFM") return reinterpret_cast<void*>(DevOpen);
  if (n == "ZMT_Customers_SetFMRate") return reinterpret_cast<void*>(DevSetRate);
  if (n == "ZMT_Customers_GetFMRate") return reinterpret_cast<void*>(DevGetRate);
  return reinterpret_cast<void*>(DevNone);
}
void LibRelease(void*) { ++g_released; }

std::string g_page = "A1";
int PageName(char* out, int size) {
  std::snprintf(out, static_cast<size_t>(size), "%s", g_page.c_str());
  return 1;
}
std::vector<std::string> g_timers;
void StartTimer(int id, int ms) { g_timers.push_back("start " + std::to_string(id) + " " + std::to_string(ms)); }
void StopTimer(int id) { g_timers.push_back("stop " + std::to_string(id)); }

// District hierarchy: code -> parent (0 for a top level).
int DistrictRecord(int32_t code, int32_t* self, int32_t* parent) {
  // 500000 names itself as its parent, as a tree's top record may.
  static const std::pair<int32_t, int32_t> kTree[] = {{440000, 0},      {440300, 440000}, {440305, 440300},
                                                      {10000, 0},       {10100, 10000},   {10105, 10100},
                                                      {500000, 500000}, {500100, 500000}, {500101, 500100}};
  for (const auto& [c, p] : kTree) {
    if (c == code) {
      *self = c;
      *parent = p;
      return 1;
    }
  }
  return 0;
}
int32_t g_vehicle = -1;
int32_t VehicleDistrict() { return g_vehicle; }

class Fm : public HmiTest {
 protected:
  void SetUp() override {
    HmiTest::SetUp();
    tmq_hmi_ResetFm();
    g_dev = Device{};
    g_resolved.clear();
    g_missing.clear();
    g_released = 0;
    g_page = "A1";
    g_timers.clear();
    g_vehicle = -1;
    std::snprintf(reinterpret_cast<char*>(config_.data() + hmi_cfg::kProgramRoot), 128, "%s", dir_.c_str());
    config_[hmi_fm_conf::kMode] = kHmiFmFull;
    config_[hmi_fm_conf::kAnnounce] = 1;
    wr_u16(config_.data() + hmi_fm_conf::kDisplayTime, 8);
    Write(dir_ + "/" + kHmiFmStationFile, StationTable(kTable));
    TmqFmServices& s = tmq_hmi_FmServices();
    s.pageName = PageName;
    s.startTimer = StartTimer;
    s.stopTimer = StopTimer;
    s.districtRecord = DistrictRecord;
    s.vehicleDistrict = VehicleDistrict;
    TmqFmLibraryApi& api = tmq_hmi_FmLibraryApi();
    api.load = LibLoad;
    api.resolve = LibResolve;
    api.release = LibRelease;
    tmq_hmi_LoadFmSelections();
  }
  void TearDown() override {
    tmq_hmi_ResetFm();
    HmiTest::TearDown();
  }
  void LoadLibrary() { ASSERT_NE(tmq_hmi_LoadFmModule(), nullptr); }
};

TEST_F(Fm, StationTableLookups) {
  struct Case {
    int32_t district;
    int stations;
    int32_t first, second;
    std::u16string firstName, secondName;
  } cases[] = {
      {310100, 2, 875, 1012, u"交通台", u"音乐台97"},  // one trailing space dropped
      {440300, 1, 1066, 0, u"深圳台", u""},
      {810000, 2, 900, 905, u"一台", u"二台"},  // only two of three read
      {820000, 0, 0, 0, u"", u""},              // listed without stations
      {310000, 0, 0, 0, u"", u""},              // between two codes
      {999999, 0, 0, 0, u"", u""},              // above the last
      {1, 0, 0, 0, u"", u""},                   // below the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.district);
    const TmqFmStationList* list = tmq_hmi_LoadFmStations(c.district);
    if (c.stations == 0) {
      EXPECT_EQ(list, nullptr);
      continue;
    }
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->station[0].frequency, c.first);
    EXPECT_EQ(std::u16string(list->station[0].name), c.firstName);
    EXPECT_EQ(list->station[1].present != 0, c.stations == 2);
    EXPECT_EQ(list->station[1].frequency, c.second);
    EXPECT_EQ(std::u16string(list->station[1].name), c.secondName);
  }
}

TEST_F(Fm, DamagedStationTablesGiveNoStations) {
  const std::vector<uint8_t> good = StationTable(kTable);
  auto truncated = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
  std::vector<uint8_t> farDirectory = good;
  wr_u32(farDirectory.data() + hmi_fm_file::kDirectoryOffset, 0xFFFFFF00u);
  std::vector<uint8_t> hugeIndex = good;
  wr_i32(hugeIndex.data() + hmi_fm_file::kLastIndex, 0x7FFFFFFF);
  std::vector<uint8_t> unterminated = StationTable({{310100, 1, {{875, std::u16string(20, u'A')}}}});
  // The first record of 310100 (the first after the directory) not marked present.
  std::vector<uint8_t> firstAbsent = good;
  const size_t firstRecord = hmi_fm_file::kHeaderSize + kTable.size() * hmi_fm_dir::kSize;
  wr_u32(firstAbsent.data() + firstRecord + hmi_fm_station::kPresent, 0);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    int32_t district;
  } cases[] = {
      {"empty", {}, 310100},
      {"short header", truncated(30), 310100},
      {"short directory", truncated(70), 310100},
      {"second record cut", truncated(good.size() - hmi_fm_station::kSize - 10), 810000},
      {"directory beyond the file", farDirectory, 310100},
      {"index beyond the directory", hugeIndex, 999999},
      {"first record not present", firstAbsent, 310100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(dir_ + "/" + kHmiFmStationFile, c.file);
    EXPECT_EQ(tmq_hmi_LoadFmStations(c.district), nullptr);
  }
  Write(dir_ + "/" + kHmiFmStationFile, unterminated);
  const TmqFmStationList* list = tmq_hmi_LoadFmStations(310100);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::u16string(list->station[0].name), std::u16string(19, u'A'));
}

TEST_F(Fm, SameDistrictIsServedFromTheCache) {
  ASSERT_NE(tmq_hmi_GetFmStations(310100), nullptr);
  std::filesystem::remove(dir_ + "/" + kHmiFmStationFile);
  const TmqFmStationList* again = tmq_hmi_GetFmStations(310100);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->station[0].frequency, 875);
  EXPECT_EQ(tmq_hmi_GetFmStations(440300), nullptr);
}

TEST_F(Fm, DistrictOfTheStations) {
  struct Case {
    int32_t code, expected;
  } cases[] = {
      {440305, 440300},                    // county: its city
      {440300, 440300},                    // city
      {440000, 440000},                    // province
      {10105, 10000},                      // inside a special city: the city
      {10100, 10000},   {777777, 777777},  // unknown: the code itself
      {500101, 500100},                    // a top that is its own parent ends the walk
      {500000, 500000},
  };
  for (const Case& c : cases) EXPECT_EQ(tmq_hmi_GetFmDistrict(c.code), c.expected) << c.code;
}

TEST_F(Fm, WelcomeNamesTheStationAndIsSaidOncePerDistrict) {
  char16_t text[128];
  ASSERT_EQ(tmq_hmi_SayFmWelcome(310100, text, 128), 1);
  EXPECT_EQ(std::u16string(text), u"[W]欢迎收听交通台[W]FM87点5");
  EXPECT_EQ(tmq_hmi_SayFmWelcome(310100, text, 128), 0);

  tmq_hmi_SetFmSelection(310100, 1);
  tmq_hmi_FmState().panelDistrict = 0;
  ASSERT_EQ(tmq_hmi_SayFmWelcome(310100, text, 128), 1);
  EXPECT_EQ(std::u16string(text), u"[W]欢迎收听音乐台九七[W]FM101点2");

  // A buffer too small for the text gets none.
  tmq_hmi_FmState().panelDistrict = 0;
  EXPECT_EQ(tmq_hmi_SayFmWelcome(310100, text, 10), 0);
  EXPECT_EQ(text[0], 0);

  // No stations: nothing; -1 forgets the district.
  EXPECT_EQ(tmq_hmi_SayFmWelcome(999999, text, 128), 0);
  EXPECT_EQ(tmq_hmi_SayFmWelcome(-1, text, 128), 0);
  EXPECT_EQ(tmq_hmi_FmState().district, -1);

  // Announcement off: the district is still taken as seen.
  config_[hmi_fm_conf::kAnnounce] = 0;
  EXPECT_EQ(tmq_hmi_SayFmWelcome(440300, text, 128), 0);
  EXPECT_EQ(tmq_hmi_FmState().panelDistrict, 440300);
  config_[hmi_fm_conf::kMode] = kHmiFmOff;
  config_[hmi_fm_conf::kAnnounce] = 1;
  EXPECT_EQ(tmq_hmi_SayFmWelcome(310100, text, 128), 0);
}

TEST_F(Fm, SelectionsKeepTheFiftyMostRecent) {
  for (int32_t d = 1; d <= 51; ++d) tmq_hmi_SetFmSelection(d, d % 2);
  const TmqFmSelections& fm = tmq_hmi_Params().fm;
  EXPECT_EQ(fm.count, 50u);
  EXPECT_EQ(fm.entry[0].key, 51u);
  EXPECT_EQ(tmq_hmi_FindFmSelection(1), -1);  // the oldest dropped
  EXPECT_EQ(tmq_hmi_FindFmSelection(2), 49);
  tmq_hmi_SetFmSelection(30, 0);  // moves to the front, nothing dropped
  EXPECT_EQ(fm.count, 50u);
  EXPECT_EQ(tmq_hmi_FindFmSelection(30), 0);
  EXPECT_EQ(tmq_hmi_GetFmSelection(30), 0);
  EXPECT_EQ(tmq_hmi_GetFmSelection(31), 1);
  EXPECT_EQ(tmq_hmi_GetFmSelection(2), 0);
  EXPECT_EQ(tmq_hmi_FindFmSelection(2), 49);

  // The list was saved: read back after a restart.
  tmq_hmi_ResetParams();
  std::strncpy(tmq_hmi_Params().root, dir_.c_str(), sizeof tmq_hmi_Params().root - 1);
  tmq_hmi_Params().config = config_.data();
  tmq_hmi_LoadFmSelections();
  EXPECT_EQ(tmq_hmi_FindFmSelection(30), 0);
  EXPECT_EQ(tmq_hmi_GetFmSelection(51), 1);

  // A stored index other than 0 or 1 reads as the first station.
  tmq_hmi_Params().fm.entry[0].value = 7;
  EXPECT_EQ(tmq_hmi_GetFmSelection(30), 0);
}

TEST_F(Fm, LibraryNeedsAllSixCalls) {
  config_[hmi_fm_conf::kMode] = kHmiFmPanelOnly;  // only full control loads it
  EXPECT_EQ(tmq_hmi_LoadFmModule(), nullptr);
  EXPECT_TRUE(g_resolved.empty());
  config_[hmi_fm_conf::kMode] = kHmiFmFull;
  LoadLibrary();
  EXPECT_EQ(g_resolved.size(), 6u);
  EXPECT_NE(tmq_hmi_GetFmFunctions(), nullptr);
  tmq_hmi_UnloadFmChip();
  EXPECT_EQ(tmq_hmi_GetFmFunctions(), nullptr);
  EXPECT_EQ(g_released, 1);

  g_resolved.clear();
  g_missing = "ZMT_Customers_FM_GetVersion";
  EXPECT_EQ(tmq_hmi_LoadFmModule(), nullptr);
  EXPECT_EQ(g_resolved.size(), 4u);  // stops at the missing call
  EXPECT_EQ(tmq_hmi_GetFmFunctions(), nullptr);
  EXPECT_EQ(g_released, 2);
}

TEST_F(Fm, TuningThroughTheDevice) {
  const TmqFmStationList* list = tmq_hmi_LoadFmStations(310100);
  ASSERT_NE(list, nullptr);
  TmqFmStation station = list->station[0];
  // Without a library nothing is done.
  EXPECT_EQ(tmq_hmi_TuneFmStation(&station), 0);
  LoadLibrary();
  struct Case {
    const char* name;
    int status, openResult;
    int32_t frequency;
    const char* page;
    int result;
    std::vector<std::string> calls;
  } cases[] = {
      {"on", 1, 1, 875, "A1", 7, {"status", "set 87500"}},
      {"off, opens", 0, 1, 1080, "A1", 7, {"status", "open", "set 108000"}},
      {"does not open", 0, 0, 875, "A1", 0, {"status", "open"}},
      {"not ready", 3, 1, 875, "A1", 3, {"status"}},
      {"simulated drive", 1, 1, 875, "A5", 0, {}},
      {"below the band", 1, 1, 759, "A1", 0, {}},
      {"above the band", 1, 1, 1081, "A1", 0, {}},
      {"huge", 1, 1, 0x7FFFFFFF, "A1", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_dev = Device{};
    g_dev.status = c.status;
    g_dev.openResult = c.openResult;
    g_page = c.page;
    station.frequency = c.frequency;
    EXPECT_EQ(tmq_hmi_TuneFmStation(&station), c.result);
    EXPECT_EQ(g_dev.calls, c.calls);
  }
}

TEST_F(Fm, PanelFindsTheTunedStation) {
  LoadLibrary();
  tmq_hmi_SayFmWelcome(310100, nullptr, 0);
  g_timers.clear();
  g_dev.rate = 101200;
  tmq_hmi_ShowRadioPanel(0);
  const TmqFmState& st = tmq_hmi_FmState();
  EXPECT_EQ(st.panelActive, 1);
  EXPECT_EQ(st.chosen, 1);
  EXPECT_EQ(st.tuned, 1);
  EXPECT_EQ(g_timers, (std::vector<std::string>{"start 11 8000", "start 12 300"}));
  tmq_hmi_OnRadioBlinkTimer();
  tmq_hmi_OnRadioBlinkTimer();
  tmq_hmi_OnRadioBlinkTimer();
  EXPECT_EQ(st.blinkPhase, 0);

  // The tap outside or the timer ends it.
  g_timers.clear();
  tmq_hmi_ResetFmTuning();
  EXPECT_EQ(st.panelActive, 0);
  EXPECT_EQ(st.tuned, 255);
  EXPECT_EQ(g_timers, (std::vector<std::string>{"stop 11", "stop 12"}));

  // Silent (route view): no blinking.
  g_timers.clear();
  tmq_hmi_ShowRadioPanel(1);
  EXPECT_EQ(g_timers, (std::vector<std::string>{"start 11 8000"}));
}

TEST_F(Fm, PanelOnlyModeNeverCallsTheTransmitter) {
  LoadLibrary();
  config_[hmi_fm_conf::kMode] = kHmiFmPanelOnly;
  tmq_hmi_SayFmWelcome(310100, nullptr, 0);
  tmq_hmi_ShowRadioPanel(0);
  EXPECT_EQ(tmq_hmi_IsRadioPanelShown(), 1);
  EXPECT_EQ(tmq_hmi_OnRadioPanelButton(hmi_fm_widget::kSecondButton), 1);
  EXPECT_TRUE(g_dev.calls.empty());
  EXPECT_EQ(tmq_hmi_GetFmSelection(310100), 1);  // the choice is still remembered
  EXPECT_EQ(tmq_hmi_IsRadioPanelShown(), 0);
}

TEST_F(Fm, ChoosingOnTheMapStoresAndTunes) {
  LoadLibrary();
  tmq_hmi_SayFmWelcome(440300, nullptr, 0);
  tmq_hmi_ShowRadioPanel(0);
  g_dev.calls.clear();
  // One station: the second-row button picks it.
  EXPECT_EQ(tmq_hmi_OnRadioPanelButton(hmi_fm_widget::kSecondButton), 1);
  EXPECT_EQ(tmq_hmi_FindFmSelection(440300), 0);
  EXPECT_EQ(tmq_hmi_GetFmSelection(440300), 0);
  EXPECT_EQ(g_dev.calls, (std::vector<std::string>{"status", "set 106600"}));

  // On the simulated drive the choice only sets the simulated frequency.
  g_page = "A5";
  g_dev.calls.clear();
  tmq_hmi_ShowRadioPanel(0);
  EXPECT_EQ(tmq_hmi_OnRadioPanelButton(hmi_fm_widget::kFirstButton), 1);
  EXPECT_EQ(tmq_hmi_FmState().simulatedFrequency, 1066);
  EXPECT_TRUE(g_dev.calls.empty());

  // The auto-listen switch toggles the setting and marks it for saving.
  EXPECT_EQ(tmq_hmi_OnRadioPanelButton(hmi_fm_widget::kAutoListen), 1);
  EXPECT_EQ(Settings()[hmi_settings::kFmAutoTune], 1);
  EXPECT_NE(tmq_hmi_Params().pending & kHmiSaveSettings, 0u);
  EXPECT_EQ(tmq_hmi_OnRadioPanelButton(12345), 0);
}

TEST_F(Fm, PositionFixRetunesOrOffersThePanel) {
  LoadLibrary();
  Settings()[hmi_settings::kRouteOptionSet] = 3;
  g_vehicle = 440305;  // inside the district being announced
  // Automatic retuning on.
  Settings()[hmi_settings::kFmAutoTune] = 1;
  char16_t text[64];
  ASSERT_EQ(tmq_hmi_SayFmWelcome(440305, text, 64), 1);
  EXPECT_EQ(tmq_hmi_FmState().tunePending, 1);
  tmq_hmi_SetFmDistrict();
  EXPECT_EQ(g_dev.calls, (std::vector<std::string>{"status", "set 106600"}));
  EXPECT_EQ(tmq_hmi_FmState().tunePending, 0);
  EXPECT_EQ(tmq_hmi_IsRadioPanelShown(), 0);

  // Off: the panel is offered instead.
  Settings()[hmi_settings::kFmAutoTune] = 0;
  tmq_hmi_FmState().panelDistrict = 0;
  ASSERT_EQ(tmq_hmi_SayFmWelcome(440305, text, 64), 1);
  tmq_hmi_SetFmDistrict();
  EXPECT_EQ(tmq_hmi_IsRadioPanelShown(), 1);

  // The vehicle elsewhere: nothing pending.
  tmq_hmi_ResetFmTuning();
  g_vehicle = 10105;
  tmq_hmi_FmState().panelDistrict = 0;
  ASSERT_EQ(tmq_hmi_SayFmWelcome(440300, text, 64), 1);
  EXPECT_EQ(tmq_hmi_FmState().tunePending, 0);
}

TEST_F(Fm, PanelBackgroundByStatusBarPicture) {
  struct Case {
    int32_t status;
    int mode, stations;
    int32_t expected;
  } cases[] = {
      {41000, 2, 1, 41630}, {41000, 2, 2, 41590}, {41000, 1, 1, 63750}, {41030, 1, 2, 63730},
      {43290, 2, 2, 43320}, {43290, 0, 1, 43410}, {41020, 2, 2, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tmq_hmi_RadioPanelBackground(c.status, c.mode, c.stations), c.expected) << c.status;
}

TEST(FmText, DigitsBecomeChineseNumerals) {
  char16_t text[] = u"FM 0123456789台";
  tmq_hmi_DigitsToChinese(text);
  EXPECT_EQ(std::u16string(text), u"FM 零一二三四五六七八九台");
}

}  // namespace

namespace {

bool Shown(const TmqFmPanelView& v, int32_t id) { return v.visible[id - kHmiFmPanelFirstWidget] != 0; }
bool Enabled(const TmqFmPanelView& v, int32_t id) { return v.enabled[id - kHmiFmPanelFirstWidget] != 0; }

TEST_F(Fm, PanelViewOfOneAndTwoStations) {
  TmqFmPanelView v;
  EXPECT_FALSE(tmq_hmi_RadioPanelView(41000, &v));  // no district yet
  tmq_hmi_SayFmWelcome(440300, nullptr, 0);
  ASSERT_TRUE(tmq_hmi_RadioPanelView(41000, &v));
  // One station: the second row carries it, the first row stays hidden.
  for (int32_t id : {2012149, 2012155, 2012156, 2012157, 2012159, 2012160}) EXPECT_TRUE(Shown(v, id)) << id;
  for (int32_t id = 2012150; id <= 2012154; ++id) EXPECT_FALSE(Shown(v, id)) << id;
  EXPECT_FALSE(Shown(v, 2012148));
  EXPECT_EQ(v.name[0], nullptr);
  EXPECT_EQ(std::u16string(v.name[1]), u"深圳台");
  EXPECT_EQ(std::u16string(v.frequency[1]), u"106.6");
  EXPECT_EQ(v.background, 41630);
  EXPECT_EQ(v.layer, 2013018);
  EXPECT_STREQ(v.focus, "btnRadioList2");
  EXPECT_EQ(v.blinkWidget, 0);

  // Two stations, the second remembered and tuned.
  tmq_hmi_SetFmSelection(310100, 1);
  tmq_hmi_SayFmWelcome(310100, nullptr, 0);
  tmq_hmi_FmState().tuned = 1;
  tmq_hmi_FmState().blinkPhase = 2;
  ASSERT_TRUE(tmq_hmi_RadioPanelView(43290, &v));
  for (int32_t id : {2012148, 2012150, 2012151, 2012152, 2012154, 2012155, 2012156, 2012157, 2012159})
    EXPECT_TRUE(Shown(v, id)) << id;
  EXPECT_FALSE(Shown(v, 2012149));
  EXPECT_FALSE(Shown(v, 2012153));
  EXPECT_STREQ(v.focus, "btnRadioList2");
  EXPECT_EQ(tmq_hmi_FmState().chosen, 1);
  EXPECT_EQ(v.blinkWidget, 2012158);
  EXPECT_EQ(v.blinkImage, 41672);
  EXPECT_EQ(v.background, 43320);
  EXPECT_EQ(std::u16string(v.frequency[0]), u"87.5");

  // Panel only: station buttons disabled, no focus or blink.
  config_[hmi_fm_conf::kMode] = kHmiFmPanelOnly;
  ASSERT_TRUE(tmq_hmi_RadioPanelView(41000, &v));
  EXPECT_FALSE(Enabled(v, 2012150));
  EXPECT_FALSE(Enabled(v, 2012155));
  EXPECT_FALSE(Shown(v, 2012160));
  EXPECT_EQ(v.layer, 2013019);
  EXPECT_EQ(v.focus, nullptr);
  EXPECT_EQ(v.background, 63710);
}

}  // namespace

namespace {

std::vector<int32_t> g_visible;
bool g_often = false;
int g_hidden = 0, g_restarts = 0;
int Visible(int32_t id) { return std::find(g_visible.begin(), g_visible.end(), id) != g_visible.end(); }
int Contains(int32_t id, int x, int y) { return Visible(id) && x >= 100 && x <= 300 && y >= 50 && y <= 150; }
int OftenShown() { return g_often; }
void HideOften() { ++g_hidden, g_often = false; }
void Restart() { ++g_restarts; }

TEST_F(Fm, StatusBarTouchFilter) {
  TmqFmServices& s = tmq_hmi_FmServices();
  s.widgetVisible = Visible;
  s.widgetContains = Contains;
  s.oftenUsedShown = OftenShown;
  s.hideOftenUsed = HideOften;
  s.restartUiTimer = Restart;
  g_hidden = g_restarts = 0;
  // The often-used popup: its own backgrounds go on, anything else closes it.
  g_often = true;
  g_visible = {2013014};
  EXPECT_EQ(tmq_hmi_OnStatusBarTouch("imgOftenUseBackground", kHmiTouchRelease, 0, 0), -1);
  EXPECT_EQ(tmq_hmi_OnStatusBarTouch("imgOftenUseBackground1", 1, 0, 0), -1);  // a press is not filtered
  EXPECT_EQ(tmq_hmi_OnStatusBarTouch("imgOftenUseBackground1", kHmiTouchRelease, 0, 0), 1);
  EXPECT_EQ(g_hidden, 1);

  // The FM panel: inside its background goes on, outside ends it.
  tmq_hmi_SayFmWelcome(440300, nullptr, 0);
  tmq_hmi_ShowRadioPanel(1);
  g_visible = {2012149};
  EXPECT_EQ(tmq_hmi_OnStatusBarTouch("lstAnything", kHmiTouchRelease, 200, 100), -1);
  EXPECT_EQ(tmq_hmi_IsRadioPanelShown(), 1);
  EXPECT_EQ(tmq_hmi_OnStatusBarTouch("lstAnything", kHmiTouchRelease, 400, 100), 1);
  EXPECT_EQ(tmq_hmi_IsRadioPanelShown(), 0);
  EXPECT_EQ(g_restarts, 1);
  EXPECT_EQ(tmq_hmi_OnStatusBarTouch("lstAnything", kHmiTouchRelease, 400, 100), -1);
}

}  // namespace

// The map toolbar's services count the stations from 1: the choice on page
// "A1" is remembered for the district, the one on the simulated drive becomes
// its frequency, and a station the list lacks changes nothing.
TEST_F(Fm, TheToolbarsServicesRememberAndSimulateTheStationCountedFromOne) {
  TmqSharedServices* shared = tmq_ui_SharedServices();
  const TmqSharedServices saved = *shared;
  shared->fmStationCount = nullptr;
  shared->fmRememberStation = nullptr;
  shared->fmMakeStationCurrent = nullptr;
  shared->fmPanelShown = nullptr;
  tmq_hmi_JoinFm();
  TmqFmState& st = tmq_hmi_FmState();
  st.district = 310100;
  st.list = tmq_hmi_GetFmStations(310100);
  ASSERT_NE(st.list, nullptr);
  EXPECT_EQ(shared->fmStationCount(), 2);
  shared->fmRememberStation(2);
  EXPECT_EQ(tmq_hmi_GetFmSelection(310100), 1);
  shared->fmRememberStation(1);
  EXPECT_EQ(tmq_hmi_GetFmSelection(310100), 0);
  shared->fmMakeStationCurrent(2);
  EXPECT_EQ(st.simulatedFrequency, 1012);
  shared->fmMakeStationCurrent(3);  // no third station
  EXPECT_EQ(st.simulatedFrequency, 1012);
  st.district = 440300;
  st.list = tmq_hmi_GetFmStations(440300);
  EXPECT_EQ(shared->fmStationCount(), 1);
  shared->fmRememberStation(2);  // one station: nothing to remember
  EXPECT_EQ(tmq_hmi_FindFmSelection(440300), -1);
  EXPECT_EQ(shared->fmPanelShown(), 0);  // no map page, no panel
  *shared = saved;
}

namespace {
std::vector<int> g_panelAtHide;
void RecordHide(int show) {
  if (show == 0) g_panelAtHide.push_back(tmq_hmi_IsRadioPanelShown());
}
}  // namespace

// The panel is ended before its widgets are hidden: whatever the hiding
// redraw asks then finds no panel to bring back.
TEST_F(Fm, ThePanelHasEndedWhenItsWidgetsAreHidden) {
  tmq_hmi_FmServices().refreshPanel = RecordHide;
  g_panelAtHide.clear();
  tmq_hmi_FmState().district = 310100;
  tmq_hmi_ShowRadioPanel(1);
  ASSERT_EQ(tmq_hmi_IsRadioPanelShown(), 1);
  tmq_hmi_ResetFmTuning();
  EXPECT_EQ(g_panelAtHide, std::vector<int>{0});
  EXPECT_EQ(tmq_hmi_IsRadioPanelShown(), 0);
}
