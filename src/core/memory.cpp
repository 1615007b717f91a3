// Creation parameters, core initialisation and release, the three memory
// models and the preset arena.
#include <cstring>
#include <new>
#include <string>

#include "core/core_block.h"
#include "core/os_services.h"
#include "core/shared_services.h"
#include "platform/memory.h"

void tmq_hc_InitCreateParams(TmqCreateParams* p) {
  if (!p) return;
  std::memset(static_cast<void*>(p), 0, sizeof *p);
  p->dataHeapSize = 0xD00000;
  p->hisTrackCapacity = 20;
  p->oftenUsedCapacity = 8;
  p->hisPosCapacity = 20;
  p->userCameraCapacity = 500;
  p->addressBookCapacity = 500;
  p->countC = 20;
  p->countD = 5;
  p->avoidRoadCapacity = 0;
  p->countE = 10;
  p->countF = 500;
  p->countG = 2;
  p->countH = 1;
  p->countI = 32;
  p->colorDepth = 16;
  p->createFlags = TMQ_CF_DEFAULT;
}

// ---- memory models ----

void* tmq_port_HeapAlloc(size_t size) { return plat::heap_alloc(size); }

void tmq_port_HeapFree(void* block) {
  if (block) plat::heap_free(block);
}

void* tmq_port_VirtualAlloc(size_t size) {
  void* base = plat::virtual_reserve(size);
  if (!base) return nullptr;
  if (!plat::virtual_commit(base, size)) {
    plat::virtual_release(base);
    return nullptr;
  }
  return base;
}

void tmq_port_VirtualFree(void* block) {
  if (block) plat::virtual_release(block);
}

namespace {
std::string g_arenaName = TMQ_SHARED_ARENA_NAME;
}  // namespace

void tmq_port_SetSharedArenaName(const char* name) { g_arenaName = name ? name : TMQ_SHARED_ARENA_NAME; }
const char* tmq_port_SharedArenaName() { return g_arenaName.c_str(); }

int tmq_port_MapSharedArena() {
  TmqContext* c = tmq_hc_GetContext();
  if (!c->arenaMapping) {
    plat::Handle h = plat::create_shared_mapping(g_arenaName.c_str(), TMQ_SHARED_ARENA_SIZE);
    if (!h) return -1;
    void* view = plat::map_view(h);
    if (!view) {
      plat::close_handle(h);
      return -1;
    }
    c->arenaMapping = h;
    c->arenaView = static_cast<uint8_t*>(view);
    c->arenaBump = nullptr;
  }
  return c->arenaView ? 0 : -1;
}

void tmq_port_UnmapSharedArena() {
  TmqContext* c = tmq_hc_GetContext();
  if (c->arenaView) plat::unmap_view(c->arenaView);
  if (c->arenaMapping) plat::close_handle(static_cast<plat::Handle>(c->arenaMapping));
  c->arenaView = nullptr;
  c->arenaMapping = nullptr;
  // The next mapping starts its blocks again at its own base.
  c->arenaBump = nullptr;
}

void* tmq_port_ArenaAlloc(size_t size) {
  TmqContext* c = tmq_hc_GetContext();
  if (tmq_port_MapSharedArena() != 0) return nullptr;
  uint8_t* base = c->arenaView;
  if (!c->arenaBump) c->arenaBump = base;
  size_t used = static_cast<size_t>(c->arenaBump - base);
  if (size > TMQ_SHARED_ARENA_SIZE - used) return nullptr;
  ++c->arenaUseCount;
  uint8_t* block = c->arenaBump;
  size_t next = (used + size + 3) & ~size_t{3};
  if (next > TMQ_SHARED_ARENA_SIZE) next = TMQ_SHARED_ARENA_SIZE;
  c->arenaBump = base + next;
  return block;
}

void tmq_port_ArenaRelease(void*) {
  TmqContext* c = tmq_hc_GetContext();
  if (c->arenaUseCount <= 0) return;  // nothing live: a stray release changes nothing
  if (--c->arenaUseCount == 0) tmq_port_UnmapSharedArena();
}

namespace {

void model_pair(int model, TmqAllocFn* alloc, TmqFreeFn* free) {
  switch (model) {
    case TMQ_MEM_HEAP:
      *alloc = tmq_port_HeapAlloc;
      *free = tmq_port_HeapFree;
      break;
    case TMQ_MEM_SHARED_ARENA:
      *alloc = tmq_port_ArenaAlloc;
      *free = tmq_port_ArenaRelease;
      break;
    default:
      *alloc = tmq_port_VirtualAlloc;
      *free = tmq_port_VirtualFree;
      break;
  }
}

}  // namespace

void tmq_hc_ApplyMemoryModel(TmqCore* core, int model) {
  if (!core || model < TMQ_MEM_HEAP || model > TMQ_MEM_SHARED_ARENA) return;
  model_pair(model, &core->portApi.alloc, &core->portApi.free);
}

// ---- core block ----

int tmq_hc_InitCore(TmqContext* context, int model, const TmqHostServices* services) {
  if (!context) return TMQ_ERR_BAD_ARGUMENT;
  TmqHostServices builtin{};
  if (!services || !services->alloc || !services->free) {
    model_pair(model, &builtin.alloc, &builtin.free);
    services = &builtin;
  }
  const size_t osSize = tmq_port_GetOsServicesSize();
  const size_t coreSize = (sizeof(TmqCore) + alignof(TmqOsServices) - 1) & ~(alignof(TmqOsServices) - 1);
  void* block = services->alloc(coreSize + osSize);
  if (!block) return TMQ_ERR_NO_MEMORY;
  std::memset(block, 0, coreSize + osSize);
  TmqCore* core = new (block) TmqCore{};
  context->core = core;
  if (osSize != 0) core->osServices = reinterpret_cast<TmqOsServices*>(static_cast<uint8_t*>(block) + coreSize);
  core->releaseCore = services->free;
  tmq_hc_InitApiTables(core, 1);
  if (services->open && services->read && services->write && services->seek && services->tell &&
      services->close) {
    core->portApi.open = services->open;
    core->portApi.read = services->read;
    core->portApi.write = services->write;
    core->portApi.seek = services->seek;
    core->portApi.tell = services->tell;
    core->portApi.close = services->close;
  }
  core->sync.port = &core->portApi;
  core->portApi.alloc = services->alloc;
  core->portApi.free = services->free;
  context->getModule = tmq_hc_GetModule;
  tmq_hc_ConnectSharedServices(context);
  return TMQ_OK;
}

void tmq_hc_ReleaseCore(TmqContext* context) {
  if (!context || !context->core) return;
  TmqCore* core = context->core;
  TmqFreeFn release = core->releaseCore;
  tmq_hc_DisconnectSharedServices(context);
  context->core = nullptr;
  if (release) release(core);
}

// ---- preset arena and the core's allocation pair ----

void tmq_hc_SetPresetArena(TmqCore* core, void* buffer1, void* buffer2, uint32_t length) {
  if (!core) return;
  core->presetSize = 0;
  core->presetBase = core->presetEnd = core->presetBump = nullptr;
  if (!(core->flags & TMQ_CORE_PRESET_ALLOWED) || length == 0 || !buffer1 || !buffer2) return;
  uint8_t* b1 = static_cast<uint8_t*>(buffer1);
  if (b1 + length != static_cast<uint8_t*>(buffer2)) return;
  core->presetBase = b1;
  core->presetBump = b1;
  core->presetEnd = b1 + 2 * size_t{length};
  core->presetSize = 2 * length;
}

void* tmq_hc_Alloc(size_t size) {
  TmqCore* core = tmq_hc_GetCore();
  if (!core) return nullptr;
  if (core->presetSize != 0) {
    size = (size + 3) & ~size_t{3};
    size_t left = static_cast<size_t>(core->presetEnd - core->presetBump);
    if (size <= left) {
      uint8_t* block = core->presetBump;
      core->presetBump += size;
      return block;
    }
  }
  return core->portApi.alloc ? core->portApi.alloc(size) : nullptr;
}

void tmq_hc_Free(void* block) {
  TmqCore* core = tmq_hc_GetCore();
  if (!core || !block) return;
  uint8_t* b = static_cast<uint8_t*>(block);
  if (core->presetSize != 0 && b >= core->presetBase && b < core->presetEnd) return;
  if (core->portApi.free) core->portApi.free(block);
}
