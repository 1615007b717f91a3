// QR-code front end: bitmap sizes, the rendered modules and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "hmi/hmi.h"

namespace {

// The module at (row, col) of a bitmap of module size s and margin m, read
// from the middle of its pixel block; true for dark.
bool Dark(const uint16_t* b, int c, int s, int m, int row, int col) {
  const int y = (m + row) * s + s / 2, x = (m + col) * s + s / 2;
  return b[y * c + x] == 0x0000;
}

// The 7 x 7 finder pattern: a dark ring, a light ring, a dark 3 x 3 core.
bool FinderAt(const uint16_t* b, int c, int s, int m, int row0, int col0) {
  for (int r = 0; r < 7; ++r)
    for (int k = 0; k < 7; ++k) {
      const int ring = std::min(std::min(r, k), std::min(6 - r, 6 - k));
      if (Dark(b, c, s, m, row0 + r, col0 + k) != (ring != 1)) return false;
    }
  return true;
}

class QrBitmap : public ::testing::Test {
 protected:
  void TearDown() override {
    tmq_hmi_QrFreeBitmap(&bitmap_);
    tmq_hmi_QrClearCache();
  }
  uint16_t* bitmap_ = nullptr;
};

TEST_F(QrBitmap, WidthsOfAVersionOneSymbol) {
  struct {
    int module, margin, level, want;
  } cases[] = {
      {3, 3, 0, 82},   // 1 + 3 x 27
      {4, 2, 0, 100},  // 4 x 25, no extra pixel for an even size
      {0, 0, 0, 82},   // defaults
      {-2, -1, 7, 82}, {1, 1, 0, 24},
  };
  for (const auto& c : cases) {
    int width = -1;
    bitmap_ = tmq_hmi_QrEncodeToBitmap(c.module, c.margin, c.level, "ZC123", &width);
    ASSERT_NE(bitmap_, nullptr);
    EXPECT_EQ(width, c.want) << c.module << "/" << c.margin;
  }
}

TEST_F(QrBitmap, ModulesAndQuietZone) {
  const std::string url = "http://share.example.cn/z?c=ZC12345678&n=%E6%B2%99%E7%94%B0";
  for (int s : {3, 4, 5}) {
    const int m = 2;
    int c = 0;
    bitmap_ = tmq_hmi_QrEncodeToBitmap(s, m, 1, url.c_str(), &c);
    ASSERT_NE(bitmap_, nullptr);
    const int w = (c - s % 2) / s - 2 * m;
    ASSERT_EQ((w - 21) % 4, 0) << "a symbol is 21 + 4k modules wide";
    EXPECT_TRUE(FinderAt(bitmap_, c, s, m, 0, 0));
    EXPECT_TRUE(FinderAt(bitmap_, c, s, m, 0, w - 7));
    EXPECT_TRUE(FinderAt(bitmap_, c, s, m, w - 7, 0));
    EXPECT_FALSE(FinderAt(bitmap_, c, s, m, w - 7, w - 7));
    // The timing row between the top finders alternates.
    for (int col = 8; col < w - 8; ++col) EXPECT_EQ(Dark(bitmap_, c, s, m, 6, col), col % 2 == 0) << col;
    // Quiet zone, the odd pixel and every block of a module are uniform.
    for (int y = 0; y < c; ++y)
      for (int x = 0; x < c; ++x) {
        const uint16_t p = bitmap_[y * c + x];
        ASSERT_TRUE(p == 0 || p == 0xFFFF);
        const int row = y / s - m, col = x / s - m;
        if (row < 0 || col < 0 || row >= w || col >= w)
          ASSERT_EQ(p, 0xFFFF) << x << "," << y;
        else
          ASSERT_EQ(p == 0, Dark(bitmap_, c, s, m, row, col)) << x << "," << y;
      }
  }
}

TEST_F(QrBitmap, LevelOutsideTheRangeIsLevelL) {
  int a = 0, b = 0;
  uint16_t* first = tmq_hmi_QrEncodeToBitmap(3, 3, 0, "ZC0001", &a);
  ASSERT_NE(first, nullptr);
  const std::vector<uint16_t> copy(first, first + a * a);
  bitmap_ = tmq_hmi_QrEncodeToBitmap(3, 3, 7, "ZC0001", &b);  // releases the first
  ASSERT_NE(bitmap_, nullptr);
  ASSERT_EQ(a, b);
  EXPECT_EQ(copy, std::vector<uint16_t>(bitmap_, bitmap_ + b * b));
  int h = 0;
  uint16_t* high = tmq_hmi_QrEncodeToBitmap(3, 3, 3, "ZC0001", &h);
  bitmap_ = high;
  ASSERT_NE(high, nullptr);
  EXPECT_TRUE(h != a || copy != std::vector<uint16_t>(high, high + h * h)) << "level H is another symbol";
}

TEST_F(QrBitmap, RefusalsGiveNullAndWidthZero) {
  const std::string tooLong(3000, 'x');  // more than a version-40 L symbol holds
  struct {
    int module, margin;
    const char* text;
  } cases[] = {{3, 3, nullptr}, {3, 3, ""}, {3, 3, tooLong.c_str()}, {100000, 3, "ZC1"}, {3, 2000000000, "ZC1"}};
  for (const auto& c : cases) {
    int width = -1;
    EXPECT_EQ(tmq_hmi_QrEncodeToBitmap(c.module, c.margin, 0, c.text, &width), nullptr) << c.module;
    EXPECT_EQ(width, 0);
  }
}

TEST_F(QrBitmap, FreeClearsThePointerAndTheNextEncodeStartsAfresh) {
  int width = 0;
  bitmap_ = tmq_hmi_QrEncodeToBitmap(3, 3, 0, "ZC1", &width);
  ASSERT_NE(bitmap_, nullptr);
  tmq_hmi_QrFreeBitmap(&bitmap_);
  EXPECT_EQ(bitmap_, nullptr);
  tmq_hmi_QrFreeBitmap(&bitmap_);
  bitmap_ = tmq_hmi_QrEncodeToBitmap(3, 3, 0, "ZC2", &width);  // no second release of the freed one
  EXPECT_NE(bitmap_, nullptr);
}

}  // namespace
