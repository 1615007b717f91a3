// The current link, the point before the next guidance object and the links
// ahead, read from guidance's route ring through its service record.
#include "dal/road_network/links_ahead.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "dal/data_path/held_cell.h"
#include "dal/road_network/link_records.h"
#include "util/geodesy.h"

namespace {

// Limit for each direction of the route list. The sum is tested before an entry is read, so the
// entry that crosses the limit is still listed: lengths 300, 150 and 100 give sums 300, 450 and
// 550, and all three are taken.
constexpr int32_t kAheadMetres = 500;
constexpr int32_t kShapePoints = 512;

int no_object(void*) { return 0; }
int no_next(void*, TmqDalGuideObject*) { return -1; }
int32_t no_ring(void*) { return 0; }
int no_entry(void*, int32_t, TmqDalRingEntry*) { return -1; }
int no_position(void*, TmqMapPoint*) { return -1; }

// Used while no service is set. It reports no object and an empty ring, so the queries fail by
// their normal paths and callers of tmq_dal_guide_service need no null check.
const TmqDalGuideService kNoGuidance{nullptr, no_object, no_next, no_ring, no_entry, no_position};
// Holds only the pointer. The service is neither copied nor owned here, so it must outlive its
// last use by a query.
std::atomic<const TmqDalGuideService*> g_service{nullptr};

// Reads the service pointer once, when constructed, so later calls through the same Guide keep to
// one service even if another is set meanwhile. A null ring or object callback counts as an empty
// ring or a failed read.
struct Guide {
  const TmqDalGuideService* s = tmq_dal_guide_service();
  int32_t count() const { return s->ring_count ? s->ring_count(s->self) : 0; }
  bool entry(int32_t i, TmqDalRingEntry* e) const { return s->ring_entry && s->ring_entry(s->self, i, e) == 0; }
  bool object(TmqDalGuideObject* o) const { return s->next_object && s->next_object(s->self, o) == 0; }
  // The ring index of (cell, link, sense), or -1.
  int32_t find(int32_t cell, int32_t link, int against) const {
    // The lowest index wins when the route uses a link twice in the same sense. Entries that
    // cannot be read are skipped, not taken as the end of the ring. Both senses are reduced to
    // true or false, so differing nonzero values still match.
    const int32_t n = count();
    for (int32_t i = 0; i < n; ++i) {
      TmqDalRingEntry e;
      if (entry(i, &e) && e.cell_id == cell && e.link == link && (e.against != 0) == (against != 0)) return i;
    }
    return -1;
  }
};

bool read_link(int32_t cell, int32_t link, TmqLinkInfo* info) {
  return tmq_dal_read_link(link, cell, info, 0, nullptr, nullptr) == 0;
}

// A list entry of a ring entry: cell, link, sense and the network copies, and
// the link's end nodes; false when the link cannot be read.
bool ahead_of(const TmqDalRingEntry& e, TmqLinkAhead* out, TmqMapRect* box) {
  // The link is read before anything is written, so a false return leaves out and box as they
  // were.
  TmqLinkInfo li;
  if (!read_link(e.cell_id, e.link, &li)) return false;
  std::memset(out, 0, sizeof *out);
  // The attribute goes to bits 8 to 10 and the class to bits 14 to 17; the masks keep larger
  // values out of neighbouring bits. Attribute 5 and class 3 give 0x500 | 0xC000 = 0xC500.
  out->flags = (e.against ? kTmqAheadAgainst : 0u) | ((static_cast<uint32_t>(e.attribute) & 7u) << 8) |
               ((static_cast<uint32_t>(e.class_value) & 0xFu) << 14);
  out->link = e.link;
  out->cell_id = e.cell_id;
  out->start_node = li.start_node;
  out->end_node = li.end_node;
  out->value_a = e.value_a;
  if (box != nullptr) *box = li.box;
  return true;
}

// Only the sense bit of the flags is compared, so entries that differ in attribute, class or the
// inner mark still count as the same link.
bool same(const TmqLinkAhead& a, const TmqLinkAhead& b) {
  return a.cell_id == b.cell_id && a.link == b.link && ((a.flags ^ b.flags) & kTmqAheadAgainst) == 0;
}

// The corners of r may come in either order, and boxes that only touch at an edge overlap.
bool overlaps(const TmqMapRect& b, const int32_t r[4]) {
  const int32_t x0 = std::min(r[0], r[2]), x1 = std::max(r[0], r[2]), y0 = std::min(r[1], r[3]),
                y1 = std::max(r[1], r[3]);
  return b.xmin <= x1 && b.xmax >= x0 && b.ymin <= y1 && b.ymax >= y0;
}

int32_t copy_out(const std::vector<TmqLinkAhead>& list, TmqLinkAhead* results, int32_t capacity) {
  const int32_t n = std::min<int32_t>(static_cast<int32_t>(list.size()), capacity);
  std::copy(list.begin(), list.begin() + n, results);
  return n;
}

// Degrees 0..359 of a heading in 1/64 degree, turned by 180.
int16_t arrival_heading(int16_t heading64) {
  // The second addition of 360 brings negative remainders into range: -12800 is -200 degrees,
  // turned to -20, and comes out as 340. 17280 is 270 degrees and comes out as 90.
  const int32_t deg = heading64 / 64;
  return static_cast<int16_t>(((deg + 180) % 360 + 360) % 360);
}

// The record is built in a local and copied out only when every step has succeeded, so a failure
// leaves *out unchanged. The object's link must also be in the ring with the same sense.
int current_from_route(TmqCurrentLink* out) {
  const Guide g;
  TmqDalGuideObject o;
  if (!g.object(&o)) return -1;
  TmqLinkInfo li;
  if (!read_link(o.cell_id, o.link, &li)) return -1;
  const int32_t r = g.find(o.cell_id, o.link, o.against);
  TmqDalRingEntry e;
  if (r < 0 || !g.entry(r, &e)) return -1;
  TmqDalHeldCell f;
  TmqRoadCell rc;
  TmqLinkTopo topo;
  if (f.get(o.cell_id, 6) != 0 || !tmq_dal_road_cell(&f.cell, &rc) || !tmq_dal_link_topo(&rc, o.link, &topo))
    return -1;
  TmqCurrentLink rec;
  std::memset(&rec, 0, sizeof rec);
  rec.value_a = e.value_a;
  rec.value_b = static_cast<int16_t>(e.flag_word >> 1);
  // The object lies at the link's far end in the sense of travel.
  rec.object.node = o.against ? li.start_node : li.end_node;
  rec.object.heading = arrival_heading(o.against ? topo.start_heading : topo.end_heading);
  rec.object.link = o.link;
  rec.object.x = o.x;
  rec.object.y = o.y;
  rec.object.cell_id = o.cell_id;
  // Needs the cell, link and node set above, from which it finds the ring entry again. It fills in
  // the distance and the point.
  if (tmq_dal_point_behind_object(&rec, 100) != 0) return -1;
  *out = rec;
  return 0;
}

// Works from the two ring entries the object names, not from the object's own link.
int current_from_junction(TmqCurrentLink* out) {
  const Guide g;
  TmqDalGuideObject o{};
  TmqDalRingEntry in, away;
  TmqLinkInfo a, b;
  if (!g.object(&o) || !g.entry(o.entry_ring, &in) || !g.entry(o.exit_ring, &away) ||
      !read_link(in.cell_id, in.link, &a) || !read_link(away.cell_id, away.link, &b))
    return -1;
  TmqCurrentLink rec;
  std::memset(&rec, 0, sizeof rec);
  rec.flags = 1;
  rec.value_a = in.value_a;
  rec.value_b = static_cast<int16_t>(in.flag_word >> 1);
  rec.junction.direction = in.against ? 1 : 0;
  // Both nodes are the ends at which travel leaves their links. tmq_dal_links_ahead_on_road gets
  // the sense of the entry link back by comparing entry_node with the link's start node.
  rec.junction.entry_node = in.against ? a.start_node : a.end_node;
  rec.junction.exit_node = away.against ? b.start_node : b.end_node;
  rec.junction.entry_link = in.link;
  rec.junction.exit_link = away.link;
  rec.junction.entry_cell = in.cell_id;
  rec.junction.exit_cell = away.cell_id;
  *out = rec;
  return 0;
}

}  // namespace

// Null brings back the empty service.
void tmq_dal_set_guide_service(const TmqDalGuideService* service) { g_service.store(service); }

const TmqDalGuideService* tmq_dal_guide_service() {
  const TmqDalGuideService* s = g_service.load();
  return s != nullptr ? s : &kNoGuidance;
}

// An object ahead takes precedence over a junction, and if reading it fails the junction is not
// tried instead.
int tmq_dal_get_current_link(TmqCurrentLink* out) {
  if (out == nullptr) return -1;
  const Guide g;
  const int in_range = g.s->next_object_in_range ? g.s->next_object_in_range(g.s->self) : 0;
  if (in_range & kTmqGuideObjectAhead) return current_from_route(out);
  if (in_range & kTmqGuideJunction) return current_from_junction(out);
  return -1;
}

// Finds the point d metres before the object, measured back along the ring. With d below 1 the
// record is left untouched and the result is 0.
int tmq_dal_point_behind_object(TmqCurrentLink* rec, int32_t d) {
  if (rec == nullptr) return -1;
  if (d < 1) return 0;
  const Guide g;
  TmqDalGuideObject o;
  if (!g.object(&o)) return -1;
  rec->object.distance = o.distance;
  // The vehicle is already within d of the object, so its own position serves as the point.
  if (o.distance <= d) {
    TmqMapPoint v;
    if (g.s->vehicle_position == nullptr || g.s->vehicle_position(g.s->self, &v) != 0) return -1;
    rec->object.point_x = v.x, rec->object.point_y = v.y;
    return 0;
  }
  TmqLinkInfo li;
  if (!read_link(rec->object.cell_id, rec->object.link, &li)) return -1;
  // The node is the end where travel leaves the link, so a match with the start node means travel
  // against the link.
  int32_t r = g.find(rec->object.cell_id, rec->object.link, rec->object.node == li.start_node ? 1 : 0);
  if (r < 0) return -1;
  // The ring entry whose link holds the point, and the metres passed before it.
  int32_t sum = 0;
  TmqDalRingEntry e;
  // Lower ring indexes lie earlier on the route. With d = 100 and lengths 60 and 70 the walk stops
  // at the second entry with sum = 60, leaving 40 metres to go inside it. If the ring ends first,
  // the result is 0 and the point keeps its earlier value.
  for (;; --r) {
    if (r < 0 || !g.entry(r, &e)) return 0;
    if (sum + tmq_ring_length(e) >= d) break;
    sum += tmq_ring_length(e);
  }
  std::vector<TmqMapPoint> pts(kShapePoints);
  int32_t n = kShapePoints;
  if (tmq_dal_get_link_shape(e.link, e.cell_id, 6, pts.data(), &n, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr) != 0 ||
      n <= 0)
    return -1;
  pts.resize(static_cast<size_t>(n));
  if (!e.against) std::reverse(pts.begin(), pts.end());  // walk against the sense of travel
  if (sum + tmq_ring_left(e) == d) {
    rec->object.point_x = pts.back().x, rec->object.point_y = pts.back().y;
    return 0;
  }
  for (size_t i = 1; i < pts.size(); ++i) {
    const TmqMapPoint &a = pts[i - 1], &b = pts[i];
    // Rounded to whole metres, so the steps need not add up to the ring's length for the link.
    const int32_t step = static_cast<int32_t>(tmq_geo_MapDistance(a.x, a.y, b.x, b.y) + 0.5);
    if (sum + step < d) {
      sum += step;
      continue;
    }
    if (sum + step == d || step <= 0) {
      rec->object.point_x = b.x, rec->object.point_y = b.y;
    } else {
      // Interpolates by the metres left: from x 1000 to 1200 over a step of 50, with d = 100 and
      // sum = 80, it gives 1000 + 200 * 20 / 50 = 1080. The product is taken in 64 bits so that it
      // cannot overflow.
      rec->object.point_x = a.x + static_cast<int32_t>(int64_t{b.x - a.x} * (d - sum) / step);
      rec->object.point_y = a.y + static_cast<int32_t>(int64_t{b.y - a.y} * (d - sum) / step);
    }
    return 0;
  }
  // The rounded steps fell short of d, so the end where travel enters the link is used.
  rec->object.point_x = pts.back().x, rec->object.point_y = pts.back().y;
  return 0;
}

// Lists the links in order of travel: back from the current link first, each put at the front,
// then forward. Both walks share the capacity, so the backward one can use it up.
int32_t tmq_dal_links_ahead_on_route(const TmqCurrentLink* current, TmqLinkAhead* results, int32_t capacity) {
  if (current == nullptr || results == nullptr || capacity <= 0 || tmq_current_link_is_junction(*current)) return 0;
  TmqLinkInfo li;
  if (!read_link(current->object.cell_id, current->object.link, &li)) return 0;
  const Guide g;
  const int32_t r = g.find(current->object.cell_id, current->object.link, current->object.node == li.start_node);
  if (r < 0) return 0;
  std::vector<TmqLinkAhead> list;
  int32_t sum = 0;
  for (int32_t i = r; i >= 0 && sum < kAheadMetres && static_cast<int32_t>(list.size()) < capacity; --i) {
    TmqDalRingEntry e;
    TmqLinkAhead a;
    if (!g.entry(i, &e) || !ahead_of(e, &a, nullptr)) break;
    sum += tmq_ring_length(e);
    // Neighbouring entries for the same link and sense are listed once, but their lengths have
    // already been added to the sum.
    if (!list.empty() && same(list.front(), a)) continue;
    list.insert(list.begin(), a);
  }
  // The forward walk gets a full limit of its own; the current link counted only towards the
  // backward one.
  sum = 0;
  const int32_t count = g.count();
  for (int32_t i = r + 1; i < count && sum < kAheadMetres && static_cast<int32_t>(list.size()) < capacity; ++i) {
    TmqDalRingEntry e;
    TmqLinkAhead a;
    if (!g.entry(i, &e) || !ahead_of(e, &a, nullptr)) break;
    sum += tmq_ring_length(e);
    if (!list.empty() && same(list.back(), a)) continue;
    list.push_back(a);
  }
  return copy_out(list, results, capacity);
}

int32_t tmq_dal_links_ahead_on_road(const int32_t rect[4], const TmqCurrentLink* current, TmqLinkAhead* results,
                                    int32_t capacity) {
  if (rect == nullptr || current == nullptr || results == nullptr || capacity <= 0 ||
      !tmq_current_link_is_junction(*current))
    return 0;
  const auto& j = current->junction;
  TmqLinkInfo li;
  if (!read_link(j.entry_cell, j.entry_link, &li)) return 0;
  const Guide g;
  const int32_t r = g.find(j.entry_cell, j.entry_link, j.entry_node == li.start_node);
  if (r < 0) return 0;
  std::vector<TmqLinkAhead> list;
  // Here the rectangle bounds the walk instead of a distance: it ends at the first link whose box
  // misses it, even if the route enters it again later.
  for (int32_t i = r; i >= 0; --i) {
    TmqDalRingEntry e;
    TmqLinkAhead a;
    TmqMapRect box;
    if (!g.entry(i, &e) || !ahead_of(e, &a, &box) || !overlaps(box, rect)) break;
    list.insert(list.begin(), a);
    if (static_cast<int32_t>(list.size()) == capacity) return copy_out(list, results, capacity);
  }
  const size_t back = list.size();
  // Leaves the first entry and the entry link unmarked: with five entries, 1, 2 and 3 are marked;
  // with three, none.
  if (back > 3)
    for (size_t k = 1; k + 1 < back; ++k) list[k].flags |= kTmqAheadInner;
  const int32_t count = g.count();
  for (int32_t i = r + 1; i < count; ++i) {
    TmqDalRingEntry e;
    TmqLinkAhead a;
    TmqMapRect box;
    if (!g.entry(i, &e) || !ahead_of(e, &a, &box) || !overlaps(box, rect)) break;
    list.push_back(a);
    if (static_cast<int32_t>(list.size()) == capacity) return copy_out(list, results, capacity);
  }
  const size_t forward = list.size() - back;
  for (size_t k = back; k < list.size(); ++k) list[k].flags |= kTmqAheadInner;
  const bool same_link = j.entry_cell == j.exit_cell && j.entry_link == j.exit_link;
  // When the route leaves by the link it came in on, the last forward entry loses its mark again:
  // with back = 2 and forward = 3, entries 2 and 3 stay marked and 4 does not.
  if (same_link && forward >= 2) list.back().flags &= ~kTmqAheadInner;
  return copy_out(list, results, capacity);
}

// The rectangle matters only for a junction record and may be null for the route form.
int32_t tmq_dal_get_links_ahead(const int32_t rect[4], const TmqCurrentLink* current, TmqLinkAhead* results,
                                int32_t capacity) {
  if (current == nullptr) return 0;
  return tmq_current_link_is_junction(*current) ? tmq_dal_links_ahead_on_road(rect, current, results, capacity)
                                                : tmq_dal_links_ahead_on_route(current, results, capacity);
}
