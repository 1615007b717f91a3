#include "mapc/partition_writer.h"

#include <array>

#include "mapc/byte_buf.h"
#include "mapc/dataset_writer.h"
#include "mapc/map_grid.h"

namespace mapc {

namespace {

// "NAVISTS.QVD" of the partition form: the data version text where the map
// file's header has it, the level header at 2048.
constexpr std::size_t kVersionAt = 192;
constexpr std::size_t kVersionRoom = 31;
constexpr std::size_t kLevelHeaderAt = 2048;
constexpr std::size_t kLevelHeaderSize = 256;
// Level header: 32-bit count, then 32-byte entries {16-bit level, 16-bit
// grid entries at 4, 32-bit table offset at 8 and size at 12}.
constexpr std::size_t kLevelCount = 0;
constexpr std::size_t kLevelEntries = 4;
constexpr std::size_t kLevelEntrySize = 32;
constexpr std::size_t kLevelNumber = 0;
constexpr std::size_t kLevelGridEntries = 4;
constexpr std::size_t kLevelTableOffset = 8;
constexpr std::size_t kLevelTableSize = 12;
// Grid entries of the block and coarse tables carry two slots per cell: the
// cell's directory and its sub-cell directory.
constexpr uint8_t kSlotsPerCell = 2;
// Cell table row: row word, base offset of the row's directories, then per
// cell the sizes of its two directories.
constexpr std::size_t kRowBase = 4;
constexpr std::size_t kRowCells = 8;
constexpr std::size_t kRowSlotSize = 8;
// Sub-cell directory: 4 x 4 records {32-bit unit count, 32-bit offset from
// the directory's base, 16 unit entries}.
constexpr std::size_t kSubRecords = 16;
constexpr std::size_t kSubRecordSize = 136;
constexpr std::size_t kSubCount = 0;
constexpr std::size_t kSubOffset = 4;
constexpr std::size_t kSubEntries = 8;
constexpr uint32_t kSubMaxEntries = 16;
// Unit entry: layer code in bits 0-7 and stored size above, unpacked size.
constexpr std::size_t kUnitEntrySize = 8;
constexpr std::size_t kUnitLayerAndStored = 0;
constexpr std::size_t kUnitUnpacked = 4;
// "NAVIPKG.QVD" partition record.
constexpr std::size_t kRecordSize = 260;
constexpr std::size_t kRecordNumber = 4;
constexpr std::size_t kRecordMapFileSize = 52;
constexpr std::size_t kRecordRoadFileSize = 80;
constexpr int kUnitLevel = 9;

// Layers that live in the second partition file: the roads and their
// network, notices, lanes and road events.
bool in_road_file(int layer) {
  switch (layer) {
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
    case 13:
    case 16:
    case 30:
    case 33:
    case 38:
    case 39:
      return true;
    default:
      return false;
  }
}

// A cell's units in one partition file: where they start and their
// {layer, stored, unpacked} entries.
struct UnitGroup {
  int64_t base = -1;
  std::vector<std::array<uint32_t, 3>> entries;
};

struct PartitionLayout {
  int scramble;
  int32_t number;
  ByteBuf files[2];

  void add_units(const CellBlocks& blocks, UnitGroup groups[2]) {
    for (const auto& [layer, raw] : blocks.layers) {
      if (raw.empty()) continue;
      const int f = in_road_file(layer) ? 1 : 0;
      const std::vector<uint8_t> packed = pack_unit(raw, scramble, kUnitLevel);
      if (groups[f].base < 0) groups[f].base = static_cast<int64_t>(files[f].size());
      files[f].raw(packed);
      groups[f].entries.push_back(
          {static_cast<uint32_t>(layer), static_cast<uint32_t>(packed.size()), static_cast<uint32_t>(raw.size())});
    }
  }

  // A cell directory: 16-bit 1, 16-bit 0, the size of both halves, then per
  // file {16-bit 0, 8-bit 0, entry count, partition, base, entries}; a file
  // without units has partition -1. With `single` each half has one entry of
  // the given size (a sub-cell directory).
  std::vector<uint8_t> directory(const UnitGroup groups[2], const uint32_t* single) const {
    ByteBuf half[2];
    for (int f = 0; f < 2; ++f) {
      ByteBuf& d = half[f];
      if (groups[f].base < 0) {
        d.u16(0), d.u8(0), d.u8(0), d.i32(-1), d.i32(0);
        continue;
      }
      d.u16(0), d.u8(0);
      d.u8(static_cast<uint8_t>(single != nullptr ? 1 : groups[f].entries.size()));
      d.i32(number), d.i32(static_cast<int32_t>(groups[f].base));
      if (single != nullptr) {
        d.u32(single[f] << 8), d.u32(single[f]);
      } else {
        for (const auto& e : groups[f].entries) d.u32(e[0] | (e[1] << 8)), d.u32(e[2]);
      }
    }
    ByteBuf out;
    out.u16(1), out.u16(0), out.u32(static_cast<uint32_t>(half[0].size() * 2));
    out.raw(half[0].bytes());
    out.raw(half[1].bytes());
    return std::move(out.bytes());
  }

  // The sub-cell directory of a dense level-2 cell: its level-1 cells' units
  // by sub position (row x 4 + column).
  std::vector<uint8_t> sub_directory(const std::map<int, const CellBlocks*>& kids) {
    UnitGroup sg[2];
    const uint32_t dir_size[2] = {kSubRecords * kSubRecordSize, kSubRecords * kSubRecordSize};
    for (int f = 0; f < 2; ++f) {
      ByteBuf& file = files[f];
      sg[f].base = static_cast<int64_t>(file.size());
      const std::size_t head = file.size();
      file.zeros(kSubRecords * kSubRecordSize);
      for (const auto& [pos, cell] : kids) {
        const std::size_t rec = head + static_cast<std::size_t>(pos) * kSubRecordSize;
        uint32_t count = 0;
        int64_t first = -1;
        for (const auto& [layer, raw] : cell->layers) {
          if (raw.empty() || (in_road_file(layer) ? 1 : 0) != f || count >= kSubMaxEntries) continue;
          const std::vector<uint8_t> packed = pack_unit(raw, scramble, kUnitLevel);
          if (first < 0) first = static_cast<int64_t>(file.size());
          const std::size_t e = rec + kSubEntries + kUnitEntrySize * count;
          file.put_u32(e + kUnitLayerAndStored,
                       static_cast<uint32_t>(layer) | static_cast<uint32_t>(packed.size() << 8));
          file.put_u32(e + kUnitUnpacked, static_cast<uint32_t>(raw.size()));
          file.raw(packed);
          ++count;
        }
        file.put_u32(rec + kSubCount, count);
        file.put_u32(rec + kSubOffset, first < 0 ? 0u : static_cast<uint32_t>(first - sg[f].base));
      }
    }
    return directory(sg, dir_size);
  }
};

using Directories = std::pair<std::vector<uint8_t>, std::vector<uint8_t>>;  // cell's, sub-cells'

struct BlockEntry {
  int64_t key;
  int32_t x, y;
  int16_t cols, rows;
  int32_t offset, size;
};

void put_grid_entry(ByteBuf& t, const BlockEntry& b) {
  t.i32(static_cast<int32_t>(b.key)), t.i32(b.x), t.i32(b.y), t.zeros(8);
  t.u16(static_cast<uint16_t>(b.cols)), t.u16(static_cast<uint16_t>(b.rows));
  t.u8(kSlotsPerCell), t.zeros(3), t.i32(b.offset), t.i32(b.size);
}

// Writes the cell table of one grid-key block into the index, after the
// directories of its rows; returns its grid entry.
BlockEntry write_block(ByteBuf& sts, int level, int64_t gkey, const std::vector<CellKey>& keys,
                       std::map<CellKey, Directories>& dirs) {
  const LevelDef& ld = level_def(level);
  const CellRect r0 = cell_rect(level, keys[0].col, keys[0].row);
  const int64_t bx = kWorldMinX + (r0.x0 - kWorldMinX) / ld.key_w * ld.key_w;
  const int64_t by = kWorldMinY + (r0.y0 - kWorldMinY) / ld.key_h * ld.key_h;
  const int cols = static_cast<int>(ld.key_w / ld.cell_w), rows = static_cast<int>(ld.key_h / ld.cell_h);
  std::map<std::pair<int, int>, const Directories*> at;
  for (const CellKey& k : keys) {
    const CellRect r = cell_rect(level, k.col, k.row);
    at[{static_cast<int>((r.x0 - bx) / ld.cell_w), static_cast<int>((r.y0 - by) / ld.cell_h)}] = &dirs[k];
  }
  ByteBuf table;
  std::vector<std::vector<uint8_t>> row_dirs(static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    std::vector<uint8_t>& rd = row_dirs[static_cast<std::size_t>(row)];
    table.u32(0), table.u32(0);
    for (int col = 0; col < cols; ++col) {
      auto it = at.find({col, row});
      if (it == at.end()) {
        table.u32(0), table.u32(0);
        continue;
      }
      table.u32(static_cast<uint32_t>(it->second->first.size()));
      table.u32(static_cast<uint32_t>(it->second->second.size()));
      rd.insert(rd.end(), it->second->first.begin(), it->second->first.end());
      rd.insert(rd.end(), it->second->second.begin(), it->second->second.end());
    }
  }
  for (int row = 0; row < rows; ++row) {
    table.put_u32(
        static_cast<std::size_t>(row) * (kRowCells + kRowSlotSize * static_cast<std::size_t>(cols)) + kRowBase,
        static_cast<uint32_t>(sts.size()));
    sts.raw(row_dirs[static_cast<std::size_t>(row)]);
  }
  const BlockEntry b{gkey,
                     static_cast<int32_t>(bx),
                     static_cast<int32_t>(by),
                     static_cast<int16_t>(cols),
                     static_cast<int16_t>(rows),
                     static_cast<int32_t>(sts.size()),
                     static_cast<int32_t>(table.size())};
  sts.raw(table.bytes());
  return b;
}

}  // namespace

std::string partition_map_file_name(int32_t number) { return "P" + std::to_string(number) + "M.QVD"; }
std::string partition_road_file_name(int32_t number) { return "P" + std::to_string(number) + "N.QVD"; }

void write_partition_files(const std::map<CellKey, CellBlocks>& cells, int scramble_type, const std::string& version,
                           int32_t number, std::map<std::string, std::vector<uint8_t>>& files) {
  PartitionLayout p{scramble_type, number, {}};
  // Level-1 cells of each level-2 cell, by sub position.
  std::map<CellKey, std::map<int, const CellBlocks*>> subs;
  for (const auto& [key, blocks] : cells)
    if (key.level == 1)
      subs[CellKey{2, key.col / 4, key.row / 4}][static_cast<int>((key.row % 4) * 4 + key.col % 4)] = &blocks;
  std::map<CellKey, Directories> dirs;
  for (const auto& [key, blocks] : cells) {
    if (key.level < 2) continue;
    UnitGroup groups[2];
    p.add_units(blocks, groups);
    Directories& d = dirs[key];
    d.first = p.directory(groups, nullptr);
    auto it = subs.find(key);
    if (key.level == 2 && it != subs.end()) d.second = p.sub_directory(it->second);
  }

  ByteBuf sts;
  sts.zeros(kLevelHeaderAt + kLevelHeaderSize);
  for (std::size_t i = 0; i < version.size() && i < kVersionRoom; ++i)
    sts.put_u8(kVersionAt + i, static_cast<uint8_t>(version[i]));
  std::map<int, std::map<int64_t, std::vector<CellKey>>> by_level_key;
  for (const auto& kv : dirs) {
    const CellRect r = cell_rect(kv.first.level, kv.first.col, kv.first.row);
    by_level_key[kv.first.level][grid_key_at(kv.first.level, r.x0, r.y0)].push_back(kv.first);
  }
  struct LevelOut {
    int level, count;
    int32_t offset, size;
  };
  std::vector<LevelOut> levels;
  for (auto& [level, keys] : by_level_key) {
    if (level == 2) {
      // Level 2: a coarse table whose entries point at tables of blocks.
      std::map<int64_t, std::vector<BlockEntry>> by_coarse;
      for (auto& [gkey, list] : keys) {
        const CellRect r = cell_rect(2, list[0].col, list[0].row);
        by_coarse[(r.x0 - kWorldMinX) / kCoarseW + (r.y0 - kWorldMinY) / kCoarseH * 9 + 1].push_back(
            write_block(sts, 2, gkey, list, dirs));
      }
      const LevelDef& ld = level_def(2);
      ByteBuf coarse;
      for (auto& [ckey, blocks] : by_coarse) {
        ByteBuf t;
        for (const BlockEntry& b : blocks) put_grid_entry(t, b);
        const int32_t off = static_cast<int32_t>(sts.size());
        sts.raw(t.bytes());
        const int64_t cc = (ckey - 1) % 9, cr = (ckey - 1) / 9;
        put_grid_entry(coarse,
                       {ckey, static_cast<int32_t>(kWorldMinX + cc * kCoarseW),
                        static_cast<int32_t>(kWorldMinY + cr * kCoarseH), static_cast<int16_t>(kCoarseW / ld.key_w),
                        static_cast<int16_t>(kCoarseH / ld.key_h), off, static_cast<int32_t>(t.size())});
      }
      levels.push_back({2, static_cast<int>(by_coarse.size()), static_cast<int32_t>(sts.size()),
                        static_cast<int32_t>(coarse.size())});
      sts.raw(coarse.bytes());
    } else {
      ByteBuf t;
      for (auto& [gkey, list] : keys) put_grid_entry(t, write_block(sts, level, gkey, list, dirs));
      levels.push_back(
          {level, static_cast<int>(keys.size()), static_cast<int32_t>(sts.size()), static_cast<int32_t>(t.size())});
      sts.raw(t.bytes());
    }
  }
  sts.put_u32(kLevelHeaderAt + kLevelCount, static_cast<uint32_t>(levels.size()));
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const std::size_t at = kLevelHeaderAt + kLevelEntries + kLevelEntrySize * i;
    sts.put_u8(at + kLevelNumber, static_cast<uint8_t>(levels[i].level));
    sts.put_u16(at + kLevelGridEntries, static_cast<uint16_t>(levels[i].count));
    sts.put_u32(at + kLevelTableOffset, static_cast<uint32_t>(levels[i].offset));
    sts.put_u32(at + kLevelTableSize, static_cast<uint32_t>(levels[i].size));
  }

  ByteBuf pkg;
  pkg.zeros(kRecordSize);
  pkg.put_u32(kRecordNumber, static_cast<uint32_t>(number));
  pkg.put_u32(kRecordMapFileSize, static_cast<uint32_t>(p.files[0].size()));
  pkg.put_u32(kRecordRoadFileSize, static_cast<uint32_t>(p.files[1].size()));
  files[kVersionFileName] = std::move(sts.bytes());
  files[partition_map_file_name(number)] = std::move(p.files[0].bytes());
  files[partition_road_file_name(number)] = std::move(p.files[1].bytes());
  files[kPackageListFileName] = std::move(pkg.bytes());
}

}  // namespace mapc
