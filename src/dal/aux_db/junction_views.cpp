// Junction views: kind-9 items and exits, view records, sub-entries, kind
// pairs and name records of the picture directory.
#include "dal/aux_db/junction_views.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "dal/aux_db/picture_files.h"
#include "dal/base/data_files.h"
#include "dal/data_path/work_area.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/road_network/junction_items.h"
#include "dal/status.h"
#include "util/byte_io.h"

namespace {

// View record (kTmqPictureViewRecordSize bytes).
namespace view_rec {
constexpr int kPicture = 0;      // int32 view picture id
constexpr int kType = 4;         // int8: 1 when the sub-entries carry arrow data
constexpr int kPairCount = 5;    // int8
constexpr int kSubCount = 6;     // int16
constexpr int kPairs = 8;        // int32 offset of the kind pairs
constexpr int kSubEntries = 12;  // int32 offset of the sub-entries
constexpr int kAlternate = 16;   // int32 alternate view index
constexpr int kTableSize = 12;   // record 1: int32 bytes of the view table
}  // namespace view_rec

// Sub-entry (kTmqPictureSubEntrySize bytes): code bits 0-7 selector, 8-11
// arrow kind, 12-13 flag pair A, 14-15 flag pair B, 16-31 display value.
namespace sub_rec {
constexpr int kCode = 0;
constexpr int kArrow = 4;
constexpr int kPairs = 8;
inline uint32_t selector(uint32_t code) { return code & 0xFF; }
}  // namespace sub_rec

namespace pair_rec {
constexpr int kSize = 8;
constexpr int kIndex = 0;
constexpr int kKind = 4;
}  // namespace pair_rec

// Name record (24 bytes): text offset from the name table at 4, text length
// in bytes at 8, a value at 10.
namespace name_rec {
constexpr int kSize = 24;
constexpr int kText = 4;
constexpr int kLength = 8;
constexpr int kValue = 10;
}  // namespace name_rec

constexpr int kMaxSubEntries = 15;
constexpr int kEntryStorage = 12;  // picture-file entry: the storage kind in the low byte of this word

// Check words of a filled record, from its view index.
void check_words(int32_t view, uint32_t out[3]) {
  const uint32_t v = static_cast<uint32_t>(view);
  out[0] = v ^ 0x4A565731u;
  out[1] = (v * 2654435761u) ^ 0x9E3779B9u;
  out[2] = ((v << 13) | (v >> 19)) ^ 0x5A5A5A5Au;
}
bool checked(const TmqJunctionView* v, bool first_only) {
  if (v == nullptr) return false;
  uint32_t c[3];
  check_words(v->view_index, c);
  return first_only ? v->check[0] == c[0] : std::memcmp(c, v->check, sizeof c) == 0;
}

// Where view records and name records come from: the head blob of a
// partitioned data set, else the package file.
struct Source {
  TmqDalWork* w = nullptr;
  const uint8_t* blob = nullptr;
  int64_t blob_size = 0;
  bool read(int window, int64_t offset, int32_t size, void* out) const {
    if (offset < 0 || size < 0) return false;
    if (blob != nullptr) {
      if (offset > blob_size - size) return false;
      std::memcpy(out, blob + offset, static_cast<size_t>(size));
      return true;
    }
    return tmq_dal_read_picture_package(w, window, offset, size, out);
  }
};

// The head blob of a partitioned data set: 0, 205 none, 208 no memory.
int read_head_blob(TmqDalWork* w, std::vector<uint8_t>& blob) {
  const int32_t length = tmq_dal_read_picture_head(w, nullptr, 0);
  if (length <= 0) return kTmqDalNoData;
  try {
    blob.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return kTmqDalNoMemory;
  }
  if (tmq_dal_read_picture_head(w, blob.data(), length) != length) return kTmqDalNoData;
  return 0;
}

// View record `index` of the view table, whose record 1 gives the table's
// size: false for an index outside the table.
bool read_view(const Source& src, const TmqDalPictureFile* p, int32_t index, uint8_t rec[kTmqPictureViewRecordSize]) {
  if (index < 1 || p->directory.view_table <= 0) return false;
  uint8_t head[kTmqPictureViewRecordSize];
  const int64_t table = p->directory.view_table;
  if (!src.read(kTmqPictureWindowViews, table + kTmqPictureViewRecordSize, kTmqPictureViewRecordSize, head))
    return false;
  if (index >= rd_i32(head + view_rec::kTableSize) / kTmqPictureViewRecordSize) return false;
  return src.read(kTmqPictureWindowViews, table + int64_t{index} * kTmqPictureViewRecordSize,
                  kTmqPictureViewRecordSize, rec);
}

// The sub-entries of a view record (1 to 15 of them, else none).
int read_subs(const Source& src, const uint8_t* rec, uint8_t* subs) {
  const int n = rd_i16(rec + view_rec::kSubCount);
  if (n < 1 || n > kMaxSubEntries) return 0;
  if (!src.read(kTmqPictureWindowSubEntries, rd_i32(rec + view_rec::kSubEntries), n * kTmqPictureSubEntrySize, subs))
    return 0;
  return n;
}

const uint8_t* sub_for(const uint8_t* subs, int n, uint32_t selector) {
  for (int i = 0; i < n; ++i) {
    const uint8_t* s = subs + i * kTmqPictureSubEntrySize;
    if (sub_rec::selector(rd_u32(s + sub_rec::kCode)) == selector) return s;
  }
  return nullptr;
}

void take_arrow(const uint8_t* sub, TmqJunctionView* out) {
  const uint32_t code = rd_u32(sub + sub_rec::kCode);
  out->arrow_index = rd_i32(sub + sub_rec::kArrow);
  out->arrow_kind = static_cast<uint8_t>((code >> 8) & 0xF);
  out->flags_a = static_cast<uint8_t>((code >> 12) & 3);
  out->flags_b = static_cast<uint8_t>((code >> 14) & 3);
  out->display_value = static_cast<uint16_t>(code >> 16);
}

// ---- the cache ----
struct CacheEntry {
  int32_t cell;
  int16_t item;
  int32_t exit_code;
  int16_t alternate;
  TmqJunctionView view;
};
// One cache for the process, as the lookups run on the UI thread; a lock keeps
// a lookup from another thread from seeing an entry half written.
struct Cache {
  std::mutex lock;
  const void* owner = nullptr;  // the picture reader the entries came from
  int32_t view_table = 0;
  CacheEntry entries[kTmqJunctionViewCacheEntries];
  int32_t count = 0;
  int64_t hits = 0;
};
Cache& cache() {
  static Cache c;
  return c;
}
// Entries of another picture reader (a data set closed and another opened)
// are dropped.
void cache_follow(Cache& c) {
  TmqDalWork* w = tmq_dal_current();
  const TmqDalPictureFile* p = w != nullptr ? w->picture_file : nullptr;
  const int32_t table = p != nullptr ? p->directory.view_table : 0;
  if (c.owner != p || c.view_table != table) {
    c.owner = p;
    c.view_table = table;
    c.count = 0;
  }
  if (c.count > kTmqJunctionViewCacheEntries || c.count < 0) c.count = 0;
}

}  // namespace

int tmq_dal_junction_cache_find(int32_t cell_id, int32_t item, int32_t exit_code, int alternate,
                                TmqJunctionView* out) {
  Cache& c = cache();
  std::lock_guard<std::mutex> hold(c.lock);
  cache_follow(c);
  for (int32_t i = 0; i < c.count; ++i) {
    const CacheEntry& e = c.entries[i];
    if (e.cell == cell_id && e.item == static_cast<int16_t>(item) && e.exit_code == exit_code &&
        e.alternate == static_cast<int16_t>(alternate)) {
      if (out != nullptr) *out = e.view;
      ++c.hits;
      return 1;
    }
  }
  return 0;
}

void tmq_dal_junction_cache_put(int32_t cell_id, int32_t item, int32_t exit_code, int alternate,
                                const TmqJunctionView* view) {
  if (view == nullptr) return;
  Cache& c = cache();
  std::lock_guard<std::mutex> hold(c.lock);
  cache_follow(c);
  const int32_t keep = std::min(c.count, kTmqJunctionViewCacheEntries - 1);
  std::memmove(&c.entries[1], &c.entries[0], sizeof(CacheEntry) * static_cast<size_t>(keep));
  c.entries[0] = {cell_id, static_cast<int16_t>(item), exit_code, static_cast<int16_t>(alternate), *view};
  c.count = keep + 1;
}

void tmq_dal_junction_cache_clear() {
  Cache& c = cache();
  std::lock_guard<std::mutex> hold(c.lock);
  c.count = 0;
  c.hits = 0;
}

int64_t tmq_dal_junction_cache_hits() {
  Cache& c = cache();
  std::lock_guard<std::mutex> hold(c.lock);
  return c.hits;
}

int tmq_dal_get_junction_view(int32_t cell_id, int32_t item, int32_t exit_code, int alternate,
                              TmqJunctionView* out) {
  if (out == nullptr) return kTmqDalBadArgument;
  std::memset(out, 0, sizeof *out);
  if (item < 1) return kTmqDalBadArgument;
  TmqDalWork* w = tmq_dal_current();
  TmqDalPictureFile* p = w != nullptr ? tmq_dal_picture_state(w) : nullptr;
  if (p == nullptr) return kTmqDalNoData;
  if (p->kind_count <= 0) return kTmqDalRefused;
  const bool partitioned = w->form == kTmqFormPartition;
  if (!partitioned && (p->file == nullptr || p->package == nullptr)) return kTmqDalNoData;
  if (tmq_dal_junction_cache_find(cell_id, item, exit_code, alternate, out)) return 0;

  // The item and the exit's selector.
  TmqJunctionItem it;
  int rc = tmq_dal_read_junction_item(cell_id, item, &it);
  if (rc != 0) return rc;
  out->kind_count = p->kind_count;
  for (int i = 0; i < p->kind_count && i < kTmqJunctionViewKinds; ++i)
    out->kind_ids[i] = static_cast<int8_t>(p->kind_ids[i] & 0xFF);
  out->item_flag = it.flag;
  int at = -1;
  for (int i = 0; i < it.exit_count && at < 0; ++i)
    if (it.exit_codes[i] == exit_code) at = i;
  int32_t m = it.first_view;
  if (at < 0 || m <= 0) return kTmqDalBadArgument;
  const uint32_t selector = static_cast<uint32_t>(it.exit_selectors[at]) & 0xFF;
  out->exit_selector = static_cast<uint16_t>(it.exit_selectors[at]);

  std::vector<uint8_t> blob;
  Source src;
  src.w = w;
  if (partitioned) {
    rc = read_head_blob(w, blob);
    if (rc != 0) return rc;
    src.blob = blob.data();
    src.blob_size = static_cast<int64_t>(blob.size());
  }

  uint8_t rec[kTmqPictureViewRecordSize];
  uint8_t subs[kMaxSubEntries * kTmqPictureSubEntrySize];
  bool arrow_taken = false, id_taken = false, take_alternate = alternate != 0 || p->s_file != 0;
  bool retry = false;
  for (int pass = 0; pass < 2; ++pass) {
    if (take_alternate) {
      // The alternate path: the arrow of the current view, then its alternate view.
      if (!read_view(src, p, m, rec)) return kTmqDalBadArgument;
      if (rec[view_rec::kType] == 1) {
        const int n = read_subs(src, rec, subs);
        if (const uint8_t* s = sub_for(subs, n, selector)) {
          take_arrow(s, out);
          arrow_taken = true;
        }
      }
      if (!id_taken) {
        out->picture_id = rd_i32(rec + view_rec::kPicture);
        id_taken = true;
      }
      m = rd_i32(rec + view_rec::kAlternate);
      if (m <= 0) return kTmqDalBadArgument;
      retry = false;
    } else {
      retry = pass == 0;
    }
    check_words(m, out->check);
    if (!read_view(src, p, m, rec)) return kTmqDalBadArgument;
    if (!id_taken || alternate != 0) out->picture_id = rd_i32(rec + view_rec::kPicture);
    out->view_index = m;
    if (rec[view_rec::kType] != 1) retry = false;

    // Background pictures from the view's kind pairs, each checked.
    uint8_t pairs[kTmqJunctionViewKinds * pair_rec::kSize];
    const int kinds = std::min(p->kind_count, kTmqJunctionViewKinds);
    const int stored = static_cast<int8_t>(rec[view_rec::kPairCount]);
    const int n = std::clamp(std::min(stored, kinds), 0, kTmqJunctionViewKinds);
    std::fill(out->background, out->background + kTmqJunctionViewKinds, 0);
    if (n > 0 && !src.read(kTmqPictureWindowPairs, rd_i32(rec + view_rec::kPairs), n * pair_rec::kSize, pairs))
      return kTmqDalBadArgument;
    bool again = false;
    for (int i = 0; i < n; ++i) {
      const int32_t index = rd_i32(pairs + i * pair_rec::kSize + pair_rec::kIndex);
      const int32_t kind = rd_i32(pairs + i * pair_rec::kSize + pair_rec::kKind);
      if (kind == p->kind_ids[i]) out->background[i] = index;
      uint8_t entry[kTmqPictureEntrySize];
      const int check = partitioned ? tmq_dal_find_part_picture(w, -1, out->picture_id, p->kind_ids[i], 0, entry)
                                    : tmq_dal_get_picture_entry(out->background[i], entry);
      if (check == 0) continue;
      if (retry) {
        again = true;
        break;
      }
      if (p->kind_ids[i] == 0) return check;
    }
    if (!again) break;
    take_alternate = true;
  }

  // The exit's arrow from the view's sub-entries.
  const int n = read_subs(src, rec, subs);
  if (const uint8_t* s = sub_for(subs, n, selector)) {
    if (!arrow_taken && rd_i32(s + sub_rec::kArrow) > 0) take_arrow(s, out);
    uint8_t pairs[kTmqJunctionViewKinds * pair_rec::kSize];
    const int kinds = std::min(p->kind_count, kTmqJunctionViewKinds);
    if (src.read(kTmqPictureWindowPairs, rd_i32(s + sub_rec::kPairs), kinds * pair_rec::kSize, pairs)) {
      for (int i = 0; i < kinds; ++i)
        if (rd_i32(pairs + i * pair_rec::kSize + pair_rec::kKind) == p->kind_ids[i])
          out->arrows[i] = rd_i32(pairs + i * pair_rec::kSize + pair_rec::kIndex);
    }
  }
  if (out->arrow_index > 0) {
    TmqPictureName name;
    if (tmq_dal_get_picture_name(out->arrow_index, src.blob, static_cast<int32_t>(src.blob_size), &name) == 0)
      std::memcpy(out->name, name.text, sizeof name.text);
  }
  if (out->display_value == 0 && out->flags_b == 1)
    out->display_value = static_cast<uint16_t>(p->display_default != 0 ? p->display_default
                                                                         : kTmqPictureDefaultDisplay);
  tmq_dal_junction_cache_put(cell_id, item, exit_code, alternate, out);
  return 0;
}

int tmq_dal_get_junction_picture(int32_t cell_id, int32_t item, int32_t exit_code, TmqJunctionView* out) {
  return tmq_dal_get_junction_view(cell_id, item, exit_code, 0, out);
}

int tmq_dal_get_view_picture(const TmqJunctionView* view, int32_t kind_id, int type, TmqPictureInfo* info) {
  if (!checked(view, false)) return kTmqDalBadArgument;
  int k = -1;
  for (int i = 0; i < view->kind_count && i < kTmqJunctionViewKinds && k < 0; ++i)
    if (view->kind_ids[i] == static_cast<int8_t>(kind_id & 0xFF)) k = i;
  if (k < 0) return kTmqDalNoData;
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return kTmqDalNoData;
  int rc;
  if (w->form == kTmqFormPartition && view->partition > 0) {
    const int selector = type == 1 ? 0 : view->exit_selector;
    rc = kTmqDalNoData;
    if (view->item_flag == 0) rc = tmq_dal_read_picture_record(w, -1, view->picture_id, selector, kind_id, info);
    if (rc != 0) rc = tmq_dal_read_picture_record(w, view->partition, view->picture_id, selector, kind_id, info);
    return rc;
  }
  if (type == 1) {
    rc = tmq_dal_read_picture_data(w, view->background[k], info);
  } else if (type == 2) {
    rc = tmq_dal_read_picture_data(w, view->arrows[k], info);
    for (int i = 0; rc != 0 && i < kTmqJunctionViewKinds; ++i)
      if (view->arrows[i] > 0) rc = tmq_dal_read_picture_data(w, view->arrows[i], info);
  } else {
    return kTmqDalBadArgument;
  }
  if (rc == 0 && info != nullptr) info->value24 = view->picture_id;
  return rc;
}

int tmq_dal_get_picture_name(int32_t index, const uint8_t* blob, int32_t blob_size, TmqPictureName* out) {
  if (out == nullptr) return kTmqDalBadArgument;
  std::memset(out, 0, sizeof *out);
  if (index < 1) return kTmqDalBadArgument;
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || w->picture_file == nullptr) return kTmqDalNoData;
  const int32_t table = w->picture_file->directory.name_table;
  if (table <= 0) return kTmqDalBadArgument;
  Source src;
  src.w = w;
  src.blob = blob;
  src.blob_size = blob_size;
  const int lock = tmq_dal_lock(&w->state);
  if (lock != 0) return lock;
  int rc = 0;
  uint8_t rec[name_rec::kSize];
  if (!src.read(kTmqPictureWindowNames, int64_t{table} + int64_t{index} * name_rec::kSize, name_rec::kSize, rec)) {
    rc = kTmqDalBadArgument;
  } else {
    out->index = index;
    out->value = rd_i16(rec + name_rec::kValue);
    const int32_t at = rd_i32(rec + name_rec::kText);
    const int32_t length = std::min<int32_t>(rd_i16(rec + name_rec::kLength), kTmqPictureNameBytes) & ~1;
    if (at > 0 && length > 0 && !src.read(kTmqPictureWindowTexts, int64_t{table} + at, length, out->text)) {
      std::memset(out->text, 0, sizeof out->text);
      rc = kTmqDalBadArgument;
    }
  }
  tmq_dal_unlock(&w->state);
  return rc;
}

int tmq_dal_get_picture_by_record(const TmqJunctionView* view, TmqPictureName* out) {
  if (out != nullptr) std::memset(out, 0, sizeof *out);
  if (!checked(view, true)) return kTmqDalBadArgument;
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return kTmqDalNoData;
  std::vector<uint8_t> blob;
  if (w->form == kTmqFormPartition) {
    const int rc = read_head_blob(w, blob);
    if (rc != 0) return rc;
  }
  return tmq_dal_get_picture_name(view->arrow_index, blob.empty() ? nullptr : blob.data(),
                                  static_cast<int32_t>(blob.size()), out);
}

int tmq_dal_get_junction_picture_keys(int32_t cell_id, int32_t item, int32_t exit_code, int32_t kind_id,
                                      TmqFeatureKey* background, TmqFeatureKey* arrow) {
  if (background != nullptr) std::memset(background, 0, sizeof *background);
  if (arrow != nullptr) std::memset(arrow, 0, sizeof *arrow);
  TmqJunctionView v;
  const int rc = tmq_dal_get_junction_view(cell_id, item, exit_code, 0, &v);
  if (rc != 0) return rc;
  int k = -1;
  for (int i = 0; i < v.kind_count && i < kTmqJunctionViewKinds && k < 0; ++i)
    if (v.kind_ids[i] == static_cast<int8_t>(kind_id & 0xFF)) k = i;
  if (k < 0) return kTmqDalNoData;
  // Parameter 1 of a key: the storage kind of the picture's entry.
  auto storage = [](int32_t index) {
    uint8_t e[kTmqPictureEntrySize];
    return tmq_dal_get_picture_entry(index, e) == 0 ? e[kEntryStorage] : uint8_t{0};
  };
  if (background != nullptr)
    *background = {v.picture_id, 1, storage(v.background[k]), static_cast<uint8_t>(kind_id), 0};
  if (arrow != nullptr)
    *arrow = {v.picture_id, 1, storage(v.arrows[k]), static_cast<uint8_t>(kind_id),
              static_cast<uint8_t>(v.exit_selector)};
  return 0;
}
