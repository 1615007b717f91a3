// The newer label layout from real data: Sha Tin compiled by the map compiler
// with its label blocks in the newer record layout, read back through the data
// engine by the newer collection driver; the group type tells the two layouts
// apart, so neither collection pass takes the other's records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/work_area_setup.h"
#include "mapc/dataset_writer.h"
#include "mapc/map_grid.h"
#include "mapc/osm_reader.h"
#include "support/shared_data.h"
#include "tile/draw/draw_settings.h"
#include "tile/draw/extra_poi_labels.h"
#include "tile/label/label.h"
#include "tile/view/view.h"

namespace fs = std::filesystem;

namespace {

struct DataEngine {
  std::unique_ptr<uint64_t[]> mem;
  explicit DataEngine(const std::string& root) {
    const int64_t size =
        tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + 64 * 1024 + (32 << 20);
    mem.reset(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
    TmqDalSetup setup{mem.get(), size, root.c_str(), nullptr, 0};
    EXPECT_EQ(tmq_dal_init(&setup, nullptr), 0);
  }
  ~DataEngine() {
    tmq_dal_close_files();
    tmq_dal_set_current(nullptr);
  }
};

// Sha Tin compiled twice: classic and newer label blocks.
struct Compiled {
  mapc::MapModel model;
  std::string classic, newer;
};

class NewerLabelsShaTin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!navi_test::shared_data_present("osm/shatin.osm.bz2")) return;
    c_ = new Compiled;
    const std::string base = (fs::temp_directory_path() / ("newer_labels_" + std::to_string(::getpid()))).string();
    c_->classic = base + "_classic", c_->newer = base + "_newer";
    std::string err;
    mapc::OsmReadStats st;
    ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), c_->model, st, err)) << err;
    for (const std::string* dir : {&c_->classic, &c_->newer}) {
      fs::remove_all(*dir);
      mapc::WriteOptions opt;
      opt.label_language = mapc::LabelLanguage::kChinese;
      if (dir == &c_->newer) opt.label_layout = mapc::LabelLayout::kNewerA;
      mapc::CompileStats cs;
      ASSERT_TRUE(mapc::compile_model(c_->model, *dir, opt, cs, err)) << err;
    }
  }
  static void TearDownTestSuite() {
    if (c_ != nullptr) fs::remove_all(c_->classic), fs::remove_all(c_->newer);
    delete c_;
    c_ = nullptr;
  }
  static Compiled* c_;
};
Compiled* NewerLabelsShaTin::c_ = nullptr;

bool Project(void*, const TmqTileView* v, int32_t x, int32_t y, int32_t* sx, int32_t* sy, float* f) {
  *f = 1.0f;
  return tmq_tile_MapToScreen(v, x, y, sx, sy) == 0;
}
bool Style(void*, const TmqTileView*, int32_t, TmqLabelSetRoadStyle* s) {
  *s = TmqLabelSetRoadStyle{};
  s->kind = 2, s->sizeCode = 16, s->textColour = 0x202020, s->frameColour = 0xFFFFFF;
  return true;
}
bool Icon(void*, int32_t, int* size) {
  *size = 20;
  return true;
}
int Plate(void*, const char16_t* text, int* w, int* h) {
  int n = 0;
  while (text[n]) ++n;
  *w = 8 * n + 8, *h = 18;
  return 0;
}

// The level-2 cells of an 800 x 480 screen at 1:10,000 (90 dpi) over central Sha Tin.
struct Screen {
  TmqTileView view;
  std::vector<int32_t> cells;
  Screen() {
    constexpr double kMetresPerUnit = 6378137.0 * M_PI / 180.0 / 3600000.0;
    const int32_t upp = static_cast<int32_t>(std::lround(10000.0 / (90 * 39.37008) / kMetresPerUnit));
    view.scale = 10000;
    view.centreX = static_cast<int32_t>(std::lround(114.1883 * 3600000.0));
    view.centreY = static_cast<int32_t>(std::lround(22.3827 * 3600000.0));
    view.unitsPerPixelX = view.unitsPerPixelY = upp;
    view.unitsPerPixelXf = view.unitsPerPixelYf = static_cast<float>(upp);
    view.screenCentreX = 400, view.screenCentreY = 240;
    view.screenRect = {0, 0, 799, 479};
    const int64_t x0 = view.centreX - int64_t{upp} * 400, x1 = view.centreX + int64_t{upp} * 400;
    const int64_t y0 = view.centreY - int64_t{upp} * 240, y1 = view.centreY + int64_t{upp} * 240;
    view.mapRect = {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
                    static_cast<int32_t>(y1)};
    for (int64_t r = mapc::cell_row(2, y0); r <= mapc::cell_row(2, y1); ++r)
      for (int64_t c = mapc::cell_column(2, x0); c <= mapc::cell_column(2, x1); ++c)
        cells.push_back(static_cast<int32_t>(mapc::cell_id(2, c, r)));
  }
};

struct Collected {
  int shown = 0;                   // entries of the cells' label results
  int shownByKind[3] = {0, 0, 0};  // points, lines, shields
  TmqLabelSet set;
};

// The screen through the newer collection driver, the engine reading newer
// records (option 7) or classic ones.
Collected CollectScreen(const std::string& root, bool newerRecords) {
  DataEngine data(root);
  auto e = std::make_unique<TmqLabelEngine>();
  EXPECT_EQ(tmq_tile_LabelEngineInit(e.get(), nullptr), 0);
  EXPECT_EQ(tmq_tile_SetLabelOption(e.get(), 7, newerRecords ? 1 : 0), 0);
  Screen s;
  Collected out;
  tmq_tile_label_InitSet(&out.set, 512);
  out.set.hooks.project = Project;
  out.set.hooks.labelStyle = Style;
  out.set.hooks.iconSize = Icon;
  out.set.hooks.shieldLayout = Plate;
  out.set.displayFlags = 1 | (1u << 2);  // road names and shields
  EXPECT_EQ(
      tmq_tile_newlabel_Collect(&out.set, e.get(), &s.view, s.cells.data(), static_cast<int>(s.cells.size()), 1, false),
      0);
  for (int32_t id : s.cells)
    for (int kind = 0; kind < 3; ++kind)
      if (tmq_tile_OpenLabelRefs(e.get(), id, &s.view, kind) == 0) {
        uint32_t entry;
        while (tmq_tile_NextLabelRef(e.get(), &entry) == 0) ++out.shown, ++out.shownByKind[kind];
      }
  return out;
}

TEST_F(NewerLabelsShaTin, NewerBlocksComeBackThroughTheNewerDriver) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  ASSERT_NE(c_, nullptr);
  std::set<std::u16string> numbers, pois;
  for (const mapc::Road& r : c_->model.roads)
    if (!r.route_no.empty()) numbers.insert(mapc::cut_utf16(r.route_no, 19));
  for (const mapc::Poi& p : c_->model.pois) pois.insert(mapc::cut_utf16(p.name_zh.empty() ? p.name : p.name_zh, 19));
  const Collected got = CollectScreen(c_->newer, true);
  printf("newer layout: %d placed (%d road names), %d POI names, %d shields collected\n", got.shown,
         got.shownByKind[kLabelKindLine], got.set.poiCount, got.set.shieldCount);
  EXPECT_GT(got.shown, 50);
  EXPECT_GT(got.shownByKind[kLabelKindLine], 10);  // road names placed along their lines
  EXPECT_GT(got.set.poiCount, 10);
  EXPECT_GT(got.set.shieldCount, 0);
  for (int i = 0; i < got.set.shieldCount; ++i) EXPECT_TRUE(numbers.count(got.set.shield[static_cast<size_t>(i)].text));
  for (int i = 0; i < got.set.poiCount; ++i) EXPECT_TRUE(pois.count(got.set.poi[static_cast<size_t>(i)].text));
  // The classic blocks of the same screen give the same labels to the classic pass.
  const Collected classic = CollectScreen(c_->classic, false);
  EXPECT_GT(classic.shown, 50);
}

// Both layouts mark their blocks -1; the group type (16 classic, 18 newer) keeps
// each pass to its own records.
TEST_F(NewerLabelsShaTin, EachPassTakesOnlyItsOwnLayout) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  ASSERT_NE(c_, nullptr);
  EXPECT_EQ(CollectScreen(c_->newer, false).shown, 0);
  EXPECT_EQ(CollectScreen(c_->classic, true).shown, 0);
}

// The frame's collection step with the newer label data: the cells come from the
// data engine's listing of the view, the newer layout fills the lists, and the
// pass state becomes collected. While a cell's data are still arriving the step
// answers 0, notes it in the status flags and keeps the pass state; a later
// complete collection clears that note.
bool NewerData(void*) { return true; }
int Arriving(void*, int32_t, TmqDalCell*) { return 216; }

TEST_F(NewerLabelsShaTin, CollectionStepUsesTheNewerLayoutOverTheListedCells) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  ASSERT_NE(c_, nullptr);
  DataEngine data(c_->newer);
  auto e = std::make_unique<TmqLabelEngine>();
  ASSERT_EQ(tmq_tile_LabelEngineInit(e.get(), nullptr), 0);
  ASSERT_EQ(tmq_tile_SetLabelOption(e.get(), 7, 1), 0);
  Screen s;
  int32_t listed[kNewLabelMaxCells];
  int count = kNewLabelMaxCells;
  ASSERT_EQ(tmq_tile_newlabel_ListCells(&s.view, listed, &count), 0);
  EXPECT_EQ(std::set<int32_t>(listed, listed + count), std::set<int32_t>(s.cells.begin(), s.cells.end()));

  TmqLabelSet set;
  tmq_tile_label_InitSet(&set, 512);
  set.hooks.project = Project;
  set.hooks.labelStyle = Style;
  set.hooks.iconSize = Icon;
  set.hooks.shieldLayout = Plate;
  set.hooks.newerData = NewerData;
  set.displayFlags = 1 | (1u << 2);
  set.renderKind = 1;
  set.passFlags = 32;  // collect now
  EXPECT_EQ(tmq_tile_CollectLabels(&set, e.get(), &s.view), 0);
  EXPECT_EQ(set.passFlags & kLabelPassStateMask, static_cast<uint32_t>(kLabelStateCollected));
  EXPECT_EQ(set.statusFlags & kLabelStatusDataArriving, 0u);
  EXPECT_GT(set.poiCount, 10);
  EXPECT_GT(set.shieldCount, 0);

  // Data still arriving: nothing is cached for the cells, the state stays.
  auto waiting = std::make_unique<TmqLabelEngine>();
  ASSERT_EQ(tmq_tile_LabelEngineInit(waiting.get(), nullptr), 0);
  ASSERT_EQ(tmq_tile_SetLabelOption(waiting.get(), 7, 1), 0);
  waiting->source.load = Arriving;
  TmqLabelSet later;
  tmq_tile_label_InitSet(&later, 512);
  later.hooks = set.hooks;
  later.renderKind = 1;
  later.passFlags = 32;
  EXPECT_EQ(tmq_tile_CollectLabels(&later, waiting.get(), &s.view), 0);
  EXPECT_EQ(later.passFlags & kLabelPassStateMask, 32u);
  EXPECT_NE(later.statusFlags & kLabelStatusDataArriving, 0u);
  EXPECT_EQ(later.poiCount, 0);
  // Once the data are there the next collection completes and says so; the
  // drawing's settled bit is another bit, which the collection leaves alone.
  EXPECT_NE(kLabelStatusDataArriving, kLabelStatusSettled);
  later.statusFlags |= kLabelStatusSettled;
  EXPECT_EQ(tmq_tile_CollectLabels(&later, e.get(), &s.view), 0);
  EXPECT_EQ(later.passFlags & kLabelPassStateMask, static_cast<uint32_t>(kLabelStateCollected));
  EXPECT_EQ(later.statusFlags & kLabelStatusDataArriving, 0u);
  EXPECT_NE(later.statusFlags & kLabelStatusSettled, 0u);
  EXPECT_GT(later.poiCount, 10);
}

// An arrived data block makes the label results of every cell of its view; a cell
// whose data are still arriving ends the walk with -202.
TEST_F(NewerLabelsShaTin, ArrivedBlockMakesTheLabelResultsOfItsView) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  ASSERT_NE(c_, nullptr);
  DataEngine data(c_->newer);
  auto e = std::make_unique<TmqLabelEngine>();
  ASSERT_EQ(tmq_tile_LabelEngineInit(e.get(), nullptr), 0);
  ASSERT_EQ(tmq_tile_SetLabelOption(e.get(), 7, 1), 0);
  Screen s;
  for (int32_t id : s.cells) EXPECT_EQ(tmq_tile_TouchLabelCell(e.get(), &s.view, id), nullptr);
  EXPECT_EQ(tmq_tile_newlabel_CollectBlockCells(e.get(), &s.view), 0);
  int placed = 0;
  for (int32_t id : s.cells) {
    EXPECT_NE(tmq_tile_TouchLabelCell(e.get(), &s.view, id), nullptr) << id;
    uint32_t entry;
    if (tmq_tile_OpenLabelRefs(e.get(), id, &s.view, kLabelKindPoint) == 0)
      while (tmq_tile_NextLabelRef(e.get(), &entry) == 0) ++placed;
  }
  EXPECT_GT(placed, 10);

  e->source.load = Arriving;
  TmqTileView moved = s.view;
  moved.scale = 20000;  // other keys: nothing cached for them yet
  EXPECT_EQ(tmq_tile_newlabel_CollectBlockCells(e.get(), &moved), kNewLabelPending);
  EXPECT_EQ(tmq_tile_newlabel_CollectBlockCells(nullptr, &moved), -1);
}

// The extra point layer: the point records of the view's layer-22 blocks become
// POI names of the label set, inside the window's visible area; the point-name
// switch, the district filter and the host's POI label hook keep them out.
int TakeAll(void* host, const char16_t*, int32_t, int32_t, int32_t) {
  ++*static_cast<int*>(host);
  return 1;
}
bool NoDistrict(void*, int32_t) { return false; }

TEST_F(NewerLabelsShaTin, ExtraPointRecordsBecomePoiNames) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  ASSERT_NE(c_, nullptr);
  std::set<std::u16string> pois;
  for (const mapc::Poi& p : c_->model.pois) pois.insert(mapc::cut_utf16(p.name_zh.empty() ? p.name : p.name_zh, 19));
  DataEngine data(c_->newer);
  auto e = std::make_unique<TmqLabelEngine>();
  ASSERT_EQ(tmq_tile_LabelEngineInit(e.get(), nullptr), 0);
  auto r = std::make_unique<TmqTileRenderer>();
  ASSERT_EQ(tmq_tile_InitMapDrawing(r.get()), 0);
  Screen s;
  s.view.drawMapRect = s.view.mapRect;
  auto collect = [&](void (*adjust)(TmqLabelSet&)) {
    auto set = std::make_unique<TmqLabelSet>();
    tmq_tile_label_InitSet(set.get(), 512);
    set->hooks.project = Project;
    set->hooks.labelStyle = Style;
    set->hooks.iconSize = Icon;
    set->hooks.newerData = NewerData;
    if (adjust != nullptr) adjust(*set);
    EXPECT_EQ(tmq_tile_CollectExtraPoiLabels(TmqExtraPoiPass{r.get(), e.get(), set.get(), &s.view}), 0);
    return set;
  };
  const auto all = collect(nullptr);
  EXPECT_GT(all->poiCount, 10);
  const TmqViewMapRect& m = s.view.drawMapRect;
  for (int i = 0; i < all->poiCount; ++i) {
    const TmqTileLabel& l = all->poi[static_cast<size_t>(i)];
    EXPECT_TRUE(pois.count(l.text)) << i;  // POI names only: no road name, no shield number
    EXPECT_TRUE(l.anchor[0] >= m.minX && l.anchor[0] <= m.maxX && l.anchor[1] >= m.minY && l.anchor[1] <= m.maxY);
  }
  EXPECT_EQ(collect([](TmqLabelSet& set) { set.hooks.districtShown = NoDistrict; })->poiCount, 0);
  EXPECT_EQ(collect([](TmqLabelSet& set) { set.hooks.newerData = nullptr; })->poiCount, 0);
  r->mapDraw->layerFlags |= kLayerNoPointNames;
  EXPECT_EQ(collect(nullptr)->poiCount, 0);
  r->mapDraw->layerFlags &= ~kLayerNoPointNames;
  int offered = 0;
  r->mapDraw->host = &offered;
  r->mapDraw->poiLabelHook = TakeAll;
  EXPECT_EQ(collect(nullptr)->poiCount, 0);
  EXPECT_GE(offered, all->poiCount);
  tmq_tile_FreeMapDrawing(r.get());
}

}  // namespace
