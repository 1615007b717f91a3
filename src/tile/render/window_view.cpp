// Window views, the map and screen conversions of windows and view requests, DPI
// scaling, zoom levels, scale steps, the camera pitch and window composition.
#include "tile/render/window_view.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdint>

#include "dal/data_path.h"
#include "tile/render/frame_context.h"
#include "tile/render/renderer_setup.h"
#include "tile/render/windows.h"
#include "tile/style/style_lookup.h"
#include "tile/view/view.h"
#include "util/geometry.h"

namespace {

constexpr int kGlFrameInterruptedCode = static_cast<int>(0x80041005u);  // the GL frame was stopped

// Two bits of a view's flags, cleared from both windows on the way to every software frame and set
// again while bit 0 of mapFlags is on.
constexpr uint32_t kTileWindowBits = 3u << 16;
// Divided by a window's width in pixels, this gives the scale above which UpdateView redraws
// instead of panning.
constexpr double kWorldWrapScale = 160300071203.0697;
constexpr int32_t kWorldHalfWidth = 648000000;
constexpr int64_t kWorldWidth = 1296000000;
constexpr double kPi = 3.14159265358979323846;

// The index check must come first, because only an index that passed it may subscript the window
// array. Callers rely on a true result to dereference the view.
bool MapWindow(const TmqTileRenderer* r, int window) {
  return tmq_tile_CheckWindow(r, window) == kRenderOk && r->windows[window].view != nullptr;
}

// A record reset to TmqTileView{} has to go through FillView before it counts as valid, since
// FillView sets the bit tested here.
bool ViewValid(const TmqTileView* v) { return v != nullptr && (v->flags & kViewPrepared) != 0; }

// The remainder keeps the sign of its left side, so -90 stays -90 and is lifted to 270, while 720
// becomes 0. Stored rotations are in 0..359, which IsViewUnchanged depends on.
int32_t NormaliseRotation(int32_t rotation) {
  int32_t r = rotation % 360;
  return r < 0 ? r + 360 : r;
}

// A request's view fields are usable: a scale of at least 1 (every factor divides by
// it), a pitch of 0..89 degrees and a rectangle that holds its centre.
bool RequestUsable(const TmqTileViewRequest& q) {
  return q.scale >= 1 && q.pitch >= 0 && q.pitch <= 89 && q.left <= q.centreColumn && q.centreColumn <= q.right &&
         q.top <= q.centreRow && q.centreRow <= q.bottom;
}

// Makes the window the active one and fills its record for a picture centred on the given map
// point. Nothing is drawn. Callers whose request uses other coordinates than the window must
// overwrite the anchor afterwards.
void FillView(TmqTileRenderer* r, TmqTileView* v, int window, int32_t x, int32_t y, const TmqWindowRect& rect,
              int32_t centreColumn, int32_t centreRow, int32_t scale, int32_t threeD, int32_t pitch,
              int32_t rotation) {
  v->windowIndex = window;
  r->activeWindow = window;
  const TmqTileViewRect box{rect.left, rect.top, rect.right, rect.bottom, static_cast<int16_t>(centreColumn),
                            static_cast<int16_t>(centreRow)};
  tmq_tile_InitViewRecord(r, x, y, &box, scale, NormaliseRotation(rotation), threeD, pitch, v, nullptr);
  // Added with OR after the set-up call, so the flags already in the record stay.
  v->flags |= kViewPrepared;
  // With the anchor on the centre and no drag, window pixels and view pixels coincide. Pan later
  // changes only the drag offsets.
  v->anchorX = centreColumn;
  v->anchorY = centreRow;
  v->dragOffsetX = 0;
  v->dragOffsetY = 0;
}

// The window rectangle of a request and the centre in it.
void WindowRect(const TmqTileRenderer* r, const TmqMapWindow& w, int32_t left, int32_t top, int32_t right,
                int32_t bottom, int32_t& cc, int32_t& cr, TmqWindowRect& out) {
  // One window is both drawn into and shown, so the request is clipped to it and the centre stays
  // where the caller put it. A request wholly outside gives an inverted rectangle, which the
  // callers reject.
  if (r->linkedWindow == r->mainWindow) {
    out = {std::max(left, 0), std::max(top, 0), std::min(right, w.width - 1), std::min(bottom, w.height - 1)};
    return;
  }
  // A separate linked window is drawn over its whole area, larger than the request, which leaves a
  // margin for panning. The centre moves by half the difference: in a window 1000 wide, a request
  // for columns 0..799 with centre 400 gets centre 500.
  out = {0, 0, w.width - 1, w.height - 1};
  cc += (w.width - (right - left + 1)) / 2;
  cr += (w.height - (bottom - top + 1)) / 2;
}

void AfterDraw(TmqTileRenderer* r, int32_t code) {
  if (r->afterDraw != nullptr) r->afterDraw(r->linkedWindow, nullptr, code);
}

// The route goes on top of the map, so its callback runs second, whatever the first returned.
// Without a map callback the result is 0.
int DrawWindow(TmqTileRenderer* r, int window, bool route) {
  int result = 0;
  if (r->drawWindow != nullptr) result = r->drawWindow(r, window, static_cast<int>(r->display.labelFlags & 3u));
  if (route && r->drawRoute != nullptr) r->drawRoute(r, window);
  return result;
}

void ImagePlacement(const TmqTileView* v, int32_t x, int32_t y, int32_t left, int32_t top, int32_t right,
                    int32_t bottom, int32_t cc, int32_t cr, TmqWindowRect* image) {
  const TmqTileViewRect box{left, top, right, bottom, static_cast<int16_t>(cc), static_cast<int16_t>(cr)};
  tmq_tile_ProjectPointOffset(image, x, y, v, &box);
}

// Edges are inclusive: a window 800 wide holds columns 0..799, so a right edge of 800 is already
// outside.
bool Inside(const TmqWindowRect& a, const TmqMapWindow& w) {
  return a.left >= 0 && a.top >= 0 && a.right <= w.width - 1 && a.bottom <= w.height - 1;
}

// Moves the view without drawing: the offset is the distance from the picture's centre to the
// pixel where the new centre lies in it. With the centre at column 400 and the point at 420,
// dragOffsetX is 20.
void Pan(TmqTileView* v, int32_t x, int32_t y) {
  int32_t px = 0, py = 0;
  tmq_tile_MapToScreen(v, x, y, &px, &py);
  v->dragOffsetX = px - v->screenCentreX;
  v->dragOffsetY = py - v->screenCentreY;
}

// Common entry of both update paths. Its success guarantees that the linked window has a view,
// which the callers dereference without another test. Nothing is stored when a check fails.
int StartUpdate(TmqTileRenderer* r, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t cc,
                int32_t cr) {
  if (tmq_tile_CheckWindow(r, r->mainWindow) != kRenderOk || tmq_tile_CheckWindow(r, r->linkedWindow) != kRenderOk ||
      r->windows[r->linkedWindow].view == nullptr) {
    return kRenderBadIndex;
  }
  r->requestRect = {left, top, right, bottom};
  // The row goes in the high half and the column in the low half: row 300, column 400 gives
  // 19661200. The mask keeps the sign bits of a negative column out of the row.
  r->requestCentre = static_cast<uint32_t>(cr) << 16 | (static_cast<uint32_t>(cc) & 0xFFFFu);
  return kRenderOk;
}

// A suspended renderer reports -1 to the hook and returns its own code even though the drawing is
// done. Otherwise the hook runs twice, with 8 and then 0.
int FinishUpdate(TmqTileRenderer* r) {
  if (r->suspended != 0) {
    AfterDraw(r, -1);
    return kRenderSuspended;
  }
  AfterDraw(r, 8);
  AfterDraw(r, 0);
  return kRenderOk;
}

// The main window shows the GL 3-D scene, whose camera no view request describes.
bool GlSceneShown(const TmqTileRenderer* r) {
  // MapWindow has to precede the subscript, as mainWindow may hold no usable index.
  return (r->renderMode & 3u) != 0 && MapWindow(r, r->mainWindow) &&
         (r->windows[r->mainWindow].extra[0] & kWindowGlSceneBits) != 0;
}

// The view of a caller's request. In a GL render mode it is the view the GL
// frame draws the linked window with (a tilted one centres its perspective in
// the view area), so that a point converts as the picture on the screen shows it.
void BuildRequestView(TmqTileRenderer* r, const TmqTileViewRequest& q, TmqTileView* v) {
  const TmqWindowRect rect{q.left, q.top, q.right, q.bottom};
  // Remembered here and put back below: a conversion must not change which window is active,
  // whereas FillView does so on purpose.
  const int32_t active = r->activeWindow;
  const TmqTileViewRect box{rect.left, rect.top, rect.right, rect.bottom, static_cast<int16_t>(q.centreColumn),
                            static_cast<int16_t>(q.centreRow)};
  // Index 0 is never handed out: a software window of no kind.
  v->windowIndex = (r->renderMode & 3u) != 0 && MapWindow(r, r->linkedWindow) ? r->linkedWindow : 0;
  // Anchor, drag offsets and the prepared bit are not set here, so the record suits only the
  // direct conversions of the ForView calls, which use none of them.
  tmq_tile_InitViewRecord(r, q.x, q.y, &box, q.scale, NormaliseRotation(q.rotation), q.threeD, q.pitch, v, nullptr);
  r->activeWindow = active;
}

// Conversions of single points (taps, overlay anchors) for rotated and tilted views:
// the view's camera taken in doubles, without the whole-pixel plane grid and the
// per-term truncation the drawing uses, so that a pixel converted to the map and
// back lands on itself. Flat views keep the drawing's own transform, which is exact.
bool Precise(const TmqTileView* v) { return !v->Mercator() && v->Kind() != kViewKindPlain; }

int32_t Nearest(double v) {
  // True for NaN only, which would pass through the clamp and make the cast undefined.
  if (!(v == v)) return 0;
  // Clamped before the cast for the same reason, so huge or infinite values end at the int32
  // limits. Halves round upwards: 2.5 gives 3 and -2.5 gives -2.
  return static_cast<int32_t>(std::clamp(std::floor(v + 0.5), -2147483648.0, 2147483647.0));
}

// Map offset from the view centre, in plane pixels (rotated into the view).
void MapToPlane(const TmqTileView* v, int32_t x, int32_t y, double* a, double* b) {
  // Both are scaled by 1024, so an unrotated view has c 1024 and s 0. A point 1000 map units along
  // x at 10 units per pixel then gives a = 100.
  const double c = v->rotCos, s = v->rotSin;
  const double perspective = v->Kind() == kViewKindPerspective;
  const double ux = perspective ? v->unitsPerPixelXf : v->unitsPerPixelX;
  const double uy = perspective ? v->unitsPerPixelYf : v->unitsPerPixelY;
  // Widened before subtracting, because the difference of two int32 coordinates may not fit in an
  // int32.
  const double dx = (static_cast<double>(x) - v->centreX) / ux, dy = (static_cast<double>(y) - v->centreY) / uy;
  *a = (c * dx - s * dy) / 1024.0;
  *b = (s * dx + c * dy) / 1024.0;
}

void PlaneToMap(const TmqTileView* v, double a, double b, int32_t* x, int32_t* y) {
  // Dividing by n undoes MapToPlane exactly even when the scaled sine and cosine are rounded. At
  // 45 degrees 724 and 724 give n = 1023.78, and taking 1024 instead would shift points far from
  // the centre.
  const double c = v->rotCos, s = v->rotSin, n = (c * c + s * s) / 1024.0;
  const double perspective = v->Kind() == kViewKindPerspective;
  const double ux = perspective ? v->unitsPerPixelXf : v->unitsPerPixelX;
  const double uy = perspective ? v->unitsPerPixelYf : v->unitsPerPixelY;
  *x = Nearest(v->centreX + (c * a + s * b) / n * ux);
  *y = Nearest(v->centreY + (c * b - s * a) / n * uy);
}

// Returns -1 without touching the outputs when a perspective point cannot be projected; the other
// kinds always succeed.
int PreciseMapToScreen(const TmqTileView* v, int32_t x, int32_t y, int32_t* col, int32_t* row) {
  double a = 0, b = 0;
  MapToPlane(v, x, y, &a, &b);
  // Plane b grows upwards and screen rows grow downwards, hence the minus sign on the row.
  if (v->Kind() != kViewKindPerspective) {
    *col = Nearest(v->screenCentreX + a);
    *row = Nearest(v->screenCentreY - b);
    return 0;
  }
  const double pc = v->pitchCos, ps = v->pitchSinNeg, D = v->cameraDistance, F = v->focalLength;
  const double py = v->planeOriginY + b;
  // Turns the ground point by the pitch: h is its height in the picture plane and g its depth,
  // negative in front of the camera. At pitch 0 (pc 1024, ps 0) h is py and g is D.
  const double h = (pc * py - ps * D) / 1024.0, g = (ps * py + pc * D) / 1024.0;
  if (g >= -50.0) return -1;  // at or behind the near plane
  *col = Nearest(v->projCentreX + (v->planeOriginX + a) * F / g);
  *row = Nearest(v->projCentreY - h * F / g);
  return 0;
}

// Inverse of PreciseMapToScreen; the two must be changed together, including the sign of b and the
// near limit of -50.
int PreciseScreenToMap(const TmqTileView* v, int32_t col, int32_t row, int32_t* x, int32_t* y) {
  if (v->Kind() != kViewKindPerspective) {
    PlaneToMap(v, static_cast<double>(col) - v->screenCentreX, static_cast<double>(v->screenCentreY) - row, x, y);
    return 0;
  }
  const double pc = v->pitchCos, ps = v->pitchSinNeg, D = v->cameraDistance, F = v->focalLength;
  const double u = static_cast<double>(col) - v->projCentreX, w = static_cast<double>(v->projCentreY) - row;
  // Solves w = h * F / g for py. With h and g written out, py * (F * pc - w * ps) = D * (F * ps +
  // w * pc); a zero factor on the left means the row has no ground point.
  const double den = F * pc - w * ps;
  if (den == 0) return -1;
  const double py = D * (F * ps + w * pc) / den;
  // The depth has to be worked out again from py: a row beyond the horizon also yields a py, but
  // one whose g is not in front of the camera.
  const double g = (ps * py + pc * D) / 1024.0;
  if (g >= -50.0 || F == 0) return -1;  // the ray meets no ground in front of the camera
  // The column formula turned round: a = u * g / F - planeOriginX, which is why a zero F was
  // refused above.
  PlaneToMap(v, u * g / F - v->planeOriginX, py - v->planeOriginY, x, y);
  return 0;
}

// Plain and Mercator views take the drawing's transform. Unlike the opposite direction, this one
// has no GL branch.
int ViewMapToScreen(const TmqTileView* v, int32_t x, int32_t y, int32_t* col, int32_t* row) {
  return Precise(v) ? PreciseMapToScreen(v, x, y, col, row) : tmq_tile_MapToScreen(v, x, y, col, row);
}

// A window GL draws or shows the GL scene in converts through GL, the camera of its picture.
int ViewScreenToMap(const TmqTileView* v, int32_t col, int32_t row, int32_t* x, int32_t* y) {
  return Precise(v) && !tmq_tile_ScreenToMapByGl(v) ? PreciseScreenToMap(v, col, row, x, y)
                                                    : tmq_tile_ScreenToMap(v, col, row, x, y);
}

// The view shows the point: its centre is the point, or the point snapped to the
// view's pixel grid (the set-up snaps the centres of main and double-buffered windows).
bool SameCentre(const TmqTileView* v, int32_t x, int32_t y) {
  // At least 1, because both are divisors below and a record not yet filled may hold 0.
  const int32_t ux = std::max(v->unitsPerPixelX, 1), uy = std::max(v->unitsPerPixelY, 1);
  // With 10 units per pixel, x = 1234 snaps to 1230, and a view centred on 1230 counts as showing
  // it. A plain comparison would redraw a snapped view on every update.
  return (x == v->centreX || ux * (x / ux) == v->centreX) && (y == v->centreY || uy * (y / uy) == v->centreY);
}

}  // namespace

// Refills the window's view in place and makes the window active, without drawing or calling a
// hook. A refused request leaves the view as it was.
int tmq_tile_SetWindowView(TmqTileRenderer* r, const TmqTileViewRequest* q, int window) {
  if (r == nullptr || q == nullptr) return static_cast<int>(0x80041007u);
  if (!MapWindow(r, window)) return kRenderBadIndex;
  if (!RequestUsable(*q)) return kRenderBadValue;
  TmqTileView* v = r->windows[window].view;
  FillView(r, v, window, q->x, q->y, TmqWindowRect{q->left, q->top, q->right, q->bottom}, q->centreColumn,
           q->centreRow, q->scale, q->threeD, q->pitch, q->rotation);
  return kRenderOk;
}

// Shows the map point x, y at pixel cc, cr of the rectangle. In a GL mode the GL pass goes first
// and its complete frame ends the call; otherwise a tilted view goes to UpdateView3D, and a flat
// one is either redrawn or only panned inside the picture already in the linked window.
int tmq_tile_UpdateView(TmqTileRenderer* r, int32_t x, int32_t y, int32_t left, int32_t top, int32_t right,
                        int32_t bottom, int32_t cc, int32_t cr, int32_t scale, int32_t rotation, int32_t force) {
  if (r == nullptr || r->ready == 0) return kRenderFailed;
  // Counts calls in bits 7 and 8 of viewState and stops at 2. It runs before the scale check, so a
  // call refused for its scale is counted too.
  const uint32_t counter = (r->viewState >> 7) & 3u;
  if (counter < 2) r->viewState = (r->viewState & ~(3u << 7)) | ((counter + 1) << 7);
  if (scale < 1) return kRenderBadValue;
  // A GL render mode draws its views, flat and tilted, through the GL tile
  // pass. A view GL does not draw whole (one coarser than its largest scale,
  // meshes still to come, a failed frame) is drawn by the software frame,
  // rather than left black or half drawn.
  const bool tilted = r->threeD != 0 && r->pitch > 0;
  // tilted was read beforehand because this block may lower r->pitch.
  if ((r->renderMode & 3u) != 0 && r->context != nullptr) {
    const TmqWindowRect rect{left, top, right, bottom};
    // There is no GL 3-D scene yet: the tile camera's field of view and pitch follow the rectangle.
    const int32_t e = r->context->eyeDistance;
    // Without an eye distance the renderer keeps its own field of view and pitch.
    if (e != 0) {
      // The angle above the centre row plus the one below it. With height 480 and centre row 239
      // both sides have 240 rows.
      r->fieldOfView = static_cast<int16_t>(tmq_geo_Bearing(r->centreRow + 1, e) +
                                            tmq_geo_Bearing(r->screenHeight - r->centreRow - 1, e));
      // The pitch is only ever lowered and is stored in the renderer, so it holds for later calls
      // and for the software path below. In render mode 2 the limit is 85, so 89 becomes 85. No
      // error code can come back here, since all three pointers are set.
      r->pitch = static_cast<int16_t>(std::min<int32_t>(r->pitch, tmq_tile_CalcCameraPitch(r, &rect)));
    }
    // The camera tilts only with the 3-D switch on, as in the software views.
    const int32_t pitch = tilted ? std::clamp<int32_t>(r->pitch, 0, 89) : 0;
    // The GL pass prepares the main window's view for its frame; a view it
    // does not draw gets back what the window shows, so that the software
    // frame below sees whether the view changed since.
    TmqTileView* const mainView =
        r->mainWindow >= 0 && r->mainWindow < kMapWindowCount ? r->windows[r->mainWindow].view : nullptr;
    const TmqTileView shown = mainView != nullptr ? *mainView : TmqTileView{};
    const int drawn = tmq_tile_DrawTilePass(r, x, y, &rect, cc, cr, scale, rotation, pitch);
    // Without a GL map scene the pass drew through the window's drawing callback.
    const bool sceneFrame = r->glHooks.renderFrame != nullptr && r->glHooks.engine != nullptr;
    // A stopped frame is handed back as it is, with no software frame after it. On this return
    // neither the after-draw hook nor viewStateCounter is touched by this function.
    if (drawn == kGlFrameInterruptedCode || (drawn == 0 && (!sceneFrame || r->glScene.windowFrameWhole != 0)))
      return drawn;
    if (mainView != nullptr && sceneFrame) *mainView = shown;
    // The window still shows the last GL picture: the software frame draws
    // the view anew, with the layers GL does not draw.
    if (r->glScene.windowHoldsGlPicture != 0) force = 1;
  }
  if ((r->renderMode & 3u) == 0) {
    // Switched to software from GL: the window's last picture is GL's.
    if (r->glScene.windowHoldsGlPicture != 0) force = 1;
    if (r->glHooks.softwareFrame != nullptr && r->glHooks.engine != nullptr && r->mainWindow >= 0 &&
        r->mainWindow < kMapWindowCount)
      r->glHooks.softwareFrame(r->glHooks.engine, &r->windows[r->mainWindow]);
  }
  // Cleared only now, because both branches above use it to decide on a forced redraw.
  r->glScene.windowHoldsGlPicture = 0;
  // The software frame takes over both windows, so neither may keep a GL render kind:
  // MapToScreenInWindow refuses windows whose kind is not 0. If both indices name one window, the
  // second pass changes nothing.
  for (int index : {r->mainWindow, r->linkedWindow}) {
    if (index < 0 || index >= kMapWindowCount) continue;
    r->windows[index].flags &= ~(3u << kWindowRenderKindShift);
    if (r->windows[index].view != nullptr) r->windows[index].view->flags &= ~kTileWindowBits;
  }
  ++r->viewStateCounter;
  if (left > cc || cc > right || top > cr || cr > bottom) return kRenderFailed;
  // Reads r->pitch again instead of using tilted: a pitch that the GL block cut to 0 continues as
  // a flat view.
  if (r->threeD != 0 && r->pitch > 0) return tmq_tile_UpdateView3D(r, x, y, left, top, right, bottom, cc, cr, scale,
                                                                   rotation, force);
  const int start = StartUpdate(r, left, top, right, bottom, cc, cr);
  if (start != kRenderOk) return start;
  const int window = r->linkedWindow;
  TmqMapWindow& w = r->windows[window];
  TmqTileView* v = w.view;
  const bool same = r->linkedWindow == r->mainWindow;
  // Copies for WindowRect to shift. cc and cr must stay in the caller's coordinates for the anchor
  // and the image placement.
  int32_t ownX = cc, ownY = cr;
  TmqWindowRect rect;
  WindowRect(r, w, left, top, right, bottom, ownX, ownY, rect);
  if (rect.right < rect.left || rect.bottom < rect.top) return kRenderFailed;
  if ((r->display.mapFlags & 1u) != 0) {
    v->flags |= kTileWindowBits;
    if (r->windows[r->mainWindow].view != nullptr) r->windows[r->mainWindow].view->flags |= kTileWindowBits;
    // For a window 800 wide the limit is 200375089; a coarser scale sets redraw, which rules out
    // panning for this call.
    if (static_cast<int64_t>(kWorldWrapScale / w.width) < scale) r->redraw = 1;
  }
  const int32_t night = r->dayNight & 1;
  TmqWindowRect image;
  // The centre is deliberately not among these tests: a view that differs only in its centre goes
  // to the cheaper pan branch.
  if (force != 0 || r->redraw != 0 || !ViewValid(v) ||
      tmq_tile_IsViewUnchanged(v, scale, rotation, r->threeD & 1, night, 0, r->fieldOfView) == 0) {
    tmq_tile_EnterBusy(r);
    r->redraw = 1;
    // A double-buffered window keeps its record when scale, night and field of view agree, so that
    // the set-up starts from the state of the last picture. In every other case the record is
    // reset first.
    const bool keep = (w.flags & kWindowBackBuffer) != 0 && ViewValid(v) && v->scale == scale &&
                      ((v->flags & kViewNight) != 0) == (night != 0) && v->fieldOfView == r->fieldOfView;
    if (!keep) {
      *v = TmqTileView{};
    }
    // Has to be read before FillView, which replaces the old centre.
    const bool moved = v->centreX != x || v->centreY != y;
    FillView(r, v, window, x, y, rect, ownX, ownY, scale, 0, 0, rotation);
    // The route is left out only if the back buffer was swapped in and the centre did not move.
    DrawWindow(r, window, (v->flags & kViewBackSwapped) == 0 || moved);
    r->redraw = 0;
    tmq_tile_LeaveBusy(r);
    // The set-up may have snapped the centre of a single window. Measuring from the snapped centre
    // avoids a shift of a few pixels, which the left and top test below would take for a misplaced
    // picture.
    if (same) {
      ImagePlacement(v, v->centreX, v->centreY, left, top, right, bottom, cc, cr, &image);
    } else {
      ImagePlacement(v, x, y, left, top, right, bottom, cc, cr, &image);
    }
    // Replaces the anchor from FillView, which was in window coordinates, by the caller's centre.
    // ComposeWindow and the InWindow conversions subtract it.
    v->anchorX = cc;
    v->anchorY = cr;
    v->dragOffsetX = 0;
    v->dragOffsetY = 0;
  } else {
    ImagePlacement(v, x, y, left, top, right, bottom, cc, cr, &image);
    Pan(v, x, y);
  }
  // The requested part must lie wholly in the drawn picture. A single window has no margin to copy
  // from, so there the picture must also sit exactly at left, top.
  if (!Inside(image, w) || (same && (image.left != left || image.top != top))) {
    // A redraw requested in the meantime ends the update, and the flag stays set for the next
    // call.
    if (r->redraw != 0) return kRenderFailed;
    tmq_tile_EnterBusy(r);
    DrawWindow(r, window, true);
    tmq_tile_LeaveBusy(r);
    ImagePlacement(v, x, y, left, top, right, bottom, cc, cr, &image);
    Pan(v, x, y);
  }
  return FinishUpdate(r);
}

// Tilted counterpart of the flat path. A perspective picture cannot be shifted to a new centre, so
// there is no pan branch: any difference draws the view anew, and an identical view only runs the
// hooks.
int tmq_tile_UpdateView3D(TmqTileRenderer* r, int32_t x, int32_t y, int32_t left, int32_t top, int32_t right,
                          int32_t bottom, int32_t cc, int32_t cr, int32_t scale, int32_t rotation, int32_t force) {
  if (r == nullptr || r->ready == 0) return kRenderFailed;
  if (scale < 1 || r->pitch < 0 || r->pitch > 89) return kRenderBadValue;
  if (left > cc || cc > right || top > cr || cr > bottom) return kRenderFailed;
  const int start = StartUpdate(r, left, top, right, bottom, cc, cr);
  if (start != kRenderOk) return start;
  const int window = r->linkedWindow;
  TmqMapWindow& w = r->windows[window];
  TmqTileView* v = w.view;
  int32_t ownX = cc, ownY = cr;
  TmqWindowRect rect;
  WindowRect(r, w, left, top, right, bottom, ownX, ownY, rect);
  if (rect.right < rect.left || rect.bottom < rect.top) return kRenderFailed;
  const int32_t night = r->dayNight & 1;
  // IsViewUnchanged knows neither centre nor rectangle, so both are compared here. ownX and ownY
  // are the shifted centre, the form in which FillView handed it to the record.
  const bool changed = force != 0 || r->redraw != 0 || !ViewValid(v) || !SameCentre(v, x, y) ||
                       ownX != v->screenCentreX || ownY != v->screenCentreY || rect.left != v->screenRect.left ||
                       rect.top != v->screenRect.top || rect.right != v->screenRect.right ||
                       rect.bottom != v->screenRect.bottom ||
                       tmq_tile_IsViewUnchanged(v, scale, rotation, 1, night, r->pitch, r->fieldOfView) == 0;
  if (changed) {
    tmq_tile_EnterBusy(r);
    r->redraw = 1;
    *v = TmqTileView{};
    // The record was just reset, so nothing of the old view remains. The 3-D value 1 matches the
    // one passed to the comparison above.
    FillView(r, v, window, x, y, rect, ownX, ownY, scale, 1, r->pitch, rotation);
    v->anchorX = cc;
    v->anchorY = cr;
    DrawWindow(r, window, true);
    r->redraw = 0;
    tmq_tile_LeaveBusy(r);
  }
  return FinishUpdate(r);
}

// Refreshes the third window through the host's road callbacks. The second parameter is ignored.
int tmq_tile_UpdateAutoView(TmqTileRenderer* r, int32_t, int32_t redraw) {
  if (r == nullptr) return kRenderNotReady;
  const int window = r->thirdWindow;
  if (tmq_tile_CheckWindow(r, window) != kRenderOk) return kRenderBadIndex;
  TmqMapWindow& w = r->windows[window];
  w.flags &= ~(3u << kWindowRenderKindShift);
  if (w.view != nullptr) w.view->flags &= ~kTileWindowBits;
  // Every path below must reach LeaveBusy, so failures are kept in result rather than returned at
  // once.
  tmq_tile_EnterBusy(r);
  int result = kRenderOk;
  const TmqTileRoadCallbacks& road = r->engine.roadCallbacks;
  // A drawRoadAhead callback takes precedence, and its 0 means success. Without it the link reader
  // runs only while bit 0 of viewState is clear; with the bit set the call succeeds without doing
  // anything.
  if (road.drawRoadAhead != nullptr) {
    result = road.drawRoadAhead(road.roadAheadHost, r, window, redraw != 0 ? 1 : 0) == 0 ? kRenderOk : kRenderFailed;
  } else if ((r->viewState & 1u) == 0) {
    // The road-ahead drawing reads the record the current-link reader fills.
    uint8_t record[256] = {};
    // A missing reader counts as a failure, just like one that returns non-zero.
    if (r->engine.roadCallbacks.currentLink == nullptr || r->engine.roadCallbacks.currentLink(record) != 0) {
      result = kRenderFailed;
    }
  }
  tmq_tile_LeaveBusy(r);
  return result;
}

// Copies the visible part of a map window into a destination that must have exactly the screen's
// size. The rectangle is in destination pixels and is inclusive.
int tmq_tile_ComposeWindow(TmqTileRenderer* r, int32_t left, int32_t top, int32_t right, int32_t bottom, int source,
                           int destination) {
  if (r == nullptr) return kRenderNotReady;
  if (!MapWindow(r, source) || tmq_tile_CheckWindow(r, destination) != kRenderOk) return kRenderBadIndex;
  const TmqMapWindow& d = r->windows[destination];
  const TmqMapWindow& s = r->windows[source];
  if (d.width != r->screenWidth || d.height != r->screenHeight || !ViewValid(s.view)) return kRenderBadValue;
  const TmqTileView& v = *s.view;
  // Finds the source pixel for the left edge. With view centre 500, drag 20, anchor 400 and left 0
  // it is 120, so a strip 800 wide is taken from columns 120..919.
  const int32_t x = v.screenCentreX + v.dragOffsetX + left - v.anchorX;
  const int32_t y = v.screenCentreY + v.dragOffsetY + top - v.anchorY;
  const int32_t width = right - left + 1, height = bottom - top + 1;
  if (s.secondBuffer == nullptr) return tmq_tile_CopyWindowRect(r, source, x, y, width, height, destination, left, top);
  // With a second buffer the order is scroll, copy, swap. A failed copy returns before the swap,
  // leaving the buffers as they are.
  tmq_tile_ScrollBackBuffer(r, source);
  const int copied = tmq_tile_CopyWindowRect(r, source, x, y, width, height, destination, left, top);
  if (copied != kRenderOk) return copied;
  return tmq_tile_SwapBackBuffer(r, source);
}

int tmq_tile_ScreenToMapInWindow(TmqTileRenderer* r, int32_t column, int32_t row, int32_t* outX, int32_t* outY,
                                 int window) {
  if (r == nullptr || outX == nullptr || outY == nullptr) return kRenderNotReady;
  if (!MapWindow(r, window)) return kRenderBadIndex;
  const TmqMapWindow& w = r->windows[window];
  const TmqTileView* v = w.view;
  if ((w.CreateFlags() & kCreateMapDrawing) == 0 || !ViewValid(v)) return kRenderBadValue;
  // A pixel canvas has no map transform: its coordinates are pixels, moved by the drag offset
  // alone.
  if ((v->flags & kViewPixelCanvas) != 0) {
    *outX = column + v->dragOffsetX;
    *outY = row + v->dragOffsetY;
    return kRenderOk;
  }
  // The same shift as in ComposeWindow, so a tap on a composed pixel is converted at the source
  // pixel that was copied there.
  const int32_t tx = column + v->screenCentreX + v->dragOffsetX - v->anchorX;
  const int32_t ty = row + v->screenCentreY + v->dragOffsetY - v->anchorY;
  return ViewScreenToMap(v, tx, ty, outX, outY) == 0 ? kRenderOk : kRenderBadValue;
}

int tmq_tile_MapToScreenInWindow(TmqTileRenderer* r, int32_t x, int32_t y, int32_t* outColumn, int32_t* outRow,
                                 int32_t* outDepth, int window) {
  if (r == nullptr || outColumn == nullptr || outRow == nullptr) return kRenderNotReady;
  if (!MapWindow(r, window)) return kRenderBadIndex;
  const TmqMapWindow& w = r->windows[window];
  const TmqTileView* v = w.view;
  if ((w.CreateFlags() & 3u) == 0 || !ViewValid(v) || w.RenderKind() != 0) return kRenderBadValue;
  // Reached only after all checks; the depth is always 0, and callers may pass null for it.
  if (outDepth != nullptr) *outDepth = 0;
  if ((v->flags & kViewPixelCanvas) != 0) {
    *outColumn = x - v->dragOffsetX;
    *outRow = y - v->dragOffsetY;
    return kRenderOk;
  }
  // Locals keep the outputs untouched when the conversion fails. The shift back is done in 64 bits
  // because c and rr may lie at the int32 limits: c = 500 with anchor 400, centre 500 and drag 20
  // gives column 380.
  int32_t c = 0, rr = 0;
  if (ViewMapToScreen(v, x, y, &c, &rr) != 0) return kRenderTooMany;
  *outColumn = static_cast<int32_t>(static_cast<int64_t>(c) + v->anchorX - v->screenCentreX - v->dragOffsetX);
  *outRow = static_cast<int32_t>(static_cast<int64_t>(rr) + v->anchorY - v->screenCentreY - v->dragOffsetY);
  return kRenderOk;
}

int tmq_tile_MapToScreenSimple(TmqTileRenderer* r, int32_t x, int32_t y, int32_t* outColumn, int32_t* outRow,
                               int window) {
  return tmq_tile_MapToScreenInWindow(r, x, y, outColumn, outRow, nullptr, window);
}

// Uses the drawing's transform even for tilted views, and no anchor or drag. Both outputs are
// written whatever the result, and hold only pixels in -32768..32767.
int tmq_tile_MapToScreenShort(const TmqTileView* v, int32_t x, int32_t y, int16_t* outColumn, int16_t* outRow) {
  int32_t c = 0, r = 0;
  const int result = tmq_tile_MapToScreen(v, x, y, &c, &r);
  *outColumn = static_cast<int16_t>(c);
  *outRow = static_cast<int16_t>(r);
  return result;
}

int tmq_tile_ScreenToMapForView(TmqTileRenderer* r, const TmqTileViewRequest* q, int32_t column, int32_t row,
                                int32_t* outX, int32_t* outY) {
  if (r == nullptr || q == nullptr || outX == nullptr || outY == nullptr) return kRenderNotReady;
  if (GlSceneShown(r)) return kRenderBadIndex;
  if (!RequestUsable(*q)) return kRenderBadValue;
  // A temporary view built from the request alone: the result is in the request's pixels, and the
  // drag offsets of the real windows play no part.
  TmqTileView v;
  BuildRequestView(r, *q, &v);
  const int result = ViewScreenToMap(&v, column, row, outX, outY);
  if (result != 0 || (r->display.mapFlags & 1u) == 0) return result;
  // Moves x by one world width at most: 700000000 becomes -596000000, while exactly 648000000
  // stays. The int64 width makes the arithmetic 64-bit.
  if (*outX > kWorldHalfWidth) *outX = static_cast<int32_t>(*outX - kWorldWidth);
  else if (*outX < -kWorldHalfWidth) *outX = static_cast<int32_t>(*outX + kWorldWidth);
  return result;
}

int tmq_tile_MapToScreenForView(TmqTileRenderer* r, const TmqTileViewRequest* q, int32_t x, int32_t y,
                                int32_t* outColumn, int32_t* outRow) {
  if (r == nullptr || q == nullptr || outColumn == nullptr || outRow == nullptr) return kRenderNotReady;
  if (GlSceneShown(r)) return kRenderBadIndex;
  if (!RequestUsable(*q)) return kRenderBadValue;
  TmqTileView v;
  BuildRequestView(r, *q, &v);
  return ViewMapToScreen(&v, x, y, outColumn, outRow);
}

int tmq_tile_GetUnitsPerPixel(TmqTileRenderer* r, int window, int32_t* outX, int32_t* outY) {
  if (r == nullptr || outX == nullptr || outY == nullptr) return kRenderNotReady;
  if (!MapWindow(r, window)) return kRenderBadIndex;
  const TmqTileView* v = r->windows[window].view;
  // The factors mean something only after the set-up, so an unprepared view gets an error and the
  // outputs are not written.
  if (!ViewValid(v)) return kRenderNoServices;
  *outX = v->unitsPerPixelX;
  *outY = v->unitsPerPixelY;
  return kRenderOk;
}

int tmq_tile_GetLabelBandAt(const TmqTileRenderer* r, int32_t x, int32_t y, int window) {
  (void)x;  // the band depends on the screen row only
  if (r == nullptr) return kRenderNotReady;
  if (!MapWindow(r, window)) return kRenderBadIndex;
  const TmqTileView* v = r->windows[window].view;
  // Label bands follow the rows of a tilted picture, so flat views have none.
  if (v->Kind() != kViewKindPerspective) return kRenderFailed;
  return tmq_tile_SelectLabelBand(r->style, y);
}

int32_t tmq_tile_ScaleToPixels(const TmqTileRenderer* r, int32_t points) {
  if (r == nullptr || r->dpiY <= 0) return -1;
  // There are 72 points to an inch: 12 points at 96 dpi are 16 pixels, and 10 points are 13.33,
  // rounded to 13.
  return static_cast<int32_t>(static_cast<float>(points) * static_cast<float>(r->dpiY) / 72.0f + 0.5f);
}

float tmq_tile_ScaleToPixelsF(const TmqTileRenderer* r, int32_t points) {
  if (r == nullptr || r->dpiY <= 0) return -1.0f;
  // Unrounded, for callers that go on calculating: 10 points at 96 dpi stay 13.33.
  return static_cast<float>(points) * static_cast<float>(r->dpiY) / 72.0f;
}

int32_t tmq_tile_PixelsToScale(const TmqTileRenderer* r, int32_t pixels) {
  if (r == nullptr || r->dpiY <= 0) return -1;
  const float product = static_cast<float>(pixels) * 72.0f / static_cast<float>(r->dpiY);
  // Rounds like ScaleToPixels, so 13 pixels at 96 dpi are 9.75 and come back as 10 points.
  return static_cast<int32_t>(static_cast<double>(product) + 0.5);
}

int32_t tmq_tile_ScaleToZoomLevel(const TmqTileRenderer* r, int32_t scale) {
  if (r == nullptr || r->context == nullptr) return kRenderNotReady;
  if (scale < 1) return kRenderBadValue;
  return tmq_tile_GridScaleToZoom(&r->context->grid, scale);
}

int32_t tmq_tile_ZoomLevelToScale(const TmqTileRenderer* r, int32_t level) {
  if (r == nullptr || r->context == nullptr) return kRenderNotReady;
  // Levels outside the grid are clamped instead of refused, and the scale is capped before the
  // cast because a double may exceed the int32 range.
  const double s = tmq_tile_GridZoomToScale(&r->context->grid, std::clamp(level, 0, kTileGridMaxZoom));
  return static_cast<int32_t>(std::min(s, 2147483647.0));
}

// Maps a scale to a 2-D step by rank: the scale's place among the 3-D steps of its band is carried
// over to the 2-D steps of its display level. Without a 2-D table the scale comes back unchanged.
int32_t tmq_tile_MatchScaleStep(const TmqTileRenderer* r, int32_t scale) {
  if (r == nullptr || r->scaleSteps2d == nullptr || r->scaleSteps2dCount <= 0) return scale;
  const int n2 = r->scaleSteps2dCount;
  const int level = tmq_dal_scale_to_level(scale, nullptr);
  // d and e become the first and last 2-D step of the level and k their number. Steps of one level
  // must be adjacent in the table, since e - d serves as their span.
  int d = -1, e = -1, k = 0;
  for (int i = 0; i < n2; ++i) {
    if (tmq_dal_scale_to_level(r->scaleSteps2d[i], nullptr) != level) continue;
    if (d < 0) d = i;
    e = i;
    ++k;
  }
  // No step of the scale's display level: the scale stays as asked.
  if (d < 0) return scale;
  const int n3 = r->scaleSteps3d != nullptr ? std::max<int>(r->scaleSteps3dCount, 0) : 0;
  // Each band excludes its lower bound and includes its upper one: 5000 falls in 4800..15200, and
  // 4800 itself in the band before.
  static constexpr int32_t kBands[] = {0, 3500, 4800, 15200, 48000, 152200, 482400};
  // Start values for scales above the last bound, where the band ends at the last 3-D step.
  int32_t lo = kBands[6], hi = n3 > 0 ? r->scaleSteps3d[n3 - 1] : INT32_MAX;
  for (int i = 1; i < 7; ++i) {
    if (scale <= kBands[i]) {
      lo = kBands[i - 1];
      hi = kBands[i];
      break;
    }
  }
  int c = 0, b = -1, m = 0;
  for (int i = 0; i < n3; ++i) {
    const int32_t s = r->scaleSteps3d[i];
    if (s == scale) c = i;
    if (s > lo && s <= hi) {
      if (b < 0) b = i;
      ++m;
    }
  }
  if (b < 0) b = 0;
  // Fewer 2-D than 3-D steps: ranks past the end share the last one. With d = 4, e = 5 and four
  // 3-D steps from b = 6, c = 7 gives step 5 and c = 9 also gives step 5.
  if (k < m && e - d < c - b) return r->scaleSteps2d[e];
  // The clamp keeps the index inside the table whatever the rank.
  return r->scaleSteps2d[std::clamp(d + c - b, 0, n2 - 1)];
}

int16_t tmq_tile_ComputePitch(int32_t e, float k, int32_t r) {
  const float d = static_cast<float>(e) * k;
  // No camera distance: the view is flat (the steps below would divide by it).
  if (!(d > 0.0f) || static_cast<float>(r) <= d) return 0;
  const float phi = static_cast<float>(std::atan2(static_cast<double>(r), static_cast<double>(e)));
  // Clamped because asin gives NaN outside -1..1: e = 1000, k = 0.2 and r = 300 make the quotient
  // about 1.44.
  const double s = std::clamp(r * std::sin(static_cast<double>(phi) + kPi / 2) / d, -1.0, 1.0);
  const double a = std::asin(s);
  return static_cast<int16_t>(((kPi / 2 - phi) - a) * 180.0 / kPi);
}

int32_t tmq_tile_CalcCameraPitch(const TmqTileRenderer* r, const TmqWindowRect* rect) {
  if (r == nullptr || r->context == nullptr) return kRenderNotReady;
  // Tested before rect, so this mode gives its fixed pitch even for a null rectangle.
  if ((r->renderMode & 3u) == 2) return 85;
  if (rect == nullptr) return kRenderBadValue;
  int32_t c = r->centreRow != 0 ? r->centreRow : (r->screenHeight - 1) / 2;
  const int kind = tmq_tile_GetWindowRenderKind(r, r->mainWindow);
  // A centre row in the top fifth of the rectangle, or above it, is replaced by the rectangle's
  // middle: for rows 0..479 that means rows up to 95. Kind 2 does so only when the centre is not
  // below the top edge.
  if (kind == 1 && (rect->bottom + 4 * rect->top) / 5 >= c) c = (rect->top + rect->bottom) / 2;
  if (kind == 2 && rect->top >= c) c = (rect->top + rect->bottom) / 2;
  // A pitch below 0 would look above the horizon: the flat view instead.
  return std::clamp<int32_t>(tmq_tile_ComputePitch(r->context->eyeDistance, r->perspectiveFactor, c - rect->top), 0,
                             70);
}

int tmq_tile_SetFrameValue(TmqTileRenderer* r, int32_t value) {
  if (r == nullptr || value < 0) return kRenderFailed;
  r->frameValue = value;
  return kRenderOk;
}

int32_t tmq_tile_GetLevelClassValue(const TmqTileRenderer* r, int32_t classId, int32_t level) {
  if (r == nullptr || r->levelClassTable == nullptr) return -1;
  if (classId < 0 || classId > 255 || level == 0) return -1;
  // The table is used only with the renderer flag on, unsnapped sizes in force and no host
  // callback for the classes.
  if ((r->flagWord & kRendererLevelClasses) == 0 || r->unsnappedSizes == 0 || r->hostClassCallback != nullptr) {
    return -1;
  }
  const int32_t base = static_cast<int32_t>((r->viewWord >> 2) & 0x7Fu);
  if (level < base || level > base + 31) return -1;
  // One row of 256 classes for each of 32 levels, so the table needs 8192 entries. With base 5,
  // level 7 and class 10 the index is 2 * 256 + 10 = 522.
  return r->levelClassTable[(level - base) * 256 + classId];
}

// Answers whether the record still fits the drawing parameters. Centre and rectangle are not
// looked at, so a caller that cares about them must compare them itself.
int tmq_tile_IsViewUnchanged(const TmqTileView* v, int32_t scale, int32_t rotation, int32_t threeD, int32_t night,
                             int32_t pitch, int32_t fieldOfView) {
  if (v == nullptr) return 0;
  if (static_cast<int32_t>((v->flags >> kViewThreeDShift) & 0xFu) != (threeD & 0xF)) return 0;
  // The record holds a normalised rotation, so a request of -90 has to become 270 before it can
  // match.
  if (v->scale != scale || v->rotation != NormaliseRotation(rotation)) return 0;
  if (((v->flags & kViewNight) != 0) != (night != 0) || v->fieldOfView != fieldOfView) return 0;
  // Pitch matters only in 3-D; the flat path passes 0 and would otherwise depend on what the
  // record holds.
  if (threeD == 1 && v->pitch != pitch) return 0;
  return 1;
}
