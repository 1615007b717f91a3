// Layer-22 label data: bounds-checked table entries, the record fetchers of the
// classic and newer layouts, path points, label texts and the record groups.
#include "tile/label/label_records.h"

#include "dal/base.h"
#include "dal/data_path.h"
#include "util/byte_io.h"
#include "util/maptext.h"

namespace {

ByteSpan block_span(const TmqDalCell* c) {
  if (c == nullptr || c->data == nullptr || c->size <= 0) return ByteSpan{nullptr, 0};
  return ByteSpan{c->data, static_cast<size_t>(c->size)};
}

int32_t table_offset(const ByteSpan& b, int table) {
  static constexpr int kFields[4] = {label_block::kPointTable, label_block::kLineTable, label_block::kShieldTable,
                                     label_block::kPathTable};
  if (table < 0 || table > 3) return 0;
  return b.i32(kFields[table], 0);
}

uint16_t priority_of(const TmqLabelEngine* e, int32_t cls, int32_t fallback) {
  return e != nullptr ? tmq_tile_LabelPriority(e, cls, fallback) : static_cast<uint16_t>(fallback);
}

}  // namespace

int32_t tmq_tile_LabelMarker(const TmqDalCell* cell, bool* ok) {
  ByteSpan b = block_span(cell);
  bool fits = b.has(0, label_block::kMinSize);
  if (ok) *ok = fits;
  return fits ? b.i32(label_block::kMarker) : 0;
}

namespace {

// Plain records (no initialisers), so that the thread-local table below needs no
// construction on first use and is reached directly.
struct TableBounds {
  bool present[4];
  int64_t start[4], end[4];
};

// The bounds of `only` (or, at -1, every table) of a block.
TableBounds table_bounds(const TmqDalCell* cell, int only) {
  TableBounds t{};
  ByteSpan b = block_span(cell);
  if (!b.has(0, label_block::kMinSize)) return t;
  int32_t offsets[4];
  for (int k = 0; k < 4; ++k) offsets[k] = table_offset(b, k);
  const int32_t others[4] = {b.i32(cell_block::kText), b.i32(cell_block::kPoints), b.i32(cell_block::kItemTable),
                             b.i16(cell_block::kGroupTable)};
  for (int table = 0; table < 4; ++table) {
    const int32_t at = offsets[table];
    if ((only >= 0 && table != only) || at < label_block::kMinSize || static_cast<size_t>(at) >= b.size) continue;
    // A table runs to the next table, the text area, the point array or the block end,
    // whichever comes first after its start.
    int64_t limit = static_cast<int64_t>(b.size);
    auto bound = [&](int64_t other) {
      if (other > at && other < limit) limit = other;
    };
    for (int32_t o : offsets) bound(o);
    for (int32_t o : others) bound(o);
    t.present[table] = true;
    t.start[table] = at;
    t.end[table] = limit;
  }
  return t;
}

// The blocks whose bounds are held, on this thread.
struct HeldTables {
  const TmqDalCell* cell;
  const uint8_t* data;
  int32_t size;
  TableBounds bounds;
};
constexpr int kHeldCapacity = 4;
thread_local HeldTables g_held[kHeldCapacity];
thread_local int g_held_count = 0;  // slots in use are the first ones

const TableBounds* held_bounds(const TmqDalCell* cell) {
  for (int k = 0; k < g_held_count; ++k) {
    const HeldTables& h = g_held[k];
    if (h.cell == cell && h.data == cell->data && h.size == cell->size) return &h.bounds;
  }
  return nullptr;
}

}  // namespace

void tmq_tile_HoldLabelTables(const TmqDalCell* cell) {
  if (cell == nullptr || cell->data == nullptr || g_held_count >= kHeldCapacity) return;
  tmq_tile_DropLabelTables(cell);
  HeldTables& h = g_held[g_held_count++];
  h.cell = cell, h.data = cell->data, h.size = cell->size;
  h.bounds = table_bounds(cell, -1);
}

void tmq_tile_DropLabelTables(const TmqDalCell* cell) {
  for (int k = 0; k < g_held_count; ++k)
    if (g_held[k].cell == cell) {
      g_held[k] = g_held[--g_held_count];
      g_held[g_held_count] = HeldTables{};  // nothing of the dropped block is kept
      return;
    }
}

bool tmq_tile_LabelTableSpan(const TmqDalCell* cell, int table, int64_t* start, int64_t* end) {
  if (cell == nullptr || table < 0 || table > 3) return false;
  const TableBounds* held = g_held_count > 0 ? held_bounds(cell) : nullptr;
  TableBounds own;
  if (held == nullptr) {
    own = table_bounds(cell, table);
    held = &own;
  }
  if (!held->present[table]) return false;
  if (start) *start = held->start[table];
  if (end) *end = held->end[table];
  return true;
}

const uint8_t* tmq_tile_LabelTableEntry(const TmqDalCell* cell, int table, int index, int size) {
  int64_t start = 0, end = 0;
  if (index < 0 || size <= 0 || !tmq_tile_LabelTableSpan(cell, table, &start, &end)) return nullptr;
  int64_t at = start + static_cast<int64_t>(index) * size;
  if (at + size > end) return nullptr;
  return cell->data + at;
}

namespace {

int classic_size(int32_t marker) { return marker == label_block::kMarkerClassic16 ? 16 : 12; }

}  // namespace

bool tmq_tile_ReadLabelTables(const TmqDalCell* cell, TmqLabelTables* tables) {
  if (tables == nullptr) return false;
  *tables = TmqLabelTables{};
  bool ok = false;
  const int32_t marker = tmq_tile_LabelMarker(cell, &ok);
  if (!ok) return false;
  const TableBounds* held = g_held_count > 0 ? held_bounds(cell) : nullptr;
  const TableBounds bounds = held != nullptr ? *held : table_bounds(cell, -1);
  tables->cell = cell;
  tables->marker = marker;
  for (int k = 0; k < 4; ++k) {
    tables->present[k] = bounds.present[k];
    tables->start[k] = bounds.start[k];
    tables->end[k] = bounds.end[k];
  }
  return true;
}

bool tmq_tile_TablePathPoint(const TmqLabelTables& t, int64_t index, uint16_t* x, uint16_t* y) {
  const uint8_t* p = tmq_tile_TableEntry(t, 3, index, label_path::kSize);
  if (p == nullptr) return false;
  if (x) *x = rd_u16(p + label_path::kX);
  if (y) *y = rd_u16(p + label_path::kY);
  return true;
}

TmqLabelRecord* tmq_tile_GetLabelRecord(const TmqLabelEngine* engine, const TmqDalCell* cell, int table, int index,
                                        TmqLabelRecord* record) {
  bool ok = false;
  int32_t marker = tmq_tile_LabelMarker(cell, &ok);
  if (!ok || marker >= 0 || record == nullptr || table < 0 || table > 2) return nullptr;
  const int size = classic_size(marker);
  const uint8_t* r = tmq_tile_LabelTableEntry(cell, table, index, size);
  if (r == nullptr) return nullptr;
  tmq_tile_DecodeClassicLabel(r, size, record);
  record->priority = priority_of(engine, record->ClassCode(), label_text::fallback(record->textWord));
  return record;
}

namespace nl = newer_label;

static TmqLabelRecord* point_record(const TmqLabelEngine* e, const TmqDalCell* c, int index, const uint8_t** raw,
                                    TmqLabelRecord* rec, bool layout_b) {
  if (raw == nullptr || rec == nullptr) return nullptr;
  const uint8_t* r = tmq_tile_LabelTableEntry(c, kLabelKindPoint, index, layout_b ? nl::kPointSizeB : nl::kPointSizeA);
  *raw = r;
  if (r == nullptr) return nullptr;
  rec->x = rd_u16(r + nl::kPointX);
  rec->y = rd_u16(r + nl::kPointY);
  rec->classWord = rd_u32(r + nl::kPointClass);
  const uint32_t text = rd_u32(r + nl::kPointText);
  rec->textWord = (text & 0x1FFFFF & ~label_text::kCategoryMask);  // offset and count; category 0
  rec->extra = rd_u32(r + nl::kPointExtra);
  const int32_t fallback = layout_b ? rd_i32(r + nl::kPointPriorityB) : static_cast<int32_t>((text >> 21) & 0xF);
  rec->priority = priority_of(e, rec->ClassCode(), fallback);
  return rec;
}

static TmqLabelRecord* line_record(const TmqLabelEngine* e, const TmqDalCell* c, int index, const uint8_t** raw,
                                   TmqLabelRecord* rec, bool layout_b) {
  if (raw == nullptr || rec == nullptr) return nullptr;
  const uint8_t* r = tmq_tile_LabelTableEntry(c, kLabelKindLine, index, layout_b ? nl::kLineSizeB : nl::kLineSizeA);
  *raw = r;
  if (r == nullptr) return nullptr;
  rec->x = rd_u16(r + nl::kLineAnchor);
  rec->y = rd_u16(r + nl::kLineAnchor + 2);
  const uint32_t cls = rd_u32(r + nl::kLineClass);
  const uint32_t layout = rd_u32(r + (layout_b ? nl::kLineLayoutB : nl::kLineLayoutA));
  rec->classWord = (cls & 0x0FFFFFFF) | (3u << 28);
  uint32_t text = (layout & ~label_text::kCategoryMask & ~label_text::kClass49) | (1u << 27);
  if (layout & (1u << 21)) text |= label_text::kClass49;
  rec->textWord = text;
  rec->extra = 0;
  const int32_t fallback = layout_b ? rd_i32(r + nl::kLinePriorityB) : static_cast<int32_t>(cls >> 28);
  rec->priority = priority_of(e, rec->ClassCode(), fallback);
  return rec;
}

static TmqLabelRecord* shield_record(const TmqLabelEngine* e, const TmqDalCell* c, int index, const uint8_t** raw,
                                     TmqLabelRecord* rec, bool layout_b) {
  if (raw == nullptr || rec == nullptr) return nullptr;
  const uint8_t* r = tmq_tile_LabelTableEntry(c, kLabelKindShield, index, nl::kShieldSize);
  *raw = r;
  if (r == nullptr) return nullptr;
  rec->x = rd_u16(r + nl::kShieldX);
  rec->y = rd_u16(r + nl::kShieldY);
  int32_t cls, fallback;
  if (layout_b) {
    cls = rd_u16(r + nl::kShieldClassB);
    fallback = rd_u16(r + nl::kShieldPriorityB);
  } else {
    const uint32_t w = rd_u32(r + nl::kShieldClassA);
    cls = static_cast<int32_t>(w & 0x0FFFFFFF);
    fallback = static_cast<int32_t>(w >> 28);
  }
  rec->classWord = static_cast<uint32_t>(cls) & 0x0FFFFFFF;
  rec->textWord = (rd_u32(r + nl::kShieldText) & 0x1FFFFF) | (2u << 27);
  rec->extra = 0;
  rec->priority = priority_of(e, cls, fallback);
  return rec;
}

TmqLabelRecord* tmq_tile_GetPointRecordA(const TmqLabelEngine* e, const TmqDalCell* c, int i, const uint8_t** raw,
                                         TmqLabelRecord* r) {
  return point_record(e, c, i, raw, r, false);
}
TmqLabelRecord* tmq_tile_GetPointRecordB(const TmqLabelEngine* e, const TmqDalCell* c, int i, const uint8_t** raw,
                                         TmqLabelRecord* r) {
  return point_record(e, c, i, raw, r, true);
}
TmqLabelRecord* tmq_tile_GetLineRecordA(const TmqLabelEngine* e, const TmqDalCell* c, int i, const uint8_t** raw,
                                        TmqLabelRecord* r) {
  return line_record(e, c, i, raw, r, false);
}
TmqLabelRecord* tmq_tile_GetLineRecordB(const TmqLabelEngine* e, const TmqDalCell* c, int i, const uint8_t** raw,
                                        TmqLabelRecord* r) {
  return line_record(e, c, i, raw, r, true);
}
TmqLabelRecord* tmq_tile_GetShieldRecordA(const TmqLabelEngine* e, const TmqDalCell* c, int i, const uint8_t** raw,
                                          TmqLabelRecord* r) {
  return shield_record(e, c, i, raw, r, false);
}
TmqLabelRecord* tmq_tile_GetShieldRecordB(const TmqLabelEngine* e, const TmqDalCell* c, int i, const uint8_t** raw,
                                          TmqLabelRecord* r) {
  return shield_record(e, c, i, raw, r, true);
}

TmqLabelRecord* tmq_tile_FetchLabelRecord(const TmqLabelEngine* e, const TmqDalCell* c, int table, int index,
                                          TmqLabelRecord* record) {
  if (e == nullptr || (e->flags & kLabelFlagNewer) == 0) return tmq_tile_GetLabelRecord(e, c, table, index, record);
  bool ok = false;
  const bool layout_b = tmq_tile_LabelMarker(c, &ok) == label_block::kMarkerNewerB;
  if (!ok) return nullptr;
  const uint8_t* raw = nullptr;
  switch (table) {
    case kLabelKindPoint: return point_record(e, c, index, &raw, record, layout_b);
    case kLabelKindLine: return line_record(e, c, index, &raw, record, layout_b);
    case kLabelKindShield: return shield_record(e, c, index, &raw, record, layout_b);
    default: return nullptr;
  }
}

bool tmq_tile_ReadPathPoint(const TmqDalCell* cell, int64_t index, uint16_t* x, uint16_t* y, int* direction) {
  int64_t start = 0, end = 0;
  if (index < 0 || !tmq_tile_LabelTableSpan(cell, 3, &start, &end)) return false;
  const int64_t at = start + index * label_path::kSize;
  if (at + label_path::kSize > end) return false;
  const uint8_t* p = cell->data + at;
  if (x) *x = rd_u16(p + label_path::kX);
  if (y) *y = rd_u16(p + label_path::kY);
  if (direction) *direction = rd_u16(p + label_path::kDirection) % 360;
  return true;
}

const uint8_t* tmq_tile_GetLabelPathPoints(const TmqDalCell* cell, const TmqLabelRecord* record, int count) {
  bool ok = false;
  if (record == nullptr || tmq_tile_LabelMarker(cell, &ok) >= 0 || !ok) return nullptr;
  const int64_t first = record->PathIndex();
  if (!tmq_tile_ReadPathPoint(cell, first, nullptr, nullptr, nullptr)) return nullptr;
  if (count > 1 && !tmq_tile_ReadPathPoint(cell, first + count - 1, nullptr, nullptr, nullptr)) return nullptr;
  int64_t start = 0;
  tmq_tile_LabelTableSpan(cell, 3, &start, nullptr);
  return cell->data + start + first * label_path::kSize;
}

const uint8_t* tmq_tile_LabelText(const TmqDalCell* cell, int offset, int count, int* available) {
  if (available) *available = 0;
  if (cell == nullptr || cell->text == nullptr || cell->data == nullptr || offset < 0 || count < 0) return nullptr;
  const int64_t pool = (cell->data + cell->size) - cell->text;
  if (pool <= 0) return nullptr;
  const int64_t units = pool / 2;
  if (offset >= units) return nullptr;
  int64_t n = units - offset;
  if (n > count) n = count;
  if (available) *available = static_cast<int>(n);
  return cell->text + static_cast<int64_t>(offset) * 2;
}

char16_t* tmq_tile_CopyLabelName(const TmqDalCell* cell, const TmqLabelRecord* record, char16_t* buffer) {
  if (buffer == nullptr) return buffer;
  buffer[0] = 0;
  if (record == nullptr) return buffer;
  int have = 0;
  const uint8_t* t = tmq_tile_LabelText(cell, label_text::offset(record->textWord), 0x7F, &have);
  int out = 0;
  for (int i = 0; t != nullptr && i < have && out < 19; ++i) {
    const char16_t u = static_cast<char16_t>(rd_u16(t + 2 * i));
    if (u == 0) break;
    if (u == 10 || u == 13) continue;
    buffer[out++] = u;
  }
  // The 19 units end on a whole character.
  if (out == 19 && tmq_util_IsLeadUnit(buffer[out - 1])) --out;
  buffer[out] = 0;
  return buffer;
}

bool tmq_tile_OpenLabelGroup(TmqDalCell* cell, int index, TmqLabelGroupReader* reader) {
  if (reader == nullptr) return false;
  *reader = TmqLabelGroupReader{};
  if (cell == nullptr || tmq_dal_select_group(index, cell) != 0) return false;
  const int16_t type = cell->group.type;
  if (type != label_block::kGroupClassic && type != label_block::kGroupNewer && type != label_block::kGroupNewerAlt)
    return false;
  reader->cell = cell;
  reader->type = type;
  reader->mask = static_cast<uint32_t>(cell->group.attrs32);
  reader->count = cell->group.count > 0 ? cell->group.count : 0;
  reader->at = cell->group.first;
  reader->refSize = type == label_block::kGroupClassic ? 4 : 2;
  return true;
}

bool tmq_tile_NextLabelGroupRecord(TmqLabelGroupReader* r, uint32_t* header, const uint8_t** refs) {
  if (r == nullptr || r->cell == nullptr || r->next >= r->count) return false;
  ByteSpan b = block_span(r->cell);
  if (r->at < cell_block::kHeaderSize || !b.has(r->at, label_header::kSize)) {
    r->next = r->count;
    return false;
  }
  const uint32_t h = b.u32(r->at);
  const int64_t size = label_header::kSize + static_cast<int64_t>(label_header::ref_count(h)) * r->refSize;
  if (!b.has(r->at, size)) {
    r->next = r->count;
    return false;
  }
  if (header) *header = h;
  if (refs) *refs = b.data + r->at + label_header::kSize;
  r->at += size;
  ++r->next;
  return true;
}

uint32_t tmq_tile_LabelRefAt(const TmqLabelGroupReader* r, const uint8_t* refs, int k) {
  return r->refSize == 4 ? rd_u32(refs + 4 * k) : rd_u16(refs + 2 * k);
}
