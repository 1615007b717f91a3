// Kernel-style objects of the platform layer: one opaque handle type for every
// object that can be waited on or closed (threads, events, shared mappings), the
// wait result codes and the per-thread last-error code.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace plat {

struct Object;              // opaque; defined inside the platform library
using Handle = Object*;     // null means "no object" / failure

// Time-out value meaning "wait for ever".
inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// Results of wait() and wait_any():
//   kWaitObject0 + i   handle i of the list was signalled (i = 0 for wait()); for an
//                      auto-reset event the wait consumed the signal; for a thread it
//                      has ended
//   kWaitTimeout       the time-out passed with nothing signalled
//   kWaitFailed        a handle was null, closed, not waitable, or the count was 0
//                      or above kMaximumWaitObjects (last_error() tells which)
inline constexpr uint32_t kWaitObject0 = 0;
inline constexpr uint32_t kWaitTimeout = 0x102;
inline constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;
inline constexpr uint32_t kMaximumWaitObjects = 64;

// Releases one reference to the object. A thread keeps running when its handle is
// closed; a named object disappears when the last handle in every process is
// closed. Returns false for a null or unknown handle.
PLAT_API bool close_handle(Handle h);

// Another handle to the same object (closing one leaves the other valid); null for
// an unknown handle.
PLAT_API Handle duplicate_handle(Handle h);

// Waits until h is signalled or timeout_ms passes. Threads are signalled once
// they have ended; events by set/pulse. Time-outs follow the fake clock when one
// is installed (see time.h).
PLAT_API uint32_t wait(Handle h, uint32_t timeout_ms);

// Waits until any of the count handles is signalled; the lowest signalled index
// wins. Only that object is consumed (auto-reset events).
PLAT_API uint32_t wait_any(const Handle* handles, uint32_t count, uint32_t timeout_ms);

// Last-error codes set by the services of this layer (thread-local). Values follow
// the head unit's numbering so that code comparing them keeps working.
enum : uint32_t {
  kErrorSuccess = 0,
  kErrorFileNotFound = 2,
  kErrorPathNotFound = 3,
  kErrorAccessDenied = 5,
  kErrorInvalidHandle = 6,
  kErrorNotEnoughMemory = 8,
  kErrorNoMoreFiles = 18,
  kErrorSharingViolation = 32,
  kErrorFileExists = 80,
  kErrorInvalidParameter = 87,
  kErrorInsufficientBuffer = 122,
  kErrorModNotFound = 126,
  kErrorProcNotFound = 127,
  kErrorDirNotEmpty = 145,
  kErrorAlreadyExists = 183,
  kErrorMoreData = 234,
  kErrorTimeout = 1460,
};

PLAT_API uint32_t last_error();
PLAT_API void set_last_error(uint32_t code);

}  // namespace plat
