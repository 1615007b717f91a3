// The bitmap text font TMQFONT.BIN. Input: the font file, loaded by the
// porting layer's start-up in one of the font modes (picked by the input's
// size) and drawn with.
#include <string>

#include "fonts.h"
#include "fuzz_util.h"
#include "hml_quiet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  fuzz::FreshHmlLayer();
  static const std::string dir = fuzz::FreshDir("text_font");
  if (!fuzz::WriteFile(dir + "/TMQFONT.BIN", data, size)) return 0;
  tmq_port_SetFontFolder(dir.c_str());
  // One font mode per input, picked by its size: each start-up reads the whole
  // file, and mutations reach every mode.
  static const int32_t kModes[4] = {0, 3, 1, 5};
  tmq_port_SetFontMode(kModes[size % 4]);
  tmq_port_Init();
  fuzz::DrawWithFonts(u"");
  tmq_port_Release();
  tmq_port_SetFontMode(3);
  tmq_port_SetFontFolder(nullptr);
  fuzz::FreshHmlLayer();
  return 0;
}
