// The road polylines of a Sha Tin screen (800 x 480 at 1:10,000, 90 dpi) from the
// OpenStreetMap extract, stroked with round joins into an RGB565 window by the
// rasteriser, and by Cairo with the same widths: aliased into RGB16_565 (like
// for like) and anti-aliased into RGB24. `--pairs` makes the documented ratios.
// Road widths by class stand in for the style file's widths.
#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <cairo.h>
#include <expat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "cairo_canvas.h"
#include "shatin_ways.h"
#include "tile/tile.h"
#include "../common/paired_rounds.h"
#include "../common/pairs_main.h"

namespace {

constexpr int kWidth = 800, kHeight = 480;
constexpr double kCentreLat = 22.3827, kCentreLon = 114.1883;
constexpr double kMetresPerPixel = 10000.0 / (90 * 39.37008);

struct Road {
  int width;
  std::vector<int32_t> points;  // x, y pairs in window pixels
};

int WidthOf(const std::string& h) {
  if (h == "motorway" || h == "trunk") return 14;
  if (h == "primary") return 12;
  if (h == "secondary") return 10;
  if (h == "tertiary") return 8;
  if (h == "residential" || h == "unclassified" || h.ends_with("_link")) return 6;
  if (h == "service") return 4;
  return 0;
}

const std::vector<Road>& ShaTinRoads() {
  static std::vector<Road> roads = [] {
    std::vector<Road> out;
    const bench_osm::ScreenProjection screen{kCentreLat, kCentreLon, kMetresPerPixel, kWidth, kHeight};
    bench_osm::ForEachShaTinWay([&](const bench_osm::Way& way) {
      const char* highway = way.tag("highway");
      const int w = highway ? WidthOf(highway) : 0;
      if (w == 0) return;
      Road road{w, {}};
      for (const auto& [lat, lon] : way.points) {
        const auto [x, y] = screen(lat, lon);
        road.points.push_back(static_cast<int32_t>(std::lround(x)));
        road.points.push_back(static_cast<int32_t>(std::lround(y)));
      }
      bool visible = false;
      for (size_t i = 0; i + 1 < road.points.size(); i += 2) {
        visible |= road.points[i] > -50 && road.points[i] < kWidth + 50 && road.points[i + 1] > -50 &&
                   road.points[i + 1] < kHeight + 50;
      }
      if (visible && road.points.size() >= 4) out.push_back(std::move(road));
    });
    return out;
  }();
  return roads;
}

// Our rasteriser stroking every road once into its RGB565 window.
struct OurStroker {
  TmqTileRenderer renderer;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kWidth * kHeight * 2);
  std::vector<int16_t> row_depth = std::vector<int16_t>(kRowDepthRows);
  TmqTileView view;
  OurStroker() {
    tmq_tile_BuildPenTables(&renderer);
    TmqMapWindow& w = renderer.windows[0];
    w.flags = kWindowInUse | 2u << kWindowPixelTypeShift;
    w.width = kWidth;
    w.height = kHeight;
    w.pixelBuffer = pixels.data();
    w.rowDepth = row_depth.data();
    tmq_tile_SetDrawSize(&renderer, kWidth, kHeight, 0);
    tmq_tile_SetDrawClip(&renderer, 0, 0, kWidth, kHeight, 0);
  }
  size_t Stroke(const std::vector<Road>& roads) {
    size_t points = 0;
    for (const Road& r : roads) {
      tmq_tile_SetPen(&renderer, 0xFFFFFFFFu, r.width, 0, 0, 0x00C0E0F0u, 0);
      tmq_tile_StrokePolyline16(&renderer, &view, r.points.data(), static_cast<int32_t>(r.points.size() / 2), 0, 0,
                                0, 0);
      points += r.points.size() / 2;
    }
    benchmark::DoNotOptimize(pixels.data());
    return points;
  }
};

// Cairo stroking the same roads: aliased into RGB16_565 (like for like with
// ours) or anti-aliased into RGB24.
struct CairoStroker : CairoCanvas {
  explicit CairoStroker(bool antialias)
      : CairoCanvas(antialias ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_RGB16_565, kWidth, kHeight, antialias) {
    cairo_set_source_rgb(cr, 0.94, 0.88, 0.75);
  }
  size_t Stroke(const std::vector<Road>& roads) {
    size_t points = 0;
    for (const Road& r : roads) {
      cairo_set_line_width(cr, r.width);
      cairo_move_to(cr, r.points[0] + 0.5, r.points[1] + 0.5);
      for (size_t i = 2; i + 1 < r.points.size(); i += 2) cairo_line_to(cr, r.points[i] + 0.5, r.points[i + 1] + 0.5);
      cairo_stroke(cr);
      points += r.points.size() / 2;
    }
    cairo_surface_flush(surface);
    return points;
  }
};

void BM_RasteriserRgb565(benchmark::State& state) {
  const auto& roads = ShaTinRoads();
  if (roads.empty()) {
    state.SkipWithError("Sha Tin extract not found");
    return;
  }
  static OurStroker ours;
  size_t points = 0;
  for (auto _ : state) points += ours.Stroke(roads);
  state.counters["roads"] = static_cast<double>(roads.size());
  state.SetItemsProcessed(static_cast<int64_t>(points));
}
BENCHMARK(BM_RasteriserRgb565)->Unit(benchmark::kMillisecond);

// Like for like: aliased, RGB16_565.
void BM_CairoAliasedRgb565(benchmark::State& state) {
  const auto& roads = ShaTinRoads();
  if (roads.empty()) return state.SkipWithError("Sha Tin extract not found");
  CairoStroker cairo(false);
  size_t points = 0;
  for (auto _ : state) points += cairo.Stroke(roads);
  state.SetItemsProcessed(static_cast<int64_t>(points));
}
BENCHMARK(BM_CairoAliasedRgb565)->Unit(benchmark::kMillisecond);

// Anti-aliased, RGB24: more work than ours does, not like for like.
void BM_CairoRgb24(benchmark::State& state) {
  const auto& roads = ShaTinRoads();
  if (roads.empty()) return state.SkipWithError("Sha Tin extract not found");
  CairoStroker cairo(true);
  size_t points = 0;
  for (auto _ : state) points += cairo.Stroke(roads);
  state.SetItemsProcessed(static_cast<int64_t>(points));
}
BENCHMARK(BM_CairoRgb24)->Unit(benchmark::kMillisecond);

// The claims: our stroking beside Cairo's, aliased (like for like) and
// anti-aliased, in interleaved rounds of CPU time per screen of roads.
int RunPairs(int rounds) {
  const auto& roads = ShaTinRoads();
  if (roads.empty()) {
    std::fprintf(stderr, "Sha Tin extract not found\n");
    return 1;
  }
  std::printf("The %zu road polylines of one 800x480 Sha Tin screen at 1:10,000, stroked with round joins, CPU time "
              "a screen, %d interleaved rounds of 20 screens a side (a round's figure: the median screen):\n\n",
              roads.size(), rounds);
  bench::print_pair_header("ms");
  static OurStroker mine;
  mine.Stroke(roads);
  // The stroked screen's digest, so that a change to the stroker can be checked to draw the same pixels.
  uint64_t digest = 14695981039346656037ull;
  for (const uint8_t b : mine.pixels) digest = (digest ^ b) * 1099511628211ull;
  std::printf("stroked screen pixel digest %016llx\n\n", static_cast<unsigned long long>(digest));
  const bench::Side ours{"our stroker, RGB565", [&] { return bench::cpu_seconds_of([&] { mine.Stroke(roads); }); }};
  for (const bool antialias : {false, true}) {
    CairoStroker cairo(antialias);
    cairo.Stroke(roads);
    const bench::Side peer{antialias ? "Cairo anti-aliased RGB24 (not like for like)"
                                     : "Cairo aliased RGB16_565 (like for like)",
                           [&] { return bench::cpu_seconds_of([&] { cairo.Stroke(roads); }); }};
    bench::run_pair("road stroking", ours, peer, rounds, 20, 1e3);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return bench::pairs_or_benchmarks(argc, argv, RunPairs, 9); }
