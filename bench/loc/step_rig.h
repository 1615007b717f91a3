// A positioning engine with its queues and map matching for the benchmarks:
// each step pushes one GPS fix, a second after the last, and runs the whole
// positioning step (queue, run mode, fusion filter, thresholds, map matching,
// dead-reckoning adjustments, output).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "loc/engine/loc_state.h"
#include "loc/engine/loc_step.h"
#include "loc/match/match.h"
#include "loc/module/loc_input.h"

struct StepRig {
  std::unique_ptr<TmqLocState> s = std::make_unique<TmqLocState>();
  std::unique_ptr<TmqLocMatcher> m = std::make_unique<TmqLocMatcher>();
  TmqLocInputState input{};
  TmqLocOutput out{};
  int32_t second = 36000;
  StepRig() {
    tmq_hc_loc_InputInit(&input, true);
    tmq_loc_Init(s.get());
    tmq_loc_SetCheckLimit(s.get(), 5000);
    tmq_loc_SetQueue(s.get(), &input.gpsQueue, 0);
    tmq_loc_SetQueue(s.get(), &input.sensorQueue, 1);
    tmq_loc_MatcherInit(m.get());
    tmq_loc_InstallMatcher(s.get(), m.get());
  }
  ~StepRig() { tmq_hc_loc_InputRelease(&input); }
  StepRig(const StepRig&) = delete;
  StepRig& operator=(const StepRig&) = delete;

  // One fix at p with its compass course and speed (in the fix's units); the
  // step's answer.
  int Step(TmqMapPoint p, int16_t compass, int32_t speed) {
    TmqGpsFix f{};
    f.x = p.x;
    f.y = p.y;
    f.speed = speed;
    f.course = compass;
    f.satellites = 8;
    f.flags = 1;
    f.utcTime = (second / 3600) * 10000 + (second / 60 % 60) * 100 + second % 60;
    ++second;
    TmqLocInput in{};
    in.satellites = f.satellites;
    in.valid = 1;
    in.kind = kLocInputGps;
    std::memcpy(in.payload, &f, sizeof f);
    tmq_hc_loc_PushInput(&input, &in, nullptr);
    TmqGpsFix taken{};
    return tmq_loc_Step(s.get(), &taken, &out);
  }
};
