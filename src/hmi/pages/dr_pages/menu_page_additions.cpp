// The head unit's handlers on the engine's menu pages: the gyroscope button
// of the GPS information page "M3", the map page's additions, and page "M15",
// whose handlers are read and written back unchanged.
#include <cstring>

#include "hmi/pages/dr_pages/dr_page_access.h"
#include "hmi/pages/dr_pages/dr_pages.h"
#include "plugin/dead_reckoning.h"

namespace {

TmqPageDescriptor g_keptM3{};  // page M3's own handlers

void apply_gyroscope_rule() { drp::SetEnabled(kDrIdGyroscope, "btnGyroscope", tmq_plugin_GyroscopeUsable() ? 1 : 0); }

}  // namespace

bool tmq_plugin_GyroscopeUsable() {
  const TmqLocFixStatus d = tmq_plugin_DrDisplay();
  return tmq_plugin_IsDrActive() && d.source > 0 && d.gyro_ok != 0 && d.odo_ok != 0;
}

int tmq_plugin_HookMenuPages(const char* name, TmqUiHandle page) {
  if (!name || !page) return 0;
  TmqPageDescriptor d{};
  if (std::strcmp(name, "M3") == 0) {
    tmq_ui_PageOps(page)->GetDescriptor(page, &d);
    g_keptM3 = d;
    d.OnInit = &tmq_plugin_M3OnInit;
    d.OnBeforeDraw = &tmq_plugin_M3OnBeforeDraw;
    tmq_ui_PageOps(page)->SetDescriptor(page, &d);
  } else if (std::strcmp(name, "A1") == 0) {
    tmq_plugin_WrapMapPage(page);
  } else if (std::strcmp(name, "M15") == 0) {
    tmq_ui_PageOps(page)->GetDescriptor(page, &d);
    tmq_ui_PageOps(page)->SetDescriptor(page, &d);
  }
  return 0;
}

void tmq_plugin_M3OnInit(TmqUiHandle page) {
  if (g_keptM3.OnInit) g_keptM3.OnInit(page);
  drp::BindWidget(kDrIdGyroscope, page, "btnGyroscope", &tmq_plugin_OnGyroscopeButton, 1, 1);
  apply_gyroscope_rule();
}

int32_t tmq_plugin_M3OnBeforeDraw(TmqUiHandle page) {
  apply_gyroscope_rule();
  return g_keptM3.OnBeforeDraw ? g_keptM3.OnBeforeDraw(page) : 0;
}

int32_t tmq_plugin_OnGyroscopeButton(TmqUiHandle widget) {
  if (drp::IdOf(widget) == kDrIdGyroscope) drp::OpenPage(tmq_plugin_DrPageDescriptor());
  return -1;
}
