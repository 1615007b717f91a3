// Records of the POI search files, read field by field from bytes already in
// memory. Every reader takes the span that holds the record and answers false
// when the record does not lie inside it; nothing here touches a file.
#pragma once

#include <cstdint>
#include <string>

#include "util/byte_io.h"

// The 32-bit code of one detail-file record: file (bits 24-31), block (8-23),
// record (0-7).
using TmqPoiCode = uint32_t;

struct TmqPoiPosting {
  uint8_t file = 0;
  uint16_t block = 0;
  uint8_t record = 0;
  uint8_t carried[4] = {};  // handed along, never compared
};

inline TmqPoiCode tmq_poi_PostingCode(const TmqPoiPosting& p) {
  return static_cast<uint32_t>(p.file) << 24 | static_cast<uint32_t>(p.block) << 8 | p.record;
}
// Order by file, block and record, all unsigned: <0, 0, >0.
int tmq_poi_ComparePostings(const TmqPoiPosting& a, const TmqPoiPosting& b);
bool tmq_poi_ReadPosting(ByteSpan s, int64_t at, TmqPoiPosting* out);
void tmq_poi_WritePosting(uint8_t* out, const TmqPoiPosting& p);

struct TmqPoiFileDirEntry {
  int32_t file = 0;
  int32_t lowest = 0, highest = 0;
  uint8_t kept[92] = {};
};
// The entry count of a directory header (1024 bytes).
bool tmq_poi_ReadDirCount(ByteSpan header, int32_t* count);
bool tmq_poi_ReadDirEntry(ByteSpan s, int64_t at, TmqPoiFileDirEntry* out);
// Whether the entry covers the district (by province, both ends included).
bool tmq_poi_DirEntryCovers(const TmqPoiFileDirEntry& e, int32_t district);

struct TmqPoiIndexHeader {
  uint32_t key_table = 0, node_table = 0, postings = 0, key_table_size = 0, buffer_size = 0;
};
bool tmq_poi_ReadIndexHeader(ByteSpan s, TmqPoiIndexHeader* out);

struct TmqPoiKeyEntry {
  int32_t first_node = 0;
  int16_t node_count = 0;
};
bool tmq_poi_ReadKeyEntry(ByteSpan s, int64_t at, TmqPoiKeyEntry* out);

struct TmqPoiIndexNode {
  int32_t first_child = 0;
  int16_t children = 0;
  int8_t position = 0;
  uint32_t key = 0;
  int32_t first_posting = 0;
  int32_t postings = 0;
};
bool tmq_poi_ReadIndexNode(ByteSpan s, int64_t at, TmqPoiIndexNode* out);
void tmq_poi_WriteIndexNode(uint8_t* out, const TmqPoiIndexNode& n);

// Detail files.
struct TmqPoiDetailHeader {
  int32_t group_count = 0;
  uint32_t group_table = 0;
};
bool tmq_poi_ReadDetailHeader(ByteSpan header, TmqPoiDetailHeader* out);

struct TmqPoiGroupEntry {
  int32_t district = 0;
  int16_t blocks = 0;
  int32_t first_block = 0, last_block = 0;
  uint32_t entries = 0;
};
bool tmq_poi_ReadGroupEntry(ByteSpan s, int64_t at, TmqPoiGroupEntry* out);

struct TmqPoiBlockEntry {
  int32_t number = 0;
  uint8_t file = 0;
  int16_t records = 0;
  uint32_t offset = 0, stored = 0, unpacked = 0;
};
bool tmq_poi_ReadBlockEntry(ByteSpan s, int64_t at, TmqPoiBlockEntry* out);

struct TmqPoiRecordDesc {
  uint32_t class_code = 0;
  int32_t district = 0, x = 0, y = 0, value = 0;
  uint32_t data_offset = 0;
  int16_t data_length = 0;
  uint8_t kind = 0;
  int8_t name_length = 0, text_a = 0, text_b = 0;
  int16_t text_c = 0;
  uint16_t flags = 0, letter_length = 0;
};
bool tmq_poi_ReadRecordDesc(ByteSpan block, int index, TmqPoiRecordDesc* out);

// The parts of one record's data, as spans of the unpacked block.
struct TmqPoiRecordData {
  ByteSpan name, letters, text_a, text_b, text_c;
  bool has_extension = false;
  ByteSpan items[4];
  bool has_entry_point = false;
  int32_t entry_x = 0, entry_y = 0;
  uint16_t child_count = 0;
  ByteSpan children;  // child_count postings
};
bool tmq_poi_ReadRecordData(ByteSpan block, const TmqPoiRecordDesc& d, TmqPoiRecordData* out);

// Province files.
struct TmqPoiProvHeader {
  uint32_t class_table = 0;
  int32_t class_count = 0;
  uint32_t block_table = 0;
  int32_t block_count = 0;
  uint32_t buffer_sizes[3] = {};
  uint32_t index_offset = 0;
  int32_t index_size = 0;
};
bool tmq_poi_ReadProvHeader(ByteSpan s, TmqPoiProvHeader* out);
// The block buffer the header asks for: the sum of its sizes rounded up to 4,
// or 409,600 when that sum is 0 or less.
int32_t tmq_poi_ProvBufferSize(const TmqPoiProvHeader& h);

struct TmqPoiClassEntry {
  uint32_t area = 0, class_code = 0;
  int32_t first_block = 0;
  int16_t blocks = 0;
  uint8_t superseded = 0;
};
bool tmq_poi_ReadClassEntry(ByteSpan s, int64_t at, TmqPoiClassEntry* out);

struct TmqPoiProvBlock {
  int16_t records = 0;
  uint8_t superseded = 0;
  uint32_t name_offset = 0;
  uint16_t name_stored = 0, name_unpacked = 0;
  uint32_t detail_offset = 0;
  uint16_t detail_stored = 0, detail_unpacked = 0;
  uint32_t extra_offset = 0;
  int32_t extra_stored = 0, extra_unpacked = 0;
};
bool tmq_poi_ReadProvBlock(ByteSpan s, int64_t at, TmqPoiProvBlock* out);

// One name record of a province block's name part; *next is where the next
// one starts. False ends the block (bad lengths, or past the data).
struct TmqPoiNameRecord {
  int32_t x = 0, y = 0;
  uint32_t attribute = 0;
  ByteSpan text;  // 8-bit search text, its stored length
  ByteSpan name;  // UTF-16LE name
};
bool tmq_poi_ReadNameRecord(ByteSpan part, int64_t at, TmqPoiNameRecord* out, int64_t* next);

struct TmqPoiDetailRecord {
  uint32_t class_code = 0;
  int32_t x = 0, y = 0;
  uint32_t area = 0;
  int32_t text_base = 0;
  int16_t name_offset = 0;
};
bool tmq_poi_ReadDetailRecord(ByteSpan part, int index, TmqPoiDetailRecord* out);

// A UTF-16LE text of a span into out (at most capacity - 1 units and a
// terminator), up to its own terminator; the number of units copied.
int tmq_poi_CopyWide(ByteSpan text, char16_t* out, int capacity);
