// The building blocks' request between the frame and a worker, step by step:
// queued, taken, handed back, adopted into its slot.
#include <gtest/gtest.h>

#include "tile/ogl/scene/block_requests.h"

namespace {

TmqBuildingBlockSlot Slot(int32_t key, int32_t scale) {
  TmqBuildingBlockSlot s;
  s.flags = kTmqBlockWanted;
  s.key = key;
  s.levelScale = scale;
  return s;
}

// A build of two buildings: 16 vertices, a roof and the walls.
int BuildTwo(void*, TmqGlBlockRequest* q, TmqBlockGeometry*) {
  q->payload.vertexCount = 16;
  q->payload.roofCount = 12;
  q->payload.wallACount = q->payload.wallBCount = 24;
  q->buildings = 2;
  return 0;
}
int BuildEmpty(void*, TmqGlBlockRequest*, TmqBlockGeometry*) { return 0; }
int BuildPending(void*, TmqGlBlockRequest*, TmqBlockGeometry*) { return kTmqBlockDataPending; }

int g_uploads = 0;
void Upload(void*, TmqBuildingBlockSlot* image, const TmqBlockGeometry&) {
  ++g_uploads;
  image->vertexBuffer = 7;
}

TEST(BlockRequests, QueuedBuiltAndAdoptedIntoItsSlot) {
  g_uploads = 0;
  TmqGlBlockPipeline p;
  TmqBuildingBlockSlot slots[2] = {Slot(11, 500), Slot(12, 500)};
  slots[1].SetGrowth(0);
  ASSERT_TRUE(tmq_gl_QueueBlockRequest(&p, slots[1], TmqTileView{}));
  EXPECT_EQ(p.State(), kTmqModelRequestQueued);
  EXPECT_EQ(p.Kind(), kTmqModelRequestBlock);
  // One request at a time: the second cell waits for a later frame.
  EXPECT_FALSE(tmq_gl_QueueBlockRequest(&p, slots[0], TmqTileView{}));
  // Not done yet: nothing to adopt.
  EXPECT_EQ(tmq_gl_AdoptBlockRequest(&p, slots, 2, false, &Upload, nullptr, nullptr), -1);
  ASSERT_TRUE(tmq_gl_RunBlockRequest(&p, &BuildTwo, nullptr));
  EXPECT_EQ(p.State(), kTmqModelRequestDone);
  EXPECT_FALSE(tmq_gl_RunBlockRequest(&p, &BuildTwo, nullptr));  // nothing queued
  // A spent budget leaves it waiting.
  EXPECT_EQ(tmq_gl_AdoptBlockRequest(&p, slots, 2, true, &Upload, nullptr, nullptr), -1);
  EXPECT_EQ(p.State(), kTmqModelRequestDone);
  TmqGlBlockRequest built;
  EXPECT_EQ(tmq_gl_AdoptBlockRequest(&p, slots, 2, false, &Upload, nullptr, &built), 1);
  EXPECT_EQ(p.State(), kTmqModelRequestFree);
  EXPECT_EQ(built.buildings, 2);
  EXPECT_EQ(g_uploads, 1);
  EXPECT_EQ(slots[1].vertexCount, 16);
  EXPECT_EQ(slots[1].vertexBuffer, 7u);
  EXPECT_TRUE((slots[1].flags & kTmqBlockGeometry) != 0);
  EXPECT_TRUE((slots[1].flags & kTmqBlockWanted) != 0);
  EXPECT_EQ(slots[0].vertexCount, 0);
}

TEST(BlockRequests, OutcomesOfABuild) {
  struct Case {
    const char* what;
    TmqGlBlockBuildFn build;
    TmqBuildingBlockSlot adoptInto;  // the slot as the frame holds it when the block comes back
    int adopted;
    bool geometry;
    int uploads;
  };
  TmqBuildingBlockSlot rescaled = Slot(12, 500);
  rescaled.levelScale = 1000;
  const Case cases[] = {
      {"an empty cell: geometry present, no buffers", &BuildEmpty, Slot(12, 500), 0, true, 0},
      {"the slot went to another cell meanwhile: dropped", &BuildTwo, Slot(13, 500), -1, false, 0},
      {"the slot's scale changed meanwhile: dropped", &BuildTwo, rescaled, -1, false, 0},
  };
  for (const Case& c : cases) {
    g_uploads = 0;
    TmqGlBlockPipeline p;
    ASSERT_TRUE(tmq_gl_QueueBlockRequest(&p, Slot(12, 500), TmqTileView{})) << c.what;
    ASSERT_TRUE(tmq_gl_RunBlockRequest(&p, c.build, nullptr)) << c.what;
    TmqBuildingBlockSlot slot = c.adoptInto;
    EXPECT_EQ(tmq_gl_AdoptBlockRequest(&p, &slot, 1, false, &Upload, nullptr, nullptr), c.adopted) << c.what;
    EXPECT_EQ((slot.flags & kTmqBlockGeometry) != 0, c.geometry) << c.what;
    EXPECT_EQ(slot.vertexBuffer, 0u) << c.what;
    EXPECT_EQ(g_uploads, c.uploads) << c.what;
    EXPECT_EQ(p.State(), kTmqModelRequestFree) << c.what;  // free for the next block either way
  }
}

TEST(BlockRequests, MissingDataFreesTheRequestToAskAgain) {
  TmqGlBlockPipeline p;
  ASSERT_TRUE(tmq_gl_QueueBlockRequest(&p, Slot(12, 500), TmqTileView{}));
  ASSERT_TRUE(tmq_gl_RunBlockRequest(&p, &BuildPending, nullptr));
  EXPECT_EQ(p.State(), kTmqModelRequestFree);
  EXPECT_TRUE(tmq_gl_QueueBlockRequest(&p, Slot(12, 500), TmqTileView{}));
}

TEST(BlockRequests, CancelDropsAQueuedRequestAndReportsARunningOne) {
  TmqGlBlockPipeline p;
  ASSERT_TRUE(tmq_gl_QueueBlockRequest(&p, Slot(12, 500), TmqTileView{}));
  EXPECT_FALSE(tmq_gl_CancelBlockRequest(&p));
  EXPECT_EQ(p.State(), kTmqModelRequestFree);
  ASSERT_TRUE(tmq_gl_QueueBlockRequest(&p, Slot(12, 500), TmqTileView{}));
  ASSERT_TRUE(tmq_gl_TakeBlockRequestLocked(&p));
  EXPECT_TRUE(tmq_gl_BlockRequestRunningLocked(&p));
  EXPECT_TRUE(tmq_gl_CancelBlockRequest(&p));  // the worker finishes it first
  tmq_gl_FinishBlockRequest(&p, 0);
  EXPECT_EQ(p.State(), kTmqModelRequestDone);
}

}  // namespace
