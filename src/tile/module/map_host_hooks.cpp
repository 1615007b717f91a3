// The renderer's host hooks and host services in the running engine: the
// renderer's symbol requests (POI and symbol-layer symbols, label plates,
// direction arrows) go to the map module's symbol drawing, its fallback
// polygons to its own polygon fill, and its threads, locks, events and time to
// the core's platform service table.
#include <cstdint>

#include "core/context.h"
#include "core/port_api.h"
#include "tile/fill/polygon_fill.h"
#include "tile/module/map_module.h"
#include "tile/module/map_symbols.h"
#include "tile/render/render.h"

namespace {

constexpr int32_t kPlainFill = 4;  // pattern kind of a plain-colour fill

TmqCore* g_core = nullptr;  // the core whose platform services the renderer was given

// A renderer symbol request as the module's symbol item: the kind and band
// bits keep their places; the symbol id serves as the item's picture and value.
int DrawSymbol(void*, const TmqMapSymbolRequest* request) {
  if (request == nullptr || request->symbolId < 0) return 0;  // no picture: the renderer draws its own
  TmqHcMapSymbolItem item{};
  item.flags = request->flags;
  item.value = request->symbolId;
  item.mainValue = request->symbolId;
  item.pictureId = request->symbolId;
  item.secondValue = static_cast<int16_t>(request->symbolId);
  item.width = request->width;
  item.height = request->height;
  item.window = request->window;
  item.x = request->x;
  item.y = request->y;
  item.scale = 1.0f;
  return tmq_hc_map_DrawMapSymbol(&item) == 1 ? 1 : 0;
}

int FillPolygon(void* host, const int32_t* points, int32_t count, uint32_t fill, uint32_t outline, uint16_t width,
                int window) {
  auto* r = static_cast<TmqTileRenderer*>(host);
  if (r == nullptr || points == nullptr || count < 3) return -1;
  return tmq_tile_FillPolygon(r, reinterpret_cast<const TmqMapPoint*>(points), count, width, outline, fill, 0, 0,
                              kPlainFill, nullptr, nullptr, window);
}

const TmqPortApi* Port() { return g_core != nullptr ? &g_core->portApi : nullptr; }

void* CreateThread(uint32_t (*procedure)(void*), void* argument) { return Port()->createThread(procedure, argument); }
int CloseThread(void* thread, uint32_t* exitCode) {
  if (exitCode != nullptr) *exitCode = 0;
  return Port()->closeThread(thread);
}
void* CreateLock() { return Port()->createLock(); }
void DeleteLock(void* lock) { Port()->deleteLock(lock); }
void EnterLock(void* lock) { Port()->enterLock(lock); }
void LeaveLock(void* lock) { Port()->leaveLock(lock); }
void* CreateEvent(int initialState, int manualReset) { return Port()->createEvent(initialState, manualReset); }
int ResetEvent(void* event) { return Port()->resetEvent(event); }
int SetEvent(void* event) { return Port()->setEvent(event); }
void DeleteEvent(void* event) { Port()->closeEvent(event); }
int Wait(void* handle, int32_t timeoutMs) {
  return Port()->wait(handle, timeoutMs < 0 ? UINT32_MAX : static_cast<uint32_t>(timeoutMs));
}
// Words 11 and 12 are never called; the renderer counts its services complete
// only with every word present.
void NotCalled() {}
int ReadTime(int32_t, int32_t* out) {
  if (out == nullptr) return -1;
  *out = static_cast<int32_t>(Port()->tickCount());
  return 0;
}

// The drawing work areas come from the platform's heap (the C heap, so that
// blocks the renderer made before the join are given back alike), and the
// shared polygon-fill work area is used under a lock of the platform's.
int (*g_deleteLock)(TmqLock) = nullptr;
void (*g_enterLock)(TmqLock) = nullptr;
void (*g_leaveLock)(TmqLock) = nullptr;
void* AllocateWorkArea(void*, size_t bytes) { return tmq_port_HeapAlloc(bytes); }
void ReleaseWorkArea(void*, void* block) { tmq_port_HeapFree(block); }
void LockWorkArea(void* lock) { g_enterLock(lock); }
void UnlockWorkArea(void* lock) { g_leaveLock(lock); }

void JoinWorkAreas(TmqTileRenderer* r, const TmqPortApi& p) {
  if (r->hooks.allocate == nullptr && r->hooks.release == nullptr) {
    r->hooks.allocate = AllocateWorkArea;
    r->hooks.release = ReleaseWorkArea;
  }
  if (r->hooks.lockHandle != nullptr || !p.createLock || !p.deleteLock || !p.enterLock || !p.leaveLock) return;
  void* lock = p.createLock();
  if (lock == nullptr) return;
  g_deleteLock = p.deleteLock;
  g_enterLock = p.enterLock;
  g_leaveLock = p.leaveLock;
  r->hooks.lockHandle = lock;
  r->hooks.lock = LockWorkArea;
  r->hooks.unlock = UnlockWorkArea;
}

bool PortComplete(const TmqPortApi& p) {
  return p.createThread && p.closeThread && p.createLock && p.deleteLock && p.enterLock && p.leaveLock &&
         p.createEvent && p.resetEvent && p.setEvent && p.closeEvent && p.wait && p.tickCount;
}

}  // namespace

void tmq_hc_map_JoinRendererHost(TmqTileRenderer* r, TmqCore* core) {
  if (r == nullptr) return;
  r->hooks.host = r;
  r->hooks.drawMapSymbol = DrawSymbol;
  r->hooks.fillPolygon = FillPolygon;
  if (core != nullptr) JoinWorkAreas(r, core->portApi);
  if (core == nullptr || !PortComplete(core->portApi) || (r->flagWord & kRendererHostServices) != 0) return;
  g_core = core;
  TmqTileHostServices s{};
  s.createThread = CreateThread;
  s.closeThread = CloseThread;
  s.createLock = CreateLock;
  s.deleteLock = DeleteLock;
  s.enterLock = EnterLock;
  s.leaveLock = LeaveLock;
  s.createEvent = CreateEvent;
  s.resetEvent = ResetEvent;
  s.setEvent = SetEvent;
  s.deleteEvent = DeleteEvent;
  s.wait = Wait;
  s.spare11 = reinterpret_cast<void*>(NotCalled);
  s.spare12 = reinterpret_cast<void*>(NotCalled);
  s.readTime = ReadTime;
  tmq_tile_SetHostServices(r, &s);
}

void tmq_hc_map_LeaveRendererHost(TmqTileRenderer* r) {
  if (r == nullptr) return;
  if (r->hooks.lockHandle != nullptr && r->hooks.lock == LockWorkArea && g_deleteLock != nullptr)
    g_deleteLock(r->hooks.lockHandle);
  r->hooks = TmqTileHostHooks{};
}
