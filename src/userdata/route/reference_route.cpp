// The reference-route file.
#include "userdata/route/reference_route.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/module_hooks.h"
#include "platform/file.h"
#include "userdata/file/ud_file.h"
#include "userdata/file/ud_header.h"
#include "userdata/ud_status.h"
#include "util/byte_io.h"
#include "util/md5.h"

using namespace reference_route_file;

namespace {

// Saves one reference route to a file and loads it back into a record. The save builds the whole
// image in memory, a header area followed by sections that each have a record with count, offset,
// size and digest, then writes it and stamps the header last. The load reads the file whole,
// checks header, map data set and sections, and only then fills the record. The record's valid
// flag ties the two together: the save does nothing without it, and the load clears it first and
// sets it last.
constexpr const char* kKindName = "ORoute Rp";
constexpr uint32_t kVersionA = 1;
constexpr uint32_t kVersionB = 0;
// The header word.
constexpr uint32_t kWordMarked = 1u << 8;
// The list count takes bits 9 to 23 and the stored flags start at 24. Scheme 2, marked, five list
// records and stored flags 1 give 0x01000B02.
constexpr int kWordListShift = 9;
constexpr uint32_t kWordListMask = 0x7FFFu;
constexpr int kWordFlagsShift = 24;
constexpr int kFlagsStoredShift = 22;

// The values are positions in the header's table of section records. Save and load both index by
// them, so a changed order changes the file format.
enum Section { kEntries = 0, kPoints = 1, kList1 = 2, kItems = 3, kList2 = 4, kSectionTotal = 5 };

std::string data_set_name() {
  const char* (*version)() = tmq_hc_Hooks()->dalMapVersionText;
  const char* name = version ? version() : nullptr;
  return name ? name : "";
}

// Writes exactly count records: surplus ones are cut and absent ones become zeros. Three records
// with a count of 5 give three records and two zero ones.
template <size_t N>
void append_records(std::vector<uint8_t>* out, const std::vector<std::array<uint8_t, N>>& records, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (i < records.size())
      out->insert(out->end(), records[i].begin(), records[i].end());
    else
      out->insert(out->end(), N, 0);
  }
}

// Appends a section's bytes to the image and fills its record.
void put_section(std::vector<uint8_t>* image, size_t record, const std::vector<uint8_t>& bytes, size_t count) {
  // The pointer is good only until the insert at the end, which may move the image. The record is
  // therefore filled first, and the image's size before the insert is the section's offset.
  uint8_t* r = image->data() + record;
  wr_i16(r + kSectionCount, static_cast<int16_t>(count));
  wr_i16(r + kSectionCapacity, static_cast<int16_t>(count));
  wr_u32(r + kSectionOffset, static_cast<uint32_t>(image->size()));
  wr_u32(r + kSectionBytes, static_cast<uint32_t>(bytes.size()));
  tmq_util_Md5(bytes.data(), static_cast<int32_t>(bytes.size()), r + kSectionDigest);
  image->insert(image->end(), bytes.begin(), bytes.end());
}

template <size_t N>
std::vector<uint8_t> records_bytes(const std::vector<std::array<uint8_t, N>>& records, size_t count) {
  std::vector<uint8_t> out;
  out.reserve(count * N);
  append_records(&out, records, count);
  return out;
}

// A section as the file holds it: its records' bytes when they lie inside
// the file with the size their count asks for and match their digest.
struct Stored {
  // The count is kept even when the section is not intact, because the load compares it with its
  // limits first.
  int16_t count = 0;
  // Points into the file's bytes, so it must not be used after they are freed.
  ByteSpan bytes;
  bool intact = false;
};
Stored stored_section(const ByteSpan& file, size_t record, size_t recordSize) {
  Stored s;
  const ByteSpan r = file.sub(static_cast<int64_t>(record), kSectionSize);
  s.count = r.i16(kSectionCount);
  const uint32_t size = r.u32(kSectionBytes);
  // The size must agree with the count: three records of a 16-byte kind need exactly 48 bytes. On
  // a mismatch the section stays marked as not intact.
  if (r.data == nullptr || s.count < 0 || size != static_cast<uint32_t>(s.count) * recordSize) return s;
  s.bytes = file.sub(r.u32(kSectionOffset), size);
  // An empty section has no bytes to compare, so its digest is not looked at.
  s.intact = s.bytes.data != nullptr && (size == 0 || tmq_util_Md5Check(s.bytes.data, static_cast<int32_t>(size),
                                                                         r.data + kSectionDigest) == 1);
  return s;
}

// Replaces the vector's content. Call it only for an intact section, since the bytes are copied
// without a further check.
template <size_t N>
void take_records(const Stored& s, std::vector<std::array<uint8_t, N>>* out) {
  out->assign(static_cast<size_t>(s.count), {});
  for (size_t i = 0; i < out->size(); ++i) std::memcpy((*out)[i].data(), s.bytes.data + i * N, N);
}

// Answers an empty path when there is no user folder or the joined path does not fit; the callers
// treat that as no file.
std::string file_path() {
  size_t n = 0;
  const char* folder = tmq_ud_UserFolder(&n);
  char path[kUdPathCapacity];
  if (folder == nullptr || !tmq_ud_JoinPath(path, folder, n, kReferenceRouteFileName)) return std::string();
  return path;
}

// The load's verdict on a damaged file: it is kept aside, the record stays invalid.
int32_t damaged(const std::string& path) {
  tmq_ud_SetAside(path.c_str());
  return 0;
}

}  // namespace

int32_t tmq_ud_or_SaveParams(const TmqReferenceRoute& r, int32_t maxPoints) {
  // An invalid record counts as success, and a file from an earlier save stays in place.
  if ((r.flags & kRefValid) == 0) return kUdOk;
  std::vector<uint8_t> image(kReferenceRouteFirstSection, 0);
  uint8_t* h = image.data();
  const std::string name = data_set_name();
  // Copies at most one byte less than the field, so the zeroed image always leaves a terminator.
  std::memcpy(h + kDataSet, name.data(), std::min(name.size(), kDataSetSize - 1));
  wr_i32(h + kDistance, r.distance);
  wr_i32(h + kTime, r.time);
  wr_i32(h + kChargeTotal, r.chargeTotal);
  wr_i32(h + kChargeCount, r.chargeCount);
  const bool lists = (r.flags & kRefPointListsKept) != 0;
  const bool catalog = (r.flags & kRefCatalogRoute) != 0;
  // The list count in this word is the record's own, even when the lists are not kept and their
  // sections are written with count 0.
  const uint32_t word = (r.flags & kRefSchemeMask) | ((r.flags & kRefMarkedLink) ? kWordMarked : 0u) |
                        ((static_cast<uint32_t>(r.list1.size()) & kWordListMask) << kWordListShift) |
                        (((r.flags & kRefStoredFlagsMask) >> kFlagsStoredShift) << kWordFlagsShift);
  wr_u32(h + kWord, word);
  wr_i16(h + kValue1, r.value1);
  wr_i16(h + kValue2, r.value2);
  std::memcpy(h + kRequestBlock, r.block.data(), kRefBlockSize);
  // The bytes between the two gap limits are left out and stay zero in the file; the load zeroes
  // them in the record too.
  std::memcpy(h + kRequest, r.request.data(), kRefRequestGap);
  std::memcpy(h + kRequest + kRefRequestGapEnd, r.request.data() + kRefRequestGapEnd,
              kRefRequestSize - kRefRequestGapEnd);
  const size_t points = maxPoints > 0 ? static_cast<size_t>(maxPoints) : 0;
  const size_t list1 = lists ? r.list1.size() : 0, list2 = lists ? r.list2.size() : 0;
  put_section(&image, kSections + kEntries * kSectionSize, records_bytes(r.entries, r.entries.size()),
              r.entries.size());
  // This section always has maxPoints records, padded with zeros or cut, whatever the record
  // holds.
  put_section(&image, kSections + kPoints * kSectionSize, records_bytes(r.points, points), points);
  put_section(&image, kSections + kList1 * kSectionSize, records_bytes(r.list1, list1), list1);
  put_section(&image, kSections + kItems * kSectionSize, records_bytes(r.items, r.items.size()), r.items.size());
  put_section(&image, kSections + kList2 * kSectionSize, records_bytes(r.list2, list2), list2);
  if (!catalog) {
    // The sections appended above may have moved the image, so the header pointer has to be taken
    // again before it is used.
    h = image.data();
    std::memcpy(h + kRouteHead, r.routeHead.data(), kRefRouteHeadSize);
    put_section(&image, kRouteSection, r.exportArea, 1);
  }
  if (r.ends.size() == kRefEndCount) put_section(&image, kEndsSection, records_bytes(r.ends, kRefEndCount), kRefEndCount);
  TmqUdFile* f = tmq_ud_Open(kReferenceRouteFileName, "wb+");
  if (f == nullptr) return kUdOpenFailed;
  if (tmq_ud_Write(image.data(), image.size(), 1, f) != 1) {
    tmq_ud_Abandon(f);
    return kUdWriteFailed;
  }
  return tmq_ud_WriteHeaderStamped(f, image.data(), kKindName, kReferenceRouteHeaderLength, kVersionA, kVersionB) ==
                 0
             ? kUdOk
             : kUdWriteFailed;
}

int32_t tmq_ud_or_LoadParams(TmqReferenceRoute* record, int32_t entryCapacity, int32_t maxPoints) {
  if (record == nullptr) return 0;
  TmqReferenceRoute& r = *record;
  // Cleared before anything can fail, so every early return leaves the record invalid.
  r.flags &= ~kRefValid;
  const std::string path = file_path();
  if (path.empty()) return 0;
  uint8_t* bytes = nullptr;
  int32_t length = 0;
  int heap = 0;
  if (tmq_ud_ReadWholeFile(path.c_str(), &bytes, &length, &heap) != kUdOk) return 0;
  // The file's bytes are read in place and freed on every way out.
  struct Held {
    uint8_t* bytes;
    int heap;
    ~Held() { tmq_ud_FreeWholeFile(bytes, heap); }
  } held{bytes, heap};
  const ByteSpan file(bytes, length > 0 ? static_cast<size_t>(length) : 0);
  if (!file.has(0, kReferenceRouteHeaderLength) ||
      !tmq_ud_CheckHeader(file.data, kKindName, kReferenceRouteHeaderLength, kVersionA, kVersionB))
    return damaged(path);
  // A file of another map data set is not damaged: it is simply not this map's.
  const char* stored = reinterpret_cast<const char*>(file.data + kDataSet);
  // The length is bounded by the field, so a name without a terminator is not read past its end.
  const std::string storedName(stored, strnlen(stored, kDataSetSize));
  if (storedName != data_set_name()) return 0;

  Stored sections[kSectionTotal];
  const size_t sizes[kSectionTotal] = {kRefEntrySize, kRefPointSize, kRefListRecordSize, kRefItemSize,
                                       kRefListRecordSize};
  for (int k = 0; k < kSectionTotal; ++k) sections[k] = stored_section(file, kSections + k * kSectionSize, sizes[k]);
  const int32_t list2Capacity = r.list2Capacity > 0 ? r.list2Capacity : maxPoints;
  // List 1 must leave one place free: with maxPoints 100, 99 records fit and 100 do not. List 2 is
  // taken only when the entries fit as well.
  const bool fits[kSectionTotal] = {
      sections[kEntries].count <= entryCapacity, sections[kPoints].count <= maxPoints,
      sections[kList1].count + 1 <= maxPoints, sections[kItems].count <= kReferenceRouteEntryLimit,
      sections[kEntries].count <= entryCapacity && sections[kList2].count <= list2Capacity};
  // Only a section that fits has to be intact. One over its limit is no damage: it is passed over
  // below, the record's vector keeps what it held, and the load still succeeds.
  for (int k = 0; k < kSectionTotal; ++k)
    if (fits[k] && !sections[k].intact) return damaged(path);
  const bool catalog = ((file.u32(kWord) >> kWordFlagsShift) & 1u) != 0;
  // The route's export: one block of its own size behind the sections.
  ByteSpan route;
  if (!catalog) {
    const ByteSpan rec = file.sub(kRouteSection, kSectionSize);
    const uint32_t size = rec.u32(kSectionBytes);
    route = file.sub(rec.u32(kSectionOffset), size);
    if (route.data == nullptr || size == 0 ||
        tmq_util_Md5Check(route.data, static_cast<int32_t>(size), rec.data + kSectionDigest) != 1)
      return damaged(path);
    // A route too large for the record's area is refused, but the file is not set aside, as its
    // digest matched.
    if (size > r.exportArea.size()) return 0;
  }

  // The start and the destination: both or none (a file written without them).
  const Stored ends = stored_section(file, kEndsSection, kRefListRecordSize);
  if (!ends.intact || (ends.count != 0 && ends.count != static_cast<int16_t>(kRefEndCount))) return damaged(path);

  // No check follows from here on, so a refused file has changed nothing in the record but the
  // valid flag.
  const uint32_t word = file.u32(kWord);
  r.distance = file.i32(kDistance);
  r.time = file.i32(kTime);
  r.chargeTotal = file.i32(kChargeTotal);
  r.chargeCount = file.i32(kChargeCount);
  // Only the stored groups of bits are replaced; the record's other flags stay.
  r.flags = (r.flags & ~(kRefSchemeMask | kRefMarkedLink | kRefStoredFlagsMask)) | (word & kRefSchemeMask) |
            ((word & kWordMarked) ? kRefMarkedLink : 0u) |
            (((word >> kWordFlagsShift) & 7u) << kFlagsStoredShift);
  r.value1 = file.i16(kValue1);
  r.value2 = file.i16(kValue2);
  std::memcpy(r.block.data(), file.data + kRequestBlock, kRefBlockSize);
  r.request.fill(0);
  std::memcpy(r.request.data(), file.data + kRequest, kRefRequestGap);
  std::memcpy(r.request.data() + kRefRequestGapEnd, file.data + kRequest + kRefRequestGapEnd,
              kRefRequestSize - kRefRequestGapEnd);
  if (fits[kEntries]) take_records(sections[kEntries], &r.entries);
  if (fits[kPoints]) take_records(sections[kPoints], &r.points);
  if (fits[kList1]) take_records(sections[kList1], &r.list1);
  if (fits[kItems]) take_records(sections[kItems], &r.items);
  if (fits[kList2]) take_records(sections[kList2], &r.list2);
  take_records(ends, &r.ends);
  std::memcpy(r.routeHead.data(), file.data + kRouteHead, kRefRouteHeadSize);
  if (!catalog) {
    std::memcpy(r.exportArea.data(), route.data, route.size);
    // The area may be larger than the stored route, so the rest is zeroed to leave no bytes of an
    // earlier one.
    std::memset(r.exportArea.data() + route.size, 0, r.exportArea.size() - route.size);
  }
  r.flags |= kRefValid;
  return 1;
}

int32_t tmq_ud_or_Remove() {
  const std::string path = file_path();
  if (path.empty()) return kUdOk;
  const std::string host = plat::to_host_path(path.c_str());
  // A file that is already gone counts as removed; any other failure is answered as a failed
  // write.
  return std::remove(host.c_str()) == 0 || errno == ENOENT ? kUdOk : kUdWriteFailed;
}

// Tells only that a file is there; LoadParams may still refuse it, for instance when it belongs to
// another map data set.
bool tmq_ud_or_Exists() {
  const std::string path = file_path();
  return !path.empty() && std::filesystem::exists(plat::to_host_path(path.c_str()));
}
