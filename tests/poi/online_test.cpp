// The POI module's online side against a service of the test that answers
// on its own thread: point queries in waiting and callback modes (the slot
// table, the time-out and the late answer), category searches of list 2
// (pages, stale answers, failures), the place naming that falls back on the
// service, and the online district table with its file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/core_block.h"
#include "core/engine_creation.h"
#include "poi/module/poi_module.h"
#include "poi/online_module.h"
#include "poi/online_service.h"

namespace {

using namespace std::chrono_literals;
constexpr uint32_t kBase = 1024;

struct Message {
  uint32_t id;
  uintptr_t a;
  intptr_t b;
};
std::mutex g_message_lock;
std::vector<Message> g_messages;
int record_message(TmqWnd, uint32_t id, uintptr_t a, intptr_t b) {
  std::lock_guard<std::mutex> held(g_message_lock);
  g_messages.push_back({id, a, b});
  return 1;
}
std::vector<Message> messages(uint32_t offset) {
  std::lock_guard<std::mutex> held(g_message_lock);
  std::vector<Message> out;
  for (const Message& m : g_messages)
    if (m.id == kBase + offset) out.push_back(m);
  return out;
}

// The service of the test: it keeps what was submitted, and answers on its
// own thread what the test queues (after a delay when asked).
struct FakeService {
  struct Submitted {
    int32_t type;
    std::vector<uint8_t> record;
    TmqPoiOnlineDoneFn done;
  };
  std::mutex lock;
  std::vector<Submitted> submitted;
  int32_t refuse = 0;  // error number for point queries and district requests, 0 takes
  bool refuse_search = false;
  // The answer to give to each submission: status, reply data, total, items.
  std::function<void(const Submitted&)> answer;
  std::deque<std::thread> threads;

  void take(int32_t type, const uint8_t* record, int32_t size, TmqPoiOnlineDoneFn done) {
    Submitted s{type, std::vector<uint8_t>(record, record + size), done};
    {
      std::lock_guard<std::mutex> held(lock);
      submitted.push_back(s);
    }
    if (answer) threads.emplace_back([this, s] { answer(s); });
  }
  void join() {
    for (std::thread& t : threads) t.join();
    threads.clear();
  }
};
FakeService* g_fake = nullptr;

intptr_t fake_search(void*, const uint8_t* record, int32_t size, TmqPoiOnlineDoneFn done) {
  if (g_fake->refuse_search) return 0;
  g_fake->take(kTmqOnlineSearchType, record, size, done);
  return 1;
}
int32_t fake_point(void*, const uint8_t* record, int32_t size, TmqPoiOnlineDoneFn done) {
  if (g_fake->refuse != 0) return g_fake->refuse;
  g_fake->take(kTmqOnlinePointType, record, size, done);
  return 0;
}
int32_t fake_districts(void*, const uint8_t* record, int32_t size, TmqPoiOnlineDoneFn done) {
  if (g_fake->refuse != 0) return g_fake->refuse;
  g_fake->take(kTmqOnlineDistrictType, record, size, done);
  return 0;
}
const TmqPoiOnlineService kService{nullptr, fake_search, fake_point, fake_districts};

// Reply helpers: the completion called as the link would, tag from the record.
void complete(const FakeService::Submitted& s, int32_t status, const std::vector<uint8_t>& data, int32_t total,
              int32_t items) {
  TmqPoiOnlineReply r;
  r.request_type = s.type;
  r.total = total;
  r.item_count = items;
  r.data = data.empty() ? nullptr : data.data();
  r.data_size = static_cast<int32_t>(data.size());
  r.tag = s.type == kTmqOnlinePointType ? rd_i32(s.record.data() + online_point::kSlot)
                                        : rd_u32(s.record.data() + online_search::kSerial);
  s.done(status, &r);
}

// A point-query answer with a road part and a POI part.
std::vector<uint8_t> point_answer(int32_t road_at, const std::u16string& road, int32_t poi_at,
                                  const std::u16string& poi, const std::u16string& branch = u"") {
  using namespace online_point_reply;
  std::vector<uint8_t> d(kHead, 0);
  uint32_t parts = 0;
  if (!road.empty()) {
    wr_u32(d.data() + kRoadAt, static_cast<uint32_t>(d.size()));
    ByteWriter w(&d);
    w.zeros(16);
    w.i32(road_at);
    w.u32(static_cast<uint32_t>(2 * road.size()));
    for (char16_t c : road) w.u16(c);
    parts |= 1u << 3;
  }
  if (!poi.empty()) {
    wr_u32(d.data() + kPoiAt, static_cast<uint32_t>(d.size()));
    ByteWriter w(&d);
    w.zeros(8);
    w.i32(poi_at);
    w.u32(static_cast<uint32_t>(2 * poi.size()) | static_cast<uint32_t>(2 * branch.size()) << 8);
    for (char16_t c : poi) w.u16(c);
    for (char16_t c : branch) w.u16(c);
    parts |= 1u << 11;
  }
  wr_u32(d.data() + kParts, parts);
  return d;
}

std::vector<uint8_t> items(int32_t first, int32_t n) {
  std::vector<uint8_t> out;
  for (int32_t i = first; i < first + n; ++i) {
    TmqPoiResult r{};
    r.class_code = 1301;
    r.x = 411079320 + i;
    r.y = 80573400 + i;
    const std::u16string name = u"Online " + std::u16string(1, static_cast<char16_t>(u'A' + i));
    for (size_t k = 0; k < name.size(); ++k) r.name[k] = name[k];
    r.score = 10 * i;
    tmq_poi_WriteOnlineItem(&out, r, i);
  }
  return out;
}

class PoiOnline : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fake = &fake_;
    tmq_hc_ResetContextForTests();
    TmqHostServices hs{};
    hs.alloc = std::malloc;
    hs.free = std::free;
    ctx_ = tmq_hc_GetContext();
    ASSERT_EQ(tmq_hc_InitCore(ctx_, 0, &hs), 0);
    state_ = std::make_unique<TmqHcState>();
    state_->messageBase = kBase;
    ctx_->core->state = state_.get();
    ctx_->core->portApi.postMessage = record_message;
    {
      std::lock_guard<std::mutex> held(g_message_lock);
      g_messages.clear();
    }
    TmqPoiSettings settings{};
    tmq_poi_GetSettings(&settings);
    settings.options |= kTmqPoiOptOnline;
    ASSERT_EQ(tmq_poi_SetSettings(&settings), 0);
    tmq_poi_SetOnlineService(&kService);
    tmq_poi_SetOnlineWaitTimeout(1000);
    ASSERT_EQ(tmq_poi_Init(), 0);
    ASSERT_TRUE(tmq_poi_OnlineSearchOn());
  }
  void TearDown() override {
    fake_.join();
    tmq_poi_Release();
    tmq_poi_SetOnlineService(nullptr);
    ctx_->core->state = nullptr;
    tmq_hc_ReleaseCore(ctx_);
    tmq_hc_ResetContextForTests();
    g_fake = nullptr;
  }
  FakeService fake_;
  TmqContext* ctx_ = nullptr;
  std::unique_ptr<TmqHcState> state_;
  const TmqMapPoint at_{411079320, 80573400};
};

TEST_F(PoiOnline, AWaitingQueryNamesTheNearestPartWithinTheRadii) {
  // A road at 40 and a POI at 30 within the radii: the POI, with its branch in front.
  fake_.answer = [](const FakeService::Submitted& s) {
    complete(s, kTmqOnlineDelivered, point_answer(40, u"Sui Wo Road", 30, u"Diner", u"K"), 1, 1);
  };
  char16_t name[32] = {};
  EXPECT_EQ(tmq_poi_PointQuery(kTmqOnlineAskPlace, &at_, (100u << 16) | 100u, name, sizeof name, nullptr, 0), 30);
  EXPECT_EQ(std::u16string(name), u"KDiner");
  // The record carried the kind, the point and the larger radius.
  ASSERT_EQ(fake_.submitted.size(), 1u);
  const uint8_t* rec = fake_.submitted[0].record.data();
  EXPECT_EQ(rd_i32(rec + online_point::kType), kTmqOnlinePointType);
  EXPECT_EQ(rd_i32(rec + online_point::kKind), kTmqOnlineAskPlace);
  EXPECT_EQ(rd_i32(rec + online_point::kX), at_.x);
  EXPECT_EQ(rd_i32(rec + online_point::kRadius), 100);
  // The POI radius of 20 leaves only the road.
  fake_.join();
  EXPECT_EQ(tmq_poi_PointQuery(kTmqOnlineAskPlace, &at_, (20u << 16) | 100u, name, sizeof name, nullptr, 0), 40);
  EXPECT_EQ(std::u16string(name), u"Sui Wo Road");
  // Nothing within either radius, a failed service, a refusal.
  fake_.join();
  EXPECT_EQ(tmq_poi_PointQuery(kTmqOnlineAskPlace, &at_, (5u << 16) | 5u, name, sizeof name, nullptr, 0),
            kTmqOnlineNothing);
  EXPECT_EQ(name[0], 0);
  fake_.join();
  fake_.answer = [](const FakeService::Submitted& s) { complete(s, kTmqOnlineFailed2, {}, 0, 0); };
  EXPECT_EQ(tmq_poi_PointQuery(kTmqOnlineAskRoad, &at_, 50, name, sizeof name, nullptr, 0), kTmqOnlineServiceFailed);
  fake_.join();
  fake_.refuse = 7;
  EXPECT_EQ(tmq_poi_PointQuery(kTmqOnlineAskRoad, &at_, 50, name, sizeof name, nullptr, 0), -7);
}

TEST_F(PoiOnline, ALateAnswerTimesOutAndWritesNothing) {
  tmq_poi_SetOnlineWaitTimeout(150);
  std::mutex gate;
  gate.lock();
  fake_.answer = [&gate](const FakeService::Submitted& s) {
    std::lock_guard<std::mutex> wait(gate);
    complete(s, kTmqOnlineDelivered, point_answer(0, u"", 3, u"Too Late"), 1, 1);
  };
  char16_t name[32] = {};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(tmq_poi_PointQuery(kTmqOnlineAskPlace, &at_, 100, name, sizeof name, nullptr, 0), kTmqOnlineTimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 140ms);
  gate.unlock();
  fake_.join();
  EXPECT_EQ(name[0], 0) << "the late answer wrote into the caller's buffer";
  // The slot is free again: a new query is answered.
  fake_.answer = [](const FakeService::Submitted& s) {
    complete(s, kTmqOnlineDelivered, point_answer(0, u"", 3, u"On Time"), 1, 1);
  };
  tmq_poi_SetOnlineWaitTimeout(1000);
  EXPECT_EQ(tmq_poi_PointQuery(kTmqOnlineAskPlace, &at_, 100, name, sizeof name, nullptr, 0), 3);
  EXPECT_EQ(std::u16string(name), u"On Time");
}

std::vector<std::pair<int32_t, std::u16string>> g_called;
void on_named(int32_t value, intptr_t, const char16_t* name, int32_t) {
  g_called.push_back({value, name != nullptr ? std::u16string(name) : u""});
}

TEST_F(PoiOnline, The129thCallbackQueryIsRefusedAndNoSlotChanges) {
  // Nothing answers yet: every query keeps its slot.
  for (int i = 0; i < kTmqOnlineSlots; ++i)
    ASSERT_EQ(tmq_poi_PointQuery(kTmqOnlineAskPlace, &at_, 100, nullptr, 0, on_named, i), 0) << i;
  EXPECT_EQ(tmq_poi_PointQuery(kTmqOnlineAskPlace, &at_, 100, nullptr, 0, on_named, 999), kTmqOnlineNoSlot);
  EXPECT_EQ(fake_.submitted.size(), static_cast<size_t>(kTmqOnlineSlots));
  // Answering one frees its slot; the callback hears the name and distance.
  g_called.clear();
  complete(fake_.submitted[5], kTmqOnlineDelivered, point_answer(0, u"", 12, u"Fifth"), 1, 1);
  ASSERT_EQ(g_called.size(), 1u);
  EXPECT_EQ(g_called[0], (std::pair<int32_t, std::u16string>{12, u"Fifth"}));
  EXPECT_EQ(tmq_poi_PointQuery(kTmqOnlineAskPlace, &at_, 100, nullptr, 0, on_named, 1000), 0);
  // A progress status keeps the slot waiting; a refusal leaves no slot busy.
  complete(fake_.submitted[6], 4, {}, 0, 0);
  EXPECT_EQ(tmq_poi_PointQuery(kTmqOnlineAskPlace, &at_, 100, nullptr, 0, on_named, 1001), kTmqOnlineNoSlot);
}

TEST_F(PoiOnline, ACategorySearchFillsList2FromTheAnswerAndPagesOn) {
  const int32_t code = 1301;
  // The service holds 12; it answers a page of 8 at a time from the start asked.
  fake_.answer = [](const FakeService::Submitted& s) {
    const int32_t start = rd_i32(s.record.data() + online_search::kStart);
    const int32_t page = rd_i32(s.record.data() + online_search::kPageSize);
    const int32_t n = std::min(page, 12 - (start - 1));
    complete(s, kTmqOnlineDelivered, items(start - 1, n), 12, n);
  };
  const int32_t taken = tmq_poi_SearchCategoryCodes(&code, 1, nullptr, 0, &at_, 3000);
  EXPECT_GT(taken, 0);
  EXPECT_EQ(tmq_poi_WaitOnlineList2(2000), 12);
  ASSERT_EQ(fake_.submitted.size(), 1u);
  const uint8_t* rec = fake_.submitted[0].record.data();
  EXPECT_EQ(rd_i32(rec + online_search::kService), kTmqOnlineCategoryNear);
  EXPECT_EQ(rd_i32(rec + online_search::kCodeCount), 1);
  EXPECT_EQ(rd_i32(rec + online_search::kCodes), code);
  EXPECT_EQ(rd_i32(rec + online_search::kX), at_.x);
  EXPECT_EQ(rd_i32(rec + online_search::kValue), 3000);
  EXPECT_EQ(rd_i32(rec + online_search::kPageSize), 8);  // the default page size
  EXPECT_EQ(tmq_poi_GetResultCount(kTmqPoiModeCategoryNear), 12);
  TmqPoiResult r;
  TmqPoiResultDetail d;
  ASSERT_EQ(tmq_poi_FetchCategoryResult(0, 0, &r, &d), 0);
  EXPECT_EQ(std::u16string(r.name), u"Online A");
  EXPECT_EQ(r.class_code, 1301u);
  ASSERT_EQ(tmq_poi_FetchCategoryResult(7, 0, &r, &d), 0);
  // The item's value (its place in the service's list) comes with the detail.
  EXPECT_EQ(d.value, 7);
  // Result 8 is on the next page: it is asked for, and then there.
  fake_.join();
  EXPECT_EQ(tmq_poi_FetchCategoryResult(8, 0, &r, &d), kTmqPoiModPageFetching);
  fake_.join();
  ASSERT_EQ(fake_.submitted.size(), 2u);
  EXPECT_EQ(rd_i32(fake_.submitted[1].record.data() + online_search::kStart), 9);
  EXPECT_EQ(rd_i32(fake_.submitted[1].record.data() + online_search::kPageSize), 4);
  ASSERT_EQ(tmq_poi_FetchCategoryResult(11, 0, &r, &d), 0);
  EXPECT_EQ(std::u16string(r.name), u"Online L");
  EXPECT_EQ(tmq_poi_FetchCategoryResult(12, 0, &r, &d), kTmqPoiModBeyond);
  // The host heard each page.
  EXPECT_EQ(messages(kTmqPoiMsgNear).size(), 2u);
}

TEST_F(PoiOnline, StaleAnswersAreIgnoredAndFailuresShowInTheCount) {
  const int32_t code = 1301;
  ASSERT_GT(tmq_poi_SearchCategoryCodes(&code, 1, nullptr, 0, &at_, 3000), 0);
  ASSERT_GT(tmq_poi_SearchCategoryCodes(&code, 1, nullptr, 0, &at_, 3000), 0);
  ASSERT_EQ(fake_.submitted.size(), 2u);
  // The answer to the first search comes after the second was sent: ignored.
  complete(fake_.submitted[0], kTmqOnlineDelivered, items(0, 3), 3, 3);
  EXPECT_EQ(tmq_poi_GetResultCount(kTmqPoiModeCategoryNear), 0);
  // The second fails: the count says so (below 0) and the host hears it.
  complete(fake_.submitted[1], kTmqOnlineFailed2, {}, 0, 0);
  EXPECT_EQ(tmq_poi_WaitOnlineList2(100), -1);
  ASSERT_EQ(messages(kTmqPoiMsgNear).size(), 1u);
  EXPECT_EQ(static_cast<int32_t>(messages(kTmqPoiMsgNear)[0].a), -1);
  // A service that refuses: -60, and the list is not waiting for anything.
  fake_.refuse_search = true;
  EXPECT_EQ(tmq_poi_SearchCategoryCodes(&code, 1, nullptr, 0, &at_, 3000), kTmqPoiModOnlineRefused);
  EXPECT_FALSE(tmq_poi_OnlineList2Active());
}

// A code list whose count is below 0 sends no class codes, never a count
// below 0 the service would read as a length.
TEST_F(PoiOnline, ACodeListCountBelowZeroSendsNoCodes) {
  const int32_t code = 1301;
  tmq_poi_SearchCategoryCodes(&code, -3, nullptr, 0, &at_, 3000);
  for (const FakeService::Submitted& s : fake_.submitted)
    EXPECT_EQ(rd_i32(s.record.data() + online_search::kCodeCount), 0);
}

TEST_F(PoiOnline, PlaceNamingAsksTheServiceWhenTheMapNamesNothing) {
  fake_.answer = [](const FakeService::Submitted& s) {
    complete(s, kTmqOnlineDelivered, point_answer(0, u"", 25, u"Online Diner"), 1, 1);
  };
  char16_t text[32] = {};
  EXPECT_EQ(tmq_poi_DescribePosition(&at_, (50 << 16) | 50, text, 32, 1), 25);
  EXPECT_EQ(std::u16string(text), u"Online Diner");
  fake_.join();
  ASSERT_EQ(fake_.submitted.size(), 1u);
  EXPECT_EQ(rd_i32(fake_.submitted[0].record.data() + online_point::kKind), kTmqOnlineAskPlace);
  // Without the online flag the default text answers, and nothing is asked.
  EXPECT_EQ(tmq_poi_DescribePosition(&at_, (50 << 16) | 50, text, 32, 0), -2);
  EXPECT_EQ(fake_.submitted.size(), 1u);
  // A service that times out: the default text, and -59 says why.
  fake_.answer = nullptr;
  tmq_poi_SetOnlineWaitTimeout(100);
  EXPECT_EQ(tmq_poi_DescribePosition(&at_, (50 << 16) | 50, text, 32, 1), kTmqOnlineTimedOut);
}

// ---- the online district table ----

std::vector<uint8_t> district_reply(int32_t groups1, int32_t groups2, int32_t groups3, int32_t name_bytes,
                                    int32_t second_bytes) {
  std::vector<uint8_t> d(20, 0);
  const int32_t total = groups1 + groups2 + groups3;
  wr_u16(d.data() + 0, static_cast<uint16_t>(groups1));
  wr_u16(d.data() + 2, static_cast<uint16_t>(groups2));
  wr_u16(d.data() + 4, static_cast<uint16_t>(groups3));
  wr_u16(d.data() + 6, 1);
  const uint32_t records = 20;
  wr_u32(d.data() + 16, records);
  wr_u32(d.data() + 12, records + 32u * static_cast<uint32_t>(groups1));
  wr_u32(d.data() + 8, records + 32u * static_cast<uint32_t>(groups1 + groups2));
  const uint32_t texts = records + 32u * static_cast<uint32_t>(total);
  d.resize(texts + static_cast<size_t>(name_bytes + second_bytes), 0);
  for (int32_t k = 0; k < name_bytes / 2; ++k) wr_u16(d.data() + texts + 2 * k, static_cast<uint16_t>(u'a' + k % 26));
  for (int32_t k = 0; k < second_bytes / 2; ++k)
    wr_u16(d.data() + texts + name_bytes + 2 * k, static_cast<uint16_t>(u'z'));
  for (int32_t i = 0; i < total; ++i) {
    uint8_t* r = d.data() + records + 32 * i;
    const bool province = i < groups1;
    wr_u32(r + 0, static_cast<uint32_t>(province ? 810000 + 10000 * i : 810100 + i));
    wr_u32(r + 4, static_cast<uint32_t>(province ? 10000 : 810000));
    wr_u32(r + 8, static_cast<uint32_t>(i + 1));
    wr_u32(r + 12, static_cast<uint32_t>(i == 1 ? 0 : i + 1));
    wr_u32(r + 16, (province ? 1u : 2u) | static_cast<uint32_t>(name_bytes) << 12 |
                       static_cast<uint32_t>(second_bytes) << 24);
    wr_u32(r + 20, texts);
    wr_u32(r + 24, second_bytes != 0 ? texts + static_cast<uint32_t>(name_bytes) : 0);
  }
  return d;
}

class OnlineDistricts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file goes through the core's file slots.
    tmq_hc_ResetContextForTests();
    TmqHostServices hs{};
    hs.alloc = std::malloc;
    hs.free = std::free;
    ctx_ = tmq_hc_GetContext();
    ASSERT_EQ(tmq_hc_InitCore(ctx_, 0, &hs), 0);
    ASSERT_TRUE(tmq_poi_AllocOnlineDistricts(&table_));
    dir_ = (std::filesystem::temp_directory_path() / ("online_districts_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    tmq_poi_FreeOnlineDistricts(&table_);
    std::filesystem::remove_all(dir_);
    tmq_hc_ReleaseCore(ctx_);
    tmq_hc_ResetContextForTests();
  }
  TmqContext* ctx_ = nullptr;
  TmqOnlineDistrictTable table_;
  std::string dir_;
};

TEST_F(OnlineDistricts, AReplyIsCutToItsLimitsAndIndexed) {
  // 3,400 records keep the first 3,300; a 70-byte name is cut to 62, a
  // 39-byte second text to 38.
  const std::vector<uint8_t> d = district_reply(2, 3398, 0, 70, 39);
  ASSERT_TRUE(tmq_poi_ReadOnlineDistrictReply(&table_, ByteSpan(d.data(), d.size())));
  EXPECT_EQ(table_.count, kTmqOnlineDistrictMax);
  EXPECT_EQ(table_.groups[0], 2);
  EXPECT_EQ(table_.groups[1], kTmqOnlineDistrictMax - 2);
  EXPECT_EQ(table_.entries[0].name_bytes, 62);
  EXPECT_EQ(table_.entries[0].second_bytes, 38);
  ASSERT_NE(table_.entries[0].second, nullptr);
  EXPECT_EQ(table_.entries[0].second[18], u'z');
  EXPECT_EQ(table_.entries[0].second[19], 0);
  // A reply whose texts lie outside it is not a table.
  std::vector<uint8_t> bad = d;
  bad.resize(bad.size() - 80);
  EXPECT_FALSE(tmq_poi_ReadOnlineDistrictReply(&table_, ByteSpan(bad.data(), bad.size())));
  EXPECT_EQ(table_.count, 0);
}

TEST_F(OnlineDistricts, TheFileKeepsTheTableForTheSameMapOnly) {
  const std::vector<uint8_t> d = district_reply(2, 3, 1, 8, 0);
  ASSERT_TRUE(tmq_poi_ReadOnlineDistrictReply(&table_, ByteSpan(d.data(), d.size())));
  ASSERT_EQ(tmq_poi_SaveOnlineDistricts(&table_, dir_.c_str(), "MAP 1"), 0);
  TmqOnlineDistrictTable back;
  ASSERT_TRUE(tmq_poi_AllocOnlineDistricts(&back));
  EXPECT_EQ(tmq_poi_LoadOnlineDistricts(&back, dir_.c_str(), "MAP 1"), 0);
  EXPECT_EQ(back.count, 6);
  EXPECT_EQ(back.groups[2], 1);
  for (int32_t i = 0; i < back.count; ++i) {
    EXPECT_EQ(back.entries[i].code, table_.entries[i].code);
    EXPECT_EQ(std::u16string(back.entries[i].name), std::u16string(table_.entries[i].name));
    EXPECT_EQ(back.points[i].x, table_.points[i].x);
  }
  // Another map version: 204 and no table; a damaged body: 203.
  EXPECT_EQ(tmq_poi_LoadOnlineDistricts(&back, dir_.c_str(), "MAP 2"), 204);
  EXPECT_EQ(back.count, 0);
  std::vector<uint8_t> file;
  tmq_poi_WriteOnlineDistrictFile(&table_, "MAP 1", &file);
  file[272 + 20] ^= 0x55;
  EXPECT_EQ(tmq_poi_ParseOnlineDistrictFile(&back, ByteSpan(file.data(), file.size()), "MAP 1"), 203);
  file.resize(1000);
  EXPECT_NE(tmq_poi_ParseOnlineDistrictFile(&back, ByteSpan(file.data(), file.size()), "MAP 1"), 0);
  EXPECT_EQ(tmq_poi_LoadOnlineDistricts(&back, (dir_ + "/none").c_str(), "MAP 1"), 201);
  tmq_poi_FreeOnlineDistricts(&back);
}

// The parse is the checks, then the reading: a damaged body fails the checks
// alone, counts that do not add up the reading alone.
TEST_F(OnlineDistricts, TheChecksAndTheReadingOfTheFileFailApart) {
  const std::vector<uint8_t> d = district_reply(2, 3, 1, 8, 0);
  ASSERT_TRUE(tmq_poi_ReadOnlineDistrictReply(&table_, ByteSpan(d.data(), d.size())));
  std::vector<uint8_t> good;
  tmq_poi_WriteOnlineDistrictFile(&table_, "MAP 1", &good);
  TmqOnlineDistrictTable back;
  ASSERT_TRUE(tmq_poi_AllocOnlineDistricts(&back));
  struct Case {
    const char* what;
    size_t at;  // the byte changed
    int check, read, parse;
  } cases[] = {
      {"sound", 0, 0, 0, 0},
      {"a body byte", 272 + 20, 203, 0, 203},
      {"the count", 228, 203, 203, 203},  // the header's check fails too
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = good;
    if (c.at != 0) file[c.at] ^= 0x55;
    const ByteSpan bytes(file.data(), file.size());
    EXPECT_EQ(tmq_poi_CheckOnlineDistrictFile(bytes, "MAP 1"), c.check) << c.what;
    EXPECT_EQ(tmq_poi_ReadOnlineDistrictFile(&back, bytes), c.read) << c.what;
    EXPECT_EQ(back.count, c.read == 0 ? 6 : 0) << c.what;
    EXPECT_EQ(tmq_poi_ParseOnlineDistrictFile(&back, bytes, "MAP 1"), c.parse) << c.what;
  }
  EXPECT_EQ(tmq_poi_CheckOnlineDistrictFile(ByteSpan(good.data(), good.size()), "MAP 2"), 204);
  EXPECT_EQ(tmq_poi_ReadOnlineDistrictFile(&back, ByteSpan(good.data(), 1000)), 202);
  tmq_poi_FreeOnlineDistricts(&back);
}

TEST_F(OnlineDistricts, SearchesByParentAndGroup) {
  // The module's own table, filled as a reply fills it.
  TmqOnlineDistrictTable* t = tmq_poi_OnlineDistricts();
  ASSERT_TRUE(tmq_poi_AllocOnlineDistricts(t));
  const std::vector<uint8_t> d = district_reply(2, 3, 0, 8, 0);
  ASSERT_TRUE(tmq_poi_ReadOnlineDistrictReply(t, ByteSpan(d.data(), d.size())));
  TmqOnlineDistrict out[8];
  int32_t count = 8;
  EXPECT_EQ(tmq_poi_FindDistrictsOnline(-1, nullptr, 0, 0, &count, out), 0);
  EXPECT_EQ(count, 2);
  count = 8;
  EXPECT_EQ(tmq_poi_FindDistrictsOnline(810000, nullptr, 0, 0, &count, out), 0);
  EXPECT_EQ(count, 3);
  // The point rule leaves out the entry without a point (entry 1 has y 0).
  count = 8;
  EXPECT_EQ(tmq_poi_FindDistrictsOnline(-2, nullptr, 0, 1, &count, out), 0);
  EXPECT_EQ(count, 4);
  // Children of a code without children: 213; group 3 empty: nothing, 0.
  count = 8;
  EXPECT_EQ(tmq_poi_FindDistrictsOnline(810102, nullptr, 0, 0, &count, out), kTmqPoiNotFound);
  EXPECT_EQ(count, 0);
  count = 8;
  EXPECT_EQ(tmq_poi_FindDistrictsOnline(-3, nullptr, 0, 0, &count, out), 0);
  EXPECT_EQ(count, 0);
  count = 8;
  EXPECT_EQ(tmq_poi_FindDistrictsOnline(-4, nullptr, 0, 0, &count, out), kTmqPoiBadArgument);
  tmq_poi_FreeOnlineDistricts(t);
}

}  // namespace

namespace {

TEST_F(PoiOnline, AKeywordSearchFillsList1FromTheAnswer) {
  fake_.answer = [](const FakeService::Submitted& s) {
    const int32_t start = rd_i32(s.record.data() + online_search::kStart);
    const int32_t page = rd_i32(s.record.data() + online_search::kPageSize);
    const int32_t n = std::min(page, 10 - (start - 1));
    complete(s, kTmqOnlineDelivered, items(start - 1, n), 10, n);
  };
  const int32_t code = 1301;
  EXPECT_GT(tmq_poi_RunKeywordSearch(u"Online", 2, &at_, 810000, &code, 1), 0);
  EXPECT_EQ(tmq_poi_WaitOnlineList1(2000), 10);
  ASSERT_EQ(fake_.submitted.size(), 1u);
  const uint8_t* rec = fake_.submitted[0].record.data();
  EXPECT_EQ(rd_i32(rec + online_search::kService), kTmqOnlineKeywordDistrict);
  EXPECT_EQ(rd_i32(rec + online_search::kDistrict), 810000);
  EXPECT_EQ(rd_u16(rec + online_search::kKeywordFlag), 1);
  EXPECT_EQ(rd_u16(rec + online_search::kKeyword), u'O');
  EXPECT_EQ(tmq_poi_GetResultCount(kTmqPoiModeKeyword), 10);
  TmqPoiResult r;
  TmqPoiResultDetail d;
  ASSERT_EQ(tmq_poi_FetchResult(3, &r, &d), 0);
  EXPECT_EQ(std::u16string(r.name), u"Online D");
  fake_.join();
  // Result 8 is past the first page of 8: asked for, then there.
  EXPECT_EQ(tmq_poi_FetchResult(8, &r, &d), kTmqPoiModPageFetching);
  fake_.join();
  ASSERT_EQ(tmq_poi_FetchResult(9, &r, &d), 0);
  EXPECT_EQ(std::u16string(r.name), u"Online J");
  // Without a district the search goes to the other service code.
  EXPECT_GT(tmq_poi_RunKeywordSearch(u"Online", 2, &at_, 0, nullptr, 0), 0);
  fake_.join();
  EXPECT_EQ(rd_i32(fake_.submitted.back().record.data() + online_search::kService), kTmqOnlineKeywordAll);
}

}  // namespace

namespace {

std::vector<uint8_t> district_answer(int32_t code, int32_t level, const std::u16string& name) {
  using namespace online_point_reply;
  std::vector<uint8_t> d(kHead, 0);
  wr_u32(d.data() + kParts, 1);
  wr_u32(d.data() + kDistrictsAt, kHead);
  ByteWriter w(&d);
  w.i32(code);
  w.i32(0);
  const uint32_t bytes = static_cast<uint32_t>(2 * name.size());
  w.u32(static_cast<uint32_t>(level) | bytes << 12 | (kDistrictItem + bytes) << 20);
  for (char16_t c : name) w.u16(c);
  return d;
}

TEST_F(PoiOnline, TheDistrictAtAPointComesFromTheServiceWhenTheMapHasNone) {
  fake_.answer = [](const FakeService::Submitted& s) {
    complete(s, kTmqOnlineDelivered, district_answer(810100, 3, u"Tai Wai"), 1, 1);
  };
  TmqHcPoiApi api{};
  tmq_hc_poi_InstallApi(&api, 1);
  using CodeAt = int (*)(const TmqMapPoint*, int32_t, int32_t*);
  int32_t code = 0;
  EXPECT_EQ(reinterpret_cast<CodeAt>(api.slot[29])(&at_, 100, &code), 0);
  EXPECT_EQ(code, 810100);
  fake_.join();
  ASSERT_EQ(fake_.submitted.size(), 1u);
  EXPECT_EQ(rd_i32(fake_.submitted[0].record.data() + online_point::kKind), kTmqOnlineAskDistrict);
  // The callback form is answered later, on the service's thread, with the name and code.
  using CodeAtCb = int (*)(const TmqMapPoint*, int32_t, TmqPoiPointCallback, intptr_t);
  g_called.clear();
  static int32_t s_code = 0;
  s_code = 0;
  EXPECT_EQ(reinterpret_cast<CodeAtCb>(api.slot[30])(
                &at_, 100, [](int32_t value, intptr_t, const char16_t* name, int32_t c) {
                  g_called.push_back({value, name});
                  s_code = c;
                }, 0),
            0);
  fake_.join();
  ASSERT_EQ(g_called.size(), 1u);
  EXPECT_EQ(g_called[0], (std::pair<int32_t, std::u16string>{0, u"Tai Wai"}));
  EXPECT_EQ(s_code, 810100);
}

}  // namespace

namespace {

int32_t three_points(int32_t, int32_t, TmqMapPoint* points, int32_t capacity) {
  const int32_t n = std::min(capacity, 3);
  for (int32_t i = 0; i < n; ++i) points[i] = TmqMapPoint{411079320 + 3600 * i, 80573400 + 1800 * i};
  return n;
}
bool at_start(TmqMapPoint* at) {
  *at = TmqMapPoint{411079320, 80573400};
  return true;
}

TEST_F(PoiOnline, AnAlongRouteSearchSendsTheRouteAheadAndListsWithSides) {
  TmqPoiRouteSource route{};
  route.shape_ahead = three_points;
  route.vehicle = at_start;
  tmq_poi_SetRouteSource(&route);
  fake_.answer = [](const FakeService::Submitted& s) { complete(s, kTmqOnlineDelivered, items(0, 2), 2, 2); };
  const int32_t code = 1301;
  EXPECT_GT(tmq_poi_SearchAlongRouteCodes(&code, 1, nullptr, 0, 80, 5000), 0);
  EXPECT_EQ(tmq_poi_WaitOnlineList2(2000), 2);
  fake_.join();
  ASSERT_EQ(fake_.submitted.size(), 1u);
  const std::vector<uint8_t>& rec = fake_.submitted[0].record;
  EXPECT_EQ(rd_i32(rec.data() + online_search::kService), kTmqOnlineCategoryRoute);
  const uint8_t* sub = rec.data() + online_search::kSize;
  EXPECT_EQ(rd_i32(sub + online_route::kCodeCount), 1);
  EXPECT_EQ(rd_i32(sub + online_route::kHead), code);
  EXPECT_EQ(rd_i32(sub + online_route::kPointCount), 3);
  EXPECT_EQ(rd_i32(sub + online_route::kValue), 80);
  EXPECT_EQ(rd_i32(sub + online_route::kAhead), 5000);
  const int32_t points_at = rd_i32(sub + online_route::kPointsAt);
  EXPECT_EQ(points_at, online_route::kHead + 4);
  EXPECT_EQ(rd_i32(sub + points_at + 8 * 2), 411079320 + 7200);
  EXPECT_EQ(static_cast<size_t>(online_search::kSize + rd_i32(sub + online_route::kBytes)), rec.size());
  // Results along the route carry their side; the host hears base + 13.
  TmqPoiResult r;
  TmqPoiResultDetail d;
  ASSERT_EQ(tmq_poi_FetchCategoryResult(1, 0, &r, &d), 0);
  EXPECT_EQ((r.flag >> 8) & 0xFF, 4u);
  EXPECT_EQ(d.direction & 0xFF, 4u);
  EXPECT_EQ(messages(kTmqPoiMsgRoute).size(), 1u);
  tmq_poi_SetRouteSource(nullptr);  // the held route again
}

}  // namespace

namespace {

TEST_F(PoiOnline, OnlineListsTakeOnlyTheDistanceOrder) {
  EXPECT_EQ(tmq_poi_SetSortOrder(2), kTmqPoiModNoState);
  EXPECT_EQ(tmq_poi_GetSortOrder(), 0);
  EXPECT_EQ(tmq_poi_SetSortOrder(1), 0);
  EXPECT_EQ(tmq_poi_GetSortOrder(), 1);
}

}  // namespace
