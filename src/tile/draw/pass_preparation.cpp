// Window pass preparation: depth, scale step and rule rows, the view, the drawing
// clip and the default depth, blend and translucency state of a window pass.
#include <algorithm>
#include <cstdint>

#include "tile/draw/draw.h"
#include "tile/dyna/dyna.h"
#include "tile/raster/pixel_mix.h"
#include "tile/style/style_lookup.h"
#include "tile/view/pens.h"

namespace {

constexpr uint32_t kViewElevatedShading = 1u << 15;
constexpr uint32_t kClipSharedRect = 1u << 20;
constexpr int16_t kDepthClearValue = static_cast<int16_t>(0x8080);
constexpr int16_t kPerspectiveWidthBase = 17;
constexpr uint32_t kFlagsLabelsStale = 3u << kRendererStyleStateShift;  // renderer flag word: the look changed
constexpr uint32_t kLayerLabelsStale = 1u << 3;

bool ThreeDActive(const TmqTileRenderer* r) { return r->threeD == 1 && r->pitch > 0; }

int FindIn(const int32_t* steps, int count, int32_t scale) {
  if (steps == nullptr || count <= 0) return -1;
  for (int i = 0; i < count; ++i)
    if (steps[i] >= scale) return i;
  return count - 1;
}

}  // namespace

int tmq_tile_FindScaleStep(const TmqTileRenderer* r, int32_t scale, int32_t use3d) {
  if (r == nullptr) return -1;
  if (static_cast<int16_t>(use3d) != 0) return FindIn(r->scaleSteps3d, r->scaleSteps3dCount, scale);
  return FindIn(r->scaleSteps2d, r->scaleSteps2dCount, scale);
}

int tmq_tile_FindNearestScaleStep(const TmqTileRenderer* r, int32_t scale, int32_t use3d) {
  if (r == nullptr) return 0;
  const bool three = static_cast<int16_t>(use3d) != 0;
  const int32_t* steps = three ? r->scaleSteps3d : r->scaleSteps2d;
  const int count = three ? r->scaleSteps3dCount : r->scaleSteps2dCount;
  if (steps == nullptr || count < 2) return 0;
  int i = 1;
  while (i < count && int64_t{scale} >= (int64_t{steps[i - 1]} + steps[i]) >> 1) ++i;
  return i - 1;
}

int tmq_tile_FindRuleRow16(const TmqTileRenderer* r, int stepIndex) {
  if (r == nullptr || r->style == nullptr) return 0;
  const uint32_t group = static_cast<uint32_t>(tmq_tile_MapStyleGroup(r->style, stepIndex));
  for (int i = 0; i < r->style->ruleCount; ++i)
    if (r->style->rules[i].group == group) return i;
  return 0;
}

int tmq_tile_FindRuleRow12(const TmqTileRenderer* r, int stepIndex) {
  if (r == nullptr || r->style == nullptr) return 0;
  const uint32_t group = static_cast<uint32_t>(tmq_tile_MapStyleGroup(r->style, stepIndex));
  for (int i = 0; i < r->style->labelRuleCount; ++i)
    if (r->style->labelRules[i].group == group) return i;
  return 0;
}

int32_t tmq_tile_FilterScale(const TmqTileRenderer* r, const TmqTileView* v) {
  if (v->Kind() == kViewKindPerspective && r->scaleSteps2d != nullptr && v->scaleStep >= 0 &&
      v->scaleStep < r->scaleSteps2dCount) {
    return r->scaleSteps2d[v->scaleStep];
  }
  return v->scale;
}

int tmq_tile_PrepareWindowDraw(TmqTileRenderer* r, int windowIndex, int32_t centreX, int32_t centreY,
                               const TmqTileViewRect* screenRect, int32_t scale, int32_t rotation, int32_t labelMode,
                               int32_t refreshLabels, TmqTileView* view) {
  if (r == nullptr || view == nullptr || screenRect == nullptr || windowIndex < 0 || windowIndex >= kMapWindowCount)
    return 0;
  TmqMapWindow& w = r->windows[windowIndex];
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  const bool depthOption = (r->options & 1u) != 0;
  const bool hasDepth = w.depthBuffer != nullptr;
  const bool perspective = ThreeDActive(r);
  // 1. Depth takes part in flat views only at fine scales (the scale being drawn).
  if (hasDepth && depthOption && (perspective || scale <= kDepthScaleLimit)) {
    w.depthOn = 1;
    w.pixelTestFlags = 0;
  } else {
    w.depthOn = 0;
    w.pixelTestFlags = 1;
  }
  // 2.
  if (perspective && depthOption) tmq_tile_SetDepthMode(r, 0x1042, 6, windowIndex);
  // 3. Scale step and rule rows. The style groups are the 2-D steps, so a tilted
  // view also looks its scale up in the 2-D list: the index of a 3-D step would
  // name the group of a far coarser scale (1:10,000 tilted would be styled as
  // 1:200,000 and lose most roads and labels).
  if (w.RenderKind() == 2) {
    view->scaleStep = tmq_tile_FindNearestScaleStep(r, scale, 0);
  } else {
    view->scaleStep = tmq_tile_FindScaleStep(r, scale, 0);
  }
  view->levelScale = tmq_tile_MapStyleGroup(r->style, view->scaleStep);
  view->ruleRow16 = tmq_tile_FindRuleRow16(r, view->scaleStep);
  view->ruleRow12 = tmq_tile_FindRuleRow12(r, view->scaleStep);
  view->windowIndex = static_cast<int16_t>(windowIndex);
  // 4. The look of the last pass: its labels stay on the map while only the centre moves.
  const bool prepared = (view->flags & kViewPrepared) != 0;
  const int32_t lastScale = view->scale, lastRotation = view->rotation;
  const uint32_t lastKind = view->Kind(), lastNight = view->flags & kViewNight;
  // 5-6.
  tmq_tile_SetDrawSize(r, w.width, w.height, windowIndex);
  tmq_tile_InitViewRecord(r, centreX, centreY, screenRect, scale, rotation, r->threeD, r->pitch, view, nullptr);
  view->windowIndex = static_cast<int16_t>(windowIndex);
  // 7.
  w.segmentClipMode = (s.clipFlags & kClipSharedRect) != 0 ? 3 : 1;
  if (w.segmentClipMode != 3) {
    // 8. The label lists: emptied on a forced redraw, else kept and re-projected
    // when the view looks as it did (scale, rotation, projection, day or night).
    if (refreshLabels != 0) {
      bool keep = prepared;
      if (((r->display.mapFlags >> 8) & 3u) == 1 || (r->flagWord & kFlagsLabelsStale) != 0 ||
          (s.layerFlags & kLayerLabelsStale) != 0) {
        keep = false;
        if (((r->display.mapFlags >> 8) & 3u) == 1) r->display.mapFlags &= ~(3u << 8);
        r->flagWord &= ~kFlagsLabelsStale;
      }
      // The lists also keep the look of the view they were placed for: a view
      // set up before this preparation (the view update's own set-up) still
      // finds them placed for another scale or rotation.
      const bool sameLook = view->scale == lastScale && view->rotation == lastRotation &&
                            view->Kind() == lastKind && (view->flags & kViewNight) == lastNight &&
                            tmq_tile_DynaTextPlacedForLook(r, view);
      // A perspective pass places its labels anew.
      const bool perspective = view->Kind() == kViewKindPerspective;
      // A tile window's pass in label mode 2 leaves the lists as they are.
      if (perspective || !((r->display.mapFlags & 1u) != 0 && labelMode == 2))
        tmq_tile_PrepareWindowDynaText(r, view, keep && sameLook && !perspective, labelMode);
    }
    // 9. Clip.
    const int32_t cw = screenRect->right - screenRect->left + 1, ch = screenRect->bottom - screenRect->top + 1;
    if (view->Kind() == kViewKindPerspective) {
      tmq_tile_SetDrawClip(r, screenRect->left, screenRect->top, cw, ch, windowIndex);
      w.widthBase = kPerspectiveWidthBase;
      view->flags |= kViewElevatedShading;
    } else if ((view->flags & kViewMayScroll) == 0) {
      tmq_tile_SetDrawClip(r, screenRect->left, screenRect->top, cw, ch, windowIndex);
    }
  }
  // 11.
  tmq_tile_SetRowWidthsOn(r, view, windowIndex);
  // 12. Every pass starts with a cleared depth buffer.
  if (hasDepth && depthOption) std::fill_n(w.depthBuffer, size_t{w.width} * w.height, kDepthClearValue);
  // 13.
  tmq_tile_SetDepthMode(r, 0, 0, windowIndex);
  tmq_tile_SetBlendSource(r, 0, 0, 0, windowIndex);
  tmq_tile_SetTranslucency(r, 0, windowIndex);
  // 14.
  view->flags |= kViewPrepared;
  return 0;
}
