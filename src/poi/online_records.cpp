// The reply records of the online service as the module reads them, and
// their writers for the service's side.
#include <algorithm>

#include "poi/online_service.h"

// Clears *out first, so a false return leaves a default reply with no stale fields. On success
// out->data points into bytes and is no copy: the caller must keep that buffer alive for as long
// as it uses the reply.
bool tmq_poi_ParseOnlineReply(const uint8_t* bytes, size_t size, TmqPoiOnlineReply* out) {
  if (out == nullptr) return false;
  *out = TmqPoiOnlineReply{};
  const ByteSpan head(bytes, size);
  if (!head.has(0, online_reply::kHead)) return false;
  const int32_t data_bytes = head.i32(online_reply::kDataBytes);
  if (!head.has(online_reply::kHead, data_bytes)) return false;
  out->total = head.i32(online_reply::kTotal);
  out->item_count = head.i32(online_reply::kItems);
  out->error = head.i32(online_reply::kError);
  out->request_type = head.i32(online_reply::kType);
  out->data_size = data_bytes;
  // An empty body gives a null pointer, so a reader sees "no data" from the pointer alone.
  out->data = data_bytes > 0 ? bytes + online_reply::kHead : nullptr;
  return true;
}

void tmq_poi_WriteOnlineReply(std::vector<uint8_t>* out, int32_t total, int32_t items, int32_t error,
                              int32_t request_type, const uint8_t* data, size_t size) {
  ByteWriter w(out);
  w.i32(total);
  w.i32(items);
  w.i32(error);
  w.i32(request_type);
  w.i32(static_cast<int32_t>(size));
  if (data != nullptr && size != 0) w.bytes(data, size);
}

// Walks the items by their own byte counts and ends at the first that is cut short; the results
// before it stay copied and counted. With count 10, room 4 and whole items it returns 4.
int32_t tmq_poi_CopyOnlineCategoryResults(ByteSpan items, int32_t count, TmqPoiResult* results, int32_t room,
                                          int list2_flag) {
  if (results == nullptr) return 0;
  int32_t copied = 0;
  int64_t at = 0;
  for (int32_t i = 0; i < count && copied < room; ++i) {
    const int32_t bytes = items.i32(at + online_item::kBytes, -1);
    // Each item holds at least its head and lies whole in the data.
    if (bytes < online_item::kHead || !items.has(at, bytes)) break;
    const ByteSpan item = items.sub(at, bytes);
    TmqPoiResult r{};
    r.class_code = item.u32(online_item::kClass);
    r.x = r.x2 = item.i32(online_item::kX);
    r.y = r.y2 = item.i32(online_item::kY);
    r.district = item.i32(online_item::kDistrict);
    r.score = item.i32(online_item::kScore);
    // The name: UTF-16 inside the item, cut to the result's field.
    const int32_t name_at = item.i32(online_item::kNameAt);
    const int32_t name_bytes = static_cast<int32_t>(item.u32(online_item::kNameBytes) & 0xFFFFu);
    const ByteSpan name = item.sub(name_at, name_bytes);
    // At most 31 units are taken, so the zeroed result keeps a 0 after them: 80 name bytes are 40
    // units, of which the first 31 stay.
    const int32_t units = std::min<int32_t>(static_cast<int32_t>(name.size / 2), 31);
    for (int32_t k = 0; k < units; ++k) r.name[k] = static_cast<char16_t>(name.u16(2 * k));
    r.handle = static_cast<int32_t>(item.u32(online_item::kWord) & 0x3FFFu);
    r.kind = item.u32(online_item::kValue);
    // The route search passes a non-zero list2_flag: a set side word then gives 0x200, a zero one
    // 0x400.
    if (list2_flag != 0) r.flag = (item.u32(online_item::kSide) != 0 ? 2u : 4u) << 8;
    results[copied++] = r;
    at += bytes;
  }
  return copied;
}

// The fields go out in sequence, so their order must match the online_item offsets that the copy
// above reads. A name of 5 units makes an item of kHead + 10 bytes. The handle and flag of r are
// not carried over.
void tmq_poi_WriteOnlineItem(std::vector<uint8_t>* out, const TmqPoiResult& r, int32_t value) {
  int32_t units = 0;
  while (units < 32 && r.name[units] != 0) ++units;
  const int32_t bytes = online_item::kHead + 2 * units;
  ByteWriter w(out);
  w.i32(bytes);
  w.i32(value);
  w.i32(0);
  w.u32(r.class_code);
  w.i32(r.x);
  w.i32(r.y);
  w.i32(r.district);
  w.i32(r.score);
  w.i32(online_item::kHead);  // the name follows the head
  w.zeros(12);
  w.u32(static_cast<uint32_t>(2 * units));
  w.zeros(4);
  w.u32(0);  // online word
  w.zeros(8);
  for (int32_t k = 0; k < units; ++k) w.u16(r.name[k]);
}
