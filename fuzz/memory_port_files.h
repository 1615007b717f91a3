// Files of the port table read into memory when they are opened: a target
// whose code under test seeks and reads a few bytes at a time then costs a
// copy per read instead of two system calls. Names resolve as the platform's
// file_open resolves them; only read modes open ("r", "rb"), since the code
// under test must only read the input's files. Seek and read keep stdio's
// answers: a seek past the end succeeds, a read there gives nothing, fread's
// count of whole items.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/port_api.h"
#include "platform/file.h"

namespace fuzz {

class MemoryPortFiles {
 public:
  // Points the table's file slots at memory files.
  static void Install(TmqPortApi* api) {
    api->open = Open;
    api->read = Read;
    api->write = Write;
    api->seek = Seek;
    api->tell = Tell;
    api->close = Close;
  }

  // Files open now: a file the code under test left open shows as a leak
  // would with real files.
  static int OpenCount() {
    int n = 0;
    for (const File& f : Slots()) n += f.open ? 1 : 0;
    return n;
  }

 private:
  struct File {
    std::vector<uint8_t> bytes;
    int64_t at = 0;
    bool open = false;
  };
  // Slots kept between inputs, so that their buffers keep their size.
  static std::vector<File>& Slots() {
    static std::vector<File> slots(8);
    return slots;
  }

  static void* Open(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr || mode[0] != 'r' || std::strchr(mode, '+') != nullptr) return nullptr;
    File* slot = nullptr;
    for (File& f : Slots())
      if (!f.open) {
        slot = &f;
        break;
      }
    if (slot == nullptr) return nullptr;
    FILE* real = plat::file_open(path, mode);
    if (real == nullptr) return nullptr;
    slot->bytes.clear();
    uint8_t chunk[16384];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, real)) > 0;)
      slot->bytes.insert(slot->bytes.end(), chunk, chunk + n);
    std::fclose(real);
    slot->at = 0;
    slot->open = true;
    return slot;
  }

  static size_t Read(void* buffer, size_t size, size_t count, void* file) {
    auto* f = static_cast<File*>(file);
    if (f == nullptr || buffer == nullptr || size == 0 || count == 0) return 0;
    const int64_t end = static_cast<int64_t>(f->bytes.size());
    const size_t left = f->at < end ? static_cast<size_t>(end - f->at) : 0;
    const size_t items = std::min(count, left / size);
    const size_t bytes = f->at < end ? std::min(count * size, left) : 0;
    if (bytes > 0) std::memcpy(buffer, f->bytes.data() + f->at, bytes);
    f->at += static_cast<int64_t>(bytes);
    return items;
  }

  static size_t Write(const void*, size_t, size_t, void*) { return 0; }

  static int Seek(void* file, int32_t offset, int origin) {
    auto* f = static_cast<File*>(file);
    if (f == nullptr) return -1;
    const int64_t base = origin == SEEK_SET   ? 0
                         : origin == SEEK_CUR ? f->at
                         : origin == SEEK_END ? static_cast<int64_t>(f->bytes.size())
                                              : -1;
    if (base < 0 || base + offset < 0) return -1;
    f->at = base + offset;
    return 0;
  }

  static int32_t Tell(void* file) {
    const auto* f = static_cast<const File*>(file);
    return f == nullptr ? -1 : static_cast<int32_t>(f->at);
  }

  static int Close(void* file) {
    auto* f = static_cast<File*>(file);
    if (f == nullptr || !f->open) return -1;
    f->open = false;
    return 0;
  }
};

}  // namespace fuzz
