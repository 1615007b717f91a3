// A redraw while the handwriting pad waits for recognition: the page's window
// is presented over the whole screen, and the before-present step copies the
// strokes that the pad drew on the screen into the window first, so that they
// survive the redraw.
#include <gtest/gtest.h>

#include <string>

#include "core/hmi_hooks.h"
#include "core/shell/shell.h"
#include "hmi/input/handwriting_pad.h"
#include "hmi/input/input_services.h"
#include "hmi/input/input_state.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "ui/draw_fixture.h"

namespace {

constexpr uint16_t kPageColour = 0x07E0;
std::string g_top = "S1";

class PadRedraw : public uitest::DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    // The HMI's hook table is filled once, on first use, and joins the pages'
    // services (the input core's among them): fill it now, so that the
    // services this test sets below are not replaced in the middle of it.
    tmq_hc_HmiHooks();
    plat::DisplayConfig config;
    config.backend = plat::DisplayBackend::headless;
    config.width = kWidth;
    config.height = kHeight;
    plat::display_configure(config);
    plat::display_reset();
    tmq_hmi_ResetInputServices();
    tmq_hmi_ResetPadServices();
    tmq_hmi_ResetInputState();
    g_top = "S1";
    tmq_hmi_InputServices().topPageName = [] { return g_top.c_str(); };
    window_ = MakeWindow(2);
    core_->gfxApi.slot[kGfxSlotFirstHook] = tmq_AsProc(&tmq_hmi_OnMapFrameDrawn);
    // The pad at x 20..59, y 10..39 holds one stroke, written on S1.
    hmi_input::TmqInputState& in = tmq_hmi_Input();
    in.padRect[0] = 20, in.padRect[1] = 10, in.padRect[2] = 40, in.padRect[3] = 30;
    in.padState = hmi_pad::kWaiting;
    in.padPoints[0][0] = 30, in.padPoints[0][1] = 20;
    in.padPoints[1][0] = in.padPoints[1][1] = -1;
    in.padCount = 2;
    tmq_hmi_PageTag("S1", in.padTimerPage);
  }
  void TearDown() override {
    tmq_hmi_ResetInputState();
    tmq_hmi_ResetPadServices();
    tmq_hmi_ResetInputServices();
    plat::display_reset();
    DrawFixture::TearDown();
  }
  // Ink on the screen where the pad drew its stroke: a dot around (30, 20).
  static uint16_t Ink() {
    plat::HDC dc = plat::GetDC(nullptr);
    plat::HBRUSH brush = plat::CreateSolidBrush(plat::RGB(0, 0, 255));
    const plat::RECT dot{28, 18, 33, 23};
    plat::FillRect(dc, &dot, brush);
    plat::DeleteObject(brush);
    plat::ReleaseDC(nullptr, dc);
    return plat::display_pixel(30, 20);
  }
  // The page drawn afresh into its window and presented whole.
  void Redraw() {
    const TmqMapWindowInfo i = Info(window_);
    for (int y = 0; y < i.height; ++y)
      for (int x = 0; x < i.width; ++x) {
        uint8_t* p = At(window_, x, y);
        p[0] = kPageColour & 0xFF, p[1] = kPageColour >> 8;
      }
    const TmqRect16 all{0, 0, kWidth - 1, kHeight - 1};
    ASSERT_EQ(tmq_ui_CopyWindowRect(window_, &all, kTmqWindowDefaultBitmap, &all), 0);
  }
  int window_ = 0;
};

TEST_F(PadRedraw, PendingStrokesSurviveARedrawOfThePage) {
  const uint16_t ink = Ink();
  ASSERT_NE(ink, 0);
  ASSERT_NE(ink, kPageColour);
  Redraw();
  EXPECT_EQ(plat::display_pixel(30, 20), ink) << "the stroke is kept";
  EXPECT_EQ(plat::display_pixel(32, 22), ink);
  EXPECT_EQ(plat::display_pixel(5, 5), kPageColour) << "outside the pad the page is drawn";
  EXPECT_EQ(plat::display_pixel(60, 20), kPageColour) << "just right of the pad";
  EXPECT_EQ(Get16(window_, 30, 20), ink) << "the window itself holds the stroke now";
  // A second redraw keeps it too.
  Redraw();
  EXPECT_EQ(plat::display_pixel(30, 20), ink);
}

// Only strokes that wait for recognition, on the page they were written on,
// are kept; otherwise the redraw covers them.
TEST_F(PadRedraw, OtherwiseTheRedrawCoversTheStrokes) {
  const struct {
    const char* name;
    uint8_t state;
    int16_t count;
    const char* top;
  } cases[] = {
      {"idle pad", hmi_pad::kIdle, 2, "S1"},
      {"still writing", hmi_pad::kWriting, 2, "S1"},
      {"no points", hmi_pad::kWaiting, 0, "S1"},
      {"another page on top", hmi_pad::kWaiting, 2, "S3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tmq_hmi_Input().padState = c.state;
    tmq_hmi_Input().padCount = c.count;
    g_top = c.top;
    ASSERT_NE(Ink(), kPageColour);
    Redraw();
    EXPECT_EQ(plat::display_pixel(30, 20), kPageColour);
  }
}

}  // namespace
