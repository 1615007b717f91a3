// The prompt windows of each object type, the distance bands, and the event
// list's insertion, switches, overlap resolution, retiring and suppression
// after a repeat.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "prompt_fixture.h"

namespace prompttest {
namespace {

struct WindowCase {
  const char* what;
  int type, sub, level;
  uint32_t subEntryWord;
  std::vector<std::vector<int>> windows;  // code, sub-kind, start, end; near to far
  int level_out;
};

TEST(PromptWindows, ByObjectTypeAndLevel) {
  const WindowCase cases[] = {
      {"ordinary turn",
       0,
       0,
       1,
       0,
       {{0, 0, 45, 25}, {1, 1, 150, 100}, {3, 2, 350, 300}, {5, 3, 550, 500}, {10, 4, 1050, 1000}},
       1},
      {"fast-road turn",
       0,
       0,
       4,
       0,
       {{0, 0, 45, 25}, {3, 1, 350, 300}, {5, 2, 550, 500}, {10, 3, 1050, 1000}, {20, 4, 2050, 2000}},
       4},
      {"form change past a form-3 branch", 2, 20, 2, 0, {{3, 1, 350, 300}}, 2},
      {"form-1 entry", 3, 1, 2, 0, {{5, 3, 550, 500}}, 2},
      {"leaving a composite junction", 5, 4, 3, 0, {{0, 0, 45, 25}}, 3},
      {"toll point", 6, 0, 2, 0, {{10, 3, 1050, 1000}, {50, 4, 5050, 5000}}, 4},
      {"destination",
       7,
       0,
       2,
       0,
       {{0, 0, 75, 0}, {1, 1, 150, 100}, {3, 2, 350, 300}, {5, 3, 550, 500}, {10, 4, 1050, 1000}},
       2},
      {"sharp turn, ordinary road", 8, 0, 1, 0, {{1, 7, 150, 100}}, 2},
      {"sharp turn, fast road", 8, 0, 3, 0, {{3, 7, 350, 300}}, 4},
      {"junction view of kind 2", 8, 1, 2, 0x200, {{3, 2, 350, 300}}, 2},
      {"junction view of kind 3",
       8,
       1,
       2,
       0x300,
       {{1, 1, 150, 100}, {3, 2, 350, 300}, {5, 3, 550, 500}, {10, 4, 1050, 1000}},
       2},
      {"name change", 8, 2, 2, 0, {{0, 7, 45, 25}}, 2},
      {"approach point, level 3", 8, 3, 3, 0, {{0, 0, 30, 0}, {4, 7, 510, 150}}, 3},
      {"approach point, level 4", 8, 3, 4, 0, {{0, 0, 30, 0}, {9, 7, 960, 300}}, 4},
      {"far point at 2 km", 8, 4, 2, 0, {{22, 5, 2350, 2300}}, 2},
      {"lane hint", 8, 7, 2, 0, {{5, 3, 550, 500}}, 2},
      // Not 2 to 4: the base windows 1 to 3.
      {"link-change object", 8, 6, 2, 0, {{1, 1, 150, 100}, {3, 2, 350, 300}, {5, 3, 550, 500}}, 2},
      {"node of class 4", 10, 4, 2, 0, {{10, 3, 1050, 1000}}, 4},
  };
  PromptRig rig;
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.what);
    TmqGuideObject& o = rig.put(0, c.type, c.sub, 3000, 3000);
    o.viewKindWord = c.subEntryWord;
    TmqPromptWindows w;
    ASSERT_EQ(tmq_voice_GetPromptWindows(&rig.vg, c.level, &o, &w), 0);
    EXPECT_EQ(w.level, c.level_out);
    EXPECT_EQ(w.objectType, c.type);
    ASSERT_EQ(w.count, c.windows.size());
    for (size_t i = 0; i < c.windows.size(); ++i) {
      EXPECT_EQ(w.code[i], c.windows[i][0]) << i;
      EXPECT_EQ(w.subKind[i], c.windows[i][1]) << i;
      EXPECT_EQ(w.start[i], c.windows[i][2]) << i;
      EXPECT_EQ(w.end[i], c.windows[i][3]) << i;
    }
  }
  TmqGuideObject& o = rig.put(0, 8, 8, 3000, 3000);
  TmqPromptWindows w;
  EXPECT_EQ(tmq_voice_GetPromptWindows(&rig.vg, 2, &o, &w), -1);
  o = rig.put(0, 0, 0, 3000, 3000);
  EXPECT_EQ(tmq_voice_GetPromptWindows(&rig.vg, 0, &o, &w), -1);
  EXPECT_EQ(tmq_voice_GetPromptWindows(&rig.vg, 5, &o, &w), -1);
  // A far point beyond the 16-bit window range stays at its largest start.
  rig.switch_param(1, 40);
  o = rig.put(5, 8, 4, 3000, 3000);
  ASSERT_EQ(tmq_voice_GetPromptWindows(&rig.vg, 2, &o, &w), 0);
  EXPECT_EQ(w.start[0], 32767);
  EXPECT_EQ(w.end[0], 32717);
}

TEST(DistanceBands, PhraseAndBandOfADistance) {
  PromptRig rig;
  const struct {
    int32_t metres;
    int16_t unit;
    int32_t phrase;
    int band;
  } cases[] = {
      {100, 0, 131, 0},   {101, 0, 132, 1}, {2250, 0, 151, 21}, {2300, 0, 151, 21},
      {2301, 0, 184, 22}, {0, 0, -1, -1},   {-5, 0, -1, -1},    {40000, 0, 184, 22},
      {150, 6, 135, 4},   {150, 7, 132, 1}, {150, 8, 132, 1},   {150, 3, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.metres << " in unit " << c.unit);
    rig.vg.distanceUnit = c.unit;
    int band = 7;
    EXPECT_EQ(tmq_voice_DistanceBand(&rig.vg, c.metres, &band), c.phrase);
    EXPECT_EQ(band, c.band);
  }
  TmqVoiceGuide none;
  int band = 3;
  EXPECT_EQ(tmq_voice_DistanceBand(&none, 500, &band), -1);
  EXPECT_EQ(band, -1);
}

TEST(EventList, InsertionRefusesFullListsAndPassedWindows) {
  PromptRig rig;
  rig.put(0, 0, 0, 3000, 3000);
  for (int i = 0; i < kTmqPromptEventsMax; ++i) {
    TmqPromptEvent e = event(0, TMQ_EVENT_SINGLE, 7, 2900 - 50 * i, 2890 - 50 * i);
    tmq_voice_InsertEvent(&rig.vg, &e);
  }
  ASSERT_EQ(rig.count(), 32);
  TmqPromptEvent more = event(0, TMQ_EVENT_SINGLE, 7, 100, 50);
  EXPECT_EQ(tmq_voice_InsertEvent(&rig.vg, &more), 32);
  // A slot above 7 never goes in.
  tmq_voice_ClearEvents(&rig.vg);
  TmqPromptEvent bad = event(9, TMQ_EVENT_WINDOW, 1, 150, 100);
  EXPECT_EQ(tmq_voice_InsertEvent(&rig.vg, &bad), 0);

  // The vehicle is 80 m before the object: the 150-100 window has passed.
  rig.put(0, 0, 0, 80, 400);
  TmqPromptEvent passed = event(0, TMQ_EVENT_WINDOW, 1, 150, 100);
  EXPECT_EQ(tmq_voice_InsertEvent(&rig.vg, &passed), 0);
  rig.put(4, 8, 3, 80, 400);
  TmqPromptEvent approach = event(4, TMQ_EVENT_APPROACH, 7, 150, 100);
  ASSERT_EQ(tmq_voice_InsertEvent(&rig.vg, &approach), 1);
  EXPECT_EQ(approach.start, 79);
  EXPECT_EQ(approach.end, 39);
  EXPECT_EQ(rig.at(0).start, 79);
}

TEST(EventList, AnOpenWindowIsMovedAheadOfTheVehicle) {
  const struct {
    int32_t distance, gap;
    int32_t start, end;
    int32_t wantStart, wantEnd;
  } cases[] = {
      {600, 400, 1050, 500, 565, 545},  // lead 35 (gap from 300 on)
      {600, 200, 1050, 500, 575, 555},  // lead 25
      {600, 50, 1050, 500, 575, 555},   // lead 0 counts as 25
      {540, 400, 1050, 500, 530, 510},  // 40 m left: 10 ahead
      {520, 400, 1050, 500, 519, 499},  // 20 m left: 1 ahead
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    PromptRig rig;
    rig.put(0, 0, 0, c.distance, c.gap);
    TmqPromptEvent e = event(0, TMQ_EVENT_WINDOW, 4, c.start, c.end, 1);
    ASSERT_EQ(tmq_voice_InsertEvent(&rig.vg, &e), 1);
    EXPECT_EQ(e.start, c.wantStart);
    EXPECT_EQ(e.end, c.wantEnd);
  }
}

TEST(EventList, PromptSwitchesSuppressButKeepEvents) {
  PromptRig rig;
  rig.switch_param(202, 1);
  rig.switch_param(200, 1);
  rig.put(0, 0, 0, 3000, 3000);
  rig.put(1, 7, 0, 6000, 3000);
  TmqPromptEvent e2 = event(0, TMQ_EVENT_WINDOW, 2, 350, 300);
  TmqPromptEvent e1 = event(0, TMQ_EVENT_WINDOW, 1, 150, 100);
  TmqPromptEvent now = event(0, TMQ_EVENT_WINDOW, 0, 45, 25);
  TmqPromptEvent arrive = event(1, TMQ_EVENT_PLAIN, 0, 75, 0);
  for (TmqPromptEvent* e : {&e2, &e1, &now, &arrive}) tmq_voice_InsertEvent(&rig.vg, e);
  ASSERT_EQ(rig.count(), 4);
  // The sub-kind-2 window and the junction's now window stay, suppressed;
  // the destination's now window is not switched off.
  const bool want[4] = {true, false, true, false};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(suppressed(rig.at(i)), want[i]) << i;
  EXPECT_EQ(sub_kind(rig.at(0)), 2);
  EXPECT_EQ(slot(rig.at(3)), 1);
  // Inside the 350-300 window nothing is due.
  rig.work->objects.slots[0].common.distanceAhead = 320;
  TmqPromptEvent first, second;
  EXPECT_EQ(tmq_voice_SelectEvent(&rig.vg, 0, 0, 0, &first, &second), 0);
  rig.work->objects.slots[0].common.distanceAhead = 120;
  EXPECT_EQ(tmq_voice_SelectEvent(&rig.vg, 0, 0, 0, &first, &second), 1);
  EXPECT_EQ(sub_kind(first), 1);
  // Side-road warnings follow parameter 109.
  rig.switch_param(109, 0);
  tmq_voice_ClearEvents(&rig.vg);
  rig.work->objects.slots[0].common.distanceAhead = 3000;
  TmqPromptEvent side = event(0, TMQ_EVENT_SIDE_ROAD, 7, 200, 150);
  set_chained(side, true);
  tmq_voice_InsertEvent(&rig.vg, &side);
  ASSERT_EQ(rig.count(), 1);
  EXPECT_TRUE(suppressed(rig.at(0)));
}

TEST(EventList, OverlappingPromptsAreMovedApart) {
  // Two windows of two objects 60 m apart at 50 km/h: the first prompt needs
  // 50 * 52 / 36 = 72 m to be spoken, so the second one's window opens where
  // that speech ends.
  PromptRig rig;
  rig.put(0, 0, 0, 1000, 1000);
  rig.put(1, 0, 0, 1060, 60);
  TmqPromptEvent a = event(0, TMQ_EVENT_WINDOW, 3, 550, 500);
  TmqPromptEvent b = event(1, TMQ_EVENT_WINDOW, 3, 550, 500);
  tmq_voice_InsertEvent(&rig.vg, &a);
  tmq_voice_InsertEvent(&rig.vg, &b);
  ASSERT_EQ(rig.count(), 2);
  const int32_t leadA = 1000 - rig.at(0).start;
  const int32_t leadB = 1060 - rig.at(1).start;
  EXPECT_EQ(leadA, 450);
  EXPECT_EQ(leadB, 450 + 72);
  // An object leaving the ring empties the list and asks for a refill.
  rig.work->objects.slots[0].fromRing = 200;
  EXPECT_EQ(tmq_voice_ResolveOverlaps(&rig.vg), -1);
  EXPECT_EQ(rig.count(), 0);
  EXPECT_NE(rig.work->flags2 & kGuideResync, 0u);
}

TEST(EventList, RetiringAndRemovingRenumberTheSlots) {
  PromptRig rig;
  rig.put(0, 0, 0, 400, 400);
  rig.put(1, 0, 0, 1400, 1000);
  rig.put(5, 8, 4, 3500, 3500);
  TmqPromptEvent far = event(5, TMQ_EVENT_FAR_POINT, 5, 2350, 2300);
  TmqPromptEvent a = event(0, TMQ_EVENT_WINDOW, 1, 150, 100);
  TmqPromptEvent b = event(1, TMQ_EVENT_WINDOW, 2, 350, 300);
  for (TmqPromptEvent* e : {&far, &a, &b}) tmq_voice_InsertEvent(&rig.vg, e);
  ASSERT_EQ(rig.count(), 3);
  ASSERT_EQ(kind(rig.at(2)), TMQ_EVENT_FAR_POINT);
  // Slot 0 passed: its events go, slot 1 becomes slot 0, the far point keeps 5.
  ASSERT_EQ(tmq_voice_RetireObjectEvents(&rig.vg, 0), 0);
  ASSERT_EQ(rig.count(), 2);
  EXPECT_EQ(slot(rig.at(0)), 0);
  EXPECT_EQ(sub_kind(rig.at(0)), 2);
  EXPECT_EQ(slot(rig.at(1)), 5);

  // Retiring slot 0 whose last other event is the list's last event empties
  // the whole list, fixed-slot events included.
  tmq_voice_ClearEvents(&rig.vg);
  rig.put(0, 0, 0, 2600, 2600);
  far = event(5, TMQ_EVENT_FAR_POINT, 5, 2350, 2300);
  TmqPromptEvent last = event(0, TMQ_EVENT_WINDOW, 4, 1050, 1000);
  tmq_voice_InsertEvent(&rig.vg, &far);
  tmq_voice_InsertEvent(&rig.vg, &last);
  ASSERT_EQ(rig.count(), 2);
  ASSERT_EQ(slot(rig.at(1)), 0);
  tmq_voice_RetireObjectEvents(&rig.vg, 0);
  EXPECT_EQ(rig.count(), 0);

  // Removing a middle slot moves the ones above down; the prompt start state
  // falls back from started to restart.
  rig.put(0, 0, 0, 400, 400);
  rig.put(1, 0, 0, 1400, 1000);
  rig.put(2, 0, 0, 2600, 1200);
  TmqPromptEvent e0 = event(0, TMQ_EVENT_WINDOW, 1, 150, 100);
  TmqPromptEvent e1 = event(1, TMQ_EVENT_WINDOW, 1, 150, 100);
  TmqPromptEvent e2 = event(2, TMQ_EVENT_WINDOW, 1, 150, 100);
  for (TmqPromptEvent* e : {&e0, &e1, &e2}) tmq_voice_InsertEvent(&rig.vg, e);
  ASSERT_EQ(rig.vg.startState, TMQ_PROMPT_START_STARTED);
  tmq_voice_RemoveEvents(&rig.vg, 1);
  ASSERT_EQ(rig.count(), 2);
  EXPECT_EQ(slot(rig.at(0)), 0);
  EXPECT_EQ(slot(rig.at(1)), 1);
  EXPECT_EQ(rig.vg.startState, TMQ_PROMPT_START_RESTART);
  EXPECT_EQ(tmq_voice_IsEventMarked(&rig.vg, 1, 1), 0);
  EXPECT_EQ(tmq_voice_IsEventMarked(&rig.vg, 1, 3), 1);
  tmq_voice_DropObjectEvents(&rig.vg, 0);
  ASSERT_EQ(rig.count(), 1);
  EXPECT_EQ(slot(rig.at(0)), 1);
}

TEST(EventList, RepeatSuppressesTheBandsAlreadyPassed) {
  PromptRig rig;
  rig.put(0, 0, 0, 420, 420);
  rig.put(1, 7, 0, 90, 90);
  rig.put(2, 6, 0, 5200, 4780);
  const TmqPromptEvent list[] = {
      event(0, TMQ_EVENT_WINDOW, 1, 150, 100),    // two bands below 420: kept
      event(0, TMQ_EVENT_WINDOW, 2, 350, 300),    // one band below: suppressed
      event(1, TMQ_EVENT_PLAIN, 0, 75, 0),        // the destination's now window: kept
      event(1, TMQ_EVENT_WINDOW, 1, 85, 80),      // 90 m lies in the first band: suppressed
      event(2, TMQ_EVENT_WINDOW, 4, 5050, 5000),  // a toll point nearer than 5250 m: suppressed
  };
  const bool kept[] = {true, false, true, false, false};
  std::copy(std::begin(list), std::end(list), rig.vg.events);
  ASSERT_EQ(tmq_voice_SetEventCount(&rig.vg, 5), 0);
  ASSERT_EQ(tmq_voice_SuppressAfterRepeat(&rig.vg), 0);
  ASSERT_EQ(rig.count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(suppressed(rig.at(i)), !kept[i]) << i;
}

}  // namespace
}  // namespace prompttest
