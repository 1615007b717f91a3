#include "mapc/toll_writer.h"

#include <algorithm>
#include <set>

#include "mapc/byte_buf.h"
#include "mapc/map_grid.h"
#include "mapc/table_writer.h"

namespace mapc {
namespace {

// Toll table block.
namespace table {
constexpr std::size_t kTollId = 0, kClassCount = 8, kHead = 12;
}
namespace toll_class {
constexpr std::size_t kSize = 48;
constexpr std::size_t kId = 0, kVehicleType = 4, kTruck = 6, kSeatLow = 12, kSeatHigh = 14, kWeightLow = 16,
                      kWeightHigh = 20, kRule = 40, kRuleSize = 44;
}  // namespace toll_class
namespace toll_rule {
constexpr std::size_t kSize = 44;
constexpr std::size_t kId1 = 0, kId2 = 4, kType = 8, kDiscount = 10, kStandard = 12, kToll = 16;
}  // namespace toll_rule

// Layer-48 block.
constexpr std::size_t kGroupTableAt = 60;
constexpr std::size_t kFirstRecordAt = 80;
namespace side_record {
constexpr std::size_t kSize = 28;
constexpr std::size_t kFirst = 4, kLink = 8, kSecond = 12, kThird = 16;
}  // namespace side_record

// Tile table rows: key, block size, block.
constexpr int32_t kTileRowSize = 20;
constexpr std::size_t kTileKeySource = 5;  // the key byte that names the source
constexpr uint8_t kTileKeyLocal = '1';

std::vector<std::string> split_refs(const std::u16string& ref) {
  std::vector<std::string> out;
  std::string s = utf16_to_utf8(ref);
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t end = s.find(';', start);
    if (end == std::string::npos) end = s.size();
    std::string part = s.substr(start, end - start);
    while (!part.empty() && part.front() == ' ') part.erase(part.begin());
    while (!part.empty() && part.back() == ' ') part.pop_back();
    if (!part.empty()) out.push_back(part);
    start = end + 1;
  }
  return out;
}

std::vector<uint8_t> side_block(const CellKey& key, const std::vector<std::pair<int, int32_t>>& tolled,
                                std::size_t link_count) {
  ByteBuf b;
  put_side_block_header(b, key, kLayerTolls, tolled.size(), false, kGroupTableAt);
  put_side_group(b, kGroupTableAt, kGroupTolls, tolled.size(), kFirstRecordAt);
  const std::size_t first = b.size();
  b.zeros(tolled.size() * side_record::kSize);
  const std::size_t index_at = b.size();
  b.zeros((link_count + 1) * 4);
  for (std::size_t v = 0; v < tolled.size(); ++v) {
    const std::size_t at = first + v * side_record::kSize;
    b.put_i32(at + side_record::kFirst, tolled[v].second);
    b.put_i16(at + side_record::kLink, static_cast<int16_t>(tolled[v].first));
    b.put_i32(at + side_record::kSecond, 0);
    b.put_i32(at + side_record::kThird, 0);
    b.put_i32(index_at + 4 * static_cast<std::size_t>(tolled[v].first), static_cast<int32_t>(v + 1));
  }
  return std::move(b.bytes());
}

}  // namespace

void put_side_block_header(ByteBuf& b, const CellKey& key, int layer, std::size_t records, bool extended,
                           std::size_t group_table_at) {
  const std::size_t start = b.size();
  write_block_header(b, key, layer, 1, group_table_at - kBlockHeaderSize, extended);
  b.put_i16(start + kBlockItemCountAt, static_cast<int16_t>(records));
}

void put_side_group(ByteBuf& b, std::size_t at, int16_t group, std::size_t records, std::size_t first) {
  b.put_i32(at, group);
  b.put_i16(at + 4, group);
  b.put_u16(at + 6, feature_band_attrs(kFinestLevel));
  b.put_u32(at + 8, static_cast<uint32_t>(records));
  b.put_i32(at + 12, group);
  b.put_u32(at + 16, static_cast<uint32_t>(first));
}

std::vector<int32_t> road_toll_ids(const MapModel& model, const TollSource& source, TollStats& stats) {
  std::map<std::string, int32_t> toll_of_ref;
  for (const TollRoad& t : source.tolls)
    for (const std::string& ref : t.refs) toll_of_ref.emplace(ref, t.id);
  std::vector<int32_t> out(model.roads.size(), 0);
  for (std::size_t i = 0; i < model.roads.size(); ++i) {
    const Road& road = model.roads[i];
    if (!road.toll) continue;
    ++stats.tolled_roads;
    for (const std::string& ref : split_refs(road.route_no)) {
      auto it = toll_of_ref.find(ref);
      if (it != toll_of_ref.end()) {
        out[i] = it->second;
        break;
      }
    }
    ++(out[i] != 0 ? stats.linked_roads : stats.unknown_roads);
  }
  return out;
}

std::vector<uint8_t> toll_table_block(const TollRoad& toll) {
  const std::size_t n = toll.classes.size();
  ByteBuf b;
  b.zeros(table::kHead + n * (toll_class::kSize + toll_rule::kSize));
  b.put_i32(table::kTollId, toll.id);
  b.put_i16(table::kClassCount, static_cast<int16_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const TollClass& c = toll.classes[i];
    const std::size_t e = table::kHead + i * toll_class::kSize;
    const std::size_t rule = table::kHead + n * toll_class::kSize + i * toll_rule::kSize;
    b.put_i32(e + toll_class::kId, c.id);
    b.put_i16(e + toll_class::kVehicleType, static_cast<int16_t>(std::min<int32_t>(c.id, INT16_MAX)));
    b.put_i16(e + toll_class::kTruck, c.truck ? 1 : 0);
    if (c.truck) {
      b.put_i32(e + toll_class::kWeightLow, c.low);
      b.put_i32(e + toll_class::kWeightHigh, c.high);
    } else {
      b.put_i16(e + toll_class::kSeatLow, static_cast<int16_t>(c.low));
      b.put_i16(e + toll_class::kSeatHigh, static_cast<int16_t>(c.high));
    }
    b.put_i32(e + toll_class::kRule, static_cast<int32_t>(rule));
    b.put_i32(e + toll_class::kRuleSize, static_cast<int32_t>(toll_rule::kSize));
    b.put_i32(rule + toll_rule::kId1, toll.id);
    b.put_i32(rule + toll_rule::kId2, c.id);
    b.put_u8(rule + toll_rule::kType, 0);
    b.put_u8(rule + toll_rule::kDiscount, 0);
    b.put_i32(rule + toll_rule::kStandard, c.id);
    b.put_i32(rule + toll_rule::kToll, c.charge);
  }
  return std::move(b.bytes());
}

void produce_toll_layer(const NetworkLinks& links, const std::vector<int32_t>& toll_of_road,
                        std::map<CellKey, CellBlocks>& cells, TollStats& stats) {
  for (const auto& [key, list] : links) {
    std::vector<std::pair<int, int32_t>> tolled;
    for (std::size_t l = 0; l < list.size(); ++l) {
      const uint32_t road = list[l].road;
      const int32_t id = road < toll_of_road.size() ? toll_of_road[road] : 0;
      if (id == 0) continue;
      tolled.emplace_back(static_cast<int>(l + 1), id);
      ++stats.links_of[id];
    }
    if (tolled.empty()) continue;
    cells[key].layers[kLayerTolls] = side_block(key, tolled, list.size());
    ++stats.cells;
    stats.links += tolled.size();
  }
}

bool write_toll_tables(const TollSource& source, const std::vector<int32_t>& toll_of_road,
                       std::map<std::string, std::vector<uint8_t>>& files, TollStats& stats, std::string& error) {
  const std::set<int32_t> used(toll_of_road.begin(), toll_of_road.end());
  std::vector<const TollRoad*> tolls;
  for (const TollRoad& t : source.tolls)
    if (used.count(t.id)) tolls.push_back(&t);
  if (tolls.empty()) return true;
  cdt::TableSpec spec;
  spec.name = "P-1T";
  spec.capacity = std::max<int32_t>(64, static_cast<int32_t>(tolls.size()));
  spec.row_size = kTileRowSize;
  spec.key_length = 8;
  spec.compare_mode = 1;
  spec.columns = {{8, 8, "KEY(8 bytes)"}, {0, 4, "Size"}, {6, 8, "Tile"}};
  cdt::TableWriter w;
  if (!w.create(spec, error)) return false;
  for (const TollRoad* t : tolls) {
    std::vector<uint8_t> block = toll_table_block(*t);
    ByteBuf row;
    row.zeros(kTileRowSize);
    row.put_i32(0, t->id);
    row.put_u8(kTileKeySource, kTileKeyLocal);
    row.put_i32(8, static_cast<int32_t>(block.size()));
    if (!w.insert(row.bytes(), {{2, block}}, error)) return false;
    ++stats.tables;
  }
  files[kTollTableFileNames[0]] = w.cdx();
  files[kTollTableFileNames[1]] = w.cdt();
  return true;
}

}  // namespace mapc
