// GBK <-> UTF-16 conversion by the engine's tables, checked against the C
// library's CP936 converter on every two-byte code, and the bounded UTF-8
// conversions.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "util/textconv.h"

namespace {

// Exercises the GBK, UTF-16 and UTF-8 converters with fixed cases, tight buffers, a full sweep of
// the two-byte codes and random bytes. G2W and W2G wrap the string converters for the fixed cases;
// their local buffers hold 256 units, so cap must not be larger. The sweep takes iconv as the
// reference for single codes, then runs whole rows through the string converters. Capacities count
// the terminator throughout, and guard values behind the buffers show any write past them.
std::u16string G2W(const std::string& gbk, int cap = 256) {
  char16_t buf[256];
  tmq_port_GbkToWcs(gbk.c_str(), buf, cap);
  return buf;
}

std::string W2G(const std::u16string& w, int cap = 256) {
  char buf[256];
  tmq_port_WcsToGbk(w.c_str(), buf, cap);
  return buf;
}

TEST(TextConv, GbkToUtf16Cases) {
  EXPECT_EQ(u"abc", G2W("abc"));
  EXPECT_EQ(u"", G2W(""));
  EXPECT_EQ(u"\u4E2D", G2W("\xD6\xD0"));
  EXPECT_EQ(u"\u3000", G2W("\xA1\xA1"));
  EXPECT_EQ(u"\uE4C6", G2W("\xA1\x40"));
  EXPECT_EQ(u"\uE000", G2W("\xAA\xA1"));
  // Continues the private-use range begun by AA A1: rows AA to AF of 94 cells take 6 * 94 = 564 =
  // 0x234 code points, so row F8 starts at U+E234.
  EXPECT_EQ(u"\uE234", G2W("\xF8\xA1"));
  EXPECT_EQ(u"\uE766", G2W("\xA2\xAB"));
  // A lead byte followed by an invalid trail byte is consumed as a pair and gives one "?", not
  // two.
  EXPECT_EQ(u"?", G2W("\x81\x7F"));
  EXPECT_EQ(u"??", G2W("\x81\x35\x82\x31"));  // four-byte GB18030 sequence
  EXPECT_EQ(u"a?", G2W("a\x81"));              // trailing lone lead byte
  // 0x80 and 0xFF are not lead bytes: each becomes "?" alone and the following "a" survives.
  EXPECT_EQ(u"?a", G2W("\x80" "a"));
  EXPECT_EQ(u"?a", G2W("\xFF" "a"));
  EXPECT_EQ(u"?", G2W("\x81\xFF"));
}

TEST(TextConv, Utf16ToGbkKeepsPunctuationAndLatin1) {
  EXPECT_EQ("\xD6\xD0", W2G(u"\u4E2D"));
  EXPECT_EQ("\xA1\xA1", W2G(u"\u3000"));   // ideographic space
  EXPECT_EQ("\xA3\xAC", W2G(u"\uFF0C"));   // full-width comma
  EXPECT_EQ("\xA1\xA3", W2G(u"\u3002"));   // ideographic full stop
  EXPECT_EQ("\xA8\xA6", W2G(u"\u00E9"));   // e acute has a GBK code
  EXPECT_EQ("\xA1\xA4", W2G(u"\u00B7"));
  EXPECT_EQ("?", W2G(u"\u00E5"));          // no GBK code: never a bare lead byte
  EXPECT_EQ("?", W2G(u"\u0100"));
  EXPECT_EQ("a?b", W2G(u"a\U0001F600b"));  // a surrogate pair is one character
  EXPECT_EQ("abc", W2G(u"abc"));
}

TEST(TextConv, CapacityIsNeverPassed) {
  char16_t w[8];
  for (int i = 0; i < 8; ++i) w[i] = 0x7777;
  // Capacity 4 leaves room for three characters and the terminator in w[3]; w[4] must keep its
  // fill value.
  tmq_port_GbkToWcs("abcdefghij", w, 4);
  EXPECT_EQ(std::u16string(u"abc"), std::u16string(w));
  EXPECT_EQ(0x7777, w[4]);
  tmq_port_GbkToWcs("abc", w, 1);
  EXPECT_EQ(0, w[0]);
  char g[8];
  std::memset(g, 0x55, sizeof g);
  // "a", one two-byte code and the terminator use all four places, so output stops on a character
  // boundary.
  tmq_port_WcsToGbk(u"a\u4E2D\u4E2D", g, 4);  // the second ideograph does not fit
  EXPECT_STREQ("a\xD6\xD0", g);
  EXPECT_EQ(0x55, g[4]);
  tmq_port_WcsToGbk(u"\u4E2D", g, 2);  // a two-byte code needs three places
  EXPECT_STREQ("", g);
  EXPECT_EQ(nullptr, tmq_port_GbkToWcs("a", nullptr, 4));
}

TEST(TextConv, BoundedUtf8) {
  char u8[16];
  // The UTF-8 converters take the capacity before the destination, the reverse of the GBK ones.
  tmq_port_WcsToUtf8N(u"a\u00E9\u4E2D", 16, u8);
  EXPECT_STREQ("a\xC3\xA9\xE4\xB8\xAD", u8);
  // It would need 1 + 3 + 1 = 5 bytes.
  tmq_port_WcsToUtf8N(u"a\u4E2D", 4, u8);  // the three-byte character does not fit
  EXPECT_STREQ("a", u8);
  tmq_port_WcsToUtf8N(u"abc", 1, u8);
  EXPECT_STREQ("", u8);
  char16_t w[16];
  tmq_port_Utf8ToWcsN("a\xC3\xA9\xE4\xB8\xAD", 16, w);
  EXPECT_EQ(std::u16string(u"a\u00E9\u4E2D"), std::u16string(w));
  tmq_port_Utf8ToWcsN("abcdef", 3, w);
  EXPECT_EQ(std::u16string(u"ab"), std::u16string(w));
  tmq_port_Utf8ToWcsN("\xE4\xB8", 16, w);  // terminator inside a sequence
  EXPECT_EQ(0, w[0]);
  tmq_port_Utf8ToWcsN("abc", 1, w);
  EXPECT_EQ(0, w[0]);
}

TEST(TextConv, AgreesWithIconvOnEveryAssignedCode) {
  iconv_t cd = iconv_open("UTF-16LE", "CP936");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP936 converter in the C library";
  int assigned = 0, ideographs = 0;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      char in[2] = {char(lead), char(trail)};
      uint16_t out[4] = {};
      char* ip = in;
      char* op = reinterpret_cast<char*>(out);
      size_t il = 2, ol = sizeof out;
      // Returns the converter to its initial state, so a failed code cannot affect the next one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      // Success also requires exactly one UTF-16 unit, which leaves 6 of the 8 output bytes
      // unused.
      const bool ok = iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && ol == sizeof out - 2;
      const char16_t ours = tmq_port_GbkCodeToWcs(uint16_t(lead << 8 | trail));
      if (ok) {
        ++assigned;
        ASSERT_EQ(out[0], ours) << std::hex << lead << trail;
        // Round trip: the code point converts back to the same two bytes.
        ASSERT_EQ(uint16_t(lead << 8 | trail), tmq_port_WcsToGbkCode(ours)) << std::hex << lead << trail;
        if (ours >= 0x4E00 && ours <= 0x9FA5) ++ideographs;
      } else {
        // Unassigned cells: private use, or "?".
        ASSERT_TRUE(ours == u'?' || (ours >= 0xE000 && ours <= 0xF8FF)) << std::hex << lead << trail;
      }
    }
  iconv_close(cd);
  EXPECT_GT(assigned, 21000);
  // 0x9FA5 - 0x4E00 + 1 = 20902. The round trip above rules out two codes sharing an ideograph, so
  // this count means none is absent.
  EXPECT_EQ(20902, ideographs);  // every ideograph U+4E00..U+9FA5
  // The string converters round-trip the whole table.
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    std::string row;
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
      if (trail != 0x7F) {
        row += char(lead);
        row += char(trail);
      }
    // A row has 190 cells, since 0x7F is left out: 190 units or 380 bytes plus a terminator fit
    // both buffers.
    char16_t w[400];
    tmq_port_GbkToWcs(row.c_str(), w, 400);
    char back[800];
    tmq_port_WcsToGbk(w, back, 800);
    std::u16string ws(w);
    // Each two-byte cell yields one unit, even when it is "?", so unit i belongs to the bytes at 2
    // * i.
    for (size_t i = 0; i < ws.size(); ++i) {
      if (ws[i] == u'?') continue;
      ASSERT_EQ(uint8_t(row[2 * i]), uint8_t(tmq_port_WcsToGbkCode(ws[i]) >> 8));
    }
  }
}

}  // namespace

namespace {

TEST(TextConv, RandomBytesStayInsideTheBuffers) {
  std::mt19937 rng(17);
  for (int i = 0; i < 5000; ++i) {
    std::string s(rng() % 64, '\0');
    // Values run from 1 to 255; with no zero byte inside, the string keeps its full random length.
    for (char& c : s) c = char(1 + rng() % 255);
    const int cap = 1 + int(rng() % 40);
    // Four guard units follow the capacity given to the converter.
    std::vector<char16_t> w(size_t(cap) + 4, 0x7777);
    tmq_port_GbkToWcs(s.c_str(), w.data(), cap);
    for (int k = cap; k < cap + 4; ++k) ASSERT_EQ(0x7777, w[size_t(k)]);
    std::vector<char> g(size_t(cap) + 4, 0x55);
    // Reads the output of the call above, so this also depends on w being terminated within cap,
    // even when it was cut short.
    tmq_port_WcsToGbk(w.data(), g.data(), cap);
    for (int k = cap; k < cap + 4; ++k) ASSERT_EQ(0x55, g[size_t(k)]);
    std::vector<char16_t> u(size_t(cap) + 4, 0x7777);
    tmq_port_Utf8ToWcsN(s.c_str(), cap, u.data());
    for (int k = cap; k < cap + 4; ++k) ASSERT_EQ(0x7777, u[size_t(k)]);
    std::vector<char> e(size_t(cap) + 4, 0x55);
    tmq_port_WcsToUtf8N(w.data(), cap, e.data());
    for (int k = cap; k < cap + 4; ++k) ASSERT_EQ(0x55, e[size_t(k)]);
  }
}

}  // namespace
