// The input core on a real page of a written package: keys tapped on the
// on-screen keyboard reach the typed text and both edit boxes, and the
// keyword box's change hook schedules the search run.
#include "hmi/input/input_page.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "hmi/input/history_dropdown.h"
#include "hmi/input/input_services.h"
#include "hmi/input/input_state.h"
#include "hmi/input/keyboard_widgets.h"
#include "hmi/input/keyword_history.h"
#include "hmi/pages/search_pages/search_pages.h"
#include "hmi/params/param_files.h"
#include "hmi/routes/route_services.h"
#include "ui/controls/control_classes.h"
#include "ui/shared/page_access.h"
#include "ui/shared_fixture.h"
#include "util/zcode.h"

namespace {

using namespace hmi_input;

// S9's only drop-down is the handwriting box's (rows 6 to 10).
constexpr const char* kPackage = R"(
package
size 100 80
layout S1
page 2001 S1 100 80
layer 2013023 layKeysA 0 0 100 10 user 2013023
control button 0 btnKeyA 0 0 10 10
control button 0 btnKeyB 10 0 10 10
control button 0 btnEmptyKeyWords1 50 0 10 10
control edit 0 edtSearchKeyWords 0 70 50 10
  colours 16777215 0 0 0
control edit 0 edtHWKeyWords 50 70 50 10
control button 0 btnSKWArrow1 90 70 10 10
layer 0 DropDownMenu 0 10 50 50
control button 0 btnHistorys1 0 10 50 10
control label 0 lblHistorys1 60 10 30 10
control button 0 btnHistorys2 0 20 50 10
control label 0 lblHistorys2 60 20 30 10
control button 0 btnHistorys3 0 30 50 10
control label 0 lblHistorys3 60 30 30 10
control button 0 btnHistorys4 0 40 50 10
control label 0 lblHistorys4 60 40 30 10
control button 0 btnHistorys5 0 50 50 10
control label 0 lblHistorys5 60 50 30 10
layout S9
page 2002 S9 100 80
layer 0 layBoxes 0 60 100 20
control edit 0 edtSearchKeyWords 0 70 50 10
control edit 0 edtHWKeyWords 50 70 50 10
layer 0 HWDropDownMenu 0 10 50 30
control button 0 btnHistorys6 0 10 50 10
control label 0 lblHistorys6 60 10 30 10
control button 0 btnHistorys7 0 20 50 10
control label 0 lblHistorys7 60 20 30 10
control button 0 btnHistorys8 0 30 50 10
control label 0 lblHistorys8 60 30 30 10
control button 0 btnHistorys9 0 40 50 10
control label 0 lblHistorys9 60 40 30 10
control button 0 btnHistorys10 0 50 50 10
control label 0 lblHistorys10 60 50 30 10
)";

// The tapped widget's user value is the key id, so this one handler serves the letter keys, the
// erase key and the history rows alike.
int32_t PageHandler(TmqUiHandle w) { return tmq_ui_HandleKeyboardKey(static_cast<int32_t>(w->GetUserValue(w))); }

constexpr char kS1[] = "S1.lay";
TmqPageDescriptor Page() {
  TmqPageDescriptor d{};
  d.GetLayoutName = [] { return kS1; };
  // The change hook goes on last, after the boxes are set up and the text is cleared, so the hook
  // attached here does not see the clearing. A layout without the keyword box just goes without
  // the hook.
  d.OnInit = [](TmqUiHandle p) {
    tmq_ui_BindKeyboard(p, PageHandler);
    tmq_hmi_InitInputBoxes();
    tmq_hmi_ClearInputText();
    tmq_hmi_SetInputMaxLength(8);
    TmqUiHandle box = shared_ui::WidgetById(kInputBoxId);
    if (box != nullptr) reinterpret_cast<TmqEditBoxOps*>(box)->SetChangeHandler(box, tmq_hmi_KeywordBoxChanged);
  };
  return d;
}

// GetText takes the size in bytes: 32 units make 64. The buffer starts zeroed, so a null handle
// gives an empty string instead of a crash.
std::u16string BoxText(TmqUiHandle box) {
  char16_t buf[32] = {};
  if (box != nullptr) reinterpret_cast<TmqEditBoxOps*>(box)->text.GetText(box, buf, sizeof buf);
  return buf;
}
std::u16string LabelText(TmqUiHandle label) {
  char16_t buf[32] = {};
  if (label != nullptr) reinterpret_cast<TmqLabelOps*>(label)->text.GetText(label, buf, sizeof buf);
  return buf;
}
// Records a keyword as if it had been searched. The zero fill comes first because the copy writes
// no terminator: without it a short keyword would keep the tail of a longer one before it. The
// keyword must fit the array, as the copy does not check.
void Record(const std::u16string& keyword) {
  TmqInputState& in = tmq_hmi_Input();
  std::fill(std::begin(in.historyKeyword), std::end(in.historyKeyword), 0);
  std::copy(keyword.begin(), keyword.end(), in.historyKeyword);
  tmq_hmi_RecordKeyword();
}

// Lives outside the fixture so that the captureless lambda in SetUp can count in it. SetUp sets it
// back to zero, so counts do not carry over between tests.
int g_timerStarts = 0;

class InputPage : public uitest::SharedFixture {
 protected:
  // The order matters. The stored history and the input state are emptied first, then the real
  // services are installed, and the test's own go in after them, since installing also sets
  // searchDelayMs. The page opens last because its OnInit already works with all of this.
  void SetUp() override {
    SharedFixture::SetUp();
    LoadPackage(kPackage);
    tmq_hmi_ResetInputServices();
    std::memset(tmq_hmi_Params().queryHistory, 0, sizeof tmq_hmi_Params().queryHistory);
    tmq_hmi_ResetInputState();
    tmq_hmi_InstallInputPageServices();
    TmqInputServices& s = tmq_hmi_InputServices();
    // Recording a keyword in a test must not reach a save service.
    s.saveHistory = nullptr;
    s.searchDelayMs = [] { return uint16_t{500}; };
    g_timerStarts = 0;
    // Counts the start and drops the callback, so no delayed search runs during a test.
    s.startSearchTimer = [](uint32_t, void (*)()) { ++g_timerStarts; };
    services_.setInputText = tmq_hmi_SetInputText;
    Install();
    const TmqPageDescriptor d = Page();
    ASSERT_NE(tmq_ui_OpenPage(m_, &d), nullptr);
  }
  // Puts S9 on top of S1. An ASSERT in a helper returns from the helper alone, so a caller that
  // depends on the page has to check for itself which one is on top.
  void OpenHandwritingOnlyPage() {
    TmqPageDescriptor d{};
    d.GetLayoutName = [] { return "S9.lay"; };
    d.OnInit = [](TmqUiHandle) { tmq_hmi_InitInputBoxes(); };
    ASSERT_NE(tmq_ui_OpenPage(m_, &d), nullptr);
  }
  // Takes the test's lambdas out of the shared services and empties the state before the base
  // fixture goes down, so that nothing set here leaks into the next test.
  void TearDown() override {
    tmq_hmi_ResetInputServices();
    tmq_hmi_ResetInputState();
    SharedFixture::TearDown();
  }
};

TEST_F(InputPage, TappedKeysFillTheKeywordBoxAndScheduleTheSearch) {
  tmq_hmi_Input().searchKind = 1;
  TapWidget(Named("btnKeyA"));
  TapWidget(Named("btnKeyB"));
  TapWidget(Named("btnKeyA"));
  EXPECT_EQ(std::u16string(tmq_hmi_Input().text), u"ABA");
  EXPECT_EQ(BoxText(Named("edtSearchKeyWords")), u"ABA");
  // Three taps, two starts: "A" is too short to schedule anything, then "AB" and "ABA" start the
  // timer once each. The count is checked before the erase key, which changes the text again.
  EXPECT_EQ(g_timerStarts, 2) << "two characters and more wait for the delay";
  TapWidget(Named("btnEmptyKeyWords1"));
  EXPECT_EQ(std::u16string(tmq_hmi_Input().text), u"AB");
  EXPECT_EQ(BoxText(Named("edtSearchKeyWords")), u"AB");
  // The scheduled page is kept without the ".lay" ending that the layout name carries.
  EXPECT_STREQ(tmq_hmi_Input().scheduledPage, "S1");
}

// The shell joins the input services before it binds the configuration:
// each value is read from the record bound when it is used.
TEST_F(InputPage, TheConfigurationBoundAfterTheServicesAreJoinedIsTheOneRead) {
  // The record is taken away while the services are installed and put back afterwards. A service
  // that kept the pointer or a value from installation time would fail the reads below.
  uint8_t* const bound = tmq_ui_SharedServices()->config;
  tmq_ui_SharedServices()->config = nullptr;
  tmq_hmi_ResetInputServices();
  tmq_hmi_InstallInputPageServices();
  tmq_ui_SharedServices()->config = bound;
  // Each row gives a byte offset in the configuration record, the value to store there and the
  // service that should return it. The one-byte settings are widened so that all readers share one
  // signature.
  const struct {
    int offset;
    uint16_t value;
    uint16_t (*read)();
  } cases[] = {
      {222, 530, [] { return ConfigValue(tmq_hmi_InputServices().cursorBlinkMs); }},
      {468, 750, [] { return ConfigValue(tmq_hmi_InputServices().searchDelayMs); }},
      {477, 1, [] { return uint16_t{ConfigValue(tmq_hmi_InputServices().quickMark)}; }},
      {1271, 1, [] { return uint16_t{ConfigValue(tmq_hmi_InputServices().fourSOrdering)}; }},
  };
  for (const auto& c : cases) {
    // Zero before the write and the new value after it, with no reinstall in between, shows that
    // the service reads the record at every call.
    EXPECT_EQ(c.read(), 0) << c.offset;
    // The value decides the width: 530 and 750 need two bytes and are copied in the machine's byte
    // order, while a 1 is stored as a single byte so that its neighbour stays untouched.
    if (c.value > 0xFF)
      std::memcpy(&config_[c.offset], &c.value, sizeof c.value);
    else
      config_[c.offset] = static_cast<uint8_t>(c.value);
    EXPECT_EQ(c.read(), c.value) << c.offset;
  }
}

TEST_F(InputPage, ThePageOnTopSelectsItsHistory) {
  // The call names no page, so the list has to come from the one on top, which SetUp left as S1.
  tmq_hmi_SelectHistoryList();
  ASSERT_NE(tmq_hmi_Input().currentHistory, nullptr);
  EXPECT_EQ(tmq_hmi_FindHistoryEntry("S1.lay"), 0);
}

TEST_F(InputPage, TheDropDownShowsTheHistoryAndPicksARow) {
  tmq_hmi_Input().searchKind = 1;
  // Recorded oldest first, while the rows show the newest first: 沙田 lands in row 1 and 大围 in row
  // 3. Three keywords leave rows 4 and 5 hidden.
  for (auto k : {u"大围", u"火炭", u"沙田"}) Record(k);
  // Hidden beforehand, so that the visibility checked below is the work of the toggle.
  shared_ui::Show(LayerNamed("DropDownMenu"), false);
  tmq_hmi_ToggleHistoryPopup(0);
  EXPECT_TRUE(Visible(LayerNamed("DropDownMenu")));
  EXPECT_EQ(tmq_hmi_Input().dropDownOpen, 1);
  EXPECT_EQ(PictureOf(Named("btnSKWArrow1")), kArrowOpenPicture);
  const std::u16string rows[] = {u"沙田", u"火炭", u"大围"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(LabelText(Named(("lblHistorys" + std::to_string(k + 1)).c_str())), rows[k]);
    EXPECT_TRUE(Visible(Named(("btnHistorys" + std::to_string(k + 1)).c_str())));
  }
  EXPECT_FALSE(Visible(Named("btnHistorys4")));
  EXPECT_FALSE(Visible(Named("btnHistorys5")));

  TapWidget(Named("btnHistorys3"));
  EXPECT_EQ(std::u16string(tmq_hmi_Input().text), u"大围");
  EXPECT_EQ(BoxText(Named("edtSearchKeyWords")), u"大围");
  EXPECT_FALSE(Visible(LayerNamed("DropDownMenu"))) << "picking closes the drop-down";
  EXPECT_EQ(tmq_hmi_Input().dropDownOpen, 0);
  EXPECT_EQ(PictureOf(Named("btnSKWArrow1")), kArrowClosedPicture);
  EXPECT_EQ(g_timerStarts, 0) << "a picked keyword is searched at once";
}

// The filter returns 1 for an event it swallows and 0 for one it lets through. With one keyword
// recorded, row 1 (y 10 to 19) is shown and row 2 (y 20 to 29) is hidden, so y 15 passes and y 25
// counts as outside although a button is laid out there.
TEST_F(InputPage, APressOutsideTheDropDownIsSwallowedAndItsReleaseClosesIt) {
  Record(u"沙田");
  shared_ui::Show(LayerNamed("DropDownMenu"), false);
  tmq_hmi_ToggleHistoryPopup(0);
  ASSERT_EQ(tmq_hmi_Input().dropDownOpen, 1);
  TmqUiEvent e{};
  e.kind = TMQ_UI_EV_TOUCH;
  e.state = TMQ_UI_TOUCH_PRESS;
  e.x = 25;  // on the first row
  e.y = 15;
  EXPECT_EQ(tmq_hmi_FilterPopupInput(&e), 0) << "a shown row passes";
  e.y = 25;  // on the second row, which is hidden
  EXPECT_EQ(tmq_hmi_FilterPopupInput(&e), 1);
  EXPECT_TRUE(Visible(LayerNamed("DropDownMenu"))) << "the press leaves it open";
  e.state = TMQ_UI_TOUCH_RELEASE;
  EXPECT_EQ(tmq_hmi_FilterPopupInput(&e), 1);
  EXPECT_FALSE(Visible(LayerNamed("DropDownMenu")));
  EXPECT_EQ(tmq_hmi_Input().dropDownOpen, 0);
  EXPECT_EQ(tmq_hmi_FilterPopupInput(&e), 0) << "closed: every event passes";
}

TEST_F(InputPage, AnEmptyHistoryShowsOneDisabledRow) {
  shared_ui::Show(LayerNamed("DropDownMenu"), false);
  tmq_hmi_ToggleHistoryPopup(0);
  EXPECT_TRUE(Visible(Named("btnHistorys1")));
  EXPECT_FALSE(Enabled(Named("btnHistorys1")));
  EXPECT_EQ(LabelText(Named("lblHistorys1")), u"");
  EXPECT_FALSE(Visible(Named("btnHistorys2")));
}

TEST_F(InputPage, TheOtherBoxsDropDownGetsItsOwnRows) {
  OpenHandwritingOnlyPage();
  // Checked again here because a failed ASSERT inside the helper would not stop this test.
  ASSERT_EQ(TopName(), "S9");
  Record(u"万佛寺");
  shared_ui::Show(LayerNamed("HWDropDownMenu"), false);
  tmq_hmi_ToggleHistoryPopup(0);  // the keyboard box's arrow on a page without its drop-down
  EXPECT_TRUE(Visible(LayerNamed("HWDropDownMenu")));
  // This box's rows are numbered from 6, so the newest keyword stands in row 6 and not in row 1.
  EXPECT_EQ(LabelText(Named("lblHistorys6")), u"万佛寺");
  EXPECT_TRUE(Enabled(Named("btnHistorys6")));
}

}  // namespace

namespace {

// The keyword box draws the typed text itself: each character 3 pixels after
// the last (24-pixel font when the layout gives none: "A" 12 wide), the cursor
// picture in the gap before the cursor's character while a keyboard is shown,
// and the hint when the text is empty.
TEST_F(InputPage, TheKeywordBoxDrawsTheTypedTextItsCursorAndTheHint) {
  using uitest::g_drawn;
  uitest::g_pictures[53170] = {2, 24, 0xFFFFFF, false};
  TmqUiHandle box = Named("edtSearchKeyWords");
  ASSERT_NE(box, nullptr);
  TmqInputState& in = tmq_hmi_Input();
  // Three units for two letters: the third is the terminator.
  std::copy_n(u"AB", 3, in.text);
  // The cursor stands before the character with this index. "A" starts at 3 and is 12 wide, so the
  // gap begins at 15 and "B" follows at 18.
  in.cursor = 1;
  in.cursorShown = 1;
  // Both the pixels and the log of drawn pictures outlive a Draw, so both are emptied before the
  // next one is measured.
  Clear();
  g_drawn.clear();
  ASSERT_EQ(tmq_ui_Ops(box)->Draw(box), 1);
  EXPECT_EQ(Columns(75, 0, 49), std::make_pair(3, 29)) << "A at 3..14, the cursor at 15, B at 18..29";
  // The cursor picture is 2 wide and covers columns 15 and 16. Column 17 stays free before "B", so
  // the two columns cannot both be painted.
  EXPECT_FALSE(Pixel(16, 75) != 0 && Pixel(17, 75) != 0) << "the gap of the cursor";
  ASSERT_EQ(g_drawn.size(), 1u);
  EXPECT_EQ(g_drawn[0], "53170@15,70");
  // No keyboard shown: no cursor.
  shared_ui::ShowLayerId(2013023, false);
  Clear();
  g_drawn.clear();
  tmq_ui_Ops(box)->Draw(box);
  // The test leaves cursorShown at 1, so it is the hidden keyboard layer that suppresses the
  // cursor. The letters keep their columns, as the gap is there with or without it.
  EXPECT_TRUE(g_drawn.empty());
  EXPECT_EQ(Columns(75, 0, 49), std::make_pair(3, 29));
  // Empty: the page's hint ("请输入首字母") fitted into the box.
  in.text[0] = 0;
  Clear();
  tmq_ui_Ops(box)->Draw(box);
  // Columns gives -1 when nothing is painted in that row.
  EXPECT_NE(Columns(75, 0, 49).first, -1);
}

// In a box taller than its font the typed text and its cursor stand in the
// middle, in the rows of the hint, not at the top (where they were cut).
TEST_F(InputPage, TheTypedTextStandsInTheRowsOfTheHint) {
  using uitest::g_drawn;
  uitest::g_pictures[53170] = {2, 24, 0xFFFFFF, false};
  TmqUiHandle box = Named("edtSearchKeyWords");
  ASSERT_NE(box, nullptr);
  const TmqUiRect tall{0, 20, 50, 44};  // rows 20..63
  box->SetBounds(box, &tall);
  // Finds the first and last painted row of the page. The first hit sets both ends and later hits
  // move the last one: for rows 29 to 52, y 29 sets both and 30 to 52 carry last along. Nothing
  // painted gives -1, -1.
  auto rows = [&] {
    int32_t first = -1, last = -1;
    for (int32_t y = 0; y < 80; ++y)
      if (Columns(y, 0, 49).first != -1) (first < 0 ? first : last) = y, last = y;
    return std::make_pair(first, last);
  };
  TmqInputState& in = tmq_hmi_Input();
  in.text[0] = 0;
  Clear();
  tmq_ui_Ops(box)->Draw(box);
  const auto hint = rows();
  // Without this, two blank drawings would compare equal below.
  ASSERT_NE(hint.first, -1);
  std::copy_n(u"AB", 3, in.text);
  in.cursor = 2;
  in.cursorShown = 1;
  Clear();
  g_drawn.clear();
  tmq_ui_Ops(box)->Draw(box);
  EXPECT_EQ(rows(), hint) << "the text's rows, the hint's " << hint.first << ".." << hint.second;
  // 24 rows of font in a box of 44: 9 rows stay free above and 11 below.
  EXPECT_EQ(rows(), std::make_pair(29, 52));
  ASSERT_EQ(g_drawn.size(), 1u);
  // The cursor is past the last letter here: 3 + 12 + 3 + 12 = 30, on the first row of the text.
  EXPECT_EQ(g_drawn[0], "53170@30,29");
}

}  // namespace

// The search pages' services of the shared key dispatcher: its history
// arrow and the handwriting keyboard's OK key reach the keyword history.
class InputPageSlots : public InputPage {
 protected:
  void SetUp() override {
    InputPage::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so joining the slots without an
    // open page has to be prevented here.
    if (HasFatalFailure()) return;
    tmq_hmi_InstallKeyboardWidgets();
    tmq_hmi_JoinSearchSlots();
  }
};

TEST_F(InputPageSlots, TheHistoryArrowOpensTheKeywordsOfThePage) {
  tmq_hmi_Input().searchKind = 1;
  for (auto k : {u"火炭", u"沙田"}) Record(k);
  shared_ui::Show(LayerNamed("DropDownMenu"), false);
  // The key id goes straight to the dispatcher, without a tap, so this covers the joined slot and
  // not the button.
  EXPECT_EQ(tmq_ui_HandleKeyboardKey(static_cast<int32_t>(kHistoryArrow1Id)), 0);
  EXPECT_TRUE(Visible(LayerNamed("DropDownMenu")));
  EXPECT_EQ(LabelText(Named("lblHistorys1")), u"沙田");
  EXPECT_EQ(LabelText(Named("lblHistorys2")), u"火炭");
  // The arrow again closes it.
  EXPECT_EQ(tmq_ui_HandleKeyboardKey(static_cast<int32_t>(kHistoryArrow1Id)), 0);
  EXPECT_FALSE(Visible(LayerNamed("DropDownMenu")));
}

// The route commands take the point of the location code typed last on the
// code keyboard only while that keyboard was the last input page and the
// code decodes.
TEST_F(InputPageSlots, TheTypedLocationCodeGivesItsPoint) {
  const auto typed_point = tmq_hmi_RouteServices().typedCodePoint;
  ASSERT_NE(typed_point, nullptr);
  char code[10] = {};
  tmq_zcode_FromPlace(410560000, 80420000, code);  // in Sha Tin
  int32_t want_x = 0, want_y = 0;
  // The expected point is decoded from the code rather than taken from the numbers above, so
  // rounding in the code does not matter.
  ASSERT_EQ(tmq_zcode_ToPlace(code, &want_x, &want_y), 0);
  TmqInputState& in = tmq_hmi_Input();
  std::fill(std::begin(in.historyKeyword), std::end(in.historyKeyword), 0);
  // The nine characters of the code are widened one by one; the zero fill before supplies the end
  // of the string.
  for (int i = 0; i < 9; ++i) in.historyKeyword[i] = static_cast<char16_t>(code[i]);
  TmqSearchHandover& h = tmq_hmi_SearchHandover();
  struct Case {
    const char* opener;
    const char16_t* keyword;
    // A null keyword keeps the code already in the state. The last case has nine characters, as
    // many as a real code, so it is turned down for its content and not for its length.
    int want;
  } cases[] = {
      {tmq_hmi_K2_GetPageName(), nullptr, 1},  // the keyboard showed the code
      {"S1.lay", nullptr, 0},                  // another page opened the map since
      {tmq_hmi_K2_GetPageName(), u"12", 0},    // no whole code
      {tmq_hmi_K2_GetPageName(), u"沙田公園沙田公園沙", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opener);
    tmq_hmi_PageTag(c.opener, h.openerTag);
    char16_t saved[hmi_input::kTextUnits];
    // The code is saved and put back around each case, because the cases that bring their own
    // keyword overwrite it.
    std::copy(std::begin(in.historyKeyword), std::end(in.historyKeyword), saved);
    if (c.keyword != nullptr) {
      std::fill(std::begin(in.historyKeyword), std::end(in.historyKeyword), 0);
      std::copy_n(c.keyword, std::char_traits<char16_t>::length(c.keyword), in.historyKeyword);
    }
    int32_t x = 0, y = 0;
    EXPECT_EQ(typed_point(&x, &y), c.want);
    if (c.want == 1) {
      EXPECT_EQ(x, want_x);
      EXPECT_EQ(y, want_y);
    }
    std::copy(std::begin(saved), std::end(saved), in.historyKeyword);
  }
}

TEST_F(InputPageSlots, TheHandwritingOkKeyRecordsTheWrittenText) {
  tmq_hmi_Input().searchKind = 1;
  Record(u"大围");
  TmqInputState& in = tmq_hmi_Input();
  std::fill(std::begin(in.text), std::end(in.text), 0);
  // The text is written straight into the state, without a terminator of its own, so the fill
  // before it is needed. Sharing it comes before the OK key, which then records it.
  std::copy_n(u"火炭", 2, in.text);
  tmq_hmi_ShareRecognisedText();
  constexpr int32_t kHandwritingOk = 2012265;
  EXPECT_EQ(tmq_ui_HandleKeyboardKey(kHandwritingOk), 0);
  char16_t first[hmi_history::kKeywordUnits + 1] = {};
  // The return value is the keyword's length, 2 for 火炭, and item 0 is the newest.
  ASSERT_EQ(tmq_hmi_GetHistoryItem(0, first), 2);
  EXPECT_EQ(std::u16string(first), u"火炭");
  char16_t second[hmi_history::kKeywordUnits + 1] = {};
  tmq_hmi_GetHistoryItem(1, second);
  EXPECT_EQ(std::u16string(second), u"大围") << "the older keyword moves down";
  // A one-character text is no keyword of the history.
  std::fill(std::begin(in.text), std::end(in.text), 0);
  in.text[0] = u'田';
  tmq_hmi_ShareRecognisedText();
  tmq_ui_HandleKeyboardKey(kHandwritingOk);
  // Still the two keywords from before: the single 田 was neither added nor put in place of
  // another.
  EXPECT_EQ(tmq_hmi_GetHistoryCount(), 2);
}
