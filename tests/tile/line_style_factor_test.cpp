// Width factor and dash of a GL line style by its flag word.
#include "tile/overlay/line_style_factor.h"

#include <gtest/gtest.h>

namespace {

TEST(LineStyleFactor, WidthFactorByFormAndLineCode) {
  struct Case {
    uint32_t flags;
    float factor;
    int32_t percent;
    float want;
  } cases[] = {
      {0, 3.0f, 50, 0.2f},
      {0x60000 | 0x10, 0, 0, 0.55f},           // bits 17+18, one of 4-6
      {0x60000 | 0x3F0, 0, 0, 0.9f},           // all of 4-9
      {0x60000, 2.0f, 0, 0.2f},
      {0x40000 | 5, 0, 0, 4.5f},
      {0x40000 | 5, 2.0f, 0, 2.0f},
      {0x50000, 0, 0, 30.0f},
      {0x40000 | 4, 0, 0, 0.2f},
      {0x40000 | 7, 0, 0, 0.15f},
      {0x40000 | 14, 0, 0, 0.15f},
      {0x40000 | 9, 0, 70, 0.7f},
      {0x5, 0, 40, 0.4f},  // bit 18 clear: code -1
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(tmq_tile_GetStyleWidthFactor(nullptr, c.flags, c.factor, c.percent), c.want) << std::hex << c.flags;
  }
}

TEST(LineStyleFactor, DashAndGap) {
  float dash = -1, gap = -1;
  EXPECT_EQ(tmq_tile_GetStyleDash(nullptr, 0x124, &dash, &gap), 0);  // bit 18 clear
  EXPECT_EQ(tmq_tile_GetStyleDash(nullptr, 0x60000 | 0x124, &dash, &gap), 2);
  EXPECT_FLOAT_EQ(dash, 15.0f);
  EXPECT_FLOAT_EQ(gap, -1);  // bits 5 and 8 lie in 4-9: the gap is left alone
  EXPECT_EQ(tmq_tile_GetStyleDash(nullptr, 0x60000 | 0x5, &dash, &gap), 2);
  EXPECT_FLOAT_EQ(dash, 10.0f);
  EXPECT_FLOAT_EQ(gap, 4.0f);
  EXPECT_EQ(tmq_tile_GetStyleDash(nullptr, 0x60000, &dash, &gap), 0);  // no dash marks
  EXPECT_EQ(tmq_tile_GetStyleDash(nullptr, 0x40000 | 19 | 0x100, &dash, nullptr), 2);
  EXPECT_EQ(tmq_tile_GetStyleDash(nullptr, 0x50000 | 5, &dash, &gap), 0);
  EXPECT_EQ(tmq_tile_GetStyleDash(nullptr, 0x40000 | 5, &dash, &gap), 2);
  EXPECT_FLOAT_EQ(dash, 1.0f);
  EXPECT_FLOAT_EQ(gap, 0.4f);
  EXPECT_EQ(tmq_tile_GetStyleDash(nullptr, 0x40000 | 7, &dash, &gap), 0);
  EXPECT_FLOAT_EQ(dash, 4.0f);
  EXPECT_FLOAT_EQ(gap, 2.0f);
  EXPECT_EQ(tmq_tile_GetStyleDash(nullptr, 0x40000 | 8, &dash, &gap), 0);
}

}  // namespace
