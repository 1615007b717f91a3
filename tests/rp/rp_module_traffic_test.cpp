// The traffic overlay on the module state: reply buffers from the creation
// flags, the refresh and send timers on the core's main window, and a route
// drop or shutdown stopping the query in flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/core_block.h"
#include "rp_module_fixture.h"
#include "tile/module.h"

namespace {

constexpr uint32_t kOnlineTraffic = 0x80000 | 0x4000000 | 0x4000;

// The host's transport: keeps what was asked and cancelled; answers when told.
struct Transport {
  static inline TmqTrafficReplyFn reply = nullptr;
  static inline void* core = nullptr;
  static inline uintptr_t next = 500;
  static inline std::vector<std::string> texts, numbers;
  static inline std::vector<uintptr_t> cancelled;
  static void Clear() {
    texts.clear();
    numbers.clear();
    cancelled.clear();
  }
  static int32_t request(const char* t, const char* number, TmqTrafficReplyFn r, void* c, uintptr_t* handle) {
    texts.push_back(t != nullptr ? t : "(none)");
    numbers.push_back(number);
    reply = r;
    core = c;
    *handle = ++next;
    return 0;
  }
  static void cancel(uintptr_t h) { cancelled.push_back(h); }
};

// The platform's timers on the core's main window, as a record.
struct Timer {
  TmqWnd window;
  uintptr_t id;
  uint32_t ms;
  TmqTimerProc proc;
};
std::vector<Timer> g_armed;
std::vector<uintptr_t> g_killed;
uintptr_t SetTimer(TmqWnd w, uintptr_t id, uint32_t ms, TmqTimerProc proc) {
  g_armed.push_back({w, id, ms, proc});
  return id;
}
int KillTimer(TmqWnd, uintptr_t, uintptr_t id) {
  g_killed.push_back(id);
  return 1;
}

int g_style_calls = 0;
int32_t g_style_length = -1;
int32_t Styles(const uint8_t*, int32_t length) {
  ++g_style_calls;
  g_style_length = length;
  return 0;
}

void Shape(std::vector<TmqTrafficRoadEntry>* out) { *out = {{40, 3}, {40, 3}, {41, 9}}; }

// A core whose main window carries the timers, installed for one test.
class RpModuleTraffic : public ::testing::Test {
 protected:
  void SetUp() override {
    core_ = std::make_unique<TmqCore>();
    core_->mainWindow = reinterpret_cast<TmqWnd>(0x77);
    core_->portApi.setTimer = SetTimer;
    core_->portApi.killTimer = KillTimer;
    saved_ = tmq_hc_GetContext()->core;
    tmq_hc_GetContext()->core = core_.get();
    g_armed.clear();
    g_killed.clear();
    g_style_calls = 0;
    g_style_length = -1;
    Transport::Clear();
  }
  void TearDown() override { tmq_hc_GetContext()->core = saved_; }
  static void Online(TmqHcRpState* s) {
    s->traffic.transport = {Transport::request, Transport::cancel};
    s->traffic.styles = Styles;
    s->trafficShape = Shape;
    s->label.routeNumber = 12;
  }
  std::unique_ptr<TmqCore> core_;
  TmqCore* saved_ = nullptr;
};

TEST_F(RpModuleTraffic, ReplyBuffersFollowTheCreationFlags) {
  rp_module_test::ModuleState with(2, 1, 32, kOnlineTraffic);
  EXPECT_EQ(with.state.traffic.refreshSeconds, 300);
  for (const auto& r : with.state.traffic.replies) EXPECT_EQ(r.size(), static_cast<size_t>(kTrafficBufferSize));

  // Without online traffic there is no room for replies: an answer that
  // comes anyway is stored empty and clears the styles.
  rp_module_test::ModuleState without(2, 1, 32, 0x80000 | 0x4000);
  TmqHcRpState& s = without.state;
  for (const auto& r : s.traffic.replies) EXPECT_TRUE(r.empty());
  Online(&s);
  ASSERT_EQ(tmq_hc_rp_SendTrafficQuery(&s.traffic, tmq_hc_rp_TrafficRouteNumber(&s)), 0);
  const std::vector<uint8_t> data(1000, 0x5A);
  Transport::reply(Transport::core, 0, data.data(), static_cast<int32_t>(data.size()), 0, Transport::next);
  EXPECT_EQ(tmq_hc_rp_ApplyTrafficReply(&s.traffic), 0);
  EXPECT_EQ(g_style_calls, 1);
  EXPECT_EQ(g_style_length, 0);
  tmq_hc_rp_CancelTrafficQuery(&s.traffic);
}

// The refresh timer runs on the core's main window at 300 ms, then at the
// interval; its step queries the current route's number. A "ready" answer
// arms the send timer, whose step sends the road list of the route's shape.
TEST_F(RpModuleTraffic, TimersRunOnTheMainWindow) {
  rp_module_test::ModuleState m(2, 1, 32, kOnlineTraffic);
  TmqHcRpState& s = m.state;
  Online(&s);
  ASSERT_EQ(tmq_hc_rp_SyncTrafficRefresh(&s.traffic, 0, 0, tmq_hc_rp_TrafficRouteNumber(&s)), 0);
  ASSERT_EQ(g_armed.size(), 1u);
  EXPECT_EQ(g_armed[0].window, core_->mainWindow);
  EXPECT_EQ(g_armed[0].id, kTrafficRefreshTimer);
  EXPECT_EQ(g_armed[0].ms, kTrafficFirstRefreshMs);

  g_armed[0].proc(core_->mainWindow, 0, kTrafficRefreshTimer, 0);
  EXPECT_EQ(Transport::numbers, (std::vector<std::string>{"12"}));
  EXPECT_EQ(Transport::texts, (std::vector<std::string>{"(none)"}));
  ASSERT_EQ(g_armed.size(), 2u);
  EXPECT_EQ(g_armed[1].id, kTrafficRefreshTimer);
  EXPECT_EQ(g_armed[1].ms, 300000u);

  Transport::reply(Transport::core, 0, nullptr, 0, 1, Transport::next);
  ASSERT_EQ(g_armed.size(), 3u);
  EXPECT_EQ(g_armed[2].id, kTrafficSendTimer);
  g_armed[2].proc(core_->mainWindow, 0, kTrafficSendTimer, 0);
  EXPECT_EQ(Transport::texts.back(), "40+3-41+9");
  EXPECT_EQ(Transport::numbers.back(), "12");

  // With a scheme selected the route is not an online route: nothing goes.
  s.selectedRoute = 1;
  g_armed[1].proc(core_->mainWindow, 0, kTrafficRefreshTimer, 0);
  EXPECT_EQ(Transport::numbers.size(), 2u);
  s.selectedRoute = -1;
  tmq_hc_rp_CancelTrafficQuery(&s.traffic);
}

// Dropping the route cancels the query in flight, clears the route's styles
// and the road ids read for it; shutdown stops both timers.
TEST_F(RpModuleTraffic, RouteDropAndShutdownStopTheQuery) {
  rp_module_test::ModuleState m(2, 1, 32, kOnlineTraffic);
  TmqHcRpState& s = m.state;
  Online(&s);
  ASSERT_EQ(tmq_hc_rp_SendTrafficQuery(&s.traffic, 12), 0);
  const uintptr_t first = Transport::next;
  s.roadIdCache[5] = 4711;
  tmq_hc_rp_ResetRoute(&s);
  EXPECT_EQ(Transport::cancelled, (std::vector<uintptr_t>{first}));
  EXPECT_EQ(g_style_calls, 1);
  EXPECT_EQ(g_style_length, 0);
  EXPECT_EQ(s.roadIdCache[5], 0);
  // The answer of the cancelled query is stale.
  const uint8_t late[3] = {1, 2, 3};
  Transport::reply(Transport::core, 0, late, 3, 0, first);
  EXPECT_EQ(tmq_hc_rp_ApplyTrafficReply(&s.traffic), 0);
  EXPECT_EQ(g_style_calls, 1);

  // A cancellation during a simulated drive keeps the route and its query;
  // otherwise the route and its query go.
  ASSERT_EQ(tmq_hc_rp_SendTrafficQuery(&s.traffic, 12), 0);
  s.store.valid = 1;
  tmq_hc_map_Attach(nullptr, nullptr, 0);
  tmq_hc_map_SetNaviState(2);
  tmq_hc_rp_CancelRoute();
  EXPECT_EQ(Transport::cancelled.size(), 1u);
  tmq_hc_map_SetNaviState(0);
  tmq_hc_rp_CancelRoute();
  tmq_hc_map_Detach();
  EXPECT_EQ(s.store.valid, 0);
  EXPECT_EQ(Transport::cancelled, (std::vector<uintptr_t>{first, Transport::next}));

  ASSERT_EQ(tmq_hc_rp_SendTrafficQuery(&s.traffic, 12), 0);
  tmq_hc_rp_UninitState(&s);
  EXPECT_EQ(Transport::cancelled.back(), Transport::next);
  EXPECT_NE(std::find(g_killed.begin(), g_killed.end(), kTrafficSendTimer), g_killed.end());
  EXPECT_NE(std::find(g_killed.begin(), g_killed.end(), kTrafficRefreshTimer), g_killed.end());
}

}  // namespace
