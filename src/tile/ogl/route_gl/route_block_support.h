// What the route cell and square blocks and the vehicle link piece share: the
// frame they are built and drawn in (renderer, GL context and state, view,
// build space), the route's line set-up, a route link's points with its
// levels, the choice of a block for a key, the meshing of a link into a
// block's build space and its upload, and the GL state of their draws
// (stencil by level, block translation, style textures).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tile/ogl/geometry/float_point.h"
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
// A route link's road-model polyline in travel order, lifted over the model,
// in mercator metres from (originX, originY): the number of points (0 when the
// link has no model, and the caller draws it flat).
int32_t tmq_gl_RouteLinkModelPoints(TmqEngine* engine, TmqRouteDisplay* display, int32_t link, double originX,
                                    double originY, std::vector<TmqGlFloatPoint>* points);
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

// A link's place along a shape: the fraction of its length (web-Mercator
// metres) up to the foot of `at` on it; 0 when the shape has no length.
double tmq_gl_FractionAlongShape(const std::vector<TmqMapPoint>& map, const TmqMapPoint& at);
// The route shape link the vehicle point stands on, from route following's
// `located` link. The two are updated apart, so for a moment that link may lag
// the point (the point at its end) or lead it (the point at its start); then
// the next link is taken when it lies no farther from the point, or the one
// before when it lies nearer, at most two links away.
int32_t tmq_gl_VehicleShapeLinkAt(TmqRouteDisplay* d, int32_t located);

// Picks the block of `key` at `scale` among `count` blocks: kGlRouteBlockPresent
// when it is there (its wanted bit set); kGlRouteBlockNone when every block
// is wanted; else 0 with *chosen the first free block or the least recently
// drawn one not wanted (the first of equal stamps), left for the caller to set up.
template <class Block>
int32_t tmq_gl_ChooseRouteBlock(Block* blocks, int count, uint32_t key, int32_t scale, Block** chosen) {
  *chosen = nullptr;
  Block* unused = nullptr;
  Block* oldest = nullptr;
  for (int i = 0; i < count; ++i) {
    Block& b = blocks[i];
    if (key != 0 && b.key == key && b.scale == scale) {
      b.pieceWord |= kGlRouteBlockWanted;
      return kGlRouteBlockPresent;
    }
    if (b.key == 0) {
      if (unused == nullptr) unused = &b;
    } else if (!b.Wanted() && (oldest == nullptr || b.drawnStamp < oldest->drawnStamp)) {
      oldest = &b;
    }
  }
  *chosen = unused != nullptr ? unused : oldest;
  return *chosen != nullptr ? 0 : kGlRouteBlockNone;
}

void tmq_gl_DeleteRouteBuffers(TmqGlContext* context, uint32_t* vertexBuffer, uint32_t* indexBuffer);
// As tmq_gl_ChooseRouteBlock; a chosen block has its buffers deleted and is
// cleared whole, then holds the key and scale and is wanted.
template <class Block>
int32_t tmq_gl_TakeRouteBlock(TmqGlContext* context, Block* blocks, int count, uint32_t key, int32_t scale,
                              Block** chosen) {
  const int32_t answer = tmq_gl_ChooseRouteBlock(blocks, count, key, scale, chosen);
  if (answer != 0) return answer;
  Block* b = *chosen;
  tmq_gl_DeleteRouteBuffers(context, &b->vertexBuffer, &b->indexBuffer);
  std::memset(static_cast<void*>(b), 0, sizeof(*b));
  b->key = key;
  b->scale = scale;
  b->pieceWord = kGlRouteBlockWanted;
  return 0;
}

// The three-dimensional distance of each point from the first along the points.
std::vector<double> tmq_gl_DistancesAlong(const TmqGlFloatPoint* points, int32_t count);
// The point at `distance` along the points (their distances `along`, at least
// two points); *segment (may be null) receives the index of the point after it.
TmqGlFloatPoint tmq_gl_PointAlong(const TmqGlFloatPoint* points, const std::vector<double>& along, double distance,
                                  int32_t* segment);

// The build space of a block: its data area with the vertices from the start
// and the 32-bit indices growing down from the end.
struct TmqGlRouteBuildSpace {
  uint8_t* data = nullptr;
  uint32_t capacity = 0;
  uint32_t* used = nullptr;
  int32_t* vertexCount = nullptr;
  int32_t* indexTotal = nullptr;
  uint32_t* IndexList() const { return reinterpret_cast<uint32_t*>(data + capacity) - *indexTotal; }
};
template <class Block>
TmqGlRouteBuildSpace tmq_gl_RouteSpaceOf(Block& b) {
  return TmqGlRouteBuildSpace{b.data, b.capacity, &b.used, &b.vertexCount, &b.indexTotal};
}
// What a link's mesh added: its index count, and the start and end parts the
// mesh builder reported.
struct TmqGlRouteMeshAdded {
  int32_t indices = 0;
  int32_t startPart = 0, endPart = 0;
};
// Meshes n float points into the space (mesh kind `kind`, the start flag,
// the last-link flag) and stores their indices below those already there; the
// line's texture phase goes on past them. False when the link is left out (no
// room, a failing mesh).
bool tmq_gl_AddRouteMesh(TmqEngine* engine, TmqGlRouteLineSetup& line, const TmqGlRouteBuildSpace& space,
                         const TmqGlFloatPoint* points, int32_t n, uint8_t kind, int startFlag, bool last,
                         TmqGlRouteMeshAdded* added);
// Uploads what the space holds into two static buffers (none when empty).
void tmq_gl_UploadRouteSpace(TmqGlContext* context, const TmqGlRouteBuildSpace& space, uint32_t* vertexBuffer,
                             uint32_t* indexBuffer);

// A block's buffers bound with its translation from the view centre (lifted by z), and their release.
void tmq_gl_BindRouteBlock(const TmqGlRouteBlockFrame& frame, double originX, double originY, float z,
                           uint32_t vertexBuffer, uint32_t indexBuffer);
void tmq_gl_UnbindRouteBlock(const TmqGlRouteBlockFrame& frame);
// Draws count 32-bit indices from `first` in the style's texture (nothing without it).
void tmq_gl_DrawRouteIndices(const TmqGlRouteBlockFrame& frame, int32_t style, int32_t pass, bool wrap, int32_t first,
                             int32_t count);
