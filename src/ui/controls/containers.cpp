// Owner-drawn area and item strip, as far as the factory and the layout
// application reach them.
#include "ui/controls/class_support.h"

using namespace tmq_ui_class;

namespace {

// Item strip record.
constexpr int32_t kStripCount = 96;

}  // namespace

int32_t tmq_ui_CreateCustomArea(const TmqUiCreateRecord* rec) { return create_widget<TmqWidgetOps, TmqWidget>(rec); }

// The span ends right after the count, so a non-null record must have at least 100 readable bytes.
uint32_t tmq_ui_ItemStripRecordCount(const uint8_t* record) {
  return record != nullptr ? ByteSpan(record, kStripCount + 4).u32(kStripCount) : 0;
}

// The sum is taken in 64 bits so that a huge count cannot wrap to a small size; a total above
// UINT32_MAX gives 0 instead.
uint32_t tmq_ui_ItemStripBlockSize(uint32_t itemCount) {
  const uint64_t size = block_size<TmqWidgetOps, TmqItemStrip>() + uint64_t{itemCount} * TMQ_UI_STRIP_ITEM_SIZE;
  return size <= UINT32_MAX ? static_cast<uint32_t>(size) : 0;
}

namespace {

// Works from the instance argument and ignores the handle; a null instance gives the size of a
// strip without items.
uint32_t strip_size(TmqUiHandle, const void* instance) {
  const auto* s = static_cast<const TmqItemStrip*>(instance);
  return tmq_ui_ItemStripBlockSize(s != nullptr ? s->itemCount : 0);
}

}  // namespace

// The block must already have room for the record's items, which start directly behind the
// instance. The size function is replaced last because create_widget installs one that leaves the
// items out.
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
