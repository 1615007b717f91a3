// The HMI's functions in the POI module's search hooks: the result hook that
// cleans result names on the pages that show them, the compare hook that
// orders categories by the code pair file, the category-list hook a category
// search swaps in to widen the searched category into class codes, and, for
// a configured add-on category, the hooks that let the add-on POI file
// searches answer for it.
#pragma once

#include <cstdint>

#include "poi/search_types.h"

struct TmqCategoryEntry;
struct TmqDistrictInfo;
struct TmqMapPoint;

// Result kinds whose names the result hook cleans.
inline constexpr int kPoiCleanKinds[] = {1, 2, 6, 7};

// What the hooks ask of the other modules (null: not available).
struct TmqPoiHookServices {
  // The name of the page on top ("" none).
  const char* (*topPage)();
  // The plug-in's result-name hook: 0 when it handled the result.
  int (*pluginNameHook)(TmqPoiResult* result);
  // The full name of a result from its details into out (units); its length,
  // 0 when there is none.
  int32_t (*fullName)(const TmqPoiResult* result, char16_t* out, int32_t units);
  // The supplement text of a marked result's details; its length, 0 none.
  int32_t (*supplement)(const TmqPoiResult* result, char16_t* out, int32_t units);
  bool (*marked)(const TmqPoiResult* result);
  // The add-on POI file searches: the number found.
  int32_t (*extSearchByName)(const char16_t* pattern, int kind, int32_t district, int32_t limit, TmqPoiResult* out,
                             int32_t capacity);
  int32_t (*extSearchNear)(const char16_t* pattern, int kind, const TmqMapPoint* point, int32_t radius,
                           TmqPoiResult* out, int32_t capacity);
  int32_t (*extSearchInArea)(const char16_t* pattern, int kind, const TmqMapPoint* area, int32_t points,
                             TmqPoiResult* out, int32_t capacity);
  // The POI module's count of class codes from..to around a point.
  int32_t (*countNear)(int32_t from, int32_t to, const TmqMapPoint* point, int32_t radius);
  int32_t (*countInArea)(int32_t from, int32_t to, const TmqMapPoint* area, int32_t points);
};
TmqPoiHookServices& tmq_hmi_PoiHookServices();
void tmq_hmi_ResetPoiSearchHooks();

// Fills the result, compare and (by add-on mode) add-on hook words.
void tmq_hmi_InstallPoiSearchHooks();
// Brackets a category search: the type value of the side-list entries wanted
// (3 or 4) and the searched category.
void tmq_hmi_BeginCategorySearch(int32_t type, int32_t category);
int tmq_hmi_EndCategorySearch();
// The category list widened in place; the new count.
int32_t tmq_hmi_ExpandCategoryList(int32_t* codes, int32_t* count, int32_t maximum);
int tmq_hmi_AddMappedCategory(int32_t* codes, int32_t* count, int32_t maximum);
const TmqCategoryEntry* tmq_hmi_NextSpecialCategory(int32_t type, int32_t start, int32_t* index);

int tmq_hmi_OnPoiResult(int kind, TmqPoiResult* result);
void tmq_hmi_CleanPoiName(TmqPoiResult* result);
int tmq_hmi_AppendPoiDetailText(TmqPoiResult* result);
int32_t tmq_hmi_CompareByCsOrder(int32_t a, int32_t b);

// The add-on hooks in the POI module's forms.
int32_t tmq_hmi_AddOnNameSearch(const char16_t* letters, const char16_t* text, int32_t district,
                                const int32_t* codes, int32_t limit, TmqPoiResult* results, int32_t wanted);
int32_t tmq_hmi_AddOnCountNear(const TmqMapPoint* point, int32_t code, int32_t radius);
int32_t tmq_hmi_AddOnCountInArea(const TmqMapPoint* area, int32_t points, int32_t code);
int32_t tmq_hmi_AddOnSearchNear(const char16_t* letters, const char16_t* text, const int32_t* code,
                                int32_t capacity, const TmqMapPoint* point, int32_t radius, TmqPoiResult* results,
                                int32_t* count);
int32_t tmq_hmi_AddOnSearchInArea(const char16_t* letters, const char16_t* text, const int32_t* code,
                                  int32_t capacity, const TmqMapPoint* area, int32_t points, TmqPoiResult* results,
                                  int32_t* count);
