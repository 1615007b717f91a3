// The smaller slots of the map interface: style loading and resource reload, the
// label band at a screen point, the location-code origin and the centre as a
// location code, the screen position of a route place, and the slots whose
// renderer or route service is not in this build (they answer their failure code).
#include "tile/module/map_slots.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/base_api.h"
#include "core/core_block.h"
#include "dal/aux_db.h"
#include "dal/status.h"
#include "tile/draw/label_pass.h"
#include "tile/overlay/online_layers.h"
#include "tile/label/gl_label_draw.h"
#include "tile/module/map_module.h"
#include "tile/ogl/scene/gl_view.h"
#include "tile/render/coord_utils.h"
#include "tile/render/frame_context.h"
#include "tile/render/window_view.h"
#include "tile/style/style_files.h"
#include "util/geodesy.h"
#include "util/zcode.h"

namespace {

TmqTileRenderer* Renderer() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  return s ? s->renderer : nullptr;
}

// The operation of a slot as the registered table holds it (a lock wrapper when
// the core installed one), else the direct operation.
template <typename F>
F InstalledSlot(const TmqHcMapState* s, int slot, F direct) {
  if (s && s->core) {
    TmqProc p = s->core->mapApi.slot[slot];
    if (p) return reinterpret_cast<F>(p);
  }
  return direct;
}

}  // namespace

int tmq_hc_map_LoadStyleFiles(const char* symbolPath, const char* renderPath) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer) return kMapNotReady;
  tmq_hc_map_SetRedrawStage(s, 1);
  const int result = tmq_tile_LoadStyleFiles(s->renderer->style, symbolPath, renderPath);
  tmq_hc_map_RefreshCurrentScale();
  tmq_tile_MarkDirty(s->renderer, 0x7FFFFFF7u);
  return result;
}

int tmq_hc_map_ReloadRenderResources(const uint8_t* file, size_t size, const TmqStyleLocations* locations) {
  TmqTileRenderer* r = Renderer();
  if (!r) return kMapNotReady;
  return tmq_tile_ReloadResources(r->style, file, size, locations);
}

int tmq_hc_map_GetLabelBandAt(const int32_t* point, int window) {
  if (!point) return kMapBadArgument;
  // Symbolic surface ids (below 0) have no resolver here; the renderer refuses them as bad windows.
  return tmq_tile_GetLabelBandAt(Renderer(), point[0], point[1], window);
}

int tmq_hc_map_SetCenterByCode(int type, const char* code) {
  if (!code) return kMapBadArgument;
  int32_t point[2] = {0, 0};
  const int32_t decoded = tmq_zcode_ToPlace(code, &point[0], &point[1]);
  if (decoded != 0) return decoded;
  auto set = InstalledSlot(tmq_hc_map_GetState(), kMapSlotSetCenter, &tmq_hc_map_SetCenter);
  return set(type, point);
}

int tmq_hc_map_GetCenterCode(int type, char* text, int32_t length) {
  if (!text || length < kCenterCodeChars) return kMapBadArgument;
  int32_t point[2] = {0, 0};
  auto get = InstalledSlot(tmq_hc_map_GetState(), kMapSlotGetCenter, &tmq_hc_map_GetCenter);
  const int result = get(type, point);
  if (result != kMapOk) return result;
  tmq_zcode_FromPlace(point[0], point[1], text);
  return kMapOk;
}

int tmq_hc_map_GetPlacePointScreenPos(int lockHeld, int type, int32_t index, int16_t* out) {
  (void)lockHeld;
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (!out) return kMapBadArgument;
  int32_t point[2] = {0, 0};
  const TmqHcMapNeighbours& n = s->neighbours;
  int found = -1;  // the route module's answer; "no place" without the module
  switch (type) {
    case kPlaceStart:
      if (n.planStart) found = n.planStart(point);
      break;
    case kPlaceDestination:
      if (n.planDestination) found = n.planDestination(point);
      break;
    case kPlaceWaypoint:
      if (n.planWaypoint) found = n.planWaypoint(index, point);
      break;
    case kPlaceRoutePoint:
      if (n.planRoutePoint) found = n.planRoutePoint(index, point);
      break;
    default:
      break;
  }
  if (found != 0) return kMapNoPlace;
  const int32_t* r = s->widenedRect;  // north (the larger y) at the top
  if (point[0] < r[0] || point[0] > r[2] || point[1] < std::min(r[1], r[3]) || point[1] > std::max(r[1], r[3]))
    return -3;
  return tmq_hc_map_MapToScreen(nullptr, point, out);
}

int tmq_hc_map_HitTestLabels(const int32_t* point, void* result) {
  if (!point || !result) return -2;
  TmqTileRenderer* r = Renderer();
  if (!r) return -1;
  // The POI names the last software label pass drew, first drawn first; a box
  // holds the points on its border.
  int count = 0;
  const TmqDrawnLabel* drawn = tmq_tile_DrawnLabels(r, &count);
  for (int i = 0; drawn && i < count; ++i) {
    const TmqDrawnLabel& d = drawn[i];
    if (d.kind != kLabelKindPoint || point[0] < d.box[0] || point[0] > d.box[2] || point[1] < d.box[1] ||
        point[1] > d.box[3])
      continue;
    TmqPoiLabelHit* hit = static_cast<TmqPoiLabelHit*>(result);
    *hit = TmqPoiLabelHit{};
    hit->x = d.anchor[0];
    hit->y = d.anchor[1];
    hit->iconId = -1;  // the classic label records carry no icon of their own
    hit->cls = d.classCode;
    std::copy(d.text, d.text + std::min<int>(kLabelTextUnits - 1, static_cast<int>(std::size(d.text)) - 1), hit->name);
    return 0;
  }
  return -1;
}

int tmq_hc_map_HitTestPoiIcons(const int32_t* point, void* data, void* result) {
  if (!point || !result) return -2;
  // The point labels the overlay layer drew in the last frame.
  return tmq_tile_HitTestOverlay(point[0], point[1], static_cast<TmqLabelHit*>(data), static_cast<int32_t*>(result));
}

int tmq_hc_map_GlScaleToCamera(int32_t scale, int32_t pitch) {
  TmqTileRenderer* r = Renderer();
  if (!r) return -2;
  // The GL camera exists only in the GL buffer-object mode.
  if ((r->renderMode & 3u) != 2 || r->pixelsPerMetre <= 0 || scale <= 0) return -1;
  if (!r->context) return -2;
  // The screen row offset of the camera for the scale: the metres a pixel shows,
  // the eye distance in pixels and the far distance of the perspective.
  const double m = scale / r->pixelsPerMetre, f = 1.0 / m;
  const double e = r->eyeDistance >= 1 ? r->eyeDistance : scale / 8.0;
  const auto near = static_cast<int16_t>(e * f);
  auto far = static_cast<int16_t>(static_cast<float>(r->perspectiveFactor + 1.0f) * near);
  if (far * m < 1000.0) far = static_cast<int16_t>(1000.0 * f + near);
  const int32_t a = tmq_gl_CameraDistance(near, pitch, far - near);
  const int32_t w = r->centreRow > 0 ? r->centreRow : (r->screenHeight - 1) / 2;
  return a > 0 && a < w ? w - a : 0;
}

int tmq_hc_map_DrawRouteInWindow(uint8_t* buffer, int32_t size, int32_t window, int32_t a, int32_t b, int32_t c) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->neighbours.drawRouteInWindow) return -1;  // no route module to draw with
  return s->neighbours.drawRouteInWindow(buffer, size, window, a, b, c);
}

namespace {

constexpr int32_t kPointInfoMoveMetres = 67;
constexpr int32_t kPointInfoMoveSimulationMetres = 300;
constexpr int32_t kPointInfoRangeMetres = 100;
constexpr int32_t kPoiNameRange = 20;
constexpr int32_t kRoadNameMinSpeed = 9720;
constexpr int32_t kRoadNumberChars = 8;
constexpr uint32_t kCoreIgnoreNoDistricts = 1u << 24;

void CopyName(char16_t* to, const char16_t* from) {
  int i = 0;
  for (; i < kPointInfoNameChars - 1 && from[i]; ++i) to[i] = from[i];
  to[i] = 0;
}

// The road name (with its number) of the matched link while driving fast enough on
// it, else the nearest POI's name.
void PlaceName(TmqHcMapState* s, const int32_t point[2], char16_t* out) {
  const TmqHcMapNeighbours& n = s->neighbours;
  const uint32_t navi = s->mode1 & kMode1NaviMask;
  const bool browsing = ((s->mode1 >> kMode1BrowseShift) & 3u) != 0;
  const bool routeAhead = navi <= 1 && n.hasPlannedRoute && n.hasPlannedRoute() == 1;
  const bool onRoad = s->position.matchClass == 1 && n.speed && n.speed() >= kRoadNameMinSpeed;
  if ((!browsing || navi == 2 || routeAhead) && onRoad && n.matchedRoadTexts) {
    char16_t name[kPointInfoNameChars] = {};
    char16_t number[kRoadNumberChars] = {};
    if (n.matchedRoadTexts(name, kPointInfoNameChars, number, kRoadNumberChars) == 0) {
      name[kPointInfoNameChars - 1] = 0;
      number[kRoadNumberChars - 1] = 0;
      tmq_util_WcsJoin(out, kPointInfoNameChars, number, name);  // the number put in front of the name
      return;
    }
  }
  if (n.nearestPoiName && n.nearestPoiName(point[0], point[1], kPoiNameRange, out, kPointInfoNameChars) == 0)
    out[kPointInfoNameChars - 1] = 0;
  else
    out[0] = 0;
}

}  // namespace

int tmq_hc_map_RefreshPointDistrict(TmqHcMapState* s, const int32_t point[2]) {
  TmqDistrictNear& cache = s->pointDistrict;
  const bool cached = s->pointDistrictX != 0 || s->pointDistrictY != 0;
  const int32_t limit = (s->mode1 & kMode1NaviMask) == 2 ? kPointInfoMoveSimulationMetres : kPointInfoMoveMetres;
  const double d = cached ? tmq_geo_MapDistance(point[0], point[1], s->pointDistrictX, s->pointDistrictY) : limit + 1.0;
  if (d > limit) {
    cache = TmqDistrictNear{};
    s->pointDistrictX = s->pointDistrictY = 0;
    TmqDistrictNear found{};
    int32_t count = 1;
    const int rc = tmq_dal_find_districts_near(point[0], point[1], kPointInfoRangeMetres, &found, &count);
    const bool ignored = rc == kTmqDalNoData && s->core && (s->core->flags & kCoreIgnoreNoDistricts);
    if (rc == 0 && count > 0) {
      cache = found;
      if (cache.level < 2) cache.city_text[0] = 0;
      if (cache.level < 3) cache.text[0] = 0;
      s->pointDistrictX = point[0];
      s->pointDistrictY = point[1];
    } else if (rc != 0 && rc != 1 && !ignored) {
      return rc;
    }
  } else if (cache.code == 0) {
    return -1;
  }
  return kMapOk;
}

namespace {

int QueryPointInfo(TmqHcMapState* s, TmqHcMapPointInfo* out) {
  int32_t point[2] = {0, 0};
  tmq_hc_map_GetCenter(2, point);
  const int rc = tmq_hc_map_RefreshPointDistrict(s, point);
  if (rc != kMapOk) return rc;
  const TmqDistrictNear& cache = s->pointDistrict;
  *out = TmqHcMapPointInfo{};
  out->code = cache.code;
  if (cache.text[0]) {
    CopyName(out->names[0], cache.province_text);
    CopyName(out->names[1], cache.city_text);
    CopyName(out->names[2], cache.text);
  } else if (cache.province_text[0]) {
    CopyName(out->names[0], cache.province_text);
    CopyName(out->names[1], cache.province_text);
    CopyName(out->names[2], cache.city_text);
  }
  PlaceName(s, point, out->placeName);
  return kMapOk;
}

}  // namespace

int tmq_hc_map_QueryPointInfo(int lockHeld, TmqHcMapPointInfo* out) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (!out) return kMapBadArgument;
  TmqCore* core = lockHeld ? nullptr : s->core;
  if (core) tmq_hc_Lock(core);
  const int result = QueryPointInfo(s, out);
  if (core) tmq_hc_Unlock(core);
  return result;
}
