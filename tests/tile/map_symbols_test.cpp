// Map symbols of the map module: requests by item kind, anchoring (unscaled and with
// the icon scale factors), measuring without drawing, blitting a picture into the
// window, the host's overlay hook, the module's polyline runs with their gap limit
// and the redraw timers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "map_rig.h"
#include "tile/module/map_symbols.h"
#include "tile/render/render.h"

namespace {

std::vector<std::string> g_calls;
// 4 x 4 pixels of 4 bytes. It is static because the picture info hands out a pointer to it that
// must stay valid after the callback returns.
uint8_t g_red[4 * 4 * 4];

// Byte 1 of each pixel is 0 here and 255 on a white window, so the blit test can tell picture from
// background by that byte alone.
int Pictures(const TmqHcMapDrawRequest* q, int mode, TmqHcMapPictureInfo* info) {
  g_calls.push_back("picture kind " + std::to_string(q->kind) + " mode " + std::to_string(mode));
  for (int i = 0; i < 16; ++i) {
    g_red[4 * i] = 255;
    g_red[4 * i + 1] = 0;
    g_red[4 * i + 2] = 0;
    g_red[4 * i + 3] = 255;
  }
  info->width = 4;
  info->height = 4;
  // An arbitrary number that the measuring test expects to find again in the item's value.
  info->value = 99;
  info->resultKind = 1;
  info->blitKind = 9;
  info->pixels = g_red;
  info->imageType = 4;
  info->stride = 4;
  return 0;
}

// Hands the id back as the timer's handle, so a started timer is told apart from a refused start,
// which gives 0.
uintptr_t SetTimer(TmqWnd, uintptr_t id, uint32_t, TmqTimerProc) {
  g_calls.push_back("timer " + std::to_string(id));
  return id;
}
int PostMessage(TmqWnd, uint32_t message, uintptr_t w, intptr_t) {
  g_calls.push_back("post " + std::to_string(message) + " " + std::to_string(w));
  return 1;
}
// The touched point may be null and is then logged as "none". The result 1 is what the caller of
// the hook is expected to pass on.
int OverlayHook(const int16_t* rect, TmqHcMapViewBlock*, const int16_t* touched, int32_t window) {
  g_calls.push_back("overlay " + std::to_string(rect[2]) + "," + std::to_string(rect[3]) + " " +
                    (touched ? std::to_string(touched[0]) : std::string("none")) + " " + std::to_string(window));
  return 1;
}

class MapSymbolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    rig_.Create(64, 48);
    // A made-up handle that is only compared, never dereferenced: the timer test uses a different
    // value to stand for a foreign window.
    core_->mainWindow = reinterpret_cast<TmqWnd>(0x1234);
    core_->portApi.setTimer = SetTimer;
    core_->portApi.postMessage = PostMessage;
    rig_.Attach();
    s_ = rig_.state;
    tmq_hc_map_SetPictureService(Pictures);
  }
  void TearDown() override {
    rig_.Release();
  }
  MapRig rig_;
  // References into the rig, which owns both objects; they are declared after it because members
  // are initialised in declaration order.
  std::unique_ptr<TmqTileRenderer>& renderer_ = rig_.renderer;
  std::unique_ptr<TmqCore>& core_ = rig_.core;
  TmqHcMapState* s_ = nullptr;
};

// Codes -1 and 1 move the picture by half its size, -2 and 2 by its full size, and 0 leaves it.
// With 20 x 30 at (100, 100), -1 across gives 90 and -2 down gives 70.
TEST_F(MapSymbolsTest, AnchoringUnscaledAndScaled) {
  TmqHcMapPictureInfo info{};
  info.width = 20;
  info.height = 30;
  const struct {
    int h, v;
    int32_t x, y;
  } cases[] = {{-1, -2, 90, 70}, {-2, -1, 80, 85}, {0, 0, 100, 100}, {1, 1, 110, 115}, {2, 2, 120, 130}};
  for (const auto& c : cases) {
    int32_t x = 100, y = 100, rect[4];
    tmq_hc_map_AnchorPicture(s_, 0, &x, &y, &info, c.h, c.v, 1.0f, rect);
    EXPECT_EQ(x, c.x) << c.h << "," << c.v;
    EXPECT_EQ(y, c.y) << c.h << "," << c.v;
    // The rectangle's right and bottom edges are inclusive: 20 pixels from x end at x + 19.
    EXPECT_EQ(rect[2], x + 19);
    EXPECT_EQ(rect[3], y + 29);
  }
  // Class bits 16 within the scaled-class mask, factors 2.0 and 1.5 from the display values.
  TmqHcMapDisplayParams d{};
  // The current parameters are read first so that writing them back changes only the two factors
  // and the class mask.
  ASSERT_EQ(tmq_hc_map_GetDisplayParams(&d), 0);
  d.displayValue1 = 2.0f;
  d.displayValue2 = 1.5f;
  d.switchesC |= 16u << 26;
  ASSERT_EQ(tmq_hc_map_SetDisplayParams(&d), 0);
  int32_t x = 100, y = 100, rect[4];
  // The factors stretch 20 x 30 to 40 x 45. Across, the picture spans 70 to 110 and keeps the
  // centre 90 of its unscaled place, 80 to 100. Down, 107.5 is cut to 107.
  tmq_hc_map_AnchorPicture(s_, 16, &x, &y, &info, -2, 2, 1.0f, rect);
  EXPECT_EQ(x, 70);   // 100 - 3 x 20 / 2
  EXPECT_EQ(y, 107);  // 0.5 x 30 / 2 + 100
  EXPECT_EQ(rect[2], 70 + 40 - 1);
  EXPECT_EQ(rect[3], 107 + 45 - 1);
}

// Kind 12 changes its form between day and night, while kind 11 keeps form 1 in both. Kind 5
// stands for a kind without a request. The vertical anchor is passed but not compared.
TEST_F(MapSymbolsTest, RequestsByItemKind) {
  const struct {
    uint32_t kind;
    bool day;
    int requestKind, form, h;
  } cases[] = {{12, true, 1, 2, 0},  {12, false, 1, 3, 0}, {11, true, 2, 1, 0},   {11, false, 2, 1, 0},
               {17, true, 8, 0, -1}, {21, true, 11, 1, 0}, {22, false, 12, 1, -1}, {23, false, 13, 0, 0},
               {24, true, 14, 1, 0}, {5, true, -1, 0, 0}};
  for (const auto& c : cases) {
    // Only the day bit is changed, since the same word holds other switches, such as bit 31 used
    // by the timer test.
    s_->redraw = c.day ? (s_->redraw | kRedrawDay) : (s_->redraw & ~kRedrawDay);
    TmqHcMapSymbolItem item{};
    // The item kind sits in the flags from bit 6 up: kind 12 becomes 768.
    item.flags = c.kind << 6;
    item.mainValue = 5;
    TmqHcMapDrawRequest q{};
    int h = 0, v = 0;
    const int rc = tmq_hc_map_SymbolRequest(s_, &item, &q, &h, &v);
    if (c.requestKind < 0) {
      EXPECT_EQ(rc, -1) << c.kind;
      continue;
    }
    ASSERT_EQ(rc, 0) << c.kind;
    EXPECT_EQ(q.kind, c.requestKind) << c.kind;
    EXPECT_EQ(q.form, c.form) << c.kind << (c.day ? " day" : " night");
    EXPECT_EQ(h, c.h) << c.kind;
  }
}

TEST_F(MapSymbolsTest, MeasuringOnlyFillsTheSizeAndDrawsNothing) {
  TmqHcMapSymbolItem item{};
  item.flags = 21u << 6;
  // Window -1 asks for the size only; the picture service is still called, once, to supply it.
  item.window = -1;
  EXPECT_EQ(tmq_hc_map_DrawMapSymbol(&item), 1);
  EXPECT_EQ(item.measuredWidth, 4);
  EXPECT_EQ(item.measuredHeight, 4);
  EXPECT_EQ(item.value, 99);
  EXPECT_EQ(g_calls, std::vector<std::string>{"picture kind 11 mode 0"});
}

TEST_F(MapSymbolsTest, SymbolIsBlittedAtItsAnchor) {
  // A white ground makes byte 1 read 255 wherever the picture was not drawn.
  ASSERT_EQ(tmq_tile_ClearWindow(renderer_.get(), 0xFFFFFFFFu, 1), 0);
  TmqHcMapSymbolItem item{};
  item.flags = 17u << 6;  // centred
  item.window = 1;
  item.x = 20;
  item.y = 10;
  EXPECT_EQ(tmq_hc_map_DrawMapSymbol(&item), 1);
  TmqMapWindowInfo info{};
  ASSERT_EQ(tmq_tile_GetWindowInfo(renderer_.get(), 1, &info), 0);
  // The window's stride counts bytes, so only x is multiplied by the pixel size.
  auto pixel = [&](int x, int y) { return info.pixels + y * info.stride + x * info.bytesPerPixel; };
  // Centring 4 x 4 on (20, 10) starts at (18, 8), and the last covered pixel is (21, 11).
  EXPECT_EQ(pixel(18, 8)[1], 0);    // inside the 4x4 red picture from (18, 8)
  EXPECT_EQ(pixel(21, 11)[1], 0);
  EXPECT_EQ(pixel(22, 12)[1], 255);  // outside it
  EXPECT_EQ(pixel(17, 8)[1], 255);
  // Without a picture service nothing is drawn.
  tmq_hc_map_SetPictureService(nullptr);
  EXPECT_EQ(tmq_hc_map_DrawMapSymbol(&item), -1);
  EXPECT_EQ(tmq_hc_map_DrawMapSymbol(nullptr), -1);
}

TEST_F(MapSymbolsTest, OverlayHookGetsTheWindowCodeAndTheTouchedPointOnce) {
  EXPECT_EQ(tmq_hc_map_CallOverlayHook(1, 2, 10, 20, 1), -1);  // no hook
  // Slot numbers do not start at zero for the host's table, so the first host slot is subtracted
  // to get the array index.
  s_->host[static_cast<int>(kMapSlotOverlayHook) - static_cast<int>(kMapSlotHostFirst)] = tmq_AsProc(OverlayHook);
  s_->lastTouchX = 30;
  s_->lastTouchY = 40;
  // The first call uses up the touched point: it passes x 30, and the second, with the same
  // arguments, passes none. The bottom edge 20 reaches the hook as 21.
  EXPECT_EQ(tmq_hc_map_CallOverlayHook(1, 2, 10, 20, 1), 1);
  EXPECT_EQ(tmq_hc_map_CallOverlayHook(1, 2, 10, 20, 1), 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"overlay 10,21 30 -1023", "overlay 10,21 none -1023"}));
}

// Leaves coordinates unchanged, so the expected runs can be written in the same units as the input
// points.
int Identity(void*, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
  *sx = x;
  *sy = y;
  return 0;
}
// The count is in points, so twice as many numbers are copied. Each call adds one finished run.
void Collect(void* host, const int32_t* p, int32_t n) {
  static_cast<std::vector<std::vector<int32_t>>*>(host)->emplace_back(p, p + 2 * n);
}

TEST(MapPolylineRuns, ClippedRunsAndTheGapLimit) {
  // At 32.4 map units a metre, 9700 units are about 299 m and exceed the gap limit of 220, while
  // 4850 are about 150 m and stay joined. A gap of 0 switches the limit off, as the segment of
  // 199000 units shows.
  const int32_t rect[4] = {0, 0, 100000, 100000};
  const struct {
    const char* what;
    std::vector<int32_t> points;
    int32_t gap;
    std::vector<std::vector<int32_t>> runs;
  } cases[] = {
      {"a single point", {10, 10}, 220, {}},
      {"two points about 300 m apart", {1000, 1000, 1000, 10700}, 220, {}},
      {"two points about 150 m apart", {1000, 1000, 1000, 5850}, 220, {{1000, 1000, 1000, 5850}}},
      {"leaving and coming back joins the exit to the next point",
       {1000, 1000, 1000, 200000, 2000, 2000},
       0,
       {{1000, 1000, 1000, 100000, 2000, 2000}}},
      {"crossing from outside to outside", {-100, 500, 200000, 500}, 0, {{0, 500, 100000, 500}}},
      {"an outside point followed by a crossing segment joins its entry point", {1000, 1000, -5, -5, -9, -9, 2000, 2000},
       0, {{1000, 1000, 0, 0, 0, 0, 2000, 2000}}},
      {"an outside point that leads nowhere ends the run", {1000, 1000, -5, -5, -9, -9, -20, -3, 2000, 2000}, 0,
       {{1000, 1000, 0, 0}, {0, 16, 2000, 2000}}},
  };
  // In the last case the segment from (-20, -3) to (2000, 2000) meets x = 0 at y = -3 + 20 x 2003
  // / 2020 = 16.8, cut to 16, where the second run begins.
  for (const auto& c : cases) {
    std::vector<std::vector<int32_t>> runs;
    tmq_hc_map_PolylineRuns(rect, c.points.data(), 2, static_cast<int32_t>(c.points.size() / 2), c.gap, Identity,
                            Collect, &runs);
    EXPECT_EQ(runs, c.runs) << c.what;
  }
}

TEST_F(MapSymbolsTest, RedrawTimers) {
  // With bit 31 clear the data timer is refused, while the animation timer starts regardless.
  s_->redraw &= ~(1u << 31);
  EXPECT_EQ(tmq_hc_map_StartRedrawTimer(kRedrawTimerData, 100), 0u);
  EXPECT_EQ(tmq_hc_map_StartRedrawTimer(kRedrawTimerAnimation, 100), kRedrawTimerAnimation);
  s_->redraw |= 1u << 31;
  EXPECT_EQ(tmq_hc_map_StartRedrawTimer(kRedrawTimerData, 100), kRedrawTimerData);
  EXPECT_EQ(tmq_hc_map_OnRedrawTimer(reinterpret_cast<TmqWnd>(0x9999)), -1);
  EXPECT_EQ(tmq_hc_map_OnRedrawTimer(core_->mainWindow), 0);
  tmq_hc_map_OnQueryDone(5);
  tmq_hc_map_OnQueryDone(216);
  const std::string base = std::to_string(0x515644u + 3);
  // Three starts leave two timer lines, because the refused one never reaches the port function.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"timer 75893", "timer 75892", "post " + base + " 0",
                                               "post " + base + " 1"}));
}

}  // namespace
