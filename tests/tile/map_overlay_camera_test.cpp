// The camera of the GL route overlay's zoom on and near a marked range of the
// road models (a bridge): the pitch and scale for each zoom kind and distance.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "tile/module/map_module.h"

namespace {

// The GL start's record: references 100 m and 100 m, pitches 65, 80, 65 and
// scales 400, 200, 400.
const TmqGlMessage kMessage{nullptr, 0, {100, 100, 250}, {65, 80, 65}, {400, 200, 400}};

TEST(MapOverlayCamera, PitchAndScaleFollowTheZoomKindAndTheDistance) {
  const struct {
    uint32_t kind;
    uint16_t metres;
    int16_t viewPitch;
    bool camera;
    int32_t pitch, scale;
  } cases[] = {
      {0, 0, 64, false, 0, 0},      // no marked range near
      {1, 0, 64, true, 80, 200},    // on it
      {2, 100, 64, true, 65, 400},  // approaching, at the approach distance
      {2, 50, 64, true, 73, 300},   // half way: each move rounded half up
      {2, 1, 64, true, 80, 202},    // a metre short: the move down rounds to 198, not 197
      {2, 0, 64, true, 80, 200},    // at its start
      {2, 250, 64, true, 65, 400},  // farther than the reference: no farther than the first camera
      {3, 0, 64, true, 80, 200},    // just past it
      {3, 30, 64, true, 76, 260},
      {3, 100, 64, true, 65, 400},  // at the leave distance
      {2, 100, 70, true, 70, 400},  // never below the view's own pitch
      {5, 0, 64, false, 0, 0},      // a zoom kind it does not know
  };
  auto s = std::make_unique<TmqHcMapState>();
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << k.kind << " at " << k.metres << " m");
    s->glOverlayWord = k.kind;
    s->glOverlayValue = k.metres;
    s->view.pitch = k.viewPitch;
    int32_t pitch = 0, scale = 0;
    ASSERT_EQ(tmq_hc_map_GlOverlayPitch(s.get(), kMessage, &pitch, &scale), k.camera);
    if (!k.camera) continue;
    EXPECT_EQ(pitch, k.pitch);
    EXPECT_EQ(scale, k.scale);
  }
}

TEST(MapOverlayCamera, AZeroReferenceCountsAsAtTheRangeAndAMessageWithoutScalesGivesNoCamera) {
  auto s = std::make_unique<TmqHcMapState>();
  s->glOverlayWord = 2;
  s->glOverlayValue = 40;
  TmqGlMessage m = kMessage;
  m.value[0] = 0;
  int32_t pitch = 0, scale = 0;
  ASSERT_TRUE(tmq_hc_map_GlOverlayPitch(s.get(), m, &pitch, &scale));
  EXPECT_EQ(pitch, 80);
  EXPECT_EQ(scale, 200);
  const TmqGlMessage empty{};
  EXPECT_FALSE(tmq_hc_map_GlOverlayPitch(s.get(), empty, &pitch, &scale)) << "a record the GL start never filled";
}

}  // namespace
