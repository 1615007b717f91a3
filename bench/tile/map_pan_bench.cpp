// The map module's redraw per pan step over compiled Sha Tin at 800x480 RGB565,
// beside the renderer's frame alone at the same centres, in the same run. The
// map is browsed north-up at 1:5000: each step moves the centre by 40 pixels
// along a path across the town, as a drag on the map does, and the module
// draws the frame with its neighbours joined as the engine joins them (no
// route planned). The renderer's frame alone is the view update the module's
// frame renderer makes.
//
// Rounds interleave the two sides (the module first in odd rounds, the frame
// first in even ones) after one pass that fills the cell cache. Each round
// times every step of the path on both sides (CPU time of the process) and
// prints the medians per step and their ratio; the summary gives the median
// of the rounds' ratios and the worst round.
//
//   map_pan_bench [ROUNDS]   (default 9)
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
constexpr int kStepPixels = 40;
constexpr int kStepsPerLeg = 20;

struct Point {
  int32_t x, y;
};

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

TmqHcMapPosition g_position{};
void PositionSource(TmqHcMapPosition* p) { *p = g_position; }

struct Bench {
  std::string dir;
  map_render::MapRenderer map;
  std::unique_ptr<TmqCore> core = std::make_unique<TmqCore>();
  TmqTileRenderer* renderer = nullptr;
  TmqHcMapState* state = nullptr;
  std::vector<Point> path;

  bool Open(std::string* why) {
    const std::string src = std::string(NAVI_SHARED_DATA_DIR) + "/osm/shatin.osm.bz2";
    mapc::MapModel model;
    mapc::OsmReadStats st;
    std::string err;
    if (!fs::exists(src) || !fs::exists(std::string(NAVI_DEVICE_DATA_DIR) + "/quelvardnavisymbol.dll"))
      return *why = "Sha Tin extract or style files not found", false;
    if (!mapc::read_osm(src, model, st, err)) return *why = err, false;
    dir = (fs::temp_directory_path() / ("map_pan_bench_" + std::to_string(::getpid()))).string();
    fs::remove_all(dir);
    mapc::WriteOptions opt;
    mapc::CompileStats cs;
    if (!mapc::compile_model(model, dir, opt, cs, err)) return *why = err, false;
    map_render::Options o;
    o.dataDir = dir;
    o.styleDir = NAVI_DEVICE_DATA_DIR;
    o.width = kWidth;
    o.height = kHeight;
    if (!map.Open(o, &err)) return *why = err, false;
    renderer = static_cast<TmqTileRenderer*>(map.renderer());
    renderer->drawWindow = tmq_tile_DrawMapWindow;
    renderer->mainWindow = renderer->linkedWindow = map.window();
    core->flags = TMQ_CORE_CREATION_ENDED;
    core->screenRect = TmqRect16{0, 0, kWidth - 1, kHeight - 1};
    // The path: a square around the middle of the extract, 40-pixel steps.
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (const auto& r : model.roads)
      for (const auto& p : r.points) {
        x0 = std::min<int32_t>(x0, p.x), x1 = std::max<int32_t>(x1, p.x);
        y0 = std::min<int32_t>(y0, p.y), y1 = std::max<int32_t>(y1, p.y);
      }
    const Point centre{x0 / 2 + x1 / 2, y0 / 2 + y1 / 2};
    g_position = TmqHcMapPosition{centre.x, centre.y, 90, 0, 0, 0, 1, 1};
    tmq_hc_map_SetPositionSource(PositionSource);
    tmq_hc_map_Attach(core.get(), renderer, 0);
    tmq_hc_map_JoinNeighbours();
    state = tmq_hc_map_GetState();
    state->homeX = centre.x;
    state->homeY = centre.y;
    if (tmq_hc_map_InitRenderDefaults(state, kWidth, kHeight) != 0 || tmq_hc_map_StartModule(state) != 0 ||
        tmq_hc_map_SetScale(kScale) != 0 || tmq_hc_map_SetViewKind(0) != 0 || tmq_hc_map_SetBrowseMode(1) != 0)
      return *why = "the map module did not start", false;
    state->mode2 &= ~(3u << 28);
    state->flags &= ~kFlagRoadZoom;
    // Map units per pixel at the scale: the view's own conversion of two columns.
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    tmq_hc_map_Update(0);
    tmq_tile_ScreenToMapInWindow(renderer, kWidth / 2, kHeight / 2, &ax, &ay, renderer->mainWindow);
    tmq_tile_ScreenToMapInWindow(renderer, kWidth / 2 + kStepPixels, kHeight / 2, &bx, &by, renderer->mainWindow);
    const int32_t step = std::max(1, std::abs(bx - ax));
    Point at{centre.x - step * kStepsPerLeg / 2, centre.y - step * kStepsPerLeg / 2};
    const int dirs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (const auto& d : dirs)
      for (int i = 0; i < kStepsPerLeg; ++i) {
        at.x += d[0] * step;
        at.y += d[1] * step;
        path.push_back(at);
      }
    return true;
  }
  ~Bench() {
    if (state) tmq_hc_map_LeaveNeighbours();
    tmq_hc_map_Detach();
    tmq_hc_map_SetPositionSource(nullptr);
    if (!dir.empty()) fs::remove_all(dir);
  }

  // The module: the browse centre moved, then the map update draws the frame.
  int ModuleStep(const Point& p) {
    const int32_t centre[2] = {p.x, p.y};
    if (tmq_hc_map_SetCenter(1, centre) != 0) return -1;
    return tmq_hc_map_Update(0);
  }
  // The frame alone at the same centre.
  int FrameStep(const Point& p) {
    return tmq_tile_UpdateView(renderer, p.x, p.y, 0, 0, kWidth - 1, kHeight - 1, kWidth / 2, kHeight / 2,
                               state->currentScale, 0, 2);
  }
  template <typename F>
  bool Time(F step, std::vector<double>* out) {
    out->clear();
    for (const Point& p : path) {
      const double t0 = CpuMs();
      if (step(p) != 0) return false;
      out->push_back(CpuMs() - t0);
    }
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  Bench b;
  std::string why;
  if (!b.Open(&why)) {
    std::fprintf(stderr, "map_pan_bench: %s\n", why.c_str());
    return 77;
  }
  std::vector<double> module, frame;
  // The cell cache filled by one pass on each side.
  if (!b.Time([&](const Point& p) { return b.ModuleStep(p); }, &module) ||
      !b.Time([&](const Point& p) { return b.FrameStep(p); }, &frame)) {
    std::fprintf(stderr, "map_pan_bench: a frame failed\n");
    return 1;
  }
  std::printf("map_pan_bench: %zu pan steps of %d pixels, 800x480 RGB565, 1:%d, north-up, %d rounds\n", b.path.size(),
              kStepPixels, kScale, rounds);
  std::printf("round  module ms/step  frame ms/step  ratio\n");
  std::vector<double> ratios;
  for (int r = 1; r <= rounds; ++r) {
    bool ok;
    if (r % 2) {
      ok = b.Time([&](const Point& p) { return b.ModuleStep(p); }, &module) &&
           b.Time([&](const Point& p) { return b.FrameStep(p); }, &frame);
    } else {
      ok = b.Time([&](const Point& p) { return b.FrameStep(p); }, &frame) &&
           b.Time([&](const Point& p) { return b.ModuleStep(p); }, &module);
    }
    if (!ok) {
      std::fprintf(stderr, "map_pan_bench: a frame failed\n");
      return 1;
    }
    const double m = Median(module), f = Median(frame);
    ratios.push_back(f > 0 ? m / f : 0);
    std::printf("%5d  %14.3f  %13.3f  %5.3f\n", r, m, f, ratios.back());
  }
  std::printf("median ratio %.3f (module over frame), worst round %.3f\n", Median(ratios),
              *std::max_element(ratios.begin(), ratios.end()));
  return 0;
}
