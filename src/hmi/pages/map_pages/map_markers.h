// The fixed markers drawn over the map at every map draw: the configured
// marker point (its label alone) and the points of the plug-in list file of
// the map centre's district (an icon with its label below).
#pragma once

#include <cstdint>

inline constexpr int kMarkerLabelChars = 19;
inline constexpr int32_t kMarkerIcon = 5848000;
inline constexpr int kMarkerMaxPoints = 200;

struct TmqMapMarker {
  int32_t x, y;                           // map coordinates
  char16_t label[kMarkerLabelChars + 1];  // always terminated
};

// Whether a map point lies in the visible rectangle (left, top, right,
// bottom) widened by half its width left and right and half its height above
// and below.
bool tmq_hmi_MarkerNearView(const int32_t point[2], const int32_t rect[4]);
// The plug-in list's points of the loaded district, at most 200, with their
// labels cut to 19 characters.
int32_t tmq_hmi_PluginListMarkers(TmqMapMarker* out, int32_t capacity);

// The overlay entry of the map-view draw: the configured marker, then the
// plug-in list points into the screen rectangle (left, top, right, bottom).
void tmq_hmi_DrawMapMarkers(const int32_t screen[4]);
// One marker at a screen point; the icon unless noIcon.
void tmq_hmi_DrawMarker(int32_t x, int32_t y, const TmqMapMarker& marker, bool noIcon);
// The plug-in list points of the map centre's district.
void tmq_hmi_DrawPluginListPoints(const int32_t view[4], const int32_t screen[4], int32_t dx, int32_t dy);

// The plug-in's hooks of the markers: 0 when the hook drew (or vetoed) them.
struct TmqMarkerHooks {
  int32_t (*overlay)(const int32_t screen[4]);                                          // hook 7
  int32_t (*marker)(int32_t x, int32_t y, const TmqMapMarker* marker, int32_t noIcon);  // hook 52
  // The current district's points loaded (0) or not (-1); null: the list's own loader.
  int32_t (*loadDistrict)();
};
TmqMarkerHooks& tmq_hmi_MarkerHooks();
