// The renderer record's start-up and shutdown, the host callbacks and services the
// engine hands in, the renderer locks, the busy word, the draw suspension, the
// polygon-fill work area and the small settings operations. Every operation takes
// the renderer record the engine holds; status codes are the renderer's: 0 success,
// -1 general, -2 not ready, -3 bad value, -4 no memory, -8 bad index, -9 no host services.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tile/renderer.h"
#include "tile/fill/polygon_fill.h"

inline constexpr int kRenderOk = 0;
inline constexpr int kRenderFailed = -1;
inline constexpr int kRenderNotReady = -2;
inline constexpr int kRenderBadValue = -3;
inline constexpr int kRenderNoMemory = -4;
inline constexpr int kRenderCreateFailed = -5;
inline constexpr int kRenderTooMany = -7;
inline constexpr int kRenderBadIndex = -8;
inline constexpr int kRenderNoServices = -9;
inline constexpr int kRenderSuspended = -100;

inline constexpr int32_t kDefaultScale = 8000;
inline constexpr int32_t kDefaultDpi = 90;
inline constexpr int32_t kLevelClassTableBytes = 32 * 256;
inline constexpr int32_t kTextImageBytesPerColumn = 64;
// Size of the polygon fill's work area that a caller provides.
inline constexpr uint32_t kFillWorkAreaBytes = sizeof(TmqFillWorkArea);

// Memory of the renderer: the host's heap when handed in, else the C heap. Blocks are zeroed.
void* tmq_tile_Alloc(TmqTileRenderer* renderer, size_t bytes);
void tmq_tile_Free(TmqTileRenderer* renderer, void* block);

uint32_t tmq_tile_GetRecordSize();
// The settings (screen size, DPI, render mode, window indices) must be filled first.
// -1 when the text-image block cannot be had; -3 for a screen size or DPI that cannot be used.
int tmq_tile_InitDefaults(TmqTileRenderer* renderer);
void tmq_tile_FreeRenderer(TmqTileRenderer* renderer);

int tmq_tile_SetHostDrawHooks(TmqTileRenderer* renderer, void (*before)(int32_t, void*, int32_t),
                              void (*after)(int32_t, void*, int32_t));
int tmq_tile_SetHostCallbackA(TmqTileRenderer* renderer, void* callback);
int tmq_tile_SetHostCallbackB(TmqTileRenderer* renderer, void* callback);
int tmq_tile_SetHostCallbackC(TmqTileRenderer* renderer, void* callback);
int tmq_tile_SetHostDrawOps(TmqTileRenderer* renderer, void* imageDecoder, void* tileDecoder, void* valueCallback,
                            void* rasterTileSource);
int tmq_tile_SetHostValues(TmqTileRenderer* renderer, void* const callbacks[4]);
int tmq_tile_SetHostServices(TmqTileRenderer* renderer, const TmqTileHostServices* table);
int tmq_tile_SetLayerDrawOps(TmqTileRenderer* renderer, const TmqTileLayerDrawOps* table);
// flags bit 0 the first renderer lock, bit 1 the second, each made only when absent.
int tmq_tile_CreateLocks(TmqTileRenderer* renderer, uint32_t flags);
int tmq_tile_DeleteLocks(TmqTileRenderer* renderer);

TmqTileSettings* tmq_tile_GetSettings(TmqTileRenderer* renderer);
TmqTileDisplayFlags* tmq_tile_GetDisplayFlags(TmqTileRenderer* renderer);
int tmq_tile_SetDayNight(int32_t selector, TmqTileRenderer* renderer);
// -3 for a field of view outside 1..179 or a pitch outside 0..89 degrees.
int tmq_tile_SetViewSetup(TmqTileRenderer* renderer, int32_t threeD, int32_t pitch, int32_t fieldOfView,
                          int32_t viewValueA);
int tmq_tile_SetCenterRow(TmqTileRenderer* renderer, int32_t row);
int tmq_tile_CheckSurfaceId(TmqTileRenderer* renderer, int32_t id);
int tmq_tile_SuspendDraw(TmqTileRenderer* renderer);
int tmq_tile_ResumeDraw(TmqTileRenderer* renderer);
int tmq_tile_EnterBusy(TmqTileRenderer* renderer);
int tmq_tile_LeaveBusy(TmqTileRenderer* renderer);

uint32_t tmq_tile_GetFillWorkSize();
int tmq_tile_SetFillWorkArea(TmqTileRenderer* renderer, void* area, uint32_t size);
// The area; 1 in GL buffer-object mode; null without a renderer.
void* tmq_tile_GetFillWorkArea(TmqTileRenderer* renderer);
int tmq_tile_OnEngineReset(int32_t ignored, TmqTileRenderer* renderer);
