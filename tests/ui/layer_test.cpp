// Layers: their widget list and its capacity, drawing bottom up, touches to
// the top widget hit and keys to the top widget, moving with the layer,
// copies for list rows and the toggles of their check boxes and radio buttons.
#include <gtest/gtest.h>

#include <vector>

#include "ui/controls/class_support.h"
#include "ui/ui_events.h"
#include "ui/widget_fixture.h"

namespace uitest {
namespace {

TmqLayerOps* Layer(TmqUiHandle h) { return reinterpret_cast<TmqLayerOps*>(h); }

std::vector<TmqUiHandle> g_inputs;
int32_t Probe(TmqUiHandle w, const TmqUiEvent*) {
  g_inputs.push_back(w);
  return 7;
}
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
    EXPECT_EQ(Layer(layer_)->AddWidget(layer_, b), 0);
    return b;
  }
  TmqUiHandle layer_ = nullptr;
};

TEST_F(Layers, ALayerWithoutRecordsTakesTenWidgetsAndRefusesTheEleventh) {
  EXPECT_EQ(Layer(layer_)->GetWidgetCount(layer_), 0);
  std::vector<TmqUiHandle> added;
  for (int k = 0; k < 10; ++k) {
    added.push_back(MakeAt(TMQ_CTL_IMAGE_BOX, static_cast<int16_t>(k), 0, 1, 1));
    tmq_ui_Ops(added.back())->item.SetUserValue(added.back(), 2012001u + k);
    ASSERT_EQ(Layer(layer_)->AddWidget(layer_, added.back()), 0) << k;
  }
  TmqUiHandle extra = MakeAt(TMQ_CTL_IMAGE_BOX, 0, 0, 1, 1);
  EXPECT_EQ(Layer(layer_)->AddWidget(layer_, extra), TMQ_UI_NULL_ARGUMENT);
  EXPECT_EQ(Layer(layer_)->GetWidgetCount(layer_), 10) << "a full layer stays as it was";
  EXPECT_EQ(Layer(layer_)->GetWidget(layer_, 9), added[9]);
  EXPECT_EQ(Layer(layer_)->GetWidget(layer_, 10), nullptr);
  EXPECT_EQ(Layer(layer_)->GetWidget(layer_, -1), nullptr);
  EXPECT_EQ(Layer(layer_)->FindWidgetById(layer_, 2012004u), added[3]);
  EXPECT_EQ(Layer(layer_)->FindWidgetById(layer_, 1u), nullptr);
  EXPECT_EQ(Layer(layer_)->GetLayerId(layer_), 0);
  EXPECT_EQ(Layer(layer_)->GetLayerId(nullptr), -1);
  EXPECT_EQ(Layer(layer_)->ForEachWidget(layer_, nullptr, nullptr), TMQ_UI_NULL_ARGUMENT);
  int walked = 0;
  Layer(layer_)->ForEachWidget(
      layer_,
      [](TmqUiHandle, TmqUiHandle, void* n, void*) {
        ++*static_cast<int*>(n);
        return *static_cast<int*>(n) < 3 ? 1 : 0;
      },
      &walked);
  EXPECT_EQ(walked, 3) << "the walk ends when the callback answers 0";
}

TEST_F(Layers, WidgetsAreDrawnBottomUpAndTouchesGoToTheTopOneHit) {
  TmqUiHandle lower = Box(10, 10, 60, 40, kRed), upper = Box(40, 20, 60, 40, kBlue);
  Clear();
  EXPECT_EQ(tmq_ui_Ops(layer_)->Draw(layer_), 0);
  EXPECT_EQ(Pixel(15, 15), Rgb565(kRed));
  EXPECT_EQ(Pixel(50, 30), Rgb565(kBlue)) << "the later widget lies on top";
  EXPECT_EQ(tmq_ui_Ops(layer_)->IsDirty(layer_), 0);

  struct Case {
    int16_t x, y;
    TmqUiHandle hit;
  };
  const Case cases[] = {{50, 30, upper}, {15, 15, lower}, {95, 55, upper}, {150, 90, nullptr}};
  for (const Case& c : cases) EXPECT_EQ(tmq_ui_Ops(layer_)->HitTest(layer_, c.x, c.y), c.hit) << c.x << "," << c.y;

  const TmqUiEvent press = Touch(TMQ_UI_TOUCH_PRESS, 50, 30);
  EXPECT_EQ(tmq_ui_Ops(layer_)->HandleInput(layer_, &press), 1);
  EXPECT_EQ(g_inputs, std::vector<TmqUiHandle>{upper});

  // A key goes to the top widget even when it takes no focus.
  tmq_ui_SetWidgetFocusable(upper, 0);
  g_inputs.clear();
  TmqUiEvent key{};
  key.kind = TMQ_UI_EV_KEY;
  key.state = TMQ_UI_KEY_DOWN;
  EXPECT_EQ(tmq_ui_Ops(layer_)->HandleInput(layer_, &key), 7);
  EXPECT_EQ(g_inputs, std::vector<TmqUiHandle>{upper});

  // Outside every widget the layer's own behaviour runs.
  g_inputs.clear();
  tmq_ui_Ops(layer_)->SetInputHandler(layer_, Probe);
  const TmqUiEvent release = Touch(TMQ_UI_TOUCH_RELEASE, 150, 90);
  EXPECT_EQ(tmq_ui_Ops(layer_)->HandleInput(layer_, &release), 7);
  EXPECT_EQ(g_inputs, std::vector<TmqUiHandle>{layer_});

  tmq_ui_Ops(layer_)->SetVisible(layer_, 0);
  EXPECT_EQ(tmq_ui_Ops(layer_)->IsDirty(layer_), 1) << "a visibility change marks the layer";
  Clear();
  tmq_ui_Ops(layer_)->Draw(layer_);
  EXPECT_EQ(Columns(15).first, -1) << "a hidden layer draws nothing";
}

TEST_F(Layers, MovingTheLayerMovesItsWidgetsAndCheckRects) {
  TmqUiHandle box = Box(10, 10, 20, 20, kRed);
  TmqUiHandle check = MakeAt(TMQ_CTL_CHECK_BOX, 50, 10, 40, 20);
  auto* t = reinterpret_cast<TmqToggleButtonOps*>(check);
  const TmqUiRect checkRect{55, 12, 10, 10};
  t->SetCheckRect(check, &checkRect);
  Layer(layer_)->AddWidget(layer_, check);
  for (TmqUiHandle w : {layer_, box, check}) tmq_ui_Ops(w)->SetDirty(w, 0);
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
  tmq_ui_LayerTakeRecordBounds(layer_, &back);
  tmq_ui_Ops(box)->item.GetBounds(box, &b);
  EXPECT_EQ(b.x, 15);
}

TEST_F(Layers, ACopyForARowMovesLinksAndFocusIndexesAndKeepsItsOwnTexts) {
  TmqUiHandle linked = MakeAt(TMQ_CTL_LABEL, 0, 0, 100, 20), plain = MakeAt(TMQ_CTL_LABEL, 0, 20, 100, 20);
  tmq_ui_Widget(linked)->binding = 5;
  tmq_ui_SetFocusIndex(linked, 2);
  tmq_ui_SetFocusIndex(plain, -1);
  tmq_ui_SetFocusIndex(layer_, 0);
  auto* text = reinterpret_cast<TmqTextElementOps*>(linked);
  text->SetText(linked, u"template");
  Layer(layer_)->AddWidget(layer_, linked);
  Layer(layer_)->AddWidget(layer_, plain);

  int32_t base = 10, highest = -1;
  TmqUiHandle copy = tmq_ui_CloneLayer(layer_, 1, &base, &highest);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(Layer(copy)->GetWidgetCount(copy), 2);
  TmqUiHandle copied = Layer(copy)->GetWidget(copy, 0);
  EXPECT_NE(copied, linked);
  EXPECT_EQ(tmq_ui_GetBinding(copied), 2000005u) << "row 1 adds twice one million";
  EXPECT_EQ(tmq_ui_GetBinding(Layer(copy)->GetWidget(copy, 1)), 0u) << "link 0 stays 0";
  EXPECT_EQ(tmq_ui_GetBinding(linked), 5u) << "the template keeps its link";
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
  EXPECT_EQ(tmq_ui_CloneLayer(MakeAt(TMQ_CTL_BUTTON, 0, 0, 1, 1), 0, nullptr, nullptr), nullptr);
}

TEST_F(Layers, TogglesAreClearedFromTheTopAndTakeOnePressState) {
  TmqUiHandle check = MakeAt(TMQ_CTL_CHECK_BOX, 0, 0, 20, 20), radio = MakeAt(TMQ_CTL_RADIO_BUTTON, 30, 0, 20, 20);
  TmqUiHandle button = MakeAt(TMQ_CTL_BUTTON, 60, 0, 20, 20);
  for (TmqUiHandle w : {check, radio, button}) Layer(layer_)->AddWidget(layer_, w);
  struct Case {
    int32_t state, after;
  };
  const Case cases[] = {{1, 0}, {2, 0}, {3, 3}};
  for (const Case& c : cases) {
    tmq_ui_LayerSetTogglePress(layer_, c.state);
    tmq_ui_SetButtonState(button, 1);
    EXPECT_EQ(tmq_ui_GetButtonState(check), c.state);
    EXPECT_EQ(tmq_ui_GetButtonState(radio), c.state);
    tmq_ui_SetToggleChecked(check, 1);
    tmq_ui_LayerClearToggles(layer_);
    EXPECT_EQ(reinterpret_cast<TmqToggleButtonOps*>(check)->GetChecked(check), 0);
    EXPECT_EQ(tmq_ui_GetButtonState(check), c.after) << "state " << c.state;
    EXPECT_EQ(tmq_ui_GetButtonState(button), 1) << "plain buttons are left alone";
  }
}

TEST_F(Layers, RunTimeWidgetsAreRemovedFromTheTopDownToTheFirstBuiltOne) {
  auto run_time = [&] {
    TmqUiHandle w = tmq_ui_CreateControlAtRunTime(&host_, TMQ_CTL_BUTTON, kTmqWindowMain);
    tmq_ui_SetItemSubType(w, 23);
    return w;
  };
  TmqUiHandle below = run_time(), built = MakeAt(TMQ_CTL_BUTTON, 0, 0, 1, 1);
  for (TmqUiHandle w : {below, built, run_time(), run_time()}) Layer(layer_)->AddWidget(layer_, w);
  ASSERT_EQ(tmq_ui_LayerRemoveRunTimeWidgets(layer_), 0);
  EXPECT_EQ(Layer(layer_)->GetWidgetCount(layer_), 2);
  EXPECT_EQ(Layer(layer_)->GetWidget(layer_, 1), built);
  tmq_ui_FreeRunTimeControl(&host_, below);
}

TEST_F(Layers, RectangleWalksReachOnlyTheWidgetsTheyCover) {
  TmqUiHandle inside = Box(10, 10, 20, 20, kRed), across = Box(40, 10, 40, 20, kBlue),
              outside = Box(10, 70, 5, 5, kRed);
  const TmqUiRect plane{0, 0, 60, 50};
  tmq_ui_LayerSetFocusableInRect(layer_, &plane, 0);
  EXPECT_EQ(tmq_ui_IsWidgetFocusableFlag(inside), 0) << "wholly inside";
  EXPECT_EQ(tmq_ui_IsWidgetFocusableFlag(across), 1) << "only partly inside";
  EXPECT_EQ(tmq_ui_IsWidgetFocusableFlag(outside), 1);
  tmq_ui_LayerSetFocusableInRect(layer_, &plane, 1);
  EXPECT_EQ(tmq_ui_IsWidgetFocusableFlag(inside), 1);

  for (TmqUiHandle w : {inside, across, outside}) tmq_ui_Ops(w)->SetDirty(w, 0);
  EXPECT_EQ(tmq_ui_LayerMarkDirtyInRect(layer_, &plane), 2) << "the two widgets meeting the rectangle";
  EXPECT_EQ(tmq_ui_Ops(outside)->IsDirty(outside), 0);
  tmq_ui_Ops(layer_)->SetVisible(layer_, 0);
  EXPECT_EQ(tmq_ui_LayerMarkDirtyInRect(layer_, &plane), 0);
  EXPECT_EQ(tmq_ui_Ops(inside)->IsDirty(inside), 0) << "a hidden layer cleans its widgets";
}

}  // namespace
}  // namespace uitest
