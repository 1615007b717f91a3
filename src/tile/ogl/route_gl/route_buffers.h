// A route drawn through GL from one-frame buffers: the route walker hands the
// route over run by run; each run is thinned, turned into the GL scene's
// metres around the view centre and meshed as a ribbon into the style group of
// its drawing style (driven part, route, route segment styles). The groups'
// vertices grow from the start of the window's pixel buffer, their 16-bit
// indices, group after group, from its end; all groups are uploaded at once,
// drawn in the two route passes and deleted again.
#pragma once

#include <cstdint>

#include "tile/ogl/scene/line_params.h"
#include "tile/ogl/texture/line_textures.h"
#include "tile/route/route.h"
#include "tile/route/route_walker.h"

struct TmqEngine;
struct TmqTileView;

inline constexpr int kGlRouteStyleGroups = 16;
inline constexpr int32_t kGlRouteBuffersNoRoom = 3;
inline constexpr int32_t kGlRouteBuffersNoGroup = -7;
inline constexpr int32_t kGlRouteBuffersMissing = -2;
// View scales up to this are drawn from the route cell blocks when the route is the planned route.
inline constexpr int32_t kGlRouteCellBlockScale = 4777;

// The indices of one drawing style: the first index and the count, in 16-bit
// indices from the start of the index area.
struct TmqGlRouteStyleGroup {
  int32_t styleId = 0;
  uint16_t firstIndex = 0;
  uint16_t indexCount = 0;
};

// What one drawing builds: the styles, the groups, the counts, the line set-up
// and the build space, with the scene metrics the runs are converted with.
struct TmqGlRouteBuffers {
  TmqEngine* engine = nullptr;
  const TmqRouteStyleDesc* desc = nullptr;  // null: every run in the plain style
  int32_t plainStyle = 0;
  TmqGlRouteStyleGroup groups[kGlRouteStyleGroups];
  uint16_t groupCount = 0;
  uint16_t vertexCount = 0;
  uint16_t indexTotal = 0;
  int16_t wrap = 0;  // wrap mask of the line set-up: non-zero repeats the texture along
  TmqGlLineParams params{};
  TmqGlLineStyle lineStyle;  // carries the running texture offset from run to run
  int32_t capacity = 0, used = 0;
  uint8_t* buffer = nullptr;
  bool hasLast = false;
  TmqMapPoint last{};  // the map point that ended the previous run
  // The scene: origin in spherical-Mercator metres and metres per pixel.
  double originX = 0, originY = 0;
  double metresPerPixelX = 1, metresPerPixelY = 1;
  int passedMode = 0;  // display flags bits 4-6
};

// Appends the mesh of count float points (x, y, z) to the group of styleId
// (startFlag: the ribbon starts here, else it goes on from the previous run):
// 0; 0 and nothing for a negative style; kGlRouteBuffersNoRoom when the build
// space is short; kGlRouteBuffersNoGroup when a 17th style would be needed.
int32_t tmq_gl_AppendRouteStyleGroup(TmqGlRouteBuffers* context, int32_t styleId, const float* points, int32_t count,
                                     int startFlag);
// The route walker's callback (context: TmqGlRouteBuffers).
int tmq_gl_RoutePieceCallback(TmqRouteDisplay* display, void* context, TmqShapePoint* run, int32_t count,
                              int32_t passed, int32_t* scratch, int32_t capacity, const TmqRouteSegmentStyle* style);
// Draws the display's route into map window `window` (its view when `view` is
// null) in style `styleId` when it and `flag` are at least 1, else 10001. A
// planned route at view scales up to kGlRouteCellBlockScale is left to the
// route cell blocks (0 at once). 0; kGlRouteBuffersMissing without engine,
// renderer, GL context or state, window view or route rule.
int32_t tmq_gl_DrawRouteBuffers(TmqEngine* engine, TmqRouteDisplay* display, const TmqTileView* view, int window,
                                int32_t styleId, int32_t flag, bool plannedRoute);
