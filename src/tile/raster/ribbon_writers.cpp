// The named members of the ribbon pieces and segment over the pixel-traits templates.
#include "tile/raster/ribbon_writers.h"

#include "tile/raster/ribbon.h"

using namespace tile_px;

// Exposes the pixel-traits ribbon templates as plain functions, one set per pixel depth, plus
// three colour mixes. Each ribbon wrapper finds its window by index and takes the buffer, clip and
// border width from it, so the pixel pointer argument is left unnamed and has no effect. The piece
// wrappers take their colours from the caller, while the segment wrapper packs them from the
// window's pen settings. A segment draws its joints first, then the spans, and marks the joints
// last; a later joint at a marked point is recognised by that pixel and skipped.
#define TMQ_TILE_RIBBON_MEMBERS(N, Colour)                                                                             \
  void tmq_tile_DrawRibbonJoint##N(const TmqTileRenderer* renderer, uint8_t*, int32_t x, int32_t y, int32_t width,     \
                                   int32_t* radiusOut, Colour borderColour, Colour fillColour, int window) {           \
    const int32_t r = RibbonJoint<Px##N>(RibbonTarget(renderer->windows[window]), renderer->pens, x, y, width,         \
                                         ColourArg(borderColour), ColourArg(fillColour));                              \
    if (radiusOut != nullptr) *radiusOut = r;                                                                          \
  }                                                                                                                    \
  void tmq_tile_RibbonSpan##N(const TmqTileRenderer* renderer, uint8_t*, int32_t x, int32_t y, int32_t vertical,       \
                              int32_t width, Colour borderColour, Colour fillColour, int window) {                     \
    RibbonSpan<Px##N>(RibbonTarget(renderer->windows[window]), x, y, vertical != 0, width, ColourArg(borderColour),    \
                      ColourArg(fillColour));                                                                          \
  }                                                                                                                    \
  void tmq_tile_RibbonCutSpan##N(const TmqTileRenderer* renderer, uint8_t*, int32_t x, int32_t y, int32_t vertical,    \
                                 int32_t width, int32_t weight, int32_t cutAtStart, int32_t cut, Colour borderColour,  \
                                 Colour fillColour, int window) {                                                      \
    RibbonCutSpan<Px##N>(RibbonTarget(renderer->windows[window]), x, y, vertical != 0, width,                          \
                         std::clamp(weight, 0, 128), cutAtStart != 0, cut, ColourArg(borderColour),                    \
                         ColourArg(fillColour));                                                                       \
  }                                                                                                                    \
  void tmq_tile_MarkRibbonJoint##N(const TmqTileRenderer* renderer, uint8_t*, int32_t x, int32_t y, Colour fillColour, \
                                   int window) {                                                                       \
    MarkRibbonJoint<Px##N>(RibbonTarget(renderer->windows[window]), x, y, ColourArg(fillColour));                      \
  }                                                                                                                    \
  int tmq_tile_DrawRibbonSegment##N(TmqTileRenderer* renderer, const TmqTileView* view, uint8_t*,                      \
                                    const TmqScreenPoint* p0, const TmqScreenPoint* p1, int32_t notFirst,              \
                                    int32_t direction, int window) {                                                   \
    return DrawRibbonSegment<Px##N>(*renderer, view, *p0, *p1, notFirst, direction, window);                           \
  }
// N picks both the name suffix and the traits class, and Colour is how a caller passes a colour;
// ColourArg turns either form into the pixel value the templates take.
TMQ_TILE_RIBBON_MEMBERS(16, uint16_t)
TMQ_TILE_RIBBON_MEMBERS(24, const uint8_t*)
TMQ_TILE_RIBBON_MEMBERS(32, uint32_t)
#undef TMQ_TILE_RIBBON_MEMBERS

uint16_t tmq_tile_MixColour16(uint16_t a, uint16_t b, int32_t k) {
  // The clamp keeps 128 - k from going negative, which would wrap in the unsigned channel sums.
  // Mixing 0x0000 with 0xFFFF at 64 gives channels 124, 126 and 124, packed as 0x7BEF.
  return static_cast<uint16_t>(RibbonDepth<Px16>::Mix(a, b, std::clamp(k, 0, 128)));
}

void tmq_tile_MixColour24(const uint8_t* a, const uint8_t* b, int32_t k, uint8_t* out) {
  // Both colours are loaded into values before the store, so out may be the same address as a or
  // b.
  Px24::Store(out, RibbonDepth<Px24>::Mix(Px24::Load(a), Px24::Load(b), std::clamp(k, 0, 128)));
}

// Here k is the weight of a: at 32, a counts for a quarter and b for three quarters. Code shared
// between depths must swap the colours or pass 128 - k.
uint32_t tmq_tile_MixColour32(uint32_t a, uint32_t b, int32_t k) {
  // The top byte is forced to 0xFF, so the alpha of a and b is lost.
  return RibbonDepth<Px32>::Mix(a, b, std::clamp(k, 0, 128));
}
