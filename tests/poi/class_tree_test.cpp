// The POI module's class tree (a list handed in by the host) through its
// interface table: the level filter and its view (slots 34 and 44), the
// record of a class code (slot 46), the search of the types below a class
// whose POIs lie around a point or along the route (slots 19 and 21), the
// display order with its use counts (slots 2, 3 and 20) and the records
// handed out of the list, on the compiled synthetic town and on a compiled
// OSM extract.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/core_block.h"
#include "core/engine_creation.h"
#include "mapc/dataset_writer.h"
#include "mapc/synth_town.h"
#include "poi/module/poi_module.h"
#include "poi/poi_test_util.h"
#include "util/geodesy.h"

namespace {

using FilterFn = int32_t (*)(int32_t, const char16_t*, int);
using FetchListFn = int (*)(int32_t, int32_t, int32_t, TmqDistrictInfo*);
using ListInfoFn = int (*)(int32_t, int32_t, TmqDistrictInfo*);
using TypesNearFn = int32_t (*)(const char16_t*, int, const TmqMapPoint*, int32_t, int32_t, int32_t);
using TypesRouteFn = int32_t (*)(const char16_t*, int, int32_t, int32_t, int32_t, int32_t);
using OrderFn = int (*)(TmqPoiDistrictOrder*);
using SetOrderFn = int (*)(const TmqPoiDistrictOrder*);
using CategoryFn = int32_t (*)(const TmqPoiCategoryKey*, const char16_t*, int, const TmqMapPoint*, int32_t);
using ChildrenFn = int32_t (*)(int32_t, const char16_t*, int);
using FetchDistrictFn = int (*)(int32_t, TmqDistrictInfo*, int32_t*);

template <typename F>
F slot(const TmqHcPoiApi& t, int i) {
  return reinterpret_cast<F>(t.slot[i]);
}

TmqDistrictInfo Entry(int32_t code, const char16_t* name, int16_t level, int32_t parent, uint32_t flags = 0) {
  TmqDistrictInfo d{};
  d.code = code;
  d.level = level;
  d.parent = parent;
  int n = 0;
  for (; name[n] != 0; ++n) d.text[n] = name[n];
  d.name_size = static_cast<int16_t>((n + 1) * 2);
  d.score = static_cast<int32_t>(flags);
  return d;
}
// A most-used entry at its slot of the most-used section.
uint32_t MostUsed(uint32_t slot) { return kTmqPoiEntryMostUsed | (slot * 2) << kTmqPoiEntrySlotShift; }

// The town's class tree: two classes with their types, the gas station listed
// a second time under the restaurants, a class without types, one type with
// no POI in the town.
std::vector<TmqDistrictInfo> TownTree(bool marked) {
  return {Entry(1301, u"加油站", 2, 13, marked ? MostUsed(1) : 0),
          Entry(1302, u"停车场", 2, 13),
          Entry(1303, u"汽车维修", 2, 13),
          Entry(1101, u"餐厅", 2, 11, marked ? MostUsed(0) : 0),
          Entry(13, u"汽车服务", 1, 0),
          Entry(11, u"餐饮", 1, 0),
          Entry(1301, u"加油站", 2, 11, marked ? MostUsed(2) : 0),
          Entry(19, u"空类", 1, 0)};
}

// A core with a host allocator, the data engine over a compiled set and the
// module started with a class tree.
class ClassTree : public ::testing::Test {
 protected:
  void Start(const std::string& dir, std::vector<TmqDistrictInfo> tree) {
    tmq_hc_ResetContextForTests();
    TmqHostServices hs{};
    hs.alloc = std::malloc;
    hs.free = std::free;
    ctx_ = tmq_hc_GetContext();
    ASSERT_EQ(tmq_hc_InitCore(ctx_, 0, &hs), 0);
    state_ = std::make_unique<TmqHcState>();
    ctx_->core->state = state_.get();
    engine_ = std::make_unique<poi_test::Engine>(dir);
    tree_ = std::move(tree);
    ASSERT_EQ(tmq_poi_AddDistrictList(tree_.data(), static_cast<int32_t>(tree_.size()), nullptr), 0);
    ASSERT_EQ(tmq_poi_Init(), 0);
    tmq_hc_poi_InstallApi(&api_, 1);
  }
  void TearDown() override {
    tmq_poi_SetRouteSource(nullptr);
    tmq_poi_Release();
    engine_.reset();
    if (ctx_ != nullptr && ctx_->core != nullptr) {
      ctx_->core->state = nullptr;
      tmq_hc_ReleaseCore(ctx_);
    }
    tmq_hc_ResetContextForTests();
  }
  // The module started again with another list (the data engine stays).
  void Restart(std::vector<TmqDistrictInfo> tree) {
    tmq_poi_Release();
    tree_ = std::move(tree);
    ASSERT_EQ(tmq_poi_AddDistrictList(tree_.data(), static_cast<int32_t>(tree_.size()), nullptr), 0);
    ASSERT_EQ(tmq_poi_Init(), 0);
    api_ = TmqHcPoiApi{};
    tmq_hc_poi_InstallApi(&api_, 1);
  }
  // The display order after the group entries: codes and use counts.
  std::vector<int32_t> OrderCodes(std::vector<int32_t>* uses = nullptr) {
    TmqPoiDistrictOrder order{};
    EXPECT_EQ(slot<OrderFn>(api_, 2)(&order), 0);
    EXPECT_EQ(order.bytes, static_cast<int32_t>(tree_.size() * sizeof(TmqPoiOrderPair)));
    std::vector<int32_t> codes;
    const auto* pairs = static_cast<const TmqPoiOrderPair*>(order.pointer);
    for (int32_t p = 0; pairs != nullptr && p < order.bytes / 4; ++p) {
      const TmqDistrictInfo& e = tree_[static_cast<size_t>(pairs[p].index)];
      if (static_cast<uint32_t>(e.score) & kTmqPoiEntryGroup) continue;
      codes.push_back(e.code);
      if (uses != nullptr) uses->push_back(pairs[p].uses);
    }
    return codes;
  }
  // The most-used section as the level-0 filter shows it.
  std::vector<int32_t> Section() { return Read(1, slot<FilterFn>(api_, 34)(0, nullptr, 0)); }
  // The codes of the entries a read reaches, index by index until it fails.
  std::vector<int32_t> Read(int32_t from_list, int32_t count) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < count; ++i) {
      TmqDistrictInfo d{};
      EXPECT_EQ(slot<FetchListFn>(api_, 44)(from_list, 0, i, &d), 0) << i;
      out.push_back(d.code);
    }
    TmqDistrictInfo d{};
    EXPECT_NE(slot<FetchListFn>(api_, 44)(from_list, 0, count, &d), 0) << "read past the count";
    return out;
  }
  TmqContext* ctx_ = nullptr;
  std::unique_ptr<TmqHcState> state_;
  std::unique_ptr<poi_test::Engine> engine_;
  std::vector<TmqDistrictInfo> tree_;
  TmqHcPoiApi api_{};
};

// The synthetic town compiled once for the suite.
struct Town {
  std::string dir;
  mapc::MapModel model;
  bool ok = false;
  Town() {
    dir = (std::filesystem::temp_directory_path() / ("class_tree_town_" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dir);
    model = mapc::make_synthetic_town(1);
    mapc::WriteOptions opt;
    opt.version = model.version;
    mapc::CompileStats stats;
    std::string err;
    ok = mapc::compile_model(model, dir, opt, stats, err);
    EXPECT_TRUE(ok) << err;
  }
  ~Town() { std::filesystem::remove_all(dir); }
  const mapc::Poi* first_of(int cls) const {
    for (const mapc::Poi& p : model.pois)
      if (p.poi_class == cls) return &p;
    return nullptr;
  }
};

class ClassTreeOnTown : public ClassTree {
 protected:
  static void SetUpTestSuite() { town_ = new Town(); }
  static void TearDownTestSuite() {
    delete town_;
    town_ = nullptr;
  }
  void StartTown(bool marked) {
    ASSERT_TRUE(town_->ok);
    Start(town_->dir, TownTree(marked));
  }
  static Town* town_;
};
Town* ClassTreeOnTown::town_ = nullptr;

TEST_F(ClassTreeOnTown, TheLevelFilterCountsAndReadsOneLevel) {
  StartTown(true);
  const FilterFn filter = slot<FilterFn>(api_, 34);
  struct Case {
    int32_t level;
    const char16_t* name;
    int32_t from_list;
    std::vector<int32_t> codes;
  };
  const Case cases[] = {
      // The top-level classes in list order; a name narrows them.
      {1, nullptr, 1, {13, 11, 19}},
      {1, u"餐", 1, {11}},
      // The most-used entries in their slots; the duplicate's slot drops out.
      {0, nullptr, 1, {1101, 1301}},
      {0, u"加油", 1, {1301}},
      // Deeper levels become the district results, duplicates left out.
      {2, nullptr, 0, {1301, 1302, 1303, 1101}},
      {2, u"车", 0, {1302, 1303}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level);
    const int32_t n = filter(c.level, c.name, c.name != nullptr ? 2 : 0);
    ASSERT_EQ(n, static_cast<int32_t>(c.codes.size()));
    EXPECT_EQ(Read(c.from_list, n), c.codes);
  }
  // The classes' child counts come from their listed types.
  ASSERT_EQ(filter(1, nullptr, 0), 3);
  std::map<int32_t, int16_t> children;
  for (int32_t i = 0; i < 3; ++i) {
    TmqDistrictInfo d{};
    ASSERT_EQ(slot<FetchListFn>(api_, 44)(1, 0, i, &d), 0);
    children[d.code] = d.child_count;
  }
  EXPECT_EQ(children, (std::map<int32_t, int16_t>{{13, 3}, {11, 2}, {19, 0}}));
  // The record of a class code is the list's; an unknown code has none.
  TmqDistrictInfo d{};
  ASSERT_EQ(slot<ListInfoFn>(api_, 46)(0, 1302, &d), 0);
  EXPECT_EQ(d.parent, 13);
  EXPECT_EQ(std::u16string(d.text), u"停车场");
  EXPECT_EQ(slot<ListInfoFn>(api_, 46)(0, 987654, &d), kTmqPoiModFailed);
  EXPECT_EQ(slot<ListInfoFn>(api_, 46)(0, 1302, nullptr), kTmqPoiModFailed);
}

// The classes the map may show or hide: the entries below the top level, in
// list order, without the duplicate of a class listed twice and without the
// entries left out of the city set.
TEST_F(ClassTreeOnTown, TheDisplayClassesAreTheEntriesBelowTheTopLevel) {
  std::vector<TmqDistrictInfo> tree = TownTree(false);
  tree[2].score = static_cast<int32_t>(kTmqPoiEntryNoCity);  // the car repair left out
  ASSERT_TRUE(town_->ok);
  Start(town_->dir, tree);
  TmqDistrictInfo out[16] = {};
  const int32_t n = tmq_poi_ListDisplayClasses(out, 16);
  std::vector<int32_t> codes;
  for (int32_t i = 0; i < n; ++i) codes.push_back(out[i].code);
  EXPECT_EQ(codes, (std::vector<int32_t>{1301, 1302, 1101}));
  EXPECT_EQ(std::u16string(out[0].text), u"加油站");
  EXPECT_EQ(tmq_poi_ListDisplayClasses(out, 2), 2) << "at most the capacity";
  EXPECT_EQ(tmq_poi_ListDisplayClasses(nullptr, 16), 0);
}

TEST_F(ClassTreeOnTown, AListWithoutMostUsedMarksOffersAllItsEntriesAtLevelZero) {
  StartTown(false);
  const int32_t n = slot<FilterFn>(api_, 34)(0, nullptr, 0);
  EXPECT_EQ(Read(1, n), (std::vector<int32_t>{1301, 1302, 1303, 1101, 13, 11, 19}));
}

TEST_F(ClassTreeOnTown, TheTypesBelowAClassAreThoseWithPoisAroundThePoint) {
  StartTown(false);
  const mapc::Poi* station = town_->first_of(1301);
  ASSERT_NE(station, nullptr);
  const TmqMapPoint at{static_cast<int32_t>(station->pos.x), static_cast<int32_t>(station->pos.y)};
  constexpr int32_t kRadius = 10000;
  // What the town has within the radius (the town is far smaller).
  std::set<int32_t> present;
  for (const mapc::Poi& p : town_->model.pois)
    if (tmq_geo_MapDistance(at.x, at.y, p.pos.x, p.pos.y) < kRadius * 0.9) present.insert(p.poi_class);
  ASSERT_TRUE(present.count(1301) && present.count(1302) && present.count(1101));
  ASSERT_FALSE(present.count(1303)) << "the town has no car repair";
  const TypesNearFn near = slot<TypesNearFn>(api_, 19);
  struct Case {
    int32_t code;
    std::set<int32_t> types;
  };
  const Case cases[] = {
      {13, {1301, 1302}},  // no car repair in the town
      {11, {1101, 1301}},  // the gas station is listed under the restaurants too
      {19, {}},            // a class without types
      {987654, {}},        // neither a class nor a district
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "class " << c.code);
    const int32_t n = near(nullptr, 0, &at, c.code, 0, kRadius);
    ASSERT_EQ(n, static_cast<int32_t>(c.types.size()));
    const std::vector<int32_t> got = Read(0, n);
    EXPECT_EQ(std::set<int32_t>(got.begin(), got.end()), c.types);
    for (int32_t i = 0; i < n; ++i) {
      TmqDistrictInfo d{};
      ASSERT_EQ(slot<FetchListFn>(api_, 44)(0, 0, i, &d), 0);
      EXPECT_NE(d.text[0], 0) << "the type's name is handed out";
    }
  }
  // A name narrows the types.
  EXPECT_EQ(near(u"停车", 2, &at, 13, 0, kRadius), 1);
}

// The route ahead of the test: a straight line from the first gas station.
TmqMapPoint g_route_start{};
int32_t RouteAhead(int32_t, int32_t, TmqMapPoint* points, int32_t capacity) {
  if (capacity < 2) return 0;
  points[0] = g_route_start;
  points[1] = TmqMapPoint{g_route_start.x + 2000, g_route_start.y};
  return 2;
}

TEST_F(ClassTreeOnTown, TheTypesBelowAClassAlongTheRoute) {
  StartTown(false);
  const mapc::Poi* station = town_->first_of(1301);
  ASSERT_NE(station, nullptr);
  g_route_start = TmqMapPoint{static_cast<int32_t>(station->pos.x), static_cast<int32_t>(station->pos.y)};
  const TypesRouteFn route = slot<TypesRouteFn>(api_, 21);
  // Without a route there is no corridor and nothing is found.
  EXPECT_EQ(route(nullptr, 0, 13, 0, 80, 10000), 0);
  TmqPoiRouteSource source{};
  source.shape_ahead = RouteAhead;
  tmq_poi_SetRouteSource(&source);
  const int32_t n = route(nullptr, 0, 13, 0, 80, 10000);
  ASSERT_GE(n, 1);
  const std::vector<int32_t> got = Read(0, n);
  const std::set<int32_t> types(got.begin(), got.end());
  EXPECT_TRUE(types.count(1301)) << "the route starts at a gas station";
  for (int32_t t : types) EXPECT_TRUE(t == 1301 || t == 1302) << t;
}

// A list whose uses are counted: a group entry, a fixed most-used entry that
// is not counted, two counted most-used entries, a counted entry outside the
// section, an entry that is not counted and its class.
constexpr int32_t kGroup = 9001, kFixed = 1405, kHotelA = 1401, kHotelB = 1402, kHotelC = 1403, kPlain = 1404;
std::vector<TmqDistrictInfo> UseList() {
  return {Entry(kGroup, u"团购", 2, 14, kTmqPoiEntryGroup | kTmqPoiEntryCounted),
          Entry(kFixed, u"固定", 2, 14, MostUsed(0)),
          Entry(kHotelA, u"酒店", 2, 14, MostUsed(1) | kTmqPoiEntryCounted),
          Entry(kHotelB, u"宾馆", 2, 14, MostUsed(2) | kTmqPoiEntryCounted),
          Entry(kHotelC, u"旅社", 2, 14, kTmqPoiEntryCounted),
          Entry(kPlain, u"民宿", 2, 14),
          Entry(14, u"住宿", 1, 0)};
}

TEST_F(ClassTreeOnTown, ASearchCountsTheUseOfItsEntryAndTheMostUsedFollow) {
  StartTown(false);
  Restart(UseList());
  const mapc::Poi* any = &town_->model.pois.front();
  const TmqMapPoint at{static_cast<int32_t>(any->pos.x), static_cast<int32_t>(any->pos.y)};
  EXPECT_EQ(OrderCodes(), (std::vector<int32_t>{kFixed, kHotelA, kHotelB, kHotelC, kPlain, 14}));
  EXPECT_EQ(Section(), (std::vector<int32_t>{kFixed, kHotelA, kHotelB}));
  struct Step {
    int32_t code;
    uint32_t key_flags;
    std::vector<int32_t> order;  // after the group entry
    std::vector<int32_t> uses;
    std::vector<int32_t> section;
  };
  const uint32_t kCount = kTmqPoiKeyCountUse;
  const Step steps[] = {
      // A used entry moves to the front and into the counted part of the section.
      {kHotelC, kCount, {kHotelC, kFixed, kHotelA, kHotelB, kPlain, 14}, {1, 0, 0, 0, 0, 0}, {kFixed, kHotelC, kHotelA}},
      // An equal count goes in front; the fixed slot of the uncounted entry stays.
      {kHotelB, kCount, {kHotelB, kHotelC, kFixed, kHotelA, kPlain, 14}, {1, 1, 0, 0, 0, 0}, {kFixed, kHotelB, kHotelC}},
      {kHotelB, kCount, {kHotelB, kHotelC, kFixed, kHotelA, kPlain, 14}, {2, 1, 0, 0, 0, 0}, {kFixed, kHotelB, kHotelC}},
      // Pushed past the section's end, an entry drops out of it.
      {kHotelA, kCount, {kHotelB, kHotelA, kHotelC, kFixed, kPlain, 14}, {2, 1, 1, 0, 0, 0}, {kFixed, kHotelB, kHotelA}},
      // Not counted: an entry without bit 16, a group entry, a key the host
      // handles, a code list, a key that does not ask, an unknown code.
      {kPlain, kCount, {kHotelB, kHotelA, kHotelC, kFixed, kPlain, 14}, {2, 1, 1, 0, 0, 0}, {kFixed, kHotelB, kHotelA}},
      {kGroup, kCount, {kHotelB, kHotelA, kHotelC, kFixed, kPlain, 14}, {2, 1, 1, 0, 0, 0}, {kFixed, kHotelB, kHotelA}},
      {kHotelC, kCount | kTmqPoiKeyHostHandled, {kHotelB, kHotelA, kHotelC, kFixed, kPlain, 14}, {2, 1, 1, 0, 0, 0},
       {kFixed, kHotelB, kHotelA}},
      {kHotelC, kCount | kTmqPoiKeyCodeList, {kHotelB, kHotelA, kHotelC, kFixed, kPlain, 14}, {2, 1, 1, 0, 0, 0},
       {kFixed, kHotelB, kHotelA}},
      {kHotelC, 0, {kHotelB, kHotelA, kHotelC, kFixed, kPlain, 14}, {2, 1, 1, 0, 0, 0}, {kFixed, kHotelB, kHotelA}},
      {987654, kCount, {kHotelB, kHotelA, kHotelC, kFixed, kPlain, 14}, {2, 1, 1, 0, 0, 0}, {kFixed, kHotelB, kHotelA}},
      // The latest of equal counts comes first.
      {kHotelC, kCount, {kHotelC, kHotelB, kHotelA, kFixed, kPlain, 14}, {2, 2, 1, 0, 0, 0}, {kFixed, kHotelC, kHotelB}},
  };
  int step = 0;
  for (const Step& st : steps) {
    SCOPED_TRACE(testing::Message() << "step " << step++ << " code " << st.code);
    TmqPoiCategoryKey key{};
    key.code = st.code;
    key.flags = st.key_flags;
    const int32_t codes[1] = {st.code};
    if (st.key_flags & kTmqPoiKeyCodeList) {
      key.codes = codes;
      key.value = 1;
    }
    slot<CategoryFn>(api_, 20)(&key, nullptr, 0, &at, 1000);
    std::vector<int32_t> uses;
    EXPECT_EQ(OrderCodes(&uses), st.order);
    EXPECT_EQ(uses, st.uses);
    EXPECT_EQ(Section(), st.section);
  }
}

TEST_F(ClassTreeOnTown, TheOrderHandedBackAfterARestartKeepsTheUseCounts) {
  StartTown(false);
  Restart(UseList());
  for (int32_t code : {kHotelC, kHotelB, kHotelB, kHotelA, kHotelC}) tmq_poi_CountDistrictUse(code, tmq_poi_GetState()->current_list);
  const std::vector<int32_t> order = OrderCodes();
  const std::vector<int32_t> section = Section();
  ASSERT_EQ(section, (std::vector<int32_t>{kFixed, kHotelC, kHotelB}));
  // What the parameter file keeps: the order's bytes.
  const int32_t bytes = tmq_poi_CopyDistrictOrder(nullptr, 0);
  ASSERT_EQ(bytes, static_cast<int32_t>(UseList().size() * 4));
  std::vector<uint8_t> kept(1000, 0);
  ASSERT_EQ(tmq_poi_CopyDistrictOrder(kept.data(), static_cast<int32_t>(kept.size())), bytes);
  // The next run starts with the default order; the kept bytes bring the counts back.
  Restart(UseList());
  ASSERT_EQ(Section(), (std::vector<int32_t>{kFixed, kHotelA, kHotelB}));
  ASSERT_EQ(tmq_poi_RestoreDistrictOrder(kept.data(), bytes), 0);
  std::vector<int32_t> uses;
  EXPECT_EQ(OrderCodes(&uses), order);
  EXPECT_EQ(uses, (std::vector<int32_t>{2, 2, 1, 0, 0, 0}));
  EXPECT_EQ(Section(), section);
  // Counting goes on from the restored counts.
  tmq_poi_CountDistrictUse(kHotelA, tmq_poi_GetState()->current_list);
  EXPECT_EQ(OrderCodes(), (std::vector<int32_t>{kHotelA, kHotelC, kHotelB, kFixed, kPlain, 14}));

  // Orders that do not fit the list change nothing.
  const std::vector<int32_t> before = OrderCodes();
  const std::vector<int32_t> before_section = Section();
  TmqPoiDistrictOrder current{};
  ASSERT_EQ(slot<OrderFn>(api_, 2)(&current), 0);
  const auto* pairs = static_cast<const TmqPoiOrderPair*>(current.pointer);
  const std::vector<TmqPoiOrderPair> good(pairs, pairs + bytes / 4);
  struct Bad {
    const char* what;
    std::vector<TmqPoiOrderPair> pairs;
    int32_t bytes;
  };
  auto changed = [&](int p, TmqPoiOrderPair pair) {
    std::vector<TmqPoiOrderPair> v = good;
    v[static_cast<size_t>(p)] = pair;
    return v;
  };
  std::vector<TmqPoiOrderPair> swapped = good;
  std::swap(swapped[0], swapped[1]);
  const Bad bads[] = {
      {"one pair short", good, bytes - 4},
      {"an index past the list", changed(3, TmqPoiOrderPair{7, 5}), bytes},
      {"a negative index", changed(3, TmqPoiOrderPair{-1, 5}), bytes},
      {"an entry twice", changed(3, good[4]), bytes},
      {"the group entry not first", swapped, bytes},
  };
  for (const Bad& b : bads) {
    SCOPED_TRACE(b.what);
    std::vector<TmqPoiOrderPair> copy = b.pairs;
    const TmqPoiDistrictOrder in{copy.data(), b.bytes};
    EXPECT_EQ(slot<SetOrderFn>(api_, 3)(&in), 0);
    EXPECT_EQ(OrderCodes(), before);
    EXPECT_EQ(Section(), before_section);
  }
  EXPECT_EQ(slot<SetOrderFn>(api_, 3)(nullptr), kTmqPoiModNull);
  EXPECT_EQ(slot<OrderFn>(api_, 2)(nullptr), kTmqPoiModNull);
  // No pointer: the default order without uses, the fixed slots again.
  const TmqPoiDistrictOrder reset{nullptr, 0};
  EXPECT_EQ(slot<SetOrderFn>(api_, 3)(&reset), 0);
  std::vector<int32_t> no_uses;
  EXPECT_EQ(OrderCodes(&no_uses), (std::vector<int32_t>{kFixed, kHotelA, kHotelB, kHotelC, kPlain, 14}));
  EXPECT_EQ(no_uses, std::vector<int32_t>(6, 0));
  EXPECT_EQ(Section(), (std::vector<int32_t>{kFixed, kHotelA, kHotelB}));
  // A count at its largest value stays there and does not wrap to 0.
  std::vector<TmqPoiOrderPair> full = {{0, 0}, {4, 0xFFFF}, {1, 0}, {2, 0}, {3, 0}, {5, 0}, {6, 0}};
  const TmqPoiDistrictOrder most{full.data(), bytes};
  ASSERT_EQ(slot<SetOrderFn>(api_, 3)(&most), 0);
  tmq_poi_CountDistrictUse(kHotelC, tmq_poi_GetState()->current_list);
  std::vector<int32_t> top_uses;
  EXPECT_EQ(OrderCodes(&top_uses).front(), kHotelC);
  EXPECT_EQ(top_uses.front(), 0xFFFF);
}

// Whatever order and counts the parameter file brings back, the list stays
// whole: every entry once in the order, the group entry first, a section of
// its length without duplicates whose fixed uncounted slot stays.
TEST_F(ClassTreeOnTown, AnyRestoredOrderKeepsTheListWhole) {
  StartTown(false);
  Restart(UseList());
  std::mt19937 random(7);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    std::vector<int16_t> rest = {1, 2, 3, 4, 5, 6};
    std::shuffle(rest.begin(), rest.end(), random);
    std::vector<uint8_t> bytes;
    auto put = [&](int16_t index) {
      const uint16_t uses = static_cast<uint16_t>(pick(4) == 0 ? 0xFFFF : pick(3));
      for (uint16_t v : {static_cast<uint16_t>(index), uses}) {
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
      }
    };
    put(0);
    for (int16_t j : rest) put(j);
    ASSERT_EQ(tmq_poi_RestoreDistrictOrder(bytes.data(), static_cast<int32_t>(bytes.size())), 0);
    for (int use = 0; use < 3; ++use)
      tmq_poi_CountDistrictUse(UseList()[static_cast<size_t>(1 + pick(6))].code,
                               tmq_poi_GetState()->current_list);
    std::vector<int32_t> order = OrderCodes();
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<int32_t>{14, kHotelA, kHotelB, kHotelC, kPlain, kFixed}));
    const std::vector<int32_t> section = Section();
    ASSERT_EQ(section.size(), 3u);
    EXPECT_EQ(section[0], kFixed);
    EXPECT_EQ(std::set<int32_t>(section.begin(), section.end()).size(), 3u);
  }
}

TEST_F(ClassTreeOnTown, AListWithoutMostUsedMarksOffersTheMostUsedFirst) {
  StartTown(false);
  std::vector<TmqDistrictInfo> tree = TownTree(false);
  for (TmqDistrictInfo& e : tree) e.score = static_cast<int32_t>(kTmqPoiEntryCounted);
  Restart(tree);
  tmq_poi_CountDistrictUse(1101, tmq_poi_GetState()->current_list);
  // The duplicate gas station counts as the first one and stays out of the view.
  tmq_poi_CountDistrictUse(1301, tmq_poi_GetState()->current_list);
  tmq_poi_CountDistrictUse(1301, tmq_poi_GetState()->current_list);
  EXPECT_EQ(Section(), (std::vector<int32_t>{1301, 1101, 1302, 1303, 13, 11, 19}));
}

TEST_F(ClassTreeOnTown, AMostUsedSlotOfADuplicateNamesTheFirstEntry) {
  StartTown(false);
  // The duplicate holds the first slot, the entry it duplicates has none.
  Restart({Entry(1301, u"加油站", 2, 13), Entry(1101, u"餐厅", 2, 11, MostUsed(1)), Entry(13, u"汽车服务", 1, 0),
           Entry(11, u"餐饮", 1, 0), Entry(1301, u"加油站", 2, 11, MostUsed(0))});
  EXPECT_EQ(Section(), (std::vector<int32_t>{1301, 1101}));
  TmqDistrictInfo d{};
  ASSERT_EQ(slot<FetchListFn>(api_, 44)(1, 0, 0, &d), 0);
  EXPECT_EQ(d.parent, 13) << "the first entry, not the duplicate";
}

// Gas stations under three classes and restaurants under two, among other
// entries: each class finds the types listed below it, through the chain of
// duplicates.
TEST_F(ClassTreeOnTown, EachClassFindsTheTypesListedTwiceBelowIt) {
  StartTown(false);
  Restart({Entry(1301, u"加油站", 2, 13), Entry(1101, u"餐厅", 2, 11), Entry(13, u"汽车服务", 1, 0),
           Entry(11, u"餐饮", 1, 0), Entry(19, u"便民", 1, 0), Entry(12, u"购物", 1, 0), Entry(1301, u"加油站", 2, 11),
           Entry(1101, u"餐厅", 2, 12), Entry(1301, u"加油站", 2, 19), Entry(1302, u"停车场", 2, 12)});
  const mapc::Poi* station = town_->first_of(1301);
  ASSERT_NE(station, nullptr);
  const TmqMapPoint at{static_cast<int32_t>(station->pos.x), static_cast<int32_t>(station->pos.y)};
  struct Case {
    int32_t code;
    std::set<int32_t> types;
  };
  const Case cases[] = {{13, {1301}}, {11, {1101, 1301}}, {19, {1301}}, {12, {1101, 1302}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "class " << c.code);
    const int32_t n = slot<TypesNearFn>(api_, 19)(nullptr, 0, &at, c.code, 0, 10000);
    const std::vector<int32_t> got = Read(0, n);
    EXPECT_EQ(got.size(), c.types.size());
    EXPECT_EQ(std::set<int32_t>(got.begin(), got.end()), c.types);
  }
}

// Expansion levels of the two display forms in bits 18-21 and 22-25.
uint32_t Expand(uint32_t first, uint32_t second) { return first << 18 | second << 22; }

TEST_F(ClassTreeOnTown, AHandedOutRecordIsMarkedForExpansionFromItsFormsLevel) {
  StartTown(false);
  auto with_children = [](TmqDistrictInfo e, int16_t n) {
    e.child_count = n;
    return e;
  };
  Restart({with_children(Entry(1301, u"加油站", 2, 13, Expand(2, 3)), 4),
           with_children(Entry(1302, u"停车场", 2, 13, Expand(1, 0)), 2),
           with_children(Entry(1303, u"汽车维修", 2, 13, Expand(3, 0) | kTmqPoiEntryCleared), 5),
           with_children(Entry(13, u"汽车服务", 1, 0, Expand(0, 2)), 3)});
  struct Case {
    int32_t code;
    int32_t form;
    int16_t children;
  };
  const Case cases[] = {
      {1301, 0, -4}, {1301, 1, 4},  // level 2 reaches 2, not 3
      {1302, 0, -2}, {1302, 1, 2},  // no level for the second form
      {1303, 0, 5},  {1303, 1, 5},  // level 2 does not reach 3
      {13, 0, 3},    {13, 1, 3},    // level 1 does not reach 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " form " << c.form);
    TmqDistrictInfo d{};
    ASSERT_EQ(slot<ListInfoFn>(api_, 46)(c.form, c.code, &d), 0);
    EXPECT_EQ(d.child_count, c.children);
    EXPECT_EQ(static_cast<uint32_t>(d.score) & kTmqPoiEntryCleared, 0u);
  }
  // The same through the filtered view and the district results; the list keeps its own.
  ASSERT_EQ(slot<FilterFn>(api_, 34)(2, u"加油", 2), 1);
  TmqDistrictInfo d{};
  ASSERT_EQ(slot<FetchListFn>(api_, 44)(0, 0, 0, &d), 0);
  EXPECT_EQ(d.child_count, -4);
  ASSERT_EQ(slot<FetchListFn>(api_, 44)(0, 1, 0, &d), 0);
  EXPECT_EQ(d.child_count, 4);
  EXPECT_EQ(tree_[0].child_count, 4);
  EXPECT_NE(static_cast<uint32_t>(tree_[2].score) & kTmqPoiEntryCleared, 0u);
}

TEST_F(ClassTreeOnTown, ADistrictBelowTheListTakesTheBitsOfItsListedAncestor) {
  StartTown(false);
  // A district of the town's database with districts below it.
  std::vector<TmqDistrictInfo> all(3500);
  int32_t n = static_cast<int32_t>(all.size());
  ASSERT_EQ(tmq_dal_find_districts(kTmqDistrictAll, nullptr, 2, 0, &n, all.data()), 0);
  const TmqDistrictInfo* top = nullptr;
  for (int32_t i = 0; i < n && top == nullptr; ++i)
    if (all[i].child_count > 0) top = &all[i];
  ASSERT_NE(top, nullptr) << "the town has no district with districts below it";
  TmqDistrictInfo listed{};
  tmq_district_copy_info(top, &listed);
  const uint32_t own = kTmqPoiEntryGroup | Expand(static_cast<uint32_t>(listed.level + 1), 0) | 1u << 26;
  listed.score = static_cast<int32_t>(own);
  Restart({listed});
  const int32_t k = slot<ChildrenFn>(api_, 33)(listed.code, nullptr, 0);
  ASSERT_GT(k, 0);
  std::vector<TmqDistrictInfo> below;
  for (int form = 0; form < 2; ++form) {
    for (int32_t i = 0; i < k; ++i) {
      SCOPED_TRACE(testing::Message() << "form " << form << " district " << i);
      TmqDistrictInfo d{};
      ASSERT_EQ(slot<FetchListFn>(api_, 44)(0, form, i, &d), 0);
      TmqDistrictInfo db{};
      ASSERT_EQ(tmq_dal_get_district(d.code, &db), 0);
      EXPECT_EQ(static_cast<uint32_t>(d.score) & kTmqPoiEntryInherited, own & kTmqPoiEntryInherited);
      EXPECT_EQ(static_cast<uint32_t>(d.score) & (1u << 26), 0u) << "only bits 17 to 25 are inherited";
      EXPECT_EQ(d.child_count, form == 0 && db.child_count > 0 ? -db.child_count : db.child_count);
      if (form == 0 && db.child_count > 0) below.push_back(db);
    }
  }
  // Two levels below: the ancestor at the list's level gives the bits.
  for (const TmqDistrictInfo& child : below) {
    const int32_t m = slot<ChildrenFn>(api_, 33)(child.code, nullptr, 0);
    for (int32_t i = 0; i < m; ++i) {
      TmqDistrictInfo d{};
      ASSERT_EQ(slot<FetchListFn>(api_, 44)(0, 0, i, &d), 0);
      EXPECT_EQ(static_cast<uint32_t>(d.score) & kTmqPoiEntryInherited, own & kTmqPoiEntryInherited) << d.code;
    }
  }
  // The ancestor at a level (slot 27), and a name search below a district
  // (slot 25), which keeps only the matches it is the ancestor of.
  using AtLevelFn = int (*)(int32_t, int32_t, int32_t*);
  using ByNameFn = int32_t (*)(const char16_t*, int, int32_t);
  ASSERT_FALSE(below.empty()) << "the town has no district two levels below another";
  int32_t at = 0;
  EXPECT_EQ(slot<AtLevelFn>(api_, 27)(below.front().code, listed.level, &at), 0);
  EXPECT_EQ(at, listed.code);
  EXPECT_EQ(slot<AtLevelFn>(api_, 27)(987654, listed.level, &at), kTmqPoiModFailed);
  EXPECT_EQ(at, 0);
  const int32_t found = slot<ByNameFn>(api_, 25)(below.front().text, 2, listed.code);
  bool named = false;
  for (int32_t i = 0; i < found; ++i) {
    TmqDistrictInfo d{};
    ASSERT_EQ(slot<FetchDistrictFn>(api_, 45)(i, &d, nullptr), 0);
    named = named || d.code == below.front().code;
    EXPECT_EQ(tmq_poi_GetDistrictAtLevel(d.code, listed.level, &at), 0);
    EXPECT_EQ(at, listed.code) << d.code;
  }
  EXPECT_TRUE(named);
}

int DescendingCodes(const TmqDistrictInfo* a, const TmqDistrictInfo* b) {
  return a->code > b->code ? -1 : a->code < b->code ? 1 : 0;
}

// The town with districts: one boundary over it, cut into four quarters.
struct QuarteredTown {
  std::string dir;
  bool ok = false;
  QuarteredTown() {
    dir = (std::filesystem::temp_directory_path() / ("class_tree_quarters_" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dir);
    mapc::MapModel model = mapc::make_synthetic_town(1);
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (const mapc::Road& r : model.roads)
      for (const mapc::MapPoint& p : r.points) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
      }
    auto box = [](int32_t a, int32_t b, int32_t c, int32_t d) {
      mapc::BoundaryPolygon poly;
      poly.outer = {{a, b}, {c, b}, {c, d}, {a, d}, {a, b}};
      return poly;
    };
    const int32_t mx = x0 / 2 + x1 / 2, my = y0 / 2 + y1 / 2, pad = 1000;
    mapc::Boundary whole;
    whole.admin_level = 4;
    whole.name = u"全镇";
    whole.source_id = 1;
    whole.polygons.push_back(box(x0 - pad, y0 - pad, x1 + pad, y1 + pad));
    model.boundaries.push_back(whole);
    const char16_t* names[4] = {u"西南", u"东南", u"西北", u"东北"};
    for (int q = 0; q < 4; ++q) {
      mapc::Boundary b;
      b.admin_level = 6;
      b.name = names[q];
      b.source_id = 2 + q;
      b.polygons.push_back(box(q % 2 ? mx : x0 - pad, q / 2 ? my : y0 - pad, q % 2 ? x1 + pad : mx, q / 2 ? y1 + pad : my));
      model.boundaries.push_back(b);
    }
    mapc::WriteOptions opt;
    opt.version = model.version;
    mapc::CompileStats stats;
    std::string err;
    ok = mapc::compile_model(model, dir, opt, stats, err);
    EXPECT_TRUE(ok) << err;
  }
  ~QuarteredTown() { std::filesystem::remove_all(dir); }
};

TEST_F(ClassTree, AListedParentMarkedSoListsItsChildrenInTheHostsOrder) {
  QuarteredTown town;
  ASSERT_TRUE(town.ok);
  Start(town.dir, {Entry(1301, u"加油站", 1, 0)});
  std::vector<TmqDistrictInfo> all(3500);
  int32_t n = static_cast<int32_t>(all.size());
  ASSERT_EQ(tmq_dal_find_districts(kTmqDistrictAll, nullptr, 2, 0, &n, all.data()), 0);
  const TmqDistrictInfo* top = nullptr;
  for (int32_t i = 0; i < n && top == nullptr; ++i)
    if (all[i].child_count > 1) top = &all[i];
  ASSERT_NE(top, nullptr) << "the quarters make no district with districts below it";
  TmqPoiHooks hooks{};
  hooks.district_compare = DescendingCodes;
  tmq_poi_SetHooks(&hooks);
  auto children = [&](uint32_t flags) {
    TmqDistrictInfo listed{};
    tmq_district_copy_info(top, &listed);
    listed.score = static_cast<int32_t>(flags);
    Restart({listed});
    std::vector<std::pair<int32_t, std::u16string>> out;
    const int32_t k = slot<ChildrenFn>(api_, 33)(listed.code, nullptr, 0);
    for (int32_t i = 0; i < k; ++i) {
      TmqDistrictInfo d{};
      EXPECT_EQ(slot<FetchListFn>(api_, 44)(0, 0, i, &d), 0);
      out.emplace_back(d.code, std::u16string(d.display != nullptr ? d.display : d.text));
    }
    return out;
  };
  const auto plain = children(0);
  const auto sorted = children(kTmqPoiEntryHostSorted);
  const TmqPoiHooks none{};
  tmq_poi_SetHooks(&none);
  ASSERT_GT(plain.size(), 1u);
  auto want = plain;
  std::sort(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  ASSERT_NE(plain, want) << "the database's own order is another";
  EXPECT_EQ(sorted, want) << "sorted by the hook, each record with its own text";
}

// On a compiled OSM extract: a class over every POI class of the extract
// (and one the extract lacks) finds the classes that have POIs around a point.
TEST_F(ClassTree, OnAnExtractTheTypesAroundAPointAreTheClassesFoundThere) {
  const char* kMonaco = "osm/monaco.osm.pbf";
  NAVI_REQUIRE_SHARED_DATA(kMonaco);
  poi_test::CompiledExtract set(kMonaco, false, true);
  ASSERT_TRUE(set.ok);
  std::set<int32_t> classes;
  for (const mapc::Poi& p : set.model.pois) classes.insert(p.poi_class);
  ASSERT_GT(classes.size(), 3u);
  constexpr int32_t kTop = 990000, kAbsent = 990001;
  std::vector<TmqDistrictInfo> tree{Entry(kTop, u"全部", 1, 0), Entry(kAbsent, u"无", 2, kTop)};
  for (int32_t c : classes) tree.push_back(Entry(c, u"类", 2, kTop));
  Start(set.dir, tree);
  // Around the first POI: the classes within the radius, give or take its edge.
  const mapc::Poi& first = set.model.pois.front();
  const TmqMapPoint at{static_cast<int32_t>(first.pos.x), static_cast<int32_t>(first.pos.y)};
  constexpr int32_t kRadius = 300;
  std::set<int32_t> inside, near_edge;
  for (const mapc::Poi& p : set.model.pois) {
    const double d = tmq_geo_MapDistance(at.x, at.y, p.pos.x, p.pos.y);
    // A class counts by the POIs a search would list: the named ones.
    if (d < kRadius * 0.95 && !p.name.empty()) inside.insert(p.poi_class);
    if (d < kRadius * 1.05) near_edge.insert(p.poi_class);
  }
  const int32_t n = slot<TypesNearFn>(api_, 19)(nullptr, 0, &at, kTop, 0, kRadius);
  const std::vector<int32_t> got = Read(0, n);
  const std::set<int32_t> found(got.begin(), got.end());
  EXPECT_EQ(found.size(), got.size()) << "each type once";
  for (int32_t c : inside) EXPECT_TRUE(found.count(c)) << "missing class " << c;
  for (int32_t c : found) EXPECT_TRUE(near_edge.count(c)) << "class " << c << " is not there";
  EXPECT_FALSE(found.count(kAbsent));
}

}  // namespace

namespace {
std::set<uint32_t> ClassesOf(const TmqPoiModuleState* s) {
  std::set<uint32_t> out;
  for (int32_t i = 0; i < s->list2_count; ++i) out.insert(s->list2[i].class_code);
  return out;
}
// The category-list hook of a host that widens the gas station by the car parks.
void widen_by_parking(int32_t* codes, int32_t* count, int32_t limit) {
  if (*count < limit && *count > 0 && codes[0] == 1301) codes[(*count)++] = 1302;
}
}  // namespace

TEST_F(ClassTreeOnTown, ACategoryRecordIsFoundInTheListAndItsKeySearchesWhatTheHookWidensItTo) {
  StartTown(true);
  TmqDistrictInfo record{};
  ASSERT_TRUE(tmq_poi_FindListRecord(1301, &record));
  EXPECT_EQ(record.code, 1301);
  EXPECT_EQ(record.level, 2);
  EXPECT_EQ(record.parent, 13);
  // Only the list is asked: a code it does not hold is no record.
  TmqDistrictInfo none{};
  EXPECT_FALSE(tmq_poi_FindListRecord(4242, &none));
  EXPECT_FALSE(tmq_poi_FindListRecord(1301, nullptr));

  TmqPoiCategoryKey key{};
  record.score = static_cast<int32_t>(static_cast<uint32_t>(record.score) | kTmqPoiKeyCodeList);
  tmq_poi_MakeRecordKey(&key, record);
  EXPECT_EQ(key.code, 1301);
  EXPECT_EQ(key.level, 2);
  EXPECT_EQ(key.child_count, record.child_count);
  EXPECT_EQ(key.value, 13);
  EXPECT_EQ(key.flags & kTmqPoiKeyCodeList, 0u) << "a record's key is never a code list";
  EXPECT_EQ(key.codes, nullptr);

  const mapc::Poi* station = town_->first_of(1301);
  ASSERT_NE(station, nullptr);
  const TmqMapPoint at{static_cast<int32_t>(station->pos.x), static_cast<int32_t>(station->pos.y)};
  constexpr int32_t kRadius = 10000;
  TmqPoiHooks hooks{};
  tmq_poi_GetHooks(&hooks);
  const TmqPoiHooks kept = hooks;
  hooks.edit_codes = widen_by_parking;
  tmq_poi_SetHooks(&hooks);
  // The record's key goes through the hook; a code list is searched as it is.
  const int32_t widened = tmq_poi_SearchCategory(&key, nullptr, 0, kTmqPoiModeCategoryNear, &at, kRadius);
  EXPECT_GT(widened, 0);
  EXPECT_EQ(ClassesOf(tmq_poi_GetState()), (std::set<uint32_t>{1301, 1302}));
  const int32_t code = 1301;
  const int32_t alone = tmq_poi_SearchCategoryCodes(&code, 1, nullptr, 0, &at, kRadius);
  EXPECT_GT(alone, 0);
  EXPECT_LT(alone, widened);
  EXPECT_EQ(ClassesOf(tmq_poi_GetState()), (std::set<uint32_t>{1301}));
  tmq_poi_SetHooks(&kept);
}
