// The planned route in GL-drawn map windows: up to 17 route layers (the route,
// its driven part and the route segment styles), each a texture made from the
// host's route-line picture of a route feature class or generated as a line
// profile from the class's style (with direction marks when asked), kept in the
// GL image cache; a scissor that keeps a bottom band of the screen free; and the
// route walker's runs thinned, turned into the GL scene's metres and meshed as
// textured lines. While the scene is in 3-D the walker reports its runs as
// ranges of shape links, whose points are fetched again link by link and meshed
// with their level heights, from the vehicle on.
#pragma once

#include <cstdint>

#include "tile/route/route.h"

struct TmqDrawRule;
struct TmqEngine;
struct TmqGlImageSlot;
struct TmqMapWindow;
struct TmqStyleTables;
struct TmqTileRenderer;
struct TmqTileView;

inline constexpr int kGlRouteLayerCount = 17;
inline constexpr int kGlRouteNoRule = -10;
inline constexpr int kGlRouteNoMemory = 3;
inline constexpr int kGlRouteNoTexture = -100;
inline constexpr int kGlRouteNoLayer0 = -3;
inline constexpr int32_t kGlRouteStyle = 10001, kGlRouteStyleSingle = 10006;
inline constexpr int32_t kGlRouteMarkClass = 20004;  // the class style of direction marks

// Display-flag bits (first word) read by the route layers.
inline constexpr uint32_t kGlRouteKeepOnRoute = 1u << 7;  // keep the last on-route vehicle position
// The vehicle position's state byte handed to the frame entry.
inline constexpr uint8_t kGlRouteSingleLayer = 1u << 0;  // draw in the single-layer style 10006
inline constexpr uint8_t kGlRouteNoKeep = 1u << 1;       // do not keep the last on-route position

// One route layer: its texture (the image-cache slot or, without a GL map
// scene, a texture of its own), the image key, the texture's size in texels and
// in map metres, the drawn line width in metres and twice the x factor.
struct TmqGlRouteLayer {
  TmqGlImageSlot* slot = nullptr;
  uint32_t ownSizeWord = 0, ownName = 0;  // the texture when there is no image cache
  int32_t textureWidth = 0, textureHeight = 0;
  int32_t usedWidth = 0, usedHeight = 0;  // texels of the profile
  uint32_t imageKey = 0;
  float metricWidth = 0, metricHeight = 0;
  float metricLine = 0;
  float twiceX = 0;
  int32_t zero[2] = {};
  uint32_t Name() const;
  uint32_t SizeWord() const;
};

// What the host offers route drawing (each optional).
struct TmqGlRouteHost {
  void* host = nullptr;
  // The host's route-line picture of a class (scaled: widths follow the display
  // factor). With `window` null: 1 and the picture's size and image key when it
  // has one. With a window (32-bit, exactly the picture's size): 1 when drawn.
  int (*routeImage)(void* host, int32_t cls, int scaled, TmqMapWindow* window, int32_t* width, int32_t* height,
                    uint32_t* key) = nullptr;
  // The host's direction mark of `width` across and `length` along, centred at
  // (cx, cy) in window 0 (lent over the texture), with the further values 0,
  // 1024, 0: 0 when drawn.
  int (*directionMark)(void* host, int32_t width, int32_t length, int32_t cx, int32_t cy, int32_t a, int32_t b,
                       int32_t c) = nullptr;
};

// The shape-link range the walker reports for the current call (first -1: the
// call is a point list), and whether its last link ends at the run's last point.
struct TmqGlRouteRange {
  int32_t first = -1, last = -1;
  bool endGiven = false;
};

// The layers of one route drawing, with what the drawing reads of the GL view:
// its origin in spherical-Mercator metres and its metres per screen pixel. The
// frame driver keeps the record from frame to frame (the last on-route vehicle
// position lives here); the layer records last one drawing.
struct TmqGlRouteLayers {
  TmqGlRouteLayer layers[kGlRouteLayerCount];
  TmqEngine* engine = nullptr;
  TmqTileRenderer* renderer = nullptr;
  const TmqTileView* view = nullptr;
  TmqRouteDisplay* display = nullptr;  // the route being drawn
  int32_t window = -1;                 // the frame's map window (-1: the GL frame's current window)
  TmqGlRouteHost host;
  uint16_t scratchSide = 256;  // side of the square scratch window (the label set's)
  bool scaled = false;         // widths scaled by the GL state's display factor
  float displayFactor = 1;
  double originX = 0, originY = 0;
  double metresPerPixelX = 1, metresPerPixelY = 1;
  double sceneMetres = 1;  // the scene's metres factor (scene units per metre of view scale)
  uint32_t displayFlags = 0, displayFlags3 = 0;
  int32_t bottomMargin = 0;  // rows at the bottom of the surface the route leaves free
  bool hasLast = false;
  TmqShapePoint last{};  // the last point converted (a following link that starts there continues the strip)
  TmqGlRouteRange range;
  int32_t vehicleLink = -1;  // the vehicle's shape link, -1 when not drawn from the vehicle
  // The last vehicle position matched on the route (single-segment routes, display-flag bit 7).
  bool hasLastOnRoute = false;
  TmqRouteVehicle lastOnRoute{};
};

// The route of the display over the view (window's view when null) in style
// `styleId` (`secondId` is not read; link list: the display's). 0 at the end of
// the walk, kGlRouteNoLayer0 when the route layer has no texture, or the walker's
// answer. `layers` carries the GL view's metrics in and the layer records out.
int tmq_tile_DrawRouteByHooks(TmqGlRouteLayers* layers, TmqRouteDisplay* display, const TmqTileView* view, int window,
                              int32_t styleId, int32_t secondId, const void* linkList, int32_t linkCount);
// The drawing rule of exactly class `cls` in the view's rule row and step
// (view null: group 0), else in the default group; null when neither has it.
const TmqDrawRule* tmq_gl_RouteClassRule(const TmqStyleTables* tables, const TmqTileView* view, int32_t cls);
// Deletes the layers' own textures (those made without a GL map scene's image cache).
void tmq_tile_ReleaseRouteLayers(TmqGlRouteLayers* layers);
// The frame's route: 0 without a route, else the answer of the drawing in the
// route style (the single-layer style 10006 with kGlRouteSingleLayer in the
// vehicle position's state byte). A single-segment route drawn with display-flag
// bit 7 (and without kGlRouteNoKeep) keeps the vehicle's last position on the
// route and draws from it while the vehicle is off the route; the display's
// vehicle is given back as it was.
int tmq_tile_DrawRouteLayers(TmqGlRouteLayers* layers, TmqRouteDisplay* display, uint8_t positionState);
// Layer `layer`'s texture from the drawing rule of `cls`: 0; kGlRouteNoRule,
// kGlRouteNoMemory or kGlRouteNoTexture.
int tmq_tile_BuildRouteLayerTexture(TmqEngine* engine, TmqTileRenderer* renderer, TmqGlRouteLayers* layers, int32_t cls,
                                    int layer);
// One run of the route walker (map points, the first splitCount driven), or,
// with layers->range set, its range of shape links fetched again: the mesh
// builder's answer, or 0 when nothing was drawn.
int tmq_tile_OnRouteLinkGl(TmqEngine* engine, TmqGlRouteLayers* layers, const TmqShapePoint* points, int32_t pointCount,
                           int32_t splitCount, int32_t* vertexBuffer, int32_t capacity,
                           const TmqRouteSegmentStyle* segmentStyle);
