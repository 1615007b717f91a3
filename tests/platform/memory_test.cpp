// Heap, reserve-and-commit virtual memory and shared mappings (also across
// processes).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "child_process.h"
#include "platform/platform.h"

namespace {

using plat::Handle;

// Access rights of the page holding address, as /proc/self/maps lists them.
std::string protection_of(const void* address) {
  // Each line of maps begins with a hexadecimal range and the rights, such as "1000-3000 rw-p".
  // The address is compared with every range in turn, and an address in no range gives an empty
  // string.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  const auto a = reinterpret_cast<uintptr_t>(address);
  while (std::getline(maps, line)) {
    std::istringstream in(line);
    std::string range, perms;
    in >> range >> perms;
    size_t dash = range.find('-');
    uintptr_t lo = std::stoull(range.substr(0, dash), nullptr, 16);
    uintptr_t hi = std::stoull(range.substr(dash + 1), nullptr, 16);
    // The end of a range is exclusive: with 1000-3000, address 2fff matches and 3000 belongs to
    // the next line. Cutting to three letters drops the private or shared flag, so "rw-p" becomes
    // "rw-".
    if (a >= lo && a < hi) return perms.substr(0, 3);
  }
  return "";
}

TEST(PlatformMemory, HeapBlocks) {
  auto* p = static_cast<uint8_t*>(plat::heap_alloc(1000, true));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(p[i], 0);
  // A mark in the last byte of the old block shows that growing to 5000 bytes carries over all
  // 1000 bytes, even if the block moves.
  p[999] = 7;
  p = static_cast<uint8_t*>(plat::heap_realloc(p, 5000));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[999], 7);
  plat::heap_free(p);
  // A request for zero bytes still gives a pointer that is not null and has to be freed; freeing
  // null does nothing.
  void* empty = plat::heap_alloc(0);
  EXPECT_NE(empty, nullptr);
  plat::heap_free(empty);
  plat::heap_free(nullptr);
}

TEST(PlatformMemory, ReserveThenCommitChangesAccess) {
  const size_t page = plat::page_size();
  auto* base = static_cast<uint8_t*>(plat::virtual_reserve(16 * page));
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(protection_of(base), "---");
  // The asked bytes run from offset 10 to 109 of the third page, so that whole page becomes
  // writable and the fourth keeps no access.
  ASSERT_TRUE(plat::virtual_commit(base + 2 * page + 10, 100));  // rounds to the page
  EXPECT_EQ(protection_of(base + 2 * page), "rw-");
  EXPECT_EQ(protection_of(base + 3 * page), "---");
  // The byte is set to something other than zero so that the zero read after the second commit
  // proves the old contents were dropped.
  base[2 * page] = 0x5A;
  // Decommitted pages lose their contents; committed again they read zero.
  ASSERT_TRUE(plat::virtual_decommit(base + 2 * page, page));
  EXPECT_EQ(protection_of(base + 2 * page), "---");
  ASSERT_TRUE(plat::virtual_commit(base + 2 * page, page));
  EXPECT_EQ(base[2 * page], 0);
  // Ranges outside the reservation and unknown bases are refused.
  EXPECT_FALSE(plat::virtual_commit(base + 15 * page, 2 * page));
  // Release takes only the exact base of a live reservation. An address one page further in fails,
  // and so does the same base once it has been released, while null counts as success.
  EXPECT_FALSE(plat::virtual_release(base + page));
  EXPECT_TRUE(plat::virtual_release(base));
  EXPECT_FALSE(plat::virtual_release(base));
  EXPECT_TRUE(plat::virtual_release(nullptr));
  EXPECT_EQ(plat::virtual_reserve(0), nullptr);
  // virtual_alloc gives memory that can be written without a separate commit. With pages of 4096
  // bytes the request is 12289 bytes, so index 12288 is the first byte of a fourth page.
  auto* all = static_cast<uint8_t*>(plat::virtual_alloc(3 * page + 1));
  ASSERT_NE(all, nullptr);
  all[3 * page] = 1;  // the last, partly asked-for page is usable
  EXPECT_TRUE(plat::virtual_release(all));
}

// Each test gets a runtime folder of its own. Names of shared mappings depend on that folder as
// well as on the name passed in, so init has to run before a mapping is made.
struct RuntimeDir : ::testing::Test {
  void SetUp() override {
    setenv("NAVI_RUNTIME_DIR", dir.path().c_str(), 1);
    plat::InitOptions o;
    o.runtime_dir = dir.path().c_str();
    plat::init(&o);
  }
  plat_test::TempDir dir;
};
using PlatformSharedMapping = RuntimeDir;

TEST_F(PlatformSharedMapping, SecondCreateSharesMemoryAndReportsExisting) {
  const std::string name = plat_test::unique_name("NaviMemDataMap");
  // The flag starts with the opposite of the expected answer, so a call that left it untouched
  // would fail the check.
  bool existed = true;
  // The size is 24 MiB, and 0x17FFFFF is the index of its last byte. Reading and writing there
  // shows that the view covers the whole mapping.
  Handle a = plat::create_shared_mapping(name.c_str(), 0x1800000, &existed);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(existed);
  EXPECT_EQ(plat::shared_mapping_size(a), 0x1800000u);
  auto* va = static_cast<uint8_t*>(plat::map_view(a));
  ASSERT_NE(va, nullptr);
  EXPECT_EQ(va[0x17FFFFF], 0);
  va[0x17FFFFF] = 0xA5;
  // The second request gives the name in UTF-16 and a much smaller size. It must still reach the
  // first object, whose size wins over the 4096 asked for.
  Handle b = plat::create_shared_mapping(plat::utf8_to_utf16(name).c_str(), 4096, &existed);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(existed);
  // A successful call sets an error code here: the handle is valid and last_error still says that
  // the object already existed.
  EXPECT_EQ(plat::last_error(), plat::kErrorAlreadyExists);
  EXPECT_EQ(plat::shared_mapping_size(b), 0x1800000u);  // never shrunk
  auto* vb = static_cast<uint8_t*>(plat::map_view(b));
  EXPECT_EQ(vb[0x17FFFFF], 0xA5);
  // Views outlive their handles.
  plat::close_handle(a);
  plat::close_handle(b);
  // Both handles are closed by now, yet a byte written through one view shows in the other, since
  // the two addresses map the same memory.
  vb[0] = 1;
  EXPECT_EQ(va[0], 1);
  EXPECT_TRUE(plat::unmap_view(va));
  EXPECT_TRUE(plat::unmap_view(vb));
  // A view can be unmapped once; after that its address is refused.
  EXPECT_FALSE(plat::unmap_view(vb));
  // All gone: a new mapping of the name starts empty.
  Handle c = plat::create_shared_mapping(name.c_str(), 4096, &existed);
  EXPECT_FALSE(existed);
  auto* vc = static_cast<uint8_t*>(plat::map_view(c));
  EXPECT_EQ(vc[0], 0);
  plat::unmap_view(vc);
  plat::close_handle(c);
  // Closing the last handle removes the name as well, so opening it finds nothing.
  EXPECT_EQ(plat::open_shared_mapping(name.c_str()), nullptr);
}

TEST_F(PlatformSharedMapping, AnotherProcessSeesTheSameMemory) {
  const std::string name = plat_test::unique_name("NaviMemDataMap");
  Handle m = plat::create_shared_mapping(name.c_str(), 8192);
  auto* view = static_cast<char*>(plat::map_view(m));
  ASSERT_NE(view, nullptr);
  // The child finds the mapping existing (exit 0) and writes into it.
  EXPECT_EQ(plat_test::run_child("mapping-write", name + "|8192|written by the other process"), 0);
  EXPECT_STREQ(view, "written by the other process");
  plat::unmap_view(view);
  plat::close_handle(m);
  // Without a holder the child creates it anew (exit 5).
  EXPECT_EQ(plat_test::run_child("mapping-write", name + "|8192|x"), 5);
}

TEST_F(PlatformSharedMapping, HolderOfAnotherProcessKeepsItUntilItDies) {
  const std::string name = plat_test::unique_name("NaviMemDataMap");
  const std::string ready = dir.path() + "/ready";
  pid_t child = plat_test::start_child("hold-mapping", name + "|" + ready);
  ASSERT_TRUE(plat_test::wait_for_file(ready));
  Handle m = plat::open_shared_mapping(name.c_str());
  ASSERT_NE(m, nullptr);
  auto* v = static_cast<char*>(plat::map_view(m));
  EXPECT_EQ(v[0], 'Z');
  // The parent gives up its own view and handle before the kill. The child is then the last
  // holder, and its death alone has to make the mapping disappear.
  plat::unmap_view(v);
  plat::close_handle(m);
  kill(child, SIGKILL);
  // The child must be fully gone before the name is opened again, otherwise the next check would
  // race with its death.
  plat_test::wait_child(child);
  EXPECT_EQ(plat::open_shared_mapping(name.c_str()), nullptr);
  bool existed = true;
  m = plat::create_shared_mapping(name.c_str(), 4096, &existed);
  EXPECT_FALSE(existed);
  plat::close_handle(m);
}

TEST(PlatformSharedMappingAnonymous, WorksWithoutName) {
  bool existed = true;
  // The function takes names in UTF-8 and UTF-16, so a bare nullptr would not tell the compiler
  // which overload is meant; the cast picks one.
  Handle m = plat::create_shared_mapping(static_cast<const char*>(nullptr), 100, &existed);
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(existed);
  auto* v = static_cast<uint8_t*>(plat::map_view(m));
  // Index 99 is the last byte of the 100 asked for, and a new anonymous mapping reads zero
  // elsewhere.
  v[99] = 3;
  EXPECT_EQ(v[0], 0);
  plat::unmap_view(v);
  plat::close_handle(m);
  // A mapping of zero bytes is refused even with a valid name.
  EXPECT_EQ(plat::create_shared_mapping("x", 0), nullptr);
}

}  // namespace

namespace {

TEST_F(PlatformSharedMapping, ObjectOpenToOtherUsersIsRefused) {
  const std::string name = plat_test::unique_name("Planted");
  // What another user could leave under our name: readable and writable by all.
  // The object names of this runtime folder (the unit): FNV-1a of the folder.
  uint64_t unit = 1469598103934665603ull;
  // This must give the same hash as the platform code. Otherwise the planted object would lie
  // under another name, and the create below would succeed instead of being refused.
  for (unsigned char c : plat::runtime_dir()) unit = (unit ^ c) * 1099511628211ull;
  char folder[9];
  // The low 32 bits become eight hexadecimal digits, padded with zeros; the ninth byte of folder
  // holds the terminator.
  std::snprintf(folder, sizeof folder, "%08x", static_cast<unsigned>(unit & 0xFFFFFFFFu));
  const std::string shm = "/navi-" + std::to_string(getuid()) + "-" + folder + "-map-" + name;
  // O_EXCL makes the call fail if the object exists already, so the test knows that it planted
  // this one itself.
  int fd = shm_open(shm.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
  ASSERT_GE(fd, 0);
  // The process umask takes bits away from the mode given to shm_open; a umask of 022 would leave
  // 0644. fchmod is not subject to it and really opens the object to everyone.
  fchmod(fd, 0666);
  ASSERT_EQ(ftruncate(fd, 4096), 0);
  EXPECT_EQ(plat::create_shared_mapping(name.c_str(), 4096), nullptr);
  EXPECT_EQ(plat::last_error(), plat::kErrorAccessDenied);
  close(fd);
  shm_unlink(shm.c_str());
  // The same call succeeds once the planted object is unlinked, so the refusal came from that
  // object and not from the name.
  plat::Handle ok = plat::create_shared_mapping(name.c_str(), 4096);
  EXPECT_NE(ok, nullptr);
  plat::close_handle(ok);
}

}  // namespace
