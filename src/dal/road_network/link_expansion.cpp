// Link expansion across levels: expansion tables, level-1 chains of level-2
// links, level-4 and level-5 expansion and the mapping of a link to a level.
#include "dal/road_network/link_expansion.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "dal/data_path/cell_listing.h"
#include "dal/data_path/held_cell.h"
#include "dal/road_network/border_crossing.h"
#include "dal/road_network/link_layout.h"
#include "dal/status.h"

namespace {

// Replaces a link of a coarse level by the ordered finer links it consists of, and finds the
// neighbours that share the same level-2 link. Steps between levels read the expansion table of a
// cell, except from level 2 to level 1, where the chain is found by walking from node to node.
// Longer expansions join such steps. A reference carries a direction, and whatever is expanded
// from one driven backwards must be turned round, or the joined chain would no longer run in order
// of travel. The functions share no state.
constexpr int32_t kLevel4Work = 128;  // references of one level-4 expansion
constexpr int32_t kMapWork = 256;     // references carried from level to level
constexpr int32_t kChainWork = 16;    // links at a node, level-1 links of a base link

using RefBuffer = std::unique_ptr<TmqLinkRef[]>;
// Null when memory is short, so callers test the buffer before use.
RefBuffer ref_buffer(int32_t n) { return RefBuffer(new (std::nothrow) TmqLinkRef[static_cast<size_t>(n)]()); }

void set_level(TmqLinkRef* r, int level) {
  r->code = (r->code & ~kTmqLinkRefLevelMask) | ((static_cast<uint32_t>(level) & 0x3FF) << 19);
}
void set_levels(TmqLinkRef* refs, int32_t n, int level) {
  for (int32_t i = 0; i < n; ++i) set_level(&refs[i], level);
}
TmqLinkRef make_ref(int32_t cell, int32_t link, int direction, int level) {
  // Link 5 with direction 1 at level 4 gives the code 0x210005: the link in bits 0-15, the
  // direction from bit 16, the level from bit 19.
  TmqLinkRef r{static_cast<uint32_t>(link & 0xFFFF) | (static_cast<uint32_t>(direction & 7) << 16), cell};
  set_level(&r, level);
  return r;
}
// Reversal rule: a reference driven against its direction expands backwards.
void apply_reversal(const TmqLinkRef& expanded, TmqLinkRef* refs, int32_t n) {
  if (tmq_link_ref_direction(expanded) != 0) tmq_dal_reverse_link_refs(refs, n);
}

}  // namespace

int tmq_dal_link_cell_level(int32_t cell_id) {
  int32_t x0, y0, x1, y1;
  // The level is the return value of the rectangle lookup; the coordinates are not used here.
  return cell_id <= 0 ? -1 : tmq_dal_cell_rect(cell_id, &x0, &y0, &x1, &y1);
}

int32_t tmq_dal_cell_at_level(int level, int32_t cell_id) {
  int32_t x0, y0, x1, y1;
  const int own = cell_id <= 0 ? -1 : tmq_dal_cell_rect(cell_id, &x0, &y0, &x1, &y1);
  if (own < 0) return -1;
  if (own == level) return cell_id;
  // Looks up the cell by the first corner of the rectangle. For a finer level this gives just the
  // one cell at that corner, not all that the given cell covers.
  return tmq_dal_cell_id_at(level, x0, y0, nullptr);
}

int tmq_dal_get_expansion_refs(int32_t cell_id, int32_t link, TmqLinkRef* refs, int32_t capacity, int32_t* count) {
  if (count) *count = 0;
  if (capacity < 1 || refs == nullptr) return kTmqDalBadArgument;
  TmqDalHeldCell f;
  const int rc = f.get(cell_id, 7);
  if (rc != 0) return rc;
  const TmqDalCell& c = f.cell;
  const int32_t links = c.item_count;
  if (link < 1 || link > links) return kTmqDalBadArgument;
  const uint8_t* head =
      tmq_dal_span_in(c.data, c.size, c.fixed_table, int64_t{link} * expansion::kSize, expansion::kSize);
  if (head == nullptr) return kTmqDalBadData;
  const int32_t n = expansion::count(head), first = expansion::first(head);
  // A link without an expansion is no error: status 0 with count 0.
  if (first < 1 || n <= 0) return 0;
  // Too small a capacity fails as a whole; no reference is written.
  if (n > capacity) return kTmqDalNoMemory;
  // The whole run must lie in the block before any entry of it is read.
  const int64_t at = (int64_t{first} + links + 1) * expansion::kSize;
  const uint8_t* run = tmq_dal_span_in(c.data, c.size, c.fixed_table, at, int64_t{n} * expansion::kSize);
  if (run == nullptr) return kTmqDalBadData;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* e = run + int64_t{i} * expansion::kSize;
    // The level is written as 0 here; callers that know the level of the cell set it afterwards.
    refs[i] = make_ref(expansion::cell(e), expansion::link(e), expansion::direction(e), 0);
  }
  if (count) *count = n;
  return 0;
}

int tmq_dal_expand_link(int32_t cell_id, int32_t link, TmqLinkRef* refs, int32_t capacity, int32_t* count) {
  if (count) *count = 0;
  if (capacity < 1 || refs == nullptr) return kTmqDalBadArgument;
  const int level = tmq_dal_link_cell_level(cell_id);
  int own = 0;
  tmq_dal_cell_has_data(cell_id, &own);
  // A cell with data of its own needs no expansion, so the link stands for itself at its own
  // level.
  if (own) {
    refs[0] = make_ref(cell_id, link, 0, level);
    if (count) *count = 1;
    return 0;
  }
  if (level == 2) {
    int16_t n = 0;
    const int rc = tmq_dal_get_link_refs(cell_id, link, refs, capacity, &n);
    if (count) *count = n;
    return rc;
  }
  int32_t n = 0;
  const int rc = tmq_dal_get_expansion_refs(cell_id, link, refs, capacity, &n);
  // The table leads exactly one level down. After a failure n is 0 and nothing is marked.
  set_levels(refs, n, level - 1);
  if (count) *count = n;
  return rc;
}

int tmq_dal_is_child_of_link(const TmqDalCell* cell, const uint8_t*, const uint8_t* candidate, const TmqNodeRec*,
                             void* context) {
  const auto* ctx = static_cast<const TmqChildLinkContext*>(context);
  if (cell == nullptr || candidate == nullptr || ctx == nullptr) return 0;
  TmqRoadCell rc;
  TmqLinkTopo t;
  if (!tmq_dal_road_cell(cell, &rc) || !tmq_dal_link_topo(&rc, road_rec::link(candidate), &t)) return 0;
  // Both parts are needed, since link numbers count within a cell and the same number can occur in
  // another level-2 cell. A link that cannot be read counts as no child, so a walk does not take
  // it.
  return t.level2_id == ctx->link && tmq_dal_cell_at_level(2, cell->cell_id) == ctx->cell_id ? 1 : 0;
}

int tmq_dal_get_link_refs(int32_t cell_id, int32_t link, TmqLinkRef* refs, int32_t capacity, int16_t* count) {
  if (count) *count = 0;
  if (capacity < 1 || refs == nullptr) return kTmqDalBadArgument;
  // The count is returned in 16 bits, so no more than 32767 references may be stored.
  capacity = std::min<int32_t>(capacity, INT16_MAX);
  const int level = tmq_dal_link_cell_level(cell_id);
  int own = 0;
  tmq_dal_cell_has_data(cell_id, &own);
  if (own || level != 2) {
    refs[0] = make_ref(cell_id, link, 0, level);
    if (count) *count = 1;
    return 0;
  }
  // 1-2. The level-1 node at the start node's position that belongs to the link.
  TmqNodeRec start, end;
  int rc = tmq_dal_get_node_links(cell_id, link, &start, &end);
  if (rc != 0) return rc;
  int32_t node_cell = -1, node = 0;
  rc = tmq_dal_find_link_across_border(cell_id, link, start.x, start.y, &node_cell, &node);
  // Status 1 becomes -1, the same result as when no link at the node belongs to the level-2 link.
  if (rc != 0) return rc == 1 ? -1 : rc;
  // 3. The first link at that node that belongs to the link.
  TmqLinkRef at_node[kChainWork];
  int32_t listed = 0;
  rc = tmq_dal_get_connected_links(node_cell, node, kChainWork, &listed, at_node);
  if (rc != 0) return rc;
  for (int32_t i = 0; i < listed; ++i) {
    const int32_t c = at_node[i].cell_id, l = tmq_link_ref_link(at_node[i]);
    TmqLinkInfo info;
    // An unreadable link at the node is passed over, as another one there may still belong.
    if (tmq_dal_read_link(l, c, &info, 0, nullptr, nullptr) != 0) continue;
    if (info.level2_id != link || tmq_dal_cell_at_level(2, c) != cell_id) continue;
    int direction;
    // Node numbers can be compared only within one cell. For a link from another cell the position
    // of its start node decides instead.
    if (c == node_cell) {
      direction = info.start_node == node ? 0 : 1;
    } else {
      int32_t x = -1, y = -1;
      tmq_dal_get_node_position(c, info.start_node, &x, &y);
      direction = x == start.x && y == start.y ? 0 : 1;
    }
    // 4. The first link, then the walk from its far end.
    refs[0] = make_ref(c, l, direction, 1);
    int32_t walked = 0;
    if (capacity > 1) {
      TmqChildLinkContext ctx{link, cell_id};
      // The walk starts at the end away from the start node: the end node when driven along the
      // link, else the start node.
      const int32_t from = direction == 0 ? info.end_node : info.start_node;
      rc = tmq_dal_for_each_node_link(c, l, from, tmq_dal_is_child_of_link, capacity - 1, &walked, refs + 1, &ctx);
      // A failed walk drops what it found, but the first link is still reported with status 0.
      if (rc != 0) walked = 0;
      set_levels(refs + 1, walked, 1);
    }
    if (count) *count = static_cast<int16_t>(1 + walked);
    return 0;
  }
  return -1;
}

int tmq_dal_get_child_links(int32_t cell_id, int32_t link, TmqLinkRef* refs, int32_t capacity, int16_t* count) {
  if (count) *count = 0;
  if (capacity < 1 || refs == nullptr) return kTmqDalBadArgument;
  capacity = std::min<int32_t>(capacity, INT16_MAX);
  TmqLinkInfo info;
  int rc = tmq_dal_read_link(link, cell_id, &info, 0, nullptr, nullptr);
  if (rc != 0) return rc;
  if (tmq_dal_link_cell_level(cell_id) == 2) {
    refs[0] = make_ref(cell_id, link, 0, 2);
    if (count) *count = 1;
    return 0;
  }
  // The level-2 link is named by number and cell together, and both walks below accept links by
  // this pair.
  TmqChildLinkContext ctx{info.level2_id, tmq_dal_cell_at_level(2, cell_id)};
  // The links before the given one, walked backwards: turned round.
  int32_t before = 0;
  rc = tmq_dal_for_each_node_link(cell_id, link, info.start_node, tmq_dal_is_child_of_link, capacity, &before, refs,
                                  &ctx);
  if (rc != 0) before = 0;
  // The walk lists links outwards from the given one. For a chain A, B, C and the given link C it
  // finds B, then A; turned round, they stand as A, B in front of C.
  tmq_dal_reverse_link_refs(refs, before);
  int32_t n = before;
  // If the links before it already fill the capacity, the given link and those after it are left
  // out.
  if (n < capacity) {
    refs[n++] = make_ref(cell_id, link, 0, 1);
    int32_t after = 0;
    // A failed forward walk adds nothing and does not change the status.
    if (n < capacity && tmq_dal_for_each_node_link(cell_id, link, info.end_node, tmq_dal_is_child_of_link, capacity - n,
                                                   &after, refs + n, &ctx) == 0)
      n += after;
  }
  set_levels(refs, n, 1);
  if (count) *count = static_cast<int16_t>(n);
  return 0;
}

int tmq_dal_links_connected(int32_t cell_a, int32_t link_a, int32_t cell_b, int32_t link_b) {
  TmqLinkRef chain[32];
  int16_t n = 0;
  // A failed lookup here or below counts as connected and returns 1.
  if (tmq_dal_get_child_links(cell_a, link_a, chain, 32, &n) != 0 || n < 1) return 1;
  TmqNodeRec s, e, bs, be;
  if (tmq_dal_get_node_links(chain[0].cell_id, tmq_link_ref_link(chain[0]), &s, &e) != 0 ||
      tmq_dal_get_node_links(cell_b, link_b, &bs, &be) != 0)
    return 1;
  // The chain begins at the start node of its first link, or at the end node when that link is
  // driven backwards. Only this point is compared with the start node of link_b, by position, so
  // the cells may differ.
  const TmqNodeRec& first = tmq_link_ref_direction(chain[0]) == 0 ? s : e;
  return first.x == bs.x && first.y == bs.y ? 1 : 0;
}

namespace {

using ExpandFn = int (*)(int32_t cell_id, int32_t link, TmqLinkRef* refs, int32_t capacity, int32_t* count);

// A link of a level-`level` cell: its links one level down, each expanded by
// `inner` (marked with `outerLevel` first when that is not 0), joined into
// one chain of level-2 references.
int expand_through(int level, ExpandFn inner, int outerLevel, int32_t cell_id, int32_t link, TmqLinkRef* refs,
                   int32_t capacity, int32_t* count) {
  if (count) *count = 0;
  if (tmq_dal_link_cell_level(cell_id) != level) return -1;
  RefBuffer outer = ref_buffer(kLevel4Work), parts = ref_buffer(kLevel4Work);
  if (!outer || !parts) return 3;
  int32_t n_outer = 0;
  int rc = tmq_dal_expand_link(cell_id, link, outer.get(), kLevel4Work, &n_outer);
  int32_t n = 0;
  // Stops at the first failure or when refs is full. A full buffer cuts the chain without changing
  // the status, and with refs null the count stays 0.
  for (int32_t i = 0; rc == 0 && i < n_outer && n < capacity && refs != nullptr; ++i) {
    if (outerLevel != 0) set_level(&outer[i], outerLevel);
    int32_t m = 0;
    rc = inner(outer[i].cell_id, tmq_link_ref_link(outer[i]), parts.get(), kLevel4Work, &m);
    // Only the part from this outer link is turned; the outer links themselves are already in
    // order.
    apply_reversal(outer[i], parts.get(), m);
    for (int32_t j = 0; j < m && n < capacity; ++j) refs[n++] = parts[j];
  }
  set_levels(refs, n, 2);
  if (count) *count = n;
  return rc;
}

}  // namespace

int tmq_dal_expand_level4_link(int32_t cell_id, int32_t link, TmqLinkRef* refs, int32_t capacity, int32_t* count) {
  // Two table steps: level 4 to 3, then each of those links to level 2.
  return expand_through(4, tmq_dal_expand_link, 0, cell_id, link, refs, capacity, count);
}

int tmq_dal_expand_level5_link(int32_t cell_id, int32_t link, TmqLinkRef* refs, int32_t capacity, int32_t* count) {
  // Splits into level-4 links first, each of which then takes the two steps of the level-4
  // expansion.
  return expand_through(5, tmq_dal_expand_level4_link, 4, cell_id, link, refs, capacity, count);
}

int tmq_dal_get_base_links(int32_t cell_id, int32_t link, TmqLinkRef* refs, int32_t capacity, int32_t* count) {
  if (count) *count = 0;
  const int level = tmq_dal_link_cell_level(cell_id);
  switch (level) {
    case 1:
    case 2:
      if (refs == nullptr || capacity < 1) return kTmqDalBadArgument;
      refs[0] = make_ref(cell_id, link, 0, level);
      if (count) *count = 1;
      return 0;
    case 4:
      return tmq_dal_expand_level4_link(cell_id, link, refs, capacity, count);
    case 5:
      return tmq_dal_expand_level5_link(cell_id, link, refs, capacity, count);
    // Level 3 serves only as a step between and has no base links here; unknown levels end here as
    // well.
    default:
      return -1;
  }
}

int32_t tmq_dal_get_link_road_ids(int32_t cell_id, int32_t link, TmqCellRoadId* pairs, int32_t capacity) {
  if (pairs == nullptr || capacity < 1) return 0;
  RefBuffer base = ref_buffer(kLevel4Work);
  if (!base) return 0;
  int32_t nb = 0;
  // The status is not used: if nothing could be expanded, nb is 0 and so is the result.
  tmq_dal_get_base_links(cell_id, link, base.get(), kLevel4Work, &nb);
  int32_t n = 0;
  for (int32_t i = 0; i < nb && n < capacity; ++i) {
    TmqLinkRef fine[kChainWork];
    int16_t nf = 0;
    if (tmq_dal_get_link_refs(base[i].cell_id, tmq_link_ref_link(base[i]), fine, kChainWork, &nf) != 0) continue;
    // Keeps the level-1 links in order of travel, which the comparison with the previous pair
    // depends on.
    apply_reversal(base[i], fine, nf);
    for (int32_t j = 0; j < nf && n < capacity; ++j) {
      const TmqCellRoadId p{fine[j].cell_id, tmq_dal_get_link_road_id(fine[j].cell_id, tmq_link_ref_link(fine[j]))};
      // Only neighbouring repeats are dropped. Roads 7, 7, 9, 7 in one cell give 7, 9, 7, so a
      // road that is left and joined again appears twice.
      if (n > 0 && pairs[n - 1].cell_id == p.cell_id && pairs[n - 1].road_id == p.road_id) continue;
      pairs[n++] = p;
    }
  }
  return n;
}

int32_t tmq_dal_map_link_to_level(int32_t target_cell, int32_t cell_id, int32_t link, TmqLinkRef* refs,
                                  int32_t capacity) {
  if (refs == nullptr || capacity < 1) return 0;
  const int from = tmq_dal_link_cell_level(cell_id), to = tmq_dal_link_cell_level(target_cell);
  // Mapping goes only towards finer levels, that is, to equal or lower numbers.
  if (from < 0 || to < 0 || from < to) return 0;
  if (from == to) {
    refs[0] = make_ref(cell_id, link, 0, to);
    return 1;
  }
  RefBuffer cur = ref_buffer(kMapWork), next = ref_buffer(kMapWork), part = ref_buffer(kMapWork);
  if (!cur || !next || !part) return 0;
  cur[0] = make_ref(cell_id, link, 0, from);
  int32_t n = 1;
  for (int level = from; level > to && n > 0; --level) {
    const int32_t container = tmq_dal_cell_at_level(level, target_cell);
    int32_t m = 0;
    for (int32_t i = 0; i < n && m < kMapWork; ++i) {
      // Links outside the cell that contains the target at this level cannot lead into it, so they
      // are dropped before expansion. The references of the last step are not filtered this way
      // and may lie in cells beside the target.
      if (cur[i].cell_id != container) continue;
      int32_t k = 0;
      // A link that cannot be expanded is left out and the others go on.
      if (tmq_dal_get_expansion_refs(cur[i].cell_id, tmq_link_ref_link(cur[i]), part.get(), kMapWork, &k) != 0)
        continue;
      apply_reversal(cur[i], part.get(), k);
      set_levels(part.get(), k, level - 1);
      for (int32_t j = 0; j < k && m < kMapWork; ++j) next[m++] = part[j];
    }
    // The new list becomes the input of the next level, and the old buffer is reused for output.
    std::swap(cur, next);
    n = m;
  }
  // Returns the number written, which is cut to the capacity without any sign of it.
  const int32_t out = std::min(n, capacity);
  std::copy(cur.get(), cur.get() + out, refs);
  return out;
}
