// The label lists of a frame: the placement collision test by kind, the
// class-priority sort, the full-list rule and the re-projection between frames.
#include <gtest/gtest.h>

#include "dyna_fixture.h"

namespace {

using dyna_fixture::Rig;

// kBox is the label being tried. kOverlapping shares x 150 to 160 and y 110 to 120 with it, while
// kApart starts at 300 on both axes and so meets neither.
constexpr TmqDynaBox kBox{100, 100, 160, 120};
constexpr TmqDynaBox kOverlapping{150, 110, 210, 130};
constexpr TmqDynaBox kApart{300, 300, 360, 320};

// Class 100 ranks before class 200 in the host's priority list.
const int32_t kPriority[] = {100, 200};

// Each row gets a fresh Rig, puts its existing records at kOverlapping and then offers kBox once.
// The answer and the reported index are both checked, because a replacement needs to know which
// record gives way.
TEST(DynaCollision, KindRulesDecidePlaceReplaceOrDrop) {
  struct Existing {
    int list;
    uint32_t kinds;
    int32_t cls;
  };
  struct Case {
    const char* what;
    // Records go into their list in this order, so the position here decides the index the
    // collision test reports.
    std::vector<Existing> existing;
    uint32_t mask;
    int32_t cls;
    int answer;
    // Counted within existing, and -1 when nothing is in the way. The loop below corrects it for
    // the extra POI record.
    int index;
  } cases[] = {
      {"POI over a perspective POI is dropped",
       {{kDynaPoiList, kDynaPoiPerspective, 300}},
       kDynaPoi,
       100,
       kDynaDrop,
       0},
      {"POI of higher rank replaces", {{kDynaPoiList, kDynaPoi, 200}}, kDynaPoi, 100, kDynaReplace, 0},
      {"POI of lower rank is dropped", {{kDynaPoiList, kDynaPoi, 100}}, kDynaPoi, 200, kDynaDrop, 0},
      {"POI of unranked classes is dropped", {{kDynaPoiList, kDynaPoi, 7}}, kDynaPoi, 8, kDynaDrop, 0},
      {"perspective POI ignores a smaller class and replaces a kind-4",
       {{kDynaPoiList, kDynaPoiPerspective, 5}, {kDynaPoiList, kDynaPoi, 9}},
       kDynaPoiPerspective,
       6,
       kDynaReplace,
       1},
      {"perspective POI is dropped by a greater class",
       {{kDynaPoiList, kDynaPoi, 9}, {kDynaPoiList, kDynaPoiPerspective, 7}},
       kDynaPoiPerspective,
       6,
       kDynaDrop,
       1},
      {"road name over a POI is dropped", {{kDynaPoiList, kDynaPoi, 1}}, kDynaRoadName, 0, kDynaDrop, 0},
      {"road name over a shield is dropped", {{kDynaShieldList, kDynaShield, 0}}, kDynaRoadName, 0, kDynaDrop, 0},
      {"route name replaces an ordinary name",
       {{kDynaRoadNameList, kDynaRoadName, 0}},
       kDynaRoadName | kDynaRoute,
       0,
       kDynaReplace,
       0},
      {"route name is dropped by a route name",
       {{kDynaRoadNameList, kDynaRoadName | kDynaRoute, 0}},
       kDynaRoadName | kDynaRoute,
       0,
       kDynaDrop,
       0},
      {"ordinary name is dropped by a route name",
       {{kDynaRoadNameList, kDynaRoadName | kDynaRoute, 0}},
       kDynaRoadName,
       0,
       kDynaDrop,
       0},
      {"shield over a POI is dropped", {{kDynaPoiList, kDynaPoi, 1}}, kDynaShield, 0, kDynaDrop, 0},
      {"shield over a road name is placed", {{kDynaRoadNameList, kDynaRoadName, 0}}, kDynaShield, 0, kDynaPlace, -1},
      {"route shield replaces an ordinary shield",
       {{kDynaShieldList, kDynaShield, 0}},
       kDynaShield | kDynaRoute,
       0,
       kDynaReplace,
       0},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.t->settings.hostPriority = kPriority;
    rig.t->settings.hostPriorityCount = 2;
    rig.t->settings.displayWord = 1u << 22;        // the host's list alone ranks
    // This record takes index 0 of the POI list. It shows that a box apart from the candidate is
    // passed over, and it shifts the row's own POI records up by one.
    rig.Put(kDynaPoiList, kDynaPoi, kApart, 100);  // never in the way
    for (const Existing& e : c.existing) rig.Put(e.list, e.kinds, kOverlapping, e.cls);
    // 99 is neither -1 nor an index a row can expect, so a call that leaves the index unwritten
    // fails the check.
    int index = 99;
    const int answer = tmq_tile_TestDynaTextCollision(rig.r.get(), kBox, c.cls, c.mask, &index);
    // Only rows whose records lie in the POI list need the shift. The row replacing a kind-4 has
    // index 1 and expects 2; a road name or shield row keeps 0, and the placed shield keeps -1.
    const int expectIndex = c.index >= 0 && c.existing[0].list == kDynaPoiList ? c.index + 1 : c.index;
    EXPECT_EQ(answer, c.answer) << c.what;
    EXPECT_EQ(index, expectIndex) << c.what;
  }
}

TEST(DynaCollision, BoxesApartAreAlwaysPlaced) {
  Rig rig;
  // Gives every list one record of one kind bit: list 0 gets 1 << 2 = 4, list 1 gets 1 << 0 = 1
  // and list 2 gets 1 << 1 = 2. All lie at kApart, so a wrong answer can't come from an empty
  // list.
  for (int list = 0; list < kDynaListCount; ++list) rig.Put(list, 1u << (list == 0 ? 2 : list - 1), kApart, 1);
  for (uint32_t mask : {kDynaPoi, kDynaPoiPerspective, kDynaRoadName, kDynaShield, kDynaRoadName | kDynaRoute}) {
    // Starts at 5 so that the -1 for a free place has to be written by the call.
    int index = 5;
    EXPECT_EQ(tmq_tile_TestDynaTextCollision(rig.r.get(), kBox, 1, mask, &index), kDynaPlace) << mask;
    EXPECT_EQ(index, -1);
  }
}

// Put adds records without a collision test, so identical boxes can fill the list. Once it is
// full, a commit must return null and leave the count at capacity, even though the answer passed
// in says to place.
TEST(DynaLists, AFullListHasNoFreeSlotAndCommitsNothing) {
  Rig rig;
  for (int i = 0; i < kDynaListCapacity; ++i) rig.Put(kDynaPoiList, kDynaPoi, kApart);
  EXPECT_EQ(tmq_tile_DynaFreeSlot(rig.r.get(), kDynaPoiList), nullptr);
  TmqDynaText extra;
  EXPECT_EQ(tmq_tile_CommitDynaText(rig.r.get(), kDynaPoiList, extra, kDynaPlace, -1), nullptr);
  EXPECT_EQ(rig.d().counts[kDynaPoiList], kDynaListCapacity);
  // A replacement index outside the list is refused.
  EXPECT_EQ(tmq_tile_CommitDynaText(rig.r.get(), kDynaRoadNameList, extra, kDynaReplace, 0), nullptr);
}

// The input classes are 200, 7, 100, 200. Class 100 ranks first, the two 200s keep their input
// order b1, b2, and class 7, which is not in the host's list, goes last.
TEST(DynaLists, SortOrdersByClassPriorityAndKeepsTies) {
  Rig rig;
  tmq_tile_SortPoiDynaText(rig.r.get());  // empty: nothing happens
  EXPECT_EQ(rig.d().counts[kDynaPoiList], 0);
  rig.t->settings.hostPriority = kPriority;
  rig.t->settings.hostPriorityCount = 2;
  rig.t->settings.displayWord = 1u << 22;
  rig.Put(kDynaPoiList, kDynaPoi, kBox, 200, u"b1");
  rig.Put(kDynaPoiList, kDynaPoi, kBox, 7, u"x");
  rig.Put(kDynaPoiList, kDynaPoi, kBox, 100, u"a");
  rig.Put(kDynaPoiList, kDynaPoi, kBox, 200, u"b2");
  tmq_tile_SortPoiDynaText(rig.r.get());
  const char16_t* order[] = {u"a", u"b1", u"b2", u"x"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(std::u16string(rig.d().records[kDynaPoiList][i].text), order[i]) << i;
}

// The two marks have different lifetimes: clearing this pass's mark must leave kDynaDrawnLast set.
// Clearing the lists goes further, zeroing the count and also the flags of the stored record,
// which is still readable at index 0.
TEST(DynaLists, ClearDrawnClearsOnlyThisPassMark) {
  Rig rig;
  TmqDynaText& a = rig.Put(kDynaShieldList, kDynaShield, kBox);
  a.flags |= kDynaDrawn | kDynaDrawnLast;
  tmq_tile_ClearDynaTextDrawn(rig.r.get());
  EXPECT_EQ(a.flags & kDynaDrawn, 0u);
  EXPECT_NE(a.flags & kDynaDrawnLast, 0u);
  tmq_tile_ClearDynaTextLists(rig.r.get());
  EXPECT_EQ(rig.d().counts[kDynaShieldList], 0);
  EXPECT_EQ(rig.d().records[kDynaShieldList][0].flags, 0u);
}

// Every list gets the same three anchors, with the one off the window in the middle. Dropping it
// must close the gap, so "n" moves from index 2 to index 1 and still follows "c".
TEST(DynaReproject, DropsRecordsOffTheViewAndKeepsTheOrder) {
  Rig rig;
  // Anchors: the view centre, a point far east (off the window), a point 50 px north.
  int32_t nx = 0, ny = 0;
  // The view centre is at screen (400, 240), so y 190 lies 50 pixels above it.
  ASSERT_EQ(tmq_tile_ScreenToMap(&rig.view, 400, 190, &nx, &ny), 0);
  struct Anchor {
    int32_t x, y;
  } anchors[] = {{dyna_fixture::kShaTinX, dyna_fixture::kShaTinY},
                 {dyna_fixture::kShaTinX + 3600000, dyna_fixture::kShaTinY},
                 {nx, ny}};
  for (int list = 0; list < kDynaListCount; ++list) {
    for (int i = 0; i < 3; ++i) {
      const uint32_t kinds = list == kDynaPoiList        ? kDynaPoiPerspective
                             : list == kDynaRoadNameList ? kDynaRoadName
                                                         : kDynaShield;
      // Only the size of this box matters, 31 by 10. Its position at the origin is stale on
      // purpose and must be replaced by one worked out from the anchor.
      TmqDynaText& rec = rig.Put(list, kinds, TmqDynaBox{0, 0, 31, 10}, 0, i == 0 ? u"c" : i == 1 ? u"far" : u"n");
      rec.anchorX = anchors[i].x;
      rec.anchorY = anchors[i].y;
    }
  }
  // The last argument 0 empties the road name list, even of names whose anchors are still in view;
  // the next test passes 1 and keeps them.
  tmq_tile_ReprojectDynaText(rig.r.get(), &rig.view, 0);
  EXPECT_EQ(rig.d().counts[kDynaRoadNameList], 0);
  for (int list : {kDynaPoiList, kDynaShieldList}) {
    // Must stop the test on a wrong count, since records 0 and 1 are read next.
    ASSERT_EQ(rig.d().counts[list], 2) << list;
    const TmqDynaText& c = rig.d().records[list][0];
    const TmqDynaText& n = rig.d().records[list][1];
    EXPECT_EQ(std::u16string(c.text), u"c");
    EXPECT_EQ(std::u16string(n.text), u"n");
    // Width 31 and height 10 centred on the new screen point.
    EXPECT_EQ(c.box.left, 400 - 15);
    // The odd width shows the rounding: half of 31 is 15 in integers, so left is 385, and right is
    // left plus the full width, 416, not 400 + 15.
    EXPECT_EQ(c.box.right, 400 - 15 + 31);
    EXPECT_EQ(c.box.top, 240 - 5);
    EXPECT_EQ(n.box.top, 190 - 5);
    EXPECT_EQ(c.flags & kDynaDrawn, 0u);
  }
}

TEST(DynaReproject, KeepsRoadNamesWhenAsked) {
  Rig rig;
  TmqDynaText& rec = rig.Put(kDynaRoadNameList, kDynaRoadName, TmqDynaBox{0, 0, 20, 10});
  rec.anchorX = dyna_fixture::kShaTinX;
  rec.anchorY = dyna_fixture::kShaTinY;
  tmq_tile_ReprojectDynaText(rig.r.get(), &rig.view, 1);
  ASSERT_EQ(rig.d().counts[kDynaRoadNameList], 1);
  // The anchor is the view centre at x 400 and the box is 20 wide, so left is 400 - 10 = 390.
  EXPECT_EQ(rig.d().records[kDynaRoadNameList][0].box.left, 390);
}

}  // namespace
