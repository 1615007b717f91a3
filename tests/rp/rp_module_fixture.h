// A route-planning module state of its own for the module tests, with the
// HMI's capacities (20 waypoints, 20 avoid points, 74 avoid items) unless a
// test asks for others, and the compiled Sha Tin data set shared by the tests
// that plan on real roads.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

inline TmqMapPoint at(int32_t x, int32_t y) { return {x, y}; }

}  // namespace rp_module_test
