/*
 * Turns the named POIs of a model into search files held in memory: a detail file, its directory,
 * a letter index, a character index and a POI file per province, plus an extra-POI file and a
 * table of the classes that differ between two models. The main path collects entries, links
 * stations to their parts, then writes the detail file, which gives each entry its block and
 * record number; the two indexes store those numbers, so they come after it. Province files number
 * their own blocks. Entries point at POIs of the caller's model, which has to outlive them.
 */
#include "mapc/poi_search_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <tuple>

#include "mapc/byte_buf.h"
#include "mapc/dataset_writer.h"
#include "mapc/district_writer.h"
#include "mapc/poi_tables.h"
#include "mapc/table_writer.h"
#include "mapc/zlib_pack.h"
#include "util/maptext.h"
#include "util/text_fold.h"
#include "util/textconv.h"

namespace mapc {

namespace {

// ---- field offsets of the files (see the header) ----
namespace dir {
constexpr std::size_t kHeaderBytes = 1024, kCount = 68, kEntryBytes = 132;
constexpr std::size_t kFile = 0, kLowest = 60, kHighest = 64;
}  // namespace dir
namespace idx {
constexpr std::size_t kHeaderBytes = 132, kKeyTable = 84, kNodeTable = 92, kPostings = 100, kKeyTableSize = 124,
                      kBufferSize = 128;
constexpr std::size_t kKeyBytes = 12, kNodeBytes = 20, kPostingBytes = 8;
constexpr uint32_t kPreferredBuffer = 0x20000;
// Letter keys are three base-27 digits plus 1 (0 for no letter, 1 to 26 for A to Z). The largest,
// ZZZ, is 729*26 + 27*26 + 26 + 1 = 19683, so 19684 slots cover them; a character key is the
// 16-bit unit itself.
constexpr int kLetterKeys = 19684, kCharKeys = 65536;
}  // namespace idx
namespace det {
constexpr std::size_t kTitleBytes = 64, kHeaderBytes = 132, kGroupCount = 52, kGroupTable = 68;
constexpr std::size_t kGroupBytes = 44, kGroupCode = 0, kGroupBlocks = 6, kGroupFirst = 12, kGroupLast = 16,
                      kGroupEntries = 20;
constexpr std::size_t kBlockBytes = 24, kBlockNumber = 0, kBlockFile = 8, kBlockRecords = 10, kBlockOffset = 12,
                      kBlockStored = 16, kBlockUnpacked = 20;
constexpr std::size_t kDescBytes = 36, kDescClass = 0, kDescDistrict = 4, kDescX = 8, kDescY = 12, kDescDataOffset = 20,
                      kDescDataLength = 24, kDescKind = 26, kDescNameLength = 27, kDescLetterLength = 34;
// Both limits keep values inside one byte: record numbers run from 0 to 199, and a name of 63
// UTF-16 units is 126 bytes long, which the descriptor stores as a byte.
constexpr std::size_t kRecordsPerBlock = 200, kNameUnits = 63;
constexpr uint8_t kKindPoi = 1;
// A record with parts: the flags word (desc +32) marks the 44-byte extension
// behind the letters (aligned to 4 from the record data), whose +20 counts
// the child codes, 8-byte postings that follow it.
constexpr std::size_t kDescFlags = 32, kExtBytes = 44, kExtChildCount = 20, kChildBytes = 8;
constexpr uint16_t kFlagExtension = 0x000C;
constexpr std::size_t kMostParts = 16;
}  // namespace det
namespace prov {
constexpr std::size_t kHeaderBytes = 112, kClassTable = 68, kClassCount = 72, kBlockTable = 76, kBlockCount = 80,
                      kNameBuffer = 84, kDetailBuffer = 88, kIndexAt = 96, kIndexSize = 100;
// The character index behind the blocks: a 48-byte record (words: 1 present,
// 4 character table, 6 groups, 8 postings, offsets from the record; 9 and 10
// the most groups and postings of one character), 65,536 character entries
// {u16 group count, u16 first group}, 8-byte groups {u32 position | postings
// << 8, u32 first posting} and 4-byte postings {u16 block, u8 record, u8
// position}; a character's groups by position, postings by block and record.
constexpr std::size_t kIndexRecordBytes = 48, kIndexPresent = 4, kIndexChars = 16, kIndexGroups = 24,
                      kIndexPostings = 32, kIndexMostGroups = 36, kIndexMostPostings = 40;
constexpr std::size_t kCharEntries = 65536;
constexpr std::size_t kClassBytes = 20, kClassArea = 0, kClassCode = 4, kClassFirst = 12, kClassBlocks = 16;
constexpr std::size_t kBlockBytes = 32, kRecords = 0, kNameOffset = 4, kNameStored = 8, kNameUnpacked = 10,
                      kDetailOffset = 12, kDetailStored = 16, kDetailUnpacked = 18;
constexpr std::size_t kNameHeadBytes = 16, kDetailBytes = 40, kDetailTextBase = 16, kDetailNameOffset = 24;
constexpr std::size_t kRecordsPerBlock = 64, kNameUnits = 63;
}  // namespace prov

// A single detail file is made, so postings, block entries and child codes all carry this same
// number.
constexpr uint8_t kDetailFileNumber = 1;

// A POI on its way into the files. Its place (block, record) stays 0 until write_detail_file
// assigns it, with blocks counted from 1. The vector of entries must not grow or be reordered once
// parts are linked, because the parts point into it.
struct Entry {
  const Poi* poi;
  int32_t district;
  std::u16string name;  // cut to the detail file's limit
  uint16_t block = 0;   // detail-file block number
  uint8_t record = 0;
  std::vector<const Entry*> parts{};  // a station's entrances, nearest first
};

bool is_cjk(char16_t c) { return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF); }
bool is_latin(char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0x24F); }
bool is_digit(char16_t c) { return c >= '0' && c <= '9'; }

// Expects a character for which is_latin holds. From 0xC0 to 0xFF the table is indexed by the
// distance from 0xC0: é (0xE9) is entry 41, an E. The multiplication and division signs inside
// that range give * and /, which letter_value refuses; letters from 0x100 up fall back to X.
char latin_initial(char16_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c);
  // Accented Latin letters: the base letter of the common ones.
  static const char kLatin1[] = "AAAAAAACEEEEIIIIDNOOOOO*OUUUUYTSAAAAAAACEEEEIIIIDNOOOOO/OUUUUYTY";
  if (c >= 0xC0 && c <= 0xFF) return kLatin1[c - 0xC0];
  return 'X';
}

// Makes room for two bytes a unit and the end mark. The result keeps its terminating zero, so an
// empty conversion still gives one byte, and the length a caller stores counts the zero.
std::vector<uint8_t> gbk_text(const std::u16string& s) {
  std::vector<char> out(s.size() * 2 + 1);
  tmq_port_WcsToGbk(s.c_str(), out.data(), static_cast<int32_t>(out.size()));
  const std::size_t n = std::strlen(out.data());
  return std::vector<uint8_t>(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n + 1));
}

// One posting of the index: the record's place in the detail file.
struct PostingKey {
  uint16_t block;
  uint8_t record;
  bool operator<(const PostingKey& o) const { return std::tie(block, record) < std::tie(o.block, o.record); }
};

// key -> position -> name key -> area -> postings
using IndexTree = std::map<int, std::map<int, std::map<uint32_t, std::map<int32_t, std::vector<PostingKey>>>>>;

// Lays out an index file; `summary` adds one summary node per key first.
std::vector<uint8_t> write_index(const IndexTree& tree, int key_count, bool summary) {
  // Nodes form three levels: position in the name, then name key, then area. A node sets the
  // fields its level uses and leaves the others at their defaults; sharing one record lets a child
  // number work across the whole table.
  struct Node {
    int32_t first_child = -1;
    int16_t children = 0;
    int8_t position = 0;
    uint32_t key = 0;
    int32_t first_posting = 0, postings = 0;
  };
  // The summary nodes (one per key, most of them for keys no name holds) are
  // written straight into the file; `nodes` holds the ones after them, and a
  // node's number in the file is `base` more than its place there.
  const std::size_t base = summary ? static_cast<std::size_t>(key_count) : 0;
  std::size_t node_count = 0;
  for (const auto& [key, positions] : tree)
    for (const auto& [pos, names] : positions) {
      if (key < 0 || key >= key_count) continue;
      node_count += 1 + names.size();
      for (const auto& [name_key, areas] : names) node_count += areas.size();
    }
  std::vector<Node> nodes;
  nodes.reserve(node_count);
  // The file number the next pushed node will get. A parent must read it just before its children
  // are pushed, and siblings must be pushed back to back, as a parent stores only the first child
  // and a count.
  auto number = [&]() { return static_cast<int32_t>(base + nodes.size()); };
  struct Key {
    int key;
    int32_t first;
    int16_t count;
  };
  std::vector<Key> keys;  // the keys the names hold, in order
  keys.reserve(tree.size());
  std::vector<PostingKey> postings;
  // Level 1 of every key first, then level 2, then level 3, each set together.
  struct L1 {
    std::size_t node;
    const std::map<uint32_t, std::map<int32_t, std::vector<PostingKey>>>* names;
  };
  std::vector<L1> level1;
  for (const auto& [key, positions] : tree) {
    if (key < 0 || key >= key_count) continue;  // no such key: the callers make none
    // Read before the key's position nodes are pushed, so the count covers consecutive nodes. With
    // a summary the numbers start at key_count: the first real node of the character index is
    // 65536.
    keys.push_back({key, number(), static_cast<int16_t>(positions.size())});
    for (const auto& [pos, names] : positions) {
      Node n;
      n.position = static_cast<int8_t>(pos);
      level1.push_back({nodes.size(), &names});
      nodes.push_back(n);
    }
  }
  struct L2 {
    std::size_t node;
    const std::map<int32_t, std::vector<PostingKey>>* areas;
  };
  std::vector<L2> level2;
  std::vector<std::size_t> parent_of_l2;
  for (const L1& l : level1) {
    nodes[l.node].first_child = number();
    nodes[l.node].children = static_cast<int16_t>(l.names->size());
    for (const auto& [name_key, areas] : *l.names) {
      Node n;
      n.key = name_key;
      level2.push_back({nodes.size(), &areas});
      parent_of_l2.push_back(l.node);
      nodes.push_back(n);
    }
  }
  for (std::size_t i = 0; i < level2.size(); ++i) {
    const L2& l = level2[i];
    nodes[l.node].first_child = number();
    nodes[l.node].children = static_cast<int16_t>(l.areas->size());
    // Postings are appended while the area nodes are made, so those of one name node, and of its
    // whole position node, form one unbroken run that a start and a count can describe.
    nodes[l.node].first_posting = static_cast<int32_t>(postings.size());
    for (const auto& [area, list] : *l.areas) {
      Node n;
      n.key = static_cast<uint32_t>(area);
      n.first_posting = static_cast<int32_t>(postings.size());
      n.postings = static_cast<int32_t>(list.size());
      postings.insert(postings.end(), list.begin(), list.end());
      nodes.push_back(n);
    }
    nodes[l.node].postings = static_cast<int32_t>(postings.size()) - nodes[l.node].first_posting;
    Node& p = nodes[parent_of_l2[i]];
    // Zero postings marks the parent's first name node, since every list in the tree holds at
    // least one posting. Its start becomes the parent's start and later ones only add to the
    // count: runs of 2 and 3 from posting 10 give start 10, count 5.
    if (p.postings == 0) p.first_posting = nodes[l.node].first_posting;
    p.postings += nodes[l.node].postings;
  }
  // The tables are sized up front and their records written in place (the
  // key table alone has 65,536 of them); a key no name holds keeps zeros.
  const std::size_t key_at = idx::kHeaderBytes;
  const std::size_t node_at = key_at + static_cast<std::size_t>(key_count) * idx::kKeyBytes;
  // Header, key table, node table and postings follow each other without gaps. For the character
  // index the node table begins at 132 + 65536*12 = 786564, and its first real node 65536*20 bytes
  // further, at 2097284.
  const std::size_t posting_at = node_at + (base + nodes.size()) * idx::kNodeBytes;
  ByteBuf b;
  b.zeros(posting_at + postings.size() * idx::kPostingBytes);
  uint8_t* at = nullptr;
  // Writes the low bytes of a value, lowest first, at a cursor shared by the writers below; each
  // loop either sets the cursor anew or relies on where the one before left it.
  auto put = [&at](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) *at++ = static_cast<uint8_t>(v >> (8 * i));
  };
  // Writes exactly kNodeBytes: 4 + 2 + 1 + 1 + 4 + 4 + 4 = 20. A change has to keep that sum, or
  // every later node lands at the wrong offset.
  auto put_node = [&](const Node& n) {
    put(static_cast<uint32_t>(n.first_child), 4);
    put(static_cast<uint16_t>(n.children), 2);
    put(0, 1);
    put(static_cast<uint8_t>(n.position), 1);
    put(n.key, 4);
    put(static_cast<uint32_t>(n.first_posting), 4);
    put(static_cast<uint32_t>(n.postings), 4);
  };
  for (const Key& k : keys) {
    at = b.bytes().data() + key_at + static_cast<std::size_t>(k.key) * idx::kKeyBytes;
    put(static_cast<uint32_t>(k.first), 4);
    put(static_cast<uint16_t>(k.count), 2);
  }
  if (summary) {
    // A summary node leads to its key's level-1 nodes and counts their postings.
    const Node none;
    at = b.bytes().data() + node_at;
    // Every key gets an empty node first, with -1 as first child, so that a key no name holds
    // reads as childless instead of pointing at node 0.
    for (std::size_t k = 0; k < base; ++k) put_node(none);
    for (const Key& k : keys) {
      Node s;
      s.first_child = k.first;
      s.children = k.count;
      // Subtracting base turns the file number back into a place in the vector: with base 65536
      // and a first child of 65540, the sum starts at nodes[4].
      for (int16_t c = 0; c < k.count; ++c)
        s.postings += nodes[static_cast<std::size_t>(k.first) - base + static_cast<std::size_t>(c)].postings;
      at = b.bytes().data() + node_at + static_cast<std::size_t>(k.key) * idx::kNodeBytes;
      put_node(s);
    }
  }
  // Skips the summary nodes, if there are any. The cursor then runs from the last node straight
  // into the postings, which start exactly there.
  at = b.bytes().data() + node_at + base * idx::kNodeBytes;
  for (const Node& n : nodes) put_node(n);
  for (const PostingKey& p : postings) {
    put(kDetailFileNumber, 1);
    put(p.block, 2);
    put(p.record, 1);
    at += idx::kPostingBytes - 4;
  }
  b.put_u32(idx::kKeyTable, static_cast<uint32_t>(key_at));
  b.put_u32(idx::kNodeTable, static_cast<uint32_t>(node_at));
  b.put_u32(idx::kPostings, static_cast<uint32_t>(posting_at));
  b.put_u32(idx::kKeyTableSize, static_cast<uint32_t>(node_at - key_at));
  b.put_u32(idx::kBufferSize, idx::kPreferredBuffer);
  return std::move(b.bytes());
}

constexpr int kStationClass = 1702, kEntranceClass = 1705;
constexpr double kEntranceReach = 300.0;  // metres from its station

// A flat approximation for short distances. Coordinates are in 1/3600000 degree, so a degree of
// latitude, 3600000 units, gives 111320 m; the east-west part shrinks with the cosine of the mean
// latitude, to half at 60 degrees.
double metres_between(const MapPoint& a, const MapPoint& b) {
  constexpr double kMetresPerUnit = 111320.0 / 3600000.0;
  constexpr double kPi = 3.14159265358979323846;
  const double lat = (a.y + b.y) / 2.0 / 3600000.0 * kPi / 180.0;
  const double dx = (a.x - b.x) * kMetresPerUnit * std::cos(lat), dy = (a.y - b.y) * kMetresPerUnit;
  return std::sqrt(dx * dx + dy * dy);
}

// An empty role passes too, so the callers also check the POI class.
bool is_station_role(const std::string& role) { return role.empty() || role == "station"; }

// The parts a stop area gives its station: its first station member without
// a stop or platform role takes every other member that is a POI here
// (entrances, stops, platforms); a POI is the part of one station only.
void link_stop_areas(const std::vector<StopArea>& areas, std::vector<Entry>& entries,
                     std::vector<std::vector<std::pair<double, const Entry*>>>& found, std::vector<bool>& linked) {
  // Keyed by object type and id together, because ids of different object types may coincide. When
  // two entries share a key, emplace keeps the first.
  std::map<std::pair<OsmObject, int64_t>, std::size_t> entry_of;
  for (std::size_t i = 0; i < entries.size(); ++i)
    entry_of.emplace(std::make_pair(entries[i].poi->source_object, entries[i].poi->source_id), i);
  auto find = [&](const StopAreaMember& m) {
    auto it = entry_of.find({m.object, m.id});
    return it == entry_of.end() ? entries.size() : it->second;
  };
  for (const StopArea& area : areas) {
    std::size_t station = entries.size();
    for (const StopAreaMember& m : area.members) {
      const std::size_t i = find(m);
      if (i < entries.size() && entries[i].poi->poi_class == kStationClass && is_station_role(m.role)) {
        station = i;
        break;
      }
    }
    // Without a station the area links nothing; its entrances may still be matched by distance
    // afterwards.
    if (station == entries.size()) continue;
    for (const StopAreaMember& m : area.members) {
      const std::size_t i = find(m);
      // The linked test lets the first stop area in the list win when two share a member.
      if (i == entries.size() || i == station || linked[i]) continue;
      if (entries[i].poi->poi_class == kStationClass && is_station_role(m.role)) continue;  // another station
      linked[i] = true;
      found[station].emplace_back(metres_between(entries[station].poi->pos, entries[i].poi->pos), &entries[i]);
    }
  }
}

// A station's parts: the members of its stop area, then each entrance that no
// stop area holds goes to the nearest station within reach; a station keeps
// its nearest kMostParts parts, nearest first.
void link_station_parts(const std::vector<StopArea>& areas, std::vector<Entry>& entries) {
  // Runs parallel to entries: found[i] collects the candidate parts of entry i with their
  // distances. Stop areas go first, since the distance search skips whatever they linked.
  std::vector<std::vector<std::pair<double, const Entry*>>> found(entries.size());
  std::vector<bool> linked(entries.size(), false);
  link_stop_areas(areas, entries, found, linked);
  for (std::size_t e = 0; e < entries.size(); ++e) {
    const Entry& entrance = entries[e];
    if (entrance.poi->poi_class != kEntranceClass || linked[e]) continue;
    std::size_t best = entries.size();
    double best_metres = kEntranceReach;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].poi->poi_class != kStationClass) continue;
      const double m = metres_between(entries[i].poi->pos, entrance.poi->pos);
      // The limit itself still counts, so an entrance at exactly 300 m is taken, and of two
      // equally near stations the later in the list wins. Each unlinked entrance is measured
      // against every station, so the time grows with the product of the two counts.
      if (m <= best_metres) best = i, best_metres = m;
    }
    if (best < entries.size()) found[best].emplace_back(best_metres, &entrance);
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto& list = found[i];
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Sorting before the cut keeps the nearest: of 20 candidates the farthest 4 are dropped, and
    // no other station takes them over.
    for (std::size_t k = 0; k < list.size() && k < det::kMostParts; ++k) entries[i].parts.push_back(list[k].second);
  }
}

// A to Z give 1 to 26, and the zero byte gives 0, the value of a missing letter. Anything else,
// such as the 0 that name_initials puts for a number, gives -1 and rules out the key.
int letter_value(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 1 : (c == 0 ? 0 : -1); }

// Detail file: groups per district, blocks of at most kRecordsPerBlock records.
std::vector<uint8_t> write_detail_file(std::vector<Entry>& entries, const InitialsTable& initials) {
  // Districts come out in ascending code because the map is ordered, and inside a district the
  // entries keep their order. Districts never share a block, so a group is a run of consecutive
  // block numbers.
  std::map<int32_t, std::vector<Entry*>> groups;
  for (Entry& e : entries) groups[e.district].push_back(&e);
  struct Block {
    uint16_t number;
    std::vector<Entry*> records;
    std::vector<uint8_t> stored;
    uint32_t unpacked = 0;
  };
  std::vector<std::vector<Block>> group_blocks;
  // Every record's place first: a record's child codes name the places of
  // its parts, which may lie in later blocks.
  uint16_t next_block = 1;
  for (auto& [code, list] : groups) {
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < list.size(); i += det::kRecordsPerBlock) {
      Block bl;
      // Numbered from 1 through all groups: 450 POIs in the first district take blocks 1, 2 and 3
      // with 200, 200 and 50 records, and the next district starts at block 4.
      bl.number = next_block++;
      for (std::size_t k = i; k < std::min(list.size(), i + det::kRecordsPerBlock); ++k) {
        // Written back into the caller's entries, where the child codes and later the indexes read
        // the place.
        list[k]->block = bl.number;
        list[k]->record = static_cast<uint8_t>(k - i);
        bl.records.push_back(list[k]);
      }
      blocks.push_back(std::move(bl));
    }
    group_blocks.push_back(std::move(blocks));
  }
  for (auto& blocks : group_blocks) {
    for (Block& bl : blocks) {
      ByteBuf raw;
      // The descriptors form a fixed table at the front of the block, so record r is found at r *
      // 36; names, letters and extensions pile up behind it.
      raw.zeros(det::kDescBytes * bl.records.size());
      for (std::size_t r = 0; r < bl.records.size(); ++r) {
        const Entry& e = *bl.records[r];
        const std::size_t d = r * det::kDescBytes;
        const std::size_t data_at = raw.size();
        for (char16_t c : e.name) raw.u16(c);
        // Holds one letter for each UTF-16 unit of the name, a space where none is known, so
        // letter i belongs to unit i. name_initials differs: it drops such characters and takes
        // one initial per Latin word.
        std::string letters;
        for (char16_t c : e.name) {
          auto it = initials.find(c);
          letters.push_back(it != initials.end() && !it->second.empty() ? it->second[0]
                            : is_latin(c)                               ? latin_initial(c)
                                                                        : ' ');
        }
        raw.raw(letters.data(), letters.size());
        // The extension starts at a multiple of 4 counted from the record's own data, not from the
        // block. A name of 5 units takes 10 + 5 bytes, one byte pads to 16, then come 44 bytes and
        // 8 for each part: two parts give a data length of 76.
        if (!e.parts.empty()) {
          while ((raw.size() - data_at) % 4 != 0) raw.u8(0);
          const std::size_t ext = raw.size();
          raw.zeros(det::kExtBytes);
          raw.put_u16(ext + det::kExtChildCount, static_cast<uint16_t>(e.parts.size()));
          for (const Entry* part : e.parts) {
            raw.u8(kDetailFileNumber);
            raw.u16(part->block);
            raw.u8(part->record);
            raw.zeros(det::kChildBytes - 4);
          }
          raw.put_u16(d + det::kDescFlags, det::kFlagExtension);
        }
        raw.put_u32(d + det::kDescClass, static_cast<uint32_t>(e.poi->poi_class));
        raw.put_u32(d + det::kDescDistrict, static_cast<uint32_t>(e.district));
        raw.put_u32(d + det::kDescX, static_cast<uint32_t>(e.poi->pos.x));
        raw.put_u32(d + det::kDescY, static_cast<uint32_t>(e.poi->pos.y));
        raw.put_u32(d + det::kDescDataOffset, static_cast<uint32_t>(data_at));
        raw.put_u16(d + det::kDescDataLength, static_cast<uint16_t>(raw.size() - data_at));
        raw.put_u8(d + det::kDescKind, det::kKindPoi);
        raw.put_u8(d + det::kDescNameLength, static_cast<uint8_t>(e.name.size() * 2));
        raw.put_u16(d + det::kDescLetterLength, static_cast<uint16_t>(letters.size()));
      }
      bl.unpacked = static_cast<uint32_t>(raw.size());
      bl.stored = zlib_pack(raw.bytes(), 9);
      // A block that packing does not shrink, or for which it gives nothing, is stored as it is.
      // Its stored and unpacked sizes are then equal, which a packed block never shows.
      if (bl.stored.empty() || bl.stored.size() >= raw.size()) bl.stored = raw.bytes();
    }
  }
  ByteBuf b;
  b.zeros(det::kTitleBytes);
  std::memcpy(b.bytes().data(), "NAVIPOI1", 8);
  const std::size_t header = b.size();
  b.zeros(det::kHeaderBytes);
  const std::size_t group_table = b.size();
  b.zeros(det::kGroupBytes * groups.size());
  // The block tables of all groups are reserved before any block data, so their places are known
  // when the data is appended and its offsets are filled in.
  std::vector<std::size_t> entries_at;
  for (const auto& blocks : group_blocks) {
    entries_at.push_back(b.size());
    b.zeros(det::kBlockBytes * blocks.size());
  }
  std::size_t g = 0;
  for (const auto& [code, list] : groups) {
    const auto& blocks = group_blocks[g];
    const std::size_t ge = group_table + g * det::kGroupBytes;
    b.put_u32(ge + det::kGroupCode, static_cast<uint32_t>(code));
    b.put_u16(ge + det::kGroupBlocks, static_cast<uint16_t>(blocks.size()));
    b.put_u32(ge + det::kGroupFirst, blocks.front().number);
    b.put_u32(ge + det::kGroupLast, blocks.back().number);
    b.put_u32(ge + det::kGroupEntries, static_cast<uint32_t>(entries_at[g]));
    for (std::size_t k = 0; k < blocks.size(); ++k) {
      const std::size_t be = entries_at[g] + k * det::kBlockBytes;
      // Aligned before the offset is taken, so that the recorded offset is that of the data and
      // not of the padding.
      b.align(4);
      const std::size_t data_at = b.size();
      b.raw(blocks[k].stored);
      b.put_u32(be + det::kBlockNumber, blocks[k].number);
      b.put_u8(be + det::kBlockFile, kDetailFileNumber);
      b.put_u16(be + det::kBlockRecords, static_cast<uint16_t>(blocks[k].records.size()));
      b.put_u32(be + det::kBlockOffset, static_cast<uint32_t>(data_at));
      b.put_u32(be + det::kBlockStored, static_cast<uint32_t>(blocks[k].stored.size()));
      b.put_u32(be + det::kBlockUnpacked, blocks[k].unpacked);
    }
    ++g;
  }
  b.put_u32(header + det::kGroupCount, static_cast<uint32_t>(groups.size()));
  b.put_u32(header + det::kGroupTable, static_cast<uint32_t>(group_table));
  return std::move(b.bytes());
}

// The name and detail parts of one block: n entries of list from first on,
// the block numbered `number`; the characters of the names go to chars when given.
void block_parts(const std::vector<const Entry*>& list, std::size_t first, std::size_t n, uint32_t number,
                 ByteBuf& names, ByteBuf& details,
                 std::map<char16_t, std::map<int, std::vector<PostingKey>>>* chars) {
  // Expects an empty buffer: the fixed records must start at offset 0 for r * 40 to find them, and
  // the texts go behind them. With n = 0 both parts stay empty.
  details.zeros(prov::kDetailBytes * n);
  for (std::size_t r = 0; r < n; ++r) {
    const Entry& e = *list[first + r];
    const std::u16string name = e.name.substr(0, prov::kNameUnits);
    const std::vector<uint8_t> text = gbk_text(name);
    names.i32(e.poi->pos.x);
    names.i32(e.poi->pos.y);
    names.i16(static_cast<int16_t>(text.size()));
    names.i16(static_cast<int16_t>(name.size() * 2));
    // Laid out like a posting with the file number left 0: block 2, record 3 gives 0x03000200,
    // whose bytes are 0, block low, block high, record. The block number has to stay within 16
    // bits to keep clear of the record.
    names.u32(number << 8 | static_cast<uint32_t>(r) << 24);
    names.raw(text);
    for (char16_t u : name) names.u16(u);
    // The character index holds the names folded (case, diacritics,
    // widths, traditional characters as simplified), as the engine folds
    // the typed text.
    if (chars != nullptr)
      for (std::size_t pos = 0; pos < name.size() && pos < 256; ++pos)
        (*chars)[tmq_util_FoldChar(name[pos])][static_cast<int>(pos)].push_back(
            {static_cast<uint16_t>(number), static_cast<uint8_t>(r)});
    const std::size_t d = r * prov::kDetailBytes;
    const std::size_t base = details.size();
    details.put_u32(d, static_cast<uint32_t>(e.poi->poi_class));
    details.put_u32(d + 4, static_cast<uint32_t>(e.poi->pos.x));
    details.put_u32(d + 8, static_cast<uint32_t>(e.poi->pos.y));
    details.put_u32(d + 12, static_cast<uint32_t>(e.district));
    details.put_u32(d + prov::kDetailTextBase, static_cast<uint32_t>(base));
    details.put_u16(d + prov::kDetailNameOffset, 0);
    details.utf16z(name);
  }
}

// One province file over the entries of its districts.
bool write_province_file(const std::vector<const Entry*>& entries, int scramble_type, int32_t province,
                         const std::string& title, std::vector<uint8_t>& out, std::string& error) {
  // Grouped by district, then class, both ascending. A block never mixes classes, so the last
  // block of a class may be short.
  std::map<std::pair<int32_t, int>, std::vector<const Entry*>> classes;
  for (const Entry* e : entries) classes[{e->district, e->poi->poi_class}].push_back(e);
  struct Part {
    std::vector<uint8_t> stored;
    std::size_t unpacked;
  };
  struct Block {
    std::size_t records;
    Part names, details;
  };
  std::vector<Block> blocks;
  struct Class {
    int32_t area;
    int code;
    std::size_t first, count;
  };
  std::vector<Class> class_entries;
  uint32_t name_buffer = 0, detail_buffer = 0;
  std::map<char16_t, std::map<int, std::vector<PostingKey>>> chars;
  for (const auto& [key, list] : classes) {
    Class c{key.first, key.second, blocks.size(), 0};
    for (std::size_t i = 0; i < list.size(); i += prov::kRecordsPerBlock) {
      const std::size_t n = std::min(prov::kRecordsPerBlock, list.size() - i);
      // Numbers count from 1, while the class table's `first` is an index from 0: a class whose
      // first block has index 4 holds records marked with block 5.
      const uint32_t number = static_cast<uint32_t>(blocks.size() + 1);
      ByteBuf names, details;
      block_parts(list, i, n, number, names, details, &chars);
      Block bl{n,
               {pack_unit(names.bytes(), scramble_type, 9), names.size()},
               {pack_unit(details.bytes(), scramble_type, 9), details.size()}};
      // The block table keeps all four sizes in 16 bits, so anything above 65535 has to stop the
      // build. `out` is still untouched at this point.
      if (bl.names.stored.empty() || bl.details.stored.empty() || bl.names.stored.size() > 0xFFFF ||
          bl.details.stored.size() > 0xFFFF || bl.names.unpacked > 0xFFFF || bl.details.unpacked > 0xFFFF) {
        error = "a POI block of province " + std::to_string(province) + " does not fit its size fields";
        return false;
      }
      // The largest sum of packed and unpacked bytes over the blocks. province_block_buffers adds
      // up these header fields again, so they also bound the rows of an update table.
      name_buffer = std::max(name_buffer, static_cast<uint32_t>(bl.names.stored.size() + bl.names.unpacked));
      detail_buffer = std::max(detail_buffer, static_cast<uint32_t>(bl.details.stored.size() + bl.details.unpacked));
      blocks.push_back(std::move(bl));
      ++c.count;
    }
    class_entries.push_back(c);
  }
  ByteBuf b;
  b.zeros(prov::kHeaderBytes);
  std::memcpy(b.bytes().data(), title.data(), std::min<std::size_t>(title.size(), prov::kHeaderBytes - 1));
  const std::size_t class_at = b.size();
  for (const Class& c : class_entries) {
    b.u32(static_cast<uint32_t>(c.area));
    b.u32(static_cast<uint32_t>(c.code));
    b.zeros(4);
    b.i32(static_cast<int32_t>(c.first));
    b.i16(static_cast<int16_t>(c.count));
    b.zeros(2);
  }
  const std::size_t block_at = b.size();
  // Reserved ahead of the data so that each part's offset can be filled in at the moment the part
  // is appended.
  b.zeros(prov::kBlockBytes * blocks.size());
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    const std::size_t e = block_at + k * prov::kBlockBytes;
    b.put_u16(e + prov::kRecords, static_cast<uint16_t>(blocks[k].records));
    b.put_u32(e + prov::kNameOffset, static_cast<uint32_t>(b.size()));
    b.put_u16(e + prov::kNameStored, static_cast<uint16_t>(blocks[k].names.stored.size()));
    b.put_u16(e + prov::kNameUnpacked, static_cast<uint16_t>(blocks[k].names.unpacked));
    b.raw(blocks[k].names.stored);
    b.put_u32(e + prov::kDetailOffset, static_cast<uint32_t>(b.size()));
    b.put_u16(e + prov::kDetailStored, static_cast<uint16_t>(blocks[k].details.stored.size()));
    b.put_u16(e + prov::kDetailUnpacked, static_cast<uint16_t>(blocks[k].details.unpacked));
    b.raw(blocks[k].details.stored);
  }
  b.put_u32(prov::kClassTable, static_cast<uint32_t>(class_at));
  b.put_u32(prov::kClassCount, static_cast<uint32_t>(class_entries.size()));
  b.put_u32(prov::kBlockTable, static_cast<uint32_t>(block_at));
  b.put_u32(prov::kBlockCount, static_cast<uint32_t>(blocks.size()));
  b.put_u32(prov::kNameBuffer, name_buffer);
  b.put_u32(prov::kDetailBuffer, detail_buffer);
  // The character index.
  std::size_t index_bytes = prov::kIndexRecordBytes + prov::kCharEntries * 4;
  for (const auto& [ch, positions] : chars)
    for (const auto& [pos, list] : positions) index_bytes += 8 + 4 * list.size();
  b.reserve(b.size() + 3 + index_bytes);
  b.align(4);
  const std::size_t index_at = b.size();
  b.zeros(prov::kIndexRecordBytes + prov::kCharEntries * 4);
  // Both tables grow side by side and are appended after the loop, because the offset of the
  // postings depends on how many groups there are.
  ByteBuf groups, postings;
  uint32_t most_groups = 0, most_postings = 0, group_count = 0, posting_count = 0;
  for (const auto& [ch, positions] : chars) {
    // Group numbers are 16-bit. Characters come in ascending code, so when the total would pass
    // 65535, those from here up keep an entry of zero groups.
    if (group_count + positions.size() > 0xFFFF) break;
    const std::size_t entry = index_at + prov::kIndexRecordBytes + static_cast<std::size_t>(ch) * 4;
    b.put_u16(entry, static_cast<uint16_t>(positions.size()));
    b.put_u16(entry + 2, static_cast<uint16_t>(group_count));
    uint32_t per_char = 0;
    for (const auto& [pos, list] : positions) {
      // Position in the low 8 bits, posting count above: 3 postings at position 2 give 0x302. The
      // second word is the number of the group's first posting, so it is written before the
      // running count grows.
      groups.u32(static_cast<uint32_t>(pos) | static_cast<uint32_t>(list.size()) << 8);
      groups.u32(posting_count);
      for (const PostingKey& k : list) {
        postings.u16(k.block);
        postings.u8(k.record);
        postings.u8(static_cast<uint8_t>(pos));
      }
      posting_count += static_cast<uint32_t>(list.size());
      per_char += static_cast<uint32_t>(list.size());
    }
    group_count += static_cast<uint32_t>(positions.size());
    most_groups = std::max(most_groups, static_cast<uint32_t>(positions.size()));
    most_postings = std::max(most_postings, per_char);
  }
  // Measured from the index record and not from the start of the file, like the other offsets
  // inside that record.
  const std::size_t groups_at = b.size() - index_at;
  b.raw(groups.bytes());
  const std::size_t postings_at = b.size() - index_at;
  b.raw(postings.bytes());
  b.put_u32(index_at + prov::kIndexPresent, 1);
  b.put_u32(index_at + prov::kIndexChars, static_cast<uint32_t>(prov::kIndexRecordBytes));
  b.put_u32(index_at + prov::kIndexGroups, static_cast<uint32_t>(groups_at));
  b.put_u32(index_at + prov::kIndexPostings, static_cast<uint32_t>(postings_at));
  b.put_u32(index_at + prov::kIndexMostGroups, most_groups);
  b.put_u32(index_at + prov::kIndexMostPostings, most_postings);
  b.put_u32(prov::kIndexAt, static_cast<uint32_t>(index_at));
  b.put_u32(prov::kIndexSize, static_cast<uint32_t>(prov::kIndexRecordBytes));
  out = std::move(b.bytes());
  return true;
}

}  // namespace

// Gives the string the letter index is built on. A CJK character with a known initial adds it, one
// without adds nothing, and a run of Latin letters and digits adds one sign for its first
// character. If the table gives Z for 中, then 中Bar2 24 becomes ZB0. Positions in the letter index
// count in this string, not in the name.
std::string name_initials(const std::u16string& name, const InitialsTable& initials) {
  std::string out;
  bool in_word = false;
  for (char16_t c : name) {
    if (is_cjk(c)) {
      in_word = false;
      auto it = initials.find(c);
      if (it != initials.end() && !it->second.empty()) out.push_back(it->second[0]);
      continue;
    }
    const bool word = is_latin(c) || is_digit(c);
    if (word && !in_word) out.push_back(is_digit(c) ? '0' : latin_initial(c));
    in_word = word;
  }
  return out;
}

// Takes the first two digits of a six-digit code: 110105 gives POI11.QVD, while codes from 0 to
// 9999 give POI00.QVD.
std::string province_poi_file_name(int32_t district_code) {
  char name[32];
  std::snprintf(name, sizeof name, "POI%02d.QVD", static_cast<int>(district_code / 10000));
  return name;
}

// The length test comes first and guards the fixed positions read after it. Case does not matter,
// so poi11.qvd passes, while POI1.QVD and POI111.QVD do not.
bool is_province_poi_file_name(const std::string& name) {
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  return name.size() == 9 && up(name[0]) == 'P' && up(name[1]) == 'O' && up(name[2]) == 'I' && name[3] >= '0' &&
         name[3] <= '9' && name[4] >= '0' && name[4] <= '9' && name[5] == '.' && up(name[6]) == 'Q' &&
         up(name[7]) == 'V' && up(name[8]) == 'D';
}

// Returns true without adding files when no POI has a name. On false, `files` may already hold the
// ones made before the failing province.
bool write_poi_search_files(const MapModel& model, const std::vector<uint8_t>& district_file,
                            const InitialsTable& initials, int scramble_type,
                            std::map<std::string, std::vector<uint8_t>>& files, PoiSearchStats& stats,
                            std::string& error) {
  std::vector<Entry> entries;
  for (const Poi& p : model.pois) {
    if (p.name.empty()) {
      ++stats.unnamed;
      continue;
    }
    // The cut to 63 units happens here, so the name keys, the indexes and the files all work on
    // the same shortened name.
    Entry e{&p, 0, p.name.substr(0, det::kNameUnits)};
    std::u16string district_name;
    if (!district_at(district_file, p.pos, e.district, district_name)) {
      e.district = kRootDistrictCode;
      ++stats.without_district;
    }
    entries.push_back(std::move(e));
  }
  if (entries.empty()) return true;
  stats.written = entries.size();
  // All entries must be in place by now, since parts are pointers into the vector, and the parts
  // must be known before the detail file writes its child codes.
  link_station_parts(model.stop_areas, entries);
  // This call also sets block and record in the entries, on which the postings below depend.
  files[kPoiDetailFileName] = write_detail_file(entries, initials);

  ByteBuf directory;
  directory.zeros(dir::kHeaderBytes + dir::kEntryBytes);
  directory.put_u32(dir::kCount, 1);
  // The single directory entry spans the lowest to the highest district code, the root code
  // included when a POI fell back to it.
  int32_t lowest = entries.front().district, highest = lowest;
  for (const Entry& e : entries) lowest = std::min(lowest, e.district), highest = std::max(highest, e.district);
  directory.put_u32(dir::kHeaderBytes + dir::kFile, kDetailFileNumber);
  directory.put_u32(dir::kHeaderBytes + dir::kLowest, static_cast<uint32_t>(lowest));
  directory.put_u32(dir::kHeaderBytes + dir::kHighest, static_cast<uint32_t>(highest));
  files[kPoiDirectoryFileName] = std::move(directory.bytes());

  // Name keys: one per distinct name, numbered from 1 in name order.
  std::map<std::u16string, uint32_t> name_keys;
  for (const Entry& e : entries) name_keys.emplace(e.name, 0);
  uint32_t next_key = 1;
  // The map is ordered, so keys ascend with the names by UTF-16 value. POIs of equal name share a
  // key, even across districts, and are told apart by area and posting.
  for (auto& [name, key] : name_keys) key = next_key++;
  IndexTree letters, chars;
  for (const Entry& e : entries) {
    const uint32_t name_key = name_keys[e.name];
    const PostingKey posting{e.block, e.record};
    const std::string s = name_initials(e.name, initials);
    // Each position starts a key of its own. Stopping at 127 keeps the position within the signed
    // byte a node has for it.
    for (std::size_t p = 0; p < s.size() && p < 127; ++p) {
      const int l1 = letter_value(s[p]);
      const int l2 = p + 1 < s.size() ? letter_value(s[p + 1]) : 0;
      const int l3 = p + 2 < s.size() ? letter_value(s[p + 2]) : 0;
      // A missing second or third letter is 0 and allowed, but a sign that is no letter rules the
      // key out. In ZB0 the 0 is the third sign for position 0, the second for position 1 and the
      // first for position 2, so the name gets no letter key.
      if (l1 <= 0 || l2 < 0 || l3 < 0) continue;
      // ABC gives 729 + 54 + 3 + 1 = 787, and A alone 730. Entries of one district come in the
      // order in which their places were given, so each posting list ascends by block and record.
      letters[729 * l1 + 27 * l2 + l3 + 1][static_cast<int>(p)][name_key][e.district].push_back(posting);
    }
    // Keyed by the folded characters, as the engine folds the typed text.
    for (std::size_t p = 0; p < e.name.size() && p < 127; ++p)
      chars[tmq_util_FoldChar(e.name[p])][static_cast<int>(p)][name_key][e.district].push_back(posting);
  }
  // Counts pairs of key and position, that is the level-1 nodes, not distinct keys.
  for (const auto& [key, positions] : letters) stats.letter_keys += positions.size();
  files[kPoiLetterIndexFileName] = write_index(letters, idx::kLetterKeys, false);
  files[kPoiCharIndexFileName] = write_index(chars, idx::kCharKeys, true);

  std::map<int32_t, std::vector<const Entry*>> provinces;
  for (const Entry& e : entries) provinces[e.district / 10000].push_back(&e);
  for (const auto& [province, list] : provinces) {
    // File names have two digits for the province, so a code outside 0 to 99 gets no province
    // file; its POIs are still in the detail file and the indexes.
    if (province < 0 || province > 99) continue;
    std::vector<uint8_t> bytes;
    char title[16];
    std::snprintf(title, sizeof title, "POI%02d", static_cast<int>(province));
    if (!write_province_file(list, scramble_type, province, title, bytes, error)) return false;
    files[province_poi_file_name(province * 10000)] = std::move(bytes);
    ++stats.provinces;
  }
  return true;
}

// Puts all extra POIs into one file with the layout of a province file, whatever their district.
// No parts are linked and no detail file is written, so the entries' own places stay 0.
bool write_extra_poi_index(const MapModel& model, const std::vector<uint8_t>& district_file, int scramble_type,
                           std::map<std::string, std::vector<uint8_t>>& files, std::size_t& written,
                           std::string& error) {
  std::vector<Entry> entries;
  for (const Poi& p : model.extra_pois) {
    if (p.name.empty()) continue;
    Entry e{&p, 0, p.name.substr(0, det::kNameUnits)};
    std::u16string district_name;
    if (!district_at(district_file, p.pos, e.district, district_name)) e.district = kRootDistrictCode;
    entries.push_back(std::move(e));
  }
  written = entries.size();
  if (entries.empty()) return true;
  std::vector<const Entry*> list;
  // Done after the loop above, as a growing vector would move the entries.
  for (const Entry& e : entries) list.push_back(&e);
  std::vector<uint8_t> bytes;
  if (!write_province_file(list, scramble_type, 0, kExtraPoiIndexTitle, bytes, error)) return false;
  files[kExtraPoiIndexFileName] = std::move(bytes);
  return true;
}

std::string poi_update_table_name(const std::string& version) {
  // The version text's prefix of update tables: 16 characters are cut to 4,
  // the fourth replaced by the eighth.
  std::string v = version.substr(0, 31);
  // ABCDEFGHIJKLMNOP becomes ABCH, so its table is ABCH_00U; a text of another length stays whole
  // up to 31 characters.
  if (v.size() == 16) v = v.substr(0, 3) + v[7];
  return v + "_00U";
}

namespace {

// Named POIs with their districts, as the search files hold them.
std::vector<Entry> named_entries(const MapModel& model, const std::vector<uint8_t>& district_file) {
  std::vector<Entry> entries;
  for (const Poi& p : model.pois) {
    if (p.name.empty()) continue;
    Entry e{&p, 0, p.name.substr(0, det::kNameUnits)};
    std::u16string district_name;
    if (!district_at(district_file, p.pos, e.district, district_name)) e.district = kRootDistrictCode;
    entries.push_back(std::move(e));
  }
  return entries;
}

using ClassLists = std::map<std::pair<int32_t, int>, std::vector<const Entry*>>;

// Keeps the entries' order inside a class, which same_lists relies on as it compares place by
// place. The entries have to outlive the result.
ClassLists by_class(const std::vector<Entry>& entries) {
  ClassLists out;
  for (const Entry& e : entries) out[{e.district, e.poi->poi_class}].push_back(&e);
  return out;
}

// District and class need no test, being the key under which both lists were found. A mere change
// of order counts as a difference.
bool same_lists(const std::vector<const Entry*>& a, const std::vector<const Entry*>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i]->poi->source_id != b[i]->poi->source_id || a[i]->name != b[i]->name ||
        a[i]->poi->pos.x != b[i]->poi->pos.x || a[i]->poi->pos.y != b[i]->poi->pos.y)
      return false;
  return true;
}

}  // namespace

// Maps a province number to its buffer size. A folder that cannot be opened gives an empty map,
// and a file too short for its header is passed over; for provinces not in the map
// write_poi_update_table falls back to kDefaultBlockBuffer.
std::map<int32_t, uint32_t> province_block_buffers(const std::string& folder) {
  std::map<int32_t, uint32_t> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (!is_province_poi_file_name(name)) continue;
    std::FILE* f = std::fopen(e.path().string().c_str(), "rb");
    if (f == nullptr) continue;
    uint8_t head[prov::kHeaderBytes] = {};
    const bool read = std::fread(head, 1, sizeof head, f) == sizeof head;
    std::fclose(f);
    if (!read) continue;
    // The engine's block buffer: the header's three part sizes summed, a
    // default when they sum to nothing, rounded up to 4.
    int64_t sum = 0;
    for (std::size_t at = prov::kNameBuffer; at < prov::kNameBuffer + 12; at += 4)
      sum += static_cast<int32_t>(head[at] | head[at + 1] << 8 | head[at + 2] << 16 | uint32_t{head[at + 3]} << 24);
    // The sum is kept in 64 bits, so three large fields cannot wrap. A sum of 1001 becomes 1004;
    // one at or below zero, or above 0x7FFFFFF0, gives the default.
    const uint32_t bytes = sum <= 0 || sum > 0x7FFFFFF0 ? static_cast<uint32_t>(kDefaultBlockBuffer)
                                                        : static_cast<uint32_t>((sum + 3) & ~int64_t{3});
    out[(name[3] - '0') * 10 + (name[4] - '0')] = bytes;
  }
  return out;
}

// Compares two models class by class and writes each differing class whole, not the single
// changes. A POI that moves to another class or district therefore touches two classes: the one it
// left and the one it joined.
bool write_poi_update_table(const MapModel& base, const MapModel& newer, const std::vector<uint8_t>& district_file,
                            const std::string& version, const std::map<int32_t, uint32_t>& block_buffers,
                            std::map<std::string, std::vector<uint8_t>>& files, PoiUpdateStats& stats,
                            std::string& error) {
  const std::vector<Entry> old_entries = named_entries(base, district_file);
  const std::vector<Entry> new_entries = named_entries(newer, district_file);
  // These maps serve only the statistics; what goes into the table is decided by the class
  // comparison further down.
  std::map<int64_t, const Entry*> old_ids, new_ids;
  for (const Entry& e : old_entries) old_ids[e.poi->source_id] = &e;
  for (const Entry& e : new_entries) new_ids[e.poi->source_id] = &e;
  for (const auto& [id, e] : new_ids) {
    const auto it = old_ids.find(id);
    if (it == old_ids.end())
      ++stats.added;
    else if (it->second->name != e->name || it->second->poi->poi_class != e->poi->poi_class ||
             it->second->poi->pos.x != e->poi->pos.x || it->second->poi->pos.y != e->poi->pos.y)
      ++stats.changed;
  }
  for (const auto& [id, e] : old_ids)
    if (new_ids.find(id) == new_ids.end()) ++stats.removed;
  const ClassLists old_classes = by_class(old_entries), new_classes = by_class(new_entries);
  // Every class whose POIs differ, with its POIs as they now stand (none: a
  // row of no records, which still replaces the class).
  std::map<std::pair<int32_t, int>, std::vector<const Entry*>> changed;
  for (const auto& [key, list] : new_classes) {
    const auto it = old_classes.find(key);
    if (it == old_classes.end() || !same_lists(it->second, list)) changed[key] = list;
  }
  for (const auto& [key, list] : old_classes)
    if (new_classes.find(key) == new_classes.end()) changed[key] = {};
  // With no difference no table is made, and `files` stays as it was.
  if (changed.empty()) return true;

  cdt::TableSpec spec;
  spec.name = poi_update_table_name(version);
  spec.capacity = std::max<int32_t>(1000, static_cast<int32_t>(changed.size() * 2));
  spec.key_length = static_cast<int32_t>(kPoiUpdateKeyBytes);
  spec.compare_mode = 1;
  // The order matters: the blobs inserted below are addressed by their index in this list, 5 for
  // Names and 7 for Details.
  spec.columns = {{9, 12, "Key"},        {0, 0, "Records"},    {0, 0, "Reserved"}, {0, 0, "Reserved2"},
                  {0, 0, "NameSize"},    {6, 0, "Names"},      {0, 0, "DetailSize"}, {6, 0, "Details"},
                  {0, 0, "ExtraSize"},   {6, 0, "Extra"}};
  cdt::TableWriter w;
  if (!w.create(spec, error)) return false;
  for (const auto& [key, list] : changed) {
    // The engine reads a row's parts whole into the block buffer it sized
    // from the province file's header: a row takes as many POIs (64 at
    // most) as fit there, and the class goes on in the next row.
    const int32_t province = key.first / 10000;
    const auto known = block_buffers.find(province);
    const std::size_t room = known != block_buffers.end() ? known->second : kDefaultBlockBuffer;
    std::size_t first = 0;
    uint32_t k = 0;
    do {
      // A class of 130 POIs whose parts fit goes out as rows 0, 1 and 2 with 64, 64 and 2 POIs.
      // For an emptied class n is 0, and the do loop still writes its one row.
      std::size_t n = std::min(prov::kRecordsPerBlock, list.size() - first);
      ByteBuf names, details;
      // Drops one POI at a time and rebuilds both parts until each fits the buffer on its own. The
      // records carry the row number k, which starts at 0 for every class.
      for (;; --n) {
        names = ByteBuf();
        details = ByteBuf();
        block_parts(list, first, n, k, names, details, nullptr);
        if (n == 0 || (names.size() <= room && details.size() <= room)) break;
        // A single POI that does not fit cannot be split further. Stopping here also keeps n from
        // reaching 0 for a class that has POIs, as `first` would then never advance.
        if (n == 1) {
          error = "a POI of the update (class " + std::to_string(key.second) + " of district " +
                  std::to_string(key.first) + ") does not fit the " + std::to_string(room) +
                  "-byte block buffer of province " + std::to_string(province) +
                  "'s POI file; compile the set from the newer extract instead";
          return false;
        }
      }
      // Parts are stored plain (an unpacked size of 0).
      ByteBuf row;
      row.zeros(kPoiUpdateRowBytes);
      // The first 12 bytes are the row's key: district, class and row number within the class. The
      // record count follows at 12, and the rest of the row stays zero.
      row.put_u32(0, static_cast<uint32_t>(key.first));
      row.put_u32(4, static_cast<uint32_t>(key.second));
      row.put_u32(8, k);
      row.put_u32(12, static_cast<uint32_t>(n));
      std::map<int, std::vector<uint8_t>> blobs;
      if (n > 0) blobs = {{5, names.bytes()}, {7, details.bytes()}};
      if (!w.insert(row.bytes(), blobs, error)) return false;
      ++stats.rows;
      ++k;
      first += n;
    } while (first < list.size());
    ++stats.classes;
  }
  // Reached only when every row went in, so a failure leaves `files` unchanged.
  files[spec.name + ".CDX"] = w.cdx();
  files[spec.name + ".CDT"] = w.cdt();
  return true;
}

}  // namespace mapc
