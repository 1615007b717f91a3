// The GL route overlay a following frame takes from the vehicle's placement on
// the road models, and the hold a host puts on it through bit 0 of the GL
// message record.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "road_models_fixture.h"
#include "tile/module/map_module.h"
#include "tile/ogl.h"

namespace {

// The vehicle placed on a bridge (state 1), heading as the module's.
constexpr TmqRevisedPosition kPlaced{1, 1, 90, 0, 4000, 5000, 12};
constexpr uint32_t kMessageKind = 2000u << 12;  // the preload distance, kept through the clear

struct Frame {
  bool hostSetsBit0;  // before the frame
  bool placed;
  bool active;
};

TEST(MapOverlayPlacement, AHostsBit0KeepsTheOverlayOffForOneFrame) {
  const struct {
    const char* name;
    std::vector<Frame> frames;
  } cases[] = {
      {"bit 0 clear: placed on every frame", {{false, true, true}, {false, true, true}}},
      {"bit 0 set on the bridge: that frame unplaced, the next placed again",
       {{false, true, true}, {true, true, false}, {false, true, true}}},
      {"bit 0 set on the first frame", {{true, true, false}, {false, true, true}}},
      {"not placed: the frame clears bit 0 too", {{true, false, false}, {false, true, true}}},
      {"placed after an unplaced frame", {{false, false, false}, {false, true, true}}},
  };
  road_models::StateRig gl;
  auto core = std::make_unique<TmqCore>();
  TmqGlMessage& held = *tmq_ui_GetGlMessageRecord(core.get());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = std::make_unique<TmqHcMapState>();
    s->core = core.get();
    s->position.heading = kPlaced.heading;
    held = TmqGlMessage{nullptr, kMessageKind, {100, 100, 250}, {65, 80, 65}, {400, 200, 400}};
    for (size_t i = 0; i < c.frames.size(); ++i) {
      const Frame& f = c.frames[i];
      SCOPED_TRACE(testing::Message() << "frame " << i);
      if (f.hostSetsBit0) held.flags |= 1u;
      // As the update does: 3-D mode on for the placement.
      tmq_gl_Set3DMode(&gl.engine, 1);
      int32_t rotation = 45;
      EXPECT_EQ(tmq_hc_map_TakeOverlayPlacement(s.get(), &gl.engine, f.placed ? &kPlaced : nullptr, &rotation),
                f.active);
      EXPECT_EQ((s->pair[1] & kPackedGlOverlay) != 0, f.active);
      EXPECT_EQ((gl.S()->placement.word & kGlPlacementOn) != 0, f.active) << "the 3-D mode";
      EXPECT_EQ(s->glOverlayCentre[0], f.active ? kPlaced.x : 0);
      EXPECT_EQ(s->glOverlayCentre[1], f.active ? kPlaced.y : 0);
      EXPECT_EQ(s->glOverlayCentre[2], f.active ? kPlaced.height : 0);
      EXPECT_EQ(s->glOverlayWord & 0xFu, f.active ? kPlaced.state : 0u) << "the zoom kind";
      EXPECT_EQ(rotation, 45) << "the heading did not change";
      EXPECT_EQ(held.flags, kMessageKind) << "bit 0 cleared, the kind kept";
      EXPECT_EQ(held.value[0], 100) << "the rest of the record kept";
    }
  }
  held = TmqGlMessage{};
}

TEST(MapOverlayPlacement, WithoutAGlMessageRecordThePlacementIsTakenAndWithoutStateNothing) {
  road_models::StateRig gl;
  auto s = std::make_unique<TmqHcMapState>();  // no core, so no GL message record
  s->position.heading = kPlaced.heading;
  int32_t rotation = 0;
  EXPECT_TRUE(tmq_hc_map_TakeOverlayPlacement(s.get(), &gl.engine, &kPlaced, &rotation));
  EXPECT_FALSE(tmq_hc_map_TakeOverlayPlacement(s.get(), nullptr, nullptr, &rotation)) << "no GL engine";
  EXPECT_EQ(s->pair[1] & kPackedGlOverlay, 0u);
  EXPECT_FALSE(tmq_hc_map_TakeOverlayPlacement(nullptr, &gl.engine, &kPlaced, &rotation)) << "no module state";
}

}  // namespace
