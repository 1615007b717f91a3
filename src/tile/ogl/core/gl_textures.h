// The texture manager of the 3-D city and the models: at most 256 textures
// under a byte budget, sorted by byte size, reused in place when full, evicted
// when not needed in the current frame.
#pragma once

#include <cstdint>

#include "platform/gl.h"

struct TmqGlState;

// The image a texture is made from: packed word bits 0-2 pixel format (0 RGB,
// 1 RGBA, 2 RGB565), 7-18 width, 19-30 height.
struct TmqGlImageDesc {
  int32_t sourceKey;
  uint32_t packed;
  uint32_t size;  // bytes
};
struct TmqGlTexRequest {
  int32_t wrapS, wrapT;  // -1 keeps the GL default
  int32_t minFilter, magFilter;
  const TmqGlImageDesc* image;
};

inline uint32_t tmq_gl_ImageFormat(const TmqGlImageDesc* d) { return d->packed & 7u; }
inline int32_t tmq_gl_ImageWidth(const TmqGlImageDesc* d) { return static_cast<int32_t>((d->packed >> 7) & 0xFFFu); }
inline int32_t tmq_gl_ImageHeight(const TmqGlImageDesc* d) { return static_cast<int32_t>((d->packed >> 19) & 0xFFFu); }
inline uint32_t tmq_gl_PackImage(uint32_t format, int32_t width, int32_t height) {
  return (format & 7u) | ((static_cast<uint32_t>(width) & 0xFFFu) << 7) |
         ((static_cast<uint32_t>(height) & 0xFFFu) << 19);
}

inline constexpr uint32_t kGlTexBound = 1u << 0;
inline constexpr uint32_t kGlTexRefreshed = 1u << 1;
inline constexpr int kGlTexFormatShift = 10;

int tmq_gl_BindTexInManager(TmqGlContext* context, const TmqGlTexRequest* request, const void* pixels, uint32_t* outId);
int tmq_gl_AddTexture(TmqGlContext* context, const TmqGlTexRequest* request, const void* pixels);
int tmq_gl_UpdateTexture(TmqGlContext* context, int index, const TmqGlTexRequest* request, const void* pixels);
int tmq_gl_FindReusableTexture(const TmqGlState* state, const TmqGlTexRequest* request);
int tmq_gl_FindTextureInsertPos(const TmqGlContext* context, uint32_t size);
int tmq_gl_EvictTexturesForSize(TmqGlContext* context, uint32_t needed);
int tmq_gl_EvictLeastUsedTexture(TmqGlContext* context);
int tmq_gl_ReleaseAllTextures(TmqGlContext* context);
int tmq_gl_ClearTextureBindings(TmqGlContext* context);
int tmq_gl_FindTextureBySource(const TmqGlContext* context, int32_t sourceKey);
