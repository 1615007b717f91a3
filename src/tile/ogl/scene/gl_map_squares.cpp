#include "tile/ogl/scene/gl_map_squares.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "dal/base.h"
#include "dal/data_path.h"
#include "platform/config.h"
#include "platform/script.h"
#include "tile/draw/draw.h"
#include "tile/label/label_set.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/model/city_cells.h"
#include "tile/ogl/model/city_models.h"
#include "tile/ogl/scene/gl_map_labels.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/overlay/request_list.h"
#include "tile/render/frame_context.h"
#include "tile/view/tile_grid.h"
#include "tile/view/view.h"

namespace {

constexpr int kLayerLandmarks = 17, kLayerCitySet = 27;
constexpr int kKindLandmark = 10, kKindBuilding = 11;
constexpr uint32_t kSquareOptionBits = 0xFFFu;  // the option word's bits the squares read
constexpr uint32_t kSquareLoadingParam = 16;
constexpr int32_t kLandmarkScale = 4777;
constexpr uint32_t kLandmarksWithRoute = 1u << 21;
constexpr int32_t kDataTilePixels = 256;
constexpr int32_t kCoarserZooms = 5;  // how far a tilted view steps back from its scale's zoom

struct Walk {
  int32_t* counter;
  int kind;
  void (*visit)(void*, const TmqSquareBuildingRecord&);
  void* ctx;
  TmqGlMapSquares* set = nullptr;  // the squares' record of a walk over the 3-D city set
};

// A request answered from the data engine's block store: the building's
// source model loaded into its cache (and left there, given back).
bool LoadSetModel(int32_t modelId) {
  TmqDalBlockRef ref{};
  if (tmq_dal_get_3d_block(modelId, kTmqSourceModelBlockKind, 0, &ref) != 0) return false;
  tmq_dal_put_3d_block(&ref, 0);
  return true;
}

void Hand(Walk& w, const TmqGlCityModelRecord& r) {
  TmqSquareBuildingRecord b;
  b.keyId = r.modelId;
  b.rect[0] = r.minX, b.rect[1] = r.minY, b.rect[2] = r.maxX, b.rect[3] = r.maxY;
  b.kind = w.kind;
  if (w.counter != nullptr) ++*w.counter;
  TmqRequestList* requests = w.set != nullptr ? w.set->requests : nullptr;
  const int32_t before = requests != nullptr ? requests->count : 0;
  w.visit(w.ctx, b);
  if (w.set == nullptr) return;
  ++w.set->setRecords;
  if (requests == nullptr || requests->count <= before) return;  // not asked for anew
  ++w.set->setRequested;
  if ((r.source == kTmqSourceSetModel || r.source == kTmqSourceSetModelToo) && LoadSetModel(r.modelId))
    ++w.set->setAnswered;
}

bool VisitModel(void* context, const TmqGlCityModelRecord& r, ByteSpan) {
  Hand(*static_cast<Walk*>(context), r);
  return true;
}
bool VisitLandmark(void* context, const TmqGlCityModelRecord& r, int32_t, ByteSpan) {
  Hand(*static_cast<Walk*>(context), r);
  return true;
}

int32_t WalkCell(TmqDalCell* cell, Walk& w) {
  if (cell == nullptr || w.visit == nullptr) return 0;
  TmqGlCityCellVisitor visitor;
  visitor.context = &w;
  visitor.model = &VisitModel;
  visitor.landmark = &VisitLandmark;
  return tmq_gl_ReadCityCell(cell, &visitor);
}

}  // namespace

void tmq_gl_KeepSquareBuilding(TmqTileSquares* squares, const TmqSquareBuildingRecord& b, const TmqTileView* v) {
  TmqTileSquares& t = *squares;
  TmqSquareBuilding* slot = nullptr;
  for (TmqSquareBuilding& r : t.buildingRecords) {
    if (r.id == b.keyId) {
      slot = &r;
      break;
    }
    if (r.id == 0 && slot == nullptr) slot = &r;
  }
  if (slot == nullptr || b.keyId == 0) return;
  slot->id = b.keyId;
  std::copy(b.rect, b.rect + 4, slot->rect);
  const bool inView = b.rect[0] <= v->mapRect.maxX && b.rect[2] >= v->mapRect.minX && b.rect[1] <= v->mapRect.maxY &&
                      b.rect[3] >= v->mapRect.minY;
  slot->flags = (static_cast<uint32_t>(b.kind & 0xFF) << kBuildingKindShift) | (inView ? kBuildingInView : 0u);
}

namespace {

void AddBuildingRecord(void* host, int32_t, const TmqSquareBuildingRecord& b, const TmqTileView* v) {
  tmq_gl_KeepSquareBuilding(&static_cast<TmqGlMapLabels*>(host)->set.tiles, b, v);
}

// The cells of the whole view as the renderer lists them (a tilted view's
// ground, not its bounding rectangle); a square's area through the data engine.
int ListCells(void* host, int kind, int level, const int32_t rect[4], int* count, int32_t* ids) {
  const auto* l = static_cast<TmqGlMapLabels*>(host);
  const TmqTileView* v = l->set.tiles.currentView;
  if (v != nullptr && rect[0] == v->mapRect.minX && rect[1] == v->mapRect.minY && rect[2] == v->mapRect.maxX &&
      rect[3] == v->mapRect.maxY) {
    int32_t n = *count;
    const int rc = tmq_tile_ListViewCells(l->renderer, kind, v, ids, &n);
    *count = n;
    return rc;
  }
  return tmq_dal_list_cells_in_rect(kind, level, rect[0], rect[1], rect[2], rect[3], count, ids);
}

// Landmarks come with a tilted view close enough and a stencil buffer, and
// with a planned route only when the GL state says so.
bool LandmarksAllowed(void* host, const TmqTileView* v) {
  const auto* l = static_cast<TmqGlMapLabels*>(host);
  const TmqGlState* s = tmq_gl_StateOf(l->engine);
  if (s == nullptr || v->Kind() != kViewKindPerspective || s->display.mapScale > kLandmarkScale) return false;
  if ((s->control.options & kGlOptStencil) == 0) return false;
  return l->renderer->engine.route == nullptr || (s->control.options & kLandmarksWithRoute) != 0;
}

// The window camera of a tilted view is the software view's, whose depths
// are metres of its own frustum, not the camera block's.
int ProjectSquare(void* host, float x, float y, float w, float h, int32_t box[4]) {
  return tmq_gl_ProjectGroundRect(static_cast<TmqGlMapLabels*>(host)->engine, x, y, w, h, box);
}

void Journal(TmqGlMapSquares& q, const TmqTileSquares& t) {
  if (!plat::journal_active()) return;
  int32_t records = 0;
  for (const TmqSquareBuilding& b : t.buildingRecords) records += b.id != 0 ? 1 : 0;
  const int32_t now[kSquareJournalValues] = {q.walkedCells,  q.walkedRecords,   q.requested,      records,
                                             q.setRecords,   q.setRequested,    q.setAnswered,    t.loadedSquares,
                                             t.loadedBox[0], t.loadedBox[1],    t.loadedBox[2],   t.loadedBox[3]};
  if (std::equal(now, now + kSquareJournalValues, q.journalled)) return;
  std::copy(now, now + kSquareJournalValues, q.journalled);
  // The squares loaded by their own map box (raster-tile frames), the union of
  // those boxes and the view's map rectangle.
  std::string squares = ",\"squares\":" + std::to_string(t.loadedSquares);
  auto box = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return "[" + std::to_string(x0) + "," + std::to_string(y0) + "," + std::to_string(x1) + "," + std::to_string(y1) +
           "]";
  };
  if (t.loadedSquares > 0) {
    squares += ",\"square_box\":" + box(now[8], now[9], now[10], now[11]);
    if (const TmqTileView* v = t.currentView)
      squares += ",\"view_box\":" + box(v->mapRect.minX, v->mapRect.minY, v->mapRect.maxX, v->mapRect.maxY);
  }
  plat::journal_event("map_squares", "\"cells\":" + std::to_string(now[0]) + ",\"records\":" +
                                         std::to_string(now[1]) + ",\"requested\":" + std::to_string(now[2]) +
                                         ",\"buildings\":" + std::to_string(now[3]) +
                                         ",\"set_records\":" + std::to_string(now[4]) +
                                         ",\"set_requested\":" + std::to_string(now[5]) +
                                         ",\"set_answered\":" + std::to_string(now[6]) + squares);
}

}  // namespace

int32_t tmq_gl_WalkCityCellBuildings(TmqDalCell* cell, int layer, int32_t* counter,
                                     void (*visit)(void*, const TmqSquareBuildingRecord&), void* ctx) {
  Walk w{counter, layer == kLayerLandmarks ? kKindLandmark : kKindBuilding, visit, ctx};
  return WalkCell(cell, w);
}

int tmq_gl_WalkCellBuildings(void* host, int32_t cellId, int layer,
                             void (*visit)(void*, const TmqSquareBuildingRecord&), void* ctx) {
  TmqDalCell cell{};
  if (const int rc = tmq_tile_OpenCellLayer(cellId, layer, &cell); rc != 0) return rc;
  auto* labels = static_cast<TmqGlMapLabels*>(host);
  Walk w{labels != nullptr ? &labels->squares.walkedRecords : nullptr,
         layer == kLayerLandmarks ? kKindLandmark : kKindBuilding, visit, ctx,
         labels != nullptr && layer == kLayerCitySet ? &labels->squares : nullptr};
  (void)WalkCell(&cell, w);
  tmq_dal_free_cell(&cell);
  if (labels != nullptr) ++labels->squares.walkedCells;
  return 0;
}

bool tmq_gl_InstallMapSquares(TmqGlMapLabels* l) {
  if (tmq_tile_AllocRequestList(&l->squares.requests) != 0) return false;
  TmqTileSquares& t = l->set.tiles;
  t.host = l;
  t.requests = l->squares.requests;
  t.walkBuildings = &tmq_gl_WalkCellBuildings;
  t.addBuildingRecord = &AddBuildingRecord;
  t.listCells = &ListCells;
  t.landmarksAllowed = &LandmarksAllowed;
  t.projectSquare = &ProjectSquare;
  t.hostTextObjects = 1;  // the set keeps the buildings in view itself
  // A run may switch square loading on (setting config.gl_squares 1), as the
  // renderer's parameter 16 does.
  if (plat::config_value("config.gl_squares") == "1" && l->renderer != nullptr)
    (void)tmq_tile_api_SetParam(l->renderer, kSquareLoadingParam, 1);
  return true;
}

void tmq_gl_ReleaseMapSquares(TmqGlMapLabels* l) {
  if (l == nullptr) return;
  tmq_tile_FreeRequestList(&l->squares.requests);
  l->set.tiles.requests = nullptr;
}

namespace {

// The label set's squares take the frame's view, scale and options; the
// counts of the frame's loading start again.
void BeginSquareFrame(TmqGlMapLabels* l, TmqTileView* v, int32_t zoom) {
  TmqTileRenderer* r = l->renderer;
  TmqLabelSet& s = l->set;
  TmqTileSquares& t = s.tiles;
  const uint32_t option = r->context != nullptr ? r->context->option : kInitialOptionWord;
  s.labelOptions = (s.labelOptions & ~kSquareOptionBits) | (option & kSquareOptionBits);
  t.rendererGrid = &r->tileGrid;
  t.scale = v->scale;
  t.currentView = v;
  t.gl = r->glLabelOps;
  s.scaleLevel = static_cast<uint16_t>(std::clamp(zoom, 0, 21));
  TmqGlMapSquares& q = l->squares;
  q.walkedCells = q.walkedRecords = 0;
  q.setRecords = q.setRequested = q.setAnswered = 0;
  t.loadedSquares = 0;
}

void EndSquareFrame(TmqGlMapLabels* l) {
  TmqGlMapSquares& q = l->squares;
  q.requested = q.requests->count;
  // The map data is on the unit: the frame's keys are kept only to tell a new view's from the last.
  (void)tmq_tile_CommitRequestKeys(q.requests);
  Journal(q, l->set.tiles);
}

}  // namespace

int tmq_gl_LoadMapViewSquares(TmqEngine* engine, TmqTileView* v) {
  TmqGlMapLabels* l = tmq_gl_MapLabelsOf(engine);
  if (l == nullptr || v == nullptr || l->squares.requests == nullptr) return 0;
  BeginSquareFrame(l, v, tmq_tile_GridScaleToZoom(&l->renderer->tileGrid, v->scale));
  tmq_tile_tmssquare_LoadView(&l->set, v);
  EndSquareFrame(l);
  return 0;
}

int tmq_gl_UpdateMapTileSquares(TmqEngine* engine, TmqTileView* v, const TmqTileGrid& grid, int32_t* zoom,
                                TmqTmsSquare* squares, int16_t capacity, int16_t* count) {
  TmqGlMapLabels* l = tmq_gl_MapLabelsOf(engine);
  if (l == nullptr || v == nullptr || zoom == nullptr || squares == nullptr || count == nullptr ||
      l->squares.requests == nullptr)
    return TMQ_GL_MISSING;
  BeginSquareFrame(l, v, *zoom);
  TmqTileSquares& t = l->set.tiles;
  t.squares = squares;
  t.squareCapacity = capacity;
  t.squareCount = std::clamp<int16_t>(*count, 0, capacity);
  t.squareGrid = grid;
  tmq_tile_InitTileGrid(&t.dataGrid, kDataTilePixels);
  t.scratchSide = static_cast<uint16_t>(grid.tileSize);
  t.centre[0] = v->centreX, t.centre[1] = v->centreY;
  t.frameRect[0] = v->screenRect.left, t.frameRect[1] = v->screenRect.top;
  t.frameRect[2] = v->screenRect.right, t.frameRect[3] = v->screenRect.bottom;
  // The window's camera takes mercator metres from the view's centre; a grid
  // pixel is the same number of them all over the grid. A tilted view sees
  // far more ground than its scale's squares would cover in the list: it
  // takes the finest zoom whose squares leave a quarter of the list to the
  // ancestors.
  const int32_t finest = std::clamp(*zoom, 0, 21);
  for (int32_t z = finest; z >= std::max(finest - kCoarserZooms, 0); --z) {
    l->set.scaleLevel = static_cast<uint16_t>(z);
    t.unitX = t.unitY = static_cast<float>(tmq_gl_GridPixelMetres(grid, z));
    if (v->Kind() != kViewKindPerspective || tmq_tile_tmssquare_CountVisible(&l->set, v) <= capacity * 3 / 4) break;
  }
  *zoom = l->set.scaleLevel;
  const int rc = tmq_tile_tmssquare_Update(&l->set, v);
  *count = t.squareCount;
  EndSquareFrame(l);
  return rc;
}

double tmq_gl_GridPixelMetres(const TmqTileGrid& grid, int32_t zoom) {
  return grid.tileSize > 0 ? 2 * grid.originShift / (static_cast<double>(grid.tileSize) * std::ldexp(1.0, zoom)) : 0;
}
