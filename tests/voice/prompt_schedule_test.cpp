// Scheduling the prompt events of an object and selecting the due one by
// distance and speed, on hand-made rings.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "prompt_fixture.h"
#include "voice/walk_objects.h"

namespace prompttest {
namespace {

std::vector<TmqPromptEvent> events_of(const PromptRig& rig, int s) {
  std::vector<TmqPromptEvent> out;
  for (int i = 0; i < rig.count(); ++i)
    if (slot(rig.at(i)) == s) out.push_back(rig.at(i));
  return out;
}

TEST(PromptScheduling, FirstObjectAfterARestartHasNoLead) {
  PromptRig rig;
  ASSERT_EQ(rig.vg.startState, TMQ_PROMPT_START_RESTART);
  rig.put(0, 0, 0, 1200, 1200);
  ASSERT_EQ(tmq_voice_ScheduleObjectPrompts(&rig.vg, 0, 1), 0);
  const std::vector<TmqPromptEvent> ev = events_of(rig, 0);
  ASSERT_EQ(ev.size(), 5u);
  // An announcement now, closing where the first window opens, then every
  // window at its own start. The 1050 m window lies in the band next to the
  // object's own (1100-1200 m), so it is left out.
  EXPECT_EQ(kind(ev[0]), TMQ_EVENT_EARLY);
  EXPECT_EQ(ev[0].start, 1200);
  EXPECT_EQ(ev[0].end, 550);
  const int32_t starts[] = {550, 350, 150, 45};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(kind(ev[i + 1]), TMQ_EVENT_WINDOW);
    EXPECT_EQ(ev[i + 1].start, starts[i]) << i;
    EXPECT_EQ(sub_kind(ev[i + 1]), 3 - i);
    EXPECT_FALSE(chained(ev[i + 1]));
  }
  // A second scheduling of the slot is refused.
  EXPECT_EQ(tmq_voice_ScheduleObjectPrompts(&rig.vg, 0, 1), -1);
  EXPECT_EQ(tmq_voice_ScheduleObjectPrompts(&rig.vg, 8, 1), -1);

  // Too close for any window: one plain event from its free distance.
  PromptRig close;
  close.put(0, 0, 0, 30, 400);
  ASSERT_EQ(tmq_voice_ScheduleObjectPrompts(&close.vg, 0, 1), 0);
  ASSERT_EQ(close.count(), 1);
  EXPECT_EQ(kind(close.at(0)), TMQ_EVENT_PLAIN);
  EXPECT_EQ(close.at(0).start, 30);
  EXPECT_EQ(close.at(0).end, 0);
  // An object that is not announced gets nothing.
  PromptRig shown;
  shown.put(0, 0, 0, 800, 800).common.maneuver = 0;
  EXPECT_EQ(tmq_voice_ScheduleObjectPrompts(&shown.vg, 0, 1), 0);
  EXPECT_EQ(shown.count(), 0);
}

TEST(PromptScheduling, ObjectCloseBehindTheOneBeforeGetsAnEarlyPrompt) {
  // 250 m behind the object before, lead 25: 225 m lies in the band from 200
  // and no distance window fits, so an early prompt from 225 m (code 2) and
  // the now window.
  PromptRig rig;
  rig.vg.startState = TMQ_PROMPT_START_STARTED;
  rig.put(0, 0, 0, 400, 400);
  TmqPromptEvent before = event(0, TMQ_EVENT_WINDOW, 1, 150, 100, 1);
  tmq_voice_InsertEvent(&rig.vg, &before);
  rig.put(1, 0, 0, 650, 250, 5, 4);
  ASSERT_EQ(tmq_voice_ScheduleObjectPrompts(&rig.vg, 1, 1), 0);
  const std::vector<TmqPromptEvent> ev = events_of(rig, 1);
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(kind(ev[0]), TMQ_EVENT_EARLY);
  EXPECT_EQ(sub_kind(ev[0]), 6);
  EXPECT_EQ(code(ev[0]), 2);
  EXPECT_EQ(ev[0].start, 225);
  // It closes where the now window opens (45 m before the object).
  EXPECT_EQ(ev[0].end, 45);
  EXPECT_EQ(kind(ev[1]), TMQ_EVENT_WINDOW);
  EXPECT_EQ(sub_kind(ev[1]), 0);
  EXPECT_EQ(ev[1].start, 45);
}

TEST(PromptScheduling, ApproachEventKeepsItsGapToTheNextPrompt) {
  PromptRig rig;
  rig.put(0, 0, 0, 500, 500);
  TmqPromptEvent x = event(0, TMQ_EVENT_WINDOW, 2, 350, 300);
  tmq_voice_InsertEvent(&rig.vg, &x);
  rig.put(4, 8, 3, 400, 400);
  TmqPromptEvent m = event(4, TMQ_EVENT_APPROACH, 7, 310, 150);
  ASSERT_EQ(tmq_voice_InsertEvent(&rig.vg, &m), 2);
  // It opened 60 m before the junction's window; it now opens 80 m before.
  EXPECT_EQ(m.start, 330);
  EXPECT_EQ(m.end, 290);
  EXPECT_EQ(slot(rig.at(0)), 4);
  // A now-window approach event with only a later prompt is suppressed.
  TmqPromptEvent now = event(4, TMQ_EVENT_APPROACH, 0, 390, 380);
  tmq_voice_InsertEvent(&rig.vg, &now);
  EXPECT_TRUE(suppressed(now));
}

TEST(PromptScheduling, SideRoadOnTheTurnSideIsWarnedOf) {
  PromptRig rig;
  rig.vg.startState = TMQ_PROMPT_START_STARTED;
  // The junction at the end of ring entry 5, 600 m ahead; a side road on the
  // right 200 m before it and 300 m before it, one on the left 100 m before.
  rig.put(0, 0, 0, 600, 600, 2, 5);
  rig.work->ring.entries[3].w[3] |= 1u << 30;
  rig.work->ring.entries[2].w[3] |= 1u << 30;
  rig.work->ring.entries[4].w[3] |= 1u << 31;
  ASSERT_EQ(tmq_voice_ScheduleObjectPrompts(&rig.vg, 0, 2), 0);
  std::vector<TmqPromptEvent> side;
  for (const TmqPromptEvent& e : events_of(rig, 0))
    if (kind(e) == TMQ_EVENT_SIDE_ROAD) side.push_back(e);
  ASSERT_EQ(side.size(), 1u);
  EXPECT_EQ(side[0].end, 200);
  EXPECT_EQ(side[0].start, 240);
  EXPECT_TRUE(aligned(side[0]));
  EXPECT_EQ(sub_kind(side[0]), 7);
  // Parameter 109 off: none.
  PromptRig off;
  off.vg.startState = TMQ_PROMPT_START_STARTED;
  off.switch_param(109, 0);
  off.put(0, 0, 0, 600, 600, 2, 5);
  off.work->ring.entries[3].w[3] |= 1u << 30;
  ASSERT_EQ(tmq_voice_ScheduleObjectPrompts(&off.vg, 0, 2), 0);
  for (const TmqPromptEvent& e : events_of(off, 0)) EXPECT_NE(kind(e), TMQ_EVENT_SIDE_ROAD);
}

TEST(PromptSelection, NowPromptsAreDueEarlierAtSpeed) {
  // Speed lead: m/s, less 10 above 10 m/s; class lead 12 on road class 1.
  const struct {
    int kmh;
    int subKind;
    int32_t distance;
    bool due;
  } cases[] = {
      {90, 0, 72, true},  {90, 0, 73, false},  {20, 0, 62, true},   {20, 0, 63, false},
      {0, 0, 62, true},   {200, 0, 92, true},  {200, 0, 93, false}, {90, 0, 24, false},
      {90, 1, 150, true}, {90, 1, 151, false}, {90, 1, 99, false},  {20, 1, 100, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kmh << " km/h, " << c.distance << " m, sub-kind " << c.subKind);
    PromptRig rig;
    rig.speed(c.kmh);
    rig.put(0, 0, 0, c.distance, 1000);
    const TmqPromptEvent e =
        c.subKind == 0 ? event(0, TMQ_EVENT_WINDOW, 0, 45, 25) : event(0, TMQ_EVENT_WINDOW, 1, 150, 100);
    rig.vg.events[0] = e;
    tmq_voice_SetEventCount(&rig.vg, 1);
    TmqPromptEvent first, second;
    EXPECT_EQ(tmq_voice_SelectEvent(&rig.vg, 0, 0, 0, &first, &second), c.due ? 1 : 0);
    EXPECT_EQ(spoken(rig.at(0)), c.due);
    // A spoken event is not chosen again.
    EXPECT_EQ(tmq_voice_SelectEvent(&rig.vg, 0, 0, 0, &first, &second), 0);
  }
}

TEST(PromptSelection, ExitPromptsNeedRoomAfterTheEntry) {
  const struct {
    int kmh;
    uint16_t carried;
    bool due;
  } cases[] = {{30, 90, true}, {40, 90, false}, {50, 100, true}, {60, 100, false}, {90, 120, true}, {30, 70, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kmh << " km/h, carried " << c.carried);
    PromptRig rig;
    rig.speed(c.kmh);
    rig.put(0, 8, 1, -10, 500).innerLength = c.carried;
    rig.vg.events[0] = event(0, TMQ_EVENT_EXIT, 1, -5, -30);
    tmq_voice_SetEventCount(&rig.vg, 1);
    TmqPromptEvent first, second;
    EXPECT_EQ(tmq_voice_SelectEvent(&rig.vg, 0, 0, 0, &first, &second), c.due ? 1 : 0);
  }
}

TEST(PromptSelection, RepeatAndChainedSecondObject) {
  PromptRig rig;
  rig.put(0, 0, 2, 300, 300);
  rig.put(1, 0, 5, 450, 150, 5, 3);
  rig.vg.lastPromptX = -1;
  TmqPromptEvent far = event(0, TMQ_EVENT_WINDOW, 4, 1050, 1000);
  TmqPromptEvent near = event(0, TMQ_EVENT_WINDOW, 1, 150, 100);
  TmqPromptEvent side = event(1, TMQ_EVENT_SIDE_ROAD, 7, 200, 150);
  TmqPromptEvent joined = event(1, TMQ_EVENT_WINDOW, 1, 150, 100);
  set_chained(joined, true);
  const TmqPromptEvent list[] = {far, near, side, joined};
  std::copy(std::begin(list), std::end(list), rig.vg.events);
  tmq_voice_SetEventCount(&rig.vg, 4);
  TmqPromptEvent first, second;
  // A repeat takes the first event whatever its window and marks nothing;
  // the next object's chained window comes with it.
  ASSERT_EQ(tmq_voice_SelectEvent(&rig.vg, 0, 1, 0, &first, &second), 2);
  EXPECT_EQ(first.start, 1050);
  EXPECT_FALSE(spoken(rig.at(0)));
  EXPECT_EQ(tmq_voice_GetFollowOnObject(&rig.vg, 0), -1);
  // Driving on to 120 m: the near window with the next object's chained
  // window joined; the side-road warning between them is passed over.
  rig.work->objects.slots[0].common.distanceAhead = 120;
  ASSERT_EQ(tmq_voice_SelectEvent(&rig.vg, 0, 0, 0, &first, &second), 2);
  EXPECT_EQ(first.start, 150);
  EXPECT_EQ(slot(second), 1);
  EXPECT_TRUE(spoken(rig.at(1)));
  EXPECT_EQ(tmq_voice_GetFollowOnObject(&rig.vg, 0), 1);
  // Without a route nothing but approach events can be chosen.
  rig.route.valid = 0;
  rig.work->objects.slots[0].common.distanceAhead = 1020;
  EXPECT_EQ(tmq_voice_SelectEvent(&rig.vg, 0, 0, 0, &first, &second), 0);
}

TEST(PromptScheduling, WalkingUsesItsOwnWindows) {
  PromptRig rig;
  rig.work->runMode = 1;
  rig.put(0, 0, 0, 1300, 1300);
  ASSERT_EQ(tmq_voice_WalkScheduleObjectPrompts(&rig.vg, 0, 1), 0);
  rig.work->objects.slots[0].common.distanceAhead = 1010;
  TmqPromptEvent first, second;
  ASSERT_EQ(tmq_voice_WalkSelectEvent(&rig.vg, 0, 0, 0, &first, &second), 1);
  EXPECT_EQ(sub_kind(first), 4);
  EXPECT_EQ(first.start, 1020);
  EXPECT_EQ(first.end, 1000);
  // The walking now window is 25 to 5 m.
  rig.work->objects.slots[0].common.distanceAhead = 10;
  ASSERT_EQ(tmq_voice_WalkSelectEvent(&rig.vg, 0, 0, 0, &first, &second), 1);
  EXPECT_EQ(sub_kind(first), 0);
  EXPECT_EQ(first.start, 25);
  EXPECT_EQ(first.end, 5);
  EXPECT_EQ(tmq_voice_GetLeadDistance(400, 3), 45);
  EXPECT_EQ(tmq_voice_GetLeadDistance(99, 1), 0);
  EXPECT_EQ(tmq_voice_GetLeadDistance(200, 4), 25);
  EXPECT_EQ(tmq_voice_GetLeadDistance(500, 0), 25);
}

}  // namespace
}  // namespace prompttest

namespace prompttest {
namespace {

TEST(WalkObjects, CloseObjectsMerge) {
  PromptRig rig;
  const struct {
    const char* what;
    int type, sub, gap;
    int prevType, prevSub;  // -1: no object before
    int result;
  } cases[] = {
      {"junctions 8 m apart", 0, 0, 8, 0, 0, 1},
      {"junctions 11 m apart", 0, 0, 11, 0, 0, 0},
      {"a junction close behind a lane hint", 0, 0, 3, 8, 7, -1},
      {"a waypoint 20 m after a junction", 7, 1, 20, 0, 0, -1},
      {"a waypoint 25 m after it", 7, 1, 25, 0, 0, 0},
      {"the destination 29 m after it", 7, 0, 29, 0, 0, -1},
      {"a junction view never goes into the one before", 8, 1, 5, 0, 0, 0},
      {"the first object", 0, 0, 50, -1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TmqGuideObject& x = rig.put(1, c.type, c.sub, 300, c.gap);
    const TmqGuideObject* p = nullptr;
    if (c.prevType >= 0) p = &rig.put(0, c.prevType, c.prevSub, 300 - c.gap, 300 - c.gap);
    EXPECT_EQ(tmq_voice_WalkMergeTest(&rig.vg, &x, p), c.result);
  }
  // Absorbing: the object before carries the new one's gap and end.
  TmqGuideObject& p = rig.put(0, 0, 0, 292, 292);
  TmqGuideObject x = rig.put(1, 0, 0, 300, 8, 2, 4);
  ASSERT_EQ(tmq_voice_ApplyWalkMerge(&rig.vg, &x, 0, 1), 0);
  EXPECT_EQ(p.innerLength, 8);
  EXPECT_EQ(p.toRing, 5);
  // Taking over: the new object gets the slot with both gaps.
  TmqPromptEvent e = event(0, TMQ_EVENT_WINDOW, 1, 120, 100);
  tmq_voice_InsertWalkEvent(&rig.vg, &e);
  ASSERT_EQ(rig.count(), 1);
  TmqGuideObject dest = rig.put(1, 7, 0, 310, 18);
  ASSERT_EQ(tmq_voice_ApplyWalkMerge(&rig.vg, &dest, 0, -1), 0);
  EXPECT_EQ(rig.work->objects.slots[0].common.type, 7);
  EXPECT_EQ(rig.work->objects.slots[0].common.gap, 18 + 292);
  EXPECT_EQ(rig.count(), 0);
}

}  // namespace
}  // namespace prompttest
