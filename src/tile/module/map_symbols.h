// Map symbols the module draws for the renderer: a symbol item (kind, screen point,
// value, window) becomes a drawing request to the picture service, the picture is
// placed by its anchor and blitted into the window; the host may veto icons and draw
// overlays through its hooks. Also the module's map polyline runs (tracks) and the
// redraw timers. The picture service is a seam (tmq_hc_map_SetPictureService); the
// software path blits through the renderer's icon blit, the GL image path is left
// until the GL core exists.
#pragma once

#include <cstdint>

#include "tile/module/map_module.h"

// The 20-byte drawing request read by the picture service.
struct TmqHcMapDrawRequest {
  int32_t value;  // symbol, class or picture id
  uint8_t kind;
  uint8_t variant;
  uint8_t form;  // day or night variant, by request kind
  uint8_t subKind;
  int32_t level;
  int32_t reserved[2];
};

// What the picture service answers.
struct TmqHcMapPictureInfo {
  int16_t width, height;
  int32_t value;
  uint8_t resultKind;  // 1 or 2 usable (2 a bitmap)
  uint8_t blitKind;    // 1 faint, 2 by level, 9 opaque
  uint8_t alpha;
  const uint8_t* pixels;
  int32_t imageType;  // an image type of the icon blit
  int32_t stride;     // pixels a row
};
// mode 1 prepares for drawing, 0 measures only; 0 on success.
using TmqHcMapPictureFn = int (*)(const TmqHcMapDrawRequest* request, int mode, TmqHcMapPictureInfo* info);
void tmq_hc_map_SetPictureService(TmqHcMapPictureFn service);

// A symbol item handed over by the renderer.
struct TmqHcMapSymbolItem {
  uint32_t flags;  // bits 3-5 sub-kind, 6-12 item kind, 31 variant
  int32_t value;
  int16_t measuredWidth, measuredHeight;
  int16_t width, height;
  int16_t secondValue;
  int32_t window;
  int32_t x, y;
  int32_t pictureId;
  int32_t mainValue;
  float scale;
};
inline uint32_t tmq_hc_map_ItemKind(const TmqHcMapSymbolItem* item) { return (item->flags >> 6) & 0x7Fu; }

// The request and anchors of an item by its kind: 0, or -1 for a kind not drawn.
int tmq_hc_map_SymbolRequest(const TmqHcMapState* state, const TmqHcMapSymbolItem* item,
                             TmqHcMapDrawRequest* request, int* horizontal, int* vertical);
int tmq_hc_map_PreparePicture(const TmqHcMapDrawRequest* request, TmqHcMapPictureInfo* info);
int tmq_hc_map_MeasurePicture(const TmqHcMapDrawRequest* request, TmqHcMapPictureInfo* info);
// Places a picture by its anchors (-2 .. 2 each); rect receives the drawn rectangle.
void tmq_hc_map_AnchorPicture(const TmqHcMapState* state, uint32_t classBits, int32_t* x, int32_t* y,
                              const TmqHcMapPictureInfo* info, int horizontal, int vertical, float itemScale,
                              int32_t rect[4]);
int tmq_hc_map_BlitPicture(int32_t x, int32_t y, const TmqHcMapPictureInfo* info, int window);
int tmq_hc_map_DrawItemRequest(TmqHcMapState* state, uint32_t classBits, int32_t x, int32_t y, int horizontal,
                               int vertical, float scale, const TmqHcMapDrawRequest* request, int32_t rect[4],
                               int window);

// Renderer callbacks: 1 drawn or handled, -1 otherwise.
int tmq_hc_map_DrawMapSymbol(TmqHcMapSymbolItem* item);
int tmq_hc_map_DrawIconRequest(int32_t x, int32_t y, int32_t value, int window);
int tmq_hc_map_DrawTextRequest(int32_t x, int32_t y, int32_t value, int window);
int tmq_hc_map_CallIconFilter(int32_t x, int32_t y, intptr_t a, intptr_t b, int32_t c);
int tmq_hc_map_CallOverlayHook(int32_t x, int32_t y, int32_t width, int32_t height, int window);
intptr_t tmq_hc_map_NoDrawHook(intptr_t first, ...);

// Host slots of the hooks.
enum : int { kMapSlotIconFilter = 82, kMapSlotPlaceFilter = 91, kMapSlotOverlayHook = 94 };

// Converts a map point to window pixels: 0 on success.
using TmqHcMapConvertFn = int (*)(void* host, int32_t x, int32_t y, int32_t* sx, int32_t* sy);
// Receives a run of window points (x, y pairs), count >= 2.
using TmqHcMapRunFn = void (*)(void* host, const int32_t* points, int32_t count);
// Splits map points (stride 32-bit words apart) into screen runs clipped to rect; a
// run also ends where the next point lies more than gapMetres away (gapMetres > 0).
// Answers the number of runs handed on.
int32_t tmq_hc_map_PolylineRuns(const int32_t rect[4], const int32_t* points, int32_t stride, int32_t count,
                                int32_t gapMetres, TmqHcMapConvertFn convert, TmqHcMapRunFn emit, void* host);
// Draws map points as screen runs into a window with the pen values; rect null takes
// the widened map rectangle of the last frame. 0, or -1 without state or points.
int tmq_hc_map_DrawMapPolylineRuns(const int32_t rect[4], const int32_t* points, int32_t stride, int32_t count,
                                   uint32_t inner, uint32_t outer, int32_t innerWidth, int32_t halfBorder, int window,
                                   int32_t gapMetres);

// Redraw timers of the renderer (ids 75892 and 75893).
inline constexpr uintptr_t kRedrawTimerData = 75892, kRedrawTimerAnimation = 75893;
uintptr_t tmq_hc_map_StartRedrawTimer(uintptr_t id, uint32_t intervalMs);
int tmq_hc_map_StopRedrawTimer(uintptr_t timer, uintptr_t id);
int tmq_hc_map_OnRedrawTimer(TmqWnd window);
int tmq_hc_map_OnQueryDone(int code);
