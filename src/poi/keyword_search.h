// Keyword search over the open district POI file: the query record, name and
// area matching, and the incremental scan of the file's blocks that filters
// the previous results when the text grows and resumes where a full result
// array stopped it.
#pragma once

#include <cstdint>

#include "poi/search_engine.h"

// Keyword searches answer a count or one of these.
inline constexpr int kTmqPoiKeywordNoData = -1, kTmqPoiKeywordBusy = -2, kTmqPoiKeywordBadArgument = -3,
                     kTmqPoiKeywordNotOpen = -4;
inline constexpr int kTmqPoiMaxKeyword = 30;

void tmq_poi_BuildQuery(const void* text, int is8, int district_count, const int32_t* districts, int class_count,
                        const int32_t* classes, TmqPoiQuery* out);
int tmq_poi_CompareQuery(int is16, const TmqPoiQuery* previous, const TmqPoiQuery* current);
void tmq_poi_SaveQuery(const TmqPoiQuery* query, TmqPoiQuery* slot);
void tmq_poi_CheckSpecialRegion(const int32_t* codes, int count, int32_t* flag);
// Kind 1 an 8-bit name, 2 a UTF-16 name, 0 a tab list of items.
int tmq_poi_MatchName(int kind, const void* name, const void* text, const TmqPoiSearchParams* params,
                      const int32_t* special_region, char16_t* out_char, int32_t* score, int32_t* direct);
int tmq_poi_MatchArea(int32_t district, uint32_t class_code, const TmqPoiQuery* query, const TmqPoiSearchParams* params,
                      int32_t special_region, int strict);
void tmq_poi_RankResults(TmqPoiSearchContext* c);
int tmq_poi_KeywordSearch(const void* text, int is8, int district_count, const int32_t* districts, int class_count,
                          const int32_t* classes);
// A keyword search over one context: the district data, the extra index or
// a caller's file.
int tmq_poi_SearchContext(TmqPoiSearchContext* c, const void* text, int is8, int district_count,
                          const int32_t* districts, int class_count, const int32_t* classes);
// The same over the open extra POI index; -1 when none is open.
int tmq_poi_ExtraKeywordSearch(const void* text, int is8, int district_count, const int32_t* districts,
                               int class_count, const int32_t* classes);
