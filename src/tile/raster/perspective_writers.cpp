// The named members of the perspective stroke writers over the pixel-traits templates.
#include "tile/raster/perspective_writers.h"

#include "tile/raster/round_caps.h"
#include "tile/raster/round_stroke.h"
#include "tile/raster/segment_quads.h"
#include "tile/raster/span_table.h"

using namespace tile_px;

namespace {

// Gives the depth-generic stroke, cap, span-table, quadrilateral and triangle templates plain
// global names, one set for each of three pixel depths. Control passes straight through: a named
// function turns a window index into the window itself, pointers into references, integer flags
// into bool and colours into the 32-bit value form, then calls the template for the matching pixel
// traits. No state is kept between calls. The edge, cap-bound and row-fill functions work on a
// span table the caller passes in, while the bordered triangle sets up a table of its own over the
// window's work area, with the helper below.
TmqSpanTable* TableOfView(const TmqTileRenderer* r, const TmqTileView* view, TmqSpanTable* table) {
  // The table is bound to the work area of the view's window, so view->windowIndex must already be
  // a valid index here; it is used without a range test. Result 0 from the set-up hands back the
  // same pointer that came in, so the table lives only as long as the caller's local variable and
  // must not be kept. A non-zero result becomes a null pointer, which does not end the drawing at
  // this point: it travels on as the table argument of FillBorderedTriangle, whose return value is
  // then what the caller sees.
  return tmq_tile_WorkAreaSpanTable(r->windows[view->windowIndex].workArea, table) == 0 ? table : nullptr;
}

}  // namespace

// N is pasted into both the function names and the traits name, so 16 yields tmq_tile_CapSpan16
// over Px16, and Colour selects the ColourArg overload. The unnamed uint8_t* keeps the signature
// equal to the declaration; the templates receive the window instead. ThickSegmentX passes on only
// centreY and ThickSegmentY only centreX. CapBoundX and CapBoundY take no traits, so their three
// versions make the same call. StrokeRound and the triangle get their window from the view, the
// others from the index argument. A // comment inside the body would swallow the lines spliced
// after it.
#define TMQ_TILE_PERSPECTIVE_MEMBERS(N, Colour)                                                                       \
  void tmq_tile_ThickSegmentX##N(const TmqTileRenderer* renderer, const TmqScreenPoint* p0, const TmqScreenPoint* p1, \
                                 uint8_t*, Colour borderColour, Colour fillColour, int32_t, int32_t centreY,          \
                                 int window) {                                                                        \
    ThickEdgeX<Px##N>(*renderer, renderer->windows[window], *p0, *p1, ColourArg(borderColour), ColourArg(fillColour), \
                      centreY);                                                                                       \
  }                                                                                                                   \
  void tmq_tile_ThickSegmentY##N(const TmqTileRenderer* renderer, const TmqScreenPoint* p0, const TmqScreenPoint* p1, \
                                 uint8_t*, Colour borderColour, Colour fillColour, int32_t centreX, int32_t,          \
                                 int window) {                                                                        \
    ThickEdgeY<Px##N>(*renderer, renderer->windows[window], *p0, *p1, ColourArg(borderColour), ColourArg(fillColour), \
                      centreX);                                                                                       \
  }                                                                                                                   \
  int tmq_tile_StrokeRound##N(TmqTileRenderer* renderer, const TmqTileView* view, uint8_t*, Colour borderColour,      \
                              Colour fillColour, int32_t planeX, int32_t planeY, int32_t radius,                      \
                              const TmqThickSegment* segment, int32_t isStart) {                                      \
    return StrokeRound<Px##N>(*renderer, *view, ColourArg(borderColour), ColourArg(fillColour), planeX, planeY,       \
                              radius, *segment, isStart != 0);                                                        \
  }                                                                                                                   \
  void tmq_tile_CapSpan##N(const TmqTileRenderer* renderer, int32_t left, int32_t right, int32_t top, int32_t bottom, \
                           uint8_t*, Colour fillColour, int window) {                                                 \
    CapSpan<Px##N>(renderer->windows[window], left, right, top, bottom, ColourArg(fillColour));                       \
  }                                                                                                                   \
  void tmq_tile_BorderEdgeY##N(const TmqTileRenderer* renderer, TmqSpanTable* table, const TmqScreenPoint* p,         \
                               const TmqScreenPoint* q, uint8_t*, Colour borderColour, Colour fillColour,             \
                               int32_t tableKind, int32_t side, int32_t keep, int32_t writer, int window) {           \
    BorderEdgeY<Px##N>(*renderer, renderer->windows[window], table, *p, *q, ColourArg(borderColour),                  \
                       ColourArg(fillColour), tableKind, side, keep, writer);                                         \
  }                                                                                                                   \
  void tmq_tile_BorderEdgeX##N(const TmqTileRenderer* renderer, TmqSpanTable* table, const TmqScreenPoint* p,         \
                               const TmqScreenPoint* q, uint8_t*, Colour borderColour, Colour fillColour,             \
                               int32_t tableKind, int32_t side, int32_t keep, int32_t writer, int window) {           \
    BorderEdgeX<Px##N>(*renderer, renderer->windows[window], table, *p, *q, ColourArg(borderColour),                  \
                       ColourArg(fillColour), tableKind, side, keep, writer);                                         \
  }                                                                                                                   \
  void tmq_tile_CapBoundX##N(const TmqTileRenderer* renderer, TmqSpanTable* table, const TmqScreenPoint* p,           \
                             const TmqScreenPoint* q, int32_t tableKind, int32_t side, int32_t keep, int window) {    \
    CapBoundX(renderer->windows[window], table, *p, *q, tableKind, side, keep);                                       \
  }                                                                                                                   \
  void tmq_tile_CapBoundY##N(const TmqTileRenderer* renderer, TmqSpanTable* table, const TmqScreenPoint* p,           \
                             const TmqScreenPoint* q, int32_t tableKind, int32_t side, int32_t keep, int window) {    \
    CapBoundY(renderer->windows[window], table, *p, *q, tableKind, side, keep);                                       \
  }                                                                                                                   \
  void tmq_tile_FillRows##N(const TmqTileRenderer* renderer, const TmqSpanTable* table, int32_t byRows,               \
                            Colour fillColour, uint8_t*, int window) {                                                \
    FillRows<Px##N>(renderer->windows[window], *table, byRows != 0, ColourArg(fillColour));                           \
  }                                                                                                                   \
  void tmq_tile_FillSegmentQuad##N(const TmqTileRenderer* renderer, TmqSpanTable* table,                              \
                                   const TmqThickSegment* segment, uint8_t*, Colour borderColour, Colour fillColour,  \
                                   int window) {                                                                      \
    FillSegmentQuad<Px##N>(*renderer, renderer->windows[window], table, *segment, ColourArg(borderColour),            \
                           ColourArg(fillColour));                                                                    \
  }                                                                                                                   \
  int tmq_tile_FillBorderedTriangle##N(const TmqTileRenderer* renderer, const TmqTileView* view,                      \
                                       const int32_t* points, uint8_t*, Colour borderColour, Colour fillColour) {     \
    TmqSpanTable table{};                                                                                             \
    return FillBorderedTriangle<Px##N>(*renderer, renderer->windows[view->windowIndex],                               \
                                       TableOfView(renderer, view, &table), points, ColourArg(borderColour),          \
                                       ColourArg(fillColour));                                                        \
  }                                                                                                                   \
  int tmq_tile_StrokeRoundPolyline##N(TmqTileRenderer* renderer, const TmqTileView* view, const int32_t* points,      \
                                      int32_t count, int32_t defaultHeight, int32_t withHeights, int window) {        \
    return StrokeRoundPolyline<Px##N>(*renderer, *view, points, count, defaultHeight, withHeights, window);           \
  }
// The expansions stand outside the unnamed namespace, which gives the functions external linkage,
// yet they can still use TableOfView because it is in the same translation unit. The colour types
// must equal those used for the declarations. For depth 24, ColourArg reads three bytes before the
// template runs: 0x10, 0x20, 0x30 become 0x302010, so the pointer must not be null and the bytes
// need to last only for the call. Bit 0 passes through unchanged at every depth, so the border
// mark has to be right in the caller's colour already.
TMQ_TILE_PERSPECTIVE_MEMBERS(16, uint16_t)
TMQ_TILE_PERSPECTIVE_MEMBERS(24, const uint8_t*)
TMQ_TILE_PERSPECTIVE_MEMBERS(32, uint32_t)
#undef TMQ_TILE_PERSPECTIVE_MEMBERS
