// The district searches that fill the district results: districts by name,
// the children of a district, the level filter of the current list and what
// is handed out of them, and the expansion of a district into the codes below
// it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/core_block.h"
#include "core/engine_creation.h"
#include "dal/aux_db.h"
#include "poi/module/poi_module.h"
#include "poi/module/poi_module_internal.h"
#include "poi/search_engine.h"

namespace {

TmqPoiModuleState* S() { return tmq_poi_GetState(); }

constexpr int32_t kCandidates = 3500;
constexpr int32_t kExpandRecords = 400;
// Bits 24 to 27 of the state's flags, which begin_districts clears whenever a new district result
// list starts.
constexpr uint32_t kLetterBits = 0xFu << 24;
// Districts kept at the top level by the group filter.
constexpr int32_t kGroupProvinces[4] = {10000, 20000, 30000, 40000};

// The district database's name query of a matcher: UTF-16 text (mode 2) or
// upper-case letters as 8-bit text (mode 1).
struct NameQuery {
  const void* query = nullptr;
  int mode = 2;
};
// The returned pointer borrows the matcher's own buffers, so the matcher must stay alive and
// unmoved while the query is in use. An empty name leaves the query null, which means no name
// filter.
NameQuery query_of(const TmqPoiMatcher& m) {
  NameQuery q;
  if (m.text == nullptr || m.text[0] == 0) return q;
  if (m.kind == 1) {
    q.query = m.narrow;
    q.mode = 1;
  } else {
    q.query = m.text;
    q.mode = 2;
  }
  return q;
}

// Runs before the argument checks that may end a search early, so a rejected call leaves an empty
// list under the new mode rather than the previous results. The fetch functions compare this mode
// before they hand out a record.
void begin_districts(TmqPoiModuleState* s, int mode) {
  s->district_count = 0;
  tmq_poi_SetField(&s->flags, kTmqPoiFlagDistrictModeShift, 0x1F, static_cast<uint32_t>(mode));
  s->flags &= ~kLetterBits;
}

// An unresolved code comes back from the lookup as 0, so it never counts as lying below a positive
// ancestor.
bool below(int32_t code, int32_t ancestor, int16_t level) { return tmq_poi_DistrictAtLevel(code, level) == ancestor; }

// Sorts district records with the host's comparator (records are moved with
// their display text, never copied by value).
void sort_by_hook(TmqDistrictInfo* records, int32_t count, int (*compare)(const TmqDistrictInfo*, const TmqDistrictInfo*)) {
  if (count < 2) return;
  std::vector<int32_t> order(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
  // Only indices are sorted: records C, A, B give the order 1, 2, 0. The stable sort keeps records
  // that compare equal in the order they arrived.
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return compare(&records[a], &records[b]) < 0; });
  std::vector<TmqDistrictInfo> sorted(static_cast<size_t>(count));
  // The sorted records go through a second array because writing straight into the source could
  // overwrite a record that is still to be read.
  for (int32_t i = 0; i < count; ++i) tmq_district_copy_info(&records[order[static_cast<size_t>(i)]], &sorted[static_cast<size_t>(i)]);
  for (int32_t i = 0; i < count; ++i) tmq_district_copy_info(&sorted[static_cast<size_t>(i)], &records[i]);
}

}  // namespace

// Returns how many codes were written, at most `room`, or 0 when the district is unknown. A
// district with two or more children is replaced by the codes below it; with fewer, its own code
// comes first and any codes below follow.
int32_t tmq_poi_ExpandDistrict(int32_t code, int32_t* codes, int32_t room) {
  if (codes == nullptr || room <= 0) return 0;
  TmqDistrictInfo own{};
  if (tmq_dal_get_district(code, &own) != 0) return 0;
  int32_t n = 0;
  if (own.child_count < 2) codes[n++] = code;
  // The districts below it, level by level.
  constexpr int32_t kSubtree = 100;
  std::vector<TmqDistrictInfo> below_it(kCandidates);
  // Goes in as the room of the array and comes back as the number of records found.
  int32_t found = kCandidates;
  tmq_dal_find_districts(code, nullptr, 2, kSubtree, &found, below_it.data());
  for (int32_t i = 0; i < found && n < room; ++i)
    if (below_it[i].code != code) codes[n++] = below_it[i].code;
  return n;
}

// `district` is -1 for all districts, 0 for the top level, or a code to search below; anything
// under -1 gives an empty list. The results stay in the state's district array for the fetch
// functions, and the return value is their count.
int32_t tmq_poi_SearchDistricts(const char16_t* name, int32_t district, int matcher, int name_mode, int group_filter) {
  TmqPoiModuleState* s = S();
  if (!s->ready) return 0;
  const int mode = name_mode ? kTmqPoiModeDistrictName : kTmqPoiModeDistrictAll;
  begin_districts(s, mode);
  if (district < -1) return 0;
  TmqPoiMatcher m;
  if (tmq_poi_SelectMatcher(name, matcher, &m) == 0) return 0;
  if (tmq_poi_PrepareSearch(mode, m.kind == 1, district) != 0) return 0;
  const NameQuery q = query_of(m);
  const int32_t cap = s->settings.district_capacity;
  int32_t count = cap;
  if (q.query != nullptr) {
    if (district == -1) {
      tmq_dal_find_districts(kTmqDistrictAll, q.query, q.mode, 0, &count, s->districts);
    } else {
      // The name search covers the whole database and the district filter comes after it, so
      // matches land in a larger scratch array first. Searching straight into the result array
      // could fill it with matches from elsewhere and lose the wanted ones.
      std::vector<TmqDistrictInfo> found(kCandidates);
      int32_t n = kCandidates;
      tmq_dal_find_districts(kTmqDistrictAll, q.query, q.mode, 0, &n, found.data());
      TmqDistrictInfo anc{};
      // If the given district cannot be read, `have` is false and no match is kept.
      const bool have = district > 0 && tmq_dal_get_district(district, &anc) == 0;
      count = 0;
      for (int32_t i = 0; i < n && count < cap; ++i) {
        const bool keep = district == 0 ? found[i].parent <= 0 : have && below(found[i].code, district, anc.level);
        if (keep) tmq_district_copy_info(&found[i], &s->districts[count++]);
      }
    }
  } else {
    const int32_t key = district == 0 ? kTmqDistrictProvinces : district == -1 ? kTmqDistrictAll : district;
    tmq_dal_find_districts(key, nullptr, 2, 0, &count, s->districts);
    // Without a name, the all-districts mode drops the whole list when its first record is at
    // level 4 or deeper. Otherwise records deeper than level 2 lose their child count: a level 3
    // district with 12 children reports 0, a level 2 one keeps its 12.
    if (!name_mode) {
      if (count > 0 && s->districts[0].level >= 4) count = 0;
      for (int32_t i = 0; i < count; ++i)
        if (s->districts[i].level > 2) s->districts[i].child_count = 0;
    }
  }
  count = std::clamp<int32_t>(count, 0, cap);
  if (name_mode) {
    // A district with one child keeps its count only when that child is really there.
    for (int32_t i = 0; i < count; ++i) {
      if (s->districts[i].child_count != 1) continue;
      TmqDistrictInfo child;
      int32_t one = 1;
      tmq_dal_find_districts(s->districts[i].code, nullptr, 2, 0, &one, &child);
      if (one != 1) s->districts[i].child_count = 0;
    }
  }
  // Level 1 records survive only if their code is one of the four group codes; deeper levels all
  // stay. The list is packed in place, which works because `kept` never passes `i`. For codes
  // 50000 (level 1), a level 2 record and 10000, the last two move to places 0 and 1 and the count
  // becomes 2.
  if (group_filter) {
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
      const TmqDistrictInfo& d = s->districts[i];
      const bool top =
          std::find(std::begin(kGroupProvinces), std::end(kGroupProvinces), d.code) != std::end(kGroupProvinces);
      if (d.level == 1 && !top) continue;
      if (kept != i) tmq_district_copy_info(&s->districts[i], &s->districts[kept]);
      ++kept;
    }
    count = kept;
  }
  // Stored before sorting, since the sort call is given only the mode and the order, not the
  // count.
  s->district_count = count;
  tmq_poi_SortResults(mode, tmq_poi_GetSortOrder());
  return count;
}

int32_t tmq_poi_SearchDistrictsByName(const char16_t* name, int matcher, int32_t district) {
  // -2 stands for all districts with the group filter on. It has to be turned into -1 here,
  // because the search itself refuses values under -1.
  if (district == -2) return tmq_poi_SearchDistricts(name, -1, matcher, 1, 1);
  return tmq_poi_SearchDistricts(name, district, matcher, 1, 0);
}

int32_t tmq_poi_SearchDistrictsAll(const char16_t* name, int matcher, int32_t district) {
  return tmq_poi_SearchDistricts(name, district, matcher, 0, 0);
}

// Children come from the current list when it lists the parent as one, with names matched in
// memory; otherwise the database does both the lookup and the name match.
int32_t tmq_poi_ListChildDistricts(int32_t parent, const char16_t* name, int matcher) {
  TmqPoiModuleState* s = S();
  if (!s->ready) return 0;
  begin_districts(s, kTmqPoiModeDistricts);
  TmqPoiMatcher m;
  if (tmq_poi_SelectMatcher(name, matcher, &m) == 0) return 0;
  if (tmq_poi_PrepareSearch(kTmqPoiModeDistricts, m.kind == 1, -1) != 0) return 0;
  // Checked after the mode is set and prepared, so a parent of 0 or less still leaves an empty
  // child list in place.
  if (parent <= 0) return 0;
  const int32_t cap = s->settings.district_capacity;
  int32_t count = 0;
  const TmqPoiDistrictList* list = s->current_list;
  if (tmq_poi_ListedAsParent(list, parent)) {
    int32_t groups = 0;
    for (int32_t j = 0; j < list->count && count < cap; ++j) {
      const TmqDistrictInfo& e = list->entries[j];
      if (e.parent == parent && tmq_poi_NameMatches(m, e.text)) tmq_poi_AddOrdered(s->districts, &count, &groups, e);
    }
  } else {
    const NameQuery q = query_of(m);
    count = cap;
    tmq_dal_find_districts(parent, q.query, q.mode, 0, &count, s->districts);
    count = std::clamp<int32_t>(count, 0, cap);
    // A listed parent may ask for its children in the host's order.
    const TmqDistrictInfo* listed = tmq_poi_FindListEntry(list, parent);
    // The entry's `score` is read as a set of flag bits here, not as a ranking.
    if (listed != nullptr && (static_cast<uint32_t>(listed->score) & kTmqPoiEntryHostSorted) &&
        s->hooks.district_compare != nullptr)
      sort_by_hook(s->districts, count, s->hooks.district_compare);
  }
  // Runs for both sources. The hook may change the count through its pointer, so the count is
  // clamped again before it is published.
  if (s->hooks.after_children != nullptr) {
    s->hooks.after_children(kTmqPoiModeDistricts, parent, s->districts, &count, cap);
    count = std::clamp<int32_t>(count, 0, cap);
  }
  s->district_count = count;
  return count;
}

int tmq_poi_FetchDistrictResult(int32_t index, TmqDistrictInfo* out, int32_t* words) {
  TmqPoiModuleState* s = S();
  const int mode = tmq_poi_DistrictMode(s);
  if (mode != kTmqPoiModeDistrictAll && mode != kTmqPoiModeDistrictName) return kTmqPoiModFailed;
  if (out == nullptr || index < 0 || index >= s->district_count) return kTmqPoiModBeyond;
  int32_t at = index;
  if (tmq_poi_GetSortOrder() == 2 && mode == kTmqPoiModeDistrictAll) {
    if (tmq_poi_SortResults(mode, 2) != 0) return kTmqPoiModFailed;
    // In sort order 2 the records are not read by position: `score` at the display position names
    // the record to return. If record 0 has score 7, index 0 hands out record 7.
    at = s->districts[index].score;
    if (at < 0 || at >= s->district_count) return kTmqPoiModFailed;
  }
  tmq_district_copy_info(&s->districts[at], out);
  // `words` must have room for two values.
  if (mode == kTmqPoiModeDistrictName && words != nullptr) tmq_dal_get_district_pair(out->code, &words[0], &words[1]);
  return 0;
}

// Results go to one of two places. Level 0, and level 1 with a list present, fill the list's
// filtered view and leave the district results and their mode alone; other cases fill the state's
// district array. FetchListDistrict must be called with the matching `from_list`.
int32_t tmq_poi_FilterListDistricts(int32_t level, const char16_t* name, int matcher) {
  TmqPoiModuleState* s = S();
  if (!s->ready) return 0;
  TmqPoiMatcher m;
  if (tmq_poi_SelectMatcher(name, matcher, &m) == 0) return 0;
  TmqPoiDistrictList* list = s->current_list;
  const bool has = list != nullptr && list->count > 0;
  if (level == 0 || (level == 1 && has)) {
    if (!has) return 0;
    // Into the filtered view: the most-used section, or all the provinces.
    // A list without most-used marks offers all its entries at level 0.
    // A list without most-used marks offers all its entries at level 0, in
    // display order (the most used first).
    const bool all = level == 0 && list->most_used_count == 0;
    const int16_t* section = level == 0 ? list->most_used : list->provinces;
    const int32_t size = all ? list->count : level == 0 ? list->most_used_count : list->province_count;
    list->filtered_count = 0;
    list->filter_kind = static_cast<uint8_t>(level);
    for (int32_t k = 0; section != nullptr && list->filtered != nullptr && k < size; ++k) {
      const int32_t j = all ? list->order[k].index : section[k];
      if (j < 0 || j >= list->count || (all && tmq_poi_IsDuplicate(list->entries[j]))) continue;
      // The view holds indices into the list's entries, not copies, so it is only meaningful with
      // the list it was built from.
      if (tmq_poi_NameMatches(m, list->entries[j].text)) list->filtered[list->filtered_count++] = static_cast<int16_t>(j);
    }
    return list->filtered_count;
  }
  begin_districts(s, kTmqPoiModeDistricts);
  if (tmq_poi_PrepareSearch(kTmqPoiModeDistricts, m.kind == 1, -1) != 0) return 0;
  const int32_t cap = s->settings.district_capacity;
  int32_t count = 0;
  // The list answers only for levels it reaches: with a deepest level of 2, level 2 is served from
  // its entries and level 3 from the database.
  if (has && list->deepest_level >= level) {
    int32_t groups = 0;
    for (int32_t j = 0; j < list->count && count < cap; ++j) {
      const TmqDistrictInfo& e = list->entries[j];
      if (e.level == level && !tmq_poi_IsDuplicate(e) && tmq_poi_NameMatches(m, e.text))
        tmq_poi_AddOrdered(s->districts, &count, &groups, e);
    }
  } else {
    const NameQuery q = query_of(m);
    count = cap;
    tmq_dal_find_districts_by_name(level, q.query, q.mode, &count, s->districts);
    count = std::clamp<int32_t>(count, 0, cap);
  }
  s->district_count = count;
  return count;
}

// A nonzero `from_list` falls back to the district results when there is no list or it is empty,
// matching where a level 1 filter puts its results then.
int tmq_poi_FetchListDistrict(int32_t from_list, int32_t display_form, int32_t index, TmqDistrictInfo* out) {
  TmqPoiModuleState* s = S();
  TmqPoiDistrictList* list = s->current_list;
  if (from_list != 0 && list != nullptr && list->count > 0) {
    // The filtered view of the last level-0 or level-1 filter.
    if (out == nullptr || index < 0 || index >= list->filtered_count || list->filtered == nullptr)
      return kTmqPoiModNull;
    const int16_t j = list->filtered[index];
    if (j < 0 || j >= list->count) return kTmqPoiModNull;
    tmq_district_copy_info(&list->entries[j], out);
  } else {
    if (tmq_poi_DistrictMode(s) != kTmqPoiModeDistricts) return kTmqPoiModFailed;
    if (out == nullptr || index < 0) return kTmqPoiModNegative;
    if (index >= s->district_count) return kTmqPoiModBeyond;
    tmq_district_copy_info(&s->districts[index], out);
  }
  // Decoration is applied to the caller's copy after copying, so the display form does not alter
  // the stored record.
  tmq_poi_DecorateRecord(list, display_form, out);
  return 0;
}

int tmq_poi_GetListDistrictInfo(int32_t display_form, int32_t code, TmqDistrictInfo* out) {
  if (out == nullptr) return kTmqPoiModFailed;
  TmqPoiDistrictList* list = S()->current_list;
  // The list's entry takes precedence over the database record for the same code.
  if (const TmqDistrictInfo* e = tmq_poi_FindListEntry(list, code))
    tmq_district_copy_info(e, out);
  else if (tmq_dal_get_district(code, out) != 0)
    return kTmqPoiModFailed;
  tmq_poi_DecorateRecord(list, display_form, out);
  return 0;
}

// Unlike GetListDistrictInfo, this does not fall back to the database: a code outside the current
// list gives false and leaves `out` untouched.
bool tmq_poi_FindListRecord(int32_t code, TmqDistrictInfo* out) {
  if (out == nullptr) return false;
  TmqPoiDistrictList* list = S()->current_list;
  const TmqDistrictInfo* e = tmq_poi_FindListEntry(list, code);
  if (e == nullptr) return false;
  tmq_district_copy_info(e, out);
  tmq_poi_DecorateRecord(list, 0, out);
  return true;
}

int32_t tmq_poi_DistrictAtLevel(int32_t code, int32_t level) {
  // The database answers the code it found (or -1), not a status.
  int32_t at = -1;
  tmq_dal_get_district_at_level(code, level, &at);
  // Folds every unresolved answer into 0, so callers can test for a positive code.
  return at > 0 ? at : 0;
}

int tmq_poi_GetDistrictAtLevel(int32_t code, int32_t level, int32_t* out) {
  if (out == nullptr) return kTmqPoiModNull;
  *out = tmq_poi_DistrictAtLevel(code, level);
  return *out > 0 ? 0 : kTmqPoiModFailed;
}

// Either output may be null, but not both. A failed district read returns the database's status at
// once, before `words` is filled.
int tmq_poi_GetDistrictInfo(int32_t code, TmqDistrictInfo* out, int32_t* words) {
  if (out == nullptr && words == nullptr) return kTmqPoiModNull;
  if (out != nullptr) {
    if (int rc = tmq_dal_get_district(code, out)) return rc;
  }
  if (words != nullptr) return tmq_dal_get_district_pair(code, &words[0], &words[1]);
  return 0;
}
