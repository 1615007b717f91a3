// Threads: start, identifiers, recorded priorities and exit codes.
#include <pthread.h>
#include <unistd.h>

#include <atomic>

#include "plat_internal.h"
#include "platform/thread.h"

namespace plat {
namespace {

// Runs procedures on detached native threads and keeps a reference-counted object for each,
// through which handles reach its id, priority and exit code. The creator fills in the object
// before the thread starts; the thread publishes its result under wait_mutex and wakes waiters.
// Ids come from one counter, whether handed out at creation or on a thread's first request for its
// own id. Zero stands for no id.
std::atomic<uint32_t> g_next_thread_id{1};
thread_local uint32_t t_thread_id = 0;

struct ThreadObject : Object {
  ThreadObject() : Object(ObjectKind::kThread) {}
  bool waitable() const override { return true; }
  // The flag is not cleared by a wait, so any number of waits succeed once the thread has ended.
  bool try_acquire(uint64_t) override { return finished; }
  ThreadProc proc = nullptr;
  void* parameter = nullptr;
  uint32_t id = 0;
  int priority = kPriorityNormal;  // under wait_mutex()
  bool finished = false;           // under wait_mutex()
  uint32_t exit_code = kStillActive;
};

void* thread_main(void* arg) {
  auto* t = static_cast<ThreadObject*>(arg);
  // Must precede the procedure; otherwise current_thread_id would draw a fresh number there,
  // different from the one create_thread reported.
  t_thread_id = t->id;
  uint32_t code = 0xFFFFFFFFu;
  try {
    code = t->proc(t->parameter);
  } catch (...) {
    // Nothing may leave a thread procedure; the thread ends with a failure code.
  }
  {
    // Code and flag change under one lock, so a woken waiter that asks for the exit code gets the
    // final one.
    std::lock_guard<std::mutex> lock(wait_mutex());
    t->exit_code = code;
    t->finished = true;
    notify_waiters_locked();
  }
  release_object(t);  // the thread's own reference
  return nullptr;
}

}  // namespace

uint32_t current_thread_id() {
  // Reached with 0 on threads not started by create_thread. If the main thread asks first it gets
  // 1, and the next created thread gets 2.
  if (t_thread_id == 0) t_thread_id = g_next_thread_id.fetch_add(1);
  return t_thread_id;
}

uint32_t current_process_id() { return static_cast<uint32_t>(getpid()); }

Handle create_thread(ThreadProc proc, void* parameter, uint32_t* thread_id) {
  if (proc == nullptr) {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  auto* t = new ThreadObject();
  t->proc = proc;
  t->parameter = parameter;
  t->id = g_next_thread_id.fetch_add(1);
  // Set before the thread can run, so whichever ends first, the handle or the thread, leaves the
  // object alive for the other.
  t->refs = 2;  // the handle and the running thread
  Handle h = register_object(t);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // Nobody joins these threads. Their end is seen through the finished flag, and the system
  // reclaims a detached thread by itself.
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t native;
  int rc = pthread_create(&native, &attr, thread_main, t);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    release_object(t);
    release_object(t);
    set_last_error(kErrorNotEnoughMemory);
    return nullptr;
  }
  if (thread_id != nullptr) *thread_id = t->id;
  return h;
}

bool set_thread_priority(Handle thread, int level) {
  // Smaller numbers are more urgent, so time critical is the lower bound and idle the upper. The
  // level is stored for get_thread_priority and is not passed to the scheduler.
  if (level < kPriorityTimeCritical || level > kPriorityIdle) {
    set_last_error(kErrorInvalidParameter);
    return false;
  }
  Object* o = acquire_object(thread, ObjectKind::kThread);
  if (o == nullptr) return false;
  {
    std::lock_guard<std::mutex> lock(wait_mutex());
    static_cast<ThreadObject*>(o)->priority = level;
  }
  release_object(o);
  return true;
}

int get_thread_priority(Handle thread) {
  Object* o = acquire_object(thread, ObjectKind::kThread);
  if (o == nullptr) return -1;
  int level;
  {
    std::lock_guard<std::mutex> lock(wait_mutex());
    level = static_cast<ThreadObject*>(o)->priority;
  }
  release_object(o);
  return level;
}

bool get_thread_exit_code(Handle thread, uint32_t* exit_code) {
  Object* o = acquire_object(thread, ObjectKind::kThread);
  if (o == nullptr) return false;
  {
    std::lock_guard<std::mutex> lock(wait_mutex());
    auto* t = static_cast<ThreadObject*>(o);
    // A procedure that returns kStillActive itself can't be told from a running thread here; wait
    // on the handle to be certain.
    if (exit_code != nullptr) *exit_code = t->finished ? t->exit_code : kStillActive;
  }
  release_object(o);
  return true;
}

uint32_t get_thread_id(Handle thread) {
  Object* o = acquire_object(thread, ObjectKind::kThread);
  if (o == nullptr) return 0;
  // Read without the lock because the id is fixed before the object is registered.
  uint32_t id = static_cast<ThreadObject*>(o)->id;
  release_object(o);
  return id;
}

}  // namespace plat
