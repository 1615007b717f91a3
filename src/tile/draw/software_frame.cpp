// The software frame of a map window: background, map layers, route, points, marks
// and labels in a fixed order, with the host's stage notifications between them and
// a stop check after each.
#include <algorithm>
#include <string>

#include "platform/script.h"
#include "tile/draw/draw.h"
#include "tile/draw/label_pass.h"
#include "tile/dyna/dyna.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/raster/pixel_mix.h"
#include "tile/raster/work_area.h"
#include "tile/render/windows.h"

namespace {

constexpr uint32_t kViewElevatedRoads = 1u << 14;
constexpr int32_t kDepthGround = 0x1023;
constexpr int32_t kDepthShaded = 66;
constexpr int32_t kDepthElevated = 0x1083;
constexpr double kWorldScaleWidth = 160300071203.0697;

// Releases the window's work area on every way out of a frame.
struct FrameWorkArea {
  TmqTileRenderer* r;
  int window;
  ~FrameWorkArea() { tmq_tile_ReleaseWorkArea(r, window); }
};

void Stage(const TmqTileRenderer* r, int window, const TmqTileView* v, int32_t code) {
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  if (s.stepHook != nullptr) s.stepHook(s.host, window, v, code);
}

constexpr int32_t kGlMapId = 10;
constexpr uint8_t kComposeCopy = 0, kComposeRgb565 = 2;
constexpr int kWindowPixels565 = 2;  // pixel type 2: 16-bit RGB565

// The GL steps of a software frame: whether GL may draw the map (id 10 not
// excluded), then the map drawn through the 3-D layer hook. True when GL drew it.
bool DrawGlMap(TmqTileRenderer* r, TmqTileView* v, int window) {
  TmqTileGlHooks& h = r->glHooks;
  r->glScene.glMapRefused = h.excludedId == nullptr || h.engine == nullptr || h.excludedId(h.engine, kGlMapId) == 0;
  if (r->glScene.composeMap == 0 || r->glScene.glMapRefused != 0 || h.render3DLayer == nullptr || h.readBack == nullptr)
    return false;
  TmqGlDisplayParams params;
  tmq_gl_ViewToDisplayParams(v, &params);
  if (h.render3DLayer(h.engine, &params, &r->windows[window]) != 0) {
    r->glScene.glMapRefused = 1;
    return false;
  }
  return true;
}

// The GL picture read back over the window's pixels, from the view's top row
// down (a tilted view leaves the sky above it to the frame): the read-back's
// answer, -1 for a window without 16-bit pixels.
int ComposeGlMap(TmqTileRenderer* r, int32_t top, int window) {
  TmqMapWindow& w = r->windows[window];
  if (w.pixelBuffer == nullptr || w.PixelType() != kWindowPixels565) return -1;
  TmqGlBlendTarget t{};
  t.blend = kComposeCopy;
  t.kind = kComposeRgb565;
  t.width = static_cast<int16_t>(w.width);
  t.height = static_cast<int16_t>(w.height);
  t.left = 0, t.top = std::clamp(top, 0, w.height / 2), t.right = w.width - 1, t.bottom = w.height - 1;
  // The read starts at the surface's left edge when the anchor is half the width left of the centre.
  t.anchorX = static_cast<int16_t>(w.width / 2 - 1);
  t.anchorY = static_cast<int16_t>(w.height / 2);
  t.buffer = w.pixelBuffer;
  return r->glHooks.readBack(r->glHooks.engine, &t);
}

// A scripted run hears when frames start (taken) and stop drawing the map
// without the GL picture because it could not be read back: composed for the
// software frame's GL map, else GL's window frame.
void JournalReadBackFallback(const TmqTileView* view, bool composed, bool taken) {
  static bool last[2] = {false, false};
  bool& heard = last[composed ? 1 : 0];
  if (!plat::journal_active() || heard == taken) return;
  heard = taken;
  const bool tilted = view != nullptr && view->Kind() == kViewKindPerspective;
  plat::journal_event("read_back_fallback", std::string("\"frame\":") + (composed ? "\"composed\"" : "\"window\"") +
                                                ",\"view\":" + (tilted ? "\"3d\"" : "\"flat\"") +
                                                ",\"taken\":" + (taken ? "true" : "false"));
}

}  // namespace

int tmq_tile_ReadBackGlWindow(TmqTileRenderer* r, int window) {
  if (r == nullptr || window < 0 || window >= kMapWindowCount) return -1;
  TmqMapWindow& w = r->windows[window];
  if (w.RenderKind() == 0 || w.view == nullptr || w.pixelBuffer == nullptr || w.PixelType() != kWindowPixels565 ||
      r->glHooks.readBack == nullptr || r->glHooks.engine == nullptr)
    return -1;
  // A tilted view's rows above its map are the sky band the GL frame had the
  // host draw there; the GL picture fills the window from the map's top down.
  // A picture that cannot be read back (the GL side recorded why) is not the
  // window's: the caller has the view drawn otherwise.
  const bool failed = ComposeGlMap(r, w.view->Kind() == kViewKindPerspective ? w.view->screenRect.top : 0, window) != 0;
  JournalReadBackFallback(w.view, false, failed);
  if (failed) return kGlReadBackFailed;
  r->glScene.windowHoldsGlPicture = 1;
  // The GL map holds the areas and roads and the GL labels their names; the
  // POIs' class symbols are drawn over it, keeping off those names, and so
  // are the point labels of the overlay layer (its areas and lines are in the
  // GL picture).
  if (tmq_tile_AcquireWorkArea(r, window) >= 0) {
    FrameWorkArea hold{r, window};
    tmq_tile_DrawSymbolsOverGlPicture(r, w.view, window);
    tmq_tile_DrawFrameOverlayPoints(r, w.view, window);
  }

  // The frame's label lists over them.
  tmq_tile_DrawFrameDynaText(r, w.view, window, true);
  return 0;
}

namespace {

// While the frame lasts, on every way out of it: whether its road names and
// shields come from the label lists (the road drawing offers them its roads,
// the label pass leaves them out) or from the label pass alone.
struct RoadLabelsFromLists {
  TmqTileRenderer* r;
  RoadLabelsFromLists(TmqTileRenderer* renderer, bool on) : r(renderer) { Set(on); }
  ~RoadLabelsFromLists() { Set(false); }
  void Set(bool on) {
    r->dynaText.roadNamesDrawn = on;
    tmq_tile_LeaveRoadLabelsToDynaText(r, on);
  }
  RoadLabelsFromLists(const RoadLabelsFromLists&) = delete;
  RoadLabelsFromLists& operator=(const RoadLabelsFromLists&) = delete;
};

void Route(TmqTileRenderer* r, TmqTileView* v, int type, int window) {
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  if (s.routePass != nullptr) s.routePass(r, v, type, window);
}

}  // namespace

int32_t tmq_tile_WorldScaleForWidth(int32_t width) {
  if (width <= 0) return 0;
  return static_cast<int32_t>(kWorldScaleWidth / width);
}

int tmq_tile_DrawRouteOnMap(TmqTileRenderer* r, int32_t x, int32_t y, const TmqTileViewRect* screenRect, int32_t scale,
                            int32_t rotation, int32_t labelMode, int window) {
  (void)rotation;
  (void)labelMode;
  const int check = tmq_tile_CheckWindow(r, window);
  if (check != 0) return check;
  TmqMapWindow& w = r->windows[window];
  TmqTileView* v = w.view;
  if (v == nullptr || (v->flags & kViewPrepared) == 0) return -3;
  if (tmq_tile_AcquireWorkArea(r, window) < 0) return kDrawNoWorkArea;
  FrameWorkArea hold{r, window};
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  const int bg = tmq_tile_FillWindowBackground(r, v, window);
  if (bg != 0) return bg;
  if (s.beforeDrawHook != nullptr && s.beforeDrawHook(s.host, window, v) == -1) return -1;
  const bool perspective = v->Kind() == kViewKindPerspective;
  const uint32_t mapFlags = r->display.mapFlags, labelFlags = r->display.labelFlags;
  auto stopped = [&] { return tmq_tile_DrawCancelled(r); };
  // A map drawn through GL replaces the software map layers: its picture is
  // read back into the window first. A picture that cannot be read back is
  // not the window's: the frame is refused GL and draws its layers itself.
  bool glMap = DrawGlMap(r, v, window);
  if (glMap) {
    const bool failed = ComposeGlMap(r, v->screenRect.top, window) != 0;
    JournalReadBackFallback(v, true, failed);
    if (failed) {
      r->glScene.glMapRefused = 1;
      glMap = false;
    }
  }
  // A map GL drew takes its road names from the label lists, drawn last once
  // the frame is done; any other frame's label pass names its roads, and its
  // road drawing places nothing into lists no frame draws.
  const bool fromLists = glMap && tmq_tile_WindowLabelsFromLists(r, v);
  const RoadLabelsFromLists roadLabels(r, fromLists);

  // Under the GL picture the road drawing runs all the same, for the road
  // names it places into the frame's label lists; it strokes none, since the
  // picture holds the roads.
  if (glMap) {
    tmq_tile_SetDepthMode(r, 0, 0, window);
    r->glScene.roadStrokesCovered = 1;
    tmq_tile_DrawRoadPass(r, v, 3, 0, window);
    r->glScene.roadStrokesCovered = 0;
  } else {
    tmq_tile_DrawAreaLayer(r, v, window);
    if ((s.layerFlags & kLayerNoOnlineTiles) == 0) tmq_tile_DrawFrameOnlineTiles(r, nullptr, v, window);
    if ((s.layerFlags & kLayerNoOverlay30) == 0) tmq_tile_DrawAreaOverlayPass(r, v, window);
  }
  Stage(r, window, v, 1);
  if (stopped()) return kDrawFrameStopped;
  if (((mapFlags >> 2) & 3u) == 0 && !glMap) {
    tmq_tile_DrawCodedLinePass(r, v, window);
    Stage(r, window, v, 9);
    if (stopped()) return kDrawFrameStopped;
  }
  w.blendLevel = 128;
  const bool depthPasses =
      (s.roadLayer == 23 || s.roadLevelHook != nullptr) && w.depthOn == 1 && (perspective || scale <= kDepthScaleLimit);
  if (glMap) {
    Stage(r, window, v, 2);
  } else if (depthPasses) {
    v->flags &= ~kViewElevatedRoads;
    tmq_tile_SetDepthMode(r, kDepthGround, 6, window);
    w.fixedDepth = tmq_tile_FixedRoadDepth(v, w.depthBias);
    tmq_tile_DrawRoadPass(r, v, 0, 0, window);
    Stage(r, window, v, 2);
    if (perspective) Route(r, v, 0, window);
    if (perspective && (v->flags & kViewElevatedRoads) != 0) {
      tmq_tile_SetDepthMode(r, kDepthShaded, 0, window);
      tmq_tile_SetBlendSource(r, 1, 2, 3, window);
      tmq_tile_SetTranslucency(r, 1, window);
      tmq_tile_DrawRoadPass(r, v, 1, 0, window);
      tmq_tile_SetTranslucency(r, 0, window);
      tmq_tile_SetBlendSource(r, 0, 0, 0, window);
    }
    tmq_tile_SetDepthMode(r, kDepthElevated, 6, window);
    tmq_tile_DrawRoadPass(r, v, 2, 0, window);
    if (perspective) Route(r, v, 2, window);
  } else {
    tmq_tile_SetDepthMode(r, 0, 0, window);
    tmq_tile_DrawRoadPass(r, v, 3, 0, window);
    Stage(r, window, v, 2);
  }
  tmq_tile_SetDepthMode(r, 0, 0, window);
  tmq_tile_DrawFrameTraffic(r, v, window);
  if (stopped()) return kDrawFrameStopped;
  if (((mapFlags >> 14) & 3u) == 2) tmq_tile_DrawClass22Pass(r, v, window);
  if (stopped()) return kDrawFrameStopped;
  if (((mapFlags >> 2) & 3u) == 1) {
    tmq_tile_DrawCodedLinePass(r, v, window);
    Stage(r, window, v, 9);
    if (stopped()) return kDrawFrameStopped;
  }
  tmq_tile_DrawPointFeaturesClassic(r, v, window);
  const uint32_t points = s.layerFlags & kLayerPointClassMask;
  if (points == 4 || (points == 3 && s.pointClassCount > 0)) {
    tmq_tile_DrawPointFeaturePass(r, v, window);
    if (((labelFlags >> 18) & 0xFu) == 0) Stage(r, window, v, 5);
    if (stopped()) return kDrawFrameStopped;
  }
  if (!(depthPasses && perspective)) Route(r, v, 3, window);
  // The map-view control's layers over the map: overlay features, then symbols.
  tmq_tile_DrawFrameOverlay(r, v, window);
  if (s.symbolOptions != 0) tmq_tile_DrawSymbolLayer(r, 0, 0, s.symbolOptions, window);
  if (stopped()) return kDrawFrameStopped;
  if ((labelFlags & (1u << 30)) != 0 && s.hostLabelHook != nullptr) {
    TmqHostSurface surface;
    if (tmq_tile_FillHostSurface(r, x, y, screenRect, v, &surface, window) == 0) s.hostLabelHook(s.host, &surface);
  }
  if (s.labelPass != nullptr) s.labelPass(r, v, window);
  tmq_tile_JournalDynaRoadPass(r, v);
  if (stopped()) return kDrawFrameStopped;
  if (((labelFlags >> 18) & 0xFu) == 1) {
    tmq_tile_DrawMarkPass(r, v, window);
    Stage(r, window, v, 5);
    if (stopped()) return kDrawFrameStopped;
  }
  if (stopped()) return kDrawFrameStopped;
  Stage(r, window, v, 6);
  if (!perspective && s.placedLabelPass != nullptr) {
    s.placedLabelPass(r, v, window);
    Stage(r, window, v, 4);
  }
  if (glMap) tmq_tile_CollectLabelsInWindow(r, window, window);
  return 0;
}

int tmq_tile_DrawMapWindow(TmqTileRenderer* r, int window, int displayMode) {
  const int check = tmq_tile_CheckWindow(r, window);
  if (check != 0) return check;
  TmqTileView* v = r->windows[window].view;
  if (v == nullptr) return -3;
  const TmqTileViewRect rect = tmq_tile_ViewRectOf(*v);
  const int32_t x = v->centreX, y = v->centreY, scale = v->scale, rotation = v->rotation;
  tmq_tile_PrepareWindowDraw(r, window, x, y, &rect, scale, rotation, displayMode, 1, v);
  return tmq_tile_DrawRouteOnMap(r, x, y, &rect, scale, rotation, displayMode, window);
}
