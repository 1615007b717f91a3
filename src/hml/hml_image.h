// Image decoding: PNG to RGB/RGBA byte rows, JPEG to RGB565 (1:1 or fitted to a
// target with optional dithering and a darkening fade).
#pragma once

#include <cstdint>

enum : int32_t { TQHML_SRC_FILE = 0, TQHML_SRC_MEMORY = 1 };

int32_t tmq_hml_InitImageArea();
void tmq_hml_ImageAllocReset();
void* tmq_hml_ImageAlloc(uint32_t size);

// PNG. `source` is an engine file handle (mode 0, read through the engine's
// file read) or a memory block (mode 1) of `size` bytes. Palette images come
// out as 3-byte RGB rows with colour type 3; grey images as RGB (type 2) and
// grey with alpha as RGBA (type 6).
int32_t tmq_hml_PngFirstColour(const void* source, int32_t size, int32_t mode);
int32_t tmq_hml_DecodePng(const void* source, int32_t size, int32_t mode, uint8_t* out, uint32_t out_size,
                          int32_t* width, int32_t* height, int32_t* colour_type);
using TmqHmlPngRowCallback = int32_t (*)(const uint8_t* row, int32_t index, int32_t width, int32_t colour_type,
                                         void* user);
int32_t tmq_hml_DecodePngRows(const void* source, int32_t size, int32_t mode, TmqHmlPngRowCallback callback,
                              void* user);

// JPEG from memory.
int32_t tmq_hml_JpegInfo(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);
int32_t tmq_hml_JpegToRgb565(const uint8_t* data, uint32_t length, uint16_t* target, uint32_t target_bytes,
                             int32_t dither, int32_t* width, int32_t* height);
int32_t tmq_hml_JpegToRgb565Scaled(const uint8_t* data, uint32_t length, uint16_t* target, int32_t target_width,
                                   int32_t target_height, int32_t* source_width, int32_t* source_height,
                                   int32_t dither, int32_t fade, int32_t fade_reference_height,
                                   int32_t fade_start_row, int32_t fade_end_row, int32_t start_percent,
                                   int32_t end_percent, uint32_t fade_colour);
