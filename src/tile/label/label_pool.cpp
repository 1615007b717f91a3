// Label options and the label pool: defaults, finding, building, walking and
// resetting pool entries, and the work buffer of the layout builders.
#include "tile/label/label_pool.h"

#include <cstring>

#include "tile/label/label_cache.h"
#include "tile/label/label_passes.h"
#include "tile/label/label_set.h"
#include "tile/label/point_candidates.h"

namespace {

// True when the next entry, even one of the smallest size class, can only be
// stored by evicting one: the free area cannot cut a node of that class and the
// node the class would reuse next (its tail) holds an entry.
bool pool_full(const TmqLabelCache* c) {
  if (c->classCount <= 0) return true;
  const TmqLabelCacheClass& smallest = c->classes[c->classCount - 1];
  return c->freeBytes < smallest.nodeSize && smallest.tail != nullptr && smallest.tail->bucket >= 0;
}

}  // namespace

int tmq_tile_InitLabelOptions(TmqLabelEngine* e, TmqTileRenderer* renderer) {
  if (e == nullptr) return -1;
  e->ready = 0;
  if (!e->cacheBlock) return kLabelNoMemory;
  e->cache = tmq_tile_LabelCacheInit(reinterpret_cast<uint8_t*>(e->cacheBlock.get()), kLabelCacheBlockSize);
  if (e->cache == nullptr) return -1;
  e->flags = (e->flags & ~0x1Fu) | 0xFu;
  e->placementHook = tmq_tile_DefaultPlacementFamily;
  e->iconSizeHook = tmq_tile_DefaultIconSize;
  e->shieldSizeHook = tmq_tile_DefaultShieldSize;
  e->hook110 = nullptr;
  e->renderer = renderer;
  e->ready = 1;
  return 0;
}

int tmq_tile_ResetLabelPool(TmqLabelEngine* e, bool onlyWhenFull) {
  if (e == nullptr || !e->cacheBlock) return -1;
  if (onlyWhenFull && e->cache != nullptr && !pool_full(e->cache)) return 0;
  if (e->labelSet != nullptr) e->labelSet->passFlags |= kLabelDropAll | kLabelPassRan;
  e->current = nullptr;  // the entry being walked is gone
  if (e->areas) e->areas->clear();
  e->cache = tmq_tile_LabelCacheInit(reinterpret_cast<uint8_t*>(e->cacheBlock.get()), kLabelCacheBlockSize);
  return e->cache != nullptr ? 0 : -1;
}

const TmqLabelResult* tmq_tile_FindLabelPoolEntry(TmqLabelEngine* e, const TmqTileView* view, int32_t cell) {
  return tmq_tile_TouchLabelCell(e, view, cell);
}

int tmq_tile_LoadLabelPoolEntry(TmqLabelEngine* e, const TmqTileView* view, int32_t cell, uint8_t* buffer,
                                int32_t bufferSize) {
  if (e == nullptr) return -1;
  if (tmq_tile_FindLabelPoolEntry(e, view, cell) != nullptr) return 0;
  if (const int rc = tmq_tile_PrepareLabelWork(e, cell, buffer, bufferSize); rc != 0) return rc;
  return tmq_tile_CacheCellLabels(e, view, cell);
}

int tmq_tile_OpenLabelPoolList(TmqLabelEngine* e, int32_t cell, const TmqTileView* view, int list) {
  if (e == nullptr) return -1;
  return tmq_tile_OpenLabelRefs(e, cell, view, list);
}

int tmq_tile_NextLabelPoolRecord(TmqLabelEngine* e, const uint8_t** reference) {
  if (e == nullptr || reference == nullptr || e->current == nullptr || e->readKind > 2) return -1;
  TmqLabelResult head;
  std::memcpy(&head, e->current, sizeof head);
  const uint32_t offsets[3] = {head.pointOffset, head.lineOffset, head.shieldOffset};
  const uint16_t counts[3] = {head.pointCount, head.lineCount, head.shieldCount};
  if (e->readCursor >= counts[e->readKind]) return -1;
  *reference = e->current + offsets[e->readKind] + 4 * static_cast<size_t>(e->readCursor);
  ++e->readCursor;
  return 0;
}

int tmq_tile_PrepareLabelWork(TmqLabelEngine* e, int32_t cell, uint8_t* buffer, int32_t bufferSize) {
  if (e == nullptr) return -1;
  e->cellId = cell;
  if (e->workBuffer == nullptr) {
    const size_t need = tmq_tile_LabelWorkBytes();
    if (buffer != nullptr && bufferSize >= 0 && static_cast<size_t>(bufferSize) >= need &&
        (reinterpret_cast<uintptr_t>(buffer) & 7u) == 0) {
      e->workBuffer = buffer;
    } else {
      if (!e->workArea) e->workArea.reset(new (std::nothrow) uint64_t[need / 8]());
      if (!e->workArea) return kLabelNoMemory;
      e->workBuffer = reinterpret_cast<uint8_t*>(e->workArea.get());
    }
    tmq_tile_PointLabelWork(e, e->workBuffer);
  }
  e->refCount = e->groupCount = e->itemCount = e->rectCount = 0;
  return 0;
}

void tmq_tile_ReleaseLabelWork(TmqLabelEngine* e, const uint8_t* callerBuffer) {
  if (e == nullptr || e->workBuffer == nullptr) return;
  (void)callerBuffer;  // a caller's buffer is the caller's to free; the own block stays
  e->workBuffer = nullptr;
  // The passes keep working in the engine's own block.
  if (e->workArea) tmq_tile_PointLabelWork(e, reinterpret_cast<uint8_t*>(e->workArea.get()));
  else e->groups = nullptr, e->rects = nullptr, e->items = nullptr, e->refs = nullptr, e->scratch = nullptr;
}
