// The GL configuration "Navi3DCfg.dll". Input: the file. Parsed from memory
// and read from the data root as the GL start does; the wrapper name it holds
// goes through the allow list (nothing is loaded).
#include "core/startup/startup.h"
#include "shell_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = fuzz::ShellDir();
  TmqHmiGlRecord gl{};
  if (tmq_hmi_ParseGlConfig(data, size, &gl)) tmq_sys_Free(gl.block);
  fuzz::WriteFile(dir + "/Navi3DCfg.dll", data, size);
  tmq_hmi_ReadGlConfig();
  if (size >= 124) {
    char16_t name[21] = {};
    for (int i = 0; i < 20; ++i) name[i] = static_cast<char16_t>(rd_u16(data + 84 + 2 * i));
    char out[64];
    tmq_hmi_GlWrapperAllowed(name, out, sizeof(out));
  }
  tmq_hmi_UnloadGl();
  return 0;
}
