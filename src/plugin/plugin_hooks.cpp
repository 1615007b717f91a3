// The hook table: the engine asks these first at the places where head units
// differ; 0 means the plug-in handled the call.
#include "plugin/plugin_hooks.h"

#include "core/shell/hmi_blocks.h"
#include "platform/message.h"
#include "platform/window.h"
#include "plugin/dead_reckoning/dr_state.h"
#include "plugin/head_unit.h"
#include "plugin/plugin_access.h"

namespace {

constexpr intptr_t kNotHandled = -1;
constexpr int kEventMinimise = 3;
constexpr int kEventReturnTrip = 5;
constexpr int kEventPlanned = 6;
constexpr int kEventPlanEnded = 7;
constexpr int kEventGuidanceCancelled = 8;
constexpr int kZoomWidgetFirst = 2012017;
constexpr int kZoomWidgetLast = 2012020;

void set_flag(int index, uint8_t value) {
  if (uint8_t* flags = tmq_plugin_Flags()) flags[index] = value;
}

void post_registered(const char16_t* name) {
  const plat::UINT message = plat::RegisterWindowMessage(name);
  if (message) plat::PostMessage(plat::HWND_BROADCAST, message, 0, 0);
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

intptr_t tmq_plugin_OnReplan(int, int, int) {
  // The re-planning notice is spoken by the engine itself until the plug-in's
  // prompt player is built.
  return kNotHandled;
}

intptr_t tmq_plugin_OnStartupResources(char*) { return kNotHandled; }
intptr_t tmq_plugin_OnLoadLayers(void*, void*, void*) { return kNotHandled; }
intptr_t tmq_plugin_OnLoadMainResources(void*, void*) { return kNotHandled; }
intptr_t tmq_plugin_OnDrReport() { return kNotHandled; }

void tmq_plugin_InstallHooks() {
  auto* table = static_cast<TmqPluginHooks*>(tmq_plugin_GetBlock(TMQ_HMI_BLOCK_HOOKS));
  if (!table) return;
  TmqFn* h = table->hook;
  for (int i = 0; i <= kPluginHookLastWritten; ++i) h[i] = as_hook(&tmq_plugin_EmptyHook);
  h[51] = nullptr;
  h[0] = as_hook(&tmq_plugin_OnSetTime);
  h[1] = as_hook(&tmq_plugin_OnNaviEvent);
  h[4] = as_hook(&tmq_plugin_OnSettingChanged);
  h[15] = as_hook(&tmq_plugin_OnVariantCheck);
  h[21] = as_hook(&tmq_plugin_OnPositionEvent);
  h[23] = as_hook(&tmq_plugin_OnDrReport);
  h[25] = as_hook(&tmq_plugin_OnReplan);
  h[33] = as_hook(&tmq_plugin_OnStartupResources);
  h[34] = as_hook(&tmq_plugin_OnLoadLayers);
  h[35] = as_hook(&tmq_plugin_OnLoadMainResources);
  h[41] = as_hook(&tmq_plugin_OnSaveParams);
  h[50] = as_hook(&tmq_plugin_AnswerZero);
  h[53] = as_hook(&tmq_plugin_ReturnArgument);
  h[55] = as_hook(&tmq_plugin_AnswerZero);
  h[66] = as_hook(&tmq_plugin_OnHmiEvent);
  h[67] = as_hook(&tmq_plugin_AnswerZero);
  h[70] = as_hook(&tmq_plugin_AnswerZero);
}
