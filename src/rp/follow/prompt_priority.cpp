// The prompt-kind table lives in route following's record; before the module
// started (voice alone, as in its tests) a table of its own stands in.
#include "rp/follow/prompt_priority.h"

#include <cstring>

#include "rp/follow/follow_state.h"

namespace {

// Keeps a table of packed prompt-kind entries and answers lookups by kind, access by index and
// comparisons between two entries. The accessors choose the storage anew on each call: the follow
// state's table if there is one, else the detached one, and nothing here copies between them. A
// count of 0 means not filled, and GetPromptKinds is the one function that then loads the built-in
// table; the lookups work with what is there.
struct DetachedTable {
  uint32_t entries[kPromptKindsMax];
  int16_t count;
};
DetachedTable g_detached{};

uint32_t* entries() {
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  return s != nullptr ? s->promptKinds : g_detached.entries;
}
int16_t& count() {
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  return s != nullptr ? s->promptKindCount : g_detached.count;
}

constexpr uint32_t entry(uint32_t kind, uint32_t relation, uint32_t peer, bool yieldPlaying, bool yieldWaiting,
                         bool suppressA) {
  using namespace prompt_kind_entry;
  return kind | (relation << kRelationShift) | (peer << kPeerKindShift) | (yieldPlaying ? kYieldToPlaying : 0) |
         (yieldWaiting ? kYieldToWaiting : 0) | (suppressA ? kSuppressA : 0);
}

// Index = kind.
constexpr uint32_t kBuiltIn[prompt_kind_entry::kBuiltInCount] = {
    entry(0, 0, 0, false, false, false),  entry(1, 0, 0, false, false, false), entry(2, 0, 0, false, false, false),
    entry(3, 0, 0, true, false, false),   entry(4, 0, 2, true, true, false),   entry(5, 1, 2, false, true, false),
    entry(6, 1, 2, false, true, false),   entry(7, 1, 2, false, true, false),  entry(8, 0, 0, true, true, false),
    entry(9, 0, 0, true, false, false),   entry(10, 0, 0, false, true, false), entry(11, 0, 0, false, false, true),
    entry(12, 0, 0, false, false, false), entry(13, 0, 0, true, true, false),  entry(14, 0, 0, false, false, false),
};

}  // namespace

void tmq_hc_rp_BuildPromptKinds() {
  std::memcpy(entries(), kBuiltIn, sizeof kBuiltIn);
  count() = prompt_kind_entry::kBuiltInCount;
}

int32_t tmq_hc_rp_GetPromptKinds(uint32_t* dst, int32_t* n) {
  // The table is filled before the arguments are tested, so even a call that is refused leaves it
  // filled.
  if (count() == 0) tmq_hc_rp_BuildPromptKinds();
  if (dst == nullptr || n == nullptr || *n <= 0) return kFollowBadArgument;
  // n is the capacity on entry and the number copied on return; it is only ever lowered.
  if (*n > count()) *n = count();
  std::memcpy(dst, entries(), static_cast<size_t>(*n) * sizeof(uint32_t));
  return kFollowOk;
}

int32_t tmq_hc_rp_SetPromptKinds(const uint32_t* src, int32_t n) {
  // A refused call leaves the old table intact. Zero entries are refused too, as a count of 0
  // stands for an unfilled table.
  if (src == nullptr || n < 1 || n > kPromptKindsMax) return kFollowBadArgument;
  std::memcpy(entries(), src, static_cast<size_t>(n) * sizeof(uint32_t));
  count() = static_cast<int16_t>(n);
  return kFollowOk;
}

int tmq_hc_rp_PromptKindIndex(int kind) {
  const uint32_t* e = entries();
  // The first match wins if a kind occurs twice. An unknown kind comes back unchanged and may lie
  // outside the table, which PromptKindFlags answers with null.
  for (int i = 0; i < count(); ++i)
    if (static_cast<uint16_t>(e[i] & prompt_kind_entry::kKindMask) == static_cast<uint16_t>(kind)) return i;
  return kind;
}

uint32_t* tmq_hc_rp_PromptKindFlags(int index) {
  if (index < 0 || index >= count()) return nullptr;
  // Points into the live table, so a write through it changes the entry itself.
  return &entries()[index];
}

int tmq_hc_rp_PromptKindCompare(int index, int other) {
  const uint32_t* e = tmq_hc_rp_PromptKindFlags(index);
  if (e == nullptr) return 0;
  // Relation 0 never holds and relation 2 holds against any other index. Otherwise the other entry
  // must be of the peer kind: built-in kind 5 has relation 1 and peer 2, so it gives 1 against
  // index 2 and 0 against index 3.
  const uint32_t relation = (*e & prompt_kind_entry::kRelationMask) >> prompt_kind_entry::kRelationShift;
  if (relation == 0) return 0;
  if (relation == 2) return 1;
  const uint32_t* o = tmq_hc_rp_PromptKindFlags(other);
  if (o == nullptr) return 0;
  return ((*e >> prompt_kind_entry::kPeerKindShift) & prompt_kind_entry::kKindMask) ==
                 (*o & prompt_kind_entry::kKindMask)
             ? 1
             : 0;
}

int tmq_hc_rp_SetPromptPriorities(const uint32_t* src, int n) { return tmq_hc_rp_SetPromptKinds(src, n); }

void tmq_hc_rp_ResetPromptPriorities() {
  std::memset(entries(), 0, kPromptKindsMax * sizeof(uint32_t));
  // The zero count makes the next GetPromptKinds load the built-in table; until the table is
  // filled again, comparisons give 0.
  count() = 0;
}
