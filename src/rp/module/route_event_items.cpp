// Route event items of the held online route.
#include "rp/module/route_event_items.h"

#include <algorithm>
#include <cstring>

#include "core/routes.h"
#include "rp/module/module_state.h"
#include "util/byte_io.h"

namespace {

// Rounds n up to a multiple of a: with a = 8, 30 gives 37 / 8 * 8 = 32, and 32 stays 32.
constexpr size_t align_up(size_t n, size_t a) { return (n + a - 1) / a * a; }

// Common body of the three item readers. The output pointers are written only after the whole
// block has parsed, so a failed call leaves them as the caller set them.
int32_t read_items(int32_t kind, uint8_t* header, TmqRouteEventItem** items, const uint8_t** extra, int32_t* count,
                   uint8_t* buffer, int32_t size) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || (s->flags & kRpfOnline) == 0) return kEventItemsOffline;
  // The service's event block belongs to the held route (a route set keeps none).
  if (s->store.valid == 0) return kEventItemsNoBlock;
  if (kind != -1 && kind != s->heldPlanType) return kEventItemsNoBlock;
  if (buffer == nullptr) {
    // A length of 0 or less goes back unchanged; only a positive one is enlarged by the room for
    // the items.
    const int32_t need = tmq_hc_ReadCatalogItem512(0, nullptr);
    return need > 0 ? tmq_hc_rp_EventBufferSize(need) : need;
  }
  if (items == nullptr) return kEventItemsBadArgument;
  const int32_t length = tmq_hc_ReadCatalogItem512(std::max(size, 0), buffer);
  if (length <= 0) return length;
  TmqRouteEventList list;
  // The parser gets both sizes: a reported length above the buffer's size is refused there before
  // a byte of the block is read.
  if (int32_t r = tmq_hc_rp_ParseEventItems(buffer, size, length, &list); r != 0) return r;
  *items = list.items;
  if (count != nullptr) *count = list.count;
  if (header != nullptr) std::memcpy(header, list.header, sizeof list.header);
  if (extra != nullptr) *extra = list.extra;
  return length;
}

}  // namespace

int32_t tmq_hc_rp_EventBufferSize(int32_t block_size) {
  if (block_size <= 0) return 0;
  // An upper bound, since the count inside the block is not known yet: header and texts are
  // counted as if they were records too. With 32-byte items aligned to 8, a 100-byte block gives
  // 100 / 28 + 1 = 4 records and 104 + 4 * 32 = 232 bytes.
  const size_t records = static_cast<size_t>(block_size) / event_block::kRecordSize + 1;
  const size_t need = align_up(static_cast<size_t>(block_size), alignof(TmqRouteEventItem)) +
                      records * sizeof(TmqRouteEventItem);
  return need > INT32_MAX ? INT32_MAX : static_cast<int32_t>(need);
}

int32_t tmq_hc_rp_ParseEventItems(uint8_t* buffer, int32_t size, int32_t length, TmqRouteEventList* out) {
  namespace b = event_block;
  if (buffer == nullptr || out == nullptr || length <= 0 || size < length) return kEventItemsBadArgument;
  *out = TmqRouteEventList{};
  ByteReader head(buffer, static_cast<size_t>(length));
  head.skip(b::kCount);
  const uint32_t k = head.u32();
  const uint32_t text_size = head.u32();
  head.bytes(out->header, sizeof out->header);
  // The reader has covered only the first 20 bytes here, so the full 28-byte header is checked
  // against the length separately.
  if (!head.ok() || length < b::kHeaderSize) return kEventItemsDamaged;
  // The ends are computed in 64 bits because the count and text size come from the block and could
  // wrap 32 bits. Two records with 16 text bytes end at 28 + 56 = 84 and 84 + 16 = 100.
  const uint64_t records_end = b::kHeaderSize + uint64_t{k} * b::kRecordSize;
  const uint64_t texts_end = records_end + text_size;
  if (texts_end > static_cast<uint64_t>(length)) return kEventItemsDamaged;
  const uint64_t extras_end = texts_end + uint64_t{k} * b::kExtraSize;
  // Bytes left behind the texts announce extra records, and then all k must be there: in the
  // example above, a length from 101 to 16531 is damaged. With no items, trailing bytes are
  // ignored.
  const bool has_extra = k > 0 && static_cast<uint64_t>(length) > texts_end;
  if (has_extra && extras_end > static_cast<uint64_t>(length)) return kEventItemsDamaged;

  // This aligns the offset, not the address, so the caller's buffer must itself start on an item
  // boundary.
  const size_t first = align_up(static_cast<size_t>(length), alignof(TmqRouteEventItem));
  if (first + uint64_t{k} * sizeof(TmqRouteEventItem) > static_cast<uint64_t>(size)) return kEventItemsNoRoom;
  auto* items = reinterpret_cast<TmqRouteEventItem*>(buffer + first);
  const uint8_t* texts = buffer + records_end;
  for (uint32_t i = 0; i < k; ++i) {
    ByteReader r(buffer + b::kHeaderSize + size_t{i} * b::kRecordSize, b::kRecordSize);
    TmqRouteEventItem item;
    for (uint32_t& w : item.words) w = r.u32();
    item.textLength = r.u32();
    const uint32_t offset = r.u32();
    // Offset and length are added in 64 bits, so a huge offset cannot wrap back into the text
    // data. A return from here leaves the list's items null and its count 0, because they are set
    // after the loop.
    if (uint64_t{offset} + item.textLength > text_size) return kEventItemsDamaged;
    item.text = item.textLength != 0 ? texts + offset : nullptr;
    new (&items[i]) TmqRouteEventItem(item);
  }
  out->items = k > 0 ? items : nullptr;
  out->count = static_cast<int32_t>(k);
  out->extra = has_extra ? buffer + texts_end : nullptr;
  return 0;
}

int32_t tmq_hc_rp_GetEventItems(int32_t kind, uint32_t, uint8_t* header, TmqRouteEventItem** items, int32_t* count,
                                uint8_t* buffer, int32_t size) {
  return read_items(kind, header, items, nullptr, count, buffer, size);
}

int32_t tmq_hc_rp_GetAllEventItems(uint32_t, uint8_t* header, TmqRouteEventItem** items, int32_t* count,
                                   uint8_t* buffer, int32_t size) {
  return read_items(-1, header, items, nullptr, count, buffer, size);
}

int32_t tmq_hc_rp_GetEventItemsEx(int32_t kind, uint32_t, uint8_t* header, TmqRouteEventItem** items,
                                  const uint8_t** extra, int32_t* count, uint8_t* buffer, int32_t size) {
  return read_items(kind, header, items, extra, count, buffer, size);
}
