// The string resources "NaviString.dll". Input: the file. Every text number
// from -2 to 130 is asked for, the via-point texts with two via points; for an
// input of odd size every one once more (mostly from the cache). Each text
// read is a seek and a read of the file, most of the time an input takes.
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
  // Upwards, then back down: the second pass finds the last hundred texts in
  // the cache (asked for in the same order, each would have pushed out the
  // next one asked for) and reads the rest again over the oldest slots.
  for (int n = -2; n <= 130; ++n) tmq_hmi_LoadString(n);
  if (size % 2 == 1)
    for (int n = 130; n >= -2; --n) tmq_hmi_LoadString(n);
  tmq_hmi_CloseStrings();
  tmq_hmi_SetViaPointSource(nullptr);
  return 0;
}
