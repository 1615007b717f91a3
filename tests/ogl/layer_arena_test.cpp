// The layer arena of the buffer-object drawing mode and the revised vehicle
// position handed to the renderer.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "fake_gl.h"
#include "tile/ogl/core/gl_layer_arena.h"

using fake_gl::FakeGl;

namespace {

// What the bind callback was last told about a record: where its item array starts and how many
// items it may hold.
struct Bound {
  uint8_t* items;
  uint8_t capacity;
};
// The bind callback captures nothing, so it reports through this global, keyed by the record's
// address. Each round must clear it, or the records of the previous arena would be counted again.
std::map<void*, Bound> gBound;

TmqGlLayerArenaShape Shape() {
  TmqGlLayerArenaShape s;
  s.recordBytes = 24;
  s.itemBytes = 12;
  s.bind = [](void* record, uint8_t* items, uint8_t capacity) { gBound[record] = {items, capacity}; };
  return s;
}

TEST(GlLayerArena, RecordsGetTheirOwnItemArraysInsideTheArena) {
  for (bool large : {false, true}) {
    gBound.clear();
    const TmqGlLayerArenaShape shape = Shape();
    const size_t bytes = tmq_gl_LayerArenaBytes(shape, large);
    // Words of 64 bits give the arena 8-byte alignment, and the extra word covers the remainder
    // that bytes / 8 drops.
    std::vector<uint64_t> block(bytes / 8 + 1);
    auto* arena = reinterpret_cast<uint8_t*>(block.data());
    TmqGlLayerPools pools{};
    tmq_gl_LayOutLayerArena(arena, shape, large, &pools);
    EXPECT_EQ(pools.records128 == nullptr, !large);
    // The large arena binds four more records than the small one, where records128 is null.
    EXPECT_EQ(gBound.size(), large ? 52u : 48u);
    EXPECT_EQ(gBound[pools.records64].capacity, 64);
    EXPECT_EQ(gBound[pools.records16 + 31 * 24].capacity, 16);
    EXPECT_EQ(gBound[pools.records32].capacity, 32);
    EXPECT_EQ(pools.work[1] - pools.work[0], 18656);
    // Item arrays follow one another without overlap and end inside the arena.
    std::map<uint8_t*, size_t> arrays;
    // The map sorts the arrays by address, so each can be checked against the end of the one
    // before. An array of 64 items takes 64 * 12 = 768 bytes.
    for (const auto& [record, b] : gBound) arrays[b.items] = size_t{b.capacity} * 12;
    uint8_t* end = pools.items + 32;
    for (const auto& [start, length] : arrays) {
      EXPECT_GE(start, end);
      end = start + length;
    }
    EXPECT_LE(end, arena + bytes);
  }
}

// Read by the query at each call, so a test can change the answer without installing another
// query.
int gQueryResult = 0;

TEST(GlRouteRevision, RevisedPositionComesFromTheRevisionBlock) {
  FakeGl g(6);
  TmqRevisedPosition out{};
  // Starts at 1 so that the refusals below must clear it themselves.
  out.valid = 1;
  out.flags = 0xABCD;
  EXPECT_EQ(tmq_gl_GetRouteReviseInfo(&g.engine, &out), -1) << "not ready";
  EXPECT_EQ(out.valid, 0);
  g.S()->ready = 1;
  EXPECT_EQ(tmq_gl_GetRouteReviseInfo(&g.engine, &out), -1) << "no revision query";
  g.S()->revisionQuery = [](TmqEngine*) { return gQueryResult; };
  g.S()->revision = TmqSugRouteRevision{1, 2, 0, 0, 0, 90, 0, 0, 0, 0, 0, 0, 0, 100, 200, 30};
  ASSERT_EQ(tmq_gl_GetRouteReviseInfo(&g.engine, &out), 0);
  EXPECT_EQ(out.valid, 1);
  EXPECT_EQ(out.state, 2);
  EXPECT_EQ(out.heading, 90);
  EXPECT_EQ(out.x, 100);
  EXPECT_EQ(out.height, 30);
  EXPECT_EQ(out.flags, 0xABCDu) << "the flag word is left as it was";
  // A query result other than 0 is handed back as it is, and the position that was valid a call
  // ago is marked invalid.
  gQueryResult = 5;
  EXPECT_EQ(tmq_gl_GetRouteReviseInfo(&g.engine, &out), 5);
  EXPECT_EQ(out.valid, 0);
  EXPECT_EQ(tmq_gl_GetRouteReviseInfo(nullptr, &out), -2);
}

}  // namespace
