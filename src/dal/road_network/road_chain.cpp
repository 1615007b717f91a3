// Road chains: from the first link of a road in a cell, the walk follows the
// road from node to node (and across cell borders) forwards, then backwards
// from the start link's other end.
#include "dal/road_network/road_chain.h"

#include <cstdlib>
#include <cstring>

#include "dal/road_network/border_crossing.h"
#include "util/byte_io.h"
#include "dal/road_network/link_layout.h"
#include "dal/base/data_files.h"
#include "dal/data_path/held_cell.h"
#include "dal/data_path/cell_listing.h"

namespace {

constexpr int32_t kFullCircle = 360 * 64;  // headings are in 1/64 degree

int32_t fold(int32_t d) {
  d %= kFullCircle;
  if (d > kFullCircle / 2) d -= kFullCircle;
  if (d < -kFullCircle / 2) d += kFullCircle;
  return d;
}

struct Walk {
  int32_t road;
  int32_t margin;
  bool boxed;
  int64_t x0, y0, x1, y1;
  TmqLinkRef* list;
  int32_t capacity;
  int32_t count;

  bool inside(const TmqNodeRec& n) const { return n.x >= x0 && n.x <= x1 && n.y >= y0 && n.y <= y1; }
  bool listed(int32_t cell, int32_t link) const {
    for (int32_t i = 0; i < count; ++i)
      if (list[i].cell_id == cell && tmq_link_ref_link(list[i]) == link) return true;
    return false;
  }
};

struct Step {
  int32_t cell;
  int32_t link;
  int32_t direction;
  int32_t level;
};

// Level code of a link: the level of its cell. (Bits 4-5 of the road record
// carry the direction of travel, which the drawing and the map matcher read.)
int32_t link_level(const TmqRoadCell& r, int32_t link) {
  return tmq_dal_road_record(&r, link) != nullptr && r.cell != nullptr ? r.cell->level : 0;
}

// The link by which the road goes on from `node`: among the node's links
// (but `arrived`), those of the road are candidates (with margin -2 any link
// at a node of at most two links); of several, the one leaving the node most
// nearly opposite to `heading` (the arriving link's own heading at the node),
// the first of equals. 0 with the step; 1 none; 213 outside the box.
int pick(const TmqRoadCell& r, int32_t node, int32_t arrived, int32_t heading, const Walk& w, Step* out) {
  TmqNodeRec n;
  if (!tmq_dal_node_rec(&r, node, &n)) return kTmqDalNotFound;
  const int links = tmq_node_link_count(n);
  const int32_t first = tmq_node_first_link(n);
  int32_t best = 0, best_diff = -1;
  int best_dir = 0;
  TmqLinkTopo best_topo{};
  for (int i = 0; i < links; ++i) {
    TmqNodeLink e;
    if (!tmq_dal_node_link(&r, first + i, &e)) break;
    if (e.link == arrived) continue;
    TmqLinkTopo t;
    if (!tmq_dal_link_topo(&r, e.link, &t)) continue;
    if (t.road_id != w.road && !(w.margin == -2 && links <= 2)) continue;
    const int32_t leaving = e.orientation == 0 ? t.start_heading : t.end_heading;
    const int32_t diff = std::abs(fold(leaving - heading));
    if (diff > best_diff) {
      best = e.link;
      best_diff = diff;
      best_dir = e.orientation;
      best_topo = t;
    }
  }
  if (best == 0) return kTmqDalNotFound;
  if (w.boxed) {
    TmqNodeRec a, b;
    const bool in = (tmq_dal_node_rec(&r, best_topo.start_node, &a) && w.inside(a)) ||
                    (tmq_dal_node_rec(&r, best_topo.end_node, &b) && w.inside(b));
    if (!in) return kTmqDalRefused;
  }
  *out = {r.cell->cell_id, best, best_dir, link_level(r, best)};
  return 0;
}

// The link after `cur` at its far end. 0 with the step; 1 or 213 when the walk
// ends there; a fetch status other than "no data" ends it with that status.
int next_link(const TmqLinkRef& cur, const Walk& w, Step* out) {
  TmqDalHeldCell h;
  int rc = h.get(cur.cell_id, 6);
  if (rc != 0) return rc == kTmqDalNoData || rc == kTmqDalLayerAbsent ? kTmqDalNotFound : rc;
  TmqRoadCell r;
  tmq_dal_road_cell(&h.cell, &r);
  TmqLinkTopo t;
  const int32_t link = tmq_link_ref_link(cur);
  if (!tmq_dal_link_topo(&r, link, &t)) return kTmqDalNotFound;
  const bool along = tmq_link_ref_direction(cur) == 0;
  const int32_t node = along ? t.end_node : t.start_node;
  const int32_t heading = along ? t.end_heading : t.start_heading;
  TmqNodeRec n;
  if (!tmq_dal_node_rec(&r, node, &n)) return kTmqDalNotFound;
  if (!tmq_node_on_border(n)) return pick(r, node, link, heading, w, out);
  // The road goes on from the matching node of the neighbouring cell.
  int32_t next_cell = -1, next_node = 0;
  if (!tmq_dal_resolve_border(&r, tmq_node_side(n), node, true, &next_cell, &next_node)) return kTmqDalNotFound;
  rc = h.get(next_cell, 6);
  if (rc != 0) return rc == kTmqDalNoData || rc == kTmqDalLayerAbsent ? kTmqDalNotFound : rc;
  tmq_dal_road_cell(&h.cell, &r);
  return pick(r, next_node, 0, heading, w, out);
}

// Appends links after the last one of the list until the road ends, leaves the
// box or comes back to a link already listed. 0, 208 or a fetch status.
int walk_on(Walk& w) {
  for (;;) {
    Step s;
    const int rc = next_link(w.list[w.count - 1], w, &s);
    if (rc == kTmqDalNotFound || rc == kTmqDalRefused) return 0;
    if (rc != 0) return rc;
    if (w.listed(s.cell, s.link)) return 0;
    if (!tmq_dal_add_link_ref(w.capacity, w.list, &w.count, s.cell, s.link, s.direction, s.level))
      return kTmqDalNoMemory;
  }
}

}  // namespace

int tmq_dal_collect_road_links_in_box(int32_t cell_id, int32_t road, TmqLinkRef* list, int32_t* count, int32_t margin) {
  if (list == nullptr || count == nullptr) return kTmqDalBadArgument;
  const int32_t capacity = *count;
  *count = 0;
  if (capacity < 1) return kTmqDalBadArgument;
  std::memset(list, 0, sizeof(TmqLinkRef) * static_cast<size_t>(capacity));

  Walk w{road, margin, false, 0, 0, 0, 0, list, capacity, 0};
  {
    TmqDalHeldCell h;
    int rc = h.get(cell_id, 6);
    if (rc != 0) {
      // A level-1 cell without road data of its own: its level-2 parent holds it.
      int32_t x0, y0, x1, y1, parent = -1;
      if (tmq_dal_cell_rect(cell_id, &x0, &y0, &x1, &y1) != 1) return rc;
      tmq_dal_cell_id_at(2, x0, y0, &parent);
      if (parent == -1 || parent == 0) return rc;
      rc = h.get(parent, 6);
      if (rc != 0) return rc;
    }
    TmqRoadCell r;
    tmq_dal_road_cell(&h.cell, &r);
    int32_t start = 0;
    for (int32_t link = 1; link <= r.link_count && start == 0; ++link) {
      TmqLinkTopo t;
      if (tmq_dal_link_topo(&r, link, &t) && t.road_id == road) start = link;
    }
    if (start == 0) return kTmqDalNotFound;
    if (margin > 0) {
      w.boxed = true;
      w.x0 = static_cast<int64_t>(h.cell.x0) - margin;
      w.y0 = static_cast<int64_t>(h.cell.y0) - margin;
      w.x1 = static_cast<int64_t>(h.cell.x1) + margin;
      w.y1 = static_cast<int64_t>(h.cell.y1) + margin;
    }
    tmq_dal_add_link_ref(capacity, list, &w.count, h.cell.cell_id, start, 0, link_level(r, start));
  }
  int rc = walk_on(w);
  if (rc == 0) {
    tmq_dal_reverse_link_refs(list, w.count);
    rc = walk_on(w);
  }
  *count = w.count;
  return rc;
}

int tmq_dal_collect_road_links(int32_t cell_id, int32_t road, TmqLinkRef* list, int32_t capacity) {
  int32_t count = capacity;
  return tmq_dal_collect_road_links_in_box(cell_id, road, list, &count, -1);
}
