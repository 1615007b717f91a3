// Renderer and map-window records, reduced to the fields the rasteriser and the
// view code read and write. The renderer API that owns these records fills the
// rest; until it exists this is the one definition the tile code shares.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tile/raster/work_area.h"
#include "tile/view/tile_grid.h"

struct TmqStyleTables;  // tile/style/style_tables.h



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
inline constexpr int kWindowRenderKindShift = 1;      // bits 1-2: 0 software, else GL
inline constexpr int kWindowPixelTypeShift = 3;       // bits 3-10: 2 RGB565, 3 24-bit, 4 32-bit
inline constexpr int kWindowCreateFlagsShift = 16;    // bits 16-23
inline constexpr uint32_t kWindowBackBuffer = 1u << 24;  // the window keeps its last image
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
inline constexpr int kRowWidthRows = 2048;
inline constexpr int kMapWindowCount = 16;

struct TmqMapWindow {
  uint32_t flags = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  int16_t windowIndex = 0;
  int32_t stride = 0;

  uint8_t blendLevel = 0;
  uint8_t rowWidthsOn = 0;
  uint8_t markEnds = 0;
  uint8_t segmentClipMode = 0;  // bit 0 clip segments before stroking; 3 against sharedClipRect
  uint8_t scrollStrips = 0;
  int16_t depthBias = 10;
  int16_t depthBias2 = 120;
  int16_t depthTolerance = 5;

  int16_t* depthBuffer = nullptr;
  uint8_t* pixelBuffer = nullptr;
  uint8_t* underlay = nullptr;
  int16_t* rowDepth = nullptr;
  uint8_t* rowWidths = nullptr;    // 2048 line widths by screen row (perspective views)
  float* levelHeights = nullptr;   // five road-level heights in metres
  TmqDrawWorkArea* workArea = nullptr;  // the renderer's own, or a tile worker's
  int32_t levelHeightsPx[6] = {};  // cumulative level heights in pixels

  int32_t drawWidth = 0;
  int32_t drawHeight = 0;
  TmqWindowRect drawClip;
  TmqWindowRect scrollStripA;
  TmqWindowRect scrollStripB;

  int16_t penKind = 0;
  int16_t penBorderIndex = -1;
  int16_t penFillIndex = -1;
  int16_t penBorderWidth = 0;
  int16_t penWidth = 1;
  int16_t widthBase = 17;  // perspective line width by level: widthBase + (w - 1) * widthStep
  int16_t widthStep = 8;
  int16_t widthInset = 0;  // taken off bordered perspective widths
  uint32_t penBorderColour = 0xFFFFFFFFu;
  uint32_t penFillColour = 0;
  int16_t arrowOutlineWidth = 0;
  uint32_t arrowOutlineColour = 0;
  uint32_t arrowFillColour = 0;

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

  uint32_t RenderKind() const { return (flags >> kWindowRenderKindShift) & 3u; }
  uint32_t CreateFlags() const { return (flags >> kWindowCreateFlagsShift) & 0xFF; }
  int PixelType() const { return static_cast<int>((flags >> kWindowPixelTypeShift) & 0xFF); }
};

// Colour order swapped (red and blue exchanged): window flag bits 27-28.
inline constexpr int kWindowSwapShift = 27;

// Hexagon approximation of a pen circle: vertices at 0, 60, ... 300 degrees.
struct TmqPenHexagon {
  uint8_t built;
  int16_t radius;
  int16_t angles[6];
  int32_t offsets[6][2];  // x, y
};

inline constexpr int kPenMaxWidth = 81;  // widest pen with a disc mask
inline constexpr int kDiscCoverageBytes = 197529;
inline constexpr int kPenHexagonCount = 20;

// Pen tables built once at start-up and read-only afterwards.
struct TmqPenTables {
  uint8_t discRingTable[128 * 128];  // ring number of each cell around (64, 64)
  int16_t cotOffsetTable[90][64];    // k * 1024 / tan(a)
  uint8_t discCoverage[kDiscCoverageBytes];
  struct {
    int16_t width;
    int32_t offset;
  } discDirectory[kPenMaxWidth + 1];  // by width 1..81
  int32_t discMaxWidth;
  TmqPenHexagon penCircleCache[kPenHexagonCount];
  TmqPenHexagon penCircleScratch;  // for radii beyond the cached ones
};

// Request of the host's map-symbol drawing: a stock picture at a window point.
struct TmqMapSymbolRequest {
  uint32_t flags;    // bits 0-2 request kind, bits 6-12 symbol kind
  int16_t spare;
  int16_t rotation;  // degrees
  int32_t window;
  int32_t x;
  int32_t y;
  int32_t symbolId;
  uint32_t colour;
};
inline constexpr uint32_t kSymbolDirectionArrow = 0x441;  // kind 1, symbol 17

// Drawing the host offers the rasteriser. A symbol call returning above 0 has drawn
// the symbol. The polygon fill takes closed (x, y) pairs.
struct TmqTileHostHooks {
  void* host = nullptr;
  int (*drawMapSymbol)(void* host, const TmqMapSymbolRequest* request) = nullptr;
  int (*fillPolygon)(void* host, const int32_t* points, int32_t count, uint32_t fillColour, uint32_t outlineColour,
                     uint16_t outlineWidth, int window) = nullptr;
  // Heap of the drawing work areas (the C heap when not set).
  void* (*allocate)(void* host, size_t bytes) = nullptr;
  void (*release)(void* host, void* block) = nullptr;
};

// Display-flag words set by the host through the map-view control.
struct TmqTileDisplayFlags {
  uint32_t labelFlags = 0;  // bits 16-17: arrow style (1 filled darts, else line arrows)
  uint32_t mapFlags = 0;  // bits 16-18: drawModeBits
};

struct TmqTileRenderer {
  TmqMapWindow windows[kMapWindowCount];
  TmqTileDisplayFlags display;
  uint8_t translucencyLevel = 128;  // low byte of the drawing-option word
  TmqTileGrid tileGrid{};           // the renderer's tile grid (256-pixel tiles at start-up)
  TmqPenTables pens{};
  TmqTileHostHooks hooks;
  TmqDrawWorkArea workArea;  // shared by the map windows
  TmqWindowRect sharedClipRect;  // the main window's last view rectangle
  int16_t panelCount = 0;        // screen panels over the map (1..3 in use)
  struct {
    int16_t right;
    int16_t bottom;
  } panels[3] = {};

  // Screen and view settings the view set-up reads.
  int32_t screenWidth = 800;
  int32_t screenHeight = 480;
  int32_t dpiX = 96;
  int32_t dpiY = 96;
  int32_t mainWindow = 0;
  int32_t activeWindow = 0;
  int32_t linkedWindow = -1;
  uint32_t renderMode = 0;       // low two bits: split-screen modes
  uint32_t marginDivisor = 0;    // low 16 bits: map margin as a fraction of the window
  uint32_t options = 0;          // bit 0: depth option
  uint32_t flagWord = 0;         // bits 14-15: 01 in fine-scale mode
  uint8_t dayNight = 0;          // bit 0: night colours
  uint8_t threeD = 0;            // the 3-D switch
  int16_t fieldOfView = 60;      // perspective camera, degrees
  int16_t pitch = 0;             // degrees
  int32_t cameraLiftUnits = 0;   // camera lift in map units
  bool metresPerUnitOverride = false;
  double overrideMetresPerUnitX = 0;
  double overrideMetresPerUnitY = 0;
  float levelHeightsDefault[5] = {3.0f, 3.0f, 3.0f, 3.0f, 3.0f};
  TmqStyleTables* style = nullptr;  // the style tables the style and symbol files fill

  double ScreenPixelsPerMetre() const { return (dpiX + dpiY) * 0.5 * 39.37008; }

  uint32_t ArrowStyle() const { return (display.labelFlags >> 16) & 3u; }

  // While all three bits are clear the 24-bit and 32-bit blends write the colour unmixed.
  uint32_t DrawModeBits() const { return (display.mapFlags >> 16) & 7u; }
};


