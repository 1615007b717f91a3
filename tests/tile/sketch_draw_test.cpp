// Pass rules of the map drawing on small drawn maps: one-way arrows follow the
// road's one-way code and the display switch, line records of more than 2002
// points are refused while 2002 points are drawn, the background marks its
// pixels, and in depth mode a raised road is drawn over the ground.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/routes.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "mapc/dataset_writer.h"
#include "mapc/sketch_map.h"
#include "render/map_render.h"
#include "tile/tile.h"
#include "util/polyline.h"

namespace fs = std::filesystem;

namespace {

constexpr double kUnits = 3600000.0;

std::string Scratch(const std::string& tag) {
  const std::string dir = std::string(NAVI_TEST_BINARY_DIR) + "/draw_tmp/" + tag + "_" + std::to_string(::getpid());
  fs::remove_all(dir);
  return dir;
}

bool HaveStyle() { return fs::exists(std::string(NAVI_DEVICE_DATA_DIR) + "/quelvardnavisymbol.dll"); }

// Two long trunk roads side by side, the upper one one-way along A to B. At
// 1:100,000 the display records carry the one-way code and the pen is wide enough
// for arrows.
const char kTwoRoads[] = R"(
origin 114.10 22.40
scale 200 400
map:
A--------------------------------------B


C--------------------------------------D
roads:
A-B class=trunk oneway=yes
C-D class=trunk
)";

// Pixels along the road between its ends (in the middle 80%) that differ between two images.
int DifferingAlong(const map_render::MapRenderer& m, const map_render::Image& a, const map_render::Image& b,
                   const mapc::MapPoint& from, const mapc::MapPoint& to) {
  int32_t x0, y0, x1, y1;
  m.PixelOf(from.y / kUnits, from.x / kUnits, &x0, &y0);
  m.PixelOf(to.y / kUnits, to.x / kUnits, &x1, &y1);
  int n = 0;
  for (int32_t x = x0 + (x1 - x0) / 10; x < x1 - (x1 - x0) / 10; ++x)
    for (int32_t y = y0 - 6; y <= y0 + 6; ++y) {
      if (x < 0 || y < 0 || x >= a.width || y >= a.height) continue;
      const uint8_t *p = a.At(x, y), *q = b.At(x, y);
      n += (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) ? 1 : 0;
    }
  return n;
}

TEST(SketchDraw, OneWayArrowsFollowTheRoadAndTheSwitch) {
  if (!HaveStyle()) GTEST_SKIP() << "no style files";
  const std::string dir = Scratch("oneway");
  mapc::SketchMap sketch;
  std::string err;
  ASSERT_TRUE(mapc::compile_sketch(kTwoRoads, dir, sketch, err)) << err;
  const mapc::MapPoint a = sketch.nodes.at('A'), b = sketch.nodes.at('B');
  const mapc::MapPoint c = sketch.nodes.at('C'), d = sketch.nodes.at('D');
  map_render::Options o;
  o.dataDir = dir;
  o.styleDir = NAVI_DEVICE_DATA_DIR;
  o.lat = (a.y + c.y) / 2.0 / kUnits;
  o.lon = (a.x + b.x) / 2.0 / kUnits;
  o.scale = 100000;
  map_render::MapRenderer m;
  ASSERT_TRUE(m.Open(o, &err)) << err;
  ASSERT_TRUE(m.Draw(o, &err)) << err;
  const map_render::Image plain = m.Pixels();
  o.arrows = true;
  ASSERT_TRUE(m.Draw(o, &err)) << err;
  const map_render::Image arrows = m.Pixels();
  EXPECT_GT(DifferingAlong(m, plain, arrows, a, b), 20) << "the one-way road gets arrows";
  EXPECT_EQ(DifferingAlong(m, plain, arrows, c, d), 0) << "the two-way road gets none";
  fs::remove_all(dir);
}

// A zigzag line of n points around (x, y), 8 map units a step.
mapc::Line Zigzag(int n, int32_t x, int32_t y, int cls) {
  mapc::Line line;
  line.display_class = cls;
  for (int i = 0; i < n; ++i) line.points.push_back({x + 8 * i, y + ((i % 2) ? 60 : 0)});
  return line;
}

// A line of 2002 points is drawn. A record claiming more points than that (the
// compiler never writes one; a damaged cell may) is refused before its points are
// read, and one of 0 points is refused too.
TEST(SketchDraw, LineRecordsOfMoreThan2002PointsAreRefused) {
  if (!HaveStyle()) GTEST_SKIP() << "no style files";
  const std::string dir = Scratch("long_lines");
  mapc::MapModel model;
  model.version = "LONGLINES";
  const int32_t x = static_cast<int32_t>(114.20 * kUnits), y = static_cast<int32_t>(22.40 * kUnits);
  model.lines.push_back(Zigzag(2002, x, y, 201));
  mapc::WriteOptions opt;
  mapc::CompileStats cs;
  std::string err;
  ASSERT_TRUE(mapc::compile_model(model, dir, opt, cs, err)) << err;
  map_render::Options o;
  o.dataDir = dir;
  o.styleDir = NAVI_DEVICE_DATA_DIR;
  o.lat = y / kUnits;
  o.lon = (x + 8000) / kUnits;
  o.scale = 5000;
  map_render::MapRenderer m;
  ASSERT_TRUE(m.Open(o, &err)) << err;
  ASSERT_TRUE(m.Draw(o, &err)) << err;
  auto* r = static_cast<TmqTileRenderer*>(m.renderer());
  const int w = m.window();
  ASSERT_EQ(tmq_tile_AcquireWorkArea(r, w), 1);
  int32_t* out = r->windows[w].workArea->screenPoints;
  std::vector<int32_t> cells(64);
  int count = static_cast<int>(cells.size());
  tmq_dal_list_cells(0, 2, x - 100, y - 100, x + 17000, y + 100, &count, cells.data(), 1);
  bool found = false;
  for (int i = 0; i < count && !found; ++i) {
    TmqDalCell cell;
    if (tmq_tile_OpenCellLayer(cells[i], 0, &cell) != 0) continue;
    for (int g = 0; g < cell.group_count && !found; ++g) {
      if (tmq_dal_select_group(g, &cell) != 0 || cell.group.type != 2) continue;
      while (!found && tmq_dal_next_record(&cell) != nullptr) {
        const ByteSpan rec = tmq_tile_CurrentRecord(&cell);
        if ((rec.u32(shape_record::kCountWord) & 0xFFFF) != 2002) continue;
        found = true;
        EXPECT_EQ(tmq_tile_DrawLineFeature(r, w, &cell, r->windows[w].view, nullptr, out), 0);
        // The same cell with the record's count word damaged.
        std::vector<uint8_t> block(cell.data, cell.data + cell.size);
        TmqDalCell damaged = cell;
        damaged.data = block.data();
        damaged.group.record = block.data() + (cell.group.record - cell.data);
        uint8_t* word = const_cast<uint8_t*>(damaged.group.record) + shape_record::kCountWord;
        wr_u32(word, (rd_u32(word) & 0xFFFF0000u) | 2003);
        EXPECT_EQ(tmq_tile_DrawLineFeature(r, w, &damaged, r->windows[w].view, nullptr, out), kDrawTooManyPoints);
        wr_u32(word, (rd_u32(word) & 0xFFFF0000u) | 60000);
        EXPECT_EQ(tmq_tile_DrawLineFeature(r, w, &damaged, r->windows[w].view, nullptr, out), kDrawTooManyPoints);
        wr_u32(word, rd_u32(word) & 0xFFFF0000u);
        EXPECT_EQ(tmq_tile_DrawLineFeature(r, w, &damaged, r->windows[w].view, nullptr, out), -1);
      }
    }
    tmq_dal_free_cell(&cell);
  }
  tmq_tile_ReleaseWorkArea(r, w);
  EXPECT_TRUE(found) << "the compiled set keeps the 2002-point line whole";
  fs::remove_all(dir);
}

// The background takes the colour of the background class's style with the mark
// bits of background pixels forced: pure black in a 16-bit window becomes 0x0001.
TEST(SketchDraw, BackgroundMarksItsPixels) {
  if (!HaveStyle()) GTEST_SKIP() << "no style files";
  const std::string dir = Scratch("background");
  mapc::SketchMap sketch;
  std::string err;
  ASSERT_TRUE(mapc::compile_sketch(kTwoRoads, dir, sketch, err)) << err;
  map_render::Options o;
  o.dataDir = dir;
  o.styleDir = NAVI_DEVICE_DATA_DIR;
  o.lat = sketch.nodes.at('A').y / kUnits;
  o.lon = sketch.nodes.at('A').x / kUnits;
  map_render::MapRenderer m;
  ASSERT_TRUE(m.Open(o, &err)) << err;
  ASSERT_TRUE(m.Draw(o, &err)) << err;
  auto* r = static_cast<TmqTileRenderer*>(m.renderer());
  const TmqFillStyle* land = tmq_tile_FindClassStyle(r->style, 0);
  ASSERT_NE(land, nullptr);
  r->style->dayColours[land->colour] = 0xFF000000u;
  const int w = m.window();
  EXPECT_EQ(tmq_tile_FillWindowBackground(r, r->windows[w].view, w), 0);
  EXPECT_EQ(r->mapDraw->backgroundPixel[w], 0x0001u);
  const uint8_t* p = r->windows[w].pixelBuffer;
  EXPECT_EQ(p[0] | p[1] << 8, 0x0001);
  r->display.mapFlags |= 1u << 10;  // background switched off: the window keeps its pixels
  r->style->dayColours[land->colour] = 0xFFFFFFFFu;
  EXPECT_EQ(tmq_tile_FillWindowBackground(r, r->windows[w].view, w), 0);
  EXPECT_EQ(p[0] | p[1] << 8, 0x0001);
  fs::remove_all(dir);
}

// Two roads of different classes crossing at X. The host's level hook raises one
// record; in depth mode it is drawn over the other road at the crossing,
// whichever road it belongs to.
const char kCrossing[] = R"(
origin 114.10 22.40
scale 10 20
map:
     C
     |
     |
     |
A----X----B
     |
     |
     |
     D
roads:
A-X-B class=primary
C-X-D class=secondary
)";

struct LevelHookState {
  std::vector<int32_t> seen;  // record values asked about, in order
  int32_t raised = -1;        // the record value the hook raises
};
LevelHookState g_levels;

int RaiseOneRoad(void*, int32_t, int32_t record, int8_t* start, int8_t* end, int8_t*) {
  if (std::find(g_levels.seen.begin(), g_levels.seen.end(), record) == g_levels.seen.end())
    g_levels.seen.push_back(record);
  *start = *end = record == g_levels.raised ? 1 : 0;
  return 0;
}

bool SameRgb(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

TEST(SketchDraw, DepthModeDrawsTheRaisedRoadOverTheGround) {
  if (!HaveStyle()) GTEST_SKIP() << "no style files";
  const std::string dir = Scratch("crossing");
  mapc::SketchMap sketch;
  std::string err;
  ASSERT_TRUE(mapc::compile_sketch(kCrossing, dir, sketch, err)) << err;
  map_render::Options o;
  o.dataDir = dir;
  o.styleDir = NAVI_DEVICE_DATA_DIR;
  const mapc::MapPoint x = sketch.nodes.at('X');
  o.lat = x.y / kUnits;
  o.lon = x.x / kUnits;
  o.scale = 5000;  // fine enough for depth passes in the flat view
  map_render::MapRenderer m;
  ASSERT_TRUE(m.Open(o, &err)) << err;
  auto* r = static_cast<TmqTileRenderer*>(m.renderer());
  r->mapDraw->roadLevelHook = &RaiseOneRoad;
  g_levels = LevelHookState{};
  ASSERT_TRUE(m.Draw(o, &err)) << err;
  ASSERT_EQ(g_levels.seen.size(), 4u) << "each road is cut at the junction into two records";
  // Centre pixels of each road away from the crossing, and the crossing itself.
  auto pixel = [&](const map_render::Image& img, char node, double share) {
    const mapc::MapPoint p = sketch.nodes.at(node);
    int32_t px, py;
    m.PixelOf((x.y + (p.y - x.y) * share) / kUnits, (x.x + (p.x - x.x) * share) / kUnits, &px, &py);
    return img.At(px, py);
  };
  std::vector<int> over;  // per raised record: 0 the primary road shows at X, 1 the secondary
  for (int32_t raised : std::vector<int32_t>(g_levels.seen)) {
    g_levels.raised = raised;
    ASSERT_TRUE(m.Draw(o, &err)) << err;
    const map_render::Image img = m.Pixels();
    const uint8_t* primary = pixel(img, 'A', 0.5);
    const uint8_t* secondary = pixel(img, 'C', 0.5);
    ASSERT_FALSE(SameRgb(primary, secondary)) << "the two classes draw in different colours";
    const uint8_t* crossing = pixel(img, 'A', 0.0);
    ASSERT_TRUE(SameRgb(crossing, primary) || SameRgb(crossing, secondary));
    over.push_back(SameRgb(crossing, primary) ? 0 : 1);
  }
  // Each half of a road shows at the crossing when it is the raised one, over the
  // other road, whichever of the two classes it has.
  EXPECT_EQ(std::count(over.begin(), over.end(), 0), 2);
  EXPECT_EQ(std::count(over.begin(), over.end(), 1), 2);
  fs::remove_all(dir);
}

// A long north-south trunk road seen from the south in the tilted view: its width
// on screen shrinks row by row towards the horizon and stays that of a road.
const char kLongTrunk[] = R"(
origin 114.10 22.40
scale 100 100
map:
A
|
|
|
|
|
|
|
|
|
|
|
|
|
|
|
|
|
|
|
B
roads:
A-B class=trunk
)";

// Pixels of the row that differ from the frame's background.
int RoadWidthAt(const map_render::Image& img, int32_t row, const uint8_t* background) {
  int n = 0;
  for (int32_t x = 0; x < img.width; ++x) {
    const uint8_t* p = img.At(x, row);
    n += (std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) + std::abs(p[2] - background[2]) > 24);
  }
  return n;
}

TEST(SketchDraw, PerspectiveRoadsNarrowTowardsTheHorizon) {
  if (!HaveStyle()) GTEST_SKIP() << "no style files";
  const std::string dir = Scratch("perspective");
  mapc::SketchMap sketch;
  std::string err;
  ASSERT_TRUE(mapc::compile_sketch(kLongTrunk, dir, sketch, err)) << err;
  const mapc::MapPoint a = sketch.nodes.at('A'), b = sketch.nodes.at('B');
  map_render::Options o;
  o.dataDir = dir;
  o.styleDir = NAVI_DEVICE_DATA_DIR;
  o.lat = (a.y + b.y) / 2.0 / kUnits;
  o.lon = a.x / kUnits;
  o.scale = 5000;
  o.width = 400;
  o.height = 240;
  o.depth = 32;
  o.pitch = 40;
  map_render::MapRenderer m;
  ASSERT_TRUE(m.Open(o, &err)) << err;
  ASSERT_TRUE(m.Draw(o, &err)) << err;
  const map_render::Image img = m.Pixels();
  const uint8_t* background = img.At(10, img.height - 1);
  const int bottom = RoadWidthAt(img, img.height - 2, background);
  const int middle = RoadWidthAt(img, img.height / 2, background);
  const int upper = RoadWidthAt(img, img.height / 4, background);
  EXPECT_GT(bottom, middle);
  EXPECT_GT(middle, upper);
  EXPECT_GT(upper, 0) << "the road reaches towards the horizon";
  // A trunk is a few metres wide: at 1:5,000 it stays within a tenth of the window
  // at the bottom row (rule widths read as pixels made it near 60 pixels there).
  EXPECT_GE(middle, 8);
  EXPECT_LE(middle, 24);
  EXPECT_LE(bottom, img.width / 10);
  fs::remove_all(dir);
}

int LevelOf(int32_t cell) {
  int32_t x0, y0, x1, y1;
  return tmq_dal_cell_rect(cell, &x0, &y0, &x1, &y1);
}

// The long trunk compiled into a scratch folder and drawn as a tilted view
// around its start with the options given (scale, pitch, turn, size).
struct TiltedTrunk {
  std::string dir;
  mapc::SketchMap sketch;
  map_render::MapRenderer m;
  map_render::Options o;  // as drawn, with the data and style folders
  TmqTileRenderer* r = nullptr;
  const TmqTileView* v = nullptr;

  // Empty when drawn, else what failed.
  std::string Draw(const std::string& tag, const map_render::Options& view) {
    o = view;
    dir = Scratch(tag);
    std::string err;
    if (!mapc::compile_sketch(kLongTrunk, dir, sketch, err)) return err;
    o.dataDir = dir;
    o.styleDir = NAVI_DEVICE_DATA_DIR;
    o.lat = sketch.nodes.at('A').y / kUnits;
    o.lon = sketch.nodes.at('A').x / kUnits;
    if (!m.Open(o, &err) || !m.Draw(o, &err)) return err;
    r = static_cast<TmqTileRenderer*>(m.renderer());
    v = r->windows[m.window()].view;
    return v->Kind() == kViewKindPerspective ? "" : "not a perspective view";
  }
};

// Cells of a tilted, turned view are those under its ground quadrilateral: every
// listed cell's rectangle reaches the quadrilateral, and cells of the box around
// it that it does not reach are left out. Traffic cells lie the traffic
// settings' level offset below the map's level.
TEST(SketchDraw, PerspectiveViewsListTheCellsUnderTheirGround) {
  if (!HaveStyle()) GTEST_SKIP() << "no style files";
  TiltedTrunk t;
  map_render::Options o;
  o.scale = 5000;
  o.pitch = 70;
  o.rotation = 45;
  ASSERT_EQ(t.Draw("ground_cells", o), "");
  o = t.o;
  std::string err;
  map_render::MapRenderer& m = t.m;
  TmqTileRenderer* r = t.r;
  const TmqTileView* v = t.v;
  const std::string& dir = t.dir;
  std::vector<int32_t> cells(kWorkCellCount);
  int32_t count = kWorkCellCount;
  r->mapDraw->levelFlags |= 2;  // the finest level: cells small beside the ground
  ASSERT_EQ(tmq_tile_ListViewCells(r, kCellKindOverlay, v, cells.data(), &count), 0);
  r->mapDraw->levelFlags &= ~2u;
  ASSERT_GT(count, 0);
  TmqMapPoint quad[5];
  int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
  for (int i = 0; i < 5; ++i) {
    quad[i] = {v->groundQuad[i].x, v->groundQuad[i].y};
    minX = std::min(minX, quad[i].x), maxX = std::max(maxX, quad[i].x);
    minY = std::min(minY, quad[i].y), maxY = std::max(maxY, quad[i].y);
  }
  // Whether a cell rectangle reaches the quadrilateral, sampled on a fine grid.
  auto reaches = [&](int32_t id) {
    int32_t x0, y0, x1, y1;
    if (tmq_dal_cell_rect(id, &x0, &y0, &x1, &y1) < 0) return false;
    for (int i = 0; i <= 16; ++i)
      for (int j = 0; j <= 16; ++j) {
        const int32_t x = x0 + static_cast<int32_t>((int64_t{x1} - x0) * i / 16);
        const int32_t y = y0 + static_cast<int32_t>((int64_t{y1} - y0) * j / 16);
        if (tmq_geo_PointInPolygon(x, y, 5, quad)) return true;
      }
    for (const TmqMapPoint& q : quad)
      if (q.x >= x0 && q.x <= x1 && q.y >= y0 && q.y <= y1) return true;
    return false;
  };
  for (int32_t i = 0; i < count; ++i) EXPECT_TRUE(reaches(cells[i])) << cells[i];
  int32_t boxCount = kWorkCellCount;
  std::vector<int32_t> box(kWorkCellCount);
  const int level = LevelOf(cells[0]);
  ASSERT_GE(tmq_dal_list_cells_in_rect(3, level, minX, minY, maxX, maxY, &boxCount, box.data()), 0);
  EXPECT_LT(count, boxCount) << "the turned quadrilateral leaves corner cells of its box out";

  // Traffic cells one level below the map's.
  TmqTrafficSettings traffic;
  ASSERT_EQ(tmq_tile_InitTrafficSettings(r, &traffic), 0);
  ASSERT_EQ(tmq_tile_SetTrafficSetting(&traffic, kTrafficSetLevelOffset, 1), 0);
  TmqTrafficContext ctx;
  ctx.settings = &traffic;
  r->mapDraw->traffic = &ctx;
  o.pitch = 0;
  o.rotation = 0;
  o.scale = 200000;
  ASSERT_TRUE(m.Draw(o, &err)) << err;
  count = kWorkCellCount;
  ASSERT_EQ(tmq_tile_ListViewCells(r, kCellKindTraffic, v, cells.data(), &count), 0);
  ASSERT_GT(count, 0);
  const int mapLevel = tmq_dal_scale_to_level(200000, nullptr);
  EXPECT_EQ(LevelOf(cells[0]), mapLevel - 1);
  r->mapDraw->traffic = nullptr;
  fs::remove_all(dir);
}

// A tilted view's ground spans several fine grid cells, but the compiled data
// hold the detail of the area in the one level-2 cell that covers them, and the
// data engine answers every fine cell with it. Each data kind lists that cell
// once, as the flat view lists it, so each pass opens and draws its data once.
TEST(SketchDraw, ATiltedViewListsTheCellThatServesItsFineCellsOnce) {
  if (!HaveStyle()) GTEST_SKIP() << "no style files";
  TiltedTrunk t;
  map_render::Options o;
  o.scale = 10000;
  o.width = 800;
  o.height = 480;
  o.pitch = 60;
  ASSERT_EQ(t.Draw("serving_cell", o), "");
  TmqTileRenderer* r = t.r;
  const TmqTileView* v = t.v;
  const mapc::SketchMap& sketch = t.sketch;
  TmqMapPoint quad[5];
  for (int i = 0; i < 5; ++i) quad[i] = {v->groundQuad[i].x, v->groundQuad[i].y};
  std::vector<int32_t> cells(kWorkCellCount);
  // The cell a flat view lists around the start of the road.
  const int32_t ax = static_cast<int32_t>(sketch.nodes.at('A').x), ay = static_cast<int32_t>(sketch.nodes.at('A').y);
  int32_t flatCells[8];
  int flat = 8;
  ASSERT_GE(tmq_dal_list_cells(kCellKindRoads, 1, ax - 500, ay - 500, ax + 500, ay + 500, &flat, flatCells, 1), 0);
  ASSERT_EQ(flat, 1);
  {
    const int kind = kCellKindRoads;
    int32_t count = kWorkCellCount;
    ASSERT_EQ(tmq_tile_ListViewCells(r, kind, v, cells.data(), &count), 0);
    ASSERT_GE(count, 1);
    const int level = LevelOf(cells[0]);
    EXPECT_EQ(level, 2) << "the level-2 cell holds the detail";
    // The fixture's ground does reach several fine cells.
    EXPECT_GT(tmq_hc_CellsInPolygon(kind, 1, 5, quad, nullptr, nullptr), 1);
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(std::count(cells.begin(), cells.begin() + count, cells[i]), 1) << cells[i];
      // Each listed cell is the one whose data the pass reads.
      TmqDalCell cell;
      ASSERT_EQ(tmq_tile_OpenCellLayer(cells[i], 2, &cell), 0);
      EXPECT_EQ(cell.cell_id, cells[i]);
      tmq_dal_free_cell(&cell);
    }
    EXPECT_EQ(count, 1) << "one level-2 cell covers the sketch";
    EXPECT_EQ(cells[0], flatCells[0]);
  }
  fs::remove_all(t.dir);
}

}  // namespace
