// The road-label cells of perspective GL views: the names and route numbers
// of the roads of up to four map cells, laid along the roads in 3-D, in one
// shared text arena. The label step of the frame marks the cells it needs;
// the update on a tile worker packs the cells still built to the front and
// their entries to the start of the arena, then builds every marked cell from
// the road records of its map cell.
#pragma once

#include <cstdint>

struct TmqDalCell;
struct TmqTileFeatureQuery;
struct TmqTileRenderer;

inline constexpr int kGlRoadLabelCellCount = 4;
inline constexpr int32_t kGlRoadLabelArenaBytes = 0x40000;
inline constexpr int kGlRoadNameEntries = 1024;
inline constexpr int kGlRouteNumberEntries = 128;

// Flag word of a cell.
inline constexpr uint32_t kGlLabelCellWanted = 1u << 0;
inline constexpr int kGlLabelCellStateShift = 1;
inline constexpr uint32_t kGlLabelCellStateMask = 7u << kGlLabelCellStateShift;
inline constexpr uint32_t kGlLabelCellBuilt = 1;
inline constexpr int kGlLabelCellNamesShift = 4;
inline constexpr uint32_t kGlLabelCellNamesMask = 0x3FFFu << kGlLabelCellNamesShift;
inline constexpr int kGlLabelCellNumbersShift = 18;
inline constexpr uint32_t kGlLabelCellNumbersMask = 0x3FFFu << kGlLabelCellNumbersShift;

// Answers of the update.
inline constexpr int TMQ_GL_LABELS_BUSY = -202;     // the data engine was busy for a cell
inline constexpr int TMQ_GL_LABELS_PENDING = -203;  // data of a cell is still to come online
inline constexpr int TMQ_GL_LABELS_NO_MEMORY = 3;
inline constexpr int TMQ_GL_LABELS_NO_SET = -2;

struct TmqGlRoadLabelCell {
  double originX, originY;          // web-Mercator metres of the cell centre; label positions are relative to it
  double resolutionX, resolutionY;  // metres per pixel of the view the cell is built for
  int32_t cellId;                   // 0: the slot holds no cell
  int32_t dataCellId;               // the cell whose data the build read (a coarser one may serve cellId)
  int32_t viewScale;
  uint8_t* data;  // the cell's entries in the arena; null when it has none
  int32_t dataSize;
  uint32_t flags;
  // Offsets from data of the name entries (first 1024 places) and of the
  // route-number entries (the next 128).
  uint32_t entries[kGlRoadNameEntries + kGlRouteNumberEntries];

  uint32_t State() const { return (flags & kGlLabelCellStateMask) >> kGlLabelCellStateShift; }
  void SetState(uint32_t s) {
    flags = (flags & ~kGlLabelCellStateMask) | ((s << kGlLabelCellStateShift) & kGlLabelCellStateMask);
  }
  int NameCount() const { return static_cast<int>((flags & kGlLabelCellNamesMask) >> kGlLabelCellNamesShift); }
  int NumberCount() const { return static_cast<int>((flags & kGlLabelCellNumbersMask) >> kGlLabelCellNumbersShift); }
  void SetNameCount(int n) {
    flags = (flags & ~kGlLabelCellNamesMask) |
            ((static_cast<uint32_t>(n) << kGlLabelCellNamesShift) & kGlLabelCellNamesMask);
  }
  void SetNumberCount(int n) {
    flags = (flags & ~kGlLabelCellNumbersMask) |
            ((static_cast<uint32_t>(n) << kGlLabelCellNumbersShift) & kGlLabelCellNumbersMask);
  }
};

// The four cells with their arena, and what the label step of the frame knows
// of the view for the heights of the labels.
struct TmqGlRoadLabelSet {
  TmqGlRoadLabelCell cells[kGlRoadLabelCellCount];
  uint8_t* arena;        // kGlRoadLabelArenaBytes
  int32_t viewScale;     // the GL view's scale
  bool stencilLayering;  // the GL option and the stencil functions of layers drawn level by level
  int32_t startGap;      // pixels: where a label starts on a road too short for a lead-in
};

// The road-label visit: what the builder writes into and where.
struct TmqGlRoadLabelVisit {
  uint8_t* start;      // the cell's data start (the arena's write position)
  int32_t bytesLeft;   // bytes the cell may use
  int32_t* bytesUsed;  // bytes the cell has used
  TmqGlRoadLabelCell* cell;
};
inline constexpr uint32_t kGlRoadLabelHeights = 0x100;  // visit flag: labels get the heights of the road levels

// Packs and builds the cells of the renderer's set for the window: 0, -202,
// -203, 3 when memory ran out, or the data engine's code of a failed query.
int tmq_gl_UpdateRoadLabelCells(TmqTileRenderer* renderer, int windowIndex);
// 0 to take a group whose class (modulo 100) is a shown district, else -1.
int tmq_gl_RoadLabelGroupFilter(TmqTileFeatureQuery* visit, TmqTileRenderer* renderer, TmqDalCell* cursor);
// Only the two packing steps (also run by the update).
void tmq_gl_PackRoadLabelCells(TmqGlRoadLabelSet* set);
// Where the write position stands after packing the arena.
uint8_t* tmq_gl_PackRoadLabelArena(TmqGlRoadLabelSet* set);
// Turns a list of grid cells into the map cells that hold their roads, each
// once and in list order: where a level-2 cell keeps the roads of its whole
// area, its fine cells all give it. Returns the new count (at most `count`).
int32_t tmq_gl_RoadLabelDataCells(int32_t* cells, int32_t count);
