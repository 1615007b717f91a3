// The HMI's POI search hooks over the category data of poi_categories.h.
//
// The add-on POI file searches (addon_name_file.h) and the result details
// are reached through the services record.
#include "hmi/poi_addon/poi_search_hooks.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/shell.h"
#include "dal/aux_db.h"
#include "hmi/poi_addon/poi_categories.h"
#include "poi/module.h"
#include "ui/shared.h"

namespace {

constexpr int kPluginNameHook = 68;
constexpr int32_t kNameUnits = 32;  // with the terminator
constexpr int32_t kMaxNameUnits = kNameUnits - 1;
constexpr int32_t kFullNameLimit = 4096;
constexpr int32_t kRangePrefix = 20170000;  // cleaned even without a code pair
constexpr int kPatternNone = 0, kPatternLetters = 1, kPatternText = 2;

struct Search {
  bool active = false;
  void (*saved)(int32_t*, int32_t*, int32_t) = nullptr;
  int32_t type = 0, category = 0;
};
struct NearCache {
  bool valid = false;
  TmqMapPoint point{};
  int32_t count = 0;
};
Search g_search;
NearCache g_near;

int plugin_name_hook(TmqPoiResult* r) {
  using Hook = int (*)(TmqPoiResult*);
  auto hook = reinterpret_cast<Hook>(tmq_hmi_Hook(kPluginNameHook));
  return hook != nullptr ? hook(r) : 1;
}

TmqPoiHookServices default_services() {
  TmqPoiHookServices s{};
  s.topPage = shared_ui::TopName;
  s.pluginNameHook = plugin_name_hook;
  return s;
}
TmqPoiHookServices g_services = default_services();

int32_t length_of(const char16_t* text, int32_t limit) {
  int32_t n = 0;
  while (text != nullptr && n < limit && text[n] != 0) ++n;
  return n;
}
int32_t last_of(const char16_t* text, int32_t length, char16_t c) {
  for (int32_t k = length - 1; k >= 0; --k)
    if (text[k] == c) return k;
  return -1;
}
// The text after the last '[' of source (length units), cut at its last ']',
// into the result's name; false without a '['.
bool take_bracketed(const char16_t* source, int32_t length, char16_t* name) {
  const int32_t open = last_of(source, length, u'[');
  if (open < 0) return false;
  char16_t part[kNameUnits] = {};
  int32_t n = 0;
  for (int32_t k = open + 1; k < length && n < kMaxNameUnits; ++k) part[n++] = source[k];
  const int32_t close = last_of(part, n, u']');
  if (close >= 0) n = close;
  std::fill(name, name + kNameUnits, u'\0');
  std::copy(part, part + n, name);
  return true;
}

bool side_child(const TmqCategoryEntry& e, int32_t type) {
  return e.parent == g_search.category && (type < 0 || e.value == type);
}

// The pattern of the module's two search texts: letters, else text, else none.
const char16_t* pattern_of(const char16_t* letters, const char16_t* text, int* kind, int textKind) {
  if (letters != nullptr && letters[0] != 0) {
    *kind = kPatternLetters;
    return letters;
  }
  if (text != nullptr && text[0] != 0) {
    *kind = textKind;
    return text;
  }
  *kind = kPatternNone;
  return nullptr;
}

int32_t add_on_code() { return tmq_hmi_PoiAddOnConfig().code; }
int32_t add_on_mode() { return tmq_hmi_PoiAddOnConfig().mode; }

// ---- the hook table's forms ----
void post_hook(int mode, TmqPoiResult* result, const TmqPoiHooks*) { tmq_hmi_OnPoiResult(mode, result); }
int compare_hook(const TmqDistrictInfo* a, const TmqDistrictInfo* b) {
  return a != nullptr && b != nullptr ? tmq_hmi_CompareByCsOrder(a->code, b->code) : 0;
}
void edit_codes_hook(int32_t* codes, int32_t* count, int32_t limit) { tmq_hmi_ExpandCategoryList(codes, count, limit); }
int32_t host_search_hook(const char16_t* letters, const char16_t* text, int32_t district, const int32_t* codes,
                         int32_t codeCount, TmqPoiResult* results, int32_t capacity) {
  return tmq_hmi_AddOnNameSearch(letters, text, district, codes, codeCount, results, capacity);
}
int near_hook(const TmqMapPoint* point, int32_t code, int32_t radius, const TmqMapPoint*) {
  return tmq_hmi_AddOnCountNear(point, code, radius);
}
int area_hook(const TmqMapPoint* polygon, int32_t count, int32_t code, int32_t) {
  return tmq_hmi_AddOnCountInArea(polygon, count, code);
}
// The keyword is letters for matcher 1, else text.
void after_near_hook(const char16_t* keyword, int matcher, const int32_t* codes, int32_t codeCount,
                     const TmqMapPoint* point, int32_t radius, TmqPoiResult* results, int32_t* count,
                     int32_t capacity) {
  if (codeCount <= 0) return;
  tmq_hmi_AddOnSearchNear(matcher == 1 ? keyword : nullptr, matcher == 1 ? nullptr : keyword, codes, capacity, point,
                          radius, results, count);
}
void after_route_hook(const char16_t* keyword, int matcher, const int32_t* codes, int32_t codeCount,
                      const TmqMapPoint* corridor, int32_t points, TmqPoiResult* results, int32_t* count,
                      int32_t capacity) {
  if (codeCount <= 0) return;
  tmq_hmi_AddOnSearchInArea(matcher == 1 ? keyword : nullptr, matcher == 1 ? nullptr : keyword, codes, capacity,
                            corridor, points, results, count);
}

}  // namespace

TmqPoiHookServices& tmq_hmi_PoiHookServices() { return g_services; }
void tmq_hmi_ResetPoiSearchHooks() {
  g_services = default_services();
  g_search = Search{};
  g_near = NearCache{};
}

void tmq_hmi_InstallPoiSearchHooks() {
  TmqPoiHooks h{};
  tmq_poi_GetHooks(&h);
  const int32_t mode = add_on_mode();
  h.post = post_hook;
  h.district_compare = compare_hook;
  if (mode / 10 == 1) {
    h.host_search = host_search_hook;
    h.after_near = after_near_hook;
    h.after_route = after_route_hook;
  }
  if (mode != 0) {
    h.near_district = near_hook;
    h.route_district = area_hook;
  }
  tmq_poi_SetHooks(&h);
}

void tmq_hmi_BeginCategorySearch(int32_t type, int32_t category) {
  g_search.type = type;
  g_search.category = category;
  g_search.active = true;
  TmqPoiHooks h{};
  tmq_poi_GetHooks(&h);
  g_search.saved = h.edit_codes;
  h.edit_codes = edit_codes_hook;
  tmq_poi_SetHooks(&h);
}

int tmq_hmi_EndCategorySearch() {
  if (!g_search.active) return 0;
  g_search.active = false;
  TmqPoiHooks h{};
  tmq_poi_GetHooks(&h);
  h.edit_codes = g_search.saved;
  tmq_poi_SetHooks(&h);
  return 0;
}

int tmq_hmi_AddMappedCategory(int32_t* codes, int32_t* count, int32_t maximum) {
  if (codes == nullptr || count == nullptr) return 0;
  for (const TmqCsEntry& p : tmq_hmi_CsEntries()) {
    if (p.code != g_search.category || p.second == 0) continue;
    int32_t n = std::max(*count, 0);
    // Both codes, as far as the list has room.
    for (int32_t code : {g_search.category, p.second})
      if (n < maximum) codes[n++] = code;
    *count = n;
    return 1;
  }
  return 0;
}

const TmqCategoryEntry* tmq_hmi_NextSpecialCategory(int32_t type, int32_t start, int32_t* index) {
  const std::vector<TmqCategoryEntry>& list = tmq_hmi_SideCategoryList();
  for (int32_t i = std::max(start, 0); i < static_cast<int32_t>(list.size()); ++i)
    if (side_child(list[static_cast<size_t>(i)], type)) {
      if (index != nullptr) *index = i;
      return &list[static_cast<size_t>(i)];
    }
  return nullptr;
}

int32_t tmq_hmi_ExpandCategoryList(int32_t* codes, int32_t* count, int32_t maximum) {
  if (codes == nullptr || count == nullptr) return 0;
  if (*count >= maximum) return *count;
  const int32_t category = g_search.category;
  if (*count <= 0 || codes[0] != category) {
    const int32_t n = std::max(*count, 0);
    std::memmove(codes + 1, codes, static_cast<size_t>(n) * sizeof(int32_t));
    codes[0] = category;
    *count = n + 1;
  }
  if (tmq_hmi_AddMappedCategory(codes, count, maximum) != 0) return *count;
  if (g_search.saved != nullptr) {
    g_search.saved(codes, count, maximum);
    return *count;
  }
  if (tmq_hmi_NextSpecialCategory(-1, 0, nullptr) == nullptr || *count >= maximum) return *count;
  if (*count <= 0) {
    codes[0] = category;
    *count = 1;
  }
  int32_t i = 0;
  while (*count < maximum) {
    const TmqCategoryEntry* e = tmq_hmi_NextSpecialCategory(g_search.type, i, &i);
    if (e == nullptr) break;
    codes[(*count)++] = e->code;
    ++i;
  }
  return *count;
}

void tmq_hmi_CleanPoiName(TmqPoiResult* r) {
  if (r == nullptr) return;
  if (g_services.pluginNameHook != nullptr && g_services.pluginNameHook(r) == 0) return;
  if (tmq_hmi_SortedCsCodes().empty()) return;
  const int32_t code = static_cast<int32_t>(r->class_code);
  if (!tmq_hmi_InSortedCsCodes(code) && code / 10000 * 10000 != kRangePrefix) return;
  const char* page = g_services.topPage != nullptr ? g_services.topPage() : "";
  if (page == nullptr) return;
  char16_t* name = r->name;
  const int32_t length = length_of(name, kNameUnits);
  if (std::strcmp(page, "B4") == 0 || std::strcmp(page, "S1") == 0) {
    const int32_t open = last_of(name, length, u'[');
    if (open < 0) return;
    const int32_t close = last_of(name, length, u']');
    if (close < open) {  // no ']' after it: the name ends at '['
      std::fill(name + open, name + kNameUnits, u'\0');
      return;
    }
    const int32_t rest = length - (close + 1);
    std::memmove(name + open, name + close + 1, static_cast<size_t>(rest) * sizeof(char16_t));
    std::fill(name + open + rest, name + kNameUnits, u'\0');
    return;
  }
  if (std::strcmp(page, "S3") == 0 || std::strcmp(page, "S41") == 0) {
    if (length < kMaxNameUnits) {
      take_bracketed(name, length, name);
      return;
    }
    // The stored name may be cut: the bracketed part of the full name.
    if (g_services.fullName == nullptr) return;
    std::vector<char16_t> full(kFullNameLimit + 1, u'\0');
    const int32_t n = g_services.fullName(r, full.data(), kFullNameLimit);
    if (n < 1 || n > kFullNameLimit) return;
    take_bracketed(full.data(), length_of(full.data(), n), name);
  }
}

int tmq_hmi_AppendPoiDetailText(TmqPoiResult* r) {
  if (r == nullptr || g_services.marked == nullptr || !g_services.marked(r) || g_services.supplement == nullptr)
    return 0;
  char16_t text[kNameUnits * 4] = {};
  const int32_t room = static_cast<int32_t>(std::size(text)) - 1;
  const int32_t n = length_of(text, std::clamp(g_services.supplement(r, text, room), 0, room));
  if (n <= 0) return 0;
  // The name stays whole; the supplement gives way, closed by ")" always.
  int32_t at = length_of(r->name, kNameUnits);
  const int32_t fits = kMaxNameUnits - at - 2;
  if (fits < 1) return 0;
  r->name[at++] = u'(';
  for (int32_t k = 0; k < n && k < fits; ++k) r->name[at++] = text[k];
  r->name[at++] = u')';
  r->name[at] = 0;
  return 0;
}

int tmq_hmi_OnPoiResult(int kind, TmqPoiResult* result) {
  if (std::find(std::begin(kPoiCleanKinds), std::end(kPoiCleanKinds), kind) != std::end(kPoiCleanKinds)) {
    tmq_hmi_CleanPoiName(result);
    tmq_hmi_AppendPoiDetailText(result);
  }
  return 0;
}

int32_t tmq_hmi_CompareByCsOrder(int32_t a, int32_t b) {
  const int32_t ia = tmq_hmi_FindCsEntry(a), ib = tmq_hmi_FindCsEntry(b);
  const int64_t d = int64_t{ia < 0 ? INT32_MAX : ia} - int64_t{ib < 0 ? INT32_MAX : ib};
  return static_cast<int32_t>(std::clamp<int64_t>(d, -INT32_MAX, INT32_MAX));
}

int32_t tmq_hmi_AddOnNameSearch(const char16_t* letters, const char16_t* text, int32_t district,
                                const int32_t* codes, int32_t limit, TmqPoiResult* results, int32_t wanted) {
  if (add_on_mode() / 10 != 1 || limit == 0 || codes == nullptr || *codes != add_on_code()) return -1;
  int kind = kPatternNone;
  const char16_t* pattern = pattern_of(letters, text, &kind, kPatternNone);
  if (g_services.extSearchByName == nullptr || results == nullptr || wanted <= 0) return 0;
  const int32_t found = g_services.extSearchByName(pattern, kind, district, limit, results, wanted);
  const int32_t n = std::clamp(found, 0, wanted);
  for (int32_t i = 0; i < n; ++i) {
    results[i].handle = i;
    tmq_hmi_CleanPoiName(&results[i]);
  }
  return n;
}

int32_t tmq_hmi_AddOnCountNear(const TmqMapPoint* point, int32_t code, int32_t radius) {
  const bool negative = code < 0;
  if (negative) code = code == INT32_MIN ? INT32_MAX : -code;
  const int32_t mode = add_on_mode(), a = add_on_code();
  if (mode == 0 || code != a || point == nullptr) return 0;
  if (g_near.valid && g_near.point.x == point->x && g_near.point.y == point->y) return g_near.count;
  g_near = NearCache{};
  g_near.valid = true;
  g_near.point = *point;
  int32_t answer = 0;
  if (mode / 10 >= 1) {
    const int32_t found =
        g_services.extSearchNear != nullptr ? g_services.extSearchNear(nullptr, kPatternNone, point, radius, nullptr, 0)
                                            : 0;
    g_near.count = found;
    return found != 0 ? 1 : 0;
  }
  if (a % 10 == 0)
    answer = negative ? 1 : 0;
  else
    answer = g_services.countNear != nullptr && g_services.countNear(a, a + 1, point, radius) > 0 ? 1 : 0;
  // The answer is what a second ask for the same point gets.
  g_near.count = answer;
  return answer;
}

int32_t tmq_hmi_AddOnCountInArea(const TmqMapPoint* area, int32_t points, int32_t code) {
  const bool negative = code < 0;
  if (negative) code = code == INT32_MIN ? INT32_MAX : -code;
  const int32_t mode = add_on_mode(), a = add_on_code();
  if (mode == 0 || code != a) return 0;
  if (mode / 10 >= 1)
    return g_services.extSearchInArea != nullptr &&
                   g_services.extSearchInArea(nullptr, kPatternNone, area, points, nullptr, 0) != 0
               ? 1
               : 0;
  if (a % 10 == 0) return negative ? 1 : 0;
  return g_services.countInArea != nullptr && g_services.countInArea(a, a + 1, area, points) > 0 ? 1 : 0;
}

int32_t tmq_hmi_AddOnSearchNear(const char16_t* letters, const char16_t* text, const int32_t* code,
                                int32_t capacity, const TmqMapPoint* point, int32_t radius, TmqPoiResult* results,
                                int32_t* count) {
  if (add_on_mode() / 10 != 1 || capacity == 0 || code == nullptr || *code != add_on_code()) return 0;
  int kind = kPatternNone;
  const char16_t* pattern = pattern_of(letters, text, &kind, kPatternText);
  if (g_services.extSearchNear == nullptr) return 0;
  const int32_t found = g_services.extSearchNear(pattern, kind, point, radius, results, capacity);
  if (count != nullptr) *count = std::clamp(found, 0, std::max(capacity, 0));
  return 0;
}

int32_t tmq_hmi_AddOnSearchInArea(const char16_t* letters, const char16_t* text, const int32_t* code,
                                  int32_t capacity, const TmqMapPoint* area, int32_t points, TmqPoiResult* results,
                                  int32_t* count) {
  if (add_on_mode() / 10 != 1 || capacity == 0 || code == nullptr || *code != add_on_code()) return 0;
  int kind = kPatternNone;
  const char16_t* pattern = pattern_of(letters, text, &kind, kPatternText);
  if (g_services.extSearchInArea == nullptr) return 0;
  const int32_t found = g_services.extSearchInArea(pattern, kind, area, points, results, capacity);
  if (count != nullptr) *count = std::clamp(found, 0, std::max(capacity, 0));
  return 0;
}
