// The map markers: the configured marker point and the plug-in list points,
// drawn onto the main drawing window at every map draw before the pages'
// other overlays.
#include "hmi/pages/map_pages/map_markers.h"

#include <algorithm>

#include "core/shell.h"
#include "hmi/pages/map_pages/page_common.h"
#include "hmi/reminders/plugin_list.h"
#include "ui/shared.h"
#include "util/byte_io.h"

namespace {

using map_pages::ask;
using map_pages::call;
using map_pages::S;

// Hooks start out null, and a null hook leaves the work to the code here.
TmqMarkerHooks g_hooks{};

// One entry of the plug-in list's position table: x, y, then the name.
namespace position_entry {
// Byte offsets; the name follows as 16-bit characters, two bytes each.
constexpr int kX = 0, kY = 4, kName = 8;
}  // namespace position_entry

constexpr int32_t kTextSize = 20, kFarTextSize = 16;
constexpr int32_t kView3d = 2, kNearWindow = 2;
// Exclusive: the list points appear at scale levels below 3.
constexpr int32_t kPluginListMaxLevel = 3;
constexpr int kPluginListPoints = 2;  // units digit of the plug-in list mode

// A missing service or a result other than 0 means no rectangle, and the callers then draw nothing
// that depends on it.
bool view_rect(int32_t out[4]) { return S().viewRect != nullptr && S().viewRect(out) == 0; }
bool to_screen(const int32_t map[2], int32_t out[2]) {
  return S().mapToScreen != nullptr && S().mapToScreen(map, out) == 0;
}
// Falls back to 0, which merely removes the margin around the screen.
int32_t icon_width() {
  int32_t w = 0, h = 0;
  return S().pictureSize != nullptr && S().pictureSize(kMarkerIcon, &w, &h) == 0 ? w : 0;
}

bool load_district() {
  // The hook replaces the list's own loader entirely; either way a negative result means no
  // points.
  if (g_hooks.loadDistrict != nullptr) return g_hooks.loadDistrict() >= 0;
  return tmq_hmi_LoadPluginListDistrict(&tmq_hmi_PluginListState(), 1) >= 0;
}

}  // namespace

TmqMarkerHooks& tmq_hmi_MarkerHooks() { return g_hooks; }

bool tmq_hmi_MarkerNearView(const int32_t p[2], const int32_t r[4]) {
  // The map gives its view rectangle with the top (northern) edge first:
  // map y grows northwards, so either order of the edges is taken.
  const int64_t left = std::min(r[0], r[2]), right = std::max(r[0], r[2]);
  const int64_t low = std::min(r[1], r[3]), high = std::max(r[1], r[3]);
  // Computed in 64 bits so that widening cannot overflow near the ends of the 32-bit range. A view
  // from x 1000 to 3000 has a half width of 1000 and accepts 0 to 4000, both included.
  const int64_t halfW = (right - left) / 2, halfH = (high - low) / 2;
  return p[0] >= left - halfW && p[0] <= right + halfW && p[1] >= low - halfH && p[1] <= high + halfH;
}

int32_t tmq_hmi_PluginListMarkers(TmqMapMarker* out, int32_t capacity) {
  const TmqPluginListState& s = tmq_hmi_PluginListState();
  if (s.positions == nullptr || out == nullptr) return 0;
  const ByteSpan table(s.positions, kHmiPluginPositionSize);
  // The smallest of the three limits holds, so neither the caller's array nor the 200-point
  // maximum is exceeded.
  const int32_t count = std::min({s.recordCount, capacity, int32_t{kMarkerMaxPoints}});
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    const ByteSpan e = table.sub(static_cast<int64_t>(i) * kHmiPluginPositionEntry, kHmiPluginPositionEntry);
    // An empty span ends the list early, and the count returned covers the entries read so far.
    if (e.size == 0) break;
    TmqMapMarker& m = out[n++];
    // Clearing the whole marker also terminates its label: the loop writes at most 19 characters
    // and leaves the twentieth at zero.
    m = TmqMapMarker{};
    m.x = e.i32(position_entry::kX);
    m.y = e.i32(position_entry::kY);
    for (int c = 0; c < kMarkerLabelChars; ++c) {
      const auto u = static_cast<char16_t>(e.u16(position_entry::kName + 2 * c));
      if (u == 0) break;
      m.label[c] = u;
    }
  }
  return n;
}

// Centres the icon on the point and the label below it. A hook returning 0 replaces both.
void tmq_hmi_DrawMarker(int32_t x, int32_t y, const TmqMapMarker& marker, bool noIcon) {
  if (g_hooks.marker != nullptr && g_hooks.marker(x, y, &marker, noIcon ? 1 : 0) == 0) return;
  int32_t size = kTextSize;
  // In the 3-D view the text shrinks from 20 to 16 unless the point lies in the near window.
  if (ask(S().viewKind) == kView3d) {
    const int32_t point[2] = {x, y};
    size = ask(S().nearWindow, point) == kNearWindow ? kTextSize : kFarTextSize;
  }
  // Stays 0 when no icon is drawn, so the label then starts at the point itself.
  int32_t iconH = 0;
  if (!noIcon) {
    int32_t w = 0, h = 0;
    if (S().pictureSize != nullptr && S().drawPicture != nullptr && S().pictureSize(kMarkerIcon, &w, &h) == 0) {
      const int32_t clip[4] = {x - w / 2, y - h / 2, x - w / 2 + w - 1, y - h / 2 + h - 1};
      S().drawPicture(kMarkerIcon, clip[0], clip[1], clip);
      iconH = h;
    }
  }
  if (S().drawText == nullptr) return;
  const int32_t w = ask(S().textWidth, static_cast<const char16_t*>(marker.label), size);
  // An icon 32 high at y 200 puts the top of the label at 216 and, at size 20, its bottom at 236.
  const int32_t top = y + iconH / 2;
  const int32_t box[4] = {x - w / 2, top, x - w / 2 + w, top + size};
  S().drawText(marker.label, box, size, ask(S().isDay) == 1 ? 1 : 0);
}

void tmq_hmi_DrawPluginListPoints(const int32_t view[4], const int32_t screen[4], int32_t dx, int32_t dy) {
  if (!load_district()) return;
  // Static to keep 200 markers off the stack. Every call overwrites it, so calls must not overlap.
  static TmqMapMarker markers[kMarkerMaxPoints];
  const int32_t n = tmq_hmi_PluginListMarkers(markers, kMarkerMaxPoints);
  const int32_t margin = icon_width();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t point[2] = {markers[i].x, markers[i].y};
    int32_t at[2] = {};
    // The test in map coordinates comes first and spares distant points the projection.
    if (!tmq_hmi_MarkerNearView(point, view) || !to_screen(point, at)) continue;
    const int32_t x = at[0] + dx, y = at[1] + dy;
    // Tested after the shift by dx and dy. The margin of one icon width keeps icons that are
    // partly over the edge: with a width of 32 and a screen from 0 to 799, x may run from -32 to
    // 831.
    if (x < screen[0] - margin || x > screen[2] + margin || y < screen[1] - margin || y > screen[3] + margin) continue;
    tmq_hmi_DrawMarker(x, y, markers[i], false);
  }
}

void tmq_hmi_DrawMapMarkers(const int32_t screen[4]) {
  // A hook returning 0 suppresses the configured marker and the list points alike.
  if (g_hooks.overlay != nullptr && g_hooks.overlay(screen) == 0) return;
  int32_t view[4] = {};
  const TmqMapPagesConfig& c = tmq_hmi_MapPagesConfig();
  if (c.markerFlag != 0 && view_rect(view) && tmq_hmi_MarkerNearView(c.markerPoint, view)) {
    int32_t at[2] = {};
    if (to_screen(c.markerPoint, at)) {
      TmqMapMarker m{};
      m.x = c.markerPoint[0];
      m.y = c.markerPoint[1];
      std::copy(std::begin(c.markerLabel), std::end(c.markerLabel), m.label);
      // The copied label may fill its array, so the end is set explicitly.
      m.label[kMarkerLabelChars] = 0;
      tmq_hmi_DrawMarker(at[0], at[1], m, true);
    }
  }
  const uint16_t mode = shared_ui::ConfigU16(hmi_cfg::kExtraConfigArea);
  // Just the units digit counts: modes 2 and 12 both turn the list points on.
  if (mode % 10 == kPluginListPoints && ask(S().scaleLevel) < kPluginListMaxLevel && view_rect(view))
    tmq_hmi_DrawPluginListPoints(view, screen, 0, 0);
}
