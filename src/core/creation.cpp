// Engine initialisation, creation and destruction.
#include <cstring>
#include <string>

#include "core/base_api.h"
#include "core/cloud_sync.h"
#include "core/dal_services.h"
#include "core/core_block.h"
#include "core/module_hooks.h"
#include "core/routes/route_catalog.h"
#include "core/os_services.h"
#include "hml/porting.h"
#include "platform/handle.h"
#include "platform/script.h"

namespace {

constexpr uint32_t kDefaultMessageBase = 0x515644;
constexpr uint32_t kScratchSize = 86040;
constexpr uintptr_t kRouteTimer1 = 75898;
constexpr uintptr_t kRouteTimer2 = 75897;
const char16_t kNearbyLabel[] = u"...附近";

// Rounds up to the next multiple of 8, so each area carved from a shared block starts aligned: 13
// becomes 16, 16 stays 16, 0 stays 0.
size_t align8(size_t n) { return (n + 7) & ~size_t{7}; }

// Frees a block the engine took before (or without) a creation-time memory
// model: preset-arena blocks are ignored, the rest go to the matching free.
void free_engine_block(TmqCore* core, void* block) {
  if (!block) return;
  uint8_t* b = static_cast<uint8_t*>(block);
  // The arena is the half-open range from presetBase up to, but not including, presetEnd.
  if (core->presetSize != 0 && b >= core->presetBase && b < core->presetEnd) return;
  // engineFree is set in tmq_hc_InitEngine; until then the porting layer's own free is used.
  TmqFreeFn f = core->engineFree ? core->engineFree : core->portApi.free;
  if (f) f(block);
}

// The handle is cleared in every case, so a lock that was never made, or was deleted before, can
// be passed again. tmq_hc_Destroy relies on this after a partial creation.
void delete_lock(TmqCore* core, TmqLock* lock) {
  if (*lock && core->portApi.deleteLock) core->portApi.deleteLock(*lock);
  *lock = nullptr;
}

// Gives null when the host has no createLock slot. Code that cannot run without its lock must test
// the result, as tmq_hc_Create does for coreLock, the queue lock and coreLock2.
TmqLock new_lock(TmqCore* core) { return core->portApi.createLock ? core->portApi.createLock() : nullptr; }

// The update folders ("nvdd_NN") beside the data set, found once the data set
// is open: the cells they hold are read ahead of the card's own.
void register_update_folders(TmqCore* core, TmqEngine* e) {
  // The table slot is untyped, so the cast here fixes the signature. A missing slot or an empty
  // data root skips the step, and the returned status goes to the journal alone: it does not stop
  // the creation.
  auto reg = reinterpret_cast<int (*)(const char*, int*)>(core->baseApi.registerUpdateFolders);
  if (!reg || !e->dataRoot[0]) return;
  int count = 0;
  const int status = reg(e->dataRoot, &count);
  if (plat::journal_active())
    plat::journal_event("update_folders",
                        "\"status\":" + std::to_string(status) + ",\"count\":" + std::to_string(count));
}

}  // namespace

// Takes one zeroed block and lays out the engine record, then the route, positioning, guidance and
// optional transit areas, in that order. The area pointers point into this block and must not be
// freed on their own; freeing the engine frees them too. The renderer record is a separate
// allocation. context->engine is set last, so a failure leaves the context as it was.
int tmq_hc_CreateEngine(TmqContext* context, TmqCore* core, const TmqCreateParams* params) {
  if (!context || !core || !params) return TMQ_ERR_NO_MEMORY;
  TmqModuleHooks* hk = tmq_hc_Hooks();
  const size_t head = align8(sizeof(TmqEngine));
  const size_t rp = align8(hk->routeStateSize());
  const size_t loc = align8(hk->positioningStateSize());
  const size_t gd = align8(hk->guidanceStateSize());
  // Zero without the transit flag, which also makes transitContext null below. The sizes come from
  // the modules at run time; a state of 100 bytes takes 104 in the block.
  const size_t bus = (params->createFlags & TMQ_CF_TRANSIT) ? align8(hk->transitContextSize()) : 0;
  const size_t total = head + rp + loc + gd + bus;
  uint8_t* block = static_cast<uint8_t*>(tmq_hc_Alloc(total));
  if (!block) return TMQ_ERR_NO_MEMORY;
  std::memset(block, 0, total);
  const size_t rendererSize = hk->rendererRecordSize();
  void* renderer = tmq_hc_Alloc(rendererSize);
  if (!renderer) {
    free_engine_block(core, block);
    return TMQ_ERR_NO_MEMORY;
  }
  std::memset(renderer, 0, rendererSize);
  TmqEngine* e = new (block) TmqEngine{};
  e->routeState = block + head;
  e->positioningState = block + head + rp;
  e->guidanceState = block + head + rp + loc;
  e->transitContext = bus ? block + head + rp + loc + gd : nullptr;
  e->rendererRecord = renderer;
  e->core = core;
  // Points back into the engine record itself, so a TmqEngine cannot be moved or copied byte by
  // byte without setting this again.
  e->mapViewRecord = e->mapView;
  const int16_t none = -1;
  // Copied as two bytes because mapView is a plain byte area; both bytes become 0xFF.
  std::memcpy(e->mapView + 84, &none, 2);
  context->engine = e;
  return 0;
}

// Fills the core from the creation parameters, then makes the engine, render windows, back buffer
// and state. With an engine already in the context it returns 0 at once and applies none of the
// parameters. A failure after tmq_hc_CreateEngine leaves the engine in place for tmq_hc_Destroy to
// release.
int tmq_hc_InitEngine(TmqContext* context, const TmqCreateParams* p) {
  if (!context || !context->core) return TMQ_ERR_NO_MEMORY;
  if (context->engine) return 0;
  if (!p) return TMQ_ERR_BAD_ARGUMENT;
  TmqCore* core = context->core;
  TmqModuleHooks* hk = tmq_hc_Hooks();
  const uint32_t cf = p->createFlags;

  core->engineFree = core->portApi.free;
  core->engineAlloc = core->portApi.alloc;
  core->screenWidth = p->screenWidth;
  core->screenHeight = p->screenHeight;
  int16_t sw = p->surfaceWidth, sh = p->surfaceHeight;
  // The screen size stands in only when both surface sides are 0. One zero side is kept as it is,
  // and the scale for that side is then left alone.
  if (sw == 0 && sh == 0) {
    sw = p->screenWidth;
    sh = p->screenHeight;
  }
  core->surfaceWidth = sw;
  core->surfaceHeight = sh;
  core->mainWindow = p->mainWindow;
  core->notifyWindow = p->notifyWindow;
  const uint32_t uiDepth = static_cast<uint32_t>(p->colorDepth) & TMQ_CORE_DEPTH_MASK;
  core->flags = (core->flags & ~TMQ_CORE_DEPTH_MASK) | uiDepth;
  // Fixed-point ratio of screen to surface in which 1024 means 1:1. A screen 800 wide on a surface
  // 400 wide gives 2048; 480 on 640 gives 768. With equal sizes the old value stays.
  if (sw != core->screenWidth && sw > 0) core->scaleX = static_cast<uint32_t>((core->screenWidth * 1024) / sw);
  if (sh != core->screenHeight && sh > 0) core->scaleY = static_cast<uint32_t>((core->screenHeight * 1024) / sh);
  core->extraRenderWindow = -1;

  // Flags are cleared as well as set, since the core outlives its engine: tmq_hc_Destroy keeps the
  // core, and bits from an earlier creation would otherwise carry over.
  if (cf & TMQ_CF_TOP_BIT) core->flags |= TMQ_CORE_TOP_BIT; else core->flags &= ~TMQ_CORE_TOP_BIT;
  core->sync.notifyWindow = p->notifyWindow;
  if (cf & TMQ_CF_PRESET_ARENA) core->flags |= TMQ_CORE_PRESET_ALLOWED; else core->flags &= ~TMQ_CORE_PRESET_ALLOWED;
  tmq_hc_SetPresetArena(core, p->presetBuffer1, p->presetBuffer2, p->presetLength);

  if (int r = tmq_hc_CreateEngine(context, core, p); r != 0) return r;
  core->engine = context->engine;
  // The porting layer draws on the surface of this size in the main window.
  tmq_port_SetScreen(sw, sh, p->mainWindow);
  tmq_port_SetSurfaceConfig("0000");
  // Right and bottom are inclusive: a surface of 800 by 480 gives 0, 0, 799, 479.
  core->screenRect = TmqRect16{0, 0, static_cast<int16_t>(sw - 1), static_cast<int16_t>(sh - 1)};
  core->clipRect = core->screenRect;

  // Render windows.
  int status = 0;
  const int depth = static_cast<int>((cf & TMQ_CF_DEPTH_MASK) >> TMQ_CF_DEPTH_SHIFT);
  int pixelType;
  // Depth 16 takes type 2 whatever the alternative flag says. Otherwise 24 has its own value in
  // both sets, and any other depth, 0 included, takes the last one.
  if (depth == 16) pixelType = 2;
  else if (cf & TMQ_CF_ALT_PIXEL_TYPES) pixelType = depth == 24 ? 20 : 21;
  else pixelType = depth == 24 ? 3 : 4;
  bool gdi = (cf & TMQ_CF_GDI_SURFACE) != 0;
  // Surface 0 is requested whether or not the caller set the GDI flag. The core's GDI flag ends up
  // set only if the caller asked for it and this call succeeded.
  if (!hk->makeGdiSurface(0, sw, sh, depth)) gdi = false;
  hk->setViewSize(sw, sh, (cf & TMQ_CF_GL_VIEW) ? 1u : 0u);
  const bool further = (cf & TMQ_CF_FURTHER_WINDOW_MASK) != 0;
  // createRenderWindow answers with the number of the window it made, so success means getting
  // back the number that was asked for.
  if (hk->createRenderWindow(1, sw, sh, pixelType, further ? 5 : 7) != 1) status = TMQ_ERR_RENDER_WINDOW;
  int next = 2;
  if (status == 0) {
    switch (cf & TMQ_CF_RENDER_WINDOWS_MASK) {
      case 0: break;
      case 1:
        hk->makeGdiSurface(2, sw, sh, 32);
        // This second window is optional: if it cannot be made, extraRenderWindow stays -1 and
        // creation goes on. In the default case below the same failure is an error.
        core->extraRenderWindow = hk->createRenderWindow(2, sw, core->screenHeight, 4, 20) == 2 ? 2 : -1;
        next = 3;
        break;
      default:
        // The surface is twice as wide as the main one, 1600 for a width of 800, while the render
        // window on the next line keeps the single width.
        hk->makeGdiSurface(2, 2 * sw, sh, depth);
        if (hk->createRenderWindow(2, sw, core->screenHeight, pixelType, 9) != 2) status = TMQ_ERR_RENDER_WINDOW;
        next = 3;
        break;
    }
    // The further window takes number 2 when no second window was requested, and 3 otherwise.
    if (status == 0 && further && hk->createRenderWindow(next, sw, sh, pixelType, 2) != next)
      status = TMQ_ERR_RENDER_WINDOW;
  }
  if (gdi) core->flags |= TMQ_CORE_GDI_SURFACE; else core->flags &= ~TMQ_CORE_GDI_SURFACE;
  // The lock exists only when bits 8 to 11 of displayFlags are not all zero. Without it the host
  // drawing callbacks at the end run unlocked.
  if ((p->displayFlags & 0xF00) && !core->drawLock) core->drawLock = new_lock(core);

  // A back buffer is needed only when the UI depth differs from the render depth. At 32 bits, 800
  // by 480 takes 4 * 800 * 480 = 1536000 bytes. A zero or negative side gives 0 bytes, which ends
  // as an out-of-memory error.
  if (static_cast<uint32_t>(depth) != uiDepth && !core->backBuffer) {
    size_t bytes = size_t(uiDepth / 8) * size_t(sw > 0 ? sw : 0) * size_t(sh > 0 ? sh : 0);
    core->backBuffer = bytes && core->portApi.alloc ? core->portApi.alloc(bytes) : nullptr;
    if (!core->backBuffer) return TMQ_ERR_NO_MEMORY;
    core->backBufferWidth = static_cast<uint16_t>(sw);
    core->backBufferHeight = static_cast<uint16_t>(sh);
  }

  auto* state = static_cast<TmqHcState*>(tmq_hc_Alloc(sizeof(TmqHcState)));
  if (!state) return TMQ_ERR_NO_MEMORY;
  // The zeroes matter later: empty paths, null locks and null events are how tmq_hc_SetupPaths and
  // tmq_hc_Destroy recognise what was never filled in.
  std::memset(static_cast<void*>(state), 0, sizeof *state);
  core->state = state;
  state->optionWords[0] = -1;
  // The queue record is part of the state, so it is never freed separately. A null taskQueue marks
  // the mode without a worker.
  if (!(cf & TMQ_CF_NO_WORKER)) state->taskQueue = &state->taskQueueRecord;
  // sizeof counts the terminating zero: six 16-bit units, 12 bytes.
  std::memcpy(state->nearbyLabel, kNearbyLabel, sizeof kNearbyLabel);
  // A render window failure is reported only here, after the back buffer and the state are in
  // place.
  return status;
}

// Works in two modes. With an engine it checks and normalises the paths the host wrote, fills
// empty ones from the data root and packs their lengths. With a null engine it ignores the record
// and only passes on the extra data path. tmq_hc_Create uses both, in that order.
int tmq_hc_SetupPaths(TmqEngine* engine, TmqHcState* b, const TmqPathRecord* r) {
  if (!b) return TMQ_ERR_BAD_PATHS;
  // Bounded, so a field without a terminator gives TMQ_PATH_FIELD; the tests for >= TMQ_PATH_FIELD
  // below reject exactly that case.
  auto len = [](const char* s) { return strnlen(s, TMQ_PATH_FIELD); };
  // Removes one trailing separator at most and returns the new length: "maps/" becomes "maps", but
  // "maps//" becomes "maps/".
  auto strip = [&](char* s) {
    size_t n = len(s);
    if (n > 0 && (s[n - 1] == '\\' || s[n - 1] == '/')) s[--n] = 0;
    return n;
  };
  if (!engine) {
    // The optional paths: the extra data path is searched by the data engine
    // (the POI data path belongs to the POI engine).
    if (b->extraDataPath[0]) tmq_hc_DalSetDataPath(b->extraDataPath);
    return 0;
  }
  // The host must write its text into the fields the record points at. A record whose pointers
  // were replaced is refused, because the engine reads its own fields and would miss the new text.
  if (!r || r->dataRoot != engine->dataRoot || r->programRoot != b->programRoot ||
      r->paramFolder != b->paramFolder || r->poiDataPath != b->poiDataPath ||
      r->extraDataPath != b->extraDataPath || r->userDataFolder != b->userDataFolder)
    return TMQ_ERR_BAD_PATHS;
  size_t rootLen = len(engine->dataRoot);
  if (rootLen == 0 || rootLen >= TMQ_PATH_FIELD) return TMQ_ERR_BAD_PATHS;
  // The root is stripped before the loop, since empty folders receive a copy of it and must not
  // inherit the separator.
  rootLen = strip(engine->dataRoot);
  char* copies[3] = {b->programRoot, b->paramFolder, b->userDataFolder};
  size_t lengths[3];
  for (int i = 0; i < 3; ++i) {
    size_t n = len(copies[i]);
    if (n >= TMQ_PATH_FIELD) return TMQ_ERR_BAD_PATHS;
    if (n == 0) {
      // The extra byte copies the terminator.
      std::memcpy(copies[i], engine->dataRoot, rootLen + 1);
      lengths[i] = rootLen;
    } else {
      lengths[i] = strip(copies[i]);
    }
  }
  size_t extra = len(b->extraDataPath), poi = len(b->poiDataPath);
  if (extra >= TMQ_PATH_FIELD || poi >= TMQ_PATH_FIELD || len(b->paramsRoot) >= TMQ_PATH_FIELD ||
      strnlen(b->cameraFile, sizeof b->cameraFile) >= sizeof b->cameraFile)
    return TMQ_ERR_BAD_PATHS;
  if (extra) extra = strip(b->extraDataPath);
  if (poi) poi = strip(b->poiDataPath);
  // Three lengths of 10 bits each share a word. Lengths 20, 25 and 30 give 20 + 25 * 1024 + 30 *
  // 1048576 = 0x1E06414. The masks keep one length from spilling into the next field.
  b->pathLengths[0] = uint32_t(lengths[0] & 0x3FF) | uint32_t(lengths[1] & 0x3FF) << 10 |
                      uint32_t(lengths[2] & 0x3FF) << 20;
  // Here the extra path takes bits 0 to 9 and the POI path the 12 bits above them.
  b->pathLengths[1] = uint32_t(extra & 0x3FF) | uint32_t(poi & 0xFFF) << 10;
  return 0;
}

// Reads the part list in two passes: first ids and item counts, to size one block, then the items
// themselves. Entries and items share that block, so freeing table->entries releases both. Any
// failure leaves an empty table and no error code. The allocator passed in must match tmq_hc_Free,
// which drops the block on failure.
void tmq_hc_LoadMapParts(TmqMapPartTable* table, TmqAllocFn allocate) {
  if (!table) return;
  table->count = 0;
  table->entries = nullptr;
  TmqModuleHooks* hk = tmq_hc_Hooks();
  int32_t count = 0;
  // Index -1 asks for the number of parts. The upper limits here and below keep the size sums
  // small enough not to overflow.
  if (hk->dalReadMapParts(&count, -1, nullptr, nullptr, nullptr) != 0 || count <= 0 || count > 0x10000) return;
  // Twelve bytes a part are three 32-bit slots: the id at 3 * i and the item count at 3 * i + 1.
  auto* temp = static_cast<int32_t*>(hk->dalAlloc(uint32_t(count) * 12u));
  if (!temp) return;
  uint64_t totalItems = 0;
  bool ok = true;
  for (int32_t i = 0; i < count && ok; ++i) {
    int32_t id = 0, items = 0;
    if (hk->dalReadMapParts(nullptr, i, &id, &items, nullptr) != 0 || items < 0 || items > 0x100000) ok = false;
    temp[3 * i] = id;
    temp[3 * i + 1] = items;
    // A negative count would wrap to a huge value here, but ok is then false and the total is not
    // used.
    totalItems += uint64_t(items);
  }
  uint8_t* block = nullptr;
  const size_t head = align8(sizeof(TmqMapPartEntry) * size_t(count));
  if (ok && totalItems <= 0x1000000 && allocate) block = static_cast<uint8_t*>(allocate(head + size_t(totalItems) * 8));
  if (block) {
    auto* entries = reinterpret_cast<TmqMapPartEntry*>(block);
    uint8_t* items = block + head;
    for (int32_t i = 0; i < count && ok; ++i) {
      int32_t id = temp[3 * i], n = temp[3 * i + 1];
      entries[i] = TmqMapPartEntry{items, n, id};
      int32_t id2 = 0, n2 = 0;
      // The block was sized from the first pass, so a count that differs now makes the whole table
      // invalid.
      if (hk->dalReadMapParts(nullptr, i, &id2, &n2, items) != 0 || n2 != n) ok = false;
      // Items take 8 bytes each: after a part with 3 items the next part's items start 24 bytes
      // further on.
      items += size_t(n) * 8;
    }
    if (ok) {
      table->count = count;
      table->entries = entries;
    } else {
      tmq_hc_Free(block);
    }
  }
  hk->dalFree(temp);
}

// Reduces the hook's answer to 0 or 1. tmq_hc_Create hands this function to the host in stage 5.
int tmq_hc_MapFileTest(const char* name, int mode) { return tmq_hc_Hooks()->dalFileTest(name, mode) ? 1 : 0; }

// Timers belong to the core's main window. A result of 0 also covers a missing core or timer slot,
// so callers cannot tell these cases apart.
uintptr_t tmq_hc_SetRenderTimer(uintptr_t id, uint32_t ms, TmqTimerProc proc) {
  TmqCore* core = tmq_hc_GetCore();
  if (!core || !core->portApi.setTimer) return 0;
  return core->portApi.setTimer(core->mainWindow, id, ms, proc);
}

int tmq_hc_KillRenderTimer(uintptr_t timer, uintptr_t id) {
  TmqCore* core = tmq_hc_GetCore();
  if (!core || !core->portApi.killTimer) return 0;
  return core->portApi.killTimer(core->mainWindow, timer, id);
}

// Builds the whole engine in a fixed order. The stage callback lets the host supply settings at
// set points, called in the order 0, 1, 3, 2, 4, 5, 6, and stops the creation by returning -1;
// progress reports steps 0 to 10. Nothing is undone here on failure: tmq_hc_Destroy releases what
// exists, going by the core flags and by null handles, so each new resource needs a matching test
// there.
int tmq_hc_Create(TmqContext* context, TmqCreateParams* p, TmqProgressFn progress, TmqStageFn stage) {
  if (!context || !p || !progress || !stage) return TMQ_ERR_BAD_ARGUMENT;
  // Clear from the magic up to the get-interface function. Blocks still live in
  // the shared arena (a core made with that model) keep their arena record.
  if (context->arenaUseCount <= 0) {
    context->arenaMapping = nullptr;
    context->arenaView = nullptr;
    context->arenaUseCount = 0;
    context->arenaBump = nullptr;
  }
  context->magic = context->loadKey;
  TmqCore* core = context->core;
  if (!core) return TMQ_ERR_NO_MEMORY;
  TmqModuleHooks* hk = tmq_hc_Hooks();
  // Marks the creation as ended on success and failure alike, so this flag says nothing about the
  // outcome.
  auto end = [core](int status) {
    core->flags |= TMQ_CORE_CREATION_ENDED;
    return status;
  };
  const uint32_t cf = p->createFlags;

  tmq_hc_ApplyMemoryModel(core, static_cast<int>((cf & TMQ_CF_MEMORY_MASK) >> TMQ_CF_MEMORY_SHIFT));
  if (!core->portApi.postMessage) return end(TMQ_ERR_NO_MESSAGE_SLOTS);
  if (!p->unitIdText || !p->hmiRecordB) return end(TMQ_ERR_NO_STATE);

  core->flags |= TMQ_CORE_CREATING | TMQ_CORE_HOST_PARAMS_FIXED;
  if (cf & TMQ_CF_CATALOG_MODE) core->flags |= TMQ_CORE_CATALOG_MODE; else core->flags &= ~TMQ_CORE_CATALOG_MODE;
  if (cf & TMQ_CF_ONLINE) core->flags |= TMQ_CORE_ONLINE; else core->flags &= ~TMQ_CORE_ONLINE;
  const bool online = (cf & TMQ_CF_ONLINE) != 0;

  // Phase 0: engine settings.
  if (stage(0, context, nullptr) == -1) return end(TMQ_ERR_STAGE);
  progress(0, context, nullptr);
  if (int r = tmq_hc_InitEngine(context, p); r != 0) return end(r);
  TmqEngine* e = context->engine;
  TmqHcState* s = core->state;
  if (!e || !s) return end(TMQ_ERR_NO_MEMORY);
  e->mapView[0] = static_cast<uint8_t>(p->displayFlags & 0xFF);
  if (int r = hk->portingStart(context); r != 0) return end(r);
  progress(1, context, nullptr);

  // Module work areas.
  if (!hk->mapState()) return end(TMQ_ERR_NO_MEMORY);
  if (hk->storesSetup(context, p) != 0) return end(TMQ_ERR_NO_MEMORY);
  s->routeLock1 = new_lock(core);
  s->routeLock2 = new_lock(core);
  s->routeEvent = core->portApi.createEvent ? core->portApi.createEvent(0, 1) : nullptr;

  s->messageBase = p->messageBase ? p->messageBase : kDefaultMessageBase;
  core->sync.messageBase = s->messageBase;
  progress(2, context, nullptr);

  // Data heap, raised to the renderer's minimum for the display mode.
  uint32_t heap = p->dataHeapSize;
  const uint32_t mode = (p->displayFlags >> 8) & 0xF;
  // Mode 1 needs 16 MiB, more than the 12 MiB the formula would give it. Mode 2 gives 2 * 4 + 8 =
  // 16 MiB and mode 3 gives 20 MiB.
  uint32_t minimum = mode == 0 ? 0 : mode == 1 ? 0x1000000u : mode * 0x400000u + 0x800000u;
  if (heap < minimum) heap = minimum;
  // The data engine's work area, its regions and its heap live in this block.
  if (heap < tmq_hc_DalMinimumHeap()) heap = tmq_hc_DalMinimumHeap();
  // Written back so that hooks which receive the parameters later see the size really allocated.
  p->dataHeapSize = heap;
  e->dataHeap = core->portApi.alloc ? core->portApi.alloc(heap) : nullptr;
  if (!e->dataHeap) return end(TMQ_ERR_NO_MEMORY);
  e->dataHeapSize = heap;

  // Phase 1: paths.
  std::strcpy(s->cameraFile, "CAMERA.QVD");
  // The record holds the field size and pointers to the live fields, so the host's writes in stage
  // 1 land directly in the engine and the state.
  TmqPathRecord paths{int32_t(TMQ_PATH_FIELD), e->dataRoot,    s->programRoot,    s->paramFolder, s->poiDataPath,
                      s->extraDataPath,        s->userDataFolder, s->cameraFile, s->paramsRoot};
  progress(3, context, nullptr);
  if (stage(1, context, &paths) == -1) return end(TMQ_ERR_STAGE);
  if (tmq_hc_SetupPaths(e, s, &paths) != 0) return end(TMQ_ERR_BAD_PATHS);
  if (int r = hk->mapSetup(context, p); r != 0) return end(r);

  // Phases 3 and 2: module settings and patch level.
  if (stage(3, context, nullptr) == -1) return end(TMQ_ERR_STAGE);
  e->coordTransform = p->coordTransform;
  e->hmiRecordB = p->hmiRecordB;
  s->unitIdText = p->unitIdText;
  // Starting at 1 means that a host which leaves the word alone opens no extra set.
  uint32_t patchWord = 1;
  if (stage(2, context, &patchWord) == -1) return end(TMQ_ERR_STAGE);
  // The extra POI set opens only when the data set's patch level matches.
  if (!(patchWord & 1)) e->mapView[1] = static_cast<uint8_t>(hk->poiOpenExtraSet((patchWord >> 1) & 1) ? 1 : 0);
  else e->mapView[1] = 1;
  if (patchWord & 2) hk->poiOpenExtraSet(2);
  // Cleared just before hk->dalInit starts working in this block. Clearing it any later would wipe
  // the data engine's own state.
  std::memset(e->dataHeap, 0, heap);
  e->mapView[2] = (cf & TMQ_CF_MAP_SWITCH) ? 1 : 0;
  e->mapView[3] = (p->displayFlags & 0x1000) ? 1 : 0;

  // Data engine, POI engine, data catalogue.
  if (int r = hk->dalInit(context, s->paramsRoot[0] ? s->paramsRoot : nullptr); r != 0) return end(r);
  // Set as soon as the data engine is open, so that a failure in any later step still gets it
  // closed in tmq_hc_Destroy.
  core->flags |= TMQ_CORE_DATA_OPEN;
  if (int r = hk->poiStart(context); r != 0) return end(r);
  // The paths are already normalised; the null engine selects the mode that hands extraDataPath to
  // the data engine, which has to be running by now.
  tmq_hc_SetupPaths(nullptr, s, nullptr);
  e->dataValue = p->dataValue;
  // The engine data catalogue: the stored-route catalogue and the route shape buffer.
  if (int r = hk->catalogueStart(context); r != 0) return end(r);
  progress(4, context, nullptr);
  // The one start hook that may be absent; the others are called without a test.
  if (hk->guidanceStart != nullptr) {
    if (int r = hk->guidanceStart(context, p); r != 0) return end(r);
  }
  if (int r = hk->routeStart(context, p); r != 0) return end(r);
  if (int r = hk->rendererDefaults(context); r != 0) return end(r);
  progress(5, context, nullptr);
  if (cf & TMQ_CF_EVENTS_MODULE) {
    if (int r = hk->eventsStart(context); r != 0) return end(r);
  }
  progress(6, context, nullptr);

  // Phase 4: GL.
  e->activeMapHeader = hk->dalActiveMapHeader();
  register_update_folders(core, e);
  if (stage(4, context, reinterpret_cast<void*>(&tmq_ui_CoreGlInit)) == -1) return end(TMQ_ERR_STAGE);
  // From here on tmq_hc_Destroy runs the full module shutdown. A creation that fails earlier skips
  // the renderer, guidance and route releases.
  core->flags |= TMQ_CORE_STARTED;
  // The active map set's two header words, unless the state holds them; the
  // second pair takes a copy when it is empty.
  if (s->headerWords[0] == 0 && s->headerWords[1] == 0) {
    auto pair = reinterpret_cast<int (*)(int32_t*, int32_t*)>(core->baseApi.mapSetHeaderWords);
    int32_t a = 0, b = 0;
    // A missing slot or a failed call leaves both words at 0 and is not an error.
    if (pair && pair(&a, &b) == 0) {
      s->headerWords[0] = static_cast<uint32_t>(a);
      s->headerWords[1] = static_cast<uint32_t>(b);
    }
  }
  if (s->headerWords[2] == 0 && s->headerWords[3] == 0) {
    s->headerWords[2] = s->headerWords[0];
    s->headerWords[3] = s->headerWords[1];
  }
  if (int r = hk->poiResultBuffers(context); r != 0) return end(r);
  if (cf & TMQ_CF_SCRATCH_BLOCK) {
    // Taken from the data engine's allocator, so it must go back through hk->dalFree before that
    // engine is closed.
    s->scratchBlock = hk->dalAlloc(kScratchSize);
    if (!s->scratchBlock) return end(TMQ_ERR_NO_MEMORY);
    // Only the first 65536 of the 86040 bytes are cleared; do not count on zeroes in the remaining
    // 20504.
    std::memset(s->scratchBlock, 0, 65536);
  }
  if (online || (cf & TMQ_CF_EVENTS_MODULE) || (cf & TMQ_CF_DATA_LOCKS)) {
    core->dataLock = new_lock(core);
    core->dataLock2 = new_lock(core);
    // The data engine and the catalogue share dataLock through these callbacks, which is why both
    // are closed before the lock is deleted in tmq_hc_Destroy.
    hk->dalSetLockCallbacks(core->dataLock, tmq_hc_LockCallback, tmq_hc_UnlockCallback);
    tmq_hc_SetCatalogLock(tmq_hc_LockCallback, tmq_hc_UnlockCallback, core->dataLock);
  }
  hk->pinyinLoad(context);
  hk->storesLoad(context);
  {
    int r = hk->locStart(context, p);
    if (r == 0) progress(7, context, nullptr);
    else return end(r);
  }
  if (int r = hk->voiceSetParams(context, p); r != 0) return end(r);
  progress(8, context, nullptr);
  e->core = core;
  {
    const uint32_t shift = s->rendererCacheShift;
    // The cache size is a power of two: shift 10 gives 1024, and an untouched shift of 0 gives 1.
    // Shifting a 32-bit value by 32 or more is undefined in C++, so such shifts give 0.
    const uint32_t cache = shift >= 32 ? 0 : 1u << shift;
    if (int r = hk->rendererStart(context, cache, static_cast<int>(mode)); r != 0) return end(r);
  }
  progress(9, context, nullptr);
  tmq_hc_LoadMapParts(&s->mapParts, tmq_hc_Alloc);
  progress(10, context, nullptr);

  // Phases 5 and 6: user data and last loads.
  if (stage(5, context, reinterpret_cast<void*>(tmq_hc_MapFileTest)) == -1) return end(TMQ_ERR_STAGE);
  if (stage(6, context, nullptr) == -1) return end(TMQ_ERR_STAGE);
  if (int r = hk->mapStateStart(context); r != 0) return end(r);

  // Core lock, task queue and worker.
  if (!(cf & TMQ_CF_NO_WORKER)) {
    TmqTaskQueue* q = s->taskQueue;
    s->coreLock = new_lock(core);
    if (!s->coreLock || !q) return end(TMQ_ERR_NO_WORKER);
    q->wakeEvent = core->portApi.createEvent(0, 0);
    if (!q->wakeEvent) return end(TMQ_ERR_NO_WORKER);
    q->lock = new_lock(core);
    if (!q->lock) return end(TMQ_ERR_NO_WORKER);
    q->head = 0;
    q->count = 0;
    // The thread starts last, once the lock, the wake event and the empty queue exist, because it
    // may run at once.
    core->workerThread = core->portApi.createThread(tmq_hc_TaskThread, context);
    if (!core->workerThread) return end(TMQ_ERR_NO_WORKER);
    core->portApi.setThreadPriority(core->workerThread, 2);
  }
  s->coreLock2 = new_lock(core);
  if (!s->coreLock2) return end(-1);
  core->baseApi.uncompress = tmq_hc_UncompressLocked;
  if (!(cf & TMQ_CF_NO_WORKER)) {
    tmq_hc_InitApiTables(core, 0);
  } else {
    // These locks are made here only in the mode without a worker. tmq_hc_Destroy passes them to
    // delete_lock in both modes, where a null one does no harm.
    if (online || (cf & TMQ_CF_EVENTS_MODULE) || (cf & TMQ_CF_SCRATCH_BLOCK)) {
      s->guidanceLock = new_lock(core);
      s->viewRectLock = new_lock(core);
    }
    s->moduleLocks[0] = new_lock(core);
    s->moduleLocks[1] = new_lock(core);
  }
  // The sync jobs' states are guarded in both modes.
  if (!core->sync.lock) core->sync.lock = new_lock(core);
  return end(0);
}

// Takes down a full or partial creation and returns 0 in every case. The order carries the logic:
// the worker is joined before its queue goes, modules stop before the data engine closes, and
// locks go after their users. The core itself stays allocated and attached to the context.
// core->state is left set until late because the hooks called before that receive the context.
int tmq_hc_Destroy(TmqContext* context) {
  if (!context) return 0;
  TmqCore* core = context->core;
  TmqModuleHooks* hk = tmq_hc_Hooks();
  if (core) {
    core->flags |= TMQ_CORE_SHUTTING_DOWN;
    TmqHcState* s = core->state;
    if (s) {
      hk->mapStopTimer(context);
      if (s->scratchBlock) hk->dalFree(s->scratchBlock);
      s->scratchBlock = nullptr;
      hk->simStop(context);
      hk->poiRelease(context);
      if (core->extraUserRecord) tmq_hc_Free(core->extraUserRecord);
      core->extraUserRecord = nullptr;
      delete_lock(core, &core->drawLock);
      delete_lock(core, &s->moduleLocks[0]);
      delete_lock(core, &s->moduleLocks[1]);
      delete_lock(core, &s->viewRectLock);
      delete_lock(core, &s->guidanceLock);
    }
    if (core->workerThread) {
      // The shutdown flag is already set when this task wakes the worker. The wait has no time
      // limit and must finish before the queue's lock, its event and coreLock are deleted below.
      tmq_hc_PostTask(TMQ_TASK_WAKE, 0, 0);
      core->portApi.wait(core->workerThread, plat::kInfinite);
      core->portApi.closeThread(core->workerThread);
      core->workerThread = nullptr;
    }
    if (s) {
      // Jobs are stopped before their callbacks are cleared and before sync.lock is deleted
      // further down.
      tmq_hc_StopAllSyncJobs();
      core->sync.syncFn = nullptr;
      core->sync.mergeFn = nullptr;
      if (TmqTaskQueue* q = s->taskQueue) {
        delete_lock(core, &q->lock);
        if (q->wakeEvent) core->portApi.closeEvent(q->wakeEvent);
        q->wakeEvent = nullptr;
      }
      delete_lock(core, &s->coreLock);
      // The traffic module reads the matched position of the location module
      // when the route is reset below: it stops before that module goes.
      if (core->flags & TMQ_CORE_STARTED) hk->eventsStop(context);
      hk->voiceRelease(context);
      hk->locRelease(context);
      // One call releases entries and items, since tmq_hc_LoadMapParts puts them in a single
      // block.
      if (s->mapParts.entries) tmq_hc_Free(s->mapParts.entries);
      s->mapParts = TmqMapPartTable{};
      delete_lock(core, &core->sync.lock);
    }
    if (core->flags & TMQ_CORE_STARTED) {
      tmq_hc_ResetModules(0xFFFF, 0);
      // GL goes before the renderer its map scene hangs on.
      if (core->flags & TMQ_CORE_GL_ACTIVE) reinterpret_cast<int (*)()>(core->glApi.slot[21])();
      hk->rendererShutdown(context);
      // On a started core with a state this hook has already run above, so it has to accept a
      // second call.
      hk->eventsStop(context);
      hk->guidanceRelease(context);
      hk->routeRelease(context);
    }
    if (core->flags & TMQ_CORE_STARTED) hk->poiCloseExtraSet();
    // The catalogue's files and shape buffer go before the locks it uses.
    tmq_hc_CatalogDestroy(context->engine);
    // A creation that failed after the data engine opened still closes it.
    if (core->flags & (TMQ_CORE_STARTED | TMQ_CORE_DATA_OPEN)) hk->dalClose(context);
    // Cleared so that another call does not shut the same modules down again.
    core->flags &= ~(TMQ_CORE_STARTED | TMQ_CORE_DATA_OPEN);
    delete_lock(core, &core->optionLock);
    delete_lock(core, &core->dataLock);
    delete_lock(core, &core->dataLock2);
    if (s) {
      hk->storesRelease(context);
      if (s->routeLock1) {
        // The route timers are stopped while the lock is held, so no other holder of routeLock1 is
        // active at that moment.
        core->portApi.enterLock(s->routeLock1);
        core->portApi.killTimer(core->mainWindow, 0, kRouteTimer1);
        core->portApi.killTimer(core->mainWindow, 0, kRouteTimer2);
        core->portApi.leaveLock(s->routeLock1);
      }
      delete_lock(core, &s->routeLock1);
      if (s->routeLock2) {
        // Entering and leaving at once waits for a current holder to finish before the lock is
        // deleted.
        core->portApi.enterLock(s->routeLock2);
        core->portApi.leaveLock(s->routeLock2);
      }
      delete_lock(core, &s->routeLock2);
      if (s->routeEvent) {
        // The wait is bounded, and the event is closed whether or not it was signalled.
        core->portApi.wait(s->routeEvent, 10);
        core->portApi.closeEvent(s->routeEvent);
        s->routeEvent = nullptr;
      }
      if (s->receivedDataEvent) core->portApi.closeEvent(s->receivedDataEvent);
      s->receivedDataEvent = nullptr;
      delete_lock(core, &s->coreLock2);
      core->state = nullptr;
      free_engine_block(core, s);
    }
    TmqEngine* e = context->engine;
    if (e) {
      // The heap came straight from portApi.alloc, so it goes back through portApi.free, and only
      // after the data engine working inside it has closed.
      if (e->dataHeap && core->portApi.free) core->portApi.free(e->dataHeap);
      e->dataHeap = nullptr;
      // The record's contents go first, then the record, then the engine block that holds the
      // pointer to it, along with the module areas inside that block.
      if (hk->rendererRelease) hk->rendererRelease(e->rendererRecord);
      free_engine_block(core, e->rendererRecord);
      free_engine_block(core, e);
    }
    if (core->backBuffer) free_engine_block(core, core->backBuffer);
    core->backBuffer = nullptr;
    core->engine = nullptr;
    // Clearing this is what lets a later tmq_hc_InitEngine build a new engine; it returns early
    // while the pointer is set.
    context->engine = nullptr;
    tmq_port_CloseWaveOnce();
  } else {
    context->engine = nullptr;
  }
  hk->portingRelease();
  return 0;
}

// ---- host drawing callbacks handed to the renderer ----

namespace {

using Gfx7 = intptr_t (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
using Gfx2 = intptr_t (*)(intptr_t, intptr_t);

// Holds the core's draw lock for the length of a scope, so every return path leaves it. With no
// drawLock both ends do nothing. The lock is looked up again on exit, so it must not be created or
// deleted while a scope is open.
struct DrawLockScope {
  explicit DrawLockScope(TmqCore* c) : core(c) {
    if (core && core->drawLock) core->portApi.enterLock(core->drawLock);
  }
  ~DrawLockScope() {
    if (core && core->drawLock) core->portApi.leaveLock(core->drawLock);
  }
  TmqCore* core;
};

}  // namespace

// Forwards to the host's graphics slot 40 under the draw lock, and returns -1 when there is no
// core or no such slot. After a result of 0 the kind value is rewritten in place: 6 becomes 4,
// anything else becomes 3. On other results it is not changed here.
intptr_t tmq_hc_HostGfxText(intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5, intptr_t a6,
                            intptr_t kindOut) {
  TmqCore* core = tmq_hc_GetCore();
  if (!core || !core->gfxApi.slot[40]) return -1;
  DrawLockScope lock(core);
  intptr_t r = reinterpret_cast<Gfx7>(core->gfxApi.slot[40])(a1, a2, a3, a4, a5, a6, kindOut);
  if (r == 0 && kindOut) {
    int32_t* kind = reinterpret_cast<int32_t*>(kindOut);
    *kind = *kind == 6 ? 4 : 3;
  }
  return r;
}

// Same guard and lock as tmq_hc_HostGfxText, but through slot 43, and the last argument is passed
// on without being rewritten afterwards.
intptr_t tmq_hc_HostGfxText2(intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5, intptr_t a6,
                             intptr_t a7) {
  TmqCore* core = tmq_hc_GetCore();
  if (!core || !core->gfxApi.slot[43]) return -1;
  DrawLockScope lock(core);
  return reinterpret_cast<Gfx7>(core->gfxApi.slot[43])(a1, a2, a3, a4, a5, a6, a7);
}

// The two-argument variant, through slot 39. The cast must match the host function's real
// signature, because the slots carry no type.
intptr_t tmq_hc_HostGfxSelect(intptr_t a1, intptr_t a2) {
  TmqCore* core = tmq_hc_GetCore();
  if (!core || !core->gfxApi.slot[39]) return -1;
  DrawLockScope lock(core);
  return reinterpret_cast<Gfx2>(core->gfxApi.slot[39])(a1, a2);
}
