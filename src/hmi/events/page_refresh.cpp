// Prompt shortcuts, the busy picture and the page refresh tests.
#include "hmi/events/page_refresh.h"

#include <cstring>
#include <initializer_list>

#include "hmi/params/param_files.h"
#include "hml/porting.h"

namespace {

const uint8_t* config_default() { return tmq_hmi_Params().config; }

// The unit's local time (its clock, which the head unit sets), not the host's.
void local_time_default(int* hour, int* minute) {
  TmqDateTime now{};
  tmq_port_GetLocalTime(&now);
  *hour = now.hour;
  *minute = now.minute;
}

TmqHmiRefreshServices defaults() {
  TmqHmiRefreshServices s{};
  s.localTime = local_time_default;
  s.config = config_default;
  return s;
}

TmqHmiRefreshServices g_services = defaults();
TmqHmiClock g_clock{-1, -1, -1};
bool g_pictureShown = false;

uint8_t conf_u8(int at) {
  const uint8_t* c = g_services.config ? g_services.config() : nullptr;
  return c ? c[at] : 0;
}

void queue(int kind, int phrase, const char* text, int priority) {
  if (g_services.queuePrompt) g_services.queuePrompt(kind, phrase, text, priority);
}

bool same_page(const char* name, const char* want) { return std::strncmp(name, want, 32) == 0; }

// The B pages' value: 1, or 3 when the GPS clock or satellite count moved on.
int b_page_mask() {
  TmqHmiClock fix{};
  if (!g_services.gpsClock || !g_services.gpsClock(&fix)) return kHmiRefreshFixes;
  if (fix.hour == g_clock.hour && fix.minute == g_clock.minute && fix.satellites == g_clock.satellites)
    return kHmiRefreshFixes;
  g_clock = fix;
  return kHmiRefreshFixes | kHmiRefreshRedraw;
}

}  // namespace

TmqHmiRefreshServices& tmq_hmi_RefreshServices() { return g_services; }
void tmq_hmi_ResetRefreshServices() {
  g_services = defaults();
  g_clock = TmqHmiClock{-1, -1, -1};
  g_pictureShown = false;
}

void tmq_ui_PlayClickPrompt() { queue(0, kHmiClickPhrase, nullptr, conf_u8(hmi_event_conf::kQuietClick) ? 0 : 14); }
void tmq_ui_PlayPromptById(int phrase, int priority) { queue(0, phrase, nullptr, priority); }
void tmq_ui_PlayPromptText(const char* text, int priority) {
  if (text != nullptr) queue(1, 0, text, priority);
}

void tmq_ui_ShowCentredPicture() {
  if (g_services.pluginShowBusy && g_services.pluginShowBusy() == 0) return;
  if (conf_u8(hmi_event_conf::kBusyPicture) == 0) {
    if (g_services.waitCursor) g_services.waitCursor(1);
    return;
  }
  int w = 0, h = 0, sw = 0, sh = 0;
  const uint16_t* pixels = g_services.picture ? g_services.picture(kHmiBusyPictureId, &w, &h) : nullptr;
  if (pixels == nullptr || w <= 0 || h <= 0) return;
  if (g_services.screenSize) g_services.screenSize(&sw, &sh);
  if (g_services.drawPicture) g_services.drawPicture(sw / 2 - w / 2, sh / 2 - h / 2, w, h, pixels);
  g_pictureShown = true;
}

void tmq_ui_HideCentredPicture() {
  if (g_services.pluginHideBusy && g_services.pluginHideBusy() == 0) return;
  if (conf_u8(hmi_event_conf::kBusyPicture) == 0) {
    if (g_services.waitCursor) g_services.waitCursor(0);
    return;
  }
  if (!g_pictureShown) return;
  g_pictureShown = false;
  if (g_services.fullRedraw) g_services.fullRedraw();
}

int tmq_ui_CentredPictureShown() { return g_pictureShown ? 1 : 0; }

TmqHmiClock& tmq_ui_DisplayedClock() { return g_clock; }

int tmq_ui_ClockMinuteChanged(const char* pageName) {
  if (pageName == nullptr || pageName[0] != 'B') return 0;
  if (g_services.gpsValid && g_services.gpsValid()) return 0;
  int hour = 0, minute = 0;
  if (!g_services.localTime) return 0;
  g_services.localTime(&hour, &minute);
  if (hour == g_clock.hour && minute == g_clock.minute) return 0;
  g_clock.hour = static_cast<int16_t>(hour);
  g_clock.minute = static_cast<int16_t>(minute);
  return 1;
}

int tmq_ui_GetPageRefreshMask(const char* name) {
  if (name == nullptr) return 0;
  for (const char* none : {"W", "A5", "A6", "B0"})
    if (same_page(name, none)) return 0;
  if (name[0] == 'D' && g_services.dialogShown && g_services.dialogShown()) return 0;
  if (same_page(name, "A1") || same_page(name, "A2")) return 15;
  // B4 always redraws; the bit is joined, not added, so a moved clock (3)
  // does not turn into the re-plan bit.
  if (same_page(name, "B4")) return b_page_mask() | kHmiRefreshRedraw;
  if (name[0] == 'B') return b_page_mask();
  if (same_page(name, "M3")) {
    const uint8_t mode = conf_u8(hmi_event_conf::kSatellitePageRedraw);
    const bool redraw = mode == 0 || (mode == 1 && !(g_services.satellitePageFlag && g_services.satellitePageFlag()));
    return kHmiRefreshFixes | (redraw ? kHmiRefreshRedraw : 0);
  }
  return kHmiRefreshFixes;
}
