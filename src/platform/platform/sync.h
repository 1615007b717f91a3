// Locks, events and interlocked counters.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "platform/export.h"
#include "platform/handle.h"

namespace plat {

// A recursive lock that can live in plain (zero-filled) memory, e.g. in a pool of
// sections inside a record: initialise before use, delete after. The owning
// thread may enter it again; it must leave it as often as it entered.
struct CriticalSection {
  pthread_mutex_t mutex;
  uint32_t initialised;  // set by init_critical_section
};

PLAT_API void init_critical_section(CriticalSection* section);
PLAT_API void delete_critical_section(CriticalSection* section);
PLAT_API void enter_critical_section(CriticalSection* section);
PLAT_API bool try_enter_critical_section(CriticalSection* section);
PLAT_API void leave_critical_section(CriticalSection* section);

// Scope guard for a critical section.
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CriticalSection* s) : s_(s) { enter_critical_section(s_); }
  ~CriticalSectionLock() { leave_critical_section(s_); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CriticalSection* s_;
};

// Events. A manual-reset event stays signalled until reset and releases every
// waiter; an auto-reset event releases one waiter and resets itself.
//
// name null or empty: an event private to the process. With a name (UTF-8 or
// UTF-16, e.g. "CLOSE_EVENT") the event is shared by every process of the user
// that opens the same name: the first creator decides manual/initial state; later
// creators get the existing event, *already_existed = true and last_error()
// kErrorAlreadyExists. Returns null on failure.
PLAT_API Handle create_event(bool manual_reset, bool initially_signalled, const char* name = nullptr,
                             bool* already_existed = nullptr);
PLAT_API Handle create_event(bool manual_reset, bool initially_signalled, const char16_t* name,
                             bool* already_existed = nullptr);
// Opens an existing named event; null with kErrorFileNotFound when none exists.
PLAT_API Handle open_event(const char* name);
PLAT_API Handle open_event(const char16_t* name);

PLAT_API bool set_event(Handle event);
PLAT_API bool reset_event(Handle event);
// Releases the threads waiting right now (manual reset: all of them; auto reset:
// one) and leaves the event non-signalled. For a named event the waiters of every
// process are released, also for auto reset.
PLAT_API bool pulse_event(Handle event);
// True when the event is signalled now (does not consume it); for tests/diagnostics.
PLAT_API bool event_is_signalled(Handle event);

// Interlocked operations on 32-bit counters shared between threads (and, inside
// shared mappings, between processes). Each returns what its head-unit namesake
// returns: increment/decrement the new value, exchange/compare-exchange/add the
// previous value.
PLAT_API int32_t interlocked_increment(volatile int32_t* target);
PLAT_API int32_t interlocked_decrement(volatile int32_t* target);
PLAT_API int32_t interlocked_exchange(volatile int32_t* target, int32_t value);
PLAT_API int32_t interlocked_compare_exchange(volatile int32_t* target, int32_t exchange, int32_t comparand);
PLAT_API int32_t interlocked_exchange_add(volatile int32_t* target, int32_t value);

}  // namespace plat
