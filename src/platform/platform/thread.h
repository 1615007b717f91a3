// Threads: start, priorities, exit codes, identifiers, sleep.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "platform/handle.h"

namespace plat {

using ThreadProc = uint32_t (*)(void* parameter);

// Exit code reported while the thread still runs.
inline constexpr uint32_t kStillActive = 259;

// Priority levels of the head unit's OS: 0 highest (time critical) … 7 idle;
// 3 is normal. They are recorded and reported back; scheduling ignores them.
inline constexpr int kPriorityTimeCritical = 0;
inline constexpr int kPriorityHighest = 1;
inline constexpr int kPriorityAboveNormal = 2;
inline constexpr int kPriorityNormal = 3;
inline constexpr int kPriorityBelowNormal = 4;
inline constexpr int kPriorityLowest = 5;
inline constexpr int kPriorityAboveIdle = 6;
inline constexpr int kPriorityIdle = 7;

// Starts proc(parameter) on a new thread at once. Returns a waitable handle (the
// wait ends when the thread returns) or null on failure; *thread_id receives the
// thread's identifier when not null. An exception escaping proc ends the thread
// with exit code 0xFFFFFFFF instead of ending the process.
PLAT_API Handle create_thread(ThreadProc proc, void* parameter, uint32_t* thread_id = nullptr);

// Records the level (0..7); false for a bad handle or level.
PLAT_API bool set_thread_priority(Handle thread, int level);
// The recorded level, kPriorityNormal by default; -1 for a bad handle.
PLAT_API int get_thread_priority(Handle thread);

// The return value of the thread procedure, or kStillActive while it runs.
// False for a handle that is not a thread.
PLAT_API bool get_thread_exit_code(Handle thread, uint32_t* exit_code);

// Identifier of the calling thread / of the thread behind a handle (0 when bad).
// Identifiers are small numbers unique within the process, never 0.
PLAT_API uint32_t current_thread_id();
PLAT_API uint32_t get_thread_id(Handle thread);
PLAT_API uint32_t current_process_id();

// Suspends the calling thread. sleep_ms(0) gives up the time slice. With the fake
// clock installed (time.h) the sleep advances the fake clock instead of waiting,
// unless the clock was installed with sleep_advances = false.
PLAT_API void sleep_ms(uint32_t milliseconds);

}  // namespace plat
