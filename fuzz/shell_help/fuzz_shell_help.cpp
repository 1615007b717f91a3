// The help layout "NaviHelp.cfg" and the version files ("patches.ver" ...).
// Input: the text. Read as the help layout (from memory and from its folder)
// with a tip placed for each quadrant, as a version file and as a text after
// its header line.
#include "shell_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = fuzz::ShellDir();
  TmqHelpTip tips[TMQ_HELP_TIPS];
  const int n = tmq_hmi_ParseHelpConfig(reinterpret_cast<const char*>(data), size, tips, TMQ_HELP_TIPS);
  const int32_t targets[5][4] = {{0, 0, 800, 480}, {10, 10, 100, 100}, {700, 10, 790, 90}, {10, 400, 90, 470},
                                 {700, 400, 790, 470}};
  int32_t out[4];
  for (const auto& t : targets) tmq_hmi_PlaceHelpTip(40, 16, 16, t, tips, n, 800, 480, out);
  fuzz::WriteFile(dir + "/NaviResFile/NaviHelp.cfg", data, size);
  tmq_hmi_LoadHelpConfig();
  fuzz::WriteFile(dir + "/patches.ver", data, size);
  char version[TMQ_VERSION_TEXT];
  int32_t count = 0, bytes = 0;
  tmq_hmi_ReadVersionFile("patches.ver", version, &count, &bytes);
  char16_t text[256];
  tmq_hmi_ReadTextAfterHeader((dir + "/patches.ver").c_str(), text, 256);
  return 0;
}
