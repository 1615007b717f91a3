// The tile map's frame-level glue: the main window's set-up for a tile pass and the
// recorded pass parameters, the fixed layer order of one window, and the prefetch
// of the blocks a window's layers need.
#include <algorithm>

#include "dal/data_path.h"
#include "dal/status.h"
#include "tile/draw/draw.h"
#include "tile/raster/pixel_mix.h"
#include "tile/render/frame_context.h"
#include "tile/render/window_view.h"
#include "tile/style/style_lookup.h"

namespace {

constexpr int16_t kMinFixedDepth = -32000;
constexpr char kSource[] = "tmq_tile_map";

}  // namespace

int16_t tmq_tile_FixedRoadDepth(const TmqTileView* v, int32_t depthBias) {
  // Clamp before narrowing: a difference below -32000 must not wrap to a positive depth.
  int64_t d = int64_t{v->farDepth} - v->focalLength + depthBias;
  d = std::clamp<int64_t>(d, kMinFixedDepth, INT16_MAX);
  return static_cast<int16_t>(d & ~int64_t{1});
}

void tmq_tile_map_SetPassParams(TmqTileRenderer* r, TmqTileMapPass* p, int32_t centreX, int32_t centreY,
                                const int32_t screenRect[4], int32_t screenX, int32_t screenY, int32_t scale,
                                int32_t rotation, int32_t pitch) {
  p->passCentreX = centreX, p->passCentreY = centreY;
  p->passScreenX = screenX, p->passScreenY = screenY;
  p->passScale = scale;
  p->zoom = static_cast<uint16_t>(tmq_tile_ScaleToZoomLevel(r, scale));
  const int step = tmq_tile_FindScaleStep(r, scale, 0);
  p->styleScale = step >= 0 && r->scaleSteps2d != nullptr ? r->scaleSteps2d[step] : scale;
  p->passPitch = static_cast<int16_t>(pitch);
  p->passRotation = static_cast<int16_t>(rotation);
  std::copy(screenRect, screenRect + 4, p->passRect);
}

int tmq_tile_map_DrawWindow(TmqTileRenderer* r, TmqTileMapPass* p, int32_t centreX, int32_t centreY,
                            const int32_t screenRect[4], int32_t screenX, int32_t screenY, int32_t scale,
                            int32_t rotation, int32_t pitch) {
  const int window = r->mainWindow;
  if (window < 0 || window >= kMapWindowCount || r->windows[window].view == nullptr) return kDrawBadWindow;
  TmqMapWindow& w = r->windows[window];
  if ((p->passFlags & 2u) != 0 || (p->tileState & (1u << 6)) != 0) {
    tmq_tile_map_SetPassParams(r, p, centreX, centreY, screenRect, screenX, screenY, scale, rotation,
                               (r->options & 1u) != 0 ? pitch : 0);
    const TmqTileViewRect rect{screenRect[0], screenRect[1], screenRect[2], screenRect[3],
                               static_cast<int16_t>(screenX), static_cast<int16_t>(screenY)};
    // Every GL window is drawn with the software view's camera, whose ground
    // follows the view's scale alone: prepared at the style scale (the
    // coarser 2-D step), a window of raster tiles would show more ground than
    // the software frame and the window of buffer objects at the same scale.
    const int rc = tmq_tile_PrepareWindowDraw(r, window, centreX, centreY, &rect, p->passScale, rotation, 1, 1, w.view);
    if (rc != 0) {
      tmq_tile_SetError(r, rc, __LINE__, "window preparation failed", kSource);
      return rc;
    }
    w.segmentClipMode = 0;
    // The anchor is where the window's conversions put the view's screen
    // centre point (the vehicle's pixel while following it). A GL window's
    // perspective centre is that point, but a tilted GL window, of buffer
    // objects or of raster tiles, keeps the software view's (the screen's
    // middle), so that GL draws the ground the software frame draws: its
    // anchor stays on the screen centre point, else every symbol drawn over
    // the GL picture would stand off its map point by the difference.
    const bool softwareCentre = w.view->Kind() == kViewKindPerspective;
    w.view->anchorX = softwareCentre ? w.view->screenCentreX : w.view->projCentreX;
    w.view->anchorY = softwareCentre ? w.view->screenCentreY : w.view->projCentreY;
    w.view->dragOffsetX = w.view->dragOffsetY = 0;
  }
  p->vehicleX = r->engine.positionX;
  p->vehicleY = r->engine.positionY;
  if (tmq_tile_AcquireWorkArea(r, window) < 0) return kDrawWorkAreaFailed;
  return 0;
}

void tmq_tile_map_EndWindow(TmqTileRenderer* r) { tmq_tile_ReleaseWorkArea(r, r->mainWindow); }

int tmq_tile_DrawFeatureLayers(TmqTileRenderer* r, const char* quadKey, int window) {
  if (r == nullptr || window < 0 || window >= kMapWindowCount || r->windows[window].view == nullptr)
    return kDrawBadWindow;
  TmqMapWindow& w = r->windows[window];
  TmqTileView* v = w.view;
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  const uint32_t mapFlags = r->display.mapFlags;
  int rc = tmq_tile_DrawAreaLayer(r, v, window);
  if (tmq_tile_DrawCancelled(r)) return 0;
  if (rc != 0) return rc;
  if ((s.layerFlags & kLayerNoOnlineTiles) == 0) {
    rc = tmq_tile_DrawFrameOnlineTiles(r, quadKey, v, window);
    if (tmq_tile_DrawCancelled(r)) return 0;
    if (rc != 0) return rc;
  }
  if (((mapFlags >> 2) & 3u) == 0) {
    rc = tmq_tile_DrawCodedLinePass(r, v, window);
    if (tmq_tile_DrawCancelled(r)) return 0;
    if (rc != 0) return rc;
  }
  if (w.depthOn == 1 && v->Kind() != kViewKindPerspective && v->scale <= kDepthScaleLimit) {
    tmq_tile_SetDepthMode(r, 0x1023, 6, window);
    tmq_tile_SetBlendSource(r, 0, 0, 0, window);
    tmq_tile_SetTranslucency(r, 0, window);
    w.fixedDepth = tmq_tile_FixedRoadDepth(v, w.depthBias);
    rc = tmq_tile_DrawRoadPass(r, v, 0, 0, window);
    if (tmq_tile_DrawCancelled(r)) return 0;
    if (rc != 0) return rc;
    tmq_tile_SetDepthMode(r, 0x1083, 6, window);
    rc = tmq_tile_DrawRoadPass(r, v, 2, 0, window);
  } else {
    tmq_tile_SetDepthMode(r, 0, 0, window);
    tmq_tile_SetBlendSource(r, 0, 0, 0, window);
    tmq_tile_SetTranslucency(r, 0, window);
    rc = tmq_tile_DrawRoadPass(r, v, 3, 0, window);
  }
  if (tmq_tile_DrawCancelled(r)) return 0;
  if (rc != 0) return rc;
  if (((mapFlags >> 14) & 3u) == 2) {
    tmq_tile_DrawClass22Pass(r, v, window);
    if (tmq_tile_DrawCancelled(r)) return 0;
  }
  if (((mapFlags >> 2) & 3u) == 1) {
    rc = tmq_tile_DrawCodedLinePass(r, v, window);
    if (tmq_tile_DrawCancelled(r)) return 0;
    if (rc != 0) return rc;
  }
  const uint32_t points = s.layerFlags & kLayerPointClassMask;
  if (points == 4 || (points == 3 && s.pointClassCount > 0)) {
    rc = tmq_tile_DrawPointFeaturePass(r, v, window);
    if (tmq_tile_DrawCancelled(r)) return 0;
    if (rc != 0) return rc;
    if (((r->display.labelFlags >> 18) & 0xFu) == 0 && s.stepHook != nullptr) s.stepHook(s.host, window, v, 5);
  }
  return 0;
}

int tmq_tile_map_LoadCanvasFeatures(TmqTileRenderer* r, const TmqTileView* v) {
  if (r == nullptr || v == nullptr || v->windowIndex < 0 || v->windowIndex >= kMapWindowCount) return kDrawBadWindow;
  TmqDrawWorkArea* work = r->windows[v->windowIndex].workArea;
  if (work == nullptr || work->cellList == nullptr) return kDrawNoWorkArea;
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  bool pending = false, unreachable = false;
  const struct {
    int kind;
    int layer;
  } passes[] = {{kCellKindAreas, s.areaLayer == 21 ? 21 : 0}, {kCellKindRoadNet, s.roadLayer == 23 ? 23 : 2}};
  for (const auto& pass : passes) {
    int32_t count = kWorkCellCount;
    const int rc = tmq_tile_ListViewCells(r, pass.kind, v, work->cellList, &count);
    if (rc != 0) {
      tmq_tile_SetError(r, rc, __LINE__, "cell listing failed", kSource);
      return rc;
    }
    for (int32_t i = 0; i < count; ++i) {
      TmqDalCell cell;
      const int q = tmq_tile_OpenCellLayer(work->cellList[i], pass.layer, &cell);
      if (q == 0) {
        tmq_dal_free_cell(&cell);
      } else if (q == kTmqDalRequested) {
        pending = true;
      } else if (q == kTmqDalServiceRefused) {
        unreachable = true;
      }
    }
  }
  if (pending) return -202;
  if (unreachable) return -203;
  return 0;
}
