// The map-view control's layers in the software frame of a drawn map: traffic
// lines, the overlay feature layer and the symbol layer are found through the
// drawing's own cell listing and layer queries and show in the frame's pixels.
// The map is a compiled sketch map; the traffic, overlay and symbol blocks of its
// cells are served from memory through the context and cell-source seams.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "dal/data_path/data_path.h"
#include "mapc/sketch_map.h"
#include "render/map_render.h"
#include "tile/tile.h"
#include "util/byte_io.h"

namespace fs = std::filesystem;

namespace {

constexpr double kUnits = 3600000.0;
constexpr int kGroupTable = 52;
constexpr int kGroupEntry = 20;
constexpr int kRecords = kGroupTable + kGroupEntry;

bool HaveStyle() { return fs::exists(std::string(NAVI_DEVICE_DATA_DIR) + "/quelvardnavisymbol.dll"); }

// One east-west trunk road through the middle of the view.
const char kOneRoad[] = R"(
origin 114.10 22.40
scale 200 400
map:
A--------------------------------------B
roads:
A-B class=trunk
)";

int32_t U(double degrees) { return static_cast<int32_t>(degrees * kUnits + 0.5); }

// A cell block of one record group: header, group entry, the records, then `tail`
// (the records' optional parts, at kRecords + records.size()).
std::vector<uint8_t> Block(int layer, int16_t groupKind, int32_t classCode, const std::vector<uint8_t>& records,
                           int32_t recordCount, const std::vector<uint8_t>& tail) {
  std::vector<uint8_t> b(kRecords);
  wr_i16(&b[40], 1);                // groups
  b[44] = static_cast<uint8_t>(layer);
  wr_i16(&b[46], kGroupTable);
  uint8_t* e = &b[kGroupTable];
  wr_i32(e + 0, classCode);
  wr_i16(e + 4, groupKind);
  wr_u16(e + 6, 0xFFFF);            // every scale band
  wr_i32(e + 8, recordCount);
  wr_i32(e + 16, kRecords);
  b.insert(b.end(), records.begin(), records.end());
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

struct OverlayFeature {
  uint32_t type;  // 1 area, 2 line
  int32_t id;
  std::vector<TmqMapPoint> points;
};

// Layer-32 block of overlay features in one group of kind 31, points behind the records.
std::vector<uint8_t> OverlayBlock(const std::vector<OverlayFeature>& features) {
  std::vector<uint8_t> records(features.size() * kOverlayRecordSize), tail;
  for (size_t i = 0; i < features.size(); ++i) {
    uint8_t* r = &records[i * kOverlayRecordSize];
    wr_i16(r + kOverlayPointCount, static_cast<int16_t>(features[i].points.size()));
    wr_i32(r + kOverlayId, features[i].id);
    wr_u32(r + kOverlayAttr, features[i].type);
    wr_i32(r + kOverlayPointsAt, static_cast<int32_t>(kRecords + records.size() + tail.size()));
    wr_i32(r + kOverlayNameAt, -1);
    for (const TmqMapPoint& p : features[i].points) {
      uint8_t q[8];
      wr_i32(q, p.x);
      wr_i32(q + 4, p.y);
      tail.insert(tail.end(), q, q + 8);
    }
  }
  return Block(kOverlayLayer, 31, 9001, records, static_cast<int32_t>(features.size()), tail);
}

// Traffic line block (current layout, 32-bit points) of one feature of class id 10,
// and its class block: class 10 with condition 0.
std::vector<uint8_t> TrafficLineBlock(const std::vector<TmqMapPoint>& points) {
  std::vector<uint8_t> b(kTrafficLineHeaderSize + kTrafficFeatureSize);
  wr_u32(&b[kTrafficLineHeaderSize], 10);
  wr_u32(&b[kTrafficLineHeaderSize + 4], static_cast<uint32_t>(points.size()) << 21);
  for (const TmqMapPoint& p : points) {
    uint8_t q[8];
    wr_i32(q, p.x);
    wr_i32(q + 4, p.y);
    b.insert(b.end(), q, q + 8);
  }
  wr_u32(&b[kTrafficLineMajor], 4);
  wr_u32(&b[kTrafficLineMinor], 2);
  wr_u32(&b[kTrafficLinePoints], kTrafficLineHeaderSize + kTrafficFeatureSize);
  wr_u32(&b[kTrafficLineFeatures], kTrafficLineHeaderSize);
  wr_u32(&b[kTrafficLinePresent], 1);
  wr_u32(&b[kTrafficLineFeatureCount], 1);
  return b;
}
std::vector<uint8_t> TrafficClassBlock() {
  std::vector<uint8_t> b(kTrafficClassRecords + kTrafficClassRecordSize);
  wr_u32(&b[kTrafficClassCount], 1);
  wr_u32(&b[kTrafficClassRecords], 10);
  wr_u32(&b[kTrafficClassRecords + 4], 0);  // condition 0: class 10013 of the default condition table
  return b;
}

// What the seams serve and what they saw.
struct Served {
  std::vector<uint8_t> overlay, line, cls;
  TmqMapPoint symbol{};
  std::set<int32_t> overlayCells, symbolCells, trafficCells;
  std::vector<std::vector<uint8_t>> symbolBlocks;  // kept alive while the frame runs
  std::vector<TmqMapSymbolRequest> requests;
};
Served* g_served = nullptr;

// The cell source of the layer queries: layers 32 and 47 from memory, the map's
// own layers from the data engine.
int OpenLayerCell(void* host, int32_t cellId, int layer, TmqDalCell* cell) {
  auto* s = static_cast<Served*>(host);
  *cell = TmqDalCell{};
  if (layer == kOverlayLayer) {
    s->overlayCells.insert(cellId);
    const uint8_t* data[4] = {s->overlay.data(), nullptr, nullptr, nullptr};
    const int32_t size[4] = {static_cast<int32_t>(s->overlay.size()), 0, 0, 0};
    tmq_dal_fill_cell_from_blocks(cell, 32, data, size);
    return 0;
  }
  if (layer == kSymbolLayer) {
    s->symbolCells.insert(cellId);
    int32_t x0, y0, x1, y1;
    if (tmq_dal_cell_rect(cellId, &x0, &y0, &x1, &y1) < 0) return 205;
    // The symbol's record only in the cell that holds it, cell-relative at one
    // map unit per step scaled to the cell's span.
    const int32_t sx = (x1 - x0) / 65535 + 1, sy = (y1 - y0) / 65535 + 1;
    const bool inside = s->symbol.x >= x0 && s->symbol.x <= x1 && s->symbol.y >= y0 && s->symbol.y <= y1;
    std::vector<uint8_t> rec(symbol_record::kSize);
    wr_i32(&rec[symbol_record::kSymbolId], 777);
    rec[symbol_record::kByte] = static_cast<uint8_t>(-3);
    wr_u16(&rec[symbol_record::kU], static_cast<uint16_t>((s->symbol.x - x0) / sx));
    wr_u16(&rec[symbol_record::kV], static_cast<uint16_t>((s->symbol.y - y0) / sy));
    s->symbolBlocks.push_back(Block(kSymbolLayer, 1, 4242, rec, inside ? 1 : 0, {}));
    const uint8_t* data[4] = {s->symbolBlocks.back().data(), nullptr, nullptr, nullptr};
    const int32_t size[4] = {static_cast<int32_t>(s->symbolBlocks.back().size()), 0, 0, 0};
    tmq_dal_fill_cell_from_blocks(cell, 47, data, size);
    cell->x0 = x0, cell->y0 = y0, cell->x1 = x1, cell->y1 = y1;
    cell->x_step = sx, cell->y_step = sy, cell->shift = 0;
    return 0;
  }
  return tmq_tile_OpenCellLayer(cellId, layer, cell);
}
void CloseLayerCell(void*, TmqDalCell* cell) {
  if (cell->kind == 32 || cell->kind == 47) {
    *cell = TmqDalCell{};
  } else {
    tmq_dal_free_cell(cell);
  }
}

int QueryTraffic(const TmqFeatureKey* key, TmqDalCell* cell) {
  const bool isLine = key->p5 == kTrafficLineSubKind || key->p6 == kTrafficLineSubKind;
  g_served->trafficCells.insert(key->id);
  const std::vector<uint8_t>& b = isLine ? g_served->line : g_served->cls;
  cell->data = b.data();
  cell->size = static_cast<int32_t>(b.size());
  return 0;
}
int ReleaseTraffic(TmqDalCell*) { return 0; }

int AreaStyle(const TmqOverlayFeatureInfo*, TmqOverlayStyle* style) {
  style->colourA = 0xFFFF0000u;  // blue (red in the low byte)
  style->colourB = 0xFFFF0000u;
  style->valueA = 0;
  return 0;
}
int LineStyle(const TmqOverlayFeatureInfo*, TmqOverlayStyle* style) {
  style->colourA = 0xFFFF00FFu;  // magenta
  style->colourB = 0xFFFF00FFu;
  style->valueA = 7;
  return 0;
}

int RecordSymbol(void* host, const TmqMapSymbolRequest* request) {
  static_cast<Served*>(host)->requests.push_back(*request);
  return 1;
}

bool Near(const uint8_t* p, int r, int g, int b) {
  return std::abs(p[0] - r) < 24 && std::abs(p[1] - g) < 24 && std::abs(p[2] - b) < 24;
}

// A fresh scratch folder of this test and process.
std::string ScratchDir(const char* tag) {
  const std::string dir = std::string(NAVI_TEST_BINARY_DIR) + "/draw_tmp/" + tag + "_" + std::to_string(::getpid());
  fs::remove_all(dir);
  return dir;
}

// The 400x240 32-bit view of the one-road sketch compiled into dir: centred
// between A and B, `north` degrees north of the road, at that scale and pitch.
map_render::Options OneRoadView(const std::string& dir, const mapc::SketchMap& sketch, double north, int32_t scale,
                                int32_t pitch) {
  const mapc::MapPoint a = sketch.nodes.at('A'), b = sketch.nodes.at('B');
  map_render::Options o;
  o.dataDir = dir;
  o.styleDir = NAVI_DEVICE_DATA_DIR;
  o.lat = a.y / kUnits + north;
  o.lon = (a.x + b.x) / 2.0 / kUnits;
  o.scale = scale;
  o.width = 400;
  o.height = 240;
  o.depth = 32;
  o.pitch = pitch;
  return o;
}

// Traffic served by the test's blocks, with the renderer's default settings.
struct TestTraffic {
  TmqTrafficSettings settings;
  TmqTrafficContext context;
};
int InitTestTraffic(TmqTileRenderer* r, TestTraffic* t) {
  t->context.settings = &t->settings;
  t->context.query = QueryTraffic;
  t->context.release = ReleaseTraffic;
  return tmq_tile_InitTrafficSettings(r, &t->settings);
}

TEST(FrameLayers, TrafficOverlayAndSymbolsAreDrawnByTheFrame) {
  if (!HaveStyle()) GTEST_SKIP() << "no style files";
  const std::string dir = ScratchDir("frame_layers");
  mapc::SketchMap sketch;
  std::string err;
  ASSERT_TRUE(mapc::compile_sketch(kOneRoad, dir, sketch, err)) << err;
  const map_render::Options o = OneRoadView(dir, sketch, 0, 10000, 0);
  map_render::MapRenderer m;
  ASSERT_TRUE(m.Open(o, &err)) << err;
  ASSERT_TRUE(m.Draw(o, &err)) << err;
  const map_render::Image plain = m.Pixels();

  // Traffic 0.0005 degrees north of the road, an overlay square to the south-west,
  // an overlay line to the south-east, a symbol to the north-west.
  const double lat = o.lat, lon = o.lon;
  Served served;
  g_served = &served;
  served.line = TrafficLineBlock({{U(lon - 0.003), U(lat + 0.0005)}, {U(lon + 0.003), U(lat + 0.0005)}});
  served.cls = TrafficClassBlock();
  const TmqMapPoint sq[] = {{U(lon - 0.0016), U(lat - 0.0013)}, {U(lon - 0.0006), U(lat - 0.0013)},
                            {U(lon - 0.0006), U(lat - 0.0005)}, {U(lon - 0.0016), U(lat - 0.0005)}};
  served.overlay = OverlayBlock({{kOverlayArea, 1, {sq[0], sq[1], sq[2], sq[3]}},
                                 {kOverlayLine, 2, {{U(lon + 0.0005), U(lat - 0.0009)}, {U(lon + 0.0016), U(lat - 0.0009)}}}});
  served.symbol = {U(lon - 0.001), U(lat + 0.001)};

  auto* r = static_cast<TmqTileRenderer*>(m.renderer());
  TmqMapDrawSettings& s = *r->mapDraw;
  TestTraffic traffic;
  ASSERT_EQ(InitTestTraffic(r, &traffic), 0);
  TmqOverlayContext overlayCtx;
  overlayCtx.areaStyleHook = AreaStyle;
  overlayCtx.lineStyleHook = LineStyle;
  s.host = &served;
  s.openLayerCell = OpenLayerCell;
  s.closeLayerCell = CloseLayerCell;
  s.traffic = &traffic.context;
  s.overlay = &overlayCtx;
  s.symbolOptions = 1;
  r->hooks.host = &served;
  r->hooks.drawMapSymbol = RecordSymbol;
  ASSERT_TRUE(m.Draw(o, &err)) << err;
  const map_render::Image drawn = m.Pixels();

  // The seams were asked for the cells the drawing listed.
  EXPECT_FALSE(served.trafficCells.empty());
  EXPECT_FALSE(served.overlayCells.empty());
  EXPECT_FALSE(served.symbolCells.empty());
  int32_t x, y;
  ASSERT_TRUE(m.PixelOf(lat + 0.0005, lon, &x, &y));
  EXPECT_TRUE(Near(drawn.At(x, y), 0xF5, 0xA6, 0x23)) << "traffic of condition 0 (class 10013) at " << x << "," << y;
  EXPECT_FALSE(Near(plain.At(x, y), 0xF5, 0xA6, 0x23));
  ASSERT_TRUE(m.PixelOf(lat - 0.0009, lon - 0.0011, &x, &y));
  EXPECT_TRUE(Near(drawn.At(x, y), 0, 0, 255)) << "overlay area at " << x << "," << y;
  ASSERT_TRUE(m.PixelOf(lat - 0.0009, lon + 0.0011, &x, &y));
  EXPECT_TRUE(Near(drawn.At(x, y), 255, 0, 255)) << "overlay line at " << x << "," << y;
  // Away from them the frame is the plain map.
  ASSERT_TRUE(m.PixelOf(lat + 0.0015, lon + 0.0015, &x, &y));
  EXPECT_EQ(std::memcmp(drawn.At(x, y), plain.At(x, y), 3), 0);
  // One symbol request, at the symbol's pixel, with the record's id, byte and class.
  ASSERT_EQ(served.requests.size(), 1u);
  const TmqMapSymbolRequest& q = served.requests[0];
  ASSERT_TRUE(m.PixelOf(served.symbol.y / kUnits, served.symbol.x / kUnits, &x, &y));
  EXPECT_NEAR(q.x, x, 1);
  EXPECT_NEAR(q.y, y, 1);
  EXPECT_EQ(q.symbolId, 777);
  EXPECT_EQ(q.rotation, -3);
  EXPECT_EQ(q.spare, 4242);
  EXPECT_EQ(q.flags, 1u | 1u << 3 | 22u << 6);

  // Option bit 0 clear: the symbol layer lists its cells but offers nothing.
  served.requests.clear();
  s.symbolOptions = 2;
  ASSERT_TRUE(m.Draw(o, &err)) << err;
  EXPECT_TRUE(served.requests.empty());
  EXPECT_EQ(r->windows[m.window()].workArea == nullptr ? 0 : r->windows[m.window()].workArea->refCount, 0)
      << "every layer gives the work area back";
  s.traffic = nullptr;
  s.overlay = nullptr;
  s.symbolOptions = 0;
  s.openLayerCell = nullptr;
  s.closeLayerCell = nullptr;
  r->hooks.drawMapSymbol = nullptr;
  g_served = nullptr;
  fs::remove_all(dir);
}

// In the tilted view an overlay area reaching behind the camera is cut at the near
// edge of the ground: the part in front of the camera fills the lower window.
TEST(FrameLayers, OverlayAreasAreCutAtTheNearEdgeInTheTiltedView) {
  if (!HaveStyle()) GTEST_SKIP() << "no style files";
  const std::string dir = ScratchDir("frame_cut");
  mapc::SketchMap sketch;
  std::string err;
  ASSERT_TRUE(mapc::compile_sketch(kOneRoad, dir, sketch, err)) << err;
  const map_render::Options o = OneRoadView(dir, sketch, 0.01, 5000, 40);
  map_render::MapRenderer m;
  ASSERT_TRUE(m.Open(o, &err)) << err;
  // A band from 0.2 degrees south of the view (far behind the camera) to just
  // north of its centre, a few hundred metres wide.
  const double lat = o.lat, lon = o.lon;
  Served served;
  served.overlay = OverlayBlock({{kOverlayArea, 1,
                                  {{U(lon - 0.002), U(lat - 0.2)}, {U(lon + 0.002), U(lat - 0.2)},
                                   {U(lon + 0.002), U(lat + 0.0005)}, {U(lon - 0.002), U(lat + 0.0005)}}}});
  auto* r = static_cast<TmqTileRenderer*>(m.renderer());
  TmqMapDrawSettings& s = *r->mapDraw;
  TmqOverlayContext overlayCtx;
  overlayCtx.areaStyleHook = AreaStyle;
  s.host = &served;
  s.openLayerCell = OpenLayerCell;
  s.closeLayerCell = CloseLayerCell;
  s.overlay = &overlayCtx;
  ASSERT_TRUE(m.Draw(o, &err)) << err;
  const map_render::Image img = m.Pixels();
  EXPECT_FALSE(served.overlayCells.empty());
  EXPECT_TRUE(Near(img.At(o.width / 2, o.height - 2), 0, 0, 255)) << "the band fills the near ground";
  EXPECT_FALSE(Near(img.At(o.width / 2, 2), 0, 0, 255)) << "the band ends before the horizon";
  EXPECT_FALSE(Near(img.At(4, o.height - 2), 0, 0, 255)) << "the band is narrower than the near edge";
  s.overlay = nullptr;
  s.openLayerCell = nullptr;
  s.closeLayerCell = nullptr;
  fs::remove_all(dir);
}

// Traffic in the tilted view is stroked on the ground: a north-south line ahead of
// the camera narrows towards the horizon.
TEST(FrameLayers, TrafficNarrowsWithDistanceInTheTiltedView) {
  if (!HaveStyle()) GTEST_SKIP() << "no style files";
  const std::string dir = ScratchDir("frame_tilt");
  mapc::SketchMap sketch;
  std::string err;
  ASSERT_TRUE(mapc::compile_sketch(kOneRoad, dir, sketch, err)) << err;
  const map_render::Options o = OneRoadView(dir, sketch, 0.01, 5000, 40);
  map_render::MapRenderer m;
  ASSERT_TRUE(m.Open(o, &err)) << err;
  const double lat = o.lat, lon = o.lon;
  Served served;
  g_served = &served;
  served.line = TrafficLineBlock({{U(lon), U(lat - 0.002)}, {U(lon), U(lat + 0.03)}});
  served.cls = TrafficClassBlock();
  auto* r = static_cast<TmqTileRenderer*>(m.renderer());
  TestTraffic traffic;
  ASSERT_EQ(InitTestTraffic(r, &traffic), 0);
  r->mapDraw->traffic = &traffic.context;
  ASSERT_TRUE(m.Draw(o, &err)) << err;
  const map_render::Image img = m.Pixels();
  auto widthAt = [&](int32_t row) {
    int n = 0;
    for (int32_t x = 0; x < img.width; ++x) n += Near(img.At(x, row), 0xF5, 0xA6, 0x23) ? 1 : 0;
    return n;
  };
  const int near = widthAt(img.height * 7 / 8), middle = widthAt(img.height / 2), far = widthAt(img.height / 4);
  EXPECT_GT(near, middle);
  EXPECT_GT(middle, far);
  EXPECT_GT(far, 0) << "the line reaches towards the horizon";
  r->mapDraw->traffic = nullptr;
  g_served = nullptr;
  fs::remove_all(dir);
}

}  // namespace
