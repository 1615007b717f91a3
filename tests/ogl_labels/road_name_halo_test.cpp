// A flat view's road name from the label set, rendered into its label texture
// and drawn as a quad on a real OpenGL ES context: its halo is its style's
// colour, as the software frame draws it. No pixel of it is black, the colour
// the read-back into the window takes for GL's transparent pixels.
#include <gtest/gtest.h>

#include <vector>

#include "ogl/gl_rig.h"
#include "render/label_glyphs.h"
#include "tile/label/gl_label_draw.h"
#include "tile/label/label_set.h"

namespace {

constexpr int kWidth = 128, kHeight = 64;
constexpr uint32_t kTextColour = 0x333333, kHaloColour = 0xFFFFFF;  // dark grey on white, as the map's names
constexpr int kHaloStyle = 2;

bool Identity(void*, const TmqTileView*, int32_t x, int32_t y, int32_t* sx, int32_t* sy, float* f) {
  *sx = x, *sy = y, *f = 1.0f;
  return true;
}
int32_t Pixels(void*, int sizeCode) { return sizeCode; }

class RoadNameHalo : public ::testing::TestWithParam<int> {};

TEST_P(RoadNameHalo, AHaloedRoadNameIsDrawnInItsStylesHaloColourWithoutBlack) {
  const map_render::LabelGlyphFn glyphs = map_render::LabelGlyphRenderer();
  if (glyphs == nullptr) GTEST_SKIP() << "FreeType or the WenQuanYi font is not here";
  gl_rig::Rig rig;
  gl_rig::Options o;
  o.api = GetParam();
  o.width = kWidth, o.height = kHeight;
  GL_RIG_START(rig, o);
  gl_rig::UnlimitedFrameTime(rig);

  TmqLabelSet set;
  tmq_tile_label_InitSet(&set, 8);
  set.hooks.project = Identity;
  set.hooks.fontSize = Pixels;
  set.displayFlags = 1;  // road names on
  set.labelOptions = kLabelBuildTextures;
  set.screenHeight = kHeight;
  TmqTileView view;
  view.mapRect = {0, 0, 1000, 1000};
  view.screenRect = {0, 0, kWidth - 1, kHeight - 1};
  TmqLabelSetRoadStyle style;
  style.kind = kHaloStyle, style.sizeCode = 16, style.textColour = kTextColour, style.frameColour = kHaloColour;
  const int32_t at[2] = {kWidth / 2, 40};
  ASSERT_EQ(tmq_tile_label_AddRoadName(&set, &view, 1201, at, u"ROAD NAME", &style), 0);
  ASSERT_EQ(set.roadCount, 1);

  std::vector<uint8_t> scratchPixels(512 * 64 * 4, 0), glyphBuffer(64 * 1024, 0);
  TmqMapWindow scratch;
  scratch.flags = kWindowInUse | kWindowArgb | (4u << kWindowPixelTypeShift);
  scratch.width = 512, scratch.height = 64, scratch.stride = 512 * 4;
  scratch.pixelBuffer = scratchPixels.data();
  TmqTextTarget text;
  text.glyphBuffer = glyphBuffer.data();
  text.glyphBufferSize = static_cast<int32_t>(glyphBuffer.size());
  text.renderGlyphs = glyphs;
  TmqGlLabelDraw d;
  d.set = &set;
  d.gl = rig.renderer->glLabelOps;
  d.text = &text;
  ASSERT_NE(d.gl, nullptr);

  rig.ClearTo(0.5f, 0.5f, 0.5f, 1.0f);  // a grey map under the name
  d.gl->begin2DProjection(d.gl->gl);
  ASSERT_EQ(tmq_tile_label_DrawRoadNames(&d, &view, &scratch), 0);
  ASSERT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);

  // The name's box grown by the halo's pixel.
  const TmqTileLabel& it = set.road[0];
  std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
  gl::Finish(rig.C());
  gl::ReadPixels(rig.C(), 0, 0, kWidth, kHeight, gl_enum::kRgba, gl_enum::kUnsignedByte, rgba.data());
  int textPixels = 0, haloPixels = 0, blackPixels = 0;
  for (int y = std::max(it.rect[1] - 1, 0); y <= std::min(it.rect[3] + 1, kHeight - 1); ++y)
    for (int x = std::max(it.rect[0] - 1, 0); x <= std::min(it.rect[2] + 1, kWidth - 1); ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4];
      const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
      blackPixels += hi == 0 ? 1 : 0;
      haloPixels += lo > 240 ? 1 : 0;
      textPixels += hi > 0 && hi < 0x50 ? 1 : 0;
    }
  printf("%d text, %d halo, %d black pixels\n", textPixels, haloPixels, blackPixels);
  EXPECT_GT(textPixels, 40);
  EXPECT_GT(haloPixels, textPixels / 2);
  EXPECT_EQ(blackPixels, 0);
  tmq_tile_label_ReleaseAll(&set);
}

INSTANTIATE_TEST_SUITE_P(Apis, RoadNameHalo, ::testing::Values(gl_rig::kEs1, gl_rig::kEs2),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param == gl_rig::kEs1 ? "Es1" : "Es2"; });

}  // namespace
