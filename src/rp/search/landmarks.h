// Landmark distances for the search's estimate. The search's nodes are link
// ends (a link driven to its end node), so the table's are too: a few link
// ends near the edge of the network are landmarks, and for every link end
// the table keeps the least cost from each landmark to it and from it to
// each landmark, turns included. By the triangle inequality,
// d(v, t) >= d(v, L) - d(t, L) and d(v, t) >= d(L, t) - d(L, v), so the
// largest of these over the landmarks is a lower bound of the cost from v to
// t that is usually far closer than the straight line weighed like a
// motorway.
//
// The table is worked out by the search itself from the routing cells, with
// the search's own link costs of a plain quickest car plan (marks and
// restrictions only add to a plan's costs, never take away) and, for each
// turn from one link end onto the next, the least turn cost any such plan
// charges there (see tmq_rp_LandmarkTurnCost). It leaves out what binds
// every plan that keeps the rules: the one-way rule, links of vehicle class
// 2 and turns forbidden by turn restrictions; and, when built for vehicles
// they are closed to (cars), links of vehicle class 4, so that it then holds
// only for such plans. It covers the cells a run can
// reach by crossing cell borders from the cell it was built from. Every cell
// keeps a digest of the network block it was read from; a run that enters a
// cell the table does not hold, or whose block differs, gives the estimate
// up for the rest of the run and has the table built again for the next one.
//
// Where a landmark reaches every seed of a run and none of its targets (or
// every target reaches it and no seed does), no route exists: the run says
// so without searching.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "rp/search/costs.h"
#include "rp/search/routing_cell.h"

inline constexpr int32_t kRpLandmarkCount = 8;
// The most link ends a table covers (each takes 2 x 8 x 4 bytes); a larger
// network keeps the straight-line estimate.
inline constexpr uint32_t kRpLandmarkMaxRows = 1u << 17;
inline constexpr int32_t kRpLandmarkMaxCells = 4096;
// A table that goes out of date is built again only when it served this
// many runs; otherwise runs keep the straight-line estimate.
inline constexpr int32_t kRpLandmarkRebuildRuns = 64;
// No path between the node and the landmark.
inline constexpr uint32_t kRpLandmarkNone = 0xFFFFFFFFu;

struct TmqRpLandmarks {
  enum State : int32_t { kEmpty = 0, kBuilt = 1, kRefused = 2 };
  int32_t state = kEmpty;
  int32_t count = 0;       // landmarks
  int16_t turnSide = 0;    // the side band of the plans whose turn costs the table holds
  bool class4Open = true;  // links of vehicle class 4 in the table (else it holds only for plans they are closed to)
  // The cells by id (ascending), the first row of each cell's link ends
  // (link end n of the cell is row first + n) and its row count, and its
  // block's digest.
  std::vector<int32_t> cellIds;
  std::vector<uint32_t> cellFirst, cellRows;
  std::vector<uint64_t> cellDigest;
  // By row: the costs from each landmark, then to each landmark.
  std::vector<uint32_t> dist;
  // By row: whether the link end may be driven (a node of the search).
  std::vector<uint8_t> rowOk;
  // The rows that may be driven, by the position of their end node (x in
  // the high word, y in the low one), ascending: the link ends that arrive
  // at a place.
  std::vector<std::pair<uint64_t, uint32_t>> arrivals;
  // The positions of the border nodes, ascending (as in arrivals).
  std::vector<uint64_t> borderPlaces;
  int32_t runs = 0;    // runs the table has served
  int32_t builds = 0;  // tables built, for tests
  int64_t buildMicros = 0;

  // The index of a cell in the table, -1 when it holds none.
  int32_t cell_index(int32_t cell_id) const;
  // The row of a link end, null outside the table or for a link end that may
  // not be driven.
  const uint32_t* row(int32_t cell_index, int32_t own) const {
    if (cell_index < 0 || static_cast<size_t>(cell_index) >= cellRows.size() || own <= 0 ||
        static_cast<uint32_t>(own) >= cellRows[static_cast<size_t>(cell_index)])
      return nullptr;
    const size_t r = size_t{cellFirst[static_cast<size_t>(cell_index)]} + static_cast<uint32_t>(own);
    return rowOk[r] ? dist.data() + r * 2 * static_cast<size_t>(count) : nullptr;
  }
  const uint32_t* row_at(uint32_t r) const { return dist.data() + size_t{r} * 2 * static_cast<size_t>(count); }
  // The rows of the link ends that may be driven to a node at (x, y), in
  // every cell of the table.
  std::vector<uint32_t> arriving(int32_t x, int32_t y) const;
  // Whether a border node of the table lies at (x, y).
  bool on_border(int32_t x, int32_t y) const;
  size_t bytes() const {
    return dist.size() * sizeof(uint32_t) + rowOk.size() + arrivals.size() * sizeof(arrivals[0]) +
           borderPlaces.size() * sizeof(uint64_t);
  }
};

// The digest of a routing cell's network block.
uint64_t tmq_rp_NetworkDigest(const TmqRpCell& cell);

// Whether every link cost of a plan with these parameters is at least the
// table's (a plain quickest car plan's), and every turn cost at least the
// table's, so that its bounds hold.
bool tmq_rp_LandmarksHold(const TmqRpCostParams& p);

// The least turn cost a plan the table holds for (tmq_rp_LandmarksHold, and
// the table's side band `turn_side`) charges from link end a onto b at their
// node, whatever run it is on: 0 wherever a special link takes part (over
// special links no turn is charged, and the turn out of them is charged from
// the link end the run entered by) or a special link of kind 10 leaves the
// node (a run over it charges no turn there), else the turn cost of a
// quickest car plan without transitions or short-trip penalties.
int64_t tmq_rp_LandmarkTurnCost(const TmqRpLinkEnd& a, const TmqRpLink& la, const TmqRpLinkEnd& b, const TmqRpLink& lb,
                                bool kind10_leaves, int16_t turn_side);

// Builds the table over the cells reachable from `start_cell` across cell
// borders, for plans with the side band `turn_side` (the band whose turns
// cost nothing), with the links of vehicle class 4 when `class4_open`.
// Refused (state kRefused) when the network is larger than the table may be
// or a cell cannot be read; the table is left empty then.
void tmq_rp_BuildLandmarks(TmqRpLandmarks* table, int32_t start_cell, int16_t turn_side, bool class4_open = true);
// Whether the table serves a plan of side band `turn_side` whose vehicle
// flags open links of vehicle class 4 or not (`class4_open`).
inline bool tmq_rp_LandmarksServe(const TmqRpLandmarks& t, int16_t turn_side, bool class4_open) {
  return t.turnSide == turn_side && (t.class4Open || !class4_open);
}

// What a run reads of the table for its targets: every landmark's columns
// with the targets' cost folded in (for the costs from a landmark the least
// over the targets, for those to a landmark the most), so that the bound at
// a link end is one subtraction a column. A column some target lacks (no
// path between it and the landmark) holds a value that bounds nothing: 0
// from the landmark, kRpLandmarkNone to it.
struct TmqRpLandmarkGoal {
  int32_t count = 0;  // landmarks (the table's)
  uint32_t from[kRpLandmarkCount] = {};
  uint32_t to[kRpLandmarkCount] = {};
};
// Sets the goal up for the targets' rows (null entries skipped); false when
// no column tells.
bool tmq_rp_LandmarkGoal(const TmqRpLandmarks& table, const uint32_t* const* targets, int32_t target_count,
                         TmqRpLandmarkGoal* out);
// The bound at the link end of row `v`: the largest over the columns. From a
// landmark, the targets' cost less the link end's: a link end the landmark
// does not reach (kRpLandmarkNone, above every cost) gives less than 0, so it
// needs no test of its own. To a landmark, the link end's cost less the
// targets': one that does not reach the landmark tells nothing.
inline int64_t tmq_rp_LandmarkGoalBound(const TmqRpLandmarkGoal& g, const uint32_t* v) {
  const auto columns = [&](int32_t k) {
    int64_t bound = 0;
    for (int32_t i = 0; i < k; ++i) {
      const int64_t b = int64_t{g.from[i]} - v[i];
      bound = b > bound ? b : bound;
    }
    for (int32_t i = 0; i < k; ++i) {
      const uint32_t x = v[k + i];
      const int64_t b = x == kRpLandmarkNone ? 0 : int64_t{x} - g.to[i];
      bound = b > bound ? b : bound;
    }
    return bound;
  };
  // The table's own count unrolled; a smaller one (tests) in a loop.
  return g.count == kRpLandmarkCount ? columns(kRpLandmarkCount) : columns(g.count);
}

// Whether the table shows that none of the `targets` rows can be reached
// from any of the `seeds` rows: for some landmark, every seed is reached
// from it and no target is (a path from a seed to a target would reach the
// target), or every target reaches it and no seed does.
bool tmq_rp_LandmarksProveNoRoute(const TmqRpLandmarks& table, const uint32_t* const* seeds, int32_t seed_count,
                                  const uint32_t* const* targets, int32_t target_count);
// The most cells a table may have for a run to take its proof of no route:
// the run first enters each of them to check its contents.
inline constexpr size_t kRpLandmarkProofCells = 64;

// The lower bound of the cost from the node of row `v` to the nearest of the
// targets' rows (`targets` rows of the table, null entries skipped), 0 when
// no landmark tells.
int64_t tmq_rp_LandmarkBound(const TmqRpLandmarks& table, const uint32_t* v, const uint32_t* const* targets,
                             int32_t target_count);
