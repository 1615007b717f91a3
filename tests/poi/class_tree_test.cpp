// The POI module's class tree (a list handed in by the host) through its
// interface table: the level filter and its view (slots 34 and 44), the
// record of a class code (slot 46), and the search of the types below a class
// whose POIs lie around a point or along the route (slots 19 and 21), on the
// compiled synthetic town and on a compiled OSM extract.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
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
    if (d < kRadius * 0.95) inside.insert(p.poi_class);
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
