/*
 * Shows extruded buildings in perspective views, one block per map cell, from a fixed set of slots
 * that own GL buffers. Each frame matches the slots to the cells in view, adopts at most one
 * finished build, queues a slot that still lacks geometry and draws the others. The worker's side
 * queries the cell's building areas and extrudes each into the pipeline's shared arrays, touching
 * no GL state. Two slot flags steer it: wanted means the cell is in view, geometry means a build
 * was adopted, even one that gave no vertices.
 */
#include "tile/ogl/scene/gl_building_blocks.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "core/core_block.h"
#include "dal/data_path.h"
#include "platform/script.h"
#include "tile/draw/draw.h"
#include "tile/draw/feature_records.h"
#include "tile/ogl/core/gl_buffers.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/layers/layer_passes.h"
#include "tile/ogl/model/model_drawing.h"
#include "tile/ogl/scene/gl_buildings.h"
#include "tile/ogl/scene/gl_city.h"
#include "tile/ogl/scene/gl_frame_driver.h"
#include "tile/ogl/scene/layer_drawer.h"
#include "tile/render/frame_context.h"
#include "tile/renderer.h"
#include "tile/view/view.h"
#include "util/geo_types.h"

namespace {

constexpr char kSourceFile[] = "tmq_tile_oglbuilding";
constexpr char kFunction[] = "undefine __FUNCTION__";
constexpr int32_t kStaticUsage = 1;
constexpr uint32_t kLequal = 0x0203;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
constexpr int32_t kFootprintRoom = kTmqFootprintPoints + 4 * kMaxFeaturePoints;

TmqTileRenderer* RendererOf(const TmqEngine* engine) {
  return engine != nullptr ? static_cast<TmqTileRenderer*>(engine->rendererRecord) : nullptr;
}

// ---- The worker's build of one cell ----
struct CellBuild {
  // State of one build, reached by the query through userData and by the extrusion through
  // env.context. The footprint buffer is reused for each record.
  TmqGlBlockRequest* request;
  TmqBlockGeometry* geometry;
  TmqBlockExtrusionEnv env;
  const TmqDalCell* cell = nullptr;
  uint8_t footprint[kFootprintRoom] = {};
};

void DecodePoint(void* context, uint16_t u, uint16_t v, int32_t* x, int32_t* y) {
  // The cell is null until OnBlockBuilding sets it, so this may run only from an extrusion started
  // there.
  tmq_dal_decode_point(static_cast<CellBuild*>(context)->cell, u, v, x, y);
}

void KeepError(void* context, int32_t code) {
  TmqGlBlockRequest* q = static_cast<CellBuild*>(context)->request;
  // Later failures are ignored; the first one travels with the request to the frame that adopts
  // it.
  if (q->error == 0) q->error = code;
}

int OnBlockBuilding(TmqTileFeatureQuery* query, TmqTileRenderer*, TmqDalCell* cell) {
  auto* b = static_cast<CellBuild*>(query->userData);
  const ByteSpan area = tmq_tile_CurrentRecord(cell);
  const int32_t size = tmq_gl_FootprintOfAreaRecord(area, kGlDefaultBuildingHeight, b->footprint, kFootprintRoom);
  // A record that yields no footprint is skipped without ending the query.
  if (size <= 0) return 0;
  b->cell = cell;
  b->env.cellRect[0] = cell->x0, b->env.cellRect[1] = cell->y0;
  b->env.cellRect[2] = cell->x1, b->env.cellRect[3] = cell->y1;
  TmqBuildingBlockSlot& p = b->request->payload;
  // The vertex count before the extrusion tells whether the feature added anything: a footprint
  // that leaves it unchanged is not counted as a building.
  const uint16_t before = p.vertexCount;
  bool stop = false;
  tmq_gl_ExtrudeBlockFeature(&b->env, &p, b->geometry, ByteSpan(b->footprint, size), &stop);
  if (p.vertexCount != before) ++b->request->buildings;
  // The extrusion can ask for an end to the build; what was extruded until then stays in the
  // block.
  if (stop) query->flags |= kQueryStop;
  return 0;
}

// ---- The frame's side ----
// Metres of height in the blocks' mercator metres, which are longer by the
// secant of the latitude: the height factor in hundredths.
int32_t HeightFactor(const TmqTileView& v) {
  // At latitude 60 the cosine is 0.5 and the factor 200, so heights double. The floor of 0.1 keeps
  // the division finite near the poles and caps the factor at 1000.
  const double latitude = v.centreY / kTmqUnitsPerDegree * kRadiansPerDegree;
  return static_cast<int32_t>(std::lround(100.0 / std::max(std::cos(latitude), 0.1)));
}

// A block's z scale can be applied: through the matrix product on the shader
// path, through glScalef on the fixed-function path when the table has it.
bool CanScale(const TmqGlContext* c) { return c == nullptr || tmq_gl_IsEs2(c) || gl::HasScalef(c); }

// Called by the adoption with the pipeline's lock held, so the arrays cannot change while GL
// copies them. A buffer that could not be made leaves the name 0, which drawing takes as nothing
// to draw.
void Upload(void* user, TmqBuildingBlockSlot* image, const TmqBlockGeometry& g) {
  auto* c = static_cast<TmqGlContext*>(user);
  const auto vertexBytes = static_cast<int32_t>(sizeof(TmqGlFloatPoint) * image->vertexCount);
  const int vb = tmq_gl_GetVBOId(c, g.vertices.data(), vertexBytes, vertexBytes, kStaticUsage);
  image->vertexBuffer = vb > 0 ? static_cast<uint32_t>(vb) : 0u;
  const struct {
    const std::vector<uint16_t>& list;
    uint32_t count;
    uint32_t* name;
  } lists[3] = {{g.roof, image->roofCount, &image->roofBuffer},
                {g.wallA, image->wallACount, &image->wallABuffer},
                {g.wallB, image->wallBCount, &image->wallBBuffer}};
  for (const auto& l : lists) {
    if (l.count == 0) continue;
    // Indices are 16 bits wide, so 300 of them take 600 bytes.
    const auto bytes = static_cast<int32_t>(2 * l.count);
    const int ib = tmq_gl_GetIBOId(c, l.list.data(), bytes, bytes, kStaticUsage);
    *l.name = ib > 0 ? static_cast<uint32_t>(ib) : 0u;
  }
  // While a buffer is bound, GL reads array pointers as offsets into it, so neither binding may
  // stay for later drawing from client memory.
  gl::BindBuffer(c, gl::Enum(c, gl_enum::kArrayBuffer), 0);
  gl::BindBuffer(c, gl::Enum(c, gl_enum::kElementArrayBuffer), 0);
}

// Without a context the names are only forgotten, not deleted in GL. Either way the slot ends with
// no names and can be reset.
void DeleteSlotBuffers(TmqGlContext* c, TmqBuildingBlockSlot* s) {
  if (c != nullptr) {
    tmq_gl_DeleteVBO(c, &s->vertexBuffer);
    for (uint32_t* name : {&s->roofBuffer, &s->wallABuffer, &s->wallBBuffer}) tmq_gl_DeleteIBO(c, name);
  }
  s->vertexBuffer = s->roofBuffer = s->wallABuffer = s->wallBBuffer = 0;
}

// The slot for a cell that has none: a free one, else the least recently
// drawn of those out of view; -1 while every slot is wanted.
int ChooseSlot(const TmqGlBuildingBlocks& b) {
  int best = -1;
  for (int i = 0; i < kTmqBlockSlotCount; ++i) {
    const TmqBuildingBlockSlot& s = b.slots[i];
    // A wanted slot is not given up, however old its last use. With unwanted slots last used at 7
    // and 3, the one at 3 goes, unless an empty slot turns up.
    if ((s.flags & kTmqBlockWanted) != 0) continue;
    if (s.key == 0) return i;
    if (best < 0 || s.lastUse < b.slots[best].lastUse) best = i;
  }
  return best;
}

void DrawSlot(TmqGlContext* c, const TmqBuildingBlockSlot& s, const float shift[3], float zScale) {
  const TmqGlState* st = c->state;
  const bool scale = CanScale(c);
  // The shift moves vertices stored relative to the block's origin into the scene, and the
  // matching pop at the end must be reached, so nothing in between returns early.
  tmq_gl_PushModelShiftScaled(c, shift, scale ? zScale : 1.0f);
  gl::BindBuffer(c, gl::Enum(c, gl_enum::kArrayBuffer), s.vertexBuffer);
  // The null pointer means offset 0 in the vertex buffer bound just before; the order of these two
  // calls matters.
  tmq_gl_SetPositionArray(c, gl_enum::kFloat, static_cast<int32_t>(sizeof(TmqGlFloatPoint)), nullptr);
  const struct {
    uint32_t name, count;
  } lists[3] = {{s.roofBuffer, s.roofCount}, {s.wallABuffer, s.wallACount}, {s.wallBBuffer, s.wallBCount}};
  for (int i = 0; i < 3; ++i) {
    if (lists[i].name == 0 || lists[i].count == 0) continue;
    // The list order roof, wall A, wall B is also the order of buildingColours, so the two must
    // change together.
    tmq_gl_SetDrawColour(c, st->buildingColours[i]);
    gl::BindBuffer(c, gl::Enum(c, gl_enum::kElementArrayBuffer), lists[i].name);
    gl::DrawElements(c, gl::Enum(c, gl_enum::kTriangles), static_cast<int32_t>(lists[i].count),
                     gl::Enum(c, gl_enum::kUnsignedShort), nullptr);
  }
  tmq_gl_ResetPositionArray(c);
  gl::BindBuffer(c, gl::Enum(c, gl_enum::kArrayBuffer), 0);
  gl::BindBuffer(c, gl::Enum(c, gl_enum::kElementArrayBuffer), 0);
  tmq_gl_PopModelShift(c);
}

void BeginBlocks(TmqGlContext* c) {
  gl::Enable(c, gl::Enum(c, gl_enum::kDepthTest));
  // Less-or-equal lets a surface at the same depth as one already drawn still pass.
  gl::DepthFunc(c, gl::Enum(c, kLequal));
  gl::Enable(c, gl::Enum(c, gl_enum::kBlend));
  gl::BlendFunc(c, gl::Enum(c, gl_enum::kSrcAlpha), gl::Enum(c, gl_enum::kOneMinusSrcAlpha));
  // The walls of either turn show.
  gl::Disable(c, gl::Enum(c, gl_enum::kCullFace));
  if (tmq_gl_IsEs2(c))
    gl::Uniform1i(c, c->state->shader.useTexture, 0);
  else
    gl::Disable(c, gl::Enum(c, gl_enum::kTexture2D));
}

// Undoes the culling and depth-test switches only; blending and the depth function stay as
// BeginBlocks set them.
void EndBlocks(TmqGlContext* c) {
  gl::Enable(c, gl::Enum(c, gl_enum::kCullFace));
  gl::Disable(c, gl::Enum(c, gl_enum::kDepthTest));
}

}  // namespace

// Works in two passes, and the first must finish before the second, because ChooseSlot relies on
// up-to-date wanted flags. With cells {5, 9} and slots holding 9 and 4 at the right scale, slot 9
// is kept, the list becomes {5, -1}, and cell 5 may then replace 4. The caller's list is therefore
// used up. A slot of the same cell at another scale counts as out of view.
void tmq_gl_AssignBlockSlots(TmqGlContext* c, TmqGlBuildingBlocks* b, int32_t* cells, int32_t count, int32_t scale) {
  if (b == nullptr || cells == nullptr) return;
  for (TmqBuildingBlockSlot& s : b->slots) {
    if (s.key == 0) continue;
    int32_t* at = std::find(cells, cells + count, s.key);
    if (at != cells + count && s.levelScale == scale) {
      s.flags |= kTmqBlockWanted;
      *at = -1;  // served
    } else {
      s.flags &= ~kTmqBlockWanted;
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    if (cells[i] == -1) continue;
    const int n = ChooseSlot(*b);
    // Every slot is wanted, so the remaining cells get no block in this frame; the next assignment
    // tries them again.
    if (n < 0) break;
    TmqBuildingBlockSlot& s = b->slots[n];
    // The names must be deleted before the reset below wipes them, or the GL buffers would leak.
    DeleteSlotBuffers(c, &s);
    s = TmqBuildingBlockSlot{};
    // The growth is kept in bits of flags, so this assignment has to precede SetGrowth.
    s.flags = kTmqBlockWanted;
    // Without a way to scale the height a block stands at once.
    s.SetGrowth(CanScale(c) ? 0 : kTmqBlockFullGrowth);
    s.key = cells[i];
    s.levelScale = scale;
    b->slotBuildings[n] = 0;
  }
}

void tmq_gl_StartBuildingBlocks(TmqGlBuildingBlocks* b, void* handle, void (*lock)(void*), void (*unlock)(void*),
                                void (*wake)(void*), void (*finished)(void*)) {
  if (b == nullptr) return;
  TmqGlBlockPipeline& p = b->pipeline;
  // The arrays are sized once; a repeated start only replaces the hooks. Builds refuse to run
  // while the capacity is 0.
  if (p.geometry.capacity == 0) tmq_gl_SizeBlockGeometry(&p.geometry, kGlBlockGeometryBytes);
  p.handle = handle;
  p.lock = lock;
  p.unlock = unlock;
  p.wake = wake;
  p.finished = finished;
  b->started = true;
}

// Runs on the worker without the lock, which the running state permits: until the hand-back the
// request and arrays are the worker's own.
int tmq_gl_BuildBuildingBlock(TmqEngine* engine, TmqGlBlockRequest* q, TmqBlockGeometry* g) {
  TmqTileRenderer* r = RendererOf(engine);
  if (r == nullptr || q == nullptr || g == nullptr || g->capacity <= 0) return -1;
  // The cell's buildings as a plain view at the block's scale sees them.
  TmqTileView& v = q->view;
  // This changes the request's copy of the view, not the one the frame draws with.
  v.scale = q->payload.levelScale;
  v.flags &= ~kViewKindMask;
  std::unique_ptr<CellBuild> build(new (std::nothrow) CellBuild{q, g, {}});
  if (build == nullptr) return kTmqBlockDataPending;  // asked again later
  TmqBlockExtrusionEnv& e = build->env;
  e.context = build.get();
  e.decodePoint = &DecodePoint;
  e.triangulate = &tmq_gl_TriangulateRoof;
  e.recordError = &KeepError;
  TmqTileFeatureQuery query;
  query.userData = build.get();
  query.windowIndex = static_cast<int16_t>(v.windowIndex);
  query.groupFilter = &tmq_gl_OnlyBuildingAreas;
  query.onRecord = &OnBlockBuilding;
  int32_t cell = q->payload.key;
  const int rc = tmq_tile_QueryLayerFeatures(r, &cell, 1, 0, &query, &v);
  // Incomplete data outranks the query's own result: the request becomes free and the partial
  // block is never adopted.
  if ((query.flags & kQueryIncomplete) != 0) return kTmqBlockDataPending;
  return rc;
}

// For a worker that has already moved the request to running in its own locked section. Without
// that take, the build would race with the drawing thread.
void tmq_gl_RunTakenBuildingBlock(TmqEngine* engine, TmqGlBuildingBlocks* b) {
  if (b == nullptr) return;
  TmqGlBlockPipeline& p = b->pipeline;
  tmq_gl_FinishBlockRequest(&p, tmq_gl_BuildBuildingBlock(engine, &p.request, &p.geometry));
}

int tmq_gl_DrawBuildingModels(TmqEngine* engine, TmqGlBuildingBlocks* b, TmqGlCity* city, int32_t window) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  TmqTileRenderer* r = RendererOf(engine);
  if (c == nullptr || c->state == nullptr || r == nullptr || b == nullptr || window < 0 || window >= kMapWindowCount)
    return TMQ_GL_MISSING;
  // Reset before any further return, so that a frame without blocks does not report the last
  // frame's counts or growth.
  b->blocksDrawn = b->buildingsDrawn = b->growing = 0;
  const TmqTileView* v = r->windows[window].view;
  if (!b->started) return 0;
  if (v == nullptr || v->Kind() != kViewKindPerspective) {
    // A flat view shows no blocks: none of them is wanted, none waited for.
    int32_t none = 0;
    // The assignment ignores a null list, so a dummy pointer with a count of 0 is passed to clear
    // the wanted flags.
    tmq_gl_AssignBlockSlots(c, b, &none, 0, 0);
    tmq_gl_JournalBuildingBlocks(b);
    return 0;
  }
  // The landmarks stand among the blocks where the 3-D data is ready for them.
  if (city != nullptr && tmq_dal_get_3d_info(0, 0) >= kGlCityReadyLevel)
    (void)tmq_gl_DrawCityLandmarks(engine, city, v);
  int32_t cells[kGlCellListCapacity];
  // Goes in as the capacity of the list and comes back as the number of cells listed.
  int32_t count = kGlCellListCapacity;
  if (const int listed = tmq_tile_ListViewCells(r, kCellKindAreas, v, cells, &count); listed != 0) return listed;
  tmq_gl_AssignBlockSlots(c, b, cells, count, v->scale);

  // At most one finished block a frame, and none once the budget is spent.
  const bool spent = r->context == nullptr || tmq_gl_FrameTimeElapsed(r->context, 0) != 0;
  TmqGlBlockRequest built;
  const int adopted = tmq_gl_AdoptBlockRequest(&b->pipeline, b->slots, kTmqBlockSlotCount, spent, &Upload, c, &built);
  if (adopted >= 0) {
    ++b->adopted;
    // Kept beside the slot because the slot itself holds no building count; drawing adds it to the
    // frame's total.
    b->slotBuildings[adopted] = built.buildings;
    if (built.error != 0) tmq_tile_SetError(r, built.error, __LINE__, kFunction, kSourceFile);
  }

  double ox = 0, oy = 0;
  tmq_gl_SceneOrigin(c->state, &ox, &oy);
  const int32_t factor = HeightFactor(*v);
  bool begun = false;
  const TmqBuildingBlockSlot* drawn[kTmqBlockSlotCount];
  int32_t drawnCount = 0;
  for (int i = 0; i < kTmqBlockSlotCount; ++i) {
    TmqBuildingBlockSlot& s = b->slots[i];
    if (s.key == 0 || (s.flags & kTmqBlockWanted) == 0) continue;
    if ((s.flags & kTmqBlockGeometry) == 0) {
      TmqTileView copy = *v;
      copy.scale = s.levelScale;
      // There is one request for all slots, so with three slots lacking geometry at most one is
      // queued here. The others are refused until it is free again and are tried in later frames.
      if (tmq_gl_QueueBlockRequest(&b->pipeline, s, copy)) ++b->requested;
      continue;
    }
    if (s.vertexBuffer == 0) continue;  // a cell without buildings
    // Cells of the view whose data is one block of the map (the map's area
    // blocks may be coarser than the listed cells) build the same block:
    // it is drawn once.
    if (std::any_of(drawn, drawn + drawnCount, [&s](const TmqBuildingBlockSlot* d) {
          return d->originX == s.originX && d->originY == s.originY && d->levelScale == s.levelScale &&
                 d->vertexCount == s.vertexCount;
        })) {
      // A repeated block still counts as used, so its slot does not look stale once it leaves the
      // view.
      s.lastUse = ++b->useCounter;
      continue;
    }
    drawn[drawnCount++] = &s;
    // State is switched at the first block really drawn, so a frame with none leaves GL untouched.
    if (!begun) BeginBlocks(c), begun = true;
    bool grew = false;
    const float zScale = tmq_gl_BlockHeightScale(factor, &s, &grew);
    // The difference is taken in double and only then narrowed: 12345678.25 - 12345000 gives
    // 678.25 exactly, whereas a float near 12 million holds only whole numbers.
    const float shift[3] = {static_cast<float>(s.originX - ox), static_cast<float>(s.originY - oy), 0};
    DrawSlot(c, s, shift, zScale);
    s.lastUse = ++b->useCounter;
    ++b->blocksDrawn;
    b->buildingsDrawn += b->slotBuildings[i];
    if (grew) ++b->growing;
  }
  if (begun) EndBlocks(c);
  // A rising block spends the frame's budget: the loading steps after it
  // wait, and the next frame comes at once.
  if (b->growing > 0 && r->context != nullptr) r->context->flags |= kGlFrameLatch;
  tmq_gl_JournalBuildingBlocks(b);
  return 0;
}

// True while a further frame has work to do. A cell without buildings does not hold this up, since
// its adopted build sets the geometry flag.
bool tmq_gl_BuildingBlocksPending(const TmqGlBuildingBlocks& b) {
  if (!b.started) return false;
  if (b.growing > 0) return true;
  for (const TmqBuildingBlockSlot& s : b.slots)
    if (s.key != 0 && (s.flags & kTmqBlockWanted) != 0 && (s.flags & kTmqBlockGeometry) == 0) return true;
  return false;
}

// True means a worker is still building, so the pipeline must stay alive until it hands the
// request back.
bool tmq_gl_CancelBuildingBlocks(TmqGlBuildingBlocks* b) {
  return b != nullptr && b->started && tmq_gl_CancelBlockRequest(&b->pipeline);
}

// Empties the slots but leaves the pipeline alone. A build still under way finds no slot with its
// cell afterwards and is dropped at adoption, unless the cell has been assigned again.
void tmq_gl_FreeBuildingBlocks(TmqGlContext* c, TmqGlBuildingBlocks* b) {
  if (b == nullptr) return;
  for (int i = 0; i < kTmqBlockSlotCount; ++i) {
    DeleteSlotBuffers(c, &b->slots[i]);
    b->slots[i] = TmqBuildingBlockSlot{};
    b->slotBuildings[i] = 0;
  }
}

void tmq_gl_JournalBuildingBlocks(TmqGlBuildingBlocks* b) {
  if (b == nullptr || !plat::journal_active()) return;
  const int32_t now[3] = {b->blocksDrawn, b->buildingsDrawn, b->growing};
  // An event is written only when one of the three drawing counts changes; new requests or
  // adoptions alone do not cause one.
  if (std::equal(now, now + 3, b->journalled)) return;
  std::copy(now, now + 3, b->journalled);
  // Lists wanted slots that have vertices, as in 12,40. Repeated blocks appear here too, so the
  // list can be longer than the count of blocks drawn.
  std::string cells;
  for (const TmqBuildingBlockSlot& s : b->slots)
    if (s.key != 0 && (s.flags & kTmqBlockWanted) != 0 && s.vertexBuffer != 0)
      cells += (cells.empty() ? "" : ",") + std::to_string(s.key);
  plat::journal_event("block_frame", "\"blocks\":" + std::to_string(now[0]) + ",\"buildings\":" +
                                         std::to_string(now[1]) + ",\"growing\":" + std::to_string(now[2]) +
                                         ",\"requested\":" + std::to_string(b->requested) +
                                         ",\"adopted\":" + std::to_string(b->adopted) + ",\"cells\":[" + cells +
                                         "]");
}
