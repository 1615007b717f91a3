// Traffic along the route: a fake provider delivers route items and traffic
// segments from its own thread for links of a route planned on a drawn map;
// the module locates them on the route, merges them, keeps the traffic code
// ahead and announces them as the vehicle approaches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "guide/traffic/road_report.h"
#include "guide/traffic/traffic_map.h"
#include "guide/traffic/traffic_module.h"
#include "guide/traffic/traffic_records.h"
#include "loc/module.h"
#include "tile/module/map_module.h"
#include "util/byte_io.h"
#include "voice/voice.h"
#include "voice/voice_types.h"

#ifdef NAVI_HAVE_MAPC
#include "guide_rig.h"
#endif

namespace {

// ---- records ----

std::vector<uint8_t> item_record(uint32_t id, int32_t start, int32_t length, uint8_t routeFlag, uint8_t flagByte,
                                 uint32_t kind, int32_t x = 0, int32_t y = 0) {
  std::vector<uint8_t> r(kTrafficItemBytes, 0);
  wr_u32(&r[traffic_item::kId], id);
  r[traffic_item::kFlagByte] = flagByte;
  r[traffic_item::kRouteFlag] = routeFlag;
  wr_i32(&r[traffic_item::kX], x);
  wr_i32(&r[traffic_item::kY], y);
  wr_i32(&r[traffic_item::kLength], length);
  wr_i32(&r[traffic_item::kStart], start);
  wr_u32(&r[traffic_item::kKind], kind);
  return r;
}

uint32_t level_word(int level, int length, int kind = 1, int severity = 0) {
  return static_cast<uint32_t>(level) | (static_cast<uint32_t>(severity) << 4) | (static_cast<uint32_t>(kind) << 7) |
         (static_cast<uint32_t>(length) << 18);
}

std::vector<uint8_t> segment_record(uint32_t key, uint32_t levelWord, const char* a = "", const char* b = "",
                                    const char* c = "", const char* d = "", uint32_t form = 0) {
  std::vector<uint8_t> r(kTrafficSegmentBytes, 0);
  wr_u32(&r[traffic_segment::kKey], key);
  wr_u32(&r[traffic_segment::kForm], form);
  wr_u32(&r[traffic_segment::kLevelWord], levelWord);
  std::memcpy(&r[traffic_segment::kTextA], a, std::strlen(a));
  std::memcpy(&r[traffic_segment::kTextB], b, std::strlen(b));
  std::memcpy(&r[traffic_segment::kTextC], c, std::strlen(c));
  std::memcpy(&r[traffic_segment::kTextD], d, std::strlen(d));
  wr_i32(&r[traffic_segment::kRouteDistance], 12345);
  return r;
}

TEST(TrafficRecords, FieldsAndBounds) {
  TmqTrafficItem item;
  std::vector<uint8_t> ir = item_record(7, 2000, 150, 1, 1, 3, 11, 22);
  ASSERT_TRUE(tmq_traffic_ReadItem(ir.data(), ir.size(), &item));
  EXPECT_EQ(item.id, 7u);
  EXPECT_EQ(item.start, 2000);
  EXPECT_EQ(item.length, 150);
  EXPECT_EQ(item.routeFlag, 1);
  EXPECT_EQ(item.flagByte, 1);
  EXPECT_EQ(item.kind, 3u);
  EXPECT_EQ(item.x, 11);
  EXPECT_EQ(item.y, 22);
  EXPECT_FALSE(tmq_traffic_ReadItem(ir.data(), ir.size() - 1, &item));
  EXPECT_FALSE(tmq_traffic_ReadItem(nullptr, ir.size(), &item));

  std::vector<uint8_t> sr = segment_record(2, level_word(3, 700, 2, 5), "A road", "B", "", "D");
  // Text B fills its whole field without a terminator: it stays within it.
  std::memset(&sr[traffic_segment::kTextB], 'x', kTrafficTextBytes);
  TmqTrafficSegment seg;
  ASSERT_TRUE(tmq_traffic_ReadSegment(sr.data(), sr.size(), &seg));
  EXPECT_EQ(seg.key, 2u);
  EXPECT_EQ(tmq_traffic_SegLevel(seg), 3);
  EXPECT_EQ(tmq_traffic_SegLength(seg), 700);
  EXPECT_EQ(tmq_traffic_SegKind(seg), 2u);
  EXPECT_EQ(tmq_traffic_SegSeverity(seg), 5);
  EXPECT_STREQ(seg.textA, "A road");
  EXPECT_EQ(std::string(seg.textB), std::string(kTrafficTextBytes, 'x'));
  EXPECT_STREQ(seg.textC, "");
  EXPECT_STREQ(seg.textD, "D");
  EXPECT_EQ(seg.routeDistance, 12345);
  EXPECT_FALSE(tmq_traffic_ReadSegment(sr.data(), sr.size() - 1, &seg));
}

TEST(TrafficRecords, LocateRefusesMalformedCounts) {
  std::vector<uint8_t> block = segment_record(0, level_word(2, 100));
  const int32_t links[2] = {5, 1};
  const TmqTrafficRouteLink route[1] = {{5, 1, 100}};
  struct Case {
    const char* what;
    uint8_t* segments;
    int32_t count;
    const int32_t* links;
    int32_t linkCount;
  };
  const Case cases[] = {
      {"negative segment count", block.data(), -1, links, 1},
      {"segment count beyond the limit", block.data(), kTrafficMaxSegments + 1, links, 1},
      {"segments missing", nullptr, 1, links, 1},
      {"negative link count", block.data(), 1, links, -1},
      {"links missing", block.data(), 1, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tmq_traffic_LocateSegments(c.segments, c.count, c.links, c.linkCount, route, 1), 22);
    EXPECT_EQ(rd_i32(&block[traffic_segment::kRouteDistance]), 12345);  // untouched
  }
  EXPECT_EQ(tmq_traffic_LocateSegments(nullptr, 0, nullptr, 0, nullptr, 0), 0);
}

TEST(TrafficRecords, LocateOrdersAlongTheRoute) {
  // Route: links (5,1) 100 m, (5,2) 200 m, (6,1) 300 m.
  const TmqTrafficRouteLink route[3] = {{5, 1, 100}, {5, 2, 200}, {6, 1, 300}};
  const int32_t links[8] = {6, 1, 5, 2, 9, 9, 5, 1};  // pairs 0..3; pair 2 is not on the route
  std::vector<uint8_t> block;
  // Key 1 states no length: on the route it takes its link's.
  for (uint32_t key : {0u, 2u, 1u, 7u, 3u}) {  // key 7 names no pair
    std::vector<uint8_t> r = segment_record(key, level_word(1, key == 1 ? 0 : 10));
    block.insert(block.end(), r.begin(), r.end());
  }
  ASSERT_EQ(tmq_traffic_LocateSegments(block.data(), 5, links, 4, route, 3), 0);
  const struct {
    uint32_t key;
    int32_t distance, length;
  } expect[5] = {{3, 0, 10}, {1, 100, 200}, {0, 300, 10}, {2, kTrafficOffRoute, 10}, {7, kTrafficOffRoute, 10}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const uint8_t* r = &block[static_cast<size_t>(i) * kTrafficSegmentBytes];
    TmqTrafficSegment g;
    ASSERT_TRUE(tmq_traffic_ReadSegment(r, kTrafficSegmentBytes, &g));
    EXPECT_EQ(g.key, expect[i].key);
    EXPECT_EQ(g.routeDistance, expect[i].distance);
    EXPECT_EQ(tmq_traffic_SegLength(g), expect[i].length);
    EXPECT_EQ(tmq_traffic_SegLevel(g), 1);
  }
}

// ---- spoken distances ----

TEST(TrafficPhrasesTest, SpokenDistances) {
  struct Case {
    int32_t metres;
    std::vector<int32_t> ids;
  };
  const Case cases[] = {
      {9, {}},
      {10, {258, 262}},
      {19, {258, 262}},
      {20, {250, 258, 262}},
      {205, {264, 259, 262}},
      {350, {251, 259, 253, 258, 262}},
      {2000, {264, 263}},
      {3400, {251, 261, 252, 263}},
      {10000, {258, 263}},
      {99999, {257, 258, 257, 263}},
      {100000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.metres);
    int32_t ids[8] = {};
    const int n = tmq_hc_gd_SpokenNumberPhrases(c.metres, ids, 8);
    EXPECT_EQ(std::vector<int32_t>(ids, ids + n), c.ids);
  }
}

// ---- the module with a fake provider ----

struct FakeProvider : TmqTrafficProvider {
  std::vector<uint8_t> items;      // item records
  std::vector<uint8_t> segments;   // segment records, located in place by the module
  std::vector<int32_t> links;      // {cell, link} pairs the segment keys name
  std::vector<std::string> texts;  // item text by id
  intptr_t registration[kTrafficRegistrationWords] = {};
  int statusAnswer = 6;
  int requests = 0;
  std::vector<uint8_t> roadEvents;                // road-event records
  std::vector<std::vector<int32_t>> reports;       // the position records reported

  FakeProvider() { ops = &kOps; }
  static FakeProvider* self(TmqTrafficProvider* p) { return static_cast<FakeProvider*>(p); }
  int32_t item_count() const { return static_cast<int32_t>(items.size() / kTrafficItemBytes); }
  int32_t segment_count() const { return static_cast<int32_t>(segments.size() / kTrafficSegmentBytes); }

  // Hands the segments to the registered callback from a thread of its own.
  int deliver() {
    int result = -1;
    std::thread t([&] {
      auto fn = reinterpret_cast<TmqTrafficDataFn>(registration[kTrafficRegistrationWords - 1]);
      if (fn != nullptr)
        result = fn(segments.empty() ? nullptr : segments.data(), segment_count(), links.data(),
                    static_cast<int32_t>(links.size() / 2));
    });
    t.join();
    return result;
  }

  static inline const TmqTrafficProviderOps kOps = [] {
    TmqTrafficProviderOps o{};
    o.getRegistration = [](TmqTrafficProvider* p, intptr_t* r, void*) {
      std::memcpy(r, self(p)->registration, sizeof self(p)->registration);
      return 0;
    };
    o.setRegistration = [](TmqTrafficProvider* p, const intptr_t* r, void*) {
      std::memcpy(self(p)->registration, r, sizeof self(p)->registration);
      return 0;
    };
    o.request = [](TmqTrafficProvider* p, int, int, int, int) {
      ++self(p)->requests;
      return 0;
    };
    o.status = [](TmqTrafficProvider* p, int, int32_t* out) {
      *out = self(p)->statusAnswer;
      return 0;
    };
    o.begin = [](TmqTrafficProvider*, int) { return 0; };
    o.end = [](TmqTrafficProvider*, int) { return 0; };
    o.count = [](TmqTrafficProvider* p, int, int) { return self(p)->item_count(); };
    o.readItem = [](TmqTrafficProvider* p, int, int32_t i, uint8_t* rec) {
      if (i < 0 || i >= self(p)->item_count()) return -1;
      std::memcpy(rec, &self(p)->items[static_cast<size_t>(i) * kTrafficItemBytes], kTrafficItemBytes);
      return 0;
    };
    o.segmentCount = [](TmqTrafficProvider* p) { return self(p)->segment_count(); };
    o.readSegment = [](TmqTrafficProvider* p, int32_t i, uint8_t* rec) {
      if (i < 0 || i >= self(p)->segment_count()) return -1;
      std::memcpy(rec, &self(p)->segments[static_cast<size_t>(i) * kTrafficSegmentBytes], kTrafficSegmentBytes);
      return 0;
    };
    o.reportPosition = [](TmqTrafficProvider* p, const int32_t record[7]) {
      self(p)->reports.emplace_back(record, record + 7);
      return 0;
    };
    o.roadEventCount = [](TmqTrafficProvider* p, void*) {
      return static_cast<int32_t>(self(p)->roadEvents.size() / kTrafficRoadEventBytes);
    };
    o.readRoadEvent = [](TmqTrafficProvider* p, int32_t i, uint8_t* rec) {
      const auto& all = self(p)->roadEvents;
      if (i < 0 || static_cast<size_t>(i) >= all.size() / kTrafficRoadEventBytes) return -1;
      std::memcpy(rec, &all[static_cast<size_t>(i) * kTrafficRoadEventBytes], kTrafficRoadEventBytes);
      return 0;
    };
    o.itemText = [](TmqTrafficProvider* p, uint32_t id, char* buffer, int32_t size) {
      if (id >= self(p)->texts.size()) return -1;
      std::snprintf(buffer, static_cast<size_t>(size), "%s", self(p)->texts[id].c_str());
      return 0;
    };
    return o;
  }();

  void add_item(std::vector<uint8_t> r) { items.insert(items.end(), r.begin(), r.end()); }
  void add_segment(std::vector<uint8_t> r) { segments.insert(segments.end(), r.begin(), r.end()); }
};

TmqTrafficFix g_fix;
std::vector<TmqTrafficRouteLink> g_route;
std::vector<std::vector<TmqPhraseCode>> g_queued;
std::vector<std::u16string> g_queuedText;

// Phrase texts as "<id>", so that a prompt shows which phrases it holds.
const char16_t* phrase_text(int32_t id) {
  static std::u16string texts[1000];
  if (id < 0 || id >= 1000) return nullptr;
  if (texts[id].empty()) {
    for (char ch : "<" + std::to_string(id) + ">") texts[id] += static_cast<char16_t>(ch);
  }
  return texts[id].c_str();
}
// The provider texts of these tests are ASCII, which GBK leaves as it is.
int ascii_to_utf16(const char* s, char16_t* out, int capacity) {
  int n = 0;
  for (; s[n] && n < capacity - 1; ++n) out[n] = static_cast<char16_t>(s[n]);
  out[n] = u'\0';
  return 1;
}

const TmqTrafficSeams kSeams = {
    [](TmqTrafficFix* out) { *out = g_fix; },
    [](std::vector<TmqTrafficRouteLink>* out) { *out = g_route; },
    [](int) { return 1; },
    [](const TmqPhraseCode* codes, int count, int kind) {
      EXPECT_EQ(kind, 13);
      g_queued.emplace_back(codes, codes + count);
      const TmqPhraseCode& last = codes[count - 1];
      g_queuedText.push_back(last.itemKind == TMQ_ITEM_TEXT ? reinterpret_cast<const char16_t*>(last.value) : u"");
      return 1;
    },
    phrase_text,
    ascii_to_utf16,
};

const std::u16string kComma = u"\uFF0C";

std::vector<int32_t> ids_of(const std::vector<TmqPhraseCode>& codes) {
  std::vector<int32_t> ids;
  for (const TmqPhraseCode& c : codes)
    if (c.itemKind == TMQ_ITEM_PHRASE_ID) ids.push_back(static_cast<int32_t>(c.value));
  return ids;
}

class RouteTraffic : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fix = TmqTrafficFix{};
    g_fix.routePresent = true;
    g_fix.matchClass = 1;
    g_fix.speed = 40000;
    g_queued.clear();
    g_queuedText.clear();
    tmq_hc_gd_SetTrafficSeams(&kSeams);
    tmq_hc_gd_SetProvider(&provider_);
    ASSERT_EQ(tmq_hc_gd_Init(), 0);
    s_ = tmq_hc_gd_GetState();
    ASSERT_NE(s_, nullptr);
    ASSERT_EQ(tmq_hc_gd_RegisterProvider(), 0);
    ASSERT_NE(provider_.registration[kTrafficRegistrationWords - 1], 0);
  }
  void TearDown() override {
    tmq_hc_gd_Shutdown();
    tmq_hc_gd_SetTrafficSeams(nullptr);
    g_route.clear();
  }
  // Route traffic on (refresh every 60 s): the first request goes out.
  void route_traffic_on() {
    const uint32_t word = s_->stateWord | (60u << kTsRefreshShift);
    ASSERT_EQ(tmq_hc_gd_SetStateWord(&word), 0);
  }
  // The provider's data arrives and is merged.
  void deliver_and_merge() {
    ASSERT_EQ(provider_.deliver(), 0);
    ASSERT_TRUE(s_->flags & kTfDataArrived);
    ASSERT_EQ(tmq_hc_gd_MergeRouteTraffic(s_), 0);
  }
  FakeProvider provider_;
  TmqTrafficState* s_ = nullptr;
};

TEST_F(RouteTraffic, RouteTrafficOffRequestsNothing) {
  EXPECT_EQ(tmq_hc_gd_GetTrafficCode(), -3);
  EXPECT_EQ(tmq_hc_gd_SetTrafficPending(1), kTrafficRouteTrafficOff);
  EXPECT_EQ(tmq_hc_gd_TrafficUpdate(1), 0);
  EXPECT_EQ(provider_.requests, 0);
  route_traffic_on();
  EXPECT_EQ(tmq_hc_gd_TrafficUpdate(0), 0);
  EXPECT_EQ(provider_.requests, 1);
  g_fix.routePresent = false;
  EXPECT_EQ(tmq_hc_gd_GetTrafficCode(), -17);
}

// A route the module has not taken up (planned before guidance held it) is
// taken up by the location update's first accepted fix; the hook goes at shutdown.
TEST_F(RouteTraffic, FirstFixTakesTheRouteUp) {
  g_fix.routePresent = false;
  route_traffic_on();
  EXPECT_FALSE(s_->flags & kTfRoutePresent);
  const auto hook = tmq_hc_loc_GetUpdateHooks().traffic_update;
  ASSERT_NE(hook, nullptr);
  g_fix.routePresent = true;
  hook(nullptr);
  EXPECT_TRUE(s_->flags & kTfRoutePresent);
  tmq_hc_gd_Shutdown();
  EXPECT_EQ(tmq_hc_loc_GetUpdateHooks().traffic_update, nullptr);
}

TEST_F(RouteTraffic, MalformedDataIsRefused) {
  route_traffic_on();
  provider_.add_segment(segment_record(0, level_word(2, 100)));
  auto fn = reinterpret_cast<TmqTrafficDataFn>(provider_.registration[kTrafficRegistrationWords - 1]);
  EXPECT_EQ(fn(provider_.segments.data(), -5, nullptr, 0), 22);
  EXPECT_EQ(fn(nullptr, 3, nullptr, 0), 22);
  EXPECT_EQ(fn(provider_.segments.data(), 1, nullptr, 4), 22);
  EXPECT_FALSE(s_->flags & kTfDataArrived);
  EXPECT_EQ(tmq_hc_gd_MergeRouteTraffic(s_), kTrafficNoNewData);
}

// The code of the route ahead from the levels the provider sends.
TEST_F(RouteTraffic, TrafficCodeOfTheRoute) {
  struct Case {
    const char* what;
    std::vector<int> levels;  // one segment each, 100 m apart
    bool item;
    int status;
    int code;
  };
  const Case cases[] = {
      {"only clear", {4}, false, 6, kTrafficCodeClear},
      {"clear with an incident", {4}, true, 6, kTrafficCodeIncident},
      {"slow and severe", {1, 5}, false, 6, kTrafficCodeSevere},
      {"clear ranks below slow", {4, 1, 4}, false, 6, kTrafficCodeSlow},
      {"nothing, no code", {}, false, 6, kTrafficCodeNone},
      {"nothing, clear", {}, false, 2, kTrafficCodeClear},
      {"nothing, no data", {}, false, 5, kTrafficCodeNoData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    provider_ = FakeProvider{};
    provider_.statusAnswer = c.status;
    SetUp();
    route_traffic_on();
    g_route.clear();
    for (size_t i = 0; i < c.levels.size(); ++i) {
      g_route.push_back({1, static_cast<int16_t>(i + 1), 100});
      provider_.links.insert(provider_.links.end(), {1, static_cast<int32_t>(i + 1)});
      provider_.add_segment(segment_record(static_cast<uint32_t>(i), level_word(c.levels[i], 50)));
    }
    if (c.item) provider_.add_item(item_record(0, 30, 10, 1, 0, 1));
    ASSERT_EQ(provider_.deliver(), 0);
    const int answer = tmq_hc_gd_GetTrafficCode();
    EXPECT_EQ(answer, c.code == kTrafficCodeNoData ? -1 : c.code);
    EXPECT_EQ(tmq_traffic_Code(s_), c.code);
  }
}

TEST_F(RouteTraffic, ItemsAnnouncedByStage) {
  route_traffic_on();
  provider_.texts = {"Crash on the bridge"};
  provider_.add_item(item_record(0, 20000, 200, 1, 0, 1));
  provider_.add_item(item_record(1, 15000, 200, 0, 0, 1));  // not on the route: passed over
  deliver_and_merge();
  ASSERT_EQ(tmq_traffic_EntryCount(s_), 1);
  struct Step {
    int32_t travelled;
    int stage;  // 0: nothing announced
  };
  // 12 km ahead, 9.9 km (stage 1), again at 9.5 km, 4.9 km (2), 0.9 km (3).
  const Step steps[] = {{8000, 0}, {10100, 1}, {10500, 0}, {15100, 2}, {19100, 3}, {19200, 0}};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.travelled);
    g_queuedText.clear();
    ASSERT_EQ(tmq_hc_gd_FollowTraffic(st.travelled, 30000, 0), 0);
    const bool spoken = !g_queuedText.empty() && !g_queuedText.back().empty();
    EXPECT_EQ(spoken, st.stage != 0);
    if (st.stage == 0) continue;
    ASSERT_EQ(tmq_traffic_MarkCount(s_), 1);
    EXPECT_EQ(static_cast<int>(s_->marks[0].flags & 0xF), st.stage);
    EXPECT_EQ(s_->announcedDistance, 20000);
    EXPECT_NE(g_queuedText.back().find(u"Crash on the bridge"), std::u16string::npos);
  }
}

TEST_F(RouteTraffic, RepeatGivesTheCurrentDistance) {
  route_traffic_on();
  provider_.texts = {"Works"};
  provider_.add_item(item_record(0, 5000, 100, 1, 0, 1));
  deliver_and_merge();
  ASSERT_EQ(tmq_hc_gd_FollowTraffic(1000, 9000, 0), 0);
  EXPECT_EQ(g_queuedText.back(), u"<325><252><263>" + kComma + u"Works");
  TmqPhraseCode out[4];
  int count = 4;
  g_fix.travelled = 2000;
  ASSERT_EQ(tmq_hc_gd_RepeatTrafficPrompt(out, &count), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out[0].value)), u"<325><251><263>" + kComma + u"Works");
  // The voice module's repeat request reaches the same prompt.
  auto* hook = tmq_voice_Neighbours()->repeatTrafficPrompt;
  ASSERT_NE(hook, nullptr);
  TmqPhraseItem items[2] = {};
  int16_t n = 2;
  ASSERT_EQ(hook(items, &n), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(items[0].textFlag, 1);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(items[0].value)), u"<325><251><263>" + kComma + u"Works");
  g_fix.travelled = 5000;
  EXPECT_EQ(tmq_hc_gd_RepeatTrafficPrompt(out, &count), kTrafficNothingToRepeat);
  EXPECT_EQ(hook(items, &n), kTrafficNothingToRepeat);
  count = 0;
  EXPECT_EQ(tmq_hc_gd_RepeatTrafficPrompt(out, &count), -1);
}

TEST_F(RouteTraffic, CodePhrases) {
  struct Case {
    int code;
    std::vector<int32_t> ids;
  };
  const Case cases[] = {{1, {325, 330, 334}},
                        {2, {325, 331, 334}},
                        {3, {325, 332, 335}},
                        {4, {325, 333}},
                        {5, {325, 340, 334}},
                        {6, {325, 336, 334}},
                        {7, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    s_->flags = (s_->flags & ~kTfCodeMask) | (static_cast<uint32_t>(c.code) << kTfCodeShift) | kTfCodePending;
    TmqPhraseCode codes[8];
    const int n = tmq_hc_gd_TrafficPhrases(codes, 8);
    EXPECT_EQ(ids_of(std::vector<TmqPhraseCode>(codes, codes + n)), c.ids);
    EXPECT_FALSE(s_->flags & kTfCodePending);
  }
  // Without a code: the network phrase when the provider answers 4.
  s_->flags &= ~kTfCodeMask;
  TmqPhraseCode codes[8];
  provider_.statusAnswer = 5;
  EXPECT_EQ(tmq_hc_gd_TrafficPhrases(codes, 8), 0);
  provider_.statusAnswer = 4;
  ASSERT_EQ(tmq_hc_gd_TrafficPhrases(codes, 8), 1);
  EXPECT_EQ(codes[0].value, 338);
  s_->networkBits = 1;
  ASSERT_EQ(tmq_hc_gd_TrafficPhrases(codes, 8), 1);
  EXPECT_EQ(codes[0].value, 337);
}

// The description of a segment by its announcement kind and form.
TEST_F(RouteTraffic, SegmentDescriptions) {
  struct Case {
    int kind;
    uint32_t form;
    const char* c;
    std::u16string text;
  };
  const std::u16string k = kComma;
  const Case cases[] = {
      {1, 0, "C", u"AD" + k + u"B<327>C" + k},
      {1, 1, "", u"AD" + k + u"B" + k},
      {0, 1, "C", u"A<326>D<328>" + k + u"B<327>C<329>" + k},
      {3, 7, "C", u"A<326>D<328>" + k + u"B<327>C<329>" + k},
      {3, 5, "C", u"A<326>D<328>" + k + u"BC" + k},
      {0, 5, "", u"AD" + k + u"B" + k},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " form " << c.form);
    TearDown();
    provider_ = FakeProvider{};
    SetUp();
    route_traffic_on();
    g_route = {{1, 1, 500}, {1, 2, 500}};
    provider_.links = {1, 2};
    provider_.add_segment(segment_record(0, level_word(3, 100, c.kind), "A", "B", c.c, "D", c.form));
    deliver_and_merge();
    g_queuedText.clear();
    ASSERT_EQ(tmq_hc_gd_FollowTraffic(0, 5000, 0), 0);
    ASSERT_FALSE(g_queuedText.empty());
    EXPECT_EQ(g_queuedText.back(), u"<325><253><259><262>" + k + c.text + u"<332>");
  }
}

#ifdef NAVI_HAVE_MAPC

using guide_test::GuideRig;

// A route planned a-b-d-e on the dog-leg map; traffic on two of its links.
TEST_F(RouteTraffic, PlannedRouteLevelsAndPrompts) {
  GuideRig g(drawn::DrawnMap(guide_test::kDogLeg, guide_test::kDogLegRoads));
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ae"));
  tmq_traffic_RouteLinksOf(g.store, &g_route);
  ASSERT_EQ(g_route.size(), 3u);
  const auto bd = g.link('b', 'd'), de = g.link('d', 'e'), bc = g.link('b', 'c');
  const int32_t atB = g_route[0].length, atD = g_route[0].length + g_route[1].length;
  route_traffic_on();
  // Keys: 0 = b-d, 1 = d-e, 2 = b-c (not on the route).
  provider_.links = {bd.cell, bd.link, de.cell, de.link, bc.cell, bc.link};
  provider_.add_segment(segment_record(1, level_word(1, 60, 1), "Low Street", "towards e"));
  provider_.add_segment(segment_record(2, level_word(5, 60, 1), "High Street"));
  provider_.add_segment(segment_record(0, level_word(2, 80, 1), "Side Street", "towards d", "Low Street"));
  deliver_and_merge();
  // The segments were located and ordered along the route.
  ASSERT_EQ(tmq_traffic_EntryCount(s_), 2);
  EXPECT_EQ(s_->routeTraffic[0].start, atB);
  EXPECT_EQ(s_->routeTraffic[0].end, atB + 80);
  EXPECT_EQ(s_->routeTraffic[1].start, atD);
  // The code ahead is the worst level on the route: the severe traffic on
  // b-c is not on it.
  EXPECT_EQ(tmq_traffic_Code(s_), kTrafficCodeCongested);

  // Off the road network nothing is announced and the code prompt waits.
  g_fix.matchClass = 2;
  ASSERT_EQ(tmq_hc_gd_FollowTraffic(0, atD + 500, 0), 0);
  EXPECT_TRUE(g_queued.empty());
  EXPECT_TRUE(s_->flags & kTfCodePending);
  g_fix.matchClass = 1;
  // First announcement: the congestion on b-d, with its level phrase.
  ASSERT_EQ(tmq_hc_gd_FollowTraffic(0, atD + 500, 0), 0);
  ASSERT_FALSE(g_queuedText.empty());
  int32_t ids[8];
  std::u16string distance;
  for (int k = 0, n = tmq_hc_gd_SpokenNumberPhrases(atB, ids, 8); k < n; ++k) distance += phrase_text(ids[k]);
  EXPECT_EQ(g_queuedText.back(),
            u"<325>" + distance + kComma + u"Side Streettowards d<327>Low Street" + kComma + u"<331>");
  // The pending code went out first.
  EXPECT_EQ(ids_of(g_queued.back()), (std::vector<int32_t>{325, 331, 334}));
  EXPECT_FALSE(s_->flags & kTfCodePending);

  // Past b-d only the slow traffic on d-e is ahead.
  EXPECT_EQ(tmq_hc_gd_MaxTrafficLevelAhead(atB + 100), kTrafficCodeSlow);
  EXPECT_EQ(tmq_traffic_Code(s_), kTrafficCodeSlow);
  EXPECT_TRUE(s_->flags & kTfCodePending);
  // The same count of entries behind: nothing new.
  EXPECT_EQ(tmq_hc_gd_MaxTrafficLevelAhead(atB + 120), 0);
}

#endif

}  // namespace

// ---- road reports without a route ----

namespace {

void copy(const std::u16string& from, char16_t* to) { std::copy(from.begin(), from.end(), to); }

TEST(RoadReport, NewNameSeenThreeTimesInARow) {
  TmqRoadReport r{};
  r.linkIndex = 4;
  r.cellId = 9;
  copy(std::u16string(u"Old Road"), r.reportedName);
  r.utcHhmmss = 120000;
  auto at = [](int16_t link, const char16_t* name) {
    TmqRoadSample s{};
    s.utcHhmmss = 120010;
    s.matchClass = 3;
    s.cellId = 9;
    s.linkIndex = link;
    s.name = name;
    return s;
  };
  struct Step {
    int16_t link;
    const char16_t* name;
    int result;
  };
  const Step steps[] = {
      {4, u"New Road", kRoadReportSameLink},
      {5, u"Old Road", kRoadReportSameName},
      {5, u"", kRoadReportSameName},
      {5, u"New Road", kRoadReportSameName},
      {6, u"New Road", kRoadReportSameName},
      {7, u"Old Road", kRoadReportSameName},
      {8, u"New Road", kRoadReportSameName},
      {8, u"Other", kRoadReportSameName},
      {8, u"New Road", kRoadReportSameName},
      {9, u"New Road", kRoadReportSameName},
      {9, u"New Road", 0},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(testing::Message() << "link " << st.link);
    EXPECT_EQ(tmq_hc_gd_CheckRoadNameChange(&r, at(st.link, st.name), 600), st.result);
  }
}

TEST(RoadReport, IntervalAndDistance) {
  TmqRoadReport r{};
  r.utcHhmmss = 235950;
  struct Case {
    int32_t time;
    int32_t dx;  // map units moved east
    int result;
  };
  // 60 s interval; off the named-road match the vehicle must move 20 km.
  const Case cases[] = {
      {235959, 0, kRoadReportNotMoved},
      {5, 0, kRoadReportNotMoved},  // 15 s later, past midnight
      {50, 0, 0},                   // 60 s later
      {235959, 2000000, 0},         // far away
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    TmqRoadSample s{};
    s.utcHhmmss = c.time;
    s.x = c.dx;
    s.matchClass = 1;
    EXPECT_EQ(tmq_hc_gd_CheckRoadNameChange(&r, s, 60), c.result);
  }
}

}  // namespace

// ---- traffic styles by map scale ----

namespace {

std::vector<uint16_t> g_styles;
int g_styleAnswer = 0;

TEST_F(RouteTraffic, StyleStepByScale) {
  const std::pair<int32_t, int32_t> steps[] = {{1500, 100}, {1501, 200},  {3000, 200},   {3001, 500},
                                               {7500, 500}, {7501, 1000}, {10000, 1000}, {10001, 0}};
  for (auto [scale, step] : steps) EXPECT_EQ(tmq_hc_gd_StyleStepOf(scale), step) << scale;

  tmq_hc_gd_SetTrafficStylesSink([](int count, const uint16_t(*entries)[2]) {
    g_styles.clear();
    for (int i = 0; i < count; ++i) g_styles.push_back(entries[i][1]);
    return g_styleAnswer;
  });
  EXPECT_EQ(tmq_hc_gd_ScaleStep(2000), kTrafficNoHmiState) << "state word never set";
  route_traffic_on();
  EXPECT_EQ(tmq_hc_gd_ScaleStep(2000), 0);
  EXPECT_EQ(g_styles, (std::vector<uint16_t>{10213, 10212, 10214, 10211, 10215, 10214}));
  EXPECT_EQ(tmq_hc_gd_ScaleStep(2500), kTrafficStepUnchanged);
  g_styleAnswer = 5;
  EXPECT_EQ(tmq_hc_gd_ScaleStep(20000), kTrafficStylesRefused);
  EXPECT_EQ(g_styles, (std::vector<uint16_t>{10013, 10012, 10014, 10011, 10015, 10014})) << "base styles back";
  tmq_hc_gd_SetTrafficStylesSink(nullptr);
  g_styleAnswer = 0;
}

}  // namespace

// ---- map items under a touched point ----

namespace {

int32_t g_mapScale = 3000;  // no threshold below it: band 4, icons of 10 px
const int32_t kVisible[4] = {0, 0, 1000, 1000};
const TmqTrafficMapSeams kMapSeams = {
    [] { return g_mapScale; },
    [](int32_t rect[4]) {
      std::memcpy(rect, kVisible, sizeof kVisible);
      return 0;
    },
    // The screen shows the map one to one.
    [](const int32_t point[2], int32_t out[2]) {
      out[0] = point[0];
      out[1] = point[1];
      return 0;
    },
};

}  // namespace

TEST(TrafficMap, BandByScale) {
  TmqGuideTrafficSettings t{};
  t.word = 4u << 28;
  const int32_t thresholds[4] = {1222992, 203832, 19109, 4777};
  std::memcpy(t.thresholds, thresholds, sizeof thresholds);
  const std::pair<int32_t, int> cases[] = {{2000000, 0}, {1222992, 1}, {203833, 1}, {203832, 2},
                                           {19110, 2},   {4778, 3},    {4777, 4},   {100, 4}};
  for (auto [scale, band] : cases) EXPECT_EQ(tmq_hc_gd_ScaleBand(t, scale), band) << scale;
  t.word = 2u << 28;
  EXPECT_EQ(tmq_hc_gd_ScaleBand(t, 100), 2) << "only the thresholds counted";
}

TEST_F(RouteTraffic, HitTestOfMapItems) {
  tmq_hc_gd_SetTrafficMapSeams(&kMapSeams);
  // Icons of 10 px stand above their point (anchor mode 1): an item at
  // (100, 200) covers x 95-104, y 190-199.
  provider_.add_item(item_record(11, 0, 0, 1, 0, 0, 100, 200));
  provider_.add_item(item_record(12, 0, 0, 0, 0, 0, 100, 200));
  provider_.add_item(item_record(13, 0, 0, 1, 0, 0, 103, 198));  // x 98-107, y 188-197
  provider_.add_item(item_record(14, 0, 0, 1, 0, 0, 1100, 200));  // outside the visible map
  provider_.add_item(item_record(15, 0, 0, 1, 0, 0, 500, 500));
  struct Case {
    int16_t x, y;
    int32_t capacity;
    uint32_t stateBitsOff;  // state word bits cleared for the case
    int result;
    std::vector<uint32_t> ids;
  };
  const Case cases[] = {
      {100, 195, 8, 0, 0, {11, 12, 13}},
      {100, 195, 2, 0, 0, {11, 12}},  // more found than asked for: stops at the count
      {96, 190, 8, 0, 0, {11, 12}},
      {104, 199, 8, 0, 0, {11, 12}},
      {105, 195, 8, 0, 0, {13}},
      {100, 200, 8, 0, kTrafficHitNone, {}},  // the items' point itself lies just below their icons
      {100, 195, 8, kTsDrawOnRoute, 0, {12}},
      {100, 195, 8, kTsDrawOffRoute, 0, {11, 13}},
      {100, 195, 8, kTsDrawOnRoute | kTsDrawOffRoute, kTrafficHitNone, {}},
      {1100, 195, 8, 0, kTrafficHitNone, {}},
      {300, 300, 8, 0, kTrafficHitNone, {}},
  };
  const uint32_t word = s_->stateWord;
  for (const Case& c : cases) {
    s_->stateWord = word & ~c.stateBitsOff;
    const int16_t point[2] = {c.x, c.y};
    uint32_t ids[8] = {};
    int32_t count = c.capacity;
    EXPECT_EQ(tmq_hc_gd_HitTestMapItems(point, ids, &count), c.result) << c.x << "," << c.y;
    EXPECT_EQ(std::vector<uint32_t>(ids, ids + count), c.ids) << c.x << "," << c.y << " capacity " << c.capacity;
  }
  s_->stateWord = word;
  // A zoomed-out map has smaller icons (band 1: 8 px; items 11 and 12 cover x
  // 96-103, item 13 x 99-106).
  g_mapScale = 1000000;
  const int16_t edge[2] = {104, 195};
  uint32_t ids[4] = {};
  int32_t count = 4;
  EXPECT_EQ(tmq_hc_gd_HitTestMapItems(edge, ids, &count), 0);
  EXPECT_EQ(std::vector<uint32_t>(ids, ids + count), (std::vector<uint32_t>{13}));
  g_mapScale = 3000;

  const int16_t point[2] = {100, 195};
  count = 0;
  EXPECT_EQ(tmq_hc_gd_HitTestMapItems(point, ids, &count), kTrafficBadArgument);
  count = 4;
  EXPECT_EQ(tmq_hc_gd_HitTestMapItems(point, nullptr, &count), kTrafficBadArgument);
  EXPECT_EQ(tmq_hc_gd_HitTestMapItems(point, ids, nullptr), kTrafficBadArgument);
  tmq_hc_gd_SetProvider(nullptr);
  EXPECT_EQ(tmq_hc_gd_HitTestMapItems(point, ids, &count), kTrafficNoProvider);
  tmq_hc_gd_SetTrafficMapSeams(nullptr);
}

// The host's traffic drawing words reach the map view, whose point transform
// then goes through the host's.
TEST(TrafficMap, DrawHooksReachTheMapView) {
  static int calls = 0;
  const TmqPointTransformFn transform = [](int32_t x, int32_t y, int32_t, int32_t, double* out, void*) {
    ++calls;
    out[0] = x + 10.4;
    out[1] = y + 20.0;
    return 0;
  };
  int word0 = 0, word1 = 0;
  void* const hooks[3] = {&word0, &word1, reinterpret_cast<void*>(transform)};
  EXPECT_EQ(tmq_hc_gd_SetDrawHooks(nullptr), kTrafficBadArgument);
  ASSERT_EQ(tmq_hc_gd_SetDrawHooks(hooks), 0);
  tmq_hc_map_Attach(nullptr, nullptr, 0);
  TmqHcMapState* map = tmq_hc_map_GetState();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->trafficDraw.words[0], &word0);
  EXPECT_EQ(map->trafficDraw.words[1], &word1);
  int32_t x = 0, y = 0;
  EXPECT_EQ(tmq_hc_map_TransformPoint(map, 0, 0, &x, &y), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  tmq_hc_map_Detach();
  tmq_hc_map_SetTrafficDrawHooks(nullptr);
}

// ---- road events without a route ----

std::vector<int16_t*> g_owners;  // the played flag of each prompt queued with one

std::vector<uint8_t> RoadEvent(uint32_t id, uint32_t kind, int32_t distance, const std::u16string& text) {
  std::vector<uint8_t> r(kTrafficRoadEventBytes, 0);
  wr_u32(r.data() + traffic_road_event_record::kId, id);
  wr_i32(r.data() + traffic_road_event_record::kDistance, distance);
  wr_u32(r.data() + traffic_road_event_record::kKind, kind);
  for (size_t k = 0; k < text.size(); ++k) wr_u16(r.data() + traffic_road_event_record::kText + 2 * k, text[k]);
  return r;
}

class RoadEvents : public RouteTraffic {
 protected:
  void SetUp() override {
    RouteTraffic::SetUp();
    seams_ = kSeams;
    seams_.enqueueOwned = [](const TmqPhraseCode* codes, int count, int kind, int16_t* owner) {
      g_owners.push_back(owner);
      return kSeams.enqueue(codes, count, kind);
    };
    tmq_hc_gd_SetTrafficSeams(&seams_);
    g_owners.clear();
    g_fix = TmqTrafficFix{};
    g_fix.matchClass = 1;
    g_fix.speed = 30000;
    g_fix.gpsUsable = true;
    g_fix.x = 411118800;
    g_fix.y = 80569128;
    g_fix.heading = 315;
    g_fix.utcHhmmss = 40001;
    for (const auto& e : {RoadEvent(1, 0, 20, u"school"), RoadEvent(2, 1, 270, u"works"),
                          RoadEvent(3, 0, 400, u"market")})
      provider_.roadEvents.insert(provider_.roadEvents.end(), e.begin(), e.end());
  }
  void reports_on() {
    const uint32_t word = s_->stateWord | (300u << kTsReportShift);
    ASSERT_EQ(tmq_hc_gd_SetStateWord(&word), 0);
  }
  TmqTrafficSeams seams_{};
};

// Reports off or no GPS: nothing is reported or told.
TEST_F(RoadEvents, NothingWithoutReportsOrGps) {
  EXPECT_EQ(tmq_hc_gd_FollowTraffic(0, 0, 0), kTrafficNoProvider);
  reports_on();
  g_fix.gpsUsable = false;
  EXPECT_EQ(tmq_hc_gd_FollowTraffic(0, 0, 0), 0);
  EXPECT_TRUE(provider_.reports.empty());
  EXPECT_TRUE(g_queuedText.empty());
}

// The first step reports the position (the near search on the road network,
// the heading of a moving vehicle); the next steps tell one event each, a
// notice as its text, an event ahead with "ahead" and its distance; a notice
// already heard is not told again, the first kind at most twice and the
// second once a report; then nothing until the next report is due.
TEST_F(RoadEvents, ReportedThenToldKindByKind) {
  reports_on();
  ASSERT_EQ(tmq_hc_gd_FollowTraffic(0, 0, 0), 0);
  ASSERT_EQ(provider_.reports.size(), 1u);
  EXPECT_EQ(provider_.reports[0], (std::vector<int32_t>{411118800, 80569128, 315, 5000, 2500, 5000, 5}));
  EXPECT_TRUE(g_queuedText.empty());
  const std::u16string kAhead = phrase_text(kTrafficPhraseAhead);
  struct Step {
    bool heardLast;  // the voice module played the last prompt before this step
    std::u16string told;
  };
  const Step steps[] = {
      {false, u"school"},
      {false, u"school"},  // not yet heard: told again, the first kind's second time
      {true, u"works"},    // the first kind is done
      {true, u""},         // both kinds done
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(std::string(st.told.begin(), st.told.end()));
    if (st.heardLast && !g_owners.empty()) *g_owners.back() = 1;
    g_fix.utcHhmmss += 1;
    const size_t before = g_queuedText.size();
    ASSERT_EQ(tmq_hc_gd_FollowTraffic(0, 0, 0), 0);
    if (st.told.empty()) {
      EXPECT_EQ(g_queuedText.size(), before);
      continue;
    }
    ASSERT_EQ(g_queuedText.size(), before + 1);
    const std::u16string& text = g_queuedText.back();
    EXPECT_NE(text.find(st.told), std::u16string::npos);
    EXPECT_EQ(text.find(kAhead) == 0, st.told == u"works");
  }
  EXPECT_EQ(provider_.reports.size(), 1u);
  // Five minutes on a report is due again; the notices heard stay untold,
  // the market notice not told yet and the works (heard) are told anew only
  // when unheard.
  *g_owners.back() = 1;
  g_fix.utcHhmmss = 40501;
  ASSERT_EQ(tmq_hc_gd_FollowTraffic(0, 0, 0), 0);
  EXPECT_EQ(provider_.reports.size(), 2u);
  const size_t before = g_queuedText.size();
  ASSERT_EQ(tmq_hc_gd_FollowTraffic(0, 0, 0), 0);
  ASSERT_EQ(g_queuedText.size(), before + 1);
  EXPECT_NE(g_queuedText.back().find(u"market"), std::u16string::npos);
}

// A provider without events answers 1 and is not asked again until the next
// report: events that come later are told after it.
TEST_F(RoadEvents, NoEventsUntilTheNextReport) {
  reports_on();
  const std::vector<uint8_t> events = provider_.roadEvents;
  provider_.roadEvents.clear();
  ASSERT_EQ(tmq_hc_gd_FollowTraffic(0, 0, 0), 0);  // the report
  g_fix.utcHhmmss += 1;
  EXPECT_EQ(tmq_hc_gd_FollowTraffic(0, 0, 0), 1);
  provider_.roadEvents = events;
  g_fix.utcHhmmss += 1;
  EXPECT_EQ(tmq_hc_gd_FollowTraffic(0, 0, 0), 0);
  EXPECT_TRUE(g_queuedText.empty());
  g_fix.utcHhmmss += 500;  // five minutes on
  ASSERT_EQ(tmq_hc_gd_FollowTraffic(0, 0, 0), 0);
  EXPECT_EQ(provider_.reports.size(), 2u);
  ASSERT_EQ(tmq_hc_gd_FollowTraffic(0, 0, 0), 0);
  ASSERT_EQ(g_queuedText.size(), 1u);
  EXPECT_EQ(g_queuedText.back(), u"school");
}
