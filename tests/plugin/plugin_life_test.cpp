// The plug-in's entry points, state block, operation table and hook table.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "core/engine_creation.h"
#include "core/startup/host_app.h"
#include "plugin/plugin_access.h"
#include "plugin/plugin_hooks.h"
#include "plugin/plugin_records.h"
#include "plugin_host.h"

extern "C" int tmq_plugin_Init(TmqContext* context);
extern "C" int tmq_plugin_Uninit(TmqContext* context);
extern "C" int tmq_plugin_OnCreateMode(int mode, void* page);
// What argument points to depends on the stage: a TmqCreateParams at 6, a TmqWindowInfo at 8; the
// other stages called here get null.
extern "C" int tmq_plugin_OnInitTask(int stage, TmqContext* context, void* argument);

using namespace plugintest;

namespace {

using TextOp = const char* (*)();
using HookFn0 = intptr_t (*)();
using HookFn1 = intptr_t (*)(intptr_t);

// Valid between Init and Uninit: the parts it leads to lie in the one block that Uninit frees, so
// a pointer taken from it must not be kept longer.
TmqPluginState* State(PluginHost& h) { return static_cast<TmqPluginState*>(h.context()->pluginState); }

}  // namespace

TEST(PluginLife, InitCarvesTheStateBlockWithTheRingThePortDigitsAskFor) {
  // Digits 103 still give the small ring and 200 the doubled one; where between them the size
  // changes is left open.
  const struct {
    uint8_t digits;
    int ring;
  } cases[] = {{0, 1024}, {1, 1024}, {99, 1024}, {103, 1024}, {200, 2048}, {255, 2048}};
  for (const auto& c : cases) {
    PluginHost host;
    host.setU8(plugin_cfg::kPortDigits, c.digits);
    ASSERT_EQ(tmq_plugin_Init(host.context()), 1);
    TmqPluginState* s = State(host);
    ASSERT_NE(s, nullptr);
    auto* r = static_cast<TmqPluginReceiver*>(s->receiver);
    EXPECT_EQ(r->capacity, c.ring) << int(c.digits);
    EXPECT_NE(r->satellites, nullptr);
    EXPECT_NE(r->position, nullptr);
    ASSERT_NE(s->flags, nullptr);
    // Every part lies inside the one block.
    const auto* base = reinterpret_cast<const uint8_t*>(s);
    // The layout is asked for the ring size Init should have picked, so base + size is the end of
    // the block and a part placed past it fails below.
    const size_t size = tmq_plugin_Layout(c.ring).size;
    EXPECT_GE(r->data, base);
    EXPECT_LE(r->data + r->capacity, base + size);
    EXPECT_LE(s->flags + kPluginFlagBytes, base + size);
    // A single live block shows that the ring, flags and records were not allocated separately;
    // after Uninit the count must be back at 0.
    EXPECT_EQ(host.liveBlocks(), 1);
    EXPECT_EQ(tmq_plugin_Uninit(host.context()), 2);
    EXPECT_EQ(host.context()->pluginState, nullptr);
    EXPECT_EQ(host.liveBlocks(), 0);
  }
}

TEST(PluginLife, OperationTableAnswersItsTextsAndLeavesTheProgressSlotEmpty) {
  PluginHost host;
  ASSERT_EQ(tmq_plugin_Init(host.context()), 1);
  TmqPluginTable* t = State(host)->table;
  EXPECT_STREQ(reinterpret_cast<TextOp>(t->op[TMQ_PLUGIN_OP_BUILD_STAMP])(), "2205_20160704_110111");
  EXPECT_STREQ(reinterpret_cast<TextOp>(t->op[TMQ_PLUGIN_OP_INTERFACE_VERSION])(), "201406");
  EXPECT_EQ(t->op[TMQ_PLUGIN_OP_PROGRESS], nullptr);
  for (int slot : {3, 4, 5, 6, 7, 8}) EXPECT_NE(t->op[slot], nullptr) << slot;
  EXPECT_EQ(tmq_plugin_StateOperation(State(host), TMQ_PLUGIN_OP_START), t->op[TMQ_PLUGIN_OP_START]);
  tmq_plugin_Uninit(host.context());
}

TEST(PluginLife, InitTaskStagesSetTheSensorQueueFlagAndTheWindowHooksAndAnswerTwo) {
  PluginHost host;
  ASSERT_EQ(tmq_plugin_Init(host.context()), 1);
  TmqCreateParams params{};
  EXPECT_EQ(tmq_plugin_OnInitTask(6, host.context(), &params), 2);
  EXPECT_NE(params.createFlags & 0x200000u, 0u);
  TmqWindowInfo info{};
  EXPECT_EQ(tmq_plugin_OnInitTask(8, host.context(), &info), 2);
  ASSERT_NE(info.hook1, nullptr);
  ASSERT_NE(info.hook2, nullptr);
  // Until the page manager exists the first hook swallows every message; the
  // second never consumes one.
  EXPECT_EQ(info.hook1(nullptr, 15, 0, 0), 0);
  EXPECT_EQ(info.hook2(nullptr, 1030, 0, 0), 1);
  for (int stage : {-2013, 0, 3, 9, 13, 19, 22}) EXPECT_EQ(tmq_plugin_OnInitTask(stage, host.context(), nullptr), 2);
  EXPECT_EQ(tmq_plugin_OnCreateMode(0, nullptr), 2);
  tmq_plugin_Uninit(host.context());
  // Without a state block Uninit has nothing to free.
  EXPECT_EQ(tmq_plugin_Uninit(host.context()), 2);
}

TEST(PluginLife, VoiceModesAboveFourCarryTheSoftwareVolume) {
  // Modes up to 4 pass through unchanged with a floor of 0. Larger ones carry a volume as well,
  // and Init writes 4 back to the configuration: both rows fit floor = (mode - 4) * 10, so 25
  // gives 210 and 105 gives 1010.
  const struct {
    int32_t mode;
    uint32_t floor;
    uint8_t softwareSwitch;
    int32_t modeAfter;
  } cases[] = {{3, 0, 0, 3}, {4, 0, 0, 4}, {25, 210, 1, 4}, {105, 1010, 0, 4}};
  for (const auto& c : cases) {
    PluginHost host;
    // The mode is a 32-bit value inside a byte record, so it is copied in bytewise, and before
    // Init, which evaluates it.
    std::memcpy(host.config() + plugin_cfg::kVoiceMode, &c.mode, sizeof c.mode);
    ASSERT_EQ(tmq_plugin_Init(host.context()), 1);
    const TmqPluginVoice* v = State(host)->voice;
    EXPECT_EQ(v->volumeFloor, c.floor) << c.mode;
    EXPECT_EQ(v->softwareVolumeOff, c.softwareSwitch) << c.mode;
    EXPECT_EQ(v->volumeCap, c.mode > 4 ? 65535u : 0u);
    if (c.mode > 4) {
      // The full range divided by what the floor leaves of it: 65535 / 65325, about 1.0032, for
      // floor 210 and 65535 / 64525, about 1.0157, for 1010.
      EXPECT_DOUBLE_EQ(v->floorFactor, 65535.0 / (65535.0 - c.floor));
    }
    int32_t after = 0;
    std::memcpy(&after, host.config() + plugin_cfg::kVoiceMode, sizeof after);
    EXPECT_EQ(after, c.modeAfter);
    tmq_plugin_Uninit(host.context());
  }
}

TEST(PluginHooks, TableSlotsHoldTheHooksEmptyOnesAndNulls) {
  PluginHost host;
  ASSERT_EQ(tmq_plugin_Init(host.context()), 1);
  TmqFn* h = host.hooks()->hook;
  // The host's hook table starts zeroed, so a filled slot is Init's work. Slots 0 to 73 are filled
  // apart from 51, and 74 to 116 stay null.
  for (int i = 0; i <= 73; ++i) {
    if (i == 51) {
      EXPECT_EQ(h[i], nullptr);
    } else {
      EXPECT_NE(h[i], nullptr) << i;
    }
  }
  for (int i = 74; i < 117; ++i) EXPECT_EQ(h[i], nullptr) << i;
  // Empty hooks answer "not handled".
  for (int i : {2, 5, 9, 13, 16, 20, 26, 27, 32, 36, 40, 42, 49, 52, 54, 56, 61, 65, 68, 69, 71, 73})
    EXPECT_EQ(reinterpret_cast<HookFn0>(h[i])(), -1) << i;
  for (int i : {50, 55, 67, 70}) EXPECT_EQ(reinterpret_cast<HookFn0>(h[i])(), 0) << i;
  EXPECT_EQ(reinterpret_cast<HookFn1>(h[53])(12345), 12345);
  tmq_plugin_Uninit(host.context());
}

TEST(PluginHooks, EventAndFlagHooksActOnTheFlagBlock) {
  PluginHost host;
  ASSERT_EQ(tmq_plugin_Init(host.context()), 1);
  TmqFn* h = host.hooks()->hook;
  uint8_t* flags = State(host)->flags;
  auto event = reinterpret_cast<HookFn1>(h[1]);
  EXPECT_EQ(event(3), 0);  // minimise: the window stays, nothing is broadcast
  // Events 5 and 6 switch the return-trip flag on and off yet still answer -1, so the answer does
  // not tell whether state changed.
  EXPECT_EQ(event(5), -1);
  EXPECT_EQ(flags[kFlagReturnTrip], 1);
  EXPECT_EQ(event(6), -1);
  EXPECT_EQ(flags[kFlagReturnTrip], 0);
  for (int type : {0, 1, 2, 4, 7, 8, 9}) EXPECT_EQ(event(type), -1) << type;
  // Slot 41 answers the dead-reckoning flag: it is set from Init on, so the
  // engine saves; while something clears it nothing is saved.
  auto save = reinterpret_cast<HookFn1>(h[41]);
  EXPECT_EQ(flags[kFlagDeadReckoning], 1);
  EXPECT_EQ(save(0), 1);
  flags[kFlagDeadReckoning] = 0;
  EXPECT_EQ(save(0), 0);
  // Zoom widgets and HMI events 3 and 4 set the zoom flag.
  auto setting = reinterpret_cast<HookFn1>(h[4]);
  EXPECT_EQ(setting(2012016), -1);
  EXPECT_EQ(flags[kFlagZoom], 0);
  EXPECT_EQ(setting(2012018), -1);
  EXPECT_EQ(flags[kFlagZoom], 1);
  // Cleared by hand so that the next check can only pass if slot 66 sets the flag itself.
  flags[kFlagZoom] = 0;
  EXPECT_EQ(reinterpret_cast<HookFn1>(h[66])(4), -1);
  EXPECT_EQ(flags[kFlagZoom], 1);
  tmq_plugin_Uninit(host.context());
}

namespace {
std::string g_promptText;
int g_promptMode = -1;
// Slot 35 takes a plain function, so the prompt goes to globals; the text is copied because the
// caller's buffer need not outlive the call.
void RecordPrompt(const char* text, int mode) {
  g_promptText = text;
  g_promptMode = mode;
}
}  // namespace

// Slot 14 lets the engine quit at once only while the card is gone, the
// settings are ready and a simulated drive was stopped by the loss.
TEST(PluginHooks, CanQuitNeedsTheLostCardTheSettingsAndTheStoppedDrive) {
  // The first row meets all three conditions and answers 0; the next three drop one each and
  // answer -1. The row of twos shows that a condition holds for values above 1 too.
  struct Case {
    int lost;
    uint8_t settingsReady;
    int demo;
    intptr_t answer;
  } cases[] = {{1, 1, 1, 0}, {0, 1, 1, -1}, {1, 0, 1, -1}, {1, 1, 0, -1}, {2, 2, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lost << " " << int{c.settingsReady} << " " << c.demo);
    PluginHost host;
    ASSERT_EQ(tmq_plugin_Init(host.context()), 1);
    TmqPluginWork* work = tmq_plugin_Work();
    ASSERT_NE(work, nullptr);
    work->cardLostCount.store(c.lost);
    work->demoState.store(c.demo);
    // The hook takes the settings state from byte 32 of the run-state record, which the host
    // publishes as HMI state entry TMQ_HMI_ENTRY_PAGE_10.
    host.runState()[32] = c.settingsReady;
    EXPECT_EQ(reinterpret_cast<intptr_t (*)(void*)>(host.hooks()->hook[14])(host.hooks()), c.answer);
    work->cardLostCount.store(0);
    tmq_plugin_Uninit(host.context());
  }
}

// Slot 25 speaks the head unit's re-planning notice and holds the engine's
// own; without the prompt service it leaves the notice to the engine.
TEST(PluginHooks, ReplanSpeaksItsOwnNoticeAndPauses) {
  PluginHost host;
  ASSERT_EQ(tmq_plugin_Init(host.context()), 1);
  auto replan = reinterpret_cast<intptr_t (*)(int, int, int)>(host.hooks()->hook[25]);
  EXPECT_EQ(replan(0, 0, 0), -1);
  // The service is added after Init and the next call already uses it, so the hook must not rely
  // on a copy of the slot taken during Init.
  host.services()->slot[35] = reinterpret_cast<TmqFn>(&RecordPrompt);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(replan(0, 0, 0), 0);
  // The hook returns only after its pause, so this test runs for at least 1.9 seconds; no upper
  // limit is checked.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
  EXPECT_EQ(g_promptText, "\xC2\xB7\xBE\xB6\xD6\xD8\xD0\xC2\xB9\xE6\xBB\xAE");  // GBK
  EXPECT_EQ(g_promptMode, 2);
  host.services()->slot[35] = nullptr;
  tmq_plugin_Uninit(host.context());
}
