// Label options of the label engine and the helpers around its pool of per-cell
// label layouts: the option word and its setter and getter, the defaults, the
// 12-byte pool key of a cell and view, iteration over an entry's three record
// lists, the work buffer of the layout builders, and the background plate of a
// point label. The pool itself (hash with least-recently-used order) is the label
// engine's; it is reached through the seams below.
#pragma once

#include <cstdint>

#include "tile/label/label_engine.h"  // kLabelNoMemory
#include "tile/renderer.h"
#include "tile/view/view.h"

inline constexpr int32_t kLabelWorkBytes = 886600;
inline constexpr int32_t kLabelWorkAreas[5] = {200000, 104000, 546000, 3600, 33000};
inline constexpr int32_t kLabelPoolBytes = 307200;
inline constexpr uint32_t kLabelOptionDefaults = 0xF;  // bits 0-3 set, bit 4 clear

// Pool key: cell, view scale, rotation rounded toward zero to 5 degrees, 3-D mode.
struct TmqLabelPoolKey {
  int32_t cell;
  int32_t scale;
  int16_t rotation;
  int16_t mode3d;
};
static_assert(sizeof(TmqLabelPoolKey) == 12, "pool keys are 12 bytes");

// Pool entry: three lists of label references and their counts.
struct TmqLabelPoolEntry {
  const uint32_t* lists[3];
  uint16_t counts[3];
};

struct TmqLabelOptions {
  int32_t option1 = 0;
  uint32_t options = 0;
  int32_t option100 = 0;
  void* callbacks[10] = {};  // codes 101..110
  uint8_t ready = 0;
  // Iteration over one list of a pool entry.
  const TmqLabelPoolEntry* poolEntry = nullptr;
  uint16_t poolCursor = 0;
  int8_t poolList = -1;
  // Work buffer of the layout builders.
  uint8_t* workBuffer = nullptr;
  uint8_t* workAreas[4] = {};
  int16_t workCounters[4] = {};
  int32_t workOwner = 0;
  bool workOwned = false;
  // Seams: the pool's re-initialisation (0 or an error; no pool -> -1), the tile
  // pass redraw request, and the size value in pixels.
  int (*resetPool)(void* user, int32_t bytes) = nullptr;
  void (*requestRedraw)(void* user) = nullptr;
  int32_t (*scaleToPixels)(void* user, int32_t value) = nullptr;
  void* user = nullptr;
};

struct TmqStyleTables;
struct TmqTextStyle;
// Text style of the label rule of a class at the view's scale step: the rule's
// first text style, or its second for perspective views drawn in software windows;
// text style 0 without a rule.
const TmqTextStyle* tmq_tile_GetLabelTextStyle(const TmqStyleTables* t, const TmqTileView* view, int32_t classCode,
                                               bool softwareWindow);
// Font code of a class's label (of class + 1000000 for road numbers), its pixel size and colour.
int32_t tmq_tile_GetLabelFont(const TmqStyleTables* t, const TmqTileView* view, bool isRoadNumber, int32_t classCode,
                              bool softwareWindow, int32_t* outPixels, uint32_t* outColour);

// 0; -1 without options or when a pool reset fails.
int tmq_tile_SetLabelOption(TmqLabelOptions* o, int32_t code, intptr_t value);
// 7: bit 5; 8: bits 6-11. 0, or -1 for other codes or a null argument.
int tmq_tile_GetLabelOption(const TmqLabelOptions* o, int32_t code, int32_t* out);
int tmq_tile_InitLabelOptions(TmqLabelOptions* o);
void tmq_tile_MakeLabelPoolKey(int32_t cell, const TmqTileView* view, TmqLabelPoolKey* key);
// Selects list 0..2 of an entry for iteration; -1 without an entry.
int tmq_tile_OpenLabelPoolList(TmqLabelOptions* o, const TmqLabelPoolEntry* entry, int32_t list);
// The next reference of the selected list; -1 at the end, for a bad list or without an entry.
int tmq_tile_NextLabelPoolRecord(TmqLabelOptions* o, const uint32_t** out);
// 0, or kLabelNoMemory when no work buffer can be had.
int tmq_tile_PrepareLabelWork(TmqLabelOptions* o, int32_t cell, uint8_t* buffer, int32_t bufferSize);
void tmq_tile_ReleaseLabelWork(TmqLabelOptions* o, const uint8_t* callerBuffer);
