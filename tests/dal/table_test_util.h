// Small helpers for table-store tests: a fresh folder per test and aligned work areas.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dal/table_store/table_store.h"
#include "support/scratch_dir.h"

namespace dal_test {

// The process id in the folder name keeps test runs going on at the same time apart. The returned
// path ends in a slash, so a file name can be appended directly.
inline std::string fresh_dir(const std::string& tag) {
  std::string base = std::string(NAVI_TEST_BINARY_DIR) + "/dal_tmp/" + tag + "_" + std::to_string(::getpid());
  return navi_test::ScratchDir(base) + "/";
}

// Storage is an array of 64-bit words, so a table laid over it starts on an 8-byte boundary. The
// byte count is rounded up, 20 bytes taking 3 words, while size keeps the 20 asked for. The words
// start zeroed, and the area must outlive a table opened in it.
struct WorkArea {
  std::unique_ptr<uint64_t[]> mem;
  int32_t size;
  explicit WorkArea(int32_t n) : mem(new uint64_t[(n + 7) / 8]()), size(n) {}
  void* data() { return mem.get(); }
  TmqCdtTable* table() { return tmq_cdt_handle(mem.get()); }
};

// A path that does not open gives an empty vector, the same result as an empty file.
inline std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline uint32_t le32(const std::vector<uint8_t>& b, size_t off) {
  return b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | (static_cast<uint32_t>(b[off + 3]) << 24);
}

inline TmqCdtColumn column(uint8_t type, int16_t width, const char* name) {
  TmqCdtColumn c;
  c.type = type;
  c.width = width;
  // The name field is fixed-width: zero-padded, unterminated when full.
  std::memset(c.name, 0, sizeof c.name);
  std::memcpy(c.name, name, strnlen(name, sizeof c.name));
  return c;
}

// The key offset is fixed at 0, so the key columns must come first in cols. The result points into
// cols, so that vector must outlive it.
inline TmqCdtCreateParams params(const std::string& folder, const std::string& name, int32_t capacity,
                                 const std::vector<TmqCdtColumn>& cols, int32_t key_length) {
  TmqCdtCreateParams p;
  p.capacity = capacity;
  int w = 0;
  for (auto& c : cols) w += tmq_cdt_column_width(c.type, c.width);
  p.row_size = w;
  std::strncpy(p.folder, folder.c_str(), sizeof p.folder - 1);
  std::strncpy(p.name, name.c_str(), sizeof p.name - 1);
  p.column_count = static_cast<int16_t>(cols.size());
  p.key_offset = 0;
  p.key_length = key_length;
  p.overwrite = 1;
  p.compare_mode = 1;
  p.columns = cols.data();
  return p;
}

}  // namespace dal_test
