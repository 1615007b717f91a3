// The planned route drawn on the 3-D road models of the 3-D city view: every
// route link is looked up in the road models of its cell, the model polylines of
// consecutive links are chained into connected runs, cut where a route segment
// starts or ends or where the vehicle stands, and each becomes a slab section
// with round joints and road arrows. Only links in visible cells are drawn; the
// driven part of the route is left out by the renderer's passed-route mode.
#pragma once

#include <cstdint>

#include "dal/data_path.h"
#include "tile/ogl/road_models/road_model_entries.h"
#include "tile/ogl/road_models/route_slab.h"

struct TmqEngine;
struct TmqRouteDisplay;

// A missing or empty route, a segment without links, or no usable shape buffer.
inline constexpr int kTmqRouteMissing = -8;
// Arrow width (of the cap radius) and spacing of the arrows on the slab.
inline constexpr float kTmqArrowWidthFactor = 1.6f;
inline constexpr int32_t kTmqArrowSpacing = 0x3C0000;  // 60 m
// New points within this distance (1 cm in 16.16) of the run's last point continue the run.
inline constexpr int32_t kTmqJoinTolerance = 654;
// Map points gathered for cutting a route link.
inline constexpr int32_t kTmqTrimPoints = 512;

// What the drawing reads of the map data, each part replaceable: the kind-17
// data of a cell, the visible level-1 cells, cell levels and parent cells, and
// the road network's route-link finder. Null parts use the data engine.
struct TmqGlRoadModelSource {
  void* context = nullptr;
  // Holds the kind-17 data of a cell (rectangle included): 0, else not there.
  int (*hold)(void* context, int32_t cellId, TmqDalCell* cell) = nullptr;
  void (*release)(void* context, TmqDalCell* cell) = nullptr;
  // Up to `capacity` visible level-1 cells: their number, or a negative failure.
  int32_t (*listVisible)(void* context, const TmqGlState* state, int32_t* cells, int32_t capacity) = nullptr;
  int (*cellLevel)(void* context, int32_t cellId) = nullptr;
  int32_t (*cellAtLevel)(void* context, int32_t level, int32_t cellId) = nullptr;
  // The route segment and link in it of the vehicle's link: 0 when on the route.
  int (*findRouteLink)(void* context, int32_t cellId, int32_t link, int32_t direction, int16_t* segment,
                       int16_t* linkInSegment) = nullptr;
  // 1 when the model block of that id is at hand (the data engine's 3-D blocks otherwise).
  int (*modelBlockPresent)(void* context, uint32_t blockId) = nullptr;
  TmqGlArrowTextureSource arrowTexture;
};

// Draws the route of the display on the road models: 0 (also with nothing to
// draw), or a negative failure (recorded).
int tmq_gl_RenderSuggestRoad(TmqEngine* engine, TmqRouteDisplay* display, int32_t styleId, int32_t featureClass,
                             const TmqGlRoadModelSource* source);
// The slab and arrow batches of the route without drawing them: on 0 the work
// record holds both (the caller draws and frees them); on failure both are freed.
int tmq_gl_BuildSuggestRoad(TmqEngine* engine, TmqRouteDisplay* display, int32_t styleId, int32_t featureClass,
                            const TmqGlRoadModelSource* source, TmqSugRouteWork* work);

int tmq_gl_GetCurSegIdxAndLinkIdx(TmqEngine* engine, const TmqRouteDisplay* display,
                                  const TmqGlRoadModelSource* source, TmqSugRouteWork* work);
int tmq_gl_RenderSugDetailLink(TmqEngine* engine, TmqRouteDisplay* display, int32_t segment, TmqSugRouteWork* work,
                               const TmqGlRoadModelSource* source);
int tmq_gl_AddDetailLinkModel(TmqEngine* engine, TmqRouteDisplay* display, int32_t cellId, int32_t link,
                              bool forward, TmqSugRouteWork* work, const TmqGlRoadModelSource* source);
int tmq_gl_AddVehicleLinkModel(TmqEngine* engine, TmqRouteDisplay* display, int32_t routeLink,
                               TmqSugRouteWork* work, const TmqGlRoadModelSource* source);
// Cuts a section of the route link being drawn at the segment's start or end or
// at the vehicle; the new count.
int32_t tmq_gl_TrimModelPolyline(TmqEngine* engine, TmqRouteDisplay* display, TmqScenePoint* points, int32_t count,
                                 TmqSugRouteWork* work);
int tmq_gl_IsCellVisible(int32_t cellId, int32_t level, const TmqSugRouteWork* work,
                         const TmqGlRoadModelSource* source);
