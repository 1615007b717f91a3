// A widget's area copied between drawing windows by the page services: the
// same place of the other window receives the widget's pixels, nothing around.
#include "ui/pages/widget_cache.h"
#include "widget_fixture.h"

namespace {

using uitest::WidgetFixture;
using WidgetArea = WidgetFixture;

TEST_F(WidgetArea, TheWidgetsPixelsGoToTheSamePlaceOfTheOtherWindow) {
  TmqUiHandle label = MakeAt(TMQ_CTL_LABEL, 10, 20, 30, 15);
  const TmqImageRef fill = Fill(uitest::kGreen);
  tmq_ui_Ops(label)->SetImageRef(label, &fill);
  Clear();
  tmq_ui_Ops(label)->Draw(label);
  ASSERT_EQ(Pixel(10, 20), uitest::Rgb565(uitest::kGreen));
  const int saved = MakeWindow(2);
  ClearWindow(saved);
  ASSERT_EQ(tmq_ui_CopyWidgetArea(label, window_, saved), 0);
  struct Case {
    int x, y;
    bool copied;
  };
  for (const Case& c : {Case{10, 20, true}, Case{39, 34, true}, Case{40, 34, false}, Case{39, 35, false},
                        Case{9, 20, false}, Case{10, 19, false}})
    EXPECT_EQ(Get16(saved, c.x, c.y), c.copied ? uitest::Rgb565(uitest::kGreen) : 0) << c.x << "," << c.y;
  // Back again over a cleared window: what a dialog page does at its exit.
  Clear();
  ASSERT_EQ(tmq_ui_CopyWidgetArea(label, saved, window_), 0);
  EXPECT_EQ(Pixel(25, 27), uitest::Rgb565(uitest::kGreen));
  EXPECT_EQ(Pixel(41, 27), 0);
}

}  // namespace
