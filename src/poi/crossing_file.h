// Records of the road-crossing files ("RDCRS%02d.QVD"), read field by field
// from bytes already in memory: the header, the district and road-block
// entries, the name-part entries of a road block, the road records of its
// road part and the crossing records of a road's crossing list. Every reader
// answers false when its record does not lie inside the span.
#pragma once

#include <cstdint>

#include "util/byte_io.h"

namespace crossing_layout {
inline constexpr int kHeaderSize = 100;
inline constexpr int kDistrictTable = 68, kDistrictCount = 72;  // u32 offset, i32 count
inline constexpr int kBlockTable = 76, kBlockCount = 80;        // u32 offset, i32 count
inline constexpr int kNameBuffer = 84, kRoadBuffer = 88;        // u32 part sizes
inline constexpr int kListBuffer = 92;                          // u32 crossing-list area
inline constexpr int kDistrictSize = 16;
inline constexpr int kDistrictCode = 0, kDistrictFirst = 8, kDistrictBlocks = 12;  // i32
inline constexpr int kBlockSize = 44;
inline constexpr int kBlockRoads = 0;                                            // i32
inline constexpr int kBlockNameOffset = 4, kBlockNameStored = 8, kBlockNameUnpacked = 10;  // u32, u16, u16
inline constexpr int kBlockRoadOffset = 12, kBlockRoadStored = 16, kBlockRoadUnpacked = 20;  // u32
inline constexpr int kNameHeadSize = 16;
inline constexpr int kNameX = 0, kNameY = 4, kNameWideOffset = 8, kNameWideBytes = 10, kNameCode = 12;
inline constexpr int kRoadSize = 36;
inline constexpr int kRoadX = 0, kRoadY = 4, kRoadCrossings = 10, kRoadList = 16, kRoadListSize = 20;
inline constexpr int kCrossingSize = 16;
inline constexpr int kCrossingX = 0, kCrossingY = 4, kCrossingWide = 8, kCrossingNarrow = 12;
}  // namespace crossing_layout

struct TmqPoiCrossingHeader {
  uint32_t district_table = 0;
  int32_t district_count = 0;
  uint32_t block_table = 0;
  int32_t block_count = 0;
  uint32_t name_buffer = 0, road_buffer = 0, list_buffer = 0;
};
bool tmq_poi_ReadCrossingHeader(ByteSpan s, TmqPoiCrossingHeader* out);
// The block buffer the header asks for: the two part sizes rounded up to 4.
int64_t tmq_poi_CrossingBufferSize(const TmqPoiCrossingHeader& h);

struct TmqPoiCrossingDistrict {
  int32_t district = 0, first_block = 0, blocks = 0;
};
bool tmq_poi_ReadCrossingDistrict(ByteSpan table, int32_t index, TmqPoiCrossingDistrict* out);

struct TmqPoiRoadBlock {
  int32_t roads = 0;
  uint32_t name_offset = 0;
  uint16_t name_stored = 0, name_unpacked = 0;
  uint32_t road_offset = 0, road_stored = 0, road_unpacked = 0;
};
bool tmq_poi_ReadRoadBlock(ByteSpan table, int32_t index, TmqPoiRoadBlock* out);

// One entry of a block's name part; *next is where the next one starts.
struct TmqPoiRoadName {
  int32_t x = 0, y = 0;
  uint32_t code = 0;  // block << 8 | road index << 24, flags in bits 0-5
  ByteSpan narrow;    // the 8-bit name with its terminator's room
  ByteSpan wide;      // the UTF-16LE name
};
bool tmq_poi_ReadRoadName(ByteSpan part, int64_t at, TmqPoiRoadName* out, int64_t* next);

struct TmqPoiRoadRecord {
  int32_t x = 0, y = 0;
  int16_t crossings = 0;
  uint32_t list_offset = 0, list_size = 0;
};
bool tmq_poi_ReadRoadRecord(ByteSpan part, int32_t index, TmqPoiRoadRecord* out);

struct TmqPoiCrossingRecord {
  int32_t x = 0, y = 0;
  uint32_t wide = 0, narrow = 0;  // name offsets from the list's start
};
bool tmq_poi_ReadCrossingRecord(ByteSpan list, int32_t index, TmqPoiCrossingRecord* out);

// A zero-terminated UTF-16LE text at an offset of a span into out (at most
// capacity - 1 units and a terminator); false when the offset is outside.
bool tmq_poi_CrossingWideName(ByteSpan list, uint32_t offset, char16_t* out, int capacity);
// The same for an 8-bit text.
bool tmq_poi_CrossingNarrowName(ByteSpan list, uint32_t offset, char* out, int capacity);
