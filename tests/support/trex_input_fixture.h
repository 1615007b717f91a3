// Writes road-event input files: a 128-byte header whose int32 at 32 is the
// record count, then 48-byte little-endian records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace trex_input {

inline constexpr size_t kHeaderSize = 128;
inline constexpr size_t kRecordCountAt = 32;  // int32 of the header

struct Record {
  int32_t cell = 0;
  int32_t link_id = 0;
  int16_t y0 = 2016;
  int8_t m0 = 1, d0 = 1;
  int16_t y1 = 2016;
  int8_t m1 = 12, d1 = 31;
  int32_t value1 = 0;
  int32_t rect[4] = {0, 0, 0, 0};
  int32_t value2 = 0;
};

// The file's bytes; `count` overrides the header's record count when >= 0.
std::vector<uint8_t> encode(const std::vector<Record>& records, int32_t count = -1);
// Writes bytes to the path; false on failure.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);

// The unit block the build writes (layer 42), for tests that read it back: the
// cell block header with the fields below, item slots from kSlots, the
// link-slot array (its offset in the header's point-array field), entries.
namespace unit {
inline constexpr size_t kCell = 0;        // int32
inline constexpr size_t kStepX = 20;      // int32
inline constexpr size_t kSlotCount = 80;  // int16 link slots
inline constexpr size_t kGroupEntry = 128;
inline constexpr size_t kGroupCode = 132;   // int16
inline constexpr size_t kGroupCount = 136;  // int32
inline constexpr size_t kGroupSize = 140;   // int32
inline constexpr size_t kSlots = 148;
inline constexpr size_t kSlotSize = 32;
inline constexpr size_t kEntrySize = 48;
}  // namespace unit
// Item slot; an entry starts with a copy of its slot (kEntryAt holding kSlotSize).
namespace slot {
inline constexpr size_t kLink = 0, kEntrySize = 2, kEntryAt = 4, kLinkId = 8, kUsed = 12, kMark = 30;
}  // namespace slot
namespace entry {
inline constexpr size_t kType = 32, kDates = 36, kValue1 = 40, kValue2 = 44;
}  // namespace entry

}  // namespace trex_input
