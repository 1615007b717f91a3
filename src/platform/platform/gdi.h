// GDI-like drawing on RGB565 surfaces: device contexts of windows (drawing on the
// screen framebuffer, clipped to the window) and memory device contexts with
// selected bitmaps; solid brushes; fills, blits and stretched blits; text.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "platform/message.h"

namespace plat {

struct HDC__;
using HDC = HDC__*;
// Every drawing object (bitmap, brush, pen, font) is an HGDIOBJ.
struct HGDIOBJ__;
using HGDIOBJ = HGDIOBJ__*;
using HBITMAP = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HPEN = HGDIOBJ;
using HFONT = HGDIOBJ;

inline constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
inline constexpr uint8_t GetRValue(COLORREF c) { return static_cast<uint8_t>(c & 0xFF); }
inline constexpr uint8_t GetGValue(COLORREF c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
inline constexpr uint8_t GetBValue(COLORREF c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }
// RGB565 pixel <-> COLORREF.
inline constexpr uint16_t rgb565(COLORREF c) {
  return static_cast<uint16_t>(((GetRValue(c) >> 3) << 11) | ((GetGValue(c) >> 2) << 5) | (GetBValue(c) >> 3));
}
inline constexpr COLORREF from_rgb565(uint16_t p) {
  const uint8_t r = static_cast<uint8_t>((p >> 11) & 0x1F), g = static_cast<uint8_t>((p >> 5) & 0x3F),
                b = static_cast<uint8_t>(p & 0x1F);
  return RGB(static_cast<uint8_t>((r << 3) | (r >> 2)), static_cast<uint8_t>((g << 2) | (g >> 4)),
             static_cast<uint8_t>((b << 3) | (b >> 2)));
}

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;

// Raster operations of BitBlt / StretchBlt.
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t SRCPAINT = 0x00EE0086;  // dest | src
inline constexpr uint32_t SRCAND = 0x008800C6;    // dest & src
inline constexpr uint32_t SRCINVERT = 0x00660046; // dest ^ src
inline constexpr uint32_t BLACKNESS = 0x00000042;
inline constexpr uint32_t WHITENESS = 0x00FF0062;
inline constexpr uint32_t PATCOPY = 0x00F00021;   // fill with the selected brush

// GetDeviceCaps indexes.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;

// Text alignment / drawing flags of DrawText.
inline constexpr uint32_t DT_LEFT = 0x0000;
inline constexpr uint32_t DT_CENTER = 0x0001;
inline constexpr uint32_t DT_RIGHT = 0x0002;
inline constexpr uint32_t DT_VCENTER = 0x0004;
inline constexpr uint32_t DT_BOTTOM = 0x0008;
inline constexpr uint32_t DT_SINGLELINE = 0x0020;
inline constexpr uint32_t DT_CALCRECT = 0x0400;

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  bool fErase = false;
  RECT rcPaint;
};

struct SIZE {
  int32_t cx = 0;
  int32_t cy = 0;
};

// ---- device contexts ----
// A device context drawing on the window's client area (the screen framebuffer
// at the window's position, clipped to it). Release with ReleaseDC.
PLAT_API HDC GetDC(HWND hwnd);
PLAT_API int ReleaseDC(HWND hwnd, HDC dc);
// Starts painting: fills *ps with a device context clipped to the update area
// and marks the window valid (no further WM_PAINT until invalidated again).
PLAT_API HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
// Ends painting and presents the window's area to the display.
PLAT_API bool EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// A memory device context with a 1x1 bitmap selected until another is selected.
PLAT_API HDC CreateCompatibleDC(HDC dc);
PLAT_API bool DeleteDC(HDC dc);
// Selects a bitmap, brush, pen or font; returns the previous object of that kind.
PLAT_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
PLAT_API int GetDeviceCaps(HDC dc, int index);

// ---- objects ----
// An RGB565 bitmap of the size given, zero-filled.
PLAT_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// An RGB565 bitmap whose pixels the caller may write directly: *bits receives
// the first row (top-down rows of `width` pixels, stride width*2 rounded up to 4 bytes).
PLAT_API HBITMAP CreateBitmap565(int width, int height, uint16_t** bits);
// A device-independent bitmap of 16, 24 or 32 bits per pixel whose pixels the
// caller may read and write: *bits receives the first of its top-down rows,
// width * bitCount / 8 bytes rounded up to 4 apart (24 and 32 bits: blue,
// green, red[, unused] bytes). Text drawn into a memory DC with a 24- or 32-bit
// bitmap selected is blended in that depth; such a DC is read by blits (as
// RGB565) but fills, lines and blits do not draw on it. 16 bits is
// CreateBitmap565.
PLAT_API HBITMAP CreateDIBSection(int width, int height, int bitCount, void** bits);
// 16, 24 or 32 for a bitmap, else 0.
PLAT_API int GetBitmapBitCount(HBITMAP bmp);
// Size, stride (bytes) and pixels of an RGB565 bitmap; false when obj is not one.
PLAT_API bool GetBitmapInfo(HBITMAP bmp, int* width, int* height, int* stride, uint16_t** bits);
PLAT_API HBRUSH CreateSolidBrush(COLORREF colour);
PLAT_API HPEN CreatePen(int style, int width, COLORREF colour);
PLAT_API HGDIOBJ GetStockObject(int which);
// Deletes an object (stock objects and objects still selected are kept). True on success.
PLAT_API bool DeleteObject(HGDIOBJ obj);

// ---- drawing ----
PLAT_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
PLAT_API bool PatBlt(HDC dc, int x, int y, int w, int h, uint32_t rop);
PLAT_API bool BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, uint32_t rop);
// Nearest-neighbour stretch of the source rectangle onto the destination one.
PLAT_API bool StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                         uint32_t rop);
PLAT_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
// 0xFFFFFFFF (CLR_INVALID) outside the surface.
PLAT_API COLORREF GetPixel(HDC dc, int x, int y);
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
PLAT_API bool MoveToEx(HDC dc, int x, int y, POINT* previous);
PLAT_API bool LineTo(HDC dc, int x, int y);
PLAT_API bool Rectangle(HDC dc, int left, int top, int right, int bottom);
// Limits drawing of the DC to the rectangle (in DC coordinates) intersected with
// its surface; null removes the extra limit.
PLAT_API bool SetClipRect(HDC dc, const RECT* rect);

// ---- text (FreeType with the configured CJK font) ----
// A font of the given pixel height; face_path null uses the configured font
// (NAVI_FONT, else the WenQuanYi Micro Hei collection).
PLAT_API HFONT CreateFontPx(int pixel_height, const char* face_path = nullptr);
PLAT_API COLORREF SetTextColor(HDC dc, COLORREF colour);
PLAT_API COLORREF SetBkColor(HDC dc, COLORREF colour);
PLAT_API int SetBkMode(HDC dc, int mode);
// Draws count UTF-16 units (-1: up to the terminating zero) with the top-left of
// the text box at (x, y).
PLAT_API bool TextOut(HDC dc, int x, int y, const char16_t* text, int count);
PLAT_API bool GetTextExtentPoint(HDC dc, const char16_t* text, int count, SIZE* size);
// Draws text in the rectangle with DT_ alignment flags; returns the text height.
PLAT_API int DrawText(HDC dc, const char16_t* text, int count, RECT* rect, uint32_t format);

// ---- rectangles ----
PLAT_API bool SetRect(RECT* r, int left, int top, int right, int bottom);
PLAT_API bool IntersectRect(RECT* out, const RECT* a, const RECT* b);
PLAT_API bool UnionRect(RECT* out, const RECT* a, const RECT* b);
PLAT_API bool IsRectEmpty(const RECT* r);
PLAT_API bool PtInRect(const RECT* r, POINT p);

}  // namespace plat
