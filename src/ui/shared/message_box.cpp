// Message boxes: a dialog page pushed over the current page with an icon, a
// text laid out on one of three labels by its length, a title, up to four
// buttons, and in the timed variant a countdown that presses the focused
// button when it runs out.
#include <cstring>

#include "core/core_block.h"
#include "ui/controls/control_classes.h"
#include "ui/draw/text_draw.h"
#include "ui/pages/page_manager.h"
#include "ui/pages/widget_cache.h"
#include "ui/shared/page_access.h"
#include "ui/text/text_utils.h"

using namespace shared_ui;

namespace {

// Picks the dialog page from the box kind, opens it and then works on whatever page is on top, so
// the page must be open before its labels, icons or buttons are looked up. The plain box is done
// once its buttons are bound and its hook has run. The timed box also fills g_timed and starts a
// one-second timer, whose ticks redraw the countdown from that state and at the end press a button
// through the click handler stored on it. There is one such state, so a newer timed box replaces
// the older countdown. The route functions at the end call installed services and change the page.
TmqTimedBoxState g_timed{};

// The buffer for the fitted line has one zeroed element more than this, which leaves room for the
// terminator.
constexpr int32_t kFitCapacity = 64;
constexpr int32_t kCountdownCapacity = 16;

TmqDialogBoxOps* dialog_ops(TmqUiHandle d) { return reinterpret_cast<TmqDialogBoxOps*>(d); }

// ---- the dialog pages' handler sets ----
int32_t set_of_plain(int32_t kind) {
  // The page has to suit the button loop in tmq_ui_ShowMessageBox, which leaves one button visible
  // for kind 0, two for kinds 1 and 4, and hides none for other kinds.
  if (kind == 0) return TMQ_DLG_D1;
  if (kind == 1 || kind == 4) return TMQ_DLG_D2;
  return TMQ_DLG_D3;
}
// Used both to open the page and, in each tick, to find the page name that must still be on top.
// Kind 7, for example, opens D21, and the countdown stops once another page covers it.
int32_t set_of_timed(int32_t kind) {
  switch (kind) {
    case 0:
    case 13:
      return TMQ_DLG_D1;
    case 1:
    case 4:
    case 8:
    case 9:
    case 11:
      return TMQ_DLG_D2;
    case 6:
    case 7:
      return TMQ_DLG_D21;
    default:
      return TMQ_DLG_D3;
  }
}
const char* page_name_of_set(int32_t set) {
  // The names stand in the order of the TMQ_DLG_ numbers 0 to 3, because the set is the index.
  static const char* const kNames[TMQ_DLG_PAGES] = {"D1", "D2", "D21", "D3"};
  return kNames[set];
}

// The set's own layout getter, OnInit, OnBeforeDraw and OnExit, page D1's
// OnActivate and OnAfterDraw, and the input handler the variant chooses.
TmqPageDescriptor handler_set(int32_t set, bool timed) {
  TmqSharedServices* s = tmq_ui_SharedServices();
  const TmqPageDescriptor* own = s->dialogPages[set];
  const TmqPageDescriptor* d1 = s->dialogPages[TMQ_DLG_D1];
  // Starts with all handlers null, so a set that is not installed leaves GetLayoutName null and
  // open_dialog_page can refuse it.
  TmqPageDescriptor d{};
  if (own != nullptr) {
    d.GetLayoutName = own->GetLayoutName;
    d.OnInit = own->OnInit;
    d.OnBeforeDraw = own->OnBeforeDraw;
    d.OnExit = own->OnExit;
  }
  if (d1 != nullptr) {
    d.OnActivate = d1->OnActivate;
    d.OnAfterDraw = d1->OnAfterDraw;
    d.OnInput = d1->OnInput;
  }
  // A plain box of kind 1 gets D2's layout with D1's input handler, while a timed box of kind 1
  // takes both from D2. D21 uses its own handler in either variant.
  const bool ownInput = (set == TMQ_DLG_D2 && timed) || set == TMQ_DLG_D21;
  if (ownInput) d.OnInput = own != nullptr ? own->OnInput : nullptr;
  return d;
}

TmqUiHandle open_dialog_page(int32_t set, bool timed) {
  TmqPageManager* m = tmq_ui_GetPageManager();
  if (m == nullptr) return nullptr;
  // The page keeps the descriptor by value, so one per call is enough.
  const TmqPageDescriptor d = handler_set(set, timed);
  if (d.GetLayoutName == nullptr) return nullptr;
  return tmq_ui_OpenPage(m, &d);
}

// ---- text layout ----
int32_t text_size(TmqUiHandle label) {
  uint8_t style[4] = {};
  reinterpret_cast<TmqTextElementOps*>(label)->GetTextStyle(label, style);
  // The third style byte is the size that the measuring and fitting calls take.
  return style[2];
}

int32_t text_width(const char16_t* text, int32_t size) {
  if (text == nullptr || text[0] == 0) return 0;
  TmqRect16 area{0, 0, 0, 0};
  // A failed measurement counts as width 0, so layout_text then treats the text as fitting the
  // first label.
  if (tmq_ui_MeasureText(text, size, &area) != 0) return 0;
  // Both edges belong to the text: left 0 and right 179 make a width of 180.
  return area.right - area.left + 1;
}

TmqUiRect bounds_of(TmqUiHandle w) {
  TmqUiRect r{};
  if (w != nullptr) w->GetBounds(w, &r);
  return r;
}

void set_icon(TmqUiHandle icon, int32_t kind) {
  if (icon == nullptr) return;
  SetPicture(icon, tmq_ui_MessageIconPicture(kind));
  Show(icon, true);
}

// The layout shared by both variants over their labels and icons.
void layout_text(const char16_t* text, int32_t icon, const char* const labels[3], const char* const icons[3],
                 const char* const hidden[3]) {
  // The dialog carries a second group of icons that belongs to the other variant; it is hidden
  // first so that one icon remains at the end.
  for (int k = 0; k < 3; ++k) ShowNamed(hidden[k], false);
  TmqUiHandle first = WidgetByName(labels[0]);
  if (first == nullptr) return;
  // Only the label that takes the text is shown (a host page may have hidden
  // it while it showed no message).
  auto show_only = [&](int which) {
    for (int k = 0; k < 3; ++k) ShowNamed(labels[k], k == which);
  };
  // Size and bounds come from the first label even when another one takes the text, so all the
  // width comparisons below use the same measure.
  const int32_t size = text_size(first);
  const TmqUiRect b = bounds_of(first);
  const int32_t width = text_width(text, size);
  auto* t = reinterpret_cast<TmqTextElementOps*>(first);
  TmqUiHandle shown = nullptr;
  // The comparison is strict: a text exactly as wide as the label already goes to one of the
  // larger labels.
  if (width < b.width) {
    t->SetTextAlign(first, 3);
    SetText(first, text);
    show_only(0);
    ShowNamed(icons[1], false);
    ShowNamed(icons[2], false);
    shown = WidgetByName(icons[0]);
    if (shown != nullptr) {
      TmqUiRect r = bounds_of(shown);
      // Moves the icon right by half of the free space so that it stays beside the centred text.
      // With a label 300 wide and a text of 180 it moves by 60 from its current x.
      r.x = static_cast<int16_t>(r.x + (b.width - width) / 2);
      shown->SetBounds(shown, &r);
    }
  } else {
    // The first line as the label's area takes it, then what is left.
    const TmqRect16 area{b.x, b.y, static_cast<int16_t>(b.x + b.width), static_cast<int16_t>(b.y + b.height)};
    char16_t line[kFitCapacity + 1] = {};
    tmq_ui_FitText(1, text, size, &area, line, kFitCapacity);
    const int32_t taken = tmq_ui_WideLength(line);
    const int32_t total = text != nullptr ? tmq_ui_WideLength(text) : 0;
    // The start of the rest is capped at the text's length, so it never passes the terminator. If
    // 25 of 40 characters fit, it starts at index 25; if all fit, it is empty, measures 0 and
    // counts as two lines.
    const char16_t* rest = text != nullptr ? text + (taken < total ? taken : total) : nullptr;
    const bool twoLines = text_width(rest, size) < b.width;
    const int which = twoLines ? 1 : 2;
    SetText(WidgetByName(labels[which]), text);
    show_only(which);
    // Hides the larger layout's icon that was not chosen; the chosen one is shown by set_icon
    // after its picture is set.
    ShowNamed(icons[twoLines ? 2 : 1], false);
    ShowNamed(icons[0], false);
    shown = WidgetByName(icons[which]);
  }
  set_icon(shown, icon);
}

// ---- buttons ----
TmqUiClickFn handler_of(int k, TmqUiClickFn h1, TmqUiClickFn h2, TmqUiClickFn h3, TmqUiClickFn h4) {
  // Button numbers run from 1 to 4, so the array index is one less; other values of k are not
  // allowed.
  const TmqUiClickFn h[4] = {h1, h2, h3, h4};
  return h[k - 1];
}

void bind_button(TmqUiHandle button, int k, TmqUiClickFn handler) {
  // The user value becomes the button's index from 0, so the third button carries 2. The handler
  // is stored on the button itself, where tmq_ui_PressDefaultButton fetches it when the countdown
  // ends.
  button->SetUserValue(button, static_cast<uint32_t>(k - 1));
  tmq_ui_Ops(button)->SetClickHandler(button, handler);
}

// Picture bases for the first two buttons of a timed box, with the picture each takes while
// focused. A focused value of 0 means that the picture set from the base stays.
struct TimedPictures {
  int32_t kind;
  uint32_t first, second, firstFocused, secondFocused;
};
constexpr TimedPictures kTimedPictures[] = {
    {1, 57170, 57180, 0, 0},          {4, 57090, 57100, 64910, 64940}, {6, 57240, 57240, 64920, 64920},
    {7, 57240, 57240, 64920, 64920},  {8, 63400, 63370, 0, 0},         {9, 57170, 57330, 53220, 63390},
    {11, 53240, 57330, 53250, 63390},
};
// Kinds without a row, such as 0 and 13, give null, and the caller then leaves the buttons'
// pictures alone. The pointer refers to the constant table and stays valid.
const TimedPictures* timed_pictures(int32_t kind) {
  for (const TimedPictures& p : kTimedPictures)
    if (p.kind == kind) return &p;
  return nullptr;
}

// Kind 13 hides all buttons, kind 0 leaves the first, and kinds 1 and 4 leave the first two. The
// last line serves buttons 3 and 4 alike.
bool timed_hides(int32_t kind, int k) {
  if (k == 1) return kind == 13;
  if (k == 2) return kind == 0 || kind == 13;
  return kind == 0 || kind == 1 || kind == 4 || kind == 13;
}

}  // namespace

TmqTimedBoxState* tmq_ui_TimedBoxState() { return &g_timed; }

uint32_t tmq_ui_MessageIconPicture(int32_t icon) {
  switch (icon) {
    case 16:
      return 52540;
    case 32:
      return 52530;
    case 48:
      return 52520;
    default:
      return 52550;
  }
}

void tmq_ui_LayoutMessageText(const char16_t* text, int32_t icon) {
  static const char* const kLabels[3] = {"lblToolTip3", "lblToolTip4", "lblToolTip5"};
  static const char* const kIcons[3] = {"imgExclamation4", "imgExclamation5", "imgExclamation6"};
  static const char* const kHidden[3] = {"imgExclamation1", "imgExclamation2", "imgExclamation3"};
  layout_text(text, icon, kLabels, kIcons, kHidden);
}

void tmq_ui_LayoutTimedText(const char16_t* text, int32_t icon, int32_t kind) {
  // These two kinds have a single text label without measuring or icons, and their countdown goes
  // into the button captions.
  if (kind == 6 || kind == 7) {
    SetText(WidgetByName("lblToolTip"), text);
    return;
  }
  static const char* const kLabels[3] = {"lblToolTip", "lblToolTip1", "lblToolTip2"};
  static const char* const kIcons[3] = {"imgExclamation1", "imgExclamation2", "imgExclamation3"};
  static const char* const kHidden[3] = {"imgExclamation4", "imgExclamation5", "imgExclamation6"};
  layout_text(text, icon, kLabels, kIcons, kHidden);
}

int32_t tmq_ui_ShowMessageBox(int32_t icon, uint32_t titlePicture, int32_t kind, const char16_t* title,
                              const char16_t* text, int32_t focus, TmqUiClickFn onButton1, TmqUiClickFn onButton2,
                              TmqUiClickFn onButton3, TmqUiClickFn onButton4) {
  TmqSharedServices* s = tmq_ui_SharedServices();
  TmqPageManager* m = tmq_ui_GetPageManager();
  TmqUiHandle top = TopPage();
  // The screen under the route pages' popups comes back from the second UI window.
  if (top != nullptr && (TopIs("R12") || TopIs("R32"))) tmq_ui_RestoreWidgetArea(top);
  if (s->dialogRefresh != nullptr) *s->dialogRefresh = 0;
  // A plain box already on top is closed first, so that plain boxes replace each other instead of
  // piling up. The tag set on the page below is what identifies it.
  if (top != nullptr && top->GetUserValue(top) == TMQ_MBOX_TAG && m != nullptr) tmq_ui_Back(m);
  TmqUiHandle page = open_dialog_page(set_of_plain(kind), false);
  if (page == nullptr) return 0;
  page->SetUserValue(page, TMQ_MBOX_TAG);
  TmqUiHandle dialog = WidgetById(TMQ_MBOX_PLAIN);
  // The id must belong to a dialog box control, because the cast in dialog_ops is valid for that
  // type alone.
  if (dialog == nullptr || tmq_ui_TypeOf(dialog) != TMQ_CTL_DIALOG_BOX) return 0;
  tmq_ui_LayoutMessageText(text, icon);
  Show(dialog, true);
  TmqDialogBoxOps* d = dialog_ops(dialog);
  d->SetTitleText(dialog, title);
  d->SetImageBoxImageId(dialog, 0);
  // A title picture of 0 keeps the one the dialog already has.
  if (titlePicture != 0) d->SetTitleImageId(dialog, titlePicture);
  for (int k = 1; k <= 4; ++k) {
    TmqUiHandle b = d->GetButton(dialog, k);
    if (b == nullptr) continue;
    bind_button(b, k, handler_of(k, onButton1, onButton2, onButton3, onButton4));
    if (k <= 2 && (kind == 1 || kind == 4))
      SetButtonImages(b, kind == 1 ? (k == 1 ? 57170 : 57180) : (k == 1 ? 57090 : 57100));
    // Button numbers start at 1, so a focus of 0 leaves the focus where the opened page put it.
    if (k == focus) Focus(b);
    if ((kind == 0 && k >= 2) || ((kind == 1 || kind == 4) && k >= 3)) Show(b, false);
  }
  auto hook = Hook<TmqSharedDialogHookFn>(TMQ_HOOK_MESSAGE_BOX);
  return hook != nullptr ? hook(dialog) : 0;
}

int32_t tmq_ui_ShowTimedMessageBox(int32_t icon, uint32_t titlePicture, int32_t kind, const char16_t* title,
                                   const char16_t* text, int32_t timeoutMs, int32_t focus, TmqUiClickFn onButton1,
                                   TmqUiClickFn onButton2, TmqUiClickFn onButton3, TmqUiClickFn onButton4) {
  TmqSharedServices* s = tmq_ui_SharedServices();
  if (s->dialogRefresh != nullptr) *s->dialogRefresh = 0;
  // The prompt for kind 8 is started before the page opens, and it is skipped unless both services
  // are installed.
  if (kind == 8 && s->loadString != nullptr && s->playPromptText != nullptr) s->playPromptText(s->loadString(126), -2);
  TmqUiHandle page = open_dialog_page(set_of_timed(kind), true);
  if (page == nullptr) return 0;
  TmqUiHandle dialog = WidgetById(TMQ_MBOX_TIMED);
  if (dialog == nullptr || tmq_ui_TypeOf(dialog) != TMQ_CTL_DIALOG_BOX) return 0;
  TmqDialogBoxOps* d = dialog_ops(dialog);
  Show(dialog, true);
  if (kind != 6 && kind != 7) d->SetTitleText(dialog, title);
  d->SetImageBoxImageId(dialog, 0);
  tmq_ui_LayoutTimedText(text, icon, kind);
  if (titlePicture != 0) d->SetTitleImageId(dialog, titlePicture);
  // Unlike the plain box, a focus of 0 here means button 2.
  if (focus == 0) focus = 2;
  const TimedPictures* pictures = timed_pictures(kind);
  for (int k = 1; k <= 4; ++k) {
    TmqUiHandle b = d->GetButton(dialog, k);
    if (b == nullptr) continue;
    const TmqUiClickFn handler = handler_of(k, onButton1, onButton2, onButton3, onButton4);
    bind_button(b, k, handler);
    if (pictures != nullptr && k <= 2) SetButtonImages(b, k == 1 ? pictures->first : pictures->second);
    if (timed_hides(kind, k)) Show(b, false);
    if (k != focus) continue;
    Focus(b);
    const uint32_t focused = pictures == nullptr ? 0
                             : k == 1            ? pictures->firstFocused
                             : k == 2            ? pictures->secondFocused
                                                 : 0;
    if (focused != 0) SetFocusedPicture(b, focused);
    // The marker tells tmq_ui_ShowCountdown which of the two captions carries the seconds for
    // kinds 6 and 7, so other button numbers are not recorded.
    if (k <= 2) g_timed.marker = k;
    // Without a positive timeout the focused button counts as pressed at once: its handler's
    // result is returned, and the hook, the countdown state and the timer are skipped.
    if (timeoutMs <= 0) return handler != nullptr ? handler(b) : 0;
  }
  auto hook = Hook<TmqSharedDialogHookFn>(TMQ_HOOK_TIMED_BOX);
  if (hook != nullptr) hook(dialog);
  // The state must be complete before the countdown is first drawn, since the drawing reads the
  // kind, and before the timer starts, since the ticks read the rest.
  g_timed.timeout = timeoutMs;
  g_timed.elapsed = 0;
  g_timed.kind = kind;
  g_timed.focus = focus;
  tmq_ui_ShowCountdown(timeoutMs);
  return static_cast<int32_t>(StartTimer(TMQ_TIMER_MESSAGE_BOX, 1000, tmq_ui_TimedBoxTick));
}

void tmq_ui_ShowCountdown(int32_t remainingMs) {
  TmqUiHandle dialog = WidgetById(TMQ_MBOX_TIMED);
  if (dialog == nullptr || tmq_ui_TypeOf(dialog) != TMQ_CTL_DIALOG_BOX) return;
  TmqDialogBoxOps* d = dialog_ops(dialog);
  // Whole seconds, rounded down: 9500 ms shows as 9.
  const int32_t seconds = remainingMs / 1000;
  char16_t text[kCountdownCapacity] = {};
  if (g_timed.kind == 6 || g_timed.kind == 7) {
    // "是" / "否" and "主道" / "辅道" in GBK.
    const char* captions[2] = {g_timed.kind == 7 ? "\xCA\xC7" : "\xD6\xF7\xB5\xC0",
                               g_timed.kind == 7 ? "\xB7\xF1" : "\xB8\xA8\xB5\xC0"};
    for (int k = 1; k <= 2; ++k) {
      if (k == g_timed.marker)
        tmq_ui_FormatToWide(text, kCountdownCapacity, "%s(%d)", captions[k - 1], seconds);
      else
        tmq_ui_FormatToWide(text, kCountdownCapacity, "%s", captions[k - 1]);
      SetText(d->GetButton(dialog, k), text);
    }
    return;
  }
  tmq_ui_FormatToWide(text, kCountdownCapacity, "(%d)", seconds);
  SetText(d->GetThirdLabel(dialog), text);
}

void tmq_ui_TimedBoxTick() {
  const int32_t set = set_of_timed(g_timed.kind);
  // A page of the same name opened over the box (a plain box on D1) shows no
  // timed dialog: its buttons are not the countdown's to press.
  if (!TopIs(page_name_of_set(set)) || !IsVisible(WidgetById(TMQ_MBOX_TIMED))) {
    // The countdown is dropped without pressing anything, because the user has moved to another
    // page or the box is hidden.
    KillTimer(TMQ_TIMER_MESSAGE_BOX);
    g_timed.kind = 0;
    return;
  }
  // Time is counted in ticks of 1000 ms, not read from a clock. A timeout of 2500 leaves 1500,
  // then 500, then -500, so the button is pressed on the third tick.
  g_timed.elapsed += 1000;
  const int32_t remaining = g_timed.timeout - g_timed.elapsed;
  if (remaining > 0) {
    tmq_ui_ShowCountdown(remaining);
  } else {
    KillTimer(TMQ_TIMER_MESSAGE_BOX);
    // Timer and state are cleared before the press, because the handler may open another timed box
    // whose new state and timer must survive. The focus is kept, as the press still needs it.
    g_timed.timeout = g_timed.elapsed = g_timed.kind = 0;
    tmq_ui_PressDefaultButton();
  }
  RedrawTop(1);
}

void tmq_ui_PressDefaultButton() {
  TmqUiHandle button = nullptr;
  // With key focus on, the user may have moved to another button during the countdown, so the page
  // is asked for the focused widget. Otherwise the button number given at opening counts.
  if (KeyFocus()) {
    TmqUiHandle top = TopPage();
    if (top != nullptr) button = tmq_ui_PageOps(top)->GetFocusedWidget(top);
  } else {
    TmqUiHandle dialog = WidgetById(TMQ_MBOX_TIMED);
    if (dialog != nullptr && tmq_ui_TypeOf(dialog) == TMQ_CTL_DIALOG_BOX)
      button = dialog_ops(dialog)->GetButton(dialog, g_timed.focus);
  }
  // Cleared before the handler runs, so that a focus stored by a new timed box is not wiped
  // afterwards.
  g_timed.focus = 0;
  if (button == nullptr) return;
  const TmqUiClickFn handler = tmq_ui_Ops(button)->GetClickHandler(button);
  if (handler != nullptr) handler(button);
}

int32_t tmq_ui_ShowRouteOverview() {
  TmqSharedServices* s = tmq_ui_SharedServices();
  TmqPageManager* m = tmq_ui_GetPageManager();
  // Mode 0 opens the overview page and mode 1 goes to the home page; other values do nothing.
  const uint8_t mode = Setting(shared_set::kRouteOverviewMode);
  if (mode == 0) {
    if (m != nullptr && s->routeOverviewPage != nullptr) tmq_ui_OpenPage(m, s->routeOverviewPage);
  } else if (mode == 1) {
    if (s->finishTrackAndShowMap != nullptr) s->finishTrackAndShowMap();
    if (m != nullptr) tmq_ui_Home(m);
  }
  return 0;
}

int32_t tmq_ui_OnReplanBoxOk() {
  TmqSharedServices* s = tmq_ui_SharedServices();
  if (s->clearRecalcFlag != nullptr) s->clearRecalcFlag();
  return tmq_ui_ShowRouteOverview();
}

int32_t tmq_ui_ReplanAvoidingClosures() {
  TmqSharedServices* s = tmq_ui_SharedServices();
  const int32_t result = s->planRoute != nullptr ? s->planRoute(8, 1, Setting(shared_set::kRoutePreference)) : 0;
  // Results 0 and 126 both continue to the overview, and a missing planning service counts as 0.
  // Other results open a box with one button, whose text may be null and is then shown empty.
  if (result != 0 && result != 126) {
    const char16_t* text = s->loadString != nullptr ? s->loadString(146) : nullptr;
    tmq_ui_ShowMessageBox(16, 0, 0, nullptr, text, 1, s->onClosureBoxOk, nullptr, nullptr, nullptr);
    if (s->tellClosureNotAvoidable != nullptr) s->tellClosureNotAvoidable();
  } else {
    tmq_ui_ShowRouteOverview();
  }
  return 0;
}

int32_t tmq_ui_CancelRouteAndHome() {
  TmqSharedServices* s = tmq_ui_SharedServices();
  if (s->clearRoutePlanInputs != nullptr) s->clearRoutePlanInputs(255);
  if (s->prepareAvoidRoads != nullptr) s->prepareAvoidRoads();
  if (s->dropRoute != nullptr) s->dropRoute();
  if (s->saveRouteParams != nullptr) s->saveRouteParams();
  TmqPageManager* m = tmq_ui_GetPageManager();
  // Going home comes last, after the route has been dropped and its parameters saved.
  if (m != nullptr) tmq_ui_Home(m);
  return 0;
}
