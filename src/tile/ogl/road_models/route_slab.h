// The route slab on the 3-D road models: every section of route polyline becomes
// a flat band of the route width, 0.3 m thick with vertical side walls, and
// every section end a round cap (so consecutive sections meet in a round joint). The
// work record of one drawing holds the batch buffer (visible cells, working
// polyline, texture entry, vertices from below, indices from the top) and the
// arrow record; the whole slab is drawn by one call of the model drawer.
#pragma once

#include <cstdint>

#include "tile/ogl/road_models/road_arrows.h"
#include "tile/ogl/road_models/road_geometry.h"

struct TmqEngine;

inline constexpr int32_t kTmqSlabBufferBytes = 287920;
inline constexpr int32_t kTmqSlabVisibleCells = 200;
inline constexpr int32_t kTmqSlabPolylinePoints = 2048;
// Regions of the batch buffer.
inline constexpr int32_t kTmqSlabCellsAt = 0;
inline constexpr int32_t kTmqSlabLevelsAt = kTmqSlabCellsAt + 4 * kTmqSlabVisibleCells;    // 800
inline constexpr int32_t kTmqSlabPolylineAt = kTmqSlabLevelsAt + 2 * kTmqSlabVisibleCells;  // 1,200
inline constexpr int32_t kTmqSlabEntryAt = kTmqSlabPolylineAt + 12 * kTmqSlabPolylinePoints;  // 25,776
inline constexpr int32_t kTmqSlabVerticesAt = kTmqSlabEntryAt + 16;                          // 25,792
inline constexpr uint32_t kTmqSlabCacheId = 10000002;
inline constexpr int32_t kTmqCapBytes = 1300;  // 32 vertices and 138 indices
inline constexpr int32_t kTmqCapVertices = 32;
inline constexpr int32_t kTmqCapIndices = 138;
// Slab colour when the feature class has no drawing rule.
inline constexpr float kTmqSlabDefaultColour[4] = {0.9375f, 0.25f, 0.9375f, 1.0f};

struct TmqSugRouteWork {
  uint8_t valid = 0;
  uint8_t vehicleTrim = 0;
  int16_t routeLink = 0;  // over the whole route
  int16_t visibleCells = 0;
  int16_t segment = 0, linkInSegment = 0;
  int16_t vehicleSegment = 0, vehicleLink = 0;  // -1: not on the route
  int16_t entryCount = 0;
  int32_t styleIds[2] = {};  // the second is the feature class of the slab colour
  int32_t capacity = 0, used = 0;
  int32_t originX = 0, originY = 0;  // map units
  int32_t pointCount = 0;            // of the working polyline
  int32_t vertexCount = 0, indexCount = 0;
  int32_t vertexOffset = 0, freeEnd = 0, entryOffset = 0;
  uint8_t capPlaced = 0;  // lastCap holds a cap centre
  TmqScenePoint lastCap;
  TmqRoundCap cap;
  uint8_t* buffer = nullptr;
  int16_t* levels = nullptr;
  int32_t* cells = nullptr;
  TmqScenePoint* polyline = nullptr;
  TmqArrowModel arrows;
};

// The origin, the round cap (radius 1.5 route widths) and the batch buffer. 0;
// -4 (recorded) without memory; -7 a capacity below the fixed regions; the
// cap's failure.
int tmq_gl_InitSugRoute(TmqEngine* engine, TmqSugRouteWork* work);
void tmq_gl_FreeSugRoute(TmqSugRouteWork* work);

// One section of m points (raised by 0.3 m in place) into the batch, with caps at
// both ends. 0 (also for fewer than 2 points); -4 (recorded) without room, the
// batch unchanged; the outline's failure.
int tmq_gl_PointToPolygon(TmqGlState* state, TmqScenePoint* points, int32_t count, TmqSugRouteWork* work);
// A cap at p unless p is the last cap centre. Always 0.
int tmq_gl_AddRoundCap(TmqGlState* state, const TmqScenePoint* p, const TmqScenePoint* neighbour,
                       TmqSugRouteWork* work);
// 1 when the section's box in map units meets the view.
int tmq_gl_IsPolylineVisible(const TmqGlState* state, const TmqScenePoint* points, int32_t count,
                             const TmqSugRouteWork* work);
// Draws the slab batch in the colour of the work record's feature class.
int tmq_gl_DrawSugRouteBatch(TmqEngine* engine, const TmqSugRouteWork* work);
void tmq_gl_GetSugRouteColour(const TmqEngine* engine, int32_t featureClass, float colour[4]);
