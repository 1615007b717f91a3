// Fixtures for the data-path tests: a data set written by the map compiler
// (with the writer's own cell blocks kept for comparison) and a work area over
// a block of a chosen size.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dal/engine.h"
#include "dal/grid.h"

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
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  return base;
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
#endif

}  // namespace engine_test
