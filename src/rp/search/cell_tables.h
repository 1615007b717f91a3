// The routing cell's link, link-end and node tables read once into plain
// arrays for the search loop, which reads each entry many times a run.
// The arrays are kept across runs: a cell's tables are taken again only when
// its network block, as the data engine hands it out, still bears the
// contents stamp of the block they were read from (the engine gives a block
// loaded again, rewritten, or of a data set opened anew another stamp), so
// that a cell fetched again with other contents is read afresh. Blocks
// without a stamp (from an outside provider) are compared whole instead, and
// so is every stamp that matches while the check is on (debug builds).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rp/search/costs.h"
#include "rp/search/routing_cell.h"

// The most link ends a node record names (its count bits 6-10).
inline constexpr int32_t kRpMaxTurnsAtNode = 32;

// A cost the search worked out, with the stamp of what it holds for (0:
// nothing yet). Costs saturate at kRpCostMax, so 32 bits hold them.
struct TmqRpKeptCost {
  uint32_t stamp = 0;
  int32_t value = 0;
};

// A link end as the search loop reads it, with what a relaxation and a pop
// of it need on one cache line: its link, its end node's record and the
// link's cost kept for the cost parameters' epoch (by link end rather than by
// link: both ends of a link keep the same cost).
struct alignas(64) TmqRpArc {
  TmqRpLinkEnd end;  // own 0 where the entry is missing or fails its checks
  TmqRpLink link;
  TmqNodeRec to;  // the end node's record (when toOk)
  TmqRpKeptCost linkCost;
  int32_t turnsAt = -1;  // first of the kept turn costs onto the link ends leaving the end node, -1 without
  uint8_t linkOk = 0, toOk = 0;
  uint8_t special = 0;     // the link is a special link (tmq_rp_LinkSpecial)
  uint8_t specialOut = 0;  // a special link leaves the end node (among its first kRpMaxTurnsAtNode link ends)
};
static_assert(sizeof(TmqRpArc) == 64, "an arc fills one cache line");

struct TmqRpCellTables {
  int32_t id = 0;
  // By link-end index and by node number; entry 0 is never a real one.
  std::vector<TmqRpArc> arcs;
  std::vector<TmqNodeRec> nodes;
  std::vector<uint8_t> nodeOk;
  // What the tables were read from: the network block's contents stamp (0
  // without one), its bytes (kept without a stamp or for the check), and the
  // places and counts of its tables.
  uint64_t stamp = 0;
  uint64_t digest = 0;  // of the block's bytes (tmq_rp_NetworkDigest)
  int64_t blockSize = 0;
  std::vector<uint8_t> block;
  int64_t layout[6] = {};
  // The search's estimate from each node, stamped with the run it was worked
  // out for (it holds for that run's destination and costs only), and the
  // loop's turn costs from each link end onto the link ends leaving its end
  // node (from slot turnsAt of the link end's arc on), stamped with the cost
  // parameters' epoch.
  std::vector<TmqRpKeptCost> estimates;
  std::vector<TmqRpKeptCost> turnCosts;
  uint64_t lastUse = 0;
  size_t bytes = 0;

  // A link end whose entry and link were read.
  TmqRpArc* arc(int32_t own) {
    return own > 0 && static_cast<size_t>(own) < arcs.size() && arcs[static_cast<size_t>(own)].end.own != 0 &&
                   arcs[static_cast<size_t>(own)].linkOk
               ? &arcs[static_cast<size_t>(own)]
               : nullptr;
  }
  const TmqRpLinkEnd* end(int32_t own) const {
    return own > 0 && static_cast<size_t>(own) < arcs.size() && arcs[static_cast<size_t>(own)].end.own != 0
               ? &arcs[static_cast<size_t>(own)].end
               : nullptr;
  }
  const TmqNodeRec* node(int32_t number) const {
    return number > 0 && static_cast<size_t>(number) < nodes.size() && nodeOk[static_cast<size_t>(number)]
               ? &nodes[static_cast<size_t>(number)]
               : nullptr;
  }
};

#ifdef NDEBUG
inline constexpr bool kRpCheckStamps = false;
#else
inline constexpr bool kRpCheckStamps = true;
#endif

// The tables of the cells searched lately, up to a byte budget (the cell used
// longest ago gives way first; the cells of one run stay).
struct TmqRpCellTableCache {
  std::vector<std::unique_ptr<TmqRpCellTables>> cells;
  size_t budget = size_t{8} << 20;
  size_t bytes = 0;
  uint64_t clock = 0;
  int32_t reads = 0;  // cells read afresh, for tests
  // Whether a matching contents stamp is confirmed by comparing the bytes
  // too; a stamp that matches different bytes is counted (and asserted on in
  // debug builds), and the cell is read afresh.
  bool checkStamps = kRpCheckStamps;
  int32_t staleStamps = 0;
  // The cost parameters the kept costs hold for and their epoch (from 1; a
  // run with other parameters starts the next), and the stamp of the run.
  TmqRpCostParams costs;
  uint32_t costEpoch = 0;
  uint32_t run = 0;
};

// Starts a run with the cost parameters `p`: a new run stamp, and a new
// epoch when they differ from those of the last run (the kept costs are then
// worked out again).
void tmq_rp_CellTablesStartRun(TmqRpCellTableCache* cache, const TmqRpCostParams& p);

// The tables of a loaded cell: the cached ones when they match its network
// block, else read anew. Null only when the cell is not loaded. `run_start`
// is the clock at which the current run began: tables used since are kept.
TmqRpCellTables* tmq_rp_CellTablesFor(TmqRpCellTableCache* cache, const TmqRpCell& cell, uint64_t run_start);
