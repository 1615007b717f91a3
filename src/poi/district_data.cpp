#include "poi/district_data.h"

#include <cstring>
#include <new>

#include "dal/base.h"
#include "dal/data_path.h"
#include "poi/char_postings.h"
#include "poi/context_block.h"
#include "poi/poi_file_layout.h"
#include "poi/poi_index.h"
#include "poi/update_tables.h"

namespace L = poi_layout;

namespace {

constexpr int kKindChecked = 3, kKindUnchecked = 33;
// Opening leaves at least this much of the heap to the rest of the engine.
constexpr int32_t kHeapReserve = 204800;

using poi_block::round8;

// Table sizes of a header, 0 when a table leaves the 32-bit range.
int64_t table_bytes(int32_t count, int size) { return count > 0 ? int64_t{count} * size : 0; }

}  // namespace

int64_t tmq_poi_CharIndexSize(const TmqPoiCharIndex& x) {
  return round8(sizeof(TmqPoiCharIndex)) + int64_t{kTmqPoiCharEntries} * 4 +
         4 * round8(tmq_poi_PostingListSize(x.most_groups, x.most_postings));
}

int64_t tmq_poi_ContextSize(const TmqPoiProvHeader& h, int32_t capacity) {
  int64_t n = round8(sizeof(TmqPoiSearchContext));
  n += round8(table_bytes(h.class_count, L::province::kClassSize));
  n += round8(table_bytes(h.block_count, L::province::kBlockSize));
  n += round8(tmq_poi_ProvBufferSize(h));
  n += 2 * round8(int64_t{capacity} * static_cast<int64_t>(sizeof(TmqPoiResultItem)));
  n += round8(kTmqPoiLongNameBytes);
  n += 2 * round8(kTmqPoiWindowSize);
  n += round8(int64_t{capacity} * 4);
  return n;
}

namespace {
// Reads and checks the header of an open POI file and, when wanted and
// present, its character index record.
bool read_head(TmqFile* f, bool want_index, uint8_t (&header)[L::province::kHeaderSize], TmqPoiProvHeader* h,
               TmqPoiCharIndex* index, bool* with_index) {
  if (!tmq_dal_read_at(header, f, 0, sizeof header) || !tmq_poi_ReadProvHeader(ByteSpan(header, sizeof header), h) ||
      h->class_count < 0 || h->block_count < 0 || h->class_count > 0x7FFFFF || h->block_count > 0xFFFF)
    return false;
  *with_index = false;
  if (want_index && h->index_size > 0) {
    uint8_t record[kTmqPoiIndexRecordSize];
    *with_index = tmq_dal_read_at(record, f, h->index_offset, sizeof record) &&
                  tmq_poi_ReadCharIndexRecord(ByteSpan(record, sizeof record), h->index_offset, index);
  }
  return true;
}

// Reads the header of an open POI file, sizes and lays out its search
// context with the params' capacity and reads the tables into it; `release`
// runs once the file's header has been read (the lock covers only reading).
// The context is taken from the data engine's heap, or laid out in the
// caller's buffer (`given_mem`, `given_size` bytes) when one is given. The
// file is closed on failure, but for a caller's context whose tables do not
// read: it keeps its file until the caller closes it.
template <typename Release>
int load_context(TmqDalWork* w, TmqFile* f, const TmqPoiSearchParams& given, Release release,
                 TmqPoiSearchContext** out, void* given_mem = nullptr, int64_t given_size = 0) {
  const TmqPoiSearchParams* params = &given;
  TmqPoiEngineState* st = tmq_poi_State();
  uint8_t header[L::province::kHeaderSize];
  TmqPoiProvHeader h;
  TmqPoiCharIndex index;
  bool with_index = false;
  if (!read_head(f, params->use_char_index != 0, header, &h, &index, &with_index)) {
    tmq_dal_close_file(f);
    return kTmqPoiWrongState;
  }
  release();
  const int64_t plain_size = tmq_poi_ContextSize(h, params->max_results);
  int64_t size = plain_size + (with_index ? tmq_poi_CharIndexSize(index) : 0);
  if (size > 0x7FFFFFFF - kHeapReserve) {
    tmq_dal_close_file(f);
    return kTmqPoiNoMemory;
  }
  void* mem = nullptr;
  if (given_mem != nullptr) {
    // A caller's buffer too small for the index goes without it.
    if (size > given_size && with_index) {
      with_index = false;
      size = plain_size;
    }
    if (size > given_size) {
      tmq_dal_close_file(f);
      return kTmqPoiNoMemory;
    }
    mem = given_mem;
  } else {
    mem = tmq_poi_Alloc(size);
  }
  if (mem != nullptr && given_mem == nullptr) {
    void* probe = tmq_poi_Alloc(kHeapReserve);
    if (probe == nullptr) {
      tmq_poi_Free(mem);
      mem = nullptr;
    } else {
      tmq_poi_Free(probe);
    }
  }
  if (mem == nullptr && with_index) {
    // Short of memory the search goes on without the character index.
    with_index = false;
    size = plain_size;
    mem = tmq_poi_Alloc(size);
  }
  if (mem == nullptr) {
    tmq_dal_close_file(f);
    return kTmqPoiNoMemory;
  }
  poi_block::Carver carve;
  auto* c = poi_block::place_context<TmqPoiSearchContext>(mem, size, &carve);
  std::memcpy(c->header, header, sizeof header);
  c->head = h;
  c->class_bytes = static_cast<int32_t>(table_bytes(h.class_count, L::province::kClassSize));
  c->classes = carve(c->class_bytes);
  c->block_bytes = static_cast<int32_t>(table_bytes(h.block_count, L::province::kBlockSize));
  c->blocks = carve(c->block_bytes);
  c->buffer_size = tmq_poi_ProvBufferSize(h);
  c->buffer = carve(c->buffer_size);
  c->capacity = params->max_results;
  c->results = carve.array<TmqPoiResultItem>(c->capacity);
  c->saved = carve.array<TmqPoiResultItem>(c->capacity);
  tmq_poi_LongNameTableInit(&c->long_names, carve(kTmqPoiLongNameBytes), kTmqPoiLongNameBytes, kTmqPoiLongNameSlots);
  uint8_t* window_a = carve(kTmqPoiWindowSize);
  uint8_t* window_b = carve(kTmqPoiWindowSize);
  c->order = reinterpret_cast<int32_t*>(carve(int64_t{c->capacity} * 4));
  if (with_index) {
    c->char_index = new (carve(sizeof(TmqPoiCharIndex))) TmqPoiCharIndex(index);
    c->char_index->table = carve(int64_t{kTmqPoiCharEntries} * 4);
    for (TmqPoiPostingList& list : c->char_index->lists)
      tmq_poi_InitPostingList(&list, carve(tmq_poi_PostingListSize(index.most_groups, index.most_postings)),
                              index.most_groups, index.most_postings);
    if (!tmq_dal_read_at(c->char_index->table, f, index.base + index.chars, kTmqPoiCharEntries * 4))
      c->char_index = nullptr;
  }
  if ((c->class_bytes > 0 && !tmq_dal_read_at(c->classes, f, h.class_table, c->class_bytes)) ||
      (c->block_bytes > 0 && !tmq_dal_read_at(c->blocks, f, h.block_table, c->block_bytes))) {
    if (given_mem != nullptr) {
      c->file = f;
      c->caller = 1;
      c->class_bytes = c->block_bytes = 0;
      *out = c;
      return kTmqPoiWrongState;
    }
    c->~TmqPoiSearchContext();
    tmq_poi_Free(mem);
    tmq_dal_close_file(f);
    return kTmqPoiWrongState;
  }
  c->params = *params;
  if (c->char_index == nullptr) c->params.use_char_index = 0;
  tmq_dal_init_read_window(f, window_a, kTmqPoiWindowSize, &c->window_a);
  tmq_dal_init_read_window(f, window_b, kTmqPoiWindowSize, &c->window_b);
  c->special_region = &st->special_region;
  c->resume_record = -1;
  // A caller's file is read plain.
  c->scramble_type = given_mem != nullptr ? -1 : tmq_dal_get_scramble_type(&w->state, 3);
  c->caller = given_mem != nullptr ? 1 : 0;
  c->file = f;
  *out = c;
  return 0;
}
}  // namespace

int tmq_poi_OpenDistrictData(const TmqPoiSearchParams* params) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || params == nullptr) return kTmqPoiNoData;
  if (w->open_flag.load() == 0) tmq_dal_open_data_set(w);
  const int lock = tmq_dal_lock(&w->state);
  if (lock != 0) return lock;
  // The lock covers finding and reading the file; the heap takes it itself.
  struct Unlock {
    TmqDalState* s;
    void release() {
      if (s != nullptr) tmq_dal_unlock(s);
      s = nullptr;
    }
    ~Unlock() { release(); }
  } unlock{&w->state};
  tmq_poi_PrepareDataSet();
  TmqPoiEngineState* st = tmq_poi_State();
  if (st->open_kind != 0) return kTmqPoiWrongState;
  if (params->max_results < 1) return kTmqPoiBadArgument;

  char name[32];
  tmq_dal_poi_file_by_province(params->district, name, sizeof name, 0);
  TmqFile* f = tmq_dal_open_data_file(&w->state, kKindChecked, name, "rb");
  if (f == nullptr && params->district % 10000 != 0) {
    tmq_dal_poi_file_by_district(params->district, name, sizeof name, 0);
    f = tmq_dal_open_data_file(&w->state, kKindUnchecked, name, "rb");
  }
  // Update tables of the data set, unless the folders of the files are set
  // apart; the character index is not used with them.
  TmqPoiUpdateListing listed[16];
  int updates = 0;
  const bool own_folders =
      w->paths.set_folder[0] != nullptr || w->paths.set_folder[1] != nullptr || w->paths.set_folder[2] != nullptr;
  if (!own_folders && w->paths.root != nullptr) {
    char version[32];
    tmq_dal_read_map_version(w->paths.root, w->letter, version);
    version[31] = 0;
    const char sep = w->paths.separator[0] != 0 ? w->paths.separator[0] : '/';
    updates = tmq_poi_ListUpdateTables(w->paths.root, sep, version, listed, 16);
  }
  TmqPoiSearchParams p = *params;
  if (updates > 0) p.use_char_index = 0;
  if (f == nullptr) return kTmqPoiNoData;
  TmqPoiSearchContext* c = nullptr;
  const int rc = load_context(w, f, p, [&] { unlock.release(); }, &c);
  if (rc != 0) return rc;
  if (updates > 0) {
    tmq_poi_OpenUpdateTables(c, listed, updates);
    tmq_poi_MarkPatchedClasses(c);
  }
  st->district = c;
  st->district_file = f;
  st->open_kind = 1;
  return 0;
}

int tmq_poi_OpenExtraIndex(const char* name) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || name == nullptr || name[0] == 0) return kTmqPoiNoData;
  if (w->open_flag.load() == 0) tmq_dal_open_data_set(w);
  const int lock = tmq_dal_lock(&w->state);
  if (lock != 0) return lock;
  bool locked = true;
  auto release = [&] {
    if (locked) tmq_dal_unlock(&w->state);
    locked = false;
  };
  TmqPoiEngineState* st = tmq_poi_State();
  if (st->extra != nullptr) {
    release();
    return kTmqPoiWrongState;
  }
  // Fixed params: all districts, 200 results, names by their words, the
  // character index when the file has one, ranked.
  TmqPoiSearchParams p;
  p.district = -1;
  p.max_results = kTmqPoiExtraCapacity;
  p.matcher = kTmqPoiMatchTabList;
  p.use_char_index = 1;
  p.ranking = 1;
  p.ranked_scan = 1;
  p.wanted_direct = -1;
  TmqFile* f = tmq_dal_open_data_file(&w->state, kKindUnchecked, name, "rb");
  if (f == nullptr) {
    release();
    return kTmqPoiNoData;
  }
  TmqPoiSearchContext* c = nullptr;
  const int rc = load_context(w, f, p, release, &c);
  release();
  if (rc != 0) return rc;
  st->extra = c;
  st->extra_file = f;
  return 0;
}

void tmq_poi_CloseExtraIndex() {
  TmqPoiEngineState* st = tmq_poi_State();
  if (st->extra != nullptr) {
    st->extra->~TmqPoiSearchContext();
    tmq_poi_Free(st->extra);
  }
  tmq_dal_close_file(st->extra_file);
  st->extra = nullptr;
  st->extra_file = nullptr;
}

int64_t tmq_poi_FileContextSize(TmqFile* f, int32_t capacity, bool with_index) {
  uint8_t header[L::province::kHeaderSize];
  TmqPoiProvHeader h;
  TmqPoiCharIndex index;
  bool has_index = false;
  if (f == nullptr || !read_head(f, with_index, header, &h, &index, &has_index)) return -1;
  return tmq_poi_ContextSize(h, capacity) + (has_index ? tmq_poi_CharIndexSize(index) : 0);
}

int tmq_poi_OpenContextIn(TmqFile* f, const TmqPoiSearchParams* params, void* buffer, int64_t size,
                          TmqPoiSearchContext** out) {
  if (f == nullptr || params == nullptr || buffer == nullptr || out == nullptr) return kTmqPoiBadArgument;
  std::memset(buffer, 0, static_cast<size_t>(size));
  return load_context(tmq_dal_current(), f, *params, [] {}, out, buffer, size);
}
