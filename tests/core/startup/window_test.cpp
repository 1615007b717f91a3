// The window procedure's routing, redraw coalescing and the message services,
// with real messages through the platform's queues.
#include <atomic>
#include <thread>

#include "core/port_api.h"
#include "core/startup/main_window.h"
#include "core/startup/map_input.h"
#include "core/startup/startup.h"
#include "platform/message.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "window_fixture.h"

namespace startup_test {
namespace {

using List = std::vector<std::string>;

std::vector<std::string>& Order() {
  static std::vector<std::string> o;
  return o;
}
int g_hook1Answer = 1;
intptr_t Hook1(TmqWnd, uint32_t m, uintptr_t, intptr_t) {
  Order().push_back("hook1 " + std::to_string(m));
  return g_hook1Answer;
}
intptr_t Hmi(TmqWnd, uint32_t m, uintptr_t, intptr_t) {
  Order().push_back("hmi " + std::to_string(m));
  return 1;
}
intptr_t Hook2(TmqWnd, uint32_t m, uintptr_t, intptr_t) {
  Order().push_back("hook2 " + std::to_string(m));
  return 1;
}
intptr_t Filter(TmqWnd, uint32_t m, uintptr_t, intptr_t, intptr_t previous) {
  Order().push_back("filter " + std::to_string(m) + " " + std::to_string(previous));
  return 1;
}

plat::HWND W(TmqWnd w) { return static_cast<plat::HWND>(w); }

class WindowRouting : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Order().clear();
    g_hook1Answer = 1;
    info_.hook1 = &Hook1;
    info_.hmiHandler = &Hmi;
    info_.hook2 = &Hook2;
    info_.inputFilter = &Filter;
  }
};

TEST_F(WindowRouting, KeysReachHooksFirstThenThePageManager) {
  plat::PostMessage(W(window_), plat::WM_KEYDOWN, plat::VK_UP, 0);
  Pump();
  EXPECT_EQ(Order(), (List{"hook1 256", "hmi 256", "hook2 256", "filter 256 1"}));
  EXPECT_EQ(Pm().calls, (List{"input k1 s1 key2"}));
}

TEST_F(WindowRouting, TouchBecomesPointerEventsWithCoordinates) {
  Pm().dispatchAnswer = 0;  // not consumed: the raw message follows
  plat::PostMessage(W(window_), plat::WM_LBUTTONDOWN, 0, plat::MAKELPARAM(120, 300));
  plat::PostMessage(W(window_), plat::WM_MOUSEMOVE, 0, plat::MAKELPARAM(125, 301));
  plat::PostMessage(W(window_), plat::WM_LBUTTONUP, 0, plat::MAKELPARAM(130, 302));
  Pump();
  EXPECT_EQ(Pm().calls, (List{"input k2 s1 120,300", "raw 513", "input k2 s3 125,301", "raw 512",
                              "input k2 s2 130,302", "raw 514"}));
}

TEST_F(WindowRouting, UnknownKeyHasIndexMinusOne) {
  plat::PostMessage(W(window_), plat::WM_KEYUP, plat::VK_F24, 0);
  plat::PostMessage(W(window_), plat::WM_KEYDOWN, 'Z', 0);
  Pump();
  EXPECT_EQ(Pm().calls, (List{"input k1 s2 key-1", "input k1 s1 key53"}));
}

TEST_F(WindowRouting, FirstHookTakingAMessageStopsTheRouting) {
  g_hook1Answer = 0;
  plat::PostMessage(W(window_), plat::WM_KEYDOWN, plat::VK_UP, 0);
  plat::InvalidateRect(W(window_), nullptr, false);
  Pump();
  EXPECT_TRUE(Pm().calls.empty());
  // Only the second hook and the filter still see it.
  EXPECT_EQ(Order(), (List{"hook1 256", "hook2 256", "filter 256 1", "hook1 15", "hook2 15",
                           "filter 15 1"}));
}

TEST_F(WindowRouting, PaintsAreCoalescedIntoOneRedraw) {
  for (int i = 0; i < 5; ++i) plat::InvalidateRect(W(window_), nullptr, false);
  Pump();
  EXPECT_EQ(Pm().calls, (List{"redraw0"}));
}

TEST_F(WindowRouting, QueuedRedrawRequestsGiveOneRedraw) {
  for (int i = 0; i < 10; ++i) plat::PostMessage(W(window_), TMQ_MSG_REDRAW, 0, 0);
  Pump();
  EXPECT_EQ(Pm().calls, (List{"redraw1"}));
  int redrawsSeen = 0;
  for (auto& o : Order())
    if (o == "hmi 1027") ++redrawsSeen;
  EXPECT_EQ(redrawsSeen, 1);
}

// A page manager that keeps pages: with a page open it draws and takes the
// input; with none open the window shows the start screen, which paints
// without the manager's redraw and gets what the manager leaves.
int g_topPage = 0;
void* TopPage() { return g_topPage ? &g_topPage : nullptr; }

TEST_F(WindowRouting, WithoutAnOpenPageTheStartScreenStandsInForThePages) {
  pm_.op[TMQ_PM_TOP_PAGE] = reinterpret_cast<TmqFn>(&TopPage);
  Pm().dispatchAnswer = 0;
  for (int open : {1, 0}) {
    SCOPED_TRACE(open);
    g_topPage = open;
    Pm().calls.clear();
    EXPECT_EQ(tmq_sys_ShowsStartScreen(), open == 0);
    plat::InvalidateRect(W(window_), nullptr, false);
    plat::PostMessage(W(window_), plat::WM_KEYDOWN, plat::VK_UP, 0);
    Pump();
    // The key reaches the manager either way; without a map the start screen
    // takes nothing.
    EXPECT_EQ(Pm().calls,
              open ? (List{"input k1 s1 key2", "raw 256", "redraw0"}) : (List{"input k1 s1 key2", "raw 256"}));
  }
  g_topPage = 0;
}

intptr_t SetsResult(TmqWnd, uint32_t m, uintptr_t, intptr_t) {
  if (m != TMQ_MSG_POSITION) return 1;
  tmq_sys_SetWndProcResult(4242);
  return 0;
}

TEST_F(WindowTest, HandlerResultIsTheWindowProcedureAnswer) {
  info_.hmiHandler = &SetsResult;
  EXPECT_EQ(plat::SendMessage(static_cast<plat::HWND>(window_), TMQ_MSG_POSITION, 0, 0), 4242);
  // Unhandled: the platform's default answer.
  EXPECT_EQ(plat::SendMessage(static_cast<plat::HWND>(window_), TMQ_WM_USER + 9, 0, 0), 0);
}

TEST_F(WindowTest, ClosingTheWindowEndsTheLoop) {
  plat::PostMessage(static_cast<plat::HWND>(window_), TMQ_MSG_REDRAW, 0, 0);
  plat::PostMessage(static_cast<plat::HWND>(window_), plat::WM_CLOSE, 0, 0);
  EXPECT_EQ(tmq_sys_RunMessageLoop(window_), 0);
  EXPECT_FALSE(plat::IsWindow(static_cast<plat::HWND>(window_)));
  EXPECT_EQ(Pm().calls, (List{"redraw1"}));
  window_ = nullptr;
}

// The GPS thread's new-fix message reaches the UI thread while it sits in a
// filtered PeekMessage loop (a key scroll of the map).
std::atomic<uint32_t> g_handlerThread{0};
intptr_t PositionHandler(TmqWnd, uint32_t m, uintptr_t, intptr_t) {
  if (m != TMQ_MSG_POSITION) return 1;
  g_handlerThread = plat::current_thread_id();
  tmq_sys_SetWndProcResult(77);
  return 0;
}
int g_browse = 1;
int GetBrowse() { return g_browse; }
int Center(int, int) { return 0; }
int32_t g_bounds[6] = {0, 0, 0, 0, 800, 480};
int32_t* View() { return g_bounds; }
int MapState(void*) { return 0; }
int Stamp(TmqPoint16* p) {
  p->x = 400;
  p->y = 240;
  return 0;
}

TEST_F(WindowTest, CrossThreadSendReachesAFilteredPeekLoop) {
  info_.hmiHandler = &PositionHandler;
  TmqHcMapApi* map = static_cast<TmqHcMapApi*>(tmq_hc_GetModule(tmq_hc_GetContext(), TMQ_ID_MAP));
  *tmq_sys_MapSlotRef(map, 12) = tmq_sys_AsProc(&GetBrowse);
  *tmq_sys_MapSlotRef(map, 62) = tmq_sys_AsProc(&Center);
  *tmq_sys_MapSlotRef(map, 60) = tmq_sys_AsProc(&Stamp);
  *tmq_sys_MapSlotRef(map, 61) = tmq_sys_AsProc(&View);
  *tmq_sys_MapSlotRef(map, 0) = tmq_sys_AsProc(&MapState);
  *tmq_sys_MapSlotRef(map, 1) = tmq_sys_AsProc(&MapState);
  tmq_sys_CopyMapApiToHost();
  TmqInputParams params{TMQ_IN_DEFAULT_FLAGS, 50, 0, 5, 350, 200, 10};
  tmq_sys_SetInputParams(&params);

  plat::HWND w = static_cast<plat::HWND>(window_);
  std::atomic<bool> sent{false};
  plat::LRESULT result = 0;
  std::thread gps([&] {
    plat::sleep_ms(100);  // the UI thread is inside the scroll loop by now
    sent = plat::SendMessageTimeout(w, TMQ_MSG_POSITION, 0, 0, plat::SMTO_NORMAL, 3500, &result);
    plat::PostMessage(w, plat::WM_KEYUP, plat::VK_RIGHT, 0);  // ends the scroll
  });
  TmqUiEvent press{};
  press.kind = TMQ_EV_KEY;
  press.state = TMQ_EV_PRESS;
  press.key = 5;
  EXPECT_EQ(tmq_sys_OnMapInput(&press), 1);  // returns once the key-up arrived
  gps.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(result, 77);
  EXPECT_EQ(g_handlerThread.load(), plat::current_thread_id());
  EXPECT_EQ(tmq_sys_IsDragActive(), 0);
}

}  // namespace
}  // namespace startup_test
