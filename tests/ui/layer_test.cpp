// Layers: their widget list and its capacity, drawing bottom up, touches to
// the top widget hit and keys to the top widget, moving with the layer,
// copies for list rows and the toggles of their check boxes and radio buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/controls/class_support.h"
#include "ui/package/layout_blob.h"
#include "ui/ui_events.h"
#include "ui/widget_fixture.h"
#include "uipack_writer.h"
#include "util/byte_io.h"

namespace uitest {
namespace {

// A handle doubles as a pointer to its control's operation table, so a call goes through this cast
// and passes the same handle again as the first argument. The cast checks nothing, so the handle
// must belong to a layer.
TmqLayerOps* Layer(TmqUiHandle h) { return reinterpret_cast<TmqLayerOps*>(h); }

// Widgets whose Probe ran, in the order of the calls. It is global because the handlers are plain
// functions; SetUp empties it, and a test that looks at several events clears it before each one.
std::vector<TmqUiHandle> g_inputs;
// The answer 7 differs from the 1 a layer gives for a touch taken by one of its widgets. A 7 from
// HandleInput therefore shows that the handler's own answer was passed up.
int32_t Probe(TmqUiHandle w, const TmqUiEvent*) {
  g_inputs.push_back(w);
  return 7;
}
// Its purpose is to be set: a widget that has handlers counts as a target for touches, as the
// label test below shows.
int32_t Click(TmqUiHandle) { return 1; }

class Layers : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    g_inputs.clear();
    layer_ = MakeAt(TMQ_CTL_LAYER, 0, 0, 200, 100);
  }
  // An image box filled with a colour that takes touches.
  TmqUiHandle Box(int16_t x, int16_t y, int16_t w, int16_t h, uint32_t colour) {
    TmqUiHandle b = MakeAt(TMQ_CTL_IMAGE_BOX, x, y, w, h);
    const TmqImageRef fill = Fill(colour);
    tmq_ui_Ops(b)->SetImageRef(b, &fill);
    tmq_ui_Ops(b)->SetClickHandler(b, Click);
    tmq_ui_Ops(b)->SetInputHandler(b, Probe);
    // EXPECT rather than ASSERT, because the fatal macros of GoogleTest return without a value and
    // do not compile in a function that returns a handle.
    EXPECT_EQ(Layer(layer_)->AddWidget(layer_, b), 0);
    return b;
  }
  // Made anew by SetUp at 0,0 with 200 x 100, so the coordinates of the widgets are also positions
  // within the layer until a test moves it.
  TmqUiHandle layer_ = nullptr;
};

// MakeAt gives the layer no layout records, which leaves it with its ten spare places. The test
// fills them, then probes the borders of the list and the walk over it.
TEST_F(Layers, ALayerWithoutRecordsTakesTenWidgetsAndRefusesTheEleventh) {
  EXPECT_EQ(Layer(layer_)->GetWidgetCount(layer_), 0);
  std::vector<TmqUiHandle> added;
  for (int k = 0; k < 10; ++k) {
    added.push_back(MakeAt(TMQ_CTL_IMAGE_BOX, static_cast<int16_t>(k), 0, 1, 1));
    // The user value is the id that FindWidgetById looks for. Widget k gets 2012001 + k, so
    // 2012004 must give added[3].
    tmq_ui_Ops(added.back())->item.SetUserValue(added.back(), 2012001u + k);
    ASSERT_EQ(Layer(layer_)->AddWidget(layer_, added.back()), 0) << k;
  }
  TmqUiHandle extra = MakeAt(TMQ_CTL_IMAGE_BOX, 0, 0, 1, 1);
  // A full list is reported with the same code as a missing argument, so a caller cannot tell the
  // two apart by the status.
  EXPECT_EQ(Layer(layer_)->AddWidget(layer_, extra), TMQ_UI_NULL_ARGUMENT);
  EXPECT_EQ(Layer(layer_)->GetWidgetCount(layer_), 10) << "a full layer stays as it was";
  EXPECT_EQ(Layer(layer_)->GetWidget(layer_, 9), added[9]);
  // Valid indexes run from 0 to count - 1. Index 10 is the first one past the end and -1 the first
  // one before the start; both give null instead of a stray handle.
  EXPECT_EQ(Layer(layer_)->GetWidget(layer_, 10), nullptr);
  EXPECT_EQ(Layer(layer_)->GetWidget(layer_, -1), nullptr);
  EXPECT_EQ(Layer(layer_)->FindWidgetById(layer_, 2012004u), added[3]);
  EXPECT_EQ(Layer(layer_)->FindWidgetById(layer_, 1u), nullptr);
  EXPECT_EQ(Layer(layer_)->GetLayerId(layer_), 0);
  // A null layer gives -1, which keeps it apart from the 0 of a layer that has no id set.
  EXPECT_EQ(Layer(layer_)->GetLayerId(nullptr), -1);
  EXPECT_EQ(Layer(layer_)->ForEachWidget(layer_, nullptr, nullptr), TMQ_UI_NULL_ARGUMENT);
  int walked = 0;
  Layer(layer_)->ForEachWidget(
      layer_,
      [](TmqUiHandle, TmqUiHandle, void* n, void*) {
        ++*static_cast<int*>(n);
        // The first two calls answer 1 and the third answers 0, so the counter stops at 3 although
        // ten widgets are in the list.
        return *static_cast<int*>(n) < 3 ? 1 : 0;
      },
      &walked);
  EXPECT_EQ(walked, 3) << "the walk ends when the callback answers 0";
}

TEST_F(Layers, WidgetsAreDrawnBottomUpAndTouchesGoToTheTopOneHit) {
  // The boxes cover 10..69 x 10..49 and 40..99 x 20..59, both ends included. They share 40..69 x
  // 20..49, where the order of adding decides which one is seen and hit.
  TmqUiHandle lower = Box(10, 10, 60, 40, kRed), upper = Box(40, 20, 60, 40, kBlue);
  Clear();
  EXPECT_EQ(tmq_ui_Ops(layer_)->Draw(layer_), 0);
  EXPECT_EQ(Pixel(15, 15), Rgb565(kRed));
  EXPECT_EQ(Pixel(50, 30), Rgb565(kBlue)) << "the later widget lies on top";
  // Drawing clears the layer's dirty flag. The visibility check at the end of the test relies on
  // starting from this clean state.
  EXPECT_EQ(tmq_ui_Ops(layer_)->IsDirty(layer_), 0);

  struct Case {
    int16_t x, y;
    TmqUiHandle hit;
  };
  // The points lie in the shared part, in the lower box alone, in the upper box alone and outside
  // both. The second one shows that a miss on the top widget lets the search go on downwards.
  const Case cases[] = {{50, 30, upper}, {15, 15, lower}, {95, 55, upper}, {150, 90, nullptr}};
  for (const Case& c : cases) EXPECT_EQ(tmq_ui_Ops(layer_)->HitTest(layer_, c.x, c.y), c.hit) << c.x << "," << c.y;

  const TmqUiEvent press = Touch(TMQ_UI_TOUCH_PRESS, 50, 30);
  // The layer answers 1 for a touch that a widget took, not the 7 from Probe. That Probe ran at
  // all is seen in g_inputs.
  EXPECT_EQ(tmq_ui_Ops(layer_)->HandleInput(layer_, &press), 1);
  EXPECT_EQ(g_inputs, std::vector<TmqUiHandle>{upper});

  // A key goes to the top widget even when it takes no focus.
  tmq_ui_SetWidgetFocusable(upper, 0);
  g_inputs.clear();
  // A key has no position, so no hit test can choose its receiver. Here the answer of the widget's
  // handler comes back unchanged, unlike that for a touch.
  TmqUiEvent key{};
  key.kind = TMQ_UI_EV_KEY;
  key.state = TMQ_UI_KEY_DOWN;
  EXPECT_EQ(tmq_ui_Ops(layer_)->HandleInput(layer_, &key), 7);
  EXPECT_EQ(g_inputs, std::vector<TmqUiHandle>{upper});

  // Outside every widget the layer's own behaviour runs.
  g_inputs.clear();
  // Set only now, so that the earlier checks of g_inputs could not pick up the layer itself. The
  // release at 150,90 hits neither box and falls through to this handler.
  tmq_ui_Ops(layer_)->SetInputHandler(layer_, Probe);
  const TmqUiEvent release = Touch(TMQ_UI_TOUCH_RELEASE, 150, 90);
  EXPECT_EQ(tmq_ui_Ops(layer_)->HandleInput(layer_, &release), 7);
  EXPECT_EQ(g_inputs, std::vector<TmqUiHandle>{layer_});

  tmq_ui_Ops(layer_)->SetVisible(layer_, 0);
  EXPECT_EQ(tmq_ui_Ops(layer_)->IsDirty(layer_), 1) << "a visibility change marks the layer";
  // Wipes what the first Draw left behind; otherwise the old pixels of the lower box would still
  // be found at 15.
  Clear();
  tmq_ui_Ops(layer_)->Draw(layer_);
  EXPECT_EQ(Columns(15).first, -1) << "a hidden layer draws nothing";
}

// A caption label lies over its button (drawn on top of it):
//
//   +---------------- button 10..110 x 10..60 ----+
//   |    +------ label 20..100 x 20..40 ----+     |
//   |    +----------------------------------+     |
//   +---------------------------------------------+
//
// A touch on the label reaches the button while the label has no handlers;
// with a click handler of its own the label takes it.
TEST_F(Layers, ATouchOnALabelWithoutHandlersReachesTheWidgetBelow) {
  TmqUiHandle button = Box(10, 10, 100, 50, kRed);
  TmqUiHandle label = MakeAt(TMQ_CTL_LABEL, 20, 20, 80, 20);
  ASSERT_EQ(Layer(layer_)->AddWidget(layer_, label), 0);
  // The picture covers 60..99 x 45..54 inside the button and, like the label, gets no handler. It
  // shows that the rule is not special to labels.
  TmqUiHandle picture = MakeAt(TMQ_CTL_IMAGE_BOX, 60, 45, 40, 10);
  ASSERT_EQ(Layer(layer_)->AddWidget(layer_, picture), 0);

  struct Case {
    int16_t x, y;
    TmqUiHandle hit;
  };
  // The points lie on the label, on the picture, on the bare button and outside all three. The
  // first three must end at the button, the only widget here with handlers.
  const Case cases[] = {{50, 30, button}, {80, 50, button}, {15, 55, button}, {150, 90, nullptr}};
  for (const Case& c : cases) {
    EXPECT_EQ(tmq_ui_Ops(layer_)->HitTest(layer_, c.x, c.y), c.hit) << c.x << "," << c.y;
    g_inputs.clear();
    const TmqUiEvent press = Touch(TMQ_UI_TOUCH_PRESS, c.x, c.y);
    tmq_ui_Ops(layer_)->HandleInput(layer_, &press);
    // For the point outside, the expected list is empty: the layer has no Probe in this test, so
    // its own behaviour leaves no trace in g_inputs.
    EXPECT_EQ(g_inputs, c.hit != nullptr ? std::vector<TmqUiHandle>{c.hit} : std::vector<TmqUiHandle>{})
        << c.x << "," << c.y;
  }

  // The handlers are set after the label was added, so whether it can be hit is decided at the
  // time of the touch and not when it joins the layer.
  tmq_ui_Ops(label)->SetClickHandler(label, Click);
  tmq_ui_Ops(label)->SetInputHandler(label, Probe);
  g_inputs.clear();
  const TmqUiEvent press = Touch(TMQ_UI_TOUCH_PRESS, 50, 30);
  EXPECT_EQ(tmq_ui_Ops(layer_)->HandleInput(layer_, &press), 1);
  EXPECT_EQ(g_inputs, std::vector<TmqUiHandle>{label}) << "a label with a handler takes its touches";
}

// Bounds are kept in screen coordinates, so a layer that moves has to shift each of its widgets,
// and also the check rectangle a toggle keeps beside its bounds.
TEST_F(Layers, MovingTheLayerMovesItsWidgetsAndCheckRects) {
  TmqUiHandle box = Box(10, 10, 20, 20, kRed);
  TmqUiHandle check = MakeAt(TMQ_CTL_CHECK_BOX, 50, 10, 40, 20);
  auto* t = reinterpret_cast<TmqToggleButtonOps*>(check);
  // The rectangle is given in the same coordinates as the widget's bounds: 55,12 lies 5 to the
  // right and 2 below the corner of the check box at 50,10.
  const TmqUiRect checkRect{55, 12, 10, 10};
  t->SetCheckRect(check, &checkRect);
  Layer(layer_)->AddWidget(layer_, check);
  // Creating and adding may leave widgets dirty. Starting clean ties the flags checked below to
  // the move alone.
  for (TmqUiHandle w : {layer_, box, check}) tmq_ui_Ops(w)->SetDirty(w, 0);
  // The layer goes from 0,0 to 5,30, a shift of 5 and 30. The box at 10,10 must end at 15,40 and
  // the check rectangle at 55,12 must end at 60,42.
  const TmqUiRect to{5, 30, 200, 100};
  ASSERT_EQ(tmq_ui_Ops(layer_)->item.SetBounds(layer_, &to), 0);
  TmqUiRect b{};
  tmq_ui_Ops(box)->item.GetBounds(box, &b);
  EXPECT_EQ(b.x, 15);
  EXPECT_EQ(b.y, 40);
  TmqUiRect c{};
  t->GetCheckRect(check, &c);
  EXPECT_EQ(c.x, 60);
  EXPECT_EQ(c.y, 42);
  tmq_ui_Ops(layer_)->item.GetBounds(layer_, &b);
  EXPECT_EQ(b.y, 30);
  EXPECT_EQ(tmq_ui_Ops(box)->IsDirty(box), 1) << "moved widgets mark themselves";
  EXPECT_EQ(tmq_ui_Ops(layer_)->IsDirty(layer_), 0) << "the layer does not";
  // Taking the layout's bounds leaves the widgets where they are.
  const TmqUiRect back{0, 0, 200, 100};
  // The layer goes back from x 5 to x 0 here. SetBounds would have taken the box along to x 10,
  // but this call changes only the layer, so the box stays at 15.
  tmq_ui_LayerTakeRecordBounds(layer_, &back);
  tmq_ui_Ops(box)->item.GetBounds(box, &b);
  EXPECT_EQ(b.x, 15);
}

// A list shows one template layer many times. This test covers what a copy must change, namely
// links and focus indexes, and what it must not share with the template, namely its texts.
TEST_F(Layers, ACopyForARowMovesLinksAndFocusIndexesAndKeepsItsOwnTexts) {
  TmqUiHandle linked = MakeAt(TMQ_CTL_LABEL, 0, 0, 100, 20), plain = MakeAt(TMQ_CTL_LABEL, 0, 20, 100, 20);
  tmq_ui_Widget(linked)->binding = 5;
  tmq_ui_SetFocusIndex(linked, 2);
  // An index of -1 keeps the label out of the focus numbering, so the copy of this label must not
  // use up a step of the base.
  tmq_ui_SetFocusIndex(plain, -1);
  tmq_ui_SetFocusIndex(layer_, 0);
  auto* text = reinterpret_cast<TmqTextElementOps*>(linked);
  text->SetText(linked, u"template");
  Layer(layer_)->AddWidget(layer_, linked);
  Layer(layer_)->AddWidget(layer_, plain);

  // The base goes in as the first free focus index and comes back advanced, ready for the next
  // row. The layer's index 0 becomes 10 + 0 = 10 and moves the base to 11; the label's index 2
  // becomes 11 + 2 = 13 and moves it to 12.
  int32_t base = 10, highest = -1;
  TmqUiHandle copy = tmq_ui_CloneLayer(layer_, 1, &base, &highest);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(Layer(copy)->GetWidgetCount(copy), 2);
  TmqUiHandle copied = Layer(copy)->GetWidget(copy, 0);
  EXPECT_NE(copied, linked);
  // Row 1 adds 2 * 1000000, so 5 becomes 2000005. This keeps the keys of different rows apart as
  // long as template keys stay below one million.
  EXPECT_EQ(tmq_ui_GetBinding(copied), 2000005u) << "row 1 adds twice one million";
  EXPECT_EQ(tmq_ui_GetBinding(Layer(copy)->GetWidget(copy, 1)), 0u) << "link 0 stays 0";
  EXPECT_EQ(tmq_ui_GetBinding(linked), 5u) << "the template keeps its link";
  // A key whose row key would pass the 32-bit range leaves the copy unbound.
  tmq_ui_Widget(linked)->binding = INT32_MAX - 5;
  // A base of its own, since the first one is still to be checked for 12 below. The null for the
  // highest index shows that this result may be left out.
  int32_t again = 10;
  TmqUiHandle far = tmq_ui_CloneLayer(layer_, 1, &again, nullptr);
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(tmq_ui_GetBinding(Layer(far)->GetWidget(far, 0)), 0u);
  tmq_ui_Widget(linked)->binding = 5;
  EXPECT_EQ(tmq_ui_Ops(copy)->GetFocusIndex(copy), 10);
  EXPECT_EQ(tmq_ui_Ops(copied)->GetFocusIndex(copied), 13);
  EXPECT_EQ(base, 12) << "one step for the layer and one for the widget";
  EXPECT_EQ(highest, 13);

  // Each copy writes its own text.
  text->SetText(copied, u"row one");
  char16_t buffer[16] = {};
  text->GetText(linked, buffer, sizeof buffer);
  EXPECT_EQ(std::u16string(buffer), u"template");
  text->GetText(copied, buffer, sizeof buffer);
  EXPECT_EQ(std::u16string(buffer), u"row one");

  // A copy is full at the template's count.
  EXPECT_EQ(Layer(copy)->AddWidget(copy, MakeAt(TMQ_CTL_LABEL, 0, 0, 1, 1)), TMQ_UI_NULL_ARGUMENT);
  // Only layers can be copied this way; a handle of another control type gives null.
  EXPECT_EQ(tmq_ui_CloneLayer(MakeAt(TMQ_CTL_BUTTON, 0, 0, 1, 1), 0, nullptr, nullptr), nullptr);
}

TEST_F(Layers, TogglesAreClearedFromTheTopAndTakeOnePressState) {
  TmqUiHandle check = MakeAt(TMQ_CTL_CHECK_BOX, 0, 0, 20, 20), radio = MakeAt(TMQ_CTL_RADIO_BUTTON, 30, 0, 20, 20);
  TmqUiHandle button = MakeAt(TMQ_CTL_BUTTON, 60, 0, 20, 20);
  for (TmqUiHandle w : {check, radio, button}) Layer(layer_)->AddWidget(layer_, w);
  struct Case {
    int32_t state, after;
  };
  // The press states 1 and 2 fall back to 0 when the toggles are cleared, while state 3 survives
  // the clearing.
  const Case cases[] = {{1, 0}, {2, 0}, {3, 3}};
  for (const Case& c : cases) {
    tmq_ui_LayerSetTogglePress(layer_, c.state);
    // Set after the toggle press, so the 1 found at the end shows that clearing the toggles passed
    // the plain button by.
    tmq_ui_SetButtonState(button, 1);
    EXPECT_EQ(tmq_ui_GetButtonState(check), c.state);
    EXPECT_EQ(tmq_ui_GetButtonState(radio), c.state);
    // Checked before the clearing, because an unchecked box would report 0 whether or not the
    // clearing worked.
    tmq_ui_SetToggleChecked(check, 1);
    tmq_ui_LayerClearToggles(layer_);
    EXPECT_EQ(reinterpret_cast<TmqToggleButtonOps*>(check)->GetChecked(check), 0);
    EXPECT_EQ(tmq_ui_GetButtonState(check), c.after) << "state " << c.state;
    EXPECT_EQ(tmq_ui_GetButtonState(button), 1) << "plain buttons are left alone";
  }
}

TEST_F(Layers, RunTimeWidgetsAreRemovedFromTheTopDownToTheFirstBuiltOne) {
  // Widgets made here differ from the one called built, which comes from MakeAt: they are created
  // at run time and carry sub type 23.
  auto run_time = [&] {
    TmqUiHandle w = tmq_ui_CreateControlAtRunTime(&host_, TMQ_CTL_BUTTON, kTmqWindowMain);
    tmq_ui_SetItemSubType(w, 23);
    return w;
  };
  TmqUiHandle below = run_time(), built = MakeAt(TMQ_CTL_BUTTON, 0, 0, 1, 1);
  // The list from bottom to top is below, built and two run-time buttons. The removal takes the
  // upper two and stops at built, so below stays although it was made at run time as well, and the
  // count is 2.
  for (TmqUiHandle w : {below, built, run_time(), run_time()}) Layer(layer_)->AddWidget(layer_, w);
  ASSERT_EQ(tmq_ui_LayerRemoveRunTimeWidgets(layer_), 0);
  EXPECT_EQ(Layer(layer_)->GetWidgetCount(layer_), 2);
  EXPECT_EQ(Layer(layer_)->GetWidget(layer_, 1), built);
  // The removal stopped above this control and did not release it, so the test has to free it
  // itself.
  tmq_ui_FreeRunTimeControl(&host_, below);
}

// The two walks use different rules: the focusable flag changes only for widgets wholly inside the
// rectangle, while the dirty mark goes to each widget that touches it.
TEST_F(Layers, RectangleWalksReachOnlyTheWidgetsTheyCover) {
  TmqUiHandle inside = Box(10, 10, 20, 20, kRed), across = Box(40, 10, 40, 20, kBlue),
              outside = Box(10, 70, 5, 5, kRed);
  // The plane covers 0..59 x 0..49. The first box, 10..29 x 10..29, fits in; the second, 40..79 x
  // 10..29, sticks out on the right; the third starts at y 70, below it.
  const TmqUiRect plane{0, 0, 60, 50};
  tmq_ui_LayerSetFocusableInRect(layer_, &plane, 0);
  EXPECT_EQ(tmq_ui_IsWidgetFocusableFlag(inside), 0) << "wholly inside";
  EXPECT_EQ(tmq_ui_IsWidgetFocusableFlag(across), 1) << "only partly inside";
  EXPECT_EQ(tmq_ui_IsWidgetFocusableFlag(outside), 1);
  tmq_ui_LayerSetFocusableInRect(layer_, &plane, 1);
  EXPECT_EQ(tmq_ui_IsWidgetFocusableFlag(inside), 1);

  // Boxes start out dirty once they are added, so without this step the third box could not show
  // that the walk left it alone.
  for (TmqUiHandle w : {inside, across, outside}) tmq_ui_Ops(w)->SetDirty(w, 0);
  EXPECT_EQ(tmq_ui_LayerMarkDirtyInRect(layer_, &plane), 2) << "the two widgets meeting the rectangle";
  EXPECT_EQ(tmq_ui_Ops(outside)->IsDirty(outside), 0);
  tmq_ui_Ops(layer_)->SetVisible(layer_, 0);
  // The walk over a hidden layer answers 0 and takes away the mark that the walk before it had set
  // on the first box.
  EXPECT_EQ(tmq_ui_LayerMarkDirtyInRect(layer_, &plane), 0);
  EXPECT_EQ(tmq_ui_Ops(inside)->IsDirty(inside), 0) << "a hidden layer cleans its widgets";
}

// Sliders and dialogs hold their parts inside their own memory block. Copying a block must point
// the part handles into the new block, or the copy would move and write the parts of the template.
TEST_F(Layers, ACopyOwnsTheElementsItsCompositeControlsEmbed) {
  TmqUiHandle slider = MakeAt(TMQ_CTL_SLIDER, 0, 0, 100, 20);
  auto* sl = reinterpret_cast<TmqSliderOps*>(slider);
  sl->SetRange(slider, 0, 10);
  TmqUiHandle thumb = sl->GetSliderThumb(slider);
  const TmqUiRect thumbBounds{0, 0, 10, 20};
  tmq_ui_Ops(thumb)->item.SetBounds(thumb, &thumbBounds);
  // With the range 0 to 10, the value 0 puts the thumb at x 0. That is the starting point against
  // which the move of the copy's thumb is measured.
  sl->SetSliderValue(slider, 0);
  TmqUiHandle dialog = MakeAt(TMQ_CTL_DIALOG_BOX, 0, 30, 100, 50);
  auto* dl = reinterpret_cast<TmqDialogBoxOps*>(dialog);
  dl->SetTitleText(dialog, u"Title");
  Layer(layer_)->AddWidget(layer_, slider);
  Layer(layer_)->AddWidget(layer_, dialog);
  TmqUiHandle copy = tmq_ui_CloneLayer(layer_, 0, nullptr, nullptr);
  ASSERT_NE(copy, nullptr);
  TmqUiHandle slider2 = Layer(copy)->GetWidget(copy, 0), dialog2 = Layer(copy)->GetWidget(copy, 1);
  // Tells whether an element's instance lies inside a control's memory block, from just past its
  // start to the size its own item reports. A handle still leading to the template's block fails
  // this.
  auto within = [](TmqUiHandle element, TmqUiHandle block) {
    const auto* p = static_cast<const uint8_t*>(element->instance);
    const auto* b = reinterpret_cast<const uint8_t*>(block);
    return p > b && p < b + tmq_ui_Item(block)->size(block, block->instance);
  };

  // The slider's copy moves its own thumb.
  TmqUiHandle thumb2 = reinterpret_cast<TmqSliderOps*>(slider2)->GetSliderThumb(slider2);
  EXPECT_TRUE(within(thumb2, slider2));
  // The largest value of the range takes the copy's thumb to the right. A shared thumb would show
  // the same move on the template.
  reinterpret_cast<TmqSliderOps*>(slider2)->SetSliderValue(slider2, 10);
  EXPECT_GT(tmq_ui_Item(thumb2)->bounds.x, 0);
  EXPECT_EQ(tmq_ui_Item(thumb)->bounds.x, 0) << "the template's thumb stays";

  // The dialog's copy has its own elements, parented to it, with their own texts.
  auto* dl2 = reinterpret_cast<TmqDialogBoxOps*>(dialog2);
  for (TmqUiHandle e : {dl2->GetTitleLabel(dialog2), dl2->GetImageBox(dialog2), dl2->GetButton(dialog2, 4)}) {
    EXPECT_TRUE(within(e, dialog2));
    // The parent has to lead to the new dialog as well; a copied pointer to the template would
    // pass every check but this one.
    EXPECT_EQ(tmq_ui_Widget(e)->parent, dialog2);
  }
  dl2->SetTitleText(dialog2, u"Other");
  char16_t text[16] = {};
  auto* title = reinterpret_cast<TmqTextElementOps*>(dl->GetTitleLabel(dialog));
  title->GetText(dl->GetTitleLabel(dialog), text, sizeof text);
  EXPECT_EQ(std::u16string(text), u"Title");
}

// ---- focus searches ----

class LayerFocus : public Layers {
 protected:
  // Buttons 20 x 10 in a row at x = 30 k, focus index k.
  void SetUp() override {
    Layers::SetUp();
    for (int16_t k = 0; k < 6; ++k) {
      buttons_[k] = MakeAt(TMQ_CTL_BUTTON, static_cast<int16_t>(30 * k), 0, 20, 10);
      tmq_ui_SetFocusIndex(buttons_[k], k);
      Layer(layer_)->AddWidget(layer_, buttons_[k]);
    }
  }
  // The index is an in and out value of the search: it goes in as the index wanted and comes back
  // as the index of the widget found.
  struct Result {
    int32_t status, index;
    TmqUiHandle found;
  };
  Result ByIndex(TmqUiHandle from, int32_t index, int32_t direction, int32_t exact) {
    TmqUiHandle found = nullptr;
    // The ends start reversed, lowest at the largest 32-bit value and highest at -1, so the first
    // candidate replaces both. They are set anew for each call because the search narrows what it
    // is given.
    lowest_ = 0x7fffffff, highest_ = -1;
    lowestWidget_ = highestWidget_ = nullptr;
    const int32_t r = tmq_ui_LayerFindFocusByIndex(layer_, from, &index, direction, &found, exact, &lowest_,
                                                   &lowestWidget_, &highest_, &highestWidget_);
    return {r, index, found};
  }
  TmqUiHandle buttons_[6] = {};
  int32_t lowest_ = 0, highest_ = 0;
  TmqUiHandle lowestWidget_ = nullptr, highestWidget_ = nullptr;
};

// With exact set, the search looks for the widget with that very index. If it cannot take the
// focus, its link in the direction of the move is followed until a widget can, or until the links
// lead round in a circle.
TEST_F(LayerFocus, TheExactSearchFollowsTheLinksOfWidgetsThatCannotTakeTheFocus) {
  tmq_ui_Ops(buttons_[2])->SetEnabled(buttons_[2], 0);
  tmq_ui_Widget(buttons_[2])->focusLinks[3] = 3;  // down
  tmq_ui_Widget(buttons_[2])->focusLinks[2] = 4;  // up
  // Buttons 4 and 5 cannot take the focus and link to each other going up.
  for (int k : {4, 5}) tmq_ui_Ops(buttons_[k])->SetEnabled(buttons_[k], 0);
  tmq_ui_Widget(buttons_[4])->focusLinks[2] = 5;
  tmq_ui_Widget(buttons_[5])->focusLinks[2] = 4;
  struct Case {
    int32_t index, direction;
    int32_t status, found;  // found: button number, -1 none
  } cases[] = {
      {1, 2, 0, 1},    // takes the focus itself
      {2, 2, 0, 3},    // its down link
      {2, 1, -1, -1},  // its up link runs into the circle of 4 and 5
      {9, 2, -1, -1},  // no widget has the index
  };
  // Direction 2 reads link 3 and direction 1 reads link 2. Index 2 going down leads to button 3;
  // going up it leads to 4, on to 5 and back to 4, so the search has to notice the circle and end
  // with -1.
  for (const Case& k : cases) {
    const Result r = ByIndex(buttons_[0], k.index, k.direction, 1);
    EXPECT_EQ(r.status, k.status) << k.index << "/" << k.direction;
    EXPECT_EQ(r.found, k.found >= 0 ? buttons_[k.found] : nullptr) << k.index << "/" << k.direction;
  }
  // A negative index or a missing start widget is a wrong call and gets its own code, unlike the
  // -1 of a search that found nothing.
  EXPECT_EQ(ByIndex(buttons_[0], -1, 2, 1).status, TMQ_UI_NULL_ARGUMENT);
  EXPECT_EQ(ByIndex(nullptr, 1, 2, 1).status, TMQ_UI_NULL_ARGUMENT);
  tmq_ui_Ops(layer_)->SetVisible(layer_, 0);
  EXPECT_EQ(ByIndex(buttons_[0], 1, 2, 1).status, -1) << "a hidden layer offers nothing";
}

// Without exact, directions 2 and 8 take the lowest index not below the one asked for, and
// directions 1 and 4 the highest not above it. The start widget and widgets that cannot take the
// focus are left out.
TEST_F(LayerFocus, TheNearestSearchTakesTheNextIndexInTheDirectionAndNotesBothEnds) {
  tmq_ui_Ops(buttons_[2])->SetEnabled(buttons_[2], 0);
  struct Case {
    int32_t from, index, direction;
    int32_t found;  // button number, -1 none
  } cases[] = {
      {1, 2, 2, 3},    // 2 cannot take the focus: the lowest above it
      {1, 2, 8, 3},    //
      {1, 0, 1, 0},    // an equal index wins
      {3, 2, 1, 1},    // the highest below
      {1, 9, 1, 5},    //
      {5, 9, 2, -1},   // nothing above
      {0, -5, 4, -1},  // nothing below
  };
  // From button 3, index 2 going down skips the disabled button 2 and gives 1. From button 5,
  // index 9 going up finds nothing, so the status is -1 and no widget comes back.
  for (const Case& k : cases) {
    const Result r = ByIndex(buttons_[k.from], k.index, k.direction, 0);
    EXPECT_EQ(r.status, k.found >= 0 ? 0 : -1) << k.from << ": " << k.index << "/" << k.direction;
    EXPECT_EQ(r.found, k.found >= 0 ? buttons_[k.found] : nullptr) << k.from << ": " << k.index << "/" << k.direction;
    if (k.found >= 0) {
      EXPECT_EQ(r.index, k.found);
    }
  }
  // A move up from index 0 asks for index -1: nothing lies below it, yet both
  // ends are noted for the page to wrap around.
  const Result beforeFirst = ByIndex(buttons_[0], -1, 1, 0);
  EXPECT_EQ(beforeFirst.status, -1);
  EXPECT_EQ(highestWidget_, buttons_[5]);
  EXPECT_EQ(lowestWidget_, buttons_[1]);
  // This search succeeds, with button 5, and still notes both ends. The lowest is 1 because button
  // 0 is where the search starts.
  ByIndex(buttons_[0], 9, 1, 0);
  EXPECT_EQ(lowest_, 1) << "the from widget is not a candidate";
  EXPECT_EQ(lowestWidget_, buttons_[1]);
  EXPECT_EQ(highest_, 5);
  EXPECT_EQ(highestWidget_, buttons_[5]);
}

TEST_F(LayerFocus, TheGeometricSearchLooksIntoDialogsAndSkipsTheMapViewport) {
  // Beside button 0: a blank area right next to it, then a dialog whose first
  // button lies nearer than button 1 would.
  TmqUiHandle blank = MakeAt(TMQ_CTL_BLANK_AREA, 21, 0, 5, 10);
  Layer(layer_)->AddWidget(layer_, blank);
  TmqUiHandle dialog = MakeAt(TMQ_CTL_DIALOG_BOX, 0, 40, 100, 40);
  auto* d = reinterpret_cast<TmqDialogBoxOps*>(dialog);
  TmqUiHandle first = d->GetButton(dialog, 1), second = d->GetButton(dialog, 2);
  // Both rectangles lie above the dialog's own bounds, which start at y 40. Below button 0, which
  // ends at y 9, the second button at y 12 is nearer than the first at y 20.
  const TmqUiRect near{0, 20, 20, 10}, far{0, 12, 20, 5};
  tmq_ui_Ops(first)->item.SetBounds(first, &near);
  tmq_ui_Ops(second)->item.SetBounds(second, &far);
  Layer(layer_)->AddWidget(layer_, dialog);
  TmqUiHandle best = nullptr, next = nullptr;
  double bestDistance = TMQ_UI_NO_FOCUS_DISTANCE, nextDistance = TMQ_UI_NO_FOCUS_DISTANCE;
  EXPECT_EQ(tmq_ui_LayerFindFocusByDirection(layer_, buttons_[0], 8, &best, &bestDistance, &next, &nextDistance), 1);
  EXPECT_EQ(best, buttons_[1]) << "the blank area beside it is skipped";
  // The search compares with the best result passed in, so widgets and distances must be reset
  // before each new search, or an earlier hit would win again.
  best = next = nullptr;
  bestDistance = nextDistance = TMQ_UI_NO_FOCUS_DISTANCE;
  EXPECT_EQ(tmq_ui_LayerFindFocusByDirection(layer_, buttons_[0], 2, &best, &bestDistance, &next, &nextDistance), 1);
  EXPECT_EQ(best, second) << "the dialog's own nearest button below, not the dialog";
  // From inside the dialog its buttons are not offered by the layer.
  best = next = nullptr;
  bestDistance = nextDistance = TMQ_UI_NO_FOCUS_DISTANCE;
  // The parents tell the search that its start lies in this dialog. Going up from y 20, the second
  // button at y 12 would be nearest, yet the answer is button 0.
  tmq_ui_SetParent(first, dialog);
  tmq_ui_SetParent(dialog, layer_);
  tmq_ui_LayerFindFocusByDirection(layer_, first, 1, &best, &bestDistance, &next, &nextDistance);
  EXPECT_EQ(best, buttons_[0]);
  tmq_ui_Ops(layer_)->SetVisible(layer_, 0);
  EXPECT_EQ(tmq_ui_LayerFindFocusByDirection(layer_, buttons_[0], 8, &best, &bestDistance, &next, &nextDistance), 0);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// ---- redraw walks ----

class LayerRedraw : public Layers {
 protected:
  // Three boxes: a wide one at the bottom, a small one on it, a third apart.
  void SetUp() override {
    Layers::SetUp();
    bottom_ = Box(10, 10, 100, 50, kRed);
    middle_ = Box(30, 20, 20, 10, kGreen);
    apart_ = Box(150, 70, 20, 20, kBlue);
    Settle();
  }
  // Brings the layer and its widgets to the state after a finished redraw. New widgets start out
  // dirty, and each walk below must see only the changes its test makes.
  void Settle() {
    tmq_ui_Ops(layer_)->SetDirty(layer_, 0);
    for (int32_t k = 0; k < Layer(layer_)->GetWidgetCount(layer_); ++k) {
      TmqUiHandle w = Layer(layer_)->GetWidget(layer_, k);
      tmq_ui_Ops(w)->SetDirty(w, 0);
    }
  }
  static bool Dirty(TmqUiHandle w) { return (tmq_ui_Widget(w)->state & TMQ_UI_DIRTY) != 0; }
  TmqUiHandle bottom_ = nullptr, middle_ = nullptr, apart_ = nullptr;
};

TEST_F(LayerRedraw, TheChangedWidgetsGiveTheirBoundingAreaOrJoinTheChain) {
  TmqLayerDirtyScan scan{};
  TmqUiArea area{};
  EXPECT_EQ(tmq_ui_LayerDirtyBounds(layer_, &area, &scan), 0) << "nothing changed";
  tmq_ui_Ops(middle_)->SetDirty(middle_, 1);
  tmq_ui_Ops(apart_)->SetDirty(apart_, 1);
  ASSERT_EQ(tmq_ui_LayerDirtyBounds(layer_, &area, &scan), 1);
  // The edges are inclusive: the union of 30..49 x 20..29 and 150..169 x 70..89 is 30..169 x
  // 20..89.
  EXPECT_EQ(area.left, 30);
  EXPECT_EQ(area.top, 20);
  EXPECT_EQ(area.right, 169);
  EXPECT_EQ(area.bottom, 89);
  TmqUiHandle chain = nullptr;
  ASSERT_EQ(tmq_ui_LayerCollectDirty(layer_, &chain, &scan), 1);
  // The chain starts with the widget on top and goes down, so the later box comes first and links
  // to the middle one.
  EXPECT_EQ(chain, apart_);
  EXPECT_EQ(tmq_ui_GetNext(apart_), middle_);
  // A layer that was hidden or shown counts all of its widgets as changed.
  Settle();
  tmq_ui_Ops(layer_)->SetVisible(layer_, 0);
  ASSERT_EQ(tmq_ui_LayerDirtyBounds(layer_, &area, &scan), 1);
  // The left edge 10 comes from the bottom box and the lower edge 89 from the one apart, although
  // none of the boxes was marked itself.
  EXPECT_EQ(area.left, 10);
  EXPECT_EQ(area.bottom, 89);
  // A widget covering the whole screen turns the chain walk into a full redraw.
  Settle();
  TmqUiHandle cover = Box(0, 0, 200, 100, kWhite);
  chain = nullptr;
  EXPECT_EQ(tmq_ui_LayerCollectDirty(layer_, &chain, &scan), 2);
  scan.alternate = 1;
  chain = nullptr;
  EXPECT_EQ(tmq_ui_LayerCollectDirty(layer_, &chain, &scan), 1) << "not on the alternate window";
  EXPECT_EQ(chain, cover);
}

TEST_F(LayerRedraw, AChangedMapViewportOrLabelVariantAsksForAFullRedrawOutsideTheAlternateWindow) {
  TmqUiHandle blank = MakeAt(TMQ_CTL_BLANK_AREA, 0, 0, 100, 50);
  TmqUiHandle variant = MakeAt(TMQ_CTL_LABEL25, 120, 0, 50, 20);
  Layer(layer_)->AddWidget(layer_, blank);
  Layer(layer_)->AddWidget(layer_, variant);
  Settle();
  // The middle box stays dirty through all four cases, so the walks have an ordinary change to
  // collect beside the special one.
  tmq_ui_Ops(middle_)->SetDirty(middle_, 1);
  struct Case {
    TmqUiHandle changed;
    int32_t alternate, result, flags;
  } cases[] = {
      {blank, 0, 2, 0},
      {variant, 0, 2, 0},  // full redraw
      {blank, 1, 1, 1},
      {variant, 1, 1, 2},  // a flag, and the rest collected
  };
  // Outside the alternate window the special widget makes the result 2. On it the result is 1:
  // flag 1 or 2 names the kind, the scan keeps the handle, and the area covers only the middle
  // box.
  for (const Case& k : cases) {
    tmq_ui_Ops(k.changed)->SetDirty(k.changed, 1);
    TmqLayerDirtyScan scan{};
    scan.alternate = k.alternate;
    TmqUiArea area{};
    EXPECT_EQ(tmq_ui_LayerDirtyBounds(layer_, &area, &scan), k.result);
    EXPECT_EQ(scan.flags, k.flags);
    EXPECT_EQ(scan.blankArea, k.changed == blank ? blank : nullptr);
    EXPECT_EQ(scan.labelVariant, k.changed == variant && k.alternate != 0 ? variant : nullptr);
    if (k.result == 1) {
      EXPECT_EQ(area.left, 30) << "only the box; the viewport and the variant are drawn apart";
      EXPECT_EQ(area.right, 49);
    }
    TmqUiHandle chain = nullptr;
    // Started afresh so that flags and handles noted by the bounds walk cannot leak into the
    // second walk.
    scan = TmqLayerDirtyScan{};
    scan.alternate = k.alternate;
    EXPECT_EQ(tmq_ui_LayerCollectDirty(layer_, &chain, &scan), k.result);
    tmq_ui_Ops(k.changed)->SetDirty(k.changed, 0);
  }
}

TEST_F(LayerRedraw, OverlapsFillTheTargetsRedrawArrayFromTheTopDown) {
  // Slot 0 holds the fill count and the widgets follow from slot 1, so eight slots serve a chain
  // length of 7. Setting slot 0 to 0 starts a new collection.
  uintptr_t array[8] = {};
  tmq_ui_SetRedrawList(bottom_, array);
  tmq_ui_SetChainLength(bottom_, 7);
  TmqUiArea target{};
  tmq_ui_Ops(bottom_)->GetRect(bottom_, &target);
  int32_t stop = 0, found = 0;
  // Nothing opaque: the small box above the target and the target itself.
  EXPECT_EQ(tmq_ui_LayerCollectOverlaps(layer_, bottom_, &target, 0, &stop, &found), 2);
  EXPECT_EQ(array[1], reinterpret_cast<uintptr_t>(middle_));
  EXPECT_EQ(array[2], reinterpret_cast<uintptr_t>(bottom_));
  // Found tells that the walk came down to the target itself, while stop tells that no plane below
  // needs to be looked at.
  EXPECT_EQ(found, 1);
  EXPECT_EQ(stop, 0) << "a transparent target lets the planes below show through";
  EXPECT_TRUE(Dirty(middle_));
  EXPECT_FALSE(Dirty(apart_)) << "outside the target's area";
  // An opaque target ends the walk.
  array[0] = 0;
  found = 0;
  // The argument 0 makes the widget opaque and 1 makes it transparent again, the reverse of what
  // the name suggests.
  tmq_ui_SetOpaque(bottom_, 0);
  tmq_ui_LayerCollectOverlaps(layer_, bottom_, &target, 0, &stop, &found);
  EXPECT_EQ(stop, 1);
  // An opaque widget above covering the whole area ends it before the target,
  // which need not be drawn then.
  TmqUiHandle cover = Box(0, 0, 200, 100, kWhite);
  tmq_ui_SetOpaque(cover, 0);
  array[0] = 0;
  stop = found = 0;
  EXPECT_EQ(tmq_ui_LayerCollectOverlaps(layer_, bottom_, &target, 0, &stop, &found), 1);
  EXPECT_EQ(array[1], reinterpret_cast<uintptr_t>(cover));
  EXPECT_EQ(stop, 1);
  EXPECT_EQ(found, 0);
  // The target has not been marked by any of the walks so far, in contrast to the middle box lying
  // on it.
  EXPECT_FALSE(Dirty(bottom_));
  // The array never grows past the target's chain length.
  tmq_ui_Ops(cover)->SetVisible(cover, 0);
  tmq_ui_SetOpaque(bottom_, 1);
  tmq_ui_SetChainLength(bottom_, 1);
  array[0] = 0;
  // This slot still holds the target from the first walk, so it is emptied to show whether the
  // walk writes past the one place allowed.
  array[2] = 0;
  stop = found = 0;
  EXPECT_EQ(tmq_ui_LayerCollectOverlaps(layer_, bottom_, &target, 0, &stop, &found), 1);
  EXPECT_EQ(array[2], 0u);
  // The target is still reported as reached although there was no room left for it.
  EXPECT_EQ(found, 1);
  // Without a redraw array nothing changes; without a layer the walk stops.
  tmq_ui_SetChainLength(bottom_, 0);
  EXPECT_EQ(tmq_ui_LayerCollectOverlaps(layer_, bottom_, &target, 0, &stop, &found), 0);
  stop = 0;
  EXPECT_EQ(tmq_ui_LayerCollectOverlaps(nullptr, bottom_, &target, 0, &stop, &found), 0);
  EXPECT_EQ(stop, 1);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// ---- building from a layout ----

constexpr const char* kBuildPackage = R"(
package
size 800 480
layout LB
page 19522 LB 800 480
layer 2013001 layBuilt 0 0 800 480
control label 2012001 lblTitle 10 10 200 30
control button 2012002 btnLater 10 50 100 40
  focus 3 -1 -1 -1 -1
  bind 9
control button 2012003 btnFirst 120 50 100 40
  focus 1 -1 -1 -1 -1
control button 2012004 btnTie 230 50 100 40
  focus 1 -1 -1 -1 -1
control image 2012005 imgBand 0 50 50 20
  image 1 4278190335 0
)";

// Turns the description above into a blob and keeps where the records of its only layer start and
// how many there are. The tests then build widgets from that run into the empty layer_.
class LayerBuild : public Layers {
 protected:
  void SetUp() override {
    Layers::SetUp();
    uipack::Package p;
    std::string error;
    ASSERT_TRUE(uipack::ParseDescription(kBuildPackage, &p, &error)) << error;
    blob_ = uipack::WriteLayoutBlob(p.layouts[0], &error);
    ASSERT_FALSE(blob_.empty()) << error;
    const ByteSpan span(blob_.data(), blob_.size());
    // A negative offset means the blob has no such layer; the reads below would otherwise go to a
    // wrong place.
    const int64_t at = tmq_ui_LayoutLayerAt(blob_.data(), blob_.size(), 0);
    ASSERT_GE(at, 0);
    first_ = span.u32(at + tmq_blob::kLayerFirstRecord);
    count_ = span.u32(at + tmq_blob::kLayerRecordCount);
    // Set before a build because the built widgets take over this value from their layer; the
    // first build test checks it on each of them.
    tmq_ui_Ops(layer_)->SetUserData(layer_, static_cast<uint32_t>(-1023));
  }
  std::string Name(int32_t k) {
    TmqUiHandle w = Layer(layer_)->GetWidget(layer_, k);
    // The text for a missing widget turns a short list into a readable mismatch instead of a null
    // access.
    return w != nullptr ? tmq_ui_Item(w)->name : "none";
  }
  std::vector<uint8_t> blob_;
  size_t first_ = 0;
  uint32_t count_ = 0;
};

TEST_F(LayerBuild, TheWidgetsComeFromTheRecordsInBlobOrderWithTheLayersWindow) {
  TmqLayerBuildNotes notes{};
  ASSERT_EQ(tmq_ui_LayerBuildWidgets(layer_, nullptr, blob_.data(), blob_.size(), first_, count_, &notes), 0);
  ASSERT_EQ(Layer(layer_)->GetWidgetCount(layer_), 5);
  const char* order[] = {"lblTitle", "btnLater", "btnFirst", "btnTie", "imgBand"};
  for (int32_t k = 0; k < 5; ++k) {
    EXPECT_EQ(Name(k), order[k]);
    TmqUiHandle w = Layer(layer_)->GetWidget(layer_, k);
    EXPECT_EQ(tmq_ui_Widget(w)->userData, static_cast<uint32_t>(-1023));
    EXPECT_NE(tmq_ui_Widget(w)->state & TMQ_UI_DIRTY, 0u) << "drawn at the first cycle";
    EXPECT_EQ(tmq_ui_Ops(w)->GetParent(w), layer_);
  }
  EXPECT_EQ(notes.firstPressable, Layer(layer_)->GetWidget(layer_, 1)) << "the label is not pressable";
  // Two buttons share the lowest focus index 1 and the earlier record wins. The button with index
  // 3 is the first pressable one all the same, since that note goes by record order.
  EXPECT_EQ(notes.lowestFocus, Layer(layer_)->GetWidget(layer_, 2)) << "the first of the lowest index";
  // The built widgets draw into the layer's window.
  Clear();
  tmq_ui_Ops(layer_)->Draw(layer_);
  // The band covers 0..49 x 50..69 and is the last record, so it is drawn over the left end of the
  // button starting at x 10. The second point lies on that button, below the band.
  EXPECT_EQ(Pixel(10, 60), Rgb565(kRed));
  EXPECT_EQ(Pixel(60, 75), 0) << "below the band";
}

TEST_F(LayerBuild, ARecordTheBlobCannotHoldEndsTheBuildWithTheWidgetsBeforeIt) {
  // The blob cut inside the second record.
  const uint32_t firstSize = tmq_ui_LayoutRecordSize(blob_.data(), blob_.size(), first_);
  ASSERT_GT(firstSize, 0u);
  // The length leaves the first record whole and cuts the second after 8 bytes. The build must
  // notice that before reading on, and it keeps the one widget already made.
  EXPECT_EQ(tmq_ui_LayerBuildWidgets(layer_, nullptr, blob_.data(), first_ + firstSize + 8, first_, count_, nullptr),
            TMQ_UI_BAD_STATE);
  EXPECT_EQ(Layer(layer_)->GetWidgetCount(layer_), 1);
  EXPECT_EQ(tmq_ui_LayerBuildWidgets(layer_, nullptr, nullptr, 0, 0, 1, nullptr), TMQ_UI_NULL_ARGUMENT);
  // A layer holds its records and ten more: a run past that is refused.
  TmqUiHandle small = MakeAt(TMQ_CTL_LAYER, 0, 0, 10, 10);
  tmq_ui_Ops(small)->SetUserData(small, static_cast<uint32_t>(-1023));
  for (int k = 0; k < 2; ++k)
    EXPECT_EQ(tmq_ui_LayerBuildWidgets(small, nullptr, blob_.data(), blob_.size(), first_, count_, nullptr), 0);
  EXPECT_EQ(tmq_ui_LayerBuildWidgets(small, nullptr, blob_.data(), blob_.size(), first_, count_, nullptr),
            TMQ_UI_NULL_ARGUMENT);
  EXPECT_EQ(Layer(small)->GetWidgetCount(small), 10);
}

}  // namespace
}  // namespace uitest
