// The option pages of an alert point: its kind M62 (a list), its prompt
// distance M63 and, for kind 2, its speed limit M631 (dialogs sharing one
// layout). A stored point is written to the store at once; a new point keeps
// the change in the work record until it is stored.
#include <string_view>

#include "hmi/pages/settings_pages/settings_kit.h"
#include "ui/controls.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace set_page;

namespace {

// Lets the user choose an alert point's kind, prompt distance and speed limit, all kept in the one
// work record State().camera. On opening, each page turns the record's value into a row, step or
// speed held in State(), and its drawing and click handlers work from that. M62 writes the kind on
// a row click and stores the record in m62_exit; M63 and M631 write the stepped value back on
// Confirm. Choosing kind 2 opens M631 from the list, and the limit confirmed there reaches the
// store through m62_exit.
constexpr uint32_t kList = 2012276;
constexpr uint32_t kDialog = 2012290;
constexpr int32_t kTextKind1 = 51;
constexpr int32_t kSpeedLowest = 40, kSpeedHighest = 160, kSpeedStep = 10;
constexpr int32_t kDistances[4] = {100, 200, 300, 500};

TmqUserCamera& work() { return State().camera; }

int32_t clamp_speed(int32_t v) { return v < kSpeedLowest ? kSpeedLowest : v > kSpeedHighest ? kSpeedHighest : v; }

// Does nothing for a new point, so callers need not ask first. The update has to come before
// camSave, which is given no point of its own.
void store_work() {
  if (!tmq_hmi_CameraIsStored()) return;
  Ask(Services().camUpdate, 0, static_cast<int32_t>(State().cameraIndex), static_cast<const TmqUserCamera*>(&work()));
  Call(Services().camSave);
}

// ---- M62 ----
enum : int32_t { k62Return = 1, k62Exit = 2, k62Confirm = 3 };

int32_t m62_rows() { return 3; }

void m62_init(TmqUiHandle page) {
  TmqSettingsPagesState& st = State();
  // Kinds 1, 2 and 5 stand in rows 0, 1 and 2; a kind other than 1 or 2 also selects row 2.
  st.kindRow = work().kind == 1 ? 0 : work().kind == 2 ? 1 : 2;
  // A click on the kind 2 row takes its limit from this copy, so a point that had 0 starts at 40
  // after clamp_speed.
  st.speed = work().speedLimit;
  static const BindEntry kWidgets[] = {{k62Return, "btnReturn", kHandler},
                                       {k62Exit, "btnExit", kHandler},
                                       {k62Confirm, "btnConfirm", kHandler},
                                       {kList, "lstDistricts", kNoHandler}};
  shared_ui::BindAll(page, tmq_hmi_M62_OnCommand, kWidgets);
  tmq_ui_SetupListWidget(kList, 3, m62_rows, tmq_hmi_M62_FillRow, 0, 0, tmq_hmi_M62_OnRowClick, nullptr, 0);
  if (TmqUiHandle list = sys_page::Named("lstDistricts"))
    reinterpret_cast<TmqListBoxOps*>(list)->SetCurrentIndex(list, st.kindRow);
  sys_page::Focus(page, "btnReturn");
}

void m62_exit(TmqUiHandle) {
  if (!tmq_hmi_CameraIsStored()) return;
  // Only kind 2 keeps a limit. It is cleared before store_work, or the old limit would go to the
  // store with the new kind.
  if (work().kind != 2) work().speedLimit = 0;
  store_work();
}

// ---- M63 and M631 ----
enum : int32_t { kArrowUp = 1, kArrowDown = 2, kConfirm = 11, kBack = 12 };

void bind_dialog(TmqUiHandle page, const char16_t* title, TmqUiClickFn handler) {
  tmq_ui_BindWidget(kDialog, page, "dlgBGVoiceSetup", nullptr, 1, 1);
  TmqUiHandle dialog = tmq_ui_PageOps(page)->FindWidgetByName(page, "dlgBGVoiceSetup");
  if (dialog == nullptr) return;
  auto* d = reinterpret_cast<TmqDialogBoxOps*>(dialog);
  shared_ui::Show(dialog, true);
  d->SetTitleText(dialog, title);
  // Button 1 becomes Confirm and button 2 Back. Their ids 11 and 12 stay clear of the arrows' 1
  // and 2 because one command handler receives all four.
  for (int k = 1; k <= 2; ++k) {
    TmqUiHandle b = d->GetButton(dialog, k);
    if (b == nullptr) continue;
    b->SetUserValue(b, static_cast<uint32_t>(k == 1 ? kConfirm : kBack));
    tmq_ui_Ops(b)->SetClickHandler(b, handler);
  }
}

void arrows(TmqUiHandle page, TmqUiClickFn handler) {
  static const BindEntry kArrows[] = {{kArrowUp, "btnPageUp1", kHandler}, {kArrowDown, "btnPageDown1", kHandler}};
  shared_ui::BindAll(page, handler, kArrows);
}

// A stepper dialog: its caption, its buttons and arrows on the command, its
// texts, and the map area under it kept for its redraws.
void stepper_init(TmqUiHandle page, const char16_t* title, TmqUiClickFn command, void (*refresh)()) {
  bind_dialog(page, title, command);
  arrows(page, command);
  refresh();
  sys_page::SaveArea(page);
}
int32_t stepper_redraw(TmqUiHandle page, void (*refresh)()) {
  // Relies on the area saved by stepper_init. It is put back before the texts are refreshed and
  // the page is drawn over it.
  sys_page::RestoreArea(page);
  refresh();
  sys_page::FullRedraw(page);
  return 0;
}

void m63_refresh() {
  const int32_t step = State().distanceStep;
  sys_page::EnableNamed("btnPageUp1", step > 0);
  sys_page::EnableNamed("btnPageDown1", step < 3);
  char16_t text[16];
  // The index is held to 0..3 so that a step outside the table cannot read past kDistances; step 2
  // gives "300m".
  sys_page::Format(text, 16, "%dm", kDistances[step < 0 ? 0 : step > 3 ? 3 : step]);
  sys_page::SetTextNamed("lbldistance", text);
}

void m63_init(TmqUiHandle page) {
  const uint32_t d = work().flags & kUserCameraDistanceMask;
  // The masked flags hold the distance in metres as such, not as an index. Values other than 100,
  // 200 and 300 fall to step 3, so 150 would be shown as 500m.
  State().distanceStep = d == 100 ? 0 : d == 200 ? 1 : d == 300 ? 2 : 3;
  stepper_init(page, u"提示距离", tmq_hmi_M63_OnCommand, m63_refresh);
}

int32_t m63_before_draw(TmqUiHandle page) { return stepper_redraw(page, m63_refresh); }

void m631_refresh() {
  const int32_t speed = State().speed;
  sys_page::EnableNamed("btnPageUp1", speed > kSpeedLowest);
  sys_page::EnableNamed("btnPageDown1", speed <= kSpeedHighest - 1);
  char16_t text[16];
  sys_page::Format(text, 16, "%dkm/h", speed);
  sys_page::SetTextNamed("lbldistance", text);
}

void m631_init(TmqUiHandle page) {
  // The work record itself is brought into 40..160 here, before any Confirm. The arrows then
  // change only State().speed, so Back drops what they did.
  work().speedLimit = clamp_speed(work().speedLimit);
  State().speed = work().speedLimit;
  stepper_init(page, u"限速", tmq_hmi_M631_OnCommand, m631_refresh);
}

int32_t m631_before_draw(TmqUiHandle page) { return stepper_redraw(page, m631_refresh); }

// The focus leaves an arrow that has become disabled (the D003G004 build).
void arrow_focus(TmqUiHandle page) {
  if (State().scheme != 3 || page == nullptr) return;
  TmqUiHandle focused = tmq_ui_PageOps(page)->GetFocusedWidget(page);
  const int32_t id = sys_page::IdOf(focused);
  // Runs after m63_before_draw or m631_before_draw has set the arrows' enabled state. At 100m, for
  // instance, the up arrow is disabled and the focus moves to the down arrow; Confirm and Back are
  // left alone.
  if ((id == kArrowUp || id == kArrowDown) && tmq_ui_Ops(focused)->IsEnabled(focused) == 0)
    sys_page::Focus(page, id == kArrowUp ? "btnPageDown1" : "btnPageUp1");
}

}  // namespace

int32_t tmq_hmi_M62_FillRow(int32_t index, TmqUiHandle row) {
  // Relies on the texts of the three kinds having consecutive ids: rows 0, 1 and 2 use 51, 52 and
  // 53, and an index out of range uses 51.
  shared_ui::SetText(Child(row, "lblListOn"), Text(kTextKind1 + (index >= 0 && index <= 2 ? index : 0)));
  TmqUiHandle radio = Child(row, "rbListOn");
  if (index == State().kindRow && !IsChecked(radio)) SetChecked(radio, true);
  return 0;
}

int32_t tmq_hmi_M62_OnRowClick(TmqUiHandle list, TmqUiHandle, int32_t index) {
  TmqSettingsPagesState& st = State();
  st.kindRow = index;
  if (index == 0) {
    work().kind = 1;
  } else if (index == 1) {
    work().kind = 2;
    // The limit is made valid before M631 opens, so a kind 2 point has a usable one even if that
    // dialog is left with Back.
    work().speedLimit = clamp_speed(st.speed);
    tmq_hmi_OpenSettingsEntry(kSetEntryM631);
    return 0;
  } else {
    work().kind = 5;
  }
  // The rows are filled again so that the radio mark follows kindRow.
  ResetList(list);
  return 0;
}

int32_t tmq_hmi_M62_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  sys_page::ReturnOrExit(sys_page::IdOf(widget), 8);
  return 0;
}

namespace {

// The commands of an arrow dialog: the up arrow steps the value down and the
// down arrow up (`step(-1)`, `step(1)`), Confirm keeps it and goes back, Back
// only goes back.
template <typename Step, typename Keep>
int32_t arrow_dialog_command(TmqUiHandle widget, Step step, Keep keep) {
  if (widget == nullptr) return -1;
  switch (sys_page::IdOf(widget)) {
    case kArrowUp:
      step(-1);
      break;
    case kArrowDown:
      step(1);
      break;
    case kConfirm:
      keep();
      sys_page::Back();
      break;
    case kBack:
      sys_page::Back();
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace

int32_t tmq_hmi_M63_OnCommand(TmqUiHandle widget) {
  TmqSettingsPagesState& st = State();
  return arrow_dialog_command(
      widget,
      [&](int32_t d) {
        // Each direction is checked against its own end: step 3 ignores the down arrow and step 0
        // the up arrow.
        if (d < 0 ? st.distanceStep > 0 : st.distanceStep < 3) st.distanceStep += d;
        m63_refresh();
      },
      [&] {
        const int32_t step = st.distanceStep;
        const uint32_t metres = step >= 1 && step <= 3 ? static_cast<uint32_t>(kDistances[step]) : 100u;
        // Only the distance bits are replaced; the other flags of the point stay as they were.
        work().flags = (work().flags & ~kUserCameraDistanceMask) | metres;
        store_work();
      });
}

int32_t tmq_hmi_M631_OnCommand(TmqUiHandle widget) {
  TmqSettingsPagesState& st = State();
  return arrow_dialog_command(
      widget,
      [&](int32_t d) {
        // The check looks at the value before the step, so one that is not a multiple of ten can
        // pass an end: 155 steps to 165.
        if (d < 0 ? st.speed > kSpeedLowest : st.speed < kSpeedHighest) st.speed += d * kSpeedStep;
        m631_refresh();
      },
      [&] {
        // Brings such a value back into range, 165 to 160. The record is not stored here; m62_exit
        // does that.
        st.speed = clamp_speed(st.speed);
        work().speedLimit = st.speed;
      });
}

void tmq_hmi_JoinAlertOptionPages() {
  using namespace sys_page;
  JoinPage(kSetEntryM62, NamedPage<"M62.lay">(m62_init, Activate, NoInput, NoDraw, PlayAfterDraw, m62_exit),
           tmq_hmi_M62_OnCommand);
  JoinPage(kSetEntryM63, NamedPage<"M63.lay">(m63_init, Activate, NoInput, m63_before_draw, arrow_focus, RestoreAtExit),
           tmq_hmi_M63_OnCommand);
  // M631 is built on the layout of M63, which is why both can share bind_dialog, arrows and the
  // label lbldistance.
  JoinPage(kSetEntryM631,
           PageOf(Layout<"M63.lay">, m631_init, Activate, NoInput, m631_before_draw, arrow_focus, RestoreAtExit,
                  Layout<"M631.lay">),
           tmq_hmi_M631_OnCommand);
}
