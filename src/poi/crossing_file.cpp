/*
 * Turns raw bytes of a road-crossing file into plain structs, without opening files or allocating
 * anything. The fixed-size tables are read by index, while the names of a block have varying
 * length and must be walked in order, each read giving the start of the next. A crossing record
 * holds only offsets of its names, which the two text copiers at the end resolve against the same
 * list span. Range checks come before any output is written, so a failed read leaves the caller's
 * struct as it was.
 */
#include "poi/crossing_file.h"

namespace L = crossing_layout;

// Offsets, counts and sizes are passed on as stored, so a count may be negative here.
bool tmq_poi_ReadCrossingHeader(ByteSpan s, TmqPoiCrossingHeader* out) {
  if (!s.has(0, L::kHeaderSize)) return false;
  out->district_table = s.u32(L::kDistrictTable);
  out->district_count = s.i32(L::kDistrictCount);
  out->block_table = s.u32(L::kBlockTable);
  out->block_count = s.i32(L::kBlockCount);
  out->name_buffer = s.u32(L::kNameBuffer);
  out->road_buffer = s.u32(L::kRoadBuffer);
  out->list_buffer = s.u32(L::kListBuffer);
  return true;
}

int64_t tmq_poi_CrossingBufferSize(const TmqPoiCrossingHeader& h) {
  // Added in 64 bits because two large u32 sizes would wrap. Sizes 5 and 6 give 11, then 14 with
  // the 3 added, and clearing the low two bits leaves 12; a sum of 12 stays 12.
  const int64_t sum = int64_t{h.name_buffer} + h.road_buffer;
  return (sum + 3) & ~int64_t{3};
}

bool tmq_poi_ReadCrossingDistrict(ByteSpan t, int32_t i, TmqPoiCrossingDistrict* out) {
  // The product is 64-bit, so a huge index cannot wrap back into the table.
  const int64_t at = int64_t{i} * L::kDistrictSize;
  if (i < 0 || !t.has(at, L::kDistrictSize)) return false;
  out->district = t.i32(at + L::kDistrictCode);
  out->first_block = t.i32(at + L::kDistrictFirst);
  out->blocks = t.i32(at + L::kDistrictBlocks);
  return true;
}

bool tmq_poi_ReadRoadBlock(ByteSpan t, int32_t i, TmqPoiRoadBlock* out) {
  const int64_t at = int64_t{i} * L::kBlockSize;
  if (i < 0 || !t.has(at, L::kBlockSize)) return false;
  out->roads = t.i32(at + L::kBlockRoads);
  out->name_offset = t.u32(at + L::kBlockNameOffset);
  out->name_stored = t.u16(at + L::kBlockNameStored);
  out->name_unpacked = t.u16(at + L::kBlockNameUnpacked);
  out->road_offset = t.u32(at + L::kBlockRoadOffset);
  out->road_stored = t.u32(at + L::kBlockRoadStored);
  out->road_unpacked = t.u32(at + L::kBlockRoadUnpacked);
  return true;
}

// The spans in the result point into the part, so they hold only while its buffer is unchanged.
bool tmq_poi_ReadRoadName(ByteSpan part, int64_t at, TmqPoiRoadName* out, int64_t* next) {
  if (!part.has(at, L::kNameHeadSize)) return false;
  const uint16_t wide_at = part.u16(at + L::kNameWideOffset);
  const uint16_t wide_bytes = part.u16(at + L::kNameWideBytes);
  // The 8-bit name starts here and the UTF-16 name follows it directly. With at 0, wide_at 5 and
  // wide_bytes 10, the names start at 16 and 21 and the next entry at 31.
  const int64_t body = at + L::kNameHeadSize;
  // An 8-bit name of at least its terminator, a UTF-16 name of whole units.
  if (wide_at < 1 || wide_bytes < 2 || (wide_bytes & 1) != 0 || !part.has(body, int64_t{wide_at} + wide_bytes))
    return false;
  out->x = part.i32(at + L::kNameX);
  out->y = part.i32(at + L::kNameY);
  out->code = part.u32(at + L::kNameCode);
  out->narrow = part.sub(body, wide_at);
  out->wide = part.sub(body + wide_at, wide_bytes);
  *next = body + wide_at + wide_bytes;
  return true;
}

bool tmq_poi_ReadRoadRecord(ByteSpan part, int32_t i, TmqPoiRoadRecord* out) {
  const int64_t at = int64_t{i} * L::kRoadSize;
  if (i < 0 || !part.has(at, L::kRoadSize)) return false;
  out->x = part.i32(at + L::kRoadX);
  out->y = part.i32(at + L::kRoadY);
  out->crossings = part.i16(at + L::kRoadCrossings);
  out->list_offset = part.u32(at + L::kRoadList);
  out->list_size = part.u32(at + L::kRoadListSize);
  return true;
}

bool tmq_poi_ReadCrossingRecord(ByteSpan list, int32_t i, TmqPoiCrossingRecord* out) {
  const int64_t at = int64_t{i} * L::kCrossingSize;
  if (i < 0 || !list.has(at, L::kCrossingSize)) return false;
  out->x = list.i32(at + L::kCrossingX);
  out->y = list.i32(at + L::kCrossingY);
  out->wide = list.u32(at + L::kCrossingWide);
  out->narrow = list.u32(at + L::kCrossingNarrow);
  return true;
}

bool tmq_poi_CrossingWideName(ByteSpan list, uint32_t offset, char16_t* out, int capacity) {
  // An offset equal to the size fails too, so an empty list yields no name.
  if (capacity < 1 || !list.has(offset, 0) || offset >= list.size) return false;
  int n = 0;
  // Stops at a zero unit, a full buffer or the span's end, where an odd last byte is dropped. A
  // capacity of 4 keeps three units.
  for (int64_t at = offset; n < capacity - 1 && list.has(at, 2); at += 2) {
    const uint16_t u = list.u16(at);
    if (u == 0) break;
    out[n++] = static_cast<char16_t>(u);
  }
  out[n] = 0;
  return true;
}

bool tmq_poi_CrossingNarrowName(ByteSpan list, uint32_t offset, char* out, int capacity) {
  if (capacity < 1 || offset >= list.size) return false;
  int n = 0;
  for (int64_t at = offset; n < capacity - 1 && list.has(at, 1); ++at) {
    const uint8_t c = list.u8(at);
    if (c == 0) break;
    out[n++] = static_cast<char>(c);
  }
  out[n] = 0;
  return true;
}
