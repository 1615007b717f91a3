// The build of a GL layer record off the frame: the cell of the record is
// queried from the data engine, its features are walked with the class
// callback and the feature builder of the record's group, and the geometry is
// written into one block owned by the record until it is handed over. Also the
// line builder of road and line records, and the build requests the drawer
// posts for records that are not ready.
#pragma once

#include <cstdint>

#include "tile/ogl/scene/gl_layer.h"
#include "tile/ogl/scene/line_builder.h"

struct TmqDalCell;
struct TmqEngine;
struct TmqGlLayerVisit;
struct TmqTileFeatureQuery;
struct TmqTileRenderer;
struct TmqTileView;

// Per-record callbacks of a layer walk: 0 build (or built), else the record's answer.
using TmqGlFeatureBuilderFn = int (*)(TmqGlLayerVisit* visit, TmqEngine* engine, TmqDalCell* cursor);

struct TmqGlStyleSource;

// The feature builders by group and the style-source records of the drawing
// rules (one per rule row; batches of lines point at them). A null builder
// leaves its group's records empty (built, without geometry).
struct TmqGlFeatureBuilders {
  TmqGlFeatureBuilderFn line = nullptr;  // groups 32 and 128, and the line records of areas
  TmqGlFeatureBuilderFn area = nullptr;  // group 64: tmq_gl_BuildAreaFeature
  TmqGlFeatureBuilderFn plus = nullptr;  // group 256: tmq_gl_BuildPlusFeature
  const TmqGlStyleSource* ruleSources = nullptr;
  int32_t ruleSourceCount = 0;
};

// The visit record a layer walk hands to every callback.
inline constexpr uint32_t kGlVisitStencil = 0x100;
struct TmqGlLayerVisit {
  TmqGlBuildContext* build = nullptr;
  int16_t window = 0;
  int8_t level = 0;  // the current feature's upper level
  uint32_t flags = 0;
  TmqGlFeatureBuilderFn classCallback = nullptr;
  TmqGlFeatureBuilderFn builder = nullptr;
  TmqTileView* view = nullptr;  // the build view: the record's scale, step, rule rows and resolutions
  TmqTileRenderer* renderer = nullptr;
  uint8_t* reversed = nullptr;  // room for the points of a road drawn against its direction
  int32_t reversedCapacity = 0;
  const TmqGlFeatureBuilders* builders = nullptr;
  TmqEngine* engine = nullptr;
};

inline constexpr int TMQ_GL_BUILD_NO_MEMORY = 3;
inline constexpr int TMQ_GL_BUILD_UNKNOWN_GROUP = 1;
inline constexpr int TMQ_GL_BUILD_PENDING = -202;
inline constexpr int TMQ_GL_BUILD_OFFLINE = -203;
inline constexpr int32_t TMQ_GL_NO_STYLE = static_cast<int32_t>(0x80041001u);
inline constexpr int TMQ_GL_TOO_FEW_POINTS = -9;

// Builds the record (a copy whose batch storage is its own) for the cell and
// scale it names: 0; 3 no memory; 1 unknown group; -202 / -203 the data is
// being fetched / cannot be fetched; else the data engine's or a builder's
// code. On failure the record owns no block. The build view starts from
// `view`, the window's view as it was when the build was asked for (a tile
// worker must not read the window's own view, which the frame rewrites);
// null: the window's view itself (a build on the frame's thread).
int tmq_gl_BuildLayerOnWorker(TmqEngine* engine, TmqGlLayer* record, int32_t window,
                              const TmqGlFeatureBuilders* builders, const TmqTileView* view = nullptr);
// The drawing style of the cursor's record into the build's style index: 0, or 1 to skip the record.
int tmq_gl_LayerStyleRowCallback(TmqGlLayerVisit* visit, TmqEngine* engine, TmqDalCell* cursor);
// One road or line record (kinds 2, 5, 15, 17) as a wide line mesh in the
// layer: 0 (also when skipped), -1 bad record, -7 full, -9 fewer than two
// points, 0x80041001 no style, 0x80041002 too many points.
int tmq_gl_BuildLineFeature(TmqGlLayerVisit* visit, TmqEngine* engine, TmqDalCell* cursor);
// The area and plus-block builders as builders of a layer walk: each reads
// the walk as a feature query (the build context, the window and the level
// slot that the features of one walk hand on) and answers as the builder does.
int tmq_gl_BuildAreaOfWalk(TmqGlLayerVisit* visit, TmqEngine* engine, TmqDalCell* cursor);
int tmq_gl_BuildPlusOfWalk(TmqGlLayerVisit* visit, TmqEngine* engine, TmqDalCell* cursor);
// The line records met by those builders, through the walk's line builder
// (the scene's lineFeature operation): its answer, or 0 when the query comes
// from no layer walk or the walk has no line builder.
int tmq_gl_LineFeatureOfQuery(TmqTileFeatureQuery* query, TmqTileRenderer* renderer, TmqDalCell* cursor);
// Gives back the block of a record that was built but not handed over.
void tmq_gl_FreeLayerBlock(TmqGlLayer* record);
