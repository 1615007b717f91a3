// The symbol font TMQFNSYM.BIN. Input: the symbol font file, loaded by the
// porting layer's start-up beside a blank text font of the full size; every
// key of its key table is drawn and rendered at every size.
#include <string>
#include <vector>

#include "fonts.h"
#include "fuzz_util.h"
#include "hml_quiet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  static const std::string dir = [] {
    std::string d = fuzz::FreshDir("symbol_font");
    const uint32_t text_font = tmq_port_TextFontBytes(12) + tmq_port_TextFontBytes(14) + tmq_port_TextFontBytes(16);
    fuzz::WriteFile(d + "/TMQFONT.BIN", std::vector<uint8_t>(text_font, 0x5A));
    return d;
  }();
  fuzz::FreshHmlLayer();
  if (!fuzz::WriteFile(dir + "/TMQFNSYM.BIN", data, size)) return 0;
  tmq_port_SetFontFolder(dir.c_str());
  tmq_port_SetFontMode(0);
  tmq_port_Init();
  int32_t count = 0;
  const uint16_t* keys = tmq_port_SymbolKeys(&count);
  std::u16string symbols;
  for (int32_t i = 0; keys != nullptr && i < count && i < 64; ++i) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(keys) + 2 * size_t(i);
    const char16_t c = char16_t(p[0] | (p[1] << 8));
    if (c != 0) symbols += c;
  }
  symbols += u"\u2460\u00A7";
  fuzz::DrawWithFonts(symbols);
  for (int32_t table = 0; table < 8; ++table) tmq_port_SymbolGlyphs(table, nullptr);
  tmq_port_Release();
  tmq_port_SetFontMode(3);
  tmq_port_SetFontFolder(nullptr);
  fuzz::FreshHmlLayer();
  return 0;
}
