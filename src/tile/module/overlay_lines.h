// Overlay polylines and window queries: lines that the map module, the route module
// and the UI draw into a map window over the map (tracks, route thumbnails, screen
// lines), the split of a map polyline into the runs a window shows, the order of the
// route items, and the label-request cache of the label collection. Software
// windows only: a window of a GL render kind answers -3 until the GL core exists.
#pragma once

#include <cstdint>

#include "tile/renderer.h"
#include "tile/view/view.h"

// Receives one run of map points; count >= 1.
using TmqOverlayRunFn = void (*)(void* host, const int32_t* points, int32_t count);

// Splits map points into the runs a map rectangle shows. Inside points join the
// current run, skipping one nearer to the last taken point than dx in x and dy in y
// (never a run's first point or the list's last); leaving and entering segments end
// and start runs at the rectangle's edge (with clip; else at the outside point), and
// a segment that crosses the rectangle between two outside points is a run of its
// own. allInside takes every point as inside. Answers the number of runs.
int32_t tmq_tile_OverlayRuns(const TmqViewMapRect* rect, const int32_t* points, int32_t count, int32_t dx, int32_t dy,
                             bool clip, bool allInside, TmqOverlayRunFn emit, void* host);

// Draws map points as a line of colour (centre) and outlineColour (edges) of width
// plus outline pixels each side. 0; -2 without renderer, points or buffer or with
// fewer than 2 points; -8 bad window or view; -3 a GL window, or a texture given to
// a software window. buffer receives the window points of the last run.
int tmq_tile_DrawOverlayPolyline(TmqTileRenderer* renderer, const int32_t* points, int32_t* buffer, int32_t count,
                                 uint32_t colour, uint32_t outlineColour, int32_t width, int32_t outline,
                                 const void* texture, int32_t clip, int32_t mode, int window);
// Draws points given in window pixels: 0 (also for fewer than 2 points); -2; -8.
int tmq_tile_DrawScreenPolyline(TmqTileRenderer* renderer, const int32_t* points, int32_t count, uint32_t colour,
                                uint32_t outlineColour, int32_t width, int32_t outlineWidth, int window);
// Clips a map segment in place to what a software window shows: 1 visible, 0 not;
// -8 bad window; -3 a GL window or a window without a valid view.
int tmq_tile_ClipSegmentToWindow(TmqTileRenderer* renderer, int32_t* a, int32_t* b, int window);

// A route item record: its 32-bit sort key first; the rest is the route drawing's.
struct TmqRouteItem {
  int32_t key;
  int32_t values[7];
};
inline constexpr int kMaxRouteItems = 200;
// Orders the items by key, largest first, keeping the order of equal keys.
void tmq_tile_SortRouteItems(TmqRouteItem* items, int32_t count);

// The label request of a collection: a second key, the packed screen centre, a
// rectangle and flags (0: the renderer's default label flags).
struct TmqLabelRequest {
  int32_t key;
  uint32_t centre;  // row << 16 | column
  int32_t rect[4];  // left, top, right, bottom
  uint32_t flags;
};
struct TmqLabelRequestCache {
  int32_t c = 0;
  int32_t key = 0;
  int32_t rect[4] = {0, 0, -1, -1};
  bool valid = false;
};
// Clears the renderer's label-request bit (19) when key c and the request's key
// equal the cached ones and its rectangle lies inside the cached one (edges
// included); otherwise sets the bit and caches the request. Answers the bit (0/1).
int tmq_tile_UpdateLabelRequest(TmqTileRenderer* renderer, TmqLabelRequestCache* cache, int32_t c,
                                const TmqLabelRequest* request);
