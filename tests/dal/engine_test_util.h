// Fixtures for the data-path tests: a data set written by the map compiler
// (with the writer's own cell blocks kept for comparison) and a work area over
// a block of a chosen size.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dal/data_path/work_area_setup.h"
#include "support/map_format_fields.h"
#include "dal/base/grid.h"
#include "support/scratch_dir.h"

#ifdef NAVI_HAVE_MAPC
#include "mapc/cell_builder.h"
#include "mapc/dataset_writer.h"
#include "mapc/map_grid.h"
#include "mapc/synth_town.h"
#endif

namespace engine_test {

inline std::string fresh_dir(const std::string& tag) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string base = std::string(NAVI_TEST_BINARY_DIR) + "/dal_tmp/engine_" + tag + "_" + info->name() + "_" +
                     std::to_string(::getpid());
  return navi_test::ScratchDir(base);
}

inline std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A work area over its own block.
struct Engine {
  std::unique_ptr<uint64_t[]> mem;
  int64_t size = 0;
  TmqDalWork* work = nullptr;

  Engine(const std::string& root, int64_t heap_bytes, const uint8_t* settings = nullptr, int8_t letter = 0) {
    // Room for the work area, the regions the open carves and the heap.
    size = tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + 64 * 1024 + heap_bytes;
    mem.reset(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
    TmqDalSetup setup{mem.get(), size, root.c_str(), settings, letter};
    EXPECT_EQ(tmq_dal_init(&setup, nullptr), 0);
    work = tmq_dal_current();
  }
  ~Engine() {
    tmq_dal_close_files();
    tmq_dal_set_current(nullptr);
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
};

#ifdef NAVI_HAVE_MAPC
// A synthetic town written into a folder, with the writer's uncompressed
// blocks by cell and layer.
struct Town {
  std::string dir;
  std::map<mapc::CellKey, mapc::CellBlocks> cells;
  mapc::MapModel model;
  mapc::BuildStats stats;

  bool write(const std::string& folder, uint32_t seed = 1, size_t max_road_records = 16000) {
    dir = folder;
    model = mapc::make_synthetic_town(seed);
    mapc::WriteOptions opt;
    opt.version = model.version;
    opt.limits.max_road_records = max_road_records;
    std::string err;
    if (!mapc::build_cells(model, cells, stats, err, {}, opt.limits)) {
      ADD_FAILURE() << err;
      return false;
    }
    std::map<std::string, std::vector<uint8_t>> files;
    if (!mapc::assemble_dataset(cells, opt, files, err) || !mapc::install_files(files, folder, err)) {
      ADD_FAILURE() << err;
      return false;
    }
    return true;
  }

  static int32_t id_of(const mapc::CellKey& k) { return static_cast<int32_t>(mapc::cell_id(k.level, k.col, k.row)); }
};

// Little-endian byte sink for the fixtures.
struct Sink {
  std::vector<uint8_t> b;
  size_t size() const { return b.size(); }
  void u8(uint8_t v) { b.push_back(v); }
  void u16(uint16_t v) { u8(static_cast<uint8_t>(v)), u8(static_cast<uint8_t>(v >> 8)); }
  void u32(uint32_t v) { u16(static_cast<uint16_t>(v)), u16(static_cast<uint16_t>(v >> 16)); }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void zeros(size_t n) { b.insert(b.end(), n, 0); }
  void raw(const std::vector<uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); }
  void put32(size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
  }
};

inline bool second_file_layer(int layer) {
  for (int l : {2, 3, 5, 6, 7, 13, 16, 30, 33, 38, 39})
    if (layer == l) return true;
  return false;
}

// Writes cells of a compiled town as one partition of the given number into a
// folder, in partition form, from the format description on its own:
// "NAVIPKG.QVD" naming the partition, its "P<n>M.QVD" and "P<n>N.QVD" units,
// and "NAVISTS.QVD" with the level header, coarse and block tables, cell
// tables and directories (sub-cell directories for the level-1 cells of
// dense level-2 cells).
inline void write_partition_set(const std::map<mapc::CellKey, mapc::CellBlocks>& cells, const std::string& folder,
                                int scramble, const std::string& version, int32_t partition) {
  using mapc::CellKey;
  Sink files[2];  // P<n>M, P<n>N
  // Units of a cell, by file: (layer, stored, unpacked) with the base offset.
  struct Group {
    int64_t base = -1;
    std::vector<std::array<uint32_t, 3>> entries;
  };
  auto add_units = [&](const mapc::CellBlocks& blocks, Group groups[2]) {
    for (const auto& [layer, raw] : blocks.layers) {
      if (raw.empty()) continue;
      int f = second_file_layer(layer) ? 1 : 0;
      std::vector<uint8_t> packed = mapc::pack_unit(raw, scramble, 9);
      if (groups[f].base < 0) groups[f].base = static_cast<int64_t>(files[f].size());
      files[f].raw(packed);
      groups[f].entries.push_back({static_cast<uint32_t>(layer), static_cast<uint32_t>(packed.size()),
                                   static_cast<uint32_t>(raw.size())});
    }
  };
  auto directory = [&](Group groups[2], bool single_entry_sizes, const uint32_t* single) {
    Sink m, n;
    for (int f = 0; f < 2; ++f) {
      Sink& d = f == 0 ? m : n;
      if (groups[f].base < 0) {
        d.u16(0), d.u8(0), d.u8(0), d.i32(-1), d.i32(0);
        continue;
      }
      d.u16(0), d.u8(0);
      d.u8(static_cast<uint8_t>(single_entry_sizes ? 1 : groups[f].entries.size()));
      d.i32(partition), d.i32(static_cast<int32_t>(groups[f].base));
      if (single_entry_sizes) {
        d.u32(single[f] << 8), d.u32(single[f]);
      } else {
        for (const auto& e : groups[f].entries) d.u32(e[0] | (e[1] << 8)), d.u32(e[2]);
      }
    }
    Sink out;
    out.u16(1), out.u16(0), out.u32(static_cast<uint32_t>(m.size() * 2));
    out.raw(m.b);
    out.raw(n.b);
    return out.b;
  };
  // Level-1 cells of each level-2 cell, by sub position.
  std::map<CellKey, std::map<int, const mapc::CellBlocks*>> subs;
  for (const auto& [key, blocks] : cells)
    if (key.level == 1) subs[CellKey{2, key.col / 4, key.row / 4}][static_cast<int>((key.row % 4) * 4 + key.col % 4)] = &blocks;
  // Per level-2+ cell: its directory and sub-cell directory.
  std::map<CellKey, std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> dirs;
  for (const auto& [key, blocks] : cells) {
    if (key.level < 2) continue;
    Group groups[2];
    add_units(blocks, groups);
    auto& d = dirs[key];
    d.first = directory(groups, false, nullptr);
    auto it = subs.find(key);
    if (key.level == 2 && it != subs.end()) {
      Group sg[2];
      namespace sc = test_fields::subcell;
      namespace ue = test_fields::unit_entry;
      uint32_t dir_size[2] = {sc::kRecords * sc::kRecordSize, sc::kRecords * sc::kRecordSize};
      for (int f = 0; f < 2; ++f) {
        sg[f].base = static_cast<int64_t>(files[f].size());
        size_t head = files[f].size();
        files[f].zeros(sc::kRecords * sc::kRecordSize);
        for (const auto& [pos, cell] : it->second) {
          size_t rec = head + static_cast<size_t>(pos) * sc::kRecordSize;
          uint32_t count = 0;
          int64_t first = -1;
          for (const auto& [layer, raw] : cell->layers) {
            if (raw.empty() || (second_file_layer(layer) ? 1 : 0) != f || count >= sc::kMaxEntries) continue;
            std::vector<uint8_t> packed = mapc::pack_unit(raw, scramble, 9);
            if (first < 0) first = static_cast<int64_t>(files[f].size());
            size_t e = rec + sc::kEntries + ue::kSize * count;
            files[f].put32(e + ue::kLayerAndStored,
                           static_cast<uint32_t>(layer) | static_cast<uint32_t>(packed.size() << 8));
            files[f].put32(e + ue::kUnpacked, static_cast<uint32_t>(raw.size()));
            files[f].raw(packed);
            ++count;
          }
          files[f].put32(rec + sc::kCount, count);
          files[f].put32(rec + sc::kOffset, first < 0 ? 0u : static_cast<uint32_t>(first - sg[f].base));
        }
      }
      d.second = directory(sg, true, dir_size);
    }
  }
  // NAVISTS.QVD: header, level header, then tables and directories.
  Sink sts;
  namespace pi = test_fields::partition_index;
  sts.zeros(pi::kLevelHeader + pi::kLevelHeaderSize);
  for (size_t i = 0; i < version.size() && i < 31; ++i)
    sts.b[test_fields::map_header::kVersion + i] = static_cast<uint8_t>(version[i]);
  std::map<int, std::map<int64_t, std::vector<CellKey>>> by_level_key;
  for (const auto& [key, d] : dirs) {
    mapc::CellRect r = mapc::cell_rect(key.level, key.col, key.row);
    by_level_key[key.level][mapc::grid_key_at(key.level, r.x0, r.y0)].push_back(key);
  }
  struct BlockOut {
    int64_t key;
    int32_t x, y;
    int16_t cols, rows;
    int32_t offset, size;
  };
  auto write_block = [&](int level, int64_t gkey, const std::vector<CellKey>& cells) {
    const mapc::LevelDef& ld = mapc::level_def(level);
    mapc::CellRect r0 = mapc::cell_rect(level, cells[0].col, cells[0].row);
    int64_t bx = mapc::kWorldMinX + (r0.x0 - mapc::kWorldMinX) / ld.key_w * ld.key_w;
    int64_t by = mapc::kWorldMinY + (r0.y0 - mapc::kWorldMinY) / ld.key_h * ld.key_h;
    int cols = static_cast<int>(ld.key_w / ld.cell_w), rows = static_cast<int>(ld.key_h / ld.cell_h);
    std::map<std::pair<int, int>, const std::pair<std::vector<uint8_t>, std::vector<uint8_t>>*> at;
    for (const CellKey& k : cells) {
      mapc::CellRect r = mapc::cell_rect(level, k.col, k.row);
      at[{static_cast<int>((r.x0 - bx) / ld.cell_w), static_cast<int>((r.y0 - by) / ld.cell_h)}] = &dirs[k];
    }
    Sink table;
    std::vector<std::vector<uint8_t>> row_dirs(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
      table.u32(0);
      size_t base_at = table.size();
      table.u32(0);
      for (int col = 0; col < cols; ++col) {
        auto it = at.find({col, row});
        if (it == at.end()) {
          table.u32(0), table.u32(0);
          continue;
        }
        table.u32(static_cast<uint32_t>(it->second->first.size()));
        table.u32(static_cast<uint32_t>(it->second->second.size()));
        row_dirs[static_cast<size_t>(row)].insert(row_dirs[static_cast<size_t>(row)].end(), it->second->first.begin(), it->second->first.end());
        row_dirs[static_cast<size_t>(row)].insert(row_dirs[static_cast<size_t>(row)].end(), it->second->second.begin(), it->second->second.end());
      }
      (void)base_at;
    }
    for (int row = 0; row < rows; ++row) {
      namespace cr = test_fields::cell_row;
      table.put32(static_cast<size_t>(row) * (cr::kCells + cr::kSlotSize * cols) + cr::kBase,
                  static_cast<uint32_t>(sts.size()));
      sts.raw(row_dirs[static_cast<size_t>(row)]);
    }
    BlockOut b{gkey, static_cast<int32_t>(bx), static_cast<int32_t>(by), static_cast<int16_t>(cols),
               static_cast<int16_t>(rows), static_cast<int32_t>(sts.size()), static_cast<int32_t>(table.size())};
    sts.raw(table.b);
    return b;
  };
  auto entry = [](Sink& t, int64_t key, int32_t x, int32_t y, int16_t cols, int16_t rows, int32_t off, int32_t size) {
    t.i32(static_cast<int32_t>(key)), t.i32(x), t.i32(y), t.zeros(8);
    t.u16(static_cast<uint16_t>(cols)), t.u16(static_cast<uint16_t>(rows));
    t.u8(2), t.zeros(3), t.i32(off), t.i32(size);
  };
  struct LevelOut {
    int level, count;
    int32_t offset, size;
  };
  std::vector<LevelOut> levels;
  for (auto& [level, keys] : by_level_key) {
    if (level == 2) {
      std::map<int64_t, std::vector<BlockOut>> by_coarse;
      for (auto& [gkey, cells] : keys) {
        mapc::CellRect r = mapc::cell_rect(2, cells[0].col, cells[0].row);
        by_coarse[(r.x0 - mapc::kWorldMinX) / mapc::kCoarseW + (r.y0 - mapc::kWorldMinY) / mapc::kCoarseH * 9 + 1]
            .push_back(write_block(2, gkey, cells));
      }
      const mapc::LevelDef& ld = mapc::level_def(2);
      Sink coarse;
      for (auto& [ckey, blocks] : by_coarse) {
        Sink t;
        for (const BlockOut& b : blocks) entry(t, b.key, b.x, b.y, b.cols, b.rows, b.offset, b.size);
        int32_t off = static_cast<int32_t>(sts.size());
        sts.raw(t.b);
        int64_t cc = (ckey - 1) % 9, cr = (ckey - 1) / 9;
        entry(coarse, ckey, static_cast<int32_t>(mapc::kWorldMinX + cc * mapc::kCoarseW),
              static_cast<int32_t>(mapc::kWorldMinY + cr * mapc::kCoarseH),
              static_cast<int16_t>(mapc::kCoarseW / ld.key_w), static_cast<int16_t>(mapc::kCoarseH / ld.key_h), off,
              static_cast<int32_t>(t.size()));
      }
      levels.push_back({2, static_cast<int>(by_coarse.size()), static_cast<int32_t>(sts.size()),
                        static_cast<int32_t>(coarse.size())});
      sts.raw(coarse.b);
    } else {
      Sink t;
      for (auto& [gkey, cells] : keys) {
        BlockOut b = write_block(level, gkey, cells);
        entry(t, b.key, b.x, b.y, b.cols, b.rows, b.offset, b.size);
      }
      levels.push_back({level, static_cast<int>(keys.size()), static_cast<int32_t>(sts.size()),
                        static_cast<int32_t>(t.size())});
      sts.raw(t.b);
    }
  }
  namespace lh = test_fields::level_header;
  sts.put32(pi::kLevelHeader + lh::kCount, static_cast<uint32_t>(levels.size()));
  for (size_t i = 0; i < levels.size(); ++i) {
    size_t at = pi::kLevelHeader + lh::kEntries + lh::kEntrySize * i;
    sts.b[at + lh::kLevel] = static_cast<uint8_t>(levels[i].level);
    sts.b[at + lh::kGridEntries] = static_cast<uint8_t>(levels[i].count);
    sts.b[at + lh::kGridEntries + 1] = static_cast<uint8_t>(levels[i].count >> 8);
    sts.put32(at + lh::kTableOffset, static_cast<uint32_t>(levels[i].offset));
    sts.put32(at + lh::kTableSize, static_cast<uint32_t>(levels[i].size));
  }
  const std::string stem = folder + "/P" + std::to_string(partition);
  write_file(folder + "/NAVISTS.QVD", sts.b);
  write_file(stem + "M.QVD", files[0].b);
  write_file(stem + "N.QVD", files[1].b);
  Sink pkg;
  pkg.zeros(260);
  pkg.put32(4, static_cast<uint32_t>(partition));
  pkg.put32(52, static_cast<uint32_t>(files[0].size()));
  pkg.put32(80, static_cast<uint32_t>(files[1].size()));
  write_file(folder + "/NAVIPKG.QVD", pkg.b);
}

// Rewrites a compiled town's folder into partition form: partition 1 in the
// town's own folder, without its map files.
inline void write_partition_form(const Town& town, int scramble, const std::string& version) {
  write_partition_set(town.cells, town.dir, scramble, version, 1);
  // The map files go: units come from the partition files only.
  std::filesystem::remove(town.dir + "/MAPAREA.QVD");
  std::filesystem::remove(town.dir + "/MAPROAD.QVD");
}
#endif

}  // namespace engine_test
