// The planned route of GL vector frames at street scales: a wide textured
// ribbon that lies in the scene like a road, following the height levels of
// bridges and ramps and drawn level by level between the road layers. The
// ribbon is cut into route cell blocks, one per map cell the route crosses in
// the view, each holding the pieces of the route links inside its cell in
// buffer objects of its own, built once per cell and scale. The link under the
// vehicle is cut out of its block and drawn from a one-frame mesh split at the
// vehicle, so that the driven part takes the passed style.
#pragma once

#include <cstdint>

#include "tile/ogl/scene/line_params.h"
#include "tile/route/route.h"

struct TmqEngine;
struct TmqGlContext;

inline constexpr int kGlRouteCellBlockCount = 8;
inline constexpr int kGlRoutePiecesPerBlock = 512;
// Answers of the block acquisition.
inline constexpr int32_t kGlRouteBlockPresent = -205;
inline constexpr int32_t kGlRouteBlockNone = -1;
// The level of a draw that takes every level at once.
inline constexpr int32_t kGlRouteAllLevels = 101;
// The finest view scales are drawn from the blocks; coarser ones through the route buffers.
inline constexpr int32_t kGlRouteBlockScaleLimit = 4777;
inline constexpr int32_t kGlRouteBlockCellLimit = 200;

// Piece-word bits of a block.
inline constexpr uint32_t kGlRoutePieceCountMask = 0xFFFFu;
inline constexpr uint32_t kGlRouteBlockUploaded = 1u << 24;
inline constexpr uint32_t kGlRouteBlockWanted = 1u << 25;

// One route link inside a block: its indices (from the start of the block's
// index list), the split part that belongs to its lower level, its two levels
// and the texture phase at its start.
struct TmqGlRoutePiece {
  int32_t link;
  uint16_t firstIndex;
  uint16_t indexCount;
  int16_t split;  // > 0: the first split indices lie at the lower level; < 0: the last -split
  int8_t upperLevel, lowerLevel;
  float phase;
};
static_assert(sizeof(TmqGlRoutePiece) == 16);

struct TmqGlRouteCellBlock {
  double originX, originY;  // web-Mercator metres of the cell centre
  uint32_t key;             // cell id, 0 free
  int32_t scale;            // view scale it was built at
  uint32_t drawnStamp;
  int8_t lowestLevel, highestLevel;
  uint32_t vertexBuffer;
  int32_t vertexCount;  // 20-byte vertices
  uint32_t indexBuffer;
  int32_t indexTotal;  // 32-bit indices
  TmqGlRoutePiece pieces[kGlRoutePiecesPerBlock];
  uint32_t pieceWord;  // piece count and the uploaded and wanted bits
  uint8_t wrap;        // non-zero: the texture repeats along the ribbon
  int16_t modelPieces;  // pieces laid along their links' road models
  uint32_t capacity, used;
  uint8_t* data;  // the build space, valid while the block is built
  int32_t PieceCount() const { return static_cast<int32_t>(pieceWord & kGlRoutePieceCountMask); }
  bool Wanted() const { return (pieceWord & kGlRouteBlockWanted) != 0; }
};

// The route laid on the road surfaces of the building squares (the 3-D
// tiles of pass kind 10): one block per square the building pass drew,
// built once per square and scale from the road-surface polylines of the
// route links on it, drawn lifted over the surface behind a stencil mark.
inline constexpr int kGlRouteSquareBlockCount = 8;
inline constexpr int kGlRouteSquarePieces = 128;

struct TmqGlRouteSquarePiece {
  int32_t link;
  uint16_t firstIndex;
  uint16_t indexCount;
  float phase;
};
static_assert(sizeof(TmqGlRouteSquarePiece) == 12);

struct TmqGlRouteSquareBlock {
  double originX, originY;  // web-Mercator metres of the square's origin
  int32_t rect[4];          // the square's map rectangle: x0, y0, x1, y1
  uint32_t key;             // square id, 0 free
  int32_t scale;            // view scale at assignment
  uint32_t drawnStamp;
  uint32_t vertexBuffer;
  int32_t vertexCount;  // 20-byte vertices
  uint32_t indexBuffer;
  int32_t indexTotal;  // 32-bit indices
  TmqGlRouteSquarePiece pieces[kGlRouteSquarePieces];
  uint32_t pieceWord;  // piece count and the uploaded and wanted bits, as a cell block's
  uint8_t wrap;
  uint32_t capacity, used;
  uint8_t* data;
  int32_t PieceCount() const { return static_cast<int32_t>(pieceWord & kGlRoutePieceCountMask); }
  bool Wanted() const { return (pieceWord & kGlRouteBlockWanted) != 0; }
};

// Flag-word bits of the vehicle link piece.
inline constexpr uint32_t kGlVehiclePassedMask = 0xFFFFu;  // index count of the passed part
inline constexpr int kGlVehicleWrapShift = 16;
inline constexpr uint32_t kGlVehicleReady = 1u << 24;
inline constexpr uint32_t kGlVehicleOnSquares = 1u << 25;
inline constexpr int kGlVehicleTransitionShift = 26;

// The vehicle's route link cut at the vehicle: the part ahead first in the
// index buffer (16-bit indices), the passed part after it.
struct TmqGlVehicleLinkPiece {
  int32_t link;
  int32_t position;
  int16_t segment, linkInSegment;
  uint32_t vertexBuffer;
  uint32_t indexBuffer;
  uint16_t vertexCount;
  int16_t aheadCount;
  int16_t split;  // > 0: the first split passed indices lie at the lower level; < 0: the last -split ahead
  int8_t upperLevel, lowerLevel;
  uint32_t flags;
  bool Ready() const { return (flags & kGlVehicleReady) != 0; }
  uint16_t PassedCount() const { return static_cast<uint16_t>(flags & kGlVehiclePassedMask); }
};

// The blocks of the scene's route: the eight cell and the eight square
// blocks, the vehicle link piece, and the route they were built for (a
// different route releases them).
// What the square blocks did in the last frame: blocks built and their
// pieces, blocks drawn.
struct TmqGlRouteSquareCounts {
  int32_t built, pieces, drawn;
};

struct TmqGlRouteBlocks {
  TmqGlRouteCellBlock cells[kGlRouteCellBlockCount];
  TmqGlRouteSquareBlock squares[kGlRouteSquareBlockCount];
  TmqGlVehicleLinkPiece vehicle;
  uint64_t routeStamp;
  TmqGlRouteSquareCounts squareCounts;
};

// What the builders and drawers work on: the engine, the route drawn and the
// route's style (10006 single layer, else 10001).
struct TmqGlRouteBlockJob {
  TmqEngine* engine = nullptr;
  TmqRouteDisplay* display = nullptr;
  TmqGlRouteBlocks* blocks = nullptr;
  bool singleLayer = false;
};

// A height level rounded away from zero to a multiple of ten.
int8_t tmq_gl_RoundRouteLevel(int8_t level);
// The transition of a link from its start level to its end level (kGlFlat, kGlRising, kGlFalling).
int tmq_gl_RouteTransition(int8_t startLevel, int8_t endLevel);

// Finds or sets up the block of a cell at the view scale: 0 for a new block,
// kGlRouteBlockPresent when it exists (marked wanted), kGlRouteBlockNone when
// every block is wanted.
int32_t tmq_gl_TakeCellBufferSlot(TmqGlContext* context, TmqGlRouteBlocks* blocks, int32_t cell, int32_t scale);
// Deletes the buffers of every cell and square block and the vehicle link piece and clears them: 0, -2 without blocks.
int32_t tmq_gl_FreeCellBufferSlots(TmqGlContext* context, TmqGlRouteBlocks* blocks);
// Releases the blocks when the route is not the one they were built for.
void tmq_gl_CheckRouteBlocksRoute(TmqGlContext* context, TmqGlRouteBlocks* blocks, const TmqRouteDisplay* display);

// The blocks of the newly visible cells: 0; -2 when the GL objects or the
// route's drawing rule are missing; the cell listing's error.
int32_t tmq_gl_BuildRouteCellBlocks(const TmqGlRouteBlockJob& job);
// The blocks' pieces at one level (-100..100, or kGlRouteAllLevels) in pass 1 or 2: 0, -2 without GL objects.
int32_t tmq_gl_DrawRouteCellBlocks(const TmqGlRouteBlockJob& job, int32_t pass, int32_t level);

// Clears the vehicle link piece (deleting buffers it still holds) and, with
// a passed-route mode, locates the vehicle's link on the route into it.
int32_t tmq_gl_StartVehicleLinkPiece(const TmqGlRouteBlockJob& job);
// The one-frame mesh of the vehicle's link, split at the vehicle: 0, -2 without GL objects.
int32_t tmq_gl_BuildVehicleLinkPiece(const TmqGlRouteBlockJob& job);
// Draws the piece's parts that belong to the pass and level, deleting its
// buffers after the last draw of the frame: 0.
int32_t tmq_gl_DrawVehicleLinkPiece(const TmqGlRouteBlockJob& job, int32_t pass, int32_t level);
