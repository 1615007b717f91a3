// Packing and unpacking of itinerary records.
#include "userdata/itinerary/itinerary_records.h"

#include <cstring>
#include <tuple>
#include <utility>

#include "userdata/file/ud_header.h"
#include "util/byte_io.h"

using namespace itinerary_record;

namespace {

// Turns an itinerary with its point lists, number lists and attached data into one flat record and
// back. Packing first measures the record, then writes the fixed part, the points, the numbers and
// last the attached data, all without padding. Unpacking first checks that the stored counts and
// lengths add up to the exact size, then copies into buffers the caller has provided, whose counts
// say how much room there is on entry and how much was filled on return. A null list or data
// pointer counts as empty, both when measuring and when writing.
size_t data_length(const TmqItineraryPoint& p) { return p.data != nullptr && p.length > 0 ? size_t(p.length) : 0; }
size_t list_count(const void* list, uint16_t n) { return list != nullptr ? n : 0; }

// Stores the effective data length rather than the field itself: a point with length 50 but a null
// pointer is written with 0. Otherwise the record would promise bytes that never follow and fail
// the consistency check.
void put_point(uint8_t* at, const TmqItineraryPoint& p) {
  wr_i32(at + ud_map_point::kX, p.x);
  wr_i32(at + ud_map_point::kY, p.y);
  std::memcpy(at + kPointText, p.text, sizeof p.text);
  wr_u32(at + kPointFlags, p.flags);
  wr_u32(at + kPointWord, p.word);
  wr_u32(at + kPointLength, static_cast<uint32_t>(data_length(p)));
}

// Leaves the data pointer and the length alone; both describe the caller's buffer and are settled
// while unpacking.
void get_point(const uint8_t* at, TmqItineraryPoint* p) {
  p->x = rd_i32(at + ud_map_point::kX);
  p->y = rd_i32(at + ud_map_point::kY);
  std::memcpy(p->text, at + kPointText, sizeof p->text);
  p->flags = rd_u32(at + kPointFlags);
  p->word = rd_u32(at + kPointWord);
}

// The stored counts of a record.
struct Counts {
  size_t p1, p2, p3, l1, l2;
};
// The third count has no field of its own but sits in some bits of word 4, so it is masked and
// shifted out. The values are taken as stored and mean nothing until checked against the record's
// size.
Counts counts_of(const uint8_t* r) {
  return {rd_u16(r + kCount1), rd_u16(r + kCount2), (rd_u32(r + kWord4) & kItineraryList3Mask) >> kItineraryList3Shift,
          rd_u16(r + kLength1), rd_u16(r + kLength2)};
}

}  // namespace

size_t tmq_ud_it_PackedLength(const TmqItinerary& r) {
  // These counts must follow the same rules as in the packing function, which writes into a buffer
  // of exactly this length without further bounds checks.
  const size_t p1 = list_count(r.list1, r.count1), p2 = list_count(r.list2, r.count2),
               p3 = list_count(r.list3, tmq_ud_it_List3Count(r));
  size_t n = kLists + kPointSize * (p1 + p2 + p3) +
             2 * (list_count(r.numbers1, r.length1) + list_count(r.numbers2, r.length2));
  n += data_length(r.first) + data_length(r.second);
  for (size_t i = 0; i < p1; ++i) n += data_length(r.list1[i]);
  for (size_t i = 0; i < p2; ++i) n += data_length(r.list2[i]);
  for (size_t i = 0; i < p3; ++i) n += data_length(r.list3[i]);
  return n;
}

std::vector<uint8_t> tmq_ud_it_Pack(const TmqItinerary& r) {
  std::vector<uint8_t> out(tmq_ud_it_PackedLength(r), 0);
  uint8_t* b = out.data();
  const size_t p1 = list_count(r.list1, r.count1), p2 = list_count(r.list2, r.count2),
               p3 = list_count(r.list3, tmq_ud_it_List3Count(r));
  const size_t l1 = list_count(r.numbers1, r.length1), l2 = list_count(r.numbers2, r.length2);
  wr_u32(b + kFlags, r.flags);
  // The count bits are replaced by the number of points really written, 0 for a null list, while
  // the other bits of word 4 are kept.
  wr_u32(b + kWord4, (r.word4 & ~kItineraryList3Mask) | static_cast<uint32_t>(p3 << kItineraryList3Shift));
  for (int i = 0; i < 64; ++i) wr_u16(b + kName + 2 * i, r.name[i]);
  put_point(b + kFirst, r.first);
  put_point(b + kSecond, r.second);
  wr_u32(b + kWord264, r.word264);
  wr_u32(b + kWord268, r.word268);
  wr_u16(b + kCount1, static_cast<uint16_t>(p1));
  wr_u16(b + kCount2, static_cast<uint16_t>(p2));
  wr_u16(b + kLength1, static_cast<uint16_t>(l1));
  wr_u16(b + kLength2, static_cast<uint16_t>(l2));
  wr_u32(b + kCloudId, r.cloudId);
  // From here `at` runs through all the variable parts. Their order is fixed by the format,
  // because the reader finds each part only by adding up the sizes of those before it.
  size_t at = kLists;
  for (auto [list, n] : {std::pair{r.list1, p1}, std::pair{r.list2, p2}, std::pair{r.list3, p3}})
    for (size_t i = 0; i < n; ++i, at += kPointSize) put_point(b + at, list[i]);
  for (auto [nums, n] : {std::pair{r.numbers1, l1}, std::pair{r.numbers2, l2}})
    for (size_t i = 0; i < n; ++i, at += 2) wr_u16(b + at, nums[i]);
  // Copies one point's data and moves on. With nothing attached the copy is skipped, so a null
  // pointer never reaches memcpy.
  auto data = [&](const TmqItineraryPoint& p) {
    const size_t n = data_length(p);
    if (n) std::memcpy(b + at, p.data, n);
    at += n;
  };
  data(r.first);
  data(r.second);
  for (auto [list, n] : {std::pair{r.list1, p1}, std::pair{r.list2, p2}, std::pair{r.list3, p3}})
    for (size_t i = 0; i < n; ++i) data(list[i]);
  return out;
}

bool tmq_ud_it_Consistent(const uint8_t* r, size_t size) {
  if (r == nullptr || size < kLists) return false;
  const Counts c = counts_of(r);
  uint64_t need = kLists + kPointSize * uint64_t(c.p1 + c.p2 + c.p3) + 2 * uint64_t(c.l1 + c.l2);
  // Has to come before the lengths are read: only now is it certain that all the listed points lie
  // inside the record.
  if (need > size) return false;
  auto length_at = [&](size_t pointAt) { return uint64_t(rd_u32(r + pointAt + kPointLength)); };
  // The sum is 64 bits wide so that large lengths cannot wrap: two of 0x80000000 would add up to 0
  // in 32 bits and could pass for a match.
  need += length_at(kFirst) + length_at(kSecond);
  for (size_t i = 0; i < c.p1 + c.p2 + c.p3; ++i) need += length_at(kLists + i * kPointSize);
  // Spare bytes at the end are refused just like missing ones.
  return need == size;
}

void tmq_ud_it_Unpack(const uint8_t* r, size_t size, TmqItinerary* out) {
  // A refused record leaves `out` exactly as it was, and no status tells the caller.
  if (r == nullptr || out == nullptr || !tmq_ud_it_Consistent(r, size)) return;
  const Counts c = counts_of(r);
  uint16_t list3 = tmq_ud_it_List3Count(*out);  // the caller's room, before word 4 is taken
  out->flags = rd_u32(r + kFlags);
  out->word4 = rd_u32(r + kWord4);
  for (int i = 0; i < 64; ++i) out->name[i] = rd_u16(r + kName + 2 * i);
  // A stored name that uses all 64 units loses its last one to the terminator.
  out->name[63] = 0;
  out->word264 = rd_u32(r + kWord264);
  out->word268 = rd_u32(r + kWord268);
  out->cloudId = rd_u32(r + kCloudId);
  // Attached data follows the lists, in point order.
  size_t data = kLists + kPointSize * (c.p1 + c.p2 + c.p3) + 2 * (c.l1 + c.l2);
  // Takes a point, or only steps over its data when `p` is null. With 10 bytes stored and room for
  // 4, 4 are copied and the length becomes 4, but `data` still moves by 10, or every later point
  // would get the wrong bytes.
  auto take_point = [&](size_t at, TmqItineraryPoint* p) {
    uint8_t* keep = p != nullptr ? p->data : nullptr;
    const int32_t room = p != nullptr ? p->length : 0;
    const size_t n = rd_u32(r + at + kPointLength);
    if (p != nullptr) {
      get_point(r + at, p);
      const size_t copied = keep != nullptr && room > 0 ? (n < size_t(room) ? n : size_t(room)) : 0;
      if (copied) std::memcpy(keep, r + data, copied);
      p->data = keep;
      p->length = static_cast<int32_t>(copied);
    }
    data += n;
  };
  take_point(kFirst, &out->first);
  take_point(kSecond, &out->second);
  size_t at = kLists;
  // With 5 points stored and room for 3, three are filled, the other two are passed as null to
  // keep both offsets right, and the count becomes 3. A null list ends with count 0.
  for (auto [list, stored, room] : {std::tuple{out->list1, c.p1, &out->count1},
                                    std::tuple{out->list2, c.p2, &out->count2}, std::tuple{out->list3, c.p3, &list3}}) {
    const size_t given = list != nullptr ? *room : 0;
    for (size_t i = 0; i < stored; ++i, at += kPointSize) take_point(at, i < given ? &list[i] : nullptr);
    *room = static_cast<uint16_t>(given < stored ? given : stored);
  }
  // Word 4 was copied with the stored count in it; this puts in the number of points the caller
  // really received.
  out->word4 = (out->word4 & ~kItineraryList3Mask) | (uint32_t(list3) << kItineraryList3Shift);
  // `at` stands behind the last stored point, where the numbers begin. It advances for numbers
  // that do not fit too, so the second list is found even when the first was cut short.
  for (auto [nums, stored, room] :
       {std::tuple{out->numbers1, c.l1, &out->length1}, std::tuple{out->numbers2, c.l2, &out->length2}}) {
    const size_t given = nums != nullptr ? *room : 0;
    for (size_t i = 0; i < stored; ++i, at += 2)
      if (i < given) nums[i] = rd_u16(r + at);
    *room = static_cast<uint16_t>(given < stored ? given : stored);
  }
}
