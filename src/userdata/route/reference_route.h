// The reference-route file "ORouteParams.qvd" (kind "ORoute Rp", header 580,
// version 1/0): the route planning module's reference route (its figures,
// scheme bits and options, the route request with its three arrays, the
// request block, the two point lists and the route's export) for the map
// data set in use, so that it is found again after a restart. The sections
// follow the header from offset 724, each with its count, capacity, offset,
// size and MD5 digest; the route's export comes next (none for a catalogue
// route, whose route lives in the online-route files). The start and the
// destination with their names follow last, their section record in the
// header's unused tail at 580 (a file without it has none).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr const char* kReferenceRouteFileName = "ORouteParams.qvd";
inline constexpr uint32_t kReferenceRouteHeaderLength = 580;
inline constexpr uint32_t kReferenceRouteFirstSection = 724;
inline constexpr int32_t kReferenceRouteEntryLimit = 3000;  // 28-byte request entries

// Header fields.
namespace reference_route_file {
inline constexpr size_t kDataSet = 100;  // 128 bytes, 8-bit, NUL-terminated
inline constexpr size_t kDataSetSize = 128;
inline constexpr size_t kDistance = 228;
inline constexpr size_t kTime = 232;
inline constexpr size_t kChargeTotal = 236;
inline constexpr size_t kChargeCount = 240;
inline constexpr size_t kWord = 244;  // scheme bits 0-7, marked 8, list-1 count 9-23, record bits 22-24 at 24-26
inline constexpr size_t kValue1 = 248;
inline constexpr size_t kValue2 = 250;
inline constexpr size_t kRequestBlock = 252;  // 68 bytes
inline constexpr size_t kRequest = 320;       // 76 bytes, 28-43 zero
inline constexpr size_t kSections = 396;      // five 28-byte section records
inline constexpr size_t kRouteHead = 536;     // 12 bytes
inline constexpr size_t kRouteSection = 552;  // 28-byte section record
inline constexpr size_t kEndsSection = 580;   // 28-byte section record: start and destination
// Section record.
inline constexpr size_t kSectionSize = 28;
inline constexpr size_t kSectionCount = 0;     // int16
inline constexpr size_t kSectionCapacity = 2;  // int16
inline constexpr size_t kSectionOffset = 4;    // uint32
inline constexpr size_t kSectionBytes = 8;     // uint32
inline constexpr size_t kSectionDigest = 12;   // MD5
}  // namespace reference_route_file

// The record's flag word.
enum : uint32_t {
  kRefSchemeMask = 0xFF,
  kRefMarkedLink = 1u << 16,
  kRefValid = 1u << 18,
  kRefPointListsKept = 1u << 20,
  kRefCatalogRoute = 1u << 22,
  kRefStoredFlagsMask = 7u << 22,  // catalogue route and the two route options
};

inline constexpr size_t kRefRequestSize = 76;
inline constexpr size_t kRefRequestGap = 28;  // bytes 28-43 of the request are not kept
inline constexpr size_t kRefRequestGapEnd = 44;
inline constexpr size_t kRefBlockSize = 68;
inline constexpr size_t kRefEntrySize = 68;
inline constexpr size_t kRefPointSize = 8;
inline constexpr size_t kRefListRecordSize = 48;
inline constexpr size_t kRefItemSize = 28;
inline constexpr size_t kRefRouteHeadSize = 12;
inline constexpr size_t kRefEndCount = 2;  // the start and the destination

// The reference route as the route planning module keeps it.
struct TmqReferenceRoute {
  std::array<uint8_t, kRefRouteHeadSize> routeHead{};  // the first 12 bytes of the route's head
  std::vector<uint8_t> exportArea;                     // the route's export; its size is the capacity
  int16_t value1 = 0, value2 = 0;
  int32_t distance = 0, time = 0;
  int32_t chargeTotal = 0, chargeCount = 0;
  uint32_t flags = 0;
  std::array<uint8_t, kRefRequestSize> request{};
  std::vector<std::array<uint8_t, kRefEntrySize>> entries;  // the request's 68-byte entries
  std::vector<std::array<uint8_t, kRefPointSize>> points;   // the request's points
  std::vector<std::array<uint8_t, kRefItemSize>> items;     // the request's 28-byte entries
  std::array<uint8_t, kRefBlockSize> block{};
  std::vector<std::array<uint8_t, kRefListRecordSize>> list1, list2;  // the two point lists
  // The start and the destination (plan points as the lists hold them); none
  // or both.
  std::vector<std::array<uint8_t, kRefListRecordSize>> ends;
  // What list 2 can take on loading (0: as many as stored).
  int32_t list2Capacity = 0;
};

// Writes the file from a valid record (nothing for an invalid one), `maxPoints`
// request points (missing ones zero); 0, 201 when it cannot be opened, 34 or
// 35 when a write or seek fails (the old file then stays as it was).
int32_t tmq_ud_or_SaveParams(const TmqReferenceRoute& record, int32_t maxPoints);
// Reads the file back into the record: 1 when the record is valid afterwards,
// else 0 (no file, a file of another map data set, a bad header, a section or
// route that fails its digest or lies outside the file, a route larger than
// the record's export area). A file that fails its checks is kept aside as
// ".bad". Sections that do not fit their buffers (more entries than
// `entryCapacity`, more points than `maxPoints`) are skipped.
int32_t tmq_ud_or_LoadParams(TmqReferenceRoute* record, int32_t entryCapacity, int32_t maxPoints);
// Whether the file is there (to tell a missing file from a refused one).
bool tmq_ud_or_Exists();
// Deletes the file (the reference route is given up): 0, or 34 when it stays.
int32_t tmq_ud_or_Remove();
