/*
 * Fits the traffic styles to the map scale and finds the traffic items whose icons lie under a
 * screen point. A scale is turned into a step, added to a copy of the module's level styles and
 * handed to a registered sink. The hit test walks the provider's items and gets view rectangle,
 * scale and projection through a replaceable function table. Sink and table are globals of this
 * unit; settings, styles and the scratch record belong to the shared traffic state.
 */
#include "guide/traffic/traffic_map.h"

#include <algorithm>
#include <cstring>

#include "guide/traffic/traffic_module.h"
#include "tile/module.h"
#include "tile/renderer.h"

namespace {

TmqTrafficStylesFn g_sink = nullptr;

// Without a sink the styles count as accepted.
int hand_over(const uint16_t (*entries)[2]) { return g_sink != nullptr ? g_sink(kTrafficStyleCount, entries) : 0; }

}  // namespace

void tmq_hc_gd_SetTrafficStylesSink(TmqTrafficStylesFn fn) { g_sink = fn; }

// The limits are inclusive for whole numbers: 7500 gives 500, 7501 and 10000 give 1000, and 10001
// gives 0.
int32_t tmq_hc_gd_StyleStepOf(int32_t scale) {
  if (scale <= 1500) return 100;
  if (scale <= 3000) return 200;
  if (scale < 7501) return 500;
  if (scale < 10001) return 1000;
  return 0;
}

int tmq_hc_gd_ScaleStep(int32_t scale) {
  TmqTrafficState* s = tmq_hc_gd_GetState();
  if (s == nullptr) return kTrafficNoModuleState;
  if (!(s->flags & kTfStateWordSet)) return kTrafficNoHmiState;
  const int32_t step = tmq_hc_gd_StyleStepOf(scale);
  if (step == s->scaleStep) return kTrafficStepUnchanged;
  s->scaleStep = step;
  uint16_t styles[kTrafficStyleCount][2];
  std::memcpy(styles, s->levelStyles, sizeof styles);
  // Added to a copy, so that steps don't pile up: a base value of 42 becomes 242 at step 200 and
  // later 542 at step 500, not 742.
  for (auto& entry : styles) entry[1] = static_cast<uint16_t>(entry[1] + step);
  if (hand_over(styles) == 0) return 0;
  hand_over(s->levelStyles);
  return kTrafficStylesRefused;
}

namespace {

int32_t default_scale() { return tmq_hc_map_GetScale(tmq_hc_map_GetScaleLevel()); }
int default_visible_rect(int32_t rect[4]) { return tmq_hc_map_GetViewRect(rect); }
// On the main map window, the renderer's own.
int default_map_to_screen(const int32_t point[2], int32_t out[2]) {
  const TmqHcMapState* map = tmq_hc_map_GetState();
  if (map == nullptr || map->renderer == nullptr) return -1;
  return tmq_hc_map_WindowMapToScreen(map->renderer->mainWindow, point, out, nullptr);
}
const TmqTrafficMapSeams kDefaultMapSeams = {default_scale, default_visible_rect, default_map_to_screen};
TmqTrafficMapSeams g_mapSeams = kDefaultMapSeams;

// The provider's route flag selects which state bit lets an item be drawn.
bool item_wanted(uint32_t stateWord, const TmqTrafficItem& item) {
  return (stateWord & (item.routeFlag != 0 ? kTsDrawOnRoute : kTsDrawOffRoute)) != 0;
}

}  // namespace

void tmq_hc_gd_SetTrafficMapSeams(const TmqTrafficMapSeams* seams) {
  g_mapSeams = seams != nullptr ? *seams : kDefaultMapSeams;
}

// The top four bits of the word say how many thresholds are in use. The first one below the scale
// gives the band: with 5000, 2000 and 500, a scale of 3000 is band 1, and 500 is below none of
// them and gives 3.
int tmq_hc_gd_ScaleBand(const TmqGuideTrafficSettings& t, int32_t scale) {
  const int count = std::min<int>(static_cast<int>(t.word >> 28), kTrafficThresholds);
  for (int i = 0; i < count; ++i)
    if (t.thresholds[i] < scale) return i;
  return count;
}

void tmq_hc_gd_IconAnchor(const TmqTrafficState* s, int* dx, int* dy) {
  *dx = -1;
  *dy = ((s->settings.word >> 13) & 7) == 1 ? -2 : -1;
}

int tmq_hc_gd_HitTestMapItems(const int16_t point[2], uint32_t* idsOut, int32_t* countInOut) {
  TmqTrafficState* s = tmq_hc_gd_GetState();
  TmqTrafficProvider* p = tmq_hc_gd_Provider();
  if (s == nullptr || p == nullptr) return kTrafficNoProvider;
  if (point == nullptr || idsOut == nullptr || countInOut == nullptr || *countInOut <= 0) return kTrafficBadArgument;
  const int32_t capacity = *countInOut;
  *countInOut = 0;
  int32_t rect[4] = {};
  if (g_mapSeams.visibleRect(rect) != 0) return kTrafficHitNone;
  // The band can equal the number of thresholds, one past the last size, so it is held to the
  // last.
  const int band = std::min(tmq_hc_gd_ScaleBand(s->settings, g_mapSeams.scale()), kTrafficThresholds - 1);
  const int32_t size = std::max<int32_t>(s->settings.sizes[band], 1);
  int dx = 0, dy = 0;
  tmq_hc_gd_IconAnchor(s, &dx, &dy);
  int32_t found = 0;
  p->ops->begin(p, 2);
  const int32_t n = p->ops->count(p, 2, 0);
  for (int32_t i = 0; i < n && found < capacity; ++i) {
    // Leaves the loop rather than the function, so that end is still called and the ids found so
    // far are kept.
    if (p->ops->readItem(p, 2, i, s->itemScratch) != 0) break;
    TmqTrafficItem item;
    if (!tmq_traffic_ReadItem(s->itemScratch, kTrafficItemBytes, &item)) break;
    if (!item_wanted(s->stateWord, item)) continue;
    if (item.x < rect[0] || item.x > rect[2] || item.y < rect[1] || item.y > rect[3]) continue;
    const int32_t at[2] = {item.x, item.y};
    int32_t screen[2] = {};
    if (g_mapSeams.mapToScreen(at, screen) != 0) continue;
    // The anchor counts in half icon sizes from the icon's screen point.
    const int32_t left = screen[0] + dx * size / 2, top = screen[1] + dy * size / 2;
    // Left and top edges belong to the icon, right and bottom don't. With size 32, a point at
    // (100, 100) and anchor (-1, -2), it covers 84 to 115 across and 68 to 99 down.
    if (point[0] >= left && point[0] < left + size && point[1] >= top && point[1] < top + size)
      idsOut[found++] = item.id;
  }
  p->ops->end(p, 2);
  *countInOut = found;
  return found > 0 ? 0 : kTrafficHitNone;
}

int tmq_hc_gd_SetDrawHooks(void* const hooks[3]) {
  if (hooks == nullptr) return kTrafficBadArgument;
  TmqTrafficDrawHooks h{};
  h.words[0] = hooks[0];
  h.words[1] = hooks[1];
  h.transformPoint = reinterpret_cast<TmqPointTransformFn>(hooks[2]);
  tmq_hc_map_SetTrafficDrawHooks(&h);
  return 0;
}
