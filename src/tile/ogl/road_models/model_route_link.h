// A shape link of the route as the GL route line of 3-D views draws it over
// the road models: the link's model polyline in the view's scene metres, in
// the direction of travel, whole or cut at a point, lifted 0.3 m above the
// model. No points when the link has no usable model (the caller then draws
// the link flat).
#pragma once

#include <cstdint>

#include "tile/ogl/road_models/suggest_route.h"

struct TmqEngine;
struct TmqRouteDisplay;
struct TmqTileView;

// Scene point of the GL route line (metres).
struct TmqFloatPoint3 {
  float x = 0, y = 0, z = 0;
};

// Lift of the route line over the model, metres.
inline constexpr float kTmqModelLineLift = 0.3f;

// The model points of shape link `shapeLink` into out (at most `capacity`):
// the whole link without a cut point; with one (map units), the part before it
// (keepBefore) or after it, the cut point included. The number written.
int32_t tmq_gl_GetModelRouteLink(TmqEngine* engine, TmqRouteDisplay* display, const TmqGlRoadModelSource* source,
                                 const TmqTileView* view, int32_t shapeLink, bool keepBefore,
                                 const TmqMapPoint* cutPoint, TmqFloatPoint3* out, int32_t capacity);
