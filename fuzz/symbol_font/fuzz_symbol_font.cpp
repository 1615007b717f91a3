// The symbol font TMQFNSYM.BIN. Input: the symbol font file, loaded beside a
// blank text font of the full size; every key of its key table is drawn and
// rendered at every size. The first input and every 1024th go through the
// porting layer's whole start-up and release on a fresh layer; the others are
// loaded as the symbol font over the last one with the text fonts kept
// loaded, as reading the 1.7 MB text font for every input cost more than
// the rest.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fonts.h"
#include "fuzz_util.h"
#include "hml_quiet.h"

namespace {

const std::string& Dir() {
  static const std::string dir = [] {
    std::string d = fuzz::FreshDir("symbol_font");
    const uint32_t text_font = tmq_port_TextFontBytes(12) + tmq_port_TextFontBytes(14) + tmq_port_TextFontBytes(16);
    fuzz::WriteFile(d + "/TMQFONT.BIN", std::vector<uint8_t>(text_font, 0x5A));
    return d;
  }();
  return dir;
}

bool started = false;

// Frees what the start-up loaded and leaves a fresh layer.
void Release() {
  tmq_port_Release();
  tmq_port_SetFontMode(3);
  tmq_port_SetFontFolder(nullptr);
  fuzz::FreshHmlLayer();
  started = false;
}

void StartUp() {
  if (started) Release();
  fuzz::FreshHmlLayer();
  tmq_port_SetFontFolder(Dir().c_str());
  tmq_port_SetFontMode(0);
  tmq_port_Init();
}

void Draw() {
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  if (!fuzz::WriteFile(Dir() + "/TMQFNSYM.BIN", data, size)) return 0;
  // Call 0 is libFuzzer's empty probe, whose coverage it does not count.
  static uint64_t calls = 0;
  if (calls++ % 1024 == 1) {
    StartUp();
    Draw();
    Release();
    return 0;
  }
  if (!started) {
    StartUp();
    started = true;
    static const bool at_exit = std::atexit([] {
      if (started) Release();
    }) == 0;
    (void)at_exit;
  } else {
    // The load frees the last input's symbol font first.
    tmq_port_LoadSymbolFont((Dir() + "\\TMQFNSYM.BIN").c_str());
  }
  Draw();
  return 0;
}
