#include <gtest/gtest.h>

#include "platform/ui.h"

TEST(PlatformUiHeaders, MessageNumbersKeepTheirValues) {
  EXPECT_EQ(plat::WM_USER, 1024u);
  EXPECT_EQ(plat::WM_COPYDATA, 0x4Au);
  EXPECT_EQ(plat::WM_TIMER, 0x113u);
  EXPECT_EQ(plat::WM_PAINT, 0x0Fu);
  EXPECT_EQ(plat::WM_QUIT, 0x12u);
  EXPECT_EQ(plat::WM_KEYDOWN, 0x100u);
  EXPECT_EQ(plat::WM_LBUTTONDOWN, 0x201u);
  EXPECT_EQ(plat::WM_KEYLAST, 264u);
}
