// A GL state without a GL context behind it, for the road-model geometry and
// batches that only compute: the unit factor, the control values and the error
// record, hung on an engine record.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/core_block.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/road_models/road_geometry.h"

namespace road_models {

inline int32_t Fx(double metres) { return static_cast<int32_t>(std::lround(metres * 65536.0)); }
inline double M(int32_t fixed) { return fixed / 65536.0; }
inline TmqScenePoint P(double x, double y, double z = 0) { return TmqScenePoint{Fx(x), Fx(y), Fx(z)}; }

struct StateRig {
  std::unique_ptr<TmqGlState> state = std::make_unique<TmqGlState>();
  std::unique_ptr<TmqGlContext> context = std::make_unique<TmqGlContext>();
  TmqEngine engine{};
  StateRig() {
    std::memset(context.get(), 0, sizeof(TmqGlContext));
    state->fixedToFloat = 1.0f / 65536.0f;
    state->control.ribbonWidth = 2.4f;
    state->display.worldUnitsPerMapUnit[0] = state->display.worldUnitsPerMapUnit[1] = 1.0f;
    context->state = state.get();
    engine.glContext = context.get();
  }
  TmqGlState* S() { return state.get(); }
  std::string ErrorSource() const { return state->error.set ? state->error.source : ""; }
  std::string ErrorFunction() const { return state->error.set ? state->error.function : ""; }
  void ClearError() { state->error = TmqGlErrorRecord{}; }
};

}  // namespace road_models
