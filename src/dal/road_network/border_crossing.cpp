// Border crossing: the matching node of a border node in the neighbouring cell.
#include "dal/road_network/border_crossing.h"

#include <cstring>
#include <memory>
#include <new>

#include "util/byte_io.h"
#include "dal/road_network/link_layout.h"
#include "dal/road_network/route_service.h"
#include "dal/road_network/cell_preparation.h"
#include "dal/base/data_files.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"

namespace {

// Entry `index` of `width` bytes of a table inside [block, block + size), or
// null when it does not lie wholly inside.
const uint8_t* entry_at(const uint8_t* block, int32_t size, const uint8_t* table, int64_t index, int width) {
  // A negative index is refused before the multiplication. The index is 64-bit, so index * width
  // does not wrap for a large node number or side base, and the span check sees the true offset.
  return index < 0 ? nullptr : tmq_dal_span_in(block, size, table, index * width, width);
}

}  // namespace

bool tmq_dal_resolve_border(const TmqRoadCell* rc, int side, int32_t node, bool use_side_flags, int32_t* neighbour_cell,
                            int32_t* neighbour_node) {
  // Both outputs get their "none" values before any test, so each false return below leaves -1 and
  // 0 behind.
  if (neighbour_cell) *neighbour_cell = -1;
  if (neighbour_node) *neighbour_node = 0;
  if (rc == nullptr || rc->cell == nullptr || side < 0 || side > 3 || node < 1 || node > rc->node_count) return false;
  int32_t cell = -1, other = 0;
  if (use_side_flags && rc->side_listed[side]) {
    // The side's base shifts the node number into that side's stretch of the table: node 5 with a
    // base of 40 reads entry 45. The sum is widened first so that it cannot overflow 32 bits.
    const int64_t index = static_cast<int64_t>(node) + rc->side_base[side];
    const uint8_t* e = entry_at(rc->net_block, rc->net_size, rc->border_links, index, border_link::kSize);
    if (e == nullptr) return false;
    other = border_link::node(e);
    cell = border_link::cell(e);
  } else {
    // This table is indexed by the node number alone and yields just the node. The neighbouring
    // cell is the same for the whole side and comes from the cell's own neighbour list.
    const uint8_t* e = entry_at(rc->net_block, rc->net_size, rc->border_nodes, node, border_link::kBorderNodeSize);
    if (e == nullptr) return false;
    other = border_link::border_node(e);
    cell = rc->neighbour_cell[side];
  }
  // A cell of 0 or -1 and a node of 0 or less both mean that nothing lies across. Callers can
  // therefore rely on a node of at least 1 after true and need to test only its upper bound.
  if (cell == 0 || cell == -1 || other <= 0) return false;
  if (neighbour_cell) *neighbour_cell = cell;
  if (neighbour_node) *neighbour_node = other;
  return true;
}

int tmq_dal_get_border_link(int32_t cell_id, int side, int32_t node, int32_t* neighbour_cell, int32_t* neighbour_node) {
  if (neighbour_cell) *neighbour_cell = -1;
  if (neighbour_node) *neighbour_node = 0;
  int own = 0;
  int rc = tmq_dal_cell_has_data(cell_id, &own);
  if (rc != 0) return rc;
  // The network tables alone (kind 4) hold the nodes and both border tables.
  TmqDalCell c;
  rc = tmq_dal_get_cell(cell_id, 4, &c);
  if (rc != 0) return rc;
  TmqRoadCell r;
  // Status 0 does not mean that a match was found: when the tables cannot be read or nothing
  // matches, the outputs keep -1 and 0. Callers have to test the neighbour cell, as
  // tmq_dal_walk_links does.
  if (tmq_dal_road_cell(&c, &r)) tmq_dal_resolve_border(&r, side, node, own != 0, neighbour_cell, neighbour_node);
  tmq_dal_release_cell(&c);
  return 0;
}

// ---- connectivity ----

namespace {

// A road cell held while a walk reads it.
struct HeldCell {
  // The struct owns one fetched cell and gives it back in its destructor, so the walks below can
  // return from any point. Pass it by reference, as begin_answer does, because a copy would
  // release the same cell a second time.
  TmqDalCell cell{};
  TmqRoadCell road{};
  bool held = false;

  int fetch(int32_t id) {
    // The previous cell goes back before the next is fetched, so a walk holds one cell at a time.
    // After a failed fetch nothing is held and the old road tables must not be read any more.
    release();
    int rc = tmq_dal_get_cell(id, 6, &cell);
    if (rc != 0) return rc;
    held = true;
    if (!tmq_dal_road_cell(&cell, &road)) {
      release();
      return kTmqDalBadData;
    }
    return 0;
  }
  void release() {
    if (held) tmq_dal_release_cell(&cell);
    held = false;
  }
  ~HeldCell() { release(); }
};

uint32_t net_word(const TmqRoadCell* rc, int32_t link, int word) {
  // A link without a network entry reads as 0, which callers see as one-way code 0 and length 0.
  const uint8_t* e = tmq_dal_link_net(rc, link);
  return e == nullptr ? 0 : net_entry::word(e, word);
}

// The node-link entry of `link` among the entries of node record `n`; -1 when none.
int32_t entry_of_link(const TmqRoadCell* rc, const TmqNodeRec& n, int32_t link, TmqNodeLink* out) {
  // The node's entries form one run of the node-link table, from first to first + links - 1.
  // Entries that cannot be read are passed over, and the result is an index into the whole table,
  // not into the run.
  const int32_t first = tmq_node_first_link(n), links = tmq_node_link_count(n);
  for (int32_t i = first; i < first + links; ++i) {
    TmqNodeLink e;
    if (tmq_dal_node_link(rc, i, &e) && e.link == link) {
      if (out) *out = e;
      return i;
    }
  }
  return -1;
}

// The matching node of a border node of the held cell.
bool cross(const TmqRoadCell* rc, int32_t node, int32_t* cell, int32_t* other) {
  TmqNodeRec n;
  // For a node inside the cell this returns before the outputs are touched, so callers set them to
  // -1 and 0 themselves.
  if (!tmq_dal_node_rec(rc, node, &n) || !tmq_node_on_border(n)) return false;
  return tmq_dal_resolve_border(rc, tmq_node_side(n), node, true, cell, other);
}

// Appends the links at a node as {link, cell} with their one-way code in bits 19-20.
void list_node_links(const TmqRoadCell* rc, int32_t cell_id, const TmqNodeRec& n, int32_t capacity, int32_t* count,
                     TmqLinkRef* refs) {
  const int32_t first = tmq_node_first_link(n), links = tmq_node_link_count(n);
  // The count is a running one: a second call for the matching node across a border appends after
  // the first cell's links and shares the same capacity.
  for (int32_t i = first; i < first + links && *count < capacity; ++i) {
    TmqNodeLink e;
    if (!tmq_dal_node_link(rc, i, &e)) continue;
    const uint32_t oneway = net_word(rc, e.link, 2) & 3;
    // Link 37 with one-way code 2 becomes 37 + (2 << 19) = 1048613.
    refs[*count] = TmqLinkRef{static_cast<uint32_t>(e.link) | (oneway << 19), cell_id};
    ++*count;
  }
}

bool rects_overlap(int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1, int32_t bx0, int32_t by0, int32_t bx1,
                   int32_t by1) {
  // The comparisons are strict, so rectangles that share just an edge do not overlap: 0..10 and
  // 10..20 fail on 10 < 10.
  return ax0 < bx1 && bx0 < ax1 && ay0 < by1 && by0 < ay1;
}

void add_candidate(int32_t* list, int* n, int32_t id) {
  // Both "no cell" values and duplicates are dropped, so no cell is searched twice. The list has
  // no bound of its own; its caller has to provide room for every call it makes.
  if (id == 0 || id == -1) return;
  for (int i = 0; i < *n; ++i)
    if (list[i] == id) return;
  list[(*n)++] = id;
}

// The answer emptied and the cell held: 0, else the fetch's error.
int begin_answer(HeldCell& h, int32_t cell_id, int32_t capacity, int32_t* count, TmqLinkRef* refs) {
  // The answer is emptied before the fetch, so a caller that gets an error status sees a count of
  // 0 and zeroed references.
  if (count) *count = 0;
  if (refs != nullptr && capacity > 0) std::memset(refs, 0, sizeof(TmqLinkRef) * static_cast<size_t>(capacity));
  return h.fetch(cell_id);
}

// The limit is tested before each step, so the last link may carry the total past it.
constexpr int64_t kWalkLimitMetres = 20000;
// Links a walk steps over at most: zero-length links (a ring of them) add no
// metres, so the walk is bounded by steps too.
constexpr int32_t kWalkLimitSteps = 4096;

}  // namespace

int tmq_dal_for_each_node_link(int32_t cell_id, int32_t link, int32_t node, TmqNodeLinkAcceptor acceptor,
                               int32_t capacity, int32_t* count, TmqLinkRef* refs, void* context) {
  HeldCell h;
  if (const int rc = begin_answer(h, cell_id, capacity, count, refs); rc != 0) return rc;
  TmqNodeRec n;
  // The order matters: the node record has to be read into n before entry_of_link can look for the
  // link among its entries.
  if (link < 1 || link > h.road.link_count || node < 1 || node > h.road.node_count ||
      !tmq_dal_node_rec(&h.road, node, &n) || entry_of_link(&h.road, n, link, nullptr) < 0)
    return kTmqDalBadArgument;
  int32_t found = 0, current = node, arriving = link;
  bool crossed = false;
  while (refs != nullptr && acceptor != nullptr && found < capacity) {
    if (!tmq_dal_node_rec(&h.road, current, &n)) break;
    // After a border crossing arriving is 0, so the acceptor gets a null record here and no link
    // at the new node is skipped as the one the walk came by.
    const uint8_t* arriving_record = arriving > 0 ? tmq_dal_road_record(&h.road, arriving) : nullptr;
    bool taken = false;
    const int32_t first = tmq_node_first_link(n), links = tmq_node_link_count(n);
    for (int32_t i = first; i < first + links; ++i) {
      TmqNodeLink e;
      if (!tmq_dal_node_link(&h.road, i, &e) || (arriving > 0 && e.link == arriving)) continue;
      const uint8_t* candidate = tmq_dal_road_record(&h.road, e.link);
      if (acceptor(&h.cell, arriving_record, candidate, &n, context) != 1) continue;
      const int32_t level = candidate != nullptr ? h.cell.level : 0;  // the cell's level, not flags bits 4-5
      tmq_dal_add_link_ref(capacity, refs, &found, h.cell.cell_id, e.link, e.orientation, level);
      // The accepted link becomes the arriving one and its far node the current one, so the next
      // round does not offer the same link straight back.
      arriving = e.link;
      current = e.other_node;
      taken = true;
      break;
    }
    if (found >= capacity) break;
    // Nothing was taken right after a crossing. Without this stop the border node would lead back
    // to the cell just left, and the walk could swing between the two cells without adding a link.
    if (!taken && crossed) break;
    int32_t next_cell = -1, next_node = 0;
    // The crossing is tried even when no link was taken, since the road may go on only in the
    // neighbouring cell. When the link just taken ends on a matched border node, the walk crosses
    // at once and does not offer the other links on this side.
    if (cross(&h.road, current, &next_cell, &next_node)) {
      if (h.fetch(next_cell) != 0 || next_node > h.road.node_count) break;
      current = next_node;
      arriving = 0;
      crossed = true;
      continue;
    }
    if (!taken) break;
    crossed = false;
  }
  if (count) *count = found;
  return 0;
}

int tmq_dal_get_connected_links(int32_t cell_id, int32_t node, int32_t capacity, int32_t* count, TmqLinkRef* refs) {
  HeldCell h;
  if (const int rc = begin_answer(h, cell_id, capacity, count, refs); rc != 0) return rc;
  TmqNodeRec n;
  if (node < 1 || node > h.road.node_count || !tmq_dal_node_rec(&h.road, node, &n)) return kTmqDalBadArgument;
  // The node is checked first, so a call without room for results still reports a bad node number,
  // and otherwise returns 0 with a count of 0.
  if (refs == nullptr || capacity <= 0) return 0;
  int32_t found = 0;
  list_node_links(&h.road, h.cell.cell_id, n, capacity, &found, refs);
  int32_t other_cell = -1, other_node = 0;
  // A full list skips the neighbour's fetch. Once the fetch succeeds, h holds the neighbour, so
  // the appended references carry its id; when it fails, the links of the first cell stay in the
  // answer.
  if (found < capacity && cross(&h.road, node, &other_cell, &other_node) && h.fetch(other_cell) == 0 &&
      tmq_dal_node_rec(&h.road, other_node, &n))
    list_node_links(&h.road, h.cell.cell_id, n, capacity, &found, refs);
  if (count) *count = found;
  return 0;
}

int tmq_dal_find_link_across_border(int32_t cell_id, int32_t link, int32_t x, int32_t y, int32_t* found_cell,
                                    int32_t* found_node) {
  if (found_cell) *found_cell = -1;
  if (found_node) *found_node = 0;
  int32_t gx0, gy0, gx1, gy1;
  // The level decides which of a link's ids is compared in the search below, and the rectangle
  // limits the candidates to cells that overlap the given one.
  const int level = tmq_dal_cell_rect(cell_id, &gx0, &gy0, &gx1, &gy1);
  int field;
  switch (level) {
    case 1: field = 0; break;
    case 2: field = 8; break;
    case 4: field = 12; break;
    case 5: field = 14; break;
    default: return kTmqDalBadArgument;
  }
  // Eight places are enough: each of the two levels adds at most the cell at the point and three
  // neighbours.
  int32_t candidates[8];
  int n = 0;
  int32_t c1 = -1, near1 = -1, near2 = -1, near3 = -1;
  tmq_dal_get_cell_neighbours(1, x, y, &c1, &near1, &near2, &near3);
  add_candidate(candidates, &n, c1);
  // With no neighbour close to the point at level 1, the level-2 neighbours are not asked for
  // either, and just the level-2 cell at the point joins the list. Level-1 cells come first and so
  // win when both levels hold a match.
  if (near1 != -1) {
    add_candidate(candidates, &n, near1);
    add_candidate(candidates, &n, near2);
    add_candidate(candidates, &n, near3);
    int32_t c2 = -1, m1 = -1, m2 = -1, m3 = -1;
    tmq_dal_get_cell_neighbours(2, x, y, &c2, &m1, &m2, &m3);
    add_candidate(candidates, &n, c2);
    add_candidate(candidates, &n, m1);
    add_candidate(candidates, &n, m2);
    add_candidate(candidates, &n, m3);
  } else {
    add_candidate(candidates, &n, tmq_dal_cell_id_at(2, x, y, nullptr));
  }
  for (int i = 0; i < n; ++i) {
    int32_t x0, y0, x1, y1;
    if (tmq_dal_cell_rect(candidates[i], &x0, &y0, &x1, &y1) < 0 ||
        !rects_overlap(x0, y0, x1, y1, gx0, gy0, gx1, gy1))
      continue;
    HeldCell h;
    if (h.fetch(candidates[i]) != 0) continue;
    for (int32_t k = 1; k <= h.road.link_count; ++k) {
      TmqLinkTopo t;
      if (!tmq_dal_link_topo(&h.road, k, &t)) continue;
      const int32_t id = field == 0 ? k : field == 8 ? t.level2_id : field == 12 ? t.level4_id : t.level5_id;
      // Several links here can carry the same coarser id, so a match on the id alone does not end
      // the search; one of the link's end nodes must also lie exactly on the point.
      if (id != link) continue;
      for (int32_t end : {static_cast<int32_t>(t.start_node), static_cast<int32_t>(t.end_node)}) {
        TmqNodeRec nr;
        if (tmq_dal_node_rec(&h.road, end, &nr) && nr.x == x && nr.y == y) {
          if (found_cell) *found_cell = h.cell.cell_id;
          if (found_node) *found_node = end;
          return 0;
        }
      }
    }
  }
  return 1;
}

void tmq_dal_get_node_position(int32_t cell_id, int32_t node, int32_t* x, int32_t* y) {
  if (x) *x = -1;
  if (y) *y = -1;
  TmqDalCell c;
  if (tmq_dal_get_cell_ex(cell_id, 4, &c) != 0) return;
  TmqRoadCell r;
  TmqNodeRec n;
  // The number check rejects a record that exists at this index but carries another node's number.
  // The coordinates are copied out before the cell is released.
  if (tmq_dal_road_cell(&c, &r) && node >= 1 && node <= r.node_count && tmq_dal_node_rec(&r, node, &n) &&
      tmq_node_number(n) == node) {
    if (x) *x = n.x;
    if (y) *y = n.y;
  }
  tmq_dal_release_cell(&c);
}

int32_t tmq_dal_find_nodes_in_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, TmqNodeHit* hits,
                                   int32_t* count) {
  // The capacity has to be read before *count is cleared below. Without a hit array it is 0, and
  // the nodes are still counted for the return value.
  const int32_t capacity = (count != nullptr && hits != nullptr && *count > 0) ? *count : 0;
  if (capacity > 0) std::memset(hits, 0, sizeof(TmqNodeHit) * static_cast<size_t>(capacity));
  if (count) *count = 0;
  int32_t ids[16];
  int listed = 16;
  if (tmq_dal_list_cells(6, 1, x0, y0, x1, y1, &listed, ids, 1) < 0) return 0;
  int32_t written = 0, total = 0;
  for (int i = 0; i < listed && i < 16; ++i) {
    HeldCell h;
    if (h.fetch(ids[i]) != 0) continue;
    for (int32_t k = 1; k <= h.road.node_count; ++k) {
      TmqNodeRec n;
      if (!tmq_dal_node_rec(&h.road, k, &n) || n.x < x0 || n.x > x1 || n.y < y0 || n.y > y1) continue;
      // Counting goes on after the array is full, so a return value above the written count tells
      // the caller that hits were left out: 12 nodes with room for 10 give *count 10 and a result
      // of 12.
      ++total;
      // The value is bits 2-5 of the node's flags: flags 0x2C give 0x2C >> 2 = 11.
      if (written < capacity)
        hits[written++] = TmqNodeHit{h.cell.cell_id, static_cast<uint16_t>(tmq_node_number(n)),
                                     static_cast<uint8_t>(tmq_node_link_count(n)),
                                     static_cast<uint8_t>((n.flags >> 2) & 0xF), n.x, n.y};
    }
  }
  if (count) *count = written;
  return total;
}

int tmq_dal_is_link_on_shape(const TmqWalkContext* ctx, const TmqLinkRef* shape, int32_t shape_count) {
  if (ctx == nullptr || shape == nullptr || shape_count <= 0) return 0;
  const bool directed = ctx->start_direction == 0 || ctx->start_direction == 1;
  bool start = false, target = false;
  // Start and target are looked for independently in one pass, so their order along the shape does
  // not matter: a target listed before the start counts as well.
  for (int32_t i = 0; i < shape_count; ++i) {
    const TmqLinkRef& r = shape[i];
    const int32_t link = tmq_link_ref_link(r);
    if (r.cell_id == ctx->start_cell && link == ctx->start_link &&
        (!directed || tmq_link_ref_direction(r) == ctx->start_direction))
      start = true;
    if (r.cell_id == ctx->target_cell && link == ctx->target_link) target = true;
  }
  if (!start) return 0;
  if (ctx->target_cell == ctx->start_cell && ctx->target_link == ctx->start_link) return 1;
  return target ? 1 : 0;
}

int tmq_dal_is_link_on_path(const TmqWalkContext* ctx) {
  if (ctx == nullptr) return 0;
  const TmqDalRouteService* route = tmq_dal_route_service();
  const TmqDalRouteShapeEntry* entries = nullptr;
  const int32_t n = route->get_shape_buffer(route->self, &entries);
  if (n <= 0 || entries == nullptr) return 0;
  // The shape entries are copied into link references so that both queries share one test. A
  // failed allocation answers 0, the same as no route.
  std::unique_ptr<TmqLinkRef[]> shape(new (std::nothrow) TmqLinkRef[static_cast<size_t>(n)]);
  if (!shape) return 0;
  for (int32_t i = 0; i < n; ++i) shape[i] = TmqLinkRef{entries[i].link_word, entries[i].cell_id};
  return tmq_dal_is_link_on_shape(ctx, shape.get(), n);
}

int tmq_dal_walk_links(const TmqWalkContext* ctx) {
  if (ctx == nullptr) return 0;
  int32_t cell = ctx->start_cell, link = ctx->start_link;
  int direction = ctx->start_direction;
  if (cell == ctx->target_cell && link == ctx->target_link) return 0;
  bool junction = false;
  int64_t total = 0;
  HeldCell h;
  for (int32_t steps = 0; total < kWalkLimitMetres && steps < kWalkLimitSteps; ++steps) {
    // The junction found at the far end of the previous link is answered before the target test,
    // because it lies ahead of any link that follows.
    if (junction) return 1;
    if (cell == ctx->target_cell && link == ctx->target_link) return 0;
    if (h.fetch(cell) != 0) return 0;
    TmqLinkTopo t;
    if (!tmq_dal_link_topo(&h.road, link, &t)) return 0;
    // An unknown direction can be settled just for a one-way link: code 1 means along it, code 2
    // against it. With any other code the walk cannot tell which end lies ahead and answers 0.
    if (direction != 0 && direction != 1) {
      const uint32_t oneway = net_word(&h.road, link, 2) & 3;
      if (oneway == 1) direction = 0;
      else if (oneway == 2) direction = 1;
      else return 0;
    }
    const int32_t node = direction == 0 ? t.end_node : t.start_node;
    // The length is bits 5-23 of word 1: a word of 3200 gives 3200 >> 5 = 100 metres.
    const int64_t length = (net_word(&h.road, link, 1) & 0xFFFFFF) >> 5;
    TmqNodeRec n;
    if (!tmq_dal_node_rec(&h.road, node, &n)) return 0;
    const int32_t links = tmq_node_link_count(n);
    if (links >= 3) {
      // This only marks the junction; the next round returns 1. If this link's length ends the
      // loop first, say 19900 + 200 metres, the final return still answers 1.
      junction = true;
    } else if (links == 2) {
      const int32_t first = tmq_node_first_link(n);
      TmqNodeLink e;
      bool next = false;
      for (int32_t i = first; i < first + 2 && !next; ++i)
        if (tmq_dal_node_link(&h.road, i, &e) && e.link != link) next = true;
      // Both entries name the current link when it is a loop back to the same node, so there is no
      // other link to follow.
      if (!next) return 0;
      link = e.link;
      direction = e.orientation;
    } else if (links == 1 && tmq_node_on_border(n)) {
      int32_t other_cell = -1, other_node = 0;
      // The cell is given back before the border lookup, which fetches it again by id. The node
      // number and the node record are local copies and stay valid.
      h.release();
      if (tmq_dal_get_border_link(cell, tmq_node_side(n), node, &other_cell, &other_node) != 0 || other_cell == -1)
        return 0;
      if (h.fetch(other_cell) != 0 || !tmq_dal_node_rec(&h.road, other_node, &n)) return 0;
      TmqNodeLink e;
      if (tmq_node_link_count(n) < 1 || !tmq_dal_node_link(&h.road, tmq_node_first_link(n), &e)) return 0;
      cell = h.cell.cell_id;
      link = e.link;
      direction = e.orientation;
    } else {
      return 0;
    }
    // The length was read before link moved on, so this adds the link just left, not the one
    // ahead.
    total += length;
    h.release();
  }
  return junction ? 1 : 0;
}
