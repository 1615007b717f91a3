// The start-up resources "StartUpRes.dll". Input: the file; its size word and
// the text digest are set by the target. Opened with resource sets 0 and 1;
// every picture descriptor, text, picture draw and progress step is driven.
#include "shell_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = fuzz::ShellDir();
  std::vector<uint8_t> f(data, data + size);
  if (f.size() >= 64) {
    wr_u32(f.data() + 40, static_cast<uint32_t>(f.size()));
    const int64_t count = rd_i32(f.data() + 52), offset = rd_i32(f.data() + 56);
    if (count >= 0 && count <= 64) fuzz::SetDigest(f, offset, offset + 16, count * 112);
  }
  fuzz::WriteFile(dir + "/NaviResFile/StartUpRes.dll", f);
  for (uint8_t set : {0, 1}) {
    tmq_hmi_Settings()[hmi_set::kResourceSet] = set;
    tmq_hmi_OpenStartupResources();
    int32_t d[8];
    for (int i = 0; i < 13; ++i) tmq_hmi_GetStartupPicture(d, i);
    for (int r = 0; r < 4; ++r)
      for (int t = 0; t < 2; ++t) tmq_hmi_StartupText(r, t);
    for (int i = 0; i < 12; ++i) tmq_hmi_DrawStartupPicture(0, 0, i);
    tmq_hmi_DrawStartupScreen();
    for (int step = 0; step <= 12; ++step) tmq_hmi_OnStartProgress(step, nullptr, nullptr);
    tmq_hmi_CloseStartupResources();
  }
  return 0;
}
