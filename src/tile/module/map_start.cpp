// Start-up of the map module: the renderer's and the module's start-up values,
// the frame renderer chosen by the creation flags, the update-done event, the
// default scale tables, and the renderer's event and rotated-symbol callbacks.
#include <cmath>
#include <cstring>

#include "tile/module/map_module.h"
#include "tile/render/render.h"
#include "tile/render/renderer_setup.h"
#include "tile/route/route_window.h"

namespace {

// RefreshCurrentScale uses a level as an index into these steps, so both tables keep the same
// length; StartModule clears kFlagSharedLevel when the renderer's two counts differ.
constexpr int kDefaultLevelCount = 13;
constexpr int32_t kDefault2d[kDefaultLevelCount] = {2500,    5000,    10000,    20000,    40000,    80000,    200000,
                                                    500000,  1000000, 5000000,  15000000, 50000000, 102400000};
constexpr int32_t kDefault3d[kDefaultLevelCount] = {450,   850,   1500,  2700,   4800,   8500,  15200,
                                                    27000, 48000, 85500, 152200, 271000, 482400};
constexpr uint32_t kCreateUpdateEvent = 0x4000000;
constexpr int kDefaultDensity = 133;

using RendererEventHook = int (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);

}  // namespace

// The state passed in has to be the attached one, because the SetModeWords call below works on
// what tmq_hc_map_GetState returns. A width or height of zero or less leaves the renderer's screen
// size as it was.
int tmq_hc_map_InitRenderDefaults(TmqHcMapState* s, int width, int height) {
  if (!s || !s->renderer) return kMapNotReady;
  TmqTileRenderer* r = s->renderer;
  if (width > 0 && height > 0) {
    r->screenWidth = width;
    r->screenHeight = height;
  }
  r->dpiX = kDefaultDensity;
  r->dpiY = kDefaultDensity;
  // The low 21 bits stay and the 11 bits above them are replaced by 300, which fits their maximum
  // of 2047.
  r->renderMode = (r->renderMode & 0x1FFFFFu) | (300u << 21);
  s->displayScale = 1.0f;
  tmq_hc_map_InstallRendererHooks(r);
  // Only an empty table is filled, so steps that were loaded earlier survive. The buffer behind
  // the pointer must have room for 13 entries.
  if (r->scaleSteps2d && r->scaleSteps2dCount == 0) {
    std::memcpy(r->scaleSteps2d, kDefault2d, sizeof(kDefault2d));
    r->scaleSteps2dCount = kDefaultLevelCount;
  }
  if (r->scaleSteps3d && r->scaleSteps3dCount == 0) {
    std::memcpy(r->scaleSteps3d, kDefault3d, sizeof(kDefault3d));
    r->scaleSteps3dCount = kDefaultLevelCount;
  }
  TmqTileDisplayFlags& d = r->display;
  // Of each neighbouring pair 2-3, 12-13 and 14-15 the lower bit ends set and the upper one clear;
  // the other bits of the word keep their values.
  d.labelFlags = (d.labelFlags & ~((1u << 3) | (1u << 13) | (1u << 15))) | (1u << 2) | (1u << 12) | (1u << 14);
  d.mapFlags = (d.mapFlags & ~((1u << 4) | (1u << 17) | (1u << 18))) | (1u << 5) | (1u << 16);
  d.word4 = (d.word4 & ~7u) | 2u;
  s->flags = (s->flags & ~((1u << 3) | (1u << 4) | (1u << 5) | (1u << 9) | kFlagSharedLevel)) |
             (1u << 0) | (1u << 1) | (1u << 2) | (1u << 7) | (1u << 8) | kFlagGuideView | kFlagBackupAllowed;
  s->mode1 = (s->mode1 & 0xC0000000u) | kMode1Start;
  s->mode2 = kMode2Start;
  s->browseX = s->homeX;
  s->browseY = s->homeY;
  s->control &= ~kCtlBrowseMoved;
  // The words are already in the state; passing them through SetModeWords makes what depends on
  // them follow: the display's label flags, the day or night style, the levels, the current scale
  // and the redraw request.
  TmqHcMapModeWords own{s->mode1, s->mode2, s->reserved, s->browseX, s->browseY};
  tmq_hc_map_SetModeWords(&own);
  s->control = (s->control & ~0xFu) | 3u;
  // This comes after SetModeWords, which ends in a redraw request that writes the stage and
  // kRedrawThirdView itself.
  s->redraw &= ~((1u << 7) | (1u << 20));
  s->redraw |= (1u << 6) | (1u << 9) | (1u << 19) | kRedrawThirdView | kRedrawDay;
  // Bits 0-1 of the creation flags choose the frame renderer and bits 2-3 the view updater,
  // independently. Flags of 6 (binary 0110) give RenderFrameSimple, as the low pair is 2, and
  // UpdateViewLinked, as the next pair is not 0.
  s->frameRenderer = (s->createFlags & 3u) == 2 ? tmq_hc_map_RenderFrameSimple : tmq_hc_map_RenderFrame;
  s->viewUpdater = (s->createFlags & 0xCu) != 0 ? tmq_hc_map_UpdateViewLinked : tmq_hc_map_UpdateViewSingle;
  s->redraw |= kRedrawFull | kRedrawQuality;
  s->control = (s->control & ~((7u << 4) | (0xFu << 8))) | (1u << 7) | kCtlEnabled;
  if ((s->createFlags & kCreateUpdateEvent) && !s->updateEvent && s->core && s->core->portApi.createEvent)
    s->updateEvent = s->core->portApi.createEvent(1, 1);
  // The linked window's view area and the map centre in its middle.
  const int linked = r->linkedWindow;
  // The area's edges are inclusive: a window of 800 by 480 gives 0, 0, 799, 479 and the centre
  // 400, 240. A window that fails the check leaves the view area and centre unchanged.
  if (tmq_tile_CheckWindow(r, linked) == 0) {
    const TmqMapWindow& w = r->windows[linked];
    s->view.viewArea[0] = 0;
    s->view.viewArea[1] = 0;
    s->view.viewArea[2] = w.width - 1;
    s->view.viewArea[3] = w.height - 1;
    s->view.centreX = static_cast<int16_t>(w.width / 2);
    s->view.centreY = static_cast<int16_t>(w.height / 2);
  }
  s->view.fieldOfView = r->fieldOfView;
  return kMapOk;
}

// Runs after InitRenderDefaults, whose browse centre and scale tables it reads. If either position
// coordinate is 0 the position counts as not yet known, and the vehicle starts at the browse
// centre with the heading kept in mode2.
int tmq_hc_map_StartModule(TmqHcMapState* s) {
  if (!s || !s->renderer) return kMapNotReady;
  if (s->position.x == 0 || s->position.y == 0) {
    s->position.heading = static_cast<int32_t>((s->mode2 >> kMode2HeadingShift) & 0x1FFu);
    s->position.x = s->browseX;
    s->position.y = s->browseY;
  }
  // With tables of different length one level cannot serve both: level 12 exists among 13 steps
  // but not among 10.
  if (s->renderer->scaleSteps2dCount != s->renderer->scaleSteps3dCount) s->flags &= ~kFlagSharedLevel;
  tmq_hc_map_RefreshCurrentScale();
  tmq_hc_map_InitJunctionZoom(s->renderer->scaleSteps2d);
  // Without road services of its own the renderer takes the data engine's.
  if ((s->renderer->flagWord & kRendererRoadServices) == 0) {
    TmqTileLayerDrawOps ops{};
    tmq_tile_DalLayerDrawOps(&ops);
    tmq_tile_SetLayerDrawOps(s->renderer, &ops);
  }
  // A label collection mode of 2 becomes 1.
  TmqTileDisplayFlags& d = s->renderer->display;
  if (((d.labelCollect >> 28) & 7u) == 2) d.labelCollect = (d.labelCollect & ~(7u << 28)) | (1u << 28);
  // The started map's navigation state (driving) becomes positioning's
  // navigation mode: until then the per-fix update is not ready.
  if (TmqHcMapNaviStateSink sink = tmq_hc_map_NaviStateSink()) sink(static_cast<int8_t>(s->mode1 & 3u));
  return kMapOk;
}

// The host's hook is asked first, and an answer of 1 or less is final. A larger answer, an empty
// slot or a detached module, for which HostSlot gives null, ends in 2.
int tmq_hc_map_OnRendererEvent(intptr_t a, intptr_t event, intptr_t c, intptr_t d, intptr_t e, intptr_t item) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (auto hook = reinterpret_cast<RendererEventHook>(tmq_hc_map_HostSlot(s, kMapSlotRendererEvent))) {
    const int r = hook(a, event, c, d, e, item);
    if (r <= 1) return r;
  }
  return 2;  // no QR-code item drawing in this build
}

// Turns a sine and cosine scaled by 1024 into whole degrees from 0 to 359. The arc cosine covers 0
// to 180, and the sign of the sine picks the half: (1024, 0) gives 90, (-1024, 0) gives 360 - 90 =
// 270. A sine of 0 with cosine 1024 gives 360 first, which the final remainder turns into 0.
int32_t tmq_hc_map_RotatedSymbolAngle(int32_t sine, int32_t cosine) {
  double c = cosine / 1024.0;
  // Rounding in the inputs can push the ratio past 1, for example 1025 / 1024; acos would then
  // return NaN, which has no valid integer conversion.
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  int32_t angle = static_cast<int32_t>(std::acos(c) * 57.29577951308232);
  if (sine < 1) angle = 360 - angle;
  return angle % 360;
}
