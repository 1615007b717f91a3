// The buildings of a tilted GL map: the building footprints of the cells
// that cover the view, extruded into prisms (a flat roof at the building's
// height, vertical walls) held in one vertex buffer and three index buffers
// (roofs, wall list A, wall list B), drawn with depth in the three building
// colours. The buffers are rebuilt when the view has changed and drawn as
// they are otherwise.
#pragma once

#include <cstdint>
#include <memory>

#include "tile/draw/draw.h"
#include "tile/ogl/geometry/footprint_extrusion.h"
#include "tile/ogl/scene/gl_building_blocks.h"
#include "tile/ogl/scene/gl_city.h"
#include "util/byte_io.h"

struct TmqEngine;
struct TmqGlContext;
struct TmqTileRenderer;
struct TmqTileView;
struct TmqTileFeatureQuery;

// Map class of the building areas of the area layer.
inline constexpr int32_t kGlBuildingAreaClass = 111;
// Height of a building whose record names none, in metres.
inline constexpr int16_t kGlDefaultBuildingHeight = 12;

struct TmqGlBuildingLayer {
  TmqBuildingBuffers buffers;
  bool created = false;
  // The view the buffers were built for.
  bool built = false;
  int32_t centreX = 0, centreY = 0, scale = 0;
  int16_t rotation = 0, pitch = 0;
  std::unique_ptr<TmqBuildingBatch> batch;  // the rebuild's work area
  int32_t buildings = 0;                    // extruded in the last rebuild
  int16_t tallest = 0;                      // their greatest height, metres
  int32_t journalled[3] = {-1, -1, -1};     // footprints, roof and wall indices last journalled
  // The building models of the 3-D city; where the data set has them they
  // stand in for the extruded footprints.
  std::unique_ptr<TmqGlCity> city;
  // While the renderer runs background workers they extrude the footprints
  // cell by cell into building blocks instead.
  TmqGlBuildingBlocks blocks;
};

// The footprint record (layer-30 layout, the ring closed) of an area record
// of the area layer (count word, bounding box, points from byte 12, and with
// a count-word bit of 16-21 set 8 bytes behind them, a building's starting
// with its height in metres), into out of room bytes: its size, or 0 when the
// record is damaged or too long. `height` stands for a height the record
// does not give.
int32_t tmq_gl_FootprintOfAreaRecord(ByteSpan area, int16_t height, uint8_t* out, int32_t room);

// The roof of a footprint's top ring triangulated for the extrusions (indices
// from `first`): their count, 0 or less when it fails.
int32_t tmq_gl_TriangulateRoof(void* context, const TmqGlFloatPoint* ring, int32_t count, int32_t first,
                               uint16_t* out, int32_t room, uint16_t* scratch, int32_t entries);
// The group filter of layer queries over the building areas (0 admits).
int tmq_gl_OnlyBuildingAreas(TmqTileFeatureQuery* query, TmqTileRenderer* renderer, int32_t classCode);
// The layer query over the building areas of a view's cells for the
// extrusions, each record visited once (listed cells served by one coarser
// block share its records).
TmqTileFeatureQuery tmq_gl_BuildingAreaQuery(void* userData, const TmqTileView* view, TmqCellCallback onRecord);
// The extrusions' height factor (hundredths): metres of height in the scene's
// mercator metres, which are longer by the secant of the view's latitude.
float tmq_gl_FootprintHeightFactor(const TmqTileView* view);

// Draws the buildings of window `window`'s tilted view: the 3-D city where
// the data set has it, else the building blocks while workers run, else the
// footprints of the view extruded, rebuilding the buffers first when the view
// moved: 0, -1 without buffer objects, or the cell listing's failure. Views
// that are not tilted draw nothing.
int tmq_gl_DrawBuildingLayer(TmqEngine* engine, TmqGlBuildingLayer* layer, int32_t window);
// With the building-label switch on, hands each building POI the city kept
// this frame to the labels (class: its building class + 1,000,000) and counts
// those labelled; nothing in views that are not tilted.
inline constexpr int32_t kGlBuildingLabelClassBase = 1000000;
void tmq_gl_AddBuildingLabels(TmqEngine* engine, const TmqTileView* view, TmqGlCity* city);
// Deletes the layer's buffers (while the GL context is there).
void tmq_gl_FreeBuildingBuffers(TmqGlContext* context, TmqGlBuildingLayer* layer);
// The GL buffer objects the layer holds: the extruded footprints', the
// building blocks' and the 3-D city's square models'.
int32_t tmq_gl_BuildingBufferCount(const TmqGlBuildingLayer& layer);
