// Page refresh tests, prompt shortcuts, the busy picture, the position event
// and the HMI timer tick.
#include <string>
#include <vector>

#include "hmi_fixture.h"

using namespace hmitest;

namespace {

// Checks what the HMI does on a position event, a timer tick or a page refresh, with its refresh,
// event and status services replaced by lambdas. Those lambdas answer from the variables below and
// write what they were asked to do into g_log. A position event passes the pause and page tests,
// then the location update, whose status word can lead to a question, a direct re-plan or neither.
// Tests with several cases assign a fresh Log for each one, so that counts and lists do not carry
// over.
struct Log {
  std::vector<std::string> calls;
  std::vector<std::pair<int, int>> prompts;  // kind, priority
  std::vector<int> redraws;
  std::vector<std::vector<int>> replans;
  TmqHmiQuestion question{};
  int questions = 0;
  int updates = 0;
  int cursor = -1;
  int drawnX = 0, drawnY = 0, fullRedraws = 0;
};
Log g_log;
std::string g_page = "A1";
TmqHmiClock g_gps{10, 30, 6};
int g_gpsValid = 0;
int g_localHour = 8, g_localMinute = 15;
int g_paused = 0;
TmqHmiFix g_fix{};
uint32_t g_status = 0;
uint8_t g_roadClass = 0;
double g_speed = 40.0;
uint32_t g_vehicleState = 0;
int g_hasStop = 0;
int32_t g_stopDistance = 5000;
// -1 leaves the re-plan decision to the HMI; 0 means that the plug-in has taken it.
int g_hookResult = -1;
// Only the size of the picture matters to the tests; drawPicture ignores the pixels.
const uint16_t kPicture[4 * 2] = {};

class PageEvents : public HmiTest {
 protected:
  void SetUp() override {
    HmiTest::SetUp();
    // Together with the base SetUp, the resets must also forget the clock last shown: tests start
    // from the same 10:30 and 6 satellites, yet the first call on B3 is expected to find them new.
    tmq_hmi_ResetRefreshServices();
    tmq_hmi_ResetEventServices();
    tmq_hmi_ResetStatusServices();
    g_log = Log{};
    g_page = "A1";
    g_gps = {10, 30, 6};
    g_gpsValid = 0;
    g_paused = 0;
    g_fix = TmqHmiFix{1, 20261219, 23, 5, 0};
    g_status = 0;
    g_roadClass = 0;
    g_speed = 40.0;
    g_vehicleState = 0;
    g_hasStop = 0;
    g_hookResult = -1;
    TmqHmiRefreshServices& r = tmq_hmi_RefreshServices();
    r.queuePrompt = [](int kind, int, const char*, int priority) {
      g_log.prompts.push_back({kind, priority});
      return 1;
    };
    // Answers even while g_gpsValid is 0, because validity has its own slot; a test can switch it
    // without touching the clock.
    r.gpsClock = [](TmqHmiClock* out) {
      *out = g_gps;
      return 1;
    };
    r.gpsValid = [] { return g_gpsValid; };
    r.localTime = [](int* h, int* m) {
      *h = g_localHour;
      *m = g_localMinute;
    };
    r.waitCursor = [](int on) { g_log.cursor = on; };
    r.picture = [](int id, int* w, int* h) -> const uint16_t* {
      if (id != kHmiBusyPictureId) return nullptr;
      *w = 4;
      *h = 2;
      return kPicture;
    };
    r.screenSize = [](int* w, int* h) {
      *w = 800;
      *h = 480;
    };
    r.drawPicture = [](int x, int y, int, int, const uint16_t*) {
      g_log.drawnX = x;
      g_log.drawnY = y;
    };
    r.fullRedraw = [] { ++g_log.fullRedraws; };

    TmqHmiEventServices& e = tmq_hmi_EventServices();
    e.topPageName = [](char* b, int n) {
      std::snprintf(b, static_cast<size_t>(n), "%s", g_page.c_str());
      return static_cast<int>(g_page.size());
    };
    e.redraw = [](int full) { g_log.redraws.push_back(full); };
    e.positionPaused = [] { return g_paused; };
    e.fix = [](TmqHmiFix* out) {
      *out = g_fix;
      return 1;
    };
    // The count shows whether an event got as far as the update. The returned word carries the
    // re-plan flag and, from kDoubtShift up, the code of the road in doubt.
    e.locationUpdate = [] {
      ++g_log.updates;
      return g_status;
    };
    e.refreshReturnPoint = [] { g_log.calls.push_back("return point"); };
    e.thematicStartup = [] { g_log.calls.push_back("thematic"); };
    e.keywordStartup = [] { g_log.calls.push_back("keyword"); };
    e.nearestRoadClass = [](int32_t, uint8_t* c) {
      *c = g_roadClass;
      return 1;
    };
    e.vehicle = [](int32_t* x, int32_t* y, double* speed, uint32_t* state) {
      *x = 100;
      *y = 200;
      *speed = g_speed;
      *state = g_vehicleState;
      return 1;
    };
    // Reads the flag that setStopPoint writes, so a stop point set by one event is seen by the
    // next.
    e.stopPoint = [](int32_t* x, int32_t* y) {
      *x = *y = 0;
      return g_hasStop;
    };
    e.setStopPoint = [](int set, int32_t, int32_t) { g_hasStop = set; };
    // Ignores the coordinates, so a test sets the distance to the stop point directly.
    e.distance = [](int32_t, int32_t, int32_t, int32_t) { return g_stopDistance; };
    e.pluginReplanHook = [](const char*, int, uint32_t) { return g_hookResult; };
    // Keeps a copy with its two button callbacks, so that a test can press them after the event
    // has returned.
    e.askQuestion = [](const TmqHmiQuestion& q) {
      g_log.question = q;
      ++g_log.questions;
    };
    e.replanStep = [](int a, int b, int c) {
      g_log.replans.push_back({a, b, c});
      return 0;
    };
    e.goBack = [] { g_log.calls.push_back("back"); };
  }
  void TearDown() override {
    tmq_hmi_ResetRefreshServices();
    tmq_hmi_ResetEventServices();
    tmq_hmi_ResetStatusServices();
    HmiTest::TearDown();
  }
};

// The mask is a set of bits. W, A5, A6 and B0 get none, and D7 gets none while a dialog is shown.
// M3 has 3, but drops to 1 in mode 2, or in mode 1 when the page flag is set as well.
TEST_F(PageEvents, RefreshMaskByPage) {
  struct {
    const char* page;
    int dialog;
    uint8_t satelliteMode;
    int satelliteFlag;
    int want;
  } cases[] = {
      {"W", 0, 0, 0, 0},  {"A5", 0, 0, 0, 0},  {"A6", 0, 0, 0, 0},  {"B0", 0, 0, 0, 0},  {"D7", 1, 0, 0, 0},
      {"D7", 0, 0, 0, 1}, {"A1", 0, 0, 0, 15}, {"A2", 0, 0, 0, 15}, {"C1", 0, 0, 0, 1},  {"M3", 0, 0, 0, 3},
      {"M3", 0, 1, 0, 3}, {"M3", 0, 1, 1, 1},  {"M3", 0, 2, 0, 1},  {"B02", 0, 0, 0, 1},
  };
  // Static, because a lambda without captures cannot use a function's automatic variables.
  static int dialog, satFlag;
  tmq_hmi_RefreshServices().dialogShown = [] { return dialog; };
  tmq_hmi_RefreshServices().satellitePageFlag = [] { return satFlag; };
  // The first call on a B page finds the clock new and adds 2, as B3 shows in the next test.
  // Taking it here lets the last case, B02, expect 1.
  tmq_ui_GetPageRefreshMask("B1");  // take the GPS clock as displayed
  for (const auto& c : cases) {
    dialog = c.dialog;
    satFlag = c.satelliteFlag;
    config_[hmi_event_conf::kSatellitePageRedraw] = c.satelliteMode;
    EXPECT_EQ(tmq_ui_GetPageRefreshMask(c.page), c.want) << c.page << " dialog " << c.dialog;
  }
}

TEST_F(PageEvents, BPagesRedrawOnceForANewMinuteOrSatelliteCount) {
  EXPECT_EQ(tmq_ui_GetPageRefreshMask("B3"), 3);
  // The call before has stored the clock as displayed, so the same minute and count no longer add
  // the 2.
  EXPECT_EQ(tmq_ui_GetPageRefreshMask("B3"), 1);
  g_gps.minute = 31;
  EXPECT_EQ(tmq_ui_GetPageRefreshMask("B3"), 3);
  EXPECT_EQ(tmq_ui_GetPageRefreshMask("B3"), 1);
  // Only the satellite count moves here. Adding the clock's 2 to B4's 3 would give 5, which is a
  // different set of bits; combined as bits it stays 3.
  g_gps.satellites = 7;
  // B4 always redraws; a moved clock must not add up to the re-plan bit.
  EXPECT_EQ(tmq_ui_GetPageRefreshMask("B4"), 3);
  EXPECT_EQ(tmq_ui_GetPageRefreshMask("B4"), 3);
}

TEST_F(PageEvents, ClockMinuteTest) {
  EXPECT_EQ(tmq_ui_ClockMinuteChanged("A1"), 0) << "not a B page";
  EXPECT_EQ(tmq_ui_ClockMinuteChanged("B1"), 1);
  EXPECT_EQ(tmq_ui_ClockMinuteChanged("B1"), 0);
  g_localMinute = 16;
  // The local minute has moved, but it is not looked at while the GPS clock is valid.
  g_gpsValid = 1;
  EXPECT_EQ(tmq_ui_ClockMinuteChanged("B1"), 0) << "the page shows the GPS clock";
  g_gpsValid = 0;
  // The minute 16 was not marked as seen while GPS was valid, so it still counts as new against
  // the stored 15.
  EXPECT_EQ(tmq_ui_ClockMinuteChanged("B1"), 1);
  // SetUp does not reset the local clock, so the test puts it back itself.
  g_localMinute = 15;
}

TEST_F(PageEvents, ClickPromptPriority) {
  tmq_ui_PlayClickPrompt();
  config_[hmi_event_conf::kQuietClick] = 1;
  tmq_ui_PlayClickPrompt();
  tmq_ui_PlayPromptText("前方", 3);
  tmq_ui_PlayPromptText(nullptr, 3);
  // Four calls give three prompts, as a null text queues nothing. A click has kind 0 and priority
  // 14, or 0 with kQuietClick set; a text has kind 1 and keeps the priority it was given.
  EXPECT_EQ(g_log.prompts, (std::vector<std::pair<int, int>>{{0, 14}, {0, 0}, {1, 3}}));
}

TEST_F(PageEvents, BusyPicture) {
  tmq_ui_HideCentredPicture();
  config_[hmi_event_conf::kBusyPicture] = 1;
  tmq_ui_HideCentredPicture();
  EXPECT_EQ(g_log.fullRedraws, 0) << "hiding a picture never shown does nothing";
  tmq_ui_ShowCentredPicture();
  EXPECT_EQ(tmq_ui_CentredPictureShown(), 1);
  // Centred on the 800 by 480 screen: (800 - 4) / 2 = 398, and (480 - 2) / 2 = 239 below.
  EXPECT_EQ(g_log.drawnX, 398);
  EXPECT_EQ(g_log.drawnY, 239);
  tmq_ui_HideCentredPicture();
  tmq_ui_HideCentredPicture();
  // The first hide takes the picture away and redraws; the second finds nothing shown.
  EXPECT_EQ(g_log.fullRedraws, 1);

  config_[hmi_event_conf::kBusyPicture] = 0;
  tmq_ui_ShowCentredPicture();
  EXPECT_EQ(g_log.cursor, 1) << "the system wait cursor instead";
  EXPECT_EQ(tmq_ui_CentredPictureShown(), 0);
  tmq_ui_HideCentredPicture();
  EXPECT_EQ(g_log.cursor, 0);

  tmq_hmi_RefreshServices().pluginShowBusy = [] { return 0; };
  // A value that waitCursor is not given, so that a call would show.
  g_log.cursor = -1;
  tmq_ui_ShowCentredPicture();
  EXPECT_EQ(g_log.cursor, -1) << "the plug-in shows its own";
}

TEST_F(PageEvents, PausedFixDoesNothing) {
  g_paused = 1;
  // This status would start a re-plan if it were read, so the empty list shows that the pause is
  // tested first.
  g_status = hmi_fix_status::kReroute;
  EXPECT_EQ(tmq_hmi_HandlePositionEvent(), 0);
  EXPECT_EQ(g_log.updates, 0);
  EXPECT_TRUE(g_log.replans.empty());
  g_paused = 0;
  g_page = "W";  // a page without map use stops before the update
  tmq_hmi_HandlePositionEvent();
  EXPECT_EQ(g_log.updates, 0);
}

TEST_F(PageEvents, RoadPositionQuestions) {
  struct {
    uint32_t doubt;
    const char* text;
    int box, defaultButton;
    // Tells which callback answers yes. For code 4 the buttons are swapped: the default is button
    // 2, so second() must give {1, 0, 1} and first() {0, 0, 1}.
    bool firstIsYes;
  } cases[] = {
      {1, "您是否在高架桥上?", 7, 1, true},
      {2, "您是否在高速路上?", 7, 1, true},
      {3, "您是在主道还是辅道上?", 6, 1, true},
      {4, "您是在主道还是辅道上?", 6, 2, false},
  };
  for (const auto& c : cases) {
    g_log = Log{};
    g_status = hmi_fix_status::kReroute | (c.doubt << hmi_fix_status::kDoubtShift);
    tmq_hmi_HandlePositionEvent();
    // Stops the test here when no question came, since the callbacks called below would be empty.
    ASSERT_EQ(g_log.questions, 1) << c.doubt;
    EXPECT_STREQ(g_log.question.text, c.text);
    EXPECT_EQ(g_log.question.boxKind, c.box);
    EXPECT_EQ(g_log.question.timeoutMs, 10000);
    EXPECT_EQ(g_log.question.defaultButton, c.defaultButton);
    // The time-out presses the default button, which answers yes.
    (c.defaultButton == 1 ? g_log.question.first : g_log.question.second)();
    ASSERT_EQ(g_log.replans.size(), 1u);
    // The first number is the answer, 1 for yes; a re-plan without a question passes {0, 1, 2}
    // instead, as the next test shows.
    EXPECT_EQ(g_log.replans[0], (std::vector<int>{1, 0, 1}));
    (c.firstIsYes ? g_log.question.second : g_log.question.first)();
    EXPECT_EQ(g_log.replans.back(), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(g_log.redraws, (std::vector<int>{0}));
    ASSERT_EQ(g_log.prompts.size(), 1u);
    EXPECT_EQ(g_log.prompts[0].first, 1);
  }
}

TEST_F(PageEvents, ReplanWithoutAQuestion) {
  struct {
    const char* page;
    uint32_t doubt;
    int hook;
    std::vector<std::vector<int>> want;
  } cases[] = {
      {"A1", 0, -1, {{0, 1, 2}}},
      {"A1", 6, -1, {{0, 1, 2}}},  // no question is known for this code
      {"A1", 0, 0, {}},            // the plug-in took the decision
      {"C1", 1, -1, {}},           // the page allows no re-plan decision
  };
  for (const auto& c : cases) {
    g_log = Log{};
    g_page = c.page;
    g_hookResult = c.hook;
    g_status = hmi_fix_status::kReroute | (c.doubt << hmi_fix_status::kDoubtShift);
    tmq_hmi_HandlePositionEvent();
    EXPECT_EQ(g_log.replans, c.want) << c.page << " " << c.doubt;
    EXPECT_EQ(g_log.questions, 0);
  }
}

TEST_F(PageEvents, FirstFixDutiesAfterFiveValidFixes) {
  g_page = "C1";
  // Four valid fixes, an invalid one and four more make eight valid in all, yet nothing may run:
  // the five must follow each other.
  for (int i = 0; i < 4; ++i) tmq_hmi_HandlePositionEvent();
  g_fix.valid = 0;
  tmq_hmi_HandlePositionEvent();  // an invalid fix starts the count again
  g_fix.valid = 1;
  for (int i = 0; i < 4; ++i) tmq_hmi_HandlePositionEvent();
  EXPECT_TRUE(g_log.calls.empty());
  tmq_hmi_HandlePositionEvent();
  EXPECT_EQ(g_log.calls, (std::vector<std::string>{"return point", "thematic", "keyword"}));
  // Six more are enough for another run of five, so a repeat would show.
  for (int i = 0; i < 6; ++i) tmq_hmi_HandlePositionEvent();
  EXPECT_EQ(g_log.calls.size(), 3u) << "once per start";
  EXPECT_TRUE(g_log.redraws.empty()) << "C1 asks for no redraw on fixes";
}

TEST_F(PageEvents, StopPointOnAStopRoad) {
  g_roadClass = 0x70;
  g_speed = 5.0;
  // The road class, the low speed and this state bit are set together before the event that must
  // record a stop point.
  g_vehicleState = 1u << 17;
  g_status = hmi_fix_status::kReroute;
  tmq_hmi_HandlePositionEvent();
  EXPECT_EQ(g_hasStop, 1);
  EXPECT_TRUE(tmq_hmi_Params().pending & kHmiSaveSettings);

  // Moving again near the stop point: no re-plan.
  g_log = Log{};
  // The re-plan status stays set and the stop point is still there, so from here on the distance
  // decides.
  g_roadClass = 0x30;
  g_speed = 40.0;
  g_stopDistance = 999;
  tmq_hmi_HandlePositionEvent();
  EXPECT_TRUE(g_log.replans.empty());
  // The limit is 1000: at 999 the re-plan is held back, at 1000 the stop point is dropped and the
  // re-plan goes ahead.
  g_stopDistance = 1000;
  tmq_hmi_HandlePositionEvent();
  EXPECT_EQ(g_hasStop, 0);
  EXPECT_EQ(g_log.replans.size(), 1u);
}

TEST_F(PageEvents, PendingSavesWaitWhileB0IsOnTop) {
  tmq_hmi_LoadNaviParams();
  config_[hmi_cfg::kTimerPeriod] = 1;
  tmq_hmi_AddPendingFlags(kHmiSaveSettings);
  g_page = "B0";
  // Ten ticks on B0 must not clear the flag, while a single tick on A1 does.
  for (int i = 0; i < 10; ++i) tmq_hmi_OnTimerTick();
  EXPECT_EQ(tmq_hmi_Params().pending, kHmiSaveSettings);
  g_page = "A1";
  tmq_hmi_OnTimerTick();
  EXPECT_EQ(tmq_hmi_Params().pending, 0u);
}

TEST_F(PageEvents, SatelliteClockAndStatusCycle) {
  static int cycles;
  cycles = 0;
  tmq_hmi_StatusServices().startupComplete = [] { return 1; };
  tmq_hmi_StatusServices().currentPageName = [](char* b, int n) {
    std::snprintf(b, static_cast<size_t>(n), "A1");
    return 2;
  };
  // Each call counts as one cycle, and the 1 reports success.
  tmq_hmi_StatusServices().send = [](uint32_t, const uint8_t*, uint32_t) {
    ++cycles;
    return 1;
  };
  tmq_hmi_EventServices().statusExportMode = [] { return 1; };
  tmq_hmi_EventServices().tickWeight = [] { return 1; };
  tmq_hmi_EventServices().satelliteClockOn = [] { return 1; };
  TmqHmiEventState& st = tmq_hmi_EventState();
  // One second before midnight, so a single tick must carry through seconds, minutes and hours.
  st.satHour = 23;
  st.satMinute = 59;
  st.satSecond = 59;
  g_page = "M3";
  tmq_hmi_OnTimerTick();
  EXPECT_EQ(st.satHour, 0);
  EXPECT_EQ(st.satMinute, 0);
  EXPECT_EQ(st.satSecond, 0);
  // Checked before the next ticks, which could add redraws of their own.
  EXPECT_EQ(g_log.redraws, (std::vector<int>{1}));
  tmq_hmi_OnTimerTick();
  tmq_hmi_OnTimerTick();
  EXPECT_EQ(cycles, 1) << "every third tick";
}

}  // namespace
