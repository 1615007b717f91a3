// The 3-D UI model animation on a real context: the cube's faces and the
// background drawn with their pictures, the frames read back into the host's
// buffer, turns showing the side faces, and the refusals.
#include <vector>

#include "gl_rig.h"
#include "tile/ogl/ui/ui_model_animation.h"

using gl_rig::kEs1;
using gl_rig::kEs2;
using gl_rig::Rig;

namespace {

struct Sink {
  int frames = 0;
  uint16_t format = 0;  // the pixel format the sink was told
  std::vector<uint8_t> pixels;
};
Sink* g_sink = nullptr;
void Notify(void*, int32_t, int32_t, int32_t, int32_t, uint16_t format) {
  ++g_sink->frames;
  g_sink->format = format;
}

std::vector<uint8_t> Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < p.size(); i += 4) p[i] = r, p[i + 1] = g, p[i + 2] = b, p[i + 3] = 255;
  return p;
}

// The pixel (x, y from the top) of a frame read back as RGBA rows from the bottom.
std::array<uint8_t, 4> At(const Sink& s, int x, int y) {
  const size_t i = (static_cast<size_t>(63 - y) * 64 + x) * 4;
  return {s.pixels[i], s.pixels[i + 1], s.pixels[i + 2], s.pixels[i + 3]};
}

class UiModelAnimation : public ::testing::TestWithParam<int> {
 protected:
  // A 32 x 32 x 16 cube: front red, left and right blue, the others yellow,
  // in front of a green background, played for `steps` frames and each
  // frame read back.
  int Play(Rig& rig, Sink& sink, const std::vector<TmqGl3DUIStep>& steps) {
    static const std::vector<uint8_t> red = Solid(32, 32, 255, 0, 0), blue = Solid(16, 32, 0, 0, 255),
                                      yellow = Solid(32, 16, 255, 255, 0), green = Solid(64, 64, 0, 255, 0);
    const TmqGl3DUIPicture pictures[] = {
        {kGl3DUIFront, kGl3DUIRgba, 32, 32, red.data()},    {kGl3DUIBack, kGl3DUIRgba, 32, 32, red.data()},
        {kGl3DUILeft, kGl3DUIRgba, 16, 32, blue.data()},    {kGl3DUIRight, kGl3DUIRgba, 16, 32, blue.data()},
        {kGl3DUITop, kGl3DUIRgba, 32, 16, yellow.data()},   {kGl3DUIBottom, kGl3DUIRgba, 32, 16, yellow.data()},
        {kGl3DUIBackground, kGl3DUIRgba, 64, 64, green.data()}};
    sink.pixels.assign(64 * 64 * 4, 0);
    g_sink = &sink;
    TmqGlState* s = rig.S();
    s->control.readBackFormat = 1;
    s->uiReadBack = TmqGlUiReadBack{0, 0, 64, 64, sink.pixels.data(), &Notify};
    const TmqGl3DUIAnimation a{static_cast<int16_t>(steps.size()), 100, steps.data()};
    return tmq_gl_Show3DUIModelAnimation(&rig.engine, 32u | 32u << 16, 16, 0, pictures, 7, &a);
  }
};

TEST_P(UiModelAnimation, CubeStandsOnTheBackgroundAndEveryFrameIsReadBack) {
  Rig rig;
  gl_rig::Options o;
  o.api = GetParam();
  GL_RIG_START(rig, o);
  Sink sink;
  // At half size the front face (z = 4, the camera at 32) spans 8 x 32 / 28
  // pixels each way from the centre, the background 16 (it lies at z = 0).
  TmqGl3DUIStep half;
  half.scale[0] = half.scale[1] = half.scale[2] = 0.5f;
  ASSERT_EQ(Play(rig, sink, std::vector<TmqGl3DUIStep>(3, half)), 0);
  EXPECT_EQ(sink.frames, 3);
  EXPECT_EQ(sink.format, gl_enum::kRgba);  // read-back format 1: the buffer holds RGBA rows
  gl_rig::ExpectNear(At(sink, 32, 32), {255, 0, 0, 255}, 2);       // the front face, nearer than the background
  gl_rig::ExpectNear(At(sink, 32 - 8, 32), {255, 0, 0, 255}, 2);
  gl_rig::ExpectNear(At(sink, 32 - 12, 32), {0, 255, 0, 255}, 2);  // the background around it
  gl_rig::ExpectNear(At(sink, 32, 32 + 12), {0, 255, 0, 255}, 2);
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

TEST_P(UiModelAnimation, QuarterTurnShowsASideFace) {
  Rig rig;
  gl_rig::Options o;
  o.api = GetParam();
  GL_RIG_START(rig, o);
  Sink sink;
  TmqGl3DUIStep turn;
  turn.rotate[1] = 90;
  ASSERT_EQ(Play(rig, sink, {turn}), 0);
  EXPECT_EQ(sink.frames, 1);
  gl_rig::ExpectNear(At(sink, 32, 32), {0, 0, 255, 255}, 2);  // a side face turned to the viewer
  gl_rig::ExpectNear(At(sink, 32 - 12, 32), {0, 0, 255, 255}, 2);  // 16 wide, twice as near as the background
}

INSTANTIATE_TEST_SUITE_P(BothFlavours, UiModelAnimation, ::testing::Values(kEs1, kEs2),
                         [](const auto& info) { return info.param == kEs1 ? "Es1" : "Es2"; });

TEST(UiModelAnimationFailures, BadArgumentsAndBackgroundSetsAreRefused) {
  Rig rig;
  GL_RIG_START(rig, gl_rig::Options{});
  const std::vector<uint8_t> px = Solid(8, 8, 1, 2, 3);
  const TmqGl3DUIStep step;
  const TmqGl3DUIAnimation one{1, 50, &step};
  const TmqGl3DUIAnimation none{0, 50, &step};
  auto show = [&](std::vector<TmqGl3DUIPicture> p, int32_t depth, int32_t kind, const TmqGl3DUIAnimation* a) {
    return tmq_gl_Show3DUIModelAnimation(&rig.engine, 8u | 8u << 16, depth, kind, p.data(),
                                         static_cast<int32_t>(p.size()), a);
  };
  const TmqGl3DUIPicture front{kGl3DUIFront, kGl3DUIRgba, 8, 8, px.data()};
  auto bg = [&](uint8_t id) { return TmqGl3DUIPicture{id, kGl3DUIRgb565, 8, 8, px.data()}; };
  struct Case {
    const char* what;
    std::vector<TmqGl3DUIPicture> pictures;
    int32_t depth, kind;
    const TmqGl3DUIAnimation* animation;
    int expected;
  };
  const Case cases[] = {
      {"no pictures", {}, 8, 0, &one, -2},
      {"no animation", {front}, 8, 0, nullptr, -2},
      {"cube without depth", {front}, 0, 0, &one, -3},
      {"no frames", {front}, 8, 0, &none, 0},
      {"another model kind", {front}, 8, 1, &one, -3},
      {"left half alone", {front, bg(101)}, 8, 0, &one, -3},
      {"two left halves", {front, bg(101), bg(101)}, 8, 0, &one, -7},
      {"three halves", {front, bg(101), bg(102), bg(101)}, 8, 0, &one, -7},
      {"both halves", {front, bg(101), bg(102)}, 8, 0, &one, 0},
      {"the whole ends the scan", {front, bg(100), bg(101), bg(102)}, 8, 0, &one, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(show(c.pictures, c.depth, c.kind, c.animation), c.expected) << c.what;
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

TEST(UiModelAnimationGeometry, PicturesAreShownCentredAtTheirSizeOrHalfSize) {
  const std::vector<uint8_t> px(64 * 64 * 4);
  int32_t w[4];
  const TmqGl3DUIPicture large{0, kGl3DUIRgba, 64, 64, px.data()};
  tmq_gl_3DUITexWindow(32, 32, &large, w);  // the middle half of the picture
  EXPECT_EQ(w[0], 16384);
  EXPECT_EQ(w[1], 49152);
  EXPECT_EQ(w[2], 16384);
  EXPECT_EQ(w[3], 49152);
  const TmqGl3DUIPicture small{0, kGl3DUIRgba, 16, 16, px.data()};
  tmq_gl_3DUITexWindow(32, 32, &small, w);  // smaller than the face: taken as drawn at half size
  EXPECT_EQ(w[0], 0);
  EXPECT_EQ(w[1], 65536);
  EXPECT_EQ(w[2], 0);
  EXPECT_EQ(w[3], 65536);
  const TmqGl3DUIPicture empty{0, kGl3DUIRgba, 16, 16, nullptr};
  tmq_gl_3DUITexWindow(32, 32, &empty, w);
  EXPECT_EQ(w[0] | w[1] | w[2] | w[3], 0);
  // Cube faces: front at z = +depth / 2, its corners in strip order.
  TmqGl3DUIModel m;
  const TmqGl3DUIPicture pictures[] = {large};
  ASSERT_EQ(tmq_gl_3DUIInitCube(nullptr, 32, 20, 10, pictures, 1, &m), 0);
  EXPECT_EQ(m.faceCount, 6);
  EXPECT_EQ(m.backgroundCount, 0);
  EXPECT_EQ(m.records[0].vertices[0][0], -16 << 16);
  EXPECT_EQ(m.records[0].vertices[0][1], -10 << 16);
  EXPECT_EQ(m.records[0].vertices[3][2], 5 << 16);
  EXPECT_EQ(m.records[2].vertices[1][0], -16 << 16);  // the left face lies at x = -width / 2
  EXPECT_EQ(m.records[1].texture, 0u);
  EXPECT_EQ(m.records[1].picture.pixels, nullptr);  // no back picture: drawn black
}

}  // namespace
