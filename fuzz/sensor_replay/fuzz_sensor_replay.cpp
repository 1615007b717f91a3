// The dead-reckoning sensor replay file: parsed from memory, written back and parsed
// again, which must give the same samples.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "loc/module/sensor_replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  std::vector<TmqSensorReplaySample> samples;
  int bad_line = 0;
  if (tmq_hc_loc_ParseSensorReplay(ByteSpan(data, size), &samples, &bad_line) != kSensorReplayOk) return 0;
  const std::string text = tmq_hc_loc_FormatSensorReplay(samples);
  std::vector<TmqSensorReplaySample> again;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  if (tmq_hc_loc_ParseSensorReplay(ByteSpan(bytes, text.size()), &again, &bad_line) != kSensorReplayOk) std::abort();
  if (again.size() != samples.size()) std::abort();
  for (size_t i = 0; i < samples.size(); ++i) {
    if (std::memcmp(&again[i], &samples[i], sizeof samples[i]) != 0) std::abort();
  }
  return 0;
}
