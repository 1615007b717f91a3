// The named item: user value, name, bounds and type bits, and its seven slots.
#include <algorithm>
#include <cstring>

#include "ui/model/layout_record.h"
#include "ui/model/ui_model.h"
#include "util/byte_io.h"

namespace {

// Reads and writes the item fields that begin an object's instance, which is reached through word
// 0 of its table. Creation sets that word first, then fills the slots, then copies the layout
// record; the last step finds the instance through the handle and fails if word 0 is not set. The
// functions in this namespace are called through the slots, while the setters for name, type and
// subtype are called directly. A missing instance is answered with a status code or 0.
uint32_t item_GetUserValue(TmqUiHandle h) {
  TmqUiItem* it = tmq_ui_Item(h);
  return it != nullptr ? it->userValue : 0;
}

int32_t item_SetUserValue(TmqUiHandle h, uint32_t value) {
  TmqUiItem* it = tmq_ui_Item(h);
  if (it == nullptr) return TMQ_UI_BAD_STATE;
  it->userValue = value;
  return 0;
}

int32_t item_GetName(TmqUiHandle h, char* buffer, int16_t size) {
  if (buffer == nullptr || size <= 0) return TMQ_UI_NULL_ARGUMENT;
  TmqUiItem* it = tmq_ui_Item(h);
  if (it == nullptr) return TMQ_UI_BAD_STATE;
  const size_t len = strnlen(it->name, sizeof(it->name));
  // The terminator needs a byte too, so a 5-character name takes size 6. With size 4, "hello" is
  // delivered as "hel", terminated, and the status still reports that it did not fit.
  if (len >= static_cast<size_t>(size)) {
    std::memcpy(buffer, it->name, static_cast<size_t>(size) - 1);
    buffer[size - 1] = 0;
    return TMQ_UI_BAD_STATE;
  }
  std::memcpy(buffer, it->name, len);
  buffer[len] = 0;
  return 0;
}

int32_t item_GetBounds(TmqUiHandle h, TmqUiRect* out) {
  if (out == nullptr) return TMQ_UI_NULL_ARGUMENT;
  TmqUiItem* it = tmq_ui_Item(h);
  if (it == nullptr) return TMQ_UI_BAD_STATE;
  *out = it->bounds;
  return 0;
}

int32_t item_SetBounds(TmqUiHandle h, const TmqUiRect* bounds) {
  if (bounds == nullptr) return TMQ_UI_NULL_ARGUMENT;
  TmqUiItem* it = tmq_ui_Item(h);
  if (it == nullptr) return TMQ_UI_BAD_STATE;
  it->bounds = *bounds;
  return 0;
}

int32_t item_GetType(TmqUiHandle h) {
  TmqUiItem* it = tmq_ui_Item(h);
  return it != nullptr ? static_cast<int32_t>(it->typeBits & TMQ_UI_TYPE_ID_MASK) : TMQ_UI_BAD_STATE;
}

int32_t item_GetSubType(TmqUiHandle h) {
  TmqUiItem* it = tmq_ui_Item(h);
  return it != nullptr ? static_cast<int32_t>((it->typeBits & TMQ_UI_SUBTYPE_MASK) >> TMQ_UI_SUBTYPE_SHIFT) : 0;
}

}  // namespace

TmqUiItem* tmq_ui_Item(TmqUiHandle h) { return h != nullptr ? static_cast<TmqUiItem*>(h->instance) : nullptr; }

// Unlike the type slot, which answers a status code when there is no instance, this gives 0, an id
// that no control type uses, so type comparisons simply fail.
int32_t tmq_ui_TypeOf(TmqUiHandle h) {
  TmqUiItem* it = tmq_ui_Item(h);
  return it != nullptr ? static_cast<int32_t>(it->typeBits & TMQ_UI_TYPE_ID_MASK) : 0;
}

uint32_t tmq_ui_ItemBlockSize(TmqUiHandle, const void*) {
  return TMQ_UI_ITEM_SLOTS * sizeof(void*) + sizeof(TmqUiItem);
}

// Overwrites slots 1-7 and leaves word 0 alone, so a class that overrides one of these slots must
// do so after this call.
int32_t tmq_ui_InitItemOps(TmqUiItemOps* t) {
  if (t == nullptr) return TMQ_UI_NULL_ARGUMENT;
  t->GetUserValue = item_GetUserValue;
  t->SetUserValue = item_SetUserValue;
  t->GetName = item_GetName;
  t->GetBounds = item_GetBounds;
  t->SetBounds = item_SetBounds;
  t->GetType = item_GetType;
  t->GetSubType = item_GetSubType;
  return 0;
}

int32_t tmq_ui_InitItemData(TmqUiHandle h, const uint8_t* record) {
  TmqUiItem* it = tmq_ui_Item(h);
  if (it == nullptr) return TMQ_UI_BAD_STATE;
  // Set before the record test so that an item built without a record can still answer its size.
  it->size = tmq_ui_ItemBlockSize;
  // Without a record the remaining fields keep whatever the block held; nothing is zeroed here.
  if (record == nullptr) return 0;
  const ByteSpan r(record, tmq_layout::kHeaderSize);
  it->userValue = r.u32(tmq_layout::kUserValue);
  // Bits 22-31 keep their present value; the record supplies only the lower 22.
  it->typeBits = (it->typeBits & ~TMQ_UI_TYPE_RECORD_MASK) | (r.u32(tmq_layout::kTypeWord) & TMQ_UI_TYPE_RECORD_MASK);
  std::memcpy(it->name, record + tmq_layout::kName, sizeof(it->name));
  // A record whose name fills the field still gives a terminated name.
  it->name[sizeof(it->name) - 1] = 0;
  it->bounds = TmqUiRect{r.i16(tmq_layout::kBounds), r.i16(tmq_layout::kBounds + 2), r.i16(tmq_layout::kBounds + 4),
                         r.i16(tmq_layout::kBounds + 6)};
  return 0;
}

int32_t tmq_ui_CreateItem(const TmqUiCreateRecord* rec) {
  if (rec == nullptr) return TMQ_UI_NULL_RECORD;
  if (rec->table == nullptr) return TMQ_UI_NULL_ARGUMENT;
  auto* t = static_cast<TmqUiItemOps*>(rec->table);
  // t + 1 lies right behind the 8-word item table. A class with a longer table must pass its own
  // instance address, or the item's fields would overlay its slots from 8 on.
  t->instance = rec->instance != nullptr ? rec->instance : static_cast<void*>(t + 1);
  tmq_ui_InitItemOps(t);
  return tmq_ui_InitItemData(t, rec->record);
}

int32_t tmq_ui_SetItemName(TmqUiHandle h, const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return TMQ_UI_NULL_ARGUMENT;
  TmqUiItem* it = tmq_ui_Item(h);
  if (it == nullptr) return TMQ_UI_BAD_STATE;
  // The name field holds 31 characters and its terminator; a longer length is cut.
  const size_t n = static_cast<size_t>(length) < sizeof(it->name) ? static_cast<size_t>(length) : sizeof(it->name) - 1;
  // Copies n bytes without looking for a terminator, so text must have that many readable. The cut
  // counts bytes and can split a two-byte GBK character.
  std::memcpy(it->name, text, n);
  if (n < sizeof(it->name)) it->name[n] = 0;
  return 0;
}

int32_t tmq_ui_SetItemType(TmqUiHandle h, int32_t id) {
  TmqUiItem* it = tmq_ui_Item(h);
  if (it == nullptr) return TMQ_UI_BAD_STATE;
  it->typeBits = (it->typeBits & ~TMQ_UI_TYPE_ID_MASK) | (static_cast<uint32_t>(id) & TMQ_UI_TYPE_ID_MASK);
  return 0;
}

int32_t tmq_ui_SetItemSubType(TmqUiHandle h, int32_t value) {
  TmqUiItem* it = tmq_ui_Item(h);
  if (it == nullptr) return TMQ_UI_BAD_STATE;
  // The mask keeps seven bits and protects the type id below: 5 is stored as 640, and 130 wraps to
  // 2.
  it->typeBits = (it->typeBits & ~TMQ_UI_SUBTYPE_MASK) |
                 ((static_cast<uint32_t>(value) << TMQ_UI_SUBTYPE_SHIFT) & TMQ_UI_SUBTYPE_MASK);
  return 0;
}

// Example: x 10 and width 20 give right 29. A width of 0 gives right = x - 1, which
// tmq_ui_AreaContains rejects as an inner area.
int32_t tmq_ui_BoundsToArea(const TmqUiRect* b, TmqUiArea* out) {
  if (b == nullptr || out == nullptr) return TMQ_UI_BAD_STATE;
  *out = TmqUiArea{b->x, b->y, static_cast<int16_t>(b->x + b->width - 1), static_cast<int16_t>(b->y + b->height - 1)};
  return 0;
}

// *into must already hold a real area; starting from a zeroed one would stretch the result to
// include (0, 0).
void tmq_ui_JoinArea(TmqUiArea* into, const TmqUiArea& a) {
  into->left = std::min(into->left, a.left);
  into->top = std::min(into->top, a.top);
  into->right = std::max(into->right, a.right);
  into->bottom = std::max(into->bottom, a.bottom);
}

TmqUiArea tmq_ui_WidgetArea(TmqUiHandle w) {
  // Zeroed because the slot's return value is ignored: if it writes nothing, the answer is the
  // single pixel (0, 0).
  TmqUiArea a{};
  tmq_ui_Ops(w)->GetRect(w, &a);
  return a;
}

bool tmq_ui_WidgetAreaHolds(TmqUiHandle w, int32_t x, int32_t y) {
  const TmqUiArea a = tmq_ui_WidgetArea(w);
  return x >= a.left && x <= a.right && y >= a.top && y <= a.bottom;
}
