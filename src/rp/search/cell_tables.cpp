// Reading and keeping the routing cells' tables for the search loop.
#include "rp/search/cell_tables.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "dal/data_path.h"
#include "rp/search/landmarks.h"

namespace {

// Where the tables lie in the block and how many entries each has.
void layout_of(const TmqRpCell& cell, int64_t out[6]) {
  // Offsets are taken from the start of the block, not as addresses, so a block loaded again at
  // another place still compares equal. A missing table gives -1, which differs from a table at
  // offset 0.
  const TmqRoadCell& rc = cell.rc;
  const auto at = [&](const uint8_t* p) { return p == nullptr || rc.net_block == nullptr ? -1 : p - rc.net_block; };
  out[0] = at(rc.network), out[1] = at(rc.nodes), out[2] = at(rc.node_links);
  out[3] = rc.link_count, out[4] = rc.node_count, out[5] = rc.node_link_count;
}

// The caller must have ruled out a null block and a negative size first, as same_source does
// before it calls this.
bool same_bytes(const TmqRpCellTables& t, const TmqRoadCell& rc) {
  return t.block.size() == static_cast<size_t>(rc.net_size) &&
         std::memcmp(t.block.data(), rc.net_block, t.block.size()) == 0;
}

bool same_source(TmqRpCellTableCache* cache, const TmqRpCellTables& t, const TmqRpCell& cell, uint64_t stamp,
                 const int64_t layout[6]) {
  const TmqRoadCell& rc = cell.rc;
  // The cheap tests come first. They also keep a null block or a negative size away from the byte
  // comparison below.
  if (t.id != cell.id || !std::equal(layout, layout + 6, t.layout) || rc.net_block == nullptr || rc.net_size < 0 ||
      t.blockSize != rc.net_size || t.stamp != stamp)
    return false;
  if (stamp == 0) return same_bytes(t, rc);
  // The kept bytes can be empty even with the check on, when the tables were read while it was
  // off. The stamp then decides alone.
  if (!cache->checkStamps || t.block.empty()) return true;
  if (same_bytes(t, rc)) return true;
  // Returning false makes tmq_rp_CellTablesFor read the cell afresh, so a wrong stamp costs time
  // but never serves old tables where asserts are compiled out.
  ++cache->staleStamps;
  assert(!"a network block kept its contents stamp through a change");
  return false;
}

void read_tables(TmqRpCellTables* t, const TmqRpCell& cell, uint64_t stamp, bool keep_bytes, const int64_t layout[6]) {
  const TmqRoadCell& rc = cell.rc;
  t->id = cell.id;
  std::copy(layout, layout + 6, t->layout);
  t->stamp = stamp;
  t->digest = tmq_rp_NetworkDigest(cell);
  t->blockSize = std::max(rc.net_size, 0);
  if (stamp == 0 || keep_bytes) t->block.assign(rc.net_block, rc.net_block + std::max(rc.net_size, 0));
  // One slot more than the count, because indices start at 1. A negative count leaves just the
  // unused entry 0.
  const size_t ends = static_cast<size_t>(std::max(rc.node_link_count, 0)) + 1;
  const size_t links = static_cast<size_t>(std::max(rc.link_count, 0)) + 1;
  const size_t nodes = static_cast<size_t>(std::max(rc.node_count, 0)) + 1;
  std::vector<TmqRpLink> link_recs(links);
  std::vector<uint8_t> link_ok(links, 0);
  // Links go into a temporary array because each arc takes its own copy. The two ends of a link
  // therefore hold the record twice.
  for (size_t i = 1; i < links; ++i) link_ok[i] = tmq_rp_CellLink(cell, static_cast<int32_t>(i), &link_recs[i]);
  t->nodes.assign(nodes, TmqNodeRec{});
  t->nodeOk.assign(nodes, 0);
  for (size_t i = 1; i < nodes; ++i) t->nodeOk[i] = tmq_rp_CellNode(cell, static_cast<int32_t>(i), &t->nodes[i]);
  t->arcs.assign(ends, TmqRpArc{});
  int32_t turns = 0;
  for (size_t i = 1; i < ends; ++i) {
    TmqRpArc& a = t->arcs[i];
    if (!tmq_rp_CellLinkEnd(cell, static_cast<int32_t>(i), &a.end)) {
      // A failed read may have left fields behind. The reset puts `own` back to 0, the value by
      // which arc() and end() answer null.
      a.end = TmqRpLinkEnd{};
      continue;
    }
    if (a.end.link > 0 && static_cast<size_t>(a.end.link) < links && link_ok[static_cast<size_t>(a.end.link)])
      a.link = link_recs[static_cast<size_t>(a.end.link)], a.linkOk = 1, a.special = tmq_rp_LinkSpecial(a.link);
    const TmqNodeRec* to = t->node(a.end.endNode);
    if (to == nullptr) continue;
    a.to = *to, a.toOk = 1;
    // Each arc gets its own run of turn slots. With end nodes of 3, 5 and 2 links the arcs start
    // at slots 0, 3 and 8, and 10 slots are allocated below.
    a.turnsAt = turns;
    turns += std::min(tmq_node_link_count(*to), kRpMaxTurnsAtNode);
  }
  // This needs a second pass, since the link ends leaving a node may stand later in the table than
  // the arc that leads to it. A node with first link 7 and count 3 looks at arcs 7, 8 and 9.
  for (size_t i = 1; i < ends; ++i) {
    TmqRpArc& a = t->arcs[i];
    if (!a.toOk) continue;
    const size_t first = static_cast<size_t>(tmq_node_first_link(a.to));
    const size_t count = static_cast<size_t>(std::min(tmq_node_link_count(a.to), kRpMaxTurnsAtNode));
    for (size_t k = first; k < first + count && k < ends; ++k)
      if (k > 0 && t->arcs[k].linkOk && t->arcs[k].special) a.specialOut = 1;
  }
  t->estimates.assign(nodes, TmqRpKeptCost{});
  t->turnCosts.assign(static_cast<size_t>(turns), TmqRpKeptCost{});
  // make_room and the erase in tmq_rp_CellTablesFor subtract this same figure again, so it must
  // not change once the tables are in the cache.
  t->bytes = (nodes + static_cast<size_t>(turns)) * sizeof(TmqRpKeptCost) + t->block.size() + ends * sizeof(TmqRpArc) +
             nodes * (sizeof(TmqNodeRec) + 1);
}

// Drops the tables used longest ago, before this run, until `wanted` more
// bytes fit the budget.
void make_room(TmqRpCellTableCache* cache, size_t wanted, uint64_t run_start) {
  while (cache->bytes + wanted > cache->budget) {
    auto oldest = cache->cells.end();
    for (auto it = cache->cells.begin(); it != cache->cells.end(); ++it)
      if ((*it)->lastUse < run_start && (oldest == cache->cells.end() || (*it)->lastUse < (*oldest)->lastUse))
        oldest = it;
    // What is left was used in this run and may still be pointed at, so the cache goes over its
    // budget rather than drop it.
    if (oldest == cache->cells.end()) return;
    cache->bytes -= (*oldest)->bytes;
    cache->cells.erase(oldest);
  }
}

// Every field of the cost parameters.
bool same_costs(const TmqRpCostParams& a, const TmqRpCostParams& b) {
  for (int d = 0; d < 6; ++d)
    for (int c = 0; c < 10; ++c)
      if (a.adjust[d][c] != b.adjust[d][c]) return false;
  return a.requestFlags == b.requestFlags && a.secondFlags == b.secondFlags && a.vehicleFlags == b.vehicleFlags &&
         a.prefRow == b.prefRow && a.truck == b.truck && a.transitionPenalty == b.transitionPenalty &&
         a.tripPenalty == b.tripPenalty && a.tripMode == b.tripMode && a.turnSide == b.turnSide &&
         a.estimateShift == b.estimateShift && a.penaltyPercent == b.penaltyPercent;
}

}  // namespace

void tmq_rp_CellTablesStartRun(TmqRpCellTableCache* cache, const TmqRpCostParams& p) {
  const bool same = cache->costEpoch != 0 && same_costs(cache->costs, p);
  // Tested before the increments, so neither counter wraps to 0, the stamp that means nothing is
  // kept. Clearing the cells frees tables handed out earlier, so no pointer to them may be held
  // across a run start.
  if (cache->run == UINT32_MAX || (!same && cache->costEpoch == UINT32_MAX)) {
    // Every stamp used: no kept cost may be taken for a new one.
    cache->cells.clear();
    cache->bytes = 0;
    cache->costEpoch = 0;
    cache->run = 0;
  }
  ++cache->run;
  // After a reset the epoch is 0 even with equal parameters. The code then goes on to store them
  // and start epoch 1.
  if (same && cache->costEpoch != 0) return;
  cache->costs = p;
  ++cache->costEpoch;
}

TmqRpCellTables* tmq_rp_CellTablesFor(TmqRpCellTableCache* cache, const TmqRpCell& cell, uint64_t run_start) {
  if (cache == nullptr || cell.id == 0) return nullptr;
  int64_t layout[6];
  layout_of(cell, layout);
  const uint64_t stamp = tmq_dal_cell_stamp(&cell.desc);
  const uint64_t now = ++cache->clock;
  // Retired tables carry id 0, and a cell with id 0 was turned away above, so they are never found
  // here.
  auto at = std::find_if(cache->cells.begin(), cache->cells.end(), [&](const auto& t) { return t->id == cell.id; });
  if (at != cache->cells.end()) {
    TmqRpCellTables& t = **at;
    if (same_source(cache, t, cell, stamp, layout)) {
      t.lastUse = now;
      return &t;
    }
    if (t.lastUse < run_start) {
      cache->bytes -= t.bytes;
      cache->cells.erase(at);
    } else {
      t.id = 0;  // retired: this run may still read it; it gives way once the run is over
    }
  }
  auto fresh = std::make_unique<TmqRpCellTables>();
  read_tables(fresh.get(), cell, stamp, cache->checkStamps, layout);
  fresh->lastUse = now;
  ++cache->reads;
  // Room is made before the new tables join the list, so they cannot be chosen for dropping
  // themselves.
  make_room(cache, fresh->bytes, run_start);
  cache->bytes += fresh->bytes;
  cache->cells.push_back(std::move(fresh));
  // The list holds pointers, so the tables stay where they are when it grows or other entries are
  // erased.
  return cache->cells.back().get();
}
