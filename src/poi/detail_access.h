// Results of the POI index for the POI module: the code of the posting at a
// rank of the last index search, and a detail-file record read by its code
// into a result (source kind 7).
#pragma once

#include <cstdint>

#include "poi/poi_files.h"
#include "poi/search_types.h"

void tmq_poi_SplitCode(TmqPoiCode code, int32_t* file, int32_t* block, int32_t* record);
// 0 when the rank is outside the last index search's results.
TmqPoiCode tmq_poi_GetIndexResultCode(int32_t rank);
// 0; 210 code 0 or -1, a file number outside 1 to 49 or no detail file; 213
// the record is not there. The result is cleared first.
int tmq_poi_GetPoiByCode(TmqPoiCode code, TmqPoiResult* out);
// Without a letter or character index file: every record of the detail
// files is tested against the query (district and class codes, the 8-bit
// letters or the UTF-16 text), at most 800 entries kept, ordered by match
// position and name length. An unchanged query keeps the previous scan. The
// entry count, or -5 without a work area.
int32_t tmq_poi_ScanPoiFiles(const TmqPoiQuery& query);
void tmq_poi_ForgetScan();
// The detail entry of a result read from its detail-file record: pointers
// into the caller's buffer, which holds the record's data.
struct TmqPoiDetailEntry {
  const uint8_t* narrow = nullptr;  // text A
  const uint8_t* wide = nullptr;    // text C
  const uint8_t* item1 = nullptr;
  uint8_t narrow_length = 0, wide_length = 0;
  int16_t item1_length = 0;
  uint8_t flag = 0;  // bit 7 the record's flag
  uint8_t name_length = 0, item4_length = 0, text_b_length = 0;
  const uint8_t* item4 = nullptr;
  int32_t value = 0;
  const uint8_t* name = nullptr;  // the start of the record data
  const uint8_t* text_b = nullptr;
  const uint8_t* item3 = nullptr;
  const uint8_t* item2 = nullptr;
  uint16_t more = 0;
  uint16_t member_count = 0;
  const uint8_t* further = nullptr;
  TmqPoiCode* members = nullptr;  // the caller's
  int32_t member_capacity = 0;
};
// Bytes the result's record data takes, rounded up to 4; -1 when not found.
int32_t tmq_poi_GetPoiDetailSize(const TmqPoiResult* result);
// 0, or 213 when the record is not found or does not fit the buffer; the
// entry keeps its member list and capacity, which receive the child codes.
int tmq_poi_GetPoiDetail(const TmqPoiResult* result, TmqPoiDetailEntry* entry, uint8_t* buffer, int32_t size);
// Whether the detail record of a posting answers the query (the character
// index search's check): its district and class codes, and the query's
// UTF-16 characters in its name in order, not necessarily adjacent. False
// without a work area or when the record cannot be read.
bool tmq_poi_RecordMatchesQuery(const TmqPoiQuery& query, const TmqPoiPosting& posting);
// Whether the posting's record is of a class the query asks for (any class
// when it names none); false when the record cannot be read.
bool tmq_poi_RecordClassWanted(const TmqPoiQuery& query, const TmqPoiPosting& posting);
// Forgets the loaded block and the detail file's tables (another file loaded,
// a new data set or a closed index).
void tmq_poi_ForgetDetailBlock();
