// Labels from real data: Sha Tin compiled by the map compiler, its layer-22
// blocks read back through the data engine by the label reader, and the label
// engine run over many views: texts in the configured language, road numbers
// on shields, and no two shown labels in a recorded conflict.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/work_area_setup.h"
#include "mapc/dataset_writer.h"
#include "mapc/map_grid.h"
#include "mapc/osm_reader.h"
#include "support/shared_data.h"
#include "tile/label/label.h"
#include "tile/view/view.h"
#include "util/byte_io.h"

namespace fs = std::filesystem;

namespace {

struct Engine {
  std::unique_ptr<uint64_t[]> mem;
  explicit Engine(const std::string& root) {
    const int64_t size = tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + 64 * 1024 +
                         (32 << 20);
    mem.reset(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
    TmqDalSetup setup{mem.get(), size, root.c_str(), nullptr, 0};
    EXPECT_EQ(tmq_dal_init(&setup, nullptr), 0);
  }
  ~Engine() {
    tmq_dal_close_files();
    tmq_dal_set_current(nullptr);
  }
};

struct Compiled {
  mapc::MapModel model;
  std::string dir;
  std::set<int64_t> cells;  // level-2 cells holding a label block
};

class LabelShaTin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!navi_test::shared_data_present("osm/shatin.osm.bz2")) return;
    c_ = new Compiled;
    c_->dir = (fs::temp_directory_path() / ("labels_shatin_" + std::to_string(::getpid()))).string();
    fs::remove_all(c_->dir);
    std::string err;
    mapc::OsmReadStats st;
    ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), c_->model, st, err)) << err;
    mapc::WriteOptions opt;
    opt.label_language = mapc::LabelLanguage::kChinese;
    mapc::CompileStats cs;
    ASSERT_TRUE(mapc::compile_model(c_->model, c_->dir, opt, cs, err)) << err;
    for (const mapc::Road& r : c_->model.roads)
      for (const mapc::MapPoint& p : r.points)
        c_->cells.insert(mapc::cell_id(2, mapc::cell_column(2, p.x), mapc::cell_row(2, p.y)));
  }
  static void TearDownTestSuite() {
    if (c_ != nullptr) fs::remove_all(c_->dir);
    delete c_;
    c_ = nullptr;
  }
  static Compiled* c_;
};
Compiled* LabelShaTin::c_ = nullptr;

std::u16string text_of(const TmqDalCell& cell, const TmqLabelRecord& rec) {
  int have = 0;
  const uint8_t* t = tmq_tile_LabelText(&cell, label_text::offset(rec.textWord), label_text::count(rec.textWord), &have);
  std::u16string s;
  for (int i = 0; i < have; ++i) s.push_back(static_cast<char16_t>(rd_u16(t + 2 * i)));
  return s;
}

TEST_F(LabelShaTin, LabelBlocksComeBackThroughTheDataEngine) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  ASSERT_NE(c_, nullptr);
  ASSERT_TRUE(fs::exists(fs::path(c_->dir) / mapc::kLabelFileName));
  std::set<std::u16string> zh_names, other_names, refs;
  for (const mapc::Road& r : c_->model.roads) {
    (r.name_zh.empty() ? other_names : zh_names).insert(mapc::cut_utf16(r.name_zh.empty() ? r.name : r.name_zh, 40));
    if (!r.route_no.empty()) refs.insert(mapc::cut_utf16(r.route_no, 19));
  }
  Engine engine(c_->dir);
  TmqLabelCellSource source = tmq_tile_DataEngineLabelSource();
  int lines = 0, shields = 0, points = 0, in_chinese = 0;
  std::set<std::u16string> shield_texts;
  for (int64_t id : c_->cells) {
    TmqDalCell cell{};
    const int rc = source.load(nullptr, static_cast<int32_t>(id), &cell);
    if (rc != 0) continue;
    bool ok = false;
    EXPECT_EQ(tmq_tile_LabelMarker(&cell, &ok), label_block::kMarkerClassic12);
    for (int g = 0; g < cell.group_count; ++g) {
      TmqLabelGroupReader rd;
      ASSERT_TRUE(tmq_tile_OpenLabelGroup(&cell, g, &rd));
      uint32_t h;
      const uint8_t* r;
      int records = 0;
      while (tmq_tile_NextLabelGroupRecord(&rd, &h, &r)) {
        ++records;
        TmqLabelRecord rec;
        ASSERT_NE(tmq_tile_GetLabelRecord(nullptr, &cell, label_header::table(h), label_header::index(h), &rec), nullptr);
        const std::u16string text = text_of(cell, rec);
        switch (label_header::table(h)) {
          case 0: ++points; break;
          case 1:
            ++lines;
            EXPECT_TRUE(zh_names.count(text) || other_names.count(text)) << mapc::utf16_to_utf8(text);
            in_chinese += zh_names.count(text) > 0;
            // One path point per character.
            EXPECT_NE(tmq_tile_GetLabelPathPoints(&cell, &rec, label_text::count(rec.textWord)), nullptr);
            break;
          case 2:
            ++shields;
            EXPECT_TRUE(refs.count(text)) << mapc::utf16_to_utf8(text);
            shield_texts.insert(text);
            break;
        }
      }
      EXPECT_EQ(records, rd.count);
    }
    source.release(nullptr, &cell);
  }
  printf("labels: %d lines (%d in Chinese), %d points, %d shields in %zu cells\n", lines, in_chinese, points, shields,
         c_->cells.size());
  EXPECT_GT(lines, 50);
  EXPECT_GT(in_chinese, lines / 2);
  EXPECT_GT(points, 50);
  EXPECT_GT(shields, 5);
  EXPECT_TRUE(shield_texts.count(u"9"));  // Tai Po Road carries route 9
}

// The chosen group of a shown item: its group at the display position (point
// labels) or its one group.
int chosen_group(const TmqLabelEngine& e, const TmqLabelItem& it) {
  if (tmq_label_IdKind(it.id) != kLabelKindPoint) return it.FirstGroup();
  for (int g = it.FirstGroup(); g < it.FirstGroup() + it.GroupCount(); ++g)
    if (e.groups[g].Position() == it.DisplayKind()) return g;
  return -1;
}

TEST_F(LabelShaTin, NoTwoShownLabelsConflictInManyViews) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  ASSERT_NE(c_, nullptr);
  Engine engine(c_->dir);
  auto e = std::make_unique<TmqLabelEngine>();
  ASSERT_EQ(tmq_tile_LabelEngineInit(e.get(), nullptr), 0);
  int shown = 0, hidden = 0, views = 0;
  // Twenty scales from 1:2,000 to 1:40,000 (map units per pixel 4 .. 80).
  for (int32_t upp = 4; upp <= 80; upp += 4) {
    for (int64_t id : c_->cells) {
      TmqTileView v;
      v.scale = upp * 500;
      v.unitsPerPixelX = v.unitsPerPixelY = upp;
      v.unitsPerPixelXf = v.unitsPerPixelYf = static_cast<float>(upp);
      v.screenCentreX = 400, v.screenCentreY = 240;
      tmq_tile_BeginLabelPass(e.get(), static_cast<int32_t>(id));
      const int rc = tmq_tile_CollectCellLabels(e.get(), &v, static_cast<int32_t>(id));
      if (rc != 0) continue;
      ++views;
      std::vector<int> chosen(e->groupCount, -1);
      for (int i = 0; i < e->itemCount; ++i) {
        const TmqLabelItem& it = e->items[i];
        if (it.Hidden()) {
          ++hidden;
          continue;
        }
        ++shown;
        const int g = chosen_group(*e, it);
        ASSERT_GE(g, 0);
        chosen[g] = i;
      }
      for (int g = 0; g < e->groupCount; ++g) {
        if (chosen[g] < 0) continue;
        const TmqLabelGroup& G = e->groups[g];
        for (int k = 0; k < G.NeighbourCount(); ++k) {
          const int h = G.neighbours[k];
          EXPECT_FALSE(h < e->groupCount && chosen[h] >= 0 && chosen[h] != chosen[g])
              << "cell " << id << " upp " << upp << ": groups " << g << " and " << h << " both shown";
        }
      }
    }
  }
  printf("%d views: %d labels shown, %d hidden\n", views, shown, hidden);
  EXPECT_GE(views, 20);
  EXPECT_GT(shown, 500);
  EXPECT_GT(hidden, 0);  // dense views give way
}

}  // namespace

namespace {

// Anchors of the shown point labels and shields of a cell's cached result.
std::vector<std::pair<int32_t, int32_t>> ShownAnchors(TmqLabelEngine* e, const TmqTileView& v, int32_t id) {
  std::vector<std::pair<int32_t, int32_t>> out;
  TmqDalCell cell{};
  if (e->source.load(nullptr, id, &cell) != 0) return out;
  for (int kind : {kLabelKindPoint, kLabelKindShield}) {
    if (tmq_tile_OpenLabelRefs(e, id, &v, kind) != 0) continue;
    uint32_t entry;
    while (tmq_tile_NextLabelRef(e, &entry) == 0) {
      TmqLabelRecord rec;
      if (tmq_tile_GetLabelRecord(e, &cell, kind, tmq_label_EntryIndex(entry), &rec) == nullptr) continue;
      int32_t x, y;
      tmq_dal_decode_point(&cell, rec.x, rec.y, &x, &y);
      out.push_back({x, y});
    }
  }
  e->source.release(nullptr, &cell);
  return out;
}

// The frame's mode: only records near the view are labelled; a view that stays
// inside the covered area reuses the result, one that leaves it gets its own.
TEST_F(LabelShaTin, ViewAreaResultsFollowTheView) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  ASSERT_NE(c_, nullptr);
  Engine engine(c_->dir);
  auto e = std::make_unique<TmqLabelEngine>();
  ASSERT_EQ(tmq_tile_LabelEngineInit(e.get(), nullptr), 0);
  e->host.viewAreaOnly = true;
  // A 1:10,000 view (91 units a pixel, 800 x 480) on the middle of the roads.
  const mapc::Road& road = c_->model.roads[c_->model.roads.size() / 2];
  const mapc::MapPoint mid = road.points[road.points.size() / 2];
  auto view_at = [](int64_t x, int64_t y) {
    TmqTileView v;
    v.scale = 10000;
    v.unitsPerPixelX = v.unitsPerPixelY = 91;
    v.unitsPerPixelXf = v.unitsPerPixelYf = 91.0f;
    v.screenCentreX = 400, v.screenCentreY = 240;
    v.centreX = static_cast<int32_t>(x), v.centreY = static_cast<int32_t>(y);
    v.mapRect = {static_cast<int32_t>(x - 400 * 91), static_cast<int32_t>(y - 240 * 91),
                 static_cast<int32_t>(x + 400 * 91), static_cast<int32_t>(y + 240 * 91)};
    return v;
  };
  const int32_t id = static_cast<int32_t>(*c_->cells.begin());
  const TmqTileView a = view_at(mid.x, mid.y);
  ASSERT_EQ(tmq_tile_CacheCellLabels(e.get(), &a, id), 0);
  const auto shownA = ShownAnchors(e.get(), a, id);
  ASSERT_FALSE(shownA.empty());
  const TmqViewMapRect areaA = tmq_tile_LabelViewArea(&a);
  for (const auto& [x, y] : shownA) {
    EXPECT_GE(x, areaA.minX);
    EXPECT_LE(x, areaA.maxX);
    EXPECT_GE(y, areaA.minY);
    EXPECT_LE(y, areaA.maxY);
  }
  // An eighth of a screen to the east: the same result.
  const TmqTileView a2 = view_at(mid.x + 100 * 91, mid.y);
  ASSERT_EQ(tmq_tile_CacheCellLabels(e.get(), &a2, id), 0);
  EXPECT_EQ(ShownAnchors(e.get(), a2, id), shownA);
  // Two screens to the east: labelled anew, around the new view.
  const TmqTileView b = view_at(mid.x + 1600 * 91, mid.y);
  ASSERT_EQ(tmq_tile_CacheCellLabels(e.get(), &b, id), 0);
  const auto shownB = ShownAnchors(e.get(), b, id);
  EXPECT_NE(shownB, shownA);
  const TmqViewMapRect areaB = tmq_tile_LabelViewArea(&b);
  for (const auto& [x, y] : shownB) {
    EXPECT_GE(x, areaB.minX);
    EXPECT_LE(x, areaB.maxX);
  }
}

}  // namespace

namespace {

// The shown items of one cell pass: id, group and display kind, in item order.
std::vector<std::tuple<uint32_t, int, int>> ShownItems(const TmqLabelEngine& e) {
  std::vector<std::tuple<uint32_t, int, int>> out;
  for (int i = 0; i < e.itemCount; ++i) {
    const TmqLabelItem& it = e.items[i];
    if (!it.Hidden()) out.emplace_back(it.id, chosen_group(e, it), it.DisplayKind());
  }
  return out;
}

// The anchors projected once per cell and the item boxes of the group filing only
// save work: an engine without them places the same labels in every view.
TEST_F(LabelShaTin, ShortcutsOfThePlacementKeepItsResult) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  ASSERT_NE(c_, nullptr);
  Engine engine(c_->dir);
  auto fast = std::make_unique<TmqLabelEngine>();
  auto plain = std::make_unique<TmqLabelEngine>();
  ASSERT_EQ(tmq_tile_LabelEngineInit(fast.get(), nullptr), 0);
  ASSERT_EQ(tmq_tile_LabelEngineInit(plain.get(), nullptr), 0);
  plain->anchorMemo.reset();
  plain->itemBoxes.reset();
  int compared = 0;
  for (int32_t upp : {4, 12, 30, 60}) {
    for (int rotation : {0, 35}) {
      for (int64_t id : c_->cells) {
        TmqTileView v;
        v.scale = upp * 500;
        v.unitsPerPixelX = v.unitsPerPixelY = upp;
        v.unitsPerPixelXf = v.unitsPerPixelYf = static_cast<float>(upp);
        v.screenCentreX = 400, v.screenCentreY = 240;
        if (rotation != 0) {
          v.flags = (v.flags & ~kViewKindMask) | (kViewKindRotated << kViewKindShift);
          v.rotation = static_cast<int16_t>(rotation);
          v.rotSin = static_cast<int16_t>(std::lround(1024 * std::sin(rotation * M_PI / 180)));
          v.rotCos = static_cast<int16_t>(std::lround(1024 * std::cos(rotation * M_PI / 180)));
        }
        std::vector<std::tuple<uint32_t, int, int>> shown[2];
        int k = 0;
        for (TmqLabelEngine* e : {fast.get(), plain.get()}) {
          tmq_tile_BeginLabelPass(e, static_cast<int32_t>(id));
          ASSERT_EQ(tmq_tile_CollectCellLabels(e, &v, static_cast<int32_t>(id)), 0);
          shown[k++] = ShownItems(*e);
        }
        EXPECT_EQ(shown[0], shown[1]) << "cell " << id << " upp " << upp << " rotation " << rotation;
        compared += static_cast<int>(shown[0].size());
      }
    }
  }
  EXPECT_GT(compared, 500);
}

}  // namespace
