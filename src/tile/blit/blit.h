// Blitting into map windows of the three depths: symbol images of eight pixel
// formats (icon_blit.h), framed rectangles (framed_rect.h) and host-rendered text
// through the glyph row writer (glyph_rows.h).
#pragma once

#include "tile/blit/framed_rect.h"
#include "tile/blit/glyph_rows.h"
#include "tile/blit/icon_blit.h"
