// The list-row state button: the row widget of the lists. A button with the
// row's content layer drawn over it and taking touches first, a second layer,
// two values for the pages, and two more display states for the list's
// selected row with their own images.
#include "ui/controls/class_support.h"
#include "ui/controls/control_host.h"

using namespace tmq_ui_class;

namespace {

// State button record, behind the button's part.
constexpr int32_t kFirstValue = 232;
// Two 32-bit values come first, then three image blocks of 28 bytes each; the last ends at
// kRecordSize, which bounds the reads at creation.
constexpr int32_t kSecondValue = 236;
constexpr int32_t kSelectedImage = 240;
constexpr int32_t kSelectedFocusedImage = 268;
constexpr int32_t kThirdImage = 296;
constexpr int32_t kRecordSize = 324;

enum : uint8_t { kNormal = 0, kPressed = 1, kFocused = 2, kDisabled = 3 };

TmqStateButton* S(TmqUiHandle h) { return inst<TmqStateButton>(h); }
// For the functions other code calls with any widget.
TmqStateButton* row_of(TmqUiHandle h) { return tmq_ui_TypeOf(h) == TMQ_CTL_STATE_BUTTON ? S(h) : nullptr; }

bool is_toggle(TmqUiHandle h) {
  const int32_t type = tmq_ui_TypeOf(h);
  return type == TMQ_CTL_CHECK_BOX || type == TMQ_CTL_RADIO_BUTTON;
}

// A missing layer, or one whose table has no walk function, counts as an empty walk and returns 0,
// so callers need no check of their own.
int32_t walk_layer(TmqUiHandle layer, TmqUiRowWidgetFn fn, void* argument) {
  if (layer == nullptr) return 0;
  TmqLayerOps* t = ops<TmqLayerOps>(layer);
  return t->ForEachWidget != nullptr ? t->ForEachWidget(layer, fn, argument) : 0;
}

void walk_both(TmqStateButton* s, TmqUiRowWidgetFn fn, void* argument) {
  walk_layer(s->firstChild, fn, argument);
  walk_layer(s->secondChild, fn, argument);
}

// Gives a check box or radio button the state passed by pointer and leaves other widgets alone. It
// returns 1 for both kinds, as clear_toggle does.
int32_t press_toggle(TmqUiHandle, TmqUiHandle w, void* state, void*) {
  if (is_toggle(w)) tmq_ui_SetButtonState(w, *static_cast<int32_t*>(state));
  return 1;
}

int32_t clear_toggle(TmqUiHandle, TmqUiHandle w, void*, void*) {
  if (!is_toggle(w)) return 1;
  tmq_ui_SetToggleChecked(w, 0);
  const int32_t state = tmq_ui_GetButtonState(w);
  // Pressed and focused go back to normal along with the check mark. Other states stay, so a
  // disabled toggle remains disabled.
  if (state == kPressed || state == kFocused) tmq_ui_SetButtonState(w, kNormal);
  return 1;
}

// The callback gets the address of this function's own parameter, so the state is valid during the
// walk and must not be kept beyond it.
void press_toggles(TmqStateButton* s, int32_t state) { walk_both(s, press_toggle, &state); }
TmqWidget& widget_of(TmqStateButton* s) { return s->button.text.widget; }

int32_t row_SetEnabled(TmqUiHandle h, int32_t flag) {
  TmqStateButton* s = S(h);
  if (h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (s == nullptr) return TMQ_UI_BAD_STATE;
  TmqWidget& w = widget_of(s);
  if (((w.state & TMQ_UI_ENABLED) != 0) == (flag != 0)) return 0;
  w.state ^= TMQ_UI_ENABLED;
  w.state |= TMQ_UI_DIRTY;
  // Enabling resets the disabled state to normal and leaves other states alone. Disabling
  // overwrites whatever was there, so a selected row that is disabled and enabled again comes back
  // as normal.
  if (flag != 0 && s->button.state == kDisabled) s->button.state = kNormal;
  if (flag == 0) s->button.state = kDisabled;
  // Runs after the row's own state is settled, because the toggles in both layers take over that
  // state.
  press_toggles(s, s->button.state);
  return 0;
}

// The content layer's widget under the point, else the row by the base rule.
TmqUiHandle row_HitTest(TmqUiHandle h, int16_t x, int16_t y) {
  TmqStateButton* s = S(h);
  if (s == nullptr) return nullptr;
  // Content widgets win over the row, so a caller can get back a handle that is not the row's. The
  // second layer is not asked.
  if (s->firstChild != nullptr) {
    TmqUiHandle hit = tmq_ui_Ops(s->firstChild)->HitTest(s->firstChild, x, y);
    if (hit != nullptr) return hit;
  }
  if ((widget_of(s).state & TMQ_UI_VISIBLE) == 0 || !tmq_ui_InBounds(h, x, y)) return nullptr;
  return h;
}

// A touch on a widget inside the row reaches that widget, then the row.
int32_t row_HandleInput(TmqUiHandle h, const TmqUiEvent* e) {
  if (S(h) == nullptr || e == nullptr) return 0;
  if (e->kind == TMQ_UI_EV_TOUCH && (e->state == TMQ_UI_TOUCH_PRESS || e->state == TMQ_UI_TOUCH_RELEASE)) {
    // Goes through the table instead of calling row_HitTest directly, so a replaced hit test is
    // respected. Moves and other events skip this block and go straight to the button.
    TmqUiHandle hit = tmq_ui_Ops(h)->HitTest(h, e->x, e->y);
    if (hit != nullptr && hit != h) {
      // The count is taken before the widget runs, since its handler may close the page the row
      // belongs to. A changed count returns the widget's result at once, and the row is not
      // touched again.
      const uint32_t closed = tmq_ui_PagesClosed();
      const int32_t r = tmq_ui_Ops(hit)->HandleInput(hit, e);
      if (tmq_ui_PagesClosed() != closed) return r;  // the widget closed the row's page
    }
  }
  return tmq_ui_ButtonHandleInput(h, e);
}

// The selected states show their own image when the checked highlight is on
// (the focused image when that has no bitmap) and look focused when it is off.
// Every picture drawn decides the opaque flag.
const TmqImageRef* pick_row_image(TmqUiHandle h, bool* settled) {
  // Hands the choice of image to tmq_ui_DrawButtonWith. The pointer refers to a field of the
  // instance, so it must not outlive the row.
  TmqStateButton* s = S(h);
  TmqButton& b = s->button;
  *settled = true;
  const bool highlight = tmq_ui_GetFocusHighlight() != 0;
  // With the focus highlight off, a focused row looks like a normal one, and so does a selected
  // row when the checked highlight is off as well.
  const TmqImageRef* focused = highlight ? &b.focusImage : &b.text.widget.image;
  switch (b.state) {
    case kPressed:
      return &b.pressedImage;
    case kFocused:
      return focused;
    case kDisabled:
      return &b.disabledImage;
    case TMQ_UI_ROW_SELECTED:
    case TMQ_UI_ROW_SELECTED_FOCUSED: {
      if (tmq_ui_GetCheckedHighlight() == 0) return focused;
      const TmqImageRef& own = b.state == TMQ_UI_ROW_SELECTED ? s->selectedImage : s->selectedFocusedImage;
      // The fallback is the focus image itself, whatever the focus highlight says: a selected row
      // without a picture of its own still stands out from its neighbours.
      return (own.flags & TMQ_UI_IMAGE_PICTURE) != 0 ? &own : &b.focusImage;
    }
    default:
      return &b.text.widget.image;
  }
}

// Without an instance the result is 1, the same number creation gives the first value when there
// is no record.
int32_t row_GetFirstValue(TmqUiHandle h) { return S(h) != nullptr ? S(h)->firstValue : 1; }
int32_t row_GetSecondValue(TmqUiHandle h) { return S(h) != nullptr ? S(h)->secondValue : 1; }
TmqUiHandle row_GetFirstChild(TmqUiHandle h) { return S(h) != nullptr ? S(h)->firstChild : nullptr; }
TmqUiHandle row_GetSecondChild(TmqUiHandle h) { return S(h) != nullptr ? S(h)->secondChild : nullptr; }

// Visits the content layer alone, while the toggle functions walk both layers. A missing row,
// function or instance gives the same error code.
int32_t row_ForEachRowWidget(TmqUiHandle h, TmqUiRowWidgetFn fn, void* argument) {
  TmqStateButton* s = S(h);
  if (h == nullptr || fn == nullptr || s == nullptr) return TMQ_UI_NULL_ARGUMENT;
  return walk_layer(s->firstChild, fn, argument);
}

}  // namespace

// Unchecks the toggles in both layers and leaves the row's own state unchanged. Widgets of another
// type are refused with an error.
int32_t tmq_ui_ClearRowToggles(TmqUiHandle h) {
  TmqStateButton* s = row_of(h);
  if (s == nullptr) return TMQ_UI_BAD_STATE;
  walk_both(s, clear_toggle, nullptr);
  return 0;
}

int32_t tmq_ui_SyncRowToggles(TmqUiHandle h) {
  TmqStateButton* s = row_of(h);
  if (s == nullptr) return TMQ_UI_BAD_STATE;
  const int32_t state = s->button.state;
  // The two selected states belong to rows, so the toggles get the plain state that matches:
  // selected becomes normal, selected and focused becomes focused. Other states pass through
  // unchanged.
  press_toggles(s, state == TMQ_UI_ROW_SELECTED ? kNormal : state == TMQ_UI_ROW_SELECTED_FOCUSED ? kFocused : state);
  return 0;
}

int32_t tmq_ui_DrawStateButton(TmqUiHandle h) {
  TmqStateButton* s = row_of(h);
  if (s == nullptr) return 1;
  // The button is drawn first so that the content layer lies on top of it. The content is skipped
  // for a hidden row, and the second layer is not drawn here.
  tmq_ui_DrawButtonWith(h, pick_row_image);
  if (s->firstChild != nullptr && (widget_of(s).state & TMQ_UI_VISIBLE) != 0)
    tmq_ui_Ops(s->firstChild)->Draw(s->firstChild);
  return 1;
}

// Installed as the button's state hook at creation. A pressed or focused row activates itself in
// its list; other states, or a row without a parent, do nothing and still return 0.
int32_t tmq_ui_NotifyRowState(TmqUiHandle h) {
  TmqStateButton* s = row_of(h);
  if (s == nullptr) return TMQ_UI_BAD_STATE;
  TmqUiHandle list = widget_of(s).parent;
  if ((s->button.state == kPressed || s->button.state == kFocused) && list != nullptr) tmq_ui_ListActivateRow(list, h);
  return 0;
}

// Stores the handles without destroying the layers they replace, so those remain the caller's
// concern. Null detaches a layer, and the functions here check for that before using one.
int32_t tmq_ui_SetRowChildren(TmqUiHandle h, TmqUiHandle first, TmqUiHandle second) {
  TmqStateButton* s = row_of(h);
  if (h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (s == nullptr) return TMQ_UI_BAD_STATE;
  s->firstChild = first;
  s->secondChild = second;
  return 0;
}

int32_t tmq_ui_CreateStateButton(const TmqUiCreateRecord* rec) {
  if (rec == nullptr) return TMQ_UI_NULL_RECORD;
  if (rec->table == nullptr) return TMQ_UI_NULL_ARGUMENT;
  const TmqUiCreateRecord r = placed<TmqStateButtonOps>(rec);
  // The button is created with the size of the larger table, so the row's own entries fit behind
  // the button's. The overrides below have to follow this call, which sets up the button's part.
  if (tmq_ui_CreateButtonAs(&r, sizeof(TmqStateButtonOps)) != 0) return TMQ_UI_BASE_FAILED;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  TmqStateButtonOps* t = ops<TmqStateButtonOps>(h);
  TmqWidgetOps& w = t->button.text.widget;
  w.SetEnabled = row_SetEnabled;
  w.HitTest = row_HitTest;
  w.HandleInput = row_HandleInput;
  w.Draw = tmq_ui_DrawStateButton;
  t->GetFirstValue = row_GetFirstValue;
  t->GetFirstChild = row_GetFirstChild;
  t->GetSecondValue = row_GetSecondValue;
  t->GetSecondChild = row_GetSecondChild;
  t->ForEachRowWidget = row_ForEachRowWidget;
  auto* s = static_cast<TmqStateButton*>(r.instance);
  if (s == nullptr) return TMQ_UI_BAD_STATE;
  // The size function must report the row's table and instance, which are larger than the
  // button's.
  s->button.text.widget.item.size = size_fn<TmqStateButtonOps, TmqStateButton>;
  s->button.stateHook = tmq_ui_NotifyRowState;
  s->firstValue = 1;
  // The layers start out empty and are attached later through tmq_ui_SetRowChildren; until then
  // the row behaves as a plain button.
  s->firstChild = s->secondChild = nullptr;
  if (rec->record != nullptr) {
    const ByteSpan record(rec->record, kRecordSize);
    s->firstValue = record.i32(kFirstValue);
    s->secondValue = record.i32(kSecondValue);
    s->selectedImage = read_image(rec->record + kSelectedImage);
    s->selectedFocusedImage = read_image(rec->record + kSelectedFocusedImage);
    s->thirdImage = read_image(rec->record + kThirdImage);
  }
  return 0;
}
