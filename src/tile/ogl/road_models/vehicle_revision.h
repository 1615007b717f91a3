// The vehicle revised onto the road model of its link: at the same fraction of
// the link's length, with the model's height and the heading of the model
// segment under it; and where it stands relative to the marked ranges of the
// models along the route (on one, approaching one, or just past one), found by
// a search ahead of and behind the vehicle.
#pragma once

#include <cstdint>

#include "tile/ogl/road_models/suggest_route.h"

struct TmqEngine;
struct TmqRouteDisplay;

inline constexpr int32_t kTmqRevisionShapePoints = 256;
inline constexpr int32_t kTmqRevisionExcludedId = 10;
inline constexpr float kTmqRangeSearchNear = 100.0f;  // metres
inline constexpr float kTmqRangeSearchWide = 200.0f;

// Range states of the revision block.
inline constexpr uint8_t kTmqRangeNone = 0;
inline constexpr uint8_t kTmqRangeOn = 1;
inline constexpr uint8_t kTmqRangeAhead = 2;
inline constexpr uint8_t kTmqRangeBehind = 3;

struct TmqRangeHit {
  int16_t first = -1, last = -1;
  int16_t link = 0;
  int16_t direction = 0;  // bits 0-2 of the shape link's direction flags
  int32_t cell = 0;
  int32_t segment = 0, linkInSegment = 0;
  float distance = 0;  // metres (the search behind only)
};

// Heading in whole degrees counter-clockwise from east of the model segment
// a -> b, or b -> a when the vehicle travels against the model's direction.
int16_t tmq_gl_ModelHeading(const TmqScenePoint& a, const TmqScenePoint& b, bool alongModel);

// Revises the vehicle of the display into the GL state's revision block: 0;
// -1 (recorded where the model cannot be placed) when no revision is possible;
// -4 (recorded) without memory; the link-shape service's failure (recorded).
int tmq_gl_GetSugRouteRevizeParam(TmqEngine* engine, TmqRouteDisplay* display, const TmqGlRoadModelSource* source);
// Sets the revision block's range state for the vehicle's model point.
void tmq_gl_FindSugRouteRangeState(TmqEngine* engine, TmqRouteDisplay* display, const TmqGlRoadModelSource* source,
                                   const TmqScenePoint* modelPoint);
// The nearest marked range within `limit` metres ahead of / behind the vehicle: 1 and the hit, else 0.
int tmq_gl_FindRangeAhead(TmqEngine* engine, TmqRouteDisplay* display, const TmqGlRoadModelSource* source,
                          int32_t link, int32_t cell, float limit, const TmqScenePoint* modelPoint, TmqRangeHit* hit);
int tmq_gl_FindRangeBehind(TmqEngine* engine, TmqRouteDisplay* display, const TmqGlRoadModelSource* source,
                           int32_t link, int32_t cell, float limit, const TmqScenePoint* modelPoint, TmqRangeHit* hit);
