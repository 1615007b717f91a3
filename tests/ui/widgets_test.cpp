// The control classes drawn into a renderer window and driven by input: the
// text element's buffers, button states and their images and colours, hit
// masks, check boxes and radio groups, labels, edit boxes with GBK and UTF-16
// text, image boxes, progress bar segments and slider placement, keys and drags.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "ui/controls/class_support.h"
#include "ui/controls/text_layout.h"
#include "ui/widget_fixture.h"
#include "uipack_writer.h"
#include "util/textconv.h"

namespace uitest {
namespace {

using tmq_ui_class::inst;
using Widgets = WidgetFixture;

// A handle points at memory that starts with the class's function table, so these helpers only
// reinterpret the pointer. Nothing checks the class: a helper must be used on a control whose
// table has that layout, and the handle is passed again as the first argument of the call.
TmqTextElementOps* Text(TmqUiHandle h) { return reinterpret_cast<TmqTextElementOps*>(h); }
TmqButtonOps* Btn(TmqUiHandle h) { return reinterpret_cast<TmqButtonOps*>(h); }
// Serves radio buttons as well as check boxes, since both answer GetChecked and take their checked
// state through this table.
TmqToggleButtonOps* Tgl(TmqUiHandle h) { return reinterpret_cast<TmqToggleButtonOps*>(h); }
TmqRadioButtonOps* Radio(TmqUiHandle h) { return reinterpret_cast<TmqRadioButtonOps*>(h); }
TmqLabelOps* Lbl(TmqUiHandle h) { return reinterpret_cast<TmqLabelOps*>(h); }
TmqEditBoxOps* Edit(TmqUiHandle h) { return reinterpret_cast<TmqEditBoxOps*>(h); }
TmqImageBoxOps* Img(TmqUiHandle h) { return reinterpret_cast<TmqImageBoxOps*>(h); }
TmqProgressBarOps* Bar(TmqUiHandle h) { return reinterpret_cast<TmqProgressBarOps*>(h); }
TmqSliderOps* Sld(TmqUiHandle h) { return reinterpret_cast<TmqSliderOps*>(h); }

// The fields not named here stay 0, among them the trigger, which a test sets by hand when the
// toggle should happen at another state than the release.
TmqUiEvent Ev(uint16_t kind, uint16_t state, int16_t x = 0, int16_t y = 0) {
  TmqUiEvent e{};
  e.kind = kind;
  e.state = state;
  e.x = x;
  e.y = y;
  return e;
}

// Calls the control's own input function directly, with no hit test in front of it. A point
// outside the bounds therefore still reaches the control, and what happens then is up to the
// class.
int32_t Input(TmqUiHandle h, uint16_t kind, uint16_t state, int16_t x = 0, int16_t y = 0) {
  const TmqUiEvent e = Ev(kind, state, x, y);
  return tmq_ui_Ops(h)->HandleInput(h, &e);
}

bool Dirty(TmqUiHandle h) { return tmq_ui_Ops(h)->IsDirty(h) == 1; }
void Clean(TmqUiHandle h) { tmq_ui_Ops(h)->SetDirty(h, 0); }

// The buffer is zeroed first because GetText writes nothing for an empty text; without that, an
// empty control would give back whatever lay on the stack. The size is passed in bytes, 512 here.
std::u16string TextOf(TmqUiHandle h) {
  char16_t buffer[256] = {};
  Text(h)->GetText(h, buffer, sizeof buffer);
  return buffer;
}

// The text part of a label record with a layout text of the given bytes.
constexpr int32_t kRecordTextSize = 100;
// Writes a valid record through the package writer and then overwrites its text size, so that a
// test can choose the buffer a control gets from its layout. The size is in bytes: 8 stands for 4
// UTF-16 characters. The offset is tied to the record's layout and has to move with it.
std::vector<uint8_t> TextRecord(int32_t type, int32_t textBytes) {
  uipack::Control c;
  c.type = type;
  c.name = "lblText";
  c.bounds[2] = 60;
  c.bounds[3] = 20;
  c.hasText = true;
  std::string error;
  std::vector<uint8_t> r = uipack::WriteRecord(c, &error);
  EXPECT_FALSE(r.empty()) << error;
  // Stores the size with its low byte first: 8 becomes 08 00 00 00.
  for (int k = 0; k < 4; ++k) r[kRecordTextSize + k] = static_cast<uint8_t>(textBytes >> (8 * k));
  return r;
}

TEST_F(Widgets, TextBuffersFollowThePageDefault) {
  TmqUiHandle label = MakeAt(TMQ_CTL_LABEL, 0, 0, 60, 20);
  const std::u16string ten = u"0123456789", forty(40, u'x');
  EXPECT_EQ(Text(label)->SetText(label, ten.c_str()), 0);
  EXPECT_EQ(TextOf(label), ten) << "a text shorter than the default takes a 32-character buffer";
  // The buffer made for the first text has 32 places, one of them for the terminator, so 31 of the
  // 40 characters stay.
  EXPECT_EQ(Text(label)->SetText(label, forty.c_str()), 0);
  EXPECT_EQ(Text(label)->GetTextLength(label), 31) << "a default-sized buffer is kept and the text cut";
  Clean(label);
  // The element holds only 31 of these 40 characters, and setting the long text again must still
  // count as no change, or a page that repeats it would redraw each time.
  EXPECT_EQ(Text(label)->SetText(label, forty.c_str()), 0);
  EXPECT_FALSE(Dirty(label)) << "the same text again marks nothing";
  char16_t small[4] = {u'z', u'z', u'z', u'z'};
  EXPECT_EQ(Text(label)->SetText(label, u"abcde"), 0);
  // Eight bytes take three characters and the terminator. The cut is reported by the return value,
  // but the head of the text is written all the same.
  EXPECT_EQ(Text(label)->GetText(label, small, 8), TMQ_UI_BAD_STATE);
  EXPECT_EQ(std::u16string(small), u"abc");
  Text(label)->ClearText(label);
  Clean(label);
  EXPECT_EQ(Text(label)->SetText(label, u""), 0);
  EXPECT_FALSE(Dirty(label)) << "an empty text on an empty element marks nothing";
  small[0] = u'q';
  EXPECT_EQ(Text(label)->GetText(label, small, 8), 0);
  EXPECT_EQ(small[0], u'q') << "an empty text writes nothing";
  // A text area wider than the widget: insets 0.
  const TmqUiArea wide{-10, 0, 100, 19};
  // The widget spans columns 0 to 59. Counted plainly, the insets would be -10 on the left and 59
  // - 100 = -41 on the right; both are answered as 0.
  Text(label)->SetTextRect(label, &wide);
  TmqUiArea insets{};
  Text(label)->GetTextInsets(label, &insets);
  EXPECT_EQ(insets.left, 0);
  EXPECT_EQ(insets.right, 0);

  // A layout text of 8 bytes: 4 characters; a 10-character text takes the default buffer.
  const std::vector<uint8_t> record = TextRecord(TMQ_CTL_LABEL, 8);
  TmqUiHandle fromLayout = Make(TMQ_CTL_LABEL, record.data());
  ASSERT_NE(fromLayout, nullptr);
  // The 4 places from the layout are too few for 10 characters, and the label moves to a larger
  // buffer and keeps the whole text. An edit box made from such a record cuts the text instead.
  EXPECT_EQ(Text(fromLayout)->SetText(fromLayout, ten.c_str()), 0);
  EXPECT_EQ(TextOf(fromLayout), ten);

  // Setting one colour makes every colour getter answer raw values.
  TmqUiServices* s = tmq_ui_Services();
  s->mapThemedId = [](uint32_t* id) {
    *id += 1000;
    return 1;
  };
  tmq_ui_SetThemedColours(label, 1);
  Text(label)->colours[1].set(label, 5);
  Text(label)->colours[0].set(label, 7);
  // Needed again because the two set calls above switched the themed colours off. The mapping
  // happens at reading and leaves the stored value alone: 5 is answered as 1005 while the flag is
  // on, and as 5 once the next set clears it.
  tmq_ui_SetThemedColours(label, 1);
  EXPECT_EQ(Text(label)->colours[1].get(label), 1005u);
  Text(label)->colours[0].set(label, 8);
  EXPECT_EQ(Text(label)->colours[1].get(label), 5u);
  s->mapThemedId = nullptr;
}

// A button whose four display states differ in both fill and text colour, so that two pixels are
// enough to tell which state was drawn.
class ButtonStates : public Widgets {
 protected:
  void SetUp() override {
    Widgets::SetUp();
    button_ = MakeAt(TMQ_CTL_BUTTON, 10, 10, 40, 20);
    const TmqImageRef normal = Fill(kGreen), pressed = Fill(kRed), focus = Fill(kBlue), off = Fill(kGrey);
    tmq_ui_Ops(button_)->SetImageRef(button_, &normal);
    Btn(button_)->pressedImage.set(button_, &pressed);
    Btn(button_)->focusImage.set(button_, &focus);
    Btn(button_)->disabledImage.set(button_, &off);
    // Indexed by display state: 0 normal, 1 pressed, 2 focused, 3 disabled.
    const uint32_t colours[4] = {kWhite, kYellow, kCyan, kMagenta};
    for (int k = 0; k < 4; ++k) Text(button_)->colours[k].set(button_, colours[k]);
    const uint8_t style[4] = {0, 0, kFont, 0};
    Text(button_)->SetTextStyle(button_, style);
    Text(button_)->SetText(button_, u"OK");
  }
  // The background and the text colour drawn.
  std::pair<uint16_t, uint16_t> Look() {
    // Cleared first so that the pixels come from this drawing alone. "OK" covers columns 10 to 29:
    // the point at x 45 shows the background beside the text, the one at x 12 lies inside the
    // first letter.
    Clear();
    EXPECT_EQ(tmq_ui_Ops(button_)->Draw(button_), 1);
    return {Pixel(45, 25), Pixel(12, 15)};
  }
  static std::pair<uint16_t, uint16_t> Expect(uint32_t background, uint32_t text) {
    return {Rgb565(background), Rgb565(text)};
  }
  TmqUiHandle button_ = nullptr;
};

// The steps share one button and each starts from the state the one before left, so their order
// matters. A release, by key or by touch, ends in the focused state 2 and not in the normal one;
// losing the focus brings back 0.
TEST_F(ButtonStates, InputAndEnablingMoveTheDisplayState) {
  struct Step {
    const char* what;
    void (*act)(TmqUiHandle);
    int state;
    uint32_t background, text;
  } steps[] = {
      {"created", [](TmqUiHandle) {}, 0, kGreen, kWhite},
      {"key down", [](TmqUiHandle b) { Input(b, TMQ_UI_EV_KEY, TMQ_UI_KEY_DOWN); }, 1, kRed, kYellow},
      {"key up", [](TmqUiHandle b) { Input(b, TMQ_UI_EV_KEY, TMQ_UI_KEY_UP); }, 2, kBlue, kCyan},
      {"disabled", [](TmqUiHandle b) { tmq_ui_Ops(b)->SetEnabled(b, 0); }, 3, kGrey, kMagenta},
      {"enabled again", [](TmqUiHandle b) { tmq_ui_Ops(b)->SetEnabled(b, 1); }, 0, kGreen, kWhite},
      {"touch press", [](TmqUiHandle b) { Input(b, TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_PRESS, 20, 20); }, 1, kRed, kYellow},
      {"touch release", [](TmqUiHandle b) { Input(b, TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_RELEASE, 20, 20); }, 2, kBlue,
       kCyan},
      {"focus lost", [](TmqUiHandle b) { Input(b, TMQ_UI_EV_FOCUS, TMQ_UI_FOCUS_LOST); }, 0, kGreen, kWhite},
      {"focus gained", [](TmqUiHandle b) { Input(b, TMQ_UI_EV_FOCUS, TMQ_UI_FOCUS_GAINED); }, 2, kBlue, kCyan},
  };
  for (const Step& s : steps) {
    s.act(button_);
    // The state number and the pixels are checked separately, since a look can fall back to
    // another state's while the number stays.
    EXPECT_EQ(Btn(button_)->GetButtonState(button_), s.state) << s.what;
    EXPECT_EQ(Look(), Expect(s.background, s.text)) << s.what;
  }
  EXPECT_EQ(tmq_ui_GetFocus(&host_), button_) << "a pressed or focused button holds the page's focus";
  // A focused button disabled shows the disabled look; enabled again it is normal, not focused.
  tmq_ui_Ops(button_)->SetEnabled(button_, 0);
  EXPECT_EQ(Look(), Expect(kGrey, kMagenta));
  EXPECT_EQ(Input(button_, TMQ_UI_EV_KEY, TMQ_UI_KEY_DOWN), 0) << "a disabled button takes no input";
  tmq_ui_Ops(button_)->SetEnabled(button_, 1);
  // The focus the button had before it was disabled is not brought back; it must be given again.
  EXPECT_EQ(Btn(button_)->GetButtonState(button_), 0);
}

TEST_F(ButtonStates, MissingImagesAndTheFocusHighlightFallBackToTheNormalLook) {
  const TmqImageRef none{};
  // An image reference with no flags means no image. The image and the text colour fall back
  // independently: the green fill of the normal state appears while the text keeps the yellow of
  // the pressed one.
  Btn(button_)->pressedImage.set(button_, &none);
  Input(button_, TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_PRESS, 20, 20);
  EXPECT_EQ(Look(), Expect(kGreen, kYellow)) << "the normal image with the pressed text colour";
  Input(button_, TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_RELEASE, 20, 20);
  // The switch changes only what is drawn. The button still reports state 2, so code that asks for
  // the state is not affected.
  g_focusHighlight = 0;
  EXPECT_EQ(Btn(button_)->GetButtonState(button_), 2);
  EXPECT_EQ(Look(), Expect(kGreen, kWhite)) << "without the focus highlight a focused button looks normal";
  // A text wider than its area is cut at the end.
  Text(button_)->SetText(button_, u"ABCDEFGHIJ");
  Look();
  // Ten letters need 100 pixels and the area has 40, so four fit in columns 10 to 49. The scan
  // runs on to column 60 to catch anything spilling over the edge.
  EXPECT_EQ(Columns(15, 0, 60), std::make_pair(10, 49));
  // The green background spans the same columns, so only a white pixel shows that the fourth
  // letter reaches the edge.
  EXPECT_EQ(Pixel(49, 15), Rgb565(kWhite));
}

TEST_F(ButtonStates, DrawHandlersAndPictures) {
  // A static can be used in a lambda without a capture, and only a lambda without captures
  // converts to a plain function pointer. It is reset by hand because it keeps its value when the
  // test is repeated in one process.
  static int calls = 0;
  calls = 0;
  // The comma expression counts the call and then answers 0, which lets the button go on with its
  // own drawing.
  tmq_ui_Ops(button_)->SetDrawHandler(button_, [](TmqUiHandle) { return ++calls, 0; });
  Look();
  EXPECT_EQ(calls, 2) << "before and after the button's own drawing";
  TmqUiHandle box = MakeAt(TMQ_CTL_CHECK_BOX, 0, 40, 30, 20);
  tmq_ui_Ops(box)->SetDrawHandler(box, [](TmqUiHandle) { return ++calls, 0; });
  calls = 0;
  tmq_ui_Ops(box)->Draw(box);
  EXPECT_EQ(calls, 3) << "and once more before the check image";
  tmq_ui_Ops(button_)->SetDrawHandler(button_, [](TmqUiHandle) { return ++calls, 1; });
  calls = 0;
  EXPECT_EQ(Look(), Expect(0, 0)) << "a handler answering 1 replaces the drawing";
  EXPECT_EQ(calls, 1);
  // The handler above answers 1 and would suppress the pictures that follow, so it is removed
  // first.
  tmq_ui_Ops(button_)->SetDrawHandler(button_, nullptr);

  // Pictures: the widget's opaque flag follows the normal picture, not the pressed one.
  g_pictures[1] = {40, 20, kGreen, false};
  g_pictures[2] = {40, 20, kRed, true};
  const TmqImageRef normal = Picture(1), pressed = Picture(2);
  tmq_ui_Ops(button_)->SetImageRef(button_, &normal);
  Btn(button_)->pressedImage.set(button_, &pressed);
  Look();
  EXPECT_EQ(tmq_ui_Widget(button_)->opaque, 1);
  Input(button_, TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_PRESS, 20, 20);
  g_drawn.clear();
  Look();
  EXPECT_EQ(g_drawn, std::vector<std::string>{"2@10,10"});
  // The drawer reported picture 2 as not opaque. Had that been stored, the flag would be 0 here
  // and would change with each press.
  EXPECT_EQ(tmq_ui_Widget(button_)->opaque, 1) << "the pressed picture leaves the flag";
}

// The button spans columns 10 to 49, and the transparent picture takes touches only in its right
// half. So x 12 misses and x 40 hits once the mask is on, while x 60 fails on the bounds and an
// invisible button is not hit at all.
TEST_F(Widgets, HitMaskTakesOnlyOpaquePixels) {
  g_pictures[5] = {40, 20, kGreen, true};
  g_pictures[6] = {40, 20, kGreen, false};
  TmqUiHandle b = MakeAt(TMQ_CTL_BUTTON, 10, 10, 40, 20);
  const TmqImageRef clear = Picture(5), solid = Picture(6);
  tmq_ui_Ops(b)->SetImageRef(b, &clear);
  EXPECT_EQ(tmq_ui_Ops(b)->HitTest(b, 12, 15), b) << "without a hit mask the bounds decide";
  Btn(b)->SetHitMask(b, 1);
  EXPECT_EQ(tmq_ui_Ops(b)->HitTest(b, 12, 15), nullptr) << "a transparent pixel";
  EXPECT_EQ(tmq_ui_Ops(b)->HitTest(b, 40, 15), b);
  EXPECT_EQ(tmq_ui_Ops(b)->HitTest(b, 60, 15), nullptr) << "outside the bounds";
  tmq_ui_Ops(b)->SetImageRef(b, &solid);
  EXPECT_EQ(tmq_ui_Ops(b)->HitTest(b, 12, 15), b) << "a picture without transparency always hits";
  tmq_ui_Ops(b)->SetVisible(b, 0);
  EXPECT_EQ(tmq_ui_Ops(b)->HitTest(b, 40, 15), nullptr);
}

TEST_F(Widgets, CheckBoxesToggleAtTheReleaseAndRadiosKeepTheirGroup) {
  TmqUiHandle box = MakeAt(TMQ_CTL_CHECK_BOX, 0, 0, 30, 20);
  const TmqUiRect check{60, 0, 10, 10};
  // The check rectangle lies outside the box, which ends at column 29. Both the hit test and
  // GetRect have to include it: the right edge becomes 60 + 10 - 1 = 69.
  Tgl(box)->SetCheckRect(box, &check);
  EXPECT_EQ(tmq_ui_Ops(box)->HitTest(box, 65, 5), box) << "the check rectangle takes touches";
  TmqUiArea rect{};
  ASSERT_NE(tmq_ui_Ops(box)->GetRect(box, &rect), nullptr);
  EXPECT_EQ(rect.right, 69);
  Input(box, TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_PRESS, 5, 5);
  EXPECT_EQ(Tgl(box)->GetChecked(box), 0) << "a press alone does not toggle";
  Input(box, TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_RELEASE, 5, 5);
  EXPECT_EQ(Tgl(box)->GetChecked(box), 1);
  // A release toggles even with no press before it, so two releases in a row bring the box back to
  // unchecked.
  Input(box, TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_RELEASE, 5, 5);
  EXPECT_EQ(Tgl(box)->GetChecked(box), 0);
  TmqUiEvent onPress = Ev(TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_PRESS, 5, 5);
  onPress.trigger = TMQ_UI_TOUCH_PRESS;
  tmq_ui_Ops(box)->HandleInput(box, &onPress);
  EXPECT_EQ(Tgl(box)->GetChecked(box), 1) << "an event may name the trigger state";

  // The check image follows the checked value and the state.
  g_pictures[11] = {10, 10, kRed, false};
  g_pictures[15] = {10, 10, kGreen, false};
  g_pictures[13] = {10, 10, kBlue, false};
  const TmqImageRef checkedNormal = Picture(11), uncheckedNormal = Picture(15), checkedPressed = Picture(13);
  // Index 0 is the checked image of the normal state, 2 the checked one of the pressed state and 4
  // the unchecked one of the normal state.
  Tgl(box)->images[0].set(box, &checkedNormal);
  Tgl(box)->images[2].set(box, &checkedPressed);
  Tgl(box)->images[4].set(box, &uncheckedNormal);
  // The events above left the box in the pressed state; it is put back to normal so that the first
  // drawing picks image 0.
  tmq_ui_SetButtonState(box, 0);
  g_drawn.clear();
  tmq_ui_Ops(box)->Draw(box);
  Tgl(box)->SetChecked(box, 0);
  tmq_ui_Ops(box)->Draw(box);
  tmq_ui_SetButtonState(box, 1);
  Tgl(box)->SetChecked(box, 1);
  tmq_ui_Ops(box)->Draw(box);
  EXPECT_EQ(g_drawn, (std::vector<std::string>{"11@60,0", "15@60,0", "13@60,0"}));

  // Radio buttons: a checked one stays checked; checking another of its group
  // unchecks the first; a fifth group is not kept, so it unchecks nothing.
  std::vector<TmqUiHandle> radios;
  for (int g = 1; g <= 7; ++g) {
    TmqUiHandle r = MakeAt(TMQ_CTL_RADIO_BUTTON, 0, static_cast<int16_t>(20 * g), 30, 20);
    // The first five buttons get groups 1 to 5. The sixth joins group 5 and the seventh group 1,
    // which gives one pair in the group that is not kept and one in a group that is.
    Radio(r)->SetGroup(r, g <= 5 ? g : g - 5 == 1 ? 5 : 1);
    radios.push_back(r);
  }
  // The point (5, 25) lies only in the first button. The others are checked by their release all
  // the same, because Input skips the hit test.
  for (int k = 0; k < 5; ++k) Input(radios[k], TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_RELEASE, 5, 25);
  Input(radios[0], TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_RELEASE, 5, 25);
  EXPECT_EQ(Tgl(radios[0])->GetChecked(radios[0]), 1) << "input does not uncheck a radio button";
  Input(radios[5], TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_RELEASE, 5, 25);  // group 5, the fifth group
  EXPECT_EQ(Tgl(radios[4])->GetChecked(radios[4]), 1);
  Input(radios[6], TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_RELEASE, 5, 25);  // group 1
  EXPECT_EQ(Tgl(radios[0])->GetChecked(radios[0]), 0);
  EXPECT_EQ(Tgl(radios[6])->GetChecked(radios[6]), 1);
}

TEST_F(Widgets, LabelsTakeTheirColourFromTheLinkedButtonAndHighlightKeywords) {
  TmqUiHandle label = MakeAt(TMQ_CTL_LABEL, 0, 0, 80, 20);
  const uint32_t colours[4] = {kWhite, kYellow, kCyan, kMagenta};
  for (int k = 0; k < 4; ++k) Text(label)->colours[k].set(label, colours[k]);
  const uint8_t style[4] = {0, 0, kFont, 0};
  Text(label)->SetTextStyle(label, style);
  Text(label)->SetText(label, u"中国人民");
  TmqUiHandle button = MakeAt(TMQ_CTL_BUTTON, 0, 40, 30, 20);
  // The link is the button's handle stored as a number in the label's binding. From then on the
  // label reads its colour from the button's state, so the button has to live as long as the label
  // is drawn.
  tmq_ui_Widget(label)->binding = reinterpret_cast<uintptr_t>(button);
  struct Case {
    int buttonState;
    bool labelEnabled;
    uint32_t colour;
  } cases[] = {{0, true, kWhite},   {1, true, kYellow}, {2, true, kCyan},
               {3, true, kMagenta}, {4, true, kCyan},   {1, false, kMagenta}};
  // State 4 gives the same colour as the focused state 2. In the last case the label is itself
  // disabled, and that wins: it takes the disabled colour although its button is pressed.
  for (const Case& c : cases) {
    tmq_ui_SetButtonState(button, c.buttonState);
    tmq_ui_Ops(label)->SetEnabled(label, c.labelEnabled ? 1 : 0);
    Clear();
    EXPECT_EQ(tmq_ui_Ops(label)->Draw(label), 1);
    EXPECT_EQ(Pixel(10, 5), Rgb565(c.colour)) << "button state " << c.buttonState;
  }
  tmq_ui_SetButtonState(button, 0);
  tmq_ui_Ops(label)->SetEnabled(label, 1);

  // Keywords: the characters that match are drawn in the highlight colour.
  EXPECT_EQ(Lbl(label)->SetHighlight(label, u"国民", kRed), 0);
  Clear();
  tmq_ui_Ops(label)->Draw(label);
  EXPECT_EQ(Pixel(10, 5), Rgb565(kWhite));
  EXPECT_EQ(Pixel(30, 5), Rgb565(kRed));
  EXPECT_EQ(Pixel(70, 5), Rgb565(kRed));
  Clean(label);
  Lbl(label)->SetHighlight(label, u"国民", kRed);
  EXPECT_FALSE(Dirty(label)) << "the same keyword and colour";
  Lbl(label)->SetHighlight(label, u"国民", kBlue);
  EXPECT_TRUE(Dirty(label)) << "another colour";
  Lbl(label)->SetHighlightEx(label, u"国", kRed, u"大中国人民", 0);
  EXPECT_EQ(std::u16string(inst<TmqLabel>(label)->second), u"大中国人民");
  // Clearing the keyword ignores the colour passed with it: the label keeps the red of the call
  // before, not this green.
  Lbl(label)->SetHighlight(label, u"", kGreen);
  EXPECT_EQ(inst<TmqLabel>(label)->second[0], 0) << "an empty keyword empties the second text";
  EXPECT_EQ(inst<TmqLabel>(label)->highlight[0], 0);
  EXPECT_EQ(inst<TmqLabel>(label)->highlightColour, kRed) << "and keeps the colour";
  const std::u16string forty(40, u'k');
  // The keyword has a fixed buffer of 32 places, so 31 of the 40 characters are kept beside the
  // terminator.
  Lbl(label)->SetHighlight(label, forty.c_str(), kRed);
  EXPECT_EQ(std::u16string(inst<TmqLabel>(label)->highlight), std::u16string(31, u'k'));

  // A wrapped label draws its text over several lines.
  Lbl(label)->SetHighlight(label, u"", kRed);
  // Twelve letters need 120 pixels. Eight fill the first line of 80, and the other four end at
  // column 39 of the second, which starts 21 rows lower.
  Text(label)->SetText(label, u"ABCDEFGHIJKL");
  const TmqUiRect tall{0, 0, 80, 60};
  tmq_ui_Ops(label)->item.SetBounds(label, &tall);
  Lbl(label)->SetTextWrap(label, 1);
  Clear();
  tmq_ui_Ops(label)->Draw(label);
  EXPECT_EQ(Columns(5), std::make_pair(0, 79));
  EXPECT_EQ(Columns(26), std::make_pair(0, 39));
  // A framed background.
  const TmqImageRef fill = Fill(kGreen);
  tmq_ui_Ops(label)->SetImageRef(label, &fill);
  // The background ends at column 79 and the two pixels of the frame take columns 80 and 81. The
  // frame adds to the label's size on the screen, so a neighbour needs that much distance.
  Lbl(label)->SetLabelBorder(label, kRed | kOpaque, 2);
  Clear();
  tmq_ui_Ops(label)->Draw(label);
  EXPECT_EQ(Pixel(79, 50), Rgb565(kGreen));
  EXPECT_EQ(Pixel(81, 50), Rgb565(kRed)) << "the frame lies about the background";
  EXPECT_EQ(Pixel(82, 50), 0);
}

TEST_F(Widgets, EditBoxesAppendAndDeleteGbkAndWideText) {
  TmqUiHandle edit = MakeAt(TMQ_CTL_EDIT_BOX, 0, 0, 100, 30);
  static int changes = 0;
  changes = 0;
  Edit(edit)->SetChangeHandler(edit, [](TmqUiHandle) { return ++changes; });
  char16_t wide[16];
  ASSERT_NE(tmq_port_GbkToWcs("\xB1\xB1\xBE\xA9", wide, 16), nullptr);  // "北京"
  // The steps work on one box and the change count runs on. Deleting 0 characters, appending an
  // empty text or deleting from an empty box does not call the handler; deleting 9 of 4 characters
  // empties the box and counts once.
  struct Step {
    void (*act)(TmqUiHandle, const char16_t*);
    const char16_t* text;
    int changes;
  } steps[] = {
      {[](TmqUiHandle h, const char16_t* w) { Edit(h)->AppendText(h, w); }, u"北京", 1},
      {[](TmqUiHandle h, const char16_t*) { Edit(h)->AppendText(h, u"AB路"); }, u"北京AB路", 2},
      {[](TmqUiHandle h, const char16_t*) { Edit(h)->DeleteChars(h, 1); }, u"北京AB", 3},
      {[](TmqUiHandle h, const char16_t*) { Edit(h)->DeleteChars(h, 0); }, u"北京AB", 3},
      {[](TmqUiHandle h, const char16_t*) { Edit(h)->AppendText(h, u""); }, u"北京AB", 3},
      {[](TmqUiHandle h, const char16_t*) { Edit(h)->DeleteChars(h, 9); }, u"", 4},
      {[](TmqUiHandle h, const char16_t*) { Edit(h)->DeleteChars(h, 1); }, u"", 4},
  };
  for (const Step& s : steps) {
    s.act(edit, wide);
    EXPECT_EQ(TextOf(edit), std::u16string(s.text));
    EXPECT_EQ(changes, s.changes) << std::string(s.text, s.text + std::char_traits<char16_t>::length(s.text));
  }
  // Hidden: the text changes, nothing is called or marked.
  tmq_ui_Ops(edit)->SetVisible(edit, 0);
  Clean(edit);
  EXPECT_EQ(Edit(edit)->AppendText(edit, u"X"), 0);
  EXPECT_EQ(TextOf(edit), u"X");
  EXPECT_EQ(changes, 4);
  EXPECT_FALSE(Dirty(edit));
  tmq_ui_Ops(edit)->SetVisible(edit, 1);

  // Drawing: the text in the normal colour, masked when asked; the inset framed
  // background only with a border width above 0.
  const uint32_t colours[4] = {kWhite, kYellow, kCyan, kMagenta};
  for (int k = 0; k < 4; ++k) Text(edit)->colours[k].set(edit, colours[k]);
  const uint8_t style[4] = {0, 0, kFont, 0};
  Text(edit)->SetTextStyle(edit, style);
  // The box still holds the "X" appended while it was hidden. With two characters of 20 pixels
  // behind it the text is 50 pixels wide, which the next check measures.
  Edit(edit)->AppendText(edit, wide);
  const TmqImageRef fill = Fill(kGreen);
  tmq_ui_Ops(edit)->SetImageRef(edit, &fill);
  Clear();
  tmq_ui_Ops(edit)->Draw(edit);
  EXPECT_EQ(Columns(10), std::make_pair(0, 49)) << "\"X北京\", no background without a border";
  // A border width above 0 switches the background on. It then starts at 3, with the one-pixel
  // frame at 2 and nothing outside that. The points probed at x 50 and in row 25 keep clear of the
  // text.
  Edit(edit)->SetEditBorder(edit, kRed | kOpaque, 1);
  Edit(edit)->SetEditFlags(edit, TMQ_UI_EDIT_MASKED);
  Clear();
  tmq_ui_Ops(edit)->Draw(edit);
  EXPECT_EQ(Pixel(50, 3), Rgb565(kGreen)) << "the background is inset by 3";
  EXPECT_EQ(Pixel(50, 2), Rgb565(kRed)) << "its frame about it";
  EXPECT_EQ(Pixel(50, 1), 0);
  EXPECT_EQ(Pixel(2, 25), Rgb565(kRed));
  EXPECT_EQ(Pixel(1, 25), 0);
  EXPECT_EQ(Pixel(50, 25), Rgb565(kGreen));
  // Masking puts one 10-pixel "*" for each character, whatever its own width: x 25 falls on the
  // third one, and x 35, which the plain text would have covered, shows the background.
  EXPECT_EQ(Pixel(25, 10), Rgb565(kWhite)) << "the masked text";
  EXPECT_EQ(Pixel(35, 10), Rgb565(kGreen)) << "three \"*\" are 30 pixels wide";

  // A layout text of 4 characters holds at most 3 appended ones.
  const std::vector<uint8_t> record = TextRecord(TMQ_CTL_EDIT_BOX, 8);
  TmqUiHandle small = Make(TMQ_CTL_EDIT_BOX, record.data());
  ASSERT_NE(small, nullptr);
  // The buffer size from the layout is a limit for an edit box: the text is cut and no larger
  // buffer is taken, unlike a label's text.
  Edit(small)->AppendText(small, u"ABCDE");
  EXPECT_EQ(TextOf(small), u"ABC");
}

TEST_F(Widgets, ImageBoxesPassTouchesToTheirHandlers) {
  TmqUiHandle box = MakeAt(TMQ_CTL_IMAGE_BOX, 10, 10, 20, 20);
  Clear();
  // Draw answers 1 even when there is nothing to show.
  EXPECT_EQ(tmq_ui_Ops(box)->Draw(box), 1);
  EXPECT_EQ(Columns(15), std::make_pair(-1, -1)) << "neither flag: nothing drawn";
  const TmqImageRef fill = Fill(kGreen);
  Img(box)->picture.set(box, &fill);
  tmq_ui_Ops(box)->Draw(box);
  EXPECT_EQ(Columns(15), std::make_pair(10, 29));
  EXPECT_EQ(Input(box, TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_MOVE, 15, 15), 0) << "a move without a move handler";
  EXPECT_EQ(Input(box, TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_PRESS, 15, 15), 0) << "press tracking without a press handler";
  static std::vector<std::string> seen;
  seen.clear();
  Img(box)->SetPressHandler(box, [](TmqUiHandle, const TmqUiEvent* e) {
    seen.push_back("press " + std::to_string(e->x));
    return 7;
  });
  Img(box)->SetMoveHandler(box, [](TmqUiHandle, const TmqUiEvent* e) {
    seen.push_back("move " + std::to_string(e->x));
    return 8;
  });
  // What the handler returns becomes the answer of HandleInput, so 7 and 8 show that the right
  // handler ran and that its result was passed on.
  EXPECT_EQ(Input(box, TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_PRESS, 12, 15), 7);
  EXPECT_EQ(Input(box, TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_MOVE, 13, 15), 8);
  tmq_ui_Ops(box)->SetEnabled(box, 0);
  EXPECT_EQ(Input(box, TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_PRESS, 12, 15), 0);
  // Only two entries: the press on the disabled box answered 0 without calling the handler.
  EXPECT_EQ(seen, (std::vector<std::string>{"press 12", "move 13"}));
  // The alpha is kept in 8 bits and wraps round instead of being clamped: 356 - 256 = 100.
  Img(box)->SetImageAlpha(box, 356);
  EXPECT_EQ(Img(box)->GetImageAlpha(box), 100);

  // A record's opaque colour fill sets the opaque flag at creation.
  for (uint32_t colour : {0xFF00FF00u, 0x0000FF00u}) {
    uipack::Control c;
    c.type = TMQ_CTL_IMAGE_BOX;
    c.name = "imgFill";
    c.image.flags = TMQ_UI_IMAGE_FILL;
    c.image.fill = colour;
    std::string error;
    const std::vector<uint8_t> record = uipack::WriteRecord(c, &error);
    ASSERT_FALSE(record.empty()) << error;
    TmqUiHandle made = Make(TMQ_CTL_IMAGE_BOX, record.data());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(tmq_ui_Widget(made)->opaque, colour == 0xFF00FF00u ? 1 : 0);
  }
}

class ProgressBars : public Widgets {
 protected:
  void SetUp() override {
    Widgets::SetUp();
    g_pictures[21] = {4, 10, kRed, false};     // left cap
    g_pictures[22] = {10, 10, kGreen, false};  // segment
    g_pictures[23] = {4, 10, kBlue, false};    // right cap
    g_pictures[24] = {6, 10, kWhite, false};   // indicator
    bar_ = MakeAt(TMQ_CTL_PROGRESS_BAR, 0, 0, 100, 10);
    // The order is left cap, segment, right cap, indicator. The references repeat the pictures'
    // sizes, and the expected positions below follow from these widths: 4, 10, 4 and 6.
    const TmqImageRef images[4] = {Picture(21, 4, 10), Picture(22, 10, 10), Picture(23, 4, 10), Picture(24, 6, 10)};
    for (int k = 0; k < 4; ++k) Bar(bar_)->images[k].set(bar_, &images[k]);
  }
  // Draws the bar at a value and gives back the pictures in drawing order, so a test checks which
  // parts appear, where they are and which lies on top.
  std::vector<std::string> Drawn(uint32_t value) {
    Bar(bar_)->SetBarValue(bar_, value);
    g_drawn.clear();
    EXPECT_EQ(tmq_ui_Ops(bar_)->Draw(bar_), 1);
    return g_drawn;
  }
  // The left cap, then segments side by side from x 4, where the cap ends: 4, 14, 24 and so on.
  static std::vector<std::string> Segments(int count) {
    std::vector<std::string> v{"21@0,0"};
    for (int i = 0; i < count; ++i) v.push_back("22@" + std::to_string(4 + 10 * i) + ",0");
    return v;
  }
  TmqUiHandle bar_ = nullptr;
};

TEST_F(ProgressBars, SegmentsFollowTheValue) {
  // 100 pixels less the caps hold 10 segments (92 / 10 rounded up); the last
  // one is moved back to end half a segment into the right cap.
  std::vector<std::string> full = Segments(9);
  // A tenth segment in step would start at 94. It is moved to 96 + 10 / 2 - 10 = 91, and the right
  // cap, drawn after it, covers the part that reaches beyond column 95.
  full.push_back("22@91,0");
  full.push_back("23@96,0");
  full.push_back("24@93,0");  // min(96 - 6 / 2, 100 - 6)
  EXPECT_EQ(Drawn(98), full) << "98 percent and more draw every segment and the right cap";
  std::vector<std::string> most = Segments(9);
  // 9.7 segments are cut to 9, which end at 4 + 90 = 94. The indicator is centred on that end: 94
  // - 6 / 2 = 91. The right cap is left out.
  most.push_back("24@91,0");
  EXPECT_EQ(Drawn(97), most) << "0.97 of 10 segments";
  // The same rule with no segment gives 4 - 3 = 1, and not even the left cap is drawn.
  EXPECT_EQ(Drawn(0), std::vector<std::string>{"24@1,0"}) << "an empty bar: the indicator at the left cap";
  // A bar so narrow that no segment fits: only the left cap.
  const TmqUiRect narrow{0, 0, 8, 10};
  tmq_ui_Ops(bar_)->item.SetBounds(bar_, &narrow);
  // The caps take 4 + 4 of the 8 pixels, so nothing is left for a segment, and the indicator is
  // left out too.
  EXPECT_EQ(Drawn(60), std::vector<std::string>{"21@0,0"});
  // A value is held to the maximum in force when it is set. Raising the maximum afterwards neither
  // scales it nor brings the lost part back.
  Bar(bar_)->SetBarValue(bar_, 150);
  EXPECT_EQ(Bar(bar_)->GetBarValue(bar_), 100u);
  Bar(bar_)->SetBarMax(bar_, 200);
  EXPECT_EQ(Bar(bar_)->GetBarValue(bar_), 100u);
  TmqUiRect rect{};
  Bar(bar_)->GetBarRect(bar_, &rect);
  EXPECT_EQ(rect.width, 8) << "the bar takes the new bounds";
  // A maximum of 0 would divide by zero: the bar is left out.
  const TmqUiRect wide{0, 0, 100, 10};
  tmq_ui_Ops(bar_)->item.SetBounds(bar_, &wide);
  Bar(bar_)->SetBarMax(bar_, 0);
  g_drawn.clear();
  EXPECT_EQ(tmq_ui_Ops(bar_)->Draw(bar_), 1);
  EXPECT_TRUE(g_drawn.empty());
}

// A value far beyond the maximum (the layout sets both as they stand) is a full
// bar, as a value at the maximum is: its share is held to the integers' range.
TEST_F(ProgressBars, AValueFarBeyondTheMaximumIsAFullBar) {
  const std::vector<std::string> full = Drawn(100);
  // The order matters: with the maximum still at 100 the value would be held to 100, so the
  // maximum is raised first and lowered to 1 afterwards. The value is then 4000000000 times the
  // maximum, more than a signed 32-bit integer can hold.
  Bar(bar_)->SetBarMax(bar_, 4000000000u);
  Bar(bar_)->SetBarValue(bar_, 4000000000u);
  Bar(bar_)->SetBarMax(bar_, 1);
  g_drawn.clear();
  EXPECT_EQ(tmq_ui_Ops(bar_)->Draw(bar_), 1);
  EXPECT_EQ(g_drawn, full);
}

class Sliders : public Widgets {
 protected:
  // Orientation 1 is horizontal and 2 vertical. The thumb is a control of its own, so its size is
  // set through its own bounds; its position is worked out by the slider, and the 0, 0 given here
  // is only a start.
  TmqUiHandle MakeSlider(uint16_t orientation, int16_t w, int16_t h, int16_t thumbW, int16_t thumbH) {
    TmqUiHandle s = MakeAt(TMQ_CTL_SLIDER, 0, 0, w, h);
    Sld(s)->SetOrientation(s, orientation);
    TmqUiHandle t = Sld(s)->GetSliderThumb(s);
    const TmqUiRect tb{0, 0, thumbW, thumbH};
    tmq_ui_Ops(t)->item.SetBounds(t, &tb);
    return s;
  }
  static TmqUiRect ThumbBounds(TmqUiHandle s) {
    TmqUiRect b{};
    TmqUiHandle t = Sld(s)->GetSliderThumb(s);
    tmq_ui_Ops(t)->item.GetBounds(t, &b);
    return b;
  }
};

TEST_F(Sliders, TheThumbIsPlacedForTheValue) {
  TmqUiHandle h = MakeSlider(1, 200, 20, 20, 20);
  Sld(h)->SetRange(h, 0, 100);
  struct Case {
    int32_t value;
    int16_t x;
  } cases[] = {{50, 90}, {100, 179}, {0, 0}, {1, 1}, {99, 178}};
  // The thumb can travel 200 - 20 = 180 pixels, and x is 180 * value / 100 cut to a whole number:
  // 1 gives 1.8 and so 1, 99 gives 178.2 and so 178. The maximum would give 180 and is held one
  // pixel lower, at 179.
  for (const Case& c : cases) {
    Sld(h)->SetSliderValue(h, c.value);
    EXPECT_EQ(ThumbBounds(h).x, c.x) << c.value;
  }
  TmqUiHandle v = MakeSlider(2, 20, 200, 20, 20);
  Sld(v)->SetRange(v, 0, 100);
  Sld(v)->SetSliderValue(v, 100);
  EXPECT_EQ(ThumbBounds(v).y, 0) << "the maximum at the top";
  Sld(v)->SetSliderValue(v, 0);
  EXPECT_EQ(ThumbBounds(v).y, 179) << "the minimum at the bottom";
  // The thumb moves at once, without the value being set again: its lowest place goes up by the
  // margin of 5, from 179 to 174.
  Sld(v)->SetMargins(v, 5, 5);
  EXPECT_EQ(ThumbBounds(v).y, 174);
  TmqUiHandle empty = MakeSlider(1, 200, 20, 20, 20);
  Sld(empty)->SetRange(empty, 5, 5);
  // With equal ends there is no share to work out, so the call fails with -1 and the value stays
  // as it was, even though 0 lies outside 5..5.
  EXPECT_EQ(Sld(empty)->SetSliderValue(empty, 3), -1);
  EXPECT_EQ(Sld(empty)->GetSliderValue(empty), 0) << "an empty range keeps the value";
}

// A range over the whole int: the thumb of the middle value stands in the
// middle, on both kinds of slider (the differences do not wrap round).
TEST_F(Sliders, ARangeOverTheWholeIntPlacesTheThumbInTheMiddle) {
  TmqUiHandle h = MakeSlider(1, 200, 20, 20, 20);
  // The width of this range is 2^32 - 1, too much for 32 signed bits. The value 0 lies 2^31 above
  // the minimum, a hair over half, and 180 times that share is cut to 90.
  Sld(h)->SetRange(h, INT32_MIN, INT32_MAX);
  Sld(h)->SetSliderValue(h, 0);
  EXPECT_EQ(ThumbBounds(h).x, 90);
  TmqUiHandle v = MakeSlider(2, 20, 200, 20, 20);
  Sld(v)->SetRange(v, INT32_MIN, INT32_MAX);
  Sld(v)->SetSliderValue(v, 0);
  // Here the distance is taken from the maximum: 2^31 - 1 of 2^32 - 1 is a hair under half, so the
  // product falls just short of 90 and is cut to 89.
  EXPECT_EQ(ThumbBounds(v).y, 89) << "0 lies just below the middle of [-2^31, 2^31 - 1], counted from the top";
}

TEST_F(Sliders, KeysStepByAThirtyFirstOfTheRange) {
  TmqUiHandle h = MakeSlider(1, 200, 20, 20, 20);
  TmqUiHandle thumb = Sld(h)->GetSliderThumb(h);
  static int told = -1;
  Sld(h)->SetValueHandler(h, [](TmqUiHandle, int32_t v) { return told = v; });
  EXPECT_EQ(tmq_ui_Ops(h)->StepInnerFocus(h, nullptr, 8), 1) << "the first key puts the focus on the thumb";
  EXPECT_EQ(tmq_ui_GetFocus(&host_), thumb);
  struct Case {
    int32_t minimum, maximum, from, direction, to;
  } cases[] = {
      {0, 10, 5, 8, 6},        {0, 100, 50, 8, 53},     {0, 100, 98, 8, 100},  // 101 would pass the maximum
      {100, 200, 101, 4, 100}, {100, 200, 104, 4, 101}, {0, 100, 100, 8, 100},
  };
  // The step is the range divided by 31 in integers and at least 1: 10 / 31 = 0 becomes 1, and 100
  // / 31 = 3. Direction 8 adds it and 4 takes it away. The result is held to the range: 101 - 3 =
  // 98 becomes the minimum 100. A key at the end of the range still answers 1.
  for (const Case& c : cases) {
    Sld(h)->SetRange(h, c.minimum, c.maximum);
    Sld(h)->SetSliderValue(h, c.from);
    EXPECT_EQ(tmq_ui_Ops(h)->StepInnerFocus(h, thumb, c.direction), 1);
    EXPECT_EQ(Sld(h)->GetSliderValue(h), c.to) << c.minimum << ".." << c.maximum << " from " << c.from;
    EXPECT_EQ(told, c.to);
  }
  EXPECT_EQ(tmq_ui_Ops(h)->StepInnerFocus(h, thumb, 1), 0) << "up is not a horizontal slider's key";
  g_keyFocus = 1;
  Sld(h)->SetRange(h, 0, 10);
  Sld(h)->SetSliderValue(h, 5);
  EXPECT_EQ(tmq_ui_Ops(h)->StepInnerFocus(h, thumb, 1), 0) << "key focus mode: adjust mode first";
  // In key focus mode the arrow keys are refused with 0 until the slider is engaged. After that
  // the vertical keys work on a horizontal slider too.
  tmq_ui_ToggleEngaged(h);
  EXPECT_EQ(tmq_ui_Ops(h)->StepInnerFocus(h, thumb, 1), 1);
  EXPECT_EQ(Sld(h)->GetSliderValue(h), 4) << "up counts as left";
}

int g_clicks = 0;
std::deque<TmqUiEvent> g_drag;
// Hands out the queued events one at a time. The queue must end with a release, since that is what
// ends the slider's drag loop.
int32_t ReadDrag(TmqUiEvent* out) {
  if (g_drag.empty()) return 0;
  *out = g_drag.front();
  g_drag.pop_front();
  return 1;
}

TEST_F(Sliders, PressesAndDragsMoveTheValue) {
  TmqUiHandle h = MakeSlider(1, 200, 20, 20, 20);
  Sld(h)->SetRange(h, 0, 100);
  static int changes = 0;
  changes = 0;
  Sld(h)->SetValueHandler(h, [](TmqUiHandle, int32_t) { return ++changes; });
  g_clicks = 0;
  tmq_ui_Ops(h)->SetClickHandler(h, [](TmqUiHandle) { return ++g_clicks; });
  // Without an input reader a press moves the value to the point once.
  EXPECT_EQ(Input(h, TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_PRESS, 100, 10), 0);
  EXPECT_EQ(Sld(h)->GetSliderValue(h), 50);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Input(h, TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_PRESS, 300, 10), 0) << "a touch outside the slider";
  // Ends the first press. The value has moved, so this release may run the click handler, which is
  // why the click count is set back to 0 before the drag.
  Input(h, TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_RELEASE, 100, 10);
  // With a reader: the value follows the newest point until the release,
  // which runs the click handler as the value moved since the last release.
  Sld(h)->SetSliderInputReader(h, ReadDrag);
  Sld(h)->SetDragInterval(h, 5);
  // The clock moves on 10 at each reading, twice the drag interval of 5, so no queued move is
  // passed over as too early.
  tmq_ui_Services()->tickCount = [] {
    static uint32_t now = 0;
    return now += 10;  // every read is a drag step later
  };
  g_drag = {Ev(TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_MOVE, 150, 10), Ev(TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_MOVE, 500, 10),
            Ev(TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_RELEASE, 20, 10)};
  g_clicks = 0;
  // One call runs the whole drag: it reads events until the release and answers 1, where the press
  // without a reader answered 0. The move to 500 gives the maximum, and the release at 20 would
  // mean a much lower value if its point were used.
  EXPECT_EQ(Input(h, TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_PRESS, 40, 10), 1);
  EXPECT_EQ(Sld(h)->GetSliderValue(h), 100) << "clamped to the maximum; the release does not move it";
  EXPECT_EQ(g_clicks, 1);
  EXPECT_TRUE(g_drag.empty());
  // The thumb is a control of its own and has to follow the slider, or it would still count as
  // enabled beside a disabled slider.
  tmq_ui_Ops(h)->SetEnabled(h, 0);
  EXPECT_EQ(tmq_ui_Ops(Sld(h)->GetSliderThumb(h))->IsEnabled(Sld(h)->GetSliderThumb(h)), 0)
      << "the thumb is disabled with the slider";
  EXPECT_EQ(Input(h, TMQ_UI_EV_TOUCH, TMQ_UI_TOUCH_PRESS, 40, 10), 0);
}

TEST_F(Sliders, ReapplyingALayoutKeepsTheValueAndTakesTheBounds) {
  uipack::Control c;
  c.type = TMQ_CTL_SLIDER;
  c.name = "slVolume";
  c.bounds[0] = 10;
  c.bounds[2] = 300;
  c.bounds[3] = 30;
  std::string error;
  const std::vector<uint8_t> record = uipack::WriteRecord(c, &error);
  ASSERT_FALSE(record.empty()) << error;
  TmqUiHandle h = Make(TMQ_CTL_SLIDER, record.data());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Sld(h)->GetOrientation(h), 1) << "orientation 0 in the record is horizontal";
  Sld(h)->SetRange(h, 0, 10);
  Sld(h)->SetSliderValue(h, 7);
  // Applying the record to a control already in use must not lose what the program has set since:
  // the value 7 stays, while the bounds come from the record.
  ASSERT_EQ(tmq_ui_ApplyLayoutRecord(&host_, h, record.data()), 0);
  EXPECT_EQ(Sld(h)->GetSliderValue(h), 7);
  EXPECT_EQ(tmq_ui_Item(h)->bounds.width, 300);
}

TEST_F(Sliders, TheTrackIsFilledUpToTheThumb) {
  g_pictures[31] = {6, 20, kRed, false};     // track end
  g_pictures[32] = {10, 20, kGreen, false};  // fill tile
  TmqUiHandle h = MakeSlider(1, 200, 20, 20, 20);
  Sld(h)->SetRange(h, 0, 100);
  // Both images are given with their sizes, as the 6 pixels of the end and the 10 of the tile
  // decide where the tiles lie.
  const TmqImageRef end = Picture(31, 6, 20), tile = Picture(32, 10, 20);
  Sld(h)->SetTrackEndImage(h, &end);
  Sld(h)->SetTrackFillImage(h, &tile);
  Sld(h)->SetSliderValue(h, 25);  // thumb at x 45
  g_drawn.clear();
  EXPECT_EQ(tmq_ui_Ops(h)->Draw(h), 1);
  // (45 + 20 - 0 - 6) / 10 = 5 tiles counted, drawn for i = 1 .. 4.
  EXPECT_EQ(g_drawn, (std::vector<std::string>{"31@0,0", "32@6,0", "32@16,0", "32@26,0", "32@36,0"}));
}

}  // namespace
}  // namespace uitest
