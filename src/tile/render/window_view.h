// Window views: the per-frame view updates that turn the map module's view request
// into window views and draw the windows when the view changed, the conversions
// between map points and window pixels (for a window and for a caller's request),
// DPI scaling between points and pixels, tile zoom levels, scale-step matching, the
// camera pitch, the per-level class table and the composition of one window's image
// into another. Software windows only: a window of a GL render kind answers -3.
#pragma once

#include <cstdint>

#include "tile/renderer.h"

struct TmqTileView;

// View-record flag bit 22: a plain pixel canvas (map x, y are window pixels less the pan).
inline constexpr uint32_t kViewPixelCanvas = 1u << 22;
// View-record flag bit 21: the window's back buffer was swapped.
inline constexpr uint32_t kViewBackSwapped = 1u << 21;

// A caller's view request.
struct TmqTileViewRequest {
  int32_t x, y;                        // map point shown at the centre
  int32_t left, top, right, bottom;    // screen rectangle
  int32_t centreColumn, centreRow;     // where the map point is shown
  int32_t scale;
  int32_t threeD;
  int32_t pitch;
  int32_t rotation;
};

int tmq_tile_UpdateView(TmqTileRenderer* renderer, int32_t x, int32_t y, int32_t left, int32_t top, int32_t right,
                        int32_t bottom, int32_t centreColumn, int32_t centreRow, int32_t scale, int32_t rotation,
                        int32_t force);
int tmq_tile_UpdateView3D(TmqTileRenderer* renderer, int32_t x, int32_t y, int32_t left, int32_t top, int32_t right,
                          int32_t bottom, int32_t centreColumn, int32_t centreRow, int32_t scale, int32_t rotation,
                          int32_t force);
int tmq_tile_UpdateAutoView(TmqTileRenderer* renderer, int32_t mode, int32_t redraw);
int tmq_tile_SetWindowView(TmqTileRenderer* renderer, const TmqTileViewRequest* request, int window);
int tmq_tile_ComposeWindow(TmqTileRenderer* renderer, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           int source, int destination);

int tmq_tile_ScreenToMapInWindow(TmqTileRenderer* renderer, int32_t column, int32_t row, int32_t* outX,
                                 int32_t* outY, int window);
int tmq_tile_MapToScreenInWindow(TmqTileRenderer* renderer, int32_t x, int32_t y, int32_t* outColumn,
                                 int32_t* outRow, int32_t* outDepth, int window);
int tmq_tile_MapToScreenSimple(TmqTileRenderer* renderer, int32_t x, int32_t y, int32_t* outColumn, int32_t* outRow,
                               int window);
int tmq_tile_MapToScreenShort(const TmqTileView* view, int32_t x, int32_t y, int16_t* outColumn, int16_t* outRow);
int tmq_tile_ScreenToMapForView(TmqTileRenderer* renderer, const TmqTileViewRequest* request, int32_t column,
                                int32_t row, int32_t* outX, int32_t* outY);
int tmq_tile_MapToScreenForView(TmqTileRenderer* renderer, const TmqTileViewRequest* request, int32_t x, int32_t y,
                                int32_t* outColumn, int32_t* outRow);
int tmq_tile_GetUnitsPerPixel(TmqTileRenderer* renderer, int window, int32_t* outX, int32_t* outY);

// Label size band of screen point (x, y) in a window with a perspective view; -1
// when the view is not perspective, -8 for a bad window, -2 without renderer.
int tmq_tile_GetLabelBandAt(const TmqTileRenderer* renderer, int32_t x, int32_t y, int window);

// round(points * vertical DPI / 72); -1 without renderer or DPI.
int32_t tmq_tile_ScaleToPixels(const TmqTileRenderer* renderer, int32_t points);
float tmq_tile_ScaleToPixelsF(const TmqTileRenderer* renderer, int32_t points);
int32_t tmq_tile_PixelsToScale(const TmqTileRenderer* renderer, int32_t pixels);
int32_t tmq_tile_ScaleToZoomLevel(const TmqTileRenderer* renderer, int32_t scale);
int32_t tmq_tile_ZoomLevelToScale(const TmqTileRenderer* renderer, int32_t level);
int32_t tmq_tile_MatchScaleStep(const TmqTileRenderer* renderer, int32_t scale);
int32_t tmq_tile_CalcCameraPitch(const TmqTileRenderer* renderer, const TmqWindowRect* rect);
int16_t tmq_tile_ComputePitch(int32_t eyeDistance, float factor, int32_t rowOffset);
int tmq_tile_SetFrameValue(TmqTileRenderer* renderer, int32_t value);
int32_t tmq_tile_GetLevelClassValue(const TmqTileRenderer* renderer, int32_t classId, int32_t level);
int tmq_tile_IsViewUnchanged(const TmqTileView* view, int32_t scale, int32_t rotation, int32_t threeD, int32_t night,
                             int32_t pitch, int32_t fieldOfView);
