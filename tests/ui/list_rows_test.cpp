// The list-row state button: its record, the looks of the selected states,
// touches reaching the widgets inside the row, the row's toggles following its
// state, and the active row of the parent list.
#include <gtest/gtest.h>

#include <vector>

#include "ui/controls/class_support.h"
#include "ui/widget_fixture.h"
#include "uipack_writer.h"
#include "util/byte_io.h"

namespace uitest {
namespace {

using tmq_ui_class::inst;
using Rows = WidgetFixture;

// The handle is also the address of the row's function table. The cast does not check the type, so
// it fits state buttons only.
TmqStateButtonOps* Row(TmqUiHandle h) { return reinterpret_cast<TmqStateButtonOps*>(h); }

int32_t Touch(TmqUiHandle h, uint16_t state, int16_t x, int16_t y) {
  TmqUiEvent e{};
  e.kind = TMQ_UI_EV_TOUCH;
  e.state = state;
  e.x = x;
  e.y = y;
  return tmq_ui_Ops(h)->HandleInput(h, &e);
}

// A content layer standing in for the layer class: its widgets in a list, hit
// and walked in list order.
std::vector<TmqUiHandle> g_layerWidgets;
// The first widget in the list that reports a hit wins, so with overlapping widgets the earlier
// one gets the touch. Null means no widget was hit and lets the row answer for itself.
TmqUiHandle LayerHit(TmqUiHandle, int16_t x, int16_t y) {
  for (TmqUiHandle w : g_layerWidgets)
    if (TmqUiHandle hit = tmq_ui_Ops(w)->HitTest(w, x, y)) return hit;
  return nullptr;
}
// Follows the layer's walking rule: the callback gets the layer's instance as its last argument,
// and a return of 0 ends the walk early.
int32_t LayerWalk(TmqUiHandle layer, TmqUiRowWidgetFn fn, void* argument) {
  for (TmqUiHandle w : g_layerWidgets)
    if (fn(layer, w, argument, layer->instance) == 0) break;
  return 0;
}
int32_t LayerDraw(TmqUiHandle) {
  for (TmqUiHandle w : g_layerWidgets) tmq_ui_Ops(w)->Draw(w);
  return 1;
}

// Gives a row one content layer with a check box at x 160 to 179 and y 10 to 29. The layer's calls
// are replaced in its own table, so other layers keep theirs, and this happens before the layer is
// handed to the row.
class RowFixture : public Rows {
 protected:
  void SetUp() override {
    Rows::SetUp();
    g_layerWidgets.clear();
    row_ = MakeAt(TMQ_CTL_STATE_BUTTON, 0, 0, 200, 40);
    layer_ = MakeAt(TMQ_CTL_LAYER, 0, 0, 200, 40);
    auto* t = reinterpret_cast<TmqLayerOps*>(layer_);
    t->widget.HitTest = LayerHit;
    t->widget.Draw = LayerDraw;
    t->ForEachWidget = LayerWalk;
    box_ = MakeAt(TMQ_CTL_CHECK_BOX, 160, 10, 20, 20);
    g_layerWidgets.push_back(box_);
    ASSERT_EQ(tmq_ui_SetRowChildren(row_, layer_, nullptr), 0);
  }
  TmqUiHandle row_ = nullptr, layer_ = nullptr, box_ = nullptr;
};

TEST_F(Rows, TheRecordGivesValuesAndImagesAndNoRecordGivesDefaults) {
  uipack::Control c;
  c.type = TMQ_CTL_BUTTON;  // the row's record begins as the button's
  c.name = "btnRow";
  c.bounds[2] = 100;
  c.bounds[3] = 30;
  std::string error;
  std::vector<uint8_t> record = uipack::WriteRecord(c, &error);
  ASSERT_FALSE(record.empty()) << error;
  // The row's record is longer than the button's. The added bytes are zeros, and the two values
  // then go into that part, at 232 and 236.
  record.resize(324, 0);
  wr_i32(record.data() + 232, -7);
  wr_i32(record.data() + 236, 42);
  TmqUiHandle row = Make(TMQ_CTL_STATE_BUTTON, record.data());
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(tmq_ui_TypeOf(row), TMQ_CTL_STATE_BUTTON);
  EXPECT_EQ(Row(row)->GetFirstValue(row), -7);
  EXPECT_EQ(Row(row)->GetSecondValue(row), 42);
  EXPECT_EQ(Row(row)->GetFirstChild(row), nullptr);

  TmqUiHandle bare = Make(TMQ_CTL_STATE_BUTTON);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(Row(bare)->GetFirstValue(bare), 1) << "without a record the first value is 1";
  EXPECT_EQ(Row(bare)->GetSecondValue(bare), 0);
  // The callback is checked before the layer: this row has no layer either, yet a missing callback
  // is an error while a missing layer is just an empty walk.
  EXPECT_EQ(Row(bare)->ForEachRowWidget(bare, nullptr, nullptr), TMQ_UI_NULL_ARGUMENT);
  EXPECT_EQ(Row(bare)->ForEachRowWidget(
                bare, [](TmqUiHandle, TmqUiHandle, void*, void*) { return 1; }, nullptr),
            0)
      << "no content layer: nothing to walk";
  // The record exists but has only its host filled in, which gives a different error from passing
  // no record at all.
  TmqUiCreateRecord none{&host_, nullptr, nullptr, nullptr, nullptr, 0};
  EXPECT_EQ(tmq_ui_CreateStateButton(nullptr), TMQ_UI_NULL_RECORD);
  EXPECT_EQ(tmq_ui_CreateStateButton(&none), TMQ_UI_NULL_ARGUMENT);
  EXPECT_EQ(tmq_ui_SetRowChildren(MakeAt(TMQ_CTL_BUTTON, 0, 0, 1, 1), nullptr, nullptr), TMQ_UI_BAD_STATE)
      << "a plain button has no row layers";
}

// The background picture drawn for a display state by the two highlight options.
TEST_F(Rows, SelectedStatesFollowTheCheckedHighlight) {
  // The numbers are the names under which pictures are logged when drawn, so a drawn selected
  // picture appears as "4@0,0".
  enum : uint32_t { kNormalPic = 1, kFocusPic = 2, kSelectedPic = 4, kSelFocusPic = 5 };
  for (uint32_t p : {kNormalPic, kFocusPic, kSelectedPic, kSelFocusPic}) g_pictures[p] = {200, 40, kGrey, false};
  struct Case {
    int32_t state, checked, focusLit;
    bool selectedHasBitmap;
    uint32_t shown;
  };
  // States 4 and 5 use their own pictures only with the checked highlight on and the pictures
  // present. Without the pictures both fall back to the focus picture. With the checked highlight
  // off, state 4 shows the focus picture if the focus highlight is on and the normal one if not.
  // States 2 and 0 ignore the selected pictures.
  const Case cases[] = {
      {4, 1, 1, true, kSelectedPic}, {5, 1, 1, true, kSelFocusPic}, {4, 1, 1, false, kFocusPic},
      {5, 1, 0, false, kFocusPic},   {4, 0, 1, true, kFocusPic},    {4, 0, 0, true, kNormalPic},
      {5, 0, 1, true, kFocusPic},    {2, 1, 1, true, kFocusPic},    {0, 1, 1, true, kNormalPic},
  };
  for (const Case& k : cases) {
    // A new row for each case keeps the selected pictures of one case from reaching the next,
    // which may need them absent.
    TmqUiHandle row = MakeAt(TMQ_CTL_STATE_BUTTON, 0, 0, 200, 40);
    const TmqImageRef normal = Picture(kNormalPic), focus = Picture(kFocusPic);
    tmq_ui_Ops(row)->SetImageRef(row, &normal);
    Row(row)->button.focusImage.set(row, &focus);
    TmqStateButton* s = inst<TmqStateButton>(row);
    if (k.selectedHasBitmap) {
      s->selectedImage = Picture(kSelectedPic);
      s->selectedFocusedImage = Picture(kSelFocusPic);
    }
    g_checkedHighlight = k.checked;
    g_focusHighlight = k.focusLit;
    tmq_ui_SetButtonState(row, k.state);
    g_drawn.clear();
    EXPECT_EQ(tmq_ui_Ops(row)->Draw(row), 1);
    EXPECT_EQ(g_drawn, std::vector<std::string>{std::to_string(k.shown) + "@0,0"})
        << "state " << k.state << " checked " << k.checked << " focus lit " << k.focusLit;
    EXPECT_EQ(tmq_ui_Widget(row)->opaque, 1) << "every picture drawn decides the opaque flag";
  }
}

TEST_F(RowFixture, ATouchOnACheckBoxReachesItAndThenTheRow) {
  // x 165, y 15 lies in the check box, x 20 on the bare row, and y 45 is below the row, which is
  // 40 high.
  EXPECT_EQ(tmq_ui_Ops(row_)->HitTest(row_, 165, 15), box_) << "the content layer answers first";
  EXPECT_EQ(tmq_ui_Ops(row_)->HitTest(row_, 20, 15), row_);
  EXPECT_EQ(tmq_ui_Ops(row_)->HitTest(row_, 20, 45), nullptr);
  Touch(row_, TMQ_UI_TOUCH_PRESS, 165, 15);
  EXPECT_EQ(tmq_ui_GetButtonState(box_), TMQ_UI_BUTTON_PRESSED) << "the check box took the press";
  EXPECT_EQ(tmq_ui_GetButtonState(row_), TMQ_UI_BUTTON_PRESSED) << "and the row handled it as a button press";
  Touch(row_, TMQ_UI_TOUCH_RELEASE, 165, 15);
  EXPECT_EQ(reinterpret_cast<TmqToggleButtonOps*>(box_)->GetChecked(box_), 1) << "the release toggled the box";

  // The content layer is drawn over the row.
  g_pictures[8] = {200, 40, kBlue, false};
  g_pictures[9] = {20, 20, kGreen, false};
  const TmqImageRef rowLook = Picture(8), boxLook = Picture(9);
  // The rectangle is in page coordinates, the same as the box's bounds, which is why the picture
  // is logged at 160,10.
  const TmqUiRect check{160, 10, 20, 20};
  reinterpret_cast<TmqToggleButtonOps*>(box_)->SetCheckRect(box_, &check);
  reinterpret_cast<TmqToggleButtonOps*>(box_)->images[0].set(box_, &boxLook);
  tmq_ui_Ops(row_)->SetImageRef(row_, &rowLook);
  // The touches above left both widgets with changed states. Setting them to 0 makes the drawn
  // pictures depend only on the images just assigned.
  tmq_ui_SetButtonState(box_, 0);
  tmq_ui_SetButtonState(row_, 0);
  g_drawn.clear();
  EXPECT_EQ(tmq_ui_Ops(row_)->Draw(row_), 1);
  EXPECT_EQ(g_drawn, (std::vector<std::string>{"8@0,0", "9@160,10"})) << "the check box lies over the row";
  tmq_ui_Ops(row_)->SetVisible(row_, 0);
  g_drawn.clear();
  tmq_ui_Ops(row_)->Draw(row_);
  EXPECT_TRUE(g_drawn.empty()) << "a hidden row draws neither itself nor its layer";
}

TEST_F(RowFixture, TheRowsTogglesFollowItsState) {
  TmqUiHandle radio = MakeAt(TMQ_CTL_RADIO_BUTTON, 100, 10, 20, 20);
  TmqUiHandle label = MakeAt(TMQ_CTL_LABEL, 10, 10, 60, 20);
  // The label is no toggle but sits in the same layer, so the walk over the row's widgets has to
  // cope with both kinds.
  g_layerWidgets.push_back(radio);
  g_layerWidgets.push_back(label);
  tmq_ui_Ops(row_)->SetEnabled(row_, 0);
  EXPECT_EQ(tmq_ui_GetButtonState(row_), TMQ_UI_BUTTON_DISABLED);
  EXPECT_EQ(tmq_ui_GetButtonState(box_), TMQ_UI_BUTTON_DISABLED) << "disabling gives the toggles the disabled look";
  EXPECT_EQ(tmq_ui_GetButtonState(radio), TMQ_UI_BUTTON_DISABLED);
  tmq_ui_Ops(row_)->SetEnabled(row_, 1);
  EXPECT_EQ(tmq_ui_GetButtonState(row_), 0);
  EXPECT_EQ(tmq_ui_GetButtonState(box_), 0);

  struct Case {
    int32_t rowState, toggleState;
  };
  // The toggles do not take over the selected part of the row's state: 4 becomes 0 and 5 becomes
  // 2, while 1 and 2 are passed on as they are.
  for (const Case k : {Case{4, 0}, Case{5, 2}, Case{1, 1}, Case{2, 2}}) {
    tmq_ui_SetButtonState(row_, k.rowState);
    EXPECT_EQ(tmq_ui_SyncRowToggles(row_), 0);
    EXPECT_EQ(tmq_ui_GetButtonState(box_), k.toggleState) << "row state " << k.rowState;
    EXPECT_EQ(tmq_ui_GetButtonState(radio), k.toggleState) << "row state " << k.rowState;
  }
  tmq_ui_SetToggleChecked(box_, 1);
  // The last case left the box in state 2 and the line above checked it, so this one call has to
  // undo both the look and the check.
  EXPECT_EQ(tmq_ui_ClearRowToggles(row_), 0);
  EXPECT_EQ(reinterpret_cast<TmqToggleButtonOps*>(box_)->GetChecked(box_), 0);
  EXPECT_EQ(tmq_ui_GetButtonState(box_), 0) << "a focused toggle returns to normal";
  EXPECT_EQ(tmq_ui_SyncRowToggles(label), TMQ_UI_BAD_STATE);
}

TEST_F(RowFixture, APressedRowBecomesItsListsActiveRow) {
  TmqUiHandle list = MakeAt(TMQ_CTL_LIST_BOX, 0, 0, 200, 80);
  TmqUiHandle second = MakeAt(TMQ_CTL_STATE_BUTTON, 0, 40, 200, 40);
  // The list is made without row templates, so the rows are tied to it by their parent alone. That
  // link is how a row finds the list whose active row it becomes.
  tmq_ui_SetParent(row_, list);
  tmq_ui_SetParent(second, list);
  Touch(row_, TMQ_UI_TOUCH_PRESS, 20, 15);
  EXPECT_EQ(tmq_ui_FindCurrentRow(&host_, list), row_);
  TmqUiEvent gained{};
  gained.kind = TMQ_UI_EV_FOCUS;
  gained.state = TMQ_UI_FOCUS_GAINED;
  // The focused look is set by hand, so that the check below can see it being taken away when the
  // other row gains the focus.
  tmq_ui_SetButtonState(row_, 2);
  tmq_ui_Ops(second)->HandleInput(second, &gained);
  EXPECT_EQ(tmq_ui_FindCurrentRow(&host_, list), second) << "the focused row takes over";
  EXPECT_EQ(tmq_ui_GetButtonState(row_), 0) << "the earlier row lost its focused look";

  TmqUiHandle orphan = MakeAt(TMQ_CTL_STATE_BUTTON, 0, 100, 200, 40);
  // y 115 lies inside this row (100 to 139), so the press does hit it, and only the missing list
  // keeps it from taking the focus.
  Touch(orphan, TMQ_UI_TOUCH_PRESS, 20, 115);
  EXPECT_EQ(tmq_ui_GetFocus(&host_), nullptr) << "a row without a list does not take the page's focus";
}

}  // namespace
}  // namespace uitest
