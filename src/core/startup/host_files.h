// The six host file functions that start-up stage 5 puts into the platform
// service table: every engine file access goes through them, with the
// plug-in's file hooks in front of the resource layer, chunked reads and
// writes by configuration, and the I/O-error check after a short transfer.
#pragma once

#include <cstddef>
#include <cstdint>

// Plug-in hook slots of the file functions (HMI data block 9). A hook answers
// 0 when it did the work and hands its result back through its last argument.
inline constexpr int TMQ_HOOK_FILE_OPEN = 56;
inline constexpr int TMQ_HOOK_FILE_READ = 57;
inline constexpr int TMQ_HOOK_FILE_SEEK = 58;
inline constexpr int TMQ_HOOK_FILE_TELL = 59;
inline constexpr int TMQ_HOOK_FILE_WRITE = 60;
inline constexpr int TMQ_HOOK_FILE_CLOSE = 61;
using TmqFileOpenHook = int (*)(const char* path, const char* mode, void** file);
using TmqFileReadHook = int (*)(void* buffer, size_t size, size_t count, void* file, size_t* items);
using TmqFileWriteHook = int (*)(const void* buffer, size_t size, size_t count, void* file, size_t* items);
using TmqFileSeekHook = int (*)(void* file, int32_t offset, int origin, int* result);
using TmqFileTellHook = int (*)(void* file, int32_t* position);
using TmqFileCloseHook = int (*)(void* file, int* result);

// Configuration fields of the file functions (byte positions).
inline constexpr int TMQ_CFG_IO_CHECK = 1229;         // byte: run the I/O-error check
inline constexpr int TMQ_CFG_READ_CHUNK = 1236;       // 32-bit
inline constexpr int TMQ_CFG_WRITE_CHUNK = 1240;      // 32-bit
inline constexpr int TMQ_CFG_BUSY_READ_CHUNK = 1244;  // 32-bit, while the map view is busy
inline constexpr int TMQ_CFG_READ_PAUSE = 1248;       // 16-bit, milliseconds after each chunk
// Word of the host record's map-view table that answers the navigation state.
inline constexpr int TMQ_MAPW_NAVI_STATE = 14;

void* tmq_ui_FileOpen(const char* path, const char* mode);
size_t tmq_ui_FileRead(void* buffer, size_t size, size_t count, void* file);
size_t tmq_ui_FileWrite(const void* buffer, size_t size, size_t count, void* file);
int tmq_ui_FileSeek(void* file, int32_t offset, int origin);
int32_t tmq_ui_FileTell(void* file);
int tmq_ui_FileClose(void* file);

// The I/O-error check the HMI installs (it asks the plug-in whether the
// storage card is still there); none by default.
void tmq_ui_SetIoErrorCheck(void (*check)());

// The 32-bit configuration word at a byte position.
uint32_t tmq_sys_ConfigWord32(int offset);
