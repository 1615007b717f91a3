// Helpers of the fuzz targets: a scratch folder per process, whole files written
// from the input, and the bundle form that carries several files in one input.
//
// Bundle: entries of {u8 name length, name, u32 little-endian size, bytes}, one
// after the other; a short last entry gets the bytes that are there. Names are
// relative paths ('/' separates folders); other characters than letters,
// digits, '_', '.', '-' become '_', and "." or ".." components are dropped.
// Entries past the 256th, or past the 64th named one, are not read.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/byte_io.h"

namespace fuzz {

// The process's scratch folder (created once, removed at exit): below
// $FUZZ_SCRATCH, else in memory (/dev/shm) when there is one, else /tmp.
inline const std::string& ScratchDir() {
  static const std::string dir = [] {
    const char* base = std::getenv("FUZZ_SCRATCH");
    if (base == nullptr || *base == 0) base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string tmpl = std::string(base) + "/navi_fuzz_XXXXXX";
    const char* d = mkdtemp(tmpl.data());
    if (d == nullptr) std::abort();
    static std::string keep = d;
    std::atexit([] { std::error_code ec; std::filesystem::remove_all(keep, ec); });
    return keep;
  }();
  return dir;
}

// An empty folder below the scratch folder for one input (emptied on every call).
inline std::string FreshDir(const char* name) {
  std::string dir = ScratchDir() + "/" + name;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  return dir;
}

// A file that is there is written over in place and cut to the new size: a
// memory-backed folder then keeps its pages, where a file emptied first has
// them given back and taken again on every input.
inline bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "r+b");
  if (f == nullptr) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    f = std::fopen(path.c_str(), "wb");
  }
  if (f == nullptr) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  ok = std::fflush(f) == 0 && ok;
  ok = ftruncate(fileno(f), static_cast<off_t>(size)) == 0 && ok;
  return std::fclose(f) == 0 && ok;
}

inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  return WriteFile(path, bytes.data(), bytes.size());
}

struct BundleFile {
  std::string name;
  const uint8_t* data = nullptr;
  size_t size = 0;
};

inline std::string CleanName(std::string_view raw) {
  std::string out, part;
  auto flush = [&] {
    if (!part.empty() && part != "." && part != "..") out += (out.empty() ? "" : "/") + part;
    part.clear();
  };
  for (char c : raw) {
    if (c == '/' || c == '\\') {
      flush();
      continue;
    }
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                      c == '.' || c == '-';
    part += keep ? c : '_';
  }
  flush();
  return out;
}

inline std::vector<BundleFile> ParseBundle(const uint8_t* data, size_t size) {
  std::vector<BundleFile> files;
  ByteReader r(data, size);
  // At most 64 named files, and at most 256 entries read in all: a damaged
  // bundle of unnamed entries would otherwise cost a string per few bytes.
  for (int entries = 0; r.remaining() > 0 && files.size() < 64 && entries < 256; ++entries) {
    const size_t name_len = r.u8();
    if (r.remaining() < name_len) break;
    std::string_view raw(reinterpret_cast<const char*>(data + r.pos()), name_len);
    r.skip(name_len);
    const uint32_t stated = r.u32();
    if (!r.ok()) break;
    const size_t n = stated < r.remaining() ? stated : r.remaining();
    BundleFile f{CleanName(raw), data + r.pos(), n};
    r.skip(n);
    if (!f.name.empty()) files.push_back(f);
  }
  return files;
}

// Writes the bundle's files below dir; returns them with their names.
inline std::vector<BundleFile> WriteBundle(const std::string& dir, const uint8_t* data, size_t size) {
  std::vector<BundleFile> files = ParseBundle(data, size);
  for (const auto& f : files) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir + "/" + f.name, ec)) continue;
    WriteFile(dir + "/" + f.name, f.data, f.size);
  }
  return files;
}

// Builds a bundle (seed writers).
inline void AddToBundle(std::vector<uint8_t>& bundle, const std::string& name, const std::vector<uint8_t>& bytes) {
  bundle.push_back(static_cast<uint8_t>(name.size()));
  bundle.insert(bundle.end(), name.begin(), name.end());
  const uint32_t n = static_cast<uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) bundle.push_back(static_cast<uint8_t>(n >> (8 * i)));
  bundle.insert(bundle.end(), bytes.begin(), bytes.end());
}

}  // namespace fuzz
