// The planned route in GL-drawn map windows: up to 17 route layers (the route,
// its driven part and the route segment styles), each a line-profile texture
// built from the style of a route feature class and kept in the GL image cache,
// a scissor that keeps a bottom band of the screen free, and the route walker's
// runs thinned, turned into the GL scene's metres and meshed as textured lines.
#pragma once

#include <cstdint>

#include "tile/route/route.h"

struct TmqEngine;
struct TmqGlImageSlot;
struct TmqTileRenderer;
struct TmqTileView;

inline constexpr int kGlRouteLayerCount = 17;
inline constexpr int kGlRouteNoRule = -10;
inline constexpr int kGlRouteNoMemory = 3;
inline constexpr int kGlRouteNoTexture = -100;
inline constexpr int kGlRouteNoLayer0 = -3;
inline constexpr int32_t kGlRouteStyle = 10001, kGlRouteStyleSingle = 10006;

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

// The layers of one route drawing, with what the drawing reads of the GL view:
// its origin in spherical-Mercator metres and its metres per screen pixel.
struct TmqGlRouteLayers {
  TmqGlRouteLayer layers[kGlRouteLayerCount];
  TmqEngine* engine = nullptr;
  TmqTileRenderer* renderer = nullptr;
  const TmqTileView* view = nullptr;
  bool scaled = false;  // widths scaled by the GL state's display factor
  float displayFactor = 1;
  double originX = 0, originY = 0;
  double metresPerPixelX = 1, metresPerPixelY = 1;
  double sceneMetres = 1;  // the scene's metres factor (scene units per metre of view scale)
  uint32_t displayFlags = 0, displayFlags3 = 0;
  int32_t bottomMargin = 0;  // rows at the bottom of the surface the route leaves free
  bool hasLast = false;
  TmqShapePoint last{};  // the last point converted (a following link that starts there continues the strip)
};

// The route of the display over the view (window's view when null) in style
// `styleId` (`secondId` is not read; link list: the display's). 0 at the end of
// the walk, kGlRouteNoLayer0 when the route layer has no texture, or the walker's
// answer. `layers` carries the GL view's metrics in and the layer records out.
int tmq_tile_DrawRouteByHooks(TmqGlRouteLayers* layers, TmqRouteDisplay* display, const TmqTileView* view, int window,
                              int32_t styleId, int32_t secondId, const void* linkList, int32_t linkCount);
// Deletes the layers' own textures (those made without a GL map scene's image cache).
void tmq_tile_ReleaseRouteLayers(TmqGlRouteLayers* layers);
// The frame's route: 0 without a route, else the answer of the drawing in the
// route style (the single-layer style 10006 when the display asks for it).
int tmq_tile_DrawRouteLayers(TmqGlRouteLayers* layers, TmqRouteDisplay* display, bool singleLayer);
// Layer `layer`'s texture from the drawing rule of `cls`: 0; kGlRouteNoRule,
// kGlRouteNoMemory or kGlRouteNoTexture.
int tmq_tile_BuildRouteLayerTexture(TmqEngine* engine, TmqTileRenderer* renderer, TmqGlRouteLayers* layers, int32_t cls,
                                    int layer);
// One run of the route walker (map points, the first splitCount driven): the
// mesh builder's answer, or 0 when nothing was drawn.
int tmq_tile_OnRouteLinkGl(TmqEngine* engine, TmqGlRouteLayers* layers, const TmqShapePoint* points, int32_t pointCount,
                           int32_t splitCount, int32_t* vertexBuffer, int32_t capacity,
                           const TmqRouteSegmentStyle* segmentStyle);
