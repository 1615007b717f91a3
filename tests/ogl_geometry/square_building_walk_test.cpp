// The squares' walk over a cell's building and landmark records: every model
// record of the compiled block reaches the squares with its box and its kind,
// the square loading of a tilted view asks for each one's block once and keeps
// the buildings it registers, in view or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "city_buildings.h"
#include "dal/data_path/cell_fetch.h"
#include "mapc/city_model_writer.h"
#include "tile/label/label_set.h"
#include "tile/label/tile_squares.h"
#include "tile/ogl/scene/gl_map_squares.h"
#include "tile/overlay/request_list.h"
#include "tile/view/view.h"

namespace {

using city_test::Building;
using city_test::kX;
using city_test::kY;

// One cell of three buildings, the station a landmark by its kind:
//
//    +------------------------------------------+
//    | [station 0-20]  [hall 40-60]  [shed 80-90]|   (metres east of the corner)
//    +------------------------------------------+
//    |<-------------- view: 0 .. 65 m east -------->|
//
struct Block {
  std::vector<uint8_t> bytes;
  mapc::Area station, hall, shed;
  Block() {
    station = Building({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, 12, mapc::kRoofFlat, u"Sha Tin");
    station.source_id = 223848687;
    station.landmark = station.notable_kind = true;
    hall = Building({{40, 0}, {60, 0}, {60, 20}, {40, 20}}, 20, mapc::kRoofFlat, u"Hall");
    hall.source_id = 41;
    shed = Building({{80, 0}, {90, 0}, {90, 10}, {80, 10}}, 6, mapc::kRoofFlat, u"");
    shed.source_id = 42;
    mapc::MapModel m;
    m.areas = {station, hall, shed};
    std::map<mapc::CellKey, mapc::CellBlocks> cells;
    mapc::CityStats stats;
    mapc::build_city_models(m, cells, stats);
    if (!cells.empty()) bytes = cells.begin()->second.layers.at(mapc::kLayerCityModels);
  }
  void Fill(TmqDalCell* cell) {
    const uint8_t* blocks[4] = {bytes.data(), nullptr, nullptr, nullptr};
    const int32_t sizes[4] = {static_cast<int32_t>(bytes.size()), 0, 0, 0};
    tmq_dal_fill_cell_from_blocks(cell, 17, blocks, sizes);
  }
};

struct Seen {
  std::vector<TmqSquareBuildingRecord> records;
  static void Visit(void* c, const TmqSquareBuildingRecord& r) { static_cast<Seen*>(c)->records.push_back(r); }
};

TEST(SquareBuildingWalk, EveryModelRecordOfTheCellReachesTheSquaresWithItsBoxAndKind) {
  Block b;
  ASSERT_FALSE(b.bytes.empty());
  struct Case {
    int layer, kind;
  };
  for (const Case& k : {Case{17, 10}, Case{27, 11}}) {
    TmqDalCell cell{};
    b.Fill(&cell);
    Seen seen;
    int32_t counted = 0;
    EXPECT_GE(tmq_gl_WalkCityCellBuildings(&cell, k.layer, &counted, &Seen::Visit, &seen), 3);
    ASSERT_EQ(seen.records.size(), 3u) << "the fetched station and the models of the hall and the shed";
    EXPECT_EQ(counted, 3);
    // Each building's box, the fetched station under its own id.
    for (const mapc::Area* a : {&b.station, &b.hall, &b.shed}) {
      const int32_t box[4] = {a->ring[0].x, a->ring[0].y, a->ring[2].x, a->ring[2].y};
      int found = 0;
      for (const TmqSquareBuildingRecord& r : seen.records) {
        if (!std::equal(box, box + 4, r.rect)) continue;
        ++found;
        EXPECT_EQ(r.kind, k.kind);
        if (a == &b.station) {
          EXPECT_EQ(r.keyId, 223848687);
        }
        EXPECT_NE(r.keyId, 0);
      }
      EXPECT_EQ(found, 1) << k.layer;
    }
  }
  EXPECT_EQ(tmq_gl_WalkCityCellBuildings(nullptr, 17, nullptr, &Seen::Visit, nullptr), 0);
}

struct Host {
  Block* block;
  TmqLabelSet* set;
  int walks = 0;
  static int List(void*, int, int, const int32_t*, int* count, int32_t* ids) {
    ids[0] = 7001;
    *count = 1;
    return 0;
  }
  static int WalkLayer(void* h, int32_t, int layer, void (*visit)(void*, const TmqSquareBuildingRecord&), void* ctx) {
    auto* host = static_cast<Host*>(h);
    ++host->walks;
    TmqDalCell cell{};
    host->block->Fill(&cell);
    tmq_gl_WalkCityCellBuildings(&cell, layer, nullptr, visit, ctx);
    return 0;
  }
  static void Keep(void* h, int32_t, const TmqSquareBuildingRecord& r, const TmqTileView* v) {
    tmq_gl_KeepSquareBuilding(&static_cast<Host*>(h)->set->tiles, r, v);
  }
};

TEST(SquareBuildingWalk, ATiltedViewAsksForEachModelOnceAndKeepsTheBuildingsInView) {
  Block b;
  ASSERT_FALSE(b.bytes.empty());
  TmqLabelSet set;
  tmq_tile_label_InitSet(&set, 16);
  TmqRequestList* list = nullptr;
  ASSERT_EQ(tmq_tile_AllocRequestList(&list), 0);
  Host host{&b, &set};
  TmqTileSquares& t = set.tiles;
  t.requests = list;
  t.host = &host;
  t.listCells = &Host::List;
  t.hostTextObjects = 1;
  t.addBuildingRecord = &Host::Keep;
  t.walkBuildings = &Host::WalkLayer;
  t.landmarksAllowed = [](void*, const TmqTileView*) { return true; };
  set.labelOptions = 17 | kSquareLoading;
  set.scaleLevel = 18;
  TmqTileView view;
  view.flags = kViewKindPerspective << kViewKindShift;
  view.mapRect = {kX, kY, kX + static_cast<int32_t>(65 * 32.4), kY + static_cast<int32_t>(20 * 32.4)};
  ASSERT_EQ(view.Kind(), kViewKindPerspective);
  ASSERT_EQ(tmq_tile_tmssquare_LoadView(&set, &view), 0);
  EXPECT_EQ(host.walks, 2) << "layers 27 and 17";
  // Layers 21, 23, 30, 27, 17 and 22 of the cell, and the blocks of the two
  // models in view once each (both layers list them); the shed lies beyond the view.
  EXPECT_EQ(list->count, 6 + 2);
  int kept = 0, inView = 0;
  for (const TmqSquareBuilding& r : t.buildingRecords) {
    if (r.id == 0) continue;
    ++kept;
    inView += (r.flags & kBuildingInView) != 0 ? 1 : 0;
  }
  EXPECT_EQ(kept, 2);
  EXPECT_EQ(inView, 2);
  // Without square loading nothing is asked for.
  tmq_tile_CommitRequestKeys(list);
  set.labelOptions = 17;
  host.walks = 0;
  ASSERT_EQ(tmq_tile_tmssquare_LoadView(&set, &view), 0);
  EXPECT_EQ(host.walks, 0);
  EXPECT_EQ(list->count, 0);
  tmq_tile_FreeRequestList(&list);
}

}  // namespace
