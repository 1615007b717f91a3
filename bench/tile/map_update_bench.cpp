// The map module's update per GPS fix while driving along a road of compiled Sha
// Tin at 800x480 RGB565 (north-up: the map scrolls with the vehicle; heading-up:
// it also turns, so every frame is a full redraw), beside the frame it draws alone
// in the same run: the renderer's view update over the same fixes, which draws the
// map window from the data set and the default style. The road is driven once
// before timing, so the cells it shows are cached.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "render/map_render.h"
#include "tile/draw/draw.h"
#include "tile/tile.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 800, kHeight = 480;
constexpr int32_t kScale = 5000;
constexpr double kUnitsPerMetre = 3600000.0 / 111320.0;  // north-south
constexpr double kFixMetres = 12;                        // about 45 km/h at one fix a second

struct Fix {
  int32_t x, y, heading;  // heading in degrees anticlockwise from east, as positioning gives it
};

struct Data {
  std::string dir;
  std::vector<Fix> fixes;
  bool ok = false;
};

// Sha Tin compiled once per run; fixes every 12 m along its road of most shape points.
Data& ShaTin() {
  static Data d = [] {
    Data out;
    const std::string src = std::string(NAVI_SHARED_DATA_DIR) + "/osm/shatin.osm.bz2";
    mapc::MapModel model;
    mapc::OsmReadStats st;
    std::string err;
    if (!fs::exists(src) || !fs::exists(std::string(NAVI_DEVICE_DATA_DIR) + "/quelvardnavisymbol.dll") ||
        !mapc::read_osm(src, model, st, err))
      return out;
    out.dir = (fs::temp_directory_path() / ("map_update_bench_" + std::to_string(::getpid()))).string();
    fs::remove_all(out.dir);
    mapc::WriteOptions opt;
    mapc::CompileStats cs;
    if (!mapc::compile_model(model, out.dir, opt, cs, err)) return out;
    const mapc::Road* road = nullptr;
    for (const auto& r : model.roads)
      if (road == nullptr || r.points.size() > road->points.size()) road = &r;
    if (road == nullptr) return out;
    const double step = kFixMetres * kUnitsPerMetre;
    for (size_t i = 1; i < road->points.size(); ++i) {
      const auto& a = road->points[i - 1];
      const auto& b = road->points[i];
      const double cosLat = std::cos(a.y / 3600000.0 * M_PI / 180.0);
      const double east = (b.x - a.x) * cosLat, north = b.y - a.y, length = std::hypot(east, north);
      const int32_t heading = (static_cast<int32_t>(std::lround(std::atan2(north, east) * 180.0 / M_PI)) + 360) % 360;
      for (double t = 0; t < length; t += step) {
        const double f = t / length;
        out.fixes.push_back(Fix{static_cast<int32_t>(std::lround(a.x + (b.x - a.x) * f)),
                                static_cast<int32_t>(std::lround(a.y + (b.y - a.y) * f)), heading});
      }
    }
    out.ok = out.fixes.size() >= 20;
    return out;
  }();
  return d;
}

const Fix* g_fix = nullptr;
void PositionSource(TmqHcMapPosition* p) { *p = TmqHcMapPosition{g_fix->x, g_fix->y, g_fix->heading, 0, 0, 0, 1, 1}; }

// The renderer over compiled Sha Tin with the map module attached to it, as the
// start-up leaves them.
struct Module {
  map_render::MapRenderer map;
  std::unique_ptr<TmqCore> core = std::make_unique<TmqCore>();
  TmqTileRenderer* renderer = nullptr;
  TmqHcMapState* state = nullptr;
  bool ok = false;
  explicit Module(int viewKind) {
    map_render::Options o;
    o.dataDir = ShaTin().dir;
    o.styleDir = NAVI_DEVICE_DATA_DIR;
    o.width = kWidth;
    o.height = kHeight;
    std::string err;
    if (!map.Open(o, &err)) return;
    renderer = static_cast<TmqTileRenderer*>(map.renderer());
    renderer->drawWindow = tmq_tile_DrawMapWindow;
    renderer->mainWindow = renderer->linkedWindow = map.window();
    core->flags = TMQ_CORE_CREATION_ENDED;
    core->screenRect = TmqRect16{0, 0, kWidth - 1, kHeight - 1};
    g_fix = &ShaTin().fixes[0];
    tmq_hc_map_SetPositionSource(PositionSource);
    tmq_hc_map_Attach(core.get(), renderer, 0);
    state = tmq_hc_map_GetState();
    state->homeX = g_fix->x;
    state->homeY = g_fix->y;
    ok = tmq_hc_map_InitRenderDefaults(state, kWidth, kHeight) == 0 && tmq_hc_map_StartModule(state) == 0 &&
         tmq_hc_map_SetScale(kScale) == 0 && tmq_hc_map_SetViewKind(viewKind) == 0;
    state->mode2 &= ~(3u << 28);     // no junction zoom: no route
    state->flags &= ~kFlagRoadZoom;  // no road-kind zoom: the scale stays 1:5000
  }
  ~Module() {
    tmq_hc_map_Detach();
    tmq_hc_map_SetPositionSource(nullptr);
  }
};

// One pass along the road fills the cell cache; then one fix per iteration.
template <typename Step>
void Drive(benchmark::State& state, int viewKind, Step step) {
  if (!ShaTin().ok) return state.SkipWithError("Sha Tin extract or style files not found");
  Module m(viewKind);
  if (!m.ok) return state.SkipWithError("the renderer or the map module did not start");
  const std::vector<Fix>& fixes = ShaTin().fixes;
  for (const Fix& f : fixes) {
    g_fix = &f;
    if (step(m, f) != 0) return state.SkipWithError("a frame failed");
  }
  size_t i = 0;
  for (auto _ : state) {
    g_fix = &fixes[i];
    benchmark::DoNotOptimize(step(m, fixes[i]));
    i = (i + 1) % fixes.size();
  }
  state.counters["fixes"] = static_cast<double>(fixes.size());
}

int ModuleUpdate(Module&, const Fix&) { return tmq_hc_map_Update(0); }

// The frame alone: the view update the module's frame renderer makes, which draws
// the map window, without the module's steps around it.
int FrameAlone(Module& m, const Fix& f, int32_t rotation) {
  return tmq_tile_UpdateView(m.renderer, f.x, f.y, 0, 0, kWidth - 1, kHeight - 1, kWidth / 2, kHeight / 2,
                             m.state->currentScale, rotation, 2);
}

void BM_FrameAloneNorthUp(benchmark::State& state) {
  Drive(state, 0, [](Module& m, const Fix& f) { return FrameAlone(m, f, 0); });
}
void BM_UpdatePerFixNorthUp(benchmark::State& state) { Drive(state, 0, ModuleUpdate); }
void BM_FrameAloneHeadingUp(benchmark::State& state) {
  Drive(state, 1, [](Module& m, const Fix& f) { return FrameAlone(m, f, (450 - f.heading) % 360); });
}
void BM_UpdatePerFixHeadingUp(benchmark::State& state) { Drive(state, 1, ModuleUpdate); }

BENCHMARK(BM_FrameAloneNorthUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdatePerFixNorthUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAloneHeadingUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdatePerFixHeadingUp)->Unit(benchmark::kMillisecond);

}  // namespace
