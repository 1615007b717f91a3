// The dialogs over the map page: the upgrade reminder D4, the backup
// reminder D5, the one-key service progress D7, the closure-data update
// progress D71 (on D7's layout) and the plain page D9.
#include <cstdio>
#include <cstring>

#include "hmi/pages/system_pages/page_kit.h"
#include "hmi/pages/system_pages/text_codec.h"
#include "hmi/reminders/reminder_dates.h"
#include "ui/controls.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace sys_page;

namespace {

// Supplies the handlers of the reminder and progress dialogs and enters them in the page table
// through tmq_hmi_JoinReminderDialogs. The reminders D4 and D5 share setup_buttons; their buttons
// write the choice into the shared state, have it saved and go back. D7 and D71 use one layout, so
// set_progress and the label lblTNC serve both. D7 asks a service for its progress, while D71
// starts a timer whose closure_poll waits for a task to finish. Dialogs that save the background
// at init restore it before a draw and at exit.
constexpr uint32_t kDialog = 2012290;
constexpr uintptr_t kClosureTimer = 25;
constexpr uint32_t kClosurePollMs = 1000;
constexpr int32_t kBackupOffYear = -1;
constexpr int32_t kBackupCounterFrom = 2001;
constexpr int32_t kTextClosureUpdated = 68;

int32_t year_of(uint32_t d) { return tmq_hmi_PackedYear(d); }
// Dates compared as year, month, day.
int64_t order_of(uint32_t d) {
  // Makes one number that sorts like the date: year 2024, month 3, day 15 gives 20240315. Widening
  // the year first keeps the sum in 64 bits.
  return static_cast<int64_t>(year_of(d)) * 10000 + tmq_hmi_PackedMonth(d) * 100 + tmq_hmi_PackedDay(d);
}

// The dialog's title and its two buttons' captions, handlers and focus.
void setup_buttons(TmqUiHandle page, const char* name, const char16_t* title, TmqUiClickFn first,
                   const char16_t* firstCaption, TmqUiClickFn second, const char16_t* secondCaption) {
  // The dialog itself is bound without a handler; clicks go to the handlers set on its two buttons
  // below.
  tmq_ui_BindWidget(kDialog, page, name, nullptr, 1, 1);
  TmqUiHandle dialog = tmq_ui_PageOps(page)->FindWidgetByName(page, name);
  if (dialog == nullptr) return;
  auto* d = reinterpret_cast<TmqDialogBoxOps*>(dialog);
  d->SetTitleText(dialog, title);
  TmqUiClickFn handlers[2] = {first, second};
  const char16_t* captions[2] = {firstCaption, secondCaption};
  // GetButton counts from 1 and the arrays from 0, hence k - 1. A missing button is skipped
  // without stopping the other.
  for (int k = 1; k <= 2; ++k) {
    TmqUiHandle b = d->GetButton(dialog, k);
    if (b == nullptr) continue;
    shared_ui::SetText(b, captions[k - 1]);
    b->SetUserValue(b, static_cast<uint32_t>(k - 1));
    tmq_ui_Ops(b)->SetClickHandler(b, handlers[k - 1]);
    // The second button gets the focus: the next-start choice in D4, the switch-off in D5.
    if (k == 2) tmq_ui_PageOps(page)->SetFocus(page, b);
  }
}

// ---- D4 ----
int32_t d4_postpone(TmqUiHandle) {
  TmqSysPagesState& s = State();
  // Counts from today, not from the old upgradeDate, so repeated postponing doesn't add up.
  s.upgradeDate = tmq_hmi_AddMonths(s.currentDate, 1);
  s.upgradeCounter = 0;
  Call(Services().saveUpdateInfo);
  Back();
  return 0;
}
// Only raises the flag; the upgrade date and counter stay as they were.
int32_t d4_next_start(TmqUiHandle) {
  State().upgradeDue = 1;
  SaveSettings();
  Back();
  return 0;
}
int32_t d4_command(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  if (IdOf(widget) == 2) Open("M01");
  return 0;
}
void d4_init(TmqUiHandle page) {
  // D4 doesn't go through Bind, so the records are pulled here, before currentDate and the data's
  // year and month are read.
  PullRecords();
  tmq_ui_BindWidget(2, page, "btnDetails", d4_command, 1, 1);
  setup_buttons(page, "dlgUpgradeTip", u"升级提醒", d4_postpone, u"稍后提醒", d4_next_start, u"下次提醒");
  const TmqSysPagesState& s = State();
  // Whole months between the data and today, days ignored: data of year 2022, month 11 seen in
  // year 2024, month 3 gives 2 * 12 + 3 - 11 = 16.
  const int32_t months = (year_of(s.currentDate) - s.dataYear) * 12 +
                         static_cast<int32_t>(tmq_hmi_PackedMonth(s.currentDate)) - s.dataMonth;
  char16_t period[32];
  tmq_hmi_FormatUpdatePeriod(months, period, 32);
  char name[96], when[64], channel[128];
  // Format takes 8-bit arguments, so the three UTF-16 texts are turned into UTF-8 first.
  sys_text::ToUtf8(s.systemName, name, sizeof name);
  sys_text::ToUtf8(period, when, sizeof when);
  sys_text::ToUtf8(Ask(Services().upgradeChannel, static_cast<const char16_t*>(u"")), channel, sizeof channel);
  char16_t text[256];
  Format(text, 256, "    您的导航系统是%s，已超过%s未升级，请通过%s（提供网点、在线、电话多种升级方式）进行升级!", name,
         when, channel);
  if (TmqUiHandle dialog = tmq_ui_PageOps(page)->FindWidgetByName(page, "dlgUpgradeTip"))
    reinterpret_cast<TmqDialogBoxOps*>(dialog)->SetSecondText(dialog, text);
  SaveArea(page);
}

// ---- D5 ----
int32_t d5_postpone(TmqUiHandle) {
  TmqSysPagesState& s = State();
  // A backup date already past is lifted to today before the three months are added; otherwise the
  // new date could be past as well. A date still ahead stays the base. A current year of 2001 or
  // earlier is not used for the lift.
  if (year_of(s.currentDate) > kBackupCounterFrom && order_of(s.backupDate) < order_of(s.currentDate))
    s.backupDate = s.currentDate;
  s.backupDate = tmq_hmi_AddMonths(s.backupDate, 3);
  s.backupCounter = 0;
  s.backupDue = 0;
  SaveSettings();
  Back();
  return 0;
}
int32_t d5_off(TmqUiHandle) {
  TmqSysPagesState& s = State();
  // Switching off replaces the low 16 bits with 0xFFFF, the year -1, and keeps the upper half:
  // 0x0C1F07E8 becomes 0x0C1FFFFF.
  s.backupDate = (s.backupDate & ~0xFFFFu) | static_cast<uint16_t>(kBackupOffYear);
  s.backupCounter = 0;
  SaveSettings();
  Back();
  return 0;
}
void d5_init(TmqUiHandle page) {
  PullRecords();
  setup_buttons(page, "dlgBackupSprompt", u"备份提醒", d5_postpone, u"稍后提醒", d5_off, u"不再提醒");
  SaveArea(page);
}

// ---- D7 ----
void d7_init(TmqUiHandle page) {
  PullRecords();
  // Without the service the state's own requestKind decides. Kind 3 picks the locating text, every
  // other kind the calling text.
  shared_ui::SetText(tmq_ui_PageOps(page)->FindWidgetByName(page, "lblTNC"),
                     Ask(Services().requestKind, static_cast<int32_t>(State().requestKind)) == 3
                         ? u"收到一键定位指令，请稍候..."
                         : u"收到一键呼叫指令，开始规划路径...");
}
void set_progress(int32_t value, bool onlyPositive) {
  TmqUiHandle bar = Named("pgbTNC");
  if (bar == nullptr) return;
  auto* p = reinterpret_cast<TmqProgressBarOps*>(bar);
  p->SetBarMax(bar, 100);
  // D7 passes true, so a value of 0 or less leaves the bar where it was; D71 passes false, so its
  // 0 also reaches the bar.
  if (!onlyPositive || value > 0) p->SetBarValue(bar, static_cast<uint32_t>(value));
}
int32_t d7_draw(TmqUiHandle) {
  set_progress(Ask(Services().progressValue, static_cast<int32_t>(State().progress)), true);
  return 0;
}
int32_t d7_input(TmqUiHandle, const TmqUiEvent* e) {
  if (IsPress(e)) Back();
  return 0;
}
void d7_exit(TmqUiHandle) {
  // Cleared in the state and through the service, because d7_draw reads the service first and
  // falls back to the state.
  State().progress = 0;
  Call(Services().clearProgress);
}

// ---- D71 ----
void closure_poll() {
  TmqSysPagesServices& sv = Services();
  // The fallback is 1: without the service the task counts as finished and the first poll ends the
  // wait.
  if (Ask(sv.taskFinished, 1) != 0) {
    // The timer goes first, so no further poll repeats these steps. The task is joined before GPS
    // starts and the closure index is reopened.
    Call(sv.killTimer, kClosureTimer);
    Call(sv.joinTask);
    Call(sv.startGps);
    Call(sv.reopenClosureIndex);
    tmq_ui_ShowTimedMessageBox(
        64, 0, 11, nullptr, Ask(sv.loadString, u"", kTextClosureUpdated), 5000, 2, tmq_ui_GoBack,
        [](TmqUiHandle) -> int32_t {
          Open("C2");
          return 0;
        },
        nullptr, nullptr);
  }
  // Runs on each poll, finished or not; the redraw is what moves the dots and the bar in d71_draw.
  Call(sv.redrawTop);
}
void d71_init(TmqUiHandle page) {
  PullRecords();
  Ask(Services().startTimer, 0, kClosureTimer, kClosurePollMs, closure_poll);
  State().progress = 0;
  State().dotCounter = 0;
  SaveArea(page);
}
// Unlike the common Activate this also goes back, so D71 closes itself when it is activated.
void d71_activate(TmqUiHandle page) {
  RefreshCaches(page);
  Back();
}
int32_t d71_draw(TmqUiHandle page) {
  static const char16_t* const kTexts[] = {u"正在更新封闭道路数据.  ", u"正在更新封闭道路数据.. ",
                                           u"正在更新封闭道路数据..."};
  int16_t& dots = State().dotCounter;
  // Cycles 1, 2, 3, 1. The init sets 0, so the first draw shows one dot; the reference writes the
  // new count back to the state.
  dots = static_cast<int16_t>(dots % 3 + 1);
  SetTextNamed("lblTNC", kTexts[dots - 1]);
  set_progress(State().progress, false);
  RestoreArea(page);
  FullRedraw(page);
  return 0;
}

// ---- D9 ----
int32_t d9_command(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  ReturnOrExit(IdOf(widget), 8);
  return 0;
}

}  // namespace

// Exact multiples of twelve borrow a year so that one year reads as months: 12 gives "12个月", while
// 24 leaves y at 1 and prints y + 1, "2年". Otherwise 5 gives "5个月" and 16 gives "1年4个月".
void tmq_hmi_FormatUpdatePeriod(int32_t months, char16_t* out, int32_t capacity) {
  const int32_t r = months % 12;
  int32_t y = months / 12;
  if (r == 0) --y;
  const int32_t monthCount = r == 0 ? 12 : r;
  if (y <= 0)
    Format(out, capacity, "%d个月", monthCount);
  else if (r != 0)
    Format(out, capacity, "%d年%d个月", y, monthCount);
  else
    Format(out, capacity, "%d年", y + 1);
}

const char* tmq_hmi_D7_GetPageName() { return "D7.lay"; }

void tmq_hmi_JoinReminderDialogs() {
  JoinPage(kSysEntryD4, NamedPage<"D4.lay">(d4_init, Activate, NoInput, RestoreAndRedraw, NoStep, RestoreAtExit),
           d4_command);
  JoinPage(kSysEntryD5, NamedPage<"D5.lay">(d5_init, Activate, NoInput, RestoreAndRedraw, NoStep, RestoreAtExit),
           nullptr);
  JoinPage(
      kSysEntryD7,
      PageOf(tmq_hmi_D7_GetPageName, d7_init, Activate, d7_input, d7_draw, NoStep, d7_exit, tmq_hmi_D7_GetPageName),
      nullptr);
  // D71 loads D7's layout but reports its own page name, so the two pages can be told apart by
  // name.
  JoinPage(kSysEntryD71,
           PageOf(tmq_hmi_D7_GetPageName, d71_init, d71_activate, NoInput, d71_draw, NoStep, RestoreAtExit,
                  Layout<"D71.lay">),
           nullptr);
  JoinPage(kSysEntryD9, NamedPage<"D9.lay">(NoStep, Activate, NoInput, NoDraw, NoStep, NoStep), d9_command);
}
