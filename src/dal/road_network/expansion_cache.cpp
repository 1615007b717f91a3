// The expansion cache of route links.
#include "dal/road_network/expansion_cache.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "dal/road_network/link_expansion.h"

namespace {

// Answers requests for the finer links of a route link from a fixed-size store and builds the
// answer when it is not there. A request looks the link up, drops an entry too incomplete for it,
// collects the links in temporary buffers and appends them, evicting the oldest entries when an
// array is full. Entries address two shared pools by position, so a removal has to shift the
// positions of whatever was stored later, and pointers handed out earlier no longer hold after it.
// The cache must be zeroed before its first use.
constexpr int32_t kLevel4Work = 128;
constexpr int32_t kLevel5Work = 512;

// Each field is wide enough for a full array: 9 bits count to 511 for 128 entries, 10 bits to 1023
// for 256 sub-entries, 13 bits to 8191 for 1024 references.
void set_header(TmqExpansionCache* c, int entries, int subs, int refs) {
  c->header = (static_cast<uint32_t>(entries) & 0x1FF) | ((static_cast<uint32_t>(subs) & 0x3FF) << 9) |
              (static_cast<uint32_t>(refs) << 19);
}

// Removes entry k, its references and sub-entries; later spans and entries
// move down and their positions are corrected.
void remove_entry(TmqExpansionCache* c, int k) {
  int n = tmq_expansion_entry_count(*c), subs = tmq_expansion_subs_used(*c), refs = tmq_expansion_refs_used(*c);
  // A copy, because the loop below overwrites slot k while the spans of the removed entry are
  // still needed.
  const TmqExpansionEntry gone = c->entries[k];
  if (gone.ref_count > 0 && gone.first_ref >= 0) {
    std::memmove(&c->refs[gone.first_ref], &c->refs[gone.first_ref + gone.ref_count],
                 sizeof(TmqLinkRef) * static_cast<size_t>(refs - gone.first_ref - gone.ref_count));
    refs -= gone.ref_count;
  }
  if (gone.sub_count > 0 && gone.first_sub >= 0) {
    std::memmove(&c->subs[gone.first_sub], &c->subs[gone.first_sub + gone.sub_count],
                 sizeof(TmqExpansionSubEntry) * static_cast<size_t>(subs - gone.first_sub - gone.sub_count));
    subs -= gone.sub_count;
  }
  // Spans lie in the pools in entry order, so entries behind k shift by exactly the removed
  // counts. With 3 references removed from position 0, an entry that began at 3 now begins at 0.
  // Positions of -1 stay as they are.
  for (int j = k + 1; j < n; ++j) {
    TmqExpansionEntry e = c->entries[j];
    if (e.first_ref >= 0) e.first_ref = static_cast<int16_t>(e.first_ref - std::max<int16_t>(gone.ref_count, 0));
    if (e.first_sub >= 0) e.first_sub = static_cast<int16_t>(e.first_sub - std::max<int16_t>(gone.sub_count, 0));
    c->entries[j - 1] = e;
  }
  // The removed entry's own sub-entries are already gone from the pool, so those found at or
  // behind its first reference belong to later entries.
  for (int s = 0; s < subs; ++s)
    if (c->subs[s].first_ref >= 0 && gone.ref_count > 0 && c->subs[s].first_ref >= gone.first_ref)
      c->subs[s].first_ref = static_cast<int16_t>(c->subs[s].first_ref - gone.ref_count);
  set_header(c, n - 1, subs, refs);
}

// Room for one entry with `refs` references and `subs` sub-entries: false when
// it cannot be made.
bool make_room(TmqExpansionCache* c, int refs, int subs) {
  // More than a whole pool can never fit, so this request fails before anything is evicted.
  if (refs > kTmqExpansionRefs || subs > kTmqExpansionSubEntries) return false;
  if (tmq_expansion_entry_count(*c) >= kTmqExpansionEntries) remove_entry(c, 0);
  if (kTmqExpansionRefs - tmq_expansion_refs_used(*c) >= refs &&
      kTmqExpansionSubEntries - tmq_expansion_subs_used(*c) >= subs)
    return true;
  // A leading run of the oldest entries that holds at least what is asked for.
  int run = 0, run_refs = 0, run_subs = 0;
  const int n = tmq_expansion_entry_count(*c);
  // The run is measured by its own contents and free space is not counted. With 1000 of 1024
  // references used and 30 asked for, the evicted entries must hold 30 themselves, though 24 are
  // free. Nothing is removed until the run is known to suffice.
  while (run_refs < refs || run_subs < subs) {
    if (run >= n) return false;
    const TmqExpansionEntry& e = c->entries[run];
    if (e.ref_count <= 0 && e.sub_count <= 0) return false;
    run_refs += e.ref_count, run_subs += e.sub_count;
    ++run;
  }
  // Each removal moves the next oldest entry to index 0, so the same index is removed every time.
  for (int i = 0; i < run; ++i) remove_entry(c, 0);
  return true;
}

// Appends an entry with its references and sub-entries (sub-entry i takes
// counts[i] references from the list in order); the entry, or null.
const TmqExpansionEntry* append(TmqExpansionCache* c, int32_t cell, int32_t link, int level, bool complete,
                                const TmqLinkRef* refs, int nrefs, const TmqLinkRef* level4, const int* counts,
                                int nsubs) {
  if (!make_room(c, nrefs, nsubs)) return nullptr;
  // Read after make_room, since an eviction changes all three counts.
  const int n = tmq_expansion_entry_count(*c), used_s = tmq_expansion_subs_used(*c),
            used_r = tmq_expansion_refs_used(*c);
  TmqExpansionEntry& e = c->entries[n];
  int expanded = 0;
  for (int i = 0; i < nsubs; ++i) expanded += counts[i] > 0 ? 1 : 0;
  // At level 5 the count is that of sub-entries with references, not of the references themselves;
  // ref_count holds the latter.
  const int count = level == 5 ? expanded : nrefs;
  // A complete level-4 entry with 3 references gives 0x80040003.
  e.word = (static_cast<uint32_t>(count) & 0xFFFF) | ((static_cast<uint32_t>(level) & 0x7FFF) << 16) |
           (complete ? 1u << 31 : 0u);
  e.link = static_cast<int16_t>(link);
  e.cell_id = cell;
  e.first_ref = static_cast<int16_t>(nrefs > 0 ? used_r : kTmqExpansionNone);
  e.ref_count = static_cast<int16_t>(nrefs);
  e.first_sub = static_cast<int16_t>(nsubs > 0 ? used_s : kTmqExpansionNone);
  e.sub_count = static_cast<int16_t>(nsubs);
  if (nrefs > 0) std::copy(refs, refs + nrefs, &c->refs[used_r]);
  // The start of each sub-entry is the running sum of the counts before it. With used_r 10 and
  // counts 0, 3, 2 the starts are -1, 10 and 13.
  int at = used_r;
  for (int i = 0; i < nsubs; ++i) {
    TmqExpansionSubEntry& s = c->subs[used_s + i];
    s.ref = level4[i];
    s.ref_count = static_cast<int16_t>(counts[i]);
    s.first_ref = static_cast<int16_t>(counts[i] > 0 ? at : kTmqExpansionNone);
    at += counts[i];
  }
  // Written last: until then the new entry and its pool items lie beyond the counted range.
  set_header(c, n + 1, used_s + nsubs, used_r + nrefs);
  return &e;
}

// A linear scan from the oldest entry. A link has at most one entry, because an unsuitable one is
// removed before its replacement is appended.
int find(const TmqExpansionCache* c, int32_t cell, int32_t link) {
  for (int k = 0; k < tmq_expansion_entry_count(*c); ++k)
    if (c->entries[k].cell_id == cell && c->entries[k].link == link) return k;
  return -1;
}

// Whether a level-5 entry holds the expansion of the level-4 link (cell, link).
bool holds_parent(const TmqExpansionCache* c, const TmqExpansionEntry& e, int32_t cell, int32_t link) {
  // A level-4 link that was listed but not expanded has a sub-entry with count 0 and so gives
  // false.
  for (int i = 0; i < e.sub_count && e.first_sub >= 0; ++i) {
    const TmqExpansionSubEntry& s = c->subs[e.first_sub + i];
    if (s.ref.cell_id == cell && tmq_link_ref_link(s.ref) == link) return s.ref_count > 0;
  }
  return false;
}

}  // namespace

void tmq_dal_reset_expansion_cache(TmqExpansionCache* cache) {
  // A zero header means no entries and no pool items in use; what lies beyond the counts is not
  // read.
  if (cache != nullptr) std::memset(static_cast<void*>(cache), 0, sizeof *cache);
}

int tmq_dal_get_link_expansion(TmqExpansionCache* cache, int32_t cell_a, int32_t link_b, int all_links,
                               int32_t current_cell, int32_t current_link, const TmqExpansionEntry** entry) {
  if (entry) *entry = nullptr;
  if (cache == nullptr || entry == nullptr) return -1;
  // 1. The current link's level-4 parent.
  int32_t parent_cell = -1, parent_link = 0;
  if (all_links == 0) {
    TmqLinkInfo info;
    // A failed read ends the call before the cache is touched.
    const int rc = tmq_dal_read_link(current_link, current_cell, &info, 0, nullptr, nullptr);
    if (rc != 0) return rc;
    parent_cell = tmq_dal_cell_at_level(4, current_cell);
    parent_link = info.level4_id;
  }
  // 2. An entry that is complete, or good enough for the current link.
  const int level = tmq_dal_link_cell_level(cell_a);
  const int k = find(cache, cell_a, link_b);
  if (k >= 0) {
    const TmqExpansionEntry& e = cache->entries[k];
    // Entries of levels 1, 2 and 4 are appended as complete, so the further test matters for
    // level-5 entries that expand a single parent. With all_links set, only a complete entry will
    // do.
    bool good = tmq_expansion_complete(e);
    if (!good && all_links == 0) {
      const int l = tmq_expansion_level(e);
      good = l == 1 || l == 2 || (l == 4 && e.ref_count > 0) ||
             (l == 5 && holds_parent(cache, e, parent_cell, parent_link));
    }
    if (good) {
      *entry = &e;
      return 0;
    }
    // Removed before the rebuild to keep one entry per link. If the rebuild fails, the old entry
    // is gone as well.
    remove_entry(cache, k);
  }
  // 3. Build it.
  if (level == 1 || level == 2) {
    // A link of level 1 or 2 is its own expansion. Link 7 at level 2 gives the code 0x100007, with
    // direction 0.
    TmqLinkRef self{static_cast<uint32_t>(link_b & 0xFFFF) | (static_cast<uint32_t>(level) << 19), cell_a};
    *entry = append(cache, cell_a, link_b, level, true, &self, 1, nullptr, nullptr, 0);
    return *entry != nullptr ? 0 : -1;
  }
  if (level == 4) {
    std::unique_ptr<TmqLinkRef[]> buf(new (std::nothrow) TmqLinkRef[kLevel4Work]);
    if (!buf) return -1;
    int32_t n = 0;
    const int rc = tmq_dal_expand_level4_link(cell_a, link_b, buf.get(), kLevel4Work, &n);
    // On failure nothing is appended; the buffer is freed on return.
    if (rc != 0) return rc;
    *entry = append(cache, cell_a, link_b, 4, true, buf.get(), n, nullptr, nullptr, 0);
    return *entry != nullptr ? 0 : -1;
  }
  if (level != 5) return -1;
  std::unique_ptr<TmqLinkRef[]> level4(new (std::nothrow) TmqLinkRef[kLevel4Work]);
  std::unique_ptr<TmqLinkRef[]> work(new (std::nothrow) TmqLinkRef[kLevel5Work]);
  // The zeros matter: links skipped below keep count 0, which marks them as not expanded.
  std::unique_ptr<int[]> counts(new (std::nothrow) int[kLevel4Work]());
  if (!level4 || !work || !counts) return -1;
  int32_t n4 = 0;
  int rc = tmq_dal_expand_link(cell_a, link_b, level4.get(), kLevel4Work, &n4);
  if (rc != 0) return rc;
  int used = 0;
  bool complete = true;
  for (int32_t i = 0; i < n4; ++i) {
    level4[i].code = (level4[i].code & ~kTmqLinkRefLevelMask) | (4u << 19);
    // Unwanted level-4 links are still stored as sub-entries, just without references. If the
    // second of three is the parent and has 5 links, the counts are 0, 5, 0 and the entry is not
    // complete.
    const bool wanted =
        all_links != 0 || (level4[i].cell_id == parent_cell && tmq_link_ref_link(level4[i]) == parent_link);
    if (!wanted) {
      complete = false;
      continue;
    }
    int32_t m = 0;
    rc = tmq_dal_get_base_links(level4[i].cell_id, tmq_link_ref_link(level4[i]), work.get() + used, kLevel5Work - used,
                                &m);
    if (rc != 0) return rc;
    // Turns only the span just added, so that the joined list runs in the direction of the level-5
    // link.
    if (tmq_link_ref_direction(level4[i]) != 0) tmq_dal_reverse_link_refs(work.get() + used, m);
    counts[i] = m;
    used += m;
  }
  *entry = append(cache, cell_a, link_b, 5, complete, work.get(), used, level4.get(), counts.get(), n4);
  return *entry != nullptr ? 0 : -1;
}

namespace {

// The `n` items of a cache array from `first`; null (and no count) for an
// entry without items.
template <typename T, size_t N>
const T* slice(const T (&items)[N], int32_t first, int32_t n, int32_t* count) {
  // Leaves the count alone, so the callers set it to 0 beforehand.
  if (first < 0) return nullptr;
  if (count) *count = n;
  return &items[first];
}

}  // namespace

const TmqLinkRef* tmq_dal_expansion_refs(const TmqExpansionCache* cache, const TmqExpansionEntry* entry,
                                         int32_t* count) {
  if (count) *count = 0;
  // The pointer leads into the pool itself, so the next removal can move other references under
  // it.
  return cache != nullptr && entry != nullptr ? slice(cache->refs, entry->first_ref, entry->ref_count, count) : nullptr;
}

const TmqExpansionSubEntry* tmq_dal_expansion_subs(const TmqExpansionCache* cache, const TmqExpansionEntry* entry,
                                                   int32_t* count) {
  if (count) *count = 0;
  // Entries of levels 1, 2 and 4 hold no sub-entries and give null with count 0.
  return cache != nullptr && entry != nullptr ? slice(cache->subs, entry->first_sub, entry->sub_count, count) : nullptr;
}

const TmqLinkRef* tmq_dal_expansion_sub_refs(const TmqExpansionCache* cache, const TmqExpansionSubEntry* sub,
                                             int32_t* count) {
  if (count) *count = 0;
  // A sub-entry's references are part of its entry's span. One that was not expanded gives null.
  return cache != nullptr && sub != nullptr ? slice(cache->refs, sub->first_ref, sub->ref_count, count) : nullptr;
}
