// The prompt-kind priority table: the order in which prompt kinds may
// interrupt or wait for one another and their per-kind flags. The voice queue
// asks it on every enqueue and playback; the interface reads and replaces it.
#pragma once

#include <cstdint>

// Fields of one table entry.
namespace prompt_kind_entry {
inline constexpr uint32_t kKindMask = 0x1F;
inline constexpr int kRelationShift = 5;
inline constexpr uint32_t kRelationMask = 0x3u << kRelationShift;
inline constexpr int kPeerKindShift = 7;
inline constexpr uint32_t kYieldToPlaying = 1u << 12;
inline constexpr uint32_t kYieldToWaiting = 1u << 13;
inline constexpr uint32_t kSuppressA = 1u << 14;
inline constexpr uint32_t kSuppressB = 1u << 15;
inline constexpr int kBuiltInCount = 15;
}  // namespace prompt_kind_entry

// Fills the built-in table into the module's record (or into the table kept
// while the module is absent).
void tmq_hc_rp_BuildPromptKinds();
// Slot 9: builds the built-in table first when none is set; 0, or 22 for a
// null output or count or *count <= 0. *count becomes the number copied.
int32_t tmq_hc_rp_GetPromptKinds(uint32_t* dst, int32_t* count);
// Slot 10: count 1..32 and src not null, else 22.
int32_t tmq_hc_rp_SetPromptKinds(const uint32_t* src, int32_t count);
// The first index whose kind is `kind`; `kind` itself when there is none.
int tmq_hc_rp_PromptKindIndex(int kind);
// The entry at `index`, null outside the table.
uint32_t* tmq_hc_rp_PromptKindFlags(int index);
// 1 when the entry at `index` is related to the kind at `other`.
int tmq_hc_rp_PromptKindCompare(int index, int other);

// The names the voice queue and its tests use: the table set as a whole, and
// emptied.
int tmq_hc_rp_SetPromptPriorities(const uint32_t* entries, int count);
void tmq_hc_rp_ResetPromptPriorities();
