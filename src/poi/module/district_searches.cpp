// District lists handed in by the host and the district searches that fill
// the district results: districts by name, the children of a district, and
// the expansion of a district into the codes below it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/core_block.h"
#include "core/engine_creation.h"
#include "dal/aux_db/district_db.h"
#include "poi/module/poi_module.h"
#include "poi/module/poi_module_internal.h"
#include "poi/search_engine.h"

namespace {

TmqPoiModuleState* S() { return tmq_poi_GetState(); }

constexpr int32_t kCandidates = 3500;
constexpr int32_t kExpandRecords = 400;
constexpr uint32_t kGroupEntry = 1u << 17;
constexpr uint32_t kLetterBits = 0xFu << 24;
// Districts kept at the top level by the group filter.
constexpr int32_t kGroupProvinces[4] = {10000, 20000, 30000, 40000};

// The district database's name query of a matcher: UTF-16 text (mode 2) or
// upper-case letters as 8-bit text (mode 1).
struct NameQuery {
  const void* query = nullptr;
  int mode = 2;
};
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

void begin_districts(TmqPoiModuleState* s, int mode) {
  s->district_count = 0;
  tmq_poi_SetField(&s->flags, kTmqPoiFlagDistrictModeShift, 0x1F, static_cast<uint32_t>(mode));
  s->flags &= ~kLetterBits;
}

bool below(int32_t code, int32_t ancestor, int16_t level) {
  int32_t at = 0;
  return tmq_dal_get_district_at_level(code, level, &at) == 0 && at == ancestor;
}

}  // namespace

int tmq_poi_AddDistrictList(TmqDistrictInfo* entries, int32_t count, const void* tag) {
  TmqPoiModuleState* s = S();
  const TmqCore* core = tmq_hc_GetCore();
  if (entries == nullptr || count <= 0 || count > 0x7FFF || s->ready ||
      (core != nullptr && (core->flags & TMQ_CORE_STARTED)))
    return kTmqPoiModRefused;
  for (int i = 1; i < 4; ++i) {
    TmqPoiDistrictList& l = s->lists[i];
    if (l.count > 0) continue;
    l = TmqPoiDistrictList{};
    l.tag = tag;
    l.entries = entries;
    l.count = count;
    for (int32_t j = 0; j < count; ++j) {
      l.deepest_level = std::max(l.deepest_level, entries[j].level);
      const uint32_t flags = static_cast<uint32_t>(entries[j].score);
      if (entries[j].level == 1) ++l.province_count;
      if (flags & kGroupEntry) ++l.group_count;
      if (flags & kTmqPoiEntryMostUsed) ++l.most_used_count;
      entries[j].score = static_cast<int32_t>(flags & ~kTmqPoiEntryDuplicate);
    }
    if (s->current_list == nullptr || s->current_list->count == 0) s->current_list = &l;
    return 0;
  }
  return kTmqPoiModBeyond;
}

void tmq_poi_PrepareDistrictList(TmqPoiDistrictList* list) {
  tmq_poi_FreeDistrictList(list);
  if (list->entries == nullptr || list->count <= 0) return;
  const int32_t n = list->count;
  // The sections: most-used, provinces and the filtered view (the larger of the two).
  const int32_t used_room = std::max(list->most_used_count, 0);
  // A list without most-used marks offers all its entries at level 0.
  const int32_t view_room = std::max<int32_t>(used_room > 0 ? used_room : n, list->province_count);
  const size_t bytes = sizeof(int16_t) * static_cast<size_t>(used_room + list->province_count + view_room + 1);
  auto* block = static_cast<int16_t*>(tmq_hc_Alloc(bytes));
  if (block == nullptr) {
    list->most_used_count = 0;
    return;
  }
  std::memset(block, 0, bytes);
  list->block = block;
  list->most_used = block;
  list->provinces = block + used_room;
  list->filtered = list->provinces + list->province_count;
  list->filtered_count = 0;
  std::fill(list->most_used, list->most_used + used_room, int16_t{-1});
  int32_t provinces = 0;
  for (int32_t j = 0; j < n; ++j) {
    TmqDistrictInfo& e = list->entries[j];
    const uint32_t flags = static_cast<uint32_t>(e.score);
    if (flags & kTmqPoiEntryMostUsed) {
      // Its fixed slot (a byte offset in the section); a taken or outside
      // slot gives the first free one.
      int32_t slot = static_cast<int32_t>((flags >> kTmqPoiEntrySlotShift & kTmqPoiEntrySlotMask) / 2);
      if (slot >= used_room || list->most_used[slot] >= 0) {
        slot = 0;
        while (slot < used_room && list->most_used[slot] >= 0) ++slot;
      }
      if (slot < used_room) list->most_used[slot] = static_cast<int16_t>(j);
    }
    if (e.level == 1 && provinces < list->province_count) list->provinces[provinces++] = static_cast<int16_t>(j);
    if (e.child_count != 0) continue;
    if (e.level == list->deepest_level) {
      // An entry of the deepest level without a child count takes the database's.
      TmqDistrictInfo info{};
      if (tmq_dal_get_district(e.code, &info) == 0) e.child_count = info.child_count;
    } else {
      // An upper entry without a child count gets the number of its listed children.
      int32_t children = 0;
      for (int32_t k = 0; k < n; ++k) children += list->entries[k].parent == e.code && k != j ? 1 : 0;
      e.child_count = static_cast<int16_t>(std::min<int32_t>(children, 0x7FFF));
    }
  }
  // Entries with the same code: the first one stays, the others are duplicates.
  std::vector<int32_t> by_code(static_cast<size_t>(n));
  for (int32_t j = 0; j < n; ++j) by_code[static_cast<size_t>(j)] = j;
  std::stable_sort(by_code.begin(), by_code.end(),
                   [list](int32_t a, int32_t b) { return list->entries[a].code < list->entries[b].code; });
  for (size_t k = 1; k < by_code.size(); ++k) {
    const TmqDistrictInfo& first = list->entries[by_code[k - 1]];
    TmqDistrictInfo& later = list->entries[by_code[k]];
    if (later.code == first.code) later.score = static_cast<int32_t>(static_cast<uint32_t>(later.score) | kTmqPoiEntryDuplicate);
  }
  // Most-used slots that name a duplicate leave the section.
  int32_t kept = 0;
  for (int32_t k = 0; k < used_room; ++k) {
    const int16_t j = list->most_used[k];
    if (j < 0 || (static_cast<uint32_t>(list->entries[j].score) & kTmqPoiEntryDuplicate)) continue;
    list->most_used[kept++] = j;
  }
  list->most_used_count = kept;
}

void tmq_poi_FreeDistrictList(TmqPoiDistrictList* list) {
  if (list->block != nullptr) tmq_hc_Free(list->block);
  list->block = nullptr;
  list->most_used = list->provinces = list->filtered = nullptr;
  list->filtered_count = 0;
}

void tmq_poi_FreeDistrictLists() {
  for (TmqPoiDistrictList& l : S()->lists) tmq_poi_FreeDistrictList(&l);
}

const TmqDistrictInfo* tmq_poi_FindListEntry(const TmqPoiDistrictList* list, int32_t code) {
  if (list == nullptr) return nullptr;
  for (int32_t j = 0; j < list->count; ++j) {
    const TmqDistrictInfo& e = list->entries[j];
    if (e.code == code && !(static_cast<uint32_t>(e.score) & kTmqPoiEntryDuplicate)) return &e;
  }
  return nullptr;
}

bool tmq_poi_IsDuplicate(const TmqDistrictInfo& e) {
  return (static_cast<uint32_t>(e.score) & kTmqPoiEntryDuplicate) != 0;
}

void tmq_poi_AddOrdered(TmqDistrictInfo* out, int32_t* count, int32_t* groups, const TmqDistrictInfo& e) {
  if (static_cast<uint32_t>(e.score) & kGroupEntry) {
    // Group entries come first, in their own order.
    for (int32_t k = *count; k > *groups; --k) tmq_district_copy_info(&out[k - 1], &out[k]);
    tmq_district_copy_info(&e, &out[(*groups)++]);
  } else {
    tmq_district_copy_info(&e, &out[*count]);
  }
  ++*count;
}

int tmq_poi_SelectDistrictList(int32_t index) {
  TmqPoiModuleState* s = S();
  if (index < 0 || index > 3) return kTmqPoiModNull;
  if (index > 0 && s->lists[index].count <= 0) return kTmqPoiModBeyond;
  s->current_list = &s->lists[index];
  return 0;
}

int32_t tmq_poi_ExpandDistrict(int32_t code, int32_t* codes, int32_t room) {
  if (codes == nullptr || room <= 0) return 0;
  TmqDistrictInfo own{};
  if (tmq_dal_get_district(code, &own) != 0) return 0;
  int32_t n = 0;
  if (own.child_count < 2) codes[n++] = code;
  // The districts below it, level by level.
  constexpr int32_t kSubtree = 100;
  std::vector<TmqDistrictInfo> below_it(kCandidates);
  int32_t found = kCandidates;
  tmq_dal_find_districts(code, nullptr, 2, kSubtree, &found, below_it.data());
  for (int32_t i = 0; i < found && n < room; ++i)
    if (below_it[i].code != code) codes[n++] = below_it[i].code;
  return n;
}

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
      std::vector<TmqDistrictInfo> found(kCandidates);
      int32_t n = kCandidates;
      tmq_dal_find_districts(kTmqDistrictAll, q.query, q.mode, 0, &n, found.data());
      TmqDistrictInfo anc{};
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
  s->district_count = count;
  tmq_poi_SortResults(mode, tmq_poi_GetSortOrder());
  return count;
}

int32_t tmq_poi_SearchDistrictsByName(const char16_t* name, int matcher, int32_t district) {
  if (district == -2) return tmq_poi_SearchDistricts(name, -1, matcher, 1, 1);
  return tmq_poi_SearchDistricts(name, district, matcher, 1, 0);
}

int32_t tmq_poi_SearchDistrictsAll(const char16_t* name, int matcher, int32_t district) {
  return tmq_poi_SearchDistricts(name, district, matcher, 0, 0);
}

int32_t tmq_poi_ListChildDistricts(int32_t parent, const char16_t* name, int matcher) {
  TmqPoiModuleState* s = S();
  if (!s->ready) return 0;
  begin_districts(s, kTmqPoiModeDistricts);
  TmqPoiMatcher m;
  if (tmq_poi_SelectMatcher(name, matcher, &m) == 0) return 0;
  if (tmq_poi_PrepareSearch(kTmqPoiModeDistricts, m.kind == 1, -1) != 0) return 0;
  if (parent <= 0) return 0;
  const int32_t cap = s->settings.district_capacity;
  int32_t count = 0;
  const TmqPoiDistrictList* list = s->current_list;
  bool listed = false;
  if (list != nullptr && list->count > 0) {
    for (int32_t j = 0; j < list->count && !listed; ++j) listed = list->entries[j].parent == parent;
  }
  if (listed) {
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
  }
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
    at = s->districts[index].score;
    if (at < 0 || at >= s->district_count) return kTmqPoiModFailed;
  }
  tmq_district_copy_info(&s->districts[at], out);
  if (mode == kTmqPoiModeDistrictName && words != nullptr) tmq_dal_get_district_pair(out->code, &words[0], &words[1]);
  return 0;
}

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
    const bool all = level == 0 && list->most_used_count == 0;
    const int16_t* section = level == 0 ? list->most_used : list->provinces;
    const int32_t size = all ? list->count : level == 0 ? list->most_used_count : list->province_count;
    list->filtered_count = 0;
    list->filter_kind = static_cast<uint8_t>(level);
    for (int32_t k = 0; section != nullptr && list->filtered != nullptr && k < size; ++k) {
      const int32_t j = all ? k : section[k];
      if (j < 0 || j >= list->count || (all && tmq_poi_IsDuplicate(list->entries[j]))) continue;
      if (tmq_poi_NameMatches(m, list->entries[j].text)) list->filtered[list->filtered_count++] = static_cast<int16_t>(j);
    }
    return list->filtered_count;
  }
  begin_districts(s, kTmqPoiModeDistricts);
  if (tmq_poi_PrepareSearch(kTmqPoiModeDistricts, m.kind == 1, -1) != 0) return 0;
  const int32_t cap = s->settings.district_capacity;
  int32_t count = 0;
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

int tmq_poi_FetchListDistrict(int32_t from_list, int32_t, int32_t index, TmqDistrictInfo* out) {
  TmqPoiModuleState* s = S();
  const TmqPoiDistrictList* list = s->current_list;
  if (from_list != 0 && list != nullptr && list->count > 0) {
    // The filtered view of the last level-0 or level-1 filter.
    if (out == nullptr || index < 0 || index >= list->filtered_count || list->filtered == nullptr)
      return kTmqPoiModNull;
    const int16_t j = list->filtered[index];
    if (j < 0 || j >= list->count) return kTmqPoiModNull;
    tmq_district_copy_info(&list->entries[j], out);
    return 0;
  }
  if (tmq_poi_DistrictMode(s) != kTmqPoiModeDistricts) return kTmqPoiModFailed;
  if (out == nullptr || index < 0) return kTmqPoiModNegative;
  if (index >= s->district_count) return kTmqPoiModBeyond;
  tmq_district_copy_info(&s->districts[index], out);
  return 0;
}

int tmq_poi_GetListDistrictInfo(int32_t, int32_t code, TmqDistrictInfo* out) {
  if (out == nullptr) return kTmqPoiModFailed;
  const TmqPoiModuleState* s = S();
  const TmqPoiDistrictList* list = s->current_list;
  if (list != nullptr && list->count > 0) {
    if (const TmqDistrictInfo* e = tmq_poi_FindListEntry(list, code)) {
      tmq_district_copy_info(e, out);
      return 0;
    }
  }
  return tmq_dal_get_district(code, out) == 0 ? 0 : kTmqPoiModFailed;
}

int tmq_poi_GetDistrictAtLevel(int32_t code, int32_t level, int32_t* out) {
  if (out == nullptr) return kTmqPoiModNull;
  *out = 0;
  return tmq_dal_get_district_at_level(code, level, out);
}

int tmq_poi_GetDistrictInfo(int32_t code, TmqDistrictInfo* out, int32_t* words) {
  if (out == nullptr && words == nullptr) return kTmqPoiModNull;
  if (out != nullptr) {
    if (int rc = tmq_dal_get_district(code, out)) return rc;
  }
  if (words != nullptr) return tmq_dal_get_district_pair(code, &words[0], &words[1]);
  return 0;
}
