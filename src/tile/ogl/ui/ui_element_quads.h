// Flat 2-D UI elements over the GL map: one screen quad per element, textured
// with its UI picture (drawn white) or filled with its colour, on OpenGL ES 1.x
// (fixed-function state and client arrays) and 2.0 (the shader's uniforms and
// attributes) alike.
#pragma once

#include <cstdint>

struct TmqGlContext;
struct TmqGlState;
struct TmqGlUiElement;
struct TmqGlUITexSlot;
struct TmqGl2DUIRect;

// One vertex of an element quad: position x, y, z and texture coordinates s, t
// in 16.16 fixed point, 32 bytes apart.
struct TmqGlUiVertex {
  int32_t x, y, z;
  int32_t spare[3];
  int32_t s, t;
};
static_assert(sizeof(TmqGlUiVertex) == 32, "element vertices are 32 bytes apart");

// Draws one element: 0, or the negative answer of the rectangle-slot or
// UI-texture lookup (nothing of the GL state changed then).
int tmq_gl_Draw2DUIElement(TmqGlContext* context, const TmqGlUiElement* element);
// The four corners of the element's rectangle in surface pixels (y up): lower
// left, lower right, upper left, upper right; the picture's own part of a
// padded texture (u = image width / texture width, v likewise), its first row
// at the top; without a texture every coordinate is 0.
void tmq_gl_Build2DUIQuad(const TmqGlState* state, const TmqGlUiElement* element, const TmqGlUITexSlot* texture,
                          TmqGlUiVertex vertices[4]);
// The current colour from the slot's colour bytes, each / 256.
void tmq_gl_Set2DUIColour(TmqGlContext* context, const TmqGl2DUIRect* slot);
