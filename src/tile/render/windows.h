// Map windows: creation of RGB565, 24-bit and 32-bit windows (pixel types 2, 3, 4 and
// the red-blue swapped 20 and 21), resizing, closing, the index check, the
// information record, clearing, clipping, rectangle copies, the row flip of
// bottom-up windows and the double-buffer swap and scroll.
#pragma once

#include <cstdint>

#include "tile/renderer.h"

// Creation flags: at least one of 1, 2 and 4. Exactly 9 or 25 give a second buffer.
inline constexpr uint32_t kCreateMapDrawing = 1;
inline constexpr uint32_t kCreateNoPointBuffer = 32;
inline constexpr int kFirstWindowIndex = 1;
inline constexpr int kLastWindowIndex = 15;

struct TmqMapWindowInfo {
  uint8_t inUse;
  uint8_t pixelType;
  uint8_t bytesPerPixel;
  uint8_t createFlags;
  uint8_t colourOrder;
  uint16_t width;
  uint16_t height;
  uint16_t windowId;
  int32_t stride;
  int32_t clip[4];
  uint8_t* pixels;
};

// 2 for types 2, 30 and 110; 3 for 3, 20 and 100; 4 for 4 and 21; -8 otherwise.
int tmq_tile_BytesPerPixel(int32_t pixelType);
// A colour 0xAABBGGRR in the window's pixel format (RGB565, or the low three or four bytes).
uint32_t tmq_tile_WindowColour(const TmqMapWindow& window, uint32_t colour);

// The new index: the lowest index of 1..15 not in use. A negative height makes a
// bottom-up window. buffer, when given, holds the pixels (and, for flags 9 and 25,
// the second buffer right behind them) and stays the caller's.
int tmq_tile_CreateWindow(TmqTileRenderer* renderer, int32_t width, int32_t height, int32_t pixelType,
                          uint32_t flags, uint8_t* buffer);
int tmq_tile_ResizeWindow(TmqTileRenderer* renderer, int32_t width, int32_t height, uint8_t* buffer, int index);
// index -1 closes every window.
int tmq_tile_CloseWindows(TmqTileRenderer* renderer, int index);
int tmq_tile_CloseAllWindows(TmqTileRenderer* renderer);
int tmq_tile_CheckWindow(const TmqTileRenderer* renderer, int index);
int tmq_tile_GetWindowRenderKind(const TmqTileRenderer* renderer, int index);
int tmq_tile_GetWindowInfo(const TmqTileRenderer* renderer, int index, TmqMapWindowInfo* out);
void* tmq_tile_GetWindowExtra(TmqTileRenderer* renderer, int index);
// The window view's map rectangle: left, top, right, bottom (x west to east, y north
// at the top).
int tmq_tile_GetWindowMapRect(const TmqTileRenderer* renderer, int index, int32_t out[4]);
int tmq_tile_ClearWindow(TmqTileRenderer* renderer, uint32_t colour, int index);
int tmq_tile_SetWindowClip(TmqTileRenderer* renderer, int index, int32_t left, int32_t top, int32_t right,
                           int32_t bottom);
int tmq_tile_CopyWindowRect(TmqTileRenderer* renderer, int source, int32_t x, int32_t y, int32_t width,
                            int32_t height, int destination, int32_t toX, int32_t toY);
int tmq_tile_BeginRowFlip(TmqTileRenderer* renderer, int index);
int tmq_tile_EndRowFlip(TmqTileRenderer* renderer, int index);
int tmq_tile_SwapBackBuffer(TmqTileRenderer* renderer, int index);
int tmq_tile_ScrollBackBuffer(TmqTileRenderer* renderer, int index);
int tmq_tile_SetWindowDrawMode(TmqTileRenderer* renderer, int32_t mode, int index);
int tmq_tile_GetWindowDrawMode(const TmqTileRenderer* renderer, int index);
