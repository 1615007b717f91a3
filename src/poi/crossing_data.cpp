/*
 * Searches one open data file for roads by name and then lists the crossings of a chosen road.
 * Opening reads the header, carves one memory block into tables, buffers and result arrays, and
 * publishes it as the shared context that the searches and getters use. A road search scans or
 * refines and leaves results whose packed positions name a block and a road. Listing crossings
 * follows such a position back to the road's record, loads its crossing list and keeps the
 * matching record numbers. The getters read what the last search or listing left, so the calls
 * must come in that order.
 */
#include "poi/crossing_data.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "dal/base.h"
#include "dal/data_path.h"
#include "poi/context_block.h"
#include "poi/keyword_search.h"
#include "util/maptext.h"

namespace L = crossing_layout;

namespace {

constexpr int kKindChecked = 3, kKindUnchecked = 33;
constexpr int kMaxDistricts = 128;
constexpr int kWideUnits = 31;
// Tables, buffers and lists larger than these come from a damaged header.
constexpr int32_t kMaxEntries = 0xFFFF;
constexpr int64_t kMaxBuffer = 8 << 20;
// Stands for "no class": passed to the area test in place of a class code and stored as the class
// of the results.
constexpr uint32_t kNoClass = 0xFFFFFFFFu;

// One context exists at a time. It is set at the end of a successful open and cleared by
// tmq_poi_FreeCrossingContext.
TmqPoiCrossingContext* g_context = nullptr;

using poi_block::round8;

size_t wide_len(const char16_t* s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// Counts a search as running for as long as the object lives. The destructor takes the count back
// on every return path, so an early return cannot leave the engine looking busy.
struct RunMark {
  TmqPoiEngineState* st;
  explicit RunMark(TmqPoiEngineState* s) : st(s) { st->running.fetch_add(1); }
  ~RunMark() { st->running.fetch_sub(1); }
};

// The open context, null unless the slot holds crossing data.
TmqPoiCrossingContext* open_context() {
  return tmq_poi_State()->open_kind == 2 ? g_context : nullptr;
}

// Copies 16-bit units up to a zero, the end of the span or capacity - 1 units, and terminates the
// result in each case. With capacity 64 at most 63 units are kept; a single odd byte at the end is
// ignored.
void wide_name(ByteSpan s, char16_t* out, int capacity) {
  int n = 0;
  for (int64_t at = 0; n < capacity - 1 && s.has(at, 2); at += 2) {
    const uint16_t u = s.u16(at);
    if (u == 0) break;
    out[n++] = static_cast<char16_t>(u);
  }
  out[n] = 0;
}

// The byte version of wide_name, with the same three stops: capacity 128 keeps at most 127 bytes
// and the terminator.
void narrow_name(ByteSpan s, char* out, int capacity) {
  int n = 0;
  for (int64_t at = 0; n < capacity - 1 && s.has(at, 1); ++at) {
    const uint8_t c = s.u8(at);
    if (c == 0) break;
    out[n++] = static_cast<char>(c);
  }
  out[n] = 0;
}

// `text` must have the width that `is8` states, because it is passed on untyped. Only the name of
// that width is looked at, and the `direct` output is dropped.
bool match(TmqPoiCrossingContext* c, int is8, const char* name8, const char16_t* name16, const void* text,
           int32_t* score) {
  int32_t direct = 0;
  return tmq_poi_MatchName(is8 ? 1 : 2, is8 ? static_cast<const void*>(name8) : name16, text, &c->params,
                           c->special_region, nullptr, score, &direct) != 0;
}

// Tests a stored result against a new query using its copied names, so no file access is needed.
// The item's score changes only when it matches.
bool rematch(TmqPoiCrossingContext* c, const TmqPoiQuery& q, const char16_t* wide, TmqPoiResultItem* it) {
  const int is8 = tmq_poi_QueryKind(q) == 1;
  int32_t score = -1;
  if (!match(c, is8, it->name8, it->name16, is8 ? static_cast<const void*>(q.text) : wide, &score)) return false;
  it->score = score;
  return true;
}

// Unpacks block `number`'s road part into the buffer. 0, or 210 for a number
// outside the table, 211 for a part that does not read.
int load_road_block(TmqPoiCrossingContext* c, int32_t number) {
  if (number < 1 || number > c->head.block_count) return kTmqPoiBadArgument;
  if (c->loaded_block == number) return 0;
  // Both marks are dropped before the buffer is touched, so a failed read cannot leave a block
  // marked as loaded. The road mark goes too, since a road index means something only within its
  // block.
  c->loaded_block = c->loaded_road = -1;
  TmqPoiRoadBlock b;
  if (!tmq_poi_ReadRoadBlock(ByteSpan(c->blocks, static_cast<size_t>(c->block_bytes)), number - 1, &b))
    return kTmqPoiBadArgument;
  // The packed and unpacked sizes together must fit the one buffer. The sum is taken in 64 bits so
  // that two large sizes cannot wrap around and pass the test.
  if (b.road_stored == 0 || int64_t{b.road_stored} + b.road_unpacked > c->buffer_size) return kTmqPoiWrongState;
  // `size` goes in as the room available and comes back as the size of the part, which later
  // bounds the reading of road records.
  int32_t size = c->buffer_size;
  if (tmq_poi_ReadPlainPart(&c->window, b.road_offset, c->buffer, &size, static_cast<int32_t>(b.road_stored)) != 0)
    return kTmqPoiWrongState;
  c->road_part_size = size;
  c->loaded_block = number;
  return 0;
}

// Loads the crossing list of road `index` of block `number`. 0, 210 or 211.
int load_crossings(TmqPoiCrossingContext* c, int32_t number, int32_t index) {
  const int rc = load_road_block(c, number);
  if (rc != 0) return rc;
  if (c->loaded_road == index) return 0;
  TmqPoiRoadBlock b;
  // The result needs no test: load_road_block succeeds only for a number whose table entry has
  // already been read.
  tmq_poi_ReadRoadBlock(ByteSpan(c->blocks, static_cast<size_t>(c->block_bytes)), number - 1, &b);
  if (index < 0 || index >= b.roads) return kTmqPoiBadArgument;
  TmqPoiRoadRecord r;
  if (!tmq_poi_ReadRoadRecord(ByteSpan(c->buffer, static_cast<size_t>(c->road_part_size)), index, &r))
    return kTmqPoiWrongState;
  // A list larger than the area the header sized is refused whole.
  if (r.list_size > static_cast<uint32_t>(c->list_area)) return kTmqPoiWrongState;
  c->list_size = 0;
  c->list_crossings = 0;
  if (r.list_size > 0 &&
      tmq_dal_window_read(c->list, &c->window, r.list_offset, static_cast<int32_t>(r.list_size)) != 1)
    return kTmqPoiWrongState;
  c->list_size = static_cast<int32_t>(r.list_size);
  // The stored count is limited to what the bytes can hold: a count of 10 over a list with room
  // for 4 records gives 4, and a negative count gives 0.
  c->list_crossings =
      std::min<int32_t>(std::max<int16_t>(r.crossings, 0), c->list_size / L::kCrossingSize);
  c->loaded_road = index;
  return 0;
}

}  // namespace

// Adds up the parts that tmq_poi_OpenCrossingData carves, each rounded as the carver rounds it: an
// index list for 5 results takes 20 bytes and counts as 24. A part added there must be added here
// too, or the last parts would run past the block. The factor 2 covers the results and their saved
// copy.
int64_t tmq_poi_CrossingContextSize(const TmqPoiCrossingHeader& h, int32_t capacity) {
  int64_t n = round8(sizeof(TmqPoiCrossingContext));
  n += round8(int64_t{std::max(h.district_count, 0)} * L::kDistrictSize);
  n += round8(int64_t{std::max(h.block_count, 0)} * L::kBlockSize);
  n += round8(tmq_poi_CrossingBufferSize(h));
  n += 2 * round8(int64_t{capacity} * static_cast<int64_t>(sizeof(TmqPoiResultItem)));
  n += round8(kTmqPoiWindowSize);
  n += round8(h.list_buffer);
  n += round8(int64_t{capacity} * 4);
  return n;
}

// Requires that nothing is open yet and that max_results is positive, since that sizes the result
// arrays. The engine state and the context are set only after all reads have succeeded; each
// failure before that closes the file and frees the block.
int tmq_poi_OpenCrossingData(const TmqPoiSearchParams* params) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || params == nullptr) return kTmqPoiNoData;
  if (w->open_flag.load() == 0) tmq_dal_open_data_set(w);
  TmqPoiEngineState* st = tmq_poi_State();
  if (st->open_kind != 0) return kTmqPoiWrongState;
  if (params->max_results <= 0) return kTmqPoiBadArgument;
  char name[32];
  tmq_dal_poi_file_by_province(params->district, name, sizeof name, 1);
  TmqFile* f = tmq_dal_open_data_file(&w->state, kKindChecked, name, "rb");
  // The province file comes first, the district file only as a fallback. A code ending in 0000 has
  // no fallback: 110000 stops here, while 110108 leaves 108 and tries again.
  if (f == nullptr && params->district % 10000 != 0) {
    tmq_dal_poi_file_by_district(params->district, name, sizeof name, 1);
    f = tmq_dal_open_data_file(&w->state, kKindUnchecked, name, "rb");
  }
  if (f == nullptr) return kTmqPoiNoData;
  uint8_t header[L::kHeaderSize];
  TmqPoiCrossingHeader h;
  // A file whose header does not read, or asks for impossible sizes, is no file.
  if (!tmq_dal_read_at(header, f, 0, sizeof header) || !tmq_poi_ReadCrossingHeader(ByteSpan(header, sizeof header), &h) ||
      h.district_count < 0 || h.district_count > kMaxEntries || h.block_count < 0 || h.block_count > kMaxEntries ||
      tmq_poi_CrossingBufferSize(h) > kMaxBuffer || h.list_buffer > kMaxBuffer) {
    tmq_dal_close_file(f);
    return kTmqPoiNoData;
  }
  const int64_t size = tmq_poi_CrossingContextSize(h, params->max_results);
  void* mem = size < 0x7FFFFFFF ? tmq_poi_Alloc(size) : nullptr;
  if (mem == nullptr) {
    tmq_dal_close_file(f);
    return kTmqPoiNoMemory;
  }
  poi_block::Carver carve;
  auto* c = poi_block::place_context<TmqPoiCrossingContext>(mem, size, &carve);
  std::memcpy(c->header, header, sizeof header);
  c->head = h;
  c->block_bytes = h.block_count * L::kBlockSize;
  c->blocks = carve(c->block_bytes);
  c->district_bytes = h.district_count * L::kDistrictSize;
  c->districts = carve(c->district_bytes);
  c->buffer_size = static_cast<int32_t>(tmq_poi_CrossingBufferSize(h));
  c->buffer = carve(c->buffer_size);
  c->capacity = params->max_results;
  c->results = carve.array<TmqPoiResultItem>(c->capacity);
  c->saved = carve.array<TmqPoiResultItem>(c->capacity);
  uint8_t* window = carve(kTmqPoiWindowSize);
  c->list_area = static_cast<int32_t>(h.list_buffer);
  c->list = carve(c->list_area);
  c->index_list = reinterpret_cast<int32_t*>(carve(int64_t{c->capacity} * 4));
  if ((c->block_bytes > 0 && !tmq_dal_read_at(c->blocks, f, h.block_table, c->block_bytes)) ||
      (c->district_bytes > 0 && !tmq_dal_read_at(c->districts, f, h.district_table, c->district_bytes))) {
    // The record was built by placement new inside the block, so its destructor is called by hand
    // before the memory is given back.
    c->~TmqPoiCrossingContext();
    tmq_poi_Free(mem);
    tmq_dal_close_file(f);
    return kTmqPoiNoData;
  }
  c->params = *params;
  tmq_dal_init_read_window(f, window, kTmqPoiWindowSize, &c->window);
  // A pointer, not a copy: when a search updates the flag in the engine state, the name matching
  // sees the new value through the context.
  c->special_region = &st->special_region;
  c->scramble_type = tmq_dal_get_scramble_type(&w->state, 3);
  c->file = f;
  g_context = c;
  st->district = nullptr;
  st->district_file = f;
  st->open_kind = 2;
  return 0;
}

// Does nothing without a context. The pointer is also the start of the whole block, so freeing it
// releases all tables and buffers. The file stays open and the engine state is not changed here.
void tmq_poi_FreeCrossingContext() {
  if (g_context == nullptr) return;
  g_context->~TmqPoiCrossingContext();
  tmq_poi_Free(g_context);
  g_context = nullptr;
}

// Takes one of three ways: the same query returns the standing results, a longer text filters
// complete earlier results, and anything else scans the file. Returns the number of results or an
// error code. `more` is 1 when the results are complete and 0 when the scan was cut short.
int tmq_poi_RoadNameSearch(const void* text, int is8, int district_count, const int32_t* districts) {
  TmqPoiEngineState* st = tmq_poi_State();
  if (st->open_kind == 0 || st->district_file == nullptr) return kTmqPoiKeywordNoData;
  if (district_count < 0 || district_count > kMaxDistricts) return kTmqPoiKeywordBadArgument;
  if (text != nullptr && (is8 ? std::strlen(static_cast<const char*>(text))
                              : wide_len(static_cast<const char16_t*>(text))) > kTmqPoiMaxKeyword)
    return kTmqPoiKeywordBadArgument;
  TmqPoiCrossingContext* c = open_context();
  if (c == nullptr) return kTmqPoiKeywordNotOpen;
  if (st->running.load() != 0) return kTmqPoiKeywordBusy;
  RunMark mark(st);
  TmqPoiQuery q;
  tmq_poi_BuildQuery(text, is8, district_count, districts, 0, nullptr, &q);
  int cmp = c->has_previous ? tmq_poi_CompareQuery(!is8, &c->previous, &q) : 2;
  // The scan reads the cancel flag without clearing it, so it may still be set from a cancelled
  // search. It is cleared here and a full scan forced, which keeps partial results from being
  // reused.
  if (st->cancel.load()) {
    st->cancel.store(0);
    cmp = 2;
  }
  // Must run before the text is mapped and matched, as both depend on the flag it sets. Without
  // districts in the query, the district given at opening decides.
  if (tmq_poi_QueryDistrictCount(q) > 0)
    tmq_poi_CheckSpecialRegion(tmq_poi_QueryDistricts(q), tmq_poi_QueryDistrictCount(q), &st->special_region);
  else
    tmq_poi_CheckSpecialRegion(&c->params.district, 1, &st->special_region);
  char16_t wide[kWideUnits + 1] = {};
  if (!is8) {
    // The mapping works on a copy, so the query kept for comparison with the next one holds the
    // text as it was built.
    std::memcpy(wide, q.text, static_cast<size_t>(tmq_poi_QueryLength(q)));
    if (st->special_region) tmq_util_MapWideChars2(wide);
  }
  const void* key = is8 ? static_cast<const void*>(q.text) : wide;
  auto finish = [&]() {
    if (c->params.on_finish) c->params.on_finish(c->count, c->more);
    c->previous = q;
    c->has_previous = 1;
    return c->count;
  };
  // The same text again: the results stand, complete or not.
  if (cmp == 0) return finish();
  if (cmp == 1 && c->more == 1) {
    // A longer text: filter the complete earlier results without reading the file.
    if (c->saved_mark >= 1 && c->saved_mark < c->capacity) {
      // Starts from the saved copy of the last full scan, not from the current results, which may
      // already be narrowed. The saved items stay untouched for the next longer text.
      c->count = 0;
      for (int32_t i = 0; i < c->saved_mark; ++i) {
        TmqPoiResultItem it = c->saved[i];
        if (rematch(c, q, wide, &it)) c->results[c->count++] = it;
      }
    } else {
      // Reached when nothing was saved, as when the scan found nothing or exactly filled the
      // array. Filtering in place works because `kept` never passes `i` and the item is copied out
      // first.
      int32_t kept = 0;
      for (int32_t i = 0; i < c->count; ++i) {
        TmqPoiResultItem it = c->results[i];
        if (rematch(c, q, wide, &it)) c->results[kept++] = it;
      }
      c->count = kept;
    }
    return finish();
  }
  c->count = 0;
  c->more = 1;
  c->saved_mark = 0;
  const ByteSpan district_table(c->districts, static_cast<size_t>(c->district_bytes));
  const ByteSpan block_table(c->blocks, static_cast<size_t>(c->block_bytes));
  const int32_t region = st->special_region;
  int32_t visited = 0;
  bool stop = false;
  TmqPoiCrossingDistrict d;
  for (int32_t i = 0; !stop && tmq_poi_ReadCrossingDistrict(district_table, i, &d); ++i) {
    if (st->cancel.load()) {
      c->more = 0;
      break;
    }
    if (!tmq_poi_MatchArea(d.district, kNoClass, &q, &c->params, region, 1)) continue;
    for (int32_t j = 0; !stop && j < d.blocks && j < kMaxEntries; ++j) {
      // Block numbers start at 1 and table rows at 0: first block 5 with 3 blocks gives numbers 5,
      // 6, 7 in rows 4, 5, 6. A number outside the table ends this district only, and the scan
      // goes on with the next.
      const int32_t number = d.first_block + j;
      TmqPoiRoadBlock b;
      if (number < 1 || !tmq_poi_ReadRoadBlock(block_table, number - 1, &b)) break;
      // Counts blocks of matching districts, including those skipped below, against the total of
      // the file, so the count may end below the total.
      if (c->params.on_progress) c->params.on_progress(++visited, c->head.block_count);
      if (int64_t{b.name_stored} + b.name_unpacked > c->buffer_size) continue;
      // The name part takes the buffer over from a loaded road part.
      c->loaded_block = c->loaded_road = -1;
      int32_t size = c->buffer_size;
      if (tmq_poi_ReadScrambledPart(c->scramble_type, &c->window, b.name_offset, c->buffer, &size, b.name_stored) != 0)
        continue;
      const ByteSpan part(c->buffer, static_cast<size_t>(size));
      int64_t at = 0;
      TmqPoiRoadName r;
      for (int32_t k = 0; k < b.roads && tmq_poi_ReadRoadName(part, at, &r, &at); ++k) {
        if (st->cancel.load()) {
          c->more = 0;
          stop = true;
          break;
        }
        char16_t name16[64];
        char name8[128];
        wide_name(r.wide, name16, 64);
        narrow_name(r.narrow, name8, 128);
        int32_t score = -1;
        if (!match(c, is8, name8, name16, key, &score)) continue;
        // Tested only after a match, so exactly `capacity` matches still count as complete. With
        // room for 3, the fourth match sets `more` to 0 and ends the scan.
        if (c->count >= c->capacity) {
          c->more = 0;
          stop = true;
          break;
        }
        TmqPoiResultItem& it = c->results[c->count++];
        // The slot may hold an item of an earlier search, so it is reset before the fields are
        // filled.
        it = TmqPoiResultItem{};
        it.class_code = kNoClass;
        it.x = r.x;
        it.y = r.y;
        std::memcpy(it.name8, name8, std::min(sizeof it.name8 - 1, std::strlen(name8)));
        std::memcpy(it.name16, name16, std::min<size_t>(31, wide_len(name16)) * 2);
        it.district = d.district;
        it.score = score;
        // Keeps the road index in bits 24 to 31 and the block number in bits 8 to 23, and moves
        // the low six bits up by two. Code 0x05001203 becomes 0x0500120C: road 5 of block 18.
        it.position = (r.code & 0xFFFFFF00u) | (r.code & 0x3Fu) << 2;
        if (c->params.on_result) c->params.on_result(c->count, 0);
      }
    }
  }
  // A full array is not saved, so `saved_mark` stays 0 and a longer text then filters the results
  // in place.
  if (c->more == 1 && c->count < c->capacity) {
    std::copy(c->results, c->results + c->count, c->saved);
    c->saved_mark = c->count;
  }
  return finish();
}

// Copies result `index` of the last road search. Position 0x0500120C gives handle 18, the block
// number, and kind 0x52: the road index 5 above the low four bits, which hold 2.
int tmq_poi_GetRoadResult(int32_t index, TmqPoiResult* out) {
  TmqPoiEngineState* st = tmq_poi_State();
  if (out == nullptr) return kTmqPoiBadArgument;
  if (st->open_kind == 0) return kTmqPoiNoData;
  TmqPoiCrossingContext* c = open_context();
  if (c == nullptr) return kTmqPoiWrongState;
  if (index < 0 || index >= c->count) return kTmqPoiBadArgument;
  const TmqPoiResultItem& it = c->results[index];
  *out = TmqPoiResult{};
  out->class_code = kNoClass;
  out->x = it.x;
  out->y = it.y;
  out->district = it.district;
  std::memcpy(out->name, it.name16, sizeof it.name16);
  out->name[31] = 0;
  out->score = it.score;
  out->handle = static_cast<int32_t>((it.position >> 8) & 0xFFFF);
  out->kind = 2u | (it.position >> 24) << 4;
  return 0;
}

// `road` is an index into the current road results, not a road number of the file. Returns the
// number of matching crossings, or -1, -2, -4 or -5 on failure. The query is not stored as the
// previous one, so the next road search still compares itself with the last road text.
int tmq_poi_ListCrossings(int32_t road, const void* text, int is8) {
  TmqPoiEngineState* st = tmq_poi_State();
  if (st->open_kind == 0 || st->district_file == nullptr) return -1;
  TmqPoiCrossingContext* c = open_context();
  if (c == nullptr) return -4;
  if (road < 0 || road >= c->count) return -2;
  const uint32_t position = c->results[road].position;
  // Repeated calls for the same road, as while a crossing name is typed, reuse the loaded list and
  // only match again.
  if (load_crossings(c, static_cast<int32_t>((position >> 8) & 0xFFFF), static_cast<int32_t>(position >> 24)) != 0)
    return -5;
  TmqPoiQuery q;
  tmq_poi_BuildQuery(text, is8, 0, nullptr, 0, nullptr, &q);
  char16_t wide[kWideUnits + 1] = {};
  if (!is8) {
    std::memcpy(wide, q.text, static_cast<size_t>(tmq_poi_QueryLength(q)));
    if (*c->special_region) tmq_util_MapWideChars2(wide);
  }
  const void* key = is8 ? static_cast<const void*>(q.text) : wide;
  const ByteSpan list(c->list, static_cast<size_t>(c->list_size));
  c->index_count = 0;
  // The index list has `capacity` entries, so further matches are left out without any sign to the
  // caller.
  for (int32_t k = 0; k < c->list_crossings && c->index_count < c->capacity; ++k) {
    TmqPoiCrossingRecord r;
    if (!tmq_poi_ReadCrossingRecord(list, k, &r)) break;
    char16_t name16[64] = {};
    char name8[128] = {};
    const bool named = is8 ? tmq_poi_CrossingNarrowName(list, r.narrow, name8, 128)
                           : tmq_poi_CrossingWideName(list, r.wide, name16, 64);
    if (!named) continue;
    int32_t score = -1;
    // Stores the record number, not the record: matches at records 2 and 7 become results 0 and 1.
    if (match(c, is8, name8, name16, key, &score)) c->index_list[c->index_count++] = k;
  }
  return c->index_count;
}

// Goes from the result index through the index list to a record in the loaded list, so it depends
// on the last tmq_poi_ListCrossings call. The wide name is returned even when the listing matched
// narrow names. District and handle are -1, as they are not filled for a crossing.
int tmq_poi_GetCrossingResult(int32_t index, TmqPoiResult* out) {
  TmqPoiEngineState* st = tmq_poi_State();
  if (out == nullptr) return kTmqPoiBadArgument;
  if (st->open_kind == 0) return kTmqPoiNoData;
  TmqPoiCrossingContext* c = open_context();
  if (c == nullptr) return kTmqPoiWrongState;
  if (index < 0 || index >= c->index_count) return kTmqPoiBadArgument;
  const ByteSpan list(c->list, static_cast<size_t>(c->list_size));
  TmqPoiCrossingRecord r;
  if (!tmq_poi_ReadCrossingRecord(list, c->index_list[index], &r)) return kTmqPoiWrongState;
  *out = TmqPoiResult{};
  if (!tmq_poi_CrossingWideName(list, r.wide, out->name, 32)) return kTmqPoiWrongState;
  out->class_code = kNoClass;
  out->x = r.x;
  out->y = r.y;
  out->district = -1;
  out->handle = -1;
  out->kind = static_cast<uint32_t>(kTmqPoiCrossingKind);
  return 0;
}
