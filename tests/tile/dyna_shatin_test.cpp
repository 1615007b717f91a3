// The label lists built from Sha Tin compiled from OpenStreetMap: POI labels of
// the POI layer and of the caller's POIs, road names and shields of 2-D and GL
// windows, and the drawing of what was built.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dal/data_path/cell_fetch.h"
#include "dal/engine_test_util.h"
#include "dyna_fixture.h"
#include "mapc/dataset_writer.h"
#include "mapc/map_grid.h"
#include "mapc/osm_reader.h"
#include "support/shared_data.h"
#include "tile/draw/draw.h"
#include "tile/draw/draw_settings.h"
#include "util/polyline.h"

namespace fs = std::filesystem;

namespace {

using dyna_fixture::GlRig;

// Built once for the whole suite. The model stays in memory as the reference the labels are
// checked against, while dir holds the same data compiled for the engine.
struct Compiled {
  mapc::MapModel model;
  std::string dir;
  std::vector<std::u16string> names;  // every name a label may show
  mapc::MapPoint centre;              // the middle POI
};

// Every class is labelled with the fixture's style (no class icon needed).
int32_t PlainClass(void*, int32_t) { return 2201; }

// The costly compile runs once in SetUpTestSuite and the tests share the result through c_, which
// they only read. Each test first requires the shared data and then checks c_, since c_ stays null
// when the data is absent.
class DynaShaTin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!navi_test::shared_data_present("osm/shatin.osm.bz2")) return;
    c_ = new Compiled;
    // The process id keeps test processes that run at the same time out of each other's directory.
    c_->dir = (fs::temp_directory_path() / ("dyna_shatin_" + std::to_string(::getpid()))).string();
    fs::remove_all(c_->dir);
    std::string err;
    mapc::OsmReadStats st;
    ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), c_->model, st, err)) << err;
    mapc::WriteOptions opt;
    mapc::CompileStats cs;
    ASSERT_TRUE(mapc::compile_model(c_->model, c_->dir, opt, cs, err)) << err;
    for (const mapc::Poi& p : c_->model.pois)
      for (const std::u16string* n : {&p.name, &p.name_zh, &p.name_en})
        if (!n->empty()) c_->names.push_back(*n);
    for (const mapc::Road& r : c_->model.roads)
      for (const std::u16string* n : {&r.name, &r.name_zh, &r.name_en, &r.route_no})
        if (!n->empty()) c_->names.push_back(*n);
    std::vector<mapc::MapPoint> named;
    for (const mapc::Poi& p : c_->model.pois)
      if (!p.name.empty()) named.push_back(p.pos);
    ASSERT_FALSE(named.empty());
    // Sorting by x alone and taking the middle element gives a real POI with about as many named
    // ones to its west as to its east; with 5 of them it is index 2. A window centred there has
    // labels to place.
    std::sort(named.begin(), named.end(), [](const mapc::MapPoint& a, const mapc::MapPoint& b) { return a.x < b.x; });
    c_->centre = named[named.size() / 2];
  }
  // This also runs when the set-up returned early, so c_ may be null and its dir must not be read
  // then.
  static void TearDownTestSuite() {
    if (c_ != nullptr) fs::remove_all(c_->dir);
    delete c_;
    c_ = nullptr;
  }
  // A text a label may show: the start of a name of the data.
  static bool FromData(const char16_t* text) {
    const std::u16string t(text);
    // An empty text would match the start of every name, so it is refused first.
    if (t.empty()) return false;
    for (const std::u16string& n : c_->names)
      if (n.compare(0, t.size(), t) == 0) return true;
    return false;
  }
  // The hook is written through mapDraw, so the drawing state has to be initialised first. Tests
  // that install further mapDraw hooks do that after this call for the same reason.
  static void Prepare(GlRig& rig) {
    ASSERT_EQ(tmq_tile_InitMapDrawing(rig.r.get()), 0);
    rig.r->mapDraw->classMapHook = PlainClass;
  }
  static Compiled* c_;
};

Compiled* DynaShaTin::c_ = nullptr;

// Bounds are ordered least x, least y, greatest x, greatest y, and a point on any edge counts as
// inside.
bool InGroundBounds(const TmqGlView& g, int32_t x, int32_t y) {
  return x >= g.bounds[0] && x <= g.bounds[2] && y >= g.bounds[1] && y <= g.bounds[3];
}

bool Overlap(const TmqDynaBox& a, const TmqDynaBox& b) { return tmq_tile_DynaBoxesOverlap(a, b); }

// Records of a list never overlap one another (builders that only place, never replace).
void ExpectApart(const TmqDynaTextLists& d, int list) {
  // Starting j at i + 1 takes each pair once and never compares a record with itself; 4 records
  // give 6 checks.
  for (int i = 0; i < d.counts[list]; ++i)
    for (int j = i + 1; j < d.counts[list]; ++j)
      EXPECT_FALSE(Overlap(d.records[list][i].box, d.records[list][j].box)) << list << ": " << i << " " << j;
}

// Three windows with the same centre take the same cells: one unrestricted, one limited to a
// corridor and one with its label switch off. The first serves as the yardstick for the corridor's
// count.
TEST_F(DynaShaTin, PoiLayerCellsBecomePoiLabelsOfTheGlWindow) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  ASSERT_NE(c_, nullptr);
  engine_test::Engine engine(c_->dir, 32 << 20);
  GlRig rig(10000, c_->centre.x, c_->centre.y);
  Prepare(rig);
  // Many POIs share a cell, and the set makes sure each cell is offered once. Both levels are
  // collected, so a POI reached twice would show up in the anchor check below.
  std::set<int64_t> cells;
  for (const mapc::Poi& p : c_->model.pois)
    for (int level : {1, 2})
      cells.insert(mapc::cell_id(level, mapc::cell_column(level, p.pos.x), mapc::cell_row(level, p.pos.y)));
  // A width of -1 with no line and 0 points means no corridor, so every POI of the cell is a
  // candidate.
  for (int64_t id : cells) tmq_gl_AddWindowPoiLabels(rig.r.get(), static_cast<int32_t>(id), -1, nullptr, 0, 0);
  const TmqDynaTextLists& d = rig.d();
  ASSERT_GT(d.counts[kDynaPoiList], 5) << "too few POI labels at the town centre";
  ASSERT_LE(d.counts[kDynaPoiList], kDynaListCapacity);
  std::set<std::pair<int32_t, int32_t>> anchors;
  for (int i = 0; i < d.counts[kDynaPoiList]; ++i) {
    const TmqDynaText& t = d.records[kDynaPoiList][i];
    // Unnamed POIs of the layer are labelled by their class icon alone.
    EXPECT_TRUE(t.text[0] == 0 || FromData(t.text)) << mapc::utf16_to_utf8(t.text);
    EXPECT_EQ(t.Kinds(), kDynaPoi);
    EXPECT_TRUE(anchors.insert({t.anchorX, t.anchorY}).second) << "two labels of one POI";
    float sx = 0, sy = 0, depth = 0;
    ASSERT_EQ(tmq_gl_MapToScreen(t.anchorX, t.anchorY, 0, &sx, &sy, &depth, &rig.gl), 0);
    // The expected place is projected afresh from the record's own anchor. One pixel of slack
    // covers the halving of the box and the cast of sx, which both cut off fractions.
    EXPECT_NEAR((t.box.left + t.box.right) / 2, static_cast<int32_t>(sx), 1);
    EXPECT_GE(sx, 0);
    EXPECT_LT(sx, dyna_fixture::kWidth);
  }
  // A corridor along a line through the centre keeps only the POIs near it.
  GlRig near(10000, c_->centre.x, c_->centre.y);
  Prepare(near);
  const TmqMapPoint line[2] = {{c_->centre.x - 20000, c_->centre.y}, {c_->centre.x + 20000, c_->centre.y}};
  const int32_t width = 30;  // metres
  for (int64_t id : cells) tmq_gl_AddWindowPoiLabels(near.r.get(), static_cast<int32_t>(id), width, line, 2, 0);
  // Strictly fewer labels are required, because an ignored corridor would give the same count as
  // the first window.
  EXPECT_LT(near.d().counts[kDynaPoiList], d.counts[kDynaPoiList]);
  // Anchors and distances are in map units, so the width in metres is divided by the metres of one
  // unit; with a unitX of 0.5 a width of 30 would reach 60 units.
  const int32_t reach = static_cast<int32_t>(width / near.gl.unitX);
  for (int i = 0; i < near.d().counts[kDynaPoiList]; ++i) {
    const TmqDynaText& t = near.d().records[kDynaPoiList][i];
    EXPECT_LE(tmq_geo_PointPolylineDistance(t.anchorX, t.anchorY, 0, line, 2), reach);
  }
  // The POI-label switch of the window off: nothing.
  GlRig off(10000, c_->centre.x, c_->centre.y);
  Prepare(off);
  off.d().labelSwitches[0] = 0;
  for (int64_t id : cells) tmq_gl_AddWindowPoiLabels(off.r.get(), static_cast<int32_t>(id), -1, nullptr, 0, 0);
  EXPECT_EQ(off.d().counts[kDynaPoiList], 0);
}

// With a POI-label mode other than 0 the window's POIs come from the label
// layer: the point records of its label groups (the records of road names and
// shields are left to the road labels), with their names from the cell's texts.
TEST_F(DynaShaTin, LabelLayerPointRecordsBecomePoiLabelsInPoiLabelModes) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  ASSERT_NE(c_, nullptr);
  engine_test::Engine engine(c_->dir, 32 << 20);
  // Names are cut to kDynaTextKept units, the length a record keeps, so a label can be looked up
  // whole. Labels with no text fail this lookup, unlike in the POI layer test, where a class icon
  // alone is accepted.
  std::set<std::u16string> poiNames;
  for (const mapc::Poi& p : c_->model.pois)
    for (const std::u16string* n : {&p.name, &p.name_zh, &p.name_en})
      if (!n->empty()) poiNames.insert(n->substr(0, kDynaTextKept));
  std::set<int64_t> cells;
  for (const mapc::Poi& p : c_->model.pois)
    cells.insert(mapc::cell_id(2, mapc::cell_column(2, p.pos.x), mapc::cell_row(2, p.pos.y)));
  GlRig rig(10000, c_->centre.x, c_->centre.y);
  Prepare(rig);
  rig.d().settings.poiLabelMode = 1;
  // Each cell must answer 0, including those that add no label.
  for (int64_t id : cells)
    EXPECT_EQ(tmq_gl_AddWindowPoiLabels(rig.r.get(), static_cast<int32_t>(id), -1, nullptr, 0, 0), 0);
  const TmqDynaTextLists& d = rig.d();
  ASSERT_GT(d.counts[kDynaPoiList], 5) << "too few POI labels from the label layer";
  std::set<std::pair<int32_t, int32_t>> anchors;
  for (int i = 0; i < d.counts[kDynaPoiList]; ++i) {
    const TmqDynaText& t = d.records[kDynaPoiList][i];
    EXPECT_TRUE(poiNames.count(t.text)) << mapc::utf16_to_utf8(t.text);
    EXPECT_TRUE(anchors.insert({t.anchorX, t.anchorY}).second) << "two labels of one POI";
    float sx = 0, sy = 0, depth = 0;
    ASSERT_EQ(tmq_gl_MapToScreen(t.anchorX, t.anchorY, 0, &sx, &sy, &depth, &rig.gl), 0);
    EXPECT_NEAR((t.box.left + t.box.right) / 2, static_cast<int32_t>(sx), 1);
  }
  ExpectApart(d, kDynaPoiList);
}

TEST_F(DynaShaTin, RoadsAndPoisOfThe2dViewAreLabelledAndDrawnApart) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  ASSERT_NE(c_, nullptr);
  GlRig rig(10000, c_->centre.x, c_->centre.y);
  Prepare(rig);
  rig.r->windows[0].view = &rig.view;
  int pois = 0, roads = 0;
  for (const mapc::Poi& p : c_->model.pois) {
    if (p.name.empty()) continue;
    int32_t sx = 0, sy = 0;
    if (tmq_tile_MapToScreen(&rig.view, p.pos.x, p.pos.y, &sx, &sy) != 0) continue;
    // Only POIs inside the window are offered and counted, so the check on pois after the loop
    // proves that the view really shows some.
    if (sx < 0 || sy < 0 || sx >= dyna_fixture::kWidth || sy >= dyna_fixture::kHeight) continue;
    ++pois;
    const std::u16string text = p.name_zh.empty() ? p.name : p.name_zh;
    // The loop keeps offering POIs after the list has filled up, so kDynaListFull is as good an
    // answer as 0.
    const int rc = tmq_gl_MakePoiLabel(rig.r.get(), &rig.view, p.poi_class, 0, sx, sy, p.pos.x, p.pos.y, text.c_str());
    EXPECT_TRUE(rc == 0 || rc == kDynaListFull) << rc;
  }
  ASSERT_GT(pois, 0);
  const TmqRoadLabelStyle style{kFrameNone, 10, 0, 0, 0xFF000000u};
  for (const mapc::Road& road : c_->model.roads) {
    if (road.name.empty() || road.points.size() < 2) continue;
    std::vector<int32_t> pts;
    // The box starts inside out so that the first point sets all four sides. Points (5, 9) and (3,
    // 12) end as 3, 9, 5, 12.
    int32_t box[4] = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const mapc::MapPoint& q : road.points) {
      pts.push_back(q.x);
      pts.push_back(q.y);
      box[0] = std::min(box[0], q.x), box[1] = std::min(box[1], q.y);
      box[2] = std::max(box[2], q.x), box[3] = std::max(box[3], q.y);
    }
    ++roads;
    // The G puts the number into a series the shield sets know: route 9 becomes G9, and a road
    // without a number passes an empty text.
    const std::u16string number = road.route_no.empty() ? u"" : u"G" + road.route_no;
    // The count is in points, while pts holds two integers for each of them.
    tmq_tile_PlaceRoadLabel(rig.r.get(), &rig.view, road.name.c_str(), number.c_str(), pts.data(),
                            static_cast<int>(road.points.size()), box, 151, 0, style);
  }
  ASSERT_GT(roads, 0);
  const TmqDynaTextLists& d = rig.d();
  EXPECT_GT(d.counts[kDynaPoiList], 5);
  EXPECT_GT(d.counts[kDynaRoadNameList], 5);
  ExpectApart(d, kDynaRoadNameList);
  ExpectApart(d, kDynaShieldList);
  // Shields are exempt because of the added G: the data holds 9, and G9 is not the start of it.
  for (int list = 0; list < kDynaListCount; ++list)
    for (int i = 0; i < d.counts[list]; ++i) EXPECT_TRUE(FromData(d.records[list][i].text) || list == kDynaShieldList);
  // Road names never stand over a POI label or a shield placed before them:
  // every name is apart from every POI label (the POIs were placed first).
  for (int i = 0; i < d.counts[kDynaRoadNameList]; ++i)
    for (int j = 0; j < d.counts[kDynaPoiList]; ++j)
      EXPECT_FALSE(Overlap(d.records[kDynaRoadNameList][i].box, d.records[kDynaPoiList][j].box));

  // Draw: every drawn box meets the window and no two drawn boxes overlap by more than their edges.
  std::vector<TmqDynaBox> drawn;
  rig.d().draw.host = &drawn;
  // The drawing callbacks are stubs that answer 0 and record nothing. What was drawn is read
  // afterwards from the kDynaDrawn flags.
  rig.d().draw.drawText = [](void*, int, int32_t, int32_t, const char16_t*, uint32_t, uint32_t, int, int) { return 0; };
  rig.d().draw.iconRequest = [](void*, int32_t, int32_t, const char16_t*, int32_t, int32_t, int) { return 0; };
  rig.d().draw.poiClassIcon = [](void*, int32_t, int32_t, int32_t, int, int, int) { return 0; };
  rig.d().draw.iconFilter = [](void*, int32_t, int32_t, int32_t, int, int) { return 0; };
  const TmqTileViewRect placement{
      0, 0, dyna_fixture::kWidth - 1, dyna_fixture::kHeight - 1, dyna_fixture::kWidth / 2, dyna_fixture::kHeight / 2};
  // POIs are drawn in a first pass and shields with road names in a second. The marks of both
  // passes must still be there when the boxes are collected below.
  tmq_tile_DrawWindowDynaText(rig.r.get(), c_->centre.x, c_->centre.y, &rig.view, placement, kDynaPoi, 0);
  tmq_tile_DrawWindowDynaText(rig.r.get(), c_->centre.x, c_->centre.y, &rig.view, placement,
                              kDynaShield | kDynaRoadName, 0);
  for (int list = 0; list < kDynaListCount; ++list)
    for (int i = 0; i < d.counts[list]; ++i)
      if ((d.records[list][i].flags & kDynaDrawn) != 0) drawn.push_back(d.records[list][i].box);
  EXPECT_GT(drawn.size(), 10u);
  for (size_t i = 0; i < drawn.size(); ++i) {
    const TmqDynaBox& a = drawn[i];
    EXPECT_TRUE(a.right >= 0 && a.left < dyna_fixture::kWidth && a.bottom >= 0 && a.top < dyna_fixture::kHeight);
    for (size_t j = i + 1; j < drawn.size(); ++j) {
      const TmqDynaBox& b = drawn[j];
      const TmqDynaBox inner{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1};
      const TmqDynaBox innerA{a.left + 1, a.top + 1, a.right - 1, a.bottom - 1};
      // Shrinking each box by one pixel in turn forgives shared edges. In x, boxes 0 to 10 and 10
      // to 20 pass, since 1 to 9 misses the second; 0 to 10 and 8 to 18 fail, since both shrunken
      // boxes still meet the other.
      EXPECT_FALSE(Overlap(innerA, b) && Overlap(a, inner)) << i << " " << j;
    }
  }
}

TEST_F(DynaShaTin, GlWindowRoadLabelsOfTheData) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  ASSERT_NE(c_, nullptr);
  GlRig rig(10000, c_->centre.x, c_->centre.y);
  Prepare(rig);
  int tried = 0;
  for (const mapc::Road& road : c_->model.roads) {
    if (road.name.empty() || road.points.size() < 2) continue;
    // Labels are prepared in place in the lists' own free slots. Both slots are blanked for each
    // road, so nothing of an earlier road can remain, and the loop ends as soon as either list is
    // full.
    TmqDynaText* n = tmq_tile_DynaFreeSlot(rig.r.get(), kDynaRoadNameList);
    TmqDynaText* s = tmq_tile_DynaFreeSlot(rig.r.get(), kDynaShieldList);
    if (n == nullptr || s == nullptr) break;
    *n = TmqDynaText{};
    *s = TmqDynaText{};
    n->roadCode = 151;
    tmq_tile_SetDynaText(n, road.name.c_str());
    const std::u16string number = road.route_no.empty() ? u"" : u"G" + road.route_no;
    tmq_tile_SetDynaText(s, number.c_str());
    std::vector<int32_t> pts;
    for (const mapc::MapPoint& q : road.points) pts.push_back(q.x), pts.push_back(q.y);
    // Every seventh road, starting with the first, is placed as part of the route, so both ways of
    // placing run on the same data.
    const bool route = (tried++ % 7) == 0;
    EXPECT_EQ(
        tmq_gl_PlaceRoadLabels(rig.r.get(), n, s, pts.data(), static_cast<int>(road.points.size()), route ? 1 : 0, 0),
        0);
  }
  const TmqDynaTextLists& d = rig.d();
  EXPECT_GT(d.counts[kDynaRoadNameList], 5);
  for (int i = 0; i < d.counts[kDynaRoadNameList]; ++i) {
    const TmqDynaText& t = d.records[kDynaRoadNameList][i];
    EXPECT_TRUE(FromData(t.text));
    // The anchor must lie on the ground the window shows, even for a road whose points run far
    // beyond it.
    EXPECT_TRUE(InGroundBounds(rig.gl, t.anchorX, t.anchorY));
  }
  for (int i = 0; i < d.counts[kDynaShieldList]; ++i) EXPECT_NE(d.records[kDynaShieldList][i].roadCode, -1);
}

}  // namespace

namespace {

// Serves the POI layer of the data engine's cells with bytes damaged at random.
struct DamagedCells {
  // A fixed seed repeats the same stream of random numbers on each run, so a failure can be
  // reproduced.
  std::mt19937 random{20261219};
  // When the outer vector grows, the inner vectors are moved but their bytes stay where they are,
  // so data pointers taken from earlier blocks remain valid.
  std::vector<std::vector<uint8_t>> blocks;  // kept until the test ends
  int served = 0;

  // Opens the real cell, copies its bytes, damages the copy and builds the answer from that. A
  // cell that can't be opened passes its code on unchanged and is not counted as served.
  static int Open(void* host, int32_t cellId, int layer, TmqDalCell* cell) {
    auto* self = static_cast<DamagedCells*>(host);
    TmqDalCell real{};
    const int q = tmq_tile_OpenCellLayer(cellId, layer, &real);
    if (q != 0) return q;
    std::vector<uint8_t> bytes(real.data, real.data + real.size);
    // The frame values are kept before the real cell is freed, as the new cell still needs them.
    const TmqDalCell frame = real;
    tmq_dal_free_cell(&real);
    std::uniform_int_distribution<size_t> at(0, bytes.size() - 1);
    // Between 1 and 8 bytes are overwritten; the loop condition skips this for an empty block,
    // which has no valid position.
    const int hits = 1 + static_cast<int>(self->random() % 8);
    for (int i = 0; i < hits && !bytes.empty(); ++i) bytes[at(self->random)] = static_cast<uint8_t>(self->random());
    // About one block in four is also cut to 0 to 99 percent of its length: 1000 bytes with a draw
    // of 37 keep 370. A draw of 0 leaves an empty block.
    if (self->random() % 4 == 0) bytes.resize(bytes.size() * (self->random() % 100) / 100);
    self->blocks.push_back(std::move(bytes));
    // The bytes were moved into blocks just above, so pointer and size must come from there and no
    // longer from the local vector.
    const uint8_t* data[4] = {self->blocks.back().data(), nullptr, nullptr, nullptr};
    const int32_t size[4] = {static_cast<int32_t>(self->blocks.back().size()), 0, 0, 0};
    tmq_dal_fill_cell_from_blocks(cell, frame.kind, data, size);
    // Position, steps and shift are copied unharmed from the real cell, so the damage is confined
    // to the bytes being parsed.
    cell->x0 = frame.x0, cell->y0 = frame.y0, cell->x1 = frame.x1, cell->y1 = frame.y1;
    cell->x_step = frame.x_step, cell->y_step = frame.y_step, cell->shift = frame.shift;
    ++self->served;
    return 0;
  }
  // Only resets the cell, because its bytes belong to blocks and must not be freed here.
  static void Close(void*, TmqDalCell* cell) { *cell = TmqDalCell{}; }
};

TEST_F(DynaShaTin, DamagedPoiCellsNeverCrash) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  ASSERT_NE(c_, nullptr);
  engine_test::Engine engine(c_->dir, 32 << 20);
  std::set<int64_t> cells;
  for (const mapc::Poi& p : c_->model.pois)
    for (int level : {1, 2})
      cells.insert(mapc::cell_id(level, mapc::cell_column(level, p.pos.x), mapc::cell_row(level, p.pos.y)));
  DamagedCells damaged;
  // Each round has a fresh window but shares the damage source, whose random stream runs on, so
  // the same cells come back damaged differently.
  for (int round = 0; round < 20; ++round) {
    GlRig rig(10000, c_->centre.x, c_->centre.y);
    Prepare(rig);
    rig.r->mapDraw->host = &damaged;
    rig.r->mapDraw->openLayerCell = DamagedCells::Open;
    rig.r->mapDraw->closeLayerCell = DamagedCells::Close;
    rig.d().settings.poiLabelMode = round % 2;  // the POI layer, then the label layer
    // The return value is ignored, since a damaged cell may be refused. What counts is that the
    // lists stay within their limits afterwards.
    for (int64_t id : cells) tmq_gl_AddWindowPoiLabels(rig.r.get(), static_cast<int32_t>(id), -1, nullptr, 0, 0);
    EXPECT_LE(rig.d().counts[kDynaPoiList], kDynaListCapacity);
    // Building the string reads up to the terminator, so this also checks that each text ends
    // within the length a record keeps.
    for (int i = 0; i < rig.d().counts[kDynaPoiList]; ++i)
      EXPECT_LE(std::u16string(rig.d().records[kDynaPoiList][i].text).size(), size_t{kDynaTextKept});
  }
  // Without this the test would pass even if the hooks were never called and no damaged cell was
  // read.
  EXPECT_GT(damaged.served, 0);
}

}  // namespace
