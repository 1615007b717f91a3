// The texture reference of one texture entry of a model, as the texture fetching
// fills it and the model drawing binds it, and the fields of its format word.
#pragma once

#include <cstdint>

struct TmqGlTexRef {
  uint32_t texture = 0;     // GL texture name; 0 = drawn untextured
  uint32_t cacheId = 0;     // key in the texture manager
  uint32_t formatWord = 0;  // bits 0-2 pixel kind, 7-18 width, 19-30 height, 31 kept
  uint32_t byteSize = 0;    // bytes of pixel data; 0 when found in the cache
};
static_assert(sizeof(TmqGlTexRef) == 16);

// Pixel kinds of the format word.
inline constexpr uint32_t kTmqTexelRgb888 = 0;
inline constexpr uint32_t kTmqTexelRgba8888 = 1;
inline constexpr uint32_t kTmqTexelRgb565 = 2;

inline uint32_t tmq_gl_TexFormatKind(uint32_t word) { return word & 0x7u; }
inline int32_t tmq_gl_TexFormatWidth(uint32_t word) { return static_cast<int32_t>((word >> 7) & 0xFFFu); }
inline int32_t tmq_gl_TexFormatHeight(uint32_t word) { return static_cast<int32_t>((word >> 19) & 0xFFFu); }
inline uint32_t tmq_gl_TexFormatWord(uint32_t kind, int32_t width, int32_t height) {
  return (kind & 0x7u) | ((static_cast<uint32_t>(width) & 0xFFFu) << 7) |
         ((static_cast<uint32_t>(height) & 0xFFFu) << 19);
}
