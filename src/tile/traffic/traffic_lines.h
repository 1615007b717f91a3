// Traffic line drawing: the traffic pass over a software map window, the drawing
// of the line blocks of a cell with their class records (current and older block
// layouts, grouped older blocks) and the projection, clean-up and stroke of one line.
#pragma once

#include <atomic>
#include <cstdint>

#include "tile/renderer.h"
#include "tile/traffic/traffic_blocks.h"
#include "tile/traffic/traffic_settings.h"
#include "tile/view/view.h"
#include "util/geo_types.h"

struct TmqFeatureKey;
struct TmqDalCell;

// Status of a walk ended by the renderer's cancel request.
inline constexpr int kTileWalkCancelled = -100;
// Point buffer of the lines being collected (held apart from the window's screen points).
inline constexpr int32_t kTrafficCollectPoints = 4004;
inline constexpr int32_t kTrafficMaxRuns = 512;
// Data kind of the traffic cells of a view.
inline constexpr int kTrafficCellKind = 24;
inline constexpr int kTrafficLineSubKind = 28;
inline constexpr int kTrafficClassSubKind = 29;

// Record handed to the line hook before and after a line.
struct TmqTrafficLineRecord {
  const TmqMapPoint* points;  // the line's screen points
  int32_t count;
  int32_t word;
  uint32_t classWord;
};
inline constexpr uint32_t kTrafficHookBefore = 4;
inline constexpr uint32_t kTrafficHookAfter = 0x80000004u;

// A block as the data engine handed it.
struct TmqTrafficBlockRef {
  const uint8_t* data;
  int32_t size;
};

// What the traffic drawing reads besides the renderer and settings. The function
// pointers are seams to the data engine: null selects the engine's own call.
struct TmqTrafficContext {
  TmqTileRenderer* renderer = nullptr;
  TmqTrafficSettings* settings = nullptr;
  const std::atomic<uint8_t>* cancel = nullptr;  // the renderer's cancel request (may be null)
  // Decodes a 16-bit cell point to map units (null: the engine's cell rectangle and level decode).
  void (*decodePoint16)(uint32_t cellId, uint16_t u, uint16_t v, int32_t* x, int32_t* y) = nullptr;
  // Lists the cells of a view for a data kind (the pass infrastructure's cell listing); 0 or an error.
  int (*listViewCells)(void* user, const TmqTileView* view, int kind, int32_t* cells, int32_t capacity,
                       int32_t* count) = nullptr;
  void* listUser = nullptr;
  // Queries a block by key into a cell descriptor (null: tmq_dal_query), and gives it back (null: tmq_dal_free_cell).
  int (*query)(const TmqFeatureKey* key, TmqDalCell* cell) = nullptr;
  int (*release)(TmqDalCell* cell) = nullptr;

  bool Cancelled() const { return cancel != nullptr && cancel->load(std::memory_order_relaxed) != 0; }
};

// Projects, cleans and draws one line into the view's window. 0, -1 for fewer
// than 2 points or a line that collapses to one point, -4 without a work area.
int tmq_tile_DrawTrafficLine(TmqTileRenderer* renderer, const TmqTileView* view, const TmqLineStyle* pen,
                             const TmqMapPoint* mapPoints, int32_t count, TmqTrafficLineHook hook,
                             TmqTrafficLineRecord* record);
// Draws the lines of the blocks with the class records. 0, -8 bad window, -4 no
// work area or point buffer, kTileWalkCancelled when the cancel request stopped it.
int tmq_tile_DrawTrafficBlocks(const TmqTrafficContext* ctx, TmqTileView* view, const TmqTrafficBlockRef* blocks,
                               int32_t blockCount, const TmqTrafficClass* classes, int32_t classCount, int window);
int tmq_tile_DrawTrafficBlocksV1(const TmqTrafficContext* ctx, TmqTileView* view, TmqMapPoint* pointBuffer,
                                 const TmqTrafficBlockRef* blocks, int32_t blockCount, const TmqTrafficClass* classes,
                                 int32_t classCount, int window);
// The grouped lines of one older block; -1 when it has no groups.
int tmq_tile_DrawTrafficGroups(const TmqTrafficContext* ctx, TmqTileView* view, const TmqTrafficLineBlock& block,
                               const TmqTrafficClass* classes, int32_t classCount, TmqMapPoint* pointBuffer,
                               int32_t capacity, int window);
// The GL layer builder that takes traffic lines: the rule of a line (non-zero
// refuses the line), then its points as stored in the line block (pointer to the
// first point, -1, 0, the point format: 1 for 16-bit points) and their count.
struct TmqTrafficGlBuilder {
  int16_t window = 0;
  int (*takeRule)(void* user, const TmqDrawRule* rule, int32_t width) = nullptr;
  int (*takePoints)(void* user, const uint8_t* points, int32_t minusOne, int32_t zero, int32_t format,
                    int32_t count) = nullptr;
  void* user = nullptr;
};
// Feeds the traffic lines of the cells (cellCount 0: list them for the view of the
// builder's window) at the tile zoom to the builder. stampOut receives the
// smallest class-block stamp (-1 when none). 216 when a block is being fetched,
// else -203 when one cannot be fetched, else the last data result.
int tmq_tile_FeedTrafficGl(const TmqTrafficContext* ctx, const TmqTileView* view, int32_t* cells, int32_t cellCount,
                           int32_t zoom, TmqTrafficGlBuilder* builder, int32_t* stampOut);

// The traffic of the view's cells: 0, -1 without a view or cell listing, the
// listing's error, 216 while a block is being fetched, kTileWalkCancelled.
int tmq_tile_DrawTrafficPass(const TmqTrafficContext* ctx, TmqTileView* view, int window);
