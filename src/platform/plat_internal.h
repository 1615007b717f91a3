// Internals shared by the platform layer's source files (not installed for other
// folders).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/handle.h"

namespace plat {

enum class ObjectKind : uint32_t {
  kThread = 1,
  kEvent,
  kNamedEvent,
  kMapping,
  kProcess,
  kRunningProcess,
  kMsgQueue,
  kDeviceRequest,
};

// Base of every handle object. Signal state is read and changed under
// wait_mutex(); every change that may release a waiter calls notify_waiters().
struct Object {
  explicit Object(ObjectKind k) : kind(k) {}
  virtual ~Object() = default;
  // True when a wait on the object may end now; consumes the signal of an
  // auto-reset object. pulse_seen is the object's pulse generation recorded when
  // the wait began. Called under wait_mutex().
  virtual bool try_acquire(uint64_t pulse_seen) { (void)pulse_seen; return false; }
  virtual bool waitable() const { return false; }
  // Changed by another process (polled while waiting).
  virtual bool shared_state() const { return false; }
  virtual uint64_t pulse_generation() const { return 0; }
  // Called under wait_mutex() when a waiter starts / stops waiting on it.
  int waiters = 0;

  const ObjectKind kind;
  int refs = 1;  // under wait_mutex()
};

std::mutex& wait_mutex();
void notify_waiters();  // takes wait_mutex() itself
void notify_waiters_locked();

// Registers a new object (one reference) and returns it as a handle.
Handle register_object(Object* object);
// A new reference to a live object of the given kind (any kind when kind is 0),
// or null (last error set to kErrorInvalidHandle).
Object* acquire_object(Handle h, ObjectKind kind);
Object* acquire_any_object(Handle h);
void release_object(Object* object);

// Clock used by waits: milliseconds on a 64-bit scale, either the real monotonic
// clock or the fake clock.
bool fake_clock_now(uint64_t* ms);  // false when no fake clock is installed
uint64_t monotonic_ms();

// Wait with time-out on the active clock (fake or real) on no objects: the sleep
// of the fake clock without auto-advance.
void sleep_on_fake_clock(uint32_t ms);

// Named cross-process segment (shm) whose life follows its holders (flock).
struct NamedSegment {
  int fd = -1;
  void* base = nullptr;
  size_t size = 0;
  std::string shm_name;
};
enum class SegmentOpen { kCreate, kOpenExisting };
// init(base) runs for a fresh segment while the creation lock is held.
bool open_named_segment(const char* kind, const std::string& name, size_t size, SegmentOpen how,
                        bool* existed, NamedSegment* out, void (*init)(void* base, void* arg), void* arg);
void close_named_segment(NamedSegment* seg);
// "navi-<uid>-<runtime folder digest>-<kind>-<encoded name>" (the digest: the
// low 32 bits of FNV-1a over the runtime folder, 8 hex digits) with characters outside [A-Za-z0-9._-]
// percent-encoded (long names are shortened with a digest).
std::string shm_object_name(const char* kind, const std::string& name);

// Configuration bits used inside the layer.
void ensure_config();

}  // namespace plat
