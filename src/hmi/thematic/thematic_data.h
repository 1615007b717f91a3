// The thematic data of the topic pages and the thematic searches: the file
// kept open from start-up to shutdown, the memory block sized from its
// header (header copy, deciphered province table, the current province's
// projects, cities and point results, the description buffer and the row
// lists), and the operations that select a province and filter its projects
// and points.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hmi/thematic/thematic_file.h"
#include "poi/search_types.h"

struct TmqDistrictInfo;

// What the thematic data asks of the other modules (null: not available).
struct TmqThematicServices {
  // The district of the level (1 province) holding the code, 0 or -1 for none.
  int32_t (*districtAtLevel)(int32_t code, int32_t level);
  // The district record of the code; false when there is none.
  bool (*districtInfo)(int32_t code, TmqDistrictInfo* out);
  // A point of a ZCode (GBK text); false when it is not one.
  bool (*zcodeToPlace)(const char* zcode, int32_t* x, int32_t* y);
  // 1 when the region of the code is not installed.
  int (*regionMissing)(int32_t code);
};
// The record, filled with the modules' own operations by default.
TmqThematicServices& tmq_hmi_ThematicServices();
void tmq_hmi_ResetThematicServices();

// A point record read from the file.
struct TmqThematicPoint {
  char16_t name[thematic_file::kNameUnits] = {};
  int32_t id = 0;
  char16_t address[thematic_file::kPtAddressUnits] = {};
  char16_t zcode[thematic_file::kPtZcodeUnits] = {};
  int32_t district = 0;
  char16_t phones[thematic_file::kPtPhoneUnits] = {};
  int32_t textOffset = 0, textBytes = 0, pictureOffset = 0, pictureBytes = 0;
};
TmqThematicPoint tmq_hmi_ParseThematicPoint(const uint8_t* record);

// The block's size for the file the configuration names (its resource root);
// 0 when the file cannot be opened, has another magic or capacities no block
// could hold.
uint32_t tmq_hmi_GetThematicDataSize(const uint8_t* config);
// 1 when loaded into the block; 0 when the configuration's flag is off, the
// block is missing or too small, or the file is missing or not one.
int tmq_hmi_LoadThematicData(uint8_t* block, uint32_t size);
int tmq_hmi_FreeThematicData();
bool tmq_hmi_ThematicLoaded();
void* tmq_hmi_OpenThematicFile(const uint8_t* config);

// The thematic district code: the settings field, set from the search
// district (or 10000) when unset.
int32_t tmq_hmi_GetThematicCode();
void tmq_hmi_SetThematicCode(int32_t code);
int32_t tmq_hmi_GetThematicProvinceCode();

// The province's projects, cities and point results; the number of projects
// read, or -1 for a code the table does not hold.
int32_t tmq_hmi_SelectThematicProvince(int32_t provinceCode);
// The district pairs of project `index` of the current province (at most 380).
int32_t tmq_hmi_ReadProjectDistricts(int32_t index);
const int32_t* tmq_hmi_ProjectDistricts();
int32_t tmq_hmi_FilterThematicProjects(int32_t code, bool skipHidden);
int32_t tmq_hmi_GetFilteredProject(int32_t row);
int32_t tmq_hmi_FilterProjectPoints(int32_t projectId, int32_t code, int32_t* count);
// The point result of a row (-1 is row 0; a row below -1 counts as its
// absolute value); null for a row outside the list.
const TmqPoiResult* tmq_hmi_GetThematicPoint(int32_t row);
// The point result whose point id is the search result's (its ninth word).
int tmq_hmi_FindThematicPoint(const int32_t* searchDetail, int32_t code, int32_t* found, TmqPoiResult* out,
                              int32_t count);
// Up to min(count, point capacity, max) point records from offset; 0, or -1.
int tmq_hmi_ReadThematicRecords(int32_t offset, int32_t count, TmqThematicPoint* out, int32_t max, int32_t* read);
// Up to max bytes of a text or picture; the bytes read.
int32_t tmq_hmi_ReadThematicText(int32_t offset, int32_t length, void* buffer, int32_t max);

// Fields of the current province's tables (null or 0 outside them).
int32_t tmq_hmi_ThematicProvinceCount();
const uint8_t* tmq_hmi_ThematicProvince(int32_t index);  // deciphered record
int32_t tmq_hmi_ThematicProjectCount();
const uint8_t* tmq_hmi_ThematicProject(int32_t index);
int32_t tmq_hmi_ThematicCityCount();
const uint8_t* tmq_hmi_ThematicCity(int32_t index);
int32_t tmq_hmi_ThematicResultCount();
// Reads the cities of province `index` into the city table; their number.
int32_t tmq_hmi_ReadThematicCities(int32_t index);
// The description buffer of the detail pages (1024 units).
char16_t* tmq_hmi_ThematicText();
// File reads done since the last load (tests: selecting twice reads once).
int32_t tmq_hmi_ThematicReads();
