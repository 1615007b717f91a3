// The item strip: a background and, over it, the picture of the item that
// matches the state of its linked button (a list row's state button inside a
// row layer). Its items lie right behind its block.
#include "ui/controls/class_support.h"
#include "ui/controls/control_factory.h"
#include "ui/controls/draw_helpers.h"
#include "ui/model/ui_services.h"

using namespace tmq_ui_class;

namespace {

// Item strip record: the item count, then one entry per item.
constexpr int32_t kStripCount = 96;
constexpr int32_t kFirstItem = 100;
constexpr int32_t kItemStride = 32;
constexpr int32_t kItemKey = 0;
constexpr int32_t kItemImage = 4;
constexpr uint32_t kFamilySize = 10;  // bitmap ids of one family differ in the last digit

TmqItemStrip* S(TmqUiHandle h) { return tmq_ui_TypeOf(h) == TMQ_CTL_ITEM_STRIP ? inst<TmqItemStrip>(h) : nullptr; }

bool visible(const TmqWidget& w) { return (w.state & TMQ_UI_VISIBLE) != 0; }

// The block without its items, which the clone copies on its own.
uint32_t strip_size(TmqUiHandle, const void*) { return block_size<TmqItemStripOps, TmqItemStrip>(); }

TmqStripItem* find_key(TmqItemStrip* s, uint32_t key) {
  for (uint32_t k = 0; k < s->itemCount; ++k)
    if (s->items[k].key == key) return &s->items[k];
  return nullptr;
}

int32_t strip_GetImage(TmqUiHandle h, TmqImageRef* out) {
  TmqItemStrip* s = S(h);
  if (out == nullptr) return TMQ_UI_NULL_ARGUMENT;
  const TmqStripItem* item = s != nullptr ? find_key(s, 0) : nullptr;
  if (item == nullptr) return -1;
  *out = item->image;
  if ((out->flags & TMQ_UI_IMAGE_FILL) != 0) out->fill = tmq_ui_ThemedColour(h, out->fill);
  return 0;
}

// A family of ten pictures: the normal item gets the id's family base, the
// pressed, focused and disabled items the next three ids.
int32_t strip_SetImage(TmqUiHandle h, const TmqImageRef* image) {
  TmqItemStrip* s = S(h);
  if (s == nullptr || image == nullptr) return -1;
  if ((image->flags & TMQ_UI_IMAGE_FILL) != 0) tmq_ui_SetThemedColours(h, 0);
  TmqImageRef r = *image;
  for (uint32_t k = 0; k < s->itemCount; ++k) {
    const uint32_t key = s->items[k].key;
    if (key > 3) continue;
    r.picture = r.picture / kFamilySize * kFamilySize + key;
    s->items[k].image = r;
  }
  return -1;
}

// The state as the highlight options show it: a focused look only with the
// focus highlight; a row's selected states only with the checked highlight,
// else as focused (with the focus highlight) or normal.
int32_t shown_state(int32_t state) {
  const bool focusLit = tmq_ui_GetFocusHighlight() != 0;
  if (state == TMQ_UI_BUTTON_RELEASED) return focusLit ? state : 0;
  if (state == TMQ_UI_ROW_SELECTED || state == TMQ_UI_ROW_SELECTED_FOCUSED) {
    if (tmq_ui_GetCheckedHighlight() != 0) return focusLit ? state : 0;
    return focusLit ? TMQ_UI_BUTTON_RELEASED : 0;
  }
  return state;
}

int32_t strip_FindStateItem(TmqUiHandle h, int32_t state, TmqStripItem* out) {
  TmqItemStrip* s = S(h);
  if (s == nullptr || out == nullptr) return -1;
  const int32_t shown = shown_state(state);
  const TmqStripItem* item = find_key(s, static_cast<uint32_t>(shown));
  if (item == nullptr && (shown == TMQ_UI_ROW_SELECTED || shown == TMQ_UI_ROW_SELECTED_FOCUSED))
    item = find_key(s, TMQ_UI_BUTTON_RELEASED);
  if (item == nullptr) return -1;
  *out = *item;
  return 0;
}

void draw_image(TmqUiHandle h, const TmqImageRef& image, bool own) {
  const TmqWidget& w = *tmq_ui_Widget(h);
  const TmqUiRect& r = w.item.bounds;
  if ((image.flags & TMQ_UI_IMAGE_PICTURE) != 0)
    tmq_ui_DrawImage(own ? h : nullptr, r.x, r.y, image.picture, w.windowId);
  if ((image.flags & TMQ_UI_IMAGE_FILL) != 0) {
    const TmqUiArea a = tmq_ui_AreaOf(r);
    tmq_ui_FillRect(a.left, a.top, a.right, a.bottom, 0, 0, tmq_ui_ThemedColour(h, image.fill), w.windowId);
  }
}

int32_t strip_Draw(TmqUiHandle h) {
  TmqItemStrip* s = S(h);
  if (s == nullptr || !visible(s->widget)) return 0;
  if (s->widget.draw != nullptr && s->widget.draw(h) == 1) return 0;
  draw_image(h, s->widget.image, true);
  TmqUiHandle linked = tmq_ui_LinkedWidget(h);
  const int32_t state = linked != nullptr && tmq_ui_IsButtonType(tmq_ui_TypeOf(linked)) ? tmq_ui_GetButtonState(linked) : 0;
  TmqStripItem item{};
  if (strip_FindStateItem(h, state, &item) == 0) draw_image(h, item.image, false);
  return 0;
}

int32_t strip_GetItemCount(TmqUiHandle h) { return S(h) != nullptr ? static_cast<int32_t>(S(h)->itemCount) : 0; }

int32_t strip_GetItem(TmqUiHandle h, int32_t index, TmqStripItem* out) {
  TmqItemStrip* s = S(h);
  if (out == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (s == nullptr || index < 0 || static_cast<uint32_t>(index) >= s->itemCount) return -1;
  *out = s->items[index];
  return 0;
}

int32_t strip_SetStateItemImage(TmqUiHandle h, uint32_t key, const TmqImageRef* image) {
  TmqItemStrip* s = S(h);
  if (image == nullptr) return TMQ_UI_NULL_ARGUMENT;
  TmqStripItem* item = s != nullptr ? find_key(s, key) : nullptr;
  if (item == nullptr) return -1;
  item->image = *image;
  return 0;
}

// Fills the table; the items lie right behind the block.
void install(TmqUiHandle h) {
  TmqItemStripOps* t = ops<TmqItemStripOps>(h);
  t->widget.GetImageRef = strip_GetImage;
  t->widget.SetImageRef = strip_SetImage;
  t->widget.Draw = strip_Draw;
  t->GetItemCount = strip_GetItemCount;
  t->GetItem = strip_GetItem;
  t->FindStateItem = strip_FindStateItem;
  t->SetStateItemImage = strip_SetStateItemImage;
  TmqItemStrip* s = inst<TmqItemStrip>(h);
  s->items = reinterpret_cast<TmqStripItem*>(reinterpret_cast<uint8_t*>(h) + strip_size(h, s));
  s->widget.item.size = strip_size;
}

}  // namespace

uint32_t tmq_ui_ItemStripRecordCount(const uint8_t* record) {
  return record != nullptr ? ByteSpan(record, kStripCount + 4).u32(kStripCount) : 0;
}

uint32_t tmq_ui_ItemStripBlockSize(uint32_t itemCount) {
  const uint64_t size = block_size<TmqItemStripOps, TmqItemStrip>() + uint64_t{itemCount} * TMQ_UI_STRIP_ITEM_SIZE;
  return size <= UINT32_MAX ? static_cast<uint32_t>(size) : 0;
}

int32_t tmq_ui_CreateItemStrip(const TmqUiCreateRecord* rec) {
  const int32_t r = create_widget<TmqItemStripOps, TmqItemStrip>(rec);
  if (r != 0) return r;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  install(h);
  TmqItemStrip* s = inst<TmqItemStrip>(h);
  s->itemCount = tmq_ui_ItemStripRecordCount(rec->record);
  if (rec->record == nullptr) return 0;
  // The factory sized the block by this count and holds the whole record.
  const ByteSpan record(rec->record, static_cast<size_t>(kFirstItem + uint64_t{s->itemCount} * kItemStride));
  for (uint32_t k = 0; k < s->itemCount; ++k) {
    const int64_t at = kFirstItem + int64_t{k} * kItemStride;
    s->items[k].key = record.u32(at + kItemKey);
    s->items[k].image = read_image(rec->record + at + kItemImage);
  }
  return 0;
}

TmqUiHandle tmq_ui_CreateItemStripAtRunTime(TmqControlHost* host, uint32_t itemCount, int32_t windowId) {
  return tmq_ui_CreateItemStripInArena(host, itemCount, windowId);
}

TmqUiHandle tmq_ui_CloneItemStrip(TmqUiHandle strip) {
  TmqItemStrip* s = S(strip);
  if (s == nullptr || s->widget.owner == nullptr) return nullptr;
  TmqUiHandle copy = tmq_ui_CreateItemStripAtRunTime(s->widget.owner, s->itemCount, s->widget.windowId);
  if (copy == nullptr) return nullptr;
  TmqStripItem* items = inst<TmqItemStrip>(copy)->items;
  std::memcpy(static_cast<void*>(copy), strip, strip_size(strip, s));
  copy->instance =
      reinterpret_cast<uint8_t*>(copy) + (static_cast<uint8_t*>(strip->instance) - reinterpret_cast<uint8_t*>(strip));
  TmqItemStrip* c = inst<TmqItemStrip>(copy);
  c->items = items;
  std::memcpy(items, s->items, sizeof(TmqStripItem) * s->itemCount);
  return copy;
}
