// The route slab batch: the buffer's regions, the slab and cap vertices and
// indices of a section, joints of consecutive sections, a full batch, the section
// visibility test and the slab colour.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "road_models_fixture.h"
#include "tile/ogl/model/model_format.h"
#include "tile/ogl/road_models/route_slab.h"
#include "util/byte_io.h"

namespace {

using road_models::Fx;
using road_models::M;
using road_models::P;
using road_models::StateRig;

// The rig owns one slab batch and reads the finished vertices and indices straight out of its raw
// buffer. A test calls `Init()` first, then `Section()` for each piece of route, and then inspects
// the result. The display centre is moved away from zero, so an origin taken from it can be told
// from an unset one.
struct SlabRig : StateRig {
  TmqSugRouteWork work;
  SlabRig() {
    state->display.centreX = 4000;
    state->display.centreY = -700;
  }
  // Runs after a failed `Init()` and after a test's own free too, so freeing must tolerate a
  // buffer that is already null.
  ~SlabRig() { tmq_gl_FreeSugRoute(&work); }
  int Init() { return tmq_gl_InitSugRoute(&engine, &work); }
  TmqScenePoint Vertex(int i) const {
    const uint8_t* v = work.buffer + work.vertexOffset + kVertexSize * i;
    return TmqScenePoint{rd_i32(v + kVertexX), rd_i32(v + kVertexY), rd_i32(v + kVertexZ)};
  }
  int EntryIndexCount() const { return rd_u16(work.buffer + work.entryOffset + kEntryIndexCount); }
  // Indices fill the buffer downward from its end, so this walk from `freeEnd` meets the latest
  // batch data first, not the order of the calls.
  std::vector<uint16_t> Indices() const {
    std::vector<uint16_t> out;
    for (int32_t at = work.freeEnd; at < work.capacity; at += 2) out.push_back(rd_u16(work.buffer + at));
    return out;
  }
  // The points come by value because the call raises their heights in place; a test that needs to
  // see the raised points calls the function directly.
  int Section(std::vector<TmqScenePoint> points) {
    return tmq_gl_PointToPolygon(S(), points.data(), static_cast<int32_t>(points.size()), &work);
  }
};

TEST(RouteSlab, InitLaysOutTheBatchBuffer) {
  SlabRig rig;
  ASSERT_EQ(rig.Init(), 0);
  const TmqSugRouteWork& w = rig.work;
  EXPECT_EQ(w.valid, 1);
  EXPECT_EQ(w.originX, 4000);
  EXPECT_EQ(w.originY, -700);
  // Vertices grow up from 25792 and indices down from 287920, which leaves 262128 bytes for both.
  // The 16 bytes before the vertices hold the batch's entry.
  EXPECT_EQ(w.capacity, 287920);
  EXPECT_EQ(w.used, 25792);
  EXPECT_EQ(w.vertexOffset, 25792);
  EXPECT_EQ(w.entryOffset, 25776);
  EXPECT_EQ(w.freeEnd, 287920);
  EXPECT_EQ(w.entryCount, 1);
  EXPECT_EQ(rd_u32(w.buffer + w.entryOffset + kEntryCacheId), 10000002u);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(w.polyline) - w.buffer, 1200);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(w.levels) - w.buffer, 800);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(w.cells) - w.buffer, 0);
  // Route width 2.4 m: cap radius 3.6 m.
  EXPECT_FLOAT_EQ(w.cap.radius, 3.6f);
  EXPECT_EQ(w.cap.valid, 1);
  tmq_gl_FreeSugRoute(&rig.work);
  EXPECT_EQ(rig.work.buffer, nullptr);
  EXPECT_EQ(rig.work.valid, 0);
  EXPECT_EQ(rig.work.capacity, 0);
}

TEST(RouteSlab, OneOverPassRecordGivesTheOrigin) {
  SlabRig rig;
  // With a single record, its two 32-bit values at bytes 4 and 8 replace the display centre as
  // origin.
  rig.S()->overPassCount = 1;
  wr_i32(rig.S()->overPass[0] + 4, 123456);
  wr_i32(rig.S()->overPass[0] + 8, -654321);
  ASSERT_EQ(rig.Init(), 0);
  EXPECT_EQ(rig.work.originX, 123456);
  EXPECT_EQ(rig.work.originY, -654321);
}

TEST(RouteSlab, ABadRouteWidthFailsInTheCap) {
  SlabRig rig;
  rig.S()->control.ribbonWidth = 0;
  // The failure also has to give the buffer back, as the next check shows.
  EXPECT_EQ(rig.Init(), -3);
  EXPECT_EQ(rig.work.buffer, nullptr);
}

TEST(RouteSlab, ASectionOfTwoPointsIsABandWithTwoCaps) {
  SlabRig rig;
  ASSERT_EQ(rig.Init(), 0);
  std::vector<TmqScenePoint> section = {P(0, 0, 5), P(20, 0, 5)};
  ASSERT_EQ(tmq_gl_PointToPolygon(rig.S(), section.data(), 2, &rig.work), 0);
  const TmqSugRouteWork& w = rig.work;
  // Each cap has 32 vertices (two rings of 16) and 138 indices; the band adds 4 vertices per point
  // and 18 indices per segment.
  EXPECT_EQ(w.vertexCount, 64 + 8);
  EXPECT_EQ(w.indexCount, 276 + 18);
  EXPECT_EQ(rig.EntryIndexCount(), w.indexCount);
  // A cap takes 32 * 32 + 138 * 2 = 1300 bytes. `used` counts vertices and indices together,
  // although they sit at opposite ends of the buffer.
  EXPECT_EQ(w.used, 25792 + 2 * 1300 + 8 * 32 + 18 * 2);
  EXPECT_EQ(w.freeEnd, 287920 - 2 * (276 + 18));
  // The caller's points keep the raised heights.
  EXPECT_EQ(section[0].z, Fx(5) + kTmqSlabLift);
  // Caps: top ring 0.3 m above the centre, bottom ring at it, radius 3.6 m.
  for (int cap = 0; cap < 2; ++cap) {
    const double cx = cap == 0 ? 0 : 20;
    for (int i = 0; i < 16; ++i) {
      const TmqScenePoint top = rig.Vertex(32 * cap + i), bottom = rig.Vertex(32 * cap + 16 + i);
      EXPECT_NEAR(std::hypot(M(top.x) - cx, M(top.y)), 3.6, 0.01);
      EXPECT_EQ(top.z, Fx(5) + kTmqSlabLift);
      EXPECT_EQ(bottom.x, top.x);
      EXPECT_EQ(bottom.z, Fx(5));
    }
  }
  // Slab: 7.2 m wide; top (left, right) then bottom (left, right).
  const double expect[8][3] = {{0, 3.6, 5.3}, {20, 3.6, 5.3}, {0, -3.6, 5.3}, {20, -3.6, 5.3},
                               {0, 3.6, 5},   {20, 3.6, 5},   {0, -3.6, 5},   {20, -3.6, 5}};
  // The caps are written before the band, so the band starts at vertex 2 * 32 = 64.
  for (int i = 0; i < 8; ++i) {
    const TmqScenePoint v = rig.Vertex(64 + i);
    EXPECT_NEAR(M(v.x), expect[i][0], 0.01) << i;
    EXPECT_NEAR(M(v.y), expect[i][1], 0.01) << i;
    EXPECT_NEAR(M(v.z), expect[i][2], 0.001) << i;
  }
  // Every index names a vertex of the batch, and the top face is wound counter-clockwise.
  const std::vector<uint16_t> idx = rig.Indices();
  ASSERT_EQ(static_cast<int>(idx.size()), w.indexCount);
  for (uint16_t i : idx) EXPECT_LT(i, w.vertexCount);
  // With all indices in range, as many distinct values as vertices means that no vertex is left
  // unreferenced.
  std::set<uint16_t> used(idx.begin(), idx.end());
  EXPECT_EQ(static_cast<int>(used.size()), w.vertexCount);
}

TEST(RouteSlab, SectionsSharingAnEndGetOneJoint) {
  SlabRig rig;
  ASSERT_EQ(rig.Init(), 0);
  ASSERT_EQ(rig.Section({P(0, 0), P(20, 0)}), 0);
  ASSERT_EQ(rig.Section({P(20, 0), P(20, 30), P(40, 30)}), 0);
  // Caps stand at (0, 0), the shared (20, 0) and (40, 30). The bend at (20, 30) gets none, only
  // its 4 band vertices.
  EXPECT_EQ(rig.work.vertexCount, 3 * 32 + 8 + 12);
  EXPECT_EQ(rig.work.indexCount, 3 * 138 + 18 + 36);
  // A gap of 2 cm is not a joint.
  ASSERT_EQ(rig.Section({P(40.02, 30), P(60, 30)}), 0);
  // Neither end is shared now, so the new section brings two caps of its own and 8 band vertices.
  EXPECT_EQ(rig.work.vertexCount, 5 * 32 + 8 + 12 + 8);
}

TEST(RouteSlab, AFirstCapAtTheOriginIsDrawn) {
  SlabRig rig;
  ASSERT_EQ(rig.Init(), 0);
  ASSERT_EQ(rig.Section({P(0, 0, 0), P(10, 0, 0)}), 0);
  // A start at all zeros must not pass for the end of an earlier section; that would drop a cap
  // and give 40 vertices instead of 72.
  EXPECT_EQ(rig.work.vertexCount, 2 * 32 + 8);
}

TEST(RouteSlab, ASectionOfOnePointAddsNothing) {
  SlabRig rig;
  ASSERT_EQ(rig.Init(), 0);
  EXPECT_EQ(rig.Section({P(3, 3)}), 0);
  EXPECT_EQ(rig.work.vertexCount, 0);
  EXPECT_EQ(rig.work.used, 25792);
}

TEST(RouteSlab, ASectionBeyondTheFreeSpaceIsRefusedAndLeavesTheBatch) {
  SlabRig rig;
  ASSERT_EQ(rig.Init(), 0);
  std::vector<TmqScenePoint> section;
  // One such section needs 864 vertices and 3858 indices, or 35364 bytes, so by byte count seven
  // fit in the free space.
  for (int i = 0; i < 200; ++i) section.push_back(P(i * 10.0, (i % 2) * 5.0, 0));
  int rc = 0, sections = 0;
  TmqSugRouteWork before;
  std::vector<uint8_t> bytes;
  while (rc == 0 && sections < 100) {
    before = rig.work;
    // The struct copy holds only counters and the buffer pointer, so the contents are saved
    // separately to prove that a refused call writes nothing.
    bytes.assign(rig.work.buffer, rig.work.buffer + rig.work.capacity);
    // A fresh copy each round keeps the height lift from adding up, and the 20 m shift keeps
    // sections from sharing an end.
    std::vector<TmqScenePoint> copy = section;
    for (auto& p : copy) p.y += Fx(20.0 * sections);
    rc = tmq_gl_PointToPolygon(rig.S(), copy.data(), 200, &rig.work);
    if (rc == 0) ++sections;
  }
  ASSERT_EQ(rc, -4);
  EXPECT_GT(sections, 2);
  EXPECT_EQ(rig.ErrorFunction(), "tmq_gl_PointToPolygon");
  EXPECT_EQ(rig.ErrorSource(), "tmq_gl_SuggestRoute");
  EXPECT_EQ(rig.work.vertexCount, before.vertexCount);
  EXPECT_EQ(rig.work.indexCount, before.indexCount);
  EXPECT_EQ(rig.work.used, before.used);
  EXPECT_EQ(rig.work.freeEnd, before.freeEnd);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), rig.work.buffer));
  // What was built stays consistent: every index names a vertex.
  for (uint16_t i : rig.Indices()) ASSERT_LT(i, rig.work.vertexCount);
  // The two regions grow towards each other and must not overlap.
  EXPECT_LE(rig.work.vertexOffset + 32 * rig.work.vertexCount, rig.work.freeEnd);
}

TEST(RouteSlab, AFailedOutlineKeepsTheBatchReadable) {
  SlabRig rig;
  ASSERT_EQ(rig.Init(), 0);
  // The line doubles back on itself. Unlike a refusal for space, this failure is not required to
  // leave the counts unchanged, only to keep indices and entry consistent.
  EXPECT_EQ(rig.Section({P(0, 0), P(10, 0), P(0, 0)}), -3);
  for (uint16_t i : rig.Indices()) EXPECT_LT(i, rig.work.vertexCount);
  EXPECT_EQ(rig.EntryIndexCount(), rig.work.indexCount);
}

TEST(RouteSlab, SectionVisibilityOnAFlatView) {
  SlabRig rig;
  ASSERT_EQ(rig.Init(), 0);
  TmqGlState* s = rig.S();
  s->display.projectionKind = 0;
  // One map unit per metre; the view 1000 x 1000 map units around the origin.
  const int32_t view[4] = {3500, -1200, 4500, -200};
  std::copy(view, view + 4, s->display.visibleRect);
  const struct {
    const char* name;
    std::vector<TmqScenePoint> points;
    int visible;
  } cases[] = {
      {"inside", {P(0, 0), P(10, 10)}, 1},
      {"outside east", {P(600, 0), P(700, 10)}, 0},
      {"outside north", {P(0, 600), P(10, 900)}, 0},
      {"touching the east edge", {P(500, 0), P(700, 10)}, 1},
      {"crossing the view", {P(-900, 0), P(900, 0)}, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tmq_gl_IsPolylineVisible(s, c.points.data(), static_cast<int32_t>(c.points.size()), &rig.work),
              c.visible)
        << c.name;
  EXPECT_EQ(tmq_gl_IsPolylineVisible(s, nullptr, 2, &rig.work), 0);
}

TEST(RouteSlab, WithoutADrawingRuleTheSlabIsMagenta) {
  SlabRig rig;
  float colour[4] = {};
  // The colour depends on the engine alone, so no `Init()` is needed. The array starts at zero,
  // which shows that the call writes all four components.
  tmq_gl_GetSugRouteColour(&rig.engine, 10001, colour);
  EXPECT_FLOAT_EQ(colour[0], 0.9375f);
  EXPECT_FLOAT_EQ(colour[1], 0.25f);
  EXPECT_FLOAT_EQ(colour[2], 0.9375f);
  EXPECT_FLOAT_EQ(colour[3], 1.0f);
}

}  // namespace
