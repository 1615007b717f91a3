// How the shared widgets reach the page on top: its widgets and layers by
// resource id and by name, showing, enabling, focusing and binding them, the
// button pictures from a picture base, the settings and configuration bytes
// and the main window's timers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/model/ui_model.h"
#include "ui/shared/shared_widgets.h"

namespace shared_ui {

TmqUiHandle TopPage();
// The top page's name ("" without a page).
const char* TopName();
bool TopIs(const char* name);
TmqUiHandle WidgetById(uint32_t id);
TmqUiHandle WidgetByName(const char* name);
TmqUiHandle LayerById(uint32_t id);
TmqUiHandle LayerByName(const char* name);
bool IsVisible(TmqUiHandle widget);
void Show(TmqUiHandle widget, bool visible);
void Enable(TmqUiHandle widget, bool enabled);
void ShowNamed(const char* name, bool visible);
void ShowLayerNamed(const char* name, bool visible);
void ShowLayerId(uint32_t id, bool visible);
bool LayerIdVisible(uint32_t id);
void Focus(TmqUiHandle widget);
void FocusId(uint32_t id);
// The page's widget of that name takes the key focus.
void Focus(TmqUiHandle page, const char* name);
// The page's layers and widgets cached anew (after the page came back on top).
void RefreshCaches(TmqUiHandle page);
// The widget's id (its user value); -1 without a widget.
int32_t IdOf(TmqUiHandle widget);
// Key-focus moves kept inside the layer from the start widget, and lifted.
void RestrictFocus(TmqUiHandle layer, TmqUiHandle start);
void LiftFocusRestriction();
// Gives the page's widget of that name the id, state and click handler; the
// top page's current holder of the id loses it first.
TmqUiHandle BindWidget(uint32_t id, TmqUiHandle page, const char* name, TmqUiClickFn handler, bool visible = true,
                       bool enabled = true);
TmqUiHandle BindLayer(uint32_t id, TmqUiHandle page, const char* name, bool visible);
// A binding table's entry: the id, the widget's name and how it is bound.
enum BindFlags : uint8_t { kNoHandler = 0, kHandler = 1, kHidden = 2, kDisabled = 4 };
struct BindEntry {
  uint32_t id;
  const char* name;
  uint8_t flags;
};
void BindAll(TmqUiHandle page, TmqUiClickFn handler, const BindEntry* entries, size_t count);
template <size_t N>
void BindAll(TmqUiHandle page, TmqUiClickFn handler, const BindEntry (&entries)[N]) {
  BindAll(page, handler, entries, N);
}
// The button's picture and its focused, pressed and disabled pictures from a base.
void SetButtonImages(TmqUiHandle button, uint32_t base);
void SetPicture(TmqUiHandle widget, uint32_t picture);
uint32_t PictureOf(TmqUiHandle widget);
void SetFocusedPicture(TmqUiHandle button, uint32_t picture);
void SetText(TmqUiHandle widget, const char16_t* text);
void SetGbkText(TmqUiHandle widget, const char* format, ...);

uint8_t Setting(int offset);
void SetSetting(int offset, uint8_t value);
uint8_t Config(int offset);
uint16_t ConfigU16(int offset);
bool KeyFocus();
void MarkSettings();
template <typename Fn>
Fn Hook(int32_t number) {
  TmqSharedServices* s = tmq_ui_SharedServices();
  return s->pluginHook != nullptr ? reinterpret_cast<Fn>(s->pluginHook(number)) : nullptr;
}

// Calls a service when it is installed; ask gives the fallback without one.
template <typename... A, typename... B>
void Call(void (*fn)(A...), B... args) {
  if (fn != nullptr) fn(args...);
}
template <typename R, typename... A, typename... B>
R Ask(R (*fn)(A...), R fallback, B... args) {
  return fn != nullptr ? fn(args...) : fallback;
}

using TimerProc = void (*)();
// Kills and starts a timer of the main window; the result of the start (0 when none ran).
uintptr_t StartTimer(uintptr_t id, uint32_t ms, TimerProc proc);
void KillTimer(uintptr_t id);
// Redraws the top page at once (the page manager's slot 15).
void RedrawTop(int32_t full);

}  // namespace shared_ui
