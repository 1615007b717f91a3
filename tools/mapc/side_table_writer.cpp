#include "mapc/side_table_writer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>

#include "mapc/byte_buf.h"
#include "mapc/closure_table_writer.h"
#include "mapc/map_grid.h"
#include "mapc/table_writer.h"
#include "mapc/toll_writer.h"

namespace mapc {
namespace {

namespace policy {
constexpr std::size_t kHeight = 0, kWidth = 2, kLength = 4, kWeight = 6, kVehicles = 8, kAccess = 9, kHgv = 10,
                      kTurnCount = 12;
namespace turn {
constexpr std::size_t kViaX = 0, kViaY = 4, kToRoad = 8, kOnly = 16;
}
}  // namespace policy

namespace record {
constexpr std::size_t kSize = 32;
constexpr std::size_t kLink = 0, kItemCount = 4, kSpecialCount = 5, kGroupCount = 6, kLimits = 8, kPolicy = 20,
                      kText = 24, kTextLength = 28;
}  // namespace record
// The data of a record with items or condition groups.
namespace data {
constexpr std::size_t kHead = 32;
constexpr std::size_t kSize = 2, kPolicy = 8;
constexpr std::size_t kItemSize = 16, kItemKind = 0, kItemWord1 = 4;
constexpr std::size_t kGroupSize = 32, kGroupUnitCount = 10, kGroupUnits = 12;
constexpr std::size_t kSpecialSize = 32, kSpecialCell = 0, kSpecialLink = 4, kSpecialCount = 6, kSpecialKind = 8,
                      kSpecialMatch = 12;
constexpr std::size_t kMaxSpecials = 32;  // as many as the route planner keeps for one junction
constexpr uint32_t kVehicleMatch = 1, kDateWindow = 2;
// Vehicle-match bit for vehicles of kind 8 (lorries).
constexpr uint32_t kLorries = 1u << 28;
constexpr std::size_t kMaxGroups = 100;  // 64 bytes each: the data stays under 8192
}  // namespace data
constexpr std::size_t kExtLinkCount = 28;

// A turn forbidden to lorries, as a restriction entry of the link it is
// made from: the link turned into.
struct LorryTurn {
  int32_t cell_id;
  int link;
};

bool has_rules(const Road& r) {
  return r.limits.any() || r.vehicles != kVehiclesAll || r.access != kAccessOpen || !r.lorry_closures.empty();
}

// The structured data of a link's record: the head (data size, policy id),
// one vehicle-match item for lorries when `hgv` bars them, the restriction
// entries (the turns from the link forbidden to lorries), then one condition
// group per dated lorry closure (lorries and the window) with its two units.
std::vector<uint8_t> item_data(const Road& road, int32_t policy, const std::vector<LorryTurn>& turns,
                               std::size_t& items, std::size_t& specials, std::size_t& groups) {
  items = road.limits.hgv == kHgvNo ? 1 : 0;
  specials = std::min(turns.size(), data::kMaxSpecials);
  groups = std::min(road.lorry_closures.size(), data::kMaxGroups);
  ByteBuf d;
  d.zeros(data::kHead + items * data::kItemSize + specials * data::kSpecialSize + groups * data::kGroupSize);
  d.put_i32(data::kPolicy, policy);
  if (items) {
    d.put_u32(data::kHead + data::kItemKind, data::kVehicleMatch);
    d.put_u32(data::kHead + data::kItemWord1, data::kLorries);
  }
  const std::size_t specials_at = data::kHead + items * data::kItemSize;
  for (std::size_t s = 0; s < specials; ++s) {
    const std::size_t at = specials_at + s * data::kSpecialSize;
    d.put_i32(at + data::kSpecialCell, turns[s].cell_id);
    d.put_i16(at + data::kSpecialLink, static_cast<int16_t>(turns[s].link));
    d.put_i16(at + data::kSpecialCount, 0);  // the barred link leaves where the junction is entered
    d.put_u32(at + data::kSpecialKind, data::kVehicleMatch);
    d.put_u32(at + data::kSpecialMatch, data::kLorries);
  }
  const std::size_t groups_at = specials_at + specials * data::kSpecialSize;
  for (std::size_t g = 0; g < groups; ++g) {
    const std::size_t at = groups_at + g * data::kGroupSize;
    d.put_i16(at + data::kGroupUnitCount, 2);
    d.put_i32(at + data::kGroupUnits, static_cast<int32_t>(d.size()));
    const std::size_t unit = d.size();
    d.zeros(2 * data::kItemSize);
    d.put_u32(unit + data::kItemKind, data::kVehicleMatch);
    d.put_u32(unit + data::kItemWord1, data::kLorries);
    d.put_u32(unit + data::kItemSize + data::kItemKind, data::kDateWindow);
    d.put_u32(unit + data::kItemSize + data::kItemWord1, pack_date_window(road.lorry_closures[g]));
  }
  d.put_i16(data::kSize, static_cast<int16_t>(d.size()));
  return std::move(d.bytes());
}

// Whether a stored point is the model's point (the stored shape rounds it).
bool same_point(const MapPoint& a, const MapPoint& b) {
  constexpr int64_t kRounding = 4;
  return std::abs(int64_t{a.x} - b.x) <= kRounding && std::abs(int64_t{a.y} - b.y) <= kRounding;
}

// The link of `road` in the cell's list with an end at `via`, whose point
// next to it lies nearest to `near` (the road's side of the junction): its
// number from 1, or 0.
int link_at(const std::vector<CompiledLink>& list, uint32_t road, const MapPoint& via, const MapPoint& near) {
  int best = 0;
  int64_t best_d = INT64_MAX;
  for (std::size_t l = 0; l < list.size(); ++l) {
    const CompiledLink& c = list[l];
    if (c.road != road || c.pts.size() < 2) continue;
    const MapPoint* next = same_point(c.pts.front(), via)  ? &c.pts[1]
                           : same_point(c.pts.back(), via) ? &c.pts[c.pts.size() - 2]
                                                           : nullptr;
    if (next == nullptr) continue;
    const int64_t dx = int64_t{next->x} - near.x, dy = int64_t{next->y} - near.y, d = dx * dx + dy * dy;
    if (d < best_d) best_d = d, best = static_cast<int>(l + 1);
  }
  return best;
}

// The lorry turns of the model by the link they are made from; a turn whose
// roads do not meet in one cell at its via point is counted and left out.
std::map<std::pair<CellKey, int>, std::vector<LorryTurn>> lorry_turns_of_links(const MapModel& model,
                                                                                const NetworkLinks& links,
                                                                                SideTableStats& stats) {
  std::map<std::pair<CellKey, int>, std::vector<LorryTurn>> out;
  for (const TurnRestriction& t : model.lorry_restrictions) {
    bool placed = false;
    for (const auto& [key, list] : links) {
      const int from = link_at(list, static_cast<uint32_t>(t.from_road), t.via, t.from_near);
      const int to = from == 0 ? 0 : link_at(list, static_cast<uint32_t>(t.to_road), t.via, t.to_near);
      if (to == 0) continue;
      out[{key, from}].push_back({static_cast<int32_t>(cell_id(key.level, key.col, key.row)), to});
      placed = true;
      ++stats.lorry_turns;
    }
    if (!placed) ++stats.lorry_turns_unplaced;
  }
  return out;
}

std::string metres(int cm) {
  char buf[32];
  if (cm % 100 == 0)
    std::snprintf(buf, sizeof buf, "%d m", cm / 100);
  else if (cm % 10 == 0)
    std::snprintf(buf, sizeof buf, "%d.%d m", cm / 100, cm / 10 % 10);
  else
    std::snprintf(buf, sizeof buf, "%d.%02d m", cm / 100, cm % 100);
  return buf;
}

std::string tonnes(int ct) { return metres(ct).substr(0, metres(ct).size() - 2) + " t"; }

}  // namespace

RoadPolicies road_policies(const MapModel& model, SideTableStats& stats) {
  RoadPolicies out;
  out.of_road.assign(model.roads.size(), 0);
  std::vector<std::vector<const TurnRestriction*>> turns(model.roads.size());
  for (const TurnRestriction& t : model.restrictions)
    if (t.from_road < model.roads.size()) turns[t.from_road].push_back(&t);
  std::map<std::vector<uint8_t>, int32_t> id_of;
  for (std::size_t i = 0; i < model.roads.size(); ++i) {
    const Road& r = model.roads[i];
    if (!has_rules(r) && turns[i].empty()) continue;
    ++stats.roads;
    ByteBuf b;
    b.zeros(kPolicyHeadSize + turns[i].size() * kPolicyTurnSize);
    b.put_i16(policy::kHeight, r.limits.height);
    b.put_i16(policy::kWidth, r.limits.width);
    b.put_i16(policy::kLength, r.limits.length);
    b.put_i16(policy::kWeight, r.limits.weight);
    b.put_u8(policy::kVehicles, r.vehicles);
    b.put_u8(policy::kAccess, r.access);
    b.put_u8(policy::kHgv, r.limits.hgv);
    b.put_i16(policy::kTurnCount, static_cast<int16_t>(std::min<std::size_t>(turns[i].size(), INT16_MAX)));
    for (std::size_t k = 0; k < turns[i].size(); ++k) {
      const TurnRestriction& t = *turns[i][k];
      const std::size_t at = kPolicyHeadSize + k * kPolicyTurnSize;
      b.put_i32(at + policy::turn::kViaX, t.via.x);
      b.put_i32(at + policy::turn::kViaY, t.via.y);
      const int64_t to = t.to_road < model.roads.size() ? model.roads[t.to_road].source_id : 0;
      b.put_u32(at + policy::turn::kToRoad, static_cast<uint32_t>(static_cast<uint64_t>(to)));
      b.put_u32(at + policy::turn::kToRoad + 4, static_cast<uint32_t>(static_cast<uint64_t>(to) >> 32));
      b.put_u8(at + policy::turn::kOnly, t.only ? 1 : 0);
    }
    auto [it, fresh] = id_of.emplace(b.bytes(), static_cast<int32_t>(id_of.size() + 1));
    if (fresh) out.blobs[it->second] = b.bytes();
    out.of_road[i] = it->second;
  }
  stats.policies = out.blobs.size();
  return out;
}

std::u16string rules_text(const MapModel& model, std::size_t road, const std::vector<uint8_t>& blob) {
  const Road& r = model.roads[road];
  std::vector<std::string> parts;
  if (r.limits.height) parts.push_back("maxheight " + metres(r.limits.height));
  if (r.limits.width) parts.push_back("maxwidth " + metres(r.limits.width));
  if (r.limits.length) parts.push_back("maxlength " + metres(r.limits.length));
  if (r.limits.weight) parts.push_back("maxweight " + tonnes(r.limits.weight));
  static const char* const kHgv[] = {"", "hgv yes", "hgv no", "hgv destination"};
  if (r.limits.hgv != kHgvNotGiven) parts.push_back(kHgv[r.limits.hgv]);
  if (r.vehicles == kVehiclesNone) parts.push_back("access no");
  if (r.vehicles == kVehiclesTrucksOnly) parts.push_back("access hgv only");
  if (r.access == kAccessDestination) parts.push_back("access destination");
  const std::size_t turns = blob.size() > kPolicyHeadSize ? (blob.size() - kPolicyHeadSize) / kPolicyTurnSize : 0;
  if (turns) parts.push_back("turn restrictions " + std::to_string(turns));
  std::string text;
  for (const std::string& p : parts) text += (text.empty() ? "" : "; ") + p;
  return utf8_to_utf16(text);
}

void produce_road_event_layer(const MapModel& model, const NetworkLinks& links, const RoadPolicies& policies,
                              std::map<CellKey, CellBlocks>& cells, SideTableStats& stats) {
  const std::map<std::pair<CellKey, int>, std::vector<LorryTurn>> lorry_turns = lorry_turns_of_links(model, links, stats);
  for (const auto& [key, list] : links) {
    struct Entry {
      int link;
      uint32_t road;
      const std::vector<LorryTurn>* turns;
    };
    static const std::vector<LorryTurn> kNoTurns;
    std::vector<Entry> entries;
    for (std::size_t l = 0; l < list.size(); ++l) {
      const uint32_t road = list[l].road;
      const auto t = lorry_turns.find({key, static_cast<int>(l + 1)});
      const std::vector<LorryTurn>* turns = t == lorry_turns.end() ? &kNoTurns : &t->second;
      if ((road < policies.of_road.size() && policies.of_road[road] != 0) || !turns->empty())
        entries.push_back({static_cast<int>(l + 1), road, turns});
    }
    if (entries.empty()) continue;
    ByteBuf b;
    const std::size_t ext = kBlockHeaderSize, group = kBlockHeaderSize + kExtendedHeaderSize;
    put_side_block_header(b, key, kLayerRoadEvents, entries.size(), true, group);
    b.put_i16(ext + kExtLinkCount, static_cast<int16_t>(list.size()));
    const std::size_t first = b.size();
    b.zeros(entries.size() * record::kSize);
    const std::size_t table = b.size();
    b.zeros((list.size() + 1) * 4);
    b.put_u32(kSideHeaderTextAt, static_cast<uint32_t>(b.size()));
    for (std::size_t v = 0; v < entries.size(); ++v) {
      const Entry& e = entries[v];
      const Road& road = model.roads[e.road];
      const int32_t id = e.road < policies.of_road.size() ? policies.of_road[e.road] : 0;
      // A record with items, restriction entries or condition groups points
      // at their data; any other at the text of its rules.
      std::size_t items = 0, specials = 0, groups = 0;
      std::vector<uint8_t> data = item_data(road, id, *e.turns, items, specials, groups);
      stats.lorry_turns_left_out += e.turns->size() - specials;
      if (items + specials + groups == 0) {
        data.clear();
        for (char16_t c : rules_text(model, e.road, policies.blobs.at(id))) {
          data.push_back(static_cast<uint8_t>(c));
          data.push_back(static_cast<uint8_t>(c >> 8));
        }
      }
      stats.lorry_windows_left_out += road.lorry_closures.size() - groups;
      b.align(4);
      const std::size_t text_at = b.size();
      b.raw(data);
      const std::size_t at = first + v * record::kSize;
      b.put_i16(at + record::kLink, static_cast<int16_t>(e.link));
      b.put_u8(at + record::kItemCount, static_cast<uint8_t>(items));
      b.put_u8(at + record::kSpecialCount, static_cast<uint8_t>(specials));
      b.put_u8(at + record::kGroupCount, static_cast<uint8_t>(groups));
      b.put_i16(at + record::kLimits, road.limits.weight);
      b.put_i16(at + record::kLimits + 2, road.limits.width);
      b.put_i16(at + record::kLimits + 4, road.limits.height);
      b.put_i16(at + record::kLimits + 6, road.limits.length);
      b.put_i32(at + record::kPolicy, id);
      b.put_i32(at + record::kText, static_cast<int32_t>(text_at));
      b.put_i16(at + record::kTextLength, static_cast<int16_t>(data.size()));
      b.put_i32(table + 4 * static_cast<std::size_t>(e.link), static_cast<int32_t>(v + 1));
    }
    b.align(4);
    put_side_group(b, group, kGroupRoadEvents, entries.size(), first);
    cells[key].layers[kLayerRoadEvents] = std::move(b.bytes());
    ++stats.cells;
    stats.links += entries.size();
  }
}

bool write_policy_table(const RoadPolicies& policies, std::map<std::string, std::vector<uint8_t>>& files,
                        std::string& error) {
  if (policies.blobs.empty()) return true;
  cdt::TableSpec spec;
  spec.name = "TRPOLYCY";
  spec.capacity = std::max<int32_t>(64, static_cast<int32_t>(policies.blobs.size()));
  spec.key_length = 4;
  spec.compare_mode = 1;
  spec.columns = {{0, 4, "PolicyId"}, {6, 8, "Policy"}};
  cdt::TableWriter w;
  if (!w.create(spec, error)) return false;
  for (const auto& [id, blob] : policies.blobs) {
    ByteBuf row;
    row.zeros(static_cast<std::size_t>(w.row_width()));
    row.put_i32(0, id);
    if (!w.insert(row.bytes(), {{1, blob}}, error)) return false;
  }
  files[kPolicyTableFileNames[0]] = w.cdx();
  files[kPolicyTableFileNames[1]] = w.cdt();
  return true;
}

}  // namespace mapc
