// The UI texture manager: slots by key, reuse of large enough textures, the
// budget, eviction by use count, and pictures of 2-D UI elements on screen.
#include "tile/ogl/texture/ui_textures.h"

#include <gtest/gtest.h>

#include <vector>

#include "fake_gl.h"
#include "gl_rig.h"

using fake_gl::FakeGl;

namespace {

// Each test builds its own Manager, so its slot table starts empty. One pixel buffer backs the
// pictures made by Image, large enough for 256 x 256 at four bytes a pixel.
struct Manager {
  FakeGl g{6, 800, 480};
  std::vector<uint8_t> pixels = std::vector<uint8_t>(256 * 256 * 4);
  Manager() {
    // The budget has to be set before the init call, which takes the manager's share out of it.
    g.S()->textures.budget = 0x1200000;
    EXPECT_EQ(tmq_gl_InitUITexManager(g.S()), 0);
  }
  TmqGlUITexManager& M() { return g.S()->uiTextures; }
  // The byte count is stated at three bytes a pixel for every kind. Slots are counted by their own
  // size and kind instead: a 16 x 16 RGBA picture states 768 bytes here and its slot counts 1024.
  TmqGlUIImage Image(int32_t key, int16_t w, int16_t h, uint8_t kind = kGlUIRgb) {
    return TmqGlUIImage{kind, 0, w, h, key, w * h * 3, pixels.data()};
  }
};

TEST(GlUITextures, RoundUpToPowersOfTwo) {
  // Powers of two stay as they are, 1 included, while 0 gives 2.
  const uint32_t cases[][2] = {{0, 2}, {1, 1}, {3, 4}, {64, 64}, {100, 128}, {480, 512}};
  for (const auto& c : cases) EXPECT_EQ(tmq_gl_RoundUpPow2(c[0]), c[1]) << c[0];
}

TEST(GlUITextures, BudgetComesOutOfTheTextureBudget) {
  Manager m;
  EXPECT_EQ(m.M().budget, 1024 * 512 * 6);
  EXPECT_EQ(m.g.S()->textures.budget, 0x1200000u - 1024 * 512 * 6);
  FakeGl small(6, 800, 480);
  // Room for the share alone is not enough: 4194304 less 3145728 leaves exactly 1048576, and that
  // is still refused.
  small.S()->textures.budget = 1024 * 512 * 6 + 1048576;
  EXPECT_EQ(tmq_gl_InitUITexManager(small.S()), -7);
}

TEST(GlUITextures, PaddedTextureIsCountedAtItsFullSize) {
  Manager m;
  const TmqGlUIImage image = m.Image(5, 100, 30);
  ASSERT_EQ(tmq_gl_GetUITextureIdx(m.g.c, &image), 0);
  const TmqGlUITexSlot& slot = m.M().slots[0];
  EXPECT_EQ(slot.width, 128);
  EXPECT_EQ(slot.height, 32);
  // 128 x 32 x 3 = 12288, where the picture itself has only 100 x 30 x 3 = 9000 bytes.
  EXPECT_EQ(slot.bytes, 12288);
  EXPECT_EQ(m.M().bytesInUse, 12288);
  // The same key finds its slot again, so only the use count goes up and no bytes are added.
  EXPECT_EQ(tmq_gl_GetUITextureIdx(m.g.c, &image), 0);
  EXPECT_EQ(slot.useCount, 2u);
}

TEST(GlUITextures, UncacheableKeyFillsASlotEachTime) {
  Manager m;
  // The larger picture must be requested first: its 64 x 64 texture can then take the 16 x 16 one.
  const TmqGlUIImage a = m.Image(-1, 16, 16), big = m.Image(-1, 64, 64);
  EXPECT_EQ(tmq_gl_GetUITextureIdx(m.g.c, &big), 0);
  EXPECT_EQ(tmq_gl_GetUITextureIdx(m.g.c, &a), 0) << "the larger texture of slot 0 is reused";
  const TmqGlUIImage rgba = m.Image(-1, 16, 16, kGlUIRgba);
  EXPECT_EQ(tmq_gl_GetUITextureIdx(m.g.c, &rgba), 1) << "RGBA never reuses an RGB slot";
  EXPECT_EQ(m.M().count, 2);
}

TEST(GlUITextures, FullTableGivesUpTheSlotOfLowestUseCount) {
  Manager m;
  // Without this, widths would round up to powers of two: keys 3 and 4 would both need a width of
  // 4, and the second would reuse the first one's slot.
  m.g.S()->npotAllowed = 1;  // each picture one pixel wider than the last: none reuses a slot
  for (int32_t key = 1; key <= kGlUITextures; ++key) {
    const TmqGlUIImage image = m.Image(key, static_cast<int16_t>(key), 1);
    ASSERT_EQ(tmq_gl_GetUITextureIdx(m.g.c, &image), key - 1);
    // Equal counts everywhere leave slot 40, lowered below, as the single lowest.
    m.M().slots[key - 1].useCount = 5;
  }
  m.M().slots[40].useCount = 2;
  const TmqGlUIImage next = m.Image(1000, 200, 1);  // wider than every slot: no reuse
  EXPECT_EQ(tmq_gl_GetUITextureIdx(m.g.c, &next), 40);
  EXPECT_EQ(m.M().slots[40].key, 1000);
  // The new picture starts its own count at 1 and does not carry on from the old 2.
  EXPECT_EQ(m.M().slots[40].useCount, 1u);
}

TEST(GlUITextures, RequestsBeyondTheBudgetAndMissingPicturesAreRefused) {
  Manager m;
  // One byte is enough, as the request must be refused before any pixels are read.
  std::vector<uint8_t> huge(1);
  // The stated size of 4 bytes does not help: 2048 x 2048 x 4 = 16777216 is over the budget of
  // 3145728.
  const TmqGlUIImage tooLarge{kGlUIRgba, 0, 2048, 2048, 3, 4, huge.data()};
  EXPECT_EQ(tmq_gl_GetUITextureIdx(m.g.c, &tooLarge), -7);
  // The reverse case: 8 x 8 pixels would fit, but the stated byte count is one over the budget.
  TmqGlUIImage stated = m.Image(4, 8, 8);
  stated.bytes = m.M().budget + 1;
  EXPECT_EQ(tmq_gl_GetUITextureIdx(m.g.c, &stated), -7);
  TmqGlUIImage none = m.Image(4, 8, 8);
  none.pixels = nullptr;
  EXPECT_EQ(tmq_gl_GetUITextureIdx(m.g.c, &none), -2);
  EXPECT_EQ(tmq_gl_GetUITextureIdx(m.g.c, nullptr), -2);
  EXPECT_EQ(m.M().count, 0);
}

TEST(GlUITextures, MemoryIsFreedForANewPictureAndReleaseStartsAgain) {
  Manager m;
  // The budget is 12288 + 768 = 13056. Picture a takes 12288, and b needs 16 x 16 x 4 = 1024, more
  // than the 768 left. Being RGBA, b cannot reuse a's RGB slot either, so a has to go.
  m.M().budget = 64 * 64 * 3 + 16 * 16 * 3;
  const TmqGlUIImage a = m.Image(1, 64, 64), b = m.Image(2, 16, 16, kGlUIRgba);
  ASSERT_EQ(tmq_gl_GetUITextureIdx(m.g.c, &a), 0);
  ASSERT_EQ(tmq_gl_GetUITextureIdx(m.g.c, &b), 1);
  // The released slot keeps its place in the table, which is why b is at index 1.
  EXPECT_EQ(m.M().slots[0].bytes, 0) << "slot 0 was released to make room";
  EXPECT_EQ(m.M().bytesInUse, 16 * 16 * 4);
  ASSERT_EQ(tmq_gl_ReleaseUITextures(m.g.c), 0);
  EXPECT_EQ(m.M().count, 0);
  EXPECT_EQ(m.M().bytesInUse, 0);
  EXPECT_EQ(tmq_gl_GetUITextureIdx(m.g.c, &b), 0);
}

// A live slot is reused only for a picture of its own pixel kind: GL takes a
// picture into a texture only in the layout the texture was defined in.
TEST(GlUITextures, ASlotIsReusedOnlyForAPictureOfItsOwnKind) {
  const uint8_t kinds[] = {kGlUIRgb, kGlUIRgba, kGlUIRgb565};
  for (const uint8_t slotKind : kinds)
    for (const uint8_t requestKind : kinds) {
      SCOPED_TRACE(::testing::Message() << "slot kind " << int{slotKind} << ", picture kind " << int{requestKind});
      Manager m;
      // At 64 x 64 this slot is large enough for the second picture, and the keys differ, so the
      // pixel kind alone decides between slot 0 and slot 1.
      const TmqGlUIImage big = m.Image(1, 64, 64, slotKind);
      ASSERT_EQ(tmq_gl_GetUITextureIdx(m.g.c, &big), 0);
      const TmqGlUIImage small = m.Image(2, 16, 16, requestKind);
      const int slot = tmq_gl_GetUITextureIdx(m.g.c, &small);
      EXPECT_EQ(slot, slotKind == requestKind ? 0 : 1);
      EXPECT_EQ(tmq_gl_UITextureKind(m.M().slots[slot].flags), requestKind);
    }
}

// A started GL context of the flavour of the parameter, its surface cleared.
class GlUIPictures : public ::testing::TestWithParam<int> {
 protected:
  // A fatal failure here keeps the test body from running.
  void SetUp() override {
    gl_rig::Options o;
    o.api = GetParam();
    GL_RIG_START(rig, o);
    ASSERT_EQ(tmq_gl_ClearSurface(&rig.engine), 0);
  }
  gl_rig::Rig rig;
};

// A 16-bit picture after a larger 24-bit one gets a texture of its own
// layout, which the host can lock at 16 bits to update it, and is drawn in
// its own colours.
TEST_P(GlUIPictures, ASixteenBitPictureAfterATwentyFourBitOneHasA16BitTexture) {
  const std::vector<uint8_t> red = [] {
    std::vector<uint8_t> p(32 * 32 * 3, 0);
    for (size_t i = 0; i < p.size(); i += 3) p[i] = 255;
    return p;
  }();
  // In 5-6-5 layout this value has all six green bits set and no red or blue, so it shows as (0,
  // 255, 0).
  const std::vector<uint16_t> green(16 * 16, 0x07E0);
  const TmqGlUIImage first{kGlUIRgb, 0, 32, 32, 51, 32 * 32 * 3, red.data()};
  const TmqGlUIImage second{kGlUIRgb565, 0, 16, 16, 52, 16 * 16 * 2, green.data()};
  TmqGlUiElement a{{0, 0, 32, 32}, {255, 255, 255, 255}, 51, &first};
  // The rectangle is left, top, width, height, so pixel (40, 40) is the middle of this element.
  TmqGlUiElement b{{32, 32, 16, 16}, {255, 255, 255, 255}, 52, &second};
  ASSERT_EQ(tmq_gl_Draw2DUI(&rig.engine, 1, &a), 0);
  ASSERT_EQ(tmq_gl_Draw2DUI(&rig.engine, 1, &b), 0);
  gl_rig::ExpectRgb(rig.Pixel(16, 16), {255, 0, 0}, 4);
  gl_rig::ExpectRgb(rig.Pixel(40, 40), {0, 255, 0}, 4);
  const int slot = tmq_gl_FindUITextureByKey(&rig.S()->uiTextures, 52);
  ASSERT_GE(slot, 0);
  TmqGlContext* c = rig.C();
  const uint32_t texture = rig.S()->uiTextures.slots[slot].texture;
  int32_t w = 0, h = 0, bits = 0, rowBytes = 0;
  void* pixels = nullptr;
  ASSERT_EQ(c->lockTexture(c, texture, &w, &h, &bits, &rowBytes, &pixels), 0);
  EXPECT_EQ(bits, 16);
  // A width of 16 also shows that the 32 wide texture of the first picture was not taken.
  EXPECT_EQ(w, 16);
  EXPECT_EQ(c->unlockTexture(c, texture), 0);
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

TEST_P(GlUIPictures, ElementPictureIsDrawnUprightInItsRectangle) {
  // 10 x 6 RGB picture: the top half red, the bottom half blue.
  std::vector<uint8_t> pixels(10 * 6 * 3);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) {
      uint8_t* p = &pixels[(y * 10 + x) * 3];
      p[0] = y < 3 ? 255 : 0, p[1] = 0, p[2] = y < 3 ? 0 : 255;
    }
  const TmqGlUIImage image{kGlUIRgb, 0, 10, 6, 42, 180, pixels.data()};
  // The picture is drawn at twice its size, over columns 8 to 27 and rows 4 to 15. Red and blue
  // meet at row 10, so rows 6 and 14 lie well inside their halves, and an upside-down picture
  // would swap them.
  TmqGlUiElement e{{8, 4, 20, 12}, {255, 255, 255, 255}, 42, &image};
  ASSERT_EQ(tmq_gl_Draw2DUI(&rig.engine, 1, &e), 0);
  gl_rig::ExpectRgb(rig.Pixel(18, 6), {255, 0, 0}, 4);
  gl_rig::ExpectRgb(rig.Pixel(18, 14), {0, 0, 255}, 4);
  // Column 4 is left of the element and must keep the cleared black exactly, hence no tolerance.
  gl_rig::ExpectRgb(rig.Pixel(4, 8), {0, 0, 0}, 0);
  EXPECT_EQ(rig.S()->uiTextures.count, 1);
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

INSTANTIATE_TEST_SUITE_P(BothFlavours, GlUIPictures, ::testing::Values(gl_rig::kEs1, gl_rig::kEs2),
                         [](const auto& info) { return info.param == gl_rig::kEs1 ? "Es1" : "Es2"; });

}  // namespace
