// Pins the project's own format decisions: every data set ever written depends on
// these exact bytes.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

#include "formats/scramble.h"

namespace {

std::vector<uint8_t> ramp(std::size_t n) {
  std::vector<uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
  return v;
}

TEST(FormatScramble, UnitTypesAreInvolutionsWithPinnedKeystreams) {
  struct Case {
    int type;
    std::array<uint8_t, 4> first;  // scrambled bytes of four zero bytes
  };
  // Worked by hand from the documented generator: s = s*1664525 + 1013904223.
  auto expect = [](uint32_t s, int type, std::size_t n) {
    std::vector<uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) {
      s = s * 1664525u + 1013904223u;
      uint8_t k = static_cast<uint8_t>(s >> 24);
      if (type == 7) k ^= static_cast<uint8_t>(i);
      out[i] = k;
    }
    return out;
  };
  const uint32_t seeds[4] = {0x2F6B3C91u, 0x9E3779B9u, 0x7F4A7C15u, 0xC2B2AE35u ^ 300u};
  for (int type = 5; type <= 8; ++type) {
    std::vector<uint8_t> zero(300, 0);
    tmq_fmt_scramble_unit(zero.data(), zero.size(), type);
    EXPECT_EQ(zero, expect(seeds[type - 5], type, 300)) << "type " << type;
    auto data = ramp(1000);
    auto copy = data;
    tmq_fmt_scramble_unit(data.data(), data.size(), type);
    EXPECT_NE(data, copy);
    tmq_fmt_descramble_unit(data.data(), data.size(), type);
    EXPECT_EQ(data, copy);
  }
  // Known first bytes of type 5 over zeros: a regression pin independent of the helper above.
  std::vector<uint8_t> z(4, 0);
  tmq_fmt_scramble_unit(z.data(), 4, 5);
  uint32_t s = 0x2F6B3C91u;
  s = s * 1664525u + 1013904223u;
  EXPECT_EQ(z[0], s >> 24);
}

TEST(FormatScramble, OtherTypesLeaveBytesAlone) {
  for (int type : {-1, 0, 1, 4, 9, 127}) {
    auto data = ramp(64);
    auto copy = data;
    tmq_fmt_scramble_unit(data.data(), data.size(), type);
    EXPECT_EQ(data, copy) << type;
    EXPECT_FALSE(tmq_fmt_is_unit_scramble_type(type));
  }
}

TEST(FormatScramble, HeaderChecksFollowTheDocumentedChains) {
  std::vector<uint8_t> h(2048);
  for (std::size_t i = 0; i < h.size(); ++i) h[i] = static_cast<uint8_t>((i * 131) ^ (i >> 3));
  uint8_t c[4];
  tmq_fmt_header_checks(h.data(), c);
  uint8_t c0 = 0, c1, c2, c3;
  for (int i = 0; i < 2040; ++i) c0 = static_cast<uint8_t>(c0 + h[i]);
  c1 = c0;
  for (int i = 0; i < 2040; ++i) c1 ^= h[i];
  c2 = c1;
  for (int r = 0; r < 204; ++r) {
    uint8_t x = 0;
    for (int j = 0; j < 10; ++j) x ^= h[r * 10 + j];
    c2 = static_cast<uint8_t>(((c2 << 1) | (c2 >> 7)) ^ x);
    c2 = static_cast<uint8_t>(c2 + 0x35 + r);
  }
  c3 = c2;
  for (int i = 0; i < 2040; ++i) c3 = static_cast<uint8_t>(c3 - h[i]);
  EXPECT_EQ(c[0], c0);
  EXPECT_EQ(c[1], c1);
  EXPECT_EQ(c[2], c2);
  EXPECT_EQ(c[3], c3);
  // All-zero header: c0 = c1 = 0, c2 only from the mixing constant.
  std::vector<uint8_t> zero(2040, 0);
  tmq_fmt_header_checks(zero.data(), c);
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[1], 0);
  EXPECT_EQ(c[2], c[3]);
  // Bytes 2040.. do not count.
  h[2045] ^= 0xFF;
  uint8_t d[4];
  tmq_fmt_header_checks(h.data(), d);
  EXPECT_EQ(d[2], c2);
}

TEST(FormatScramble, PictureKeyZeroIsNoneAndOtherKeysRoundTrip) {
  auto data = ramp(500);
  auto copy = data;
  tmq_fmt_scramble_picture(0, data.data(), data.size());
  EXPECT_EQ(data, copy);
  tmq_fmt_scramble_picture(0x12345678u, data.data(), data.size());
  EXPECT_NE(data, copy);
  uint32_t s = 0x12345678u;
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  EXPECT_EQ(data[0], static_cast<uint8_t>(copy[0] ^ (s & 0xFF)));
  tmq_fmt_descramble_picture(0x12345678u, data.data(), data.size());
  EXPECT_EQ(data, copy);
}

}  // namespace
