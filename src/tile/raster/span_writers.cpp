// The named members of the span writer families over the pixel-traits templates.
#include "tile/raster/span_writers.h"

#include "tile/raster/spans.h"

using namespace tile_px;

namespace {

// Gives the span writer templates plain function names, one for each combination of direction and
// pixel depth, in a border family and an edge family. A call picks its window by index, turns the
// colours into the pixel type's value and forwards everything to BorderSpan or EdgeSpan, so the
// drawing rules live in those templates and a change there reaches all the members. No state is
// kept here. The renderer pointer is dereferenced and the window index is used as given, so both
// must be valid on entry.
const TmqMapWindow& Win(const TmqTileRenderer* renderer, int window) { return renderer->windows[window]; }

}  // namespace

// One use defines three functions: Left gives tmq_tile_SpanLeft16, tmq_tile_SpanLeft24 and
// tmq_tile_SpanLeft32. Dir is pasted into the Walk enumerator as well as the name, so it must
// match an enumerator without its k; the edge macro takes the enumerator separately because its
// names, such as YA for kLeft, differ. The 24-bit functions take colours as byte pointers and load
// them through Px24::Load, while the others take integers by value. Plain24 reaches the 24-bit
// template only, and the other two depths use that parameter's default. Edge functions take the
// fill colour before the border colour and add a depth bias.
#define DEFINE_BORDER_SPANS(Dir, Plain24)                                                                      \
  void tmq_tile_Span##Dir##16(const TmqTileRenderer* renderer, uint8_t* pixel, uint16_t key, uint16_t colour, \
                              int x, int y, int coverage, int window) {                                       \
    BorderSpan<Px16, Walk::k##Dir>(*renderer, Win(renderer, window), pixel, key, colour, x, y, coverage);     \
  }                                                                                                            \
  void tmq_tile_Span##Dir##24(const TmqTileRenderer* renderer, uint8_t* pixel, const uint8_t* key,            \
                              const uint8_t* colour, int x, int y, int coverage, int window) {                \
    BorderSpan<Px24, Walk::k##Dir, Plain24>(*renderer, Win(renderer, window), pixel, Px24::Load(key),         \
                                            Px24::Load(colour), x, y, coverage);                              \
  }                                                                                                            \
  void tmq_tile_Span##Dir##32(const TmqTileRenderer* renderer, uint8_t* pixel, uint32_t key, uint32_t colour, \
                              int x, int y, int coverage, int window) {                                       \
    BorderSpan<Px32, Walk::k##Dir>(*renderer, Win(renderer, window), pixel, key, colour, x, y, coverage);     \
  }

// The 24-bit left, right and up members write a one-pixel span plainly.
DEFINE_BORDER_SPANS(Left, true)
DEFINE_BORDER_SPANS(Right, true)
DEFINE_BORDER_SPANS(Up, true)
DEFINE_BORDER_SPANS(Down, false)

#define DEFINE_EDGE_SPANS(Dir, WalkDir)                                                                          \
  void tmq_tile_EdgeSpan##Dir##16(const TmqTileRenderer* renderer, uint8_t* pixel, uint16_t fillColour,          \
                                  uint16_t borderColour, int x, int y, int coverage, int depthBias, int window) { \
    EdgeSpan<Px16, Walk::WalkDir>(*renderer, Win(renderer, window), pixel, fillColour, borderColour, x, y,       \
                                  coverage, depthBias);                                                          \
  }                                                                                                              \
  void tmq_tile_EdgeSpan##Dir##24(const TmqTileRenderer* renderer, uint8_t* pixel, const uint8_t* fillColour,    \
                                  const uint8_t* borderColour, int x, int y, int coverage, int depthBias,         \
                                  int window) {                                                                  \
    EdgeSpan<Px24, Walk::WalkDir>(*renderer, Win(renderer, window), pixel, Px24::Load(fillColour),               \
                                  Px24::Load(borderColour), x, y, coverage, depthBias);                          \
  }                                                                                                              \
  void tmq_tile_EdgeSpan##Dir##32(const TmqTileRenderer* renderer, uint8_t* pixel, uint32_t fillColour,          \
                                  uint32_t borderColour, int x, int y, int coverage, int depthBias, int window) { \
    EdgeSpan<Px32, Walk::WalkDir>(*renderer, Win(renderer, window), pixel, fillColour, borderColour, x, y,       \
                                  coverage, depthBias);                                                          \
  }

DEFINE_EDGE_SPANS(YA, kLeft)
DEFINE_EDGE_SPANS(YB, kRight)
DEFINE_EDGE_SPANS(XA, kUp)
DEFINE_EDGE_SPANS(XB, kDown)
