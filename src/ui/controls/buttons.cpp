// Buttons: the push button with its state images and display state, the
// two-state button (check box) with its check rectangle and checked images, the
// radio button with its group, and the list-row state button.
#include "ui/controls/class_support.h"
#include "ui/controls/control_host.h"

using namespace tmq_ui_class;

namespace {

// Button record.
constexpr int32_t kFocusImage = 136;
constexpr int32_t kPressedImage = 164;
constexpr int32_t kDisabledImage = 192;
constexpr int32_t kHitMask = 220;
// Two-state button record.
constexpr int32_t kCheckRect = 224;
constexpr int32_t kCheckImages = 232;  // eight image sources
// Radio button record.
constexpr int32_t kRadioGroup = 456;

TmqButton* B(TmqUiHandle h) { return inst<TmqButton>(h); }
TmqToggleButton* TG(TmqUiHandle h) { return inst<TmqToggleButton>(h); }

bool is_button_type(int32_t type) {
  return type == TMQ_CTL_BUTTON || type == TMQ_CTL_RADIO_BUTTON || type == TMQ_CTL_CHECK_BOX ||
         type == TMQ_CTL_STATE_BUTTON;
}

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

int32_t btn_GetButtonState(TmqUiHandle h) {
  TmqButton* b = B(h);
  return b != nullptr ? b->state : 0;
}

int32_t btn_SetHitMask(TmqUiHandle h, uint8_t mask) {
  TmqButton* b = B(h);
  if (b == nullptr) return TMQ_UI_BAD_STATE;
  b->hitMask = mask;
  return 0;
}

int32_t tg_GetCheckRect(TmqUiHandle h, TmqUiRect* out) {
  TmqToggleButton* t = TG(h);
  if (out == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (t == nullptr) return TMQ_UI_BAD_STATE;
  *out = t->checkRect;
  return 0;
}

int32_t tg_SetCheckRect(TmqUiHandle h, const TmqUiRect* r) {
  TmqToggleButton* t = TG(h);
  if (r == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (t == nullptr) return TMQ_UI_BAD_STATE;
  return set_marking(h, t->checkRect, *r);
}

template <int K>
int32_t tg_GetImage(TmqUiHandle h, TmqImageRef* out) {
  TmqToggleButton* t = TG(h);
  if (out == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (t == nullptr) return TMQ_UI_BAD_STATE;
  *out = t->images[K];
  return 0;
}

template <int K>
int32_t tg_SetImage(TmqUiHandle h, const TmqImageRef* image) {
  TmqToggleButton* t = TG(h);
  if (image == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (t == nullptr) return TMQ_UI_BAD_STATE;
  return set_marking(h, t->images[K], *image);
}

int32_t tg_GetChecked(TmqUiHandle h) {
  TmqToggleButton* t = TG(h);
  return t != nullptr ? t->checked : 0;
}

int32_t tg_SetChecked(TmqUiHandle h, int32_t value) {
  TmqToggleButton* t = TG(h);
  if (t == nullptr) return TMQ_UI_BAD_STATE;
  return set_marking(h, t->checked, value);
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

int32_t radio_GetGroup(TmqUiHandle h) {
  TmqRadioButton* r = inst<TmqRadioButton>(h);
  return r != nullptr ? r->group : 0;
}

int32_t radio_SetGroup(TmqUiHandle h, int32_t group) {
  TmqRadioButton* r = inst<TmqRadioButton>(h);
  if (r == nullptr) return TMQ_UI_BAD_STATE;
  r->group = group;
  return 0;
}

template <int K>
void fill_toggle_image(TmqToggleButtonOps* t) {
  t->images[K] = {tg_GetImage<K>, tg_SetImage<K>};
  if constexpr (K + 1 < 8) fill_toggle_image<K + 1>(t);
}

}  // namespace

int32_t tmq_ui_CreateButtonAs(const TmqUiCreateRecord* rec, uint32_t tableSize) {
  const int32_t r = tmq_ui_CreateTextElementAs(rec, tableSize);
  if (r != 0) return r;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  TmqButtonOps* t = ops<TmqButtonOps>(h);
  t->focusImage = {get_image<&TmqButton::focusImage, true>, set_image<&TmqButton::focusImage>};
  t->pressedImage = {get_image<&TmqButton::pressedImage, true>, set_image<&TmqButton::pressedImage>};
  t->disabledImage = {get_image<&TmqButton::disabledImage, true>, set_image<&TmqButton::disabledImage>};
  t->GetButtonState = btn_GetButtonState;
  t->SetHitMask = btn_SetHitMask;
  TmqButton* b = B(h);
  b->text.widget.item.size = size_fn<TmqButtonOps, TmqButton>;
  b->state = 0;
  if (rec->record != nullptr) {
    b->focusImage = read_image(rec->record + kFocusImage);
    b->pressedImage = read_image(rec->record + kPressedImage);
    b->disabledImage = read_image(rec->record + kDisabledImage);
    b->hitMask = ByteSpan(rec->record, kHitMask + 1).u8(kHitMask);
  }
  return 0;
}

int32_t tmq_ui_CreateButton(const TmqUiCreateRecord* rec) { return tmq_ui_CreateButtonAs(rec, sizeof(TmqButtonOps)); }

int32_t tmq_ui_CreateToggleAs(const TmqUiCreateRecord* rec, uint32_t tableSize) {
  const int32_t r = tmq_ui_CreateButtonAs(rec, tableSize);
  if (r != 0) return r;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  TmqToggleButtonOps* t = ops<TmqToggleButtonOps>(h);
  t->GetCheckRect = tg_GetCheckRect;
  t->SetCheckRect = tg_SetCheckRect;
  fill_toggle_image<0>(t);
  t->GetChecked = tg_GetChecked;
  t->SetChecked = tg_SetChecked;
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
  t->GetGroup = radio_GetGroup;
  t->SetGroup = radio_SetGroup;
  TmqRadioButton* rb = inst<TmqRadioButton>(h);
  rb->toggle.button.text.widget.item.size = size_fn<TmqRadioButtonOps, TmqRadioButton>;
  if (rec->record != nullptr) rb->group = ByteSpan(rec->record + kRadioGroup, 4).i32(0);
  return 0;
}

int32_t tmq_ui_CreateStateButton(const TmqUiCreateRecord* rec) {
  const int32_t r = tmq_ui_CreateButtonAs(rec, sizeof(TmqStateButtonOps));
  if (r != 0) return r;
  tmq_ui_Item(static_cast<TmqUiHandle>(rec->table))->size = size_fn<TmqStateButtonOps, TmqButton>;
  return 0;
}

int32_t tmq_ui_GetButtonState(TmqUiHandle h) {
  if (!is_button_type(tmq_ui_TypeOf(h))) return 0;
  return B(h)->state;
}

int32_t tmq_ui_SetButtonState(TmqUiHandle h, int32_t state) {
  if (!is_button_type(tmq_ui_TypeOf(h))) return TMQ_UI_BAD_STATE;
  B(h)->state = static_cast<uint8_t>(state);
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
