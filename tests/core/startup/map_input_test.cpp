// The map's touch and key interaction under the platform's fake clock, with
// real messages in the main window's queue.
#include <cstdlib>

#include "core/port_api.h"
#include "core/startup/map_input.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "window_fixture.h"

namespace startup_test {
namespace {

using List = std::vector<std::string>;

struct Timed {
  uint32_t at;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

struct MapLog {
  List calls;
  int browse = 1;
  uint32_t state = 0x1000 | 0x1;
  std::vector<uint32_t> stateSeenInLoop;
  int startVeto = 0;
  int gesture = 7;
  std::vector<Timed> script;
  uint32_t scriptStart = 0;
  plat::HWND window = nullptr;
};
MapLog& L() {
  static MapLog l;
  return l;
}

std::string P(const char* what, int a, int b) {
  return std::string(what) + " " + std::to_string(a) + "," + std::to_string(b);
}
int GetBrowse() { return L().browse; }
int SetBrowse(int v) {
  L().calls.push_back("browse " + std::to_string(v));
  L().browse = v;
  return 0;
}
int Center(int x, int y) {
  L().calls.push_back(P("center", x, y));
  L().stateSeenInLoop.push_back(L().state);
  return 0;
}
int Drag(int phase, int x, int y) {
  L().calls.push_back(P(("drag" + std::to_string(phase)).c_str(), x, y));
  return 0;
}
int Stamp(TmqPoint16* p) {
  p->x = 400;
  p->y = 240;
  return 0;
}
int32_t g_view[8] = {0, 0, 0, 0, 1000, 1000, 0, 0};
int32_t* View() { return g_view; }
// The state head's flags word; the map-state record must come back as read.
int GetState(void* head, void* record) {
  static_cast<uint32_t*>(head)[0] = L().state;
  static_cast<uint32_t*>(record)[0] = 0x5A;
  return 0;
}
int SetState(void* head, void* record) {
  L().state = static_cast<uint32_t*>(head)[0];
  return static_cast<uint32_t*>(record)[0] == 0x5A ? 0 : 5;
}
int Animate(const TmqPoint16*, const uint32_t*, int count, int (*)(void*), void*) {
  L().calls.push_back("animate " + std::to_string(count));
  return 0;
}
int Recognise(const TmqPoint16*, int count) {
  L().calls.push_back("recognise " + std::to_string(count));
  return L().gesture;
}
int TapHook(const TmqPoint16* p) {
  L().calls.push_back(P("tap", p->x, p->y));
  return 0;
}
int GestureHook(int, int, int g) {
  L().calls.push_back("gesture " + std::to_string(g));
  return 1;
}
int StartHook(int kind) {
  L().calls.push_back("start " + std::to_string(kind));
  return L().startVeto;
}
int EndHook(int, int, int, int) {
  L().calls.push_back("end");
  return 0;
}

// Posts the scripted messages that are due by the fake clock, then polls as the
// host does.
int ScriptPoll(TmqUiEvent* ev) {
  uint32_t now = plat::tick_count() - L().scriptStart;
  auto& s = L().script;
  while (!s.empty() && s.front().at <= now) {
    plat::PostMessage(L().window, s.front().message, s.front().wParam, s.front().lParam);
    s.erase(s.begin());
  }
  return tmq_sys_PollMapInput(ev);
}

uint32_t FakeTick() { return plat::tick_count(); }
void FakeSleep(uint32_t ms) { plat::sleep_ms(ms); }

class MapInput : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    L() = MapLog{};
    L().window = static_cast<plat::HWND>(window_);
    plat::install_fake_clock(5000, 0, true);
    TmqContext* c = tmq_hc_GetContext();
    TmqPortApi* port = static_cast<TmqPortApi*>(tmq_hc_GetModule(c, TMQ_ID_PORT));
    port->tickCount = &FakeTick;
    port->sleep = &FakeSleep;
    TmqHcMapApi* map = static_cast<TmqHcMapApi*>(tmq_hc_GetModule(c, TMQ_ID_MAP));
    auto set = [&](int slot, auto fn) { *tmq_sys_MapSlotRef(map, slot) = tmq_sys_AsProc(fn); };
    set(0, &GetState);
    set(1, &SetState);
    set(11, &SetBrowse);
    set(12, &GetBrowse);
    set(60, &Stamp);
    set(61, &View);
    set(62, &Center);
    set(63, &Drag);
    set(64, &Animate);
    static_cast<TmqGestureApi*>(tmq_hc_GetModule(c, TMQ_ID_GESTURE))->slot[0] = tmq_sys_AsProc(&Recognise);
    tmq_sys_CopyMapApiToHost();
    host_->input.pauseMs = 10;
    host_->poll = &ScriptPoll;
    TmqInputHooks hooks{};
    hooks.gesture = &GestureHook;
    hooks.start = &StartHook;
    hooks.end = &EndHook;
    tmq_sys_SetInputHooks(&hooks);
    L().scriptStart = plat::tick_count();
  }
  void TearDown() override {
    plat::uninstall_fake_clock();
    WindowTest::TearDown();
  }
  static TmqUiEvent Press(int x, int y) {
    TmqUiEvent e{};
    e.kind = TMQ_EV_POINTER;
    e.state = TMQ_EV_PRESS;
    e.x = static_cast<int16_t>(x);
    e.y = static_cast<int16_t>(y);
    return e;
  }
  static Timed Up(uint32_t at, int x, int y) { return {at, plat::WM_LBUTTONUP, 0, plat::MAKELPARAM(x, y)}; }
  static Timed Move(uint32_t at, int x, int y) {
    return {at, plat::WM_MOUSEMOVE, 0, plat::MAKELPARAM(x, y)};
  }
  // True when a message of that number waits for the page.
  bool Requeued(uint32_t message) {
    plat::MSG m;
    return plat::PeekMessage(&m, L().window, message, message, plat::PM_NOREMOVE);
  }
};

TEST_F(MapInput, QuickReleaseIsATap) {
  L().script = {Up(100, 100, 100)};
  TmqUiEvent e = Press(100, 100);
  EXPECT_EQ(tmq_sys_OnMapInput(&e), 1);
  EXPECT_EQ(L().calls, (List{"center 100,100"}));
  EXPECT_TRUE(Requeued(plat::WM_LBUTTONUP));  // the page still sees the release
}

TEST_F(MapInput, TapHookTakesOverTheTap) {
  TmqInputHooks hooks{};
  hooks.tap = &TapHook;
  tmq_sys_SetInputHooks(&hooks);
  L().script = {Up(340, 50, 60)};
  TmqUiEvent e = Press(50, 60);
  tmq_sys_OnMapInput(&e);
  EXPECT_EQ(L().calls, (List{"tap 50,60", "center 50,60"}));  // the hook answered 0: not taken
}

TEST_F(MapInput, LongHoldScrollsTowardThePointUntilRelease) {
  L().script = {Up(1000, 700, 250)};
  TmqUiEvent e = Press(700, 250);
  tmq_sys_OnMapInput(&e);
  ASSERT_GE(L().calls.size(), 4u);
  EXPECT_EQ(L().calls[0], "start 2");
  // 300 across and 10 down: horizontal only, the step growing by 10 up to 50.
  EXPECT_EQ(L().calls[1], "center 402,240");
  EXPECT_EQ(L().calls[2], "center 412,240");
  EXPECT_EQ(L().calls[3], "center 422,240");
  EXPECT_EQ(L().calls.back(), "end");
  EXPECT_EQ(host_->input.step, host_->input.maxStep);
  EXPECT_EQ(tmq_sys_IsDragActive(), 0);
  uint32_t elapsed = plat::tick_count() - L().scriptStart;
  EXPECT_GE(elapsed, 1000u);
  EXPECT_LT(elapsed, 1100u);
}

TEST_F(MapInput, HoldWithoutLongPressBitIsNeitherTapNorScroll) {
  host_->input.flags = TMQ_IN_DEFAULT_FLAGS & ~TMQ_IN_LONG_PRESS;
  L().script = {Up(1000, 700, 250)};
  TmqUiEvent e = Press(700, 250);
  tmq_sys_OnMapInput(&e);
  EXPECT_TRUE(L().calls.empty());
}

TEST_F(MapInput, TwentyPixelMoveStartsAStrokeThatTheMapFollows) {
  L().script = {Move(20, 105, 100), Move(40, 120, 100)};
  TmqUiEvent e = Press(100, 100);
  tmq_sys_OnMapInput(&e);
  EXPECT_EQ(L().calls, (List{"start 16", "drag1 100,100"}));
  EXPECT_EQ(host_->input.mode, TMQ_MODE_STROKE);
  EXPECT_EQ(tmq_sys_IsDragActive(), 1);
  TmqUiEvent move = e;
  move.state = TMQ_EV_MOVE;
  move.x = 150;
  tmq_sys_OnMapInput(&move);
  TmqUiEvent up = move;
  up.state = TMQ_EV_RELEASE;
  up.x = 180;
  tmq_sys_OnMapInput(&up);
  EXPECT_EQ(L().calls, (List{"start 16", "drag1 100,100", "drag2 150,100", "drag0 180,100",
                             "animate 5", "end"}));
  EXPECT_EQ(tmq_sys_IsDragActive(), 0);
}

TEST_F(MapInput, StartHookVetoLeavesTheMapUntouched) {
  L().startVeto = 1;
  L().script = {Move(20, 130, 100)};
  TmqUiEvent e = Press(100, 100);
  tmq_sys_OnMapInput(&e);
  EXPECT_EQ(L().calls, (List{"start 16"}));
  EXPECT_EQ(tmq_sys_IsDragActive(), 0);
}

// A long press on a map that follows the vehicle browses it from the pressed
// point: the map is centred there, so the point lies under the browse cursor.
TEST_F(MapInput, FollowModePressHeldStillBrowsesFromThePressedPoint) {
  L().browse = 0;
  L().script = {Up(900, 100, 120)};
  TmqUiEvent e = Press(100, 120);
  tmq_sys_OnMapInput(&e);
  EXPECT_EQ(L().calls, (List{"browse 1", "center 100,120"}));
  EXPECT_LT(plat::tick_count() - L().scriptStart, 300u);  // decided after the 200 ms wait
}

// The no-scroll hook hears of the browse mode before the map switches (the map
// page opens its browse page there); a hook that takes it over keeps the map
// where it is.
int NoScrollHook() {
  L().calls.push_back("no-scroll");
  return 0;
}
int NoScrollTakenHook() {
  L().calls.push_back("no-scroll taken");
  return 1;
}
TEST_F(MapInput, NoScrollHookComesFirstAndMayKeepTheMap) {
  struct Case {
    int (*hook)();
    List calls;
  };
  const Case cases[] = {
      {&NoScrollHook, {"no-scroll", "browse 1", "center 650,300"}},
      {&NoScrollTakenHook, {"no-scroll taken"}},
  };
  for (const Case& c : cases) {
    L().calls.clear();
    L().browse = 0;
    TmqInputHooks hooks{};
    hooks.noScroll = c.hook;
    tmq_sys_SetInputHooks(&hooks);
    L().scriptStart = plat::tick_count();
    L().script = {Up(900, 650, 300)};
    TmqUiEvent e = Press(650, 300);
    tmq_sys_OnMapInput(&e);
    EXPECT_EQ(L().calls, c.calls);
  }
}

// A stroke on a map that follows the vehicle drags it: the map is browsed from
// the stroke's start, and the page hears of the browse mode (its no-scroll
// hook, which opens its browse page) once the finger is lifted.
TEST_F(MapInput, FollowModeStrokeBrowsesTheMapAndTellsThePageAtTheEnd) {
  L().browse = 0;
  TmqInputHooks hooks{};
  hooks.noScroll = &NoScrollHook;
  hooks.start = &StartHook;
  hooks.end = &EndHook;
  tmq_sys_SetInputHooks(&hooks);
  L().script = {Move(20, 105, 100), Move(40, 125, 100)};
  TmqUiEvent e = Press(100, 100);
  tmq_sys_OnMapInput(&e);
  EXPECT_EQ(L().calls, (List{"start 16", "browse 1", "drag1 100,100"}));
  TmqUiEvent move = e;
  move.state = TMQ_EV_MOVE;
  move.x = 300;
  tmq_sys_OnMapInput(&move);
  TmqUiEvent up = move;
  up.state = TMQ_EV_RELEASE;
  tmq_sys_OnMapInput(&up);
  EXPECT_EQ(L().calls, (List{"start 16", "browse 1", "drag1 100,100", "drag2 300,100", "drag0 300,100",
                             "animate 1", "end", "no-scroll"}));
  // A second stroke, now browsing, asks nothing of the page.
  L().calls.clear();
  L().scriptStart = plat::tick_count();
  L().script = {Move(20, 130, 100)};
  tmq_sys_OnMapInput(&e);
  tmq_sys_OnMapInput(&up);
  EXPECT_EQ(L().calls, (List{"start 16", "drag1 100,100", "drag0 300,100", "animate 3", "end"}));
}

TEST_F(MapInput, FollowModeSwipeIsAGesture) {
  L().browse = 0;
  host_->input.flags = TMQ_IN_GESTURE;  // gestures only: no stroke
  L().script = {Move(20, 110, 100), Move(40, 130, 100), Move(60, 160, 102), Up(80, 170, 102)};
  TmqUiEvent e = Press(100, 100);
  tmq_sys_OnMapInput(&e);
  EXPECT_EQ(L().calls, (List{"recognise 5", "gesture 7"}));
}

TEST_F(MapInput, FollowModeQuickTapDoesNothing) {
  L().browse = 0;
  L().script = {Up(60, 100, 100)};
  TmqUiEvent e = Press(100, 100);
  tmq_sys_OnMapInput(&e);
  EXPECT_TRUE(L().calls.empty());
}

TEST_F(MapInput, HeldArrowKeyScrollsUntilKeyUp) {
  L().script = {{300, plat::WM_KEYUP, plat::VK_DOWN, 0}};
  TmqUiEvent e{};
  e.kind = TMQ_EV_KEY;
  e.state = TMQ_EV_PRESS;
  e.key = 3;  // down
  tmq_sys_OnMapInput(&e);
  ASSERT_GE(L().calls.size(), 3u);
  EXPECT_EQ(L().calls[0], "start 2");
  EXPECT_EQ(L().calls[1], "center 400,242");
  EXPECT_EQ(L().calls[2], "center 400,252");
  // The map-state bit is cleared while scrolling and back afterwards.
  for (uint32_t s : L().stateSeenInLoop) EXPECT_EQ(s & 0x1000, 0u);
  EXPECT_EQ(L().state, 0x1001u);
  EXPECT_TRUE(Requeued(plat::WM_KEYUP));
  EXPECT_EQ(L().calls.back(), "end");
}

TEST_F(MapInput, ArrowKeyInFollowModeOnlySwitchesToBrowsing) {
  L().browse = 0;
  TmqUiEvent e{};
  e.kind = TMQ_EV_KEY;
  e.state = TMQ_EV_PRESS;
  e.key = 2;
  tmq_sys_OnMapInput(&e);
  EXPECT_EQ(L().calls, (List{"browse 1"}));
}

TEST_F(MapInput, StopBitEndsAKeyScroll) {
  tmq_sys_SetInputStop(0x2);
  TmqUiEvent e{};
  e.kind = TMQ_EV_KEY;
  e.state = TMQ_EV_PRESS;
  e.key = 5;
  tmq_sys_OnMapInput(&e);
  EXPECT_EQ(L().calls, (List{"start 2", "end"}));
}

TEST(MapInputPieces, PointerScrollKeepsNearlyStraightDirectionsStraight) {
  struct Case {
    TmqPoint16 cur, target;
    TmqPoint16 expect;
  } cases[] = {
      {{0, 0}, {30, 5}, {10, 0}},     // 30 >= 3 x 5: horizontal only
      {{0, 0}, {5, 30}, {0, 10}},     // vertical only
      {{0, 0}, {20, 10}, {10, 10}},   // both axes
      {{0, 0}, {-20, -10}, {-10, -10}},
      {{5, 5}, {5, 5}, {5, 5}},       // nowhere to go
      {{0, 0}, {0, 40}, {0, 10}},
  };
  for (const Case& c : cases) {
    TmqPoint16 p = tmq_sys_PointerScrollDelta(c.cur, c.target, 10);
    EXPECT_EQ(p.x, c.expect.x) << c.target.x << "," << c.target.y;
    EXPECT_EQ(p.y, c.expect.y) << c.target.x << "," << c.target.y;
  }
}

TEST(MapInputPieces, ClampKeepsTheCentreInsideTheBounds) {
  int32_t view[6] = {0, 0, 10, 20, 100, 200};
  TmqPoint16 p = tmq_sys_ClampToBounds({5, 500}, view);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 200);
}

TEST_F(MapInput, TrackKeepsTheLast512PointsAndStrokeStopsAt1024) {
  for (int i = 0; i < 600; ++i) tmq_sys_AddTrackPoint(host_, {static_cast<int16_t>(i), 0});
  EXPECT_EQ(host_->input.trackCount, 512);
  EXPECT_EQ(host_->input.trackPoints[0].x, 88);
  EXPECT_EQ(host_->input.trackPoints[511].x, 599);
  tmq_sys_AddTrackPoint(host_, {599, 0});  // same as the last: skipped
  EXPECT_EQ(host_->input.trackPoints[511].x, 599);

  host_->input.strokeCount = 0;
  bool moved = false;
  for (int i = 0; i < 1100; ++i) {
    TmqUiEvent e = Press(i % 2 ? 1 : 0, i);
    tmq_sys_CaptureStroke(host_, &e, &moved);
  }
  EXPECT_EQ(host_->input.strokeCount, 1024);
  EXPECT_EQ(host_->input.strokePoints[1023].y, 1023);
}

}  // namespace
}  // namespace startup_test
