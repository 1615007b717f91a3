// The drawing steps the control classes share: filled and framed rectangles,
// pictures at their own size (through the services' picture drawer), the
// picture hit test, one-line plain texts with an optional mask character, and
// colours passed through the selected package's day and night ids.
#pragma once

#include <cstdint>

#include "ui/model/ui_types.h"

// Fills the inclusive rectangle; a frame of the border width in the border
// colour when the width is 1 or more and the colour is not 0.
void tmq_ui_FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t borderWidth,
                     uint32_t borderColour, uint32_t fillColour, int32_t window);
// Draws UI bitmap `bitmap` with its top-left corner at (x, y). With a widget,
// its opaque flag follows the picture's transparency. 0, or -1 when not drawn.
int32_t tmq_ui_DrawImage(TmqUiHandle widget, int32_t x, int32_t y, uint32_t bitmap, int32_t window);
// The same with the drawing clipped to the area (left, top, right, bottom);
// the clip is restored after it.
int32_t tmq_ui_DrawImageClipped(TmqUiHandle widget, int32_t x, int32_t y, uint32_t bitmap, int32_t window,
                                const TmqUiArea& clip);
// 1 when (x, y) hits a non-transparent pixel of the bitmap or the bitmap has no
// transparency (also when it cannot be found).
int32_t tmq_ui_ImageHitTest(int32_t x, int32_t y, uint32_t bitmap);
// One line of UTF-16 text in the rectangle; with a mask character, that many
// mask characters instead.
void tmq_ui_DrawPlainText(uint32_t alignment, int32_t left, int32_t top, int32_t right, int32_t bottom,
                          const char16_t* text, const char16_t* mask, uint32_t colour, int32_t font, int32_t window);
// A colour of the widget's drawing: a value above 0 becomes its day or night value.
uint32_t tmq_ui_ThemedColour(TmqUiHandle widget, uint32_t colour);
// Bounds as an inclusive area.
TmqUiArea tmq_ui_AreaOf(const TmqUiRect& bounds);
