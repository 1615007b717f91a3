// The exits ahead on the held route.
#include "userdata/avoid/route_exits.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dal/data_path.h"
#include "dal/road_network.h"
#include "rp/module.h"
#include "userdata/avoid/avoided_roads.h"
#include "userdata/ud_status.h"
#include "util/byte_io.h"

using namespace avoid_entry;

namespace {

using Record = std::array<uint8_t, kAvoidEntrySize>;

// Road classes of highways and the form of a slip road, as the road records
// carry them (form in bits 0-3, class in bits 12-15 of the link's word).
constexpr uint32_t kClassMotorway = 2, kClassTrunk = 3;
constexpr uint32_t kFormSlip = 2;
constexpr uint32_t kTravelForward = 1, kTravelBackward = 2, kTravelClosed = 3;
// The sign word: bits 3-5 the number of sign names.
constexpr int kSignCountShift = 3;

struct Exit {
  Record record{};
  int32_t cell = 0;
  int32_t link = 0;  // the slip road's link
  // The link route planning avoids for it: the slip road's link of the coarse
  // road level the search runs on where it has one, else its own.
  int32_t avoidCell = 0, avoidLink = 0;
};

// What the list was built from: a route that differs is built again.
struct RouteSignature {
  int32_t links = 0;
  uint32_t firstCell = 0, lastCell = 0;
  int16_t firstLink = 0, lastLink = 0;
  int32_t vehicleAt = -1;
  bool operator==(const RouteSignature&) const = default;
};

struct ExitState {
  bool built = false;
  bool building = false;
  RouteSignature from;
  std::vector<Exit> exits;
  TmqRouteExitServices services;
};
ExitState g_exits;

// The held route's links as the map's road cells hold them, in driving
// order; null without a route.
const TmqRouteLinkList* route_links() {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || s->store.valid != 1 || s->store.linksUsed <= 0) return nullptr;
  const TmqRouteLinkList* list = tmq_hc_rp_RouteLinks(s);
  return list != nullptr && !list->entries.empty() ? list : nullptr;
}

int32_t entry_link(const TmqRouteLinkEntry& e) { return tmq_hc_rp_EntryLink(e); }
bool entry_reverse(const TmqRouteLinkEntry& e) { return (e.linkRef >> 16) & 1; }

// The entry the vehicle is on, or 0 when it is on none of the route.
int32_t vehicle_index(const TmqRouteLinkList& r) {
  int32_t cell = 0, link = 0;
  if (g_exits.services.vehicleLink == nullptr || !g_exits.services.vehicleLink(&cell, &link)) return 0;
  for (size_t i = 0; i < r.entries.size(); ++i)
    if (r.entries[i].cellId == cell && entry_link(r.entries[i]) == link) return static_cast<int32_t>(i);
  return 0;
}

RouteSignature signature_of(const TmqRouteLinkList& r) {
  RouteSignature g;
  g.links = static_cast<int32_t>(r.entries.size());
  g.firstCell = static_cast<uint32_t>(r.entries.front().cellId), g.firstLink = static_cast<int16_t>(entry_link(r.entries.front()));
  g.lastCell = static_cast<uint32_t>(r.entries.back().cellId), g.lastLink = static_cast<int16_t>(entry_link(r.entries.back()));
  g.vehicleAt = vehicle_index(r);
  return g;
}

void put_text(Record& e, size_t at, int chars, const char16_t* text) {
  for (int i = 0; i + 1 < chars && text[i] != 0; ++i) wr_u16(e.data() + at + 2 * i, text[i]);
}

bool highway(const uint8_t* rec) {
  const uint32_t cls = static_cast<uint32_t>(road_rec::road_class(rec));
  return (cls == kClassMotorway || cls == kClassTrunk) && (road_rec::flags(rec) & 0xF) != kFormSlip;
}

// The link that stands for a road link in the search: its link of level 2
// when it has one, else itself.
void search_link(const TmqRoadCell& rc, int32_t cell, int32_t link, int32_t* outCell, int32_t* outLink) {
  TmqLinkTopo t;
  const int32_t upper = tmq_dal_link_topo(&rc, link, &t) ? t.level2_id : 0;
  const int32_t upperCell = upper > 0 ? tmq_dal_cell_at_level(2, cell) : -1;
  *outCell = upperCell > 0 ? upperCell : cell;
  *outLink = upperCell > 0 ? upper : link;
}

// Where entry `at` is a highway link, the slip road leaving the node at its
// end in the direction of travel: the route's next link when the route
// leaves the highway there, else another slip road leaving; true with its
// link and the link the search avoids for it. `metres` gets the entry's length.
bool slip_leaving(const TmqRouteLinkList& r, size_t at, int32_t* slip, int32_t* metres, int32_t* avoidCell,
                  int32_t* avoidLink) {
  const TmqRouteLinkEntry& here = r.entries[at];
  const TmqRouteLinkEntry* next = at + 1 < r.entries.size() ? &r.entries[at + 1] : nullptr;
  const int32_t link = entry_link(here);
  TmqDalHeldCell h;
  if (h.get(here.cellId, 6) != 0) return false;
  TmqRoadCell rc;
  TmqLinkTopo topo;
  if (!tmq_dal_road_cell(&h.cell, &rc) || !tmq_dal_link_topo(&rc, link, &topo)) return false;
  if (const uint8_t* net = tmq_dal_link_net(&rc, link)) *metres = net_entry::length(net);
  const uint8_t* own = tmq_dal_road_record(&rc, link);
  if (own == nullptr || !highway(own)) return false;
  const int32_t node = entry_reverse(here) ? topo.start_node : topo.end_node;
  TmqNodeRec n;
  if (!tmq_dal_node_rec(&rc, node, &n)) return false;
  const bool nextHere = next != nullptr && next->cellId == here.cellId;
  if (nextHere) {
    const uint8_t* rec = tmq_dal_road_record(&rc, entry_link(*next));
    if (rec != nullptr && (road_rec::flags(rec) & 0xF) == kFormSlip) {
      *slip = entry_link(*next);
      search_link(rc, here.cellId, *slip, avoidCell, avoidLink);
      return true;
    }
  }
  const int32_t first = tmq_node_first_link(n);
  for (int k = 0; k < tmq_node_link_count(n); ++k) {
    TmqNodeLink e;
    if (!tmq_dal_node_link(&rc, first + k, &e)) break;
    if (e.link == link || (nextHere && e.link == entry_link(*next))) continue;
    const uint8_t* net = tmq_dal_link_net(&rc, e.link);
    const uint8_t* rec = tmq_dal_road_record(&rc, e.link);
    if (net == nullptr || rec == nullptr) continue;
    const uint32_t travel = net_entry::oneway(net);
    // Orientation 0: the link runs away from this node.
    const bool leaves = travel != kTravelClosed && (e.orientation == 0 ? travel != kTravelBackward
                                                                       : travel != kTravelForward);
    if (!leaves || (road_rec::flags(rec) & 0xF) != kFormSlip) continue;
    *slip = e.link;
    search_link(rc, here.cellId, *slip, avoidCell, avoidLink);
    return true;
  }
  return false;
}

// The name of the road the route reaches by the slip road that starts at
// entry `at`: the first link after the slip roads; empty when the route ends
// on them.
void road_beyond(const TmqRouteLinkList& r, size_t at, char16_t* name, int32_t count) {
  name[0] = 0;
  for (size_t i = at; i < r.entries.size(); ++i) {
    TmqDalHeldCell h;
    TmqRoadCell rc;
    const int32_t link = entry_link(r.entries[i]);
    if (h.get(r.entries[i].cellId, 6) != 0 || !tmq_dal_road_cell(&h.cell, &rc)) return;
    const uint8_t* rec = tmq_dal_road_record(&rc, link);
    if (rec == nullptr) return;
    if ((road_rec::flags(rec) & 0xF) == kFormSlip) continue;
    tmq_hc_rp_GetLinkRoadName(r.entries[i].cellId, link, name, count);
    return;
  }
}

// An exit record: the number and name of the road it leaves, the name on its
// sign (the slip road's own name, or for the exit the route takes the road it
// leads to), the distance and the exit flag.
Exit make_exit(const TmqRouteLinkList& r, size_t at, int32_t slip, int32_t metres) {
  Exit x;
  x.cell = r.entries[at].cellId, x.link = slip;
  x.avoidCell = x.cell, x.avoidLink = slip;
  const int32_t road = entry_link(r.entries[at]);
  char16_t name[kNameChars] = {}, number[8] = {}, sign[kNameChars] = {};
  tmq_hc_rp_GetLinkRoadName(x.cell, road, name, kNameChars);
  tmq_hc_rp_GetLinkRoadNumber(x.cell, road, number, 8);
  const bool taken = at + 1 < r.entries.size() && r.entries[at + 1].cellId == x.cell && entry_link(r.entries[at + 1]) == slip;
  if (taken)
    road_beyond(r, at + 1, sign, kNameChars);
  else
    tmq_hc_rp_GetLinkRoadName(x.cell, slip, sign, kNameChars);
  put_text(x.record, kName, kNameChars, name);
  put_text(x.record, kNumber, 8, number);
  uint32_t signs = 0;
  if (sign[0] != 0 && std::u16string_view(sign) != std::u16string_view(name)) {
    put_text(x.record, kMore, kNameChars, sign);
    signs = 1;
  }
  wr_u32(x.record.data() + kNameCounts, signs << kSignCountShift);
  wr_i32(x.record.data() + kDistance, metres);
  wr_u32(x.record.data() + kFlags, kExitRoadFlag);
  return x;
}

// A road of the route ahead as a candidate: the run of route entries from
// `first` to `last` (one road name), its distance from the vehicle to the
// run's start; the link avoided for it is the run's last link (as the search
// sees it).
Exit make_section(const TmqRouteLinkList& r, size_t first, size_t last, int32_t metres) {
  Exit x;
  x.cell = r.entries[last].cellId, x.link = entry_link(r.entries[last]);
  x.avoidCell = x.cell, x.avoidLink = x.link;
  TmqDalHeldCell h;
  TmqRoadCell rc;
  if (h.get(x.cell, 6) == 0 && tmq_dal_road_cell(&h.cell, &rc))
    search_link(rc, x.cell, x.link, &x.avoidCell, &x.avoidLink);
  char16_t name[kNameChars] = {}, number[8] = {};
  tmq_hc_rp_GetLinkRoadName(r.entries[first].cellId, entry_link(r.entries[first]), name, kNameChars);
  tmq_hc_rp_GetLinkRoadNumber(r.entries[first].cellId, entry_link(r.entries[first]), number, 8);
  put_text(x.record, kName, kNameChars, name);
  put_text(x.record, kNumber, 8, number);
  wr_i32(x.record.data() + kDistance, metres);
  return x;
}

// Without exits ahead (a route off the highways), the candidates are the
// roads of the route ahead, nearest first: each run of links of one name,
// from the one after the road the vehicle (or the route's start) is on,
// which cannot be gone round from there.
void build_sections(const TmqRouteLinkList& r, size_t from) {
  ExitState& s = g_exits;
  int64_t metres = 0;
  size_t start = from;
  std::u16string runName;
  auto link_name = [&](size_t i) {
    char16_t n[kNameChars] = {};
    tmq_hc_rp_GetLinkRoadName(r.entries[i].cellId, entry_link(r.entries[i]), n, kNameChars);
    return std::u16string(n);
  };
  auto link_metres = [&](size_t i) {
    TmqDalHeldCell h;
    TmqRoadCell rc;
    if (h.get(r.entries[i].cellId, 6) != 0 || !tmq_dal_road_cell(&h.cell, &rc)) return 0;
    const uint8_t* net = tmq_dal_link_net(&rc, entry_link(r.entries[i]));
    return net != nullptr ? static_cast<int>(net_entry::length(net)) : 0;
  };
  int64_t startMetres = 0;
  for (size_t i = from; i < r.entries.size() && static_cast<int32_t>(s.exits.size()) <= kExitIndexLimit; ++i) {
    const std::u16string name = link_name(i);
    if (i == from) runName = name;
    if (name != runName) {
      if (start != from) s.exits.push_back(make_section(r, start, i - 1, static_cast<int32_t>(startMetres)));
      start = i;
      runName = name;
      startMetres = metres;
    }
    // Entries of one link follow one another; the link counts once.
    const bool repeat = i > from && r.entries[i].cellId == r.entries[i - 1].cellId &&
                        entry_link(r.entries[i]) == entry_link(r.entries[i - 1]);
    if (!repeat) metres += link_metres(i);
  }
  if (start != from && start < r.entries.size() && static_cast<int32_t>(s.exits.size()) <= kExitIndexLimit)
    s.exits.push_back(make_section(r, start, r.entries.size() - 1, static_cast<int32_t>(startMetres)));
}

void build(const TmqRouteLinkList& r) {
  ExitState& s = g_exits;
  s.exits.clear();
  s.from = signature_of(r);
  s.built = true;
  const size_t from = static_cast<size_t>(s.from.vehicleAt);
  int64_t metres = 0;
  for (size_t i = from; i < r.entries.size() && static_cast<int32_t>(s.exits.size()) <= kExitIndexLimit; ++i) {
    // Entries of one link follow one another; the link counts once.
    if (i > from && r.entries[i].cellId == r.entries[i - 1].cellId &&
        entry_link(r.entries[i]) == entry_link(r.entries[i - 1]))
      continue;
    int32_t slip = 0, length = 0, avoidCell = 0, avoidLink = 0;
    const bool exit = slip_leaving(r, i, &slip, &length, &avoidCell, &avoidLink);
    metres += length;
    if (!exit) continue;
    s.exits.push_back(make_exit(r, i, slip, static_cast<int32_t>(metres)));
    s.exits.back().avoidCell = avoidCell, s.exits.back().avoidLink = avoidLink;
  }
  if (s.exits.empty()) build_sections(r, from);
}

// Builds the list again; the marks of the exits that stay ahead are kept.
void rebuild(const TmqRouteLinkList& r) {
  const std::vector<Exit> before = g_exits.exits;
  build(r);
  for (Exit& x : g_exits.exits)
    for (const Exit& b : before)
      if (b.cell == x.cell && b.link == x.link) std::memcpy(x.record.data() + kFlags, b.record.data() + kFlags, 4);
}

// The list for the held route, built again when the route changed or the
// vehicle moved on.
const TmqRouteLinkList* current_list() {
  const TmqRouteLinkList* r = route_links();
  if (r == nullptr) {
    g_exits.exits.clear();
    g_exits.built = false;
    return nullptr;
  }
  if (!g_exits.built || !(g_exits.from == signature_of(*r))) rebuild(*r);
  return r;
}

bool avoided(const Record& e) { return (rd_u32(e.data() + kFlags) & kAvoidAvoided) != 0; }

// Exits marked avoided that the store does not keep yet.
int32_t marked_outside_store() {
  int32_t n = 0;
  for (const Exit& x : g_exits.exits)
    if (avoided(x.record) && !tmq_ud_avoid_HasLink(x.avoidCell, x.avoidLink)) ++n;
  return n;
}

}  // namespace

void tmq_ud_avoid_SetRouteExitServices(const TmqRouteExitServices* services) {
  g_exits.services = services != nullptr ? *services : TmqRouteExitServices{};
  g_exits.built = false;
}

int32_t tmq_ud_avoid_GetRouteExit(int32_t index, uint8_t* entry) {
  if (entry == nullptr) return kExitNoBuffer;
  if (current_list() == nullptr) return kExitNoRoute;
  const std::vector<Exit>& list = g_exits.exits;
  if (list.empty()) return kExitNone;
  if (index < 0 || index > kExitIndexLimit || index >= static_cast<int32_t>(list.size())) return kExitBeyond;
  std::memcpy(entry, list[size_t(index)].record.data(), kAvoidEntrySize);
  return index + 1 == static_cast<int32_t>(list.size()) ? kExitLast : kExitMore;
}

int32_t tmq_ud_avoid_SetRouteExit(int32_t index, const uint8_t* entry) {
  if (entry == nullptr) return kExitNoBuffer;
  if (index < 0) return kExitNegativeIndex;
  if (current_list() == nullptr) return kExitNoRoute;
  std::vector<Exit>& list = g_exits.exits;
  const bool marking = (rd_u32(entry + kFlags) & kAvoidAvoided) != 0;
  if (index >= static_cast<int32_t>(list.size())) return marking ? kUdFull : kExitNotUsable;
  Exit& x = list[size_t(index)];
  if (marking && !avoided(x.record) && !tmq_ud_avoid_HasLink(x.avoidCell, x.avoidLink)) {
    const int32_t count = tmq_ud_avoid_GetCount();
    if (count < 0 || count + marked_outside_store() + 1 > tmq_ud_avoid_GetCapacity()) return kUdFull;
  }
  std::memcpy(x.record.data() + kNumber, entry + kNumber, kNameChars * 2 + 16);
  std::memcpy(x.record.data() + kFlags, entry + kFlags, 4);
  return 0;
}

int32_t tmq_ud_avoid_RebuildExits() {
  if (g_exits.building) return kExitBusy;
  const TmqRouteLinkList* r = route_links();
  if (r == nullptr) return kExitNotRouteState;
  g_exits.building = true;
  rebuild(*r);
  g_exits.building = false;
  return 0;
}

int32_t tmq_ud_avoid_EndExitSelection(bool keep) {
  int32_t status = 0;
  if (keep && current_list() != nullptr) {
    for (const Exit& x : g_exits.exits) {
      if (!avoided(x.record) || tmq_ud_avoid_HasLink(x.avoidCell, x.avoidLink)) continue;
      const int32_t rc = tmq_ud_avoid_AppendPending(x.record.data(), x.avoidCell, x.avoidLink);
      if (rc != 0) {
        status = rc;
        break;
      }
    }
  }
  // The selection is over: its marks go with it.
  for (Exit& x : g_exits.exits) wr_u32(x.record.data() + kFlags, rd_u32(x.record.data() + kFlags) & ~kAvoidAvoided);
  return status;
}

void tmq_ud_avoid_ResetRouteExits() {
  const TmqRouteExitServices keep = g_exits.services;
  g_exits = ExitState{};
  g_exits.services = keep;
}
