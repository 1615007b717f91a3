// The road-ahead view and junction picture at the end of a followed frame: route
// modes, junction pictures kept and decoded again, a host parameter block in force
// for the drawing only (also when the view updater fails), and the direction to the
// next guidance object written for the host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tile/module/map_module.h"
#include "tile/render/render.h"
#include "tile/render/window_view.h"

namespace {

// At 3600000 units to the degree this is longitude 114.19, latitude 22.38. The third window's view
// and the vehicle are both put here.
constexpr int32_t kX = 411084000, kY = 80568000;

// The neighbour callbacks below are plain function pointers without a context argument, so what
// they answer and what they record is kept in globals. SetUp resets these except g_seen and
// g_sizeTold, which hold the values of an earlier test until they are written again.
int g_routeMode = 0;
int g_reportsRoadAhead = 0;
int g_updaterResult = 0;
int32_t g_direction = 0;
int g_decodeResult = 0;
std::vector<std::string> g_log;
TmqHcMapViewBlock g_seen{};

int RouteMode() { return g_routeMode; }
int RoadAhead() { return g_reportsRoadAhead; }
int Direction(int32_t* d) {
  *d = g_direction;
  return 0;
}
// Fills the whole picture before it answers, so a failed decode leaves written pixels behind too
// and only the result tells the caller to drop them.
int Decode(int day, uint16_t* pixels, int32_t w, int32_t h) {
  g_log.push_back("decode " + std::to_string(day));
  for (int32_t i = 0; i < w * h; ++i) pixels[i] = 0xF800;  // red
  return g_decodeResult;
}
int32_t g_sizeTold[2] = {0, 0};
void SizeTold(int32_t w, int32_t h) {
  g_sizeTold[0] = w;
  g_sizeTold[1] = h;
}
void Failed(int pass, int day) { g_log.push_back("failed " + std::to_string(pass) + " " + std::to_string(day)); }
// Takes the place of the view updater and draws nothing. It copies the view block as it stands
// during the call, so a test can still see the values in force after the caller has put the old
// ones back.
int Updater(TmqHcMapState* s, int32_t, int32_t, int32_t, int) {
  g_log.push_back("update");
  g_seen = s->view;
  return g_updaterResult;
}

// Windows 1 (main and linked) and 2 (third) share one size. Junction pictures are looked for in
// window 1, while the vehicle's screen point comes from the view of window 2.
class MapGuideViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_routeMode = 1;
    g_reportsRoadAhead = 0;
    g_updaterResult = 0;
    g_direction = 0;
    g_decodeResult = 0;
    g_log.clear();
    renderer_ = std::make_unique<TmqTileRenderer>();
    renderer_->screenWidth = 160;
    renderer_->screenHeight = 120;
    renderer_->mainWindow = renderer_->linkedWindow = 1;
    ASSERT_EQ(tmq_tile_InitDefaults(renderer_.get()), 0);
    ASSERT_EQ(tmq_tile_CreateWindow(renderer_.get(), 160, 120, 2, 5, nullptr), 1);
    ASSERT_EQ(tmq_tile_CreateWindow(renderer_.get(), 160, 120, 2, 5, nullptr), 2);
    renderer_->thirdWindow = 2;
    // The view's centre is pixel (80, 60), so a vehicle at kX, kY falls exactly there; the
    // direction test counts on it.
    TmqTileViewRequest view{kX, kY, 0, 0, 159, 119, 80, 60, 10000, 0, 0, 0};
    ASSERT_EQ(tmq_tile_SetWindowView(renderer_.get(), &view, 2), 0);
    core_ = std::make_unique<TmqCore>();
    core_->flags = TMQ_CORE_CREATION_ENDED;
    core_->screenRect = TmqRect16{0, 0, 159, 119};
    TmqHcMapNeighbours n{};
    n.routeMode = RouteMode;
    n.roadAheadView = RoadAhead;
    n.nextObjectDirection = Direction;
    n.junctionPicture = Decode;
    n.junctionPictureFailed = Failed;
    n.junctionPictureSize = SizeTold;
    tmq_hc_map_SetNeighbours(&n);
    tmq_hc_map_Attach(core_.get(), renderer_.get(), 0);
    s_ = tmq_hc_map_GetState();
    ASSERT_EQ(tmq_hc_map_InitRenderDefaults(s_, 160, 120), 0);
    s_->viewUpdater = Updater;
    s_->mode2 |= kMode2RouteView;
    // The upper right quarter, both ends included: x 80 to 159, y 0 to 59. Pixel (100, 20) is
    // inside, (20, 20) is outside, and the vehicle's (80, 60) misses it by one row.
    const int32_t rect[4] = {80, 0, 159, 59};
    std::copy(rect, rect + 4, s_->view.drawRect);
    // Values unlike those of the host block (3, 35, 70), so that ExpectViewValues can tell a
    // restored view from one left changed.
    s_->view.viewValueA = 7;
    s_->view.pitch = 20;
    s_->view.fieldOfView = 45;
    s_->position = TmqHcMapPosition{kX, kY, 0, 0, 1, 0, 1, 1};
  }
  // The module is detached before the windows are closed and the renderer is freed, because it was
  // attached to that renderer.
  void TearDown() override {
    tmq_hc_map_Detach();
    tmq_hc_map_SetNeighbours(nullptr);
    tmq_tile_CloseAllWindows(renderer_.get());
    tmq_tile_FreeRenderer(renderer_.get());
  }
  void ExpectViewValues(int32_t a, int16_t pitch, int16_t fov) {
    EXPECT_EQ(s_->view.viewValueA, a);
    EXPECT_EQ(s_->view.pitch, pitch);
    EXPECT_EQ(s_->view.fieldOfView, fov);
  }
  // Reads the linked window as 16-bit pixels: the stride counts bytes and each pixel takes two.
  // There is no range check, so x and y must lie inside the window.
  uint16_t LinkedPixel(int x, int y) {
    TmqMapWindowInfo info{};
    tmq_tile_GetWindowInfo(renderer_.get(), 1, &info);
    return *reinterpret_cast<const uint16_t*>(info.pixels + y * info.stride + x * 2);
  }
  std::unique_ptr<TmqTileRenderer> renderer_;
  std::unique_ptr<TmqCore> core_;
  TmqHcMapState* s_ = nullptr;
};

TEST_F(MapGuideViewTest, RouteModesAndTheRouteModulesRoadAheadView) {
  s_->junctionPictureWidth = s_->junctionPictureHeight = -1;  // junction pictures off
  // Mode 0 draws nothing even when the view is reported, modes 1 and 2 draw without a report, and
  // mode 3 draws only with one.
  const struct {
    int mode, reports, drawn;
    bool updated;
  } cases[] = {{0, 1, 0, false}, {1, 0, 1, true}, {2, 0, 1, true}, {3, 0, 0, false},
               {3, 1, 1, true},  {4, 1, 1, true}, {5, 1, 1, true}};
  for (const auto& c : cases) {
    g_log.clear();
    g_routeMode = c.mode;
    g_reportsRoadAhead = c.reports;
    EXPECT_EQ(tmq_hc_map_DrawGuideView(s_, kX, kY, 0), c.drawn) << "mode " << c.mode;
    EXPECT_EQ(!g_log.empty(), c.updated) << "mode " << c.mode;
    ExpectViewValues(7, 20, 45);
  }
  // Without the route view flag nothing happens.
  s_->mode2 &= ~kMode2RouteView;
  // Mode 1 drew the view above, so the 0 here comes from the cleared flag alone.
  g_routeMode = 1;
  EXPECT_EQ(tmq_hc_map_DrawGuideView(s_, kX, kY, 0), 0);
}

TEST_F(MapGuideViewTest, HostBlockIsInForceForTheDrawingOnly) {
  s_->hostView[kHostViewFlags] = static_cast<int32_t>(kHostViewGuideParams);
  // Pitch is in the upper 16 bits and value A in the lower: 35 and 3 pack to 2293763.
  s_->hostView[kHostViewAPitch] = (35 << 16) | 3;
  s_->hostView[kHostViewFov] = 70;
  s_->hostView[kHostViewStyle] = 0x1234;
  const uint32_t style = renderer_->display.word6;
  for (int failing : {0, 1}) {
    // Set again in each round because a drawn view writes its answer for the host into this same
    // word.
    s_->hostView[kHostViewFlags] = static_cast<int32_t>(kHostViewGuideParams);
    g_updaterResult = failing ? -1 : 0;
    EXPECT_EQ(tmq_hc_map_DrawGuideView(s_, kX, kY, 0), failing ? 0 : 1);
    EXPECT_EQ(g_seen.pitch, 35);
    EXPECT_EQ(g_seen.viewValueA, 3);
    EXPECT_EQ(g_seen.fieldOfView, 70);
    ExpectViewValues(7, 20, 45);
    EXPECT_EQ(renderer_->display.word6, style);
  }
}

TEST_F(MapGuideViewTest, DirectionToTheNextGuidanceObjectIn0To359) {
  // The expected value is heading - direction + 90, brought into 0 to 359. For 300 and 10 that is
  // 380, so 20; for 10 and 200 it is -100, so 260; for 0 and 400 it is -310, so 50.
  const struct {
    int32_t heading, direction, expected;
  } cases[] = {{0, 0, 90}, {300, 10, 20}, {270, 0, 0}, {10, 200, 260}, {359, 359, 90}, {0, 400, 50}};
  for (const auto& c : cases) {
    s_->position.heading = c.heading;
    g_direction = c.direction;
    ASSERT_EQ(tmq_hc_map_DrawGuideView(s_, kX, kY, 0), 1);
    const uint32_t flags = static_cast<uint32_t>(s_->hostView[kHostViewFlags]);
    // The low 16 bits carry the direction, and the top byte tells whether the vehicle's point lies
    // in the drawing rectangle.
    EXPECT_EQ(static_cast<int32_t>(flags & 0xFFFFu), c.expected) << c.heading << " " << c.direction;
    EXPECT_EQ(s_->hostView[kHostViewMinus], -1);
    // The vehicle is at the third window's centre (80, 60): outside the drawing rectangle.
    EXPECT_EQ(s_->hostView[kHostViewPoint], (60 << 16) | 80);
    EXPECT_EQ(flags >> 24, 0u);
  }
  // With the rectangle widened to the whole window, the same point (80, 60) is inside and the top
  // byte becomes 1.
  const int32_t inside[4] = {0, 0, 159, 119};
  std::copy(inside, inside + 4, s_->view.drawRect);
  ASSERT_EQ(tmq_hc_map_DrawGuideView(s_, kX, kY, 0), 1);
  EXPECT_EQ(static_cast<uint32_t>(s_->hostView[kHostViewFlags]) >> 24, 1u);
}

TEST_F(MapGuideViewTest, JunctionPictureDecodedOnceThenKept) {
  g_routeMode = 3;
  s_->junctionPictureWidth = 40;
  s_->junctionPictureHeight = 30;
  // White first, so that a red pixel can only come from a blit of the picture.
  ASSERT_EQ(tmq_tile_ClearWindow(renderer_.get(), 0xFFFFFFFFu, 1), 0);
  // The low two bits hold the picture's state: 2 asks for decoding, and a successful decode turns
  // it into 1, kept.
  s_->redraw = (s_->redraw & ~3u) | 2u | kRedrawFull;  // to be decoded, full redraw
  EXPECT_EQ(tmq_hc_map_DrawGuideView(s_, kX, kY, 0), 0);  // a picture, not the road-ahead view
  EXPECT_EQ(s_->redraw & 3u, 1u);
  EXPECT_EQ(LinkedPixel(100, 20), 0xF800);  // inside the drawing rectangle
  EXPECT_EQ(LinkedPixel(20, 20), 0xFFFF);   // outside it
  ExpectViewValues(7, 20, 45);
  // Kept: without a full redraw it answers 1 and draws nothing.
  ASSERT_EQ(tmq_tile_ClearWindow(renderer_.get(), 0xFFFFFFFFu, 1), 0);
  s_->redraw &= ~kRedrawFull;
  g_log.clear();
  // Called directly, since the guide view answers 0 for a picture and would hide this 1.
  EXPECT_EQ(tmq_hc_map_DrawJunctionPicture(s_), 1);
  EXPECT_EQ(LinkedPixel(100, 20), 0xFFFF);
  EXPECT_TRUE(g_log.empty());
  // A full redraw blits the kept picture again without decoding.
  s_->redraw |= kRedrawFull;
  EXPECT_EQ(tmq_hc_map_DrawJunctionPicture(s_), 1);
  EXPECT_EQ(LinkedPixel(100, 20), 0xF800);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(MapGuideViewTest, FailedJunctionPictureIsReportedAndTheRoadAheadViewDrawn) {
  g_routeMode = 3;
  g_reportsRoadAhead = 1;
  g_decodeResult = -1;
  s_->junctionPictureWidth = 40;
  s_->junctionPictureHeight = 30;
  // With the day bit cleared, both the decoder and the failure report are given day 0.
  s_->redraw = (s_->redraw & ~3u & ~kRedrawDay) | 2u;
  EXPECT_EQ(tmq_hc_map_DrawGuideView(s_, kX, kY, 0), 1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"decode 0", "failed 0 0", "update"}));
  // The state stays 2 after the failure, so the picture still counts as to be decoded, and no
  // pixel buffer is kept.
  EXPECT_EQ(s_->redraw & 3u, 2u);
  EXPECT_EQ(s_->junctionPixels, nullptr);
}

// The junction-picture size: kept only when the data set's picture reader has
// pictures of it (here there is no data set) or an online service brings
// them; the kept size is what route following is told, and -1, -1 keep the
// junction pictures off (no decoding, the road-ahead view is drawn).
TEST_F(MapGuideViewTest, JunctionPictureSizeKeptOnlyWithPicturesOfIt) {
  const struct {
    uint32_t coreFlags;
    int32_t kept;
  } cases[] = {{TMQ_CORE_CREATION_ENDED, -1}, {TMQ_CORE_CREATION_ENDED | TMQ_CORE_ONLINE, 40}};
  for (const auto& c : cases) {
    core_->flags = c.coreFlags;
    g_sizeTold[0] = g_sizeTold[1] = 0;
    // The answer is non-zero in both cases, even when the online flag lets the size be kept, so it
    // does not tell whether the size was taken.
    EXPECT_NE(tmq_hc_map_SetJunctionPictureSize(40, 30), 0);  // no picture reader
    EXPECT_EQ(s_->junctionPictureWidth, c.kept);
    EXPECT_EQ(g_sizeTold[0], c.kept);
    EXPECT_EQ(g_sizeTold[1], c.kept == -1 ? -1 : 30);
  }
  // Offline again, the same size is turned into -1, -1. Mode 3 with state 2 would otherwise
  // decode, so a log holding only the update shows that the pictures are off.
  core_->flags = TMQ_CORE_CREATION_ENDED;
  tmq_hc_map_SetJunctionPictureSize(40, 30);
  g_routeMode = 3;
  g_reportsRoadAhead = 1;
  s_->redraw = (s_->redraw & ~3u) | 2u;
  g_log.clear();
  EXPECT_EQ(tmq_hc_map_DrawGuideView(s_, kX, kY, 0), 1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"update"}));
}

}  // namespace
