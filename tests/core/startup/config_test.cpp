// Host behaviour that follows the configuration record and the plug-in hooks.
#include <cstring>
#include <vector>

#include "core/port_api.h"
#include "core/startup/links.h"
#include "core/startup/main_window.h"
#include "core/startup/startup.h"
#include "platform/config.h"
#include "platform/message.h"
#include "platform/window.h"
#include "startup_fixture.h"
#include "window_fixture.h"
#include "util/byte_io.h"

namespace startup_test {
namespace {

// Drives the start-up host through a configuration record and a hook table held in plain globals,
// which the host reaches through functions set in the start-up links. Tests put single bytes or
// wide names into the record, run start-up, post window messages or call the host directly, and
// then look at its state, the journal or the logs of small recording callbacks. The fixtures clear
// record and hooks before each test, after their base fixture has been set up. The last test needs
// neither and works on a configuration value and creation parameters alone.
uint8_t g_config[1648];
const uint8_t* Config() { return g_config; }

TmqFn g_hooks[64];
// A slot outside the table answers like an empty one, with null for no hook.
TmqFn Hook(int slot) { return slot >= 0 && slot < 64 ? g_hooks[slot] : nullptr; }

// The record is zeroed, so an offset a test does not set reads 0. The links lead to the globals
// themselves, so later writes to them take effect without another call.
void UseConfig() {
  std::memset(g_config, 0, sizeof(g_config));
  std::memset(g_hooks, 0, sizeof(g_hooks));
  tmq_sys_StartupLinks()->config = &Config;
  tmq_sys_StartupLinks()->pluginHook = &Hook;
}

// Writes no terminator and relies on the zeros behind the text. A field that already holds a name
// has to be cleared first: V over HWND_BROADCAST would read VWND_BROADCAST.
void PutWide(int offset, const char16_t* text) {
  for (int i = 0; text[i]; ++i) wr_u16(&g_config[offset + 2 * i], text[i]);
}

class ConfiguredStartup : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    UseConfig();
  }
};

TEST_F(ConfiguredStartup, SchemeNamedPluginIsLoaded) {
  g_config[1261] = 1;
  // The eight bytes get V5 in front and SCH.so behind to make the file name installed below; the
  // zeros after them end the name.
  std::memcpy(g_config + 164, "D003G004", 8);
  InstallPlugin("rec_scheme", "V5D003G004SCH.so");
  ConfigurePlugin("V5D003G004SCH.so", {}, 0);
  EXPECT_EQ(RunStartup(), 0);
  EXPECT_NE(JournalLine().find("P5 "), std::string::npos) << JournalLine();
}

// Looks in at stage 20, finds the window by the names in the shared section and journals the
// outcome, then hands every stage on to the scripted life cycle so that start-up runs as usual.
int ReadNamesAt20(int stage, TmqContext* c, void* arg) {
  if (stage == 20) {
    TmqSharedSection* s = tmq_sys_SharedSection();
    plat::HWND w = plat::FindWindow(s->className, s->title);
    JournalEntry('W', w ? "found" : "missing", 0);
    JournalEntry('W', plat::utf16_to_utf8(s->title).c_str(), 0);
  }
  return ScriptedLifeCycle(stage, c, arg);
}

TEST_F(ConfiguredStartup, ConfiguredWindowNamesGoToTheSharedSection) {
  PutWide(512, u"NAVI_CLASS_X");
  PutWide(576, u"Navigation X");
  TmqLaunchRecord launch{};
  tmq_sys_Run(&launch, tmq_hc_GetContext(), 0, &ScriptedProgress, &ReadNamesAt20);
  EXPECT_NE(JournalLine().find("Wfound WNavigation X"), std::string::npos) << JournalLine();
}

TEST_F(ConfiguredStartup, SchemeNameWithPathCharactersLoadsNothing) {
  g_config[1261] = 1;
  std::memcpy(g_config + 164, "../../x", 7);
  TmqPluginEntry entry{};
  // The 0 goes with an entry whose init is still null, which is how a caller sees that nothing was
  // loaded.
  EXPECT_EQ(tmq_sys_LoadSchemePlugin("", &entry), 0);
  EXPECT_EQ(entry.init, nullptr);
}

class ConfiguredWindow : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    UseConfig();
  }
};

int g_kindsAsked = 0;
// Returning 0 ends the handling: the host passes the 0 on and leaves the window shown.
int KeepBroadcast(int) {
  ++g_kindsAsked;
  return 0;
}

TEST_F(ConfiguredWindow, BroadcastHookIsAskedBeforeAnything) {
  g_hooks[1] = tmq_sys_AsFn(&KeepBroadcast);
  tmq_sys_RegisterBroadcastMessages();
  EXPECT_EQ(tmq_sys_BroadcastState(3), 0);
  EXPECT_EQ(g_kindsAsked, 1);
  EXPECT_TRUE(plat::IsWindowVisible(static_cast<plat::HWND>(window_)));
  // The same call without the hook hides the window, so it was the hook that held it back above.
  g_hooks[1] = nullptr;
  tmq_sys_BroadcastState(3);
  EXPECT_FALSE(plat::IsWindowVisible(static_cast<plat::HWND>(window_)));
}

int g_viewKind = 2;
int GetKind() { return g_viewKind; }
int SetKind(int k) {
  g_viewKind = k;
  return 0;
}

TEST_F(ConfiguredWindow, BackgroundSwitchesA3dViewTo2dAndBack) {
  host_->mapTable[TMQ_MAPW_GET_VIEW_KIND] = tmq_sys_AsFn(&GetKind);
  host_->mapTable[TMQ_MAPW_SET_VIEW_KIND] = tmq_sys_AsFn(&SetKind);
  // 2 is the 3-D view and 0 the 2-D one. Going to the background saves the 2; coming back restores
  // it and sets the saved mode to 255, which marks nothing saved.
  g_viewKind = 2;
  tmq_sys_ApplyBackground(1);
  EXPECT_EQ(g_viewKind, 0);
  EXPECT_EQ(*tmq_sys_StateByte(TMQ_HS_BACKGROUND), 1);
  tmq_sys_ApplyBackground(0);
  EXPECT_EQ(g_viewKind, 2);
  EXPECT_EQ(*tmq_sys_StateByte(TMQ_HS_SAVED_MAP_MODE), 255);
  EXPECT_EQ(*tmq_sys_StateByte(TMQ_HS_BACKGROUND), 0);
}

const char* g_top = "A5";
const char* TopPage() { return g_top; }
int g_simPaused = 0;
std::vector<int> g_pauseCalls;
int SimIsPaused() { return g_simPaused; }
int SimPause(int on) {
  g_pauseCalls.push_back(on);
  g_simPaused = on;
  return 0;
}

TEST_F(ConfiguredWindow, SimulatedDrivePausesInTheBackgroundOnItsPages) {
  g_config[1195] = 14;  // tens digit 1: the drive pauses too
  tmq_sys_StartupLinks()->topPageName = &TopPage;
  auto* sim = static_cast<TmqSimDriveApi*>(tmq_hc_GetModule(tmq_hc_GetContext(), TMQ_ID_SIMDRIVE));
  // Slot 7 pauses or resumes the drive and slot 8 tells whether it is paused, which lets the host
  // tell its own pause from one the user made.
  sim->slot[7] = tmq_sys_AsProc(&SimPause);
  sim->slot[8] = tmq_sys_AsProc(&SimIsPaused);
  tmq_sys_ApplyBackground(1);
  tmq_sys_ApplyBackground(0);
  EXPECT_EQ(g_pauseCalls, (std::vector<int>{1, 0}));
  // Paused by the user: coming back does not resume it.
  g_pauseCalls.clear();
  // The drive is already paused, so going to the background makes no call, and without a pause of
  // its own the host has nothing to undo on return.
  g_simPaused = 1;
  tmq_sys_ApplyBackground(1);
  tmq_sys_ApplyBackground(0);
  EXPECT_TRUE(g_pauseCalls.empty());
  // Other pages leave the drive alone.
  g_simPaused = 0;
  g_top = "A1";
  tmq_sys_ApplyBackground(1);
  EXPECT_TRUE(g_pauseCalls.empty());
}

TEST_F(ConfiguredWindow, BackgroundTestFollowsTheConfiguredRule) {
  // Before the first page is up the stored flag is answered as it is.
  *tmq_sys_StateByte(TMQ_HS_BACKGROUND) = 1;
  EXPECT_EQ(tmq_sys_CheckBackground(), 1);
  *tmq_sys_StateByte(TMQ_HS_FIRST_PAGE) = 2;
  g_config[1195] = 12;  // last digit 2: foreground test
  plat::SetForegroundWindow(static_cast<plat::HWND>(window_));
  EXPECT_EQ(tmq_sys_CheckBackground(), 0);
  g_config[1195] = 4;  // left to the plug-in: the flag stays
  *tmq_sys_StateByte(TMQ_HS_BACKGROUND) = 1;
  EXPECT_EQ(tmq_sys_CheckBackground(), 1);
  g_config[1195] = 7;  // no detection
  // The flag was set to 1 above, yet with detection off the answer is 0.
  EXPECT_EQ(tmq_sys_CheckBackground(), 0);
}

TEST_F(ConfiguredWindow, ColourDepthAndTargetWindow) {
  // A depth of 0 in the record means the default of 16.
  EXPECT_EQ(tmq_sys_GetColourDepth(), 16);
  g_config[1192] = 24;
  EXPECT_EQ(tmq_sys_GetColourDepth(), 24);
  PutWide(1128, u"HWND_BROADCAST");
  EXPECT_EQ(tmq_sys_GetTargetWindow(), plat::HWND_BROADCAST);
  std::memset(g_config + 1128, 0, 64);
  PutWide(1128, u"V");  // a single character names no window
  EXPECT_EQ(tmq_sys_GetTargetWindow(), nullptr);
  std::memset(g_config + 1128, 0, 64);
  PutWide(1128, u"Varnoth");
  EXPECT_EQ(tmq_sys_GetTargetWindow(), window_);
}

TEST_F(ConfiguredWindow, KeptPointerRecordFeedsModalPolling) {
  info_.hmiHandler = &tmq_hmi_WndProc;
  g_config[1204] = 1;
  plat::PostMessage(static_cast<plat::HWND>(window_), plat::WM_LBUTTONDOWN, 0, plat::MAKELPARAM(33, 44));
  // Pump dispatches the press and so takes it off the queue; the poll below can then get it just
  // from the record that byte 1204 makes the handler keep.
  Pump();
  TmqUiEvent e{};
  EXPECT_EQ(tmq_sys_PollInput(&e), 1);
  EXPECT_EQ(e.kind, TMQ_EV_POINTER);
  EXPECT_EQ(e.state, TMQ_EV_PRESS);
  EXPECT_EQ(e.x, 33);
  EXPECT_EQ(e.y, 44);
  EXPECT_EQ(tmq_sys_PollInput(&e), 0);  // taken once
}

TEST_F(ConfiguredWindow, FlushClicksDropsQueuedTaps) {
  plat::HWND w = static_cast<plat::HWND>(window_);
  EXPECT_EQ(tmq_sys_FlushClicks(window_), 0);
  for (int i = 0; i < 3; ++i) {
    plat::PostMessage(w, plat::WM_LBUTTONDOWN, 0, 0);
    plat::PostMessage(w, plat::WM_LBUTTONUP, 0, 0);
  }
  plat::PostMessage(w, plat::WM_KEYDOWN, plat::VK_UP, 0);
  // Six mouse messages count as three taps; the key message in the same queue has to survive.
  EXPECT_EQ(tmq_sys_FlushClicks(window_), 3);
  plat::MSG m;
  EXPECT_FALSE(plat::PeekMessage(&m, w, plat::WM_MOUSEFIRST, plat::WM_MOUSELAST, plat::PM_NOREMOVE));
  EXPECT_TRUE(plat::PeekMessage(&m, w, plat::WM_KEYDOWN, plat::WM_KEYDOWN, plat::PM_NOREMOVE));
}

}  // namespace
}  // namespace startup_test

namespace startup_test {
namespace {

// One shared log for the callbacks, so that tests can check the order across them and not just the
// calls. It outlives a test and is cleared in SetUp.
std::vector<std::string>& Hmi() {
  static std::vector<std::string> h;
  return h;
}
int g_state = 0;
int StartupState() { return g_state; }
intptr_t g_answer = 123;
intptr_t OnCopyData(uintptr_t w, const void* record) {
  auto* cds = static_cast<const plat::COPYDATASTRUCT*>(record);
  Hmi().push_back("copydata " + std::to_string(w) + " " + std::to_string(cds ? cds->dwData : 0));
  return g_answer;
}
int g_keyTaken = 1;
int HardwareKey(uintptr_t vk, intptr_t) {
  Hmi().push_back("key " + std::to_string(vk));
  return g_keyTaken;
}
void Tips(int show) { Hmi().push_back("tips " + std::to_string(show)); }
// The 0 lets the tap go on to the next stage, while Popup below returns 1 and so keeps it from the
// page manager.
int PageTap(const TmqUiEvent* e) {
  Hmi().push_back("pagetap " + std::to_string(e->x));
  return 0;
}
int Popup(const TmqUiEvent* e) {
  Hmi().push_back("popup " + std::to_string(e->state));
  return 1;
}
intptr_t Position() {
  Hmi().push_back("position");
  return 0;
}

class HmiHandler : public ConfiguredWindow {
 protected:
  void SetUp() override {
    ConfiguredWindow::SetUp();
    Hmi().clear();
    g_state = 0;
    g_keyTaken = 1;
    g_answer = 123;
    info_.hmiHandler = &tmq_hmi_WndProc;
    TmqStartupLinks* l = tmq_sys_StartupLinks();
    l->startupState = &StartupState;
    l->onCopyData = &OnCopyData;
    l->mapHardwareKey = &HardwareKey;
    l->selectMapTips = &Tips;
    l->pageTapHandler = &PageTap;
    l->filterPopupInput = &Popup;
    l->handlePositionEvent = &Position;
  }
  plat::HWND W() { return static_cast<plat::HWND>(window_); }
};

TEST_F(HmiHandler, ExternalCommandAnswerIsTheWindowResult) {
  plat::COPYDATASTRUCT cds;
  cds.dwData = 7;
  cds.cbData = 4;
  cds.lpData = "abc";
  EXPECT_EQ(plat::SendMessage(W(), plat::WM_COPYDATA, 0x9999, reinterpret_cast<plat::LPARAM>(&cds)), 123);
  EXPECT_EQ(Hmi(), (std::vector<std::string>{"copydata 39321 7"}));
  // Blocked start-up: the command is ignored.
  g_state = 2;
  Hmi().clear();
  plat::SendMessage(W(), plat::WM_COPYDATA, 0x9999, reinterpret_cast<plat::LPARAM>(&cds));
  EXPECT_TRUE(Hmi().empty());
}

// Every answer of a command reaches the sender, -1 (planning failed) too.
TEST_F(HmiHandler, EveryCommandAnswerReachesTheSender) {
  plat::COPYDATASTRUCT cds;
  cds.cbData = 4;
  cds.lpData = "abc";
  for (intptr_t answer : {intptr_t{1}, intptr_t{0}, intptr_t{2}, intptr_t{-1}}) {
    g_answer = answer;
    EXPECT_EQ(plat::SendMessage(W(), plat::WM_COPYDATA, 0x9999, reinterpret_cast<plat::LPARAM>(&cds)), answer);
  }
}

TEST_F(HmiHandler, HardwareKeysGoToTheKeyMappingFirst) {
  plat::PostMessage(W(), plat::WM_KEYDOWN, plat::VK_F6, 0);
  Pump();
  // F6 is 0x75, 117 in decimal. The map tips are called with 0 before the key is offered to the
  // mapping.
  EXPECT_EQ(Hmi(), (std::vector<std::string>{"tips 0", "key 117"}));
  EXPECT_TRUE(Pm().calls.empty());  // taken: the page manager never sees it
  g_keyTaken = 0;
  Hmi().clear();
  plat::PostMessage(W(), plat::WM_KEYDOWN, plat::VK_F6, 0);
  Pump();
  EXPECT_EQ(Pm().calls, (std::vector<std::string>{"input k1 s1 key16"}));
}

TEST_F(HmiHandler, TapsPassTheOverlaysAndThePopupFilter) {
  plat::PostMessage(W(), plat::WM_LBUTTONDOWN, 0, plat::MAKELPARAM(10, 20));
  plat::PostMessage(W(), plat::WM_LBUTTONUP, 0, plat::MAKELPARAM(10, 20));
  Pump();
  // The press asks the page handler, calls the tips with 0 and reaches the popup filter as state
  // 1. The release skips the page handler and arrives as state 2.
  EXPECT_EQ(Hmi(), (std::vector<std::string>{"pagetap 10", "tips 0", "popup 1", "tips 0", "popup 2"}));
  EXPECT_TRUE(Pm().calls.empty());  // the popup filter took both
}

TEST_F(HmiHandler, PositionEventAnswerComesFromTheHmi) {
  EXPECT_EQ(plat::SendMessage(W(), TMQ_MSG_POSITION, 0, 0), 0);
  EXPECT_EQ(Hmi(), (std::vector<std::string>{"position"}));
}

}  // namespace
}  // namespace startup_test

namespace startup_test {
namespace {

int g_controlType = 24;
int ControlType() { return g_controlType; }

TEST_F(ConfiguredWindow, ModalPollingReportsMovesOnlyToAFocusedSlider) {
  plat::HWND w = static_cast<plat::HWND>(window_);
  tmq_sys_StartupLinks()->currentControlType = &ControlType;
  TmqUiEvent e{};
  plat::PostMessage(w, plat::WM_MOUSEMOVE, 0, plat::MAKELPARAM(5, 6));
  EXPECT_EQ(tmq_sys_PollInput(&e), 0);  // not configured: dropped
  g_config[1205] = 10;
  plat::PostMessage(w, plat::WM_MOUSEMOVE, 0, plat::MAKELPARAM(5, 6));
  EXPECT_EQ(tmq_sys_PollInput(&e), 1);
  EXPECT_EQ(e.state, TMQ_EV_PRESS);
  EXPECT_EQ(e.x, 5);
  plat::PostMessage(w, plat::WM_MOUSEMOVE, 0, plat::MAKELPARAM(7, 6));
  plat::PostMessage(w, plat::WM_LBUTTONUP, 0, plat::MAKELPARAM(8, 6));
  // The move is used up by this poll, which returns 0 with the release still queued, so a second
  // poll is needed to fetch it.
  EXPECT_EQ(tmq_sys_PollInput(&e), 0);  // a release waits: the move is dropped
  EXPECT_EQ(tmq_sys_PollInput(&e), 1);
  EXPECT_EQ(e.state, TMQ_EV_RELEASE);
  // Type 24 counts as the slider; with another type in focus a move is dropped even though the
  // setting is on.
  g_controlType = 3;
  plat::PostMessage(w, plat::WM_MOUSEMOVE, 0, plat::MAKELPARAM(5, 6));
  EXPECT_EQ(tmq_sys_PollInput(&e), 0);
}

}  // namespace
}  // namespace startup_test

namespace startup_test {
namespace {

// The setting config.itineraries turns the user-data catalogue mode on with
// the six kinds' capacities; a value that is not six capacities of 0 to 1000,
// or all zeros, leaves the creation parameters as they were.
TEST(ItinerarySetting, SixCapacitiesTurnTheCatalogueModeOn) {
  const struct {
    const char* value;
    bool on;
    // Empty braces give six zeros, the same as tmq_hc_InitCreateParams leaves, so the refused
    // values are checked to have written nothing.
    int16_t capacities[6];
  } cases[] = {
      {"5,3,0,0,0,2", true, {5, 3, 0, 0, 0, 2}},
      {"0,0,0,0,0,1000", true, {0, 0, 0, 0, 0, 1000}},
      {"0,0,0,0,0,0", false, {}},
      {"5,3,3", false, {}},
      {"5,3,3,3,3,3,3", false, {}},
      {"5,-1,3,3,3,3", false, {}},
      {"5,3,3,3,3,1001", false, {}},
      {"five", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    plat::set_config_value("config.itineraries", c.value);
    TmqCreateParams p;
    tmq_hc_InitCreateParams(&p);
    // Kept to show that the catalogue flag is the one bit that may change.
    const uint32_t before = p.createFlags;
    tmq_sys_ApplyItinerarySetting(&p);
    EXPECT_EQ((p.createFlags & TMQ_CF_CATALOG_MODE) != 0, c.on);
    EXPECT_EQ(p.createFlags & ~TMQ_CF_CATALOG_MODE, before);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(p.itineraryCapacity[k], c.capacities[k]) << k;
  }
  // The value outlives the test, so it is taken back here. The call after it passes no parameter
  // block, which must be tolerated.
  plat::set_config_value("config.itineraries", nullptr);
  tmq_sys_ApplyItinerarySetting(nullptr);
}

}  // namespace
}  // namespace startup_test
