// The road-event table and the small data-set queries.
#include "dal/road_events/road_event_table.h"

#include <cstring>
#include <string>

#include "util/byte_io.h"
#include "dal/road_events/road_event_layout.h"
#include "dal/base/data_files.h"
#include "dal/data_path/data_service.h"
#include "dal/data_path/feature_query.h"
#include "dal/data_path/level_index.h"
#include "dal/base/memory_pool.h"
#include "dal/base/unit_unpack.h"
#include "dal/data_path/public_entries.h"
#include "dal/table_store/table_store.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/unit_index.h"
#include "dal/data_path/unit_sources.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"

namespace {

constexpr int32_t kTrexId = 20120;
// Ties the record size used for stepping through a block to the public constant, so changing one
// without the other stops the build.
static_assert(tr_rec::kSize == kTmqTrRecordSize);

// Package-header fields of the data set's first header.
namespace package_hdr {
constexpr int kFormat = 328;   // uint8 header format
constexpr int kMapKind = 383;  // uint8 map kind (format above 3)
}  // namespace package_hdr

// Partition record of the partition list (kTmqPartitionRecordSize bytes).
namespace partition_rec {
constexpr int kNumber = 4;        // int32 partition number
constexpr int kHasRoadFile = 88;  // int32, 1 when the partition's road file exists
}  // namespace partition_rec

// Request record handed to the online data service (kTmqOnlineRecordSize bytes).
namespace online_req {
constexpr int kCode = 0;      // int32 request code
constexpr int kSubCode = 4;   // int32
constexpr int kValue = 8;     // int32 the caller's value
// The entries reach up to the count at byte 396, which leaves room for (396 - 12) / 12 = 32 of
// them.
constexpr int kEntries = 12;  // 12-byte entries, a feature key in the first 8 bytes
constexpr int kKeyId = 0;     // int32 of an entry's key
constexpr int kKeyKind = 4;   // uint8 of an entry's key, then sub-kind and two parameters
constexpr int kKeySubKind = 5;
constexpr int kKeyParam6 = 6;
constexpr int kKeyParam7 = 7;
constexpr int kEntryCount = 396;  // int32
constexpr int kClient = 408;      // int16 client value of the work area
}  // namespace online_req

// Kind 8 is the one kind that also depends on p6; kinds without a case share the default code.
int32_t online_sub_code(const TmqFeatureKey& k) {
  switch (k.kind) {
    case 3: return 28109;
    case 6: return 28107;
    case 7: return 28093;
    case 8: return k.p6 == 29 ? 28150 : 28106;
    default: return 28108;
  }
}

}  // namespace

int tmq_dal_is_open() {
  TmqDalWork* w = tmq_dal_current();
  return w != nullptr && w->form == kTmqFormPartition && w->navists != nullptr ? 1 : 0;
}

// Compares at most 32 characters, and the lengths must agree. From 16 characters on, positions 3
// to 6 and 11 to 15 are ignored, so "ABC1234DEFG56789" matches "ABC9999DEFG00000". Shorter texts
// must be equal in full.
bool tmq_dal_trex_version_matches(const char* a, const char* b) {
  size_t n = strnlen(a, 32);
  if (n != strnlen(b, 32)) return false;
  for (size_t i = 0; i < n; ++i) {
    if (n >= 16 && ((i >= 3 && i <= 6) || (i >= 11 && i <= 15))) continue;
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Opens the table into a heap area of its own size and attaches it to the work area only after its
// version row matches the data set. A table that is already attached is kept and gives 0.
int tmq_dal_open_trex() {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return kTmqDalNoData;
  tmq_dal_open_data_set(w);
  if (w->trex != nullptr) return 0;
  // With several data sets the table is looked for in the first set's folder, otherwise in the
  // data root.
  const char* folder = w->state.multi_set && w->paths.set_folder[0] ? w->paths.set_folder[0] : w->paths.root;
  std::string name = std::string(folder ? folder : "") + w->paths.separator + "DEVEVADE";
  int32_t size = tmq_cdt_exists(name.c_str());
  if (size <= 0) return kTmqDalNoData;
  void* area = tmq_dal_alloc(size);
  if (area == nullptr) return kTmqDalNoMemory;
  if (tmq_cdt_open_ro(name.c_str(), area, size) != 0) {
    tmq_dal_free(area);
    return kTmqDalNoData;
  }
  TmqCdtTable* t = tmq_cdt_handle(area);
  char ours[32] = {};
  tmq_dal_get_version_text(ours);
  char theirs[33] = {};
  uint8_t key[trex_key::kSize];
  wr_i32(key + trex_key::kCell, 0);
  wr_i32(key + trex_key::kLayer, -1);
  // The version is taken only when the row exists and its column is exactly 32 bytes, the room
  // that theirs has beside its terminator.
  if (tmq_cdt_find_key(t, key) != nullptr && tmq_cdt_get_column_size(t, 1) == 32) tmq_cdt_get_column(t, 1, theirs, 32);
  // The 32-byte version text may fill its array without a terminator; the copy has one byte more
  // to end it.
  char ours_z[33] = {};
  std::memcpy(ours_z, ours, 32);
  if (!tmq_dal_trex_version_matches(theirs, ours_z)) {
    // The table lives inside the area, so it is closed before the area is freed.
    tmq_cdt_close(t);
    tmq_dal_free(area);
    return kTmqDalRefused;
  }
  if (tmq_dal_lock(&w->state) == 0) {
    w->trex = t;
    w->trex_area = area;
    tmq_dal_unlock(&w->state);
  }
  return 0;
}

int tmq_dal_close_trex() {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || w->trex == nullptr) return 0;
  if (tmq_dal_lock(&w->state) != 0) return 0;
  TmqCdtTable* t = w->trex;
  void* area = w->trex_area;
  // Both pointers are cleared under the lock before anything is released, so whoever takes the
  // lock afterwards finds no table instead of one being closed.
  w->trex = nullptr;
  w->trex_area = nullptr;
  tmq_dal_unlock(&w->state);
  tmq_cdt_close(t);
  tmq_dal_free(area);
  return 0;
}

int tmq_dal_load_trex_unit(TmqDalWork* w, int32_t cell, int32_t layer, uint32_t stamp, TmqDalBlock** out) {
  if (w->trex == nullptr) return kTmqDalNoData;
  uint8_t key[trex_key::kSize];
  wr_i32(key + trex_key::kCell, cell);
  wr_i32(key + trex_key::kLayer, layer);
  if (tmq_cdt_find_key(w->trex, key) == nullptr) return kTmqDalNoData;
  uint8_t raw[4] = {};
  // Column 2 holds the unpacked size as an int32; a column of any other length passes on 0.
  const int32_t unpacked = tmq_cdt_get_column(w->trex, 2, raw, 4) == 4 ? rd_i32(raw) : 0;
  return tmq_dal_read_row_unit(w, w->trex, {1, unpacked, 0, cell, layer, kTrexId, -1}, stamp, out);
}

// Header formats above 3 carry the kind as a byte. For older ones the answer is 0 or 1, worked out
// by a unit lookup in the kind-19 file and then remembered.
int tmq_dal_get_map_kind() {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return 0;
  tmq_dal_open_data_set(w);
  const uint8_t* h = w->state.header[0];
  if (h[package_hdr::kFormat] > 3) return h[package_hdr::kMapKind];
  if (w->map_kind_cache != 0) return w->map_kind_cache == 1 ? 1 : 0;
  // Stays 1 when there is no open kind-19 file to ask.
  int answer = 1;
  TmqDalFileObject* o = w->slot_by_kind[19][0] >= 0 ? &w->objects[w->slot_by_kind[19][0]] : nullptr;
  if (o != nullptr && o->handle != nullptr) {
    if (tmq_dal_lock(&w->state) != 0) return 0;
    TmqDalIndexResult r;
    int via_parent = 0;
    int32_t parent;
    answer = tmq_dal_lookup_unit_entry(w, o, 3916238, &r, &via_parent, &parent) == 0 && r.last_flag ? 1 : 0;
    tmq_dal_unlock(&w->state);
  }
  // 255 records a no, because 0 in the cache means that the question has not been settled yet.
  w->map_kind_cache = answer ? 1 : 255;
  return answer;
}

int tmq_dal_has_map_file() {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return 0;
  tmq_dal_open_data_set(w);
  // In the cache 0 means not looked up, 1 no file and 2 a file present, so a negative answer is
  // remembered too.
  if (w->map_file_cache == 0) w->map_file_cache = (w->slot_by_kind[1][0] >= 0) ? 2 : 1;
  return w->map_file_cache == 2 ? 1 : 0;
}

int tmq_dal_covers_district(int32_t code) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return 0;
  tmq_dal_open_data_set(w);
  int rc = tmq_dal_lock(&w->state);
  if (rc != 0) return rc;
  int found = 0;
  for (int i = 0; i < w->partition_record_count && !found && w->partition_records; ++i) {
    const uint8_t* r = w->partition_records + static_cast<int64_t>(i) * kTmqPartitionRecordSize;
    // A partition counts only when its road file exists.
    if (rd_i32(r + partition_rec::kHasRoadFile) != 1) continue;
    int32_t p = rd_i32(r + partition_rec::kNumber);
    // Trailing zeros in a partition number make it stand for a whole group. Partition 120000
    // covers 123456 because 12 equals 12, and 123400 covers it because 1234 equals 1234. The
    // coarsest step is tested first, since a multiple of 10000 is also one of 1000 and 100.
    // Numbers without two trailing zeros, and 0 itself, must match exactly.
    if (p != 0 && p % 10000 == 0) found = code / 10000 == p / 10000;
    else if (p != 0 && p % 1000 == 0) found = code / 1000 == p / 1000;
    else if (p != 0 && p % 100 == 0) found = code / 100 == p / 100;
    else found = code == p;
  }
  tmq_dal_unlock(&w->state);
  return found ? 1 : 0;
}

int tmq_dal_always_zero() { return 0; }

// Drops the block of the key from the cache and from the stored blocks, then asks the service for
// it. The return value is 0 whether or not a request went out; nonzero means that the lock was
// refused.
int tmq_dal_request_online_data(const TmqFeatureKey* key) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || key == nullptr) return 0;
  int rc = tmq_dal_lock(&w->state);
  if (rc != 0) return rc;
  int32_t id;
  uint32_t code;
  tmq_dal_split_feature_key(key, &id, &code);
  tmq_dal_drop_block(w, id, static_cast<int32_t>(code));
  tmq_dal_delete_key_block(w, key);
  uint8_t record[kTmqOnlineRecordSize + 8] = {};
  wr_i32(record + online_req::kCode, kTmqOnlineRequestCode);
  wr_i32(record + online_req::kSubCode, online_sub_code(*key));
  wr_i32(record + online_req::kValue, 5);
  uint8_t* entry = record + online_req::kEntries;
  wr_i32(entry + online_req::kKeyId, key->id);
  entry[online_req::kKeyKind] = key->kind, entry[online_req::kKeySubKind] = key->p5;
  entry[online_req::kKeyParam6] = key->p6, entry[online_req::kKeyParam7] = key->p7;
  // For kind 7 the request carries the layer belonging to p5 in place of p5 itself, overwriting
  // the byte set above.
  if (key->kind == 7) entry[online_req::kKeySubKind] = static_cast<uint8_t>(tmq_dal_kind_to_layer(key->p5));
  wr_i32(record + online_req::kEntryCount, 1);
  wr_i16(record + online_req::kClient, w->client_value);
  // The service and its state are read under the lock, but send runs after the unlock, so the lock
  // is not held while outside code runs.
  TmqDalDataService* s = w->service;
  bool open = !tmq_dal_online_closed(w);
  tmq_dal_unlock(&w->state);
  if (s != nullptr && s->send != nullptr && open) s->send(s->self, record, 1);
  return 0;
}

int tmq_dal_open_dbuf_cb(TmqDalDataService* service) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return kTmqDalRefused;
  tmq_dal_open_data_set(w);
  // Stored before the buffer is opened, and it stays stored even if that opening fails.
  w->service = service;
  const char* folder = w->paths.second_root ? w->paths.second_root : w->paths.root;
  return tmq_dal_open_dbuf(w, folder);
}

// The block holds n records of 32 bytes, followed by an int32 table indexed by link number that
// gives a record number counted from 1. The record returned points into the cell's data, so it is
// valid only while the caller holds the cell.
int tmq_dal_find_tr_record(TmqDalCell* c, int link, const uint8_t** record) {
  if (record != nullptr) *record = nullptr;
  if (c == nullptr || record == nullptr || c->data == nullptr) return kTmqDalBadArgument;
  if (link < 1 || link > c->item_count) return kTmqDalBadArgument;
  // Selecting the group fills the count and start offset read below.
  if (tmq_dal_select_group(0, c) != 0) return kTmqDalInvalidRecord;
  // A group without records still carries the table (every link without one).
  const int32_t n = c->group.count;
  const int64_t start = c->group.first;
  if (n < 0 || start <= 0 || start > c->size) return kTmqDalInvalidRecord;
  // The records and the table behind them must lie inside the block.
  const int64_t table = start + static_cast<int64_t>(n) * tr_rec::kSize;
  // Link numbers start at 1, so entry 0 is passed over. With start 64 and 3 records the table
  // begins at 160, the entry for link 2 lies at 168 and the block must reach 172.
  if (table + 4 * (static_cast<int64_t>(link) + 1) > c->size) return kTmqDalInvalidRecord;
  const int32_t v = rd_i32(c->data + table + 4 * static_cast<int64_t>(link));
  // A value below 1 marks a link without a record, while one above the record count means damaged
  // data.
  if (v < 1) return kTmqDalNotFound;
  if (v > n) return kTmqDalBadData;
  auto at = [&](int32_t number) { return c->data + start + static_cast<int64_t>(number - 1) * tr_rec::kSize; };
  const uint8_t* r = at(v);
  // The table entry is only a hint: when the record it names belongs to another link, all records
  // are scanned and the first with the right link is taken.
  if (tr_rec::link(r) != link) {
    r = nullptr;
    for (int32_t k = 1; k <= n && r == nullptr; ++k)
      if (tr_rec::link(at(k)) == link) r = at(k);
    if (r == nullptr) return kTmqDalNotFound;
  }
  *record = r;
  return 0;
}

// Copies the record and its data out of the cell, so the result stays usable after the cell is
// released. The output is cleared first, and a failure leaves it all zero.
int tmq_dal_get_tr_record(int32_t cell_id, int index, TmqTrRecord* record) {
  if (record == nullptr) return kTmqDalBadArgument;
  std::memset(record, 0, sizeof *record);
  TmqDalCell c;
  int rc = tmq_dal_get_cell(cell_id, 28, &c);
  if (rc != 0) return rc;
  const uint8_t* r = nullptr;
  rc = tmq_dal_find_tr_record(&c, index, &r);
  if (rc == 0) {
    const int32_t offset = tr_rec::data(r);
    const int16_t size = tr_rec::data_size(r);
    // A size outside this range is no error: the record is delivered with data size 0.
    if (size >= 1 && size <= kTmqTrDataMax) {
      // Data the block does not hold is refused, never read.
      if (offset <= 0 || static_cast<int64_t>(offset) + size > c.size) {
        rc = kTmqDalInvalidRecord;
      } else {
        std::memcpy(record->data, c.data + offset, static_cast<size_t>(size));
        record->data_size = size;
      }
    }
  }
  // Runs only when the data passed its check, since r is null after a failed search.
  if (rc == 0) {
    record->index = tr_rec::link(r);
    record->cell_id = c.cell_id;
    record->entry_count = tr_rec::entry_count(r);
    record->entry32_count = tr_rec::entry32_count(r);
    record->item_count = tr_rec::item_count(r);
    record->extended = tr_rec::last_word(r) > 0 ? 1 : 0;
    record->value = tr_rec::value(r);
    for (int k = 0; k < 4; ++k) record->values[k] = tr_rec::values(r, k);
  }
  // Every path after a successful tmq_dal_get_cell ends here, so the cell is given back on errors
  // too.
  tmq_dal_release_cell(&c);
  return rc;
}

// The index is checked against the entry count, not against data_size. In a record filled by
// tmq_dal_get_tr_record, bytes beyond the copied data were cleared and read as zeros.
int tmq_dal_get_tr_record_entry(const TmqTrRecord* record, int i, int32_t entry[4]) {
  if (entry != nullptr) std::memset(entry, 0, 4 * sizeof(int32_t));
  if (record == nullptr || entry == nullptr || i < 0 || i >= record->entry_count) return kTmqDalBadArgument;
  // At most 255 entries: the last ends at byte 32 + 16 x 255, inside the data.
  const uint8_t* e = record->data + tr_data::kEntries + tr_data::kEntrySize * static_cast<size_t>(i);
  for (int k = 0; k < 4; ++k) entry[k] = rd_i32(e + 4 * k);
  return 0;
}
