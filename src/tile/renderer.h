// The renderer record and its map windows: the one definition the renderer API
// (render/), the rasteriser (raster/) and the view code (view/) share. The settings
// record is the renderer's base, so that the fields the rasteriser reads by their
// own names are the same fields the map module writes through the settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tile/dyna/dyna_text.h"
#include "tile/ogl/gl_hooks.h"
#include "tile/ogl/scene/gl_scene_settings.h"
#include "tile/raster/work_area.h"
#include "tile/view/tile_grid.h"

struct TmqFillWorkArea;  // tile/fill/polygon_fill.h
struct TmqGlWindowScratch;  // tile/ogl/scene/window_scratch.h
struct TmqGlyphTarget;   // tile/blit/glyph_rows.h
struct TmqTileView;      // tile/view/view.h
struct TmqTileContext;   // tile/render/frame_context.h
struct TmqStyleTables;   // tile/style/style_tables.h
struct TmqMapDrawSettings;  // tile/draw/draw_settings.h
struct TmqGlLabelOps;       // tile/ogl/gl_label_ops.h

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
inline constexpr int kWindowBytesPerPixelShift = 11;  // bits 11-15
inline constexpr int kWindowCreateFlagsShift = 16;    // bits 16-23
inline constexpr uint32_t kWindowBackBuffer = 1u << 24;  // double-buffered: keeps its last image to scroll
inline constexpr uint32_t kWindowBottomUp = 1u << 25;    // rows stored bottom-up
inline constexpr uint32_t kWindowOwnsPixels = 1u << 26;  // the pixel buffer was allocated by the window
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

// District filter: a positive count lists districts left out, a negative count the
// only districts drawn, 0 no filter.
struct TmqDistrictFilter {
  int16_t count = 0;
  const int32_t* codes = nullptr;
};

// Bits 3-7 of the first word of a window's extra block: the window shows the
// GL map scene, and is converted through the renderer's GL view record.
inline constexpr uint32_t kWindowGlSceneBits = 0x1Fu << 3;

struct TmqMapWindow {
  uint32_t flags = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  int16_t windowIndex = 0;
  int16_t rowFlipDepth = 0;   // nesting of row flips (bottom-up windows)
  int32_t stride = 0;         // negative while the rows are flipped
  int32_t lastRowOffset = 0;  // stride * (height - 1), bottom-up windows
  TmqWindowRect clip;         // the window's clip rectangle (drawClip is the rasteriser's copy)
  TmqTileView* view = nullptr;  // the window's view, made with the window
  uint8_t* firstBuffer = nullptr;
  uint8_t* secondBuffer = nullptr;  // double-buffered windows
  uint8_t* lastRow = nullptr;       // bottom-up windows
  uint8_t maskDrawing = 0;
  uint8_t maskDrawingInverse = 0;
  uint8_t drawMode = 0;
  uint8_t blendMode = 0;
  TmqDistrictFilter districtFilter;
  uint32_t extra[8] = {};  // the window's extra block (first word: kWindowGlSceneBits)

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
  TmqFillWorkArea* fillWorkArea = nullptr;  // the window's own polygon-fill work area
  TmqGlWindowScratch* glScratch = nullptr;  // the GL mesh builders' point and outline scratch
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
inline constexpr uint32_t kWindowArgb = kCreateCompositeAlpha << kWindowCreateFlagsShift;  // 32-bit ARGB blends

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
  int16_t width;   // picture pieces (symbol kind 9): the size the picture is drawn across
  int16_t height;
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
  // Renderer lock around the shared polygon-fill work area (both optional; lockHandle must be set).
  void* lockHandle = nullptr;
  void (*lock)(void* handle) = nullptr;
  void (*unlock)(void* handle) = nullptr;
  // Host text rendering: draws textA/textB by calling putRow once per glyph row with target.
  int (*drawText)(void* host, const void* textA, const void* textB,
                  int (*putRow)(TmqGlyphTarget* target, const uint8_t* rowPixels, int32_t row,
                                int32_t rowWidth, int32_t bytesPerPixel),
                  TmqGlyphTarget* target) = nullptr;
};

// Display-flag words set by the host through the map-view control. The drawing-option
// word's low byte is the renderer's translucencyLevel.
struct TmqTileDisplayFlags {
  uint32_t labelFlags = 0;  // word 0: bits 0-1 display mode, 16-17 arrow style (1 filled darts), 24-29
  uint32_t mapFlags = 0;    // word 1: bit 0 world wrap, bit 1 GL view option, bits 16-18 drawModeBits
  uint32_t word2 = 0;
  uint32_t optionWord = 0;  // word 3: bits 17-19 GL image upload, bit 22 and bits 23-29 road-ahead view
  uint32_t word4 = 0;
  uint32_t labelCollect = 0;  // word 5: bits 28-30 label collection
  uint32_t word6 = 0;
  float weights[10] = {};
  int16_t tail[4] = {};
};

// Renderer flag-word bits (flagWord; bits 14-15 are the view code's fine-scale mark).
inline constexpr uint32_t kRendererConverterLatch = 1u << 0;
inline constexpr int kRendererDataCodeShift = 8;  // bits 8-11
inline constexpr int kRendererStyleStateShift = 17;  // bits 17-18
inline constexpr uint32_t kRendererLabelRequest = 1u << 19;
inline constexpr uint32_t kRendererNewStyleFiles = 1u << 20;
inline constexpr uint32_t kRendererLevelClasses = 1u << 21;
inline constexpr uint32_t kRendererHostServices = 1u << 22;
inline constexpr uint32_t kRendererRoadServices = 1u << 23;
inline constexpr int kRendererIconSizeShift = 24;  // bits 24-30

// Threads, locks, events and time of the host, in slot order (all 14 present or none used).
struct TmqTileHostServices {
  void* (*createThread)(uint32_t (*procedure)(void*), void* argument);
  int (*closeThread)(void* thread, uint32_t* exitCode);
  void* (*createLock)();
  void (*deleteLock)(void* lock);
  void (*enterLock)(void* lock);
  void (*leaveLock)(void* lock);
  void* (*createEvent)(int initialState, int manualReset);
  int (*resetEvent)(void* event);
  int (*setEvent)(void* event);
  void (*deleteEvent)(void* event);
  int (*wait)(void* handle, int32_t timeoutMs);  // 0 signalled, 1 time-out, 2 failure
  void* spare11;
  void* spare12;
  int (*readTime)(int32_t zero, int32_t* out);
};
inline constexpr int kHostServiceSlots = 14;

// Road-network services of the data engine, in slot order (13, all present for flag bit 23).
struct TmqTileLayerDrawOps {
  void* slots[13];
};
inline constexpr int kLayerDrawOpSlots = 13;

// Road-network callbacks the renderer reads from the engine; slot 0 fills the
// auto-view record from the current link (0 on success). The road-ahead view's
// drawing (the map module installs it) draws the view into a window: 0 drawn or
// unchanged, < 0 when there is no view to draw.
struct TmqTileRenderer;
struct TmqTileRoadCallbacks {
  int (*currentLink)(void* autoViewRecord) = nullptr;
  int (*drawRoadAhead)(void* host, TmqTileRenderer* renderer, int window, int force) = nullptr;
  void* roadAheadHost = nullptr;
};

// A planned route as the distance test reads it: each segment runs from its start
// point through pointCount - 2 shape points to its end point (pointCount counts all).
struct TmqTileRouteSegment {
  int32_t startX, startY;
  int32_t endX, endY;
  const int32_t* shape;  // (x, y) pairs
  int32_t pointCount;
};
struct TmqTileRoute {
  int32_t state = 0;  // 1 when a route is present
  int32_t segmentCount = 0;
  const TmqTileRouteSegment* segments = nullptr;
};
// The renderer's own copy of the current route (tmq_tile_SetRoute): one segment
// over the whole polyline, its points held here.
struct TmqTileRouteCopy {
  std::vector<int32_t> points;  // (x, y) pairs
  TmqTileRouteSegment segment{};
  TmqTileRoute route;
};

// Host datum converter: (mode, x, y, third, GPS week, fourth, out x, out y), 0 on success.
using TmqDatumConverter = int (*)(int32_t mode, int32_t x, int32_t y, int32_t third, int32_t week, int32_t fourth,
                                  uint32_t* outX, uint32_t* outY);

// What the renderer reads of the engine instance that holds it.
struct TmqTileEngineLinks {
  TmqDatumConverter datumConverter = nullptr;
  int (*gpsDate)(int32_t* year, int32_t* month, int32_t* day) = nullptr;  // the positioning's GPS date
  const TmqTileRoute* route = nullptr;
  TmqTileRoadCallbacks roadCallbacks;
  int16_t districtFilterCount = 0;  // the engine-wide filter's count (codes in the settings)
  int32_t positionX = 0;            // the vehicle's current map position
  int32_t positionY = 0;
  // The matched link under it, written with the position by the map update:
  // link, cell, heading (degrees counter-clockwise from east) and the state
  // word (match class bits 24-26, travel direction bit 29, good match bit 30).
  uint16_t vehicleLink = 0;
  int32_t vehicleCell = 0;
  int16_t vehicleHeading = 0;
  uint32_t vehicleState = 0;
};

// Settings record (tmq_tile_GetSettings): the map module and the UI facade read and
// write it; the view and raster code read its fields by these names.
struct TmqTileSettings {
  int32_t screenWidth = 800;
  int32_t screenHeight = 480;
  int32_t dpiX = 96;
  int32_t dpiY = 96;
  int32_t mainWindow = 0;
  int32_t windowWidth = 0;
  int32_t windowHeight = 0;
  int32_t linkedWindow = -1;
  int32_t thirdWindow = -1;
  int16_t linkedIsMain = 0;      // 4 when the linked window is the main window
  int32_t activeWindow = 0;      // the window whose view is being set up
  uint32_t renderMode = 0;       // low two bits: 0 software, 1 GL layers, 2 GL buffer objects, 3 GL with scissor
  int32_t defaultScale = 0;
  uint32_t options = 0;          // bit 0: map-drawing windows get a 16-bit mask (depth) buffer
  int16_t scaleSteps2dCount = 0;
  int16_t scaleSteps3dCount = 0;
  int32_t* scaleSteps2d = nullptr;
  int32_t* scaleSteps3d = nullptr;
  const int32_t* engineClassPriority = nullptr;
  const int32_t* districtCodes = nullptr;  // the engine-wide district filter's codes
  int16_t classPriorityCount = 0;
  const int32_t* classPriority = nullptr;
  int (*hostClassCallback)(int32_t, int32_t) = nullptr;
  uint8_t unsnappedSizes = 0;
  int32_t thirdWindowCache = 0;  // reset to -1 when the third window is resized
};

inline constexpr int kScaleStepCapacity = 64;

struct TmqTileRenderer : TmqTileSettings {
  TmqMapWindow windows[kMapWindowCount];
  TmqTileDisplayFlags display;
  uint8_t translucencyLevel = 128;  // low byte of the drawing-option word
  TmqTileGrid tileGrid{};           // the renderer's tile grid (256-pixel tiles at start-up)
  TmqPenTables pens{};
  TmqTileHostHooks hooks;
  TmqDrawWorkArea workArea;  // shared by the map windows
  TmqFillWorkArea* fillWorkArea = nullptr;  // shared polygon-fill work area (set by the map module)
  TmqWindowRect sharedClipRect;  // the main window's last view rectangle
  int16_t panelCount = 0;        // screen panels over the map (1..3 in use)
  struct {
    int16_t right;
    int16_t bottom;
  } panels[3] = {};

  // View state the view set-up reads.
  uint32_t marginDivisor = 0;    // low 16 bits: map margin as a fraction of the window
  uint32_t flagWord = 0;         // kRenderer* bits; bits 14-15: 01 in fine-scale mode
  uint8_t dayNight = 0;          // colour table selector, bit 0: night colours
  uint8_t threeD = 0;            // the 3-D switch (view word bit 0)
  int16_t fieldOfView = 60;      // perspective camera, degrees
  int16_t pitch = 0;             // degrees
  int32_t cameraLiftUnits = 0;   // camera lift in map units
  bool metresPerUnitOverride = false;
  double overrideMetresPerUnitX = 0;
  double overrideMetresPerUnitY = 0;
  float levelHeightsDefault[5] = {3.0f, 3.0f, 3.0f, 3.0f, 3.0f};
  TmqStyleTables* style = nullptr;  // the style tables the style and symbol files fill

  // Renderer API state.
  uint8_t suspended = 0;
  uint8_t ready = 0;
  uint8_t redraw = 0;       // the next view update draws the windows again
  uint32_t viewWord = 0;    // bit 1; bits 2-8 and 9-15 the smallest and largest label font codes
  uint8_t labelMargin = 0;  // label margin in pixels (7 bits)
  uint32_t viewState = 0;   // bits 7-8 the frame counter of the first updates
  uint32_t viewStateCounter = 0;
  int16_t viewStateShort[2] = {};
  int16_t viewValueA = 0;
  int16_t centreRow = 0;    // screen row of the view centre, 0 the middle
  int16_t eyeDistance = 0;
  int32_t busy = 0;
  int32_t frameValue = 0;
  int16_t windowCounter = 0;  // creation counter of the windows (first free index at creation)
  TmqWindowRect requestRect;  // the last view request's rectangle
  uint32_t requestCentre = 0;  // row << 16 | column
  double pixelsPerMetre = 0;
  float styleScale = 1.0f;
  float perspectiveFactor = 3.6f;
  void* lock1 = nullptr;
  void* lock2 = nullptr;
  void* serviceLock = nullptr;
  uint8_t* textImage = nullptr;   // screenWidth * 64 bytes, then the per-level class table
  uint32_t textImageSize = 0;
  uint8_t* levelClassTable = nullptr;  // 32 levels x 256 classes
  void (*beforeDraw)(int32_t window, void* data, int32_t code) = nullptr;
  void (*afterDraw)(int32_t window, void* data, int32_t code) = nullptr;
  void* callbackA = nullptr;
  void* callbackB = nullptr;
  void* callbackC = nullptr;
  void* hostValues[4] = {};
  void* valueCallback = nullptr;  // host drawing operations, in record order
  void* imageDecoder = nullptr;
  void* tileDecoder = nullptr;
  void* rasterTileSource = nullptr;
  TmqTileHostServices services{};
  TmqTileLayerDrawOps layerOps{};
  TmqTileContext* context = nullptr;
  TmqTileEngineLinks engine;
  TmqTileRouteCopy routeCopy;  // what engine.route points at once tmq_tile_SetRoute has run
  uint32_t routeKey[22] = {};  // the cached route key and the words after it
  // Drawing of one window's map and route by the 2-D map drawing (absent: nothing is drawn).
  int (*drawWindow)(TmqTileRenderer* renderer, int window, int displayMode) = nullptr;
  int (*drawRoute)(TmqTileRenderer* renderer, int window) = nullptr;
  TmqMapDrawSettings* mapDraw = nullptr;  // settings, hooks and stop flag of the 2-D map drawing
  const TmqGlLabelOps* glLabelOps = nullptr;  // the GL core's label operations; null: no GL
  TmqTileGlHooks glHooks;                     // installed by the GL start-up
  TmqDynaTextLists dynaText;                  // the label lists of the frame
  TmqGlSceneSettings glScene;                 // draw clock, layer scale and line settings of the GL map scene
  int32_t scaleSteps2dStore[kScaleStepCapacity] = {};
  int32_t scaleSteps3dStore[kScaleStepCapacity] = {};

  double ScreenPixelsPerMetre() const { return (dpiX + dpiY) * 0.5 * 39.37008; }

  uint32_t ArrowStyle() const { return (display.labelFlags >> 16) & 3u; }

  // While all three bits are clear the 24-bit and 32-bit blends write the colour unmixed.
  uint32_t DrawModeBits() const { return (display.mapFlags >> 16) & 7u; }
};


