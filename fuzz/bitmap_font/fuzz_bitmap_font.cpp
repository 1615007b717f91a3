// The renderer's bitmap fonts. Input: a bundle of font files TMQFNTnn.PRF and
// cache files TMQFNTnn.PCH, opened by the font start-up with replacement on
// and drawn with: the glyphs of texts at every size, lookups that fill and
// age the cache, and glyph runs onto a surface slot.
#include <algorithm>
#include <cstring>
#include <string>

#include "fuzz_util.h"
#include "hml/porting.h"
#include "hml_quiet.h"
#include "ui/fonts/bitmap_fonts.h"
#include "ui/surface/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  fuzz::FreshHmlLayer();
  // Folders kept between inputs, files written over in place: a folder made
  // anew each time spent a quarter of the run writing and dropping pages.
  static fuzz::BundleFolders bundles("bitmap_font", 8, 32u << 20);
  std::string dir;
  bundles.Write(data, size, &dir);
  for (int32_t s : {20, 24, 28, 32, 40}) tmq_ui_SetGlyphCacheSize(s, 64);
  tmq_ui_SetGlyphReplacement(1);
  // The surface set (its polygon work area and trigonometric tables) is made
  // once; the slot the glyph runs are drawn on is cleared for each input.
  static TmqSurfaceSet* set = [] {
    tmq_port_SetSurfaceConfig("0100");
    return tmq_ui_CreateSurfaceSet(200, 100);
  }();
  for (const TmqSurface& slot : set->slots)
    if (slot.pixels != nullptr)
      std::memset(slot.pixels, 0, (size_t(slot.width) * slot.height + 4 * size_t(std::max(slot.width, slot.height))) * 2);
  tmq_ui_LoadBitmapFonts(dir.c_str());
  static uint8_t buffer[16000];
  const char16_t text[] = {0x4E00, 0x4E2D, u'A', 0x9FA5, 0x3001, 0x4E10, 0x4E1F, 0x0001, 0xFFFF, 0};
  for (int pass = 0; pass < 3; ++pass)
    for (int32_t s : {20, 24, 28, 32, 40}) {
      tmq_ui_GetTextGlyphs(text, s, int32_t(sizeof buffer), buffer);
      tmq_ui_DrawGlyphRun(-3, 90, text, tmq_ui_BitmapFont(s), 0xFFFFFF, 0x80000000u, 2);
    }
  // Enough distinct misses to age every cache entry.
  for (uint32_t c = 0x4E00; c < 0x4E00 + 200; ++c) {
    const char16_t one[2] = {char16_t(c), 0};
    tmq_ui_GetTextGlyphs(one, 20, int32_t(sizeof buffer), buffer);
  }
  tmq_ui_FreeBitmapFonts();
  tmq_ui_SetGlyphReplacement(0);
  return 0;
}
