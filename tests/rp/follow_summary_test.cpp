// The route summary: charge elements of a recorded route folded into
// sections (names, numbers, charges, distances, entry ranges), the cached
// count and total, the items and roads handed out and the scheme charges.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rp/follow/follow_state.h"
#include "rp/follow/route_summary.h"

namespace {

// One recorded charge element with the texts and level of its link.
struct Element {
  // The tests fill this struct by position, so the order of the fields is part of every element
  // list below; a new field belongs at the end, with a default.
  int32_t charge;
  int32_t length;
  std::u16string name;
  std::u16string number = u"";
  int32_t attribute = 0;
  int32_t level = 2;
  bool join = false;
  int kind = 0;
  int32_t road = 0;  // road id of its entry
};

// What the recorded services answer from. A test changes these fields at any time and the next
// service call sees the change, because the services look the values up on each call.
struct Recorded {
  std::vector<Element> elements;
  int32_t total = 0;
  bool on = true;
  int resetCode = 0;
  int32_t schemes = 0;
  std::vector<int32_t> schemeTotals;
};
// The services' lambdas capture nothing, so they reach the running test's record through this
// pointer. It is set only between SetUp and TearDown; a service called outside that span would
// dereference null.
Recorded* g_rec = nullptr;

// Turns a cell id back into its element: ids start at 1, so cell 3 is elements[2]. There is no
// range check; the id must be one that the element service handed out.
const Element& el(int32_t cell) { return g_rec->elements[static_cast<size_t>(cell - 1)]; }

TmqChargeServices recorded_services() {
  TmqChargeServices g;
  g.summaryOn = [] { return g_rec->on ? 1 : 0; };
  g.resetCharges = [] { return g_rec->resetCode; };
  g.setSummaryPoint = [](const void*) { return 0; };
  g.elementCount = [] { return static_cast<int32_t>(g_rec->elements.size()); };
  g.chargeTotal = [] { return g_rec->total; };
  g.chargeCount = [] { return static_cast<int32_t>(g_rec->elements.size()); };
  g.element = [](int32_t i, TmqChargeElement* out) {
    // An index outside the list fails with -1 and leaves the output untouched.
    if (i < 0 || i >= static_cast<int32_t>(g_rec->elements.size())) return -1;
    const Element& e = g_rec->elements[static_cast<size_t>(i)];
    int32_t start = 0;
    // An element starts where the lengths before it end: with lengths 1000, 2000 and 500, element
    // 2 starts at 3000. Uncharged elements count here too, so later ones keep their true position
    // on the route.
    for (int32_t k = 0; k < i; ++k) start += g_rec->elements[static_cast<size_t>(k)].length;
    *out = TmqChargeElement{};
    out->cellId = static_cast<uint32_t>(i + 1);  // the cell names the element
    out->linkIndex = 1;
    out->length = e.length;
    // Each element owns two entries of the link list, so element 2 reports entry 4. The entry
    // ranges expected in the tests are therefore even numbers, and entryRoad halves an index to
    // get back to the element.
    out->entryIndex = static_cast<int16_t>(i * 2);
    out->flags = e.join ? kChargeJoinFlag : 0;
    out->charge = e.charge;
    out->startDistance = start;
    // Any kind other than 0 sets the same single flag, so the folding can tell only two kinds
    // apart.
    out->kindFlags = e.kind != 0 ? kChargeKindFlag : 0;
    return 0;
  };
  // Copies at most count - 1 units and then the terminator, and returns the length without it. The
  // terminator is written whatever the count, so count must be at least 1.
  auto copy = [](const std::u16string& t, char16_t* out, int32_t count) {
    int32_t n = 0;
    for (; n < count - 1 && n < static_cast<int32_t>(t.size()); ++n) out[n] = t[static_cast<size_t>(n)];
    out[n] = 0;
    return n;
  };
  // A static local can be used inside a lambda without being captured, which lets the two text
  // services below share the copy and still capture nothing.
  static decltype(copy) s_copy = copy;
  g.roadName = [](int32_t cell, int32_t, char16_t* out, int32_t count) { return s_copy(el(cell).name, out, count); };
  g.roadNumber = [](int32_t cell, int32_t, char16_t* out, int32_t count) {
    return s_copy(el(cell).number, out, count);
  };
  g.linkLevel = [](int32_t cell, int32_t, int32_t* level, int32_t* attribute) {
    *level = el(cell).level;
    *attribute = el(cell).attribute;
    return 0;
  };
  g.catalogMode = [] { return 0; };
  // Two route link list entries per element: 2i and 2i + 1.
  g.linkListCount = [] { return static_cast<int32_t>(g_rec->elements.size() * 2); };
  // Entries 4 and 5 both give the road of element 2, while the cell is 100 plus the entry index. A
  // cell id in a result thus tells which entry it was taken from.
  g.entryRoad = [](int32_t index, int32_t* cell, int32_t* road) {
    *cell = 100 + index;
    *road = g_rec->elements[static_cast<size_t>(index / 2)].road;
    return 0;
  };
  g.truckParams = [](void*) { return 0; };
  g.schemeCount = [] { return g_rec->schemes; };
  // The index counts from 0 here, whereas the tests ask for schemes from 1. With which at 1 the
  // recorded total is given, otherwise 100 plus the index, so the two kinds of answer cannot be
  // mistaken for each other.
  g.schemeCharges = [](int32_t index, int32_t* out, int32_t which) {
    *out = which == 1 ? g_rec->schemeTotals[static_cast<size_t>(index)] : 100 + index;
    return 0;
  };
  return g;
}

std::u16string text(const char16_t* t) { return std::u16string(t); }

class RouteSummary : public ::testing::Test {
 protected:
  // The record is in place before the services that read it are installed, so no service can run
  // without one.
  void SetUp() override {
    g_rec = &rec;
    state = std::make_unique<TmqHcFollowState>();
    tmq_hc_rp_SetFollowState(state.get());
    const TmqChargeServices g = recorded_services();
    tmq_hc_rp_SetChargeServices(&g);
  }
  // Services and state are detached first: the state object is freed with the fixture after this,
  // and the global pointer to it must not outlive it.
  void TearDown() override {
    tmq_hc_rp_SetChargeServices(nullptr);
    tmq_hc_rp_SetFollowState(nullptr);
    g_rec = nullptr;
  }
  // Folds into a buffer of exactly kSummaryItemMax items. The returned number is a section count
  // only when built is set; otherwise it may be an error code, so the list comes back empty and
  // the number is available through result alone.
  std::vector<TmqRouteSummaryItem> fold(int32_t* result = nullptr) {
    std::vector<TmqRouteSummaryItem> items(kSummaryItemMax);
    bool built = false;
    const int32_t n = tmq_hc_rp_FoldCharges(tmq_hc_rp_ChargeServices(), items.data(), &built);
    if (result != nullptr) *result = n;
    items.resize(built ? static_cast<size_t>(n) : 0);
    return items;
  }
  Recorded rec;
  std::unique_ptr<TmqHcFollowState> state;
};

TEST_F(RouteSummary, SectionsFollowTheRoadsAndTheirChargesAddUpToTheTotal) {
  // Two elements on the motorway G4, one on another road, then back.
  rec.elements = {{500, 1000, u"京港澳高速<北行>", u"G4"},
                  {700, 2000, u"京港澳高速", u"G4"},
                  {300, 500, u"机场路", u"S12"},
                  {0, 400, u"辅路"},  // no charge: passed over
                  {200, 800, u"京港澳高速", u"G4"}};
  rec.total = 1800;  // guidance's total differs from the element sum (1700)
  const auto items = fold();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(text(items[0].roadName), u"京港澳高速");  // cut before '<'
  EXPECT_EQ(text(items[0].roadNumber), u"G4");
  EXPECT_EQ(items[0].charge, 1200);
  // 1000 + 2000 from the two G4 elements. The motorway's return after the other road opens a
  // section of its own instead of adding to this one.
  EXPECT_EQ(items[0].distance, 3000);
  EXPECT_EQ(items[0].startDistance, 0);
  EXPECT_EQ(items[0].firstIndex, 0);
  EXPECT_EQ(items[0].lastIndex, 2);  // the last charged entry before the next section
  EXPECT_EQ(items[0].levelBits, 2u);
  EXPECT_EQ(text(items[1].roadName), u"机场路");
  EXPECT_EQ(items[1].charge, 300);
  EXPECT_EQ(items[1].startDistance, 3000);
  EXPECT_EQ(items[1].firstIndex, 4);
  EXPECT_EQ(items[1].lastIndex, 4);
  EXPECT_EQ(text(items[2].roadName), u"京港澳高速");
  // 1800 - 1200 - 300 leaves 300, although the last element itself charges 200: the last section
  // absorbs the difference, so the sections add up to guidance's total.
  EXPECT_EQ(items[2].charge, 1800 - 1200 - 300);  // the rest of guidance's total
  // The uncharged element before it makes no section but still occupies entries 6 and 7, so this
  // section begins at entry 8.
  EXPECT_EQ(items[2].firstIndex, 8);
  EXPECT_EQ(items[2].lastIndex, 8);
}

TEST_F(RouteSummary, FoldingRulesByCase) {
  struct Case {
    const char* what;
    std::vector<Element> elements;
    int32_t total;
    std::vector<std::pair<std::u16string, int32_t>> sections;  // name and charge
    std::vector<int32_t> distances;
  };
  // The distance shows which elements were counted. For kind 1, 12300 and 12800 both give 12
  // thousands, so the first charge stays and the distance is the second length, 1500; 12300 and
  // 13800 give 12 and 13, so charges and lengths add up to 26100 and 2500. In the last case the
  // attribute-1 element adds its 500 to the distance but leaves the name A alone.
  const std::vector<Case> cases = {
      {"nothing charged gives no sections", {{0, 100, u"A"}, {0, 200, u"B"}}, 0, {}, {}},
      {"charge kind 1 agreeing in thousands keeps the first charge",
       {{12300, 1000, u"A", u"", 0, 2, false, 1}, {12800, 1500, u"A", u"", 0, 2, false, 1}},
       12300,
       {{u"A", 12300}},
       {1500}},
      {"charge kind 1 differing in thousands adds up",
       {{12300, 1000, u"A", u"", 0, 2, false, 1}, {13800, 1500, u"A", u"", 0, 2, false, 1}},
       26100,
       {{u"A", 26100}},
       {2500}},
      {"a change of charge kind closes the section",
       {{100, 1000, u"A"}, {200, 1000, u"A", u"", 0, 2, false, 1}},
       300,
       {{u"A", 100}, {u"A", 200}},
       {1000, 1000}},
      {"a joined element adds to the section it follows",
       {{100, 1000, u"A"}, {50, 10, u"", u"", 0, 2, true}},
       150,
       {{u"A", 150}},
       {1010}},
      {"a first element that joins waits for the next one's names",
       {{50, 10, u"", u"", 0, 2, true}, {100, 1000, u"B"}},
       150,
       {{u"B", 150}},
       {1010}},
      {"overlapping names stay one section and the lower level names it",
       {{100, 1000, u"滨海大道", u"", 0, 3}, {100, 1000, u"滨海大道东段", u"", 0, 1}},
       200,
       {{u"滨海大道东段", 200}},
       {2000}},
      {"a special road takes the name of a section without one",
       {{100, 1000, u"", u"", 0}, {100, 1000, u"A", u"", 0}, {100, 500, u"Ramp", u"", 1}},
       300,
       {{u"A", 300}},
       {2500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rec.elements = c.elements;
    rec.total = c.total;
    const auto items = fold();
    // A wrong count must end the test here, since the loop below uses the item index on the
    // expected lists as well.
    ASSERT_EQ(items.size(), c.sections.size());
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(text(items[i].roadName), c.sections[i].first) << i;
      EXPECT_EQ(items[i].charge, c.sections[i].second) << i;
      EXPECT_EQ(items[i].distance, c.distances[i]) << i;
    }
  }
}

TEST_F(RouteSummary, MoreThanTwoHundredSectionsAreRefusedAndNoneIsWrittenPastTheLast) {
  // The names share the R but none contains another, so nothing overlaps and each of the 201
  // elements needs its own section, one more than allowed.
  for (int i = 0; i < 201; ++i) rec.elements.push_back({10, 100, u"R" + std::u16string(1, char16_t(0x4E00 + i))});
  rec.total = 2010;
  int32_t result = 0;
  EXPECT_TRUE(fold(&result).empty());
  EXPECT_EQ(result, kSummaryTooMany);
  // Cleared so that the check below sees only what this call does: after a refused fold the count
  // is 0 and the summary is not marked as built.
  state->listFlags = 0;
  EXPECT_EQ(tmq_hc_rp_GetSummaryCount(), 0);
  EXPECT_EQ(state->listFlags & list_flag::kSummaryBuilt, 0u);
}

TEST_F(RouteSummary, ARouteOfThirtySevenSectionsIsNotTakenForTooMany) {
  for (int i = 0; i < 37; ++i) rec.elements.push_back({10, 100, u"R" + std::u16string(1, char16_t(0x4E00 + i))});
  rec.total = 370;
  // A count and an error code come back through the same number of the fold, so a valid count has
  // to be accepted as a count whatever its value.
  EXPECT_EQ(tmq_hc_rp_GetSummaryCount(), 37);
  EXPECT_EQ(tmq_hc_rp_GetChargeTotal(), 370);
  TmqRouteSummaryItem item{};
  EXPECT_EQ(tmq_hc_rp_GetSummaryItem(36, &item), 0);
  EXPECT_EQ(item.roadName[1], char16_t(0x4E00 + 36));
}

TEST_F(RouteSummary, SlotsCacheTheCountAndHandOutItemsAndRoads) {
  // The uncharged element lies between the two A elements, so it does not split their section, yet
  // its road 8 still falls within the section's entries.
  rec.elements = {{500, 1000, u"A", u"", 0, 2, false, 0, 7},
                  {0, 100, u"B", u"", 0, 2, false, 0, 8},
                  {300, 1000, u"A", u"", 0, 2, false, 0, 7},
                  {200, 1000, u"C", u"", 0, 2, false, 0, 9}};
  rec.total = 1000;
  TmqRouteSummaryItem item{};
  EXPECT_EQ(tmq_hc_rp_GetSummaryItem(0, &item), 22);  // before the count: nothing counted yet
  EXPECT_EQ(tmq_hc_rp_GetSummaryCount(), 2);
  EXPECT_EQ(tmq_hc_rp_GetChargeTotal(), 1000);
  rec.total = 5;  // cached until the next full reset
  EXPECT_EQ(tmq_hc_rp_GetChargeTotal(), 1000);
  ASSERT_EQ(tmq_hc_rp_GetSummaryItem(1, &item), 0);
  EXPECT_EQ(text(item.roadName), u"C");
  EXPECT_EQ(tmq_hc_rp_GetSummaryItem(2, &item), 22);
  EXPECT_EQ(tmq_hc_rp_GetSummaryItem(0, nullptr), 22);

  // Section 0 covers entries 0..4: roads 7, 7, 8, 8, 7 give three pairs.
  TmqSummaryRoad pairs[8] = {};
  // Goes in as the room in the array and comes back as the number of pairs written, so it has to
  // be set again before each call.
  int32_t n = 8;
  ASSERT_EQ(tmq_hc_rp_GetSummaryRoads(0, pairs, &n), 0);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(pairs[0].roadId, 7);
  EXPECT_EQ(pairs[0].cellId, 100);
  EXPECT_EQ(pairs[1].roadId, 8);
  // Only neighbouring entries on the same road are merged; road 7 is listed again when the route
  // returns to it after road 8.
  EXPECT_EQ(pairs[2].roadId, 7);
  // Section 1 lies on one road: one pair.
  n = 8;
  ASSERT_EQ(tmq_hc_rp_GetSummaryRoads(1, pairs, &n), 0);
  EXPECT_EQ(n, 1);
  n = 2;
  ASSERT_EQ(tmq_hc_rp_GetSummaryRoads(0, pairs, &n), 0);
  EXPECT_EQ(n, 2);  // cut at the caller's count
  n = 8;
  // A section past the end gives -1 here, while GetSummaryItem answers 22 for the same index.
  EXPECT_EQ(tmq_hc_rp_GetSummaryRoads(2, pairs, &n), -1);
  n = 0;
  EXPECT_EQ(tmq_hc_rp_GetSummaryRoads(0, pairs, &n), 22);
}

TEST_F(RouteSummary, SwitchedOffAndGuidanceFailures) {
  rec.elements = {{500, 1000, u"A"}};
  rec.total = 500;
  rec.schemes = 2;
  rec.schemeTotals = {1500, 2500};
  // Scheme 2 is the recorded index 1, hence 2500. Valid numbers run from 1 to the scheme count, so
  // 0 and 3 are both refused below.
  EXPECT_EQ(tmq_hc_rp_GetSchemeCharges(2, 1), 2500);
  EXPECT_EQ(tmq_hc_rp_GetSchemeCharges(1, 0), 100);
  EXPECT_EQ(tmq_hc_rp_GetSchemeCharges(3, 1), kSummaryBadScheme);
  EXPECT_EQ(tmq_hc_rp_GetSchemeCharges(0, 1), kSummaryBadScheme);

  rec.resetCode = -1;
  TmqRouteSummaryItem item{};
  // A failed reset is reported as 2000 plus guidance's code: -1 becomes 1999.
  EXPECT_EQ(tmq_hc_rp_GetSummaryItem(0, &item), 2000 - 1);
  TmqSummaryRoad pairs[2];
  int32_t n = 2;
  EXPECT_EQ(tmq_hc_rp_GetSummaryRoads(0, pairs, &n), 2000 - 1);

  // The reset code is still -1, so these checks also show that being switched off is reported
  // ahead of a guidance failure.
  rec.on = false;
  EXPECT_EQ(tmq_hc_rp_GetSummaryItem(0, &item), kSummaryOff);
  EXPECT_EQ(tmq_hc_rp_GetSummaryRoads(0, pairs, &n), kSummaryOff);
  EXPECT_EQ(tmq_hc_rp_GetSchemeCharges(1, 1), kSummaryOff);
  // No count has succeeded in this test, so the stored value is still 0.
  EXPECT_EQ(tmq_hc_rp_GetSummaryCount(), 0);  // the stored values
  EXPECT_EQ(tmq_hc_rp_GetChargeCount(), 1);   // guidance's own count regardless
}

// Names overlap when either contains the other, in whichever order they are passed. An empty name
// overlaps nothing, and shared letters are not enough: AB and BA stay apart.
TEST(RouteSummaryNames, OverlapByCase) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    bool overlap;
  } cases[] = {{u"", u"A", false},
               {u"A", u"", false},
               {u"G4", u"G4", true},
               {u"京港澳高速", u"港澳", true},
               {u"港澳", u"京港澳高速", true},
               {u"AB", u"BA", false}};
  for (const Case& c : cases) EXPECT_EQ(tmq_hc_rp_NamesOverlap(c.a, c.b), c.overlap);
}

}  // namespace
