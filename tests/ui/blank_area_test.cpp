// The blank area hands its drawing, input and redraw test to the host's map
// view block and takes the page's focus when pressed.
#include <gtest/gtest.h>

#include <vector>

#include "ui/widget_fixture.h"

namespace uitest {
namespace {

// The view services are plain functions without a context argument, so what they record and what
// they answer is kept in static members. These outlive a single test, which is why SetUp resets
// them.
struct MapView {
  static inline std::vector<std::string> calls;
  static inline int32_t drawAnswer = 0, redraw = 0, hookAnswer = 0;
};
int32_t ViewInput(const TmqUiEvent*) {
  MapView::calls.push_back("input");
  return 1;
}
int32_t ViewDraw() {
  MapView::calls.push_back("draw");
  return MapView::drawAnswer;
}
int32_t ViewRedraw() { return MapView::redraw; }
// Logs one corner of the clip, enough to check the area: a control at 10,0 of 50 by 40 gives
// "10,39", its bottom being the last row inside (0 + 40 - 1). A null area means that the clip is
// lifted.
int32_t ViewClip(const TmqUiArea* a) {
  MapView::calls.push_back(a != nullptr ? "clip " + std::to_string(a->left) + "," + std::to_string(a->bottom)
                                        : "clip none");
  return 0;
}
// Filled by position, so the order must follow the members of TmqUiViewServices.
const TmqUiViewServices kView{ViewInput, ViewDraw, ViewRedraw, ViewClip};

class BlankAreas : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    MapView::calls.clear();
    MapView::drawAnswer = MapView::redraw = MapView::hookAnswer = 0;
    area_ = MakeAt(TMQ_CTL_BLANK_AREA, 10, 0, 50, 40);
  }
  // Starts from a copy of the services in force, so those other than the view and the draw hook
  // stay as the fixture set them. The hook is cleared unless asked for, which keeps an earlier one
  // from taking over the drawing.
  void UseView(bool hook = false) {
    TmqUiServices s = *tmq_ui_Services();
    s.view = &kView;
    s.blankAreaDrawHook = nullptr;
    if (hook) s.blankAreaDrawHook = [](const TmqUiViewServices*) { return MapView::hookAnswer; };
    tmq_ui_SetServices(&s);
  }
  TmqUiHandle area_ = nullptr;
};

TEST_F(BlankAreas, WithoutAViewBlockNothingIsDrawnYetDrawAnswersOne) {
  Clear();
  EXPECT_EQ(tmq_ui_Ops(area_)->Draw(area_), 1);
  // A first column of -1 means that no pixel was painted in row 10.
  EXPECT_EQ(Columns(10).first, -1);
  tmq_ui_Ops(area_)->SetVisible(area_, 0);
  EXPECT_EQ(tmq_ui_Ops(area_)->Draw(area_), 0) << "a hidden area draws nothing";
}

TEST_F(BlankAreas, DrawingAndRefreshGoThroughTheMapView) {
  UseView(true);
  struct Case {
    int32_t drawAnswer, hookAnswer, result;
    std::vector<std::string> calls;
  };
  // The result turns the view's answer round: 0 from the view gives 1, and 5 gives 0. The clip is
  // lifted after a failed draw too. When the hook answers nonzero, neither clip nor draw is called
  // and the result is 1.
  const Case cases[] = {
      {0, 0, 1, {"clip 10,39", "draw", "clip none"}},
      {5, 0, 0, {"clip 10,39", "draw", "clip none"}},
      {0, 1, 1, {}},  // the page manager's hook took it over
  };
  for (const Case& c : cases) {
    MapView::calls.clear();
    MapView::drawAnswer = c.drawAnswer;
    MapView::hookAnswer = c.hookAnswer;
    // Refresh leaves the area clean, so each case has to mark it again.
    tmq_ui_Ops(area_)->SetDirty(area_, 1);
    EXPECT_EQ(tmq_ui_Ops(area_)->Refresh(area_), c.result) << c.drawAnswer << "/" << c.hookAnswer;
    EXPECT_EQ(MapView::calls, c.calls);
    EXPECT_EQ(tmq_ui_Widget(area_)->state & TMQ_UI_DIRTY, 0u) << "clean in every case";
  }
}

TEST_F(BlankAreas, TheMapViewDecidesTheRedrawAndAPressTakesTheFocus) {
  UseView();
  tmq_ui_Ops(area_)->SetDirty(area_, 0);
  EXPECT_EQ(tmq_ui_Ops(area_)->IsDirty(area_), 0);
  MapView::redraw = 1;
  // Asking is not a pure read: a 1 from the view is stored in the area's state, so the later 0
  // does not take it back. Only a clean area shows the view's answer as it is.
  EXPECT_EQ(tmq_ui_Ops(area_)->IsDirty(area_), 1);
  MapView::redraw = 0;
  EXPECT_EQ(tmq_ui_Ops(area_)->IsDirty(area_), 1) << "the answer is kept as the dirty bit";

  TmqUiEvent press{};
  press.kind = TMQ_UI_EV_TOUCH;
  press.state = TMQ_UI_TOUCH_PRESS;
  tmq_ui_Ops(area_)->HandleInput(area_, &press);
  EXPECT_EQ(tmq_ui_GetFocus(&host_), area_);
  EXPECT_EQ(MapView::calls, std::vector<std::string>{"input"});
  // The focus goes to a button first, so that a disabled area wrongly taking it would show. The
  // count of calls stays at the one "input" from the earlier press.
  TmqUiHandle button = MakeAt(TMQ_CTL_BUTTON, 0, 50, 10, 10);
  host_.ops.SetFocus(&host_, button);
  tmq_ui_Ops(area_)->SetEnabled(area_, 0);
  EXPECT_EQ(tmq_ui_Ops(area_)->HandleInput(area_, &press), 0);
  EXPECT_EQ(tmq_ui_GetFocus(&host_), button) << "a disabled area takes nothing";
  EXPECT_EQ(MapView::calls.size(), 1u);
}

}  // namespace
}  // namespace uitest
