// The two-state buttons: the base with its checked flag, check rectangle and
// eight check images (checked and unchecked, each normal, focused, pressed and
// disabled), the check box, which is that base alone, and the radio button,
// which checks itself into its group on the page and is not unchecked by input.
#include <algorithm>

#include "ui/controls/class_support.h"
#include "ui/controls/control_host.h"
#include "ui/controls/draw_helpers.h"

using namespace tmq_ui_class;

namespace {

// Two-state button record.
constexpr int32_t kCheckRect = 224;
constexpr int32_t kCheckImages = 232;  // eight image sources
// Radio button record.
constexpr int32_t kRadioGroup = 456;

TmqToggleButton* TG(TmqUiHandle h) { return inst<TmqToggleButton>(h); }

bool shown_and_enabled(const TmqWidget& w) {
  return (w.state & TMQ_UI_VISIBLE) != 0 && (w.state & TMQ_UI_ENABLED) != 0;
}

// Key and touch events in the trigger state (the release unless the event names one).
bool triggers(const TmqUiEvent* e) {
  return e != nullptr && (e->kind == TMQ_UI_EV_KEY || e->kind == TMQ_UI_EV_TOUCH) &&
         e->state == tmq_ui_EventTriggerState(e);
}

int32_t tg_HandleInput(TmqUiHandle h, const TmqUiEvent* e) {
  TmqToggleButton* t = TG(h);
  if (t == nullptr || !shown_and_enabled(t->button.text.widget)) return 0;
  if (triggers(e)) {
    t->checked = t->checked == 0 ? 1 : 0;
    tmq_ui_Ops(h)->SetDirty(h, 1);
  }
  return tmq_ui_ButtonHandleInput(h, e);
}

int32_t radio_HandleInput(TmqUiHandle h, const TmqUiEvent* e) {
  TmqToggleButton* t = TG(h);
  if (t == nullptr || !shown_and_enabled(t->button.text.widget)) return 0;
  if (t->checked == 0 && triggers(e)) ops<TmqToggleButtonOps>(h)->SetChecked(h, 1);
  return tmq_ui_ButtonHandleInput(h, e);
}

TmqUiHandle tg_HitTest(TmqUiHandle h, int16_t x, int16_t y) {
  TmqToggleButton* t = TG(h);
  if (t == nullptr || (t->button.text.widget.state & TMQ_UI_VISIBLE) == 0) return nullptr;
  const TmqUiRect& c = t->checkRect;
  if (x >= c.x && x <= c.x + c.width - 1 && y >= c.y && y <= c.y + c.height - 1) return h;
  return tmq_ui_InBounds(h, x, y) ? h : nullptr;
}

TmqUiArea* tg_GetRect(TmqUiHandle h, TmqUiArea* out) {
  TmqToggleButton* t = TG(h);
  if (t == nullptr || out == nullptr) return nullptr;
  *out = tmq_ui_AreaOf(t->button.text.widget.item.bounds);
  const TmqUiRect& c = t->checkRect;
  out->left = std::min(out->left, c.x);
  out->top = std::min(out->top, c.y);
  out->right = std::max<int16_t>(out->right, static_cast<int16_t>(c.x + c.width - 1));
  out->bottom = std::max<int16_t>(out->bottom, static_cast<int16_t>(c.y + c.height - 1));
  return out;
}

// The button, then the check image of the checked value and the state.
int32_t tg_Draw(TmqUiHandle h) {
  TmqToggleButton* t = TG(h);
  if (t == nullptr) return 0;
  tmq_ui_DrawButton(h);
  TmqButton& b = t->button;
  TmqWidget& w = b.text.widget;
  if ((w.state & TMQ_UI_VISIBLE) == 0) return 0;
  if (w.draw != nullptr && w.draw(h) == 1) return 1;
  const bool on = (w.state & TMQ_UI_ENABLED) != 0;
  if (!on && b.state != TMQ_UI_BUTTON_DISABLED) b.state = TMQ_UI_BUTTON_DISABLED;
  if (on && b.state == TMQ_UI_BUTTON_DISABLED) b.state = 0;
  // The images: normal, focused, pressed, disabled; checked first, then unchecked.
  int k = 0;
  if (b.state == TMQ_UI_BUTTON_PRESSED) k = 2;
  if (b.state == TMQ_UI_BUTTON_RELEASED && tmq_ui_GetFocusHighlight() != 0) k = 1;
  if (b.state == TMQ_UI_BUTTON_DISABLED) k = 3;
  const TmqImageRef& image = t->images[(t->checked == 1 ? 0 : 4) + k];
  if ((image.flags & TMQ_UI_IMAGE_PICTURE) != 0)
    tmq_ui_DrawImage(nullptr, t->checkRect.x, t->checkRect.y, image.picture, w.windowId);
  return 1;
}

int32_t radio_SetChecked(TmqUiHandle h, int32_t value) {
  TmqToggleButton* t = TG(h);
  if (t == nullptr) return TMQ_UI_BAD_STATE;
  if (t->checked == value) return 0;
  t->checked = value;
  // Checking makes it the checked button of its group; the host's result (a
  // full group table) does not change this call's.
  if (value == 1 && t->button.text.widget.owner != nullptr) tmq_ui_CheckRadio(t->button.text.widget.owner, h);
  tmq_ui_Ops(h)->SetDirty(h, 1);
  return 0;
}

int32_t radio_SetGroup(TmqUiHandle h, int32_t group) {
  TmqRadioButton* r = inst<TmqRadioButton>(h);
  if (r == nullptr) return TMQ_UI_BAD_STATE;
  r->group = group;
  return 0;
}

template <int K>
void fill_toggle_image(TmqToggleButtonOps* t) {
  t->images[K] = {copy_out<TG, &TmqToggleButton::images, K>, copy_in<TG, &TmqToggleButton::images, K>};
  if constexpr (K + 1 < 8) fill_toggle_image<K + 1>(t);
}

}  // namespace

int32_t tmq_ui_CreateToggleAs(const TmqUiCreateRecord* rec, uint32_t tableSize) {
  const int32_t r = tmq_ui_CreateButtonAs(rec, tableSize);
  if (r != 0) return r;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  TmqToggleButtonOps* t = ops<TmqToggleButtonOps>(h);
  t->GetCheckRect = copy_out<TG, &TmqToggleButton::checkRect>;
  t->SetCheckRect = copy_in<TG, &TmqToggleButton::checkRect>;
  fill_toggle_image<0>(t);
  t->GetChecked = field_of<int32_t, &TmqToggleButton::checked>;
  t->SetChecked = set_marked<TG, &TmqToggleButton::checked>;
  t->button.text.widget.HitTest = tg_HitTest;
  t->button.text.widget.HandleInput = tg_HandleInput;
  t->button.text.widget.Draw = tg_Draw;
  t->button.text.widget.GetRect = tg_GetRect;
  TmqToggleButton* tb = TG(h);
  tb->button.text.widget.item.size = size_fn<TmqToggleButtonOps, TmqToggleButton>;
  if (rec->record != nullptr) {
    tb->checkRect = read_rect(rec->record + kCheckRect);
    for (int k = 0; k < 8; ++k)
      tb->images[k] = read_image(rec->record + kCheckImages + k * tmq_layout::kImageSourceSize);
  }
  return 0;
}

int32_t tmq_ui_CreateCheckBox(const TmqUiCreateRecord* rec) {
  return tmq_ui_CreateToggleAs(rec, sizeof(TmqToggleButtonOps));
}

int32_t tmq_ui_CreateRadioButton(const TmqUiCreateRecord* rec) {
  const int32_t r = tmq_ui_CreateToggleAs(rec, sizeof(TmqRadioButtonOps));
  if (r != 0) return r;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  TmqRadioButtonOps* t = ops<TmqRadioButtonOps>(h);
  t->toggle.SetChecked = radio_SetChecked;
  t->toggle.button.text.widget.HandleInput = radio_HandleInput;
  t->GetGroup = field_of<int32_t, &TmqRadioButton::group>;
  t->SetGroup = radio_SetGroup;
  TmqRadioButton* rb = inst<TmqRadioButton>(h);
  rb->toggle.button.text.widget.item.size = size_fn<TmqRadioButtonOps, TmqRadioButton>;
  if (rec->record != nullptr) rb->group = ByteSpan(rec->record + kRadioGroup, 4).i32(0);
  return 0;
}

int32_t tmq_ui_RadioGroup(TmqUiHandle h) {
  if (tmq_ui_TypeOf(h) != TMQ_CTL_RADIO_BUTTON) return 0;
  return ops<TmqRadioButtonOps>(h)->GetGroup(h);
}

int32_t tmq_ui_SetToggleChecked(TmqUiHandle h, int32_t value) {
  const int32_t type = tmq_ui_TypeOf(h);
  if (type != TMQ_CTL_RADIO_BUTTON && type != TMQ_CTL_CHECK_BOX) return TMQ_UI_BAD_STATE;
  return ops<TmqToggleButtonOps>(h)->SetChecked(h, value);
}
