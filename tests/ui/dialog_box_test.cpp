// The dialog box: its elements and mask, touches and keys routed to its
// buttons, and its background drawn under its elements.
#include <gtest/gtest.h>

#include "ui/controls/class_support.h"
#include "ui/ui_events.h"
#include "ui/widget_fixture.h"
#include "uipack_writer.h"

namespace uitest {
namespace {

using tmq_ui_class::inst;

// The slots are indexed by a button's user value. The fixture numbers its buttons 1 to 4, so slot
// 0 belongs to none of them.
int g_clicks[5] = {};
// One handler serves all four buttons: it tells them apart by the user value that SetUp stored.
// The value is used as an index without a check, so it has to stay within 0 to 4.
int32_t Clicked(TmqUiHandle w) {
  ++g_clicks[tmq_ui_Ops(w)->item.GetUserValue(w)];
  return 0;
}

class DialogBoxes : public WidgetFixture {
 protected:
  // The counters are globals that outlive a test, so they are zeroed here for each one.
  void SetUp() override {
    WidgetFixture::SetUp();
    std::fill(std::begin(g_clicks), std::end(g_clicks), 0);
    dialog_ = MakeAt(TMQ_CTL_DIALOG_BOX, 0, 0, 100, 80);
    ASSERT_NE(dialog_, nullptr);
    // Buttons 1-4 side by side along the bottom, 20 wide.
    for (int k = 1; k <= 4; ++k) {
      TmqUiHandle b = D()->GetButton(dialog_, k);
      // Button k starts at x = (k - 1) * 25, which leaves gaps of 5: button 2 covers 25 to 44,
      // button 3 covers 50 to 69, and button 4 ends at 94. Columns 95 to 99 stay background, and
      // the touch cases depend on that.
      const TmqUiRect r{static_cast<int16_t>((k - 1) * 25), 60, 20, 20};
      tmq_ui_Ops(b)->item.SetBounds(b, &r);
      tmq_ui_Ops(b)->item.SetUserValue(b, k);
      D()->SetButtonClickHandler(dialog_, k, Clicked);
    }
    // Bit 0 stands for the image box and bits 1 to 4 for the buttons. A new dialog hides buttons 3
    // and 4, so the tests that use them need this wider mask.
    D()->SetElementMask(dialog_, 0x1F);
  }
  TmqDialogBoxOps* D() { return reinterpret_cast<TmqDialogBoxOps*>(dialog_); }
  // Sends any touch state, releases included, straight to the dialog's own input handler and
  // returns that handler's result.
  int32_t Press(uint16_t state, int16_t x, int16_t y) {
    const TmqUiEvent e = Touch(state, x, y);
    return tmq_ui_Ops(dialog_)->HandleInput(dialog_, &e);
  }
  bool Visible(TmqUiHandle w) { return tmq_ui_Ops(w)->IsVisible(w) != 0; }

  TmqUiHandle dialog_ = nullptr;
};

TEST_F(DialogBoxes, ANewDialogShowsItsImageBoxAndTheFirstTwoButtons) {
  TmqUiHandle d = Make(TMQ_CTL_DIALOG_BOX);
  auto* t = reinterpret_cast<TmqDialogBoxOps*>(d);
  EXPECT_TRUE(Visible(t->GetImageBox(d)));
  const bool shown[4] = {true, true, false, false};
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(Visible(t->GetButton(d, k)), shown[k - 1]) << "button " << k;
  EXPECT_TRUE(Visible(t->GetTitleLabel(d))) << "labels keep their own visibility";
  EXPECT_EQ(t->GetButton(d, 0), nullptr);
  EXPECT_EQ(t->GetButton(d, 5), nullptr);
  EXPECT_EQ(t->SetButtonClickHandler(d, 5, Clicked), TMQ_UI_BAD_STATE);
  // The mask already applied changes nothing, even after a button was shown.
  TmqUiHandle third = t->GetButton(d, 3);
  tmq_ui_Ops(third)->SetVisible(third, 1);
  // A new dialog already has mask 7 (image box, buttons 1 and 2), so this call does nothing and
  // button 3 stays visible although its bit is clear.
  t->SetElementMask(d, 7);
  EXPECT_TRUE(Visible(third));
  // This mask differs from the current one, so it is applied: button 1 loses its bit and is
  // hidden, while bit 0 keeps the image box.
  t->SetElementMask(d, 1);
  EXPECT_FALSE(Visible(t->GetButton(d, 1)));
  EXPECT_TRUE(Visible(t->GetImageBox(d)));
}

TEST_F(DialogBoxes, ARecordMaskOfZeroLeavesTheElementsAsTheirRecordsMadeThem) {
  std::vector<uint8_t> record(1568, 0);
  record[1566] = 9;  // extra value
  TmqUiHandle d = Make(TMQ_CTL_DIALOG_BOX, record.data());
  ASSERT_NE(d, nullptr);
  auto* t = reinterpret_cast<TmqDialogBoxOps*>(d);
  EXPECT_EQ(inst<TmqDialogBox>(d)->extra, 9u);
  // A lone button made from bytes of the same record supplies the expected visibility, so the test
  // need not fix whether a zeroed button record means shown or hidden.
  TmqUiHandle bare = Make(TMQ_CTL_BUTTON, record.data() + 668);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(Visible(t->GetButton(d, k)), Visible(bare)) << "button " << k;
}

TEST_F(DialogBoxes, ADialogWithThemedColoursGivesThemToItsElements) {
  // Only id 5 is translated; any other id is left as it is and answered with 0.
  tmq_ui_Services()->mapThemedId = [](uint32_t* id) {
    if (*id != 5) return 0;
    *id = kGreen;
    return 1;
  };
  // Both rounds use the same record except for the themed flag. In the plain round the 5 has to
  // come back as a literal colour, even though the service could map it.
  for (const bool themed : {false, true}) {
    // The title's text colour is theme id 5 in its record.
    uipack::Control title;
    title.type = TMQ_CTL_LABEL;
    title.hasText = true;
    title.text.colours[0] = 5;
    uipack::Control dialog;
    dialog.type = TMQ_CTL_DIALOG_BOX;
    dialog.themed = themed;
    dialog.elements.push_back({"title", title});
    std::string error;
    const std::vector<uint8_t> record = uipack::WriteRecord(dialog, &error);
    ASSERT_FALSE(record.empty()) << error;
    TmqUiHandle d = Make(TMQ_CTL_DIALOG_BOX, record.data());
    ASSERT_NE(d, nullptr);
    auto* t = reinterpret_cast<TmqDialogBoxOps*>(d);
    const TmqUiHandle elements[] = {t->GetButton(d, 1),  t->GetButton(d, 2),   t->GetButton(d, 3),  t->GetButton(d, 4),
                                    t->GetTitleLabel(d), t->GetSecondLabel(d), t->GetThirdLabel(d), t->GetImageBox(d)};
    for (TmqUiHandle e : elements)
      EXPECT_EQ((tmq_ui_Item(e)->typeBits & TMQ_UI_THEMED_BIT) != 0, themed) << (themed ? "themed" : "plain");
    // The theme id reads as the theme's colour.
    auto* label = reinterpret_cast<TmqTextElementOps*>(t->GetTitleLabel(d));
    EXPECT_EQ(label->colours[0].get(t->GetTitleLabel(d)), themed ? kGreen : 5u);
  }
}

TEST_F(DialogBoxes, ATouchClicksOnlyTheButtonItWasPressedOn) {
  struct Case {
    // Touches land on row 65, inside the buttons' rows 60 to 79. There x = 30 is button 2, x = 55
    // is button 3 and x = 97 is past button 4.
    int16_t pressX, releaseX;
    int clicked;  // the button clicked, 0 none
  } cases[] = {
      {30, 30, 2},  // press and release on button 2
      {30, 55, 0},  // press on button 2, release on button 3
      {97, 30, 0},  // press outside the buttons, release on one
      {97, 97, 0},  // press and release on the background
  };
  for (const Case& c : cases) {
    std::fill(std::begin(g_clicks), std::end(g_clicks), 0);
    Press(TMQ_UI_TOUCH_PRESS, c.pressX, 65);
    const int32_t r = Press(TMQ_UI_TOUCH_RELEASE, c.releaseX, 65);
    // All four counters are compared, so a click delivered to the wrong button fails as well as a
    // missing one.
    for (int k = 1; k <= 4; ++k)
      EXPECT_EQ(g_clicks[k], k == c.clicked ? 1 : 0) << "press " << c.pressX << " release " << c.releaseX;
    if (c.clicked == 0) {
      EXPECT_EQ(r, 0);
    }
  }
  EXPECT_EQ(Press(TMQ_UI_TOUCH_PRESS, 90, 10), 0) << "a press on the dialog's own area";
}

TEST_F(DialogBoxes, KeysGoToTheFocusedButtonOnly) {
  TmqUiEvent down{};
  down.kind = TMQ_UI_EV_KEY;
  down.state = TMQ_UI_KEY_DOWN;
  // This button overlaps the dialog's area but is not one of its elements, so the dialog must
  // decide by focus and not by position.
  TmqUiHandle other = MakeAt(TMQ_CTL_BUTTON, 0, 0, 10, 10);
  tmq_ui_HostOps(&host_)->SetFocus(&host_, other);
  EXPECT_EQ(tmq_ui_Ops(dialog_)->HandleInput(dialog_, &down), 0);
  EXPECT_EQ(tmq_ui_GetButtonState(other), 0) << "a focused widget outside the dialog";
  TmqUiHandle second = D()->GetButton(dialog_, 2);
  tmq_ui_HostOps(&host_)->SetFocus(&host_, second);
  tmq_ui_Ops(dialog_)->HandleInput(dialog_, &down);
  EXPECT_EQ(tmq_ui_GetButtonState(second), 1);
}

TEST_F(DialogBoxes, TheBackgroundIsDrawnUnderTheElements) {
  const TmqImageRef background = Fill(kBlue);
  tmq_ui_Ops(dialog_)->SetImageRef(dialog_, &background);
  TmqUiHandle first = D()->GetButton(dialog_, 1);
  const TmqImageRef red = Fill(kRed);
  tmq_ui_Ops(first)->SetImageRef(first, &red);
  g_pictures[40] = {10, 10, kGreen, false};
  EXPECT_EQ(D()->SetImageBoxImageId(dialog_, 40), 0);
  TmqUiHandle image = D()->GetImageBox(dialog_);
  const TmqUiRect at{50, 10, 10, 10};
  tmq_ui_Ops(image)->item.SetBounds(image, &at);
  Clear();
  EXPECT_EQ(tmq_ui_Ops(dialog_)->Draw(dialog_), 1);
  // This point lies outside the buttons and the image box, so the background shows. The next two
  // lie inside button 1 and the image box, and would be blue if the background were drawn last.
  EXPECT_EQ(Pixel(90, 5), Rgb565(kBlue));
  EXPECT_EQ(Pixel(5, 65), Rgb565(kRed));
  EXPECT_EQ(Pixel(55, 15), Rgb565(kGreen));
  tmq_ui_Ops(dialog_)->SetVisible(dialog_, 0);
  EXPECT_EQ(tmq_ui_Ops(dialog_)->Draw(dialog_), 0);
}

TEST_F(DialogBoxes, TheFocusStepsByIndexAmongTheButtonsAndWrapsOnlyWhenAllowed) {
  g_keyFocus = 1;
  TmqUiHandle b[5] = {};
  for (int k = 1; k <= 4; ++k) {
    b[k] = D()->GetButton(dialog_, k);
    // The buttons get indices 11 to 14, directly after the dialog's own 10.
    tmq_ui_Widget(b[k])->focusIndex = static_cast<int16_t>(10 + k);
    tmq_ui_Widget(b[k])->state |= TMQ_UI_FOCUSABLE;
  }
  tmq_ui_Widget(dialog_)->focusIndex = 10;
  // The step starts from the handle passed in, not from the current focus: the step from b[4]
  // below fails while b[3] is focused. Directions 2 and 8 move to higher indices here, and 1 moves
  // to lower ones.
  auto move = [&](TmqUiHandle from, int32_t direction) {
    return tmq_ui_Ops(dialog_)->StepInnerFocus(dialog_, from, direction);
  };
  EXPECT_EQ(move(b[2], 2), 1);
  EXPECT_EQ(tmq_ui_GetFocus(&host_), b[3]);
  EXPECT_EQ(tmq_ui_GetButtonState(b[3]), 2) << "the button shows its focus";
  EXPECT_EQ(move(b[4], 8), 0) << "past the last button without the wrap bit";
  // The wrap bit belongs to the dialog, not to a button, and works both ways: index 14 goes on to
  // 11, and 11 goes back to 14.
  tmq_ui_Widget(dialog_)->state |= TMQ_UI_FOCUS_WRAPS;
  EXPECT_EQ(move(b[4], 8), 1);
  EXPECT_EQ(tmq_ui_GetFocus(&host_), b[1]);
  EXPECT_EQ(move(b[1], 1), 1);
  EXPECT_EQ(tmq_ui_GetFocus(&host_), b[4]);
  tmq_ui_Ops(b[3])->SetVisible(b[3], 0);
  EXPECT_EQ(move(b[2], 2), 1) << "a hidden button is passed over";
  EXPECT_EQ(tmq_ui_GetFocus(&host_), b[4]);
}

}  // namespace
}  // namespace uitest
