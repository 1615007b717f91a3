#include "tile/overlay/label_text.h"

#include <cstdlib>

int32_t tmq_tile_MeasureText(TmqFontWidthsFn widths, void* user, int32_t fontSize, int32_t fontCode,
                             const char16_t* text, int32_t maxChars) {
  if (text == nullptr) return 0;
  const uint8_t* table = widths != nullptr ? widths(user, fontCode) : nullptr;
  int32_t w = 0;
  for (int32_t i = 0; i < maxChars && text[i] != 0; ++i) {
    const uint32_t c = text[i];
    if (c >= 256) {
      w += fontSize;
    } else if (table != nullptr) {
      w += table[c];
    } else {
      w += c < 128 ? fontSize / 2 : fontSize;
    }
  }
  return w;
}

int tmq_tile_IsLabelForward(const TmqMapPoint* points, int32_t count) {
  if (points == nullptr || count < 1) return 0;
  const int64_t dx = static_cast<int64_t>(points[count - 1].x) - points[0].x;
  const int64_t dy = static_cast<int64_t>(points[count - 1].y) - points[0].y;
  if (std::llabs(dx) < std::llabs(dy)) return dy > 0 ? 1 : 0;
  return dx > 0 ? 1 : 0;
}
