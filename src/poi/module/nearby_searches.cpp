// POI searches around a point and along the route ahead: list 2 receives the
// POIs of a category (or matching a keyword) from the map's POI layer.
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "poi/area_search.h"
#include "poi/extra_index.h"
#include "poi/module/poi_module.h"
#include "poi/module/poi_module_internal.h"
#include "poi/online_module.h"
#include "poi/search_engine.h"
#include "util/corridor.h"
#include "util/geodesy.h"
#include "util/polyline.h"
#include "util/sort.h"

namespace {

TmqPoiModuleState* S() { return tmq_poi_GetState(); }

constexpr int32_t kMaxCodes = 400;
constexpr int32_t kShapePoints = 4000;
constexpr int32_t kPolygonPoints = 16000;
constexpr int32_t kCorridorBytes = 160000;

// The mixed category: five codes searched one after another, each with its
// share of the list-2 capacity (in two-hundredths).
struct MixedPart {
  int32_t code_a, code_b, share;
};
constexpr MixedPart kMixed[5] = {
    {2407, 25040000, 60}, {1201, 12990000, 40}, {1401, 14020000, 40}, {1920, 20050000, 40}, {1912, 19120000, 10}};
int mixed_column(int32_t code) { return code == 2407 ? 0 : code == 25040000 ? 1 : -1; }

int cmp_result_distance(const void* pa, const void* pb) {
  const auto* a = static_cast<const TmqPoiResult*>(pa);
  const auto* b = static_cast<const TmqPoiResult*>(pb);
  if (a->score != b->score) return a->score < b->score ? -1 : 1;
  return a < b ? -1 : a > b ? 1 : 0;
}

// Hooks 2 and 0 over list 2: duplicates removed in place, the rest post-processed.
void filter_results(TmqPoiModuleState* s, int mode) {
  const TmqPoiHooks& h = s->hooks;
  if (s->list2_count <= 0) return;
  if (h.duplicate != nullptr) {
    for (int32_t i = 0; i < s->list2_count;) {
      bool dup = false;
      for (int32_t j = 0; j < i && !dup; ++j) dup = h.duplicate(mode, &s->list2[j], &s->list2[i]) != 0;
      if (dup) {
        std::memmove(&s->list2[i], &s->list2[i + 1],
                     sizeof(TmqPoiResult) * static_cast<size_t>(s->list2_count - i - 1));
        --s->list2_count;
        continue;
      }
      ++i;
    }
  }
  if (h.post != nullptr)
    for (int32_t i = 0; i < s->list2_count; ++i) h.post(mode, &s->list2[i], &s->hooks);
}

// The codes a key stands for: a code list, or its own code (hook 6 may edit them).
int32_t key_codes(TmqPoiModuleState* s, const TmqPoiCategoryKey& key, int32_t* codes) {
  int32_t n = 0;
  if (key.flags & kTmqPoiKeyCodeList) {
    n = std::min<int32_t>(key.value, kMaxCodes);
    if (key.codes == nullptr || n < 0) n = 0;
    std::copy(key.codes, key.codes + n, codes);
    return n;
  }
  if (key.child_count < 0) n = tmq_poi_ExpandDistrict(key.code, codes, kMaxCodes);
  if (n <= 0) codes[n++] = key.code;
  if (s->hooks.edit_codes != nullptr) s->hooks.edit_codes(codes, &n, kMaxCodes);
  return std::clamp<int32_t>(n, 0, kMaxCodes);
}

// One area search into list 2 from its count on: its status; the count grows.
template <typename Find>
void append(TmqPoiModuleState* s, int32_t room, Find find) {
  int32_t n = std::min(room, s->settings.list2_capacity - s->list2_count);
  if (n <= 0) return;
  find(&n, s->list2 + s->list2_count);
  s->list2_count += std::max<int32_t>(n, 0);
}

// The searches of a key into list 2: everything without a key, the five
// parts of the mixed category with their shares (true), or the key's codes
// followed by the host's hook for entries it handles. `find(count, codes)`
// gives the area search of those codes.
template <typename Find, typename After>
bool search_key(TmqPoiModuleState* s, const TmqPoiCategoryKey* key, Find find, After after) {
  const int32_t cap = s->settings.list2_capacity;
  if (key == nullptr) {
    append(s, cap, find(0, nullptr));
    return false;
  }
  if (const int col = (key->flags & kTmqPoiKeyCodeList) ? -1 : mixed_column(key->code); col >= 0) {
    for (const MixedPart& part : kMixed) {
      const int32_t code = col == 0 ? part.code_a : part.code_b;
      append(s, cap * part.share / 200, find(1, &code));
    }
    return true;
  }
  int32_t codes[kMaxCodes];
  const int32_t n = key_codes(s, *key, codes);
  append(s, cap, find(n, codes));
  if ((key->flags & kTmqPoiKeyHostHandled) && s->current_list != nullptr && s->current_list->count > 0) {
    after(codes, n);
    s->list2_count = std::clamp<int32_t>(s->list2_count, 0, cap);
  }
  return false;
}

// The code's ancestor at a level: through the list's parents for a listed
// code (a class of the class tree), else the district database's; 0 none.
int32_t ancestor_at(const TmqPoiDistrictList* list, int32_t code, int32_t level) {
  if (const TmqDistrictInfo* e = tmq_poi_FindListEntry(list, code)) {
    for (int depth = 0; e != nullptr && depth < 16; ++depth) {
      if (e->level == level) return e->code;
      if (e->level < level) return 0;
      e = tmq_poi_FindListEntry(list, e->parent);
    }
    return 0;
  }
  return tmq_poi_DistrictAtLevel(code, level);
}

// A key that counts its use (and is neither the host's nor a code list)
// moves its entry forward in the current list.
void count_use(TmqPoiModuleState* s, const TmqPoiCategoryKey* key) {
  if (key == nullptr) return;
  if ((key->flags & (kTmqPoiKeyCountUse | kTmqPoiKeyHostHandled | kTmqPoiKeyCodeList)) == kTmqPoiKeyCountUse)
    tmq_poi_CountDistrictUse(key->code, s->current_list);
}

// The code-list key of the module's extra-search descriptor: its search
// takes in the extra POI index's POIs of the descriptor's class range too.
bool extra_key(const TmqPoiCategoryKey* key) {
  return key != nullptr && (key->flags & kTmqPoiKeyCodeList) != 0 && key->value == kTmqPoiExtraDescriptorCodes &&
         key->codes != nullptr && key->codes == tmq_poi_ExtraSearchDescriptor(kTmqPoiExtraSearchKind);
}
// The extra index's POIs of such a key around the point (polygon null) or
// inside the polygon, appended to list 2; the number appended.
int32_t append_extra(TmqPoiModuleState* s, const TmqPoiCategoryKey* key, const TmqMapPoint* point, int32_t radius,
                     const TmqMapPoint* polygon, int32_t points, const char16_t* text) {
  if (!extra_key(key) || tmq_poi_EnsureExtraIndex() != 0) return 0;
  const int32_t room = s->settings.list2_capacity - s->list2_count;
  const int32_t n = tmq_poi_ExtraFindInArea(key->codes[0], key->codes[1], point, radius, polygon, points, text,
                                            s->list2 + s->list2_count, room);
  s->list2_count += std::max<int32_t>(n, 0);
  return n;
}

int32_t finish(TmqPoiModuleState* s, int message) {
  tmq_poi_NotifyHost(message, s->list2_count, s->list2_count);
  return s->list2_count;
}

}  // namespace

void tmq_poi_MakeCategoryKey(TmqPoiCategoryKey* key, const int32_t* codes, int32_t count) {
  *key = TmqPoiCategoryKey{};
  key->codes = codes;
  key->value = count;
  key->flags = kTmqPoiKeyCodeList;
}

void tmq_poi_MakeRecordKey(TmqPoiCategoryKey* key, const TmqDistrictInfo& record) {
  *key = TmqPoiCategoryKey{};
  key->code = record.code;
  key->level = record.level;
  key->child_count = record.child_count;
  key->value = record.parent;
  // The record's flag word, less the code-list mark a list entry never means.
  key->flags = static_cast<uint32_t>(record.score) & ~kTmqPoiKeyCodeList;
}

int32_t tmq_poi_SearchCategory(const TmqPoiCategoryKey* key, const char16_t* keyword, int matcher, int mode,
                               const TmqMapPoint* point, int32_t radius) {
  TmqPoiModuleState* s = S();
  if (!s->ready) return 0;
  s->list2_count = 0;
  s->flags &= ~kTmqPoiFlagAlongRoute;
  if (point == nullptr) return finish(s, kTmqPoiMsgNear);
  count_use(s, key);
  s->list2_reference = *point;
  // With online search on, the online service answers into list 2 and the
  // host hears when its pages arrive.
  if (tmq_poi_OnlineSearchOn()) return tmq_poi_OnlineCategoryRequest(key, keyword, point, radius, mode);
  tmq_poi_StopOnlineList2();
  TmqPoiMatcher m;
  if (tmq_poi_SelectMatcher(keyword, matcher, &m) == 0) return finish(s, kTmqPoiMsgNear);
  if (tmq_poi_PrepareSearch(mode, m.kind == 1, -1) != 0) return finish(s, kTmqPoiMsgNear);
  const char16_t* text = m.text != nullptr && m.text[0] != 0 ? m.text : nullptr;
  const int32_t cap = s->settings.list2_capacity;
  auto near = [&](int32_t count, const int32_t* codes) {
    return [=](int32_t* n, TmqPoiResult* out) {
      tmq_poi_FindNearPoint(point->x, point->y, radius, count, codes, text, m.kind, 1, n, out);
    };
  };
  const bool mixed =
      search_key(s, mode == kTmqPoiModeCategoryNear ? key : nullptr, near, [&](const int32_t* codes, int32_t n) {
        if (s->hooks.after_near == nullptr) return;
        s->hooks.after_near(text, m.kind, codes, n, point, radius, s->list2, &s->list2_count, cap);
      });
  const bool extra = mode == kTmqPoiModeCategoryNear && append_extra(s, key, point, radius, nullptr, 0, text) > 0;
  if (mixed || extra)
    tmq_util_Sort(s->list2, static_cast<size_t>(s->list2_count), sizeof(TmqPoiResult), cmp_result_distance);
  filter_results(s, mode);
  return finish(s, kTmqPoiMsgNear);
}

int32_t tmq_poi_SearchCategoryCodes(const int32_t* codes, int32_t count, const char16_t* keyword, int matcher,
                                    const TmqMapPoint* point, int32_t radius) {
  TmqPoiCategoryKey key;
  tmq_poi_MakeCategoryKey(&key, codes, count);
  return tmq_poi_SearchCategory(&key, keyword, matcher, kTmqPoiModeCategoryNear, point, radius);
}

int32_t tmq_poi_BuildRouteCorridor(TmqMapPoint** shape, int32_t* shape_count, TmqMapPoint** polygon,
                                   int32_t* polygon_count, int32_t width, int32_t length, int32_t selector) {
  *shape = *polygon = nullptr;
  *shape_count = *polygon_count = 0;
  const TmqPoiRouteSource* src = tmq_poi_GetRouteSource();
  if (src->shape_ahead == nullptr) return 0;
  auto* block = static_cast<TmqMapPoint*>(tmq_poi_Alloc(kCorridorBytes));
  if (block == nullptr) return 0;
  const int32_t n = src->shape_ahead(selector, length, block, kShapePoints);
  if (n < 2) {
    tmq_poi_Free(block);
    return 0;
  }
  TmqMapPoint* outline = block + kShapePoints;
  int32_t count = kPolygonPoints;
  const int32_t rc = tmq_geo_BuildCorridor(outline, &count, block, n, width, 0);
  *shape = block;
  *shape_count = n;
  if (rc > 0) {
    *polygon = outline;
    *polygon_count = count;
  }
  return rc;
}

int32_t tmq_poi_SearchAlongRoute(const TmqPoiCategoryKey* key, const char16_t* keyword, int matcher, int mode,
                                 int32_t width, int32_t length, int32_t selector) {
  TmqPoiModuleState* s = S();
  if (!s->ready) return 0;
  s->list2_count = 0;
  s->flags |= kTmqPoiFlagAlongRoute;
  count_use(s, key);
  if (tmq_poi_OnlineSearchOn()) return tmq_poi_OnlineRouteCategoryRequest(key, keyword, width, length, mode);
  tmq_poi_StopOnlineList2();
  TmqPoiMatcher m;
  if (tmq_poi_SelectMatcher(keyword, matcher, &m) == 0) return finish(s, kTmqPoiMsgRoute);
  if (tmq_poi_PrepareSearch(mode, m.kind == 1, -1) != 0) return finish(s, kTmqPoiMsgRoute);
  TmqMapPoint *shape = nullptr, *polygon = nullptr;
  int32_t shape_count = 0, polygon_count = 0;
  tmq_poi_BuildRouteCorridor(&shape, &shape_count, &polygon, &polygon_count, width, length, selector);
  const char16_t* text = m.text != nullptr && m.text[0] != 0 ? m.text : nullptr;
  const int32_t cap = s->settings.list2_capacity;
  if (polygon != nullptr && shape_count > 0) {
    auto inside = [&](int32_t count, const int32_t* codes) {
      return [=](int32_t* n, TmqPoiResult* out) {
        tmq_poi_FindInPolygon(polygon_count, polygon, count, codes, text, m.kind, n, out);
      };
    };
    search_key(s, mode == kTmqPoiModeCategoryRoute ? key : nullptr, inside, [&](const int32_t* codes, int32_t n) {
      if (s->hooks.after_route == nullptr) return;
      s->hooks.after_route(text, m.kind, codes, n, polygon, polygon_count, s->list2, &s->list2_count, cap);
    });
    if (mode == kTmqPoiModeCategoryRoute) append_extra(s, key, &shape[0], 0, polygon, polygon_count, text);
    // Straight-line distance from the vehicle; results beyond the cut-off drop out.
    const int64_t cut_off = int64_t{length} + length / 10 + selector;
    TmqMapPoint vehicle = shape[0];
    const TmqPoiRouteSource* src = tmq_poi_GetRouteSource();
    if (src->vehicle != nullptr) src->vehicle(&vehicle);
    int32_t dropped = 0;
    for (int32_t i = 0; i < s->list2_count; ++i) {
      TmqPoiResult& r = s->list2[i];
      const int32_t d = tmq_geo_MapDistanceInt(vehicle.x, vehicle.y, r.x, r.y);
      if (d > cut_off) {
        r.score = std::numeric_limits<int32_t>::max();
        ++dropped;
        continue;
      }
      r.score = d;
      const uint32_t side = tmq_dal_find_near_segment(r.x, r.y, shape_count, shape) == 1 ? 4 : 2;
      r.flag = (r.flag & ~0xFF00u) | side << 8;
    }
    tmq_util_Sort(s->list2, static_cast<size_t>(s->list2_count), sizeof(TmqPoiResult), cmp_result_distance);
    s->list2_count -= dropped;
  }
  filter_results(s, mode);
  tmq_poi_Free(shape);
  return finish(s, kTmqPoiMsgRoute);
}

int32_t tmq_poi_SearchAlongRouteCodes(const int32_t* codes, int32_t count, const char16_t* keyword, int matcher,
                                      int32_t width, int32_t length) {
  TmqPoiCategoryKey key;
  tmq_poi_MakeCategoryKey(&key, codes, count);
  return tmq_poi_SearchAlongRoute(&key, keyword, matcher, kTmqPoiModeCategoryRoute, width, length, 0);
}

int32_t tmq_poi_FindDistrictsWithPois(const char16_t* keyword, int matcher, const TmqMapPoint* point, int32_t district,
                                      int32_t level, int32_t radius, int32_t length, int32_t selector) {
  TmqPoiModuleState* s = S();
  if (!s->ready) return 0;
  s->district_count = 0;
  tmq_poi_SetField(&s->flags, kTmqPoiFlagDistrictModeShift, 0x1F, kTmqPoiModeDistricts);
  s->flags &= ~(0xFu << 24);
  if (point != nullptr)
    s->list2_reference = *point;
  else if (length < 1)
    return 0;
  TmqPoiMatcher m;
  if (tmq_poi_SelectMatcher(keyword, matcher, &m) == 0) return 0;
  if (tmq_poi_PrepareSearch(kTmqPoiModeDistricts, m.kind == 1, -1) != 0) return 0;
  const TmqPoiDistrictList* list = s->current_list != nullptr && s->current_list->count > 0 ? s->current_list : nullptr;
  int32_t wanted = level;
  if (district > 0) {
    // The code's own record: the list's entry (a class of the class tree),
    // else the district database's.
    TmqDistrictInfo own{};
    if (const TmqDistrictInfo* listed = tmq_poi_FindListEntry(list, district))
      tmq_district_copy_info(listed, &own);
    else if (tmq_dal_get_district(district, &own) != 0)
      return 0;
    if (own.child_count < 1) return 0;
    wanted = own.level + 1;
  }
  // The class codes of the POIs around the point or inside the corridor.
  int32_t codes[kMaxCodes];
  int32_t n = kMaxCodes;
  TmqMapPoint *shape = nullptr, *polygon = nullptr;
  int32_t shape_count = 0, polygon_count = 0;
  if (length < 1) {
    tmq_poi_ListClassesNearPoint(point->x, point->y, radius, &n, codes);
  } else {
    tmq_poi_BuildRouteCorridor(&shape, &shape_count, &polygon, &polygon_count, radius, length, selector);
    if (polygon == nullptr) {
      tmq_poi_Free(shape);
      return 0;
    }
    tmq_poi_ListClassesInPolygon(polygon_count, polygon, &n, codes);
  }
  n = std::clamp<int32_t>(n, 0, kMaxCodes);
  const int32_t cap = s->settings.district_capacity;
  // Whether a district or entry has POIs among the codes: its own code
  // leaves the code list; codes below it only count.
  auto found_in_codes = [&](const TmqDistrictInfo& d) {
    bool found = false;
    for (int32_t i = 0; i < n; ++i) {
      if (codes[i] == d.code) {
        codes[i--] = codes[--n];
        found = true;
        break;
      }
    }
    if (!found && d.child_count > 0) {
      for (int32_t i = 0; i < n && !found; ++i) found = ancestor_at(list, codes[i], d.level) == d.code;
    }
    return found;
  };
  auto take = [&](const TmqDistrictInfo& d) {
    if (found_in_codes(d) && s->district_count < cap) tmq_district_copy_info(&d, &s->districts[s->district_count++]);
  };
  if (list != nullptr) {
    // An entry below the district: its parent is the district, or one of its
    // duplicates (same code elsewhere in the list) has the district as parent.
    auto placed_below = [&](const TmqDistrictInfo& e) {
      return e.parent == district || tmq_poi_DuplicateBelow(list, e.code, district);
    };
    // In display order (group entries first, then the most used).
    for (int32_t p = 0; p < list->count && n > 0 && s->district_count < cap; ++p) {
      const int32_t j = list->order != nullptr ? list->order[p].index : p;
      const TmqDistrictInfo& e = list->entries[j];
      if (tmq_poi_IsDuplicate(e)) continue;
      const bool placed = district > 0 ? placed_below(e) : e.level == wanted;
      if (!placed || !tmq_poi_NameMatches(m, e.text)) continue;
      bool add = found_in_codes(e);
      if (static_cast<uint32_t>(e.score) & kTmqPoiEntryGroup) {
        // Entries the host handles: its hook decides, told whether POIs were found.
        const int32_t code = add ? -e.code : e.code;
        if (length < 1 && s->hooks.near_district != nullptr)
          add = s->hooks.near_district(point, code, radius, point) != 0;
        else if (length >= 1 && s->hooks.route_district != nullptr)
          add = s->hooks.route_district(polygon, polygon_count, code, j) != 0;
      }
      if (add) tmq_district_copy_info(&e, &s->districts[s->district_count++]);
    }
  } else {
    // The children of the district, or the districts of the wanted level.
    constexpr int32_t kAllDistricts = 3500;
    std::vector<TmqDistrictInfo> found(kAllDistricts);
    int32_t count = kAllDistricts;
    tmq_dal_find_districts(district > 0 ? district : kTmqDistrictAll, nullptr, 2, 0, &count, found.data());
    count = std::clamp<int32_t>(count, 0, kAllDistricts);
    for (int32_t i = 0; i < count && n > 0 && s->district_count < cap; ++i)
      if ((district > 0 || found[i].level == wanted) && tmq_poi_NameMatches(m, found[i].text)) take(found[i]);
  }
  tmq_poi_Free(shape);
  return s->district_count;
}
