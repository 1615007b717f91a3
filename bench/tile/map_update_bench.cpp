// The map module's update per GPS fix while driving through Sha Tin at 800x480
// (north-up scroll and heading-up full redraw), beside the frame it draws alone:
// the frame drawer projects the extract's roads (held in memory, as cached cells
// would be) through the window's view and strokes them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "shatin_ways.h"
#include "tile/tile.h"

namespace {

constexpr int kWidth = 800, kHeight = 480;
constexpr int32_t kCentreX = 411078000;  // 114.1883 E
constexpr int32_t kCentreY = 80577720;   // 22.3827 N
constexpr int32_t kStep = 400;           // map units per fix (about 12 m)

struct Road {
  int width;
  std::vector<int32_t> map;  // x, y pairs in map units
};

std::vector<Road>& Roads() {
  static std::vector<Road> roads = [] {
    std::vector<Road> out;
    bench_osm::ForEachShaTinWay([&](const bench_osm::Way& way) {
      if (!way.tag("highway") || way.points.size() < 2) return;
      Road r{6, {}};
      for (const auto& [lat, lon] : way.points) {
        r.map.push_back(static_cast<int32_t>(std::lround(lon * 3600000.0)));
        r.map.push_back(static_cast<int32_t>(std::lround(lat * 3600000.0)));
      }
      out.push_back(std::move(r));
    });
    return out;
  }();
  return roads;
}

int DrawRoads(TmqHcMapState* s, int window, const int32_t*) {
  TmqTileRenderer* r = s->renderer;
  tmq_hc_map_ClearToBackground(s, window, nullptr);
  std::vector<int32_t> screen;
  for (const Road& road : Roads()) {
    screen.clear();
    for (size_t i = 0; i + 1 < road.map.size(); i += 2) {
      int32_t col = 0, row = 0;
      if (tmq_tile_MapToScreenSimple(r, road.map[i], road.map[i + 1], &col, &row, window) != 0) continue;
      screen.push_back(col);
      screen.push_back(row);
    }
    if (screen.size() < 4) continue;
    tmq_tile_SetPen(r, 0xFFFFFFFFu, road.width, 0, 0, 0x00C0E0F0u, 0);
    tmq_tile_StrokePolyline16(r, r->windows[window].view, screen.data(), static_cast<int32_t>(screen.size() / 2), 0,
                              0, 0, 0);
  }
  return 0;
}

struct Module {
  std::unique_ptr<TmqTileRenderer> renderer = std::make_unique<TmqTileRenderer>();
  std::unique_ptr<TmqCore> core = std::make_unique<TmqCore>();
  TmqHcMapState* state = nullptr;
  Module() {
    renderer->screenWidth = kWidth;
    renderer->screenHeight = kHeight;
    renderer->mainWindow = 1;
    renderer->linkedWindow = 1;
    tmq_tile_InitDefaults(renderer.get());
    tmq_tile_CreateWindow(renderer.get(), kWidth, kHeight, 2, 5, nullptr);
    core->flags = TMQ_CORE_CREATION_ENDED;
    core->screenRect = TmqRect16{0, 0, kWidth - 1, kHeight - 1};
    tmq_hc_map_SetFrameDrawer(DrawRoads);
    tmq_hc_map_Attach(core.get(), renderer.get(), 0);
    state = tmq_hc_map_GetState();
    state->homeX = kCentreX;
    state->homeY = kCentreY;
    tmq_hc_map_InitRenderDefaults(state, kWidth, kHeight);
    tmq_hc_map_StartModule(state);
  }
  ~Module() {
    tmq_hc_map_Detach();
    tmq_tile_CloseAllWindows(renderer.get());
    tmq_tile_FreeRenderer(renderer.get());
  }
};

void Drive(benchmark::State& state, int viewKind) {
  if (Roads().empty()) {
    state.SkipWithError("Sha Tin extract not found");
    return;
  }
  Module m;
  tmq_hc_map_SetViewKind(viewKind);
  int fix = 0;
  for (auto _ : state) {
    ++fix;
    m.state->position.x = kCentreX + (fix % 200) * kStep;
    m.state->position.y = kCentreY + (fix % 200) * kStep / 2;
    m.state->position.heading = viewKind == 1 ? (fix % 360) : 63;
    benchmark::DoNotOptimize(tmq_hc_map_Update(0));
  }
}

void BM_UpdatePerFixNorthUp(benchmark::State& state) { Drive(state, 0); }
void BM_UpdatePerFixHeadingUp(benchmark::State& state) { Drive(state, 1); }

// The frame alone: the view update and the frame drawer, without the module.
void BM_FrameAlone(benchmark::State& state) {
  if (Roads().empty()) {
    state.SkipWithError("Sha Tin extract not found");
    return;
  }
  Module m;
  int fix = 0;
  for (auto _ : state) {
    ++fix;
    const int32_t x = kCentreX + (fix % 200) * kStep, y = kCentreY + (fix % 200) * kStep / 2;
    tmq_tile_UpdateView(m.renderer.get(), x, y, 0, 0, kWidth - 1, kHeight - 1, kWidth / 2, kHeight / 2, 10000,
                        fix % 360, 2);
    DrawRoads(m.state, 1, nullptr);
  }
}

BENCHMARK(BM_FrameAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdatePerFixNorthUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdatePerFixHeadingUp)->Unit(benchmark::kMillisecond);

}  // namespace
