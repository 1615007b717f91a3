// Field layout of what the online data path exchanges: the request record sent
// to the data service, the packages and raw blocks it hands back, and the head
// a picture record's block carries in the cache. Readers and writers use these
// names only; a layout change is made here.
#pragma once

#include <cstdint>

#include "util/byte_io.h"

// Request record: request code, sub-code, value, up to 32 key entries of 12
// bytes, their count, the client value and (behind the record) the callback.
namespace online_record {
inline constexpr int kRequestCode = 0;  // 32-bit
inline constexpr int kSubCode = 4;      // 32-bit
inline constexpr int kValue = 8;        // 32-bit
inline constexpr int kEntries = 12;
inline constexpr int kEntrySize = 12;
inline constexpr int kCount = 396;      // 32-bit entries in use
inline constexpr int kClient = 408;     // 16-bit client value
inline constexpr int kCallback = 416;   // 64-bit callback address, behind the record proper

inline int32_t count(const uint8_t* r) { return rd_i32(r + kCount); }
inline uint8_t* entry(uint8_t* r, int i) { return r + kEntries + kEntrySize * i; }
}  // namespace online_record

// A feature key as 8 bytes: 32-bit id, then the kind and three parameter bytes.
namespace feature_key_bytes {
inline constexpr int kSize = 8;
inline constexpr int kId = 0;    // 32-bit
inline constexpr int kKind = 4;  // 8-bit
inline constexpr int kP5 = 5;
inline constexpr int kP6 = 6;
inline constexpr int kP7 = 7;
// The key read as two 32-bit words: the id, then kind and p5-p7.
inline constexpr int kFirstWord = kId;
inline constexpr int kSecondWord = kKind;
}  // namespace feature_key_bytes

// Received package: a 32-bit entry count in a 16-byte head, then 20-byte entries.
namespace received_package {
inline constexpr int kCount = 0;      // 32-bit
inline constexpr int kEntries = 16;
inline constexpr int kEntrySize = 20;
// Fields of an entry.
inline constexpr int kId = 0;         // 32-bit cell or key id
inline constexpr int kMode = 5;       // 8-bit storing mode
inline constexpr int kLayer = 6;      // signed 16-bit layer code
inline constexpr int kOffset = 8;     // 32-bit offset of the data in the package
inline constexpr int kSize = 12;      // 32-bit size of the data
inline constexpr int kUnpacked = 16;  // 32-bit unpacked size

inline int32_t count(const uint8_t* p) { return rd_i32(p + kCount); }
inline const uint8_t* entry(const uint8_t* p, int64_t i) { return p + kEntries + kEntrySize * i; }
}  // namespace received_package

// Head of a raw block from the service: magic text, format, id, layer, unpacked size.
namespace raw_block_head {
inline constexpr int kSize = 32;
inline constexpr int kMagic = 0;      // 8 bytes
inline constexpr int kFormat = 8;     // 8-bit; 2: the unpacked size is given
inline constexpr int kId = 12;        // 32-bit
inline constexpr int kLayer = 18;     // 8-bit
inline constexpr int kUnpacked = 28;  // 32-bit
}  // namespace raw_block_head

// Head of a picture record's block in the cache (40 bytes before the picture data).
namespace picture_head {
inline constexpr int kWidth = 0;     // signed 16-bit
inline constexpr int kHeight = 2;    // signed 16-bit
inline constexpr int kValue12 = 12;  // 32-bit
inline constexpr int kValue20 = 20;  // 32-bit
inline constexpr int kValue24 = 24;  // 32-bit
inline constexpr int kKind = 34;     // signed 16-bit picture kind
}  // namespace picture_head
