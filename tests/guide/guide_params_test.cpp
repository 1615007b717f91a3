// Guidance start-up and its parameters.
#include "guide/guide_params.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine_test_util.h"

namespace {

// Brings guidance up on a fresh data engine for one test and takes it down again. maxViaPoints
// must be set before tmq_gd_Init, which sizes the segment tables from it. The destructor's body
// runs before the members are destroyed, so the shutdown still finds the work area and the data
// engine alive.
struct Started {
  engine_test::Engine dal{engine_test::fresh_dir("guide_params"), 4 << 20};
  std::unique_ptr<TmqGuideWork> work = std::make_unique<TmqGuideWork>();
  TmqGuideEngine engine;
  Started() {
    engine.work = work.get();
    engine.maxViaPoints = 4;
    EXPECT_EQ(tmq_gd_Init(&engine), 0);
    tmq_gd_SetEngine(&engine);
  }
  ~Started() {
    tmq_gd_Shutdown(&engine);
    tmq_gd_SetEngine(nullptr);
  }
  intptr_t get(int32_t id) {
    // A failed read leaves a value that none of the expected ones equals.
    intptr_t v = -99;
    EXPECT_EQ(tmq_gd_GetParam(&engine, id, &v), 0) << id;
    return v;
  }
};

TEST(GuideParams, StartUpDefaults) {
  Started s;
  const struct {
    int32_t id;
    intptr_t value;
  } cases[] = {{0, 100},  {1, 2},   {2, 75},  {3, 0},   {4, 6000}, {5, 0},   {100, 1}, {101, 1},
               {102, 0},  {103, 1}, {108, 1}, {109, 1}, {200, 0},  {204, 0}, {400, 1}, {420, 0},
               {421, 60}, {422, 0}, {427, 0}, {428, 1}, {300, 0},  {302, 0}};
  for (const auto& c : cases) EXPECT_EQ(s.get(c.id), c.value) << c.id;
  // The per-segment tables are carved from one block for W + 1 segments.
  EXPECT_NE(s.work->segmentBlock, nullptr);
  // W is the 4 via points set in Started, so each table has 5 places: distances first, then times,
  // then the ring's segments.
  EXPECT_EQ(s.work->segmentTimes, s.work->segmentDistances + 5);
  EXPECT_EQ(reinterpret_cast<int32_t*>(s.work->ring.segments), s.work->segmentTimes + 5);
  EXPECT_EQ(tmq_gd_IsArrived(), 0);
  ASSERT_NE(tmq_gd_RoadNetCallbacks(), nullptr);
  EXPECT_NE(tmq_gd_RoadNetCallbacks()->readLink, nullptr);
  EXPECT_EQ(tmq_gd_RoadNetCallbacks()->simDriveState, nullptr);
  EXPECT_EQ(tmq_gd_GetParamBlock(&s.engine), &s.work->params);
}

TEST(GuideParams, SetRules) {
  Started s;
  // `value` is what is written and `read` what comes back. Narrow fields keep the low bits: 300 is
  // 2 * 128 + 44 and also 256 + 44, so seven and eight bits both give 44, and 13 in three bits
  // gives 5.
  const struct {
    int32_t id;
    intptr_t value;
    intptr_t read;
  } cases[] = {
      {1, 1, 2},                     // a value of 1 is stored as 2
      {0, 300, 44},                  // seven bits
      {101, 2, 0},                   // bit parameters set only by 1
      {101, 1, 1},    {201, 2, 1},   // silencing switches set by anything but 0
      {3, 1, 1},      {420, 13, 5},  // three bits
      {421, 300, 44},                // eight bits
      {425, 3, 1},                   // bit 0
      {426, 2, 0},    {301, 12345, 12345},
  };
  // All rows run on one start-up, so a later row sees what an earlier one stored: id 101 goes from
  // its default 1 to 0 and back to 1. Setting returns 0 even where the stored value differs from
  // the one passed.
  for (const auto& c : cases) {
    EXPECT_EQ(tmq_gd_SetParam(&s.engine, c.id, c.value), 0) << c.id;
    EXPECT_EQ(s.get(c.id), c.read) << c.id;
  }
  // The look-ahead distance ignores values of 0 or less.
  EXPECT_EQ(tmq_gd_SetParam(&s.engine, 4, 0), 0);
  EXPECT_EQ(s.get(4), 6000);
  EXPECT_EQ(tmq_gd_SetParam(&s.engine, 4, -5), 0);
  EXPECT_EQ(s.get(4), 6000);
  // Ids outside the table are refused and change nothing.
  for (int32_t id : {6, 110, 205, 308, 401, 429, -1}) EXPECT_EQ(tmq_gd_SetParam(&s.engine, id, 1), -1) << id;
  intptr_t v = 0;
  for (int32_t id : {303, 307, 110, 205}) EXPECT_EQ(tmq_gd_GetParam(&s.engine, id, &v), -1) << id;
  EXPECT_EQ(tmq_gd_GetParam(&s.engine, 0, nullptr), -1);
  EXPECT_EQ(tmq_gd_SetParam(nullptr, 0, 1), -1);
  EXPECT_EQ(tmq_gd_GetParamBlock(nullptr), nullptr);
}

TEST(GuideParams, FlagsAndFailures) {
  Started s;
  tmq_gd_SetArrived(1);
  tmq_gd_SetResyncRequest(1);
  EXPECT_EQ(tmq_gd_IsArrived(), 1);
  EXPECT_EQ(tmq_gd_IsResyncRequested(), 1);
  // Clearing one flag must leave the other as it was.
  tmq_gd_SetArrived(0);
  EXPECT_EQ(tmq_gd_IsArrived(), 0);
  EXPECT_EQ(tmq_gd_IsResyncRequested(), 1);
  // A second start-up clears the work area again and takes a fresh block.
  EXPECT_EQ(tmq_gd_Init(&s.engine), 0);
  EXPECT_EQ(tmq_gd_IsResyncRequested(), 0);
  EXPECT_EQ(tmq_gd_Init(nullptr), -1);
  TmqGuideEngine no_work;
  // A missing work area gives 1, while a null engine gives -1; tmq_gd_GetWorkArea answers 1 for a
  // null engine.
  EXPECT_EQ(tmq_gd_Init(&no_work), 1);
  EXPECT_EQ(tmq_gd_Shutdown(nullptr), -1);
  EXPECT_EQ(tmq_gd_CloseDataStreams(nullptr), -1);
  TmqGuideWork* out = nullptr;
  EXPECT_EQ(tmq_gd_GetWorkArea(&s.engine, &out), 0);
  EXPECT_EQ(out, s.work.get());
  EXPECT_EQ(tmq_gd_GetWorkArea(nullptr, &out), 1);
}

// The copies return a pointer to the terminator they wrote, and the limit includes that
// terminator: with 4, "abcdef" becomes "abc" and the result is a + 3.
TEST(GuideText, CopiesAreAlwaysTerminated) {
  char a[4];
  EXPECT_EQ(tmq_gd_CopyText8(a, "ab", 4), a + 2);
  EXPECT_STREQ(a, "ab");
  EXPECT_EQ(tmq_gd_CopyText8(a, "abcdef", 4), a + 3);
  EXPECT_STREQ(a, "abc");
  char16_t w[3];
  // The limit counts char16_t units here, so 3 leaves room for two characters.
  EXPECT_EQ(tmq_gd_CopyText16(w, u"xyz", 3), w + 2);
  EXPECT_EQ(std::u16string(w), u"xy");
  char16_t m[4];
  // Here the limit is in bytes: 8 bytes are four units, three characters and the terminator.
  // Passing a unit count would cut the text to half.
  EXPECT_EQ(tmq_gd_CopyMapText(m, u"road", 8), m + 3);
  EXPECT_EQ(std::u16string(m), u"roa");
}

}  // namespace
