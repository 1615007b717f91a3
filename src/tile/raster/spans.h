// Border span writers (the border of a quadrilateral fill, one column or row at a
// time) and edge span writers (one cross-section of the border of an edge-walked
// fill). Each walks penBorderWidth pixels away from the fill in one of four
// directions; the end pixels take the edge coverage.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tile/raster/pixel.h"
#include "tile/raster/pixel_target.h"
#include "tile/renderer.h"

namespace tile_px {

template <Walk kWalk>
struct WalkShape {
  static constexpr bool kHorizontal = kWalk == Walk::kLeft || kWalk == Walk::kRight;
  static constexpr bool kBackward = kWalk == Walk::kLeft || kWalk == Walk::kUp;
};

// Walks penBorderWidth pixels away from pixel (x, y) at index idx (a backward
// walk starts next to it) and calls visit(i, idx, pos) for the i-th pixel when
// it lies inside drawClip along the walk; pos is its column or row.
template <Walk kWalk, class Visit>
inline void WalkBorder(const TmqMapWindow& w, ptrdiff_t idx, int x, int y, Visit visit) {
  using S = WalkShape<kWalk>;
  const int dir = S::kBackward ? -1 : 1;
  const ptrdiff_t step = (S::kHorizontal ? 1 : static_cast<ptrdiff_t>(w.drawWidth)) * dir;
  int pos = S::kHorizontal ? x : y;
  if (S::kBackward) {
    idx -= step;
    pos += 1;
  }
  const int lo = S::kHorizontal ? w.drawClip.left : w.drawClip.top;
  const int hi = S::kHorizontal ? w.drawClip.right : w.drawClip.bottom;
  for (int i = 0; i < w.penBorderWidth; ++i, pos += dir, idx += step) {
    if (S::kBackward ? pos < lo : pos > hi) break;
    if (S::kBackward ? pos > hi : pos < lo) continue;
    visit(i, idx, pos);
  }
}

// kPlainSingle: a one-pixel span takes the plain colour under blendSource 0 and
// the far weight under blendSource 1 (three of the 24-bit members).
// idx: the index of pixel (x, y) in the window's pixelBuffer.
template <class Px, Walk kWalk, bool kPlainSingle = false>
void BorderSpanAt(const TmqTileRenderer& r, const TmqMapWindow& w, ptrdiff_t idx, typename Px::Value key,
                  typename Px::Value colour, int x, int y, int coverage) {
  using S = WalkShape<kWalk>;
  if (w.penBorderWidth <= 0) return;
  const int w_near = S::kBackward ? coverage : 1024 - coverage;
  const int w_far = S::kBackward ? 1024 - coverage : coverage;
  WalkBorder<kWalk>(w, idx, x, y, [&](int i, ptrdiff_t at, int pos) {
    const int px = S::kHorizontal ? pos : x;
    const int py = S::kHorizontal ? y : pos;
    if (!InScrollStrips(w, px, py)) return;
    const int16_t row_z = RowDepth(w, py);
    const int16_t z = static_cast<int16_t>(row_z - w.depthBias);
    int16_t* stored = DepthAt(w, at);
    uint8_t* p = w.pixelBuffer + at * Px::kBytes;
    const typename Px::Value cur = Px::Load(p);
    if (DepthTestFails(w, stored, z) || EqualDepthGuardFails(w, stored, row_z, cur) || MarkedOnlyFails(w, cur) ||
        ColourKeyFails(w, cur, key) || MixedOnceFails(w, stored)) {
      return;
    }
    const bool first = i == 0;
    const bool last = i == w.penBorderWidth - 1;
    typename Px::Value out;
    if (w.blendSource != 1) {
      if (last && !(kPlainSingle && first)) {
        out = EdgeByCoverage<Px>(r, w, colour, cur, w_far, true);
      } else {
        out = colour | 1u;
      }
    } else {
      typename Px::Value c = colour;
      if (first && last) {
        c = Px::Coverage(r, w, colour, cur, kPlainSingle ? w_far : w_near);
      } else if (first) {
        c = Px::Coverage(r, w, colour, cur, w_near);
      } else if (last) {
        c = Px::Coverage(r, w, colour, cur, w_far);
      }
      out = MixUnderlay<Px>(w, at, c) | 1u;
    }
    Px::Store(p, out);
    StoreBorderDepth(w, stored, z);
  });
}

template <class Px, Walk kWalk, bool kPlainSingle = false>
void BorderSpan(const TmqTileRenderer& r, const TmqMapWindow& w, uint8_t* pixel, typename Px::Value key,
                typename Px::Value colour, int x, int y, int coverage) {
  BorderSpanAt<Px, kWalk, kPlainSingle>(r, w, (pixel - w.pixelBuffer) / Px::kBytes, key, colour, x, y, coverage);
}

// idx: the index of pixel (x, y) in the window's pixelBuffer; it may lie outside
// the window, only the pixels inside drawClip are touched.
template <class Px, Walk kWalk>
void EdgeSpanAt(const TmqTileRenderer& r, const TmqMapWindow& w, ptrdiff_t idx, typename Px::Value fill,
                typename Px::Value border, int x, int y, int coverage, int depth_bias) {
  using S = WalkShape<kWalk>;
  if (w.penBorderWidth <= 0) return;
  const int w_near = S::kBackward ? coverage : 1024 - coverage;
  const int w_far = S::kBackward ? 1024 - coverage : coverage;
  const int16_t z = static_cast<int16_t>(RowDepth(w, y) - depth_bias);
  WalkBorder<kWalk>(w, idx, x, y, [&](int i, ptrdiff_t at, int) {
    int16_t* stored = DepthAt(w, at);
    uint8_t* p = w.pixelBuffer + at * Px::kBytes;
    const typename Px::Value cur = Px::Load(p);
    if (DepthTestFails(w, stored, z) || MarkedOnlyFails(w, cur) || ColourKeyFails(w, cur, fill) ||
        MixedOnceFails(w, stored)) {
      return;
    }
    const bool first = i == 0;
    const bool last = i == w.penBorderWidth - 1;
    typename Px::Value out;
    if (w.blendSource != 1) {
      if (first) {
        out = Px::Coverage(r, w, border, fill, w_near) | 1u;
      } else if (last) {
        out = Px::Coverage(r, w, border, cur, w_far) | 1u;
      } else {
        out = border | 1u;
      }
    } else {
      typename Px::Value c = border;
      if (first) {
        c = Px::Coverage(r, w, border, cur, w_near);
      } else if (last) {
        c = Px::Coverage(r, w, border, cur, w_far);
      }
      out = MixUnderlay<Px>(w, at, c) | 1u;
    }
    Px::Store(p, out);
    StoreBorderDepth(w, stored, z);
  });
}

template <class Px, Walk kWalk>
void EdgeSpan(const TmqTileRenderer& r, const TmqMapWindow& w, uint8_t* pixel, typename Px::Value fill,
              typename Px::Value border, int x, int y, int coverage, int depth_bias) {
  EdgeSpanAt<Px, kWalk>(r, w, (pixel - w.pixelBuffer) / Px::kBytes, fill, border, x, y, coverage, depth_bias);
}

}  // namespace tile_px
