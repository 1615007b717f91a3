// Link shape and rectangle match for guidance and drawing.
#include "dal/road_network/route_link_services.h"

#include <algorithm>
#include <vector>

#include "dal/data_path/held_cell.h"
#include "dal/road_network/link_expansion.h"
#include "dal/road_network/border_crossing.h"
#include "dal/road_network/expansion_cache.h"
#include "dal/road_network/link_layout.h"
#include "dal/road_network/route_service.h"
#include "dal/status.h"
#include "util/geometry.h"
#include "util/polyline.h"

namespace {

// Answers questions about links for guidance and drawing: the shape of one link, which route links
// touch a rectangle, where a link stands on the route, and which links lie in a rectangle ahead. A
// reference may name a link of a coarser level, so matching compares level 1 directly and levels
// 2, 4 and 5 through the link's parent numbers and the containing cell. When a route link occurs
// twice, the route service's vehicle position or expansion cache helps to choose. Rectangle tests
// work on the records' bounding boxes, not their shapes, and boxes that merely touch count as
// overlapping.
bool boxes_overlap(int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1, int32_t bx0, int32_t by0, int32_t bx1,
                   int32_t by1) {
  return ax0 <= bx1 && bx0 <= ax1 && ay0 <= by1 && by0 <= ay1;
}

}  // namespace

int tmq_dal_get_link_shape(int32_t link, int32_t cell_id, int32_t kind, TmqMapPoint* points, int32_t* point_count,
                           int16_t* start_value, int16_t* end_value, int32_t box[4], uint16_t* road_class,
                           int32_t* length, int32_t* extra_flag) {
  // Points are written only when both the buffer and its size are given. Otherwise the capacity is
  // 0, the count comes back as 0, and the other outputs are still filled.
  const int32_t capacity = points != nullptr && point_count != nullptr ? std::max(*point_count, 0) : 0;
  if (point_count) *point_count = 0;
  if (start_value) *start_value = 0;
  if (end_value) *end_value = 0;
  if (road_class) *road_class = 0;
  if (length) *length = 0;
  if (extra_flag) *extra_flag = 0;
  if (box) std::fill(box, box + 4, 0);
  // All outputs are already zero at this point, so an early return leaves no old values with the
  // caller.
  if (kind != 6 && kind != 12) return kTmqDalBadArgument;
  TmqDalHeldCell f;
  int rc = f.get(cell_id, kind);
  if (rc != 0) return rc;
  TmqRoadCell r;
  if (!tmq_dal_road_cell(&f.cell, &r) || r.records == nullptr || link < 1 || link > r.link_count) return -1;
  const uint8_t* rec = tmq_dal_road_record(&r, link);
  if (rec == nullptr) return -1;
  // Every point must lie in the block before it is decoded.
  const int32_t n = std::min<int32_t>(road_rec::point_count(rec), capacity);
  // The whole run of points is checked at once. If it does not fit in the block, no point is
  // decoded and *point_count stays 0, but the call goes on and can still return 0.
  const uint8_t* pts =
      n > 0 ? tmq_dal_span_in(r.road_block, r.road_size, r.points,
                              int64_t{road_rec::first_point(rec)} * shape_point::kSize, int64_t{n} * shape_point::kSize)
            : nullptr;
  for (int32_t i = 0; pts != nullptr && i < n; ++i) {
    const uint8_t* p = pts + int64_t{i} * shape_point::kSize;
    tmq_dal_decode_point(&f.cell, shape_point::x(p), shape_point::y(p), &points[i].x, &points[i].y);
  }
  if (point_count && pts != nullptr) *point_count = n;
  if (box) {
    tmq_dal_decode_point(&f.cell, road_rec::box_min_x(rec), road_rec::box_min_y(rec), &box[0], &box[1]);
    tmq_dal_decode_point(&f.cell, road_rec::box_max_x(rec), road_rec::box_max_y(rec), &box[2], &box[3]);
  }
  // The class is bits 12 to 15 of the flags: 0x3045 gives 3.
  if (road_class) *road_class = static_cast<uint16_t>((road_rec::flags(rec) >> 12) & 0xF);
  // rec and pts point into the held cell, so everything read through them has to be finished
  // before the release. The steps below fetch what they need by cell id.
  f.release();
  // These values are looked up only for kind 6; for kind 12 they stay 0.
  if (kind == 6 && (start_value || end_value || extra_flag)) {
    int32_t sv = 0, ev = 0, flag = 0;
    tmq_dal_get_link_side_bytes(cell_id, link, &sv, &ev, &flag);
    if (start_value) *start_value = static_cast<int16_t>(sv);
    if (end_value) *end_value = static_cast<int16_t>(ev);
    if (extra_flag) *extra_flag = flag;
  }
  // The length comes from the kind 6 cell even when the shape was asked from kind 12. If that cell
  // or the link's entry is not available, the length stays 0 and the call still succeeds.
  if (length) {
    TmqDalHeldCell road;
    TmqRoadCell rr;
    if (road.get(cell_id, 6) == 0 && tmq_dal_road_cell(&road.cell, &rr))
      if (const uint8_t* net = tmq_dal_link_net(&rr, link))
        *length = static_cast<int32_t>((net_entry::word(net, 1) & 0xFFFFFF) >> 5);
  }
  return 0;
}

int tmq_dal_match_links_in_rect(int32_t cell_id, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const TmqLinkRef* refs,
                                int16_t ref_count, TmqRectMatch* results, int16_t* result_count) {
  // results must have room for ref_count entries. There is no separate capacity, but each
  // reference is entered at most once, so n cannot exceed ref_count.
  if (result_count) *result_count = 0;
  TmqDalHeldCell f;
  const int rc = f.get(cell_id, 6);
  if (rc != 0) return rc;
  TmqRoadCell r;
  if (!tmq_dal_road_cell(&f.cell, &r) || r.topology == nullptr) return -1;
  if (refs == nullptr || results == nullptr || ref_count <= 0) return 0;
  // The cells that contain this one at levels 2, 4 and 5 are the same for all its links, so they
  // are worked out once before the loop.
  const int32_t containing[3] = {tmq_dal_cell_at_level(2, cell_id), tmq_dal_cell_at_level(4, cell_id),
                                 tmq_dal_cell_at_level(5, cell_id)};
  int16_t n = 0;
  for (int32_t link = 1; link <= r.link_count; ++link) {
    const uint8_t* rec = tmq_dal_road_record(&r, link);
    TmqLinkTopo t;
    if (rec == nullptr || !tmq_dal_link_topo(&r, link, &t)) continue;
    int32_t bx0, by0, bx1, by1;
    tmq_dal_decode_point(&f.cell, road_rec::box_min_x(rec), road_rec::box_min_y(rec), &bx0, &by0);
    tmq_dal_decode_point(&f.cell, road_rec::box_max_x(rec), road_rec::box_max_y(rec), &bx1, &by1);
    // min and max let the caller give the two corners in any order.
    if (!boxes_overlap(bx0, by0, bx1, by1, std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)))
      continue;
    int16_t found = -1;
    // The first reference that matches wins, so a link belongs to one result at most even if both
    // its level 2 and level 4 parents are listed.
    for (int16_t j = 0; j < ref_count && found < 0; ++j) {
      const int32_t l = tmq_link_ref_link(refs[j]), c = refs[j].cell_id;
      // A link number is unique only within its cell, so number and cell are compared together. A
      // reference with a level other than 1, 2, 4 or 5 matches nothing.
      switch (tmq_link_ref_level(refs[j])) {
        case 1:
          found = l == link && c == cell_id ? j : -1;
          break;
        case 2:
          found = l == t.level2_id && c == containing[0] ? j : -1;
          break;
        case 4:
          found = l == t.level4_id && c == containing[1] ? j : -1;
          break;
        case 5:
          found = l == t.level5_id && c == containing[2] ? j : -1;
          break;
        default:
          break;
      }
    }
    if (found < 0) continue;
    TmqRectMatch* end = results + n;
    // results stays sorted by ref_index without duplicates. If the links match references 4, 1 and
    // 4 in turn, the list goes from 4 to 1, 4 and the third match is dropped. Links are visited in
    // rising order, so the lowest link number stays with each reference.
    TmqRectMatch* at =
        std::lower_bound(results, end, found, [](const TmqRectMatch& m, int16_t v) { return m.ref_index < v; });
    if (at != end && at->ref_index == found) continue;  // the first record stays
    // Shifting one place past the end stays within ref_count entries, because the index being
    // inserted is not yet in the list.
    std::move_backward(at, end, end + 1);
    *at = TmqRectMatch{static_cast<int16_t>(link), found};
    ++n;
  }
  if (result_count) *result_count = n;
  return 0;
}

int tmq_dal_nearer_first(const TmqMapPoint* v, const TmqMapPoint* p, const TmqMapPoint* q) {
  // Equal distances count as p being nearer. beyond_segment_start relies on this answer for both
  // senses of travel.
  return tmq_geo_Distance(v->x, v->y, p->x, p->y) <= tmq_geo_Distance(v->x, v->y, q->x, q->y) ? 1 : 0;
}

int tmq_dal_find_in_route_segment(const TmqDalRouteSegment* segment, int32_t cell_id, int32_t link, int32_t first,
                                  int16_t* position) {
  if (position) *position = -1;
  if (segment == nullptr || segment->links == nullptr) return 0;
  const int32_t count = tmq_route_segment_links(*segment);
  // A negative start means the beginning. Passing the position behind a known hit finds the next
  // occurrence, which is how tmq_dal_find_link_on_route uses it.
  for (int32_t j = std::max(first, 0); j < count; ++j) {
    const TmqDalRouteLink& l = segment->links[j];
    if (tmq_route_link_number(l) == link && l.cell_id == cell_id) {
      if (position) *position = static_cast<int16_t>(j);
      return 1;
    }
  }
  return 0;
}

namespace {

// Longer road shapes are cut after this many points, and the vehicle is then projected on the part
// that was read.
constexpr int32_t kRouteShapePoints = 256;

// Whether the vehicle, projected on the route link's road shape, lies beyond
// where the next segment starts on it (in the sense of travel d): 1 yes, 0 no,
// -1 when it cannot be told (no position, no shape, no projection).
int beyond_segment_start(const TmqDalRouteService* svc, const TmqDalRouteLink& rl, const TmqDalRouteSegment& next,
                         int32_t d) {
  TmqMapPoint vehicle{};
  // The position callback is optional in the service. The caller treats -1 like 0 and keeps the
  // first occurrence.
  if (svc->get_vehicle_position == nullptr || svc->get_vehicle_position(svc->self, &vehicle) != 0) return -1;
  std::vector<TmqMapPoint> shape(kRouteShapePoints);
  int32_t n = kRouteShapePoints;
  if (tmq_dal_get_link_shape(tmq_route_link_number(rl), rl.cell_id, 12, shape.data(), &n, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr) != 0 ||
      n < 2)
    return -1;
  TmqMapPoint p{};
  int32_t s = -1;
  // s is the index of the vertex the projected point is measured from. It is range-checked because
  // it indexes shape below.
  if (tmq_geo_NearestOnPolyline(n, shape.data(), &vehicle, &p, &s) != 0 || s < 0 || s >= n) return -1;
  const int32_t big_s = next.shape_index;
  const TmqMapPoint& vertex = shape[static_cast<size_t>(s)];
  // With d = 0 travel follows rising vertex numbers. If the next segment starts at index 4, a
  // vehicle at 5 is beyond it. At index 4 the distances from that vertex decide: start 20 away and
  // vehicle 30 away means beyond. For d = 1 both comparisons are reversed.
  if (d == 0) return (s > big_s || (s == big_s && tmq_dal_nearer_first(&vertex, &p, &next.start) == 0)) ? 1 : 0;
  return (s < big_s || (s == big_s && tmq_dal_nearer_first(&vertex, &p, &next.start) == 1)) ? 1 : 0;
}

// The sense E of a higher-level route link at the given link: through the
// link's level-2 parent in the route link's cached expansion. 1 or 0; 2 when
// the parent is not among the references (the first occurrence stands); -1
// when the expansion cannot be had.
int sense_through_expansion(const TmqDalRouteService* svc, const TmqDalRouteLink& rl, int32_t cell_id, int32_t link,
                            const TmqLinkInfo& info, int32_t d) {
  // The cache callback may be absent; that counts as an expansion that cannot be had.
  TmqExpansionCache* cache = svc->get_expansion_cache ? svc->get_expansion_cache(svc->self) : nullptr;
  const TmqExpansionEntry* entry = nullptr;
  if (cache == nullptr ||
      tmq_dal_get_link_expansion(cache, rl.cell_id, tmq_route_link_number(rl), 0, cell_id, link, &entry) != 0 ||
      entry == nullptr)
    return -1;
  const TmqLinkRef* refs = nullptr;
  int32_t count = 0;
  // A level 5 expansion has two stages: sub-entries for level 4 links, each with its own
  // references. Only the sub-entry of this link's level 4 parent is searched. For a level 4 route
  // link the references hang directly on the entry.
  if (tmq_route_link_level(rl) == 5) {
    int32_t subs = 0;
    const TmqExpansionSubEntry* sub = tmq_dal_expansion_subs(cache, entry, &subs);
    const int32_t cell4 = tmq_dal_cell_at_level(4, cell_id);
    for (int32_t i = 0; sub != nullptr && i < subs && refs == nullptr; ++i)
      if (sub[i].ref.cell_id == cell4 && tmq_link_ref_link(sub[i].ref) == info.level4_id)
        refs = tmq_dal_expansion_sub_refs(cache, &sub[i], &count);
  } else {
    refs = tmq_dal_expansion_refs(cache, entry, &count);
  }
  const int32_t cell2 = tmq_dal_cell_at_level(2, cell_id);
  // If no sub-entry matched, refs is still null, the loop does not run and the result is 2, not
  // -1.
  for (int32_t i = 0; refs != nullptr && i < count; ++i) {
    if (refs[i].cell_id != cell2 || tmq_link_ref_link(refs[i]) != info.level2_id) continue;
    // The sense is turned up to twice: once if link and parent are not connected in the same
    // sense, once if the reference has direction 0. With d = 1, no such connection gives 0, and a
    // reference direction of 0 turns it back to 1.
    int32_t e = tmq_dal_links_connected(cell_id, link, cell2, info.level2_id) == 1 ? d : 1 - d;
    if (tmq_link_ref_direction(refs[i]) == 0) e = 1 - e;
    return e;
  }
  return 2;
}

}  // namespace

int tmq_dal_find_link_on_route(int32_t cell_id, int32_t link, int32_t direction, int16_t* segment,
                               int16_t* position) {
  if (segment) *segment = -1;
  if (position) *position = -1;
  const TmqDalRouteService* svc = tmq_dal_route_service();
  const TmqDalRouteSegment* segs = nullptr;
  // Without a route callback, or with an empty route, the answer is -1, the same as for a link
  // that is not on the route.
  const int32_t seg_count = svc->get_route != nullptr ? svc->get_route(svc->self, &segs) : 0;
  if (seg_count <= 0 || segs == nullptr) return -1;
  TmqLinkInfo info{};
  // The link record supplies the parent numbers that coarser route links are compared with. Its
  // failure status is passed on unchanged.
  const int rc = tmq_dal_read_link(link, cell_id, &info, 0, nullptr, nullptr);
  if (rc != 0) return rc;
  const int32_t containing[3] = {tmq_dal_cell_at_level(2, cell_id), tmq_dal_cell_at_level(4, cell_id),
                                 tmq_dal_cell_at_level(5, cell_id)};
  // Direction 1 becomes sense 0 and any other value sense 1, the numbering that the route link
  // directions are compared with below.
  const int32_t d = direction == 1 ? 0 : 1;
  for (int32_t i = 0; i < seg_count; ++i) {
    const TmqDalRouteSegment& sg = segs[i];
    if (tmq_route_segment_skipped(sg) || sg.links == nullptr) continue;
    const int32_t count = tmq_route_segment_links(sg);
    for (int32_t j = 0; j < count; ++j) {
      const TmqDalRouteLink& rl = sg.links[j];
      const int32_t l = tmq_route_link_number(rl), level = tmq_route_link_level(rl);
      // Coarser route links match through the parent number plus the containing cell. One coarse
      // route link can therefore match many different links.
      const bool match = (level == 1 && l == link && rl.cell_id == cell_id) ||
                         (level == 2 && l == info.level2_id && rl.cell_id == containing[0]) ||
                         (level == 4 && l == info.level4_id && rl.cell_id == containing[1]) ||
                         (level == 5 && l == info.level5_id && rl.cell_id == containing[2]);
      if (!match) continue;
      // The first occurrence is written at once, so the later returns of 0 leave it standing
      // unless a later one is chosen.
      if (segment) *segment = static_cast<int16_t>(i);
      if (position) *position = static_cast<int16_t>(j);
      // A later occurrence of the same route link: later in this segment, or
      // as the first link of the next one.
      int16_t later_seg = -1, later_pos = -1;
      // The rest of this segment is searched first; only if that finds nothing is the first link
      // of the next segment compared. Occurrences farther along the route are not considered.
      if (tmq_dal_find_in_route_segment(&sg, rl.cell_id, l, j + 1, &later_pos) == 1) {
        later_seg = static_cast<int16_t>(i);
      } else if (i + 1 < seg_count && segs[i + 1].links != nullptr && tmq_route_segment_links(segs[i + 1]) > 0 &&
                 tmq_route_link_number(segs[i + 1].links[0]) == l && segs[i + 1].links[0].cell_id == rl.cell_id) {
        later_seg = static_cast<int16_t>(i + 1);
        later_pos = 0;
      }
      // With a single occurrence the direction of travel is not checked, and the link counts as
      // found even if the route runs the other way.
      if (later_seg < 0) return 0;
      bool take_later = false;
      // Where one segment ends and the next begins on the same fine link, the direction may not
      // tell the two apart, so the vehicle's position decides. An unknown position keeps the first
      // occurrence.
      if (later_seg != i && level <= 2) {
        take_later = beyond_segment_start(svc, rl, segs[later_seg], d) == 1;
      } else {
        // e is the direction the route link should have if it is travelled as the link is. Level 1
        // uses d as it stands, level 2 turns it when the two links do not run in the same sense,
        // and levels 4 and 5 go through the expansion.
        int32_t e = d;
        if (level == 2) {
          e = tmq_dal_links_connected(cell_id, link, rl.cell_id, l) == 1 ? d : 1 - d;
        } else if (level == 4 || level == 5) {
          e = sense_through_expansion(svc, rl, cell_id, link, info, d);
          if (e < 0) {
            // The first occurrence was already written, so it is taken back before reporting
            // failure.
            if (segment) *segment = -1;
            if (position) *position = -1;
            return -1;
          }
          // If the level 2 parent is not in the expansion, the senses cannot be compared and the
          // first occurrence stays.
          if (e == 2) return 0;
        }
        // The later occurrence is taken when the first one runs the other way. With d = 0 on level
        // 1, a first route link of direction 1 gives way to the later one. The later one's own
        // direction is not tested.
        take_later = tmq_route_link_direction(rl) != e;
      }
      if (take_later) {
        if (segment) *segment = later_seg;
        if (position) *position = later_pos;
      }
      return 0;
    }
  }
  return -1;
}

namespace {

// The box of a road record in map units.
void record_box(const TmqDalCell* c, const uint8_t* rec, int32_t b[4]) {
  tmq_dal_decode_point(c, road_rec::box_min_x(rec), road_rec::box_min_y(rec), &b[0], &b[1]);
  tmq_dal_decode_point(c, road_rec::box_max_x(rec), road_rec::box_max_y(rec), &b[2], &b[3]);
}

bool record_in_rect(const TmqDalCell* c, const uint8_t* rec, const int32_t r[4]) {
  // Roads of class 1 are left out of both rectangle searches, before their box is decoded.
  if (road_rec::road_class(rec) == 1) return false;
  int32_t b[4];
  record_box(c, rec, b);
  return boxes_overlap(b[0], b[1], b[2], b[3], std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]),
                       std::max(r[1], r[3]));
}

// Whether one of the node's node-link entries names the link.
bool node_names_link(const TmqRoadCell& rc, int32_t node, int32_t link) {
  TmqNodeRec n;
  // Node 0 or less names no link. tmq_dal_collect_links_in_rect uses this by passing 0 for cells
  // other than the current one.
  if (node <= 0 || !tmq_dal_node_rec(&rc, node, &n)) return false;
  const int32_t first = tmq_node_first_link(n);
  for (int32_t i = first; i < first + tmq_node_link_count(n); ++i) {
    TmqNodeLink e;
    if (tmq_dal_node_link(&rc, i, &e) && e.link == link) return true;
  }
  return false;
}

// Resolves a border node of the link into the neighbour fields; false when it
// cannot be resolved.
bool resolve_end(const TmqRoadCell& rc, int32_t node, int16_t* nb_node, int32_t* nb_cell, uint32_t bit,
                 uint32_t* flags) {
  TmqNodeRec n;
  if (!tmq_dal_node_rec(&rc, node, &n)) return false;
  // A node inside the cell needs no neighbour. It counts as resolved, and the neighbour fields and
  // flags stay as they are.
  if (!tmq_node_on_border(n)) return true;
  int32_t cell = -1, other = 0;
  // The neighbour fields and the flag bit are set only after a full result, so they are never
  // partly filled.
  if (!tmq_dal_resolve_border(&rc, tmq_node_side(n), node, true, &cell, &other) || cell < 0 || other <= 0) return false;
  *nb_node = static_cast<int16_t>(other);
  *nb_cell = cell;
  *flags |= bit;
  return true;
}

}  // namespace

int32_t tmq_dal_collect_links_in_rect(const int32_t rect[4], const TmqCurrentLink* current, const int32_t* cells,
                                      int32_t cell_count, TmqLinkAhead* results, int32_t capacity) {
  if (rect == nullptr || current == nullptr || cells == nullptr || results == nullptr) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < cell_count && n < capacity; ++i) {
    TmqDalHeldCell f;
    // A cell that cannot be fetched ends the whole search, not just this cell's turn. The links
    // gathered so far are still returned.
    if (f.get(cells[i], 6) != 0) break;
    TmqRoadCell rc;
    if (!tmq_dal_road_cell(&f.cell, &rc)) break;
    const bool own = cells[i] == current->object.cell_id;
    if (own && rc.nodes == nullptr) break;
    // The current node number has a meaning only in its own cell. Elsewhere 0 is used, so every
    // link collected from another cell is marked detached.
    const int32_t node = own ? current->object.node : 0;
    for (int32_t link = 1; link <= rc.link_count && n < capacity; ++link) {
      const uint8_t* rec = tmq_dal_road_record(&rc, link);
      TmqLinkTopo t;
      // The rectangle test comes before the topology is read, so links outside cost little.
      if (rec == nullptr || !record_in_rect(&f.cell, rec, rect) || !tmq_dal_link_topo(&rc, link, &t)) continue;
      TmqLinkAhead e{};
      e.cell_id = cells[i];
      e.link = static_cast<int16_t>(link);
      // Bits 0 to 2 of word 0 move to flag bits 8 to 10, and bits 0 to 3 of word 1 to flag bits 14
      // to 17. Values 5 and 3 give 0x500 and 0xC000. Without a net entry these bits stay 0.
      if (const uint8_t* net = tmq_dal_link_net(&rc, link))
        e.flags |= ((net_entry::word(net, 0) & 7u) << 8) | ((net_entry::word(net, 1) & 0xFu) << 14);
      e.start_node = t.start_node;
      e.end_node = t.end_node;
      // A link with a border node that cannot be resolved is dropped, even if its other end is
      // fine.
      if (!resolve_end(rc, t.start_node, &e.start_neighbour_node, &e.start_neighbour_cell, kTmqAheadStartAcross,
                       &e.flags) ||
          !resolve_end(rc, t.end_node, &e.end_neighbour_node, &e.end_neighbour_cell, kTmqAheadEndAcross, &e.flags))
        continue;
      // The link is kept either way; the flag only tells that it does not start or end at the
      // current node.
      if (!node_names_link(rc, node, link)) e.flags |= kTmqAheadDetached;
      results[n++] = e;
    }
  }
  return n;
}

int32_t tmq_dal_collect_adjacent_links(const int32_t rect[4], const int32_t* cells, int32_t cell_count,
                                       const TmqLinkAhead* ahead, int32_t ahead_count, TmqLinkAhead* results,
                                       int32_t capacity) {
  if (rect == nullptr || cells == nullptr || ahead == nullptr || results == nullptr) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < cell_count && n < capacity; ++i) {
    // The cell is fetched only if the caller's list holds an inner link in it. The entries of
    // ahead must already carry that flag.
    bool inner_here = false;
    for (int32_t k = 0; k < ahead_count && !inner_here; ++k)
      inner_here = ahead[k].cell_id == cells[i] && (ahead[k].flags & kTmqAheadInner);
    if (!inner_here) continue;
    TmqDalHeldCell f;
    if (f.get(cells[i], 6) != 0) break;
    TmqRoadCell rc;
    if (!tmq_dal_road_cell(&f.cell, &rc)) break;
    for (int32_t link = 1; link <= rc.link_count && n < capacity; ++link) {
      const uint8_t* rec = tmq_dal_road_record(&rc, link);
      if (rec == nullptr || !record_in_rect(&f.cell, rec, rect)) continue;
      // A link is added once for each inner link whose far node names it, so it can appear more
      // than once: touching the far nodes of two inner links gives two equal entries.
      for (int32_t k = 0; k < ahead_count && n < capacity; ++k) {
        const TmqLinkAhead& a = ahead[k];
        if (a.cell_id != cells[i] || !(a.flags & kTmqAheadInner)) continue;
        // The far node is where travel leaves the inner link: its end node, or its start node when
        // it is travelled against its direction.
        const int32_t far = (a.flags & kTmqAheadAgainst) ? a.start_node : a.end_node;
        if (!node_names_link(rc, far, link)) continue;
        // Only the cell and the link number are filled in. Nodes, neighbours and flags stay zero,
        // unlike in the entries of tmq_dal_collect_links_in_rect.
        TmqLinkAhead e{};
        e.cell_id = cells[i];
        e.link = static_cast<int16_t>(link);
        results[n++] = e;
      }
    }
  }
  return n;
}

int32_t tmq_dal_get_shape_ahead(const int32_t rect[4], const TmqCurrentLink* current, const int32_t* cells,
                                int32_t cell_count, const TmqLinkAhead* ahead, int32_t ahead_count,
                                TmqLinkAhead* results, int32_t capacity) {
  if (current == nullptr) return 0;
  // ahead is used only when the current link is a junction; otherwise the list is built from the
  // rectangle and the current node alone. The chosen function checks the pointers it needs and
  // returns 0 if one is null.
  return tmq_current_link_is_junction(*current)
             ? tmq_dal_collect_adjacent_links(rect, cells, cell_count, ahead, ahead_count, results, capacity)
             : tmq_dal_collect_links_in_rect(rect, current, cells, cell_count, results, capacity);
}
