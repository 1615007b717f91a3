// The dead-reckoning locator file "NaviDRLocatorInfo.qvd" (the input is the
// file's bytes), in each of its forms.
#include <cstdint>
#include <cstdlib>

#include "plugin/dead_reckoning/dr_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TmqLocInfo info{};
  int16_t fault = 0;
  if (tmq_plugin_ParseLocatorFile(data, size, &info, &fault)) {
    // What was accepted writes back to a file that reads the same.
    const std::vector<uint8_t> again = tmq_plugin_LocatorFile(info, fault);
    TmqLocInfo back{};
    if (!tmq_plugin_ParseLocatorFile(again.data(), again.size(), &back, nullptr) || back.x != info.x) std::abort();
  }
  return 0;
}
