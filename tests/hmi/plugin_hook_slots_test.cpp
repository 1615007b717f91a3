// The HMI's words that ask the head-unit plug-in's hook table first: each
// reaches its own hook with the caller's values and hands its answer back;
// an empty hook answers "not handled" (-1).
#include "hmi/services/plugin_hook_slots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/startup_links.h"
#include "hmi/commands/place_actions.h"
#include "hmi/events/page_refresh.h"
#include "hmi/events/position_event.h"
#include "hmi/input/handwriting_pad.h"
#include "hmi/input/input_services.h"
#include "hmi/map_panels/map_panels.h"
#include "hmi/map_view/map_view_services.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/mydata_pages/mydata_pages.h"
#include "hmi/pages/route_plan_pages/route_plan_pages.h"
#include "hmi/pages/search_pages/search_pages.h"
#include "hmi/pages/settings_pages/settings_pages.h"
#include "hmi/reminders/plugin_list.h"
#include "hmi/routes/route_services.h"
#include "poi/module.h"

namespace {

// The slot is the one PluginHook was asked for last, not something the fake knows itself.
// Arguments are kept as intptr_t so that numbers and pointers compare the same way.
struct Call {
  int slot;
  std::vector<intptr_t> args;
};
std::vector<Call> g_calls;
intptr_t g_answer = 0;
// PluginHook writes this on each lookup, because one fake serves several slots: Hook2 stands for
// 50, 28 and 65.
int g_slot = -1;  // the hook the fakes stand for

// The comma expression records the call first and then yields g_answer, so the answer set by the
// test does not affect what is recorded.
intptr_t Hook0() { return g_calls.push_back({g_slot, {}}), g_answer; }
intptr_t Hook1(intptr_t a) { return g_calls.push_back({g_slot, {a}}), g_answer; }
intptr_t Hook2(intptr_t a, intptr_t b) { return g_calls.push_back({g_slot, {a, b}}), g_answer; }
intptr_t Hook3(intptr_t a, intptr_t b, intptr_t c) { return g_calls.push_back({g_slot, {a, b, c}}), g_answer; }
intptr_t Hook4(intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
  return g_calls.push_back({g_slot, {a, b, c, d}}), g_answer;
}
// The clock hook may change both values.
intptr_t ClockHook(int32_t* hours, int32_t* minutes) {
  // The values are recorded before they are overwritten; otherwise the test would see 23 and 59
  // instead of the caller's 8 and 5.
  g_calls.push_back({g_slot, {*hours, *minutes}});
  *hours = 23;
  *minutes = 59;
  return g_answer;
}
// Writes 14 bytes, the terminator included, so the caller's buffer must hold at least that many.
intptr_t NameHook(char* name) {
  g_calls.push_back({g_slot, {}});
  std::strcpy(name, "OWNPOINTS.QVD");
  return g_answer;
}

int g_installed = -1;  // the one hook the table holds; -1 none
TmqFn g_fn = nullptr;
// The slot is remembered even when the answer is nullptr. A word that asks for the wrong slot
// finds it empty, so its fake never runs.
TmqFn PluginHook(int slot) {
  g_slot = slot;
  return slot == g_installed ? g_fn : nullptr;
}

// Each test runs with the global hook lookup replaced by PluginHook. The lookup found before is
// kept in saved_ and put back afterwards, since the startup links outlive the test.
class PluginHookSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = tmq_sys_StartupLinks()->pluginHook;
    tmq_sys_StartupLinks()->pluginHook = PluginHook;
    g_calls.clear();
    g_answer = 0;
    g_installed = -1;
    Clear();
    // The words are filled while the table is still empty and the tests install their hooks later,
    // so a word has to look its hook up when it is called.
    tmq_hmi_FillPluginHookSlots();
  }
  void TearDown() override {
    // The words end as null, whatever they held before the test; only the lookup gets its earlier
    // value back.
    Clear();
    tmq_sys_StartupLinks()->pluginHook = saved_;
  }
  // Only the words this test fills are cleared, so fill puts its own in.
  static void Clear() {
    tmq_hmi_PlaceServices().eventHook = nullptr;
    tmq_hmi_MyDataServices().eventHook = nullptr;
    tmq_hmi_RoutePlanPageServices().eventHook = nullptr;
    tmq_hmi_SearchServices().eventHook = nullptr;
    tmq_hmi_SettingsPagesServices().eventHook = nullptr;
    tmq_hmi_SearchServices().categoryClickHook = nullptr;
    tmq_hmi_RefreshServices().pluginShowBusy = nullptr;
    tmq_hmi_RefreshServices().pluginHideBusy = nullptr;
    tmq_hmi_InputServices().pluginSearchHook = nullptr;
    tmq_hmi_EventServices().pluginReplanHook = nullptr;
    tmq_hmi_RouteServices().pluginReplanHook = nullptr;
    tmq_hmi_RouteServices().engineScheme = nullptr;
    tmq_hmi_PanelServices().clockHook = nullptr;
    tmq_hmi_PanelServices().satelliteHook = nullptr;
    tmq_hmi_MapViewServices().pluginDefaultValue = nullptr;
    TmqPluginListServices& list = tmq_hmi_PluginListServices();
    list.fileName = nullptr;
    list.mapCenter = nullptr;
    list.districtAt = nullptr;
    list.levelOne = nullptr;
    list.locationToPoint = nullptr;
    tmq_hmi_PadServices().pluginPoint = nullptr;
    tmq_hmi_PadServices().pluginDraw = nullptr;
    tmq_hmi_BrowseServices().categoryListHook = nullptr;
    tmq_hmi_BrowseServices().setCategoryListHook = nullptr;
  }
  // Takes a fake of any signature and stores it as the plain TmqFn. C++ allows a call only through
  // the function's real type, so the fake chosen for a slot must have the parameters that slot is
  // called with.
  template <typename F>
  static void Install(int slot, F* fn) {
    g_installed = slot;
    g_fn = reinterpret_cast<TmqFn>(fn);
  }
  TmqFn (*saved_)(int) = nullptr;
};

}  // namespace

// Five services have an event word of their own, and all of them lead to slot 50 with both values
// in the caller's order.
TEST_F(PluginHookSlots, EveryPageEventWordCallsTheEventHook) {
  Install(50, &Hook2);
  g_answer = 0;
  EXPECT_EQ(tmq_hmi_PlaceServices().eventHook(2, 2), 0);
  EXPECT_EQ(tmq_hmi_MyDataServices().eventHook(4, 1), 0);
  EXPECT_EQ(tmq_hmi_RoutePlanPageServices().eventHook(8, 2), 0);
  tmq_hmi_SearchServices().eventHook(4, 0);
  tmq_hmi_SettingsPagesServices().eventHook(0, 1);
  // This has to stop the test on failure, because the loop below indexes g_calls by the rows of
  // args.
  ASSERT_EQ(g_calls.size(), 5u);
  const std::vector<std::vector<intptr_t>> args = {{2, 2}, {4, 1}, {8, 2}, {4, 0}, {0, 1}};
  for (size_t i = 0; i < args.size(); ++i) {
    EXPECT_EQ(g_calls[i].slot, 50);
    EXPECT_EQ(g_calls[i].args, args[i]);
  }
  // Without the hook the event is not handled.
  g_installed = -1;
  // The same word answered 0 a moment ago, so -1 now also shows that the hook is looked up afresh
  // and not remembered from the first call.
  EXPECT_EQ(tmq_hmi_MyDataServices().eventHook(4, 1), -1);
}

// Each row runs three times: with its hook answering 0, with it answering -1, and with the slot
// empty.
TEST_F(PluginHookSlots, EachStepReachesItsOwnHookAndTakesItsAnswer) {
  const char page[] = "A1";
  // The lambdas capture nothing and so convert to the plain pointer in run. argCount has to agree
  // with the fake in fn, which records one value per parameter.
  struct Case {
    const char* what;
    int slot;
    TmqFn fn;
    intptr_t (*run)();
    size_t argCount;
  };
  const Case cases[] = {
      {"busy picture on", 12, reinterpret_cast<TmqFn>(&Hook1),
       [] { return intptr_t{tmq_hmi_RefreshServices().pluginShowBusy()}; }, 1},
      {"busy picture off", 13, reinterpret_cast<TmqFn>(&Hook1),
       [] { return intptr_t{tmq_hmi_RefreshServices().pluginHideBusy()}; }, 1},
      {"keyword box", 24, reinterpret_cast<TmqFn>(&Hook4),
       [] { return intptr_t{tmq_hmi_InputServices().pluginSearchHook()}; }, 4},
      {"re-plan notice", 25, reinterpret_cast<TmqFn>(&Hook3),
       [] { return intptr_t{tmq_hmi_RouteServices().pluginReplanHook(1, 0, 2)}; }, 3},
      {"search result", 37, reinterpret_cast<TmqFn>(&Hook3),
       [] { return intptr_t{tmq_hmi_SearchServices().categoryClickHook(nullptr, nullptr, 6)}; }, 3},
      {"pad point", 28, reinterpret_cast<TmqFn>(&Hook2),
       [] { return intptr_t{tmq_hmi_PadServices().pluginPoint(10, 20)}; }, 2},
      {"pad strokes", 36, reinterpret_cast<TmqFn>(&Hook0), [] { return intptr_t{tmq_hmi_PadServices().pluginDraw()}; },
       0},
      {"satellite readout", 31, reinterpret_cast<TmqFn>(&Hook1),
       [] {
         // The rectangle lives only for this call. Hook1 records the pointer as a number and does
         // not read through it.
         const TmqUiRect bounds{};
         return intptr_t{tmq_hmi_PanelServices().satelliteHook(&bounds)};
       },
       1},
  };
  for (const Case& c : cases) {
    // An installed hook that answers -1 returns the same value as an empty slot. The number of
    // recorded calls tells them apart: one here, none further down.
    for (intptr_t answer : {intptr_t{0}, intptr_t{-1}}) {
      g_calls.clear();
      g_answer = answer;
      g_installed = c.slot;
      g_fn = c.fn;
      EXPECT_EQ(c.run(), answer) << c.what;
      ASSERT_EQ(g_calls.size(), 1u) << c.what;
      EXPECT_EQ(g_calls[0].slot, c.slot) << c.what;
      EXPECT_EQ(g_calls[0].args.size(), c.argCount) << c.what;
    }
    g_calls.clear();
    g_installed = -1;
    EXPECT_EQ(c.run(), -1) << c.what;  // empty: not handled
    EXPECT_TRUE(g_calls.empty()) << c.what;
  }
  // The position event hands the page, the mask and the status over.
  Install(21, &Hook3);
  g_answer = 0;
  EXPECT_EQ(tmq_hmi_EventServices().pluginReplanHook(page, 16, 0x40), 0);
  ASSERT_EQ(g_calls.size(), 1u);
  // The page is compared by address, so the word must pass the caller's pointer on and not a copy
  // of the text.
  EXPECT_EQ(g_calls[0].args, (std::vector<intptr_t>{reinterpret_cast<intptr_t>(page), 16, 0x40}));
}

// These hooks give back more than a yes or no: one writes through the caller's pointers, one
// returns the value itself, and one fills a buffer.
TEST_F(PluginHookSlots, TheClockHookMayChangeTheTimeAndTheDefaultValueIsAnyAnswerButMinusOne) {
  Install(11, &ClockHook);
  int32_t hours = 8, minutes = 5;
  EXPECT_EQ(tmq_hmi_PanelServices().clockHook(&hours, &minutes), 0);
  EXPECT_EQ(g_calls[0].args, (std::vector<intptr_t>{8, 5}));
  EXPECT_EQ(hours, 23);
  EXPECT_EQ(minutes, 59);

  // The word takes three parameters but its hook only two. The third is where the word stores the
  // hook's answer: with 45 it returns 0 and value becomes 45.
  Install(65, &Hook2);
  int32_t value = 77;
  g_answer = 45;
  EXPECT_EQ(tmq_hmi_MapViewServices().pluginDefaultValue(2, 1, &value), 0);
  EXPECT_EQ(value, 45);
  // The clock call is still the first entry in g_calls, so the newest one is read from the back.
  EXPECT_EQ(g_calls.back().args, (std::vector<intptr_t>{2, 1}));
  g_answer = 0;  // 0 is a value too
  EXPECT_EQ(tmq_hmi_MapViewServices().pluginDefaultValue(2, 1, &value), 0);
  EXPECT_EQ(value, 0);
  // Set back to 77 so that an untouched value can be told from the 0 stored just before.
  value = 77;
  g_answer = -1;
  EXPECT_EQ(tmq_hmi_MapViewServices().pluginDefaultValue(2, 1, &value), -1);
  EXPECT_EQ(value, 77);

  Install(75, &NameHook);
  g_answer = 0;
  char name[64] = {};
  EXPECT_EQ(tmq_hmi_PluginListServices().fileName(name), 0);
  EXPECT_STREQ(name, "OWNPOINTS.QVD");
}

// Runs with the hook table empty, as SetUp leaves it, so these answers do not come from a plug-in
// hook.
TEST_F(PluginHookSlots, TheExtraPointListTurnsLocationCodesIntoPoints) {
  int32_t x = 0, y = 0;
  // A ZCode of Sha Tin turns into its map point; a broken one is refused.
  EXPECT_EQ(tmq_hmi_PluginListServices().locationToPoint("8p7b8j5vf", &x, &y), 0);
  // With 3600000 units to a degree, x must lie between 406800000 and 414000000 and y between
  // 79200000 and 82800000, which fits in 32 bits.
  EXPECT_GT(x, 113 * 3600000);
  EXPECT_LT(x, 115 * 3600000);
  EXPECT_GT(y, 22 * 3600000);
  EXPECT_LT(y, 23 * 3600000);
  EXPECT_NE(tmq_hmi_PluginListServices().locationToPoint(nullptr, &x, &y), 0);
  // No district for an unknown code or without a data engine.
  EXPECT_EQ(tmq_hmi_PluginListServices().levelOne(-1), -1);
}

namespace {
int g_poiEdits = 0;
// Counts its runs, so the test can tell whether the module's own hook or the page's filter was
// reached. It returns nothing, unlike a page filter.
void PoiEdit(int32_t* codes, int32_t* count, int32_t) {
  ++g_poiEdits;
  codes[0] = 111;
  *count = 1;
}
// Needs room for two codes; with less it leaves the list and the count alone and still returns 0.
int32_t PageFilter(int32_t* out, int32_t* count, int32_t capacity) {
  if (capacity > 1) {
    out[0] = 222;
    out[1] = 333;
    *count = 2;
  }
  return 0;
}
}  // namespace

// The pages swap a filter of their own into the POI module's code-list hook
// for one search and put back what they found there.
TEST_F(PluginHookSlots, APagesCategoryFilterRunsInThePoiModuleAndTheOldHookComesBack) {
  TmqPoiHooks saved{};
  tmq_poi_GetHooks(&saved);
  TmqPoiHooks h = saved;
  // Only the code-list hook is replaced; the other hooks keep the values just read.
  h.edit_codes = PoiEdit;
  tmq_poi_SetHooks(&h);
  TmqBrowseServices& b = tmq_hmi_BrowseServices();
  // A page filter returns an int32_t and PoiEdit returns nothing, so what is kept here cannot be
  // PoiEdit itself, only something that leads to it.
  const TmqCategoryListHook kept = b.categoryListHook();
  ASSERT_NE(kept, nullptr);
  b.setCategoryListHook(PageFilter);
  EXPECT_EQ(b.categoryListHook(), &PageFilter);
  TmqPoiHooks now{};
  tmq_poi_GetHooks(&now);
  int32_t codes[4] = {}, count = 0;
  // The module calls its own kind of hook and PageFilter answers behind it: count 2, codes 222 and
  // 333. PoiEdit must not run as well.
  now.edit_codes(codes, &count, 4);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(codes[1], 333);
  EXPECT_EQ(g_poiEdits, 0);
  // The hook found before is put back unchanged.
  b.setCategoryListHook(kept);
  tmq_poi_GetHooks(&now);
  // Compared by address: putting the kept hook back must restore PoiEdit directly, not a wrapper
  // around it.
  EXPECT_EQ(now.edit_codes, &PoiEdit);
  // The kept hook, run as a page filter, is the POI module's own.
  count = 0;
  EXPECT_EQ(kept(codes, &count, 4), 0);
  // This place held 222 from the page filter, so 111 shows that PoiEdit ran.
  EXPECT_EQ(codes[0], 111);
  EXPECT_EQ(g_poiEdits, 1);
  // Without a hook there is none to keep.
  b.setCategoryListHook(nullptr);
  EXPECT_EQ(b.categoryListHook(), nullptr);
  tmq_poi_SetHooks(&saved);
}
