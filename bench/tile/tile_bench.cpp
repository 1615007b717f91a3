// The road polylines of a Sha Tin screen (800 x 480 at 1:10,000, 90 dpi) from the
// OpenStreetMap extract, stroked with round joins into an RGB565 window by the
// rasteriser and into an RGB24 image surface by Cairo, with the same widths.
// Road widths by class stand in for the style file's widths.
#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <cairo.h>
#include <expat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "tile/tile.h"

namespace {

constexpr int kWidth = 800, kHeight = 480;
constexpr double kCentreLat = 22.3827, kCentreLon = 114.1883;
constexpr double kMetresPerPixel = 10000.0 / (90 * 39.37008);

struct Road {
  int width;
  std::vector<int32_t> points;  // x, y pairs in window pixels
};

struct OsmReader {
  std::unordered_map<int64_t, std::pair<double, double>> nodes;
  std::vector<int64_t> refs;
  std::string highway;
  bool in_way = false;
  std::vector<Road> roads;

  static int WidthOf(const std::string& h) {
    if (h == "motorway" || h == "trunk") return 14;
    if (h == "primary") return 12;
    if (h == "secondary") return 10;
    if (h == "tertiary") return 8;
    if (h == "residential" || h == "unclassified" || h.ends_with("_link")) return 6;
    if (h == "service") return 4;
    return 0;
  }
  void EndWay() {
    const int w = WidthOf(highway);
    if (w == 0) return;
    Road road{w, {}};
    const double cos_lat = std::cos(kCentreLat * 3.141592653589793 / 180);
    for (int64_t ref : refs) {
      auto it = nodes.find(ref);
      if (it == nodes.end()) continue;
      const double x = (it->second.second - kCentreLon) * cos_lat * 111320.0 / kMetresPerPixel + kWidth / 2;
      const double y = -(it->second.first - kCentreLat) * 110574.0 / kMetresPerPixel + kHeight / 2;
      road.points.push_back(static_cast<int32_t>(std::lround(x)));
      road.points.push_back(static_cast<int32_t>(std::lround(y)));
    }
    bool visible = false;
    for (size_t i = 0; i + 1 < road.points.size(); i += 2) {
      visible |= road.points[i] > -50 && road.points[i] < kWidth + 50 && road.points[i + 1] > -50 &&
                 road.points[i + 1] < kHeight + 50;
    }
    if (visible && road.points.size() >= 4) roads.push_back(std::move(road));
  }
  static const char* Attr(const char** a, const char* name) {
    for (; *a; a += 2)
      if (std::strcmp(a[0], name) == 0) return a[1];
    return nullptr;
  }
  static void Start(void* data, const char* el, const char** a) {
    auto* r = static_cast<OsmReader*>(data);
    if (std::strcmp(el, "node") == 0) {
      const char *id = Attr(a, "id"), *lat = Attr(a, "lat"), *lon = Attr(a, "lon");
      if (id && lat && lon) r->nodes[std::atoll(id)] = {std::atof(lat), std::atof(lon)};
    } else if (std::strcmp(el, "way") == 0) {
      r->in_way = true;
      r->refs.clear();
      r->highway.clear();
    } else if (r->in_way && std::strcmp(el, "nd") == 0) {
      if (const char* ref = Attr(a, "ref")) r->refs.push_back(std::atoll(ref));
    } else if (r->in_way && std::strcmp(el, "tag") == 0) {
      const char *k = Attr(a, "k"), *v = Attr(a, "v");
      if (k && v && std::strcmp(k, "highway") == 0) r->highway = v;
    }
  }
  static void End(void* data, const char* el) {
    auto* r = static_cast<OsmReader*>(data);
    if (std::strcmp(el, "way") == 0) {
      r->EndWay();
      r->in_way = false;
    }
  }
};

const std::vector<Road>& ShaTinRoads() {
  static std::vector<Road> roads = [] {
    OsmReader reader;
    const std::string path = std::string(NAVI_SHARED_DATA_DIR) + "/osm/shatin.osm.bz2";
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return std::vector<Road>{};
    int err = 0;
    BZFILE* bz = BZ2_bzReadOpen(&err, f, 0, 0, nullptr, 0);
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(parser, OsmReader::Start, OsmReader::End);
    char buf[1 << 16];
    while (err == BZ_OK) {
      const int n = BZ2_bzRead(&err, bz, buf, sizeof buf);
      if (n > 0 && XML_Parse(parser, buf, n, 0) == XML_STATUS_ERROR) break;
    }
    XML_Parse(parser, buf, 0, 1);
    XML_ParserFree(parser);
    BZ2_bzReadClose(&err, bz);
    std::fclose(f);
    return std::move(reader.roads);
  }();
  return roads;
}

void BM_RasteriserRgb565(benchmark::State& state) {
  const auto& roads = ShaTinRoads();
  if (roads.empty()) {
    state.SkipWithError("Sha Tin extract not found");
    return;
  }
  static TmqTileRenderer renderer;
  tmq_tile_BuildPenTables(&renderer);
  std::vector<uint8_t> pixels(kWidth * kHeight * 2);
  std::vector<int16_t> row_depth(kRowDepthRows);
  TmqMapWindow& w = renderer.windows[0];
  w.flags = kWindowInUse | 2u << kWindowPixelTypeShift;
  w.width = kWidth;
  w.height = kHeight;
  w.pixelBuffer = pixels.data();
  w.rowDepth = row_depth.data();
  tmq_tile_SetDrawSize(&renderer, kWidth, kHeight, 0);
  tmq_tile_SetDrawClip(&renderer, 0, 0, kWidth, kHeight, 0);
  TmqTileView view;
  size_t points = 0;
  for (auto _ : state) {
    for (const Road& r : roads) {
      tmq_tile_SetPen(&renderer, 0xFFFFFFFFu, r.width, 0, 0, 0x00C0E0F0u, 0);
      tmq_tile_StrokePolyline16(&renderer, &view, r.points.data(), static_cast<int32_t>(r.points.size() / 2), 0, 0,
                                0, 0);
      points += r.points.size() / 2;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["roads"] = static_cast<double>(roads.size());
  state.SetItemsProcessed(static_cast<int64_t>(points));
}
BENCHMARK(BM_RasteriserRgb565)->Unit(benchmark::kMillisecond);

void BM_CairoRgb24(benchmark::State& state) {
  const auto& roads = ShaTinRoads();
  if (roads.empty()) {
    state.SkipWithError("Sha Tin extract not found");
    return;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_source_rgb(cr, 0.94, 0.88, 0.75);
  size_t points = 0;
  for (auto _ : state) {
    for (const Road& r : roads) {
      cairo_set_line_width(cr, r.width);
      cairo_move_to(cr, r.points[0] + 0.5, r.points[1] + 0.5);
      for (size_t i = 2; i + 1 < r.points.size(); i += 2) cairo_line_to(cr, r.points[i] + 0.5, r.points[i + 1] + 0.5);
      cairo_stroke(cr);
      points += r.points.size() / 2;
    }
    cairo_surface_flush(surface);
  }
  state.SetItemsProcessed(static_cast<int64_t>(points));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoRgb24)->Unit(benchmark::kMillisecond);

}  // namespace
