// A scripted run draws the route window's pictures as a host does, through
// the map module's interface table: the route ahead of the vehicle into a
// buffer of its own (slot 107), or the route map around the map's centre into
// the main map window (slot 123), whose picture is taken from the window
// before the page is drawn again. The run also hears where the picture's view
// record puts the route ahead and which labels the picture drew.
#include "hmi/map_view/route_window_probe.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/context.h"
#include "hmi/events/page_refresh.h"
#include "hmi/map_view/page_transitions.h"
#include "platform/config.h"
#include "platform/script.h"
#include "tile/module.h"
#include "tile/renderer.h"

namespace {

constexpr int kRouteAheadSlot = 107, kRouteMapSlot = 123;
constexpr int kRoutePoints = 400;
constexpr int kLabels = 200;

using AheadFn = int (*)(const int32_t*, const int32_t*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                        intptr_t, intptr_t, intptr_t);
using MapFn = int (*)(const int32_t*, const int32_t*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);

// A 32-bit picture pixel (0xAARRGGBB) as RGB565.
uint16_t Rgb565(uint32_t c) {
  return static_cast<uint16_t>(((c >> 19) & 0x1F) << 11 | ((c >> 10) & 0x3F) << 5 | ((c >> 3) & 0x1F));
}

void TakeLabels(plat::ScriptRouteWindow* out) {
  std::vector<TmqDynaText> drawn(kLabels);
  const int32_t n = tmq_hc_map_RouteWindowLabels(drawn.data(), kLabels, &out->listed);
  for (int32_t i = 0; i < n; ++i) {
    const TmqDynaText& t = drawn[static_cast<size_t>(i)];
    plat::ScriptWindowLabel l;
    l.kinds = static_cast<int>(t.Kinds());
    l.text = plat::utf16_to_utf8(std::u16string(t.text));
    l.box = plat::RECT{t.box.left, t.box.top, t.box.right, t.box.bottom};
    l.colour = t.textColour & 0xFFFFFFu;
    out->labels.push_back(std::move(l));
  }
}

bool DrawRouteWindow(bool map, bool perspective, int scale, plat::ScriptRouteWindow* out) {
  auto* api = tmq_hc_Module<TmqHcMapApi>(TMQ_ID_MAP);
  const TmqTransitionServices& t = tmq_hmi_TransitionServices();
  if (out == nullptr || api == nullptr || t.screen == nullptr || scale < 1) return false;
  int32_t width = 0, height = 0, stride = 0;
  const uint16_t* screen = t.screen(&width, &height, &stride);
  if (screen == nullptr || width <= 0 || height <= 0) return false;
  const int32_t rect[4] = {0, 0, width - 1, height - 1};
  *out = plat::ScriptRouteWindow{};
  out->width = width;
  out->height = height;
  out->pixels.resize(static_cast<size_t>(width) * height);
  if (!map) {
    auto ahead = reinterpret_cast<AheadFn>(*tmq_hc_map_ApiSlot(api, kRouteAheadSlot));
    if (ahead == nullptr) return false;
    // The vehicle low in the picture, the route ahead above it.
    const int32_t anchor[2] = {width / 2, height * 3 / 4};
    std::vector<uint32_t> buffer(static_cast<size_t>(width) * height);
    out->result = ahead(rect, anchor, scale, perspective ? 1 : 0, 0, 0, 0, reinterpret_cast<intptr_t>(buffer.data()),
                        width, height, -1);
    std::transform(buffer.begin(), buffer.end(), out->pixels.begin(), Rgb565);
  } else {
    auto around = reinterpret_cast<MapFn>(*tmq_hc_map_ApiSlot(api, kRouteMapSlot));
    if (around == nullptr) return false;
    const int32_t anchor[2] = {width / 2, height / 2};
    out->result = around(rect, anchor, scale, perspective ? 1 : 0, 0, 0, 0);
    screen = t.screen(&width, &height, &stride);
    if (screen == nullptr) return false;
    for (int32_t y = 0; y < out->height && y < height; ++y)
      std::copy_n(screen + static_cast<size_t>(y) * stride, std::min(width, out->width),
                  out->pixels.data() + static_cast<size_t>(y) * out->width);
    TakeLabels(out);
    if (tmq_hmi_RefreshServices().fullRedraw != nullptr) tmq_hmi_RefreshServices().fullRedraw();
  }
  std::vector<int32_t> xy(2 * kRoutePoints);
  const int32_t n = tmq_hc_map_RouteWindowRoute(xy.data(), kRoutePoints);
  for (int32_t i = 0; i < n; ++i) out->route.push_back(plat::POINT{xy[2 * i], xy[2 * i + 1]});
  return true;
}

}  // namespace

void tmq_hmi_InstallRouteWindowProbe() {
  plat::ScriptProbes p;
  p.route_window = DrawRouteWindow;
  plat::script_set_probes(p);
}
