// The layer-pass driver of the GL map windows.
#include "tile/ogl/layers/layer_passes.h"

#include "core/core_block.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_scene_parts.h"

namespace {

// Takes one kind of layer records through a frame: wanted marks are cleared, the cells in view are
// listed and refreshed, finished worker requests are adopted under the lock, and the bands are
// drawn. The area, road and top entry points all go through tmq_gl_DrawLayerPass and share the
// state in TmqGlLayerPasses. A pass of kind 128 stops after adoption, because array C is drawn
// inside the other passes. The road entry point therefore runs that kind first, so that the road
// bands find array C up to date.
constexpr int kArrayA = 0, kArrayB = 1, kArrayC = 2, kArrayD = 3;
constexpr int kCellRoads = 1, kCellRoadsNewer = 8, kCellAreas = 0, kCellAreasNewer = 7;
constexpr int kCellLayerC = 24, kCellTop = 26;
constexpr int kRoadsNewerReady = 23, kAreasNewerReady = 21;
constexpr int32_t kAreaDepthOffset = 49;
constexpr int32_t kStencilScaleLimit = 4777;
constexpr int32_t kLowestBand = -100, kHighestBand = 100, kBandStep = 10, kTopBand = 101;
constexpr uint32_t kScaleModeBit30 = 1u << 30;

uint32_t ScaleMode(uint32_t word) { return word >> 29; }
// Twenty bits are kept, so the result lies in 0..1048575 and the cast cannot turn it negative; a
// word of 1000 << 9 gives 1000.
int32_t MapScale(uint32_t word) { return static_cast<int32_t>((word >> 9) & 0xFFFFFu); }

int ArrayOf(int32_t kind) {
  switch (kind) {
    case kGlPassRoads:
      return kArrayA;
    case kGlPassAreas:
      return kArrayB;
    case kGlPassLayerC:
      return kArrayC;
    case kGlPassTop:
      return kArrayD;
    default:
      return -1;
  }
}

// The record a request was built for. A record of the cell at the same scale
// but another resolution is another mesh: adopted there, the build would be
// lost for the record that asked for it, which would ask again for good.
bool SameKey(const TmqGlLayer* r, const TmqGlLayerRequest& q) {
  // The resolutions are compared exactly, so even a difference in the last bit makes another mesh.
  return r->key == q.key && r->scale == q.scale && r->resolutionX == q.resolution;
}

// Adopts the worker's finished requests of the pass, under the renderer's lock.
void AdoptRequests(const TmqGlSceneParts& scene, TmqGlLayerPasses& p, int32_t kind, const TmqGlLayerArray& array) {
  const TmqGlLayerServices& sv = p.services;
  const TmqGlSceneServices& budget = scene.services;
  if (sv.lock != nullptr) sv.lock(p.lockHandle);
  for (TmqGlLayerRequest& r : p.requests) {
    // Requests of other kinds stay in their slots for their own pass. A finished road request, for
    // example, has 3 | 32 << 4 = 515 in these bits.
    if ((r.state & kGlRequestStateMask) != kGlRequestDone ||
        static_cast<int32_t>((r.state >> kGlRequestKindShift) & kGlRequestKindMask) != kind)
      continue;
    // Out of time: this request and the later ones stay finished in their slots for a later pass.
    // It is a break and not a return because the lock must still be released below.
    if (budget.frameTimeElapsed != nullptr && budget.frameTimeElapsed(budget.scene, 0) != 0) break;
    for (int32_t i = 0; array.records != nullptr && i < array.count; ++i) {
      TmqGlLayer* found = array.At(i);
      if (!SameKey(found, r)) continue;
      // Outside group 128 a ready record ends the search and the request is discarded. In that
      // group a ready mesh and the record meant to renew it can share a key, so the search goes on
      // for one that is not ready.
      if ((found->state & kGlLayerReady) != 0) {
        if (found->Group() != static_cast<uint32_t>(kGlPassLayerC)) break;
        continue;
      }
      bool adopt = true;
      if (kind == kGlPassLayerC) {
        // An absolute stamp sets the clock offset unless the clock is held; otherwise the stamp is
        // shifted by the offset. The unsigned addition also works for negative offsets: 100 with
        // an offset of -5 gives 95.
        if (r.absolute != 0 && p.clockHold == 0) {
          if (sv.setClockOffset != nullptr) sv.setClockOffset(sv.scene, r.stamp);
        } else {
          r.stamp += static_cast<uint32_t>(p.clockOffset);
        }
        // Only a record of the same mesh (its resolution too) is the one the
        // request renews: a record of the cell at another view's resolution,
        // such as the flat view's before a tilt, is left as it is.
        TmqGlLayer* other = nullptr;
        for (int32_t j = 0; j < array.count && other == nullptr; ++j) {
          TmqGlLayer* o = array.At(j);
          if (o != found && (o->state & kGlLayerReady) != 0 && SameKey(o, r)) other = o;
        }
        // The ready record wins a tie. With a request stamped 95, a record stamped 95 is kept and
        // restamped with the current time while the waiting one is cleared; a record stamped 90
        // loses its buffers and the new mesh is adopted.
        if (other != nullptr && other->timeStamp >= r.stamp) {
          other->timeStamp = p.now;
          if (sv.clearRecord != nullptr) sv.clearRecord(sv.scene, found);
          adopt = false;
        } else if (other != nullptr && sv.deleteBuffers != nullptr) {
          sv.deleteBuffers(sv.scene, other);
        }
      }
      if (adopt) {
        // A request without a prepared record still makes its record ready, with only the time
        // stamp set. The ready bit is set after the copy, so the copied contents cannot undo it.
        if (r.hasPrepared != 0 && r.prepared != nullptr) {
          if (sv.copyRecord != nullptr) sv.copyRecord(sv.scene, found, r.prepared);
          if (sv.uploadRecord != nullptr) sv.uploadRecord(sv.scene, found);
        } else {
          found->timeStamp = p.now;
        }
        found->state |= kGlLayerReady;
      }
      break;
    }
    // Reached after adoption, after a discard and when no record matched, so a finished request
    // does not hold its slot for good. The block is freed only once the copy is done.
    if (r.block != nullptr && sv.freeBlock != nullptr) sv.freeBlock(sv.scene, r.block, r.blockSize);
    r = TmqGlLayerRequest{};
  }
  if (sv.unlock != nullptr) sv.unlock(p.lockHandle);
}

}  // namespace

int tmq_gl_DrawLayerPass(TmqEngine* engine, int32_t kind, int32_t window) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  TmqGlSceneParts* scene = tmq_gl_SceneOf(engine);
  if (c == nullptr || engine->rendererRecord == nullptr || scene == nullptr || scene->passes == nullptr)
    return TMQ_GL_MISSING;
  TmqGlLayerPasses& p = *scene->passes;
  const TmqGlLayerServices& sv = p.services;
  const int own = ArrayOf(kind);
  // Arrays A and B must exist for every kind, even the top pass; the pass's own array is checked
  // further down. Unknown kinds leave here too, before -1 could be used as an index.
  if (own < 0 || p.arrays[kArrayA].records == nullptr || p.arrays[kArrayB].records == nullptr ||
      p.lockHandle == nullptr)
    return TMQ_GL_MISSING;
  const uint32_t mode = ScaleMode(p.scaleWord);
  const bool far = MapScale(p.scaleWord) >= p.farScaleThreshold;
  if (kind != kGlPassTop && mode == 1 && far) return 0;
  // The top pass runs only in a nonzero mode at far scale. In mode 1 at far scale it runs alone,
  // since the line above skips the other kinds.
  if (kind == kGlPassTop && !(mode != 0 && far)) return 0;

  int32_t cellType = -1, depthOffset = 0;
  switch (kind) {
    case kGlPassRoads:
      cellType =
          sv.roadDataReady != nullptr && sv.roadDataReady(sv.scene) == kRoadsNewerReady ? kCellRoadsNewer : kCellRoads;
      break;
    case kGlPassAreas:
      cellType =
          sv.areaDataReady != nullptr && sv.areaDataReady(sv.scene) == kAreasNewerReady ? kCellAreasNewer : kCellAreas;
      // Either bit moves the areas to offset -49 in their own pass.
      if ((p.displayWord & 0xCu) != 0) depthOffset = kAreaDepthOffset;
      break;
    case kGlPassLayerC:
      cellType = p.layerC != 0 ? kCellLayerC : -1;
      break;
    default:
      cellType = kCellTop;
      break;
  }
  int32_t cells = 0;
  if (cellType >= 0 && sv.listCells != nullptr) {
    const int listed = sv.listCells(sv.scene, cellType, window, p.cells, kGlCellListCapacity, &cells);
    // A listing error returns before any wanted mark or request is touched.
    if (listed != 0) return listed;
    // A count outside the list's capacity is treated as no cells, which keeps the refresh loop
    // inside p.cells.
    if (cells < 0 || cells > kGlCellListCapacity) cells = 0;
  }
  const TmqGlLayerArray& array = p.arrays[own];
  if (array.records == nullptr) return TMQ_GL_MISSING;
  // Array C takes part only while its switch is on.
  const TmqGlLayerArray none{};
  // With the switch off, finished requests of kind 128 meet an empty array: they match nothing,
  // and their blocks and slots are released.
  const TmqGlLayerArray& adopting = (kind == kGlPassLayerC && p.layerC == 0) ? none : array;
  // This must come before the refresh, or it would wipe marks set there.
  for (int32_t i = 0; i < array.count; ++i) array.At(i)->state &= ~kGlLayerWanted;
  for (int32_t i = 0; i < cells; ++i)
    if (sv.refreshRecords != nullptr) sv.refreshRecords(sv.scene, &array, p.cells[i], kind);
  AdoptRequests(*scene, p, kind, adopting);

  if (kind == kGlPassLayerC) return 0;
  const bool topFar = (p.scaleWord & kScaleModeBit30) != 0 && far;
  // Here the top pass has only refreshed and adopted array D; the road pass draws it, band by
  // band, under the same topFar condition.
  if (kind == kGlPassTop && topFar) return 0;

  auto band = [&](const TmqGlLayerArray& a, int32_t pass, int32_t b, int32_t offset) {
    if (a.records != nullptr && sv.drawBand != nullptr) sv.drawBand(sv.scene, &a, pass, b, offset);
  };
  auto route = [&](int32_t pass, int32_t b) {
    if (p.viewScale <= kStencilScaleLimit && sv.drawRouteBand != nullptr) sv.drawRouteBand(sv.scene, pass, b);
  };
  const TmqGlLayerArray& arrayC = p.arrays[kArrayC];
  const TmqGlLayerArray& arrayD = p.arrays[kArrayD];
  const bool withD = kind == kGlPassRoads && arrayD.records != nullptr && topFar;
  // Array C and the route are woven into the bands only when all of this holds; otherwise they are
  // drawn once after the loop.
  const bool stencilBands = p.viewScale <= kStencilScaleLimit && p.stencil != 0 && gl::HasStencilFunc(c) &&
                            gl::HasStencilOp(c) && gl::HasStencilMask(c) && p.perspective != 0;
  // Twenty-one bands, from -100 to 100. Within a band, array C and the route come after passes 1
  // and 2 of the pass's own array and before its passes 3 and 0.
  for (int32_t b = kLowestBand; b <= kHighestBand; b += kBandStep) {
    band(array, 1, b, -depthOffset);
    band(array, 2, b, -depthOffset);
    if (withD) band(arrayD, 1, b, 0), band(arrayD, 2, b, 0);
    if (stencilBands) {
      band(arrayC, 1, b, 0);
      band(arrayC, 2, b, 0);
      route(1, b);
      route(2, b);
      band(array, 3, b, 0);
      band(array, 0, b, 0);
      if (withD) band(arrayD, 0, b, 0);
    }
  }
  // Only bit 2 alone qualifies: a masked value of 4 draws the areas again here, at the opposite
  // offset, while 8 or 12 does not.
  if (kind == kGlPassRoads && (p.displayWord & 0xCu) == 4) {
    band(p.arrays[kArrayB], 1, 0, kAreaDepthOffset);
    band(p.arrays[kArrayB], 2, 0, kAreaDepthOffset);
  }
  // Band 101 lies just past the last band of the loop.
  if (!stencilBands) {
    band(arrayC, 1, kTopBand, 0);
    band(arrayC, 2, kTopBand, 0);
    route(1, kTopBand);
    route(2, kTopBand);
  }
  return 0;
}

int tmq_gl_DrawAreaLayerPass(TmqEngine* engine, int32_t window) {
  return tmq_gl_DrawLayerPass(engine, kGlPassAreas, window);
}

int tmq_gl_DrawRoadLayerPass(TmqEngine* engine, int32_t window) {
  // An error of the first pass skips the roads and is reported as 0; only the road pass's own code
  // reaches the caller.
  if (tmq_gl_DrawLayerPass(engine, kGlPassLayerC, window) != 0) return 0;
  return tmq_gl_DrawLayerPass(engine, kGlPassRoads, window);
}

int tmq_gl_DrawTopLayerPass(TmqEngine* engine, int32_t window) {
  return tmq_gl_DrawLayerPass(engine, kGlPassTop, window);
}

int tmq_gl_ReleaseBuildings(TmqEngine* engine) {
  TmqGlSceneParts* scene = tmq_gl_SceneOf(engine);
  if (scene != nullptr && scene->passes != nullptr && scene->passes->services.freeBuildingBuffers != nullptr)
    scene->passes->services.freeBuildingBuffers(scene->passes->services.scene);
  return 0;
}
