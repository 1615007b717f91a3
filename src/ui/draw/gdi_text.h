// GDI surfaces behind renderer windows 0 to 7 (a memory device context whose
// bitmap is the window's pixel memory), GDI text drawn into them with the
// system font, and the presenter that copies a window to the screen.
#pragma once

#include <cstdint>

#include "platform/gdi.h"
#include "ui/draw/gfx.h"

inline constexpr int kGdiSurfaceCount = 8;
inline constexpr int kGdiFaceChars = 31;
// Text-mode bits of the core flag word: 0 renderer text, 0x1000 GDI text.
inline constexpr uint32_t kCoreTextModeBits = 0x1800;
inline constexpr uint32_t kCoreTextModeGdi = 0x1000;

// The font a surface draws with: face name, height of the last text, quality.
struct TmqGdiFont {
  int32_t height;
  uint8_t quality;
  char16_t faceName[kGdiFaceChars + 1];
};

struct TmqGdiSurface {
  plat::HDC dc;
  plat::HBITMAP dib;
  plat::HGDIOBJ previousBitmap;
  TmqGdiFont font;
  plat::HFONT hfont;
  plat::HGDIOBJ previousFont;
  int bits;  // bits per pixel of the DIB
};

// The eight surfaces (zero when none was made).
TmqGdiSurface* tmq_ui_GdiSurfaces();

int tmq_ui_SetTextMode(int mode, const char16_t* face, intptr_t ignored);
int tmq_ui_GdiCreateFont(const char16_t* face, intptr_t ignored, int window);
int tmq_ui_GdiMeasureText(const char16_t* text, int32_t height, TmqRect16* area, int window);
int tmq_ui_GdiDrawText(const char16_t* text, const TmqRect16* area, uint32_t colour, uint32_t background,
                       int32_t height, uint32_t flags, int window);
uint8_t* tmq_ui_CreateGdiSurface(int32_t width, int32_t height, int32_t bits, int window);
uint8_t* tmq_ui_ResizeGdiSurface(int32_t width, int32_t height, int32_t bits, int window);
int tmq_ui_FreeGdiSurfaces(int window);
// The renderer's label text through GDI: measured with the main window's font
// at the pixel size of the renderer's size code, drawn into the measured area.
inline constexpr int kGdiTextScratch = 1024;  // UTF-16 units of a measured text
int tmq_ui_GdiMeasureTileText(const char16_t* text, intptr_t ignored, int sizeCode, int length, int32_t* width,
                              int32_t* height);
int tmq_ui_GdiDrawTileText(int32_t x, int32_t y, const char16_t* text, uint32_t colour, uint32_t background,
                           intptr_t ignored, int sizeCode, int window);
int tmq_ui_GdiPresent(int window, int bits, const void* pixels, const TmqRect16* source, int width, int height,
                      const TmqRect16* screen);
