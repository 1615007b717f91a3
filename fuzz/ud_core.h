// A core with an HMI-core state for the user-data targets, made once per
// process; each input points its user-data folder at a scratch folder.
#pragma once

#include <cstdlib>

#include "core/context.h"
#include "core/core_block.h"
#include "core/engine_creation.h"

namespace fuzz {

inline TmqHcState* UdCore() {
  static TmqHcState* state = [] {
    TmqHostServices hs{};
    hs.alloc = [](size_t n) { return std::malloc(n ? n : 1); };
    hs.free = [](void* p) { std::free(p); };
    if (tmq_hc_InitCore(tmq_hc_GetContext(), 0, &hs) != 0) std::abort();
    auto* s = new TmqHcState{};
    tmq_hc_GetCore()->state = s;
    return s;
  }();
  return state;
}

}  // namespace fuzz
