// Field positions of the map data formats as test writers lay them out, taken
// from the format description. Deliberately separate from the engine's own
// layout headers: test data written with these names checks the readers.
#pragma once

namespace test_fields {

// Package header of a map set (first 2048 bytes of the main map file).
namespace map_header {
inline constexpr int kChecked = 2040;          // the header bytes the check block covers
inline constexpr int kVersion = 192;           // 32-byte data version text (also in "NAVISTS.QVD")
inline constexpr int kScrambleType = 322;      // 8-bit unit scramble type 5..8
inline constexpr int kFormat = 328;            // 8-bit header format
inline constexpr int kSubfileCount = 366;      // 16-bit number of sub-file entries
inline constexpr int kSubfiles = 384;          // sub-file entries, 32 bytes each
inline constexpr int kExtraListOffset = 2036;  // 32-bit offset of the update / extra part list
inline constexpr int kCheckBlockSize = 2040;   // 32-bit stored size of the check block
inline constexpr int kCheckBlockOffset = 2044; // 32-bit file offset of the check block
inline constexpr int kSize = 2048;
}  // namespace map_header

// Request record the online data path sends: 12-byte key entries from byte 12,
// each starting with an 8-byte feature key (id, kind, layer, ...).
namespace online_request {
inline constexpr int kCode = 0;      // 32-bit request code
inline constexpr int kSubCode = 4;   // 32-bit
inline constexpr int kValue = 8;     // 32-bit
inline constexpr int kEntries = 12;
inline constexpr int kCount = 396;   // 32-bit entries in use
inline constexpr int kKeyId = 0;     // 32-bit, in an entry
inline constexpr int kKeyKind = 4;   // 8-bit
inline constexpr int kKeyLayer = 5;  // 8-bit
}  // namespace online_request

// Header page of a ".CDX" table index file.
namespace cdx_header {
inline constexpr int kColumnCount = 20;  // 32-bit
inline constexpr int kKeyLength = 24;    // 32-bit
inline constexpr int kK = 80;            // 32-bit entries per index node
inline constexpr int kRoot = 84;         // 32-bit offset of the root node
inline constexpr int kPageSize = 100;    // 32-bit
inline constexpr int kIndexSize = 104;   // 32-bit
inline constexpr int kColumns = 128;     // column descriptors, 32 bytes each
inline constexpr int kColumnSize = 32;
inline constexpr int kColumnWidth = 2;   // 16-bit width of the column in the row
}  // namespace cdx_header

// Update list entry (32 bytes): 32-bit size, then the file name.
namespace update_entry {
inline constexpr int kSize = 32;
inline constexpr int kFileSize = 0;
inline constexpr int kName = 4;
}  // namespace update_entry

// "NAVIPKG.QVD" partition record (260 bytes).
namespace partition {
inline constexpr int kSize = 260;
inline constexpr int kNumber = 4;          // 32-bit partition number
inline constexpr int kMapFileSize = 52;    // 32-bit size of "P%dM.QVD"
inline constexpr int kMapFileFound = 60;   // 32-bit, set at open when "P%dM.QVD" exists
inline constexpr int kRoadFileFound = 88;  // 32-bit, set at open when "P%dN.QVD" exists
inline constexpr int kUTableFound = 256;   // 32-bit, set at open when both files of the U table exist
}  // namespace partition

// Level header of a unit index: 32-bit count, then 32-byte level entries from byte 4.
namespace level_header {
inline constexpr int kCount = 0;
inline constexpr int kEntries = 4;
inline constexpr int kEntrySize = 32;
inline constexpr int kLevel = 0;        // 16-bit
inline constexpr int kGridEntries = 4;  // 16-bit
inline constexpr int kTableOffset = 8;  // 32-bit
inline constexpr int kTableSize = 12;   // 32-bit
}  // namespace level_header

// Grid entry (36 bytes).
namespace grid_entry {
inline constexpr int kSize = 36;
inline constexpr int kKey = 0;
inline constexpr int kOriginX = 4;
inline constexpr int kOriginY = 8;
inline constexpr int kColumns = 20;     // 16-bit
inline constexpr int kRows = 22;        // 16-bit
inline constexpr int kSlots = 24;       // 8-bit slots per cell
inline constexpr int kTableOffset = 28;
inline constexpr int kTableSize = 32;
}  // namespace grid_entry

// Cell table row: row word, base offset, then per cell its 8-byte slots {size word, value}.
namespace cell_row {
inline constexpr int kRowWord = 0;
inline constexpr int kBase = 4;
inline constexpr int kCells = 8;
inline constexpr int kSlotSize = 8;
inline constexpr int kSlotValue = 4;
}  // namespace cell_row

// "NAVISTS.QVD": the version text at the map header's place, the level header at 2048.
namespace partition_index {
inline constexpr int kLevelHeader = 2048;
inline constexpr int kLevelHeaderSize = 256;
}  // namespace partition_index

// Sub-cell unit directory: 4 x 4 records of 136 bytes {count, offset, 16 unit entries}.
namespace subcell {
inline constexpr int kRecordSize = 136;
inline constexpr int kRecords = 16;
inline constexpr int kCount = 0;
inline constexpr int kOffset = 4;
inline constexpr int kEntries = 8;
inline constexpr int kMaxEntries = 16;
}  // namespace subcell

// Unit entry (8 bytes): layer code in bits 0..7 and stored size in bits 8..31, then the unpacked size.
namespace unit_entry {
inline constexpr int kSize = 8;
inline constexpr int kLayerAndStored = 0;
inline constexpr int kUnpacked = 4;
}  // namespace unit_entry

// Map-part file header: count, part records of 28 bytes from byte 40.
namespace part_file {
inline constexpr int kCount = 36;
inline constexpr int kRecords = 40;
inline constexpr int kRecordSize = 28;
inline constexpr int kId = 0;
inline constexpr int kFirstItem = 20;
inline constexpr int kItemCount = 24;
inline constexpr int kName = 936;
}  // namespace part_file

// Sub-file entry of the main header (32 bytes).
namespace subfile_entry {
inline constexpr int kSize = 32;
inline constexpr int kCheck = 2;      // 16-bit check value
inline constexpr int kLength = 8;     // 32-bit length the check value covers
inline constexpr int kName = 12;      // zero-terminated name
inline constexpr int kNameSize = 20;
}  // namespace subfile_entry

// Cell block header.
namespace block {
inline constexpr int kGroupCount = 40;   // signed 16-bit
inline constexpr int kHasExtended = 45;  // 8-bit
}  // namespace block

}  // namespace test_fields
