// Handle objects, their registry, and waits on one or several of them.
#include <algorithm>
#include <chrono>
#include <unordered_set>
#include <vector>

#include "plat_internal.h"
#include "platform/handle.h"

namespace plat {
namespace {

// Keeps the set of live handle objects, counts the references to them and lets a thread wait until
// one of several can be acquired. One mutex guards the set and the counts, and one condition
// variable serves every wait: a change is announced to all waiters, and each tests its own objects
// again. acquire_object and acquire_any_object add a reference that release_object must drop; an
// object is destroyed with its last one.
std::mutex g_wait_mutex;
std::condition_variable g_wait_cv;

// Live objects; a handle that is not in here is rejected, so a stale or garbage
// handle gives a clean failure instead of a crash.
std::unordered_set<Object*>& live() {
  static auto* set = new std::unordered_set<Object*>();
  return *set;
}

thread_local uint32_t t_last_error = 0;

}  // namespace

std::mutex& wait_mutex() { return g_wait_mutex; }

// Call with wait_mutex() held. notify_waiters takes the mutex itself and must not be called under
// it, as the mutex is not recursive.
void notify_waiters_locked() { g_wait_cv.notify_all(); }

void notify_waiters() {
  std::lock_guard<std::mutex> lock(g_wait_mutex);
  g_wait_cv.notify_all();
}

uint32_t last_error() { return t_last_error; }
void set_last_error(uint32_t code) { t_last_error = code; }

Handle register_object(Object* object) {
  std::lock_guard<std::mutex> lock(g_wait_mutex);
  live().insert(object);
  return object;
}

static Object* acquire_locked(Handle h, ObjectKind kind, bool any_kind) {
  // The caller holds g_wait_mutex. The set is searched before h->kind is read, so a pointer not in
  // it is never followed.
  if (h == nullptr || live().count(h) == 0 || (!any_kind && h->kind != kind)) return nullptr;
  ++h->refs;
  return h;
}

Object* acquire_object(Handle h, ObjectKind kind) {
  std::lock_guard<std::mutex> lock(g_wait_mutex);
  Object* o = acquire_locked(h, kind, false);
  if (o == nullptr) set_last_error(kErrorInvalidHandle);
  return o;
}

Object* acquire_any_object(Handle h) {
  std::lock_guard<std::mutex> lock(g_wait_mutex);
  Object* o = acquire_locked(h, ObjectKind::kThread, true);
  if (o == nullptr) set_last_error(kErrorInvalidHandle);
  return o;
}

void release_object(Object* object) {
  if (object == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(g_wait_mutex);
    if (--object->refs > 0) return;
    live().erase(object);
  }
  // Deleted outside the lock and after leaving the set, so no new reference can be taken and a
  // slow destructor does not hold up other handles.
  delete object;
}

bool close_handle(Handle h) {
  Object* o = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_wait_mutex);
    if (h == nullptr || live().count(h) == 0) {
      set_last_error(kErrorInvalidHandle);
      return false;
    }
    o = h;
  }
  release_object(o);
  return true;
}

// Returns the same pointer with one more reference, so each duplicate needs its own close_handle.
Handle duplicate_handle(Handle h) { return acquire_any_object(h); }

uint32_t wait(Handle h, uint32_t timeout_ms) { return wait_any(&h, 1, timeout_ms); }

uint32_t wait_any(const Handle* handles, uint32_t count, uint32_t timeout_ms) {
  if (handles == nullptr || count == 0 || count > kMaximumWaitObjects) {
    set_last_error(kErrorInvalidParameter);
    return kWaitFailed;
  }
  std::vector<Object*> objects(count, nullptr);
  std::vector<uint64_t> pulses(count, 0);
  std::unique_lock<std::mutex> lock(g_wait_mutex);
  bool any_shared = false;
  for (uint32_t i = 0; i < count; ++i) {
    Object* o = acquire_locked(handles[i], ObjectKind::kThread, true);
    if (o == nullptr || !o->waitable()) {
      if (o != nullptr) --o->refs;  // cannot reach 0: the handle still holds one
      for (uint32_t j = 0; j < i; ++j) --objects[j]->refs;
      set_last_error(o == nullptr ? kErrorInvalidHandle : kErrorInvalidParameter);
      return kWaitFailed;
    }
    objects[i] = o;
    pulses[i] = o->pulse_generation();
    ++o->waiters;
    any_shared = any_shared || o->shared_state();
  }

  uint64_t start = 0;
  bool fake = fake_clock_now(&start);
  if (!fake) start = monotonic_ms();
  const uint64_t deadline = start + timeout_ms;
  uint32_t poll_ms = 1;
  uint32_t result = kWaitTimeout;
  for (;;) {
    bool done = false;
    for (uint32_t i = 0; i < count; ++i) {
      // Tested in index order, so the lowest ready handle wins and only that one is acquired.
      if (objects[i]->try_acquire(pulses[i])) {
        result = kWaitObject0 + i;
        done = true;
        break;
      }
    }
    // A timeout of 0 ends after one round of tests without sleeping.
    if (done || timeout_ms == 0) break;
    uint64_t now = 0;
    fake = fake_clock_now(&now);
    if (!fake) now = monotonic_ms();
    if (timeout_ms != kInfinite && now >= deadline) break;
    if (fake || timeout_ms == kInfinite) {
      // Woken by any signal or clock advance; objects changed by other processes
      // are polled with a growing interval.
      if (any_shared) {
        g_wait_cv.wait_for(lock, std::chrono::milliseconds(poll_ms));
        // The interval grows through 1, 2, 4, 8 and 16 ms and then stays at 16.
        poll_ms = std::min<uint32_t>(poll_ms * 2, 16);
      } else {
        g_wait_cv.wait(lock);
      }
    } else {
      uint64_t left = deadline - now;
      if (any_shared) {
        // With 100 ms left and poll_ms at 4, this sleeps at most 4 ms before testing again.
        left = std::min<uint64_t>(left, poll_ms);
        poll_ms = std::min<uint32_t>(poll_ms * 2, 16);
      }
      g_wait_cv.wait_for(lock, std::chrono::milliseconds(left));
    }
  }
  std::vector<Object*> to_delete;
  for (Object* o : objects) {
    --o->waiters;
    // Zero here means the handle was closed during the wait. Such objects leave the set under the
    // lock and are deleted once it is released.
    if (--o->refs == 0) {
      live().erase(o);
      to_delete.push_back(o);
    }
  }
  lock.unlock();
  for (Object* o : to_delete) delete o;
  if (result == kWaitTimeout) set_last_error(kErrorTimeout);
  return result;
}

}  // namespace plat
