// The records the search engine shares with the POI module: the search
// parameters, the query of one search, the internal result item and the
// result handed out, and the engine's status codes.
#pragma once

#include <cstdint>

inline constexpr int kTmqPoiOk = 0;
inline constexpr int kTmqPoiAreaNoCells = 1;
inline constexpr int kTmqPoiShortRead = 202;
inline constexpr int kTmqPoiNoData = 205;
inline constexpr int kTmqPoiNoMemory = 208;
inline constexpr int kTmqPoiUnpackFailed = 209;
inline constexpr int kTmqPoiBadArgument = 210;
inline constexpr int kTmqPoiWrongState = 211;
inline constexpr int kTmqPoiDidNotStop = 212;
inline constexpr int kTmqPoiNotFound = 213;

// Matcher types of the parameters.
inline constexpr uint8_t kTmqPoiMatchVariants = 0, kTmqPoiMatchTabList = 1, kTmqPoiMatchTabListInOrder = 2,
                         kTmqPoiMatchExact = 3;

// The POI module's search parameter record, as far as the engine reads it.
struct TmqPoiSearchParams {
  int32_t district = 0;         // <= 0: all
  int32_t max_results = 0;      // the capacity of the result arrays
  uint8_t options[3] = {};      // the POI module's
  uint8_t matcher = 0;          // kTmqPoiMatch*
  char16_t separators[4] = {};  // zero-terminated; the first splits words
  uint8_t index_kind = 0;       // 0 the letter index, else the character index
  uint8_t use_char_index = 0;
  uint8_t ranking = 0;       // 1: score order, best first
  uint8_t ranked_scan = 0;   // the ranked block scan
  int8_t wanted_direct = 0;  // direct matches a ranked scan waits for (<0: a full list)
  void (*on_result)(int32_t count, int32_t zero) = nullptr;
  void (*on_finish)(int32_t count, int32_t more) = nullptr;
  void (*on_progress)(int32_t visited, int32_t total) = nullptr;
  int32_t pause_ms = 0;  // after each class entry
};

// The query of one search.
inline constexpr int kTmqPoiQueryTextBytes = 64;
inline constexpr int kTmqPoiQueryCodes = 192;
inline constexpr int kTmqPoiQueryMaxList = 191;
struct TmqPoiQuery {
  uint8_t text[kTmqPoiQueryTextBytes] = {};  // 8-bit, or UTF-16 of at most 31 units
  uint32_t packed = 0;                    // bits 0-1 kind (1 8-bit), 2-7 length in bytes, 8-19 classes, 20-31 districts
  int32_t codes[kTmqPoiQueryCodes] = {};  // district codes, then class codes
};
inline int tmq_poi_QueryKind(const TmqPoiQuery& q) { return static_cast<int>(q.packed & 3); }
inline int tmq_poi_QueryLength(const TmqPoiQuery& q) { return static_cast<int>((q.packed >> 2) & 0x3F); }
inline int tmq_poi_QueryClassCount(const TmqPoiQuery& q) { return static_cast<int>((q.packed >> 8) & 0xFFF); }
inline int tmq_poi_QueryDistrictCount(const TmqPoiQuery& q) { return static_cast<int>(q.packed >> 20); }
inline const int32_t* tmq_poi_QueryDistricts(const TmqPoiQuery& q) { return q.codes; }
inline const int32_t* tmq_poi_QueryClasses(const TmqPoiQuery& q) { return q.codes + tmq_poi_QueryDistrictCount(q); }
inline const char16_t* tmq_poi_QueryWide(const TmqPoiQuery& q) { return reinterpret_cast<const char16_t*>(q.text); }

// The engine's result item.
struct TmqPoiResultItem {
  uint32_t class_code = 0;
  int32_t x = 0, y = 0;
  char name8[128] = {};
  char16_t name16[32] = {};
  int32_t district = 0;
  int32_t score = 0;
  uint32_t position = 0;   // bits 0-1 source, 2-7 update table, 8-23 block, 24-31 record
  uint32_t name_word = 0;  // bit 0 direct, 2-9 half the name's bytes, 15 long name, 16-31 its slot
};

// A result handed out.
struct TmqPoiResult {
  uint32_t class_code = 0;
  int32_t x = 0, y = 0;
  int32_t district = 0;
  char16_t name[32] = {};
  int32_t score = 0;
  int32_t handle = 0;
  uint32_t kind = 0;  // bits 0-3 source kind, 4-11 record index
  uint32_t copy = 0;
  uint32_t flag = 0;
  int32_t x2 = 0, y2 = 0;
};

// The member flag of a result (the fourth byte of its flag word): the record
// has child codes, its parts, which the result browse page lists.
inline constexpr uint32_t kTmqPoiMemberFlag = 1u << 24;
inline bool tmq_poi_HasMembers(const TmqPoiResult& r) { return (r.flag >> 24) == 1; }

inline constexpr uint32_t kTmqPoiSourceDistrict = 1, kTmqPoiSourceExtra = 6;
