// A whole 800 x 480 RGB565 map frame of central Sha Tin (compiled from the
// OpenStreetMap extract, cells cached after the first frame) at 1:10,000 and
// 1:50,000 through the software frame, beside a 768 KB memcpy (the floor: one
// frame's bytes) and beside Cairo drawing the same features (areas, lines, roads
// with their casings, POI discs) with the same style colours and widths into an
// RGB16_565 surface, aliased as ours is (the like-for-like peer) and
// anti-aliased. `--pairs` makes the documented ratios (see main).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "hml/porting.h"
#include "render/map_render.h"
#include "tile/draw/label_pass.h"
#include "tile/tile.h"
#include "cairo_canvas.h"
#include "../common/paired_rounds.h"
#include "../common/pairs_main.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 800, kHeight = 480;
constexpr double kLat = 22.381, kLon = 114.188;
constexpr double kUnits = 3600000.0;

struct Data {
  mapc::MapModel model;
  std::string dir;
  std::string style;
  bool ok = false;
  // The compiled data set is the run's own: it goes when the program ends.
  ~Data() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};

Data& ShaTin() {
  static Data d = [] {
    Data out;
    const std::string src = std::string(NAVI_SHARED_DATA_DIR) + "/osm/shatin.osm.bz2";
    out.style = NAVI_DEVICE_DATA_DIR;
    mapc::OsmReadStats st;
    std::string err;
    if (!fs::exists(src) || !mapc::read_osm(src, out.model, st, err)) return out;
    out.dir = (fs::temp_directory_path() / ("frame_bench_" + std::to_string(::getpid()))).string();
    fs::remove_all(out.dir);
    mapc::WriteOptions opt;
    opt.road_network = true;
    mapc::CompileStats cs;
    out.ok = mapc::compile_model(out.model, out.dir, opt, cs, err);
    return out;
  }();
  return d;
}

map_render::Options View(int32_t scale) {
  map_render::Options o;
  o.dataDir = ShaTin().dir;
  o.styleDir = ShaTin().style;
  o.lat = kLat;
  o.lon = kLon;
  o.scale = scale;
  o.width = kWidth;
  o.height = kHeight;
  return o;
}

void BM_SoftwareFrameRgb565(benchmark::State& state) {
  if (!ShaTin().ok) return state.SkipWithError("Sha Tin extract or style files not found");
  map_render::MapRenderer m;
  std::string err;
  const map_render::Options o = View(static_cast<int32_t>(state.range(0)));
  if (!m.Open(o, &err) || !m.Draw(o, &err)) return state.SkipWithError(err.c_str());
  for (auto _ : state) {
    m.Draw(o, &err);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SoftwareFrameRgb565)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The same frame with its labels (road names, shields, POI names in 16-pixel
// text): the labels placed for the view are cached after the first frame, so this
// is what each further frame of a still view pays for reading the selection,
// drawing the text and the collision boxes. Argument 2: glyphs from the unit's
// bitmap text fonts, as on the device; else the render tool's FreeType glyphs
// (hinted outlines rasterised for every text of every frame).
void BM_SoftwareFrameLabelsRgb565(benchmark::State& state) {
  if (!ShaTin().ok) return state.SkipWithError("Sha Tin extract or style files not found");
  const bool device_glyphs = state.range(1) == 2;
  if (device_glyphs && tmq_port_LoadTextFonts(NAVI_DEVICE_DIR "/TMQFONT.BIN") != 0)
    return state.SkipWithError("bitmap text fonts not found (build the text_fonts target)");
  map_render::MapRenderer m;
  std::string err;
  map_render::Options o = View(static_cast<int32_t>(state.range(0)));
  o.labels = true;
  if (!m.Open(o, &err)) return state.SkipWithError(err.c_str());
  if (device_glyphs) tmq_tile_SetLabelGlyphRenderer(static_cast<TmqTileRenderer*>(m.renderer()), nullptr);
  if (!m.Draw(o, &err)) return state.SkipWithError(err.c_str());
  for (auto _ : state) {
    m.Draw(o, &err);
    benchmark::ClobberMemory();
  }
  int drawn = 0;
  tmq_tile_DrawnLabels(static_cast<TmqTileRenderer*>(m.renderer()), &drawn);
  state.counters["labels"] = drawn;
}
BENCHMARK(BM_SoftwareFrameLabelsRgb565)
    ->Args({10000, 1})
    ->Args({50000, 1})
    ->Args({10000, 2})
    ->Args({50000, 2})
    ->ArgNames({"scale", "glyphs"})
    ->Unit(benchmark::kMillisecond);

// The labelled frame as the map module asks for it: its road drawing offered
// the road names (display label flags bits 2-3 = 1), each further frame of
// the still view drawn by the software frame itself.
void BM_SoftwareFrameRoadNamesRgb565(benchmark::State& state) {
  if (!ShaTin().ok) return state.SkipWithError("Sha Tin extract or style files not found");
  map_render::MapRenderer m;
  std::string err;
  map_render::Options o = View(static_cast<int32_t>(state.range(0)));
  o.labels = true;
  if (!m.Open(o, &err) || !m.Draw(o, &err)) return state.SkipWithError(err.c_str());
  auto* r = static_cast<TmqTileRenderer*>(m.renderer());
  r->display.labelFlags |= 1u << 2;
  const int window = r->mainWindow;
  TmqTileView* v = r->windows[window].view;
  const int32_t x = v->centreX, y = v->centreY;
  const TmqTileViewRect rect{0, 0, kWidth - 1, kHeight - 1, kWidth / 2, kHeight / 2};
  for (auto _ : state) {
    tmq_tile_PrepareWindowDraw(r, window, x, y, &rect, o.scale, 0, 1, 1, v);
    tmq_tile_DrawRouteOnMap(r, x, y, &rect, o.scale, 0, 1, window);
    benchmark::ClobberMemory();
  }
  state.counters["road_names"] = r->dynaText.counts[kDynaRoadNameList];
}
BENCHMARK(BM_SoftwareFrameRoadNamesRgb565)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_Memcpy768K(benchmark::State& state) {
  std::vector<uint8_t> a(kWidth * kHeight * 2, 1), b(kWidth * kHeight * 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy768K)->Unit(benchmark::kMillisecond);

// The features of the view as Cairo draws them, styled from the renderer's tables.
struct Shape {
  std::vector<double> xy;
  double r, g, b;
  double width;  // 0: a filled area
};

void SetColour(uint32_t c, Shape* s) {
  s->r = (c & 0xFF) / 255.0, s->g = ((c >> 8) & 0xFF) / 255.0, s->b = ((c >> 16) & 0xFF) / 255.0;
}

std::vector<Shape> StyledShapes(map_render::MapRenderer& m, int32_t scale) {
  auto* r = static_cast<TmqTileRenderer*>(m.renderer());
  const TmqTileView* v = r->windows[m.window()].view;
  const TmqStyleTables* t = r->style;
  std::vector<Shape> areas, casings, bodies;
  auto project = [&](const std::vector<mapc::MapPoint>& pts, Shape* s) {
    bool in = false;
    for (const auto& p : pts) {
      int32_t x, y;
      m.PixelOf(p.y / kUnits, p.x / kUnits, &x, &y);
      s->xy.push_back(x), s->xy.push_back(y);
      in |= x > -100 && x < kWidth + 100 && y > -100 && y < kHeight + 100;
    }
    return in;
  };
  auto line = [&](const std::vector<mapc::MapPoint>& pts, int cls) {
    const TmqDrawRule* rule = tmq_tile_FindFeatureRule(t, v->ruleRow16, cls, v->scaleStep, kStyleKindLineC);
    if (rule == nullptr || static_cast<int>(rule->classValue) != cls) return;
    const TmqLineStyle* a = tmq_tile_GetLineStyle(t, kStyleKindLineC, rule->lineStyle);
    const TmqLineStyle* b = rule->outlineStyle >= 0 ? tmq_tile_GetLineStyle(t, kStyleKindLineC, rule->outlineStyle)
                                                    : nullptr;
    if (a == nullptr || a->width <= 0) return;
    Shape body;
    if (!project(pts, &body)) return;
    SetColour(tmq_tile_GetColour(a->colour, t), &body);
    body.width = a->width;
    if (b != nullptr && b->width > 0) {
      Shape casing = body;
      SetColour(tmq_tile_GetColour(b->colour, t), &casing);
      casing.width = b->width;
      casings.push_back(casing);
    }
    bodies.push_back(body);
  };
  const int level = scale <= 10000 ? 1 : 2;
  (void)level;
  for (const auto& a : ShaTin().model.areas) {
    const TmqFillStyle* fs = tmq_tile_FindClassStyle(t, a.display_class);
    if (fs == nullptr) continue;
    Shape s;
    if (!project(a.ring, &s)) continue;
    SetColour(tmq_tile_GetColour(fs->colour, t), &s);
    s.width = 0;
    areas.push_back(s);
  }
  for (const auto& l : ShaTin().model.lines) line(l.points, l.display_class);
  for (const auto& rd : ShaTin().model.roads) line(rd.points, rd.display_class);
  std::vector<Shape> all = areas;
  all.insert(all.end(), casings.begin(), casings.end());
  all.insert(all.end(), bodies.begin(), bodies.end());
  if (scale <= 20000) {
    for (const auto& p : ShaTin().model.pois) {
      const TmqSymbolRecord* sym = tmq_tile_FindSymbolById(t, p.poi_class);
      if (sym == nullptr || static_cast<int>(sym->id) != p.poi_class) continue;
      const TmqLineStyle* body = tmq_tile_GetLineStyle(t, kStyleKindLine, sym->lineStyle);
      Shape s;
      if (body == nullptr || !project({p.pos}, &s)) continue;
      SetColour(tmq_tile_GetColour(body->colour, t), &s);
      s.width = -body->width;  // a disc
      all.push_back(s);
    }
  }
  return all;
}

// Cairo drawing the shapes into an RGB16_565 surface of the frame's size: with
// CAIRO_ANTIALIAS_NONE, as our frame draws (aliased), or with Cairo's default
// anti-aliasing, which is more work per pixel edge.
struct CairoFrame : CairoCanvas {
  explicit CairoFrame(bool antialias) : CairoCanvas(CAIRO_FORMAT_RGB16_565, kWidth, kHeight, antialias) {}

  void Draw(const std::vector<Shape>& shapes) {
    cairo_set_source_rgb(cr, 0.95, 0.94, 0.91);
    cairo_paint(cr);
    for (const auto& s : shapes) {
      cairo_set_source_rgb(cr, s.r, s.g, s.b);
      if (s.width < 0) {
        cairo_arc(cr, s.xy[0], s.xy[1], -s.width / 2, 0, 2 * M_PI);
        cairo_fill(cr);
        continue;
      }
      cairo_move_to(cr, s.xy[0], s.xy[1]);
      for (size_t i = 2; i + 1 < s.xy.size(); i += 2) cairo_line_to(cr, s.xy[i], s.xy[i + 1]);
      if (s.width == 0) {
        cairo_fill(cr);
      } else {
        cairo_set_line_width(cr, s.width);
        cairo_stroke(cr);
      }
    }
    cairo_surface_flush(surface);
  }
};

// Argument 1: 0 aliased (like for like with our frame), 1 anti-aliased.
void BM_CairoSameFeaturesRgb565(benchmark::State& state) {
  if (!ShaTin().ok) return state.SkipWithError("Sha Tin extract or style files not found");
  map_render::MapRenderer m;
  std::string err;
  const int32_t scale = static_cast<int32_t>(state.range(0));
  const map_render::Options o = View(scale);
  if (!m.Open(o, &err) || !m.Draw(o, &err)) return state.SkipWithError(err.c_str());
  const std::vector<Shape> shapes = StyledShapes(m, scale);
  CairoFrame cairo(state.range(1) != 0);
  for (auto _ : state) {
    cairo.Draw(shapes);
    benchmark::ClobberMemory();
  }
  state.counters["shapes"] = static_cast<double>(shapes.size());
}
BENCHMARK(BM_CairoSameFeaturesRgb565)
    ->Args({10000, 0})
    ->Args({50000, 0})
    ->Args({10000, 1})
    ->Args({50000, 1})
    ->ArgNames({"scale", "antialias"})
    ->Unit(benchmark::kMillisecond);

// The claims: our frame beside Cairo aliased (like for like) and anti-aliased,
// and beside the memcpy floor, in interleaved rounds of CPU time per frame.
int RunPairs(int rounds) {
  if (!ShaTin().ok) {
    std::fprintf(stderr, "Sha Tin extract or style files not found\n");
    return 1;
  }
  std::printf("800x480 RGB565 map frame of central Sha Tin, CPU time per frame, %d interleaved rounds of 20 frames "
              "a side (a round's figure: the median frame):\n\n",
              rounds);
  bench::print_pair_header("ms");
  std::vector<uint8_t> from(kWidth * kHeight * 2, 1), to(kWidth * kHeight * 2);
  const bench::Side floor{"memcpy of the frame's 768 KB", [&] {
                            return bench::cpu_seconds_of([&] {
                              std::memcpy(to.data(), from.data(), from.size());
                              benchmark::DoNotOptimize(to.data());
                              benchmark::ClobberMemory();
                            });
                          }};
  for (const int32_t scale : {10000, 50000}) {
    map_render::MapRenderer m;
    std::string err;
    const map_render::Options o = View(scale);
    if (!m.Open(o, &err) || !m.Draw(o, &err)) {
      std::fprintf(stderr, "%s\n", err.c_str());
      return 1;
    }
    const std::vector<Shape> shapes = StyledShapes(m, scale);
    // The frame's digest, so that a change to the renderer can be checked to draw the same pixels.
    const TmqMapWindow& w = static_cast<TmqTileRenderer*>(m.renderer())->windows[m.window()];
    uint64_t digest = 14695981039346656037ull;
    for (int32_t i = 0; i < std::abs(w.stride) * w.height; ++i) digest = (digest ^ w.pixelBuffer[i]) * 1099511628211ull;
    std::printf("frame 1:%d pixel digest %016llx\n\n", scale, static_cast<unsigned long long>(digest));
    const bench::Side ours{"our frame", [&] {
                             return bench::cpu_seconds_of([&] {
                               m.Draw(o, &err);
                               benchmark::ClobberMemory();
                             });
                           }};
    const std::string what = "frame 1:" + std::to_string(scale);
    for (const bool antialias : {false, true}) {
      CairoFrame cairo(antialias);
      cairo.Draw(shapes);
      const bench::Side peer{antialias ? "Cairo anti-aliased (not like for like)" : "Cairo aliased (like for like)",
                             [&] { return bench::cpu_seconds_of([&] { cairo.Draw(shapes); }); }};
      bench::run_pair(what, ours, peer, rounds, 20, 1e3);
    }
    bench::run_pair(what, ours, floor, rounds, 20, 1e3, bench::Reading::kOverFloor);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return bench::pairs_or_benchmarks(argc, argv, RunPairs, 9); }
