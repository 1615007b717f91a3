// Host images of GL textures on a real context: the wrapper's image of a
// texture and its release, the display's extensions that offer them, and the
// UI textures' images: made with each texture, every upload handed to the
// check first, destroyed with the texture.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gl_rig.h"
#include "platform/gl/egl_extensions.h"
#include "texture_read_back.h"
#include "tile/ogl/model/texture_ref.h"
#include "tile/ogl/texture/ui_textures.h"

using gl_rig::kEs1;
using gl_rig::kEs2;
namespace rb = texture_read_back;

namespace {

constexpr uint32_t kTexture2DImage = 0x30B1;

TEST(EglHostImageExtensions, BothExtensionsMustBeListedByTheirWholeNames) {
  const struct {
    const char* list;
    bool offered;
  } cases[] = {
      {"EGL_KHR_image_base EGL_KHR_gl_texture_2D_image", true},
      {"EGL_EXT_a EGL_KHR_gl_texture_2D_image EGL_KHR_fence_sync EGL_KHR_image_base", true},
      {"EGL_KHR_image_base", false},
      {"EGL_KHR_gl_texture_2D_image", false},
      {"EGL_KHR_image_base_x EGL_KHR_gl_texture_2D_image", false},
      {"EGL_KHR_image EGL_KHR_gl_texture_2D_images", false},
      {"", false},
      {nullptr, false},
  };
  for (const auto& k : cases)
    EXPECT_EQ(tmq_EglOffersHostImages(k.list), k.offered) << (k.list != nullptr ? k.list : "(null)");
}

class GlHostImages : public ::testing::TestWithParam<int> {
 protected:
  void Start(gl_rig::Options o = {}) {
    o.api = GetParam();
    if (rig_.Start(o) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
    ASSERT_EQ(rig_.started, 0);
  }
  // Skips unless the wrapper offers host images on this display.
  bool Offered() { return (C()->options & kGlOptionSharedImages) != 0; }
  TmqGlContext* C() { return rig_.C(); }
  intptr_t Create(uint32_t texture, uint32_t target = kTexture2DImage) {
    return C()->createSharedImage(C(), 0, 0, target, texture, 0);
  }
  gl_rig::Rig rig_;
};

#define SKIP_WITHOUT_HOST_IMAGES() \
  if (!Offered()) GTEST_SKIP() << "the display offers no host images of GL textures"

// An image is made of a texture the engine defined, once, for the GL 2-D
// texture target, and named by the texture; after its release it can be made
// again. Anything else gets handle 0, and an unknown release is ignored.
TEST_P(GlHostImages, TheWrapperMakesAndReleasesAnImageOfATexture) {
  Start();
  ASSERT_NE(C()->createSharedImage, nullptr);
  ASSERT_NE(C()->releaseSharedImage, nullptr);
  SKIP_WITHOUT_HOST_IMAGES();
  const std::vector<uint8_t> fill(8 * 8 * 4, 0x33);
  const uint32_t texture = rb::Define(C(), 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, fill.data());
  const intptr_t handle = Create(texture);
  EXPECT_EQ(handle, static_cast<intptr_t>(texture));
  EXPECT_EQ(Create(texture), 0) << "a texture has one image";
  const uint32_t other = rb::Define(C(), 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, fill.data());
  EXPECT_EQ(Create(other, 0x30B2), 0) << "another target";
  EXPECT_EQ(Create(0), 0);
  EXPECT_EQ(Create(4242), 0) << "a texture the engine did not define";
  C()->releaseSharedImage(C(), 0, 4242);
  C()->releaseSharedImage(C(), 0, 0);
  C()->releaseSharedImage(C(), 0, handle);
  EXPECT_EQ(Create(texture), handle) << "released, so it can be made again";
  C()->releaseSharedImage(C(), 0, handle);
  // A texture deleted with its image takes the image along.
  ASSERT_EQ(Create(other), static_cast<intptr_t>(other));
  gl::DeleteTextures(C(), 1, &other);
  gl::DeleteTextures(C(), 1, &texture);
  EXPECT_EQ(gl::GetError(C()), gl_enum::kNoError);
}

// Started on a display that offers them, the UI textures use host images;
// with the wrapper's option bit 0 clear they do not, and no image is made.
TEST_P(GlHostImages, TheUITexturesUseHostImagesOnlyWhenTheWrapperOffersThem) {
  Start();
  EXPECT_EQ(rig_.S()->sharedImages, Offered() ? 1 : 0);
  gl_rig::Rig off;
  gl_rig::Options o;
  o.api = GetParam();
  o.noHostImages = true;
  ASSERT_EQ(off.Start(o), 0);
  ASSERT_EQ(off.started, 0);
  EXPECT_EQ(off.S()->sharedImages, 0);
  const std::vector<uint8_t> pixels(16 * 16 * 2, 0x1F);
  const TmqGlUIImage picture{kGlUIRgb565, 0, 16, 16, 7, 16 * 16 * 2, pixels.data()};
  ASSERT_EQ(tmq_gl_GetUITextureIdx(off.C(), &picture), 0);
  EXPECT_EQ(off.S()->uiTextures.hostImages[0], 0);
}

// What the check is handed, and its answer.
struct CheckSpy {
  int answer = 1;
  int calls = 0;
  TmqGlTexRef record{};
  int32_t width = 0, height = 0;
  const TmqGlUIImage* picture = nullptr;
} g_check;
int SpyCheck(const TmqGlTexRef* record, int32_t width, int32_t height, const TmqGlUIImage* picture) {
  ++g_check.calls;
  g_check.record = *record;
  g_check.width = width, g_check.height = height, g_check.picture = picture;
  return g_check.answer;
}

// The host images the wrapper released, and the real release.
std::vector<intptr_t> g_released;
void (*g_release)(TmqGlContext*, int32_t, intptr_t) = nullptr;
void SpyRelease(TmqGlContext* c, int32_t zero, intptr_t handle) {
  g_released.push_back(handle);
  g_release(c, zero, handle);
}

// Each new texture gets its host image, and each upload into it goes to the
// check first with a record of kind 4 naming the image and the picture's
// size; whatever the check answers, but 0, the picture is written.
TEST_P(GlHostImages, EveryUploadGoesToTheCheckWithTheTexturesImage) {
  Start();
  SKIP_WITHOUT_HOST_IMAGES();
  ASSERT_EQ(tmq_gl_SetUITextureCheck(&rig_.engine, &SpyCheck), 0);
  TmqGlUITexManager& m = rig_.S()->uiTextures;
  std::vector<uint16_t> green(10 * 6, 0x07E0);
  for (const int answer : {1, -1, 0}) {
    SCOPED_TRACE(answer);
    ASSERT_EQ(tmq_gl_ReleaseUITextures(C()), 0);
    g_check = CheckSpy{};
    g_check.answer = answer;
    const TmqGlUIImage picture{kGlUIRgb565, 0, 10, 6, 30 + answer, 10 * 6 * 2, green.data()};
    const int slot = tmq_gl_GetUITextureIdx(C(), &picture);
    ASSERT_EQ(slot, 0);
    const uint32_t texture = m.slots[slot].texture;
    EXPECT_EQ(m.hostImages[slot], static_cast<intptr_t>(texture));
    ASSERT_EQ(g_check.calls, 1);
    EXPECT_EQ(tmq_gl_TexFormatKind(g_check.record.formatWord), kGlUIHostImageRecord);
    EXPECT_EQ(g_check.record.texture, texture);
    EXPECT_EQ(tmq_gl_TexFormatWidth(g_check.record.formatWord), 10);
    EXPECT_EQ(tmq_gl_TexFormatHeight(g_check.record.formatWord), 6);
    EXPECT_EQ(g_check.width, 10);
    EXPECT_EQ(g_check.height, 6);
    EXPECT_EQ(g_check.picture->pixels, green.data());
    // The 16 x 8 texture's level 0 was defined empty: the picture is in it
    // only when the upload went on after the check.
    const std::vector<uint8_t> back = rb::Read(texture, 16, 8);
    ASSERT_FALSE(back.empty());
    const bool written = back[1] == 255 && back[0] == 0 && back[2] == 0;
    EXPECT_EQ(written, answer != 0);
  }
  EXPECT_EQ(tmq_gl_GetUITextureIdx(C(), nullptr), TMQ_GL_MISSING);
  EXPECT_EQ(g_check.calls, 1) << "a refused request is not handed on";
}

// The release of every texture, and the eviction of one, destroy their host
// images first.
TEST_P(GlHostImages, ReleasingATextureDestroysItsImage) {
  Start();
  SKIP_WITHOUT_HOST_IMAGES();
  g_release = C()->releaseSharedImage;
  C()->releaseSharedImage = &SpyRelease;
  g_released.clear();
  TmqGlUITexManager& m = rig_.S()->uiTextures;
  std::vector<uint8_t> pixels(64 * 32 * 4, 0x80);
  const TmqGlUIImage a{kGlUIRgba, 0, 32, 32, 1, 32 * 32 * 4, pixels.data()};
  const TmqGlUIImage b{kGlUIRgb565, 0, 32, 32, 2, 32 * 32 * 2, pixels.data()};
  ASSERT_EQ(tmq_gl_GetUITextureIdx(C(), &a), 0);
  ASSERT_EQ(tmq_gl_GetUITextureIdx(C(), &b), 1);
  const intptr_t imageA = m.hostImages[0], imageB = m.hostImages[1];
  ASSERT_NE(imageA, 0);
  ASSERT_NE(imageB, 0);
  // A picture no slot can take, with room for it only once slot 0 is evicted.
  m.budget = m.bytesInUse + 64 * 32 * 2;
  const TmqGlUIImage c{kGlUIRgba, 0, 64, 32, 3, 64 * 32 * 4, pixels.data()};
  ASSERT_GE(tmq_gl_GetUITextureIdx(C(), &c), 0);
  EXPECT_EQ(g_released, std::vector<intptr_t>{imageA});
  ASSERT_EQ(tmq_gl_ReleaseUITextures(C()), 0);
  EXPECT_EQ(g_released.size(), 3u);
  EXPECT_NE(std::find(g_released.begin(), g_released.end(), imageB), g_released.end());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m.hostImages[i], 0) << i;
  C()->releaseSharedImage = g_release;
  EXPECT_EQ(gl::GetError(C()), gl_enum::kNoError);
}

INSTANTIATE_TEST_SUITE_P(BothFlavours, GlHostImages, ::testing::Values(kEs1, kEs2),
                         [](const auto& info) { return info.param == kEs1 ? "Es1" : "Es2"; });

}  // namespace
