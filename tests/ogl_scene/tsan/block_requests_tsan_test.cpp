// The building blocks' request under ThreadSanitizer: a worker thread takes
// queued blocks and writes the geometry arrays while the drawing thread
// queues, adopts and reads them, each waiting on the other's signal (the
// pipeline's wake and finish hooks), as the renderer's worker and frames do.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "tile/ogl/scene/block_requests.h"

namespace {

struct Rig {
  std::mutex lock;  // the pipeline's lock
  std::mutex signalLock;
  std::condition_variable signal;
  int wakes = 0, finishes = 0;
  bool stop = false;
  TmqGlBlockPipeline pipeline;

  Rig() {
    tmq_gl_SizeBlockGeometry(&pipeline.geometry, 44 * 64);
    pipeline.handle = this;
    pipeline.lock = [](void* h) { static_cast<Rig*>(h)->lock.lock(); };
    pipeline.unlock = [](void* h) { static_cast<Rig*>(h)->lock.unlock(); };
    pipeline.wake = [](void* h) { static_cast<Rig*>(h)->Signal(&Rig::wakes); };
    pipeline.finished = [](void* h) { static_cast<Rig*>(h)->Signal(&Rig::finishes); };
  }
  void Signal(int Rig::*counter) {
    {
      std::lock_guard<std::mutex> g(signalLock);
      ++(this->*counter);
    }
    signal.notify_all();
  }
  // Waits until the counter passes `seen`: its new value.
  int WaitPast(int Rig::*counter, int seen) {
    std::unique_lock<std::mutex> g(signalLock);
    signal.wait(g, [&] { return this->*counter > seen || stop; });
    return this->*counter;
  }
};

// The worker's build: every vertex of the block tells its cell.
int Build(void*, TmqGlBlockRequest* q, TmqBlockGeometry* g) {
  const int32_t key = q->payload.key;
  const int32_t n = 2 * (key % 8 + 1);
  for (int32_t i = 0; i < n; ++i) g->vertices[static_cast<size_t>(i)] = {float(key), float(i), 0};
  q->payload.vertexCount = static_cast<uint16_t>(n);
  q->buildings = key % 8 + 1;
  // Every fifth cell's data is not there the first time.
  return key % 5 == 0 && q->view.scale == 0 ? kTmqBlockDataPending : 0;
}

struct Check {
  int bad = 0;
};
void Upload(void* user, TmqBuildingBlockSlot* image, const TmqBlockGeometry& g) {
  auto* c = static_cast<Check*>(user);
  for (int32_t i = 0; i < image->vertexCount; ++i)
    if (g.vertices[static_cast<size_t>(i)].x != float(image->key) || g.vertices[static_cast<size_t>(i)].y != float(i))
      ++c->bad;
  image->vertexBuffer = 1;
}

TEST(BlockRequestsTsan, AWorkerBuildsWhatTheFrameQueuesAndAdopts) {
  Rig rig;
  std::thread worker([&rig] {
    int seen = 0;
    for (;;) {
      seen = rig.WaitPast(&Rig::wakes, seen);
      {
        std::lock_guard<std::mutex> g(rig.signalLock);
        if (rig.stop) return;
      }
      while (tmq_gl_RunBlockRequest(&rig.pipeline, &Build, nullptr)) {
      }
    }
  });
  Check check;
  int adopted = 0, finishes = 0;
  constexpr int kCells = 200;
  for (int key = 1; key <= kCells; ++key) {
    TmqBuildingBlockSlot slot;
    slot.flags = kTmqBlockWanted;
    slot.key = key;
    slot.levelScale = 500;
    TmqTileView view;
    for (int attempt = 0; (slot.flags & kTmqBlockGeometry) == 0; ++attempt) {
      view.scale = attempt;  // the second attempt of a cell finds its data
      // The request is free: the last block was adopted, or its build found no data.
      EXPECT_TRUE(tmq_gl_QueueBlockRequest(&rig.pipeline, slot, view)) << key;
      // The frame reads its slots while the worker builds.
      EXPECT_EQ(slot.vertexCount, 0) << key;
      finishes = rig.WaitPast(&Rig::finishes, finishes);
      if (tmq_gl_AdoptBlockRequest(&rig.pipeline, &slot, 1, false, &Upload, &check, nullptr) == 0) ++adopted;
    }
    EXPECT_EQ(slot.vertexCount, 2 * (key % 8 + 1)) << key;
  }
  {
    std::lock_guard<std::mutex> g(rig.signalLock);
    rig.stop = true;
  }
  rig.signal.notify_all();
  worker.join();
  EXPECT_EQ(adopted, kCells);
  EXPECT_EQ(check.bad, 0);
  EXPECT_FALSE(tmq_gl_CancelBlockRequest(&rig.pipeline));
}

}  // namespace
