// The configuration container "NaviConfig.dll". Input: the container; the
// payload digest is set by the target. Parsed from memory, then loaded from
// the program folder and normalised; the record's text fields are read back.
#include "shell_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> f(data, data + size);
  if (f.size() >= 80) fuzz::SetDigest(f, 52, 80, rd_i32(f.data() + 72));
  uint8_t record[hmi_cfg::kRecordSize] = {};
  tmq_hmi_ParseConfigContainer(f.data(), f.size(), record);
  const std::string dir = fuzz::FreshDir("config");
  fuzz::WriteFile(dir + "/NaviResFile/NaviConfig.dll", f);
  if (tmq_hmi_LoadConfig(dir.c_str(), "", 0) == 0) {
    for (int field : {hmi_cfg::kProgramRoot, hmi_cfg::kUserRoot, hmi_cfg::kDataRoot, hmi_cfg::kSchemeName})
      if (std::strlen(tmq_hmi_CfgText(field)) >= hmi_cfg::kRootSize) __builtin_trap();
  }
  tmq_hmi_FreeConfig();
  return 0;
}
