// Small helpers the map pages share: calling a module service that may be
// missing, telling presses from other events, comparing the names of two
// point records and binding a table of layers or widgets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hmi/map_panels/map_panels.h"
#include "hmi/pages/map_pages/map_page_services.h"
#include "ui/model.h"

namespace map_pages {

inline TmqMapPagesServices& S() { return tmq_hmi_MapPagesServices(); }
// The service's answer, or a zero value without the service.
template <typename R, typename... A, typename... B>
R ask(R (*f)(A...), B... a) {
  return f != nullptr ? f(a...) : R{};
}
template <typename... A, typename... B>
void call(void (*f)(A...), B... a) {
  if (f != nullptr) f(a...);
}

// A touch press or a key press.
bool IsPress(const TmqUiEvent* event);
bool IsTouchPress(const TmqUiEvent* event);
// The province, city, district and road names of the two records agree.
bool SameNames(const TmqMapPointInfo& a, const TmqMapPointInfo& b);

struct LayerRow {
  uint32_t id;
  const char* name;
  int32_t visible;
};
struct WidgetRow {
  uint32_t id;
  const char* name;
  int32_t visible, enabled;
};
void BindLayers(TmqUiHandle page, const LayerRow* rows, size_t count);
void BindWidgets(TmqUiHandle page, TmqUiClickFn handler, const WidgetRow* rows, size_t count);
template <size_t N>
void BindLayers(TmqUiHandle page, const LayerRow (&rows)[N]) {
  BindLayers(page, rows, N);
}
template <size_t N>
void BindWidgets(TmqUiHandle page, TmqUiClickFn handler, const WidgetRow (&rows)[N]) {
  BindWidgets(page, handler, rows, N);
}
// Shows or hides a widget or a layer of the top page by id or name.
void Show(uint32_t id, const char* name, bool on);
void ShowLayer(uint32_t id, const char* name, bool on);
// The settings' byte of the zoom level of the current view kind.
int ZoomSetting(int32_t viewKind);

}  // namespace map_pages
