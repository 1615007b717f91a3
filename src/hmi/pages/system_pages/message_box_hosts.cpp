// The message boxes' host pages D1 (one button), D2 (two buttons), D21 (the
// timed box's two buttons) and D3 (up to four buttons): they save the screen
// under themselves, put it back before each draw and when they close, and
// hold the dialog widgets the boxes fill.
#include "hmi/pages/system_pages/page_kit.h"
#include "ui/controls.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace sys_page;

namespace {

constexpr uint32_t kDialogPlain = TMQ_MBOX_PLAIN, kDialogTimed = TMQ_MBOX_TIMED;

void bind_tool_tips(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{kDialogPlain, "dlgToolTip1", kHidden}, {kDialogTimed, "dlgToolTip", kHidden}};
  Bind(page, nullptr, kWidgets);
  SaveArea(page);
}
// Until a box fills it, D3 shows its default message (the layout's text
// beside the information mark) and none of its other message labels.
void d3_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{kDialogPlain, "dlgAddressBook", kNoHandler}};
  Bind(page, nullptr, kWidgets);
  for (const char* name : {"lblToolTip", "lblToolTip1", "lblToolTip2", "lblToolTip4", "lblToolTip5", "imgExclamation1",
                           "imgExclamation2", "imgExclamation3", "imgExclamation5", "imgExclamation6"})
    shared_ui::ShowNamed(name, false);
  SaveArea(page);
}
int32_t d2_draw(TmqUiHandle page) {
  RestoreArea(page);
  if (State().dialogRedraw != 0) FullRedraw(page);
  return 0;
}

struct Swap {
  uint32_t from, to;
  bool d2Only;
};
constexpr Swap kButton1[] = {{64910, 57090, false}, {64920, 57240, false}, {63400, 63360, true}};
constexpr Swap kButton2[] = {{64940, 57100, false}, {64930, 57250, false}, {63390, 57330, true}};

template <size_t N>
void swap_image(TmqUiHandle button, const Swap (&table)[N], bool d2) {
  if (button == nullptr) return;
  const uint32_t now = shared_ui::PictureOf(button);
  for (const Swap& s : table)
    if (now == s.from && (d2 || !s.d2Only)) {
      tmq_ui_SetWidgetImages(button, s.to);
      return;
    }
}

// The timed box marks its focused button with a focus picture; the first key
// press gives both buttons their plain pictures again.
int32_t reset_images(const TmqUiEvent* e, bool d2) {
  if (e == nullptr || State().keyFocus == 0 || e->state != 1) return 0;
  const bool touchToo = d2 && State().scheme == 3;
  if (e->kind != TMQ_UI_EV_KEY && !(touchToo && e->kind == TMQ_UI_EV_TOUCH)) return 0;
  TmqUiHandle dialog = shared_ui::WidgetById(kDialogTimed);
  if (dialog == nullptr) return 0;
  auto* d = reinterpret_cast<TmqDialogBoxOps*>(dialog);
  swap_image(d->GetButton(dialog, 1), kButton1, d2);
  swap_image(d->GetButton(dialog, 2), kButton2, d2);
  return 0;
}

const TmqPageDescriptor kHosts[] = {
    PageOf(Layout<"D1.lay">, bind_tool_tips, Activate, NoInput, RestoreAndRedraw, NoStep, RestoreAtExit,
           tmq_hmi_D1_GetPageName),
    PageOf(Layout<"D2.lay">, bind_tool_tips, Activate, tmq_hmi_D2_OnInput, d2_draw, NoStep, RestoreAtExit,
           tmq_hmi_D2_GetPageName),
    NamedPage<"D21.lay">(bind_tool_tips, Activate, tmq_hmi_D21_OnInput, RestoreBeforeDraw, NoStep, RestoreAtExit),
    NamedPage<"D3.lay">(d3_init, Activate, NoInput, RestoreAndRedraw, NoStep, RestoreAtExit),
};

}  // namespace

const char* tmq_hmi_D1_GetPageName() { return "D1.lay"; }
const char* tmq_hmi_D2_GetPageName() { return "D2.lay"; }
int32_t tmq_hmi_D2_OnInput(TmqUiHandle, const TmqUiEvent* e) { return reset_images(e, true); }
int32_t tmq_hmi_D21_OnInput(TmqUiHandle, const TmqUiEvent* e) { return reset_images(e, false); }

const TmqPageDescriptor* tmq_hmi_MessageBoxHost(int index) {
  return index >= 0 && index < 4 ? &kHosts[index] : nullptr;
}

void tmq_hmi_JoinMessageBoxHosts() {
  const int entries[] = {kSysEntryD1, kSysEntryD2, kSysEntryD21, kSysEntryD3};
  TmqSharedServices* shared = tmq_ui_SharedServices();
  for (int i = 0; i < 4; ++i) {
    JoinPage(entries[i], kHosts[i], nullptr);
    shared->dialogPages[i] = &kHosts[i];
  }
}
