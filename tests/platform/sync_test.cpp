// Threads, critical sections, events, waits and interlocked counters.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "child_process.h"
#include "platform/platform.h"

namespace {

using plat::Handle;

// The argument's own bits come back as the exit code, so a test chooses the code by what it
// passes: 42 cast to a pointer returns as 42.
uint32_t return_code(void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The thread's exit code is the result of its wait, so a test can tell from outside how the wait
// ended. The 5000 ms limit ends the thread even if the event stays off.
uint32_t wait_on_event(void* p) { return plat::wait(static_cast<Handle>(p), 5000); }

uint32_t throws(void*) { throw std::runtime_error("escapes the thread procedure"); }

struct RuntimeDir : ::testing::Test {
  // Named objects and lock files of these tests live in a private runtime folder.
  void SetUp() override {
    setenv("NAVI_RUNTIME_DIR", dir.path().c_str(), 1);
    plat::InitOptions o;
    o.runtime_dir = dir.path().c_str();
    plat::init(&o);
  }
  // Being a member, the folder exists before SetUp runs and lasts until the test body has ended.
  // GoogleTest builds a new fixture for each test, so no two tests share one.
  plat_test::TempDir dir;
};

TEST(PlatformThread, WaitEndsWithThreadAndReportsExitCode) {
  // Starts at 0 so that the non-zero check below proves create_thread wrote an id.
  uint32_t id = 0;
  Handle t = plat::create_thread(return_code, reinterpret_cast<void*>(uintptr_t{42}), &id);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, plat::current_thread_id());
  EXPECT_EQ(plat::get_thread_id(t), id);
  EXPECT_EQ(plat::wait(t, 5000), plat::kWaitObject0);
  uint32_t code = 0;
  ASSERT_TRUE(plat::get_thread_exit_code(t, &code));
  EXPECT_EQ(code, 42u);
  // An ended thread stays signalled.
  EXPECT_EQ(plat::wait(t, 0), plat::kWaitObject0);
  EXPECT_TRUE(plat::close_handle(t));
}

TEST(PlatformThread, RunningThreadReportsStillActiveAndTimesOut) {
  // Keeps the thread inside its wait until set_event, so the first exit code is read while the
  // thread is certain to be running.
  Handle ev = plat::create_event(true, false);
  Handle t = plat::create_thread(wait_on_event, ev);
  ASSERT_NE(t, nullptr);
  uint32_t code = 0;
  ASSERT_TRUE(plat::get_thread_exit_code(t, &code));
  EXPECT_EQ(code, plat::kStillActive);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(plat::wait(t, 30), plat::kWaitTimeout);
  // One millisecond less than the 30 asked for, which leaves room for rounding between two clocks.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(29));
  plat::set_event(ev);
  EXPECT_EQ(plat::wait(t, 5000), plat::kWaitObject0);
  ASSERT_TRUE(plat::get_thread_exit_code(t, &code));
  // The code is what wait_on_event returned: kWaitObject0 shows that the event woke the thread and
  // not its own time-out.
  EXPECT_EQ(code, plat::kWaitObject0);
  plat::close_handle(t);
  plat::close_handle(ev);
}

TEST(PlatformThread, ExceptionEndsOnlyTheThread) {
  Handle t = plat::create_thread(throws, nullptr);
  ASSERT_EQ(plat::wait(t, 5000), plat::kWaitObject0);
  uint32_t code = 0;
  plat::get_thread_exit_code(t, &code);
  // An exception that leaves a plain std::thread procedure ends the whole process through
  // std::terminate. Here the thread ends with all bits set in its code, and the test goes on.
  EXPECT_EQ(code, 0xFFFFFFFFu);
  plat::close_handle(t);
}

TEST(PlatformThread, PrioritiesAreRecordedInRange) {
  Handle ev = plat::create_event(true, false);
  Handle t = plat::create_thread(wait_on_event, ev);
  EXPECT_EQ(plat::get_thread_priority(t), plat::kPriorityNormal);
  for (int level : {0, 1, 2, 4, 7}) {
    EXPECT_TRUE(plat::set_thread_priority(t, level));
    EXPECT_EQ(plat::get_thread_priority(t), level);
  }
  // 8 and -1 are the first values beyond either end of the accepted levels, 0 to 7.
  EXPECT_FALSE(plat::set_thread_priority(t, 8));
  EXPECT_FALSE(plat::set_thread_priority(t, -1));
  EXPECT_FALSE(plat::set_thread_priority(nullptr, 3));
  plat::set_event(ev);
  plat::wait(t, 5000);
  plat::close_handle(t);
  plat::close_handle(ev);
}

TEST(PlatformWait, BadHandlesAndCountsFail) {
  // Auto-reset and already signalled: a wait that succeeded by mistake would switch it off, which
  // the check after the failed waits would notice.
  Handle ev = plat::create_event(false, true);
  // The good, signalled handle comes first. A wait that took it before looking at the null one
  // would return index 0 instead of failing.
  Handle list[2] = {ev, nullptr};
  EXPECT_EQ(plat::wait(nullptr, 0), plat::kWaitFailed);
  EXPECT_EQ(plat::last_error(), plat::kErrorInvalidHandle);
  EXPECT_EQ(plat::wait_any(list, 2, 0), plat::kWaitFailed);
  EXPECT_EQ(plat::wait_any(list, 0, 0), plat::kWaitFailed);
  // The list has only two elements, so the count has to be refused before the handles are read.
  EXPECT_EQ(plat::wait_any(list, plat::kMaximumWaitObjects + 1, 0), plat::kWaitFailed);
  // The failed waits did not consume the auto-reset event.
  EXPECT_TRUE(plat::event_is_signalled(ev));
  ASSERT_TRUE(plat::close_handle(ev));
  // A closed handle is rejected, not followed.
  EXPECT_EQ(plat::wait(ev, 0), plat::kWaitFailed);
  EXPECT_FALSE(plat::close_handle(ev));
  // A mapping is not waitable.
  Handle m = plat::create_shared_mapping(static_cast<const char*>(nullptr), 4096);
  EXPECT_EQ(plat::wait(m, 0), plat::kWaitFailed);
  plat::close_handle(m);
}

TEST(PlatformWait, WaitAnyReportsLowestSignalledIndexAndConsumesOnlyIt) {
  Handle a = plat::create_event(false, false);
  Handle b = plat::create_event(false, true);
  Handle c = plat::create_event(false, true);
  Handle list[3] = {a, b, c};
  // Both b and c are signalled and a is not, so index 1 wins. Only b is reset, which leaves c for
  // the next call to find at index 2; the third call finds nothing and times out.
  EXPECT_EQ(plat::wait_any(list, 3, 0), plat::kWaitObject0 + 1);
  EXPECT_FALSE(plat::event_is_signalled(b));
  EXPECT_TRUE(plat::event_is_signalled(c));
  EXPECT_EQ(plat::wait_any(list, 3, 0), plat::kWaitObject0 + 2);
  EXPECT_EQ(plat::wait_any(list, 3, 10), plat::kWaitTimeout);
  for (Handle h : list) plat::close_handle(h);
}

TEST(PlatformEvent, ManualAndAutoResetSemantics) {
  struct Case {
    bool manual;
    bool initial;
    uint32_t first, second;  // results of two waits with time-out 0
  };
  // Only the auto-reset event that starts signalled gives two different results: its first wait
  // switches it off, so the second times out.
  const Case cases[] = {
      {true, true, plat::kWaitObject0, plat::kWaitObject0},
      {false, true, plat::kWaitObject0, plat::kWaitTimeout},
      {true, false, plat::kWaitTimeout, plat::kWaitTimeout},
      {false, false, plat::kWaitTimeout, plat::kWaitTimeout},
  };
  for (const Case& c : cases) {
    Handle ev = plat::create_event(c.manual, c.initial);
    EXPECT_EQ(plat::wait(ev, 0), c.first) << c.manual << c.initial;
    EXPECT_EQ(plat::wait(ev, 0), c.second) << c.manual << c.initial;
    plat::set_event(ev);
    EXPECT_EQ(plat::wait(ev, 0), plat::kWaitObject0);
    // Matters for the manual events, which are still signalled after the wait above; the
    // auto-reset ones were already switched off by it.
    plat::reset_event(ev);
    EXPECT_EQ(plat::wait(ev, 0), plat::kWaitTimeout);
    plat::close_handle(ev);
  }
}

// Shared by a test and its waiter threads. It lives on the test's stack, so the threads must have
// ended before the test returns. The counters are atomic because several threads raise them.
struct PulseWaiters {
  Handle ev;
  std::atomic<int> started{0};
  std::atomic<int> released{0};
};

uint32_t pulse_waiter(void* p) {
  auto* w = static_cast<PulseWaiters*>(p);
  ++w->started;
  // A waiter that is not released gives up after 1000 ms, well inside the 5000 ms its test allows
  // for the thread to end. It then returns the time-out without raising the released counter.
  uint32_t r = plat::wait(w->ev, 1000);
  if (r == plat::kWaitObject0) ++w->released;
  return r;
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. Three threads wait on
// one event, one pulse follows, and the number released must match.
void pulse_case(bool manual, int expected_released) {
  PulseWaiters w;
  w.ev = plat::create_event(manual, false);
  Handle threads[3];
  for (Handle& t : threads) t = plat::create_thread(pulse_waiter, &w);
  // Give the three threads time to start waiting.
  plat::sleep_ms(50);
  ASSERT_TRUE(plat::pulse_event(w.ev));
  EXPECT_FALSE(plat::event_is_signalled(w.ev));
  for (Handle t : threads) {
    EXPECT_EQ(plat::wait(t, 5000), plat::kWaitObject0);
    plat::close_handle(t);
  }
  // Read after all three threads have ended, so the count is final. In the auto-reset case the two
  // waiters left over must first run out their 1000 ms.
  EXPECT_EQ(w.released.load(), expected_released);
  plat::close_handle(w.ev);
}

TEST(PlatformEvent, PulseReleasesCurrentWaitersOnly) {
  // A manual-reset pulse frees all three waiters, an auto-reset pulse just one.
  pulse_case(true, 3);
  pulse_case(false, 1);
  // Without waiters a pulse leaves nothing behind.
  Handle ev = plat::create_event(false, false);
  plat::pulse_event(ev);
  EXPECT_EQ(plat::wait(ev, 0), plat::kWaitTimeout);
  plat::close_handle(ev);
}

TEST(PlatformEvent, AutoResetReleasesOneWaiterPerSet) {
  PulseWaiters w;
  w.ev = plat::create_event(false, false);
  Handle threads[2];
  for (Handle& t : threads) t = plat::create_thread(pulse_waiter, &w);
  plat::sleep_ms(20);
  plat::set_event(w.ev);
  // The pause separates the two sets. An event is either on or off and does not count, so a second
  // set before a waiter took the first would be lost, and only one thread would be released.
  plat::sleep_ms(50);
  EXPECT_EQ(w.released.load(), 1);
  plat::set_event(w.ev);
  for (Handle t : threads) {
    EXPECT_EQ(plat::wait(t, 5000), plat::kWaitObject0);
    plat::close_handle(t);
  }
  EXPECT_EQ(w.released.load(), 2);
  plat::close_handle(w.ev);
}

struct Shared {
  plat::CriticalSection cs;
  int value = 0;
  std::atomic<bool> other_got_it{false};
};

// Tries the lock from a second thread and gives it back at once if it got it, so the thread never
// ends as owner. The result is left in the flag for the test to read.
uint32_t try_lock(void* p) {
  auto* s = static_cast<Shared*>(p);
  bool got = plat::try_enter_critical_section(&s->cs);
  if (got) plat::leave_critical_section(&s->cs);
  s->other_got_it = got;
  return got ? 1 : 0;
}

TEST(PlatformCriticalSection, IsRecursiveAndExcludesOtherThreads) {
  Shared s{};
  plat::init_critical_section(&s.cs);
  plat::enter_critical_section(&s.cs);
  plat::enter_critical_section(&s.cs);  // the owner enters again
  // Two enters and one leave: the section is still owned, so the other thread's try must fail. The
  // try needs its own thread, since the owner would simply enter again.
  plat::leave_critical_section(&s.cs);
  Handle t = plat::create_thread(try_lock, &s);
  plat::wait(t, 5000);
  plat::close_handle(t);
  EXPECT_FALSE(s.other_got_it.load());
  // Balances the first enter. Now the section is free and the same try succeeds.
  plat::leave_critical_section(&s.cs);
  t = plat::create_thread(try_lock, &s);
  plat::wait(t, 5000);
  plat::close_handle(t);
  EXPECT_TRUE(s.other_got_it.load());
  plat::delete_critical_section(&s.cs);
}

struct Counter {
  int32_t value = 0;
};

// Each thread adds 20000 and takes away 5000, a net 15000. Mixing both directions would show a
// lost update of either kind.
uint32_t bump(void* p) {
  auto* c = static_cast<Counter*>(p);
  for (int i = 0; i < 20000; ++i) plat::interlocked_increment(&c->value);
  for (int i = 0; i < 5000; ++i) plat::interlocked_decrement(&c->value);
  return 0;
}

TEST(PlatformInterlocked, CountsFromManyThreadsAndReturnsDocumentedValues) {
  Counter c;
  std::vector<Handle> threads;
  for (int i = 0; i < 4; ++i) threads.push_back(plat::create_thread(bump, &c));
  for (Handle t : threads) {
    // The waits must come before the total is read, because the counter is a plain integer that
    // other threads are still changing until then.
    plat::wait(t, plat::kInfinite);
    plat::close_handle(t);
  }
  EXPECT_EQ(c.value, 4 * 15000);
  int32_t v = 5;
  EXPECT_EQ(plat::interlocked_increment(&v), 6);
  EXPECT_EQ(plat::interlocked_decrement(&v), 5);
  EXPECT_EQ(plat::interlocked_exchange(&v, 9), 5);
  // The new value comes before the one compared with: v is 9, not 8, so the 1 is not stored. The
  // return value is the old content in either case.
  EXPECT_EQ(plat::interlocked_compare_exchange(&v, 1, 8), 9);  // no match: unchanged
  EXPECT_EQ(v, 9);
  EXPECT_EQ(plat::interlocked_compare_exchange(&v, 1, 9), 9);
  EXPECT_EQ(v, 1);
  // Returns the value from before the addition, unlike interlocked_increment above, which returns
  // the new one.
  EXPECT_EQ(plat::interlocked_exchange_add(&v, 10), 1);
  EXPECT_EQ(v, 11);
  int32_t max = INT32_MAX;
  EXPECT_EQ(plat::interlocked_increment(&max), INT32_MIN);  // wraps
}

using PlatformNamedEvent = RuntimeDir;

TEST_F(PlatformNamedEvent, CreatorDecidesAndLaterCreatorsSeeItExists) {
  const std::string name = plat_test::unique_name("CLOSE_EVENT");
  // Starts as true, so the false expected below must have been written by the call.
  bool existed = true;
  Handle a = plat::create_event(true, false, name.c_str(), &existed);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(existed);
  // The UTF-16 form of the name must reach the same event as the UTF-8 form. Both flags are the
  // opposite of the first call's, so the waits below show which call's settings hold.
  Handle b = plat::create_event(false, true, plat::utf8_to_utf16(name).c_str(), &existed);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(existed);
  EXPECT_EQ(plat::last_error(), plat::kErrorAlreadyExists);
  // The second creation's arguments did not change the event: manual, off.
  EXPECT_EQ(plat::wait(b, 0), plat::kWaitTimeout);
  plat::set_event(a);
  EXPECT_EQ(plat::wait(b, 0), plat::kWaitObject0);
  EXPECT_EQ(plat::wait(b, 0), plat::kWaitObject0);
  plat::close_handle(a);
  plat::close_handle(b);
  // Gone with its last handle.
  EXPECT_EQ(plat::open_event(name.c_str()), nullptr);
  EXPECT_EQ(plat::last_error(), plat::kErrorFileNotFound);
}

TEST_F(PlatformNamedEvent, AnotherProcessSetsIt) {
  const std::string name = plat_test::unique_name("CLOSE_EVENT");
  Handle ev = plat::create_event(false, false, name.c_str());
  ASSERT_NE(ev, nullptr);
  Handle other = plat::create_event(false, false);
  // The first event is never set, so the result must be index 1, which also shows that the named
  // event works in a list with an unnamed one.
  Handle list[2] = {other, ev};
  pid_t child = plat_test::start_child("set-event", name);
  EXPECT_EQ(plat::wait_any(list, 2, 10000), plat::kWaitObject0 + 1);
  EXPECT_EQ(plat_test::wait_child(child), 0);
  EXPECT_EQ(plat::wait(ev, 0), plat::kWaitTimeout);  // auto reset
  plat::close_handle(ev);
  plat::close_handle(other);
}

TEST_F(PlatformNamedEvent, AnotherProcessWaitsForIt) {
  const std::string name = plat_test::unique_name("CLOSE_EVENT");
  const std::string ready = dir.path() + "/ready";
  Handle ev = plat::create_event(false, false, name.c_str());
  // The child's argument is one text with fields split by bars: event name, time-out in
  // milliseconds, and the file that the test waits for.
  pid_t child = plat_test::start_child("wait-event", name + "|10000|" + ready);
  ASSERT_TRUE(plat_test::wait_for_file(ready));
  plat::set_event(ev);
  EXPECT_EQ(plat_test::wait_child(child), 0);
  // And a waiter in another process times out when nobody sets it.
  EXPECT_EQ(plat_test::run_child("wait-event", name + "|20|" + ready), 1);
  plat::close_handle(ev);
}

TEST_F(PlatformNamedEvent, LeftOverOfKilledProcessIsNotReportedAsExisting) {
  const std::string name = plat_test::unique_name("CLOSE_EVENT");
  const std::string ready = dir.path() + "/ready";
  pid_t child = plat_test::start_child("hold-event", name + "|" + ready);
  ASSERT_TRUE(plat_test::wait_for_file(ready));
  bool existed = false;
  Handle seen = plat::create_event(false, false, name.c_str(), &existed);
  EXPECT_TRUE(existed);
  // These arguments asked for an auto-reset event that is off; the state found is the holder's.
  EXPECT_EQ(plat::wait(seen, 0), plat::kWaitObject0);  // the holder made it manual and signalled
  // Has to happen before the kill. A handle still open here would keep the event alive, and the
  // creation below would rightly report it as existing.
  plat::close_handle(seen);
  kill(child, SIGKILL);
  // A child ended by a signal is reported as 128 plus the signal number, 137 for SIGKILL.
  EXPECT_EQ(plat_test::wait_child(child), 128 + SIGKILL);
  Handle fresh = plat::create_event(false, false, name.c_str(), &existed);
  EXPECT_FALSE(existed);
  EXPECT_EQ(plat::wait(fresh, 0), plat::kWaitTimeout);
  plat::close_handle(fresh);
}

}  // namespace

namespace {

TEST_F(PlatformNamedEvent, AnyNameTextIsItsOwnEvent) {
  const std::string base = plat_test::unique_name("n");
  // Pairs that a careless mapping of names would merge: a slash against an underscore, and two
  // 300-letter tails that differ only in the last letter. The last name adds bytes outside ASCII.
  const std::string names[] = {base + "Local\\a/b c", base + "Local\\a_b c", base + std::string(300, 'x'),
                               base + std::string(299, 'x') + "y", base + "\xE4\xB8\xAD"};
  // The handles stay open through the loop, since an event that is gone with its last handle could
  // not clash with a later name.
  std::vector<Handle> handles;
  for (const std::string& n : names) {
    bool existed = true;
    handles.push_back(plat::create_event(true, false, n.c_str(), &existed));
    ASSERT_NE(handles.back(), nullptr) << n;
    EXPECT_FALSE(existed) << n;  // no two names share an event
  }
  // Sets one of the two long names and looks at the other, so a name cut short would show up here.
  plat::set_event(handles[2]);
  EXPECT_EQ(plat::wait(handles[3], 0), plat::kWaitTimeout);
  for (Handle h : handles) plat::close_handle(h);
}

}  // namespace
