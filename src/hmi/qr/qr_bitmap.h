// Share links shown as QR codes: a text becomes a square RGB565 bitmap that a
// page draws like any other 16-bit image. The front end keeps one bitmap at a
// time, the last one produced.
#pragma once

#include <cstdint>

inline constexpr int kHmiQrDefaultModule = 3;
inline constexpr int kHmiQrDefaultMargin = 3;
// The widest bitmap a page can place (16-bit screen coordinates).
inline constexpr int kHmiQrMaxWidth = 32767;

// The bitmap width of a symbol of `modules` modules: (s mod 2) + s x (w + 2m);
// 0 when it would be wider than kHmiQrMaxWidth.
int tmq_hmi_QrBitmapWidth(int moduleSize, int margin, int modules);

// Encodes text (8-bit bytes, case-sensitive, the smallest symbol; level 0..3
// = L, M, Q, H) and renders it, white 0xFFFF, dark modules 0x0000. Sizes of 0
// or less become 3, a level outside 0..3 becomes 0. Null and width 0 when the
// text cannot be encoded or the bitmap cannot be had. Releases the previous
// bitmap.
uint16_t* tmq_hmi_QrEncodeToBitmap(int moduleSize, int margin, int level, const char* text, int* width);
// Releases the bitmap and clears the caller's pointer.
void tmq_hmi_QrFreeBitmap(uint16_t** pixels);
// Clears the encoder's internal caches (after drawing).
void tmq_hmi_QrClearCache();
