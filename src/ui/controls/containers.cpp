// Dialog box, slider, owner-drawn area and item strip, as far
// as the factory and the layout application reach them.
#include "ui/controls/class_support.h"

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
constexpr uint16_t kDlgDefaultMask = 7;  // image box and buttons 1 and 2 shown
// Item strip record.
constexpr int32_t kStripCount = 96;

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

int32_t dlg_SetExtraValue(TmqUiHandle h, uint32_t value) {
  TmqDialogBox* d = DB(h);
  if (d == nullptr) return TMQ_UI_BAD_STATE;
  d->extra = value;
  return 0;
}

}  // namespace

int32_t tmq_ui_CreateDialogBox(const TmqUiCreateRecord* rec) {
  const int32_t r = create_widget<TmqDialogBoxOps, TmqDialogBox>(rec);
  if (r != 0) return r;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  TmqDialogBoxOps* t = ops<TmqDialogBoxOps>(h);
  t->SetTitleText = dlg_SetTitleText;
  t->GetTitleLabel = dlg_Title;
  t->SetSecondText = dlg_SetSecondText;
  t->GetSecondLabel = dlg_Second;
  t->SetThirdText = dlg_SetThirdText;
  t->GetThirdLabel = dlg_Third;
  t->GetButton = dlg_Button;
  t->GetImageBox = dlg_Image;
  t->SetElementMask = dlg_SetElementMask;
  t->SetExtraValue = dlg_SetExtraValue;
  TmqDialogBox* d = DB(h);
  bool made = create_element(tmq_ui_CreateLabel, d->title, rec, h, kDlgTitle, TMQ_CTL_LABEL) != nullptr &&
              create_element(tmq_ui_CreateImageBox, d->image, rec, h, kDlgImage, TMQ_CTL_IMAGE_BOX) != nullptr &&
              create_element(tmq_ui_CreateLabel, d->second, rec, h, kDlgSecond, TMQ_CTL_LABEL) != nullptr &&
              create_element(tmq_ui_CreateLabel, d->third, rec, h, kDlgThird, TMQ_CTL_LABEL) != nullptr;
  for (int k = 0; k < 4 && made; ++k)
    made = create_element(tmq_ui_CreateButton, d->buttons[k], rec, h, kDlgButtons[k], TMQ_CTL_BUTTON) != nullptr;
  if (!made) return TMQ_UI_BASE_FAILED;
  uint16_t mask = kDlgDefaultMask;
  if (rec->record != nullptr) {
    const ByteSpan s(rec->record, kDlgExtra + 2);
    mask = s.u16(kDlgMask);
    d->extra = s.u16(kDlgExtra);
  }
  // The stored mask starts as the complement so that every element takes its state.
  d->mask = static_cast<uint16_t>(~mask);
  dlg_SetElementMask(h, mask);
  return 0;
}

int32_t tmq_ui_CreateCustomArea(const TmqUiCreateRecord* rec) { return create_widget<TmqWidgetOps, TmqWidget>(rec); }

uint32_t tmq_ui_ItemStripRecordCount(const uint8_t* record) {
  return record != nullptr ? ByteSpan(record, kStripCount + 4).u32(kStripCount) : 0;
}

uint32_t tmq_ui_ItemStripBlockSize(uint32_t itemCount) {
  const uint64_t size = block_size<TmqWidgetOps, TmqItemStrip>() + uint64_t{itemCount} * TMQ_UI_STRIP_ITEM_SIZE;
  return size <= UINT32_MAX ? static_cast<uint32_t>(size) : 0;
}

namespace {

uint32_t strip_size(TmqUiHandle, const void* instance) {
  const auto* s = static_cast<const TmqItemStrip*>(instance);
  return tmq_ui_ItemStripBlockSize(s != nullptr ? s->itemCount : 0);
}

}  // namespace

int32_t tmq_ui_CreateItemStrip(const TmqUiCreateRecord* rec) {
  const int32_t r = create_widget<TmqWidgetOps, TmqItemStrip>(rec);
  if (r != 0) return r;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  TmqItemStrip* s = inst<TmqItemStrip>(h);
  s->itemCount = tmq_ui_ItemStripRecordCount(rec->record);
  s->items = reinterpret_cast<uint8_t*>(s + 1);
  s->widget.item.size = strip_size;
  return 0;
}

int32_t tmq_ui_LayerReapplyLayout(TmqUiHandle, const uint8_t*) { return 0; }
