// Picture files and picture records: the picture directory, the choice of the
// picture set, pictures by index and by id, and the reader's caches.
#include "dal/aux_db/picture_files.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/base/file_access.h"
#include "dal/base/memory_pool.h"
#include "dal/base/package_header_layout.h"
#include "dal/base/unit_unpack.h"
#include "dal/table_store/table_store.h"
#include "dal/base/text.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/partition_index.h"
#include "formats/scramble.h"

namespace {

// Picture directory (kTmqPictureDirectorySize bytes).
namespace picture_dir {
constexpr int kSetTable = 8;    // int32 offset of the picture-set table
constexpr int kSetCount = 12;   // int32
constexpr int kKindTable = 16;  // int32 offset of the picture-kind table
constexpr int kKindCount = 20;  // int32
constexpr int kViewTable = 24;  // int32 offset of the view table
constexpr int kNameTable = 32;  // int32 offset of the name table
}  // namespace picture_dir

// Picture-set entry {set id, width, height} and picture-kind entry {kind id, ...}.
namespace picture_set {
constexpr int kSize = 12;
constexpr int kId = 0;
constexpr int kWidth = 4;
constexpr int kHeight = 8;
}  // namespace picture_set
namespace picture_kind {
constexpr int kSize = 12;
constexpr int kId = 0;
}  // namespace picture_kind

// Picture-file entry (kTmqPictureEntrySize bytes); entry 0 is the file head.
namespace pic_entry {
constexpr int kWidth = 0;      // int16
constexpr int kHeight = 2;     // int16
constexpr int kColour = 4;     // int32
constexpr int kOffset = 8;     // int32 offset of the stored bytes in the file
constexpr int kStorage = 12;   // uint32: storage kind (low byte), stored length (upper 24 bits)
constexpr int kUnpacked = 16;  // int32; in the file head: the scramble key
constexpr int kDisplay1 = 20;  // int16
constexpr int kDisplay2 = 22;  // int16
constexpr int kScrambleKey = 16;
constexpr int kRunStamp = 0;  // file head: the stamp of the compiler run that wrote the set; 0 none

int32_t offset(const uint8_t* e) { return rd_i32(e + kOffset); }
int32_t stored(const uint8_t* e) { return static_cast<int32_t>(rd_u32(e + kStorage) >> 8); }
int16_t kind(const uint8_t* e) { return static_cast<int16_t>(rd_u32(e + kStorage) & 0xFF); }
int32_t unpacked(const uint8_t* e) { return rd_i32(e + kUnpacked); }
int16_t display1(const uint8_t* e) { return rd_i16(e + kDisplay1); }
int16_t display2(const uint8_t* e) { return rd_i16(e + kDisplay2); }
}  // namespace pic_entry

// Row of a partition picture table: key {int32 picture id, int32 code}, then
// the fields below; the head row {1, 1} carries the scramble key and a display
// default at the same places.
namespace picture_row {
constexpr int kKeyPicture = 0;
constexpr int kKeyCode = 4;
constexpr int kKeySize = 8;
constexpr int kUnpacked = 8;   // int32; head row: the scramble key
constexpr int kKind = 15;      // int8 storage kind
constexpr int kWidth = 16;     // int16; head row: int32 display default
constexpr int kHeight = 18;    // int16
constexpr int kMinWidth = 20;  // row bytes these fields need
}  // namespace picture_row

// View record (kTmqPictureViewRecordSize bytes); record 1 carries the view
// table's size at kTableSize.
namespace picture_view {
constexpr int kPicture = 0;      // int32 view picture id; record 0: the display default
constexpr int kPairCount = 5;    // int8 number of kind pairs
constexpr int kSubCount = 6;     // int16 number of sub-entries
constexpr int kPairs = 8;        // int32 offset of the kind pairs
constexpr int kSubEntries = 12;  // int32 offset of the sub-entries
constexpr int kTableSize = 12;   // int32 (record 1) bytes of the view table

int32_t picture(const uint8_t* v) { return rd_i32(v + kPicture); }
}  // namespace picture_view

// Sub-entry of a view (kTmqPictureSubEntrySize bytes): the selector in the low
// byte of its first word, the offset of its kind pairs at kPairs.
namespace view_sub {
constexpr int kSelector = 0;
constexpr int kPairs = 8;
}  // namespace view_sub

// Partition-record fields (kTmqPartitionRecordSize bytes).
constexpr int kPartitionNumber = 4;         // int32
constexpr int kPartitionHasPictures = 228;  // int32, 1 when both files of its picture table exist

// Kind pair {int32 picture index, int32 kind id}.
namespace kind_pair {
constexpr int kSize = 8;
constexpr int kIndex = 0;
constexpr int kKind = 4;
}  // namespace kind_pair

// The heap hands out 4-byte aligned blocks: the state is placed at the next
// suitably aligned address and remembers where its block starts.
struct StateBlock {
  void* raw;
};
constexpr size_t kStateAlign = alignof(TmqDalPictureFile) > 8 ? alignof(TmqDalPictureFile) : 8;
constexpr size_t kStateOffset = (sizeof(StateBlock) + kStateAlign - 1) / kStateAlign * kStateAlign;

bool in_range(int64_t offset, int64_t length, int64_t total) {
  return offset >= 0 && length >= 0 && offset <= total && length <= total - offset;
}

void reset_windows(TmqDalPictureFile* p) {
  for (TmqDalReadWindow& w : p->windows) {
    tmq_dal_reset_read_window(&w);
    w.buffer = nullptr;
    w.size = 0;
  }
}

void clear_caches(TmqDalPictureFile* p) {
  p->position_count = 0;
  p->view_count = 0;
  p->view_head_valid = 0;
}

// Reads a checked range of the picture file (window 0) or the package file
// (windows 1..5).
bool read_window(TmqDalPictureFile* p, int which, int64_t offset, int32_t size, void* out) {
  int64_t total = which == kTmqPictureWindowFile ? p->file_length : p->package_length;
  TmqFile* file = which == kTmqPictureWindowFile ? p->file : p->package;
  if (file == nullptr || !in_range(offset, size, total)) return false;
  if (size == 0) return true;
  TmqDalReadWindow& w = p->windows[which];
  if (w.file != file) tmq_dal_init_read_window(file, p->window_bytes[which], kTmqPictureWindowSize, &w);
  return tmq_dal_window_read(out, &w, offset, size) == 1;
}

void close_files(TmqDalPictureFile* p) {
  if (p->file != nullptr) tmq_file_close(p->file);
  if (p->package != nullptr) tmq_file_close(p->package);
  p->file = nullptr;
  p->package = nullptr;
  p->file_length = 0;
  p->package_length = 0;
  p->s_file = 0;
  reset_windows(p);
  clear_caches(p);
}

// A container of the directory: the package file or the head blob.
struct Container {
  TmqDalPictureFile* p;
  const uint8_t* blob;
  int64_t blob_length;
  bool read(int64_t offset, int32_t size, void* out) const {
    if (blob != nullptr) {
      if (!in_range(offset, size, blob_length)) return false;
      std::memcpy(out, blob + offset, static_cast<size_t>(size));
      return true;
    }
    return read_window(p, kTmqPictureWindowViews, offset, size, out);
  }
};

// Directory, display default and kind ids; false when the directory cannot be read.
bool read_directory(TmqDalPictureFile* p, const Container& c) {
  uint8_t d[kTmqPictureDirectorySize];
  if (!c.read(kTmqPictureDirectoryOffset, kTmqPictureDirectorySize, d)) return false;
  TmqPictureDirectory& dir = p->directory;
  dir.set_table = rd_i32(d + picture_dir::kSetTable);
  dir.set_count = rd_i32(d + picture_dir::kSetCount);
  dir.kind_table = rd_i32(d + picture_dir::kKindTable);
  dir.kind_count = rd_i32(d + picture_dir::kKindCount);
  dir.view_table = rd_i32(d + picture_dir::kViewTable);
  dir.name_table = rd_i32(d + picture_dir::kNameTable);
  p->display_default = kTmqPictureDefaultDisplay;
  uint8_t first[4];
  if (dir.view_table != 0 && c.read(dir.view_table, sizeof first, first))
    p->display_default = picture_view::picture(first);
  p->kind_count = 0;
  std::memset(p->kind_ids, 0, sizeof p->kind_ids);
  int n = dir.kind_count < 0 ? 0 : dir.kind_count > kTmqPictureMaxKinds ? kTmqPictureMaxKinds : dir.kind_count;
  uint8_t kinds[kTmqPictureMaxKinds * picture_kind::kSize];
  if (n > 0 && dir.kind_table > 0 && c.read(dir.kind_table, n * picture_kind::kSize, kinds)) {
    for (int i = 0; i < n; ++i) p->kind_ids[i] = rd_i32(kinds + i * picture_kind::kSize + picture_kind::kId);
    p->kind_count = n;
  }
  return true;
}

// The set id for the size, or -1: the first set of equal size, or the first at
// all when both values are 0 or less.
int32_t find_set(const TmqPictureDirectory& dir, const Container& c, int32_t width, int32_t height) {
  if (dir.set_table <= 0 || dir.set_count <= 0) return -1;
  for (int32_t i = 0; i < dir.set_count; ++i) {
    uint8_t e[picture_set::kSize];
    if (!c.read(static_cast<int64_t>(dir.set_table) + static_cast<int64_t>(i) * picture_set::kSize, sizeof e, e))
      return -1;
    if ((width <= 0 && height <= 0) ||
        (rd_i32(e + picture_set::kWidth) == width && rd_i32(e + picture_set::kHeight) == height))
      return rd_i32(e + picture_set::kId);
  }
  return -1;
}

// ---- partition picture tables (called under the engine lock) ----

void picture_key(uint8_t key[picture_row::kKeySize], int32_t picture, int selector, int kind) {
  wr_i32(key + picture_row::kKeyPicture, picture);
  uint32_t code = (static_cast<uint32_t>(selector & 0xFF) << 24) | (static_cast<uint32_t>(kind & 0xFF) << 16) | 1u;
  wr_u32(key + picture_row::kKeyCode, code);
}

TmqCdtTable* picture_table(TmqDalWork* w, int32_t partition) {
  int slot = tmq_dal_open_partition_table(w, partition, kTmqPictureTableType);
  return slot >= 0 ? w->partition_tables[slot].table : nullptr;
}

struct PictureRow {
  int32_t unpacked;
  int8_t kind;
  int16_t width;
  int16_t height;
  int32_t stored;
  int32_t word8;   // row offset 8 (the head row: the scramble key)
  int32_t word16;  // row offset 16 (the head row: the display default)
};

// Looks the key up; the table's cursor stays on the row for column reads.
bool find_row(TmqCdtTable* t, const uint8_t key[picture_row::kKeySize], PictureRow* out) {
  if (t == nullptr) return false;
  const uint8_t* row = tmq_cdt_find_key(t, key);
  if (row == nullptr || t->W < picture_row::kMinWidth) return false;
  out->unpacked = rd_i32(row + picture_row::kUnpacked);
  out->kind = static_cast<int8_t>(row[picture_row::kKind]);
  out->width = rd_i16(row + picture_row::kWidth);
  out->height = rd_i16(row + picture_row::kHeight);
  out->word8 = rd_i32(row + picture_row::kUnpacked);
  out->word16 = rd_i32(row + picture_row::kWidth);
  int32_t stored = tmq_cdt_get_column_size(t, 2);
  out->stored = stored > 0 ? stored : 0;
  return true;
}

// The table holding the picture head row {1, 1}: the base picture table, else
// that of the first partition whose picture table exists.
TmqCdtTable* head_table(TmqDalWork* w, PictureRow* row) {
  uint8_t key[picture_row::kKeySize];
  wr_i32(key + picture_row::kKeyPicture, 1);
  wr_i32(key + picture_row::kKeyCode, 1);
  TmqCdtTable* t = picture_table(w, -1);
  if (find_row(t, key, row)) return t;
  for (int32_t i = 0; i < w->partition_record_count && w->partition_records != nullptr; ++i) {
    const uint8_t* rec = w->partition_records + static_cast<size_t>(i) * kTmqPartitionRecordSize;
    if (rd_i32(rec + kPartitionHasPictures) != 1) continue;
    int32_t partition = rd_i32(rec + kPartitionNumber);
    if (partition == 0 || partition == -1) continue;
    t = picture_table(w, partition);
    return find_row(t, key, row) ? t : nullptr;
  }
  return nullptr;
}

void take_head_row(TmqDalPictureFile* p, const PictureRow& row) {
  p->record_key = static_cast<uint32_t>(row.word8);
  p->display_default = row.word16;
  p->key_known = 1;
}

int lock_work(TmqDalWork* w) { return tmq_dal_lock(&w->state); }

// ---- the picture file ----

// The 24-byte entry of an index: 0, 205 (no picture), 210 (outside the file).
int read_entry(TmqDalPictureFile* p, int32_t index, uint8_t e[kTmqPictureEntrySize]) {
  std::memset(e, 0, kTmqPictureEntrySize);
  if (index <= 0) return kTmqDalBadArgument;
  int64_t at = static_cast<int64_t>(index) * kTmqPictureEntrySize;
  if (!in_range(at, kTmqPictureEntrySize, p->file_length)) return kTmqDalBadArgument;
  if (!read_window(p, kTmqPictureWindowFile, at, kTmqPictureEntrySize, e)) return kTmqDalNoData;
  if (pic_entry::unpacked(e) <= 0 || pic_entry::stored(e) == 0) return kTmqDalNoData;
  return 0;
}

void entry_to_info(const uint8_t e[kTmqPictureEntrySize], TmqPictureInfo* info) {
  info->width = rd_i16(e + pic_entry::kWidth);
  info->height = rd_i16(e + pic_entry::kHeight);
  info->value12 = rd_i32(e + pic_entry::kColour);
  info->value20 = pic_entry::unpacked(e);
  info->kind = pic_entry::kind(e);
}

void keep_unset(TmqPictureInfo* info, int rc) {
  // A too-small buffer leaves what the caller needs to size it.
  if (rc != 0 && rc != kTmqDalNoMemory) tmq_dal_clear_picture_info(info);
}

int find_position(const TmqDalPictureFile* p, int32_t picture, int kind, int selector) {
  for (int i = 0; i < p->position_count; ++i) {
    const TmqPicturePosition& e = p->positions[i];
    if (e.picture == picture && e.kind == static_cast<int16_t>(kind) && e.selector == static_cast<int16_t>(selector))
      return e.index;
  }
  return 0;
}

void add_position(TmqDalPictureFile* p, int32_t picture, int kind, int selector, int32_t index) {
  if (p->position_count < 0 || p->position_count > kTmqPictureCacheEntries) p->position_count = 0;
  int n = p->position_count < kTmqPictureCacheEntries ? p->position_count : kTmqPictureCacheEntries - 1;
  std::memmove(&p->positions[1], &p->positions[0], static_cast<size_t>(n) * sizeof p->positions[0]);
  p->positions[0] = TmqPicturePosition{picture, static_cast<int16_t>(kind), static_cast<int16_t>(selector), index};
  p->position_count = n + 1;
}

const uint8_t* find_view(TmqDalPictureFile* p, int32_t picture) {
  if (p->view_count < 0 || p->view_count > kTmqPictureCacheEntries) p->view_count = 0;
  for (int i = 0; i < p->view_count; ++i)
    if (picture_view::picture(p->views[i]) == picture) return p->views[i];
  return nullptr;
}

void add_view(TmqDalPictureFile* p, const uint8_t rec[kTmqPictureViewRecordSize]) {
  if (p->view_count < 0 || p->view_count > kTmqPictureCacheEntries) p->view_count = 0;
  int n = p->view_count < kTmqPictureCacheEntries ? p->view_count : kTmqPictureCacheEntries - 1;
  std::memmove(&p->views[1], &p->views[0], static_cast<size_t>(n) * sizeof p->views[0]);
  std::memcpy(p->views[0], rec, kTmqPictureViewRecordSize);
  p->view_count = n + 1;
}

using Reader = int (*)(TmqDalWork* w, int32_t index, TmqPictureInfo* info);

int data_reader(TmqDalWork* w, int32_t index, TmqPictureInfo* info) { return tmq_dal_read_picture_data(w, index, info); }
int raw_reader(TmqDalWork*, int32_t index, TmqPictureInfo* info) { return tmq_dal_read_picture_raw(index, info); }

// Steps of the loader after the partition records: the position cache, the
// view table, the record's sub-entries and kind pairs.
int load_by_view(TmqDalWork* w, int32_t picture, int kind, int selector, TmqPictureInfo* info, Reader reader) {
  TmqDalPictureFile* p = w->picture_file;
  if (p == nullptr || p->file == nullptr || p->package == nullptr) return kTmqDalNoData;
  int32_t cached = find_position(p, picture, kind, selector);
  if (cached > 0) {
    ++p->position_hits;
    return reader(w, cached, info);
  }
  const TmqPictureDirectory& dir = p->directory;
  if (dir.view_table == 0) return kTmqDalRefused;
  if (!p->view_head_valid) {
    if (!read_window(p, kTmqPictureWindowViews, static_cast<int64_t>(dir.view_table) + kTmqPictureViewRecordSize,
                     kTmqPictureViewRecordSize, p->view_head))
      return kTmqDalNoData;
    p->view_head_valid = 1;
  }
  int64_t records = rd_i32(p->view_head + picture_view::kTableSize) / kTmqPictureViewRecordSize;
  // Only records inside the table and the file are read.
  int64_t room = (p->package_length - dir.view_table) / kTmqPictureViewRecordSize;
  if (records > room) records = room;
  uint8_t rec[kTmqPictureViewRecordSize];
  const uint8_t* view = find_view(p, picture);
  if (view != nullptr) {
    ++p->view_hits;
    std::memcpy(rec, view, sizeof rec);
  } else {
    bool found = false;
    for (int64_t i = 1; i < records && !found; ++i) {
      if (!read_window(p, kTmqPictureWindowViews, dir.view_table + i * kTmqPictureViewRecordSize,
                       kTmqPictureViewRecordSize, rec))
        return kTmqDalNoData;
      ++p->view_reads;
      found = picture_view::picture(rec) == picture;
    }
    if (!found) return kTmqDalNoData;
    add_view(p, rec);
  }
  int pairs = static_cast<int8_t>(rec[picture_view::kPairCount]);
  if (pairs < 1 || pairs > kTmqPictureMaxKinds || pairs != p->kind_count) return kTmqDalNoData;
  int32_t pair_offset = rd_i32(rec + picture_view::kPairs);
  if (selector > 0) {
    int subs = rd_i16(rec + picture_view::kSubCount);
    if (subs < 1 || subs > kTmqPictureMaxSubEntries) return kTmqDalNoData;
    uint8_t sub[kTmqPictureMaxSubEntries * kTmqPictureSubEntrySize];
    if (!read_window(p, kTmqPictureWindowSubEntries, rd_i32(rec + picture_view::kSubEntries),
                     subs * kTmqPictureSubEntrySize, sub))
      return kTmqDalNoData;
    int at = -1;
    for (int i = 0; i < subs && at < 0; ++i)
      if ((rd_u32(sub + i * kTmqPictureSubEntrySize + view_sub::kSelector) & 0xFF) == static_cast<uint32_t>(selector))
        at = i;
    if (at < 0) return kTmqDalNoData;
    pair_offset = rd_i32(sub + at * kTmqPictureSubEntrySize + view_sub::kPairs);
  }
  uint8_t pair[kTmqPictureMaxKinds * kind_pair::kSize];
  if (!read_window(p, kTmqPictureWindowPairs, pair_offset, p->kind_count * kind_pair::kSize, pair))
    return kTmqDalNoData;
  int last = kTmqDalNoData;
  bool tried = false;
  // Reads the picture of pair i: true when it read (its position kept), else
  // its failure is the last one.
  auto read_pair = [&](int i) {
    const int32_t index = rd_i32(pair + i * kind_pair::kSize + kind_pair::kIndex);
    const int rc = reader(w, index, info);
    if (rc == 0) add_position(p, picture, kind, selector, index);
    last = rc;
    return rc == 0;
  };
  for (int i = 0; i < p->kind_count; ++i) {
    if (rd_i32(pair + i * kind_pair::kSize + kind_pair::kKind) != kind) continue;
    if (read_pair(i)) return 0;
    tried = true;
  }
  if (selector > 0) {
    for (int i = 0; i < p->kind_count; ++i)
      if (read_pair(i)) return 0;
    return last;
  }
  // A pair of the kind that failed tells why (a buffer too small: 208).
  return tried ? last : kTmqDalNoData;
}

int load_common(int32_t picture, int kind, int selector, TmqPictureInfo* info, bool raw) {
  if (info == nullptr) return kTmqDalBadArgument;
  tmq_dal_clear_picture_info(info);
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return kTmqDalNoData;
  if (w->form == kTmqFormPartition) {
    if (raw) return kTmqDalRefused;
    int rc = tmq_dal_read_picture_record(w, -1, picture, selector, kind, info);
    if (rc == 0 || !tmq_dal_picture_file_is_open(w)) return rc;
  }
  int rc = load_by_view(w, picture, kind, selector, info, raw ? raw_reader : data_reader);
  keep_unset(info, rc);
  return rc;
}

}  // namespace

// ---- state ----

TmqDalPictureFile* tmq_dal_picture_state(TmqDalWork* w) {
  if (w == nullptr) return nullptr;
  if (w->picture_file != nullptr) return w->picture_file;
  void* raw = tmq_dal_alloc(static_cast<int32_t>(sizeof(TmqDalPictureFile) + kStateOffset + kStateAlign));
  if (raw == nullptr) return nullptr;
  uintptr_t at = reinterpret_cast<uintptr_t>(raw) + kStateOffset;
  at = (at + kStateAlign - 1) / kStateAlign * kStateAlign;
  auto* p = new (reinterpret_cast<void*>(at)) TmqDalPictureFile{};
  reinterpret_cast<StateBlock*>(at - kStateOffset)->raw = raw;
  p->set_id = -1;
  p->display_default = kTmqPictureDefaultDisplay;
  reset_windows(p);
  w->picture_file = p;
  return p;
}

int tmq_dal_picture_file_is_open(const TmqDalWork* w) {
  return w != nullptr && w->picture_file != nullptr && w->picture_file->file != nullptr ? 1 : 0;
}

void tmq_dal_close_picture_reader(TmqDalWork* w) {
  if (w == nullptr || w->picture_file == nullptr) return;
  TmqDalPictureFile* p = w->picture_file;
  close_files(p);
  void* raw = reinterpret_cast<StateBlock*>(reinterpret_cast<uintptr_t>(p) - kStateOffset)->raw;
  w->picture_file = nullptr;
  p->~TmqDalPictureFile();
  tmq_dal_free(raw);
}

void tmq_dal_clear_picture_info(TmqPictureInfo* info) {
  if (info == nullptr) return;
  info->width = -1;
  info->height = -1;
  info->value12 = kTmqPictureUnsetColour;
  info->value20 = 0;
  info->value24 = -1;
  info->display1 = 0;
  info->display2 = 0;
  info->kind = -1;
}

void tmq_dal_descramble_picture(uint32_t key, uint8_t* bytes, int32_t length) {
  if (bytes == nullptr || length <= 0) return;
  tmq_fmt_descramble_picture(key, bytes, static_cast<size_t>(length));
}

// ---- names ----

int tmq_dal_picture_file_name_of_set(int32_t set_id, char* buffer, int size, int s_flag) {
  if (buffer == nullptr || size <= 0) return kTmqDalNoMemory;
  char digits[16];
  tmq_dal_format_decimal(set_id, 2, digits, sizeof digits);
  const char* tail = s_flag ? "S.QVD" : ".QVD";
  size_t need = 7 + std::strlen(digits) + std::strlen(tail) + 1;
  if (need > static_cast<size_t>(size)) {
    buffer[0] = 0;
    return kTmqDalNoMemory;
  }
  std::memcpy(buffer, "NAVIIMG", 7);
  std::memcpy(buffer + 7, digits, std::strlen(digits));
  std::memcpy(buffer + 7 + std::strlen(digits), tail, std::strlen(tail) + 1);
  return 0;
}

// ---- choosing the picture set ----

int tmq_dal_init_picture_reader(int32_t width, int32_t height) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return kTmqDalNoData;
  tmq_dal_open_data_set(w);
  TmqDalPictureFile* p = tmq_dal_picture_state(w);
  if (p == nullptr) return kTmqDalNoMemory;
  p->scramble_key = 0;
  if (width < -1 || height < -1) return kTmqDalBadArgument;
  close_files(p);
  p->set_id = -1;
  std::memset(&p->directory, 0, sizeof p->directory);
  if (w->form == kTmqFormPartition) {
    int32_t length = tmq_dal_read_picture_head(w, nullptr, 0);
    if (length < kTmqPictureDirectoryOffset + kTmqPictureDirectorySize) return kTmqDalNoData;
    auto* blob = static_cast<uint8_t*>(tmq_dal_alloc(length));
    if (blob == nullptr) return kTmqDalNoMemory;
    int32_t got = tmq_dal_read_picture_head(w, blob, length);
    int32_t set = -1;
    if (got == length) {
      Container c{p, blob, length};
      if (read_directory(p, c)) set = find_set(p->directory, c, width, height);
    }
    tmq_dal_free(blob);
    p->set_id = set;
    return set >= 0 ? 0 : kTmqDalNoData;
  }
  // One spelling of the name: the platform matches it without regard to case.
  char name[32];
  tmq_dal_make_map_file_name(&w->state, name, sizeof name, 0);
  p->package = tmq_dal_open_data_file(&w->state, 2, name, "rb");
  if (p->package == nullptr) return kTmqDalNoData;
  p->package_length = tmq_file_size(p->package);
  Container c{p, nullptr, 0};
  if (p->package_length < 0 || !read_directory(p, c)) {
    close_files(p);
    return kTmqDalNoData;
  }
  int32_t set = find_set(p->directory, c, width, height);
  if (set < 0) {
    close_files(p);
    return kTmqDalNoData;
  }
  for (int s = 0; s < 2 && p->file == nullptr; ++s) {
    if (tmq_dal_picture_file_name_of_set(set, name, sizeof name, s) != 0) continue;
    p->file = tmq_dal_open_data_file(&w->state, 2, name, "rb");
    p->s_file = p->file != nullptr && s == 1 ? 1 : 0;
  }
  if (p->file == nullptr) {
    close_files(p);
    return kTmqDalNoData;
  }
  p->file_length = tmq_file_size(p->file);
  uint8_t head[kTmqPictureEntrySize];
  if (p->file_length < kTmqPictureEntrySize || !read_window(p, kTmqPictureWindowFile, 0, kTmqPictureEntrySize, head)) {
    close_files(p);
    return kTmqDalNoData;
  }
  // A picture file stamped by another run than the map file's (an install
  // cut short between two file moves) belongs to another set.
  const uint8_t* h = w->state.header[0];
  const uint32_t stamp = rd_u32(head + pic_entry::kRunStamp);
  if (stamp != 0 &&
      (package_header::subfile_count(h) <= 0 || stamp != subfile_entry::run_stamp(subfile_entry::at(h, 0)))) {
    close_files(p);
    return kTmqDalNoData;
  }
  p->scramble_key = rd_u32(head + pic_entry::kScrambleKey);
  p->set_id = set;
  return 0;
}

// ---- the picture head and partition rows ----

int32_t tmq_dal_read_picture_head(TmqDalWork* w, uint8_t* buffer, int32_t size) {
  if (w == nullptr) return -1;
  TmqDalPictureFile* p = tmq_dal_picture_state(w);
  if (lock_work(w) != 0) return -1;
  PictureRow row{};
  TmqCdtTable* t = head_table(w, &row);
  int32_t length = t != nullptr ? row.stored : -1;
  if (t != nullptr && buffer != nullptr && size >= length) {
    if (length > 0 && tmq_cdt_get_column(t, 2, buffer, length) != length) length = -1;
    else if (p != nullptr) take_head_row(p, row);
  }
  tmq_dal_unlock(&w->state);
  return length;
}

int tmq_dal_find_part_picture(TmqDalWork* w, int32_t partition, int32_t picture, int kind, int selector,
                              uint8_t entry[kTmqPictureEntrySize]) {
  if (entry != nullptr) std::memset(entry, 0, kTmqPictureEntrySize);
  if (w == nullptr || entry == nullptr) return kTmqDalNoData;
  if (lock_work(w) != 0) return kTmqDalNoData;
  uint8_t key[picture_row::kKeySize];
  picture_key(key, picture, selector, kind);
  int32_t order[2] = {-1, partition};
  if (picture >= kTmqOnlinePictureBase) order[0] = partition, order[1] = -1;
  int rc = kTmqDalNoData;
  for (int i = 0; i < 2; ++i) {
    int32_t part = order[i];
    if (part == 0 || (i == 1 && part == order[0])) continue;
    PictureRow row{};
    if (!find_row(picture_table(w, part), key, &row) || row.stored <= 0) continue;
    wr_i16(entry + pic_entry::kWidth, row.width);
    wr_i16(entry + pic_entry::kHeight, row.height);
    wr_i32(entry + pic_entry::kColour, kTmqPictureUnsetColour);
    wr_u32(entry + pic_entry::kStorage, (static_cast<uint32_t>(row.stored) << 8) | static_cast<uint8_t>(row.kind));
    wr_i32(entry + pic_entry::kUnpacked, row.unpacked);
    rc = 0;
    break;
  }
  tmq_dal_unlock(&w->state);
  return rc;
}

int tmq_dal_read_picture_record(TmqDalWork* w, int32_t partition, int32_t picture, int selector, int kind,
                                TmqPictureInfo* info) {
  if (info == nullptr) return kTmqDalBadArgument;
  tmq_dal_clear_picture_info(info);
  if (w == nullptr) return kTmqDalNoData;
  TmqDalPictureFile* p = tmq_dal_picture_state(w);
  if (p == nullptr) return kTmqDalNoMemory;
  int lrc = lock_work(w);
  if (lrc != 0) return lrc;
  int rc = [&]() -> int {
    if (!p->key_known) {
      PictureRow head{};
      if (head_table(w, &head) != nullptr) take_head_row(p, head);
      p->key_known = 1;
    }
    uint8_t key[picture_row::kKeySize];
    picture_key(key, picture, selector, kind);
    PictureRow row{};
    TmqCdtTable* t = picture_table(w, partition);
    if (t == nullptr || !find_row(t, key, &row)) return kTmqDalNoData;
    info->width = row.width;
    info->height = row.height;
    info->value20 = row.unpacked;
    info->value24 = picture;
    info->kind = row.kind;
    if (info->buffer == nullptr && info->capacity <= 0) {
      if (row.stored < 1) return kTmqDalNoData;
      if (row.unpacked == 0) info->value20 = row.stored;
      return 0;
    }
    if (info->buffer == nullptr) {
      // Room without a buffer: nothing can be delivered.
      if (row.stored < 1) return kTmqDalNoData;
      return kTmqDalNoMemory;
    }
    if (row.stored < 1) return kTmqDalNoData;
    if (row.kind == 0) {
      if (row.unpacked <= 0) return kTmqDalInflateFailed;
      if (info->capacity < row.unpacked) return kTmqDalNoMemory;
      int status = 0;
      auto* temp = static_cast<uint8_t*>(tmq_pool_alloc(w->state.pool, row.stored, 1, -1, &status));
      if (temp == nullptr) return kTmqDalNoMemory;
      int out = kTmqDalInflateFailed;
      if (tmq_cdt_get_column(t, 2, temp, row.stored) == row.stored) {
        if (tmq_dal_unpack_unit(TmqDalPackedUnit{temp, row.stored, 0, row.unpacked}, info->buffer, row.unpacked,
                                nullptr) == 0) {
          info->capacity = row.unpacked;
          out = 0;
        }
      }
      tmq_pool_free(w->state.pool, temp, -1);
      return out;
    }
    if (info->capacity < row.stored) return kTmqDalNoMemory;
    if (tmq_cdt_get_column(t, 2, info->buffer, row.stored) != row.stored) return kTmqDalInflateFailed;
    tmq_dal_descramble_picture(p->record_key, info->buffer, row.stored);
    info->value20 = row.stored;
    info->capacity = row.stored;
    return 0;
  }();
  tmq_dal_unlock(&w->state);
  keep_unset(info, rc);
  return rc;
}

// ---- pictures of the picture file ----

bool tmq_dal_read_picture_package(TmqDalWork* w, int window, int64_t offset, int32_t size, void* out) {
  if (w == nullptr || w->picture_file == nullptr || out == nullptr || size < 0) return false;
  if (window <= kTmqPictureWindowFile || window >= kTmqPictureWindows) return false;
  return read_window(w->picture_file, window, offset, size, out);
}

int tmq_dal_get_picture_entry(int32_t index, uint8_t entry[kTmqPictureEntrySize]) {
  if (entry == nullptr) return kTmqDalBadArgument;
  std::memset(entry, 0, kTmqPictureEntrySize);
  TmqDalWork* w = tmq_dal_current();
  if (!tmq_dal_picture_file_is_open(w)) return 0;
  return read_entry(w->picture_file, index, entry);
}

namespace {

// The entry of a picture index of the open picture file, its fields put into
// the cleared info: 0, or the status that ends the read.
int picture_entry(TmqDalWork* w, int32_t index, TmqPictureInfo* info, uint8_t e[kTmqPictureEntrySize],
                  TmqDalPictureFile** file) {
  if (info == nullptr) return kTmqDalBadArgument;
  tmq_dal_clear_picture_info(info);
  if (index <= 0) return kTmqDalBadArgument;
  if (!tmq_dal_picture_file_is_open(w)) return kTmqDalNoData;
  *file = w->picture_file;
  int rc = read_entry(*file, index, e);
  if (rc == 0) entry_to_info(e, info);
  return rc;
}

}  // namespace

int tmq_dal_read_picture_data(TmqDalWork* w, int32_t index, TmqPictureInfo* info) {
  TmqDalPictureFile* p = nullptr;
  uint8_t e[kTmqPictureEntrySize];
  int rc = picture_entry(w, index, info, e, &p);
  if (rc != 0) return rc;
  int32_t offset = pic_entry::offset(e);
  int32_t stored = pic_entry::stored(e);
  int32_t unpacked = pic_entry::unpacked(e);
  int kind = info->kind;
  // Stored bytes that do not lie inside the file: a corrupt entry.
  if (!in_range(offset, stored, p->file_length)) rc = kTmqDalInflateFailed;
  else if (info->buffer != nullptr && info->capacity >= unpacked && (kind == 0 || info->capacity >= stored)) {
    rc = [&]() -> int {
      if (kind == 0) {
        auto* temp = static_cast<uint8_t*>(tmq_dal_alloc(stored));
        if (temp == nullptr) return kTmqDalNoMemory;
        int out = kTmqDalInflateFailed;
        if (read_window(p, kTmqPictureWindowFile, offset, stored, temp)) {
          if (tmq_dal_unpack_unit(TmqDalPackedUnit{temp, stored, 0, unpacked}, info->buffer, unpacked, nullptr) == 0)
            out = 0;
        }
        tmq_dal_free(temp);
        return out;
      }
      if (!read_window(p, kTmqPictureWindowFile, offset, stored, info->buffer)) return kTmqDalInflateFailed;
      if (p->scramble_key != 0) tmq_dal_descramble_picture(p->scramble_key, info->buffer, stored);
      return stored == unpacked ? 0 : kTmqDalInflateFailed;
    }();
    if (rc == 0) {
      info->display1 = pic_entry::display1(e);
      info->display2 = pic_entry::display2(e);
      info->capacity = unpacked;
    }
  } else {
    rc = info->buffer == nullptr && info->capacity <= 0 ? 0 : kTmqDalNoMemory;
  }
  keep_unset(info, rc);
  return rc;
}

int tmq_dal_read_picture_raw(int32_t index, TmqPictureInfo* info) {
  TmqDalPictureFile* p = nullptr;
  uint8_t e[kTmqPictureEntrySize];
  int rc = picture_entry(tmq_dal_current(), index, info, e, &p);
  if (rc != 0) return rc;
  int32_t offset = pic_entry::offset(e);
  int32_t stored = pic_entry::stored(e);
  // The bytes delivered are the stored ones.
  info->value20 = stored;
  if (!in_range(offset, stored, p->file_length)) {
    rc = kTmqDalReadFailed;
  } else if (info->buffer != nullptr && info->capacity >= stored) {
    if (!read_window(p, kTmqPictureWindowFile, offset, stored, info->buffer)) {
      rc = kTmqDalReadFailed;
    } else {
      if (info->kind != 0 && p->scramble_key != 0) tmq_dal_descramble_picture(p->scramble_key, info->buffer, stored);
      info->display1 = pic_entry::display1(e);
      info->display2 = pic_entry::display2(e);
      info->capacity = stored;
      rc = 0;
    }
  } else {
    rc = info->buffer == nullptr && info->capacity <= 0 ? 0 : kTmqDalNoMemory;
  }
  keep_unset(info, rc);
  return rc;
}

// ---- pictures by id ----

int tmq_dal_load_picture(int32_t picture, int kind, int selector, TmqPictureInfo* info) {
  int rc = load_common(picture, kind, selector, info, false);
  if (rc == 0) info->value24 = picture;
  return rc;
}

int tmq_dal_load_picture_record(int32_t picture, int kind, int selector, TmqPictureInfo* info) {
  int rc = load_common(picture, kind, selector, info, true);
  if (rc == 0) info->value24 = picture;
  return rc;
}
