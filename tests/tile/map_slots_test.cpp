// The smaller slots of the map interface: style loading, the label band of a
// perspective window, the location-code origin and the centre as a location code
// (through the registered table), the screen position of a route place, and the
// slots whose service is missing answering their failure codes.
#include "tile/module/map_slots.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dal/aux_db/district_db.h"
#include "dal/data_path/work_area_setup.h"
#include "support/district_fixture.h"
#include "support/headless_map.h"
#include "tile/module/map_module.h"
#include "tile/render/frame_context.h"
#include "tile/render/render.h"
#include "tile/render/window_view.h"
#include "tile/style/style_files.h"
#include "tile/style/style_tables.h"
#include "util/zcode.h"

namespace {

constexpr int32_t kShaTinX = 411084000;  // 114.19 E
constexpr int32_t kShaTinY = 80568000;   // 22.38 N

TmqHcMapPosition g_fix{};
bool g_hasDestination = false;
int32_t g_destination[2] = {0, 0};
std::vector<std::string> g_calls;

void PositionSource(TmqHcMapPosition* p) { *p = g_fix; }
int PlanDestination(int32_t point[2]) {
  if (!g_hasDestination) return -1;
  point[0] = g_destination[0];
  point[1] = g_destination[1];
  return 0;
}
int FrameDrawer(TmqHcMapState* s, int window, const int32_t*) {
  return tmq_tile_ClearWindow(s->renderer, 0xFF202020u, window);
}
// A host's replacement of slot 55 in the registered table.
int RecordingSetCenter(int type, const int32_t* p) {
  g_calls.push_back(std::to_string(type) + ":" + std::to_string(p[0]) + "," + std::to_string(p[1]));
  return tmq_hc_map_SetCenter(type, p);
}

class MapSlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fix = TmqHcMapPosition{kShaTinX, kShaTinY, 45, 0, 0, 0, 1, 1};
    g_hasDestination = false;
    g_calls.clear();
    TmqHcMapNeighbours n{};
    n.planDestination = PlanDestination;
    ASSERT_NO_FATAL_FAILURE(map_.Start(kShaTinX, kShaTinY, FrameDrawer, PositionSource, &n));
    s_ = map_.state;
    core_ = map_.core.get();
    tmq_hc_map_InstallApi(&core_->mapApi, 1);
  }
  void TearDown() override { map_.Stop(); }
  template <typename F>
  F Slot(int slot) {
    return reinterpret_cast<F>(*tmq_hc_map_ApiSlot(&core_->mapApi, slot));
  }

  testmap::HeadlessMapView map_;
  std::unique_ptr<TmqTileRenderer>& renderer_ = map_.renderer;
  TmqCore* core_ = nullptr;
  TmqHcMapState* s_ = nullptr;
};

// Slot 7 with files that cannot be read: the built-in defaults stand in, the loader's
// -1 comes back, and the next update redraws everything.
TEST_F(MapSlotsTest, StyleLoadForcesAFullRedraw) {
  ASSERT_EQ(tmq_hc_map_Update(0), 0);
  tmq_hc_map_SetRedrawStage(s_, 2);
  const std::string absent = std::string(NAVI_TEST_BINARY_DIR) + "/map_slots_absent.dll";
  auto load = Slot<int (*)(const char*, const char*)>(7);
  EXPECT_EQ(load(absent.c_str(), absent.c_str()), kStyleFilesDefaults);
  EXPECT_EQ(tmq_hc_map_GetRedrawStage(s_), 1);
  EXPECT_EQ(tmq_hc_map_NeedsRedraw(), 1);
  EXPECT_EQ(load(nullptr, absent.c_str()), kStyleFilesDefaults);  // both paths are required
  // Slot 8 hands the renderer's refusal of a missing file image back.
  EXPECT_EQ(Slot<int (*)(const uint8_t*, size_t, const TmqStyleLocations*)>(8)(nullptr, 0, nullptr), -1);
}

// Slot 52: the label band by the point's row, only in a perspective view.
TEST_F(MapSlotsTest, LabelBandOfAPerspectiveWindow) {
  auto style = std::make_unique<TmqStyleTables>();
  style->labelBandCount = 2;
  style->labelBands[0] = TmqLabelBand{5, 200};
  style->labelBands[1] = TmqLabelBand{7, 400};
  TmqStyleTables* saved = renderer_->style;
  renderer_->style = style.get();
  auto band = Slot<int (*)(const int32_t*, int)>(52);
  TmqTileViewRequest q{kShaTinX, kShaTinY, 0, 0, 799, 479, 400, 240, 10000, 0, 0, 0};
  ASSERT_EQ(tmq_tile_SetWindowView(renderer_.get(), &q, 1), 0);
  const int32_t top[2] = {400, 100}, low[2] = {400, 300};
  EXPECT_EQ(band(top, 1), -1);  // flat view
  q.threeD = 1;
  q.pitch = 40;
  ASSERT_EQ(tmq_tile_SetWindowView(renderer_.get(), &q, 1), 0);
  const struct {
    const int32_t* point;
    int window;
    int expected;
  } cases[] = {
      {top, 1, 5}, {low, 1, 7}, {top, 14, -8}, {top, -3, -8}, {nullptr, 1, kMapBadArgument},
  };
  for (const auto& c : cases) EXPECT_EQ(band(c.point, c.window), c.expected) << c.window;
  renderer_->style = saved;
}

// Slots 53 and 54 move points to and from the location-code origin; either output may be null.
TEST_F(MapSlotsTest, CodeOriginSlots) {
  auto to = Slot<int (*)(int32_t, int32_t, int32_t*, int32_t*)>(53);
  auto from = Slot<int (*)(int32_t, int32_t, int32_t*, int32_t*)>(54);
  int32_t x = 0, y = 0;
  EXPECT_EQ(to(333705, 237307, &x, &y), 0);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 7);
  EXPECT_EQ(from(x, y, &x, nullptr), 0);
  EXPECT_EQ(x, 333705);
  EXPECT_EQ(from(1, 2, nullptr, nullptr), 0);
}

// Slots 56 and 58: the centre as a location code goes through the registered slots 55
// and 57; codes that do not decode leave the centre alone.
TEST_F(MapSlotsTest, CentreByLocationCode) {
  core_->mapApi.slot[kMapSlotSetCenter] = tmq_AsProc(RecordingSetCenter);
  auto byCode = Slot<int (*)(int, const char*)>(56);
  auto codeOf = Slot<int (*)(int, char*, int32_t)>(58);
  const int32_t target[2] = {kShaTinX + 360000, kShaTinY - 72000};
  char code[kCenterCodeChars] = {};
  tmq_zcode_FromPlace(target[0], target[1], code);

  const struct {
    const char* code;
    int expected;
  } refused[] = {{nullptr, kMapBadArgument}, {"12345678", -1}, {"1234567890", -1}, {kTmqZcodeOutOfRange, -2}};
  for (const auto& c : refused) {
    EXPECT_EQ(byCode(1, c.code), c.expected) << (c.code ? c.code : "null");
    EXPECT_EQ(s_->browseX, kShaTinX);
  }
  EXPECT_TRUE(g_calls.empty());

  ASSERT_EQ(byCode(1, code), 0);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0], "1:" + std::to_string(target[0]) + "," + std::to_string(target[1]));
  EXPECT_EQ(s_->browseX, target[0]);
  EXPECT_EQ(s_->browseY, target[1]);

  char text[16];
  std::memset(text, 'x', sizeof(text));
  EXPECT_EQ(codeOf(1, text, kCenterCodeChars - 1), kMapBadArgument);  // no room for the terminator
  EXPECT_EQ(text[0], 'x');
  EXPECT_EQ(codeOf(1, nullptr, 16), kMapBadArgument);
  EXPECT_EQ(codeOf(3, text, 16), kMapBadArgument);  // slot 57 refuses type 3
  ASSERT_EQ(codeOf(1, text, kCenterCodeChars), 0);
  EXPECT_STREQ(text, code);
  ASSERT_EQ(codeOf(0, text, kCenterCodeChars), 0);  // type 0: the vehicle
  tmq_zcode_FromPlace(kShaTinX, kShaTinY, code);
  EXPECT_STREQ(text, code);
}

// Slot 26: only a place the route module offers and the last frame shows has a screen position.
TEST_F(MapSlotsTest, PlaceScreenPosition) {
  auto place = Slot<int (*)(int, int, int32_t, int16_t*)>(26);
  int16_t out[2] = {-1, -1};
  g_hasDestination = true;
  g_destination[0] = kShaTinX;
  g_destination[1] = kShaTinY;
  EXPECT_EQ(place(0, kPlaceDestination, 0, out), -3);  // nothing drawn yet
  ASSERT_EQ(tmq_hc_map_Update(0), 0);
  const struct {
    int type;
    bool hasDestination;
    int32_t dx;
    int expected;
  } cases[] = {
      {kPlaceStart, true, 0, kMapNoPlace},
      {kPlaceWaypoint, true, 0, kMapNoPlace},
      {kPlaceRoutePoint, true, 0, kMapNoPlace},
      {3, true, 0, kMapNoPlace},
      {kPlaceDestination, false, 0, kMapNoPlace},
      {kPlaceDestination, true, 36000000, -3},
      {kPlaceDestination, true, 0, 0},
  };
  for (const auto& c : cases) {
    g_hasDestination = c.hasDestination;
    g_destination[0] = kShaTinX + c.dx;
    EXPECT_EQ(place(0, c.type, 0, out), c.expected) << c.type << " " << c.dx;
  }
  EXPECT_NEAR(out[0], s_->view.centreX, 1);
  EXPECT_NEAR(out[1], s_->view.centreY, 1);
  EXPECT_EQ(place(0, kPlaceDestination, 0, nullptr), kMapBadArgument);

  // With the route module's start, two waypoints (the second off the map) and one
  // route point: each by its type and index.
  s_->neighbours.planStart = [](int32_t p[2]) {
    p[0] = kShaTinX - 3000, p[1] = kShaTinY;
    return 0;
  };
  s_->neighbours.planWaypoint = [](int32_t i, int32_t p[2]) {
    if (i < 0 || i > 1) return -1;
    p[0] = kShaTinX + (i == 0 ? 3000 : 36000000), p[1] = kShaTinY;
    return 0;
  };
  s_->neighbours.planRoutePoint = [](int32_t i, int32_t p[2]) {
    if (i != 0) return -1;
    p[0] = kShaTinX, p[1] = kShaTinY + 3000;
    return 0;
  };
  const struct {
    int type;
    int32_t index;
    int expected;
    int side;  // -1 left of the centre, 1 right, 0 above
  } more[] = {
      {kPlaceStart, 0, 0, -1},     {kPlaceWaypoint, 0, 0, 1},
      {kPlaceWaypoint, 1, -3, 0},  {kPlaceWaypoint, 2, kMapNoPlace, 0},
      {kPlaceRoutePoint, 0, 0, 0}, {kPlaceRoutePoint, 1, kMapNoPlace, 0},
      {3, 0, kMapNoPlace, 0},
  };
  for (const auto& c : more) {
    out[0] = out[1] = -1;
    ASSERT_EQ(place(0, c.type, c.index, out), c.expected) << c.type << " " << c.index;
    if (c.expected != 0) continue;
    if (c.side != 0) {
      EXPECT_EQ(out[0] < s_->view.centreX, c.side < 0) << c.type;
    } else {
      EXPECT_LT(out[1], s_->view.centreY) << "north is up";
    }
  }
}

// Slot 47 without a view record after a frame tests the point against the last
// frame's widened rectangle, whose top is its north edge: points inside it convert.
TEST_F(MapSlotsTest, MapToScreenAfterAFrameUsesTheNorthUpRectangle) {
  ASSERT_EQ(tmq_hc_map_Update(0), 0);
  auto toScreen = Slot<int (*)(const TmqHcMapViewRecord*, const int32_t*, int16_t*)>(47);
  const struct {
    int32_t dx, dy;
    int expected;
  } cases[] = {{0, 0, 0},
               {2000, 2000, 0},
               {-2000, -2000, 0},
               {0, 3600000, kMapNothingToDraw},
               {0, -3600000, kMapNothingToDraw},
               {3600000, 0, kMapNothingToDraw}};
  for (const auto& c : cases) {
    const int32_t p[2] = {kShaTinX + c.dx, kShaTinY + c.dy};
    int16_t out[2] = {0, 0};
    EXPECT_EQ(toScreen(nullptr, p, out), c.expected) << c.dx << "," << c.dy;
    if (c.expected == 0 && c.dx == 0) {
      EXPECT_NEAR(out[0], s_->view.centreX, 1);
      EXPECT_NEAR(out[1], s_->view.centreY, 1);
    }
  }
}

// Slot 23 against a district file drawn over Hong Kong: no file is an error unless the
// data set says otherwise; then the names of the district at the centre, the cached
// district while the centre stays within 67 m, and a fresh lookup further away.
TEST_F(MapSlotsTest, PointInformationOfTheCentre) {
  const std::string root =
      std::string(NAVI_TEST_BINARY_DIR) + "/map_slots_districts_" + std::to_string(::getpid()) + "/";
  std::filesystem::create_directories(root);
  const int64_t size = tmq_dal_work_size() + (4 << 20);
  std::unique_ptr<uint64_t[]> mem(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
  TmqDalSetup setup{mem.get(), size, root.c_str(), nullptr, 0};
  ASSERT_EQ(tmq_dal_init(&setup, nullptr), 0);

  auto info = Slot<int (*)(int, TmqHcMapPointInfo*)>(23);
  EXPECT_EQ(info(1, nullptr), kMapBadArgument);
  ASSERT_EQ(tmq_hc_map_SetBrowseMode(1), 0);
  const int32_t shaTin[2] = {411084000, 80532000};  // 114.19 E, 22.37 N
  ASSERT_EQ(tmq_hc_map_SetCenter(1, shaTin), 0);
  TmqHcMapPointInfo out{};
  EXPECT_EQ(info(0, &out), 205);  // no district file
  core_->flags |= 1u << 24;       // the data set's option: a missing district file is no error
  EXPECT_EQ(info(0, &out), 0);
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.names[0][0], 0);
  core_->flags &= ~(1u << 24);
  tmq_dal_district_close();  // a failed open stands until the data set is opened again
  tmq_dal_close_files();
  tmq_dal_set_current(nullptr);

  const std::vector<uint8_t> file =
      distfix::write_district_file(distfix::sample_districts(), distfix::sample_box_order());
  std::ofstream(root + "NaviDistr3.QVD", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  std::memset(mem.get(), 0, static_cast<size_t>(size / 8 + 1) * 8);
  ASSERT_EQ(tmq_dal_init(&setup, nullptr), 0);
  ASSERT_EQ(tmq_dal_open_district_file(tmq_dal_current()), 0);
  ASSERT_EQ(info(0, &out), 0);
  EXPECT_EQ(out.code, 810116);
  EXPECT_EQ(std::u16string(out.names[0]), u"香港特别行政区");
  EXPECT_EQ(std::u16string(out.names[1]), u"香港");
  EXPECT_EQ(std::u16string(out.names[2]), u"沙田");
  EXPECT_EQ(out.placeName[0], 0);

  const int32_t near[2] = {shaTin[0] + 1000, shaTin[1]};  // about 30 m east
  ASSERT_EQ(tmq_hc_map_SetCenter(1, near), 0);
  out = TmqHcMapPointInfo{};
  ASSERT_EQ(info(0, &out), 0);
  EXPECT_EQ(out.code, 810116);
  const int32_t far[2] = {shaTin[0] + 3600000, shaTin[1]};  // a degree east, out at sea
  ASSERT_EQ(tmq_hc_map_SetCenter(1, far), 0);
  EXPECT_EQ(info(0, &out), 0);
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.names[2][0], 0);
  tmq_dal_district_close();
  tmq_dal_close_files();
  tmq_dal_set_current(nullptr);
  std::filesystem::remove_all(root);
}

// Slots whose renderer or route service this build lacks answer their failure codes.
TEST_F(MapSlotsTest, SlotsWithoutTheirServiceAnswerTheirFailureCodes) {
  const int32_t point[2] = {10, 10};
  uint8_t buffer[160] = {};
  const int32_t rect[4] = {0, 0, 100, 100}, windows[2] = {1, 1};
  // The overlay labels of the last frame: none drawn here; the items may be
  // left out (a count only), the point and the capacity not.
  int32_t capacity = 1;
  EXPECT_EQ(Slot<int (*)(const int32_t*, void*, void*)>(121)(point, buffer, &capacity), -1);
  EXPECT_EQ(Slot<int (*)(const int32_t*, void*, void*)>(121)(point, nullptr, &capacity), -1);
  EXPECT_EQ(Slot<int (*)(const int32_t*, void*, void*)>(121)(point, buffer, nullptr), -2);
  EXPECT_EQ(Slot<int (*)(const int32_t*, void*, void*)>(121)(nullptr, buffer, &capacity), -2);
  EXPECT_EQ(Slot<int (*)(int32_t, int32_t)>(122)(8000, 40), -1);
  // The route window without a held route: no route ahead to draw.
  EXPECT_EQ(tmq_hc_map_RenderWindow(rect, windows, 8000, 0, 0, 0, 0, 0, 0, 0, -1), -3);
  EXPECT_EQ(tmq_hc_map_RenderWindow(nullptr, windows, 0, 0, 0, 0, 0, 0, 0, 0, 0), kMapBadArgument);
  EXPECT_EQ(tmq_hc_map_RenderWindowAt(rect, nullptr, 0, 0, 0, 0, 0), kMapBadArgument);
  EXPECT_EQ(Slot<int (*)(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t)>(109)(buffer, 160, 1, 0, 0, 0), -1);
  tmq_hc_map_Detach();
  EXPECT_EQ(tmq_hc_map_GlScaleToCamera(8000, 40), -2);
  EXPECT_EQ(tmq_hc_map_LoadStyleFiles("a", "b"), kMapNotReady);
}

}  // namespace
