/*
 * Builds the geometry of one layer record from one map cell into a single heap block.
 * tmq_gl_BuildLayerOnWorker opens the cell, allocates the block and walks the records; for roads
 * and areas a class callback first picks the style row, then the group's builder makes the
 * geometry. Room for the line-end table lies at the front of the block, vertices grow up behind it
 * and index lists grow down from the end. The build context and the visit that link these steps
 * live on that function's stack, so their addresses must not be kept after the walk.
 */
#include "tile/ogl/scene/layer_build.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "core/core_block.h"
#include "dal/data_path.h"
#include "tile/draw/draw.h"
#include "tile/draw/feature_records.h"
#include "tile/ogl/mesh/line_mesh.h"
#include "tile/ogl/scene/area_builder.h"
#include "tile/ogl/scene/layer_batches.h"
#include "tile/ogl/scene/layer_records.h"
#include "tile/ogl/scene/line_params.h"
#include "tile/ogl/scene/line_records.h"
#include "tile/ogl/scene/plus_block_builders.h"
#include "tile/ogl/scene/plus_roads.h"
#include "tile/ogl/scene/window_scratch.h"
#include "tile/ogl/texture/line_textures.h"
#include "tile/ogl/texture/style_textures.h"
#include "tile/style/style_lookup.h"
#include "tile/view/mercator.h"
#include "util/geo_types.h"

namespace {

constexpr int kDataPending = 216, kDataOffline = 218, kDataNoMemory = 208;
constexpr int kRoadLayer = 2, kRoadLayerNewer = 23, kAreaLayer = 0, kPlusLayer = 32;
constexpr int kRoadKindNewer = 17, kRoadKind = 5;
constexpr int32_t kPlusScratchEntries = 2002;
constexpr int32_t kMaxVertexEstimate = 16384;
// The vertex estimate of a line: 10 points give (10 + 2) * 8 + 64 = 160. The limit of 16384 is
// reached at 2038 points and stays within the reach of 16-bit indices.
constexpr int32_t kVerticesPerPoint = 8, kCapVertices = 64;
constexpr uint32_t kVertexBytes = sizeof(TmqGlVertex);
constexpr uint32_t kEstimateBytes = 24;  // a vertex and room for two 16-bit indices of the mesh builder
constexpr uint8_t kOneWayKind = kGlBatchUnshared | kGlBatchRepeatS;
constexpr int kDirectionOneWay = 1;
constexpr int kLineTypeNoBorder = 1, kLineTypeBorderKept = 20;
// The outline store of a build's scratch: an area's outline or a road's lane
// data with a copy of its centre points.
constexpr int32_t kOutlineStoreBytes = kGlLaneStoreBytes;

TmqTileRenderer* RendererOf(TmqEngine* engine) {
  return engine != nullptr ? static_cast<TmqTileRenderer*>(engine->rendererRecord) : nullptr;
}

// Statuses without a build code of their own pass through unchanged.
int MapDataStatus(int status) {
  switch (status) {
    case kDataPending:
      return TMQ_GL_BUILD_PENDING;
    case kDataOffline:
      return TMQ_GL_BUILD_OFFLINE;
    case kDataNoMemory:
      return TMQ_GL_BUILD_NO_MEMORY;
    default:
      return status;
  }
}

// The groups whose records the line builder reads.
bool LineGroup(int16_t type) {
  return type == kGlLineRecordPlain || type == kGlLineRecordRoad || type == kGlLineRecordPlainLong ||
         type == kGlLineRecordRoadNewer;
}

// The visibility filters of the road and line groups, as the 2-D map applies them.
bool GroupShown(const TmqTileRenderer* r, const TmqTileView* v, const TmqDalCell& cell) {
  const int16_t kind = cell.group.type;
  const int32_t cls = cell.group.word;
  const int32_t scale = tmq_tile_FilterScale(r, v);
  // Groups of kind 5 are tested on attrs16, where 0 hides the group; the others are tested on the
  // scale band in attrs32. The two class filters then apply to both.
  const bool visible = kind == kRoadKind
                           ? cell.group.attrs16 != 0 && tmq_tile_IsVisibleAtZoom(cell.group.attrs16, scale, cls) != 0
                           : tmq_tile_IsInScaleBand(static_cast<uint32_t>(cell.group.attrs32), scale) != 0;
  return visible && tmq_tile_IsClassShown(r, kind, cls) != 0 && tmq_tile_IsClassSuffixShown(r, cls) != 0;
}

// The filters of the area layers, as their feature query applies them.
bool AreaGroupShown(const TmqTileRenderer* r, const TmqTileView* v, const TmqDalCell& cell) {
  return tmq_tile_IsInScaleBand(static_cast<uint32_t>(cell.group.attrs32), tmq_tile_FilterScale(r, v)) != 0 &&
         tmq_tile_IsClassShown(r, cell.group.type, cell.group.word) != 0;
}

const TmqDrawRule* RuleAt(const TmqTileRenderer* r, int32_t index) {
  // The style index is -1 until a callback sets it, so an index outside the table has to give
  // null.
  if (r == nullptr || r->style == nullptr || index < 0 || index >= r->style->ruleCount) return nullptr;
  return &r->style->rules[index];
}

int32_t RuleIndex(const TmqTileRenderer* r, const TmqDrawRule* rule) {
  // The rule must be an element of r->style->rules, as the subtraction has a meaning only inside
  // that array.
  return rule != nullptr ? static_cast<int32_t>(rule - r->style->rules) : -1;
}

// The build view: the main window's view at the record's scale and resolutions.
void PrepareBuildView(TmqTileRenderer* r, const TmqGlLayer& record, const TmqTileView& base, int32_t window,
                      TmqTileView* v) {
  *v = base;
  v->windowIndex = window;
  v->scale = record.scale;
  // The scale step comes first because both rule-row lookups read it from the view, which still
  // holds the step of the base view after the copy.
  v->scaleStep = tmq_tile_FindScaleStep(r, record.scale, 0);
  v->ruleRow16 = tmq_tile_FindRuleRow16(r, v->scaleStep);
  v->ruleRow12 = tmq_tile_FindRuleRow12(r, v->scaleStep);
  v->metresPerPixelX = record.resolutionX;
  v->metresPerPixelY = record.resolutionY;
  if (record.Group() == kGlGroupPlus) v->flags |= kViewMetricWidths;
}

// Walks the groups of the cell through the class callback and the builder.
// A full layer ends the walk; a refused record is left out.
void WalkCell(TmqGlLayerVisit* visit, TmqEngine* engine, TmqDalCell* cell, uint32_t group) {
  for (int g = 0; g < cell->group_count; ++g) {
    if (tmq_dal_select_group(g, cell) != 0 || cell->group.count <= 0) continue;
    if (group == kGlGroupRoads && (!LineGroup(cell->group.type) || !GroupShown(visit->renderer, visit->view, *cell)))
      continue;
    if (group == kGlGroupAreas && !AreaGroupShown(visit->renderer, visit->view, *cell)) continue;
    while (tmq_dal_next_record(cell) != nullptr) {
      // The callback sets the style index that the builder reads, so it has to run before it. A
      // nonzero result drops the record, and the builder never sees it.
      if (visit->classCallback != nullptr && visit->classCallback(visit, engine, cell) != 0) continue;
      // The return leaves the remaining groups unvisited as well. Any other code is dropped here,
      // so a failed record does not show in the result of the build.
      if (visit->builder(visit, engine, cell) == TMQ_GL_LAYER_FULL) return;
    }
  }
}

// Runs a builder of feature queries on the walk's current record.
int RunQueryBuilder(int (*builder)(TmqTileFeatureQuery*, TmqTileRenderer*, TmqDalCell*), TmqGlLayerVisit* visit,
                    TmqDalCell* cursor) {
  if (visit == nullptr || visit->build == nullptr) return TMQ_GL_LINE_BAD;
  TmqTileFeatureQuery query;
  query.userData = visit->build;
  query.windowIndex = visit->window;
  // The height level travels through the query's scratch byte in both directions: -1 goes in as
  // 255 and the cast after the call turns it back into -1.
  query.scratch = static_cast<uint8_t>(visit->level);
  query.flags = visit->flags;
  const int rc = builder(&query, visit->renderer, cursor);
  visit->level = static_cast<int8_t>(query.scratch);
  return rc;
}

}  // namespace

int tmq_gl_BuildAreaOfWalk(TmqGlLayerVisit* visit, TmqEngine*, TmqDalCell* cursor) {
  return RunQueryBuilder(&tmq_gl_BuildAreaFeature, visit, cursor);
}

int tmq_gl_BuildPlusOfWalk(TmqGlLayerVisit* visit, TmqEngine*, TmqDalCell* cursor) {
  return RunQueryBuilder(&tmq_gl_BuildPlusFeature, visit, cursor);
}

// The way back from a feature query to the line builder of the walk. RunQueryBuilder puts the
// build context into userData, and the context leads to its visit; the test that both point at
// each other rejects a context that is not part of a running walk. Without a line builder the
// result is 0 and the record adds nothing.
int tmq_gl_LineFeatureOfQuery(TmqTileFeatureQuery* query, TmqTileRenderer*, TmqDalCell* cursor) {
  auto* ctx = query != nullptr ? static_cast<TmqGlBuildContext*>(query->userData) : nullptr;
  TmqGlLayerVisit* visit = ctx != nullptr ? ctx->visit : nullptr;
  if (visit == nullptr || visit->build != ctx || visit->builders == nullptr || visit->builders->line == nullptr)
    return 0;
  visit->level = static_cast<int8_t>(query->scratch);
  const int rc = visit->builders->line(visit, visit->engine, cursor);
  query->scratch = static_cast<uint8_t>(visit->level);
  return rc;
}

// Clearing the pointer makes a repeated call do nothing. Vertex and batch pointers into the block
// are not touched, so the caller has to drop them, as the end of tmq_gl_BuildLayerOnWorker does.
void tmq_gl_FreeLayerBlock(TmqGlLayer* record) {
  if (record == nullptr || record->poolBlock == nullptr) return;
  std::free(record->poolBlock);
  record->poolBlock = nullptr;
  record->poolSize = 0;
}

// Gives 0 with the style index set, or 1 to leave the record out. The index means a row of the
// class-style table for area records and a row of the rule table for line records, so a builder
// must read it against the table of its own kind.
int tmq_gl_LayerStyleRowCallback(TmqGlLayerVisit* visit, TmqEngine*, TmqDalCell* cursor) {
  if (visit == nullptr || cursor == nullptr || visit->build == nullptr || visit->renderer == nullptr) return 1;
  TmqTileRenderer* r = visit->renderer;
  const TmqTileView* v = visit->view;
  int32_t cls = cursor->group.word;
  const TmqDrawRule* rule = nullptr;
  switch (cursor->group.type) {
    case kGlAreaRecordPlain:
    case kGlAreaRecordFloor: {
      // The class style of the class, else the table's first row.
      int32_t row = tmq_gl_ClassStyleRow(r->style, static_cast<uint32_t>(cls));
      if (row < 0 && r->style->classStyleCount > 0) row = 0;
      if (row < 0) return 1;
      *visit->build->styleIndex = row;
      return 0;
    }
    case kGlLineRecordRoad:
    case kGlLineRecordRoadNewer:
      rule = tmq_tile_GetRoadRule(r, v, &cls);
      break;
    case kGlLineRecordPlain:
    case kGlLineRecordPlainLong: {
      // cls is passed by address, so the comparison goes back to the group's own word. Unlike road
      // records, plain lines do not accept a road rule of another class; they turn to the line
      // rules of the view's row, and are left out if that finds none.
      rule = tmq_tile_GetRoadRule(r, v, &cls);
      if (rule == nullptr || rule->classValue != static_cast<uint32_t>(cursor->group.word))
        rule = tmq_tile_FindFeatureRule(r->style, v->ruleRow16, static_cast<uint32_t>(cursor->group.word), v->scaleStep,
                                        kStyleKindLine);
      break;
    }
    default:
      return 1;
  }
  if (rule == nullptr) return 1;
  *visit->build->styleIndex = RuleIndex(r, rule);
  return 0;
}

namespace {

// The levels of a line between two height levels, as a line record gives them.
void SetLevels(int8_t startLevel, int8_t endLevel, TmqGlLineRecord* line) {
  line->startLevel = startLevel;
  line->endLevel = endLevel;
  // The direction follows the rounded levels, so two different levels that round alike count as
  // flat. Rounded levels 0 and 1 give upper 1, lower 0 and a rising line.
  const int8_t a = tmq_gl_RoundLevel(startLevel), b = tmq_gl_RoundLevel(endLevel);
  line->upperLevel = std::max(a, b);
  line->lowerLevel = std::min(a, b);
  line->transition = a == b ? kGlFlat : (a < b ? kGlRising : kGlFalling);
}

// Leaves a plus-block road's lane data for the markings that follow it: the
// header in the lane store, the converted centre points and the end extents
// with the per-point widths in the build's scratch.
void LeaveLaneData(TmqGlBuildContext* ctx, const TmqGlFloatPoint* points, int32_t n, const float* endWidths,
                   const float directions[2], const TmqGlLineRecord& line) {
  TmqGlWindowScratch* s = ctx->scratch;
  // All tests come before the first copy, so the three parts are written together or not at all.
  // The largest copy has n + 2 floats, two end extents and n widths, hence the bound on n + 2.
  if (s == nullptr || s->outlineStore == nullptr || s->outlineStoreSize < kGlLaneStoreBytes ||
      n + 2 > kGlAreaMaxPoints + 1)
    return;
  const TmqGlLaneStoreHeader h{n, directions[0], directions[1], line.startLevel, line.endLevel};
  std::memcpy(s->outlineStore, &h, sizeof h);
  std::memcpy(s->points, points, sizeof(TmqGlFloatPoint) * static_cast<size_t>(n));
  std::memcpy(s->lengths, endWidths, sizeof(float) * static_cast<size_t>(n + 2));
}

}  // namespace

// Turns one record into a line mesh and passes it to the layer. Plus-block roads, lane markings
// and ordinary line records are each read in their own way, then brought to a common form: points
// relative to the layer origin, plus widths and directions where the ends are cut. From there on
// rule, caps, mesh and batch are handled alike. 0 also covers a record that is skipped or whose
// mesh is empty; TMQ_GL_LAYER_FULL makes the walk stop.
int tmq_gl_BuildLineFeature(TmqGlLayerVisit* visit, TmqEngine* engine, TmqDalCell* cursor) {
  if (visit == nullptr || cursor == nullptr || visit->build == nullptr || visit->renderer == nullptr) return -1;
  TmqTileRenderer* r = visit->renderer;
  TmqGlBuildContext* ctx = visit->build;
  TmqGlLayer* layer = ctx->layer;
  const int kind = cursor->group.type;
  const int32_t cls = cursor->group.word;
  TmqGlLineRecord line{};
  TmqGlPlusRoad road;
  const TmqGlLaneMarkingRecord* marking = nullptr;
  if (kind == kGlLineRecordPlusRoad) {
    const int32_t read = tmq_gl_ReadPlusRoad(cursor, &road);
    if (read != 0) return read;
    line.kind = kind;
    line.count = road.count;
    line.effectiveClass = cls;
    SetLevels(road.startLevel, road.endLevel, &line);
  } else if (kind == kGlLineRecordLaneMarking) {
    // Made by the marking builder of a plus-block build: a record of this
    // process, not of the data (whose records it may never stand for).
    if (layer->Group() != kGlGroupPlus || ctx->scratch == nullptr) return TMQ_GL_LINE_BAD;
    marking = reinterpret_cast<const TmqGlLaneMarkingRecord*>(cursor->group.record);
    if (marking == nullptr || marking->points == nullptr || marking->count < 1) return TMQ_GL_LINE_BAD;
    if (marking->count > kGlLaneMarkingMaxPoints) return TMQ_GL_LINE_TOO_MANY;
    line.kind = kind;
    line.count = marking->count;
    line.effectiveClass = cls;
    SetLevels(marking->startLevel, marking->endLevel, &line);
  } else {
    const int32_t read =
        tmq_gl_ReadLineRecord(kind, tmq_tile_CurrentRecord(cursor), tmq_tile_CellBlockOf(cursor, cursor->points), cls,
                              nullptr, nullptr, visit->reversed, visit->reversedCapacity, &line);
    if (read == TMQ_GL_LINE_SKIP) return 0;
    if (read != 0) return read;
  }
  // The level range grows before the mesh exists, so a line that is refused further down still
  // counts in it.
  layer->lowestLevel = std::min(layer->lowestLevel, line.lowerLevel);
  layer->highestLevel = std::max(layer->highestLevel, line.upperLevel);
  visit->level = line.upperLevel;

  // The drawing rule: the road rule of the effective class, else the one of the style index.
  const TmqDrawRule* rule = nullptr;
  // A line whose effective class differs from its group's class is drawn by the road rule of the
  // effective class. The lookup gets a copy by address, and when it finds nothing the style index
  // decides.
  if (line.effectiveClass != cls && layer->Group() != kGlGroupPlus) {
    int32_t effective = line.effectiveClass;
    rule = tmq_tile_GetRoadRule(r, visit->view, &effective);
  }
  if (rule == nullptr) rule = RuleAt(r, *ctx->styleIndex);
  if (rule == nullptr || rule->lineStyle < 0) return TMQ_GL_NO_STYLE;
  const TmqLineStyle* fill = nullptr;
  const TmqLineStyle* border = nullptr;
  TmqGlLineParams params{};
  // A negative result is a failure; otherwise the value carries the texture repeat bits that are
  // masked into kindFlags below.
  const int wrap = tmq_gl_GetLineStyleParams(r, visit->view, rule, 0, &fill, &border, &params);
  if (wrap < 0 || fill == nullptr) return TMQ_GL_NO_STYLE;
  // A border counts only where it shows beside the fill: width 6 under a fill of 4 does, 4 under 4
  // does not unless the fill's pattern kind is 20. Pattern kind 1 and the plus group get none.
  bool hasBorder = border != nullptr && layer->Group() != kGlGroupPlus && fill->PatternKind() != kLineTypeNoBorder &&
                   (border->width > fill->width || fill->PatternKind() == kLineTypeBorderKept);
  const int transition = layer->Group() == kGlGroupPlus ? kGlFlat : line.transition;

  uint8_t kindFlags = static_cast<uint8_t>(wrap & (kGlBatchRepeatS | kGlBatchRepeatT));
  // The unshared bit makes tmq_gl_FindLayerBatch search without regard to level order, and the
  // repeat bit selects texture mode 1 for the mesh below.
  if (line.oneWay && r->glScene.OneWayMarks()) kindFlags |= kOneWayKind;

  // Points relative to the layer origin, one spare slot on either side; the
  // widths of a line with cut ends: the two end extents, then one a point.
  std::vector<TmqGlFloatPoint> points(static_cast<size_t>(line.count) + 2);
  TmqGlFloatPoint* first = points.data();
  std::vector<float> widths;
  float directions[2] = {};
  const bool cutEnds = (kind == kGlLineRecordPlusRoad && road.hasEnds) || marking != nullptr;
  float threshold = params.width;
  int32_t n = 0;
  if (marking != nullptr) {
    std::copy(marking->points, marking->points + marking->count, first + 1);
    // Slot 0 stays spare, so the points start at slot 1.
    first += 1;
    n = marking->count;
    widths.assign(static_cast<size_t>(n) + 2, params.width);
    for (int e = 0; e < 2; ++e) {
      directions[e] = marking->directions[e];
      // threshold still equals params.width here: a width of 2 with a factor of 0.5 gives an end
      // extent of 4. A factor of 0, next to 0 or below keeps the plain width, which avoids
      // dividing by zero.
      const float f = marking->endFactors[e];
      widths[e] = f > 1e-7f ? threshold / f : threshold;
    }
    // The point widths start at index 2, behind the two end extents, so the first and last point
    // take the extent of their end. With n = 3 the points use indices 2 to 4.
    widths[2] = widths[0];
    widths[static_cast<size_t>(n) + 1] = widths[1];
  } else if (kind == kGlLineRecordPlusRoad) {
    // Part 1 holds plus-block points: their x and y are the map points.
    std::vector<int32_t> mapPoints(static_cast<size_t>(line.count) * 2);
    for (int32_t i = 0; i < line.count; ++i) {
      const uint8_t* point = road.points + kGlPlusPointBytes * static_cast<size_t>(i);
      mapPoints[2 * static_cast<size_t>(i)] = rd_i32(point + kGlPlusPointX);
      mapPoints[2 * static_cast<size_t>(i) + 1] = rd_i32(point + kGlPlusPointY);
    }
    if (road.hasEnds) {
      // The mean of both extents, for example 3.5 for 3 and 4, becomes the line width of the mesh
      // style.
      threshold = (road.extents[0] + road.extents[1]) * 0.5f;
      // Two end extents and one width for each point slot, of which there are line.count + 2: a
      // road of 5 points has 7 slots and needs 9 floats.
      widths.assign(static_cast<size_t>(line.count) + 4, 0.0f);
      widths[0] = road.extents[0], widths[1] = road.extents[1];
      directions[0] = road.directions[0], directions[1] = road.directions[1];
    }
    const TmqGlPointSource source{kGlPointsMapKind, nullptr, 0, {}};
    const int8_t levels[2] = {line.startLevel, line.endLevel};
    n = tmq_gl_MakeElevatedPoints(r, &source, mapPoints.data(), line.count, transition, threshold, layer->originX,
                                  layer->originY, levels, &first, road.hasEnds ? widths.data() : nullptr,
                                  road.hasEnds ? directions : nullptr);
  } else {
    const TmqGlPointSource source{kind, cursor, 0, {}};
    const int8_t levels[2] = {line.startLevel, line.endLevel};
    n = tmq_gl_MakeElevatedPoints(r, &source, line.points, line.count, transition, params.width, layer->originX,
                                  layer->originY, levels, &first, nullptr, nullptr);
  }
  // This also turns away a lane marking of one point, which passes the count test further up.
  if (n < 2) return TMQ_GL_TOO_FEW_POINTS;

  bool startCap = true, endCap = true;
  if (layer->Group() != kGlGroupPlus)
    tmq_gl_MarkLineCaps(ctx, line.points, line.points + static_cast<size_t>(line.count - 1) * kGlCellPointBytes,
                        *ctx->styleIndex, &startCap, &endCap);
  else
    startCap = endCap = false;
  // This runs once the points and widths are final and before the room test, so the lane data is
  // left even when the road's own mesh finds no room.
  if (kind == kGlLineRecordPlusRoad && road.hasEnds) LeaveLaneData(ctx, first, n, widths.data(), directions, line);

  // The mesh goes straight behind the layer's vertices, its 16-bit indices after room for the estimate.
  const int32_t estimate = std::min(kMaxVertexEstimate, (n + 2) * kVerticesPerPoint + kCapVertices);
  // The sum is formed in 64 bits so that it cannot wrap. It uses the estimate, so a line may be
  // refused although its real mesh would be smaller.
  if (static_cast<uint64_t>(*ctx->bytesUsed) + static_cast<uint64_t>(kEstimateBytes) * estimate > layer->poolSize)
    return TMQ_GL_LAYER_FULL;
  TmqGlVertexBatch batch;
  // The vertices are written where they are to stay. vertexCount is not raised in this function,
  // so a return before the hand-over leaves them to be overwritten by the next line.
  batch.vertices = layer->vertices + layer->vertexCount;
  batch.indices = reinterpret_cast<uint16_t*>(batch.vertices + estimate);
  batch.count = (static_cast<uint32_t>(estimate) << kGlBatchCapacityShift) | kGlBatchCallerOwned;
  // At two indices a vertex, an estimate of 160 gives room for 320, and the largest estimate of
  // 16384 gives 32768, which still fits the 16-bit field.
  batch.indexCapacity = static_cast<uint16_t>(std::min<int32_t>(
      UINT16_MAX, static_cast<int32_t>((kEstimateBytes - kVertexBytes) * estimate / sizeof(uint16_t))));
  TmqGlLineStyle style;
  style.imageHeight = style.textureHeight = 1.0f;
  // A repeat length of 0 or below becomes 1, so the image and texture widths stay above 0.
  style.imageWidth = style.textureWidth = params.repeatAlong > 0 ? params.repeatAlong : 1.0f;
  style.lineWidth = cutEnds ? threshold : params.width;
  style.capStep = params.joinStep;
  const uint8_t textureMode = (kindFlags & kGlBatchRepeatS) != 0 ? 1 : 0;
  // The mesh builder gets the widths from index 2 on, past the two end extents, and null for lines
  // without cut ends, which take their width from the style alone.
  const int32_t built =
      tmq_gl_BuildLineMesh(engine, nullptr, first, cutEnds ? widths.data() + 2 : nullptr, n,
                           cutEnds ? &directions[0] : nullptr, cutEnds ? &directions[1] : nullptr, &batch, &style,
                           textureMode, kGlLineCaller, startCap ? 1 : 0, endCap ? 1 : 0);
  if (built != 0) return built;
  if (batch.Vertices() == 0 || batch.indexCount == 0) return 0;
  // Caps are not told apart from the body here: the whole line stays at its upper level.
  const TmqGlLineMesh mesh{static_cast<int32_t>(batch.Vertices()), batch.indexCount, batch.indices, 0, 0, 0, 0};
  const TmqGlStyleSource* batchStyle = nullptr;
  const TmqGlFeatureBuilders* b = visit->builders;
  const int32_t row = RuleIndex(r, rule);
  // tmq_gl_FindLayerBatch compares styles by address, so the pointer into ruleSources has to stay
  // the same for all lines of one rule if they are to share a batch.
  if (b != nullptr && b->ruleSources != nullptr && row >= 0 && row < b->ruleSourceCount)
    batchStyle = &b->ruleSources[row];
  if (batchStyle == nullptr) return TMQ_GL_NO_STYLE;
  // The feature carries the class of the group, not the effective class that may have chosen the
  // rule.
  const TmqGlLineFeature feature{
      batchStyle, static_cast<uint16_t>(cls), line.upperLevel, line.lowerLevel, transition, kindFlags, hasBorder,
      false};
  return tmq_gl_AddLineMeshToLayer(ctx, &mesh, &feature);
}

// Fills a layer record and returns 0, which also covers a result without geometry: no builder, no
// features in the cell or no vertex made. kGlLayerHasGeometry tells the cases apart when the
// record came in without it. After a build with geometry the record owns the block in poolBlock,
// to be released with tmq_gl_FreeLayerBlock; on the error exits after the allocation it is
// released here.
int tmq_gl_BuildLayerOnWorker(TmqEngine* engine, TmqGlLayer* record, int32_t window,
                              const TmqGlFeatureBuilders* builders, const TmqTileView* base) {
  TmqTileRenderer* r = RendererOf(engine);
  if (r == nullptr || record == nullptr || window < 0 || window >= kMapWindowCount || r->style == nullptr)
    return TMQ_GL_BUILD_UNKNOWN_GROUP;
  if (base == nullptr) base = r->windows[window].view;
  if (base == nullptr) return TMQ_GL_BUILD_UNKNOWN_GROUP;
  const uint32_t group = record->Group();
  const TmqGlFeatureBuilders none{};
  const TmqGlFeatureBuilders& b = builders != nullptr ? *builders : none;
  int layerCode = 0, blocks = 0;
  TmqGlFeatureBuilderFn builder = nullptr, classCallback = &tmq_gl_LayerStyleRowCallback;
  switch (group) {
    case kGlGroupRoads:
      layerCode = tmq_tile_DrawSettings(r).roadLayer == kRoadLayerNewer ? kRoadLayerNewer : kRoadLayer;
      blocks = 32, builder = b.line;
      break;
    case kGlGroupAreas:
      layerCode = kAreaLayer, blocks = 16, builder = b.area;
      break;
    case kGlGroupLive:
      // Live road states need the live-data walk, which this system has no source for.
      return 0;
    case kGlGroupPlus:
      // With no class callback the walk itself leaves the style index at -1 for the plus builder.
      layerCode = kPlusLayer, blocks = 64, builder = b.plus, classCallback = nullptr;
      break;
    default:
      return TMQ_GL_BUILD_UNKNOWN_GROUP;
  }
  // Without a builder the record stays empty: built, without geometry.
  if (builder == nullptr) return 0;

  TmqTileView view;
  PrepareBuildView(r, *record, *base, window, &view);
  TmqDalCell cell;
  int status = 0;
  const int open = tmq_tile_OpenPassCell(static_cast<int32_t>(record->key), layerCode, &cell, &status);
  // Below 0 is an error with its cause in status. Past the next test the cell is open, and each
  // exit has to free it.
  if (open < 0) return MapDataStatus(status);
  if (open == 0) return 0;  // no features of the layer in this cell

  const uint64_t wanted = static_cast<uint64_t>(blocks) * static_cast<uint64_t>(std::max(cell.size, 0));
  // The block has 16, 32 or 64 bytes for each byte of cell data, so a road cell of 1000 bytes gets
  // 32000. These products are multiples of 8 already; the rounding matters at the upper limit,
  // where 2147483647 becomes 2147483640. A cell size of 0 or below gives no block and ends as out
  // of memory.
  const uint32_t size = static_cast<uint32_t>(std::min<uint64_t>(wanted, UINT32_MAX / 2)) & ~7u;
  auto* block = size > 0 ? static_cast<uint8_t*>(std::malloc(size)) : nullptr;
  if (block == nullptr) {
    tmq_dal_free_cell(&cell);
    return TMQ_GL_BUILD_NO_MEMORY;
  }
  record->poolBlock = block;
  record->poolSize = size;
  const double cx = (static_cast<double>(cell.x0) + cell.x1) / 2, cy = (static_cast<double>(cell.y0) + cell.y1) / 2;
  // The origin is the cell's centre in Mercator metres. Keeping points relative to it keeps the
  // numbers small enough for float coordinates.
  tmq_tile_DegToWebMercator(cx / kTmqUnitsPerDegree, cy / kTmqUnitsPerDegree, &record->originX, &record->originY);

  int32_t capacity = 0;
  switch (group) {
    case kGlGroupRoads:
      // Two ends a feature and one spare pair: 10 items give 22 entries.
      capacity = 2 * (std::max<int32_t>(cell.item_count, 0) + 1);
      break;
    case kGlGroupAreas:
      capacity = static_cast<int32_t>(static_cast<uint32_t>(cell.size) / 128);
      break;
    default:
      capacity = static_cast<int32_t>(static_cast<uint32_t>(cell.size) / 32);
      break;
  }
  uint32_t bytesUsed = static_cast<uint32_t>(capacity) * sizeof(TmqGlLineEnd);
  if (group == kGlGroupPlus) bytesUsed += kPlusScratchEntries * sizeof(TmqGlLineEnd);
  // Equality fails too, because the tables would then take the whole block and leave nothing for
  // geometry.
  if (bytesUsed >= size) {
    tmq_dal_free_cell(&cell);
    tmq_gl_FreeLayerBlock(record);
    return TMQ_GL_BUILD_NO_MEMORY;
  }
  // tmq_gl_MarkLineEnd takes a count of 0 as the sign to clear its table, which matters because
  // malloc leaves the memory unset.
  int32_t count = 0, styleIndex = -1;
  TmqGlBuildContext context{&bytesUsed, record, &capacity, &count, &styleIndex};
  // Areas and plus blocks work in a scratch of this build's own.
  std::unique_ptr<TmqGlWindowScratch> scratch;
  // Both stores are declared outside the branch because the context and the scratch hold bare
  // pointers to them during the walk.
  std::vector<uint8_t> outlineStore;
  if (group == kGlGroupAreas || group == kGlGroupPlus) {
    scratch.reset(new (std::nothrow) TmqGlWindowScratch());
    if (scratch == nullptr) {
      tmq_dal_free_cell(&cell);
      tmq_gl_FreeLayerBlock(record);
      return TMQ_GL_BUILD_NO_MEMORY;
    }
    outlineStore.assign(kOutlineStoreBytes, 0);
    scratch->outlineStore = outlineStore.data();
    scratch->outlineStoreSize = kOutlineStoreBytes;
    context.scratch = scratch.get();
  }
  record->vertices = reinterpret_cast<TmqGlVertex*>(block + bytesUsed);
  record->vertexCount = 0;
  // The first batch starts at the end of the block; tmq_gl_AddLayerBatch reads this pointer when
  // the table is empty, and reservations move down from it.
  if (record->batches != nullptr && record->BatchCapacity() > 0)
    record->batches[0].fillList = record->batches[0].borderList = reinterpret_cast<uint32_t*>(block + size);
  record->state |= kGlLayerHasGeometry;

  // One buffer serves every record of the walk, so its content holds only until the next record is
  // read.
  std::vector<uint8_t> reversed(static_cast<size_t>(kGlLineMaxPoints) * kGlCellPointBytes);
  TmqGlLayerVisit visit;
  visit.build = &context;
  visit.window = static_cast<int16_t>(window);
  visit.flags = (record->state & kGlLayerStencil) != 0 ? kGlVisitStencil : 0u;
  visit.classCallback = classCallback;
  visit.builder = builder;
  visit.view = &view;
  visit.renderer = r;
  visit.reversed = reversed.data();
  visit.reversedCapacity = static_cast<int32_t>(reversed.size());
  visit.builders = &b;
  visit.engine = engine;
  // This closes the loop that tmq_gl_LineFeatureOfQuery checks, and has to be set before the walk
  // starts.
  context.visit = &visit;
  WalkCell(&visit, engine, &cell, group);
  tmq_dal_free_cell(&cell);
  // Without a vertex the record returns to the empty state. The vertex pointer and the batches are
  // dropped along with the block they point into, and the result is still 0.
  if (record->vertexCount == 0) {
    record->state &= ~kGlLayerHasGeometry;
    record->vertices = nullptr;
    record->SetBatchCount(0);
    tmq_gl_FreeLayerBlock(record);
  }
  return 0;
}
