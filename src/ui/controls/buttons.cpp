// The push button: a text on a background image that follows the display
// state (normal, pressed, focused, disabled), input that moves the state and
// hands the pressed or focused button the page's focus, and an optional hit
// test on the normal image's opaque pixels.
#include "ui/controls/class_support.h"
#include "ui/controls/control_host.h"
#include "ui/controls/draw_helpers.h"
#include "ui/controls/text_layout.h"

using namespace tmq_ui_class;

namespace {

// Button record.
constexpr int32_t kFocusImage = 136;
// The three image records are 28 bytes apart, 136 + 28 = 164 and 164 + 28 = 192, and the hit mask
// byte follows at 192 + 28 = 220, so the offsets have to move together.
constexpr int32_t kPressedImage = 164;
constexpr int32_t kDisabledImage = 192;
constexpr int32_t kHitMask = 220;

TmqButton* B(TmqUiHandle h) { return inst<TmqButton>(h); }

// The member pointer picks the image at compile time, so one body serves all three getters. A
// themed fill is resolved in the caller's copy only; the button keeps the unresolved value.
template <TmqImageRef TmqButton::*field, bool themed>
int32_t get_image(TmqUiHandle h, TmqImageRef* out) {
  TmqButton* b = B(h);
  if (out == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (b == nullptr) return TMQ_UI_BAD_STATE;
  *out = b->*field;
  if (themed && (out->flags & TMQ_UI_IMAGE_FILL) != 0) tmq_ui_ResolveThemedValue(h, &out->fill);
  return 0;
}

template <TmqImageRef TmqButton::*field>
int32_t set_image(TmqUiHandle h, const TmqImageRef* image) {
  TmqButton* b = B(h);
  if (image == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (b == nullptr) return TMQ_UI_BAD_STATE;
  set_marking(h, b->*field, *image);
  if ((image->flags & TMQ_UI_IMAGE_FILL) != 0) tmq_ui_SetThemedColours(h, 0);
  return 0;
}

// DrawButtonText uses the same numbers as indices into the text colours, so reordering them here
// means reordering the colours too.
enum : uint8_t { kNormal = 0, kPressed = 1, kFocused = 2, kDisabled = 3 };

bool enabled(const TmqWidget& w) { return (w.state & TMQ_UI_ENABLED) != 0; }
bool visible(const TmqWidget& w) { return (w.state & TMQ_UI_VISIBLE) != 0; }

// The display state follows the enabled bit.
void sync_state(TmqButton* b) {
  const bool on = enabled(b->text.widget);
  if (!on && b->state != kDisabled)
    b->state = kDisabled;
  else if (on && b->state == kDisabled)
    b->state = kNormal;
}

int32_t btn_SetEnabled(TmqUiHandle h, int32_t flag) {
  TmqButton* b = B(h);
  if (b == nullptr) return TMQ_UI_BAD_STATE;
  TmqWidget& w = b->text.widget;
  // Any nonzero flag counts as on. Past this check the bit is known to differ from the request,
  // which is why a plain toggle is enough below.
  if (enabled(w) == (flag != 0)) return 0;
  w.state ^= TMQ_UI_ENABLED;
  w.state |= TMQ_UI_DIRTY;
  sync_state(b);
  return 0;
}

TmqUiHandle btn_HitTest(TmqUiHandle h, int16_t x, int16_t y) {
  TmqButton* b = B(h);
  if (b == nullptr || !visible(b->text.widget) || !tmq_ui_InBounds(h, x, y)) return nullptr;
  // Without a hit mask the bounds decide alone. With one, the point must also pass the image test,
  // and a failed image lookup falls back to the bounds result.
  if (b->hitMask == 0) return h;
  TmqImageRef image{};
  if (tmq_ui_Ops(h)->GetImageRef(h, &image) != 0) return h;
  const TmqUiRect& r = b->text.widget.item.bounds;
  // The picture test works in picture coordinates: a touch at x = 130 on a button at x = 100 tests
  // column 30.
  return tmq_ui_ImageHitTest(x - r.x, y - r.y, image.picture) != 0 ? h : nullptr;
}

}  // namespace

bool tmq_ui_InBounds(TmqUiHandle h, int32_t x, int32_t y) {
  TmqUiRect r{};
  if (h == nullptr || tmq_ui_Ops(h)->item.GetBounds(h, &r) != 0) return false;
  // Both edges are inclusive: x = 10 with width 5 accepts 10 to 14, and a width of 0 accepts
  // nothing.
  return x >= r.x && x <= r.x + r.width - 1 && y >= r.y && y <= r.y + r.height - 1;
}

// Default state hook. It reads the state already stored in the button, so it has to run after the
// state change; normal and disabled buttons ask for no focus.
int32_t tmq_ui_NotifyButtonState(TmqUiHandle h) {
  TmqButton* b = B(h);
  if (b == nullptr) return TMQ_UI_BAD_STATE;
  TmqControlHost* host = b->text.widget.owner;
  if ((b->state == kPressed || b->state == kFocused) && host != nullptr) tmq_ui_HostOps(host)->SetFocus(host, h);
  return 0;
}

int32_t tmq_ui_DisplayStateInput(TmqUiHandle h, uint8_t* state, TmqUiClickFn hook, const TmqUiEvent* e,
                                 bool releaseToFocused) {
  TmqWidget* wp = tmq_ui_Widget(h);
  if (wp == nullptr || state == nullptr || e == nullptr) return 0;
  TmqWidget& w = *wp;
  // This runs ahead of the visibility and enabled checks, so a button hidden or disabled while
  // focused still drops its focused state.
  if (e->kind == TMQ_UI_EV_FOCUS && e->state == TMQ_UI_FOCUS_LOST && *state == kFocused)
    *state = enabled(w) ? kNormal : kDisabled;
  if (!visible(w) || !enabled(w)) return 0;
  bool handled = false;
  TmqControlHost* host = w.owner;
  // The host resets its pressed control first. Only a state that is still pressed after that moves
  // to focused, and only if the caller asked for it; push buttons pass false.
  auto release = [&] {
    if (host != nullptr) tmq_ui_HostOps(host)->ResetPressed(host);
    if (releaseToFocused && *state == kPressed) *state = kFocused, w.state |= TMQ_UI_DIRTY;
  };
  switch (e->kind) {
    case TMQ_UI_EV_KEY:
      if (e->state == TMQ_UI_KEY_DOWN) *state = kPressed, handled = true;
      if (e->state == TMQ_UI_KEY_UP) release(), handled = true;
      break;
    case TMQ_UI_EV_TOUCH:
      // A touch move neither changes the state nor calls the hook, but it still reaches the
      // standard handler at the end.
      handled = e->state != TMQ_UI_TOUCH_MOVE;
      if (e->state == TMQ_UI_TOUCH_PRESS) *state = kPressed;
      if (e->state == TMQ_UI_TOUCH_RELEASE) release();
      break;
    case TMQ_UI_EV_FOCUS:
      if (e->state == TMQ_UI_FOCUS_GAINED) *state = kFocused, handled = true;
      if (e->state == TMQ_UI_FOCUS_LOST) *state = kNormal, handled = true;
      break;
    default:
      break;
  }
  // Called once the new state is stored, since the default hook decides by it. After a focus loss
  // the state is normal, so that hook does not take the focus straight back.
  if (handled && hook != nullptr) hook(h);
  return tmq_ui_HandleInputStandard(h, e);
}

int32_t tmq_ui_ButtonHandleInput(TmqUiHandle h, const TmqUiEvent* e) {
  TmqButton* b = B(h);
  if (b == nullptr) return 0;
  return tmq_ui_DisplayStateInput(h, &b->state, b->stateHook, e, false);
}

int32_t tmq_ui_DrawButtonText(TmqUiHandle h) {
  TmqButton* b = B(h);
  if (b == nullptr) return TMQ_UI_BAD_STATE;
  TmqTextElement& t = b->text;
  if (t.text == nullptr || t.text[0] == 0) return 0;
  // Index 0 is the normal colour. A focused button uses it too while the focus highlight is off,
  // matching the background choice in pick_button_image.
  int k = 0;
  if (b->state == kPressed) k = 1;
  if (b->state == kFocused && tmq_ui_GetFocusHighlight() != 0) k = 2;
  if (b->state == kDisabled) k = 3;
  TmqUiArea box{};
  tmq_ui_GetTextRect(&t, &box);
  tmq_ui_DrawTextFitted(t.align, 0, box.left, box.top, box.right, box.bottom, t.text,
                        tmq_ui_ThemedColour(h, t.colours[k]), 0, t.style[2], t.widget.windowId);
  return 0;
}

namespace {

// The button's background for its display state; the shown picture decides
// the opaque flag only where it is the button's settled look (not while
// pressed or highlighted).
const TmqImageRef* pick_button_image(TmqUiHandle h, bool* settled) {
  TmqButton* b = B(h);
  const bool highlight = tmq_ui_GetFocusHighlight() != 0;
  *settled = b->state == kNormal || b->state == kDisabled || (b->state == kFocused && !highlight);
  if (b->state == kPressed) return &b->pressedImage;
  if (b->state == kFocused && highlight) return &b->focusImage;
  if (b->state == kDisabled) return &b->disabledImage;
  return &b->text.widget.image;
}

}  // namespace

// Shared drawing for button classes that differ only in how they pick the background. The result
// is 1 on every path, including a hidden button or a missing instance.
int32_t tmq_ui_DrawButtonWith(TmqUiHandle h, TmqUiButtonImagePickFn pick) {
  TmqButton* b = B(h);
  if (b == nullptr) return 1;
  TmqWidget& w = b->text.widget;
  if (!visible(w)) return 1;
  // The draw hook replaces the whole drawing by returning 1. With another result it is called a
  // second time at the end, on top of the finished button.
  if (w.draw != nullptr && w.draw(h) == 1) return 1;
  // Creation sets the state to 0 without looking at the enabled bit, so a button created disabled
  // gets its disabled look here.
  sync_state(b);
  bool settled = false;
  const TmqImageRef* image = pick(h, &settled);
  // An image without flags counts as not set, so a button with no pressed image keeps showing its
  // normal one.
  if (image->flags == 0) image = &w.image;
  const TmqUiRect& r = w.item.bounds;
  if ((image->flags & TMQ_UI_IMAGE_PICTURE) != 0) {
    TmqUiRect bounds = r;
    // The notify hook gets a copy of the bounds and suppresses the picture with a nonzero result;
    // fill and text are still drawn.
    if (w.notify == nullptr || w.notify(h, b->state, &bounds, static_cast<int32_t>(image->picture), w.windowId) == 0)
      tmq_ui_DrawImage(settled ? h : nullptr, r.x, r.y, image->picture, w.windowId);
  }
  if ((image->flags & TMQ_UI_IMAGE_FILL) != 0) {
    const TmqUiArea a = tmq_ui_AreaOf(r);
    tmq_ui_FillRect(a.left, a.top, a.right, a.bottom, 0, 0, tmq_ui_ThemedColour(h, image->fill), w.windowId);
  }
  tmq_ui_DrawButtonText(h);
  if (w.draw != nullptr) w.draw(h);
  return 1;
}

int32_t tmq_ui_DrawButton(TmqUiHandle h) { return tmq_ui_DrawButtonWith(h, pick_button_image); }

// Derived classes pass their own larger table size. The base has to be created first, because the
// slots set below replace those it installed.
int32_t tmq_ui_CreateButtonAs(const TmqUiCreateRecord* rec, uint32_t tableSize) {
  const int32_t r = tmq_ui_CreateTextElementAs(rec, tableSize);
  if (r != 0) return r;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  TmqButtonOps* t = ops<TmqButtonOps>(h);
  t->focusImage = {get_image<&TmqButton::focusImage, true>, set_image<&TmqButton::focusImage>};
  t->pressedImage = {get_image<&TmqButton::pressedImage, true>, set_image<&TmqButton::pressedImage>};
  t->disabledImage = {get_image<&TmqButton::disabledImage, true>, set_image<&TmqButton::disabledImage>};
  t->GetButtonState = field_of<int32_t, &TmqButton::state>;
  t->SetHitMask = set_field<B, &TmqButton::hitMask>;
  t->text.widget.SetEnabled = btn_SetEnabled;
  t->text.widget.HitTest = btn_HitTest;
  t->text.widget.HandleInput = tmq_ui_ButtonHandleInput;
  t->text.widget.Draw = tmq_ui_DrawButton;
  TmqButton* b = B(h);
  b->text.widget.item.size = size_fn<TmqButtonOps, TmqButton>;
  b->state = 0;
  b->stateHook = tmq_ui_NotifyButtonState;
  if (rec->record != nullptr) {
    b->focusImage = read_image(rec->record + kFocusImage);
    b->pressedImage = read_image(rec->record + kPressedImage);
    b->disabledImage = read_image(rec->record + kDisabledImage);
    b->hitMask = ByteSpan(rec->record, kHitMask + 1).u8(kHitMask);
  }
  return 0;
}

int32_t tmq_ui_CreateButton(const TmqUiCreateRecord* rec) { return tmq_ui_CreateButtonAs(rec, sizeof(TmqButtonOps)); }

// Other control types report 0, the same value as a normal button.
int32_t tmq_ui_GetButtonState(TmqUiHandle h) {
  if (!tmq_ui_IsButtonType(tmq_ui_TypeOf(h))) return 0;
  return B(h)->state;
}

// Only stores the value: no hook call and no dirty bit. The next draw runs sync_state, so a
// disabled state on an enabled button turns back to normal there.
int32_t tmq_ui_SetButtonState(TmqUiHandle h, int32_t state) {
  if (!tmq_ui_IsButtonType(tmq_ui_TypeOf(h))) return TMQ_UI_BAD_STATE;
  B(h)->state = static_cast<uint8_t>(state);
  return 0;
}
