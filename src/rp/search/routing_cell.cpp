// Reading the routing cell's tables for the search.
#include "rp/search/routing_cell.h"

#include <algorithm>

#include "dal/data_path.h"
#include "dal/road_network.h"

// Fetches the cell, then derives its tables from the descriptor. The id is set last, so a non-zero
// id marks a complete cell, which the readers below test first. Whatever `out` held is overwritten
// without being released.
int32_t tmq_rp_LoadRoutingCell(int32_t cell_id, int32_t sublayer_mask, TmqRpCell* out) {
  if (out == nullptr) return -1;
  *out = TmqRpCell{};
  const int st = tmq_dal_get_network_cell(cell_id, sublayer_mask, &out->desc);
  if (st != 0) return st;
  if (!tmq_dal_road_cell(&out->desc, &out->rc) || out->rc.network == nullptr || out->rc.node_links == nullptr) {
    // The fetch has succeeded by now, so its blocks go back before the descriptor naming them is
    // cleared.
    tmq_dal_release_cell(&out->desc);
    *out = TmqRpCell{};
    return 205;
  }
  out->id = cell_id;
  return 0;
}

// `to` must hold no cell, since it is overwritten unreleased, and must differ from `from`, which
// is cleared last.
void tmq_rp_MoveRoutingCell(TmqRpCell* to, TmqRpCell* from) {
  *to = *from;
  // The copied tables still point at the descriptor inside `from`, which the next line empties.
  to->rc.cell = &to->desc;
  *from = TmqRpCell{};
}

// Clearing the id makes a second release do nothing.
void tmq_rp_ReleaseRoutingCell(TmqRpCell* cell) {
  if (cell == nullptr || cell->id == 0) return;
  tmq_dal_release_cell(&cell->desc);
  *cell = TmqRpCell{};
}

// Links count from 1; `out` is left alone on false.
bool tmq_rp_CellLink(const TmqRpCell& cell, int32_t link, TmqRpLink* out) {
  if (cell.id == 0 || link <= 0 || link > cell.rc.link_count) return false;
  const uint8_t* e = tmq_dal_link_net(&cell.rc, link);
  if (e == nullptr) return false;
  out->classWord = net_entry::word0(e);
  out->kindWord = net_entry::word1(e);
  out->dirWord = net_entry::word2(e);
  return true;
}

bool tmq_rp_CellLinkEnd(const TmqRpCell& cell, int32_t own, TmqRpLinkEnd* out) {
  if (cell.id == 0 || own <= 0 || own > cell.rc.node_link_count) return false;
  TmqNodeLink nl;
  if (!tmq_dal_node_link(&cell.rc, own, &nl)) return false;
  out->own = own;
  out->startNode = nl.owner_node;
  out->endNode = nl.other_node;
  out->link = nl.link;
  out->against = nl.orientation & 1;
  return true;
}

// Scans the whole link-end table for every call. If several ends match in one direction, the
// highest position wins.
void tmq_rp_LinkEndsOf(const TmqRpCell& cell, int32_t link, int32_t* along, int32_t* against) {
  *along = *against = 0;
  const auto take = [&](int32_t i) {
    TmqRpLinkEnd e;
    if (tmq_rp_CellLinkEnd(cell, i, &e) && e.link == link) (e.against ? *against : *along) = i;
  };
  const int32_t n = tmq_rp_CellLinkEndCount(cell);
  for (int32_t i = 1; i <= n; ++i) take(i);
}

bool tmq_rp_CellNode(const TmqRpCell& cell, int32_t node, TmqNodeRec* out) {
  return cell.id != 0 && node > 0 && tmq_dal_node_rec(&cell.rc, node, out);
}

bool tmq_rp_SublayerRecord(const TmqRpCell& cell, int32_t sublayer, int32_t link, ByteSpan* record, ByteSpan* block) {
  constexpr int64_t kRecordSize = 32;
  const TmqDalCell& c = cell.desc;
  const bool truck = sublayer == kRpTruckSublayer;
  // Fetch flag bits 1 and 2: the truck and time sub-layers came with the cell.
  if (cell.id == 0 || link <= 0 || !(c.flags & (truck ? 1 << 1 : 1 << 2))) return false;
  const ByteSpan b(truck ? c.second_data : c.third_data, static_cast<size_t>(truck ? c.second_size : c.third_size));
  const uint8_t* first = truck ? c.sub39_start : c.sub42_start;
  const uint8_t* last = truck ? c.sub39_end : c.sub42_end;
  // The pointers must lie in order inside the block before they are turned into offsets.
  if (b.data == nullptr || first == nullptr || last == nullptr || first < b.data || last < first ||
      last > b.data + b.size)
    return false;
  // The records end where the per-link numbers begin, so `values_at` serves as both the numbers'
  // start and the records' limit.
  const int64_t records_at = first - b.data, values_at = last - b.data;
  const int32_t number = b.i32(values_at + 4 * int64_t{link}, 0);
  // Truck records are numbered from the first; the road-event table's time
  // slots from the second, its slot 0 being unused.
  const int64_t slot = truck ? int64_t{number} - 1 : int64_t{number};
  // Number 3 means slot 2 for trucks, bytes 64 to 95 of the records, but slot 3 for times, bytes
  // 96 to 127, which needs at least 128 bytes of records.
  if (number <= 0 || slot * kRecordSize + kRecordSize > values_at - records_at) return false;
  *record = b.sub(records_at + slot * kRecordSize, kRecordSize);
  *block = b;
  // Both outputs are already written here, so they count only when the result is true.
  return record->size == kRecordSize;
}

bool tmq_rp_BorderNeighbour(const TmqRpCell& cell, int32_t node, int32_t* neighbour_cell, int32_t* neighbour_node) {
  TmqNodeRec rec;
  if (!tmq_rp_CellNode(cell, node, &rec) || !tmq_node_on_border(rec)) return false;
  int32_t nc = 0, nn = 0;
  if (!tmq_dal_resolve_border(&cell.rc, tmq_node_side(rec), tmq_node_number(rec), true, &nc, &nn)) return false;
  // A resolved neighbour still counts as no match when its cell is 0 or -1 or its node is not
  // positive; the outputs then stay unwritten.
  if (nc == 0 || nc == -1 || nn <= 0) return false;
  *neighbour_cell = nc;
  *neighbour_node = nn;
  return true;
}
