#include "mapc/dataset_writer.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string_view>
#include <unordered_map>

#include "formats/model_parts.h"
#include "formats/scramble.h"
#include "mapc/byte_buf.h"
#include "mapc/parallel_for.h"
#include "mapc/plus_block_writer.h"
#include "mapc/road_model_writer.h"
#include "mapc/road_surface_writer.h"
#include "mapc/run_stamp.h"
#include "mapc/zlib_pack.h"

namespace mapc {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kHeaderSize = 2048;
constexpr std::size_t kIndexHeaderSize = 256;
constexpr std::size_t kTableEntrySize = 36;
constexpr std::size_t kMaxLevelTable = 13824;
constexpr std::size_t kMaxCellTable = 24832;
constexpr std::size_t kCheckBlockRaw = 1024;
constexpr std::size_t kMinSubFileSize = 1024;
constexpr int kCoarseSpan = 10;  // level-2 grid-key cells per coarse cell, each way
// Flag of a cell entry's last slot that holds the sub-level part (a 4 x 4
// sub-table of the level-1 cells inside a level-2 cell).
constexpr uint32_t kSubLevelFlag = 0x80000000u;

// The type-2 file holds layer 6 in its one slot, which is also the slot that
// takes a split cell's sub-level part. Its index repeats the road file's
// level-2 cells (the engine's display-road listing reads it to choose between
// a level-2 cell and its level-1 cells); the coarser levels are never split.
// Without split cells the listing's answer without the file is already right.
const std::vector<SubFileSpec> kSpecs = {
    {0, 1, kAreaFileName, {{kLayerAreas}, {kLayerPois}}},
    {1, 2, kRoadFileName, {{kLayerRoads}, {kLayerPlaces}, {4, 5}}},
    {2, 3, kExtraFileName, {{kLayerExtra}}, {kLayerRoads, kLayerPlaces, 4, 5}, kFinestLevel, true},
    // The label file's index repeats the area file's cells (never split): the
    // engine lists area cells through it once the file is present.
    {17, 0, kLabelFileName, {{kLayerLabels}}, {kLayerAreas, kLayerPois}, kFinestLevel, false, 64, true},
    // The notice file indexes the level-2 cells that hold notices.
    {33, 0, kNoticeFileName, {{kLayerNotices}}, {}, kFinestLevel, false, 64, true},
    // The lane file indexes the road cells whose links have lanes or toll
    // points.
    {47, 0, kLaneFileName, {{kLayerLanes}, {kLayerTollPoints}}, {}, kFinestLevel, false, 64, true},
    // The toll file indexes the road cells with road events or tolled links.
    {48, 0, kTollFileName, {{kLayerRoadEvents}, {kLayerTolls}}, {}, kFinestLevel, false, 64, true},
    // The junction-view file indexes the road cells with junction views.
    {3, 4, kJunctionFileName, {{kLayerJunctionViews}}},
    // The 3-D city file indexes the level-2 cells that anchor building models,
    // of the map's own (layer 20) or of the 3-D city set (layer 40).
    {9, 5, kCityFileName, {{kLayerCityModels}, {kLayerCitySet}}, {}, kFinestLevel},
};

struct GridEntry {
  int64_t key;
  int32_t x, y;
  int16_t cols, rows;
  int8_t slots;
  uint32_t offset, size;
};

void put_entry(ByteBuf& b, const GridEntry& e) {
  b.u32(static_cast<uint32_t>(e.key));
  b.i32(e.x);
  b.i32(e.y);
  b.zeros(8);
  b.i16(e.cols);
  b.i16(e.rows);
  b.u8(static_cast<uint8_t>(e.slots));
  b.zeros(3);
  b.u32(e.offset);
  b.u32(e.size);
}

struct LevelEntry {
  int level, count;
  uint32_t offset, size;
};

// The layer holding a cell's unit for one slot of a sub-file (-1 when the
// cell has none).
int slot_layer(const CellBlocks& cb, const std::vector<int>& layers) {
  for (int layer : layers) {
    auto it = cb.layers.find(layer);
    if (it != cb.layers.end() && !it->second.empty()) return layer;
  }
  return -1;
}

// The unit of a cell for one slot of a sub-file (null when the cell has none).
const std::vector<uint8_t>* slot_unit(const CellBlocks& cb, const std::vector<int>& layers) {
  const int layer = slot_layer(cb, layers);
  return layer < 0 ? nullptr : &cb.layers.at(layer);
}

// The raw size of a cell's unit for one slot (which it must have).
uint32_t slot_raw_size(const CellBlocks& cb, const std::vector<int>& layers) {
  const int layer = slot_layer(cb, layers);
  const auto it = cb.stored_raw_sizes.find(layer);
  return it != cb.stored_raw_sizes.end() ? it->second : static_cast<uint32_t>(cb.layers.at(layer).size());
}

// Whether a sub-file takes the units of cells of `level`.
bool spec_takes_level(const SubFileSpec& spec, int level) {
  return level == 1 || (level >= 2 && level <= spec.max_level);
}

// The stored form of every unit a set's sub-files take, by the unit's raw
// bytes: deflating at the highest level is the costliest step of a compile,
// so the units are packed once each, on several threads, before the files
// are laid out. Cells with equal units (empty grids, repeated tables) share
// one packing.
using PackedUnits = std::unordered_map<const std::vector<uint8_t>*, const std::vector<uint8_t>*>;

struct UnitPacker {
  std::vector<std::vector<uint8_t>> stored;
  PackedUnits of;
};

void pack_all_units(const std::map<CellKey, CellBlocks>& cells, const WriteOptions& opt, UnitPacker& out) {
  std::unordered_map<std::string_view, std::size_t> by_content;
  std::vector<const std::vector<uint8_t>*> raws;
  std::vector<std::size_t> index_of;  // raws[i] -> its packing
  std::vector<const std::vector<uint8_t>*> distinct;
  for (const SubFileSpec& spec : kSpecs)
    for (const auto& [key, cb] : cells) {
      if (!spec_takes_level(spec, key.level)) continue;
      for (const auto& slot : spec.slots) {
        const int layer = slot_layer(cb, slot);
        if (layer < 0) continue;
        const std::vector<uint8_t>* raw = &cb.layers.at(layer);
        if (out.of.count(raw)) continue;
        if (cb.stored_raw_sizes.count(layer)) {  // packed in place already
          out.of[raw] = raw;
          continue;
        }
        out.of[raw] = nullptr;
        const std::string_view content(reinterpret_cast<const char*>(raw->data()), raw->size());
        auto [it, fresh] = by_content.emplace(content, distinct.size());
        if (fresh) distinct.push_back(raw);
        raws.push_back(raw);
        index_of.push_back(it->second);
      }
    }
  out.stored.resize(distinct.size());
  parallel_for(distinct.size(), [&](std::size_t i) {
    out.stored[i] = pack_unit(*distinct[i], opt.scramble_type, opt.compression_level);
  });
  for (std::size_t i = 0; i < raws.size(); ++i) out.of[raws[i]] = &out.stored[index_of[i]];
}

}  // namespace

void pack_units_in_place(std::map<CellKey, CellBlocks>& cells, int scramble_type, int compression_level) {
  // The units by content, each with the layers holding it; the raw sizes are
  // noted first, so that the packing threads touch only the units' bytes.
  std::unordered_map<std::string_view, std::size_t> by_content;
  std::vector<std::vector<std::vector<uint8_t>*>> groups;
  for (const SubFileSpec& spec : kSpecs)
    for (auto& [key, cb] : cells) {
      if (!spec_takes_level(spec, key.level)) continue;
      for (const auto& slot : spec.slots) {
        const int layer = slot_layer(cb, slot);
        if (layer < 0 || cb.stored_raw_sizes.count(layer)) continue;
        std::vector<uint8_t>& raw = cb.layers.at(layer);
        cb.stored_raw_sizes[layer] = static_cast<uint32_t>(raw.size());
        const std::string_view content(reinterpret_cast<const char*>(raw.data()), raw.size());
        auto [it, fresh] = by_content.emplace(content, groups.size());
        if (fresh) groups.emplace_back();
        groups[it->second].push_back(&raw);
      }
    }
  by_content.clear();  // its keys view the bytes about to be replaced
  // Packers of other levels (the POI files') give their room to this level's.
  release_idle_packers();
  parallel_for(groups.size(), [&](std::size_t i) {
    std::vector<uint8_t> stored = pack_unit(*groups[i].front(), scramble_type, compression_level);
    for (std::size_t k = 1; k < groups[i].size(); ++k) std::vector<uint8_t>(stored).swap(*groups[i][k]);
    *groups[i].front() = std::move(stored);
  });
  release_idle_packers();
}

namespace {

using RowCol = std::pair<int64_t, int64_t>;  // (row, column)

// The cells of one level of a sub-file: those with data of their own, by
// (row, column), and the level-1 cells inside each level-2 cell (its
// sub-level part), by (sub-row, sub-column) inside the parent.
struct LevelCells {
  std::map<RowCol, const CellBlocks*> own;
  std::map<RowCol, std::map<RowCol, const CellBlocks*>> children;
};

// Whether the cell has data for the sub-file: a unit in one of its slots or
// a layer the file's index lists. Fails when two layers share one slot.
bool has_subfile_data(const SubFileSpec& spec, const CellBlocks& cb, bool& any, std::string& error) {
  any = false;
  for (const auto& s : spec.slots) {
    int present = 0;
    for (int layer : s) {
      auto it = cb.layers.find(layer);
      if (it != cb.layers.end() && !it->second.empty()) ++present;
    }
    if (present > 1) {
      error = "a cell carries two layers that share one slot of " + std::string(spec.name);
      return false;
    }
    any = any || present;
  }
  for (int layer : spec.indexed_by) {
    auto it = cb.layers.find(layer);
    any = any || (it != cb.layers.end() && !it->second.empty());
  }
  return true;
}

bool collect_level_cells(const SubFileSpec& spec, const std::map<CellKey, CellBlocks>& cells, int level,
                         LevelCells& out, std::string& error) {
  for (const auto& kv : cells) {
    bool any = false;
    if (!has_subfile_data(spec, kv.second, any, error)) return false;
    if (!any) continue;
    if (kv.first.level == level) {
      out.own[{kv.first.row, kv.first.col}] = &kv.second;
    } else if (level == 2 && kv.first.level == 1) {
      out.children[{kv.first.row / 4, kv.first.col / 4}][{kv.first.row % 4, kv.first.col % 4}] = &kv.second;
    } else if (level == 2 && kv.first.level == 0) {
      error = "level-0 cells are not written";
      return false;
    }
  }
  for (const auto& kv : out.children) {
    auto it = out.own.find(kv.first);
    if (it != out.own.end() && slot_unit(*it->second, spec.slots.back())) {
      error = "a level-2 cell with level-1 cells has its own unit in the last slot of " + std::string(spec.name);
      return false;
    }
  }
  return true;
}

// The occupied cells of a level by the grid key of the grid cell they lie in.
std::map<int64_t, std::vector<RowCol>> cells_by_grid_key(int level, const LevelCells& lc) {
  std::set<RowCol> occupied;
  for (const auto& kv : lc.own) occupied.insert(kv.first);
  for (const auto& kv : lc.children) occupied.insert(kv.first);
  std::map<int64_t, std::vector<RowCol>> by_key;
  for (const RowCol& rc : occupied) {
    const CellRect r = cell_rect(level, rc.second, rc.first);
    by_key[grid_key_at(level, r.x0, r.y0)].push_back(rc);
  }
  return by_key;
}

// Appends the packed unit of one slot to the file and its (stored, raw) size
// pair to `table`; a pair of zeros when the cell has none.
void put_unit(ByteBuf& f, ByteBuf& table, const CellBlocks* cb, const std::vector<int>& slot, const PackedUnits& packed,
              uint32_t stored_mask) {
  const std::vector<uint8_t>* raw = cb == nullptr ? nullptr : slot_unit(*cb, slot);
  if (!raw) {
    table.u32(0);
    table.u32(0);
    return;
  }
  const std::vector<uint8_t>& stored = *packed.at(raw);
  f.raw(stored);
  table.u32(static_cast<uint32_t>(stored.size()) & stored_mask);
  table.u32(slot_raw_size(*cb, slot));
}

// Writes the level-1 units of a level-2 cell into the file and returns its
// sub-table: 4 x 4 cells, running sizes from its own base.
std::vector<uint8_t> write_sub_level(ByteBuf& f, const SubFileSpec& spec,
                                     const std::map<RowCol, const CellBlocks*>& kids, const PackedUnits& packed) {
  ByteBuf sub;
  sub.u32(0);
  sub.u32(static_cast<uint32_t>(f.size()));
  for (int64_t sr = 0; sr < 4; ++sr)
    for (int64_t sc = 0; sc < 4; ++sc) {
      auto kid = kids.find({sr, sc});
      const CellBlocks* cb = kid == kids.end() ? nullptr : kid->second;
      for (const auto& slot : spec.slots) put_unit(f, sub, cb, slot, packed, 0xFFFFFFFFu);
    }
  return std::move(sub.bytes());
}

// Writes the units of the cells of one grid key, row by row, and their cell
// table (sizes and row base offsets); `entry` receives the table's grid entry.
bool write_cell_table(ByteBuf& f, const SubFileSpec& spec, int level, int64_t key, const std::vector<RowCol>& list,
                      const LevelCells& lc, const PackedUnits& packed, GridEntry& entry, std::size_t& split,
                      std::string& error) {
  const int slots = static_cast<int>(spec.slots.size());
  int64_t c0 = INT64_MAX, c1 = INT64_MIN, r0 = INT64_MAX, r1 = INT64_MIN;
  for (const RowCol& rc : list) {
    c0 = std::min(c0, rc.second);
    c1 = std::max(c1, rc.second);
    r0 = std::min(r0, rc.first);
    r1 = std::max(r1, rc.first);
  }
  ByteBuf table;
  for (int64_t r = r0; r <= r1; ++r) {
    // The level-1 units of this row's cells go first; each cell's sub-table
    // then takes the cell's last slot, flagged.
    std::map<int64_t, std::vector<uint8_t>> subtables;
    for (int64_t c = c0; c <= c1; ++c) {
      auto kids = lc.children.find({r, c});
      if (kids != lc.children.end()) subtables[c] = write_sub_level(f, spec, kids->second, packed);
    }
    table.u32(0);
    table.u32(static_cast<uint32_t>(f.size()));
    for (int64_t c = c0; c <= c1; ++c) {
      auto it = lc.own.find({r, c});
      auto st = subtables.find(c);
      for (int s = 0; s < slots; ++s) {
        if (s == slots - 1 && st != subtables.end()) {
          ++split;
          f.raw(st->second);
          table.u32(kSubLevelFlag | static_cast<uint32_t>(st->second.size()));
          table.u32(static_cast<uint32_t>(st->second.size()));
          continue;
        }
        put_unit(f, table, it == lc.own.end() ? nullptr : it->second, spec.slots[s], packed, 0x7FFFFFFFu);
      }
    }
  }
  if (table.size() > kMaxCellTable) {
    error = "cell table of level " + std::to_string(level) + " too large";
    return false;
  }
  f.align(4);
  entry.key = key;
  const CellRect origin = cell_rect(level, c0, r0);
  entry.x = origin.x0;
  entry.y = origin.y0;
  entry.cols = static_cast<int16_t>(c1 - c0 + 1);
  entry.rows = static_cast<int16_t>(r1 - r0 + 1);
  entry.slots = static_cast<int8_t>(slots);
  entry.offset = static_cast<uint32_t>(f.size());
  entry.size = static_cast<uint32_t>(table.size());
  f.raw(table.bytes());
  return true;
}

// Levels 0 to 2: one coarse entry per coarse cell in the level table, whose
// data (written into the file) is a grid table of its 10 x 10 grid-key cells
// in row-major order. Returns the number of coarse entries.
int write_coarse_grids(ByteBuf& f, ByteBuf& level_table, const std::vector<GridEntry>& entries, int slots) {
  const LevelDef& kd = level_def(2);
  std::map<int64_t, std::vector<const GridEntry*>> by_coarse;
  for (const auto& e : entries) by_coarse[coarse_number(e.x, e.y)].push_back(&e);
  int count = 0;
  for (auto& [coarse, list] : by_coarse) {
    const int64_t ccol = coarse % 9, crow = coarse / 9;
    const int64_t cx = kWorldMinX + ccol * kCoarseW, cy = kWorldMinY + crow * kCoarseH;
    ByteBuf grid;
    for (int gr = 0; gr < kCoarseSpan; ++gr)
      for (int gc = 0; gc < kCoarseSpan; ++gc) {
        const int64_t gx = cx + gc * kd.key_w, gy = cy + gr * kd.key_h;
        const int64_t key = grid_key_at(2, gx, gy);
        const GridEntry* found = nullptr;
        for (const GridEntry* e : list)
          if (e->key == key) found = e;
        if (found) {
          put_entry(grid, *found);
        } else {
          GridEntry empty{key, static_cast<int32_t>(gx), static_cast<int32_t>(gy), 0, 0, static_cast<int8_t>(slots), 0,
                          0};
          put_entry(grid, empty);
        }
      }
    f.align(4);
    GridEntry ce{
        coarse + 1,  static_cast<int32_t>(cx),   static_cast<int32_t>(cy),        kCoarseSpan,
        kCoarseSpan, static_cast<int8_t>(slots), static_cast<uint32_t>(f.size()), static_cast<uint32_t>(grid.size())};
    f.raw(grid.bytes());
    put_entry(level_table, ce);
    ++count;
  }
  return count;
}

// Writes one level of a sub-file: its units, cell tables and level table,
// whose entry joins `levels`; nothing when the level has no cells.
bool write_level(ByteBuf& f, const SubFileSpec& spec, const std::map<CellKey, CellBlocks>& cells, int level,
                 const PackedUnits& packed, std::vector<LevelEntry>& levels, std::size_t& split, std::string& error) {
  LevelEntry le{level, 0, 0, 0};
  LevelCells lc;
  if (!collect_level_cells(spec, cells, level, lc, error)) return false;
  const std::map<int64_t, std::vector<RowCol>> by_key = cells_by_grid_key(level, lc);
  if (by_key.empty()) return true;

  std::vector<GridEntry> entries;
  for (const auto& [key, list] : by_key) {
    GridEntry e;
    if (!write_cell_table(f, spec, level, key, list, lc, packed, e, split, error)) return false;
    entries.push_back(e);
  }
  ByteBuf level_table;
  if (level >= 3) {
    for (const auto& e : entries) put_entry(level_table, e);
    le.count = static_cast<int>(entries.size());
  } else {
    le.count = write_coarse_grids(f, level_table, entries, static_cast<int>(spec.slots.size()));
  }
  if (level_table.size() > kMaxLevelTable) {
    error = "level table of level " + std::to_string(level) + " too large";
    return false;
  }
  f.align(4);
  le.offset = static_cast<uint32_t>(f.size());
  le.size = static_cast<uint32_t>(level_table.size());
  f.raw(level_table.bytes());
  levels.push_back(le);
  return true;
}

// Lays out one sub-file: the index header, then level by level (from level
// 2; levels 0 and 1 live inside their level-2 parent) the units, cell tables
// and level table. `split` receives the number of level-2 cells whose last
// slot holds a sub-level part.
bool build_subfile(const SubFileSpec& spec, const std::map<CellKey, CellBlocks>& cells, const PackedUnits& packed,
                   std::vector<uint8_t>& out, std::size_t& split, std::string& error) {
  split = 0;
  ByteBuf f;
  // Room for every unit the file takes and its table entries, so that the
  // file grows once instead of copying itself at every doubling.
  std::size_t room = spec.header_at + kIndexHeaderSize + kMinSubFileSize;
  for (const auto& [key, cb] : cells) {
    if (key.level < 1 || key.level > spec.max_level) continue;
    room += spec.slots.size() * 16 + 64;
    for (const auto& slot : spec.slots)
      if (const std::vector<uint8_t>* raw = slot_unit(cb, slot)) room += packed.at(raw)->size() + 4;
  }
  f.reserve(room);
  f.zeros(spec.header_at + kIndexHeaderSize);
  std::vector<LevelEntry> levels;
  for (int level = 2; level < kLevels && level <= spec.max_level; ++level) {
    if (!write_level(f, spec, cells, level, packed, levels, split, error)) return false;
  }
  if (levels.size() > 7) {
    error = "more than 7 levels in " + std::string(spec.name);
    return false;
  }
  f.put_u32(spec.header_at, static_cast<uint32_t>(levels.size()));
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const std::size_t at = spec.header_at + 4 + i * 32;
    f.put_i16(at, static_cast<int16_t>(levels[i].level));
    f.put_i16(at + 4, static_cast<int16_t>(levels[i].count));
    f.put_u32(at + 8, levels[i].offset);
    f.put_u32(at + 12, levels[i].size);
  }
  if (f.size() < kMinSubFileSize) f.zeros(kMinSubFileSize - f.size());
  out = std::move(f.bytes());
  return true;
}

void put_text(ByteBuf& b, std::size_t at, const std::string& s, std::size_t width) {
  std::vector<uint8_t> z(width, 0);
  std::memcpy(z.data(), s.data(), std::min(s.size(), width - 1));
  b.put_raw(at, z.data(), width);
}

// A new file for writing, or -1 with the error.
int create_file(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) error = "cannot create " + path + ": " + std::strerror(errno);
  return fd;
}

// Writes all of `data` to `fd`, flushes and closes it. Pages of zeros (the
// empty keys of the POI indexes, unused table rows) are left as holes, which
// read back as zeros: they take neither page cache nor disk writes.
bool write_all_sync(int fd, const std::string& path, const std::vector<uint8_t>& data, std::string& error,
                    bool flush = true) {
  constexpr std::size_t kPage = 4096;
  static const uint8_t kZeroPage[kPage] = {};
  auto fail = [&](const char* what) {
    error = std::string("cannot ") + what + " " + path + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  };
  auto zero_page = [&](std::size_t at) {
    return at + kPage <= data.size() && std::memcmp(data.data() + at, kZeroPage, kPage) == 0;
  };
  std::size_t at = 0;
  while (at < data.size()) {
    if (zero_page(at)) {
      at += kPage;
      continue;
    }
    // A run of data up to the next page of zeros.
    std::size_t end = std::min(data.size(), at + kPage);
    while (end < data.size() && !zero_page(end)) end = std::min(data.size(), end + kPage);
    while (at < end) {
      const ssize_t n = ::pwrite(fd, data.data() + at, end - at, static_cast<off_t>(at));
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail("write");
      }
      at += static_cast<std::size_t>(n);
    }
  }
  // A file that ends in a hole gets its length here.
  if (::ftruncate(fd, static_cast<off_t>(data.size())) != 0) return fail("write");
  if (flush && ::fsync(fd) != 0) return fail("flush");
  if (::close(fd) != 0) {
    error = "cannot close " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void sync_dir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

const std::vector<SubFileSpec>& subfile_specs() { return kSpecs; }

std::vector<uint8_t> pack_unit(const std::vector<uint8_t>& raw, int scramble_type, int level) {
  std::vector<uint8_t> out;
  for (int lv : {level, 6, 1, 0}) {
    out = zlib_pack(raw, lv);
    if (!out.empty() && out.size() != raw.size()) break;
  }
  tmq_fmt_scramble_unit(out.data(), out.size(), scramble_type);
  return out;
}

uint16_t file_check_value(const std::vector<uint8_t>& bytes, int64_t length) {
  uint32_t sum = 0;
  auto add = [&](int64_t start) {
    for (int64_t i = start; i < start + 64; ++i)
      if (i >= 0 && i < static_cast<int64_t>(bytes.size())) sum += bytes[static_cast<std::size_t>(i)];
  };
  add(0);
  for (int64_t k = 6; k >= 0; --k) {
    const int64_t part = length <= 300000000 ? (k * length) / 7 : k * (length / 7);
    add(length - part - 64);
  }
  return static_cast<uint16_t>(sum & 0xFFFF);
}

std::map<std::string, ListedFile> listed_files(const std::map<std::string, std::vector<uint8_t>>& files) {
  std::map<std::string, ListedFile> out;
  for (const auto& [name, bytes] : files)
    out[name] = ListedFile{file_check_value(bytes, static_cast<int64_t>(bytes.size())),
                           static_cast<uint32_t>(bytes.size())};
  return out;
}

bool assemble_dataset(const std::map<CellKey, CellBlocks>& cells, const WriteOptions& opt,
                      std::map<std::string, std::vector<uint8_t>>& files, std::string& error,
                      const JunctionViewSet* views, const std::map<std::string, ListedFile>* listed) {
  if (!tmq_fmt_is_unit_scramble_type(opt.scramble_type)) {
    error = "scramble type " + std::to_string(opt.scramble_type) + " is not one of 5 to 8";
    return false;
  }
  if (opt.version.empty() || opt.version.size() > 31) {
    error = "the data version text must have 1 to 31 bytes";
    return false;
  }
  files.clear();
  ByteBuf h;
  h.zeros(kHeaderSize);
  put_text(h, 0, "NAVIMAP", 16);
  put_text(h, 16, "written by mapc", 32);
  put_text(h, 192, opt.version, 32);
  h.put_u8(322, static_cast<uint8_t>(opt.scramble_type));
  h.put_u8(328, static_cast<uint8_t>(kHeaderFormat));
  // The extra part list names the files opened with their check value (the
  // province POI files); it follows the update list's entries.
  const std::size_t listed_count = listed != nullptr ? listed->size() : 0;
  h.put_u8(380, 1);    // grid flag: base cell numbering
  h.put_u8(382, 0);    // level-1 road cells stay in the road file
  h.put_u8(383, 0);    // map kind
  std::size_t written = 0;
  const bool has_notices =
      std::any_of(cells.begin(), cells.end(), [](const auto& c) { return c.second.layers.count(kLayerNotices) != 0; });
  UnitPacker packer;
  pack_all_units(cells, opt, packer);
  // Every file first, then the stamp of their content, then the entries.
  std::vector<std::pair<const SubFileSpec*, std::vector<uint8_t>>> built;
  for (const SubFileSpec& s : kSpecs) {
    if (s.name == std::string_view(kNoticeFileName) && !has_notices) continue;
    if (s.name == std::string_view(kLaneFileName) && std::none_of(cells.begin(), cells.end(), [](const auto& c) {
          return c.second.layers.count(kLayerLanes) != 0 || c.second.layers.count(kLayerTollPoints) != 0;
        }))
      continue;
    if (s.name == std::string_view(kTollFileName) && std::none_of(cells.begin(), cells.end(), [](const auto& c) {
          return c.second.layers.count(kLayerTolls) != 0 || c.second.layers.count(kLayerRoadEvents) != 0;
        }))
      continue;
    if (s.name == std::string_view(kJunctionFileName) && std::none_of(cells.begin(), cells.end(), [](const auto& c) {
          return c.second.layers.count(kLayerJunctionViews) != 0;
        }))
      continue;
    if (s.name == std::string_view(kCityFileName) && std::none_of(cells.begin(), cells.end(), [](const auto& c) {
          return c.second.layers.count(kLayerCityModels) != 0 || c.second.layers.count(kLayerCitySet) != 0;
        }))
      continue;
    std::vector<uint8_t> bytes;
    std::size_t split = 0;
    if (!build_subfile(s, cells, packer.of, bytes, split, error)) return false;
    if (s.split_only && split == 0) continue;
    built.emplace_back(&s, std::move(bytes));
  }
  packer = UnitPacker{};  // the files hold their units now
  std::vector<const std::vector<uint8_t>*> contents;
  for (const auto& b : built) contents.push_back(&b.second);
  const bool pictures = views != nullptr && !views->empty();
  std::vector<uint8_t> picture_bytes;
  if (pictures) {
    picture_bytes = picture_file(*views, 0);
    contents.push_back(&picture_bytes);
  }
  const uint32_t stamp = opt.run_stamp != 0 ? opt.run_stamp : content_stamp(contents, opt.version);
  for (auto& [spec, bytes] : built) {
    const SubFileSpec& s = *spec;
    put_index_stamp(bytes, s.header_at, stamp);
    if (s.named) {
      files[s.name] = std::move(bytes);
      continue;
    }
    const std::size_t at = 384 + written++ * 32;
    h.put_u16(at, static_cast<uint16_t>(s.id));
    h.put_u16(at + 2, file_check_value(bytes, static_cast<int64_t>(bytes.size())));
    h.put_u32(at + kEntryStampAt, stamp);
    h.put_u32(at + 8, static_cast<uint32_t>(bytes.size()));
    put_text(h, at + 12, s.name, 20);
    h.put_u32(1920 + static_cast<std::size_t>(s.type) * 8, static_cast<uint32_t>(s.id));
    h.put_u32(1920 + static_cast<std::size_t>(s.type) * 8 + 4, 0);  // index header at offset 0
    files[s.name] = std::move(bytes);
    if (opt.progress) opt.progress(std::string("wrote ") + s.name);
  }
  h.put_u16(366, static_cast<uint16_t>(written));
  h.put_u32(372, listed_count != 0 ? static_cast<uint32_t>(written + listed_count) : 0);
  // The picture directory's tables follow the update list.
  const uint32_t tables_at = static_cast<uint32_t>(kHeaderSize + kCheckBlockRaw + (written + listed_count) * 32);
  std::vector<uint8_t> picture_tables;
  if (pictures) {
    uint8_t directory[kPictureDirectorySize];
    picture_tables = picture_directory_tables(*views, tables_at, directory);
    h.put_raw(kPictureDirectoryAt, directory, kPictureDirectorySize);
    files[kPictureFileName] = picture_file(*views, stamp);
  }
  // Check block: c0..c3 of the first 2040 header bytes, padded to 1024 bytes,
  // compressed and scrambled like a unit, at 2048; the update list (no entries
  // in use) follows at 3072, so no checked byte depends on the block's size.
  const uint32_t check_at = static_cast<uint32_t>(kHeaderSize);
  const uint32_t list_at = check_at + static_cast<uint32_t>(kCheckBlockRaw);
  h.put_u32(2036, list_at);
  h.put_u32(2044, check_at);
  std::vector<uint8_t> check(kCheckBlockRaw, 0);
  uint8_t c[4];
  tmq_fmt_header_checks(h.bytes().data(), c);
  std::memcpy(check.data(), c, 4);
  std::vector<uint8_t> stored = pack_unit(check, opt.scramble_type, opt.compression_level);
  if (stored.empty() || stored.size() > kCheckBlockRaw) {
    error = "check block does not fit";
    return false;
  }
  h.put_u32(2040, static_cast<uint32_t>(stored.size()));
  ByteBuf main;
  main.raw(h.bytes());
  main.raw(stored);
  main.zeros(list_at - main.size());
  main.zeros(written * 32);  // update list: no entries in use
  if (listed != nullptr)
    for (const auto& [name, file] : *listed) {
      ByteBuf e;
      e.zeros(32);
      e.put_u16(2, file.check);
      e.put_u32(kEntryStampAt, stamp);
      e.put_u32(8, file.size);
      put_text(e, 12, name, 20);
      main.raw(e.bytes());
    }
  main.raw(picture_tables);
  files[kMainFileName] = std::move(main.bytes());

  ByteBuf sts;
  sts.zeros(kHeaderSize + kIndexHeaderSize);
  put_text(sts, 0, "NAVISTS", 16);
  put_text(sts, 192, opt.version, 32);
  put_index_stamp(sts.bytes(), kHeaderSize, stamp);
  files[kVersionFileName] = std::move(sts.bytes());
  return true;
}

namespace {

// Removes the temporary folders of runs whose process is gone (a run killed
// before it could clean up). Folders of live runs are left alone.
void remove_dead_runs_folders(const std::string& out_dir) {
  std::error_code ec;
  const std::string prefix = kTempFolderPrefix;
  for (const auto& e : fs::directory_iterator(out_dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code rm;
    fs::remove_all(e.path(), rm);
  }
}

// The output folder's files of the set family that this run does not write,
// matched without regard to case as the engine looks them up.
std::vector<std::string> stale_set_files(const std::set<std::string>& files, const std::string& out_dir) {
  std::vector<std::string> stale;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(out_dir, ec)) {
    if (!e.is_regular_file(ec)) continue;
    const std::string name = e.path().filename().string();
    if ((is_province_poi_file_name(name) || is_crossing_file_name(name)) && !files.count(name)) {
      stale.push_back(name);
      continue;
    }
    for (const char* known : kSetFileNames) {
      if (::strcasecmp(name.c_str(), known) != 0) continue;
      if (!files.count(name)) stale.push_back(name);
      break;
    }
  }
  return stale;
}

}  // namespace

ReplacedFiles::~ReplacedFiles() {
  for (int fd : fds_) ::close(fd);
}

pid_t ReplacedFiles::release_in_background() {
  if (fds_.empty()) return 0;
  std::vector<int> held = fds_;
  std::sort(held.begin(), held.end());
  const pid_t child = ::fork();
  if (child == 0) {
    // Only the held files stay open (a pipe the caller reads from must not
    // wait for this process), then closing them frees their blocks.
    unsigned from = 0;
    for (int fd : held) {
      if (static_cast<unsigned>(fd) > from) ::close_range(from, static_cast<unsigned>(fd) - 1, 0);
      from = static_cast<unsigned>(fd) + 1;
    }
    ::close_range(from, ~0u, 0);
    for (int fd : held) ::close(fd);
    ::_exit(0);
  }
  // With a child the last references are its own; without one (fork
  // failed) the blocks are freed here.
  for (int fd : fds_) ::close(fd);
  fds_.clear();
  return child > 0 ? child : 0;
}

namespace {

// Empties and removes the temporary folder `tmp`. With `replaced`, its files
// (the replaced set's) and the folder itself are unlinked but left open there,
// so that no unlink waits for their blocks to be freed.
void remove_temp_folder(const std::string& tmp, ReplacedFiles* replaced) {
  std::error_code ec;
  if (replaced == nullptr) {
    fs::remove_all(tmp, ec);
    return;
  }
  const int dir = ::open(tmp.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) {
    fs::remove_all(tmp, ec);
    return;
  }
  replaced->hold(dir);
  for (const auto& e : fs::directory_iterator(tmp, ec)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file(ec)) {
      const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) replaced->hold(fd);
    }
  }
  // Anything that is not a plain file (none is put there) goes the usual way.
  fs::remove_all(tmp, ec);
}

// Makes the empty temporary folder of an install into `out_dir` (and the
// output folder when missing), removing those of runs that were killed.
bool make_temp_folder(const std::string& out_dir, std::string& tmp, std::string& error) {
  std::error_code ec;
  fs::create_directories(out_dir, ec);
  if (ec || !fs::is_directory(out_dir)) {
    error = "cannot create output folder " + out_dir;
    return false;
  }
  remove_dead_runs_folders(out_dir);
  tmp = (fs::path(out_dir) / (kTempFolderPrefix + std::to_string(::getpid()))).string();
  fs::remove_all(tmp, ec);
  if (!fs::create_directory(tmp, ec) || ec) {
    error = "cannot create temporary folder " + tmp;
    return false;
  }
  return true;
}

}  // namespace

StagedFiles::~StagedFiles() {
  if (taken_ || folder_.empty()) return;
  std::error_code ec;
  fs::remove_all(folder_, ec);
  if (made_out_dir_) fs::remove(out_dir_, ec);  // only when empty
}

bool StagedFiles::put(const std::string& name, const std::vector<uint8_t>& bytes, std::string& error) {
  if (folder_.empty()) {
    std::error_code ec;
    made_out_dir_ = !fs::exists(out_dir_, ec);
    if (!make_temp_folder(out_dir_, folder_, error)) {
      folder_.clear();
      return false;
    }
  }
  const std::string path = (fs::path(folder_) / name).string();
  const int fd = create_file(path, error);
  if (fd < 0 || !write_all_sync(fd, path, bytes, error, false)) return false;
  sizes_[name] = bytes.size();
  return true;
}

bool install_files(const std::map<std::string, std::vector<uint8_t>>& files, const std::string& out_dir,
                   std::string& error, ReplacedFiles* replaced, StagedFiles* staged) {
  std::error_code ec;
  std::string tmp;
  if (staged != nullptr && !staged->folder().empty()) {
    tmp = staged->folder();
    staged->taken();
  } else if (!make_temp_folder(out_dir, tmp, error)) {
    return false;
  }
  // The files are created one after another (threads creating files in one
  // folder at once only spin on its lock), then written and flushed side by
  // side: most of that wait is the disk's, not the processor's. Files
  // written ahead are only flushed.
  struct ToWrite {
    std::string path;
    const std::vector<uint8_t>* bytes;  // null: written ahead
    int fd;
  };
  std::vector<ToWrite> to_write;
  std::set<std::string> names;
  for (const auto& [name, bytes] : files) names.insert(name);
  if (staged != nullptr)
    for (const auto& [name, size] : staged->sizes()) names.insert(name);
  for (const std::string& name : names) {
    const auto it = files.find(name);
    ToWrite w{(fs::path(tmp) / name).string(), it != files.end() ? &it->second : nullptr, -1};
    if (w.bytes != nullptr) {
      w.fd = create_file(w.path, error);
    } else {
      w.fd = ::open(w.path.c_str(), O_WRONLY | O_CLOEXEC);
      if (w.fd < 0) error = "cannot open " + w.path + ": " + std::strerror(errno);
    }
    if (w.fd < 0) {
      for (const ToWrite& made : to_write) ::close(made.fd);
      fs::remove_all(tmp, ec);
      return false;
    }
    to_write.push_back(std::move(w));
  }
  std::vector<std::string> write_errors(to_write.size());
  parallel_for(to_write.size(), [&](std::size_t i) {
    const ToWrite& w = to_write[i];
    if (w.bytes != nullptr) {
      write_all_sync(w.fd, w.path, *w.bytes, write_errors[i]);
      return;
    }
    if (::fsync(w.fd) != 0) write_errors[i] = "cannot flush " + w.path + ": " + std::strerror(errno);
    if (::close(w.fd) != 0 && write_errors[i].empty())
      write_errors[i] = "cannot close " + w.path + ": " + std::strerror(errno);
  });
  for (const std::string& e : write_errors) {
    if (e.empty()) continue;
    error = e;
    fs::remove_all(tmp, ec);
    return false;
  }
  sync_dir(tmp);
  // Sub-files and the version file first, the main map file last: its header
  // carries the check values of the sub-files.
  std::vector<std::string> order;
  for (const std::string& name : names)
    if (name != kMainFileName) order.push_back(name);
  if (names.count(kMainFileName)) order.push_back(kMainFileName);
  // A file that replaces one of the old set trades places with it in one
  // step, so the old file waits in the temporary folder until the whole set
  // is in place, and a failed move puts the old files back. Where the file
  // system cannot trade places, the old file keeps a hard link there instead.
  struct Moved {
    std::string from, to;
    enum { kNew, kExchanged, kLinked } how;
  };
  std::vector<Moved> moved;
  auto roll_back = [&]() {
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
      if (it->how == Moved::kExchanged)
        ::renameat2(AT_FDCWD, it->from.c_str(), AT_FDCWD, it->to.c_str(), RENAME_EXCHANGE);
      else if (it->how == Moved::kLinked)
        std::rename((it->from + ".old").c_str(), it->to.c_str());
      else
        ::unlink(it->to.c_str());
    }
  };
  auto give_up = [&](const std::string& why) {
    error = why;
    roll_back();
    fs::remove_all(tmp, ec);
    return false;
  };
  for (const auto& name : order) {
    Moved m{(fs::path(tmp) / name).string(), (fs::path(out_dir) / name).string(), Moved::kNew};
    // Only a regular file is traded: anything else in the way fails the move.
    if (fs::is_regular_file(m.to, ec)) {
      if (::renameat2(AT_FDCWD, m.from.c_str(), AT_FDCWD, m.to.c_str(), RENAME_EXCHANGE) == 0) {
        m.how = Moved::kExchanged;
        moved.push_back(std::move(m));
        continue;
      }
      if (errno != EINVAL && errno != ENOSYS)
        return give_up("cannot move " + name + " into " + out_dir + ": " + std::strerror(errno));
      if (::link(m.to.c_str(), (m.from + ".old").c_str()) != 0)
        return give_up("cannot keep the old " + name + ": " + std::strerror(errno));
      m.how = Moved::kLinked;
    }
    if (std::rename(m.from.c_str(), m.to.c_str()) != 0) {
      const std::string why = "cannot move " + name + " into " + out_dir + ": " + std::strerror(errno);
      if (m.how == Moved::kLinked) ::unlink((m.from + ".old").c_str());
      return give_up(why);
    }
    moved.push_back(std::move(m));
  }
  // Files of the old set that the new one does not have go with the
  // temporary folder.
  for (const std::string& name : stale_set_files(names, out_dir))
    std::rename((fs::path(out_dir) / name).c_str(), (fs::path(tmp) / (name + ".old")).c_str());
  sync_dir(out_dir);
  remove_temp_folder(tmp, replaced);
  return true;
}

namespace {

// The pipeline; with `owned` (the model itself) parts of the model go once
// nothing further reads them.
bool compile(const MapModel& model, MapModel* owned, const std::string& out_dir, const WriteOptions& opt,
             CompileStats& stats, std::string& error) {
  std::map<CellKey, CellBlocks> cells;
  BuildLimits limits = opt.limits;
  PlainRoadCut plain_cut;
  if (opt.road_network) {
    std::set<std::pair<int64_t, int64_t>> dense = network_dense_cells(model, {}, &plain_cut);
    limits.dense_cells.insert(dense.begin(), dense.end());
  }
  if (!build_cells(model, cells, stats.build, error, opt.progress, limits)) return false;
  std::map<std::string, std::vector<uint8_t>> city_set_files;
  bool has_city = false;
  if (opt.city) {
    CitySetStats set;
    if (!build_city_set(model, cells, opt.scramble_type, opt.compression_level, city_set_files, set, error))
      return false;
    has_city = set.buildings != 0;
    if (opt.progress && set.buildings != 0)
      opt.progress("3-D city set: " + std::to_string(set.buildings) + " buildings of tagged height in " +
                   std::to_string(set.cells) + " cells, " + std::to_string(set.skipped) + " outlines left out");
  }
  if (opt.city) {
    CityStats city;
    build_city_models(model, cells, city);
    has_city = has_city || city.models != 0 || city.trees != 0 || city.squares != 0 || city.landmark_models != 0 ||
               city.fetched_landmarks != 0;
    if (has_city) city_set_files[fmt_model_parts::kIndexFile] = city_index_file();
    if (opt.progress && (city.models != 0 || city.trees != 0 || city.squares != 0))
      opt.progress("3-D city: " + std::to_string(city.models) + " building models (" + std::to_string(city.landmarks) +
                   " landmarks, " + std::to_string(city.named) + " named, " + std::to_string(city.pointed_roofs) +
                   " pointed roofs), " + std::to_string(city.trees) + " trees, " + std::to_string(city.squares) +
                   " square models, " + std::to_string(city.landmark_models) + " landmarks as 3-D models, " +
                   std::to_string(city.fetched_landmarks) + " as fetched models, " + std::to_string(city.skipped) + " outlines left out");
  }
  {
    PlusBlockStats plus;
    if (!build_plus_blocks(model, city_set_files, plus, error)) return false;
    if (opt.progress && plus.cells != 0)
      opt.progress("plus blocks: " + std::to_string(plus.roads) + " road surfaces with " +
                   std::to_string(plus.markings) + " lane markings, " + std::to_string(plus.areas) +
                   " raised areas, " + std::to_string(plus.points) + " point objects in " +
                   std::to_string(plus.cells) + " cells");
  }
  NetworkLinks links;
  if (opt.road_network) {
    std::vector<NetworkLink> road_links;
    if (!build_road_network(model, cells, stats.network, error, &stats.build, &road_links, &links, &plain_cut))
      return false;
    if (!build_routing_levels(model, road_links, cells, stats.levels, error, opt.coarse_networks)) return false;
    if (opt.progress)
      opt.progress(
          "road network: " + std::to_string(stats.network.cells) + " cells, " + std::to_string(stats.network.links) +
          " links, " + std::to_string(stats.network.nodes) + " nodes, " + std::to_string(stats.network.border_nodes) +
          " border nodes, off the main car network " + std::to_string(stats.network.car_unreached) +
          " links not reached and " + std::to_string(stats.network.car_stranded) + " not leading back" +
          (stats.network.dropped_pieces
               ? ", " + std::to_string(stats.network.dropped_pieces) + " pieces too short to keep"
               : "") +
          (model.restrictions.empty()
               ? std::string()
               : ", " + std::to_string(stats.network.restrictions_written) + " turn restrictions (" +
                     std::to_string(stats.network.turn_pairs) + " turn pairs), skipped " +
                     std::to_string(stats.network.restrictions_unplaced) + " whose roads do not meet, " +
                     std::to_string(stats.network.restrictions_at_border) + " at a cell border, " +
                     std::to_string(stats.network.restrictions_over_limit) + " junctions over the pair limit") +
          (model.barriers.empty()
               ? std::string()
               : ", barriers closed to cars: " + std::to_string(stats.network.barriers_closed) + " closing a road, " +
                     std::to_string(stats.network.barriers_off_road) + " on no road or at a road's end, " +
                     std::to_string(stats.network.barriers_on_border) + " on a cell border (not applied)"));
    if (opt.progress)
      opt.progress("routing levels: " + std::to_string(stats.levels.links[3]) + ", " +
                   std::to_string(stats.levels.links[4]) + " and " + std::to_string(stats.levels.links[5]) +
                   " links on levels 3, 4 and 5");
  }
  // The road structures' squares are made of the network's links: the city
  // blocks of the cells that hold them are made again with them.
  RoadSurfaces surfaces;
  if (opt.road_network && opt.city) surfaces = build_road_surfaces(links, model.roads);
  if (!surfaces.by_cell.empty()) {
    CityStats city;
    build_city_models(model, cells, city, &surfaces);
    if (opt.progress)
      opt.progress("road structures: " + std::to_string(surfaces.links) + " bridge links on " +
                   std::to_string(surfaces.squares) + " squares of the 3-D city");
  }
  JunctionViewSet views;
  if (opt.road_network) {
    produce_junction_views(model, links, cells, views, stats.junction_views);
    if (opt.progress && !model.exits.empty()) {
      const JunctionViewStats& j = stats.junction_views;
      opt.progress("junction views: " + std::to_string(j.written) + " of " + std::to_string(j.exits) +
                   " motorway exits; skipped " + std::to_string(j.not_in_network) + " off the network, " +
                   std::to_string(j.on_border) + " on a cell border, " + std::to_string(j.not_a_fork) +
                   " not one way in and 2 to 15 out, " + std::to_string(j.exits_alike) +
                   " with two ways out on one road");
    }
    RoadModelStats roadModels;
    produce_road_model_layer(links, cells, roadModels, model.roads, &surfaces);
    if (opt.progress && roadModels.links)
      opt.progress(
          "road models: " + std::to_string(roadModels.links) + " links in " + std::to_string(roadModels.cells) +
          " cells, " + std::to_string(roadModels.points) + " points" +
          (roadModels.marked ? ", " + std::to_string(roadModels.marked) + " of bridges marked" : "") +
          (roadModels.on_squares ? ", " + std::to_string(roadModels.on_squares) + " on road structures" : "") +
          (roadModels.fine_cells ? ", none in " + std::to_string(roadModels.fine_cells) + " level-1 cells" : ""));
    produce_lane_layer(model, links, cells, stats.lanes);
    if (opt.progress && stats.lanes.records)
      opt.progress("lanes: " + std::to_string(stats.lanes.records) + " link ends in " +
                   std::to_string(stats.lanes.cells) + " cells");
    produce_toll_point_layer(model, links, cells, stats.toll_points);
    if (opt.progress && stats.toll_points.booths) {
      const TollPointStats& t = stats.toll_points;
      opt.progress("toll points: " + std::to_string(t.written) + " of " + std::to_string(t.booths) +
                   " toll booths on their link; skipped " + std::to_string(t.off_road) + " on no road, " +
                   std::to_string(t.over_limit) + " beyond a link's limit");
    }
  }
  std::vector<int32_t> toll_of_road;
  if (opt.road_network) {
    toll_of_road = road_toll_ids(model, opt.tolls, stats.tolls);
    produce_toll_layer(links, toll_of_road, cells, stats.tolls);
    if (opt.progress && stats.tolls.tolled_roads)
      opt.progress("tolls: " + std::to_string(stats.tolls.links) + " tolled links in " +
                   std::to_string(stats.tolls.cells) + " cells; " + std::to_string(stats.tolls.unknown_roads) + " of " +
                   std::to_string(stats.tolls.tolled_roads) + " toll roads named by no toll of the source");
  }
  RoadPolicies policies;
  if (opt.road_network) {
    policies = road_policies(model, stats.side_tables);
    produce_road_event_layer(model, links, policies, cells, stats.side_tables);
    if (opt.progress && stats.side_tables.roads)
      opt.progress("road rules: " + std::to_string(stats.side_tables.links) + " links in " +
                   std::to_string(stats.side_tables.cells) + " cells, " + std::to_string(stats.side_tables.policies) +
                   " policies");
  }
  for (const LayerProducer& produce : opt.layer_producers)
    if (!produce(model, cells, error)) return false;
  if (!produce_label_layer(model, cells, error, opt.label_language, opt.label_layout)) return false;
  produce_notice_layer(model, cells, stats.notices, opt.road_network ? &links : nullptr);
  if (opt.progress && !model.notices.empty())
    opt.progress(
        "notices: " + std::to_string(stats.notices.written) + " written, " + std::to_string(stats.notices.on_road) +
        " with their road, " + std::to_string(stats.notices.off_road) + " with no road within reach" +
        (stats.notices.outside ? ", " + std::to_string(stats.notices.outside) + " outside the coordinate range" : ""));
  std::map<std::string, std::vector<uint8_t>> files;
  // The set's version text is the model's where the options name none; the
  // options are copied only then (their initials table is large).
  WriteOptions with_version;
  if (opt.version.empty()) {
    with_version = opt;
    with_version.version = model.version;
  }
  const WriteOptions& o = opt.version.empty() ? with_version : opt;
  std::vector<uint8_t> district_file = write_district_file(model, stats.districts, opt.poi_initials);
  // The cells hold the areas and lines, and the district file's box of a
  // source without boundaries is taken: no later step reads them.
  if (owned != nullptr) {
    std::vector<Area>().swap(owned->areas);
    std::vector<Line>().swap(owned->lines);
    // Their many small pieces lie between what stays: the pages they held
    // wholly go back to the system, and what comes next is faulted in only
    // where it is used (the allocator keeps freed memory otherwise).
    ::malloc_trim(0);
  }
  std::map<std::string, std::vector<uint8_t>> search_files, province_files;
  if (!write_poi_search_files(model, district_file, opt.poi_initials, opt.scramble_type, search_files,
                              stats.poi_search, error))
    return false;
  for (auto it = search_files.begin(); it != search_files.end();)
    if (it->first.rfind("POI", 0) == 0) {
      province_files.insert(search_files.extract(it++));
    } else {
      ++it;
    }
  if (!write_crossing_files(model, district_file, opt.poi_initials, opt.scramble_type, province_files,
                            stats.crossings, error))
    return false;
  // The map file lists the province files by their check values and sizes
  // alone: they and the other search files are written ahead into the
  // install's folder, so their bytes are not held while the units are packed
  // and the map files built.
  const std::map<std::string, ListedFile> listed = listed_files(province_files);
  StagedFiles staged(out_dir);
  for (auto* written_ahead : {&search_files, &province_files}) {
    for (const auto& [name, bytes] : *written_ahead)
      if (!staged.put(name, bytes, error)) return false;
    written_ahead->clear();
  }
  // The partition files are written from the raw cells; the map files take
  // the units packed where they lie.
  if (!opt.partition_form) pack_units_in_place(cells, o.scramble_type, o.compression_level);
  if (!assemble_dataset(cells, o, files, error, &views, &listed)) return false;
  files.merge(city_set_files);
  if (opt.partition_form) {
    write_partition_files(cells, o.scramble_type, o.version, kCompiledPartition, files);
    files.erase(kAreaFileName);
    files.erase(kRoadFileName);
  }
  std::map<CellKey, CellBlocks>().swap(cells);  // the files hold their units
  files[kDistrictFileName] = std::move(district_file);
  files.merge(search_files);
  files.merge(province_files);
  if (opt.progress && stats.poi_search.written)
    opt.progress("POI search files: " + std::to_string(stats.poi_search.written) + " POIs in " +
                 std::to_string(stats.poi_search.provinces) + " province files, " +
                 std::to_string(stats.poi_search.letter_keys) + " letter keys");
  if (opt.progress && stats.crossings.roads)
    opt.progress("crossing files: " + std::to_string(stats.crossings.roads) + " roads with " +
                 std::to_string(stats.crossings.crossings) + " crossings in " +
                 std::to_string(stats.crossings.provinces) + " province files");
  std::vector<uint8_t> parts = write_part_table(files[kDistrictFileName], o.version, stats.parts);
  if (!parts.empty()) files[kPartFileName] = std::move(parts);
  if (!write_toll_tables(opt.tolls, toll_of_road, files, stats.tolls, error)) return false;
  if (!write_policy_table(policies, files, error)) return false;
  if (opt.road_network) {
    if (!write_closure_table(model, links, o.version, files, stats.closures, error)) return false;
    if (opt.progress && stats.closures.roads)
      opt.progress("dated closures: " + std::to_string(stats.closures.links) + " links in " +
                   std::to_string(stats.closures.cells) + " cells; " + std::to_string(stats.closures.windows_left_out) +
                   " further windows of a road left out");
  }
  if (std::any_of(model.extra_pois.begin(), model.extra_pois.end(), [](const Poi& p) { return !p.name.empty(); }) &&
      !write_extra_poi_tables(model, files[kDistrictFileName], files, stats.extra_pois, error))
    return false;
  if (!write_extra_poi_index(model, files[kDistrictFileName], opt.scramble_type, files, stats.extra_poi_index, error))
    return false;
  if (!model.pois.empty()) write_category_files(files);
  write_thematic_file(model, files[kDistrictFileName], opt.poi_initials, files, stats.thematic);
  if (opt.progress && stats.thematic.points)
    opt.progress("thematic data: " + std::to_string(stats.thematic.points) + " places in " +
                 std::to_string(stats.thematic.projects) + " topics; left out " +
                 std::to_string(stats.thematic.outside) + " outside every city, " +
                 std::to_string(stats.thematic.repeated) + " repeated names");
  std::vector<uint8_t> addon = write_addon_poi_file(model, files[kDistrictFileName], stats.addon_pois);
  if (!addon.empty()) files[kAddOnPoiFileName] = std::move(addon);
  if (opt.progress && stats.addon_pois.points + stats.addon_pois.outside)
    opt.progress("add-on car parks: " + std::to_string(stats.addon_pois.points) + " in " +
                 std::to_string(stats.addon_pois.cities) + " cities, " + std::to_string(stats.addon_pois.outside) +
                 " outside the location codes' range");
  if (opt.progress && !model.extra_pois.empty())
    opt.progress("extra POIs: " + std::to_string(stats.extra_pois.written) + " written, skipped " +
                 std::to_string(stats.extra_pois.unnamed) + " without a name, " +
                 std::to_string(stats.extra_pois.outside) + " outside the coordinate range; " +
                 std::to_string(stats.extra_pois.without_district) + " outside every district");
  if (opt.progress) {
    const DistrictStats& d = stats.districts;
    opt.progress("districts: " + std::to_string(d.districts) + " records, " + std::to_string(d.outlines) + " outlines" +
                 (d.boundaries_too_deep + d.boundaries_orphaned + d.boundaries_over_limit
                      ? "; skipped " + std::to_string(d.boundaries_too_deep) + " boundaries below the third level, " +
                            std::to_string(d.boundaries_orphaned) + " outside every boundary above them, " +
                            std::to_string(d.boundaries_over_limit) + " over the code limits"
                      : ""));
  }
  produce_camera_table(model, opt.road_network ? &links : nullptr, files, stats.cameras);
  if (opt.progress && stats.cameras.cameras)
    opt.progress("cameras: " + std::to_string(stats.cameras.records) + " records of " +
                 std::to_string(stats.cameras.cameras) + " cameras (" + std::to_string(stats.cameras.both_directions) +
                 " watching both directions, " + std::to_string(stats.cameras.no_direction) +
                 " left out without a direction), " + (stats.cameras.zone_form ? "zone form" : "grid form"));
  for (const auto& kv : files) stats.file_sizes[kv.first] = kv.second.size();
  for (const auto& [name, size] : staged.sizes()) stats.file_sizes[name] = size;
  return install_files(files, out_dir, error, opt.replaced, &staged);
}

}  // namespace

bool compile_model(const MapModel& model, const std::string& out_dir, const WriteOptions& opt, CompileStats& stats,
                   std::string& error) {
  return compile(model, nullptr, out_dir, opt, stats, error);
}

bool compile_model(MapModel&& model, const std::string& out_dir, const WriteOptions& opt, CompileStats& stats,
                   std::string& error) {
  return compile(model, &model, out_dir, opt, stats, error);
}

}  // namespace mapc
