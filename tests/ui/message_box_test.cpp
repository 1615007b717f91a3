// Message boxes: the dialog page chosen by the kind, the text laid out on one
// of three labels by its length (drawn into the window), the buttons' handlers
// and pictures, one box page at a time, and the timed box's countdown on the
// main window's timer.
#include <string>
#include <vector>

#include "shared_fixture.h"
#include "ui/controls/control_classes.h"

namespace {

using uitest::SharedFixture;

// One dialog page: both dialogs (plain and timed), the labels and icons of
// both text layouts. Labels are 60 wide at x 20; icons 10 x 10 at y 40.
std::string DialogPage(const std::string& name, int id) {
  // Builds the package text of one dialog page. Each page repeats the same control names and
  // dialog ids, so a test can look up a button or label in the same way whichever page the box
  // chose.
  std::string d = "layout " + name + "\npage " + std::to_string(id) + " " + name + " 100 80\n" + "layer 2013040 lay" +
                  name + " 0 0 100 80\n";
  // The plain and the timed dialog lie exactly over each other, so only their visibility decides
  // which of them a tap reaches. Button k starts at x (k - 1) * 25, which puts the four at 0, 25,
  // 50 and 75.
  for (const char* dialog : {"2012290 dlgToolTip1", "2012291 dlgToolTip"}) {
    d += std::string("control dialog ") + dialog + " 0 0 100 80\n  mask 31\n";
    d += "  element title label 0 title 0 0 100 8\n  end\n";
    d += "  element third label 0 countdown 0 50 40 8\n  end\n";
    for (int k = 1; k <= 4; ++k)
      d += "  element button" + std::to_string(k) + " button 0 b" + std::to_string(k) + " " +
           std::to_string((k - 1) * 25) + " 60 20 20\n  end\n";
  }
  // Two sets of three labels. The first of each set is one line high, hence k % 3 == 0, and the
  // other two are 30 high. The text area gives its corners inclusively: 20 + 60 - 1 = 79 across,
  // and 10 + 20 - 1 = 29 down for the low label.
  const char* labels[6] = {"lblToolTip3", "lblToolTip4", "lblToolTip5", "lblToolTip", "lblToolTip1", "lblToolTip2"};
  for (int k = 0; k < 6; ++k) {
    const bool oneLine = k % 3 == 0;
    d += std::string("control label 0 ") + labels[k] + " 20 10 60 " + (oneLine ? "20" : "30") + "\n";
    d += std::string("  style 0 0 20 0\n  text_area 20 10 79 ") + (oneLine ? "29" : "39") +
         "\n  colours 16777215 16777215 16777215 16777215\n";
  }
  // The six icons share one place, so a test has to check which one is visible and not just what
  // is drawn there.
  for (int k = 1; k <= 6; ++k) d += "control image 0 imgExclamation" + std::to_string(k) + " 0 40 10 10\n";
  return d;
}

// The four dialog pages, the page A1 that the boxes open over, and the route overview B04.
std::string Package() {
  return "package\nsize 100 80\n" + DialogPage("D1", 1001) + DialogPage("D2", 1002) + DialogPage("D21", 1003) +
         DialogPage("D3", 1004) +
         "layout A1\npage 1005 A1 100 80\nlayer 2013001 layA1 0 0 100 80\n"
         "control button 2012001 btnButtonBackdrop 0 0 10 10\n"
         "layout B04\npage 1006 B04 100 80\nlayer 2013002 layB04 0 0 100 80\n";
}

std::vector<std::string> g_log;
// The two handlers return different numbers, 7 and 8, so a result passed on by a box tells which
// handler ran. The logged user value is the button's number less one.
int32_t Clicked(TmqUiHandle w) {
  g_log.push_back("click " + std::to_string(w->GetUserValue(w)));
  return 7;
}
int32_t ClickedTwo(TmqUiHandle w) {
  g_log.push_back("second " + std::to_string(w->GetUserValue(w)));
  return 8;
}

// The handler a page puts on its buttons before a box takes them over. Its entry in the log would
// mean that a box had left the page's own handler in place.
int32_t PageButton(TmqUiHandle) {
  g_log.push_back("page button");
  return 0;
}

// The dialog pages as the settings pages make them: D1, D2 and D21 keep both
// dialogs hidden at first, D3 shows its own; the buttons start with the
// page's own handler.
template <const char* Layout, bool ShowsDialog>
TmqPageDescriptor DialogDescriptor() {
  // The functions in a descriptor can't capture anything, so the layout name and the visibility
  // come in as template arguments. Each pair of arguments gets its own set of functions.
  TmqPageDescriptor d{};
  d.GetLayoutName = [] { return Layout; };
  d.OnInit = [](TmqUiHandle p) {
    for (uint32_t id : {TMQ_MBOX_PLAIN, TMQ_MBOX_TIMED}) {
      TmqUiHandle w = tmq_ui_PageOps(p)->FindWidgetById(p, id);
      tmq_ui_Ops(w)->SetVisible(w, ShowsDialog && id == TMQ_MBOX_PLAIN ? 1 : 0);
      for (int k = 1; k <= 4; ++k) reinterpret_cast<TmqDialogBoxOps*>(w)->SetButtonClickHandler(w, k, PageButton);
    }
  };
  // Opening a page writes to the log as well, which is why tests clear it before they count
  // clicks.
  d.OnActivate = [](TmqUiHandle p) { g_log.push_back(std::string("activate ") + tmq_ui_Item(p)->name); };
  return d;
}
// Arrays with static storage, because a string literal can't be a template argument.
constexpr char kD1[] = "D1.lay", kD2[] = "D2.lay", kD21[] = "D21.lay", kD3[] = "D3.lay", kA1[] = "A1.lay",
               kB04[] = "B04.lay";
// The services keep the addresses of these descriptors, so they have to live as long as the whole
// test program.
const TmqPageDescriptor g_d1 = DialogDescriptor<kD1, false>(), g_d2 = DialogDescriptor<kD2, false>(),
                        g_d21 = DialogDescriptor<kD21, false>(), g_d3 = DialogDescriptor<kD3, true>();
template <const char* Layout>
TmqPageDescriptor PlainPage() {
  TmqPageDescriptor d{};
  d.GetLayoutName = [] { return Layout; };
  return d;
}
const TmqPageDescriptor g_a1 = PlainPage<kA1>(), g_b04 = PlainPage<kB04>();

class MessageBoxes : public SharedFixture {
 protected:
  // The page pointers go into the services before Install, and A1 is opened last so that a box
  // always has a page beneath it. The red picture is the one the plain boxes are expected to show
  // as their icon.
  void SetUp() override {
    SharedFixture::SetUp();
    g_log.clear();
    LoadPackage(Package());
    services_.dialogPages[TMQ_DLG_D1] = &g_d1;
    services_.dialogPages[TMQ_DLG_D2] = &g_d2;
    services_.dialogPages[TMQ_DLG_D21] = &g_d21;
    services_.dialogPages[TMQ_DLG_D3] = &g_d3;
    services_.routeOverviewPage = &g_b04;
    Install();
    *tmq_ui_TimedBoxState() = TmqTimedBoxState{};
    ASSERT_NE(tmq_ui_OpenPage(m_, &g_a1), nullptr);
    uitest::g_pictures[52540] = {10, 10, uitest::kRed, false};
    uitest::g_pictures[52550] = {10, 10, uitest::kGreen, false};
  }
  TmqUiHandle Dialog(uint32_t id) { return ById(id); }
  // Buttons are numbered from 1 here, although their user values start at 0.
  TmqUiHandle Button(uint32_t dialog, int k) {
    TmqUiHandle d = Dialog(dialog);
    return reinterpret_cast<TmqDialogBoxOps*>(d)->GetButton(d, k);
  }
  TmqUiRect Bounds(TmqUiHandle w) {
    TmqUiRect r{};
    w->GetBounds(w, &r);
    return r;
  }
  // Button 2 alone gets the second handler, so pressing the wrong button shows both in the log and
  // in the result.
  int32_t Plain(int32_t kind, const char16_t* text, int32_t focus = 0) {
    return tmq_ui_ShowMessageBox(16, 0, kind, u"Title", text, focus, Clicked, ClickedTwo, Clicked, Clicked);
  }
  // Only the first two buttons have handlers here. The timeout is in milliseconds.
  int32_t Timed(int32_t kind, int32_t timeout, int32_t focus) {
    return tmq_ui_ShowTimedMessageBox(64, 0, kind, u"Title", u"Go?", timeout, focus, Clicked, ClickedTwo, nullptr,
                                      nullptr);
  }
};

// The length is counted in lines of the 60 pixel label at 10 pixels a character. 3 characters take
// 30, 8 take 60 and 20, and 17 take 60, 60 and 50, which gives one, two and three lines. Each case
// opens a new box, so the label used by the previous one must not stay visible.
TEST_F(MessageBoxes, TheTextGoesToOneOfThreeLabelsByItsLength) {
  struct Case {
    const char16_t* text;
    const char* label;
    const char* icon;
  } cases[] = {
      {u"ABC", "lblToolTip3", "imgExclamation4"},                // 30 pixels: one line
      {u"ABCDEFGH", "lblToolTip4", "imgExclamation5"},           // 60 and 20: two lines
      {u"ABCDEFGHIJKLMNOPQ", "lblToolTip5", "imgExclamation6"},  // three lines or more
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(Plain(0, c.text), 0);
    EXPECT_EQ(TopName(), "D1");
    EXPECT_EQ(TextOf(Named(c.label)), c.text);
    for (int k = 1; k <= 6; ++k) {
      const std::string icon = "imgExclamation" + std::to_string(k);
      EXPECT_EQ(Visible(Named(icon.c_str())), icon == c.icon) << icon;
    }
    // Of the box's three labels only the one with the text is shown (the
    // others, empty, would stand over the dialog as blank boxes).
    for (const char* label : {"lblToolTip3", "lblToolTip4", "lblToolTip5"})
      EXPECT_EQ(Visible(Named(label)), std::string(label) == c.label) << label;
    EXPECT_EQ(PictureOf(Named(c.icon)), 52540u) << "icon kind 16";
  }
}

TEST_F(MessageBoxes, AOneLineTextIsDrawnCentredWithTheIconMovedByHalfTheSpareWidth) {
  ASSERT_EQ(Plain(0, u"ABC"), 0);
  TmqUiHandle icon = Named("imgExclamation4");
  // The icon stood at x 0 in the package and moves by the 15 pixels spared on one side of the
  // text.
  EXPECT_EQ(Bounds(icon).x, 15) << "(60 - 30) / 2";
  Clear();
  tmq_ui_Redraw(m_, 1, 0);
  // The glyphs leave 14 columns free on the left and 16 on the right, so the text begins at 34 and
  // not at 35.
  EXPECT_EQ(Columns(15, 20, 79), (std::pair<int, int>{34, 63})) << "three 10-pixel glyphs in the middle of 20..79";
  EXPECT_EQ(Pixel(15, 45), uitest::Rgb565(uitest::kRed));
  EXPECT_EQ(Pixel(24, 45), uitest::Rgb565(uitest::kRed));
  // The icon now covers columns 15 to 24, and the column just before it must be empty.
  EXPECT_EQ(Pixel(14, 45), 0);
}

// Kinds 1 and 4 share D2, and 2 and 12 share D3. The page count stays at 2 throughout, even when
// the next kind uses the same page, because the open box page goes before the new one comes.
TEST_F(MessageBoxes, TheKindChoosesTheDialogPageAndANewBoxReplacesAnOpenOne) {
  const std::pair<int32_t, const char*> cases[] = {{0, "D1"}, {1, "D2"}, {4, "D2"}, {2, "D3"}, {12, "D3"}};
  for (const auto& [kind, page] : cases) {
    ASSERT_EQ(Plain(kind, u"A"), 0);
    EXPECT_EQ(TopName(), page) << kind;
    // The tag marks the page as a box page.
    EXPECT_EQ(Top()->GetUserValue(Top()), TMQ_MBOX_TAG);
    EXPECT_EQ(m_->state.pageCount, 2u) << "one box page over A1 after kind " << kind;
  }
}

TEST_F(MessageBoxes, ButtonsTakeTheirHandlersPicturesAndFocusByKind) {
  ASSERT_EQ(Plain(0, u"A", 1), 0);
  EXPECT_TRUE(Visible(Button(TMQ_MBOX_PLAIN, 1)));
  for (int k = 2; k <= 4; ++k) EXPECT_FALSE(Visible(Button(TMQ_MBOX_PLAIN, k))) << k;
  EXPECT_EQ(Focused(), Button(TMQ_MBOX_PLAIN, 1));

  ASSERT_EQ(Plain(1, u"A", 2), 0);
  TmqUiHandle second = Button(TMQ_MBOX_PLAIN, 2);
  // With two buttons each has its own picture, and the focused and pressed looks follow the normal
  // one by 1 and 2: 57180, 57181, 57182.
  EXPECT_EQ(PictureOf(Button(TMQ_MBOX_PLAIN, 1)), 57170u);
  EXPECT_EQ(PictureOf(second), 57180u);
  TmqImageRef focused{}, pressed{};
  reinterpret_cast<TmqButtonOps*>(second)->focusImage.get(second, &focused);
  reinterpret_cast<TmqButtonOps*>(second)->pressedImage.get(second, &pressed);
  EXPECT_EQ(focused.picture, 57181u);
  EXPECT_EQ(pressed.picture, 57182u);
  EXPECT_FALSE(Visible(Button(TMQ_MBOX_PLAIN, 3)));
  EXPECT_EQ(Focused(), second);
  // A tap on button 2 through the page's input runs the second handler with
  // the button's number less one; the hidden timed dialog on the same page,
  // whose buttons lie under it, takes nothing.
  const TmqUiRect b = Bounds(second);
  // Opening the box logged an activation, and the log must hold nothing but the tap.
  g_log.clear();
  // Button 2 starts at (25, 60), so the tap lands at (30, 65), within both dialogs' second button.
  Tap(static_cast<int16_t>(b.x + 5), static_cast<int16_t>(b.y + 5));
  EXPECT_EQ(g_log, (std::vector<std::string>{"second 1"}));
}

TEST_F(MessageBoxes, TheMessageBoxHookGetsTheDialogAndGivesTheResult) {
  static TmqUiHandle seen = nullptr;
  services_.pluginHook = [](int32_t n) -> void* {
    if (n != TMQ_HOOK_MESSAGE_BOX) return nullptr;
    return reinterpret_cast<void*>(+[](TmqUiHandle d) {
      seen = d;
      return 42;
    });
  };
  // The hook was added after the fixture's own Install, so it is installed again.
  Install();
  // The hook's return value comes back as the result of the box itself.
  EXPECT_EQ(Plain(2, u"A"), 42);
  EXPECT_EQ(seen, Dialog(TMQ_MBOX_PLAIN));
  // Without the dialog the box ends after opening the page.
  EXPECT_EQ(tmq_ui_ShowMessageBox(16, 0, 0, nullptr, u"A", 0, nullptr, nullptr, nullptr, nullptr), 42);
}

TEST_F(MessageBoxes, ATimedBoxCountsDownOnItsButtonAndPressesItWhenTimeRunsOut) {
  // A timed box returns the outcome of starting its timer, so anything but 0 means that the
  // countdown runs.
  EXPECT_NE(Timed(7, 10000, 2), 0) << "the timer was started";
  EXPECT_EQ(TopName(), "D21");
  // "否(10)" on the focused button, "是" alone on the other.
  EXPECT_EQ(TextOf(Button(TMQ_MBOX_TIMED, 2)), u"\u5426(10)");
  EXPECT_EQ(TextOf(Button(TMQ_MBOX_TIMED, 1)), u"\u662F");
  TmqImageRef focused{};
  TmqUiHandle two = Button(TMQ_MBOX_TIMED, 2);
  reinterpret_cast<TmqButtonOps*>(two)->focusImage.get(two, &focused);
  EXPECT_EQ(focused.picture, 64920u);
  Elapse(1000);
  EXPECT_EQ(TextOf(Button(TMQ_MBOX_TIMED, 2)), u"\u5426(9)");
  Elapse(8000);
  EXPECT_EQ(TextOf(Button(TMQ_MBOX_TIMED, 2)), u"\u5426(1)");
  // The log may hold the activation of the page but no click yet. Searching backwards from
  // position 0 tests whether the entry begins with the word.
  EXPECT_TRUE(g_log.empty() || g_log.back().rfind("activate", 0) == 0);
  Elapse(1000);
  EXPECT_EQ(g_log.back(), "second 1") << "the tenth tick presses button 2";
  g_log.clear();
  Elapse(3000);
  EXPECT_TRUE(g_log.empty()) << "the timer stopped";
  // The kind goes back to 0 when the countdown ends, which is how the state shows that no timed
  // box is active.
  EXPECT_EQ(tmq_ui_TimedBoxState()->kind, 0);
}

// Kind 4 keeps its seconds apart from the button captions. The label starts at (5) for 5000 ms and
// reads (3) after two ticks.
TEST_F(MessageBoxes, OtherTimedKindsCountDownInTheThirdLabel) {
  ASSERT_NE(Timed(4, 5000, 1), 0);
  EXPECT_EQ(TopName(), "D2");
  TmqUiHandle d = Dialog(TMQ_MBOX_TIMED);
  TmqUiHandle label = reinterpret_cast<TmqDialogBoxOps*>(d)->GetThirdLabel(d);
  EXPECT_EQ(TextOf(label), u"(5)");
  EXPECT_EQ(PictureOf(Button(TMQ_MBOX_TIMED, 1)), 57090u);
  EXPECT_EQ(tmq_ui_TimedBoxState()->marker, 1);
  Elapse(2000);
  EXPECT_EQ(TextOf(label), u"(3)");
  EXPECT_FALSE(Visible(Button(TMQ_MBOX_TIMED, 3)));
}

TEST_F(MessageBoxes, ATimedBoxWithoutTimeRunsTheFocusedHandlerAtOnceAndStartsNoTimer) {
  // The handler runs inside the call, and its own result, 8, is returned in place of a timer's.
  EXPECT_EQ(Timed(1, 0, 0), 8) << "focus 0 is button 2";
  EXPECT_EQ(g_log.back(), "second 1");
  g_log.clear();
  Elapse(3000);
  EXPECT_TRUE(g_log.empty());
}

// The tick looks at the top page before it counts. The wait of 6000 ms goes beyond the 5000 ms
// timeout, so a countdown that was still running would have pressed the button by then.
TEST_F(MessageBoxes, ATickThatFindsAnotherPageOnTopStopsWithoutPressing) {
  ASSERT_NE(Timed(0, 5000, 1), 0);
  ASSERT_NE(tmq_ui_OpenPage(m_, &g_a1), nullptr);
  ASSERT_EQ(TopName(), "A1");
  g_log.clear();
  Elapse(6000);
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(tmq_ui_TimedBoxState()->kind, 0);
}

// Both boxes use page D1, so the name of the top page can't tell them apart. The countdown has to
// notice that the timed dialog is no longer shown. The wait is again longer than the timeout, 4000
// against 3000.
TEST_F(MessageBoxes, APlainBoxOverATimedBoxOfTheSamePageEndsTheCountdownWithoutPressingItsButtons) {
  ASSERT_NE(Timed(0, 3000, 1), 0);
  ASSERT_EQ(Plain(0, u"A", 1), 0);
  ASSERT_EQ(TopName(), "D1");
  g_log.clear();
  Elapse(4000);
  EXPECT_TRUE(g_log.empty()) << "the plain box's page shows no timed dialog";
}

TEST_F(MessageBoxes, ReplanningAroundClosuresShowsABoxOrTheRouteOverview) {
  static int tells = 0;
  static int32_t answer = 0;
  tells = 0;
  // Answers only the expected kind and flag. Any other request gets -1, so a changed argument
  // can't pass for one of the two planned answers.
  services_.planRoute = [](int32_t kind, int32_t flag, int32_t) { return kind == 8 && flag == 1 ? answer : -1; };
  // Only string 146 gives the expected text, so a box that loaded another one would show a
  // question mark.
  services_.loadString = [](int32_t n) -> const char16_t* { return n == 146 ? u"Shut" : u"?"; };
  services_.tellClosureNotAvoidable = [] { ++tells; };
  services_.onClosureBoxOk = Clicked;
  Install();
  // An answer of 5 leads to the box and one call of the notice, while 126 below opens the route
  // overview. The function returns 0 either way, so the top page is what tells the outcomes apart.
  answer = 5;
  EXPECT_EQ(tmq_ui_ReplanAvoidingClosures(), 0);
  EXPECT_EQ(TopName(), "D1");
  EXPECT_EQ(TextOf(Named("lblToolTip3")), u"Shut");
  EXPECT_EQ(tells, 1);
  answer = 126;
  EXPECT_EQ(tmq_ui_ReplanAvoidingClosures(), 0);
  EXPECT_EQ(TopName(), "B04") << "route-overview mode 0";
  // The mode is read when the overview is asked for, so the same call now leads to A1.
  settings_[shared_set::kRouteOverviewMode] = 1;
  EXPECT_EQ(tmq_ui_ShowRouteOverview(), 0);
  EXPECT_EQ(TopName(), "A1") << "mode 1 returns to the home page";
}

}  // namespace
