/*
 * Keeps one traffic texture per tile item and draws it as a screen quad, re-rendering it when it
 * goes stale. The per-frame pass either queues stale tiles as jobs or, without workers, renders
 * them itself in the synchronous window. Both ways of rendering meet in one routine that queries
 * the line and class cells of a view, draws them and reports the newest data stamp. That routine
 * also runs without drawing, to find out whether a current tile has newer data. The item's state
 * and stamp carry the outcome from one frame to the next.
 */
#include "tile/traffic/traffic_tiles.h"

#include <cstring>
#include <vector>

#include "dal/data_path.h"
#include "dal/status.h"
#include "tile/render/windows.h"

namespace {

constexpr uint32_t kImageReady = 1u << 11;
constexpr uint32_t kStampPresent = 1u << 10;
constexpr uint32_t kCreateFlagTile = 0x10;
// Callers that pass a pending list must give it at least this many entries, as the bound is
// checked against this constant.
constexpr int32_t kPendingCapacity = 200;

bool HasWorkers(const TmqTrafficTileState* s) { return s->jobs != nullptr && s->jobs->jobLock != nullptr; }

int Query(const TmqTrafficContext& c, const TmqFeatureKey* key, TmqDalCell* cell) {
  return c.query != nullptr ? c.query(key, cell) : tmq_dal_query(key, cell, nullptr, 0);
}
void Release(const TmqTrafficContext& c, TmqDalCell* cell) {
  if (c.release != nullptr) {
    c.release(cell);
  } else {
    tmq_dal_free_cell(cell);
  }
}

bool Listed(const int32_t* cells, int32_t count, int32_t cell) {
  for (int32_t i = 0; i < count; ++i) {
    if (cells[i] == cell) return true;
  }
  return false;
}

// Width and height come from the texture's params: bits 4-17 and 18-31, above the pixel type in
// bits 0-3. A missing seam counts as nothing to draw, not as an error.
int DrawQuad(TmqTrafficTileState* s, const TmqTrafficTileItem& item) {
  if (s->drawQuad == nullptr || s->tileToScreen == nullptr) return 0;
  int32_t x = 0, y = 0;
  const int rc = s->tileToScreen(s->user, &item, &x, &y);
  if (rc != 0) return rc;
  const int32_t w = static_cast<int32_t>((item.trafficTexture.params >> 4) & 0x3FFF);
  const int32_t h = static_cast<int32_t>(item.trafficTexture.params >> 18);
  const float quad[4] = {x / s->glScaleX, y / s->glScaleY, (x + w) / s->glScaleX, (y + h) / s->glScaleY};
  return s->drawQuad(s->user, quad, w, h, 255, &item.trafficTexture);
}

// The whole record is reset whatever the seam returns, so params for a new texture must be written
// after this call.
int DeleteTexture(TmqTrafficTileState* s, TmqSignTexture* t) {
  int rc = 0;
  if (t->textureId != 0 && s->deleteTexture != nullptr) rc = s->deleteTexture(s->user, t);
  *t = TmqSignTexture{};
  return rc;
}

}  // namespace

// A cell that fails does not stop the others; the outcomes are gathered in flags and ranked at the
// end. stampOut is only ever raised, so the caller chooses the value that a stamp has to beat.
int tmq_tile_DrawTrafficTileLines(TmqTrafficTileState* s, TmqTileView* view, int window, int draw,
                                  int32_t* pendingCells, int32_t* pendingCount, uint32_t* stampOut) {
  if (s == nullptr || view == nullptr || s->traffic.settings == nullptr) return -1;
  const TmqTrafficContext& c = s->traffic;
  if (c.listViewCells == nullptr) return kTrafficTileNoCells;
  int32_t cells[kWorkCellCount];
  int32_t count = 0;
  const int listed = c.listViewCells(c.listUser, view, kTrafficCellKind, cells, kWorkCellCount, &count);
  if (listed != 0) return listed;
  // The lister may report more cells than the array holds; only the entries that fit are read.
  if (count > kWorkCellCount) count = kWorkCellCount;
  bool any = false, pending = false, unreachable = false;
  int last = 0;
  std::vector<TmqTrafficClass> classes;
  for (int32_t i = 0; i < count && !c.Cancelled(); ++i) {
    const int32_t cell = cells[i];
    // An earlier tile of the same pass already asked for this cell. It is not queried again, but
    // this tile still counts as pending.
    if (pendingCells != nullptr && pendingCount != nullptr && Listed(pendingCells, *pendingCount, cell)) {
      pending = true;
      continue;
    }
    TmqFeatureKey lineKey{}, classKey{};
    tmq_dal_make_key8(cell, kTrafficLineSubKind, s->zoom, &lineKey);
    tmq_dal_make_key8(cell, kTrafficClassSubKind, s->zoom, &classKey);
    TmqDalCell line{}, cls{};
    bool haveLine = false, haveClass = false;
    int rc = 0;
    // Without workers the line key is entered in the request list before the query.
    auto queryLine = [&] {
      if (!HasWorkers(s) && s->requests != nullptr) tmq_tile_AddRequestKey(&lineKey, s->requests, -1);
      rc = Query(c, &lineKey, &line);
      haveLine = rc == 0;
    };
    // Without a class table the lines come first and the classes are optional. Otherwise the
    // classes are required, and the lines are not even queried when they are missing.
    if (c.settings->NoClassTable()) {
      queryLine();
      if (haveLine) {
        const int rc2 = Query(c, &classKey, &cls);
        haveClass = rc2 == 0;
        // Missing class data leaves rc at 0, so the lines are drawn without class records; any
        // other class error replaces rc and the cell is not drawn.
        if (rc2 != 0 && rc2 != kTmqDalNoData) rc = rc2;
      }
    } else {
      rc = Query(c, &classKey, &cls);
      haveClass = rc == 0;
      if (haveClass) queryLine();
    }
    last = rc;
    if (rc == 0 && haveLine) {
      TmqTrafficClassBlock cb;
      tmq_tile_ReadTrafficClasses(haveClass ? cls.data : nullptr, cls.size, &classes, &cb);
      int drawn = 0;
      if (draw != 0) {
        const TmqTrafficBlockRef ref{line.data, line.size};
        drawn = tmq_tile_DrawTrafficBlocks(&c, view, &ref, 1, cb.count > 0 ? cb.records : nullptr, cb.count, window);
      }
      // The stamp counts only when the blocks were drawn without error. With draw 0, drawn stays 0
      // and the stamp is still collected.
      if (drawn == 0 && stampOut != nullptr && cb.stamp > *stampOut) *stampOut = cb.stamp;
      any = true;
    } else if (rc == kTmqDalServiceRefused) {
      unreachable = true;
    } else if (rc == kTmqDalRequested) {
      pending = true;
      if (pendingCells != nullptr && pendingCount != nullptr && *pendingCount < kPendingCapacity &&
          !Listed(pendingCells, *pendingCount, cell)) {
        pendingCells[(*pendingCount)++] = cell;
      }
    }
    // Release follows the have flags, not rc: a line cell may be held although the class query
    // after it failed.
    if (haveLine) Release(c, &line);
    if (haveClass) Release(c, &cls);
  }
  // Refused beats pending, and pending beats drawn: of three cells, one drawn, one requested and
  // one refused, the result is kTileJobNoData. An empty cell list gives 0, because last was never
  // changed.
  if (unreachable) return kTileJobNoData;
  if (pending) return kTileJobPendingData;
  return any ? 0 : last;
}

// Passes no pending list, so each job queries all its cells itself.
int tmq_tile_RenderTrafficTile(TmqTrafficTileState* s, TmqTileJobSlot* slot, const TmqTileJobRequest* job,
                               TmqTileJobOutput* out) {
  if (s == nullptr || s->traffic.renderer == nullptr || slot == nullptr || slot->window == nullptr || job == nullptr) {
    return -1;
  }
  TmqTileRenderer* r = s->traffic.renderer;
  const int window = slot->window->windowIndex;
  TmqTileView* view = nullptr;
  if (s->setupTileView == nullptr) return -1;
  int rc = s->setupTileView(s->user, window, job->column, job->row, job->zoom, &view);
  if (rc != 0 || view == nullptr) return rc != 0 ? rc : -1;
  rc = tmq_tile_ClearWindow(r, s->backgroundColour, window);
  if (rc != 0) return rc;
  TmqMapWindow& w = r->windows[window];
  // Set only for the drawing and cleared below whatever the result, since the window is used
  // again.
  w.forceBlend32 = 1;
  uint32_t stamp = 0;
  rc = tmq_tile_DrawTrafficTileLines(s, view, window, 1, nullptr, nullptr, &stamp);
  if (rc == 0) out->paramMarks |= kImageReady;
  // A stamp of 0 means that no class data supplied one. Host time then stands in, without the
  // mark, so a reader can tell the two apart.
  if (stamp != 0) {
    out->paramMarks |= kStampPresent;
  } else if (s->hostTime != nullptr) {
    stamp = s->hostTime(s->user);
  }
  out->dataInfo = stamp;
  w.forceBlend32 = 0;
  return rc;
}

int tmq_tile_DrawTrafficTiles(TmqTrafficTileState* s) {
  if (s == nullptr || s->traffic.renderer == nullptr) return -1;
  TmqTileRenderer* r = s->traffic.renderer;
  const int sync = s->syncTileWindow;
  if (sync >= 0 && sync < kMapWindowCount && r->windows[sync].RenderKind() == 2) return 0;
  if (HasWorkers(s)) {
    for (int32_t i = 0; i < s->tileItemCount; ++i) {
      TmqTrafficTileItem& item = s->tileItems[i];
      if ((item.flags & kTileItemInUse) == 0) continue;
      if (item.TrafficState() != kTrafficTileStale) {
        // With stamp 1000 and a refresh age of 300, the tile is kept at 1300 and goes stale at
        // 1301.
        if (s->now > item.trafficStamp + s->trafficRefreshAge) item.SetTrafficState(kTrafficTileStale);
        if (item.trafficTexture.textureId != 0 && s->now > item.trafficStamp + s->textureDropAge) {
          const int rc = DeleteTexture(s, &item.trafficTexture);
          if (rc != 0) return rc;
        }
      }
      // Nothing in this pass takes the item out of the stale state, so the request is repeated
      // each frame until the state is changed elsewhere.
      if (item.TrafficState() == kTrafficTileStale) {
        TmqTileJobRequest job;
        job.column = item.column;
        job.row = item.row;
        job.zoom = item.zoom;
        std::memcpy(job.quadKey, item.quadKey, sizeof(job.quadKey));
        tmq_tile_RequestTiles(s->jobs, &job, kTileJobTrafficTile);
      }
      // A stale tile is drawn too: its old image stays up while the new one is being made.
      if (item.trafficTexture.textureId != 0 && item.zoom == s->zoom) {
        const int rc = DrawQuad(s, item);
        if (rc != 0) return rc;
      }
    }
    return 0;
  }
  if (sync < 0 || sync >= kMapWindowCount || s->setupTileView == nullptr) return -8;
  TmqMapWindow& w = r->windows[sync];
  // Shared by all items of the pass, so neighbouring tiles do not ask for the same cell twice.
  int32_t pending[kPendingCapacity];
  int32_t pendingCount = 0;
  bool refresh = false;
  for (int32_t i = 0; i < s->tileItemCount; ++i) {
    TmqTrafficTileItem& item = s->tileItems[i];
    if ((item.flags & kTileItemInUse) == 0) continue;
    bool handled = false;
    // While the refresh bit is set no stale tile is rendered. This function sets the bit but does
    // not clear it; that is left to the caller.
    if (item.TrafficState() == kTrafficTileStale && (s->tileState & kTileStateRefresh) == 0 &&
        (s->tileOptions & kTileOptionOnline) != 0 && !s->traffic.Cancelled()) {
      TmqTileView* view = nullptr;
      int rc = s->setupTileView(s->user, sync, item.column, item.row, item.zoom, &view);
      if (rc != 0 || view == nullptr) return rc != 0 ? rc : -1;
      rc = tmq_tile_ClearWindow(r, s->backgroundColour, sync);
      if (rc != 0) return rc;
      const uint32_t savedFlags = w.flags;
      w.flags |= kCreateFlagTile << kWindowCreateFlagsShift;
      w.forceBlend32 = 1;
      // The stamp can only be raised while drawing, so it has to start from 0 to take the stamp of
      // the new data.
      item.trafficStamp = 0;
      int answer = 0;
      if (s->tileDrawHook != nullptr) {
        answer = s->tileDrawHook(sync, kTrafficTileHookBefore, item.quadKey, &view->drawMapRect, item.hookData, 0);
        // The window's flags and blend mode must be put back here as well, because continue skips
        // the common restore. A tile in state none is then passed over by both branches.
        if (answer == -1) {
          w.flags = savedFlags;
          w.forceBlend32 = 0;
          const int d = DeleteTexture(s, &item.trafficTexture);
          if (d != 0) return d;
          item.SetTrafficState(kTrafficTileNone);
          continue;
        }
      }
      const int lines = tmq_tile_DrawTrafficTileLines(s, view, sync, 1, pending, &pendingCount, &item.trafficStamp);
      if (s->tileDrawHook != nullptr) {
        answer = s->tileDrawHook(sync, kTrafficTileHookAfter, item.quadKey, &view->drawMapRect, item.hookData, 0);
      }
      w.flags = savedFlags;
      w.forceBlend32 = 0;
      if (lines == kTileJobPendingData) s->tileState |= kTileStatePending;
      if (lines == kTileJobNoData) s->tileState |= kTileStateUnreachable;
      // An answer of 1 from the after hook keeps the image even if the lines failed. If they were
      // pending, the tile is shown this frame but stays stale and is rendered again.
      if (lines == 0 || answer == 1) {
        // A texture is updated in place only if its pixel type matches the window's; otherwise it
        // is deleted and created anew.
        if (item.trafficTexture.textureId != 0 && (item.trafficTexture.params & 0xF) == static_cast<uint32_t>(w.PixelType()) &&
            s->updateTexture != nullptr) {
          rc = s->updateTexture(s->user, sync, &item.trafficTexture);
        } else {
          rc = DeleteTexture(s, &item.trafficTexture);
          if (rc == 0 && s->createTexture != nullptr) {
            // For pixel type 2 and a 256 x 256 window this is 2 | 256 << 4 | 256 << 18.
            item.trafficTexture.params = (static_cast<uint32_t>(w.PixelType()) & 0xF) |
                                         (static_cast<uint32_t>(w.width) & 0x3FFF) << 4 |
                                         static_cast<uint32_t>(w.height) << 18;
            rc = s->createTexture(s->user, sync, &item.trafficTexture);
          }
        }
        if (rc != 0) return rc;
        if (lines != kTileJobPendingData) item.SetTrafficState(kTrafficTileCurrent);
        handled = true;
      }
    } else if (item.TrafficState() == kTrafficTileCurrent) {
      TmqTileView* view = nullptr;
      int rc = s->setupTileView(s->user, sync, item.column, item.row, item.zoom, &view);
      if (rc != 0 || view == nullptr) return rc != 0 ? rc : -1;
      if (s->tileDrawHook != nullptr) {
        const int answer = s->tileDrawHook(-1, kTrafficTileHookBefore, item.quadKey, &view->drawMapRect, item.hookData, 0);
        if (answer == -1) {
          item.SetTrafficState(kTrafficTileNone);
          rc = DeleteTexture(s, &item.trafficTexture);
          if (rc != 0) return rc;
          continue;
        }
        if (answer == 0) {
          item.SetTrafficState(kTrafficTileStale);
          refresh = true;
        }
      }
      // Starts from the tile's own stamp: at 500, cells stamped 480 and 520 give 520, and the tile
      // goes stale.
      uint32_t stamp = item.trafficStamp;
      const int lines = tmq_tile_DrawTrafficTileLines(s, view, sync, 0, pending, &pendingCount, &stamp);
      if (stamp > item.trafficStamp) {
        item.SetTrafficState(kTrafficTileStale);
        refresh = true;
      }
      if (lines == kTileJobPendingData) s->tileState |= kTileStatePending;
      if (lines == kTileJobNoData) s->tileState |= kTileStateUnreachable;
    }
    if (item.trafficTexture.textureId != 0 && item.zoom == s->zoom &&
        (item.TrafficState() == kTrafficTileCurrent || handled)) {
      const int rc = DrawQuad(s, item);
      if (rc != 0) return rc;
    }
  }
  // Set after the loop, so a tile found outdated does not keep later stale tiles from being
  // rendered in this pass.
  if (refresh) s->tileState |= kTileStateRefresh;
  return 0;
}
