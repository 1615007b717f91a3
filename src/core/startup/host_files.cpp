// The host file functions over the resource layer.
#include "core/startup/host_files.h"

#include <algorithm>
#include <cstring>

#include "core/startup/host_app.h"
#include "core/startup/links.h"
#include "hml/hml_context.h"
#include "hml/hml_file.h"
#include "platform/thread.h"

namespace {

// Opens, reads, writes, seeks and closes files for the host. Each operation is offered first to a
// plug-in hook and goes to the resource layer when there is no hook or it answers nonzero. Handles
// carry no mark of their opener: a call that falls through casts its handle to TmqHmlFile, so a
// hook that opens a file must also take the later calls on it. Large transfers are cut into pieces
// sized by the configuration, and short transfers or failed seeks in the resource layer are
// reported to the installed check.
void (*g_ioCheck)() = nullptr;

template <typename F>
F Hook(int slot) {
  return reinterpret_cast<F>(tmq_sys_PluginHook(slot));
}

// The configuration byte is read at each failure, so the check can be switched on or off while
// running.
void IoCheck() {
  if (tmq_sys_ConfigByte(TMQ_CFG_IO_CHECK) != 0 && g_ioCheck != nullptr) g_ioCheck();
}

// The map view is busy drawing the route ahead: navigation state 2.
bool MapBusy() {
  TmqHostApp* app = tmq_sys_HostApp();
  if (app == nullptr || app->mapTable[TMQ_MAPW_NAVI_STATE] == nullptr) return false;
  return reinterpret_cast<int (*)()>(app->mapTable[TMQ_MAPW_NAVI_STATE])() == 2;
}

// `total` bytes of `size`-byte items moved in pieces of `chunk` bytes through
// `move(offset, bytes)` (the bytes it moved), a pause of `pause` ms after each
// piece but the last; a short piece ends the transfer and is reported to the
// I/O check. The whole items moved.
template <typename Move>
size_t MoveInChunks(uint64_t total, size_t size, uint32_t chunk, uint16_t pause, Move move) {
  // Callers must pass a chunk above 0, since moving 0 bytes would never end the loop, and a size
  // above 0 for the final division.
  uint64_t done = 0;
  bool cut = false;
  // The strict comparison leaves at least one byte for the last piece: 10 bytes by 4 go as 4, 4
  // and 2, and 8 bytes as 4 and 4.
  while (total - done > chunk) {
    const size_t n = move(done, chunk);
    done += n;
    if (pause) plat::sleep_ms(pause);
    if (n < chunk) {
      cut = true;
      break;
    }
  }
  if (!cut) {
    const size_t rest = static_cast<size_t>(total - done);
    const size_t n = move(done, rest);
    done += n;
    cut = n < rest;
  }
  if (cut) IoCheck();
  // A partly moved item is not counted: 10 bytes of 4-byte items answer 2.
  return static_cast<size_t>(done / size);
}

// Matches the name anywhere in the path, so the folder in front does not matter.
bool Refused(const char* path) {
  return std::strstr(path, "NAVIPRON.CDX") != nullptr || std::strstr(path, "NAVIPRON.CDT") != nullptr;
}

}  // namespace

uint32_t tmq_sys_ConfigWord32(int offset) {
  // Little-endian: the low half first, the high half in the next 16-bit word.
  constexpr int kHighHalf = 2;
  return static_cast<uint32_t>(tmq_sys_ConfigWord16(offset)) |
         (static_cast<uint32_t>(tmq_sys_ConfigWord16(offset + kHighHalf)) << 16);
}

void tmq_ui_SetIoErrorCheck(void (*check)()) { g_ioCheck = check; }

void* tmq_ui_FileOpen(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  // The pronunciation tables are the data engine's own; no page opens them.
  if (Refused(path)) return nullptr;
  if (auto hook = Hook<TmqFileOpenHook>(TMQ_HOOK_FILE_OPEN)) {
    void* file = nullptr;
    // An answer of 0 is final, even if the hook left the file null.
    if (hook(path, mode, &file) == 0) return file;
  }
  TmqHmlFile* f = nullptr;
  // Plain reading, such as "rb", tries tmq_hml_OpenLocked first and the raw file second; a mode
  // such as "r+b" goes straight to the raw file.
  const bool writing = std::strpbrk(mode, "wa+") != nullptr;
  if (!writing) f = tmq_hml_OpenLocked(path);
  if (f == nullptr) f = tmq_hml_OpenRawFileLocked(path, mode);
  if (f == nullptr) tmq_hml_GetLastError();
  return f;
}

size_t tmq_ui_FileRead(void* buffer, size_t size, size_t count, void* file) {
  if (auto hook = Hook<TmqFileReadHook>(TMQ_HOOK_FILE_READ)) {
    size_t items = 0;
    if (hook(buffer, size, count, file, &items) == 0) return items;
  }
  auto* f = static_cast<TmqHmlFile*>(file);
  uint32_t chunk = tmq_sys_ConfigWord32(TMQ_CFG_READ_CHUNK);
  const uint32_t busyChunk = tmq_sys_ConfigWord32(TMQ_CFG_BUSY_READ_CHUNK);
  // The busy size replaces the normal one even when that is 0, and the map is asked only if a busy
  // size is configured.
  if (busyChunk != 0 && MapBusy()) chunk = busyChunk;
  // Widened before multiplying, so the product does not wrap where size_t has 32 bits.
  const uint64_t total = static_cast<uint64_t>(size) * count;
  if (size == 0 || chunk == 0 || chunk >= total) {
    const size_t n = tmq_hml_Read(buffer, size, count, f);
    if (n < count) IoCheck();
    return n;
  }
  auto* out = static_cast<uint8_t*>(buffer);
  // Pieces are read as single bytes because a chunk may end inside an item.
  return MoveInChunks(total, size, chunk, tmq_sys_ConfigWord16(TMQ_CFG_READ_PAUSE),
                      [&](uint64_t at, size_t bytes) { return tmq_hml_Read(out + at, 1, bytes, f); });
}

size_t tmq_ui_FileWrite(const void* buffer, size_t size, size_t count, void* file) {
  if (auto hook = Hook<TmqFileWriteHook>(TMQ_HOOK_FILE_WRITE)) {
    size_t items = 0;
    if (hook(buffer, size, count, file, &items) == 0) return items;
  }
  auto* f = static_cast<TmqHmlFile*>(file);
  // Writing has no busy size and passes a pause of 0 below.
  const uint32_t chunk = tmq_sys_ConfigWord32(TMQ_CFG_WRITE_CHUNK);
  const uint64_t total = static_cast<uint64_t>(size) * count;
  if (size == 0 || chunk == 0 || chunk >= total) {
    const size_t n = tmq_hml_Write(buffer, size, count, f);
    if (n < count) IoCheck();
    return n;
  }
  const auto* in = static_cast<const uint8_t*>(buffer);
  return MoveInChunks(total, size, chunk, 0,
                      [&](uint64_t at, size_t bytes) { return tmq_hml_Write(in + at, 1, bytes, f); });
}

int tmq_ui_FileSeek(void* file, int32_t offset, int origin) {
  if (auto hook = Hook<TmqFileSeekHook>(TMQ_HOOK_FILE_SEEK)) {
    int result = 0;
    if (hook(file, offset, origin, &result) == 0) return result;
  }
  const int r = tmq_hml_Seek(static_cast<TmqHmlFile*>(file), offset, origin);
  if (r != 0) IoCheck();
  return r;
}

int32_t tmq_ui_FileTell(void* file) {
  if (auto hook = Hook<TmqFileTellHook>(TMQ_HOOK_FILE_TELL)) {
    int32_t position = 0;
    if (hook(file, &position) == 0) return position;
  }
  return tmq_hml_Tell(static_cast<TmqHmlFile*>(file));
}

int tmq_ui_FileClose(void* file) {
  if (auto hook = Hook<TmqFileCloseHook>(TMQ_HOOK_FILE_CLOSE)) {
    int result = 0;
    if (hook(file, &result) == 0) return 0;
  }
  // Without a hook that takes the call, closing null answers 0.
  return file ? tmq_hml_CloseLocked(static_cast<TmqHmlFile*>(file)) : 0;
}
