// Default services of the engine for the resource layer, replaceable by the core.
#include "hml/hml_host.h"

#include <cstdint>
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

// malloc(0) may return null, so an empty request asks for one byte and null keeps a single
// meaning, out of memory.
void* default_alloc(uint32_t size) { return std::malloc(size ? size : 1); }
void default_free(void* block) { std::free(block); }

int32_t default_uncompress(uint8_t* dest, uint32_t* dest_len, const uint8_t* src, uint32_t src_len) {
  if (dest == nullptr || dest_len == nullptr || src == nullptr) return Z_STREAM_ERROR;
  // zlib counts in uLongf, which can be wider than uint32_t, so the length goes through a local:
  // capacity on the way in, bytes produced on the way out. It is copied back after a failure too,
  // so only the status tells whether the data is complete.
  uLongf out = *dest_len;
  int rc = uncompress(dest, &out, src, src_len);
  *dest_len = uint32_t(out);
  return rc;
}

void default_message_box(const char* title, const char* text) {
  // The text is GBK; the box takes UTF-16.
  std::u16string wide(size_t(text ? std::strlen(text) : 0) + 1, u'\0');
  // A GBK character of one or two bytes becomes one UTF-16 unit, so a buffer as long as the byte
  // string is large enough.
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
  d.alloc_with_release = nullptr;
  d.publish_picture_service = nullptr;
  return d;
}

// The installed services, and the view handed out by tmq_hml_Host (the same
// with the layer's own alloc and free).
TmqHmlHostOps g_installed = make_defaults();

// Each block carries, in front of it, the free of the pair that made it.
struct BlockTag {
  void (*release)(void* block);
  uint64_t size;
};
// The payload starts 16 bytes into the raw block, which preserves the installed allocator's
// alignment up to 16.
constexpr size_t kTagBytes = 16;
static_assert(sizeof(BlockTag) <= kTagBytes);

void* tagged_alloc(uint32_t size) {
  // Adding the tag must not wrap: a request of 0xFFFFFFF8 would otherwise become a block of 8
  // bytes.
  if (size > UINT32_MAX - kTagBytes) return nullptr;
  const uint32_t whole = uint32_t(size + kTagBytes);
  // Taken at allocation time, so a later tmq_hml_SetHostOps cannot send this block to another
  // pair's free.
  void (*release)(void*) = g_installed.free;
  uint8_t* raw;
  if (g_installed.alloc_with_release) {
    release = nullptr;
    raw = static_cast<uint8_t*>(g_installed.alloc_with_release(whole, &release));
    if (raw != nullptr && release == nullptr) return nullptr;  // nothing could give it back
  } else {
    raw = static_cast<uint8_t*>(g_installed.alloc(whole));
  }
  if (raw == nullptr) return nullptr;
  const BlockTag tag{release, size};
  std::memcpy(raw, &tag, sizeof tag);
  return raw + kTagBytes;
}

// Steps back to the tag and hands the raw address to the recorded release. The block must come
// from tagged_alloc, since the bytes in front of it are read as a tag.
void tagged_free(void* block) {
  if (block == nullptr) return;
  uint8_t* raw = static_cast<uint8_t*>(block) - kTagBytes;
  BlockTag tag;
  std::memcpy(&tag, raw, sizeof tag);
  if (tag.release) tag.release(raw);
}

TmqHmlHostOps make_view(const TmqHmlHostOps& installed) {
  TmqHmlHostOps v = installed;
  v.alloc = tagged_alloc;
  v.free = tagged_free;
  v.alloc_with_release = nullptr;
  return v;
}

// Must stay below g_installed: within one source file, globals are initialised in order of
// definition.
TmqHmlHostOps g_ops = make_view(g_installed);

}  // namespace

void tmq_hml_SetHostOps(const TmqHmlHostOps* ops) {
  // Starts from the defaults, not from the table in force: installing a message box and then, in a
  // second call, only a memory pair brings the default message box back.
  TmqHmlHostOps d = make_defaults();
  if (ops != nullptr) {
#define TAKE(f) if (ops->f) d.f = ops->f
    TAKE(file_open); TAKE(file_read); TAKE(file_write); TAKE(file_seek); TAKE(file_tell); TAKE(file_close);
    TAKE(uncompress_locked); TAKE(message_box); TAKE(module_file_name); TAKE(publish_picture_service);
#undef TAKE
    // Memory comes as a pair or not at all.
    if (ops->alloc && ops->free) {
      d.alloc = ops->alloc;
      d.free = ops->free;
    }
    d.alloc_with_release = ops->alloc_with_release;
  }
  g_installed = d;
  g_ops = make_view(d);
}

// The reference stays valid across tmq_hml_SetHostOps and shows the new entries; a copied table
// would keep the old ones.
const TmqHmlHostOps& tmq_hml_Host() { return g_ops; }

// The handle is a TmqHmlFile, and the other HostFile functions cast it back unchecked. File
// entries therefore have to be replaced as a set.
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
