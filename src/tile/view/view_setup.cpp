// Filling and building a view record: scale factors, centre snapping, the scroll
// shortcut, the projection centre and the map rectangles of the view.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tile/view/mercator.h"
#include "tile/view/pens.h"
#include "tile/view/view.h"
#include "util/clamped_int.h"
#include "util/geodesy.h"
#include "util/geometry.h"
#include "util/geo_types.h"

namespace {

// Fills a view record and works out which part of the map its window shows. The set-up stores
// flags, angles, window rectangle and centre, then starts the build, which first tries to reuse
// the last picture by scrolling. If that does not apply, the build derives metres and map units
// per pixel, snaps the centre, and then computes the projection centre and map rectangles from
// those factors. The steps share the view record and its renderer window, so their order matters:
// the rectangles are only as good as the scale factors already stored.
constexpr double kMaxMercatorLatitude = 85.05112878;
// Screen pixels added around an exposed strip when its map rectangle is computed. The draw clip
// and the stored strips stay at their exact size.
constexpr int32_t kStripWidening = 40;

int32_t Saturate(double v) { return tmq_util_ClampedInt<int32_t>(v); }

// Units per pixel of a float, rounded and at least 1: every conversion divides by it.
int32_t RoundUnits(double a) { return std::max(1, Saturate(a + 0.5)); }

TmqMapWindow& WindowOf(TmqTileRenderer* r, const TmqTileView* v) {
  // An index outside the window table falls back to the nearest valid window instead of reading
  // past the array.
  return r->windows[std::clamp(v->windowIndex, 0, kMapWindowCount - 1)];
}

void ScreenPitch(const TmqTileRenderer* r, double* outX, double* outY) {
  // Metres per screen pixel of the physical screen.
  *outX = 0.0254 / (r->dpiX > 0 ? r->dpiX : 96);
  *outY = 0.0254 / (r->dpiY > 0 ? r->dpiY : 96);
}

void WidenedRect(const TmqTileRenderer* r, const TmqTileView* v, TmqViewMapRect* out) {
  // Only the low 16 bits are the divisor. Zero means no margin, and then the result is a copy of
  // mapRect, so the full build fills mapRect before it calls this.
  const uint32_t d = r->marginDivisor & 0xFFFFu;
  if (d == 0) {
    *out = v->mapRect;
    return;
  }
  const TmqWindowRect& s = v->screenRect;
  // Each side grows by a whole fraction of the window: 800 columns with divisor 4 add 200 pixels
  // at the left and 200 at the right.
  const int32_t mx = static_cast<int32_t>(static_cast<uint32_t>(s.right - s.left + 1) / d);
  const int32_t my = static_cast<int32_t>(static_cast<uint32_t>(s.bottom - s.top + 1) / d);
  const TmqWindowRect wide{s.left - mx, s.top - my, s.right + mx, s.bottom + my};
  tmq_tile_RotatedRectToMapRect(v, v->screenCentreX, v->screenCentreY, &wide, out);
}

void RectOf(const TmqTileView* v, const TmqWindowRect& rect, TmqViewMapRect* out) {
  if (v->Kind() == kViewKindPlain) {
    tmq_tile_ScreenRectToMapRect(v, v->screenCentreX, v->screenCentreY, &rect, out);
  } else {
    tmq_tile_RotatedRectToMapRect(v, v->screenCentreX, v->screenCentreY, &rect, out);
  }
}

void SnapCentre(const TmqTileRenderer* r, TmqTileView* v) {
  const TmqMapWindow& w = r->windows[std::clamp(v->windowIndex, 0, kMapWindowCount - 1)];
  // Snapping applies to windows of render kind 0; the others keep the exact centre.
  if (w.RenderKind() != 0) return;
  if (r->mainWindow != r->activeWindow && (w.flags & kWindowBackBuffer) == 0) return;
  // Drops the part of a pixel: with 7 units per pixel, 100 becomes 98. Centres snapped with the
  // same factor differ by whole pixels, which the scroll shortcut needs. The factors are at least
  // 1, so the division is valid.
  v->centreX = v->unitsPerPixelX * (v->centreX / v->unitsPerPixelX);
  v->centreY = v->unitsPerPixelY * (v->centreY / v->unitsPerPixelY);
}

}  // namespace

void tmq_tile_MetresPerMapUnit(const TmqTileRenderer* renderer, int32_t scale, int32_t x, int32_t y, double* outX,
                               double* outY) {
  // Sources are tried in order: the renderer's override, a fixed pair for scales above 15,000,000,
  // another above 5,000,000, and below that a value for the given position. x and y matter only in
  // the last case.
  double mx = 0.03, my = 0.028;
  if (renderer->metresPerUnitOverride) {
    mx = renderer->overrideMetresPerUnitX;
    my = renderer->overrideMetresPerUnitY;
  } else if (scale >= 15000001) {
    mx = 0.025530861927639;
    my = 0.030813977893218;
  } else if (scale > 5000000) {
    mx = 0.027084123101121;
    my = 0.030787414671271;
  } else if (tmq_geo_LatScaleD(x, y, &mx, &my) != 0) {
    // The failed call was handed mx and my to fill, so both are set again.
    mx = 0.03;
    my = 0.028;
  }
  *outX = mx;
  *outY = my;
}

void tmq_tile_InitViewRecord(TmqTileRenderer* renderer, int32_t centreX, int32_t centreY, const TmqTileViewRect* rect,
                             int32_t scale, int32_t rotation, int32_t threeD, int32_t pitch, TmqTileView* view,
                             int32_t* outKind) {
  view->renderer = renderer;
  // Flags are changed bit by bit because the prepared and may-scroll bits must survive until the
  // scroll shortcut reads them.
  view->flags &= ~kViewDragActive;
  view->flags = (view->flags & ~kViewNight) | ((renderer->dayNight & 1u) ? kViewNight : 0u);
  uint32_t kind = kViewKindPlain;
  // Perspective wins over rotation. A pitch of 0 or less gives a flat view even with 3-D on, and a
  // larger one is cut to 89 so that the camera never looks along the ground.
  if (threeD == 1 && pitch > 0) {
    kind = kViewKindPerspective;
    view->pitch = static_cast<int16_t>(std::min(pitch, 89));
  } else if (rotation != 0) {
    kind = kViewKindRotated;
  }
  view->flags = (view->flags & ~kViewKindMask) | (kind << kViewKindShift);
  int32_t r = rotation % 360;
  // The remainder of a negative angle is negative in C++, so -90 becomes 270 here.
  if (r < 0) r += 360;
  view->rotation = static_cast<int16_t>(r);
  view->rotSin = static_cast<int16_t>(tmq_geo_SinDeg(r));
  view->rotCos = static_cast<int16_t>(tmq_geo_CosDeg(r));
  view->fieldOfView = renderer->fieldOfView;
  // This bit follows the renderer's own switch, not the threeD argument that chose the kind above.
  view->flags = (view->flags & ~(0xFu << kViewThreeDShift)) | ((renderer->threeD & 1u) << kViewThreeDShift);
  view->screenRect = {rect->left, rect->top, rect->right, rect->bottom};
  view->screenCentreX = rect->anchorX;
  view->screenCentreY = rect->anchorY;
  view->scale = std::max(scale, 1);  // every scale factor is divided by the scale
  view->centreX = centreX;
  view->centreY = centreY;
  // The mercator flag is taken from the display settings only for a view of window 0 that is not
  // yet prepared; otherwise it keeps its value.
  if ((view->flags & kViewPrepared) == 0 && view->windowIndex == 0) {
    view->flags = (view->flags & ~(3u << kViewMercatorShift)) | (((renderer->display.mapFlags >> 1) & 1u) << kViewMercatorShift);
  }
  tmq_tile_BuildView(renderer, view);
  if (outKind) *outKind = static_cast<int32_t>(kind);
}

int tmq_tile_BuildView(TmqTileRenderer* renderer, TmqTileView* view) {
  // 0 means that the old picture can be kept or scrolled. Both -1 and -3 lead to the full build
  // below.
  if (tmq_tile_TryScrollView(renderer, view) == 0) return 0;
  TmqMapWindow& w = WindowOf(renderer, view);
  tmq_tile_MetresPerMapUnit(renderer, view->scale, view->centreX, view->centreY, &view->metresPerUnitX,
                            &view->metresPerUnitY);
  double pitchX = 0, pitchY = 0;
  ScreenPitch(renderer, &pitchX, &pitchY);
  // Ground metres per pixel divided by metres per map unit. At scale 10000, 96 dpi and 0.03 m per
  // unit this is 2.646 / 0.03 = 88.2, stored as 88 in the integer factor.
  const double a = view->scale / view->metresPerUnitX * pitchX;
  const double b = view->scale / view->metresPerUnitY * pitchY;
  view->unitsPerPixelX = RoundUnits(a);
  view->unitsPerPixelY = RoundUnits(b);
  view->unitsPerPixelXf = static_cast<float>(a);
  view->unitsPerPixelYf = static_cast<float>(b);
  // Below 2 units per pixel, rounding to a whole number is a large error, so the view is marked as
  // fine. Both axes must qualify, and the mark is copied to the renderer's flag word.
  const bool fine = view->unitsPerPixelXf < 2.0f && view->unitsPerPixelYf < 2.0f;
  view->flags = (view->flags & ~(0xFu << kViewFineScaleShift)) | ((fine ? 1u : 0u) << kViewFineScaleShift);
  renderer->flagWord = (renderer->flagWord & ~(3u << 14)) | ((fine ? 1u : 0u) << 14);
  // Must follow the units per pixel, which it divides by, and precede the centre metres, which are
  // taken from the snapped centre.
  SnapCentre(renderer, view);

  if (!view->Mercator()) {
    view->metresPerPixelX = static_cast<float>(view->scale * pitchX);
    view->metresPerPixelY = static_cast<float>(view->scale * pitchY);
    view->centreMetresX = view->centreX * view->metresPerUnitX;
    view->centreMetresY = view->centreY * view->metresPerUnitY;
  } else {
    tmq_tile_DegToWebMercator(view->centreX / kTmqUnitsPerDegree, view->centreY / kTmqUnitsPerDegree, &view->centreMetresX,
                              &view->centreMetresY);
    // The second point stays within the mercator latitudes so that its metres are finite.
    const double lat = std::clamp((static_cast<double>(view->centreY) + view->scale) / kTmqUnitsPerDegree,
                                  -kMaxMercatorLatitude, kMaxMercatorLatitude);
    double mx = 0, my = 0;
    tmq_tile_DegToWebMercator((static_cast<double>(view->centreX) + view->scale) / kTmqUnitsPerDegree, lat, &mx, &my);
    // Mercator metres per unit are the slope between the centre and a point scale units to the
    // north-east. The set-up holds scale at 1 or more, so the divisor is not zero.
    view->metresPerUnitX = (mx - view->centreMetresX) / view->scale;
    view->metresPerUnitY = (my - view->centreMetresY) / view->scale;
    if (w.RenderKind() == 1) {
      // A window of raster tiles shows the map at the software map's scale:
      // a pixel covers the map units it covers in the software view (A and B
      // of the latitude band's metres), in mercator metres. So the tiles lie
      // where the software frame of the view draws the ground, and the two
      // pictures of a view agree.
      view->metresPerPixelX = a * view->metresPerUnitX;
      view->metresPerPixelY = b * view->metresPerUnitY;
    } else {
      const double ppm = renderer->ScreenPixelsPerMetre();
      view->metresPerPixelX = view->metresPerPixelY = view->scale / ppm;
      view->levelMetresPerPixelX = view->levelMetresPerPixelY = view->levelScale / ppm;
    }
    // Replaces the units per pixel found above with those of the mercator metres. A zero slope
    // gives 0 here, which the integer factors below turn into 1.
    const double upx = view->metresPerUnitX != 0 ? view->metresPerPixelX / view->metresPerUnitX : 0.0;
    const double upy = view->metresPerUnitY != 0 ? view->metresPerPixelY / view->metresPerUnitY : 0.0;
    view->unitsPerPixelXf = static_cast<float>(std::fabs(upx));
    view->unitsPerPixelYf = static_cast<float>(std::fabs(upy));
    // At fine scales the rounded units per pixel reach 0, and every conversion divides by them.
    view->unitsPerPixelX = RoundUnits(view->unitsPerPixelXf);
    view->unitsPerPixelY = RoundUnits(view->unitsPerPixelYf);
  }
  // Runs after the scale factors and centre metres are final, since the map rectangles are built
  // from them.
  tmq_tile_SetViewBounds(renderer, view);

  if (w.levelHeights != nullptr) {
    float heights[5];
    if (view->Kind() != kViewKindPerspective && w.depthBuffer != nullptr && (renderer->options & 1u) != 0) {
      // Gives all five levels the ground length of 10, 15 or 20 pixels. At 2 m per pixel and scale
      // 2388 that is 20 m each.
      const double k = view->scale <= 2388 ? 10.0 : view->scale <= 4777 ? 15.0 : 20.0;
      std::fill(heights, heights + 5, static_cast<float>(view->metresPerPixelX * k));
    } else {
      std::copy(renderer->levelHeightsDefault, renderer->levelHeightsDefault + 5, heights);
    }
    std::copy(heights, heights + 5, w.levelHeights);
  }
  w.levelHeightsPx[0] = 0;
  for (int i = 0; i < 5; ++i) {
    const int32_t px = view->metresPerPixelX > 0 ? Saturate(renderer->levelHeightsDefault[i] / view->metresPerPixelX) : 0;
    // Entry i + 1 is the sum of the first i + 1 default heights in pixels: heights of 4 and 6 m at
    // 2 m per pixel give 0, 2, 5. Adding as double keeps the sum from overflowing an int.
    w.levelHeightsPx[i + 1] = Saturate(static_cast<double>(w.levelHeightsPx[i]) + px);
  }
  return 0;
}

void tmq_tile_SetViewBounds(TmqTileRenderer* renderer, TmqTileView* view) {
  TmqMapWindow& w = WindowOf(renderer, view);
  const bool perspective = view->Kind() == kViewKindPerspective;
  // A tilted GL window, of buffer objects or of raster tiles, looks as the software view does.
  if (w.RenderKind() != 0 && !perspective) {
    view->projCentreX = view->screenCentreX;
    view->projCentreY = view->screenCentreY;
  } else {
    const int32_t midX = (renderer->screenWidth - 1) >> 1;
    // An anchor farther from the window's left edge than half the screen is replaced by the
    // screen's middle column: on 800 pixels, anchor 500 becomes 399 and anchor 300 stays.
    view->projCentreX = view->screenCentreX - view->screenRect.left > midX ? midX : view->screenCentreX;
    // The linked window, while a render mode is set, is centred on its own rectangle; other views
    // use the middle row of the screen.
    view->projCentreY = view->windowIndex == renderer->linkedWindow && (renderer->renderMode & 3u) != 0
                            ? (view->screenRect.top + view->screenRect.bottom) >> 1
                            : (renderer->screenHeight - 1) >> 1;
  }
  tmq_tile_SetupCamera(renderer, view);
  if (!perspective) {
    RectOf(view, view->screenRect, &view->mapRect);
    // In this clip mode only the draw clip needs map data, so the draw rectangle can be smaller
    // than the view's.
    if (w.segmentClipMode == 3) {
      RectOf(view, w.drawClip, &view->drawMapRect);
    } else {
      view->drawMapRect = view->mapRect;
    }
    WidenedRect(renderer, view, &view->marginMapRect);
    return;
  }
  tmq_tile_BuildGroundQuad(renderer, view);
  const TmqViewMapRect& d = view->drawMapRect;
  // The four corners of the draw rectangle, taken after the ground area is built.
  const int32_t xs[4] = {d.minX, d.maxX, d.maxX, d.minX};
  const int32_t ys[4] = {d.minY, d.minY, d.maxY, d.maxY};
  int32_t nearCut = view->nearCutRow;
  for (int i = 0; i < 4; ++i) {
    int32_t px = 0, py = 0;
    tmq_tile_MapToViewPlane(view, xs[i], ys[i], &px, &py);
    nearCut = std::min(nearCut, py);
  }
  // The cut ends one row below the lowest corner, so no corner lies on it: a start of 20 and
  // corner rows 40, 12, -7 and 90 give -8. The test keeps the subtraction from overflowing.
  view->nearCutRow = nearCut == INT32_MIN ? nearCut : nearCut - 1;
  // A perspective view gets no extra margin; all three rectangles are the same.
  view->marginMapRect = view->drawMapRect;
  view->mapRect = view->drawMapRect;
}

void tmq_tile_ScreenRectToMapRect(const TmqTileView* v, int32_t cx, int32_t cy, const TmqWindowRect* r,
                                  TmqViewMapRect* out) {
  if (v->Mercator()) {
    const double mx = (static_cast<double>(r->left) - cx) * v->metresPerPixelX + v->centreMetresX;
    // Screen rows grow downwards and map y grows north, so the bottom row gives minY.
    const double my = (static_cast<double>(cy) - r->bottom) * v->metresPerPixelY + v->centreMetresY;
    const double mx2 = mx + (static_cast<double>(r->right) - r->left) * v->metresPerPixelX;
    const double my2 = my + (static_cast<double>(r->bottom) - r->top) * v->metresPerPixelY;
    double lon = 0, lat = 0;
    tmq_tile_WebMercatorToDeg(mx, my, &lon, &lat);
    // 550 degrees at 3,600,000 units each is 1,980,000,000, which still fits an int32_t.
    out->minX = Saturate(std::clamp(lon, -550.0, 550.0) * kTmqUnitsPerDegree);
    out->minY = Saturate(lat * kTmqUnitsPerDegree);
    tmq_tile_WebMercatorToDeg(mx2, my2, &lon, &lat);
    out->maxX = Saturate(std::clamp(lon, -550.0, 550.0) * kTmqUnitsPerDegree);
    out->maxY = Saturate(lat * kTmqUnitsPerDegree);
    return;
  }
  if (v->unitsPerPixelX <= 500000 && v->unitsPerPixelY <= 500000) {
    // The products are formed in 64 bits. With 10 units per pixel, centre 1000 and window columns
    // 0 to 799 centred on 400, minX is -3000 and maxX is 4990.
    out->minX = static_cast<int32_t>(v->centreX - (static_cast<int64_t>(cx) - r->left) * v->unitsPerPixelX);
    out->minY = static_cast<int32_t>(v->centreY - (static_cast<int64_t>(r->bottom) - cy) * v->unitsPerPixelY);
    out->maxX = static_cast<int32_t>(out->minX + (static_cast<int64_t>(r->right) - r->left) * v->unitsPerPixelX);
    out->maxY = static_cast<int32_t>(out->minY + (static_cast<int64_t>(r->bottom) - r->top) * v->unitsPerPixelY);
    return;
  }
  // With such large pixels the rectangle can pass the int32_t range, so it is computed in float
  // and narrowed at the end. Float steps are at most 128 units within that range, small beside a
  // pixel of over 500000.
  const float minX = static_cast<float>(v->centreX) - static_cast<float>(cx - r->left) * v->unitsPerPixelX;
  const float minY = static_cast<float>(v->centreY) - static_cast<float>(r->bottom - cy) * v->unitsPerPixelY;
  const float maxX = minX + static_cast<float>(r->right - r->left) * v->unitsPerPixelX;
  const float maxY = minY + static_cast<float>(r->bottom - r->top) * v->unitsPerPixelY;
  out->minX = Saturate(minX);
  out->minY = Saturate(minY);
  out->maxX = Saturate(maxX);
  out->maxY = Saturate(maxY);
}

void tmq_tile_RotatedRectToMapRect(const TmqTileView* v, int32_t cx, int32_t cy, const TmqWindowRect* r,
                                   TmqViewMapRect* out) {
  TmqMapRect m{r->left, r->top, r->right, r->bottom};
  // Turns the rectangle about the given screen centre and replaces it with its upright bounds, so
  // the result covers the turned window and some ground beyond it.
  tmq_geo_RotateRectBounds(cx, cy, v->rotSin, v->rotCos, 0, 0, &m);
  const TmqWindowRect rotated{m.xmin, m.ymin, m.xmax, m.ymax};
  tmq_tile_ScreenRectToMapRect(v, cx, cy, &rotated, out);
}

int tmq_tile_TryScrollView(TmqTileRenderer* renderer, TmqTileView* view) {
  TmqMapWindow& w = WindowOf(renderer, view);
  // Both strip counts are cleared before any exit, so a view that is not scrolled never keeps
  // strips from the last pass.
  view->flags &= ~(7u << kViewStripCountShift);
  w.scrollStrips = 0;
  // A scroll reuses pixels already drawn, so it needs a back buffer.
  if ((w.flags & kWindowBackBuffer) == 0) return -3;
  if ((view->flags & kViewPrepared) == 0 || view->Kind() == kViewKindPerspective) {
    view->flags &= ~kViewMayScroll;
    return -3;
  }
  SnapCentre(renderer, view);
  const int32_t dx = static_cast<int32_t>((static_cast<int64_t>(view->centreX) - view->prevCentreX) / view->unitsPerPixelX);
  // Negated because north is up: with 10 units per pixel, a centre 50 units further north gives dy
  // = -5 and exposes rows at the top.
  const int32_t dy = static_cast<int32_t>(-((static_cast<int64_t>(view->centreY) - view->prevCentreY) / view->unitsPerPixelY));
  // Only the centre is compared, and the map rectangles stay as they were.
  if (dx == 0 && dy == 0) return 0;
  // After a move by the full width or height, no old pixel is left to reuse.
  if (std::abs(dx) >= w.width || std::abs(dy) >= w.height) return -1;
  WidenedRect(renderer, view, &view->marginMapRect);
  const TmqWindowRect& s = view->screenRect;
  // c0..c1 and r0..r1 are the exposed columns and rows, or the full extent on an axis that did not
  // move. For columns 0 to 799, dx = 5 gives 794 to 799 and dx = -5 gives 0 to 5.
  const int32_t c0 = dx == 0 ? s.left : dx < 0 ? s.left : s.right - dx;
  const int32_t c1 = dx == 0 ? s.right : dx < 0 ? s.left - dx : s.right;
  const int32_t r0 = dy == 0 ? s.top : dy < 0 ? s.top : s.bottom - dy;
  const int32_t r1 = dy == 0 ? s.bottom : dy < 0 ? s.top - dy : s.bottom;
  const int32_t e = kStripWidening;
  if (dx != 0 && dy != 0) {
    w.scrollStrips = 2;
    // A diagonal move exposes an L shape: strip A is the full-width band, strip B the column
    // beside the rows that remain.
    w.scrollStripA = {s.left, r0, s.right, r1};
    w.scrollStripB = dy > 0 ? TmqWindowRect{c0, s.top, c1, s.bottom - dy} : TmqWindowRect{c0, s.top - dy, c1, s.bottom};
    // One clip rectangle cannot describe the L, so the clip is the whole window and
    // tmq_tile_TouchesScrollStrips does the finer selection.
    tmq_tile_SetDrawClip(renderer, s.left, s.top, s.right - s.left + 1, s.bottom - s.top + 1, view->windowIndex);
    RectOf(view, TmqWindowRect{s.left, r0 - e, s.right, r1 + e}, &view->drawMapRect);
    // B's map area starts where the widened band of A ends, so the two fetches share little
    // ground.
    const TmqWindowRect strip = dy > 0 ? TmqWindowRect{c0 - e, s.top, c1 + e, r0 - e}
                                       : TmqWindowRect{c0 - e, r1 + e, c1 + e, s.bottom};
    RectOf(view, strip, &view->stripMapRect);
    // The count bits were cleared on entry, so the addition sets them to 1, telling that
    // stripMapRect is in use.
    view->flags += 1u << kViewStripCountShift;
  } else {
    // A single strip is a plain rectangle, so the clip alone limits drawing and the window's strip
    // count stays 0.
    tmq_tile_SetDrawClip(renderer, c0, r0, c1 - c0 + 1, r1 - r0 + 1, view->windowIndex);
    RectOf(view, TmqWindowRect{c0 - e, r0 - e, c1 + e, r1 + e}, &view->drawMapRect);
  }
  // After a scroll mapRect covers the exposed area, not the whole window; for a diagonal move that
  // is strip A, with B in stripMapRect.
  view->mapRect = view->drawMapRect;
  return 0;
}

int tmq_tile_TouchesScrollStrips(const TmqTileRenderer* renderer, int window, int32_t left, int32_t top, int32_t right,
                                 int32_t bottom) {
  // An unknown window answers 1, as does one without strips, so the caller draws instead of
  // dropping the item.
  if (window < 0 || window >= kMapWindowCount) return 1;
  const TmqMapWindow& w = renderer->windows[window];
  if (w.scrollStrips == 0) return 1;
  const TmqMapRect r{left, top, right, bottom};
  const TmqMapRect a{w.scrollStripA.left, w.scrollStripA.top, w.scrollStripA.right, w.scrollStripA.bottom};
  const TmqMapRect b{w.scrollStripB.left, w.scrollStripB.top, w.scrollStripB.right, w.scrollStripB.bottom};
  return tmq_geo_RectsOverlap(&r, &a) || tmq_geo_RectsOverlap(&r, &b) ? 1 : 0;
}
