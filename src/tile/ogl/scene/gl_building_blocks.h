// The building blocks of a tilted GL map while the renderer runs background
// workers: the buildings of one map cell at a time are extruded on a worker
// (block_requests.h), uploaded by the frame into the GL buffers of one of
// eight block slots and drawn from there in every frame whose view their cell
// covers; a new block rises from flat to full height over ten frames. Blocks
// out of view keep their buffers, so that panning back needs no rebuild.
#pragma once

#include <cstdint>

#include "tile/ogl/scene/block_requests.h"

struct TmqEngine;
struct TmqGlContext;
struct TmqGlCity;

// Bytes of the block geometry arrays (44 a point, 0x7FFF points at most).
inline constexpr uint32_t kGlBlockGeometryBytes = 0x7FFF * 44;

struct TmqGlBuildingBlocks {
  TmqBuildingBlockSlot slots[kTmqBlockSlotCount];
  int32_t slotBuildings[kTmqBlockSlotCount] = {};  // footprints in each slot's block
  TmqGlBlockPipeline pipeline;
  uint32_t useCounter = 0;
  bool started = false;
  // The last frame: blocks drawn, their buildings, blocks still rising; and
  // since the start: requests queued, blocks adopted.
  int32_t blocksDrawn = 0, buildingsDrawn = 0, growing = 0;
  int32_t requested = 0, adopted = 0;
  int32_t journalled[3] = {-1, -1, -1};
};

// Gives the blocks their geometry arrays and the lock, wake and finish hooks
// of the renderer's workers (handle: the map scene).
void tmq_gl_StartBuildingBlocks(TmqGlBuildingBlocks* blocks, void* handle, void (*lock)(void*),
                                void (*unlock)(void*), void (*wake)(void*), void (*finished)(void*));
// The frame step of window `window`: with a city given, its 3-D square models
// (landmarks) first; then the cells of the view's area layer get slots, a
// finished block is adopted (at most one a frame, none once the frame's budget
// is spent), the slots with geometry are drawn and those without are asked
// of the worker. 0, or the cell listing's failure. Views that are not tilted
// draw nothing.
int tmq_gl_DrawBuildingModels(TmqEngine* engine, TmqGlBuildingBlocks* blocks, TmqGlCity* city, int32_t window);
// The frame's slots for the cells of the view at map scale `scale`: a slot
// whose cell is listed at that scale is wanted (its list entry becomes -1),
// the others not; each cell left takes a free slot, else the least recently
// drawn one out of view (its buffers deleted while the context is given),
// until every slot is wanted.
void tmq_gl_AssignBlockSlots(TmqGlContext* context, TmqGlBuildingBlocks* blocks, int32_t* cells, int32_t count,
                             int32_t scale);
// On a worker that took the request (tmq_gl_TakeBlockRequestLocked, in the
// locked section where it found the scene): builds it and hands it back.
void tmq_gl_RunTakenBuildingBlock(TmqEngine* engine, TmqGlBuildingBlocks* blocks);
// The worker's build of one request: the building areas of the payload's cell
// extruded into the arrays; -202/-203 while the cell's data is not there.
int tmq_gl_BuildBuildingBlock(TmqEngine* engine, TmqGlBlockRequest* request, TmqBlockGeometry* geometry);
// Whether the view's blocks are not all standing yet: a slot of the view
// still waits for its block, or one is rising.
bool tmq_gl_BuildingBlocksPending(const TmqGlBuildingBlocks& blocks);
// Drops a queued or finished request: true while a worker still runs one.
bool tmq_gl_CancelBuildingBlocks(TmqGlBuildingBlocks* blocks);
// Deletes the slots' buffers (while the GL context is there) and clears them.
void tmq_gl_FreeBuildingBlocks(TmqGlContext* context, TmqGlBuildingBlocks* blocks);
// A scripted run hears the blocks drawn whenever that changes ("block_frame").
void tmq_gl_JournalBuildingBlocks(TmqGlBuildingBlocks* blocks);
