// Line textures of the GL map: the cross-section profile of a line (fill and
// border of given colours and widths, with transparent edge rows that smooth
// the line's boundary under linear filtering) and strips made from pattern
// images. Texels are 32-bit words, red in the lowest byte and alpha in the
// top byte, uploaded as RGBA. Textures stay in the image cache; with a mesh
// group being built the preparers also open its next draw item.
#pragma once

#include <cstdint>

struct TmqEngine;
struct TmqGlTexture;

// How a texture lies on a line mesh.
struct TmqGlLineStyle {
  float imageHeight = 0;    // used texels across the line
  float textureHeight = 0;  // texture height: imageHeight / textureHeight is the extent across
  float imageWidth = 0;     // used texels along the line
  float textureWidth = 0;
  float lineWidth = 0;  // in the units of the points
  float capStep = 0;    // round caps step 2 capStep / lineWidth radians
  float offset = 0;     // running texture offset along the line (texture widths)
  float join = 0;       // join parameter of the precise segment builder
};

inline constexpr int kGlNoTexture = -100;
inline constexpr int kGlNoMemory = -5;

// Rows of the profile (the side of a square texture when rowLength is 0);
// with texels, fills rows x (rowLength or side) texels.
int32_t tmq_gl_FillLineProfile(uint32_t fill, uint32_t border, int32_t lineWidth, int32_t borderWidth,
                               int32_t rowLength, uint32_t* texels);
// 0; -100 when no texture could be made; -5 out of memory. The image slot stays current.
int tmq_gl_PrepareLineProfileTexture(TmqEngine* engine, uint32_t fill, uint32_t border, int32_t lineWidth,
                                     int32_t borderWidth, TmqGlTexture* texture, TmqGlLineStyle* style);
// A strip of width x height RGBA texels with a transparent row repeated on each
// side, in the current image slot (or the caller's texture); 0, -3 empty, -100.
int tmq_gl_PrepareStripTexture(TmqEngine* engine, const uint8_t* strip, int32_t width, int32_t height,
                               TmqGlTexture* texture, TmqGlLineStyle* style);
// A chevron pointing towards increasing x, drawn into w x h texels: a bar of
// `length` texels on the middle rows, centred, and two diagonal strokes of
// `strokes` steps meeting at its end, all max(1, strokes % 2 + strokes / 4)
// texels thick. Texels outside the buffer are left alone.
void tmq_gl_DrawChevron(uint32_t* texels, int32_t w, int32_t h, int32_t length, int32_t strokes, uint32_t colour);
