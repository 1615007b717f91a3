// Cross roads ahead of a link: approach to the next junction, breadth-first
// exploration from there, exits ordered by turn sector and distance.
#include "dal/road_network/cross_roads.h"

#include <cstring>
#include <memory>
#include <new>

#include "dal/road_network/border_crossing.h"
#include "util/byte_io.h"
#include "dal/road_network/link_layout.h"
#include "dal/road_network/cell_preparation.h"
#include "dal/base/data_files.h"
#include "dal/road_network/road_records.h"
#include "dal/base/text.h"
#include "dal/data_path/cell_fetch.h"

namespace {

// The work area of one search: each call has its own, so searches on several
// threads (the service table offers the search to other threads) never share it.
struct CrossWork {
  TmqCrossRoadNode nodes[kTmqCrossNodeSlots];
  int16_t order[kTmqCrossNodeSlots];
  int32_t count;
};

// The one road cell the search holds.
struct Held {
  TmqDalCell cell{};
  TmqRoadCell road{};
  int32_t id = -1;
  bool held = false;

  int fetch(int32_t cell_id) {
    release();
    const int rc = tmq_dal_get_cell_ex(cell_id, 6, &cell);
    if (rc != 0) return rc;
    held = true;
    id = cell_id;
    if (!tmq_dal_road_cell(&cell, &road)) road = TmqRoadCell{};
    return 0;
  }
  void release() {
    if (held) tmq_dal_release_cell(&cell);
    held = false;
    id = -1;
    road = TmqRoadCell{};
  }
  ~Held() { release(); }
};

uint32_t net_word(const TmqRoadCell* rc, int32_t link, int word) {
  const uint8_t* e = tmq_dal_link_net(rc, link);
  return e == nullptr ? 0 : net_entry::word(e, word);
}
int32_t link_length(const TmqRoadCell* rc, int32_t link) {
  return static_cast<int32_t>((net_word(rc, link, 1) & 0xFFFFFF) >> 5);
}
int8_t class_value(const TmqRoadCell* rc, int32_t link) { return static_cast<int8_t>(net_word(rc, link, 1) & 0xF); }
// Bearing in degrees (0..510) of travel along (0) or against the link.
int32_t bearing(const TmqRoadCell* rc, int32_t link, int direction) {
  const uint32_t w = net_word(rc, link, 2);
  return 2 * static_cast<int32_t>(direction == 0 ? (w >> 24) & 0xFF : (w >> 16) & 0xFF);
}

// The matching node of a border node: the neighbouring cell is fetched in
// place of the held one. False when the node is no border node (nothing
// changes) ; *failed is set when it is one but the other side cannot be had
// (the held cell is then given back).
bool cross_border(Held* h, int32_t* node, bool* failed) {
  *failed = false;
  TmqNodeRec n;
  if (!tmq_dal_node_rec(&h->road, *node, &n) || !tmq_node_on_border(n)) return false;
  int32_t cell = -1, other = 0;
  const bool resolved = tmq_dal_resolve_border(&h->road, tmq_node_side(n), *node, true, &cell, &other);
  h->release();
  if (!resolved || h->fetch(cell) != 0 || h->road.network == nullptr || other > h->road.node_count) {
    h->release();
    *failed = true;
    return true;
  }
  *node = other;
  return true;
}

struct Branch {
  TmqNodeLink entry;
  int32_t angle;
};

// Appends a node unless the list is full; its index, or -1.
int32_t append(CrossWork& area, const TmqCrossRoadNode& n) {
  if (area.count >= kTmqCrossNodeMax) return -1;
  area.nodes[area.count] = n;
  return area.count++;
}

// Collects the passable branches of `node` of the held cell (at most 16, in
// table order), skipping the link `skip` (0: none) or, with `skip_listed`,
// every link number already in the list; sorts them by angle and appends them
// as open nodes behind `parent`.
void add_branches(CrossWork& area, const Held& h, int32_t node, int32_t skip, bool skip_listed, int32_t arrival_bearing,
                  int16_t parent) {
  TmqNodeRec n;
  if (!tmq_dal_node_rec(&h.road, node, &n)) return;
  Branch b[kTmqCrossBranchMax];
  int nb = 0;
  const int32_t first = tmq_node_first_link(n), links = tmq_node_link_count(n);
  for (int32_t i = first; i < first + links && nb < kTmqCrossBranchMax; ++i) {
    TmqNodeLink e;
    if (!tmq_dal_node_link(&h.road, i, &e)) continue;
    if (skip > 0 && e.link == skip) continue;
    if (skip_listed && tmq_dal_node_list_has_link(e.link, area.nodes, area.count)) continue;
    const uint8_t* net = tmq_dal_link_net(&h.road, e.link);
    if (net == nullptr || !tmq_dal_link_passable(&e, net)) continue;
    b[nb++] = Branch{e, tmq_dal_cross_turn_angle(arrival_bearing, bearing(&h.road, e.link, e.orientation))};
  }
  // Adjacent exchanges until a pass exchanges nothing.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 0; i + 1 < nb; ++i)
      if (b[i + 1].angle < b[i].angle) {
        const Branch t = b[i];
        b[i] = b[i + 1];
        b[i + 1] = t;
        swapped = true;
      }
  }
  const int32_t base = area.nodes[parent].distance;
  for (int i = 0; i < nb; ++i) {
    TmqCrossRoadNode c{};
    c.cell_id = h.id;
    c.link = static_cast<int16_t>(b[i].entry.link);
    c.direction = static_cast<int8_t>(b[i].entry.orientation & 1);
    c.state = kTmqCrossOpen;
    c.far_node = static_cast<int16_t>(b[i].entry.other_node);
    c.parent = parent;
    c.distance = base + link_length(&h.road, b[i].entry.link);
    c.angle = static_cast<int16_t>(b[i].angle);
    c.key = tmq_dal_cross_road_key(b[i].angle, c.distance);
    c.class_value = class_value(&h.road, b[i].entry.link);
    if (append(area, c) < 0) return;
  }
}

}  // namespace

int32_t tmq_dal_cross_turn_angle(int32_t arrival, int32_t departure) {
  int32_t d = departure - arrival;
  if (d > 270) d -= 360 * ((d - 271) / 360 + 1);
  if (d < -90) d += 360 * ((-91 - d) / 360 + 1);
  return d;
}

int tmq_dal_angle_sector(int32_t a) {
  if (a >= -29 && a <= 30) return 1;
  if (a > 150 && a <= 210) return 2;
  if (a > 30 && a <= 60) return 3;
  if (a >= -59 && a < -29) return 4;
  if (a > 60 && a <= 90) return 5;
  if (a >= -89 && a < -59) return 6;
  if (a > 120 && a <= 150) return 7;
  if (a > 210 && a <= 240) return 8;
  if (a > 90 && a <= 120) return 9;
  if (a > 240 && a <= 270) return 10;
  return 11;
}

int32_t tmq_dal_cross_road_key(int32_t angle, int32_t distance) {
  if (distance >= kTmqCrossNearLimit) return kTmqCrossFarKey;
  const uint32_t key = (static_cast<uint32_t>(tmq_dal_angle_sector(angle)) << 24) + static_cast<uint32_t>(distance);
  return static_cast<int32_t>(key);
}

int32_t tmq_dal_next_open_node(const TmqCrossRoadNode* nodes, int32_t count) {
  for (int32_t i = 0; nodes != nullptr && i < count; ++i)
    if (nodes[i].state == kTmqCrossOpen) return i;
  return -1;
}

int tmq_dal_node_list_has_link(int32_t link, const TmqCrossRoadNode* nodes, int32_t count) {
  for (int32_t i = 0; nodes != nullptr && i < count; ++i)
    if (nodes[i].link == link) return 1;
  return 0;
}

int tmq_dal_link_passable(const TmqNodeLink* entry, const uint8_t* network_entry) {
  if (entry == nullptr) return 0;
  const uint32_t oneway = network_entry != nullptr ? net_entry::oneway(network_entry) : 0;
  switch (oneway) {
    case 0: return 1;
    case 1: return (entry->orientation & 1) == 0 ? 1 : 0;
    case 2: return (entry->orientation & 1) == 1 ? 1 : 0;
    default: return 0;
  }
}

int32_t tmq_dal_key_insert_pos(int32_t key, const TmqCrossRoadNode* nodes, const int16_t* order, int32_t m) {
  if (m <= 0) return 0;
  const auto key_at = [&](int32_t i) { return nodes[order[i]].key; };
  int32_t lo = 0, hi = m - 1;
  while (lo < hi) {
    const int32_t mid = (lo + hi) / 2;
    if (mid == lo) break;
    const int32_t k = key_at(mid);
    if (key == k) return mid;
    if (key < k)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  if (key == key_at(hi)) return hi;
  if (key_at(hi) < key) return hi + 1;
  if (hi == lo) return hi;
  return lo + (key_at(lo) < key ? 1 : 0);
}

int tmq_dal_same_road_name(const char16_t* name, int32_t cell_id, int32_t link) {
  if (name == nullptr || name[0] == 0) return 1;
  char16_t own[kTmqCrossNameBytes / 2] = {};
  tmq_dal_get_road_name(cell_id, link, own, kTmqCrossNameBytes);
  if (own[0] == 0) return 1;
  return tmq_dal_wcs_compare(name, own) == 0 ? 1 : 0;
}

void tmq_dal_fill_cross_road(const TmqCrossRoadNode* node, TmqCrossRoad* result) {
  if (result == nullptr) return;
  std::memset(static_cast<void*>(result), 0, sizeof *result);
  if (node == nullptr) return;
  result->cell_id = node->cell_id;
  result->link = node->link;
  result->direction = node->direction;
  tmq_dal_get_node_position(node->cell_id, node->far_node, &result->x, &result->y);
  result->cell_id2 = node->cell_id;
  result->link2 = node->link;
  result->far_node = node->far_node;
  int32_t bytes = kTmqCrossNameBytes;
  if (tmq_dal_get_road_name_len(node->cell_id, node->link, result->name, &bytes) != 0) bytes = 0;
  result->name_length = static_cast<int8_t>(bytes);
  result->angle = node->angle;
  result->distance = node->distance;
}

int tmq_dal_find_cross_roads(int32_t cell_id, int16_t link, int16_t direction, int32_t limit, TmqCrossRoad* results,
                             int32_t* count) {
  // 1. Capacity and a clear work area.
  int32_t capacity = 0;
  if (count != nullptr) {
    capacity = *count;
    *count = 0;
  }
  if (results == nullptr && capacity > 0) capacity = 0;
  if (capacity > 0) std::memset(static_cast<void*>(results), 0, sizeof(TmqCrossRoad) * static_cast<size_t>(capacity));
  std::unique_ptr<CrossWork> work(new (std::nothrow) CrossWork{});
  if (work == nullptr) return kTmqDalNoMemory;
  CrossWork& area = *work;

  // 2. The name of the road the search starts on.
  char16_t start_name[kTmqCrossNameBytes / 2] = {};
  tmq_dal_get_road_name(cell_id, link, start_name, kTmqCrossNameBytes);

  // 3. The start cell.
  Held h;
  const int fetched = h.fetch(cell_id);
  if (fetched != 0) return fetched;
  if (link < 1 || link > h.road.link_count || h.road.network == nullptr) return kTmqDalBadArgument;

  // 4. Direction and the first far node.
  int d = direction > 0 ? 1 : 0;
  if (direction < 0) d = (net_word(&h.road, link, 2) & 3) == 2 ? 1 : 0;
  TmqLinkTopo topo{};
  if (!tmq_dal_link_topo(&h.road, link, &topo)) return 0;
  int32_t far = d == 0 ? topo.end_node : topo.start_node;

  // 5. Node 0: the start link.
  TmqCrossRoadNode start{};
  start.cell_id = cell_id;
  start.link = link;
  start.direction = static_cast<int8_t>(d);
  start.state = kTmqCrossApproach;
  start.far_node = static_cast<int16_t>(far);
  start.parent = -1;
  start.angle = -1;
  start.class_value = class_value(&h.road, link);
  append(area, start);

  // 6. Approach: along nodes of at most two links to the next junction.
  int32_t cur_link = link, cur_cell = cell_id, cur_bearing = bearing(&h.road, link, d);
  bool junction = false;
  for (;;) {
    TmqNodeRec n;
    if (!tmq_dal_node_rec(&h.road, far, &n)) break;
    if (tmq_node_link_count(n) > 2) {
      junction = true;
      break;
    }
    bool failed = false;
    if (cross_border(&h, &far, &failed)) {
      if (failed) break;
      if (!tmq_dal_node_rec(&h.road, far, &n)) break;
      // A junction right behind the border.
      if (tmq_node_link_count(n) > 2) {
        junction = true;
        break;
      }
    }
    // The arriving link is excluded only in its own cell: behind a border its
    // number names another link.
    const int32_t skip = cur_cell == h.id ? cur_link : 0;
    const int32_t first = tmq_node_first_link(n), links = tmq_node_link_count(n);
    TmqNodeLink next{};
    bool found = false;
    for (int32_t i = first; i < first + links && !found; ++i)
      found = tmq_dal_node_link(&h.road, i, &next) && next.link != skip;
    if (!found) break;
    TmqCrossRoadNode a{};
    a.cell_id = h.id;
    a.link = static_cast<int16_t>(next.link);
    a.direction = static_cast<int8_t>(next.orientation & 1);
    a.state = kTmqCrossApproach;
    a.far_node = static_cast<int16_t>(next.other_node);
    a.parent = static_cast<int16_t>(area.count - 1);
    a.distance = area.nodes[area.count - 1].distance + link_length(&h.road, next.link);
    a.angle = -1;
    a.class_value = class_value(&h.road, next.link);
    if (append(area, a) < 0) break;
    cur_link = next.link;
    cur_cell = h.id;
    cur_bearing = bearing(&h.road, next.link, a.direction);
    far = next.other_node;
    if (area.count >= kTmqCrossNodeMax) {
      junction = tmq_dal_node_rec(&h.road, far, &n) && tmq_node_link_count(n) > 2;
      break;
    }
  }

  // 7. The branches of the junction.
  if (!junction) return 0;
  add_branches(area, h, far, cur_cell == h.id ? cur_link : 0, false, cur_bearing, static_cast<int16_t>(area.count - 1));

  // 8. Exploration, breadth first in list order.
  for (;;) {
    const int32_t i = tmq_dal_next_open_node(area.nodes, area.count);
    if (i < 0 || area.nodes[i].distance > limit) break;
    TmqCrossRoadNode& node = area.nodes[i];
    if (node.cell_id != h.id && h.fetch(node.cell_id) != 0) break;
    if (h.road.network == nullptr) break;

    // An exit is a named major road; one straight on or back under another
    // name ends the search.
    const uint8_t* record = tmq_dal_road_record(&h.road, node.link);
    node.name_flag = record != nullptr && road_rec::name_length(record) > 2 ? 1 : 0;
    if ((node.class_value == 1 || node.class_value == 2) && node.name_flag) {
      node.state = kTmqCrossExit;
      const int sector = tmq_dal_angle_sector(node.angle);
      if ((sector == 1 || sector == 2) && tmq_dal_same_road_name(start_name, node.cell_id, node.link) == 0) break;
      continue;
    }

    // Expansion from the node's far end.
    const int32_t arrival = bearing(&h.road, node.link, node.direction);
    int32_t at = node.far_node;
    bool failed = false;
    cross_border(&h, &at, &failed);
    if (failed) {
      node.state = kTmqCrossHandled;
      const int32_t next = tmq_dal_next_open_node(area.nodes, area.count);
      if (next < 0 || area.nodes[next].cell_id == node.cell_id) break;
      continue;
    }
    add_branches(area, h, at, 0, true, arrival, static_cast<int16_t>(i));
    area.nodes[i].state = kTmqCrossHandled;
  }

  // 9. Order by key.
  h.release();
  for (int32_t k = 0; k < area.count; ++k) {
    const int32_t pos = tmq_dal_key_insert_pos(area.nodes[k].key, area.nodes, area.order, k);
    for (int32_t j = k; j > pos; --j) area.order[j] = area.order[j - 1];
    area.order[pos] = static_cast<int16_t>(k);
  }

  // 10. Report the exits.
  int32_t found = 0;
  for (int32_t k = 0; k < area.count; ++k) {
    const TmqCrossRoadNode& node = area.nodes[area.order[k]];
    if (node.state != kTmqCrossExit) continue;
    if (limit >= 1 && node.distance > limit) continue;
    if (tmq_dal_same_road_name(start_name, node.cell_id, node.link) != 0) continue;
    if (capacity > 0) {
      if (found >= capacity) break;
      tmq_dal_fill_cross_road(&node, &results[found]);
    }
    ++found;
  }
  if (count != nullptr) *count = found;
  return 0;
}
