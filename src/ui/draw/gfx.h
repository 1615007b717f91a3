// The 2-D drawing facade of the widget toolkit: the drawing table (registry id
// 19), symbolic window ids, the UI clip, bitmaps, shapes, copies and presenting
// into the renderer's windows, GDI text surfaces and the pixel-row converters,
// and compressed pictures decoded row by row through the host's decoders.
#pragma once

#include <cstdint>

#include "core/core_block.h"

struct TmqTileRenderer;
struct TmqMapWindowInfo;

// UI areas are TmqRect16 records (core/core_block.h): left, top, right,
// bottom, all inclusive, the form of the core's clip rectangle.

// Symbolic window ids.
inline constexpr int kTmqWindowDefaultBitmap = -1024;  // window 0, the core's default bitmap
inline constexpr int kTmqWindowMain = -1023;
inline constexpr int kTmqWindowSecondUi = -1022;
inline constexpr int kTmqWindowMap = -1021;
inline constexpr int kTmqWindow32Bit = -1020;
inline constexpr int kTmqWindowAlternate = -1025;

// Status values of the facade.
inline constexpr int kGfxOk = 0;
inline constexpr int kGfxNoMemory = 3;
inline constexpr int kGfxNoDecoder = 16;
inline constexpr int kGfxBadArgument = 22;
inline constexpr int kGfxNoRowDecoder = 29;
inline constexpr int kGfxNotGl = 33;
inline constexpr int kGfxNotReady = 33;
inline constexpr int kGfxBadIndex = 37;
inline constexpr int kGfxNeedsAlpha = 40;
inline constexpr int kGfxNoGdiText = 56;
inline constexpr int kGfxModeRefused = 57;
inline constexpr int kGfxOutsideClip = -3;

// Slots of the drawing table.
enum TmqGfxSlot : int {
  kGfxSlotSetClipRects = 0,
  kGfxSlotGetClipRect = 1,
  kGfxSlotUnionRect = 2,
  kGfxSlotIntersectRect = 3,
  kGfxSlotMakeBmpHeader = 4,
  kGfxSlotConvertRows24 = 5,
  kGfxSlotConvertRows32 = 6,
  kGfxSlotRgb565RectToRgb24 = 7,
  kGfxSlotRgb565RectToRgb32 = 8,
  kGfxSlotSetTextMode = 9,
  kGfxSlotFirstText = 10,  // 10-14: text measuring, fitting and drawing
  kGfxSlotLastText = 14,
  kGfxSlotGlSelectImageSlot = 15,
  kGfxSlotGlClearImageSlot = 16,
  kGfxSlotGlBlitBitmap = 17,
  kGfxSlotBlitBitmapAlphaKind = 18,
  kGfxSlotBlitBitmap = 19,
  kGfxSlotDrawBitmapLocked = 20,
  kGfxSlotDecodeImage = 21,
  kGfxSlotDrawWindowLine = 22,
  kGfxSlotDrawWindowPolyline = 23,
  kGfxSlotFillWindowPolygon = 24,
  kGfxSlotFillWindowArea = 25,
  kGfxSlotDrawStyledPolyline = 26,
  kGfxSlotBeginWindowDraw = 27,
  kGfxSlotEndWindowDraw = 28,
  kGfxSlotGetWindowFullArea = 29,
  kGfxSlotCopyRectToPoint = 30,
  kGfxSlotCopyWindowRect = 31,
  kGfxSlotClearRect = 32,
  kGfxSlotFirstHook = 33,  // 33-46: the drawing hooks
  kGfxSlotPresent = 34,
  kGfxSlotRowDecoder = 38,
  kGfxSlotBufferDecoder = 40,
  kGfxSlotGetDrawHooks = 47,
  kGfxSlotSetDrawHooks = 48,
  kGfxSlotCreateWindow = 49,
  kGfxSlotNotSupported = 50,
  kGfxSlotGlTexturedPolyline = 51,
  kGfxSlotGlPolylineWithImage = 52,
  kGfxSlotGlPolylineWithBitmap = 53,
  kGfxSlotOverlayPolyline = 54,
  kGfxSlotOverlayPolylineBitmap = 55,
  kGfxSlotOverlayPolylineImage = 56,
  kGfxSlotOverlayPolylineBitmap16 = 57,
  kGfxSlotFirstSpacedText = 58,  // 58-62: spaced text
  kGfxSlotLastSpacedText = 62,
  kGfxSlotDecodeImageToBuffer = 64,
  kGfxSlotSetTextOffset = 65,
};

// The drawing hooks: slots 33 to 46 as one record.
inline constexpr int kGfxHookWords = 14;
struct TmqGfxHooks {
  TmqProc slot[kGfxHookWords];
};
static_assert(sizeof(TmqGfxHooks) == kGfxHookWords * sizeof(TmqProc));

// Present hooks (slots 33-35): window index, bits per pixel, pixels, source
// area, window width and height, screen area.
using TmqGfxPresentFn = int (*)(int window, int bits, const void* pixels, const TmqRect16* source, int width,
                                int height, const TmqRect16* screen);
// Row decoder (slot 38) and its row callback.
using TmqGfxRowFn = int32_t (*)(const uint8_t* row, int32_t index, int32_t width, int32_t colourType, void* unused);
using TmqGfxRowDecoderFn = int32_t (*)(const void* data, int32_t size, TmqGfxRowFn row, void* sameRow);
// Buffer decoder (slot 40): a null buffer only reports width, height and kind.
using TmqGfxBufferDecoderFn = int32_t (*)(const void* data, int32_t size, uint8_t* buffer, uint32_t bufferSize,
                                          int32_t* width, int32_t* height, int32_t* kind);
// The user callback of tmq_ui_DecodeImage: user value, row, index, width, colour type.
using TmqGfxUserRowFn = int32_t (*)(intptr_t user, const uint8_t* row, int32_t index, int32_t width, int32_t type);

// ---- windows, locks and paths (window_ids.cpp) ----
// A symbolic id as a window index (see the ids above); other ids unchanged, -1
// for an id that names no window.
int tmq_ui_ResolveWindowId(int id);
// The window's pixel buffer (window 0: the core's default bitmap); null when unknown.
uint8_t* tmq_ui_GetWindowBitmap(int window);
// The renderer the facade draws with; null before it exists.
TmqTileRenderer* tmq_ui_Renderer();
// True when the drawing of the window takes the GL path: a window of a GL
// render kind without pixels of its own.
bool tmq_ui_IsGlWindow(int window);
// True for the main, map, second UI and the core's 32-bit window.
bool tmq_ui_IsMapModuleWindow(int window);

// ---- clip rectangles (clip_rects.cpp) ----
int tmq_ui_SetClipRects(const TmqRect16* areas, int count);
int tmq_ui_GetClipRect(int index, TmqRect16* out);
int tmq_ui_UnionRect(const TmqRect16* a, const TmqRect16* b, TmqRect16* out);
int tmq_ui_IntersectRect(const TmqRect16* a, const TmqRect16* b, TmqRect16* out);
int tmq_ui_IntersectRect32(const int32_t* a, const int32_t* b, int32_t* out);
int tmq_ui_GetWindowFullArea(int window, TmqRect16* out);

// ---- bitmaps (bitmap_blits.cpp) ----
int tmq_ui_BlitBitmap(int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels, int window, int format);
// RGB565 pixels with `key` transparent.
int tmq_ui_BlitBitmapKeyed(int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels, uint16_t key,
                           int window);
int tmq_ui_BlitBitmapAlphaKind(int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels, int alphaKind,
                               int window);
int tmq_ui_BlitBitmapA565(int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels, int window);
int tmq_ui_BlitBitmap565(int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels, int window);
int tmq_ui_GlBlitBitmap(int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels, int window);
void* tmq_ui_GlSelectImageSlot(uint32_t id, int window);
void tmq_ui_GlClearImageSlot(void* slot, int window);

// ---- shapes (shapes.cpp) ----
int tmq_ui_DrawWindowLine(const int32_t* a, const int32_t* b, uint32_t lineColour, uint32_t borderColour, int32_t width,
                          int32_t widthWithBorder, int window);
int tmq_ui_DrawWindowPolyline(const int32_t* points, int32_t count, uint32_t lineColour, uint32_t borderColour,
                              int32_t width, int32_t widthWithBorder, int window);
int tmq_ui_FillWindowPolygon(const int32_t* points, int32_t count, int32_t outlineWidth, uint32_t outlineColour,
                             uint32_t fillColour, int32_t patternWidth, int32_t patternHeight, int32_t patternFlag,
                             const uint8_t* patternPixels, int window);
int tmq_ui_FillWindowArea(const int32_t* area, int32_t borderWidth, uint32_t borderColour, uint32_t fillColour,
                          int window);
int tmq_ui_GlDrawTexturedPolyline(const int32_t* points, int32_t count, const uint8_t* texture, int32_t width,
                                  int32_t height, int32_t lineValue, int window);
int tmq_ui_GlDrawPolylineWithImage(const int32_t* points, int32_t count, const void* image, int32_t size,
                                   int32_t lineValue, int window);
int tmq_ui_GlDrawPolylineWithBitmap(const int32_t* points, int32_t count, const uint8_t* texture, int32_t width,
                                    int32_t height, int32_t lineValue, int window);
int tmq_ui_DrawOverlayPolyline(const int32_t* xs, const int32_t* ys, int32_t count, uint32_t colour,
                               uint32_t outlineColour, int32_t width, int32_t outline, uint8_t clip, uint8_t mode,
                               int window);
int tmq_ui_DrawOverlayPolylineBitmap(const int32_t* xs, const int32_t* ys, int32_t count, const uint8_t* marker,
                                     int32_t markerWidth, int32_t markerHeight, int32_t value, uint8_t clip,
                                     uint8_t mode, int window);
int tmq_ui_DrawOverlayPolylineBitmap16(const int32_t* xs, const int32_t* ys, int32_t count, const uint8_t* marker,
                                       int32_t markerWidth, int32_t markerHeight, int32_t value, uint8_t clip,
                                       uint8_t mode, int window);
int tmq_ui_DrawOverlayPolylineImage(const int32_t* xs, const int32_t* ys, int32_t count, const void* image,
                                    int32_t size, int32_t value, uint8_t clip, uint8_t mode, int window);

// ---- copies, presenting, window pixels (window_copy.cpp) ----
int tmq_ui_CopyWindowRect(int source, const TmqRect16* sourceArea, int destination, const TmqRect16* destArea);
int tmq_ui_CopyRectToPoint(int source, const TmqRect16* sourceArea, int destination, const int32_t* point);
int tmq_ui_ClearRect(uint32_t colour, const TmqRect16* area, int window);
uint8_t* tmq_ui_BeginWindowDraw(int window);
int tmq_ui_EndWindowDraw(int window);
int tmq_ui_CreateWindow(int32_t width, int32_t height, int32_t pixelType, uint32_t selector, uint8_t* buffer);

// ---- the table (gfx_table.cpp) ----
int tmq_ui_GetDrawHooks(TmqGfxHooks* out);
int tmq_ui_SetDrawHooks(const TmqGfxHooks* record);
int tmq_ui_SetTextOffset(int16_t dx, int16_t dy);
int tmq_ui_NotSupported();

// ---- pixel rows and BMP headers (gdi_rows.cpp) ----
inline constexpr int kBmpHeaderBytes = 54;
void tmq_ui_MakeBmpHeader(uint8_t* buffer, int32_t width, int32_t height, int32_t bits);
int tmq_ui_Rgb565ToRgb24Rows(uint8_t* destination, const uint16_t* source, int32_t width, int32_t rows);
int tmq_ui_Rgb565ToRgb32Rows(uint8_t* destination, const uint16_t* source, int32_t width, int32_t rows);
int tmq_ui_ConvertRows24(const uint16_t* source, int32_t width, int32_t rows, uint8_t* destination);
int tmq_ui_ConvertRows32(const uint16_t* source, int32_t width, int32_t rows, uint8_t* destination);
uint8_t* tmq_ui_Rgb565RectToRgb24(const uint16_t* source, const TmqRect16* sourceArea, uint8_t* destination,
                                  const TmqRect16* destArea, int32_t sourceStride, int32_t destStride);
uint8_t* tmq_ui_Rgb565RectToRgb32(const uint16_t* source, const TmqRect16* sourceArea, uint8_t* destination,
                                  const TmqRect16* destArea, int32_t sourceStride, int32_t destStride);

// ---- decoded images (decoded_images.cpp) ----
// The target of a row decode: the image's top-left and the target's information.
struct TmqDecodeTarget {
  int16_t x, y;
  uint8_t inUse;
  uint8_t pixelType;
  uint8_t bytesPerPixel;
  uint8_t createFlags;
  uint8_t colourOrder;
  uint16_t width, height;
  uint16_t windowId;
  int32_t stride;
  int32_t clip[4];
  uint8_t* pixels;
};
using TmqPixelWriter = void (*)(uint8_t* destination, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void tmq_ui_PutPixel565(uint8_t* d, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void tmq_ui_PutPixelRgb24(uint8_t* d, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void tmq_ui_PutPixelBgr24(uint8_t* d, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void tmq_ui_PutPixelRgba32(uint8_t* d, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void tmq_ui_PutPixelBgra32(uint8_t* d, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void tmq_ui_PutPixelArgbBlend(uint8_t* d, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// Writes one decoded row into the core's decode target: 0 go on, -1 stop.
int32_t tmq_ui_WriteDecodedRow(const uint8_t* row, int32_t index, int32_t width, int32_t sourceBytes, uint8_t alpha,
                               TmqPixelWriter writer);

int tmq_ui_DrawBitmapLocked(int32_t x, int32_t y, const void* data, int32_t size, int window);
int tmq_ui_DecodeImage(const void* data, int32_t size, TmqGfxUserRowFn callback, intptr_t user);
int tmq_ui_DecodeImageBpp(const void* data, int32_t size, TmqGfxUserRowFn callback, intptr_t user);
int tmq_ui_DecodeImageToBuffer(const void* data, int32_t size, uint8_t* buffer, uint32_t bufferSize, int32_t* width,
                               int32_t* height, int32_t* kind);
int tmq_ui_DecodeImageToBitmap(TmqCore* core, const void* data, int32_t size, uint16_t* pixels, int32_t width,
                               int32_t height);
int tmq_ui_DecodeImageTemp(TmqCore* core, const void* data, int32_t size, uint8_t** buffer, int* bufferKind,
                           int32_t* width, int32_t* height);
void tmq_ui_ReleaseImageTemp(uint8_t* buffer, int bufferKind);
// Buffer kinds: 0 the picture service's scratch, 1 the window's pixels, 2 the
// data-engine heap, 3 the engine heap, -1 none.
int tmq_ui_AcquireImageBuffer(void* pictureService, TmqCore* core, uint32_t size, uint8_t** out, int window);
void tmq_ui_ReleaseImageBuffer(uint8_t* buffer, int kind);
