// The input core on a real page of a written package: keys tapped on the
// on-screen keyboard reach the typed text and both edit boxes, and the
// keyword box's change hook schedules the search run.
#include "hmi/input/input_page.h"

#include <string>

#include "hmi/input/input_services.h"
#include "hmi/input/input_state.h"
#include "hmi/input/keyword_history.h"
#include "ui/controls/control_classes.h"
#include "ui/shared/page_access.h"
#include "ui/shared_fixture.h"

namespace {

using namespace hmi_input;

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
control edit 0 edtHWKeyWords 50 70 50 10
)";

int32_t PageHandler(TmqUiHandle w) { return tmq_ui_HandleKeyboardKey(static_cast<int32_t>(w->GetUserValue(w))); }

constexpr char kS1[] = "S1.lay";
TmqPageDescriptor Page() {
  TmqPageDescriptor d{};
  d.GetLayoutName = [] { return kS1; };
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

std::u16string BoxText(TmqUiHandle box) {
  char16_t buf[32] = {};
  if (box != nullptr) reinterpret_cast<TmqEditBoxOps*>(box)->text.GetText(box, buf, sizeof buf);
  return buf;
}

int g_timerStarts = 0;

class InputPage : public uitest::SharedFixture {
 protected:
  void SetUp() override {
    SharedFixture::SetUp();
    LoadPackage(kPackage);
    tmq_hmi_ResetInputServices();
    tmq_hmi_ResetInputState();
    tmq_hmi_InstallInputPageServices();
    TmqInputServices& s = tmq_hmi_InputServices();
    s.saveHistory = nullptr;
    s.searchDelayMs = 500;
    g_timerStarts = 0;
    s.startSearchTimer = [](uint32_t, void (*)()) { ++g_timerStarts; };
    services_.setInputText = tmq_hmi_SetInputText;
    Install();
    const TmqPageDescriptor d = Page();
    ASSERT_NE(tmq_ui_OpenPage(m_, &d), nullptr);
  }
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
  EXPECT_EQ(g_timerStarts, 2) << "two characters and more wait for the delay";
  TapWidget(Named("btnEmptyKeyWords1"));
  EXPECT_EQ(std::u16string(tmq_hmi_Input().text), u"AB");
  EXPECT_EQ(BoxText(Named("edtSearchKeyWords")), u"AB");
  EXPECT_STREQ(tmq_hmi_Input().scheduledPage, "S1");
}

TEST_F(InputPage, ThePageOnTopSelectsItsHistory) {
  tmq_hmi_SelectHistoryList();
  ASSERT_NE(tmq_hmi_Input().currentHistory, nullptr);
  EXPECT_EQ(tmq_hmi_FindHistoryEntry("S1.lay"), 0);
}

}  // namespace
