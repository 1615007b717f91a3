// Building road stretches.
#include "guide/road_stretch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dal/data_path.h"
#include "dal/road_network.h"
#include "guide/link_info.h"
#include "guide/route_ring.h"
#include "util/polyline.h"

namespace {

// The kinds whose stretch takes the kind of a merged link.
bool in_k(int kind) {
  switch (kind) {
    case 0:
    case 3:
    case 4:
    case 5:
    case 9:
    case 11:
    case 12:
    case 13:
    case 14:
      return true;
    default:
      return false;
  }
}

// Headings come in 1/64 degree; the division keeps tenths first and then rounds. Raw 5800 gives
// 906 tenths, plus 5 makes 911, so 91 degrees.
int16_t whole_degrees(int16_t raw64) { return static_cast<int16_t>((raw64 * 10 / 64 + 5) / 10); }

// Wraps a difference into -179..180, so its absolute value is the size of the shorter turn: 350
// becomes -10 and -190 becomes 170.
int32_t signed_angle(int32_t a) {
  a = ((a % 360) + 360) % 360;
  return a > 180 ? a - 360 : a;
}

// One link as the stretch reads it from its road cell.
struct Raw {
  uint32_t w0 = 0, w1 = 0, w2 = 0, topoFlags = 0, recordFlags = 0;
  TmqLinkTopo topo{};
  int16_t extra1 = 0, extra2 = 0;
  int32_t attr = 0;
  int kind() const { return static_cast<int>(w1 & 0xF); }
  int32_t length() const { return static_cast<int32_t>((w1 >> 5) & 0x7FFFF); }
  uint32_t speed() const {
    const uint32_t v = w1 >> 24;
    return v == 0 ? 60 : v;
  }
  bool level4() const { return ((w1 >> 4) & 1) != 0; }
  int link_class() const { return static_cast<int>((w0 >> 6) & 0xF); }
  int level() const { return level4() ? 4 : tmq_gd_LevelBySpeed(static_cast<int32_t>(speed())); }
  bool has_text() const { return ((topoFlags >> 12) & 1) != 0; }
};

// Fails only without a network entry or topology; a missing road record just leaves recordFlags at
// zero.
bool read_raw(const TmqDalCell& cell, const TmqRoadCell& r, int32_t cellId, int32_t link, Raw* out) {
  const uint8_t* net = tmq_dal_link_net(&r, link);
  if (net == nullptr || !tmq_dal_link_topo(&r, link, &out->topo)) return false;
  out->w0 = net_entry::word0(net), out->w1 = net_entry::word1(net), out->w2 = net_entry::word2(net);
  out->topoFlags = out->topo.flags;
  const int32_t pos = tmq_gd_LinkRecordIndex(&r, link);
  if (pos > 0)
    if (const uint8_t* rec = tmq_dal_road_record(&r, link)) out->recordFlags = road_rec::flags(rec);
  tmq_dal_get_link_extra(&cell, link, &out->extra1, &out->extra2);
  // A negative answer is raised to zero because the stretch keeps ten bits of it: -1 would be
  // packed as 1023 and look like a real value.
  out->attr = std::max(0, tmq_dal_get_link_attr(cellId, link));
  return true;
}

uint32_t s0_of(const Raw& l) {
  return (static_cast<uint32_t>(l.link_class()) << 16) | ((l.w2 & 3) << 20) | (((l.recordFlags >> 20) & 3) << 22) |
         ((l.topoFlags & 0xF) << 24) | (((l.topoFlags >> 8) & 0xF) << 28);
}

void set_kind(TmqRoadStretch* s, int kind) { s->s1 = (s->s1 & ~0xFu) | (static_cast<uint32_t>(kind) & 0xF); }

// The kind rule of a merged link.
void merge_kind(TmqRoadStretch* s, int candidate) {
  // Once the stretch has a kind outside in_k it keeps it. Starting at 4, links of kind 0, 1 and 4
  // give 0, then 1, then still 1.
  const int k = stretch::kind(*s);
  if ((in_k(k) && !in_k(candidate)) || (k == 4 && candidate != 4)) set_kind(s, candidate);
}

// The masks spare the one-way code, the direction bit, the level-4 mark and the link attribute
// value, so tmq_gd_IsPassable still judges the link at the junction. sub is the link's index in
// subs.
void take_attributes(TmqRoadStretch* s, const Raw& l, int sub) {
  // Link class and the record and topology flags come from the longest link.
  s->s0 = (s->s0 & ~(0xFu << 16) & ~(0x3FFu << 22)) | (s0_of(l) & ((0xFu << 16) | (0x3FFu << 22)));
  merge_kind(s, l.kind());
  s->s1 = (s->s1 & ~(0xFFu << 23)) | (l.speed() << 23);
  s->s2 = (s->s2 & ~(7u | (7u << 6) | (0x3Fu << 9))) | ((l.w0 >> 14) & 7) | ((l.w0 & 7) << 6) |
          ((static_cast<uint32_t>(sub) & 0x3F) << 9);
}

// Headings stay in the link's digitised order and the direction goes into bit 31, so readers must
// swap the two ends for a link driven against it.
TmqStretchLink sub_of(uint32_t cellId, int32_t link, const Raw& l, int against) {
  return TmqStretchLink{cellId,
                        static_cast<uint32_t>(link & 0xFFFF) | ((static_cast<uint32_t>(l.length()) & 0x7FFF) << 16) |
                            (static_cast<uint32_t>(against & 1) << 31),
                        whole_degrees(l.topo.start_heading), whole_degrees(l.topo.end_heading)};
}

// The heading at a sub-link's far end in travel direction (pointing back).
int32_t far_heading(const TmqStretchLink& s) { return tmq_gd_SubAgainst(s) ? s.startHeading : s.endHeading; }

// Turns by the share t / total, the shorter way round. From 350 to 10 with 30 of 60 m gives 350 +
// 10 = 360, returned as 0. total must not be zero.
int32_t toward(int32_t from, int32_t to, int32_t t, int32_t total) {
  const int32_t d = signed_angle(to - from);
  return ((from + d * t / total) % 360 + 360) % 360;
}

// Overall headings in the first link's digitised sense.
void overall_headings(TmqRoadStretch* s) {
  if (s->subCount <= 1) return;
  const TmqStretchLink& first = s->subs[0];
  const bool forwards = tmq_gd_SubAgainst(first) == 0;
  int32_t near = first.startHeading, far = first.endHeading;
  if (!forwards) std::swap(near, far);  // near: the junction's side
  int32_t total = tmq_gd_SubLength(first);
  int i = 1;
  // Consecutive sub-links in one cell form a run, with the near heading of its first link and the
  // far heading of its last.
  for (; i < s->subCount && s->subs[i].cellId == first.cellId; ++i) {
    far = far_heading(s->subs[i]);
    total += tmq_gd_SubLength(s->subs[i]);
  }
  // Each further run is blended in by length. A far heading of 80 after 40 m and a run of 20 m
  // ending at 110 give 80 + 30 * 20 / 60 = 90.
  while (i < s->subCount) {
    const TmqStretchLink& r0 = s->subs[i];
    int32_t run_near = r0.startHeading, run_far = r0.endHeading;
    if (tmq_gd_SubAgainst(r0)) std::swap(run_near, run_far);
    int32_t t = tmq_gd_SubLength(r0);
    int j = i + 1;
    for (; j < s->subCount && s->subs[j].cellId == r0.cellId; ++j) {
      run_far = far_heading(s->subs[j]);
      t += tmq_gd_SubLength(s->subs[j]);
    }
    // Links of zero length would otherwise make toward divide by zero.
    if (total + t > 0) {
      near = toward(near, run_near, t, total + t);
      far = toward(far, run_far, t, total + t);
    }
    total += t;
    i = j;
  }
  // Put back into the first link's digitised order, because stretch::heading picks the end by the
  // first link's direction.
  s->startHeading = static_cast<int16_t>(forwards ? near : far);
  s->endHeading = static_cast<int16_t>(forwards ? far : near);
}

}  // namespace

// Fills the stretch from the first link, then adds links at its far end until a node, a rule or
// the size of subs stops the walk. turnAngle, branchState and announcedClass are not written. A
// failure at a cell border returns -1 with the stretch already partly filled.
int tmq_gd_BuildRoadStretch(TmqGuideEngine* engine, int followRoute, TmqRoadStretch* s, uint32_t cellId,
                            int32_t linkIndex, int direction, TmqStretchNode* farEndOut) {
  if (s == nullptr) return -1;
  TmqRouteRing* ring = followRoute && engine != nullptr && engine->work != nullptr ? &engine->work->ring : nullptr;
  const TmqRouteRingEntry* expected = nullptr;
  int32_t route_segment = -1;
  if (ring != nullptr) {
    // When the link is not on the ring, expected stays null and the route puts no limit on the
    // walk.
    const int32_t at = tmq_gd_RingFind(ring, 0, static_cast<int32_t>(cellId), linkIndex, -1);
    if (at >= 0) {
      const TmqRouteRingEntry* e = tmq_gd_RingAt(ring, static_cast<int16_t>(at));
      route_segment = ring_entry::segment(*e);
      expected = tmq_gd_RingNext(ring, e);
    }
  }
  // One holder serves the whole walk: crossing a border loads the neighbour into f and rebuilds r,
  // and node and link numbers are then those of the new cell.
  TmqDalHeldCell f;
  const int st = f.get(static_cast<int32_t>(cellId), 6);
  if (st != 0) return st;
  TmqRoadCell r;
  if (f.cell.data == nullptr || !tmq_dal_road_cell(&f.cell, &r) || r.link_count <= 0 || linkIndex < 1 ||
      linkIndex > r.link_count)
    return -1;
  Raw first;
  if (!read_raw(f.cell, r, static_cast<int32_t>(cellId), linkIndex, &first)) return -1;
  const int against = direction == 1 ? 1 : 0;
  s->nodeA = {cellId, static_cast<uint32_t>(first.topo.start_node)};
  s->nodeB = {cellId, static_cast<uint32_t>(first.topo.end_node)};
  s->startHeading = whole_degrees(first.topo.start_heading);
  s->endHeading = whole_degrees(first.topo.end_heading);
  s->s0 = s0_of(first);
  s->s1 = static_cast<uint32_t>(first.kind()) | ((static_cast<uint32_t>(first.length()) & 0x7FFFF) << 4) |
          (first.speed() << 23) | ((first.level4() ? 1u : 0u) << 31);
  s->s2 = ((first.w0 >> 14) & 7) | (static_cast<uint32_t>(against) << 5) | ((first.w0 & 7) << 6) |
          ((static_cast<uint32_t>(first.attr) & 0x3FF) << 15);
  s->roadId = static_cast<uint32_t>(first.topo.road_id);
  s->startExtra = first.extra1;
  s->endExtra = first.extra2;
  s->subs[0] = sub_of(cellId, linkIndex, first, against);
  s->subCount = 1;
  TmqStretchNode* far_end = against ? &s->nodeA : &s->nodeB;
  int16_t* open_extra = against ? &s->startExtra : &s->endExtra;
  if (farEndOut) *farEndOut = *far_end;
  int32_t longest = first.length();
  int level = first.level(), link_class = first.link_class();
  // The walk: the last link taken and the node at its far end.
  int32_t cell = static_cast<int32_t>(cellId), last_link = linkIndex;
  int last_against = against;
  int32_t node = against ? first.topo.start_node : first.topo.end_node;
  int16_t last_far_heading = against ? s->startHeading : s->endHeading;
  const bool short_first = first.length() <= kStretchShortLink || first.kind() == 4;
  while (short_first) {
    TmqNodeRec n;
    if (!tmq_dal_node_rec(&r, node, &n)) break;
    int32_t cand = 0, cand_against = 0, at_node = node;
    // At a cell border the road goes on from a partner node in the neighbouring cell, which must
    // have exactly one link there; otherwise the walk ends.
    if (tmq_node_on_border(n)) {
      int32_t other_cell = -1, other_node = 0;
      if (!tmq_gd_BorderNodePartner(&r, node, &other_cell, &other_node)) return -1;
      if (f.get(other_cell, 6) != 0 || !tmq_dal_road_cell(&f.cell, &r) || r.node_count <= 0 || other_node < 1 ||
          other_node > r.node_count)
        return -1;
      cell = other_cell, at_node = other_node;
      TmqNodeRec p;
      if (!tmq_dal_node_rec(&r, other_node, &p) || tmq_node_link_count(p) > 1) break;
      TmqNodeLink nl;
      if (tmq_node_link_count(p) < 1 || !tmq_dal_node_link(&r, tmq_node_first_link(p), &nl)) break;
      cand = nl.link, cand_against = nl.orientation ? 1 : 0;
      n = p;
    } else {
      if (tmq_node_link_count(n) != 2) break;
      TmqNodeLink a, b;
      if (!tmq_dal_node_link(&r, tmq_node_first_link(n), &a) || !tmq_dal_node_link(&r, tmq_node_first_link(n) + 1, &b))
        break;
      const TmqNodeLink& pick = a.link == last_link ? b : a;
      cand = pick.link, cand_against = pick.orientation ? 1 : 0;
    }
    // The ring matters only when the candidate is its next entry: a new segment number ends the
    // stretch, the same one moves expected on. Another candidate leaves expected where it is.
    if (expected != nullptr && ring_entry::cell(*expected) == cell && ring_entry::link(*expected) == cand) {
      if (ring_entry::segment(*expected) != route_segment) break;
      expected = tmq_gd_RingNext(ring, expected);
    }
    Raw c;
    if (!read_raw(f.cell, r, cell, cand, &c)) break;
    const int16_t cand_near = whole_degrees(cand_against ? c.topo.end_heading : c.topo.start_heading);
    // The far heading points back along the link, so it is reversed first. A far heading of 350
    // becomes 170; a next link leaving at 200 then turns by 30, under the limit of 60.
    const int32_t reversed = last_far_heading < 180 ? last_far_heading + 180 : last_far_heading - 180;
    const int32_t turn = std::abs(signed_angle(cand_near - reversed));
    // The length tested is that before the candidate is added, so 50 m may take a link of 400 m,
    // and the resulting 450 m refuses the next short merge. Between kind 4 links none of these
    // limits apply.
    const bool short_merge = stretch::length(*s) < kStretchShortLink && stretch::kind(*s) != 8 && c.kind() != 8 &&
                             *open_extra < 1 && turn < 60 && ((n.flags >> 2) & 0xF) != 4 && c.level() == level &&
                             c.link_class() == link_class;
    const bool service_merge = stretch::kind(*s) == 4 && c.kind() == 4;
    if (!short_merge && !service_merge) break;
    // Merged: the stretch now ends at the candidate's far node.
    const int32_t cand_far = cand_against ? c.topo.start_node : c.topo.end_node;
    *far_end = {static_cast<uint32_t>(cell), static_cast<uint32_t>(cand_far)};
    if (farEndOut) *farEndOut = *far_end;
    if (c.has_text()) *open_extra = cand_against ? c.extra1 : c.extra2;
    merge_kind(s, c.kind());
    // A tie keeps the earlier link. This must come before the append, while subCount is still the
    // candidate's index: after a first link of 20 m, a second of 35 m passes 1.
    if (c.length() > longest) {
      longest = c.length();
      take_attributes(s, c, s->subCount);
    }
    s->subs[s->subCount++] = sub_of(static_cast<uint32_t>(cell), cand, c, cand_against);
    if (((s->s2 >> 15) & 0x3FF) == 0) s->s2 |= (static_cast<uint32_t>(c.attr) & 0x3FF) << 15;
    // The cap keeps the sum in its 19 bits; a larger one would spill into the speed field.
    const int32_t total = std::min<int32_t>(stretch::length(*s) + c.length(), 0x7FFFF);
    s->s1 = (s->s1 & ~(0x7FFFFu << 4)) | (static_cast<uint32_t>(total) << 4);
    (void)at_node;
    // Six links fill subs, so another append would write past its end.
    if (s->subCount > 5) break;
    last_link = cand, last_against = cand_against, node = cand_far;
    last_far_heading = whole_degrees(cand_against ? c.topo.start_heading : c.topo.end_heading);
  }
  (void)last_against;
  overall_headings(s);
  return 0;
}

// Both angles must lie within one turn, as a single correction is applied. For 350 and 20 the
// difference -330 becomes 30, and 350 + 15 wraps to 5.
int32_t tmq_gd_MidAngle(int32_t first, int32_t second) {
  int32_t d = second - first;
  if (d > 180) d -= 360;
  if (d <= -181) d += 360;
  return ((first + d / 2) % 360 + 360) % 360;
}

// Code 1 allows travel along the first link, code 2 against it, and code 3 neither way.
int tmq_gd_IsPassable(const TmqRoadStretch* s) {
  const int code = stretch::oneway(*s), against = stretch::against(*s);
  return code == 0 || (code == 1 && against == 0) || (code == 2 && against == 1) ? 1 : 0;
}

int tmq_gd_SameRef(const TmqLinkRef* a, const TmqLinkRef* b) {
  return a->cell_id == b->cell_id && (a->code & 0xFFFF) == (b->code & 0xFFFF) ? 1 : 0;
}

int tmq_gd_RefInList(const TmqLinkRef* ref, int32_t count, const TmqLinkRef* list) {
  for (int32_t i = 0; i < count; ++i)
    if (tmq_gd_SameRef(ref, &list[i])) return 1;
  return 0;
}

// The direction is ignored; tmq_gd_EntryInStretch is the test that also compares it. The index is
// cut to 16 bits because the sub-link stores no more.
int tmq_gd_LinkInStretch(uint32_t cellId, int32_t linkIndex, const TmqRoadStretch* s) {
  for (int i = 0; i < s->subCount; ++i)
    if (s->subs[i].cellId == cellId && tmq_gd_SubLink(s->subs[i]) == (linkIndex & 0xFFFF)) return 1;
  return 0;
}

int tmq_gd_RefInStretches(uint32_t cellId, int32_t linkIndex, int32_t count, const TmqRoadStretch* stretches) {
  for (int32_t i = 0; i < count; ++i)
    if (tmq_gd_LinkInStretch(cellId, linkIndex, &stretches[i])) return 1;
  return 0;
}

int tmq_gd_EntryInStretch(const TmqRouteRingEntry* e, const TmqRoadStretch* s) {
  for (int i = 0; i < s->subCount; ++i)
    if (s->subs[i].cellId == static_cast<uint32_t>(ring_entry::cell(*e)) &&
        tmq_gd_SubLink(s->subs[i]) == ring_entry::link(*e) && tmq_gd_SubAgainst(s->subs[i]) == ring_entry::against(*e))
      return 1;
  return 0;
}

int tmq_gd_IsShortConnector(int kind, int32_t length) { return kind != 10 && (kind == 4 || length <= 9) ? 1 : 0; }
int tmq_gd_IsNameKind(int kind) { return kind == 1 || kind == 2 || kind == 15 ? 1 : 0; }
int tmq_gd_IsKind3513(int kind) { return kind == 3 || kind == 5 || kind == 13 ? 1 : 0; }

// After the loop p stands just behind the last star counted: "12*3*4" with count 2 gives 4. A
// count of zero reads the first character.
int tmq_gd_DigitAfterStar(const char16_t* text, int32_t count) {
  if (text == nullptr) return 7;
  const char16_t* p = text;
  for (int32_t seen = 0; seen < count; ++p) {
    if (*p == 0) return 7;
    if (*p == u'*') ++seen;
  }
  return *p >= u'0' && *p <= u'9' ? *p - u'0' : 7;
}

// The margin spans a square around the point, so a segment near a corner can match at up to about
// 1.4 times the margin.
int tmq_gd_SegmentNearPoint(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t margin) {
  return tmq_geo_RectIntersectsSegment(x - margin, y - margin, x + margin, y + margin, x1, y1, x2, y2) ? 1 : 0;
}

// A negative start is taken as 0. The outputs are optional and stay untouched when -1 is returned.
int tmq_gd_FindKeyLinkFrom(TmqGuideEngine* engine, int32_t ringIndex, uint32_t* cellOut, int32_t* linkOut) {
  if (engine == nullptr || engine->work == nullptr) return -1;
  TmqRouteRing& ring = engine->work->ring;
  for (int32_t i = std::max(ringIndex, 0); i < ring.count; ++i) {
    const TmqRouteRingEntry& e = *tmq_gd_RingAt(&ring, static_cast<int16_t>(i));
    const int k = ring_entry::kind(e);
    if (k == 1 || k == 2 || k == 15 || k == 6) {
      if (cellOut) *cellOut = static_cast<uint32_t>(ring_entry::cell(e));
      if (linkOut) *linkOut = ring_entry::link(e);
      return 0;
    }
  }
  return -1;
}
