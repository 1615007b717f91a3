// The route-planning module's interface table in both installations, and its
// place in the core: started by engine creation, its plans run as core tasks
// 3 and 6 on the core worker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "core/api_tables.h"
#include "core/base_api.h"
#include "core/module_hooks.h"
#include "rp/module/route_display.h"
#include "rp/plan/route_links.h"
#include "core/task_api.h"
#include "core_fixture.h"
#include "rp_module_fixture.h"

namespace {

using namespace coretest;

// Slot 29 (cancel) keeps its direct operation: it must reach a plan that
// holds the core lock. Slot 48 (the route schemes' export size) takes the
// user-data lock in the direct table and no lock in the locked one.
bool in_locked_column(int slot) {
  if (slot == 24 || slot == 29 || (slot >= 53 && slot <= 58) || slot == 60) return false;
  return slot <= 68;
}

TEST(RpModuleApi, AllSlotsInBothInstallations) {
  TmqHcRpApi direct = {};
  tmq_hc_rp_InstallApi(&direct, 1);
  for (int i = 0; i < kHcRpSlots; ++i) {
    if (i >= 53 && i <= 55) {
      EXPECT_EQ(direct.slot[i], nullptr) << i;
    } else {
      EXPECT_NE(direct.slot[i], nullptr) << i;
    }
  }
  TmqHcRpApi locked = direct;
  tmq_hc_rp_InstallApi(&locked, 0);
  for (int i = 0; i < kHcRpSlots; ++i) {
    if (in_locked_column(i)) {
      EXPECT_NE(locked.slot[i], direct.slot[i]) << i;
      EXPECT_NE(locked.slot[i], nullptr) << i;
    } else {
      EXPECT_EQ(locked.slot[i], direct.slot[i]) << i;
    }
  }
}

// The direct table drives the module with the same results as its functions.
TEST(RpModuleApi, DirectSlotsReachTheModule) {
  rp_module_test::ModuleState m;
  TmqHcRpApi t = {};
  tmq_hc_rp_InstallApi(&t, 1);
  auto set_start = reinterpret_cast<int32_t (*)(const TmqMapPoint*, const char16_t*)>(t.slot[0]);
  auto count = reinterpret_cast<int16_t (*)()>(t.slot[9]);
  auto append = reinterpret_cast<int32_t (*)(const TmqMapPoint*, const char16_t*)>(t.slot[3]);
  auto plan = reinterpret_cast<int32_t (*)(uint32_t, uint32_t)>(t.slot[28]);
  auto result = reinterpret_cast<int32_t (*)(TmqPlanResult*)>(t.slot[30]);
  const TmqMapPoint p{410000000, 80000000};
  EXPECT_EQ(set_start(&p, u"S"), 0);
  EXPECT_EQ(set_start(nullptr, u"S"), kRpmBadArgument);
  EXPECT_EQ(append(&p, nullptr), 0);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(plan(1, 0), kRpmNotSet);  // no destination
  TmqPlanResult r;
  EXPECT_EQ(result(&r), 0);
  EXPECT_EQ(r.resultCode, kRpmNotSet);
  // Slot 77 walks the module's route: without one no junction is reached.
  auto to_junction = reinterpret_cast<int32_t (*)(int32_t, const TmqRpLinkRef*, TmqRpLinkRef*, int32_t)>(t.slot[77]);
  TmqRpLinkRef refs[4];
  EXPECT_EQ(to_junction(0, nullptr, refs, 4), 0);
}

// Slots 88-91 reach the renderer's route display through the core's hooks,
// passing arguments and answers through; without the hooks they answer -1.
TEST(RpModuleApi, RouteDisplaySlotsUseTheCoreHooks) {
  TmqModuleHooks* h = tmq_hc_Hooks();
  const TmqModuleHooks saved = *h;
  TmqHcRpApi t = {};
  tmq_hc_rp_InstallApi(&t, 1);
  auto count = reinterpret_cast<int32_t (*)()>(t.slot[88]);
  auto style = reinterpret_cast<int32_t (*)(int32_t, int32_t*, void*)>(t.slot[89]);
  auto collect = reinterpret_cast<int32_t (*)(int32_t, int32_t, int32_t)>(t.slot[90]);
  auto walk = reinterpret_cast<int32_t (*)(const TmqRouteWalkHook*, int32_t, int32_t, int32_t)>(t.slot[91]);
  h->routeStyleCount = nullptr;
  h->routeStyleRecord = nullptr;
  h->routeCollectAhead = nullptr;
  h->routeWalkAhead = nullptr;
  int32_t start = 0;
  uint8_t record[16] = {};
  struct Steps {
    int seen = 0;
    static int32_t step(void* self, const void*) { return ++static_cast<Steps*>(self)->seen; }
  } steps;
  const TmqRouteWalkHook hook{Steps::step, &steps};
  EXPECT_EQ(count(), kRouteDisplayAbsent);
  EXPECT_EQ(style(0, &start, record), kRouteDisplayAbsent);
  EXPECT_EQ(collect(3, 0, 4), kRouteDisplayAbsent);
  EXPECT_EQ(walk(&hook, 1, 2, 3), kRouteDisplayAbsent);

  h->routeStyleCount = [] { return int32_t{5}; };
  h->routeStyleRecord = [](int32_t index, int32_t* at, void* out) {
    if (index >= 5) return int32_t{-7};
    *at = 100 * index;
    static_cast<uint8_t*>(out)[0] = static_cast<uint8_t>(index);
    return int32_t{0};
  };
  h->routeCollectAhead = [](int32_t mode, int32_t w2, int32_t w3) { return mode * 100 + w2 * 10 + w3; };
  h->routeWalkAhead = [](int32_t (*step)(void*, const void*), void* context, int32_t w1, int32_t w2, int32_t w3) {
    int32_t last = 0;
    for (int32_t i = 0; i < w1 + w2 + w3; ++i) last = step(context, nullptr);
    return last;
  };
  EXPECT_EQ(count(), 5);
  EXPECT_EQ(style(3, &start, record), 0);
  EXPECT_EQ(start, 300);
  EXPECT_EQ(record[0], 3);
  EXPECT_EQ(style(5, &start, record), -7);
  EXPECT_EQ(collect(3, 0, 4), 304);
  EXPECT_EQ(walk(&hook, 1, 2, 3), 6);
  EXPECT_EQ(steps.seen, 6);
  EXPECT_EQ(walk(nullptr, 1, 2, 3), kRpmBadArgument);
  *h = saved;
}

class RpModuleCore : public CoreTest {};

std::atomic<std::thread::id> g_plan_thread;
int record_thread(int32_t, int32_t, TmqPointDistrict* out) {
  g_plan_thread = std::this_thread::get_id();
  *out = TmqPointDistrict{};
  out->code = 852001;
  out->hasData = 1;
  return 1;
}

bool wait_for(const std::function<bool()>& done) {
  for (int i = 0; i < 5000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

bool posted(uint32_t message) {
  for (auto& p : PostedCopy())
    if (p.message == message && p.window == kNotifyWindow) return true;
  return false;
}

// With a worker, slot 28 posts task 3 and answers 0 at once; the plan runs on
// the worker and its result reaches the host as base + 5. Slot 33 posts task 6.
TEST_F(RpModuleCore, PlansRunOnTheCoreWorker) {
  ASSERT_EQ(Create(0, TMQ_CF_NO_WORKER), 0);
  TmqHcRpState* s = tmq_hc_rp_GetState();
  ASSERT_NE(s, nullptr);
  s->districtAt = record_thread;
  auto* t = static_cast<TmqHcRpApi*>(tmq_hc_GetModule(ctx_, TMQ_ID_HC_RP));
  ASSERT_NE(t, nullptr);
  auto set_start = reinterpret_cast<int32_t (*)(const TmqMapPoint*, const char16_t*)>(t->slot[0]);
  auto set_dest = reinterpret_cast<int32_t (*)(const TmqMapPoint*, const char16_t*)>(t->slot[1]);
  auto plan = reinterpret_cast<int32_t (*)(uint32_t, uint32_t)>(t->slot[28]);
  auto swap = reinterpret_cast<int32_t (*)(uint32_t)>(t->slot[33]);
  const TmqMapPoint a{411000000, 80800000}, b{411100000, 80900000};
  ASSERT_EQ(set_start(&a, u"A"), 0);
  ASSERT_EQ(set_dest(&b, u"B"), 0);
  g_plan_thread = std::thread::id();
  EXPECT_EQ(plan(1, 0), 0);
  EXPECT_TRUE(wait_for([] { return posted(1024 + 5); }));
  EXPECT_NE(g_plan_thread.load(), std::thread::id());
  EXPECT_NE(g_plan_thread.load(), std::this_thread::get_id());
  EXPECT_NE(s->result.resultCode, 0);  // no data set to plan on

  g_posted.clear();
  g_plan_thread = std::thread::id();
  EXPECT_EQ(swap(1), 0);
  EXPECT_TRUE(wait_for([] { return posted(1024 + 5); }));
  EXPECT_NE(g_plan_thread.load(), std::this_thread::get_id());
  EXPECT_EQ(s->start.x, b.x);
  EXPECT_TRUE(wait_for([] { return tmq_hc_IsTaskBusyFlush() == 0; }));
}

// Without a worker slot 28 plans on the caller's thread and returns the result.
TEST_F(RpModuleCore, WithoutWorkerPlansOnTheCaller) {
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
  TmqHcRpState* s = tmq_hc_rp_GetState();
  ASSERT_NE(s, nullptr);
  s->districtAt = record_thread;
  auto* t = static_cast<TmqHcRpApi*>(tmq_hc_GetModule(ctx_, TMQ_ID_HC_RP));
  auto plan = reinterpret_cast<int32_t (*)(uint32_t, uint32_t)>(t->slot[28]);
  EXPECT_EQ(plan(1, 0), kRpmNotSet);
  const TmqMapPoint a{411000000, 80800000}, b{411100000, 80900000};
  tmq_hc_rp_SetStart(&a, nullptr);
  tmq_hc_rp_SetDestination(&b, nullptr);
  g_plan_thread = std::thread::id();
  EXPECT_NE(plan(1, 0), 0);
  EXPECT_EQ(g_plan_thread.load(), std::this_thread::get_id());
}

// Core option 13 sets the module's traffic refresh interval: the state's
// option bits 14-25 and the overlay's copy that the refresh timer arms with.
TEST_F(RpModuleCore, OptionThirteenSetsTheRefreshInterval) {
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
  core_->flags |= TMQ_CORE_ONLINE;
  TmqHcRpState* s = tmq_hc_rp_GetState();
  ASSERT_NE(s, nullptr);
  const uint32_t other_bits = s->options & ~(0xFFFu << 14);
  const struct {
    intptr_t value;
    uint32_t seconds;
  } cases[] = {{120, 120}, {-4, 0}, {0xFFF, 0xFFF}, {0, 0}, {300, 300}};
  for (const auto& c : cases) {
    EXPECT_EQ(tmq_hc_SetOption(13, c.value), 0) << c.value;
    EXPECT_EQ((s->options >> 14) & 0xFFF, c.seconds) << c.value;
    EXPECT_EQ(s->options & ~(0xFFFu << 14), other_bits) << c.value;
    EXPECT_EQ(s->traffic.refreshSeconds, static_cast<int32_t>(c.seconds)) << c.value;
  }
}

// Planner callbacks set before the engine exists are kept, and reach the
// planner when the engine is created.
TEST_F(RpModuleCore, CallbacksSetBeforeTheEngineReachThePlanner) {
  ASSERT_EQ(tmq_hc_rp_GetState(), nullptr);
  TmqRpProgressFn progress = [](void*, int32_t) {};
  int observer = 0;
  void* record[3] = {&observer, nullptr, reinterpret_cast<void*>(progress)};
  ASSERT_EQ(tmq_hc_rp_SetPlanCallbacks(record), 0);
  void* back[3] = {};
  ASSERT_EQ(tmq_hc_rp_GetPlanCallbacks(back), 0);
  EXPECT_EQ(back[0], &observer);
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
  ASSERT_NE(tmq_hc_rp_GetState(), nullptr);
  EXPECT_EQ(tmq_hc_rp_GetState()->planner.progress, progress);
  EXPECT_EQ(tmq_hc_rp_GetState()->planCallbacks[0], &observer);
  void* none[3] = {};
  ASSERT_EQ(tmq_hc_rp_SetPlanCallbacks(none), 0);
  EXPECT_EQ(tmq_hc_rp_GetState()->planner.progress, nullptr);
}

// Release frees the module's state with the engine.
TEST_F(RpModuleCore, ReleasedWithTheEngine) {
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
  ASSERT_NE(tmq_hc_rp_GetState(), nullptr);
  tmq_hc_Destroy(ctx_);
  EXPECT_EQ(tmq_hc_rp_GetState(), nullptr);
}

}  // namespace
