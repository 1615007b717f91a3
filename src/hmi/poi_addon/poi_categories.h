// The HMI's own POI category tables, built once at start-up from the
// category add-on files (category_files.h) and the configured add-on
// category, and handed to the POI module: the first table (type-1 records),
// the second table (type-2 records) and the side list (types 3 and 4),
// with the code pairs of "NAVICS.DLL" and their sorted code list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hmi/poi_addon/category_files.h"

struct TmqDistrictInfo;

// An entry of the tables: the class record, its flag word, a 16-bit value
// (the logic value in the tables, the record type in the side list) and
// the side list's link code.
struct TmqCategoryEntry {
  int32_t code = 0;
  int16_t level = 0, subCount = 0;
  int32_t parent = 0;
  char16_t name[category_file::kNameUnits] = {};
  uint32_t flags = 0;
  uint16_t value = 0;
  int32_t link = 0;
};

// The configured add-on category: mode 0 none; modes 10 to 19 let the
// add-on POI file searches serve it.
struct TmqPoiAddOnConfig {
  uint16_t mode = 0;
  int32_t code = 0;
  char16_t name[category_file::kNameUnits] = {};
};

// What the tables ask of the other modules (null: not available).
struct TmqPoiCategoryServices {
  // The data root and the resource root folders.
  std::string (*dataRoot)();
  std::string (*resourceRoot)();
  int32_t (*timedDayNight)();
  // The POI module: a category table added (0 done), a table made current.
  int (*addTable)(TmqDistrictInfo* entries, int32_t count);
  int (*selectTable)(int32_t table);
};
TmqPoiCategoryServices& tmq_hmi_PoiCategoryServices();
TmqPoiAddOnConfig& tmq_hmi_PoiAddOnConfig();
// Frees everything and puts the default services back (tests).
void tmq_hmi_ResetPoiCategories();

// The add-on data built once (a second call changes nothing).
void tmq_hmi_LoadPoiAddOnData();
void tmq_hmi_FreePoiAddOnData();
// The code pairs and the sorted code list; 0.
int32_t tmq_hmi_LoadNavicsData();
void tmq_hmi_FreeNavicsData();
// Hands the two tables to the POI module and makes the first one current.
void tmq_hmi_InstallPoiCategories();
// 0 the module's own, 1 the first table, 2 the second; the module's answer.
int tmq_hmi_SelectPoiCategoryTable(int32_t table);
// Makes a table current for a read or write of its class order (the POI
// module's access mode) and answers the table that was current, which the
// end makes current again.
int32_t tmq_hmi_BeginPoiAccess(int32_t table);
void tmq_hmi_EndPoiAccess(int32_t kept);

// The built tables (empty before the load or without a base file).
bool tmq_hmi_PoiAddOnBuilt();
const std::vector<TmqCategoryEntry>& tmq_hmi_FirstCategoryTable();
const std::vector<TmqCategoryEntry>& tmq_hmi_SecondCategoryTable();
const std::vector<TmqCategoryEntry>& tmq_hmi_SideCategoryList();  // in list order
const std::vector<TmqCsEntry>& tmq_hmi_CsEntries();
const std::vector<int32_t>& tmq_hmi_SortedCsCodes();

const TmqCategoryEntry* tmq_hmi_FindCategoryByCode(int32_t code, const TmqCategoryEntry* entries, int32_t count);
int32_t tmq_hmi_FindLogicRecord(const TmqCategoryLogicRecord* records, int32_t count, int32_t code);
// Index of the first pair with the class code, or -1.
int32_t tmq_hmi_FindCsEntry(int32_t code);
int32_t tmq_hmi_CompareCodes(const void* a, const void* b);
const void* tmq_hmi_BinarySearch(const void* key, const void* array, int32_t count, size_t size,
                                 int32_t (*compare)(const void*, const void*));
// Whether the code is in the sorted code list.
bool tmq_hmi_InSortedCsCodes(int32_t code);
