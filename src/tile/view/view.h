// The view record of a map window: centre, scale, rotation and perspective camera of
// one window, its scale factors and the map rectangles a pass fetches and draws; the
// view set-up, the perspective camera and ground area, and the conversions between
// map points (1/3,600,000 degree, y north) and window pixels (y down).
#pragma once

#include <cstdint>

#include "tile/renderer.h"

inline constexpr int kViewKindShift = 1;  // flags bits 1-4: 0 plain, 1 rotated, 2 perspective
inline constexpr uint32_t kViewKindMask = 0xFu << kViewKindShift;
inline constexpr uint32_t kViewKindPlain = 0;
inline constexpr uint32_t kViewKindRotated = 1;
inline constexpr uint32_t kViewKindPerspective = 2;

inline constexpr uint32_t kViewPrepared = 1u << 0;
inline constexpr uint32_t kViewNight = 1u << 5;
inline constexpr int kViewThreeDShift = 6;        // bits 6-9
inline constexpr int kViewFineScaleShift = 10;    // bits 10-13
inline constexpr int kViewMercatorShift = 16;     // bits 16-17
inline constexpr int kViewStripCountShift = 18;   // bits 18-20
inline constexpr uint32_t kViewMayScroll = 1u << 21;
inline constexpr uint32_t kViewDragActive = 1u << 22;

// A map rectangle: min x, min y, max x, max y, inclusive.
struct TmqViewMapRect {
  int32_t minX = 0;
  int32_t minY = 0;
  int32_t maxX = 0;
  int32_t maxY = 0;
};

struct TmqViewPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// The window rectangle handed to a view and the point of it at which the view
// centre is drawn; also the box placed by the box placement.
struct TmqTileViewRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = -1;
  int32_t bottom = -1;
  int16_t anchorX = 0;
  int16_t anchorY = 0;
};

struct TmqTileView {
  uint32_t flags = 0;
  int16_t rotation = 0;
  int16_t rotSin = 0;
  int16_t rotCos = 1024;
  int16_t fieldOfView = 0;
  int32_t focalLength = 0;
  int32_t farDepth = 0;
  int32_t cameraDistance = 0;
  int32_t projCentreX = 0;
  int32_t projCentreY = 0;
  int32_t windowIndex = 0;
  int32_t scale = 0;
  int32_t centreX = 0;
  int32_t centreY = 0;
  int32_t prevCentreX = 0;
  int32_t prevCentreY = 0;
  int32_t prevScreenCentreX = 0;
  int32_t prevScreenCentreY = 0;
  int32_t unitsPerPixelX = 1;
  int32_t unitsPerPixelY = 1;
  int32_t levelScale = 0;
  int32_t anchorX = 0;
  int32_t anchorY = 0;
  int32_t dragOffsetX = 0;
  int32_t dragOffsetY = 0;
  int32_t screenCentreX = 0;
  int32_t screenCentreY = 0;
  int32_t scaleStep = 0;
  int32_t ruleRow16 = 0;
  int32_t ruleRow12 = 0;
  float unitsPerPixelXf = 1;
  float unitsPerPixelYf = 1;
  double metresPerPixelX = 0;  // ground metres per pixel
  double metresPerPixelY = 0;
  double metresPerUnitX = 0;
  double metresPerUnitY = 0;
  double centreMetresX = 0;
  double centreMetresY = 0;
  double levelMetresPerPixelX = 0;
  double levelMetresPerPixelY = 0;
  TmqWindowRect screenRect;  // window rectangle of the view
  TmqViewMapRect mapRect;
  TmqViewMapRect drawMapRect;
  TmqViewMapRect stripMapRect;
  TmqViewMapRect marginMapRect;
  TmqViewPoint groundQuad[5];
  int16_t pitch = 0;
  uint16_t cameraHeight = 0;
  int32_t planeOriginX = 0;
  int32_t planeOriginY = 0;
  int32_t cameraLift = 0;
  int32_t pitchSinNeg = 0;
  int32_t pitchCos = 1024;
  int32_t nearCutRow = 0;
  TmqViewMapRect planeBounds;
  TmqViewPoint planeQuad[5];
  // The renderer whose window made the view; null for a caller's own view.
  const TmqTileRenderer* renderer = nullptr;

  uint32_t Kind() const { return (flags >> kViewKindShift) & 0xF; }
  bool Mercator() const { return ((flags >> kViewMercatorShift) & 3u) != 0; }
  bool FineScale() const { return ((flags >> kViewFineScaleShift) & 0xFu) != 0; }
};

// The window rectangle and anchor point the view was set up with.
inline TmqTileViewRect tmq_tile_ViewRectOf(const TmqTileView& v) {
  return TmqTileViewRect{v.screenRect.left,
                         v.screenRect.top,
                         v.screenRect.right,
                         v.screenRect.bottom,
                         static_cast<int16_t>(v.anchorX),
                         static_cast<int16_t>(v.anchorY)};
}

// View set-up. threeD is the renderer's 3-D switch and pitch its pitch; outKind,
// when not null, receives the projection kind. The caller sets view->windowIndex.
void tmq_tile_InitViewRecord(TmqTileRenderer* renderer, int32_t centreX, int32_t centreY, const TmqTileViewRect* rect,
                             int32_t scale, int32_t rotation, int32_t threeD, int32_t pitch, TmqTileView* view,
                             int32_t* outKind);
int tmq_tile_BuildView(TmqTileRenderer* renderer, TmqTileView* view);
// 0: nothing to rebuild (no move, or a scroll was set up); -1 the move is too large;
// -3 the shortcut does not apply.
int tmq_tile_TryScrollView(TmqTileRenderer* renderer, TmqTileView* view);
void tmq_tile_MetresPerMapUnit(const TmqTileRenderer* renderer, int32_t scale, int32_t x, int32_t y, double* outX,
                               double* outY);
void tmq_tile_SetViewBounds(TmqTileRenderer* renderer, TmqTileView* view);
void tmq_tile_ScreenRectToMapRect(const TmqTileView* view, int32_t screenCentreX, int32_t screenCentreY,
                                  const TmqWindowRect* rect, TmqViewMapRect* outRect);
void tmq_tile_RotatedRectToMapRect(const TmqTileView* view, int32_t screenCentreX, int32_t screenCentreY,
                                   const TmqWindowRect* rect, TmqViewMapRect* outRect);
// 1 when the window has no exposed scroll strips or the rectangle meets one, else 0.
int tmq_tile_TouchesScrollStrips(const TmqTileRenderer* renderer, int window, int32_t left, int32_t top,
                                 int32_t right, int32_t bottom);

// Perspective camera and the visible ground area of a perspective software view.
void tmq_tile_SetupCamera(const TmqTileRenderer* renderer, TmqTileView* view);
void tmq_tile_BuildGroundQuad(const TmqTileRenderer* renderer, TmqTileView* view);

// Map and screen conversions. Each returns 0, or -1 for a projection kind outside
// 0..2, a point before the near cut, a clamped depth, or a tap at or above the horizon.
int tmq_tile_MapToScreen(const TmqTileView* view, int32_t x, int32_t y, int32_t* outX, int32_t* outY);
int tmq_tile_MapToScreenExact(const TmqTileView* view, int32_t x, int32_t y, int32_t* outX, int32_t* outY);
int tmq_tile_MapToScreenPlain(const TmqTileView* view, int32_t x, int32_t y, int32_t* outX, int32_t* outY);
int tmq_tile_MapToScreenRotated(const TmqTileView* view, int32_t x, int32_t y, int32_t* outX, int32_t* outY);
int tmq_tile_MapToScreenPerspective(const TmqTileView* view, int32_t x, int32_t y, int32_t* outX, int32_t* outY);
int tmq_tile_MapToScreenPerspectiveExact(const TmqTileView* view, int32_t x, int32_t y, int32_t* outX,
                                         int32_t* outY);
int tmq_tile_MapToViewPlane(const TmqTileView* view, int32_t x, int32_t y, int32_t* outX, int32_t* outY);
int tmq_tile_MapToViewPlaneExact(const TmqTileView* view, int32_t x, int32_t y, int32_t* outX, int32_t* outY);
int tmq_tile_ProjectPlanePoint(const TmqTileView* view, int32_t px, int32_t py, int32_t* outX, int32_t* outY);
int tmq_tile_ProjectPointF(const TmqTileView* view, int32_t px, int32_t py, int32_t distance, int32_t* outX,
                           int32_t* outY, int32_t* outDepth, int32_t* outHeight);
int tmq_tile_ProjectPlanePointExact(const TmqTileView* view, int32_t px, int32_t py, int32_t* outX, int32_t* outY);
// Screen to map: a window showing the GL map scene (its GL scene bits set)
// through the renderer's GL view record, a GL window (render kind not 0)
// through its GL camera, any other view by its projection kind (-1 for an
// unknown kind). The Exact form skips the GL scene test.
int tmq_tile_ScreenToMap(const TmqTileView* view, int32_t sx, int32_t sy, int32_t* outX, int32_t* outY);
// True when the dispatch hands the view's screen points to GL.
bool tmq_tile_ScreenToMapByGl(const TmqTileView* view);
int tmq_tile_ScreenToMapExact(const TmqTileView* view, int32_t sx, int32_t sy, int32_t* outX, int32_t* outY);
int tmq_tile_ScreenToMapPlain(const TmqTileView* view, int32_t sx, int32_t sy, int32_t* outX, int32_t* outY);
int tmq_tile_ScreenToMapRotated(const TmqTileView* view, int32_t sx, int32_t sy, int32_t* outX, int32_t* outY);
int tmq_tile_ScreenToMapPerspective(const TmqTileView* view, int32_t sx, int32_t sy, int32_t* outX, int32_t* outY);
int tmq_tile_ScreenToViewPlane(const TmqTileView* view, int32_t sx, int32_t sy, int32_t* outX, int32_t* outY);
// Box placement: the box's anchor on the projection of (x, y).
TmqWindowRect* tmq_tile_ProjectPointOffset(TmqWindowRect* outRect, int32_t x, int32_t y, const TmqTileView* view,
                                           const TmqTileViewRect* box);
TmqWindowRect* tmq_tile_ProjectWindowBox(const TmqTileRenderer* renderer, TmqWindowRect* outRect, int32_t x,
                                         int32_t y, const TmqTileView* view, const TmqTileViewRect* box,
                                         int windowIndex);
