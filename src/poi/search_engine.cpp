/*
 * Holds the state of the POI search engine and the services around a search: cancelling and
 * closing, reading packed blocks, turning ranked items into results and fetching their texts, plus
 * path joining and the long-name table. Blocks are unpacked into the context's single buffer, and
 * the records pointer, record area and loaded block number describe what lies in it, so loading
 * one block ends the use of another's records. Results carry a packed position that leads back to
 * their block and record. Closing waits for a running search to stop before it frees the context.
 */
#include "poi/search_engine.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "dal/base.h"
#include "dal/data_path.h"
#include "poi/area_search.h"
#include "poi/crossing_data.h"
#include "poi/detail_access.h"
#include "poi/poi_file_layout.h"
#include "poi/update_tables.h"
#include "util/inflate.h"

namespace L = poi_layout;

namespace {

TmqPoiEngineState g_state;
// The folder pointer in g_state points into this string, so it has to be taken anew after each
// assignment.
std::string g_folder;

constexpr int kCloseWaits = 11;
constexpr int kCloseWaitMs = 100;
constexpr int32_t kPoiLayer = 14, kPoiGroupType = 11, kPoiLayerRecordSize = 40;

}  // namespace

TmqPoiEngineState* tmq_poi_State() { return &g_state; }

// The heap hands out 4-byte aligned blocks: the block's own address is kept
// in the 8 bytes in front of the aligned one.
void* tmq_poi_Alloc(int64_t size) {
  constexpr int64_t kHead = 16;
  if (size <= 0 || size > 0x7FFFFFFF - kHead) return nullptr;
  auto* raw = static_cast<uint8_t*>(tmq_dal_alloc(static_cast<int32_t>(size + kHead)));
  if (raw == nullptr) return nullptr;
  // Rounds up after leaving 8 bytes for the stored address. A raw block at 0x1004 gives 0x1010,
  // with the address kept at 0x1008; the shift is 15 at most, so the 16 extra bytes cover it.
  const uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + 8 + 7) & ~uintptr_t{7};
  auto* p = reinterpret_cast<uint8_t*>(at);
  std::memcpy(p - 8, &raw, sizeof raw);
  return p;
}

void tmq_poi_Free(void* pointer) {
  if (pointer == nullptr) return;
  uint8_t* raw = nullptr;
  std::memcpy(&raw, static_cast<uint8_t*>(pointer) - 8, sizeof raw);
  tmq_dal_free(raw);
}

int tmq_poi_EngineInit(const char* data_root) { return tmq_poi_EngineReinit(data_root); }

int tmq_poi_EngineReinit(const char* folder) {
  g_folder = folder != nullptr ? folder : "";
  g_state.folder = g_folder.c_str();
  g_state.record_size = tmq_poi_LayerRecordSize;
  g_state.work_area_size = tmq_poi_GetWorkAreaSize;
  return 0;
}

int32_t tmq_poi_LayerRecordSize(int32_t layer, int32_t group_type) {
  return layer == kPoiLayer && group_type == kPoiGroupType ? kPoiLayerRecordSize : 0;
}

int32_t tmq_poi_GetWorkAreaSize() { return kTmqPoiWorkAreaSize; }

bool tmq_poi_Cancelled(const TmqPoiSearchContext* c) { return c->caller == 0 && g_state.cancel.load() != 0; }

// Only raises a flag, which the scan sees at its next tmq_poi_Cancelled check. A second request,
// or one with no search running, answers kTmqPoiWrongState.
int tmq_poi_CancelSearch() {
  if (g_state.running.load() == 0 || g_state.cancel.load() != 0) return kTmqPoiWrongState;
  g_state.cancel.store(1);
  return 0;
}
int tmq_poi_AbortSearch() { return tmq_poi_CancelSearch(); }

int tmq_poi_CloseDistrictData() {
  // Sleeps up to 11 times 100 ms, about 1.1 seconds. On giving up nothing is freed, because the
  // search may still use the context.
  for (int waits = 0; g_state.running.load() != 0; ++waits) {
    if (waits >= kCloseWaits) return kTmqPoiDidNotStop;
    if (g_state.cancel.load() == 0) g_state.cancel.store(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(kCloseWaitMs));
  }
  tmq_poi_FreeCrossingContext();
  if (g_state.district != nullptr) {
    tmq_poi_CloseUpdateTables(g_state.district);
    // The context lies in memory from tmq_poi_Alloc, so its destructor is run by hand before the
    // memory goes back. The update tables are closed first, while the context still exists.
    g_state.district->~TmqPoiSearchContext();
    tmq_poi_Free(g_state.district);
  }
  tmq_dal_close_file(g_state.district_file);
  g_state.district = nullptr;
  g_state.district_file = nullptr;
  g_state.open_kind = 0;
  return 0;
}
int tmq_poi_ReleaseSearchData() { return tmq_poi_CloseDistrictData(); }

// Here i counts from 0. Loops over the class table have no count of their own and end at the false
// answer for an entry that does not read.
bool tmq_poi_ClassAt(const TmqPoiSearchContext* c, int32_t i, TmqPoiClassEntry* out) {
  return i >= 0 && tmq_poi_ReadClassEntry(ByteSpan(c->classes, static_cast<size_t>(c->class_bytes)),
                                          int64_t{i} * L::province::kClassSize, out);
}

// Here i counts from 0, while tmq_poi_LoadBlock and the result positions number blocks from 1.
bool tmq_poi_BlockAt(const TmqPoiSearchContext* c, int32_t i, TmqPoiProvBlock* out) {
  return i >= 0 && tmq_poi_ReadProvBlock(ByteSpan(c->blocks, static_cast<size_t>(c->block_bytes)),
                                         int64_t{i} * L::province::kBlockSize, out);
}

// Unpacks inside one buffer: the stored bytes go to its tail and the output to its front. On entry
// size is the room, afterwards the unpacked length, or 0 on failure. With room 1000 and 300 stored
// bytes the tail starts at 700, which leaves 700 bytes for the output. A negative type skips the
// descrambling.
int tmq_poi_ReadScrambledPart(int type, TmqDalReadWindow* window, int64_t offset, uint8_t* dest, int32_t* size,
                              int32_t stored) {
  const int32_t room = *size;
  *size = 0;
  if (stored <= 0 || stored > room) return kTmqPoiShortRead;
  uint8_t* tail = dest + (room - stored);
  if (tmq_dal_window_read(tail, window, offset, stored) != 1) return kTmqPoiShortRead;
  if (type >= 0) tmq_dal_descramble_unit(tail, stored, 0, 0, type);
  // The unpacked bytes must end before the stored ones begin.
  int32_t got = room - stored;
  if (tmq_util_InflateWhole(dest, &got, tail, stored) != Z_OK) return kTmqPoiUnpackFailed;
  *size = got;
  return 0;
}

int tmq_poi_ReadPlainPart(TmqDalReadWindow* window, int64_t offset, uint8_t* dest, int32_t* size, int32_t stored) {
  return tmq_poi_ReadScrambledPart(-1, window, offset, dest, size, stored);
}

// Loads a block's detail part, and its extra part if there is one; a block already loaded is kept.
// The loaded state is cleared before the first step that can fail and loaded_block is set last, so
// a failure cannot leave old records looking current.
int tmq_poi_LoadBlock(TmqPoiSearchContext* c, int32_t block) {
  if (block < 1 || block > c->head.block_count) return 0;
  if (c->loaded_block == block) return 1;
  c->loaded_block = -1;
  c->update_loaded = false;
  c->records = nullptr;
  c->record_area = 0;
  c->extra = nullptr;
  c->extra_size = 0;
  TmqPoiProvBlock b;
  if (!tmq_poi_BlockAt(c, block - 1, &b)) return 0;
  if (int64_t{b.detail_stored} + b.detail_unpacked > c->buffer_size) return 0;
  int32_t size = b.detail_stored + b.detail_unpacked;
  if (tmq_poi_ReadScrambledPart(c->scramble_type, &c->window_b, b.detail_offset, c->buffer, &size, b.detail_stored) !=
      0)
    return 0;
  c->records = c->buffer;
  c->record_area = (size + 3) & ~3;
  if (b.extra_offset > 0 && b.extra_stored > 0) {
    int32_t left = c->buffer_size - c->record_area;
    // The extra part is optional: if it does not fit or unpack, the block still counts as loaded,
    // with extra null.
    if (int64_t{b.extra_stored} <= left &&
        tmq_poi_ReadScrambledPart(c->scramble_type, &c->window_b, b.extra_offset, c->buffer + c->record_area, &left,
                                  b.extra_stored) == 0) {
      c->extra = c->buffer + c->record_area;
      c->extra_size = left;
    }
  }
  c->loaded_block = block;
  return 1;
}

int tmq_poi_FillResultItem(TmqPoiSearchContext* c, int32_t block, int32_t record, TmqPoiResultItem* item) {
  TmqPoiProvBlock b;
  if (block < 1 || block > c->head.block_count || !tmq_poi_BlockAt(c, block - 1, &b) || record < 0 ||
      record >= b.records)
    return kTmqPoiBadArgument;
  if (!tmq_poi_LoadBlock(c, block)) return kTmqPoiWrongState;
  const ByteSpan part(c->records, static_cast<size_t>(c->record_area));
  TmqPoiDetailRecord d;
  if (!tmq_poi_ReadDetailRecord(part, record, &d)) return kTmqPoiWrongState;
  item->x = d.x;
  item->y = d.y;
  item->class_code = d.class_code;
  item->district = static_cast<int32_t>(d.area);
  item->name8[0] = 0;
  tmq_poi_CopyWide(part.sub(int64_t{d.text_base} + d.name_offset,
                            static_cast<int64_t>(part.size) - (int64_t{d.text_base} + d.name_offset)),
                   item->name16, 32);
  // Packs the record into bits 24-31 and the block into bits 8-23, and keeps bits 0 and 1. Block
  // 5, record 2 with both bits clear gives 0x020005FC, which tmq_poi_ResultOfItem splits into
  // handle 5, record 2 from bit 4 of kind, and copy 0xFC.
  item->position = static_cast<uint32_t>(block & 0xFFFF) << 8 | static_cast<uint32_t>(record & 0xFF) << 24 | 0xFC |
                   (item->position & 3);
  return 0;
}

void tmq_poi_ResultOfItem(const TmqPoiResultItem& it, uint32_t source, TmqPoiResult* out) {
  *out = TmqPoiResult{};
  out->class_code = it.class_code;
  out->x = out->x2 = it.x;
  out->y = out->y2 = it.y;
  out->district = it.district;
  std::memcpy(out->name, it.name16, sizeof out->name);
  out->score = it.score;
  out->handle = static_cast<int32_t>((it.position >> 8) & 0xFFFF);
  out->kind = source | (it.position >> 24) << 4;
  out->copy = it.position & 0xFF;
}

// Maps a rank to a slot, through order for ranking 1 and unchanged otherwise. An index out of
// range gives -1 and an order entry outside the filled slots -2, which tmq_poi_GetResult reports
// as different errors.
int tmq_poi_RankedIndex(const TmqPoiSearchContext* c, int32_t index) {
  if (index < 0 || index >= c->count) return -1;
  if (c->params.ranking != 1) return index;
  const int32_t ranked = c->order[index];
  return ranked >= 0 && ranked < c->count ? ranked : -2;
}

int tmq_poi_GetResult(int32_t index, TmqPoiResult* out) {
  if (out == nullptr) return kTmqPoiBadArgument;
  *out = TmqPoiResult{};
  TmqPoiSearchContext* c = g_state.district;
  if (c == nullptr || c->file == nullptr) return kTmqPoiNoData;
  if (g_state.open_kind != 1) return kTmqPoiWrongState;
  const int ranked = tmq_poi_RankedIndex(c, index);
  if (ranked < 0) return ranked == -1 ? kTmqPoiBadArgument : kTmqPoiWrongState;
  TmqPoiResultItem& it = c->results[ranked];
  // Class code and x both 0 mark an item that has only its position so far. Its record is loaded
  // on first request and written back through the reference, so later requests skip the load. An
  // update-table row gets x -1 instead.
  if (it.class_code == 0 && it.x == 0) {
    if ((it.position & 3) == 1) {
      it.x = -1;
    } else {
      const int rc = tmq_poi_FillResultItem(c, static_cast<int32_t>((it.position >> 8) & 0xFFFF),
                                            static_cast<int32_t>(it.position >> 24), &it);
      if (rc != 0) return rc;
    }
  }
  tmq_poi_ResultOfItem(it, kTmqPoiSourceDistrict, out);
  return 0;
}

namespace {
// The texts of record `record` of the loaded detail part of `records` records.
bool loaded_record_texts(const TmqPoiSearchContext* c, int32_t records, int32_t record, ByteSpan* texts,
                         int32_t* name_offset) {
  const ByteSpan part(c->records, static_cast<size_t>(c->record_area));
  TmqPoiDetailRecord d;
  if (record < 0 || record >= records || !tmq_poi_ReadDetailRecord(part, record, &d)) return false;
  const int64_t base = d.text_base;
  int64_t end = static_cast<int64_t>(part.size);
  // The texts end at the next higher text base or at the end of the part. With bases 360, 400 and
  // 480 in a part of 600 bytes, the texts at 400 take 80 bytes and those at 480 take 120.
  for (int32_t k = 0; k < records; ++k) {
    TmqPoiDetailRecord other;
    if (k != record && tmq_poi_ReadDetailRecord(part, k, &other) && other.text_base > base && other.text_base < end)
      end = other.text_base;
  }
  *texts = base >= 0 && base < end ? part.sub(base, end - base) : ByteSpan();
  *name_offset = d.name_offset;
  return true;
}
}  // namespace

bool tmq_poi_RecordTexts(TmqPoiSearchContext* c, int32_t block, int32_t record, ByteSpan* texts,
                         int32_t* name_offset) {
  TmqPoiProvBlock b;
  if (c == nullptr || block < 1 || !tmq_poi_BlockAt(c, block - 1, &b) || record < 0 || record >= b.records ||
      !tmq_poi_LoadBlock(c, block))
    return false;
  return loaded_record_texts(c, b.records, record, texts, name_offset);
}

bool tmq_poi_ResultTexts(TmqPoiSearchContext* c, const TmqPoiResult* r, ByteSpan* texts, int32_t* name_offset) {
  const int32_t record = static_cast<int32_t>((r->kind >> 4) & 0xFF);
  if ((r->copy & 3u) != 1u) return tmq_poi_RecordTexts(c, r->handle, record, texts, name_offset);
  // A row of an update table: its detail part holds its records first.
  if (!tmq_poi_LoadUpdateDetail(c, static_cast<int32_t>((r->copy >> 2) & 0x3F), static_cast<uint32_t>(r->district),
                                r->class_code, static_cast<uint32_t>(r->handle)))
    return false;
  TmqPoiDetailRecord first;
  if (!tmq_poi_ReadDetailRecord(ByteSpan(c->records, static_cast<size_t>(c->record_area)), 0, &first)) return false;
  // The texts follow the records, so the first text base gives the record count: a base of 3 *
  // kDetailSize means 3 records.
  return loaded_record_texts(c, first.text_base / poi_layout::province::kDetailSize, record, texts, name_offset);
}

// The buffer must hold texts.size bytes and outlive the entry, whose name points into it.
int tmq_poi_CopyRecordTexts(ByteSpan texts, int32_t name_offset, TmqPoiDetailEntry* out, void* buffer) {
  *out = TmqPoiDetailEntry{};
  if (texts.size == 0 || name_offset < 0 || static_cast<size_t>(name_offset) >= texts.size) return kTmqPoiNotFound;
  auto* copy = static_cast<uint8_t*>(buffer);
  std::memcpy(copy, texts.data, texts.size);
  out->name = copy + name_offset;
  size_t n = 0;
  while (texts.has(name_offset + static_cast<int64_t>(n), 2) && texts.u16(name_offset + static_cast<int64_t>(n)) != 0)
    n += 2;
  // The length is in bytes, and 254 is the largest even number a uint8_t holds: a 300-byte name
  // reports 254, though the buffer has it whole.
  out->name_length = static_cast<uint8_t>(std::min<size_t>(n, 254));
  return 0;
}

namespace {
// The context of a keyword result's source kind, null for another kind (or
// a district search running).
TmqPoiSearchContext* detail_context(const TmqPoiResult* r, bool* running) {
  *running = false;
  if (r == nullptr) return nullptr;
  switch (r->kind & 0xF) {
    case kTmqPoiSourceDistrict:
      // A running search unpacks names into the same buffer the texts would be loaded into, so
      // district results are refused until it ends.
      if (g_state.running.load() != 0) {
        *running = true;
        return nullptr;
      }
      return g_state.open_kind == 1 ? g_state.district : nullptr;
    case kTmqPoiSourceExtra:
      return g_state.extra;
    default:
      return nullptr;
  }
}
}  // namespace

int32_t tmq_poi_GetDetailSize(const TmqPoiResult* r) {
  if (r != nullptr && (r->kind & 0xF) == 0) {
    // A map-layer record: its texts are its whole name (0 when its cell or
    // record does not load).
    int32_t size = 0;
    return tmq_poi_CellRecordTexts(r, nullptr, 0, &size) == 0 ? size : 0;
  }
  bool running = false;
  TmqPoiSearchContext* c = detail_context(r, &running);
  if (c == nullptr) return -1;
  ByteSpan texts;
  int32_t name = 0;
  if (!tmq_poi_ResultTexts(c, r, &texts, &name)) return 0;
  return static_cast<int32_t>(texts.size);
}

int tmq_poi_GetDetailTexts(const TmqPoiResult* r, TmqPoiDetailEntry* out, void* buffer) {
  if (out == nullptr || buffer == nullptr) return kTmqPoiBadArgument;
  *out = TmqPoiDetailEntry{};
  if (r != nullptr && (r->kind & 0xF) == 0) {
    // The buffer holds the size asked before.
    int32_t size = 0;
    // The first call only asks the size and the second copies the texts. A positive error code is
    // passed on, a negative one becomes kTmqPoiWrongState.
    int rc = tmq_poi_CellRecordTexts(r, nullptr, 0, &size);
    auto* copy = static_cast<uint8_t*>(buffer);
    if (rc == 0) rc = tmq_poi_CellRecordTexts(r, copy, size, &size);
    if (rc != 0) return rc > 0 ? rc : kTmqPoiWrongState;
    const ByteSpan texts(copy, static_cast<size_t>(size));
    size_t n = 0;
    while (texts.has(static_cast<int64_t>(n), 2) && texts.u16(static_cast<int64_t>(n)) != 0) n += 2;
    out->name = copy;
    out->name_length = static_cast<uint8_t>(std::min<size_t>(n, 254));
    return 0;
  }
  bool running = false;
  TmqPoiSearchContext* c = detail_context(r, &running);
  if (running) return kTmqPoiNotFound;
  if (c == nullptr) return kTmqPoiWrongState;
  ByteSpan texts;
  int32_t name = 0;
  if (!tmq_poi_ResultTexts(c, r, &texts, &name)) return kTmqPoiWrongState;
  return tmq_poi_CopyRecordTexts(texts, name, out, buffer);
}

// Joins with the last separator found in the folder, or a slash if it has none, and adds none
// after a trailing one. The answer counts a separator in either case and ignores any cut to size:
// data/poi and a give data/poi/a and 10.
int32_t tmq_poi_JoinPath(const char* folder, const char* name, char* out, int32_t size) {
  if (folder == nullptr || name == nullptr || out == nullptr || size <= 0) return 0;
  const size_t n = std::strlen(folder);
  char sep = '/';
  for (size_t i = n; i-- > 0;)
    if (folder[i] == '/' || folder[i] == '\\') {
      sep = folder[i];
      break;
    }
  // An empty folder takes the name alone.
  if (n == 0 || folder[n - 1] == sep)
    std::snprintf(out, static_cast<size_t>(size), "%s%s", folder, name);
  else
    std::snprintf(out, static_cast<size_t>(size), "%s%c%s", folder, sep, name);
  return static_cast<int32_t>(n + std::strlen(name) + 1);
}

// ---- long-name table ----

int tmq_poi_LongNameTableInit(TmqPoiLongNameTable* t, uint8_t* block, int32_t size, int32_t slots) {
  // Offsets, lengths and text share the caller's block, which must outlive the table. The test
  // leaves more than 1056 bytes for text: 100 slots need a size above 1856, and a size of 4096
  // leaves 3296.
  if (t == nullptr || block == nullptr || slots < 5 || (int64_t{slots} + 132) * 8 >= size) return 0;
  *t = TmqPoiLongNameTable{};
  t->slots = slots;
  t->offsets = reinterpret_cast<uint32_t*>(block);
  t->lengths = t->offsets + slots;
  t->text = reinterpret_cast<char*>(t->lengths + slots);
  t->text_size = size - slots * 8;
  tmq_poi_LongNameTableReset(t);
  return 1;
}

// Only the counters are reset: used hides the old slots, and later names overwrite their bytes.
void tmq_poi_LongNameTableReset(TmqPoiLongNameTable* t) {
  t->used = 0;
  t->write = 0;
  t->free = t->text_size;
}

const char* tmq_poi_LongNameTableGet(const TmqPoiLongNameTable* t, int32_t i) {
  if (t == nullptr || i < 0 || i >= t->used) return nullptr;
  return t->text + t->offsets[i];
}

// Appends the text with its zero and answers its slot, or -1 when slots or bytes run out. In a
// fresh table a 130-character name takes slot 0 at offset 0 and moves write to 131.
int32_t tmq_poi_StoreLongName(TmqPoiLongNameTable* t, const char* text) {
  if (t == nullptr || text == nullptr || t->used >= t->slots) return -1;
  const size_t n = std::strlen(text);
  if (static_cast<int64_t>(n) + 1 > t->free) return -1;
  std::memcpy(t->text + t->write, text, n + 1);
  t->offsets[t->used] = static_cast<uint32_t>(t->write);
  t->lengths[t->used] = static_cast<uint32_t>(n);
  t->write += static_cast<int32_t>(n + 1);
  t->free -= static_cast<int32_t>(n + 1);
  return t->used++;
}
