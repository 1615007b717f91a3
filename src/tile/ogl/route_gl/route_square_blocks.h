// The planned route laid on the road surfaces of the building squares: the
// building pass takes a square block for each square it draws while a route
// is present; the first route builder of a frame fills the new blocks from
// the road-surface polylines (the road models of kind-17 cell data) of the
// route links that lie on their squares; the drawer lays them 0.3 m above the
// surface in two passes, the first marking the stencil that the second keeps to.
#pragma once

#include <cstdint>
#include <vector>

#include "tile/ogl/geometry/float_point.h"
#include "tile/ogl/road_models/road_model_access.h"
#include "tile/ogl/road_models/road_model_entries.h"
#include "tile/ogl/route_gl/route_blocks.h"

struct TmqGlContext;
struct TmqSquareModelSlot;

// The most points of a road-surface polyline the blocks take.
inline constexpr int32_t kGlRouteSquarePolylineLimit = 2002;
// The lift of the route over the road surface, in metres.
inline constexpr float kGlRouteSquareLift = 0.3f;

// Finds or sets up the block of a building square at the view scale (its
// rectangle and origin copied from the square's slot): 0 for a new block,
// kGlRouteBlockPresent when it exists (marked wanted), kGlRouteBlockNone when
// every block is wanted.
int32_t tmq_gl_AcquireRouteSquareBlock(TmqGlContext* context, TmqGlRouteBlocks* blocks,
                                       const TmqSquareModelSlot& square, int32_t scale);
// The building pass's start of a frame: a square block is wanted again only
// when the pass draws its square.
void tmq_gl_ClearRouteSquareWants(TmqGlRouteBlocks* blocks);

// The part of a route link the route covers: fractions of its length in the
// direction of travel (a route that starts or ends inside the link).
struct TmqGlRouteLinkSpan {
  double start = 0, end = 1;
};
// The road-surface polyline of a link in a block's frame: its points (16.16
// metres from the centre of the cell that holds it, the centre given in
// web-Mercator metres) in the direction of travel (reversed when the link is
// travelled against them), less the block's origin, cut to the span along
// its three-dimensional length (the cut points become the ends). The number
// of points written, at most capacity.
int32_t tmq_gl_RouteMeshPoints(double centreX, double centreY, double originX, double originY,
                               const TmqRoadModel& model, bool reversed, const TmqGlRouteLinkSpan& span,
                               TmqGlFloatPoint* out, int32_t capacity);

// A route link's road model on a building square (its road-surface
// polyline), held while the record lives: the square's id, the web-Mercator
// centre of the cell whose block holds it, and whether the link is travelled
// against its points.
struct TmqGlSurfaceLink {
  road_model_access::HeldModel held;
  uint32_t square = 0;
  double centreX = 0, centreY = 0;
  bool reversed = false;
  TmqGlSurfaceLink() = default;
  TmqGlSurfaceLink(const TmqGlSurfaceLink&) = delete;
  TmqGlSurfaceLink& operator=(const TmqGlSurfaceLink&) = delete;
  ~TmqGlSurfaceLink();
};
// False when the shape link has no road model on a square (or one of more
// than kGlRouteSquarePolylineLimit points).
bool tmq_gl_FindSurfaceLink(TmqRouteDisplay* display, int32_t link, TmqGlSurfaceLink* out);
// Its points around (originX, originY), cut to the part of the link the
// route covers (tmq_gl_RouteMeshPoints): their number.
int32_t tmq_gl_SurfaceLinkPoints(TmqRouteDisplay* display, int32_t link, const TmqGlSurfaceLink& surface,
                                 double originX, double originY, std::vector<TmqGlFloatPoint>* out);

// Clears the vehicle link piece (locating the vehicle's link with a passed-route
// mode), marks it on the squares when a square block is wanted, and fills the
// new square blocks: 0; -2 when the GL objects or the route's drawing rule are missing.
int32_t tmq_gl_BuildRouteSquareBlocks(const TmqGlRouteBlockJob& job);
// The wanted square blocks in both passes: 0, -2 without GL objects.
int32_t tmq_gl_DrawRouteSquareBlocks(const TmqGlRouteBlockJob& job);
