// The GL operations the map labels draw through. The GL core fills one table
// for its context; a renderer without GL holds none (null), and the label
// drawers then leave the screen alone. Every entry takes the GL core's own
// context as its first argument.
#pragma once

#include <cstdint>

// A label texture: size word (bits 0-3 kept flags, 4-17 width, 18-31 height)
// and GL texture name (0 none).
struct TmqGlTextureHandle {
  uint32_t* sizeWord = nullptr;
  uint32_t* name = nullptr;
};

// A screen quad: x from x0 to x1, y from y0 to y1 measured from the bottom of the surface.
struct TmqGlQuad {
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

struct TmqGlLabelOps {
  void* gl = nullptr;
  // Draws the part (texX, texY, usedWidth x usedHeight) of a texture over `quad`
  // at depth z with alpha blending and an opacity 0..255; `smooth` asks for
  // linear filtering (turned or scaled labels). 0 or an error.
  int (*drawTileQuadBlended)(void* gl, const TmqGlQuad* quad, float z, int32_t texX, int32_t texY, int32_t usedWidth,
                             int32_t usedHeight, int opacity, bool smooth, uint32_t sizeWord, uint32_t name) = nullptr;
  // Perspective projection of the current camera.
  void (*begin3DProjection)(void* gl) = nullptr;
  // Screen-pixel projection for flat quads (building-label frames).
  void (*begin2DProjection)(void* gl) = nullptr;
  // Nonzero once the time budget of the current frame has run out.
  int (*frameTimeElapsed)(void* gl) = nullptr;
  // Textures: a new one from pixels (pixel type 2 RGB565, 3 24-bit, 4 32-bit);
  // one of at least width x height without pixels (the old one deleted); pixels
  // copied into an existing one at (x, y); release (name and size bits cleared).
  int (*createTileTexture)(void* gl, int pixelType, int32_t width, int32_t height, TmqGlTextureHandle handle,
                           const uint8_t* pixels, int32_t stride) = nullptr;
  int (*ensureLabelTexture)(void* gl, int32_t width, int32_t height, TmqGlTextureHandle handle) = nullptr;
  int (*updateTileTexture)(void* gl, int pixelType, int32_t x, int32_t y, int32_t width, int32_t height,
                           TmqGlTextureHandle handle, const uint8_t* pixels, int32_t stride) = nullptr;
  void (*releaseTexture)(void* gl, TmqGlTextureHandle handle) = nullptr;
  // Screen bounds (y from the top) of a width x height box centred on a scene
  // point; 0 all corners in the depth range, 1-3 some, -1 none.
  int (*projectLabelRect)(void* gl, float x, float y, float z, float width, float height, int32_t box[4]) = nullptr;
  // Screen point and perspective factor of a scene point (metres).
  void (*projectPointScaled)(void* gl, double x, double y, double z, int32_t* sx, int32_t* sy, float* factor) = nullptr;
  // Model-view turns of one character quad: keep the current matrix, turn about
  // (cx, cy, z) by `degrees` around the z axis, and put the kept matrix back.
  void (*saveMatrix)(void* gl) = nullptr;
  void (*turnAbout)(void* gl, float cx, float cy, float z, float degrees) = nullptr;
  void (*restoreMatrix)(void* gl) = nullptr;
  // Quads laid on the ground (road names), the next one `order` (0, 1, ...):
  // depth-tested against what stands in front of them and pulled a hair
  // towards the eye, so that the ground under them never hides them while they
  // keep their screen place; each later one a little more, so that the clear
  // corners of the one before (which write depth too) do not hide it. A
  // negative order puts the depth test and the projection back.
  void (*groundDepth)(void* gl, int order) = nullptr;
  // The colours drawn so far in a screen rectangle (left, top, y from the
  // top), 4 bytes a pixel, rows from the top; false when they cannot be read.
  bool (*readScreen)(void* gl, int32_t left, int32_t top, int32_t width, int32_t height, uint8_t* rgba) = nullptr;
};

// The label operations of one GL context as the GL core fills them, with the
// matrices the character turns work on (the projection and model-view loaded
// by the last 2-D or 3-D projection, and the kept model-view).
struct TmqEngine;
struct TmqGlLabelOpsHost {
  TmqGlLabelOps ops;
  TmqEngine* engine = nullptr;
  float projection[16] = {};
  float modelView[16] = {};
  float kept[16] = {};
  bool ground = false;  // quads are laid on the ground (groundDepth on)
};
// Fills the table for the engine's GL context: quads, projections, tile
// textures, label boxes, character turns and the frame's time budget (the GL
// map scene's budget service; never spent without one). The scaled-point entry
// stays empty: it belongs to the GL map scene.
void tmq_gl_FillLabelOps(TmqGlLabelOpsHost* host, TmqEngine* engine);
