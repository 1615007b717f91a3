// Small widget steps the route pages share: texts, text colours, check boxes,
// the map drawing area beside a panel, and the settings bytes.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "ui/model.h"

namespace route_pages {

// The top page's widget of that name (null when it has none).
TmqUiHandle Widget(const char* name);
bool Exists(const char* name);
void SetText(const char* name, const std::u16string& text);
void Show(const char* name, bool visible);
// The normal and the focus text colour of a label (0 without one).
uint32_t NormalColour(const char* name);
uint32_t FocusColour(const char* name);
void SetNormalColour(const char* name, uint32_t colour);
// 1 when the check box is ticked.
bool Ticked(const char* name);
// The width of a widget by id on the top page (0 without it).
int32_t WidthOf(uint32_t id);
// The screen's width and height from the configuration.
int32_t ScreenWidth();
int32_t ScreenHeight();
// The widget's resource id (its user value), -1 for none.
int32_t IdOf(TmqUiHandle widget);
uint8_t Setting(int offset);
void SetSetting(int offset, uint8_t value);
// A press of a key or the pen.
bool IsPress(const TmqUiEvent* event);

// Calls a service when it is there; its zero value without.
template <typename R, typename... A, typename... B>
R Ask(R (*f)(A...), B... a) {
  if constexpr (std::is_void_v<R>) {
    if (f != nullptr) f(a...);
  } else {
    return f != nullptr ? f(a...) : R{};
  }
}

// The map drawing area beside the panel (widget 2012141) while no page has
// narrowed it; the bit tells which page did.
void NarrowMap(uint8_t bit);
// The map pages' drag hooks: the map display flag and the map-drag word,
// with a step of the page's own after each (null none).
void InstallDragHooks(void (*onStart)(), void (*onEnd)());
// The same with the tap and first-touch hooks of the page (null none).
void InstallMapHooks(void* tap, void* touch, void (*onStart)(), void (*onEnd)());
// The refresh steps the route pages share before drawing.
void BeforeRouteDraw();
// A countdown label's text, "(n)".
void ShowCount(const char* label, int32_t n);
// The seconds a route page counts down before it acts by itself.
inline constexpr int32_t kCountdownSeconds = 10;
// The countdown's label shows "(10)" and its timer calls `tick` each second.
void StartCountdown(const char* label, void (*tick)());
// The label cleared and the countdown's timer stopped.
void StopCountdown(const char* label);

}  // namespace route_pages
