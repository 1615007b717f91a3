// Online tile images: a PNG block decoded into RGBA pixels (image type 4).
#pragma once

#include <cstdint>

// Decodes a PNG of at most bufferSize / 4 pixels into buffer as RGBA rows.
// 0 and the image type, width and height; -1 for a block that is no PNG or is
// damaged, -2 for an image that does not fit the buffer.
int tmq_tile_DecodePngTile(const uint8_t* data, int32_t size, uint8_t* buffer, int32_t bufferSize, int32_t* format,
                           int32_t* width, int32_t* height);
