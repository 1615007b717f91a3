// Building textures of the map data on a real GL context: mip-map levels, facade
// images cut into storey bands, the cache ids they are kept under, and refused
// tables and images; every held block is given back.
#include "tile/ogl/model/model_textures.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "gl_rig.h"
#include "tile/ogl/core/gl_textures.h"
#include "tile/ogl/model/model_pack.h"
#include "tile/ogl/texture/tile_textures.h"
#include "tile/ogl/texture/ui_textures.h"
#include "tile/ogl/view/window_projection.h"

namespace {

std::vector<uint8_t> MipTable(const std::vector<int32_t>& ids) {
  std::vector<uint8_t> b(kMipLevelIds + 4 * ids.size(), 0);
  wr_i16(b.data() + kMipLevelCount, static_cast<int16_t>(ids.size()));
  for (size_t i = 0; i < ids.size(); ++i) wr_i32(b.data() + kMipLevelIds + 4 * i, ids[i]);
  return b;
}

std::vector<uint8_t> ImageBlock(int32_t id, uint32_t kind, int32_t w, int32_t h) {
  const int32_t bpp = kind == kTmqTexelRgba8888 ? 4 : kind == kTmqTexelRgb565 ? 2 : 3;
  const uint32_t size = static_cast<uint32_t>(w * h * bpp);
  std::vector<uint8_t> b(kImagePixels + size, 0x80);
  wr_i32(b.data() + kImageId, id);
  wr_u32(b.data() + kImageFormat, tmq_gl_TexFormatWord(kind, w, h));
  wr_u32(b.data() + kImageByteSize, size);
  return b;
}

struct Blocks {
  std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> data;
  int held = 0, holds = 0;
  TmqGlTextureBlocks source{this, &Hold, &GiveBack};
  static int Hold(void* c, int32_t kind, int32_t id, int32_t, ByteSpan* out) {
    Blocks* b = static_cast<Blocks*>(c);
    ++b->holds;
    auto it = b->data.find({kind, id});
    if (it == b->data.end()) return -202;
    ++b->held;
    *out = ByteSpan(it->second.data(), it->second.size());
    return 0;
  }
  static void GiveBack(void* c, int32_t, int32_t) { --static_cast<Blocks*>(c)->held; }
};

class GlModelTextures : public ::testing::Test {
 protected:
  void SetUp() override {
    GL_RIG_START(rig_);
    rig_.S()->tiling.repeat[3] = 32;  // wall tile height
    rig_.S()->control.mipmapMode = 1;
  }
  void TearDown() override { EXPECT_EQ(blocks_.held, 0); }
  gl_rig::Rig rig_;
  Blocks blocks_;
  TmqGlTexRef refs_[5] = {};
};

TEST_F(GlModelTextures, FacadeOfTenStoreysIsCutIntoFiveBands) {
  blocks_.data[{kTmqBlockMipMapTable, 40}] = MipTable({41});
  blocks_.data[{kTmqBlockTextureImage, 41}] = ImageBlock(41, kTmqTexelRgb888, 32, 320);
  ASSERT_EQ(tmq_gl_GetWallNewTexSpecByTexId(rig_.C(), &blocks_.source, 40, 9, 0, 1, 1, refs_), 5);
  const int32_t heights[5] = {128, 64, 64, 32, 32};
  for (int b = 0; b < 5; ++b) {
    EXPECT_NE(refs_[b].texture, 0u) << b;
    EXPECT_EQ(refs_[b].cacheId, 41u + kTmqFacadeBandOffset[b]) << b;
    EXPECT_EQ(tmq_gl_TexFormatHeight(refs_[b].formatWord), heights[b]) << b;
    EXPECT_EQ(refs_[b].byteSize, uint32_t(32 * 3 * heights[b])) << b;
  }
  // Asked again, all five come from the cache without the image.
  const int holds = blocks_.holds;
  ASSERT_EQ(tmq_gl_GetWallNewTexSpecByTexId(rig_.C(), &blocks_.source, 40, 9, 0, 1, 1, refs_), 5);
  EXPECT_EQ(blocks_.holds, holds + 1);
  EXPECT_EQ(refs_[4].byteSize, 0u);
  EXPECT_EQ(gl::GetError(rig_.C()), gl_enum::kNoError);
}

TEST_F(GlModelTextures, FacadeOfNineStoreysStaysWholeAndPartialCacheIsRefused) {
  blocks_.data[{kTmqBlockMipMapTable, 40}] = MipTable({41});
  blocks_.data[{kTmqBlockTextureImage, 41}] = ImageBlock(41, kTmqTexelRgb888, 32, 256);
  ASSERT_EQ(tmq_gl_GetWallNewTexSpecByTexId(rig_.C(), &blocks_.source, 40, 9, 0, 1, 1, refs_), 1);
  EXPECT_EQ(refs_[0].cacheId, 41u);
  EXPECT_NE(refs_[0].texture, 0u);
  EXPECT_EQ(refs_[1].texture, 0u);
  // Only band 0 kept: one texture from the cache.
  ASSERT_EQ(tmq_gl_GetWallNewTexSpecByTexId(rig_.C(), &blocks_.source, 40, 9, 0, 1, 1, refs_), 1);
  EXPECT_EQ(refs_[0].byteSize, 0u);
  // Two of five bands kept: inconsistent.
  blocks_.data[{kTmqBlockMipMapTable, 50}] = MipTable({51});
  blocks_.data[{kTmqBlockTextureImage, 51}] = ImageBlock(51, kTmqTexelRgb888, 32, 320);
  ASSERT_EQ(tmq_gl_GetWallNewTexSpecByTexId(rig_.C(), &blocks_.source, 50, 9, 0, 1, 1, refs_), 5);
  for (int b : {2, 3, 4}) {
    const int i = tmq_gl_FindTextureBySource(rig_.C(), 51 + int32_t(kTmqFacadeBandOffset[b]));
    ASSERT_GE(i, 0);
    rig_.S()->textures.entries[i].sourceKey = 7000 + b;
  }
  EXPECT_EQ(tmq_gl_GetWallNewTexSpecByTexId(rig_.C(), &blocks_.source, 50, 9, 0, 1, 1, refs_), -1);
  EXPECT_EQ(rig_.S()->error.code, -1);
}

TEST_F(GlModelTextures, MipMapLevelsAndRefusedBlocks) {
  blocks_.data[{kTmqBlockMipMapTable, 10}] = MipTable({11, 12});
  blocks_.data[{kTmqBlockTextureImage, 11}] = ImageBlock(11, kTmqTexelRgba8888, 8, 8);
  blocks_.data[{kTmqBlockTextureImage, 12}] = ImageBlock(12, kTmqTexelRgb565, 4, 4);
  TmqGlTexRef ref;
  // Level 3 is limited to the last level; bit 15 asks for level 0.
  ASSERT_EQ(tmq_gl_GetMipMapsTexByTexId(rig_.C(), &blocks_.source, 10, 9, 3, 1, 1, &ref), 0);
  EXPECT_EQ(ref.cacheId, 12u);
  EXPECT_EQ(ref.byteSize, 32u);
  EXPECT_NE(ref.texture, 0u);
  ASSERT_EQ(tmq_gl_GetMipMapsTexByTexId(rig_.C(), &blocks_.source, 10, 9, kTmqLevelZeroBit | 1, 1, 1, &ref), 0);
  EXPECT_EQ(ref.cacheId, 11u);
  EXPECT_EQ(tmq_gl_TexFormatKind(ref.formatWord), kTmqTexelRgba8888);
  // Id 0 asks the data for nothing.
  const int holds = blocks_.holds;
  EXPECT_EQ(tmq_gl_GetMipMapsTexByTexId(rig_.C(), &blocks_.source, 0, 9, 0, 1, 1, &ref), 0);
  EXPECT_EQ(ref.texture, 0u);
  EXPECT_EQ(tmq_gl_GetWallNewTexSpecByTexId(rig_.C(), &blocks_.source, 0, 9, 0, 1, 1, refs_), 1);
  EXPECT_EQ(blocks_.holds, holds);
  // Missing table, empty table, table shorter than its levels, image shorter than its size.
  std::vector<uint8_t> shortTable = MipTable({21, 22});
  shortTable.resize(shortTable.size() - 2);
  blocks_.data[{kTmqBlockMipMapTable, 20}] = shortTable;
  blocks_.data[{kTmqBlockMipMapTable, 30}] = MipTable({});
  blocks_.data[{kTmqBlockMipMapTable, 60}] = MipTable({61});
  std::vector<uint8_t> cut = ImageBlock(61, kTmqTexelRgb888, 8, 8);
  cut.resize(cut.size() - 1);
  blocks_.data[{kTmqBlockTextureImage, 61}] = cut;
  const struct {
    int32_t id;
    int result;
  } cases[] = {{99, -202}, {30, kTmqNoLevels}, {20, kTmqTextureInvalid}, {60, kTmqTextureInvalid}};
  for (const auto& c : cases) {
    EXPECT_EQ(tmq_gl_GetMipMapsTexByTexId(rig_.C(), &blocks_.source, c.id, 9, 1, 1, 1, &ref), c.result) << c.id;
    EXPECT_EQ(ref.texture, 0u);
    EXPECT_EQ(tmq_gl_GetWallNewTexSpecByTexId(rig_.C(), &blocks_.source, c.id, 9, 1, 1, 1, refs_), c.result) << c.id;
  }
  // A level id whose facade bands would lie beyond the 32-bit ids names no band;
  // the last one that can take the largest band offset still does.
  const int32_t top = INT32_MAX - static_cast<int32_t>(kTmqFacadeBandOffset[4]);
  blocks_.data[{kTmqBlockMipMapTable, 70}] = MipTable({INT32_MAX - 1});
  blocks_.data[{kTmqBlockMipMapTable, 71}] = MipTable({top + 1});
  blocks_.data[{kTmqBlockMipMapTable, 72}] = MipTable({top});
  blocks_.data[{kTmqBlockTextureImage, top}] = ImageBlock(top, kTmqTexelRgb888, 32, 320);
  EXPECT_EQ(tmq_gl_GetWallNewTexSpecByTexId(rig_.C(), &blocks_.source, 70, 9, 1, 1, 1, refs_), kTmqTextureInvalid);
  EXPECT_EQ(tmq_gl_GetWallNewTexSpecByTexId(rig_.C(), &blocks_.source, 71, 9, 1, 1, 1, refs_), kTmqTextureInvalid);
  EXPECT_EQ(tmq_gl_GetWallNewTexSpecByTexId(rig_.C(), &blocks_.source, 72, 9, 1, 1, 1, refs_), 5);
  EXPECT_EQ(refs_[4].cacheId, static_cast<uint32_t>(INT32_MAX));
}

}  // namespace

namespace {

// The host's pictures, one a call in turn; a kind of 9 makes the hook fail.
struct Host {
  std::vector<TmqGlUIImage> pictures;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(64 * 64 * 4, 0x40);
  size_t next = 0;
  std::vector<uint8_t> cachedFlags;
  static int Hook(void* h, const TmqGlUserTexRequest* r, TmqGlUIImage* out) {
    Host* host = static_cast<Host*>(h);
    host->cachedFlags.push_back(r->cached);
    if (host->next >= host->pictures.size() || host->pictures[host->next].kind == 9) return -1;
    *out = host->pictures[host->next++];
    out->pixels = host->pixels.data();
    return 0;
  }
};

TmqGlUIImage Picture(uint8_t kind, int16_t w, int16_t h) { return {kind, 0, w, h, -1, w * h * 4, nullptr}; }

TEST_F(GlModelTextures, UserTexturesAreCheckedKeptAndRefreshedOncePerFrame) {
  Host host;
  host.pictures = {Picture(1, 256, 100), Picture(1, 64, 64), Picture(1, 64, 64), Picture(1, 64, 64),
                   Picture(1, 32, 64)};
  TmqGlUserTexRequest request;
  request.textureId = 7;
  TmqGlTexRef ref;
  EXPECT_EQ(tmq_gl_GetUserTextureId(rig_.C(), &Host::Hook, &host, &request, &ref), kTmqUserTextureRefused);
  ASSERT_EQ(tmq_gl_GetUserTextureId(rig_.C(), &Host::Hook, &host, &request, &ref), 0);
  EXPECT_EQ(ref.cacheId, 10000007u);
  EXPECT_EQ(ref.byteSize, 16384u);
  EXPECT_NE(ref.texture, 0u);
  const uint32_t name = ref.texture;
  // Again in the same frame: the cached texture as it is.
  ASSERT_EQ(tmq_gl_GetUserTextureId(rig_.C(), &Host::Hook, &host, &request, &ref), 0);
  EXPECT_EQ(request.cached, 1);
  EXPECT_EQ(ref.byteSize, 0u);
  EXPECT_EQ(ref.texture, name);
  // Next frame: a picture of the same shape is written over it, one of another shape is not.
  tmq_gl_ClearTextureBindings(rig_.C());
  ASSERT_EQ(tmq_gl_GetUserTextureId(rig_.C(), &Host::Hook, &host, &request, &ref), 0);
  EXPECT_EQ(ref.byteSize, 16384u);
  EXPECT_EQ(ref.texture, name);
  tmq_gl_ClearTextureBindings(rig_.C());
  ASSERT_EQ(tmq_gl_GetUserTextureId(rig_.C(), &Host::Hook, &host, &request, &ref), 0);
  EXPECT_EQ(ref.byteSize, 0u);
  EXPECT_EQ(ref.texture, name);
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 1, 1, 1}), host.cachedFlags);
  // A picture with fewer pixel bytes than its size, and a failing hook, are refused.
  request.textureId = 8;
  host.pictures.push_back(Picture(1, 64, 64));
  host.pictures.back().bytes = 100;
  EXPECT_EQ(tmq_gl_GetUserTextureId(rig_.C(), &Host::Hook, &host, &request, &ref), kTmqUserTextureRefused);
  host.pictures.push_back(Picture(9, 64, 64));
  EXPECT_EQ(tmq_gl_GetUserTextureId(rig_.C(), &Host::Hook, &host, &request, &ref), kTmqUserTextureRefused);
  EXPECT_EQ(ref.texture, 0u);
}

}  // namespace

namespace {

// A landmark model of a texture record at 16 and its images for both model sets.
std::vector<uint8_t> Landmark(int32_t set2Offset) {
  std::vector<uint8_t> m(32, 0);
  wr_i16(m.data() + 16 + kLandmarkImageCount, 1);
  wr_i32(m.data() + 16 + kLandmarkImageSet1, 32);
  wr_i32(m.data() + 16 + kLandmarkImageSet2, set2Offset);
  const std::vector<uint8_t> a = ImageBlock(301, kTmqTexelRgba8888, 8, 8), b = ImageBlock(302, kTmqTexelRgb888, 4, 4);
  m.insert(m.end(), a.begin(), a.end());
  m.insert(m.end(), b.begin(), b.end());
  return m;
}

TEST_F(GlModelTextures, LandmarkImagesByModelSet) {
  const std::vector<uint8_t> both = Landmark(32 + kImagePixels + 8 * 8 * 4);
  const ByteSpan model(both.data(), both.size());
  TmqGlTexRef ref;
  rig_.S()->control.modelSet = 1;
  ASSERT_EQ(tmq_gl_GetLandMarkTexture(rig_.C(), 16, model, 12, &ref), 0);
  EXPECT_EQ(ref.cacheId, 301u);
  EXPECT_EQ(ref.byteSize, 256u);
  EXPECT_NE(ref.texture, 0u);
  ASSERT_EQ(tmq_gl_GetLandMarkTexture(rig_.C(), 16, model, 12, &ref), 0);
  EXPECT_EQ(ref.byteSize, 0u);  // from the cache
  rig_.S()->control.modelSet = 2;
  ASSERT_EQ(tmq_gl_GetLandMarkTexture(rig_.C(), 16, model, 12, &ref), 0);
  EXPECT_EQ(ref.cacheId, 302u);
  // Without a second image, set 2 takes the first.
  const std::vector<uint8_t> one = Landmark(-1);
  ASSERT_EQ(tmq_gl_GetLandMarkTexture(rig_.C(), 16, ByteSpan(one.data(), one.size()), 12, &ref), 0);
  EXPECT_EQ(ref.cacheId, 301u);
  // No record; a record or image outside the model.
  EXPECT_EQ(tmq_gl_GetLandMarkTexture(rig_.C(), -1, model, 12, &ref), 0);
  EXPECT_EQ(ref.texture, 0u);
  EXPECT_EQ(tmq_gl_GetLandMarkTexture(rig_.C(), int32_t(both.size()) - 8, model, 12, &ref), kTmqTextureInvalid);
  std::vector<uint8_t> cut = one;
  cut.resize(32 + kImagePixels + 100);  // into the first image
  rig_.S()->control.modelSet = 1;
  EXPECT_EQ(tmq_gl_GetLandMarkTexture(rig_.C(), 16, ByteSpan(cut.data(), cut.size()), 12, &ref), kTmqTextureInvalid);
  EXPECT_EQ(ref.texture, 0u);
}

}  // namespace

namespace {

// A landmark model whose texture record at 16 names one solid RGB image.
std::vector<uint8_t> SolidLandmark(int32_t id, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> m(32, 0);
  wr_i16(m.data() + 16 + kLandmarkImageCount, 1);
  wr_i32(m.data() + 16 + kLandmarkImageSet1, 32);
  wr_i32(m.data() + 16 + kLandmarkImageSet2, -1);
  std::vector<uint8_t> image = ImageBlock(id, kTmqTexelRgb888, w, h);
  for (size_t i = kImagePixels; i + 2 < image.size(); i += 3) image[i] = r, image[i + 1] = g, image[i + 2] = b;
  m.insert(m.end(), image.begin(), image.end());
  return m;
}

// A landmark texture the frame took from the cache is the frame's: a new image
// that needs room in the same frame neither overwrites it (a full table reuses
// unbound textures of the same shape) nor evicts it ahead of a texture the
// frame does not use (a full budget evicts unbound textures first). Both
// landmarks keep their pictures, and the cached one stays cached.
TEST(GlCachedTextures, ACachedTextureTakenInAFrameIsNeitherOverwrittenNorEvictedFirst) {
  struct Case {
    const char* what;
    int others;       // 4 x 4 RGBA textures of other callers, unused in the frame
    bool fullBudget;  // the budget ends at the bytes in use
    int32_t newW, newH;
  };
  const Case cases[] = {
      {"full table, a new image of the cached one's shape", kGlManagedTextures - 1, false, 8, 8},
      {"full budget, a new image of another shape", 1, true, 2, 8},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    gl_rig::Rig rig;
    GL_RIG_START(rig);
    const std::vector<uint8_t> blue = SolidLandmark(301, 8, 8, 0, 0, 255);
    const std::vector<uint8_t> red = SolidLandmark(302, k.newW, k.newH, 255, 0, 0);
    TmqGlTexRef cached, fresh;
    ASSERT_EQ(tmq_gl_GetLandMarkTexture(rig.C(), 16, ByteSpan(blue.data(), blue.size()), 11, &cached), 0);
    const std::vector<uint8_t> pixels(4 * 4 * 4, 0x40);
    for (int i = 0; i < k.others; ++i) {
      const TmqGlImageDesc d{1000 + i, tmq_gl_PackImage(1, 4, 4), static_cast<uint32_t>(pixels.size())};
      const TmqGlTexRequest r{-1, -1, static_cast<int32_t>(gl_enum::kNearest), static_cast<int32_t>(gl_enum::kNearest),
                              &d};
      uint32_t id = 0;
      ASSERT_EQ(tmq_gl_BindTexInManager(rig.C(), &r, pixels.data(), &id), 0);
    }
    TmqGlTexManager& m = rig.S()->textures;
    if (k.fullBudget) m.budget = m.bytesInUse;
    // The next frame: the blue landmark's texture from the cache, then the red one's new image.
    tmq_gl_ClearTextureBindings(rig.C());
    ASSERT_EQ(tmq_gl_GetLandMarkTexture(rig.C(), 16, ByteSpan(blue.data(), blue.size()), 11, &cached), 0);
    EXPECT_EQ(cached.byteSize, 0u);
    ASSERT_EQ(tmq_gl_GetLandMarkTexture(rig.C(), 16, ByteSpan(red.data(), red.size()), 11, &fresh), 0);
    ASSERT_NE(fresh.texture, 0u);
    EXPECT_NE(fresh.texture, cached.texture);
    EXPECT_GE(tmq_gl_FindTextureBySource(rig.C(), 301), 0);
    EXPECT_LE(m.bytesInUse, m.budget);
    ASSERT_EQ(tmq_gl_ClearSurface(&rig.engine), 0);
    tmq_gl_Begin2DProjection(&rig.engine);
    for (const auto& [texture, left] : {std::pair{cached.texture, 10.0f}, std::pair{fresh.texture, 30.0f}}) {
      const TmqGlQuadRect quad{left, 10, left + 10, 20};  // y up
      ASSERT_EQ(
          tmq_gl_DrawTileQuadBlended(&rig.engine, &quad, 0, 0, 0, 8, 8, 255, 8u << 4 | 8u << 18 | 4u, texture, false),
          0);
    }
    gl_rig::ExpectNear(rig.Pixel(15, 64 - 15), {0, 0, 255, 255}, 1);
    gl_rig::ExpectNear(rig.Pixel(35, 64 - 15), {255, 0, 0, 255}, 1);
    // The frame after: the blue texture is still kept.
    tmq_gl_ClearTextureBindings(rig.C());
    ASSERT_EQ(tmq_gl_GetLandMarkTexture(rig.C(), 16, ByteSpan(blue.data(), blue.size()), 11, &cached), 0);
    EXPECT_EQ(cached.byteSize, 0u);
    EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
  }
}

}  // namespace
