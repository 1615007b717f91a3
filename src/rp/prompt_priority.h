// Route planning's prompt-kind priority table, on its own: the voice queue
// orders its prompts by it and needs nothing else of route following.
#pragma once

// The prompt-kind priority table and its interface slots.
#include "rp/follow/prompt_priority.h"
