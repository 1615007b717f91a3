// Cairo's drawing of a white stroke on black: the independent reference the
// raster line and stroke writers are compared with. Points are pixel centres;
// after Stroke, Level reads a pixel's coverage back (0..255).
#pragma once

#ifdef NAVI_HAVE_CAIRO
#include <cairo.h>

#include <memory>

class CairoStroke {
 public:
  CairoStroke(int width, int height, double penWidth, cairo_line_cap_t cap,
              cairo_line_join_t join = CAIRO_LINE_JOIN_MITER)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy),
        cr_(cairo_create(surface_.get()), cairo_destroy) {
    cairo_set_source_rgb(cr_.get(), 0, 0, 0);
    cairo_paint(cr_.get());
    cairo_set_source_rgb(cr_.get(), 1, 1, 1);
    cairo_set_line_width(cr_.get(), penWidth);
    cairo_set_line_cap(cr_.get(), cap);
    cairo_set_line_join(cr_.get(), join);
  }
  void MoveTo(double x, double y) { cairo_move_to(cr_.get(), x + 0.5, y + 0.5); }
  void LineTo(double x, double y) { cairo_line_to(cr_.get(), x + 0.5, y + 0.5); }
  // Strokes the path drawn so far.
  void Stroke() {
    cairo_stroke(cr_.get());
    cairo_surface_flush(surface_.get());
    data_ = cairo_image_surface_get_data(surface_.get());
    stride_ = cairo_image_surface_get_stride(surface_.get());
  }
  // The green channel of pixel (x, y).
  int Level(int x, int y) const { return data_[y * stride_ + x * 4 + 1]; }

 private:
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface_;
  std::unique_ptr<cairo_t, void (*)(cairo_t*)> cr_;
  const unsigned char* data_ = nullptr;
  int stride_ = 0;
};
#endif  // NAVI_HAVE_CAIRO
