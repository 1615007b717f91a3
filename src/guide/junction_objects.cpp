// Recognizers of the junction objects beyond plain turns: fast-road entries,
// exits, toll points and splits, link-form changes, entries onto form-2
// links, lane hints and junction views from the map's junction pictures.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "dal/aux_db.h"
#include "dal/road_network.h"
#include "dal/dal.h"
#include "guide/branch_decisions.h"
#include "guide/junction_analysis.h"
#include "guide/lane_info.h"
#include "guide/link_info.h"
#include "guide/object_scan.h"
#include "guide/road_stretch.h"
#include "guide/route_ring.h"

namespace {

// Turns an analysed junction into a guide object, with one recognizer for each sort of situation.
// A recognizer gets the arriving entry, the exit entry and mostly the branch list, and returns 0
// once it has filled the object; another value means the situation does not apply or the route
// ends first. The junction view stands above the others: it runs the analysis junction by junction
// along the ring, tries the recognizers in a fixed order and keeps their results as sub-entries.
// They share the route ring and the parameter flags in the engine's work area. In the branch
// lists, index 0 is the arriving road.
constexpr uint32_t kParam3 = 1u << 23;
constexpr uint32_t kParam101 = 1u << 9;
constexpr uint32_t kParam106 = 1u << 14;
constexpr uint32_t kParam426 = 1u << 12;  // second word
constexpr uint32_t kTailCompeting = 1u << 27;
constexpr int32_t kEntryWalkMetres = 1000, kViewSearchMetres = 1000;
constexpr int kMaxViewIds = 64;
constexpr int kViewNoPicture = 15;
// Same number as kJunctionRouteEnds, so the analysis and the recognizers report the end of the
// route alike.
constexpr int kRouteEnds = 12;
constexpr int kJunctionKindTen = 10;

bool bit10(const TmqRouteRingEntry& e) { return (e.w[3] & 1u) != 0; }
int form(const TmqRouteRingEntry& e) { return ring_entry::link_class(e); }
int32_t folded(int32_t angle) { return angle > 180 ? 360 - angle : angle; }
bool name_kind(int kind) { return tmq_gd_IsNameKind(kind) != 0; }

bool read_info(const TmqRouteRingEntry& e, TmqGuideLinkInfo* info) {
  return tmq_gd_ReadLinkInfo(static_cast<uint32_t>(ring_entry::cell(e)), ring_entry::link(e), info) == 0;
}

// The link count sits in bits 6 to 10 of the node flags, so it ranges from 0 to 31.
int node_links(const TmqGuideNode& n) { return static_cast<int>((n.flags >> 6) & 0x1F); }

// Points a filled object at another target entry. It has to run after tmq_gd_FillObjectCommon,
// which is given the exit entry as target. Segment and direction are cleared in the tail before
// the new ones go in; the segment keeps its low 8 bits, so 300 is stored as 44.
void set_to(TmqGuideEngine* engine, TmqGuideObject* o, TmqRouteRingEntry* to) {
  o->to = tmq_gd_RingSlot(*to);
  o->toRing = static_cast<int16_t>(tmq_gd_RingIndexOf(&engine->work->ring, to));
  o->tail = (o->tail & ~((0xFFu << 16) | (1u << 26))) | ((static_cast<uint32_t>(ring_entry::segment(*to)) & 0xFF) << 16) |
            (static_cast<uint32_t>(ring_entry::against(*to)) << 26);
}

// The link text (part 0) of a branch's first link in its direction.
void branch_text(const TmqRoadStretch& b, char16_t* out, int32_t size) {
  out[0] = 0;
  if (b.subCount <= 0) return;
  tmq_gd_ReadLinkText(b.subs[0].cellId, tmq_gd_SubLink(b.subs[0]), 0, out, size);
}

// Links at `node` other than `entry`'s that can be driven away from it.
int side_links(const TmqGuideNode& node, int32_t nodeIndex, const TmqRouteRingEntry& entry) {
  TmqLinkRef refs[32];
  int32_t n = 0;
  // The value -1 keeps a failed query apart from a node with no side links. A full list is
  // accepted in spite of an error.
  if (tmq_dal_get_connected_links(static_cast<int32_t>(node.cellId), nodeIndex, 32, &n, refs) != 0 && n < 32)
    return -1;
  int out = 0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t link = tmq_link_ref_link(refs[k]);
    if (static_cast<uint32_t>(refs[k].cell_id) == static_cast<uint32_t>(ring_entry::cell(entry)) &&
        link == ring_entry::link(entry))
      continue;
    TmqGuideLinkInfo info;
    if (tmq_gd_ReadLinkInfo(static_cast<uint32_t>(refs[k].cell_id), link, &info) != 0) continue;
    const bool starts_here = static_cast<uint32_t>(refs[k].cell_id) == node.cellId && info.startNode == nodeIndex;
    const int way = link_info::oneway(info);
    // One-way value 0 is open both ways, 1 along the link and 2 against it. A link that starts at
    // this node can be left by with 0 or 1, one that ends here with 0 or 2.
    if (way == 0 || (starts_here ? way == 1 : way == 2)) ++out;
  }
  return out;
}

}  // namespace

// Chooses a type from the levels and kinds on both sides before it writes to the object: 4 for
// getting onto level 4, 5 and 6 for leaving or passing on a road of a name kind, 10 for a split.
// The tests run in order, and a later type is considered only when the earlier ones did not match.
// Sign text, maneuver flag and direction follow from the type.
int tmq_gd_BuildFastRoadObject(TmqGuideEngine* engine, TmqRouteRingEntry* e, TmqRouteRingEntry* f,
                               TmqRoadStretch* br, int32_t count, int32_t chosen, TmqGuideObject* o) {
  if (ring_entry::kind(*e) == 8 || ring_entry::kind(*f) == 8 || ring_entry::kind(*e) == 10 || bit10(*e)) return -1;
  if (chosen < 0 || chosen >= count) return -1;
  TmqRouteRing& ring = engine->work->ring;
  const uint32_t flags = engine->work->params.flags;
  const int le = tmq_gd_RingEntryLevel(e), lf = tmq_gd_RingEntryLevel(f);
  TmqGuideNode node;
  int32_t nodeIndex = 0;
  if (!tmq_gd_EndNode(*e, &node, &nodeIndex)) return -1;
  const TmqRoadStretch& c = br[chosen];
  const uint8_t announced = c.announcedClass;
  int type = -1, sub = 0;
  TmqRouteRingEntry* to = f;
  int32_t inner = -1, innerTime = 0;
  if (le != 4 && lf == 4) {
    type = 4;
  } else if (le != 4) {
    // A ramp onto the fast road that starts here: followed while nothing
    // else can be driven off it.
    if (node_links(node) < 3 || name_kind(ring_entry::kind(*f)) || ring_entry::kind(*f) == 6) return -1;
    int32_t walked = 0, walkedTime = 0;
    // Here walked is the distance from the start of f to the start of r. With ramp links of 300
    // and 200 m before the named road, inner becomes 500 and the object's target moves from f to
    // the named link.
    for (TmqRouteRingEntry* r = f;; r = tmq_gd_RingNext(&ring, r)) {
      if (r == nullptr) return kRouteEnds;
      // The limit is tested before the link is looked at, so a named road that begins at exactly
      // 1000 m is still found.
      if (walked > kEntryWalkMetres) return -1;
      if (ring_entry::segment_end(*r)) return -1;
      if (name_kind(ring_entry::kind(*r))) {
        if (tmq_gd_RingEntryLevel(r) != 4) return -1;
        type = 4, to = r, inner = walked, innerTime = walkedTime;
        break;
      }
      TmqGuideNode at;
      int32_t atIndex = 0;
      if (!tmq_gd_EndNode(*r, &at, &atIndex)) return -1;
      // The route's own continuation is among the links counted, so 1 means there is no other way
      // off the ramp and 2 means a real choice.
      if (const int side = side_links(at, atIndex, *r); side < 0 || side > 1) return -1;
      walked += ring_entry::length(*r), walkedTime += ring_entry::time(*r);
    }
  } else if (name_kind(stretch::kind(br[0])) && (stretch::kind(c) == 5 || lf != 4)) {
    type = 5;
  } else if (name_kind(stretch::kind(br[0])) && tmq_gd_NodeType(node) == 7) {
    type = 6;
    // Sub-kind 1 marks a chosen road of kind 3, 5 or 7. It sets the maneuver flag in every case,
    // while sub-kind 0 needs kParam101 for it.
    if (stretch::kind(c) == 3 || stretch::kind(c) == 5 || stretch::kind(c) == 7) sub = 1;
  } else {
    // A split of the fast road: the branches from the chosen one on that
    // can be driven and turn by 80 degrees or less.
    int counted = 0, split = 0;
    for (int32_t b = chosen; b < count; ++b) {
      if (!tmq_gd_IsPassable(&br[b]) || folded(br[b].turnAngle) > 80) continue;
      // The first branch that counts decides the sub-kind for the whole split, and the later ones
      // only show that there is a choice. A turn of 300 folds to 60 and counts, one of 270 folds
      // to 90 and does not.
      if (counted++ == 0) {
        const bool mark = stretch::level4(br[b]);
        const int k = stretch::kind(br[b]);
        split = mark && k == 3 ? 3 : (mark && k == 5) || !mark ? 5 : 0;
      }
    }
    if (counted > 1 && lf == 4 && split != 0) type = 10, sub = split;
  }
  if (type < 0) return -1;
  if (type == 10 && chosen == 0 && announced == 4) return -1;
  if (!tmq_gd_FillObjectCommon(engine, e, f, o)) return -1;
  // The common part was filled for f; a ramp has its target further on, so the target is replaced
  // afterwards.
  if (to != f) set_to(engine, o, to);
  if (inner >= 0) {
    o->innerLength = static_cast<uint16_t>(std::min<int32_t>(inner, 0xFFFF));
    o->innerTime = static_cast<uint16_t>(std::min<int32_t>(innerTime, 0xFFFF));
  }
  uint8_t maneuver = type == 4 || type == 5 || (type == 6 && sub == 1) ? 1 : 0;
  if (type == 6 && sub == 0) maneuver = (flags & kParam101) ? 1 : 0;
  bool competes = false;
  if (type == 5 || type == 10) {
    // The competing bit has to be in the object's tail before this recognizer is called; the
    // junction view puts it there from the analysis. A result of 0 means that the branch competes.
    if (tmq_gd_BranchCompetes((o->tail & kTailCompeting) ? 1 : 0, br, count, chosen) == 0) {
      competes = true;
      maneuver = 1;
      tmq_gd_FillForkObject(br, count, chosen, o);
    }
    const int k = stretch::kind(c);
    // The sign belongs to the road that leaves. If the chosen branch is not of kind 3, 5 or 7, the
    // next branch is taken for it, and without one the text stays empty.
    const TmqRoadStretch* signed_branch = k == 3 || k == 5 || k == 7 ? &c : chosen + 1 < count ? &br[chosen + 1] : nullptr;
    o->common.signText[0] = 0;
    if (signed_branch != nullptr)
      branch_text(*signed_branch, o->common.signText, static_cast<int32_t>(sizeof o->common.signText));
    // A split with neither a sign nor a maneuver has nothing to announce, so it is given up even
    // though the object is already filled.
    if (type == 10 && o->common.signText[0] == 0 && !maneuver) return -1;
  }
  uint8_t direction = 0;
  if (type == 4 || type == 10 || competes) direction = announced;
  tmq_gd_SetObjectType(o, static_cast<uint8_t>(type), sub, direction);
  o->common.maneuver = maneuver;
  return 0;
}

namespace {

// The road name of a stretch: that of its longest link.
void stretch_name(const TmqRoadStretch& s, char16_t* out, int32_t size) {
  out[0] = 0;
  int32_t best = -1, longest = -1;
  for (int32_t k = 0; k < s.subCount && k < kStretchMaxLinks; ++k)
    if (tmq_gd_SubLength(s.subs[k]) > longest) longest = tmq_gd_SubLength(s.subs[k]), best = k;
  if (best >= 0) tmq_gd_GetLinkName(s.subs[best].cellId, tmq_gd_SubLink(s.subs[best]), out, size);
}

// The node a ring entry starts at in travel direction.
bool start_node(const TmqRouteRingEntry& x, TmqGuideNode* node, int32_t* index) {
  TmqGuideLinkInfo info;
  if (!read_info(x, &info)) return false;
  *index = ring_entry::against(x) ? info.endNode : info.startNode;
  return tmq_gd_ReadNodeRecord(info.cellId, *index, node) == 0;
}

constexpr int kSideRoadKind = 6, kPassKind = 11;
constexpr int32_t kReturnWalkMetres = 999;

}  // namespace

// Recognizes a change between a named road and its side road when both bear the same name. From f
// on, the ring is followed until a link of the wanted kind turns up, and the name of its stretch
// is compared with that of the arriving road. The search ends without an object at a real junction
// on the way, at a link of the opposite kind, or when the walk gets too long.
int tmq_gd_BuildSameNameReturn(TmqGuideEngine* engine, TmqRouteRingEntry* e, TmqRouteRingEntry* f, TmqGuideObject* o) {
  if (engine == nullptr || engine->work == nullptr || e == nullptr || f == nullptr || o == nullptr) return -1;
  if (ring_entry::kind(*e) == kJunctionKindTen) return -1;
  TmqRouteRing& ring = engine->work->ring;
  TmqGuideNode at;
  int32_t atIndex = 0;
  if (!tmq_gd_EndNode(*e, &at, &atIndex)) return -1;
  // A node with fewer than three links offers no choice, but it is let through when the route goes
  // on over a link of kind 11.
  if (node_links(at) < 3 && ring_entry::kind(*f) != kPassKind) return -1;
  // The arriving road, looked back along from the junction.
  TmqRoadStretch back;
  // The direction is the reverse of travel, so the stretch starts at the junction and its heading
  // points away from it. The angle further down allows for this.
  if (tmq_gd_BuildRoadStretch(engine, 0, &back, static_cast<uint32_t>(ring_entry::cell(*e)), ring_entry::link(*e),
                              ring_entry::against(*e) ? 0 : 1, nullptr) != 0)
    return -1;
  int type;
  if (name_kind(stretch::kind(back)))
    type = 5;  // off the named road onto its side road
  else if (stretch::kind(back) == kSideRoadKind)
    type = 4;  // off the side road back onto the named road
  else
    return -1;
  char16_t name[64];
  stretch_name(back, name, sizeof name);
  if (name[0] == 0) return -1;
  // The two predicates mirror each other. For type 4 a name kind is the goal and kind 6 ends the
  // search; for type 5 it is the other way round.
  const auto is_target = [type](int kind) { return type == 4 ? name_kind(kind) : kind == kSideRoadKind; };
  const auto ends_search = [type](int kind) { return type == 4 ? kind == kSideRoadKind : name_kind(kind); };
  int32_t inner = 0, innerTime = 0;
  for (TmqRouteRingEntry* x = f; x != nullptr; x = tmq_gd_RingNext(&ring, x)) {
    const int kind = ring_entry::kind(*x);
    TmqGuideNode from;
    int32_t fromIndex = 0;
    if (!start_node(*x, &from, &fromIndex)) return -1;
    // True for the link that starts at the junction itself. That node may have any number of
    // links, since it is the junction being described.
    const bool at_junction = from.cellId == at.cellId && fromIndex == atIndex;
    if (is_target(kind)) {
      TmqRoadStretch target;
      if (tmq_gd_BuildRoadStretch(engine, 0, &target, static_cast<uint32_t>(ring_entry::cell(*x)), ring_entry::link(*x),
                                  ring_entry::against(*x), nullptr) != 0)
        return -1;
      char16_t other[64];
      stretch_name(target, other, sizeof other);
      if (other[0] == 0 || std::u16string_view(other) != std::u16string_view(name)) return -1;
      // The 180 turns the arriving heading back into the direction of travel. With back at 180 and
      // the target at 90, the sum is -270 and the result 90. The 720 is there because % keeps the
      // sign of a negative value.
      const int32_t angle = ((stretch::heading(target) - stretch::heading(back) - 180) % 360 + 720) % 360;
      const int cls = tmq_gd_TurnClass(angle);
      if (cls == 3 || cls == 4) return -1;
      const TmqGuideNode& considered = type == 4 ? at : from;
      // Code 1 is used when the target begins right at the junction or when the node considered
      // has at most two links.
      const int third = at_junction || node_links(considered) <= 2 ? 1 : 0;
      TmqGuideLinkInfo a, b;
      int side = -1;
      if (read_info(*e, &a) && read_info(*x, &b)) tmq_gd_LinkSide(&a, ring_entry::against(*e), &b, ring_entry::against(*x), &side);
      if (!tmq_gd_FillObjectCommon(engine, e, x, o)) return -1;
      // The object was filled for x, which may lie further along, so its position is set back to
      // the junction.
      o->common.x = at.x, o->common.y = at.y;
      o->innerLength = static_cast<uint16_t>(std::min<int32_t>(inner, 0xFFFF));
      o->innerTime = static_cast<uint16_t>(std::min<int32_t>(innerTime, 0xFFFF));
      // If the side cannot be found it stays -1 and the direction becomes 7.
      tmq_gd_SetObjectType(o, static_cast<uint8_t>(type), 3, static_cast<uint8_t>(side == 0 ? 6 : side == 1 ? 1 : 7));
      guide_object::set_third_code(o->common, third);
      return 0;
    }
    if (ends_search(kind)) return -1;
    const bool free_pass = kind == kPassKind || tmq_gd_IsShortConnector(kind, ring_entry::length(*x));
    // Between the junction and the target, a node with more than two links is another decision and
    // ends the search, unless the link leaving it is of kind 11 or a short connector.
    if (!free_pass && !at_junction && node_links(from) > 2) return -1;
    inner += ring_entry::length(*x), innerTime += ring_entry::time(*x);
    // Checked after adding, so links of 600 and 399 m still pass while 600 and 400 m do not.
    if (inner > kReturnWalkMetres) return -1;
  }
  return -1;
}

// Recognizes junctions where links of form 3 meet links of another form. The code is built in two
// steps: a base from the forms of the arriving and the chosen road, then an offset of 0 to 2 from
// the turn class.
int tmq_gd_BuildFormChange(TmqGuideEngine* engine, TmqRouteRingEntry* e, TmqRouteRingEntry* f, TmqRoadStretch* br,
                           int32_t count, int32_t chosen, TmqGuideObject* o) {
  if (ring_entry::kind(*e) == 10 || chosen < 0 || chosen >= count) return -1;
  const auto form_of = [](const TmqRoadStretch& s) { return stretch::link_class(s); };
  bool qualifies = form_of(br[0]) == 3, other_form = false;
  int32_t later3 = -1;
  for (int32_t b = 1; b < count; ++b) {
    if (form_of(br[b]) != 3) {
      other_form = true;
      continue;
    }
    if (!tmq_gd_IsPassable(&br[b])) continue;
    // A branch of form 3 that the route arrives beside has to be drivable and of a class other
    // than 4 to count.
    if (br[b].branchState != 4) qualifies = true;
    // Remembers the first drivable form-3 branch after the chosen one; it serves as the reference
    // when the route leaves form 3.
    if (b > chosen && later3 < 0) later3 = b;
  }
  if (!qualifies || !other_form) return -1;
  int passable = 0;
  for (int32_t b = 0; b < count; ++b) passable += tmq_gd_IsPassable(&br[b]) ? 1 : 0;
  TmqRoadStretch& c = br[chosen];
  int cls = c.branchState;
  int first;
  // The bases are 16 for getting onto form 3, 19 for passing it by, 25 for staying on it and 22
  // for leaving it. The last two need more than one drivable branch, otherwise there is no choice
  // to announce.
  if (form_of(br[0]) != 3) {
    first = form_of(c) == 3 ? 16 : 19;
  } else if (passable > 1) {
    if (form_of(c) == 3) {
      first = 25;
    } else {
      if (later3 >= 0) {
        // Seen from the later form-3 branch, on which side C leaves.
        const int32_t angle =
            ((stretch::heading(c) - (stretch::heading(br[later3]) + 180)) % 360 + 720) % 360;
        cls = angle > 180 ? 6 : 1;
      }
      first = 22;
    }
  } else {
    return -1;
  }
  int sub;
  // Each base covers three codes in a row: straight on, then classes 5 and 6, then classes 1 and
  // 2. Leaving form 3 with class 6 therefore gives 23. Other classes, among them 3 and 4, yield no
  // object.
  if (cls == 0)
    sub = first;
  else if (cls == 5 || cls == 6)
    sub = first + 1;
  else if (cls == 1 || cls == 2)
    sub = first + 2;
  else
    return -1;
  if (!tmq_gd_FillObjectCommon(engine, e, f, o)) return -1;
  // The code also goes into the caller's branch. The low byte of the tail is what sub_entry_of
  // later copies as the class.
  c.announcedClass = static_cast<uint8_t>(sub);
  o->tail = (o->tail & ~0xFFu) | static_cast<uint32_t>(sub);
  tmq_gd_SetObjectType(o, 2, sub, static_cast<uint8_t>(cls));
  return 0;
}

// Announces an exit onto a link of form 2 when there is no real alternative: at most one drivable
// branch may turn by less than 120 degrees. A turn of 240 folds to 120 and no longer counts.
int tmq_gd_BuildFormTwoEntry(TmqGuideEngine* engine, TmqRouteRingEntry* e, TmqRouteRingEntry* f, TmqRoadStretch* br,
                             int32_t count, int32_t, TmqGuideObject* o) {
  if (ring_entry::kind(*e) == 10 || bit10(*e) || form(*f) != 2) return -1;
  int near = 0;
  for (int32_t b = 0; b < count; ++b)
    if (tmq_gd_IsPassable(&br[b]) && folded(br[b].turnAngle) < 120) ++near;
  if (near > 1 || !tmq_gd_FillObjectCommon(engine, e, f, o)) return -1;
  tmq_gd_SetObjectType(o, 8, 5, 7);
  return 0;
}

namespace {

constexpr int kJunctionKind = 10;
bool junction_kind(const TmqRouteRingEntry& e) { return ring_entry::kind(e) == kJunctionKind; }
// Direction does not matter here: the arriving entry is also found in a stretch that runs away
// from the junction.
bool holds_link(const TmqRoadStretch& s, const TmqRouteRingEntry& e) {
  return tmq_gd_LinkInStretch(static_cast<uint32_t>(ring_entry::cell(e)), ring_entry::link(e), &s) != 0;
}

// The stretch of a link leaving `node` (in `cell`), along the link when it
// starts there.
bool stretch_from(TmqGuideEngine* engine, uint32_t cell, int32_t node, uint32_t linkCell, int32_t link,
                  TmqRoadStretch* s) {
  TmqGuideLinkInfo info;
  if (tmq_gd_ReadLinkInfo(linkCell, link, &info) != 0) return false;
  const int direction = linkCell == cell && info.startNode == node ? 0 : 1;
  return tmq_gd_BuildRoadStretch(engine, 0, s, linkCell, link, direction, nullptr) == 0;
}

// The roads around a junction whose inner links are of kind 10 (a
// roundabout): from E's end node the kind-10 links are followed the way
// they can be driven, node by node, and every other link at those nodes is
// a branch, in the order the nodes are reached; branch 0 is E's road.
int32_t collect_around(TmqGuideEngine* engine, const TmqRouteRingEntry& e, TmqRoadStretch* br) {
  TmqGuideLinkInfo a;
  if (!read_info(e, &a)) return -1;
  struct Node {
    uint32_t cell;
    int32_t node;
  };
  Node nodes[kJunctionMaxNodes];
  int32_t nodeCount = 0;
  nodes[nodeCount++] = {a.cellId, ring_entry::against(e) ? a.startNode : a.endNode};
  int32_t count = 0;
  // The arriving road goes in first, so it has index 0 before the links at its node are read. When
  // its link turns up again there, the duplicate test below skips it.
  if (!stretch_from(engine, nodes[0].cell, nodes[0].node, a.cellId, ring_entry::link(e), &br[count])) return -1;
  ++count;
  // Nodes are added at the end and visited in order. Each is entered once, so the walk ends when
  // the inner links lead back to known nodes.
  for (int32_t n = 0; n < nodeCount && count < kJunctionMaxBranches; ++n) {
    TmqLinkRef refs[32];
    int32_t links = 0;
    if (tmq_dal_get_connected_links(static_cast<int32_t>(nodes[n].cell), nodes[n].node, 32, &links, refs) != 0 &&
        links < 32)
      return -1;
    for (int32_t k = 0; k < links && count < kJunctionMaxBranches; ++k) {
      const uint32_t cell = static_cast<uint32_t>(refs[k].cell_id);
      const int32_t link = tmq_link_ref_link(refs[k]);
      TmqGuideLinkInfo info;
      if (tmq_gd_ReadLinkInfo(cell, link, &info) != 0) continue;
      const bool starts_here = cell == nodes[n].cell && info.startNode == nodes[n].node;
      if (link_info::kind(info) == kJunctionKind) {
        const int way = link_info::oneway(info);
        // Inner links are not followed against their one-way direction. This puts the branches in
        // the order in which a driver passes them, and the exit number depends on that.
        if (!(way == 0 || (starts_here ? way == 1 : way == 2))) continue;
        const Node far{cell, starts_here ? info.endNode : info.startNode};
        bool seen = false;
        for (int32_t i = 0; i < nodeCount && !seen; ++i) seen = nodes[i].cell == far.cell && nodes[i].node == far.node;
        if (!seen && nodeCount < kJunctionMaxNodes) nodes[nodeCount++] = far;
        continue;
      }
      // A road that leaves and comes back is an exit at each of its ends.
      TmqRoadStretch s{};
      if (!stretch_from(engine, nodes[n].cell, nodes[n].node, cell, link, &s)) continue;
      bool listed = false;
      // The direction is part of the comparison. A single link with both ends at the junction is
      // first met one way and then the other, and both count as exits.
      for (int32_t i = 0; i < count && !listed; ++i)
        listed = br[i].subs[0].cellId == cell && tmq_gd_SubLink(br[i].subs[0]) == link &&
                 tmq_gd_SubAgainst(br[i].subs[0]) == tmq_gd_SubAgainst(s.subs[0]);
      if (!listed) br[count++] = s;
    }
  }
  return count;
}

}  // namespace

// Handles junctions made of kind-10 links. On the way in it does not rely on the caller's branches
// or on f: it passes over the inner links to find the exit itself and collects its own list of the
// roads around. When the route starts inside such a junction, the caller's chosen branch is
// enough.
int tmq_gd_BuildCompositeJunction(TmqGuideEngine* engine, TmqRouteRingEntry* e, TmqRouteRingEntry* f,
                                  TmqRoadStretch* br, int32_t count, int32_t chosen, TmqGuideObject* o) {
  TmqRouteRing& ring = engine->work->ring;
  TmqRouteRingEntry* next = tmq_gd_RingNext(&ring, e);
  if (next == nullptr) return -1;
  if (junction_kind(*e) && !junction_kind(*next)) {
    // Leaving such a junction (the scan began inside it).
    if (chosen < 0 || chosen >= count || !tmq_gd_FillObjectCommon(engine, e, f, o)) return -1;
    tmq_gd_SetObjectType(o, 5, 4, br[chosen].announcedClass);
    return 0;
  }
  // Two neighbouring entries both inside or both outside have no entry point between them.
  if (junction_kind(*e) || !junction_kind(*next)) return -1;
  // The run of inner links is passed; the first link after it is the exit.
  int32_t inner = 0, innerTime = 0;
  TmqRouteRingEntry* last = next;
  TmqRouteRingEntry* exit = next;
  // If the ring runs out among the inner links, there is no exit to announce and the route counts
  // as ending here.
  for (; exit != nullptr && junction_kind(*exit); exit = tmq_gd_RingNext(&ring, exit)) {
    inner += ring_entry::length(*exit), innerTime += ring_entry::time(*exit);
    last = exit;
  }
  if (exit == nullptr) return kRouteEnds;
  TmqRoadStretch around[kJunctionMaxBranches];
  int32_t n = collect_around(engine, *e, around);
  if (n < 1) return -1;
  // Two carriageways of one road count as one branch: the one the route
  // uses is kept, else the one that leaves the junction, so that the road
  // still counts as an exit.
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = i + 1; j < n;) {
      if (!tmq_gd_SameCarriageways(around, n, i, j, 100)) {
        ++j;
        continue;
      }
      const bool used_i = holds_link(around[i], *e) || tmq_gd_EntryInStretch(exit, &around[i]);
      const bool used_j = holds_link(around[j], *e) || tmq_gd_EntryInStretch(exit, &around[j]);
      // The kept stretch moves into the slot of the one met first, so the order around the
      // junction, and with it the exit number, does not change.
      if (used_j || (!used_i && tmq_gd_IsPassable(&around[j]) && !tmq_gd_IsPassable(&around[i])))
        std::swap(around[i], around[j]);
      // The links of the dropped carriageway are added to the kept one, so the arriving and exit
      // entries are found there whichever carriageway they use.
      for (int s = 0; s < around[j].subCount && around[i].subCount < kStretchMaxLinks; ++s)
        around[i].subs[around[i].subCount++] = around[j].subs[s];
      std::copy(around + j + 1, around + n, around + j);
      --n;
    }
  int32_t arriving = -1;
  for (int32_t i = 0; i < n && arriving < 0; ++i)
    if (holds_link(around[i], *e)) arriving = i;
  if (arriving < 0) return -1;
  std::swap(around[0], around[arriving]);
  // Only roads that can be driven out of the junction stay (and the arriving one).
  int32_t kept = 1;
  // Closing the gaps keeps the order. This has to happen before the exits are numbered, because
  // roads that cannot be driven out of the junction are not counted.
  for (int32_t i = 1; i < n; ++i)
    if (tmq_gd_IsPassable(&around[i])) around[kept++] = around[i];
  n = kept;
  const int32_t in = stretch::heading(around[0]);
  int32_t p = -1;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t h = stretch::heading(around[i]);
    around[i].turnAngle = static_cast<int16_t>(tmq_gd_TurnAngleOf(in, in, 0, h, h, 0));
    around[i].branchState = static_cast<uint8_t>(tmq_gd_TurnClass(around[i].turnAngle));
    around[i].announcedClass = around[i].branchState;
    // Index 0 was kept without a test, so it has to prove drivable before it can be the exit.
    if ((i > 0 || tmq_gd_IsPassable(&around[i])) && tmq_gd_EntryInStretch(exit, &around[i])) p = i;
  }
  if (p < 0) return kJunctionNoExit;
  // Exits are numbered from the first after the arriving road; turning back
  // onto it is the last.
  const int32_t exitNumber = p == 0 ? n - 1 : p - 1;
  int32_t c = p;
  // tmq_gd_DecideBranchClass is given the chosen branch at index 0 or 1, as in the junction
  // analysis.
  if (p >= 2) {
    std::swap(around[1], around[p]);
    c = 1;
  }
  int compete = 0;
  tmq_gd_DecideBranchClass(engine, around, n, c, e, exit, &compete);
  uint8_t direction = around[c].announcedClass;
  // For these two classes the side of the exit link decides: side 0 gives 4, side 1 gives 3, and 7
  // stands for a side that could not be found.
  if (direction == 3 || direction == 4) {
    TmqGuideLinkInfo from, to;
    int side = -1;
    if (read_info(*e, &from) && read_info(*exit, &to))
      tmq_gd_LinkSide(&from, ring_entry::against(*e), &to, ring_entry::against(*exit), &side);
    direction = static_cast<uint8_t>(side == 0 ? 4 : side == 1 ? 3 : 7);
  }
  if (!tmq_gd_FillObjectCommon(engine, e, exit, o)) return -1;
  TmqGuideNode node;
  // The object is placed where the route leaves the inner links and not where it enters them.
  if (tmq_gd_EndNode(*last, &node)) o->common.x = node.x, o->common.y = node.y;
  o->innerLength = static_cast<uint16_t>(std::min<int32_t>(inner, 0xFFFF));
  o->innerTime = static_cast<uint16_t>(std::min<int32_t>(innerTime, 0xFFFF));
  tmq_gd_SetObjectType(o, 4, 4, direction);
  // Bits 9 to 15 take the exit number and bits 16 to 22 the number of roads, including the
  // arriving one. The list holds at most 32 roads, so both fit in 7 bits.
  o->common.head = (o->common.head & ~((0x7Fu << 9) | (0x7Fu << 16))) |
                   ((static_cast<uint32_t>(exitNumber) & 0x7F) << 9) | ((static_cast<uint32_t>(n) & 0x7F) << 16);
  o->tail = compete ? (o->tail | kTailCompeting) : (o->tail & ~kTailCompeting);
  return 0;
}

// Makes an object just for showing lanes, so without lane data for the entry there is none. With
// kParam426 set in the second parameter word, the lanes also need a nonzero info[3].
int tmq_gd_BuildLaneHint(TmqGuideEngine* engine, TmqRouteRingEntry* e, TmqRouteRingEntry* f, TmqGuideObject* o) {
  if (ring_entry::bits(e->w[2], 30, 2) != 0 || ring_entry::kind(*e) == 15 || ring_entry::kind(*e) == 4) return -1;
  TmqGuideLanes lanes;
  if (tmq_gd_GetLaneInfo(engine, e, &lanes, nullptr) != 0) return -1;
  if ((engine->work->params.second & kParam426) && lanes.info[3] == 0) return -1;
  if (!tmq_gd_FillObjectCommon(engine, e, f, o)) return -1;
  // Lane codes 2, 3 and 4 become directions 4, 6 and 1; other codes give 0.
  const uint8_t direction = lanes.code == 2 ? 4 : lanes.code == 3 ? 6 : lanes.code == 4 ? 1 : 0;
  tmq_gd_SetObjectType(o, 8, 7, direction);
  o->common.lanes = lanes;
  return 0;
}

namespace {

// The recognizers a junction view tries for each junction it spans.
bool build_inner(TmqGuideEngine* engine, TmqRouteRingEntry* x, TmqRouteRingEntry* exit, TmqRoadStretch* br,
                 int32_t count, int32_t chosen, TmqGuideObject* t) {
  return tmq_gd_BuildFastRoadObject(engine, x, exit, br, count, chosen, t) == 0 ||
         tmq_gd_BuildSameNameReturn(engine, x, exit, t) == 0 ||
         tmq_gd_BuildFormChange(engine, x, exit, br, count, chosen, t) == 0 ||
         tmq_gd_BuildCompositeJunction(engine, x, exit, br, count, chosen, t) == 0 ||
         tmq_gd_BuildLinkChange(engine, x, exit, t) == 0 ||
         tmq_gd_BuildFormTwoEntry(engine, x, exit, br, count, chosen, t) == 0 ||
         tmq_gd_BuildTurn(engine, x, exit, br, count, chosen, t) == 0;
}

// Unpacks the tail word into separate fields. A tail of 0x08000316 gives segment 3, competing 1
// and class 22. The gap is left to the caller, who knows the previous sub-entry.
TmqGuideEntry sub_entry_of(const TmqGuideObject& t) {
  TmqGuideEntry s{};
  s.common = t.common;
  s.innerLength = t.innerLength;
  s.innerTime = t.innerTime;
  s.from = t.from, s.to = t.to, s.via = t.via;
  s.fromRing = t.fromRing, s.toRing = t.toRing, s.viaRing = t.viaRing;
  s.segment = static_cast<int16_t>((t.tail >> 8) & 0xFF);
  s.competing = (t.tail & kTailCompeting) ? 1 : 0;
  s.classCopy = static_cast<uint8_t>(t.tail & 0xFF);
  return s;
}

// The value 7 stands for no digit, and an empty text gives it as well.
int digit_at(const char16_t* text) { return text[0] >= u'0' && text[0] <= u'9' ? text[0] - u'0' : 7; }

}  // namespace

// Looks for a route link after e whose road id is among the pictures stored for the junction, then
// describes each junction up to that link as a sub-entry. The distance and time ahead in o have to
// be set on entry: they start the running totals and are kept when the object is cleared.
// Depending on the flags, a view whose sub-entries do not justify it is dropped.
int tmq_gd_BuildJunctionView(TmqGuideEngine* engine, TmqRouteRingEntry* e, TmqRouteRingEntry*, TmqGuideObject* o) {
  if (engine == nullptr || engine->work == nullptr || e == nullptr || o == nullptr) return -1;
  TmqGuideWork& w = *engine->work;
  TmqRouteRing& ring = w.ring;
  TmqGuideNode node;
  int32_t nodeIndex = 0;
  if (!tmq_gd_EndNode(*e, &node, &nodeIndex) || nodeIndex < 1) return -1;
  TmqRouteRingEntry* next = tmq_gd_RingNext(&ring, e);
  if (next == nullptr) return -1;
  const int32_t cell = ring_entry::cell(*e);
  int32_t ids[kMaxViewIds] = {};
  // Holds the capacity going in and the number of ids coming out; the search below relies on the
  // latter.
  int32_t idCount = kMaxViewIds;
  if (const int st = tmq_dal_get_junction_picture_ids(cell, nodeIndex, &idCount, ids); st != 0) return st;
  // The route's link whose road leaves the junction by one of its views.
  TmqRouteRingEntry* b = nullptr;
  int32_t viewId = 0, sum = 0, sumTime = 0;
  TmqJunctionView view;
  TmqPictureName code;
  for (TmqRouteRingEntry* r = next; r != nullptr && ring_entry::segment(*r) <= ring_entry::segment(*e);
       r = tmq_gd_RingNext(&ring, r)) {
    TmqGuideLinkInfo info;
    if (!read_info(*r, &info)) return -1;
    const int32_t id = static_cast<int32_t>(info.roadId);
    if (id > 0 && std::find(ids, ids + idCount, id) != ids + idCount) {
      b = r, viewId = id;
      break;
    }
    sum += ring_entry::length(*r), sumTime += ring_entry::time(*r);
    // Beyond 1000 m the search goes on only over links of form 1. The sums leave out the link that
    // matches, so they run from the end of e to the start of b.
    if (sum > kViewSearchMetres && form(*r) != 1) return kViewNoPicture;
  }
  if (b == nullptr) return kViewNoPicture;
  if (tmq_dal_get_junction_picture(cell, nodeIndex, viewId, &view) != 0 ||
      tmq_dal_get_picture_by_record(&view, &code) != 0)
    return kViewNoPicture;
  char16_t text[kGuideTextBytes / 2] = {};
  // The picture text is read as 16-bit units, low byte first. The last element is never written
  // and stays zero, so the text is always terminated.
  for (size_t i = 0; i + 1 < std::size(text) && i * 2 + 1 < sizeof code.text; ++i) {
    text[i] = static_cast<char16_t>(code.text[2 * i] | (code.text[2 * i + 1] << 8));
    if (text[i] == 0) break;
  }
  if (text[0] == 0) return kViewNoPicture;
  // The junctions the view spans, each as a sub-entry.
  const int32_t ringB = tmq_gd_RingIndexOf(&ring, b);
  TmqGuideEntry subs[kGuideSubEntries];
  int16_t subCount = 0;
  TmqRouteRingEntry* x = e;
  int32_t running = o->common.distanceAhead, runningTime = o->common.timeAhead;
  bool passedB = false;
  while (subCount < kGuideSubEntries && x != nullptr) {
    TmqRoadStretch br[kJunctionMaxBranches];
    int32_t count = 0, chosen = -1;
    TmqRouteRingEntry* exit = nullptr;
    int compete = 0;
    // When a junction cannot be analysed, the walk stops and the sub-entries found so far are
    // still used.
    if (tmq_gd_AnalyseJunction(engine, x, kJunctionMaxBranches, br, &count, &chosen, &exit, &compete) != 0 ||
        exit == nullptr)
      break;
    int32_t walk = 0, walkTime = 0;
    // Adds up the links inside the junction, without the exit link. The sub-entry is thus placed
    // where the exit begins.
    for (TmqRouteRingEntry* r = tmq_gd_RingNext(&ring, x); r != nullptr && r != exit; r = tmq_gd_RingNext(&ring, r)) {
      if (r == b) passedB = true;
      walk += ring_entry::length(*r), walkTime += ring_entry::time(*r);
    }
    if (exit == b) passedB = true;
    TmqGuideObject t;
    tmq_gd_ClearObject(&t);
    // Set before the recognizers run, because the fast-road one reads this bit from the tail.
    t.tail = compete ? kTailCompeting : 0;
    t.innerLength = static_cast<uint16_t>(std::min<int32_t>(walk, 0xFFFF));
    t.innerTime = static_cast<uint16_t>(std::min<int32_t>(walkTime, 0xFFFF));
    t.common.distanceAhead = running + walk;
    t.common.timeAhead = runningTime + walkTime;
    if (!build_inner(engine, x, exit, br, count, chosen, &t)) {
      // A junction without an object is stepped over, unless the link of the view has been
      // reached; beyond it the picture has nothing to describe.
      if (passedB) break;
      running += walk + ring_entry::length(*exit), runningTime += walkTime + ring_entry::time(*exit);
      x = exit;
      continue;
    }
    TmqGuideEntry s = sub_entry_of(t);
    // Sub-entries at 300 and 420 m get gaps of 300 and 120.
    s.common.gap = subCount == 0 ? s.common.distanceAhead : s.common.distanceAhead - subs[subCount - 1].common.distanceAhead;
    subs[subCount++] = s;
    TmqRouteRingEntry* to = tmq_gd_RingAt(&ring, t.toRing);
    // Ends the walk once the chosen road or the target has reached the link of the view, so no
    // later junction is included.
    if (to == nullptr || tmq_gd_EntryInStretch(b, &br[chosen]) || exit == b || t.toRing >= ringB) break;
    // The next junction is counted from the end of the target link: 300 m ahead, 50 m inside and a
    // target of 200 m give 550.
    running = s.common.distanceAhead + static_cast<int32_t>(s.innerLength) + ring_entry::length(*to);
    runningTime = s.common.timeAhead + static_cast<int32_t>(s.innerTime) + ring_entry::time(*to);
    x = to;
  }
  const uint32_t flags = w.params.flags;
  // A lone entry onto a form-2 link, type 8 with sub-kind 5, gets a view only with kParam106 set.
  if (!(flags & kParam106) && subCount == 1 && subs[0].common.type == 8 && guide_object::sub_kind(subs[0].common) == 5)
    return -1;
  if (!(flags & kParam3)) {
    // Without kParam3 a view needs at least one sub-entry with a maneuver, and a single one of
    // type 6 is not enough.
    bool maneuver = false;
    for (int i = 0; i < subCount; ++i) maneuver = maneuver || subs[i].common.maneuver != 0;
    if (subCount == 0 || !maneuver || (subCount == 1 && subs[0].common.type == 6)) return -1;
  }
  // Type 5 with sub-kind 4 is what tmq_gd_BuildCompositeJunction makes when the route starts among
  // kind-10 links; no view is built for it.
  if (subCount > 0 && subs[0].common.type == 5 && guide_object::sub_kind(subs[0].common) == 4) return -1;
  // The view object.
  const uint32_t keep = o->tail & (kTailCompeting | (1u << 29));
  const int32_t distance = o->common.distanceAhead, time = o->common.timeAhead;
  tmq_gd_ClearObject(o);
  o->common.distanceAhead = distance, o->common.timeAhead = time;
  o->common.type = 8;
  guide_object::set_sub_kind(o->common, 1);
  o->common.maneuver = 1, o->common.valid = 1, o->common.gap = 0;
  o->viewKeys[0].picture = static_cast<uint32_t>(cell);
  o->viewKeys[1].picture = static_cast<uint32_t>(nodeIndex);
  o->viewWord = static_cast<uint32_t>(viewId);
  o->viewKindWord = static_cast<uint32_t>(view.arrow_kind & 0xF) << 8;
  o->detail1 = static_cast<uint32_t>(cell), o->detail2 = static_cast<uint32_t>(nodeIndex),
  o->detail3 = static_cast<uint32_t>(viewId);
  o->start = tmq_gd_RingSlot(*e);
  o->startRing = static_cast<int16_t>(tmq_gd_RingIndexOf(&ring, e));
  o->innerLength = static_cast<uint16_t>(std::min<int32_t>(sum, 0xFFFF));
  o->innerTime = static_cast<uint16_t>(std::min<int32_t>(sumTime, 0xFFFF));
  o->refCount = static_cast<int16_t>(idCount);
  o->refs[0].cell_id = ring_entry::cell(*b);
  // The link number fills the lower bits and the direction goes into bit 16.
  o->refs[0].code = static_cast<uint32_t>(ring_entry::link(*b)) | (static_cast<uint32_t>(ring_entry::against(*b)) << 16);
  TmqRouteRingEntry* from = tmq_gd_RingAt(&ring, static_cast<int16_t>(ringB - 1));
  if (from == nullptr) return -1;
  o->from = tmq_gd_RingSlot(*from);
  o->fromRing = static_cast<int16_t>(ringB - 1);
  // The view reaches to the link that matched or to the target of the last sub-entry, whichever
  // lies further along the ring.
  o->toRing = static_cast<int16_t>(std::max<int32_t>(ringB, subCount > 0 ? subs[subCount - 1].toRing : ringB));
  TmqRouteRingEntry* to = tmq_gd_RingAt(&ring, o->toRing);
  if (to == nullptr) return -1;
  o->to = tmq_gd_RingSlot(*to);
  o->viaRing = subCount > 0 ? subs[subCount - 1].fromRing : o->fromRing;
  if (TmqRouteRingEntry* via = tmq_gd_RingAt(&ring, o->viaRing)) o->via = tmq_gd_RingSlot(*via);
  o->tail = keep | 7u | tmq_gd_LinkTail(*from, *to);
  TmqGuideNode at;
  // The position is the end of the link from which the last described turn is made, or the end of
  // b when there are no sub-entries.
  const TmqRouteRingEntry* placed = subCount > 0 ? tmq_gd_RingAt(&ring, subs[subCount - 1].fromRing) : b;
  if (placed == nullptr || !tmq_gd_EndNode(*placed, &at)) return -1;
  o->common.x = at.x, o->common.y = at.y;
  for (int i = 0; i < subCount; ++i) o->subs[i] = subs[i];
  o->subCount = subCount;
  // Codes: the turn-class digit of the picture's code text, and the digit
  // after its '*'.
  int first = digit_at(text);
  int second = tmq_gd_DigitAfterStar(text, 1);
  uint8_t direction = 0;
  const TmqGuideEntry* last = subCount > 0 ? &subs[subCount - 1] : nullptr;
  // Digits in the picture text take precedence over the sub-entries. If just the second is missing
  // and more than 50 m lie inside, the last sub-entry supplies it, provided it ends on the same
  // entry as the view.
  if (first != 7 || second != 7) {
    if (o->innerLength > 50 && second == 7)
      second = last != nullptr && last->toRing == o->toRing ? last->common.direction : 0;
  } else if (subCount > 0 && (( subs[0].common.type == 4 && guide_object::sub_kind(subs[0].common) == 4) ||
                              (o->innerLength == 0 && subCount == 1))) {
    o->tail |= kTailCompeting;
    direction = subs[0].common.direction;
  } else if (subCount == 0) {
    direction = 0;
  } else if (o->innerLength <= 50) {
    o->tail |= kTailCompeting;
    direction = last->common.direction;
  } else {
    // Over a longer span both codes come from sub-entries. The first is used only if that
    // sub-entry starts at e, since otherwise a junction without an object came before it.
    first = subs[0].from.cellId == static_cast<uint32_t>(ring_entry::cell(*e)) &&
                    subs[0].from.link == static_cast<int16_t>(ring_entry::link(*e))
                ? subs[0].common.direction
                : 0;
    if (second == 7) second = last->toRing == o->toRing ? last->common.direction : 0;
  }
  // The two codes share the bit fields that hold the exit number and road count in a composite
  // junction object, so a reader has to look at the object's type first.
  o->common.head = (o->common.head & ~((0x7Fu << 9) | (0x7Fu << 16))) | ((static_cast<uint32_t>(first) & 0x7F) << 9) |
                   ((static_cast<uint32_t>(second) & 0x7F) << 16);
  o->common.direction = direction;
  // The text buffer started out zeroed, so the bytes after the end of the text are zero in the
  // copy too.
  std::memcpy(o->viewCode, text, sizeof o->viewCode);
  tmq_gd_NextRoadName(engine->work, to, o->common.roadName, sizeof o->common.roadName);
  tmq_gd_ReadLinkText(static_cast<uint32_t>(ring_entry::cell(*b)), ring_entry::link(*b), 0, o->common.signText,
                      static_cast<int32_t>(sizeof o->common.signText));
  // Lanes are an extra here: the result is not checked, and the view succeeds without them.
  tmq_gd_FindLaneInfo(engine, e, to, &o->common.lanes, nullptr);
  return 0;
}
