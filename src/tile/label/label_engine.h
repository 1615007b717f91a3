// The label engine of a map cell pass: its record, the records the passes fill
// (label items, candidate groups, rectangles, references of neighbouring
// cells), the option flags and hooks, the renderer-side inputs the frame hands
// in, the visibility of a label group by scale and the priority of a class.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "dal/data_path.h"
#include "tile/view/view.h"

struct TmqTileRenderer;
struct TmqTileView;
struct TmqLabelCache;
struct TmqLabelSet;

inline constexpr int kLabelMaxGroups = 5000;
inline constexpr int kLabelMaxItems = 3500;
inline constexpr int kLabelMaxRects = 13000;
inline constexpr int kLabelMaxRectsLine = 12999;  // line labels and shields stop one short
inline constexpr int kLabelMaxRefs = 300;
inline constexpr int kLabelItemRefs = 36;
inline constexpr int kLabelNeighbours = 16;
inline constexpr int kLabelCacheBlockSize = 307200;
inline constexpr int kLabelIndexedRecords = 4096;  // record indices of a group record header
inline constexpr size_t kLabelSelectionWorkBytes =
    2 * (kLabelMaxGroups + 1) * sizeof(int32_t) + kLabelMaxGroups * sizeof(int16_t) +
    (kLabelMaxItems + 1) * sizeof(int32_t) + kLabelMaxGroups * kLabelNeighbours * sizeof(uint16_t) +
    kLabelMaxGroups * sizeof(uint16_t) + 8;
inline constexpr int32_t kLabelNoMemory = static_cast<int32_t>(0x80030001u);

// Label kinds (id bits 15-18, result entry bits 12-14).
inline constexpr int kLabelKindPoint = 0;
inline constexpr int kLabelKindLine = 1;
inline constexpr int kLabelKindShield = 2;
inline constexpr int kLabelOwnCell = 8;  // cell code of the cell being labelled

// Label id: bits 0-14 record index, 15-18 kind, 19-31 cell code.
inline constexpr uint32_t tmq_label_MakeId(int cellCode, int kind, int index) {
  return (static_cast<uint32_t>(cellCode) << 19) | ((static_cast<uint32_t>(kind) & 0xF) << 15) |
         (static_cast<uint32_t>(index) & 0x7FFF);
}
inline constexpr int tmq_label_IdIndex(uint32_t id) { return static_cast<int>(id & 0x7FFF); }
inline constexpr int tmq_label_IdKind(uint32_t id) { return static_cast<int>((id >> 15) & 0xF); }
inline constexpr int tmq_label_IdCell(uint32_t id) { return static_cast<int>(id >> 19); }

struct TmqLabelItem {
  uint32_t id;
  uint32_t state;  // 0-3 display kind/position, 4-6 groups, 7 hidden, 12-17 refs, 18-31 first group
  uint16_t priority;
  uint32_t refs[kLabelItemRefs];

  int DisplayKind() const { return static_cast<int>(state & 0xF); }
  void SetDisplayKind(int k) { state = (state & ~0xFu) | (static_cast<uint32_t>(k) & 0xF); }
  int GroupCount() const { return static_cast<int>((state >> 4) & 7); }
  bool Hidden() const { return (state & 0x80u) != 0; }
  void SetHidden(bool h) { state = h ? (state | 0x80u) : (state & ~0x80u); }
  int RefCount() const { return static_cast<int>((state >> 12) & 0x3F); }
  void SetRefCount(int n) { state = (state & ~(0x3Fu << 12)) | ((static_cast<uint32_t>(n) & 0x3F) << 12); }
  int FirstGroup() const { return static_cast<int>(state >> 18); }
  void SetGroups(int count, int first) {
    state = (state & 0x3FF8Fu) | ((static_cast<uint32_t>(count) & 7) << 4) | (static_cast<uint32_t>(first) << 18);
  }
};

struct TmqLabelGroup {
  uint16_t neighbours[kLabelNeighbours];
  uint16_t item;
  uint16_t firstRect;
  uint32_t info;  // 0-4 neighbours, 5-10 rectangles, 11-14 position, 15-30 priority

  int NeighbourCount() const { return static_cast<int>(info & 0x1F); }
  int RectCount() const { return static_cast<int>((info >> 5) & 0x3F); }
  int Position() const { return static_cast<int>((info >> 11) & 0xF); }
  int Priority() const { return static_cast<int>((info >> 15) & 0xFFFF); }
  void Set(int neighbours, int rectCount, int position, int priority) {
    info = (static_cast<uint32_t>(neighbours) & 0x1F) | ((static_cast<uint32_t>(rectCount) & 0x3F) << 5) |
           ((static_cast<uint32_t>(position) & 0xF) << 11) | ((static_cast<uint32_t>(priority) & 0xFFFF) << 15);
  }
  void SetNeighbourCount(int n) { info = (info & ~0x1Fu) | (static_cast<uint32_t>(n) & 0x1F); }
  void SetRectCount(int n) { info = (info & ~(0x3Fu << 5)) | ((static_cast<uint32_t>(n) & 0x3F) << 5); }
};

struct TmqLabelRect {
  int16_t left, top, right, bottom;
};

struct TmqLabelRef {
  uint32_t id;
  uint32_t rectInfo;  // 0-5 rectangles, 6-27 first rectangle
  uint16_t priority;

  int RectCount() const { return static_cast<int>(rectInfo & 0x3F); }
  int FirstRect() const { return static_cast<int>((rectInfo >> 6) & 0x3FFFFF); }
  void SetRects(int first, int count) {
    rectInfo = (rectInfo & 0xF0000000u) | (static_cast<uint32_t>(count) & 0x3F) |
               ((static_cast<uint32_t>(first) & 0x3FFFFF) << 6);
  }
};

// Option flag bits of the engine.
inline constexpr uint32_t kLabelFlagClass49 = 1u << 0;
inline constexpr uint32_t kLabelFlagShields = 1u << 1;
inline constexpr uint32_t kLabelFlagLines = 1u << 2;
inline constexpr uint32_t kLabelFlagPoints = 1u << 3;
inline constexpr uint32_t kLabelFlagKept = 1u << 4;
inline constexpr uint32_t kLabelFlagNewer = 1u << 5;

struct TmqLabelEngine;
struct TmqLabelTables;
using TmqLabelClassIndexFn = int (*)(int32_t classCode);
using TmqLabelPlacementFn = int (*)(int32_t scale, int32_t classCode);
using TmqLabelIconSizeFn = void (*)(const TmqLabelEngine* engine, int32_t scale, int32_t classCode, int* width,
                                    int* height);
using TmqLabelDisplayKindFn = int (*)(int32_t scale, int32_t classCode, const char16_t* text);
using TmqLabelLineCharSizeFn = void (*)(int32_t scale, int32_t classCode, int* size, int* outline);
// Shields: the size of a number's shield, and its drawing centred at (x, y)
// into a window (0 when drawn); both reach the renderer through the engine.
using TmqLabelShieldSizeFn = void (*)(const TmqLabelEngine* engine, int32_t scale, int32_t classCode,
                                      const char16_t* text, int count, int* width, int* height);
using TmqLabelShieldDrawFn = int (*)(const TmqLabelEngine* engine, int32_t classCode, const char16_t* text, int count,
                                     int32_t x, int32_t y, int window);
using TmqLabelClassHookFn = int32_t (*)(int32_t classCode);
using TmqLabelClassFilterFn = int (*)(const TmqLabelEngine* engine, int32_t classCode);

// Where a pass gets its layer-22 blocks. The default source reads them through
// the data engine; tests and tools hand in blocks of their own.
struct TmqLabelCellSource {
  void* context = nullptr;
  // Fills `cell` with the layer-22 block of the cell: 0, 216 (still arriving) or a failure.
  int (*load)(void* context, int32_t cellId, TmqDalCell* cell) = nullptr;
  void (*release)(void* context, TmqDalCell* cell) = nullptr;
  // Id of the neighbour in direction 0..7 (north clockwise), -1 when none.
  int32_t (*neighbour)(void* context, int32_t cellId, int direction) = nullptr;
};
TmqLabelCellSource tmq_tile_DataEngineLabelSource();

// What the engine reads of its renderer, copied in by the frame before a pass.
struct TmqLabelHostSettings {
  const int32_t* priorityList = nullptr;  // class codes, most important first
  uint16_t priorityCount = 0;
  TmqLabelClassHookFn classHook = nullptr;  // label class mapping; none: the class itself
  TmqLabelClassFilterFn classFilter = nullptr;  // none: the renderer's district filter, or every class
  bool pointLabelsHidden = false;
  bool lineLabelSwitch[2] = {true, false};
  bool shieldSwitch[2] = {true, false};
  int iconSizeSwitch = 0;     // 1: 16 px, 2: 20 px, else 24 px
  int pointFontSize = 16;     // pixel size of point-label text
  int pointOutline = 0;
  int lineFontSize = 16;      // pixel size of line-label characters
  int lineOutline = 0;
  const volatile int* abortFlag = nullptr;
  // Label only the records near the view (its map rectangle grown by half its
  // size each way) instead of the whole cell; a cached result then serves the
  // views inside that area.
  bool viewAreaOnly = false;
};

struct TmqLabelEngine {
  TmqTileRenderer* renderer = nullptr;
  TmqLabelGroup* groups = nullptr;
  TmqLabelItem* items = nullptr;
  TmqLabelRect* rects = nullptr;
  uint8_t* scratch = nullptr;
  TmqLabelRef* refs = nullptr;
  uint16_t refCount = 0;
  uint16_t groupCount = 0;
  uint16_t itemCount = 0;
  uint16_t rectCount = 0;
  uint16_t readCursor = 0;
  uint8_t readKind = 0;
  uint8_t ready = 0;
  int32_t cellId = 0;
  const TmqTileView* view = nullptr;
  int32_t option1 = 0;
  uint32_t flags = 0;
  TmqLabelClassIndexFn classIndexHook = nullptr;
  void* hook101 = nullptr;
  void* hook102 = nullptr;
  TmqLabelPlacementFn placementHook = nullptr;
  TmqLabelIconSizeFn iconSizeHook = nullptr;
  TmqLabelDisplayKindFn displayKindHook = nullptr;
  void* hook106 = nullptr;
  TmqLabelLineCharSizeFn lineCharSizeHook = nullptr;
  TmqLabelShieldSizeFn shieldSizeHook = nullptr;
  TmqLabelShieldDrawFn shieldDrawHook = nullptr;
  void* hook110 = nullptr;
  TmqLabelCache* cache = nullptr;
  const uint8_t* current = nullptr;

  TmqLabelSet* labelSet = nullptr;  // marked for a redraw (drop all, pass ran) when the pool is reset
  uint8_t* workBuffer = nullptr;     // the work areas' block: the engine's own or a caller's

  TmqLabelHostSettings host;
  TmqLabelCellSource source;
  // Set while a tilted (perspective) view is labelled as the view turned flat:
  // stored character positions are then not tested for crowding, since the flat
  // view's pitch is not the tilted one's (the drawing tests the projected positions).
  bool tiltedView = false;
  // The label tables of the cell being labelled, while its candidates are built
  // (records of the cell are then read without working the bounds out again).
  const TmqLabelTables* ownTables = nullptr;
  // Screen anchors of the cell's records as the candidate tests project them, by
  // kind and record index, valid while their stamp is `anchorStamp` (one stamp per
  // labelled cell); optional (absent: projected at every test).
  struct AnchorMemo {
    uint32_t stamp;
    int16_t x, y;  // kAnchorSkipped: the record is missing, not a point label or off the screen
  };
  static constexpr int16_t kAnchorSkipped = INT16_MIN;
  std::unique_ptr<AnchorMemo[]> anchorMemo;
  uint32_t anchorStamp = 0;
  // The box around the filed groups of an item, as the group filing tests it,
  // valid while its stamp is `boxStamp` (one stamp per candidate build) and the
  // item's groups are the ones it was made from; optional.
  struct ItemBox {
    uint32_t stamp;
    uint32_t groups;  // first group << 3 | group count
    TmqLabelRect box;
  };
  std::unique_ptr<ItemBox[]> itemBoxes;
  uint32_t boxStamp = 0;
  // Map areas the cached results of the view-area mode cover, by cache key.
  std::unique_ptr<std::map<std::array<uint8_t, 12>, TmqViewMapRect>> areas;
  // Position + 1 of an own-cell item by kind and record index (kinds 0-2, indices
  // below kLabelIndexedRecords; 0 none), filled once the items are sorted, then
  // the slots filled (to be cleared at the next indexing). It answers for the
  // `indexedCount` items it was built from; a hit counts only when the item it
  // names has that id.
  std::unique_ptr<uint16_t[]> itemIndex;
  int32_t indexedCount = -1;  // -1: no index
  // The selection's bookkeeping of open neighbours (kLabelSelectionWorkBytes).
  std::unique_ptr<uint64_t[]> selectionWork;
  std::unique_ptr<uint64_t[]> cacheBlock;  // the cache's own block
  std::unique_ptr<uint64_t[]> workArea;    // groups, rects, items, refs, scratch
};

// Initialises the engine: cache over its own block, flags 0-3 set, default hooks,
// the data-engine cell source, the work area. 0, or kLabelNoMemory.
int tmq_tile_LabelEngineInit(TmqLabelEngine* engine, TmqTileRenderer* renderer);
// Bytes of the work area (groups, rectangles, items, references, selection
// scratch), and the engine's pointers set into a block of that size (8-byte aligned).
size_t tmq_tile_LabelWorkBytes();
void tmq_tile_PointLabelWork(TmqLabelEngine* engine, uint8_t* base);
// Sets the options by code: 1 option1; 2..7 flag bits 0..5 (bit 0 of the value;
// a change of bits 0-3 resets the pool); 8 bits 6-11 and that value in pixels in
// bits 12-21; 9 resets the pool; 100 the class-index hook; 101..110 the hooks in
// their order (the value a function). 0, or -1 when a pool reset fails; other
// codes do nothing.
int tmq_tile_SetLabelOption(TmqLabelEngine* engine, int code, intptr_t value);
int tmq_tile_GetLabelOption(const TmqLabelEngine* engine, int type, int32_t* value);
// Prepares a cell pass: cellId set, counts cleared.
void tmq_tile_BeginLabelPass(TmqLabelEngine* engine, int32_t cellId);

int tmq_tile_CompareLabelId(void* context, const void* a, const void* b);
// The item of a label id among the engine's items (sorted by id), or null.
const TmqLabelItem* tmq_tile_FindLabelItem(const TmqLabelEngine* engine, uint32_t id);
// Indexes the engine's items (sorted by id) for tmq_tile_FindLabelItem.
void tmq_tile_IndexLabelItems(TmqLabelEngine* engine);
int tmq_tile_IsLabelVisibleAtScale(uint32_t mask, int32_t scale);
uint16_t tmq_tile_LabelPriority(const TmqLabelEngine* engine, int32_t classCode, int32_t fallback);
// The mapped class of a label class (the host's class hook, else the class).
int32_t tmq_tile_MapLabelClass(const TmqLabelEngine* engine, int32_t classCode);
// Class filter of a pass: 1 when the class may be labelled.
int tmq_tile_LabelClassAdmitted(const TmqLabelEngine* engine, int32_t classCode);
bool tmq_tile_LabelAbortRequested(const TmqLabelEngine* engine);
