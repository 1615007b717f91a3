// Polygon fill and icon blits beside Cairo doing the same work in the same run.
//
// Fill: the closed areas (buildings, land use, leisure, amenities) of the Sha Tin
// extract projected onto an 800 x 480 screen at about 2.5 m per pixel, filled
// opaque into RGB565 and 32-bit windows by the rasteriser and into RGB16_565 and
// ARGB32 image surfaces by Cairo (even-odd, without anti-aliasing, as the filler).
// Blits: a 32 x 32 RGBA icon with soft edges painted at 600 places over the screen.
// `--pairs` makes the documented ratios in interleaved rounds.
#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <cairo.h>
#include <expat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "shatin_ways.h"
#include "tile/tile.h"
#include "../common/paired_rounds.h"
#include "../common/pairs_main.h"

namespace {

constexpr int kWidth = 800, kHeight = 480;
constexpr double kCentreLat = 22.3836, kCentreLon = 114.1946;
// At this scale the 800 x 480 screen covers 2000 m by 1200 m of ground.
constexpr double kMetresPerPixel = 2.5;

using Ring = std::vector<TmqMapPoint>;

// The extract is read once, on the first call, and later calls return the same rings. Callers
// fetch them before their timed loop, so reading and projecting are not measured. The list is
// empty when no way qualifies or none could be read, and callers test for that.
const std::vector<Ring>& CityBlocks() {
  static std::vector<Ring> rings = [] {
    std::vector<Ring> out;
    const bench_osm::ScreenProjection screen{kCentreLat, kCentreLon, kMetresPerPixel, kWidth, kHeight};
    bench_osm::ForEachShaTinWay([&](const bench_osm::Way& way) {
      bool area = false;
      // One of the four keys is enough, whatever its value.
      for (const char* key : {"building", "landuse", "leisure", "amenity"}) area |= way.tag(key) != nullptr;
      // A closed way repeats its first node at the end, so four references are the least that make
      // an area: a triangle.
      if (!area || way.refs.size() < 4 || !way.closed() || !way.all_located()) return;
      Ring ring;
      bool visible = false;
      for (const auto& [lat, lon] : way.points) {
        const auto [x, y] = screen(lat, lon);
        // Both renderers get these whole-pixel corners, so rounding cannot make their shapes
        // differ.
        ring.push_back({static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))});
        // One corner strictly inside the screen keeps the whole ring, with its off-screen corners,
        // so clipping is part of the measured work. A ring whose corners all lie outside is
        // dropped, even if an edge crosses the screen. An empty ring never becomes visible, so
        // every ring kept has a first point.
        visible |= x > 0 && x < kWidth && y > 0 && y < kHeight;
      }
      if (visible) out.push_back(std::move(ring));
    });
    return out;
  }();
  return rings;
}

// Multiplying by a large odd number spreads neighbouring indices over the colours, and the mask
// and OR force full alpha. Ring 0 is 0xFF000000 and ring 1 is 0xFF3779B1. The same index gives the
// same colour on both sides.
uint32_t BlockColour(size_t i) { return 0xFF000000u | (static_cast<uint32_t>(i * 2654435761u) & 0x00FFFFFFu); }

// A renderer with one software window of the pixel type over its own pixels and a
// shared fill work area, as the map module sets it up.
struct Window {
  // The renderer holds raw pointers to pixels and to work, so a Window must stay where it was
  // built and must not be copied.
  TmqTileRenderer renderer;
  std::vector<uint8_t> pixels;
  TmqFillWorkArea* work;

  // Type 2 takes two bytes a pixel, 768,000 in all; any other type takes four, 1,536,000 in all.
  explicit Window(int type) : pixels(static_cast<size_t>(kWidth) * kHeight * (type == 2 ? 2 : 4)) {
    TmqMapWindow& w = renderer.windows[0];
    // The shift binds tighter than the OR, so the type lands in its own bit field beside the
    // in-use flag.
    w.flags = kWindowInUse | static_cast<uint32_t>(type) << kWindowPixelTypeShift;
    w.width = kWidth;
    w.height = kHeight;
    // The stride counts bytes, not pixels: 1600 for type 2, otherwise 3200.
    w.stride = kWidth * (type == 2 ? 2 : 4);
    w.pixelBuffer = pixels.data();
    tmq_tile_SetDrawSize(&renderer, kWidth, kHeight, 0);
    tmq_tile_SetDrawClip(&renderer, 0, 0, kWidth, kHeight, 0);
    work = new TmqFillWorkArea;
    renderer.fillWorkArea = work;
  }
  ~Window() { delete work; }
};

// Nothing is cleared between passes: each pass paints the same opaque rings in the same order. The
// result is the number of corners, which becomes the benchmark's item count.
size_t FillOnce(Window& win, const std::vector<Ring>& rings) {
  size_t points = 0;
  for (size_t i = 0; i < rings.size(); ++i) {
    tmq_tile_FillPolygon(&win.renderer, rings[i].data(), static_cast<int32_t>(rings[i].size()), 0, 0, BlockColour(i),
                         0, 0, 0, nullptr, nullptr, 0);
    points += rings[i].size();
  }
  // Makes the pixels count as used, so the compiler cannot discard the drawing as dead work.
  benchmark::DoNotOptimize(win.pixels.data());
  return points;
}

// Cairo set up as the filler fills: even-odd, without anti-aliasing.
cairo_t* CairoFiller(cairo_surface_t* surface) {
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  return cr;
}

size_t CairoFillOnce(cairo_t* cr, cairo_surface_t* surface, const std::vector<Ring>& rings) {
  size_t points = 0;
  for (size_t i = 0; i < rings.size(); ++i) {
    const uint32_t c = BlockColour(i);
    // Red is the low byte of the colour. Ring 1, 0xFF3779B1, gives red 177/255, green 121/255 and
    // blue 55/255.
    cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
    const Ring& r = rings[i];
    // Whole numbers in Cairo are pixel corners, so the half moves each point to its pixel's
    // centre: (10, 20) becomes (10.5, 20.5).
    cairo_move_to(cr, r[0].x + 0.5, r[0].y + 0.5);
    for (size_t k = 1; k < r.size(); ++k) cairo_line_to(cr, r[k].x + 0.5, r[k].y + 0.5);
    cairo_close_path(cr);
    // The fill also clears the current path; otherwise the next ring would be added to this one
    // and even-odd would cut holes where they overlap.
    cairo_fill(cr);
    points += r.size();
  }
  // Finishes any drawing Cairo has put off, so that its cost falls inside the timed pass.
  cairo_surface_flush(surface);
  return points;
}

void FillBlocks(benchmark::State& state, int type) {
  const auto& rings = CityBlocks();
  if (rings.empty()) {
    state.SkipWithError("Sha Tin extract not found");
    return;
  }
  // Indexed by the type itself, hence five slots for types up to 4. The library may call this
  // function several times while it settles the iteration count; the static windows spare the
  // setup each time.
  static Window* windows[5] = {};
  if (windows[type] == nullptr) windows[type] = new Window(type);
  Window& win = *windows[type];
  size_t points = 0;
  // The sum runs over all iterations, so the item rate is corners per second, not polygons per
  // second.
  for (auto _ : state) points += FillOnce(win, rings);
  state.counters["polygons"] = static_cast<double>(rings.size());
  // A rate counter is divided by the measured time: 100 iterations in half a second show as 200.
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetItemsProcessed(static_cast<int64_t>(points));
}

void CairoBlocks(benchmark::State& state, cairo_format_t format) {
  const auto& rings = CityBlocks();
  if (rings.empty()) {
    state.SkipWithError("Sha Tin extract not found");
    return;
  }
  cairo_surface_t* surface = cairo_image_surface_create(format, kWidth, kHeight);
  cairo_t* cr = CairoFiller(surface);
  size_t points = 0;
  for (auto _ : state) points += CairoFillOnce(cr, surface, rings);
  state.counters["polygons"] = static_cast<double>(rings.size());
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetItemsProcessed(static_cast<int64_t>(points));
  // The context holds its own reference to the surface, so the pixels go only after both calls.
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

void BM_FillBlocksRgb565(benchmark::State& state) { FillBlocks(state, 2); }
void BM_CairoFillBlocksRgb16_565(benchmark::State& state) { CairoBlocks(state, CAIRO_FORMAT_RGB16_565); }
void BM_FillBlocks32(benchmark::State& state) { FillBlocks(state, 4); }
void BM_CairoFillBlocksArgb32(benchmark::State& state) { CairoBlocks(state, CAIRO_FORMAT_ARGB32); }
BENCHMARK(BM_FillBlocksRgb565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoFillBlocksRgb16_565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillBlocks32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoFillBlocksArgb32)->Unit(benchmark::kMillisecond);

// ---- icon blits --------------------------------------------------------------

constexpr int kIcon = 32, kIconPlaces = 600;

// A round icon: opaque inside, soft rim, transparent corners (straight RGBA).
std::vector<uint8_t> IconRgba() {
  std::vector<uint8_t> px;
  for (int y = 0; y < kIcon; ++y)
    for (int x = 0; x < kIcon; ++x) {
      // 15.5 is the midpoint of pixels 0 to 31, which makes the disc symmetric.
      const double d = std::hypot(x - 15.5, y - 15.5);
      // Alpha falls in a straight line from 255 at distance 13 to 0 at 16; at 14.5 it is 1.5 / 3 *
      // 255, cut to 127.
      const int a = d < 13 ? 255 : d > 16 ? 0 : static_cast<int>((16 - d) / 3 * 255);
      // At the last column and row red reaches 226 and green falls to 45, so neither leaves the
      // range of a byte.
      px.insert(px.end(),
                {static_cast<uint8_t>(40 + 6 * x), static_cast<uint8_t>(200 - 5 * y), 90, static_cast<uint8_t>(a)});
    }
  return px;
}

TmqMapPoint IconPlace(int i) {
  // Fixed, scattered places, the same for both renderers. x runs from -16 to 815 and y from -16 to
  // 495, so icons can hang over an edge or miss the screen. Place 1 is (415, 265). The largest
  // product, 599 * 104729, still fits an int.
  return {static_cast<int32_t>((i * 7919) % (kWidth + kIcon)) - kIcon / 2,
          static_cast<int32_t>((i * 104729) % (kHeight + kIcon)) - kIcon / 2};
}

void BlitOnce(Window& win, const std::vector<uint8_t>& icon) {
  for (int i = 0; i < kIconPlaces; ++i) {
    const TmqMapPoint p = IconPlace(i);
    tmq_tile_DrawIcon(&win.renderer, p.x, p.y, kIcon, kIcon, 0, 0, kIcon, kIcon, kImageRgba, 0, icon.data(), 0);
  }
  benchmark::DoNotOptimize(win.pixels.data());
}

void BlitIcons(benchmark::State& state, int type) {
  static Window* windows[5] = {};
  if (windows[type] == nullptr) windows[type] = new Window(type);
  Window& win = *windows[type];
  const std::vector<uint8_t> icon = IconRgba();
  for (auto _ : state) BlitOnce(win, icon);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kIconPlaces);
}

// The icon as a premultiplied ARGB32 surface.
cairo_surface_t* CairoIcon() {
  cairo_surface_t* icon = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kIcon, kIcon);
  {
    const std::vector<uint8_t> rgba = IconRgba();
    uint8_t* d = cairo_image_surface_get_data(icon);
    const int stride = cairo_image_surface_get_stride(icon);
    for (int y = 0; y < kIcon; ++y)
      for (int x = 0; x < kIcon; ++x) {
        const uint8_t* s = &rgba[(y * kIcon + x) * 4];
        const uint32_t a = s[3];
        // Cairo wants colour already multiplied by alpha: 200 at alpha 127 becomes 99. The
        // division rounds down, so a channel never exceeds its alpha, as the format requires.
        auto pm = [a](uint32_t c) { return c * a / 255; };
        // The stride is in bytes, so the row is found before the cast. Writing a whole native word
        // puts alpha in the top bits on either byte order.
        reinterpret_cast<uint32_t*>(d + y * stride)[x] = a << 24 | pm(s[0]) << 16 | pm(s[1]) << 8 | pm(s[2]);
      }
    // Tells Cairo that the pixels were changed behind its back, so it uses no stale copy.
    cairo_surface_mark_dirty(icon);
  }
  return icon;
}

void CairoBlitOnce(cairo_t* cr, cairo_surface_t* surface, cairo_surface_t* icon) {
  for (int i = 0; i < kIconPlaces; ++i) {
    const TmqMapPoint p = IconPlace(i);
    // The offset puts the icon's top left pixel on the rectangle's corner; without it the icon
    // would stay at the origin.
    cairo_set_source_surface(cr, icon, p.x, p.y);
    cairo_rectangle(cr, p.x, p.y, kIcon, kIcon);
    cairo_fill(cr);
  }
  cairo_surface_flush(surface);
}

void CairoIcons(benchmark::State& state, cairo_format_t format) {
  cairo_surface_t* surface = cairo_image_surface_create(format, kWidth, kHeight);
  // Cairo's default anti-aliasing may stay on here, because the rectangles lie on whole pixels and
  // have no partly covered edges.
  cairo_t* cr = cairo_create(surface);
  cairo_surface_t* icon = CairoIcon();
  for (auto _ : state) CairoBlitOnce(cr, surface, icon);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kIconPlaces);
  cairo_surface_destroy(icon);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

void BM_BlitIconsRgb565(benchmark::State& state) { BlitIcons(state, 2); }
void BM_CairoIconsRgb16_565(benchmark::State& state) { CairoIcons(state, CAIRO_FORMAT_RGB16_565); }
void BM_BlitIcons32(benchmark::State& state) { BlitIcons(state, 4); }
void BM_CairoIconsArgb32(benchmark::State& state) { CairoIcons(state, CAIRO_FORMAT_ARGB32); }
BENCHMARK(BM_BlitIconsRgb565)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CairoIconsRgb16_565)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlitIcons32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CairoIconsArgb32)->Unit(benchmark::kMicrosecond);

// The claims: fill and blits beside Cairo's, per pixel format, in interleaved
// rounds of CPU time per screen.
int RunPairs(int rounds) {
  const auto& rings = CityBlocks();
  if (rings.empty()) {
    std::fprintf(stderr, "Sha Tin extract not found\n");
    return 1;
  }
  std::printf("800x480, %zu Sha Tin polygons filled even-odd without anti-aliasing on both sides, and %d blits of a "
              "32x32 icon with soft edges; CPU time a screen, %d interleaved rounds of 20 screens a side:\n\n",
              rings.size(), kIconPlaces, rounds);
  bench::print_pair_header("ms");
  const std::vector<uint8_t> rgba = IconRgba();
  cairo_surface_t* icon = CairoIcon();
  for (const auto& [type, format, label] : {std::tuple{2, CAIRO_FORMAT_RGB16_565, "RGB565"},
                                            std::tuple{4, CAIRO_FORMAT_ARGB32, "32-bit"}}) {
    // Fresh for each format and built outside the timed calls; the lambdas below hold it by
    // reference.
    Window win(type);
    cairo_surface_t* surface = cairo_image_surface_create(format, kWidth, kHeight);
    cairo_t* filler = CairoFiller(surface);
    // Both sides run over the same rings; 1e3 turns CPU seconds into the milliseconds named in the
    // header.
    bench::run_pair(std::string("polygon fill, ") + label,
                    {"ours", [&] { return bench::cpu_seconds_of([&] { FillOnce(win, rings); }); }},
                    {"Cairo", [&] { return bench::cpu_seconds_of([&] { CairoFillOnce(filler, surface, rings); }); }},
                    rounds, 20, 1e3);
    cairo_destroy(filler);
    // A new context drops the filler's settings but keeps the surface, so on both sides the icons
    // land on the polygons just filled.
    cairo_t* cr = cairo_create(surface);
    bench::run_pair(std::string("icon blits, ") + label,
                    {"ours", [&] { return bench::cpu_seconds_of([&] { BlitOnce(win, rgba); }); }},
                    {"Cairo", [&] { return bench::cpu_seconds_of([&] { CairoBlitOnce(cr, surface, icon); }); }},
                    rounds, 20, 1e3);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  // Freed after the loop because both formats draw from it.
  cairo_surface_destroy(icon);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return bench::pairs_or_benchmarks(argc, argv, RunPairs, 9); }
