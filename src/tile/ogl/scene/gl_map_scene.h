// The GL map scene of a renderer: the view record of the map window, the parts
// the GL core keeps for the scene, the style settings the core's texture
// makers read, and the layer record arrays the scene draws. Starting it fills
// the core's services the scene provides (ground conversion, triangulation,
// unlinking of evicted image slots), hangs the parts on the engine's GL state
// and gives the renderer the scene's operations, whose style textures are the
// GL core's.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/layers/layer_passes.h"
#include "tile/ogl/scene/gl_buildings.h"
#include "tile/ogl/scene/gl_frame_driver.h"
#include "tile/ogl/scene/gl_layer.h"
#include "tile/ogl/scene/gl_map_labels.h"
#include "tile/ogl/scene/gl_route_step.h"
#include "tile/ogl/scene/gl_scene_settings.h"
#include "tile/ogl/scene/gl_view.h"
#include "tile/ogl/scene/layer_build.h"
#include "tile/ogl/scene/raster_tiles.h"
#include "tile/ogl/scene/window_scratch.h"
#include "tile/ogl/texture/style_textures.h"
#include "tile/view/view.h"

struct TmqEngine;
struct TmqGlDisplayParams;
struct TmqMapWindow;
struct TmqTileRenderer;

inline constexpr int kGlSceneRecordArrays = 4;  // roads, areas, live roads, plus blocks
// tmq_gl_Render3DLayer: the view's meshes are still being built, nothing is drawn.
inline constexpr int kGlMapSceneNotReady = 1;

// A build request's own copy of a layer record, with room for 128 batches.
struct TmqGlRequestCopy {
  TmqGlLayer record{};
  TmqGlLayerBatch batches[kGlWorkerBatches] = {};
  int32_t window = 0;  // the build window
  TmqTileView view;    // its view when the build was asked for
};

struct TmqGlMapScene {
  TmqGlSceneParts parts;
  TmqGlView view{};
  TmqGlStyleSettings style;
  // The layer record arrays whose texture references an evicted slot clears.
  TmqGlLayer* records[kGlSceneRecordArrays] = {};
  int32_t recordCounts[kGlSceneRecordArrays] = {};

  TmqEngine* engine = nullptr;
  TmqTileRenderer* renderer = nullptr;
  TmqGlLayerPasses passes;                 // the layer passes of the GL core drive the records
  TmqGlFrameHooks frame;                   // the neighbours' steps of the frame
  uint32_t labelGrantFrame = 0;            // frame start of the last label texture granted past the budget
  std::unique_ptr<TmqGlMapLabels> labels;  // the map's labels, made by the first label step
  TmqGlSceneRoute route;                   // the route layers of the frame's route step
  TmqGlFeatureBuilders builders;
  TmqGlRoadLabelSet roadLabels{};  // the road-label cells the label step assigns
  std::vector<uint8_t> roadLabelArena;                   // their text arena, made when the scene starts
  std::unique_ptr<TmqGlWindowScratch> roadLabelScratch;  // the frame's own builds of the cells work in it
  TmqGlRasterTiles tiles;          // the raster tiles of the view (render kind 1)
  TmqGlTileRequest tileRequests[kGlTileRequests];
  TmqGlRequestCopy requestCopies[kGlLayerRequests];
  // Storage of a scene made by tmq_gl_CreateMapScene (empty for a caller's scene).
  std::vector<TmqGlLayer> ownRecords[kGlSceneRecordArrays];
  std::vector<TmqGlLayerBatch> ownBatches[kGlSceneRecordArrays];
  std::vector<TmqGlStyleSource> ruleSources;  // one per drawing rule of the style tables
  const void* ruleSourcesOf = nullptr;        // the style tables they were made from
  std::atomic<uint8_t> dataMissing{0};        // a build found its cell's data not there yet
  uintptr_t redrawTimer = 0;                  // the host's redraw timer of the 3-D layer hook's frames
  uint32_t ownFrameStart = 0;                 // without a tile context: the frame's start and
  uint8_t ownBudgetSpent = 0;                 // whether its budget is spent
  uint8_t cellsWithoutRecord = 0;            // a cell of this frame's view found no free record
  uint8_t journalled = 0;                     // the renderer and view kind the journal last heard
  int64_t wholeJournalled = 0;                // the path, view kind, scale and rotation of the last whole window frame heard
  int64_t labelsJournalled = 0;               // the same of the last whole window frame heard with its labels placed
  std::string meshesJournalled;               // the cells, scale and waits of the last incomplete frame heard
  TmqGlBuildingLayer buildings;               // the extruded buildings of tilted views
  std::vector<TmqGlVertex> batchVertices;
  std::vector<uint16_t> batchIndices;
  std::unique_ptr<TmqGlMeshGroupTable> meshGroups;  // the overlay layer's cached cell meshes
};

// The scene's operations: the style textures of the GL core.
extern const TmqGlSceneOps kGlMapSceneOps;

// Makes the scene of the engine's renderer with its layer record arrays and
// starts it: the running system's GL start calls this. Null without GL or
// renderer, or when the engine has a scene already.
TmqGlMapScene* tmq_gl_CreateMapScene(TmqEngine* engine);
// Stops the engine's scene, deletes its buffer objects and frees it.
void tmq_gl_DestroyMapScene(TmqEngine* engine);
// The map scene of an engine, or null.
TmqGlMapScene* tmq_gl_MapSceneOf(const TmqEngine* engine);
// Brings the layer passes up to date with the GL state and the style tables before a frame draws them.
void tmq_gl_PrepareLayerPasses(TmqGlMapScene* scene);
// The GL map of window windowIndex drawn into the GL picture for a software
// frame (the 3-D layer hook): 0, or the first error.
int tmq_gl_Render3DLayer(TmqEngine* engine, const TmqGlDisplayParams* params, TmqMapWindow* window);
// Whether the last frame's layer passes found every mesh of the view built
// (none still to come, none without a record) and drew at least one.
bool tmq_gl_MapSceneWhole(TmqEngine* engine);
// The journal's map_renderer entry of a scripted run when the renderer, the
// view kind or the path changed: GL or software, and the GL window frame
// (windowPath) or the GL map composed into a software frame.
void tmq_gl_JournalMapRenderer(TmqEngine* engine, const TmqMapWindow& window, bool gl, bool windowPath);
// The journal's gl_frame_whole entry of a scripted run: the GL window frame
// showed the whole map of a view (every mesh built, every raster tile loaded)
// after a frame that did not, or at another scale, rotation, view kind or path;
// and its gl_labels_placed entry once such a frame also showed the view's
// labels collected and faded in (labelsPlaced).
void tmq_gl_JournalWholeFrame(TmqEngine* engine, const TmqMapWindow& window, bool whole, bool labelsPlaced);

// Bits of the renderer's dirty mask that name data the scene's GL objects
// were built from: the map data (or everything drawn anew), the received
// data, the route.
inline constexpr uint32_t kGlDirtyMapData = 1u << 0;
inline constexpr uint32_t kGlDirtyReceivedData = 1u << 1;
inline constexpr uint32_t kGlDirtyRoute = 1u << 8;
// Releases what the mask names, so that the next frame builds it from the
// data as it is then: with the map data the road, area and plus-block
// records, the raster tiles' pictures, the buildings and the road names of
// the cells; with the received data the live records and the tiles' second
// pictures; with the route its cell blocks.
void tmq_gl_ReleaseMapSceneData(TmqEngine* engine, uint32_t mask);

// Fills the services, points the parts at the style settings, attaches the
// parts to the engine's GL state and sets the renderer's scene operations.
void tmq_gl_StartMapScene(TmqEngine* engine, TmqTileRenderer* renderer, TmqGlMapScene* scene);
// Detaches the parts when they are the engine's and drops the operations.
void tmq_gl_StopMapScene(TmqEngine* engine, TmqTileRenderer* renderer, TmqGlMapScene* scene);
