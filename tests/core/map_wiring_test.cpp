// Engine creation joins the map view to its neighbours. Positioning: fixes fed
// to the location module along a road of compiled Sha Tin move the map's centre
// with the matched position and turn a heading-up map with its heading; before
// the first fix the map stays on the data set's centre. User data: the address
// book's places drawn by a map update are kept for touches until the map
// modules are reset, and the history track being recorded is drawn.
#include <gtest/gtest.h>

#ifdef NAVI_HAVE_MAPC
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base_api.h"
#include "core_fixture.h"
#include "loc/engine/loc_state.h"
#include "loc/module/loc_module.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "support/drawn_map.h"
#include "support/gps_input.h"
#include "support/shared_data.h"
#include "tile/module/map_layers.h"
#include "tile/module/map_module.h"
#include "tile/module/map_symbols.h"
#include "tile/render/render.h"
#include "tile/render/window_view.h"
#include "userdata/addressbook/address_book.h"
#include "userdata/track/his_track_store.h"

using namespace coretest;
namespace fs = std::filesystem;

namespace {

constexpr double kUnitsPerMetre = 3600000.0 / 111320.0;  // north-south
constexpr double kPi = 3.141592653589793;

// Compass degrees of the way from a to b, as the receiver gives its course.
int16_t Course(const mapc::MapPoint& a, const mapc::MapPoint& b) {
  const double lat = a.y / 3600000.0 * kPi / 180.0;
  const double east = (b.x - a.x) * std::cos(lat), north = b.y - a.y;
  const long c = std::lround(std::atan2(east, north) * 180.0 / kPi);
  return static_cast<int16_t>((c % 360 + 360) % 360);
}

TmqLocInput Fix(const mapc::MapPoint& p, int second, int16_t course) {
  const int32_t speed = static_cast<int32_t>(std::lround(10 * 3600 / 0.5144444));  // 10 m/s
  return navi_test::gps_input(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y),
                              120000 + second / 60 * 100 + second % 60, speed, 8, course);
}

// Copies the device folder's style into a data set, so that frames draw the map:
// false when the device folder has none.
bool CopyStyle(const std::string& dir) {
  for (const char* style : {"quelvardnavisymbol.dll", "quelvardnavirender.dll"}) {
    const fs::path from = fs::path(NAVI_DEVICE_DATA_DIR) / style;
    if (!fs::exists(from)) return false;
    fs::copy_file(from, fs::path(dir) / style, fs::copy_options::overwrite_existing);
  }
  return true;
}

// One east-west road, Main Street, through a, b and c.
drawn::DrawnSet MainStreet() {
  return drawn::DrawnMap(R"(
      a-----b-----c
  )",
                         R"(
      | nodes | name        | class   |
      | abc   | Main Street | primary |
  )")
      .compile();
}

// An engine over a data set folder, with the map module attached to its renderer.
class MapWiringTest : public CoreTest {
 protected:
  void CreateOver(const std::string& dir) {
    const std::string root = dir + "/";
    const char* savedRoot = g_dataRoot;
    g_dataRoot = root.c_str();
    const int created = Create(TMQ_CF_NO_WORKER);
    g_dataRoot = savedRoot;
    ASSERT_EQ(created, 0);
    map_ = tmq_hc_map_GetState();
    ASSERT_NE(map_, nullptr);
    renderer_ = map_->renderer;
    ASSERT_NE(renderer_, nullptr);
  }
  TmqHcMapState* map_ = nullptr;
  TmqTileRenderer* renderer_ = nullptr;
};

}  // namespace

TEST_F(MapWiringTest, FixesAlongAShaTinRoadMoveTheMapCentre) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, st, err)) << err;
  const std::string dir = std::string(NAVI_TEST_BINARY_DIR) + "/map_position_tmp/shatin_" + std::to_string(::getpid());
  fs::remove_all(dir);
  mapc::WriteOptions opt;
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(model, dir, opt, cs, err)) << err;
  CopyStyle(dir);

  // Fixes about 40 m apart along the road of most shape points.
  const mapc::Road* road = nullptr;
  for (const auto& r : model.roads)
    if (road == nullptr || r.points.size() > road->points.size()) road = &r;
  ASSERT_NE(road, nullptr);
  std::vector<mapc::MapPoint> fixes{road->points.front()};
  for (const auto& p : road->points)
    if (std::hypot(p.x - fixes.back().x, p.y - fixes.back().y) >= 40 * kUnitsPerMetre) fixes.push_back(p);
  ASSERT_GE(fixes.size(), 8u);
  fixes.resize(8);

  ASSERT_NO_FATAL_FAILURE(CreateOver(dir));
  TmqHcLocState* L = tmq_hc_loc_GetState();
  ASSERT_NE(L, nullptr);
  tmq_hc_loc_SetNavigationMode(kNavModeDriving);
  TmqHcMapState* s = map_;
  TmqTileRenderer* r = renderer_;
  const int window = r->mainWindow;

  // Before any fix the map opens on its start centre and stays there.
  const int32_t openX = s->position.x, openY = s->position.y;
  ASSERT_EQ(tmq_hc_map_UpdateLocked(), 0);
  EXPECT_EQ(s->position.x, openX);
  EXPECT_EQ(s->position.y, openY);

  ASSERT_EQ(tmq_hc_map_SetViewKind(1), 0);  // heading-up
  const int32_t centreCol = (s->view.viewArea[0] + s->view.viewArea[2] + 1) / 2;
  const int32_t centreRow = s->view.centreY;
  int32_t lastX = openX, lastY = openY;
  int moved = 0;
  uint32_t status = 0;
  for (size_t i = 1; i < fixes.size(); ++i) {
    const TmqLocInput in = Fix(fixes[i], static_cast<int>(i) * 4, Course(fixes[i - 1], fixes[i]));
    ASSERT_EQ(tmq_hc_loc_PushInput(&L->input, &in, nullptr), 0);
    tmq_hc_loc_UpdateLocked(&status);
    ASSERT_EQ(tmq_hc_map_UpdateLocked(), 0) << "fix " << i;
    // The map's vehicle is positioning's matched position, near the fix.
    const TmqLocOutput& m = L->matched.output;
    ASSERT_FALSE(m.x == 0 && m.y == 0) << "fix " << i;
    EXPECT_EQ(s->position.x, m.x) << "fix " << i;
    EXPECT_EQ(s->position.y, m.y) << "fix " << i;
    EXPECT_LT(std::hypot(m.x - fixes[i].x, m.y - fixes[i].y), 30 * kUnitsPerMetre) << "fix " << i;
    // Positioning's compass bearing, anticlockwise from east for the map.
    EXPECT_EQ(s->position.heading, ((90 - m.heading) % 360 + 360) % 360) << "fix " << i;
    // The frame is centred on it and turned by the heading-up rule.
    int32_t col = 0, row = 0;
    ASSERT_EQ(tmq_tile_MapToScreenSimple(r, m.x, m.y, &col, &row, window), 0) << "fix " << i;
    EXPECT_NEAR(col, centreCol, 1) << "fix " << i;
    EXPECT_NEAR(row, centreRow, 1) << "fix " << i;
    // Heading-up puts the bearing of travel at the top.
    EXPECT_EQ(tmq_hc_map_GetRotation(s), (m.heading % 360 + 360) % 360) << "fix " << i;
    if (m.x != lastX || m.y != lastY) ++moved;
    lastX = m.x;
    lastY = m.y;
  }
  EXPECT_GE(moved, 5) << "the centre follows the fixes";
  // Heading-up along the road: the first fix's place now lies below the vehicle.
  int32_t col = 0, row = 0;
  ASSERT_EQ(tmq_tile_MapToScreenSimple(r, fixes[fixes.size() - 2].x, fixes[fixes.size() - 2].y, &col, &row, window), 0);
  EXPECT_GT(row, centreRow);

  ASSERT_EQ(tmq_hc_Destroy(ctx_), 0);
  fs::remove_all(dir);
}
namespace {

// Every symbol is a 20 x 20 opaque square.
uint32_t g_square[400];
int Pictures(const TmqHcMapDrawRequest*, int, TmqHcMapPictureInfo* info) {
  info->width = info->height = 20;
  info->resultKind = 1;
  info->blitKind = 9;
  info->pixels = reinterpret_cast<const uint8_t*>(g_square);
  info->imageType = 4;
  info->stride = 20;
  return 0;
}

TmqAddressEntry Entry(const mapc::MapPoint& p, const char16_t* name) {
  TmqAddressEntry e{};
  e.x = static_cast<int32_t>(p.x);
  e.y = static_cast<int32_t>(p.y);
  e.ref = -1;
  std::char_traits<char16_t>::copy(e.name, name, std::char_traits<char16_t>::length(name));
  return e;
}

}  // namespace

TEST_F(MapWiringTest, AddressBookPlacesDrawnOnTheMapAreKeptForTouches) {
  const drawn::DrawnSet set = MainStreet();
  ASSERT_NO_FATAL_FAILURE(CreateOver(set.dir));
  TmqTileRenderer* r = renderer_;

  // Entry 0 at b, on the screen; entry 1 some 30 km away.
  const mapc::MapPoint b = set.at('b');
  TmqAddressEntry near = Entry(b, u"Near");
  TmqAddressEntry far = Entry(mapc::MapPoint{b.x + 1000000, b.y}, u"Far");
  ASSERT_EQ(tmq_ud_addr_AddEntry(&near), 0);
  ASSERT_EQ(tmq_ud_addr_AddEntry(&far), 0);
  const int32_t anywhere[2] = {400, 240};
  EXPECT_EQ(tmq_ud_addr_HitTestMapItem(anywhere, nullptr, nullptr), -2) << "no list before the first map update";

  tmq_hc_map_SetPictureService(Pictures);
  const TmqHcMapSymbolSet symbols{{501, 502, 503}, 600, 610, 620, 0, 0, 0, {}, 0};
  tmq_hc_map_SetSymbolSet(&symbols);
  const int32_t centre[2] = {static_cast<int32_t>(b.x), static_cast<int32_t>(b.y)};
  ASSERT_EQ(tmq_hc_map_SetCenter(0, centre), 0);
  ASSERT_EQ(tmq_hc_map_UpdateLocked(), 0);

  // The place stands on its point, anchored at its bottom centre; a touch on it
  // finds entry 0, a touch below it nothing.
  int32_t col = 0, row = 0;
  ASSERT_EQ(tmq_tile_MapToScreenSimple(r, centre[0], centre[1], &col, &row, r->mainWindow), 0);
  const int32_t onIcon[2] = {col, row - 10}, below[2] = {col, row + 5};
  int32_t rect[4] = {};
  EXPECT_EQ(tmq_ud_addr_HitTestMapItem(onIcon, nullptr, rect), 0);
  EXPECT_EQ(rect[0], col - 10);
  EXPECT_EQ(rect[1], row - 20);
  EXPECT_EQ(rect[2], col + 9);
  EXPECT_EQ(rect[3], row - 1);
  EXPECT_EQ(tmq_ud_addr_HitTestMapItem(below, nullptr, nullptr), -3);
  int32_t indexes[2] = {-1, -1};
  EXPECT_EQ(tmq_ud_addr_HitTestMapItems(onIcon, indexes, nullptr, 2), 1) << "the far entry is not drawn";

  // A second update draws the list anew rather than adding to it.
  ASSERT_EQ(tmq_hc_map_RequestRedrawAll(1, 0), 0);
  ASSERT_EQ(tmq_hc_map_UpdateLocked(), 0);
  EXPECT_EQ(tmq_ud_addr_HitTestMapItems(onIcon, indexes, nullptr, 2), 1);

  // Resetting the map modules frees the list.
  tmq_hc_ResetModules(0x2, 0);
  EXPECT_EQ(tmq_ud_addr_HitTestMapItem(onIcon, nullptr, nullptr), -2);

  tmq_hc_map_SetPictureService(nullptr);
  tmq_hc_map_SetSymbolSet(nullptr);
  ASSERT_EQ(tmq_hc_Destroy(ctx_), 0);
  EXPECT_EQ(tmq_hc_map_UserData().placeEntry, nullptr) << "the join ends with the engine";
}

TEST_F(MapWiringTest, HistoryTrackBeingRecordedIsDrawnOnTheMap) {
  const drawn::DrawnSet set = MainStreet();
  if (!CopyStyle(set.dir)) GTEST_SKIP() << "no style files";
  ASSERT_NO_FATAL_FAILURE(CreateOver(set.dir));
  TmqTileRenderer* r = renderer_;
  uint32_t inner = 0, outer = 0;
  int32_t width = 0, half = 0;
  ASSERT_EQ(tmq_hc_map_GetStyleValues(kRuleTrackRecording, &inner, &outer, &width, &half), 0);

  // The view at b at 1:10000; the track runs north from 100 m to 340 m above b.
  const mapc::MapPoint b = set.at('b');
  const int32_t centre[2] = {static_cast<int32_t>(b.x), static_cast<int32_t>(b.y)};
  ASSERT_EQ(tmq_hc_map_SetCenter(0, centre), 0);
  ASSERT_EQ(tmq_hc_map_SetScale(10000), 0);
  ASSERT_EQ(tmq_hc_map_UpdateLocked(), 0);
  const int32_t mid[2] = {centre[0], centre[1] + static_cast<int32_t>(220 * kUnitsPerMetre)};
  int32_t col = 0, row = 0;
  ASSERT_EQ(tmq_tile_MapToScreenSimple(r, mid[0], mid[1], &col, &row, r->mainWindow), 0);
  auto pixel = [&](int32_t x, int32_t y) {
    const uint8_t* pixels = nullptr;
    int w = 0, h = 0, stride = 0, bpp = 0;
    EXPECT_EQ(tmq_hc_map_PaintSource(&pixels, &w, &h, &stride, &bpp), 0);
    uint32_t v = 0;
    std::memcpy(&v, pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * bpp, static_cast<size_t>(bpp));
    return v;
  };
  const uint32_t before = pixel(col, row), aside = pixel(col + 40, row);

  ASSERT_EQ(tmq_ud_track_StartRecording(), 0);
  for (int m = 100; m <= 340; m += 60) {
    const TmqHisTrackPoint p{centre[0], centre[1] + static_cast<int32_t>(m * kUnitsPerMetre)};
    ASSERT_EQ(tmq_ud_track_AddPoint(&p), 0) << m;
  }
  ASSERT_EQ(tmq_hc_map_RequestRedrawAll(1, 0), 0);
  ASSERT_EQ(tmq_hc_map_UpdateLocked(), 0);
  EXPECT_NE(pixel(col, row), before) << "the track is drawn over the map";
  EXPECT_EQ(pixel(col + 40, row), aside) << "and nowhere else";
  ASSERT_EQ(tmq_hc_Destroy(ctx_), 0);
}
#endif
