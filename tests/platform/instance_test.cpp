// The single-instance lock: held by one process, released when it dies.
#include <gtest/gtest.h>
#include <signal.h>

#include "child_process.h"
#include "platform/platform.h"

namespace {

// Every test starts with its own temporary runtime folder, because gtest builds a new fixture
// object for each one. The folder goes into the options of init for this process and into the
// environment, which child processes can inherit.
struct RuntimeDir : ::testing::Test {
  void SetUp() override {
    setenv("NAVI_RUNTIME_DIR", dir.path().c_str(), 1);
    plat::InitOptions o;
    o.runtime_dir = dir.path().c_str();
    plat::init(&o);
  }
  plat_test::TempDir dir;
};
using PlatformInstance = RuntimeDir;

TEST_F(PlatformInstance, OneHolderAtATime) {
  plat::InstanceLock* a = plat::acquire_instance_lock("Varnoth");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(plat::instance_lock_held("Varnoth"));
  // The refusal holds inside the holding process too: a second acquire gives null, not another
  // reference to the same lock.
  EXPECT_EQ(plat::acquire_instance_lock("Varnoth"), nullptr);
  // The child's exit code carries its result: 1 while the lock is taken here, 0 once it is free.
  EXPECT_EQ(plat_test::run_child("try-instance", "Varnoth"), 1);
  // Another name is another lock; odd characters cannot reach other files.
  plat::InstanceLock* b = plat::acquire_instance_lock("../Other/..");
  EXPECT_NE(b, nullptr);
  plat::release_instance_lock(b);
  plat::release_instance_lock(a);
  EXPECT_FALSE(plat::instance_lock_held("Varnoth"));
  EXPECT_EQ(plat_test::run_child("try-instance", "Varnoth"), 0);
}

TEST_F(PlatformInstance, KilledHolderReleasesTheLock) {
  const std::string ready = dir.path() + "/ready";
  // The child gets the lock name and the path of a ready file, joined by '|'. Waiting for that
  // file keeps the parent from probing before the child holds the lock.
  pid_t child = plat_test::start_child("hold-instance", "Varnoth|" + ready);
  ASSERT_TRUE(plat_test::wait_for_file(ready));
  EXPECT_TRUE(plat::instance_lock_held("Varnoth"));
  EXPECT_EQ(plat::acquire_instance_lock("Varnoth"), nullptr);
  kill(child, SIGKILL);
  // A death by signal is reported as 128 plus the signal number, here 128 + 9 = 137. The wait also
  // makes sure the holder is gone before the lock is tried again.
  EXPECT_EQ(plat_test::wait_child(child), 128 + SIGKILL);
  plat::InstanceLock* lock = plat::acquire_instance_lock("Varnoth");
  EXPECT_NE(lock, nullptr);
  plat::release_instance_lock(lock);
}

}  // namespace
