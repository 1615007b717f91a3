/*
 * Keeps a renderer's road-label cells filled: each update closes the gaps in the cell list and the
 * arena, queries the map data of the cells still unbuilt and has the road label builder write
 * their labels behind the packed bytes. Cells whose data has not arrived stay unbuilt and are
 * tried again by the next update. The cells share one arena, and each holds a pointer to its own
 * block, so packing has to move bytes and pointers together. A separate function turns a list of
 * cells into the data cells those updates read.
 */
#include "tile/ogl/scene/road_label_cells.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dal/data_path.h"
#include "dal/status.h"
#include "platform/script.h"
#include "tile/draw/draw.h"
#include "tile/ogl/scene/layer_records.h"
#include "tile/ogl/scene/road_label_builder.h"
#include "tile/render/coord_utils.h"
#include "tile/renderer.h"
#include "tile/route/feature_accessors.h"
#include "tile/view/mercator.h"
#include "util/geo_types.h"

namespace {

constexpr int32_t kDistrictModulus = 100;
constexpr int32_t kRoadNetworkLayer = 23;

bool Built(const TmqGlRoadLabelCell& c) { return c.State() != 0; }

// The status the update answers for a data-engine code.
int Answer(int code) { return code == kTmqDalNoMemory ? TMQ_GL_LABELS_NO_MEMORY : code; }

// Every road record of the queried cell through the group filter to the builder.
void WalkRoads(TmqTileRenderer* r, TmqTileFeatureQuery* visit, TmqDalCell* cell) {
  if (cell->group_count < 1 || cell->group_count > kDrawMaxGroups) return;
  for (int g = 0; g < cell->group_count; ++g) {
    // Selecting comes before filtering because the filter reads the class word of the selected
    // group.
    if (tmq_dal_select_group(g, cell) != 0 || cell->group.count < 1) continue;
    if (tmq_gl_RoadLabelGroupFilter(visit, r, cell) != 0) continue;
    // Bad records and roads with nothing to label are skipped.
    while (tmq_dal_next_record(cell) != nullptr) tmq_gl_BuildRoadLabel(visit, r, cell);
  }
}

// A scripted run hears which cells an update built and the data cell each
// read: a journey checks that no data cell is laid out in two of them.
void JournalBuilt(const TmqGlRoadLabelSet& set) {
  if (!plat::journal_active()) return;
  std::string cells;
  // Cells kept from earlier updates are listed too, so an overlap between old and new ones shows.
  for (const TmqGlRoadLabelCell& c : set.cells) {
    if (c.cellId == 0 || !Built(c)) continue;
    cells += std::string(cells.empty() ? "" : ",") + "{\"cell\":" + std::to_string(c.cellId) +
             ",\"data\":" + std::to_string(c.dataCellId) + ",\"names\":" + std::to_string(c.NameCount()) + "}";
  }
  plat::journal_event("gl_road_label_cells", "\"cells\":[" + cells + "]");
}

}  // namespace

int tmq_gl_RoadLabelGroupFilter(TmqTileFeatureQuery*, TmqTileRenderer* r, TmqDalCell* cursor) {
  if (cursor == nullptr) return -1;
  // The last two digits of the class, made non-negative: 1049 gives 49 and -1 gives 99.
  const int32_t code = ((cursor->group.word % kDistrictModulus) + kDistrictModulus) % kDistrictModulus;
  return tmq_tile_IsDistrictShown(r, code) != 0 ? 0 : -1;
}

// Moves built cells to the front in their order, while an open request takes the slot that falls
// free. With W wanted and A and B built, W A B becomes A W B, then A B W.
void tmq_gl_PackRoadLabelCells(TmqGlRoadLabelSet* set) {
  TmqGlRoadLabelCell* c = set->cells;
  for (int i = 0; i < kGlRoadLabelCellCount; ++i) {
    if (Built(c[i])) continue;
    int a = i + 1;
    while (a < kGlRoadLabelCellCount && !Built(c[a])) ++a;
    if (a == kGlRoadLabelCellCount) return;
    const TmqGlRoadLabelCell before = c[i];
    const bool wanted = (before.flags & kGlLabelCellWanted) != 0;
    c[i] = c[a];
    TmqGlRoadLabelCell& moved = c[a];
    moved.resolutionX = wanted ? before.resolutionX : 0;
    moved.resolutionY = wanted ? before.resolutionY : 0;
    moved.cellId = wanted ? before.cellId : 0;
    moved.dataCellId = 0;
    moved.viewScale = wanted ? before.viewScale : 0;
    // The block now belongs to the copy in front; a pointer left here would let two cells claim
    // the same bytes.
    moved.data = nullptr;
    moved.dataSize = 0;
    moved.flags = moved.cellId != 0 ? kGlLabelCellWanted : 0;
  }
}

// Returns the first free byte. Needs the built cells in front, since the scan stops at the first
// unbuilt one. Blocks of 100 bytes at 0 and 50 at 300 end at 0 and 100, and 150 is returned. A
// cell with data must have a size above 0, or write would stand still and the same block be picked
// forever.
uint8_t* tmq_gl_PackRoadLabelArena(TmqGlRoadLabelSet* set) {
  uint8_t* write = set->arena;
  for (;;) {
    TmqGlRoadLabelCell* next = nullptr;
    for (TmqGlRoadLabelCell& c : set->cells) {
      if (!Built(c)) break;
      if (c.data == nullptr || c.data < write) continue;
      if (next == nullptr || c.data < next->data) next = &c;
    }
    if (next == nullptr) return write;
    // Going up by address, a block only moves down over bytes already packed or free. Source and
    // target may overlap, hence memmove.
    if (next->data > write) std::memmove(write, next->data, static_cast<size_t>(next->dataSize));
    next->data = write;
    write += next->dataSize;
  }
}

int tmq_gl_UpdateRoadLabelCells(TmqTileRenderer* r, int windowIndex) {
  if (r == nullptr || r->glScene.roadLabels == nullptr || r->glScene.roadLabels->arena == nullptr)
    return TMQ_GL_LABELS_NO_SET;
  TmqGlRoadLabelSet* set = r->glScene.roadLabels;
  tmq_gl_PackRoadLabelCells(set);
  uint8_t* write = tmq_gl_PackRoadLabelArena(set);
  uint8_t* const end = set->arena + kGlRoadLabelArenaBytes;

  const int32_t kind = tmq_tile_MapDataReady3();
  const bool heights = set->viewScale <= kGlStencilLayeringScale && set->stencilLayering;
  bool busy = false, pending = false, built = false;
  for (TmqGlRoadLabelCell& c : set->cells) {
    if (c.cellId == 0 || Built(c)) continue;
    TmqFeatureKey key;
    if (tmq_dal_make_key7(c.cellId, kind, &key) != 0) return kTmqDalBadArgument;
    TmqDalCell cell{};
    const int rc = tmq_dal_query(&key, &cell, nullptr, 1);
    if (rc == kTmqDalRequested) {
      // The cell stays unbuilt, so the next update queries it again; the other cells still get
      // their turn.
      busy = true;
      continue;
    }
    if (rc == kTmqDalServiceRefused) {
      pending = true;
      continue;
    }
    c.data = nullptr;
    c.dataSize = 0;
    c.SetNameCount(0);
    c.SetNumberCount(0);
    if (rc != 0 && rc != kTmqDalNoData) return Answer(rc);
    if (rc == 0) {
      double x = 0, y = 0;
      // The middle of the data cell's rectangle, summed in double so that two large coordinates
      // cannot overflow. It has to be set before the walk, as the builder subtracts it from every
      // point.
      tmq_tile_DegToWebMercator((static_cast<double>(cell.x0) + cell.x1) / 2 / kTmqUnitsPerDegree,
                                (static_cast<double>(cell.y0) + cell.y1) / 2 / kTmqUnitsPerDegree, &x, &y);
      c.originX = x, c.originY = y;
      c.dataCellId = cell.cell_id;
      int32_t used = 0;
      // Each cell is offered all that is left of the arena, and write then advances only by what
      // it used.
      TmqGlRoadLabelVisit labels{write, static_cast<int32_t>(end - write), &used, &c};
      TmqTileFeatureQuery visit;
      visit.userData = &labels;
      visit.windowIndex = static_cast<int16_t>(windowIndex);
      if (heights) visit.flags |= kGlRoadLabelHeights;
      WalkRoads(r, &visit, &cell);
      // The data cell can go now, because the builder has copied texts and positions into the
      // arena.
      tmq_dal_free_cell(&cell);
      if (used > 0) {
        c.data = write;
        c.dataSize = used;
        write += used;
      }
    }
    // Set also when there was no data or nothing to label, so that an empty cell is not queried on
    // every update.
    c.SetState(kGlLabelCellBuilt);
    built = true;
  }
  if (built) JournalBuilt(*set);
  // Busy outranks pending when both occurred; cells built in this pass are kept either way.
  if (busy) return TMQ_GL_LABELS_BUSY;
  if (pending) return TMQ_GL_LABELS_PENDING;
  return 0;
}

// Rewrites the list in place and returns its new length. Zero ids and cells without a level are
// dropped, and the result never exceeds the count passed in, so later cells can fall away.
int32_t tmq_gl_RoadLabelDataCells(int32_t* cells, int32_t count) {
  if (cells == nullptr || count < 1) return 0;
  count = std::min(count, kWorkCellCount);
  // The cell kind whose level index names the cells of the road data the update reads.
  const int kind = tmq_tile_MapDataReady3() == kRoadNetworkLayer ? kCellKindRoadNet : kCellKindRoads;
  // Collected apart from the input, since one cell may yield several and would overwrite ids not
  // yet read.
  int32_t held[kWorkCellCount];
  int found = 0;
  for (int32_t i = 0; i < count && found < count; ++i) {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const int level = tmq_dal_cell_rect(cells[i], &x0, &y0, &x1, &y1);
    if (cells[i] == 0 || level < 0) continue;
    // A cell the data engine cannot look up stays as it was.
    if (tmq_dal_add_cells_at(kind, level, x0, y0, held, count, &found) < 0 &&
        std::find(held, held + found, cells[i]) == held + found)
      held[found++] = cells[i];
  }
  std::copy(held, held + found, cells);
  return found;
}
