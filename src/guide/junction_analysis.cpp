// Junction analysis.
#include "guide/junction_analysis.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "dal/road_network.h"
#include "guide/branch_decisions.h"
#include "guide/link_info.h"
#include "guide/route_ring.h"

namespace {

// Gathers the roads at the end of a ring entry into the caller's array and works out which of them
// the route leaves by. The node list grows as short connectors are crossed, so one pass covers a
// junction spread over several nodes. Connector loops are then dropped, the arriving and exit
// entries located on the ring, and the two carriageways of a road merged. The array is reordered
// in place at several steps, so an index found before the merge is looked up again after it. Turn
// angles and classes come last, because they depend on the merged headings.
constexpr int32_t kNodeLinks = 32;
// A stretch through a node of two links counts this many metres when it does
// not hold the arriving link.
constexpr int32_t kThroughNodeLength = 20;

struct NodeRef {
  uint32_t cell;
  uint32_t node;
  bool scan;  // its links are asked for (a border partner's come with its node's)
};

bool listed(const std::vector<NodeRef>& nodes, const TmqStretchNode& n) {
  for (const NodeRef& r : nodes)
    if (r.cell == n.cellId && r.node == n.node) return true;
  return false;
}

// Compares cell and link without the direction of travel, so it also matches a link driven the
// other way. A null entry gives false, so a missing neighbour needs no check by the caller.
bool holds(const TmqRoadStretch& s, const TmqRouteRingEntry* e) {
  return e != nullptr && tmq_gd_LinkInStretch(static_cast<uint32_t>(ring_entry::cell(*e)), ring_entry::link(*e), &s);
}

// Turns a full-circle angle into its size on either side: 350 becomes 10, 180 stays 180.
int32_t folded(int32_t angle) { return angle > 180 ? 360 - angle : angle; }

// The last entry in the ring need not be the end of the route. It has to close a segment, and that
// segment has to be the route's final one.
bool route_ends_at(TmqGuideEngine* engine, const TmqRouteRingEntry* last) {
  return last != nullptr && ring_entry::segment_end(*last) && engine->route != nullptr &&
         ring_entry::segment(*last) == engine->route->head.segmentCount - 1;
}

// Merges the second of two stretches taken for one road into the first.
void merge_into(TmqRoadStretch& a, const TmqRoadStretch& b) {
  // Headings are averaged end by end. When the two stretches run in opposite senses, the start of
  // one lies beside the end of the other, so b's headings are swapped first. Apart from the
  // headings and the link list, everything stays as it was in a.
  const bool same_sense = stretch::against(a) == stretch::against(b);
  const int16_t b_start = same_sense ? b.startHeading : b.endHeading;
  const int16_t b_end = same_sense ? b.endHeading : b.startHeading;
  a.startHeading = static_cast<int16_t>(tmq_gd_MidAngle(a.startHeading, b_start));
  a.endHeading = static_cast<int16_t>(tmq_gd_MidAngle(a.endHeading, b_end));
  // Taking over b's links lets holds() find the route on either carriageway afterwards. Links
  // beyond kStretchMaxLinks are dropped.
  for (int i = 0; i < b.subCount && a.subCount < kStretchMaxLinks; ++i) a.subs[a.subCount++] = b.subs[i];
}

}  // namespace

int tmq_gd_AnalyseJunction(TmqGuideEngine* engine, TmqRouteRingEntry* entry, int32_t maxBranches,
                           TmqRoadStretch* branches, int32_t* countOut, int32_t* chosenOut, TmqRouteRingEntry** exitOut,
                           int* competeOut) {
  // Room for one branch is the least needed, since branches[0] is cleared before any road has been
  // found.
  if (engine == nullptr || engine->work == nullptr || entry == nullptr || branches == nullptr || maxBranches < 1)
    return -1;
  TmqRouteRing& ring = engine->work->ring;
  branches[0] = TmqRoadStretch{};
  TmqGuideLinkInfo a;
  if (tmq_gd_ReadLinkInfo(static_cast<uint32_t>(ring_entry::cell(*entry)), ring_entry::link(*entry), &a) != 0)
    return -1;
  const int32_t at = ring_entry::against(*entry) ? a.startNode : a.endNode;
  TmqGuideNode node;
  if (tmq_gd_ReadNodeRecord(a.cellId, at, &node) != 0) return -1;
  std::vector<NodeRef> nodes = {{a.cellId, static_cast<uint32_t>(at), true}};
  // At a cell border the same place has a second node in the neighbouring cell. It is listed so
  // that listed() recognises stretches ending there, but it is not scanned.
  if ((node.flags >> 16) & 1) {
    int32_t pc = -1, pn = 0;
    if (tmq_dal_get_border_link(static_cast<int32_t>(a.cellId), static_cast<int>(node.flags & 3), at, &pc, &pn) != 0 ||
        pn <= 0)
      return -1;
    nodes.push_back({static_cast<uint32_t>(pc), static_cast<uint32_t>(pn), false});
  }
  TmqRouteRingEntry* u = tmq_gd_RingNext(&ring, entry);
  TmqRouteRingEntry* last = tmq_gd_RingLast(&ring);
  if (u == nullptr || last == nullptr) return -1;
  int32_t count = 0;
  bool composite = false;
  const bool walking = engine->work->runMode == 1;
  // The list grows inside this loop, and push_back may move its storage, so it is walked by index
  // and not by iterator or reference.
  for (size_t n = 0; n < nodes.size() && count < maxBranches; ++n) {
    if (!nodes[n].scan) continue;
    TmqGuideNode here;
    if (tmq_gd_ReadNodeRecord(nodes[n].cell, static_cast<int32_t>(nodes[n].node), &here) != 0) return -1;
    TmqLinkRef refs[kNodeLinks];
    int32_t links = 0;
    // An error is accepted when the array came back full: the first 32 links are then used.
    if (tmq_dal_get_connected_links(static_cast<int32_t>(nodes[n].cell), static_cast<int32_t>(nodes[n].node),
                                    kNodeLinks, &links, refs) != 0 &&
        links < kNodeLinks)
      return -1;
    for (int32_t k = 0; k < links && count < maxBranches; ++k) {
      const uint32_t cell = static_cast<uint32_t>(refs[k].cell_id);
      const int32_t link = tmq_link_ref_link(refs[k]);
      TmqGuideLinkInfo info;
      if (tmq_gd_ReadLinkInfo(cell, link, &info) != 0) continue;
      // The link leaves this node (or, across a border, its partner at the
      // same place): along the link when its start node lies there.
      TmqGuideNode start;
      // Positions are compared and not node numbers, because the partner node across a border has
      // another cell and number for the same place.
      const int direction =
          tmq_gd_ReadNodeRecord(cell, info.startNode, &start) == 0 && start.x == here.x && start.y == here.y ? 0 : 1;
      TmqRoadStretch s{};
      if (tmq_gd_BuildRoadStretch(engine, 1, &s, cell, link, direction, nullptr) != 0) continue;
      const bool has_a =
          tmq_gd_LinkInStretch(static_cast<uint32_t>(ring_entry::cell(*entry)), ring_entry::link(*entry), &s);
      const bool has_u = holds(s, u);
      int32_t length = stretch::length(s);
      // Only the connector test below uses this length. A 400 m stretch of kind 8 at such a node
      // counts as 20 and so passes the limit of 30.
      if (links == 2 && !has_a) length = kThroughNodeLength;
      const int kind = stretch::kind(s);
      // A stretch with the arriving link is never crossed, which keeps the walk from running back
      // along the road it came by. One of kind 8 that holds the route's next entry stays a branch,
      // since it may be the exit.
      const bool connector = (tmq_gd_IsShortConnector(kind, length) || (kind == 8 && length < 30 && !has_u)) &&
                             s.startExtra <= 0 && s.endExtra <= 0 && !(has_u && kind == 8) &&
                             ((s.s2 >> 15) & 0x3FF) == 0 && !has_a;
      // Walking gathers only the links at the node itself.
      if (connector && !walking) {
        // The node list is capped; once it is full, a connector is still left out of the branches
        // but its far end is not visited.
        const TmqStretchNode far = stretch::against(s) ? s.nodeA : s.nodeB;
        if (!listed(nodes, far) && nodes.size() < static_cast<size_t>(kJunctionMaxNodes))
          nodes.push_back({far.cellId, far.node, true});
        composite = true;
        continue;
      }
      // A road can be met from more than one node of the junction; it is taken the first time.
      if (tmq_gd_RefInStretches(s.subs[0].cellId, tmq_gd_SubLink(s.subs[0]), count, branches)) continue;
      if ((info.specialRoad & 3) != 0 && !walking) continue;
      branches[count++] = s;
    }
  }
  // Branches that join two nodes of the junction are connector loops.
  for (int32_t i = 0; i < count;) {
    if (listed(nodes, branches[i].nodeA) && listed(nodes, branches[i].nodeB)) {
      if (holds(branches[i], last) && route_ends_at(engine, last)) return kJunctionRouteEnds;
      std::copy(branches + i + 1, branches + count, branches + i);
      --count;
      continue;
    }
    ++i;
  }
  int32_t arriving = -1;
  for (int32_t i = 0; i < count && arriving < 0; ++i)
    if (holds(branches[i], entry)) arriving = i;
  if (arriving < 0) return kJunctionNotOnRoute;
  // The route's first entry beyond the arriving road, then the branch that
  // holds it and the last entry inside that branch's stretch.
  TmqRouteRingEntry* e = u;
  // holds() ignores direction, so turning back on the arriving link would look like staying on it.
  // The back_on_a test catches that case and stops at the reversed entry.
  for (; e != nullptr; e = tmq_gd_RingNext(&ring, e)) {
    const bool back_on_a = ring_entry::cell(*e) == ring_entry::cell(*entry) &&
                           ring_entry::link(*e) == ring_entry::link(*entry) &&
                           ring_entry::against(*e) != ring_entry::against(*entry);
    if (back_on_a || !holds(branches[arriving], e)) break;
  }
  TmqRouteRingEntry* exit = nullptr;
  int32_t exit_branch = -1;
  // Entries that no branch contains are the connectors inside the junction and are passed over.
  for (; e != nullptr && exit_branch < 0; e = tmq_gd_RingNext(&ring, e))
    for (int32_t i = 0; i < count; ++i)
      if (tmq_gd_EntryInStretch(e, &branches[i])) {
        exit_branch = i;
        exit = e;
        break;
      }
  if (exit == nullptr) return route_ends_at(engine, last) ? kJunctionRouteEnds : -1;
  // The exit moves on to the last consecutive entry in the same stretch, so that a caller can
  // continue from there without meeting the same road again.
  if (branches[exit_branch].subCount > 1)
    for (TmqRouteRingEntry* n = tmq_gd_RingNext(&ring, exit);
         n != nullptr && tmq_gd_EntryInStretch(n, &branches[exit_branch]); n = tmq_gd_RingNext(&ring, n))
      exit = n;
  // Two carriageways of one road count as one branch.
  if (count >= 3 || composite) {
    const int strict = count == 3 ? 1 : 0;
    for (int32_t i = 0; i < count; ++i)
      for (int32_t j = i + 1; j < count;) {
        if (!tmq_gd_SameRoad(&branches[i], &branches[j], 40, strict)) {
          ++j;
          continue;
        }
        // The stretch the route uses is the one kept.
        if (holds(branches[j], entry) || holds(branches[j], exit)) std::swap(branches[i], branches[j]);
        merge_into(branches[i], branches[j]);
        std::copy(branches + j + 1, branches + count, branches + j);
        --count;
        char16_t name[20] = {};
        const TmqStretchLink& rep =
            branches[i]
                .subs[stretch::attribute_sub(branches[i]) < branches[i].subCount ? stretch::attribute_sub(branches[i])
                                                                                 : 0];
        tmq_gd_GetLinkName(rep.cellId, tmq_gd_SubLink(rep), name, sizeof name);
        // Without a name there is little to tell roads apart, so an unnamed branch stops after its
        // first merge.
        if (name[0] == 0) break;
      }
  }
  arriving = -1;
  for (int32_t i = 0; i < count && arriving < 0; ++i)
    if (holds(branches[i], entry)) arriving = i;
  if (arriving < 0) return kJunctionNotOnRoute;
  std::swap(branches[0], branches[arriving]);
  // Turn angles and classes from the arriving road.
  const int32_t in = stretch::heading(branches[0]);
  TmqGuideLinkInfo arrive_info;
  const TmqStretchLink& arrive_rep = branches[0].subs[0];
  const bool have_arrive = tmq_gd_ReadLinkInfo(arrive_rep.cellId, tmq_gd_SubLink(arrive_rep), &arrive_info) == 0;
  int32_t chosen = -1;
  for (int32_t i = 0; i < count; ++i) {
    TmqRoadStretch& b = branches[i];
    const int32_t h = stretch::heading(b);
    b.turnAngle = static_cast<int16_t>(tmq_gd_TurnAngleOf(in, in, 0, h, h, 0));
    b.branchState = static_cast<uint8_t>(tmq_gd_TurnClass(b.turnAngle));
    // Classes 3 and 4 are settled by the side on which the branch lies: side 0 gives 4, other
    // sides give 3. The arriving stretch was built leaving the node, hence its negated direction.
    // If a read fails, the class from the angle stays.
    if (i > 0 && (b.branchState == 3 || b.branchState == 4) && have_arrive) {
      TmqGuideLinkInfo info;
      int side = -1;
      if (tmq_gd_ReadLinkInfo(b.subs[0].cellId, tmq_gd_SubLink(b.subs[0]), &info) == 0 &&
          tmq_gd_LinkSide(&arrive_info, tmq_gd_SubAgainst(arrive_rep) == 0, &info, tmq_gd_SubAgainst(b.subs[0]),
                          &side) == 0)
        b.branchState = static_cast<uint8_t>(side == 0 ? 4 : 3);
    }
    b.announcedClass = b.branchState;
    if (tmq_gd_IsPassable(&b) && tmq_gd_EntryInStretch(exit, &b)) chosen = i;
  }
  if (chosen < 0) return kJunctionNoExit;
  // Index 0 stays as it is, meaning the route turns back onto the arriving road.
  if (chosen >= 2) {
    std::swap(branches[1], branches[chosen]);
    chosen = 1;
  }
  // Side-road hints on the arriving entry.
  entry->w[3] &= ~(3u << 30);
  if (count >= 3 && folded(branches[chosen].turnAngle) < 45)
    for (int32_t i = chosen + 1; i < count; ++i) {
      const TmqRoadStretch& b = branches[i];
      const int32_t f = folded(b.turnAngle);
      // With the route going nearly straight on, a side road at 90 sets bit 31 and one at 270,
      // folded to 90, sets bit 30.
      if (tmq_gd_IsPassable(&b) && (b.s0 >> 28) < 4 && f > 15 && f < 120)
        entry->w[3] |= b.turnAngle < 181 ? (1u << 31) : (1u << 30);
    }
  int compete = 0;
  tmq_gd_DecideBranchClass(engine, branches, count, chosen, entry, exit, &compete);
  if (countOut) *countOut = count;
  if (chosenOut) *chosenOut = chosen;
  if (exitOut) *exitOut = exit;
  if (competeOut) *competeOut = compete;
  return 0;
}
