// Writer of picture files ("NAVIIMG%s.QVD"), of the picture directory with its
// set, kind and view tables, and of the rows of partition picture tables, for
// tests. Written from the format description alone (standard library and zlib),
// so that the data engine's reader and this writer check each other.
//
// Picture file: 24-byte entries; entry 0 the head with the scramble key at +16;
// entry i: int16 width, int16 height, int32 colour, int32 offset of the stored
// bytes, int32 storage kind | stored length << 8, int32 unpacked size, int16
// and int16 display values. Storage kind 0: the bytes are zlib-compressed;
// other kinds are stored as given, XOR-scrambled with the xorshift32 keystream
// of the key (key 0: not scrambled).
//
// Directory (40 bytes at offset 64 of its container): +8 set table, +12 set
// count, +16 kind table, +20 kind count, +24 view table, +32 name table.
// View table: record 0 {display default}, record 1 {size of the table in bytes
// at +12}, then 20-byte view records {picture id, type, pair count, sub-entry
// count, pair offset, sub-entry offset, alternate view}; sub-entries 12 bytes
// {code, arrow picture index, pair offset}; kind pairs 8 bytes {picture index,
// kind id}.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace picfix {

// Picture-file entry fields; entry 0 is the head with the scramble key.
namespace entry {
inline constexpr size_t kSize = 24;
inline constexpr size_t kWidth = 0, kHeight = 2, kColour = 4, kOffset = 8, kStorage = 12, kUnpacked = 16;
inline constexpr size_t kDisplay1 = 20, kDisplay2 = 22, kScrambleKey = 16;
}  // namespace entry

// Directory fields, at kAt of its container; the version text at kVersionAt.
namespace dir_fields {
inline constexpr size_t kAt = 64;
inline constexpr size_t kSetTable = 8, kSetCount = 12, kKindTable = 16, kKindCount = 20, kViewTable = 24;
inline constexpr size_t kVersionAt = 192, kVersionMax = 31;
}  // namespace dir_fields

// Set entry {id, width, height}; kind entry {id, _, 0} of 12 bytes.
namespace set_entry {
inline constexpr size_t kId = 0, kWidth = 4, kHeight = 8;
}  // namespace set_entry
namespace kind_entry {
inline constexpr size_t kId = 0, kLast = 8;
}  // namespace kind_entry

// View record; record 1 holds the table size at kTableSize.
namespace view {
inline constexpr size_t kSize = 20;
inline constexpr size_t kPicture = 0, kType = 4, kPairCount = 5, kSubCount = 6, kPairs = 8, kSubs = 12, kAlternate = 16;
inline constexpr size_t kDisplayDefault = 0, kTableSize = 12;
}  // namespace view

// Sub-entry {code, arrow picture index, pair offset}; kind pair {picture index, kind id}.
namespace sub_entry {
inline constexpr size_t kCode = 0, kArrow = 4, kPairs = 8;
}  // namespace sub_entry
namespace pair_entry {
inline constexpr size_t kIndex = 0, kKind = 4;
}  // namespace pair_entry

struct Picture {
  int16_t width = 0;
  int16_t height = 0;
  int32_t colour = 0;
  uint8_t kind = 0;           // storage kind: 0 compressed with zlib
  std::vector<uint8_t> data;  // the picture's bytes as the caller gets them
  int16_t display1 = 0;
  int16_t display2 = 0;
  bool empty = false;         // an entry that holds no picture (stored length 0)
};

// Picture i of the list is picture index i + 1 of the file.
std::vector<uint8_t> write_picture_file(const std::vector<Picture>& pictures, uint32_t key);

// The stored bytes of a picture as the file holds them (compressed or scrambled).
std::vector<uint8_t> stored_bytes(const Picture& picture, uint32_t key);

// The picture scrambler: XOR with s ^= s << 13; s ^= s >> 17; s ^= s << 5, key
// byte s & 0xFF, s starting at the key; its own inverse.
void scramble(uint32_t key, std::vector<uint8_t>& bytes);

struct SubEntry {
  int32_t code = 0;  // bits 0-7: the exit selector
  int32_t arrow = 0;
  std::vector<std::pair<int32_t, int32_t>> pairs;  // (picture index, kind id)
};

struct View {
  int32_t picture_id = 0;
  int8_t type = 0;
  std::vector<std::pair<int32_t, int32_t>> pairs;  // (picture index, kind id)
  std::vector<SubEntry> subs;
  int32_t alternate = 0;
  int8_t pair_count = -1;  // written as the pair count; -1: pairs.size()
};

struct PictureSet {
  int32_t id = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Name record i of the name table (24 bytes: text offset from the table at 4,
// text length in bytes at 8, value at 10), its UTF-16 text after the records.
struct NameRecord {
  std::u16string text;
  int16_t value = 0;
};
struct Directory {
  std::vector<PictureSet> sets;
  std::vector<int32_t> kinds;
  int32_t display_default = 0;
  bool with_views = true;
  std::vector<View> views;
  std::vector<NameRecord> names;  // names[i] is picture index i + 1; none: no name table
};

// A container holding the directory at offset 64 and its tables from `base`
// on: a main package file (base 2048, version text at 192) or a head blob.
std::vector<uint8_t> write_container(const Directory& dir, size_t base, const std::string& version = "");

// A row of a partition picture table: the 8-byte key, the 12 bytes of the row
// from offset 8 to 19, and the stored bytes of column 2.
struct PictureRow {
  std::vector<uint8_t> key;
  std::vector<uint8_t> fixed;
  std::vector<uint8_t> stored;
};

// A kind-1 picture block as the feature query stores it: a 40-byte header
// (int16 width at 0, int16 height at 2, int32 value at 12, int32 data size at
// 20, int32 picture id at 24, int16 storage kind at 34), then the data.
namespace block_header {
inline constexpr size_t kSize = 40;
inline constexpr size_t kWidth = 0, kHeight = 2, kValue = 12, kDataSize = 20, kId = 24, kKind = 34;
}  // namespace block_header
std::vector<uint8_t> picture_block(int16_t width, int16_t height, int32_t value, int32_t data_size, int32_t id,
                                   int16_t kind, const std::vector<uint8_t>& data);

// Key {picture id, (selector << 24) | (kind id << 16) | 1}.
std::vector<uint8_t> picture_row_key(int32_t picture, int selector, int kind);
// A picture row; kind 0 compresses the data, other kinds scramble them with the key.
PictureRow picture_row(int32_t picture, int selector, int kind_id, const Picture& p, uint32_t key);
// The head row {1, 1}: the scramble key at row offset 8, the display default at
// 16, the blob with the directory in column 2.
PictureRow head_row(uint32_t key, int32_t display_default, const std::vector<uint8_t>& blob);

}  // namespace picfix
