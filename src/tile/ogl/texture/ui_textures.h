// The UI texture manager: GL textures of the 2-D UI pictures (widget images,
// icons, backgrounds), cached by key in 128 slots, reused when a slot's texture
// is large enough, kept under a byte budget taken from the texture budget at
// start, and evicted by use count.
#pragma once

#include <cstdint>

#include "tile/ogl/core/gl_state.h"

struct TmqEngine;
struct TmqGlContext;

// Pixel kinds of a UI picture.
inline constexpr uint8_t kGlUIRgb = 0;
inline constexpr uint8_t kGlUIRgba = 1;
inline constexpr uint8_t kGlUIRgb565 = 2;

struct TmqGlUIImage {
  uint8_t kind;    // 0 RGB, 1 RGBA, 2 RGB565; others have no pixel storage
  uint8_t weight;  // eviction weight
  int16_t width, height;
  int32_t key;    // -1: not cacheable
  int32_t bytes;  // pixel bytes as the caller counts them
  const void* pixels;
};

inline constexpr uint32_t kGlUISlotTexture = 1u << 0;
inline constexpr int kGlUIWeightShift = 2;
inline constexpr int kGlUIKindShift = 10;
inline uint32_t tmq_gl_UITextureKind(uint32_t flags) { return (flags >> kGlUIKindShift) & 0xFFFFu; }

// The pixel kind of the record handed to the UI texture check: it names a
// host image, not a texture.
inline constexpr uint32_t kGlUIHostImageRecord = 4;
// Bytes a pixel of a picture kind; 0 for a kind without pixel storage.
int32_t tmq_gl_UIBytesPerPixel(uint8_t kind);

uint32_t tmq_gl_RoundUpPow2(uint32_t value);
int tmq_gl_InitUITexManager(TmqGlState* state);
// The slot index whose texture holds the picture, or -2, -7, -4, -1.
int tmq_gl_GetUITextureIdx(TmqGlContext* context, const TmqGlUIImage* image);
int tmq_gl_ReleaseUITextures(TmqGlContext* context);
// Installs the widget toolkit's check that every upload into a texture with
// a host image goes through first (null: none). -2 without GL state.
int tmq_gl_SetUITextureCheck(TmqEngine* engine, TmqGlUITextureCheckFn check);

// Inner steps on the manager's record.
int tmq_gl_FindUITextureByKey(const TmqGlUITexManager* m, int32_t key);
int tmq_gl_FindReusableUITexture(const TmqGlUITexManager* m, uint8_t kind, int32_t width, int32_t height,
                                 int32_t bytes);
int tmq_gl_FreeUITextureMemory(TmqGlContext* context, int32_t needed);
int tmq_gl_TakeNewUITextureSlot(TmqGlUITexManager* m);
int tmq_gl_GetLessCountUITextureIdx(TmqGlContext* context);
