// The platform service table: its installer, the operating-system slots and
// the engine's wrappers over the current core's table.
#include "core/port_api.h"

#include <cstdio>
#include <cstring>

#include "core/core_block.h"
#include "core/module_hooks.h"
#include "core/os_services.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace {

plat::Handle H(TmqHandle h) { return static_cast<plat::Handle>(h); }

TmqHandle port_CreateThread(TmqThreadProc proc, void* parameter) {
  return plat::create_thread(proc, parameter);
}
int port_CloseThread(TmqHandle thread) { return plat::close_handle(H(thread)) ? 1 : 0; }
// Level 0 raises the thread, 2 lowers it, and everything else, including values outside 0 to 2,
// ends at normal priority.
int port_SetThreadPriority(TmqHandle thread, int level) {
  int system = level == 0 ? plat::kPriorityAboveNormal
               : level == 2 ? plat::kPriorityBelowNormal
                            : plat::kPriorityNormal;
  return plat::set_thread_priority(H(thread), system) ? 1 : 0;
}
// The section's memory comes from the allocator first and is initialised only if there is any; a
// failed allocation reaches the caller as a null lock.
TmqLock port_CreateLock() {
  plat::CriticalSection* s = tmq_port_AllocCriticalSection();
  if (s) plat::init_critical_section(s);
  return s;
}
int port_DeleteLock(TmqLock lock) {
  if (!lock) return 0;
  auto* s = static_cast<plat::CriticalSection*>(lock);
  // The section must be torn down while its memory still exists, so the free comes second.
  plat::delete_critical_section(s);
  tmq_port_FreeCriticalSection(s);
  return 1;
}
void port_EnterLock(TmqLock lock) { plat::enter_critical_section(static_cast<plat::CriticalSection*>(lock)); }
void port_LeaveLock(TmqLock lock) { plat::leave_critical_section(static_cast<plat::CriticalSection*>(lock)); }
TmqHandle port_CreateEvent(int initiallySignalled, int manualReset) {
  // The two flags change places here: the slot takes the initial state first, while the platform
  // call takes the manual-reset choice first.
  return plat::create_event(manualReset != 0, initiallySignalled != 0);
}
int port_ResetEvent(TmqHandle e) { return plat::reset_event(H(e)) ? 1 : 0; }
int port_SetEvent(TmqHandle e) { return plat::set_event(H(e)) ? 1 : 0; }
int port_CloseEvent(TmqHandle e) { return plat::close_handle(H(e)) ? 1 : 0; }
int port_Wait(TmqHandle h, uint32_t ms) {
  uint32_t r = plat::wait(H(h), ms);
  if (r == plat::kWaitObject0) return 0;
  // A time-out keeps its own code so that callers can tell it from a failed wait, which falls
  // through to 2 with every other result.
  if (r == plat::kWaitTimeout) return 1;
  return 2;
}
uintptr_t port_SetTimer(TmqWnd window, uintptr_t id, uint32_t ms, TmqTimerProc proc) {
  return plat::SetTimer(static_cast<plat::HWND>(window), id, ms, reinterpret_cast<plat::TIMERPROC>(proc));
}
// The timer to stop is named by the third argument; the middle one is accepted and dropped. A call
// with (window, 5, 7) kills timer 7.
int port_KillTimer(TmqWnd window, uintptr_t, uintptr_t id) {
  return plat::KillTimer(static_cast<plat::HWND>(window), id) ? 1 : 0;
}
void port_Sleep(uint32_t ms) { plat::sleep_ms(ms); }
uint32_t port_TickCount() { return plat::tick_count(); }
void port_LocalTime(TmqSystemTime* t) {
  if (!t) return;
  // The record is filled by position from this structure, so the order of the values must follow
  // the field order of TmqSystemTime, where the day of the week comes before the day.
  plat::SystemTime s{};
  plat::get_local_time(&s);
  *t = TmqSystemTime{s.year, s.month, s.day_of_week, s.day, s.hour, s.minute, s.second, s.milliseconds};
}
void* port_FileOpen(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  return std::fopen(path, mode);
}
// The result counts whole items, not bytes: with size 4, count 10 and 22 bytes left in the file,
// it is 5.
size_t port_FileRead(void* buffer, size_t size, size_t count, void* file) {
  if (!file || !buffer) return 0;
  return std::fread(buffer, size, count, static_cast<FILE*>(file));
}
size_t port_FileWrite(const void* buffer, size_t size, size_t count, void* file) {
  if (!file || !buffer) return 0;
  return std::fwrite(buffer, size, count, static_cast<FILE*>(file));
}
int port_FileSeek(void* file, int32_t offset, int origin) {
  if (!file) return -1;
  return std::fseek(static_cast<FILE*>(file), offset, origin) == 0 ? 0 : -1;
}
int32_t port_FileTell(void* file) {
  if (!file) return -1;
  // The -1 of a failed ftell survives the narrowing, so -1 means failure here just as it does for
  // a null file.
  return static_cast<int32_t>(std::ftell(static_cast<FILE*>(file)));
}
int port_FileClose(void* file) {
  if (!file) return -1;
  return std::fclose(static_cast<FILE*>(file));
}

}  // namespace

// Slots that the chosen branch does not write keep what the caller's table held, so the message
// slots 31 to 34 must be filled elsewhere or cleared beforehand. Any nonzero flag takes the long
// branch.
void tmq_port_InstallApi(TmqPortApi* t, int flag) {
  if (!t) return;
  if (flag == 0) {
    // tmq_hc_UpdateHostParams compares this slot by address. A table that carries the wrapper is
    // therefore refused by a core whose own slot holds the plain function, and the other way
    // round.
    t->updateHostParams = TmqLocked<tmq_hc_UpdateHostParams>::call;
    return;
  }
  t->createThread = port_CreateThread;
  t->closeThread = port_CloseThread;
  t->setThreadPriority = port_SetThreadPriority;
  t->createLock = port_CreateLock;
  t->deleteLock = port_DeleteLock;
  t->enterLock = port_EnterLock;
  t->leaveLock = port_LeaveLock;
  t->createEvent = port_CreateEvent;
  t->resetEvent = port_ResetEvent;
  t->setEvent = port_SetEvent;
  t->closeEvent = port_CloseEvent;
  t->wait = port_Wait;
  t->setTimer = port_SetTimer;
  t->killTimer = port_KillTimer;
  t->setOrientation = tmq_port_SetScreenOrientation;
  t->setScreenSize = tmq_port_SetScreenSize;
  t->scalePoint = tmq_port_ScalePoint;
  t->unscalePoint = tmq_port_UnscalePoint;
  t->sleep = port_Sleep;
  t->tickCount = port_TickCount;
  t->localTime = port_LocalTime;
  t->open = port_FileOpen;
  t->read = port_FileRead;
  t->write = port_FileWrite;
  t->seek = port_FileSeek;
  t->tell = port_FileTell;
  t->close = port_FileClose;
  // This slot and the next form a pair: a block must go back through the free that belongs to its
  // allocator, so replace both or neither.
  t->alloc = tmq_port_VirtualAlloc;
  t->free = tmq_port_VirtualFree;
  t->updateHostParams = tmq_hc_UpdateHostParams;
}

// ---- wrappers ----

void* tmq_port_FileOpen(const char* path, const char* mode) {
  // The core is looked up on each call, so a replaced table takes effect at once. No core or an
  // empty slot gives the same null as a file that cannot be opened.
  TmqCore* c = tmq_hc_GetCore();
  return c && c->portApi.open ? c->portApi.open(path, mode) : nullptr;
}
size_t tmq_port_FileRead(void* buffer, size_t size, size_t count, void* file) {
  TmqCore* c = tmq_hc_GetCore();
  return c && c->portApi.read ? c->portApi.read(buffer, size, count, file) : 0;
}
size_t tmq_port_FileWrite(const void* buffer, size_t size, size_t count, void* file) {
  TmqCore* c = tmq_hc_GetCore();
  return c && c->portApi.write ? c->portApi.write(buffer, size, count, file) : 0;
}
int tmq_port_FileSeek(void* file, int32_t offset, int origin) {
  TmqCore* c = tmq_hc_GetCore();
  return c && c->portApi.seek ? c->portApi.seek(file, offset, origin) : -1;
}
int32_t tmq_port_FileTell(void* file) {
  TmqCore* c = tmq_hc_GetCore();
  return c && c->portApi.tell ? c->portApi.tell(file) : -1;
}
int tmq_port_FileClose(void* file) {
  TmqCore* c = tmq_hc_GetCore();
  return c && c->portApi.close ? c->portApi.close(file) : -1;
}
void* tmq_port_Alloc(size_t size) {
  TmqCore* c = tmq_hc_GetCore();
  return c && c->portApi.alloc ? c->portApi.alloc(size) : nullptr;
}
// The free slot is the one current at the time of this call, so a block from tmq_port_Alloc must
// be released while the table still holds the matching pair.
void tmq_port_Free(void* block) {
  TmqCore* c = tmq_hc_GetCore();
  if (c && c->portApi.free) c->portApi.free(block);
}

intptr_t tmq_port_PassThrough(intptr_t value, int, int) { return value; }
uint32_t tmq_port_NullThreadProc(void*) { return 0; }
int tmq_port_ReturnZero() { return 0; }

// ---- screen geometry ----

int tmq_port_SetScreenOrientation(int landscape) {
  int w = 0, h = 0;
  tmq_hc_Hooks()->getViewSize(&w, &h);
  // A square view counts as portrait. For 480 by 480 and a landscape request, the swap below
  // yields the same size and tmq_port_SetScreenSize leaves early without a change.
  int current = static_cast<uint32_t>(w) > static_cast<uint32_t>(h) ? 1 : 0;
  if ((landscape != 0) == (current != 0)) return 0;
  // Turning the view means swapping its sides: a view of 800 by 480 asked for portrait becomes 480
  // by 800.
  return tmq_port_SetScreenSize(h, w);
}

int tmq_port_SetScreenSize(int width, int height) {
  if (width == 0 || height == 0) return TMQ_ERR_BAD_ARGUMENT;
  TmqCore* core = tmq_hc_GetCore();
  if (!core || !core->state) return TMQ_ERR_NOT_READY;
  TmqModuleHooks* hk = tmq_hc_Hooks();
  int vw = 0, vh = 0;
  hk->getViewSize(&vw, &vh);
  if (vw == width && vh == height) return 0;
  // Only the area is compared with the surface, so a turned screen passes: a surface of 800 by 480
  // holds 384000 pixels, as does 480 by 800. The 64-bit products cannot overflow.
  if (int64_t{width} * height > int64_t{core->surfaceWidth} * core->surfaceHeight) return -1;
  int oldLandscape = static_cast<uint32_t>(vw) > static_cast<uint32_t>(vh);
  int newLandscape = static_cast<uint32_t>(width) > static_cast<uint32_t>(height);
  // The hook hears of a changed orientation before the new view size is set, and not at all when
  // only the size changes.
  if (oldLandscape != newLandscape) hk->notifyLandscape(newLandscape);
  hk->setViewSize(width, height, 0);
  if (int r = hk->resizeRenderWindow(1, width, height); r != 0) return r;
  if (core->backBuffer) {
    // Remade at the new size from the platform table's allocator.
    // The pair that made the first back buffer also makes and frees its
    // successors, whatever memory model creation installed since.
    uint32_t bytes = static_cast<uint32_t>((core->flags & TMQ_CORE_DEPTH_MASK) + 7) / 8;
    TmqFreeFn release = core->engineFree ? core->engineFree : core->portApi.free;
    TmqAllocFn allocate = core->engineAlloc ? core->engineAlloc : core->portApi.alloc;
    // The old buffer goes before the new one is asked for, so the two need not fit in memory
    // together. Its pixels are lost, which the full redraw below makes up for.
    if (release) release(core->backBuffer);
    // The pixel size is the depth in bits rounded up to bytes: 15 and 16 bits both give 2. At 480
    // by 800 and 16 bits the request is 768000 bytes.
    core->backBuffer = allocate ? allocate(size_t(width) * size_t(height) * bytes) : nullptr;
    core->backBufferWidth = static_cast<uint16_t>(width);
    core->backBufferHeight = static_cast<uint16_t>(height);
  }
  // A negative index means that there is no extra window to resize.
  if (core->extraRenderWindow >= 0) {
    if (int r = hk->resizeRenderWindow(core->extraRenderWindow, width, height); r != 0) return r;
  }
  // The right and bottom edges are inclusive: 800 by 480 gives 0, 0, 799, 479.
  core->screenRect = TmqRect16{0, 0, static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1)};
  core->clipRect = core->screenRect;
  hk->markFullRedraw();
  tmq_hc_ResetModules(512, 0);
  // GL draws into the whole new screen.
  if ((core->flags & TMQ_CORE_GL_ACTIVE) != 0 && hk->glSetViewport != nullptr) hk->glSetViewport(0, 0, width, height);
  return 0;
}

void tmq_port_ScalePoint(int32_t* x, int32_t* y) {
  TmqCore* core = tmq_hc_GetCore();
  if (!core) return;
  // The scale is fixed point with 1024 as one, and adding 512 rounds to the nearest whole. With
  // scale 1536, 101 becomes (155136 + 512) >> 10 = 152. A scale of zero leaves the coordinate as
  // it is.
  if (x && core->scaleX) x[0] = static_cast<int32_t>((int64_t{core->scaleX} * x[0] + 512) >> 10);
  if (y && core->scaleY) y[0] = static_cast<int32_t>((int64_t{core->scaleY} * y[0] + 512) >> 10);
}

void tmq_port_UnscalePoint(int32_t* x, int32_t* y) {
  TmqCore* core = tmq_hc_GetCore();
  if (!core) return;
  // Inverse of the scaling, worked out in sixteenths so that the final + 8 and shift can round.
  // With scale 1536, 152 gives 2490368 / 1536 = 1621, then 1629 >> 4 = 101. The 32-bit product
  // holds for coordinates from 0 to 262143.
  if (x && core->scaleX)
    x[0] = static_cast<int32_t>(((static_cast<uint32_t>(x[0]) * 16384u) / core->scaleX + 8) >> 4);
  if (y && core->scaleY)
    y[0] = static_cast<int32_t>(((static_cast<uint32_t>(y[0]) * 16384u) / core->scaleY + 8) >> 4);
}

int tmq_hc_UpdateHostParams(const TmqPortApi* t) {
  TmqCore* core = tmq_hc_GetCore();
  if (!t || !core) return TMQ_ERR_BAD_ARGUMENT;
  const TmqPortApi& cur = core->portApi;
  // While the core is being created, the file slots and three of the message slots must stay as
  // they are; a table that differs in one of them is refused whole.
  if (core->flags & TMQ_CORE_CREATING) {
    if (t->open != cur.open || t->read != cur.read || t->write != cur.write || t->seek != cur.seek ||
        t->tell != cur.tell || t->close != cur.close || t->postMessage != cur.postMessage ||
        t->sendMessage != cur.sendMessage || t->peekMessage != cur.peekMessage)
      return TMQ_ERR_SLOT_CHANGED;
  }
  if (t->updateHostParams != cur.updateHostParams || t->setOrientation != cur.setOrientation ||
      t->setScreenSize != cur.setScreenSize)
    return TMQ_ERR_BAD_ARGUMENT;
  // Both checks come before the copy, so a refused table changes nothing. The copy takes all 36
  // slots, so one left null in t becomes null in the core. The core's own table is skipped because
  // memcpy must not be given overlapping blocks.
  if (t != &core->portApi) std::memcpy(static_cast<void*>(&core->portApi), t, sizeof *t);
  return 0;
}
