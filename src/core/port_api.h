// The platform service table (registry id 17): the engine's road to the
// operating system for threads, locks, events, timers, window messages, screen
// geometry, time, files and memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/engine_creation.h"

// Date-time record: eight unsigned 16-bit fields.
struct TmqSystemTime {
  // port_LocalTime fills these by position, so a change in their order would put values into the
  // wrong fields without a compile error.
  uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};

using TmqThreadProc = uint32_t (*)(void* parameter);
using TmqTimerProc = void (*)(TmqWnd window, uint32_t message, uintptr_t id, uint32_t time);

struct TmqPortApi;

// Callers reach the services by slot position, and tmq_hc_UpdateHostParams copies the table as one
// block of memory. Keep the order and put no other kind of member between the pointers.
struct TmqPortApi {
  TmqHandle (*createThread)(TmqThreadProc procedure, void* parameter);             // 0
  int (*closeThread)(TmqHandle thread);                                             // 1
  // Level 0 is above normal and 2 below normal; port_SetThreadPriority takes all other levels as
  // normal.
  int (*setThreadPriority)(TmqHandle thread, int level);                            // 2
  TmqLock (*createLock)();                                                          // 3
  int (*deleteLock)(TmqLock lock);                                                  // 4
  void (*enterLock)(TmqLock lock);                                                  // 5
  void (*leaveLock)(TmqLock lock);                                                  // 6
  // The event functions of the platform layer take these two flags in the opposite order.
  TmqHandle (*createEvent)(int initiallySignalled, int manualReset);                // 7
  int (*resetEvent)(TmqHandle event);                                               // 8
  int (*setEvent)(TmqHandle event);                                                 // 9
  int (*closeEvent)(TmqHandle event);                                               // 10
  int (*wait)(TmqHandle handle, uint32_t milliseconds);                             // 11: 0 signalled, 1 time-out, 2 other
  // The message, id and time that the procedure receives come straight from the platform's timer,
  // since port_SetTimer passes the pointer on unchanged.
  uintptr_t (*setTimer)(TmqWnd window, uintptr_t id, uint32_t ms, TmqTimerProc proc);  // 12
  int (*killTimer)(TmqWnd window, uintptr_t ignored, uintptr_t id);                 // 13
  // Slots 14, 15 and 35 are fixed for a core: an update whose table holds other pointers there is
  // refused.
  int (*setOrientation)(int landscape);                                             // 14
  int (*setScreenSize)(int width, int height);                                      // 15
  void (*scalePoint)(int32_t* x, int32_t* y);                                       // 16
  void (*unscalePoint)(int32_t* x, int32_t* y);                                     // 17
  void (*sleep)(uint32_t milliseconds);                                             // 18
  uint32_t (*tickCount)();                                                          // 19
  void (*localTime)(TmqSystemTime* time);                                           // 20
  // Slots 21 to 26 cannot be exchanged while the core is being created, so a file opened during
  // that time is read and closed by the same set of functions.
  TmqFileOpenFn open;                                                               // 21
  TmqFileReadFn read;                                                               // 22
  TmqFileWriteFn write;                                                             // 23
  TmqFileSeekFn seek;                                                               // 24
  TmqFileTellFn tell;                                                               // 25
  TmqFileCloseFn close;                                                             // 26
  void* reserved27;                                                                 // 27: not used
  void* receivedDataTable;                                                          // 28: not used by the table itself
  // Set slots 29 and 30 together, because a block can be returned only to the allocator family it
  // came from.
  TmqAllocFn alloc;                                                                 // 29
  TmqFreeFn free;                                                                   // 30
  // Slots 31 to 33 are compared during creation as the file slots are; slot 34 is not part of that
  // check.
  int (*postMessage)(TmqWnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);      // 31
  intptr_t (*sendMessage)(TmqWnd window, uint32_t message, uintptr_t wParam, intptr_t lParam); // 32
  int (*peekMessage)(void* message, TmqWnd window, uint32_t first, uint32_t last, uint32_t remove);  // 33
  int (*getMessage)(void* message, TmqWnd window, uint32_t first, uint32_t last);   // 34
  int (*updateHostParams)(const TmqPortApi* table);                                 // 35
};
// The assertion catches an added or removed slot, as 36 pointers of 8 bytes make 288 bytes. It
// cannot notice two slots that changed places.
static_assert(sizeof(TmqPortApi) == 36 * sizeof(void*), "TmqPortApi has 36 slots");

// Installer: flag 1 writes slots 0-26, 29, 30 and 35; flag 0 only slot 35 with
// its core-lock wrapper.
void tmq_port_InstallApi(TmqPortApi* table, int flag);

// Wrappers over the current core's table.
void* tmq_port_FileOpen(const char* path, const char* mode);
// The result is in items of the given size. Zero stands for the end of the file, a failed read, a
// missing core and an empty slot alike.
size_t tmq_port_FileRead(void* buffer, size_t size, size_t count, void* file);
size_t tmq_port_FileWrite(const void* buffer, size_t size, size_t count, void* file);
// Gives 0 on success and -1 otherwise; the origin takes the values of the C library's SEEK
// constants.
int tmq_port_FileSeek(void* file, int32_t offset, int origin);
int32_t tmq_port_FileTell(void* file);
int tmq_port_FileClose(void* file);
// Null when there is no current core or its table has no allocator, as well as when the allocator
// itself gives null.
void* tmq_port_Alloc(size_t size);
void tmq_port_Free(void* block);

intptr_t tmq_port_PassThrough(intptr_t value, int width, int height);
uint32_t tmq_port_NullThreadProc(void* parameter);
int tmq_port_ReturnZero();

// Screen geometry slots.
int tmq_port_SetScreenOrientation(int landscape);
// Returns 0 when the size was set or already in force, a bad-argument status for a zero side, a
// not-ready status without a core and its state, -1 when the area exceeds the surface, or else the
// status of a failed window resize.
int tmq_port_SetScreenSize(int width, int height);
// Both functions change the values in place, and either pointer may be null to convert a single
// axis.
void tmq_port_ScalePoint(int32_t* x, int32_t* y);
void tmq_port_UnscalePoint(int32_t* x, int32_t* y);
// Slot 35: replaces the whole table; 0, 22 or 28.
int tmq_hc_UpdateHostParams(const TmqPortApi* table);

// Memory models.
void* tmq_port_HeapAlloc(size_t size);
void tmq_port_HeapFree(void* block);
void* tmq_port_VirtualAlloc(size_t size);
void tmq_port_VirtualFree(void* block);
void* tmq_port_ArenaAlloc(size_t size);
void tmq_port_ArenaRelease(void* block);
int tmq_port_MapSharedArena();     // 0 when the arena is mapped
void tmq_port_UnmapSharedArena();

inline constexpr const char* TMQ_SHARED_ARENA_NAME = "NaviMemDataMap";
// Tests running side by side use a name of their own; null restores the
// system's name.
void tmq_port_SetSharedArenaName(const char* name);
const char* tmq_port_SharedArenaName();
// 0x18 times 0x100000 bytes, which is 24 MiB.
inline constexpr size_t TMQ_SHARED_ARENA_SIZE = 0x1800000;
