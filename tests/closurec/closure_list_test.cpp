// The closure writer's list of closed roads and the closure file it writes.
#include "closurec/closure_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hmi/closures/closure_data.h"
#include "util/byte_io.h"

namespace {

namespace hh = hmi_closure_header;
namespace hr = hmi_closure_record;

// Checks the closure list from text to file: parsing lines into listed closures, the default event
// number, and the byte layout of the encoded file. The parser tests feed literal text, while the
// encoder test builds its placed closures by hand, so neither side depends on the other.
TEST(ClosureList, LinesParseOrAreRefusedWithTheirNumber) {
  struct Case {
    const char* text;
    bool ok;
    const char* error;  // its start, for a refused list
  };
  const Case cases[] = {
      {"# nothing but a comment\n\n", true, ""},
      {"22.38 114.19 2015-11-01 2027-12-31 1 5301  # a road\n", true, ""},
      {"22.38 114.19 2015-11-01 2027-12-31 1\n", true, ""},
      {"\n22.38 114.19 2015-11-01\n", false, "line 2:"},
      {"22.38 114.19 2015-11-01 2027-12-31 x\n", false, "line 1: no reason"},
      {"91 114.19 2015-11-01 2027-12-31 1\n", false, "line 1: no position"},
      {"22.38 114.19 1999-12-31 2027-12-31 1\n", false, "line 1: days"},
      {"22.38 114.19 2015-13-01 2027-12-31 1\n", false, "line 1: days"},
      {"22.38 114.19 2020-02-01 2020-01-31 1\n", false, "line 1: the closure ends"},
      {"22.38 114.19 2020-02-01 2020-02-01 1 2 3\n", false, "line 1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<closurec::ListedClosure> out;
    std::string error;
    EXPECT_EQ(closurec::ParseClosureList(c.text, &out, &error), c.ok);
    if (!c.ok) {
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test; the rest of the message may vary.
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
  }
}

TEST(ClosureList, TheEventDefaultsToTheLineNumber) {
  std::vector<closurec::ListedClosure> out;
  std::string error;
  ASSERT_TRUE(closurec::ParseClosureList("# head\n22.3 114.2 2016-05-07 2017-01-02 4\n22.4 114.1 2016-05-07 2016-05-07 "
                                         "9 88\n",
                                         &out, &error));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].event, 2);
  EXPECT_EQ(out[1].event, 88);
  EXPECT_EQ(out[0].first.month, 5);
  EXPECT_EQ(out[0].last.year, 2017);
}

TEST(ClosureList, TheFileHoldsTheHeaderCountAndOneRecordEach) {
  closurec::PlacedClosure a;
  a.cell = 4242, a.road = 0x00120034;
  a.startX = 411000000, a.startY = 80500000, a.endX = 411000900, a.endY = 80500400;
  a.listed.first = {2016, 5, 7}, a.listed.last = {2027, 12, 31};
  a.listed.reason = 3, a.listed.event = 5301;
  // The copy differs only in its cell, so reading 4243 one record size further on proves where the
  // second record begins.
  closurec::PlacedClosure b = a;
  b.cell = 4243;
  const std::vector<uint8_t> f = closurec::EncodeClosureFile({a, b});
  ASSERT_EQ(f.size(), hh::kSize + 2 * hr::kSize);
  EXPECT_EQ(rd_i32(f.data() + hh::kRecordCount), 2);
  const uint8_t* r = f.data() + hh::kSize;
  EXPECT_EQ(rd_i32(r + hr::kCell), 4242);
  EXPECT_EQ(rd_i32(r + hr::kUid), 0x00120034);
  EXPECT_EQ(rd_i16(r + hr::kStartYear), 2016);
  EXPECT_EQ(r[hr::kStartMonth], 5);
  EXPECT_EQ(r[hr::kStartDay], 7);
  EXPECT_EQ(rd_i16(r + hr::kEndYear), 2027);
  EXPECT_EQ(r[hr::kEndMonth], 12);
  EXPECT_EQ(r[hr::kEndDay], 31);
  EXPECT_EQ(rd_i32(r + hr::kReason), 3);
  EXPECT_EQ(rd_i32(r + hr::kStartX), 411000000);
  EXPECT_EQ(rd_i32(r + hr::kEndY), 80500400);
  EXPECT_EQ(rd_i32(r + hr::kEvent), 5301);
  EXPECT_EQ(rd_i32(f.data() + hh::kSize + hr::kSize + hr::kCell), 4243);
  EXPECT_EQ(closurec::VersionLine("1512A01", 2, static_cast<int64_t>(f.size())), "1512A01,2,1,");
}

}  // namespace
