/*
 * Finds where named roads meet and writes one file per province. Ways are first merged into one
 * entry per district and name, then a crossing is recorded wherever entries of different names
 * share a vertex; lines that cross without a common point give none. Each file is laid out with
 * its header and tables reserved as zeros and filled in once the offsets of the data behind them
 * are known. Entries refer to each other by their index in `roads`, so that list must not be
 * reordered once crossings are recorded.
 */
#include "mapc/crossing_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <tuple>

#include "mapc/byte_buf.h"
#include "mapc/dataset_writer.h"
#include "mapc/district_writer.h"
#include "mapc/poi_tables.h"
#include "mapc/zlib_pack.h"
#include "util/textconv.h"

namespace mapc {

namespace {

// ---- field offsets of the file (see the header) ----
constexpr std::size_t kHeaderBytes = 100, kDistrictTable = 68, kDistrictCount = 72, kBlockTable = 76,
                      kBlockCount = 80, kNameBuffer = 84, kRoadBuffer = 88, kListBuffer = 92;
constexpr std::size_t kDistrictBytes = 16, kDistrictCode = 0, kDistrictFirst = 8, kDistrictBlocks = 12;
// The sizes of the name part are 16-bit fields, those of the road part 32-bit; the check before a
// block is stored rests on this.
constexpr std::size_t kBlockBytes = 44, kBlockRoads = 0, kBlockNameOffset = 4, kBlockNameStored = 8,
                      kBlockNameUnpacked = 10, kBlockRoadOffset = 12, kBlockRoadStored = 16, kBlockRoadUnpacked = 20;
constexpr std::size_t kRoadBytes = 36, kRoadX = 0, kRoadY = 4, kRoadCrossings = 10, kRoadList = 16,
                      kRoadListSize = 20;
// Longitude, latitude, then the offsets of the other road's name and search name.
constexpr std::size_t kCrossingBytes = 16;
// A road's place in its block is stored in 8 bits, so a block may not grow beyond 256 roads.
constexpr std::size_t kRoadsPerBlock = 64, kNameUnits = 63;

struct Key {
  int32_t x, y;
  bool operator<(const Key& o) const { return std::tie(x, y) < std::tie(o.x, o.y); }
};

struct Crossing {
  std::size_t other;  // road number
  MapPoint at;
};

// One entry may stand for many ways; `longest` compares their point counts, not their lengths.
struct RoadEntry {
  int32_t district = 0;
  std::u16string name;
  std::string search;
  MapPoint at;
  std::size_t longest = 0;  // points of the way that gave `at`
  std::vector<Crossing> crossings;
};

// Takes the bytes as they are and adds the closing zero, so an empty string becomes a single byte.
std::vector<uint8_t> gbk_or_empty(const std::string& s) {
  std::vector<uint8_t> out(s.begin(), s.end());
  out.push_back(0);
  return out;
}

}  // namespace

// The province is the code without its last four digits: 440300 gives RDCRS44.QVD.
std::string crossing_file_name(int32_t district_code) {
  char name[32];
  std::snprintf(name, sizeof name, "RDCRS%02d.QVD", static_cast<int>(district_code / 10000));
  return name;
}

bool is_crossing_file_name(const std::string& name) {
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  // The length is tested first because the tests below read fixed positions.
  if (name.size() != 11) return false;
  const char* stem = "RDCRS";
  for (int i = 0; i < 5; ++i)
    if (up(name[i]) != stem[i]) return false;
  return name[5] >= '0' && name[5] <= '9' && name[6] >= '0' && name[6] <= '9' && name[7] == '.' &&
         up(name[8]) == 'Q' && up(name[9]) == 'V' && up(name[10]) == 'D';
}

// Joins the initials, the ASCII letters and digits in capitals without gaps, and the same with a
// space between words. "A1 Ring" adds "A1RING" and "A1 RING" behind its initials; a name without
// such characters keeps the initials alone.
std::string crossing_search_name(const std::u16string& name, const InitialsTable& initials) {
  std::string out = name_initials(name, initials);
  std::string run, words;
  bool gap = false;
  for (char16_t c : name) {
    char l = 0;
    if (c >= 'a' && c <= 'z') l = static_cast<char>(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) l = static_cast<char>(c);
    if (l == 0) {
      // Other characters count as a gap only after the first word, so `words` never starts with a
      // space, and a gap at the end adds none.
      gap = !words.empty();
      continue;
    }
    if (gap) words.push_back(' ');
    gap = false;
    run.push_back(l);
    words.push_back(l);
  }
  if (!run.empty()) out += " " + run + " " + words;
  // With its closing zero the text takes at most 128 bytes.
  return out.substr(0, 127);
}

bool write_crossing_files(const MapModel& model, const std::vector<uint8_t>& district_file,
                          const InitialsTable& initials, int scramble_type,
                          std::map<std::string, std::vector<uint8_t>>& files, CrossingStats& stats,
                          std::string& error) {
  // Roads by district and name.
  std::vector<RoadEntry> roads;
  std::map<std::pair<int32_t, std::u16string>, std::size_t> road_of;
  // A set, so a way that passes a point twice, or two ways of one entry that meet there, count
  // once.
  std::map<Key, std::set<std::size_t>> at_point;
  for (const Road& r : model.roads) {
    if (r.name.empty() || r.points.empty() || r.vehicles == kVehiclesNone) continue;
    // The middle vertex decides the district of the whole way.
    const MapPoint mid = r.points[r.points.size() / 2];
    int32_t district = 0;
    std::u16string district_name;
    if (!district_at(district_file, mid, district, district_name)) district = kRootDistrictCode;
    // Cut before it becomes part of the key, so names that differ only behind the cut share an
    // entry within a district.
    const std::u16string name = cut_utf16(r.name, kNameUnits);
    // The index is the one the new entry is about to take, so the push below has to follow before
    // `roads` changes otherwise.
    auto [it, added] = road_of.emplace(std::make_pair(district, name), roads.size());
    if (added) {
      RoadEntry e;
      e.district = district;
      e.name = name;
      e.search = crossing_search_name(name, initials);
      roads.push_back(std::move(e));
    }
    RoadEntry& e = roads[it->second];
    // On a tie the earlier way stays: of ways with 5, 9 and 9 points the second gives the
    // position.
    if (r.points.size() > e.longest) {
      e.longest = r.points.size();
      e.at = mid;
    }
    // Every way of the entry adds its vertices, not just the longest.
    for (const MapPoint& p : r.points) at_point[{p.x, p.y}].insert(it->second);
  }
  // The points each pair of differently named roads shares.
  std::map<std::pair<std::size_t, std::size_t>, std::vector<Key>> shared;
  for (const auto& [p, set] : at_point) {
    if (set.size() < 2) continue;
    // A road running through two districts has two entries of the same name; comparing names keeps
    // it from crossing itself. Each pair is stored both ways round, so both roads list the
    // crossing.
    for (std::size_t a : set)
      for (std::size_t b : set)
        if (a != b && roads[a].name != roads[b].name) shared[{a, b}].push_back(p);
  }
  // However many points two roads share, they get one crossing: of 3 points the second, of 4 the
  // third. Both directions hold the same points and so pick the same one.
  for (auto& [pair, points] : shared) {
    // Points come sorted by longitude, then latitude.
    const Key k = points[points.size() / 2];
    roads[pair.first].crossings.push_back({pair.second, {k.x, k.y}});
  }
  // Provinces, then districts, then roads by name.
  std::vector<std::size_t> order(roads.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indices and leaves `roads` alone, since the crossings refer to positions in it.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::tie(roads[a].district, roads[a].name) < std::tie(roads[b].district, roads[b].name);
  });
  std::map<int32_t, std::vector<std::size_t>> provinces;
  // Roads without a crossing are dropped here and appear in no file.
  for (std::size_t i : order)
    if (!roads[i].crossings.empty()) provinces[roads[i].district / 10000].push_back(i);

  for (const auto& [province, list] : provinces) {
    // The file name has room for two digits.
    if (province < 0 || province > 99) continue;
    std::map<int32_t, std::vector<std::size_t>> districts;
    // The list is already sorted, so each district keeps its roads in name order.
    for (std::size_t i : list) districts[roads[i].district].push_back(i);
    ByteBuf b;
    b.zeros(kHeaderBytes);
    char title[16];
    std::snprintf(title, sizeof title, "RDCRS%02d", static_cast<int>(province));
    b.put_raw(0, title, std::strlen(title));
    const std::size_t district_at_ = b.size();
    b.zeros(kDistrictBytes * districts.size());
    // Rounded up per district, as a block never mixes districts: 130 roads take blocks of 64, 64
    // and 2.
    std::size_t block_total = 0;
    for (const auto& [code, roads_of] : districts)
      block_total += (roads_of.size() + kRoadsPerBlock - 1) / kRoadsPerBlock;
    const std::size_t block_at = b.size();
    b.zeros(kBlockBytes * block_total);
    uint32_t name_buffer = 0, road_buffer = 0, list_buffer = 0;
    // `block` runs on through the whole file. If the first district has 130 roads, its first block
    // is 1 and the next district's is 4.
    std::size_t d = 0, block = 0;
    for (const auto& [code, roads_of] : districts) {
      const std::size_t de = district_at_ + d * kDistrictBytes;
      b.put_i32(de + kDistrictCode, code);
      b.put_i32(de + kDistrictFirst, static_cast<int32_t>(block + 1));
      b.put_i32(de + kDistrictBlocks, static_cast<int32_t>((roads_of.size() + kRoadsPerBlock - 1) / kRoadsPerBlock));
      for (std::size_t first = 0; first < roads_of.size(); first += kRoadsPerBlock, ++block) {
        const std::size_t n = std::min(kRoadsPerBlock, roads_of.size() - first);
        const uint32_t number = static_cast<uint32_t>(block + 1);
        // The crossing lists of the block's roads come first, plain.
        std::vector<std::pair<uint32_t, uint32_t>> lists(n);
        // The road records below need the offset and size of these lists, so the lists are written
        // first.
        for (std::size_t r = 0; r < n; ++r) {
          const RoadEntry& e = roads[roads_of[first + r]];
          ByteBuf l;
          // The fixed records come first and the strings are appended behind them; string offsets
          // count from the start of the list, not of the file.
          l.zeros(kCrossingBytes * e.crossings.size());
          for (std::size_t c = 0; c < e.crossings.size(); ++c) {
            const RoadEntry& o = roads[e.crossings[c].other];
            const std::size_t at = c * kCrossingBytes;
            l.put_i32(at, e.crossings[c].at.x);
            l.put_i32(at + 4, e.crossings[c].at.y);
            l.put_u32(at + 8, static_cast<uint32_t>(l.size()));
            l.utf16z(o.name);
            l.put_u32(at + 12, static_cast<uint32_t>(l.size()));
            l.raw(gbk_or_empty(o.search));
          }
          // The file offset has to be taken before the list is appended.
          lists[r] = {static_cast<uint32_t>(b.size()), static_cast<uint32_t>(l.size())};
          list_buffer = std::max(list_buffer, static_cast<uint32_t>(l.size()));
          b.raw(l.bytes());
          stats.crossings += e.crossings.size();
        }
        ByteBuf names, records;
        records.zeros(kRoadBytes * n);
        for (std::size_t r = 0; r < n; ++r) {
          const RoadEntry& e = roads[roads_of[first + r]];
          const std::vector<uint8_t> narrow = gbk_or_empty(e.search);
          names.i32(e.at.x);
          names.i32(e.at.y);
          // This length includes the closing zero; the next one is in bytes and has none to
          // include.
          names.u16(static_cast<uint16_t>(narrow.size()));
          names.u16(static_cast<uint16_t>(e.name.size() * 2));
          // Block number from bit 8, place in the block from bit 24: the sixth road of block 3
          // gives 0x05000300.
          names.u32(number << 8 | static_cast<uint32_t>(r) << 24);
          names.raw(narrow);
          for (char16_t u : e.name) names.u16(u);
          const std::size_t rr = r * kRoadBytes;
          records.put_i32(rr + kRoadX, e.at.x);
          records.put_i32(rr + kRoadY, e.at.y);
          // Capped to the 16-bit field; the list itself still holds every crossing.
          records.put_i16(rr + kRoadCrossings, static_cast<int16_t>(std::min<std::size_t>(e.crossings.size(), 0x7FFF)));
          records.put_u32(rr + kRoadList, lists[r].first);
          records.put_u32(rr + kRoadListSize, lists[r].second);
        }
        // The names are packed and scrambled, the road records below only compressed.
        const std::vector<uint8_t> name_part = pack_unit(names.bytes(), scramble_type, 9);
        const std::vector<uint8_t> road_part = zlib_pack(records.bytes(), 9);
        // With names of 63 units a full block has at most 64 x (16 + 128 + 126) = 17280 bytes of
        // names; larger limits above would bring it closer to 65535.
        if (name_part.empty() || road_part.empty() || name_part.size() > 0xFFFF || names.size() > 0xFFFF) {
          error = "a road block of province " + std::to_string(province) + " does not fit its size fields";
          return false;
        }
        const std::size_t be = block_at + block * kBlockBytes;
        b.put_i32(be + kBlockRoads, static_cast<int32_t>(n));
        b.put_u32(be + kBlockNameOffset, static_cast<uint32_t>(b.size()));
        b.put_u16(be + kBlockNameStored, static_cast<uint16_t>(name_part.size()));
        b.put_u16(be + kBlockNameUnpacked, static_cast<uint16_t>(names.size()));
        b.raw(name_part);
        b.put_u32(be + kBlockRoadOffset, static_cast<uint32_t>(b.size()));
        b.put_u32(be + kBlockRoadStored, static_cast<uint32_t>(road_part.size()));
        b.put_u32(be + kBlockRoadUnpacked, static_cast<uint32_t>(records.size()));
        b.raw(road_part);
        // Room for the packed and the unpacked bytes of one block together, taken as the largest
        // sum over the blocks.
        name_buffer = std::max(name_buffer, static_cast<uint32_t>(name_part.size() + names.size()));
        road_buffer = std::max(road_buffer, static_cast<uint32_t>(road_part.size() + records.size()));
        stats.roads += n;
      }
      ++d;
    }
    if (b.size() > 0x7FFFFFFF) {
      error = "the crossing file of province " + std::to_string(province) + " is larger than 2 GB";
      return false;
    }
    // The header comes last because the buffer sizes are known only after the last block.
    b.put_u32(kDistrictTable, static_cast<uint32_t>(district_at_));
    b.put_i32(kDistrictCount, static_cast<int32_t>(districts.size()));
    b.put_u32(kBlockTable, static_cast<uint32_t>(block_at));
    b.put_i32(kBlockCount, static_cast<int32_t>(block_total));
    b.put_u32(kNameBuffer, name_buffer);
    b.put_u32(kRoadBuffer, road_buffer);
    b.put_u32(kListBuffer, list_buffer);
    // Provinces finished before a later one fails stay in `files`.
    files[crossing_file_name(province * 10000)] = std::move(b.bytes());
    ++stats.provinces;
  }
  return true;
}

}  // namespace mapc
