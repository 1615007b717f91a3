// The search engine over the province POI files: its start-up hooks, the
// state of the open district data with the one-search-at-a-time discipline
// and its cancel flag, the search context of an open file, and the result
// hand-out.
#pragma once

#include <atomic>
#include <cstdint>

#include "dal/table_store.h"
#include "poi/poi_files.h"
#include "poi/search_types.h"

struct TmqFile;
struct TmqDalState;

inline constexpr int32_t kTmqPoiWindowSize = 65536;
inline constexpr int32_t kTmqPoiLongNameBytes = 131072;
inline constexpr int32_t kTmqPoiLongNameSlots = 256;

// The long-name table: texts too long for an item, by slot.
struct TmqPoiLongNameTable {
  int32_t slots = 0, used = 0;
  uint32_t* offsets = nullptr;
  uint32_t* lengths = nullptr;
  char* text = nullptr;
  int32_t text_size = 0, write = 0, free = 0;
};
int tmq_poi_LongNameTableInit(TmqPoiLongNameTable* t, uint8_t* block, int32_t size, int32_t slots);
void tmq_poi_LongNameTableReset(TmqPoiLongNameTable* t);
const char* tmq_poi_LongNameTableGet(const TmqPoiLongNameTable* t, int32_t i);
int32_t tmq_poi_StoreLongName(TmqPoiLongNameTable* t, const char* text);

struct TmqPoiCharIndex;

// One open POI file.
struct TmqPoiSearchContext {
  int32_t scramble_type = -1;
  uint8_t header[112] = {};
  TmqPoiProvHeader head;
  uint8_t* classes = nullptr;  // class entries as stored (byte 18 marks superseded)
  int32_t class_bytes = 0;
  uint8_t* blocks = nullptr;  // block entries as stored
  int32_t block_bytes = 0;
  uint8_t* buffer = nullptr;
  int32_t buffer_size = 0;
  // The block loaded for details: its records and extra part.
  uint8_t* records = nullptr;
  int32_t record_area = 0;
  uint8_t* extra = nullptr;
  int32_t extra_size = 0;
  int32_t loaded_block = -1;
  TmqPoiResultItem* results = nullptr;
  TmqPoiResultItem* saved = nullptr;
  int32_t* order = nullptr;  // score order
  TmqPoiLongNameTable long_names;
  int32_t capacity = 0;
  int32_t count = 0, saved_mark = 0, direct = 0;
  TmqPoiQuery query, previous;
  int32_t has_previous = 0;
  TmqPoiSearchParams params;
  TmqDalReadWindow window_a{}, window_b{};
  int16_t more = 1;
  // Resume point of a search stopped at the capacity.
  int32_t resume_record = -1, resume_class = 0, resume_block = 0;
  int32_t progress_base = 0, blocks_total = 0, blocks_visited = 0;
  int32_t* special_region = nullptr;
  // The area test of the block asked last.
  int32_t last_area_block = -1, last_area_answer = 0;
  TmqPoiCharIndex* char_index = nullptr;  // the file's character index, when read
  TmqFile* file = nullptr;
  // A context in a caller's buffer: its searches keep no running mark, take
  // no cancel, test areas strictly and keep their own special-region flag.
  uint8_t caller = 0;
  int32_t own_region = 0;
  // Update tables, newest last: their rows replace the classes they name.
  struct UpdateTable {
    char letter = 0;
    int8_t number = 0;
    TmqCdtTable* table = nullptr;
    void* area = nullptr;  // the table's work area
  } updates[16];
  int32_t update_count = 0, update_rows = 0;
  // Option bytes gating update tables by letter (none set by the data engine).
  uint8_t options[4] = {};
  // The update-table row loaded for details (its packed mark), when valid.
  uint32_t loaded_update = 0;
  bool update_loaded = false;
  // Resume point of the update-table scan and its row counter.
  int32_t resume_table = -1, resume_row = 0, resume_update_record = 0, update_counter = 0;
};
// The engine's cancel flag as a search over the context sees it.
bool tmq_poi_Cancelled(const TmqPoiSearchContext* c);

// The engine's search fields.
struct TmqPoiEngineState {
  const char* folder = nullptr;  // search data folder
  TmqFile* district_file = nullptr;
  TmqPoiSearchContext* district = nullptr;
  uint8_t open_kind = 0;  // 0 none, 1 district POI data, 2 crossing data
  // The extra POI index, open beside the district data.
  TmqPoiSearchContext* extra = nullptr;
  TmqFile* extra_file = nullptr;
  // Raised while a keyword search runs; cancel and close come from other threads.
  std::atomic<uint8_t> running{0};
  std::atomic<uint8_t> cancel{0};
  int32_t special_region = 0;
  int32_t (*record_size)(int32_t layer, int32_t group_type) = nullptr;
  int32_t (*work_area_size)() = nullptr;
};
TmqPoiEngineState* tmq_poi_State();

inline constexpr int32_t kTmqPoiWorkAreaSize = 447636;

// Memory from the data engine's heap aligned for the engine's records; null
// when the heap has no room.
void* tmq_poi_Alloc(int64_t size);
void tmq_poi_Free(void* pointer);

int tmq_poi_EngineInit(const char* data_root);
int tmq_poi_EngineReinit(const char* folder);
int32_t tmq_poi_LayerRecordSize(int32_t layer, int32_t group_type);
int32_t tmq_poi_GetWorkAreaSize();
int tmq_poi_CancelSearch();
int tmq_poi_AbortSearch();
int tmq_poi_CloseDistrictData();
int tmq_poi_ReleaseSearchData();
// The item behind list position `index` in the context's order: -1 when the
// position is outside the list, -2 when the order names no item.
int tmq_poi_RankedIndex(const TmqPoiSearchContext* c, int32_t index);
// A found item as the caller's result record, its source kind in the low bits.
void tmq_poi_ResultOfItem(const TmqPoiResultItem& it, uint32_t source, TmqPoiResult* out);
int tmq_poi_GetResult(int32_t index, TmqPoiResult* out);
// Fills an item from the numbered detail record of a block.
int tmq_poi_FillResultItem(TmqPoiSearchContext* c, int32_t block, int32_t record, TmqPoiResultItem* item);
// Loads a block's detail (and extra) part: 1 loaded, 0 failed.
int tmq_poi_LoadBlock(TmqPoiSearchContext* c, int32_t block);
// The detail texts of a record: the block loaded, the span from the record's
// text base to the next text base of the block (or the end of its records)
// and the name's offset in it. False when the block or record does not read.
bool tmq_poi_RecordTexts(TmqPoiSearchContext* c, int32_t block, int32_t record, ByteSpan* texts,
                         int32_t* name_offset);
// The detail texts of a handed-out result: of its block, or of its
// update-table row.
bool tmq_poi_ResultTexts(TmqPoiSearchContext* c, const TmqPoiResult* r, ByteSpan* texts, int32_t* name_offset);
// Copies record texts into buffer (room for texts.size bytes) and points the
// entry's name into the copy (its byte length measured up to the name's
// terminator). 0; 213 no texts.
struct TmqPoiDetailEntry;
int tmq_poi_CopyRecordTexts(ByteSpan texts, int32_t name_offset, TmqPoiDetailEntry* out, void* buffer);
// Detail texts of a result of the map layer's area searches (source kind
// 0: the record's whole name), a keyword result of the district data (1) or
// the extra index (6): bytes they take (0 when the record or its map cell
// does not load; -1 for a running district search or another source kind),
// and the texts copied with the entry pointing into them (0; 213 a running
// search or no texts; 211 another source kind or the record does not load;
// the data engine's code when a map cell does not).
int32_t tmq_poi_GetDetailSize(const TmqPoiResult* result);
int tmq_poi_GetDetailTexts(const TmqPoiResult* result, TmqPoiDetailEntry* out, void* buffer);
int32_t tmq_poi_JoinPath(const char* folder, const char* name, char* out, int32_t size);

// The numbered class and block entries of a context (false outside the tables).
bool tmq_poi_ClassAt(const TmqPoiSearchContext* c, int32_t i, TmqPoiClassEntry* out);
bool tmq_poi_BlockAt(const TmqPoiSearchContext* c, int32_t i, TmqPoiProvBlock* out);

// Reads a stored part at offset through a window into the tail of dest
// (room *size), descrambles it with the type (< 0: plain) and unpacks it to
// the front; *size becomes the unpacked length. 0, 202 or 209.
int tmq_poi_ReadScrambledPart(int type, TmqDalReadWindow* window, int64_t offset, uint8_t* dest, int32_t* size,
                              int32_t stored);
int tmq_poi_ReadPlainPart(TmqDalReadWindow* window, int64_t offset, uint8_t* dest, int32_t* size, int32_t stored);
