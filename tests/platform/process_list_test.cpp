// Process snapshots and handles on running processes.
#include "platform/process_list.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/sync.h"

namespace {

TEST(ProcessList, ARunningChildIsListedAndAwaitedUntilItEnds) {
  // The pipe holds the child in its read, so it is certainly alive while the parent lists it and
  // opens it. One byte written later lets it go.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char c;
    // The child drops its own copy of the write end; with it open, the read would never see end of
    // file if the parent quit early.
    close(go[1]);
    (void)!read(go[0], &c, 1);
    // _exit leaves out the exit handlers and buffered output that the fork copied from the test
    // program.
    _exit(0);
  }
  close(go[0]);
  const auto self = plat::process_snapshot();
  // Both pointers point into the snapshot, which must stay unchanged while they are used.
  const plat::ProcessEntry* found = nullptr;
  const plat::ProcessEntry* me = nullptr;
  for (const auto& e : self) {
    if (e.pid == static_cast<uint32_t>(child)) found = &e;
    if (e.pid == static_cast<uint32_t>(getpid())) me = &e;
  }
  ASSERT_NE(found, nullptr);
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(found->exe_name, me->exe_name);  // a fork runs the same program
  EXPECT_EQ(found->host_path.front(), '/');
  // The host path has to end with the program name, as "/a/b/tests" ends with "tests".
  EXPECT_EQ(found->host_path.substr(found->host_path.size() - found->exe_name.size()), found->exe_name);

  plat::Handle h = plat::process_open(static_cast<uint32_t>(child));
  ASSERT_NE(h, nullptr);
  // A time-out of zero only asks for the state: the child is still blocked in its read.
  EXPECT_EQ(plat::wait(h, 0), plat::kWaitTimeout);
  ASSERT_EQ(write(go[1], "x", 1), 1);
  // The ended child is a zombie until it is reaped; it counts as ended.
  EXPECT_EQ(plat::wait(h, plat::kInfinite), plat::kWaitObject0);
  plat::close_handle(h);
  int status = 0;
  waitpid(child, &status, 0);
  close(go[1]);
  // After waitpid the process no longer exists, so no handle can be made for its number; 0 is
  // refused as well.
  EXPECT_EQ(plat::process_open(static_cast<uint32_t>(child)), nullptr);
  EXPECT_EQ(plat::process_open(0), nullptr);
}

TEST(ProcessList, UnitProgramNamesMatchHostFilesWithoutRegardToCase) {
  // The ".exe" of the unit's name may be missing on the host, and case is ignored. The rest must
  // match in full, so one letter more or less fails, as does a different ending.
  struct Case {
    const char* exe;
    const char* unit;
    bool match;
  } cases[] = {
      {"Varnoth", "Varnoth.exe", true},     {"varnoth", "Varnoth.exe", true}, {"Varnoth.exe", "VARNOTH.EXE", true},
      {"Varnoth2", "Varnoth.exe", false},   {"Varnot", "Varnoth.exe", false}, {"Varnoth", "Varnoth", true},
      {"Varnoth.so", "Varnoth.exe", false},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::process_name_matches(c.exe, c.unit), c.match) << c.exe << " " << c.unit;
  EXPECT_FALSE(plat::process_name_matches("Varnoth", nullptr));
}

}  // namespace
