// The vehicle placed on the 3-D road models by the map update: on the model of
// its link (the model's point, height and heading) or, for a link without a
// model that carries height levels, on a height profile along the link; and
// the placement state: whether the vehicle is on, approaching or just past a
// marked range of the models along the route, with the distance to it. The
// parameters (distances, the data set the 3-D data belongs to) come from the
// HMI through the GL facade.
#pragma once

#include <cstdint>

#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/road_models/suggest_route.h"

struct TmqEngine;
struct TmqRouteDisplay;

// The placement word's bits beside those of gl_state.h.
inline constexpr uint32_t kGlPlacementDistanceShift = 4;
inline constexpr uint32_t kGlPlacementDistanceMask = 0xFFFFu << kGlPlacementDistanceShift;
inline constexpr uint32_t kGlPlacementSameDataSet = 1u << 21;   // the 3-D data belongs to the current data set
inline constexpr uint32_t kGlPlacementBlocksMissing = 1u << 22; // model blocks ahead are missing
inline constexpr uint32_t kGlPlacementCatalogueMode0 = 1u << 23;
inline constexpr uint32_t kGlPlacementOnModel = 1u << 25;       // placed on a model polyline

// Placement states (bits 0-3 of the word).
inline constexpr uint8_t kTmqPlacementNone = 0;
inline constexpr uint8_t kTmqPlacementOnRange = 1;
inline constexpr uint8_t kTmqPlacementApproaching = 2;
inline constexpr uint8_t kTmqPlacementJustPast = 3;

// Placement switched off (also "not placed" for the data checks of a route).
inline constexpr int TMQ_GL_PLACEMENT_OFF = -9;
inline constexpr int TMQ_GL_PLACEMENT_MISSING = -8;
// Not placed for want of a point buffer, and the plain "not placed".
inline constexpr int kTmqPlacementNoBuffer = 3;
inline constexpr int kTmqPlacementNotPlaced = 1;

inline constexpr int32_t kTmqPlacementShapePoints = 2002;
// The largest view scale value at which the stencil view condition holds.
inline constexpr int32_t kTmqPlacementStencilScale = 4777;
inline constexpr int kTmqLevelHeightCount = 10;

// Render modes of the renderer settings (low two bits).
inline constexpr uint32_t kTmqRenderModeLayers = 1;
inline constexpr uint32_t kTmqRenderModeBuffers = 2;

// What the state update decides from the distances ahead (c) and behind (e)
// of the vehicle to the nearest marked ranges (-1 none within the search).
struct TmqPlacementDecision {
  uint8_t state = kTmqPlacementNone;
  uint16_t distance = 0;  // whole metres (states 2 and 3)
  int result = kTmqPlacementNotPlaced;  // 0 state set, 1 no range near
};
TmqPlacementDecision tmq_gl_DecidePlacementState(float ahead, float behind, int32_t approach, int32_t leave,
                                                 int32_t gap, uint8_t previousState);

// The height in metres of a link's height level v over a table of ten level heights.
float tmq_gl_LevelHeight(const float* table, int32_t level);

// What the placement reads of the renderer: its render mode and the ten level heights.
struct TmqPlacementView {
  uint32_t renderMode = 0;
  int16_t heading = 0;  // the matched heading, degrees counter-clockwise from east
  float levelHeights[kTmqLevelHeightCount] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
};

// Places the display's vehicle; `out` gets the placed position (valid 1) or
// valid 0. 0 placed; non-zero not placed; -8 missing engine, context or
// state; -9 whenever placement is switched off.
int tmq_gl_PlaceVehicleOnModels(TmqEngine* engine, TmqRouteDisplay* display, const TmqGlRoadModelSource* source,
                                const TmqPlacementView& view, TmqRevisedPosition* out);
// The state from the distances along the route on the models around shape
// link s, where the vehicle stands at model point q of segment k with
// `behind` and `ahead` metres of its model link left: 0 state set; 1 no range
// near; -9 placement off.
int tmq_gl_UpdatePlacementState(TmqEngine* engine, TmqRouteDisplay* display, const TmqGlRoadModelSource* source,
                                int32_t shapeLink, float behind, float ahead, const TmqScenePoint* q, int32_t k);

int tmq_gl_Set3DMode(TmqEngine* engine, int32_t on);
// 1 while placement is on and its state is not 0.
int tmq_gl_Is3DActive(const TmqEngine* engine);
int tmq_gl_ClearPlacementState(TmqEngine* engine);
// The HMI's parameters: `name` the data set the 3-D data belongs to, `current`
// the running data set's name, then the distances.
int tmq_gl_SetPlacementParams(TmqEngine* engine, const char* name, const char* current, int32_t preloadMetres,
                              int16_t approach, int16_t leave, int16_t gap);
// Whether the model blocks along the route within the preload distance are
// present (bit 22 clear); 0.
int tmq_gl_CheckModelsAhead(TmqEngine* engine, TmqRouteDisplay* display, const TmqGlRoadModelSource* source);
