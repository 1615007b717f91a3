// A renderer with one software map window of a chosen depth, whose pixel memory
// carries a guard band of rows and columns around the drawing area, so that a
// test can prove that a writer left everything outside the clip alone.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "tile/renderer.h"

class TestWindow {
 public:
  static constexpr int kGuard = 8;

  TestWindow(int bytes_per_pixel, int width, int height, uint32_t fill = 0)
      : bpp_(bytes_per_pixel), width_(width), height_(height), outer_w_(width + 2 * kGuard),
        outer_h_(height + 2 * kGuard) {
    memory_.assign(static_cast<size_t>(outer_w_) * outer_h_ * bpp_, 0xA5);
    depth_.assign(static_cast<size_t>(width) * height, 0);
    row_depth_.assign(kRowDepthRows, 0);
    underlay_.assign(static_cast<size_t>(width) * height * bpp_, 0);
    renderer_ = std::make_unique<TmqTileRenderer>();
    renderer_->display.mapFlags = 1u << 16;  // blends mix
    TmqMapWindow& w = win();
    w.flags = kWindowInUse | static_cast<uint32_t>(bpp_) << kWindowPixelTypeShift;
    w.width = static_cast<uint16_t>(width);
    w.height = static_cast<uint16_t>(height);
    w.stride = width * bpp_;
    w.drawWidth = width;
    w.drawHeight = height;
    w.drawClip = {0, 0, width - 1, height - 1};
    w.depthBuffer = depth_.data();
    w.rowDepth = row_depth_.data();
    // The drawing rows are the inner part of each guarded row: the pixel buffer
    // must be contiguous with drawWidth pixels per row, so the guard band is only
    // above and below; columns are guarded by the clip rectangle instead.
    w.pixelBuffer = memory_.data() + static_cast<size_t>(kGuard) * outer_w_ * bpp_;
    Fill(fill);
  }

  TmqTileRenderer* renderer() { return renderer_.get(); }
  TmqMapWindow& win() { return renderer_->windows[0]; }
  int width() const { return width_; }
  int height() const { return height_; }

  uint8_t* At(int x, int y) { return win().pixelBuffer + (static_cast<ptrdiff_t>(y) * width_ + x) * bpp_; }
  uint32_t Get(int x, int y) {
    const uint8_t* p = At(x, y);
    uint32_t v = 0;
    for (int i = 0; i < bpp_; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
  }
  void Set(int x, int y, uint32_t v) {
    uint8_t* p = At(x, y);
    for (int i = 0; i < bpp_; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
  void Fill(uint32_t v) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) Set(x, y, v);
  }
  int16_t& Depth(int x, int y) { return depth_[static_cast<size_t>(y) * width_ + x]; }
  int16_t& RowDepthAt(int y) { return row_depth_[y]; }
  void SetUnderlay(uint32_t v) {
    for (size_t i = 0; i < underlay_.size(); i += bpp_)
      for (int b = 0; b < bpp_; ++b) underlay_[i + b] = static_cast<uint8_t>(v >> (8 * b));
    win().underlay = underlay_.data();
  }

  // True when every byte of the guard rows above and below the drawing area still
  // holds the guard pattern.
  bool GuardIntact() const {
    size_t band = static_cast<size_t>(kGuard) * outer_w_ * bpp_;
    size_t inner = static_cast<size_t>(width_) * height_ * bpp_;
    for (size_t i = 0; i < band; ++i)
      if (memory_[i] != 0xA5) return false;
    for (size_t i = band + inner; i < memory_.size(); ++i)
      if (memory_[i] != 0xA5) return false;
    return true;
  }

  // Number of pixels outside the clip rectangle that differ from v.
  int ChangedOutsideClip(uint32_t v) {
    const TmqWindowRect& c = win().drawClip;
    int n = 0;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if ((x < c.left || x > c.right || y < c.top || y > c.bottom) && Get(x, y) != v) ++n;
    return n;
  }

 private:
  int bpp_, width_, height_, outer_w_, outer_h_;
  std::vector<uint8_t> memory_, underlay_;
  std::vector<int16_t> depth_, row_depth_;
  std::unique_ptr<TmqTileRenderer> renderer_;
};
