// The first pages of a start-up: the safety warning W, which the driver
// accepts to reach the map or rejects to end the program, and the exit
// dialogs D0 (the map data failed its check) and D05 (the UI package is
// incomplete), whose one button ends the program.
#include "hmi/pages/system_pages/page_kit.h"
#include "ui/controls.h"

using namespace sys_page;

namespace {

// Runs the warning page W and the exit dialogs D0 and D05. On W, accepting runs accept(), which
// settles the held route, saves changed settings and opens A1, while rejecting closes the program.
// The tick box only changes the shared state and marks it dirty, and accept() saves it later. D0
// and D05 share one init and one command handler and differ in their layout names.
enum : uint32_t { kAccept = 1, kReject = 2, kNoPrompt = 3 };
constexpr uint8_t kStartCounterLimit = 3;
constexpr uint8_t kStartupMapEntered = 2;

void accept() {
  TmqSysPagesState& s = State();
  TmqSysPagesServices& sv = Services();
  // Counts accepted starts up to 3 and then stands still, so later starts no longer cause a save
  // on its account.
  if (s.startCounter < kStartCounterLimit) {
    ++s.startCounter;
    s.settingsChanged = 1;
  }
  if (s.resumeRouteFlag != 0) {
    // The count is judged as a signed 16-bit number: 0xFFFF reads as -1 and means no held route.
    if (static_cast<int16_t>(Ask(sv.routeHeld, 0)) > 0) {
      Call(sv.suspendRoute, 0);
      s.routeResume = 1;
      Call(sv.markRouteResumed);
    }
  } else {
    // Without the resume flag the current route option is passed on, instead of the 0 used for
    // resuming.
    Call(sv.suspendRoute, Ask(sv.routeOption, 0));
  }
  // Comes after the counter's change, so one save covers both it and the tick box.
  if (s.settingsDirty != 0 || s.settingsChanged != 0) SaveSettings();
  // Set before A1 opens, so code that runs within Open already sees it.
  s.startupByte = kStartupMapEntered;
  Open("A1");
  Call(sv.runDebugBatches);
}

int32_t draw_warning_picture(TmqUiHandle) { return Ask(Services().drawWarningPicture, 0); }

bool box_ticked(TmqUiHandle box) {
  auto* t = reinterpret_cast<TmqToggleButtonOps*>(box);
  // The null test stands before the call, so a missing box counts as not ticked.
  return box != nullptr && t->GetChecked(box) != 0;
}

}  // namespace

const char* tmq_hmi_W_GetLayoutName() { return "W.lay"; }
const char* tmq_hmi_W_GetPageName() { return "W.lay"; }
const char* tmq_hmi_D0_GetLayoutName() { return "D0.lay"; }
const char* tmq_hmi_D05_GetLayoutName() { return "D05.lay"; }

void tmq_hmi_W_OnInit(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {
      {kAccept, "btnAccept", kHandler}, {kReject, "btnReject", kHandler}, {kNoPrompt, "cbNoPrompt", kHandler}};
  Bind(page, tmq_hmi_W_OnCommand, kWidgets);
  if (TmqUiHandle picture = tmq_ui_PageOps(page)->FindWidgetByName(page, "imgBGWarning"))
    tmq_ui_Ops(picture)->SetDrawHandler(picture, draw_warning_picture);
  TmqUiHandle box = tmq_ui_PageOps(page)->FindWidgetByName(page, "cbNoPrompt");
  if (box != nullptr) {
    const bool offered = State().warningSkippable != 0;
    shared_ui::Show(box, offered);
    // The box asks for no more prompts, so its tick is the inverse of warningAgain; the command
    // handler inverts it back.
    if (offered) reinterpret_cast<TmqToggleButtonOps*>(box)->SetChecked(box, State().warningAgain == 0 ? 1 : 0);
  }
  Focus(page, "btnAccept");
}

void tmq_hmi_W_OnActivate(TmqUiHandle page) { RefreshCaches(page); }

int32_t tmq_hmi_W_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  switch (IdOf(widget)) {
    case kAccept:
      accept();
      break;
    case kReject:
      CloseProgram();
      break;
    case kNoPrompt:
      State().warningAgain = box_ticked(widget) ? 0 : 1;
      // Nothing is written yet; the flag makes accept() save the choice.
      State().settingsDirty = 1;
      break;
    default:
      break;
  }
  return 0;
}

void tmq_hmi_D0_OnInit(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnConfirm", kHandler}};
  Bind(page, tmq_hmi_D0_OnCommand, kWidgets);
  Focus(page, "btnConfirm");
}
// Works because D05's button goes by the same name, btnConfirm, and the same id.
void tmq_hmi_D05_OnInit(TmqUiHandle page) { tmq_hmi_D0_OnInit(page); }

int32_t tmq_hmi_D0_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  if (IdOf(widget) == 1) CloseProgram();
  return 0;
}

namespace {}  // namespace

void tmq_hmi_JoinStartupDialogs() {
  JoinPage(kSysEntryW,
           PageOf(tmq_hmi_W_GetLayoutName, tmq_hmi_W_OnInit, tmq_hmi_W_OnActivate, NoInput, NoDraw, NoStep, NoStep,
                  tmq_hmi_W_GetPageName),
           tmq_hmi_W_OnCommand);
  JoinPage(kSysEntryD0,
           PageOf(tmq_hmi_D0_GetLayoutName, tmq_hmi_D0_OnInit, Activate, NoInput, NoDraw, NoStep, NoStep,
                  tmq_hmi_D0_GetLayoutName),
           tmq_hmi_D0_OnCommand);
  // Only the layout differs from D0; the layout getter also gives the page name.
  JoinPage(kSysEntryD05,
           PageOf(tmq_hmi_D05_GetLayoutName, tmq_hmi_D05_OnInit, Activate, NoInput, NoDraw, NoStep, NoStep,
                  tmq_hmi_D05_GetLayoutName),
           tmq_hmi_D0_OnCommand);
}
