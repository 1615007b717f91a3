// The pinyin table "NAVIPY.QVD" (written by the text data tool), name
// matching, the orderings built on it and the typed name sort.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "textdata.h"
#include "util/md5.h"
#include "util/pinyin.h"
#include "util/sort.h"
#include "util/byte_io.h"

namespace {

std::string TestDir() { return std::string(NAVI_TEST_BINARY_DIR); }

// A small table of its own: single readings and a few characters with two.
std::map<char16_t, std::string> SmallTable() {
  return {{u'\u6C99', "S"},   // 沙
          {u'\u7530', "T"},   // 田
          {u'\u9577', "CZ"},  // 長: chang / zhang
          {u'\u957F', "CZ"},  // 长
          {u'\u884C', "XH"},  // 行: xing / hang
          {u'\u4E2D', "Z"},   // 中
          {u'\u5E7F', "Y"},   // 广 (the table's reading: an) - the province rule gives G
          {u'\u4E1C', "D"},   // 东
          {u'\u5B89', "A"},   // 安
          {u'\u5317', "B"},   // 北
          {u'\u4EAC', "J"}};  // 京
}

class Pinyin : public ::testing::Test {
 protected:
  void SetUp() override {
    tmq_util_UnloadPinyinData();
    path_ = TestDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_NAVIPY.QVD";
  }
  void TearDown() override {
    tmq_util_UnloadPinyinData();
    std::remove(path_.c_str());
  }
  void LoadSmall() {
    std::string err;
    ASSERT_TRUE(textdata::WritePinyinTable(SmallTable(), path_, &err)) << err;
    ASSERT_EQ(0, tmq_util_LoadPinyinFile(path_.c_str()));
  }
  std::string Letters(char16_t c) {
    char b[8];
    tmq_util_GetPinyin(c, b, 8);
    return b;
  }
  std::string path_;
};

TEST_F(Pinyin, AbsentTableAnswersNothing) {
  char b[8] = "x";
  EXPECT_EQ(0, tmq_util_GetPinyin(0x6C99, b, 8));
  EXPECT_STREQ("", b);
  EXPECT_EQ(nullptr, tmq_util_WcsFindPinyin(u"\u6C99\u7530", u"ST"));
  // Ordering falls back to the codes.
  EXPECT_EQ(-1, tmq_util_WcsCmpPinyin(u"\u4E2D", u"\u5E7F"));
}

TEST_F(Pinyin, LookupsAndMatching) {
  LoadSmall();
  EXPECT_EQ("S", Letters(0x6C99));
  EXPECT_EQ("CZ", Letters(0x957F));
  EXPECT_EQ("", Letters(u'a'));  // 127: no pinyin
  char b[8] = "x";
  EXPECT_EQ(0, tmq_util_GetPinyin(0x6C99, b, 3));  // outputs below 4 get nothing
  EXPECT_STREQ("x", b);
  EXPECT_EQ(2, tmq_util_GetPinyin(0x957F, b, 4));
  // Province rule.
  EXPECT_EQ(1, tmq_util_GetPinyinInitial(u"\u5E7F\u4E1C", b, 4));
  EXPECT_STREQ("G", b);
  tmq_util_GetPinyinInitial(u"\u5E7F\u5B89", b, 4);
  EXPECT_STREQ("Y", b);
  // Initials matching: both readings of a multi-reading character match.
  const char16_t* name = u"\u6C99\u7530";  // 沙田
  EXPECT_EQ(name, tmq_util_WcsFindPinyin(name, u"ST"));
  EXPECT_EQ(name + 1, tmq_util_WcsFindPinyin(name, u"T"));
  EXPECT_EQ(nullptr, tmq_util_WcsFindPinyin(name, u"TS"));
  EXPECT_EQ(nullptr, tmq_util_WcsFindPinyin(name, u"STX"));
  EXPECT_EQ(name, tmq_util_WcsFindPinyin(name, u""));
  EXPECT_NE(nullptr, tmq_util_WcsFindPinyin(u"\u957F\u5B89", u"ZA"));
  EXPECT_NE(nullptr, tmq_util_WcsFindPinyin(u"\u957F\u5B89", u"CA"));
  EXPECT_EQ(nullptr, tmq_util_WcsFindPinyin(u"a\u6C99", u"AS"));  // 'a' has no pinyin
}

TEST_F(Pinyin, SelectorsRangesAndLists) {
  LoadSmall();
  char16_t buf[32];
  const char16_t* arg = nullptr;
  EXPECT_EQ(1, tmq_util_SelectNameMatcher(u"st", 0, buf, 32, &arg));
  EXPECT_EQ(std::u16string(u"ST"), std::u16string(arg));
  EXPECT_EQ(2, tmq_util_SelectNameMatcher(u"st", 2, buf, 32, &arg));
  EXPECT_EQ(0, tmq_util_SelectNameMatcher(u"\u6C99", 1, buf, 32, &arg));
  EXPECT_EQ(2, tmq_util_SelectNameMatcher(u"\u6C99", 0, buf, 32, &arg));
  EXPECT_EQ(1, tmq_util_WcsToAsciiUpper(u"ab1", buf, 32));
  EXPECT_EQ(std::u16string(u"AB1"), std::u16string(buf));
  EXPECT_EQ(0, tmq_util_WcsToAsciiUpper(u"ab\u6C99c", buf, 2));
  EXPECT_EQ(std::u16string(u"A"), std::u16string(buf));

  int32_t pos[8];
  int32_t n = 8;
  EXPECT_EQ(0, tmq_util_FindMatchRanges(u"\u5317\u6C99\u7530", u"st", 1, pos, &n));
  ASSERT_EQ(2, n);
  EXPECT_EQ(1, pos[0]);
  EXPECT_EQ(2, pos[1]);
  n = 1;
  tmq_util_FindMatchRanges(u"\u5317\u6C99\u7530", u"\u6C99\u7530", 0, pos, &n);
  EXPECT_EQ(1, n);  // never more than asked for
  n = 8;
  tmq_util_FindMatchRanges(u"\u5317x\u6C99y\u7530", u"\u5317\u7530", 0, pos, &n);
  ASSERT_EQ(2, n);  // characters one after the other
  EXPECT_EQ(0, pos[0]);
  EXPECT_EQ(4, pos[1]);
  n = 0;
  EXPECT_EQ(22, tmq_util_FindMatchRanges(u"a", u"a", 0, pos, &n));
  EXPECT_EQ(22, tmq_util_FindMatchRanges(u"a", u"a", 0, nullptr, &n));

  TmqNameItem items[4] = {{0, u"\u5317\u4EAC", 0xABCD0000u},
                          {0, u"\u6C99\u7530", 0x12340000u},
                          {0, u"\u5B89\u6C99\u7530", 0},
                          {0, nullptr, 0}};
  EXPECT_EQ(2, tmq_util_MatchNameList(u"st", 1, items, 4));
  EXPECT_EQ(0xABCD0000u, items[0].flags);
  EXPECT_EQ(0x12340000u | 1u, items[1].flags);
  EXPECT_EQ((1u << 4) | 1u, items[2].flags);
  EXPECT_EQ(0, tmq_util_MatchNameList(u"\u6C99", 1, items, 4));  // Chinese input, initials only
  EXPECT_EQ(2, tmq_util_MatchNameList(u"\u6C99\u7530", 2, items, 4));
  EXPECT_EQ(1u, items[1].flags & 0xF);
  EXPECT_EQ(1, tmq_util_MatchNameList(u"\u5317x", 0, items, 3) + 1);  // loose match needs x in the name
  TmqNameItem loose[1] = {{0, u"\u5317\u9577\u4EAC", 0}};
  EXPECT_EQ(1, tmq_util_MatchNameList(u"\u5317\u4EAC", 2, loose, 1));
  EXPECT_EQ(2u, loose[0].flags & 0xF);  // a loose subsequence
  EXPECT_EQ(4, tmq_util_MatchNameList(u"", 0, items, 4) + 1);
  EXPECT_EQ(-1, tmq_util_MatchNameList(u"a", 0, nullptr, 1));
  EXPECT_EQ(-1, tmq_util_MatchNameList(u"a", 0, items, -1));
}

TEST_F(Pinyin, Orderings) {
  LoadSmall();
  EXPECT_EQ(-1, tmq_util_WcsCmpPinyin(u"a", u"B"));
  EXPECT_EQ(-1, tmq_util_WcsCmpPinyin(u"a", u"A"));
  EXPECT_EQ(-1, tmq_util_WcsCmpPinyin(u"1", u"a"));
  EXPECT_EQ(1, tmq_util_WcsCmpPinyin(u"\u6C99", u"z"));
  EXPECT_EQ(-1, tmq_util_WcsCmpPinyin(u"\u5B89", u"\u5317"));  // A before B
  EXPECT_EQ(1, tmq_util_WcsCmpPinyin(u"\u6C99", u"\u5317"));
  EXPECT_EQ(-1, tmq_util_WcsCmpPinyin(u"\u6C99", u"\u6C99\u7530"));
  EXPECT_EQ(0, tmq_util_WcsCmpPinyin(u"\u6C99", u"\u6C99"));
  // 广东 sorts under G with the province rule, under Y without it.
  EXPECT_EQ(-1, tmq_util_WcsCmpPinyinInitial(u"\u5E7F\u4E1C", u"\u4EAC"));
  EXPECT_EQ(1, tmq_util_WcsCmpPinyin(u"\u5E7F\u4E1C", u"\u4EAC"));
}

TEST_F(Pinyin, DamagedFilesLoadNothing) {
  std::string err;
  ASSERT_TRUE(textdata::WritePinyinTable(SmallTable(), path_, &err)) << err;
  std::ifstream in(path_, std::ios::binary);
  std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(good.size(), 80u);
  auto load = [](const std::string& b) {
    tmq_util_UnloadPinyinData();
    return tmq_util_LoadPinyinBuffer(reinterpret_cast<const uint8_t*>(b.data()), b.size());
  };
  EXPECT_EQ(0, load(good));
  auto put32 = [](std::string b, size_t off, uint32_t v) {
    wr_u32(reinterpret_cast<uint8_t*>(&b.at(off + 3) - 3), v);
    return b;
  };
  std::string bad = good;
  bad[0] = 'X';
  EXPECT_EQ(-1, load(bad));                           // wrong text
  EXPECT_EQ(-1, load(good.substr(0, good.size() - 1)));  // truncated
  bad = good;
  bad[100] ^= 0x40;
  EXPECT_EQ(-1, load(bad));                           // digest mismatch
  EXPECT_EQ(-1, load(put32(good, 48, 0xFFFFFFF0u)));  // absurd unpacked size
  EXPECT_EQ(-1, load(put32(good, 48, 70000)));        // size the data does not have
  EXPECT_EQ(-1, load(put32(good, 68, 0x10000000u)));  // entry count past the data
  EXPECT_EQ(-1, load(put32(good, 72, 0xFFFFFF00u)));  // entry offset past the data
  EXPECT_EQ(-1, load(put32(good, 76, 0xFFFFFF00u)));  // string offset past the data
  EXPECT_EQ(0, tmq_util_PinyinLoaded());
  EXPECT_EQ(-1, tmq_util_LoadPinyinFile((TestDir() + "/missing.qvd").c_str()));
  EXPECT_EQ(0, tmq_util_PinyinLoaded());
  // Through the data folder.
  tmq_util_SetPinyinDataDir(TestDir().c_str());
  tmq_util_LoadPinyinData();
  EXPECT_EQ(0, tmq_util_PinyinLoaded());  // no NAVIPY.QVD there
}

// Re-packs modified table data under a valid header and digest: the loader
// accepts it, and lookups must still stay inside the data.
std::string Repack(const std::string& file, const std::function<void(std::string&)>& edit) {
  std::string data(ByteSpan(reinterpret_cast<const uint8_t*>(file.data()), file.size()).u32(48), '\0');
  uLongf len = data.size();
  uncompress(reinterpret_cast<Bytef*>(data.data()), &len, reinterpret_cast<const Bytef*>(file.data() + 80),
             file.size() - 80);
  edit(data);
  uLongf plen = compressBound(data.size());
  std::string packed(plen, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &plen, reinterpret_cast<const Bytef*>(data.data()), data.size());
  packed.resize(plen);
  std::string out = file.substr(0, 80) + packed;
  auto put32 = [&](size_t off, uint32_t v) { wr_u32(reinterpret_cast<uint8_t*>(&out.at(off + 3) - 3), v); };
  put32(40, uint32_t(out.size()));
  put32(48, uint32_t(data.size()));
  uint8_t d[16];
  tmq_util_Md5(packed.data(), int32_t(packed.size()), d);
  std::memcpy(out.data() + 52, d, 16);
  return out;
}

TEST_F(Pinyin, CraftedTableStaysInBounds) {
  std::string err;
  ASSERT_TRUE(textdata::WritePinyinTable(SmallTable(), path_, &err)) << err;
  std::ifstream in(path_, std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Every letter string claims 127 letters; and every string offset points at
  // the last byte of the data.
  for (int variant = 0; variant < 2; ++variant) {
    const std::string bad = Repack(good, [&](std::string& d) {
      const uint32_t entries = 65536;
      const size_t strings = d.size() - 6;  // a few bytes before the end
      for (size_t e = entries; e + 4 <= d.size() && e < entries + 4 * 8; e += 4) {
        if (variant == 0) {
          d[e + 2] = char(0xFF);
          d[e + 3] = char(0xFF);
        }
      }
      if (variant == 1) d[strings] = char(127);
    });
    tmq_util_UnloadPinyinData();
    ASSERT_EQ(0, tmq_util_LoadPinyinBuffer(reinterpret_cast<const uint8_t*>(bad.data()), bad.size()));
    char b[8];
    for (char16_t c : {u'\u957F', u'\u9577', u'\u884C', u'\u6C99'}) {
      const int32_t n = tmq_util_GetPinyin(c, b, 8);
      EXPECT_GE(n, 0);
      EXPECT_LE(n, 7);
    }
  }
  // Column values pointing past the entries find nothing.
  const std::string cols = Repack(good, [](std::string& d) { d[0x957F] = char(-127); });
  tmq_util_UnloadPinyinData();
  ASSERT_EQ(0, tmq_util_LoadPinyinBuffer(reinterpret_cast<const uint8_t*>(cols.data()), cols.size()));
  char b[8];
  EXPECT_EQ(0, tmq_util_GetPinyin(0x957F, b, 8));
}

TEST_F(Pinyin, RealUnihanTableMatchesRealNames) {
  const char* readings = "/usr/share/unicode/Unihan_Readings.txt.bz2";
  if (std::FILE* f = std::fopen(readings, "rb")) {
    std::fclose(f);
  } else {
    GTEST_SKIP() << "Unihan readings are not installed (package unicode-data)";
  }
  std::map<char16_t, std::string> initials;
  std::string err;
  ASSERT_TRUE(textdata::ReadUnihanInitials(readings, &initials, &err)) << err;
  ASSERT_TRUE(textdata::WritePinyinTable(initials, path_, &err)) << err;
  ASSERT_EQ(0, tmq_util_LoadPinyinFile(path_.c_str()));
  struct Case {
    const char16_t* name;
    const char16_t* initials;
  } cases[] = {{u"\u6C99\u7530", u"ST"},                  // 沙田
               {u"\u5927\u56F4", u"DW"},                  // 大围
               {u"\u9A6C\u978D\u5C71", u"MAS"},           // 马鞍山
               {u"\u4E5D\u9F99\u5858", u"JLT"},           // 九龙塘
               {u"\u6469\u7EB3\u54E5", u"MNG"},           // 摩纳哥
               {u"\u91CD\u5E86", u"CQ"},                  // 重庆 (chong / zhong)
               {u"\u957F\u6C99", u"CS"},                  // 长沙
               {u"\u94F6\u884C", u"YH"}};                 // 银行 (hang / xing)
  for (const Case& c : cases) EXPECT_EQ(c.name, tmq_util_WcsFindPinyin(c.name, c.initials)) << int(c.initials[0]);
  EXPECT_NE(nullptr, tmq_util_WcsFindPinyin(u"\u91CD\u5E86", u"ZQ"));
  EXPECT_NE(nullptr, tmq_util_WcsFindPinyin(u"\u94F6\u884C", u"YX"));
  // Sorting real names by pinyin.
  EXPECT_EQ(-1, tmq_util_WcsCmpPinyin(u"\u5927\u56F4", u"\u6C99\u7530"));  // D before S
  EXPECT_EQ(1, tmq_util_WcsCmpPinyin(u"\u6C99\u7530", u"\u9A6C\u978D\u5C71"));  // S after M
}

struct Rec {
  const char16_t* name;
  int32_t value;
  int32_t id;
};

TEST_F(Pinyin, TypedNameSort) {
  LoadSmall();
  std::vector<Rec> r{{u"\u5317\u4EAC", 3, 0}, {u"\u6C99\u7530", 1, 1}, {u"\u5B89", 3, 2}, {u"\u4E2D", 0, 3}};
  const std::vector<Rec> before = r;
  EXPECT_EQ(22, tmq_hc_CompareNames(u"x", 3, r.data(), int32_t(r.size()), sizeof(Rec), 0));
  for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(before[i].id, r[i].id);
  // Type 1: by the integer field, equal values by their current places.
  ASSERT_EQ(0, tmq_hc_CompareNames(nullptr, 1, r.data(), int32_t(r.size()), sizeof(Rec), offsetof(Rec, value)));
  const int want1[4] = {3, 1, 0, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(want1[i], r[i].id);
  // Type 2: a name containing the key at position 0 before one containing it
  // at position 3, whatever their pinyin; names without it come after.
  std::vector<Rec> k{{u"\u4E2D\u4E2D\u4E2D\u6C99", 0, 0}, {u"\u5B89\u5B89", 0, 1}, {u"\u6C99\u7530", 0, 2}};
  ASSERT_EQ(0, tmq_hc_CompareNames(u"\u6C99", 2, k.data(), 3, sizeof(Rec), offsetof(Rec, name)));
  EXPECT_EQ(2, k[0].id);
  EXPECT_EQ(0, k[1].id);
  EXPECT_EQ(1, k[2].id);
  // Type 6 with an ASCII key: initials matches, then shorter names first.
  std::vector<Rec> s{{u"\u5317\u6C99\u7530", 0, 0}, {u"\u6C99\u7530", 0, 1}, {u"\u5B89", 0, 2}};
  ASSERT_EQ(0, tmq_hc_CompareNames(u"st", 6, s.data(), 3, sizeof(Rec), offsetof(Rec, name)));
  EXPECT_EQ(1, s[0].id);
  EXPECT_EQ(0, s[1].id);
  EXPECT_EQ(2, s[2].id);
  // Type 4: pattern order, then places.
  std::vector<Rec> p{{u"\u5B89", 0, 0}, {u"\u4E2D\u6C99", 0, 1}, {u"\u6C99", 0, 2}};
  ASSERT_EQ(0, tmq_hc_CompareNames(u"\u6C99", 4, p.data(), 3, sizeof(Rec), offsetof(Rec, name)));
  EXPECT_EQ(2, p[0].id);
  EXPECT_EQ(1, p[1].id);
  EXPECT_EQ(0, p[2].id);
  // A field outside the record is refused.
  EXPECT_EQ(22, tmq_hc_CompareNames(nullptr, 1, r.data(), 4, sizeof(Rec), sizeof(Rec)));
}

TEST(Sort, QuickSortMatchesStdSort) {
  std::mt19937 rng(42);
  for (int n : {0, 1, 2, 8, 9, 10, 33, 1000, 5000}) {
    for (int range : {3, 1000000}) {
      std::vector<int> v(static_cast<size_t>(n));
      for (int& x : v) x = int(rng() % unsigned(range));
      std::vector<int> want = v;
      std::sort(want.begin(), want.end());
      int calls = 0;
      tmq_util_QuickSortEx(v.data(), v.size(), sizeof(int),
                           [](const void* a, const void* b, void* ctx) {
                             ++*static_cast<int*>(ctx);
                             const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
                             return x < y ? -1 : (x > y ? 1 : 0);
                           },
                           nullptr, &calls);
      EXPECT_EQ(want, v) << n << " " << range;
      std::vector<int> q = want;
      std::shuffle(q.begin(), q.end(), rng);
      tmq_util_Sort(q.data(), q.size(), sizeof(int), [](const void* a, const void* b) {
        return *static_cast<const int*>(a) - *static_cast<const int*>(b);
      });
      EXPECT_EQ(want, q);
    }
  }
}

TEST(Sort, SelectionSortUpToEightRecords) {
  // With 8 records only the selection sort runs: it compares each later
  // record with the current maximum, 7 + 6 + ... + 1 = 28 comparisons.
  for (int n : {8, 9}) {
    std::vector<int> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[size_t(i)] = (i * 5) % n;
    int calls = 0;
    tmq_util_QuickSortEx(v.data(), v.size(), sizeof(int),
                         [](const void* a, const void* b, void* ctx) {
                           ++*static_cast<int*>(ctx);
                           return *static_cast<const int*>(a) - *static_cast<const int*>(b);
                         },
                         nullptr, &calls);
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    if (n == 8) {
      EXPECT_EQ(28, calls);
    } else {
      EXPECT_NE(36, calls);  // partitioned: not the selection sort's count
    }
  }
  // The swap callback is used when given.
  std::vector<int> v{3, 2, 1};
  int swaps = 0;
  struct Ctx {
    int* swaps;
  } ctx{&swaps};
  tmq_util_QuickSortEx(
      v.data(), 3, sizeof(int),
      [](const void* a, const void* b, void*) { return *static_cast<const int*>(a) - *static_cast<const int*>(b); },
      [](void* a, void* b, size_t size, void* c) {
        ++*static_cast<Ctx*>(c)->swaps;
        tmq_util_SwapBytes(a, b, size);
      },
      &ctx);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), v);
  EXPECT_GT(swaps, 0);
}

TEST(Sort, WcsCmpNull) {
  EXPECT_EQ(-1, tmq_util_WcsCmpNull(nullptr, u""));
  EXPECT_EQ(1, tmq_util_WcsCmpNull(u"", nullptr));
  EXPECT_EQ(-1, tmq_util_WcsCmpNull(nullptr, nullptr));
  EXPECT_EQ(-1, tmq_util_WcsCmpNull(u"ab", u"abc"));
  EXPECT_EQ(1, tmq_util_WcsCmpNull(u"abc", u"ab"));
  EXPECT_EQ(0, tmq_util_WcsCmpNull(u"ab", u"ab"));
  EXPECT_EQ(1, tmq_util_WcsCmpNull(u"\u4E2D", u"a"));
}

}  // namespace
