// The 3-D city of a tilted GL map: the building models of layer 20 (the
// model records of the cells that cover the view, each a source model in its
// cell's model table) packed into drawable models and drawn on the ground
// with depth, walls and roofs in the building colours; and the names of the
// buildings near enough for their class, kept for the label layer.
#pragma once

#include <cstdint>
#include <memory>

#include "tile/ogl/model/city_models.h"
#include "tile/ogl/model/colour_batch.h"
#include "tile/ogl/model/model_buffer.h"
#include "tile/ogl/model/model_params.h"
#include "tile/ogl/model/square_models.h"
#include "util/byte_io.h"

struct TmqEngine;
struct TmqGlContext;
struct TmqGlState;
struct TmqTileView;
struct TmqDalCell;

// The data engine's request kinds of the building-model layer and of the
// 3-D city set's layer.
inline constexpr int kGlCityModelLayer = 17;
inline constexpr int kGlCitySetLayer = 27;
inline constexpr int16_t kGlCityModelGroup = 20;
// The word of a model block that holds the offset of its model table, and
// the size of a table entry.
inline constexpr int64_t kGlCityModelTableWord = 68;
inline constexpr int64_t kGlCityModelEntrySize = 44;
// Building POIs of one frame, and the bytes of a name.
inline constexpr int kGlBuildingPois = 256;
inline constexpr int kGlBuildingNameBytes = 40;

struct TmqGlBuildingPoi {
  uint8_t kind = 0;
  uint8_t buildingClass = 0;
  int16_t value = -1;
  int32_t modelClass = 0;
  int32_t x = 0, y = 0;  // centre of the bounding box, map units
  float height = 0;      // scene units
  char name[kGlBuildingNameBytes + 2] = {};
  // The top of the building on the screen, as the frame drew it.
  int16_t screenX = 0, screenY = 0;
  bool onScreen = false;
};

// The counts of the city's journal entry.
inline constexpr int kGlCityJournalled = 16;

struct TmqGlCity {
  TmqGlModelDataBuffer buffer;
  TmqGlModelParams params;
  // The frame's unlit buildings and trees, drawn a colour at a time.
  TmqGlColourBatch batch;
  int32_t poiCount = 0;
  TmqGlBuildingPoi pois[kGlBuildingPois];
  int32_t modelsDrawn = 0;  // in the last frame
  int32_t treesDrawn = 0;
  // Ground square models drawn in the last frame, and the slots that hold them.
  int32_t squaresDrawn = 0;
  // 3-D square models (landmarks) drawn in the last tilted frame.
  int32_t landmarksDrawn = 0;
  // Fetched landmark models (records of source kind 2) drawn in the last
  // frame, whether one of layer class 10 was seen, and the over-pass records.
  int32_t fetchedDrawn = 0;
  bool class10Seen = false;
  int32_t overPasses = 0;
  // Buildings of the 3-D city set drawn in the last frame, and the source
  // models the data engine held for them (3-D blocks of kind 1).
  int32_t setDrawn = 0;
  int32_t setHeld = 0;
  // The last frame was drawn while the vehicle stood placed on the road
  // models: it drew their models alone and ended there.
  bool endedPlaced = false;
  // The 3-D data's readiness level the last frame found (city models are
  // drawn from level 2 up), and whether it drew the city.
  int32_t readiness = -1;
  bool cityDrawn = false;
  TmqSquareModelSlot squares[kTmqSquareSlotCount];
  uint32_t squareUse = 0;
  // Distinct roof heights (whole metres) of the last frame's models, counted
  // up to kGlCityHeightsCounted, and the names handed to the labels.
  int32_t heights = 0;
  int32_t namesLabelled = 0;
  // The lighting option (bits 4-5 of the GL option word) the last frame
  // found, and the buildings it drew under the GL light.
  int32_t lighting = 0;
  int32_t litDrawn = 0;
  // The models the last frame drew from their buffer objects (control value
  // "buffer objects on").
  int32_t fromBuffers = 0;
  // Footprints the last frame drew as prisms (building source 1 in a window
  // whose map GL composes).
  int32_t footprintsDrawn = 0;
  // What a scripted run last heard of the city (models, heights, names, trees, squares, landmarks,
  // fetched landmarks, over-passes, set buildings drawn and held, placed, readiness, lighting, lit,
  // models from buffer objects, footprints).
  int32_t journalled[kGlCityJournalled] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
inline constexpr int32_t kGlCityHeightsCounted = 64;

// The readiness level of the 3-D data (tmq_dal_get_3d_info) from which the
// city's models are drawn.
inline constexpr int32_t kGlCityReadyLevel = 2;
// Forgets what the last frame drew and kept (its counts and building POIs).
void tmq_gl_ClearCityFrame(TmqGlCity* city);
// Draws the city of the window's view, its landmarks (3-D square models and
// fetched landmark models), building models and trees: the number of
// landmarks, models and trees drawn (0 when the data set has none there), or a negative code (cell list failure). The
// building POIs of the frame replace those of the last. While the vehicle is
// placed on the road models (tmq_gl_Is3DActive) only the road models (groups
// of class 10) of the building-model layer are drawn, all of them, and the
// frame ends there: no trees, no 3-D city set, no route on the road models.
// With a building source other than 0 (bits 8-9 of the GL option word) the
// building-model layer, its trees among it, is left out but for the road
// models of a placed vehicle; with source 1 in a window of render kind 0 the
// footprints of the view stand as prisms in its place
// (tmq_gl_DrawCityFootprints).
int tmq_gl_Render3DCity(TmqEngine* engine, TmqGlCity* city, int32_t window);
// The footprints (building areas) of the listed cells, from the area layer in
// use (tmq_tile_MapDataReady4: the newer area blocks or the classic ones),
// drawn one at a time as untextured prisms in the building colours, texturing
// off. The result of the footprint query (0, or the last footprint's failure,
// which is recorded), or -2 without GL or a current view; *drawn the prisms
// drawn.
int tmq_gl_DrawCityFootprints(TmqEngine* engine, TmqGlState* state, const int32_t* cells, int32_t count,
                              int32_t* drawn);
// Whether a model of the tilted view is drawn (other views and the road
// models of layer class 10 always are): a building of a class above the limit
// of the first class row below its centre's screen row is not, nor one whose
// ground box reaches below the bottom cut row or behind the camera. The
// frame's matrices, the scene origin in mercator metres.
bool tmq_gl_TiltedModelVisible(const TmqGlState* state, const TmqGlCityModelRecord& record, int32_t layerClass,
                               double originX, double originY);
// The ground square models of the view (flat models the data attaches to
// map squares, such as pedestrian squares): slots taken for the squares of
// the cells that cover the view and their files loaded, then the loaded ones
// in view drawn on the ground, writing stencilRef (when above 0) into the
// stencil where they cover the screen. 0, or -2 without GL.
int tmq_gl_DrawCitySquares(TmqEngine* engine, TmqGlCity* city, const TmqTileView* view, int32_t stencilRef);
// The 3-D square models (landmarks) of the view standing on the tilted
// ground, slots taken and loaded as for the ground models, their names kept
// with the building POIs of the frame: the number drawn, or -2 without GL.
int tmq_gl_DrawCityLandmarks(TmqEngine* engine, TmqGlCity* city, const TmqTileView* view);
// Deletes the square models' buffers (the context may be gone: null) and
// clears their slots.
void tmq_gl_FreeCitySquares(TmqGlContext* context, TmqGlCity* city);
// A scripted run hears the city's models, heights and labelled names
// whenever they change ("city_frame").
void tmq_gl_JournalCity(TmqGlCity* city);

// Offers a drawn model's name to the labels: the first detail ring (GL
// control values) whose class limit is at least the building class and whose
// rectangle holds the anchor admits it. 0, or -7 with the list full.
int tmq_gl_AddBuildRect(const TmqGlState* state, TmqGlCity* city, const TmqGlCityModelRecord* record,
                        const uint8_t* model);
// Keeps the name, centre and height of a model (one without a name is
// passed over): 0, or -7 with 256 records already or a name of 40 bytes or more.
int tmq_gl_AddBuildPoi(const TmqGlState* state, TmqGlCity* city, int16_t value, const TmqGlCityModelRecord* record,
                       const uint8_t* model);
// Hands the frame's building POIs to the renderer's label lists, emptied for
// the view first: each whose top shows in the view's screen rectangle, or on
// the label row limit when that row does, becomes a building POI label of
// class building class + 1,000,000 there. The number of names placed (also
// the city's labelled names).
int tmq_gl_AddBuildPoiToDynaText(TmqEngine* engine, const TmqTileView* view, TmqGlCity* city);
