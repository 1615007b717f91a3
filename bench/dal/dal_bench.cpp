// Hot paths of the data engine: cell ids of positions, table lookups, pool use.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dal/byte_io.h"
#include "dal/dal.h"

namespace {

void BM_PointToCellAndBack(benchmark::State& state) {
  std::mt19937 rng(1);
  std::vector<std::pair<int32_t, int32_t>> pts(4096);
  for (auto& p : pts) p = {static_cast<int32_t>(rng() % 1296000000) - 648000000, static_cast<int32_t>(rng() % 576000000) - 288000000};
  size_t i = 0;
  for (auto _ : state) {
    auto [x, y] = pts[i++ & 4095];
    int32_t id = tmq_dal_point_to_cell(0, x, y);
    int32_t a, b, c, d;
    benchmark::DoNotOptimize(tmq_dal_cell_to_rect(id, &a, &b, &c, &d));
  }
}
BENCHMARK(BM_PointToCellAndBack);

struct Table {
  std::string dir;
  std::unique_ptr<uint64_t[]> area;
  int32_t size;
  TmqCdtTable* t = nullptr;
  explicit Table(int rows) {
    dir = std::filesystem::temp_directory_path().string() + "/dal_bench_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(dir);
    TmqCdtColumn cols[2];
    cols[0].type = 9;
    cols[0].width = 8;
    cols[1].type = 6;
    TmqCdtCreateParams p;
    p.capacity = 1000000;
    p.row_size = 16;
    std::snprintf(p.folder, sizeof p.folder, "%s", dir.c_str());
    std::snprintf(p.name, sizeof p.name, "BENCH");
    p.column_count = 2;
    p.key_length = 8;
    p.overwrite = 1;
    p.columns = cols;
    size = tmq_cdt_get_work_size(1000000, 16, 8);
    area.reset(new uint64_t[size / 8 + 1]);
    tmq_cdt_create_named(&p, area.get(), size);
    t = tmq_cdt_handle(area.get());
    for (int i = 0; i < rows; ++i) {
      uint8_t key[8];
      wr_i32(key, i / 16);
      wr_i32(key + 4, i);
      tmq_cdt_find_or_insert(t, key);
    }
    tmq_cdt_flush(t);
  }
  ~Table() {
    tmq_cdt_close(t);
    std::filesystem::remove_all(dir);
  }
};

void BM_TableFindKey(benchmark::State& state) {
  Table table(100000);
  std::mt19937 rng(2);
  for (auto _ : state) {
    int i = static_cast<int>(rng() % 100000);
    uint8_t key[8];
    wr_i32(key, i / 16);
    wr_i32(key + 4, i);
    benchmark::DoNotOptimize(tmq_cdt_find_key(table.t, key));
  }
}
BENCHMARK(BM_TableFindKey);

void BM_PoolAllocFree(benchmark::State& state) {
  std::unique_ptr<uint64_t[]> mem(new uint64_t[(8 << 20) / 8]);
  tmq_pool_init(mem.get(), 8 << 20, 768);
  TmqDalPool* pool = tmq_pool_from_area(mem.get());
  for (auto _ : state) {
    int st;
    void* a = tmq_pool_alloc(pool, 4000, 0, 1, &st);
    void* b = tmq_pool_alloc(pool, 300, 1, 1, &st);
    tmq_pool_free(pool, b, 1);
    tmq_pool_free(pool, a, 1);
  }
}
BENCHMARK(BM_PoolAllocFree);

}  // namespace
