// Acquiring and releasing the shared drawing work area.
#include "tile/raster/work_area.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tile/renderer.h"

namespace {

// Callers see a bad window index as null; a valid index leads to the work area stored inside that
// window.
TmqDrawWorkArea* AreaOf(TmqTileRenderer* r, int window) {
  if (window < 0 || window >= kMapWindowCount) return nullptr;
  return r->windows[window].workArea;
}

// The hooks are tested one by one here and in Free, so the host must set or leave out both, or a
// block would go back to the wrong heap.
void* Allocate(TmqTileRenderer* r, size_t bytes) {
  return r->hooks.allocate != nullptr ? r->hooks.allocate(r->hooks.host, bytes) : std::malloc(bytes);
}

void Free(TmqTileRenderer* r, void* p) {
  if (r->hooks.release != nullptr) {
    r->hooks.release(r->hooks.host, p);
  } else {
    std::free(p);
  }
}

}  // namespace

int tmq_tile_AcquireWorkArea(TmqTileRenderer* renderer, int windowIndex) {
  TmqDrawWorkArea* a = AreaOf(renderer, windowIndex);
  if (a == nullptr) return -1;
  // The holder is counted before the block exists, so running out of memory has to take the count
  // back below.
  ++a->refCount;
  if (a->block != nullptr) return 1;
  a->clipBytes = kWorkClipBytes;
  // 49648 fixed bytes plus 48416 clip bytes, 98064 in all.
  const size_t bytes = static_cast<size_t>(kWorkFixedBytes) + static_cast<size_t>(a->clipBytes);
  void* block = Allocate(renderer, bytes);
  // The waits give the data engine's heap a chance to evict and free memory.
  for (int retry = 1; block == nullptr && retry <= 4; ++retry) {
    // Waits of 10, 20, 30 and 40 ms, at most about 100 ms on the calling thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * retry));
    block = Allocate(renderer, bytes);
  }
  if (block == nullptr) {
    --a->refCount;
    return -1;
  }
  a->block = static_cast<uint8_t*>(block);
  a->cellList = reinterpret_cast<int32_t*>(a->block);
  // Byte offsets in the block: cellList 0, cellList2 800, screenPoints 1600, clipPoints 49648,
  // clipTail 53652.
  a->cellList2 = a->cellList + kWorkCellCount;
  a->screenPoints = a->cellList2 + kWorkCellCount;
  a->clipPoints = a->screenPoints + 2 * kWorkScreenPoints;
  a->clipTail = reinterpret_cast<uint8_t*>(a->clipPoints) + kWorkSpanOffset;
  a->clipCursor = a->clipTail;
  return 1;
}

void tmq_tile_ReleaseWorkArea(TmqTileRenderer* renderer, int windowIndex) {
  TmqDrawWorkArea* a = AreaOf(renderer, windowIndex);
  if (a == nullptr) return;
  --a->refCount;
  if (a->refCount > 0 || a->block == nullptr) return;
  Free(renderer, a->block);
  a->block = nullptr;
  a->cellList = a->cellList2 = a->screenPoints = a->clipPoints = nullptr;
}
