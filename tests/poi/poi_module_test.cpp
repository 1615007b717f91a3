// The POI module through its interface table over a compiled Monaco set: the
// keyword search of a district fills list 1 with every POI of the extract
// whose name holds the text, in the sort orders asked for; the searches around
// a point and along a planned route fill list 2 with the POIs the extract has
// there; the posted search, cancelling from another thread, the table's
// fixed slots and damaged files.
#include "poi/module/poi_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/core_block.h"
#include "core/engine_creation.h"
#include "core/module_hooks.h"
#include "dal/road_network/near_roads.h"
#include "mapc/poi_tables.h"
#include "poi/area_search.h"
#include "poi/detail_access.h"
#include "poi/extra_index.h"
#include "poi/module/poi_module_internal.h"
#include "poi/poi_test_util.h"
#include "poi/search_engine.h"
#include "rp/module/module_state.h"
#include "rp/module/plan_points.h"
#include "rp/plan/planner.h"
#include "util/geodesy.h"
#include "util/pinyin.h"
#include "util/polyline.h"
#include "util/text_fold.h"
#include "util/textconv.h"

namespace {

using poi_test::CompiledExtract;
using poi_test::Engine;

const char* kMonaco = "osm/monaco.osm.pbf";
const char* kShaTin = "osm/shatin.osm.bz2";
constexpr uint32_t kBase = 1024;

// The slot types the tests call.
using KeywordFn = int32_t (*)(const char16_t*, int, const TmqMapPoint*, int32_t, const int32_t*, int32_t);
using FetchFn = int (*)(int32_t, TmqPoiResult*, TmqPoiResultDetail*);
using FetchListFn = int (*)(int32_t, int32_t, TmqPoiResult*, TmqPoiResultDetail*);
using CountFn = int32_t (*)(int);
using IntFn = int (*)(int32_t);
using NearFn = int32_t (*)(const char16_t*, int, const TmqMapPoint*, int32_t);
using NearCodesFn = int32_t (*)(const int32_t*, int32_t, const char16_t*, int, const TmqMapPoint*, int32_t);
using RouteFn = int32_t (*)(const char16_t*, int, int32_t, int32_t);

template <typename F>
F slot(const TmqHcPoiApi& t, int i) {
  return reinterpret_cast<F>(t.slot[i]);
}

struct Message {
  uint32_t id;
  uintptr_t a;
  intptr_t b;
};
std::mutex g_mutex;
std::vector<Message> g_messages;
int record_message(TmqWnd, uint32_t id, uintptr_t a, intptr_t b) {
  std::lock_guard<std::mutex> l(g_mutex);
  g_messages.push_back({id, a, b});
  return 1;
}

// A core with a host allocator and a recording message slot, the module
// started on the data engine over a compiled set.
class PoiModule : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!navi_test::shared_data_present(kMonaco)) return;
    set_ = new CompiledExtract(kMonaco, false, true);
  }
  static void TearDownTestSuite() {
    delete set_;
    set_ = nullptr;
  }
  void SetUp() override {
    NAVI_REQUIRE_SHARED_DATA(kMonaco);
    ASSERT_TRUE(set_->ok);
    start(TmqPoiSettings{});
  }
  void TearDown() override { stop(); }

  void start(const TmqPoiSettings& settings, bool set = false, const std::string& dir = set_->dir) {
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
    g_messages.clear();
    engine_ = std::make_unique<Engine>(dir);
    if (set) {
      ASSERT_EQ(tmq_poi_SetSettings(&settings), 0);
    }
    ASSERT_EQ(tmq_poi_Init(), 0);
    tmq_hc_poi_InstallApi(&api_, 1);
  }
  void stop() {
    tmq_poi_Release();
    engine_.reset();
    if (ctx_ != nullptr && ctx_->core != nullptr) {
      ctx_->core->state = nullptr;
      tmq_hc_ReleaseCore(ctx_);
    }
    tmq_hc_ResetContextForTests();
  }

  static std::vector<int32_t> provinces() { return set_->provinces(); }
  static std::multiset<std::u16string> expected(int32_t province, const std::u16string& text) {
    return set_->names_holding(province, text);
  }
  std::vector<TmqPoiResult> fetch_all(int32_t count) {
    std::vector<TmqPoiResult> out;
    for (int32_t i = 0; i < count; ++i) {
      TmqPoiResult r;
      TmqPoiResultDetail d;
      EXPECT_EQ(slot<FetchFn>(api_, 40)(i, &r, &d), 0) << i;
      out.push_back(r);
    }
    return out;
  }
  std::vector<Message> messages(uint32_t offset) {
    std::lock_guard<std::mutex> l(g_mutex);
    std::vector<Message> out;
    for (const Message& m : g_messages)
      if (m.id == kBase + offset) out.push_back(m);
    return out;
  }
  // A point of the extract inside the province's district, among many POIs.
  static TmqMapPoint busy_point() {
    const mapc::Poi* best = nullptr;
    size_t most = 0;
    for (const mapc::Poi& p : set_->model.pois) {
      size_t n = 0;
      for (const mapc::Poi& q : set_->model.pois)
        if (tmq_geo_MapDistance(p.pos.x, p.pos.y, q.pos.x, q.pos.y) < 300) ++n;
      if (n > most) most = n, best = &p;
    }
    return {static_cast<int32_t>(best->pos.x), static_cast<int32_t>(best->pos.y)};
  }

  static CompiledExtract* set_;
  TmqContext* ctx_ = nullptr;
  std::unique_ptr<TmqHcState> state_;
  std::unique_ptr<Engine> engine_;
  TmqHcPoiApi api_{};
};
CompiledExtract* PoiModule::set_ = nullptr;

std::multiset<std::u16string> names(const std::vector<TmqPoiResult>& rs) {
  std::multiset<std::u16string> out;
  for (const TmqPoiResult& r : rs) out.insert(r.name);
  return out;
}

TEST_F(PoiModule, KeywordSearchOfADistrictFindsEveryNameHoldingTheText) {
  const std::vector<int32_t> provs = provinces();
  ASSERT_FALSE(provs.empty());
  size_t total = 0;
  for (const std::u16string text : {u"Caf", u"Monte", u"Pharmacie", u"\u00e9"}) {
    for (int32_t prov : provs) {
      g_messages.clear();
      const auto want = expected(prov, text);
      const int32_t n = slot<KeywordFn>(api_, 14)(text.c_str(), 2, nullptr, prov * 10000, nullptr, 0);
      ASSERT_EQ(n, static_cast<int32_t>(std::min<size_t>(want.size(), 200))) << "province " << prov;
      EXPECT_EQ(slot<CountFn>(api_, 36)(kTmqPoiModeKeyword), n);
      if (want.size() <= 200) {
        EXPECT_EQ(names(fetch_all(n)), want) << "province " << prov;
      }
      // The host hears of every search with the count.
      const auto heard = messages(kTmqPoiMsgList1);
      ASSERT_EQ(heard.size(), 1u);
      EXPECT_EQ(heard[0].a, static_cast<uintptr_t>(n));
      total += want.size();
    }
  }
  EXPECT_GT(total, 20u);
}

TEST_F(PoiModule, ResultsComeInTheSortOrderAskedFor) {
  const int32_t prov = provinces().back();
  const TmqMapPoint at = busy_point();
  ASSERT_EQ(slot<IntFn>(api_, 7)(1), 0);  // distance
  const int32_t n = slot<KeywordFn>(api_, 14)(u"a", 2, &at, prov * 10000, nullptr, 0);
  ASSERT_GT(n, 10);
  std::vector<TmqPoiResult> rs = fetch_all(n);
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(rs[i].score, tmq_geo_MapDistanceInt(at.x, at.y, rs[i].x, rs[i].y)) << i;
    if (i > 0) {
      EXPECT_LE(rs[i - 1].score, rs[i].score) << i;
    }
  }
  const auto by_distance = names(rs);
  // By name: the same results, in the pinyin name order.
  ASSERT_EQ(slot<IntFn>(api_, 7)(2), 0);
  rs = fetch_all(n);
  for (int32_t i = 1; i < n; ++i) EXPECT_LE(tmq_util_WcsCmpPinyin(rs[i - 1].name, rs[i].name), 0) << i;
  EXPECT_EQ(names(rs), by_distance);
  // Match quality: names holding the text early come first.
  ASSERT_EQ(slot<IntFn>(api_, 7)(6), 0);
  rs = fetch_all(n);
  for (int32_t i = 1; i < n; ++i) {
    const uint32_t pa = (rs[i - 1].flag >> kTmqPoiMarkPosShift) & 0x3F, pb = (rs[i].flag >> kTmqPoiMarkPosShift) & 0x3F;
    EXPECT_LE(pa, pb) << i;
  }
  EXPECT_EQ(names(rs), by_distance);
  // Without a point the distance order cannot be had; the name order can.
  ASSERT_EQ(slot<IntFn>(api_, 7)(1), 0);
  ASSERT_EQ(slot<KeywordFn>(api_, 14)(u"a", 2, nullptr, prov * 10000, nullptr, 0), n);
  TmqPoiResult r;
  EXPECT_EQ(slot<FetchFn>(api_, 40)(0, &r, nullptr), kTmqPoiModFailed);
  EXPECT_EQ(tmq_poi_SortResults(kTmqPoiModeKeyword, 1), kTmqPoiModNoReference);
  ASSERT_EQ(slot<IntFn>(api_, 7)(2), 0);
  EXPECT_EQ(names(fetch_all(n)), by_distance);
}

TEST_F(PoiModule, PagingTheListAndItsBounds) {
  const int32_t prov = provinces().back();
  const int32_t n = slot<KeywordFn>(api_, 14)(u"e", 2, nullptr, prov * 10000, nullptr, 0);
  ASSERT_GT(n, 3);
  TmqPoiResult r;
  TmqPoiResultDetail d;
  struct Case {
    int32_t index;
    TmqPoiResult* out;
    int want;
  } cases[] = {{0, &r, 0},
               {n - 1, &r, 0},
               {n, &r, kTmqPoiModBeyond},
               {-1, &r, kTmqPoiModNegative},
               {0, nullptr, kTmqPoiModNull}};
  for (const Case& c : cases) EXPECT_EQ(slot<FetchFn>(api_, 40)(c.index, c.out, &d), c.want) << c.index;
  // A fetched result knows its district.
  ASSERT_EQ(slot<FetchFn>(api_, 40)(0, &r, &d), 0);
  EXPECT_GT(r.district, 0);
  TmqDistrictInfo info{};
  EXPECT_EQ(tmq_poi_GetDistrictInfo(r.district, &info, nullptr), 0) << r.district;
  EXPECT_NE(d.district_name[0], 0) << r.district;
  // Page by page in fives gives the whole list once.
  std::multiset<std::u16string> paged;
  for (int32_t first = 0; first < n; first += 5)
    for (int32_t i = first; i < std::min(n, first + 5); ++i) {
      ASSERT_EQ(slot<FetchFn>(api_, 40)(i, &r, nullptr), 0);
      paged.insert(r.name);
    }
  EXPECT_EQ(paged, names(fetch_all(n)));
  // Clearing the count empties the list; taking the array hands it out.
  reinterpret_cast<void (*)(int)>(api_.slot[39])(kTmqPoiModeKeyword);
  EXPECT_EQ(slot<CountFn>(api_, 36)(kTmqPoiModeKeyword), 0);
  EXPECT_EQ(slot<FetchFn>(api_, 40)(0, &r, nullptr), kTmqPoiModBeyond);
  int32_t capacity = 0;
  EXPECT_EQ(reinterpret_cast<TmqPoiResult* (*)(int32_t*)>(api_.slot[78])(&capacity), tmq_poi_GetState()->list1);
  EXPECT_EQ(capacity, 200);
  EXPECT_EQ(reinterpret_cast<TmqPoiResult* (*)(int32_t*)>(api_.slot[78])(nullptr), nullptr);
}

TEST_F(PoiModule, APostedSearchRunsOnlyWhileItIsTheCurrentOne) {
  const int32_t prov = provinces().back();
  tmq_hc_poi_InstallApi(&api_, 0);
  TmqModuleHooks* hk = tmq_hc_Hooks();
  ASSERT_EQ(slot<KeywordFn>(api_, 14)(u"Caf", 2, nullptr, prov * 10000, nullptr, 0), 0);
  ASSERT_NE(tmq_poi_GetState()->request, nullptr);
  const uint32_t first = tmq_poi_GetState()->request->id;
  ASSERT_EQ(slot<KeywordFn>(api_, 14)(u"Monte", 2, nullptr, prov * 10000, nullptr, 0), 0);
  const uint32_t second = tmq_poi_GetState()->request->id;
  EXPECT_EQ(hk->poiIsCurrentSearch(first), 0);
  ASSERT_EQ(hk->poiIsCurrentSearch(second), 1);
  const int32_t n = hk->poiSearch(second);
  EXPECT_EQ(n, static_cast<int32_t>(std::min<size_t>(expected(prov, u"Monte").size(), 200)));
  EXPECT_EQ(names(fetch_all(n)), expected(prov, u"Monte"));
  // The search freed its request: the worker would not run it again.
  EXPECT_EQ(tmq_poi_GetState()->request, nullptr);
  EXPECT_EQ(hk->poiIsCurrentSearch(second), 0);
}

TEST_F(PoiModule, StopFromAnotherThreadEndsARunningSearch) {
  const int32_t prov = provinces().back();
  const int32_t full = slot<KeywordFn>(api_, 14)(u"a", 2, nullptr, prov * 10000, nullptr, 0);
  ASSERT_GT(full, 20);
  // The engine reports its progress after each class; the search then waits.
  static std::atomic<int> progressed{0};
  progressed = 0;
  TmqPoiSearchParams p;
  ASSERT_EQ(tmq_poi_GetSearchParams(&p), 0);
  p.on_progress = [](int32_t, int32_t) {
    progressed = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  };
  ASSERT_EQ(tmq_poi_SetSearchParams(&p), 0);
  std::atomic<int32_t> n{-100};
  std::thread t([&] { n = tmq_poi_RunKeywordSearch(u"a", 2, nullptr, prov * 10000 + 1, nullptr, 0); });
  while (!progressed) std::this_thread::yield();
  EXPECT_EQ(slot<int (*)()>(api_, 13)(), 0);
  t.join();
  EXPECT_GE(n.load(), 0);
  EXPECT_LT(n.load(), full);
  // The next search runs through again.
  p.on_progress = nullptr;
  ASSERT_EQ(tmq_poi_SetSearchParams(&p), 0);
  EXPECT_EQ(slot<KeywordFn>(api_, 14)(u"a", 2, nullptr, prov * 10000, nullptr, 0), full);
}

// The extract's POIs around a point, from the model.
struct NearPoi {
  std::u16string name;
  int poi_class;
  double metres;
};
std::vector<NearPoi> model_near(const mapc::MapModel& m, TmqMapPoint at, double radius) {
  std::vector<NearPoi> out;
  for (const mapc::Poi& p : m.pois) {
    const double d = tmq_geo_MapDistance(at.x, at.y, static_cast<int32_t>(p.pos.x), static_cast<int32_t>(p.pos.y));
    if (d <= radius) out.push_back({p.name.substr(0, 31), p.poi_class, d});
  }
  return out;
}

TEST_F(PoiModule, SearchesAroundAPointFindTheExtractsPoisThere) {
  const TmqMapPoint at = busy_point();
  constexpr int32_t kRadius = 400;
  const std::vector<NearPoi> around = model_near(set_->model, at, kRadius * 1.05);
  ASSERT_GT(around.size(), 5u);
  // Every POI well inside the radius is found; none found lies well outside.
  auto check = [&](const std::vector<TmqPoiResult>& got, auto wanted) {
    std::multiset<std::u16string> found;
    for (const TmqPoiResult& r : got) {
      found.insert(r.name);
      EXPECT_NE(r.name[0], 0) << "an unnamed POI listed";
      EXPECT_LE(tmq_geo_MapDistance(at.x, at.y, r.x, r.y), kRadius * 1.05) << "found too far";
    }
    for (const NearPoi& p : around)
      if (p.metres < kRadius * 0.95 && !p.name.empty() && wanted(p)) {
        EXPECT_GT(found.count(p.name), 0u) << "missing a POI";
      }
  };
  auto list2 = [&](int32_t n) {
    std::vector<TmqPoiResult> out;
    for (int32_t i = 0; i < n; ++i) {
      TmqPoiResult r;
      TmqPoiResultDetail d;
      EXPECT_EQ(slot<FetchListFn>(api_, 41)(i, 0, &r, &d), 0);
      EXPECT_GE(static_cast<int8_t>(d.direction & 0xFF), -1);
      EXPECT_LE(d.direction & 0xFF, 8u);
      out.push_back(r);
    }
    return out;
  };
  // Keyword around the point: names holding "e", nearest first.
  g_messages.clear();
  int32_t n = slot<NearFn>(api_, 23)(u"e", 2, &at, kRadius);
  ASSERT_LT(n, 200) << "the list is full: a smaller radius";
  EXPECT_EQ(slot<CountFn>(api_, 36)(kTmqPoiModeKeywordNear), n);
  std::vector<TmqPoiResult> got = list2(n);
  for (int32_t i = 1; i < n; ++i) EXPECT_LE(got[i - 1].score, got[i].score);
  check(got, [](const NearPoi& p) { return p.name.find(u'e') != std::u16string::npos; });
  ASSERT_EQ(messages(kTmqPoiMsgNear).size(), 1u);
  EXPECT_EQ(messages(kTmqPoiMsgNear)[0].a, static_cast<uintptr_t>(n));
  // One class by its code list.
  const int32_t cls = around.front().poi_class;
  n = slot<NearCodesFn>(api_, 72)(&cls, 1, u"", 2, &at, kRadius);
  got = list2(n);
  for (const TmqPoiResult& r : got) EXPECT_EQ(static_cast<int32_t>(r.class_code), cls);
  check(got, [cls](const NearPoi& p) { return p.poi_class == cls; });
  // A radius past the limit finds nothing and says so to the host.
  EXPECT_EQ(slot<NearFn>(api_, 23)(u"", 2, &at, kTmqPoiAreaMaxRadius + 1), 0);
  int32_t codes[8];
  int32_t room = 8;
  EXPECT_EQ(tmq_poi_ListClassesNearPoint(at.x, at.y, kTmqPoiAreaMaxRadius + 1, &room, codes), kTmqPoiBadArgument);
}

// A result of the map layer holds 31 units of its name; its details give
// the name the cell stores, whole, for the longest names of the extract.
TEST_F(PoiModule, MapLayerResultsGiveTheirWholeNameInTheirDetails) {
  std::vector<const mapc::Poi*> longest;
  for (const mapc::Poi& p : set_->model.pois)
    if (p.name.size() > 31 && p.name.size() <= 126) longest.push_back(&p);
  ASSERT_FALSE(longest.empty());
  std::sort(longest.begin(), longest.end(),
            [](const mapc::Poi* a, const mapc::Poi* b) { return a->name.size() > b->name.size(); });
  if (longest.size() > 5) longest.resize(5);
  for (const mapc::Poi* p : longest) {
    std::vector<TmqPoiResult> near(50);
    int32_t n = static_cast<int32_t>(near.size());
    ASSERT_EQ(tmq_poi_FindNearPointAll(static_cast<int32_t>(p->pos.x), static_cast<int32_t>(p->pos.y), 30, nullptr, 0,
                                       1, &n, near.data()),
              0);
    const TmqPoiResult* found = nullptr;
    for (int32_t i = 0; i < n && found == nullptr; ++i)
      // The cell keeps the place to a unit or so.
      if (std::abs(near[i].x - p->pos.x) <= 2 && std::abs(near[i].y - p->pos.y) <= 2 &&
          std::u16string(near[i].name) == p->name.substr(0, 31))
        found = &near[i];
    ASSERT_NE(found, nullptr) << "not found near its place";
    EXPECT_EQ(found->kind & 0xF, 0u);
    const int32_t size = tmq_poi_GetDetailSize(found);
    ASSERT_GE(size, static_cast<int32_t>(2 * p->name.size() + 2));
    std::vector<uint8_t> texts(static_cast<size_t>(size));
    TmqPoiDetailEntry e;
    ASSERT_EQ(tmq_poi_GetDetailTexts(found, &e, texts.data()), 0);
    ASSERT_EQ(e.name, texts.data());
    ASSERT_EQ(e.name_length, 2 * p->name.size());
    std::u16string name;
    for (int k = 0; k + 1 < e.name_length; k += 2) name.push_back(static_cast<char16_t>(e.name[k] | e.name[k + 1] << 8));
    EXPECT_EQ(name, p->name);
    // An offset that is no record of the cell, and a cell that is none.
    TmqPoiResult moved = *found;
    moved.kind += 16;
    EXPECT_EQ(tmq_poi_GetDetailSize(&moved), 0);
    EXPECT_NE(tmq_poi_GetDetailTexts(&moved, &e, texts.data()), 0);
    moved = *found;
    moved.handle = 0;  // no cell id
    EXPECT_EQ(tmq_poi_GetDetailSize(&moved), 0);
    EXPECT_NE(tmq_poi_GetDetailTexts(&moved, &e, texts.data()), 0);
  }
}

TEST_F(PoiModule, NearestFirstKeepsTheNearestWhenTheArrayIsFull) {
  const TmqMapPoint at = busy_point();
  std::vector<TmqPoiResult> all(400), few(5);
  int32_t n_all = 400, n_few = 5;
  ASSERT_EQ(tmq_poi_FindNearPointAll(at.x, at.y, 500, nullptr, 0, 1, &n_all, all.data()), 0);
  ASSERT_GT(n_all, 5);
  ASSERT_EQ(tmq_poi_FindNearPointAll(at.x, at.y, 500, nullptr, 0, 1, &n_few, few.data()), 0);
  ASSERT_EQ(n_few, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(few[i].score, all[i].score) << i;
  // The class list holds each class once, ascending.
  std::vector<int32_t> codes(64);
  int32_t room = 64;
  ASSERT_EQ(tmq_poi_ListClassesNearPoint(at.x, at.y, 500, &room, codes.data()), 0);
  ASSERT_GT(room, 1);
  for (int32_t i = 1; i < room; ++i) EXPECT_LT(codes[i - 1], codes[i]);
  std::set<int32_t> classes;
  for (int32_t i = 0; i < n_all; ++i) classes.insert(static_cast<int32_t>(all[i].class_code));
  EXPECT_EQ(classes, std::set<int32_t>(codes.begin(), codes.begin() + room));
}

// A route planned on the compiled roads between two far points of the extract.
class PoiAlongRoute : public PoiModule {
 protected:
  void SetUp() override {
    PoiModule::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    TmqCreateParams p;
    tmq_hc_InitCreateParams(&p);
    p.countG = 2;
    p.countH = 2;
    p.countI = 8;
    rp_ = std::make_unique<TmqHcRpState>();
    ASSERT_EQ(tmq_hc_rp_InitState(rp_.get(), &p), 0);
    tmq_hc_rp_SetState(rp_.get());
    // Road points of the main classes, farthest pairs first, until one plans.
    std::vector<TmqMapPoint> pts;
    for (const auto& r : set_->model.roads)
      if (r.road_class <= 4 && !r.points.empty())
        pts.push_back({static_cast<int32_t>(r.points.front().x), static_cast<int32_t>(r.points.front().y)});
    std::vector<std::pair<double, std::pair<size_t, size_t>>> pairs;
    for (size_t i = 0; i < pts.size(); i += 3)
      for (size_t j = i + 1; j < pts.size(); j += 3)
        pairs.push_back({tmq_geo_MapDistance(pts[i].x, pts[i].y, pts[j].x, pts[j].y), {i, j}});
    std::sort(pairs.rbegin(), pairs.rend());
    TmqRouteStore store;
    tmq_rp_InitRouteStore(&store, 2);
    TmqRpPlanner planner;
    tmq_rp_Init(&planner, &store);
    for (size_t k = 0; k < pairs.size() && k < 40; ++k) {
      TmqRpRequest r;
      r.start = pts[pairs[k].second.first];
      r.points = {pts[pairs[k].second.second]};
      r.preferenceFlags = 1;
      const int32_t rc = tmq_rp_Plan(&planner, &r);
      if (rc == 0) {
        rp_->store = store;
        planned_ = true;
        break;
      }
    }
    ASSERT_TRUE(planned_) << "no route between the extract's far road points";
  }
  void TearDown() override {
    tmq_hc_rp_SetState(nullptr);
    rp_.reset();
    PoiModule::TearDown();
  }
  std::unique_ptr<TmqHcRpState> rp_;
  bool planned_ = false;
};

TEST_F(PoiAlongRoute, KeywordAlongTheRouteFindsThePoisBesideIt) {
  TmqMapPoint* shape = nullptr;
  TmqMapPoint* polygon = nullptr;
  int32_t shape_count = 0, polygon_count = 0;
  constexpr int32_t kWidth = 60, kLength = 20000;
  ASSERT_GT(tmq_poi_BuildRouteCorridor(&shape, &shape_count, &polygon, &polygon_count, kWidth, kLength, 0), 0);
  const std::vector<TmqMapPoint> route(shape, shape + shape_count);
  tmq_poi_Free(shape);
  ASSERT_GT(route.size(), 5u);
  // Metres from the route line.
  auto off_route = [&](double x, double y) {
    double best = 1e18;
    for (size_t i = 0; i + 1 < route.size(); ++i) {
      const double ax = route[i].x, ay = route[i].y, bx = route[i + 1].x, by = route[i + 1].y;
      const double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
      double t = len > 0 ? ((x - ax) * dx + (y - ay) * dy) / len : 0;
      t = std::clamp(t, 0.0, 1.0);
      best = std::min(best, tmq_geo_MapDistance(static_cast<int32_t>(x), static_cast<int32_t>(y),
                                                static_cast<int32_t>(ax + t * dx), static_cast<int32_t>(ay + t * dy)));
    }
    return best;
  };
  g_messages.clear();
  const int32_t n = slot<RouteFn>(api_, 24)(u"", 2, kWidth, kLength);
  ASSERT_GT(n, 0);
  ASSERT_EQ(messages(kTmqPoiMsgRoute).size(), 1u);
  std::multiset<std::u16string> found;
  int32_t last = -1;
  for (int32_t i = 0; i < n; ++i) {
    TmqPoiResult r;
    TmqPoiResultDetail d;
    ASSERT_EQ(slot<FetchListFn>(api_, 41)(i, 0, &r, &d), 0);
    EXPECT_LE(off_route(r.x, r.y), kWidth * 1.5) << "beside the route";
    const uint32_t side = d.direction & 0xFF;
    EXPECT_TRUE(side == 2 || side == 4) << side;
    EXPECT_GE(r.score, last);
    last = r.score;
    found.insert(r.name);
    EXPECT_NE(r.name[0], 0) << "an unnamed POI listed";
  }
  size_t near = 0;
  for (const mapc::Poi& p : set_->model.pois) {
    // The map's unnamed POIs are never listed.
    if (p.name.empty() || off_route(p.pos.x, p.pos.y) > kWidth * 0.7) continue;
    ++near;
    EXPECT_GT(found.count(p.name.substr(0, 31)), 0u) << "missing a POI beside the route";
  }
  EXPECT_GT(near, 0u);
  // Without a planned route there is nothing along it.
  rp_->store.valid = 0;
  rp_->routeChanges++;
  EXPECT_EQ(slot<RouteFn>(api_, 24)(u"", 2, kWidth, kLength), 0);
}

TEST_F(PoiModule, FixedSlotsAndStatuses) {
  TmqHcPoiApi locked{};
  tmq_hc_poi_InstallApi(&locked, 1);
  const TmqHcPoiApi direct = locked;
  tmq_hc_poi_InstallApi(&locked, 0);
  for (int i = 50; i < 70; ++i) {
    EXPECT_EQ(direct.slot[i], nullptr) << i;
    EXPECT_EQ(locked.slot[i], nullptr) << i;
  }
  for (int i : {0,  1,  5,  6,  13, 30, 31, 40, 41, 44, 45, 47, 70, 71, 76,
                77, 78, 79, 80, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93})
    EXPECT_EQ(direct.slot[i], locked.slot[i]) << i;
  // The extra index is reopened and closed (74, 75) after the running search stops.
  for (int i : {2, 7, 9, 11, 14, 15, 20, 25, 36, 39, 48, 74, 75, 81})
    EXPECT_NE(direct.slot[i], locked.slot[i]) << i;
  for (int i = 0; i < 94; ++i)
    if (i < 50 || i >= 70) {
      EXPECT_NE(direct.slot[i], nullptr) << i;
    }
  // The search district keeps its code against 0 and negative codes.
  EXPECT_EQ(slot<IntFn>(api_, 9)(0), kTmqPoiModNull);
  EXPECT_EQ(slot<IntFn>(api_, 9)(-5), kTmqPoiModNull);
  EXPECT_EQ(slot<int32_t (*)()>(api_, 10)(), 10000);
  EXPECT_EQ(slot<IntFn>(api_, 9)(20000), 0);
  EXPECT_EQ(slot<int32_t (*)()>(api_, 10)(), 20000);
  // Online options need the online request blocks.
  EXPECT_EQ(slot<IntFn>(api_, 48)(5), kTmqPoiModNoState);
  // Hooks: a null output copies nothing; the record goes in and out whole.
  TmqPoiHooks h;
  h.duplicate = [](int, const TmqPoiResult*, const TmqPoiResult*) { return 0; };
  reinterpret_cast<int (*)(const TmqPoiHooks*)>(api_.slot[70])(&h);
  reinterpret_cast<int (*)(TmqPoiHooks*)>(api_.slot[71])(nullptr);
  TmqPoiHooks back;
  reinterpret_cast<int (*)(TmqPoiHooks*)>(api_.slot[71])(&back);
  EXPECT_EQ(back.duplicate, h.duplicate);
  tmq_poi_SetHooks(&(back = TmqPoiHooks{}));
  // Settings: defaults with the page size 8, the keyword engine on and the index engine off.
  TmqPoiSettings s;
  EXPECT_EQ(slot<int (*)(TmqPoiSettings*)>(api_, 0)(nullptr), kTmqPoiModNull);
  ASSERT_EQ(slot<int (*)(TmqPoiSettings*)>(api_, 0)(&s), 0);
  EXPECT_EQ(s.options & 0x3FF8001u, 0x238001u);
  EXPECT_EQ(s.list_capacity, 200);
  EXPECT_EQ(s.crossing_capacity, 30);
  // Letters outside the alphabet.
  EXPECT_EQ(tmq_poi_GetLetterFirst(0, '1'), -2);
  EXPECT_EQ(tmq_poi_GetLetterCount(0, '['), 0);
  // Capacities past the 16-bit order positions are refused before start-up.
  stop();
  TmqPoiSettings big;
  big.list_capacity = 40000;
  EXPECT_EQ(tmq_poi_SetSettings(&big), kTmqPoiModNull);
  big = TmqPoiSettings{};
  big.crossing_capacity = big.list_capacity + 1;
  EXPECT_EQ(tmq_poi_SetSettings(&big), kTmqPoiModNull);
  start(TmqPoiSettings{});
  // Road search needs road-crossing data, which compiled sets do not have.
  EXPECT_EQ(tmq_poi_SearchRoads(u"Boulevard", 2, 10000), 0);
  EXPECT_EQ(tmq_poi_LeaveCrossings(), 0);
}

TEST_F(PoiModule, HooksDropDuplicatesAndSeeEveryAcceptedResult) {
  const int32_t prov = provinces().back();
  const auto want = expected(prov, u"a");
  ASSERT_GT(want.size(), 5u);
  static int posted = 0;
  posted = 0;
  TmqPoiHooks h;
  // Two results with the same name are one.
  h.duplicate = [](int, const TmqPoiResult* a, const TmqPoiResult* b) {
    return std::u16string(a->name) == std::u16string(b->name) ? 1 : 0;
  };
  h.post = [](int, TmqPoiResult*, const TmqPoiHooks*) { ++posted; };
  tmq_poi_SetHooks(&h);
  const int32_t n = slot<KeywordFn>(api_, 14)(u"a", 2, nullptr, prov * 10000, nullptr, 0);
  tmq_poi_SetHooks(&(h = TmqPoiHooks{}));
  const std::set<std::u16string> distinct(want.begin(), want.end());
  if (want.size() <= 200) {
    EXPECT_EQ(n, static_cast<int32_t>(distinct.size()));
  }
  EXPECT_EQ(posted, n);
  const auto got = names(fetch_all(n));
  EXPECT_EQ(std::set<std::u16string>(got.begin(), got.end()).size(), got.size());
}

TEST_F(PoiModule, DamagedProvinceFileGivesAnEmptyListNotACrash) {
  const int32_t prov = provinces().back();
  char name[32], county[32];
  std::snprintf(name, sizeof name, "POI%02d.QVD", prov);
  std::snprintf(county, sizeof county, "POI%06d.QVD", prov * 10000 + 1);
  const std::vector<uint8_t> good = poi_test::read_bytes(set_->file(name));
  struct Case {
    const char* what;
    size_t keep;
  } cases[] = {{"cut inside the header", 60}, {"cut in the tables", 200}, {"half the blocks", good.size() / 2}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(std::min(c.keep, good.size())));
    poi_test::write_bytes(set_->file(county), bytes);
    std::filesystem::rename(set_->file(name), set_->file(std::string(name) + ".bak"));
    stop();
    start(TmqPoiSettings{});
    const int32_t n = slot<KeywordFn>(api_, 14)(u"a", 2, nullptr, prov * 10000 + 1, nullptr, 0);
    EXPECT_GE(n, 0) << c.what;
    TmqPoiResult r;
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(slot<FetchFn>(api_, 40)(i, &r, nullptr), 0) << c.what;
    EXPECT_NE(slot<FetchFn>(api_, 40)(n, &r, nullptr), 0) << c.what;
    std::filesystem::rename(set_->file(std::string(name) + ".bak"), set_->file(name));
    std::filesystem::remove(set_->file(county));
  }
}

// Initials of Sha Tin's names through the POI index engine of the module,
// and place names from its POIs and roads.
class ShaTinModule : public PoiModule {
 protected:
  static void SetUpTestSuite() {
    if (!navi_test::shared_data_present(kShaTin) || poi_test::initials().empty()) return;
    sha_ = new CompiledExtract(kShaTin, true, true);
  }
  static void TearDownTestSuite() {
    delete sha_;
    sha_ = nullptr;
  }
  void SetUp() override {
    NAVI_REQUIRE_SHARED_DATA(kShaTin);
    if (poi_test::initials().empty()) GTEST_SKIP() << "no Unihan readings at " << mapc::kDefaultReadings;
    ASSERT_TRUE(sha_->ok);
    // The index engine alone: initials through the letter index.
    TmqPoiSettings s;
    s.options = (0x238001u | kTmqPoiOptIndexEngine) & ~kTmqPoiOptKeywordEngine;
    start(s, true, sha_->dir);
  }
  void TearDown() override {
    stop();
    TmqPoiSettings s;
    s.options = 0x238001u;
    tmq_poi_SetSettings(&s);
  }
  static CompiledExtract* sha_;
};
CompiledExtract* ShaTinModule::sha_ = nullptr;

TEST_F(ShaTinModule, InitialsFindTheNamesThatHoldThemThroughTheSlots) {
  std::set<std::string> runs;
  int chinese = 0;
  for (const mapc::Poi& poi : sha_->model.pois) {
    std::string s;
    if (poi.name.empty() || !poi_test::cjk(poi.name[0]) || !poi_test::initials_of(poi.name.substr(0, 63), &s) ||
        s.size() < 4)
      continue;
    runs.insert(s.substr(0, 3));
    runs.insert(s.substr(1, 3));
    if (++chinese == 6) break;
  }
  ASSERT_GE(chinese, 3);
  size_t found = 0;
  for (const std::string& run : runs) {
    std::set<std::u16string> want, unjudged;
    for (const mapc::Poi& p : sha_->model.pois) {
      if (p.name.empty()) continue;
      const std::u16string name = p.name.substr(0, 63);
      std::string s;
      if (!poi_test::initials_of(name, &s)) {
        unjudged.insert(name.substr(0, 31));
        continue;
      }
      if (s.find(run) != std::string::npos) want.insert(name.substr(0, 31));
    }
    if (want.size() >= 150) continue;
    const std::u16string key(run.begin(), run.end());
    const int32_t n = slot<KeywordFn>(api_, 14)(key.c_str(), 1, nullptr, -1, nullptr, 0);
    ASSERT_GE(n, 0) << run;
    std::set<std::u16string> got;
    for (const TmqPoiResult& r : fetch_all(n)) {
      // Pinyin-initial results carry their mark; found order is kept.
      EXPECT_NE(r.flag & kTmqPoiMarkPinyin, 0u);
      if (!unjudged.count(r.name)) got.insert(r.name);
    }
    EXPECT_EQ(got, want) << "initials " << run;
    found += want.size();
    // Every index result has its detail entry: the record's name and texts.
    for (int32_t i = 0; i < n; ++i) {
      TmqPoiResult r;
      ASSERT_EQ(slot<FetchFn>(api_, 40)(i, &r, nullptr), 0);
      EXPECT_EQ(reinterpret_cast<int32_t (*)(const TmqPoiResult*, int32_t)>(api_.slot[42])(nullptr, i), 1) << i;
      TmqPoiDetailEntry e;
      ASSERT_EQ(reinterpret_cast<int (*)(const TmqPoiResult*, int32_t, TmqPoiDetailEntry*, void*)>(api_.slot[43])(
                    nullptr, i, &e, nullptr),
                0);
      ASSERT_NE(e.name, nullptr);
      std::u16string name;
      for (int k = 0; k + 1 < e.name_length; k += 2)
        name.push_back(static_cast<char16_t>(e.name[k] | e.name[k + 1] << 8));
      EXPECT_EQ(name.substr(0, 31), std::u16string(r.name)) << i;
      // Members: as many as the record lists, each a result of its own.
      TmqPoiResult member;
      const int want_member = e.member_count > 0 ? 0 : kTmqPoiModBeyond;
      EXPECT_EQ(reinterpret_cast<int (*)(int32_t, int32_t, TmqPoiResult*, TmqPoiResultDetail*)>(api_.slot[47])(
                    i, 0, &member, nullptr),
                want_member);
    }
  }
  EXPECT_GT(found, runs.size());
}

// A station's entrances are its parts: its initials find it with the member
// flag, and its members are the entrances, nearest first, each a result with
// its own point.
TEST_F(ShaTinModule, AStationResultListsItsEntrancesAsMembers) {
  const std::vector<int32_t> provinces = sha_->provinces();
  ASSERT_FALSE(provinces.empty());
  const int32_t n = slot<KeywordFn>(api_, 14)(u"STW", 1, nullptr, provinces.front() * 10000, nullptr, 0);
  ASSERT_GT(n, 0);
  int32_t station = -1;
  for (int32_t i = 0; i < n; ++i) {
    TmqPoiResult r;
    ASSERT_EQ(slot<FetchFn>(api_, 40)(i, &r, nullptr), 0);
    if (r.class_code == 1702 && std::u16string(r.name) == u"沙田圍 Sha Tin Wai") station = i;
    // Only the station has parts; its entrance of the same name has none.
    EXPECT_EQ(tmq_poi_HasMembers(r), r.class_code == 1702) << i;
  }
  ASSERT_GE(station, 0);
  TmqPoiDetailEntry e;
  ASSERT_EQ(reinterpret_cast<int (*)(const TmqPoiResult*, int32_t, TmqPoiDetailEntry*, void*)>(api_.slot[43])(
                nullptr, station, &e, nullptr),
            0);
  ASSERT_EQ(e.member_count, 4);
  std::vector<std::u16string> names;
  for (int32_t k = 0; k < e.member_count; ++k) {
    TmqPoiResult member;
    ASSERT_EQ(reinterpret_cast<int (*)(int32_t, int32_t, TmqPoiResult*, TmqPoiResultDetail*)>(api_.slot[47])(
                  station, k, &member, nullptr),
              0);
    EXPECT_EQ(member.class_code, 1705u);
    EXPECT_NE(member.x, 0);
    names.push_back(member.name);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"博康邨 Pok Hong Estate", u"乙明邨 Jat Ming Estate",
                                                u"沙角邨 Sha Kok Estate", u"沙田圍 Sha Tin Wai"}));
}

// A result's detail names the road it stands on: the map's nearest road
// within 20 m (逸泰街 Yat Tai Street beside Sha Tin Wai station), nothing
// where none is that near; for keyword results and results around a point.
TEST_F(ShaTinModule, ResultsNameTheRoadTheyStandOn) {
  const std::vector<int32_t> provinces = sha_->provinces();
  ASSERT_FALSE(provinces.empty());
  const std::u16string station = u"沙田圍 Sha Tin Wai", street = u"逸泰街";
  auto check = [&](const TmqPoiResult& r, const TmqPoiResultDetail& d, TmqMapPoint* seen) {
    int32_t count = 1;
    TmqNearRoad road{};
    const bool near = tmq_dal_find_nearest_road(r.x, r.y, 20, &count, &road) == 0 && count > 0 && road.name[0] != 0;
    EXPECT_EQ(d.second_name[0] != 0, near) << std::string(r.name, r.name + 1).size();
    if (r.class_code == 1702 && std::u16string(r.name) == station) {
      EXPECT_EQ(std::u16string(d.second_name).substr(0, street.size()), street);
      *seen = TmqMapPoint{r.x, r.y};
    }
  };
  TmqMapPoint at{};
  const int32_t n = slot<KeywordFn>(api_, 14)(u"STW", 1, nullptr, provinces.front() * 10000, nullptr, 0);
  ASSERT_GT(n, 0);
  for (int32_t i = 0; i < n; ++i) {
    TmqPoiResult r;
    TmqPoiResultDetail d;
    ASSERT_EQ(slot<FetchFn>(api_, 40)(i, &r, &d), 0);
    check(r, d, &at);
  }
  ASSERT_NE(at.x, 0) << "the station is among the keyword results";
  const int32_t stations = 1702;
  const int32_t m = slot<NearCodesFn>(api_, 72)(&stations, 1, nullptr, 0, &at, 500);
  ASSERT_GT(m, 0);
  TmqMapPoint again{};
  for (int32_t i = 0; i < m; ++i) {
    TmqPoiResult r;
    TmqPoiResultDetail d;
    ASSERT_EQ(slot<FetchListFn>(api_, 41)(i, 0, &r, &d), 0);
    check(r, d, &again);
  }
  EXPECT_NE(again.x, 0) << "the station is among the stations around it";
}

// Results of the keyword engine (the province file's blocks) have their
// detail entries too: the record's whole name, beyond the 31 units the
// result carries, as the result list shows long names.
TEST_F(ShaTinModule, KeywordEngineResultsHaveTheirWholeNameInTheirDetails) {
  stop();
  TmqPoiSettings s;
  s.options = 0x238001u | kTmqPoiOptKeywordEngine | kTmqPoiOptDetailBuffer;
  s.options &= ~kTmqPoiOptIndexEngine;
  start(s, true, sha_->dir);
  const std::u16string museum = u"香港文化博物館 Hong Kong Heritage Museum";
  const std::vector<int32_t> provinces = sha_->provinces();
  ASSERT_FALSE(provinces.empty());
  const int32_t n = slot<KeywordFn>(api_, 14)(u"heritage museum", 2, nullptr, provinces.front() * 10000, nullptr, 0);
  ASSERT_GT(n, 0);
  bool found = false;
  for (int32_t i = 0; i < n; ++i) {
    TmqPoiResult r;
    ASSERT_EQ(slot<FetchFn>(api_, 40)(i, &r, nullptr), 0);
    EXPECT_EQ(reinterpret_cast<int32_t (*)(const TmqPoiResult*, int32_t)>(api_.slot[42])(nullptr, i), 1) << i;
    TmqPoiDetailEntry e;
    ASSERT_EQ(reinterpret_cast<int (*)(const TmqPoiResult*, int32_t, TmqPoiDetailEntry*, void*)>(api_.slot[43])(
                  nullptr, i, &e, nullptr),
              0);
    ASSERT_NE(e.name, nullptr);
    std::u16string name;
    for (int k = 0; k + 1 < e.name_length; k += 2) name.push_back(static_cast<char16_t>(e.name[k] | e.name[k + 1] << 8));
    EXPECT_EQ(name.substr(0, 31), std::u16string(r.name)) << i;
    if (name == museum) found = true;
  }
  EXPECT_TRUE(found);
}

// Without the letter and character index files the index engine scans the
// detail files: the same initials find the same names, and a text finds the
// names that hold it.
TEST(PlaceNaming, MergeNamesPutsTheShortNameInFrontOnce) {
  struct Case {
    const char16_t* full;
    const char16_t* short_name;
    int32_t size;
    std::u16string want;
  };
  const Case cases[] = {
      {u"G4", u"G4", 32, u"G4"},                     // equal names: once
      {u"京港澳高速", u"大埔", 32, u"京港澳高速"},   // a Chinese short name is left out
      {u"京港澳高速", u"G4", 32, u"G4京港澳高速"},   // a road number in front
      {u"4环路", u"G4", 32, u"G4环路"},              // its repeat of the full name is not doubled
      {u"Tolo Highway", u"9", 32, u"Tolo Highway"},  // a digit is not a Latin letter
      {u"京港澳高速", u"G4", 4, u"G4京"},            // cut to the size with its terminator
      {u"京港澳高速", nullptr, 32, u"京港澳高速"},
      {u"京港澳高速", u"G4", 1, u""},
  };
  for (const Case& c : cases) {
    char16_t out[32] = u"zz";
    EXPECT_EQ(tmq_poi_MergeNames(out, c.size, c.full, c.short_name), out);
    EXPECT_EQ(std::u16string(out), c.want) << c.size;
  }
}

// Place names at Sha Tin's POIs and roads, through the module's slots 4 to 6.
using PlaceNameFn = int32_t (*)(const TmqMapPoint*, int32_t, char16_t*, int32_t);
using PlaceNameCbFn = int32_t (*)(const TmqMapPoint*, int32_t, void (*)(int32_t, intptr_t, const char16_t*, int32_t),
                                  intptr_t);
struct NameCall {
  int calls = 0;
  int32_t value = 0, code = 0;
  std::u16string name;
};
void record_name(int32_t value, intptr_t user, const char16_t* name, int32_t code) {
  NameCall* c = reinterpret_cast<NameCall*>(user);
  ++c->calls;
  c->value = value;
  c->code = code;
  c->name = name != nullptr ? name : u"";
}
int32_t radii(int32_t poi, int32_t road) {
  return static_cast<int32_t>((static_cast<uint32_t>(road) << 16) | (poi & 0xFFFF));
}

TEST_F(ShaTinModule, PlaceNamesComeFromTheNearestPoiOrRoad) {
  // A named POI alone at its place, with a named road nearest to it.
  const mapc::Poi* alone = nullptr;
  TmqNearRoad road{};
  for (const mapc::Poi& p : sha_->model.pois) {
    if (p.name.empty() || p.name.size() > 31) continue;
    const int32_t px = static_cast<int32_t>(p.pos.x), py = static_cast<int32_t>(p.pos.y);
    bool crowded = false;
    for (const mapc::Poi& q : sha_->model.pois)
      crowded = crowded || (&q != &p && tmq_geo_MapDistance(px, py, static_cast<int32_t>(q.pos.x),
                                                            static_cast<int32_t>(q.pos.y)) < 60);
    int32_t count = 1;
    if (!crowded && tmq_dal_find_nearest_road(px, py, 300, &count, &road) == 0 && road.name[0] != 0) {
      alone = &p;
      break;
    }
  }
  ASSERT_NE(alone, nullptr);
  const TmqMapPoint at{static_cast<int32_t>(alone->pos.x), static_cast<int32_t>(alone->pos.y)};
  char16_t merged[32];
  tmq_poi_MergeNames(merged, 32, road.name, road.road_number);

  TmqPoiModuleState* st = tmq_poi_GetState();
  std::copy_n(u"地图上的点", 6, st->default_place);
  const TmqMapPoint far{at.x + 50000000, at.y};  // far out at sea, outside the extract
  struct Case {
    const char* what;
    TmqMapPoint point;
    int32_t radii;
    int32_t size;
    std::u16string want;  // empty: any road name
    bool found;
  };
  const Case cases[] = {
      {"a POI at the point", at, radii(100, 300), 32, alone->name, true},
      {"no POI radius: the nearest road", at, radii(-1, 300), 32, std::u16string(merged), true},
      {"nothing near: the default text", far, radii(50, 50), 32, u"地图上的点", false},
      {"the default text cut to the size", far, radii(50, 50), 3, u"地图", false},
  };
  for (const Case& c : cases) {
    char16_t text[32] = u"old";
    const int32_t r = slot<PlaceNameFn>(api_, 4)(&c.point, c.radii, text, c.size);
    EXPECT_EQ(std::u16string(text), c.want) << c.what;
    if (c.found) {
      EXPECT_GE(r, 0) << c.what;
    } else {
      EXPECT_EQ(r, -2) << c.what;
    }
  }
  // Without a POI the road's own distance is the result.
  char16_t text[32];
  EXPECT_EQ(tmq_poi_DescribePosition(&at, radii(-1, 300), text, 32, 0), road.distance);
  // Missing arguments.
  EXPECT_EQ(tmq_poi_DescribePosition(nullptr, 300, text, 32, 0), -1);
  EXPECT_EQ(tmq_poi_DescribePosition(&at, 300, nullptr, 32, 0), -1);
  EXPECT_EQ(tmq_poi_DescribePosition(&at, 300, text, 0, 0), -1);
  int32_t d = 0;
  EXPECT_EQ(tmq_poi_NearestRoadName(&at, 300, text, 32, &d, 0), road.distance);
  EXPECT_EQ(d, road.distance);
  EXPECT_EQ(std::u16string(text), std::u16string(merged));
  EXPECT_EQ(tmq_poi_NearestRoadName(&far, 50, text, 32, &d, 0), -1);
  EXPECT_EQ(d, INT32_MAX);
  EXPECT_EQ(tmq_poi_NearestPoiWithin(&far, 50, text, 32, &d), -1);
  EXPECT_EQ(d, INT32_MAX);
  EXPECT_GE(tmq_poi_NearestPoiWithin(&at, 100, text, 32, &d), 0);
  EXPECT_LE(d, 5) << "the POI at the point, within rounding";
  EXPECT_EQ(std::u16string(text), alone->name);

  // Slots 5 and 6 hand the name to the callback at once; nothing found runs
  // no callback.
  NameCall place, nearest, none;
  EXPECT_GE(slot<PlaceNameCbFn>(api_, 5)(&at, radii(100, 300), record_name, reinterpret_cast<intptr_t>(&place)), 0);
  EXPECT_EQ(place.calls, 1);
  EXPECT_EQ(place.name, alone->name);
  EXPECT_EQ(place.code, -1);
  EXPECT_EQ(slot<PlaceNameCbFn>(api_, 6)(&at, 300, record_name, reinterpret_cast<intptr_t>(&nearest)), road.distance);
  EXPECT_EQ(nearest.calls, 1);
  EXPECT_EQ(nearest.value, road.distance);
  EXPECT_EQ(nearest.name, std::u16string(merged));
  EXPECT_LT(slot<PlaceNameCbFn>(api_, 6)(&far, 50, record_name, reinterpret_cast<intptr_t>(&none)), 0);
  EXPECT_LT(slot<PlaceNameCbFn>(api_, 5)(&far, radii(50, 50), record_name, reinterpret_cast<intptr_t>(&none)), 0);
  EXPECT_EQ(none.calls, 0);
}

TEST_F(ShaTinModule, TheExtraPoiSetOpensOnceAndClosesOnce) {
  TmqPoiModuleState* st = tmq_poi_GetState();
  const std::string empty = sha_->dir + "/no_extra";
  std::filesystem::create_directories(empty);
  // Missing files leave the module without an extra set.
  EXPECT_EQ(tmq_poi_OpenExtraPoi(empty.c_str(), st, 0), kTmqPoiExtraTableMissing);
  EXPECT_EQ(tmq_poi_OpenExtraPoi(empty.c_str(), st, 1), kTmqPoiExtraIndexMissing);
  EXPECT_EQ(st->extra_work, nullptr);
  EXPECT_EQ(st->extra_index_state, kTmqExtraIndexNone);
  // The compiled set has both forms: the index form is only marked, no
  // table work area is taken.
  EXPECT_EQ(tmq_poi_OpenExtraPoi(sha_->dir.c_str(), st, 1), 0);
  EXPECT_EQ(st->extra_index_state, kTmqExtraIndexToOpen);
  EXPECT_EQ(st->extra_work, nullptr);
  st->extra_index_state = kTmqExtraIndexNone;
  // The table form marks the index too and opens the table; a second
  // opening does nothing.
  ASSERT_EQ(tmq_poi_OpenExtraPoi(sha_->dir.c_str(), st, 0), 0);
  EXPECT_EQ(st->extra_index_state, kTmqExtraIndexToOpen);
  ASSERT_NE(st->extra_work, nullptr);
  void* area = st->extra_work;
  EXPECT_NE(static_cast<TmqExtraPoiSearch*>(area)->main, nullptr) << "the table opened";
  EXPECT_EQ(st->extra_pairs, static_cast<uint8_t*>(area) + st->extra_work_size);
  EXPECT_EQ(st->extra_index_map, st->extra_pairs + 8 * st->settings.list_capacity);
  EXPECT_EQ(tmq_poi_OpenExtraPoi(sha_->dir.c_str(), st, 0), 0);
  EXPECT_EQ(st->extra_work, area);
  // It outlives the module's release; destruction closes it while the core lives.
  tmq_poi_Release();
  EXPECT_EQ(st->extra_work, area);
  tmq_poi_CloseExtraPoi(st);
  EXPECT_EQ(st->extra_work, nullptr);
  EXPECT_EQ(st->extra_index_state, kTmqExtraIndexNone);
  tmq_poi_CloseExtraPoi(st);  // closing twice frees nothing
  EXPECT_EQ(st->extra_work, nullptr);
  std::filesystem::remove_all(empty);
}

// The extra POI index the compiler writes ("extrapoi.qvd": the named parks,
// gardens and sports grounds) opens on first use and serves the nearby
// page's extra search around a point and along the route (the module's
// fixed descriptor of kind 23 with slots 72 and 73), the keyword search of
// list 1 and its own keyword slot (76, results through 77). Closing it
// (slot 75) lets the next use open it again; slot 74 reopens it by name.
TEST_F(ShaTinModule, TheExtraPoiIndexServesTheExtraAndKeywordSearches) {
  TmqPoiModuleState* st = tmq_poi_GetState();
  ASSERT_TRUE(std::filesystem::exists(sha_->file("extrapoi.qvd")));
  std::vector<const mapc::Poi*> named;
  for (const mapc::Poi& p : sha_->model.extra_pois)
    if (!p.name.empty()) named.push_back(&p);
  ASSERT_GE(named.size(), 3u) << "the extract's named parks";
  ASSERT_EQ(tmq_poi_OpenExtraPoi(sha_->dir.c_str(), st, 1), 0);
  ASSERT_EQ(st->extra_index_state, kTmqExtraIndexToOpen);
  EXPECT_EQ(tmq_poi_State()->extra, nullptr) << "only marked";

  const int32_t* desc = tmq_poi_ExtraSearchDescriptor(kTmqPoiExtraSearchKind);
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(tmq_poi_ExtraSearchDescriptor(kTmqPoiExtraSearchKind + 1), nullptr);
  const mapc::Poi* park = named.front();
  const TmqMapPoint at{park->pos.x, park->pos.y};
  auto near_names = [&](int32_t radius) {
    std::multiset<std::u16string> want;
    for (const mapc::Poi* p : named)
      if (tmq_geo_MapDistanceInt(at.x, at.y, p->pos.x, p->pos.y) <= radius) want.insert(p->name.substr(0, 31));
    return want;
  };
  auto read_list2 = [&](int32_t n) {
    std::vector<TmqPoiResult> out;
    for (int32_t i = 0; i < n; ++i) {
      TmqPoiResult r{};
      TmqPoiResultDetail d{};
      EXPECT_EQ(slot<FetchListFn>(api_, 41)(i, 0, &r, &d), 0);
      out.push_back(r);
    }
    return out;
  };
  // Around the park: every extra place within the radius, nearest first.
  struct Case {
    int32_t radius;
  };
  for (const Case c : {Case{0}, Case{800}, Case{3000}}) {
    const std::multiset<std::u16string> want = near_names(c.radius);
    const int32_t n = slot<NearCodesFn>(api_, 72)(desc, kTmqPoiExtraDescriptorCodes, nullptr, 0, &at, c.radius);
    EXPECT_EQ(st->extra_index_state, kTmqExtraIndexOpen);
    ASSERT_EQ(n, static_cast<int32_t>(std::min<size_t>(want.size(), st->settings.list2_capacity))) << c.radius;
    std::multiset<std::u16string> got;
    int32_t last = -1;
    for (const TmqPoiResult& r : read_list2(n)) {
      got.insert(r.name);
      EXPECT_EQ(r.kind & 0xF, kTmqPoiSourceExtra);
      EXPECT_TRUE(r.class_code == 2201 || r.class_code == 2202) << r.class_code;
      const int32_t d = tmq_geo_MapDistanceInt(at.x, at.y, r.x, r.y);
      EXPECT_LE(d, c.radius);
      EXPECT_GE(d, last) << "nearest first";
      last = d;
    }
    if (want.size() <= static_cast<size_t>(st->settings.list2_capacity)) {
      EXPECT_EQ(got, want) << c.radius;
    }
  }
  // Another code list searches the map's POIs alone.
  const int32_t parks[2] = {2201, 2299};
  EXPECT_EQ(slot<NearCodesFn>(api_, 72)(parks, 2, nullptr, 0, &at, 3000), 0) << "the layer holds no parks";

  // Along a route that passes the park: it is found, ahead of the vehicle.
  static TmqMapPoint route_start;
  route_start = TmqMapPoint{at.x - 3000, at.y};
  TmqPoiRouteSource source{};
  source.shape_ahead = [](int32_t, int32_t, TmqMapPoint* points, int32_t capacity) -> int32_t {
    if (capacity < 2) return 0;
    points[0] = route_start;
    points[1] = TmqMapPoint{route_start.x + 6000, route_start.y};
    return 2;
  };
  tmq_poi_SetRouteSource(&source);
  using RouteCodesFn = int32_t (*)(const int32_t*, int32_t, const char16_t*, int, int32_t, int32_t);
  const int32_t on_route = slot<RouteCodesFn>(api_, 73)(desc, kTmqPoiExtraDescriptorCodes, nullptr, 0, 80, 10099);
  tmq_poi_SetRouteSource(nullptr);
  ASSERT_GE(on_route, 1);
  const std::vector<TmqPoiResult> ahead = read_list2(on_route);
  EXPECT_TRUE(std::any_of(ahead.begin(), ahead.end(), [&](const TmqPoiResult& r) {
    return r.x == at.x && r.y == at.y && r.name == park->name.substr(0, 31);
  })) << "the park beside the route";

  // Keyword searches take in the extra index: the park's name finds it.
  const std::u16string key = park->name.substr(0, 4);
  const int32_t k = slot<KeywordFn>(api_, 14)(key.c_str(), 2, &at, -1, nullptr, 0);
  ASSERT_GE(k, 1);
  const std::vector<TmqPoiResult> keyword = fetch_all(k);
  EXPECT_TRUE(std::any_of(keyword.begin(), keyword.end(), [&](const TmqPoiResult& r) {
    return (r.kind & 0xF) == kTmqPoiSourceExtra && r.x == at.x && r.y == at.y;
  })) << "the park among the keyword results";
  using ExtraKeywordFn = int32_t (*)(const void*, int, int32_t, const int32_t*, int32_t, const int32_t*);
  using ExtraResultFn = int (*)(int32_t, TmqPoiResult*);
  const int32_t e = slot<ExtraKeywordFn>(api_, 76)(key.c_str(), 0, 0, nullptr, 0, nullptr);
  ASSERT_GE(e, 1);
  bool found = false;
  for (int32_t i = 0; i < e; ++i) {
    TmqPoiResult r{};
    ASSERT_EQ(slot<ExtraResultFn>(api_, 77)(i, &r), 0);
    EXPECT_NE(std::u16string(r.name).find(key.substr(0, 1)), std::u16string::npos);
    found |= r.x == at.x && r.y == at.y;
  }
  EXPECT_TRUE(found);
  TmqPoiResult none{};
  EXPECT_EQ(slot<ExtraResultFn>(api_, 77)(e, &none), kTmqPoiBadArgument);

  // Closed, it opens again at the next use; reopened by name it is the same.
  using CloseFn = void (*)();
  slot<CloseFn>(api_, 75)();
  EXPECT_EQ(tmq_poi_State()->extra, nullptr);
  EXPECT_EQ(st->extra_index_state, kTmqExtraIndexToOpen);
  EXPECT_EQ(slot<ExtraResultFn>(api_, 77)(0, &none), kTmqPoiNoData);
  EXPECT_GE(slot<NearCodesFn>(api_, 72)(desc, kTmqPoiExtraDescriptorCodes, nullptr, 0, &at, 800), 1);
  using ReopenFn = int (*)(const char*);
  EXPECT_EQ(slot<ReopenFn>(api_, 74)("no_such_extra.qvd"), kTmqPoiNoData);
  EXPECT_EQ(tmq_poi_State()->extra, nullptr);
  EXPECT_EQ(slot<ReopenFn>(api_, 74)("extrapoi.qvd"), 0);
  EXPECT_NE(tmq_poi_State()->extra, nullptr);
  // The core's second module reset gives the data engine's heap back: the
  // extra index closes with the other search data and opens at its next use.
  TmqModuleHooks hooks{};
  tmq_poi_FillCoreHooks(&hooks);
  ASSERT_NE(hooks.poiReset, nullptr);
  EXPECT_EQ(slot<NearCodesFn>(api_, 72)(desc, kTmqPoiExtraDescriptorCodes, nullptr, 0, &at, 800), static_cast<int32_t>(near_names(800).size()));
  hooks.poiReset(1);
  EXPECT_NE(tmq_poi_State()->extra, nullptr) << "the first reset keeps it";
  hooks.poiReset(2);
  EXPECT_EQ(tmq_poi_State()->extra, nullptr);
  EXPECT_EQ(st->extra_index_state, kTmqExtraIndexToOpen);
  EXPECT_EQ(slot<NearCodesFn>(api_, 72)(desc, kTmqPoiExtraDescriptorCodes, nullptr, 0, &at, 800), static_cast<int32_t>(near_names(800).size()));
  tmq_poi_CloseExtraPoi(st);
  EXPECT_EQ(tmq_poi_State()->extra, nullptr);
  EXPECT_EQ(st->extra_index_state, kTmqExtraIndexNone);
}

// The extra POI set (the extract's named parks, gardens and sports grounds,
// which the POI files do not hold) joins the keyword results: each of its
// places that holds the keyword is found beside the POI files' results,
// once, with its position and class; a list the extra results fill asks the
// POI files for nothing.
TEST_F(ShaTinModule, KeywordSearchesTakeInTheExtraPoiSet) {
  // The CJK character most of the extra places' names hold.
  std::map<char16_t, int> counts;
  for (const mapc::Poi& p : sha_->model.extra_pois)
    for (char16_t c : std::set<char16_t>(p.name.begin(), p.name.end()))
      if (poi_test::cjk(c) && tmq_port_WcsToGbkCode(c) != 0) ++counts[c];
  ASSERT_FALSE(counts.empty()) << "the extract has no named parks";
  const auto common =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  ASSERT_GE(common->second, 2);
  const char16_t key[2] = {common->first, 0};
  std::multimap<std::u16string, const mapc::Poi*> extra;
  for (const mapc::Poi& p : sha_->model.extra_pois)
    if (p.name.find(common->first) != std::u16string::npos) {
      std::vector<char> g(p.name.size() * 2 + 1);
      tmq_port_WcsToGbk(p.name.c_str(), g.data(), static_cast<int32_t>(g.size()));
      char16_t w[32] = {};
      tmq_port_GbkToWcs(g.data(), w, 32);
      extra.emplace(std::u16string(w).substr(0, 31), &p);
    }
  const TmqMapPoint at{extra.begin()->second->pos.x, extra.begin()->second->pos.y};
  auto search = [&] {
    const int32_t n = slot<KeywordFn>(api_, 14)(key, 2, &at, -1, nullptr, 0);
    EXPECT_GE(n, 0);
    return fetch_all(n);
  };
  const std::vector<TmqPoiResult> plain = search();
  for (const TmqPoiResult& r : plain) EXPECT_NE(r.kind & 0xF, kTmqPoiSourceExtra);
  TmqPoiModuleState* st = tmq_poi_GetState();
  ASSERT_EQ(tmq_poi_OpenExtraPoi(sha_->dir.c_str(), st, 0), 0);
  const std::vector<TmqPoiResult> merged = search();
  std::multiset<std::u16string> main_names, extra_names;
  for (const TmqPoiResult& r : plain) main_names.insert(r.name);
  std::multiset<std::u16string> merged_main;
  for (const TmqPoiResult& r : merged) {
    if ((r.kind & 0xF) != kTmqPoiSourceExtra) {
      merged_main.insert(r.name);
      continue;
    }
    extra_names.insert(r.name);
    EXPECT_TRUE(r.class_code == 2201 || r.class_code == 2202) << r.class_code;
    const auto [from, to] = extra.equal_range(r.name);
    if (from == to) continue;  // a name that holds the keyword's character less plainly
    EXPECT_TRUE(std::any_of(from, to, [&](const auto& e) {
      return e.second->pos.x == r.x && e.second->pos.y == r.y && e.second->poi_class == int(r.class_code);
    })) << "extra place at its position, with its class";
  }
  EXPECT_EQ(merged_main, main_names) << "the POI files' results stay";
  for (const auto& [name, poi] : extra) EXPECT_EQ(extra_names.count(name), extra.count(name)) << "found once";
  tmq_poi_CloseExtraPoi(st);

  // A list of two, filled by the extra set: only extra places.
  stop();
  TmqPoiSettings small;
  small.options = (0x238001u | kTmqPoiOptIndexEngine) & ~kTmqPoiOptKeywordEngine;
  small.list_capacity = 2;
  small.crossing_capacity = 1;
  start(small, true, sha_->dir);
  ASSERT_EQ(tmq_poi_OpenExtraPoi(sha_->dir.c_str(), st, 0), 0);
  const std::vector<TmqPoiResult> full = search();
  ASSERT_EQ(full.size(), 2u);
  for (const TmqPoiResult& r : full) EXPECT_EQ(r.kind & 0xF, kTmqPoiSourceExtra) << "main engines not asked";
  tmq_poi_CloseExtraPoi(st);
}

TEST_F(ShaTinModule, WithoutIndexFilesTheDetailFilesAreScanned) {
  const std::string idx1 = sha_->file("NAVIIDX1.QVD"), idx2 = sha_->file("NAVIIDX2.QVD");
  struct Restore {
    std::string a, b;
    ~Restore() {
      std::filesystem::rename(a + ".bak", a);
      std::filesystem::rename(b + ".bak", b);
    }
  } restore{idx1, idx2};
  std::filesystem::rename(idx1, idx1 + ".bak");
  std::filesystem::rename(idx2, idx2 + ".bak");
  stop();
  TmqPoiSettings settings;
  settings.options = (0x238001u | kTmqPoiOptIndexEngine) & ~kTmqPoiOptKeywordEngine;
  start(settings, true, sha_->dir);
  // The letter area as the scan reads it: a letter for every unit of the
  // name, the initial of a Chinese character, an ASCII letter itself, a
  // space for anything else. Names with other letters are not judged.
  auto letter_area = [](const std::u16string& name, std::string* out) {
    out->clear();
    for (char16_t c : name) {
      if (poi_test::cjk(c)) {
        auto it = poi_test::initials().find(c);
        if (it == poi_test::initials().end() || it->second.empty()) return false;
        out->push_back(it->second[0]);
      } else if (poi_test::ascii_letter(c)) {
        out->push_back(static_cast<char>(c >= 'a' ? c - 32 : c));
      } else if (c >= 0x80) {
        return false;
      } else {
        out->push_back(' ');
      }
    }
    return true;
  };
  // Runs of initials and pieces of names taken from the Chinese names.
  std::set<std::string> runs;
  std::set<std::u16string> pieces;
  for (const mapc::Poi& poi : sha_->model.pois) {
    const std::u16string name = poi.name.substr(0, 63);
    std::string s;
    if (name.size() < 4 || !poi_test::cjk(name[0]) || !poi_test::cjk(name[1]) || !poi_test::cjk(name[2]) ||
        !letter_area(name, &s))
      continue;
    runs.insert(s.substr(0, 3));
    pieces.insert(name.substr(1, 2));
    if (runs.size() == 4) break;
  }
  ASSERT_GE(runs.size(), 2u);
  auto search = [&](const std::u16string& key, int matcher) {
    const int32_t n = slot<KeywordFn>(api_, 14)(key.c_str(), matcher, nullptr, -1, nullptr, 0);
    EXPECT_GE(n, 0);
    std::set<std::u16string> got;
    for (const TmqPoiResult& r : fetch_all(n)) got.insert(r.name);
    return got;
  };
  size_t judged = 0;
  for (const std::string& run : runs) {
    std::set<std::u16string> want, unjudged;
    for (const mapc::Poi& p : sha_->model.pois) {
      std::string s;
      if (p.name.empty()) continue;
      if (!letter_area(p.name.substr(0, 63), &s))
        unjudged.insert(p.name.substr(0, 31));
      else if (s.find(run) != std::string::npos)
        want.insert(p.name.substr(0, 31));
    }
    if (want.size() >= 150) continue;
    std::set<std::u16string> got;
    for (const std::u16string& n : search(std::u16string(run.begin(), run.end()), 1))
      if (!unjudged.count(n)) got.insert(n);
    EXPECT_EQ(got, want) << "initials " << run;
    judged += want.size();
  }
  EXPECT_GT(judged, 0u);
  for (const std::u16string& piece : pieces) {
    std::set<std::u16string> want;
    for (const mapc::Poi& p : sha_->model.pois)
      if (p.name.substr(0, 63).find(piece) != std::u16string::npos) want.insert(p.name.substr(0, 31));
    if (want.size() >= 150) continue;
    EXPECT_EQ(search(piece, 2), want);
  }
}

}  // namespace

namespace {

using DistrictSearchFn = int32_t (*)(const char16_t*, int, int32_t);
using FetchDistrictFn = int (*)(int32_t, TmqDistrictInfo*, int32_t*);
using ChildrenFn = int32_t (*)(int32_t, const char16_t*, int);

// District searches over the compiled district file: every district, each
// found again by its own name, and the children of a district are the ones
// whose parent it is.
TEST_F(PoiModule, DistrictSearchesFindTheDistrictsOfTheSet) {
  const int32_t n = slot<DistrictSearchFn>(api_, 26)(u"", 2, -1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(slot<CountFn>(api_, 36)(kTmqPoiModeDistrictAll), n);
  std::vector<TmqDistrictInfo> all(static_cast<size_t>(n));
  std::set<int32_t> codes;
  for (int32_t i = 0; i < n; ++i) {
    ASSERT_EQ(slot<FetchDistrictFn>(api_, 45)(i, &all[i], nullptr), 0) << i;
    EXPECT_TRUE(codes.insert(all[i].code).second) << "twice: " << all[i].code;
  }
  TmqDistrictInfo d;
  EXPECT_EQ(slot<FetchDistrictFn>(api_, 45)(n, &d, nullptr), kTmqPoiModBeyond);
  for (const TmqDistrictInfo& want : all) {
    if (want.text[0] == 0) continue;
    const int32_t k = slot<DistrictSearchFn>(api_, 25)(want.text, 2, -1);
    bool found = false;
    for (int32_t i = 0; i < k; ++i) {
      ASSERT_EQ(slot<FetchDistrictFn>(api_, 45)(i, &d, nullptr), 0);
      found = found || d.code == want.code;
    }
    EXPECT_TRUE(found) << "district " << want.code;
  }
  for (const TmqDistrictInfo& parent : all) {
    if (parent.child_count <= 0) continue;
    const int32_t k = slot<ChildrenFn>(api_, 33)(parent.code, u"", 2);
    EXPECT_EQ(k, parent.child_count) << parent.code;
    std::set<int32_t> children;
    for (int32_t i = 0; i < k; ++i) {
      ASSERT_EQ(tmq_poi_FetchListDistrict(0, 0, i, &d), 0);
      EXPECT_EQ(d.parent, parent.code);
      children.insert(d.code);
    }
    // The expansion of a district holds the districts below it.
    std::vector<int32_t> expanded(400);
    const int32_t e = tmq_poi_ExpandDistrict(parent.code, expanded.data(), 400);
    const std::set<int32_t> got(expanded.begin(), expanded.begin() + e);
    for (int32_t c : children) EXPECT_TRUE(got.count(c)) << c << " below " << parent.code;
  }
  // The name order and its letter index.
  ASSERT_EQ(slot<IntFn>(api_, 7)(2), 0);
  ASSERT_EQ(slot<DistrictSearchFn>(api_, 26)(u"", 2, -1), n);
  for (int32_t i = 1; i < n; ++i) {
    TmqDistrictInfo a, b;
    ASSERT_EQ(slot<FetchDistrictFn>(api_, 45)(i - 1, &a, nullptr), 0);
    ASSERT_EQ(slot<FetchDistrictFn>(api_, 45)(i, &b, nullptr), 0);
    EXPECT_LE(tmq_util_WcsCmpPinyinInitial(a.text, b.text), 0) << i;
  }
  int32_t letters = 0;
  for (char c = 'A'; c <= 'Z'; ++c) {
    const int32_t count = tmq_poi_GetLetterCount(0, c);
    ASSERT_GE(count, 0);
    letters += count;
    if (count > 0) {
      EXPECT_GE(tmq_poi_GetLetterFirst(0, c), 0);
    }
  }
  // Letters come from the pinyin table; names without initials count nowhere.
  EXPECT_LE(letters, n);
}

}  // namespace

// The module as the system starts it (the keyword engine over the province
// file) on compiled Sha Tin: a name is found when typed in another case or
// form than the data holds it.
class ShaTinTyped : public ShaTinModule {
 protected:
  void SetUp() override {
    NAVI_REQUIRE_SHARED_DATA(kShaTin);
    if (poi_test::initials().empty()) GTEST_SKIP() << "no Unihan readings at " << mapc::kDefaultReadings;
    ASSERT_TRUE(sha_->ok);
    TmqPoiSettings s;
    s.options = 0x238001u;  // the defaults: the keyword engine
    start(s, true, sha_->dir);
  }
};

TEST_F(ShaTinTyped, KeywordSearchFindsTheNameTypedInAnotherCaseOrForm) {
  const std::u16string museum = u"香港文化博物館 Hong Kong Heritage Museum";
  const std::u16string station = u"沙田 Sha Tin";
  struct Case {
    const char16_t* typed;
    int matcher;  // 2 text; 0 as the search pages ask: letters alone go as 8-bit text
    std::u16string holder;
  };
  const Case cases[] = {
      {u"hong kong heritage museum", 2, museum},  // lower case
      {u"HERITAGE MUSEUM", 2, museum},            // upper case
      {u"博物馆", 2, museum},                     // simplified for the traditional 博物館
      {u"ｈｅｒｉｔａｇｅ", 2, museum},           // full-width letters, as a Chinese keyboard gives them
      {u"sha tin", 2, station},
      {u"heritage", 0, museum},  // letters alone: matched against the 8-bit names
      {u"博物馆", 0, museum},
  };
  for (const Case& c : cases) {
    const int32_t n = slot<KeywordFn>(api_, 14)(c.typed, c.matcher, nullptr, 850000, nullptr, 0);
    const auto got = names(fetch_all(n));
    // Result names keep 31 units.
    EXPECT_EQ(got.count(c.holder.substr(0, 31)), 1u) << std::u16string(c.typed).size() << " units typed";
    const auto want = sha_->names_holding(85, c.typed);
    if (want.size() <= 200) {
      EXPECT_EQ(got, want);
    }
    // The text marker finds the typed text in the (cut) name under the same fold.
    if (c.matcher == 0 && n > 0 && (fetch_all(1)[0].flag & kTmqPoiMarkPinyin) != 0) continue;
    for (const TmqPoiResult& r : fetch_all(n))
      EXPECT_EQ((r.flag & kTmqPoiMarkSubstring) != 0, tmq_util_FoldFind(r.name, c.typed) != nullptr) << n;
  }
}

// The core's module reset: the first (every map update) leaves the search and
// its open data alone; the second (a plan, a drive or the route's maneuver
// list needs the heap) closes the search data, keeps the results to read and
// the next search opens the data again.
TEST_F(ShaTinTyped, TheSecondModuleResetClosesTheSearchDataTheFirstKeepsIt) {
  TmqModuleHooks hooks{};
  tmq_poi_FillCoreHooks(&hooks);
  ASSERT_NE(hooks.poiReset, nullptr);
  const int32_t n = slot<KeywordFn>(api_, 14)(u"heritage", 2, nullptr, 850000, nullptr, 0);
  ASSERT_GT(n, 0);
  ASSERT_EQ(tmq_poi_State()->open_kind, 1) << "the district's POI data is open";
  hooks.poiReset(1);
  EXPECT_EQ(tmq_poi_State()->open_kind, 1);
  EXPECT_EQ(tmq_poi_CurrentMode(tmq_poi_GetState()), kTmqPoiModeKeyword);
  hooks.poiReset(2);
  EXPECT_EQ(tmq_poi_State()->open_kind, 0);
  EXPECT_EQ(tmq_poi_State()->district, nullptr);
  EXPECT_EQ(tmq_poi_CurrentMode(tmq_poi_GetState()), 0);
  EXPECT_EQ(tmq_poi_GetResultCount(1), n) << "the results stay to read";
  EXPECT_EQ(slot<KeywordFn>(api_, 14)(u"heritage", 2, nullptr, 850000, nullptr, 0), n);
  EXPECT_EQ(tmq_poi_State()->open_kind, 1);
}

// Route planning names a plan point given without a name after the place
// there once the module has started; the core's merge puts the short name
// (a road number) in front of the full one.
TEST_F(ShaTinTyped, PlanPointsAreNamedAndTheCoreMergesRoadNumbersInFront) {
  TmqCreateParams p;
  tmq_hc_InitCreateParams(&p);
  auto rp = std::make_unique<TmqHcRpState>();
  ASSERT_EQ(tmq_hc_rp_InitState(rp.get(), &p), 0);
  tmq_hc_rp_SetState(rp.get());
  TmqModuleHooks hooks{};
  tmq_poi_FillCoreHooks(&hooks);
  auto engine = std::make_unique<TmqEngine>();
  std::snprintf(engine->dataRoot, sizeof engine->dataRoot, "%s", sha_->dir.c_str());
  TmqEngine* before = ctx_->core->engine;
  ctx_->core->engine = engine.get();
  ASSERT_EQ(hooks.poiStart(ctx_), 0);
  const mapc::Poi* named = nullptr;
  for (const mapc::Poi& poi : sha_->model.pois)
    if (poi.name.size() > 3 && poi.name.size() < 19) named = &poi;
  ASSERT_NE(named, nullptr);
  const TmqMapPoint at{static_cast<int32_t>(named->pos.x), static_cast<int32_t>(named->pos.y)};
  char16_t want[kPlanPointNameChars] = {};
  ASSERT_GE(tmq_poi_DescribePosition(&at, 500, want, kPlanPointNameChars, 0), 0);
  ASSERT_NE(want[0], 0);
  ASSERT_EQ(tmq_hc_rp_SetDestination(&at, nullptr), 0);
  EXPECT_EQ(std::u16string(rp->destination.name), std::u16string(want));
  ASSERT_EQ(tmq_hc_rp_SetStart(&at, u""), 0);
  EXPECT_EQ(std::u16string(rp->start.name), std::u16string(want));
  tmq_hc_rp_SetDescriber(nullptr);
  ctx_->core->engine = before;
  tmq_hc_rp_SetState(nullptr);

  // (output, size, full name, short name), as the core's join and route
  // following hand them over.
  struct Case {
    const char16_t* full;
    const char16_t* short_name;
    const char16_t* want;
  };
  const Case cases[] = {
      {u"沙田路", u"G4", u"G4沙田路"},
      {u"4 Ring Road", u"G4", u"G4 Ring Road"},
      {u"Tolo Highway", u"沙田", u"Tolo Highway"},
      {u"Tolo Highway", u"Tolo Highway", u"Tolo Highway"},
  };
  for (const Case& c : cases) {
    char16_t out[32] = u"old";
    hooks.poiMergeNames(out, 32, c.full, c.short_name);
    EXPECT_EQ(std::u16string(out), std::u16string(c.want));
  }
}

TEST_F(ShaTinModule, ACategorySearchListsNamedPoisOnceEach) {
  // Around each post office and each car park the map holds without a name:
  // the class's named POIs there are listed once each, the unnamed ones not.
  struct Case {
    int32_t cls;
    bool unnamed;
  } cases[] = {{1902, false}, {1302, true}};
  for (const Case& c : cases) {
    int searched = 0;
    for (const mapc::Poi& o : sha_->model.pois) {
      if (o.poi_class != c.cls || o.name.empty() != c.unnamed || searched == 3) continue;
      ++searched;
      const TmqMapPoint at{o.pos.x, o.pos.y};
      constexpr int32_t kRadius = 1500;
      size_t named = 0, unnamed = 0;
      for (const mapc::Poi& p : sha_->model.pois)
        if (p.poi_class == c.cls && tmq_geo_MapDistance(at.x, at.y, p.pos.x, p.pos.y) < kRadius * 0.95)
          ++(p.name.empty() ? unnamed : named);
      if (c.unnamed) {
        ASSERT_GT(unnamed, 0u);
      }
      const int32_t n = slot<NearCodesFn>(api_, 72)(&c.cls, 1, u"", 2, &at, kRadius);
      EXPECT_GE(static_cast<size_t>(n), named) << c.cls;
      std::set<std::pair<int32_t, int32_t>> points;
      for (int32_t i = 0; i < n; ++i) {
        TmqPoiResult r;
        TmqPoiResultDetail d;
        ASSERT_EQ(slot<FetchListFn>(api_, 41)(i, 0, &r, &d), 0);
        EXPECT_TRUE(points.insert({r.x, r.y}).second) << c.cls << " listed twice at " << r.x << "," << r.y;
        EXPECT_NE(r.name[0], 0) << c.cls << ": an unnamed POI listed";
      }
    }
    EXPECT_GT(searched, 0) << c.cls;
  }
}

TEST_F(ShaTinModule, AnIndexSearchListsEachRecordOnceAndOnlyOfTheClassesAsked) {
  size_t offices = 0;
  for (const mapc::Poi& p : sha_->model.pois) offices += p.poi_class == 1902 && !p.name.empty() ? 1 : 0;
  ASSERT_GT(offices, 0u);
  const int32_t cls = 1902;
  // No text (a class listed by a category page) and initials, as the search
  // pages ask (matcher 0), with and without the class.
  for (const char16_t* text : {u"", u"STZ"}) {
    for (int with_class = 0; with_class < 2; ++with_class) {
      const int32_t n = slot<KeywordFn>(api_, 14)(text, 0, nullptr, 850000, with_class ? &cls : nullptr, with_class);
      std::set<std::pair<int32_t, int32_t>> points;
      for (int32_t i = 0; i < n; ++i) {
        TmqPoiResult r;
        ASSERT_EQ(slot<FetchFn>(api_, 40)(i, &r, nullptr), 0);
        EXPECT_TRUE(points.insert({r.x, r.y}).second) << "listed twice: " << i;
        if (with_class) {
          EXPECT_EQ(r.class_code, 1902u);
        }
      }
      if (with_class && text[0] == 0) {
        EXPECT_EQ(static_cast<size_t>(n), offices);
      }
      if (!with_class) {
        EXPECT_GT(n, 0);
      }
    }
  }
}

// A category narrowed by a keyword of one character (the category keyword
// page searches each recognised character at once): the POIs of the class
// whose names hold it, each once, with the keyword engine alone (in the
// vehicle's city: it searches a district's province file) and with the index
// engine beside it (also over all districts). The index engine's character
// search of one or two characters once ignored the classes, and a POI both
// engines found was listed twice.
TEST_F(ShaTinModule, OneCharacterNarrowsACategoryToTheNamesThatHoldIt) {
  constexpr int32_t kPostOffice = 1902, kHongKong = 852000;
  const char16_t key[2] = {u'\u7530', 0};  // 田
  std::multiset<std::u16string> want;
  for (const mapc::Poi& p : sha_->model.pois)
    if (p.poi_class == kPostOffice && p.name.find(key[0]) != std::u16string::npos) want.insert(p.name.substr(0, 31));
  ASSERT_FALSE(want.empty()) << "a post office named after Sha Tin";
  for (const uint32_t options : {0x238001u, 0x238001u | kTmqPoiOptIndexEngine}) {
    stop();
    TmqPoiSettings s;
    s.options = options;
    start(s, true, sha_->dir);
    for (const int32_t district : {kHongKong, -1}) {
      if (district < 0 && (options & kTmqPoiOptIndexEngine) == 0) continue;
      const TmqMapPoint at{0, 0};
      const int32_t n = slot<KeywordFn>(api_, 14)(key, 0, &at, district, &kPostOffice, 1);
      std::multiset<std::u16string> got;
      for (const TmqPoiResult& r : fetch_all(n)) got.insert(r.name);
      EXPECT_EQ(got, want) << std::hex << options << std::dec << " district " << district;
    }
  }
}
