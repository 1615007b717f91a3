// The request record of the building blocks between the drawing thread and
// the renderer's background worker: the frame queues a slot that has no
// geometry yet, a worker takes it, extrudes its cell into the one set of
// block geometry arrays and hands it back done, and a later frame adopts it
// into its slot. The state is read and written only under the lock; the
// worker alone writes the payload and the arrays while the request runs, the
// drawing thread reads them only once it is done.
#pragma once

#include <cstdint>

#include "tile/ogl/geometry/block_extrusion.h"
#include "tile/view/view.h"

// State (bits 0-3) and kind (bits 4-13) of a model request.
inline constexpr uint32_t kTmqModelRequestFree = 0;
inline constexpr uint32_t kTmqModelRequestQueued = 1;
inline constexpr uint32_t kTmqModelRequestRunning = 2;
inline constexpr uint32_t kTmqModelRequestDone = 3;
inline constexpr uint32_t kTmqModelRequestStateMask = 0xF;
inline constexpr int kTmqModelRequestKindShift = 4;
inline constexpr uint32_t kTmqModelRequestKindMask = 0x3FFu << kTmqModelRequestKindShift;
inline constexpr uint32_t kTmqModelRequestBlock = 8;
// A build whose map data is not there yet: the request is free again and
// the block asked for in a later frame.
inline constexpr int kTmqBlockDataPending = -202;
inline constexpr int kTmqBlockDataOffline = -203;

struct TmqGlBlockRequest {
  uint32_t state = 0;
  TmqBuildingBlockSlot payload;
  TmqTileView view;  // the view to build for, copied when queued
  int32_t buildings = 0;  // footprints the build extruded
  int32_t error = 0;      // its first failure (-3, -4), for the drawing thread to record
};

struct TmqGlBlockPipeline {
  TmqGlBlockRequest request;  // the one request that carries block geometry
  TmqBlockGeometry geometry;
  void* handle = nullptr;
  void (*lock)(void* handle) = nullptr;
  void (*unlock)(void* handle) = nullptr;
  // Tells a worker there is work; and that a request came back from it
  // (called after the hand-back, when the pipeline may be gone: the handle
  // must outlive the workers).
  void (*wake)(void* handle) = nullptr;
  void (*finished)(void* handle) = nullptr;

  uint32_t State() const { return request.state & kTmqModelRequestStateMask; }
  uint32_t Kind() const { return (request.state & kTmqModelRequestKindMask) >> kTmqModelRequestKindShift; }
};

// The worker's build of a taken request into the arrays: 0, a failure, or
// -202/-203 with the cell's data not there yet.
using TmqGlBlockBuildFn = int (*)(void* user, TmqGlBlockRequest* request, TmqBlockGeometry* geometry);
// The drawing thread's upload of an adopted block into GL buffers (their
// names into the slot image).
using TmqGlBlockUploadFn = void (*)(void* user, TmqBuildingBlockSlot* image, const TmqBlockGeometry& geometry);

// Queues a block of the slot for the view (its copy is built from): true
// when the request was free and now holds it.
bool tmq_gl_QueueBlockRequest(TmqGlBlockPipeline* pipeline, const TmqBuildingBlockSlot& slot, const TmqTileView& view);
// On a worker: takes the queued block request, builds it without the lock
// and hands it back (done, or free again when its data is missing). Whether
// it ran one.
bool tmq_gl_RunBlockRequest(TmqGlBlockPipeline* pipeline, TmqGlBlockBuildFn build, void* user);
// The steps of the run for a worker that takes the request in a locked
// section of its own: the take (the caller holds the lock; whether there was
// a queued request, now running) and the hand-back of its build's result.
bool tmq_gl_TakeBlockRequestLocked(TmqGlBlockPipeline* pipeline);
void tmq_gl_FinishBlockRequest(TmqGlBlockPipeline* pipeline, int result);
// On the drawing thread: a done request goes into the slot whose cell and
// scale it was built for (uploaded first when it has vertices); a block
// whose slot was given to another cell meanwhile is dropped. The request is
// free again either way; while the frame's budget is spent it waits. The
// slot index adopted, or -1; *built gets the request's footprint count and
// first failure.
int tmq_gl_AdoptBlockRequest(TmqGlBlockPipeline* pipeline, TmqBuildingBlockSlot* slots, int32_t count,
                             bool budgetSpent, TmqGlBlockUploadFn upload, void* user, TmqGlBlockRequest* built);
// Drops a queued or done request; true when a worker is still running one.
bool tmq_gl_CancelBlockRequest(TmqGlBlockPipeline* pipeline);
// Whether a worker runs the request (the caller holds the lock).
bool tmq_gl_BlockRequestRunningLocked(const TmqGlBlockPipeline* pipeline);
