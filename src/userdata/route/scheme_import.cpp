// Import of the older route-parameter file into route schemes.
#include "userdata/route/scheme_import.h"

#include <cstring>

#include "userdata/file/ud_header.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace {

// Headed form.
constexpr const char* kOldKindName = "Quelvard RPParams";
constexpr size_t kHeadedCount = 68;
constexpr size_t kHeadedOffset = 72;
constexpr size_t kHeadedDigest = 80;
// Oldest form.
constexpr size_t kOldestCheck = 40;  // Q x 1244 + 68
constexpr size_t kOldestMagic = 44;
constexpr size_t kOldestQ = 52;
constexpr size_t kOldestCount = 56;
constexpr size_t kOldestOffset = 60;
constexpr uint32_t kOldestMagicValue = 0x1326905u;
constexpr uint32_t kOldestBase = 68;
constexpr uint32_t kMaxRecords = 1000;

// An older point: x, y, a name from 8, and a set word at 48.
constexpr size_t kOldPointSize = 52;
constexpr size_t kOldPointName = 8;
constexpr size_t kOldPointSet = 48;
constexpr int kOldNameChars = 40;

// The two record layouts.
struct Layout {
  size_t size, list2, list2Count, start, destination, list1, list1Count, kind, value1, value2;
  int list2Room, list1Room;
};
constexpr Layout kLong{1244, 80, 600, 604, 656, 708, 1228, 1232, 1236, 1240, 10, 10};
constexpr Layout kShort{620, 80, 236, 240, 292, 344, 604, 608, 612, 616, 3, 5};

bool point_set(const uint8_t* p) { return rd_i32(p + kOldPointSet) != 0; }

TmqSchemePoint convert_point(const uint8_t* p) {
  TmqSchemePoint out;
  out.x = rd_i32(p + ud_map_point::kX);
  out.y = rd_i32(p + ud_map_point::kY);
  // The name is cut to 19 characters.
  for (int i = 0; i < kSchemePointNameChars - 1; ++i)
    out.name[i] = static_cast<char16_t>(rd_u16(p + kOldPointName + 2 * i));
  return out;
}

uint32_t convert_kind(uint32_t kind) { return kind == 2 || kind == 8 || kind == 16 ? kind : 1; }

void convert_record(const uint8_t* r, const Layout& l, TmqSchemeEntry* e) {
  TmqSchemeRecord& s = e->record;
  for (int i = 0; i < kOldNameChars; ++i) s.name[i] = static_cast<char16_t>(rd_u16(r + 2 * i));
  s.name[kOldNameChars < kSchemeNameChars ? kOldNameChars : kSchemeNameChars - 1] = 0;
  s.start = convert_point(r + l.start);
  s.destination = convert_point(r + l.destination);
  s.flags = convert_kind(rd_u32(r + l.kind));
  s.value1 = rd_u32(r + l.value1);
  s.value2 = rd_u32(r + l.value2);
  // List 1: only its set points.
  const uint32_t n1 = rd_u32(r + l.list1Count);
  for (uint32_t i = 0; i < n1 && i < static_cast<uint32_t>(l.list1Room); ++i) {
    const uint8_t* p = r + l.list1 + i * kOldPointSize;
    if (point_set(p)) e->list1.push_back(convert_point(p));
  }
  // List 2: its set points in order; an unset point before a later set one
  // keeps its place as a zeroed point.
  const uint32_t n2 = rd_u32(r + l.list2Count);
  size_t pendingGaps = 0;
  for (uint32_t i = 0; i < n2 && i < static_cast<uint32_t>(l.list2Room); ++i) {
    const uint8_t* p = r + l.list2 + i * kOldPointSize;
    if (!point_set(p)) {
      ++pendingGaps;
      continue;
    }
    e->list2.insert(e->list2.end(), pendingGaps, TmqSchemePoint{});
    pendingGaps = 0;
    e->list2.push_back(convert_point(p));
  }
  s.count1 = static_cast<uint16_t>(e->list1.size());
  s.count2 = static_cast<uint16_t>(e->list2.size());
}

}  // namespace

bool tmq_ud_rs_ConvertOldFile(const uint8_t* bytes, size_t size, int32_t capacity, std::vector<TmqSchemeEntry>* out) {
  if (bytes == nullptr || out == nullptr) return false;
  const ByteSpan file(bytes, size);
  const Layout* layout = nullptr;
  uint32_t count = 0, offset = 0;
  const TmqUdOldExpected headed1{1, kOldKindName}, headed2{2, kOldKindName};
  const bool v1 = tmq_ud_CheckOldHeader(bytes, size, &headed1) != 0;
  const bool v2 = !v1 && tmq_ud_CheckOldHeader(bytes, size, &headed2) != 0;
  if (v1 || v2) {
    layout = v1 ? &kLong : &kShort;
    count = file.u32(kHeadedCount);
    offset = file.u32(kHeadedOffset);
    if (count > kMaxRecords) return false;
    if (!file.has(offset, int64_t{count} * static_cast<int64_t>(layout->size))) return false;
    if (!tmq_util_Md5Check(bytes + offset, static_cast<int32_t>(count * layout->size), bytes + kHeadedDigest))
      return false;
  } else {
    if (!file.has(0, kOldestBase)) return false;
    if (file.u32(kOldestMagic) != kOldestMagicValue) return false;
    const uint64_t q = file.u32(kOldestQ);
    if (file.u32(kOldestCheck) != static_cast<uint32_t>(q * kLong.size + kOldestBase)) return false;
    layout = &kLong;
    count = file.u32(kOldestCount);
    if (count > kMaxRecords) count = kMaxRecords;
    offset = file.u32(kOldestOffset);
    // Only the records actually there are read.
    while (count > 0 && !file.has(offset, int64_t{count} * static_cast<int64_t>(layout->size))) --count;
  }
  out->clear();
  const uint32_t examined =
      capacity >= 0 && static_cast<uint32_t>(capacity) < count ? static_cast<uint32_t>(capacity) : count;
  for (uint32_t i = 0; i < examined; ++i) {
    const uint8_t* r = bytes + offset + size_t{i} * layout->size;
    if (!point_set(r + layout->start) || !point_set(r + layout->destination)) continue;
    TmqSchemeEntry e;
    convert_record(r, *layout, &e);
    out->push_back(std::move(e));
  }
  return true;
}
