// Overlay shapes of the UI and the 2-D map drawn through GL: polylines as
// textured line meshes with round caps, filled polygons and rectangles, all in
// screen pixels (y down). Colours: red in the lowest byte, alpha in the top
// byte (0 means opaque).
#pragma once

#include <cstdint>

struct TmqEngine;

// With strip texels, `fill` non-zero lays the strip along the line, and the
// widths are the strip's width and height. 0 or the texture or mesh error.
int tmq_gl_DrawOverlayLine(TmqEngine* engine, const int32_t* points, int32_t count, uint32_t fill, uint32_t border,
                           int32_t lineWidth, int32_t borderWidth, const uint8_t* strip);
// A closed ring (last point equal to the first); 0, -5 no memory, -1 triangulation failed.
int tmq_gl_DrawOverlayPolygon(TmqEngine* engine, const int32_t* points, int32_t count, int32_t outlineWidth,
                              uint32_t outlineColour, uint32_t fillColour);
int tmq_gl_DrawOverlayRect(TmqEngine* engine, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           int32_t outlineWidth, uint32_t outlineColour, uint32_t fillColour);
