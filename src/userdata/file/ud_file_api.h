// The file table (registry id 12): files of other modules whose 100-byte
// header and digest the layer keeps by itself, through 8 open-file slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "userdata/file/ud_header.h"

struct TmqUdFileApi;

// Slot numbers of the table.
enum TmqUdFileApiSlot : int {
  kUdFileApiOpen = 0,
  kUdFileApiWrite,
  kUdFileApiWriteWhole,
  kUdFileApiRead,
  kUdFileApiSeek,
  kUdFileApiClose,
  kUdFileApiSize,
  kUdFileApiReadChecked,
  kUdFileApiSetUserFolder,
  kUdFileApiSlotCount,
};

inline constexpr int kUdFileSlotCount = 8;
// Flag bits of an open-file slot.
enum : uint32_t {
  kUdSlotOpen = 0x1,
  kUdSlotWritten = 0x2,
  kUdSlotWritable = 0x4,
  kUdSlotCreated = 0x8,
};

// Slot 0: opens a file by full path. The validity flag (may be null) receives
// whether the stored digest matches; the kind record (may be null) receives
// the stored kind of an existing file. Null when no slot is free or the open fails.
void* tmq_ud_FileOpen(const char* path, const char* mode, TmqUdFileKind* kind, int32_t* valid);
size_t tmq_ud_FileWrite(const void* data, size_t size, size_t count, void* file);
size_t tmq_ud_FileWriteWhole(const void* data, size_t size, size_t count, void* file);
size_t tmq_ud_FileRead(void* buffer, size_t size, size_t count, void* file);
// Origin 0 counts from the body start (byte 100).
int tmq_ud_FileSeek(void* file, int32_t offset, int origin);
// Brings header and digest up to date when the file was written; -1 for a
// file without a slot.
int tmq_ud_FileClose(void* file);
int32_t tmq_ud_FileSize(void* file);
// Reads `size` bytes from offset 0 into buffer; 1 and the body (buffer + 100)
// when the digest matches, else 0.
int32_t tmq_ud_FileReadChecked(uint8_t** body, uint8_t* buffer, int32_t size, void* file);
// 0, 22 (null or empty), 33 (no user-data state) or 37 (longer than 127 bytes).
int tmq_ud_SetUserFolder(const char* path);

// Flag 1 fills the nine slots; 0 changes nothing.
void tmq_ud_InstallUdFileApi(TmqUdFileApi* table, int flag);
// Closes every slot without committing (engine shutdown; tests).
void tmq_ud_ResetFileSlots();
// Called by slot 8 with the new folder while the core runs online: the
// online-route files register their paths (null while none is linked).
void tmq_ud_SetFolderChangedHook(void (*hook)(const char* folder));
