// The prompt priority table that route planning keeps: up to 32 entries, set
// as a whole; an entry's position is the priority index of its prompt kind.
#include <cstring>

#include "voice/voice.h"

namespace {

struct PriorityTable {
  uint32_t entries[32];
  int32_t count;
};
PriorityTable g_table{};

}  // namespace

int tmq_hc_rp_SetPromptPriorities(const uint32_t* entries, int count) {
  if (entries == nullptr || count < 1 || count > 32) return TMQ_VOICE_BAD_ARGUMENT;
  std::memcpy(g_table.entries, entries, static_cast<size_t>(count) * sizeof(uint32_t));
  g_table.count = count;
  return 0;
}

void tmq_hc_rp_ResetPromptPriorities() { g_table = PriorityTable{}; }

int tmq_hc_rp_PromptKindIndex(int kind) {
  for (int i = 0; i < g_table.count; ++i)
    if (static_cast<int>(g_table.entries[i] & TMQ_PRIO_KIND_MASK) == kind) return i;
  return kind;
}

uint32_t* tmq_hc_rp_PromptKindFlags(int index) {
  if (index < 0 || index >= g_table.count) return nullptr;
  return &g_table.entries[index];
}

int tmq_hc_rp_PromptKindCompare(int a, int b) {
  const uint32_t* ea = tmq_hc_rp_PromptKindFlags(a);
  if (ea == nullptr) return 0;
  const uint32_t mode = (*ea & TMQ_PRIO_CHIME_MASK) >> TMQ_PRIO_CHIME_SHIFT;
  if (mode == 2) return 1;
  if (mode != 1 && mode != 3) return 0;
  const uint32_t* eb = tmq_hc_rp_PromptKindFlags(b);
  if (eb == nullptr) return 0;
  return ((*ea >> TMQ_PRIO_CHIME_KIND_SHIFT) & TMQ_PRIO_KIND_MASK) == (*eb & TMQ_PRIO_KIND_MASK) ? 1 : 0;
}
