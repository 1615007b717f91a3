// Results of the POI index for the POI module: the code of the posting at a
// rank of the last index search, and a detail-file record read by its code
// into a result (source kind 7).
#pragma once

#include <cstdint>

#include "poi/poi_files.h"
#include "poi/search_types.h"

// The member flag of a result: the record has child codes.
inline constexpr uint32_t kTmqPoiMemberFlag = 1u << 24;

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
// Forgets the loaded block (a new data set or a closed index).
void tmq_poi_ForgetDetailBlock();
