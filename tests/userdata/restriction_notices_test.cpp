/*
 * Drives the restriction notice module through its tmq_ud_rn_ calls, with its services replaced by
 * lambdas that answer from one shared global, g. The fixture refills g, hands the module its
 * memory and installs the lambdas before a test, then destroys the module and resets the services
 * after it. Notices get in through AddItems, AddExtraItems, Build or an online block, and some
 * tests then overwrite their kinds in the module's state. Update picks the notice ahead of a
 * position and speaks it, which the tests read back from g.spoken. Selection, date, vehicle and
 * merge rules are also called directly with hand-made records.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "userdata/restriction/restrict_notices.h"

namespace {

// Phrase texts stand for themselves: "<262>" for phrase 262.
std::u16string phrase_name(int32_t id) {
  std::u16string s = u"<";
  for (char c : std::to_string(id)) s += static_cast<char16_t>(c);
  return s + u">";
}

// The service lambdas capture nothing, so whatever a test wants them to answer, and whatever they
// record, has to live in this global.
struct Fake {
  int roadClass = 3;
  TmqRnDate now{2015, 6, 10, 3, 8, 10};
  TmqRnLinkRecords records;
  std::vector<std::u16string> spoken;
  std::vector<std::u16string> phrases;
  int field = 0;
  std::vector<TmqRestrictionNotice> route;
  bool onRoute = true;
} g;

class RestrictionNotices : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drops all that an earlier test changed in g, spoken texts included.
    g = Fake{};
    // phraseText indexes this list without a bounds check and hands out c_str() pointers, so it
    // must cover each id the module asks for and stay unchanged while the module runs. Ids 0 to
    // 299 exist; the highest one expected below is 264.
    for (int i = 0; i < 300; ++i) g.phrases.push_back(phrase_name(i));
    memory_.resize(tmq_ud_rn_GetMemorySize() + 16);
    ASSERT_EQ(tmq_ud_rn_Init(memory_.data()), 0);
    TmqRestrictNoticeServices* s = tmq_ud_rn_Services();
    s->roadClass = [] { return g.roadClass; };
    s->now = [](TmqRnDate* d) {
      *d = g.now;
      return true;
    };
    // Only kind 4 may play. A request under another kind is refused, and nothing would reach
    // g.spoken.
    s->canPlay = [](int kind, int) { return kind == 4 ? 1 : 0; };
    s->enqueueText = [](const char16_t* text, int) {
      g.spoken.emplace_back(text);
      return 1;
    };
    s->phraseText = [](int32_t id) { return g.phrases[static_cast<size_t>(id)].c_str(); };
    // Items sit at x metres along the route.
    s->routeDistance = [](int32_t x, int32_t, int32_t, int32_t* m) {
      *m = x;
      return g.onRoute;
    };
    s->promptField = [] { return g.field; };
    s->linkRecords = [](uint32_t, int32_t, TmqRnLinkRecords* out) {
      *out = g.records;
      return true;
    };
    // Cell 1 lies on road "A" and all other cells on road "B"; the merge tests tell roads apart by
    // this name.
    s->linkName = [](uint32_t cell, int32_t, char16_t* out, int) {
      out[0] = cell == 1 ? u'A' : u'B';
      out[1] = 0;
      return true;
    };
    // Copies at most cap notices and reports how many were written. summary[0] is what
    // GetSummary(1) answers later, as the summary index starts at 1.
    s->extract = [](uint32_t, TmqRestrictionNotice* out, int32_t cap, uint8_t* summary) {
      summary[0] = 5;
      int32_t n = 0;
      for (const auto& r : g.route)
        if (n < cap) out[n++] = r;
      return n;
    };
  }
  void TearDown() override {
    // The module must be destroyed here, while memory_ still exists: the vector is freed with the
    // fixture, after TearDown. RestrictionNoticesUnready also relies on no initialised module
    // being left behind.
    tmq_ud_rn_Destroy();
    tmq_ud_rn_ResetServices();
  }
  // A counter[0] of 1 is what gets an item into the route list; with 0, AddItems passes it over.
  static TmqRestrictionItem item(int32_t metres, int32_t kind, int counterAt24 = 1) {
    TmqRestrictionItem it;
    it.x = metres;
    it.kind = kind;
    it.counter[0] = counterAt24;
    return it;
  }
  std::vector<uint8_t> memory_;
};

// Builds the distance part of expected sentences, so the other tests don't repeat the phrase
// sequences that DistanceInWords pins down.
std::u16string words(int32_t d) {
  char16_t buf[128];
  tmq_ud_rn_DistanceWords(d, buf, 128);
  return buf;
}

// Metres are cut to whole tens or coarser: 15 is spoken as ten, and 205 loses its 5. Two has two
// phrases, 250 before the ten in 20 and 23000, but 264 at the head of 205 and 2300. Distances of 9
// and 100000 give an empty text.
TEST_F(RestrictionNotices, DistanceInWords) {
  struct Case {
    int32_t metres;
    std::u16string text;
  } cases[] = {
      {2300, u"<264><261><251><263>,"},
      {15, u"<258><262>,"},
      {20, u"<250><258><262>,"},
      {350, u"<251><259><253><258><262>,"},
      {205, u"<264><259><262>,"},
      {9, u""},
      {100000, u""},
      {10000, u"<258><263>,"},
      {23000, u"<250><258><251><263>,"},
      {1000, u"<249><263>,"},
  };
  for (const Case& c : cases) EXPECT_EQ(words(c.metres), c.text) << c.metres;
}

// Level 2 is near, 1 is far, and 0 comes with index -1 when nothing is in reach. Limits are
// inclusive: class 7 at 700 is exactly 300 m from the item and already counts as near.
TEST_F(RestrictionNotices, LevelsByRoadClass) {
  TmqRestrictionItem it = item(1000, kRnItemRestriction);
  ASSERT_EQ(tmq_ud_rn_AddItems(&it, 1), 0);
  struct Case {
    int roadClass;
    int32_t at;
    int32_t index, level;
  } cases[] = {
      {3, 750, 0, 2},   {3, 200, 0, 1},  {3, -200, -1, 0},   // 250, 800 and 1,200 m ahead
      {2, 200, 0, 2},   {2, -900, 0, 1}, {2, -1100, -1, 0},  // near 1,000, far 2,000
      {7, 700, 0, 2},   {7, 550, 0, 1},  {7, 400, -1, 0},    // near 300, far 500
      {3, 1000, -1, 0},                                      // passed: less than 1 m ahead
  };
  for (const Case& c : cases) {
    const TmqRnNoticeRecord r = tmq_ud_rn_SelectAhead(tmq_ud_rn_GetState()->route, c.at, c.roadClass);
    EXPECT_EQ(r.index, c.index) << c.roadClass << " " << c.at;
    EXPECT_EQ(r.level, c.level) << c.roadClass << " " << c.at;
  }
}

TEST_F(RestrictionNotices, SpokenOncePerLevel) {
  TmqRestrictionItem it = item(2000, kRnItemRestriction);
  ASSERT_EQ(tmq_ud_rn_AddItems(&it, 1), 0);
  TmqRnNoticeRecord out;
  ASSERT_EQ(tmq_ud_rn_Update(1000, &out), 0);  // 1,000 m ahead: far
  EXPECT_EQ(out.level, 1);
  EXPECT_EQ(out.played, 1);
  // 900 m ahead is still the far level, so the second Update adds nothing to g.spoken.
  ASSERT_EQ(tmq_ud_rn_Update(1100, &out), 0);
  ASSERT_EQ(g.spoken.size(), 1u);
  EXPECT_EQ(g.spoken[0], u"前方" + words(1000) + u"注意限行");
  ASSERT_EQ(tmq_ud_rn_Update(1600, &out), 0);  // 400 m: near, spoken again
  EXPECT_EQ(out.level, 2);
  EXPECT_EQ(g.spoken.size(), 2u);
  ASSERT_EQ(tmq_ud_rn_Update(1700, &out), 0);
  EXPECT_EQ(g.spoken.size(), 2u);
}

TEST_F(RestrictionNotices, HalfHourTexts) {
  TmqRestrictionItem it = item(400, kRnItemVehicleBan);
  ASSERT_EQ(tmq_ud_rn_AddItems(&it, 1), 0);
  // AddItems sets the kinds from the item's kind, so a time restriction has to be written into the
  // state after the item was added.
  tmq_ud_rn_GetState()->route.notices[0].kinds = kRnTime;
  TmqRnRecord kind3;
  kind3.word[0] = 3u;
  kind3.word[1] = 1u << (17 - 16);  // half-hour 17: 08:30 to 08:59
  g.records.plain = {kind3};
  struct Case {
    int hour, minute;
    std::u16string tail;
    int severity;
  } cases[] = {{8, 40, u"注意时段限行", 1}, {8, 10, u"时段限行,预计可通行", 0}};
  // 08:40 falls in half-hour 8 * 2 + 1 = 17, whose bit is set, so the restriction holds now and
  // has severity 1. 08:10 is half-hour 16, whose bit is clear: the text says passage is expected,
  // at severity 0.
  for (const Case& c : cases) {
    g.now.hour = c.hour, g.now.minute = c.minute;
    g.spoken.clear();
    // Both rounds ask from 100, with the same notice at the same level. Without forgetting the
    // current notice, the second round would stay silent.
    tmq_ud_rn_GetState()->route.current = TmqRnNoticeRecord{};
    TmqRnNoticeRecord out;
    ASSERT_EQ(tmq_ud_rn_Update(100, &out), 0);
    ASSERT_EQ(g.spoken.size(), 1u);
    EXPECT_EQ(g.spoken[0], u"前方" + words(300) + c.tail);
    EXPECT_EQ(out.severity, c.severity);
  }
}

TEST_F(RestrictionNotices, RouteTexts) {
  struct Case {
    uint32_t kinds;
    std::u16string tail;
    int severity;
  } cases[] = {
      {kRnGeneral, u"注意限行", 0},
      {kRnNoPass, u"维限行路段,可能无法通行", 2},
      {kRnVehicle, u"车辆禁行", 2},
      {kRnOwnText, u"道路A  B\nC", 2},
      {kRnVehicle | kRnTime, u"维限行路段", 2},
      {kRnGeneral | kRnNoPass2, u"维限行路段,可能无法通行", 2},
      {kRnConditional, u"注意限行", 0},
  };
  // Exercises the markup in an item's own text: "$4" becomes two spaces, "<" a line break, and the
  // closing "$D" leaves nothing. Only the kRnOwnText case speaks it; the other kinds use fixed
  // sentences although the item carries a text.
  const std::u16string own = u"A$4B<C$D";
  for (const Case& c : cases) {
    tmq_ud_rn_Build();  // empties the list
    TmqRestrictionItem it = item(500, kRnItemRestriction);
    it.text = own.c_str();
    // Text lengths count bytes, not characters: 8 UTF-16 units give 16.
    it.textLength = static_cast<int32_t>(own.size() * 2);
    ASSERT_EQ(tmq_ud_rn_AddItems(&it, 1), 0);
    tmq_ud_rn_GetState()->route.notices[0].kinds = c.kinds;
    g.spoken.clear();
    TmqRnNoticeRecord out;
    ASSERT_EQ(tmq_ud_rn_Update(250, &out), 0);
    ASSERT_EQ(g.spoken.size(), 1u) << c.kinds;
    EXPECT_EQ(g.spoken[0], u"前方" + words(250) + c.tail) << c.kinds;
    EXPECT_EQ(out.severity, c.severity) << c.kinds;
  }
}

// The field sets a bar on severity. At 2, the severity 0 notice is held back, while at the default
// 0 HalfHourTexts hears one of severity 0.
TEST_F(RestrictionNotices, PromptFieldGatesBySeverity) {
  TmqRestrictionItem items[] = {item(400, kRnItemRestriction), item(3000, kRnItemVehicleBan)};
  ASSERT_EQ(tmq_ud_rn_AddItems(items, 2), 0);
  g.field = 2;
  TmqRnNoticeRecord out;
  ASSERT_EQ(tmq_ud_rn_Update(200, &out), 0);  // "注意限行": severity 0 stays silent
  EXPECT_TRUE(g.spoken.empty());
  ASSERT_EQ(tmq_ud_rn_Update(2700, &out), 0);  // a vehicle ban: severity 2 is spoken
  ASSERT_EQ(g.spoken.size(), 1u);
  EXPECT_EQ(g.spoken[0], u"前方" + words(300) + u"车辆禁行");
}

TEST_F(RestrictionNotices, DatesOfKind2) {
  auto record = [](int y0, int m0, int d0, int y1, int m1, int d1, uint32_t w0extra) {
    TmqRnRecord r;
    r.word[0] = 2u | w0extra;
    // Packs both dates into one word, from the low bit up: start year since 2000 in 7 bits, month
    // in 4, day in 5, then the same for the end date from bit 16. 10 June 2015 gives 15 + 6 * 128
    // + 10 * 2048 = 21263 in the low half.
    r.word[1] = static_cast<uint32_t>(y0 - 2000) | static_cast<uint32_t>(m0) << 7 | static_cast<uint32_t>(d0) << 11 |
                static_cast<uint32_t>(y1 - 2000) << 16 | static_cast<uint32_t>(m1) << 23 |
                static_cast<uint32_t>(d1) << 27;
    return r;
  };
  // Both ends of a range count, so 10 June to 10 June yields 1, while a range ending on 9 June
  // yields 0. Bit 16 of word 0 keeps an ended range in force. Bits from 25 name weekdays: bit 28
  // matches this Wednesday and yields 2, bit 29 doesn't and leaves 1. Bit 23 yields 2 as well.
  const TmqRnDate day{2015, 6, 10, 3};  // a Wednesday
  struct Case {
    TmqRnRecord r;
    int result;
  } cases[] = {
      {record(2012, 1, 1, 2014, 12, 31, 0), 0},
      {record(2012, 1, 1, 2014, 12, 31, 1u << 16), 1},
      {record(2015, 7, 1, 2016, 1, 1, 0), 0},
      {record(2014, 1, 1, 2015, 6, 9, 0), 0},
      {record(2015, 6, 10, 2015, 6, 10, 0), 1},
      {record(2015, 1, 1, 2015, 12, 31, 1u << (25 + 3)), 2},
      {record(2015, 1, 1, 2015, 12, 31, 1u << (25 + 4)), 1},
      {record(2015, 1, 1, 2015, 12, 31, 1u << 23), 2},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(tmq_ud_rn_DateInForce(cases[i].r, day), cases[i].result) << i;
}

TEST_F(RestrictionNotices, VehicleClassesAndGroups) {
  auto kind1 = [](uint32_t w1) {
    TmqRnRecord r;
    r.word[0] = 1;
    r.word[1] = w1;
    return r;
  };
  // Bits 0x1 and 0x80 ban with an empty vehicle mask. Bits 0x10 and 0x40 need their own mask bit,
  // so 0x10 bans for 0x8000000 but not for 0x4000000.
  EXPECT_TRUE(tmq_ud_rn_VehicleBanned(kind1(0x1), 0));
  EXPECT_FALSE(tmq_ud_rn_VehicleBanned(kind1(0x4 | 0x8), 0));
  EXPECT_TRUE(tmq_ud_rn_VehicleBanned(kind1(0x10), 0x8000000));
  EXPECT_FALSE(tmq_ud_rn_VehicleBanned(kind1(0x10), 0x4000000));
  EXPECT_TRUE(tmq_ud_rn_VehicleBanned(kind1(0x40), 0x2000000));
  EXPECT_TRUE(tmq_ud_rn_VehicleBanned(kind1(0x80), 0));
  EXPECT_FALSE(tmq_ud_rn_VehicleBanned(kind1(0), 0));

  TmqRnRecord kind4;
  kind4.word[0] = 4;
  kind4.word[1] = 500u << 16;  // a limit of 500
  TmqRnLinkRecords recs;
  // The records of a group must all hold. kind1(0x1) bans by itself, yet the group yields nothing
  // until the limit record is met too. The limit is inclusive: a vehicle value of 5 counts as 500
  // and reaches it.
  recs.groups.push_back({false, {kind1(0x1), kind4}});
  EXPECT_EQ(tmq_ud_rn_EvaluateLink(recs, {4, 0}, {}), 0u);  // 400 is below the limit
  EXPECT_EQ(tmq_ud_rn_EvaluateLink(recs, {5, 0}, {}), kRnEvalVehicle);
  // The same match is reported as conditional instead of as a vehicle ban once the group has
  // conditions.
  recs.groups[0].hasConditions = true;
  EXPECT_EQ(tmq_ud_rn_EvaluateLink(recs, {5, 0}, {}), kRnEvalConditional);
}

TEST_F(RestrictionNotices, RunsOnOneRoadMerge) {
  auto at = [](int32_t metres, int16_t seq, uint32_t cell) {
    TmqRestrictionNotice n;
    n.kinds = kRnGeneral;
    n.distance = metres;
    n.sequence = seq;
    n.cellId = cell;
    return n;
  };
  struct Case {
    std::vector<TmqRestrictionNotice> items;
    size_t left;
  } cases[] = {
      {{at(1000, 1, 1), at(1800, 5, 1)}, 1},  // 800 m apart
      {{at(1000, 1, 1), at(2200, 5, 1)}, 2},  // 1,200 m apart, not consecutive
      {{at(1000, 1, 1), at(2200, 2, 1)}, 1},  // consecutive links
      {{at(1000, 1, 1), at(1800, 5, 2)}, 2},  // another road
  };
  for (Case& c : cases) {
    tmq_ud_rn_MergeRuns(c.items);
    EXPECT_EQ(c.items.size(), c.left);
  }
  // Notices of this kind are kept apart, although these two are 100 m apart on consecutive links
  // of one road and would merge as kRnGeneral.
  std::vector<TmqRestrictionNotice> noPass = {at(1000, 1, 1), at(1100, 2, 1)};
  for (auto& n : noPass) n.kinds = kRnNoPass;
  tmq_ud_rn_MergeRuns(noPass);
  EXPECT_EQ(noPass.size(), 2u);
}

TEST_F(RestrictionNotices, BuildFiltersAndMerges) {
  TmqRestrictionNotice marker, vehicle, general, general2;
  // A notice holding nothing but the marker bit is left out. On the others the bit is stripped, so
  // the survivor reads back as plain kRnGeneral.
  marker.kinds = kRnExtractMarker;
  vehicle.kinds = kRnVehicle | kRnConditional | kRnExtractMarker;
  vehicle.distance = 100;
  general.kinds = kRnGeneral | kRnExtractMarker;
  general.distance = 500, general.cellId = 1;
  general2 = general;
  // 400 m behind the first on the same road, so the two merge and the run keeps the distance of
  // its start, 500.
  general2.distance = 900;
  g.route = {marker, vehicle, general, general2};
  // The vehicle item's link bans nothing: the item is dropped.
  ASSERT_EQ(tmq_ud_rn_Build(), 0);
  ASSERT_EQ(tmq_ud_rn_GetCount(), 1);
  TmqRestrictionNotice n;
  ASSERT_EQ(tmq_ud_rn_Get(0, &n), 0);
  EXPECT_EQ(n.kinds, kRnGeneral);
  EXPECT_EQ(n.distance, 500);
  EXPECT_EQ(tmq_ud_rn_GetSummary(1), 5);
  EXPECT_EQ(tmq_ud_rn_GetSummary(2), 0);

  // A failed extraction passes its code through Build and leaves the list empty instead of keeping
  // the notice from the Build before.
  tmq_ud_rn_Services()->extract = [](uint32_t, TmqRestrictionNotice*, int32_t, uint8_t*) { return kRnNoRoute; };
  EXPECT_EQ(tmq_ud_rn_Build(), kRnNoRoute);
  EXPECT_EQ(tmq_ud_rn_GetCount(), 0);
  TmqRnNoticeRecord out;
  EXPECT_EQ(tmq_ud_rn_Update(0, &out), -1);
  EXPECT_EQ(out.index, -1);
}

TEST_F(RestrictionNotices, ItemsSortedWithTexts) {
  const std::u16string a = u"甲", b = u"乙乙";
  TmqRestrictionItem items[] = {item(900, kRnItemRestriction), item(300, kRnItemVehicleBan),
                                item(600, kRnItemRestriction, 0)};
  items[0].text = a.c_str(), items[0].textLength = 2;
  items[1].text = b.c_str(), items[1].textLength = 4;
  items[2].counter[1] = 3;  // only the counter at 28: not listed
  ASSERT_EQ(tmq_ud_rn_AddItems(items, 3), 0);
  // AddItems writes the computed route distance back into the caller's item.
  EXPECT_EQ(items[0].routeDistance, 900);
  ASSERT_EQ(tmq_ud_rn_GetCount(), 2);
  TmqRestrictionNotice n;
  // The items went in as 900, 300 and 600; sorting puts 300 first, and its text must move with it.
  ASSERT_EQ(tmq_ud_rn_Get(0, &n), 0);
  EXPECT_EQ(n.distance, 300);
  EXPECT_EQ(n.kinds, kRnVehicle);
  EXPECT_NE(n.linkWord & kRnLinkWordTextBit, 0u);
  char16_t text[8] = {};
  // In bytes both ways: the buffer's size, 16, goes in, and the text's size, 4, comes out.
  int32_t length = sizeof text;
  ASSERT_EQ(tmq_ud_rn_GetText(0, text, &length), 0);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(std::u16string(text), b);
  length = 2;
  ASSERT_EQ(tmq_ud_rn_GetText(0, text, &length), 0);  // at most the length asked for
  EXPECT_EQ(length, 2);

  // count goes in as the capacity of found and comes out as the number of hits. The lower bound is
  // inclusive, so 300 is found, while 900 lies beyond 899.
  int32_t found[4], count = 4;
  ASSERT_EQ(tmq_ud_rn_FindInRange(300, 899, found, &count), 0);
  EXPECT_EQ(count, 1);
  // With no array and a count of 0, the call only counts the hits.
  count = 0;
  ASSERT_EQ(tmq_ud_rn_FindInRange(0, 1000, nullptr, &count), 0);
  EXPECT_EQ(count, 2);

  EXPECT_EQ(tmq_ud_rn_Get(2, &n), -1);
  EXPECT_EQ(tmq_ud_rn_Get(-1, &n), -1);
  EXPECT_EQ(tmq_ud_rn_AddItems(nullptr, 1), -1);
  // An item that can't be placed on the route is skipped without an error: the call answers 0 and
  // the count stays 2.
  g.onRoute = false;
  TmqRestrictionItem off = item(100, kRnItemRestriction);
  ASSERT_EQ(tmq_ud_rn_AddItems(&off, 1), 0);
  EXPECT_EQ(tmq_ud_rn_GetCount(), 2);
}

TEST_F(RestrictionNotices, ExtraListSpokenWhenRouteListQuiet) {
  const std::u16string own = u"施工";
  TmqRestrictionItem it = item(400, kRnItemRestriction, 0);
  it.text = own.c_str(), it.textLength = 4;
  it.counter[1] = 1;  // the extra list takes every item
  ASSERT_EQ(tmq_ud_rn_AddExtraItems(&it, 1), 0);
  TmqRnNoticeRecord out;
  ASSERT_EQ(tmq_ud_rn_Update(100, &out), 0);
  // The record describes the route list only, so it stays at -1 even though the extra item is
  // spoken.
  EXPECT_EQ(out.index, -1);
  ASSERT_EQ(g.spoken.size(), 1u);
  EXPECT_EQ(g.spoken[0], u"前方" + words(300) + u"施工");
}

// Runs without the fixture, so Init has not been called and the module has no state to answer
// from.
TEST(RestrictionNoticesUnready, AnswerMinusOne) {
  TmqRnNoticeRecord out;
  TmqRestrictionNotice n;
  EXPECT_EQ(tmq_ud_rn_GetCount(), -1);
  EXPECT_EQ(tmq_ud_rn_Get(0, &n), -1);
  EXPECT_EQ(tmq_ud_rn_Update(0, &out), -1);
  EXPECT_EQ(tmq_ud_rn_GetSummary(1), -1);
  EXPECT_EQ(tmq_ud_rn_Build(), -1);
  EXPECT_EQ(tmq_ud_rn_Init(nullptr), -1);
}

}  // namespace

namespace {

// Writes the value low byte first and grows the buffer when the four bytes don't fit yet.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A block of `count` entries at 20 + 28 i, their texts behind them.
std::vector<uint8_t> online_block(uint32_t count, uint32_t textOffset, uint32_t textLength) {
  // A 20-byte head, 28 bytes per entry and one 4-byte text. For two entries the text starts at 20
  // + 56 = 76, and for one at 48, the offsets the tests pass in.
  std::vector<uint8_t> b(20 + 28 * count + 4, 0);
  put32(b, 4, count);
  put32(b, 12, 7);  // the summary count
  for (uint32_t i = 0; i < count; ++i) {
    // Within an entry the kinds sit at 0, the distance at 12, the text length in bytes at 20 and
    // the text's offset from the start of the block at 24. All entries point to the same text.
    put32(b, 20 + 28 * i, kRnGeneral);
    put32(b, 20 + 28 * i + 12, 100 * (i + 1));
    put32(b, 20 + 28 * i + 20, textLength);
    put32(b, 20 + 28 * i + 24, textOffset);
  }
  const size_t at = 20 + 28 * count;
  // Two UTF-16 units, low byte first; the zeros between them come from the vector's fill.
  b[at] = 'O', b[at + 2] = 'K';
  return b;
}

TEST_F(RestrictionNotices, OnlineBlock) {
  std::vector<uint8_t> b = online_block(2, 76, 4);
  ASSERT_EQ(tmq_ud_rn_LoadOnlineBlock(b.data(), b.size()), 0);
  EXPECT_EQ(tmq_ud_rn_GetCount(), 2);
  EXPECT_EQ(tmq_ud_rn_GetSummary(1), 7);
  TmqRestrictionNotice n;
  ASSERT_EQ(tmq_ud_rn_Get(1, &n), 0);
  EXPECT_EQ(n.distance, 200);
  char16_t text[4] = {};
  int32_t length = 8;
  ASSERT_EQ(tmq_ud_rn_GetText(0, text, &length), 0);
  EXPECT_EQ(std::u16string(text), u"OK");

  // Entries beyond the block's end are left out; a text outside it is dropped.
  b = online_block(3, 1u << 30, 4);
  // The head still claims three entries, but 86 bytes hold only two: the third would end at 20 +
  // 84 = 104.
  b.resize(20 + 28 * 2 + 10);
  ASSERT_EQ(tmq_ud_rn_LoadOnlineBlock(b.data(), b.size()), 0);
  EXPECT_EQ(tmq_ud_rn_GetCount(), 2);
  length = 8;
  ASSERT_EQ(tmq_ud_rn_GetText(0, text, &length), 0);
  EXPECT_EQ(length, 0);
  b.resize(10);  // too short for the head
  EXPECT_EQ(tmq_ud_rn_LoadOnlineBlock(b.data(), b.size()), -1);
  EXPECT_EQ(tmq_ud_rn_LoadOnlineBlock(nullptr, 100), -1);
}

TEST_F(RestrictionNotices, BuildInOnlineModeReadsTheBlock) {
  // Static because the lambda below captures nothing and can reach only objects that outlive the
  // call.
  static std::vector<uint8_t> block;
  block = online_block(1, 48, 4);
  tmq_ud_rn_Services()->onlineMode = [] { return true; };
  // A negative capacity asks for the size, and a second call with a large enough buffer fetches
  // the bytes. Too small a buffer gets 0 and no data.
  tmq_ud_rn_Services()->readOnlineBlock = [](int32_t capacity, void* buffer) {
    const auto size = static_cast<int32_t>(block.size());
    if (capacity < 0) return size;
    if (capacity < size) return 0;
    std::memcpy(buffer, block.data(), block.size());
    return size;
  };
  ASSERT_EQ(tmq_ud_rn_Build(), 0);
  EXPECT_EQ(tmq_ud_rn_GetCount(), 1);
  // The reader now reports size 0. Build fails and must also drop the notice loaded before.
  block.clear();
  EXPECT_EQ(tmq_ud_rn_Build(), -1);
  EXPECT_EQ(tmq_ud_rn_GetCount(), 0);
}

}  // namespace
