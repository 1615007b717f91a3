// What the route cell blocks and the vehicle link piece share: the frame they
// are built and drawn in (renderer, GL context and state, view, build space),
// the route's line set-up, a route link's points with its levels, and the GL
// state of their draws (stencil by level, block translation, style textures).
#pragma once

#include <cstdint>
#include <vector>

#include "tile/ogl/route_gl/route_blocks.h"
#include "tile/ogl/texture/line_textures.h"
#include "util/geo_types.h"

struct TmqDrawRule;
struct TmqGlState;
struct TmqTileRenderer;
struct TmqTileView;

inline constexpr int32_t kGlRouteLinkPointLimit = 1001;

struct TmqGlRouteBlockFrame {
  TmqEngine* engine = nullptr;
  TmqTileRenderer* renderer = nullptr;
  TmqGlContext* gl = nullptr;
  TmqGlState* state = nullptr;
  const TmqTileView* view = nullptr;
  uint8_t* buffer = nullptr;  // the window's pixel buffer, the build space
  uint32_t bufferBytes = 0;
  bool routeActive = false;  // a route with its shape links
  bool wide = false;
  uint32_t passedMode = 0;          // display flags bits 4-6
  double originX = 0, originY = 0;  // the view centre in web-Mercator metres
  uint32_t* drawClock = nullptr;
};
// False when the engine, renderer, GL context, state, blocks or window view are missing.
bool tmq_gl_RouteBlockFrame(const TmqGlRouteBlockJob& job, TmqGlRouteBlockFrame* frame);

struct TmqGlRouteLineSetup {
  const TmqDrawRule* rule = nullptr;
  int32_t style = 0;
  TmqGlLineParams params{};
  int wrap = 0;
  bool hasBorder = false;
  TmqGlLineStyle lineStyle;  // carries the texture phase from link to link
};
// The map window the GL frame draws (the one its window view was begun for),
// else the renderer's active window. The active window is the last one whose
// view was set up, which need not be the window on the screen.
int32_t tmq_gl_RouteFrameWindow(const TmqEngine* engine);
// The view whose pixel sizes the route's widths are taken at: the GL frame's
// (the road layers' meshes take theirs), which a tilted window view, sized at
// its own centre row, does not share.
TmqTileView tmq_gl_RouteWidthView(const TmqTileView& view, const TmqGlState* state);
// The route style's rule and line set-up; false without a rule.
bool tmq_gl_RouteLineSetupOf(const TmqGlRouteBlockJob& job, const TmqGlRouteBlockFrame& frame,
                             TmqGlRouteLineSetup* line);
// Vertices the mesh builder may make per point of a line of these widths.
int32_t tmq_gl_RouteVerticesPerPoint(const TmqGlLineParams& params);

// A route link's map points in travel order with its two height levels.
struct TmqGlRouteLinkPoints {
  std::vector<TmqMapPoint> map;
  int8_t startLevel = 0, endLevel = 0;
};
// Read under the route's host lock; false without at least two points.
bool tmq_gl_ReadRouteLinkPoints(TmqRouteDisplay* display, int32_t link, TmqGlRouteLinkPoints* points);
// Whether the cell's rectangle meets the view's map rectangle.
bool tmq_gl_RouteCellMeetsView(int32_t cell, const TmqTileView* view);
// The cells that hold the route's links and meet the view, in route order
// (at most capacity): their number.
int32_t tmq_gl_RouteCellsInView(const TmqRouteDisplay* display, const TmqTileView* view, int32_t* cells,
                                int32_t capacity);
// A digest of the route and its shape links (0 without a route).
uint64_t tmq_gl_RouteBlocksStamp(const TmqRouteDisplay* display);

// The stencil, blend and depth state of a route draw at a level, and its end.
void tmq_gl_RouteBlockDrawState(const TmqGlRouteBlockFrame& frame, int32_t pass, int32_t level);
void tmq_gl_RouteBlockEndState(const TmqGlRouteBlockFrame& frame);
// Vertex arrays of the bound route buffer (20-byte vertices, texture coordinates at byte 12).
void tmq_gl_RouteVertexArrays(const TmqGlRouteBlockFrame& frame);
// Binds the texture of a route style for the pass (1 or 2); false when the style has no rule or texture.
bool tmq_gl_BindRouteStyle(const TmqGlRouteBlockFrame& frame, int32_t style, int32_t pass, bool wrap);
