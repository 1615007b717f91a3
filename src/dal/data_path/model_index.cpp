/*
 * Serves 3-D model blocks to the rest of the engine from two sources: an index image held in
 * memory, and database tables whose units go through the shared block cache. Opening an area for a
 * set and subset takes heap room, opens the model table, loads that set's records from the index
 * file and hangs the tables on the unit loader. A block request then searches the index image
 * first if asked to, and otherwise loads and holds a cache block, which the caller must give back.
 * The tmq_dal_set_3d_area, get and put functions come in two layers: one works on state and hooks
 * passed in, the other fills these from the current work area. A separate path finds kind-3 blocks
 * in partition tables and, failing that, in additional map folders.
 */
#include "dal/data_path/model_index.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "dal/data_path/block_cache.h"
#include "dal/base/memory_pool.h"
#include "dal/base/unit_unpack.h"
#include "dal/table_store/table_store.h"

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/unit_cache.h"
#include "dal/base/file_access.h"
#include "dal/data_path/public_entries.h"
#include "formats/model_parts.h"

namespace {

// Field layout of the 3-D model index "NAVI3DI.QVD": a 64-byte header, the
// records, each record's item slots, then the record data.
namespace model_index_header {
constexpr int kSize = 64;
constexpr int kRecords = 0;        // 32-bit number of records
constexpr int kItemsPerRecord = 4; // 32-bit item slots per record
// The loader changes this only in the memory image: it goes in as the number of records to scan
// and comes out as the number kept, which tmq_dal_find_3d_item uses as its search range.
constexpr int kScanned = 12;       // 32-bit records to scan; after loading, the records kept
constexpr int kIndexBytes = 16;    // 32-bit bytes of the index before the data
constexpr int kDataRoom = 48;      // 32-bit room all record data needs
}  // namespace model_index_header
namespace model_record {
constexpr int kSize = 28;
constexpr int kSet = 0;            // signed 16-bit 3-D set
constexpr int kSubset = 2;         // signed 16-bit subset
constexpr int kDataOffset = 4;     // 32-bit file offset of the record's data
constexpr int kItems = 12;         // 32-bit items in use
constexpr int kLength = 16;        // 32-bit length of the record's data
constexpr int kSlotsAt = 20;       // 32-bit, set at load: where the record's item slots lie in the area
constexpr int kDataAt = 24;        // 32-bit, set at load: where the record's data lies in the area
}  // namespace model_record
namespace model_item {
constexpr int kSize = 16;
constexpr int kId = 0;    // 32-bit item id
constexpr int kBytes = 8; // 32-bit size of the item's data
constexpr int kAt = 12;   // 32-bit, set at load: where the item's data lies in the area (-1 none)
}  // namespace model_item

constexpr int kHeader = model_index_header::kSize;
constexpr int kRecord = model_record::kSize;
constexpr int kItem = model_item::kSize;

// A is the record count and M the item slots per record. With A = 3 and M = 4 the records end at
// 64 + 28 * 3 = 148 (items_at) and the slots at 148 + 16 * 4 * 3 = 340 (data_at), so index_bytes
// must be at least 340.
struct Layout {
  int32_t A, M, scan, index_bytes, data_room;
  int64_t items_at, data_at;
};

// Rejects a header whose counts are negative, whose scan count exceeds its records, or whose
// records and slots would not fit in index_bytes. The loader walks the image by these numbers, so
// nothing may use the layout after a false return.
bool read_layout(const uint8_t* h, Layout* l) {
  namespace mh = model_index_header;
  l->A = rd_i32(h + mh::kRecords);
  l->M = rd_i32(h + mh::kItemsPerRecord);
  l->scan = rd_i32(h + mh::kScanned);
  l->index_bytes = rd_i32(h + mh::kIndexBytes);
  l->data_room = rd_i32(h + mh::kDataRoom);
  if (l->A < 0 || l->M < 0 || l->scan < 0 || l->scan > l->A || l->data_room < 0) return false;
  l->items_at = kHeader + static_cast<int64_t>(kRecord) * l->A;
  l->data_at = l->items_at + static_cast<int64_t>(kItem) * l->M * l->A;
  // Capping index_bytes at half the 32-bit range also keeps every slot offset small enough for the
  // 32-bit fields the loader writes.
  if (l->data_at > l->index_bytes || l->index_bytes > INT32_MAX / 2) return false;
  return true;
}

}  // namespace

// Kind 4, like any kind not listed, has no layer; block requests turn the -1 into
// kTmqDalBadArgument. is_3d_layer lists the same four layers and must follow a change here, or
// blocks of a new layer would stay cached across a set switch.
int32_t tmq_dal_3d_kind_layer(int kind) {
  switch (kind) {
    case 1: return 25;
    case 2: return 26;
    case 3: return 31;
    case 5: return 27;
    default: return -1;
  }
}

// Gives the room for the index plus the data of all its records, whatever set they belong to, so
// one area serves later switches of set too. An index of 340 bytes with a data room of 1000 needs
// 1340. Returns 0 when the header can't be read, is refused, or the sum passes 32 bits.
int32_t tmq_dal_3d_index_size_of(TmqFile* file) {
  uint8_t h[kHeader];
  if (file == nullptr || !tmq_dal_read_at(h, file, 0, kHeader)) return 0;
  Layout l;
  if (!read_layout(h, &l)) return 0;
  int64_t size = static_cast<int64_t>(l.index_bytes) + l.data_room;
  return size > INT32_MAX ? 0 : static_cast<int32_t>(size);
}

int32_t tmq_dal_get_3d_index_size(TmqDalState* state) {
  TmqFile* f = tmq_dal_open_data_file(state, 0, "NAVI3DI.QVD", "rb");
  int32_t size = tmq_dal_3d_index_size_of(f);
  tmq_file_close(f);
  return size;
}

// Reads the whole index into the area, then moves the wanted set's records to the front and
// appends their data behind the index. Returns the bytes used, or -1 on a bad header or failed
// index read. A set without records is no failure: the count kept is 0 and the result is
// index_bytes.
int64_t tmq_dal_load_3d_index(TmqFile* file, int set, uint8_t* area, int64_t area_size) {
  if (file == nullptr || area == nullptr || area_size < kHeader) return -1;
  uint8_t h[kHeader];
  if (!tmq_dal_read_at(h, file, 0, kHeader)) return -1;
  Layout l;
  if (!read_layout(h, &l) || l.index_bytes > area_size) return -1;
  if (!tmq_dal_read_at(area, file, 0, l.index_bytes)) return -1;
  int64_t data_end = l.index_bytes;
  // All record data together must fit the room the header announces and the area.
  int64_t room_end = static_cast<int64_t>(l.index_bytes) + l.data_room;
  // Takes the smaller of the two limits, so a file that announces more than the area was sized for
  // can't make the loader write past the area's end.
  if (room_end > area_size) room_end = area_size;
  int32_t kept = 0;
  int64_t total = l.index_bytes;
  for (int32_t i = 0; i < l.scan; ++i) {
    uint8_t* rec = area + kHeader + static_cast<int64_t>(i) * kRecord;
    if (rd_i16(rec + model_record::kSet) != set) continue;
    int32_t data_off = rd_i32(rec + model_record::kDataOffset), items = rd_i32(rec + model_record::kItems);
    int32_t length = rd_i32(rec + model_record::kLength);
    // A record that fails a check is left out while the others still load; the call as a whole
    // does not fail.
    if (items < 0 || items > l.M || length < 0 || data_end + length > room_end) continue;  // not served
    // data_end moves only once a record is kept, so whatever a failed read left here is
    // overwritten by the next record's data.
    if (length > 0 && !tmq_dal_read_at(area + data_end, file, data_off, length)) continue;
    uint8_t* dst = area + kHeader + static_cast<int64_t>(kept) * kRecord;
    // kept never exceeds i, so the move goes to an earlier place or stays put and can't overwrite
    // a record that has not been scanned yet. File order is preserved, which the binary search
    // over subsets depends on.
    if (dst != rec) std::memmove(dst, rec, kRecord);
    // Item slots stay with their record's original position; record i's slots.
    int64_t slots_at = l.items_at + static_cast<int64_t>(kItem) * l.M * i;
    // The record may have moved but its slots have not, so the place must be stored: it can no
    // longer be worked out from the record's new position. If record 5 becomes the first kept one,
    // its slots are still those of position 5.
    wr_i32(dst + model_record::kSlotsAt, static_cast<int32_t>(slots_at));
    wr_i32(dst + model_record::kDataAt, static_cast<int32_t>(data_end));
    uint32_t running = 0;
    for (int32_t k = 0; k < items; ++k) {
      uint8_t* item = area + slots_at + static_cast<int64_t>(kItem) * k;
      int32_t size = rd_i32(item + model_item::kBytes);
      // running never passes length, so the unsigned sum can't wrap. With a length of 100 and item
      // sizes 60 and 50, the first item lies at offset 0; the second would end at 110, so it gets
      // size 0 and place -1, which the lookup reports as not found.
      if (size > 0 && running + static_cast<uint32_t>(size) > static_cast<uint32_t>(length)) {
        wr_i32(item + model_item::kBytes, 0);  // an item that runs past its record's data is not served
        wr_i32(item + model_item::kAt, -1);
        continue;
      }
      wr_i32(item + model_item::kAt, static_cast<int32_t>(data_end + running));
      if (size > 0) running += static_cast<uint32_t>(size);
    }
    data_end += length;
    total += length;
    ++kept;
  }
  wr_i32(area + model_index_header::kScanned, kept);
  return total;
}

// Two binary searches, first for the subset among the kept records, then for the id among that
// record's slots. Both need ascending signed order, which comes from the file as it is not sorted
// here. Returns the item's size, or 0 with *data null when there is none; the pointer leads into
// the area itself.
int32_t tmq_dal_find_3d_item(const uint8_t* area, int32_t id, int subset, const uint8_t** data) {
  if (data) *data = nullptr;
  if (area == nullptr) return 0;
  int32_t kept = rd_i32(area + model_index_header::kScanned);
  // For kept subsets 1, 2, 4, 7, 9 and a wanted 7, mid is 2 (subset 4, too small), then 3, which
  // matches. An area of zeros has a count of 0, so hi starts at -1 and nothing is found.
  int lo = 0, hi = kept - 1, found = -1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int sub = rd_i16(area + kHeader + static_cast<int64_t>(mid) * kRecord + model_record::kSubset);
    if (sub == subset) {
      found = mid;
      break;
    }
    if (sub < subset) lo = mid + 1;
    else hi = mid - 1;
  }
  if (found < 0) return 0;
  const uint8_t* rec = area + kHeader + static_cast<int64_t>(found) * kRecord;
  int32_t items = rd_i32(rec + model_record::kItems);
  const uint8_t* slots = area + rd_i32(rec + model_record::kSlotsAt);
  lo = 0;
  hi = items - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int32_t iid = rd_i32(slots + static_cast<int64_t>(mid) * kItem + model_item::kId);
    if (iid == id) {
      const uint8_t* item = slots + static_cast<int64_t>(mid) * kItem;
      int32_t size = rd_i32(item + model_item::kBytes), at = rd_i32(item + model_item::kAt);
      // Items the loader struck out, and items that were empty in the file, end here.
      if (size <= 0 || at < 0) return 0;
      if (data) *data = area + at;
      return size;
    }
    if (iid < id) lo = mid + 1;
    else hi = mid - 1;
  }
  return 0;
}

// Answers from the index image alone, with no lock and no cache block. The data pointer holds only
// as long as the area keeps its present contents, since a switch of set rewrites it.
int tmq_dal_get_3d_index_block(const uint8_t* area, int32_t id, int kind, int subset, int value, TmqDalBlockRef* ref) {
  if (ref == nullptr) return kTmqDalBadArgument;
  std::memset(ref, 0, sizeof *ref);
  int32_t layer = tmq_dal_3d_kind_layer(kind);
  if (layer < 0) return kTmqDalBadArgument;
  // Only the low byte of value counts and it is sign-extended: 200 becomes -56. It is set before
  // the search, so it stays in the reference even when the result is kTmqDalNoData.
  ref->value = static_cast<int16_t>(static_cast<int8_t>(value));
  const uint8_t* data = nullptr;
  int32_t size = tmq_dal_find_3d_item(area, id, subset, &data);
  if (size <= 0) return kTmqDalNoData;
  ref->id = id;
  ref->layer = layer;
  ref->data = data;
  ref->size = size;
  // Marks the data as lying in the index, so that the put functions don't try to release a cache
  // block for it.
  ref->in_index = 1;
  return 0;
}

// ---- kind-3 blocks from partition unit tables ----

TmqFeatureKey tmq_dal_make_3d_block_key(int32_t id, int set, int sub_kind) {
  // Packs kind 3 into the lowest byte, the set into the third and sub_kind into the highest. Set 2
  // with sub_kind 5 gives 0x05020003, so kind is 3, p5 is 0, p6 is 2 and p7 is 5. A set of -1 is
  // stored as 0xFF.
  uint32_t second = 3u | (static_cast<uint32_t>(set & 0xFF) << 16) | (static_cast<uint32_t>(sub_kind & 0xFF) << 24);
  // The second word's bytes in memory order give kind, p5, p6 and p7.
  TmqFeatureKey key{id, static_cast<uint8_t>(second & 0xFF), static_cast<uint8_t>((second >> 8) & 0xFF),
                    static_cast<uint8_t>((second >> 16) & 0xFF), static_cast<uint8_t>(second >> 24)};
  return key;
}

// Looks in the cache first and reads the table only on a miss, so a null table is allowed and
// still finds a cached block. On success the block is held once more for the caller. The function
// takes no engine lock itself; tmq_dal_get_block calls it with the lock held.
int tmq_dal_load_table_block(TmqDalBlockCache* cache, TmqCdtTable* table, const TmqFeatureKey* fkey,
                             int scramble_type, int32_t temp_id, TmqDalBlockRef* ref) {
  if (ref == nullptr || cache == nullptr || fkey == nullptr) return kTmqDalBadArgument;
  int32_t id;
  uint32_t code;
  tmq_dal_split_feature_key(fkey, &id, &code);
  // The caller puts value into the reference beforehand, so it has to survive the clearing.
  int16_t value = ref->value;
  std::memset(ref, 0, sizeof *ref);
  ref->value = value;
  uint32_t now = tmq_dal_next_stamp(cache);
  int32_t layer = static_cast<int32_t>(code);
  if (TmqDalBlock* b = tmq_dal_find_block(cache, id, layer)) {
    ++b->ref_count;
    b->flags += 128;
    b->last_use = now;
    *ref = TmqDalBlockRef{id, layer, b->data, b->length, value, 0};
    return 0;
  }
  if (table == nullptr) return kTmqDalNoData;
  // The table key is the id with its low byte first, then the four key bytes: id 0x01020304 begins
  // 04 03 02 01. Building it by shifts makes it independent of the machine's byte order.
  const uint8_t key[8] = {static_cast<uint8_t>(fkey->id), static_cast<uint8_t>(fkey->id >> 8),
                         static_cast<uint8_t>(fkey->id >> 16), static_cast<uint8_t>(fkey->id >> 24),
                         fkey->kind, fkey->p5, fkey->p6, fkey->p7};
  void* obj;
  TmqCdtLockFn lf, uf;
  // What is fetched here goes back through tmq_cdt_set_lock at the end. There must be no return in
  // between, which is why the failures below only set rc.
  if (tmq_cdt_get_lock(table, &obj, &lf, &uf) != 0) return kTmqDalNoData;
  int rc = kTmqDalNoData;
  uint8_t unzipped_word[4];
  // Column 1 must be exactly four bytes and gives the unpacked length; column 2 holds the unit.
  // Equal stored and unpacked lengths mean the unit is copied straight in, and any difference
  // sends it through the unpacker.
  if (tmq_cdt_find_key_unlocked(table, key) != nullptr &&
      tmq_cdt_get_column_unlocked(table, 1, unzipped_word, 4) == 4) {
    int32_t unzipped = rd_i32(unzipped_word);
    int32_t stored = tmq_cdt_get_column_size_unlocked(table, 2);
    if (unzipped > 0 && stored > 0) {
      TmqDalBlock* b = tmq_dal_alloc_block(cache, id, layer, unzipped);
      if (b == nullptr) {
        rc = kTmqDalNoMemory;
      } else if (stored == unzipped) {
        // Stored as it is.
        rc = tmq_cdt_get_column_unlocked(table, 2, b->data, unzipped) == unzipped ? 0 : kTmqDalNoData;
      } else {
        int status = 0;
        auto* temp = static_cast<uint8_t*>(tmq_pool_alloc(cache->pool, stored, 1, temp_id, &status));
        if (temp == nullptr) {
          rc = kTmqDalNoMemory;
        } else {
          rc = kTmqDalNoData;
          if (tmq_cdt_get_column_unlocked(table, 2, temp, stored) == stored) {
            int32_t length = 0;
            if (tmq_dal_unpack_unit(TmqDalPackedUnit{temp, stored, scramble_type, unzipped}, b->data, unzipped,
                                    &length) == 0) {
              // The length the unpacker reports replaces the one the block was allocated with, so
              // the reference below gives the size really produced.
              b->length = length;
              rc = 0;
            }
          }
          // Released whether or not the read and the unpacking worked, and with the same id it was
          // allocated under.
          tmq_pool_free(cache->pool, temp, temp_id);
        }
      }
      // Only a block whose bytes arrived whole is committed; after a failed read or unpack it goes
      // to tmq_dal_fragment_block, and the reference keeps a null data pointer.
      if (b != nullptr) {
        if (rc == 0) {
          tmq_dal_commit_block(cache, b, now);
          *ref = TmqDalBlockRef{id, layer, b->data, b->length, value, 0};
        } else {
          tmq_dal_fragment_block(cache, b);
        }
      }
    }
  }
  tmq_cdt_set_lock(table, obj, lf, uf);
  return rc;
}

// Takes no lock; tmq_dal_put_block_locked is the form for callers that don't hold it. A reference
// into the index holds no cache block, so there is nothing to release.
int tmq_dal_put_block(TmqDalBlockCache* cache, const TmqDalBlockRef* ref) {
  if (cache == nullptr || ref == nullptr) return kTmqDalBadArgument;
  if (ref->in_index) return 0;
  tmq_dal_unhold_block(cache, ref->id, ref->layer);
  return 0;
}

// ---- the active 3-D set ----

namespace {

// Fills the index image for s3->set, which must therefore be up to date before the call. The area
// is cleared first, so that a missing file leaves a count of 0 and lookups find nothing instead of
// the previous set's items.
void reload_index(TmqDalState* state, TmqDal3dState* s3) {
  if (s3->index_area == nullptr || s3->index_size <= 0) return;
  std::memset(s3->index_area, 0, static_cast<size_t>(s3->index_size));
  TmqFile* f = tmq_dal_open_data_file(state, 3, "NAVI3DI.QVD", "rb");
  if (f == nullptr) f = tmq_dal_open_data_file(state, 0, "NAVI3DI.QVD", "rb");
  if (f != nullptr && tmq_dal_load_3d_index(f, s3->set, s3->index_area, s3->index_size) < 0)
    std::memset(s3->index_area, 0, static_cast<size_t>(s3->index_size));  // nothing served from a bad index
  tmq_file_close(f);
}

bool have_map(const TmqDal3dHooks* h) { return h != nullptr && (h->map_open || h->package_open); }

}  // namespace

// Returns -1 when neither place has a readable index header. hooks_of takes a negative readiness
// to mean that there is no package.
int32_t tmq_dal_read_3d_readiness(TmqDalState* state) {
  TmqFile* f = tmq_dal_open_data_file(state, 3, fmt_model_parts::kIndexFile, "rb");
  if (f == nullptr) f = tmq_dal_open_data_file(state, 0, fmt_model_parts::kIndexFile, "rb");
  uint8_t h[fmt_model_parts::kIndexHeaderBytes];
  const bool read = f != nullptr && tmq_dal_read_at(h, f, 0, sizeof h);
  tmq_file_close(f);
  return read ? rd_i32(h + fmt_model_parts::kIndexReadinessAt) : -1;
}

namespace {

}  // namespace

// Set and subset both -1 mean close. Switching while open keeps the model table and only drops the
// served blocks and reloads the index; a first open needs table_area and table_room to be prepared
// by the caller. While navists_open is set the call reports success and changes nothing.
int tmq_dal_set_3d_area(TmqDalState* state, TmqDal3dState* s3, const TmqDal3dHooks* h, int set, int subset) {
  if (s3 == nullptr || h == nullptr) return kTmqDalBadArgument;
  if (h->navists_open) return 0;
  if (!have_map(h)) return kTmqDalNoData;
  // The test needs s3->open because set and subset are stored before the table is opened: after a
  // failed open they already match, and a repeated call must still try again.
  if (s3->open && s3->set == set && s3->subset == subset) return 0;
  // Closing a closed area opens nothing.
  if (!s3->open && set == -1 && subset == -1) return 0;
  s3->set = set;
  s3->subset = subset;
  if (s3->open) {
    if (set == -1 && subset == -1) {
      tmq_cdt_close(s3->table);
      s3->table = nullptr;
      s3->open = 0;
    }
    if (h->drop_blocks) h->drop_blocks(h->context);
    reload_index(state, s3);
    return 0;
  }
  // Folder, subfolder and name are joined without adding separators, so the first two must bring
  // their own. Without a folder the subfolder is ignored too. table_path follows the same rule and
  // is used to size the room, so the two must stay in step.
  std::string path = (h->map_folder && h->map_folder[0])
                         ? std::string(h->map_folder) + (state && state->subfolder ? state->subfolder : "") + "NAVI3DML"
                         : std::string("NAVI3DML");
  int32_t work = tmq_cdt_exists(path.c_str());
  if (work < 1) return kTmqDalNoData;
  // The room was measured by an earlier call, so the size is compared again just before the open.
  if (s3->table_area == nullptr || work > s3->table_room) return kTmqDalNoMemory;
  int rc = tmq_cdt_open_ro(path.c_str(), s3->table_area, s3->table_room);
  if (rc != 0) return rc;
  s3->table = tmq_cdt_handle(s3->table_area);
  reload_index(state, s3);
  // Set last, so a failure on the way leaves the area closed.
  s3->open = 1;
  return 0;
}

// Readiness from the package goes first and may itself be 0. Without a package, an open map gives
// 1 and no map gives 0.
int32_t tmq_dal_get_3d_info(const TmqDal3dHooks* h) {
  if (h == nullptr) return 0;
  if (h->package_open) return h->package_word14;
  return h->map_open ? 1 : 0;
}

// With from_index nonzero the index image is tried first, and a miss there falls through to the
// unit loader instead of failing. An index hit takes no lock and holds nothing; a loaded unit
// stays held until tmq_dal_put_3d_block.
int tmq_dal_get_3d_block(TmqDalState* state, TmqDal3dState* s3, const TmqDal3dHooks* h, int32_t id, int kind,
                         int from_index, TmqDalBlockRef* ref) {
  if (ref == nullptr) return kTmqDalBadArgument;
  std::memset(ref, 0, sizeof *ref);
  if (!have_map(h) || s3 == nullptr || !s3->open) return kTmqDalNoData;
  int32_t layer = tmq_dal_3d_kind_layer(kind);
  if (layer < 0) return kTmqDalBadArgument;
  ref->value = static_cast<int16_t>(static_cast<int8_t>(from_index));
  if (from_index != 0 && s3->index_area != nullptr) {
    const uint8_t* data = nullptr;
    int32_t size = tmq_dal_find_3d_item(s3->index_area, id, s3->subset, &data);
    if (size > 0) {
      *ref = TmqDalBlockRef{id, layer, data, size, ref->value, 1};
      return 0;
    }
  }
  if (h->load_unit == nullptr) return kTmqDalNoData;
  int rc = tmq_dal_lock(state);
  if (rc != 0) return rc;
  const uint8_t* data = nullptr;
  int32_t size = 0;
  rc = h->load_unit(h->context, id, layer, &data, &size);
  if (rc == 0) {
    ref->id = id;
    ref->layer = layer;
    ref->data = data;
    ref->size = size;
  }
  tmq_dal_unlock(state);
  return rc;
}

int tmq_dal_put_3d_block(TmqDalState* state, TmqDal3dState* s3, const TmqDal3dHooks* h, const TmqDalBlockRef* ref) {
  if (ref == nullptr) return kTmqDalBadArgument;
  // A held cache block is given back whatever happened to the 3-D area since:
  // otherwise it would stay held, and its room taken, for good.
  if (!ref->in_index && ref->data != nullptr && h != nullptr && h->unhold != nullptr) {
    int rc = tmq_dal_lock(state);
    if (rc != 0) return rc;
    h->unhold(h->context, ref->id, ref->layer);
    tmq_dal_unlock(state);
    return 0;
  }
  if (!have_map(h) || s3 == nullptr || !s3->open) return kTmqDalNoData;
  return 0;
}

// ---- kind-3 blocks of partitions and additional map folders ----

int tmq_dal_open_part_dir_table(TmqDalBlockCache* cache, TmqDalFolderDirectory* dir, int folder, int32_t partition) {
  // Returns the slot that holds the partition's type 7 table, opening it if needed, or -1. The
  // stamp renewed on each use is what the replacement below goes by.
  if (cache == nullptr || dir == nullptr || folder < 0 || folder >= dir->folder_count || dir->slots == nullptr)
    return -1;
  uint32_t stamp = tmq_dal_next_stamp(cache);
  for (int i = 0; i < dir->slot_count; ++i) {
    if (dir->slots[i].table != nullptr && dir->slots[i].partition == partition && dir->slots[i].type == 7) {
      dir->slots[i].stamp = stamp;
      return i;
    }
  }
  char name[32];
  // Partition 12 gives "P12U".
  std::snprintf(name, sizeof name, "P%dU", partition);
  std::string path = std::string(dir->folders[folder].path ? dir->folders[folder].path : "") +
                     (dir->subfolder ? dir->subfolder : "") + name;
  int slot = -1;
  for (int i = 0; i < dir->slot_count && slot < 0; ++i)
    if (dir->slots[i].table == nullptr) slot = i;
  if (slot >= 0) {
    // A free slot is refused when its room is smaller than table_room; no other slot is tried in
    // its place.
    if (dir->table_room > dir->slots[slot].room) return -1;
  } else {
    // With no free slot the one with the oldest stamp is replaced, whatever type of table it
    // holds: stamps 9, 4, 7 pick slot 1. The check after the loop catches a directory with no
    // slots at all.
    slot = 0;
    for (int i = 1; i < dir->slot_count; ++i)
      if (dir->slots[i].stamp < dir->slots[slot].stamp) slot = i;
    if (slot >= dir->slot_count) return -1;
    tmq_cdt_close(dir->slots[slot].table);
    // Marked empty before the new open, so that if the open fails the slot counts as free and not
    // as holding a closed table.
    dir->slots[slot].table = nullptr;
    dir->slots[slot].partition = -1;
  }
  TmqDalTableSlot& s = dir->slots[slot];
  if (s.area == nullptr || tmq_cdt_open_rw(path.c_str(), s.area, s.room) != 0) return -1;
  s.table = tmq_cdt_handle(s.area);
  s.partition = partition;
  s.stamp = stamp;
  s.type = 7;
  return slot;
}

// Tries the partition's own table, type 7 before type 0, then the additional folders. The active
// set and sub_kind are part of the key, so the same id under another set is a different block.
// Hand a found block back with tmq_dal_put_block_locked.
int tmq_dal_get_block(TmqDalState* state, TmqDalBlockCache* cache, TmqDalFolderDirectory* dir,
                      TmqDalPartTableFn part_table, void* context, int active_set, int32_t partition, int32_t id,
                      int sub_kind, int value, TmqDalBlockRef* ref) {
  if (ref == nullptr || cache == nullptr) return kTmqDalBadArgument;
  std::memset(ref, 0, sizeof *ref);
  ref->value = static_cast<int16_t>(static_cast<int8_t>(value));
  int rc = tmq_dal_lock(state);
  if (rc != 0) return rc;
  TmqFeatureKey key = tmq_dal_make_3d_block_key(id, active_set, sub_kind);
  int scramble = tmq_dal_get_scramble_type(state, 0);
  rc = kTmqDalNoData;
  TmqCdtTable* own = nullptr;
  if (part_table != nullptr) {
    own = part_table(context, partition, 7);
    if (own == nullptr) own = part_table(context, partition, 0);
  }
  // A cached block answers whichever table would hold it.
  rc = tmq_dal_load_table_block(cache, own, &key, scramble, 20200, ref);
  // Running out of memory ends the search, since another table would need cache room just the
  // same.
  if (rc != 0 && rc != kTmqDalNoMemory && dir != nullptr) {
    for (int f = 0; f < dir->folder_count; ++f) {
      const TmqDalMapFolder& folder = dir->folders[f];
      bool listed = false;
      for (int k = 0; k < folder.partition_count && !listed; ++k) listed = folder.partitions[k] == partition;
      if (!listed) continue;
      int slot = tmq_dal_open_part_dir_table(cache, dir, f, partition);
      if (slot >= 0) rc = tmq_dal_load_table_block(cache, dir->slots[slot].table, &key, scramble, 20201, ref);
      // Only the first folder that lists the partition is asked, even if its table can't be opened
      // or lacks the block.
      break;
    }
  }
  // Every failure of the search, lack of memory included, reaches the caller as kTmqDalNoData;
  // only a failed lock keeps its own code.
  if (rc != 0) {
    int16_t v = ref->value;
    std::memset(ref, 0, sizeof *ref);
    ref->value = v;
    rc = kTmqDalNoData;
  }
  tmq_dal_unlock(state);
  return rc;
}

// Returns 0 once the lock was taken, whatever tmq_dal_put_block answers.
int tmq_dal_put_block_locked(TmqDalState* state, TmqDalBlockCache* cache, const TmqDalBlockRef* ref) {
  int rc = tmq_dal_lock(state);
  if (rc != 0) return rc;
  tmq_dal_put_block(cache, ref);
  tmq_dal_unlock(state);
  return 0;
}

// ---- the 3-D area of the current work area ----

namespace {

bool is_3d_layer(int32_t layer) { return layer == 25 || layer == 26 || layer == 27 || layer == 31; }

// The folder the 3-D tables lie in: map set 1's in several map sets, else the root.
std::string map_folder(const TmqDalWork* w) {
  const char* f = w->state.multi_set && w->paths.set_folder[0] ? w->paths.set_folder[0] : w->paths.root;
  return f != nullptr ? f : "";
}

std::string table_path(const TmqDalWork* w, const char* name) {
  std::string folder = map_folder(w);
  return folder.empty() ? std::string(name) : folder + (w->state.subfolder ? w->state.subfolder : "") + name;
}

// Drops the cached blocks the 3-D area served: those of the 3-D layers and,
// with the layer-43 table, of layer 43. A block a holder still has goes when
// it is given back.
void drop_area_blocks(void* context) {
  auto* w = static_cast<TmqDalWork*>(context);
  bool with43 = w->unit_tables.area_layer43 != nullptr;
  // Counting down keeps the entries still to be visited in place if a drop takes one out of the
  // list.
  for (int i = w->cache.count - 1; i >= 0; --i) {
    const TmqDalBlock& b = w->cache.entries[i];
    if (b.is_fragment || !(is_3d_layer(b.layer) || (with43 && b.layer == 43))) continue;
    tmq_dal_drop_block(w, b.cell_id, b.layer);
  }
}

// The data lies in the cache block itself, so it is good only while the block is held. On failure
// the outputs are left as they were.
int load_area_unit(void* context, int32_t id, int32_t layer, const uint8_t** data, int32_t* size) {
  auto* w = static_cast<TmqDalWork*>(context);
  TmqDalBlock* b = nullptr;
  int rc = tmq_dal_load_unit(w, id, layer, &b);
  if (rc != 0) return rc;
  *data = b->data;
  *size = b->length;
  return 0;
}

int unhold_area_unit(void* context, int32_t id, int32_t layer) {
  return tmq_dal_give_back(static_cast<TmqDalWork*>(context), id, layer);
}

// Built afresh for each call, so it reflects the work area's state at that moment. map_folder is
// left to the caller, as only the area switch uses it.
TmqDal3dHooks hooks_of(TmqDalWork* w) {
  TmqDal3dHooks h;
  h.context = w;
  h.navists_open = w->navists != nullptr;
  h.map_open = w->open_flag.load() && w->form != kTmqFormNone;
  // The 3-D index read when the data set opened stands for the package file
  // whose header gives the 3-D data's readiness.
  const int32_t readiness = w->unit_tables.area.readiness;
  h.package_open = readiness >= 0 ? 1 : 0;
  h.package_word14 = h.package_open ? readiness : 0;
  h.drop_blocks = drop_area_blocks;
  h.load_unit = load_area_unit;
  h.unhold = unhold_area_unit;
  return h;
}

// Room from the heap for a table of work size `size`, with the slack to align
// it to 8 bytes as the table store wants.
void* heap_room(int32_t size) { return size > 0 && size < INT32_MAX - 8 ? tmq_dal_alloc(size + 8) : nullptr; }

// Rounds up to a multiple of 8: 0x1003 becomes 0x1008, and null stays null. The shift is at most 7
// bytes, within heap_room's slack. The room must be freed by its original pointer, not by this
// one.
void* aligned(void* room) {
  auto at = reinterpret_cast<uintptr_t>(room);
  return reinterpret_cast<void*>((at + 7) & ~static_cast<uintptr_t>(7));
}

void give_room(void** room) {
  // Clearing the pointer makes a second call harmless; the switch relies on this when it closes an
  // area that is already closed.
  if (*room != nullptr) tmq_dal_free(*room);
  *room = nullptr;
}

// Both the switch and tmq_dal_close_3d_area take this before the engine lock. Taking the two in
// the opposite order anywhere could deadlock.
std::mutex g_area_switch;

// Hangs the area's tables on the unit loader, or off it when the area is closed.
// Under the engine lock.
void publish(TmqDalWork* w) {
  TmqDalUnitTables& u = w->unit_tables;
  TmqDal3dState& a = u.area;
  if (a.open) {
    u.model = a.table;
    u.model_switch = 1;
    // Done on every switch, not just on the first open, because the variant depends on set and
    // subset while the table stays the same.
    fmt_model_parts::variant_of(a.set, a.subset, u.model_variant);
    u.layer43 = u.area_layer43;
  } else {
    // On the closing path a.table is already null, so the model is cleared in any case.
    if (u.model == a.table || a.table == nullptr) u.model = nullptr;
    u.model_switch = 0;
    u.model_variant[0] = u.model_variant[1] = 0;
    // The loader's pointer is compared and cleared before the table is closed, so it can't go on
    // pointing at a closed table.
    if (u.layer43 == u.area_layer43) u.layer43 = nullptr;
    if (u.area_layer43 != nullptr) tmq_cdt_close(u.area_layer43);
    u.area_layer43 = nullptr;
  }
}

}  // namespace

int tmq_dal_set_3d_area(int set, int subset) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return kTmqDalNoData;
  // Comes before hooks_of, which reads the open flag, the form and the readiness that go with the
  // data set.
  tmq_dal_open_data_set(w);
  // One switch at a time: the room is taken and given back outside the engine lock.
  std::lock_guard<std::mutex> one(g_area_switch);
  TmqDal3dHooks h = hooks_of(w);
  if (h.navists_open) return 0;
  if (!h.map_open) return kTmqDalNoData;
  std::string folder = map_folder(w);
  h.map_folder = folder.c_str();
  TmqDalUnitTables& u = w->unit_tables;
  TmqDal3dState& a = u.area;
  // The heap hands out room under the engine lock itself: take it first.
  bool opening = !a.open && !(set == -1 && subset == -1);
  if (opening) {
    int32_t work = tmq_cdt_exists(table_path(w, fmt_model_parts::kModelTable).c_str());
    if (work < 1) return kTmqDalNoData;
    // Room that is still large enough is used again. table_room records the table's work size
    // without the alignment slack.
    if (u.model_room == nullptr || a.table_room < work) {
      give_room(&u.model_room);
      u.model_room = heap_room(work);
      a.table_area = static_cast<uint8_t*>(aligned(u.model_room));
      a.table_room = u.model_room != nullptr ? work : 0;
      if (u.model_room == nullptr) {
        a.table_area = nullptr;
        return kTmqDalNoMemory;
      }
    }
    if (a.index_area == nullptr) {
      // The index is optional: without a usable file or enough heap, the area still opens and
      // blocks come from the tables alone.
      int32_t size = tmq_dal_get_3d_index_size(&w->state);
      if (size > 0 && (u.index_room = heap_room(size)) != nullptr) {
        a.index_area = static_cast<uint8_t*>(u.index_room);
        a.index_size = size;
      }
    }
    if (u.layer43_room == nullptr) {
      u.layer43_size = tmq_cdt_exists(table_path(w, fmt_model_parts::kLayer43Table).c_str());
      u.layer43_room = heap_room(u.layer43_size);
    }
  }
  int rc = tmq_dal_lock(&w->state);
  if (rc != 0) return rc;
  uint8_t was_open = a.open;
  rc = tmq_dal_set_3d_area(&w->state, &a, &h, set, subset);
  // The layer-43 table is opened only when the area goes from closed to open, and is optional: any
  // failure leaves its handle null and does not change rc. Its size is read again because the room
  // was measured before the lock was taken.
  if (rc == 0 && a.open && !was_open && u.layer43_room != nullptr && u.area_layer43 == nullptr) {
    std::string path = table_path(w, fmt_model_parts::kLayer43Table);
    int32_t work = tmq_cdt_exists(path.c_str());
    void* area = aligned(u.layer43_room);
    if (work > 0 && work <= u.layer43_size && tmq_cdt_open_ro(path.c_str(), area, work) == 0)
      u.area_layer43 = tmq_cdt_handle(area);
  }
  if (was_open && !a.open) {
    // Closing: blocks already dropped while the tables still answered; now hang them off.
    publish(w);
  } else if (a.open) {
    publish(w);
  }
  bool closed = !a.open;
  tmq_dal_unlock(&w->state);
  // Also reached when opening failed under the lock, so a failed switch keeps no room. It comes
  // after the unlock because the heap functions take the engine lock themselves.
  if (closed) {
    // Nothing of the area is open: its room goes back to the heap.
    give_room(&u.model_room);
    // The area pointers lead into the rooms being freed, so they are cleared with them; a null
    // index_area is also what makes the next open allocate the index again.
    a.table_area = nullptr;
    a.table_room = 0;
    a.index_area = nullptr;
    a.index_size = 0;
    give_room(&u.index_room);
    give_room(&u.layer43_room);
  }
  return rc;
}

int32_t tmq_dal_get_3d_info(int, int) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return 0;
  tmq_dal_open_data_set(w);
  TmqDal3dHooks h = hooks_of(w);
  return tmq_dal_get_3d_info(&h);
}

// Does not open the data set itself: until tmq_dal_set_3d_area has opened the area, the answer is
// kTmqDalNoData with a cleared reference.
int tmq_dal_get_3d_block(int32_t id, int kind, int from_index, TmqDalBlockRef* ref) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) {
    if (ref != nullptr) std::memset(ref, 0, sizeof *ref);
    return kTmqDalNoData;
  }
  TmqDal3dHooks h = hooks_of(w);
  return tmq_dal_get_3d_block(&w->state, &w->unit_tables.area, &h, id, kind, from_index, ref);
}

int tmq_dal_put_3d_block(const TmqDalBlockRef* ref, int) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return kTmqDalNoData;
  TmqDal3dHooks h = hooks_of(w);
  return tmq_dal_put_3d_block(&w->state, &w->unit_tables.area, &h, ref);
}

// Closes whatever the area has open and forgets its state, for when the data set itself goes away.
// If the lock can't be had, everything stays as it is.
void tmq_dal_close_3d_area(TmqDalWork* w) {
  if (w == nullptr) return;
  std::lock_guard<std::mutex> one(g_area_switch);
  TmqDalUnitTables& u = w->unit_tables;
  TmqDal3dState& a = u.area;
  if (tmq_dal_lock(&w->state) != 0) return;
  if (a.open) {
    // What the area served must not answer for another set opened later.
    drop_area_blocks(w);
    tmq_cdt_close(a.table);
    a.table = nullptr;
    a.open = 0;
  }
  publish(w);
  TmqDalPool* pool = w->state.pool;
  // Goes straight to the pool because the engine lock is already held here, and tmq_dal_free would
  // take it itself.
  for (void* room : {u.model_room, u.index_room, u.layer43_room})
    if (room != nullptr && pool != nullptr) tmq_pool_free(pool, room, -1);
  a = TmqDal3dState{};
  u.model_room = u.index_room = u.layer43_room = nullptr;
  tmq_dal_unlock(&w->state);
}
