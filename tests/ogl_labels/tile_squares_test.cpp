// The tile squares of the GL frame: the squares a camera sees found through the
// GL core's projection, their data requests, ageing and reuse, sub-tiles and
// the nearest loaded ancestor.
#include "tile/label/tile_squares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "dal/data_path/data_service.h"
#include "ogl/gl_rig.h"
#include "tile/label/label_set.h"
#include "tile/ogl/gl_label_ops.h"
#include "tile/overlay/request_list.h"

namespace {

constexpr double kUnitsPerDegree = 3600000.0;

struct Squares {
  TmqLabelSet set;
  std::vector<TmqTmsSquare> list;
  TmqRequestList* requests = nullptr;
  explicit Squares(int capacity = 8) : list(static_cast<size_t>(capacity)) {
    TmqTileSquares& t = set.tiles;
    t.scratchSide = 512;
    tmq_tile_InitTileGrid(&t.squareGrid, 512);
    tmq_tile_InitTileGrid(&t.dataGrid, 256);
    t.squares = list.data();
    t.squareCapacity = static_cast<int16_t>(capacity);
    EXPECT_EQ(tmq_tile_AllocRequestList(&requests), 0);
    t.requests = requests;
    // Start-up values: buildings from zoom 17, sub-tiles up to zoom 11; loading on.
    set.labelOptions = 17u | 11u << kSquareSubTileShift | kSquareLoading;
  }
  ~Squares() { tmq_tile_FreeRequestList(&requests); }
  TmqTmsSquare* Add(int zoom, int column, int row) {
    return tmq_tile_tmssquare_FindOrAdd(&set, TmqSquareRequest{zoom, column, row});
  }
  void NextFrame() {
    for (int i = 0; i < set.tiles.squareCount; ++i) {
      ++list[static_cast<size_t>(i)].age;
      list[static_cast<size_t>(i)].state &= ~square_state::kInView;
    }
  }
  std::vector<TmqFeatureKey> Keys() const { return {requests->keys, requests->keys + requests->count}; }
};

TEST(TileSquares, SeenAgainKeepsItsTexturesAndAgesBackToZero) {
  Squares s;
  TmqTmsSquare* q = s.Add(15, 100, 200);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->state & 0x1FFFu, 1u | 1u << 1 | 1u << 5 | 1u << 9);
  EXPECT_STREQ(q->quadKey, std::string(q->quadKey).c_str());
  EXPECT_EQ(std::string(q->quadKey).size(), 15u);
  q->rasterTexture.name = 7, q->overlayTexture.name = 8;
  q->state = (q->state & ~(0xFu << 1)) | 2u << 1;  // raster done
  for (int f = 0; f < 10; ++f) s.NextFrame();
  EXPECT_EQ(q->age, 10u);
  EXPECT_EQ(s.Add(15, 100, 200), q);
  EXPECT_EQ(q->age, 0u);
  EXPECT_EQ(q->rasterTexture.name, 7u);
  EXPECT_EQ(q->overlayTexture.name, 8u);
  EXPECT_EQ(square_state::work(q->state, square_state::kRasterShift), 2u);   // stays done
  EXPECT_EQ(square_state::work(q->state, square_state::kOverlayShift), 1u);  // pending again
  EXPECT_NE(q->state & square_state::kInView, 0u);
  EXPECT_EQ(s.set.tiles.squareCount, 1);
}

TEST(TileSquares, FullListReusesTheOldestOutOfViewOrGivesNone) {
  Squares s(3);
  TmqTmsSquare* a = s.Add(15, 1, 1);
  TmqTmsSquare* b = s.Add(15, 2, 1);
  TmqTmsSquare* c = s.Add(15, 3, 1);
  // Every square in view and the list full: no square for a fourth position.
  EXPECT_EQ(s.Add(15, 4, 1), nullptr);
  s.NextFrame();
  s.NextFrame();
  s.Add(15, 1, 1);  // a seen again
  // b and c are out of view with equal ages: the first of them is reused.
  a->rasterTexture.name = 0;
  b->rasterTexture.name = 21;
  TmqTmsSquare* d = s.Add(15, 5, 1);
  EXPECT_EQ(d, b);
  EXPECT_EQ(d->column, 5);
  EXPECT_EQ(d->age, 0u);
  EXPECT_EQ(d->rasterTexture.name, 21u);  // rendered over, not dropped
  s.NextFrame();
  c->age = 9;
  EXPECT_EQ(s.Add(15, 6, 1), c);  // the largest age wins
}

TEST(TileSquares, SubTilesOfASquareAndAtTheWorldsEastEdge) {
  Squares s;
  TmqTmsSquare q;
  q.zoom = 10, q.column = 100, q.row = 200;
  TmqTmsSquare out[16];
  ASSERT_EQ(tmq_tile_tmssquare_ListSubTiles(&s.set, &q, 16, out), 4);
  const int want[4][2] = {{200, 400}, {200, 401}, {201, 400}, {201, 401}};  // column by column
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(out[i].column, want[i][0]) << i;
    EXPECT_EQ(out[i].row, want[i][1]) << i;
    EXPECT_EQ(out[i].state, 3u);
    char key[32] = {};
    tmq_tile_TileToQuadKey(&s.set.tiles.dataGrid, want[i][0], want[i][1], 10, key);
    EXPECT_STREQ(out[i].quadKey, key);
  }
  // The last square of a row at zoom 10: its last data column is still listed.
  q.column = (1 << 9) - 1;
  ASSERT_EQ(tmq_tile_tmssquare_ListSubTiles(&s.set, &q, 16, out), 4);
  EXPECT_EQ(out[2].column, (1 << 10) - 1);
  EXPECT_EQ(tmq_tile_tmssquare_ListSubTiles(&s.set, &q, 3, out), kSquareNoRoom);
}

TEST(TileSquares, AncestorIsTheClosestLoadedPrefix) {
  Squares s;
  TmqTmsSquare* coarse = s.Add(12, 10, 20);
  TmqTmsSquare* near = s.Add(14, 40, 80);
  TmqTmsSquare* q = s.Add(16, 160, 320);
  for (TmqTmsSquare* a : {coarse, near}) {
    a->state = (a->state & ~square_state::kInView & ~(0xFu << 1)) | 2u << 1;
    a->rasterTexture.name = 3;
  }
  EXPECT_EQ(tmq_tile_tmssquare_FindAncestor(&s.set, q), near);
  near->rasterTexture.name = 0;  // not loaded
  EXPECT_EQ(tmq_tile_tmssquare_FindAncestor(&s.set, q), coarse);
  coarse->state |= square_state::kInView;
  EXPECT_EQ(tmq_tile_tmssquare_FindAncestor(&s.set, q), nullptr);
}

int TwoCells(void*, int, int, const int32_t*, int* count, int32_t* ids) {
  ids[0] = 1001, ids[1] = 1002;
  *count = 2;
  return 0;
}

// The centre of an 800 x 480 frame over Sha Tin at zoom 15; the GL camera maps
// scene units (grid pixels from the centre, y northward) one to one on the surface.
struct Camera {
  gl_rig::Rig rig;
  int Start() {
    gl_rig::Options o;
    o.width = 800, o.height = 480;
    if (rig.Start(o) == 1) return 1;
    TmqGlState* st = rig.S();
    tmq_gl_MatrixIdentity(st->projection);
    tmq_gl_MatrixOrtho(st->projection, -400, 400, -240, 240, -100, 100);
    tmq_gl_MatrixIdentity(st->modelView);
    st->camera.eye[1] = -1e6f, st->camera.eye[2] = 1e6f;
    return 0;
  }
};

TEST(TileSquaresInView, TheSquaresUnderTheFrameAreFoundAndTheirDataRequested) {
  Camera cam;
  if (cam.Start() == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  Squares s(16);
  TmqTileSquares& t = s.set.tiles;
  t.gl = cam.rig.renderer->glLabelOps;
  t.listCells = TwoCells;
  t.scale = 10000;
  s.set.scaleLevel = 15;
  const double lon = 114.1883, lat = 22.3827;
  t.centre[0] = static_cast<int32_t>(std::lround(lon * kUnitsPerDegree));
  t.centre[1] = static_cast<int32_t>(std::lround(lat * kUnitsPerDegree));
  t.frameRect[0] = 0, t.frameRect[1] = 0, t.frameRect[2] = 799, t.frameRect[3] = 479;
  // The view's map rectangle: the frame's corners on the grid.
  int32_t px = 0, py = 0;
  tmq_tile_LonLatToPixel(&t.squareGrid, lon, lat, 15, &px, &py);
  auto unitsAt = [&](int32_t gx, int32_t gy, int32_t* x, int32_t* y) {
    double lo = 0, la = 0;
    tmq_tile_PixelToLonLat(&t.squareGrid, gx, gy, 15, &lo, &la);
    *x = static_cast<int32_t>(lo * kUnitsPerDegree), *y = static_cast<int32_t>(la * kUnitsPerDegree);
  };
  TmqTileView view;
  unitsAt(px - 400, py - 240, &view.mapRect.minX, &view.mapRect.minY);
  unitsAt(px + 400, py + 240, &view.mapRect.maxX, &view.mapRect.maxY);
  ASSERT_EQ(tmq_tile_tmssquare_Update(&s.set, &view), 0);
  // Independently: the 512-pixel squares that the frame's pixels meet.
  std::set<std::pair<int, int>> want;
  for (int c = (px - 400) / 512; c <= (px + 400) / 512; ++c)
    for (int r = (py - 240) / 512; r <= (py + 240) / 512; ++r) want.insert({c, r});
  std::set<std::pair<int, int>> got;
  for (int i = 0; i < t.squareCount; ++i)
    got.insert({s.list[static_cast<size_t>(i)].column, s.list[static_cast<size_t>(i)].row});
  EXPECT_EQ(got, want);
  EXPECT_EQ(t.centreTile[0], px / 512);
  EXPECT_EQ(t.centreTile[1], py / 512);
  // Each square was loaded by its own map box; together the boxes are the
  // squares' grid rectangle, which covers the view.
  EXPECT_EQ(t.loadedSquares, t.squareCount);
  int32_t box[4] = {};
  unitsAt(want.begin()->first * 512, want.begin()->second * 512, &box[0], &box[1]);
  unitsAt((want.rbegin()->first + 1) * 512, (want.rbegin()->second + 1) * 512, &box[2], &box[3]);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(t.loadedBox[i], box[i], 1) << i;
  EXPECT_LE(t.loadedBox[0], view.mapRect.minX);
  EXPECT_LE(t.loadedBox[1], view.mapRect.minY);
  EXPECT_GE(t.loadedBox[2], view.mapRect.maxX);
  EXPECT_GE(t.loadedBox[3], view.mapRect.maxY);
  // Each square's own kind-16 key (ahead of the rest), then layers 21, 23 and 22 of the two cells once.
  const std::vector<TmqFeatureKey> keys = s.Keys();
  ASSERT_EQ(keys.size(), want.size() + 6);
  auto packed = [](const TmqFeatureKey& k) { return std::vector<int64_t>{k.id, k.kind, k.p5, k.p6, k.p7}; };
  std::set<std::vector<int64_t>> squareKeys, listed;
  for (size_t i = 0; i < want.size(); ++i) squareKeys.insert(packed(keys[i]));
  for (int i = 0; i < t.squareCount; ++i) {
    TmqFeatureKey k{};
    ASSERT_EQ(tmq_dal_make_quad_key16(s.list[static_cast<size_t>(i)].quadKey, &k), 0);
    listed.insert(packed(k));
  }
  EXPECT_EQ(squareKeys, listed);
  std::set<std::pair<int, int>> layers;
  for (size_t i = want.size(); i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].kind, 7);
    layers.insert({keys[i].id, keys[i].p5});
  }
  EXPECT_EQ(layers,
            (std::set<std::pair<int, int>>{{1001, 21}, {1001, 22}, {1001, 23}, {1002, 21}, {1002, 22}, {1002, 23}}));
  // A second frame asks for nothing new; with loading off nothing at all.
  const int before = s.requests->count;
  ASSERT_EQ(tmq_tile_tmssquare_Update(&s.set, &view), 0);
  EXPECT_EQ(s.requests->count, before);
  tmq_tile_CommitRequestKeys(s.requests);
  s.set.labelOptions &= ~kSquareLoading;
  ASSERT_EQ(tmq_tile_tmssquare_Update(&s.set, &view), 0);
  EXPECT_EQ(s.requests->count, 0);
  // A zoom the grid cannot key ends the update with the key's error.
  s.set.scaleLevel = 22;
  EXPECT_EQ(tmq_tile_tmssquare_Update(&s.set, &view), kTileBadQuadKey);
}

}  // namespace

namespace {

// Building data: from the building zoom on, layers 30 and 27 of each cell are
// asked for, and the buildings of layer 27 in the view become kind-3 requests
// tagged with their cell; a building new to the list is registered with the GL
// scene when the label set keeps its own building records. Records of excluded
// kinds lose their in-view bit when the whole view is loaded.
struct Walk {
  std::vector<int32_t> registered;
  std::vector<int> layers;
};
int Buildings(void* host, int32_t, int layer, void (*visit)(void*, const TmqSquareBuildingRecord&), void* ctx) {
  static_cast<Walk*>(host)->layers.push_back(layer);
  TmqSquareBuildingRecord in{501, {0, 0, 10, 10}, 11, nullptr};
  TmqSquareBuildingRecord out{502, {5000, 5000, 5010, 5010}, 11, nullptr};
  visit(ctx, in);
  visit(ctx, out);
  visit(ctx, in);  // listed twice: requested and registered once
  return 0;
}
void Register(void* host, int32_t, const TmqSquareBuildingRecord& b, const TmqTileView*) {
  static_cast<Walk*>(host)->registered.push_back(b.keyId);
}
int OneCell(void*, int, int, const int32_t*, int* count, int32_t* ids) {
  ids[0] = 77;
  *count = 1;
  return 0;
}

TEST(TileSquares, BuildingDataOfTheViewFromTheBuildingZoomOn) {
  Squares s;
  Walk walk;
  TmqTileSquares& t = s.set.tiles;
  t.host = &walk;
  t.listCells = OneCell;
  t.walkBuildings = Buildings;
  t.addBuildingRecord = Register;
  t.hostTextObjects = 1;
  t.scale = 2000;
  TmqTileView view;
  view.mapRect = {-100, -100, 100, 100};
  s.set.scaleLevel = 16;  // below the building zoom (17): no building layers
  ASSERT_EQ(tmq_tile_tmssquare_LoadView(&s.set, &view), 0);
  std::set<int> layers;
  for (int i = 0; i < s.requests->count; ++i) layers.insert(s.requests->keys[i].p5);
  EXPECT_EQ(layers, (std::set<int>{21, 22, 23}));
  EXPECT_TRUE(walk.layers.empty());
  tmq_tile_CommitRequestKeys(s.requests);
  s.set.scaleLevel = 17;
  t.buildingRecords[0] = TmqSquareBuilding{9, {0, 0, 5, 5}, 10u << kBuildingKindShift};  // a landmark
  t.buildingRecords[0].flags |= kBuildingInView;
  ASSERT_EQ(tmq_tile_tmssquare_LoadView(&s.set, &view), 0);
  EXPECT_EQ(walk.layers, std::vector<int>{27});  // landmarks are not allowed here: no layer 17
  EXPECT_EQ(walk.registered, std::vector<int32_t>{501});
  int kind3 = 0;
  layers.clear();
  for (int i = 0; i < s.requests->count; ++i) {
    const TmqFeatureKey& k = s.requests->keys[i];
    if (k.kind == 3) {
      ++kind3;
      EXPECT_EQ(k.id, 501);
      EXPECT_EQ(s.requests->values[i], 77);  // tagged with the cell
    } else {
      layers.insert(k.p5);
    }
  }
  EXPECT_EQ(kind3, 1);
  EXPECT_EQ(layers, (std::set<int>{21, 22, 23, 27, 30}));
  EXPECT_EQ(t.buildingRecords[0].flags & kBuildingInView, 0u);  // a landmark without landmarks
}

}  // namespace
