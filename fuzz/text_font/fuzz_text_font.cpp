// The bitmap text font TMQFONT.BIN. Input: the font file in its sparse form
// (fuzz_util.h: the three glyph tables fill 1.8 MB), loaded by the porting
// layer's start-up in one of the font modes (picked by the input's size) and
// drawn with.
#include <string>

#include "fonts.h"
#include "fuzz_util.h"
#include "hml/porting.h"
#include "hml_quiet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (64u << 10)) return 0;
  fuzz::FreshHmlLayer();
  static const std::string dir = fuzz::FreshDir("text_font");
  // The three tables and a little more, so that a file one byte too short for
  // the last table or longer than all of them is reached.
  static fuzz::SparseFile font(tmq_port_TextFontBytes(12) + tmq_port_TextFontBytes(14) + tmq_port_TextFontBytes(16) +
                               64);
  const fuzz::SparseFile::View file = font.Expand(data, size);
  if (!fuzz::WriteFile(dir + "/TMQFONT.BIN", file.data, file.size)) return 0;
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
