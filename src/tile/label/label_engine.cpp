// The label engine: initialisation and work area, options, the data-engine cell
// source, label ids, visibility by scale band and label priority by class.
#include "tile/label/label_engine.h"

#include <cstring>
#include <new>

#include "dal/base.h"
#include "dal/data_path.h"
#include "tile/label/label_cache.h"
#include "tile/label/label_pool.h"
#include "tile/label/point_candidates.h"
#include "tile/render/coord_utils.h"
#include "tile/render/window_view.h"

namespace {

// Request kind of the data engine that serves layer 22.
constexpr int kLabelLayerKind = 21;

int load_from_data_engine(void*, int32_t cellId, TmqDalCell* cell) {
  TmqFeatureKey key{};
  tmq_dal_make_key7(cellId, kLabelLayerKind, &key);
  return tmq_dal_query(&key, cell, nullptr, 1);
}
void release_to_data_engine(void*, TmqDalCell* cell) {
  if (cell != nullptr && cell->data != nullptr) tmq_dal_free_cell(cell);
}
int32_t neighbour_from_data_engine(void*, int32_t cellId, int direction) {
  return tmq_dal_get_neighbour_cell(cellId, direction);
}

// Upper bounds of the scale bands, bit 0 to bit 30; beyond the last: bit 31.
constexpr int32_t kScaleBands[31] = {
    200,      500,      1194,     2388,      4777,      9554,      19109,     30000,     38218,     50000,   76437,
    100000,   152874,   200000,   305748,    611496,    800000,    1222992,   2445984,   3000000,   4891969, 8000000,
    9783939,  19567879, 39135758, 78271516,  100000000, 156543033, 313086067, 626172135, 1000000000};

// Work area layout: groups, rectangles, items, references, selection scratch.
constexpr size_t kScratchBytes = kLabelMaxItems * 4 * sizeof(uint16_t) + kLabelMaxGroups +
                                 2 * kLabelMaxGroups * 2 * sizeof(int32_t) + 64;
constexpr size_t align8(size_t n) { return (n + 7) & ~size_t{7}; }

}  // namespace

TmqLabelCellSource tmq_tile_DataEngineLabelSource() {
  TmqLabelCellSource s;
  s.load = load_from_data_engine;
  s.release = release_to_data_engine;
  s.neighbour = neighbour_from_data_engine;
  return s;
}

size_t tmq_tile_LabelWorkBytes() {
  return align8(sizeof(TmqLabelGroup) * kLabelMaxGroups) + align8(sizeof(TmqLabelRect) * kLabelMaxRects) +
         align8(sizeof(TmqLabelItem) * kLabelMaxItems) + align8(sizeof(TmqLabelRef) * kLabelMaxRefs) +
         align8(kScratchBytes);
}

void tmq_tile_PointLabelWork(TmqLabelEngine* e, uint8_t* base) {
  const size_t g = align8(sizeof(TmqLabelGroup) * kLabelMaxGroups);
  const size_t r = align8(sizeof(TmqLabelRect) * kLabelMaxRects);
  const size_t i = align8(sizeof(TmqLabelItem) * kLabelMaxItems);
  const size_t f = align8(sizeof(TmqLabelRef) * kLabelMaxRefs);
  e->groups = reinterpret_cast<TmqLabelGroup*>(base);
  e->rects = reinterpret_cast<TmqLabelRect*>(base + g);
  e->items = reinterpret_cast<TmqLabelItem*>(base + g + r);
  e->refs = reinterpret_cast<TmqLabelRef*>(base + g + r + i);
  e->scratch = base + g + r + i + f;
}

int tmq_tile_LabelEngineInit(TmqLabelEngine* e, TmqTileRenderer* renderer) {
  if (e == nullptr) return -1;
  e->cacheBlock.reset(new (std::nothrow) uint64_t[kLabelCacheBlockSize / 8]);
  const size_t total = tmq_tile_LabelWorkBytes();
  e->workArea.reset(new (std::nothrow) uint64_t[total / 8]);
  e->itemIndex.reset(new (std::nothrow) uint16_t[3 * kLabelIndexedRecords + kLabelMaxItems]());
  e->indexedCount = -1;
  e->selectionWork.reset(new (std::nothrow) uint64_t[(kLabelSelectionWorkBytes + 7) / 8]);
  e->anchorMemo.reset(new (std::nothrow) TmqLabelEngine::AnchorMemo[3 * kLabelIndexedRecords]());
  e->anchorStamp = 0;
  e->itemBoxes.reset(new (std::nothrow) TmqLabelEngine::ItemBox[kLabelMaxItems]());
  e->boxStamp = 0;
  if (!e->cacheBlock || !e->workArea || !e->itemIndex || !e->selectionWork) return kLabelNoMemory;
  uint8_t* base = reinterpret_cast<uint8_t*>(e->workArea.get());
  std::memset(base, 0, total);
  tmq_tile_PointLabelWork(e, base);
  e->cache = tmq_tile_LabelCacheInit(reinterpret_cast<uint8_t*>(e->cacheBlock.get()), kLabelCacheBlockSize);
  if (e->cache == nullptr) return kLabelNoMemory;
  e->flags = (e->flags | 0xFu) & ~kLabelFlagKept;
  e->placementHook = tmq_tile_DefaultPlacementFamily;
  e->iconSizeHook = tmq_tile_DefaultIconSize;
  e->shieldSizeHook = tmq_tile_DefaultShieldSize;
  e->hook110 = nullptr;
  e->renderer = renderer;
  if (e->source.load == nullptr) e->source = tmq_tile_DataEngineLabelSource();
  e->ready = 1;
  return 0;
}

int tmq_tile_SetLabelOption(TmqLabelEngine* e, int code, intptr_t value) {
  if (e == nullptr) return -1;
  if (code == 1) {
    e->option1 = static_cast<int32_t>(value);
  } else if (code >= 2 && code <= 7) {
    const uint32_t bit = 1u << (code - 2);
    const uint32_t was = e->flags;
    e->flags = (value & 1) != 0 ? (e->flags | bit) : (e->flags & ~bit);
    // What is shown changed: the cached placements no longer hold.
    if (code <= 5 && e->flags != was) return tmq_tile_ResetLabelPool(e, false);
  } else if (code == 8) {
    const uint32_t v = static_cast<uint32_t>(value) & 0x3F;
    int32_t pixels = tmq_tile_ScaleToPixels(e->renderer, static_cast<int32_t>(v));  // -1 without a renderer
    if (pixels < 0) pixels = 0;
    e->flags = (e->flags & ~(0xFFFFu << 6)) | (v << 6) | ((static_cast<uint32_t>(pixels) & 0x3FF) << 12);
  } else if (code == 9) {
    return tmq_tile_ResetLabelPool(e, false);
  } else if (code == 100) {
    e->classIndexHook = reinterpret_cast<TmqLabelClassIndexFn>(value);
  } else if (code >= 101 && code <= 110) {
    void* fn = reinterpret_cast<void*>(value);
    switch (code) {
      case 101: e->hook101 = fn; break;
      case 102: e->hook102 = fn; break;
      case 103: e->placementHook = reinterpret_cast<TmqLabelPlacementFn>(value); break;
      case 104: e->iconSizeHook = reinterpret_cast<TmqLabelIconSizeFn>(value); break;
      case 105: e->displayKindHook = reinterpret_cast<TmqLabelDisplayKindFn>(value); break;
      case 106: e->hook106 = fn; break;
      case 107: e->lineCharSizeHook = reinterpret_cast<TmqLabelLineCharSizeFn>(value); break;
      case 108: e->shieldSizeHook = reinterpret_cast<TmqLabelShieldSizeFn>(value); break;
      case 109: e->shieldDrawHook = reinterpret_cast<TmqLabelShieldDrawFn>(value); break;
      default: e->hook110 = fn; break;
    }
  }
  return 0;
}

int tmq_tile_GetLabelOption(const TmqLabelEngine* e, int type, int32_t* value) {
  if (e == nullptr || value == nullptr) return -1;
  if (type == 7) {
    *value = (e->flags >> 5) & 1;
    return 0;
  }
  if (type == 8) {
    *value = static_cast<int32_t>((e->flags >> 6) & 0x3F);
    return 0;
  }
  return -1;
}

namespace {

int indexed_slot(uint32_t id) {
  const int kind = tmq_label_IdKind(id), index = tmq_label_IdIndex(id);
  return tmq_label_IdCell(id) == kLabelOwnCell && kind <= 2 && index < kLabelIndexedRecords
             ? kind * kLabelIndexedRecords + index
             : -1;
}

// Empties the index: the table is all zero whenever no index is held.
void clear_index(TmqLabelEngine* e) {
  if (e->indexedCount > 0 && e->itemIndex) {
    uint16_t* table = e->itemIndex.get();
    const uint16_t* filled = table + 3 * kLabelIndexedRecords;
    for (int k = 0; k < e->indexedCount; ++k) table[filled[k]] = 0;
  }
  e->indexedCount = -1;
}

}  // namespace

void tmq_tile_BeginLabelPass(TmqLabelEngine* e, int32_t cellId) {
  e->cellId = cellId;
  clear_index(e);
  e->refCount = e->groupCount = e->itemCount = e->rectCount = 0;
}

int tmq_tile_CompareLabelId(void*, const void* a, const void* b) {
  uint32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return static_cast<int32_t>(x - y);
}

void tmq_tile_IndexLabelItems(TmqLabelEngine* e) {
  if (e == nullptr || !e->itemIndex) return;
  clear_index(e);
  uint16_t* table = e->itemIndex.get();
  uint16_t* filled = table + 3 * kLabelIndexedRecords;
  for (int i = 0; i < e->itemCount; ++i) {
    const int slot = indexed_slot(e->items[i].id);
    if (slot < 0) {
      // An item the table cannot hold: no index, the items are searched.
      e->indexedCount = i;
      clear_index(e);
      return;
    }
    table[slot] = static_cast<uint16_t>(i + 1);
    filled[i] = static_cast<uint16_t>(slot);
  }
  e->indexedCount = e->itemCount;
}

const TmqLabelItem* tmq_tile_FindLabelItem(const TmqLabelEngine* e, uint32_t id) {
  if (e->itemIndex && e->indexedCount >= 0 && e->indexedCount == e->itemCount) {
    // Every item is in the table: a label it does not hold is not there.
    const int slot = indexed_slot(id);
    const int at = slot >= 0 ? e->itemIndex[slot] - 1 : -1;
    return at >= 0 && e->items[at].id == id ? &e->items[at] : nullptr;
  }
  // The binary search of the run-time compare, without the call per step.
  int lo = 0, hi = e->itemCount - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int32_t c = static_cast<int32_t>(id - e->items[mid].id);
    if (c == 0) return &e->items[mid];
    if (c < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  return nullptr;
}

int tmq_tile_IsLabelVisibleAtScale(uint32_t mask, int32_t scale) {
  int bit = 31;
  if (scale >= 0)
    for (int k = 0; k < 31; ++k)
      if (scale <= kScaleBands[k]) {
        bit = k;
        break;
      }
  return (mask >> bit) & 1u;
}

uint16_t tmq_tile_LabelPriority(const TmqLabelEngine* e, int32_t code, int32_t fallback) {
  if (e != nullptr && e->classIndexHook != nullptr) {
    int v = e->classIndexHook(code);
    if (v >= 0) return static_cast<uint16_t>(v > 0xFFFF ? 0xFFFF : v);
  }
  const int32_t* list = e != nullptr ? e->host.priorityList : nullptr;
  const int n = e != nullptr ? e->host.priorityCount : 0;
  if (list == nullptr || n == 0) return static_cast<uint16_t>(fallback < 0 ? 0 : (fallback > 0xFFFF ? 0xFFFF : fallback));
  if (code > 999) {
    int by100 = -1, by10k = -1, by1m = -1;
    for (int i = 0; i < n; ++i) {
      const int32_t v = list[i];
      if (v == code) return static_cast<uint16_t>(i);
      if (v >= 100000 && v == code / 100) by100 = i;
      if (v >= 1000 && v == code / 10000) by10k = i;
      if (v >= 10 && v == code / 1000000) by1m = i;
    }
    if (by100 >= 0) return static_cast<uint16_t>(by100);
    if (by10k >= 0) return static_cast<uint16_t>(by10k);
    if (by1m >= 0) return static_cast<uint16_t>(by1m);
  } else {
    for (int i = 0; i < n; ++i)
      if (list[i] % 100 == code % 100) return static_cast<uint16_t>(i);
  }
  const int64_t p = static_cast<int64_t>(fallback) + n;
  return static_cast<uint16_t>(p > 0xFFFF ? 0xFFFF : (p < 0 ? 0 : p));
}

int32_t tmq_tile_MapLabelClass(const TmqLabelEngine* e, int32_t code) {
  return (e != nullptr && e->host.classHook != nullptr) ? e->host.classHook(code) : code;
}

int tmq_tile_LabelClassAdmitted(const TmqLabelEngine* e, int32_t code) {
  if (e == nullptr) return 1;
  if (e->host.classFilter != nullptr) return e->host.classFilter(e, code);
  if (e->renderer != nullptr) return tmq_tile_IsDistrictShown(e->renderer, code);
  return 1;
}

bool tmq_tile_LabelAbortRequested(const TmqLabelEngine* e) {
  return e != nullptr && e->host.abortFlag != nullptr && *e->host.abortFlag != 0;
}
