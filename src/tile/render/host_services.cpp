// Renderer host services on the platform layer's threads, critical sections and events.
#include "tile/render/host_services.h"

#include <new>

#include "platform/clock.h"
#include "platform/handle.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace {

plat::Handle H(void* p) { return static_cast<plat::Handle>(p); }

void* CreateThread(uint32_t (*procedure)(void*), void* argument) { return plat::create_thread(procedure, argument); }

int CloseThread(void* thread, uint32_t* exitCode) {
  if (exitCode != nullptr) plat::get_thread_exit_code(H(thread), exitCode);
  return plat::close_handle(H(thread)) ? 0 : -1;
}

void* CreateLock() {
  auto* section = new (std::nothrow) plat::CriticalSection{};
  if (section != nullptr) plat::init_critical_section(section);
  return section;
}

void DeleteLock(void* lock) {
  auto* section = static_cast<plat::CriticalSection*>(lock);
  plat::delete_critical_section(section);
  delete section;
}

void EnterLock(void* lock) { plat::enter_critical_section(static_cast<plat::CriticalSection*>(lock)); }
void LeaveLock(void* lock) { plat::leave_critical_section(static_cast<plat::CriticalSection*>(lock)); }
void* CreateEvent(int initialState, int manualReset) { return plat::create_event(manualReset != 0, initialState != 0); }
int ResetEvent(void* event) { return plat::reset_event(H(event)) ? 0 : -1; }
int SetEvent(void* event) { return plat::set_event(H(event)) ? 0 : -1; }
void DeleteEvent(void* event) { plat::close_handle(H(event)); }

int Wait(void* handle, int32_t timeoutMs) {
  const uint32_t r = plat::wait(H(handle), timeoutMs < 0 ? plat::kInfinite : static_cast<uint32_t>(timeoutMs));
  if (r == plat::kWaitObject0) return 0;
  return r == plat::kWaitTimeout ? 1 : 2;
}

int ReadTime(int32_t, int32_t* out) {
  if (out != nullptr) *out = static_cast<int32_t>(plat::now_unix_ms() / 1000);
  return 0;
}

}  // namespace

void tmq_tile_PlatformHostServices(TmqTileHostServices* out) {
  if (out == nullptr) return;
  *out = TmqTileHostServices{};
  out->createThread = CreateThread;
  out->closeThread = CloseThread;
  out->createLock = CreateLock;
  out->deleteLock = DeleteLock;
  out->enterLock = EnterLock;
  out->leaveLock = LeaveLock;
  out->createEvent = CreateEvent;
  out->resetEvent = ResetEvent;
  out->setEvent = SetEvent;
  out->deleteEvent = DeleteEvent;
  out->wait = Wait;
  // Slots 11 and 12 are not called by the renderer; filled so the table counts as complete.
  out->spare11 = reinterpret_cast<void*>(&ReadTime);
  out->spare12 = reinterpret_cast<void*>(&ReadTime);
  out->readTime = ReadTime;
}
