// Width factor and dash of a line style as the GL strip preparation reads them
// from the style's flag word.
#pragma once

#include <cstdint>

// The strip width relative to the line: factor when it is at least 1e-7 and no
// special form applies, else by the line code. context is not read.
float tmq_tile_GetStyleWidthFactor(const void* context, uint32_t flags, float factor, int32_t percent);
// Dash and gap lengths of a patterned style: 2 (dashed) or 0 (solid). gap may be null.
int tmq_tile_GetStyleDash(const void* context, uint32_t flags, float* dash, float* gap);
