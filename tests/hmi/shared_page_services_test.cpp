// The shared widgets' services record as the HMI installs it: the members the
// pages joined before are kept, the records follow the parameter files, the
// dialog-refresh flag is the one the periodic page refresh reads, and the
// voice prompts of the boxes reach the voice queue as GBK.
#include "hmi/services/shared_page_services.h"

#include <gtest/gtest.h>

#include <string>

#include "hmi/events/page_refresh.h"
#include "hmi/params/param_files.h"
#include "ui/shared/shared_widgets.h"

namespace {

// kind and phrase start at -1, a value the queue stub does not store in the text test (it gets
// kind 1 there), so -1 afterwards shows that nothing was queued.
struct Prompt {
  int kind = -1, phrase = -1, priority = 0;
  std::string text;
};
Prompt g_prompt;

class SharedPageServices : public testing::Test {
 protected:
  // The services, the parameters and the flag are global, so each test starts from a cleared set.
  // The flag is reached through a reference and is zeroed by hand.
  void SetUp() override {
    tmq_ui_SetSharedServices(nullptr);
    tmq_hmi_ResetRefreshServices();
    tmq_hmi_ResetParams();
    tmq_hmi_DialogRefreshFlag() = 0;
    g_prompt = Prompt{};
  }
  void TearDown() override {
    // The config pointer may still name an array local to the test body, which is gone by now, so
    // it is dropped before the parameters are reset.
    tmq_hmi_Params().config = nullptr;
    tmq_hmi_ResetParams();
    tmq_hmi_ResetRefreshServices();
    tmq_ui_SetSharedServices(nullptr);
  }
  static TmqSharedServices* S() { return tmq_ui_SharedServices(); }
};

void set_input_text(uint32_t) {}

TEST_F(SharedPageServices, KeepsTheMembersThePagesJoinedAndFillsTheBoxServices) {
  static const TmqPageDescriptor kD2{};
  // These two members are set before the install, which has to fill in the rest of the record
  // around them.
  S()->dialogPages[TMQ_DLG_D2] = &kD2;
  S()->setInputText = set_input_text;
  tmq_hmi_InstallSharedServices();
  EXPECT_EQ(S()->dialogPages[TMQ_DLG_D2], &kD2);
  EXPECT_EQ(S()->setInputText, &set_input_text);
  EXPECT_NE(S()->loadString, nullptr);
  EXPECT_NE(S()->loadString(68), nullptr) << "a text that is not loaded reads empty";
  EXPECT_EQ(S()->dialogRefresh, &tmq_hmi_DialogRefreshFlag());
  EXPECT_EQ(S()->settings, tmq_hmi_Params().settings);
  EXPECT_EQ(S()->mainWindow, 0u) << "no host application: no window";
}

TEST_F(SharedPageServices, RecordsFollowTheParameterFilesAndGoWhenReleased) {
  tmq_hmi_InstallSharedServices();
  uint8_t config[shared_cfg::kSize] = {};
  tmq_hmi_Params().config = config;
  // The parameter record is pointed at the array first. Binding then takes the pointers over into
  // the shared record.
  tmq_hmi_BindSharedRecords();
  EXPECT_EQ(S()->config, config);
  ASSERT_NE(S()->settings, nullptr);
  EXPECT_EQ(S()->settings, tmq_hmi_Params().settings);
  tmq_hmi_ReleaseSharedRecords();
  EXPECT_EQ(S()->config, nullptr);
  EXPECT_EQ(S()->settings, nullptr);
  EXPECT_NE(S()->loadString, nullptr) << "the services stay";
}

TEST_F(SharedPageServices, TheDialogRefreshFlagHoldsTheRefreshOffDialogPagesUntilABoxOpens) {
  tmq_hmi_InstallSharedServices();
  EXPECT_EQ(tmq_ui_GetPageRefreshMask("D2"), kHmiRefreshFixes);
  tmq_hmi_DialogRefreshFlag() = 1;
  EXPECT_EQ(tmq_ui_GetPageRefreshMask("D2"), 0);
  EXPECT_EQ(tmq_ui_GetPageRefreshMask("A1"), 15) << "only dialog pages are left alone";
  // Opening a box clears the flag, also when no page manager can show it.
  tmq_ui_ShowTimedMessageBox(48, 0, 11, nullptr, u"x", 5000, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(tmq_hmi_DialogRefreshFlag(), 0);
  EXPECT_EQ(tmq_ui_GetPageRefreshMask("D2"), kHmiRefreshFixes);
}

TEST_F(SharedPageServices, PromptTextsReachTheVoiceQueueAsGbk) {
  tmq_hmi_InstallSharedServices();
  // The lambda captures nothing and leaves its arguments in g_prompt for the checks below.
  tmq_hmi_RefreshServices().queuePrompt = [](int kind, int phrase, const char* text, int priority) {
    g_prompt = Prompt{kind, phrase, priority, text != nullptr ? text : ""};
    return 0;
  };
  S()->playPromptText(u"封闭道路A", -2);
  EXPECT_EQ(g_prompt.kind, 1) << "a text, not a phrase";
  EXPECT_EQ(g_prompt.priority, -2);
  // Two bytes for each of the four characters, then a plain A. The literal is split because
  // "\xB7A" would be read as one longer hex escape.
  EXPECT_EQ(g_prompt.text, "\xB7\xE2\xB1\xD5\xB5\xC0\xC2\xB7"
                           "A");
  // Without this the kind 1 of the first prompt would still stand, and the check for -1 could not
  // tell a missing call.
  g_prompt = Prompt{};
  S()->playPromptText(nullptr, -2);
  EXPECT_EQ(g_prompt.kind, -1) << "no text, no prompt";
}

}  // namespace
