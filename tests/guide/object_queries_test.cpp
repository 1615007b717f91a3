// Queries on the guidance objects of a route planned on a drawn map: heads
// with whole seconds, the junction-view adjustment, whether the next object
// is to be shown yet, the link the vehicle enters it on, the key link after
// it and the repeat limit of U-turn prompts.
#include "guide/object_queries.h"

#include <gtest/gtest.h>

#ifdef NAVI_HAVE_MAPC
#include "guide/guide_update.h"
#include "guide/prompt_events.h"
#include "guide_rig.h"

namespace {

using guide_test::GuideRig;

struct QueryRig : GuideRig {
  QueryRig() : GuideRig(drawn::DrawnMap(guide_test::kDogLeg, guide_test::kDogLegRoads)) { matched.output.status = 0; }
  ~QueryRig() { tmq_gd_SetPromptEvents(nullptr); }
  TmqGuideObject& at(int i) { return work->objects.slots[i]; }
};

TEST(ObjectQueries, HeadsInWholeSeconds) {
  QueryRig g;
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ae"));
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  EXPECT_EQ(tmq_gd_GetObjectCount(&g.engine), 3);
  TmqGuideCommon head;
  for (auto [tenths, seconds] : {std::pair{123, 12}, {125, 13}, {-5, 0}}) {
    g.at(0).common.timeAhead = tenths;
    ASSERT_EQ(tmq_gd_GetObjectInfo(&g.engine, 0, &head), 0);
    EXPECT_EQ(head.timeAhead, seconds) << tenths;
  }
  EXPECT_EQ(tmq_gd_GetObjectInfo(&g.engine, 8, &head), -1);
  EXPECT_EQ(tmq_gd_GetObjectInfo(&g.engine, 0, nullptr), -1);
  // A junction view 20 m past its own point reports its inner part.
  TmqGuideObject& v = g.at(1);
  v.common.type = 8;
  guide_object::set_sub_kind(v.common, 1);
  v.common.head |= (2u << 16) | (7u << 9);
  v.common.distanceAhead = -20;
  v.common.timeAhead = 100;
  v.innerLength = 80;
  v.innerTime = 60;
  ASSERT_EQ(tmq_gd_GetObjectInfo(&g.engine, 1, &head), 0);
  EXPECT_EQ(head.distanceAhead, 60);
  EXPECT_EQ(head.gap, 80);
  EXPECT_EQ(head.timeAhead, 16);  // (100 + 60 + 5) / 10
  EXPECT_EQ(head.direction, 2);
}

TEST(ObjectQueries, NextObjectShownWithinItsRange) {
  QueryRig g;
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ae"));
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  EXPECT_EQ(tmq_gd_NextObjectInRange(&g.engine), 0);  // not on a road
  // The display leads the prompt by 100 m: the turn at b (gap 160) shows
  // from 60 m before it.
  TmqGuidePromptEvents ev;
  ev.leadDistance = [](int32_t, int) { return int32_t{100}; };
  tmq_gd_SetPromptEvents(&ev);
  g.place('a', 'b', 90);
  ASSERT_EQ(tmq_gd_Update(&g.engine), 0);
  g.work->objects.fresh = 0;
  ASSERT_EQ(g.at(0).common.gap, g.at(0).common.distanceAhead + 90);
  EXPECT_EQ(tmq_gd_NextObjectInRange(&g.engine), 0);
  g.place('a', 'b', 101);
  ASSERT_EQ(tmq_gd_Update(&g.engine), 0);
  EXPECT_EQ(tmq_gd_NextObjectInRange(&g.engine), 1);
  // While the objects are fresh there is no lead.
  g.work->objects.fresh = 1;
  g.place('a', 'b', 40);
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  ASSERT_EQ(tmq_gd_Update(&g.engine), 0);
  EXPECT_EQ(tmq_gd_NextObjectInRange(&g.engine), 1);

  // The vehicle enters the turn at b on a-b, at its node b.
  TmqEntryLink in;
  ASSERT_EQ(tmq_gd_GetNextObjectLink(&g.engine, &in), 0);
  const auto ab = g.link('a', 'b');
  EXPECT_EQ(static_cast<int32_t>(in.cellId), ab.cell);
  EXPECT_EQ(static_cast<int32_t>(in.linkId), ab.link);
  EXPECT_EQ(in.x, g.at(0).common.x);
  EXPECT_EQ(in.segment, 0);
  EXPECT_GE(in.angle, 0);
  EXPECT_LT(in.angle, 360);
  // The road after the turn at b is Side Street.
  uint32_t cell = 0;
  int32_t link = 0;
  ASSERT_EQ(tmq_gd_FindKeyLinkAfterObject(&g.engine, 0, &cell, &link), 0);
  const auto bd = g.link('b', 'd');
  EXPECT_EQ(static_cast<int32_t>(cell), bd.cell);
  EXPECT_EQ(link, bd.link);
  EXPECT_EQ(tmq_gd_FindKeyLinkAfterObject(&g.engine, 3, &cell, &link), -1);
}

TEST(ObjectQueries, RepeatLimitOfUTurnPrompts) {
  QueryRig g;
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ae"));
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  TmqGuidePromptEvents ev;
  ev.buildPrompt = [](TmqPhraseCode*, int, int, int* slot) {
    *slot = 0;
    return 3;
  };
  tmq_gd_SetPromptEvents(&ev);
  ASSERT_EQ(tmq_gd_SetParam(&g.engine, 420, 2), 0);
  TmqPhraseCode* codes = reinterpret_cast<TmqPhraseCode*>(g.work.get());  // never written by the stand-in
  int slot = -1;
  g.at(0).common.direction = 4;
  for (int k = 0; k < 2; ++k) {
    g.at(0).common.x += 100;
    EXPECT_EQ(tmq_gd_BuildObjectPrompt(&g.engine, 0, 8, codes, &slot), 3) << k;
    EXPECT_EQ(slot, 0);
  }
  g.at(0).common.x += 100;
  EXPECT_EQ(tmq_gd_BuildObjectPrompt(&g.engine, 0, 8, codes, &slot), 0);
  EXPECT_EQ(tmq_gd_BuildObjectPrompt(&g.engine, 1, 8, codes, &slot), 3);
  // Another kind of turn starts the count again.
  g.at(0).common.direction = 2;
  EXPECT_EQ(tmq_gd_BuildObjectPrompt(&g.engine, 0, 8, codes, &slot), 3);
  EXPECT_EQ(g.work->repeatCount, 0);
  EXPECT_EQ(tmq_gd_BuildObjectPrompt(&g.engine, 0, 0, codes, &slot), 0);
}

// What the junction-view and link-reference queries give for each kind of
// object: a view its junction and picture keys, an object with link
// references its third code and the flag of odd codes, any other -1.
TEST(ObjectQueries, KindPictureAndReferenceInfo) {
  struct Case {
    const char* what;
    uint8_t type;
    int sub, third;
    bool refs;
    int kind, pictures, count;  // results
    int32_t code, flag;          // outs (-9: left alone)
  } cases[] = {
      {"a junction view", 8, 1, 0, false, 0, 0, 0, 462, 0},
      {"references, odd code", 0, 0, 3, true, 0, -1, 0, 3, 1},
      {"references, even code", 0, 0, 4, true, 0, -1, 0, 4, 0},
      {"references, code 6", 0, 0, 6, true, 0, -1, 0, 6, -9},
      {"a plain turn", 0, 0, 0, false, -1, -1, -1, -9, -9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TmqGuideObject o;
    tmq_gd_ClearObject(&o);
    o.common.type = c.type;
    guide_object::set_sub_kind(o.common, c.sub);
    guide_object::set_third_code(o.common, c.third);
    if (c.refs) o.common.head |= 1u << 31;
    o.detail1 = 3907599, o.detail2 = 462, o.detail3 = 49;
    o.viewKeys[0].picture = 3907599, o.viewKeys[1].picture = 462;
    o.refCount = 2;
    int32_t cell = -9, code = -9, view = -9, count = -9, flag = -9;
    EXPECT_EQ(tmq_gd_GetObjectKindInfo(&o, &cell, &code, &view), c.kind);
    EXPECT_EQ(code, c.code);
    if (c.type == 8) {
      EXPECT_EQ(cell, 3907599);
      EXPECT_EQ(view, 49);
    } else {
      EXPECT_EQ(cell, -9);
    }
    TmqGuideViewKey a{}, b{};
    EXPECT_EQ(tmq_gd_GetObjectPictures(&o, &a, &b), c.pictures);
    if (c.pictures == 0) {
      EXPECT_EQ(b.picture, 462u);
    }
    EXPECT_EQ(tmq_gd_GetObjectLinkRefCount(&o, &count, &flag), c.count);
    EXPECT_EQ(flag, c.flag);
    if (c.count == 0) {
      EXPECT_EQ(count, 2);
    }
  }
  EXPECT_EQ(tmq_gd_GetObjectKindInfo(nullptr, nullptr, nullptr, nullptr), -1);
}

}  // namespace
#endif
