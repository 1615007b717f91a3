// RGB565 scaling (aspect-keeping with a colour key, or stretching) and banded shading.
#pragma once

#include <cstdint>

// Scales and shades RGB565 pictures whose rows follow each other without padding. The first
// function picks the sizes and calls the second, which does the work; both return 0 or 1003.
int32_t tmq_hml_ScaleImage565(const uint16_t* source, int32_t width, int32_t height, uint16_t* target,
                              int32_t target_width, int32_t target_height, int32_t colour_key);
int32_t tmq_hml_ResampleSelect(const uint16_t* source, int32_t width, int32_t height, int32_t halve,
                               int32_t interpolate, uint16_t* target, int32_t scaled_width, int32_t scaled_height,
                               int32_t x_offset, int32_t y_offset, int32_t target_width, int32_t target_height,
                               int32_t key);
// Stretches to the target size without a key; on refused arguments it returns silently and leaves
// the target alone.
void tmq_hml_ResampleImage565(const uint16_t* source, int32_t width, int32_t height, uint16_t* target,
                              int32_t target_width, int32_t target_height);
// Works in place; 0 means done, 1 refused.
int32_t tmq_hml_FilterImage(uint16_t* pixels, int32_t width, int32_t height, int32_t reference_height,
                            int32_t band_start_row, int32_t band_end_row, int32_t start_percent,
                            int32_t end_percent, uint32_t colour);

// The narrowed RGB565 form of a 0xRRGGBB colour key (-1 stays -1).
int32_t tmq_hml_NarrowKey(int32_t key);
// Longest halved row that can be buffered.
constexpr int32_t kHmlLineBufferPixels = 2048;
