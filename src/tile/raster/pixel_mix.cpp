// Window drawing state and the named blends of each pixel depth.
#include "tile/raster/pixel_mix.h"

#include "tile/raster/pixel.h"

using namespace tile_px;

// Sets the per-window state that the pixel writers test and mix by, and exposes the blend
// templates as plain functions for each pixel depth. The setters store their values in the
// renderer's window entry, which the writers read again for every pixel. The blends keep no state:
// 16 and 32-bit pixels pass by value, 24-bit ones are loaded from and stored to byte pointers.
// window must be a valid index into renderer->windows.
void tmq_tile_SetDepthMode(TmqTileRenderer* renderer, int32_t flags, int32_t func, int window) {
  TmqMapWindow& w = renderer->windows[window];
  // Flags of 0 turn off the depth test, the equal-depth guard and depth writes together. depthOn
  // is read at this call, so switching it on later leaves the flags at 0 until the mode is set
  // again.
  w.depthFlags = w.depthOn == 0 ? 0 : static_cast<uint16_t>(flags);
  // A func of 7 is kept, while 8 and -1 both become 6.
  w.depthFunc = static_cast<int16_t>(func >= 0 && func <= 7 ? func : 6);
}

void tmq_tile_SetBlendSource(TmqTileRenderer* renderer, int32_t source, int32_t factorA, int32_t factorB,
                             int window) {
  TmqMapWindow& w = renderer->windows[window];
  w.blendSource = static_cast<int16_t>(source);
  // Source 0 leaves the earlier factors in place.
  if (w.blendSource != 0) {
    w.blendFactorA = static_cast<int16_t>(factorA >= 0 && factorA <= 3 ? factorA : 2);
    w.blendFactorB = static_cast<int16_t>(factorB >= 0 && factorB <= 3 ? factorB : 2);
  }
}

void tmq_tile_SetTranslucency(TmqTileRenderer* renderer, int32_t on, int window) {
  TmqMapWindow& w = renderer->windows[window];
  w.translucency = static_cast<int16_t>(on);
  // The level is copied, so a later change of translucencyLevel does not reach the window by
  // itself. Any value of on other than 1 keeps the old level.
  if (on == 1) w.blendLevel = renderer->translucencyLevel;
}

uint16_t tmq_tile_BlendLevel16(int level, uint16_t colour, uint16_t underlay) {
  return Level16(level, colour, underlay);
}

void tmq_tile_BlendLevel24(int level, const uint8_t* colour, const uint8_t* underlay, uint8_t* out) {
  // Both pixels are loaded before the store, so out may be the same address as colour or underlay.
  Px24::Store(out, Level24(level, Px24::Load(colour), Px24::Load(underlay)));
}

uint32_t tmq_tile_BlendLevel32(int level, uint32_t colour, uint32_t underlay) {
  return Level32(level, colour, underlay);
}

void tmq_tile_BlendArgbPixel(uint8_t* destination, const uint8_t* source) {
  Px32::Store(destination, CompositeArgb(Px32::Load(destination), Px32::Load(source)));
}

bool tmq_tile_IsTextEmpty(const char16_t* text) { return text == nullptr || text[0] == 0; }

uint16_t tmq_tile_BlendCoverage16(const TmqTileRenderer*, uint16_t colour, uint16_t pixel, int coverage) {
  return Coverage16(colour, pixel, coverage);
}

uint16_t tmq_tile_BlendAlpha16(const TmqTileRenderer*, uint16_t colour, uint16_t pixel, int alpha) {
  return Alpha16(colour, pixel, alpha);
}

void tmq_tile_BlendCoverage24(const TmqTileRenderer* renderer, const uint8_t* colour, const uint8_t* pixel,
                              int coverage, uint8_t* out) {
  Px24::Store(out, Coverage24(*renderer, Px24::Load(colour), Px24::Load(pixel), coverage));
}

void tmq_tile_BlendAlpha24(const TmqTileRenderer* renderer, const uint8_t* colour, const uint8_t* pixel, int alpha,
                           uint8_t* out) {
  Px24::Store(out, Alpha24(*renderer, Px24::Load(colour), Px24::Load(pixel), alpha));
}

uint32_t tmq_tile_BlendCoverage32(const TmqTileRenderer* renderer, uint32_t colour, uint32_t pixel, int coverage,
                                  int window) {
  return Coverage32(*renderer, renderer->windows[window], colour, pixel, coverage);
}

uint32_t tmq_tile_BlendAlpha32(const TmqTileRenderer* renderer, uint32_t colour, uint32_t pixel, int alpha,
                               int window) {
  return Alpha32(*renderer, renderer->windows[window], colour, pixel, alpha);
}
