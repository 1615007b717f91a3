// Default services of the engine for the resource layer, replaceable by the core.
#include "hml/hml_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <zlib.h>

#include "hml/hml_file.h"
#include "hml/porting_internal.h"
#include "platform/config.h"
#include "platform/msgbox.h"

namespace {

void* default_alloc(uint32_t size) { return std::malloc(size ? size : 1); }
void default_free(void* block) { std::free(block); }

int32_t default_uncompress(uint8_t* dest, uint32_t* dest_len, const uint8_t* src, uint32_t src_len) {
  if (dest == nullptr || dest_len == nullptr || src == nullptr) return Z_STREAM_ERROR;
  uLongf out = *dest_len;
  int rc = uncompress(dest, &out, src, src_len);
  *dest_len = uint32_t(out);
  return rc;
}

void default_message_box(const char* title, const char* text) {
  // The text is GBK; the box takes UTF-16.
  std::u16string wide(size_t(text ? std::strlen(text) : 0) + 1, u'\0');
  const size_t n = text ? port_gbk_to_utf16(text, std::strlen(text), wide.data(), wide.size()) : 0;
  wide.resize(n);
  const std::u16string caption = plat::utf8_to_utf16(title ? title : "");
  plat::MessageBox(nullptr, wide.c_str(), caption.c_str(), plat::MB_OK);
}

TmqHmlHostOps make_defaults() {
  TmqHmlHostOps d{};
  d.alloc = default_alloc;
  d.free = default_free;
  d.file_open = tmq_hml_HostFileOpen;
  d.file_read = tmq_hml_HostFileRead;
  d.file_write = tmq_hml_HostFileWrite;
  d.file_seek = tmq_hml_HostFileSeek;
  d.file_tell = tmq_hml_HostFileTell;
  d.file_close = tmq_hml_HostFileClose;
  d.uncompress_locked = default_uncompress;
  d.message_box = default_message_box;
  d.module_file_name = nullptr;
  return d;
}

TmqHmlHostOps g_ops = make_defaults();

}  // namespace

void tmq_hml_SetHostOps(const TmqHmlHostOps* ops) {
  TmqHmlHostOps d = make_defaults();
  if (ops != nullptr) {
#define TAKE(f) if (ops->f) d.f = ops->f
    TAKE(alloc); TAKE(free); TAKE(file_open); TAKE(file_read); TAKE(file_write); TAKE(file_seek);
    TAKE(file_tell); TAKE(file_close); TAKE(uncompress_locked); TAKE(message_box); TAKE(module_file_name);
#undef TAKE
  }
  g_ops = d;
}

const TmqHmlHostOps& tmq_hml_Host() { return g_ops; }

void* tmq_hml_HostFileOpen(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  TmqHmlFile* f = nullptr;
  if (!tmq_hml_IsWriteMode(mode)) f = tmq_hml_OpenLocked(path);
  if (f == nullptr) f = tmq_hml_OpenRawFileLocked(path, mode);
  return f;
}
size_t tmq_hml_HostFileRead(void* buffer, size_t size, size_t count, void* file) {
  return tmq_hml_Read(buffer, size, count, static_cast<TmqHmlFile*>(file));
}
size_t tmq_hml_HostFileWrite(const void* buffer, size_t size, size_t count, void* file) {
  return tmq_hml_Write(buffer, size, count, static_cast<TmqHmlFile*>(file));
}
int32_t tmq_hml_HostFileSeek(void* file, int32_t offset, int32_t origin) {
  return tmq_hml_Seek(static_cast<TmqHmlFile*>(file), offset, origin);
}
int32_t tmq_hml_HostFileTell(void* file) { return tmq_hml_Tell(static_cast<TmqHmlFile*>(file)); }
int32_t tmq_hml_HostFileClose(void* file) { return tmq_hml_CloseLocked(static_cast<TmqHmlFile*>(file)); }
