// The image label: a label that behaves like a button. It has a display state
// (normal, pressed, focused, disabled) with a picture and a text colour for
// each, and in scrolling text mode its text moves while it is pressed or
// focused.
#include "ui/controls/class_support.h"
#include "ui/controls/control_host.h"
#include "ui/controls/draw_helpers.h"
#include "ui/controls/text_layout.h"
#include "ui/model/ui_services.h"

using namespace tmq_ui_class;

namespace {

// Image label record: three pictures behind the label record, then a flag.
constexpr int32_t kFocusImage = 148;
constexpr int32_t kPressedImage = 176;
constexpr int32_t kDisabledImage = 204;
constexpr int32_t kExtraFlag = 232;
constexpr uint8_t kNormal = 0, kPressed = 1, kFocused = 2, kDisabled = 3;

TmqImageLabel* IL(TmqUiHandle h) { return tmq_ui_TypeOf(h) == TMQ_CTL_IMAGE_LABEL ? inst<TmqImageLabel>(h) : nullptr; }

bool enabled(const TmqWidget& w) { return (w.state & TMQ_UI_ENABLED) != 0; }
bool visible(const TmqWidget& w) { return (w.state & TMQ_UI_VISIBLE) != 0; }

void sync_state(TmqImageLabel* l) {
  const bool on = enabled(l->label.text.widget);
  if (!on) l->state = kDisabled;
  if (on && l->state == kDisabled) l->state = kNormal;
}

int32_t il_GetDisplayState(TmqUiHandle h) { return IL(h) != nullptr ? IL(h)->state : 0; }

int32_t il_SetEnabled(TmqUiHandle h, int32_t flag) {
  TmqImageLabel* l = IL(h);
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  TmqWidget& w = l->label.text.widget;
  if (enabled(w) != (flag != 0)) {
    w.state ^= TMQ_UI_ENABLED;
    w.state |= TMQ_UI_DIRTY;
  }
  sync_state(l);
  return 0;
}

TmqUiHandle il_HitTest(TmqUiHandle h, int16_t x, int16_t y) {
  TmqImageLabel* l = IL(h);
  if (l == nullptr || !visible(l->label.text.widget) || !tmq_ui_InBounds(h, x, y)) return nullptr;
  return h;
}

// The default state hook: a pressed or focused label takes the page's focus.
int32_t il_NotifyState(TmqUiHandle h) {
  TmqImageLabel* l = IL(h);
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  TmqControlHost* host = l->label.text.widget.owner;
  if ((l->state == kPressed || l->state == kFocused) && host != nullptr) tmq_ui_HostOps(host)->SetFocus(host, h);
  return 0;
}

// A button's display state steps; the page releases pressed buttons only, so a
// released label turns focused itself as a released button does.
int32_t il_HandleInput(TmqUiHandle h, const TmqUiEvent* e) {
  TmqImageLabel* l = IL(h);
  if (l == nullptr) return 0;
  return tmq_ui_DisplayStateInput(h, &l->state, l->stateHook, e, true);
}

// The picture of the display state (the own picture where the state has none)
// and whether drawing it decides the opaque flag.
const TmqImageRef& pick_image(TmqImageLabel* l, bool* settled) {
  const TmqImageRef* image = &l->label.text.widget.image;
  *settled = true;
  if (l->state == kPressed) image = &l->pressedImage, *settled = false;
  if (l->state == kFocused && tmq_ui_GetFocusHighlight() != 0) image = &l->focusImage, *settled = false;
  if (l->state == kDisabled) image = &l->disabledImage;
  if (image->flags == 0) image = &l->label.text.widget.image, *settled = true;
  return *image;
}

uint32_t state_colour(TmqUiHandle h, TmqImageLabel* l) {
  const TmqTextElement& t = l->label.text;
  uint32_t colour = t.colours[0];
  if (l->state == kPressed) colour = t.colours[1];
  if (l->state == kFocused && tmq_ui_GetFocusHighlight() != 0) colour = t.colours[2];
  if (l->state == kDisabled) colour = t.colours[3];
  return tmq_ui_ThemedColour(h, colour);
}

int32_t il_Draw(TmqUiHandle h) {
  TmqImageLabel* l = IL(h);
  if (l == nullptr) return 1;
  TmqLabel& label = l->label;
  TmqWidget& w = label.text.widget;
  if (!visible(w)) return 1;
  if (w.draw != nullptr && w.draw(h) == 1) return 1;
  sync_state(l);
  bool settled = true;
  const TmqImageRef& image = pick_image(l, &settled);
  const TmqUiRect& r = w.item.bounds;
  if ((image.flags & TMQ_UI_IMAGE_PICTURE) != 0) {
    TmqUiRect bounds = r;
    if (w.notify == nullptr || w.notify(h, l->state, &bounds, static_cast<int32_t>(image.picture), w.windowId) == 0)
      tmq_ui_DrawImage(settled ? h : nullptr, r.x, r.y, image.picture, w.windowId);
  }
  if ((image.flags & TMQ_UI_IMAGE_FILL) != 0) {
    const TmqUiArea a = tmq_ui_AreaOf(r);
    tmq_ui_FillRect(a.left, a.top, a.right, a.bottom, 0, 0, tmq_ui_ThemedColour(h, image.fill), w.windowId);
  }
  const TmqTextElement& t = label.text;
  if (t.text != nullptr && t.text[0] != 0) {
    tmq_ui_DrawLabelBody(h, state_colour(h, l));
    TmqMarquee* m = inst<TmqMarquee>(label.scroller);
    if (label.textMode == TMQ_UI_LABEL_SCROLLING && m != nullptr && tmq_ui_TextWidth(t.text, t.style[2]) > r.width) {
      if (m->state == TMQ_UI_SCROLL_PAUSED && m->label == h) tmq_ui_MarqueeCommand(label.scroller, 1);
      if (w.binding != 0) tmq_ui_FollowScrollState(h, l->state == kPressed || l->state == kFocused);
    }
  }
  if (w.draw != nullptr) w.draw(h);
  return 1;
}

}  // namespace

int32_t tmq_ui_CreateImageLabel(const TmqUiCreateRecord* rec) {
  if (rec == nullptr) return TMQ_UI_NULL_RECORD;
  if (tmq_ui_CreateLabelAs(rec, sizeof(TmqImageLabelOps)) != 0) return TMQ_UI_BASE_FAILED;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  TmqImageLabelOps* t = ops<TmqImageLabelOps>(h);
  t->label.text.widget.SetEnabled = il_SetEnabled;
  t->label.text.widget.HitTest = il_HitTest;
  t->label.text.widget.HandleInput = il_HandleInput;
  t->label.text.widget.Draw = il_Draw;
  t->focusImage = {copy_out<IL, &TmqImageLabel::focusImage>, copy_in<IL, &TmqImageLabel::focusImage>};
  t->pressedImage = {copy_out<IL, &TmqImageLabel::pressedImage>, copy_in<IL, &TmqImageLabel::pressedImage>};
  t->disabledImage = {copy_out<IL, &TmqImageLabel::disabledImage>, copy_in<IL, &TmqImageLabel::disabledImage>};
  t->GetLabelDisplayState = il_GetDisplayState;
  t->SetImageLabelFlag = set_field<IL, &TmqImageLabel::extraFlag>;
  TmqImageLabel* l = inst<TmqImageLabel>(h);
  l->label.text.widget.item.size = size_fn<TmqImageLabelOps, TmqImageLabel>;
  l->stateHook = il_NotifyState;
  l->state = kNormal;
  if (rec->record != nullptr) {
    l->focusImage = read_image(rec->record + kFocusImage);
    l->pressedImage = read_image(rec->record + kPressedImage);
    l->disabledImage = read_image(rec->record + kDisabledImage);
    l->extraFlag = ByteSpan(rec->record, kExtraFlag + 1).u8(kExtraFlag);
  }
  return 0;
}
