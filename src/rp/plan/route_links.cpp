// Route link records and route result extraction.
#include "rp/plan/route_links.h"

#include <vector>

#include "rp/search/link_restrictions.h"
#include "rp/search/routing_cell.h"

namespace {

constexpr uint32_t kClassBit10 = 1u << 10;
constexpr uint32_t kClassTruckRecord = 1u << 12;

// One route link with its segment and its place there. Both numbers come from the store, so they
// stay right when a join before it was left out of the list.
struct Placed {
  TmqRouteLink link;
  int16_t segment, position;
};

// The route's links in order; with `skip_joins` a leg's first link is left out
// when it is the link the leg before ended on.
std::vector<Placed> route_links(const TmqRouteStore& st, bool skip_joins) {
  std::vector<Placed> out;
  for (int32_t i = 0; i < st.head.segmentCount; ++i) {
    const TmqRouteSegment& seg = st.segments[i];
    for (int32_t k = 0; k < tmq_rp_SegLinkCount(seg); ++k) {
      const TmqRouteLink& l = st.links[seg.firstLink + k];
      // Only cell and link index are compared, not the direction. If leg 0 ends on a link and leg
      // 1 starts on it, leg 1's first entry in the list has position 1.
      if (skip_joins && k == 0 && !out.empty() && out.back().link.cellId == l.cellId &&
          out.back().link.linkIndex == l.linkIndex)
        continue;
      out.push_back({l, static_cast<int16_t>(i), static_cast<int16_t>(k)});
    }
  }
  return out;
}

// Class words of the route's links, loading each cell once in a row.
class ClassWords {
 public:
  // sublayers: the sub-layers the cells are loaded with (bit 1 the time records).
  explicit ClassWords(int32_t sublayers = 0) : sublayers_(sublayers) {}
  ~ClassWords() { tmq_rp_ReleaseRoutingCell(&cell_); }
  bool get(const TmqRouteLink& l, uint32_t* word) {
    if (cell_.id != static_cast<int32_t>(l.cellId)) {
      // One cell is held at a time, so the old one goes before the next is loaded.
      tmq_rp_ReleaseRoutingCell(&cell_);
      if (tmq_rp_LoadRoutingCell(static_cast<int32_t>(l.cellId), sublayers_, &cell_) != 0) return false;
    }
    TmqRpLink link;
    if (!tmq_rp_CellLink(cell_, l.linkIndex, &link)) return false;
    *word = link.classWord;
    return true;
  }
  // Whether the link (its cell loaded by get) is closed on the date by its time record.
  bool closed(const TmqRouteLink& l, const TmqRpDate& date) const {
    // Reads the cell that is held now, so get must have succeeded for this same link just before,
    // with the time records asked for at construction. An invalid date, a missing record or an
    // empty item means not closed.
    ByteSpan record, block;
    if (!date.valid() || !tmq_rp_SublayerRecord(cell_, kRpTimeSublayer, l.linkIndex, &record, &block)) return false;
    const ByteSpan item = tmq_rp_TimeItem(record, block);
    return item.size != 0 && tmq_rp_TimeRestricted(item, date, true);
  }

 private:
  int32_t sublayers_;
  TmqRpCell cell_;
};

// The sub-layer mask bit of the time records.
constexpr int32_t kTimeRecords = 2;

}  // namespace

int32_t tmq_rp_ExtractResult(const TmqRpPlanner* p, uint32_t checks, TmqRpResultItem* items, int32_t capacity,
                             TmqRpRestrictionCounts* counts) {
  if (counts != nullptr) *counts = TmqRpRestrictionCounts{};
  if (p == nullptr || p->store == nullptr || items == nullptr || capacity <= 0) return 0;
  for (int32_t i = 0; i < capacity; ++i) items[i] = TmqRpResultItem{};
  const TmqRouteStore& st = *p->store;
  if (st.valid == 0 || st.head.segmentCount <= 0) return 0;
  const bool truck = p->search.cost.truck != 0;
  const std::vector<Placed> links = route_links(st, true);
  ClassWords words((checks & kRpCheckClosures) ? kTimeRecords : 0);
  // Starts at the driven part of the first link, whose full length is never added below. With 40
  // driven and lengths 100, 200 and 300, the three links get 40, 40 and 240.
  int64_t metres = st.segments[0].firstLinkDriven;
  // -2 and not -1: at k = 0 the test against k - 1 would otherwise claim a previous item.
  int32_t written = 0, last_written = -2;
  for (int32_t k = 0; k < static_cast<int32_t>(links.size()); ++k) {
    const TmqRouteLink& l = links[k].link;
    uint32_t word = 0;
    if (!words.get(l, &word)) return -1;
    uint32_t marks = 0;
    if (truck && (checks & kRpCheckClassBit10) && (word & kClassBit10)) {
      marks |= kRpMarkClassBit10;
      if (counts != nullptr) ++counts->count[0];
    }
    if (truck && (checks & kRpCheckTruckRecords) && (word & kClassTruckRecord)) {
      marks |= kRpMarkTruckRecord;
      if (counts != nullptr) ++counts->count[3];
    }
    // The class bit is tested first, so the record is looked up only for links that have one.
    if ((checks & kRpCheckClosures) && (word & kRpClassTimeRecord) && words.closed(l, p->search.date))
      marks |= kRpMarkClosed;
    if (marks != 0) {
      // A full list ends the walk at the next marked link. The counters include that link, as they
      // are raised before this test.
      if (written == capacity) return written;
      TmqRpResultItem& it = items[written++];
      it.marks = marks;
      // Link index 5 driven in reverse right after another marked link gives 1 + 2 + 20 = 23.
      it.word = (last_written == k - 1 ? 1u : 0u) | (tmq_rp_LinkReverse(l) ? 2u : 0u) |
                ((static_cast<uint32_t>(l.linkIndex) & 0xFFFF) << 2);
      it.cellId = l.cellId;
      it.metres = static_cast<uint32_t>(metres);
      it.segment = links[k].segment;
      it.position = links[k].position;
      last_written = k;
    }
    if (k > 0) metres += tmq_rp_LinkLength(l);
  }
  return written;
}

int32_t tmq_rp_CountRouteRestrictions(const TmqRpPlanner* p, TmqRpRestrictionCounts* counts) {
  if (counts != nullptr) *counts = TmqRpRestrictionCounts{};
  if (p == nullptr || p->store == nullptr || counts == nullptr) return -1;
  const TmqRouteStore& st = *p->store;
  if (st.valid == 0 || st.head.segmentCount <= 0) return -1;
  ClassWords words;
  // Joins are kept, so a link that ends one leg and starts the next counts twice. Truck mode is
  // not asked here, and only the first counter is raised.
  for (const Placed& pl : route_links(st, false)) {
    uint32_t word = 0;
    if (!words.get(pl.link, &word)) return -1;
    if (word & kClassBit10) ++counts->count[0];
  }
  return 0;
}

int32_t tmq_rp_LinksToNextJunction(const TmqRpPlanner* p, bool from_link, const TmqRpLinkRef* from, TmqRpLinkRef* out,
                                   int32_t capacity) {
  if (p == nullptr || p->store == nullptr) return -1;
  const std::vector<Placed> links = route_links(*p->store, false);
  const int32_t n = static_cast<int32_t>(links.size());
  if (n < 2) return 0;
  int32_t start = 0;
  if (from != nullptr) {
    // The first entry that agrees in cell, link and direction is taken; a later pass over the same
    // link is not seen.
    int32_t at = -1;
    for (int32_t k = 0; k < n && at < 0; ++k) {
      const TmqRouteLink& l = links[k].link;
      if (static_cast<int32_t>(l.cellId) == from->cellId && l.linkIndex == from->link &&
          tmq_rp_LinkReverse(l) == (from->against != 0))
        at = k;
    }
    if (at < 0) return -2;
    // A leg that starts on the link the one before ended on: the later entry.
    if (at + 1 < n && links[at + 1].link.cellId == links[at].link.cellId &&
        links[at + 1].link.linkIndex == links[at].link.linkIndex)
      ++at;
    if (at == n - 1) return -2;
    // At least one link follows here, so at + 1 is a valid index.
    start = from_link ? at : at + 1;
  }
  // A search object made only to carry the rules: the planner's costs, with the preference and
  // vehicle flags of its copy. No search is run with it.
  TmqRpSearch rules;
  rules.cost = p->search.cost;
  rules.cost.requestFlags = p->copy.preferenceFlags;
  rules.rules.vehicleFlags = p->copy.vehicleFlags;
  int32_t written = 0;
  // The last link is left out because no route goes on from it; getting that far means no junction
  // was found.
  for (int32_t k = start; k < n - 1; ++k) {
    const TmqRouteLink& l = links[k].link;
    const int32_t cell = static_cast<int32_t>(l.cellId);
    TmqRpCell rc;
    TmqRpLink link;
    bool special = false;
    // If the cell cannot be loaded the link is treated as an ordinary one and still written.
    if (tmq_rp_LoadRoutingCell(cell, 0, &rc) == 0) {
      special = tmq_rp_CellLink(rc, l.linkIndex, &link) && tmq_rp_LinkKind(link) == 4;
      tmq_rp_ReleaseRoutingCell(&rc);
    }
    if (special) continue;
    // Tested before writing, so a junction at the fourth ordinary link with capacity 3 gives 0,
    // although three links are already in the output.
    if (written == capacity) return 0;
    out[written++] = TmqRpLinkRef{cell, l.linkIndex, tmq_rp_LinkReverse(l) ? 1 : 0};
    // A link driven in reverse is left at its start, end 0, any other at end 1. The link itself is
    // skipped, so turning back is not a way on; a count of -1 simply lets the walk continue.
    if (tmq_rp_CountContinuations(rules, true, cell, l.linkIndex, tmq_rp_LinkReverse(l) ? 0 : 1) > 1) return written;
  }
  return 0;
}
