// The text scroller moving a label's text: its timer, holding, forward and back
// phases by the text's width, pause, resume and stop, moving between labels,
// and the scrolling label's drawing and its link to a button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/controls/class_support.h"
#include "ui/widget_fixture.h"

namespace uitest {
namespace {

using tmq_ui_class::inst;

// The arguments of one setTimer call. The callback is not kept, so nothing fires by itself and the
// tests call the tick function by hand.
struct FakeTimer {
  uintptr_t window;
  uintptr_t id;
  uint32_t ms;
};
// Entries stay after a timer is killed, so the size counts the starts made so far. It also serves
// as the handle of the newest timer, which makes the first one 1 and leaves 0 free to mean
// failure.
std::vector<FakeTimer> g_timers;  // set, in order
std::vector<uintptr_t> g_killed;  // timer handles killed
uint32_t g_now = 0;
// When false, setTimer returns 0 and records nothing.
bool g_timersWork = true;
constexpr uintptr_t kHost = 0x5000;

// Puts the clock and the timers in the test's hands: g_now moves only when a test changes it, and
// a scroller moves only when Tick is called. The global records are emptied before each test,
// since the expected counts start from zero.
class Marquees : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    g_timers.clear();
    g_killed.clear();
    g_now = 1000;
    g_timersWork = true;
    TmqUiServices* s = tmq_ui_Services();
    s->tickCount = [] { return g_now; };
    s->setTimer = [](uintptr_t window, uintptr_t id, uint32_t ms, void (*)(uintptr_t)) -> uintptr_t {
      if (!g_timersWork) return 0;
      g_timers.push_back({window, id, ms});
      return g_timers.size();
    };
    s->killTimer = [](uintptr_t, uintptr_t timer) { g_killed.push_back(timer); };
    s->hostWindow = [] { return kHost; };
  }
  // A scrolling label of the width with its own scroller and a text of ASCII
  // characters (10 pixels each).
  TmqUiHandle ScrollingLabel(int16_t width, int chars, int16_t x = 0) {
    TmqUiHandle label = MakeAt(TMQ_CTL_LABEL, x, 0, width, 20);
    const uint8_t style[4] = {0, 0, kFont, 0};
    Text(label)->SetTextStyle(label, style);
    Text(label)->colours[0].set(label, kWhite);
    Lbl(label)->SetTextMode(label, 4);
    text_ = std::u16string(chars, u'A');
    Text(label)->SetText(label, text_.c_str());
    // The scroller is put straight into the label's field, which is where StartScroll finds it.
    // The scroller's own link to its label comes with the start.
    inst<TmqLabel>(label)->scroller = Make(TMQ_CTL_MARQUEE);
    return label;
  }
  // One handle can be viewed through several operation types, and these helpers only choose the
  // view. Each must be used on a widget of the matching class.
  static TmqTextElementOps* Text(TmqUiHandle h) { return reinterpret_cast<TmqTextElementOps*>(h); }
  static TmqLabelOps* Lbl(TmqUiHandle h) { return reinterpret_cast<TmqLabelOps*>(h); }
  static TmqMarqueeOps* Mq(TmqUiHandle h) { return reinterpret_cast<TmqMarqueeOps*>(h); }
  static TmqUiHandle ScrollerOf(TmqUiHandle label) { return inst<TmqLabel>(label)->scroller; }
  static TmqMarquee* M(TmqUiHandle label) { return inst<TmqMarquee>(ScrollerOf(label)); }
  // Calls the tick as the system timer would, with the scroller's handle, which is also the id the
  // timer was set with.
  static void Tick(TmqUiHandle scroller) { tmq_ui_MarqueeTick(reinterpret_cast<uintptr_t>(scroller)); }

  std::u16string text_;
};

TEST_F(Marquees, TheTextHoldsThenMovesForwardAndBackByStepsOfItsWidth) {
  TmqUiHandle label = ScrollingLabel(60, 12);  // text 120 wide: step 120 / 48 = 2
  TmqUiHandle s = ScrollerOf(label);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Mq(s)->ScrollerGetState(s), TMQ_UI_SCROLL_STOPPED);
  EXPECT_EQ(M(label)->period, 500u);
  // Set before the start, because the period is handed to the timer when it is created. The
  // default just checked is 500.
  Lbl(label)->SetScrollPeriod(label, 300);
  EXPECT_EQ(Lbl(label)->StartScroll(label, window_), 1);
  ASSERT_EQ(g_timers.size(), 1u);
  EXPECT_EQ(g_timers[0].id, reinterpret_cast<uintptr_t>(s)) << "the scroller's handle is the timer id";
  EXPECT_EQ(g_timers[0].ms, 300u);
  EXPECT_EQ(g_timers[0].window, static_cast<uintptr_t>(window_));

  // Holding: a start shows the text's start without an ellipsis.
  Tick(s);
  EXPECT_EQ(M(label)->offset, 0) << "still within the hold time";
  Clear();
  tmq_ui_Ops(label)->Draw(label);
  // The glyphs fill the label from its first column to its last, which an ellipsis would not do.
  EXPECT_EQ(Columns(5), std::make_pair(0, 59));

  // The start was at 1000, so 200 ms are enough to end the hold. The clock then stands still, and
  // the later ticks count steps and not time.
  g_now += 200;
  std::vector<int32_t> expected;
  for (int32_t o = 2; o <= 68; o += 2) expected.push_back(o);  // 120 - 68 <= 60 - 8
  // The way back runs past the start to -2 before the offset returns to 0. The next tick moves
  // forward again without a new hold.
  for (int32_t o = 66; o >= -2; o -= 2) expected.push_back(o);
  expected.push_back(0);  // two steps right of the start it begins again
  expected.push_back(2);
  std::vector<int32_t> seen;
  for (size_t k = 0; k < expected.size(); ++k) {
    Tick(s);
    seen.push_back(M(label)->offset);
    // The tick that reaches 68 also turns the phase to back, so both are true at once. The text
    // then has 120 - 68 = 52 pixels left and fills columns 0 to 51.
    if (M(label)->offset == 68 && M(label)->phase == TMQ_UI_SCROLL_BACK) {
      Clear();
      tmq_ui_Ops(label)->Draw(label);
      EXPECT_EQ(Columns(5), std::make_pair(0, 51)) << "the text's end four steps inside the label";
    }
  }
  EXPECT_EQ(seen, expected);
}

TEST_F(Marquees, PauseResumeAndStopFollowTheirStates) {
  TmqUiHandle label = ScrollingLabel(60, 12);
  TmqUiHandle s = ScrollerOf(label);
  // The two counts are running totals over all the rows. Pausing kills the timer and resuming sets
  // a new one, so only a real change of state moves a total. A repeated command changes nothing,
  // and a resume doesn't start a stopped scroller.
  struct Step {
    int command;  // 0 pause, 1 resume, 2 stop, 3 start
    uint8_t state;
    size_t timers, killed;
  } steps[] = {
      {0, TMQ_UI_SCROLL_STOPPED, 0, 0},  // pausing a stopped scroller does nothing
      {3, TMQ_UI_SCROLL_RUNNING, 1, 0}, {0, TMQ_UI_SCROLL_PAUSED, 1, 1},  {0, TMQ_UI_SCROLL_PAUSED, 1, 1},
      {1, TMQ_UI_SCROLL_RUNNING, 2, 1}, {1, TMQ_UI_SCROLL_RUNNING, 2, 1}, {2, TMQ_UI_SCROLL_STOPPED, 2, 2},
      {2, TMQ_UI_SCROLL_STOPPED, 2, 2}, {1, TMQ_UI_SCROLL_STOPPED, 2, 2},
  };
  for (const Step& st : steps) {
    if (st.command == 3)
      Lbl(label)->StartScroll(label, window_);
    else
      tmq_ui_MarqueeCommand(s, st.command);
    EXPECT_EQ(M(label)->state, st.state) << "command " << st.command;
    EXPECT_EQ(g_timers.size(), st.timers) << "command " << st.command;
    EXPECT_EQ(g_killed.size(), st.killed) << "command " << st.command;
  }

  // Pausing keeps the offset and phase; stopping resets both.
  Lbl(label)->StartScroll(label, window_);
  // Takes the clock past the hold, so the two ticks move by 2 each, to offset 4.
  g_now += 500;
  Tick(s);
  Tick(s);
  EXPECT_EQ(M(label)->offset, 4);
  tmq_ui_MarqueeCommand(s, 0);
  Tick(s);
  EXPECT_EQ(M(label)->offset, 4) << "a paused scroller does not move";
  tmq_ui_MarqueeCommand(s, 1);
  // The phase survives the pause, so the text goes on in the same direction and not from a new
  // hold.
  EXPECT_EQ(M(label)->phase, TMQ_UI_SCROLL_FORWARD);
  Lbl(label)->StopScroll(label);
  EXPECT_EQ(M(label)->offset, 0);
  EXPECT_EQ(M(label)->phase, TMQ_UI_SCROLL_IDLE);
  EXPECT_EQ(M(label)->timer, 0u);

  // A timer that cannot be set leaves the scroller running without one.
  g_timersWork = false;
  EXPECT_EQ(Lbl(label)->StartScroll(label, window_), 0);
  EXPECT_EQ(M(label)->state, TMQ_UI_SCROLL_RUNNING);
  // Without a label the start is refused, whatever the timer does.
  EXPECT_EQ(Mq(s)->ScrollerStart(s, window_, nullptr), 0) << "no label";
}

// Two places decide whether the text fits. A tick pauses the scroller when the text is no wider
// than it needs to be, even before the hold has ended, since the clock is not moved here. Drawing
// the label checks again and resumes a paused scroller once the text is wider than 60, as 7
// characters at 10 pixels are.
TEST_F(Marquees, AFittingTextPausesAtTheFirstTickAndResumesOnlyWhenItGrowsWider) {
  TmqUiHandle label = ScrollingLabel(60, 12);
  Text(label)->SetText(label, std::u16string(5, u'A').c_str());  // 50 wide, 10 narrower than the label
  TmqUiHandle s = ScrollerOf(label);
  Lbl(label)->StartScroll(label, window_);
  Tick(s);
  EXPECT_EQ(M(label)->state, TMQ_UI_SCROLL_PAUSED);
  tmq_ui_Ops(label)->Draw(label);
  EXPECT_EQ(M(label)->state, TMQ_UI_SCROLL_PAUSED) << "the text still fits";
  Text(label)->SetText(label, std::u16string(7, u'A').c_str());
  tmq_ui_Ops(label)->Draw(label);
  EXPECT_EQ(M(label)->state, TMQ_UI_SCROLL_RUNNING);
  Text(label)->SetText(label, u"");
  Tick(s);
  EXPECT_EQ(M(label)->state, TMQ_UI_SCROLL_PAUSED) << "an empty text";
}

// Starting on another label and attaching to one treat the label left behind differently. A start
// sets the new label's field but leaves the old label pointing at the scroller too, while an
// attach clears the old field. Each also makes sure that the scroller ends up running.
TEST_F(Marquees, AScrollerMovesBetweenLabels) {
  TmqUiHandle first = ScrollingLabel(60, 12);
  TmqUiHandle s = ScrollerOf(first);
  TmqUiHandle second = MakeAt(TMQ_CTL_LABEL, 0, 30, 50, 20);
  Lbl(first)->StartScroll(first, window_);
  EXPECT_EQ(Mq(s)->ScrollerStart(s, window_, second), 1);
  EXPECT_EQ(g_killed.size(), 1u) << "the first start's timer";
  EXPECT_EQ(M(first)->label, second);
  EXPECT_EQ(inst<TmqLabel>(second)->scroller, s);
  EXPECT_EQ(inst<TmqLabel>(first)->scroller, s) << "a start leaves the first label's field";

  // The scroller was running on the second label, and it goes on running after the move without a
  // further start.
  tmq_ui_AttachMarquee(s, first);
  EXPECT_EQ(inst<TmqLabel>(second)->scroller, nullptr) << "an attach clears the old label's field";
  EXPECT_EQ(M(first)->label, first);
  EXPECT_EQ(M(first)->state, TMQ_UI_SCROLL_RUNNING);
  tmq_ui_MarqueeCommand(s, 0);
  tmq_ui_AttachMarquee(s, first);
  EXPECT_EQ(M(first)->state, TMQ_UI_SCROLL_RUNNING) << "an attach to the same label resumes";
  tmq_ui_MarqueeCommand(s, 2);
  tmq_ui_AttachMarquee(s, first);
  EXPECT_EQ(M(first)->state, TMQ_UI_SCROLL_RUNNING) << "and starts a stopped one";
}

TEST_F(Marquees, ALinkedLabelScrollsWhileItsButtonIsPressedOrFocused) {
  TmqUiHandle label = ScrollingLabel(60, 12);
  TmqUiHandle button = MakeAt(TMQ_CTL_BUTTON, 0, 40, 30, 20);
  // The link is the button's handle stored in the label's binding field. The label reads the
  // button's state when it is drawn, so changing the button alone starts or stops nothing.
  tmq_ui_Widget(label)->binding = reinterpret_cast<uintptr_t>(button);
  struct Case {
    int buttonState;
    bool enabled;
    // Rows build on each other, because the scroller keeps its state from one row to the next.
    // Button states 1 and 2 make the text scroll and 0 and 3 stop it, and a disabled label stops
    // even in state 2.
    uint8_t state;
  } cases[] = {{1, true, TMQ_UI_SCROLL_RUNNING},
               {0, true, TMQ_UI_SCROLL_STOPPED},
               {2, true, TMQ_UI_SCROLL_RUNNING},
               {2, false, TMQ_UI_SCROLL_STOPPED},
               {3, true, TMQ_UI_SCROLL_STOPPED}};
  for (const Case& c : cases) {
    tmq_ui_SetButtonState(button, c.buttonState);
    tmq_ui_Ops(label)->SetEnabled(label, c.enabled ? 1 : 0);
    tmq_ui_Ops(label)->Draw(label);
    EXPECT_EQ(M(label)->state, c.state) << "button state " << c.buttonState;
  }
  // Here the drawing started the scroller, so no window was ever passed to it.
  EXPECT_EQ(M(label)->window, kHost) << "a scroller without a window takes the host's";
  // Without a scroller running the text ends in an ellipsis, not at the label's edge.
  Clear();
  tmq_ui_Ops(label)->Draw(label);
  EXPECT_NE(Columns(5), std::make_pair(0, 59));
}

}  // namespace
}  // namespace uitest
