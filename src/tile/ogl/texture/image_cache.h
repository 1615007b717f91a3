// The image cache of the GL map: bitmaps drawn again and again stay resident as
// textures in 160 slots keyed by image id and kind, evicted least recently
// used; and the drawing of a bitmap, or part of it, at a screen rectangle.
// A select makes its slot current; the operation that fills or draws it
// clears the current slot when done.
#pragma once

#include <cstdint>

struct TmqEngine;
struct TmqGlImageSlot;
struct TmqGlSceneParts;
struct TmqGlTexture;

// Image kinds.
inline constexpr uint32_t kGlImageLineProfile = 0;
inline constexpr uint32_t kGlImageFeature = 1;
inline constexpr uint32_t kGlImagePattern = 2;
inline constexpr uint32_t kGlImageStyle = 4;
inline constexpr uint32_t kGlImageSymbol = 5;

// The slot when it already holds a texture, else null; the chosen slot becomes
// current either way (none without a scene). Slots of this kind whose id is
// on the keep list are not evicted.
TmqGlImageSlot* tmq_gl_SelectImageSlotEx(TmqEngine* engine, uint32_t id, uint32_t kind, const uint32_t* keep,
                                         int32_t keepCount);
TmqGlImageSlot* tmq_gl_SelectImageSlot(TmqEngine* engine, uint32_t id, uint32_t kind);
void tmq_gl_ClearImageSlot(TmqEngine* engine);
// Unhooks the slot from every mesh item and layer record, then deletes its texture.
void tmq_gl_EvictImageSlot(TmqEngine* engine, TmqGlImageSlot* slot);
// Stamps the slot with the use clock.
void tmq_gl_StampImageSlot(TmqGlSceneParts* scene, TmqGlImageSlot* slot);
// Without a current slot deletes the temporary texture; with one stamps it
// and, when `clear` is set, clears it.
void tmq_gl_FinishImageUse(TmqEngine* engine, TmqGlTexture* temporary, int clear);
// Draws the image (iw x ih, pixel type 2, 3, 4, or -1 for the current slot's
// texture) with its corner (sx, sy) inside the rectangle (x, y, w, h) (screen,
// y down). Mode 0 plain, -1 turned by the map rotation, -2 scaled by the scene
// scale, above 0 turned by that many degrees. 0, -3, or the upload's error.
int tmq_gl_DrawImage(TmqEngine* engine, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t iw,
                     int32_t ih, int32_t pixelType, int32_t mode, const void* bitmap);
