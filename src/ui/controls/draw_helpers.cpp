// Shared drawing steps of the control classes, through the drawing facade.
#include "ui/controls/draw_helpers.h"

#include "ui/controls/text_layout.h"
#include "ui/draw/gfx.h"
#include "ui/draw/text_draw.h"
#include "ui/model/ui_model.h"

void tmq_ui_FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t borderWidth,
                     uint32_t borderColour, uint32_t fillColour, int32_t window) {
  const int32_t area[4] = {left, top, right, bottom};
  const bool framed = borderWidth >= 1 && borderColour != 0;
  tmq_ui_FillWindowArea(area, framed ? borderWidth : 0, framed ? borderColour : 0, fillColour, window);
}

int32_t tmq_ui_DrawImage(TmqUiHandle widget, int32_t x, int32_t y, uint32_t bitmap, int32_t window) {
  TmqUiServices* s = tmq_ui_Services();
  if (s->drawPicture == nullptr) return -1;
  int32_t opaque = 0;
  if (s->drawPicture(bitmap, x, y, window, &opaque) != 0) return -1;
  if (TmqWidget* w = tmq_ui_Widget(widget)) w->opaque = opaque != 0 ? 1 : 0;
  return 0;
}

int32_t tmq_ui_DrawImageClipped(TmqUiHandle widget, int32_t x, int32_t y, uint32_t bitmap, int32_t window,
                                const TmqUiArea& clip) {
  const TmqRect16 area{clip.left, clip.top, clip.right, clip.bottom};
  tmq_ui_SetClipRects(&area, 1);
  const int32_t r = tmq_ui_DrawImage(widget, x, y, bitmap, window);
  tmq_ui_SetClipRects(nullptr, -1);
  return r;
}

int32_t tmq_ui_ImageHitTest(int32_t x, int32_t y, uint32_t bitmap) {
  TmqUiServices* s = tmq_ui_Services();
  return s->pictureHit != nullptr ? s->pictureHit(bitmap, x, y) : 1;
}

void tmq_ui_DrawPlainText(uint32_t alignment, int32_t left, int32_t top, int32_t right, int32_t bottom,
                          const char16_t* text, const char16_t* mask, uint32_t colour, int32_t font, int32_t window) {
  if (text == nullptr || text[0] == 0) return;
  char16_t masked[kTmqLayoutChars];
  if (mask != nullptr) {
    int32_t n = 0;
    while (text[n] != 0 && n < kTmqLayoutChars - 1) masked[n] = *mask, ++n;
    masked[n] = 0;
    text = masked;
  }
  const TmqRect16 box{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                      static_cast<int16_t>(bottom)};
  tmq_ui_DrawTextWide(window, text, &box, colour, 0, font, alignment);
}

uint32_t tmq_ui_ThemedColour(TmqUiHandle widget, uint32_t colour) {
  tmq_ui_ResolveThemedValue(widget, &colour);
  return colour;
}

TmqUiArea tmq_ui_AreaOf(const TmqUiRect& b) {
  return TmqUiArea{b.x, b.y, static_cast<int16_t>(b.x + b.width - 1), static_cast<int16_t>(b.y + b.height - 1)};
}
