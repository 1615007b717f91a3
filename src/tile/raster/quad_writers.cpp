// The named members of the quad fill families over the pixel-traits templates.
#include "tile/raster/quad_writers.h"

#include "tile/raster/quads.h"

using namespace tile_px;

// Generates the 16, 24 and 32-bit entry points of each quad fill from one template. Each function
// looks up its window, turns the colours into pixel values and calls the template for its pixel
// type. The unnamed byte pointer is ignored, because the templates write to the window's own
// pixelBuffer.
#define DEFINE_QUAD_FILLS(Name, Call)                                                                              \
  void tmq_tile_##Name##16(const TmqTileRenderer* renderer, const TmqThickSegment* segment, uint8_t*,              \
                           uint16_t borderColour, uint16_t fillColour, int window) {                               \
    Call<Px16>(*renderer, renderer->windows[window], *segment, borderColour, fillColour);                         \
  }                                                                                                                \
  void tmq_tile_##Name##24(const TmqTileRenderer* renderer, const TmqThickSegment* segment, uint8_t*,              \
                           const uint8_t* borderColour, const uint8_t* fillColour, int window) {                   \
    Call<Px24>(*renderer, renderer->windows[window], *segment, Px24::Load(borderColour), Px24::Load(fillColour)); \
  }                                                                                                                \
  void tmq_tile_##Name##32(const TmqTileRenderer* renderer, const TmqThickSegment* segment, uint8_t*,              \
                           uint32_t borderColour, uint32_t fillColour, int window) {                               \
    Call<Px32>(*renderer, renderer->windows[window], *segment, borderColour, fillColour);                         \
  }

namespace {
// The macro supplies just the pixel type, so these wrappers fix the walk direction. This one steps
// through x and takes the sides from the y of cornerA and cornerB, without checking that the
// segment is horizontal. The last column is left out: x0 = 10 and x1 = 14 fill columns 10 to 13.
template <class Px>
void FlatV(const TmqTileRenderer& r, const TmqMapWindow& w, const TmqThickSegment& s, typename Px::Value b,
           typename Px::Value f) {
  FillFlatQuad<Px, false>(r, w, s, b, f);
}
template <class Px>
void FlatH(const TmqTileRenderer& r, const TmqMapWindow& w, const TmqThickSegment& s, typename Px::Value b,
           typename Px::Value f) {
  FillFlatQuad<Px, true>(r, w, s, b, f);
}
template <class Px>
void GeneralV(const TmqTileRenderer& r, const TmqMapWindow& w, const TmqThickSegment& s, typename Px::Value b,
              typename Px::Value f) {
  // Walks both long sides column by column. A side rising 2 pixels over 4 columns has slope (2 <<
  // 10) / 4 = 512, so it moves one pixel every second column.
  FillQuadGeneral<Px, false>(r, w, s, b, f);
}
template <class Px>
void GeneralH(const TmqTileRenderer& r, const TmqMapWindow& w, const TmqThickSegment& s, typename Px::Value b,
              typename Px::Value f) {
  FillQuadGeneral<Px, true>(r, w, s, b, f);
}
}  // namespace

// This one binds the dispatching template directly, which picks a rectangle or general fill from
// the segment's corners. The four below skip that choice, so their caller must pick the fitting
// one.
DEFINE_QUAD_FILLS(FillQuad, FillQuad)
DEFINE_QUAD_FILLS(FillFlatQuadV, FlatV)
DEFINE_QUAD_FILLS(FillFlatQuadH, FlatH)
DEFINE_QUAD_FILLS(FillQuadV, GeneralV)
DEFINE_QUAD_FILLS(FillQuadH, GeneralH)
