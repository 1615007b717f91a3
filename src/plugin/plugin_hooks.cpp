// The hook table: the engine asks these first at the places where head units
// differ; 0 means the plug-in handled the call.
#include "plugin/plugin_hooks.h"

#include <atomic>
#include <cstring>
#include <string>

#include "core/api_tables.h"
#include "core/shell.h"
#include "core/startup.h"
#include "platform/message.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "plugin/dead_reckoning/dr_report.h"
#include "plugin/dead_reckoning/dr_state.h"
#include "plugin/dead_reckoning/ins_frames.h"
#include "plugin/head_unit.h"
#include "plugin/loc_slots.h"
#include "plugin/page_creation.h"
#include "plugin/plugin_access.h"
#include "plugin/plugin_variant.h"

namespace {

constexpr intptr_t kNotHandled = -1;
constexpr int kEventMinimise = 3;
constexpr int kEventReturnTrip = 5;
constexpr int kEventPlanned = 6;
constexpr int kEventPlanEnded = 7;
constexpr int kEventGuidanceCancelled = 8;
constexpr int kZoomWidgetFirst = 2012017;
constexpr int kZoomWidgetLast = 2012020;
constexpr int kRunStateInFront = 29;  // byte of the run-state record: the engine holds the front

// The navigation state of the map view (map operation 10): 2 in a simulated drive.
constexpr int kMapOpNaviState = 10;
constexpr int kNaviSimulated = 2;
// The display record's dead-reckoning state while only the sensors steer.
constexpr int16_t kDrReckoning = 2;
// Positioning's last GPS record: satellites in use and the valid flag.
constexpr int kLocSlotRawInput = 9;
constexpr int16_t kFewestSatellites = 3;
// HMI services: the images of a button; the string table's UTF-16 compare.
constexpr int kServiceSlotButtonImages = 20;
constexpr int kServiceSlotPlayPromptText = 35;
constexpr int kReplanPromptMode = 2;
constexpr uint32_t kReplanPauseMs = 2000;
constexpr int kRunStateSettingsReady = 32;  // byte of the run-state record
constexpr int kStringSlotCompareWide = 5;

std::atomic<bool> g_mapPageSeen{false};

uint8_t* run_state() { return tmq_plugin_StateEntry(TMQ_HMI_ENTRY_PAGE_10); }

bool main_window_in_front() {
  auto* host = static_cast<TmqHostApp*>(tmq_plugin_GetInterface(TMQ_ID_HOST_APP));
  TmqWnd window = host && host->getMainWindow ? host->getMainWindow() : nullptr;
  return window && static_cast<plat::HWND>(window) == plat::GetForegroundWindow();
}

void set_flag(int index, uint8_t value) {
  if (uint8_t* flags = tmq_plugin_Flags()) flags[index] = value;
}

void post_registered(const char16_t* name) {
  const plat::UINT message = plat::RegisterWindowMessage(name);
  if (message) plat::PostMessage(plat::HWND_BROADCAST, message, 0, 0);
}

int navi_state(const TmqFn* mapOps) {
  TmqFn op = nullptr;
  if (mapOps) {
    op = mapOps[kMapOpNaviState];
  } else if (auto* map = static_cast<TmqHcMapApi*>(tmq_plugin_GetInterface(TMQ_ID_MAP))) {
    op = reinterpret_cast<TmqFn>(map->slot[kMapOpNaviState]);
  }
  return op ? reinterpret_cast<int (*)()>(op)() : 0;
}

// A valid fix with at least three satellites in use.
bool good_fix() {
  using RawInputFn = int (*)(int16_t*, int16_t*, void*, void*, void*, void*);
  auto raw = tmq_plugin_LocSlot<RawInputFn>(tmq_plugin_LocApi(), kLocSlotRawInput);
  int16_t satellites = 0, valid = 0;
  if (!raw || raw(&satellites, &valid, nullptr, nullptr, nullptr, nullptr) != 0) return false;
  return valid == 1 && satellites >= kFewestSatellites;
}

void set_button_images(uint32_t id, const char* name, uint32_t picture) {
  auto* services = static_cast<TmqHmiServiceApi*>(tmq_plugin_GetBlock(TMQ_HMI_BLOCK_SERVICES));
  using Fn = int32_t (*)(uint32_t, const char*, uint32_t);
  if (auto fn = services ? reinterpret_cast<Fn>(services->slot[kServiceSlotButtonImages]) : nullptr)
    fn(id, name, picture);
}

// The typed text of the input record is the hidden code.
bool typed_hidden_code(const uint8_t* input) {
  namespace ki = keyword_input;
  constexpr size_t kUnits = sizeof ki::kHiddenCode / sizeof ki::kHiddenCode[0];  // with the terminator
  char16_t typed[kUnits + 1] = {};
  // At most one unit more than the code: a longer text does not match.
  std::memcpy(typed, input + ki::kText, sizeof typed);
  typed[kUnits] = 0;
  auto* strings = static_cast<TmqHmiStringApi*>(tmq_plugin_GetBlock(TMQ_HMI_BLOCK_STRINGS));
  using CompareFn = int (*)(const char16_t*, const char16_t*);
  if (auto compare = strings ? reinterpret_cast<CompareFn>(strings->slot[kStringSlotCompareWide]) : nullptr)
    return compare(typed, ki::kHiddenCode) == 0;
  return std::u16string(typed) == ki::kHiddenCode;
}

template <typename Fn>
TmqFn as_hook(Fn fn) {
  return reinterpret_cast<TmqFn>(fn);
}

}  // namespace

intptr_t tmq_plugin_EmptyHook() { return kNotHandled; }
intptr_t tmq_plugin_AnswerZero() { return 0; }
intptr_t tmq_plugin_ReturnArgument(intptr_t argument) { return argument; }
intptr_t tmq_plugin_OnSetTime(const void*) { return kNotHandled; }

intptr_t tmq_plugin_OnNaviEvent(int type) {
  switch (type) {
    case kEventMinimise:
      // The head unit keeps the window and hears of it by a local notice: the
      // engine neither hides it nor broadcasts.
      tmq_plugin_SendLocalNotice();
      return 0;
    case kEventReturnTrip:
      set_flag(kFlagReturnTrip, 1);
      return kNotHandled;
    case kEventPlanned:
      post_registered(u"NAVI_PLAN_ROAD_START");
      set_flag(kFlagReturnTrip, 0);
      return kNotHandled;
    case kEventPlanEnded:
    case kEventGuidanceCancelled:
      post_registered(u"NAVI_PLAN_ROAD_END");
      return kNotHandled;
    default:
      return kNotHandled;
  }
}

intptr_t tmq_plugin_OnSettingChanged(int widgetId) {
  if (widgetId >= kZoomWidgetFirst && widgetId <= kZoomWidgetLast) set_flag(kFlagZoom, 1);
  return kNotHandled;
}

intptr_t tmq_plugin_OnHmiEvent(int type) {
  if (type == 3 || type == 4) set_flag(kFlagZoom, 1);
  return kNotHandled;
}

// 0 (handled: nothing saved) only while the dead-reckoning flag withholds saves.
intptr_t tmq_plugin_OnSaveParams(int) { return tmq_plugin_GetDrFlag(); }

intptr_t tmq_plugin_OnPositionEvent(const void*, int, int*) { return kNotHandled; }

// The head unit's own re-planning notice, "路径重新规划" in GBK, played as a
// text prompt; the engine's notice is then left out. The pause lets it be
// heard before the new route's first prompt.
intptr_t tmq_plugin_OnReplan(int, int, int) {
  static const char kReplanText[] = "\xC2\xB7\xBE\xB6\xD6\xD8\xD0\xC2\xB9\xE6\xBB\xAE";
  auto* services = static_cast<TmqHmiServiceApi*>(tmq_plugin_GetBlock(TMQ_HMI_BLOCK_SERVICES));
  if (!services || !services->slot[kServiceSlotPlayPromptText]) return kNotHandled;
  reinterpret_cast<void (*)(const char*, int)>(services->slot[kServiceSlotPlayPromptText])(kReplanText,
                                                                                           kReplanPromptMode);
  plat::sleep_ms(kReplanPauseMs);
  return 0;
}

// Slot 14: the engine may quit at once while the card is gone, the settings
// are ready and a simulated drive was stopped by the loss.
intptr_t tmq_plugin_CanQuit(void*) {
  const TmqPluginWork* work = tmq_plugin_Work();
  const uint8_t* run = run_state();
  if (work && work->cardLostCount.load() != 0 && run && run[kRunStateSettingsReady] != 0 &&
      work->demoState.load() != 0)
    return 0;
  return kNotHandled;
}

intptr_t tmq_plugin_OnStartupResources(char*) { return kNotHandled; }
intptr_t tmq_plugin_OnLoadLayers(void*, void*, void*) { return kNotHandled; }
intptr_t tmq_plugin_OnLoadMainResources(void*, void*) { return kNotHandled; }
intptr_t tmq_plugin_OnDrReport(void*, void*, int32_t, void*, int32_t, int32_t, int32_t) {
  tmq_plugin_DrTextReport();
  return kNotHandled;
}

intptr_t tmq_plugin_UpdateGpsIcons(const TmqFn* mapOps, intptr_t, void*) {
  namespace gi = gps_icons;
  uint32_t button = gi::kFixButton, image = gi::kFixImage;
  if (navi_state(mapOps) == kNaviSimulated) {
    button = gi::kSimulatedButton, image = gi::kSimulatedImage;
  } else if (tmq_plugin_IsDrActive() && tmq_plugin_DrDisplay().source == kDrReckoning) {
    button = gi::kReckonedButton, image = gi::kReckonedImage;
  } else if (!good_fix()) {
    button = gi::kNoFixButton, image = gi::kNoFixImage;
  }
  set_button_images(gi::kButtonId, "btnGpsSignal", button);
  set_button_images(gi::kImageId, "imgGpsSignal", image);
  return 0;
}

intptr_t tmq_plugin_OnKeywordHook(void*, void*, intptr_t, intptr_t) {
  const uint8_t* input = tmq_plugin_StateEntry(keyword_input::kStateEntry);
  if (!input || input[keyword_input::kTyping] != 1 || !tmq_plugin_TopPageIs("S1")) return kNotHandled;
  if (!typed_hidden_code(input)) return kNotHandled;
  tmq_plugin_ToggleDrOverlay();
  return 0;
}

intptr_t tmq_plugin_IsBackground(uint8_t* out) {
  uint8_t background = 0;
  const uint8_t* run = run_state();
  uint8_t* flags = tmq_plugin_Flags();
  if (run && run[kRunStateInFront] != 0) {
    background = 0;
  } else if (!g_mapPageSeen.load()) {
    // Until the map page has come up once, the start-up pages count as in front.
    if (tmq_plugin_TopPageIs("A1")) g_mapPageSeen.store(true);
    background = 0;
  } else if (flags && flags[kFlagForeground] != 0) {
    flags[kFlagForeground] = 0;
    background = 0;
  } else if (tmq_plugin_Variant().topmost == TmqTopmostStore::kNone) {
    return kNotHandled;  // the engine's own background test
  } else {
    background = tmq_plugin_Topmost() == 1 && main_window_in_front() ? 0 : 1;
  }
  if (out) *out = background;
  return 0;
}

void tmq_plugin_InstallHooks() {
  auto* table = static_cast<TmqPluginHooks*>(tmq_plugin_GetBlock(TMQ_HMI_BLOCK_HOOKS));
  if (!table) return;
  TmqFn* h = table->hook;
  for (int i = 0; i <= kPluginHookLastWritten; ++i) h[i] = as_hook(&tmq_plugin_EmptyHook);
  h[51] = nullptr;
  g_mapPageSeen.store(false);
  const TmqPluginVariant& variant = tmq_plugin_Variant();
  h[0] = as_hook(&tmq_plugin_OnSetTime);
  h[3] = as_hook(&tmq_plugin_IsBackground);
  h[1] = as_hook(&tmq_plugin_OnNaviEvent);
  h[4] = as_hook(&tmq_plugin_OnSettingChanged);
  h[14] = as_hook(&tmq_plugin_CanQuit);
  h[15] = as_hook(&tmq_plugin_OnVariantCheck);
  h[21] = as_hook(&tmq_plugin_OnPositionEvent);
  if (variant.drHooks) {
    h[22] = as_hook(&tmq_plugin_UpdateGpsIcons);
    h[23] = as_hook(&tmq_plugin_OnDrReport);
    h[24] = as_hook(&tmq_plugin_OnKeywordHook);
  }
  h[25] = as_hook(&tmq_plugin_OnReplan);
  h[33] = as_hook(&tmq_plugin_OnStartupResources);
  h[34] = as_hook(&tmq_plugin_OnLoadLayers);
  h[35] = as_hook(&tmq_plugin_OnLoadMainResources);
  // Without dead reckoning nothing withholds the engine's parameter saves.
  if (variant.drHooks) h[41] = as_hook(&tmq_plugin_OnSaveParams);
  h[50] = as_hook(&tmq_plugin_AnswerZero);
  h[53] = as_hook(&tmq_plugin_ReturnArgument);
  h[55] = as_hook(&tmq_plugin_AnswerZero);
  h[66] = as_hook(&tmq_plugin_OnHmiEvent);
  h[67] = as_hook(&tmq_plugin_AnswerZero);
  h[70] = as_hook(&tmq_plugin_AnswerZero);
}
