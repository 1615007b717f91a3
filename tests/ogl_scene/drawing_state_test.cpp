// The drawing state that every GL drawer of the scene binds: which texture
// parameters the texture-or-colour binding sets, through a table whose
// entry points record their calls.
#include <gtest/gtest.h>

#include <vector>

#include "ogl/fake_gl.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/texture/tile_textures.h"

namespace {

// Checks which filters, wraps and colour the texture-or-colour binding sends to GL. Recorder puts
// recording functions into the fake context's table, and these write to two static logs that the
// tests read back after the call. Building a Recorder clears both logs, so each case needs a new
// one. The colour may arrive as a uniform, as floats or as fixed point, and ends up as the same
// four floats.
struct Call {
  uint32_t pname;
  int32_t value;
};
std::vector<Call>& Calls() {
  static std::vector<Call> calls;
  return calls;
}
void RecordParameter(TmqGlContext*, uint32_t, uint32_t pname, int32_t value) { Calls().push_back({pname, value}); }
std::vector<float>& Colour() {
  static std::vector<float> colour;
  return colour;
}
void RecordColour(TmqGlContext*, float r, float g, float b, float a) { Colour() = {r, g, b, a}; }
// Fixed point with 16 fraction bits: 65536 is 1.0 and 16384 is 0.25.
void RecordColourx(TmqGlContext*, int32_t r, int32_t g, int32_t b, int32_t a) {
  Colour() = {r / 65536.0f, g / 65536.0f, b / 65536.0f, a / 65536.0f};
}

// Gives the first value recorded for the parameter, or -1 when it was never set, which matches
// none of the expected enums.
int32_t Parameter(uint32_t pname) {
  for (const Call& c : Calls())
    if (c.pname == pname) return c.value;
  return -1;
}

struct Recorder : fake_gl::FakeGl {
  explicit Recorder(int kind) : FakeGl(kind) {
    c->funcs.slot[kGlSlotTexParameteri] = reinterpret_cast<TmqGlProc>(&RecordParameter);
    // The uniform location is dropped; the plus turns the lambda into a plain function pointer,
    // which the cast needs.
    c->funcs.slot[kGlSlotUniform4f] = reinterpret_cast<TmqGlProc>(
        +[](TmqGlContext* x, int32_t, float r, float g, float b, float a) { RecordColour(x, r, g, b, a); });
    c->funcs.slot[kGlSlotColor4f] = reinterpret_cast<TmqGlProc>(&RecordColour);
    c->funcs.slot[kGlSlotColor4x] = reinterpret_cast<TmqGlProc>(&RecordColourx);
    Calls().clear();
    Colour().clear();
  }
};

// In any mode but 6 a mipmapped filter falls back to linear. The magnification filter is linear
// even in mode 6, since GL accepts no mipmapped filter there.
TEST(GlDrawingState, MipmappedFilterNeedsMipmapModeSix) {
  const struct {
    int kind;
    int8_t mipmapMode;
    uint32_t filter, wantMin, wantMag;
  } cases[] = {
      {1, 0, gl_enum::kLinearMipmapLinear, gl_enum::kLinear, gl_enum::kLinear},
      {6, 3, gl_enum::kLinearMipmapLinear, gl_enum::kLinear, gl_enum::kLinear},
      {1, 6, gl_enum::kLinearMipmapLinear, gl_enum::kLinearMipmapLinear, gl_enum::kLinear},
      {6, 6, gl_enum::kLinearMipmapLinear, gl_enum::kLinearMipmapLinear, gl_enum::kLinear},
      {6, 6, gl_enum::kNearest, gl_enum::kNearest, gl_enum::kNearest},
  };
  for (const auto& k : cases) {
    Recorder g(k.kind);
    g.S()->control.mipmapMode = k.mipmapMode;
    tmq_gl_BindTextureOrColour(g.c, 7, k.filter, gl_enum::kRepeat, gl_enum::kClampToEdge, 0.25f);
    // The plus prints the int8_t mode as a number instead of a character.
    EXPECT_EQ(Parameter(gl_enum::kTextureMinFilter), static_cast<int32_t>(k.wantMin)) << k.kind << "/" << +k.mipmapMode;
    EXPECT_EQ(Parameter(gl_enum::kTextureMagFilter), static_cast<int32_t>(k.wantMag));
    EXPECT_EQ(Parameter(gl_enum::kTextureWrapS), static_cast<int32_t>(gl_enum::kRepeat));
    EXPECT_EQ(Parameter(gl_enum::kTextureWrapT), static_cast<int32_t>(gl_enum::kClampToEdge));
    ASSERT_EQ(Colour().size(), 4u);
    EXPECT_FLOAT_EQ(Colour()[0], 1.0f);
    EXPECT_NEAR(Colour()[3], 0.25f, 1e-4f);
  }
}

TEST(GlDrawingState, NoTextureDrawsMidGreyAndLeavesTheFilters) {
  for (int kind : {1, 6}) {
    Recorder g(kind);
    tmq_gl_BindTextureOrColour(g.c, 0, gl_enum::kLinear, gl_enum::kRepeat, gl_enum::kRepeat, 0.5f);
    // With texture 0 no parameter call may happen at all; only the colour is set, with the
    // caller's alpha.
    EXPECT_TRUE(Calls().empty()) << kind;
    ASSERT_EQ(Colour().size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(Colour()[i], 0.5f, 1e-4f);
    EXPECT_NEAR(Colour()[3], 0.5f, 1e-4f);
  }
}

}  // namespace
