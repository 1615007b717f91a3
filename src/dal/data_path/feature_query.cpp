// The feature query and the online data path.
#include "dal/data_path/feature_query.h"

#include <cstring>
#include <vector>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/base/package_header_layout.h"
#include "dal/data_path/data_service.h"
#include "dal/base/memory_pool.h"
#include "dal/base/unit_unpack.h"
#include "dal/aux_db/picture_files.h"
#include "dal/aux_db/pictures.h"
#include "dal/data_path/online_layout.h"
#include "dal/data_path/public_entries.h"
#include "dal/table_store/table_store.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/unit_index.h"
#include "dal/data_path/partition_index.h"
#include "dal/data_path/unit_cache.h"
#include "dal/data_path/cell_fetch.h"
#include "formats/scramble.h"

namespace {

// Answers a feature key with a block of data: from the block cache first, then from the local
// tables and store, and last by a request to the online service. tmq_dal_query sends kind 7 to the
// cell reader and runs the other kinds through query_locked under the work-area lock. Keys asked
// for are kept in a sorted pending list, which online_step and the batch request consult before
// asking; a received block, an absent mark or a refusal takes a key off. A new cache block is
// allocated, filled and then committed, and a failed fill turns it back into a free fragment.
constexpr int32_t kInputId = 20085;

int signed_cmp(int a, int b) { return a < b ? -1 : a > b ? 1 : 0; }

// Keys with the same sub-code share a record in the batch calls. Kind 8 is split by p6: 29 gives
// 28150, anything else 28106.
int32_t sub_code(const TmqFeatureKey& k) {
  switch (k.kind) {
    case 3: return 28109;
    case 6: return 28107;
    case 7: return 28093;
    case 8: return k.p6 == 29 ? 28150 : 28106;
    case 16: return 40001;
    default: return 28108;
  }
}

// Goes through the byte layout, so the two words in a cell hold the key as it is stored in tables
// and records.
void key_words(const TmqFeatureKey& k, int32_t out[2]) {
  namespace fk = feature_key_bytes;
  uint8_t b[fk::kSize];
  wr_i32(b + fk::kId, k.id);
  b[fk::kKind] = k.kind, b[fk::kP5] = k.p5, b[fk::kP6] = k.p6, b[fk::kP7] = k.p7;
  out[0] = rd_i32(b + fk::kFirstWord);
  out[1] = rd_i32(b + fk::kSecondWord);
}

// The caller provides room for the whole 8-byte key.
void write_key(uint8_t* at, const TmqFeatureKey& k) {
  namespace fk = feature_key_bytes;
  wr_i32(at + fk::kId, k.id);
  at[fk::kKind] = k.kind, at[fk::kP5] = k.p5, at[fk::kP6] = k.p6, at[fk::kP7] = k.p7;
}

// The cell points into the cache block and copies nothing, so its data lasts only as long as the
// block.
void fill_from_block(TmqDalCell* c, const TmqFeatureKey& k, const TmqDalBlock* b) {
  c->cell_id = b->cell_id;
  c->kind = b->layer;
  c->data = b->data;
  c->size = b->length;
  // Only the low four bits are passed on; the use count that a cache hit adds from bit 7 upward
  // does not show here.
  c->unit_flag = static_cast<int32_t>(b->flags & 0xF);
  key_words(k, c->key);
}

void add_pending(TmqDalWork* w, const TmqFeatureKey& k) {
  int pos = 0;
  // When the key is not found, pos is the place where it keeps the list sorted.
  if (tmq_dal_is_request_pending(w, &k, &pos)) return;
  // tmq_dal_request_mark_set leaves -1 here; the first key added starts a normal list again.
  if (w->pending_count < 0) w->pending_count = 0;
  // With a full list the request still goes out, but the key is not remembered and may be asked
  // for again.
  if (w->pending_count >= kTmqDalPendingMax) return;
  // Opens a gap at pos: with 5 keys and pos 2, three keys move up.
  std::memmove(&w->pending[pos + 1], &w->pending[pos], sizeof(TmqFeatureKey) * static_cast<size_t>(w->pending_count - pos));
  w->pending[pos] = k;
  ++w->pending_count;
}

void remove_pending(TmqDalWork* w, const TmqFeatureKey& k) {
  int pos = 0;
  if (!tmq_dal_is_request_pending(w, &k, &pos)) return;
  // Closes the gap: with 5 keys and pos 2, the two behind it move down.
  std::memmove(&w->pending[pos], &w->pending[pos + 1],
               sizeof(TmqFeatureKey) * static_cast<size_t>(w->pending_count - pos - 1));
  --w->pending_count;
}

// Record of one sub-code: code, sub-code, value, 32 entries, count, client value, callback.
struct Record {
  // The batch calls lay these out end to end, so this size is also the step from one record to the
  // next.
  uint8_t bytes[kTmqOnlineRecordSize + 8];
};

void start_record(Record* r, int32_t code, int32_t value, int16_t client, TmqDalQueryCallback cb) {
  // The zero fill also sets the entry count to 0, from which add_entry counts up.
  std::memset(r->bytes, 0, sizeof r->bytes);
  wr_i32(r->bytes + online_record::kRequestCode, kTmqOnlineRequestCode);
  wr_i32(r->bytes + online_record::kSubCode, code);
  wr_i32(r->bytes + online_record::kValue, value);
  wr_i16(r->bytes + online_record::kClient, client);
  wr_u64(r->bytes + online_record::kCallback, reinterpret_cast<uintptr_t>(cb));
}

bool add_entry(Record* r, const TmqFeatureKey& k) {
  int32_t n = online_record::count(r->bytes);
  // A full record refuses the entry and stays as it was.
  if (n >= kTmqOnlineRecordEntries) return false;
  write_key(online_record::entry(r->bytes, n), k);
  wr_i32(r->bytes + online_record::kCount, n + 1);
  return true;
}

// Entries a key puts into its record: kind-7 keys carry the layer code (the
// road network's kind 6 asks for layers 2, 3 and 5).
int request_entries(const TmqFeatureKey& k, TmqFeatureKey out[3]) {
  if (k.kind != 7) {
    out[0] = k;
    return 1;
  }
  if (k.p5 == 6) {
    for (int i = 0; i < 3; ++i) {
      out[i] = k;
      out[i].p5 = static_cast<uint8_t>(i == 0 ? 2 : i == 1 ? 3 : 5);
    }
    return 3;
  }
  out[0] = k;
  int shifted;
  int32_t layer = tmq_dal_kind_layer(k.p5, &shifted);
  // A code that maps to no layer is passed on unchanged.
  out[0].p5 = static_cast<uint8_t>(layer < 0 ? k.p5 : layer);
  return 1;
}

// One request for a key, sent with the lock released; 216, or 218 when refused.
int ask_online(TmqDalWork* w, const TmqFeatureKey& k, TmqDalQueryCallback cb, int32_t value) {
  // The record lives on the stack, so the service can use it only until send returns.
  Record r;
  start_record(&r, sub_code(k), value, w->client_value, cb);
  TmqFeatureKey entries[3];
  int n = request_entries(k, entries);
  for (int i = 0; i < n; ++i) add_entry(&r, entries[i]);
  // Noted before the lock is released, so another thread asking for the same key meanwhile finds
  // it pending.
  add_pending(w, k);
  ++w->request_count;
  // Read under the lock, because the lock is not held during the call.
  TmqDalDataService* s = w->service;
  tmq_dal_unlock(&w->state);
  int answer = (s != nullptr && s->send != nullptr) ? s->send(s->self, r.bytes, 1) : 0;
  // The callers entered with the lock held and release it themselves. The cache may have changed
  // in between, so block pointers found earlier must be looked up again.
  tmq_dal_lock(&w->state);
  if (answer != kTmqServiceRefused) return kTmqDalRequested;
  // A refused request is not waited for: the key may be asked for again.
  remove_pending(w, k);
  return kTmqDalServiceRefused;
}

// None of its answers means data is at hand. A pending key is reported as requested before the
// closed check, so it is still waited for after requests have stopped.
int online_step(TmqDalWork* w, const TmqFeatureKey& k, TmqDalQueryCallback cb, int32_t value) {
  if (w->service == nullptr) return kTmqDalNoData;
  if (tmq_dal_is_request_pending(w, &k, nullptr)) return kTmqDalRequested;
  if (tmq_dal_online_closed(w)) return kTmqDalBadData;
  return ask_online(w, k, cb, value);
}

// A cache block filled by the service's decoder; 0 or a status.
int decode_into_cache(TmqDalWork* w, int32_t id, uint32_t code, int32_t sub, const uint8_t* in, int32_t in_size,
                      int32_t threshold, TmqDalBlock** out) {
  // The decoded size is not known yet; the block gets an estimate made from the stored size.
  int32_t estimate = tmq_dal_unit_buffer_size(in_size);
  TmqDalBlock* b = tmq_dal_alloc_block(&w->cache, id, static_cast<int32_t>(code), estimate);
  if (b == nullptr) return kTmqDalNoMemory;
  // Goes in as the room available and comes back as the bytes written.
  int32_t length = estimate;
  // A missing decoder counts as a failure, and so does a length outside 0 to estimate.
  if (w->service->decode == nullptr || w->service->decode(w->service->self, sub, in, in_size, b->data, &length) != 0 ||
      length < 0 || length > estimate) {
    tmq_dal_fragment_block(&w->cache, b);
    // With both ids at -1 no lookup can take the fragment for the old key.
    b->cell_id = -1, b->layer = -1;
    return kTmqDalInflateFailed;
  }
  b->length = length;
  b->flags = 0;
  // The length is usually below the estimate, so the unused end is dealt with before the block is
  // committed.
  tmq_dal_trim_block(w, b, length, threshold);
  tmq_dal_commit_block(&w->cache, b, tmq_dal_next_stamp(&w->cache));
  *out = b;
  return 0;
}

// Reads a NaviDBuf row into a temporary buffer at the heap's upper end.
uint8_t* read_row(TmqDalWork* w, int32_t id, uint32_t code, int32_t size) {
  int status = 0;
  auto* in = static_cast<uint8_t*>(tmq_pool_alloc(w->state.pool, size, 1, kInputId, &status));
  if (in == nullptr) return nullptr;
  if (tmq_dal_dbuf_read(w, id, code, in, size, nullptr) != size) {
    tmq_pool_free(w->state.pool, in, kInputId);
    return nullptr;
  }
  return in;
}

// Kind-8 blocks of parameter 28 from the local key-28 table (the table opened by
// name; rows keyed by the feature key, column 1 the stored block), decoded by
// the online service's decoder into the cache.
int read_table28_block(TmqDalWork* w, const TmqFeatureKey& k, TmqDalCell* c, int32_t id, uint32_t code) {
  uint8_t key[8];
  write_key(key, k);
  // The caller has already checked that this table is open.
  TmqCdtTable* t = w->named_table;
  // A successful find makes the row current, and the column calls below act on it.
  if (tmq_cdt_find_key(t, key) == nullptr) return kTmqDalNoData;
  int32_t stored = tmq_cdt_get_column_size(t, 1);
  // Without a service there is no decoder, so the row is of no use.
  if (stored < 1 || w->service == nullptr) return kTmqDalNoData;
  int status = 0;
  auto* in = static_cast<uint8_t*>(tmq_pool_alloc(w->state.pool, stored, 1, kInputId, &status));
  if (in == nullptr) return kTmqDalNoMemory;
  TmqDalBlock* b = nullptr;
  int rc = kTmqDalBadData;
  if (tmq_cdt_get_column(t, 1, in, stored) == stored) rc = decode_into_cache(w, id, code, 28106, in, stored, 4096, &b);
  // Freed before the status is looked at, so success and failure both give it back.
  tmq_pool_free(w->state.pool, in, kInputId);
  if (rc == 0) fill_from_block(c, k, b);
  return rc;
}

// Copies column 2 of the table's current row (size bytes) into a new cache
// block under (id, code) and describes it in the cell; a short read leaves the
// room as a free fragment.
int column_into_cache(TmqDalWork* w, TmqCdtTable* t, int32_t size, const TmqFeatureKey& k, TmqDalCell* c,
                      int32_t id, uint32_t code, uint32_t stamp) {
  TmqDalBlock* b = tmq_dal_alloc_block(&w->cache, id, static_cast<int32_t>(code), size);
  if (b == nullptr) return kTmqDalNoMemory;
  // Read straight into the cache block, with no buffer in between.
  if (tmq_cdt_get_column(t, 2, b->data, size) != size) {
    tmq_dal_fragment_block(&w->cache, b);
    b->cell_id = -1, b->layer = -1;
    return kTmqDalBadData;
  }
  b->length = size;
  b->flags = 0;
  tmq_dal_commit_block(&w->cache, b, stamp);
  fill_from_block(c, k, b);
  return 0;
}

// Kind-1 blocks from the picture file: the stored record behind a 40-byte
// picture header, the form online picture blocks arrive in. The record's size
// is asked first, then it is read straight into the block.
int picture_into_cache(TmqDalWork* w, const TmqFeatureKey& k, TmqDalCell* c, int32_t id, uint32_t code,
                       uint32_t stamp) {
  // This first call has no buffer and serves only to learn the record's size, returned in value20.
  TmqPictureInfo info{};
  int rc = tmq_dal_load_picture_record(k.id, k.p6, k.p5, &info);
  if (rc != 0) return rc;
  int32_t size = info.value20;
  // The upper bound keeps the sum with the header within 32 bits: with a 40-byte header the
  // largest record is 2147483607 bytes.
  if (size <= 0 || size > INT32_MAX - kTmqPictureHeaderSize) return kTmqDalNoData;
  TmqDalBlock* b = tmq_dal_alloc_block(&w->cache, id, static_cast<int32_t>(code), size + kTmqPictureHeaderSize);
  if (b == nullptr) return kTmqDalNoMemory;
  info = TmqPictureInfo{};
  // The record goes behind the header, whose fields are known only after this second call.
  info.buffer = b->data + kTmqPictureHeaderSize;
  info.capacity = size;
  rc = tmq_dal_load_picture_record(k.id, k.p6, k.p5, &info);
  // A record whose size differs from the first answer is not kept.
  if (rc != 0 || info.capacity != size) {
    tmq_dal_fragment_block(&w->cache, b);
    b->cell_id = -1, b->layer = -1;
    return rc != 0 ? rc : kTmqDalBadData;
  }
  uint8_t* h = b->data;
  // Header bytes not written below must read as zero, not as leftovers of an earlier block.
  std::memset(h, 0, kTmqPictureHeaderSize);
  wr_i16(h + picture_head::kWidth, info.width);
  wr_i16(h + picture_head::kHeight, info.height);
  wr_i32(h + picture_head::kValue12, info.value12);
  wr_i32(h + picture_head::kValue20, info.value20);
  wr_i32(h + picture_head::kValue24, info.value24);
  wr_i16(h + picture_head::kKind, info.kind);
  b->length = size + kTmqPictureHeaderSize;
  b->flags = 0;
  tmq_dal_commit_block(&w->cache, b, stamp);
  fill_from_block(c, k, b);
  return 0;
}

// Kind-17 blocks: the record of the quad-key tile table (partition -1) keyed by
// the id with kind byte 0 and first parameter '1'; column 2 is the block.
int read_tile_record(TmqDalWork* w, const TmqFeatureKey& k, TmqDalCell* c, int32_t id, uint32_t code,
                     uint32_t stamp) {
  // Gives a slot in partition_tables, or a negative number when the table cannot be opened.
  int slot = tmq_dal_open_partition_table(w, -1, 8);
  if (slot < 0) return kTmqDalNoData;
  TmqCdtTable* t = w->partition_tables[slot].table;
  uint8_t key[8] = {};
  wr_i32(key, k.id);
  key[5] = '1';
  if (tmq_cdt_find_key(t, key) == nullptr) return kTmqDalNoData;
  int32_t size = tmq_cdt_get_column_size(t, 2);
  // Four bytes or fewer count as no data, in line with the 4-byte absent mark of the block store.
  if (size <= 4) return kTmqDalNoData;
  return column_into_cache(w, t, size, k, c, id, code, stamp);
}

// Runs with the lock held. The first source that has the key ends the search, and for some kinds a
// source ends it even on a miss. ask_online releases the lock for a while on the way.
int query_locked(TmqDalWork* w, const TmqFeatureKey& k, TmqDalCell* c, TmqDalQueryCallback cb, int32_t value) {
  int32_t id;
  uint32_t code;
  tmq_dal_split_feature_key(&k, &id, &code);
  // One stamp serves the whole query: a block hit in the cache and one newly committed under it
  // count as used at the same time.
  uint32_t stamp = tmq_dal_next_stamp(&w->cache);
  auto hit = [&](TmqDalBlock* b) {
    ++b->ref_count;
    // Counts uses above the low flag bits: three hits add 384 and leave bits 0 to 6 as they were.
    b->flags += 128;
    b->last_use = stamp;
    fill_from_block(c, k, b);
    return 0;
  };
  // Drops put off earlier are done before the lookup, so that a block on the list is not served
  // once more. The list is emptied whatever each drop answers.
  if (k.kind == 8 && k.p6 == 29) {
    for (int i = 0; i < w->drop_count; ++i) {
      int32_t did;
      uint32_t dcode;
      tmq_dal_split_feature_key(&w->drop_keys[i], &did, &dcode);
      tmq_dal_drop_block(w, did, static_cast<int32_t>(dcode));
    }
    w->drop_count = 0;
  }
  if (TmqDalBlock* b = tmq_dal_find_block(&w->cache, id, static_cast<int32_t>(code))) {
    if (k.kind == 8 && k.p6 == 29 && w->service != nullptr && w->service->check != nullptr) {
      int answer = w->service->check(w->service->self, id, k.p5, b->data, b->length);
      // 0 means the block is good as it is. 2 means it must not be shown, so only the request's
      // status is returned. Any other answer asks for a newer block and still serves this one.
      if (answer != 0) {
        if (tmq_dal_online_closed(w)) return kTmqDalBadData;
        int rc = ask_online(w, k, cb, value);
        if (answer == 2) return rc;
        // The lock was released during the request, so the block may have gone and the old pointer
        // cannot be trusted.
        b = tmq_dal_find_block(&w->cache, id, static_cast<int32_t>(code));
        if (b == nullptr) return rc;
      }
    }
    return hit(b);
  }
  // A miss in this table is final: neither the block store nor the service is asked.
  if (k.kind == 8 && k.p6 == 28 && w->named_table != nullptr) return read_table28_block(w, k, c, id, code);
  if (k.kind == 17) return read_tile_record(w, k, c, id, code, stamp);
  // With no buffer this returns only the stored size: 4 is the absent mark, more than 4 a real
  // block, less means nothing usable is stored.
  int32_t stored = tmq_dal_dbuf_read(w, id, code, nullptr, 0, nullptr);
  if (k.kind == 8 || k.kind == 16 || k.kind == 3) {
    // The service has already said it has nothing, so no new request is made.
    if (stored == 4) return kTmqDalNoData;
    // Kind 8 needs the service's decoder; kinds 16 and 3 can be read without a service.
    if (stored > 4 && (k.kind == 16 || w->service != nullptr || k.kind == 3)) {
      uint8_t* in = read_row(w, id, code, stored);
      if (in == nullptr) return kTmqDalNoMemory;
      TmqDalBlock* b = nullptr;
      int rc;
      if (k.kind == 16) {
        b = tmq_dal_alloc_block(&w->cache, id, static_cast<int32_t>(code), stored);
        if (b == nullptr) rc = kTmqDalNoMemory;
        else {
          std::memcpy(b->data, in, static_cast<size_t>(stored));
          b->length = stored;
          b->flags = 0;
          tmq_dal_commit_block(&w->cache, b, stamp);
          rc = 0;
        }
      } else if (k.kind == 3) {
        int32_t estimate = tmq_dal_unit_buffer_size(stored);
        b = tmq_dal_alloc_block(&w->cache, id, static_cast<int32_t>(code), estimate);
        if (b == nullptr) {
          rc = kTmqDalNoMemory;
        } else {
          // Kind 3 is unpacked here with the scramble type of the data set's first package header.
          int type = package_header::scramble_type(w->state.header[0]);
          int32_t length = 0;
          bool damaged = false;
          if (tmq_dal_unpack_unit(TmqDalPackedUnit{in, stored, type, kTmqDalSizeUnstated}, b->data, estimate, &length,
                                  &damaged) != 0) {
            tmq_dal_fragment_block(&w->cache, b);
            b->cell_id = -1, b->layer = -1;
            b = nullptr;
            // A damaged row is deleted from the store, so that a later query can ask online for a
            // new copy.
            if (damaged) tmq_dal_delete_key_block(w, &k);
            rc = kTmqDalInflateFailed;
          } else {
            tmq_dal_keep_inflated_block(w, b, length, 2048, stamp);
            rc = 0;
          }
        }
      } else {
        rc = decode_into_cache(w, id, code, sub_code(k), in, stored, 4096, &b);
      }
      // Reached from every branch above, so the temporary row is freed whatever the outcome.
      tmq_pool_free(w->state.pool, in, kInputId);
      if (rc == 0) {
        fill_from_block(c, k, b);
        return 0;
      }
      // A kind-8 row that does not decode is treated as missing and asked for online. Other
      // failures are returned.
      if (rc != kTmqDalInflateFailed || k.kind == 3) return rc;
    }
    return online_step(w, k, cb, value);
  }
  // Quad-key tiles: the tile table of partition -1 holds the size in the first
  // word of column 1 and the data in column 2.
  if (k.kind == 6) {
    int slot = tmq_dal_open_partition_table(w, -1, 8);
    if (slot >= 0) {
      TmqCdtTable* t = w->partition_tables[slot].table;
      uint8_t key[8];
      write_key(key, k);
      uint8_t head[4];
      if (tmq_cdt_find_key(t, key) != nullptr && tmq_cdt_get_column(t, 1, head, 4) == 4) {
        int32_t size = rd_i32(head);
        // The two columns must agree on the size; if they do not, the search goes on with the
        // stored row.
        if (size > 0 && tmq_cdt_get_column_size(t, 2) == size) {
          return column_into_cache(w, t, size, k, c, id, code, stamp);
        }
      }
    }
  }
  // While the picture file is open it alone answers kind 1, and a miss does not reach the store or
  // the service.
  if (k.kind == 1 && tmq_dal_picture_file_is_open(w)) return picture_into_cache(w, k, c, id, code, stamp);
  // Other kinds: a stored block is used as it is.
  if (stored == 4 && k.kind != 6) return kTmqDalNoData;
  if (stored > 4) {
    uint8_t* in = read_row(w, id, code, stored);
    if (in == nullptr) return kTmqDalNoMemory;
    TmqDalBlock* b = tmq_dal_alloc_block(&w->cache, id, static_cast<int32_t>(code), stored);
    int rc = kTmqDalNoMemory;
    if (b != nullptr) {
      std::memcpy(b->data, in, static_cast<size_t>(stored));
      b->length = stored;
      b->flags = 0;
      tmq_dal_commit_block(&w->cache, b, stamp);
      fill_from_block(c, k, b);
      rc = 0;
    }
    tmq_pool_free(w->state.pool, in, kInputId);
    return rc;
  }
  return online_step(w, k, cb, value);
}

}  // namespace

// Order: id, p5, kind, p7, p6, with the bytes taken as signed, so a p5 of 200 counts as -56 and
// sorts before 1. The pending list is sorted by this, so changing it breaks the search.
int tmq_dal_compare_feature_keys(const TmqFeatureKey* a, const TmqFeatureKey* b) {
  if (a->id != b->id) return a->id < b->id ? -1 : 1;
  if (int r = signed_cmp(static_cast<int8_t>(a->p5), static_cast<int8_t>(b->p5))) return r;
  if (int r = signed_cmp(static_cast<int8_t>(a->kind), static_cast<int8_t>(b->kind))) return r;
  if (int r = signed_cmp(static_cast<int8_t>(a->p7), static_cast<int8_t>(b->p7))) return r;
  return signed_cmp(static_cast<int8_t>(a->p6), static_cast<int8_t>(b->p6));
}

// Binary search for the first key not below k. The position is where the key is or where it
// belongs: for ids 10, 20 and 30, looking up 25 gives 0 with position 2.
int tmq_dal_is_request_pending(const TmqDalWork* w, const TmqFeatureKey* k, int* position) {
  if (position) *position = 0;
  if (w == nullptr || k == nullptr || w->pending_count <= 0) return 0;
  int lo = 0, hi = w->pending_count;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (tmq_dal_compare_feature_keys(&w->pending[mid], k) < 0) lo = mid + 1;
    else hi = mid;
  }
  if (position) *position = lo;
  return lo < w->pending_count && tmq_dal_compare_feature_keys(&w->pending[lo], k) == 0 ? 1 : 0;
}

// Requests stop when there is no block store, or once either counter has passed 1000000.
int tmq_dal_online_closed(const TmqDalWork* w) {
  return (w == nullptr || w->dbuf == nullptr || w->request_count > 1000000 || w->not_stored > 1000000) ? 1 : 0;
}

void tmq_dal_request_mark_clear() {
  if (TmqDalWork* w = tmq_dal_current()) w->pending_count = 0;
}
void tmq_dal_request_mark_set() {
  // A negative count reads as an empty list in the lookup, and add_pending turns it back to 0.
  if (TmqDalWork* w = tmq_dal_current()) w->pending_count = -1;
}

void tmq_dal_set_data_service(TmqDalDataService* service) {
  // Only the pointer is kept, so the service must outlive its use here.
  if (TmqDalWork* w = tmq_dal_current()) w->service = service;
}

// Looks only at local data and sends nothing. Kinds not listed, such as 8 and 17, answer 0 even
// when a block is stored, so callers check those themselves.
int tmq_dal_key_available(TmqDalWork* w, const TmqFeatureKey* k) {
  if (w == nullptr || k == nullptr) return 0;
  int32_t id;
  uint32_t code;
  tmq_dal_split_feature_key(k, &id, &code);
  switch (k->kind) {
    case 1: case 3: case 6: case 16: return tmq_dal_dbuf_has_block(w, id, code);
    case 7: {
      int shifted;
      int32_t layer = tmq_dal_kind_layer(k->p5, &shifted);
      // The data set's own units come first, then the store of received blocks.
      if (layer >= 0 && tmq_dal_find_cell_unit(w, id, layer) > 0) return 1;
      return tmq_dal_dbuf_has_block(w, id, code);
    }
    default: return 0;
  }
}

int tmq_dal_query(const TmqFeatureKey* key, TmqDalCell* c, TmqDalQueryCallback cb, int32_t value) {
  if (key == nullptr || c == nullptr) return kTmqDalBadArgument;
  std::memset(c, 0, sizeof *c);
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return kTmqDalNoData;
  if (key->kind == 7) {
    int rc = tmq_dal_get_cell(key->id, key->p5, c);
    // Set again after the cell reader has run, so the cell names its key whatever the outcome.
    key_words(*key, c->key);
    if (rc == 0) return 0;
    // Brought to the common "no data" status, the only one that may lead to an online request when
    // local data exists.
    if (rc == kTmqDalLayerAbsent) rc = kTmqDalNoData;
    // With local data an error other than "no data" is final. Without it any failure may go on to
    // the service.
    if (w->object_count > 0 || w->form == kTmqFormPartition || w->form == kTmqFormPackageStore) {
      if (rc != kTmqDalNoData || w->service == nullptr) return rc;
    }
    if (w->service == nullptr) return kTmqDalNoData;
    int lrc = tmq_dal_lock(&w->state);
    if (lrc != 0) return lrc;
    // A layer the service said it does not have is not asked for again.
    int32_t id;
    uint32_t code;
    tmq_dal_split_feature_key(key, &id, &code);
    int out = tmq_dal_dbuf_read(w, id, code, nullptr, 0, nullptr) == 4 ? kTmqDalNoData : online_step(w, *key, cb, value);
    tmq_dal_unlock(&w->state);
    return out;
  }
  // Done before the lock is taken, as in tmq_dal_register_extra_set.
  tmq_dal_open_data_set(w);
  key_words(*key, c->key);
  int rc = tmq_dal_lock(&w->state);
  if (rc != 0) return rc;
  if (w->cache.pool == nullptr) rc = kTmqDalNoMemory;
  else rc = query_locked(w, *key, c, cb, value);
  tmq_dal_unlock(&w->state);
  if (rc != 0) {
    // Clears fields a failed step may have set, but keeps the key so the caller can tell what the
    // answer belongs to.
    std::memset(c, 0, sizeof *c);
    key_words(*key, c->key);
  }
  return rc;
}

// Returns the number of keys newly put into records, 0 when the service turns them down, or -1 for
// bad arguments or a busy lock.
int tmq_dal_request_online_keys(const TmqFeatureKey* keys, int count, TmqDalQueryCallback cb, int32_t value) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || w->service == nullptr || keys == nullptr || count < 0) return -1;
  if (tmq_dal_lock(&w->state) != 0) return -1;
  std::vector<Record> records;
  std::vector<int32_t> codes;
  int put = 0;
  for (int i = 0; i < count; ++i) {
    const TmqFeatureKey& k = keys[i];
    if (tmq_dal_is_request_pending(w, &k, nullptr) || tmq_dal_key_available(w, &k)) continue;
    int32_t id;
    uint32_t code;
    tmq_dal_split_feature_key(&k, &id, &code);
    // tmq_dal_key_available does not cover kind 8, so its stored blocks are checked here. With p6
    // 29 a stored block does not stop the request.
    if (k.kind == 8 && k.p6 != 29 && tmq_dal_dbuf_has_block(w, id, code)) continue;
    int32_t sc = sub_code(k);
    size_t r = 0;
    while (r < codes.size() && codes[r] != sc) ++r;
    // One record for each sub-code; codes[r] always belongs to records[r].
    if (r == codes.size()) {
      codes.push_back(sc);
      records.emplace_back();
      start_record(&records.back(), sc, value, w->client_value, cb);
    }
    TmqFeatureKey entries[3];
    int n = request_entries(k, entries);
    // A key that does not fit is passed over without being marked pending, so a later call can ask
    // for it. A three-entry key fits behind 25 entries, since 25 + 3 = 28, but not behind 26.
    if (online_record::count(records[r].bytes) + n > (n > 1 ? 28 : kTmqOnlineRecordEntries)) continue;
    for (int e = 0; e < n; ++e) add_entry(&records[r], entries[e]);
    add_pending(w, k);
    ++put;
  }
  int result = put;
  if (!records.empty() && !tmq_dal_online_closed(w)) {
    std::vector<uint8_t> flat;
    for (const Record& r : records) flat.insert(flat.end(), r.bytes, r.bytes + sizeof r.bytes);
    // Counts records, not keys, towards the limit in tmq_dal_online_closed.
    w->request_count += static_cast<int32_t>(records.size());
    TmqDalDataService* s = w->service;
    // The records are copies and the service pointer was taken under the lock, so nothing shared
    // is needed while sending. The lock is not taken again.
    tmq_dal_unlock(&w->state);
    int answer = s->send != nullptr ? s->send(s->self, flat.data(), static_cast<int>(records.size())) : 0;
    return answer != 0 ? 0 : result;
  }
  tmq_dal_unlock(&w->state);
  return result;
}

// Takes no lock, skips no key that is pending or already stored, and marks nothing as pending. The
// records carry no callback.
int tmq_dal_prefetch_keys(int32_t value, const TmqFeatureKey* keys, int count) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || w->service == nullptr || w->service->prefetch == nullptr || keys == nullptr) return 0;
  std::vector<Record> records;
  std::vector<int32_t> codes;
  for (int i = 0; i < count; ++i) {
    int32_t sc = sub_code(keys[i]);
    size_t r = 0;
    while (r < codes.size() && codes[r] != sc) ++r;
    if (r == codes.size()) {
      codes.push_back(sc);
      records.emplace_back();
      start_record(&records.back(), sc, value, w->client_value, nullptr);
    }
    TmqFeatureKey entries[3];
    int n = request_entries(keys[i], entries);
    // Entries beyond the record's room are left out, as add_entry refuses them.
    for (int e = 0; e < n; ++e) add_entry(&records[r], entries[e]);
  }
  std::vector<uint8_t> flat;
  for (const Record& r : records) flat.insert(flat.end(), r.bytes, r.bytes + sizeof r.bytes);
  return w->service->prefetch(w->service->self, value, kTmqOnlineRequestCode, flat.data(),
                              static_cast<int>(records.size()));
}

int tmq_dal_put_received_block(TmqDalWork* w, const TmqFeatureKey* key, const uint8_t* data, int32_t size) {
  // Four bytes is the absent mark, not a block; nothing is stored and the pending list is not
  // touched.
  if (size == 4) return kTmqDalNoData;
  if (size < 4 || key == nullptr || data == nullptr) return kTmqDalRefused;
  if (w == nullptr || w->service == nullptr) return kTmqDalRefused;
  if (tmq_dal_lock(&w->state) != 0) return kTmqDalLockBusy;
  int rc;
  if (w->cache.pool == nullptr) {
    rc = kTmqDalNoMemory;
  } else {
    int32_t id;
    uint32_t code;
    tmq_dal_split_feature_key(key, &id, &code);
    TmqDalBlock* b = nullptr;
    // The older block of the key goes first; one a cell still reads stays, and
    // the new block is refused rather than stored beside it.
    rc = tmq_dal_drop_block(w, id, static_cast<int32_t>(code));
    if (rc == 0) rc = decode_into_cache(w, id, code, sub_code(*key), data, size, 4096, &b);
    // No cell has been given this block, so it starts without a reader.
    if (rc == 0) b->ref_count = 0;
    // The answer has arrived: the key is no longer pending.
    remove_pending(w, *key);
  }
  tmq_dal_unlock(&w->state);
  return rc;
}

// Takes the key off the pending list so it can be asked for again; 1 when it was there.
int tmq_dal_forget_request(const TmqFeatureKey* key) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || key == nullptr) return 0;
  if (tmq_dal_lock(&w->state) != 0) return 0;
  const bool pending = tmq_dal_is_request_pending(w, key, nullptr);
  if (pending) remove_pending(w, *key);
  tmq_dal_unlock(&w->state);
  return pending ? 1 : 0;
}

int tmq_dal_put_absent_block(const TmqFeatureKey* key) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || key == nullptr) return kTmqDalRefused;
  if (tmq_dal_lock(&w->state) != 0) return kTmqDalLockBusy;
  int32_t id;
  uint32_t code;
  tmq_dal_split_feature_key(key, &id, &code);
  // The size is the mark, not the content: query_locked sees 4 stored bytes and answers "no data"
  // without asking again.
  const uint8_t none[4] = {};
  const int rc = w->dbuf != nullptr ? tmq_dal_dbuf_store(w, id, code, none, 4, 1, nullptr, 0) : kTmqDalRefused;
  // Taken off even when nothing could be stored, because the answer has arrived.
  remove_pending(w, *key);
  tmq_dal_unlock(&w->state);
  return rc;
}

int32_t tmq_dal_read_stored_block(TmqDalWork* w, int32_t id, uint32_t code, uint8_t* buffer, int32_t size,
                                  int32_t* inflated) {
  return tmq_dal_dbuf_read(w, id, code, buffer, size, inflated);
}

int tmq_dal_stored_key_exists(TmqDalWork* w, int32_t id, uint32_t code) { return tmq_dal_dbuf_has_block(w, id, code); }

// Returns -1 when the key is not cached, 0 when the service rejected the block and a drop was
// asked for, and 1 when it can be used. The entry is only lent: no reader is counted for it.
int tmq_dal_check_cached_block(TmqDalWork* w, const TmqFeatureKey* key, TmqDalBlock** entry) {
  if (entry) *entry = nullptr;
  if (w == nullptr || key == nullptr) return -1;
  int32_t id;
  uint32_t code;
  tmq_dal_split_feature_key(key, &id, &code);
  TmqDalBlock* b = tmq_dal_find_block(&w->cache, id, static_cast<int32_t>(code));
  if (b == nullptr) return -1;
  if (w->service == nullptr || w->service->check == nullptr) {
    if (entry) *entry = b;
    return 1;
  }
  int answer = w->service->check(w->service->self, id, key->p5, b->data, b->length);
  // Only 2 rejects the block. Other answers keep it, and unlike query_locked this sends no request
  // for a newer one.
  if (answer == 2) {
    tmq_dal_drop_block(w, id, static_cast<int32_t>(code));
    return 0;
  }
  if (entry) *entry = b;
  return 1;
}
