// One run of the route search on one network level: seeds from the leg's
// origin, best-first expansion with the straight-line estimate, relaxation of
// the outgoing link ends of each expanded node, crossing of cell borders, the
// end test against the destination, and the path read back through the
// predecessor links.
//
// Leg ends: an end lies on a link (cell, link index) at a point. When the
// point lies within 1000 map units of one of the link's nodes (and not farther
// than the other) the end is that node (a point target); otherwise the whole
// link is the end: the route starts by driving the origin link and ends by
// driving the destination link.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "rp/search/cell_tables.h"
#include "rp/search/costs.h"
#include "rp/search/landmarks.h"
#include "rp/search/link_restrictions.h"
#include "rp/search/routing_cell.h"
#include "rp/search/search_storage.h"

// Vehicle and avoid options the admissibility test reads.
struct TmqRpRestrictions {
  uint32_t vehicleFlags = 0;
  uint32_t avoid = 0;  // 0x1/0x2 penalty-14 links, 0x4 node value 4, 0x10 access class 3, 0x20 closed by traffic
};

// A link marked by the request: preferred (5), forbidden (6) or avoided (7),
// in one direction (0 along, 1 against) or both (2). Written into the search
// nodes of its link ends when its cell is activated.
struct TmqRpLinkMark {
  int32_t cellId = 0;
  int32_t link = 0;
  int16_t mark = 0;
  int16_t direction = 2;
};

struct TmqRpLegEnd {
  int32_t cellId = 0;
  int32_t link = 0;
  int32_t x = 0, y = 0;
};

// Where a leg end lies in the network.
struct TmqRpEndPlace {
  bool atNode = false;
  int32_t node = 0;              // the node of a point end
  int32_t startNode = 0, endNode = 0;
  int32_t nodeX = 0, nodeY = 0;  // position of the point end's node
  int32_t along = 0, against = 0;  // the link's link ends (0 where it has none)
};

// One step of a path: a link end of a cell, in the order of travel.
struct TmqRpPathStep {
  int32_t cellId = 0;
  int32_t linkEnd = 0;
};

// An outside source of traffic words, asked once for each cell a search
// registers: `fetch` sets the words (one per link plus one), their count and
// success (1); the words are copied, so they need only last the call.
struct TmqRpTrafficProvider {
  void (*fetch)(void* context, int32_t cell_id, const uint32_t** words, int32_t* count, int32_t* success) = nullptr;
  void* context = nullptr;
  bool active = false;
};
// Second request flag word: weigh links by the provider's traffic.
inline constexpr uint32_t kRpSecondTraffic = 0x10;
// Avoid option: refuse links the traffic reports closed.
inline constexpr uint32_t kRpAvoidClosedTraffic = 0x20;

// The area a run keeps to: it crosses into a neighbouring cell only when the
// cell's rectangle overlaps the area scaled about its centre by widening / 4
// (4 doubles each side's reach, 2 keeps the area as it is).
struct TmqRpSearchBounds {
  bool on = false;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // bounds inclusive
  int32_t widening = 4;
};
// Whether a run inside `b` may cross into the cell with rectangle r.
bool tmq_rp_CellWithinBounds(const TmqRpSearchBounds& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// The link ends of every link of a few routing cells (by link index, along
// and against; 0 where none), so that placing a leg end does not scan the
// cell's link-end table. Built on first use for a cell and checked on every
// use; the cell used longest ago gives way to a new one.
struct TmqRpLinkEndIndex {
  struct Cell {
    int32_t cellId = 0;
    std::vector<int32_t> along, against;
  };
  static constexpr size_t kCells = 8;
  std::vector<Cell> cells;  // most recently used last
};

struct TmqRpSearch {
  TmqSearchStorage storage;
  TmqRpLinkEndIndex linkEnds;
  TmqRpCostParams cost;
  TmqRpRestrictions rules;
  int32_t budgetFactor = 20;
  bool smallBudget = false;  // every run's cell budget 256 (a retry of a short leg)
  int32_t sublayerMask = 0;  // bit 0 the truck records (truck mode), bit 1 the time records
  // Truck and time restrictions: the vehicle's values (truck mode is the
  // cost parameters' truck flag), the exemption mask, the plan's date (its
  // time records are tested only when it is valid) and the time switch.
  TmqRpVehicleValues vehicle;
  uint32_t truckCheckMask = 0;
  TmqRpDate date;
  bool timeRestrictions = true;
  bool useEstimate = true;
  // The landmark table strengthens the estimate of quickest car runs to a
  // leg end (built by the first such run, kept across runs).
  bool useLandmarks = true;
  TmqRpLandmarks landmarks;
  TmqRpSearchBounds bounds;
  int32_t crossingsRefused = 0;  // crossings the bounds refused in the last run
  std::vector<TmqRpLinkMark> marks;
  // Traffic: the provider is asked when it is active and the request does not
  // ignore the rules; its factors weigh the costs when the request's traffic
  // option is set as well. Every registered cell's words, copied.
  TmqRpTrafficProvider traffic;
  std::vector<uint32_t> trafficWords;
  // The routing cells a run has registered, held loaded until the run ends
  // (by registration order), so that switching between cells costs no fetch.
  std::vector<TmqRpCell> heldCells;
  // The tables of each held cell, read once and kept across runs.
  std::vector<TmqRpCellTables*> heldTables;
  TmqRpCellTableCache cellTables;
  // A run from the vehicle: the link it is matched on and whether it drives
  // against the link's digitised direction. Driving against it, the run
  // leaves by that link end only, so the route does not start behind the
  // vehicle; driving along it, both link ends are seeded.
  struct Travel {
    bool set = false;
    int32_t cellId = 0, link = 0;
    bool against = false;
  } originTravel;
  std::atomic<uint8_t> cancel{0};  // set by another thread; read once per popped node
  // Runs the landmark table proved to have no route (for tests).
  int32_t noRouteProofs = 0;
  // Results of the last run.
  int64_t reachedCost = 0;
  int32_t cellsLoaded = 0;
  int32_t nodesPopped = 0;
  std::vector<TmqRpPathStep> path;
};

// A node a run of a level chain starts from, with the cost brought to it by
// the runs before.
struct TmqRpNodeSeed {
  int32_t cellId = 0;
  int32_t node = 0;
  int64_t cost = 0;
};

// A place a run of a level chain ends at: the end node of a link end lying
// on (x, y). The run fills in what it reached.
struct TmqRpNodeTarget {
  int32_t x = 0, y = 0;
  bool reached = false;
  int64_t cost = 0;
  std::vector<TmqRpPathStep> path;  // order of travel, from a seed
};

// Nodes of two levels on one junction lie this close (map units): the
// positions are stored on each cell's own grid.
inline constexpr int32_t kRpSamePlace = 8;
inline bool tmq_rp_SamePlace(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  return ax - bx <= kRpSamePlace && bx - ax <= kRpSamePlace && ay - by <= kRpSamePlace && by - ay <= kRpSamePlace;
}

// Finds where an end lies on its link; 0x80041101 when the link is missing.
// `index`, when given, keeps the link ends of the end's cell for the next call.
int32_t tmq_rp_PlaceLegEnd(const TmqRpLegEnd& end, TmqRpEndPlace* out, TmqRpLinkEndIndex* index = nullptr);

// Runs one search from origin to destination on the network of their cells
// and leaves the path in `search->path` (order of travel). 0; 0x80041104 no
// route; 0x80041105 when the open list refused nodes and no route could be
// trusted; 0x80041102 storage full; 26 cancelled; -1 no start cell; a load
// status.
int32_t tmq_rp_RunLegSearch(TmqRpSearch* search, const TmqRpLegEnd& origin, const TmqRpLegEnd& destination);

// One run of a level chain on the network of the seeds' cells, from `origin`
// (a leg end) or from `seeds`, to `destination` (a leg end, path into
// `search->path`) or to `targets`. A run to targets ends when `reach_limit`
// of them are reached (all, when the limit is below 1) or the open list runs
// dry, and succeeds when it reached any; `goal` (the leg's destination) guides
// it: a node is estimated by how much farther from the goal it lies than the
// farthest target. `type` sizes the cell budget. Statuses as for
// tmq_rp_RunLegSearch.
struct TmqRpRunEnds {
  const TmqRpLegEnd* origin = nullptr;
  const std::vector<TmqRpNodeSeed>* seeds = nullptr;
  const TmqRpLegEnd* destination = nullptr;
  std::vector<TmqRpNodeTarget>* targets = nullptr;
  int32_t reachLimit = 0;
  int32_t goalX = 0, goalY = 0;
  int32_t type = 9;
};
int32_t tmq_rp_RunChainSearch(TmqRpSearch* search, const TmqRpRunEnds& ends);

// Whether a link end may be taken (one-way rule, access, avoid options, turn
// restrictions, marks); `before` is the node the previous link end started
// from (0 after a border crossing or at a seed); `start`, when given, is the
// record of the link end's start node (read from the cell otherwise).
bool tmq_rp_LinkAdmissible(const TmqRpSearch& s, const TmqRpCell& cell, const TmqRpLinkEnd& end, const TmqRpLink& link,
                           int32_t before, const TmqSearchNode* node, const TmqNodeRec* start = nullptr);
bool tmq_rp_DirectionAllowed(bool forward, const TmqRpLinkEnd& end, const TmqRpLink& link);
// Whether the link's truck record bars the vehicle (truck mode only) or its
// time record bars it on the plan's date (a valid date only).
bool tmq_rp_TruckOrTimeBarred(const TmqRpSearch& s, const TmqRpCell& cell, int32_t link_index, const TmqRpLink& link);
// Whether a turn pair of the link end's start node forbids coming from node
// `before` (0: none known, nothing is forbidden) into the link end.
bool tmq_rp_TurnForbidden(const TmqRpCell& cell, const TmqRpLinkEnd& end, int32_t before,
                          const TmqNodeRec* start = nullptr);
bool tmq_rp_AccessAllowed(uint32_t vehicle_flags, uint32_t request_flags, const TmqRpLink& link);
// The traffic words the search holds for a registered cell (none without).
TmqRpTrafficWords tmq_rp_CellTraffic(const TmqRpSearch& s, const TmqSearchCell* entry);
