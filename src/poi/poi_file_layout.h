// Field offsets of the POI search files: the directory "NAVIIDX.QVD", the
// letter and character indexes "NAVIIDX1.QVD" / "NAVIIDX2.QVD", the detail
// files "NAVIPOI%s.QVD" and the province files "POI%02d.QVD" /
// "RDCRS%02d.QVD". Offsets are from the start of the record named; every
// integer is little-endian.
#pragma once

#include <cstdint>

namespace poi_layout {

// TmqPoiPosting: an element of every posting list.
namespace posting {
inline constexpr int kSize = 8;
inline constexpr int kFile = 0;    // uint8 detail-file number
inline constexpr int kBlock = 1;   // uint16, unaligned
inline constexpr int kRecord = 3;  // uint8 record index in the block
inline constexpr int kCarried = 4, kCarriedSize = 4;  // bytes handed along unread
}  // namespace posting

// "NAVIIDX.QVD": the directory of the detail files.
namespace directory {
inline constexpr int kHeaderSize = 1024;
inline constexpr int kEntryCount = 68;  // int32
inline constexpr int kEntrySize = 132;
inline constexpr int kEntryKept = 92;  // bytes of an entry kept with the open index
inline constexpr int kFile = 0;        // int32 "NAVIPOI%s.QVD" number
inline constexpr int kLowest = 60;     // int32 lowest district code
inline constexpr int kHighest = 64;    // int32 highest district code
}  // namespace directory

// "NAVIIDX1.QVD" / "NAVIIDX2.QVD".
namespace index {
inline constexpr int kHeaderSize = 132;
inline constexpr int kKeyTable = 84;       // uint32 offset
inline constexpr int kNodeTable = 92;      // uint32 offset
inline constexpr int kPostings = 100;      // uint32 offset of the posting area
inline constexpr int kKeyTableSize = 124;  // uint32 bytes
inline constexpr int kBufferSize = 128;    // uint32 preferred work-buffer size
inline constexpr int kKeySize = 12;
inline constexpr int kKeyFirstNode = 0;  // int32
inline constexpr int kKeyNodeCount = 4;  // int16
inline constexpr int kNodeSize = 20;
inline constexpr int kNodeFirstChild = 0;     // int32
inline constexpr int kNodeChildren = 4;       // int16
inline constexpr int kNodePosition = 7;       // int8, level 1
inline constexpr int kNodeKey = 8;            // uint32, levels 2 and 3
inline constexpr int kNodeFirstPosting = 12;  // int32
inline constexpr int kNodePostings = 16;      // int32
inline constexpr int kCharSummaryNodes = 65536;
}  // namespace index

// "NAVIPOI%s.QVD": detail files.
namespace detail {
inline constexpr int kHeaderAt = 64;
inline constexpr int kHeaderSize = 132;
inline constexpr int kGroupCount = 52;  // int32, in the header
inline constexpr int kGroupTable = 68;  // uint32 file offset, in the header
inline constexpr int kGroupSize = 44;
inline constexpr int kGroupCode = 0;         // int32 district code
inline constexpr int kGroupBlocks = 6;       // int16
inline constexpr int kGroupFirstBlock = 12;  // int32
inline constexpr int kGroupLastBlock = 16;   // int32, inclusive
inline constexpr int kGroupEntries = 20;     // uint32 file offset of its block entries
inline constexpr int kBlockSize = 24;
inline constexpr int kBlockNumber = 0;     // int32
inline constexpr int kBlockFile = 8;       // uint8
inline constexpr int kBlockRecords = 10;   // int16
inline constexpr int kBlockOffset = 12;    // uint32
inline constexpr int kBlockStored = 16;    // uint32
inline constexpr int kBlockUnpacked = 20;  // uint32
inline constexpr int kMaxUnpacked = 409600;
inline constexpr int kDescSize = 36;
inline constexpr int kDescClass = 0;          // uint32
inline constexpr int kDescDistrict = 4;       // int32
inline constexpr int kDescX = 8;              // int32
inline constexpr int kDescY = 12;             // int32
inline constexpr int kDescValue = 16;         // int32
inline constexpr int kDescDataOffset = 20;    // uint32, from the unpacked block start
inline constexpr int kDescDataLength = 24;    // int16
inline constexpr int kDescKind = 26;          // uint8; 3 ends the group
inline constexpr int kDescNameLength = 27;    // int8
inline constexpr int kDescTextA = 28;         // int8
inline constexpr int kDescTextB = 29;         // int8
inline constexpr int kDescTextC = 30;         // int16
inline constexpr int kDescFlags = 32;         // uint16
inline constexpr int kDescLetterLength = 34;  // uint16
inline constexpr uint8_t kKindGroupEnd = 3;
inline constexpr uint16_t kFlagExtension = 0x000C, kFlagEntryPoint = 0x00C0;
inline constexpr int kExtSize = 44;
inline constexpr int kExtItems = 0;        // 4 x {int16 offset, int16 length}
inline constexpr int kExtItemSize = 4;
inline constexpr int kExtItemOffset = 0;
inline constexpr int kExtItemLength = 2;
inline constexpr int kExtChildCount = 20;  // uint16
inline constexpr int kExtMore = 22;        // uint16
}  // namespace detail

// "POI%02d.QVD": province files.
namespace province {
inline constexpr int kHeaderSize = 112;
inline constexpr int kClassTable = 68;   // uint32
inline constexpr int kClassCount = 72;   // int32
inline constexpr int kBlockTable = 76;   // uint32
inline constexpr int kBlockCount = 80;   // int32
inline constexpr int kBufferSizes = 84;  // 3 x uint32
inline constexpr int kIndexOffset = 96;  // uint32 posting-table section
inline constexpr int kIndexSize = 100;   // int32, 0 or less: none
inline constexpr int kClassSize = 20;
inline constexpr int kClassArea = 0;         // uint32 area key
inline constexpr int kClassCode = 4;         // uint32
inline constexpr int kClassFirstBlock = 12;  // int32 index of the first block entry
inline constexpr int kClassBlocks = 16;      // int16
inline constexpr int kClassSuperseded = 18;  // uint8, in memory
inline constexpr int kBlockSize = 32;
inline constexpr int kBlockRecords = 0;          // int16
inline constexpr int kBlockSuperseded = 2;       // uint8, in memory
inline constexpr int kBlockNameOffset = 4;       // uint32
inline constexpr int kBlockNameStored = 8;       // uint16
inline constexpr int kBlockNameUnpacked = 10;    // uint16
inline constexpr int kBlockDetailOffset = 12;    // uint32
inline constexpr int kBlockDetailStored = 16;    // uint16
inline constexpr int kBlockDetailUnpacked = 18;  // uint16
inline constexpr int kBlockExtraOffset = 20;     // uint32
inline constexpr int kBlockExtraStored = 24;     // int32
inline constexpr int kBlockExtraUnpacked = 28;   // int32
inline constexpr int kDefaultBuffer = 409600;
inline constexpr int kNameHeadSize = 16;
inline constexpr int kNameX = 0, kNameY = 4;
inline constexpr int kNameTextLength = 8;   // int16, 1..8192
inline constexpr int kNameNameLength = 10;  // int16, 1..1024
inline constexpr int kNameAttribute = 12;   // uint32
inline constexpr int kMaxTextLength = 8192, kMaxNameLength = 1024;
inline constexpr int kDetailSize = 40;
inline constexpr int kDetailClass = 0, kDetailX = 4, kDetailY = 8, kDetailArea = 12;
inline constexpr int kDetailTextBase = 16;    // int32 from the detail part start
inline constexpr int kDetailNameOffset = 24;  // int16 from the text base
}  // namespace province

// "RDCRS%02d.QVD": the header words the engine sizes from.
namespace crossing {
inline constexpr int kHeaderSize = 100;
}  // namespace crossing

}  // namespace poi_layout
