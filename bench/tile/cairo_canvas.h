// A Cairo image surface and its context for the peers of the drawing
// benchmarks: aliased (CAIRO_ANTIALIAS_NONE, as our renderer draws) or with
// Cairo's default anti-aliasing; round caps and joins.
#pragma once

#include <cairo.h>

struct CairoCanvas {
  cairo_surface_t* surface;
  cairo_t* cr;
  CairoCanvas(cairo_format_t format, int width, int height, bool antialias)
      : surface(cairo_image_surface_create(format, width, height)), cr(cairo_create(surface)) {
    cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  }
  ~CairoCanvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;
};
