// A route-planning module state of its own for the module tests, with the
// HMI's capacities (20 waypoints, 20 avoid points, 74 avoid items) unless a
// test asks for others, and the compiled Sha Tin data set shared by the tests
// that plan on real roads.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/context.h"
#include "core/core_block.h"
#include "core/engine_creation.h"
#include "rp/module/rp_module.h"

namespace rp_module_test {

struct ModuleState {
  TmqHcRpState state;
  explicit ModuleState(int16_t waypoints = 20, int16_t avoid_points = 20, int16_t items = 74,
                       uint32_t extra_flags = 0x80000) {
    TmqCreateParams p;
    tmq_hc_InitCreateParams(&p);
    p.countG = waypoints;
    p.countH = avoid_points;
    p.countI = items;
    p.createFlags |= extra_flags;
    EXPECT_EQ(tmq_hc_rp_InitState(&state, &p), 0);
    tmq_hc_rp_SetState(&state);
  }
  ~ModuleState() { tmq_hc_rp_SetState(nullptr); }
};

// A core whose user-data folder is the folder given, made afresh and removed
// at the end: the files route planning keeps in the user data live there.
struct UserFolder {
  std::filesystem::path dir;
  TmqHcState* state = nullptr;
  explicit UserFolder(const std::string& folder) : dir(folder) {
    tmq_hc_ResetContextForTests();
    TmqHostServices hs{};
    hs.alloc = [](size_t n) { return std::malloc(n != 0 ? n : 1); };
    hs.free = [](void* p) { std::free(p); };
    EXPECT_EQ(tmq_hc_InitCore(tmq_hc_GetContext(), 0, &hs), 0);
    state = new TmqHcState{};
    tmq_hc_GetCore()->state = state;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::strncpy(state->userDataFolder, dir.c_str(), sizeof state->userDataFolder - 1);
  }
  ~UserFolder() {
    tmq_hc_GetCore()->state = nullptr;
    delete state;
    tmq_hc_ReleaseCore(tmq_hc_GetContext());
    tmq_hc_ResetContextForTests();
    std::filesystem::remove_all(dir);
  }
};

inline TmqMapPoint at(int32_t x, int32_t y) { return {x, y}; }

}  // namespace rp_module_test
