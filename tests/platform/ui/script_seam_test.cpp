// The scripted-run seam: the journal's JSON lines, calls run on a window's own
// thread, and touches fed in as the touch screen delivers them.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/script.h"
#include "platform/ui.h"
#include "ui_test_support.h"

using namespace plat;

namespace {

std::string read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct Touch {
  UINT msg;
  int x, y;
};
std::mutex g_mu;
std::vector<Touch> g_touches;

LRESULT CALLBACK_touch(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_MOUSEMOVE) {
    std::lock_guard<std::mutex> lock(g_mu);
    g_touches.push_back({m, GET_X_LPARAM(l), GET_Y_LPARAM(l)});
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

class ScriptSeam : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_ = ui_test::use_private_runtime();
    g_touches.clear();
    ASSERT_TRUE(ui_test::register_class(u"SeamWindow", CALLBACK_touch));
  }
  void TearDown() override { journal_stop(); }
  std::string runtime_;
};

TEST(ScriptJournal, QuotesTextAsJsonStrings) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"A1", "\"A1\""},
      {"say \"turn\"", "\"say \\\"turn\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"two\nlines\r\tend", "\"two\\nlines\\r\\tend\""},
      {std::string("bell\x07", 5), "\"bell\\u0007\""},
      {"\xe6\xb2\x99\xe7\x94\xb0", "\"\xe6\xb2\x99\xe7\x94\xb0\""},  // UTF-8 passes as it is
  };
  for (const auto& c : cases) EXPECT_EQ(json_quote(c.in), c.out) << c.in;
  EXPECT_EQ(json_quote(std::u16string(u"\u6c99\u7530 \"x\"")), "\"\xe6\xb2\x99\xe7\x94\xb0 \\\"x\\\"\"");
}

TEST_F(ScriptSeam, JournalWritesOneObjectALineWithTheTimeAndKind) {
  const std::string path = runtime_ + "/journal.jsonl";
  EXPECT_FALSE(journal_active());
  journal_event("touch", "\"x\":1");  // not kept: no journal yet
  ASSERT_TRUE(journal_start(path.c_str()));
  EXPECT_TRUE(journal_active());
  journal_event("page_open", "\"page\":" + json_quote("W"));
  journal_event("prompt", "\"text\":" + json_quote("say \"left\"\n"));
  journal_event("quit", "");
  const std::vector<JournalEvent> events = journal_events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, "page_open");
  EXPECT_EQ(events[2].fields, "");
  EXPECT_LE(events[0].t, events[2].t);
  EXPECT_EQ(journal_events(2).size(), 1u);
  EXPECT_TRUE(journal_events(5).empty());
  // Each line is flushed as it is written.
  std::istringstream lines(read_all(path));
  std::vector<std::string> got;
  for (std::string l; std::getline(lines, l);) got.push_back(l);
  ASSERT_EQ(got.size(), 3u);
  const std::string t0 = std::to_string(events[0].t), t1 = std::to_string(events[1].t), t2 = std::to_string(events[2].t);
  EXPECT_EQ(got[0], "{\"t\":" + t0 + ",\"kind\":\"page_open\",\"page\":\"W\"}");
  EXPECT_EQ(got[1], "{\"t\":" + t1 + ",\"kind\":\"prompt\",\"text\":\"say \\\"left\\\"\\n\"}");
  EXPECT_EQ(got[2], "{\"t\":" + t2 + ",\"kind\":\"quit\"}");
  // A new start clears what was kept.
  ASSERT_TRUE(journal_start(""));
  EXPECT_TRUE(journal_events().empty());
  journal_stop();
  journal_event("touch", "");
  EXPECT_TRUE(journal_events().empty());
}

TEST_F(ScriptSeam, JournalEventsFromManyThreadsAreWholeLines) {
  const std::string path = runtime_ + "/many.jsonl";
  ASSERT_TRUE(journal_start(path.c_str()));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) journal_event("touch", "\"x\":" + std::to_string(t * 1000 + i));
    });
  for (auto& t : threads) t.join();
  journal_stop();
  std::istringstream lines(read_all(path));
  int n = 0;
  for (std::string l; std::getline(lines, l); ++n) {
    ASSERT_EQ(l.rfind("{\"t\":", 0), 0u) << l;
    ASSERT_NE(l.find(",\"kind\":\"touch\",\"x\":"), std::string::npos) << l;
    ASSERT_EQ(l.back(), '}') << l;
  }
  EXPECT_EQ(n, 800);
}

TEST_F(ScriptSeam, CallRunsOnTheThreadThatOwnsTheWindow) {
  std::atomic<HWND> window{nullptr};
  std::atomic<uint32_t> owner{0};
  std::atomic<bool> stop{false};
  std::thread ui([&] {
    HWND h = CreateWindow(u"SeamWindow", u"Engine", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    owner = message_thread_id();
    window = h;
    ui_test::pump_until([&] { return stop.load(); }, 10000);
    DestroyWindow(h);
  });
  while (!window) std::this_thread::yield();
  struct Ctx {
    uint32_t ran_on = 0;
    int value = 0;
  } ctx;
  ASSERT_TRUE(call_on_window_thread(window, [](void* p) {
    auto* c = static_cast<Ctx*>(p);
    c->ran_on = message_thread_id();
    c->value = 42;
  }, &ctx));
  // The call has finished when it returns.
  EXPECT_EQ(ctx.value, 42);
  EXPECT_EQ(ctx.ran_on, owner.load());
  EXPECT_NE(ctx.ran_on, message_thread_id());
  // The window procedure never sees the call.
  {
    std::lock_guard<std::mutex> lock(g_mu);
    EXPECT_TRUE(g_touches.empty());
  }
  stop = true;
  ui.join();
  // The window is gone: the call fails and does not run.
  ctx.value = 0;
  EXPECT_FALSE(call_on_window_thread(window, [](void* p) { static_cast<Ctx*>(p)->value = 1; }, &ctx));
  EXPECT_EQ(ctx.value, 0);
  EXPECT_FALSE(call_on_window_thread(nullptr, [](void*) {}, nullptr));
}

TEST_F(ScriptSeam, CallFromTheOwningThreadRunsAtOnce) {
  HWND h = CreateWindow(u"SeamWindow", u"Own", WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  int value = 0;
  EXPECT_TRUE(call_on_window_thread(h, [](void* p) { *static_cast<int*>(p) = 7; }, &value));
  EXPECT_EQ(value, 7);
  DestroyWindow(h);
}

TEST_F(ScriptSeam, InjectedTouchesReachTheWindowUnderThePoint) {
  // The engine's window at the screen's origin, a second one further right.
  HWND main = CreateWindow(u"SeamWindow", u"Main", WS_VISIBLE, 0, 0, 400, 480, nullptr, nullptr, nullptr, nullptr);
  HWND right = CreateWindow(u"SeamWindow", u"Right", WS_VISIBLE, 400, 0, 400, 480, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(main, nullptr);
  ASSERT_NE(right, nullptr);
  // A move without a finger down is not a touch.
  EXPECT_FALSE(inject_touch(TouchKind::move, 10, 10));
  EXPECT_TRUE(inject_touch(TouchKind::press, 450, 100));
  EXPECT_TRUE(inject_touch(TouchKind::move, 460, 110));
  EXPECT_TRUE(inject_touch(TouchKind::release, 470, 120));
  EXPECT_FALSE(inject_touch(TouchKind::move, 470, 120));
  EXPECT_TRUE(inject_touch(TouchKind::press, 20, 30));
  EXPECT_TRUE(inject_touch(TouchKind::release, 20, 30));
  ui_test::pump_until([] {
    std::lock_guard<std::mutex> lock(g_mu);
    return g_touches.size() >= 5;
  }, 2000);
  std::lock_guard<std::mutex> lock(g_mu);
  ASSERT_EQ(g_touches.size(), 5u);
  // Window coordinates: the right window's origin is at x 400.
  EXPECT_EQ(g_touches[0].msg, WM_LBUTTONDOWN);
  EXPECT_EQ(g_touches[0].x, 50);
  EXPECT_EQ(g_touches[0].y, 100);
  EXPECT_EQ(g_touches[1].msg, WM_MOUSEMOVE);
  EXPECT_EQ(g_touches[1].x, 60);
  EXPECT_EQ(g_touches[2].msg, WM_LBUTTONUP);
  EXPECT_EQ(g_touches[2].y, 120);
  EXPECT_EQ(g_touches[3].msg, WM_LBUTTONDOWN);
  EXPECT_EQ(g_touches[3].x, 20);
  EXPECT_EQ(g_touches[4].msg, WM_LBUTTONUP);
  DestroyWindow(right);
  DestroyWindow(main);
}

// A scripted long press holds from when the engine takes the press: the seam
// tells whether a press still waits in a queue.
TEST_F(ScriptSeam, APressWaitsAsPostedUntilTheLoopTakesIt) {
  HWND main = CreateWindow(u"SeamWindow", u"Main", WS_VISIBLE, 0, 0, 800, 480, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(message_posted(WM_LBUTTONDOWN));
  ASSERT_TRUE(inject_touch(TouchKind::press, 100, 100));
  EXPECT_TRUE(message_posted(WM_LBUTTONDOWN));
  EXPECT_FALSE(message_posted(WM_LBUTTONUP));
  ui_test::pump_until([] {
    std::lock_guard<std::mutex> lock(g_mu);
    return !g_touches.empty();
  }, 2000);
  EXPECT_FALSE(message_posted(WM_LBUTTONDOWN));
  ASSERT_TRUE(inject_touch(TouchKind::release, 100, 100));
  EXPECT_TRUE(message_posted(WM_LBUTTONUP));
  ui_test::pump_until([] {
    std::lock_guard<std::mutex> lock(g_mu);
    return g_touches.size() >= 2;
  }, 2000);
  EXPECT_FALSE(message_posted(WM_LBUTTONUP));
  DestroyWindow(main);
}

}  // namespace
