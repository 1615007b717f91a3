// Frame context creation and release, the parameter switch, the error record, the
// release by dirty mask and the main-window tile pass.
#include "tile/render/frame_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "tile/draw/draw.h"
#include "tile/render/renderer_setup.h"
#include "tile/render/window_view.h"
#include "tile/render/windows.h"
#include "tile/style/style_lookup.h"
#include "tile/view/view.h"

namespace {

constexpr uint32_t kTileViewBits = 3u << 16;  // the view's mercator sub-mode

constexpr char kSourceFile[] = "tile/render/frame_context.cpp";
constexpr char kMessage[] = "undefine __FUNCTION__";
// The least budget selector 4 of SetParam accepts (32 MiB); the next constant is the most Init
// will set (128 MiB).
constexpr uint32_t kMinBudget = 0x2000000;
constexpr uint32_t kBudgetCap = 0x8000000;
constexpr uint32_t kHeadBytes = 0x4500;
constexpr uint32_t kWorkerBytes = 22640;
constexpr uint32_t kOptionPrefetch = 1u << 10;
constexpr uint32_t kOptionAgeing = 1u << 11;
constexpr uint32_t kOptionKeepState = 1u << 12;
constexpr uint32_t kOptionRedrawTimer = 1u << 13;

// Folds a null renderer into a null context, so callers test one pointer.
TmqTileContext* ContextOf(TmqTileRenderer* r) { return r != nullptr ? r->context : nullptr; }

int32_t FrameState(const TmqTileContext* c) { return static_cast<int32_t>((c->state >> kFrameStateShift) & 0x1F); }

// The frame state is a five-bit field inside the state word; the masks keep the change bits around
// it intact.
void SetFrameState(TmqTileContext* c, uint32_t s) {
  c->state = (c->state & ~(0x1Fu << kFrameStateShift)) | ((s & 0x1Fu) << kFrameStateShift);
}

// Pixel size of a label font code: points for new-format style files, else the old code table.
int32_t LabelFontPixels(TmqTileRenderer* r, int32_t code) {
  // The floor of 1 keeps the label area that Init divides by above zero on this path.
  if ((r->flagWord & kRendererNewStyleFiles) != 0) return std::max(tmq_tile_ScaleToPixels(r, code), 1);
  return tmq_tile_GetFontSize(nullptr, code);  // without style tables: the old files' code table
}

// Fills perspective[3] to [6] from the first three values and two fields of the view options. It
// must run again whenever either source changes. With s = 1, f = 5 and cv = 100, p[5] is 2 and
// p[6] is (5 - 1) / (2 - 1) = 4.
void Derive(TmqTileContext* c) {
  float* p = c->perspective;
  const float s = p[0], m = p[1], f = p[2];
  const uint32_t pct = (c->viewOptions.second >> 2) & 0x7F;
  const uint32_t cv = (c->viewOptions.second >> 9) & 0x3FF;
  // 100 percent would make s - p[3] zero in the division; 0 leaves the pair as it was.
  if (pct != 0 && pct != 100) {
    p[3] = pct * 0.01f * s;
    p[4] = (s - m) / (s - p[3]);
  }
  // A cv of 0 would make p[5] equal s and divide by zero.
  if (cv != 0) {
    p[5] = (cv * 0.01f + 1.0f) * s;
    p[6] = (f - s) / (p[5] - s);
  }
}

// The bounded wait lets a worker notice scene operations that were set without signalling the
// event.
constexpr int32_t kWorkerPollMs = 50;

uint32_t WorkerProc(void* argument) {
  // A worker builds the GL map scene's posted layer records; otherwise it waits for work until shutdown.
  TmqTileWorker* w = static_cast<TmqTileWorker*>(argument);
  TmqTileRenderer* r = w->renderer;
  TmqTileContext* c = r->context;
  for (;;) {
    // The shutdown bit and the scene operations are read under lock1, the lock tmq_tile_api_Free
    // holds while setting the bit. The build itself runs outside the lock.
    r->services.enterLock(c->lock1);
    const bool stop = (c->flags & kContextShutdown) != 0;
    const TmqGlSceneOps* ops = r->glScene.ops;
    r->services.leaveLock(c->lock1);
    if (stop) return 0;
    // After a nonzero result the worker looks for more work at once, but still passes the shutdown
    // check first.
    if (ops != nullptr && ops->workerBuild != nullptr && ops->workerBuild(r) != 0) continue;
    // A wait result of 2 ends the thread too; any other result starts another round.
    if (r->services.wait(c->workEvent, kWorkerPollMs) == 2) return 0;
  }
}

// Rejects null, NaN and infinities before they can reach the perspective or the GL scales.
bool ValidFloat(const float* p) { return p != nullptr && std::isfinite(*p); }

}  // namespace

// Workers exist only in render mode 2 with host services present. The request is clamped to 0
// through kMaxTileWorkers; Init keeps the number in a three-bit field.
int tmq_tile_api_WorkerCount(const TmqTileRenderer* r, int32_t workers) {
  if (r == nullptr || (r->renderMode & 3u) != 2 || (r->flagWord & kRendererHostServices) == 0) return 0;
  return std::clamp(workers, 0, kMaxTileWorkers);
}

// 16 MiB for one worker, otherwise 8 MiB plus 4 MiB for each: two need 16 MiB, three need 20 MiB.
uint32_t tmq_tile_GetGlWorkerHeapSize(int32_t mode, int32_t workers) {
  if (mode != 2 || workers <= 0) return 0;
  if (workers == 1) return 0x1000000;
  return static_cast<uint32_t>(workers) * 0x400000u + 0x800000u;
}

// Four bytes a pixel: a 256-pixel tile has rows of 1024 bytes. 0 before Init.
int32_t tmq_tile_GetTileRowBytes(const TmqTileRenderer* r) {
  return r != nullptr && r->context != nullptr ? 4 * r->context->tileSize : 0;
}

// Creates the context, its windows and, in render mode 2, the worker threads. Calling it again
// with valid arguments returns kRenderOk and changes nothing, not even the tile size. A failure
// after the context is attached leaves it on the renderer, where tmq_tile_api_Free can take down
// what was made.
int tmq_tile_api_Init(TmqTileRenderer* r, int32_t tileSize, int32_t requested) {
  if (r == nullptr) return kRenderNotReady;
  // A power of two has a single bit set, so size & (size - 1) is 0: 512 passes, 768 does not.
  if (tileSize < 256 || tileSize > 0x4000 || (tileSize & (tileSize - 1)) != 0) return kRenderBadValue;
  if (r->screenWidth <= 0 || r->screenHeight <= 0) return kRenderBadValue;
  if (r->context != nullptr) return kRenderOk;
  const int workers = tmq_tile_api_WorkerCount(r, requested);
  // The tile camera needs a GL scene to measure its ground area: without one no tiles are estimated.
  const int32_t tiles = 0;
  // The mean of two seven-bit size codes of the view word, rounded down: 20 and 31 give 25.
  const int32_t fontCode = static_cast<int32_t>((((r->viewWord >> 2) & 0x7F) + ((r->viewWord >> 9) & 0x7F)) / 2);
  const int64_t s = LabelFontPixels(r, fontCode);
  const int64_t h = (r->flagWord >> kRendererIconSizeShift) & 0x7F;
  // The screen area one label is taken to need, from font pixels s and icon size h. With s = 16
  // and h = 32 it is 2048, so a 1920 by 1080 screen gets 1012 labels.
  const int64_t e = 4 * s * s + h * h;
  int64_t labels = static_cast<int64_t>(r->screenWidth) * r->screenHeight / e;
  // Limits labels * 7 * e to 32 MiB; 0.5714285714 is 1 / 1.75. With e = 2048 the limit is 2340
  // labels.
  if (labels * 1.75 * 4 * e > 0x2000000) labels = static_cast<int64_t>((0x2000000 / (4 * e)) * 0.5714285714);
  // The floor comes after the limit, so even a tiny screen gets 128 labels.
  labels = std::max<int64_t>(labels, 128);
  const uint64_t bytes = kHeadBytes + 112ull * tiles + 884ull * labels + 356ull * (labels / 4) +
                         (workers > 0 ? kWorkerBytes : 0);
  void* block = tmq_tile_Alloc(r, static_cast<size_t>(bytes) + sizeof(TmqTileContext));
  if (block == nullptr) return kRenderCreateFailed;
  // The context is built in place at the head of the block, so it has to be destroyed by hand
  // before the block is freed.
  TmqTileContext* c = new (block) TmqTileContext();
  // Attached before the windows are created, because tmq_tile_SetError records into the renderer's
  // context and does nothing without one.
  r->context = c;
  c->tileSize = static_cast<int16_t>(tileSize);
  c->tileCount = tiles;
  c->labelCapacity = static_cast<int32_t>(labels);
  c->ownWindow = -1;
  tmq_tile_InitTileGrid(&c->grid, tileSize);
  tmq_tile_InitTileGrid(&c->grid256, 256);
  // The tile camera's eye distance in the scale of the 256-pixel grid (mode 1 only).
  c->eyeDistance = (r->renderMode & 3u) == 1 ? static_cast<int16_t>(r->eyeDistance * 4000 / 1194) : 0;
  // Marks the jobs as having no window, so teardown can tell which windows were really created.
  for (TmqTileJob& j : c->jobs) j.window = -1;
  // Without workers one tile-sized window serves the map drawing; with workers each job gets a
  // window of its own.
  if (workers == 0) {
    const int index = tmq_tile_CreateWindow(r, tileSize, tileSize, 4, kCreateMapDrawing, nullptr);
    if (index < 0) {
      tmq_tile_SetError(r, kRenderCreateFailed, 498, kMessage, kSourceFile);
      return kRenderCreateFailed;
    }
    c->ownWindow = static_cast<int16_t>(index);
  } else {
    // The locks and the event must exist before the first thread starts, since WorkerProc enters
    // lock1 straight away.
    c->lock1 = r->services.createLock();
    c->lock2 = r->services.createLock();
    c->workEvent = r->services.createEvent(0, 1);
    if (c->lock1 == nullptr || c->lock2 == nullptr || c->workEvent == nullptr) return kRenderFailed;
    c->vertexBufferSize = workers < 2 ? 0x800000u : static_cast<uint32_t>(workers) * 0x400000u;
    // The capacity is a 16-bit field: 0x800000 / 44 is 190650, so 32767 is stored.
    c->vertexCapacity = static_cast<int16_t>(std::min<uint32_t>(c->vertexBufferSize / 44, 32767));
    for (TmqTileJob& j : c->jobs) {
      const int index = tmq_tile_CreateWindow(r, tileSize, tileSize, 4, 33, nullptr);
      if (index < 0) {
        tmq_tile_SetError(r, kRenderCreateFailed, 439, kMessage, kSourceFile);
        return kRenderCreateFailed;
      }
      j.window = static_cast<int16_t>(index);
      r->windows[index].flags |= (r->renderMode & 3u) << kWindowRenderKindShift;
    }
    for (int i = 0; i < workers; ++i) {
      TmqTileWorker& w = c->workers[i];
      // Set before the thread is created, because WorkerProc reads the renderer from its argument
      // at once.
      w.renderer = r;
      w.doneEvent = r->services.createEvent(1, 1);
      if (w.doneEvent == nullptr) return kRenderFailed;
      w.thread = r->services.createThread(WorkerProc, &w);
      if (w.thread == nullptr) return kRenderFailed;
      // The count grows only after a thread has started, so teardown joins exactly the threads
      // that exist.
      c->flags = (c->flags & ~(7u << kContextWorkerShift)) | (static_cast<uint32_t>(i + 1) << kContextWorkerShift);
    }
    c->singleJobLayers = 12;
  }
  c->option = kInitialOptionWord;
  c->textureAge = 1800;
  c->refreshAge = 300;
  // The largest tile, 16384 squared, still fits an int; the rest is multiplied in 64 bits and
  // capped afterwards. With tiles at 0, budget and tileCapacity come out as 0.
  const uint64_t budget = static_cast<uint64_t>(workers == 0 ? tileSize * tileSize : workers) * 4 * tiles;
  c->budget = static_cast<uint32_t>(std::min<uint64_t>(budget, kBudgetCap));
  c->tileCapacity = static_cast<int16_t>(std::min<uint32_t>(c->budget / (4u * tileSize), 0x7FFF));
  c->perspective[0] = 1.0f;
  // Falls as the perspective factor grows: a factor of 0 gives 1, a factor of 1 gives 0.5.
  c->perspective[1] = 1.0f / (r->perspectiveFactor + 1.0f);
  c->perspective[2] = 5.0f;
  c->state = 1;
  c->glScaleX = 1.0f;
  c->glScaleY = 1.0f;
  c->viewOptions.first = (c->viewOptions.first & 0x80000000u) | 0x12A96u;
  c->viewOptions.second |= 3u;
  c->viewOptions.rect[0] = 0;
  c->viewOptions.rect[1] = 0;
  // The rectangle includes its last column and row: a width of 1920 gives 1919.
  c->viewOptions.rect[2] = r->screenWidth - 1;
  c->viewOptions.rect[3] = r->screenHeight - 1;
  // Needs both the perspective values and the view options set above.
  Derive(c);
  return kRenderOk;
}

// Tears down in dependency order: stop and join the workers, delete what they wait on, then
// release GL objects, windows and the context. Without a context it does nothing and returns
// kRenderOk.
int tmq_tile_api_Free(TmqTileRenderer* r) {
  TmqTileContext* c = ContextOf(r);
  if (c == nullptr) return kRenderOk;
  r->suspended = 1;
  const int workers = static_cast<int>((c->flags >> kContextWorkerShift) & 7u);
  // Waiting workers wake on the work event and see the shutdown bit.
  if (c->lock1 != nullptr) r->services.enterLock(c->lock1);
  // Set under lock1 so that it cannot slip between a worker's reads. A worker the event does not
  // wake finds the bit after its poll interval.
  c->flags |= kContextShutdown;
  if (c->workEvent != nullptr) r->services.setEvent(c->workEvent);
  if (c->lock1 != nullptr) r->services.leaveLock(c->lock1);
  for (int i = 0; i < kMaxTileWorkers; ++i) {
    TmqTileWorker& w = c->workers[i];
    if (i < workers && w.thread != nullptr) {
      r->services.wait(w.thread, -1);
      r->services.closeThread(w.thread, nullptr);
    }
    // Outside the thread test, because Init may have created the event and then failed to start
    // the thread.
    if (w.doneEvent != nullptr) r->services.deleteEvent(w.doneEvent);
  }
  // Only now, after the joins: WorkerProc uses lock1 and the work event until it returns.
  if (c->workEvent != nullptr) r->services.deleteEvent(c->workEvent);
  if (c->lock1 != nullptr) r->services.deleteLock(c->lock1);
  if (c->lock2 != nullptr) r->services.deleteLock(c->lock2);
  // Must come before the context is destroyed, as it writes the frame state.
  tmq_tile_ReleaseTileObjects(r, c, 0x7FFFFFFF);
  if (c->ownWindow > 0) tmq_tile_CloseWindows(r, c->ownWindow);
  for (const TmqTileJob& j : c->jobs) {
    if (j.window > 0) tmq_tile_CloseWindows(r, j.window);
  }
  tmq_tile_Free(r, c->vertexBuffer);
  c->~TmqTileContext();
  tmq_tile_Free(r, c);
  // From here on, calls that need the context return kRenderNotReady, and Init may build a new
  // one.
  r->context = nullptr;
  return kRenderOk;
}

// Keeps the first error: once set is 1, later ones are dropped. A null message or file leaves that
// field as it was.
void tmq_tile_SetError(TmqTileRenderer* r, int32_t code, int32_t line, const char* message, const char* file) {
  TmqTileContext* c = ContextOf(r);
  if (c == nullptr || c->error.set == 1) return;
  c->error.code = code;
  c->error.line = line;
  if (message != nullptr) {
    std::strncpy(c->error.message, message, sizeof(c->error.message) - 1);
    // strncpy writes no terminator when the text fills the space, so the last byte is set by hand.
    c->error.message[sizeof(c->error.message) - 1] = '\0';
  }
  if (file != nullptr) {
    std::strncpy(c->error.file, file, sizeof(c->error.file) - 1);
    c->error.file[sizeof(c->error.file) - 1] = '\0';
  }
  c->error.set = 1;
}

// Only collects bits; the release happens in the next tmq_tile_DrawTilePass, which then clears
// them. An empty mask is refused.
int tmq_tile_MarkDirty(TmqTileRenderer* r, uint32_t mask) {
  TmqTileContext* c = ContextOf(r);
  if (c == nullptr) return kRenderNotReady;
  if (mask == 0) return kRenderBadValue;
  c->dirty |= mask;
  return kRenderOk;
}

// Hands the mask to the GL scene, then winds back the pass state to match. A mask of 0x7FFFFFFF
// passes both tests below; 0x80000010 passes neither and reaches only the hook.
int tmq_tile_ReleaseTileObjects(TmqTileRenderer* r, TmqTileContext* c, uint32_t mask) {
  if (r == nullptr || c == nullptr) return kRenderNotReady;
  // The GL objects built from map data go with it (the tile pass's dirty mask,
  // a refresh, teardown); without a GL scene only the pass state follows.
  if (r->glHooks.releaseObjects != nullptr && r->glHooks.engine != nullptr)
    r->glHooks.releaseObjects(r->glHooks.engine, mask);
  if ((mask & 7u) != 0) SetFrameState(c, 1);
  if ((mask & 0x10u) != 0 && (mask & 0x80000000u) == 0) {
    // A frame state below 2 is left alone; a later one goes back to 1.
    if (FrameState(c) >= 2) SetFrameState(c, 1);
    // Bit 2 is the one the tile pass sets when the zoom level changes.
    c->state &= ~(1u << 2);
  }
  return kRenderOk;
}

// Releases at once, where MarkDirty waits for the next pass; bits already collected in dirty stay
// there.
int tmq_tile_RefreshGlObjects(TmqTileRenderer* r, uint32_t mask) {
  return tmq_tile_ReleaseTileObjects(r, ContextOf(r), mask);
}

// What value holds depends on the selector: a number for most, a pointer to a float for 128, 1024
// and 2048, to view options for 0x4000, to two pointers for 0x10000, and the callback itself for
// 4096.
int tmq_tile_api_SetParam(TmqTileRenderer* r, uint32_t selector, intptr_t value) {
  if (r == nullptr) return kRenderNotReady;
  TmqTileContext* c = r->context;
  // Handled before the context check: without a context the call still returns kRenderOk but
  // stores nothing. A zero value falls through to the switch and is refused there.
  if (selector == 4096 && value != 0) {
    if (c != nullptr) c->hostCallback = reinterpret_cast<void*>(value);
    return kRenderOk;
  }
  if (c == nullptr) return kRenderNotReady;
  const int32_t v = static_cast<int32_t>(value);
  switch (selector) {
    // Selector 1 owns bits 0 to 4 of the option word and selector 8 bits 5 to 9; each leaves the
    // other's bits alone.
    case 1: c->option = (c->option & ~0x1Fu) | (static_cast<uint32_t>(v) & 0x1Fu); return kRenderOk;
    case 2:
      if (v == 1 || v == 3 || v == 4) return kRenderOk;
      tmq_tile_SetError(r, kRenderBadValue, 858, kMessage, kSourceFile);
      return kRenderBadValue;
    case 4: {
      const uint32_t budget = static_cast<uint32_t>(v);
      // The sign test catches values of 0x80000000 and up, which would look large as unsigned.
      if (v < 0 || budget < kMinBudget) {
        tmq_tile_SetError(r, kRenderNoMemory, 870, kMessage, kSourceFile);
        return kRenderNoMemory;
      }
      // This selector can lower the budget but not raise it; a request at or above the present
      // budget succeeds without effect.
      if (budget >= c->budget) return kRenderOk;
      tmq_tile_ReleaseTileObjects(r, c, 0x7FFFFFFF);
      c->budget = budget;
      c->usedTiles = 0;
      // 0x2000000 at tile size 256 gives 32768, one more than the 16-bit field holds, hence the
      // limit.
      c->tileCapacity = static_cast<int16_t>(std::min<uint32_t>(budget / (4u * c->tileSize), 0x7FFF));
      return kRenderOk;
    }
    case 8: c->option = (c->option & ~(0x1Fu << 5)) | ((static_cast<uint32_t>(v) & 0x1Fu) << 5); return kRenderOk;
    case 16: c->option = v != 0 ? c->option | kOptionPrefetch : c->option & ~kOptionPrefetch; return kRenderOk;
    case 32:
      if (v != 0) {
        c->option |= kOptionAgeing;
      } else {
        c->option &= ~kOptionAgeing;
        // Switching ageing off marks bit 1 dirty, so the next pass releases objects and restarts
        // the frame state.
        c->dirty |= 2u;
      }
      return kRenderOk;
    // Only the low 16 bits are kept: 65537 becomes 1. Selector 34 does the same.
    case 33: c->textureAge = static_cast<uint16_t>(v); return kRenderOk;
    case 34: c->refreshAge = static_cast<uint16_t>(v); return kRenderOk;
    case 128: {
      const float* p = reinterpret_cast<const float*>(value);
      // Zero is refused because the next change divides by the value stored here.
      if (!ValidFloat(p) || *p == 0.0f) return kRenderBadValue;
      const float old = c->perspective[0];
      // Scales the other two values so that their ratio to the first is kept: going from 1 to 2
      // turns 5 into 10. The old first value is needed, so it is replaced only after the loop.
      for (int i = 1; i < 3; ++i) c->perspective[i] = c->perspective[i] / old * *p;
      c->perspective[0] = *p;
      Derive(c);
      return kRenderOk;
    }
    case 256: c->option = v != 0 ? c->option | kOptionKeepState : c->option & ~kOptionKeepState; return kRenderOk;
    case 1024:
    case 2048: {
      const float* p = reinterpret_cast<const float*>(value);
      // Written as a negated comparison so that zero and negative scales are both refused.
      if (!ValidFloat(p) || !(*p > 0.0f)) return kRenderBadValue;
      (selector == 1024 ? c->glScaleX : c->glScaleY) = *p;
      return kRenderOk;
    }
    case 8192:
      // Only the step from off to on sets bit 1 of the state, which restarts the frame at the next
      // pass; setting it again while on does nothing.
      if (v != 0 && (c->option & kOptionRedrawTimer) == 0) c->state |= 2u;
      c->option = v != 0 ? c->option | kOptionRedrawTimer : c->option & ~kOptionRedrawTimer;
      return kRenderOk;
    case 0x4000: {
      const TmqTileViewOptions* o = reinterpret_cast<const TmqTileViewOptions*>(value);
      if (o == nullptr) return kRenderNotReady;
      // Tested before the copy, so a refused call leaves the stored options as they were.
      if (r->dpiY <= 0) return kRenderBadValue;
      c->viewOptions = *o;
      // Callers give sizes in scale units and the context keeps pixels; GetParam converts them
      // back.
      for (int16_t& size : c->viewOptions.sizes) size = static_cast<int16_t>(tmq_tile_ScaleToPixels(r, size));
      Derive(c);
      return kRenderOk;
    }
    case 0x10000: {
      void* const* pair = reinterpret_cast<void* const*>(value);
      // The two callbacks are taken together or not at all.
      if (pair == nullptr || pair[0] == nullptr || pair[1] == nullptr) {
        tmq_tile_SetError(r, kRenderNotReady, 893, kMessage, kSourceFile);
        return kRenderNotReady;
      }
      c->tileCallbacks[0] = pair[0];
      c->tileCallbacks[1] = pair[1];
      return kRenderOk;
    }
    case 4096: return kRenderBadValue;
    default:
      tmq_tile_SetError(r, kRenderNotReady, 1003, kMessage, kSourceFile);
      return kRenderFailed;
  }
}

int tmq_tile_api_GetParam(TmqTileRenderer* r, uint32_t selector, void* out) {
  TmqTileContext* c = ContextOf(r);
  if (c == nullptr) return kRenderNotReady;
  // The error code for a null output depends on the selector: kRenderNotReady from 128 up,
  // kRenderBadValue below.
  if (out == nullptr) return selector >= 128 ? kRenderNotReady : kRenderBadValue;
  int32_t* i = static_cast<int32_t*>(out);
  float* f = static_cast<float*>(out);
  switch (selector) {
    case 1: *i = static_cast<int32_t>(c->option & 0x1Fu); return kRenderOk;
    // Like 4096 and 0x10000, this returns kRenderOk and leaves the output untouched.
    case 2: return kRenderOk;
    case 4: *i = static_cast<int32_t>(c->budget); return kRenderOk;
    case 8: *i = static_cast<int32_t>((c->option >> 5) & 0x1Fu); return kRenderOk;
    case 16: *i = (c->option & kOptionPrefetch) != 0; return kRenderOk;
    case 32: *i = (c->option & kOptionAgeing) != 0; return kRenderOk;
    case 33: *i = c->textureAge; return kRenderOk;
    case 34: *i = c->refreshAge; return kRenderOk;
    case 64: *i = 0; return kRenderOk;
    case 128: *f = c->perspective[0]; return kRenderOk;
    case 256: *i = (c->option & kOptionKeepState) != 0; return kRenderOk;
    case 512: {
      // State 6 is reported to the caller as 0; the others go out as they are.
      const int32_t s = FrameState(c);
      *i = s == 6 ? 0 : s;
      return kRenderOk;
    }
    case 1024: *f = c->glScaleX; return kRenderOk;
    case 2048: *f = c->glScaleY; return kRenderOk;
    case 4096: return kRenderOk;
    case 0x4000: {
      TmqTileViewOptions* o = static_cast<TmqTileViewOptions*>(out);
      *o = c->viewOptions;
      // Converts the caller's copy only; the context keeps its pixel sizes.
      for (int16_t& size : o->sizes) size = static_cast<int16_t>(tmq_tile_PixelsToScale(r, size));
      return kRenderOk;
    }
    case 0x10000: return kRenderOk;
    default:
      tmq_tile_SetError(r, kRenderNotReady, 1129, kMessage, kSourceFile);
      return kRenderFailed;
  }
}

// kRenderOk does not prove that a buffer exists: outside render mode 2 nothing is allocated. Calls
// are not counted, so a single release frees the buffer however often it was acquired.
int tmq_tile_AcquireVertexBuffer(TmqTileRenderer* r) {
  TmqTileContext* c = ContextOf(r);
  if (c == nullptr) return kRenderNotReady;
  if ((r->renderMode & 3u) != 2 || c->vertexBuffer != nullptr) return kRenderOk;
  if (((c->flags >> kContextWorkerShift) & 7u) == 0 || c->lock2 == nullptr) return kRenderNotReady;
  c->vertexBuffer = static_cast<uint8_t*>(tmq_tile_Alloc(r, c->vertexBufferSize));
  // The same 3 that the tile pass returns when it finds no vertex buffer.
  return c->vertexBuffer != nullptr ? kRenderOk : 3;
}

int tmq_tile_ReleaseVertexBuffer(TmqTileRenderer* r) {
  TmqTileContext* c = ContextOf(r);
  if (c == nullptr) return kRenderNotReady;
  tmq_tile_Free(r, c->vertexBuffer);
  c->vertexBuffer = nullptr;
  return kRenderOk;
}

// Draws the main window once: it releases what was marked dirty, works out what changed since the
// last pass, sets up the window and draws. Change bits are cleared only after a successful draw,
// so a failed frame is tried again at the next pass.
int tmq_tile_DrawTilePass(TmqTileRenderer* r, int32_t x, int32_t y, const TmqWindowRect* rect, int32_t centreColumn,
                          int32_t centreRow, int32_t scale, int32_t rotation, int32_t pitch) {
  TmqTileContext* c = ContextOf(r);
  if (c == nullptr || rect == nullptr) return kRenderNotReady;
  if (scale <= 0 || pitch < 0 || pitch > 89) return kRenderBadValue;
  const uint32_t kind = r->renderMode & 3u;
  for (int index : {r->mainWindow, r->linkedWindow}) {
    if (index < 0 || index >= kMapWindowCount) continue;
    TmqMapWindow& w = r->windows[index];
    w.flags = (w.flags & ~(3u << kWindowRenderKindShift)) | (kind << kWindowRenderKindShift);
    if (w.view == nullptr) continue;
    // A view of buffer objects, flat or tilted, keeps the software view's
    // plain metres, which GL takes into its meshes' mercator metres: at a
    // scale GL draws what the software frame draws. Raster-tile views are
    // tile windows in mercator metres.
    if (kind == 2)
      w.view->flags &= ~kTileViewBits;
    else
      w.view->flags |= 1u << 16;
  }
  // With a GL map scene its frame driver draws the main window; without one,
  // buffer-object mode draws from the GL vertex buffer.
  const bool glFrame = r->glHooks.renderFrame != nullptr && r->glHooks.engine != nullptr;
  if (!glFrame && kind == 2 && c->vertexBuffer == nullptr) return 3;
  const int32_t z = tmq_tile_GridScaleToZoom(&c->grid, scale);
  // Comes before the comparisons, so a frame state wound back here already counts for this pass.
  tmq_tile_ReleaseTileObjects(r, c, c->dirty);
  c->dirty = 0;
  const uint32_t d = r->display.labelFlags;
  // The label switches the frame's labels were collected with (bits 0 and 2
  // of the display's label flags, kept in bits 4 and 5): a change collects them anew.
  const uint32_t kept0 = (c->flags >> 4) & 1u, kept2 = (c->flags >> 5) & 1u;
  // A frame that has not reached state 3 needs no step back, so it is left alone.
  if (((d & 1u) != kept0 || ((d >> 2) & 1u) != kept2) && FrameState(c) >= 3) {
    SetFrameState(c, (c->option & kOptionKeepState) != 0 ? 3 : 4);
  }
  c->flags = (c->flags & ~(3u << 4)) | ((d & 1u) << 4) | (((d >> 2) & 1u) << 5);
  const int32_t r4[4] = {rect->left, rect->top, rect->right, rect->bottom};
  // Compares everything but position and scale, which are tested separately below.
  const bool viewChanged = z != c->lastZoom || rotation != c->lastRotation || pitch != c->lastPitch ||
                           centreColumn != c->lastCentreColumn || centreRow != c->lastCentreRow ||
                           std::memcmp(r4, c->lastRect, sizeof r4) != 0;
  c->state = viewChanged ? c->state | (1u << 16) : c->state & ~(1u << 16);
  // Bit 1 covers any change, bit 16 only those in viewChanged. Moving x from 1000 to 1010 with the
  // rest equal sets bit 1 and clears bit 16. Bit 1 is not cleared here, so a request left from
  // earlier survives.
  if (viewChanged || x != c->lastX || y != c->lastY || scale != c->lastScale) c->state |= 2u;
  if (z != c->lastZoom) c->state |= (1u << 2) | (1u << 16);
  if ((c->state & 2u) != 0) SetFrameState(c, 1);
  // Stored before drawing: if the draw fails, the next pass may see equal values, and the bit 1
  // still set is what brings the redraw.
  c->lastZoom = z, c->lastRotation = rotation, c->lastPitch = pitch, c->lastCentreColumn = centreColumn;
  c->lastCentreRow = centreRow, c->lastX = x, c->lastY = y, c->lastScale = scale;
  std::memcpy(c->lastRect, r4, sizeof r4);
  // The map drawing's set-up of the main window: again when the view changed,
  // or when the window's view is no longer the one the last pass left.
  TmqTileMapPass& pass = c->mapPass;
  // An invalid main window gives a null view, which skips both the comparison and the copy of the
  // view.
  TmqTileView* const view = tmq_tile_CheckWindow(r, r->mainWindow) == kRenderOk ? r->windows[r->mainWindow].view
                                                                                  : nullptr;
  pass.passFlags = (c->state & 2u) != 0 ? pass.passFlags | kPassViewChanged : pass.passFlags & ~kPassViewChanged;
  if (view != nullptr && std::memcmp(view, &c->passView, sizeof(TmqTileView)) != 0)
    pass.tileState |= kTileRedrawRequested;
  const int result = tmq_tile_map_DrawWindow(r, &pass, x, y, r4, centreColumn, centreRow, scale, rotation, pitch);
  // Leaves the change bits, the redraw request and passView as they are, so the next pass sets the
  // window up again.
  if (result != 0) return result;
  // The GL frame driver comes first, then the renderer's own draw function; with neither, the pass
  // counts as drawn.
  const int drawn = glFrame ? r->glHooks.renderFrame(r->glHooks.engine, static_cast<int16_t>(r->mainWindow))
                    : r->drawWindow != nullptr ? r->drawWindow(r, r->mainWindow, static_cast<int>(d & 3u))
                                               : 0;
  if (drawn == 0) {
    pass.tileState &= ~kTileRedrawRequested;
    // Clears bits 1 and 2; bit 16 stays until the next pass works it out afresh.
    c->state &= ~6u;
  }
  // Taken after drawing, and after a failed draw too, so changes the drawing itself made to the
  // view are not mistaken for outside ones next time.
  if (view != nullptr) std::memcpy(&c->passView, view, sizeof(TmqTileView));
  tmq_tile_map_EndWindow(r);
  return drawn;
}
