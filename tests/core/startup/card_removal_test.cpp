// The storage card goes while the address book holds an entry that is not on
// the card yet (the pages write the book when they are done with it): the
// removal handler, which ends the process without its shutdown, writes the
// entry first, so the book read back from the card holds it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/startup/startup.h"
#include "platform/msgbox.h"
#include "ud_fixture.h"
#include "userdata/addressbook.h"

namespace {

constexpr int32_t kEntryX = 412345678, kEntryY = 80512345;
constexpr char kFolderVariable[] = "NAVI_CARD_REMOVAL_TEST_FOLDER";

std::vector<uint8_t> g_book;

// The book laid out afresh and read from the card, as at start-up.
void LoadBook() {
  tmq_ud_addr_Release();
  TmqAddressBookParams p{};
  p.entryCapacity = 16;
  g_book.assign(static_cast<size_t>(tmq_ud_addr_SetupList(nullptr, nullptr, &p)), 0);
  tmq_ud_addr_SetupList(tmq_ud_addr_GetState(), g_book.data(), &p);
  tmq_ud_addr_Load();
}

class CardRemovalDeathTest : public udtest::UdTest {
 protected:
  void SetUp() override {
    udtest::UdTest::SetUp();
    // The death test's child runs the test again: it takes the parent's folder.
    if (const char* inherited = std::getenv(kFolderVariable)) {
      folder_ = inherited;
      std::strcpy(state_->userDataFolder, folder_.c_str());
    } else {
      folder_ = dir_;
      ::setenv(kFolderVariable, folder_.c_str(), 1);
    }
  }
  void TearDown() override {
    tmq_ud_addr_Release();
    if (folder_ == dir_) ::unsetenv(kFolderVariable);
    udtest::UdTest::TearDown();
  }
  std::string folder_;
};

TEST_F(CardRemovalDeathTest, AnEntryNotYetWrittenIsOnTheCardAfterTheRemoval) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  plat::msgbox_set_headless(true);
  LoadBook();
  ASSERT_EQ(0, tmq_ud_addr_GetCount(1));
  auto addThenRemoveCard = [] {
    TmqAddressEntry e{};
    tmq_ud_addr_CopyName(e.name, u"Kept");
    e.x = kEntryX;
    e.y = kEntryY;
    if (tmq_ud_addr_AddEntry(&e) != 0) std::_Exit(9);
    tmq_sys_OnCardRemoved();
  };
  EXPECT_EXIT(addThenRemoveCard(), ::testing::ExitedWithCode(0), "Card Removed!");
  LoadBook();
  ASSERT_EQ(1, tmq_ud_addr_GetCount(1)) << "the entry added before the removal is lost";
  TmqAddressEntry read{};
  ASSERT_EQ(0, tmq_ud_addr_GetEntry(0, &read));
  EXPECT_EQ(kEntryX, read.x);
  EXPECT_EQ(kEntryY, read.y);
}

}  // namespace
