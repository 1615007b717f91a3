// The route link list in catalogue mode, with a drawn route and a catalogue of
// records standing in for the data catalogue:
//
//   route link 0 (cell 7, link 10) ── one entry, road 500
//   route link 1 (cell 7, link 11) ── three entries (cell 8, links 1-3), roads 600, 600, 601
//   route link 2 (cell 7, link 12) ── one entry, road 700
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "rp_module_fixture.h"

namespace {

using rp_module_test::ModuleState;

// Records and names are parallel, indexed by entry number: read_record checks its index against
// the records alone and then reads names at the same index, so both must have the same length. A
// failAt of -1 fails nothing, because negative indexes are turned away earlier.
struct FakeCatalog {
  std::vector<TmqCatalogLinkRecord> records;
  std::vector<std::u16string> names;
  int32_t failAt = -1;
};
// The catalogue hook is a plain function and carries no object of its own, so the fixture
// publishes its catalogue through this pointer. While it is null every read answers -1.
FakeCatalog* g_catalog = nullptr;

int catalog_on() { return 1; }

// Both refusals, -1 for an index outside the catalogue and 41 for the failing record, come before
// anything is written, so the caller's record and name keep their old content. Either output may
// be null.
int32_t read_record(int32_t i, TmqCatalogLinkRecord* r, char16_t* name, int32_t count) {
  if (g_catalog == nullptr || i < 0 || i >= static_cast<int32_t>(g_catalog->records.size())) return -1;
  if (i == g_catalog->failAt) return 41;
  if (r != nullptr) *r = g_catalog->records[i];
  if (name != nullptr && count > 0) {
    const std::u16string& n = g_catalog->names[i];
    // One unit is held back for the terminating zero: with room for 8, the 11 units of "Tai Po
    // Road" are cut to 7, and the zero goes in the eighth.
    const size_t k = std::min<size_t>(n.size(), static_cast<size_t>(count - 1));
    std::memcpy(name, n.data(), k * 2);
    name[k] = 0;
  }
  return 0;
}

// Each part starts with its number of entries and ends with the index of its first one: 1 entry
// from 0, 3 from 1, 1 from 4. Together the parts must cover the five entries without a gap, in the
// order of the catalogue's records, since both are addressed by the same index.
int build_list(const TmqRouteStore&, TmqRouteLinkList* list) {
  list->entries = {{0, 10, 7}, {0, 1, 8}, {0, 2, 8}, {0, 3, 8}, {0, 12, 7}};
  list->parts = {{1, 0, 0, 0}, {3, 1, 0, 1}, {1, 2, 0, 4}};
  return 0;
}

// Gives each entry a straight west-east line of 1000 units, placed by its cell and link number.
// Entries 1-3 run from 410801000 to 410804000 and join end to end. Entry 0 ends at 410711000 and
// entry 4 starts at 410712000, so those two touch nothing.
int32_t straight_shape(const TmqRouteLinkEntry& e, TmqMapPoint* points, int32_t capacity) {
  const int32_t x = 410000000 + static_cast<int32_t>(e.linkRef & 0xFFFF) * 1000 + e.cellId * 100000;
  const int32_t n = std::min(capacity, 2);
  for (int32_t k = 0; k < n; ++k) points[k] = {x + 1000 * k, 80000000};
  return n;
}

// Each test starts from a valid held route of one leg with three links, expanded into five
// catalogue entries. The services are set one by one, so a test can replace or add a hook after
// SetUp without disturbing the others.
class RpCatalogLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    TmqHcRpState& s = module_.state;
    s.store.valid = 1;
    s.store.head.segmentCount = 1;
    tmq_rp_SetSegLinkCount(s.store.segments[0], 3);
    s.store.segments[0].firstLink = 0;
    for (int i = 0; i < 3; ++i) {
      s.store.links[i].cellId = 7;
      s.store.links[i].linkIndex = static_cast<int16_t>(10 + i);
      // The stored length sits from bit 5 upward, so each link claims 100 m whatever its drawn
      // shape measures. The distance tests rely on that difference.
      s.store.links[i].word1 = 100u << 5;
    }
    s.store.linksUsed = 3;
    s.linkServices.buildList = build_list;
    s.linkServices.entryShape = straight_shape;
    s.linkServices.catalogMode = catalog_on;
    s.linkServices.catalogRecord = read_record;
    // Word 4 carries the road id; words 0 and 3 hold the attribute bits that the attribute test
    // picks apart.
    auto record = [](uint32_t w0, uint32_t w3, int32_t road) {
      TmqCatalogLinkRecord r;
      r.words[0] = w0, r.words[3] = w3, r.words[4] = static_cast<uint32_t>(road);
      return r;
    };
    // Record 1 alone has attribute bits, with a different value in each field, so a field taken
    // from the wrong place changes the expected code. It is the first entry of route link 1, the
    // one that answers for the whole link.
    catalog_.records = {record(0, 0, 500), record(0x5u | (1u << 9) | (2u << 30), 0xBu << 26, 600), record(0, 0, 600),
                        record(0, 0, 601), record(0, 0, 700)};
    catalog_.names = {u"Tai Po Road", u"Lion Rock Tunnel Road", u"", u"", u"Sha Tin Road"};
    g_catalog = &catalog_;
  }
  // The catalogue dies with the fixture, so the global pointer is cleared before it can dangle
  // into the next test.
  void TearDown() override { g_catalog = nullptr; }
  ModuleState module_;
  FakeCatalog catalog_;
};

TEST_F(RpCatalogLinks, EntriesAreFoundDirectlyOrThroughTheirRouteLink) {
  struct Case {
    int32_t cell, link, first, last;
  };
  const Case cases[] = {
      {7, 10, 0, 0},   // an entry itself
      {8, 2, 2, 2},    // an expanded entry, not itself a route link
      {7, 11, 1, 3},   // a route link expanded into entries 1-3
      {7, 12, 4, 4},
      {7, 13, -1, -1},  // not on the route
  };
  for (const Case& c : cases) {
    // Starts at a value no case expects, so the -1 for a link off the route proves that the output
    // is written there too.
    int32_t last = 99;
    EXPECT_EQ(tmq_hc_rp_FindLinkEntries(c.cell, c.link, &last), c.first) << c.cell << "/" << c.link;
    EXPECT_EQ(last, c.last) << c.cell << "/" << c.link;
  }
}

TEST_F(RpCatalogLinks, RoadIdsOfALinkAreDistinctAndBounded) {
  std::array<TmqRoadIdPair, 8> pairs{};
  ASSERT_EQ(tmq_hc_rp_GetLinkRoadIds(7, 11, 8, pairs.data()), 2);  // 600 twice gives one pair
  EXPECT_EQ(pairs[0].roadId, 600);
  EXPECT_EQ(pairs[0].cellId, 8);
  EXPECT_EQ(pairs[1].roadId, 601);
  // With room for one pair the call stops at the first road and still succeeds, returning what it
  // wrote and not the two it could have found.
  EXPECT_EQ(tmq_hc_rp_GetLinkRoadIds(7, 11, 1, pairs.data()), 1);
  EXPECT_EQ(tmq_hc_rp_GetLinkRoadIds(7, 13, 8, pairs.data()), 0);
  EXPECT_EQ(tmq_hc_rp_GetLinkRoadIds(7, 11, 0, pairs.data()), -22);
  EXPECT_EQ(tmq_hc_rp_GetLinkRoadIds(7, 11, 8, nullptr), -22);
  // A record that cannot be read is skipped.
  catalog_.failAt = 1;
  // With record 1 failing, road 600 is still found through record 2, which has the same road and
  // cell; that is why the count stays at 2.
  ASSERT_EQ(tmq_hc_rp_GetLinkRoadIds(7, 11, 8, pairs.data()), 2);
  EXPECT_EQ(pairs[0].roadId, 600);
  EXPECT_EQ(pairs[0].cellId, 8);
}

TEST_F(RpCatalogLinks, AttributeCodeKeepsTheHighBits) {
  // All ones at the start make the kept bits visible: only bits 0-9 are replaced. The fields add
  // up to 0x5 + 0x8 + 0x20 + 0x2C0 = 0x2ED, so the code becomes 0xFFFFFEED.
  uint32_t code = 0xFFFFFFFFu;
  ASSERT_EQ(tmq_hc_rp_GetLinkAttributes(7, 11, &code), 0);
  // bits 0-2 from word 0 bits 0-2, bit 3 from bit 9, bits 4-5 from bits 30-31,
  // bits 6-9 from word 3 bits 26-29.
  EXPECT_EQ(code, 0xFFFFFC00u | 0x5u | (1u << 3) | (2u << 4) | (0xBu << 6));
  code = 0x1234;
  // A link off the route answers 1, while a failing read further down hands on the reader's own
  // 41. Neither touches the caller's code.
  EXPECT_EQ(tmq_hc_rp_GetLinkAttributes(7, 13, &code), 1);
  EXPECT_EQ(code, 0x1234u);
  catalog_.failAt = 1;
  EXPECT_EQ(tmq_hc_rp_GetLinkAttributes(7, 11, &code), 41);
  EXPECT_EQ(code, 0x1234u);
}

TEST_F(RpCatalogLinks, NamesAndNumbersComeFromTheRecords) {
  char16_t name[8] = {u'x', 0};
  EXPECT_EQ(tmq_hc_rp_GetLinkRoadName(7, 10, name, 8), 7);  // cut to the caller's room
  EXPECT_EQ(std::u16string(name), u"Tai Po ");
  char16_t kept[4] = {u'k', 0};
  EXPECT_EQ(tmq_hc_rp_GetLinkRoadName(7, 13, kept, 4), 0);  // not on the route: untouched
  EXPECT_EQ(kept[0], u'k');
  EXPECT_EQ(tmq_hc_rp_GetLinkRoadName(7, 10, nullptr, 4), 0);
  // The fake catalogue has a single text per record, so the number of link 11 is the text of its
  // first entry, cut to three units and a terminator. The return value counts units without the
  // terminator.
  EXPECT_EQ(tmq_hc_rp_GetLinkRoadNumber(7, 11, kept, 4), 3);
  EXPECT_EQ(std::u16string(kept), u"Lio");
  char16_t big[40] = {};
  char16_t number[40] = {};
  EXPECT_EQ(tmq_hc_rp_GetLinkTexts(7, 12, big, number, 40, 1), 0);  // a count of 1 reads no number
  EXPECT_EQ(std::u16string(big), u"Sha Tin Road");
  EXPECT_EQ(number[0], 0);
}

TEST_F(RpCatalogLinks, SchemeTextsNeedARouteOrALoadableScheme) {
  char16_t name[32] = {};
  // Without a valid held route the texts can only come from a scheme that gets loaded. The scheme
  // number travels in the first argument from bit 8 upward.
  module_.state.store.valid = 0;
  EXPECT_EQ(tmq_hc_rp_GetSchemeLinkTexts(0u << 8, 7, 10, name, nullptr, 32, 0), 1);
  EXPECT_EQ(tmq_hc_rp_GetSchemeLinkTexts(7u << 8, 7, 10, name, nullptr, 32, 0), 1);  // above the scheme count
  // The loader refuses scheme 2 only, and its 52 must come back unchanged as the result. The
  // lambda captures nothing, which lets it stand in for a plain function pointer.
  module_.state.linkServices.loadSchemeRoute = [](int32_t s) -> int32_t { return s == 2 ? 52 : 0; };
  EXPECT_EQ(tmq_hc_rp_GetSchemeLinkTexts(2u << 8, 7, 10, name, nullptr, 32, 0), 52);
  EXPECT_EQ(name[0], 0);  // the loader's refusal reads nothing
}

TEST_F(RpCatalogLinks, RoadIdsAheadAndRoadShapes) {
  std::array<TmqRoadIdPair, 8> pairs{};
  int32_t count = 8;
  ASSERT_EQ(tmq_hc_rp_GetRoadIdsAhead(-1, -1, pairs.data(), &count), 0);
  // Five entries give four pairs, because entries 1 and 2 both lie on road 600. The count goes in
  // as the room in the array and comes out as the number written.
  ASSERT_EQ(count, 4);
  EXPECT_EQ(pairs[0].roadId, 500);
  EXPECT_EQ(pairs[1].roadId, 600);
  EXPECT_EQ(pairs[2].roadId, 601);
  EXPECT_EQ(pairs[3].roadId, 700);
  count = 2;
  // Too little room is no error: the first two roads are written and the call succeeds. Only a
  // count of zero is refused.
  ASSERT_EQ(tmq_hc_rp_GetRoadIdsAhead(-1, -1, pairs.data(), &count), 0);
  EXPECT_EQ(count, 2);
  count = 0;
  EXPECT_EQ(tmq_hc_rp_GetRoadIdsAhead(-1, -1, pairs.data(), &count), kRpmBadArgument);

  // Road 600 then 601: a chain of two roads reads three entries' shapes.
  const TmqRoadChainLink second{8, 601, nullptr, 0};
  // The chain is linked by pointers, so its tail has to exist before its head. The last field
  // repeats the id of the road that follows, here 601.
  const TmqRoadChainLink first{8, 600, &second, 601};
  std::array<TmqMapPoint, 16> points{};
  int32_t n = 16;
  ASSERT_EQ(tmq_hc_rp_GetRoadShape(&first, points.data(), &n), 0);
  // Two points for each entry, with the junction at 410802000 appearing twice: a road's shape does
  // not merge shared points, unlike the points ahead of the vehicle.
  EXPECT_EQ(n, 4);  // entries 1 and 2 (road 600)
  n = 16;
  ASSERT_EQ(tmq_hc_rp_GetRoadChainShape(&first, 2, points.data(), &n), 0);
  EXPECT_EQ(n, 6);
  // Room for three points ends the copy in the middle of the second entry. The count is set again
  // before each call because the call overwrites it.
  n = 3;
  ASSERT_EQ(tmq_hc_rp_GetRoadChainShape(&first, 2, points.data(), &n), 0);
  EXPECT_EQ(n, 3);  // stops at the caller's room
  const TmqRoadChainLink absent{8, 999, nullptr, 0};
  n = 16;
  // A road that is not on the route answers 1 and brings the count down to 0, so a caller going by
  // the count alone reads no points.
  EXPECT_EQ(tmq_hc_rp_GetRoadShape(&absent, points.data(), &n), 1);
  EXPECT_EQ(n, 0);
  n = 16;
  EXPECT_EQ(tmq_hc_rp_GetRoadChainShape(&first, 0, points.data(), &n), kRpmBadArgument);
  module_.state.store.valid = 0;
  EXPECT_EQ(tmq_hc_rp_GetRoadShape(&first, points.data(), &n), kRpmNoHeldRoute);
  EXPECT_EQ(n, 0);
}

// Caller items of the item walk: roads or points, with their results.
struct Item {
  std::vector<TmqRoadIdPair> roads;
  std::vector<TmqMapPoint> points;
  int32_t extent = -1;
  int32_t distance = INT32_MAX;
  char tag = 0;
  bool stop = false;
};

// Hands the walk pointers into the item itself, so extent and distance are written in place. The
// walk may pass null for outputs it does not want. A stopped item returns before any output is
// set.
int32_t item_access(void* items, int32_t, int32_t i, TmqRoadIdPair** roads, int32_t* roadCount, TmqMapPoint** points,
                    int32_t* pointCount, int32_t** extent, int32_t** distance) {
  Item& it = (*static_cast<std::vector<Item>*>(items))[static_cast<size_t>(i)];
  if (it.stop) return kItemStop;
  if (roads) *roads = it.roads.empty() ? nullptr : it.roads.data();
  if (roadCount) *roadCount = static_cast<int32_t>(it.roads.size());
  if (points) *points = it.points.empty() ? nullptr : it.points.data();
  if (pointCount) *pointCount = static_cast<int32_t>(it.points.size());
  if (extent) *extent = &it.extent;
  if (distance) *distance = &it.distance;
  return 0;
}

// Exchanges whole items, so tag, roads and results travel together. Pointers obtained from
// item_access before a swap no longer belong to the same item and have to be fetched again.
void item_swap(void* items, int32_t, int32_t i, int32_t j) {
  auto& v = *static_cast<std::vector<Item>*>(items);
  std::swap(v[static_cast<size_t>(i)], v[static_cast<size_t>(j)]);
}

// Keeps its value from one test to the next within a process, so every test that installs
// vehicle_at sets it first.
int32_t g_vehicle_entry = 0;
int32_t vehicle_at(int32_t, int32_t* entry) {
  *entry = g_vehicle_entry;
  return 0;
}

TEST_F(RpCatalogLinks, ItemsAheadAreMeasuredAndSorted) {
  module_.state.locateOnRoute = vehicle_at;
  g_vehicle_entry = 0;
  const TmqRouteLinkList& list = *tmq_hc_rp_RouteLinks(&module_.state);
  int32_t e[5];
  for (int i = 0; i < 5; ++i) e[i] = tmq_hc_rp_EntryLength(list, i);
  // Guards the comparisons below: with lengths of zero, most of the expected distances would agree
  // without proving anything.
  ASSERT_GT(e[0], 0);
  // Route links: the first and last measured on their shapes, the middle one
  // by its stored 100 m; entries inside a link by their shapes.
  int32_t first_cache = 0, last_cache = 0;
  const int32_t l0 = tmq_hc_rp_RouteLinkLength(list, 0, &first_cache, &last_cache);
  const int32_t l2 = tmq_hc_rp_RouteLinkLength(list, 2, &first_cache, &last_cache);
  EXPECT_NEAR(l0, e[0], 1);  // rounded, where entries truncate each step
  // Route link 1 counts with its stored 100 m, although its three drawn entries measure only about
  // 28 m each. Distances to whatever lies behind it build on the stored figure.
  const int32_t link2_start = l0 + 100;
  TmqMapPoint shape0[2];
  ASSERT_EQ(module_.state.linkServices.entryShape(list.entries[0], shape0, 2), 2);
  const TmqMapPoint middle0{(shape0[0].x + shape0[1].x) / 2, shape0[0].y};

  const TmqRoadIdPair route[] = {{7, 500}, {8, 600}, {8, 601}, {7, 700}};
  std::vector<Item> items(4);
  // A cell of -1 means that the cell is not known, so the road id alone decides the match.
  items[0].roads = {{-1, 700}}, items[0].tag = 'A';
  // The roads stand against the driving order on purpose: the distance must be that of road 600,
  // which comes first on the route, and not that of the first road listed.
  items[1].roads = {{-1, 601}, {-1, 600}}, items[1].tag = 'B';
  items[2].roads = {{-1, 999}}, items[2].tag = 'C';
  items[3].points = {middle0}, items[3].tag = 'D';
  int32_t remaining = -1;
  ASSERT_EQ(tmq_hc_rp_LocateItemsAhead(0, 20, &remaining, route, 4, &items, 4, item_access, item_swap), 0);
  // The order follows the distances: D half way along entry 0, B at l0, A at l0 + 100, and C last
  // because it is not on the route.
  ASSERT_EQ(std::string({items[0].tag, items[1].tag, items[2].tag, items[3].tag}), "DBAC");
  EXPECT_NEAR(items[0].distance, e[0] / 2, 1);
  EXPECT_EQ(items[0].extent, 0);
  EXPECT_EQ(items[1].distance, l0);
  // The extent adds up the shapes of the three entries and so differs from the stored 100 m that
  // the distances use for the same link.
  EXPECT_EQ(items[1].extent, e[1] + e[2] + e[3]);
  EXPECT_EQ(items[2].distance, link2_start);
  EXPECT_EQ(items[2].extent, e[4]);
  EXPECT_EQ(items[3].distance, kItemNotOnRoute);
  EXPECT_EQ(items[3].extent, -1);
  // The vehicle is at entry 0, so what remains is the whole route, again with the stored length
  // for its middle link.
  EXPECT_EQ(remaining, l0 + 100 + l2);

  // The vehicle moved one entry on: known items shift by the distance driven.
  g_vehicle_entry = 1;
  // The items go in again with the results of the first walk. B, at l0 before, is now where the
  // vehicle is, and A drops from l0 + 100 to 100.
  ASSERT_EQ(tmq_hc_rp_LocateItemsAhead(0, 20, &remaining, route, 4, &items, 4, item_access, item_swap), 0);
  EXPECT_EQ(items[1].tag, 'B');
  EXPECT_EQ(items[1].distance, 0);
  EXPECT_EQ(items[2].distance, link2_start - l0);

  // A matched road behind the vehicle ends the walk with 1, unsorted.
  g_vehicle_entry = 4;
  // Fresh items, because results left from an earlier walk would be shifted instead of looked up.
  // Their untouched distance of INT32_MAX later shows that the walk wrote nothing for Y.
  std::vector<Item> behind(2);
  behind[0].roads = {{-1, 700}}, behind[0].tag = 'X';
  behind[1].roads = {{-1, 500}}, behind[1].tag = 'Y';
  EXPECT_EQ(tmq_hc_rp_LocateItemsAhead(0, 20, nullptr, route, 4, &behind, 2, item_access, item_swap), 1);
  EXPECT_EQ(behind[0].tag, 'X');
  EXPECT_EQ(behind[1].distance, INT32_MAX);

  // A stop from the accessor ends the walk, and its code becomes the result of the call.
  behind[0].stop = true;
  EXPECT_EQ(tmq_hc_rp_LocateItemsAhead(0, 20, nullptr, route, 4, &behind, 2, item_access, item_swap), kItemStop);
  EXPECT_EQ(tmq_hc_rp_LocateItemsAhead(0, 20, nullptr, route, 0, &behind, 2, item_access, item_swap), kRpmBadArgument);
  EXPECT_EQ(tmq_hc_rp_LocateItemsAhead(0, 20, nullptr, route, 4, &behind, 0, item_access, item_swap), kRpmBadArgument);
  module_.state.store.valid = 0;
  EXPECT_EQ(tmq_hc_rp_LocateItemsAhead(0, 20, nullptr, route, 4, &behind, 2, item_access, item_swap), kRpmNoHeldRoute);
}

TEST_F(RpCatalogLinks, PointsAreProjectedOntoTheRoute) {
  const TmqRouteLinkList& list = *tmq_hc_rp_RouteLinks(&module_.state);
  TmqMapPoint shape4[2];
  ASSERT_EQ(module_.state.linkServices.entryShape(list.entries[4], shape4, 2), 2);
  int32_t first_cache = 0, last_cache = 0;
  const int32_t l0 = tmq_hc_rp_RouteLinkLength(list, 0, &first_cache, &last_cache);
  const int32_t l2 = tmq_hc_rp_RouteLinkLength(list, 2, &first_cache, &last_cache);
  // Its end vertex: the whole route's length.
  int32_t along = -1, offset = -1;
  ASSERT_EQ(tmq_hc_rp_GetPointRoutePosition(&shape4[1], 50, &along, &offset), 0);
  EXPECT_NEAR(along, l0 + 100 + l2, 1);
  EXPECT_EQ(offset, 0);
  // 0.0005 degree north of its start: off the route by about 55 m.
  const TmqMapPoint north{shape4[0].x, shape4[0].y + 1800};
  ASSERT_EQ(tmq_hc_rp_GetPointRoutePosition(&north, 100, &along, &offset), 0);
  // North of the start vertex the projection falls exactly on that vertex, so nothing is added to
  // the lengths of the two links before it.
  EXPECT_EQ(along, l0 + 100);
  EXPECT_NEAR(offset, 55, 2);
  EXPECT_EQ(tmq_hc_rp_GetPointRoutePosition(&north, 20, &along, &offset), 1);  // beyond the radius
  TmqRoadIdPair pair{};
  // Entry 0 ends 1000 units to the west, about 62 m from the point, and is inside the radius too.
  // The nearer entry 4, at about 55 m, has to win, which gives road 700 and not 500.
  ASSERT_EQ(tmq_hc_rp_GetRoadAtPoint(&north, 100, &pair), 0);
  EXPECT_EQ(pair.roadId, 700);
  EXPECT_EQ(pair.cellId, 7);
  EXPECT_EQ(tmq_hc_rp_GetRoadAtPoint(&north, 100, nullptr), kRpmBadArgument);
}

TEST_F(RpCatalogLinks, RouteSectionsAreCutAtBothEnds) {
  module_.state.locateOnRoute = vehicle_at;
  g_vehicle_entry = 0;
  const TmqRouteLinkList& list = *tmq_hc_rp_RouteLinks(&module_.state);
  TmqMapPoint shape0[2];
  ASSERT_EQ(module_.state.linkServices.entryShape(list.entries[0], shape0, 2), 2);
  const int32_t e0 = tmq_hc_rp_EntryLength(list, 0);
  std::array<TmqMapPoint, 32> points{};
  // The middle half of the first entry: two cut points inside its shape.
  int32_t n = 32;
  // The arguments are a start and a length: from a quarter of the entry, for half of it. No vertex
  // lies between the two cuts, so exactly the two cut points come back.
  ASSERT_EQ(tmq_hc_rp_GetRouteSection(e0 / 4, e0 / 2, points.data(), &n), 0);
  ASSERT_EQ(n, 2);
  EXPECT_GT(points[0].x, shape0[0].x);
  EXPECT_LT(points[1].x, shape0[1].x);
  EXPECT_LT(points[0].x, points[1].x);
  EXPECT_EQ(points[0].y, shape0[0].y);
  // A section beyond the end of the route: nothing.
  n = 32;
  EXPECT_EQ(tmq_hc_rp_GetRouteSection(100000, 10, points.data(), &n), 0);
  EXPECT_EQ(n, 0);
  // Points ahead: unlimited gives every entry's shape, a junction that two
  // entries share once (entries 1-3 of the drawing meet); a count bounds it.
  n = 32;
  ASSERT_EQ(tmq_hc_rp_GetRoutePointsAhead(-1, -1, points.data(), &n), 0);
  // Five entries of two points make ten; the junctions between entries 1 and 2 and between 2 and 3
  // count once each, which leaves eight.
  EXPECT_EQ(n, 8);
  n = 3;
  ASSERT_EQ(tmq_hc_rp_GetRoutePointsAhead(-1, -1, points.data(), &n), 0);
  EXPECT_EQ(n, 3);
  module_.state.store.valid = 0;
  n = 32;
  EXPECT_EQ(tmq_hc_rp_GetRouteSection(0, 10, points.data(), &n), kRpmNoHeldRoute);
}

TEST_F(RpCatalogLinks, RouteRecordsOneByOne) {
  struct Case {
    int16_t segment, link;
    int32_t expected;
  };
  // The leg is checked before the link: a leg outside the route gives -1, a link outside its leg
  // -2. With one leg of three links, the link numbers 0 to 2 are good.
  const Case cases[] = {{0, 0, 0}, {0, 2, 0}, {0, 3, -2}, {0, -1, -2}, {1, 0, -1}, {-1, 0, -1}};
  for (const Case& c : cases) {
    TmqRouteLink out;
    // A marker that no route link has: it must survive each refusal, and give way to 10 plus the
    // link number on success.
    out.linkIndex = -7;
    EXPECT_EQ(tmq_hc_rp_GetRouteLink(c.segment, c.link, &out), c.expected) << c.segment << "/" << c.link;
    EXPECT_EQ(out.linkIndex, c.expected == 0 ? 10 + c.link : -7) << c.segment << "/" << c.link;
  }
  EXPECT_EQ(tmq_hc_rp_GetRouteLink(0, 0, nullptr), kRpmBadArgument);
  TmqRouteSegment seg;
  EXPECT_EQ(tmq_hc_rp_GetRouteSegment(1, &seg), -1);
  // The stored first link is moved to 5 to show that the returned copy counts from 0 and does not
  // pass on the stored value.
  module_.state.store.segments[0].firstLink = 5;
  ASSERT_EQ(tmq_hc_rp_GetRouteSegment(0, &seg), 0);
  EXPECT_EQ(seg.firstLink, 0);
  EXPECT_EQ(tmq_rp_SegLinkCount(seg), 3);
  // Put back before the calls below, which look for the leg's links at 0 to 2.
  module_.state.store.segments[0].firstLink = 0;

  TmqShapeItem item;
  // Shape items are numbered by entry and not by route link: item 2 is cell 8, link 2, in the
  // middle of route link 1.
  ASSERT_EQ(tmq_hc_rp_GetShapeItem(2, &item), 0);
  EXPECT_EQ(item.cellId, 8);
  EXPECT_EQ(item.linkRef & 0xFFFF, 2u);
  EXPECT_EQ(tmq_hc_rp_GetShapeItem(5, &item), -1);
  int32_t items = 0, segments = 0;
  EXPECT_EQ(tmq_hc_rp_GetRouteCounts(&items, &segments), 0);
  EXPECT_EQ(items, 5);
  EXPECT_EQ(segments, 1);

  std::array<TmqShapeItem, 4> found{};
  int32_t count = 0;
  // A null array asks only for the number of items, and the incoming count of 0 is accepted. With
  // an array the count is its room, and 0 is refused.
  ASSERT_EQ(tmq_hc_rp_FindShapeItems(7, 11, nullptr, &count), 0);
  EXPECT_EQ(count, 3);
  count = 2;
  ASSERT_EQ(tmq_hc_rp_FindShapeItems(7, 11, found.data(), &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(found[1].linkRef & 0xFFFF, 2u);
  count = 0;
  EXPECT_EQ(tmq_hc_rp_FindShapeItems(7, 11, found.data(), &count), kRpmBadArgument);
  count = 4;
  EXPECT_EQ(tmq_hc_rp_FindShapeItems(7, 99, found.data(), &count), 1);
  EXPECT_EQ(tmq_hc_rp_FindShapeItems(7, 11, found.data(), nullptr), kRpmBadArgument);

  // Without a route the counts are written and 17 says so.
  module_.state.store.valid = 0;
  // Nonzero beforehand, so that the zeros below can only come from the call.
  items = segments = 9;
  EXPECT_EQ(tmq_hc_rp_GetRouteCounts(&items, &segments), kRouteInfoNoItems);
  EXPECT_EQ(items, 0);
  EXPECT_EQ(segments, 0);
  EXPECT_EQ(tmq_hc_rp_GetRouteLink(0, 0, &(module_.state.store.links[0])), kRouteInfoNoRoute);
  EXPECT_EQ(tmq_hc_rp_GetShapeItem(0, &item), kRouteInfoNoRoute);
  count = 4;
  EXPECT_EQ(tmq_hc_rp_FindShapeItems(7, 11, found.data(), &count), kRouteInfoNoItems);
}

TEST_F(RpCatalogLinks, VehicleIsPlacedOnTheNearestEntry) {
  const TmqRouteLinkList& list = *tmq_hc_rp_RouteLinks(&module_.state);
  TmqMapPoint shape4[2];
  ASSERT_EQ(module_.state.linkServices.entryShape(list.entries[4], shape4, 2), 2);
  int32_t first_cache = 0, last_cache = 0;
  const int32_t l0 = tmq_hc_rp_RouteLinkLength(list, 0, &first_cache, &last_cache);
  int32_t entry = -1, number = -1, along = -1;
  // Lies 300 units along entry 4 and 50 units beside it, so it is near the line but on none of its
  // vertices.
  const TmqMapPoint near4{shape4[0].x + 300, shape4[0].y + 50};
  ASSERT_EQ(tmq_hc_rp_LocateVehicle(&near4, &entry, &number, &along), 0);
  EXPECT_EQ(entry, 4);
  EXPECT_EQ(number, 2);
  // The distance is that of the entry's start; the 300 units the vehicle has driven into it are
  // not added.
  EXPECT_EQ(along, l0 + 100);
  module_.state.matchedPos = near4;
  entry = -1;
  // A null position falls back on the matched position held in the module, and outputs that are
  // not wanted may be null.
  ASSERT_EQ(tmq_hc_rp_LocateVehicle(nullptr, &entry, nullptr, nullptr), 0);
  EXPECT_EQ(entry, 4);
}

TEST(RpSettings, PlanOptionsDateAndCallbacks) {
  ModuleState module;
  TmqHcRpState& s = module.state;
  const TmqMapPoint ref{410000000, 80000000};
  // Options share one integer-sized value. For some it is the number itself, for others the
  // address of a point or of a list, and 0 then serves as the null address that clears the
  // setting.
  ASSERT_EQ(tmq_hc_rp_SetPlanOption(0, reinterpret_cast<intptr_t>(&ref)), 0);
  TmqMapPoint got{};
  ASSERT_EQ(tmq_hc_rp_GetReferencePosition(0, &got), 0);
  EXPECT_EQ(got.x, ref.x);
  EXPECT_EQ(tmq_hc_rp_GetReferencePosition(1, &got), -1);
  ASSERT_EQ(tmq_hc_rp_SetPlanOption(0, 0), 0);
  ASSERT_EQ(tmq_hc_rp_GetReferencePosition(0, &got), 0);
  EXPECT_EQ(got.x, 0);

  // The first number is the count and the values follow it. The array really holds the ten it
  // announces, so cutting to eight is the module's limit and not a short input.
  const int32_t masks[] = {10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};  // count above 8: eight kept
  ASSERT_EQ(tmq_hc_rp_SetPlanOption(1, reinterpret_cast<intptr_t>(masks)), 0);
  EXPECT_EQ(s.fallbackMasks.size(), 8u);
  const int32_t kinds[] = {2, 384, 72};
  ASSERT_EQ(tmq_hc_rp_SetPlanOption(2, reinterpret_cast<intptr_t>(kinds)), 0);
  EXPECT_EQ(s.typeBits, (std::vector<uint32_t>{384, 72}));
  ASSERT_EQ(tmq_hc_rp_SetPlanOption(2, 0), 0);
  EXPECT_TRUE(s.typeBits.empty());
  // 0x25 is 32 + 5, and the low five bits keep the 5.
  ASSERT_EQ(tmq_hc_rp_SetPlanOption(4, 0x25), 0);
  EXPECT_EQ(s.avoidKind & 31u, 5u);

  struct ModeCase {
    intptr_t value;
    uint32_t mode;
  };
  // The mode sits in the top two bits of the options. Both 22 and 0 follow a 21, so their result
  // of 0 is a real change from mode 2 and not a leftover.
  for (const ModeCase& c : {ModeCase{20, 1}, ModeCase{21, 2}, ModeCase{22, 0}, ModeCase{21, 2}, ModeCase{0, 0}}) {
    ASSERT_EQ(tmq_hc_rp_SetPlanOption(5, c.value), 0);
    EXPECT_EQ(s.options >> 30, c.mode) << c.value;
  }
  const int32_t limits[] = {600, 200};
  ASSERT_EQ(tmq_hc_rp_SetPlanOption(8, reinterpret_cast<intptr_t>(limits)), 0);
  EXPECT_EQ(s.overlapHigh, 600u);
  EXPECT_EQ(s.overlapLow, 200u);
  EXPECT_EQ(tmq_hc_rp_SetPlanOption(14, 0), -1);
  EXPECT_EQ(tmq_hc_rp_SetPlanOption(-1, 0), -1);

  // Sixteen different bytes, so that the last one shows the full record was copied.
  const uint8_t date[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  ASSERT_EQ(tmq_hc_rp_SetDate(date), 0);
  EXPECT_EQ(s.optionRecord[15], 16);
  ASSERT_EQ(tmq_hc_rp_SetDate(nullptr), 0);  // null: zeros
  EXPECT_EQ(s.optionRecord[15], 0);

  // Static, so the lambda can count without capturing and still convert to a plain function
  // pointer. It is set to zero separately because a repeated run of the test would find the old
  // count.
  static int progressed = 0;
  progressed = 0;
  TmqRpProgressFn progress = [](void*, int32_t) { ++progressed; };
  void* record[3] = {nullptr, nullptr, reinterpret_cast<void*>(progress)};
  EXPECT_EQ(tmq_hc_rp_SetPlanCallbacks(nullptr), kRpmBadArgument);
  ASSERT_EQ(tmq_hc_rp_SetPlanCallbacks(record), 0);
  void* back[3] = {};
  ASSERT_EQ(tmq_hc_rp_GetPlanCallbacks(back), 0);
  EXPECT_EQ(back[2], record[2]);
  // Called through the planner, which shows that the third slot of the record was installed there
  // and not merely stored for reading back.
  s.planner.progress(nullptr, 1);
  EXPECT_EQ(progressed, 1);
  void* none[3] = {};
  ASSERT_EQ(tmq_hc_rp_SetPlanCallbacks(none), 0);
  EXPECT_EQ(s.planner.progress, nullptr);
}

// The date, the time-restriction switch and the truck-check mask reach the
// planner when they are set, and again with every run (a restored plan
// brings its own).
TEST(RpSettings, SettingsReachThePlanner) {
  ModuleState module;
  TmqHcRpState& s = module.state;
  uint8_t date[16] = {};
  // Year, month and day are 32-bit numbers at offsets 0, 4 and 8 of the 16-byte record.
  wr_i32(date + 0, 2026);
  wr_i32(date + 4, 12);
  wr_i32(date + 8, 19);
  ASSERT_EQ(tmq_hc_rp_SetDate(date), 0);
  EXPECT_EQ(s.planner.search.date.year, 2026);
  EXPECT_EQ(s.planner.search.date.month, 12);
  EXPECT_EQ(s.planner.search.date.day, 19);
  ASSERT_EQ(tmq_hc_rp_SetTimeRestrictions(1), 0);
  EXPECT_NE(s.flags & kRpfTimeRules, 0u);
  EXPECT_TRUE(s.planner.search.timeRestrictions);
  ASSERT_EQ(tmq_hc_rp_SetTruckCheckMask(0x30001), 0);
  EXPECT_EQ(s.planner.search.truckCheckMask, 0x30001u);
  // -2 is no mask for the planner: the one it has stays.
  ASSERT_EQ(tmq_hc_rp_SetTruckCheckMask(-2), 0);
  // The module remembers -2 as its own setting although the planner goes on with the earlier mask,
  // so the two may differ.
  EXPECT_EQ(s.truckMask, -2);
  EXPECT_EQ(s.planner.search.truckCheckMask, 0x30001u);
  ASSERT_EQ(tmq_hc_rp_SetTimeRestrictions(0), 0);
  EXPECT_FALSE(s.planner.search.timeRestrictions);
  ASSERT_EQ(tmq_hc_rp_SetDate(nullptr), 0);
  EXPECT_FALSE(s.planner.search.date.valid());

  // Settings a parameters file put back reach the planner with the next run.
  s.flags |= kRpfTimeRules;
  // Written straight into the state, past the setters, so the planner still has the old values
  // until the settings are pushed.
  s.truckMask = 5;
  wr_i32(s.optionRecord + 0, 2025), wr_i32(s.optionRecord + 4, 1), wr_i32(s.optionRecord + 8, 2);
  ASSERT_EQ(tmq_hc_rp_PushPlanSettings(&s), 0);
  EXPECT_TRUE(s.planner.search.timeRestrictions);
  EXPECT_EQ(s.planner.search.truckCheckMask, 5u);
  EXPECT_EQ(s.planner.search.date.year, 2025);
  EXPECT_TRUE(s.planner.search.date.valid());
}

TEST(RpWalkHelpers, MatchRoadListsAndOrderPositions) {
  const TmqRoadIdPair route[] = {{1, 10}, {1, 11}, {2, 12}, {2, 13}};
  // Against the route, road 13 is at index 3, road 99 is absent and road 11 is at index 1. The
  // item lists them out of driving order, so first and last are indexes into the item, while
  // earliest is an index into the route.
  TmqRoadIdPair item[] = {{-1, 13}, {5, 99}, {-1, 11}};
  int32_t first = 0, last = 0, earliest = 0;
  ASSERT_EQ(tmq_hc_rp_MatchRoadList(item, 3, &first, &last, route, 4, &earliest), 1);
  EXPECT_EQ(first, 2);     // road 11 matches the earliest route road
  EXPECT_EQ(last, 0);      // road 13 the latest
  EXPECT_EQ(earliest, 1);
  EXPECT_EQ(item[0].cellId, 2);  // an unknown cell takes the route road's
  TmqRoadIdPair none[] = {{1, 77}};
  EXPECT_EQ(tmq_hc_rp_MatchRoadList(none, 1, &first, &last, route, 4, &earliest), 0);

  // The two lines share the point (20, 0), as neighbouring roads do. A point counts as being on a
  // line when it is one of its vertices, so (5, 5) is on neither.
  const TmqMapPoint a[] = {{0, 0}, {10, 0}, {20, 0}};
  const TmqMapPoint b[] = {{20, 0}, {30, 0}};
  struct Case {
    TmqMapPoint first, last, wantFirst, wantLast;
  };
  const Case cases[] = {
      {{20, 0}, {0, 0}, {0, 0}, {20, 0}},    // both on A, reversed: exchanged
      {{0, 0}, {10, 0}, {0, 0}, {10, 0}},    // both on A, in order
      {{30, 0}, {0, 0}, {0, 0}, {30, 0}},    // first on B, last on A at a lower index
      {{5, 5}, {6, 6}, {0, 0}, {30, 0}},     // on neither: A's first, B's last
  };
  for (const Case& c : cases) {
    // Copies, because the call rewrites both points in place and the messages below still need the
    // originals.
    TmqMapPoint f = c.first, l = c.last;
    tmq_hc_rp_OrderEndPoints(a, 3, b, 2, &f, &l);
    EXPECT_EQ(f.x, c.wantFirst.x) << c.first.x << "," << c.last.x;
    EXPECT_EQ(l.x, c.wantLast.x) << c.first.x << "," << c.last.x;
  }
}

TEST(RpWalkHelpers, PolylineSpanKeepsAKnownSpan) {
  // Three points 0.001 degree apart along the equator-ish line.
  const TmqMapPoint p[] = {{410000000, 80000000}, {410003600, 80000000}, {410007200, 80000000}};
  int32_t span = -1, offset = -1;
  const int32_t whole = tmq_hc_rp_PolylineSpan(p, 3, &p[0], nullptr, &span, &offset);
  EXPECT_EQ(offset, 0);
  EXPECT_GT(whole, 0);
  // A span of -1 asks for a measurement. Without this reset the length found by the first call
  // would be taken as known and returned again.
  span = -1;
  const int32_t half = tmq_hc_rp_PolylineSpan(p, 3, &p[1], nullptr, &span, &offset);
  EXPECT_NEAR(half * 2, whole, 2);
  EXPECT_EQ(offset, half);
  // Any known span is returned as it stands, even one that does not fit the line: the true length
  // from the middle point would be half.
  span = 1234;
  EXPECT_EQ(tmq_hc_rp_PolylineSpan(p, 3, &p[1], nullptr, &span, &offset), 1234);
}

}  // namespace
