// Lines, polylines, polygons and bordered areas drawn into windows: the GL
// overlay shapes on GL windows, the software rasteriser otherwise, guarded on
// the map module's windows.
#include <vector>

#include "tile/tile.h"
#include "tile/module.h"
#include "tile/ogl.h"
#include "ui/draw/gfx.h"
#include "ui/draw/window_ids.h"

namespace {

// A GL line through the points with a texture of width x height pixels.
int GlTexturedLine(const int32_t* points, int32_t count, const uint8_t* texture, int32_t width, int32_t height,
                   int32_t lineValue, int window) {
  // count is a number of points, not of integers: the array holds 2 x count values, x before y.
  if (!points || count <= 0) return kGfxBadArgument;
  TmqGfxWindowCall call(window);
  if (call.Bad()) return kGfxBadArgument;
  // A window that resolves but is not a GL one gets its own code, so that the caller can tell it
  // from a bad argument. The test needs the resolved id, so it comes after the window call.
  if (!tmq_ui_IsGlWindow(call.window)) return kGfxNotGl;
  // Declared after the window call, the guard is destroyed before it; both last until the drawing
  // below has returned.
  TmqGfxMapGuard guard(call.window);
  if (guard.Misses()) return 0;
  // Compared with the plain polyline further down, lineValue stands in the place of the line
  // colour, and the texture's width and height stand where the line width and the width with
  // border go.
  tmq_gl_DrawOverlayLine(tmq_hc_GetEngine(), points, count, static_cast<uint32_t>(lineValue), 0xFFFFFFFFu, width,
                         height, texture);
  return 0;
}

// Draws into a window while the map module's guard holds: `gl(engine)` on a
// GL window, else `soft(renderer, window)`. A guard that misses draws nothing.
template <typename Gl, typename Soft>
int DrawGuarded(int window, Gl gl, Soft soft) {
  // Shared frame of the plain shapes: bad windows are refused here, so the two callables get a
  // resolved window and run with the guard in place. Argument checks stay with the callers.
  TmqGfxWindowCall call(window);
  if (call.Bad()) return kGfxBadArgument;
  TmqGfxMapGuard guard(call.window);
  if (guard.Misses()) return 0;
  if (tmq_ui_IsGlWindow(call.window))
    gl(tmq_hc_GetEngine());
  else
    soft(tmq_ui_Renderer(), call.window);
  // The callables' own results are not passed on: 0 means that the arguments were accepted, also
  // when the guard missed.
  return 0;
}

}  // namespace

int tmq_ui_DrawWindowPolyline(const int32_t* points, int32_t count, uint32_t lineColour, uint32_t borderColour,
                              int32_t width, int32_t widthWithBorder, int window) {
  if (!points || count <= 0) return kGfxBadArgument;
  // The lambdas capture by reference, which holds because DrawGuarded calls one of them before it
  // returns and keeps neither.
  return DrawGuarded(
      window,
      [&](TmqEngine* engine) {
        tmq_gl_DrawOverlayLine(engine, points, count, lineColour, borderColour, width, widthWithBorder, nullptr);
      },
      [&](TmqTileRenderer* r, int w) {
        tmq_tile_DrawScreenPolyline(r, points, count, lineColour, borderColour, width, widthWithBorder, w);
      });
}

int tmq_ui_DrawWindowLine(const int32_t* a, const int32_t* b, uint32_t lineColour, uint32_t borderColour, int32_t width,
                          int32_t widthWithBorder, int window) {
  // Both ends are read in the next line, so they are checked before the polyline's own checks can
  // run.
  if (!a || !b) return kGfxBadArgument;
  const int32_t points[4] = {a[0], a[1], b[0], b[1]};
  return tmq_ui_DrawWindowPolyline(points, 2, lineColour, borderColour, width, widthWithBorder, window);
}

// The outline and fill go to both kinds of window; the pattern arguments reach the software fill
// alone.
int tmq_ui_FillWindowPolygon(const int32_t* points, int32_t count, int32_t outlineWidth, uint32_t outlineColour,
                             uint32_t fillColour, int32_t patternWidth, int32_t patternHeight, int32_t patternFlag,
                             const uint8_t* patternPixels, int window) {
  if (!points || count <= 0) return kGfxBadArgument;
  return DrawGuarded(
      window,
      [&](TmqEngine* engine) {
        tmq_gl_DrawOverlayPolygon(engine, points, count, outlineWidth, outlineColour, fillColour);
      },
      [&](TmqTileRenderer* r, int w) {
        // The cast relies on TmqMapPoint being laid out as two consecutive int32_t, x then y.
        // Changing that type would break this call without a compile error.
        tmq_tile_FillPolygon(r, reinterpret_cast<const TmqMapPoint*>(points), count, outlineWidth, outlineColour,
                             fillColour, patternWidth, patternHeight, patternFlag, patternPixels, nullptr, w);
      });
}

// area holds four values that are handed on in their order, index 0 to 3; null is refused before
// DrawGuarded touches the window.
int tmq_ui_FillWindowArea(const int32_t* area, int32_t borderWidth, uint32_t borderColour, uint32_t fillColour,
                          int window) {
  if (!area) return kGfxBadArgument;
  return DrawGuarded(
      window,
      [&](TmqEngine* engine) {
        // A colour word below 0x1000000 counts as opaque on GL windows.
        auto opaque = [](uint32_t c) { return c < 0x1000000u ? c | 0xFF000000u : c; };
        // The border test reads the raw colour: after opaque() a 0 would be 0xFF000000 and no
        // longer mean "no border". For example 0x00FF00 becomes 0xFF00FF00, while 0x80112233 has a
        // high byte and stays as it is.
        tmq_gl_DrawOverlayRect(engine, area[0], area[1], area[2], area[3], borderColour != 0 ? borderWidth : 0,
                               opaque(borderColour), opaque(fillColour));
      },
      [&](TmqTileRenderer* r, int w) {
        // The software path takes the colours unchanged and gets borderWidth even when the border
        // colour is 0.
        tmq_tile_DrawFramedRect(r, area[0], area[1], area[2], area[3], borderWidth, borderColour, fillColour, w);
      });
}

int tmq_ui_GlDrawTexturedPolyline(const int32_t* points, int32_t count, const uint8_t* texture, int32_t width,
                                  int32_t height, int32_t lineValue, int window) {
  // Width and height go on unchecked here; the bitmap form below refuses sizes of 0 or less.
  return GlTexturedLine(points, count, texture, width, height, lineValue, window);
}

int tmq_ui_GlDrawPolylineWithBitmap(const int32_t* points, int32_t count, const uint8_t* texture, int32_t width,
                                    int32_t height, int32_t lineValue, int window) {
  if (width <= 0 || height <= 0) return kGfxBadArgument;
  return GlTexturedLine(points, count, texture, width, height, lineValue, window);
}

int tmq_ui_GlDrawPolylineWithImage(const int32_t* points, int32_t count, const void* image, int32_t size,
                                   int32_t lineValue, int window) {
  // Points and window are checked before decoding, so that no image is decoded for a call that
  // cannot draw.
  if (!points || count <= 0) return kGfxBadArgument;
  // w serves the tests here. GlTexturedLine gets the caller's own id and makes its window call
  // from that.
  const int w = tmq_ui_ResolveWindowId(window);
  if (w == -1) return kGfxBadArgument;
  if (!tmq_ui_IsGlWindow(w)) return kGfxNotGl;
  uint8_t* buffer = nullptr;
  int kind = -1;
  int32_t width = 0, height = 0;
  const int r = tmq_ui_DecodeImageTemp(tmq_hc_GetCore(), image, size, &buffer, &kind, &width, &height);
  // The decoded buffer is the texture, and the image's own size replaces the size arguments of the
  // bitmap form. A decoder error is returned as it came and nothing is drawn.
  const int drawn = r == 0 ? GlTexturedLine(points, count, buffer, width, height, lineValue, window) : r;
  // Released on both paths and after the drawing, which reads the buffer. The starting values null
  // and -1 keep the arguments defined if the decoder sets nothing.
  tmq_ui_ReleaseImageTemp(buffer, kind);
  return drawn;
}

namespace {

// An overlay polyline of separate x and y arrays; the renderer picks its path.
int OverlayLine(const int32_t* xs, const int32_t* ys, int32_t count, uint32_t colour, uint32_t outlineColour,
                int32_t width, int32_t outline, const void* texture, uint8_t clip, uint8_t mode, int window) {
  // Callers must have checked that count is above 0 and both arrays are present: a negative count
  // would turn into a huge vector size below.
  TmqGfxWindowCall call(window);
  if (call.Bad()) return kGfxBadArgument;
  // Two arrays of equal size: the interleaved points and a second one the renderer gets as
  // writable memory. Both are freed on return.
  std::vector<int32_t> points(static_cast<size_t>(count) * 2), buffer(static_cast<size_t>(count) * 2);
  for (int32_t i = 0; i < count; ++i) {
    // xs {1, 2} and ys {5, 6} become {1, 5, 2, 6}.
    points[2 * i] = xs[i];
    points[2 * i + 1] = ys[i];
  }
  TmqGfxMapGuard guard(call.window);
  if (guard.Misses()) return 0;
  // Unlike the shapes drawn through DrawGuarded, the renderer's result goes back to the caller.
  return tmq_tile_DrawOverlayPolyline(tmq_ui_Renderer(), points.data(), buffer.data(), count, colour, outlineColour,
                                      width, outline, texture, clip, mode, call.window);
}

}  // namespace

int tmq_ui_DrawOverlayPolyline(const int32_t* xs, const int32_t* ys, int32_t count, uint32_t colour,
                               uint32_t outlineColour, int32_t width, int32_t outline, uint8_t clip, uint8_t mode,
                               int window) {
  if (!xs || !ys || count <= 0) return kGfxBadArgument;
  // The null texture is what separates a plain line from the marker forms below.
  return OverlayLine(xs, ys, count, colour, outlineColour, width, outline, nullptr, clip, mode, window);
}

int tmq_ui_DrawOverlayPolylineBitmap(const int32_t* xs, const int32_t* ys, int32_t count, const uint8_t* marker,
                                     int32_t markerWidth, int32_t markerHeight, int32_t value, uint8_t clip,
                                     uint8_t mode, int window) {
  if (!xs || !ys || count <= 0 || !marker || markerWidth <= 0 || markerHeight <= 0) return kGfxBadArgument;
  // With a marker, value takes the colour's place, the outline colour is 0, and the marker's width
  // and height travel as line width and outline.
  return OverlayLine(xs, ys, count, static_cast<uint32_t>(value), 0, markerWidth, markerHeight, marker, clip, mode,
                     window);
}

int tmq_ui_DrawOverlayPolylineBitmap16(const int32_t* xs, const int32_t* ys, int32_t count, const uint8_t* marker,
                                       int32_t markerWidth, int32_t markerHeight, int32_t value, uint8_t clip,
                                       uint8_t mode, int window) {
  // The sizes are cut to their low 16 bits with sign before the checks: 65552 becomes 16, and
  // 40000 becomes -25536, which the called function refuses.
  return tmq_ui_DrawOverlayPolylineBitmap(xs, ys, count, marker, static_cast<int16_t>(markerWidth),
                                          static_cast<int16_t>(markerHeight), value, clip, mode, window);
}

int tmq_ui_DrawOverlayPolylineImage(const int32_t* xs, const int32_t* ys, int32_t count, const void* image,
                                    int32_t size, int32_t value, uint8_t clip, uint8_t mode, int window) {
  if (!xs || !ys || count <= 0) return kGfxBadArgument;
  uint8_t* buffer = nullptr;
  int kind = -1;
  int32_t width = 0, height = 0;
  const int r = tmq_ui_DecodeImageTemp(tmq_hc_GetCore(), image, size, &buffer, &kind, &width, &height);
  // A failed decode gives its own code back; otherwise the image is used like a marker bitmap of
  // the decoded size.
  const int drawn =
      r == 0 ? OverlayLine(xs, ys, count, static_cast<uint32_t>(value), 0, width, height, buffer, clip, mode, window)
             : r;
  // The release must follow the drawing, since OverlayLine passes the buffer on without copying
  // it.
  tmq_ui_ReleaseImageTemp(buffer, kind);
  return drawn;
}
