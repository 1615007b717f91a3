// Buffer objects of the models: plain buffers on a real context, the managed
// table under its budget with reuse of long-unused pairs and refill for the
// model a slot now holds, and the model object buffer.
#include <gtest/gtest.h>

#include <vector>

#include "fake_gl.h"
#include "gl_rig.h"
#include "tile/ogl/core/gl_buffers.h"

namespace {

struct Model {
  std::vector<uint8_t> vertices;
  std::vector<uint16_t> indices;
  TmqGlModelBuffersView view{};
  Model(int32_t id, int32_t vertexCount, int32_t indexCount, bool normals = false)
      : vertices(static_cast<size_t>(vertexCount) * (normals ? 32 : 20), 1),
        indices(static_cast<size_t>(indexCount), 0) {
    view = TmqGlModelBuffersView{id, normals, indexCount, vertexCount, indices.data(), vertices.data()};
  }
};

int32_t VertexBytesOf(const Model& m) { return static_cast<int32_t>(m.vertices.size()); }

TEST(GlBuffers, CapacityBelowTheLengthIsRefusedAndALargerOneFilledInPart) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  std::vector<uint8_t> data(120, 7);
  EXPECT_EQ(tmq_gl_GetVBOId(rig.C(), data.data(), 120, 100, 0), -3);
  EXPECT_EQ(tmq_gl_GetVBOId(rig.C(), data.data(), 100, 120, 2), -3);  // usage neither dynamic nor static
  const int id = tmq_gl_GetVBOId(rig.C(), data.data(), 100, 120, 1);
  ASSERT_GT(id, 0);
  EXPECT_EQ(tmq_gl_UpdateVBOData(rig.C(), id, 100, data.data(), 20), 0);
  EXPECT_EQ(tmq_gl_UpdateVBOData(rig.C(), id, -1, data.data(), 20), -3);
  EXPECT_EQ(tmq_gl_UpdateVBOData(rig.C(), id, 0, nullptr, 20), -2);
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
  uint32_t name = static_cast<uint32_t>(id);
  EXPECT_EQ(tmq_gl_DeleteVBO(rig.C(), &name), 0);
  EXPECT_EQ(name, 0u);
  EXPECT_EQ(tmq_gl_DeleteVBO(rig.C(), &name), 0);  // nothing left to delete
  EXPECT_EQ(tmq_gl_DeleteIBO(rig.C(), nullptr), -2);
}

TEST(GlBuffers, BudgetBoundsTheModelsThatGetBuffers) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  TmqGlContext* c = rig.C();
  // One eighth of the default budget of 0x200000 bytes is 262,144.
  Model exact(1, (262144 - 2 * 1072) / 20, 1072);
  ASSERT_EQ(VertexBytesOf(exact), 262144 - 2 * 1072);
  const int index = tmq_gl_GetModelVBO(c, 1, kGlModelKindMesh, &exact.view);
  ASSERT_GE(index, 0);
  EXPECT_NE(rig.S()->buffers.entries[index].flags & kGlBufferUsed, 0u);
  Model over(2, (262144 - 2 * 1072) / 20, 1073);
  EXPECT_EQ(tmq_gl_GetModelVBO(c, 2, kGlModelKindMesh, &over.view), -7);
  EXPECT_EQ(tmq_gl_GetModelVBO(c, 1, 3, &exact.view), -1);                    // not a mesh
  EXPECT_EQ(tmq_gl_GetModelVBO(c, 1, kGlModelKindMesh, &exact.view), index);  // found again
  EXPECT_EQ(tmq_gl_DeleteAllVBOs(c), 0);
  EXPECT_EQ(rig.S()->buffers.count, 0);
  EXPECT_EQ(rig.S()->buffers.vertexTotal, 0u);
}

TEST(GlBuffers, LongUnusedPairsAreReusedInKeyOrder) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  TmqGlContext* c = rig.C();
  TmqGlBufferTable& t = rig.S()->buffers;
  for (int k = 0; k < kGlManagedBuffers; ++k) {
    Model m(10 * (k + 1), 4, 6);
    ASSERT_GE(tmq_gl_GetModelVBO(c, 10 * (k + 1), kGlModelKindMesh, &m.view), 0);
  }
  ASSERT_EQ(t.count, kGlManagedBuffers);
  Model fresh(15, 4, 6);
  EXPECT_EQ(tmq_gl_GetModelVBO(c, 15, kGlModelKindMesh, &fresh.view), -1);  // none unused for 1000 frames
  // Every pair but the one of key 500 in use each frame: after 1000 frames it may be reused.
  const int unused = tmq_gl_FindVBOEntry(c, 500, kGlModelKindMesh);
  for (int f = 0; f <= 1000; ++f) {  // the frame it was made in, then 1000 without it
    for (int k = 0; k < t.count; ++k)
      if (k != unused) t.entries[k].flags |= kGlBufferUsed;
    tmq_gl_AgeVBOEntries(c);
  }
  const int at = tmq_gl_GetModelVBO(c, 15, kGlModelKindMesh, &fresh.view);
  ASSERT_GE(at, 0);
  EXPECT_EQ(t.entries[at].key, 15);
  EXPECT_EQ(at, 1);  // between keys 10 and 20
  for (int k = 1; k < t.count; ++k) ASSERT_LT(t.entries[k - 1].key, t.entries[k].key);
  EXPECT_EQ(tmq_gl_FindVBOEntry(c, 500, kGlModelKindMesh), -1);
  EXPECT_EQ(gl::GetError(c), gl_enum::kNoError);
}

// A key names a model object slot, which another model takes when the
// sorted model objects shift: the slot's buffers then take the new model's
// data, or, too small for it, leave it to be drawn without them.
TEST(GlBuffers, ASlotTakenByAnotherModelRefillsItsBuffersOrGivesNone) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  TmqGlContext* c = rig.C();
  TmqGlBufferTable& t = rig.S()->buffers;
  Model first(7, 8, 12);
  const int index = tmq_gl_GetModelVBO(c, 3, kGlModelKindMesh, &first.view);
  ASSERT_GE(index, 0);
  const TmqGlBufferEntry made = t.entries[index];
  EXPECT_EQ(made.modelId, 7);
  const struct {
    const char* what;
    int32_t id, groupKey, vertices, indices;
    int answer;  // the entry index, or -7
    int32_t heldId;
  } cases[] = {
      {"a smaller model", 9, -1, 6, 9, index, 9},
      {"the same id of another group", 9, 40, 8, 12, index, 9},
      {"a larger model", 11, -1, 9, 12, -7, 9},
      {"the held model again", 9, 40, 8, 12, index, 9},
  };
  for (const auto& k : cases) {
    Model m(k.id, k.vertices, k.indices);
    m.view.groupKey = k.groupKey;
    EXPECT_EQ(tmq_gl_GetModelVBO(c, 3, kGlModelKindMesh, &m.view), k.answer) << k.what;
    const TmqGlBufferEntry& e = t.entries[index];
    EXPECT_EQ(e.modelId, k.heldId) << k.what;
    if (k.answer < 0) continue;
    EXPECT_EQ(e.groupKey, k.groupKey) << k.what;
    EXPECT_EQ(e.vertexBytes, static_cast<uint32_t>(VertexBytesOf(m))) << k.what;
    EXPECT_EQ(e.indexBytes, static_cast<uint32_t>(2 * k.indices)) << k.what;
    EXPECT_EQ(e.vertexBuffer, made.vertexBuffer) << k.what << ": the same buffers, written again";
    EXPECT_EQ(e.vertexCapacity, made.vertexCapacity) << k.what;
  }
  EXPECT_EQ(t.count, 1);
  EXPECT_EQ(gl::GetError(c), gl_enum::kNoError);
}

TEST(GlBuffers, ReuseOfTheFirstEntryForASmallerKeyIsRefused) {
  fake_gl::FakeGl g(6);
  TmqGlBufferTable& t = g.S()->buffers;
  t.count = 2;
  t.entries[0] = TmqGlBufferEntry{1000u << kGlBufferAgeShift, 1, 80, 80, 2, 12, 12, 50, 0, 0};
  t.entries[1] = TmqGlBufferEntry{0, 3, 80, 80, 4, 12, 12, 60, 0, 0};
  Model m(40, 4, 6);
  EXPECT_EQ(tmq_gl_ReuseVBOEntry(g.c, 80, 12, 40, kGlModelKindMesh, &m.view), -3);
  EXPECT_STREQ(g.S()->error.function, "tmq_gl_GetInsertVBOIdx");
  EXPECT_EQ(tmq_gl_GetInsertVBOIdx(g.c, 0, 1, 55), 1);
  EXPECT_EQ(tmq_gl_GetInsertVBOIdx(g.c, 0, 1, 60), 1);
  EXPECT_EQ(tmq_gl_GetInsertVBOIdx(g.c, 0, 9, 70), 2);
}

TEST(GlBuffers, AgeStopsAtItsLargestValue) {
  fake_gl::FakeGl g(6);
  TmqGlBufferTable& t = g.S()->buffers;
  t.count = 1;
  t.entries[0].flags = 4094u << kGlBufferAgeShift;
  for (int f = 0; f < 5; ++f) tmq_gl_AgeVBOEntries(g.c);
  EXPECT_EQ((t.entries[0].flags & kGlBufferAgeMask) >> kGlBufferAgeShift, 4095u);
}

TEST(GlModelObjects, SortedGroupedFirstAndFoundAgain) {
  fake_gl::FakeGl g(6);
  tmq_gl_AddModel(g.c, 0, 1, 30, true);
  tmq_gl_AddModel(g.c, 7, 2, 20, false);
  tmq_gl_AddModel(g.c, 5, 3, 90, false);
  tmq_gl_AddModel(g.c, 7, 4, 10, false);
  tmq_gl_AddModel(g.c, 0, 5, 5, true);
  const TmqGlModelObjects& m = g.S()->models;
  const int32_t ids[5] = {90, 10, 20, 5, 30};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(m.entries[i].modelId, ids[i]) << i;
  EXPECT_EQ(m.entries[3].groupKey, -1);
  EXPECT_EQ(tmq_gl_FindModel(g.c, 7, 20, false), 2);
  EXPECT_EQ(tmq_gl_FindModel(g.c, 0, 30, true), 4);
  EXPECT_EQ(tmq_gl_FindModel(g.c, 5, 20, false), -1);
  // The order list follows the entries as they move: the first placed is the ungrouped 30.
  EXPECT_EQ(m.entries[m.order[0]].modelId, 30);
  EXPECT_EQ(m.entries[m.order[4]].modelId, 5);
  EXPECT_EQ(tmq_gl_ClearAndReplaceModel(g.c, 9, 0, 0, 1, true), -3);
  tmq_gl_ClearModels(g.c);
  EXPECT_EQ(m.count, 0);
}

TEST(GlModelObjects, AFullBufferReplacesTheNewestUnusedEntry) {
  fake_gl::FakeGl g(6);
  const TmqGlModelObjects& m = g.S()->models;
  for (int i = 0; i < kGlModelObjects; ++i) tmq_gl_AddModel(g.c, 1, 0, 1000 + i, false);
  // All in use this frame: the oldest placed (model 1000) makes room.
  tmq_gl_AddModel(g.c, 1, 0, 5000, false);
  EXPECT_EQ(m.count, kGlModelObjects);
  EXPECT_EQ(tmq_gl_FindModel(g.c, 1, 1000, false), -1);
  EXPECT_GE(tmq_gl_FindModel(g.c, 1, 5000, false), 0);
  // With two entries unused, the more recently placed of them goes.
  tmq_gl_ClearModelUse(g.c);
  for (int i = 0; i < m.count; ++i) const_cast<TmqGlModelObject&>(m.entries[i]).used = 1;
  const_cast<TmqGlModelObject&>(m.entries[tmq_gl_FindModel(g.c, 1, 1003, false)]).used = 0;
  const_cast<TmqGlModelObject&>(m.entries[tmq_gl_FindModel(g.c, 1, 1200, false)]).used = 0;
  tmq_gl_AddModel(g.c, 1, 0, 6000, false);
  EXPECT_EQ(tmq_gl_FindModel(g.c, 1, 1200, false), -1);
  EXPECT_GE(tmq_gl_FindModel(g.c, 1, 1003, false), 0);
  EXPECT_EQ(m.entries[m.order[m.count - 1]].modelId, 6000);
  for (int i = 1; i < m.count; ++i) ASSERT_LT(m.entries[i - 1].modelId, m.entries[i].modelId);
}

}  // namespace
