// The external command record and its dispatcher: the record read from the
// sender's bytes, the gates, the map-first step, pages by id, and the result
// of every kind of command.
#include <climits>
#include <string>
#include <vector>

#include "core/hmi_hooks.h"
#include "hmi_fixture.h"
#include "platform/message.h"
#include "ui/pages/page.h"

using namespace hmitest;
namespace hs = hmi_settings;

namespace {

// The tests send command records as raw bytes through the copy-data entry point and look at three
// things: the returned result, the log of calls the fakes received, and the settings in memory or
// in the saved file. The fixture fills the command services with fakes that mostly log and answer
// from globals, so a test steers page, route and start-up by setting a variable before it sends.
// Log lines are compared as exact strings, so the wording in a fake and in its expectation must
// change together. The two record tests need no fixture, since they call the parsing functions
// directly.
std::string g_page;
std::vector<std::string> g_log;
int g_route = 0;
int g_startup = 1;
int g_hold = 0;
// What the fake re-plan answers. The preference test shows 5 taken as a failure and 126 as a
// success, so the result is not a plain zero check.
int g_replan = 0;

int CurrentName(char* buffer, int size) {
  std::strncpy(buffer, g_page.c_str(), size - 1);
  return static_cast<int>(g_page.size());
}
// A null descriptor is logged as "open null", so a page without a descriptor shows up as a failed
// comparison instead of a crash.
int OpenPage(const TmqPageDescriptor* d) {
  g_log.push_back(std::string("open ") + (d ? d->GetLayoutName() : "null"));
  return 1;
}
int Home() {
  g_log.push_back("home");
  return 1;
}
int Redraw() {
  g_log.push_back("redraw");
  return 1;
}
int Press(const char* name) {
  g_log.push_back(std::string("press ") + name);
  return 1;
}
int KillTimer(int id) {
  g_log.push_back("kill " + std::to_string(id));
  return 1;
}
int StopSimulation() {
  g_log.push_back("stop simulation");
  return 0;
}
int Nearby(int32_t code, const char* text, int range) {
  g_log.push_back("nearby " + std::to_string(code) + " '" + (text ? text : "") + "' " + std::to_string(range));
  return 0;
}
int Replan(int p) {
  g_log.push_back("replan " + std::to_string(p));
  return g_replan;
}
int Cancel() {
  g_log.push_back("cancel");
  return 0;
}
// Fixed at 0, and SetView only logs, so a command that steps to the next view kind arrives at 1
// whatever was set before.
int ViewKind() { return 0; }
int SetView(int k) {
  g_log.push_back("view " + std::to_string(k));
  return 0;
}

// The record starts zeroed and the copies stop one byte short of each argument field, so the
// arguments are terminated. The version is four characters without a terminator.
TmqExtCommand Command(uint32_t type, const char* a1 = "", const char* a2 = "") {
  TmqExtCommand c{};
  std::memcpy(c.version, "V2.0", 4);
  c.type = type;
  std::strncpy(c.arg1, a1, sizeof c.arg1 - 1);
  std::strncpy(c.arg2, a2, sizeof c.arg2 - 1);
  return c;
}

// The record is written into a buffer of the long size and then cut, so the writer has its full
// room. Cutting to the short size drops the second argument.
std::vector<uint8_t> Bytes(const TmqExtCommand& c, size_t length) {
  std::vector<uint8_t> b(hmi_ext::kLongSize);
  tmq_hmi_WriteExtCommand(c, b.data());
  b.resize(length);
  return b;
}

class Commands : public HmiTest {
 protected:
  void SetUp() override {
    HmiTest::SetUp();
    // The reset comes first, so slots that get no fake below are in the same state for every test.
    tmq_hmi_ResetCommandServices();
    TmqHmiCommandServices& s = tmq_hmi_CommandServices();
    s.currentPageName = CurrentName;
    s.openPage = OpenPage;
    s.home = Home;
    s.redraw = Redraw;
    s.pressWidget = Press;
    s.killTimer = KillTimer;
    s.stopSimulation = StopSimulation;
    s.openNearby = Nearby;
    s.replan = Replan;
    s.cancelNavigation = Cancel;
    s.getViewKind = ViewKind;
    s.setViewKind = SetView;
    // The lambdas read the globals when called, not when installed, so a test can change the route
    // or start-up state between two sends.
    s.routeStatus = [] { return g_route; };
    s.startupComplete = [] { return g_startup; };
    s.locationHold = [] { return g_hold; };
    g_page = "A1";
    g_log.clear();
    g_route = 0;
    g_startup = 1;
    g_hold = 0;
    g_replan = 0;
    tmq_hmi_LoadNaviParams();
    // A warning state of 2 makes every send answer 0, as the gates test shows, so it is put to 0
    // once the settings are loaded.
    Settings()[hs::kWarningState] = 0;
  }
  void TearDown() override {
    tmq_hmi_ResetCommandServices();
    HmiTest::TearDown();
  }
  // The default length is the short form. A test that relies on the second argument has to pass
  // the long size itself.
  int Send(const TmqExtCommand& c, size_t length = hmi_ext::kShortSize) {
    const std::vector<uint8_t> b = Bytes(c, length);
    return tmq_hmi_OnCopyData(kHmiCopyDataCommand, b.data(), static_cast<uint32_t>(b.size()));
  }
  bool Logged(const std::string& what) const {
    for (const std::string& l : g_log)
      if (l == what) return true;
    return false;
  }
  // Reads the file from disk on each call and skips its header, so it proves that a setting was
  // saved and not merely changed in memory.
  uint8_t Stored(int field) { return Read(Param("NaviParams.qvd"))[kUdFileHeaderSize + field]; }
};

}  // namespace

TEST(ExtCommandRecord, ReadChecksTheSendersBytes) {
  TmqExtCommand c = Command(44, "12", "3");
  std::vector<uint8_t> b(hmi_ext::kLongSize);
  tmq_hmi_WriteExtCommand(c, b.data());
  TmqExtCommand out;
  ASSERT_TRUE(tmq_hmi_ReadExtCommand(b.data(), b.size(), false, &out));
  EXPECT_EQ(out.type, 44u);
  EXPECT_STREQ(out.arg1, "12");
  EXPECT_STREQ(out.arg2, "") << "the short form has no second argument";
  ASSERT_TRUE(tmq_hmi_ReadExtCommand(b.data(), b.size(), true, &out));
  EXPECT_STREQ(out.arg2, "3");
  // Ten bytes hold the version, the type and the two characters "12"; the second argument lies
  // wholly beyond the count.
  ASSERT_TRUE(tmq_hmi_ReadExtCommand(b.data(), 10, true, &out)) << "bytes beyond the sender's count read as zero";
  EXPECT_STREQ(out.arg1, "12");
  EXPECT_STREQ(out.arg2, "");
  // The type field ends with the eighth byte, so seven bytes are one too few.
  EXPECT_FALSE(tmq_hmi_ReadExtCommand(b.data(), 7, true, &out)) << "no whole type field";
  EXPECT_FALSE(tmq_hmi_ReadExtCommand(nullptr, 72, true, &out));
  std::vector<uint8_t> open = b;
  // Fills the whole first argument, so no terminator is left inside its field. With 39 bytes sent,
  // its last byte falls beyond the count, reads as zero and ends the string.
  std::memset(open.data() + hmi_ext::kArg1, 'A', hmi_ext::kArgSize);
  EXPECT_FALSE(tmq_hmi_ReadExtCommand(open.data(), open.size(), true, &out)) << "first argument runs into the second";
  EXPECT_TRUE(tmq_hmi_ReadExtCommand(open.data(), 39, false, &out)) << "cut by the sender: terminated by the zeros";
  std::memset(open.data() + hmi_ext::kArg2, 'B', hmi_ext::kArgSize);
  // Ends the first argument at once, so that only the second can be the cause of the refusal.
  open[hmi_ext::kArg1] = 0;
  EXPECT_FALSE(tmq_hmi_ReadExtCommand(open.data(), open.size(), true, &out)) << "second argument unterminated";
  EXPECT_TRUE(tmq_hmi_ReadExtCommand(open.data(), open.size(), false, &out)) << "not read in the short form";
}

TEST(ExtCommandRecord, NumbersAndZcodes) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {{"", 0},
               {"abc", 0},
               {"12", 12},
               {"  12", 12},
               {"-3", -3},
               {"+7x", 7},
               {"4 5", 4},
               {"2147483647", INT32_MAX},
               {"99999999999", INT32_MAX},
               {"-99999999999", INT32_MIN},
               {"-2147483648", INT32_MIN}};
  // Leading spaces and a sign are accepted and reading stops at the first character that is no
  // digit, so "4 5" gives 4. Text without a number gives 0, and values out of range stop at the
  // int32 limits instead of wrapping.
  for (const auto& c : cases) EXPECT_EQ(tmq_hmi_ArgNumber(c.text), c.value) << "'" << c.text << "'";
  // Nine characters and the terminator; longer arguments are cut to fit.
  char code[10];
  tmq_hmi_ArgZcode("123456789ABC", code);
  EXPECT_STREQ(code, "123456789");
  tmq_hmi_ArgZcode("12", code);
  EXPECT_STREQ(code, "12");
  const struct {
    int32_t v;
    int r;
  } ranges[] = {{2, 1}, {1, 2}, {3, 3}, {5000, 5000}, {0, 0}, {-4, -4}};
  // Only 1 and 2 change places; everything else passes through, zero and negative values included.
  // This is why a text search sent with range "2" is logged with range 1 further down.
  for (const auto& r : ranges) EXPECT_EQ(tmq_hmi_NearbyRange(r.v), r.r) << r.v;
}

TEST_F(Commands, GatesRefuseBeforeAnythingRuns) {
  struct Case {
    const char* what;
    const char* page;
    int startup;
    int hold;
    uint32_t type;
    int result;
  };
  // The columns after the page are start-up complete, location hold, command type and expected
  // result. Before start-up only type 77 on the notice page W gets through; on the dialog pages
  // tested only the list commands 75 and 76 do.
  const Case cases[] = {
      {"before start-up", "A1", 0, 0, 63, 0},
      {"before start-up: accept on W", "W", 0, 0, 77, 1},
      {"before start-up: accept on W named after its layout", "W.lay", 0, 0, 77, 1},
      {"before start-up: 77 elsewhere", "A1", 0, 0, 77, 0},
      {"dialog page", "D3", 1, 0, 63, 0},
      {"dialog page: list 75", "D1", 1, 0, 75, 1},
      {"dialog page: list 76", "D7", 1, 0, 76, 1},
      {"location hold", "A1", 1, 1, 63, 0},
      {"not a dialog", "D8", 1, 0, 63, 1},
  };
  for (const Case& c : cases) {
    g_page = c.page;
    g_startup = c.startup;
    g_hold = c.hold;
    g_log.clear();
    EXPECT_EQ(Send(Command(c.type)), c.result) << c.what;
    // A 0 in this table means that a gate refused. Elsewhere a command can pass the gates, answer
    // 0 and still redraw, such as a preference without a route.
    EXPECT_EQ(Logged("redraw"), c.result != 0) << c.what << ": only a command that ran redraws";
  }
  g_page = "W";
  g_startup = 0;
  g_log.clear();
  Send(Command(77));
  EXPECT_TRUE(Logged("press btnAccept"));
  g_page = "W.lay";
  g_log.clear();
  Send(Command(77));
  EXPECT_TRUE(Logged("press btnAccept")) << "the notice named after its layout file";

  g_startup = 1;
  g_page = "A1";
  // Type 63 succeeds from page A1 in the pages test, so the two refusals below come from the
  // wParam and from the warning state alone.
  const std::vector<uint8_t> b = Bytes(Command(63), 40);
  EXPECT_EQ(tmq_hmi_OnCopyData(0x9998, b.data(), 40), 0) << "another wParam";
  Settings()[hs::kWarningState] = 2;
  EXPECT_EQ(tmq_hmi_OnCopyData(kHmiCopyDataCommand, b.data(), 40), 0) << "warning not yet accepted";
}

TEST_F(Commands, ResultsOfTheCommandTypes) {
  struct Case {
    const char* what;
    uint32_t type;
    const char* arg2;
    int route;
    int result;
  };
  // Three results have to be told apart: 0 for not done, 1 for done, and 2 where the text search
  // with a range or the destination lacks a route.
  const Case cases[] = {
      {"nearby without range needs no route", 44, "", 0, 1},
      {"nearby with range needs a route", 44, "1", 0, 0},
      {"nearby with a route", 45, "1", 1, 1},
      {"text search without route", 86, "1", 0, 2},
      {"text search with range 0", 86, "0", 0, 1},
      {"return trip without route", 18, "", 0, 0},
      {"cancel without route", 20, "", 0, 0},
      {"cancel with route", 20, "", 1, 1},
      {"route query without route", 83, "", 0, 0},
      {"route query with route", 85, "", 1, 1},
      {"destination without route", 88, "", 0, 2},
      {"distance without route", 92, "", 0, 0},
      {"next maneuver without route", 97, "", 0, 0},
      {"preference without route", 36, "", 0, 0},
      {"page 62 without route still done", 62, "", 0, 1},
      {"often-used place without the store", 1, "", 0, 0},
  };
  // Cases such as "nearby with range" depend on the second argument, so this config byte goes
  // together with the long record length.
  config_[1254] = 2;
  for (const Case& c : cases) {
    g_route = c.route;
    EXPECT_EQ(Send(Command(c.type, "", c.arg2), hmi_ext::kLongSize), c.result) << c.what;
  }
  // These types, up to the largest unsigned value, are accepted without doing anything. The log
  // must hold the redraw and nothing else, so they must not trigger the map-first step either.
  for (uint32_t t : {82u, 84u, 89u, 91u, 93u, 101u, 110u, 119u, 126u, 127u, 1000u, 0xFFFFFFFFu}) {
    g_log.clear();
    EXPECT_EQ(Send(Command(t), hmi_ext::kLongSize), 1) << t;
    EXPECT_EQ(g_log, std::vector<std::string>{"redraw"}) << t << ": no effect";
  }
}

TEST_F(Commands, ShortFormNearbyTakesNoRange) {
  // A 40-byte record on a short-form unit: the second argument reads empty.
  TmqExtCommand c = Command(44, "", "1");
  // In the results table, type 44 with range 1 and no route answers 0. Here the "1" is cut off
  // with the second argument, the range reads 0, no route is needed and the answer is 1.
  EXPECT_EQ(Send(c, hmi_ext::kShortSize), 1);
  EXPECT_TRUE(Logged("nearby 20050000 '' 0"));
  EXPECT_TRUE(Logged("open B4.lay"));
  g_log.clear();
  g_route = 1;
  config_[1254] = 2;
  EXPECT_EQ(Send(Command(86, "加油站", "2"), hmi_ext::kLongSize), 1);
  // A text search passes category 0 and the text as it came; the range "2" arrives as 1 through
  // the exchange of 1 and 2.
  EXPECT_TRUE(Logged("nearby 0 '加油站' 1"));
}

TEST_F(Commands, MapFirstLeavesSimulationAndStopsThePageTimers) {
  g_page = "A5";
  g_route = 1;
  EXPECT_EQ(Send(Command(20)), 1);
  // The whole sequence is compared in order: the simulation ends, the page's timers stop, the map
  // page opens, and only then the command itself runs, followed by the redraw.
  std::vector<std::string> expected = {"stop simulation"};
  for (int id : {2, 7, 9, 10, 12, 13, 16, 23, 24, 25, 26, 27}) expected.push_back("kill " + std::to_string(id));
  expected.insert(expected.end(), {"home", "cancel", "redraw"});
  EXPECT_EQ(g_log, expected);
  g_route = 0;
  g_log.clear();
  // The page is still A5, so a map-first step would show in the log. The missing route has to be
  // noticed before that step.
  EXPECT_EQ(Send(Command(36)), 0);
  EXPECT_EQ(g_log, std::vector<std::string>{"redraw"}) << "a preference without route leaves the page as it is";
  g_page = "B02";
  g_log.clear();
  Send(Command(90));
  // On this page the return button is pressed before anything else happens.
  EXPECT_EQ(g_log.front(), "press btnReturn");
}

TEST_F(Commands, PagesById) {
  const struct {
    uint32_t type;
    const char* layout;
  } pages[] = {{0, "H1.lay"},   {41, "S2.lay"},  {42, "S4.lay"},  {43, "S8.lay"}, {59, "M.lay"},  {60, "S1.lay"},
               {61, "M3.lay"},  {63, "A1.lay"},  {64, "B1.lay"},  {79, "R.lay"},  {80, "M5.lay"}, {120, "M7.lay"},
               {121, "R1.lay"}, {122, "R3.lay"}, {123, "N2.lay"}, {78, "S1.lay"}};
  // OpenPage only logs and leaves the current page name alone, so every command in the table
  // starts from A1.
  for (const auto& p : pages) {
    g_log.clear();
    EXPECT_EQ(Send(Command(p.type)), 1) << p.type;
    EXPECT_TRUE(Logged(std::string("open ") + p.layout)) << p.type;
  }
  g_log.clear();
  Send(Command(62));
  // Type 62 answers 1 even without a route, so the log is the only sign that no page was opened.
  EXPECT_FALSE(Logged("open R2.lay")) << "no route";
  g_route = 1;
  Send(Command(62));
  EXPECT_TRUE(Logged("open R2.lay"));
  // The map page counts its first three openings in the settings.
  Settings()[hs::kTipCounters + 11] = 1;
  // The counter starts at 1 here, so the three openings take it to 2, to 3, and then leave it at
  // 3.
  Send(Command(63));
  Send(Command(63));
  Send(Command(63));
  EXPECT_EQ(Settings()[hs::kTipCounters + 11], 3);
  EXPECT_EQ(Stored(hs::kTipCounters + 11), 3);
}

TEST_F(Commands, SettingsCommandsAreSavedAtOnce) {
  EXPECT_EQ(Send(Command(32)), 1);
  EXPECT_EQ(Stored(hs::kRouteOptionSet), 2);
  // The day choice and the day/night mode are stored as an opposite pair: type 35 gives 0 and 1,
  // type 34 gives 1 and 0. Both fields have to be saved together.
  EXPECT_EQ(Send(Command(35)), 1);
  EXPECT_EQ(Stored(hs::kDayChoice), 0);
  EXPECT_EQ(Stored(hs::kDayNightMode), 1);
  EXPECT_EQ(Send(Command(34)), 1);
  EXPECT_EQ(Stored(hs::kDayChoice), 1);
  EXPECT_EQ(Stored(hs::kDayNightMode), 0);
  // The dialect numbers do not follow the order of the types, so the value cannot be had by
  // subtracting 53.
  const struct {
    uint32_t type;
    uint8_t dialect;
  } dialects[] = {{53, 0}, {54, 3}, {55, 1}, {56, 2}};
  for (const auto& d : dialects) {
    Send(Command(d.type));
    EXPECT_EQ(Stored(hs::kDialect), d.dialect) << d.type;
  }
  // View kind: only on the map pages.
  g_page = "M";
  EXPECT_EQ(Send(Command(24)), 0);
  g_page = "A1";
  EXPECT_EQ(Send(Command(24)), 1);
  EXPECT_TRUE(Logged("view 2"));
  EXPECT_EQ(Stored(hs::kViewKind), 2);
  g_log.clear();
  EXPECT_EQ(Send(Command(87)), 1);
  EXPECT_TRUE(Logged("view 1")) << "next kind after 0";
  // Preference: stored only when the re-plan succeeds.
  g_route = 1;
  g_replan = 5;
  // The re-plan is asked first; its answer of 5 fails the command, and the stored preference keeps
  // its old value 1.
  EXPECT_EQ(Send(Command(37)), 0);
  EXPECT_EQ(Stored(hs::kRoutePreference), 1);
  g_replan = 126;
  EXPECT_EQ(Send(Command(38)), 1);
  // The preference given to the re-plan is the same number that is stored once it succeeds.
  EXPECT_TRUE(Logged("replan 16"));
  EXPECT_EQ(Stored(hs::kRoutePreference), 16);
}

TEST_F(Commands, StartUpIsCompleteOnceAPageIsShown) {
  // This takes away the fake that reports start-up as complete, so the same command that succeeds
  // elsewhere is refused here.
  tmq_hmi_ResetCommandServices();
  EXPECT_EQ(Send(Command(63)), 0) << "no page manager, no first page";
}

namespace {
int g_voiceVolume = 0;
std::vector<int> g_volumesSet;
std::vector<int> g_mutes;
}  // namespace

TEST_F(Commands, VolumeStepsWithinTheConfiguredRange) {
  // The fixture gives this slot no fake; the real volume function is put in, and only the device
  // calls beneath it are faked.
  tmq_hmi_CommandServices().volume = tmq_hmi_ExtVolume;
  TmqHmiSettingsServices& sv = tmq_hmi_SettingsServices();
  sv.getVolume = [] { return g_voiceVolume; };
  sv.setVolume = [](int v) {
    g_volumesSet.push_back(v);
    return 0;
  };
  sv.setMute = [](int on) {
    g_mutes.push_back(on);
    return 0;
  };
  // The 16-bit values at 460 and 462 are the lowest and highest volume. With step 2, going up from
  // 24 would reach 26 and is held at 25; going down from 5 would reach 3 and is held at 5.
  wr_u16(config_.data() + 460, 5);
  wr_u16(config_.data() + 462, 25);  // step 2
  // The two ends differ: up at the top makes no volume call, while down at the bottom sets 5 once
  // more. Muting and unmuting leave the volume as it is.
  const struct {
    const char* what;
    uint32_t type;
    int current;
    int16_t stored;
    uint8_t muted;
    std::vector<int> set;
    std::vector<int> mutes;
    int16_t after;
  } cases[] = {
      {"up", 28, 10, 10, 0, {12}, {}, 12},
      {"up to the top", 28, 24, 24, 0, {25}, {}, 25},
      {"up at the top: nothing but the click", 28, 25, 25, 0, {}, {}, 25},
      {"down", 29, 10, 10, 0, {8}, {}, 8},
      {"down at the bottom sets the bottom again", 29, 5, 5, 0, {5}, {}, 5},
      {"down while muted unmutes first", 29, 9, 9, 1, {7}, {0}, 7},
      {"mute", 30, 9, 9, 0, {}, {1}, 9},
      {"unmute", 70, 9, 9, 1, {}, {0}, 9},
  };
  for (const auto& c : cases) {
    g_voiceVolume = c.current;
    g_volumesSet.clear();
    g_mutes.clear();
    wr_i16(Settings() + hs::kVolume, c.stored);
    Settings()[hs::kMute] = c.muted;
    EXPECT_EQ(Send(Command(c.type)), 1) << c.what;
    EXPECT_EQ(g_volumesSet, c.set) << c.what;
    EXPECT_EQ(g_mutes, c.mutes) << c.what;
    EXPECT_EQ(rd_i16(Settings() + hs::kVolume), c.after) << c.what;
    // Muting has to save as well: the case before it leaves 7 in the file, and after it the file
    // must hold 9.
    const std::vector<uint8_t> f = Read(Param("NaviParams.qvd"));
    EXPECT_EQ(rd_i16(f.data() + kUdFileHeaderSize + hs::kVolume), c.after) << c.what << ": saved";
  }
}

TEST_F(Commands, ResetAllRestoresTheDefaultsAndSavesEveryPart) {
  // Both settings are moved away from their defaults, 1 and 0, so that the reset has something to
  // change.
  Settings()[hs::kRoutePreference] = 16;
  Settings()[hs::kViewKind] = 1;
  config_[19] = 1;
  // Removed beforehand, so its presence afterwards proves that the reset wrote it.
  std::filesystem::remove(Param("QueryHistory.qvd"));
  EXPECT_EQ(Send(Command(57)), 1);
  EXPECT_EQ(Settings()[hs::kRoutePreference], 1);
  EXPECT_EQ(Stored(hs::kRoutePreference), 1);
  EXPECT_EQ(Stored(hs::kViewKind), 0);
  EXPECT_TRUE(Exists(Param("QueryHistory.qvd"))) << "all parts saved";
}

TEST_F(Commands, TheWindowHandsRecordsThroughTheCoreHooks) {
  const TmqHmiHooks* hooks = tmq_hc_HmiHooks();
  ASSERT_NE(hooks->onCopyData, nullptr);
  ASSERT_NE(hooks->mapHardwareKey, nullptr);
  // Filling the hooks joined the modules: the fakes again.
  TmqHmiCommandServices& s = tmq_hmi_CommandServices();
  s.currentPageName = CurrentName;
  s.openPage = OpenPage;
  s.startupComplete = [] { return 1; };
  s.locationHold = [] { return 0; };
  // The structure below only points into this buffer, so it has to live until the last call that
  // uses it.
  const std::vector<uint8_t> b = Bytes(Command(64), 40);
  plat::COPYDATASTRUCT cds;
  cds.cbData = 40;
  cds.lpData = b.data();
  EXPECT_EQ(hooks->onCopyData(kHmiCopyDataCommand, &cds), 1);
  EXPECT_TRUE(Logged("open B1.lay"));
  // The size still says 40, so the hook must check the pointer itself and cannot rely on the
  // count.
  cds.lpData = nullptr;
  EXPECT_EQ(hooks->onCopyData(kHmiCopyDataCommand, &cds), 0) << "no data";
  EXPECT_EQ(hooks->onCopyData(kHmiCopyDataCommand, nullptr), 0);
}
