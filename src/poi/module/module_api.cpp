// The POI module's interface table (registry id 6) with its locking forms,
// and what engine creation and destruction call of it.
#include <type_traits>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/core_block.h"
#include "core/module_hooks.h"
#include "dal/aux_db.h"
#include "poi/area_search.h"
#include "poi/caller_file.h"
#include "poi/extra_index.h"
#include "poi/module/poi_module.h"
#include "poi/module/poi_module_internal.h"
#include "poi/online_module.h"
#include "poi/search_engine.h"
#include "rp/module.h"

namespace {

// The locking form: the running search of the module is ended first, outside
// the core lock, so that a search the core worker runs under the lock stops;
// then the operation runs under the lock.
template <auto Fn>
struct ResetLocked;
template <typename R, typename... A, R (*Fn)(A...)>
struct ResetLocked<Fn> {
  static R call(A... args) {
    tmq_poi_ResetResults();
    return TmqLocked<Fn>::call(args...);
  }
};

using tmq_api::put;
template <auto Fn>
void locked(TmqHcPoiApi* t, int slot) {
  t->slot[slot] = tmq_AsProc(&ResetLocked<Fn>::call);
}
template <auto Fn>
void locked_no_reset(TmqHcPoiApi* t, int slot) {
  t->slot[slot] = tmq_AsProc(&TmqLocked<Fn>::call);
}

// Slot adapters: the table's argument order onto the module's operations.
int32_t category_near(const TmqPoiCategoryKey* key, const char16_t* keyword, int matcher, const TmqMapPoint* point,
                      int32_t radius) {
  return tmq_poi_SearchCategory(key, keyword, matcher, kTmqPoiModeCategoryNear, point, radius);
}
int32_t keyword_near(const char16_t* keyword, int matcher, const TmqMapPoint* point, int32_t radius) {
  return tmq_poi_SearchCategory(nullptr, keyword, matcher, kTmqPoiModeKeywordNear, point, radius);
}
int32_t category_route(const TmqPoiCategoryKey* key, const char16_t* keyword, int matcher, int32_t width,
                       int32_t length) {
  return tmq_poi_SearchAlongRoute(key, keyword, matcher, kTmqPoiModeCategoryRoute, width, length, 0);
}
int32_t keyword_route(const char16_t* keyword, int matcher, int32_t width, int32_t length) {
  return tmq_poi_SearchAlongRoute(nullptr, keyword, matcher, kTmqPoiModeKeywordRoute, width, length, 0);
}
int32_t category_route_selected(const TmqPoiCategoryKey* key, const char16_t* keyword, int matcher, int32_t width,
                                int32_t length, int32_t selector) {
  return tmq_poi_SearchAlongRoute(key, keyword, matcher, kTmqPoiModeCategoryRoute, width, length, selector);
}
int32_t districts_near(const char16_t* keyword, int matcher, const TmqMapPoint* point, int32_t district, int32_t level,
                       int32_t radius) {
  return tmq_poi_FindDistrictsWithPois(keyword, matcher, point, district, level, radius, 0, 0);
}
int32_t districts_route(const char16_t* keyword, int matcher, int32_t district, int32_t level, int32_t width,
                        int32_t length) {
  return tmq_poi_FindDistrictsWithPois(keyword, matcher, nullptr, district, level, width, length, 0);
}
int32_t districts_route_selected(const char16_t* keyword, int matcher, int32_t district, int32_t level, int32_t width,
                                 int32_t length, int32_t selector) {
  return tmq_poi_FindDistrictsWithPois(keyword, matcher, nullptr, district, level, width, length, selector);
}
int begin_mode(int mode, int32_t district, int pinyin) { return tmq_poi_BeginSearchMode(mode, district, pinyin); }
void clear_count(int mode) { tmq_poi_ClearResultCount(mode); }
int get_hooks(TmqPoiHooks* out) {
  tmq_poi_GetHooks(out);
  return 0;
}
int set_hooks(const TmqPoiHooks* in) {
  tmq_poi_SetHooks(in);
  return 0;
}

// The district code at a point: 0; 20 none there; 22 no output. Where the
// map's districts name none, the online service is asked (a waiting query).
int district_code_at_point(const TmqMapPoint* point, int32_t radius, int32_t* out) {
  if (out == nullptr || point == nullptr) return kTmqPoiModNull;
  *out = 0;
  if (tmq_dal_get_district_at_point(point->x, point->y, out) == 0 && *out > 0) return 0;
  *out = 0;
  if (tmq_poi_OnlineSearchOn()) {
    TmqPoiOnlinePlace place{};
    const uint32_t radii = static_cast<uint16_t>(radius < 1 ? 1 : (radius > 0x7FFF ? 0x7FFF : radius));
    if (tmq_poi_PointQuery(kTmqOnlineAskDistrict, point, radii, &place, sizeof place, nullptr, 0) == 0 &&
        place.code > 0) {
      *out = place.code;
      return 0;
    }
  }
  return 20;
}

// The district at a point goes to the callback at once; where the map names
// none, the online service answers it later; else the answer is 20.
int district_at_point_cb(const TmqMapPoint* point, int32_t radius, TmqPoiPointCallback callback, intptr_t user) {
  int32_t code = 0;
  // With a callback the online service answers it later (0: asked).
  if (point != nullptr && callback != nullptr && tmq_poi_OnlineSearchOn() &&
      (tmq_dal_get_district_at_point(point->x, point->y, &code) != 0 || code <= 0)) {
    const uint32_t radii = static_cast<uint16_t>(radius < 1 ? 1 : (radius > 0x7FFF ? 0x7FFF : radius));
    return tmq_poi_PointQuery(kTmqOnlineAskDistrict, point, radii, nullptr, 0, callback, user);
  }
  if (district_code_at_point(point, radius, &code) != 0) return 20;
  if (callback != nullptr) callback(0, user, nullptr, code);
  return 0;
}

// Place names of a point. Slot 4 names into the caller's buffer; slots 5 and
// 6 hand the name and its distance to the callback at once, or, when the map
// names nothing and online search is on, the online service answers the
// callback later (0: asked); else the lookup's result (negative) is returned
// and the callback is not run.
constexpr int32_t kPlaceNameUnits = 32;
int32_t place_name(const TmqMapPoint* point, int32_t radius, char16_t* text, int32_t length) {
  return tmq_poi_DescribePosition(point, radius, text, length, 1);
}
int32_t place_name_cb(const TmqMapPoint* point, int32_t radius, TmqPoiPointCallback callback, intptr_t user) {
  char16_t name[kPlaceNameUnits] = {};
  const int32_t value = tmq_poi_DescribePosition(point, radius, name, kPlaceNameUnits, 0);
  if (value >= 0 && callback != nullptr) callback(value, user, name, -1);
  // Nothing on the map names it: the online service answers the callback later.
  if (value < 0 && callback != nullptr && point != nullptr && tmq_poi_OnlineSearchOn())
    return tmq_poi_PointQuery(kTmqOnlineAskPlace, point, static_cast<uint32_t>(radius), nullptr, 0, callback, user);
  return value;
}
int32_t road_name_cb(const TmqMapPoint* point, int32_t radius, TmqPoiPointCallback callback, intptr_t user) {
  char16_t name[kPlaceNameUnits] = {};
  const int32_t value = tmq_poi_NearestRoadName(point, radius, name, kPlaceNameUnits, nullptr, 0);
  if (value >= 0 && callback != nullptr) callback(value, user, name, -1);
  if (value < 0 && callback != nullptr && point != nullptr && tmq_poi_OnlineSearchOn()) {
    const uint32_t radii = static_cast<uint16_t>(radius < 1 ? 1 : (radius > 0x7FFF ? 0x7FFF : radius));
    return tmq_poi_PointQuery(kTmqOnlineAskRoad, point, radii, nullptr, 0, callback, user);
  }
  return value;
}

// The list filter and the listed district of a code.
int32_t filter_list_districts(int32_t level, const char16_t* name, int matcher) {
  return tmq_poi_FilterListDistricts(level, name, matcher);
}
int list_district_info(int32_t display_form, int32_t code, TmqDistrictInfo* out) {
  return tmq_poi_GetListDistrictInfo(display_form, code, out);
}

// The extra POI index: reopened by name, closed, searched by keyword, and
// its results read.
int reopen_extra_index(const char* name) { return tmq_poi_ReopenExtraIndex(name); }
void close_extra_index() { tmq_poi_CloseExtraIndexState(); }
int32_t extra_keyword(const void* keyword, int narrow, int32_t district_count, const int32_t* districts,
                      int32_t class_count, const int32_t* codes) {
  return tmq_poi_SearchExtraKeyword(keyword, narrow, district_count, districts, class_count, codes);
}
int extra_result(int32_t index, TmqPoiResult* out) { return tmq_poi_GetExtraResult(index, out); }

// Route planning names a plan point given without a name after the nearest
// road or POI; when nothing is found the name stays empty (no default text).
void describe_plan_point(const TmqMapPoint* point, int32_t radius, char16_t* name, int32_t capacity) {
  if (tmq_poi_DescribePosition(point, radius, name, capacity, 0) < 0 && name != nullptr && capacity > 0) name[0] = 0;
}

int start(TmqContext* context) {
  const TmqEngine* e = context != nullptr && context->core != nullptr ? context->core->engine : nullptr;
  const int result = tmq_poi_EngineInit(e != nullptr ? e->dataRoot : nullptr);
  tmq_hc_rp_SetDescriber(describe_plan_point);
  return result;
}
int result_buffers(TmqContext*) {
  tmq_poi_StartOnline();
  return tmq_poi_Init();
}
int posted_search(uint32_t id) { return tmq_poi_RunPostedRequest(id); }
int is_current(uint32_t id) { return tmq_poi_IsCurrentRequest(id); }
void reset() { tmq_poi_ResetResults(); }
// The core's module reset. The first reset comes with every map update and
// every other reset: the module keeps nothing that a view or a route makes
// stale, so a running search and its results stay. The second reset comes
// when route planning, a drive or route following need the data engine's
// heap, or the data changed: the open search data is closed (a running
// search stopped first) and the next search opens it again; so is the extra
// POI index.
void reset_modules(int which) {
  constexpr int kSecondReset = 2;
  if (which != kSecondReset) return;
  if (tmq_poi_GetState()->ready) tmq_poi_ClearResults();
  // The extra index lives in the data engine's heap too: it opens again on
  // its next use.
  tmq_poi_CloseExtraIndexState();
}
void release(TmqContext*) {
  tmq_hc_rp_SetDescriber(nullptr);
  // The link goes first: what it still owes is answered (failed) before the
  // online area those answers write into is freed.
  tmq_poi_StopOnline();
  tmq_poi_Release();
}
// Engine creation opens the extra POI set in the data root (1 when it
// opened); destruction closes it.
int open_extra(int form) {
  const TmqContext* c = tmq_hc_GetContext();
  const TmqEngine* e = c != nullptr && c->core != nullptr ? c->core->engine : nullptr;
  if (e == nullptr) return 0;
  return tmq_poi_OpenExtraPoi(e->dataRoot, tmq_poi_GetState(), form != 0) == 0 ? 1 : 0;
}
void close_extra() { tmq_poi_CloseExtraPoi(tmq_poi_GetState()); }
// The core's name merge: `a` the full name, `b` the short one (a road number
// or branch name) that goes in front of it.
void merge_names(char16_t* out, int capacity, const char16_t* a, const char16_t* b) {
  tmq_poi_MergeNames(out, capacity, a, b);
}

void install_direct(TmqHcPoiApi* t) {
  put(t, 0, tmq_poi_GetSettings);
  put(t, 1, tmq_poi_SetSettings);
  put(t, 2, tmq_poi_GetDistrictOrder);
  put(t, 3, tmq_poi_SetDistrictOrder);
  put(t, 4, place_name);
  put(t, 5, place_name_cb);
  put(t, 6, road_name_cb);
  put(t, 7, tmq_poi_SetSortOrder);
  put(t, 8, tmq_poi_GetSortOrder);
  put(t, 9, tmq_poi_SetSearchDistrict);
  put(t, 10, tmq_poi_GetSearchDistrict);
  put(t, 11, tmq_poi_ClearResults);
  put(t, 12, begin_mode);
  put(t, 13, tmq_poi_StopSearch);
  put(t, 14, tmq_poi_RunKeywordSearch);
  put(t, 15, tmq_poi_SearchKeywordPlain);
  put(t, 16, tmq_poi_SearchRoads);
  put(t, 17, tmq_poi_LeaveCrossings);
  put(t, 18, tmq_poi_SearchCrossings);
  put(t, 19, districts_near);
  put(t, 20, category_near);
  put(t, 21, districts_route);
  put(t, 22, category_route);
  put(t, 23, keyword_near);
  put(t, 24, keyword_route);
  put(t, 25, tmq_poi_SearchDistrictsByName);
  put(t, 26, tmq_poi_SearchDistrictsAll);
  put(t, 27, tmq_poi_GetDistrictAtLevel);
  put(t, 28, tmq_poi_GetDistrictInfo);
  put(t, 29, district_code_at_point);
  put(t, 30, district_at_point_cb);
  put(t, 31, tmq_poi_AddDistrictList);
  put(t, 32, tmq_poi_SelectDistrictList);
  put(t, 33, tmq_poi_ListChildDistricts);
  put(t, 34, filter_list_districts);
  put(t, 35, tmq_poi_SearchInDistrict);
  put(t, 36, tmq_poi_GetResultCount);
  put(t, 37, tmq_poi_GetLetterFirst);
  put(t, 38, tmq_poi_GetLetterCount);
  put(t, 39, clear_count);
  put(t, 40, tmq_poi_FetchResult);
  put(t, 41, tmq_poi_FetchCategoryResult);
  put(t, 42, tmq_poi_GetListDetailSize);
  put(t, 43, tmq_poi_GetListDetail);
  put(t, 44, tmq_poi_FetchListDistrict);
  put(t, 45, tmq_poi_FetchDistrictResult);
  put(t, 46, list_district_info);
  put(t, 47, tmq_poi_FetchMember);
  put(t, 48, tmq_poi_SetOnlineOptions);
  put(t, 49, tmq_poi_GetOnlineOptions);
  for (int i = 50; i < 70; ++i) t->slot[i] = nullptr;
  put(t, 70, set_hooks);
  put(t, 71, get_hooks);
  put(t, 72, tmq_poi_SearchCategoryCodes);
  put(t, 73, tmq_poi_SearchAlongRouteCodes);
  put(t, 74, reopen_extra_index);
  put(t, 75, close_extra_index);
  put(t, 76, extra_keyword);
  put(t, 77, extra_result);
  put(t, 78, tmq_poi_TakeResultArray);
  put(t, 79, tmq_dal_lookup_coor);
  put(t, 80, tmq_poi_GetSearchParams);
  put(t, 81, tmq_poi_SetSearchParams);
  put(t, 82, tmq_poi_JoinPath);
  // POI files searched in the caller's buffer.
  put(t, 83, tmq_poi_FileWorkSize);
  put(t, 84, tmq_poi_FileOpen);
  put(t, 85, tmq_poi_FileReadTitle);
  put(t, 86, tmq_poi_FileClose);
  put(t, 87, tmq_poi_FileSetOwner);
  put(t, 88, tmq_poi_FileKeywordSearch);
  put(t, 89, tmq_poi_FileGetResult);
  put(t, 90, tmq_poi_FileGetDetailSize);
  put(t, 91, tmq_poi_FileGetDetailTexts);
  put(t, 92, districts_route_selected);
  put(t, 93, category_route_selected);
}

void install_locked(TmqHcPoiApi* t) {
  locked<tmq_poi_GetDistrictOrder>(t, 2);
  locked<tmq_poi_SetDistrictOrder>(t, 3);
  locked<place_name>(t, 4);
  locked<tmq_poi_SetSortOrder>(t, 7);
  locked<tmq_poi_GetSortOrder>(t, 8);
  locked<tmq_poi_SetSearchDistrict>(t, 9);
  locked<tmq_poi_GetSearchDistrict>(t, 10);
  locked<tmq_poi_ClearResults>(t, 11);
  locked<begin_mode>(t, 12);
  // Slot 14 posts the search to the core worker.
  put(t, 14, tmq_poi_PostKeywordSearch);
  locked<tmq_poi_SearchKeywordPlain>(t, 15);
  locked<tmq_poi_SearchRoads>(t, 16);
  locked<tmq_poi_LeaveCrossings>(t, 17);
  locked<tmq_poi_SearchCrossings>(t, 18);
  locked<districts_near>(t, 19);
  locked<category_near>(t, 20);
  locked<districts_route>(t, 21);
  locked<category_route>(t, 22);
  locked<keyword_near>(t, 23);
  locked<keyword_route>(t, 24);
  locked<tmq_poi_SearchDistrictsByName>(t, 25);
  locked<tmq_poi_SearchDistrictsAll>(t, 26);
  locked<tmq_poi_GetDistrictAtLevel>(t, 27);
  locked<tmq_poi_GetDistrictInfo>(t, 28);
  locked<district_code_at_point>(t, 29);
  locked<tmq_poi_SelectDistrictList>(t, 32);
  locked<tmq_poi_ListChildDistricts>(t, 33);
  locked<filter_list_districts>(t, 34);
  locked<tmq_poi_SearchInDistrict>(t, 35);
  locked<tmq_poi_GetResultCount>(t, 36);
  locked<tmq_poi_GetLetterFirst>(t, 37);
  locked<tmq_poi_GetLetterCount>(t, 38);
  locked_no_reset<clear_count>(t, 39);
  locked_no_reset<tmq_poi_GetListDetailSize>(t, 42);
  locked_no_reset<tmq_poi_GetListDetail>(t, 43);
  locked<list_district_info>(t, 46);
  locked_no_reset<tmq_poi_SetOnlineOptions>(t, 48);
  locked_no_reset<tmq_poi_GetOnlineOptions>(t, 49);
  locked<tmq_poi_SearchCategoryCodes>(t, 72);
  locked<tmq_poi_SearchAlongRouteCodes>(t, 73);
  // The extra index is reopened and closed only after a keyword search the
  // core worker runs over it has stopped, under the core lock.
  locked<reopen_extra_index>(t, 74);
  locked<close_extra_index>(t, 75);
  locked<tmq_poi_SetSearchParams>(t, 81);
}

}  // namespace

void tmq_poi_FillCoreHooks(TmqModuleHooks* h) {
  h->poiStart = start;
  h->poiResultBuffers = result_buffers;
  h->poiSearch = posted_search;
  h->poiIsCurrentSearch = is_current;
  h->poiResetResults = reset;
  h->poiReset = reset_modules;
  h->poiRelease = release;
  h->poiOpenExtraSet = open_extra;
  h->poiCloseExtraSet = close_extra;
  h->poiMergeNames = merge_names;
}

void tmq_hc_poi_InstallApi(TmqHcPoiApi* t, int flag) {
  if (t == nullptr) return;
  if (flag == 1)
    install_direct(t);
  else if (flag == 0)
    install_locked(t);
}
