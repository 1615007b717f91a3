// Shared set-up of the user-data fuzz targets: a core with the platform table
// and an HMI-core state, made once per process, whose user-data folder is a
// fresh scratch folder for each input.
#pragma once

#include <cstdlib>
#include <cstring>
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

// Empties the folder `name` below the scratch folder and makes it the user-data folder.
inline std::string UserFolder(const char* name) {
  static TmqHcState* state = [] {
    TmqHostServices hs{};
    hs.alloc = HostAlloc;
    hs.free = HostFree;
    if (tmq_hc_InitCore(tmq_hc_GetContext(), 0, &hs) != 0) std::abort();
    auto* s = new TmqHcState{};
    tmq_hc_GetCore()->state = s;
    return s;
  }();
  const std::string dir = fuzz::FreshDir(name);
  std::memset(state->userDataFolder, 0, sizeof state->userDataFolder);
  std::strncpy(state->userDataFolder, dir.c_str(), TMQ_PATH_FIELD - 1);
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
