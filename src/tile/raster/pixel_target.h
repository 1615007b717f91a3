// Per-pixel tests and write rules shared by the pixel writers: clip, scroll
// strips, depth test, equal-depth guard, marked-only and colour-key tests, the
// mixed-once test of translucent passes, and the underlay mix.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tile/raster/pixel.h"
#include "tile/renderer.h"

namespace tile_px {

// Depth of a screen row; rows outside the table have depth 0.
inline int16_t RowDepth(const TmqMapWindow& w, int y) {
  if (w.rowDepth == nullptr || y < 0 || y >= kRowDepthRows) return 0;
  return w.rowDepth[y];
}

inline bool InRect(const TmqWindowRect& r, int x, int y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// Scroll-strip test: passes when no strips are exposed or (x, y) lies in one.
inline bool InScrollStrips(const TmqMapWindow& w, int x, int y) {
  return w.scrollStrips == 0 || InRect(w.scrollStripA, x, y) || InRect(w.scrollStripB, x, y);
}

// The stored depth of pixel index idx, or null when the window has no depth buffer;
// without a buffer the depth tests pass and nothing is stored.
inline int16_t* DepthAt(const TmqMapWindow& w, ptrdiff_t idx) {
  return w.depthBuffer == nullptr ? nullptr : w.depthBuffer + idx;
}

// Depth test: fails when z + tolerance lies below the stored depth.
inline bool DepthTestFails(const TmqMapWindow& w, const int16_t* stored, int16_t z) {
  return (w.depthFlags & kDepthTest) != 0 && stored != nullptr &&
         static_cast<int32_t>(z) + w.depthTolerance < *stored;
}

// Equal-depth guard: an unmarked pixel at exactly the unbiased depth is not overwritten.
inline bool EqualDepthGuardFails(const TmqMapWindow& w, const int16_t* stored, int16_t unbiased, uint32_t cur) {
  return (w.depthFlags & kDepthEqualGuard) != 0 && stored != nullptr && *stored == unbiased && (cur & 1u) == 0;
}

inline bool MarkedOnlyFails(const TmqMapWindow& w, uint32_t cur) {
  return (w.pixelTestFlags & kTestMarkedOnly) != 0 && (cur & 1u) == 0;
}

inline bool ColourKeyFails(const TmqMapWindow& w, uint32_t cur, uint32_t key) {
  return (w.pixelTestFlags & kTestColourKey) != 0 && cur == key;
}

// Mixed-once test of a translucent pass.
inline bool MixedOnceFails(const TmqMapWindow& w, const int16_t* stored) {
  return w.blendSource == 1 && stored != nullptr && (*stored & 1) != 0;
}

// Underlay mix (write rule W1) while blendSource is 1.
template <class Px>
inline typename Px::Value MixUnderlay(const TmqMapWindow& w, ptrdiff_t idx, typename Px::Value colour) {
  if (w.underlay == nullptr) return colour;
  return Px::Level(w.blendLevel, colour, Px::Load(w.underlay + idx * Px::kBytes));
}

// Depth write rule W3 for a fill pixel: under a translucent pass with the depth
// buffer in use the pixel is marked as mixed instead of taking z.
inline void StoreFillDepth(const TmqMapWindow& w, int16_t* stored, int16_t z) {
  if (stored == nullptr) return;
  if (w.blendSource == 1 && (w.depthFlags & kDepthBufferInUse) != 0) {
    *stored = static_cast<int16_t>(*stored | 1);
  } else if ((w.depthFlags & kDepthWrite) != 0) {
    *stored = z;
  }
}

inline void StoreBorderDepth(const TmqMapWindow& w, int16_t* stored, int16_t z) {
  if (stored != nullptr && (w.depthFlags & kDepthWrite) != 0) *stored = z;
}

// A solid fill pixel (its tests passed): mixed over the underlay with the
// fill depth rule while blendSource is 1, else the plain colour and depth.
template <class Px>
inline void StoreSolidFill(const TmqMapWindow& w, ptrdiff_t idx, uint8_t* p, int16_t* stored, int16_t z,
                           typename Px::Value fill) {
  if (w.blendSource == 1) {
    Px::Store(p, MixUnderlay<Px>(w, idx, fill) & ~1u);
    StoreFillDepth(w, stored, z);
  } else {
    Px::Store(p, fill & ~1u);
    StoreBorderDepth(w, stored, z);
  }
}

// True when a fill pixel's tests pass and nothing but the pixel is written: no
// scroll strips, no depth test or write, no underlay mixing. Fill writers then
// store their colour rule alone.
inline bool PlainWrites(const TmqMapWindow& w) {
  return w.scrollStrips == 0 && w.blendSource == 0 &&
         (w.depthBuffer == nullptr || (w.depthFlags & (kDepthTest | kDepthWrite)) == 0);
}
enum class Walk { kLeft, kRight, kUp, kDown };

}  // namespace tile_px
