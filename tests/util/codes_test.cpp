// Location codes and scrambled coordinate codes.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "util/coordcode.h"
#include "util/zcode.h"

namespace {

constexpr int32_t kOx = 333700, kOy = 237300;

TEST(Zcode, DocumentedCases) {
  char t[10];
  const int32_t x = kOx + 100 * 2520000, y = kOy + 100 * 180000;
  EXPECT_STREQ("700000000", tmq_zcode_FromPlace(x, y, t));
  int32_t rx = 0, ry = 0;
  ASSERT_EQ(0, tmq_zcode_ToPlace("700000000", &rx, &ry));
  EXPECT_EQ(x, rx);
  EXPECT_EQ(y, ry);
  EXPECT_STREQ("100000000", tmq_zcode_FromPlace(x - 100, y, t));  // one code unit west of 70 E
  EXPECT_STREQ("100000000", tmq_zcode_FromPlace(x, y - 100, t));
  EXPECT_STREQ("100000000", tmq_zcode_FromPlace(kOx + 100 * 5040001, y, t));
  EXPECT_STRNE("100000000", tmq_zcode_FromPlace(kOx + 100 * 5040000, kOy + 100 * 2700000, t));
  // The encoder's out-of-range text names no position.
  rx = ry = 77;
  EXPECT_EQ(-2, tmq_zcode_ToPlace("100000000", &rx, &ry));
  EXPECT_EQ(77, rx);
  EXPECT_EQ(-1, tmq_zcode_ToPlace("70000000", &rx, &ry));
  EXPECT_EQ(-1, tmq_zcode_ToPlace("7000000000", &rx, &ry));
  EXPECT_EQ(-2, tmq_zcode_ToPlace("900000000", &rx, &ry));
  EXPECT_EQ(-2, tmq_zcode_ToPlace("0abcdabcd", &rx, &ry));
  EXPECT_EQ(-3, tmq_zcode_ToPlace("7abc-abcd", &rx, &ry));
  EXPECT_EQ(-2, tmq_zcode_ToPlace("1abc-abcd", &rx, &ry));
  EXPECT_EQ(77, rx);
}

TEST(Zcode, QuadrantBorders) {
  char t[10];
  // Code x 3,780,000 and code y 1,440,000 belong to the west and south.
  tmq_zcode_EncodeForm34(3780000, 1440000, t);
  EXPECT_EQ('7', t[0]);
  tmq_zcode_EncodeForm34(3780001, 1440001, t);
  EXPECT_EQ('5', t[0]);
  tmq_zcode_EncodeForm34(3780000, 1440001, t);
  EXPECT_EQ('6', t[0]);
  tmq_zcode_EncodeForm34(3780001, 1440000, t);
  EXPECT_EQ('8', t[0]);
}

TEST(Zcode, RoundTripAcrossTheCoverage) {
  std::mt19937 rng(36000);
  std::uniform_int_distribution<int32_t> cx(2520000, 5040000), cy(180000, 2700000), sub(0, 99);
  for (int i = 0; i < 20000; ++i) {
    const int32_t x = kOx + 100 * cx(rng) + sub(rng), y = kOy + 100 * cy(rng) + sub(rng);
    char t[10];
    tmq_zcode_FromPlace(x, y, t);
    ASSERT_EQ(9u, std::strlen(t));
    for (int k = 0; k < 9; ++k) ASSERT_TRUE(t[k] != 'l' && t[k] != 'o' && !(t[k] >= 'A' && t[k] <= 'Z')) << t;
    int32_t rx, ry;
    ASSERT_EQ(0, tmq_zcode_ToPlace(t, &rx, &ry)) << t;
    EXPECT_EQ(x - (x - kOx) % 100, rx) << t;  // reduced to whole code units
    EXPECT_EQ(y - (y - kOy) % 100, ry) << t;
    // Upper case reads the same.
    for (int k = 0; k < 9; ++k)
      if (t[k] >= 'a' && t[k] <= 'z') t[k] = char(t[k] - 32);
    int32_t ux, uy;
    ASSERT_EQ(0, tmq_zcode_ToPlace(t, &ux, &uy));
    EXPECT_EQ(rx, ux);
    EXPECT_EQ(ry, uy);
    // Form A round trip in code units.
    int32_t ccx, ccy, ax, ay;
    tmq_zcode_DecodeForm34(t, &ccx, &ccy);
    char a[10];
    tmq_zcode_EncodeForm35(ccx, ccy, a);
    ASSERT_EQ(0, tmq_zcode_DecodeForm35(a, &ax, &ay)) << a;
    EXPECT_EQ(ccx, ax);
    EXPECT_EQ(ccy, ay);
  }
}

TEST(CoordCode, PluginAndMapForms) {
  char code[23];
  tmq_util_EncodePluginCode(kTmqPluginCodeSeed, 0xABCDEF, 411080000, 80580000, code);
  ASSERT_EQ(22u, std::strlen(code));
  int32_t x, y;
  EXPECT_EQ(0, tmq_hc_DecodePluginCodeRaw(kTmqPluginCodeSeed, code, &x, &y));
  EXPECT_EQ(411080000, x);
  EXPECT_EQ(80580000, y);
  std::string lower(code);
  for (char& c : lower) c = char(std::tolower(c));
  int32_t lx, ly;
  tmq_hc_DecodePluginCodeRaw(kTmqPluginCodeSeed, lower.c_str(), &lx, &ly);
  EXPECT_EQ(x, lx);
  EXPECT_EQ(y, ly);
  // Equal u and v groups give x = y.
  tmq_hc_DecodePluginCodeRaw(1, "0000011234567812345678", &x, &y);
  EXPECT_EQ(x, y);
  EXPECT_EQ(0x12345678u, tmq_util_HexValue("12-34 56:78", 11));
  EXPECT_EQ(0xABu, tmq_util_HexValue("ab", 8));

  // The map form depends on the installed data set's header words.
  uint8_t header[2048] = {};
  header[128] = 7;
  header[172] = 1;
  header[173] = 1;
  EXPECT_EQ(7u + 257u, tmq_util_MapCodeSum(header, sizeof header));
  EXPECT_EQ(0u, tmq_util_MapCodeSum(header, 100));
  static uint32_t sum;
  sum = tmq_util_MapCodeSum(header, sizeof header);
  tmq_hc_SetMapCodeSumSource([] { return sum; });
  tmq_util_EncodeMapCode(kTmqMapCodeSeed, sum, 0x123456, 400000000, 90000000, code);
  ASSERT_EQ(0, tmq_hc_DecodeMapCode(kTmqMapCodeSeed, code, &x, &y));
  EXPECT_EQ(400000000, x);
  EXPECT_EQ(90000000, y);
  int32_t px, py;
  tmq_hc_DecodePluginCodeRaw(kTmqPluginCodeSeed, code, &px, &py);
  sum += 1;  // another map data set
  tmq_hc_DecodeMapCode(kTmqMapCodeSeed, code, &x, &y);
  EXPECT_NE(400000000, x);
  int32_t px2, py2;
  tmq_hc_DecodePluginCodeRaw(kTmqPluginCodeSeed, code, &px2, &py2);
  EXPECT_EQ(px, px2);
  tmq_hc_SetMapCodeSumSource(nullptr);
  // Short or odd text decodes to whatever the digits give, without failing.
  EXPECT_EQ(0, tmq_hc_DecodeMapCode(1, "12", &x, &y));
  EXPECT_EQ(0, tmq_hc_DecodeMapCode(1, nullptr, &x, &y));
}

}  // namespace

namespace {

TEST(Zcode, ArbitraryTextNeverCrashes) {
  std::mt19937 rng(9);
  for (int i = 0; i < 20000; ++i) {
    char t[12];
    const int len = int(rng() % 11);
    for (int k = 0; k < len; ++k) t[k] = char(1 + rng() % 255);
    t[len] = 0;
    int32_t x = 0, y = 0;
    const int32_t r = tmq_zcode_ToPlace(t, &x, &y);
    EXPECT_TRUE(r == 0 || r == -1 || r == -2 || r == -3) << r;
    if (len != 9) {
      EXPECT_EQ(-1, r);
    }
  }
  EXPECT_EQ(-1, tmq_zcode_ToPlace(nullptr, nullptr, nullptr));
}

}  // namespace
