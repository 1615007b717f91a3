// The selector: buttons, the written record, the card probe and the restart of
// the navigation program.
#include "scheme/hwpicker.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "scheme/scheme_id.h"
#include "scheme_fixture.h"

namespace {

using scheme_test::SchemeUnit;

// Fixture for the selector tests. The selector keeps its state in one process-wide record, so the
// fixture resets it before and after each test and gives each test its own event name. Message
// boxes are recorded instead of shown. A test opens the window, sends it mouse or device messages
// and then reads the result from three places: the shared state, the record file and the named
// close event.
class Hwpicker : public SchemeUnit {
 protected:
  // The base set-up comes first because it creates root_ and initialises the platform layer, which
  // the calls after it rely on.
  void SetUp() override {
    SchemeUnit::SetUp();
    Hwpicker_ResetState();
    plat::msgbox_set_headless(true);
    plat::msgbox_clear_records();
    event_ = Unique("CLOSE_EVENT");
    HwpickerState& s = Hwpicker_State();
    // The name lives in a member, so the pointer handed over stays valid for the whole test.
    s.eventName = event_.c_str();
    s.windowRetryMs = 0;
    s.windowShowDelayMs = 0;
  }
  // The state is reset while the unit's folder still exists; the base class then deletes that
  // folder.
  void TearDown() override {
    Hwpicker_ResetState();
    SchemeUnit::TearDown();
  }
  // The selector's window, its folder pointed at this unit's resource folder.
  plat::HWND Open() {
    // The folder is set after the window is created, so a test that wants another folder must
    // change it after Open().
    plat::HWND w = Hwpicker_CreateWindow(nullptr);
    Hwpicker_State().ownFolder = root_ + "/NaviResFile";
    return w;
  }
  static plat::LPARAM At(int x, int y) { return plat::MAKELPARAM(x, y); }
  // Sends the press and the release as two separate messages, so they can land on different
  // buttons. Callers check the outcome straight after, without running a message loop.
  void Tap(plat::HWND w, int x0, int y0, int x1, int y1) {
    plat::SendMessage(w, plat::WM_LBUTTONDOWN, 0, At(x0, y0));
    plat::SendMessage(w, plat::WM_LBUTTONUP, 0, At(x1, y1));
  }
  // Gives the scheme name in the record, or an empty string when no valid record can be read.
  // Tests therefore also use an empty result to mean "not written yet".
  std::string Scheme() {
    char name[16] = {};
    return Colvex_ReadSysInfo(SysInfoPath().c_str(), name) == 1 ? name : "";
  }
  std::string event_;
};

// The whole command line must match, in either case: one trailing space is enough to refuse it,
// and null counts as no command. The program path is cut where the NaviResFile part begins, not at
// the last separator, so "/x/NaviResFile/sub" still gives "/x/Varnoth.exe".
TEST_F(Hwpicker, OnlyTheCommandLineZmtNaviInitAsksForARestart) {
  EXPECT_TRUE(Hwpicker_IsRestartCommand("ZMT_NAVI_INIT"));
  EXPECT_TRUE(Hwpicker_IsRestartCommand("zmt_navi_init"));
  EXPECT_FALSE(Hwpicker_IsRestartCommand("ZMT_NAVI_INIT "));
  EXPECT_FALSE(Hwpicker_IsRestartCommand(""));
  EXPECT_FALSE(Hwpicker_IsRestartCommand(nullptr));
  EXPECT_EQ(Hwpicker_NavigationProgram("\\SDMEM\\NaviResFile"), "\\SDMEM\\Varnoth.exe");
  EXPECT_EQ(Hwpicker_NavigationProgram("/x/NaviResFile/sub"), "/x/Varnoth.exe");
}

// The column x = 400 is tapped at y = 130, 200, 300 and 384 to reach buttons 0 to 3. Two more taps
// near opposite corners of button 0 check its extent.
TEST_F(Hwpicker, ATapOnAButtonWritesItsSchemeAndEndsTheSelector) {
  struct Case {
    int x, y;
    const char* scheme;
  } cases[] = {
      {400, 130, "D001G002"}, {101, 102, "D001G002"}, {697, 164, "D001G002"},  // edges belong to the button
      {400, 200, "D002G003"}, {400, 300, "D003G004"}, {400, 384, "D004G005"},
  };
  for (const Case& c : cases) {
    // The reset comes first in each round, and the event name and retry time are set again after
    // it.
    Hwpicker_ResetState();
    Hwpicker_State().eventName = event_.c_str();
    Hwpicker_State().windowRetryMs = 0;
    // The test creates the event, unsignalled, before the selector can end, and holds its own
    // handle so that the signal is still there to be read afterwards.
    plat::Handle close = plat::create_event(false, false, event_.c_str());
    plat::HWND w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Hwpicker_State().count, 4);
    Tap(w, c.x, c.y, c.x, c.y);
    EXPECT_EQ(Scheme(), c.scheme) << c.x << "," << c.y;
    // A record is 18 bytes: a two-byte kind, here 0, then a 16-byte name field padded with zeros.
    EXPECT_EQ(ReadBytes(SysInfoPath()).size(), 18u);
    EXPECT_EQ(ReadBytes(SysInfoPath())[0], 0);
    EXPECT_FALSE(plat::IsWindow(w));
    EXPECT_EQ(plat::wait(close, 0), plat::kWaitObject0) << "the selector sets the event as it ends";
    plat::close_handle(close);
    // The first three cases expect the same scheme, so a record left from the round before would
    // hide a tap that wrote nothing.
    std::remove(SysInfoPath().c_str());
  }
}

// Follows the button states: 0 is idle, 1 is held down, 2 is the button last pressed and let go.
// Pressing button 0 and releasing over button 1 leaves 0 in state 2 and 1 in state 0; the next
// press, on button 2, puts button 0 back to 0.
TEST_F(Hwpicker, PressingOneButtonAndReleasingElsewhereChoosesNothing) {
  plat::HWND w = Open();
  ASSERT_NE(w, nullptr);
  plat::SendMessage(w, plat::WM_LBUTTONDOWN, 0, At(400, 130));
  EXPECT_EQ(Hwpicker_State().buttons[0].state, 1);
  plat::SendMessage(w, plat::WM_LBUTTONUP, 0, At(400, 200));  // on button 1
  EXPECT_EQ(Hwpicker_State().buttons[0].state, 2);
  EXPECT_EQ(Hwpicker_State().buttons[1].state, 0);
  Tap(w, 400, 300, 10, 10);  // outside every button
  EXPECT_EQ(Hwpicker_State().buttons[2].state, 2);
  EXPECT_EQ(Hwpicker_State().buttons[0].state, 0);
  plat::SendMessage(w, plat::WM_LBUTTONDOWN, 0, At(50, 50));  // outside: nothing changes
  EXPECT_EQ(Hwpicker_State().buttons[2].state, 2);
  EXPECT_FALSE(Exists(SysInfoPath()));
  EXPECT_TRUE(plat::IsWindow(w));
  // Closing without a choice sets the event and writes nothing.
  plat::Handle close = plat::create_event(false, false, event_.c_str());
  plat::SendMessage(w, plat::WM_CLOSE, 0, 0);
  EXPECT_FALSE(plat::IsWindow(w));
  EXPECT_EQ(plat::wait(close, 0), plat::kWaitObject0);
  EXPECT_FALSE(Exists(SysInfoPath()));
  plat::close_handle(close);
}

// The folder does not exist, so writing the record fails. That must give exactly one message box
// and leave the window usable: once the folder is put right, a second tap on the same window
// succeeds.
TEST_F(Hwpicker, AFileThatCannotBeWrittenKeepsTheSelectorOpen) {
  plat::HWND w = Open();
  Hwpicker_State().ownFolder = root_ + "/missing";
  Tap(w, 400, 130, 400, 130);
  EXPECT_TRUE(plat::IsWindow(w));
  const auto boxes = plat::msgbox_records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"无法保存方案号文件!");
  EXPECT_EQ(boxes[0].caption, u"ERROR_TIP");
  Hwpicker_State().ownFolder = root_ + "/NaviResFile";
  Tap(w, 400, 130, 400, 130);  // the user may tap again
  EXPECT_EQ(Scheme(), "D001G002");
}

// The window procedure is a plain function and cannot carry test data, so the message number and
// the received values are globals. The check against 0 keeps messages numbered 0 from being
// counted before the real number is registered.
plat::UINT g_net_message = 0;
std::vector<plat::WPARAM> g_net_posts;
plat::LRESULT NavigationProc(plat::HWND h, plat::UINT m, plat::WPARAM wp, plat::LPARAM lp) {
  if (m == g_net_message && g_net_message != 0) g_net_posts.push_back(wp);
  return plat::DefWindowProc(h, m, wp, lp);
}

TEST_F(Hwpicker, TheSecondChoiceShowsTheNavigationWindowAndTellsItOfTheNetEdition) {
  plat::WNDCLASS wc;
  wc.lpfnWndProc = &NavigationProc;
  wc.lpszClassName = u"QUELVARD_NAVIGATION";
  ASSERT_NE(plat::RegisterClass(&wc), 0);
  plat::HWND nav =
      plat::CreateWindow(u"QUELVARD_NAVIGATION", u"Varnoth", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nav, nullptr);
  g_net_message = plat::RegisterWindowMessage(u"KVX_NAVI_NET");
  for (int choice : {0, 1}) {
    g_net_posts.clear();
    Hwpicker_ResetState();
    Hwpicker_State().eventName = event_.c_str();
    plat::HWND w = Open();
    Tap(w, 400, choice == 0 ? 130 : 200, 400, choice == 0 ? 130 : 200);
    plat::MSG msg;
    // The notice is posted, not sent, so it reaches NavigationProc only when the queue is drained.
    // A quit message is skipped so that it does not stop the draining.
    while (plat::PeekMessage(&msg, nullptr, 0, 0, 1)) {
      if (msg.message == plat::WM_QUIT) continue;
      plat::DispatchMessage(&msg);
    }
    EXPECT_TRUE(plat::IsWindowVisible(nav));
    EXPECT_EQ(g_net_posts, choice == 1 ? std::vector<plat::WPARAM>{1} : std::vector<plat::WPARAM>{}) << choice;
    // Hidden again, so that the next round proves its own choice shows the window.
    plat::ShowWindow(nav, 0);
  }
  plat::DestroyWindow(nav);
}

// The second start is given the restart command on purpose: the restart flag must stay false,
// which shows that an open selector is found before the command takes effect.
TEST_F(Hwpicker, ASecondStartBringsTheOpenSelectorForwardAndEnds) {
  plat::HWND w = Open();
  ASSERT_NE(w, nullptr);
  plat::HWND before = Hwpicker_State().window;
  EXPECT_EQ(Hwpicker_WinMain(nullptr, "ZMT_NAVI_INIT"), 0);
  EXPECT_EQ(plat::GetForegroundWindow(), w);
  EXPECT_EQ(Hwpicker_State().window, before);
  EXPECT_FALSE(Hwpicker_State().restart) << "the second start changes nothing";
  EXPECT_TRUE(plat::IsWindow(w));
}

// The probe answers 0 for a folder it can use and 1 for one that is gone, and the counter rises in
// both cases. A removal notice closes the window only if the folder is really missing, and that
// closing writes no record.
TEST_F(Hwpicker, TheCardProbeCountsAndLeavesNoFileBehind) {
  const std::string folder = root_ + "/NaviResFile";
  EXPECT_EQ(Hwpicker_ProbeCard(folder), 0);
  EXPECT_EQ(Hwpicker_State().probeCounter, 1);
  EXPECT_FALSE(Exists(folder + "/emptyFile_1.txt"));
  EXPECT_EQ(Hwpicker_ProbeCard(root_ + "/gone"), 1);
  EXPECT_EQ(Hwpicker_State().probeCounter, 2);
  // A removal notice while the card is there changes nothing else.
  plat::HWND w = Open();
  plat::SendMessage(w, HWPICKER_WM_DEVICECHANGE, HWPICKER_DEVICE_REMOVE_COMPLETE, 0);
  EXPECT_TRUE(plat::IsWindow(w));
  Hwpicker_State().ownFolder = root_ + "/gone";
  plat::SendMessage(w, HWPICKER_WM_DEVICECHANGE, 0x8000, 0);  // other device events are ignored
  EXPECT_TRUE(plat::IsWindow(w));
  plat::SendMessage(w, HWPICKER_WM_DEVICECHANGE, HWPICKER_DEVICE_REMOVE_COMPLETE, 0);
  EXPECT_FALSE(plat::IsWindow(w));
  EXPECT_FALSE(Exists(SysInfoPath()));
}

// The restart: a stand-in navigation program of this unit runs until released;
// the selector waits for it to end and starts it again.
class HwpickerRestart : public Hwpicker {
 protected:
  void SetUp() override {
    Hwpicker::SetUp();
    log_ = root_ + "/nav.log";
    setenv("NAVI_FAKE_NAV_LOG", log_.c_str(), 1);
    std::ifstream src(FAKE_NAVIGATION, std::ios::binary);
    // The temporary stream closes at the end of this statement. The copy must be complete and
    // closed before it is run, as Linux refuses to execute a file still open for writing.
    std::ofstream(root_ + "/Varnoth", std::ios::binary) << src.rdbuf();
    chmod((root_ + "/Varnoth").c_str(), 0700);
    Hwpicker_State().ownFolder = root_ + "/NaviResFile";
  }
  std::vector<std::string> Log() {
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // Waits for the log to hold n lines (the programs run on their own).
  std::vector<std::string> LogOf(size_t n) {
    // Gives up after 5000 rounds of 2 ms, about ten seconds, and returns whatever is there, so a
    // failure shows the actual lines instead of hanging.
    for (int i = 0; i < 5000 && Log().size() < n; ++i) plat::sleep_ms(2);
    return Log();
  }
  // Returns only once "start hold" is logged, so the program is known to be running before the
  // test goes on.
  plat::Handle StartHeld() {
    plat::Handle p = plat::process_start((root_ + "/Varnoth").c_str(), {"hold"});
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(LogOf(1), std::vector<std::string>{"start hold"});
    return p;
  }
  // The release file stays in place, but a program started without "hold" never looks for it.
  void Release() { std::ofstream(log_ + ".release") << "go"; }
  std::string log_;
};

// Hwpicker_ApplyChoice blocks until the held program ends, so it runs on its own thread while the
// test releases that program. The order of the four log lines is the proof: "end" of the first run
// comes before "start" of the second.
TEST_F(HwpickerRestart, TheRunningNavigationProgramEndsBeforeItIsStartedAgain) {
  plat::Handle held = StartHeld();
  Hwpicker_State().restart = true;
  std::thread choice([] { Hwpicker_ApplyChoice(3); });
  // The record is written before the selector waits.
  for (int i = 0; i < 5000 && Scheme().empty(); ++i) plat::sleep_ms(2);
  EXPECT_EQ(Scheme(), "D004G005");
  Release();
  choice.join();
  EXPECT_EQ(plat::wait(held, plat::kInfinite), plat::kWaitObject0);
  plat::close_handle(held);
  // Nothing here holds a handle to the second run, so its lines are awaited through the log.
  EXPECT_EQ(LogOf(4), (std::vector<std::string>{"start hold", "end", "start", "end"}));
}

// With restart left unset the choice is applied on the test's own thread and must return while the
// program is still held; waiting for it here would never end.
TEST_F(HwpickerRestart, WithoutTheRestartCommandTheNavigationProgramIsLeftAlone) {
  plat::Handle held = StartHeld();
  Hwpicker_ApplyChoice(0);
  EXPECT_EQ(Scheme(), "D001G002");
  EXPECT_EQ(Log(), std::vector<std::string>{"start hold"});
  Release();
  EXPECT_EQ(plat::wait(held, plat::kInfinite), plat::kWaitObject0);
  plat::close_handle(held);
  // The held program has ended by now, so the log is complete, and a third line would mean a
  // second start.
  EXPECT_EQ(Log(), (std::vector<std::string>{"start hold", "end"}));
}

}  // namespace
