// The POI module: the one door through which the pages reach POI and address
// search. It keeps one state block for the engine with its result lists (list
// 1: keyword results; list 2: searches around a point and along the route;
// the district results), its settings, hook record and search parameters, and
// turns requests into searches of the search engine and the POI index.
#pragma once

#include <cstdint>

#include "dal/aux_db.h"
#include "poi/search_types.h"
#include "util/geo_types.h"

// Status codes of the module.
inline constexpr int kTmqPoiModOk = 0, kTmqPoiModNoMemory = 3, kTmqPoiModNull = 22, kTmqPoiModUnchanged = 28,
                     kTmqPoiModRefused = 29, kTmqPoiModNoState = 33, kTmqPoiModBeyond = 37, kTmqPoiModEmpty = 53,
                     kTmqPoiModNoReference = 54, kTmqPoiModPageFetching = 60, kTmqPoiModNegative = 63,
                     kTmqPoiModFailed = -1, kTmqPoiModOnlineRefused = -60;

// Search modes (flag-word bits 0-4).
inline constexpr int kTmqPoiModeKeyword = 1, kTmqPoiModeDistricts = 2, kTmqPoiModeDistrictAll = 3,
                     kTmqPoiModeDistrictName = 4, kTmqPoiModeKeywordAll = 5, kTmqPoiModeCategoryNear = 6,
                     kTmqPoiModeCategoryRoute = 7, kTmqPoiModeRoads = 8, kTmqPoiModeKeywordNear = 9,
                     kTmqPoiModeKeywordRoute = 10, kTmqPoiModeOnline = 11;

// Option bits of the settings.
inline constexpr uint32_t kTmqPoiOptParamBit = 1u << 0, kTmqPoiOptOnline = 1u << 2, kTmqPoiOptDetailBuffer = 1u << 15,
                          kTmqPoiOptKeywordEngine = 1u << 21, kTmqPoiOptIndexEngine = 1u << 22,
                          kTmqPoiOptList2Details = 1u << 26;
inline constexpr uint32_t kTmqPoiOptOnlineValueShift = 2, kTmqPoiOptOnlineValueMask = 0x1FFFu;

// Flag-word fields.
inline constexpr uint32_t kTmqPoiFlagModeMask = 0x1Fu;
inline constexpr int kTmqPoiFlagListModeShift = 5, kTmqPoiFlagDistrictModeShift = 10, kTmqPoiFlagOrderShift = 16,
                     kTmqPoiFlagAppliedShift = 20, kTmqPoiFlagRoadMatcherShift = 28;
inline constexpr uint32_t kTmqPoiFlagAlongRoute = 1u << 15, kTmqPoiFlagLetterIndex = 1u << 25,
                          kTmqPoiFlagSettingsSet = 1u << 31;

// Match marks in the flag word of list-1 keyword results.
inline constexpr uint32_t kTmqPoiMarkSubstring = 1u << 8, kTmqPoiMarkPinyin = 1u << 21;
inline constexpr int kTmqPoiMarkPosShift = 9, kTmqPoiMarkLengthShift = 15;
inline constexpr uint32_t kTmqPoiMarkNoPosition = 31;

struct TmqPoiSettings {
  uint32_t options = 0;
  int32_t list_capacity = 200;
  int32_t member_limit = 32;
  int32_t crossing_capacity = 30;
  int32_t list2_capacity = 200;
  int32_t district_capacity = 200;
  int32_t detail_text_bytes = 256;
};
static_assert(sizeof(TmqPoiSettings) == 28);

struct TmqPoiHooks;
// Twenty optional host functions; entries 9 to 11 are handed to the search
// parameters and 13 to 19 are the host's own.
struct TmqPoiHooks {
  void (*post)(int mode, TmqPoiResult* result, const TmqPoiHooks* hooks) = nullptr;  // 0
  int32_t (*host_search)(const char16_t* pinyin, const char16_t* text, int32_t district, const int32_t* codes,
                         int32_t code_count, TmqPoiResult* results, int32_t capacity) = nullptr;     // 1
  int (*duplicate)(int mode, const TmqPoiResult* earlier, const TmqPoiResult* candidate) = nullptr;  // 2
  int (*district_compare)(const TmqDistrictInfo* a, const TmqDistrictInfo* b) = nullptr;             // 3
  int (*near_district)(const TmqMapPoint* point, int32_t code, int32_t radius, const TmqMapPoint* again) = nullptr;
  int (*route_district)(const TmqMapPoint* polygon, int32_t count, int32_t code, int32_t position) = nullptr;  // 5
  void (*edit_codes)(int32_t* codes, int32_t* count, int32_t limit) = nullptr;                                 // 6
  void (*after_near)(const char16_t* keyword, int matcher, const int32_t* codes, int32_t code_count,
                     const TmqMapPoint* point, int32_t radius, TmqPoiResult* results, int32_t* count,
                     int32_t capacity) = nullptr;  // 7
  void (*after_route)(const char16_t* keyword, int matcher, const int32_t* codes, int32_t code_count,
                      const TmqMapPoint* corridor, int32_t points, TmqPoiResult* results, int32_t* count,
                      int32_t capacity) = nullptr;  // 8
  void* params_words[3] = {};                       // 9-11
  void (*after_children)(int mode, int32_t parent, TmqDistrictInfo* results, int32_t* count,
                         int32_t capacity) = nullptr;  // 12
  void* host_words[7] = {};                            // 13-19
};
static_assert(sizeof(TmqPoiHooks) == 20 * sizeof(void*));

// The posted keyword search.
struct TmqPoiKeywordRequest {
  char16_t keyword[32];
  uint32_t word;  // bits 0-2 matcher kind, 3-18 class count
  int32_t* codes;
  int32_t x, y;
  int32_t district;
  bool has_point;
  uint32_t id;  // what the core worker carries
};

// One place of a list's display order: the entry and how often it was used.
struct TmqPoiOrderPair {
  int16_t index;
  uint16_t uses;
};
static_assert(sizeof(TmqPoiOrderPair) == 4);
// An entry of a list's code or parent table, sorted by key, then index.
struct TmqPoiListKey {
  int16_t index;
  int16_t duplicate;  // 1: an earlier entry has the same code
  int32_t key;
};
static_assert(sizeof(TmqPoiListKey) == 8);

// A district list handed in by the host: its entries and where they stand.
// Its tables and sections live in one block made when the module starts: the
// display order (group entries first, then by use), the code and parent
// tables, the chain of duplicate entries, the most-used entries (flag bit 0,
// each at its fixed slot), the level-1 entries, and the view that the last
// level-0 or level-1 filter chose.
struct TmqPoiDistrictList {
  const void* tag = nullptr;
  TmqDistrictInfo* entries = nullptr;
  int32_t count = 0;
  int16_t deepest_level = -1;
  int16_t province_count = 0;
  int32_t group_count = 0;
  int32_t most_used_count = 0;
  int32_t most_used_room = 0;  // entries with flag bit 0 at installation
  int16_t* most_used = nullptr;
  int16_t* provinces = nullptr;
  int16_t* filtered = nullptr;
  int32_t filtered_count = 0;
  uint8_t filter_kind = 0;  // 0 most-used, 1 provinces
  TmqPoiOrderPair* order = nullptr;
  TmqPoiListKey* codes = nullptr;
  TmqPoiListKey* parents = nullptr;
  // Duplicates chained from entry 0: each link names the next duplicate, -1 ends.
  int16_t* links = nullptr;
  // The ancestor last looked up for a handed-out record, and its entry.
  int32_t cached_code = 0;
  const TmqDistrictInfo* cached_entry = nullptr;
  void* block = nullptr;
};
// Flag bits of a list entry (its score word): 0 a fixed most-used slot (its
// byte offset in bits 1-15), 16 its use is counted, 17 a group entry, 18-21
// and 22-25 the level from which a handed-out record is to be expanded (first
// and second display form), 26 its children listed in the host's order (hook
// 3), 28 a duplicate, 29 cleared in handed-out records.
inline constexpr uint32_t kTmqPoiEntryMostUsed = 1u << 0, kTmqPoiEntryCounted = 1u << 16, kTmqPoiEntryGroup = 1u << 17,
                          kTmqPoiEntryHostSorted = 1u << 26, kTmqPoiEntryNoCity = 1u << 27,
                          kTmqPoiEntryDuplicate = 1u << 28, kTmqPoiEntryCleared = 1u << 29;
inline constexpr uint32_t kTmqPoiEntryInherited = 0x1FFu << 17;  // bits 17-25
inline constexpr int kTmqPoiEntrySlotShift = 1, kTmqPoiEntryExpandShift = 18, kTmqPoiEntryExpandShift2 = 22;
inline constexpr uint32_t kTmqPoiEntrySlotMask = 0x7FFFu;

struct TmqPoiDetailEntry;

// Detail texts of the list-1 results, one entry per list position, their
// texts (and member lists) in one text area.
struct TmqPoiDetailBuffer {
  uint8_t* text = nullptr;
  int32_t text_size = 0;
  int32_t used = 0;
  TmqPoiDetailEntry* entries = nullptr;
};

struct TmqPoiModuleState {
  bool ready = false;  // tmq_poi_Init ran
  TmqMapPoint reference{};
  int32_t list1_count = 0;
  int32_t road_count = 0;
  int32_t selected_road = -1;
  TmqPoiResult* list1 = nullptr;
  uint16_t* order = nullptr;
  int32_t search_district = 0;
  TmqMapPoint list2_reference{};
  int32_t list2_count = 0;
  TmqPoiResult* list2 = nullptr;
  TmqPoiDistrictList lists[4];
  TmqPoiDistrictList* current_list = nullptr;
  int32_t district_count = 0;
  TmqDistrictInfo* districts = nullptr;
  int32_t letter_first[26] = {};
  int32_t letter_count[26] = {};
  TmqPoiSearchParams params;
  bool params_by_caller = false;
  uint8_t not_pinyin = 1;  // the prepared search's name matcher is not the initials one
  TmqPoiKeywordRequest* request = nullptr;
  uint32_t next_request_id = 0;
  uint32_t flags = 0;
  char16_t road_keyword[32] = {};
  int32_t road_district = 0;
  TmqPoiSettings settings;
  TmqPoiHooks hooks;
  TmqPoiDetailBuffer* detail = nullptr;  // with option bit 15, from the first keyword search on
  void* result_area = nullptr;
  int32_t list1_room = 0;           // list-1 entries allocated (capacity plus the member reserve)
  char16_t default_place[32] = {};  // the place text of a point that nothing names
  // The extra POI set: the open table's work area (its search object first),
  // then list-1 capacity (value, index) pairs and index-map words.
  void* extra_work = nullptr;
  int32_t extra_work_size = 0;
  uint8_t* extra_pairs = nullptr;
  int32_t extra_pair_room = 0;  // the pairs and index-map words the area holds
  uint8_t* extra_index_map = nullptr;
  TmqExtraPoiTableDesc extra_desc{};
  int32_t extra_index_state = 0;  // kTmqExtraIndex*
};

// The module's state, and the host's message at the core's base + offset.
TmqPoiModuleState* tmq_poi_GetState();
void tmq_poi_NotifyHost(int offset, intptr_t a, intptr_t b);
inline constexpr int kTmqPoiMsgPostedSearch = 7, kTmqPoiMsgList1 = 9, kTmqPoiMsgNear = 10, kTmqPoiMsgRoute = 13;

inline int tmq_poi_CurrentMode(const TmqPoiModuleState* s) { return static_cast<int>(s->flags & kTmqPoiFlagModeMask); }
inline int tmq_poi_ListMode(const TmqPoiModuleState* s) {
  return static_cast<int>((s->flags >> kTmqPoiFlagListModeShift) & 0x1F);
}
inline int tmq_poi_DistrictMode(const TmqPoiModuleState* s) {
  return static_cast<int>((s->flags >> kTmqPoiFlagDistrictModeShift) & 0x1F);
}
void tmq_poi_SetField(uint32_t* word, int shift, uint32_t mask, uint32_t value);

// Settings, hooks, parameters and the search district (slots 0, 1, 9, 10,
// 48, 49, 70, 71, 80, 81).
int tmq_poi_GetSettings(TmqPoiSettings* out);
int tmq_poi_SetSettings(const TmqPoiSettings* in);
int tmq_poi_SetSearchDistrict(int32_t code);
int32_t tmq_poi_GetSearchDistrict();
int tmq_poi_SetOnlineOptions(uint32_t value);
uint32_t tmq_poi_GetOnlineOptions();
void tmq_poi_SetHooks(const TmqPoiHooks* in);
void tmq_poi_GetHooks(TmqPoiHooks* out);
int tmq_poi_GetSearchParams(TmqPoiSearchParams* out);
int tmq_poi_SetSearchParams(const TmqPoiSearchParams* in);

// Start-up and shutdown.
int tmq_poi_Init();
void tmq_poi_Release();

// Result lists and hand-out.
int tmq_poi_ResetResults();
int tmq_poi_FreeResults();
int tmq_poi_ClearResults();
int tmq_poi_StopSearch();
int tmq_poi_SetSortOrder(int32_t order);
int32_t tmq_poi_GetSortOrder();
int tmq_poi_SortResults(int mode, int32_t order);
int32_t tmq_poi_GetResultCount(int mode);
void tmq_poi_ClearResultCount(int mode);
TmqPoiResult* tmq_poi_TakeResultArray(int32_t* capacity);
// The detail record of a fetched result.
struct TmqPoiResultDetail {
  char16_t district_name[32];
  char16_t second_name[32];
  uint32_t direction;  // low byte the direction code
  int32_t value;
};
static_assert(sizeof(TmqPoiResultDetail) == 136);
int tmq_poi_FetchResult(int32_t index, TmqPoiResult* out, TmqPoiResultDetail* detail);
int tmq_poi_FetchCategoryResult(int32_t index, int32_t heading_flag, TmqPoiResult* out, TmqPoiResultDetail* detail);
int32_t tmq_poi_ResultIndex(const TmqPoiResult* result, int32_t index);
// Detail texts of a list-1 result (by pointer, or by its place in the sort
// order): 1 when its entry is present, 0 when not; negative for a bad place.
int32_t tmq_poi_GetListDetailSize(const TmqPoiResult* result, int32_t index);
// Copies the present entry: 0; -1 none; 3 without a detail buffer.
int tmq_poi_GetListDetail(const TmqPoiResult* result, int32_t index, TmqPoiDetailEntry* out, void* text);
// The member at a column of a result's member list.
int tmq_poi_FetchMember(int32_t index, int32_t column, TmqPoiResult* out, TmqPoiResultDetail* detail);
int32_t tmq_poi_GetLetterFirst(int32_t ignored, int32_t letter);
int32_t tmq_poi_GetLetterCount(int32_t ignored, int32_t letter);
// Stores the distance from the point in the result's score word when it is
// still -1; answers it.
int32_t tmq_poi_CacheDistance(TmqPoiResult* r, const TmqMapPoint& from);

// Keyword searches.
int tmq_poi_PrepareSearch(int mode, int pinyin, int32_t district);
int tmq_poi_BeginSearchMode(int mode, int32_t district, int pinyin);
int32_t tmq_poi_RunKeywordSearch(const char16_t* keyword, int matcher, const TmqMapPoint* point, int32_t district,
                                 const int32_t* codes, int32_t code_count);
int32_t tmq_poi_PostKeywordSearch(const char16_t* keyword, int matcher, const TmqMapPoint* point, int32_t district,
                                  const int32_t* codes, int32_t code_count);
int32_t tmq_poi_SearchKeywordPlain(const char16_t* keyword, int matcher, const TmqMapPoint* point);
int32_t tmq_poi_SearchInDistrict(TmqDistrictInfo* entry, const char16_t* keyword, int matcher, const TmqMapPoint* point,
                                 int32_t district);
// The core worker's side of the posted search.
int tmq_poi_IsCurrentRequest(uint32_t id);
int32_t tmq_poi_RunPostedRequest(uint32_t id);

// Searches around a point and along the route. The category key names what
// to search: a class code (its child count below 0 asks for the expansion
// through the current district list), or with the code-list flag the value
// word's count of codes.
inline constexpr uint32_t kTmqPoiKeyCountUse = 1u << 16, kTmqPoiKeyHostHandled = 1u << 17,
                          kTmqPoiKeyCodeList = 1u << 29;
struct TmqPoiCategoryKey {
  int32_t code = 0;
  int16_t level = 0;
  int16_t child_count = 0;
  int32_t value = 0;
  uint32_t flags = 0;
  const int32_t* codes = nullptr;
};
void tmq_poi_MakeCategoryKey(TmqPoiCategoryKey* key, const int32_t* codes, int32_t count);
// The key of a category record the module handed out (an entry of the
// current district list, slots 44 and 46): its code, level, child count (a
// negative count is expanded through the list), parent as the value word and
// flag word, so the search counts the entry's use and the host's category-list
// hook widens it.
void tmq_poi_MakeRecordKey(TmqPoiCategoryKey* key, const TmqDistrictInfo& record);
int32_t tmq_poi_SearchCategory(const TmqPoiCategoryKey* key, const char16_t* keyword, int matcher, int mode,
                               const TmqMapPoint* point, int32_t radius);
int32_t tmq_poi_SearchCategoryCodes(const int32_t* codes, int32_t count, const char16_t* keyword, int matcher,
                                    const TmqMapPoint* point, int32_t radius);
int32_t tmq_poi_SearchAlongRoute(const TmqPoiCategoryKey* key, const char16_t* keyword, int matcher, int mode,
                                 int32_t width, int32_t length, int32_t selector);
int32_t tmq_poi_SearchAlongRouteCodes(const int32_t* codes, int32_t count, const char16_t* keyword, int matcher,
                                      int32_t width, int32_t length);
// The route ahead (up to 4,000 points) and the corridor polygon of the width
// around it (up to 16,000 points), in one block the caller frees with
// tmq_poi_Free(*shape); the corridor builder's status, 0 without a route.
int32_t tmq_poi_BuildRouteCorridor(TmqMapPoint** shape, int32_t* shape_count, TmqMapPoint** polygon,
                                   int32_t* polygon_count, int32_t width, int32_t length, int32_t selector);
// The districts (or list entries) whose codes the POIs around a point (length
// below 1) or along the route have: the district result count.
int32_t tmq_poi_FindDistrictsWithPois(const char16_t* keyword, int matcher, const TmqMapPoint* point, int32_t district,
                                      int32_t level, int32_t radius, int32_t length, int32_t selector);

// Where the along-route searches take the route ahead and the vehicle from:
// the shape of the route from the vehicle up to a length (points written, at
// most capacity; 0 without a route), the vehicle's position (false when
// unknown) and heading. The route planner's held route by default.
struct TmqPoiRouteSource {
  int32_t (*shape_ahead)(int32_t selector, int32_t length, TmqMapPoint* points, int32_t capacity) = nullptr;
  bool (*vehicle)(TmqMapPoint* at) = nullptr;
  int32_t (*heading)() = nullptr;  // the vehicle's heading, -1 unknown
};
void tmq_poi_SetRouteSource(const TmqPoiRouteSource* source);
const TmqPoiRouteSource* tmq_poi_GetRouteSource();

// District lists and district searches. A list entry carries its flag bits
// in its score word (bit 17 a group entry handled by the host hooks).
int tmq_poi_AddDistrictList(TmqDistrictInfo* entries, int32_t count, const void* tag);
int tmq_poi_SelectDistrictList(int32_t index);
int32_t tmq_poi_SearchDistricts(const char16_t* name, int32_t district, int matcher, int name_mode, int group_filter);
int32_t tmq_poi_SearchDistrictsByName(const char16_t* name, int matcher, int32_t district);
int32_t tmq_poi_SearchDistrictsAll(const char16_t* name, int matcher, int32_t district);
int32_t tmq_poi_ListChildDistricts(int32_t parent, const char16_t* name, int matcher);
// The level filter of the current list: level 0 the most-used entries and
// level 1 the provinces (top-level classes) into the list's filtered view,
// which slot 44 with the from-list flag reads (their number); other levels
// (and level 1 without a list) the entries of that level into the district
// results of mode 2 (their number). A name narrows either.
int32_t tmq_poi_FilterListDistricts(int32_t level, const char16_t* name, int matcher);
// The record of a code: the current list's entry, else the district
// database's; 0, or -1 when neither has it.
int tmq_poi_GetListDistrictInfo(int32_t display_form, int32_t code, TmqDistrictInfo* out);
// The current district list's entry with the code, handed out in display
// form 0; false when the list holds no such entry (the district database is
// not asked).
bool tmq_poi_FindListRecord(int32_t code, TmqDistrictInfo* out);
// The current list's display order as (entry, use count) pairs: {pointer,
// bytes}, (null, 0) without a list. Setting it takes pairs of exactly the
// list's size (a permutation with the group entries first; anything else is
// ignored) and lets the most-used section follow the use counts; a null
// pointer restores the default order. Both answer 0, 22 without a record.
struct TmqPoiDistrictOrder {
  void* pointer;
  int32_t bytes;
};
int tmq_poi_GetDistrictOrder(TmqPoiDistrictOrder* out);
int tmq_poi_SetDistrictOrder(const TmqPoiDistrictOrder* in);
// The same as the parameter file keeps it: the order's bytes copied into out
// (up to capacity; out may be null) and their number; restored from bytes
// (null or a length that does not fit: the default order). 0.
// The classes the map may show or hide: the current list's entries below its
// top level, without those left out of the city set and the duplicates, at
// most `capacity`; their number (0 without a list).
int32_t tmq_poi_ListDisplayClasses(TmqDistrictInfo* out, int32_t capacity);
// The index (0 to 3) of the current district list.
int32_t tmq_poi_CurrentListIndex();
int32_t tmq_poi_CopyDistrictOrder(uint8_t* out, int32_t capacity);
int tmq_poi_RestoreDistrictOrder(const uint8_t* bytes, int32_t length);
// One more use of a listed entry counted (entries with flag bit 16 and
// without bit 17): it moves forward in the display order, and the most-used
// section is rebuilt from the order.
void tmq_poi_CountDistrictUse(int32_t code, TmqPoiDistrictList* list);
// Frees the sections of the installed lists.
void tmq_poi_FreeDistrictLists();
int tmq_poi_FetchDistrictResult(int32_t index, TmqDistrictInfo* out, int32_t* words);
int tmq_poi_FetchListDistrict(int32_t from_list, int32_t display_form, int32_t index, TmqDistrictInfo* out);
int tmq_poi_GetDistrictAtLevel(int32_t code, int32_t level, int32_t* out);
int tmq_poi_GetDistrictInfo(int32_t code, TmqDistrictInfo* out, int32_t* words);

// The extra POI set. Opening: 0 done or already done; 215 no extra index
// (index form); 201 no extra table; -1 the table store gives no work size;
// 3 out of memory; 22 no folder or state. The index form is only marked.
inline constexpr int32_t kTmqExtraIndexNone = 0, kTmqExtraIndexOpen = 1, kTmqExtraIndexToOpen = 2;
inline constexpr int kTmqPoiExtraIndexMissing = 215, kTmqPoiExtraTableMissing = 201;
int tmq_poi_OpenExtraPoi(const char* folder, TmqPoiModuleState* st, int index_form);
void tmq_poi_CloseExtraPoi(TmqPoiModuleState* st);
// The extra POI index "extrapoi.qvd" of the data root: 29 when there is none
// (state 0), 0 when it is open or opens now (state 2 becomes 1), else the
// opening's status.
int tmq_poi_EnsureExtraIndex();
// Closes an open extra index (it opens again on the next use) and opens the
// named file instead; the opening's status (slot 74).
int tmq_poi_ReopenExtraIndex(const char* name);
// Frees the extra index and closes its file; the next use opens it again
// (slot 75).
void tmq_poi_CloseExtraIndexState();
// The extra index searched by keyword (8-bit when narrow): its result count,
// told to the host as a list-1 message; 0 without an extra index (slot 76).
int32_t tmq_poi_SearchExtraKeyword(const void* keyword, int narrow, int32_t district_count, const int32_t* districts,
                                   int32_t class_count, const int32_t* codes);
// The module's fixed extra-search descriptor of a kind: the first and last
// class code of the extra POIs searched around a point or along the route
// (slots 72 and 73 with it search the extra index too); null for an unknown
// kind. Kind 23 is the nearby page's.
inline constexpr int32_t kTmqPoiExtraSearchKind = 23, kTmqPoiExtraDescriptorCodes = 2;
const int32_t* tmq_poi_ExtraSearchDescriptor(int32_t kind);

// Place naming. Texts are UTF-16, sizes in units, outputs start empty.
// The full name with a short name (a road number or branch name) in front,
// the short name's repeat of the full name's start left out; the full name
// alone when the two are equal or the short name does not start with a Latin
// letter. Returns out.
char16_t* tmq_poi_MergeNames(char16_t* out, int32_t size, const char16_t* full, const char16_t* short_name);
// The nearest POI within the radius: its score (distance), its name and its
// plane distance in map units; -1 (distance INT32_MAX) when there is none.
int32_t tmq_poi_NearestPoiWithin(const TmqMapPoint* point, int32_t radius, char16_t* name, int32_t name_size,
                                 int32_t* distance);
// The nearest named road within the radius (metres), its road number merged
// in front: the road's distance in metres, or -1.
int32_t tmq_poi_NearestRoadName(const TmqMapPoint* point, int32_t radius, char16_t* name, int32_t name_size,
                                int32_t* distance, int online);
// The name of a point: radii low 16 bits (signed) the POI radius, below 0 no
// POI; high 16 bits the road radius, 0 the same as the POI radius. The
// distance of the chosen name; -2 with the default place text when nothing is
// near; -1 for missing arguments.
int32_t tmq_poi_DescribePosition(const TmqMapPoint* point, int32_t radii, char16_t* text, int32_t text_size,
                                 int online);

// Road and crossing search.
int32_t tmq_poi_SearchRoads(const char16_t* keyword, int matcher, int32_t district);
int32_t tmq_poi_LeaveCrossings();
int32_t tmq_poi_SearchCrossings(int32_t road, const char16_t* keyword, int matcher);
