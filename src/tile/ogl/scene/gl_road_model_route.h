// The planned route of the tilted GL city laid on the road models of the map
// data: a raised slab along the route's links with direction arrows on it,
// drawn by the city pass when the cells it drew carry road models.
#pragma once

#include <cstdint>

struct TmqEngine;

// Style id and feature class of the slab's colour.
inline constexpr int32_t kGlRoadModelRouteStyle = 10009;
inline constexpr int32_t kGlRoadModelRouteClass = 10001;

struct TmqGlRoadModelRouteCounts {
  int32_t slabVertices = 0, arrows = 0;
};

// Draws the scene's route on the road models: 0 (also with no route or no
// models in view), or the drawing's failure. `counts`, when given, receives
// what was drawn.
int tmq_gl_DrawSceneRouteOnRoadModels(TmqEngine* engine, TmqGlRoadModelRouteCounts* counts);
// Journals what the route on the road models drew when it changed.
void tmq_gl_JournalRoadModelRoute(const TmqGlRoadModelRouteCounts& counts);
