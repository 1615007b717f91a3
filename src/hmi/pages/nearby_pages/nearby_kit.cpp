// The nearby pages' state and services records, the settings bytes they
// share and their common steps.
#include "hmi/pages/nearby_pages/nearby_kit.h"

#include <cstring>

#include "hmi/settings/settings_fields.h"
#include "ui/model.h"
#include "ui/pages.h"

namespace {
TmqNearbyPagesState g_state{};
TmqNearbyPagesServices g_services{};
// The settings byte of the nearby search range (the ask-for-range byte follows it).
constexpr int kRangeByte = hmi_settings::kByte3;
}  // namespace

TmqNearbyPagesState& tmq_hmi_NearbyPagesState() { return g_state; }
TmqNearbyPagesServices& tmq_hmi_NearbyPagesServices() { return g_services; }
void tmq_hmi_ResetNearbyPages() {
  g_state = TmqNearbyPagesState{};
  g_services = TmqNearbyPagesServices{};
}

int32_t tmq_hmi_NearbyRange() {
  const uint8_t r = shared_ui::Setting(kRangeByte);
  // A byte from an older or damaged parameter file searches around the car.
  return r <= kNearbyRangeRoute ? r : kNearbyRangeAround;
}
void tmq_hmi_SetNearbyRange(int32_t range) {
  shared_ui::SetSetting(kRangeByte, static_cast<uint8_t>(range));
}
uint8_t tmq_hmi_AskForRange() { return shared_ui::Setting(hmi_settings::kAskSearchRange); }
void tmq_hmi_SetAskForRange(uint8_t value) { shared_ui::SetSetting(hmi_settings::kAskSearchRange, value); }

namespace nearby {

TmqNearbyPagesServices& Services() { return g_services; }
TmqNearbyPagesState& State() { return g_state; }

void Open(const char* name, int32_t transition) {
  if (transition != 0 && g_services.setTransition != nullptr) g_services.setTransition(transition);
  if (g_services.openPage != nullptr) g_services.openPage(name);
}
void Back(int32_t transition) {
  if (transition != 0 && g_services.setTransition != nullptr) g_services.setTransition(transition);
  if (g_services.goBack != nullptr) {
    g_services.goBack();
  } else if (TmqPageManager* m = tmq_ui_GetPageManager()) {
    tmq_ui_Back(m);
  }
}
void Home(int32_t transition) {
  if (transition != 0 && g_services.setTransition != nullptr) g_services.setTransition(transition);
  if (g_services.goHome != nullptr) {
    g_services.goHome();
  } else if (TmqPageManager* m = tmq_ui_GetPageManager()) {
    tmq_ui_Home(m);
  }
}
bool ReturnOrExit(int32_t id, int32_t backTransition) {
  return tmq_hmi_ReturnOrExit(id, [=] { Back(backTransition); }, [] { Home(3); });
}
void PlayTransition() {
  if (g_services.playTransition != nullptr) g_services.playTransition();
}

int32_t NoInput(TmqUiHandle, const TmqUiEvent*) { return 0; }
int32_t NoDraw(TmqUiHandle) { return 0; }
void AfterDraw(TmqUiHandle) { PlayTransition(); }

TmqUiHandle Named(const char* name) { return shared_ui::WidgetByName(name); }
void SetText(const char* name, const char16_t* text) {
  if (TmqUiHandle w = Named(name)) shared_ui::SetText(w, text);
}
void Enable(const char* name, bool on) {
  if (TmqUiHandle w = Named(name)) shared_ui::Enable(w, on);
}
void Show(const char* name, bool on) {
  if (TmqUiHandle w = Named(name)) shared_ui::Show(w, on);
}

void CopyText(char16_t* out, const char16_t* in, size_t units) {
  if (out == nullptr || units == 0) return;
  size_t n = 0;
  for (; in != nullptr && n + 1 < units && in[n] != 0; ++n) out[n] = in[n];
  out[n] = 0;
}

bool TopIsOneOf(const char* const* names, size_t count) {
  const char* top = shared_ui::TopName();
  const size_t n = strnlen(top, sizeof(TmqUiItem::name));
  const size_t stem = n >= 4 && std::strncmp(top + n - 4, ".lay", 4) == 0 ? n - 4 : n;
  if (stem == 0) return false;
  for (size_t i = 0; i < count; ++i) {
    const size_t len = std::strlen(names[i]);
    const size_t own = len >= 4 && std::strcmp(names[i] + len - 4, ".lay") == 0 ? len - 4 : len;
    if (own == stem && std::strncmp(top, names[i], stem) == 0) return true;
  }
  return false;
}

}  // namespace nearby
