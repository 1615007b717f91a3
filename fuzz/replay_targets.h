// The fuzz targets the replay program holds: each target's name and its entry
// point (the target's LLVMFuzzerTestOneInput, renamed after the target).
#pragma once

#include <cstddef>
#include <cstdint>

struct ReplayTarget {
  const char* name;
  int (*run)(const uint8_t* data, size_t size);
};

extern const ReplayTarget kReplayTargets[];
extern const size_t kReplayTargetCount;
