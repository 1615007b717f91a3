// Label data of map layer 22: the block's label fields, the record groups and
// their records (a header word and the neighbour references), the three label
// tables in the classic layout and in the two newer layouts (A and B), the
// path-point table, and the normalised label record every reader works with.
//
// Everything here is read through bounds checks: a table entry, a path point or
// a text that does not lie inside the cell's block is treated as missing.
#pragma once

#include <cstdint>

#include "dal/data_path.h"
#include "tile/label/label_engine.h"
#include "util/byte_io.h"

namespace label_block {
inline constexpr int kMarker = 48;       // classic -1/-2, newer -1 (A) or 0 (B)
inline constexpr int kPointTable = 60;
inline constexpr int kLineTable = 64;
inline constexpr int kShieldTable = 68;
inline constexpr int kPathTable = 72;
inline constexpr int kMinSize = 76;      // the block must hold the fields above

inline constexpr int kMarkerClassic16 = -2;  // 16-byte classic records
inline constexpr int kMarkerClassic12 = -1;
inline constexpr int kMarkerNewerA = -1;
inline constexpr int kMarkerNewerB = 0;

inline constexpr int16_t kGroupClassic = 16;
inline constexpr int16_t kGroupNewer = 18;
inline constexpr int16_t kGroupNewerAlt = 28;
}  // namespace label_block

// Record header word of a label group record.
namespace label_header {
inline constexpr int kSize = 4;
inline int index(uint32_t h) { return static_cast<int>(h & 0xFFF); }
inline int ref_count(uint32_t h) { return static_cast<int>((h >> 12) & 0xFF); }
inline int table(uint32_t h) { return static_cast<int>((h >> 20) & 7); }
inline uint32_t make(int index, int refs, int table) {
  return (static_cast<uint32_t>(index) & 0xFFF) | ((static_cast<uint32_t>(refs) & 0xFF) << 12) |
         ((static_cast<uint32_t>(table) & 7) << 20);
}
}  // namespace label_header

// Classic table records (12 or 16 bytes).
namespace classic_label {
inline constexpr int kAnchor = 0;  // x, y (16-bit each) or the first path-point index (32-bit)
inline constexpr int kAnchorX = 0;
inline constexpr int kAnchorY = 2;
inline constexpr int kClassWord = 4;
inline constexpr int kTextWord = 8;
inline constexpr int kExtra = 12;  // 16-byte records only
}  // namespace classic_label

// Newer layout A (marker -1) and B (marker 0) table records.
namespace newer_label {
inline constexpr int kPointSizeA = 16, kPointSizeB = 20;
inline constexpr int kLineSizeA = 12, kLineSizeB = 16;
inline constexpr int kShieldSize = 12;
inline constexpr int kPointExtra = 0, kPointX = 4, kPointY = 6, kPointClass = 8, kPointText = 12, kPointPriorityB = 16;
inline constexpr int kLineAnchor = 0, kLineClass = 4, kLinePriorityB = 8, kLineLayoutA = 8, kLineLayoutB = 12;
inline constexpr int kShieldX = 0, kShieldY = 2, kShieldClassA = 4, kShieldClassB = 4, kShieldPriorityB = 6,
                     kShieldText = 8;
}  // namespace newer_label

// Path-point table entries: x, y, direction in degrees.
namespace label_path {
inline constexpr int kSize = 6;
inline constexpr int kX = 0, kY = 2, kDirection = 4;
}  // namespace label_path

// Text word / layout word fields.
namespace label_text {
inline int offset(uint32_t w) { return static_cast<int>(w & 0xFFFF); }
inline int count(uint32_t w) { return static_cast<int>((w >> 16) & 0x7F); }       // classic
inline int count_newer(uint32_t w) { return static_cast<int>((w >> 16) & 0x1F); }  // newer
inline int fallback(uint32_t w) { return static_cast<int>((w >> 23) & 0xF); }
inline int category(uint32_t w) { return static_cast<int>((w >> 27) & 7); }
inline bool class49(uint32_t w) { return (w & (1u << 30)) != 0; }
inline bool follows_path(uint32_t w) { return (w & (1u << 22)) != 0; }
inline int direction(uint32_t w) { return static_cast<int>(w >> 23); }
inline constexpr uint32_t kCategoryMask = 7u << 27;
inline constexpr uint32_t kClass49 = 1u << 30;
}  // namespace label_text

struct TmqLabelRecord {
  uint16_t x = 0, y = 0;
  uint32_t classWord = 0;
  uint32_t textWord = 0;
  uint32_t extra = 0;
  uint16_t priority = 0;

  int32_t ClassCode() const { return static_cast<int32_t>(classWord & 0x0FFFFFFF); }
  int DisplayKind() const { return static_cast<int>(classWord >> 28); }
  uint32_t PathIndex() const { return static_cast<uint32_t>(x) | (static_cast<uint32_t>(y) << 16); }
};

// The layout marker of a layer-22 block; `ok` false when the block is too short.
int32_t tmq_tile_LabelMarker(const TmqDalCell* cell, bool* ok);
// Where a label table (0 point, 1 line, 2 shield, 3 path) starts and ends in the
// block; false when the table is absent or outside the block.
bool tmq_tile_LabelTableSpan(const TmqDalCell* cell, int table, int64_t* start, int64_t* end);
// A pass reading many records of one block holds the block's table bounds: while
// held they are worked out once and reused by every reader of that cell (the
// block must stay loaded and unchanged until it is dropped). Holding is only a
// saving: a reader of a cell not held works the bounds out itself.
void tmq_tile_HoldLabelTables(const TmqDalCell* cell);
void tmq_tile_DropLabelTables(const TmqDalCell* cell);
// The entry of a table of `size`-byte entries, or null when it does not lie in the table.
const uint8_t* tmq_tile_LabelTableEntry(const TmqDalCell* cell, int table, int index, int size);

// The marker and table bounds of one block, worked out once for a pass that reads
// many of its records (the block must stay loaded and unchanged meanwhile).
struct TmqLabelTables {
  const TmqDalCell* cell = nullptr;
  int32_t marker = 0;
  bool present[4] = {};
  int64_t start[4] = {}, end[4] = {};
};
// False when the block is too short for its label fields.
bool tmq_tile_ReadLabelTables(const TmqDalCell* cell, TmqLabelTables* tables);
// A classic record of `size` (12 or 16) bytes at `r`, which lies whole in its
// table; the priority is left 0.
inline void tmq_tile_DecodeClassicLabel(const uint8_t* r, int size, TmqLabelRecord* record) {
  record->x = rd_u16(r + classic_label::kAnchorX);
  record->y = rd_u16(r + classic_label::kAnchorY);
  record->classWord = rd_u32(r + classic_label::kClassWord);
  record->textWord = rd_u32(r + classic_label::kTextWord);
  record->extra = size == 16 ? rd_u32(r + classic_label::kExtra) : 0;
  record->priority = 0;
}
// Entry `index` of a table of `size`-byte entries, or null when it does not lie in the table.
inline const uint8_t* tmq_tile_TableEntry(const TmqLabelTables& t, int table, int64_t index, int size) {
  if (t.cell == nullptr || table < 0 || table > 3 || !t.present[table] || index < 0) return nullptr;
  const int64_t at = t.start[table] + index * size;
  if (at + size > t.end[table]) return nullptr;
  return t.cell->data + at;
}
// Classic layout: entry `index` of table 0..2 without its priority; null as
// tmq_tile_GetLabelRecord. Inline: the candidate tests read many records.
inline TmqLabelRecord* tmq_tile_ClassicLabelRecord(const TmqLabelTables& t, int table, int index,
                                                   TmqLabelRecord* record) {
  if (t.marker >= 0 || record == nullptr || table < 0 || table > 2) return nullptr;
  const int size = t.marker == label_block::kMarkerClassic16 ? 16 : 12;
  const uint8_t* r = tmq_tile_TableEntry(t, table, index, size);
  if (r == nullptr) return nullptr;
  tmq_tile_DecodeClassicLabel(r, size, record);
  return record;
}
// Path point `index` of the path table, or false.
bool tmq_tile_TablePathPoint(const TmqLabelTables& tables, int64_t index, uint16_t* x, uint16_t* y);

// Classic layout: entry `index` of table 0..2 with its priority; null when the
// marker is not negative, the table is unknown or the entry lies outside it.
TmqLabelRecord* tmq_tile_GetLabelRecord(const TmqLabelEngine* engine, const TmqDalCell* cell, int table, int index,
                                        TmqLabelRecord* record);
// Newer layout fetchers; `raw` receives the entry's address.
TmqLabelRecord* tmq_tile_GetPointRecordA(const TmqLabelEngine* e, const TmqDalCell* c, int index, const uint8_t** raw,
                                         TmqLabelRecord* record);
TmqLabelRecord* tmq_tile_GetPointRecordB(const TmqLabelEngine* e, const TmqDalCell* c, int index, const uint8_t** raw,
                                         TmqLabelRecord* record);
TmqLabelRecord* tmq_tile_GetLineRecordA(const TmqLabelEngine* e, const TmqDalCell* c, int index, const uint8_t** raw,
                                        TmqLabelRecord* record);
TmqLabelRecord* tmq_tile_GetLineRecordB(const TmqLabelEngine* e, const TmqDalCell* c, int index, const uint8_t** raw,
                                        TmqLabelRecord* record);
TmqLabelRecord* tmq_tile_GetShieldRecordA(const TmqLabelEngine* e, const TmqDalCell* c, int index, const uint8_t** raw,
                                          TmqLabelRecord* record);
TmqLabelRecord* tmq_tile_GetShieldRecordB(const TmqLabelEngine* e, const TmqDalCell* c, int index, const uint8_t** raw,
                                          TmqLabelRecord* record);
// Any record by layout family, marker and table (the passes' one door).
TmqLabelRecord* tmq_tile_FetchLabelRecord(const TmqLabelEngine* e, const TmqDalCell* c, int table, int index,
                                          TmqLabelRecord* record);

// Classic layout: the path-point entry whose index the record's anchor word
// holds, when `count` points from it lie in the path table; else null.
const uint8_t* tmq_tile_GetLabelPathPoints(const TmqDalCell* cell, const TmqLabelRecord* record, int count);
// Path point `index` of the path table, or false.
bool tmq_tile_ReadPathPoint(const TmqDalCell* cell, int64_t index, uint16_t* x, uint16_t* y, int* direction);

// The text of a record inside the cell's text pool: its start and the number of
// units that lie in the pool (at most `count`); null when the offset is outside.
const uint8_t* tmq_tile_LabelText(const TmqDalCell* cell, int offset, int count, int* available);
// Copies the label's text into buffer[20]: CR and LF skipped, at most 19
// characters, stops at a 0 unit, the record's count or the pool's end.
char16_t* tmq_tile_CopyLabelName(const TmqDalCell* cell, const TmqLabelRecord* record, char16_t* buffer);

// Walks the records of one label group of a layer-22 block, each checked to lie
// whole in the block. Classic groups carry 32-bit references, newer ones 16-bit.
struct TmqLabelGroupReader {
  const TmqDalCell* cell = nullptr;
  int16_t type = 0;
  uint32_t mask = 0;
  int32_t count = 0;
  int32_t next = 0;
  int64_t at = 0;
  int refSize = 4;
};
// Selects group `index`; false when the block has no such group or it is not a label group.
bool tmq_tile_OpenLabelGroup(TmqDalCell* cell, int index, TmqLabelGroupReader* reader);
// The next record: its header and the address of its references; false at the end.
bool tmq_tile_NextLabelGroupRecord(TmqLabelGroupReader* reader, uint32_t* header, const uint8_t** refs);
// Reference k of a record (classic: the 32-bit id; newer: the 16-bit entry).
uint32_t tmq_tile_LabelRefAt(const TmqLabelGroupReader* reader, const uint8_t* refs, int k);
