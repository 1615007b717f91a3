// The start page "W" of the head unit: the driver's choice not to see it
// again ("cbNoPrompt") is kept in the plug-in's flag block and saved at once,
// and accepting records in the settings whether the page comes again.
#include <cstring>

#include "core/shell.h"
#include "hmi/pages/dr_pages/dr_page_access.h"
#include "hmi/pages/dr_pages/dr_pages.h"
#include "hmi/params/param_files.h"
#include "plugin/plugin_access.h"

namespace {

// The settings byte that asks for the start page at the next start.
constexpr int kSettingsWarningAgain = hmi_set::kWarningShown;

TmqPageDescriptor g_kept{};  // page W's own handlers

uint8_t* no_prompt() {
  uint8_t* flags = tmq_plugin_Flags();
  return flags ? flags + kFlagNoPrompt : nullptr;
}

}  // namespace

int tmq_plugin_HookConfirmPage(const char* name, TmqUiHandle page) {
  if (!name || !page || std::strcmp(name, "W") != 0) return 0;
  TmqPageDescriptor d{};
  tmq_ui_PageOps(page)->GetDescriptor(page, &d);
  g_kept = d;
  d.OnInit = &tmq_plugin_ConfirmPageHandler;
  tmq_ui_PageOps(page)->SetDescriptor(page, &d);
  return 0;
}

void tmq_plugin_ConfirmPageHandler(TmqUiHandle page) {
  if (g_kept.OnInit) g_kept.OnInit(page);
  if (tmq_plugin_ConfigU8(tmq_plugin_Config(), hmi_cfg::kWarningSwitch) == 0) return;
  drp::BindWidget(kDrIdAccept, page, "btnAccept", &tmq_plugin_OnConfirmAccept, 1, 1);
  drp::BindWidget(kDrIdNoPrompt, page, "cbNoPrompt", &tmq_plugin_OnConfirmAccept, 1, 1);
  const uint8_t* flag = no_prompt();
  drp::SetChecked(drp::Widget(page, "cbNoPrompt"), flag && *flag != 0);
}

int32_t tmq_plugin_OnConfirmAccept(TmqUiHandle widget) {
  uint8_t* flag = no_prompt();
  switch (drp::IdOf(widget)) {
    case kDrIdAccept:
      if (uint8_t* s = const_cast<uint8_t*>(tmq_plugin_Settings()))
        s[kSettingsWarningAgain] = flag && *flag != 0 ? 0 : 1;
      drp::SaveParams(kHmiSaveSettings);
      drp::CallOnCommand(kDrEntryW, widget);
      break;
    case kDrIdNoPrompt:
      if (flag) *flag = drp::Checked(widget) ? 1 : 0;
      drp::SaveParams(kHmiSaveCustom);
      break;
    default:
      break;
  }
  return -1;
}
