// The string resources "NaviString.dll". Input: the file. Every text number
// from -2 to 130 is asked for twice (the second time from the cache), the
// via-point texts with two via points.
#include "shell_fuzz.h"

namespace {
int TwoVia(int32_t* indexes, int capacity) {
  if (capacity < 2) return 0;
  indexes[0] = 0;
  indexes[1] = 7;
  return 2;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = fuzz::ShellDir();
  fuzz::WriteFile(dir + "/NaviResFile/NaviString.dll", data, size);
  tmq_hmi_SetViaPointSource(&TwoVia);
  tmq_hmi_OpenStrings();
  for (int pass = 0; pass < 2; ++pass)
    for (int n = -2; n <= 130; ++n) tmq_hmi_LoadString(n);
  tmq_hmi_CloseStrings();
  tmq_hmi_SetViaPointSource(nullptr);
  return 0;
}
