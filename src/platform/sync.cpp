// Recursive critical sections, events (private and named across processes) and
// interlocked counters.
#include <atomic>
#include <cstring>

#include "plat_internal.h"
#include "platform/config.h"
#include "platform/sync.h"

namespace plat {

// ---- critical sections ----------------------------------------------------

void init_critical_section(CriticalSection* section) {
  if (section == nullptr) return;
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // Recursive, so the owning thread can enter again without deadlocking itself. It has to leave as
  // many times as it entered before another thread gets in.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&section->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  // Read by delete_critical_section alone. Entering and leaving do not test it, so a section must
  // be initialised before its first use.
  section->initialised = 1;
}

void delete_critical_section(CriticalSection* section) {
  // The flag makes a second delete do nothing instead of destroying the mutex twice.
  if (section == nullptr || section->initialised == 0) return;
  pthread_mutex_destroy(&section->mutex);
  section->initialised = 0;
}

void enter_critical_section(CriticalSection* section) {
  if (section == nullptr) return;
  pthread_mutex_lock(&section->mutex);
}

bool try_enter_critical_section(CriticalSection* section) {
  if (section == nullptr) return false;
  // Does not block: it fails while another thread owns the section. The owner itself succeeds
  // again and then owes one more leave.
  return pthread_mutex_trylock(&section->mutex) == 0;
}

void leave_critical_section(CriticalSection* section) {
  if (section == nullptr) return;
  pthread_mutex_unlock(&section->mutex);
}

// ---- events ---------------------------------------------------------------

namespace {

// An event private to this process. Its fields are plain, so they are read and changed with
// wait_mutex held. A wait can succeed in two ways: through the lasting signalled state, or through
// a pulse that came after the waiter noted the generation.
struct EventObject : Object {
  EventObject(bool manual_reset, bool initial) : Object(ObjectKind::kEvent), manual(manual_reset), signalled(initial) {}
  bool waitable() const override { return true; }
  uint64_t pulse_generation() const override { return pulse_gen; }
  bool try_acquire(uint64_t pulse_seen) override {
    if (signalled) {
      // An auto-reset event is consumed by the wait that succeeds, so one set releases one waiter.
      // A manual one stays signalled until reset.
      if (!manual) signalled = false;
      return true;
    }
    // The generation keeps out threads that began waiting after the pulse, and the token count
    // limits how many of the earlier ones get through.
    if (pulse_seen != pulse_gen && pulse_tokens > 0) {
      if (!manual) --pulse_tokens;
      return true;
    }
    return false;
  }
  const bool manual;
  bool signalled;
  uint64_t pulse_gen = 0;
  int pulse_tokens = 0;  // releases left of the latest pulse (auto reset: one)
};

// State of a named event inside its shared segment. Only lock-free atomics, so
// that processes can change it concurrently.
struct SharedEventState {
  std::atomic<uint32_t> magic;
  std::atomic<uint32_t> manual;
  std::atomic<uint32_t> signalled;
  std::atomic<uint32_t> pulse_gen;
};
// Four 4-byte fields. Processes sharing a segment must agree on this layout, so a changed field
// changes it for all of them.
static_assert(sizeof(SharedEventState) == 16, "shared between processes");
// An atomic built on a lock would use one in the process's own memory, which would not hold off
// other processes.
static_assert(std::atomic<uint32_t>::is_always_lock_free, "shared between processes");
constexpr uint32_t kEventMagic = 0x4E455654;  // "NEVT"

// Works directly on the mapped segment, so state() may be used only after the segment has been
// opened. The manual flag also comes from there: a wait follows the mode stored in the segment,
// not the arguments this process passed.
struct NamedEventObject : Object {
  NamedEventObject() : Object(ObjectKind::kNamedEvent) {}
  // Runs for a failed open too, when named_event deletes the object, so close_named_segment has to
  // accept a segment left in its default state.
  ~NamedEventObject() override { close_named_segment(&segment); }
  bool waitable() const override { return true; }
  bool shared_state() const override { return true; }
  SharedEventState* state() const { return static_cast<SharedEventState*>(segment.base); }
  uint64_t pulse_generation() const override { return state()->pulse_gen.load(); }
  bool try_acquire(uint64_t pulse_seen) override {
    SharedEventState* s = state();
    if (s->manual.load() != 0) {
      if (s->signalled.load() != 0) return true;
    } else {
      uint32_t expected = 1;
      // The swap from 1 to 0 is one atomic step, so of several processes racing for an auto-reset
      // event one wins and the rest see 0.
      if (s->signalled.compare_exchange_strong(expected, 0)) return true;
    }
    // A pulse releases whoever waited when it happened (for an auto-reset event
    // every such waiter, which is the closest cross-process form of "one").
    return static_cast<uint32_t>(pulse_seen) != s->pulse_gen.load();
  }
  NamedSegment segment;
};

struct EventInit {
  bool manual;
  bool initial;
};

void init_event_segment(void* base, void* arg) {
  auto* init = static_cast<EventInit*>(arg);
  auto* s = static_cast<SharedEventState*>(base);
  s->manual = init->manual ? 1 : 0;
  s->signalled = init->initial ? 1 : 0;
  s->pulse_gen = 0;
  // Written last: a process that reads the magic value also sees the three fields stored before
  // it.
  s->magic = kEventMagic;
}

Handle named_event(const std::string& name, bool manual_reset, bool initial, SegmentOpen how, bool* already_existed) {
  auto* ev = new NamedEventObject();
  EventInit init{manual_reset, initial};
  bool existed = false;
  if (!open_named_segment("event", name, sizeof(SharedEventState), how, &existed, &ev->segment, init_event_segment,
                          &init)) {
    delete ev;
    return nullptr;
  }
  // The size is tested first, so the magic is not read from a segment too small to hold it.
  if (ev->segment.size < sizeof(SharedEventState) || ev->state()->magic.load() != kEventMagic) {
    delete ev;
    set_last_error(kErrorInvalidHandle);
    return nullptr;
  }
  if (already_existed != nullptr) *already_existed = existed;
  Handle h = register_object(ev);
  // Set after registration, so on success the last error tells the caller whether the event
  // existed before.
  set_last_error(existed ? kErrorAlreadyExists : kErrorSuccess);
  return h;
}

}  // namespace

Handle create_event(bool manual_reset, bool initially_signalled, const char* name, bool* already_existed) {
  // Cleared first, so the flag has a defined value on the private path and when opening a named
  // event fails.
  if (already_existed != nullptr) *already_existed = false;
  // Null and "" both mean a private event, which no other process can open by name.
  if (name == nullptr || *name == '\0') {
    set_last_error(kErrorSuccess);
    return register_object(new EventObject(manual_reset, initially_signalled));
  }
  return named_event(name, manual_reset, initially_signalled, SegmentOpen::kCreate, already_existed);
}

Handle create_event(bool manual_reset, bool initially_signalled, const char16_t* name, bool* already_existed) {
  std::string n = utf16_to_utf8(name);
  return create_event(manual_reset, initially_signalled, n.empty() ? nullptr : n.c_str(), already_existed);
}

Handle open_event(const char* name) {
  if (name == nullptr || *name == '\0') {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  // The two false values fill the initial state that named_event passes along; they do not
  // describe the event being opened.
  return named_event(name, false, false, SegmentOpen::kOpenExisting, nullptr);
}

Handle open_event(const char16_t* name) {
  std::string n = utf16_to_utf8(name);
  return open_event(n.c_str());
}

namespace {

enum class EventOp { kSet, kReset, kPulse };

// Common path of set, reset and pulse. The reference from acquire_any_object keeps the object
// alive during the change, and each path past the null test gives it back at the end.
bool modify_event(Handle h, EventOp op) {
  Object* o = acquire_any_object(h);
  if (o == nullptr) return false;
  bool ok = true;
  if (o->kind == ObjectKind::kEvent) {
    std::lock_guard<std::mutex> g(wait_mutex());
    auto* ev = static_cast<EventObject*>(o);
    switch (op) {
      case EventOp::kSet:
        ev->signalled = true;
        break;
      case EventOp::kReset:
        ev->signalled = false;
        break;
      case EventOp::kPulse:
        // A pulse leaves the event unsignalled even if it was set before. With nobody waiting,
        // that is its whole effect.
        ev->signalled = false;
        if (ev->waiters > 0) {
          ++ev->pulse_gen;
          // With three waiters at generation 0, a pulse makes it 1. A manual event gets 3 tokens
          // and does not spend them, so all three pass. An auto-reset event gets 1, and the first
          // waiter to try takes it.
          ev->pulse_tokens = ev->manual ? ev->waiters : 1;
        }
        break;
    }
    notify_waiters_locked();
  } else if (o->kind == ObjectKind::kNamedEvent) {
    SharedEventState* s = static_cast<NamedEventObject*>(o)->state();
    switch (op) {
      case EventOp::kSet:
        s->signalled = 1;
        break;
      case EventOp::kReset:
        s->signalled = 0;
        break;
      case EventOp::kPulse:
        s->signalled = 0;
        // Waiters in other processes are not counted here, so the generation advances
        // unconditionally. A thread that starts waiting later reads the new number and is not
        // released by this pulse.
        s->pulse_gen.fetch_add(1);
        break;
    }
    // The variant that takes no lock from its caller, since this branch changes atomics and does
    // not hold wait_mutex.
    notify_waiters();
  } else {
    set_last_error(kErrorInvalidHandle);
    ok = false;
  }
  release_object(o);
  return ok;
}

}  // namespace

bool set_event(Handle event) { return modify_event(event, EventOp::kSet); }
bool reset_event(Handle event) { return modify_event(event, EventOp::kReset); }
bool pulse_event(Handle event) { return modify_event(event, EventOp::kPulse); }

// Looks without consuming: an auto-reset event stays signalled. A pulse is not visible here, and
// objects of other kinds give false.
bool event_is_signalled(Handle event) {
  Object* o = acquire_any_object(event);
  if (o == nullptr) return false;
  bool on = false;
  if (o->kind == ObjectKind::kEvent) {
    std::lock_guard<std::mutex> g(wait_mutex());
    on = static_cast<EventObject*>(o)->signalled;
  } else if (o->kind == ObjectKind::kNamedEvent) {
    on = static_cast<NamedEventObject*>(o)->state()->signalled.load() != 0;
  }
  release_object(o);
  return on;
}

// ---- interlocked ----------------------------------------------------------

int32_t interlocked_increment(volatile int32_t* target) {
  // Returns the new value, as does the decrement, while interlocked_exchange_add returns the old
  // one: adding 3 to 5 stores 8 and returns 5.
  return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}
int32_t interlocked_decrement(volatile int32_t* target) {
  return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}
int32_t interlocked_exchange(volatile int32_t* target, int32_t value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
int32_t interlocked_compare_exchange(volatile int32_t* target, int32_t exchange, int32_t comparand) {
  // The strong form (false) is needed because callers detect success by comparing the result with
  // their comparand. A spurious failure would return that same value without having stored
  // anything. With 7 in the target and 5 as comparand, nothing is stored and 7 is returned.
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;  // holds the previous value in both outcomes
}
int32_t interlocked_exchange_add(volatile int32_t* target, int32_t value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}

}  // namespace plat
