// The records of the itinerary store: the caller's itinerary with its point
// lists, number lists and attached data, and the stored record that packs
// them into one run of bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A point: position, 40 bytes of text, a flag word (bit 31 a flag, bits 0-30
// a value), a further word and attached data.
struct TmqItineraryPoint {
  int32_t x = 0, y = 0;
  uint8_t text[40] = {};
  uint32_t flags = 0;
  uint32_t word = 0;
  uint8_t* data = nullptr;
  int32_t length = 0;
};

// Flag word: bit 8 changed, bits 9-12 the kind index; the other bits are the
// caller's and stay as given.
inline constexpr uint32_t kItineraryChanged = 1u << 8;
inline constexpr uint32_t kItineraryKindShift = 9;
inline constexpr uint32_t kItineraryKindMask = 0xFu << 9;
// Word 4: bits 3-18 the number of points in point list 3.
inline constexpr uint32_t kItineraryList3Shift = 3;
inline constexpr uint32_t kItineraryList3Mask = 0xFFFFu << 3;

struct TmqItinerary {
  uint32_t flags = 0;
  uint32_t word4 = 0;
  char16_t name[64] = {};
  TmqItineraryPoint first, second;
  uint32_t word264 = 0, word268 = 0;
  TmqItineraryPoint* list1 = nullptr;
  TmqItineraryPoint* list2 = nullptr;
  TmqItineraryPoint* list3 = nullptr;
  uint16_t count1 = 0, count2 = 0;
  uint16_t* numbers1 = nullptr;
  uint16_t length1 = 0, length2 = 0;
  uint16_t* numbers2 = nullptr;
  uint32_t cloudId = 0;
};

inline uint16_t tmq_ud_it_List3Count(const TmqItinerary& r) {
  return static_cast<uint16_t>((r.word4 & kItineraryList3Mask) >> kItineraryList3Shift);
}

// Stored record fields.
namespace itinerary_record {
inline constexpr size_t kFlags = 0;
inline constexpr size_t kWord4 = 4;
inline constexpr size_t kName = 8;
inline constexpr size_t kFirst = 136;
inline constexpr size_t kSecond = 200;
inline constexpr size_t kWord264 = 264;
inline constexpr size_t kWord268 = 268;
inline constexpr size_t kCount1 = 284;
inline constexpr size_t kCount2 = 286;
inline constexpr size_t kLength1 = 292;
inline constexpr size_t kLength2 = 294;
inline constexpr size_t kCloudId = 300;
inline constexpr size_t kStamp = 304;
inline constexpr size_t kChangeNumber = 320;
inline constexpr size_t kLists = 324;
inline constexpr size_t kPointSize = 64;
inline constexpr size_t kPointText = 8;
inline constexpr size_t kPointFlags = 48;
inline constexpr size_t kPointWord = 52;
inline constexpr size_t kPointLength = 60;
}  // namespace itinerary_record

// The stored length of a caller's record (null lists and data count 0).
size_t tmq_ud_it_PackedLength(const TmqItinerary& r);
// Packs a caller's record; pointer words are written as 0.
std::vector<uint8_t> tmq_ud_it_Pack(const TmqItinerary& r);
// Whether a stored record's lists and data lie inside its bytes.
bool tmq_ud_it_Consistent(const uint8_t* record, size_t size);
// Copies a stored record into a caller's record: the fixed fields, and of
// each list and attached data at most what the caller's count (length) gives
// and only where its pointer is set; the counts become what was copied.
void tmq_ud_it_Unpack(const uint8_t* record, size_t size, TmqItinerary* out);
