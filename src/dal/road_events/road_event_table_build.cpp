// Road-event table build.
#include "dal/road_events/road_event_table_build.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "util/byte_io.h"
#include "dal/road_events/road_event_layout.h"
#include "dal/road_network/link_layout.h"
#include "dal/road_network/cell_preparation.h"
#include "dal/road_network/link_mapping.h"
#include "dal/data_path/data_service.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "dal/base/file_access.h"
#include "dal/data_path/level_index.h"
#include "dal/data_path/public_entries.h"
#include "dal/table_store/table_store.h"
#include "platform/file.h"

namespace {

constexpr int32_t kItemTable = 148;
constexpr int32_t kSlotSize = 32;
constexpr int32_t kEntrySize = 48;

// Input file: the header's record count, then records of kTmqTrexRecordSize bytes.
constexpr int kInputRecordCount = 32;  // int32 of the header
namespace trex_input {
constexpr int kUnit = 0;         // int32 cell id
constexpr int kLinkId = 4;       // int32
constexpr int kStartYear = 8;    // int16
constexpr int kStartMonth = 10;  // int8
constexpr int kStartDay = 11;    // int8
constexpr int kEndYear = 12;     // int16
constexpr int kEndMonth = 14;    // int8
constexpr int kEndDay = 15;      // int8
constexpr int kValue1 = 16;      // int32
constexpr int kValue2 = 36;      // int32
}  // namespace trex_input

// A unit block: the cell block header (block_hdr) with these fields of its own
// and of its extended header and group entry, then item slots, the link-slot
// array and the entries.
namespace trex_unit {
constexpr int kCell = 0;          // int32
constexpr int kRect = 4;          // 4 x int32
constexpr int kStepX = 20;        // int32
constexpr int kStepY = 24;        // int32
constexpr int kExt76 = 76;        // int32 -1
constexpr int kSlotCount = 80;    // int16 link slots L
constexpr int kExt82 = 82;        // int16 -1
constexpr int kExt84 = 84;        // int32 -1
constexpr int kNeighbours = 100;  // 4 x int32: north, east, south, west
constexpr int kGroupEntry = 128;  // int32 -1
constexpr int kGroupCode = 132;   // int16 27
constexpr int kGroup134 = 134;    // int16 0
constexpr int kGroupCount = 136;  // int32 E + 1
constexpr int kGroupSize = 140;   // int32 item table size
constexpr int kGroupFirst = 144;  // int32 item table offset
}  // namespace trex_unit

// Item slot (kSlotSize bytes); an entry (kEntrySize bytes) starts with a copy
// of its slot whose kEntryOffset word holds kSlotSize.
namespace trex_slot {
constexpr int kLink = 0;         // int16 link index
constexpr int kEntrySize = 2;    // int16
constexpr int kEntryOffset = 4;  // int32 from the block start
constexpr int kLinkId = 8;       // int32
constexpr int kUsed = 12;        // int8 1
constexpr int kMark = 30;        // int8 1
}  // namespace trex_slot
namespace trex_entry {
constexpr int kType = 32;     // int32, low three bits the entry type (2)
constexpr int kDates = 36;    // uint32 packed dates
constexpr int kValue1 = 40;   // int32
constexpr int kValue2 = 44;   // int32
constexpr int kMinSize = 40;  // bytes a readable entry needs
constexpr int kDated = 2;
}  // namespace trex_entry

constexpr uint32_t kMagic = 0x58455254u;  // marks an opened build

// The build state, carved from the front of the work area; the table's own
// work area follows it.
struct State {
  uint32_t magic;
  int32_t table_size;
  TmqFile* input;
  TmqCdtTable* table;
  int32_t record_count;  // -2: no header read
  int32_t processed;
  int32_t current;       // current unit, 0: none
  int32_t entries;       // entries of the current block
  int32_t slots;         // link slots L of the current block
  int32_t written;       // written-units list length
  int32_t ref_count;
  int32_t refused_years;  // records dropped for a year outside kTmqTrexFirstYear..kTmqTrexLastYear
  uint8_t header[kTmqTrexHeaderSize];
  uint8_t record[kTmqTrexRecordSize];
  alignas(8) uint8_t block[kTmqTrexBlockMax];
  alignas(8) uint8_t fine[kTmqTrexBlockMax];
  int32_t units[kTmqTrexUnitListMax];
  TmqLinkRef refs[kTmqTrexRefMax];
};
static_assert(sizeof(State) <= kTmqTrexStateSize, "the build state must fit its share of the work area");

constexpr int32_t state_bytes() { return (kTmqTrexStateSize + 7) & ~7; }

TmqTrexLinkMap g_map{};

State* state_of(void* work) {
  auto* s = static_cast<State*>(work);
  return s != nullptr && s->magic == kMagic ? s : nullptr;
}

int level_of(int32_t cell, int32_t r[4]) {
  TmqDalWork* w = tmq_dal_current();
  return tmq_dal_get_cell_rect(w ? &w->state : nullptr, cell, &r[0], &r[1], &r[2], &r[3]);
}

int32_t cell_at(int level, int32_t x, int32_t y) {
  TmqDalWork* w = tmq_dal_current();
  return tmq_dal_get_cell_id(w ? &w->state : nullptr, level, x, y, nullptr);
}

// The cell of `level` at the lower-left corner of the cell.
int32_t corner_cell(int32_t cell, int level) {
  int32_t r[4];
  if (level_of(cell, r) < 0) return -1;
  return cell_at(level, r[0], r[1]);
}

int32_t table_work_size() { return tmq_cdt_get_work_size(kTmqTrexCapacity, 20, 8); }

// Link count of a road cell of the kind; -1 when it cannot be fetched.
int32_t network_links(int32_t cell, int32_t kind) {
  TmqDalCell c;
  if (tmq_dal_get_cell_ex(cell, kind, &c) != 0) return -1;
  TmqRoadCell rc;
  int32_t n = tmq_dal_road_cell(&c, &rc) ? rc.link_count : -1;
  tmq_dal_release_cell(&c);
  return n;
}

// Block header for the first entry: id, rectangle, steps, neighbours.
void fill_header(uint8_t* b, int32_t cell, bool neighbours) {
  int32_t r[4] = {};
  int level = level_of(cell, r);
  wr_i32(b + trex_unit::kCell, cell);
  for (int i = 0; i < 4; ++i) wr_i32(b + trex_unit::kRect + 4 * i, r[i]);
  wr_i32(b + trex_unit::kStepX, static_cast<int32_t>((int64_t{r[2]} - r[0]) / 65535));
  wr_i32(b + trex_unit::kStepY, static_cast<int32_t>((int64_t{r[3]} - r[1]) / 65535));
  if (neighbours && level >= 0) {
    const int32_t cx = static_cast<int32_t>((int64_t{r[0]} + r[2]) / 2);
    const int32_t cy = static_cast<int32_t>((int64_t{r[1]} + r[3]) / 2);
    uint8_t* n = b + trex_unit::kNeighbours;
    wr_i32(n, r[3] < INT32_MAX ? cell_at(level, cx, r[3] + 1) : -1);
    wr_i32(n + 4, r[2] < INT32_MAX ? cell_at(level, r[2] + 1, cy) : -1);
    wr_i32(n + 8, r[1] > INT32_MIN ? cell_at(level, cx, r[1] - 1) : -1);
    wr_i32(n + 12, r[0] > INT32_MIN ? cell_at(level, r[0] - 1, cy) : -1);
  }
}

int32_t slot_array_off(int32_t items) { return kItemTable + kSlotSize * (items + 1); }

// Starts an empty block of L link slots with room for L item slots; false
// (no block) when the slot tables alone would not fit.
bool start_block(State* s, int32_t slots) {
  s->entries = 0;
  s->slots = 0;
  if (slots < 0 || int64_t{kItemTable} + kSlotSize * (int64_t{slots} + 1) + 4 * (int64_t{slots} + 1) > kTmqTrexBlockMax)
    return false;
  s->slots = slots;
  uint8_t* b = s->block;
  std::memset(b, 0, static_cast<size_t>(kItemTable));
  wr_i32(b + cell_block::kItemTable, kItemTable);
  wr_i32(b + cell_block::kPoints, slot_array_off(slots));
  wr_i32(b + cell_block::kText, -1);
  wr_i16(b + cell_block::kGroupCount, 1);
  wr_i16(b + cell_block::kItemCount, 0);
  b[cell_block::kLayer] = kTmqTrexLayer;
  b[cell_block::kHasExtended] = 1;
  wr_i16(b + cell_block::kGroupTable, trex_unit::kGroupEntry);
  wr_i32(b + cell_block::kMarker, -1);
  wr_i32(b + trex_unit::kExt76, -1);
  wr_i16(b + trex_unit::kSlotCount, static_cast<int16_t>(std::min<int32_t>(slots, INT16_MAX)));
  wr_i16(b + trex_unit::kExt82, -1);
  wr_i32(b + trex_unit::kExt84, -1);
  wr_i32(b + trex_unit::kGroupEntry, -1);
  wr_i16(b + trex_unit::kGroupCode, 27);
  wr_i16(b + trex_unit::kGroup134, 0);
  const int32_t end = slot_array_off(slots) + 4 * (slots + 1);
  std::memset(b + kItemTable, 0, static_cast<size_t>(end - kItemTable));
  return true;
}

// Room check for entry k (entries placed for an item table of L slots).
int32_t entry_off(const State* s, int32_t k) { return slot_array_off(s->slots) + 4 * (s->slots + 1) + kEntrySize * (k - 1); }

bool has_room(const State* s, int32_t k) {
  return k >= 1 && k <= s->slots && int64_t{entry_off(s, k)} + kEntrySize <= kTmqTrexBlockMax;
}

// Fills slot k and entry k; the link index is set later.
void put_entry(State* s, int32_t k, int32_t link_id, uint32_t dates, int32_t v1, int32_t v2) {
  uint8_t* b = s->block;
  uint8_t* slot = b + kItemTable + kSlotSize * k;
  std::memset(slot, 0, kSlotSize);
  wr_i16(slot + trex_slot::kEntrySize, kEntrySize);
  wr_i32(slot + trex_slot::kEntryOffset, entry_off(s, k));
  wr_i32(slot + trex_slot::kLinkId, link_id);
  slot[trex_slot::kUsed] = 1;
  slot[trex_slot::kMark] = 1;
  uint8_t* e = b + entry_off(s, k);
  std::memcpy(e, slot, kSlotSize);
  wr_i32(e + trex_slot::kEntryOffset, kSlotSize);
  wr_i32(e + trex_entry::kType, trex_entry::kDated);
  wr_u32(e + trex_entry::kDates, dates);
  wr_i32(e + trex_entry::kValue1, v1);
  wr_i32(e + trex_entry::kValue2, v2);
  s->entries = k;
}

void set_link(State* s, int32_t k, int32_t link) {
  uint8_t* b = s->block;
  wr_i32(b + slot_array_off(s->slots) + 4 * link, k);
  wr_i16(b + kItemTable + kSlotSize * k + trex_slot::kLink, static_cast<int16_t>(link));
  wr_i16(b + entry_off(s, k) + trex_slot::kLink, static_cast<int16_t>(link));
}

// Removes the unused item slots (beyond E) and gives the block's length.
int32_t compact(State* s) {
  uint8_t* b = s->block;
  const int32_t E = s->entries, L = s->slots;
  const int32_t from = slot_array_off(L), to = slot_array_off(E);
  const int32_t tail = 4 * (L + 1) + kEntrySize * E;
  std::memmove(b + to, b + from, static_cast<size_t>(tail));
  const int32_t shift = from - to;
  wr_i32(b + cell_block::kPoints, to);
  wr_i16(b + cell_block::kItemCount, static_cast<int16_t>(E));
  wr_i32(b + trex_unit::kGroupCount, E + 1);
  wr_i32(b + trex_unit::kGroupSize, kSlotSize * (E + 1));
  wr_i32(b + trex_unit::kGroupFirst, kItemTable);
  for (int32_t k = 1; k <= E; ++k) {
    uint8_t* slot = b + kItemTable + kSlotSize * k;
    wr_i32(slot + trex_slot::kEntryOffset, rd_i32(slot + trex_slot::kEntryOffset) - shift);
  }
  return to + tail;
}

bool write_row(State* s, int32_t cell, const uint8_t* data, int32_t size) {
  uint8_t key[trex_key::kSize];
  wr_i32(key + trex_key::kCell, cell);
  wr_i32(key + trex_key::kLayer, kTmqTrexLayer);
  if (tmq_cdt_find_or_insert(s->table, key) == nullptr) return false;
  if (tmq_cdt_set_column(s->table, 1, data, size) != size) return false;
  uint8_t z[4];
  wr_i32(z, size);
  return tmq_cdt_set_column(s->table, 2, z, 4) == 4;
}

// Finishes and writes the current unit's block.
void finish_current(State* s) {
  if (s->current != 0 && s->entries > 0) {
    const int32_t len = compact(s);
    if (write_row(s, s->current, s->block, len) && s->written < kTmqTrexUnitListMax) {
      bool listed = false;
      for (int32_t i = 0; i < s->written && !listed; ++i) listed = s->units[i] == s->current;
      if (!listed) s->units[s->written++] = s->current;
    }
  }
  s->entries = 0;
}

bool write_version(State* s) {
  if (tmq_cdt_empty(s->table) != 0) return false;
  uint8_t key[trex_key::kSize];
  wr_i32(key + trex_key::kCell, 0);
  wr_i32(key + trex_key::kLayer, -1);
  char text[32] = {};
  tmq_dal_get_version_text(text);
  if (tmq_cdt_find_or_insert(s->table, key) == nullptr) return false;
  if (tmq_cdt_set_column(s->table, 1, text, 32) != 32) return false;
  uint8_t z[4];
  wr_i32(z, 32);
  tmq_cdt_set_column(s->table, 2, z, 4);
  return tmq_cdt_flush(s->table) == 0;
}

// Dates of an entry: {year, month, day} of start and end.
void unpack(uint32_t d, int32_t out[6]) {
  out[0] = static_cast<int32_t>(d & 127), out[1] = static_cast<int32_t>((d >> 7) & 15),
  out[2] = static_cast<int32_t>((d >> 11) & 31);
  out[3] = static_cast<int32_t>((d >> 16) & 127), out[4] = static_cast<int32_t>((d >> 23) & 15),
  out[5] = static_cast<int32_t>((d >> 27) & 31);
}

int compare_date(const int32_t* a, const int32_t* b) {
  for (int i = 0; i < 3; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

// The entry of a finer link in a finer block loaded into s->fine: its packed
// dates and link id; false when the block holds none.
bool fine_entry(const uint8_t* b, int32_t size, int32_t link, uint32_t* dates, int32_t* link_id) {
  if (size < kItemTable || link < 1) return false;
  const int32_t items = rd_i16(b + cell_block::kItemCount), slots = rd_i16(b + trex_unit::kSlotCount);
  const int32_t arr = rd_i32(b + cell_block::kPoints);
  if (items < 0 || slots < 0 || link > slots || arr < kItemTable || int64_t{arr} + 4 * (int64_t{slots} + 1) > size) return false;
  const int32_t k = rd_i32(b + arr + 4 * link);
  if (k < 1 || k > items || int64_t{kItemTable} + kSlotSize * (int64_t{k} + 1) > size) return false;
  const uint8_t* slot = b + kItemTable + kSlotSize * k;
  const int32_t esize = rd_i16(slot + trex_slot::kEntrySize), eoff = rd_i32(slot + trex_slot::kEntryOffset);
  if (esize <= 0 || slot[trex_slot::kUsed] != 1 || esize < trex_entry::kMinSize || eoff < 0 ||
      int64_t{eoff} + esize > size)
    return false;
  const uint8_t* e = b + eoff;
  if ((rd_i32(e + trex_entry::kType) & 7) != trex_entry::kDated) return false;
  *dates = rd_u32(e + trex_entry::kDates);
  *link_id = rd_i32(slot + trex_slot::kLinkId);
  return true;
}

// Loads row {cell, 42} into s->fine: its length, or 0 when missing or inconsistent.
int32_t load_fine(State* s, int32_t cell) {
  uint8_t key[trex_key::kSize];
  wr_i32(key + trex_key::kCell, cell);
  wr_i32(key + trex_key::kLayer, kTmqTrexLayer);
  if (tmq_cdt_find_key(s->table, key) == nullptr) return 0;
  const int32_t size = tmq_cdt_get_column_size(s->table, 1);
  uint8_t z[4] = {};
  if (tmq_cdt_get_column(s->table, 2, z, 4) != 4 || rd_i32(z) != size) return 0;
  if (size < 1 || size > kTmqTrexBlockMax) return 0;
  return tmq_cdt_get_column(s->table, 1, s->fine, size) == size ? size : 0;
}

// Takes up the unit's row written earlier in this build (its records were not
// contiguous in the input): its entries become entries 1..E of the new block,
// with their link slots, so the row grows instead of being replaced.
void resume_unit(State* s, int32_t unit) {
  const int32_t size = load_fine(s, unit);
  if (size < kItemTable) return;
  const uint8_t* b = s->fine;
  const int32_t items = rd_i16(b + cell_block::kItemCount);
  for (int32_t k = 1; k <= items; ++k) {
    if (int64_t{kItemTable} + kSlotSize * (int64_t{k} + 1) > size || !has_room(s, k)) return;
    const uint8_t* slot = b + kItemTable + kSlotSize * k;
    const int32_t eoff = rd_i32(slot + trex_slot::kEntryOffset);
    if (eoff < 0 || int64_t{eoff} + kEntrySize > size) return;
    const uint8_t* e = b + eoff;
    if (k == 1) fill_header(s->block, unit, true);
    put_entry(s, k, rd_i32(slot + trex_slot::kLinkId), rd_u32(e + trex_entry::kDates), rd_i32(e + trex_entry::kValue1),
              rd_i32(e + trex_entry::kValue2));
    const int32_t link = rd_i16(slot + trex_slot::kLink);
    if (link >= 1 && link <= s->slots) set_link(s, k, link);
  }
  // Every link slot that named one of the entries keeps it.
  const int32_t stored_slots = rd_i16(b + trex_unit::kSlotCount), arr = rd_i32(b + cell_block::kPoints);
  uint8_t* own = s->block + slot_array_off(s->slots);
  for (int32_t i = 1; i <= stored_slots && i <= s->slots; ++i) {
    if (arr < kItemTable || int64_t{arr} + 4 * (int64_t{i} + 1) > size) break;
    const int32_t k = rd_i32(b + arr + 4 * i);
    if (k >= 1 && k <= s->entries) wr_i32(own + 4 * i, k);
  }
}

bool year_in_range(int32_t y) { return y >= kTmqTrexFirstYear && y <= kTmqTrexLastYear; }

int32_t mapped_link_count(int32_t cell) {
  if (g_map.link_count != nullptr) return g_map.link_count(cell);
  return tmq_dal_mapped_link_count(cell);
}

// The finer links of a coarse link: the installed mapping, else the kind-24 cell's.
int item_list(int32_t cell, int32_t link, int32_t* count, TmqLinkRef* refs) {
  if (g_map.item_list != nullptr) return g_map.item_list(cell, link, count, refs);
  return tmq_dal_parse_item_list(cell, link, count, refs);
}

void sorted_unique(int32_t* v, int32_t* n) {
  std::sort(v, v + *n);
  *n = static_cast<int32_t>(std::unique(v, v + *n) - v);
}

}  // namespace

void tmq_dal_trex_set_link_map(const TmqTrexLinkMap* map) { g_map = map ? *map : TmqTrexLinkMap{}; }

uint32_t tmq_dal_trex_pack_dates(int32_t y0, int32_t m0, int32_t d0, int32_t y1, int32_t m1, int32_t d1) {
  auto y = [](int32_t v) { return (static_cast<uint32_t>(v) + 48u) & 127u; };
  return y(y0) | (static_cast<uint32_t>(m0) & 15u) << 7 | (static_cast<uint32_t>(d0) & 31u) << 11 | y(y1) << 16 |
         (static_cast<uint32_t>(m1) & 15u) << 23 | (static_cast<uint32_t>(d1) & 31u) << 27;
}

int32_t tmq_dal_trex_work_size() { return state_bytes() + table_work_size(); }

int tmq_dal_trex_open_table(const char* folder, const char* set_name, void* area, int32_t size) {
  std::string path = std::string(folder ? folder : "") + (set_name ? set_name : "") + "DEVEVADE";
  if (area == nullptr) return kTmqCdtBadArgument;
  if (size < table_work_size()) return kTmqCdtBadArgument;
  const std::string cdx = path + ".CDX", cdt = path + ".CDT";
  if (tmq_file_exists(cdx.c_str()) || tmq_file_exists(cdt.c_str())) {
    if (tmq_cdt_exists(path.c_str()) >= 0 && tmq_cdt_open_rw(path.c_str(), area, size) == 0) return 0;
    // An unreadable table is kept aside before a fresh one replaces it.
    plat::set_aside_corrupt_file(cdx.c_str());
    plat::set_aside_corrupt_file(cdt.c_str());
  }
  const std::string name = std::string(set_name ? set_name : "") + "DEVEVADE";
  return tmq_dal_create_unit_block_table(folder, name.c_str(), kTmqTrexCapacity, area, size);
}

int tmq_dal_trex_open(void* work, int32_t size, const char* input_path) {
  if (work == nullptr || size < tmq_dal_trex_work_size() || input_path == nullptr) return 0;
  std::memset(work, 0, static_cast<size_t>(size));
  auto* s = static_cast<State*>(work);
  s->record_count = -2;
  s->input = tmq_file_open(input_path, "rb");
  if (s->input == nullptr) return 0;
  if (tmq_file_read_at(s->input, 0, s->header, kTmqTrexHeaderSize) == kTmqTrexHeaderSize)
    s->record_count = std::max<int32_t>(0, rd_i32(s->header + kInputRecordCount));
  TmqDalWork* w = tmq_dal_current();
  if (w != nullptr) tmq_dal_open_data_set(w);
  const char* folder = w == nullptr ? nullptr
                       : w->state.multi_set && w->paths.set_folder[0] ? w->paths.set_folder[0]
                                                                       : w->paths.root;
  std::string dir = std::string(folder ? folder : "") + (w ? w->paths.separator : "/");
  void* table_area = static_cast<uint8_t*>(work) + state_bytes();
  const int32_t tsize = size - state_bytes();
  if (w == nullptr || tmq_dal_trex_open_table(dir.c_str(), "", table_area, tsize) != 0) {
    tmq_file_close(s->input);
    std::memset(work, 0, sizeof(State));
    return 0;
  }
  s->table = tmq_cdt_handle(table_area);
  s->table_size = tsize;
  s->magic = kMagic;
  return 1;
}

int tmq_dal_trex_close(void* work) {
  State* s = state_of(work);
  if (s == nullptr) return 0;
  if (s->input != nullptr) tmq_file_close(s->input);
  if (s->table != nullptr) {
    tmq_cdt_flush(s->table);
    tmq_cdt_close(s->table);
  }
  s->input = nullptr, s->table = nullptr, s->magic = 0;
  return 1;
}

int32_t tmq_dal_trex_refused_years(void* work) {
  State* s = state_of(work);
  return s == nullptr ? -1 : s->refused_years;
}

int32_t tmq_dal_trex_count(void* work) {
  State* s = state_of(work);
  if (s == nullptr) return -1;
  return s->record_count;
}

int32_t tmq_dal_trex_collect(void* work, int32_t* unit_out) {
  State* s = state_of(work);
  if (s == nullptr || s->record_count < 0 || s->processed >= s->record_count) return -1;
  const int64_t at = kTmqTrexHeaderSize + int64_t{kTmqTrexRecordSize} * s->processed;
  if (tmq_file_read_at(s->input, at, s->record, kTmqTrexRecordSize) != kTmqTrexRecordSize) {
    // A truncated file: the records read so far are kept.
    s->processed = s->record_count;
    finish_current(s);
    tmq_cdt_flush(s->table);
    return -1;
  }
  const uint8_t* r = s->record;
  int32_t unit = rd_i32(r + trex_input::kUnit);
  int32_t rect[4];
  int level = level_of(unit, rect);
  int flag = 1;
  if (level == 1 && tmq_dal_cell_has_data(unit, &flag) == 0 && flag == 0) {
    unit = corner_cell(unit, 2);
    level = 2;
  }
  if (unit_out != nullptr) *unit_out = unit;
  if (s->current != 0 && s->current != unit) finish_current(s);
  if (s->processed == 0 && !write_version(s)) {
    s->processed = s->record_count;
    return -1;
  }
  if (s->current != unit || s->entries == 0) {
    s->current = unit;
    int32_t n = network_links(unit, 6);
    if (n < 0 && level == 1) n = network_links(corner_cell(unit, 2), 6);
    else if (n < 0 && level == 2) n = network_links(unit, 4);
    s->slots = 0;
    // Units without a network cell drop their records.
    if (n >= 0 && start_block(s, std::max<int32_t>(n > 0 && n < 128 ? 16 * n : n, 1024))) resume_unit(s, unit);
  }
  const int32_t before = s->entries;
  using namespace trex_input;
  const int32_t y0 = rd_i16(r + kStartYear), y1 = rd_i16(r + kEndYear);
  const bool dated = year_in_range(y0) && year_in_range(y1);
  if (!dated) ++s->refused_years;
  if (s->slots > 0 && dated) {
    const int32_t k = s->entries + 1;
    if (has_room(s, k)) {
      if (k == 1) fill_header(s->block, unit, true);
      const uint32_t dates =
          tmq_dal_trex_pack_dates(y0, static_cast<int8_t>(r[kStartMonth]), static_cast<int8_t>(r[kStartDay]), y1,
                                  static_cast<int8_t>(r[kEndMonth]), static_cast<int8_t>(r[kEndDay]));
      const int32_t link_id = rd_i32(r + kLinkId);
      put_entry(s, k, link_id, dates, rd_i32(r + kValue1), rd_i32(r + kValue2));
      TmqDalCell c;
      if (tmq_dal_get_cell_ex(unit, 6, &c) == 0) {
        TmqRoadCell rc;
        if (tmq_dal_road_cell(&c, &rc)) {
          const int32_t links = std::min(rc.link_count, s->slots);
          uint8_t* arr = s->block + slot_array_off(s->slots);
          for (int32_t i = 1; i <= links; ++i) {
            const uint8_t* rec = tmq_dal_road_record(&rc, i);
            if (rec != nullptr && road_rec::link_id(rec) == link_id && rd_i32(arr + 4 * i) == 0) set_link(s, k, i);
          }
        }
        tmq_dal_release_cell(&c);
      }
    }
  }
  ++s->processed;
  if (s->processed >= s->record_count) {
    finish_current(s);
    tmq_cdt_flush(s->table);
  }
  return before;
}

int32_t tmq_dal_trex_list_units(void* work, int32_t capacity, int32_t* list) {
  State* s = state_of(work);
  if (s == nullptr) return 0;
  if (list == nullptr) return 3 * s->written;
  // The four lists live in the finer-block buffer, unused outside pass 2.
  static_assert(4 * kTmqTrexUnitListMax * sizeof(int32_t) <= sizeof(State::fine));
  auto* a = reinterpret_cast<int32_t*>(s->fine);
  int32_t *aside = a + kTmqTrexUnitListMax, *c = aside + kTmqTrexUnitListMax, *d = c + kTmqTrexUnitListMax;
  int32_t na = 0, nb = 0, nc = 0, nd = 0;
  for (int32_t i = 0; i < s->written; ++i) {
    int32_t r[4];
    const int level = level_of(s->units[i], r);
    if (level == 1) a[na++] = corner_cell(s->units[i], 2);
    else if (level == 2) aside[nb++] = s->units[i];
  }
  sorted_unique(a, &na);
  for (int32_t i = 0; i < nb; ++i) c[nc++] = corner_cell(aside[i], 4);
  for (int32_t i = 0; i < na; ++i) c[nc++] = corner_cell(a[i], 4);
  sorted_unique(c, &nc);
  for (int32_t i = 0; i < nc; ++i) d[nd++] = corner_cell(c[i], 5);
  sorted_unique(d, &nd);
  int32_t n = 0;
  for (int32_t* part : {a, c, d}) {
    const int32_t m = part == a ? na : part == c ? nc : nd;
    for (int32_t i = 0; i < m && n < capacity; ++i)
      if (part[i] > 0) list[n++] = part[i];
  }
  return n;
}

int32_t tmq_dal_trex_build_unit(void* work, int32_t cell) {
  State* s = state_of(work);
  if (s == nullptr) return -1;
  const int32_t m = mapped_link_count(cell);
  if (m < 0) return -1;
  if (!start_block(s, m)) return 1;
  for (int32_t i = 1; i <= m; ++i) {
    int32_t count = kTmqTrexRefMax;
    if (item_list(cell, i, &count, s->refs) <= 0) continue;
    count = std::clamp<int32_t>(count, 0, kTmqTrexRefMax);
    bool found = false;
    int32_t acc[6] = {}, link_id = 0;
    for (int32_t j = 0; j < count; ++j) {
      const int32_t fine_link = tmq_link_ref_link(s->refs[j]);
      const int32_t size = load_fine(s, s->refs[j].cell_id);
      uint32_t dates = 0;
      int32_t id = 0;
      if (size == 0 || !fine_entry(s->fine, size, fine_link, &dates, &id)) continue;
      int32_t d[6];
      unpack(dates, d);
      if (!found) {
        std::copy(d, d + 6, acc), link_id = id, found = true;
        continue;
      }
      if (compare_date(d, acc) < 0) std::copy(d, d + 3, acc);
      if (compare_date(d + 3, acc + 3) > 0) std::copy(d + 3, d + 6, acc + 3);
    }
    if (!found) continue;
    const int32_t k = s->entries + 1;
    if (!has_room(s, k)) break;
    if (k == 1) fill_header(s->block, cell, false);
    const uint32_t packed = static_cast<uint32_t>(acc[0]) | static_cast<uint32_t>(acc[1]) << 7 |
                            static_cast<uint32_t>(acc[2]) << 11 | static_cast<uint32_t>(acc[3]) << 16 |
                            static_cast<uint32_t>(acc[4]) << 23 | static_cast<uint32_t>(acc[5]) << 27;
    put_entry(s, k, link_id, packed, 0, 0);
    set_link(s, k, i);
  }
  const int32_t entries = s->entries;
  write_row(s, cell, s->block, compact(s));
  tmq_cdt_flush(s->table);
  return entries + 1;
}
