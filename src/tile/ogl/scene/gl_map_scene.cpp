#include "tile/ogl/scene/gl_map_scene.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>
#include <string>

#include "core/core_block.h"
#include "dal/data_path.h"
#include "hml/porting.h"
#include "platform/gl.h"
#include "platform/script.h"
#include "tile/draw/draw.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/geometry/float_point.h"
#include "tile/ogl/mesh/mesh_groups.h"
#include "tile/ogl/scene/gl_city.h"
#include "tile/ogl/scene/gl_overlay_layer.h"
#include "tile/ogl/scene/gl_road_model_route.h"
#include "tile/ogl/scene/layer_drawer.h"
#include "tile/ogl/scene/layer_records.h"
#include "tile/ogl/scene/plus_point_journal.h"
#include "tile/ogl/scene/raster_tile_list.h"
#include "tile/ogl/scene/triangulate.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/render/frame_context.h"
#include "tile/renderer.h"
#include "tile/style/style_tables.h"
#include "tile/view/view.h"

static_assert(sizeof(TmqGlFloatPoint) == 3 * sizeof(float), "triangulated vertices are three floats");

namespace {

constexpr int kRoadsArray = 0, kAreasArray = 1, kLiveArray = 2, kPlusArray = 3;
// Road and area records: a view tilted to 66-80 degrees sees the ground up to
// ten times its near depth, which covers up to 13 cells of the finest level on
// Sha Tin's 800 x 480 screen with a 40-degree field of view.
constexpr int32_t kRecordsPerArray[kGlSceneRecordArrays] = {16, 16, 32, 4};
constexpr int32_t kBatchesPerRecord[kGlSceneRecordArrays] = {kGlRoadBatches, kGlAreaBatches, kGlLiveBatches,
                                                             kGlPlusBatches};
constexpr int kDefaultBatchVertices = 2048, kDefaultBatchIndices = 4096;
constexpr uint32_t kRequestPosted = 1, kRequestBuilding = 2;
constexpr uint32_t kFrameLatch = 1u << 0;
constexpr uint32_t kFrameDataMissing = 1u << 2;
constexpr uint32_t kPerspectiveProjection = 2;
constexpr uint32_t kOwnFrameBudgetMs = 50;

TmqGlMapScene* Scene(void* self) { return static_cast<TmqGlMapScene*>(self); }

int ScreenToGround(TmqGlContext* context, float sx, float sy, float* x, float* y) {
  return tmq_gl_ScreenToGround(context, sx, sy, x, y);
}

int TriangulatePolygon(const float* vertices, int32_t count, int32_t first, uint16_t* out, int32_t room,
                       int16_t* scratch, int32_t scratchSize) {
  if (first < 0 || first > UINT16_MAX) return TMQ_TRIANGULATE_FULL;
  return tmq_tile_TriangulatePolygon(reinterpret_cast<const TmqGlFloatPoint*>(vertices), count,
                                     static_cast<uint16_t>(first), out, room, scratch, scratchSize);
}

void Unlink(TmqGlImageSlot*& ref, const TmqGlImageSlot* slot) {
  if (ref == slot) ref = nullptr;
}

void tmq_gl_UnlinkImageSlot(void* self, const TmqGlImageSlot* slot) {
  auto* scene = Scene(self);
  if (scene == nullptr || slot == nullptr) return;
  for (int a = 0; a < kGlSceneRecordArrays; ++a) {
    if (scene->records[a] == nullptr) continue;
    for (int32_t i = 0; i < scene->recordCounts[a]; ++i) {
      TmqGlLayer& layer = scene->records[a][i];
      Unlink(layer.groundTexture, slot);
      if (layer.batches == nullptr) continue;
      for (int b = 0; b < layer.BatchCount(); ++b) {
        Unlink(layer.batches[b].borderTexture, slot);
        Unlink(layer.batches[b].fillTexture, slot);
      }
    }
  }
}

// ---- Camera services: the view record's camera functions ----
int SetupCamera(int16_t, int16_t eyeHeight, int16_t pitch, int16_t rotation, const int32_t anchor[2],
                const int32_t clip[4], int32_t corners[8], int16_t depth) {
  const TmqMapPoint centre{anchor[0], anchor[1]};
  TmqGlGroundQuad quad{};
  const int32_t answer =
      tmq_gl_ComputeGroundQuad(eyeHeight, eyeHeight, pitch, rotation, &centre, clip, &quad, 0, depth);
  for (int i = 0; i < 4; ++i) corners[2 * i] = quad.corner[i].x, corners[2 * i + 1] = quad.corner[i].y;
  return answer;
}

int32_t CameraDistance(int16_t eyeHeight, int16_t pitch, int16_t depth) {
  return tmq_gl_CameraDistance(eyeHeight, pitch, depth);
}

void CameraAnchorShift(const int32_t oldAnchor[2], const int32_t newAnchor[2], int16_t, int16_t eyeHeight,
                       int16_t pitch, int16_t rotation, int32_t shift[2]) {
  const TmqMapPoint reference{newAnchor[0], newAnchor[1]};
  TmqMapPoint point{oldAnchor[0], oldAnchor[1]};
  tmq_gl_ScreenToGroundOffset(&reference, eyeHeight, eyeHeight, pitch, rotation, &point);
  shift[0] = point.x;
  shift[1] = point.y;
}

int FrameTimeElapsed(void* self, int flag) {
  TmqGlMapScene* scene = Scene(self);
  if (scene == nullptr || scene->renderer == nullptr) return 0;
  TmqTileContext* c = scene->renderer->context;
  const bool label = flag == kGlBudgetLabelTexture;
  // Without a tile context (a software frame composing the GL map) the scene
  // keeps the frame's budget itself, the one of a frame without tile workers.
  uint8_t spent = 0;
  if (c != nullptr) {
    spent = tmq_gl_FrameTimeElapsed(c, label ? 1 : flag);
  } else {
    if (scene->ownBudgetSpent == 0 && tmq_port_GetTickCount() - scene->ownFrameStart >= kOwnFrameBudgetMs)
      scene->ownBudgetSpent = 1;
    spent = scene->ownBudgetSpent;
  }
  const uint32_t frameStart = c != nullptr ? c->frameStart : scene->ownFrameStart;
  if (spent != 0 && label && scene->labelGrantFrame != frameStart) {
    scene->labelGrantFrame = frameStart;
    return 0;
  }
  return spent;
}

// ---- Layer services: the layer passes drive the scene's records ----
TmqGlContext* ContextOf(TmqGlMapScene* s) { return tmq_gl_ContextOf(s->engine); }

int ListCells(void* self, int32_t cellType, int32_t window, int32_t* cells, int32_t capacity, int32_t* count) {
  TmqGlMapScene* s = Scene(self);
  *count = 0;
  if (s->renderer == nullptr || window < 0 || window >= kMapWindowCount || s->renderer->windows[window].view == nullptr)
    return 0;
  *count = capacity;
  return tmq_tile_ListViewCells(s->renderer, cellType, s->renderer->windows[window].view, cells, count);
}

int RoadDataReady(void* self) {
  TmqGlMapScene* s = Scene(self);
  return s->renderer != nullptr ? tmq_tile_DrawSettings(s->renderer).roadLayer : 0;
}

void RefreshRecords(void* self, const TmqGlLayerArray* array, int32_t cell, int32_t kind) {
  TmqGlMapScene* s = Scene(self);
  if (array->records == nullptr || array->stride != static_cast<int32_t>(sizeof(TmqGlLayer))) return;
  // A view with more cells than the array has records: a cell goes without its
  // mesh. The plus blocks only add detail over the road layers, so the view is
  // still whole without some of them.
  if (tmq_gl_AcquireLayerRecord(s->renderer, ContextOf(s), tmq_gl_StateOf(s->engine), array->At(0), array->count,
                                static_cast<uint32_t>(cell), static_cast<uint32_t>(kind)) != TMQ_GL_OK &&
      static_cast<uint32_t>(kind) != kGlGroupPlus)
    s->cellsWithoutRecord = 1;
}

void ClearRecord(void*, TmqGlLayer* record) { tmq_gl_ClearLayerRecord(record); }

void CopyRecord(void*, TmqGlLayer* target, const TmqGlLayer* source) { tmq_gl_CopyLayerRecord(target, source); }

// Uploads the taken-over mesh; its lists still point into the request's
// block, which is given back next, so the record forgets them.
void UploadRecord(void* self, TmqGlLayer* record) {
  tmq_gl_UploadLayerBuffers(ContextOf(Scene(self)), record);
  record->poolBlock = nullptr;
  record->poolSize = 0;
  record->vertices = nullptr;
  record->groundList = nullptr;
  for (int b = 0; record->batches != nullptr && b < record->BatchCount(); ++b)
    record->batches[b].borderList = record->batches[b].fillList = nullptr;
}

void DeleteBuffers(void* self, TmqGlLayer* record) { tmq_gl_DeleteLayerBuffers(ContextOf(Scene(self)), record, 1); }

void DrawBand(void* self, const TmqGlLayerArray* array, int32_t pass, int32_t band, int32_t) {
  if (array->records == nullptr || array->stride != static_cast<int32_t>(sizeof(TmqGlLayer))) return;
  tmq_gl_DrawLayerBatches(Scene(self)->engine, array->At(0), array->count, pass, band, 0);
}

void FreeBlock(void*, void* block, uint32_t) { std::free(block); }

void Lock(void* handle) {
  auto* s = Scene(handle);
  TmqTileContext* c = s->renderer != nullptr ? s->renderer->context : nullptr;
  if (c != nullptr && c->lock1 != nullptr && s->renderer->services.enterLock != nullptr)
    s->renderer->services.enterLock(c->lock1);
}

void Unlock(void* handle) {
  auto* s = Scene(handle);
  TmqTileContext* c = s->renderer != nullptr ? s->renderer->context : nullptr;
  if (c != nullptr && c->lock1 != nullptr && s->renderer->services.leaveLock != nullptr)
    s->renderer->services.leaveLock(c->lock1);
}

bool HasWorkers(const TmqGlMapScene* s) {
  const TmqTileContext* c = s->renderer != nullptr ? s->renderer->context : nullptr;
  return c != nullptr && c->lock1 != nullptr && c->workEvent != nullptr &&
         ((c->flags >> kContextWorkerShift) & 7u) != 0;
}

// Waits until no request is being built on a worker.
void WaitForWorkerBuilds(TmqGlMapScene* s) {
  for (;;) {
    bool building = false;
    Lock(s);
    for (const TmqGlLayerRequest& q : s->passes.requests)
      building = building || (q.state & kGlRequestStateMask) == kRequestBuilding;
    building = building || tmq_gl_BlockRequestRunningLocked(&s->buildings.blocks.pipeline);
    Unlock(s);
    if (!building) return;
    tmq_port_Sleep(1);
  }
}

// Frees the scene's building buffers, blocks and square models while the GL
// context is there; a block still on a worker finishes before its slot goes.
void FreeSceneBuildings(TmqGlMapScene* s) {
  if (tmq_gl_CancelBuildingBlocks(&s->buildings.blocks)) {
    WaitForWorkerBuilds(s);
    tmq_gl_CancelBuildingBlocks(&s->buildings.blocks);
  }
  tmq_gl_FreeBuildingBuffers(ContextOf(s), &s->buildings);
}

// The GL side's building release (the passes' service): the buildings go,
// journalled with the buffer objects they held and those left.
void ReleaseSceneBuildings(void* scene) {
  auto* s = static_cast<TmqGlMapScene*>(scene);
  if (s == nullptr) return;
  const int32_t held = tmq_gl_BuildingBufferCount(s->buildings);
  FreeSceneBuildings(s);
  if (plat::journal_active())
    plat::journal_event("gl_buildings_released", "\"buffers\":" + std::to_string(held) + ",\"left\":" +
                                                     std::to_string(tmq_gl_BuildingBufferCount(s->buildings)));
}

constexpr uint32_t kAllArrays = (1u << kGlSceneRecordArrays) - 1;
constexpr uint32_t kMapDataArrays = 1u << kRoadsArray | 1u << kAreasArray | 1u << kPlusArray;
constexpr uint32_t kReceivedDataArrays = 1u << kLiveArray;

uint32_t ArrayGroup(int array) {
  constexpr uint32_t kGroups[kGlSceneRecordArrays] = {kGlGroupRoads, kGlGroupAreas, kGlGroupLive, kGlGroupPlus};
  return kGroups[array];
}

// Deletes the meshes of the record arrays the mask names (bit a: array a),
// with the builds of their groups that are done but not taken over yet: they
// were made from what the records held. A build running on a worker finishes
// first; one still posted builds from the data as it is when it runs.
void DropLayerRecords(TmqGlMapScene* s, uint32_t arrays) {
  if (HasWorkers(s)) WaitForWorkerBuilds(s);
  uint32_t groups = 0;
  for (int a = 0; a < kGlSceneRecordArrays; ++a) {
    if ((arrays & (1u << a)) == 0) continue;
    groups |= ArrayGroup(a);
    if (s->records[a] != nullptr) tmq_gl_DeleteLayerBuffers(ContextOf(s), s->records[a], s->recordCounts[a]);
  }
  Lock(s);
  for (int i = 0; i < kGlLayerRequests; ++i) {
    TmqGlLayerRequest& q = s->passes.requests[i];
    const uint32_t group = (q.state >> kGlRequestKindShift) & kGlRequestKindMask;
    if ((q.state & kGlRequestStateMask) != kGlRequestDone || (group & groups) == 0) continue;
    std::free(q.block);
    q = TmqGlLayerRequest{};
    s->requestCopies[i].record.poolBlock = nullptr;
  }
  Unlock(s);
}

// Deletes the textures of the raster tiles the mask names (bit i: texture i),
// drawn from the data and palette they had: the frame draws them again.
void DropTilePictures(TmqGlMapScene* s, uint32_t textures) {
  TmqGlContext* c = ContextOf(s);
  for (TmqGlRasterTile& tile : s->tiles.items)
    for (int i = 0; i < 3; ++i) {
      if ((textures & (1u << i)) == 0) continue;
      if (tile.textures[i].handle != 0 && c != nullptr) tmq_gl_DeleteTexture(c, &tile.textures[i].handle);
      tile.SetState(i, kGlTileNone);
    }
}

// The style-source records of the drawing rules: a line batch names the
// rule's line style and its outline as both pairs of style ids.
void RefreshRuleSources(TmqGlMapScene* s) {
  const TmqStyleTables* t = s->renderer != nullptr ? s->renderer->style : nullptr;
  const int32_t count = t != nullptr ? t->ruleCount : 0;
  if (t == s->ruleSourcesOf && static_cast<int32_t>(s->ruleSources.size()) == count) return;
  // Builds on the workers read the records: they finish first. Batches of the
  // old tables point at the old records: every mesh is built again.
  if (!s->ruleSources.empty()) DropLayerRecords(s, kAllArrays);
  s->ruleSources.assign(static_cast<size_t>(std::max(count, 0)), TmqGlStyleSource{});
  for (int32_t i = 0; i < count; ++i) {
    const TmqDrawRule& rule = t->rules[i];
    s->ruleSources[static_cast<size_t>(i)] =
        TmqGlStyleSource{0, {rule.lineStyle, rule.outlineStyle, rule.lineStyle, rule.outlineStyle}};
  }
  s->ruleSourcesOf = t;
  s->builders.ruleSources = s->ruleSources.data();
  s->builders.ruleSourceCount = count;
}

bool SameRecord(const TmqGlLayerRequest& q, const TmqGlLayer& record) {
  return q.state != 0 && q.key == record.key && q.scale == record.scale && q.resolution == record.resolutionX;
}

// The answer of a build into its request: done (with the mesh when it has
// geometry), or free again when the data is not there yet.
void FinishBuild(TmqGlMapScene* s, int index, int built) {
  TmqGlLayerRequest& q = s->passes.requests[index];
  TmqGlRequestCopy& copy = s->requestCopies[index];
  TmqTileContext* c = s->renderer->context;
  const uint32_t group = (q.state >> kGlRequestKindShift) & kGlRequestKindMask;
  if (built == TMQ_GL_BUILD_PENDING || built == TMQ_GL_BUILD_OFFLINE) {
    // Asked again once the data may be there.
    tmq_gl_FreeLayerBlock(&copy.record);
    q = TmqGlLayerRequest{};
    s->dataMissing.store(1, std::memory_order_relaxed);
    return;
  }
  q.state = kGlRequestDone | (group << kGlRequestKindShift);
  q.prepared = &copy.record;
  q.hasPrepared = built == 0 && (copy.record.state & kGlLayerHasGeometry) != 0 ? 1 : 0;
  if (q.hasPrepared == 0) tmq_gl_FreeLayerBlock(&copy.record);
  q.block = copy.record.poolBlock;
  q.blockSize = copy.record.poolSize;
  q.stamp = c != nullptr ? static_cast<uint32_t>(c->clock) : 0u;
}

// The drawer's request for a wanted record that is not ready: the record is
// copied into a free request and built; the layer pass takes the result over
// in a later frame.
void RequestBuild(TmqEngine* engine, TmqGlLayer* record, uint32_t group) {
  TmqGlMapScene* s = tmq_gl_MapSceneOf(engine);
  if (s == nullptr || record == nullptr || s->renderer == nullptr) return;
  TmqGlLayerPasses& p = s->passes;
  int free = -1;
  bool asked = false;
  Lock(s);
  for (int i = 0; i < kGlLayerRequests && !asked; ++i) {
    asked = SameRecord(p.requests[i], *record);
    if (p.requests[i].state == 0 && free < 0) free = i;
  }
  Unlock(s);
  if (asked || free < 0) return;
  RefreshRuleSources(s);
  TmqGlRequestCopy& copy = s->requestCopies[free];
  copy.record.batches = copy.batches;
  copy.record.SetBatchCapacity(kGlWorkerBatches);
  tmq_gl_CopyLayerRecord(&copy.record, record);
  copy.record.poolBlock = nullptr;
  // The worker builds from the view as it is now: the frame rewrites the window's own.
  const int32_t window = s->renderer->mainWindow;
  if (window < 0 || window >= kMapWindowCount || s->renderer->windows[window].view == nullptr) return;
  copy.window = window;
  copy.view = *s->renderer->windows[window].view;
  TmqGlLayerRequest& q = p.requests[free];
  TmqTileContext* c = s->renderer->context;
  TmqGlLayerRequest posted{};
  posted.key = record->key;
  posted.scale = record->scale;
  posted.resolution = record->resolutionX;
  posted.state = kRequestPosted | (group << kGlRequestKindShift);
  if (HasWorkers(s)) {
    // A tile worker builds it: posted under the lock, the workers woken.
    Lock(s);
    q = posted;
    Unlock(s);
    s->renderer->services.setEvent(c->workEvent);
    return;
  }
  q = posted;
  q.state = (q.state & ~kGlRequestStateMask) | kRequestBuilding;
  FinishBuild(s, free, tmq_gl_BuildLayerOnWorker(engine, &copy.record, window, &s->builders, &copy.view));
}

// One posted build on a tile worker: the request is taken under the lock,
// built on its own copy without the lock, and marked done under the lock.
// A queued building block goes first.
int WorkerBuild(TmqTileRenderer* renderer) {
  TmqTileContext* c = renderer != nullptr ? renderer->context : nullptr;
  if (c == nullptr || c->lock1 == nullptr) return 0;
  renderer->services.enterLock(c->lock1);
  auto* s = static_cast<TmqGlMapScene*>(renderer->glScene.scene);
  const bool block = s != nullptr && tmq_gl_TakeBlockRequestLocked(&s->buildings.blocks.pipeline);
  int taken = -1;
  for (int i = 0; s != nullptr && !block && i < kGlLayerRequests && taken < 0; ++i) {
    TmqGlLayerRequest& q = s->passes.requests[i];
    if ((q.state & kGlRequestStateMask) != kRequestPosted) continue;
    q.state = (q.state & ~kGlRequestStateMask) | kRequestBuilding;
    taken = i;
  }
  renderer->services.leaveLock(c->lock1);
  if (block) {
    tmq_gl_RunTakenBuildingBlock(s->engine, &s->buildings.blocks);
    return 1;
  }
  if (taken < 0) return 0;
  TmqGlRequestCopy& copy = s->requestCopies[taken];
  const int built = tmq_gl_BuildLayerOnWorker(s->engine, &copy.record, copy.window, &s->builders, &copy.view);
  Lock(s);
  FinishBuild(s, taken, built);
  Unlock(s);
  return 1;
}

void WakeWorkers(void* handle) {
  auto* s = Scene(handle);
  TmqTileContext* c = s->renderer != nullptr ? s->renderer->context : nullptr;
  if (c != nullptr && c->workEvent != nullptr && s->renderer->services.setEvent != nullptr)
    s->renderer->services.setEvent(c->workEvent);
}

// With tile workers the buildings are extruded into blocks on them.
void StartBlocksWithWorkers(TmqGlMapScene* s) {
  if (!s->buildings.blocks.started && HasWorkers(s))
    tmq_gl_StartBuildingBlocks(&s->buildings.blocks, s, &Lock, &Unlock, &WakeWorkers, nullptr);
}

// The frame driver's building step: the main window's tilted view gets its
// buildings (a failure leaves them out of the frame).
int DrawSceneBuildings(TmqEngine* engine) {
  TmqGlMapScene* s = tmq_gl_MapSceneOf(engine);
  if (s == nullptr || s->renderer == nullptr) return 0;
  StartBlocksWithWorkers(s);
  tmq_gl_DrawBuildingLayer(engine, &s->buildings, s->renderer->mainWindow);
  return 0;
}

// The frame driver's last layer step: with a building source chosen (the
// 3-D city does not draw the buildings), the building blocks of the tilted
// view with the landmarks among them.
constexpr int kNoBuildingSource = 1;  // the step left the buildings to the building layer
int BuildingModelsStep(TmqEngine* engine, int32_t window) {
  TmqGlMapScene* s = tmq_gl_MapSceneOf(engine);
  const TmqGlState* state = tmq_gl_StateOf(engine);
  if (s == nullptr || s->renderer == nullptr || state == nullptr) return 0;
  if ((state->control.options & kGlOptBuildingSourceMask) == 0) return kNoBuildingSource;
  StartBlocksWithWorkers(s);
  if (s->buildings.city == nullptr) s->buildings.city = std::make_unique<TmqGlCity>();
  return tmq_gl_DrawBuildingModels(engine, &s->buildings.blocks, s->buildings.city.get(), window);
}

// The composed map's city pass, as the 3-D layer hook runs it where the 3-D
// data is ready: with building source 1 in a window of render kind 0 it
// stands the tilted view's footprints up as prisms, in place of the building
// blocks. False when the step does not apply.
bool ComposedCityStep(TmqEngine* engine, TmqGlMapScene* s, int32_t window) {
  const TmqGlState* state = tmq_gl_StateOf(engine);
  const TmqMapWindow& w = s->renderer->windows[window];
  if (state == nullptr || ((state->control.options & kGlOptBuildingSourceMask) >> 8) != 1 || w.RenderKind() != 0 ||
      w.view == nullptr || w.view->Kind() != kViewKindPerspective)
    return false;
  const int32_t readiness = tmq_dal_get_3d_info(0, 0);
  if (readiness < kGlCityReadyLevel) return false;
  if (s->buildings.city == nullptr) s->buildings.city = std::make_unique<TmqGlCity>();
  TmqGlCity* city = s->buildings.city.get();
  city->readiness = readiness;
  city->cityDrawn = true;
  if (tmq_gl_Render3DCity(engine, city, window) > 0) tmq_gl_AddBuildPoiToDynaText(engine, w.view, city);
  tmq_gl_JournalCity(city);
  return true;
}

int DrawSceneBuildingModels(TmqEngine* engine, int32_t window) {
  const int rc = BuildingModelsStep(engine, window);
  return rc == kNoBuildingSource ? 0 : rc;
}

// The frame driver's square step before the layers: the ground square models
// of the view.
constexpr int32_t kGlSquaresStencilRef = 24;
int DrawSceneSquares(TmqEngine* engine, TmqTileView* view, int32_t stencilRef) {
  TmqGlMapScene* s = tmq_gl_MapSceneOf(engine);
  if (s == nullptr) return 0;
  if (s->buildings.city == nullptr) s->buildings.city = std::make_unique<TmqGlCity>();
  tmq_gl_DrawCitySquares(engine, s->buildings.city.get(), view, stencilRef);
  return 0;
}

TmqGlImageSlot* StyleTexture(TmqEngine* engine, TmqTileRenderer* renderer, const void* style, int32_t styleOrClass,
                             uint32_t flags) {
  return tmq_gl_PrepareStyleTexture(engine, renderer, style, styleOrClass, flags);
}

// The square texture of a point quad's symbol: the batch's class entry gives
// the symbol and its side (no side, no texture). The variant flags do not
// change the image, so one texture serves every group.
constexpr uint32_t kSymbolSideMask = 0x1FF;
constexpr int kSymbolHeightShift = 9;
TmqGlImageSlot* SymbolTexture(TmqEngine* engine, TmqTileRenderer* renderer, const void* entry, uint32_t) {
  const auto* c = static_cast<const TmqClassRecord*>(entry);
  if (c == nullptr || c->fixedSize <= 0) return nullptr;
  const uint32_t side = static_cast<uint32_t>(c->fixedSize) & kSymbolSideMask;
  const uint32_t request[3] = {c->classValue, static_cast<uint32_t>(c->fixedValue), side | side << kSymbolHeightShift};
  return tmq_gl_PrepareSymbolTexture(engine, renderer, request, c->fixedValue);
}

// A view the software render mode drew: the journal hears that the software
// renderer drew the map.
void JournalSoftwareFrame(TmqEngine* engine, const TmqMapWindow* window) {
  if (window != nullptr) tmq_gl_JournalMapRenderer(engine, *window, false, false);
}

// A window's screen point through GL: the scene's view record, or the camera
// of the GL window's view.
int ScreenToMap(TmqEngine* engine, const TmqTileView* view, bool scene, int32_t sx, int32_t sy, int32_t* x,
                int32_t* y) {
  if (!scene) return tmq_gl_WindowScreenToMap(engine, view, sx, sy, x, y);
  const TmqGlMapScene* s = tmq_gl_MapSceneOf(engine);
  if (s == nullptr) return TMQ_GL_VIEW_INVALID;
  return tmq_gl_ScreenToMap(static_cast<float>(sx), static_cast<float>(sy), x, y, &s->view);
}

}  // namespace

const TmqGlSceneOps kGlMapSceneOps = {&StyleTexture, nullptr,      &SymbolTexture,
                                      &RequestBuild, &WorkerBuild, &tmq_gl_LineFeatureOfQuery};

TmqGlMapScene* tmq_gl_MapSceneOf(const TmqEngine* engine) {
  TmqGlSceneParts* parts = tmq_gl_SceneOf(engine);
  auto* scene = parts != nullptr ? static_cast<TmqGlMapScene*>(parts->services.scene) : nullptr;
  return scene != nullptr && &scene->parts == parts ? scene : nullptr;
}

void tmq_gl_PrepareLayerPasses(TmqGlMapScene* scene) {
  if (scene == nullptr || scene->renderer == nullptr) return;
  TmqGlLayerPasses& p = scene->passes;
  const TmqGlState* s = tmq_gl_StateOf(scene->engine);
  const TmqTileContext* c = scene->renderer->context;
  p.lockHandle = scene;
  p.scaleWord = scene->renderer->glScene.layerScaleWord;
  p.farScaleThreshold = 0;
  p.now = c != nullptr ? static_cast<uint32_t>(c->clock) : 0u;
  p.clockOffset = c != nullptr ? c->clockOffset : 0;
  // The cached meshes are drawn from buffer objects in the buffer-object render mode.
  scene->parts.bufferObjectMode = (scene->renderer->renderMode & 3u) == 2 ? 1 : 0;
  // A build found its data missing: the frame waits before it asks again.
  if (scene->dataMissing.exchange(0, std::memory_order_relaxed) != 0 && c != nullptr)
    scene->renderer->context->flags |= kFrameDataMissing;
  if (s != nullptr) {
    p.viewScale = s->display.mapScale;
    p.stencil = (s->control.options & kGlOptStencil) != 0 ? 1 : 0;
    p.perspective = s->display.projectionKind == kPerspectiveProjection ? 1 : 0;
  }
  RefreshRuleSources(scene);
}

void tmq_gl_StartMapScene(TmqEngine* engine, TmqTileRenderer* renderer, TmqGlMapScene* scene) {
  if (scene == nullptr) return;
  scene->engine = engine;
  scene->renderer = renderer;
  TmqGlSceneServices& s = scene->parts.services;
  s.scene = scene;
  s.screenToGround = &ScreenToGround;
  s.triangulatePolygon = &TriangulatePolygon;
  s.unlinkImageSlot = &tmq_gl_UnlinkImageSlot;
  s.setupCamera = &SetupCamera;
  s.cameraDistance = &CameraDistance;
  s.cameraAnchorShift = &CameraAnchorShift;
  s.frameTimeElapsed = &FrameTimeElapsed;
  scene->parts.style = &scene->style;
  if (scene->builders.line == nullptr) scene->builders.line = &tmq_gl_BuildLineFeature;
  if (scene->builders.area == nullptr) scene->builders.area = &tmq_gl_BuildAreaOfWalk;
  if (scene->builders.plus == nullptr) scene->builders.plus = &tmq_gl_BuildPlusOfWalk;
  if (scene->frame.updateTileTextures == nullptr) scene->frame.updateTileTextures = &tmq_gl_UpdateTileTextures;
  if (scene->frame.drawReadyTiles == nullptr) scene->frame.drawReadyTiles = &tmq_gl_DrawReadyTiles;
  // A window of raster tiles keeps the tile squares its camera sees each
  // frame, draws a missing tile on the frame and lays each on the ground.
  if (scene->frame.updateSquares == nullptr) scene->frame.updateSquares = &tmq_gl_UpdateRasterSquares;
  if (scene->frame.loadTileNow == nullptr) scene->frame.loadTileNow = &tmq_gl_LoadRasterTileNow;
  if (scene->frame.tileToScreen == nullptr) scene->frame.tileToScreen = &tmq_gl_RasterTileToScreen;
  // The label steps of the map's own labels.
  TmqGlFrameHooks& h = scene->frame;
  if (h.runLabelPass == nullptr) h.runLabelPass = &tmq_gl_MapLabelPass;
  if (h.collectLabels == nullptr) h.collectLabels = &tmq_gl_CollectMapLabels;
  if (h.labelDrawAll == nullptr) h.labelDrawAll = &tmq_gl_DrawMapLabels;
  if (h.labelDrawPassA == nullptr) h.labelDrawPassA = &tmq_gl_DrawMapPoiLabels;
  if (h.labelDrawPassB == nullptr) h.labelDrawPassB = &tmq_gl_DrawMapLineLabels;
  // What the view's squares ask of the map data (a window drawn with buffer objects).
  if (h.loadViewSquares == nullptr) h.loadViewSquares = &tmq_gl_LoadMapViewSquares;
  if (h.drawRouteLayers == nullptr) h.drawRouteLayers = &tmq_gl_DrawSceneRouteLayers;
  if (h.drawBuildings == nullptr) h.drawBuildings = &DrawSceneBuildings;
  if (h.drawSquares == nullptr) h.drawSquares = &DrawSceneSquares;
  if (h.drawLoadedSquares == nullptr) h.drawLoadedSquares = &DrawSceneBuildingModels;
  if (h.drawRouteBuffers == nullptr) h.drawRouteBuffers = &tmq_gl_DrawSceneRouteBuffers;
  if (h.drawOverlayLayer == nullptr) h.drawOverlayLayer = &tmq_gl_DrawSceneOverlayLayer;
  // Whether the model blocks along the route ahead are there for the vehicle placement.
  if (h.suggestRoutePrepare == nullptr) h.suggestRoutePrepare = &tmq_gl_CheckSceneModelsAhead;
  // The route ribbon of street scales: the vehicle link piece started with the
  // square blocks, the cell blocks, the piece, the square blocks drawn.
  if (h.buildRouteSquareBlocks == nullptr) h.buildRouteSquareBlocks = &tmq_gl_StartSceneRouteBlocks;
  if (h.buildRouteCellBlocks == nullptr) h.buildRouteCellBlocks = &tmq_gl_BuildSceneRouteCellBlocks;
  if (h.buildVehicleLinkPiece == nullptr) h.buildVehicleLinkPiece = &tmq_gl_BuildSceneVehicleLinkPiece;
  if (h.drawRouteSquareBlocks == nullptr) h.drawRouteSquareBlocks = &tmq_gl_DrawSceneRouteSquareBlocks;

  TmqGlLayerPasses& p = scene->passes;
  for (int a = 0; a < kGlSceneRecordArrays; ++a)
    p.arrays[a] =
        TmqGlLayerArray{reinterpret_cast<uint8_t*>(scene->records[a]), static_cast<int32_t>(sizeof(TmqGlLayer)),
                        scene->records[a] != nullptr ? scene->recordCounts[a] : 0};
  p.layerC = scene->records[kLiveArray] != nullptr ? 1 : 0;
  TmqGlLayerServices& l = p.services;
  l.scene = scene;
  l.listCells = &ListCells;
  l.roadDataReady = &RoadDataReady;
  l.refreshRecords = &RefreshRecords;
  l.clearRecord = &ClearRecord;
  l.copyRecord = &CopyRecord;
  l.uploadRecord = &UploadRecord;
  l.deleteBuffers = &DeleteBuffers;
  l.drawBand = &DrawBand;
  l.drawRouteBand = &tmq_gl_DrawSceneRouteBand;
  l.freeBlock = &FreeBlock;
  l.lock = &Lock;
  l.unlock = &Unlock;
  l.freeBuildingBuffers = &ReleaseSceneBuildings;
  p.lockHandle = scene;
  scene->parts.passes = &p;

  if (scene->roadLabels.arena == nullptr) {
    scene->roadLabelArena.assign(static_cast<size_t>(kGlRoadLabelArenaBytes), 0);
    scene->roadLabels.arena = scene->roadLabelArena.data();
  }

  tmq_gl_AttachScene(engine, &scene->parts);
  // The renderer's route-revision hook revises the vehicle through the scene's route.
  if (TmqGlState* s = tmq_gl_StateOf(engine)) s->revisionQuery = &tmq_gl_SceneRevisionQuery;
  if (renderer != nullptr) {
    renderer->glScene.roadLabels = &scene->roadLabels;
    renderer->glScene.ops = &kGlMapSceneOps;
    renderer->glHooks.render3DLayer = &tmq_gl_Render3DLayer;
    renderer->glHooks.softwareFrame = &JournalSoftwareFrame;
    renderer->glHooks.renderFrame = &tmq_gl_RenderFrame;
    renderer->glHooks.screenToMap = &ScreenToMap;
    renderer->glHooks.engine = engine;
    Lock(scene);
    renderer->glScene.scene = scene;
    Unlock(scene);
  }
}

void tmq_gl_StopMapScene(TmqEngine* engine, TmqTileRenderer* renderer, TmqGlMapScene* scene) {
  // The label, route and building buffers go while the GL context is there.
  if (scene != nullptr) tmq_gl_ReleaseSceneRoute(&scene->route, tmq_gl_ContextOf(engine));
  if (scene != nullptr) tmq_gl_FreeBuildingBuffers(tmq_gl_ContextOf(engine), &scene->buildings);
  if (scene != nullptr && tmq_gl_SceneOf(engine) == &scene->parts) tmq_gl_FreeAllMeshGroups(engine);
  if (scene != nullptr && scene->labels != nullptr) {
    tmq_gl_ReleaseMapLabels(scene->labels.get());
    scene->labels.reset();
  }
  if (renderer != nullptr && scene != nullptr && renderer->glScene.scene == scene) {
    // A worker that has taken a request finishes it before the scene goes;
    // a block not yet taken is dropped.
    Lock(scene);
    renderer->glScene.scene = nullptr;
    Unlock(scene);
    tmq_gl_CancelBuildingBlocks(&scene->buildings.blocks);
    WaitForWorkerBuilds(scene);
  }
  if (renderer != nullptr && scene != nullptr && renderer->glScene.roadLabels == &scene->roadLabels)
    renderer->glScene.roadLabels = nullptr;
  if (scene != nullptr && tmq_gl_SceneOf(engine) == &scene->parts) {
    tmq_gl_AttachScene(engine, nullptr);
    if (TmqGlState* s = tmq_gl_StateOf(engine); s != nullptr && s->revisionQuery == &tmq_gl_SceneRevisionQuery)
      s->revisionQuery = nullptr;
  }
  if (renderer != nullptr && renderer->glScene.ops == &kGlMapSceneOps) renderer->glScene.ops = nullptr;
  if (renderer != nullptr && renderer->glHooks.render3DLayer == &tmq_gl_Render3DLayer)
    renderer->glHooks.render3DLayer = nullptr;
  if (renderer != nullptr && renderer->glHooks.softwareFrame == &JournalSoftwareFrame)
    renderer->glHooks.softwareFrame = nullptr;
  if (renderer != nullptr && renderer->glHooks.screenToMap == &ScreenToMap) renderer->glHooks.screenToMap = nullptr;
  if (renderer != nullptr && renderer->glHooks.renderFrame == &tmq_gl_RenderFrame) {
    renderer->glHooks.renderFrame = nullptr;
    renderer->glHooks.engine = nullptr;
  }
}

TmqGlMapScene* tmq_gl_CreateMapScene(TmqEngine* engine) {
  if (engine == nullptr || engine->glContext == nullptr || engine->rendererRecord == nullptr ||
      tmq_gl_SceneOf(engine) != nullptr)
    return nullptr;
  auto* renderer = static_cast<TmqTileRenderer*>(engine->rendererRecord);
  auto* scene = new (std::nothrow) TmqGlMapScene();
  if (scene == nullptr) return nullptr;
  const bool plus = renderer->glScene.layerScaleWord > kGlPlusLayersAbove;
  for (int a = 0; a < kGlSceneRecordArrays; ++a) {
    if (a == kPlusArray && !plus) continue;
    const int32_t n = kRecordsPerArray[a], k = kBatchesPerRecord[a];
    scene->ownRecords[a].assign(static_cast<size_t>(n), TmqGlLayer{});
    scene->ownBatches[a].assign(static_cast<size_t>(n) * k, TmqGlLayerBatch{});
    for (int32_t i = 0; i < n; ++i) {
      TmqGlLayer& r = scene->ownRecords[a][static_cast<size_t>(i)];
      r.batches = &scene->ownBatches[a][static_cast<size_t>(i) * k];
      r.SetBatchCapacity(k);
    }
    scene->records[a] = scene->ownRecords[a].data();
    scene->recordCounts[a] = n;
  }
  scene->batchVertices.resize(kDefaultBatchVertices);
  scene->batchIndices.resize(kDefaultBatchIndices);
  scene->parts.batch.vertices = scene->batchVertices.data();
  scene->parts.batch.indices = scene->batchIndices.data();
  scene->parts.batch.count = static_cast<uint32_t>(kDefaultBatchVertices) << kGlBatchCapacityShift;
  scene->parts.batch.indexCapacity = kDefaultBatchIndices;
  scene->meshGroups.reset(new (std::nothrow) TmqGlMeshGroupTable());
  scene->parts.groups = scene->meshGroups.get();
  tmq_gl_StartMapScene(engine, renderer, scene);
  renderer->glScene.ownScene = scene;
  return scene;
}

void tmq_gl_DestroyMapScene(TmqEngine* engine) {
  auto* renderer = engine != nullptr ? static_cast<TmqTileRenderer*>(engine->rendererRecord) : nullptr;
  if (renderer == nullptr || renderer->glScene.ownScene == nullptr) return;
  auto* scene = static_cast<TmqGlMapScene*>(renderer->glScene.ownScene);
  renderer->glScene.ownScene = nullptr;
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  for (int a = 0; a < kGlSceneRecordArrays; ++a)
    if (scene->records[a] != nullptr && c != nullptr)
      tmq_gl_DeleteLayerBuffers(c, scene->records[a], scene->recordCounts[a]);
  // The stop waits for a build still running on a worker: its block is in
  // its request only once the stop has returned.
  tmq_gl_StopMapScene(engine, scene->renderer, scene);
  for (TmqGlLayerRequest& q : scene->passes.requests)
    if (q.block != nullptr) std::free(q.block);
  delete scene;
}

namespace {

constexpr uint32_t kRedrawNowMs = 1, kRedrawDataMissingMs = 2000;

// The view's layers are not all in GL yet: a build is out or done but not
// taken over, a build found its data missing, or a wanted record (a cell of
// the view) has no mesh yet.
bool ViewIncomplete(const TmqGlMapScene& scene) {
  if (scene.dataMissing.load(std::memory_order_relaxed) != 0) return true;
  for (const TmqGlLayerRequest& q : scene.passes.requests)
    if (q.state != 0) return true;
  if (tmq_gl_BuildingBlocksPending(scene.buildings.blocks)) return true;
  for (int a = 0; a < kGlSceneRecordArrays; ++a)
    for (int32_t i = 0; scene.records[a] != nullptr && i < scene.recordCounts[a]; ++i) {
      const TmqGlLayer& l = scene.records[a][i];
      if (l.key != 0 && (l.state & kGlLayerWanted) != 0 && (l.state & kGlLayerReady) == 0) return true;
    }
  return false;
}

// A scripted run hears which cells' meshes an incomplete frame waits for,
// whenever they change: a journey checks that the software frame stands in
// only while meshes of cells new to the view are built.
void JournalMeshesBuilt(TmqGlMapScene& scene) {
  if (!plat::journal_active()) return;
  std::string cells;
  for (int a = 0; a < kGlSceneRecordArrays; ++a)
    for (int32_t i = 0; scene.records[a] != nullptr && i < scene.recordCounts[a]; ++i) {
      const TmqGlLayer& l = scene.records[a][i];
      if (l.key == 0 || (l.state & kGlLayerWanted) == 0 || (l.state & kGlLayerReady) != 0) continue;
      cells += (cells.empty() ? "" : ",") + std::to_string(l.key);
    }
  const TmqGlState* s = tmq_gl_StateOf(scene.engine);
  const std::string entry =
      "\"cells\":[" + cells + "],\"scale\":" + std::to_string(s != nullptr ? s->display.mapScale : 0) +
      ",\"tilted\":" + (s != nullptr && s->display.projectionKind == kPerspectiveProjection ? "true" : "false") +
      ",\"data_missing\":" + (scene.dataMissing.load(std::memory_order_relaxed) != 0 ? "true" : "false") +
      ",\"blocks\":" + (tmq_gl_BuildingBlocksPending(scene.buildings.blocks) ? "true" : "false");
  if (entry == scene.meshesJournalled) return;
  scene.meshesJournalled = entry;
  plat::journal_event("gl_meshes_building", entry);
}

// The host's redraw timer of the GL map: stopped when a frame starts, armed
// again while the frame left work for a later one.
void StopRedrawTimer(TmqGlMapScene& scene) {
  if (scene.redrawTimer == 0) return;
  if (scene.frame.killRedrawTimer != nullptr)
    scene.frame.killRedrawTimer(scene.frame.host, scene.redrawTimer, kGlRedrawTimerId);
  scene.redrawTimer = 0;
}

void ArmRedrawTimer(TmqGlMapScene& scene, uint32_t periodMs) {
  if (scene.frame.setRedrawTimer != nullptr)
    scene.redrawTimer = scene.frame.setRedrawTimer(scene.frame.host, kGlRedrawTimerId, periodMs);
}

}  // namespace

namespace {

// The layer records of the scene whose meshes are in GL buffers.
int32_t UploadedRecords(const TmqGlMapScene& scene) {
  int32_t n = 0;
  for (int a = 0; a < kGlSceneRecordArrays; ++a)
    for (int32_t i = 0; scene.records[a] != nullptr && i < scene.recordCounts[a]; ++i)
      n += scene.records[a][i].vertexBuffer != 0 ? 1 : 0;
  return n;
}

// The map layers of the window into the GL picture: 0 when the picture is
// the whole map of the view, kGlMapSceneNotReady while meshes are to come,
// else the first error.
int DrawMapLayers(TmqEngine* engine, TmqGlMapScene* scene, int32_t index) {
  TmqTileContext* c = scene->renderer->context;
  StopRedrawTimer(*scene);
  const int begun = tmq_gl_BeginComposedWindowView(engine, index, true);
  if (begun != 0) return begun;
  tmq_gl_BeginWindowFrame(engine);
  // The layer passes take finished meshes over within this frame's budget.
  if (c != nullptr) {
    c->frameStart = tmq_port_GetTickCount();
    c->flags &= ~kFrameLatch;
  }
  scene->ownFrameStart = tmq_port_GetTickCount();
  scene->ownBudgetSpent = 0;
  scene->cellsWithoutRecord = 0;
  const bool missing = scene->dataMissing.load(std::memory_order_relaxed) != 0;
  DrawSceneSquares(engine, scene->renderer->windows[index].view, kGlSquaresStencilRef);
  tmq_gl_PrepareLayerPasses(scene);
  int rc = tmq_gl_DrawAreaLayerPass(engine, index);
  if (rc == 0) rc = tmq_gl_DrawRoadLayerPass(engine, index);
  if (rc == 0) rc = tmq_gl_DrawTopLayerPass(engine, index);
  if (rc != 0) return rc;
  // A tilted view's buildings stand on its ground (a failure leaves them
  // out): the composed map's city pass for building source 1, the building
  // blocks for another building source, else the building layer.
  if (!ComposedCityStep(engine, scene, index) && BuildingModelsStep(engine, index) == kNoBuildingSource) {
    StartBlocksWithWorkers(scene);
    tmq_gl_DrawBuildingLayer(engine, &scene->buildings, index);
  }
  // The view has more cells than the scene holds meshes of: the GL picture
  // would lack some of them for good, and the frame draws the map itself.
  if (scene->cellsWithoutRecord != 0) return kGlMapSceneNotReady;
  // A picture with some of the view's meshes still to come is not shown: the
  // frame draws the map itself, and the redraw timer brings the next GL frame
  // at once, or after a while when a build found its data missing.
  if (ViewIncomplete(*scene)) {
    JournalMeshesBuilt(*scene);
    const bool waitForData = missing || scene->dataMissing.load(std::memory_order_relaxed) != 0;
    ArmRedrawTimer(*scene, waitForData ? kRedrawDataMissingMs : kRedrawNowMs);
    return kGlMapSceneNotReady;
  }
  scene->meshesJournalled.clear();
  // A view without any mesh (no cells of the drawn kinds at this scale) would
  // show the bare ground: the frame draws the map itself.
  return UploadedRecords(*scene) != 0 ? 0 : kGlMapSceneNotReady;
}

}  // namespace

bool tmq_gl_MapSceneWhole(TmqEngine* engine) {
  const TmqGlMapScene* scene = tmq_gl_MapSceneOf(engine);
  return scene != nullptr && scene->cellsWithoutRecord == 0 && !ViewIncomplete(*scene) && UploadedRecords(*scene) != 0;
}

// A scripted run hears which renderer drew the map, and through which path,
// whenever that changes.
void tmq_gl_JournalMapRenderer(TmqEngine* engine, const TmqMapWindow& window, bool gl, bool windowPath) {
  TmqGlMapScene* scene = tmq_gl_MapSceneOf(engine);
  if (scene == nullptr || !plat::journal_active()) return;
  // The software frame stood in: the next whole GL window frame is heard again.
  if (!gl) scene->wholeJournalled = scene->labelsJournalled = 0;
  const bool threeD = window.view != nullptr && window.view->Kind() == kViewKindPerspective;
  // A GL window frame of raster tiles draws the view from its tiles, not from buffer objects.
  const bool tiles = gl && windowPath && window.RenderKind() == 1;
  const uint8_t now =
      static_cast<uint8_t>(1 | (gl ? 2 : 0) | (threeD ? 4 : 0) | (windowPath ? 8 : 0) | (tiles ? 16 : 0));
  if (scene->journalled == now) return;
  scene->journalled = now;
  std::string entry = std::string("\"renderer\":") + (gl ? "\"gl\"" : "\"software\"") +
                      ",\"view\":" + (threeD ? "\"3d\"" : "\"flat\"") +
                      ",\"frame\":" + (windowPath ? "\"window\"" : "\"composed\"");
  if (gl && windowPath) entry += std::string(",\"path\":") + (tiles ? "\"raster_tiles\"" : "\"buffer_objects\"");
  if (tiles) {
    int inView = 0;
    for (int16_t i = 0; i < scene->tiles.count && i < kGlRasterTiles; ++i)
      inView += (scene->tiles.items[i].flags & kGlTileInUse) != 0 ? 1 : 0;
    entry += ",\"tiles\":" + std::to_string(inView);
  }
  plat::journal_event("map_renderer", entry);
}

void tmq_gl_JournalWholeFrame(TmqEngine* engine, const TmqMapWindow& window, bool whole, bool labelsPlaced) {
  TmqGlMapScene* scene = tmq_gl_MapSceneOf(engine);
  if (scene == nullptr || !plat::journal_active()) return;
  if (!whole || window.view == nullptr) {
    scene->wholeJournalled = scene->labelsJournalled = 0;
    return;
  }
  const bool threeD = window.view->Kind() == kViewKindPerspective;
  const bool tiles = window.RenderKind() == 1;
  const int64_t now = (int64_t{window.view->scale} << 19) | (int64_t{static_cast<uint16_t>(window.view->rotation)} << 3) |
                      (tiles ? 4 : 0) | (threeD ? 2 : 0) | 1;
  const bool wholeHeard = scene->wholeJournalled == now;
  const bool labelsHeard = !labelsPlaced || scene->labelsJournalled == now;
  if (wholeHeard && labelsHeard) return;
  const std::string entry = std::string("\"view\":") + (threeD ? "\"3d\"" : "\"flat\"") +
                            ",\"path\":" + (tiles ? "\"raster_tiles\"" : "\"buffer_objects\"") +
                            ",\"scale\":" + std::to_string(window.view->scale) +
                            ",\"rotation\":" + std::to_string(window.view->rotation);
  if (!wholeHeard) plat::journal_event("gl_frame_whole", entry);
  if (!labelsHeard) plat::journal_event("gl_labels_placed", entry);
  scene->wholeJournalled = now;
  if (labelsPlaced) scene->labelsJournalled = now;
}

int tmq_gl_Render3DLayer(TmqEngine* engine, const TmqGlDisplayParams*, TmqMapWindow* window) {
  TmqGlMapScene* scene = tmq_gl_MapSceneOf(engine);
  if (scene == nullptr || scene->renderer == nullptr || window == nullptr) return TMQ_GL_MISSING;
  TmqTileRenderer* r = scene->renderer;
  const ptrdiff_t index = window - r->windows;
  if (index < 0 || index >= kMapWindowCount) return TMQ_GL_OUT_OF_RANGE;
  const int rc = DrawMapLayers(engine, scene, static_cast<int32_t>(index));
  tmq_gl_JournalMapRenderer(engine, *window, rc == 0, false);
  if (rc == 0) tmq_gl_JournalPlusPoints(engine, *window);
  return rc;
}

void tmq_gl_ReleaseMapSceneData(TmqEngine* engine, uint32_t mask) {
  TmqGlMapScene* s = tmq_gl_MapSceneOf(engine);
  if (s == nullptr || s->renderer == nullptr) return;
  uint32_t arrays = 0;
  if ((mask & kGlDirtyMapData) != 0) arrays |= kMapDataArrays;
  if ((mask & kGlDirtyReceivedData) != 0) arrays |= kReceivedDataArrays;
  if (arrays != 0) DropLayerRecords(s, arrays);
  // The tiles' first and third pictures are the map data's, the second the received data's.
  const uint32_t tilePictures =
      ((mask & kGlDirtyMapData) != 0 ? 0b111u : 0u) | ((mask & kGlDirtyReceivedData) != 0 ? 0b010u : 0u);
  if (tilePictures != 0) DropTilePictures(s, tilePictures);
  if ((mask & kGlDirtyMapData) != 0) {
    // The buildings and the road names of the cells come from the map data
    // as well: a block still on a worker finishes before its slot goes.
    FreeSceneBuildings(s);
    for (TmqGlRoadLabelCell& cell : s->roadLabels.cells) cell = TmqGlRoadLabelCell{};
    // The labels keep the names, colours and textures they were made with, and
    // a kept label refuses a new one in its place: they go with the data, and
    // with the look (a day/night switch or new style files mark everything
    // dirty), so the next frame places them again.
    if (s->labels != nullptr) tmq_gl_ReleaseMapLabels(s->labels.get());
  }
  if ((mask & kGlDirtyRoute) != 0) tmq_gl_FreeCellBufferSlots(tmq_gl_ContextOf(engine), &s->route.blocks);
}
