// Update tables of a province POI file: keyed tables kept in the data set's
// "patches" folder whose rows replace whole classes of the file. A row is
// keyed {uint32 area key, uint32 class code, uint32 block number} and holds
// one block's parts in the province file's layouts: column 1 the record
// count, 4/5 the name part (its unpacked size, then the part; a size of 0 or
// less, or equal to the stored size, means stored plain, else zlib), 6/7 the
// detail part and 8/9 the extra part the same way.
#pragma once

#include <cstdint>

#include "poi/search_engine.h"

// The data set's update tables for the POI files: "patches/<version>_<NN><L>"
// (<NN> two digits, <L> a letter) in the data root, either spelling of the
// folder; number, letter and work size of each, in name order. At most `room`.
struct TmqPoiUpdateListing {
  int8_t number = 0;
  char letter = 0;
  int32_t size = 0;
  char path[512] = {};
};
int tmq_poi_ListUpdateTables(const char* root, char separator, const char* version, TmqPoiUpdateListing* out,
                             int room);
// Opens the listed tables into the context (each in a block of its own from
// the data engine's heap); those that do not open are left out. The count.
int tmq_poi_OpenUpdateTables(TmqPoiSearchContext* c, const TmqPoiUpdateListing* listed, int count);
void tmq_poi_CloseUpdateTables(TmqPoiSearchContext* c);
// Whether the table takes part: letters A/B with option byte 2, C/D with
// option byte 1, E/F with option byte 3, any other letter always.
bool tmq_poi_UpdateTableOpen(const TmqPoiSearchContext* c, int32_t table);

int tmq_poi_FindClassInPatch(const TmqPoiSearchContext* c, uint32_t area, uint32_t class_code, int32_t* table);
void tmq_poi_MarkPatchedClasses(TmqPoiSearchContext* c);
// Whether an update table of the open district data replaces the class of a
// district: the POI index, written with the file, then holds the class as it
// was, and its results of the class are stale (the rows answer for it).
bool tmq_poi_ClassSuperseded(int32_t area, uint32_t class_code);
// The keyword scan of the update tables' rows from the resume point; the
// number of items added. Letters match a row's 8-bit texts and the initials
// of its names (the letter index does not cover the rows).
int32_t tmq_poi_SearchUpdateTables(TmqPoiSearchContext* c, const TmqPoiQuery* q, bool is8, const void* text,
                                   int32_t resume_table, int32_t resume_row, int32_t resume_record);
// Loads a row's detail and extra parts as the loaded block: 1 loaded, 0 failed.
int tmq_poi_LoadUpdateDetail(TmqPoiSearchContext* c, int32_t table, uint32_t area, uint32_t class_code,
                             uint32_t block);
