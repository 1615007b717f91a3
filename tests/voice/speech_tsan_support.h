// The stand-ins of the ThreadSanitizer program of the speech thread.
#pragma once

#include <cstdio>
#include <map>

#include "voice/voice_types.h"

namespace tsan_support {
extern TmqSpeechBlock* g_block;
extern FILE* g_package;
extern std::map<int32_t, int32_t> g_clips;  // phrase id -> clip offset in g_package
}  // namespace tsan_support
