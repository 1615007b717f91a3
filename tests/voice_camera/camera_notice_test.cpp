// The camera notice shared by the camera sources: which kinds and limits are
// announced on which roads, the priority of kinds, the limit phrases, the
// spoken notice with the current speed and the over-speed words, and the
// spoken numbers.
#include <gtest/gtest.h>

#include <string>

#include "camera_fixture.h"

namespace {

using namespace camera_test;

// A null text becomes an empty string, so a missing notice fails a comparison instead of crashing.
// The two cases cannot be told apart through this helper.
std::u16string text_of(const char16_t* t) { return t != nullptr ? std::u16string(t) : std::u16string(); }

TEST(CameraKinds, FilterByKindLimitAndRoad) {
  // `want` is -1 when the kind is left out because allKinds is 0, 0 when the kind, limit or road
  // rules it out, and 1 when the camera is announced.
  struct Case {
    int32_t kind, limit, roadClass, attribute, matchClass;
    int16_t allKinds;
    int want;
  } cases[] = {
      {8, 60, 2, 0, 1, 0, -1},                           // excluded without all kinds
      {8, 60, 2, 0, 1, 1, 1},  {15, 60, 2, 0, 1, 1, 0},  // no such kind
      {0, 60, 2, 0, 1, 1, 0},  {2, 50, 0, 0, 1, 1, 0},   // class 0 road: 1..50 km/h not announced
      {2, 60, 0, 0, 1, 1, 1},  {10, 60, 0, 0, 1, 1, 0},  // kinds 1, 9, 10, 13 not on class 0
      {10, 60, 2, 3, 1, 1, 0},                           // nor on attribute 3
      {10, 60, 2, 0, 1, 1, 1}, {5, 30, 2, 0, 1, 1, 0},   // 1..30 km/h never while matched
      {5, 30, 2, 0, 0, 1, 1},                            // unless off the road
      {1, 100, 2, 0, 1, 1, 0},                           // kind 1 above 90 km/h
      {1, 90, 2, 0, 1, 1, 1},  {3, 29, 2, 0, 0, 1, 0},   // kinds 2-4 below 30 or above 169
      {3, 170, 2, 0, 0, 1, 0}, {4, 169, 2, 0, 0, 1, 1}, {2, 0, 2, 0, 1, 1, 1},  // no limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " limit " + std::to_string(c.limit) + " class " +
                 std::to_string(c.roadClass));
    RecordingVoice v;
    v.roadClass = c.roadClass, v.attribute = c.attribute;
    TmqCameraNotice n;
    n.kind = c.kind, n.limit = c.limit;
    TmqCameraFix f = driving_at(0, 0, 0);
    // driving_at gives a matched fix, so the class of the case has to replace it. This alone
    // decides kind 5 at 30 km/h: 0 while matched, 1 with class 0.
    f.matchClass = c.matchClass;
    // The null pointers mean that the caller keeps no road class between calls; the filter then
    // takes it from the services itself.
    EXPECT_EQ(tmq_voice_FilterCameraKind(&n, f, v.services(), nullptr, nullptr, c.allKinds), c.want);
  }
}

TEST(CameraKinds, RoadClassIsReadOnceAndNeverInDeadReckoning) {
  RecordingVoice v;
  TmqCameraNotice n;
  n.kind = 2, n.limit = 60;
  // -1 marks the class and attribute as not read yet. The first call fills them in and later calls
  // with the same variables reuse them, so one linkClass call serves both filters below.
  int32_t cls = -1, attr = -1;
  TmqCameraFix f = driving_at(0, 0, 0);
  EXPECT_EQ(tmq_voice_FilterCameraKind(&n, f, v.services(), &cls, &attr, 1), 1);
  EXPECT_EQ(tmq_voice_FilterCameraKind(&n, f, v.services(), &cls, &attr, 1), 1);
  EXPECT_EQ(v.linkClassCalls, 1);
  EXPECT_EQ(cls, 2);
  // A second pair that is still unread: with auxFlag set no class can be had for it, and the
  // camera is not announced. The pair filled earlier still works under the same fix.
  int32_t c2 = -1, a2 = -1;
  f.auxFlag = true;
  EXPECT_EQ(tmq_voice_FilterCameraKind(&n, f, v.services(), &c2, &a2, 1), 0);
  EXPECT_EQ(tmq_voice_FilterCameraKind(&n, f, v.services(), &cls, &attr, 1), 1);  // cached: no read needed
}

TEST(CameraKinds, PriorityFromTheBuiltInOrTheGivenTable) {
  // The result is the difference of the two table entries, first minus second, where a smaller
  // entry is more important. A positive value therefore favours the second kind.
  EXPECT_GT(tmq_voice_CompareCameraKinds(nullptr, 1, 2), 0);  // kind 2 more important than 1
  EXPECT_EQ(tmq_voice_CompareCameraKinds(nullptr, 2, 14), 0);
  EXPECT_EQ(tmq_voice_CompareCameraKinds(nullptr, 11, 5), 253);
  // The table covers kinds 1 to 14. A kind outside that range, such as 0 or 15, compares as equal
  // to everything tried here.
  EXPECT_EQ(tmq_voice_CompareCameraKinds(nullptr, 0, 5), 0);
  EXPECT_EQ(tmq_voice_CompareCameraKinds(nullptr, 5, 15), 0);
  // Entry 0 belongs to kind 1. Kinds 1 and 2 have 1 and 4 here, so the comparison gives 1 - 4 = -3
  // and the order of the built-in table is turned round.
  const int32_t reversed[14] = {1, 4, 4, 4, 2, 3, 3, 3, 3, 3, 255, 255, 255, 4};
  EXPECT_LT(tmq_voice_CompareCameraKinds(reversed, 1, 2), 0);
  EXPECT_EQ(tmq_voice_SetCameraOptions(nullptr, nullptr), 22);
  const TmqCameraOptions o{reversed, 5};
  EXPECT_EQ(tmq_voice_SetCameraOptions(nullptr, &o), 0);
  // The pointer itself is stored, not a copy, so the table must live as long as it is in use. The
  // shutdown below clears it before the local array goes away.
  EXPECT_EQ(tmq_voice_GetNoticeSources()->kindPriority, reversed);
  EXPECT_EQ(tmq_voice_GetNoticeSources()->optionWord, 5);
  tmq_voice_ShutdownCameraNotices(test_free);
  EXPECT_EQ(tmq_voice_GetNoticeSources()->kindPriority, nullptr);
}

TEST(CameraNotice, LimitPhrases) {
  // One phrase covers ten km/h, so the last digit is dropped: 129 falls in the 120s and gives 213
  // + 2 = 215. The 90s and the 130s have ids outside the running sequence, and limits below 10 or
  // above 169 have no phrase.
  const std::pair<int32_t, int32_t> cases[] = {{10, 270},  {39, 272},  {40, 208},  {89, 212},  {90, 286},
                                               {99, 286},  {100, 213}, {129, 215}, {130, 287}, {139, 287},
                                               {140, 216}, {169, 218}, {9, -1},    {170, -1},  {0, -1}};
  for (const auto& [limit, phrase] : cases) EXPECT_EQ(tmq_voice_LimitPhrase(limit), phrase) << limit;
}

class NoticeBuilder : public ::testing::Test {
 protected:
  // Text mode is the default for these tests; a test of recorded clips must switch it off before
  // the first build.
  void SetUp() override { voice_.textMode = true; }
  // Builds from a fresh notice each time. The speed is in metres per hour, so 75000 is 75 km/h,
  // and `capacity` must not exceed the four entries of phrases_.
  int32_t build(int32_t kind, int32_t limit, int32_t speedMph, int truck = 0, int32_t capacity = 4) {
    TmqCameraNotice n;
    n.kind = kind, n.limit = limit;
    return tmq_voice_BuildCameraNotice(&n, phrases_, capacity, 0, speedMph, truck, voice_.services());
  }
  // Reads the one text shared by all notices, so it has to be checked before the next build
  // replaces it.
  std::u16string text() const { return text_of(tmq_voice_GetNoticeSources()->noticeText); }

  RecordingVoice voice_;
  TmqCameraPhrase phrases_[4];
};

TEST_F(NoticeBuilder, ClipModeSpeaksKindAndLimitPhrases) {
  voice_.textMode = false;
  ASSERT_EQ(build(2, 80, 90000), 2);
  // The kind phrase is 272 plus the kind, here 272 + 2.
  EXPECT_EQ(phrases_[0].id, 274);
  EXPECT_EQ(phrases_[1].id, 212);
  EXPECT_EQ(phrases_[0].mode, 0);
  EXPECT_EQ(text(), u"");
  // With room for one phrase the limit is dropped and the kind phrase stays.
  EXPECT_EQ(build(2, 80, 90000, 0, 1), 1);
  EXPECT_EQ(build(2, 5, 90000), 1);  // no limit phrase
}

TEST_F(NoticeBuilder, TextModeComposesOneTextWithTheSpeed) {
  // Below the limit by more than 5 km/h: no speed words.
  ASSERT_EQ(build(2, 80, 74999), 1);
  EXPECT_EQ(text(), u"P274[W]P212");
  EXPECT_EQ(phrases_[0].itemKind, 1);
  // The item points into the shared notice text and has no copy of its own.
  EXPECT_EQ(phrases_[0].text, tmq_voice_GetNoticeSources()->noticeText);
  // Exactly (L - 5) x 1000: the current speed follows.
  ASSERT_EQ(build(2, 80, 75000), 1);
  EXPECT_EQ(text(), u"P274[W]P212[W]当前车速七十五公里");
  // Over the limit: the over-speed words only with the route flag.
  ASSERT_EQ(build(2, 80, 92000), 1);
  EXPECT_EQ(text(), u"P274[W]P212[W]当前车速九十二公里");
  voice_.routeFlags = kRouteFlagOverSpeedWords;
  // With the flag set, the limit itself is not yet too fast: 80000 adds no warning, 80001 does.
  // Both are spoken as eighty, because the speed is cut to whole km/h.
  ASSERT_EQ(build(2, 80, 80000), 1);
  EXPECT_EQ(text(), u"P274[W]P212[W]当前车速八十公里");
  ASSERT_EQ(build(2, 80, 80001), 1);
  EXPECT_EQ(text(), u"P274[W]P212[W]当前车速八十公里[W]您已超速");
}

TEST_F(NoticeBuilder, GreenLightTextTruckWordAndRouteState) {
  // Kind 11 has a fixed text here in place of a kind phrase.
  ASSERT_EQ(build(11, 0, 0), 1);
  EXPECT_EQ(text(), u"前方路口有冲绿灯电子警察[W]请小心驾驶");
  ASSERT_EQ(build(2, 60, 0, 1), 1);
  EXPECT_EQ(text(), u"P274[W]货车P210");
  TmqCameraNotice n;
  n.kind = 14, n.limit = 100, n.truckLimit = 60;
  ASSERT_EQ(tmq_voice_BuildTruckCameraNotice(&n, phrases_, 4, 0, 0, voice_.services()), 1);
  EXPECT_EQ(text(), u"P276[W]货车P210");  // announced as kind 4 with the truck limit
  // The truck limit and kind 4 are used for the wording alone; the caller's notice keeps its own
  // kind and limit.
  EXPECT_EQ(n.kind, 14);
  EXPECT_EQ(n.limit, 100);
  TmqCameraServices noRoute = voice_.services();
  // Without a routeFlags callback no notice is built at all, not merely one without the over-speed
  // words.
  noRoute.routeFlags = nullptr;
  EXPECT_EQ(tmq_voice_BuildCameraNotice(&n, phrases_, 4, 0, 0, 0, noRoute), 0);
  EXPECT_EQ(build(2, 60, 0, 0, 0), 0);
}

TEST(SpokenNumbers, Words) {
  // Unit 0 gives the bare number, 1 adds metres or kilometres, and 2 gives the bare number with 二
  // where unit 1 says 两. Precision is dropped on purpose: 105 is spoken as one hundred, and 2050 m
  // as two kilometres, since its tenth is 0, while 1500 m keeps its .5.
  struct Case {
    int32_t value;
    int unit;
    const char16_t* words;
  } cases[] = {{0, 0, u"零"},
               {0, 1, u"零米"},
               {2, 1, u"两米"},
               {2, 2, u"二"},
               {7, 0, u"七"},
               {15, 0, u"十五"},
               {40, 1, u"四十米"},
               {150, 1, u"一百五十米"},
               {105, 0, u"一百"},
               {1000, 1, u"一公里"},
               {1500, 1, u"一点五公里"},
               {2050, 1, u"两公里"},
               {2050, 2, u"二"},
               {60000, 1, u"六十公里"},
               {15000, 1, u"十五公里"},
               {105000, 1, u"一百零五公里"},
               {120000, 1, u"一百二十公里"},
               {75000, 1, u"七十五公里"}};
  for (const Case& c : cases) {
    char16_t out[64];
    const int32_t n = tmq_voice_NumberToWords(c.value, out, 64, c.unit);
    EXPECT_EQ(std::u16string(out), std::u16string(c.words)) << c.value << " unit " << c.unit;
    EXPECT_EQ(n, static_cast<int32_t>(std::u16string(c.words).size()));
  }
  // Three units hold two characters and the terminator, so the six-character 一百二十公里 is cut. The
  // return value is the length written, not the length needed.
  char16_t small[3];
  EXPECT_EQ(tmq_voice_NumberToWords(120000, small, 3, 1), 2);
  EXPECT_EQ(std::u16string(small), u"一百");
}

}  // namespace
