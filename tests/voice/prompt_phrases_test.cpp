// Phrase sequences of guidance objects, checked as texts: phrase ids, text
// items and their optional marks, for the object phrases by type and the
// driving prompt with its distance phrase and joined second object.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "prompt_fixture.h"
#include "voice/object_phrases.h"
#include "voice/voice.h"

namespace prompttest {
namespace {

// "96 11? 'Cross'?": ids, texts in quotes, optional items marked with '?'.
std::string said(const TmqPhraseCode* codes, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (!s.empty()) s += ' ';
    if (codes[i].itemKind == TMQ_ITEM_TEXT) {
      const char16_t* t = reinterpret_cast<const char16_t*>(codes[i].value);
      std::u16string u(t);
      s += '\'';
      for (char16_t c : u) s += c < 0x80 ? static_cast<char>(c) : '#';
      s += '\'';
    } else {
      s += std::to_string(codes[i].value);
    }
    if (codes[i].optional) s += '?';
  }
  return s;
}

void name(char16_t* dst, const std::u16string& s) {
  std::copy(s.begin(), s.end(), dst);
  dst[s.size()] = 0;
}

TEST(RoadNameParts, MainAliasesAndTail) {
  TmqRoadNameParts parts;
  ASSERT_EQ(tmq_voice_SplitRoadName(u"京承高速(G45,京密路);往北京*x", &parts), 0);
  EXPECT_EQ(parts.flags, 7);
  EXPECT_EQ(std::u16string(parts.main), u"京承高速");
  ASSERT_EQ(parts.aliasCount, 2);
  EXPECT_EQ(std::u16string(parts.aliases[0]), u"G45");
  EXPECT_EQ(std::u16string(parts.aliases[1]), u"京密路");
  EXPECT_EQ(std::u16string(parts.tail), u"往北京");
  char16_t buffer[64];
  EXPECT_EQ(tmq_voice_RoadNamePart(1, u"京承高速(G45,京密路);往北京*x", buffer, sizeof buffer), 14);
  EXPECT_EQ(std::u16string(buffer), u"G45,京密路");
  EXPECT_EQ(tmq_voice_RoadNamePart(0, u"(G45)", buffer, sizeof buffer), 0);
  // A small buffer keeps its terminator.
  EXPECT_EQ(tmq_voice_RoadNamePart(0, u"Shatin Road", buffer, 8), 6);
  EXPECT_EQ(std::u16string(buffer), u"Sha");
  EXPECT_EQ(tmq_voice_SplitRoadName(u"", &parts), -1);
  EXPECT_EQ(tmq_voice_SplitRoadName(u"x", nullptr), -1);
  // Over-long parts are cut at 19 characters.
  ASSERT_EQ(tmq_voice_SplitRoadName(u"abcdefghijklmnopqrstuvwxyz(1,2,3,4,5,6,7)", &parts), 0);
  EXPECT_EQ(std::u16string(parts.main).size(), 19u);
  EXPECT_EQ(parts.aliasCount, 5);
}

TEST(RoadNameParts, EnterRoadPhraseOfAJunctionView) {
  TmqRouteRingEntry fast{};
  ring_entry::put(fast.w[2], 5, 1, 1);  // a level-4 link
  TmqRouteRingEntry town{};
  ring_entry::put(town.w[2], 22, 8, 40);
  const struct {
    const TmqRouteRingEntry* entry;
    const char16_t* sign;
    int number;
    const char16_t* fallback;
    int result;
    std::u16string first, phrase;
  } cases[] = {
      {&fast, u"X(G45)", 1, u"", 2, u"C", u"往G45方向D"},
      {&fast, u"X(G45)", 0, u"", 2, u"A", u"往G45方向B"},
      {&fast, u"X(G45)", 5, u"", 2, u"A", u"往G45方向B"},
      {&town, u"Tai Po Road(G1)", 0, u"", 2, u"A", u"进入Tai Po RoadB"},
      {&town, u"(G1)", 1, u"Lion Rock", 2, u"C", u"进入Lion RockD"},
      {&fast, u"X", 1, u"", 2, u"C", u"D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    char16_t buffer[256];
    ASSERT_EQ(tmq_voice_BuildEnterRoadPhrase(c.entry, c.sign, c.number, u"A@B*C@D", 0, c.fallback, buffer, 256),
              c.result);
    EXPECT_EQ(std::u16string(buffer), c.first);
    EXPECT_EQ(std::u16string(buffer + 128), c.phrase);
  }
  char16_t buffer[256];
  EXPECT_EQ(tmq_voice_BuildEnterRoadPhrase(&town, u"X", 0, u"1aNo separator", 0, u"", buffer, 256), 1);
  EXPECT_EQ(std::u16string(buffer), u"No separator");
  EXPECT_EQ(tmq_voice_BuildEnterRoadPhrase(&town, u"X", 0, u"ABCDEFGHIJ@K", 0, u"", buffer, 8), 6);
  EXPECT_EQ(tmq_voice_BuildEnterRoadPhrase(nullptr, u"X", 0, u"A@B", 0, u"", buffer, 256), 0);
}

TEST(ObjectPhrases, ByTypeTurnAndMode) {
  struct Case {
    const char* what;
    int type, sub, turn;
    int textMode, now, follow;
    std::u16string roadName;
    std::string want;
  };
  const Case cases[] = {
      {"fast-road entry straight on, recorded", 4, 0, 0, 0, 0, 0, u"", "125 27"},
      {"fast-road entry with no class", 4, 0, 7, 0, 0, 0, u"", ""},
      {"fast-road entry right, text", 4, 0, 2, 1, 0, 0, u"Tolo Highway", "96 125 'Tolo Highway'"},
      {"fast-road entry unnamed, text", 4, 0, 5, 1, 0, 0, u"", "95 125 15"},
      {"straight on, now and alone", 0, 0, 0, 1, 1, 0, u"Main", ""},
      {"straight on, joined", 0, 0, 0, 1, 1, 1, u"Main", "99"},
      {"right turn into a new road", 0, 0, 2, 1, 0, 0, u"Cross", "96 11? 'Cross'?"},
      {"right turn along the same road", 0, 0, 2, 1, 0, 0, u"Main", "96"},
      {"left turn, recorded", 0, 0, 5, 0, 0, 0, u"Cross", "95"},
      {"sharp right", 0, 0, 3, 0, 0, 0, u"", "103"},
      {"U-turn back along the road", 0, 1, 4, 0, 0, 0, u"", "269"},
      {"form change past a form-3 branch, same road", 2, 19, 2, 1, 0, 0, u"Main", "30 73"},
      {"form change onto form 3, recorded", 2, 17, 5, 0, 0, 0, u"", "95 76"},
      {"form-1 entry, recorded", 3, 1, 7, 0, 0, 0, u"", "122 245"},
      {"form-1 entry, joined", 3, 1, 7, 0, 0, 1, u"", "122"},
      {"destination, now", 7, 0, 7, 1, 1, 0, u"Home", "20 'Home' 21 174"},
      {"destination, recorded", 7, 0, 7, 0, 0, 0, u"", "176 165"},
      {"via point, text", 7, 1, 7, 1, 0, 0, u"", "10 19"},
      {"sharp turn left", 8, 0, 5, 1, 0, 0, u"Cross", "95 11? 'Cross'?"},
      {"sharp turn with no class", 8, 0, 0, 1, 0, 0, u"", ""},
      {"leaving the fast road, recorded", 5, 0, 1, 0, 0, 0, u"", "230 229 27"},
      {"toll point, recorded", 6, 0, 0, 0, 0, 0, u"", "38"},
      {"toll point, now", 6, 0, 0, 0, 1, 0, u"", ""},
      {"roundabout, recorded", 4, 4, 7, 0, 0, 0, u"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PromptRig rig;
    rig.vg.textMode = static_cast<int8_t>(c.textMode);
    name(rig.work->roadName, u"Main");
    TmqGuideObject& o = rig.put(0, c.type, c.sub, 400, 400, c.turn);
    name(o.common.roadName, c.roadName);
    o.tail = static_cast<uint32_t>(c.sub);  // the class copy of a form change
    TmqPhraseCode codes[16];
    const int n = tmq_voice_DriveObjectPhrases(&rig.vg, &o, c.now, c.follow, codes, 16);
    EXPECT_EQ(said(codes, n), c.want);
  }
}

// A turn whose first lane onto the route is a right-turn lane says the lane
// phrase first; nothing else does.
TEST(ObjectPhrases, LanePhraseBeforeATurn) {
  struct Case {
    const char* what;
    int type, turn;
    std::vector<uint8_t> lanes;  // guidance lane bytes, bit 7 onto the route
    int follow;
    std::string want;
  };
  const Case cases[] = {
      {"right turn from the right-turn lane", 0, 2, {1, 0x80 | 4}, 0, "235 96"},
      {"right turn, the first lane onto the route goes straight on", 0, 2, {0x80 | 1, 0x80 | 4}, 0, "96"},
      {"straight on", 0, 0, {1, 0x80 | 4}, 0, "99"},
      {"no lane onto the route", 0, 2, {1, 4}, 0, "96"},
      {"joined to the prompt before", 0, 2, {1, 0x80 | 4}, 1, "96"},
      {"a fast-road exit", 5, 2, {1, 0x80 | 4}, 0, "96 229 27"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PromptRig rig;
    rig.vg.textMode = 0;
    TmqGuideObject& o = rig.put(0, c.type, 0, 400, 400, c.turn);
    o.common.lanes.count = static_cast<int8_t>(c.lanes.size());
    for (size_t i = 0; i < c.lanes.size(); ++i) o.common.lanes.lanes[i] = c.lanes[i];
    const bool marked = std::any_of(c.lanes.begin(), c.lanes.end(), [](uint8_t l) { return (l & 0x80) != 0; });
    o.common.lanes.code = marked ? 1 : 0;
    TmqPhraseCode codes[16];
    const int n = tmq_voice_DriveObjectPhrases(&rig.vg, &o, 0, c.follow, codes, 16);
    EXPECT_EQ(said(codes, n), c.want);
  }
}

TEST(ObjectPhrases, ParametersAndNamesShapeThePhrases) {
  PromptRig rig;
  rig.vg.textMode = 1;
  TmqPhraseCode codes[16];
  // Turn class 3 is said as a U-turn with parameter 428 on.
  TmqGuideObject& o = rig.put(0, 0, 0, 400, 400, 3);
  EXPECT_EQ(said(codes, tmq_voice_DriveObjectPhrases(&rig.vg, &o, 0, 0, codes, 16)), "103");
  rig.switch_param(428, 1);
  EXPECT_EQ(said(codes, tmq_voice_DriveObjectPhrases(&rig.vg, &o, 0, 0, codes, 16)), "129");
  // A line's name loses its trailing line character.
  rig.switch_param(400, 1);
  TmqGuideObject& line = rig.put(1, 8, 6, 400, 400, 7);
  name(line.common.roadName, u"East Rail\u7EBF");
  EXPECT_EQ(said(codes, tmq_voice_DriveObjectPhrases(&rig.vg, &line, 0, 0, codes, 16)), "11 'East Rail' 232 233");
  // Too little room for the four codes: nothing.
  EXPECT_EQ(tmq_voice_DriveObjectPhrases(&rig.vg, &line, 0, 0, codes, 3), 0);
  // The next toll point's distance is added to the toll point's own.
  TmqGuideObject& toll = rig.put(2, 6, 0, 300, 300, 0);
  name(toll.common.signText, u"Lion Rock");
  toll.detail1 = 1500;
  EXPECT_EQ(said(codes, tmq_voice_DriveObjectPhrases(&rig.vg, &toll, 0, 0, codes, 16)),
            "'Lion Rock' 17 266? 249 261 256 263");
  // A roundabout exit by number, with the road beyond.
  TmqGuideObject& round = rig.put(0, 4, 4, 400, 400, 1);
  round.common.head |= (2u << 9) | (5u << 16);
  name(round.common.roadName, u"Ring");
  EXPECT_EQ(said(codes, tmq_voice_DriveObjectPhrases(&rig.vg, &round, 0, 0, codes, 16)), "32 86 11? 'Ring'?");
  // The road-end prefix with parameter 422 and a simple turn, in text mode only.
  rig.switch_param(422, 1);
  TmqGuideObject& end = rig.put(0, 0, 0, 400, 400, 5);
  end.tail |= 1u << 29;
  EXPECT_EQ(said(codes, tmq_voice_DriveObjectPhrases(&rig.vg, &end, 0, 0, codes, 16)), "'[W]####[W]' 95");
  rig.vg.textMode = 0;
  EXPECT_EQ(said(codes, tmq_voice_DriveObjectPhrases(&rig.vg, &end, 0, 0, codes, 16)), "95");
  // The capacity is never exceeded.
  rig.vg.textMode = 1;
  name(end.common.roadName, u"Cross");
  EXPECT_EQ(tmq_voice_DriveObjectPhrases(&rig.vg, &end, 0, 0, codes, 2), 2);
}

TEST(DrivePrompt, DistancePhraseObjectAndJoinedObject) {
  PromptRig rig;
  rig.vg.textMode = 1;
  rig.vg.startState = TMQ_PROMPT_START_STARTED;
  name(rig.work->roadName, u"Main");
  rig.work->objects.count = rig.work->objects.routeCount = 2;
  TmqGuideObject& a = rig.put(0, 0, 0, 320, 320, 2);
  name(a.common.roadName, u"Cross");
  TmqGuideObject& b = rig.put(1, 0, 0, 520, 200, 5, 3);
  name(b.common.roadName, u"Side");
  TmqPromptEvent windows[] = {event(0, TMQ_EVENT_WINDOW, 2, 350, 300), event(0, TMQ_EVENT_WINDOW, 1, 150, 100),
                              event(1, TMQ_EVENT_WINDOW, 1, 150, 100)};
  set_chained(windows[2], true);
  std::copy(std::begin(windows), std::end(windows), rig.vg.events);
  tmq_voice_SetEventCount(&rig.vg, 3);
  TmqPhraseCode codes[32];
  int slot = -7;
  // 350 m lies in the band from 300: phrase 134, then the turn and the road.
  EXPECT_EQ(said(codes, tmq_voice_BuildDrivePhrases(&rig.vg, codes, 32, 0, 0, 1, 2, &slot)), "134 96 11? 'Cross'?");
  EXPECT_EQ(slot, 0);
  // Nothing more is due at 310 m.
  a.common.distanceAhead = 310;
  EXPECT_EQ(tmq_voice_BuildDrivePhrases(&rig.vg, codes, 32, 0, 0, 1, 2, &slot), 0);
  // At 140 m the next object, 200 m on, is joined; the first object's
  // optional road name gives way to the linking phrase.
  a.common.distanceAhead = 140;
  b.common.distanceAhead = 340;
  EXPECT_EQ(said(codes, tmq_voice_BuildDrivePhrases(&rig.vg, codes, 32, 0, 0, 1, 2, &slot)),
            "132 96 152 95 11? 'Side'?");
  // The joined object's text lives in the second name buffer.
  EXPECT_EQ(rig.vg.nameIndex, 1);
}

TEST(DrivePrompt, NowPromptsAtSpeedAndTheDestination) {
  PromptRig rig;
  rig.vg.textMode = 0;
  int cancels = 0;
  static int* counter = nullptr;
  counter = &cancels;
  rig.engine.cancelRoute = [] { ++*counter; };
  rig.work->objects.count = rig.work->objects.routeCount = 1;
  rig.put(0, 0, 0, 40, 400, 2);
  rig.vg.events[0] = event(0, TMQ_EVENT_WINDOW, 0, 45, 25);
  tmq_voice_SetEventCount(&rig.vg, 1);
  TmqPhraseCode codes[32];
  int slot = -1;
  // At 60 km/h a junction's now prompt is dropped.
  rig.speed(60);
  EXPECT_EQ(tmq_voice_BuildDrivePhrases(&rig.vg, codes, 32, 0, 0, 0, 2, &slot), 0);
  rig.vg.events[0] = event(0, TMQ_EVENT_WINDOW, 0, 45, 25);
  rig.speed(40);
  EXPECT_EQ(said(codes, tmq_voice_BuildDrivePhrases(&rig.vg, codes, 32, 0, 0, 0, 2, &slot)), "96");
  // The destination's is said at any speed and ends the route once.
  rig.speed(60);
  rig.put(0, 7, 0, 40, 400, 7);
  rig.vg.events[0] = event(0, TMQ_EVENT_PLAIN, 0, 75, 0);
  EXPECT_EQ(said(codes, tmq_voice_BuildDrivePhrases(&rig.vg, codes, 32, 0, 0, 0, 2, &slot)), "176 174");
  EXPECT_EQ(cancels, 1);
  EXPECT_NE(rig.work->flags2 & kGuideArrived, 0u);
  EXPECT_EQ(rig.route.valid, 0);
  rig.vg.events[0] = event(0, TMQ_EVENT_PLAIN, 0, 75, 0);
  rig.route.valid = 1;
  EXPECT_EQ(said(codes, tmq_voice_BuildDrivePhrases(&rig.vg, codes, 32, 0, 0, 0, 2, &slot)), "176 174");
  EXPECT_EQ(cancels, 1);
}

TEST(DrivePrompt, RepeatBeyondTheLastBandAndSideRoads) {
  PromptRig rig;
  rig.vg.textMode = 0;
  rig.work->objects.count = rig.work->objects.routeCount = 1;
  rig.put(0, 0, 0, 3500, 3500, 5);
  TmqPromptEvent list[] = {event(0, TMQ_EVENT_WINDOW, 3, 550, 500), event(0, TMQ_EVENT_WINDOW, 1, 150, 100)};
  std::copy(std::begin(list), std::end(list), rig.vg.events);
  tmq_voice_SetEventCount(&rig.vg, 2);
  TmqPhraseCode codes[32];
  int slot = -1;
  EXPECT_EQ(said(codes, tmq_voice_BuildDrivePhrases(&rig.vg, codes, 32, 1, 0, 0, 2, &slot)), "184");
  EXPECT_FALSE(spoken(rig.at(0)));
  // A repeat at 420 m says the distance and the turn, and the 350 m window
  // that lies one band below is not said again.
  rig.work->objects.slots[0].common.distanceAhead = 420;
  rig.vg.events[0] = event(0, TMQ_EVENT_WINDOW, 2, 350, 300);
  rig.vg.events[1] = event(0, TMQ_EVENT_WINDOW, 1, 150, 100);
  EXPECT_EQ(said(codes, tmq_voice_BuildDrivePhrases(&rig.vg, codes, 32, 1, 0, 0, 2, &slot)), "135 95");
  EXPECT_TRUE(suppressed(rig.at(0)));
  EXPECT_FALSE(suppressed(rig.at(1)));
  // A side-road warning is one phrase.
  rig.vg.events[0] = event(0, TMQ_EVENT_SIDE_ROAD, 7, 300, 250);
  tmq_voice_SetEventCount(&rig.vg, 1);
  rig.work->objects.slots[0].common.distanceAhead = 280;
  EXPECT_EQ(said(codes, tmq_voice_BuildDrivePhrases(&rig.vg, codes, 32, 0, 0, 0, 2, &slot)), "99");
}

}  // namespace
}  // namespace prompttest

namespace prompttest {
namespace {

// The voice module's repeat and names-ahead neighbours speak through the
// voice record of the guidance that runs.
TEST(PromptEntry, NeighboursUseTheRunningGuidance) {
  PromptRig rig;
  rig.vg.textMode = 0;
  TmqLocOutput& m = rig.matched.output;
  m.status = (2u << kOutStateShift) | (1u << kOutKindShift);
  rig.work->objects.count = rig.work->objects.routeCount = 1;
  rig.put(0, 0, 0, 420, 420, 5);
  rig.vg.events[0] = event(0, TMQ_EVENT_WINDOW, 2, 350, 300);
  tmq_voice_SetEventCount(&rig.vg, 1);
  TmqVoiceNeighbours* n = tmq_voice_Neighbours();
  ASSERT_NE(n->buildObjectPrompt, nullptr);
  TmqPhraseCode codes[32];
  int slot = -1;
  // No guidance running: nothing.
  tmq_voice_SetPromptGuide(nullptr);
  EXPECT_EQ(n->buildObjectPrompt(1, 32, codes, &slot), 0);
  tmq_voice_SetPromptGuide(&rig.vg);
  EXPECT_EQ(said(codes, n->buildObjectPrompt(1, 32, codes, &slot)), "135 95");
  EXPECT_EQ(slot, 0);
  // Off the road the entry says nothing.
  m.status = (1u << kOutStateShift) | (1u << kOutKindShift);
  EXPECT_EQ(n->buildObjectPrompt(1, 32, codes, &slot), 0);
  // Names ahead only on a level-4 road: a toll point 1.5 km ahead.
  m.status = (2u << kOutStateShift) | (1u << kOutKindShift);
  int count = 32;
  EXPECT_EQ(n->aheadNamesPhrase(codes, &count), -1);
  for (int i = 0; i < rig.work->ring.count; ++i) ring_entry::put(rig.work->ring.entries[i].w[2], 5, 1, 1);
  TmqGuideObject& toll = rig.put(0, 6, 0, 1500, 1500, 0);
  name(toll.common.signText, u"Lion Rock");
  ASSERT_EQ(n->aheadNamesPhrase(codes, &count), 0);
  EXPECT_EQ(said(codes, count), "249 261 253 263 265 'Lion Rock' 243");
  tmq_voice_SetPromptGuide(nullptr);
}

}  // namespace
}  // namespace prompttest

namespace prompttest {
namespace {

TEST(WalkPhrases, ByTypeTurnAndMode) {
  struct Case {
    const char* what;
    int type, sub, turn;
    int textMode, now, follow, param400;
    std::u16string roadName;
    std::string want;
  };
  const Case cases[] = {
      {"slight right", 0, 0, 1, 0, 0, 0, 0, u"", "3008"},
      {"slight left into a new path", 0, 0, 6, 1, 0, 0, 0, u"Park Path", "3007 11? 'Park Path'?"},
      {"turn back", 0, 0, 4, 1, 0, 0, 0, u"Park Path", "3016"},
      {"straight on, now and alone", 0, 0, 0, 1, 1, 0, 0, u"", ""},
      // A type-1 object of turn class 5 says no turn phrase.
      {"type 1, class 5", 1, 0, 5, 1, 0, 0, 0, u"Main", "22"},
      {"type 1, class 9", 1, 0, 9, 0, 0, 0, 0, u"", "22 40"},
      {"form change, recorded", 2, 20, 2, 0, 0, 0, 0, u"", "30 3005"},
      {"sharp turn back", 8, 0, 3, 0, 0, 0, 0, u"", "3016"},
      {"footbridge, named", 11, 0, 7, 1, 0, 0, 1, u"Rainbow\u6865", "3037 'Rainbow#' 3033 3029"},
      {"zebra crossing, no names", 11, 1, 7, 1, 0, 0, 0, u"Cross", "3036 3034 3029"},
      {"underpass", 11, 2, 7, 1, 0, 0, 0, u"", "3038 3035"},
      {"footbridge, recorded", 11, 0, 7, 0, 0, 0, 1, u"Rainbow", ""},
      {"roundabout back", 4, 4, 4, 1, 1, 0, 0, u"", "3013"},
      {"destination, now", 7, 0, 7, 1, 1, 0, 0, u"", "20 18 21 174"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PromptRig rig;
    rig.vg.textMode = static_cast<int8_t>(c.textMode);
    rig.switch_param(400, c.param400);
    name(rig.work->roadName, u"Main");
    TmqGuideObject& o = rig.put(0, c.type, c.sub, 400, 400, c.turn);
    if (c.type == 4) o.common.head |= (3u << 9) | (4u << 16);
    name(o.common.roadName, c.roadName);
    o.tail = static_cast<uint32_t>(c.sub);
    TmqPhraseCode codes[16];
    const int n = tmq_voice_WalkObjectPhrases(&rig.vg, &o, c.now, c.follow, codes, 16);
    EXPECT_EQ(said(codes, n), c.want);
  }
}

TEST(WalkPrompt, DistanceBeyondTheBandsAndArrival) {
  PromptRig rig;
  rig.vg.textMode = 0;
  rig.work->runMode = 1;
  int cancels = 0;
  static int* counter = nullptr;
  counter = &cancels;
  rig.engine.cancelRoute = [] { ++*counter; };
  rig.work->objects.count = rig.work->objects.routeCount = 1;
  rig.put(0, 0, 0, 3000, 3000, 1);
  rig.vg.events[0] = event(0, TMQ_EVENT_WINDOW, 4, 1020, 1000);
  tmq_voice_SetEventCount(&rig.vg, 1);
  TmqPhraseCode codes[32];
  int slot = -1;
  // Walking leaves out the phrase for beyond the last band: nothing is said.
  EXPECT_EQ(tmq_voice_BuildWalkPhrases(&rig.vg, codes, 32, 1, 0, 0, 1, &slot), 0);
  rig.work->objects.slots[0].common.distanceAhead = 1010;
  EXPECT_EQ(said(codes, tmq_voice_BuildWalkPhrases(&rig.vg, codes, 32, 0, 0, 0, 1, &slot)), "141 3008");
  // Every arrival prompt ends the route.
  rig.put(0, 7, 0, 10, 10, 7);
  for (int i = 0; i < 2; ++i) {
    rig.route.valid = 1;
    rig.vg.events[0] = event(0, TMQ_EVENT_PLAIN, 0, 25, 5);
    EXPECT_EQ(tmq_voice_BuildWalkPhrases(&rig.vg, codes, 32, 0, 0, 0, 1, &slot), 0);  // recorded: no text
  }
  EXPECT_EQ(cancels, 2);
}

}  // namespace
}  // namespace prompttest
