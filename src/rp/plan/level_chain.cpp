// The level chain of a long leg and the expansion of its coarse path.
#include "rp/plan/level_chain.h"

#include <algorithm>

#include "dal/data_path.h"
#include "dal/road_network.h"
#include "rp/plan/leg_calc.h"

namespace {

// Road-cell links a coarse link expands into, at most.
constexpr int32_t kExpansionCapacity = 4096;

// The node of a routing cell lying on (x, y); 0 when none does.
int32_t node_at(const TmqRpCell& cell, int32_t x, int32_t y) {
  for (int32_t n = 1; n <= cell.rc.node_count; ++n) {
    TmqNodeRec rec;
    if (tmq_rp_CellNode(cell, n, &rec) && tmq_rp_SamePlace(rec.x, rec.y, x, y)) return n;
  }
  return 0;
}

// A seed at (x, y) in the first of the cells that has a node there.
bool seed_at(std::initializer_list<int32_t> cells, int32_t x, int32_t y, int64_t cost, TmqRpNodeSeed* out) {
  for (int32_t id : cells) {
    TmqRpCell cell;
    if (id == 0 || id == -1 || tmq_rp_LoadRoutingCell(id, 0, &cell) != 0) continue;
    const int32_t n = node_at(cell, x, y);
    tmq_rp_ReleaseRoutingCell(&cell);
    if (n != 0) {
      *out = TmqRpNodeSeed{id, n, cost};
      return true;
    }
  }
  return false;
}

std::vector<TmqRpNodeTarget> targets_of(const TmqRpEntryList& list) {
  std::vector<TmqRpNodeTarget> t(list.entries.size());
  for (size_t i = 0; i < t.size(); ++i) t[i].x = list.entries[i].x, t[i].y = list.entries[i].y;
  return t;
}

// Seeds at the reached targets of the run before: the list's own nodes when
// the run stays on the list's level, else the node at the same place in the
// list's second cell (the cell of the next level down holding the point), or
// for the road cells the level-1 cell there.
std::vector<TmqRpNodeSeed> seeds_of(const TmqRpEntryList& list, const std::vector<TmqRpNodeTarget>& reached,
                                    bool same_level, bool road_cells) {
  std::vector<TmqRpNodeSeed> seeds;
  for (size_t i = 0; i < reached.size() && i < list.entries.size(); ++i) {
    if (!reached[i].reached) continue;
    const TmqRpEntryPoint& e = list.entries[i];
    TmqRpNodeSeed seed;
    if (same_level) {
      seeds.push_back(TmqRpNodeSeed{e.cellId, e.node, reached[i].cost});
      continue;
    }
    int32_t fine = 0;
    if (road_cells) tmq_dal_cell_id_at(1, e.x, e.y, &fine);
    if (seed_at({e.secondCellId, fine}, e.x, e.y, reached[i].cost, &seed)) seeds.push_back(seed);
  }
  return seeds;
}

// Where the first link end of a path starts.
bool path_start(const std::vector<TmqRpPathStep>& path, int32_t* x, int32_t* y) {
  if (path.empty()) return false;
  TmqRpCell cell;
  if (tmq_rp_LoadRoutingCell(path.front().cellId, 0, &cell) != 0) return false;
  TmqRpLinkEnd end;
  TmqNodeRec rec;
  const bool ok = tmq_rp_CellLinkEnd(cell, path.front().linkEnd, &end) && tmq_rp_CellNode(cell, end.startNode, &rec);
  tmq_rp_ReleaseRoutingCell(&cell);
  if (ok) *x = rec.x, *y = rec.y;
  return ok;
}

// The reached target of the run before that a piece starts at; -1 when none.
// An empty piece (its target lay on a seed) starts where it ends.
int32_t target_at_start(const TmqRpNodeTarget& piece, const std::vector<TmqRpNodeTarget>& before) {
  int32_t x = piece.x, y = piece.y;
  if (!piece.path.empty() && !path_start(piece.path, &x, &y)) return -1;
  for (size_t i = 0; i < before.size(); ++i)
    if (before[i].reached && tmq_rp_SamePlace(before[i].x, before[i].y, x, y)) return static_cast<int32_t>(i);
  return -1;
}

struct Chain {
  TmqRpPlanner* p;
  const TmqRpLegEnd& o;
  const TmqRpLegEnd& d;

  // One run keeping to the loop area of its search type.
  int32_t run(TmqRpRunEnds ends) {
    TmqRpSearch& s = p->search;
    s.budgetFactor = p->factor;
    s.smallBudget = false;
    s.bounds = TmqRpSearchBounds{};
    TmqRpRect area;
    if (tmq_rp_SearchArea(&p->areas, tmq_rp_MemoryClass(p), true, static_cast<uint32_t>(ends.type), o.x, o.y, d.x, d.y,
                          &area) != 0)
      s.bounds = {
          true,    area.x0,
          area.y0, area.x1,
          area.y1, tmq_rp_AreaWidening(p->wide, static_cast<uint32_t>(ends.type), p->copy.option2, p->areaWidening)};
    ends.goalX = d.x, ends.goalY = d.y;
    ends.reachLimit = p->targetReach;
    const int32_t st = tmq_rp_RunChainSearch(&s, ends);
    s.bounds = TmqRpSearchBounds{};
    return st;
  }

  // A run from reached seeds to a list's entry points.
  int32_t to_list(int32_t type, const std::vector<TmqRpNodeSeed>* seeds, const TmqRpEntryList& list,
                  std::vector<TmqRpNodeTarget>* targets) {
    *targets = targets_of(list);
    TmqRpRunEnds ends;
    if (seeds == nullptr)
      ends.origin = &o;
    else
      ends.seeds = seeds;
    ends.targets = targets;
    ends.type = type;
    return run(ends);
  }
};

}  // namespace

int32_t tmq_rp_ExpandCoarseStep(const TmqRpPathStep& step, std::vector<TmqRpPathStep>* out) {
  out->clear();
  TmqRpCell coarse;
  if (tmq_rp_LoadRoutingCell(step.cellId, 0, &coarse) != 0) return -1;
  TmqRpLinkEnd end;
  const bool ok = tmq_rp_CellLinkEnd(coarse, step.linkEnd, &end);
  tmq_rp_ReleaseRoutingCell(&coarse);
  if (!ok) return -1;
  std::vector<TmqLinkRef> refs(kExpansionCapacity);
  int32_t n = 0;
  const int st = tmq_dal_get_base_links(step.cellId, end.link, refs.data(), kExpansionCapacity, &n);
  if (st != 0) return st;
  if (n <= 0) return -1;
  refs.resize(static_cast<size_t>(n));
  // Driven against the coarse link: its links in reverse order, each the other way.
  if (end.against) std::reverse(refs.begin(), refs.end());
  TmqRpCell cell;
  int32_t status = 0;
  for (const TmqLinkRef& r : refs) {
    const int32_t link = tmq_link_ref_link(r);
    const int32_t against = (tmq_link_ref_direction(r) != 0 ? 1 : 0) ^ end.against;
    if (cell.id != r.cell_id) {
      tmq_rp_ReleaseRoutingCell(&cell);
      if (tmq_rp_LoadRoutingCell(r.cell_id, 0, &cell) != 0) {
        status = -1;
        break;
      }
    }
    int32_t along = 0, back = 0;
    tmq_rp_LinkEndsOf(cell, link, &along, &back);
    const int32_t own = against ? back : along;
    if (own == 0) {
      status = -1;
      break;
    }
    out->push_back(TmqRpPathStep{r.cell_id, own});
  }
  tmq_rp_ReleaseRoutingCell(&cell);
  if (status != 0) out->clear();
  return status;
}

int32_t tmq_rp_FirstBrokenStep(const TmqRpSearch& search, const std::vector<TmqRpPathStep>& path) {
  TmqRpCell cell;
  TmqRpLinkEnd prev;
  int32_t prev_cell = 0, prev_x = 0, prev_y = 0;
  int32_t broken = -1;
  for (size_t k = 0; k < path.size() && broken < 0; ++k) {
    const TmqRpPathStep& step = path[k];
    if (cell.id != step.cellId) {
      tmq_rp_ReleaseRoutingCell(&cell);
      if (tmq_rp_LoadRoutingCell(step.cellId, search.sublayerMask, &cell) != 0) {
        broken = static_cast<int32_t>(k);
        break;
      }
    }
    TmqRpLinkEnd end;
    TmqRpLink link;
    TmqNodeRec from, to;
    if (!tmq_rp_CellLinkEnd(cell, step.linkEnd, &end) || !tmq_rp_CellLink(cell, end.link, &link) ||
        !tmq_rp_CellNode(cell, end.startNode, &from) || !tmq_rp_CellNode(cell, end.endNode, &to)) {
      broken = static_cast<int32_t>(k);
      break;
    }
    const bool same_cell = k > 0 && prev_cell == step.cellId;
    // Within a cell the next link end leaves the node the last one reached;
    // across a border it leaves the node at the same place.
    const bool joined =
        k == 0 || (same_cell ? end.startNode == prev.endNode : tmq_rp_SamePlace(from.x, from.y, prev_x, prev_y));
    const int32_t before = same_cell ? prev.startNode : 0;
    if (!joined || !tmq_rp_LinkAdmissible(search, cell, end, link, before, nullptr)) broken = static_cast<int32_t>(k);
    prev = end, prev_cell = step.cellId, prev_x = to.x, prev_y = to.y;
  }
  tmq_rp_ReleaseRoutingCell(&cell);
  return broken;
}

int32_t tmq_rp_RunLevelChain(TmqRpPlanner* p, int32_t strategy, const TmqRpLegEnd& o, const TmqRpLegEnd& d,
                             const TmqRpChainLists& lists) {
  Chain c{p, o, d};
  const bool top = strategy == kRpStrategyLevel5;
  // Up: the road cells to the level-4 entry points around the origin.
  std::vector<TmqRpNodeTarget> up;
  int32_t st = c.to_list(3, nullptr, lists.level4Origin, &up);
  if (st != 0) return st;
  // Over the upper levels to the level-4 entry points around the destination.
  std::vector<TmqRpNodeTarget> across, top_up, top_across;
  std::vector<TmqRpNodeSeed> seeds = seeds_of(lists.level4Origin, up, true, false);
  if (!top) {
    tmq_rp_Report(p, kRpProgressMainRun);
    st = c.to_list(1, &seeds, lists.level4Destination, &across);
  } else {
    st = c.to_list(5, &seeds, lists.level5Origin, &top_up);
    if (st == 0) {
      seeds = seeds_of(lists.level5Origin, top_up, true, false);
      tmq_rp_Report(p, kRpProgressMainRun);
      st = c.to_list(2, &seeds, lists.level5Destination, &top_across);
    }
    if (st == 0) {
      seeds = seeds_of(lists.level5Destination, top_across, false, false);
      tmq_rp_Report(p, kRpProgressDescent);
      st = c.to_list(6, &seeds, lists.level4Destination, &across);
    }
  }
  if (st != 0) return st;
  // Down: from there on the road cells to the destination.
  seeds = seeds_of(lists.level4Destination, across, false, true);
  if (seeds.empty()) return kRpNoRoute;
  TmqRpRunEnds down;
  down.seeds = &seeds;
  down.destination = &d;
  down.type = 4;
  st = c.run(down);
  if (st != 0) return st;
  TmqRpSearch& s = p->search;
  // The pieces back to the origin, each from the target its successor starts at.
  std::vector<const std::vector<TmqRpPathStep>*> coarse;  // in reverse order of travel
  TmqRpNodeTarget last;
  last.path = s.path;
  int32_t at = target_at_start(last, across);
  if (at < 0) return kRpNoRoute;
  coarse.push_back(&across[at].path);
  if (top) {
    at = target_at_start(across[at], top_across);
    if (at < 0) return kRpNoRoute;
    coarse.push_back(&top_across[at].path);
    at = target_at_start(top_across[at], top_up);
    if (at < 0) return kRpNoRoute;
    coarse.push_back(&top_up[at].path);
    at = target_at_start(top_up[at], up);
  } else {
    at = target_at_start(across[at], up);
  }
  if (at < 0) return kRpNoRoute;
  std::vector<TmqRpPathStep> leg = up[at].path, piece;
  for (auto it = coarse.rbegin(); it != coarse.rend(); ++it)
    for (const TmqRpPathStep& step : **it) {
      st = tmq_rp_ExpandCoarseStep(step, &piece);
      if (st != 0) return st;
      leg.insert(leg.end(), piece.begin(), piece.end());
    }
  leg.insert(leg.end(), s.path.begin(), s.path.end());
  // The coarse levels know no turn restriction: a path that breaks one is not used.
  if (tmq_rp_FirstBrokenStep(s, leg) >= 0) return kRpNoRoute;
  s.path = std::move(leg);
  return 0;
}
