// The control parameters: each selected group checked and copied in order, the
// first failure ending the call with the earlier groups kept.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_gl.h"
#include "gl_rig.h"

using fake_gl::FakeGl;

namespace {

// Each test gets a fresh fixture, so values stored by one test never reach the next. `v` refers
// into the state that `g` owns, so `g` has to stay declared before it, because members are
// initialised in declaration order.
struct ControlRig : ::testing::Test {
  FakeGl g{6, 800, 480};
  TmqGlControlParams p{};
  TmqGlControlValues& v = g.S()->control;
  int Set(uint32_t selector) { return tmq_gl_SetContrlParam(&g.engine, &p, selector); }
};

// Both groups go in with one call. The window filter comes first and is stored as 2; the read-back
// format 3 is then refused and ends the call with -1.
TEST_F(ControlRig, FailureKeepsTheGroupsHandledBefore) {
  // Set to a value other than the refused 3, so that a write made before the check would show.
  v.readBackFormat = 2;
  p.windowFilter = 2;
  p.readBackFormat = 3;
  EXPECT_EQ(Set(TMQ_GL_SEL_WINDOW_FILTER | TMQ_GL_SEL_READ_BACK), -1);
  EXPECT_EQ(v.windowFilter, 2);
  EXPECT_EQ(v.readBackFormat, 2);
  // The return code is also kept in the state's error record, with the name of the function that
  // failed.
  EXPECT_EQ(g.S()->error.code, -1);
  EXPECT_STREQ(g.S()->error.function, "tmq_gl_SetContrlParam");
}

// Each case selects one group and changes its own fields, so the expected code belongs to that
// group alone. The codes differ by group: -1, -3, -6, -7 or -10. Texture filter 1 is the one
// accepted case; it shows that the missing mipmaps rule out filter 2 but not filter 1.
TEST_F(ControlRig, ValuesOutOfTheirSets) {
  struct Case {
    const char* name;
    uint32_t selector;
    // A plain function pointer is enough because the lambdas capture nothing; a capturing lambda
    // would not convert to it.
    void (*set)(TmqGlControlParams*);
    int expected;
  } const cases[] = {
      {"window filter 5", TMQ_GL_SEL_WINDOW_FILTER, [](TmqGlControlParams* q) { q->windowFilter = 5; }, -1},
      {"texture filter 7", TMQ_GL_SEL_TEXTURE_FILTER, [](TmqGlControlParams* q) { q->textureFilterMode = 7; }, -1},
      {"texture filter -1", TMQ_GL_SEL_TEXTURE_FILTER, [](TmqGlControlParams* q) { q->textureFilterMode = -1; }, -1},
      {"texture filter 1 without mipmaps", TMQ_GL_SEL_TEXTURE_FILTER,
       [](TmqGlControlParams* q) { q->textureFilterMode = 1; }, 0},
      {"texture filter 2 without mipmaps", TMQ_GL_SEL_TEXTURE_FILTER,
       [](TmqGlControlParams* q) { q->textureFilterMode = 2; }, -6},
      {"largest scale 0", TMQ_GL_SEL_LARGEST_SCALE, [](TmqGlControlParams* q) { q->largest3DScale = 0; }, -1},
      {"buffer objects 2", TMQ_GL_SEL_BUFFER_OBJECTS, [](TmqGlControlParams* q) { q->bufferObjectsOn = 2; }, -1},
      {"shader source 2", TMQ_GL_SEL_SHADER_SOURCE, [](TmqGlControlParams* q) { q->options = 2; }, -1},
      {"six class rows", TMQ_GL_SEL_CLASS_ROWS, [](TmqGlControlParams* q) { q->classRowCount = 6; }, -7},
      {"bottom cut at half the height", TMQ_GL_SEL_BOTTOM_CUT,
       [](TmqGlControlParams* q) { q->bottomCutDistance = 240; }, -3},
      {"budget below 4 MB", TMQ_GL_SEL_MEMORY_BUDGET, [](TmqGlControlParams* q) { q->memoryBudget = 0x3FFFFF; }, -3},
      {"six detail rings", TMQ_GL_SEL_DETAIL_RINGS, [](TmqGlControlParams* q) { q->ringCount = 6; }, -3},
      {"tiling length 0", TMQ_GL_SEL_TILING,
       [](TmqGlControlParams* q) {
         // Repeats and percentage are the same as in the accepted tiling test below, which leaves
         // the third length, 0, as the cause of the refusal. Lengths are turned into reciprocals,
         // and zero has none.
         q->tiling = TmqGlTiling{{32, 32, 32, 32}, 100, {1, 1, 0, 1, 1, 1}};
       },
       -10},
      {"tiling repeat 1", TMQ_GL_SEL_TILING,
       [](TmqGlControlParams* q) {
         // Here the lengths are all 1 and only the second repeat differs from 32, so the refusal
         // comes from the repeat.
         q->tiling = TmqGlTiling{{32, 1, 32, 32}, 100, {1, 1, 1, 1, 1, 1}};
       },
       -10},
  };
  for (const Case& c : cases) {
    // Clears what the previous case set. The stored values in `v` are not reset between cases, so
    // a new case should not rely on them.
    p = TmqGlControlParams{};
    c.set(&p);
    EXPECT_EQ(Set(c.selector), c.expected) << c.name;
  }
}

// The distance is measured up from the bottom of the 480-row surface: 480 - 40 gives row 440. The
// value -1 is stored unchanged rather than run through that subtraction, which would give 481.
TEST_F(ControlRig, BottomCutIsStoredAsARow) {
  p.bottomCutDistance = -1;
  ASSERT_EQ(Set(TMQ_GL_SEL_BOTTOM_CUT), 0);
  EXPECT_EQ(v.bottomCutRow, -1);
  p.bottomCutDistance = 40;
  ASSERT_EQ(Set(TMQ_GL_SEL_BOTTOM_CUT), 0);
  EXPECT_EQ(v.bottomCutRow, 440);
}

// The budget given covers buffers and textures together, and the textures get what the buffers
// leave: 0x1400000 (20 MB) less 0x200000 (2 MB) is 0x1200000 (18 MB).
TEST_F(ControlRig, MemoryBudgetLeavesTheBufferBudget) {
  g.S()->buffers.budget = 0x200000;
  p.memoryBudget = 0x1400000;
  ASSERT_EQ(Set(TMQ_GL_SEL_MEMORY_BUDGET), 0);
  EXPECT_EQ(g.S()->textures.budget, 0x1200000u);
}

// The texture count serves as the witness: a changed model set empties the texture table, an
// unchanged one leaves the count at 2. The count has to be put back before each call that is to be
// observed.
TEST_F(ControlRig, ModelSetActsOnlyOnAChange) {
  g.S()->textures.count = 2;
  p.modelSet = 2;
  ASSERT_EQ(Set(TMQ_GL_SEL_MODEL_SET), 0);
  EXPECT_EQ(v.modelSet, 2);
  EXPECT_EQ(g.S()->textures.count, 0);  // released
  g.S()->textures.count = 2;
  ASSERT_EQ(Set(TMQ_GL_SEL_MODEL_SET), 0);
  EXPECT_EQ(g.S()->textures.count, 2);  // unchanged set: kept
  p.modelSet = 3;                       // compared as given, stored as 2
  ASSERT_EQ(Set(TMQ_GL_SEL_MODEL_SET), 0);
  EXPECT_EQ(v.modelSet, 2);
  // The given 3 differed from the stored 2, so the textures went although the stored set is 2
  // before and after.
  EXPECT_EQ(g.S()->textures.count, 0);
}

TEST_F(ControlRig, TilingIsClampedAndTurnedIntoReciprocals) {
  p.tiling = TmqGlTiling{{32, 32, 32, 32}, 150, {4.0f, 3.5f, 2.0f, 1.0f, 0.5f, 8.0f}};
  ASSERT_EQ(Set(TMQ_GL_SEL_TILING), 0);
  EXPECT_EQ(g.S()->tiling.heightPercent, 100);
  EXPECT_FLOAT_EQ(g.S()->heightFactor, 1.0f);
  EXPECT_EQ(g.S()->reciprocals[0], 0x4000);
  EXPECT_EQ(g.S()->reciprocals[1], 18724);
  EXPECT_EQ(g.S()->reciprocals[4], 0x20000);
}

// Nearly every option bit is offered but only two groups are selected. Starting from 0, any
// further bit in the result would mean that an unselected group had been copied.
TEST_F(ControlRig, OptionGroupsCopyOnlyTheirBits) {
  v.options = 0;
  p.options = 0xFFFFFFFFu & ~kGlOptShaderSourceMask;
  ASSERT_EQ(Set(TMQ_GL_SEL_PROFILING | TMQ_GL_SEL_DEFERRED_DELETE), 0);
  EXPECT_EQ(v.options, kGlOptProfilingMask | kGlOptDeferredDelete);
}

// The two lookups use -1 in opposite senses: tmq_gl_IsIdExcluded returns -1 for a listed id and 0
// otherwise, while tmq_gl_FindExcludedId returns the position in the list, or -1 when the id is
// absent.
TEST_F(ControlRig, ExclusionListIsBoundedToItsSixtyFourIds) {
  EXPECT_EQ(tmq_gl_IsIdExcluded(g.S(), 5), 0);
  p.excludedCount = 300;  // more than the list holds
  // Fills just the array's own size, giving ids 1000 to 1063. The count of 300 must be cut down to
  // that size, or the copy would run past the array.
  for (int i = 0; i < kGlExcludedIds; ++i) p.excluded[i] = 1000 + i;
  ASSERT_EQ(Set(TMQ_GL_SEL_EXCLUDED), 0);
  EXPECT_EQ(v.excludedCount, kGlExcludedIds);
  EXPECT_EQ(tmq_gl_IsIdExcluded(g.S(), 1063), -1);
  EXPECT_EQ(tmq_gl_IsIdExcluded(g.S(), 1064), 0);
  // A shorter list replaces the longer one, leaving id 5 alone at position 0.
  p.excludedCount = 1;
  p.excluded[0] = 5;
  ASSERT_EQ(Set(TMQ_GL_SEL_EXCLUDED), 0);
  EXPECT_EQ(tmq_gl_FindExcludedId(&g.engine, 0x10005), 0);  // the low 16 bits
  EXPECT_EQ(tmq_gl_IsIdExcluded(g.S(), 0x10005), 0);        // all 32 bits
  EXPECT_EQ(tmq_gl_FindExcludedId(&g.engine, 6), -1);
}

TEST_F(ControlRig, MissingEngineOrRecord) {
  EXPECT_EQ(tmq_gl_SetContrlParam(nullptr, &p, TMQ_GL_SEL_WINDOW_FILTER), -2);
  EXPECT_EQ(tmq_gl_SetContrlParam(&g.engine, nullptr, TMQ_GL_SEL_WINDOW_FILTER), -2);
}

// Uses a real context, unlike the tests above, and ends by checking that GL raised no error.
TEST(ControlLighting, ALightMustBeInTheLightTable) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  TmqGlControlParams p{};
  // Starting from the light already in the state leaves the id as the one light field that can
  // cause the refusal.
  p.light = rig.S()->light;
  p.light.id = gl_enum::kLight1;
  EXPECT_EQ(tmq_gl_SetContrlParam(&rig.engine, &p, TMQ_GL_SEL_LIGHTING), -7);
  EXPECT_EQ(tmq_gl_InitLightEffect(rig.C(), gl_enum::kLight1), -1);
  p.light.id = gl_enum::kLight0;
  p.light.position[1] = 7.0f;
  const uint8_t grey[4] = {10, 20, 30, 255};
  std::memcpy(p.globalAmbient, grey, 4);
  EXPECT_EQ(tmq_gl_SetContrlParam(&rig.engine, &p, TMQ_GL_SEL_LIGHTING), 0);
  EXPECT_FLOAT_EQ(rig.S()->light.position[1], 7.0f);
  EXPECT_EQ(rig.S()->lighting.globalAmbient[2], 30);
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

}  // namespace
