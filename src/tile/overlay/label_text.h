// Small text helpers of the label code: the pixel width of a label text and the
// reading direction of a run of label positions.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

// Character widths of a font (256 entries by character code), or null when the
// font has none.
using TmqFontWidthsFn = const uint8_t* (*)(void* user, int32_t fontCode);

// Width in pixels of up to maxChars characters (stopping at 0): characters from
// 256 up count fontSize; others the font's width, or without a width table
// fontSize / 2 below 128 and fontSize from 128 to 255.
int32_t tmq_tile_MeasureText(TmqFontWidthsFn widths, void* user, int32_t fontSize, int32_t fontCode,
                             const char16_t* text, int32_t maxChars);
// 1 when the run from the first to the last point reads forward: by y when |dx| < |dy|, else by x.
int tmq_tile_IsLabelForward(const TmqMapPoint* points, int32_t count);
