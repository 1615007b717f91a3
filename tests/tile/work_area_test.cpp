// The shared drawing work area: one block for nested holders, freed by the last
// release, its areas laid out back to back, and retries after exhausted memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tile/raster/work_area.h"
#include "tile/renderer.h"

namespace {

struct Heap {
  int failures = 0;  // allocations still to refuse
  int calls = 0;
  int frees = 0;
};

void* Allocate(void* host, size_t bytes) {
  auto* h = static_cast<Heap*>(host);
  ++h->calls;
  if (h->failures > 0) {
    --h->failures;
    return nullptr;
  }
  return std::malloc(bytes);
}

void Release(void* host, void* p) {
  ++static_cast<Heap*>(host)->frees;
  std::free(p);
}

struct Fixture {
  std::unique_ptr<TmqTileRenderer> r = std::make_unique<TmqTileRenderer>();
  Heap heap;
  Fixture() {
    r->hooks.host = &heap;
    r->hooks.allocate = Allocate;
    r->hooks.release = Release;
    r->windows[0].workArea = &r->workArea;
    r->windows[1].workArea = &r->workArea;
  }
};

TEST(WorkArea, NestedHoldersShareOneBlock) {
  Fixture f;
  const TmqDrawWorkArea& a = f.r->workArea;
  ASSERT_EQ(tmq_tile_AcquireWorkArea(f.r.get(), 0), 1);
  ASSERT_EQ(tmq_tile_AcquireWorkArea(f.r.get(), 1), 1);
  EXPECT_EQ(f.heap.calls, 1);
  EXPECT_EQ(a.refCount, 2);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(a.cellList2) - a.block, 800);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(a.screenPoints) - a.block, 1600);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(a.clipPoints) - a.block, 49648);
  EXPECT_EQ(a.clipTail - reinterpret_cast<uint8_t*>(a.clipPoints), 4004);
  EXPECT_EQ(a.clipCursor, a.clipTail);
  EXPECT_EQ(a.clipBytes, 48416);
  a.cellList[0] = 1;  // the whole block is writable (ASan checks the far end)
  reinterpret_cast<uint8_t*>(a.clipPoints)[a.clipBytes - 1] = 1;
  tmq_tile_ReleaseWorkArea(f.r.get(), 1);
  EXPECT_NE(a.block, nullptr);
  tmq_tile_ReleaseWorkArea(f.r.get(), 0);
  EXPECT_EQ(a.block, nullptr);
  EXPECT_EQ(a.cellList, nullptr);
  EXPECT_EQ(f.heap.frees, 1);
  // A release with nothing held counts below 0 and frees nothing.
  tmq_tile_ReleaseWorkArea(f.r.get(), 0);
  EXPECT_EQ(a.refCount, -1);
  EXPECT_EQ(f.heap.frees, 1);
}

TEST(WorkArea, ExhaustedMemoryRetriesAndRestoresTheCount) {
  Fixture f;
  f.heap.failures = 4;  // the fourth retry succeeds
  EXPECT_EQ(tmq_tile_AcquireWorkArea(f.r.get(), 0), 1);
  EXPECT_EQ(f.heap.calls, 5);
  tmq_tile_ReleaseWorkArea(f.r.get(), 0);

  f.heap = {};
  f.heap.failures = 5;
  EXPECT_EQ(tmq_tile_AcquireWorkArea(f.r.get(), 0), -1);
  EXPECT_EQ(f.heap.calls, 5);
  EXPECT_EQ(f.r->workArea.refCount, 0);
  EXPECT_EQ(tmq_tile_AcquireWorkArea(f.r.get(), 0), 1);  // tries again
  tmq_tile_ReleaseWorkArea(f.r.get(), 0);
  // A window without a work area.
  EXPECT_EQ(tmq_tile_AcquireWorkArea(f.r.get(), 5), -1);
}

}  // namespace
