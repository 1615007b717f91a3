// Text and boxes drawn into the start-up pictures (16-bit 5-6-5 pixels): the
// safety warning's words and its button faces are part of its picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace shelldata {

struct PictureCanvas {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint16_t>* pixels = nullptr;
};

// Fills the rectangle (clipped to the picture), with a one-pixel frame of
// its own colour when frame differs from fill.
void draw_box(PictureCanvas canvas, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t fillRgb, uint32_t frameRgb);

// Draws UTF-8 text at pixel size `size` inside the rectangle: lines broken at
// the width (after a space where there is one, else between characters;
// "\n" breaks a line), the block centred in the rectangle. False (nothing
// drawn) when the font cannot be opened; the text is then left out.
bool draw_caption(PictureCanvas canvas, int32_t x, int32_t y, int32_t w, int32_t h, int32_t size, uint32_t rgb,
                  const std::string& utf8, const char* fontFile);

// The width in pixels of the widest line of UTF-8 text ("\n" breaks a line)
// at pixel size `size`, unbroken; -1 when the font cannot be opened.
int32_t caption_width(int32_t size, const std::string& utf8, const char* fontFile);

}  // namespace shelldata
