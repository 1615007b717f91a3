// Key input helpers: the key-index lookup and the multi-tap cycle of the digit
// keys, timed by the platform's (fake) clock.
#include <gtest/gtest.h>

#include <vector>

#include "hml/porting_keys.h"
#include "platform/clock.h"

namespace {

class MultiTap : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::install_fake_clock(0xFFFFF000u, 0);  // close to the tick wrap
    tmq_port_ResetMultiTap();
  }
  void TearDown() override { plat::uninstall_fake_clock(); }
  static uint16_t Press(uint16_t key) {
    TmqPortKeyEvent e{key};
    tmq_port_MultiTapKey(&e);
    return e.code;
  }
};

TEST(PortKeys, DigitKeysAndTheUnfilledKeyTable) {
  EXPECT_EQ(tmq_port_IsDigitKey(23), 0);
  EXPECT_EQ(tmq_port_IsDigitKey(24), 1);
  EXPECT_EQ(tmq_port_IsDigitKey(31), 1);
  EXPECT_EQ(tmq_port_IsDigitKey(32), 0);
  // Nothing fills the key table: only code 0 is found, at its first entry.
  EXPECT_EQ(tmq_port_KeyIndex(0), 0);
  EXPECT_EQ(tmq_port_KeyIndex(24), -1);
}

TEST_F(MultiTap, QuickPressesCycleThroughTheGroup) {
  struct Case {
    uint16_t key;
    std::vector<uint16_t> codes;  // what six quick presses give
  } cases[] = {
      {24, {24, 32, 33, 34, 24, 32}},
      {29, {29, 47, 48, 49, 50, 29}},
      {31, {31, 54, 55, 56, 57, 31}},
  };
  for (const Case& c : cases) {
    plat::fake_clock_advance(5000);  // a fresh cycle
    for (size_t i = 0; i < c.codes.size(); ++i) {
      EXPECT_EQ(Press(c.key), c.codes[i]) << c.key << " press " << i;
      plat::fake_clock_advance(1099);
    }
  }
}

TEST_F(MultiTap, PauseOrAnotherKeyStartsAgainAndOtherKeysPassThrough) {
  EXPECT_EQ(Press(26), 26);
  plat::fake_clock_advance(500);
  EXPECT_EQ(Press(26), 38);
  plat::fake_clock_advance(1100);  // not less than 1100 ms: the cycle restarts
  EXPECT_EQ(Press(26), 26);
  plat::fake_clock_advance(100);
  EXPECT_EQ(Press(26), 38);
  plat::fake_clock_advance(100);
  EXPECT_EQ(Press(27), 27);  // another key
  plat::fake_clock_advance(100);
  EXPECT_EQ(Press(26), 26);
  EXPECT_EQ(Press(60), 60);  // not a digit key
  tmq_port_MultiTapKey(nullptr);
}

}  // namespace
