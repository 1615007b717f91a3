/*
 * Turns little-endian bytes of the POI files into plain structs, and turns postings and index
 * nodes back into bytes. Readers with a position or index check that the whole fixed-size record
 * fits its span before they store a field, so a false answer leaves the output as it was; the
 * exception is the record-data reader, which clears its output first and may leave it partly
 * filled. For detail blocks the descriptor is read first, because its lengths and flags drive the
 * walk through the variable data. Nothing is shared between calls, and the spans handed out point
 * into the caller's bytes, so those must outlive them.
 */
#include "poi/poi_files.h"

#include <cstring>

#include "poi/poi_file_layout.h"

namespace L = poi_layout;

// Comparing the packed codes keeps the order unsigned. Subtracting them would not: file 128 gives
// 0x80000000, which turns negative in an int and would sort before file 1. Postings that differ
// only in their carried bytes compare equal.
int tmq_poi_ComparePostings(const TmqPoiPosting& a, const TmqPoiPosting& b) {
  const uint32_t ca = tmq_poi_PostingCode(a), cb = tmq_poi_PostingCode(b);
  return ca < cb ? -1 : (ca > cb ? 1 : 0);
}

// The block number sits at the odd offset 1, so it is read through the span and not through a cast
// pointer. Bytes 05 34 12 07 give file 5, block 0x1234, record 7 and hence the code 0x05123407.
bool tmq_poi_ReadPosting(ByteSpan s, int64_t at, TmqPoiPosting* out) {
  if (!s.has(at, L::posting::kSize)) return false;
  out->file = s.u8(at + L::posting::kFile);
  out->block = s.u16(at + L::posting::kBlock);
  out->record = s.u8(at + L::posting::kRecord);
  std::memcpy(out->carried, s.data + at + L::posting::kCarried, L::posting::kCarriedSize);
  return true;
}

// The destination has no size here, so the caller must provide 8 writable bytes. The carried bytes
// are copied too, which makes reading and writing a posting a lossless round trip.
void tmq_poi_WritePosting(uint8_t* out, const TmqPoiPosting& p) {
  out[L::posting::kFile] = p.file;
  wr_u16(out + L::posting::kBlock, p.block);
  out[L::posting::kRecord] = p.record;
  std::memcpy(out + L::posting::kCarried, p.carried, L::posting::kCarriedSize);
}

// The full 1024 bytes are required although only four are used. The count is passed on unchecked;
// a loop over the entries must also stop at the first failed read.
bool tmq_poi_ReadDirCount(ByteSpan header, int32_t* count) {
  if (!header.has(0, L::directory::kHeaderSize)) return false;
  *count = header.i32(L::directory::kEntryCount);
  return true;
}

bool tmq_poi_ReadDirEntry(ByteSpan s, int64_t at, TmqPoiFileDirEntry* out) {
  if (!s.has(at, L::directory::kEntrySize)) return false;
  out->file = s.i32(at + L::directory::kFile);
  out->lowest = s.i32(at + L::directory::kLowest);
  out->highest = s.i32(at + L::directory::kHighest);
  // The kept bytes are the raw start of the entry, so they hold the file number and both district
  // codes a second time, still in file order.
  std::memcpy(out->kept, s.data + at, L::directory::kEntryKept);
  return true;
}

bool tmq_poi_DirEntryCovers(const TmqPoiFileDirEntry& e, int32_t district) {
  // Dropping the last four digits compares provinces only. An entry from 440100 to 440500 becomes
  // 44 to 44 and therefore also covers 449900.
  const int32_t p = district / 10000;
  return p >= e.lowest / 10000 && p <= e.highest / 10000;
}

// Offsets and sizes come through as stored. The code that opens the index bounds the key table
// size before it allocates.
bool tmq_poi_ReadIndexHeader(ByteSpan s, TmqPoiIndexHeader* out) {
  if (!s.has(0, L::index::kHeaderSize)) return false;
  out->key_table = s.u32(L::index::kKeyTable);
  out->node_table = s.u32(L::index::kNodeTable);
  out->postings = s.u32(L::index::kPostings);
  out->key_table_size = s.u32(L::index::kKeyTableSize);
  out->buffer_size = s.u32(L::index::kBufferSize);
  return true;
}

bool tmq_poi_ReadKeyEntry(ByteSpan s, int64_t at, TmqPoiKeyEntry* out) {
  if (!s.has(at, L::index::kKeySize)) return false;
  out->first_node = s.i32(at + L::index::kKeyFirstNode);
  out->node_count = s.i16(at + L::index::kKeyNodeCount);
  return true;
}

bool tmq_poi_ReadIndexNode(ByteSpan s, int64_t at, TmqPoiIndexNode* out) {
  if (!s.has(at, L::index::kNodeSize)) return false;
  out->first_child = s.i32(at + L::index::kNodeFirstChild);
  out->children = s.i16(at + L::index::kNodeChildren);
  // The cast restores the sign, so a stored 0xFF reads as -1.
  out->position = static_cast<int8_t>(s.u8(at + L::index::kNodePosition));
  out->key = s.u32(at + L::index::kNodeKey);
  out->first_posting = s.i32(at + L::index::kNodeFirstPosting);
  out->postings = s.i32(at + L::index::kNodePostings);
  return true;
}

void tmq_poi_WriteIndexNode(uint8_t* out, const TmqPoiIndexNode& n) {
  // Byte 6 belongs to no field; clearing the node first gives it a fixed value instead of whatever
  // the buffer held.
  std::memset(out, 0, L::index::kNodeSize);
  wr_i32(out + L::index::kNodeFirstChild, n.first_child);
  wr_i16(out + L::index::kNodeChildren, n.children);
  out[L::index::kNodePosition] = static_cast<uint8_t>(n.position);
  wr_u32(out + L::index::kNodeKey, n.key);
  wr_i32(out + L::index::kNodeFirstPosting, n.first_posting);
  wr_i32(out + L::index::kNodePostings, n.postings);
}

// The span must begin at the header, not at the file. The header lies 64 bytes into the file, so
// the group count at offset 52 is file byte 116.
bool tmq_poi_ReadDetailHeader(ByteSpan header, TmqPoiDetailHeader* out) {
  if (!header.has(0, L::detail::kHeaderSize)) return false;
  out->group_count = header.i32(L::detail::kGroupCount);
  out->group_table = header.u32(L::detail::kGroupTable);
  return true;
}

bool tmq_poi_ReadGroupEntry(ByteSpan s, int64_t at, TmqPoiGroupEntry* out) {
  if (!s.has(at, L::detail::kGroupSize)) return false;
  out->district = s.i32(at + L::detail::kGroupCode);
  out->blocks = s.i16(at + L::detail::kGroupBlocks);
  out->first_block = s.i32(at + L::detail::kGroupFirstBlock);
  out->last_block = s.i32(at + L::detail::kGroupLastBlock);
  out->entries = s.u32(at + L::detail::kGroupEntries);
  return true;
}

// The check covers the 24 bytes of the entry only; whether the block it describes lies inside its
// file is not known here.
bool tmq_poi_ReadBlockEntry(ByteSpan s, int64_t at, TmqPoiBlockEntry* out) {
  if (!s.has(at, L::detail::kBlockSize)) return false;
  out->number = s.i32(at + L::detail::kBlockNumber);
  out->file = s.u8(at + L::detail::kBlockFile);
  out->records = s.i16(at + L::detail::kBlockRecords);
  out->offset = s.u32(at + L::detail::kBlockOffset);
  out->stored = s.u32(at + L::detail::kBlockStored);
  out->unpacked = s.u32(at + L::detail::kBlockUnpacked);
  return true;
}

// Descriptors stand back to back from the start of the unpacked block, so index 3 begins at byte
// 108. The multiplication is done in 64 bits so that a large index fails the range check instead
// of wrapping.
bool tmq_poi_ReadRecordDesc(ByteSpan block, int index, TmqPoiRecordDesc* out) {
  const int64_t at = static_cast<int64_t>(index) * L::detail::kDescSize;
  if (index < 0 || !block.has(at, L::detail::kDescSize)) return false;
  out->class_code = block.u32(at + L::detail::kDescClass);
  out->district = block.i32(at + L::detail::kDescDistrict);
  out->x = block.i32(at + L::detail::kDescX);
  out->y = block.i32(at + L::detail::kDescY);
  out->value = block.i32(at + L::detail::kDescValue);
  out->data_offset = block.u32(at + L::detail::kDescDataOffset);
  out->data_length = block.i16(at + L::detail::kDescDataLength);
  out->kind = block.u8(at + L::detail::kDescKind);
  out->name_length = static_cast<int8_t>(block.u8(at + L::detail::kDescNameLength));
  out->text_a = static_cast<int8_t>(block.u8(at + L::detail::kDescTextA));
  out->text_b = static_cast<int8_t>(block.u8(at + L::detail::kDescTextB));
  out->text_c = block.i16(at + L::detail::kDescTextC);
  out->flags = block.u16(at + L::detail::kDescFlags);
  out->letter_length = block.u16(at + L::detail::kDescLetterLength);
  return true;
}

// Walks the data in stored order: five texts, padding, extension, items, optional entry point,
// padding, child postings. A part can only be found by passing those before it, so the order of
// the reads is the format.
bool tmq_poi_ReadRecordData(ByteSpan block, const TmqPoiRecordDesc& d, TmqPoiRecordData* out) {
  *out = TmqPoiRecordData{};
  ByteReader r(block);
  if (!r.seek(d.data_offset)) return false;
  const size_t start = r.pos();
  // Several lengths are signed. Zero or a negative one yields an empty span and leaves the reader
  // where it is.
  auto take = [&](int length) { return length > 0 ? r.span(static_cast<size_t>(length)) : ByteSpan(); };
  out->name = take(d.name_length);
  out->letters = take(d.letter_length);
  out->text_a = take(d.text_a);
  out->text_b = take(d.text_b);
  out->text_c = take(d.text_c);
  if (!r.ok()) return false;
  if ((d.flags & L::detail::kFlagExtension) == 0) return true;
  out->has_extension = true;
  // Padding counts from the start of this record, not of the block. After 10 bytes it skips 2;
  // after 12 the inner result is 4 and the outer remainder turns it into 0.
  if (!r.skip((4 - (r.pos() - start) % 4) % 4)) return false;
  ByteSpan ext = r.span(L::detail::kExtSize);
  if (!r.ok()) return false;
  for (int i = 0; i < 4; ++i) {
    const int16_t offset = ext.i16(L::detail::kExtItems + L::detail::kExtItemSize * i + L::detail::kExtItemOffset);
    const int16_t length = ext.i16(L::detail::kExtItems + L::detail::kExtItemSize * i + L::detail::kExtItemLength);
    if (length > 0) {
      // An item is located by its own offset from the record start, while the reader separately
      // moves on by the item's length. Both are needed: the entry point and the children are read
      // from where the reader stands after the items.
      out->items[i] = block.sub(static_cast<int64_t>(start) + offset, length);
      if (out->items[i].data == nullptr || !r.skip(static_cast<size_t>(length))) return false;
    }
  }
  out->child_count = ext.u16(L::detail::kExtChildCount);
  // The entry point is looked for only in records with an extension, and either bit of the mask is
  // enough.
  if (d.flags & L::detail::kFlagEntryPoint) {
    out->has_entry_point = true;
    out->entry_x = r.i32();
    out->entry_y = r.i32();
  }
  if (!r.skip((4 - (r.pos() - start) % 4) % 4)) return false;
  // Each child is an 8-byte posting, so the largest count, 65535, spans 524280 bytes. The final
  // check on the reader catches a list that runs past the block.
  out->children = r.span(static_cast<size_t>(out->child_count) * L::posting::kSize);
  return r.ok();
}

bool tmq_poi_ReadProvHeader(ByteSpan s, TmqPoiProvHeader* out) {
  if (!s.has(0, L::province::kHeaderSize)) return false;
  out->class_table = s.u32(L::province::kClassTable);
  out->class_count = s.i32(L::province::kClassCount);
  out->block_table = s.u32(L::province::kBlockTable);
  out->block_count = s.i32(L::province::kBlockCount);
  for (int i = 0; i < 3; ++i) out->buffer_sizes[i] = s.u32(L::province::kBufferSizes + 4 * i);
  out->index_offset = s.u32(L::province::kIndexOffset);
  out->index_size = s.i32(L::province::kIndexSize);
  return true;
}

int32_t tmq_poi_ProvBufferSize(const TmqPoiProvHeader& h) {
  int64_t sum = 0;
  // Each size is taken as signed, so 0xFFFFFFFF counts as -1. The 64-bit sum cannot overflow.
  for (uint32_t v : h.buffer_sizes) sum += static_cast<int32_t>(v);
  // The upper bound leaves room for rounding up within 32 bits. Sizes 100, 200 and 1 add up to 301
  // and give 304.
  if (sum <= 0 || sum > 0x7FFFFFF0) return L::province::kDefaultBuffer;
  return static_cast<int32_t>((sum + 3) & ~int64_t{3});
}

bool tmq_poi_ReadClassEntry(ByteSpan s, int64_t at, TmqPoiClassEntry* out) {
  if (!s.has(at, L::province::kClassSize)) return false;
  out->area = s.u32(at + L::province::kClassArea);
  out->class_code = s.u32(at + L::province::kClassCode);
  out->first_block = s.i32(at + L::province::kClassFirstBlock);
  out->blocks = s.i16(at + L::province::kClassBlocks);
  out->superseded = s.u8(at + L::province::kClassSuperseded);
  return true;
}

// A block has name, detail and extra parts, each with its own offset, stored size and unpacked
// size. The first two use 16-bit sizes, so neither can exceed 65535 bytes.
bool tmq_poi_ReadProvBlock(ByteSpan s, int64_t at, TmqPoiProvBlock* out) {
  if (!s.has(at, L::province::kBlockSize)) return false;
  out->records = s.i16(at + L::province::kBlockRecords);
  out->superseded = s.u8(at + L::province::kBlockSuperseded);
  out->name_offset = s.u32(at + L::province::kBlockNameOffset);
  out->name_stored = s.u16(at + L::province::kBlockNameStored);
  out->name_unpacked = s.u16(at + L::province::kBlockNameUnpacked);
  out->detail_offset = s.u32(at + L::province::kBlockDetailOffset);
  out->detail_stored = s.u16(at + L::province::kBlockDetailStored);
  out->detail_unpacked = s.u16(at + L::province::kBlockDetailUnpacked);
  out->extra_offset = s.u32(at + L::province::kBlockExtraOffset);
  out->extra_stored = s.i32(at + L::province::kBlockExtraStored);
  out->extra_unpacked = s.i32(at + L::province::kBlockExtraUnpacked);
  return true;
}

// Records vary in length, so they can be reached only by following the returned position from one
// to the next. Both lengths are in bytes: at position 0, a text of 6 and a name of 8 put the text
// at 16, the name at 22 and the next record at 30.
bool tmq_poi_ReadNameRecord(ByteSpan part, int64_t at, TmqPoiNameRecord* out, int64_t* next) {
  if (!part.has(at, L::province::kNameHeadSize)) return false;
  const int16_t text = part.i16(at + L::province::kNameTextLength);
  const int16_t name = part.i16(at + L::province::kNameNameLength);
  // Refusing zero lengths also means that the position grows by at least 18 with each record, so a
  // walk over the part must end.
  if (text < 1 || text > L::province::kMaxTextLength || name < 1 || name > L::province::kMaxNameLength) return false;
  const int64_t text_at = at + L::province::kNameHeadSize;
  if (!part.has(text_at, int64_t{text} + name)) return false;
  out->x = part.i32(at + L::province::kNameX);
  out->y = part.i32(at + L::province::kNameY);
  out->attribute = part.u32(at + L::province::kNameAttribute);
  out->text = part.sub(text_at, text);
  out->name = part.sub(text_at + text, name);
  *next = text_at + text + name;
  return true;
}

// Unlike name records these have a fixed size of 40 bytes and can be read in any order. The text
// base and name offset are returned as stored, without a check that they fall inside the part.
bool tmq_poi_ReadDetailRecord(ByteSpan part, int index, TmqPoiDetailRecord* out) {
  const int64_t at = static_cast<int64_t>(index) * L::province::kDetailSize;
  if (index < 0 || !part.has(at, L::province::kDetailSize)) return false;
  out->class_code = part.u32(at + L::province::kDetailClass);
  out->x = part.i32(at + L::province::kDetailX);
  out->y = part.i32(at + L::province::kDetailY);
  out->area = part.u32(at + L::province::kDetailArea);
  out->text_base = part.i32(at + L::province::kDetailTextBase);
  out->name_offset = part.i16(at + L::province::kDetailNameOffset);
  return true;
}

// With no buffer or no capacity nothing is written, not even a terminator. A capacity of 4 yields
// at most 3 units, and the cut may fall inside a surrogate pair.
int tmq_poi_CopyWide(ByteSpan text, char16_t* out, int capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  int n = 0;
  // Two bytes must remain for each unit, so a 5-byte span gives at most 2 units and its odd last
  // byte is ignored.
  for (int64_t at = 0; n < capacity - 1 && text.has(at, 2); at += 2) {
    const char16_t c = static_cast<char16_t>(text.u16(at));
    if (c == 0) break;
    out[n++] = c;
  }
  out[n] = 0;
  return n;
}
