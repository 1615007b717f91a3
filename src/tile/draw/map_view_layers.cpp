// Layers the map-view control draws over the map of a frame: online raster tiles,
// traffic lines and the overlay feature layer. Each runs the context the drawing
// settings hold; the frame supplies the renderer, view, window and stop flag, and
// the seams the host leaves null get the drawing's own cell listing and layer query.
#include <algorithm>
#include <string>

#include "dal/data_path.h"
#include "platform/script.h"
#include "tile/draw/draw.h"
#include "tile/fill/polygon_fill.h"
#include "tile/overlay/online_tiles.h"
#include "tile/overlay/overlay_layer.h"
#include "tile/raster/work_area.h"
#include "tile/render/windows.h"
#include "tile/traffic/traffic_lines.h"

namespace {

// Overlay group kinds left out by the round's skip flags.
constexpr uint32_t kOverlaySkipFlags[] = {kOverlaySkipAreas, kOverlaySkipLines, kOverlaySkipPoints};

// Releases the window's work area on every way out of a layer.
struct WorkAreaHold {
  TmqTileRenderer* r;
  int window;
  ~WorkAreaHold() { tmq_tile_ReleaseWorkArea(r, window); }
};

int ListTrafficCells(void* user, const TmqTileView* view, int kind, int32_t* cells, int32_t capacity,
                     int32_t* count) {
  *count = capacity;
  return tmq_tile_ListViewCells(static_cast<const TmqTileRenderer*>(user), kind, view, cells, count);
}

// A cell of the overlay layer among the window's cells of data kind 3: its
// records walked by the feature query, one cell at a time.
struct OverlayMapCell {
  TmqTileRenderer* renderer;
  const TmqTileView* view;
  int32_t id;
};

struct OverlayRound {
  uint32_t skip;
  TmqOverlayRecordFn record;
  void* ctx;
};

int OnOverlayRecord(TmqTileFeatureQuery* q, TmqTileRenderer*, TmqDalCell* cell) {
  const auto* round = static_cast<const OverlayRound*>(q->userData);
  const int32_t kind = cell->group.type;
  if (kind >= 31 && kind <= 33 && (round->skip & kOverlaySkipFlags[kind - 31]) != 0) return 0;
  const uint8_t* rec = cell->group.record;
  if (cell->data == nullptr || rec < cell->data || rec >= cell->data + cell->size) return 0;
  const ByteSpan block(cell->data, static_cast<size_t>(cell->size));
  return round->record(round->ctx, block, rec - cell->data, kind, cell->group.word);
}

int WalkOverlayMapCell(const TmqOverlayCell* cell, uint32_t skipFlags, TmqOverlayRecordFn record, void* ctx,
                       bool* complete) {
  const auto* c = static_cast<const OverlayMapCell*>(cell->source);
  OverlayRound round{skipFlags, record, ctx};
  TmqTileFeatureQuery q;
  q.userData = &round;
  q.flags = kQueryNoScaleFilter | kQueryNoClassFilter;
  q.onRecord = OnOverlayRecord;
  const int rc = tmq_tile_QueryLayerFeatures(c->renderer, &c->id, 1, kOverlayLayer, &q, c->view);
  *complete = (q.flags & kQueryIncomplete) == 0;
  return rc;
}

// The layer query of the overlay context: ctx is the overlay context being drawn.
int QueryOverlayCells(void*, const TmqTileView* view, int, TmqOverlayCellFn visit, void* ctx) {
  const auto* overlay = static_cast<const TmqOverlayContext*>(ctx);
  TmqTileRenderer* r = overlay->renderer;
  TmqDrawWorkArea* work = r->windows[overlay->window].workArea;
  if (work == nullptr || work->cellList == nullptr) return kDrawNoWorkArea;
  int32_t count = kWorkCellCount;
  if (const int rc = tmq_tile_ListViewCells(r, kCellKindOverlay, view, work->cellList, &count); rc != 0) return rc;
  int rc = 0;
  for (int32_t i = 0; i < count; ++i) {
    OverlayMapCell source{r, view, work->cellList[i]};
    TmqOverlayCell cell;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (source.id > 0 && tmq_dal_cell_rect(source.id, &x0, &y0, &x1, &y1) >= 0) {
      cell.id = static_cast<uint32_t>(source.id);
      cell.centre = {x0 + (x1 - x0) / 2, y0 + (y1 - y0) / 2};
    }
    cell.walk = WalkOverlayMapCell;
    cell.source = &source;
    rc = visit(ctx, &cell);
    if (tmq_tile_DrawCancelled(r)) break;
  }
  return rc;
}

}  // namespace

int tmq_tile_DrawFrameOnlineTiles(TmqTileRenderer* r, const char* quadKey, TmqTileView* v, int window) {
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  if (s.onlineTilePass != nullptr) return s.onlineTilePass(r, quadKey, v, window);
  if (s.onlineTiles == nullptr) return 0;
  TmqOnlineTileContext ctx = *s.onlineTiles;
  ctx.renderer = r;
  // Buffers the host left out are lent from the drawing: the window's own fill work
  // area, used only by the thread drawing this window, and the renderer's shared one,
  // which the pass takes under the context's lock.
  if (ctx.windowBuffer == nullptr && window >= 0 && window < kMapWindowCount &&
      r->windows[window].fillWorkArea != nullptr) {
    ctx.windowBuffer = reinterpret_cast<uint8_t*>(r->windows[window].fillWorkArea);
    ctx.windowBufferBytes = static_cast<int32_t>(sizeof(TmqFillWorkArea));
  }
  if (ctx.sharedBuffer == nullptr && r->fillWorkArea != nullptr) {
    ctx.sharedBuffer = reinterpret_cast<uint8_t*>(r->fillWorkArea);
    ctx.sharedBufferBytes = static_cast<int32_t>(sizeof(TmqFillWorkArea));
  }
  return tmq_tile_DrawOnlineTiles(&ctx, quadKey, v, window);
}

int tmq_tile_DrawFrameTraffic(TmqTileRenderer* r, TmqTileView* v, int window) {
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  if (s.traffic == nullptr || s.traffic->settings == nullptr) return 0;
  TmqTrafficContext ctx = *s.traffic;
  ctx.renderer = r;
  if (ctx.cancel == nullptr) ctx.cancel = &s.cancelFlag;
  if (ctx.listViewCells == nullptr) {
    ctx.listViewCells = ListTrafficCells;
    ctx.listUser = r;
  }
  return tmq_tile_DrawTrafficPass(&ctx, v, window);
}

namespace {

// The ways of drawing the overlay: the software frame's, the GL frame's
// areas and lines, the point labels over the GL picture.
enum OverlayPass { kOverlaySoftware, kOverlayGlShapes, kOverlayOverGl };

// A scripted run hears what each way of drawing the overlay drew, whenever that changes.
void JournalOverlay(const TmqOverlayContext& ctx, OverlayPass pass) {
  if (!plat::journal_active()) return;
  static const char* const kNames[] = {"software", "gl", "over_gl"};
  static int32_t last[3][7] = {{-1, -1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1, -1},
                               {-1, -1, -1, -1, -1, -1, -1}};
  const int32_t now[7] = {ctx.drawn[0],
                          ctx.drawn[1],
                          ctx.drawn[2],
                          ctx.meshes[kOverlayMeshBuilt],
                          ctx.meshes[kOverlayMeshCached],
                          ctx.meshes[kOverlayMeshDirect],
                          ctx.meshes[kOverlayMeshTilted]};
  int32_t* kept = last[pass];
  if (std::equal(now, now + 7, kept)) return;
  std::copy(now, now + 7, kept);
  // The GL frame's lines go by cells: meshes built and kept, drawn from the
  // cache, drawn directly, drawn on the screen of a tilted view.
  plat::journal_event("overlay_frame", std::string("\"pass\":\"") + kNames[pass] + "\"" +
                                           ",\"areas\":" + std::to_string(now[0]) +
                                           ",\"lines\":" + std::to_string(now[1]) +
                                           ",\"points\":" + std::to_string(now[2]) +
                                           ",\"meshes_built\":" + std::to_string(now[3]) +
                                           ",\"meshes_cached\":" + std::to_string(now[4]) +
                                           ",\"meshes_direct\":" + std::to_string(now[5]) +
                                           ",\"cells_tilted\":" + std::to_string(now[6]));
}

int DrawOverlay(TmqTileRenderer* r, TmqTileView* v, int window, TmqEngine* glEngine, uint32_t skipKinds,
                OverlayPass pass) {
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  if (s.overlay == nullptr) return 0;
  if (const int check = tmq_tile_CheckWindow(r, window); check != 0) return check;
  if (tmq_tile_AcquireWorkArea(r, window) < 0) return kDrawNoWorkArea;
  WorkAreaHold hold{r, window};
  TmqFillAreaHold fill(r);
  if (!fill.ok()) return kDrawNoWorkArea;
  TmqOverlayContext ctx = *s.overlay;
  ctx.renderer = r;
  ctx.view = v;
  ctx.window = window;
  ctx.glEngine = glEngine;
  ctx.skipKinds = skipKinds;
  if (ctx.queryCells == nullptr) ctx.queryCells = QueryOverlayCells;
  const int rc = tmq_tile_DrawOverlayLayer(&ctx);
  JournalOverlay(ctx, pass);
  return rc;
}

}  // namespace

int tmq_tile_DrawFrameOverlay(TmqTileRenderer* r, TmqTileView* v, int window) {
  return DrawOverlay(r, v, window, nullptr, 0, kOverlaySoftware);
}

int tmq_tile_DrawFrameOverlayShapesGl(TmqTileRenderer* r, TmqTileView* v, int window, TmqEngine* glEngine) {
  if (glEngine == nullptr) return -1;
  return DrawOverlay(r, v, window, glEngine, kOverlaySkipPoints, kOverlayGlShapes);
}

int tmq_tile_DrawFrameOverlayPoints(TmqTileRenderer* r, TmqTileView* v, int window) {
  return DrawOverlay(r, v, window, nullptr, kOverlaySkipAreas | kOverlaySkipLines, kOverlayOverGl);
}
