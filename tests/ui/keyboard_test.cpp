// The on-screen keyboard: keys bound by layout and entering their characters
// when tapped through the page's input, deletion by input method, the
// selectors bound by input method, the keyboard layers shown and hidden, and
// the sort and input-method selectors with the key focus.
#include <string>
#include <vector>

#include "shared_fixture.h"
#include "ui/controls/control_classes.h"

namespace {

using uitest::SharedFixture;

// Keys 10 x 10 in a row per layer; the selectors' widgets below them, the
// input-method radios in group 1, the sort radios in group 2.
constexpr const char* kPackage = R"(
package
size 100 80
layout S1
page 2001 S1 100 80
layer 2013023 layKeysA 0 0 100 10 user 2013023
control button 0 btnKeyA 0 0 10 10
control button 0 btnKeyPlus 10 0 10 10
control button 0 btnKeyAnd 20 0 10 10
control button 0 btnKey0 30 0 10 10
control button 0 btnKeyBlank3 40 0 10 10
control button 0 btnEmptyKeyWords1 50 0 10 10
control button 0 btnSearchKeyWords 60 0 10 10
control button 0 btnShowKeyBoard 70 0 10 10
control button 0 btnHideKeyBoard1 80 0 10 10
layer 2013024 layKeysB 0 10 100 10 user 2013024
control button 0 btnKeyA1 0 10 10 10
control button 0 btnKeyBlank4 10 10 10 10
layer 0 BSelector 0 20 100 10
control radio 0 rbIM123 0 20 10 10
  group 1
control radio 0 rbIMStokes 10 20 10 10
  group 1
control radio 0 rbIMPinYin 20 20 10 10
  group 1
control radio 0 rbMHandWriting 30 20 10 10
  group 1
control image 0 imgBGKBSelector 40 20 10 10
layer 0 BSelector1 0 30 100 10
control radio 0 rbIM1231 0 30 10 10
  group 1
layer 0 SortSelector 0 40 100 10
control radio 0 rbSSSuggested 0 40 10 10
  group 2
control radio 0 rbSSDistance 10 40 10 10
  group 2
layer 0 SortSelector2 0 50 100 10
control radio 0 rbSSSuggested2 0 50 10 10
  group 2
layer 0 layButtons 0 60 100 20
control button 0 btnSuggestedSort 0 60 10 10
control button 0 btnIM123 10 60 10 10
control button 0 btnSuggestedSort2 20 60 10 10
control button 0 btnIM1232 30 60 10 10
control button 0 btnSuggestedSort3 40 60 10 10
control button 0 btnIM1233 50 60 10 10
control button 0 btnHideKeyBoard3 60 60 10 10
control button 0 btnEmptyKeyWords4 70 60 10 10
control edit 0 edtSearchKeyWords 0 70 50 10
layer 2013025 layDigits 0 0 10 10 user 2013025
layer 2013026 layStrokes 0 0 10 10 user 2013026
layer 2013027 layHandwriting 0 0 10 10 user 2013027
)";

// The fake services write here what they were asked to do, in call order. SetUp replaces it, so no
// test sees the entries of another.
struct Record {
  std::vector<uint32_t> codes;
  std::vector<std::string> calls;
};
Record g_rec;

// The handle itself is cast to the toggle button's table of operations, so w must be a widget of
// that kind. The tests pass the selectors' radios.
int32_t Checked(TmqUiHandle w) { return reinterpret_cast<TmqToggleButtonOps*>(w)->GetChecked(w); }

// One handler serves all the bound keys: binding stores the key id in the widget's user value, and
// the handler passes it on.
int32_t PageHandler(TmqUiHandle w) { return tmq_ui_HandleKeyboardKey(static_cast<int32_t>(w->GetUserValue(w))); }

constexpr char kS1[] = "S1.lay";
// The keyboard is bound while the page initialises, so a setting that decides which keys are bound
// has to be in place before the page is opened.
TmqPageDescriptor Page() {
  TmqPageDescriptor d{};
  d.GetLayoutName = [] { return kS1; };
  d.OnInit = [](TmqUiHandle p) { tmq_ui_BindKeyboard(p, PageHandler); };
  return d;
}

class Keyboard : public SharedFixture {
 protected:
  // Nothing is installed yet at the end of SetUp. Open does that, which leaves a test room to add
  // services or change settings and configuration first.
  void SetUp() override {
    SharedFixture::SetUp();
    g_rec = Record{};
    LoadPackage(kPackage);
    keyword_[0] = 0;
    input_.keyword = keyword_;
    // The capacity counts the terminating zero, so a keyword holds at most 31 characters.
    input_.capacity = 32;
    services_.input = &input_;
    services_.setInputText = [](uint32_t code) { g_rec.codes.push_back(code); };
    services_.deleteStroke = [] { g_rec.calls.push_back("delete stroke"); };
    services_.poiResort = [](int32_t order) { g_rec.calls.push_back("resort " + std::to_string(order)); };
    // The two numbers are written without a separator: "icons 11" is a call with 1 and 1.
    services_.setSortIcons = [](int32_t a, int32_t b) {
      g_rec.calls.push_back("icons " + std::to_string(a) + std::to_string(b));
    };
    services_.refreshResultList = [] { g_rec.calls.push_back("list"); };
    services_.markSettings = [](uint32_t) { g_rec.calls.push_back("mark"); };
  }
  void Open() {
    Install();
    const TmqPageDescriptor d = Page();
    ASSERT_NE(tmq_ui_OpenPage(m_, &d), nullptr);
  }

  char16_t keyword_[32] = {};
  TmqSharedInput input_{};
};

TEST_F(Keyboard, TappedKeysEnterTheirCharacters) {
  Open();
  // The delete key reports 0x10000, one more than a 16-bit character can hold, so it cannot be
  // confused with a typed character.
  const std::pair<const char*, uint32_t> cases[] = {
      {"btnKeyA", 'A'}, {"btnKeyPlus", '+'},   {"btnKeyAnd", '&'},
      {"btnKey0", '0'}, {"btnKeyBlank3", ' '}, {"btnEmptyKeyWords1", 0x10000},
  };
  for (const auto& [name, code] : cases) {
    // Clearing before each tap lets the one-element comparison also prove that a tap enters its
    // code exactly once.
    g_rec.codes.clear();
    TapWidget(Named(name));
    EXPECT_EQ(g_rec.codes, std::vector<uint32_t>{code}) << name;
  }
  // In stroke mode the delete key takes the last stroke back.
  settings_[shared_set::kInputMethod] = 2;
  // The keys are not bound again after the method changed, so the same button acting differently
  // shows that the method is read at the tap.
  g_rec.codes.clear();
  TapWidget(Named("btnEmptyKeyWords1"));
  EXPECT_TRUE(g_rec.codes.empty());
  EXPECT_EQ(g_rec.calls, std::vector<std::string>{"delete stroke"});
  // An unknown id answers -1, while a known one answers 0 even if, like the background, it has
  // nothing to enter.
  EXPECT_EQ(tmq_ui_HandleKeyboardKey(2012001), -1) << "not a keyboard id";
  EXPECT_EQ(tmq_ui_HandleKeyboardKey(2012275), 0) << "a selector's background";
}

TEST_F(Keyboard, TheSecondLayoutBindsItsOwnLettersAndShowsItsLayer) {
  // Set before Open, because the binding done during initialisation picks the keys by this layout.
  settings_[shared_set::kKeyboardLayout] = 1;
  Open();
  EXPECT_EQ(Named("btnKeyA1")->GetUserValue(Named("btnKeyA1")), 2012165u);
  EXPECT_EQ(Named("btnKeyBlank4")->GetUserValue(Named("btnKeyBlank4")), 2012191u);
  // A key of the layout not in use stays unbound and keeps user value 0.
  EXPECT_EQ(Named("btnKeyA")->GetUserValue(Named("btnKeyA")), 0u);
  tmq_ui_ShowKeyboardLayer();
  EXPECT_TRUE(Visible(LayerById(2013024)));
  EXPECT_FALSE(Visible(LayerById(2013023)));
  TapWidget(Named("btnKeyA1"));
  // btnKeyA1 has another id than btnKeyA in the first layout but enters the same character.
  EXPECT_EQ(g_rec.codes, std::vector<uint32_t>{'A'});
}

TEST_F(Keyboard, SelectorsAreBoundByInputMethod) {
  settings_[shared_set::kInputMethod] = 3;
  Open();
  // The id must exist at this point, or its absence after the selectors are bound would prove
  // nothing.
  ASSERT_NE(ById(2012220), nullptr) << "the keyboard bound the delete key";
  tmq_ui_BindInputSelectors();
  // The package gives these layers no id. They can be found by 2013021 and 2013022 only after the
  // binding has assigned them.
  EXPECT_EQ(LayerById(2013021), LayerNamed("BSelector1"));
  EXPECT_EQ(LayerById(2013022), LayerNamed("SortSelector2"));
  EXPECT_FALSE(Visible(LayerNamed("BSelector1")));
  EXPECT_EQ(ById(2012220), nullptr) << "handwriting has no delete key of its own";
  EXPECT_EQ(ById(2012278), Named("btnIM1233"));
  EXPECT_EQ(ById(2012271), Named("rbIM1231"));
  EXPECT_EQ(tmq_ui_Ops(Named("btnIM1233"))->GetClickHandler(Named("btnIM1233")), PageHandler);
  // Pinyin with layout 0 binds the second set of names; its radio is checked.
  settings_[shared_set::kInputMethod] = 0;
  // Binding again moves the ids to other widgets: 2012278 goes from btnIM1233 to btnIM1232, and
  // 2013021 from BSelector1 back to BSelector.
  tmq_ui_BindInputSelectors();
  EXPECT_EQ(ById(2012278), Named("btnIM1232"));
  EXPECT_EQ(ById(2012220), Named("btnEmptyKeyWords4"));
  EXPECT_EQ(LayerById(2013021), LayerNamed("BSelector"));
  EXPECT_EQ(Checked(ById(2012273)), 1);
  EXPECT_EQ(Checked(ById(2012271)), 0);
}

TEST_F(Keyboard, TheShowAndHideKeysToggleTheKeyboardAndTheKeywordButtonsOnlyShowIt) {
  Open();
  TmqUiHandle letters = LayerById(2013023);
  // The steps run on from each other, starting with the letters shown. 2012279 flips them each
  // time, 2012280 is pressed only while they are shown and hides them, and 2012223 pressed twice
  // leaves them shown.
  struct Step {
    uint32_t key;
    bool shownAfter;
  } steps[] = {{2012279, false}, {2012279, true},  {2012280, false}, {2012223, true},
               {2012223, true},  {2012280, false}, {2012224, true}};
  for (const Step& s : steps) {
    EXPECT_EQ(tmq_ui_HandleKeyboardKey(static_cast<int32_t>(s.key)), 0);
    EXPECT_EQ(Visible(letters), s.shownAfter) << s.key;
  }
  keyword_[0] = u'x';
  keyword_[1] = 0;
  // The last step left the keyboard shown, so it is hidden first. The next key then really shows
  // it and moves the cursor to 1, the length of "x".
  tmq_ui_HandleKeyboardKey(2012280);
  tmq_ui_HandleKeyboardKey(2012279);
  EXPECT_EQ(input_.cursor, 1) << "showing the keyboard puts the cursor at the keyword's end";
}

TEST_F(Keyboard, TheSortOrderInForceIsNotResortedButStillRefreshed) {
  Open();
  // Drops whatever opening the page recorded, so that the lists below hold only the calls of one
  // key.
  g_rec.calls.clear();
  tmq_ui_HandleKeyboardKey(2012268);
  EXPECT_EQ(g_rec.calls, (std::vector<std::string>{"icons 11", "list"}));
  g_rec.calls.clear();
  tmq_ui_HandleKeyboardKey(2012269);
  // A changed order is marked and resorted before the icons and the list are refreshed. The
  // comparison fixes this sequence as well as the calls.
  EXPECT_EQ(g_rec.calls, (std::vector<std::string>{"mark", "resort 1", "icons 11", "list"}));
  EXPECT_EQ(settings_[shared_set::kSortOrder], 1);
  g_rec.calls.clear();
  tmq_ui_HandleKeyboardKey(2012268);
  // Going back to 2012268 asks for order 4. The first press of the same key made no such call, as
  // that order was already in force.
  EXPECT_EQ(g_rec.calls, (std::vector<std::string>{"mark", "resort 4", "icons 11", "list"}));
}

TEST_F(Keyboard, WithKeyFocusTheSortSelectorKeepsTheFocusInsideItWhileShown) {
  config_[shared_cfg::kKeyFocus] = 1;
  Open();
  // The lookups by 2013022, 2012269 and 2013021 below depend on the ids assigned here.
  tmq_ui_BindInputSelectors();
  TmqUiHandle selector = LayerById(2013022);
  ASSERT_NE(selector, nullptr);
  ASSERT_FALSE(Visible(selector));
  // The order changes after the binding, so the radio checked below must have been set when the
  // selector opened.
  settings_[shared_set::kSortOrder] = 1;
  EXPECT_EQ(tmq_ui_HandleKeyboardKey(2012277), 0);
  EXPECT_TRUE(Visible(selector));
  // The page's focus scope is the layer that the key focus may not leave, and null means the whole
  // page.
  EXPECT_EQ(tmq_ui_Page(Top())->focusScope, selector);
  EXPECT_EQ(Checked(ById(2012269)), 1);
  // Closing it lifts the restriction.
  tmq_ui_HandleKeyboardKey(2012277);
  EXPECT_FALSE(Visible(selector));
  EXPECT_EQ(tmq_ui_Page(Top())->focusScope, nullptr);
  // The input-method selector keeps its own.
  tmq_ui_HandleKeyboardKey(2012278);
  EXPECT_EQ(tmq_ui_Page(Top())->focusScope, LayerById(2013021));
}

TEST_F(Keyboard, HandwritingOkTakesTheRecognisedTextWithinTheKeywordBufferAndStartsTheSearch) {
  // Only the length is recorded, which is enough to tell whether the history received the cut text
  // or all 40 characters.
  services_.addKeywordHistory = [](const char16_t* k) {
    g_rec.calls.push_back("history " + std::to_string(std::u16string(k).size()));
  };
  services_.startKeywordSearch = [] { g_rec.calls.push_back("search"); };
  Open();
  // Longer than the 32-character keyword buffer: it is cut and terminated.
  const std::u16string recognised(40, u'x');
  // Only a pointer is stored, so the string has to outlive the key call below.
  input_.recognised = recognised.c_str();
  input_.searchKind = 5;
  input_.searchPending = 1;
  // Shown first, so that finding the layer hidden at the end proves that the key closed it.
  tmq_ui_Ops(LayerById(2013027))->SetVisible(LayerById(2013027), 1);
  g_rec.calls.clear();
  EXPECT_EQ(tmq_ui_HandleKeyboardKey(2012265), 0);
  // Of the 40 characters 31 fit, as the last of the 32 places takes the terminator. The cursor
  // ends behind them, at 31.
  EXPECT_EQ(std::u16string(keyword_), std::u16string(31, u'x'));
  EXPECT_EQ(input_.cursor, 31);
  EXPECT_EQ(g_rec.calls, (std::vector<std::string>{"history 31", "search"}));
  EXPECT_EQ(input_.searchPending, 0);
  EXPECT_FALSE(Visible(LayerById(2013027)));
}

}  // namespace
