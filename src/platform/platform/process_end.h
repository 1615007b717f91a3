// Ending the own process at once, as the head unit's shell expects of a
// program that leaves on its own: no clean-up, exit code as given.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace plat {

// Ends the calling process with exit_code. Returns false only when ending
// failed; with a test hook installed the hook answers instead and the process
// goes on.
PLAT_API bool process_end_self(uint32_t exit_code);

// Test seam: called in place of ending the process; its answer is the result
// (false plays a failed attempt). Null restores the real end.
using ProcessEndHook = bool (*)(uint32_t exit_code, void* user);
PLAT_API void process_set_end_hook(ProcessEndHook hook, void* user);

}  // namespace plat
