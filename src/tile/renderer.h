// Renderer and map-window records, reduced to the fields the rasteriser and the
// view code read and write. The renderer API that owns these records fills the
// rest; until it exists this is the one definition the tile code shares.
#pragma once

#include <cstdint>

#include "tile/view/tile_grid.h"



// Inclusive window rectangle: left, top, right, bottom.
struct TmqWindowRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = -1;
  int32_t bottom = -1;
};

// A point in window pixels.
struct TmqScreenPoint {
  int32_t x;
  int32_t y;
};

// Window flag word fields.
inline constexpr uint32_t kWindowInUse = 1u << 0;
inline constexpr int kWindowPixelTypeShift = 3;       // bits 3-10: 2 RGB565, 3 24-bit, 4 32-bit
inline constexpr int kWindowCreateFlagsShift = 16;    // bits 16-23
inline constexpr uint32_t kCreateCompositeAlpha = 0x10;  // 32-bit blends composite with alpha

// Depth-flag bits read by the pixel writers.
inline constexpr uint16_t kDepthWrite = 0x0001;
inline constexpr uint16_t kDepthBufferInUse = 0x0002;
inline constexpr uint16_t kDepthEqualGuard = 0x0004;
inline constexpr uint16_t kDepthTest = 0x1000;
inline constexpr uint16_t kDepthFixedMode = 0x1023;  // the whole value selects fixedDepth

// Pixel-test flag bits.
inline constexpr uint8_t kTestColourKey = 0x01;
inline constexpr uint8_t kTestMarkedOnly = 0x04;

inline constexpr int kRowDepthRows = 4096;
inline constexpr int kMapWindowCount = 16;

struct TmqMapWindow {
  uint32_t flags = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  int16_t windowIndex = 0;
  int32_t stride = 0;

  uint8_t blendLevel = 0;
  uint8_t scrollStrips = 0;
  int16_t depthBias = 10;
  int16_t depthBias2 = 120;
  int16_t depthTolerance = 5;

  int16_t* depthBuffer = nullptr;
  uint8_t* pixelBuffer = nullptr;
  uint8_t* underlay = nullptr;
  int16_t* rowDepth = nullptr;

  int32_t drawWidth = 0;
  int32_t drawHeight = 0;
  TmqWindowRect drawClip;
  TmqWindowRect scrollStripA;
  TmqWindowRect scrollStripB;

  int16_t penBorderWidth = 0;
  int16_t penWidth = 1;

  uint8_t depthOn = 0;
  uint8_t pixelTestFlags = 0;
  uint8_t forceBlend32 = 0;
  uint16_t depthFlags = 0;
  int16_t fixedDepth = 0;
  int16_t depthFunc = 0;
  int16_t blendSource = 0;
  int16_t blendFactorA = 0;
  int16_t blendFactorB = 0;
  int16_t translucency = 0;

  uint32_t CreateFlags() const { return (flags >> kWindowCreateFlagsShift) & 0xFF; }
  int PixelType() const { return static_cast<int>((flags >> kWindowPixelTypeShift) & 0xFF); }
};

// Display-flag words set by the host through the map-view control.
struct TmqTileDisplayFlags {
  uint32_t labelFlags = 0;
  uint32_t mapFlags = 0;  // bits 16-18: drawModeBits
};

struct TmqTileRenderer {
  TmqMapWindow windows[kMapWindowCount];
  TmqTileDisplayFlags display;
  uint8_t translucencyLevel = 128;  // low byte of the drawing-option word
  TmqTileGrid tileGrid{};           // the renderer's tile grid (256-pixel tiles at start-up)

  // While all three bits are clear the 24-bit and 32-bit blends write the colour unmixed.
  uint32_t DrawModeBits() const { return (display.mapFlags >> 16) & 7u; }
};


