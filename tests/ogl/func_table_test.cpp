// The check of the wrapper's table by GL kind, and the GL error record.
#include <gtest/gtest.h>

#include <string>

#include "fake_gl.h"

using fake_gl::FakeGl;

namespace {

// Checks which entry points the function table must hold for each GL kind, how failures are
// recorded, and which format a binary shader is loaded in. The tests fill a FakeGl table by slot
// number, in groups or singly, and run the check or the call that depends on it. Failures go to
// one record in the GL state, which keeps the first until tmq_gl_GetLastError reads and empties
// it. The shader cases put recording stubs into the slots and look at what reached them.
struct TableCase {
  const char* name;
  int kind;
  std::initializer_list<std::initializer_list<int>> groups;
  std::initializer_list<int> extra;
  std::initializer_list<int> removed;
  int expected;
};

TEST(GlFuncTable, GroupsRequiredByKind) {
  using namespace fake_gl;
  // Slots 40 and 41 stand in for each other, and so do 84 and 85: kind 3 without 40 passes when 41
  // is there and gives -6 when it is not. Kind 2 passes without slot 134, kind 3 does not.
  const TableCase cases[] = {
      {"kind 2 complete", 2, {kCommon, kFloatFixed, kFixedPoint}, {}, {}, 0},
      {"kind 2 without glLightfv", 2, {kCommon, kFloatFixed, kFixedPoint}, {}, {105}, -6},
      {"kind 3 with multitexture, no float group", 3, {kCommon, kFixedPoint}, {134}, {}, 0},
      {"kind 3 without multitexture", 3, {kCommon, kFixedPoint}, {}, {}, -6},
      {"kind 3 with slot 41 for slot 40", 3, {kCommon, kFixedPoint}, {134, 41}, {40}, 0},
      {"kind 3 without either texture-parameter slot", 3, {kCommon, kFixedPoint}, {134}, {40}, -6},
      {"kind 5 without buffer objects", 5, {kCommon, kFixedPoint}, {134}, {}, -6},
      {"kind 5 complete", 5, {kCommon, kFixedPoint, kBuffers}, {134}, {}, 0},
      {"kind 6 complete", 6, {kCommon, kBuffers, kShader}, {84, 134}, {}, 0},
      {"kind 6 with slot 85 for slot 84", 6, {kCommon, kBuffers, kShader}, {85, 134}, {}, 0},
      {"kind 6 without glShaderBinary", 6, {kCommon, kBuffers, kShader}, {84, 134}, {183}, -6},
      {"kind 6 without glReadPixels", 6, {kCommon, kBuffers, kShader}, {84, 134}, {76}, -6},
      {"no glFinish, glFlush or glGetIntegerv needed", 6, {kCommon, kBuffers, kShader}, {84, 134}, {61, 62, 66}, 0},
  };
  for (const TableCase& t : cases) {
    FakeGl g(t.kind);
    for (auto group : t.groups) g.Fill(group);
    g.Fill(t.extra);
    // Removal comes last, since the slot to leave out may belong to a group just filled in.
    for (int s : t.removed) g.Clear(s);
    EXPECT_EQ(tmq_gl_CheckGlFuncPoints(g.c), t.expected) << t.name;
    if (t.expected != 0) {
      EXPECT_EQ(g.S()->error.set, 1) << t.name;
      EXPECT_STREQ(g.S()->error.function, "tmq_gl_CheckGlFuncPoints") << t.name;
      EXPECT_STREQ(g.S()->error.source, "tmq_gl_Init") << t.name;
    }
  }
}

TEST(GlFuncTable, BufferObjectsSwitchedOnNeedTheirGroup) {
  FakeGl g(3);
  g.Fill(fake_gl::kCommon).Fill(fake_gl::kFixedPoint).Fill({134});
  ASSERT_EQ(tmq_gl_CheckGlFuncPoints(g.c), 0);
  TmqGlControlParams p{};
  p.bufferObjectsOn = 1;
  // The setter returns its own -2 and leaves the switch at 0, while the record holds the -6 of the
  // table check.
  EXPECT_EQ(tmq_gl_SetContrlParam(&g.engine, &p, TMQ_GL_SEL_BUFFER_OBJECTS), -2);
  EXPECT_EQ(g.S()->control.bufferObjectsOn, 0);
  int32_t code = 0, line = 0;
  char name[64];
  ASSERT_EQ(tmq_gl_GetLastError(&g.engine, &code, &line, nullptr, name, sizeof(name)), 0);
  EXPECT_EQ(code, -6);  // the check's failure was recorded first
  // The table is looked at when the call is made, so the same parameters pass once the group is
  // filled in.
  g.Fill(fake_gl::kBuffers);
  EXPECT_EQ(tmq_gl_SetContrlParam(&g.engine, &p, TMQ_GL_SEL_BUFFER_OBJECTS), 0);
  EXPECT_EQ(g.S()->control.bufferObjectsOn, 1);
}

TEST(GlFuncTable, StartRefusesTablesWithoutTheReInitialiseHook) {
  FakeGl g(6);
  // This is the table that passes as complete for kind 6, so the refusal comes from the hook and
  // not from a gap in the groups.
  g.Fill(fake_gl::kCommon).Fill(fake_gl::kBuffers).Fill(fake_gl::kShader).Fill({84, 134});
  EXPECT_EQ(tmq_gl_Init(&g.engine), -2);
  EXPECT_EQ(g.S()->ready, 0);
}

TEST(GlErrorRecord, KeepsTheFirstErrorUntilItIsRead) {
  FakeGl g(6);
  tmq_gl_SetError(g.S(), -4, 120, "tmq_gl_AddTexture", "tmq_gl_TexManager");
  tmq_gl_SetError(g.S(), -7, 300, "tmq_gl_CreateVBO", "tmq_gl_VertBufferObject");
  int32_t code = 0, line = 0;
  char second[16] = "x", name[64] = "x";
  ASSERT_EQ(tmq_gl_GetLastError(&g.engine, &code, &line, second, name, sizeof(name)), 0);
  EXPECT_EQ(code, -4);
  EXPECT_EQ(line, 120);
  // The name handed out is the source, the last argument of tmq_gl_SetError, not the function.
  EXPECT_STREQ(name, "tmq_gl_TexManager");
  ASSERT_EQ(tmq_gl_GetLastError(&g.engine, &code, &line, second, name, sizeof(name)), 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(line, 0);
  EXPECT_STREQ(name, "");
  EXPECT_STREQ(second, "");
  tmq_gl_SetError(g.S(), -1, 7, "f", "g");  // recorded again once read
  EXPECT_EQ(g.S()->error.code, -1);
}

TEST(GlErrorRecord, NamesAreCutToTheirFieldsAndTheCallersBuffer) {
  FakeGl g(6);
  const std::string longName(400, 'n');
  tmq_gl_SetError(g.S(), -3, 1, longName.c_str(), longName.c_str());
  EXPECT_EQ(std::string(g.S()->error.source).size(), 255u);
  char one[1] = {'x'};
  int32_t code = 0;
  ASSERT_EQ(tmq_gl_GetLastError(&g.engine, &code, nullptr, nullptr, one, 1), 0);
  EXPECT_EQ(one[0], 0);
  // The read above emptied the record; without a new error the name would come back empty.
  tmq_gl_SetError(g.S(), -3, 1, "f", longName.c_str());
  char big[512];
  ASSERT_EQ(tmq_gl_GetLastError(&g.engine, &code, nullptr, nullptr, big, sizeof(big)), 0);
  EXPECT_EQ(std::string(big).size(), 255u);
  EXPECT_EQ(tmq_gl_GetLastError(nullptr, &code, nullptr, nullptr, big, sizeof(big)), -2);
  tmq_gl_SetError(nullptr, -1, 1, "f", "g");  // no state: nothing happens
}

// Binary shaders: a recording GL that lists the binary formats it takes.
struct BinaryGl {
  // Static, because the slots take plain functions with no object behind them. The values outlive
  // a loop pass, so each case sets them anew.
  static inline int32_t listed[2] = {};
  static inline int32_t listedCount = 0;
  static inline uint32_t usedFormat = 0;
  static inline int binaryCalls = 0;
  // GL reports a failed creation with 0, so the stub has to give some other name.
  static uint32_t CreateShader(TmqGlContext*, uint32_t) { return 5; }
  static void DeleteShader(TmqGlContext*, uint32_t) {}
  static uint32_t GetError(TmqGlContext*) { return 0; }
  static void GetIntegerv(TmqGlContext*, uint32_t name, int32_t* out) {
    // One query gives the number of formats and the other the list, so out needs room for as many
    // as were counted.
    if (name == 0x8DF9) *out = listedCount;
    if (name == 0x8DF8)
      for (int i = 0; i < listedCount; ++i) out[i] = listed[i];
  }
  static void ShaderBinary(TmqGlContext*, int32_t, const uint32_t*, uint32_t format, const void*, int32_t) {
    usedFormat = format;
    ++binaryCalls;
  }
};

TEST(GlBinaryShaders, LoadedInTheWrappersOrTheFirstListedFormat) {
  // A wrapper format is used even when GL lists none; without one, the first listed format,
  // 0x8B90, is taken; with neither, nothing is uploaded and the result is 0.
  struct Case {
    uint32_t wrapperFormat;
    int32_t listedCount;
    uint32_t expectedFormat;  // 0: not loaded
  } cases[] = {{0x1234, 0, 0x1234}, {0, 2, 0x8B90}, {0, 0, 0}};
  for (const Case& k : cases) {
    FakeGl f(6);
    f.c->funcs.slot[155] = reinterpret_cast<TmqGlProc>(&BinaryGl::CreateShader);
    f.c->funcs.slot[156] = reinterpret_cast<TmqGlProc>(&BinaryGl::DeleteShader);
    f.c->funcs.slot[65] = reinterpret_cast<TmqGlProc>(&BinaryGl::GetError);
    f.c->funcs.slot[66] = reinterpret_cast<TmqGlProc>(&BinaryGl::GetIntegerv);
    f.c->funcs.slot[183] = reinterpret_cast<TmqGlProc>(&BinaryGl::ShaderBinary);
    f.c->shaderBinaryFormat = k.wrapperFormat;
    BinaryGl::listed[0] = 0x8B90, BinaryGl::listed[1] = 0x8B91;
    BinaryGl::listedCount = k.listedCount;
    BinaryGl::usedFormat = 0, BinaryGl::binaryCalls = 0;
    const uint8_t binary[4] = {1, 2, 3, 4};
    const uint32_t shader = tmq_gl_LoadBinaryShader(f.c, 0x8B31, binary, sizeof binary);
    EXPECT_EQ(shader, k.expectedFormat != 0 ? 5u : 0u) << k.wrapperFormat << " " << k.listedCount;
    EXPECT_EQ(BinaryGl::binaryCalls, k.expectedFormat != 0 ? 1 : 0);
    EXPECT_EQ(BinaryGl::usedFormat, k.expectedFormat);
  }
}

}  // namespace
