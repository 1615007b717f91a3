// Services the resource layer, the porting layer and the picture service take
// from the rest of the engine. Each entry may be replaced by the engine core
// once it exists (platform service table, core lock, message box); an entry
// left null keeps the layer's own default.
#pragma once

#include <cstddef>
#include <cstdint>

struct TmqPictureApi;

struct TmqHmlHostOps {
  // Platform memory (platform service table slots 29 and 30). The pair may be
  // replaced at any time (the engine's memory model changes it during
  // creation): every block remembers the free of the pair that made it, so
  // tmq_hml_Host().free always gives a block back where it came from.
  void* (*alloc)(uint32_t size);
  void (*free)(void* block);
  // Optional, used instead of the pair when set: a block and, through release,
  // the free that gives it back (for an engine whose table's pair can change).
  void* (*alloc_with_release)(uint32_t size, void (**release)(void* block));
  // Engine file functions (platform service table slots 21 to 26). The
  // default opens through the resource layer: read-only modes look into the
  // mounted archives first, then the plain file.
  void* (*file_open)(const char* path, const char* mode);
  size_t (*file_read)(void* buffer, size_t size, size_t count, void* file);
  size_t (*file_write)(const void* buffer, size_t size, size_t count, void* file);
  int32_t (*file_seek)(void* file, int32_t offset, int32_t origin);
  int32_t (*file_tell)(void* file);
  int32_t (*file_close)(void* file);
  // zlib's one-call inflation under the core's second lock; returns zlib's status.
  int32_t (*uncompress_locked)(uint8_t* dest, uint32_t* dest_len, const uint8_t* src, uint32_t src_len);
  // The debug message box (title "DEBUG POPUP MESSAGE", OK button).
  void (*message_box)(const char* title, const char* text);
  // The running module's file name as an engine path (null: the executable's).
  const char* (*module_file_name)();
  // Hangs the picture service on the engine's global context (registry id
  // 27); called by tmq_pic_Init with the service and by tmq_pic_Detach with
  // null. Null: the service is not published.
  void (*publish_picture_service)(TmqPictureApi* service);
};

// Installs the given entries (null entries restore the defaults).
void tmq_hml_SetHostOps(const TmqHmlHostOps* ops);
// The services in force. Its alloc and free are the layer's own: they draw
// from the installed pair and record which free releases each block.
const TmqHmlHostOps& tmq_hml_Host();

// The default engine file functions, usable by whoever installs the table.
void* tmq_hml_HostFileOpen(const char* path, const char* mode);
size_t tmq_hml_HostFileRead(void* buffer, size_t size, size_t count, void* file);
size_t tmq_hml_HostFileWrite(const void* buffer, size_t size, size_t count, void* file);
int32_t tmq_hml_HostFileSeek(void* file, int32_t offset, int32_t origin);
int32_t tmq_hml_HostFileTell(void* file);
int32_t tmq_hml_HostFileClose(void* file);
