/*
 * Finds and reads map units spread over many table files, one file per district order and table
 * letter. NVCELL tells which districts a cell belongs to, NVRANGE ties district ids to orders, and
 * the order and layer then name the unit table to open. One caller-supplied area holds the hash
 * from id to order, both tables, a cache of cell districts and a fixed set of slots for open unit
 * tables. tmq_nv_init must lay out that area before any lookup, and tmq_nv_close closes the tables
 * in it. Lookups change the shared cache, slots and table cursors, even when they only read units.
 */
#include "dal/table_store/update_tables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "util/byte_io.h"
#include "dal/table_store/row_layout.h"

// ---- hash ----

int32_t tmq_hash_bucket_count(int32_t k) {
  // Each pair is an exclusive upper limit for k and the bucket count used below it: 19 gives 19
  // buckets, 20 gives 47 and 5000 gives 10007. The count may be a little below k, as 47 is for 49,
  // and the overflow entries take up the rest.
  static const int32_t limits[][2] = {{20, 19},       {50, 47},       {100, 97},        {200, 199},
                                      {500, 499},     {1000, 997},    {2000, 1999},     {3000, 2999},
                                      {5000, 4999},   {10000, 10007}, {15000, 15013},   {20000, 20011},
                                      {30000, 30011}, {50000, 50023}, {100000, 100003}, {500000, 500009},
                                      {1000000, 999983}};
  for (const auto& l : limits)
    if (k < l[0]) return l[1];
  return 1999993;
}

int32_t tmq_hash_overflow_count(int32_t k) {
  if (k <= 128) return 128;
  if (k < 8192) return 3072;
  if (k < 131072) return 32768;
  // A quarter of k, rounded up to a multiple of 128: 200000 gives 50000 and then 50048.
  return (k / 4 + 127) / 128 * 128;
}

int32_t tmq_hash_get_size(int32_t k) {
  if (k <= 0) return -1;
  // Each entry takes 20 bytes after a 24-byte head. For 5000 that is (10007 + 3072) * 20 + 24 =
  // 261604. The sum is made in 64 bits so that a size above INT32_MAX becomes -1.
  int64_t size = (static_cast<int64_t>(tmq_hash_bucket_count(k)) + tmq_hash_overflow_count(k)) * 20 + 24;
  return size > INT32_MAX ? -1 : static_cast<int32_t>(size);
}

namespace {

TmqIntHashEntry* hash_entries(const TmqIntHash* h) {
  return reinterpret_cast<TmqIntHashEntry*>(reinterpret_cast<uint8_t*>(const_cast<TmqIntHash*>(h)) + h->entries_offset);
}

}  // namespace

TmqIntHash* tmq_hash_init(void* area, int32_t size, int32_t k) {
  if (area == nullptr || k <= 0 || reinterpret_cast<uintptr_t>(area) % 4 != 0) return nullptr;
  int32_t buckets = tmq_hash_bucket_count(k);
  // The entry count follows from the area and not from k, so extra bytes become extra overflow
  // entries. At least the buckets must fit.
  int32_t total = (size - 24) / 20;
  if (size < 24 || total < buckets) return nullptr;
  std::memset(area, 0, static_cast<size_t>(size));
  auto* h = static_cast<TmqIntHash*>(area);
  h->area_size = size;
  h->entries_offset = 24;
  h->total = total;
  h->buckets = buckets;
  h->next_free = buckets;
  h->overflow_left = total - buckets;
  TmqIntHashEntry* e = hash_entries(h);
  // Entry 0 is a real entry, so the zeros left by the clearing would link each chain to it; -1
  // marks the end.
  for (int32_t i = 0; i < total; ++i) e[i].next = -1;
  return h;
}

// Stores or replaces the value of a key. Entries with the same remainder form a chain that starts
// in the bucket and goes on in the overflow part. Returns 0 for a negative key, which would give a
// negative index, and when a new key finds no entry left.
int tmq_hash_put(TmqIntHash* h, int32_t key, int32_t value) {
  if (h == nullptr || key < 0) return 0;
  TmqIntHashEntry* e = hash_entries(h);
  int32_t b = key % h->buckets;
  if (!e[b].in_use) {
    e[b] = TmqIntHashEntry{key, value, -1, 1, 0, b};
    return 1;
  }
  int32_t i = b, last = b;
  // The whole chain is searched for the key before a free entry is reused; otherwise a key further
  // along would get a second entry. The step count ends the loop even if the links form a ring.
  for (int32_t steps = 0; i >= 0 && i < h->total && steps <= h->total; ++steps) {
    if (e[i].key == key && e[i].in_use && !e[i].removed) {
      e[i].value = value;  // an existing key keeps one entry with the new value
      return 1;
    }
    last = i;
    i = e[i].next;
  }
  // Reuse a removed or unused entry of the chain before growing it.
  i = b;
  for (int32_t steps = 0; i >= 0 && i < h->total && steps <= h->total; ++steps) {
    if (e[i].removed || !e[i].in_use) {
      e[i].key = key;
      e[i].value = value;
      e[i].in_use = 1;
      e[i].removed = 0;
      return 1;
    }
    i = e[i].next;
  }
  if (h->overflow_left <= 0 || h->next_free >= h->total) return 0;
  // With 10007 buckets, keys 3 and 10010 share bucket 3; the second key takes entry 10007, the
  // first overflow entry, and entry 3 links to it.
  int32_t n = h->next_free++;
  --h->overflow_left;
  e[n] = TmqIntHashEntry{key, value, -1, 1, 0, b};
  e[last].next = n;
  return 1;
}

// Sets the value to 0 when the key is absent. As 0 is also a possible stored value, callers must
// go by the return value.
int tmq_hash_get(const TmqIntHash* h, int32_t key, int32_t* value) {
  if (value) *value = 0;
  if (h == nullptr || key < 0) return 0;
  const TmqIntHashEntry* e = hash_entries(h);
  int32_t i = key % h->buckets;
  for (int32_t steps = 0; i >= 0 && i < h->total && e[i].in_use && steps <= h->total; ++steps) {
    if (e[i].key == key && !e[i].removed) {
      if (value) *value = e[i].value;
      return 1;
    }
    i = e[i].next;
  }
  return 0;
}

// ---- work sizes ----

int32_t tmq_nv_cell_table_size() { return tmq_cdt_get_work_size(1000000, 52, 8); }
int32_t tmq_nv_district_table_size() { return tmq_cdt_get_work_size(5000, 100, 4); }

namespace {

// A unit table whose header asks for more work space than this leaves after the reserved bytes
// cannot be opened in a slot.
int32_t slot_size() { return tmq_cdt_get_work_size(1000000, 64, 8) + kTmqUnitTableReserved; }

TmqCdtColumn col(uint8_t type, int16_t width, const char* name) {
  TmqCdtColumn c;
  c.type = type;
  c.width = width;
  // A name of 20 or more characters fills the field without a closing zero, so the field must not
  // be read as a plain C string.
  std::memcpy(c.name, name, std::min(std::strlen(name), sizeof c.name));  // longer names are stored cut
  return c;
}

// Opens the table when it exists and fits; creates it empty when it does not exist.
TmqCdtTable* open_or_create(TmqNvRange* s, const char* name, uint8_t* area, int32_t room, int32_t capacity,
                            int32_t row, int32_t key_len, const TmqCdtColumn* cols, int ncols) {
  char path[300];
  std::snprintf(path, sizeof path, "%s%c%s", s->folder, s->separator, name);
  if (s->folder[0] == 0) std::snprintf(path, sizeof path, "%s", name);
  int32_t work = tmq_cdt_exists(path);
  if (work >= 0) {  // a table that is there is never created over, even when damaged
    // A damaged header reports 0, which passes this test and lets tmq_cdt_open_rw decide.
    if (work > room) return nullptr;
    return tmq_cdt_open_rw(path, area, room) == 0 ? tmq_cdt_handle(area) : nullptr;
  }
  TmqCdtCreateParams p;
  p.capacity = capacity;
  p.row_size = row;
  if (s->folder[0] != 0) std::snprintf(p.folder, sizeof p.folder, "%s%c", s->folder, s->separator);
  std::snprintf(p.name, sizeof p.name, "%s", name);
  p.column_count = static_cast<int16_t>(ncols);
  p.key_length = key_len;
  p.overwrite = 1;
  p.compare_mode = 1;
  p.columns = cols;
  return tmq_cdt_create_named(&p, area, room) == 0 ? tmq_cdt_handle(area) : nullptr;
}

void cache_clear(TmqNvRange* s) {
  // A start of -1 marks an entry as free. The entries index into the shared id list, so both have
  // to be emptied together.
  for (auto& c : s->cache) c = {0, -1, 0};
  s->ids_used = 0;
}

}  // namespace

int32_t tmq_nv_get_work_size() {
  // The same parts that tmq_nv_init carves from the area; a part added there must be added here,
  // or the last slots no longer fit.
  return tmq_nv_cell_table_size() + kTmqNvSlots * slot_size() + tmq_nv_district_table_size() + tmq_hash_get_size(5000) +
         kTmqNvFixedSize;
}

// Lays out the area and opens the two base tables, creating them when they do not exist. Returns 0
// for bad arguments or too small an area. A base table that fails to open only leaves its pointer
// null, which the lookups test, and the result is still 1.
int tmq_nv_init(void* area, int32_t size, const char* folder, int read_only) {
  if (area == nullptr || folder == nullptr || reinterpret_cast<uintptr_t>(area) % 8 != 0) return 0;
  if (size < 605 || std::strlen(folder) > 256) return 0;
  std::memset(area, 0, static_cast<size_t>(size));
  auto* s = new (area) TmqNvRange();
  s->area_size = size;
  std::strcpy(s->folder, folder);
  s->separator = '/';
  for (const char* c = folder; *c; ++c)
    if (*c == '/' || *c == '\\') s->separator = *c;
  // Without a trailing separator in the folder text the separator goes between.
  size_t fl = std::strlen(s->folder);
  // Paths are built as folder, separator, name, so a separator at the end of the folder would be
  // doubled. "maps/" is kept as "maps" with '/' beside it.
  if (fl > 0 && (s->folder[fl - 1] == '/' || s->folder[fl - 1] == '\\')) s->folder[fl - 1] = 0;
  uint8_t* base = static_cast<uint8_t*>(area);
  // The running offset is 64 bits wide, so adding the next part cannot wrap before it is compared
  // with the size.
  int64_t at = kTmqNvFixedSize;
  int32_t hsize = tmq_hash_get_size(5000);
  if (at + hsize > size) return 0;
  s->hash = tmq_hash_init(base + at, hsize, 5000);
  at += hsize;
  cache_clear(s);
  int32_t rsize = tmq_nv_district_table_size(), csize = tmq_nv_cell_table_size();
  if (at + rsize > size) return 0;
  uint8_t* range_area = base + at;
  at += rsize;
  if (at + csize > size) return 0;
  uint8_t* cell_area = base + at;
  at += csize;
  for (auto& slot : s->slots) {
    if (at + slot_size() > size) return 0;
    // A letter of 0 marks the slot as free; its record memory is set here once and reused for each
    // table the slot later holds.
    slot = TmqNvSlot{0, 0, 0, slot_size(), base + at, 0};
    at += slot_size();
  }
  // The widths add up to the row size of 100 given to open_or_create below, with the id as the
  // 4-byte key.
  const TmqCdtColumn range_cols[] = {col(0, 4, "DistrictID(4 bytes key)"), col(0, 4, "DistrictOrder"),
                                     col(1, 32, "Name"), col(1, 32, "LastVersion"), col(0, 4, "NumPoints"),
                                     col(0, 4, "InstallState"), col(0, 4, "NumHistoryVersions"), col(6, 8, "Points"),
                                     col(5, 8, "History")};
  const TmqCdtColumn cell_cols[] = {col(9, 8, "Key(8 bytes)"), col(0, 4, "IsRegionBoundary"), col(0, 4, "InstallState"),
                                    col(1, 32, "LastVersion"), col(0, 4, "TimeStamp")};
  s->range = open_or_create(s, "NVRANGE", range_area, rsize, 5000, 100, 4, range_cols, 9);
  s->cells = open_or_create(s, "NVCELL", cell_area, csize, 1000000, 52, 8, cell_cols, 5);
  s->read_only = read_only ? 1 : 0;
  if (s->range != nullptr && tmq_cdt_rewind(s->range) == 0) {
    for (uint8_t* r = tmq_cdt_next_row(s->range); r != nullptr; r = tmq_cdt_next_row(s->range)) {
      int32_t id = district_row::id(r), order = district_row::order(r);
      // Loads the id-to-order hash, which is sized for 5000 districts. Rows with other orders are
      // left out, and tmq_nv_get_district_order can still find them in the table itself.
      if (order >= 0 && order <= 4999) tmq_hash_put(s->hash, id, order);
    }
  }
  return 1;
}

int tmq_nv_load(TmqNvRange*) { return 0; }

void tmq_nv_close(TmqNvRange* s) {
  if (s == nullptr) return;
  for (auto& slot : s->slots) {
    // Only slots with a letter hold an open table.
    if (slot.letter != 0) tmq_unit_table_close(slot.record);
    slot.letter = 0;
  }
  if (s->range) tmq_cdt_close(s->range);
  if (s->cells) tmq_cdt_close(s->cells);
  // Null pointers keep a second call from closing the tables again. The area itself stays with the
  // caller.
  s->range = s->cells = nullptr;
}

// Walks NVRANGE from the start, as the table is keyed by id and not by order, so the cost grows
// with the number of districts. It moves that table's cursor and must not be called during another
// walk of it. Returns -1 when no row matches.
int32_t tmq_nv_get_district_id(TmqNvRange* s, int32_t order) {
  if (s == nullptr || s->range == nullptr || tmq_cdt_rewind(s->range) != 0) return -1;
  for (uint8_t* r = tmq_cdt_next_row(s->range); r != nullptr; r = tmq_cdt_next_row(s->range)) {
    int32_t o = district_row::order(r);
    if (o >= 0 && o <= 4999 && o == order) return district_row::id(r);
  }
  return -1;
}

int32_t tmq_nv_get_district_order(TmqNvRange* s, int32_t district_id) {
  if (s == nullptr) return -1;
  int32_t order;
  // The hash answers first; NVRANGE is searched only for ids it does not hold.
  if (tmq_hash_get(s->hash, district_id, &order)) return order;
  if (s->range != nullptr) {
    uint8_t key[4];
    wr_i32(key, district_id);
    if (tmq_cdt_find_key(s->range, key) != nullptr) {
      uint8_t v[4];
      if (tmq_cdt_get_column(s->range, 1, v, 4) == 4) return rd_i32(v);
    }
  }
  return -1;
}

// Returns how many districts the cell has in the cache, which may be more than were copied, so
// callers must limit the count to their own capacity. A null out only asks for the count.
int tmq_nv_get_cell_districts(TmqNvRange* s, int32_t cell, int32_t* out, int capacity) {
  if (s == nullptr) return 0;
  int found = -1;
  for (int i = 0; i < kTmqNvCacheEntries; ++i)
    if (s->cache[i].start >= 0 && s->cache[i].cell_id == cell) found = i;
  if (found < 0) {
    if (s->cells == nullptr) return 0;
    // The cell id is the first half of the 8-byte key, so a 4-byte prefix search yields the cell's
    // rows, and the order is read from each.
    uint8_t key[8] = {};
    wr_i32(key, cell);
    // Collect the orders first: the district lookups walk another table.
    int32_t orders[kTmqNvCacheIds];
    int n = 0;
    for (uint8_t* r = tmq_cdt_find_prefix(s->cells, key, 4); r != nullptr; r = tmq_cdt_next_prefix(s->cells))
      if (n < kTmqNvCacheIds) orders[n++] = district_row::order(r);
    // An empty answer is not cached, so a cell without districts is searched for again each time.
    if (n == 0) return 0;
    int slot = -1;
    for (int i = 0; i < kTmqNvCacheEntries && slot < 0; ++i)
      if (s->cache[i].start < 0) slot = i;
    if (kTmqNvCacheIds - s->ids_used < 3 || slot < 0) {
      // Entries are not dropped singly: when the slots run out or fewer than 3 ids are free, the
      // whole cache starts afresh.
      cache_clear(s);
      slot = 0;
    }
    s->cache[slot] = {cell, s->ids_used, 0};
    for (int i = 0; i < n && s->ids_used < kTmqNvCacheIds; ++i) {
      // An order without a district is stored as -1 and still counts; tmq_nv_find_unit skips ids
      // that have no order.
      s->ids[s->ids_used++] = tmq_nv_get_district_id(s, orders[i]);
      ++s->cache[slot].count;
    }
    found = slot;
  }
  int count = s->cache[found].count;
  for (int i = 0; i < count && i < capacity && out != nullptr; ++i) out[i] = s->ids[s->cache[found].start + i];
  return count;
}

// Packs cell, order, table number and layer into the 8-byte key. The order keeps 16 bits and the
// layer 8 signed bits, so layers outside -128 to 127 do not survive tmq_nv_split_unit_key.
int tmq_nv_make_unit_key(int32_t cell_id, int32_t order, int32_t layer, uint8_t key[8]) {
  namespace k = district_unit_key;
  wr_i32(key + k::kCell, cell_id);
  wr_i16(key + k::kOrder, static_cast<int16_t>(order));
  // Layers 62 to 65 have a table number of their own and the rest share 61: layer 63 gives 63,
  // layer 5 gives 61.
  key[k::kTable] = (layer >= 62 && layer <= 65) ? static_cast<uint8_t>(layer) : 61;
  key[k::kLayer] = static_cast<uint8_t>(static_cast<int8_t>(layer));
  return 1;
}

int tmq_nv_split_unit_key(const uint8_t key[8], int32_t* cell_id, int32_t* order, int32_t* layer) {
  namespace k = district_unit_key;
  // A table number outside 61 to 65 marks a key not made by tmq_nv_make_unit_key. The outputs are
  // then -1 while the return value stays 1, so callers test the outputs.
  bool ok = key[k::kTable] >= 61 && key[k::kTable] <= 65;
  if (cell_id) *cell_id = ok ? rd_i32(key + k::kCell) : -1;
  if (order) *order = ok ? rd_i16(key + k::kOrder) : -1;
  if (layer) *layer = ok ? static_cast<int8_t>(key[k::kLayer]) : -1;
  return 1;
}

char tmq_nv_table_letter(int32_t layer) {
  switch (layer) {
    case 62: return 'B';
    case 63: return 'G';
    case 64: return 'P';
    case 65: return 'T';
    default: return 'A';
  }
}

// Returns the slot that holds the district's table for this letter, opening the file if needed, or
// -1. The index stays good only until a later call gives the slot to another table.
int tmq_nv_get_unit_table(TmqNvRange* s, int32_t district_id, char letter) {
  if (s == nullptr) return -1;
  ++s->counter;
  if (letter == 0 || district_id == -1) return -1;
  for (int i = 0; i < kTmqNvSlots; ++i) {
    if (s->slots[i].letter == letter && s->slots[i].district_id == district_id) {
      // The stamp records the latest use, and the counter rises with each call, so the smallest
      // stamp belongs to the slot unused for longest.
      s->slots[i].stamp = s->counter;
      return i;
    }
  }
  int32_t order = district_id < 1 ? 0 : tmq_nv_get_district_order(s, district_id);
  if (order < 0) return -1;
  char name[32], path[300];
  // Letter 'B' and order 12 give "NVB_12".
  std::snprintf(name, sizeof name, "NV%c_%d", letter, order);
  if (std::strlen(s->folder) + 1 + std::strlen(name) < 256 && s->folder[0] != 0)
    std::snprintf(path, sizeof path, "%s%c%s", s->folder, s->separator, name);
  else
    std::snprintf(path, sizeof path, "%s", name);
  int slot = -1;
  for (int i = 0; i < kTmqNvSlots && slot < 0; ++i)
    if (s->slots[i].letter == 0) slot = i;
  if (slot < 0) {
    slot = 0;
    for (int i = 1; i < kTmqNvSlots; ++i)
      if (s->slots[i].stamp < s->slots[slot].stamp) slot = i;
    // All slots are taken, so the one unused for longest is closed. Its letter is cleared before
    // the open below, so a failed open leaves a free slot and not one that claims a closed table.
    tmq_unit_table_close(s->slots[slot].record);
    s->slots[slot].letter = 0;
  }
  if (tmq_unit_table_open_ro(path, s->slots[slot].record, s->slots[slot].record_size) != 0) return -1;
  s->slots[slot].district_id = district_id;
  s->slots[slot].stamp = s->counter;
  // Set only after the open succeeded, since the letter is what marks the slot as taken. A failed
  // open is not remembered and is tried again on the next call.
  s->slots[slot].letter = letter;
  s->slots[slot].order = order;
  return slot;
}

namespace {

int slot_for_key(TmqNvRange* s, const uint8_t key[8]) {
  int32_t cell, order, layer;
  tmq_nv_split_unit_key(key, &cell, &order, &layer);
  if (order < 0) return -1;
  // The key carries an order while slots are matched by district id, so the order is turned into
  // an id first; tmq_nv_get_unit_table turns it back for the file name.
  int32_t district = tmq_nv_get_district_id(s, order);
  if (district == -1) return -1;
  return tmq_nv_get_unit_table(s, district, tmq_nv_table_letter(layer));
}

}  // namespace

int32_t tmq_nv_get_unit_size(TmqNvRange* s, const uint8_t key[8]) {
  if (s == nullptr || key == nullptr) return 0;
  int slot = slot_for_key(s, key);
  if (slot < 0) return 0;
  return tmq_unit_table_get_size(s->slots[slot].record, key);
}

int32_t tmq_nv_read_unit(TmqNvRange* s, const uint8_t key[8], void* buffer, int32_t size) {
  if (s == nullptr || key == nullptr) return 0;
  int slot = slot_for_key(s, key);
  if (slot < 0) return 0;
  // The length is fetched first because the return value is the stored length, not the number of
  // bytes copied; a caller compares it with its buffer size.
  int32_t len = tmq_unit_table_get_size(s->slots[slot].record, key);
  if (len <= 0) return 0;
  if (tmq_unit_table_read(s->slots[slot].record, key, size, buffer) == nullptr) return 0;
  return len;
}

// Tries the cell's districts in their cached order and returns the size of the first unit found
// for the layer. key_out is written only then, ready for tmq_nv_read_unit; 0 means that none was
// found.
int32_t tmq_nv_find_unit(TmqNvRange* s, int32_t cell_id, int32_t layer, uint8_t key_out[8]) {
  int32_t districts[16];
  int n = tmq_nv_get_cell_districts(s, cell_id, districts, 16);
  // The count may exceed the array, of which only 16 places were filled.
  if (n > 16) n = 16;
  for (int i = 0; i < n; ++i) {
    int32_t order = tmq_nv_get_district_order(s, districts[i]);
    if (order < 0) continue;  // unknown district: nothing of another district is read
    uint8_t key[8];
    tmq_nv_make_unit_key(cell_id, order, layer, key);
    int32_t size = tmq_nv_get_unit_size(s, key);
    if (size > 0) {
      if (key_out) std::memcpy(key_out, key, 8);
      return size;
    }
  }
  return 0;
}
