// The overlays' services record and the helpers they share.
#include <cstring>

#include "hmi/map_panels/panel_access.h"
#include "ui/controls.h"
#include "ui/draw.h"

namespace {
// Starts with null pointers and zeros, which the helpers below take as not installed.
TmqMapPanelServices g_services{};
}  // namespace

TmqMapPanelServices& tmq_hmi_PanelServices() { return g_services; }
void tmq_hmi_ResetPanelServices() { g_services = TmqMapPanelServices{}; }

namespace map_panels {

uint8_t Cfg(int offset) { return S().config != nullptr ? S().config[offset] : 0; }
int16_t CfgI16(int offset) {
  if (S().config == nullptr) return 0;
  int16_t v;
  // Copying the bytes avoids an unaligned read from the byte record; the value is taken in the
  // machine's own byte order.
  std::memcpy(&v, S().config + offset, sizeof v);
  return v;
}

TmqUiRect BoundsOf(TmqUiHandle w) {
  TmqUiRect b{};
  if (w != nullptr) w->GetBounds(w, &b);
  return b;
}

void SetAsciiText(TmqUiHandle w, const char* text) {
  char16_t wide[64] = {};
  // At most 63 characters are taken, so the last zero unit stays as the end mark. The unsigned
  // cast keeps bytes above 0x7F from widening into 0xFFxx units.
  for (size_t i = 0; i + 1 < sizeof wide / sizeof wide[0] && text[i] != 0; ++i)
    wide[i] = static_cast<unsigned char>(text[i]);
  shared_ui::SetText(w, wide);
}

void SetBar(TmqUiHandle bar, int32_t range, int32_t value) {
  // The type check has to come before the cast, since the calls below rely on the progress bar's
  // function table.
  if (bar == nullptr || tmq_ui_TypeOf(bar) != TMQ_CTL_PROGRESS_BAR || range <= 0) return;
  // In a range of 500, a value of 620 becomes 500 and -20 becomes 0.
  value = value < 0 ? 0 : value > range ? range : value;
  auto* ops = reinterpret_cast<TmqProgressBarOps*>(bar);
  ops->SetBarMax(bar, static_cast<uint32_t>(range));
  ops->SetBarValue(bar, static_cast<uint32_t>(value));
}

Size PictureSize(uint32_t picture) {
  int16_t w = 0, h = 0;
  if (S().pictureSize == nullptr || S().pictureSize(picture, &w, &h) != 0) return {0, 0};
  return {w, h};
}

int32_t DrawPicture(uint32_t picture, int32_t x, int32_t y, int32_t surface) {
  const Size s = PictureSize(picture);
  if (s.width <= 0) return 0;
  return tmq_ui_DrawImage(nullptr, x, y, picture / 100, surface) == 0 ? s.width : 0;
}

int32_t OverlaySurface() {
  const int32_t s = Ask0(S().overlaySurface);
  return s != 0 ? s : TMQ_WINDOW_MAIN;
}

int32_t TextWidthLess1(const char16_t* text, int32_t font) {
  TmqRect16 area{0, 0, 0, 0};
  if (text == nullptr || text[0] == 0 || tmq_ui_MeasureText(text, font, &area) != 0) return 0;
  return area.right;
}

// A widget that is not a text element gives 0, which leaves tmq_hmi_FitFacilityName without its
// right margin.
int32_t FontOf(TmqUiHandle w) {
  if (!tmq_ui_IsTextElement(w)) return 0;
  uint8_t style[4] = {};
  reinterpret_cast<TmqTextElementOps*>(w)->GetTextStyle(w, style);
  return style[2];
}

}  // namespace map_panels
