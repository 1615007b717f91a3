// The POI index: opening the directory, the detail file and the letter or
// character index for a district, laying out the index context, building the
// query and dispatching a search, closing; and the one-time preparation of
// the data set that marks which provinces have a province POI file.
#pragma once

#include <cstdint>

#include "dal/table_store.h"
#include "poi/index_cursor.h"
#include "poi/poi_files.h"
#include "poi/search_types.h"

struct TmqFile;

// Index modes.
inline constexpr int32_t kTmqPoiIndexNone = 0, kTmqPoiIndexLetters = 5, kTmqPoiIndexChars = 6,
                         kTmqPoiIndexScanLetters = 7, kTmqPoiIndexScanChars = 8;
inline constexpr int32_t kTmqPoiIndexMinBuffer = 0x20000, kTmqPoiIndexMaxBuffer = 0x100000;
inline constexpr int32_t kTmqPoiIndexWindow = 8192;
// Results a letter search collects before it ends early.
inline constexpr int32_t kTmqPoiLetterSearchLimit = 800;

// IndexSearch answers a count or one of these.
inline constexpr int kTmqPoiIndexNotOpen = -1, kTmqPoiIndexNoContext = -2, kTmqPoiIndexNoDetailFile = -3,
                     kTmqPoiIndexNoMemory = -4, kTmqPoiIndexNoWorkArea = -5;

struct TmqPoiIndexContext {
  TmqPoiFileDirEntry entry;
  uint8_t header[132] = {};
  TmqPoiIndexHeader head;
  uint8_t* key_table = nullptr;
  int32_t key_table_size = 0;
  int32_t buffer_size = 0;  // B
  TmqPoiSearchParams params;
  TmqPoiQuery query;
  TmqDalReadWindow windows[4]{};
  TmqPoiIndexCursor cursors[2];
  TmqPoiLetterTriple triples[16];
  int32_t triple_count = 0;
  TmqPoiNodeList lists[3];  // A, B, C
  TmqPoiPosting* results = nullptr;
  int32_t result_capacity = 0, result_count = 0;
};

// The detail-file work area (the part the index search needs).
struct TmqPoiWorkArea {
  int32_t size = 0;
  TmqFile* file = nullptr;
  int32_t current_file = 0;
  // Detail files (bit n-1 for "NAVIPOIn.QVD") that did not open while the
  // work area lives: each look for a missing file probes several folders.
  uint64_t missing = 0;
  uint8_t header[132] = {};
  int32_t file_count = 0;
  TmqPoiSearchParams params;
  int32_t result_count = 0;
};

struct TmqPoiIndexState {
  int32_t mode = kTmqPoiIndexNone;
  TmqFile* index_file = nullptr;
  TmqPoiIndexContext* context = nullptr;
  TmqPoiWorkArea* work = nullptr;
  int32_t prepared = 0;
  uint32_t province_masks[2] = {0, 0};
  int32_t running = 0;
};
TmqPoiIndexState* tmq_poi_IndexState();

int tmq_poi_WorkAreaSize();
void tmq_poi_PrepareDataSet();
// Forgets the preparation (a new data set).
void tmq_poi_ResetDataSet();
int tmq_poi_LoadPoiFile(int32_t number);
int tmq_poi_OpenIndex(const TmqPoiSearchParams* params);
int tmq_poi_CloseIndex();
void tmq_poi_QueryAddDistrict(TmqPoiQuery* query, int32_t code);
// Keyword: 8-bit in modes 5 and 7, UTF-16 in modes 6 and 8.
int tmq_poi_IndexSearch(const void* keyword, int district_count, const int32_t* districts, int class_count,
                        const int32_t* classes);
// The i-th posting the last index search found.
bool tmq_poi_IndexResult(int32_t i, TmqPoiPosting* out);
