// The dialog box: one widget carrying a title label, an image box, two more
// labels and four buttons in its own block. It routes keys and touches to its
// buttons, draws its background and then its elements.
#include "ui/controls/class_support.h"
#include "ui/controls/control_host.h"
#include "ui/controls/draw_helpers.h"
#include "ui/model/ui_services.h"

using namespace tmq_ui_class;

namespace {

// Element records inside a dialog record.
constexpr int32_t kDlgTitle = 96;
constexpr int32_t kDlgImage = 244;
constexpr int32_t kDlgSecond = 372;
constexpr int32_t kDlgThird = 520;
constexpr int32_t kDlgButtons[4] = {668, 892, 1116, 1340};
constexpr int32_t kDlgMask = 1564;
constexpr int32_t kDlgExtra = 1566;
constexpr int32_t kDlgRecordEnd = 1568;
constexpr uint16_t kDlgDefaultMask = 7;  // image box and buttons 1 and 2 shown

// The widget's own hit test, kept before the dialog's replaces it.
TmqUiHandle (*g_baseHitTest)(TmqUiHandle, int16_t, int16_t) = nullptr;

TmqDialogBox* DB(TmqUiHandle h) { return inst<TmqDialogBox>(h); }
TmqUiHandle block_handle(uint8_t* block) { return reinterpret_cast<TmqUiHandle>(block); }

TmqUiHandle dlg_Title(TmqUiHandle h) { return DB(h) != nullptr ? block_handle(DB(h)->title) : nullptr; }
TmqUiHandle dlg_Second(TmqUiHandle h) { return DB(h) != nullptr ? block_handle(DB(h)->second) : nullptr; }
TmqUiHandle dlg_Third(TmqUiHandle h) { return DB(h) != nullptr ? block_handle(DB(h)->third) : nullptr; }
TmqUiHandle dlg_Image(TmqUiHandle h) { return DB(h) != nullptr ? block_handle(DB(h)->image) : nullptr; }
TmqUiHandle dlg_Button(TmqUiHandle h, int32_t k) {
  if (DB(h) == nullptr || k < 1 || k > 4) return nullptr;
  return block_handle(DB(h)->buttons[k - 1]);
}

int32_t set_text_of(TmqUiHandle element, const char16_t* text) {
  if (element == nullptr) return TMQ_UI_BAD_STATE;
  return ops<TmqTextElementOps>(element)->SetText(element, text);
}
int32_t dlg_SetTitleText(TmqUiHandle h, const char16_t* t) { return set_text_of(dlg_Title(h), t); }
int32_t dlg_SetSecondText(TmqUiHandle h, const char16_t* t) { return set_text_of(dlg_Second(h), t); }
int32_t dlg_SetThirdText(TmqUiHandle h, const char16_t* t) { return set_text_of(dlg_Third(h), t); }

// Reads an image reference, gives it the bitmap and its bitmap flag, writes it back.
int32_t put_bitmap(TmqUiHandle element, TmqUiImageGetFn get, TmqUiImageSetFn set, uint32_t bitmap) {
  TmqImageRef r{};
  get(element, &r);
  r.picture = bitmap;
  r.flags |= TMQ_UI_IMAGE_PICTURE;
  return set(element, &r);
}

int32_t dlg_SetTitleImageId(TmqUiHandle h, uint32_t bitmap) {
  TmqUiHandle t = dlg_Title(h);
  if (t == nullptr) return TMQ_UI_BAD_STATE;
  return put_bitmap(t, tmq_ui_Ops(t)->GetImageRef, tmq_ui_Ops(t)->SetImageRef, bitmap);
}

int32_t dlg_SetButtonClickHandler(TmqUiHandle h, int32_t k, TmqUiClickFn fn) {
  TmqUiHandle b = dlg_Button(h, k);
  if (b == nullptr) return TMQ_UI_BAD_STATE;
  return tmq_ui_Ops(b)->SetClickHandler(b, fn);
}

int32_t dlg_SetButtonImageIds(TmqUiHandle h, int32_t k, uint32_t first) {
  TmqUiHandle b = dlg_Button(h, k);
  if (b == nullptr) return TMQ_UI_BAD_STATE;
  TmqButtonOps* t = ops<TmqButtonOps>(b);
  put_bitmap(b, tmq_ui_Ops(b)->GetImageRef, tmq_ui_Ops(b)->SetImageRef, first);
  put_bitmap(b, t->pressedImage.get, t->pressedImage.set, first + 1);
  put_bitmap(b, t->focusImage.get, t->focusImage.set, first + 2);
  return put_bitmap(b, t->disabledImage.get, t->disabledImage.set, first + 3);
}

int32_t dlg_SetImageBoxImageId(TmqUiHandle h, uint32_t bitmap) {
  TmqUiHandle i = dlg_Image(h);
  if (i == nullptr) return TMQ_UI_BAD_STATE;
  TmqImageBoxOps* t = ops<TmqImageBoxOps>(i);
  return put_bitmap(i, t->picture.get, t->picture.set, bitmap);
}

int32_t dlg_SetElementMask(TmqUiHandle h, uint16_t mask) {
  TmqDialogBox* d = DB(h);
  if (d == nullptr) return TMQ_UI_BAD_STATE;
  if (d->mask == mask) return 0;
  d->mask = mask;
  TmqUiHandle image = dlg_Image(h);
  tmq_ui_Ops(image)->SetVisible(image, mask & 1);
  for (int32_t k = 1; k <= 4; ++k) {
    TmqUiHandle b = dlg_Button(h, k);
    tmq_ui_Ops(b)->SetVisible(b, (mask >> k) & 1);
  }
  return 0;
}

TmqUiHandle dlg_HitTest(TmqUiHandle h, int16_t x, int16_t y) {
  // A hidden dialog's buttons take no touches, whatever their own state.
  if (h == nullptr || tmq_ui_Ops(h)->IsVisible(h) == 0) return nullptr;
  for (int32_t k = 1; k <= 4; ++k) {
    TmqUiHandle b = dlg_Button(h, k);
    if (b != nullptr && tmq_ui_Ops(b)->HitTest(b, x, y) != nullptr) return b;
  }
  return g_baseHitTest != nullptr ? g_baseHitTest(h, x, y) : nullptr;
}

bool is_button_of(TmqUiHandle h, TmqUiHandle w) {
  for (int32_t k = 1; k <= 4; ++k)
    if (w != nullptr && w == dlg_Button(h, k)) return true;
  return false;
}

int32_t dlg_HandleInput(TmqUiHandle h, const TmqUiEvent* e) {
  TmqDialogBox* d = DB(h);
  if (d == nullptr || e == nullptr) return 0;
  const TmqWidget& w = d->widget;
  if ((w.state & TMQ_UI_VISIBLE) == 0 || (w.state & TMQ_UI_ENABLED) == 0) return 0;
  if (e->kind == TMQ_UI_EV_KEY) {
    TmqUiHandle focused = w.owner != nullptr ? tmq_ui_GetFocus(w.owner) : nullptr;
    if (!is_button_of(h, focused)) return 0;
    if (e->state != TMQ_UI_KEY_DOWN && e->state != TMQ_UI_KEY_UP) return 0;
    return tmq_ui_Ops(focused)->HandleInput(focused, e);
  }
  if (e->kind != TMQ_UI_EV_TOUCH) return tmq_ui_HandleInputStandard(h, e);
  TmqUiHandle target = dlg_HitTest(h, e->x, e->y);
  if (target == nullptr) return 0;
  if (e->state == TMQ_UI_TOUCH_PRESS) {
    // A press on the background forgets the last pressed button, so that a
    // release on that button does not click it.
    d->pressed = target != h ? target : nullptr;
    if (target == h) return 0;
    return tmq_ui_Ops(target)->HandleInput(target, e);
  }
  if (e->state != TMQ_UI_TOUCH_RELEASE) return 0;
  if (target != h && target == d->pressed) return tmq_ui_Ops(target)->HandleInput(target, e);
  if (w.owner != nullptr) tmq_ui_HostOps(w.owner)->ResetPressed(w.owner);
  return 0;
}

int32_t dlg_Draw(TmqUiHandle h) {
  TmqDialogBox* d = DB(h);
  if (d == nullptr) return 0;
  TmqWidget& w = d->widget;
  if ((w.state & TMQ_UI_VISIBLE) == 0) return 0;
  if (w.draw != nullptr && w.draw(h) == 1) return 1;
  const TmqUiRect& r = w.item.bounds;
  if ((w.image.flags & TMQ_UI_IMAGE_FILL) != 0) {
    const TmqUiArea a = tmq_ui_AreaOf(r);
    tmq_ui_FillRect(a.left, a.top, a.right, a.bottom, 0, 0, tmq_ui_ThemedColour(h, w.image.fill), w.windowId);
  }
  if ((w.image.flags & TMQ_UI_IMAGE_PICTURE) != 0) tmq_ui_DrawImage(h, r.x, r.y, w.image.picture, w.windowId);
  const TmqUiHandle order[8] = {dlg_Button(h, 1), dlg_Button(h, 2), dlg_Button(h, 3), dlg_Button(h, 4),
                                dlg_Title(h),     dlg_Second(h),    dlg_Third(h),     dlg_Image(h)};
  for (TmqUiHandle e : order) tmq_ui_Ops(e)->Draw(e);
  return 1;
}

// Up and left look lower in the focus order, down and right higher.
bool looks_lower(int32_t direction) { return direction == 1 || direction == 4; }
bool looks_higher(int32_t direction) { return direction == 2 || direction == 8; }

TmqUiHandle root_of(TmqUiHandle w) {
  for (TmqUiHandle p = w; p != nullptr; p = tmq_ui_Ops(p)->GetParent(p)) w = p;
  return w;
}

int32_t give_focus(TmqUiHandle h, TmqUiHandle from, TmqUiHandle to) {
  if (to == nullptr || to == from) return 0;
  tmq_ui_Ops(to)->SetDirty(to, 1);
  TmqUiEvent gained{};
  gained.kind = TMQ_UI_EV_FOCUS;
  gained.state = TMQ_UI_FOCUS_GAINED;
  tmq_ui_Ops(to)->HandleInput(to, &gained);
  TmqControlHost* host = DB(h)->widget.owner;
  tmq_ui_HostOps(host)->SetFocus(host, to);
  return 1;
}

int32_t dlg_MoveFocus(TmqUiHandle h, TmqUiHandle from, int32_t direction) {
  TmqDialogBox* d = DB(h);
  if (d == nullptr || d->widget.owner == nullptr) return 0;
  const TmqUiHandle start = from != nullptr ? from : h;
  if (tmq_ui_IsKeyFocusMode() == 0) return give_focus(h, from, tmq_ui_DialogFindFocusByDirection(h, start, direction));
  if (tmq_ui_Widget(start)->focusIndex < 0) return 0;
  const int32_t wanted = tmq_ui_FocusTarget(start, direction, 0);
  if (wanted == -1) return 0;
  int32_t lowest = 0x7fffffff, highest = -1;
  TmqUiHandle lowestButton = nullptr, highestButton = nullptr;
  TmqUiHandle to =
      tmq_ui_DialogFindFocusByIndex(h, wanted, direction, &lowest, &lowestButton, &highest, &highestButton);
  if (to == nullptr && (root_of(start) != h || (d->widget.state & TMQ_UI_FOCUS_WRAPS) != 0)) {
    if (wanted < lowest) to = highestButton;
    if (wanted > highest) to = lowestButton;
  }
  return give_focus(h, from, to);
}

}  // namespace

TmqUiHandle tmq_ui_DialogFindFocusByIndex(TmqUiHandle h, int32_t wanted, int32_t direction, int32_t* lowest,
                                          TmqUiHandle* lowestButton, int32_t* highest, TmqUiHandle* highestButton) {
  TmqUiHandle exact = nullptr, near = nullptr;
  int32_t nearIndex = 0;
  for (int32_t k = 1; k <= 4; ++k) {
    TmqUiHandle b = dlg_Button(h, k);
    if (b == nullptr || tmq_ui_IsFocusable(b) == 0) continue;
    const int32_t i = tmq_ui_Widget(b)->focusIndex;
    if (i < *lowest) *lowest = i, *lowestButton = b;
    if (i > *highest) *highest = i, *highestButton = b;
    if (i == wanted) exact = b;
    if (looks_lower(direction) && i < wanted && (near == nullptr || i > nearIndex)) near = b, nearIndex = i;
    if (looks_higher(direction) && i > wanted && (near == nullptr || i < nearIndex)) near = b, nearIndex = i;
  }
  return exact != nullptr ? exact : near;
}

TmqUiHandle tmq_ui_DialogFindFocusByDirection(TmqUiHandle h, TmqUiHandle from, int32_t direction) {
  TmqUiHandle best = nullptr, second = nullptr;
  double bestDistance = 1000000.0, secondDistance = 1000000.0;
  for (int32_t k = 1; k <= 4; ++k) {
    TmqUiHandle b = dlg_Button(h, k);
    if (b != nullptr && tmq_ui_IsFocusable(b) != 0)
      tmq_ui_CompareFocusCandidate(from, b, direction, &best, &bestDistance, &second, &secondDistance);
  }
  return best != nullptr ? best : second;
}

int32_t tmq_ui_GetDialogBoxData(TmqUiHandle h, TmqDialogBox** out) {
  if (h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (h->instance == nullptr) return TMQ_UI_BAD_STATE;
  if (out != nullptr) *out = DB(h);
  return 0;
}

int32_t tmq_ui_CreateDialogBox(const TmqUiCreateRecord* rec) {
  const int32_t r = create_widget<TmqDialogBoxOps, TmqDialogBox>(rec);
  if (r != 0) return r;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  TmqDialogBox* d = DB(h);
  bool made = true;
  for (int k = 0; k < 4 && made; ++k)
    made = create_element(tmq_ui_CreateButton, d->buttons[k], rec, h, kDlgButtons[k], TMQ_CTL_BUTTON) != nullptr;
  made = made && create_element(tmq_ui_CreateLabel, d->title, rec, h, kDlgTitle, TMQ_CTL_LABEL) != nullptr &&
         create_element(tmq_ui_CreateLabel, d->second, rec, h, kDlgSecond, TMQ_CTL_LABEL) != nullptr &&
         create_element(tmq_ui_CreateLabel, d->third, rec, h, kDlgThird, TMQ_CTL_LABEL) != nullptr &&
         create_element(tmq_ui_CreateImageBox, d->image, rec, h, kDlgImage, TMQ_CTL_IMAGE_BOX) != nullptr;
  if (!made) return TMQ_UI_BASE_FAILED;
  // A dialog with themed colours has themed elements.
  if ((d->widget.item.typeBits & TMQ_UI_THEMED_BIT) != 0) {
    for (auto& button : d->buttons) tmq_ui_SetThemedColours(reinterpret_cast<TmqUiHandle>(button), 1);
    for (uint8_t* element : {d->title, d->second, d->third, d->image})
      tmq_ui_SetThemedColours(reinterpret_cast<TmqUiHandle>(element), 1);
  }
  TmqDialogBoxOps* t = ops<TmqDialogBoxOps>(h);
  g_baseHitTest = t->widget.HitTest;
  t->widget.HitTest = dlg_HitTest;
  t->widget.HandleInput = dlg_HandleInput;
  t->widget.Draw = dlg_Draw;
  t->widget.StepInnerFocus = dlg_MoveFocus;
  t->SetTitleText = dlg_SetTitleText;
  t->GetTitleLabel = dlg_Title;
  t->SetTitleImageId = dlg_SetTitleImageId;
  t->SetSecondText = dlg_SetSecondText;
  t->GetSecondLabel = dlg_Second;
  t->SetThirdText = dlg_SetThirdText;
  t->GetThirdLabel = dlg_Third;
  t->GetButton = dlg_Button;
  t->SetButtonClickHandler = dlg_SetButtonClickHandler;
  t->SetButtonImageIds = dlg_SetButtonImageIds;
  t->SetImageBoxImageId = dlg_SetImageBoxImageId;
  t->GetImageBox = dlg_Image;
  t->SetElementMask = dlg_SetElementMask;
  t->SetExtraValue = set_field<DB, &TmqDialogBox::extra>;
  uint16_t mask = kDlgDefaultMask;
  d->extra = 0;
  if (rec->record != nullptr) {
    const ByteSpan s(rec->record, kDlgRecordEnd);
    mask = s.u16(kDlgMask);
    d->extra = s.u16(kDlgExtra);
  }
  // A new dialog's stored mask is 0, so a mask of 0 in the record leaves
  // every element as its own record made it.
  d->mask = 0;
  d->pressed = nullptr;
  dlg_SetElementMask(h, mask);
  return 0;
}
