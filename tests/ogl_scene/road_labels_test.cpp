// Road labels of perspective GL views: the packing of the four road-label
// cells and their arena, the builder's names, route numbers and placements on
// drawn road records, and the update over Sha Tin compiled from OpenStreetMap.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dal/base/cell_block_layout.h"
#include "dal/data_path.h"
#include "dal/engine_test_util.h"
#include "dal/status.h"
#include "mapc/dataset_writer.h"
#include "mapc/map_grid.h"
#include "mapc/osm_reader.h"
#include "support/shared_data.h"
#include "tile/draw/draw.h"
#include "tile/ogl/scene/road_label_builder.h"
#include "tile/ogl/scene/road_label_cells.h"
#include "tile/ogl/scene/window_scratch.h"
#include "tile/renderer.h"
#include "tile/route/feature_accessors.h"
#include "util/byte_io.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kUnit = 36;  // map units per cell unit, about 1.1 m
constexpr int32_t kClass = 12;

struct LabelRig {
  std::unique_ptr<TmqTileRenderer> renderer = std::make_unique<TmqTileRenderer>();
  std::unique_ptr<TmqGlWindowScratch> scratch = std::make_unique<TmqGlWindowScratch>();
  std::unique_ptr<TmqGlRoadLabelSet> set = std::make_unique<TmqGlRoadLabelSet>();
  std::vector<uint8_t> arena = std::vector<uint8_t>(kGlRoadLabelArenaBytes);
  int32_t used = 0;
  TmqGlRoadLabelVisit labels{};
  TmqTileFeatureQuery visit;
  std::vector<uint8_t> block;
  TmqDalCell cell{};

  LabelRig() {
    renderer->display.labelFlags = 1u | 1u << 2;  // road-name and road-number modes 1, as at the map's start
    renderer->windows[0].glScratch = scratch.get();
    renderer->glScene.roadLabels = set.get();
    set->arena = arena.data();
    TmqGlRoadLabelCell& c = set->cells[0];
    c.cellId = 1;
    c.resolutionX = c.resolutionY = 1.0;  // 16-pixel glyphs: 16 m apart, repeats every 256 m
    labels = {arena.data(), kGlRoadLabelArenaBytes, &used, &c};
    visit.userData = &labels;
  }
  TmqGlRoadLabelCell& Cell() { return set->cells[0]; }

  // One road record of kind 17 with its points, name and attribute text laid
  // into a block of its own.
  int Road(const std::vector<std::array<uint16_t, 2>>& pts, const std::u16string& name,
           const std::u16string& attr = u"", uint32_t flags = 0, int32_t cls = kClass) {
    block.assign(cell_block::kHeaderSize, 0);
    const size_t rec = block.size();
    block.resize(rec + 32, 0);
    const size_t points = block.size();
    for (const auto& p : pts) {
      block.push_back(static_cast<uint8_t>(p[0])), block.push_back(static_cast<uint8_t>(p[0] >> 8));
      block.push_back(static_cast<uint8_t>(p[1])), block.push_back(static_cast<uint8_t>(p[1] >> 8));
    }
    const size_t text = block.size();
    auto put = [&](const std::u16string& s) {
      const int32_t at = static_cast<int32_t>(block.size() - text);
      for (char16_t u : s) block.push_back(static_cast<uint8_t>(u)), block.push_back(static_cast<uint8_t>(u >> 8));
      block.push_back(0), block.push_back(0);
      return at;
    };
    const int32_t nameAt = name.empty() ? -1 : put(name);
    const int32_t attrAt = attr.empty() ? -1 : put(attr);
    uint8_t* r = block.data() + rec;
    wr_i16(r + 2, static_cast<int16_t>(pts.size()));
    wr_u32(r + 12, flags);
    wr_u32(r + 16, 0);
    wr_u32(r + 20, static_cast<uint32_t>(nameAt));
    wr_u32(r + 24, static_cast<uint32_t>(attrAt));
    cell = TmqDalCell{};
    cell.data = block.data();
    cell.size = static_cast<int32_t>(block.size());
    cell.x_step = cell.y_step = kUnit;
    cell.x1 = cell.y1 = 0xFFFF * kUnit;
    cell.points = block.data() + points;
    cell.text = block.data() + text;
    cell.group.type = 17;
    cell.group.word = cls;
    cell.group.count = 1;
    cell.group.index = 0;
    cell.group.record = r;
    return tmq_gl_BuildRoadLabel(&visit, renderer.get(), &cell);
  }

  const uint8_t* Name(int i) { return arena.data() + Cell().entries[i]; }
  const uint8_t* Number(int i) { return arena.data() + Cell().entries[kGlRoadNameEntries + i]; }
  std::u16string NameText(int i) {
    std::u16string s;
    for (int k = 0; k < Name(i)[kGlNameEntryLength]; ++k) s += static_cast<char16_t>(rd_u16(Name(i) + 8 + 2 * k));
    return s;
  }
  // The placements of a name entry in chain order.
  std::vector<uint32_t> NamePlacements(int i) {
    const int k = Name(i)[kGlNameEntryLength];
    std::vector<uint32_t> out;
    uint32_t at = Cell().entries[i] + kGlNameEntryText + static_cast<uint32_t>(tmq_gl_LabelTextBytes(k));
    for (;;) {
      out.push_back(at);
      const int32_t next = rd_i32(arena.data() + at);
      if (next == 0) return out;
      at = static_cast<uint32_t>(next);
    }
  }
  TmqGlFloatPoint Glyph(uint32_t placement, int g) {
    TmqGlFloatPoint p;
    std::memcpy(&p, arena.data() + placement + kGlPlacementPoints + 12 * g, sizeof(p));
    return p;
  }
};

const std::vector<std::array<uint16_t, 2>> kLongRoad = {{0, 0}, {1000, 0}, {2000, 0}};

TEST(RoadLabels, NamesAreCutExtendedOrLeftOut) {
  const struct {
    std::u16string name;
    uint32_t flags;
    std::u16string stored;  // empty: no label
  } cases[] = {
      {u"Shing Mun Road<S1>", 0, u"Shing Mun Road"},
      {u"<>", 0, u"<>"},  // too short to cut
      {std::u16string(15, u'路'), 4u << 16, std::u16string(15, u'路') + u"(货车)"},
      {std::u16string(16, u'路'), 4u << 16, std::u16string(16, u'路')},
      {u"Short", 6, u""},  // form 6 with a short name
      {std::u16string(16, u'x'), 6, std::u16string(16, u'x')},
      {u"A Name Longer Than Nineteen Units", 0, u"A Name Longer Than "},
  };
  for (const auto& c : cases) {
    LabelRig rig;
    EXPECT_EQ(rig.Road(kLongRoad, c.name, u"", c.flags), 0);
    ASSERT_EQ(rig.Cell().NameCount(), c.stored.empty() ? 0 : 1) << std::string(c.name.begin(), c.name.end());
    if (!c.stored.empty()) {
      EXPECT_EQ(rig.NameText(0), c.stored);
    }
    EXPECT_EQ(rig.Cell().NumberCount(), 0);
  }
}

TEST(RoadLabels, GlyphsLieAlongTheRoadAndRepeat) {
  LabelRig rig;
  ASSERT_EQ(rig.Road(kLongRoad, u"Tai Po Road"), 0);
  ASSERT_EQ(rig.Cell().NameCount(), 1);
  const uint8_t* e = rig.Name(0);
  EXPECT_EQ(rd_i32(e + kGlNameEntryClass), kClass);
  EXPECT_EQ(e[kGlNameEntryMark49], 0);
  const std::vector<uint32_t> placements = rig.NamePlacements(0);
  // 2.2 km of road: a name of 176 m, then 256 m to the next, after a lead-in
  // of a third of that.
  EXPECT_EQ(placements.size(), 5u);
  for (uint32_t at : placements) {
    for (int g = 0; g < 11; ++g) {
      const TmqGlFloatPoint p = rig.Glyph(at, g);
      EXPECT_NEAR(p.y, 0.0f, 0.01f);
      if (g > 0) {
        EXPECT_NEAR(p.x - rig.Glyph(at, g - 1).x, 16.0f, 0.01f);  // one advance apart
      }
      EXPECT_EQ(rd_i16(rig.arena.data() + at + kGlPlacementPoints + 12 * 11 + 2 * g), 0);  // heading east
    }
  }
  EXPECT_NEAR(rig.Glyph(placements[1], 0).x - rig.Glyph(placements[0], 0).x, 256.0f + 11 * 16.0f, 0.5f);
  // Sizes: the entry with its first placement, then 14 k + 4 (+ 2) for each further one.
  EXPECT_EQ(rig.used, (16 * 11 + 12 + 4) + static_cast<int32_t>(placements.size() - 1) * (14 * 11 + 4 + 2));
  // A road shorter than its name and without a number gets no label.
  LabelRig shortRoad;
  EXPECT_EQ(shortRoad.Road({{0, 0}, {100, 0}}, u"Tai Po Road"), 0);
  EXPECT_EQ(shortRoad.Cell().NameCount(), 0);
  EXPECT_EQ(shortRoad.used, 0);
  // Going west the glyphs face 180 degrees.
  LabelRig west;
  ASSERT_EQ(west.Road({{2000, 0}, {0, 0}}, u"Tai Po Road"), 0);
  ASSERT_GE(west.NamePlacements(0).size(), 1u);
  EXPECT_EQ(rd_i16(west.arena.data() + west.NamePlacements(0)[0] + kGlPlacementPoints + 12 * 11), 180);
}

TEST(RoadLabels, EntriesAreSharedAndPlacementsLinked) {
  LabelRig rig;
  ASSERT_EQ(rig.Road(kLongRoad, u"Sha Tin Road", u"RouteNo=[9]"), 0);
  const size_t first = rig.NamePlacements(0).size();
  ASSERT_EQ(rig.Cell().NumberCount(), 1);
  EXPECT_EQ(rd_u16(rig.Number(0) + kGlNumberEntryLength), 1);
  EXPECT_EQ(rd_u16(rig.Number(0) + kGlNumberEntryText), u'9');
  // Names and numbers take turns every half repeat.
  EXPECT_EQ(first, 5u);
  // The same name and number again: no new entries, the placements linked behind.
  ASSERT_EQ(rig.Road({{0, 100}, {2000, 100}}, u"Sha Tin Road", u"RouteNo=[9]"), 0);
  EXPECT_EQ(rig.Cell().NameCount(), 1);
  EXPECT_EQ(rig.Cell().NumberCount(), 1);
  const std::vector<uint32_t> all = rig.NamePlacements(0);
  ASSERT_GT(all.size(), first);
  EXPECT_NEAR(rig.Glyph(all[first], 0).y, 100 * 1.1132f, 0.05f);
  // Another class keeps a name entry of its own.
  ASSERT_EQ(rig.Road(kLongRoad, u"Sha Tin Road", u"", 0, 149), 0);
  EXPECT_EQ(rig.Cell().NameCount(), 2);
  EXPECT_EQ(rig.Name(1)[kGlNameEntryMark49], 1);
}

// The display's road-name mode (display word 0 bits 0-1) and road-number mode
// (bits 2-3) each bring their entries only when they are 1.
TEST(RoadLabels, TheDisplaysRoadModesChooseTheNameAndTheNumber) {
  const struct {
    uint32_t nameMode, numberMode;
    int names, numbers;
  } cases[] = {
      {1, 1, 1, 1}, {0, 1, 0, 1}, {2, 1, 0, 1}, {3, 1, 0, 1}, {1, 0, 1, 0}, {1, 2, 1, 0}, {0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    LabelRig rig;
    rig.renderer->display.labelFlags = c.numberMode << 2 | c.nameMode;
    EXPECT_EQ(rig.Road(kLongRoad, u"Sha Tin Road", u"RouteNo=[9]"), 0);
    EXPECT_EQ(rig.Cell().NameCount(), c.names) << "name mode " << c.nameMode << ", number mode " << c.numberMode;
    EXPECT_EQ(rig.Cell().NumberCount(), c.numbers) << "name mode " << c.nameMode << ", number mode " << c.numberMode;
    EXPECT_EQ(rig.used > 0, c.names + c.numbers > 0);
  }
}

TEST(RoadLabels, FullTablesAndAFullArenaLeaveLabelsOut) {
  LabelRig rig;
  // 129 distinct numbers: the last is dropped, its road's name is still added.
  for (int i = 0; i < kGlRouteNumberEntries; ++i)
    ASSERT_EQ(
        rig.Road({{0, 0}, {300, 0}}, u"", u"RouteNo=[" + std::u16string(1, static_cast<char16_t>(0x4E00 + i)) + u"]"),
        0);
  EXPECT_EQ(rig.Cell().NumberCount(), kGlRouteNumberEntries);
  ASSERT_EQ(rig.Road(kLongRoad, u"Last Road", u"RouteNo=[X9]"), 0);
  EXPECT_EQ(rig.Cell().NumberCount(), kGlRouteNumberEntries);
  EXPECT_EQ(rig.Cell().NameCount(), 1);
  // An arena with room for the entry and one placement: the road stops there.
  LabelRig tight;
  tight.labels.bytesLeft = 16 * 11 + 12 + 4 + 10;
  ASSERT_EQ(tight.Road(kLongRoad, u"Tai Po Road"), 0);
  EXPECT_EQ(tight.NamePlacements(0).size(), 1u);
  EXPECT_LE(tight.used, tight.labels.bytesLeft);
  // Bad records.
  LabelRig bad;
  EXPECT_EQ(bad.Road({{0, 0}}, u"One Point"), -1);
  bad.cell.group.type = 1;
  EXPECT_EQ(tmq_gl_BuildRoadLabel(&bad.visit, bad.renderer.get(), &bad.cell), -1);
}

// Fills a cell's slot as the label step leaves it after a frame (resolutions
// of 1 m a pixel unless told).
void Slot(TmqGlRoadLabelCell& c, int32_t id, bool built, uint8_t* data, int32_t size, double resolution = 1.0) {
  c = TmqGlRoadLabelCell{};
  c.cellId = id;
  c.flags = id != 0 ? kGlLabelCellWanted : 0;
  c.SetState(built ? kGlLabelCellBuilt : 0);
  c.data = data;
  c.dataSize = size;
  c.resolutionX = c.resolutionY = resolution;
}

TEST(RoadLabels, PackingKeepsBuiltCellsInFrontAndTheirDataTogether) {
  LabelRig rig;
  TmqGlRoadLabelSet& s = *rig.set;
  uint8_t* a = rig.arena.data();
  std::memset(a + 1000, 0xA1, 100);
  std::memset(a + 300, 0xB2, 50);
  Slot(s.cells[0], 10, true, a + 1000, 100, 10);
  Slot(s.cells[1], 11, false, nullptr, 0, 11);
  Slot(s.cells[2], 12, true, a + 300, 50, 12);
  Slot(s.cells[3], 13, false, nullptr, 0, 13);
  tmq_gl_PackRoadLabelCells(&s);
  EXPECT_EQ(tmq_gl_PackRoadLabelArena(&s), a + 150);
  const int32_t ids[4] = {10, 12, 11, 13};
  const uint32_t states[4] = {1, 1, 0, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.cells[i].cellId, ids[i]) << i;
    EXPECT_EQ(s.cells[i].State(), states[i]) << i;
    EXPECT_EQ(s.cells[i].resolutionX, ids[i]) << i;
    EXPECT_EQ(s.cells[i].flags & kGlLabelCellWanted, kGlLabelCellWanted);
  }
  // By their old addresses: the data of cell 12 first, then that of cell 10.
  EXPECT_EQ(s.cells[1].data, a);
  EXPECT_EQ(s.cells[0].data, a + 50);
  EXPECT_EQ(a[0], 0xB2);
  EXPECT_EQ(a[49], 0xB2);
  EXPECT_EQ(a[50], 0xA1);
  EXPECT_EQ(a[149], 0xA1);
  // When every cell is built nothing is queried (there is no data engine here) and the answer is 0.
  for (TmqGlRoadLabelCell& c : s.cells) c.SetState(kGlLabelCellBuilt);
  EXPECT_EQ(tmq_gl_UpdateRoadLabelCells(rig.renderer.get(), 0), 0);
  EXPECT_EQ(s.cells[0].data, a + 50);
  // Without a set there is nothing to update.
  rig.renderer->glScene.roadLabels = nullptr;
  EXPECT_EQ(tmq_gl_UpdateRoadLabelCells(rig.renderer.get(), 0), TMQ_GL_LABELS_NO_SET);
}

TEST(RoadLabels, ShaTinCellsAreBuiltFromTheirRoads) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  mapc::MapModel model;
  const std::string dir = (fs::temp_directory_path() / ("gl_road_labels_" + std::to_string(::getpid()))).string();
  fs::remove_all(dir);
  std::string err;
  mapc::OsmReadStats st;
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, st, err)) << err;
  ASSERT_TRUE(mapc::compile_model(model, dir, mapc::WriteOptions{}, cs, err)) << err;
  struct Cleanup {
    std::string dir;
    ~Cleanup() { fs::remove_all(dir); }
  } cleanup{dir};
  engine_test::Engine engine(dir, 64 << 20);

  // The level-2 cells with the most named roads (up to four), and every name they may show.
  std::map<int64_t, int> named;
  std::set<std::u16string> names;
  for (const mapc::Road& r : model.roads) {
    if (r.name.empty() || r.points.empty()) continue;
    for (const std::u16string* n : {&r.name, &r.name_zh, &r.name_en})
      if (!n->empty()) names.insert(n->substr(0, kGlRoadLabelTextUnits));
    const mapc::MapPoint& p = r.points[r.points.size() / 2];
    ++named[mapc::cell_id(2, mapc::cell_column(2, p.x), mapc::cell_row(2, p.y))];
  }
  std::vector<std::pair<int, int64_t>> ranked;
  for (const auto& [id, n] : named) ranked.push_back({-n, id});
  std::sort(ranked.begin(), ranked.end());
  ASSERT_FALSE(ranked.empty());
  const int used = static_cast<int>(std::min<size_t>(ranked.size(), 3));

  LabelRig rig;
  // A close perspective view: glyphs 4 m apart.
  for (int i = 0; i < used; ++i)
    Slot(rig.set->cells[i], static_cast<int32_t>(ranked[i].second), false, nullptr, 0, 0.25);
  ASSERT_EQ(tmq_gl_UpdateRoadLabelCells(rig.renderer.get(), 0), 0);
  int entries = 0;
  const uint8_t* end = rig.arena.data();
  for (const TmqGlRoadLabelCell& c : rig.set->cells) {
    EXPECT_EQ(c.State(), c.cellId != 0 ? kGlLabelCellBuilt : 0u);
    if (c.data == nullptr) continue;
    EXPECT_EQ(c.data, end) << "cells lie one after the other";
    end = c.data + c.dataSize;
    for (int i = 0; i < c.NameCount(); ++i, ++entries) {
      const uint8_t* e = c.data + c.entries[i];
      std::u16string text;
      for (int k = 0; k < e[kGlNameEntryLength]; ++k) text += static_cast<char16_t>(rd_u16(e + 8 + 2 * k));
      EXPECT_TRUE(names.count(text) == 1 || text.find(u'<') != std::u16string::npos) << mapc::utf16_to_utf8(text);
      // The first glyph lies inside the cell (metres from its centre).
      TmqGlFloatPoint g;
      std::memcpy(&g, e + kGlNameEntryText + tmq_gl_LabelTextBytes(e[kGlNameEntryLength]) + kGlPlacementPoints,
                  sizeof(g));
      EXPECT_LT(std::fabs(g.x), 5000.0f);
      EXPECT_LT(std::fabs(g.y), 5000.0f);
    }
  }
  EXPECT_GE(entries, 3);
  // Built cells are not queried again; a cell without data is built empty.
  const uint8_t* before = rig.set->cells[0].data;
  Slot(rig.set->cells[3], 1, false, nullptr, 0);
  ASSERT_EQ(tmq_gl_UpdateRoadLabelCells(rig.renderer.get(), 0), 0);
  EXPECT_EQ(rig.set->cells[0].data, before);
  EXPECT_EQ(rig.set->cells[3].State(), kGlLabelCellBuilt);
  EXPECT_EQ(rig.set->cells[3].data, nullptr);
  // A district filter that shows no class of these roads gives no labels
  // (a negative count lists the codes shown).
  LabelRig filtered;
  const int32_t none[1] = {99};
  filtered.renderer->engine.districtFilterCount = -1;
  filtered.renderer->districtCodes = none;
  for (int i = 0; i < used; ++i)
    Slot(filtered.set->cells[i], static_cast<int32_t>(ranked[i].second), false, nullptr, 0, 0.25);
  ASSERT_EQ(tmq_gl_UpdateRoadLabelCells(filtered.renderer.get(), 0), 0);
  for (const TmqGlRoadLabelCell& c : filtered.set->cells) EXPECT_EQ(c.NameCount(), 0);
}


// A tilted view's label cells are grid cells of its level. The data keep the
// roads of a level-2 cell in the level-2 cell itself unless it is dense, and
// then in its level-1 cells. The road-label cells are the cells the road
// query answers with, each once: the 16 fine cells one level-2 cell serves
// give that cell alone, so it is opened and laid out once; a dense cell's
// fine cells stay as they are.
TEST(RoadLabels, LabelCellsAreTheCellsThatHoldTheirRoads) {
  // Four named roads, one through the middle of each of 2 x 2 level-1 cells
  // inside one level-2 cell.
  const int32_t x = mapc::degrees_to_units(114.19), y = mapc::degrees_to_units(22.38);
  const int64_t col2 = mapc::cell_column(2, x), row2 = mapc::cell_row(2, y);
  const mapc::CellRect outer = mapc::cell_rect(2, col2, row2);
  const int64_t col1 = mapc::cell_column(1, outer.x0), row1 = mapc::cell_row(1, outer.y0);
  mapc::MapModel model;
  for (int i = 0; i < 4; ++i) {
    const mapc::CellRect fine = mapc::cell_rect(1, col1 + i % 2, row1 + i / 2);
    const int32_t mx = fine.x0 + (fine.x1 - fine.x0) / 2, my = fine.y0 + (fine.y1 - fine.y0) / 2;
    mapc::Road road;
    road.points = {{mx - 20000, my}, {mx, my}, {mx + 20000, my}};
    road.name = u"Road " + std::u16string(1, static_cast<char16_t>(u'A' + i));
    road.road_class = kClass;
    model.roads.push_back(road);
  }
  const struct {
    const char* tag;
    bool dense;
    int expectedLevel;
    size_t expectedCells;
  } kCases[] = {{"plain", false, 2, 1}, {"dense", true, 1, 16}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.tag);
    const std::string dir =
        (fs::temp_directory_path() / ("gl_label_cells_" + std::string(k.tag) + std::to_string(::getpid()))).string();
    fs::remove_all(dir);
    struct Cleanup {
      std::string dir;
      ~Cleanup() { fs::remove_all(dir); }
    } cleanup{dir};
    mapc::WriteOptions opt;
    opt.version = "label cells";
    if (k.dense) opt.limits.dense_cells = {{col2, row2}};
    mapc::CompileStats cs;
    std::string err;
    ASSERT_TRUE(mapc::compile_model(model, dir, opt, cs, err)) << err;
    ASSERT_EQ(cs.build.dense_cells, k.dense ? 1u : 0u);
    engine_test::Engine engine(dir, 16 << 20);

    int32_t cells[kWorkCellCount];
    int count = kWorkCellCount;
    ASSERT_EQ(tmq_dal_list_cells_in_rect(kCellKindOverlay, 1, outer.x0, outer.y0, outer.x1, outer.y1, &count, cells),
              16);
    // The cells the road query answers with for the grid cells.
    auto query = [](int32_t id, int32_t* answer) {
      TmqFeatureKey key;
      if (tmq_dal_make_key7(id, tmq_tile_MapDataReady3(), &key) != 0) return -1;
      TmqDalCell cell{};
      const int rc = tmq_dal_query(&key, &cell, nullptr, 1);
      if (rc == 0) *answer = cell.cell_id, tmq_dal_free_cell(&cell);
      return rc;
    };
    std::set<int32_t> answering;
    for (int i = 0; i < count; ++i) {
      int32_t answer = 0;
      if (query(cells[i], &answer) == 0) answering.insert(answer);
    }
    const int32_t n = tmq_gl_RoadLabelDataCells(cells, count);
    const std::vector<int32_t> got(cells, cells + n);
    EXPECT_EQ(got.size(), k.expectedCells);
    EXPECT_EQ(std::set<int32_t>(got.begin(), got.end()).size(), got.size()) << "each cell once";
    for (int32_t id : answering) EXPECT_NE(std::find(got.begin(), got.end(), id), got.end()) << id;
    // Each names its own roads, or has none (a fine cell of a dense cell away from the roads).
    for (int32_t id : got) {
      int32_t answer = 0;
      const int rc = query(id, &answer);
      EXPECT_TRUE(rc == kTmqDalNoData || (rc == 0 && answer == id)) << id << " answers " << rc << ", " << answer;
      int32_t x0, y0, x1, y1;
      EXPECT_EQ(tmq_dal_cell_rect(id, &x0, &y0, &x1, &y1), k.expectedLevel) << id;
    }
  }
}

}  // namespace
