// The layer passes of a GL map window: scale gates, adoption of the worker's
// finished meshes and the depth bands drawn, over a scene of recording fakes.
#include "tile/ogl/layers/layer_passes.h"

#include <gtest/gtest.h>

#include <vector>

#include "fake_gl.h"
#include "tile/ogl/core/gl_scene_parts.h"

using fake_gl::FakeGl;

namespace {

struct Record {
  TmqGlLayer head{};
  int cleared = 0, copied = 0, uploaded = 0, deleted = 0;
};

struct Band {
  const TmqGlLayerArray* array;
  int32_t pass, band, offset;
};

struct Fixture {
  FakeGl g{6};
  TmqGlSceneParts parts;
  TmqGlLayerPasses passes;
  std::vector<Record> a = std::vector<Record>(8), b = std::vector<Record>(8), c = std::vector<Record>(32);
  std::vector<Band> bands;
  std::vector<int32_t> routeBands;
  std::vector<int32_t> listedTypes;
  int freed = 0, listResult = 0, budgetSpent = 0;
  uint32_t clockSetTo = 0;

  static Fixture* Of(void* s) { return static_cast<Fixture*>(s); }
  static Record* R(TmqGlLayer* h) { return reinterpret_cast<Record*>(h); }

  Fixture() {
    passes.arrays[0] = {reinterpret_cast<uint8_t*>(a.data()), sizeof(Record), 8};
    passes.arrays[1] = {reinterpret_cast<uint8_t*>(b.data()), sizeof(Record), 8};
    passes.arrays[2] = {reinterpret_cast<uint8_t*>(c.data()), sizeof(Record), 32};
    passes.lockHandle = this;
    passes.farScaleThreshold = 1000;
    passes.scaleWord = 100u << 9;  // mode 0, scale 100
    passes.now = 5000;
    TmqGlLayerServices& s = passes.services;
    s.scene = this;
    s.listCells = [](void* f, int32_t type, int32_t, int32_t*, int32_t, int32_t* count) {
      Of(f)->listedTypes.push_back(type);
      *count = 0;
      return Of(f)->listResult;
    };
    s.clearRecord = [](void*, TmqGlLayer* h) { ++R(h)->cleared; };
    s.copyRecord = [](void*, TmqGlLayer* h, const TmqGlLayer*) { ++R(h)->copied; };
    s.uploadRecord = [](void*, TmqGlLayer* h) { ++R(h)->uploaded; };
    s.deleteBuffers = [](void*, TmqGlLayer* h) { ++R(h)->deleted; };
    s.drawBand = [](void* f, const TmqGlLayerArray* arr, int32_t pass, int32_t band, int32_t offset) {
      Of(f)->bands.push_back({arr, pass, band, offset});
    };
    s.drawRouteBand = [](void* f, int32_t, int32_t band) { Of(f)->routeBands.push_back(band); };
    s.freeBlock = [](void* f, void*, uint32_t) { ++Of(f)->freed; };
    s.setClockOffset = [](void* f, uint32_t t) { Of(f)->clockSetTo = t; };
    parts.services.scene = this;
    parts.services.frameTimeElapsed = [](void* f, int) { return Of(f)->budgetSpent; };
    parts.passes = &passes;
    tmq_gl_AttachScene(&g.engine, &parts);
  }
  // A finished request for the record of the cell at the resolution.
  void Request(int i, uint32_t kind, uint32_t key, uint32_t stamp, bool prepared, double resolution = 0.0) {
    static TmqGlLayer built{};
    static int block;
    TmqGlLayerRequest& r = passes.requests[i];
    r.state = kGlRequestDone | kind << kGlRequestKindShift;
    r.key = key;
    r.resolution = resolution;
    r.stamp = stamp;
    r.hasPrepared = prepared ? 1 : 0;
    r.prepared = prepared ? &built : nullptr;
    r.block = &block;
  }
  // Layer C holds an adopted record of the cell (stamp and resolution given)
  // and a wanted one, not yet adopted, at its own resolution.
  void AdoptedLiveAndWanted(uint32_t key, uint32_t stamp, double adoptedResolution, double wantedResolution) {
    c[0].head.state = kGlLayerReady;
    c[0].head.SetGroup(kGlGroupLive);
    c[0].head.key = key;
    c[0].head.timeStamp = stamp;
    c[0].head.resolutionX = adoptedResolution;
    c[1].head.key = key;
    c[1].head.resolutionX = wantedResolution;
  }
  int BandsOf(const TmqGlLayerArray* arr) const {
    int n = 0;
    for (const Band& x : bands) n += x.array == arr ? 1 : 0;
    return n;
  }
};

TEST(GlLayerPasses, MissingLockHandleOrKindRunsNoPass) {
  Fixture f;
  EXPECT_EQ(tmq_gl_DrawLayerPass(&f.g.engine, 48, 0), -2);
  f.passes.lockHandle = nullptr;
  EXPECT_EQ(tmq_gl_DrawLayerPass(&f.g.engine, kGlPassAreas, 0), -2);
  EXPECT_TRUE(f.listedTypes.empty());
  EXPECT_TRUE(f.bands.empty());
}

TEST(GlLayerPasses, ScaleGatesOfTheTopAndFarPasses) {
  Fixture f;
  EXPECT_EQ(tmq_gl_DrawTopLayerPass(&f.g.engine, 0), 0);  // below the threshold: nothing
  EXPECT_TRUE(f.bands.empty());
  f.passes.scaleWord = 1u << 29 | 2000u << 9;  // mode 1, far
  EXPECT_EQ(tmq_gl_DrawAreaLayerPass(&f.g.engine, 0), 0);
  EXPECT_TRUE(f.listedTypes.empty());
  f.passes.arrays[3] = f.passes.arrays[2];
  EXPECT_EQ(tmq_gl_DrawTopLayerPass(&f.g.engine, 0), 0);
  EXPECT_EQ(f.listedTypes, std::vector<int32_t>{26});
  EXPECT_FALSE(f.bands.empty());
}

TEST(GlLayerPasses, EmptyCellListStillAdoptsAndDrawsEveryBand) {
  Fixture f;
  f.b[2].head.key = 77;
  f.b[2].head.state = kGlLayerWanted;
  f.Request(0, kGlPassAreas, 77, 10, true);
  f.Request(1, kGlPassAreas, 99, 10, true);  // matches no record
  f.Request(2, kGlPassRoads, 77, 10, true);  // another pass's request stays
  f.passes.displayWord = 4;
  ASSERT_EQ(tmq_gl_DrawAreaLayerPass(&f.g.engine, 0), 0);
  EXPECT_EQ(f.listedTypes, std::vector<int32_t>{0});
  EXPECT_NE(f.b[2].head.state & kGlLayerReady, 0u);
  EXPECT_EQ(f.b[2].head.state & kGlLayerWanted, 0u);
  EXPECT_EQ(f.b[2].copied, 1);
  EXPECT_EQ(f.b[2].uploaded, 1);
  EXPECT_EQ(f.freed, 2);
  EXPECT_EQ(f.passes.requests[1].state, 0u);
  EXPECT_NE(f.passes.requests[2].state, 0u);
  EXPECT_EQ(f.BandsOf(&f.passes.arrays[1]), 42);  // 21 bands, passes 1 and 2
  EXPECT_EQ(f.bands.front().band, -100);
  EXPECT_EQ(f.bands.front().offset, -49);
  EXPECT_EQ(f.BandsOf(&f.passes.arrays[2]), 2);  // array C once on top
  EXPECT_EQ(f.bands.back().band, 101);
  EXPECT_EQ(f.routeBands, (std::vector<int32_t>{101, 101}));
}

TEST(GlLayerPasses, BuildLandsOnTheRecordOfItsResolutionNotOnAReadyOneOfTheCell) {
  // Cell 77 at one scale: the flat view's mesh (1 m a pixel) is ready in
  // record 0; the tilted view wants its own (2 m a pixel) in record 1. The
  // tilted record's build is adopted there, and the flat mesh stays.
  Fixture f;
  f.b[0].head.key = 77;
  f.b[0].head.state = kGlLayerReady;
  f.b[0].head.resolutionX = 1.0;
  f.b[1].head.key = 77;
  f.b[1].head.state = kGlLayerWanted;
  f.b[1].head.resolutionX = 2.0;
  f.Request(0, kGlPassAreas, 77, 10, true, 2.0);
  ASSERT_EQ(tmq_gl_DrawAreaLayerPass(&f.g.engine, 0), 0);
  EXPECT_NE(f.b[1].head.state & kGlLayerReady, 0u);
  EXPECT_EQ(f.b[1].copied, 1);
  EXPECT_EQ(f.b[1].uploaded, 1);
  EXPECT_EQ(f.b[0].copied + f.b[0].uploaded + f.b[0].cleared + f.b[0].deleted, 0);
  EXPECT_EQ(f.passes.requests[0].state, 0u);
  // A build for a resolution no record holds any more is let go.
  f.b[2].head.key = 78;
  f.b[2].head.resolutionX = 2.0;
  f.Request(0, kGlPassAreas, 78, 10, true, 1.0);
  ASSERT_EQ(tmq_gl_DrawAreaLayerPass(&f.g.engine, 0), 0);
  EXPECT_EQ(f.b[2].head.state & kGlLayerReady, 0u);
  EXPECT_EQ(f.b[2].copied, 0);
  EXPECT_EQ(f.passes.requests[0].state, 0u);
}

TEST(GlLayerPasses, SpentFrameBudgetLeavesRequestsForLaterFrames) {
  Fixture f;
  f.a[0].head.key = 5;
  f.Request(0, kGlPassRoads, 5, 10, true);
  f.budgetSpent = 1;
  ASSERT_EQ(tmq_gl_DrawLayerPass(&f.g.engine, kGlPassRoads, 0), 0);
  EXPECT_EQ(f.a[0].head.state & kGlLayerReady, 0u);
  EXPECT_NE(f.passes.requests[0].state, 0u);
}

TEST(GlLayerPasses, NewerAdoptedRecordOfLayerCWinsOverAnOlderRequest) {
  Fixture f;
  f.passes.layerC = 1;
  f.passes.clockOffset = 100;
  f.AdoptedLiveAndWanted(9, 500, 0.0, 0.0);
  f.Request(0, kGlPassLayerC, 9, 300, true);  // 400 after the offset: older than 500
  ASSERT_EQ(tmq_gl_DrawRoadLayerPass(&f.g.engine, 0), 0);
  EXPECT_EQ(f.c[1].cleared, 1);
  EXPECT_EQ(f.c[1].head.state & kGlLayerReady, 0u);
  EXPECT_EQ(f.c[0].head.timeStamp, 5000u);
  // A newer request replaces the adopted record's buffers; an absolute one sets the clock.
  f.c[0].head.timeStamp = 10;
  f.Request(0, kGlPassLayerC, 9, 7000, true);
  f.passes.requests[0].absolute = 1;
  ASSERT_EQ(tmq_gl_DrawRoadLayerPass(&f.g.engine, 0), 0);
  EXPECT_EQ(f.clockSetTo, 7000u);
  EXPECT_EQ(f.c[0].deleted, 1);
  EXPECT_NE(f.c[1].head.state & kGlLayerReady, 0u);
}

TEST(GlLayerPasses, LayerCRecordOfAnotherResolutionNeitherBeatsNorLosesToARequest) {
  // The flat view's mesh of cell 9 (1 m a pixel) stays adopted after a tilt;
  // the tilted view's record of the cell (2 m a pixel) takes its own build.
  Fixture f;
  f.passes.layerC = 1;
  f.AdoptedLiveAndWanted(9, 500, 1.0, 2.0);
  f.Request(0, kGlPassLayerC, 9, 0, true, 2.0);  // older than the flat record's stamp
  ASSERT_EQ(tmq_gl_DrawRoadLayerPass(&f.g.engine, 0), 0);
  EXPECT_EQ(f.c[1].cleared, 0);
  EXPECT_NE(f.c[1].head.state & kGlLayerReady, 0u);
  EXPECT_EQ(f.c[1].uploaded, 1);
  EXPECT_EQ(f.c[0].deleted, 0);
  EXPECT_EQ(f.c[0].head.timeStamp, 500u);
}

TEST(GlLayerPasses, FailedLayerCPassSkipsTheRoadPass) {
  Fixture f;
  f.passes.layerC = 1;
  f.listResult = -4;
  EXPECT_EQ(tmq_gl_DrawRoadLayerPass(&f.g.engine, 0), 0);
  EXPECT_EQ(f.listedTypes, std::vector<int32_t>{24});
  EXPECT_TRUE(f.bands.empty());
}

TEST(GlLayerPasses, StencilInterleavesLayerCAndTheRouteBandByBand) {
  Fixture f;
  f.g.Fill({78, 79, 80});
  f.passes.stencil = 1;
  f.passes.perspective = 1;
  f.passes.viewScale = 4777;
  ASSERT_EQ(tmq_gl_DrawLayerPass(&f.g.engine, kGlPassRoads, 0), 0);
  EXPECT_EQ(f.BandsOf(&f.passes.arrays[0]), 21 * 4);
  EXPECT_EQ(f.BandsOf(&f.passes.arrays[2]), 21 * 2);
  EXPECT_EQ(f.routeBands.size(), 42u);
  EXPECT_EQ(f.routeBands.back(), 100);
}

}  // namespace
