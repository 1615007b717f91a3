// Text drawn with the porting layer's bitmap fonts, shared by the font targets:
// half-width, ideograph and symbol characters at every size code, and glyph
// rendering at every font height. Without the widget toolkit's fonts (these
// targets set none) the codes 5 and 35 draw exactly as 99 does, so only 99
// stands for the codes outside the text font sizes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hml/hml.h"

namespace fuzz {

inline void DrawWithFonts(const std::u16string& symbols) {
  std::u16string text = u"Az09 \u4E00\u4E2D\u9FA5\u3000\u00B0";
  text += symbols.substr(0, 64);
  for (int32_t code : {1, 2, 3, 10, 20, 30, 99}) tmq_port_DrawTextW(0, 0, text.c_str(), 0xFFFF, -1, code, 0);
  std::vector<uint8_t> buffer(4096);
  for (int32_t rows : {12, 14, 16, 13})
    tmq_port_RenderTextGlyphs(text.c_str(), rows, int32_t(buffer.size()), buffer.data());
  tmq_port_DrawText(0, 0, "abc\xD6\xD0\xA1\xE3", 0, 0, 3, 0);
}

}  // namespace fuzz
