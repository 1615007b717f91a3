// Field layout of the package header of a map set (the first 2048 bytes of its
// main map file), of its sub-file entries and type table, of the update list
// entries behind it, and of the partition records of "NAVIPKG.QVD". Readers use
// these names only; a layout change is made here.
#pragma once

#include <cstdint>

#include "util/byte_io.h"

namespace package_header {
inline constexpr int kSize = 2048;
inline constexpr int kVersion = 192;           // data version text, zero-padded
inline constexpr int kVersionSize = 32;
inline constexpr int kScrambleType = 322;      // 8-bit descrambling type of the stored units
inline constexpr int kFormat = 328;            // 8-bit header format
inline constexpr int kHeaderPair = 352;       // two 32-bit words handed out as they stand
inline constexpr int kHeaderPairSecond = 356;
inline constexpr int kSubfileCount = 366;      // 16-bit number of sub-file entries
inline constexpr int kExtraPartCount = 372;    // 32-bit number of entries in the extra part list
inline constexpr int kGridVariant = 380;       // 8-bit grid variant selector
inline constexpr int kRoadLevel1File = 382;    // 8-bit: level-1 road cells lie in "NAVIRD1.QVD"
inline constexpr int kMapKind = 383;           // 8-bit map kind
inline constexpr int kSubfiles = 384;          // sub-file entries
inline constexpr int kHeaderSubfiles = 48;     // entries the header itself holds
inline constexpr int kSubfileRoom = 50;        // entries that fit between the table and the type table
inline constexpr int kTypeTable = 1920;        // 16 type entries
inline constexpr int kTypeCount = 16;
inline constexpr int kExtraListOffset = 2036;  // 32-bit file offset of the update / extra part list
inline constexpr int kCheckBlockSize = 2040;   // 32-bit stored size of the header check block
inline constexpr int kCheckBlockOffset = 2044; // 32-bit file offset of the header check block
inline constexpr int kCheckedBytes = 2040;     // header bytes the check block covers
inline constexpr int kCheckBlockRoom = 1024;   // the check block's unpacked size and stored maximum

inline int scramble_type(const uint8_t* h) { return static_cast<int8_t>(h[kScrambleType]); }
inline int format(const uint8_t* h) { return h[kFormat]; }
inline int subfile_count(const uint8_t* h) { return rd_u16(h + kSubfileCount); }
inline int32_t extra_part_count(const uint8_t* h) { return rd_i32(h + kExtraPartCount); }
inline uint32_t extra_list_offset(const uint8_t* h) { return rd_u32(h + kExtraListOffset); }
inline int32_t check_block_size(const uint8_t* h) { return rd_i32(h + kCheckBlockSize); }
inline int32_t check_block_offset(const uint8_t* h) { return rd_i32(h + kCheckBlockOffset); }
inline const uint8_t* version(const uint8_t* h) { return h + kVersion; }
}  // namespace package_header

// Sub-file entry, in the header and in the extra part list (32 bytes).
namespace subfile_entry {
inline constexpr int kSize = 32;
inline constexpr int kId = 0;       // 16-bit sub-file id
inline constexpr int kCheck = 2;    // 16-bit check value
inline constexpr int kRunStamp = 4; // 32-bit stamp of the compiler run that wrote the set; 0 none
inline constexpr int kLength = 8;   // 32-bit length the check value covers
inline constexpr int kName = 12;    // zero-terminated file name
inline constexpr int kNameSize = 20;

inline const uint8_t* at(const uint8_t* header, int i) {
  return header + package_header::kSubfiles + i * kSize;
}
inline uint16_t id(const uint8_t* e) { return rd_u16(e + kId); }
inline uint16_t check(const uint8_t* e) { return rd_u16(e + kCheck); }
inline int32_t length(const uint8_t* e) { return rd_i32(e + kLength); }
inline uint32_t run_stamp(const uint8_t* e) { return rd_u32(e + kRunStamp); }
}  // namespace subfile_entry

// Sub-file type table entry (8 bytes): which sub-file holds a type, and where in
// it the type's 256-byte unit-index header lies.
namespace type_entry {
inline constexpr int kSize = 8;
inline constexpr int kSubfileId = 0;     // 32-bit, 0 when the type is absent
inline constexpr int kHeaderOffset = 4;  // 32-bit, a multiple of 4

inline const uint8_t* at(const uint8_t* header, int type) {
  return header + package_header::kTypeTable + type * kSize;
}
inline int32_t subfile_id(const uint8_t* e) { return rd_i32(e + kSubfileId); }
inline int32_t header_offset(const uint8_t* e) { return rd_i32(e + kHeaderOffset); }
}  // namespace type_entry

// Update list entry of a single-folder data set (32 bytes): size, file name.
namespace update_list_entry {
inline constexpr int kSize = 32;
inline constexpr int kFileSize = 0;  // 32-bit
inline constexpr int kName = 4;
inline constexpr int kNameSize = 28;
}  // namespace update_list_entry

// Partition record of "NAVIPKG.QVD" (260 bytes). The open writes the flags into
// the records as loaded; the file is never written.
namespace partition_record {
inline constexpr int kSize = 260;
inline constexpr int kOwnUpdates = 2;       // 16-bit: the partition has its own update table
inline constexpr int kNumber = 4;           // 32-bit partition number
inline constexpr int kMapFileSize = 52;     // "P%dM.QVD"
inline constexpr int kMapFilePresent = 60;
inline constexpr int kRoadFileSize = 80;    // "P%dN.QVD"
inline constexpr int kRoadFilePresent = 88;
inline constexpr int kRIndexSize = 108;     // "P%dR.CDX"
inline constexpr int kRIndexPresent = 116;
inline constexpr int kRDataSize = 136;      // "P%dR.CDT"
inline constexpr int kRDataPresent = 144;
inline constexpr int kUIndexSize = 164;     // "P%dU.CDX"
inline constexpr int kUIndexPresent = 172;
inline constexpr int kUDataSize = 192;      // "P%dU.CDT"
inline constexpr int kUDataPresent = 200;
inline constexpr int kRTablePresent = 228;  // both files of the R table
inline constexpr int kUTablePresent = 256;  // both files of the U table

inline int32_t number(const uint8_t* r) { return rd_i32(r + kNumber); }
inline int32_t word(const uint8_t* r, int field) { return rd_i32(r + field); }
inline void set_word(uint8_t* r, int field, int32_t v) { wr_i32(r + field, v); }
}  // namespace partition_record
