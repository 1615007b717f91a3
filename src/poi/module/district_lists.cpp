// The district lists handed in by the host: installing and preparing a list
// (its display order, code and parent tables, the chain of duplicates and its
// sections), the lookups in it, the use counting that reorders it, and the
// decoration of the records handed out from it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/core_block.h"
#include "core/engine_creation.h"
#include "dal/aux_db.h"
#include "poi/module/poi_module.h"
#include "poi/module/poi_module_internal.h"
#include "util/byte_io.h"
#include "util/sort.h"

namespace {

TmqPoiModuleState* S() { return tmq_poi_GetState(); }

uint32_t flags_of(const TmqDistrictInfo& e) { return static_cast<uint32_t>(e.score); }
bool is_group(const TmqDistrictInfo& e) { return (flags_of(e) & kTmqPoiEntryGroup) != 0; }

int cmp_key_entry(const void* pa, const void* pb) {
  const auto* a = static_cast<const TmqPoiListKey*>(pa);
  const auto* b = static_cast<const TmqPoiListKey*>(pb);
  if (a->key != b->key) return a->key < b->key ? -1 : 1;
  return a->index < b->index ? -1 : a->index > b->index ? 1 : 0;
}

// The default display order: group entries first, each part in entry order,
// no uses.
void default_order(TmqPoiDistrictList* list) {
  int32_t at = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (int32_t j = 0; j < list->count; ++j)
      if (is_group(list->entries[j]) == (pass == 0)) list->order[at++] = TmqPoiOrderPair{static_cast<int16_t>(j), 0};
}

int32_t slot_of(const TmqPoiDistrictList* list, int16_t j, int32_t from = 0) {
  for (int32_t k = from; k < list->most_used_count; ++k)
    if (list->most_used[k] == j) return k;
  return -1;
}

// The most-used section from the entries' fixed slots. A taken or outside
// slot gives the first free one; a slot naming a duplicate names the entry it
// duplicates instead, or leaves the section when that one has a slot already.
void fill_most_used(TmqPoiDistrictList* list) {
  const int32_t room = list->most_used_room;
  std::fill(list->most_used, list->most_used + room, int16_t{-1});
  for (int32_t j = 0; j < list->count; ++j) {
    const uint32_t flags = flags_of(list->entries[j]);
    if (!(flags & kTmqPoiEntryMostUsed)) continue;
    int32_t slot = static_cast<int32_t>((flags >> kTmqPoiEntrySlotShift & kTmqPoiEntrySlotMask) / 2);
    if (slot >= room || list->most_used[slot] >= 0) {
      slot = 0;
      while (slot < room && list->most_used[slot] >= 0) ++slot;
    }
    if (slot < room) list->most_used[slot] = static_cast<int16_t>(j);
  }
  for (int32_t k = 0; k < room; ++k) {
    const int16_t j = list->most_used[k];
    if (j < 0 || !tmq_poi_IsDuplicate(list->entries[j])) continue;
    const TmqDistrictInfo* first = tmq_poi_FindListEntry(list, list->entries[j].code);
    const auto first_index = static_cast<int16_t>(first != nullptr ? first - list->entries : -1);
    bool placed = false;
    for (int32_t i = 0; i < room && !placed; ++i) placed = list->most_used[i] == first_index;
    list->most_used[k] = placed ? int16_t{-1} : first_index;
  }
  int32_t kept = 0;
  for (int32_t k = 0; k < room; ++k)
    if (list->most_used[k] >= 0) list->most_used[kept++] = list->most_used[k];
  list->most_used_count = kept;
}

// The most-used section after a use was counted: from its first slot whose
// entry is counted on, the used entries in display order, then the section's
// earlier entries from there that are not among them; the section keeps its
// length and what is pushed past its end drops out.
void most_used_by_use(TmqPoiDistrictList* list) {
  const int32_t size = list->most_used_count;
  int32_t from = 0;
  while (from < size && !(flags_of(list->entries[list->most_used[from]]) & kTmqPoiEntryCounted)) ++from;
  if (from >= size) return;
  const int32_t k = size - from;
  const int32_t groups = list->group_count;
  int32_t last = -1;
  for (int32_t t = 0; t < k && groups + t < list->count; ++t)
    if (list->order[groups + t].uses >= 1) last = t;
  if (last < 0) return;
  std::vector<int16_t> fresh;
  auto add = [&](int16_t j) {
    if (j < 0 || tmq_poi_IsDuplicate(list->entries[j])) return;
    if (std::find(fresh.begin(), fresh.end(), j) != fresh.end()) return;
    for (int32_t s = 0; s < from; ++s)
      if (list->most_used[s] == j) return;
    fresh.push_back(j);
  };
  for (int32_t t = 0; t <= last; ++t) add(list->order[groups + t].index);
  for (int32_t s = from; s < size; ++s) add(list->most_used[s]);
  for (int32_t s = from; s < size && s - from < static_cast<int32_t>(fresh.size()); ++s)
    list->most_used[s] = fresh[static_cast<size_t>(s - from)];
}

// The most-used section after a restored order: walking its slots and the
// used display positions after the groups together, a slot that is not a
// fixed one of an uncounted entry takes the next used entry, which leaves
// its old slot (the entries between move down).
void most_used_follow_order(TmqPoiDistrictList* list) {
  const int32_t size = list->most_used_count;
  int32_t pos = list->group_count;
  for (int32_t s = 0; s < size && pos < list->count && list->order[pos].uses >= 1; ++s) {
    const uint32_t flags = flags_of(list->entries[list->most_used[s]]);
    if ((flags & kTmqPoiEntryMostUsed) && !(flags & kTmqPoiEntryCounted)) continue;
    const int16_t u = list->order[pos++].index;
    const int32_t t = slot_of(list, u);
    if (tmq_poi_IsDuplicate(list->entries[u]) || (t >= 0 && t < s)) {
      --s;  // nothing placed: the same slot takes the next used entry
      continue;
    }
    const int32_t end = t >= 0 ? t : size - 1;
    for (int32_t i = end; i > s; --i) list->most_used[i] = list->most_used[i - 1];
    list->most_used[s] = u;
  }
}

// A restored order must be the list's entries, each once, with the group
// entries in front.
bool order_fits(const TmqPoiDistrictList* list, const TmqPoiOrderPair* pairs) {
  std::vector<bool> seen(static_cast<size_t>(list->count), false);
  for (int32_t p = 0; p < list->count; ++p) {
    const int16_t j = pairs[p].index;
    if (j < 0 || j >= list->count || seen[static_cast<size_t>(j)]) return false;
    seen[static_cast<size_t>(j)] = true;
    if (is_group(list->entries[j]) != (p < list->group_count)) return false;
  }
  return true;
}

// A pair of the order as the parameter file keeps it (little-endian).
constexpr int32_t kOrderPairBytes = 4, kOrderPairIndex = 0, kOrderPairUses = 2;
constexpr TmqPoiDistrictOrder kDefaultOrder{nullptr, 0};

TmqPoiDistrictList* ordered_list() {
  TmqPoiDistrictList* list = S()->current_list;
  return list != nullptr && list->count > 0 && list->order != nullptr ? list : nullptr;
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
      const uint32_t flags = flags_of(entries[j]);
      if (entries[j].level == 1) ++l.province_count;
      if (flags & kTmqPoiEntryGroup) ++l.group_count;
      if (flags & kTmqPoiEntryMostUsed) ++l.most_used_count;
      entries[j].score = static_cast<int32_t>(flags & ~kTmqPoiEntryDuplicate);
    }
    l.most_used_room = l.most_used_count;
    if (s->current_list == nullptr || s->current_list->count == 0) s->current_list = &l;
    return 0;
  }
  return kTmqPoiModBeyond;
}

void tmq_poi_PrepareDistrictList(TmqPoiDistrictList* list) {
  tmq_poi_FreeDistrictList(list);
  if (list->entries == nullptr || list->count <= 0) return;
  const int32_t n = list->count;
  const int32_t used_room = std::max(list->most_used_room, 0);
  // A list without most-used marks offers all its entries at level 0.
  const int32_t view_room = std::max<int32_t>(used_room > 0 ? used_room : n, list->province_count);
  const size_t table_bytes = 2 * sizeof(TmqPoiListKey) * static_cast<size_t>(n);
  const size_t order_bytes = sizeof(TmqPoiOrderPair) * static_cast<size_t>(n);
  const size_t short_count = static_cast<size_t>(n) + used_room + list->province_count + view_room + 1;
  const size_t bytes = table_bytes + order_bytes + sizeof(int16_t) * short_count;
  auto* block = static_cast<uint8_t*>(tmq_hc_Alloc(bytes));
  if (block == nullptr) {
    list->most_used_count = 0;
    return;
  }
  std::memset(block, 0, bytes);
  list->block = block;
  list->codes = reinterpret_cast<TmqPoiListKey*>(block);
  list->parents = list->codes + n;
  list->order = reinterpret_cast<TmqPoiOrderPair*>(block + table_bytes);
  list->links = reinterpret_cast<int16_t*>(block + table_bytes + order_bytes);
  list->most_used = list->links + n;
  list->provinces = list->most_used + used_room;
  list->filtered = list->provinces + list->province_count;
  list->filtered_count = 0;
  list->cached_code = 0;
  list->cached_entry = nullptr;
  default_order(list);
  int32_t provinces = 0;
  for (int32_t j = 0; j < n; ++j) {
    const TmqDistrictInfo& e = list->entries[j];
    list->codes[j] = TmqPoiListKey{static_cast<int16_t>(j), 0, e.code};
    list->parents[j] = TmqPoiListKey{static_cast<int16_t>(j), 0, e.parent};
    list->links[j] = -1;
    if (e.level == 1 && provinces < list->province_count) list->provinces[provinces++] = static_cast<int16_t>(j);
  }
  tmq_util_Sort(list->codes, static_cast<size_t>(n), sizeof(TmqPoiListKey), cmp_key_entry);
  tmq_util_Sort(list->parents, static_cast<size_t>(n), sizeof(TmqPoiListKey), cmp_key_entry);
  // Entries with the same code: the first one stays, the others are
  // duplicates, chained from entry 0 in code order.
  int16_t tail = 0;
  for (int32_t k = 1; k < n; ++k) {
    if (list->codes[k].key != list->codes[k - 1].key) continue;
    list->codes[k].duplicate = 1;
    const int16_t later = list->codes[k].index;
    TmqDistrictInfo& d = list->entries[later];
    d.score = static_cast<int32_t>(flags_of(d) | kTmqPoiEntryDuplicate);
    list->links[tail] = later;
    tail = later;
  }
  list->links[tail] = -1;
  for (int32_t j = 0; j < n; ++j) {
    TmqDistrictInfo& e = list->entries[j];
    if (e.child_count != 0) continue;
    if (e.level == list->deepest_level) {
      // An entry of the deepest level without a child count takes the database's.
      TmqDistrictInfo info{};
      if (tmq_dal_get_district(e.code, &info) == 0) e.child_count = info.child_count;
    } else {
      // An upper entry without a child count gets the number of its listed children.
      int32_t children = 0;
      for (int32_t k = tmq_poi_FindListCode(e.code, list->parents, n); k >= 0 && k < n && list->parents[k].key == e.code;
           ++k)
        children += list->parents[k].index != j ? 1 : 0;
      e.child_count = static_cast<int16_t>(std::min<int32_t>(children, 0x7FFF));
    }
  }
  fill_most_used(list);
}

void tmq_poi_FreeDistrictList(TmqPoiDistrictList* list) {
  if (list->block != nullptr) tmq_hc_Free(list->block);
  list->block = nullptr;
  list->most_used = list->provinces = list->filtered = list->links = nullptr;
  list->order = nullptr;
  list->codes = list->parents = nullptr;
  list->filtered_count = 0;
  list->cached_code = 0;
  list->cached_entry = nullptr;
}

void tmq_poi_FreeDistrictLists() {
  for (TmqPoiDistrictList& l : S()->lists) tmq_poi_FreeDistrictList(&l);
}

int32_t tmq_poi_FindListCode(int32_t code, const TmqPoiListKey* table, int32_t count) {
  if (table == nullptr || count <= 0) return -1;
  // The first entry of the code: the one that is not a duplicate.
  int32_t lo = 0, hi = count;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (table[mid].key < code)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < count && table[lo].key == code ? lo : -1;
}

const TmqDistrictInfo* tmq_poi_FindListEntry(const TmqPoiDistrictList* list, int32_t code) {
  if (list == nullptr || list->count <= 0) return nullptr;
  if (list->codes != nullptr) {
    const int32_t at = tmq_poi_FindListCode(code, list->codes, list->count);
    return at >= 0 ? &list->entries[list->codes[at].index] : nullptr;
  }
  for (int32_t j = 0; j < list->count; ++j) {
    const TmqDistrictInfo& e = list->entries[j];
    if (e.code == code && !tmq_poi_IsDuplicate(e)) return &e;
  }
  return nullptr;
}

bool tmq_poi_ListedAsParent(const TmqPoiDistrictList* list, int32_t code) {
  if (list == nullptr || list->count <= 0) return false;
  if (list->parents != nullptr) return tmq_poi_FindListCode(code, list->parents, list->count) >= 0;
  for (int32_t j = 0; j < list->count; ++j)
    if (list->entries[j].parent == code) return true;
  return false;
}

bool tmq_poi_DuplicateBelow(const TmqPoiDistrictList* list, int32_t code, int32_t parent) {
  if (list == nullptr || list->count <= 0) return false;
  if (list->links == nullptr) {
    for (int32_t k = 0; k < list->count; ++k) {
      const TmqDistrictInfo& d = list->entries[k];
      if (tmq_poi_IsDuplicate(d) && d.code == code && d.parent == parent) return true;
    }
    return false;
  }
  // The chain visits each duplicate once; the step bound guards a damaged one.
  int32_t steps = 0;
  for (int16_t k = list->links[0]; k > 0 && k < list->count && steps < list->count; k = list->links[k], ++steps) {
    const TmqDistrictInfo& d = list->entries[k];
    if (d.code == code && d.parent == parent) return true;
  }
  return false;
}

bool tmq_poi_IsDuplicate(const TmqDistrictInfo& e) { return (flags_of(e) & kTmqPoiEntryDuplicate) != 0; }

void tmq_poi_AddOrdered(TmqDistrictInfo* out, int32_t* count, int32_t* groups, const TmqDistrictInfo& e) {
  if (is_group(e)) {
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

int32_t tmq_poi_CurrentListIndex() {
  const TmqPoiModuleState* s = S();
  for (int32_t i = 0; i < 4; ++i)
    if (s->current_list == &s->lists[i]) return i;
  return 0;
}

void tmq_poi_CountDistrictUse(int32_t code, TmqPoiDistrictList* list) {
  if (list == nullptr || list->count <= 0 || list->order == nullptr) return;
  const TmqDistrictInfo* e = tmq_poi_FindListEntry(list, code);
  if (e == nullptr || (flags_of(*e) & (kTmqPoiEntryCounted | kTmqPoiEntryGroup)) != kTmqPoiEntryCounted) return;
  const auto j = static_cast<int16_t>(e - list->entries);
  const int32_t groups = list->group_count;
  int32_t p = groups;
  while (p < list->count && list->order[p].index != j) ++p;
  if (p >= list->count) return;
  // The count stops at its largest value rather than wrapping to 0.
  TmqPoiOrderPair moved = list->order[p];
  if (moved.uses < UINT16_MAX) ++moved.uses;
  int32_t q = groups;
  while (q < p && list->order[q].uses > moved.uses) ++q;
  for (int32_t i = p; i > q; --i) list->order[i] = list->order[i - 1];
  list->order[q] = moved;
  most_used_by_use(list);
}

int tmq_poi_GetDistrictOrder(TmqPoiDistrictOrder* out) {
  if (out == nullptr) return kTmqPoiModNull;
  *out = TmqPoiDistrictOrder{nullptr, 0};
  if (TmqPoiDistrictList* list = ordered_list()) {
    out->pointer = list->order;
    out->bytes = list->count * static_cast<int32_t>(sizeof(TmqPoiOrderPair));
  }
  return 0;
}

int tmq_poi_SetDistrictOrder(const TmqPoiDistrictOrder* in) {
  if (in == nullptr) return kTmqPoiModNull;
  TmqPoiDistrictList* list = ordered_list();
  if (list == nullptr) return 0;
  if (in->pointer == nullptr) {
    default_order(list);
    fill_most_used(list);
    return 0;
  }
  if (in->bytes != list->count * static_cast<int32_t>(sizeof(TmqPoiOrderPair))) return 0;
  std::vector<TmqPoiOrderPair> pairs(static_cast<size_t>(list->count));
  std::memcpy(pairs.data(), in->pointer, static_cast<size_t>(in->bytes));
  if (!order_fits(list, pairs.data())) return 0;
  std::copy(pairs.begin(), pairs.end(), list->order);
  most_used_follow_order(list);
  return 0;
}

int32_t tmq_poi_CopyDistrictOrder(uint8_t* out, int32_t capacity) {
  const TmqPoiDistrictList* list = ordered_list();
  if (list == nullptr) return 0;
  const int32_t bytes = list->count * kOrderPairBytes;
  if (out == nullptr || capacity <= 0) return bytes;
  // Whole pairs, as far as the room goes.
  for (int32_t p = 0; p < list->count && (p + 1) * kOrderPairBytes <= capacity; ++p) {
    uint8_t* at = out + p * kOrderPairBytes;
    wr_i16(at + kOrderPairIndex, list->order[p].index);
    wr_u16(at + kOrderPairUses, list->order[p].uses);
  }
  return bytes;
}

int tmq_poi_RestoreDistrictOrder(const uint8_t* bytes, int32_t length) {
  const TmqPoiDistrictList* list = ordered_list();
  if (bytes == nullptr || list == nullptr) return tmq_poi_SetDistrictOrder(&kDefaultOrder);
  if (length != list->count * kOrderPairBytes) return 0;
  ByteReader r(bytes, static_cast<size_t>(length));
  std::vector<TmqPoiOrderPair> pairs(static_cast<size_t>(list->count));
  for (TmqPoiOrderPair& pair : pairs) {
    const ByteSpan field = r.span(kOrderPairBytes);
    pair.index = field.i16(kOrderPairIndex, -1);
    pair.uses = field.u16(kOrderPairUses);
  }
  if (!r.ok()) return 0;
  const TmqPoiDistrictOrder in{pairs.data(), length};
  return tmq_poi_SetDistrictOrder(&in);
}

void tmq_poi_DecorateRecord(TmqPoiDistrictList* list, int32_t display_form, TmqDistrictInfo* out) {
  uint32_t flags = static_cast<uint32_t>(out->score);
  if (list != nullptr && list->count > 0 && out->level > list->deepest_level) {
    // A record below the list's levels takes the group and expansion bits of
    // its listed ancestor.
    int32_t ancestor = 0;
    if (out->level == list->deepest_level + 1)
      ancestor = out->parent;
    else
      ancestor = tmq_poi_DistrictAtLevel(out->code, list->deepest_level);
    if (ancestor != list->cached_code || (ancestor != 0 && list->cached_entry == nullptr)) {
      list->cached_code = ancestor;
      list->cached_entry = ancestor != 0 ? tmq_poi_FindListEntry(list, ancestor) : nullptr;
    }
    if (list->cached_entry != nullptr)
      flags = (flags & ~kTmqPoiEntryInherited) | (flags_of(*list->cached_entry) & kTmqPoiEntryInherited);
  }
  // From the display form's level on, a record is handed out to be expanded.
  const int shift = display_form != 0 ? kTmqPoiEntryExpandShift2 : kTmqPoiEntryExpandShift;
  const int32_t from_level = static_cast<int32_t>(flags >> shift & 0xFu);
  if (from_level != 0 && out->level >= from_level && out->child_count > 0)
    out->child_count = static_cast<int16_t>(-out->child_count);
  out->score = static_cast<int32_t>(flags & ~kTmqPoiEntryCleared);
}

int32_t tmq_poi_ListDisplayClasses(TmqDistrictInfo* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  const TmqPoiDistrictList* list = S()->current_list;
  if (list == nullptr || list->count <= 0 || list->entries == nullptr) return 0;
  constexpr uint32_t kLeftOut = kTmqPoiEntryNoCity | kTmqPoiEntryDuplicate;
  int32_t n = 0;
  for (int32_t j = 0; j < list->count && n < capacity; ++j) {
    const TmqDistrictInfo& e = list->entries[j];
    if (e.level > 1 && (flags_of(e) & kLeftOut) == 0) out[n++] = e;
  }
  return n;
}
