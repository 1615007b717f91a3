// Shared set-up of the user-data fuzz targets: a core with the platform table
// and an HMI-core state, made once per process, whose user-data folder is a
// fresh scratch folder for each input.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/context.h"
#include "core/core_block.h"
#include "core/engine_creation.h"
#include "fuzz_util.h"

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

}  // namespace udfuzz
