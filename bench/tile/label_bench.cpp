// Label collection and selection of a full Sha Tin screen (800 x 480 at
// 1:10,000, 90 dpi): the extract compiled by the map compiler, its label
// blocks read through the data engine, and every cell of the screen labelled
// with the label cache emptied first, so each run does the whole work. Runs in
// the same program as the road-stroking frame of the same screen
// (BM_RasteriserRgb565), which stands for the frame without labels.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dal/data_path/work_area_setup.h"
#include "mapc/dataset_writer.h"
#include "mapc/map_grid.h"
#include "mapc/osm_reader.h"
#include "tile/tile.h"

namespace {

constexpr int kWidth = 800, kHeight = 480;
constexpr double kCentreLat = 22.3827, kCentreLon = 114.1883;
constexpr double kMetresPerPixel = 10000.0 / (90 * 39.37008);
constexpr double kMetresPerUnit = 6378137.0 * M_PI / 180.0 / 3600000.0;  // along a meridian

struct LabelSetup {
  std::string dir;
  std::unique_ptr<uint64_t[]> mem;
  std::unique_ptr<TmqLabelEngine> engine;
  std::vector<int32_t> cells;
  TmqTileView view;
  bool ok = false;

  LabelSetup() {
    const std::string osm = std::string(NAVI_SHARED_DATA_DIR) + "/osm/shatin.osm.bz2";
    if (!std::filesystem::exists(osm)) return;
    dir = (std::filesystem::temp_directory_path() / ("label_bench_" + std::to_string(::getpid()))).string();
    mapc::MapModel model;
    mapc::OsmReadStats st;
    std::string err;
    mapc::CompileStats cs;
    if (!mapc::read_osm(osm, model, st, err) || !mapc::compile_model(model, dir, mapc::WriteOptions{}, cs, err)) return;
    const int64_t size = tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + 64 * 1024 +
                         (32 << 20);
    mem.reset(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
    TmqDalSetup setup{mem.get(), size, dir.c_str(), nullptr, 0};
    if (tmq_dal_init(&setup, nullptr) != 0) return;
    engine = std::make_unique<TmqLabelEngine>();
    if (tmq_tile_LabelEngineInit(engine.get(), nullptr) != 0) return;
    const int32_t upp = static_cast<int32_t>(std::lround(kMetresPerPixel / kMetresPerUnit));
    view.scale = 10000;
    view.centreX = static_cast<int32_t>(std::lround(kCentreLon * 3600000.0));
    view.centreY = static_cast<int32_t>(std::lround(kCentreLat * 3600000.0));
    view.unitsPerPixelX = view.unitsPerPixelY = upp;
    view.unitsPerPixelXf = view.unitsPerPixelYf = static_cast<float>(upp);
    view.screenCentreX = kWidth / 2, view.screenCentreY = kHeight / 2;
    const int64_t x0 = view.centreX - int64_t{upp} * kWidth / 2, x1 = view.centreX + int64_t{upp} * kWidth / 2;
    const int64_t y0 = view.centreY - int64_t{upp} * kHeight / 2, y1 = view.centreY + int64_t{upp} * kHeight / 2;
    view.mapRect = {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
                    static_cast<int32_t>(y1)};
    for (int64_t r = mapc::cell_row(2, y0); r <= mapc::cell_row(2, y1); ++r)
      for (int64_t c = mapc::cell_column(2, x0); c <= mapc::cell_column(2, x1); ++c)
        cells.push_back(static_cast<int32_t>(mapc::cell_id(2, c, r)));
    ok = true;
  }
  ~LabelSetup() {
    tmq_dal_close_files();
    tmq_dal_set_current(nullptr);
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
};

LabelSetup& Shared() {
  static LabelSetup s;
  return s;
}

void BM_ShaTinLabels(benchmark::State& state) {
  LabelSetup& s = Shared();
  if (!s.ok) {
    state.SkipWithError("Sha Tin extract not found or not compiled");
    return;
  }
  TmqLabelEngine* e = s.engine.get();
  e->host.viewAreaOnly = state.range(0) != 0;
  int shown = 0;
  for (auto _ : state) {
    tmq_tile_SetLabelOption(e, 9, 0);  // empty cache: collect and select every cell again
    for (int32_t id : s.cells) tmq_tile_CacheCellLabels(e, &s.view, id);
    benchmark::DoNotOptimize(e->items);
  }
  for (int32_t id : s.cells)
    for (int kind = 0; kind < 3; ++kind)
      if (tmq_tile_OpenLabelRefs(e, id, &s.view, kind) == 0) {
        uint32_t entry;
        while (tmq_tile_NextLabelRef(e, &entry) == 0) ++shown;
      }
  state.counters["cells"] = static_cast<double>(s.cells.size());
  state.counters["shown"] = shown;
}
// Argument 0: whole cells labelled (every label of the cell, placed once for all
// views of the scale); 1: the records near the view only, as the frame does.
BENCHMARK(BM_ShaTinLabels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A frame once the screen's cells are cached: the cache lookup and the reading
// of the shown labels, what every frame after the first pays.
void BM_ShaTinLabelsCached(benchmark::State& state) {
  LabelSetup& s = Shared();
  if (!s.ok) {
    state.SkipWithError("Sha Tin extract not found or not compiled");
    return;
  }
  TmqLabelEngine* e = s.engine.get();
  e->host.viewAreaOnly = state.range(0) != 0;
  tmq_tile_SetLabelOption(e, 9, 0);
  for (int32_t id : s.cells) tmq_tile_CacheCellLabels(e, &s.view, id);
  int64_t read = 0;
  for (auto _ : state) {
    for (int32_t id : s.cells) {
      tmq_tile_CacheCellLabels(e, &s.view, id);
      for (int kind = 0; kind < 3; ++kind)
        if (tmq_tile_OpenLabelRefs(e, id, &s.view, kind) == 0) {
          uint32_t entry;
          while (tmq_tile_NextLabelRef(e, &entry) == 0) ++read;
        }
    }
  }
  state.SetItemsProcessed(read);
}
BENCHMARK(BM_ShaTinLabelsCached)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
