// Tile textures: bitmaps of the GL map (raster tiles, symbol and label images)
// as GL textures, padded to powers of two unless the GL allows other sizes,
// and drawn as textured quads. A texture is a size word (bits 0-3 pixel type:
// 2 RGB565, 3 24-bit, 4 32-bit RGBA; 4-17 texture width; 18-31 texture
// height) and a GL name (0 none).
#pragma once

#include <cstdint>

struct TmqEngine;
struct TmqGlContext;

struct TmqGlTileTexture {
  uint32_t* sizeWord;
  uint32_t* name;
};

// Destination of a quad in the current GL coordinates (y up).
struct TmqGlQuadRect {
  float x0, y0, x1, y1;
};

inline int32_t tmq_gl_TextureWidth(uint32_t sizeWord) { return static_cast<int32_t>((sizeWord >> 4) & 0x3FFFu); }
inline int32_t tmq_gl_TextureHeight(uint32_t sizeWord) { return static_cast<int32_t>(sizeWord >> 18); }
uint32_t tmq_gl_NextPow2(uint32_t value);

int tmq_gl_CreateTileTexture(TmqEngine* engine, int pixelType, int32_t width, int32_t height, TmqGlTileTexture t,
                             const void* bitmap);
int tmq_gl_UpdateTileTexture(TmqEngine* engine, int pixelType, int32_t x, int32_t y, int32_t width, int32_t height,
                             TmqGlTileTexture t, const void* bitmap);
void tmq_gl_UploadRgbaWithEdges(TmqGlContext* context, int32_t x, int32_t y, int32_t width, int32_t height,
                                const void* bitmap, uint32_t sizeWord);
void tmq_gl_EnsureTileTexture(TmqEngine* engine, int16_t width, int16_t height, TmqGlTileTexture t);
void tmq_gl_ReleaseTexture(TmqEngine* engine, TmqGlTileTexture t);
// The quad operations take the filter choice of the caller: linear (with
// mipmaps when they are generated) or nearest.
int tmq_gl_DrawTileQuad(TmqEngine* engine, const TmqGlQuadRect* rect, int32_t x, int32_t y, int32_t width,
                        int32_t height, uint32_t sizeWord, uint32_t name, bool linear);
int tmq_gl_DrawTileQuadBlended(TmqEngine* engine, const TmqGlQuadRect* rect, float z, int32_t x, int32_t y,
                               int32_t width, int32_t height, int opacity, uint32_t sizeWord, uint32_t name,
                               bool linear);
// The same with the caller's depth test left on: a quad laid on the ground
// that what stands in front of it hides.
int tmq_gl_DrawGroundQuadBlended(TmqEngine* engine, const TmqGlQuadRect* rect, float z, int32_t x, int32_t y,
                                 int32_t width, int32_t height, int opacity, uint32_t sizeWord, uint32_t name,
                                 bool linear);
int tmq_gl_DrawTexturedQuad(TmqEngine* engine, const TmqGlQuadRect* rect, float z, int32_t x, int32_t y, int32_t width,
                            int32_t height, uint32_t sizeWord, uint32_t name);

// Vertex arrays and texture binding of the GL drawers.
void tmq_gl_SetVertexArrays(TmqGlContext* context, int32_t stride, const void* positions, const void* texCoords);
void tmq_gl_ResetVertexArrays(TmqGlContext* context);
void tmq_gl_BindTextureOrColour(TmqGlContext* context, uint32_t name, uint32_t filter, uint32_t wrapS, uint32_t wrapT,
                                float factor);
