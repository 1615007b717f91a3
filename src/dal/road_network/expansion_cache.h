// The expansion cache: expansions of route links of any level kept so that
// guidance can ask for the link it is on every fix without reading cells
// again. The guidance work area holds one; it is reset when guidance starts.
// Entries are appended at the end and leave from the front; their references
// (and, for level-5 links, their sub-entries) occupy consecutive spans of two
// pools, allocated in entry order.
#pragma once

#include <cstdint>

#include "dal/road_network/link_records.h"

inline constexpr int kTmqExpansionEntries = 128;
inline constexpr int kTmqExpansionSubEntries = 256;
inline constexpr int kTmqExpansionRefs = 1024;
inline constexpr int kTmqExpansionNone = -1;

struct TmqExpansionEntry {
  uint32_t word;  // bits 0-15 count (references; expanded sub-entries at level 5), 16-30 level, 31 complete
  int16_t link;
  int32_t cell_id;
  int16_t first_sub;  // level 5 only; kTmqExpansionNone otherwise
  int16_t first_ref;  // kTmqExpansionNone when the entry holds no reference
  int16_t sub_count;  // sub-entries held
  int16_t ref_count;  // pooled references held
};

// One level-4 link of a level-5 entry's expansion.
struct TmqExpansionSubEntry {
  int16_t ref_count;  // 0 when that level-4 link was not expanded
  TmqLinkRef ref;     // the level-4 link
  int16_t first_ref;  // kTmqExpansionNone when not expanded
};

struct TmqExpansionCache {
  uint32_t header;  // bits 0-8 entries, 9-18 sub-entries used, 19-31 references used
  TmqExpansionEntry entries[kTmqExpansionEntries];
  TmqExpansionSubEntry subs[kTmqExpansionSubEntries];
  TmqLinkRef refs[kTmqExpansionRefs];
};

inline int tmq_expansion_count(const TmqExpansionEntry& e) { return static_cast<int>(e.word & 0xFFFF); }
inline int tmq_expansion_level(const TmqExpansionEntry& e) { return static_cast<int>((e.word >> 16) & 0x7FFF); }
inline bool tmq_expansion_complete(const TmqExpansionEntry& e) { return (e.word >> 31) != 0; }
inline int tmq_expansion_entry_count(const TmqExpansionCache& c) { return static_cast<int>(c.header & 0x1FF); }
inline int tmq_expansion_subs_used(const TmqExpansionCache& c) { return static_cast<int>((c.header >> 9) & 0x3FF); }
inline int tmq_expansion_refs_used(const TmqExpansionCache& c) { return static_cast<int>(c.header >> 19); }

// Empties the cache.
void tmq_dal_reset_expansion_cache(TmqExpansionCache* cache);

// Finds or builds the entry of route link (cell_a, link_b). With all_links 0
// the current link (current_cell, current_link) is read, and an entry that
// already holds the expansion of its level-4 parent is good enough; a level-5
// entry then expands that parent only. 0 with the entry (valid until the cache
// evicts it); -1 (entry null) when the cache has no room, the level is 3 or
// unknown, or a work buffer cannot be had; read and expansion statuses.
int tmq_dal_get_link_expansion(TmqExpansionCache* cache, int32_t cell_a, int32_t link_b, int all_links,
                               int32_t current_cell, int32_t current_link, const TmqExpansionEntry** entry);

// The references of an entry (levels 1, 2 and 4: all of them; level 5: all its
// sub-entries' references in order) and their number.
const TmqLinkRef* tmq_dal_expansion_refs(const TmqExpansionCache* cache, const TmqExpansionEntry* entry,
                                         int32_t* count);
// The sub-entries of a level-5 entry and their number.
const TmqExpansionSubEntry* tmq_dal_expansion_subs(const TmqExpansionCache* cache, const TmqExpansionEntry* entry,
                                                   int32_t* count);
// The references of a sub-entry and their number.
const TmqLinkRef* tmq_dal_expansion_sub_refs(const TmqExpansionCache* cache, const TmqExpansionSubEntry* sub,
                                             int32_t* count);
