// Child processes: start, wait, exit codes, termination.
#include <gtest/gtest.h>

#include <signal.h>

#include "platform/platform.h"

namespace {

TEST(PlatformProcess, StartWaitAndExitCode) {
  uint32_t pid = 0;
  // The list holds only the arguments after the program name. The shell ends with 7, and this
  // value must come back as the exit code.
  plat::Handle p = plat::process_start("/bin/sh", {"-c", "exit 7"}, &pid);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(pid, 0u);
  EXPECT_EQ(plat::process_id(p), pid);
  ASSERT_EQ(plat::wait(p, 10000), plat::kWaitObject0);
  uint32_t code = 0;
  ASSERT_TRUE(plat::process_exit_code(p, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(plat::close_handle(p));
}

TEST(PlatformProcess, TerminateEndsARunningChildWithTheGivenCode) {
  plat::Handle p = plat::process_start("/bin/sleep", {"30"});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(plat::wait(p, 50), plat::kWaitTimeout);
  uint32_t code = 0;
  // Asking a running process for its code succeeds and gives kStillActive, so a caller has to wait
  // first to get the real code.
  ASSERT_TRUE(plat::process_exit_code(p, &code));
  EXPECT_EQ(code, plat::kStillActive);
  // A duplicate handle sees the same process.
  plat::Handle dup = plat::duplicate_handle(p);
  ASSERT_TRUE(plat::process_terminate(p, 42));
  // Waiting on the duplicate and reading 42 from it, after ending the process through the
  // original, shows that both handles share one state.
  EXPECT_EQ(plat::wait(dup, 5000), plat::kWaitObject0);
  ASSERT_TRUE(plat::process_exit_code(dup, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(plat::process_terminate(p, 1));  // already ended
  plat::close_handle(dup);
  plat::close_handle(p);
}

TEST(PlatformProcess, WaitAnyMixesProcessesWithOtherObjects) {
  plat::Handle event = plat::create_event(true, false);
  // "$$" is the shell's own process number, so the shell ends itself by signal. SIGTERM is 15,
  // which makes the expected code 128 + 15 = 143.
  plat::Handle p = plat::process_start("/bin/sh", {"-c", "kill -TERM $$"});
  ASSERT_NE(p, nullptr);
  plat::Handle both[2] = {event, p};
  // The event is never set, so only the process can end the wait. The result is kWaitObject0 plus
  // the index in the array, here 1.
  EXPECT_EQ(plat::wait_any(both, 2, 10000), plat::kWaitObject0 + 1);
  uint32_t code = 0;
  plat::process_exit_code(p, &code);
  EXPECT_EQ(code, 128u + SIGTERM);
  plat::close_handle(p);
  plat::close_handle(event);
}

TEST(PlatformProcess, MissingProgramsAndWrongHandlesFail) {
  EXPECT_EQ(plat::process_start("/no/such/program", {}), nullptr);
  EXPECT_EQ(plat::last_error(), plat::kErrorFileNotFound);
  EXPECT_EQ(plat::process_start("", {}), nullptr);
  plat::Handle event = plat::create_event(true, false);
  uint32_t code = 0;
  // An event is a valid handle of the wrong kind, and the process functions must refuse it instead
  // of treating it as a process.
  EXPECT_FALSE(plat::process_exit_code(event, &code));
  EXPECT_FALSE(plat::process_terminate(event, 0));
  plat::close_handle(event);
}

}  // namespace
