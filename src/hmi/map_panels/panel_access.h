// What the guidance overlays share: the services record, the configuration
// bytes, widgets and layers of the page on top, pictures and the notice
// fields of the guidance state.
#pragma once

#include <cstdint>

#include "hmi/map_panels/map_panels.h"
#include "ui/shared.h"

namespace map_panels {

inline TmqMapPanelServices& S() { return tmq_hmi_PanelServices(); }
// A service's answer, 0 when it is not installed.
template <typename... A, typename... B>
int32_t Ask0(int32_t (*fn)(A...), B... args) {
  return fn != nullptr ? fn(args...) : 0;
}
uint8_t Cfg(int offset);
int16_t CfgI16(int offset);
// UI style 3 or 4 is installed (their labels take the medium backgrounds).
inline bool MediumUiStyle() { return (static_cast<uint16_t>(CfgI16(panel_cfg::kUiStyles)) & 0x18) != 0; }

// Widgets of the page on top by name (null when missing).
inline TmqUiHandle Named(const char* name) { return shared_ui::WidgetByName(name); }
inline TmqUiHandle Layer(uint32_t id) { return shared_ui::LayerById(id); }
inline void ShowLayer(uint32_t id, bool visible) { shared_ui::Show(Layer(id), visible); }
inline bool LayerShown(uint32_t id) { return shared_ui::IsVisible(Layer(id)); }
TmqUiRect BoundsOf(TmqUiHandle widget);
// A UTF-16 copy of a short GBK/ASCII text into a label.
void SetAsciiText(TmqUiHandle widget, const char* text);

// A progress bar's range and value; nothing when the range is not positive.
// A value outside the bar (a stale distance) is kept inside it.
void SetBar(TmqUiHandle bar, int32_t range, int32_t value);

// Pictures by picture id (the UI bitmap number times 100).
struct Size {
  int32_t width, height;
};
Size PictureSize(uint32_t picture);
// Draws the picture at its top-left corner; its width (0 when not drawn).
int32_t DrawPicture(uint32_t picture, int32_t x, int32_t y, int32_t surface);
int32_t OverlaySurface();

// Measured width of a text in a font, less one pixel ("text width - 1").
int32_t TextWidthLess1(const char16_t* text, int32_t font);
int32_t FontOf(TmqUiHandle textElement);

// The notice fields of the guidance state.
inline uint32_t NoticeType(const TmqGuideState& g) { return g.noticeWord & kNoticeSourceMask; }
inline int32_t NoticeSubKind(const TmqGuideState& g) {
  return static_cast<int32_t>((g.noticeWord & kNoticeSubKindMask) >> kNoticeSubKindShift);
}
inline int32_t NoticeLimit(const TmqGuideState& g) { return static_cast<uint16_t>(g.noticeValue & 0xFFFF); }
inline int32_t NoticeSpeed(const TmqGuideState& g) {
  return static_cast<uint16_t>(static_cast<uint32_t>(g.noticeValue) >> 16);
}
inline int32_t NoticeApproach(const TmqGuideState& g) { return g.noticeValue2; }
inline int32_t NoticeDistance(const TmqGuideState& g) { return g.noticeValue3; }

inline int32_t ViewKind(const TmqGuideState& g) { return static_cast<int32_t>(tmq_hc_rp_ViewMode(g)); }
inline int32_t ObjectCount(const TmqGuideState& g) {
  const uint32_t n = tmq_hc_rp_RoadNameCount(g);
  return static_cast<int32_t>(n < kRoadNameEntries ? n : kRoadNameEntries);
}
inline int32_t FacilityKind(const TmqRoadNameEntry& e) {
  return static_cast<int32_t>((e.flags & road_name::kSubtypeMask) >> road_name::kSubtypeShift);
}

}  // namespace map_panels
