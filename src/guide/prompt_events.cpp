// The prompt scheduler's operations as guidance calls them.
#include "guide/prompt_events.h"

namespace {
TmqGuidePromptEvents g_events;
}

void tmq_gd_SetPromptEvents(const TmqGuidePromptEvents* events) {
  // A null table resets all entries to null, so code that uses the getter has to test an entry
  // before calling through it.
  g_events = events != nullptr ? *events : TmqGuidePromptEvents{};
}
const TmqGuidePromptEvents& tmq_gd_GetPromptEvents() { return g_events; }

int32_t tmq_gd_GapBefore(int level) {
  if (level == 1) return 60;
  if (level == 3 || level == 4) return 150;
  return 80;
}
