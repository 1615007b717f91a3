// Truck parameters for the online service, and the traffic overlay of a
// catalogue route against a fake transport that answers on its own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "rp/module/traffic_overlay.h"
#include "rp/module/truck_params.h"
#include "rp_module_fixture.h"

namespace {

TEST(RpTruckParams, WeightsDoNotWrap) {
  struct Case {
    int32_t coded, kg;
  };
  const Case cases[] = {{0, 0}, {1, 0}, {2, 100}, {100, 9900}, {101, 10000}, {123, 32000}, {124, 33000}, {200, 109000}};
  for (const Case& c : cases) EXPECT_EQ(tmq_hc_rp_TruckWeight(c.coded), c.kg) << c.coded;
  const int16_t record[4] = {26, 0, 130, 0};
  uint8_t params[10] = {1, 2, 3, 4, 0, 0, 124, 0, 150, 0};
  const TmqTruckParams t = tmq_hc_rp_DeriveTruckParams(record, params);
  EXPECT_EQ(t.head[3], 4);
  EXPECT_EQ(t.size1, 2);
  EXPECT_EQ(t.size2, 0);
  EXPECT_EQ(t.weightA, 39000);
  EXPECT_EQ(t.weightB, 59000);
  EXPECT_EQ(t.weightC, 33000);

  rp_module_test::ModuleState m;
  TmqRouteVehicleProfile v;
  v.dims[2] = 300;
  v.kind = 8;
  EXPECT_EQ(tmq_hc_rp_SetTruckParams(&v, params), 0);
  TmqTruckParams out;
  EXPECT_EQ(tmq_hc_rp_GetTruckParams(&out), 0);
  EXPECT_EQ(out.weightB, 59000);
  EXPECT_EQ(m.state.request.vehicle.kind, 8);
  EXPECT_EQ(m.state.planner.search.cost.truck, 1);
  rp_module_test::ModuleState bare(2, 1, 32, 0);
  EXPECT_EQ(tmq_hc_rp_SetAltVehicle(&v), -1);  // no route-scheme records
}

// The fake transport keeps the text it was given, as a real one reading it on
// its own thread would, and answers from a thread of its own.
struct FakeTransport {
  static inline TmqTrafficReplyFn reply = nullptr;
  static inline void* core = nullptr;
  static inline const char* text = nullptr;
  static inline std::string copy;
  static inline uintptr_t next = 100;
  static inline std::vector<uintptr_t> cancelled;
  static inline std::vector<std::string> numbers;
  static int32_t request(const char* t, const char* number, TmqTrafficReplyFn r, void* c, uintptr_t* handle) {
    text = t;
    copy = t != nullptr ? t : "";
    numbers.push_back(number);
    reply = r;
    core = c;
    *handle = ++next;
    return 0;
  }
  static void cancel(uintptr_t h) { cancelled.push_back(h); }
  // Answers on another thread and waits for it: with data, or "ready" for
  // the road list.
  static void answer(const std::vector<uint8_t>& data, uintptr_t handle, int32_t ready = 0) {
    std::thread t([&] { reply(core, 0, data.data(), static_cast<int32_t>(data.size()), ready, handle); });
    t.join();
  }
};

std::vector<uint8_t> g_installed;
int g_installs = 0;
int32_t record_styles(const uint8_t* data, int32_t length) {
  ++g_installs;
  g_installed.assign(data, data + (data != nullptr ? length : 0));
  return 0;
}

TEST(RpTrafficOverlay, RepliesReachTheRendererOnTheNextUpdate) {
  FakeTransport::cancelled.clear();
  g_installs = 0;
  g_installed.clear();
  TmqTrafficOverlay o;
  tmq_hc_rp_InitTrafficOverlay(&o);
  o.styles = record_styles;
  const std::vector<TmqTrafficRoadEntry> shape = {{10, 5}, {10, 5}, {11, 6}, {12, 5}};
  EXPECT_EQ(tmq_hc_rp_OnTrafficSendTimer(&o, kTrafficSendTimer, shape, 7), kTrafficNoTransport);
  o.transport = {FakeTransport::request, FakeTransport::cancel};
  EXPECT_EQ(tmq_hc_rp_OnTrafficSendTimer(&o, 1, shape, 7), 1);
  EXPECT_EQ(tmq_hc_rp_OnTrafficSendTimer(&o, kTrafficSendTimer, {}, 7), kOverlayNoRoute);
  EXPECT_EQ(tmq_hc_rp_OnTrafficSendTimer(&o, kTrafficSendTimer, shape, 0), kTrafficNothingToSend);
  ASSERT_EQ(tmq_hc_rp_OnTrafficSendTimer(&o, kTrafficSendTimer, shape, 7), 0);
  EXPECT_EQ(FakeTransport::copy, "10+5-11+6-12+5");
  const uintptr_t handle = FakeTransport::next;

  // A long reply, copied while the transport still holds the request text:
  // the text stays as it was sent, the reply is cut to the buffer.
  std::vector<uint8_t> big(300000, 0x7A);
  FakeTransport::answer(big, handle);
  EXPECT_EQ(std::string(FakeTransport::text), FakeTransport::copy);
  // Nothing reaches the renderer before the map update; then one swap.
  EXPECT_EQ(g_installs, 0);
  EXPECT_EQ(tmq_hc_rp_ApplyTrafficReply(&o), 0);
  EXPECT_EQ(g_installs, 1);
  EXPECT_EQ(g_installed.size(), static_cast<size_t>(kTrafficBufferSize));
  EXPECT_EQ(tmq_hc_rp_ApplyTrafficReply(&o), 0);
  EXPECT_EQ(g_installs, 1);

  // Two replies before an update: the second overwrites the first; a stale
  // handle is dropped.
  FakeTransport::answer({1, 2, 3}, handle);
  FakeTransport::answer({4, 5}, handle);
  FakeTransport::answer({9, 9, 9, 9}, handle + 50);
  tmq_hc_rp_ApplyTrafficReply(&o);
  EXPECT_EQ(g_installs, 2);
  EXPECT_EQ(g_installed, (std::vector<uint8_t>{4, 5}));

  EXPECT_EQ(tmq_hc_rp_CancelTrafficQuery(&o), 0);
  ASSERT_EQ(FakeTransport::cancelled.size(), 1u);
  EXPECT_EQ(FakeTransport::cancelled[0], handle);
  FakeTransport::answer({7}, handle);  // after the cancel: stale
  tmq_hc_rp_ApplyTrafficReply(&o);
  EXPECT_EQ(g_installs, 2);
}

// The platform's timers as a record of what was armed and stopped.
struct FakeTimers {
  std::vector<std::pair<uint32_t, uint32_t>> armed;  // id, ms
  std::vector<uint32_t> killed;
  static void arm(void* self, uint32_t id, uint32_t ms) { static_cast<FakeTimers*>(self)->armed.push_back({id, ms}); }
  static void kill(void* self, uint32_t id) { static_cast<FakeTimers*>(self)->killed.push_back(id); }
  TmqTrafficTimers table() { return {arm, kill, this}; }
};

// The refresh rhythm: with the traffic module's interval equal to the
// overlay's, its refresh sends the query and no timer of the overlay's runs;
// with another interval the overlay's timer fires after 300 ms, then every
// interval. A "ready" answer arms the send timer once, whose step sends the
// road list.
TEST(RpTrafficOverlay, RefreshFollowsTheTrafficModule) {
  TmqTrafficOverlay o;
  tmq_hc_rp_InitTrafficOverlay(&o);
  FakeTimers timers;
  o.timers = timers.table();
  EXPECT_EQ(tmq_hc_rp_SendTrafficQuery(&o, 7), kTrafficNoTransport);
  o.transport = {FakeTransport::request, FakeTransport::cancel};
  EXPECT_EQ(tmq_hc_rp_SendTrafficQuery(&o, 0), kTrafficNotOnline);
  FakeTransport::numbers.clear();

  // Same interval: a route change arms nothing; each refresh sends one query.
  EXPECT_EQ(tmq_hc_rp_SyncTrafficRefresh(&o, 300, 0, 7), 0);
  EXPECT_TRUE(timers.armed.empty());
  EXPECT_EQ(tmq_hc_rp_SyncTrafficRefresh(&o, 300, 1, 7), 0);
  EXPECT_EQ(tmq_hc_rp_SyncTrafficRefresh(&o, 300, 1, 7), 0);
  EXPECT_EQ(FakeTransport::numbers, (std::vector<std::string>{"7", "7"}));
  EXPECT_EQ(FakeTransport::text, nullptr);
  EXPECT_TRUE(timers.armed.empty());

  // The transport is ready twice before the timer fires: armed once; the
  // timer's step sends the road list.
  const uintptr_t handle = FakeTransport::next;
  FakeTransport::answer({}, handle, 1);
  FakeTransport::answer({}, handle, 1);
  ASSERT_EQ(timers.armed.size(), 1u);
  EXPECT_EQ(timers.armed[0], (std::pair<uint32_t, uint32_t>{kTrafficSendTimer, 1}));
  ASSERT_EQ(tmq_hc_rp_OnTrafficSendTimer(&o, kTrafficSendTimer, {{10, 5}, {11, 6}}, 7), 0);
  EXPECT_EQ(FakeTransport::copy, "10+5-11+6");

  // Another interval: the overlay's own timer, 300 ms, then the interval.
  timers.armed.clear();
  FakeTransport::numbers.clear();
  EXPECT_EQ(tmq_hc_rp_SyncTrafficRefresh(&o, 0, 1, 7), 0);
  EXPECT_TRUE(FakeTransport::numbers.empty());
  EXPECT_EQ(tmq_hc_rp_SyncTrafficRefresh(&o, 0, 0, 7), 0);
  ASSERT_EQ(timers.armed.size(), 1u);
  EXPECT_EQ(timers.armed[0], (std::pair<uint32_t, uint32_t>{kTrafficRefreshTimer, kTrafficFirstRefreshMs}));
  EXPECT_EQ(tmq_hc_rp_OnTrafficRefreshTimer(&o, kTrafficSendTimer, 7), 1);
  EXPECT_EQ(tmq_hc_rp_OnTrafficRefreshTimer(&o, kTrafficRefreshTimer, 7), 0);
  EXPECT_EQ(FakeTransport::numbers, (std::vector<std::string>{"7"}));
  ASSERT_EQ(timers.armed.size(), 2u);
  EXPECT_EQ(timers.armed[1], (std::pair<uint32_t, uint32_t>{kTrafficRefreshTimer, 300000}));
  tmq_hc_rp_CancelTrafficQuery(&o);
}

TEST(RpTrafficOverlay, RoadListStopsAtTheBufferSize) {
  std::vector<TmqTrafficRoadEntry> shape;
  for (int i = 0; i < 40000; ++i) shape.push_back({1000000 + i, i});
  std::vector<char> text;
  tmq_hc_rp_BuildRoadList(shape, &text);
  ASSERT_FALSE(text.empty());
  EXPECT_LE(text.size(), static_cast<size_t>(kTrafficBufferSize));
  EXPECT_EQ(text.back(), '\0');
}

}  // namespace
