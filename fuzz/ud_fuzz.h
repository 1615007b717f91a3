// Shared set-up of the user-data fuzz targets: a core with the platform table
// and an HMI-core state, made once per process, whose user-data folder is a
// fresh scratch folder for each input (or one kept from input to input).
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/core_block.h"
#include "core/engine_creation.h"
#include "fuzz_util.h"
#include "userdata/file/ud_header.h"
#include "userdata/store/store_framework.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace udfuzz {

inline void* HostAlloc(size_t n) { return std::malloc(n ? n : 1); }
inline void HostFree(void* p) { std::free(p); }

// Makes `dir` the user-data folder of the core, which is made on first use.
inline void UseUserFolder(const std::string& dir) {
  static TmqHcState* state = [] {
    TmqHostServices hs{};
    hs.alloc = HostAlloc;
    hs.free = HostFree;
    if (tmq_hc_InitCore(tmq_hc_GetContext(), 0, &hs) != 0) std::abort();
    auto* s = new TmqHcState{};
    tmq_hc_GetCore()->state = s;
    return s;
  }();
  std::memset(state->userDataFolder, 0, sizeof state->userDataFolder);
  std::strncpy(state->userDataFolder, dir.c_str(), TMQ_PATH_FIELD - 1);
}

// Empties the folder `name` below the scratch folder and makes it the user-data folder.
inline std::string UserFolder(const char* name) {
  const std::string dir = fuzz::FreshDir(name);
  UseUserFolder(dir);
  return dir;
}

// The user-data folder `name` below the scratch folder, made once and kept
// between inputs: every entry but the files named in `keep` (those the target
// writes over in place on every input) is removed, so what the last input's
// saves left (a set-aside copy, a temporary) is not there for the next one,
// without the folder made anew and its files created again on every input.
inline std::string KeptUserFolder(const char* name, std::initializer_list<const char*> keep) {
  namespace fs = std::filesystem;
  const std::string dir = fuzz::ScratchDir() + "/" + name;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return UserFolder(name);
  std::vector<fs::path> stale;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    const std::string base = e.path().filename().string();
    bool kept = false;
    for (const char* k : keep) kept = kept || base == k;
    if (!kept || !e.is_regular_file(ec)) stale.push_back(e.path());
  }
  for (const fs::path& p : stale) fs::remove_all(p, ec);
  UseUserFolder(dir);
  return dir;
}

// A section of a store file to repair: its descriptor's place in the header,
// and its digest's coverage, `length` bytes when given, else count x unit.
struct Section {
  size_t at;
  size_t unit;
  size_t length = 0;
};
// Sets the digests the file's section descriptors name, where their parts lie
// in the file, and then the header's own digest, keeping the stated version.
inline void RepairSections(std::vector<uint8_t>& file, size_t headerLength, const char* kindName,
                           std::initializer_list<Section> sections) {
  if (file.size() < headerLength) return;
  const ByteSpan f(file.data(), file.size());
  for (const Section& sec : sections) {
    const uint64_t offset = f.u32(sec.at + ud_section::kOffset);
    const uint64_t length = sec.length != 0 ? sec.length : uint64_t{f.u16(sec.at + ud_section::kCount)} * sec.unit;
    if (offset + length <= file.size())
      tmq_util_Md5(file.data() + offset, static_cast<int32_t>(length), file.data() + sec.at + ud_section::kDigest);
  }
  tmq_ud_BuildHeader(file.data(), kindName, static_cast<uint32_t>(headerLength), f.u32(kUdHeaderVersionA),
                     f.u32(kUdHeaderVersionB));
}

}  // namespace udfuzz
