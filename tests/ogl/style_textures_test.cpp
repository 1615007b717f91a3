// Road-style, symbol and icon textures: the texels they upload, their keys in
// the image cache, and the borrowed scratch window given back afterwards.
#include "tile/ogl/texture/style_textures.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fake_gl.h"
#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/texture/image_cache.h"
#include "tile/style/style_tables.h"

using fake_gl::FakeGl;

namespace {

// One recorded upload. The texels are copied because the uploader's pixel memory need not outlive
// the call.
struct Upload {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> texels;
};
std::vector<Upload> gUploads;
// Starts at 1, as GL keeps name 0 for no texture, and runs on across tests.
uint32_t gNextName = 1;

void GenTextures(TmqGlContext*, int32_t n, uint32_t* names) {
  for (int32_t i = 0; i < n; ++i) names[i] = gNextName++;
}
// Reads w x h tightly packed 32-bit texels without looking at format or type, so it only suits
// four-byte layouts. A null picture is recorded with its size and no texels.
void TexImage2D(TmqGlContext*, uint32_t, int32_t, int32_t, int32_t w, int32_t h, int32_t, uint32_t, uint32_t,
                const void* pixels) {
  Upload u{w, h, {}};
  if (pixels != nullptr) {
    const auto* p = static_cast<const uint32_t*>(pixels);
    u.texels.assign(p, p + static_cast<size_t>(w) * h);
  }
  gUploads.push_back(u);
}

constexpr uint32_t kRed = 0xFF0000FF, kBlue = 0xFFFF0000;

struct Styles {
  FakeGl g{6};
  TmqGlSceneParts parts;
  TmqGlStyleSettings settings;
  std::unique_ptr<TmqStyleTables> tables = std::make_unique<TmqStyleTables>();
  // Static so that the captureless lineStyle callback can reach them. They outlive a test, so one
  // that changes them has to put the old value back.
  static inline TmqGlStyleInfo line{1, 2, 0, 0}, casing{2, 6, 0, 0};

  Styles() {
    gUploads.clear();
    g.c->funcs.slot[64] = reinterpret_cast<TmqGlProc>(&GenTextures);
    g.c->funcs.slot[81] = reinterpret_cast<TmqGlProc>(&TexImage2D);
    tables->dayColours[1] = kRed;
    tables->dayColours[2] = kBlue;
    tables->newFormat = true;
    g.renderer->style = tables.get();
    // Only styles 1 and 2 exist; any other id, such as the 9 used below, answers -1 and leaves out
    // unwritten.
    settings.lineStyle = [](void*, int32_t index, TmqGlStyleInfo* out) {
      if (index == 1)
        *out = line;
      else if (index == 2)
        *out = casing;
      else
        return -1;
      return 0;
    };
    parts.style = &settings;
    tmq_gl_AttachScene(&g.engine, &parts);
  }
  // Fills both pairs of the source with the same ids and adds the first-pair bit, so callers name
  // only the parts they want.
  TmqGlImageSlot* Prepare(uint32_t request, int16_t lineId = 1, int16_t casingId = 2) {
    const TmqGlStyleSource source{0, {lineId, casingId, lineId, casingId}};
    return tmq_gl_PrepareStyleTexture(&g.engine, g.renderer.get(), &source, 0, request | kGlStyleFirstPair);
  }
};

TEST(GlStyleTextures, DoubleColourAlternatesLineAndCasingAlongTheLine) {
  Styles st;
  st.line.kind = 20;
  ASSERT_NE(st.Prepare(kGlStyleLine | kGlStyleCasingPattern), nullptr);
  ASSERT_EQ(gUploads.size(), 1u);
  const Upload& u = gUploads[0];
  EXPECT_EQ(u.width, 32);  // next power of two of 10 x 2
  EXPECT_EQ(u.height, 8);
  // Row 4 of 8. The 32 columns hold one repeat: column 3 lies in the line's half, column 16 + 3 =
  // 19 in the casing's.
  const int32_t middle = u.height / 2;
  EXPECT_EQ(u.texels[middle * u.width + 3], kRed);
  EXPECT_EQ(u.texels[middle * u.width + 16 + 3], kBlue);
  EXPECT_EQ(u.texels[3] >> 24, 0u) << "the edge row is transparent";
  st.line.kind = 0;
}

TEST(GlStyleTextures, SameStyleUploadsOnceUntilEvicted) {
  Styles st;
  TmqGlImageSlot* slot = st.Prepare(kGlStyleLine);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(st.Prepare(kGlStyleLine), slot);
  EXPECT_EQ(gUploads.size(), 1u);
  // Eviction must also drop the cache key, or the next request would find the slot and upload
  // nothing.
  tmq_gl_EvictImageSlot(&st.g.engine, slot);
  EXPECT_NE(st.Prepare(kGlStyleLine), nullptr);
  EXPECT_EQ(gUploads.size(), 2u);
}

TEST(GlStyleTextures, RequestsWithoutPartsOrStylesGiveNone) {
  Styles st;
  EXPECT_EQ(st.Prepare(0), nullptr);
  EXPECT_EQ(st.Prepare(kGlStyleLine, 9), nullptr);
  // The line style is valid here, yet an unknown casing refuses the whole request.
  EXPECT_EQ(st.Prepare(kGlStyleLine | kGlStyleCasingPattern, 1, 9), nullptr);
  EXPECT_TRUE(gUploads.empty());
}

TEST(GlStyleTextures, ArrowIsWrittenWhenNoDrawerDrawsOne) {
  Styles st;
  ASSERT_NE(st.Prepare(kGlStyleLine | kGlStyleArrows), nullptr);
  ASSERT_EQ(gUploads.size(), 1u);
  const Upload& u = gUploads[0];
  EXPECT_EQ(u.width, 128);  // the arrow repeat
  EXPECT_GE(u.height, 8);
  int arrow = 0;
  // Opaque white is neither style's colour, so these texels can only be the arrow's.
  for (uint32_t texel : u.texels) arrow += texel == 0xFFFFFFFFu ? 1 : 0;
  EXPECT_GT(arrow, 10);
}

TEST(GlStyleTextures, SymbolIsDrawnIntoTheBorrowedWindowWhichIsGivenBack) {
  Styles st;
  TmqMapWindow& w0 = st.g.renderer->windows[0];
  // Type 2 and width 333 are marks that the borrowing must put back.
  w0.flags = kWindowInUse | 2u << kWindowPixelTypeShift;
  w0.width = 333;
  st.g.renderer->hooks.drawMapSymbol = [](void* host, const TmqMapSymbolRequest* r) {
    auto* renderer = static_cast<TmqTileRenderer*>(host);
    const TmqMapWindow& w = renderer->windows[r->window];
    reinterpret_cast<uint32_t*>(w.pixelBuffer)[r->y * w.width + r->x] = 0xFF00FF00u;
    return 1;
  };
  // The drawer casts host to the renderer, so this has to be set before the symbol is prepared.
  st.g.renderer->hooks.host = st.g.renderer.get();
  // The last word packs the size, width from bit 0 and height from bit 9: 16 + 8 x 512 = 4112
  // gives 16 x 8.
  const uint32_t request[3] = {7, 8, 16u | 8u << 9};
  TmqGlImageSlot* slot = tmq_gl_PrepareSymbolTexture(&st.g.engine, st.g.renderer.get(), request, 5);
  ASSERT_NE(slot, nullptr);
  ASSERT_EQ(gUploads.size(), 1u);
  EXPECT_EQ(gUploads[0].width, 16);
  EXPECT_EQ(gUploads[0].height, 8);
  EXPECT_EQ(gUploads[0].texels[0], 0xFF00FF00u);  // drawn from the top left, as the symbol drawer places it
  EXPECT_EQ(w0.width, 333);
  EXPECT_EQ(w0.PixelType(), 2);
  EXPECT_EQ(st.parts.images.current, nullptr);
  EXPECT_EQ(tmq_gl_PrepareSymbolTexture(&st.g.engine, st.g.renderer.get(), request, 5), slot);
  EXPECT_EQ(gUploads.size(), 1u);
}

}  // namespace
