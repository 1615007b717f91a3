// Switching input methods on a real page of a written package: the method
// selector's radios show each method's keyboard, letter keys type letters,
// stroke keys narrow the candidates and a chosen candidate is typed.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hmi/input/input_page.h"
#include "hmi/input/input_services.h"
#include "hmi/input/input_state.h"
#include "hmi/input/keyboard_widgets.h"
#include "hmi/input/keyboards.h"
#include "hmi/input/stroke_input.h"
#include "hmi/params/param_files.h"
#include "ui/controls/control_classes.h"
#include "ui/shared/page_access.h"
#include "ui/shared_fixture.h"
#include "util/pinyin.h"

namespace {

using namespace hmi_input;

// Runs the input code on a page opened from this package text, with taps in place of direct calls.
// SetUp loads the package, installs the services and opens the page, whose OnInit binds the keys
// and shows the first keyboard. A tapped key goes through PageHandler to the keyboard code, which
// changes the shared input state and the visible layers; the tests read both back. The layers do
// not overlap, so a tap position belongs to one layer whichever of them are shown.
constexpr const char* kPackage = R"(
package
size 300 200
layout S1
page 2001 S1 300 200
layer 2013023 KeyBoard 0 0 300 20 user 2013023
control button 0 btnKeyA 0 0 10 10
control button 0 btnKeyS 10 0 10 10
control button 0 btnKeyT 20 0 10 10
control button 0 btnIM1232 30 0 10 10
control button 0 btnEmptyKeyWords4 40 0 10 10
layer 2013026 Stokes 0 20 300 40 user 2013026
control button 0 btnHorizontal 0 20 10 10
control button 0 btnVertical 10 20 10 10
control button 0 btnLeftFalling 20 20 10 10
control button 0 btnDot 30 20 10 10
control button 0 btnTurning 40 20 10 10
control button 0 btnIM1231 50 20 10 10
control button 0 btnEmptyKeyWords3 60 20 10 10
control button 0 btnKBSOption1 0 30 10 10
control button 0 btnKBSOption2 10 30 10 10
control button 0 btnKBSOption3 20 30 10 10
control button 0 btnKBSOption4 30 30 10 10
control button 0 btnKBSOption5 40 30 10 10
control button 0 btnKBSOption6 50 30 10 10
control button 0 btnKBSOption7 60 30 10 10
control button 0 btnKBSOption8 70 30 10 10
control button 0 btnKBSOption9 80 30 10 10
control button 0 btnScrollLeft1 90 30 10 10
control button 0 btnScrollRight1 100 30 10 10
control image 0 imgHorizontal 0 40 10 10
control image 0 imgVertical 10 40 10 10
control image 0 imgLeftFalling 20 40 10 10
control image 0 imgDot 30 40 10 10
control image 0 imgTurning 40 40 10 10
layer 2013027 HandWrite 0 60 300 30 user 2013027
control button 0 btnIM1233 200 60 10 10
control button 0 btnKBSOption10 0 70 10 10
control button 0 btnKBSOption11 10 70 10 10
control button 0 btnKBSOption12 20 70 10 10
control button 0 btnKBSOption13 30 70 10 10
control button 0 btnKBSOption14 40 70 10 10
control button 0 btnKBSOption15 50 70 10 10
control button 0 btnKBSOption16 60 70 10 10
control button 0 btnKBSOption17 70 70 10 10
control button 0 btnKBSOption18 80 70 10 10
control button 0 btnKBSOption19 90 70 10 10
control button 0 btnKBSOption20 100 70 10 10
control button 0 btnKBSOption21 110 70 10 10
control button 0 btnKBSOption22 120 70 10 10
control button 0 btnKBSOption23 130 70 10 10
control button 0 btnKBSOption24 140 70 10 10
control button 0 btnScrollLeft2 150 70 10 10
control button 0 btnScrollRight2 160 70 10 10
control image 0 imgHWPanel 0 80 100 10
layer 0 BSelector 0 100 100 10
control radio 0 rbIM123 0 100 10 10
  group 1
control radio 0 rbIMStokes 10 100 10 10
  group 1
control radio 0 rbIMPinYin 20 100 10 10
  group 1
control radio 0 rbMHandWriting 30 100 10 10
  group 1
control image 0 imgBGKBSelector 40 100 10 10
layer 0 BSelector1 0 110 100 10
control radio 0 rbIM1231 0 110 10 10
  group 1
control radio 0 rbIMStokes1 10 110 10 10
  group 1
control radio 0 rbIMPinYin1 20 110 10 10
  group 1
control radio 0 rbMHandWriting1 30 110 10 10
  group 1
control image 0 imgBGKBSelector1 40 110 10 10
layer 0 layBoxes 0 180 300 20
control edit 0 edtSearchKeyWords 0 180 100 10
control edit 0 edtHWKeyWords 100 180 100 10
)";

// The user value of the tapped widget is passed on as the key, so a widget bound here must not use
// that value for anything else.
int32_t PageHandler(TmqUiHandle w) { return tmq_ui_HandleKeyboardKey(static_cast<int32_t>(w->GetUserValue(w))); }

TmqPageDescriptor Page() {
  TmqPageDescriptor d{};
  d.GetLayoutName = [] { return "S1.lay"; };
  d.OnInit = [](TmqUiHandle p) {
    tmq_ui_BindKeyboard(p, PageHandler);
    tmq_hmi_InitInputBoxes();
    tmq_hmi_ClearInputText();
    // The opening keyboard comes from the stored setting, and the text is cleared before it is
    // shown. The first test therefore finds the letters up and the text empty before any tap.
    tmq_hmi_ShowKeyboardForMode(shared_ui::Setting(shared_set::kInputMethod));
  };
  return d;
}

class KeyboardPage : public uitest::SharedFixture {
 protected:
  void SetUp() override {
    SharedFixture::SetUp();
    LoadPackage(kPackage);
    tmq_hmi_ResetInputServices();
    tmq_hmi_ResetInputState();
    tmq_hmi_ResetKeyboardWidgets();
    // Edits made through the shared services reach the same input state that Text reads.
    services_.setInputText = tmq_hmi_SetInputText;
    Install();
    tmq_hmi_InstallInputPageServices();
    // Comes after the install, so that the install cannot put a handler back and the tests save no
    // search history.
    tmq_hmi_InputServices().saveHistory = nullptr;
    const TmqPageDescriptor d = Page();
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on an open
    // page.
    ASSERT_NE(tmq_ui_OpenPage(m_, &d), nullptr);
  }
  void TearDown() override {
    tmq_hmi_ResetKeyboardWidgets();
    tmq_hmi_ResetInputServices();
    tmq_hmi_ResetInputState();
    SharedFixture::TearDown();
  }
  bool Shown(const char* layer) { return shared_ui::IsVisible(LayerNamed(layer)); }
  std::u16string Text() { return tmq_hmi_Input().text; }
  // Chooses a method on the selector that the method button opens.
  void Choose(const char* button, const char* radio) {
    TapWidget(Named(button));
    // The radios lie on the selector, so it has to be open before one is tapped. A failure here
    // leaves only Choose; the calling test goes on.
    ASSERT_TRUE(shared_ui::LayerIdVisible(hmi_kb::kMethodSelector)) << button;
    TapWidget(Named(radio));
  }
};

TEST_F(KeyboardPage, SwitchingMethodsShowsTheirKeyboardsAndKeysTypeThroughEach) {
  EXPECT_TRUE(Shown("KeyBoard"));
  EXPECT_FALSE(Shown("Stokes"));
  TapWidget(Named("btnKeyS"));
  TapWidget(Named("btnKeyT"));
  EXPECT_EQ(u"ST", Text());

  Choose("btnIM1232", "rbIMStokes");
  // The choice is stored as well as shown: 2 is the number of the stroke method.
  EXPECT_EQ(2, settings_[shared_set::kInputMethod]);
  EXPECT_FALSE(Shown("KeyBoard"));
  EXPECT_TRUE(Shown("Stokes"));
  // Choosing a radio also closes the selector, with no second tap on the button.
  EXPECT_FALSE(shared_ui::LayerIdVisible(hmi_kb::kMethodSelector));
  // Each keyboard layer has a method button of its own, so the icon is checked on the one that is
  // now visible.
  EXPECT_EQ(hmi_kb::kIconStrokes, shared_ui::PictureOf(Named("btnIM1231")));

  // 沙: dot, dot, rising, vertical, left-falling.
  for (const char* key : {"btnDot", "btnDot", "btnHorizontal", "btnVertical", "btnLeftFalling"}) TapWidget(Named(key));
  // The keys give k for a dot, h for horizontal, i for vertical and j for left-falling; the rising
  // stroke is typed as a horizontal.
  EXPECT_STREQ("kkhij", tmq_hmi_Input().strokes);
  EXPECT_TRUE(shared_ui::IsVisible(Named("imgTurning")));  // the fifth slot shows the fifth stroke
  bool typed = false;
  // Where 沙 stands depends on the stroke table, so the nine keys are searched page by page. The
  // limit of 20 pages, 180 candidates, ends the loop if the character is missing.
  for (int page = 0; page < 20 && !typed; ++page) {
    for (int k = 1; k <= 9 && !typed; ++k) {
      const std::string name = "btnKBSOption" + std::to_string(k);
      if (TextOf(Named(name.c_str())) == u"沙") {
        TapWidget(Named(name.c_str()));
        typed = true;
      }
    }
    // Skipped after the pick, because the row no longer holds the stroke candidates by then.
    if (!typed) TapWidget(Named("btnScrollRight1"));
  }
  ASSERT_TRUE(typed);
  // The methods share one text, so the letters typed before the switch stay and the pick is added
  // after them.
  EXPECT_EQ(u"ST沙", Text());
  EXPECT_EQ(0, tmq_hmi_Input().strokeCount);
  EXPECT_FALSE(shared_ui::IsVisible(Named("imgHorizontal")));
  // The stroke keyboard's backspace deletes the character.
  TapWidget(Named("btnEmptyKeyWords3"));
  EXPECT_EQ(u"ST", Text());

  Choose("btnIM1231", "rbMHandWriting");
  EXPECT_TRUE(Shown("HandWrite"));
  EXPECT_FALSE(Shown("Stokes"));
  EXPECT_EQ(hmi_kb::kIconHandwriting, shared_ui::PictureOf(Named("btnIM1233")));

  // This radio is on the other selector layer, BSelector1, and leads to the letters too.
  Choose("btnIM1233", "rbIMPinYin1");
  EXPECT_TRUE(Shown("KeyBoard"));
  EXPECT_FALSE(Shown("HandWrite"));
  TapWidget(Named("btnKeyA"));
  EXPECT_EQ(u"STA", Text());
  // Despite its name this key removes one character, so STA becomes ST and not an empty text.
  TapWidget(Named("btnEmptyKeyWords4"));
  EXPECT_EQ(u"ST", Text());
}

TEST_F(KeyboardPage, TypedLettersFindPlaceNamesByTheirInitials) {
  const std::string table = std::string(NAVI_DEVICE_DATA_DIR) + "/NAVIPY.QVD";
  // The table is device data that may be absent, in which case the test is skipped and does not
  // fail.
  if (!std::filesystem::exists(table)) GTEST_SKIP() << "no pinyin table at " << table;
  ASSERT_EQ(0, tmq_util_LoadPinyinFile(table.c_str()));
  TapWidget(Named("btnKeyS"));
  TapWidget(Named("btnKeyT"));
  ASSERT_EQ(u"ST", Text());
  // Place names of Sha Tin whose initials hold the typed letters, in order.
  const char16_t* const kNames[] = {u"大圍", u"沙田", u"火炭", u"沙田圍", u"石門", u"沙角", u"大水坑", u"沙田第一城"};
  std::vector<std::u16string> found;
  // The search returns where the match begins, and comparing that with name keeps the names that
  // match from their first character on.
  for (const char16_t* name : kNames)
    if (const char16_t* at = tmq_util_WcsFindPinyin(name, tmq_hmi_Input().text); at == name) found.push_back(name);
  // 石門 and 沙角 start with S as well, but their second syllables, men and jiao, do not fit the T.
  EXPECT_EQ((std::vector<std::u16string>{u"沙田", u"沙田圍", u"沙田第一城"}), found);
  // A mismatch above does not leave the test, so the table is unloaded in that case too.
  tmq_util_UnloadPinyinData();
}

}  // namespace
