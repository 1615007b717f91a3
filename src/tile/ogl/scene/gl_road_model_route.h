// The planned route of the tilted GL city laid on the road models of the map
// data: a raised slab along the route's links with direction arrows on it,
// drawn by the city pass when the cells it drew carry road models.
#pragma once

#include <cstdint>

struct TmqEngine;
struct TmqRevisedPosition;
struct TmqSugRouteWork;

// Style id and feature class of the slab's colour.
inline constexpr int32_t kGlRoadModelRouteStyle = 10009;
inline constexpr int32_t kGlRoadModelRouteClass = 10001;

struct TmqGlRoadModelRouteCounts {
  int32_t slabVertices = 0, arrows = 0;
  // The passed-route mode the slab was built in, and the route segment it
  // found the vehicle on (-1 none).
  int32_t passedMode = 0, vehicleSegment = -1;
};

// Draws the scene's route on the road models: 0 (also with no route or no
// models in view), or the drawing's failure. `counts`, when given, receives
// what was drawn.
int tmq_gl_DrawSceneRouteOnRoadModels(TmqEngine* engine, TmqGlRoadModelRouteCounts* counts);
// Draws a built slab and its arrows where the stencil holds less than the
// ground squares' mark (24): on the squares the route square blocks lay the
// route. 0, or the drawing's failure.
int tmq_gl_DrawRouteSlabOffSquares(TmqEngine* engine, TmqSugRouteWork* work);
// Journals what the route on the road models drew when it changed.
void tmq_gl_JournalRoadModelRoute(const TmqGlRoadModelRouteCounts& counts);

// Places the scene's vehicle on the road models (the map update's GL route
// overlay): 0 placed and `out` filled; non-zero not placed (out's valid byte
// 0); -8 missing engine, GL context, renderer or GL state; -9 placement off.
// The journal gets a "vehicle_placement" entry when the outcome changes.
int tmq_gl_UpdateRouteOverlay(TmqEngine* engine, TmqRevisedPosition* out);
// The GL state's revision query: revises the scene's vehicle onto the road
// model of its link (the revision block of the GL state); 0 revised, -2 no
// scene route, else the revision's failure. The journal gets a
// "vehicle_revision" entry when the outcome changes.
int tmq_gl_SceneRevisionQuery(TmqEngine* engine);
// The frame's check of the model blocks along the route ahead of the vehicle.
int tmq_gl_CheckSceneModelsAhead(TmqEngine* engine);
