// The GL facade's texture update on a real context: a picture copied into a
// texture through the wrapper's texture lock, in one piece or row by row, at
// 16 and 32 bits; the refusals; and the host's texture-update hook.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/context.h"
#include "core/core_block.h"
#include "ogl/gl_rig.h"
#include "ogl/texture_read_back.h"
#include "tile/ogl.h"
#include "ui/gl.h"

namespace rb = texture_read_back;

namespace {

// A picture of w x h at the given bytes a pixel whose every byte tells its
// place: pixel (x, y), byte k.
std::vector<uint8_t> Pattern(int32_t w, int32_t h, int32_t bytes) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * bytes);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t k = 0; k < bytes; ++k)
        p[(static_cast<size_t>(y) * w + x) * bytes + k] = static_cast<uint8_t>(7 * x + 13 * y + 61 * k + 1);
  return p;
}

TmqGlUIImage Picture(const std::vector<uint8_t>& pixels, int32_t w, int32_t h) {
  return TmqGlUIImage{
      kGlUIRgba,    0, static_cast<int16_t>(w), static_cast<int16_t>(h), -1, static_cast<int32_t>(pixels.size()),
      pixels.data()};
}

class GlTextureUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    tmq_hc_ResetContextForTests();
    core_ = std::make_unique<TmqCore>();
    tmq_hc_GetContext()->core = core_.get();
    tmq_ui_InstallGlApi(&api_, 1);
    SetHooks(TmqGlTextureHooks{});
    if (rig_.Start() == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
    ASSERT_EQ(rig_.started, 0);
    tmq_hc_GetContext()->engine = &rig_.engine;
  }
  void TearDown() override {
    SetHooks(TmqGlTextureHooks{});
    tmq_hc_ResetContextForTests();
  }
  void SetHooks(const TmqGlTextureHooks& hooks) {
    reinterpret_cast<int (*)(const TmqGlTextureHooks*)>(api_.slot[kGlApiSetTextureHooks])(&hooks);
  }
  TmqGlContext* C() { return rig_.C(); }

  // A w x h texture of the depth (16: RGB 5-6-5, 32: RGBA of bytes) filled
  // with kFill bytes.
  static constexpr uint8_t kFill[4] = {0x5A, 0x5A, 0x5A, 0x5A};
  uint32_t Texture(int32_t w, int32_t h, int32_t bits) {
    const std::vector<uint8_t> fill(static_cast<size_t>(w) * h * 4, kFill[0]);
    return bits == 16 ? rb::Define(C(), w, h, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, fill.data())
                      : rb::Define(C(), w, h, GL_RGBA, GL_UNSIGNED_BYTE, fill.data());
  }

  // The texel (x, y) read back, expected to be `texel` (bits / 8 bytes).
  void ExpectTexel(const std::vector<uint8_t>& back, int32_t tw, int32_t x, int32_t y, int32_t bits,
                   const uint8_t* texel) {
    const uint8_t* got = back.data() + (static_cast<size_t>(y) * tw + x) * 4;
    if (bits == 32) {
      for (int k = 0; k < 4; ++k) ASSERT_EQ(got[k], texel[k]) << x << "," << y;
      return;
    }
    const auto packed = static_cast<uint16_t>(texel[0] | texel[1] << 8);
    const std::vector<int> want = rb::Rgb565(packed);
    for (int k = 0; k < 3; ++k) ASSERT_NEAR(got[k], want[k], 4) << x << "," << y << " channel " << k;
  }

  gl_rig::Rig rig_;
  std::unique_ptr<TmqCore> core_;
  TmqGlApi api_{};
};

struct CopyCase {
  const char* name;
  int32_t bits;
  int32_t textureW, textureH;  // the texture
  int32_t imageW, imageH;      // the picture
  int32_t givenW, givenH;      // the size handed with it
};

// Equal sizes go in one piece; a picture of another size goes row by row into
// the texture's top left corner, each row clipped to the texture, and what it
// leaves of the texture stays as it was.
TEST_F(GlTextureUpdate, CopiesThePictureInOnePieceOrRowByRow) {
  const CopyCase cases[] = {
      {"equal 16", 16, 64, 64, 64, 64, 64, 64},
      {"equal 32", 32, 64, 64, 64, 64, 64, 64},
      {"narrower 16", 16, 64, 64, 60, 64, 64, 64},
      {"narrower 32", 32, 64, 64, 60, 64, 64, 64},
      {"lower 32", 32, 16, 16, 16, 9, 16, 16},
      {"wider 32", 32, 16, 8, 20, 8, 16, 8},
      {"odd 16", 16, 7, 5, 7, 5, 0, 0},  // the picture's own size is the texture's
  };
  for (const CopyCase& k : cases) {
    SCOPED_TRACE(k.name);
    const uint32_t texture = Texture(k.textureW, k.textureH, k.bits);
    const std::vector<uint8_t> pixels = Pattern(k.imageW, k.imageH, k.bits / 8);
    const TmqGlUIImage image = Picture(pixels, k.imageW, k.imageH);
    const TmqGlTexRef record{texture, 0, 0, 0};
    ASSERT_EQ(tmq_ui_GlUpdateTexture(&record, k.givenW, k.givenH, &image), 1);
    const std::vector<uint8_t> back = rb::Read(texture, k.textureW, k.textureH);
    ASSERT_EQ(back.size(), static_cast<size_t>(k.textureW) * k.textureH * 4);
    for (int32_t y = 0; y < k.textureH; ++y)
      for (int32_t x = 0; x < k.textureW; ++x) {
        const bool inside = x < k.imageW && y < k.imageH;
        const uint8_t* texel = pixels.data() + (static_cast<size_t>(y) * k.imageW + x) * (k.bits / 8);
        ExpectTexel(back, k.textureW, x, y, k.bits, inside ? texel : kFill);
        if (HasFatalFailure()) return;
      }
    gl::DeleteTextures(C(), 1, &texture);
  }
}

// A texture the picture does not fit, or of another depth, is refused with -1
// and left as it was, and it is not left locked.
TEST_F(GlTextureUpdate, RefusesATextureThePictureDoesNotFit) {
  const std::vector<uint8_t> pixels = Pattern(32, 32, 4);
  struct Case {
    const char* name;
    int32_t imageW, imageH, givenW, givenH;
  } cases[] = {
      {"neither width", 24, 32, 20, 32},
      {"neither height", 32, 24, 32, 20},
      {"both differ", 16, 16, 16, 16},
  };
  const uint32_t texture = Texture(32, 32, 32);
  const std::vector<uint8_t> before = rb::Read(texture, 32, 32);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const TmqGlUIImage image = Picture(pixels, k.imageW, k.imageH);
    const TmqGlTexRef record{texture, 0, 0, 0};
    EXPECT_EQ(tmq_ui_GlUpdateTexture(&record, k.givenW, k.givenH, &image), -1);
    EXPECT_EQ(rb::Read(texture, 32, 32), before);
  }
  // 24 bits a pixel: the wrapper does not lock it.
  const uint32_t rgb = rb::Define(C(), 32, 32, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  const TmqGlUIImage image = Picture(pixels, 32, 32);
  const TmqGlTexRef rgbRecord{rgb, 0, 0, 0};
  EXPECT_EQ(tmq_ui_GlUpdateTexture(&rgbRecord, 32, 32, &image), -1);
  // Not left locked: the texture still takes a fitting picture.
  const TmqGlTexRef record{texture, 0, 0, 0};
  EXPECT_EQ(tmq_ui_GlUpdateTexture(&record, 32, 32, &image), 1);
}

// Without a GL context, a record, a texture name, a known texture or a whole
// picture there is nothing to update: -1.
TEST_F(GlTextureUpdate, RefusesWithoutContextTextureOrPicture) {
  const uint32_t texture = Texture(8, 8, 16);
  const std::vector<uint8_t> pixels = Pattern(8, 8, 2);
  const TmqGlUIImage image = Picture(pixels, 8, 8);
  const TmqGlTexRef record{texture, 0, 0, 0}, none{0, 0, 0, 0}, unknown{424242, 0, 0, 0};
  EXPECT_EQ(tmq_ui_GlUpdateTexture(nullptr, 8, 8, &image), -1);
  EXPECT_EQ(tmq_ui_GlUpdateTexture(&none, 8, 8, &image), -1);
  EXPECT_EQ(tmq_ui_GlUpdateTexture(&unknown, 8, 8, &image), -1);
  EXPECT_EQ(tmq_ui_GlUpdateTexture(&record, 8, 8, nullptr), -1);
  TmqGlUIImage short_ = image;
  short_.bytes = 8 * 8 * 2 - 1;  // one byte short of its rows
  EXPECT_EQ(tmq_ui_GlUpdateTexture(&record, 8, 8, &short_), -1);
  TmqGlUIImage empty = image;
  empty.pixels = nullptr;
  EXPECT_EQ(tmq_ui_GlUpdateTexture(&record, 8, 8, &empty), -1);
  TmqGlContext* context = rig_.engine.glContext;
  rig_.engine.glContext = nullptr;
  EXPECT_EQ(tmq_ui_GlUpdateTexture(&record, 8, 8, &image), -1);
  rig_.engine.glContext = context;
  EXPECT_EQ(tmq_ui_GlUpdateTexture(&record, 8, 8, &image), 1);
}

// With the host's hook in word 1 its answer is the update's, with the
// arguments handed on, and the standard update does not run.
struct HookCall {
  const TmqGlTexRef* record = nullptr;
  int32_t width = 0, height = 0;
  const TmqGlUIImage* image = nullptr;
  int calls = 0;
} g_hook;
int HostUpdate(const TmqGlTexRef* record, int32_t width, int32_t height, const TmqGlUIImage* image) {
  g_hook = HookCall{record, width, height, image, g_hook.calls + 1};
  return 5;
}

TEST_F(GlTextureUpdate, TheHostsHookAnswersWhenItIsSet) {
  const uint32_t texture = Texture(16, 16, 32);
  const std::vector<uint8_t> before = rb::Read(texture, 16, 16);
  const std::vector<uint8_t> pixels = Pattern(16, 16, 4);
  const TmqGlUIImage image = Picture(pixels, 16, 16);
  const TmqGlTexRef record{texture, 0, 0, 0}, none{0, 0, 0, 0};
  TmqGlTextureHooks hooks{};
  hooks.word[1] = reinterpret_cast<intptr_t>(&HostUpdate);
  SetHooks(hooks);
  g_hook = HookCall{};
  EXPECT_EQ(tmq_ui_GlUpdateTexture(&record, 16, 12, &image), 5);
  EXPECT_EQ(g_hook.calls, 1);
  EXPECT_EQ(g_hook.record, &record);
  EXPECT_EQ(g_hook.width, 16);
  EXPECT_EQ(g_hook.height, 12);
  EXPECT_EQ(g_hook.image, &image);
  EXPECT_EQ(rb::Read(texture, 16, 16), before);                  // the hook did not write it
  EXPECT_EQ(tmq_ui_GlUpdateTexture(&none, 16, 16, nullptr), 5);  // the hook decides what it takes
  EXPECT_EQ(g_hook.calls, 2);
  SetHooks(TmqGlTextureHooks{});
  EXPECT_EQ(tmq_ui_GlUpdateTexture(&record, 16, 16, &image), 1);
  EXPECT_EQ(g_hook.calls, 2);
}

// The UI textures' check of an upload into a host image: the picture copied
// into the image's texture through the lock when the image is of the
// picture's depth (16 or 32 bits) and holds it whole, else -1 with the
// texture as it was.
struct CheckCase {
  const char* name;
  uint32_t format, type;       // the texture's layout
  int32_t textureW, textureH;  // the texture
  uint8_t kind;                // the picture's
  int32_t imageW, imageH;
  int answer;
};

TEST_F(GlTextureUpdate, TheCheckCopiesAPictureThatFitsIntoTheHostImage) {
  if ((C()->options & kGlOptionSharedImages) == 0) GTEST_SKIP() << "the display offers no host images";
  const CheckCase cases[] = {
      {"16 bits, same size", GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, 16, kGlUIRgb565, 16, 16, 1},
      {"32 bits, same size", GL_RGBA, GL_UNSIGNED_BYTE, 16, 16, kGlUIRgba, 16, 16, 1},
      {"16 bits, padded texture", GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, 8, kGlUIRgb565, 10, 6, 1},
      {"32 bits, padded texture", GL_RGBA, GL_UNSIGNED_BYTE, 128, 32, kGlUIRgba, 100, 30, 1},
      {"24 bits", GL_RGB, GL_UNSIGNED_BYTE, 16, 16, kGlUIRgb, 16, 16, -1},
      {"16-bit picture, 32-bit image", GL_RGBA, GL_UNSIGNED_BYTE, 16, 16, kGlUIRgb565, 16, 16, -1},
      {"32-bit picture, 16-bit image", GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, 16, kGlUIRgba, 16, 16, -1},
      {"wider than the image", GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, 16, kGlUIRgb565, 20, 16, -1},
      {"higher than the image", GL_RGBA, GL_UNSIGNED_BYTE, 16, 16, kGlUIRgba, 16, 17, -1},
  };
  for (const CheckCase& k : cases) {
    SCOPED_TRACE(k.name);
    const int32_t bits = k.type == GL_UNSIGNED_BYTE ? (k.format == GL_RGBA ? 32 : 24) : 16;
    const std::vector<uint8_t> fill(static_cast<size_t>(k.textureW) * k.textureH * 4, kFill[0]);
    const uint32_t texture = rb::Define(C(), k.textureW, k.textureH, k.format, k.type, fill.data());
    const intptr_t handle = C()->createSharedImage(C(), 0, 0, 0x30B1, texture, 0);
    ASSERT_NE(handle, 0);
    const int32_t pictureBytes = tmq_gl_UIBytesPerPixel(k.kind);
    const std::vector<uint8_t> pixels = Pattern(k.imageW, k.imageH, pictureBytes);
    TmqGlUIImage picture = Picture(pixels, k.imageW, k.imageH);
    picture.kind = k.kind;
    const TmqGlTexRef record{static_cast<uint32_t>(handle), 0,
                             tmq_gl_TexFormatWord(kGlUIHostImageRecord, k.imageW, k.imageH), 0};
    const std::vector<uint8_t> before = rb::Read(texture, k.textureW, k.textureH);
    ASSERT_EQ(tmq_ui_GlCheckTexture(&record, k.imageW, k.imageH, &picture), k.answer);
    const std::vector<uint8_t> back = rb::Read(texture, k.textureW, k.textureH);
    if (k.answer != 1) {
      EXPECT_EQ(back, before);
    } else {
      for (int32_t y = 0; y < k.textureH; ++y)
        for (int32_t x = 0; x < k.textureW; ++x) {
          const bool inside = x < k.imageW && y < k.imageH;
          const uint8_t* texel = pixels.data() + (static_cast<size_t>(y) * k.imageW + x) * pictureBytes;
          ExpectTexel(back, k.textureW, x, y, bits, inside ? texel : kFill);
          if (HasFatalFailure()) return;
        }
    }
    C()->releaseSharedImage(C(), 0, handle);
    gl::DeleteTextures(C(), 1, &texture);
  }
}

// A record that names no host image is refused; with the host's hook in word
// 1 the hook answers for the check too.
TEST_F(GlTextureUpdate, TheCheckTakesOnlyAHostImageRecordOrAsksTheHostsHook) {
  const uint32_t texture = Texture(8, 8, 16);
  const std::vector<uint8_t> pixels = Pattern(8, 8, 2);
  TmqGlUIImage picture = Picture(pixels, 8, 8);
  picture.kind = kGlUIRgb565;
  const TmqGlTexRef plain{texture, 0, tmq_gl_TexFormatWord(kGlUIRgb565, 8, 8), 0};
  EXPECT_EQ(tmq_ui_GlCheckTexture(&plain, 8, 8, &picture), -1);
  EXPECT_EQ(tmq_ui_GlCheckTexture(nullptr, 8, 8, &picture), -1);
  const TmqGlTexRef record{texture, 0, tmq_gl_TexFormatWord(kGlUIHostImageRecord, 8, 8), 0};
  EXPECT_EQ(tmq_ui_GlCheckTexture(&record, 8, 8, nullptr), -1);
  TmqGlTextureHooks hooks{};
  hooks.word[1] = reinterpret_cast<intptr_t>(&HostUpdate);
  SetHooks(hooks);
  g_hook = HookCall{};
  EXPECT_EQ(tmq_ui_GlCheckTexture(&plain, 8, 8, &picture), 5);
  EXPECT_EQ(g_hook.calls, 1);
  EXPECT_EQ(g_hook.record, &plain);
}

// Installed at GL start as the engine installs it, the check takes every
// upload of a UI picture into a texture with a host image: the picture is
// in the texture, and the check answered 1.
int g_checkAnswer = 0, g_checkCalls = 0;
int CountedCheck(const TmqGlTexRef* record, int32_t width, int32_t height, const TmqGlUIImage* picture) {
  ++g_checkCalls;
  g_checkAnswer = tmq_ui_GlCheckTexture(record, width, height, picture);
  return g_checkAnswer;
}

TEST_F(GlTextureUpdate, AUIPictureUploadGoesThroughTheCheck) {
  if (rig_.S()->sharedImages == 0) GTEST_SKIP() << "the display offers no host images";
  ASSERT_EQ(tmq_gl_SetUITextureCheck(&rig_.engine, &CountedCheck), 0);
  g_checkCalls = 0;
  const std::vector<uint16_t> green(10 * 6, 0x07E0);
  const TmqGlUIImage picture{kGlUIRgb565, 0, 10, 6, 77, 10 * 6 * 2, green.data()};
  const int slot = tmq_gl_GetUITextureIdx(C(), &picture);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(g_checkCalls, 1);
  EXPECT_EQ(g_checkAnswer, 1);
  const uint32_t texture = rig_.S()->uiTextures.slots[slot].texture;
  const std::vector<uint8_t> back = rb::Read(texture, 16, 8);
  ASSERT_EQ(back.size(), 16u * 8u * 4u);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      const uint8_t* p = back.data() + (static_cast<size_t>(y) * 16 + x) * 4;
      ASSERT_EQ(p[0], 0) << x << "," << y;
      ASSERT_EQ(p[1], 255) << x << "," << y;
      ASSERT_EQ(p[2], 0) << x << "," << y;
    }
  ASSERT_EQ(tmq_gl_ReleaseUITextures(C()), 0);
}

}  // namespace
