// The route-following events module on a created core: it exists only with
// the events-module creation flag, fills its interface table and registers
// the provider the host hands over through option 8.
#include <gtest/gtest.h>

#include <cstring>

#include "core/base_api.h"
#include "core/context.h"
#include "core/engine_creation.h"
#include "core_fixture.h"
#include "guide/traffic/traffic_module.h"

namespace {

using namespace coretest;

// Stands in for the host's provider by keeping the registration words in a plain array, so a test
// can read back what the module wrote through setRegistration.
struct RegisteringProvider : TmqTrafficProvider {
  intptr_t registration[kTrafficRegistrationWords] = {};
  // One static ops table serves every instance; its callbacks get the base pointer and cast it
  // down, which holds because this constructor installs the table.
  RegisteringProvider() { ops = &kOps; }
  static inline const TmqTrafficProviderOps kOps = [] {
    TmqTrafficProviderOps o{};
    o.getRegistration = [](TmqTrafficProvider* p, intptr_t* r, void*) {
      // Copies the whole array, so the caller's buffer must have room for
      // kTrafficRegistrationWords words.
      std::memcpy(r, static_cast<RegisteringProvider*>(p)->registration, sizeof(intptr_t) * kTrafficRegistrationWords);
      return 0;
    };
    o.setRegistration = [](TmqTrafficProvider* p, const intptr_t* r, void*) {
      std::memcpy(static_cast<RegisteringProvider*>(p)->registration, r, sizeof(intptr_t) * kTrafficRegistrationWords);
      return 0;
    };
    o.request = [](TmqTrafficProvider*, int, int, int, int) { return 0; };
    return o;
  }();
};

using SettingsFn = int (*)(TmqGuideTrafficSettings*);
using CodeFn = int (*)();

TEST_F(CoreTest, TrafficModuleNeedsItsCreationFlag) {
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
  EXPECT_EQ(tmq_hc_gd_GetState(), nullptr);
  // The interface table is there even without the module state; its slots then answer with error
  // codes. They are untyped, so each cast must match the slot's real signature.
  auto* slots = static_cast<TmqProc*>(tmq_hc_GetModule(ctx_, TMQ_ID_TRAFFIC));
  ASSERT_NE(slots, nullptr);
  EXPECT_EQ(reinterpret_cast<CodeFn>(slots[6])(), -2);
  TmqGuideTrafficSettings settings;
  EXPECT_EQ(reinterpret_cast<SettingsFn>(slots[0])(&settings), kTrafficNoModuleState);
}

TEST_F(CoreTest, TrafficModuleRegistersTheProvider) {
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER | TMQ_CF_EVENTS_MODULE), 0);
  TmqTrafficState* s = tmq_hc_gd_GetState();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->stateWord & kTsDrawOn);
  auto* slots = static_cast<TmqProc*>(tmq_hc_GetModule(ctx_, TMQ_ID_TRAFFIC));
  TmqGuideTrafficSettings settings;
  ASSERT_EQ(reinterpret_cast<SettingsFn>(slots[0])(&settings), 0);
  EXPECT_EQ(settings.nearSearch, 5000);
  EXPECT_EQ(settings.thresholds[0], 1222992);
  // Asked while the state exists, so the error comes from the null pointer and not from a missing
  // module.
  EXPECT_EQ(reinterpret_cast<SettingsFn>(slots[0])(nullptr), kTrafficBadArgument);
  EXPECT_EQ(reinterpret_cast<CodeFn>(slots[6])(), -3) << "route traffic is off";

  RegisteringProvider provider;
  ASSERT_EQ(tmq_hc_SetOption(8, reinterpret_cast<intptr_t>(&provider)), 0);
  EXPECT_EQ(tmq_hc_gd_Provider(), &provider);
  // The words start as zero, so the callback's address here shows that setRegistration ran.
  EXPECT_EQ(provider.registration[kTrafficRegistrationWords - 1],
            reinterpret_cast<intptr_t>(&tmq_hc_gd_OnProviderData));
  // The core holds the address of a local, so it is unregistered before the provider goes out of
  // scope, ahead of the fixture's teardown.
  ASSERT_EQ(tmq_hc_SetOption(8, 0), 0);
  EXPECT_EQ(tmq_hc_gd_Provider(), nullptr);
}

}  // namespace
