// The search run: seeding, the loop, relaxation, border crossing, the end
// test and reading the path back.
#include "rp/search/search_run.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dal/data_path.h"
#include "rp/search/costs.h"
#include "rp/search/link_shape.h"
#include "util/geodesy.h"

namespace {

// The cell the area check always lets a run into.
constexpr int32_t kRpAreaFreeCell = 4224460;

// Leg ends within this many map units of a node lie on the node.
constexpr int32_t kNodeSnap = 1000;

bool node_position(const TmqRpCell& cell, int32_t node, int32_t* x, int32_t* y) {
  TmqNodeRec rec;
  if (!tmq_rp_CellNode(cell, node, &rec)) return false;
  *x = rec.x, *y = rec.y;
  return true;
}

int64_t map_distance(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
  return static_cast<int64_t>(std::llround(std::sqrt(static_cast<double>(dx * dx + dy * dy))));
}

// The admissibility test, inlined into the search loop.
[[gnu::always_inline]] inline bool admissible(const TmqRpSearch& s, const TmqRpCell& cell, const TmqRpLinkEnd& end,
                                              const TmqRpLink& link, int32_t before, const TmqSearchNode* node,
                                              const TmqNodeRec* start) {
  const uint32_t flags = s.cost.requestFlags;
  if (!tmq_rp_AccessAllowed(s.rules.vehicleFlags, flags, link)) return false;
  if (flags & kRpFlagIgnoreRules) return true;
  if (!tmq_rp_DirectionAllowed(true, end, link)) return false;
  const uint32_t avoid = s.rules.avoid;
  if ((avoid & 0x3) && tmq_rp_LinkPenalty14(link)) return false;
  TmqNodeRec from;
  const bool from_ok = start != nullptr ? (from = *start, true) : tmq_rp_CellNode(cell, end.startNode, &from);
  if ((avoid & 0x4) && from_ok && ((from.flags >> 2) & 0xF) == 4) return false;
  if ((avoid & 0x10) && tmq_rp_LinkAccess(link) == 3) return false;
  if ((link.classWord & (kRpClassTruckRecord | kRpClassTimeRecord)) &&
      tmq_rp_TruckOrTimeBarred(s, cell, end.link, link))
    return false;
  // No turning back over a special link.
  if (before != 0 && end.endNode == before && tmq_rp_LinkKind(link) == 4) return false;
  if (from_ok && tmq_node_pair_count(from) != 0 && tmq_rp_TurnForbidden(cell, end, before, &from)) return false;
  if (node != nullptr && tmq_rp_NodeMark(*node) == kRpMarkForbidden) return false;
  return true;
}

struct Run {
  TmqRpSearch* s = nullptr;
  TmqRpCell none;                    // no cell current yet
  TmqRpCell* cur = &none;            // a held cell of the search
  TmqRpCellTables* tab = &noTables;  // its tables
  TmqRpCellTables noTables;
  uint64_t runStart = 0;  // the table cache's clock when the run began
  TmqSearchCell* curEntry = nullptr;
  TmqRpTrafficWords curTraffic;  // the traffic words of the current cell (none without)
  // The current cell's search nodes, arcs, kept estimates and turn costs as
  // plain spans, taken on every change of cell: the loop reads them for every
  // link end, and neither the pool nor a cell's tables change size in a run.
  TmqSearchNode* curNodes = nullptr;
  int32_t curNodeCount = 0;
  TmqRpArc* curArcs = nullptr;
  size_t curArcCount = 0;
  TmqRpKeptCost* curEstimates = nullptr;
  size_t curEstimateCount = 0;
  TmqRpKeptCost* curTurns = nullptr;
  size_t curTurnCount = 0;
  // The stamps of what the tables keep for this run: its estimates and the
  // cost parameters' epoch.
  uint32_t runStamp = 0, costEpoch = 0;
  int16_t budget = 0;
  // Destination.
  TmqRpLegEnd dest;
  TmqRpEndPlace destPlace;
  int32_t destX = 0, destY = 0;  // estimate target
  // The landmark bounds: on while every cell entered is the table's, the
  // table's rows of the destination's nodes, the current cell's index in it.
  bool alt = false;
  TmqRpLandmarkGoal altGoal;
  std::vector<const uint32_t*> altTargets;  // the rows of the link ends that end the run
  // Whether the estimate (landmarks or the straight line) never overshoots
  // the rest of a route but for its allowance: costs that may fall below the
  // estimate's (preferred links, traffic, trucks) leave it off.
  bool estimateBounds = false;
  int32_t curAltCell = -1;
  bool reached = false;
  // Same-link check: whether the destination lies behind the origin for link
  // ends along (0) and against (1) the link.
  bool sameLinkCheck = false;
  bool behind[2] = {false, false};
  int64_t reachedCost = 0;
  int32_t reachedCell = 0;
  int32_t reachedEnd = 0;
  int32_t poppedTag = 0;
  int32_t poppedTurnsAt = -1;  // the popped link end's first kept turn cost, -1 without
  // The special-link run the search is on: set when a node where an
  // admitted special link starts is expanded, cleared by the next pop from
  // heap A; the junction's entry (link end and node) for the turn out of it.
  bool specialRun = false;
  bool reachedOutOfOrder = false;  // the destination reached from heap B
  TmqRpSpecialTurn special;
  int32_t specialX = 0, specialY = 0;
  // The restriction entries of the link end the run was entered by: links a
  // truck may not take while the run is on.
  TmqRpRestrictionEntry entries[kRpMaxRestrictionEntries];
  int32_t entryCount = 0;
  bool specialFromKnown = false;  // the metres from the run's start node to the node last left
  int32_t specialFromX = 0, specialFromY = 0, specialFromMetres = 0;
  bool reset = false;             // the storage was reset for this run
  bool turnsNonNegative = false;  // no turn cost of the run's parameters is below 0
  // A run to targets: the link end that reached each, how many are reached,
  // after how many the run ends, and the guide towards the leg's goal.
  std::vector<TmqRpNodeTarget>* targets = nullptr;
  std::vector<TmqRpPathStep> targetEnds;
  int32_t reachedTargets = 0;
  int32_t reachLimit = 0;
  int32_t goalX = 0, goalY = 0;
  int64_t goalSlack = 0;

  ~Run() {
    if (s != nullptr) {
      release_held(nullptr);
      // The tables of the run's cells are looked up again when a later run
      // loads them: only the slots this run used are cleared.
      const size_t used =
          std::min(s->heldTables.size(), static_cast<size_t>(std::max<int16_t>(s->storage.cellCount, 0)));
      std::fill(s->heldTables.begin(), s->heldTables.begin() + static_cast<std::ptrdiff_t>(used), nullptr);
    }
    // Every node written since this run's reset is in the touched list.
    if (s != nullptr && reset) s->storage.touchedComplete = true;
  }

  // Makes the cell current, loading and registering it: 0, or a status (the
  // previous cell stays current on failure). Registered cells stay loaded
  // until the run ends; when a load fails with other cells held, they are
  // given back (all but the current one) and the load is tried once more.
  int32_t activate(int32_t cell_id) {
    if (cur->id == cell_id && cur->id != 0) return 0;
    TmqSearchStorage& st = s->storage;
    TmqSearchCell* entry = tmq_rp_FindSearchCell(&st, static_cast<uint32_t>(cell_id));
    if (entry != nullptr) {
      if (entry->order < 0 || static_cast<size_t>(entry->order) >= s->heldCells.size()) return kRpSearchFull;
      TmqRpCell& held = s->heldCells[static_cast<size_t>(entry->order)];
      if (held.id == 0) {
        const int32_t status = load(cell_id, &held);
        if (status != 0) return status;
      }
      entry->reused = 1;
      enter(held, entry);
      return 0;
    }
    if (st.cellCount >= budget || static_cast<size_t>(st.cellCount) >= s->heldCells.size()) return kRpSearchFull;
    TmqRpCell& held = s->heldCells[static_cast<size_t>(st.cellCount)];
    const int32_t status = load(cell_id, &held);
    if (status != 0) return status;
    const int32_t ends = tmq_rp_CellLinkEndCount(held);
    entry = ends <= kRpMaxLinkEnds ? tmq_rp_AddSearchCell(&st, static_cast<uint32_t>(cell_id), ends + 1) : nullptr;
    if (entry == nullptr) {
      tmq_rp_ReleaseRoutingCell(&held);
      return kRpSearchFull;
    }
    ++s->cellsLoaded;
    mark_links(held, entry);
    fetch_traffic(held, entry);
    enter(held, entry);
    return 0;
  }

  // Makes a held, registered cell current.
  void enter(TmqRpCell& held, TmqSearchCell* entry) {
    cur = &held;
    tab = s->heldTables[static_cast<size_t>(entry->order)];
    curEntry = entry;
    curTraffic = tmq_rp_CellTraffic(*s, curEntry);
    const bool fits =
        size_t{entry->firstNode} + static_cast<size_t>(std::max(entry->nodeCount, 0)) <= s->storage.pool.size();
    curNodes = fits ? s->storage.pool.data() + entry->firstNode : nullptr;
    curNodeCount = fits ? entry->nodeCount : 0;
    curArcs = tab->arcs.data(), curArcCount = tab->arcs.size();
    curEstimates = tab->estimates.data(), curEstimateCount = tab->estimates.size();
    curTurns = tab->turnCosts.data(), curTurnCount = tab->turnCosts.size();
    if (alt) enter_landmarks();
  }

  // The current cell's place in the landmark table. A cell the table does
  // not hold, or holds from other contents, leaves the table out of date:
  // the run goes on with the straight-line estimate and the next run builds
  // the table again, unless it served too few runs to be worth it.
  void enter_landmarks() {
    TmqRpLandmarks& lm = s->landmarks;
    curAltCell = lm.cell_index(cur->id);
    if (curAltCell >= 0 && lm.cellDigest[static_cast<size_t>(curAltCell)] == tab->digest) return;
    alt = false, curAltCell = -1;
    lm.state = lm.runs >= kRpLandmarkRebuildRuns ? TmqRpLandmarks::kEmpty : TmqRpLandmarks::kRefused;
  }

  // Sets the landmark bounds up for a run to a leg end, building the table
  // first when there is none.
  void start_landmarks(const TmqRpLegEnd& origin) {
    TmqRpLandmarks& lm = s->landmarks;
    const bool traffic = s->traffic.active && (s->cost.secondFlags & kRpSecondTraffic);
    const bool preferred = std::any_of(s->marks.begin(), s->marks.end(),
                                       [](const TmqRpLinkMark& m) { return m.mark == kRpMarkPreferred; });
    if (!s->useEstimate || !tmq_rp_LandmarksHold(s->cost) || !turnsNonNegative || traffic || preferred) return;
    // No cost of the run falls below a plain quickest car plan's: the
    // straight line, weighed like the cheapest class, bounds the rest of a
    // route as well.
    estimateBounds = true;
    if (!s->useLandmarks || lm.state == TmqRpLandmarks::kRefused) return;
    // A table of the other side band, or one without the links of vehicle
    // class 4 for vehicles they are open to, is built again once it has
    // served long enough; until then such runs keep the straight line.
    const bool class4_open = tmq_rp_VehicleClass4Open(s->rules.vehicleFlags);
    if (lm.state == TmqRpLandmarks::kBuilt && !tmq_rp_LandmarksServe(lm, s->cost.turnSide, class4_open)) {
      if (lm.runs < kRpLandmarkRebuildRuns) return;
      lm.state = TmqRpLandmarks::kEmpty;
    }
    if (lm.state == TmqRpLandmarks::kEmpty) tmq_rp_BuildLandmarks(&lm, origin.cellId, s->cost.turnSide, class4_open);
    if (lm.state != TmqRpLandmarks::kBuilt) return;
    // The link ends that end the run: those arriving at a point end's place
    // (its node on a border: the node of the other side as well, which the
    // table does not tell apart, so the run keeps the straight line), or
    // both link ends of the destination link.
    const int32_t at = lm.cell_index(dest.cellId);
    std::vector<const uint32_t*> targets;
    if (destPlace.atNode) {
      if (lm.on_border(destPlace.nodeX, destPlace.nodeY)) return;
      for (uint32_t r : lm.arriving(destPlace.nodeX, destPlace.nodeY)) targets.push_back(lm.row_at(r));
    } else {
      for (int32_t own : {destPlace.along, destPlace.against})
        if (const uint32_t* v = lm.row(at, own)) targets.push_back(v);
    }
    alt = !targets.empty() && tmq_rp_LandmarkGoal(lm, targets.data(), static_cast<int32_t>(targets.size()), &altGoal);
    if (alt) ++lm.runs;
    altTargets = std::move(targets);
  }

  // Whether the landmark table proves that no route leads from the origin
  // (the current cell) to the destination, so that the run need not search
  // the whole of the network it can reach to find that out. The seeds are
  // the origin link's link ends, or those leaving a point origin's node (a
  // node on a border keeps the search: its seeds lie in two cells). The
  // proof holds for the contents the table was worked out from: every cell
  // of the table is entered, and a cell whose contents differ drops it.
  bool proves_no_route(const TmqRpEndPlace& oplace) {
    TmqRpLandmarks& lm = s->landmarks;
    if (altTargets.empty() || lm.state != TmqRpLandmarks::kBuilt) return false;
    const int32_t from = lm.cell_index(cur->id);
    if (from < 0) return false;
    std::vector<const uint32_t*> seeds;
    if (oplace.atNode) {
      const TmqNodeRec* rec = tab->node(oplace.node);
      if (rec == nullptr || tmq_node_on_border(*rec)) return false;
      const int32_t first = tmq_node_first_link(*rec), count = tmq_node_link_count(*rec);
      for (int32_t own = first; own < first + count; ++own)
        if (const uint32_t* v = lm.row(from, own)) seeds.push_back(v);
    } else {
      for (int32_t own : {oplace.along, oplace.against})
        if (const uint32_t* v = lm.row(from, own)) seeds.push_back(v);
    }
    if (seeds.empty() || lm.cellIds.size() > kRpLandmarkProofCells ||
        !tmq_rp_LandmarksProveNoRoute(lm, seeds.data(), static_cast<int32_t>(seeds.size()), altTargets.data(),
                                      static_cast<int32_t>(altTargets.size())))
      return false;
    const int32_t home = cur->id;
    bool proved = true;
    for (size_t i = 0; proved && i < lm.cellIds.size(); ++i)
      proved = activate(lm.cellIds[i]) == 0 && tab->digest == lm.cellDigest[i];
    if (activate(home) != 0) return false;
    return proved && lm.state == TmqRpLandmarks::kBuilt;
  }

  // The current cell's search node of a link end, or null.
  TmqSearchNode* node_at(int32_t own) const { return own > 0 && own < curNodeCount ? curNodes + own : nullptr; }
  // The current cell's arc of a link end whose entry and link were read, or null.
  TmqRpArc* arc_at(int32_t own) const {
    return own > 0 && static_cast<size_t>(own) < curArcCount && curArcs[own].linkOk ? curArcs + own : nullptr;
  }

  // Loads a cell into its held slot, giving back the other held cells and
  // trying once more when the first load fails, and finds its tables.
  int32_t load(int32_t cell_id, TmqRpCell* slot) {
    int32_t status = tmq_rp_LoadRoutingCell(cell_id, s->sublayerMask, slot);
    if (status != 0 && release_held(cur)) status = tmq_rp_LoadRoutingCell(cell_id, s->sublayerMask, slot);
    if (status != 0) return status;
    TmqRpCellTables* t = tmq_rp_CellTablesFor(&s->cellTables, *slot, runStart);
    if (t == nullptr) {
      tmq_rp_ReleaseRoutingCell(slot);
      return kRpSearchFull;
    }
    s->heldTables[static_cast<size_t>(slot - s->heldCells.data())] = t;
    return 0;
  }

  // Gives back every held cell but `keep`; whether any was given back. Cells
  // are held only in the slots of the registered cells (a cell that could
  // not be registered is given back at once).
  bool release_held(const TmqRpCell* keep) {
    bool any = false;
    const size_t held = std::min(s->heldCells.size(), static_cast<size_t>(std::max<int16_t>(s->storage.cellCount, 0)));
    for (size_t i = 0; i < held; ++i) {
      TmqRpCell& c = s->heldCells[i];
      if (&c == keep || c.id == 0) continue;
      tmq_rp_ReleaseRoutingCell(&c);
      any = true;
    }
    return any;
  }

  // Writes the request's link marks into the nodes of a newly registered cell.
  void mark_links(const TmqRpCell& cell, TmqSearchCell* entry) {
    for (const TmqRpLinkMark& m : s->marks) {
      if (m.cellId != cell.id) continue;
      const int32_t n = tmq_rp_CellLinkEndCount(cell);
      for (int32_t i = 1; i <= n; ++i) {
        TmqRpLinkEnd e;
        if (!tmq_rp_CellLinkEnd(cell, i, &e) || e.link != m.link) continue;
        if (m.direction != 2 && e.against != m.direction) continue;
        if (TmqSearchNode* node = tmq_rp_SearchNodeAt(&s->storage, entry, i)) {
          tmq_rp_NoteTouched(&s->storage, entry->firstNode + static_cast<uint32_t>(i));
          tmq_rp_SetNodeMark(*node, m.mark);
        }
      }
    }
  }

  // Asks the traffic provider for a newly registered cell's words; they are
  // kept when it succeeds with one word per link plus one.
  void fetch_traffic(const TmqRpCell& cell, TmqSearchCell* entry) {
    const TmqRpTrafficProvider& p = s->traffic;
    if (!p.active || p.fetch == nullptr || (s->cost.requestFlags & kRpFlagIgnoreRules)) return;
    const uint32_t* words = nullptr;
    int32_t count = 0, success = 0;
    p.fetch(p.context, cell.id, &words, &count, &success);
    if (success != 1 || words == nullptr || count != cell.rc.link_count + 1) return;
    entry->trafficAt = static_cast<int32_t>(s->trafficWords.size());
    entry->trafficCount = count;
    s->trafficWords.insert(s->trafficWords.end(), words, words + count);
  }

  // Whether a neighbouring cell lies within the run's area (cells already
  // registered always do: the run has been there).
  bool within_bounds(int32_t cell_id) const {
    const TmqRpSearchBounds& b = s->bounds;
    if (!b.on || cell_id == kRpAreaFreeCell) return true;
    int32_t x0, y0, x1, y1;
    if (tmq_dal_cell_rect(cell_id, &x0, &y0, &x1, &y1) < 0) return true;  // the level, or -1
    return tmq_rp_CellWithinBounds(b, x0, y0, x1, y1);
  }

  bool traffic_weighs() const { return s->traffic.active && (s->cost.secondFlags & kRpSecondTraffic); }

  // The estimate from a link end's end node (`to`, when read) to the destination.
  // Worked out once a run for each node of the current cell.
  int64_t estimate(const TmqRpLinkEnd& end, const TmqNodeRec* to) const {
    if (!s->useEstimate || to == nullptr) return 0;
    if (targets == nullptr && dest.cellId == cur->id && end.link == dest.link && !destPlace.atNode) return 0;
    const uint32_t stamp = runStamp;
    if (alt) {
      // By link end, with the straight line's allowance: a few subtractions
      // on the row, read anyway, so it is not kept.
      if (const uint32_t* v = s->landmarks.row(curAltCell, end.own)) {
        const int64_t b = tmq_rp_LandmarkGoalBound(altGoal, v);
        const int shift = std::clamp<int>(s->cost.estimateShift, 0, 31);
        return std::min<int64_t>(b + (b >> shift), kRpCostMax);
      }
    }
    const size_t at = static_cast<size_t>(end.endNode);
    if (at < curEstimateCount && curEstimates[at].stamp == stamp) return curEstimates[at].value;
    int64_t e = -1;
    if (e < 0)
      e = targets != nullptr ? std::max<int64_t>(0, tmq_rp_Heuristic(s->cost, to->x, to->y, goalX, goalY) - goalSlack)
                             : tmq_rp_Heuristic(s->cost, to->x, to->y, destX, destY);
    if (at < curEstimateCount) curEstimates[at] = {stamp, static_cast<int32_t>(e)};
    return e;
  }

  // The cost of a link of the current cell without a mark, kept for the
  // run's cost parameters.
  int64_t link_cost(TmqRpArc& arc) {
    const uint32_t epoch = costEpoch;
    if (arc.linkCost.stamp == epoch) return arc.linkCost.value;
    const int64_t cost = tmq_rp_LinkCost(s->cost, &arc.link, 0, nullptr);
    arc.linkCost = {epoch, static_cast<int32_t>(cost)};
    return cost;
  }

  // The loop's turn cost from link end `a` of the current cell onto `b`,
  // leaving a's end node `at`: kept for the run's cost parameters, unless a
  // special-link run is on or b turns back onto a's link after metres run on
  // it (both weigh what the run brings, `run` the metres on a's link; a turn
  // back with none run is the same every time). `turns_at` is a's first kept
  // turn cost (its arc's), -1 without.
  int64_t turn_cost(const TmqRpLinkEnd& a, const TmqRpLink& la, const TmqRpLinkEnd& b, const TmqRpLink& lb, int32_t run,
                    const TmqNodeRec* at, int32_t turns_at) {
    if (specialRun || (a.link == b.link && run != 0) || at == nullptr || turns_at < 0)
      return tmq_rp_LoopTurnCost(s->cost, a, la, b, lb, run, specialRun ? &special : nullptr);
    const int32_t k = b.own - tmq_node_first_link(*at);
    if (k < 0 || k >= std::min(tmq_node_link_count(*at), kRpMaxTurnsAtNode))
      return tmq_rp_LoopTurnCost(s->cost, a, la, b, lb, run, nullptr);
    const size_t slot = static_cast<size_t>(turns_at + k);
    const uint32_t epoch = costEpoch;
    if (slot < curTurnCount && curTurns[slot].stamp == epoch) return curTurns[slot].value;
    const int64_t cost = tmq_rp_LoopTurnCost(s->cost, a, la, b, lb, run, nullptr);
    if (slot < curTurnCount) curTurns[slot] = {epoch, static_cast<int32_t>(cost)};
    return cost;
  }

  // Relaxes link end `own` of the current cell. `prev`/`prev_link` is the link
  // end the search arrives by (null at seeds and after a crossing), `carried`
  // the cost brought along by seeds (0) and crossings, -1 in the loop; `pred`
  // the predecessor's index and `across` whether it lies in the neighbouring cell.
  // `start`, when given, is the record of the link end's start node.
  void relax(int32_t own, const TmqRpLinkEnd* prev, const TmqRpLink* prev_link, int64_t prev_cost, int32_t before,
             int64_t carried, int32_t pred, bool across, const TmqNodeRec* start = nullptr) {
    TmqRpArc* arc = arc_at(own);
    if (arc == nullptr) return;
    relax(*arc, prev, prev_link, prev_cost, before, carried, pred, across, start);
  }
  [[gnu::always_inline]] void relax(TmqRpArc& arc, const TmqRpLinkEnd* prev, const TmqRpLink* prev_link,
                                    int64_t prev_cost, int32_t before, int64_t carried, int32_t pred, bool across,
                                    const TmqNodeRec* start) {
    const TmqRpLinkEnd& end = arc.end;
    const TmqRpLink& link = arc.link;
    const int32_t own = end.own;
    TmqSearchNode* node = node_at(own);
    if (node == nullptr) return;
    const TmqNodeRec* start_rec = start != nullptr ? start : tab->node(end.startNode);
    const bool from_ok = start_rec != nullptr;
    static constexpr TmqNodeRec kNoNode{};
    const TmqNodeRec& from = from_ok ? *start_rec : kNoNode;
    // The cost first: a link end it does not improve needs no admissibility
    // test (both refusals leave the node as it is).
    const int mark = tmq_rp_NodeMark(*node);
    int64_t cost = mark == 0 ? link_cost(arc) : tmq_rp_LinkCost(s->cost, &link, mark, nullptr);
    if (const TmqRpTrafficWords& tw = curTraffic; tw.words != nullptr) {
      // A closed link is refused under the avoid option, and at the seeds
      // whenever the traffic weighs (a route does not start into a closure).
      const bool seed = pred == 0;
      if (!tmq_rp_TrafficOpen(tmq_rp_TrafficWord(tw, end.link)) &&
          ((s->rules.avoid & kRpAvoidClosedTraffic) || (seed && traffic_weighs())))
        return;
      if (traffic_weighs() && !(s->cost.requestFlags & kRpFlagPlainLength))
        cost = tmq_rp_TrafficCost(cost, tmq_rp_LinkClass(link), end.link, tw);
    }
    if (carried >= 0) {
      cost = tmq_rp_CostAdd(cost, carried);
    } else if (prev != nullptr && prev->own != 0) {
      cost = tmq_rp_CostAdd(cost, prev_cost);
      // A turn adds 0 or more: a link end this does not improve is left
      // without working the turn out.
      if (turnsNonNegative && tmq_rp_NodeState(*node) != kRpNodeUntouched && cost >= node->cost) return;
      const int32_t run = prev->link == end.link ? poppedTag : 0;
      if (specialRun && from_ok) special.metresFromStart = special_metres(from);
      cost = tmq_rp_CostAdd(cost, turn_cost(*prev, *prev_link, end, link, run, start, poppedTurnsAt));
    }
    const uint32_t state = tmq_rp_NodeState(*node);
    if (state != kRpNodeUntouched && cost >= node->cost) return;
    if (entryCount > 0 && tmq_rp_EntriesName(entries, entryCount, static_cast<uint32_t>(cur->id), end.link)) return;
    if (!admissible(*s, *cur, end, link, before, node, start_rec)) return;
    const uint32_t index = curEntry->firstNode + static_cast<uint32_t>(own);
    if (state == kRpNodeUntouched) tmq_rp_NoteTouched(&s->storage, index);
    const TmqNodeRec* to = arc.toOk ? &arc.to : nullptr;
    // A node queued in heap A keeps its estimate in its key (unless the key
    // saturated); one waiting in heap B keeps its key, so needs none.
    TmqSearchHeap& heap = s->storage.heap;
    int32_t queued = -1;
    int64_t rest = 0;
    if (state == kRpNodeOpen) {
      queued = tmq_rp_HeapQueuedAt(&heap, index);
      const uint32_t old = queued >= 0 ? heap.items[static_cast<size_t>(queued)].key : 0;
      rest = queued < 0 ? 0 : old < kRpCostMax ? int64_t{old} - node->cost : estimate(end, to);
    } else {
      rest = estimate(end, to);
    }
    const int64_t key = tmq_rp_CostAdd(cost, rest);
    node->cost = static_cast<uint32_t>(cost);
    uint32_t w0 = kRpNodeOpen;
    if (to != nullptr && tmq_node_on_border(*to)) w0 |= 4u | (static_cast<uint32_t>(tmq_node_side(*to)) << 3);
    if (from_ok && tmq_node_on_border(from)) w0 |= static_cast<uint32_t>(tmq_node_side(from)) << 5;
    node->word0 = w0;
    tmq_rp_SetNodeLinks(*node, pred, across, own);
    if (state == kRpNodeOpen) {
      // Re-keyed in heap A; a node waiting in heap B keeps its place there.
      if (queued >= 0) {
        heap.items[static_cast<size_t>(queued)].key = tmq_rp_HeapKey(key);
        tmq_rp_HeapSiftUp(&heap, queued);
      }
    } else if (specialRun && tmq_rp_LinkSpecial(link)) {
      // Over a special link: heap B, the tag adding up the metres a truck
      // runs on links it turns onto.
      int32_t extra = 0;
      if (s->cost.truck && prev != nullptr) {
        const int32_t k = tmq_rp_TurnClass(*prev, *prev_link, end, link, true);
        if (tmq_rp_LinkKind(link) == kRpSpecialKind10 || k == 2 || k == 3) extra = tmq_rp_LinkMetres(link);
      }
      tmq_rp_HeapPush(&s->storage.heapB, index, key, static_cast<uint32_t>(cur->id), poppedTag + extra);
    } else {
      tmq_rp_HeapPush(&s->storage.heap, index, key, static_cast<uint32_t>(cur->id), 0);
    }
  }

  // Expands the end node `at` of the popped link end `arrived` (own index
  // `own`, cost `cost`): a special-link run starts there (unless one is on)
  // when an admitted special link leaves the node, remembering the link end
  // the search arrived by and the node's place; then every outgoing link end
  // is relaxed. Each outgoing link end and its link are read once.
  void expand(const TmqRpLinkEnd& arrived, const TmqRpLink& arrived_link, const TmqNodeRec& at, int64_t cost,
              int32_t own, bool special_out) {
    const int32_t first = tmq_node_first_link(at), count = std::min(tmq_node_link_count(at), kRpMaxTurnsAtNode);
    bool started = false;
    for (int32_t k = 0; special_out && k < count && !specialRun; ++k) {
      const TmqRpArc* a = arc_at(first + k);
      if (a == nullptr || !a->special ||
          !tmq_rp_LinkAdmissible(*s, *cur, a->end, a->link, arrived.startNode, node_at(a->end.own), &at))
        continue;
      specialRun = true;
      started = true;
      special = TmqRpSpecialTurn{tmq_rp_LinkKind(a->link), arrived, arrived_link, 0};
      specialX = at.x, specialY = at.y;
      specialFromKnown = false;
    }
    if (!specialRun) {
      entryCount = 0;
    } else if (started) {
      entryCount = 0;
      // Entering the junction from an ordinary link: the turns its truck
      // record forbids the vehicle are kept for the run.
      ByteSpan record, block;
      if (s->cost.truck && !tmq_rp_LinkSpecial(arrived_link) && (arrived_link.classWord & kRpClassTruckRecord) &&
          tmq_rp_SublayerRecord(*cur, kRpTruckSublayer, arrived.link, &record, &block))
        entryCount = tmq_rp_CollectSpecialEntries(record, block, s->vehicle, s->date, entries, kRpMaxRestrictionEntries);
    }
    for (int32_t k = 0; k < count; ++k)
      if (TmqRpArc* a = arc_at(first + k))
        relax(*a, &arrived, &arrived_link, cost, arrived.startNode, -1, own, false, &at);
  }

  // The metres from the node a special-link run started at to `from`, worked
  // out once for each node the run leaves.
  int32_t special_metres(const TmqNodeRec& from) {
    if (!specialFromKnown || from.x != specialFromX || from.y != specialFromY) {
      specialFromMetres = static_cast<int32_t>(tmq_geo_MapDistanceInt(specialX, specialY, from.x, from.y));
      specialFromX = from.x, specialFromY = from.y, specialFromKnown = true;
    }
    return specialFromMetres;
  }

  // The link end the next pop will most likely take (the top of heap B, else
  // of heap A), when it lies in the current cell; null otherwise.
  const TmqRpArc* next_arc(const TmqSearchNode** node) const {
    const TmqSearchHeap& h = s->storage.heapB.count > 0 ? s->storage.heapB : s->storage.heap;
    if (h.count <= 0 || curEntry == nullptr || h.items[0].cellId != static_cast<uint32_t>(cur->id)) return nullptr;
    const uint32_t index = h.items[0].node;
    if (index < curEntry->firstNode || index >= s->storage.pool.size()) return nullptr;
    const size_t own = index - curEntry->firstNode;
    if (own >= tab->arcs.size()) return nullptr;
    *node = &s->storage.pool[index];
    return &tab->arcs[own];
  }
  // Asks the memory for what the next pop reads first, while this one is
  // expanded: its search node and link end.
  void prefetch_next_pop() const {
    const TmqSearchNode* node = nullptr;
    if (const TmqRpArc* a = next_arc(&node)) {
      __builtin_prefetch(node);
      __builtin_prefetch(a);
    }
  }
  // And then what its expansion reads: the link ends leaving its end node,
  // their search nodes and the kept turn costs onto them.
  void prefetch_next_expansion() const {
    const TmqSearchNode* node = nullptr;
    const TmqRpArc* a = next_arc(&node);
    if (a == nullptr || !a->toOk) return;
    const size_t first = static_cast<size_t>(tmq_node_first_link(a->to));
    const size_t count = static_cast<size_t>(std::min(tmq_node_link_count(a->to), 4));
    if (first + count > tab->arcs.size() || count == 0) return;
    for (size_t k = 0; k < count; ++k) __builtin_prefetch(&tab->arcs[first + k]);
    if (curEntry->firstNode + first < s->storage.pool.size())
      __builtin_prefetch(&s->storage.pool[curEntry->firstNode + first]);
    if (a->turnsAt >= 0 && static_cast<size_t>(a->turnsAt) < tab->turnCosts.size())
      __builtin_prefetch(&tab->turnCosts[static_cast<size_t>(a->turnsAt)]);
    // The landmark rows of those link ends (one line each).
    if (alt && curAltCell >= 0) {
      const TmqRpLandmarks& lm = s->landmarks;
      const size_t cell = static_cast<size_t>(curAltCell);
      if (first + count <= lm.cellRows[cell])
        for (size_t k = 0; k < count; ++k)
          __builtin_prefetch(lm.dist.data() + (lm.cellFirst[cell] + first + k) * 2 * static_cast<size_t>(lm.count));
    }
  }

  // Relaxes every outgoing link end of a node of the current cell.
  void relax_node(int32_t node_number, const TmqRpLinkEnd* prev, const TmqRpLink* prev_link, int64_t prev_cost,
                  int32_t before, int64_t carried, int32_t pred, bool across) {
    const TmqNodeRec* rec = tab->node(node_number);
    if (rec == nullptr) return;
    const TmqNodeRec at = *rec;  // the current cell may change while its links are relaxed
    const int32_t first = tmq_node_first_link(at), count = tmq_node_link_count(at);
    for (int32_t k = 0; k < count; ++k)
      relax(first + k, prev, prev_link, prev_cost, before, carried, pred, across, &at);
  }

  // Continues at a border node in the neighbouring cell with the cost so far.
  // 0, or the status of a failed fall-back.
  int32_t cross(int32_t node_number, int64_t cost, int32_t pred) {
    int32_t ncell = 0, nnode = 0;
    if (!tmq_rp_BorderNeighbour(*cur, node_number, &ncell, &nnode)) return 0;
    if (!within_bounds(ncell)) {
      ++s->crossingsRefused;
      return 0;
    }
    // A neighbour that cannot be activated leaves the previous cell current:
    // the crossing is abandoned.
    if (activate(ncell) != 0) return 0;
    relax_node(nnode, nullptr, nullptr, 0, 0, cost, pred, true);
    return 0;
  }

  // A point at a node: relaxes its link ends (and across its border) with
  // the cost brought to the node.
  void seed_node(int32_t node_number, int64_t carried = 0) {
    relax_node(node_number, nullptr, nullptr, 0, 0, carried, 0, false);
    TmqNodeRec rec;
    if (tmq_rp_CellNode(*cur, node_number, &rec) && tmq_node_on_border(rec)) {
      const int32_t home = cur->id;
      int32_t ncell = 0, nnode = 0;
      if (tmq_rp_BorderNeighbour(*cur, node_number, &ncell, &nnode) && activate(ncell) == 0) {
        relax_node(nnode, nullptr, nullptr, 0, 0, carried, 0, false);
        activate(home);
      }
    }
  }

  // End test of a link end reaching node `to` (null when unread): 0 expand,
  // 1 end, 2 expand as untouched, 3 do not expand. A node from heap B is
  // popped out of the open lists' order: an arrival it brings is recorded
  // (the cheapest kept) but does not end the run, and the run ends on it only
  // once a node of heap A is popped with a key not below it.
  int end_test(const TmqRpLinkEnd& end, const TmqNodeRec* to, int64_t cost, int64_t key, bool from_b) {
    if (reachedOutOfOrder && !from_b && key >= reachedCost) return 1;
    const auto record = [&]() {
      reached = true, reachedCost = cost, reachedCell = cur->id, reachedEnd = end.own;
      reachedOutOfOrder = from_b;
    };
    if (destPlace.atNode) {
      // Once a node of heap A is popped with a key not below the arrival's
      // cost, no later arrival is cheaper (within the estimate's allowance),
      // where the estimate bounds the rest of a route or there is none.
      if (reached && !from_b && key >= reachedCost && (estimateBounds || !s->useEstimate)) return 1;
      if (reached && reachedCost < cost) return from_b ? 3 : 1;
      if (to == nullptr || to->x != destPlace.nodeX || to->y != destPlace.nodeY) return 0;
      if (reached && reachedCost <= cost) return from_b ? 3 : 1;
      const bool first = !reached;
      record();
      return first || from_b ? 3 : 1;
    }
    if (cur->id != dest.cellId || end.link != dest.link) return 0;
    // Origin and destination on one link, the destination behind the origin
    // in this direction: the first arrival is the origin's own seed; refuse it
    // once and let the search come back round to the link.
    if (sameLinkCheck && behind[end.against]) {
      sameLinkCheck = false;
      return 2;
    }
    if (from_b) {
      if (!reached || cost < reachedCost) record();
      return 3;
    }
    if (!reached || cost < reachedCost) record();
    return 1;
  }

  // A popped link end whose end node lies on targets: they are reached at
  // its cost (or reached more cheaply). Whether the run has reached enough
  // of them. A target on a seed is reached by an empty path (link end 0).
  // A node from heap B comes out of the open lists' order: what it reaches
  // counts, but the run goes on until a node of heap A completes it.
  bool reach_targets(const TmqRpLinkEnd* end, const TmqNodeRec& to, int64_t cost, bool from_b = false) {
    for (size_t i = 0; i < targets->size(); ++i) {
      TmqRpNodeTarget& t = (*targets)[i];
      if ((t.reached && t.cost <= cost) || !tmq_rp_SamePlace(to.x, to.y, t.x, t.y)) continue;
      if (!t.reached) ++reachedTargets;
      t.reached = true, t.cost = cost;
      targetEnds[i] = TmqRpPathStep{cur->id, end != nullptr ? end->own : 0};
    }
    return !from_b && reach_complete();
  }
  bool reach_complete() const {
    const int32_t all = static_cast<int32_t>(targets->size());
    return reachedTargets >= (reachLimit > 0 ? std::min(reachLimit, all) : all);
  }

  // Reads the path back from the reached link end into the search's path.
  int32_t extract() { return extract(reachedCell, reachedEnd, &s->path); }

  // The cell the run holds loaded for a registered cell id, or null.
  const TmqRpCell* held_cell(int32_t cell_id) const {
    const TmqSearchCell* entry = tmq_rp_FindSearchCell(&s->storage, static_cast<uint32_t>(cell_id));
    if (entry == nullptr || entry->order < 0 || static_cast<size_t>(entry->order) >= s->heldCells.size())
      return nullptr;
    const TmqRpCell& c = s->heldCells[static_cast<size_t>(entry->order)];
    return c.id == cell_id ? &c : nullptr;
  }

  // Reads the path back from a link end to the seed it came from, through
  // the cells the run holds (a cell it gave back is loaded again).
  int32_t extract(int32_t from_cell, int32_t from_end, std::vector<TmqRpPathStep>* out) {
    std::vector<TmqRpPathStep>& path = *out;
    path.clear();
    TmqRpCell loaded;  // a cell loaded here, given back at the end or at the next cell
    const auto use = [&](int32_t cell_id) -> const TmqRpCell* {
      tmq_rp_ReleaseRoutingCell(&loaded);
      if (const TmqRpCell* c = held_cell(cell_id)) return c;
      return tmq_rp_LoadRoutingCell(cell_id, s->sublayerMask, &loaded) == 0 ? &loaded : nullptr;
    };
    const TmqRpCell* cell = use(from_cell);
    if (cell == nullptr) return -1;
    int32_t cell_id = from_cell, own = from_end;
    const size_t limit = s->storage.used + 1;
    const TmqRpPathStep start{from_cell, from_end};
    int32_t status = 0;
    while (own > 0) {
      TmqSearchCell* entry = tmq_rp_FindSearchCell(&s->storage, static_cast<uint32_t>(cell_id));
      TmqSearchNode* node = tmq_rp_SearchNodeAt(&s->storage, entry, own);
      if (node == nullptr) {
        status = -1;
        break;
      }
      path.push_back({cell_id, own});
      // Back at the link end the walk started from: the route came round to
      // its own first link (destination behind the origin on one link).
      if (path.size() > 1 && cell_id == start.cellId && own == start.linkEnd) break;
      if (path.size() > limit) {
        status = -1;
        break;
      }
      const int32_t pred = tmq_rp_NodePred(*node);
      if (tmq_rp_NodePredAcross(*node)) {
        TmqRpLinkEnd e;
        int32_t ncell = 0, nnode = 0;
        if (!tmq_rp_CellLinkEnd(*cell, own, &e) || !tmq_rp_BorderNeighbour(*cell, e.startNode, &ncell, &nnode)) {
          status = -1;
          break;
        }
        cell = use(ncell);
        if (cell == nullptr) {
          status = -1;
          break;
        }
        cell_id = ncell;
      }
      own = pred;
    }
    tmq_rp_ReleaseRoutingCell(&loaded);
    if (status != 0) {
      path.clear();
      return status;
    }
    std::reverse(path.begin(), path.end());
    return 0;
  }
};

}  // namespace

bool tmq_rp_CellWithinBounds(const TmqRpSearchBounds& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int64_t cx = (int64_t{b.x0} + b.x1) / 2, cy = (int64_t{b.y0} + b.y1) / 2;
  const int64_t hx = int64_t{b.widening} * (int64_t{b.x1} - b.x0) / 4,
                hy = int64_t{b.widening} * (int64_t{b.y1} - b.y0) / 4;
  return x0 <= cx + hx && x1 >= cx - hx && y0 <= cy + hy && y1 >= cy - hy;
}

TmqRpTrafficWords tmq_rp_CellTraffic(const TmqRpSearch& s, const TmqSearchCell* entry) {
  if (entry == nullptr || entry->trafficAt < 0 ||
      static_cast<size_t>(entry->trafficAt) + static_cast<size_t>(entry->trafficCount) > s.trafficWords.size())
    return {};
  return {s.trafficWords.data() + entry->trafficAt, entry->trafficCount};
}

bool tmq_rp_DirectionAllowed(bool forward, const TmqRpLinkEnd& end, const TmqRpLink& link) {
  switch (tmq_rp_LinkOneway(link)) {
    case 0:
      return true;
    case 1:
      return forward ? end.against == 0 : end.against == 1;
    case 2:
      return forward ? end.against == 1 : end.against == 0;
    default:
      return false;
  }
}

bool tmq_rp_AccessAllowed(uint32_t vehicle_flags, uint32_t request_flags, const TmqRpLink& link) {
  const int32_t vclass = tmq_rp_LinkVehicleClass(link);
  if (request_flags & kRpFlagIgnoreRules)
    return !tmq_rp_LinkKindFlag(link) && tmq_rp_LinkAccess(link) != 3 && vclass != 1;
  if (vclass == 2) return false;
  if (vclass == 4) return tmq_rp_VehicleClass4Open(vehicle_flags);
  return true;
}

bool tmq_rp_LinkAdmissible(const TmqRpSearch& s, const TmqRpCell& cell, const TmqRpLinkEnd& end, const TmqRpLink& link,
                           int32_t before, const TmqSearchNode* node, const TmqNodeRec* start) {
  return admissible(s, cell, end, link, before, node, start);
}

bool tmq_rp_TruckOrTimeBarred(const TmqRpSearch& s, const TmqRpCell& cell, int32_t link_index, const TmqRpLink& link) {
  ByteSpan record, block;
  if (s.cost.truck && (link.classWord & kRpClassTruckRecord) &&
      tmq_rp_SublayerRecord(cell, kRpTruckSublayer, link_index, &record, &block) &&
      tmq_rp_TruckRestricted(record, block, tmq_rp_LinkClass(link), s.vehicle, s.truckCheckMask, s.date) != 0)
    return true;
  if (s.date.valid() && (link.classWord & kRpClassTimeRecord) &&
      tmq_rp_SublayerRecord(cell, kRpTimeSublayer, link_index, &record, &block)) {
    const ByteSpan item = tmq_rp_TimeItem(record, block);
    if (item.size != 0 && tmq_rp_TimeRestricted(item, s.date, s.timeRestrictions)) return true;
  }
  return false;
}

bool tmq_rp_TurnForbidden(const TmqRpCell& cell, const TmqRpLinkEnd& end, int32_t before, const TmqNodeRec* start) {
  if (before == 0) return false;
  TmqNodeRec from, prev;
  if (start != nullptr)
    from = *start;
  else if (!tmq_rp_CellNode(cell, end.startNode, &from))
    return false;
  if (tmq_node_pair_count(from) == 0) return false;
  if (!tmq_rp_CellNode(cell, before, &prev)) return false;
  return tmq_dal_turn_forbidden(&cell.rc, from, tmq_node_number(prev), end.endNode);
}

namespace {

// The link ends of a link through the index, rebuilt with one pass over the
// cell's link-end table when it does not hold the cell or does not match it.
void indexed_link_ends(const TmqRpCell& cell, int32_t link, TmqRpLinkEndIndex* index, int32_t* along,
                       int32_t* against) {
  *along = *against = 0;
  auto& cells = index->cells;
  auto at = std::find_if(cells.begin(), cells.end(), [&](const auto& c) { return c.cellId == cell.id; });
  if (at != cells.end()) std::rotate(at, at + 1, cells.end());  // most recently used last
  const auto matches = [&](int32_t own, int32_t dir) {
    TmqRpLinkEnd e;
    return own == 0 || (tmq_rp_CellLinkEnd(cell, own, &e) && e.link == link && e.against == dir);
  };
  const auto look_up = [&]() {
    if (cells.empty() || cells.back().cellId != cell.id || link <= 0 ||
        static_cast<size_t>(link) >= cells.back().along.size())
      return false;
    *along = cells.back().along[static_cast<size_t>(link)], *against = cells.back().against[static_cast<size_t>(link)];
    return (*along != 0 || *against != 0) && matches(*along, 0) && matches(*against, 1);
  };
  if (look_up()) return;
  if (at == cells.end()) {
    if (cells.size() >= TmqRpLinkEndIndex::kCells) cells.erase(cells.begin());
    cells.emplace_back();
  }
  TmqRpLinkEndIndex::Cell& c = cells.back();
  const size_t links = static_cast<size_t>(std::max(cell.rc.link_count, 0)) + 1;
  c.cellId = cell.id;
  c.along.assign(links, 0);
  c.against.assign(links, 0);
  for (int32_t i = 1; i <= tmq_rp_CellLinkEndCount(cell); ++i) {
    TmqRpLinkEnd e;
    if (!tmq_rp_CellLinkEnd(cell, i, &e) || e.link <= 0 || static_cast<size_t>(e.link) >= links) continue;
    (e.against ? c.against : c.along)[static_cast<size_t>(e.link)] = i;
  }
  if (!look_up()) *along = *against = 0;
}

}  // namespace

namespace {

// Where an end lies on its link of `cell` (loaded, the end's cell).
int32_t place_on(const TmqRpCell& cell, const TmqRpLegEnd& end, TmqRpEndPlace* out, TmqRpLinkEndIndex* index) {
  *out = TmqRpEndPlace{};
  int32_t along = 0, against = 0;
  if (index != nullptr)
    indexed_link_ends(cell, end.link, index, &along, &against);
  else
    tmq_rp_LinkEndsOf(cell, end.link, &along, &against);
  out->along = along, out->against = against;
  TmqRpLinkEnd e;
  int32_t sx = 0, sy = 0, ex = 0, ey = 0;
  const bool ok = (along != 0 || against != 0) && tmq_rp_CellLinkEnd(cell, along != 0 ? along : against, &e) &&
                  node_position(cell, e.startNode, &sx, &sy) && node_position(cell, e.endNode, &ex, &ey);
  if (!ok) {
    *out = TmqRpEndPlace{};
    return kRpEntryNotFound;
  }
  if (along == 0) std::swap(sx, ex), std::swap(sy, ey);  // the entry found runs against the link
  out->startNode = along != 0 ? e.startNode : e.endNode;
  out->endNode = along != 0 ? e.endNode : e.startNode;
  const int64_t g = map_distance(sx, sy, end.x, end.y), h = map_distance(ex, ey, end.x, end.y);
  if (g < kNodeSnap && h >= g) {
    out->atNode = true, out->node = out->startNode, out->nodeX = sx, out->nodeY = sy;
  } else if (h < g && h < kNodeSnap) {
    out->atNode = true, out->node = out->endNode, out->nodeX = ex, out->nodeY = ey;
  }
  return 0;
}

}  // namespace

int32_t tmq_rp_PlaceLegEnd(const TmqRpLegEnd& end, TmqRpEndPlace* out, TmqRpLinkEndIndex* index) {
  *out = TmqRpEndPlace{};
  TmqRpCell cell;
  if (tmq_rp_LoadRoutingCell(end.cellId, 0, &cell) != 0) return kRpEntryNotFound;
  const int32_t status = place_on(cell, end, out, index);
  tmq_rp_ReleaseRoutingCell(&cell);
  return status;
}

int32_t tmq_rp_RunLegSearch(TmqRpSearch* s, const TmqRpLegEnd& origin, const TmqRpLegEnd& destination) {
  TmqRpRunEnds ends;
  ends.origin = &origin;
  ends.destination = &destination;
  return tmq_rp_RunChainSearch(s, ends);
}

int32_t tmq_rp_RunChainSearch(TmqRpSearch* s, const TmqRpRunEnds& ends) {
  if (s == nullptr || s->storage.pool.empty()) return kRpNoRequest;
  const bool from_seeds = ends.origin == nullptr, to_targets = ends.destination == nullptr;
  if ((from_seeds && (ends.seeds == nullptr || ends.seeds->empty())) ||
      (to_targets && (ends.targets == nullptr || ends.targets->empty())))
    return -1;
  s->path.clear();
  s->reachedCost = 0, s->cellsLoaded = 0, s->nodesPopped = 0, s->crossingsRefused = 0;
  TmqRpEndPlace oplace;
  Run run;
  run.s = s;
  if (to_targets) {
    run.targets = ends.targets;
    run.targetEnds.assign(ends.targets->size(), TmqRpPathStep{});
    run.reachLimit = ends.reachLimit;
    run.goalX = ends.goalX, run.goalY = ends.goalY;
    for (TmqRpNodeTarget& t : *ends.targets) {
      t.reached = false, t.cost = 0, t.path.clear();
      run.goalSlack = std::max(run.goalSlack, tmq_rp_Heuristic(s->cost, t.x, t.y, ends.goalX, ends.goalY));
    }
  }
  tmq_rp_ResetSearch(&s->storage);
  if (s->heldCells.size() < static_cast<size_t>(kRpMaxCells)) s->heldCells.resize(kRpMaxCells);
  if (s->heldTables.size() != s->heldCells.size()) s->heldTables.assign(s->heldCells.size(), nullptr);
  tmq_rp_CellTablesStartRun(&s->cellTables, s->cost);
  run.turnsNonNegative = tmq_rp_TurnCostsNonNegative(s->cost);
  run.runStart = s->cellTables.clock + 1;
  run.runStamp = s->cellTables.run, run.costEpoch = s->cellTables.costEpoch;
  s->trafficWords.clear();
  run.reset = true;
  run.budget = tmq_rp_CellBudget(&s->storage, ends.type, s->budgetFactor, s->cost.requestFlags, s->smallBudget);
  // The leg ends are placed on the run's own held cells where they lie in
  // the origin's cell (the run starts there), else on a cell loaded for it.
  if (!from_seeds &&
      (run.activate(ends.origin->cellId) != 0 || place_on(*run.cur, *ends.origin, &oplace, &s->linkEnds) != 0))
    return -1;
  if (!to_targets) {
    const TmqRpLegEnd& destination = *ends.destination;
    run.dest = destination;
    const int32_t placed = !from_seeds && destination.cellId == run.cur->id
                               ? place_on(*run.cur, destination, &run.destPlace, &s->linkEnds)
                               : tmq_rp_PlaceLegEnd(destination, &run.destPlace, &s->linkEnds);
    if (placed != 0) return kRpNoRoute;
    run.destX = run.destPlace.atNode ? run.destPlace.nodeX : destination.x;
    run.destY = run.destPlace.atNode ? run.destPlace.nodeY : destination.y;
  }
  if (!from_seeds && !to_targets) {
    run.start_landmarks(*ends.origin);
    if (run.alt) run.enter_landmarks();  // the origin's cell is current already
  }

  if (from_seeds) {
    // Seeds: every node brings the cost of the runs before it.
    bool any = false;
    for (const TmqRpNodeSeed& seed : *ends.seeds) {
      if (run.activate(seed.cellId) != 0) continue;
      any = true;
      TmqNodeRec at;
      if (to_targets && tmq_rp_CellNode(*run.cur, seed.node, &at)) run.reach_targets(nullptr, at, seed.cost);
      run.seed_node(seed.node, seed.cost);
    }
    if (!any) return -1;
  } else {
    const TmqRpLegEnd& origin = *ends.origin;
    // Both ends on one node: a leg without links.
    if (!to_targets && oplace.atNode && run.destPlace.atNode && origin.cellId == ends.destination->cellId &&
        oplace.node == run.destPlace.node)
      return 0;
    if (!to_targets && run.proves_no_route(oplace)) {
      ++s->noRouteProofs;
      return kRpNoRoute;
    }
    // Origin and destination inside one link: in which directions the
    // destination lies behind the origin.
    const TmqRpLegEnd* destination = ends.destination;
    if (!to_targets && !oplace.atNode && !run.destPlace.atNode && origin.cellId == destination->cellId &&
        origin.link == destination->link) {
      int32_t o_to_end = 0, d_to_end = 0;
      if (tmq_rp_PlaceOnLinkShape(origin.link, origin.cellId, origin.x, origin.y, nullptr, nullptr, nullptr,
                                  &o_to_end) >= 0 &&
          tmq_rp_PlaceOnLinkShape(origin.link, origin.cellId, destination->x, destination->y, nullptr, nullptr, nullptr,
                                  &d_to_end) >= 0) {
        run.behind[0] = o_to_end < d_to_end;
        run.behind[1] = o_to_end > d_to_end;
        run.sameLinkCheck = true;
      }
    }
    // Seeds: the node of a point origin, else the link ends of the origin link.
    if (oplace.atNode) {
      run.seed_node(oplace.node);
    } else {
      const TmqRpSearch::Travel& t = s->originTravel;
      const bool only_against =
          t.set && t.against && oplace.against != 0 && origin.cellId == t.cellId && origin.link == t.link;
      if (oplace.along != 0 && !only_against) run.relax(oplace.along, nullptr, nullptr, 0, 0, 0, 0, false);
      if (oplace.against != 0) run.relax(oplace.against, nullptr, nullptr, 0, 0, 0, 0, false);
    }
  }

  int32_t status = kRpNoRoute;
  TmqSearchHeapItem item;
  tmq_rp_HeapClear(&s->storage.heapB);
  // Heap B first; a pop from heap A ends a special-link run.
  bool popped_b = false;
  const auto pop = [&]() {
    popped_b = tmq_rp_HeapPop(&s->storage.heapB, &item) == 0;
    if (popped_b) return true;
    run.specialRun = false;
    return tmq_rp_HeapPop(&s->storage.heap, &item) == 0;
  };
  const bool reached_at_seeds = to_targets && run.reach_complete();
  while (!reached_at_seeds && pop()) {
    if (s->cancel.load(std::memory_order_relaxed) != 0) {
      s->cancel = 0;
      status = kRpCancelled;
      break;
    }
    ++s->nodesPopped;
    run.prefetch_next_pop();
    TmqSearchNode& node = s->storage.pool[item.node];
    tmq_rp_SetNodeState(node, kRpNodeClosed);
    const int32_t own = tmq_rp_NodeOwn(node);
    if (own == 0) continue;
    if (static_cast<int32_t>(item.cellId) != run.cur->id && run.activate(static_cast<int32_t>(item.cellId)) != 0)
      continue;
    const TmqRpArc* arc_at = run.arc_at(own);
    if (arc_at == nullptr || arc_at->end.endNode == 0) continue;
    const TmqRpLinkEnd end = arc_at->end;
    const TmqRpLink link = arc_at->link;
    const int64_t cost = node.cost;
    const TmqNodeRec* to_at = arc_at->toOk ? &arc_at->to : nullptr;
    if (to_targets) {
      if (to_at == nullptr) continue;
      if (run.reach_targets(&end, *to_at, cost, popped_b)) {
        status = 0;
        break;
      }
    } else {
      const bool to_ok = to_at != nullptr;
      const int verdict = run.end_test(end, to_at, cost, item.key, popped_b);
      if (verdict == 1) {
        status = 0;
        break;
      }
      if (verdict == 3) {
        run.specialRun = false;
        continue;
      }
      if (verdict == 2) tmq_rp_SetNodeState(node, kRpNodeUntouched);
      if (!to_ok) continue;
    }
    const TmqNodeRec to = *to_at;
    run.poppedTag = item.tag;
    run.poppedTurnsAt = arc_at->turnsAt;
    // A border node may also carry links of this cell (a junction on the
    // border, a road along it): those are relaxed as at any node before the
    // search crosses to the neighbouring cell.
    run.expand(end, link, to, cost, own, arc_at->specialOut != 0);
    if (tmq_node_on_border(to)) run.cross(end.endNode, cost, own);
    run.prefetch_next_expansion();
  }
  if (status == kRpCancelled) return status;
  if (to_targets) {
    status = run.reachedTargets > 0 ? 0 : kRpNoRoute;
    for (size_t i = 0; status == 0 && i < ends.targets->size(); ++i) {
      TmqRpNodeTarget& t = (*ends.targets)[i];
      if (t.reached && run.targetEnds[i].linkEnd != 0 &&
          run.extract(run.targetEnds[i].cellId, run.targetEnds[i].linkEnd, &t.path) != 0)
        t.reached = false;
    }
  } else {
    if (status == kRpNoRoute && run.reached) status = 0;
    if (status == 0) {
      s->reachedCost = run.reachedCost;
      status = run.extract();
    }
  }
  // Nodes the open list could not take may have hidden a better route.
  if (s->storage.heap.dropped > 0 || s->storage.heapB.dropped > 0) return kRpOpenListFull;
  return status;
}
