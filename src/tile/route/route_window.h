// The route window: a picture of the route drawn into a map window outside the
// normal frame, either the route ahead of the vehicle as a bordered line, or
// the whole route with the roads that branch off it, its styled passes and
// direction arrows. Every line is built as round-capped outline polygons in map
// units, projected to the screen and filled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tile/dyna/dyna_text.h"
#include "tile/renderer.h"
#include "tile/route/route.h"
#include "tile/route/route_walker.h"

struct TmqTileView;
struct TmqLinkRef;
struct TmqGlView;

// The render request, in its word order.
struct TmqRouteWindowRequest {
  TmqRouteDisplay* engine = nullptr;
  int32_t centreX = 0, centreY = 0;  // map point shown at the anchor
  int32_t left = 0, top = 0, right = -1, bottom = -1;
  int32_t anchorX = 0, anchorY = 0;
  int32_t scale = 0;
  int32_t rotation = 0;     // degrees: (450 - heading) mod 360
  int16_t perspective = 0;  // above 0: 3-D view
  int16_t viewParam = 0;
  int16_t wideLines = 0;  // non-zero doubles the route-ahead line widths
  int32_t viewParam2 = 0;
  uint8_t* buffer = nullptr;  // 32-bit pixels of the caller, or null: the renderer's main window
  int32_t bufferWidth = 0, bufferHeight = 0;
  int32_t aheadDistance = -1;  // metres of route ahead, -1 unlimited
  void* workArea = nullptr;    // the route work area
  uint32_t mode = 0;           // 0 route ahead; else the route map, bit 1 with the window's map layers
};
inline constexpr uint32_t kRouteWindowMapLayers = 1u << 1;

// 0 drawn; -2 no renderer or work area; -3 no route (route-ahead mode) or a
// line too thin; -9 the renderer's road services incomplete; 3 no memory or
// an outline too long; the window creation's, the shape-ahead query's or the
// route walk's error.
int32_t tmq_tile_RenderWindow2D(TmqRouteWindowRequest request);

// The host polygon hook of the route window: non-zero when it filled the polygon.
using TmqRouteWindowPolygonHook = int (*)(void* host, const int32_t* points, int32_t count, uint32_t fillColour,
                                          uint32_t outlineColour, uint16_t outlineWidth, int window);

// Draws a polyline of map points as a thick line (width in map units), segment
// by segment; on return the points hold only the drawn stretch (count 0 when
// nothing was drawn).
int32_t tmq_tile_DrawProjectedLine(TmqRouteDisplay* display, TmqMapPoint* points, int32_t* count, int32_t width,
                                   int32_t arcStep, uint32_t colour, TmqRouteWindowPolygonHook hook,
                                   const TmqTileView* view, int window);
// One direction arrow at a map point (sine and cosine x 1024); 0 when a point
// lies behind the viewer, else the fill's result.
int32_t tmq_tile_DrawProjectedArrow(TmqRouteDisplay* display, int32_t size, int32_t x, int32_t y, int32_t sine,
                                    int32_t cosine, uint32_t colour, const TmqTileView* view, int window);

// ---- route pieces of the route map ----

inline constexpr int32_t kRoutePieceBufferBytes = 65536;
inline constexpr int32_t kRoutePieceMaxPoints = 2002;
inline constexpr int32_t kRouteWindowCells = 200;
inline constexpr uint32_t kPieceCountMask = 0x7FFFFFF;
inline constexpr uint32_t kPieceHasKind = 1u << 27;
inline constexpr int kPieceKindShift = 28;

// A piece header: its points' byte offset in the piece buffer, the count word
// (bits 0-26 points, 27 has a display kind, 28-31 the kind) and -1 for route
// pieces or the road class of a branch piece.
struct TmqRoutePiece {
  uint32_t pointOffset;
  uint32_t countWord;
  int32_t roadClass;
  int32_t Count() const { return static_cast<int32_t>(countWord & kPieceCountMask); }
  int32_t Kind() const {
    return (countWord & kPieceHasKind) != 0 ? static_cast<int32_t>(countWord >> kPieceKindShift) : -1;
  }
};
static_assert(sizeof(TmqRoutePiece) == 12);

// The route walker's context while the route map is collected: the run
// report first, then the window, the cells met, and the piece buffer with its
// two ends (route pieces grow from the start, branch pieces from the end).
struct TmqRoutePieceCollector {
  TmqRouteRunReport report;
  TmqRouteDisplay* display = nullptr;
  int window = 0;
  uint32_t drawFlags = 0;  // bits 3-7 the mode flags; bit 2 branch roads wanted
  int32_t cells[kRouteWindowCells] = {};
  int32_t cellCount = 0;
  int32_t topUsed = 0;
  int32_t currentPiece = -1;  // byte offset of the current route piece's header
  int32_t routePieces = 0;
  int32_t branchPieces = 0;
  int32_t scratchCapacity = 0;
  int32_t* scratch = nullptr;
  uint8_t* buffer = nullptr;
  int32_t bottomUsed = 0;
  std::u16string vehicleName;  // the road the vehicle is on: the route's labels leave it out

  TmqRoutePiece* PieceAt(int32_t offset) const { return reinterpret_cast<TmqRoutePiece*>(buffer + offset); }
  TmqMapPoint* PointsOf(const TmqRoutePiece& p) const { return reinterpret_cast<TmqMapPoint*>(buffer + p.pointOffset); }
};
inline constexpr uint32_t kRouteWindowBranches = 1u << 2;
inline constexpr uint32_t kRouteWindowLayersDrawn = 1u << 4;

// The route walker's drawing callback of the route map: 0, -1 when the piece
// buffer is full.
int tmq_tile_CollectRoutePiece(TmqRouteDisplay* display, void* collector, TmqShapePoint* run, int32_t count,
                               int32_t passed, int32_t* scratch, int32_t capacity, const TmqRouteSegmentStyle* style);
// Adds the shapes of the branch links to the piece buffer: 0, -1 when full.
int tmq_tile_CollectBranchLinks(TmqRouteDisplay* display, TmqRoutePieceCollector* collector, const TmqLinkRef* links,
                                int32_t count);
// The links at a shape link's end node less the shape link itself and the
// route's next one, handed to the callback: its result, 1 when none is left,
// or the road services' error.
int tmq_tile_ForEachBranchLink(TmqRouteDisplay* display, int32_t shapeLink, TmqMapPoint endNode,
                               int (*callback)(TmqRouteDisplay*, TmqRoutePieceCollector*, const TmqLinkRef*, int32_t),
                               TmqRoutePieceCollector* collector);

// ---- the window's map layers in the route map ----

struct TmqDrawRule;
struct TmqDalCell;
// The colour and width (pixels) of a rule's inside, or with `outline` its
// outline, from its line styles of this kind; false when the colour does not resolve.
bool tmq_tile_RouteWindowRuleLine(const TmqTileRenderer* renderer, const TmqDrawRule* rule, int kind, bool outline,
                                  uint32_t* colour, int32_t* width);
// The route-window rule of a road class (the class plus 3,000,000 among the
// road rules of the view's style group), or null: the class is not drawn.
const TmqDrawRule* tmq_tile_ResolveRouteWindowRule(const TmqTileRenderer* renderer, const TmqTileView* view,
                                                   int32_t roadClass);
// Draws the current road record of the layer query's cell in its stage: 0, -1
// for a record that cannot be read, 0x80041002 for more than 2001 points.
int tmq_tile_DrawRouteWindowFeature(TmqTileRenderer* renderer, void* pass, TmqDalCell* cell);
// The window's roads and lines of the view's cells: stage 1 their outlines,
// stage 0 their insides (named when `labelled`). 0 or the layer query's error.
int tmq_tile_QueryRouteWindowLayers(TmqRouteDisplay* display, const TmqTileView* view, int window, float factor,
                                    int32_t arcStep, int stage, bool labelled);

// ---- labels of the route map ----

// The GL view record of the last picture (its visible ground, unit factors and
// camera); invalid before the first picture.
const TmqGlView& tmq_tile_RouteWindowGlView();
// Keeps the lists of the map's own frame aside and empties them for a picture
// of the window, labelled through `view`; false when the lists cannot be kept.
bool tmq_tile_BeginRouteWindowLabels(TmqTileRenderer* renderer, const TmqGlView* view, int window,
                                     const TmqDynaBox& rect);
// The vehicle's road name, which the route's own labels leave out.
void tmq_tile_RouteWindowVehicleRoad(TmqRoutePieceCollector* collector);
// The name and road number of one link along its points (map units), a link of
// the route or a road branching off it (class: its road class).
void tmq_tile_RouteWindowLinkLabel(TmqRoutePieceCollector* collector, int32_t cell, int32_t link, int32_t roadClass,
                                   const TmqMapPoint* points, int32_t count, bool route);
// The POI labels of every cell the route crosses, near the corridor when one is given.
void tmq_tile_RouteWindowPoiLabels(TmqRoutePieceCollector* collector, const TmqMapPoint* corridor, int32_t count);
// Draws the lists over the picture inside the clip: shields, road names, POI labels.
void tmq_tile_DrawRouteWindowLabels(TmqTileRenderer* renderer, int window, const TmqDynaBox& clip);
// Notes the labels drawn and puts the map's own lists back.
void tmq_tile_EndRouteWindowLabels(TmqTileRenderer* renderer);
// The labels the last route map drew, and how many its lists held.
struct TmqRouteWindowLabels {
  std::vector<TmqDynaText> drawn;
  int listed = 0;
};
const TmqRouteWindowLabels& tmq_tile_LastRouteWindowLabels();

// ---- the renderer's road services as the route window calls them ----

enum TmqLayerDrawOpSlot {
  kLayerOpLinkHeights = 0,
  kLayerOpNodeLinks = 1,
  kLayerOpEndNode = 2,
  kLayerOpLinkClass = 3,
  kLayerOpLinkShape = 4,
  kLayerOpRoadNumber = 5,
  kLayerOpLinkName = 6,
};
using TmqLayerNodeLinksFn = int (*)(int32_t nodeCell, int32_t node, int32_t capacity, int32_t* count,
                                    TmqLinkRef* links);
using TmqLayerEndNodeFn = int (*)(int32_t cellId, int32_t link, int32_t x, int32_t y, int32_t* nodeCell, int32_t* node);
using TmqLayerLinkClassFn = int32_t (*)(int32_t cellId, int32_t link);
using TmqLayerLinkShapeFn = int (*)(int32_t cellId, int32_t link, int32_t* count, TmqMapPoint* points);
inline constexpr int32_t kBranchLinksAtNode = 8;

// The data engine's road services in slot order, for a renderer that has none.
void tmq_tile_DalLayerDrawOps(TmqTileLayerDrawOps* ops);
