// The view record of a GL map window: a perspective camera over the ground
// plane. The record is built from a view description each time the view
// changes; the conversions between map and screen, the segment clip and the
// perspective helpers then read it.
//
// Two coordinate modes: in map mode the GL unit is the metre and map points
// are the data set's units (1/3600000 degree); in Mercator mode (raster tile
// windows) the GL unit is the spherical-Mercator metre. Screen rows count
// downward from the top of the viewport, GL window rows upward.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

struct TmqGlContext;

// Flag word of the view record.
inline constexpr uint32_t kGlViewValid = 0x1;
inline constexpr uint32_t kGlViewModeShift = 1;
inline constexpr uint32_t kGlViewModeMask = 0x3u << kGlViewModeShift;
inline constexpr uint32_t kGlViewModeMercator = 1;
inline constexpr uint32_t kGlViewPerspectivePolygon = 0x8;  // the polygon comes from the pitched camera
inline constexpr uint32_t kGlViewHorizonShift = 4;
inline constexpr uint32_t kGlViewHorizonMask = 0x7FFFu << kGlViewHorizonShift;
// Bits 3-18: the polygon source and the horizon row, rebuilt with the record.
inline constexpr uint32_t kGlViewRebuiltBits = kGlViewPerspectivePolygon | kGlViewHorizonMask;

inline constexpr int kGlViewPolygonPoints = 5;  // the fifth repeats the first

struct TmqGlView {
  int16_t viewportX, viewportY, width, height;
  // Mercator mode: the Mercator x, y of the map centre. Map mode: the map
  // centre as two map coordinates in place of the first double.
  union {
    double mercator[2];
    struct {
      int32_t x, y;
    } map;
  } centre;
  double pixelSizeX, pixelSizeY;  // ground metres per screen pixel
  double distanceUnit;            // GL units per pixel distance (= pixel size x)
  double unitX, unitY;            // GL units per map unit at the centre
  double pixelToMapX, pixelToMapY;
  int32_t bounds[4];  // visible ground: min x, min y, max x, max y
  TmqMapPoint polygon[kGlViewPolygonPoints];
  float nearDistance, farDistance;  // GL units
  uint32_t flags;
  float projection[16];
  float modelView[16];

  bool Valid() const { return (flags & kGlViewValid) != 0; }
  bool Mercator() const { return ((flags & kGlViewModeMask) >> kGlViewModeShift) == kGlViewModeMercator; }
  int32_t HorizonRow() const { return static_cast<int32_t>((flags & kGlViewHorizonMask) >> kGlViewHorizonShift); }
};

// The view description that the view record is built from. The centre and
// the screen centre point are written back by the re-centring.
struct TmqGlViewParams {
  uint16_t densityX, densityY;  // dots per inch
  uint16_t width, height;       // pixels
  int16_t rotation;             // degrees
  int16_t pitch;                // degrees, 0 looks straight down
  // Above 0 the vertical field of view in degrees; 0 the camera distance
  // follows the scale; below 0 the negated camera distance in pixels.
  int16_t fieldOfView;
  // 0 re-centre on half the height; above 0 on that row; below 0 keep the
  // screen centre point as given.
  int16_t centreRow;
  int32_t scale;  // map scale denominator
  int32_t centreX, centreY;
  int32_t screenCentreX, screenCentreY;  // the screen point that looks at the map centre
  int32_t areaLeft, areaTop, areaRight, areaBottom;
};

// The four map-area corners as screen offsets (y up): left-top, left-bottom,
// right-bottom, right-top.
struct TmqGlGroundQuad {
  TmqMapPoint corner[4];
};

// Status codes of the view conversions.
enum : int {
  TMQ_GL_VIEW_OK = 0,
  TMQ_GL_VIEW_NO_SOLUTION = -1,
  TMQ_GL_VIEW_NULL = -2,
  TMQ_GL_VIEW_DEPTH = -7,  // the point lies outside the depth range
  TMQ_GL_VIEW_EMPTY = -9,  // empty viewport
  TMQ_GL_VIEW_INVALID = -10,
};

// Builds the record. margin: the low byte widens the ground polygon in
// pixels; referenceDistance: the pixel distance at which ground offsets are
// measured. 0, -2 null argument, -9 no size or no display density (the
// record is left invalid).
int tmq_gl_UpdateViewRecord(TmqGlView* view, TmqGlViewParams* params, int32_t mercator, int32_t margin,
                            int16_t referenceDistance);
int tmq_gl_MapToScreen(int32_t x, int32_t y, int32_t reserved, float* screenX, float* screenY, float* depth,
                       const TmqGlView* view);
int tmq_gl_ScreenToMap(float screenX, float screenY, int32_t* x, int32_t* y, const TmqGlView* view);
int tmq_gl_UnprojectToGround(const int16_t viewport[4], const float modelView[16], const float projection[16],
                             float screenX, float screenY, float* groundX, float* groundY);
int tmq_gl_ScreenToGround(const TmqGlContext* context, float screenX, float screenY, float* groundX, float* groundY);
// Clips a-b to the visible ground; null outputs mean a and b receive the result.
int tmq_gl_ClipSegmentToView(const TmqGlView* view, TmqMapPoint* a, TmqMapPoint* b, TmqMapPoint* outA,
                             TmqMapPoint* outB);

int32_t tmq_gl_CameraDistance(int32_t nearDistance, int32_t pitch, int32_t farDistance);
float tmq_gl_RowScale(int32_t row, int32_t centreRow, int32_t cameraDistance, int32_t referenceDistance, int32_t pitch);
int tmq_gl_ScreenToGroundOffset(const TmqMapPoint* reference, int32_t cameraDistance, int32_t referenceDistance,
                                int32_t pitch, int32_t rotation, TmqMapPoint* point);
// The ground depth of the top edge (pixels), or -1 when it misses the ground.
int32_t tmq_gl_ComputeGroundQuad(int32_t cameraDistance, int32_t referenceDistance, int32_t pitch, int32_t rotation,
                                 const TmqMapPoint* centre, const int32_t area[4], TmqGlGroundQuad* quad,
                                 int32_t margin, int32_t farLimit);
void tmq_gl_SetViewFrustum(float projection[16], int32_t centreX, int32_t centreY, int32_t cameraDistance,
                           int32_t width, int32_t height, float nearZ, float farZ);
void tmq_gl_SetViewCamera(float modelView[16], float distance, float angleX, float angleZ);

struct TmqGlState;
struct TmqTileRenderer;
struct TmqTileView;
// Projects a ground point (GL units relative to the view's origin) through
// the GL state's current matrices: 0 with the screen point and, when asked,
// the line-width scale of its row (1 outside perspective views); -7 with a
// scale of -1 when the point lies behind the near or past the far distance.
int tmq_gl_ProjectWithRowScale(const TmqTileRenderer* renderer, const TmqGlState* state, const TmqTileView* view,
                               double x, double y, double z, int16_t* screenX, int16_t* screenY, float* scale);
