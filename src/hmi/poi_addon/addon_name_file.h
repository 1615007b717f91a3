// The add-on POI file "NAVIPLUGIN.QVD" as the name searches read it: named
// points grouped by city (an index of districts, 132-byte name records, 456-
// byte detail texts). The searches of the add-on category look into the
// block of one city at a time: all its points, points whose name matches
// typed initials or contains a typed text, within a district, a radius or
// an area.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "poi/search_types.h"

struct TmqMapPoint;

namespace addon_file {
inline constexpr int kHeaderSize = 76;
inline constexpr int kMagic = 44;     // u32
inline constexpr int kCategory = 48;  // i32, the category code of the file's points
inline constexpr int kEntries = 56;   // u32, index entries
inline constexpr int kIndex = 60;     // u32, file offset of the index
inline constexpr uint32_t kMagicValue = 0x0BFE3CB5;
inline constexpr int kEntrySize = 16;  // sorted by district code
inline constexpr int kEntryDistrict = 0;
inline constexpr int kEntryCount = 8;
inline constexpr int kEntryRecords = 12;  // u32, file offset of the records
inline constexpr int kRecordSize = 132;
inline constexpr int kRecordDistrict = 0;  // i32
inline constexpr int kRecordDetail = 4;    // u32, file offset of the detail text, 0 none
inline constexpr int kRecordName = 8;      // 32 UTF-16 units
inline constexpr int kRecordNameUnits = 32;
inline constexpr int kRecordCode = 112;  // the location code, 10 UTF-16 units
inline constexpr int kRecordCodeUnits = 10;
inline constexpr int kDetailSize = 456;
inline constexpr int kBlockRecords = 200;  // a city's records searched at most
inline constexpr int32_t kIndexEntriesMax = 100000;
}  // namespace addon_file

// Block loads.
inline constexpr int kAddOnBlockLoaded = 0, kAddOnBlockAlready = 1, kAddOnBlockNoDistrict = 2, kAddOnBlockFailed = -1;
// Match types: 0 (city search) and 2 (radius, area) the text is contained,
// 1 the letters match the name's initials.
inline constexpr int kAddOnMatchText = 0, kAddOnMatchInitials = 1, kAddOnMatchContains = 2;

// What the searches ask of the other modules (null: not available).
struct TmqAddOnNameServices {
  int32_t (*districtAt)(int32_t x, int32_t y);  // the district of a point, -1 none
  int (*districtLevel)(int32_t code);           // 1 city, 2 and more finer, -1 unknown
  int32_t (*cityOf)(int32_t code);              // the level-1 district of a code, -1 none
  // The point of a location code (ASCII); 0 when it decodes.
  int (*codeToPoint)(const char* code, int32_t* x, int32_t* y);
};
TmqAddOnNameServices& tmq_hmi_AddOnNameServices();

struct TmqAddOnNameFile {
  std::FILE* file = nullptr;
  std::vector<uint8_t> header;  // kHeaderSize bytes once read
  std::vector<uint8_t> index;
  int32_t entries = 0;
  std::vector<uint8_t> block;  // the loaded city's records
  int32_t blockDistrict = -1;  // -1 none
  int32_t blockCount = 0;
  TmqPoiResult results[addon_file::kBlockRecords];
  int16_t resultRecord[addon_file::kBlockRecords];  // the record of each result slot
};
TmqAddOnNameFile& tmq_hmi_AddOnNameFile();

// Opens and indexes the file (a path of the host); 0, else -1 (nothing kept).
int tmq_hmi_OpenAddOnNameFile(const char* path);
void tmq_hmi_CloseAddOnNameFile();

int tmq_hmi_ExtFindCodeBlock(int32_t category, int32_t district, int32_t* count);
// The city search: the number of result slots filled, 0 on failure.
int32_t tmq_hmi_ExtSearchByName(const char16_t* pattern, int type, int32_t category, int32_t district);
// The radius and area searches: -1 when the block cannot be loaded, else 0
// with the count; with an out array (at most capacity entries) the results.
int tmq_hmi_ExtSearchNear(const TmqMapPoint* point, int32_t radius, int32_t category, const char16_t* pattern, int type,
                          int32_t* count, TmqPoiResult* out, int32_t capacity);
int tmq_hmi_ExtSearchInArea(const TmqMapPoint* area, int32_t points, int32_t category, const char16_t* pattern,
                            int type, int32_t* count, TmqPoiResult* out, int32_t capacity);
int tmq_hmi_ExtGetResult(int32_t slot, TmqPoiResult* out);
// The detail text behind a result slot (456 bytes); 1 when read.
int tmq_hmi_ExtReadDetail(int32_t slot, char16_t* out);

// The detail text of the loaded block's record at exactly that point, at
// most kAddOnDetailPointUnits units (and the room of out, terminated): 1 when
// it is not empty, else 0 (no file, no block, no record there, no text).
inline constexpr int32_t kAddOnDetailPointUnits = 60;
int tmq_hmi_ExtFindDetailByPoint(const TmqMapPoint* point, char16_t* out, int32_t units);

// Puts the file's searches into the POI hooks' services.
void tmq_hmi_JoinAddOnNameSearches();

// Configuration fields of the add-on category.
namespace addon_cfg {
inline constexpr int kMode = 220;  // u16: 0 none; the tens digit 1 lets the file answer the name searches
inline constexpr int kCode = 224;  // i32, the category code
inline constexpr int kName = 228;  // UTF-16, 31 units
inline constexpr int kNameUnits = 31;
}  // namespace addon_cfg
inline constexpr const char* kHmiAddOnNameFile = "NAVIPLUGIN.QVD";

// Start-up (before the POI search hooks): the add-on category of the
// configuration taken over, the file of the data root opened when the
// configuration lets it answer name searches, and its searches joined. The
// shutdown closes the file.
void tmq_hmi_StartAddOnSearches(const uint8_t* config);
void tmq_hmi_StopAddOnSearches();
