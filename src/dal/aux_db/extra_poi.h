// Add-on POI set kept outside the map data: the "extrapoi" keyed table (with its
// optional companion name table, the table name followed by "NM"), and the
// search over it. The whole search object lives in a buffer the caller supplies:
// its own fields, the two tables' work areas, 1000 result keys, 1000 result
// scores and one 8192-byte text buffer. Nothing is allocated during a search.
#pragma once

#include <cstdint>

#include "dal/status.h"
#include "dal/table_store/table_store.h"

inline constexpr int32_t kTmqExtraPoiMinCapacity = 20000;
inline constexpr int32_t kTmqExtraPoiMaxWorkSize = 4000000;
inline constexpr int32_t kTmqExtraPoiMaxResults = 1000;
inline constexpr int32_t kTmqExtraPoiTextBytes = 8192;
// Result keys, scores and the text buffer.
inline constexpr int32_t kTmqExtraPoiResultBytes = kTmqExtraPoiMaxResults * 12 + kTmqExtraPoiMaxResults * 4 + kTmqExtraPoiTextBytes;
inline constexpr int32_t kTmqExtraPoiRowSize = 188;
inline constexpr int32_t kTmqExtraPoiNameRowSize = 24;
inline constexpr int32_t kTmqExtraPoiBaseAttrBytes = 160;
inline constexpr uint16_t kTmqExtraPoiHasNameTable = 4;  // flag bit 2
inline constexpr int32_t kTmqExtraPoiNoMatchScore = 2009040817;

struct TmqExtraPoiTableDesc {
  char folder[256];
  char name[16];
  uint16_t flags;
  uint16_t read_only;
  int32_t capacity;
};

struct TmqExtraPoiSearch {
  uint8_t* buffer;
  int32_t size;
  TmqCdtTable* main;
  int32_t main_size;
  TmqCdtTable* names;  // null when there is no name table
  int32_t names_size;
  int32_t capacity;
  int32_t count;
  int32_t current;  // index of the loaded result, -1: none
  char* text;       // the loaded UserAttr text (the text buffer)
  int32_t text_length;  // -1: the loaded text did not fit
  int32_t text_capacity;
  uint8_t* keys;    // capacity x 12 bytes
  int32_t* scores;  // capacity
  uint8_t base_attr[kTmqExtraPoiBaseAttrBytes];
};

// Tables.
int32_t tmq_dal_extra_poi_tables(const TmqExtraPoiTableDesc* desc, void* work_area, int32_t work_size,
                                 int32_t* name_table_size);
int32_t tmq_dal_extra_poi_work_size(const TmqExtraPoiTableDesc* desc);
int tmq_dal_extra_poi_open(const TmqExtraPoiTableDesc* desc, void* buffer, int32_t size);
int tmq_dal_close_extra_poi(TmqExtraPoiSearch* search);

// Searches; both give the number of results. codes: district codes, ids: category ids.
int32_t tmq_dal_extra_poi_search_name(TmqExtraPoiSearch* search, const char* query, int32_t code_count,
                                      const int32_t* codes, int32_t id_count, const int32_t* ids);
int32_t tmq_dal_extra_poi_search_text(TmqExtraPoiSearch* search, const char16_t* query, int32_t code_count,
                                      const int32_t* codes, int32_t id_count, const int32_t* ids);

// Results.
int tmq_dal_extra_poi_get_result(TmqExtraPoiSearch* search, int32_t i, int32_t* x, int32_t* y, const char** name,
                                 int32_t* score);
int32_t tmq_dal_extra_poi_get_value(TmqExtraPoiSearch* search, int32_t i);
int tmq_dal_extra_poi_get_names(TmqExtraPoiSearch* search, int32_t i, int32_t* category, int32_t* district,
                                const char** text6, const char** text5);

// Text operations.
// Copies at most capacity - 1 characters and terminates; the number copied.
int32_t tmq_dal_wcs_copy_n(char16_t* dst, const char16_t* src, int32_t capacity);
// Knuth-Morris-Pratt search, the pattern cut to its first 64 units; the index of
// the first occurrence, -1 when absent. An empty pattern is found at 0.
int32_t tmq_dal_wcs_kmp(const char16_t* text, const char16_t* pattern);
int32_t tmq_dal_str_kmp(const char* text, const char* pattern);
// Ordered-subsequence score of query in name: 1 with *score set, or 0 with
// *score = kTmqExtraPoiNoMatchScore when a character is missing.
int tmq_dal_wcs_subsequence_score(const char16_t* name, const char16_t* query, int32_t* score);
// Length of the first tab-delimited field; *next (optional) is the text after
// the tab, null when this was the last field.
int32_t tmq_dal_next_field(const char* text, const char** next);
// UserAttr field lookup: outs for types 1 (name), 2, 5, 6 and 7 (any may be null).
int tmq_dal_extra_poi_fields(const char* text, int32_t length, const char** name, const char** text2,
                             const char** text5, const char** text6, const char** text7);
int tmq_dal_extra_poi_district_match(int32_t category, int32_t district, int32_t code_count, const int32_t* codes,
                                     int32_t id_count, const int32_t* ids, int* special);
// type 1: 8-bit texts, type 2: UTF-16 (options bit 0: map the name through
// character-pair table 2 first). 1 on a match; lower scores are better.
int tmq_dal_extra_poi_match(int type, const void* name, const void* query, int options, int32_t* score, int* exact);
