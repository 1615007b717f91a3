// The wrapper's texture lock and unlock on a real context: the locked buffer
// of a texture the engine defined, its upload on unlock, and the textures
// the lock refuses.
#include <cstring>

#include "gl_rig.h"
#include "texture_read_back.h"

using gl_rig::kEs1;
using gl_rig::kEs2;
using gl_rig::Rig;
namespace rb = texture_read_back;

namespace {

struct Locked {
  int result = -1;
  int32_t width = 0, height = 0, bits = 0, rowBytes = 0;
  uint8_t* pixels = nullptr;
};

Locked Lock(TmqGlContext* c, uint32_t texture) {
  Locked l;
  void* pixels = nullptr;
  l.result = c->lockTexture(c, texture, &l.width, &l.height, &l.bits, &l.rowBytes, &pixels);
  l.pixels = static_cast<uint8_t*>(pixels);
  return l;
}

// A started GL context of the flavour of the parameter.
class GlTextureLock : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    gl_rig::Options o;
    o.api = GetParam();
    GL_RIG_START(rig_, o);
  }
  TmqGlContext* C() { return rig_.C(); }
  Rig rig_;
};

struct Layout {
  uint32_t format, type;
  int32_t bits;
};

// Every lockable layout gives the texture's size and depth, rows of width x
// depth bytes, and a buffer holding the texture's pixels; the unlock answers 0.
TEST_P(GlTextureLock, GivesTheTexturesSizeAndDepth) {
  TmqGlContext* c = C();
  ASSERT_NE(c->lockTexture, nullptr);
  ASSERT_NE(c->unlockTexture, nullptr);
  const Layout layouts[] = {{GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16},
                            {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16},
                            {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16},
                            {GL_RGBA, GL_UNSIGNED_BYTE, 32}};
  for (const Layout& layout : layouts) {
    const std::vector<uint8_t> filled(12 * 6 * 4, 0xAB);
    const uint32_t texture = rb::Define(c, 12, 6, layout.format, layout.type, filled.data());
    const Locked l = Lock(c, texture);
    ASSERT_EQ(l.result, 0) << layout.type;
    EXPECT_EQ(l.width, 12);
    EXPECT_EQ(l.height, 6);
    EXPECT_EQ(l.bits, layout.bits);
    EXPECT_EQ(l.rowBytes, 12 * layout.bits / 8);
    ASSERT_NE(l.pixels, nullptr);
    for (int32_t i = 0; i < l.rowBytes * l.height; ++i) ASSERT_EQ(l.pixels[i], 0xAB) << i;
    EXPECT_EQ(c->unlockTexture(c, texture), 0);
    gl::DeleteTextures(c, 1, &texture);
  }
}

// A texture that is not one the engine defined at a lockable depth, or that
// is locked already, is refused; so is the unlock of a texture not locked.
TEST_P(GlTextureLock, RefusesTexturesItCannotServe) {
  TmqGlContext* c = C();
  EXPECT_EQ(Lock(c, 0).result, -1);
  EXPECT_EQ(Lock(c, 987654).result, -1);  // no such texture
  uint32_t undefined = 0;
  gl::GenTextures(c, 1, &undefined);  // a name without a level 0
  EXPECT_EQ(Lock(c, undefined).result, -1);
  const uint32_t rgb = rb::Define(c, 8, 8, GL_RGB, GL_UNSIGNED_BYTE, nullptr);  // 24 bits a pixel
  EXPECT_EQ(Lock(c, rgb).result, -1);
  const uint32_t texture = rb::Define(c, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  EXPECT_EQ(c->unlockTexture(c, texture), -1);  // not locked
  ASSERT_EQ(Lock(c, texture).result, 0);
  EXPECT_EQ(Lock(c, texture).result, -1);  // locked already
  EXPECT_EQ(c->unlockTexture(c, texture), 0);
  EXPECT_EQ(c->unlockTexture(c, texture), -1);
  ASSERT_EQ(Lock(c, texture).result, 0);
  gl::DeleteTextures(c, 1, &texture);  // deleted while locked: gone with its buffer
  EXPECT_EQ(Lock(c, texture).result, -1);
  EXPECT_EQ(c->unlockTexture(c, texture), -1);
  EXPECT_EQ(c->lockTexture(nullptr, texture, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
}

// A texture defined again takes its new size.
TEST_P(GlTextureLock, FollowsATextureDefinedAgain) {
  TmqGlContext* c = C();
  const uint32_t texture = rb::Define(c, 8, 8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, nullptr);
  gl::TexImage2D(c, GL_TEXTURE_2D, 0, GL_RGBA, 16, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  const Locked l = Lock(c, texture);
  ASSERT_EQ(l.result, 0);
  EXPECT_EQ(l.width, 16);
  EXPECT_EQ(l.height, 4);
  EXPECT_EQ(l.bits, 32);
  EXPECT_EQ(c->unlockTexture(c, texture), 0);
}

INSTANTIATE_TEST_SUITE_P(BothFlavours, GlTextureLock, ::testing::Values(kEs1, kEs2),
                         [](const auto& info) { return info.param == kEs1 ? "Es1" : "Es2"; });

// What is written into the buffer is the texture after the unlock, at 16 bits
// with rows of an odd number of pixels (not a multiple of the 4-byte unpack
// alignment) and at 32 bits; the unit's binding stays as it was.
TEST(GlTextureLockEs2, UnlockUploadsTheWrittenPixels) {
  Rig rig;
  GL_RIG_START(rig);
  TmqGlContext* c = rig.C();
  const uint32_t bound = rb::Define(c, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  const uint32_t t16 = rb::Define(c, 7, 3, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, nullptr);
  const uint32_t t32 = rb::Define(c, 5, 2, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gl::BindTexture(c, GL_TEXTURE_2D, bound);

  Locked l = Lock(c, t16);
  ASSERT_EQ(l.result, 0);
  auto* p16 = reinterpret_cast<uint16_t*>(l.pixels);
  for (int i = 0; i < 7 * 3; ++i) p16[i] = static_cast<uint16_t>(0x0841u * static_cast<unsigned>(i));
  ASSERT_EQ(c->unlockTexture(c, t16), 0);
  l = Lock(c, t32);
  ASSERT_EQ(l.result, 0);
  for (int i = 0; i < 5 * 2 * 4; ++i) l.pixels[i] = static_cast<uint8_t>(20 + 5 * i);
  ASSERT_EQ(c->unlockTexture(c, t32), 0);

  int32_t binding = 0;
  gl::GetIntegerv(c, GL_TEXTURE_BINDING_2D, &binding);
  EXPECT_EQ(static_cast<uint32_t>(binding), bound);
  const std::vector<uint8_t> back16 = rb::Read(t16, 7, 3);
  ASSERT_EQ(back16.size(), 7u * 3 * 4);
  for (int i = 0; i < 7 * 3; ++i) {
    const std::vector<int> want = rb::Rgb565(static_cast<uint16_t>(0x0841u * static_cast<unsigned>(i)));
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(back16[4 * i + k], want[k], 4) << "pixel " << i << " channel " << k;
  }
  const std::vector<uint8_t> back32 = rb::Read(t32, 5, 2);
  ASSERT_EQ(back32.size(), 5u * 2 * 4);
  for (int i = 0; i < 5 * 2 * 4; ++i) EXPECT_EQ(back32[i], 20 + 5 * i) << i;
}

}  // namespace
