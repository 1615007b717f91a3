// Saves on a card without room, and saves whose steps fail: every store that
// writes through the user-data file layer answers the failure and keeps its
// old file; temporaries a killed writer left are cleaned at start-up; damaged
// files set aside keep the first copy.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "address_book_fixture.h"
#include "his_position_fixture.h"
#include "platform/file.h"
#include "ud_fixture.h"
#include "userdata/addressbook/address_book.h"
#include "userdata/module/userdata_module.h"

namespace {

using udtest::HisPosTest;
using udtest::NameList;
using udtest::UdTest;

// The step the fault hook fails, and the file it fails it for.
plat::SafeWriteStep g_failStep = plat::SafeWriteStep::kWrite;
std::string g_failTarget;

int FailOneStep(plat::SafeWriteStep step, const char* target) {
  const std::string t = target;
  const bool match = t.size() >= g_failTarget.size() && t.compare(t.size() - g_failTarget.size(), g_failTarget.size(),
                                                                  g_failTarget) == 0;
  return match && step == g_failStep ? ENOSPC : 0;
}

struct HookGuard {
  HookGuard(plat::SafeWriteStep step, const std::string& target) {
    g_failStep = step;
    g_failTarget = "/" + target;
    plat::set_safe_write_fault_hook(FailOneStep);
  }
  ~HookGuard() { plat::set_safe_write_fault_hook(nullptr); }
};

struct StepCase {
  const char* what;
  plat::SafeWriteStep step;
};
const StepCase kSteps[] = {
    {"copy of the old file", plat::SafeWriteStep::kCopy}, {"a write", plat::SafeWriteStep::kWrite},
    {"the flush at close", plat::SafeWriteStep::kFlush},  {"the fsync", plat::SafeWriteStep::kSync},
    {"the rename", plat::SafeWriteStep::kRename},
};

TmqAddressEntry Entry(const char16_t* name, int32_t x) {
  TmqAddressEntry e{};
  tmq_ud_addr_CopyName(e.name, name);
  e.x = x;
  e.y = 2 * x;
  return e;
}

std::vector<std::u16string> BookNames() {
  std::vector<std::u16string> out;
  const TmqAddressBookState& s = *tmq_ud_addr_GetState();
  for (int i = 0; i < s.entryCount; ++i) out.emplace_back(s.entries[i].name);
  return out;
}

class SafeWrite : public UdTest {
 protected:
  void TearDown() override {
    plat::set_safe_write_fault_hook(nullptr);
    tmq_ud_addr_Release();
    UdTest::TearDown();
  }
  void LayBook(int16_t entries) {
    params_ = {entries, 5, 5};
    udtest::LayAddressBook(buffer_, params_);
  }
  TmqAddressBookParams params_{};
  std::vector<uint8_t> buffer_;
};

// Every step of a save that fails gives the save's documented error, leaves
// the file as it was and no temporary beside it; the change stays pending and
// the next save writes it.
TEST_F(SafeWrite, EveryFailedStepOfAnAddressBookSaveKeepsTheFile) {
  for (const StepCase& c : kSteps) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Path(kAddrFileName));
    std::filesystem::remove(Path(std::string(kAddrFileName) + ".bad"));
    LayBook(10);
    TmqAddressEntry kept = Entry(u"Kept", 1);
    ASSERT_EQ(tmq_ud_addr_AddEntry(&kept), 0);
    ASSERT_EQ(tmq_ud_addr_Save(), 0);
    const std::vector<uint8_t> saved = Read(kAddrFileName);
    TmqAddressEntry later = Entry(u"Later", 2);
    ASSERT_EQ(tmq_ud_addr_AddEntry(&later), 0);
    {
      HookGuard fail(c.step, kAddrFileName);
      const int expected = c.step == plat::SafeWriteStep::kCopy ? kUdOpenFailed : kUdWriteFailed;
      EXPECT_EQ(tmq_ud_addr_Save(), expected);
    }
    EXPECT_EQ(Read(kAddrFileName), saved) << "the old file stays";
    EXPECT_EQ(Listing(), std::vector<std::string>{kAddrFileName}) << "no temporary left";
    ASSERT_EQ(tmq_ud_addr_Save(), 0) << "the change is still pending";
    LayBook(10);
    EXPECT_EQ(BookNames(), (std::vector<std::u16string>{u"Kept", u"Later"}));
    EXPECT_FALSE(Exists(std::string(kAddrFileName) + ".bad"));
  }
}

// The same for a store that writes only its changed run (the history
// positions) and one that writes whole new files (a plain "wb+" open).
TEST_F(HisPosTest, EveryFailedStepOfASaveKeepsTheFile) {
  for (const StepCase& c : kSteps) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Path(kHisPosFileName));
    Setup(5);
    tmq_ud_hispos_Load();
    ASSERT_EQ(Add(kHisPosDestination, u"Kept", 1), 0);
    ASSERT_EQ(tmq_ud_hispos_Save(), 0);
    const std::vector<uint8_t> saved = Read(kHisPosFileName);
    ASSERT_EQ(Add(kHisPosDestination, u"Later", 2), 0);
    {
      HookGuard fail(c.step, kHisPosFileName);
      const int expected = c.step == plat::SafeWriteStep::kCopy ? kUdSeekFailed : kUdWriteFailed;
      EXPECT_EQ(tmq_ud_hispos_Save(), expected);
    }
    EXPECT_EQ(Read(kHisPosFileName), saved);
    EXPECT_EQ(Listing(), std::vector<std::string>{kHisPosFileName});
    ASSERT_EQ(tmq_ud_hispos_Save(), 0);
    EXPECT_EQ(Reload(), kHisPosLoaded);
    EXPECT_EQ(Names(), (NameList{u"Later", u"Kept"}));
  }
}

TEST_F(SafeWrite, AWholeFileWriteThatFailsKeepsTheOldFile) {
  Write("Whole.qvd", {1, 2, 3});
  for (const StepCase& c : kSteps) {
    if (c.step == plat::SafeWriteStep::kCopy) continue;  // nothing is copied for "wb+"
    SCOPED_TRACE(c.what);
    HookGuard fail(c.step, "Whole.qvd");
    TmqUdFile* f = tmq_ud_Open("Whole.qvd", "wb+");
    ASSERT_NE(f, nullptr);
    const uint8_t bytes[4] = {9, 9, 9, 9};
    tmq_ud_Write(bytes, sizeof bytes, 1, f);
    EXPECT_EQ(tmq_ud_Close(f), kUdWriteFailed);
    EXPECT_EQ(Read("Whole.qvd"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(Listing(), std::vector<std::string>{"Whole.qvd"});
  }
}

// A small file system of its own, mounted over a scratch folder (needs the
// right to mount; skipped without it).
class FullCard : public SafeWrite {
 protected:
  void SetUp() override {
    SafeWrite::SetUp();
    card_ = dir_ + "/card";
    ASSERT_EQ(::mkdir(card_.c_str(), 0755), 0);
    if (::mount("tmpfs", card_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
      GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    mounted_ = true;
    std::strcpy(state_->userDataFolder, card_.c_str());
  }
  void TearDown() override {
    tmq_ud_addr_Release();
    if (mounted_) ::umount2(card_.c_str(), MNT_DETACH);
    SafeWrite::TearDown();
  }
  // Fills the card, then frees `room` bytes of the filler.
  void FillLeaving(off_t room) {
    const std::string filler = card_ + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::vector<uint8_t> block(4096, 0x5A);
    off_t written = 0;
    for (;;) {
      const ssize_t n = ::write(fd, block.data(), block.size());
      if (n <= 0) break;
      written += n;
    }
    ASSERT_GT(written, room);
    ASSERT_EQ(::ftruncate(fd, written - room), 0);
    ::close(fd);
  }
  std::vector<uint8_t> CardFile(const std::string& name) const {
    std::vector<uint8_t> out;
    plat::read_file((card_ + "/" + name).c_str(), &out);
    return out;
  }
  std::string card_;
  bool mounted_ = false;
};

// With less room than one copy of the book, a save cannot make its copy: it
// answers the open failure and the book on the card stays whole; once there
// is room the change is saved.
TEST_F(FullCard, ASaveWithoutRoomForTheCopyKeepsTheAddressBook) {
  LayBook(100);  // a file of about 26 KiB
  for (int i = 0; i < 20; ++i) {
    TmqAddressEntry e = Entry((u"Place " + std::u16string(1, char16_t(u'A' + i))).c_str(), i + 1);
    ASSERT_EQ(tmq_ud_addr_AddEntry(&e), 0);
  }
  ASSERT_EQ(tmq_ud_addr_Save(), 0);
  const std::vector<uint8_t> saved = CardFile(kAddrFileName);
  ASSERT_GT(saved.size(), 16000u);
  const std::vector<std::u16string> before = BookNames();
  FillLeaving(16384);  // room for a new file holding a few pages, not for a copy

  TmqAddressEntry late = Entry(u"Late", 99);
  ASSERT_EQ(tmq_ud_addr_AddEntry(&late), 0);
  EXPECT_EQ(tmq_ud_addr_Save(), kUdOpenFailed);
  EXPECT_EQ(CardFile(kAddrFileName), saved) << "the book on the card is the one saved before";
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(card_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{kAddrFileName, "filler"})) << "no temporary left";

  LayBook(100);
  EXPECT_EQ(BookNames(), before) << "the next start finds the book";
  EXPECT_FALSE(std::filesystem::exists(card_ + "/" + kAddrFileName + ".bad"));

  std::filesystem::remove(card_ + "/filler");
  ASSERT_EQ(tmq_ud_addr_AddEntry(&late), 0);
  ASSERT_EQ(tmq_ud_addr_Save(), 0);
  LayBook(100);
  std::vector<std::u16string> after = before;
  after.push_back(u"Late");
  EXPECT_EQ(BookNames(), after);
}

// Temporaries of writers that were killed before their commit go at
// start-up; a running writer's stay.
TEST_F(SafeWrite, StartUpRemovesTemporariesOfWritersThatAreGone) {
  Write(kAddrFileName + std::string(".tmp"), {1});  // the earlier fixed name
  Write(kAddrFileName + std::string(".tmp-999999999-0"), {2});
  const std::string mine = kHisPosFileName + std::string(".tmp-") + std::to_string(getpid()) + "-7";
  Write(mine, {3});
  Write("Notes.tmp.txt", {4});
  // Both written before this process started, as a killed writer's would be.
  for (const char* name : {".tmp", ".tmp-999999999-0"}) {
    const std::string p = Path(kAddrFileName + std::string(name));
    const struct timespec old[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), old, 0), 0);
  }
  tmq_ud_StoresLoad(nullptr);
  EXPECT_FALSE(Exists(kAddrFileName + std::string(".tmp")));
  EXPECT_FALSE(Exists(kAddrFileName + std::string(".tmp-999999999-0")));
  EXPECT_TRUE(Exists(mine)) << "this process's own, newer than its start";
  EXPECT_TRUE(Exists("Notes.tmp.txt")) << "not a temporary of a safe write";
}

// A file found damaged again while an earlier damaged copy is kept: the first
// copy stays, later ones are numbered, and only so many are kept.
TEST_F(UdTest, SetAsideKeepsTheFirstDamagedCopyAndNumbersLaterOnes) {
  for (int i = 0; i < plat::kKeptAsideCopies + 2; ++i) {
    Write("CustomCamera.qvd", {static_cast<uint8_t>(i)});
    ASSERT_TRUE(tmq_ud_SetAsideInUserFolder("CustomCamera.qvd"));
  }
  EXPECT_EQ(Read("CustomCamera.qvd.bad"), (std::vector<uint8_t>{0})) << "the first copy";
  for (int n = 1; n < plat::kKeptAsideCopies - 1; ++n)
    EXPECT_EQ(Read("CustomCamera.qvd.bad" + std::to_string(n)), (std::vector<uint8_t>{static_cast<uint8_t>(n)})) << n;
  const int last = plat::kKeptAsideCopies - 1;
  EXPECT_EQ(Read("CustomCamera.qvd.bad" + std::to_string(last)),
            (std::vector<uint8_t>{static_cast<uint8_t>(plat::kKeptAsideCopies + 1)}))
      << "the last place holds the latest";
  EXPECT_EQ(Listing().size(), static_cast<size_t>(plat::kKeptAsideCopies));
}

}  // namespace
