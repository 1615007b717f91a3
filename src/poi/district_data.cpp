#include "poi/district_data.h"

#include <cstring>
#include <new>

#include "dal/base/data_files.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/work_area_setup.h"
#include "poi/poi_file_layout.h"
#include "poi/poi_index.h"

namespace L = poi_layout;

namespace {

constexpr int kKindChecked = 3, kKindUnchecked = 33;
// Opening leaves at least this much of the heap to the rest of the engine.
constexpr int32_t kHeapReserve = 204800;

int64_t round4(int64_t v) { return (v + 3) & ~int64_t{3}; }

// Table sizes of a header, 0 when a table leaves the 32-bit range.
int64_t table_bytes(int32_t count, int size) { return count > 0 ? int64_t{count} * size : 0; }

}  // namespace

int64_t tmq_poi_ContextSize(const TmqPoiProvHeader& h, int32_t capacity) {
  int64_t n = round4(sizeof(TmqPoiSearchContext));
  n += round4(table_bytes(h.class_count, L::province::kClassSize));
  n += round4(table_bytes(h.block_count, L::province::kBlockSize));
  n += round4(tmq_poi_ProvBufferSize(h));
  n += 2 * int64_t{capacity} * static_cast<int64_t>(sizeof(TmqPoiResultItem));
  n += kTmqPoiLongNameBytes;
  n += 2 * int64_t{kTmqPoiWindowSize};
  n += int64_t{capacity} * 4;
  return n;
}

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
  // Update tables are not listed: compiled sets carry none.
  if (f == nullptr) return kTmqPoiNoData;
  uint8_t header[L::province::kHeaderSize];
  TmqPoiProvHeader h;
  if (!tmq_dal_read_at(header, f, 0, sizeof header) || !tmq_poi_ReadProvHeader(ByteSpan(header, sizeof header), &h) ||
      h.class_count < 0 || h.block_count < 0 || h.class_count > 0x7FFFFF || h.block_count > 0xFFFF) {
    tmq_dal_close_file(f);
    return kTmqPoiWrongState;
  }
  unlock.release();
  const int64_t size = tmq_poi_ContextSize(h, params->max_results);
  if (size > 0x7FFFFFFF - kHeapReserve) {
    tmq_dal_close_file(f);
    return kTmqPoiNoMemory;
  }
  void* mem = tmq_poi_Alloc(size);
  if (mem != nullptr) {
    void* probe = tmq_poi_Alloc(kHeapReserve);
    if (probe == nullptr) {
      tmq_poi_Free(mem);
      mem = nullptr;
    } else {
      tmq_poi_Free(probe);
    }
  }
  if (mem == nullptr) {
    tmq_dal_close_file(f);
    return kTmqPoiNoMemory;
  }
  std::memset(mem, 0, static_cast<size_t>(size));
  auto* c = new (mem) TmqPoiSearchContext();
  uint8_t* at = static_cast<uint8_t*>(mem) + round4(sizeof(TmqPoiSearchContext));
  auto carve = [&](int64_t bytes) {
    uint8_t* p = at;
    at += round4(bytes);
    return p;
  };
  std::memcpy(c->header, header, sizeof header);
  c->head = h;
  c->class_bytes = static_cast<int32_t>(table_bytes(h.class_count, L::province::kClassSize));
  c->classes = carve(c->class_bytes);
  c->block_bytes = static_cast<int32_t>(table_bytes(h.block_count, L::province::kBlockSize));
  c->blocks = carve(c->block_bytes);
  c->buffer_size = static_cast<int32_t>(round4(tmq_poi_ProvBufferSize(h)));
  c->buffer = carve(c->buffer_size);
  c->capacity = params->max_results;
  c->results = reinterpret_cast<TmqPoiResultItem*>(carve(int64_t{c->capacity} * sizeof(TmqPoiResultItem)));
  c->saved = reinterpret_cast<TmqPoiResultItem*>(carve(int64_t{c->capacity} * sizeof(TmqPoiResultItem)));
  tmq_poi_LongNameTableInit(&c->long_names, carve(kTmqPoiLongNameBytes), kTmqPoiLongNameBytes, kTmqPoiLongNameSlots);
  uint8_t* window_a = carve(kTmqPoiWindowSize);
  uint8_t* window_b = carve(kTmqPoiWindowSize);
  c->order = reinterpret_cast<int32_t*>(carve(int64_t{c->capacity} * 4));
  if ((c->class_bytes > 0 && !tmq_dal_read_at(c->classes, f, h.class_table, c->class_bytes)) ||
      (c->block_bytes > 0 && !tmq_dal_read_at(c->blocks, f, h.block_table, c->block_bytes))) {
    c->~TmqPoiSearchContext();
    tmq_poi_Free(mem);
    tmq_dal_close_file(f);
    return kTmqPoiWrongState;
  }
  c->params = *params;
  c->params.use_char_index = 0;  // the character index of province files is not read
  tmq_dal_init_read_window(f, window_a, kTmqPoiWindowSize, &c->window_a);
  tmq_dal_init_read_window(f, window_b, kTmqPoiWindowSize, &c->window_b);
  c->special_region = &st->special_region;
  c->resume_record = -1;
  c->scramble_type = tmq_dal_get_scramble_type(&w->state, 3);
  c->file = f;
  st->district = c;
  st->district_file = f;
  st->open_kind = 1;
  return 0;
}
