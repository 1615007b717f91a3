// Route event items of an online route: the service's event block (read from
// the data catalogue for the held route) parsed into items a list page can
// walk, each with its five words and its text.
//
// Event block, little-endian: a header {uint32, uint32 item count k, uint32
// text size, 8 header bytes handed to the caller, 8 bytes}, k records of 28
// bytes {five words, text length, text offset into the text data}, the text
// data, and optionally k extra records of 8216 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace event_block {
inline constexpr int kCount = 4;        // uint32
inline constexpr int kTextSize = 8;     // uint32
inline constexpr int kHeaderData = 12;  // 8 bytes
inline constexpr int kHeaderSize = 28;
inline constexpr int kRecordSize = 28;
inline constexpr int kRecordWords = 5;
inline constexpr int kTextLength = 20;  // uint32
inline constexpr int kTextOffset = 24;  // uint32
inline constexpr int kExtraSize = 8216;
}  // namespace event_block

inline constexpr int32_t kEventItemsOffline = -1;
inline constexpr int32_t kEventItemsNoBlock = -1;
inline constexpr int32_t kEventItemsBadArgument = -22;
inline constexpr int32_t kEventItemsDamaged = -3;
inline constexpr int32_t kEventItemsNoRoom = -4;

struct TmqRouteEventItem {
  uint32_t words[event_block::kRecordWords] = {};
  uint32_t textLength = 0;        // bytes
  const uint8_t* text = nullptr;  // null when the length is 0
};

// What a parse hands out: items and extra records point into the caller's
// buffer.
struct TmqRouteEventList {
  uint8_t header[8] = {};
  TmqRouteEventItem* items = nullptr;
  int32_t count = 0;
  const uint8_t* extra = nullptr;  // count x 8216 bytes, null when the block has none
};

// Bytes a caller's buffer needs for a block of `block_size` bytes: the block
// and the items laid out behind it.
int32_t tmq_hc_rp_EventBufferSize(int32_t block_size);

// Parses the block in the first `length` bytes of `buffer` (of `size` bytes)
// and lays its items out behind it. 0; -3 for a block whose counts, records
// or texts do not fit its length; -4 when the items do not fit the buffer.
int32_t tmq_hc_rp_ParseEventItems(uint8_t* buffer, int32_t size, int32_t length, TmqRouteEventList* out);

// Slots 96, 81 and 106 (online mode only). Reads the held route's event block
// (`kind` -1 or the held plan type) into `buffer` and parses it: the block's
// length. Without a buffer the size it needs. -1 offline, without a held
// route or for another kind; -22 without an item pointer; a block length of 0
// or less as the catalogue gave it; -3 a damaged block; -4 no room.
int32_t tmq_hc_rp_GetEventItems(int32_t kind, uint32_t flags, uint8_t* header, TmqRouteEventItem** items,
                                int32_t* count, uint8_t* buffer, int32_t size);
int32_t tmq_hc_rp_GetAllEventItems(uint32_t flags, uint8_t* header, TmqRouteEventItem** items, int32_t* count,
                                   uint8_t* buffer, int32_t size);
int32_t tmq_hc_rp_GetEventItemsEx(int32_t kind, uint32_t flags, uint8_t* header, TmqRouteEventItem** items,
                                  const uint8_t** extra, int32_t* count, uint8_t* buffer, int32_t size);
