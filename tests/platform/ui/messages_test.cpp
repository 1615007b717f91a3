// Message queues inside one process: cross-thread sends into filtered loops,
// send time-outs, paint coalescing, timers on the fake clock, quit and the end
// of a loop bound to a destroyed window.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/ui.h"
#include "ui_test_support.h"

using namespace plat;

namespace {

struct Seen {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  uint32_t thread;
};

std::vector<Seen> g_seen;
std::mutex g_seen_mu;
std::atomic<int> g_paints{0};
RECT g_last_paint;

LRESULT CALLBACK_record(HWND h, UINT m, WPARAM w, LPARAM l) {
  {
    std::lock_guard<std::mutex> lock(g_seen_mu);
    g_seen.push_back({m, w, l, message_thread_id()});
  }
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    g_last_paint = ps.rcPaint;
    EndPaint(h, &ps);
    ++g_paints;
    return 0;
  }
  if (m == WM_USER + 6) return static_cast<LRESULT>(w * 2);
  return DefWindowProc(h, m, w, l);
}

class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_test::use_private_runtime();
    g_seen.clear();
    g_paints = 0;
    ASSERT_TRUE(ui_test::register_class(u"TestWindow", CALLBACK_record));
    hwnd_ = CreateWindow(u"TestWindow", u"Test", WS_VISIBLE, 0, 0, 100, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
    ValidateRect(hwnd_, nullptr);
  }
  size_t count(UINT msg) {
    std::lock_guard<std::mutex> lock(g_seen_mu);
    size_t n = 0;
    for (auto& s : g_seen) n += s.msg == msg;
    return n;
  }
  HWND hwnd_ = nullptr;
};

TEST_F(Messages, CrossThreadSendIsDeliveredInsideAFilteredPeekLoop) {
  const uint32_t ui_thread = message_thread_id();
  // A posted message outside the filter must stay queued throughout.
  ASSERT_TRUE(PostMessage(hwnd_, WM_USER + 3, 0, 0));
  std::atomic<bool> done{false};
  std::atomic<bool> ok{false};
  LRESULT result = 0;
  std::thread gps([&] {
    ok = SendMessageTimeout(hwnd_, WM_USER + 6, 21, 0, SMTO_NORMAL, 3500, &result);
    done = true;
  });
  // A long-press style loop: only pointer messages are taken.
  MSG m;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done && std::chrono::steady_clock::now() < end) {
    if (PeekMessage(&m, hwnd_, WM_LBUTTONDOWN, WM_LBUTTONUP, PM_REMOVE)) DispatchMessage(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  gps.join();
  ASSERT_TRUE(ok);
  EXPECT_EQ(result, 42);
  {
    std::lock_guard<std::mutex> lock(g_seen_mu);
    bool found = false;
    for (auto& s : g_seen)
      if (s.msg == WM_USER + 6) {
        found = true;
        EXPECT_EQ(s.thread, ui_thread) << "the window procedure must run on the window's thread";
      }
    EXPECT_TRUE(found);
  }
  EXPECT_TRUE(PeekMessage(&m, hwnd_, WM_USER + 3, WM_USER + 3, PM_REMOVE));
}

TEST_F(Messages, CrossThreadSendIsDeliveredWhileWaitingInGetMessage) {
  std::atomic<bool> ok{false};
  LRESULT result = 0;
  std::thread sender([&] {
    ok = SendMessageTimeout(hwnd_, WM_USER + 6, 5, 0, SMTO_NORMAL, 3000, &result);
    PostMessage(hwnd_, WM_USER + 9, 0, 0);
  });
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0)) {
    if (m.message == WM_USER + 9) break;
    DispatchMessage(&m);
  }
  sender.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(result, 10);
}

TEST_F(Messages, SendTimeoutExpiresAndTheStaleMessageIsNotDeliveredLater) {
  LRESULT result = 7;
  const auto start = std::chrono::steady_clock::now();
  bool ok = true;
  std::thread sender([&] { ok = SendMessageTimeout(hwnd_, WM_USER + 6, 1, 0, SMTO_NORMAL, 150, &result); });
  sender.join();  // this (the window's) thread never looked at its queue meanwhile
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(ok);
  EXPECT_EQ(result, 0);
  EXPECT_GE(waited, std::chrono::milliseconds(140));
  EXPECT_LT(waited, std::chrono::milliseconds(3000));
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  EXPECT_EQ(count(WM_USER + 6), 0u);
}

TEST_F(Messages, SendsBetweenTwoThreadsInBothDirectionsDoNotDeadlock) {
  // A second thread with its own window sends to ours while we send to it.
  std::atomic<HWND> other{nullptr};
  std::atomic<bool> stop{false};
  std::atomic<bool> other_ok{false};
  std::thread t([&] {
    HWND h = CreateWindow(u"TestWindow", u"Other", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    other = h;
    LRESULT r = 0;
    other_ok = SendMessageTimeout(hwnd_, WM_USER + 6, 100, 0, SMTO_NORMAL, 3000, &r) && r == 200;
    ui_test::pump_until([&] { return stop.load(); }, 5000);
    DestroyWindow(h);
  });
  while (!other) std::this_thread::yield();
  LRESULT r = 0;
  EXPECT_TRUE(SendMessageTimeout(other, WM_USER + 6, 4, 0, SMTO_NORMAL, 3000, &r));
  EXPECT_EQ(r, 8);
  ui_test::pump_until([&] { return other_ok.load(); }, 3000);
  stop = true;
  t.join();
  EXPECT_TRUE(other_ok);
}

TEST_F(Messages, InvalidationsCoalesceIntoOnePaintAfterPostedMessages) {
  PostMessage(hwnd_, WM_USER + 1, 0, 0);
  const RECT a{0, 0, 10, 10}, b{50, 20, 60, 30}, c{5, 40, 6, 45};
  for (int i = 0; i < 10; ++i) {
    InvalidateRect(hwnd_, &a, false);
    InvalidateRect(hwnd_, &b, false);
  }
  InvalidateRect(hwnd_, &c, true);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 1u) << "paint comes after posted messages";
  DispatchMessage(&m);
  int paints = 0;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_PAINT) ++paints;
    DispatchMessage(&m);
  }
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(g_paints.load(), 1);
  EXPECT_EQ(g_last_paint.left, 0);
  EXPECT_EQ(g_last_paint.top, 0);
  EXPECT_EQ(g_last_paint.right, 60);
  EXPECT_EQ(g_last_paint.bottom, 45);
  // An invalidation outside the client area gives nothing.
  const RECT outside{200, 200, 300, 300};
  InvalidateRect(hwnd_, &outside, false);
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

std::atomic<int> g_timer_proc_calls{0};
uintptr_t g_timer_proc_id = 0;
void timer_proc(HWND, UINT msg, uintptr_t id, uint32_t) {
  if (msg == WM_TIMER) {
    ++g_timer_proc_calls;
    g_timer_proc_id = id;
  }
}

TEST_F(Messages, TimersFollowTheFakeClock) {
  g_timer_proc_calls = 0;
  install_fake_clock(1000, 1700000000000, true);
  ASSERT_EQ(SetTimer(hwnd_, 7, 100, nullptr), 7u);
  const uintptr_t tid = SetTimer(nullptr, 0, 250, timer_proc);
  ASSERT_NE(tid, 0u);
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  fake_clock_advance(99);
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  fake_clock_advance(1);
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(m.hwnd, hwnd_);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) << "rearmed for the next 100 ms";
  fake_clock_advance(150);  // now 250 after start: both due
  int window_timers = 0;
  while (PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
    if (m.hwnd == hwnd_) ++window_timers;
    DispatchMessage(&m);
  }
  EXPECT_EQ(window_timers, 1);
  EXPECT_EQ(g_timer_proc_calls.load(), 1);
  EXPECT_EQ(g_timer_proc_id, tid);
  EXPECT_TRUE(KillTimer(hwnd_, 7));
  EXPECT_TRUE(KillTimer(nullptr, tid));
  fake_clock_advance(1000);
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_FALSE(KillTimer(hwnd_, 7));
  uninstall_fake_clock();
}

TEST_F(Messages, GetMessageWakesForATimerWhenAnotherThreadAdvancesTheFakeClock) {
  install_fake_clock(5000, 1700000000000, true);
  SetTimer(hwnd_, 3, 500, nullptr);
  std::thread clock([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    fake_clock_advance(500);
  });
  MSG m;
  ASSERT_TRUE(GetMessage(&m, nullptr, WM_TIMER, WM_TIMER));
  EXPECT_EQ(m.wParam, 3u);
  clock.join();
  uninstall_fake_clock();
}

TEST_F(Messages, QuitEndsGetMessageAfterEarlierPostsAndThreadMessagesArrive) {
  ASSERT_TRUE(PostThreadMessage(message_thread_id(), WM_USER + 50, 1, 2));
  PostQuitMessage(3);
  MSG m;
  ASSERT_EQ(GetMessage(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(m.message, WM_USER + 50u);
  EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), 0);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(Messages, LoopBoundToADestroyedWindowEnds) {
  PostMessage(hwnd_, WM_CLOSE, 0, 0);
  MSG m;
  int rounds = 0;
  while (GetMessage(&m, hwnd_, 0, 0) && rounds < 100) {
    DispatchMessage(&m);
    ++rounds;
  }
  EXPECT_LT(rounds, 100);
  EXPECT_FALSE(IsWindow(hwnd_));
  EXPECT_EQ(count(WM_DESTROY), 1u);
  // Posting to the dead handle fails instead of queuing.
  EXPECT_FALSE(PostMessage(hwnd_, WM_USER, 0, 0));
}

TEST_F(Messages, PeekWithoutRemovalLeavesTheMessageAndFiltersByRange) {
  PostMessage(hwnd_, WM_KEYDOWN, VK_RETURN, 0);
  PostMessage(hwnd_, WM_LBUTTONDOWN, 0, MAKELPARAM(10, 20));
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, hwnd_, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_LBUTTONDOWN);
  EXPECT_EQ(GET_X_LPARAM(m.lParam), 10);
  EXPECT_EQ(GET_Y_LPARAM(m.lParam), 20);
  ASSERT_TRUE(PeekMessage(&m, hwnd_, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_KEYDOWN);
  ASSERT_TRUE(PeekMessage(&m, hwnd_, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_LBUTTONDOWN);
  EXPECT_FALSE(PeekMessage(&m, hwnd_, 0, 0, PM_REMOVE));
}

TEST_F(Messages, AFullQueueRefusesFurtherPosts) {
  int accepted = 0;
  for (int i = 0; i < 10050; ++i) accepted += PostMessage(hwnd_, WM_USER + 20, i, 0) ? 1 : 0;
  EXPECT_EQ(accepted, 10000);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, hwnd_, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 0u) << "the oldest stays first";
  EXPECT_TRUE(PostMessage(hwnd_, WM_USER + 21, 0, 0)) << "room again after one was taken";
}

TEST_F(Messages, SendToAWindowWhoseThreadEndedFailsAtOnce) {
  std::atomic<HWND> h{nullptr};
  std::thread([&] {
    h = CreateWindow(u"TestWindow", u"Short", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }).join();
  LRESULT r = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(SendMessageTimeout(h, WM_USER + 6, 1, 0, SMTO_NORMAL, 2000, &r));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  // Nobody can answer for it any more: another thread may destroy it, and then
  // its class can go.
  const size_t destroyed_before = count(WM_DESTROY);
  EXPECT_TRUE(DestroyWindow(h));
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(count(WM_DESTROY), destroyed_before) << "its procedure is not run on a thread not its own";
  EXPECT_TRUE(DestroyWindow(hwnd_));
  EXPECT_TRUE(UnregisterClass(u"TestWindow", nullptr));
}

}  // namespace
