// Layer feature queries: the walk over the record groups of one layer of a list of
// cells, with scale and class filters, group and record callbacks and the stop flag.
#include <algorithm>
#include <cstring>
#include <vector>

#include "dal/data_path.h"
#include "dal/status.h"
#include "tile/draw/draw.h"
#include "tile/fill/polygon_fill.h"
#include "tile/render/renderer_setup.h"

namespace {

// The data engine's request kind of a map layer (the sub-kind of a kind-7 key).
int LayerRequestKind(int layer) {
  // The listed layers are asked for under a different number. For example layer 22 asks for kind
  // 21 and layer 23 for kind 22, so a layer number must pass through here before a key is made
  // from it.
  switch (layer) {
    case 3: return 4;    // point features
    case 22: return 21;  // extra points
    case 23: return 22;  // newer road data
    case 30: return 24;  // area overlay
    default: return layer;
  }
}

// These two statuses mean the cell's data is not at hand, which callers report or return. Any
// other non-zero status just makes them skip the cell.
bool DataMissing(int status) { return status == kTmqDalRequested || status == kTmqDalServiceRefused; }

}  // namespace

// On 0 the cell is open and the caller must free it. The answer is otherwise the engine's status,
// or kTmqDalBadArgument when no key can be made for the cell and layer.
int tmq_tile_OpenCellLayer(int32_t cellId, int layer, TmqDalCell* cell) {
  TmqFeatureKey key;
  if (tmq_dal_make_key7(cellId, LayerRequestKind(layer), &key) != 0) return kTmqDalBadArgument;
  return tmq_dal_query(&key, cell, nullptr, 1);
}

// Three answers: 1 with an open cell the caller must free, 0 for a cell to skip, and -1 when its
// data is missing. Only -1 writes *status.
int tmq_tile_OpenPassCell(int32_t cellId, int layer, TmqDalCell* cell, int* status) {
  const int q = tmq_tile_OpenCellLayer(cellId, layer, cell);
  if (DataMissing(q)) {
    *status = q;
    return -1;
  }
  if (q != 0) return 0;
  // The cell is already open here, so it has to be freed before it is reported as one to skip.
  if (cell->group_count < 1 || cell->group_count > kDrawMaxGroups) {
    tmq_dal_free_cell(cell);
    return 0;
  }
  return 1;
}

// A host hook replaces the data engine completely and gets the plain layer number, not the request
// kind. Close the cell with tmq_tile_CloseQueryCell, not with tmq_dal_free_cell.
int tmq_tile_OpenQueryCell(const TmqTileRenderer* r, int32_t cellId, int layer, TmqDalCell* cell) {
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  if (s.openLayerCell != nullptr) return s.openLayerCell(s.host, cellId, layer, cell);
  return tmq_tile_OpenCellLayer(cellId, layer, cell);
}

void tmq_tile_CloseQueryCell(const TmqTileRenderer* r, TmqDalCell* cell) {
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  // The opening hook decides who releases the cell, so the settings must stay the same between
  // open and close. A cell from the host never reaches tmq_dal_free_cell, even when the host gives
  // no closing hook.
  if (s.openLayerCell != nullptr) {
    if (s.closeLayerCell != nullptr) s.closeLayerCell(s.host, cell);
    return;
  }
  tmq_dal_free_cell(cell);
}

// Holds can nest: an inner one finds the area already there and does not own it, so the area lives
// until the hold that allocated it ends. A failed allocation shows only through ok().
TmqFillAreaHold::TmqFillAreaHold(TmqTileRenderer* r) : renderer(r) {
  if (r != nullptr && r->fillWorkArea == nullptr) {
    r->fillWorkArea = static_cast<TmqFillWorkArea*>(tmq_tile_Alloc(r, sizeof(TmqFillWorkArea)));
    owned = r->fillWorkArea != nullptr;
  }
}

TmqFillAreaHold::~TmqFillAreaHold() {
  if (owned) {
    tmq_tile_Free(renderer, renderer->fillWorkArea);
    // Cleared so that the next hold allocates again instead of taking the freed area for a live
    // one.
    renderer->fillWorkArea = nullptr;
  }
}

bool TmqFillAreaHold::ok() const { return renderer != nullptr && renderer->fillWorkArea != nullptr; }

// Walks the cells in list order and returns the status of the last callback that ran. A cell
// without data does not end the walk; it sets kQueryIncomplete, so a result of 0 alone does not
// prove that everything was seen.
int tmq_tile_QueryLayerFeatures(TmqTileRenderer* r, const int32_t* cells, int32_t count, int layer,
                                TmqTileFeatureQuery* q, const TmqTileView* view) {
  if (q == nullptr || view == nullptr || cells == nullptr) return kTmqDalBadArgument;
  q->scratch = 0;
  q->windowIndex = static_cast<int16_t>(view->windowIndex);
  q->flags &= ~(1u << 8);
  const int32_t scale = tmq_tile_FilterScale(r, view);
  // The blocks walked so far, by the cell id the data engine holds each under.
  std::vector<int32_t> walked;
  const bool distinct = (q->flags & kQueryDistinctBlocks) != 0;
  int status = 0;
  for (int32_t i = 0; i < count; ++i) {
    TmqDalCell cell;
    const int rc = tmq_tile_OpenQueryCell(r, cells[i], layer, &cell);
    if (rc != 0) {
      if (DataMissing(rc)) q->flags |= kQueryIncomplete;
      continue;
    }
    if (cell.group_count < 1 || cell.group_count > kDrawMaxGroups) {
      tmq_tile_CloseQueryCell(r, &cell);
      continue;
    }
    // Different ids in the list can open the same block. If two ids both open as cell 500, the
    // first is walked and the second closed unread. Blocks with id 0 cannot be told apart and are
    // all walked.
    if (distinct && cell.cell_id != 0) {
      if (std::find(walked.begin(), walked.end(), cell.cell_id) != walked.end()) {
        tmq_tile_CloseQueryCell(r, &cell);
        continue;
      }
      walked.push_back(cell.cell_id);
    }
    q->flags &= ~(kQuerySkipGroup | kQueryStop);
    for (int g = 0; g < cell.group_count; ++g) {
      if (tmq_dal_select_group(g, &cell) != 0 || cell.group.count < 1) continue;
      const int32_t cls = cell.group.word;
      // Only the low byte of the filter's answer counts: 1 leaves the group out, while 0x100 keeps
      // it.
      if (q->groupFilter != nullptr && (q->groupFilter(q, r, cls) & 0xFF) != 0) continue;
      if ((q->flags & kQueryNoScaleFilter) == 0 && tmq_tile_IsInScaleBand(static_cast<uint32_t>(cell.group.attrs32),
                                                                            scale) == 0)
        continue;
      if ((q->flags & kQueryNoClassFilter) == 0 && tmq_tile_IsClassShown(r, cell.group.type, cls) == 0) continue;
      if (q->groupStart != nullptr) {
        // Cleared before the call, so what is tested afterwards is this callback's own wish and
        // not a leftover from an earlier one.
        q->flags &= ~(kQuerySkipGroup | kQueryStop);
        status = q->groupStart(q, r, &cell);
        if ((q->flags & kQueryStop) != 0) {
          tmq_tile_CloseQueryCell(r, &cell);
          return status;
        }
        // A non-zero status skips the group just as the flag does, but does not end the query. It
        // is still the returned value if no later callback replaces it.
        if ((q->flags & kQuerySkipGroup) != 0 || status != 0) continue;
      }
      while (tmq_dal_next_record(&cell) != nullptr) {
        q->flags &= ~(kQuerySkipGroup | kQueryStop);
        // A record's status does not stop the walk and is overwritten by the next record's; a
        // callback ends the query only by setting kQueryStop.
        status = q->onRecord != nullptr ? q->onRecord(q, r, &cell) : 0;
        if ((q->flags & kQueryStop) != 0) break;
        if (tmq_tile_DrawCancelled(r)) {
          q->flags |= kQueryIncomplete;
          tmq_tile_CloseQueryCell(r, &cell);
          return status;
        }
      }
      // The stop flag is tested again at each level on the way out, so that the cell is closed
      // before the function returns.
      if ((q->flags & kQueryStop) != 0) break;
    }
    tmq_tile_CloseQueryCell(r, &cell);
    if ((q->flags & kQueryStop) != 0) return status;
  }
  return status;
}

// Stricter than tmq_tile_QueryLayerFeatures: the window comes from q->windowIndex, the first cell
// with missing data ends the call with its status, the stop and skip flags are not read, and
// record results are ignored.
int tmq_tile_QueryWindowLayer(TmqTileRenderer* r, int32_t* cells, int32_t count, int layer, TmqTileFeatureQuery* q) {
  if (r == nullptr || q == nullptr || q->windowIndex < 0 || q->windowIndex >= kMapWindowCount) return kRenderBadIndex;
  TmqMapWindow& w = r->windows[q->windowIndex];
  TmqTileView* view = w.view;
  TmqDrawWorkArea* work = w.workArea;
  if (view == nullptr || work == nullptr) return kDrawNoWorkArea;
  if (count == 0) {
    // A count of 0 asks for the view's own cells only when the caller passes the work area's list;
    // with any other buffer it is simply an empty list.
    if (cells != work->cellList) return 0;
    count = kWorkCellCount;
    const int rc = tmq_tile_ListViewCells(r, layer == 23 ? kCellKindRoadNet : kCellKindRoads, view, cells, &count);
    if (rc != 0) return rc;
  }
  // Held for the whole walk, so the fill work area exists whenever a callback runs.
  TmqFillAreaHold fill(r);
  if (!fill.ok()) return kDrawNoFillWorkArea;
  const int32_t scale = tmq_tile_FilterScale(r, view);
  for (int32_t i = 0; i < count; ++i) {
    if (tmq_tile_DrawCancelled(r)) return kDrawCancelled;
    TmqDalCell cell;
    const int rc = tmq_tile_OpenQueryCell(r, cells[i], layer, &cell);
    // Nothing is open at this point, so there is nothing to close, but records of earlier cells
    // have already gone to the callbacks.
    if (DataMissing(rc)) return rc;
    if (rc != 0) continue;
    if (cell.group_count < 1 || cell.group_count > kDrawMaxGroups) {
      tmq_tile_CloseQueryCell(r, &cell);
      continue;
    }
    // Cancelling only ends the loops, so control still reaches the close below.
    for (int g = 0; g < cell.group_count && !tmq_tile_DrawCancelled(r); ++g) {
      if (tmq_dal_select_group(g, &cell) != 0 || cell.group.count < 1) continue;
      const int32_t cls = cell.group.word;
      if (q->groupFilter != nullptr && (q->groupFilter(q, r, cls) & 0xFF) != 0) continue;
      if ((q->flags & kQueryNoScaleFilter) == 0 &&
          tmq_tile_IsInScaleBand(static_cast<uint32_t>(cell.group.attrs32), scale) == 0)
        continue;
      // One flag switches off all three class checks; without it a group must pass every one of
      // them.
      if ((q->flags & kQueryNoClassFilter) == 0 &&
          (tmq_tile_IsClassShown(r, cell.group.type, cls) == 0 || tmq_tile_CheckWindowClassList(r, cls, q->windowIndex) == 0 ||
           tmq_tile_IsClassSuffixShown(r, cls) == 0))
        continue;
      if (q->groupStart != nullptr && q->groupStart(q, r, &cell) != 0) continue;
      while (!tmq_tile_DrawCancelled(r) && tmq_dal_next_record(&cell) != nullptr) {
        if (q->onRecord != nullptr) q->onRecord(q, r, &cell);
      }
    }
    tmq_tile_CloseQueryCell(r, &cell);
  }
  // Catches a cancel during the last cell, which the test at the top of the loop would no longer
  // see.
  if (tmq_tile_DrawCancelled(r)) return kDrawCancelled;
  return 0;
}
