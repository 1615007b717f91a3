// Patterned polylines: the pattern state, the walker of one segment and the
// members of the three pixel depths.
#include "tile/raster/pattern.h"

#include <algorithm>
#include <cstdlib>

#include "tile/raster/dots.h"
#include "tile/raster/edge_step.h"
#include "tile/raster/lines.h"
#include "tile/raster/quads.h"
#include "tile/raster/stroke.h"
#include "util/clip.h"
#include "util/geometry.h"

using namespace tile_px;

namespace {

// Chooses between the one-pixel walk and the quad walk. It is asked again at each step, so the
// pen's widths must not change between starting a walk and finishing it.
bool ThickPen(const TmqMapWindow& pen) { return pen.penWidth > 1 || pen.penBorderWidth > 0; }

// These two let the same code walk along x or y: the major axis is the one stepped by whole
// pixels, the minor one follows by slope.
int64_t Major(const TmqQuadCorner& c, bool y) { return y ? c.y : c.x; }
int64_t Minor(const TmqQuadCorner& c, bool y) { return y ? c.x : c.y; }

}  // namespace

// Lengths are in pixels along the line, ten pen widths for a two-colour entry. A pen of 3 gives 30
// and 30, or a dash of 15 and a gap of 10. An unknown kind returns -8 before anything is written
// to the pattern.
int tmq_tile_InitLinePattern(TmqLinePattern* p, int32_t kind, int32_t penWidth) {
  const int32_t v = static_cast<int32_t>(static_cast<int64_t>(penWidth) * 10);
  if (kind == kPatternTwoColour) {
    p->entries[0] = {0, v};
    p->entries[1] = {0, v};
  } else if (kind == kPatternDashed) {
    p->entries[0] = {0, v >> 1};
    p->entries[1] = {1, v / 3};
  } else {
    return -8;
  }
  p->kind = kind;
  p->entryCount = 2;
  p->entryIndex = 0;
  return 0;
}

// Needed once for every segment before lengths are converted. It resets progress but leaves
// entryIndex alone, so the pattern runs on across a vertex.
void tmq_tile_SetPatternDirection(const TmqTileRenderer*, int32_t dx, int32_t dy, TmqLinePattern* p) {
  p->progress = 0;
  int32_t b = tmq_geo_Bearing(dy, dx) % 360;
  // The remainder keeps the sign of its operand, so -90 is brought to 270.
  if (b < 0) b += 360;
  p->bearing = b;
  p->sinB = tmq_geo_SinDeg(b);
  p->cosB = tmq_geo_CosDeg(b);
  // A tie counts as x-major, the same rule as in tmq_tile_StartPatternWalk. The two must agree,
  // since lengths measured here are used as steps there.
  p->majorIsY = std::abs(static_cast<int64_t>(dx)) < std::abs(static_cast<int64_t>(dy)) ? 1 : 0;
}

// Projects a length along the line onto the major axis, with sine and cosine scaled by 1024.
// Adding 512 rounds to nearest: length 30 with a factor of 724 gives 21. A negative factor is
// negated first, so -724 gives 21 as well.
int32_t tmq_tile_PatternMajorLength(const TmqLinePattern* p, int32_t length) {
  const int64_t s = p->majorIsY != 0 ? p->sinB : p->cosB;
  const int64_t v = static_cast<int64_t>(length) * s;
  return static_cast<int32_t>(s >= 0 ? (v + 512) >> 10 : (512 - v) >> 10);
}

// Prepares a walk whose pieces are then cut by tmq_tile_AdvancePatternWalk. The caller must have
// set z0 and z1 in the segment, as they are read here and not filled in. Returns -1 if the thick
// outline cannot be set up.
int tmq_tile_StartPatternWalk(TmqTileRenderer* renderer, const TmqTileView* view, int32_t x0, int32_t y0, int32_t x1,
                              int32_t y1, TmqPatternWalker* k) {
  const TmqMapWindow& pen = renderer->windows[view->windowIndex];
  TmqThickSegment& s = k->segment;
  s.x0 = x0;
  s.y0 = y0;
  s.x1 = x1;
  s.y1 = y1;
  k->started = 0;
  k->reverse = 0;
  const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
  const bool my = std::abs(dx) < std::abs(dy);
  k->majorIsY = my ? 1 : 0;
  // The walk's origin is the end with the smaller major coordinate, so a segment running the other
  // way is flagged and its pieces are cut from the far end downwards.
  k->reverse = (my ? dy : dx) < 0 ? 1 : 0;
  if (!ThickPen(pen)) {
    const int64_t major_d = std::abs(my ? dy : dx), minor_d = my ? dx : dy;
    // Minor pixels per major pixel in 1/1024: 3 across 10 gives 307. The sign is added below, once
    // origin and far end are known.
    k->slope = major_d == 0 ? 0 : static_cast<int32_t>((std::abs(minor_d) * 1024) / major_d);
    const int32_t start[3] = {x0, y0, s.z0}, end[3] = {x1, y1, s.z1};
    const int32_t* origin = k->reverse ? end : start;
    const int32_t* far_end = k->reverse ? start : end;
    if (far_end[my ? 0 : 1] < origin[my ? 0 : 1]) k->slope = -k->slope;
    std::copy(origin, origin + 3, k->origin);
    std::copy(origin, origin + 3, k->pieceStart);
    std::copy(far_end, far_end + 3, k->pieceEnd);
    k->startFraction = k->endFraction = 0;
    return 0;
  }
  if (tmq_tile_SetupThickSegment(renderer, view, &s) != 0) return -1;
  s.generalQuad = 1;
  TmqQuadCorner &a = s.cornerA, &c = s.cornerC, &b = s.cornerB, &d = s.cornerD;
  // The pointers lead into k->segment itself, and the walk moves the corners through them. A
  // walker copied to another place would still point at the old segment.
  auto order = [&](TmqQuadCorner* f1, TmqQuadCorner* s1, TmqQuadCorner* f2, TmqQuadCorner* s2) {
    k->edge1First = f1;
    k->edge1Second = s1;
    k->edge2First = f2;
    k->edge2Second = s2;
  };
  const int64_t ab_y = std::abs(static_cast<int64_t>(a.y) - b.y), cd_y = std::abs(static_cast<int64_t>(c.y) - d.y);
  const int64_t ab_x = std::abs(static_cast<int64_t>(a.x) - b.x), cd_x = std::abs(static_cast<int64_t>(c.x) - d.x);
  // A level segment with parallel edges needs no slope. Edge 1 becomes the upper one, and First is
  // the end with the smaller x, whichever way the segment runs.
  if (y0 == y1 && a.y == c.y && b.y == d.y && ab_y == cd_y) {
    s.edgeSlope1 = s.edgeSlope2 = 0;
    if (x0 <= x1) {
      a.y <= b.y ? order(&a, &c, &b, &d) : order(&b, &d, &a, &c);
    } else {
      a.y <= b.y ? order(&c, &a, &d, &b) : order(&d, &b, &c, &a);
    }
  } else if (x0 == x1 && a.x == c.x && b.x == d.x && ab_x == cd_x) {
    // The same for an upright segment, with edge 1 on the left and First at the smaller y.
    s.edgeSlope1 = s.edgeSlope2 = 0;
    if (y0 <= y1) {
      a.x <= b.x ? order(&a, &c, &b, &d) : order(&b, &d, &a, &c);
    } else {
      a.x <= b.x ? order(&c, &a, &d, &b) : order(&d, &b, &c, &a);
    }
  } else {
    // Either long edge being steeper than 45 degrees is enough to order both by y.
    const bool ymode = std::abs(static_cast<int64_t>(c.x) - a.x) < std::abs(static_cast<int64_t>(c.y) - a.y) ||
                       std::abs(static_cast<int64_t>(d.x) - b.x) < std::abs(static_cast<int64_t>(d.y) - b.y);
    const TmqQuadCorner *f1, *s1, *f2, *s2;
    tmq_tile_OrderQuadEdges(&s, ymode ? 1 : 0, &f1, &s1, &f2, &s2);
    order(const_cast<TmqQuadCorner*>(f1), const_cast<TmqQuadCorner*>(s1), const_cast<TmqQuadCorner*>(f2),
          const_cast<TmqQuadCorner*>(s2));
    // Works on magnitudes and adds the sign last: negative if x and y run in opposite directions,
    // so 20 across and -5 down gives -256. An edge with no major extent gets 0 instead of a
    // division by zero, and the result is capped to fit 32 bits.
    auto slope = [ymode](const TmqQuadCorner& p, const TmqQuadCorner& q) -> int32_t {
      const int64_t ddx = static_cast<int64_t>(q.x) - p.x, ddy = static_cast<int64_t>(q.y) - p.y;
      const int64_t major_d = std::abs(ymode ? ddy : ddx), minor_d = std::abs(ymode ? ddx : ddy);
      if (major_d == 0) return 0;
      const int64_t v = std::min<int64_t>((minor_d * 1024) / major_d, INT32_MAX);
      return static_cast<int32_t>((ddx < 0) != (ddy < 0) && ddx != 0 && ddy != 0 ? -v : v);
    };
    s.edgeSlope1 = slope(*k->edge1First, *k->edge1Second);
    s.edgeSlope2 = slope(*k->edge2First, *k->edge2Second);
  }
  // Copies, because the walk overwrites the First corners. Offsets are always measured from these,
  // so rounding does not build up from piece to piece.
  k->edgeOrigin1 = *k->edge1First;
  k->edgeOrigin2 = *k->edge2First;
  return 0;
}

// Computes the point directly from the origin rather than from the last piece. With slope 307 and
// offset 5 the product is 1535, one whole pixel and a fraction of 511. A nonzero which stores the
// fraction for the piece's start, zero for its end.
void tmq_tile_WalkPointAt(const TmqTileRenderer*, int32_t offset, int32_t which, int32_t* out, TmqPatternWalker* k) {
  const int maj = k->majorIsY != 0 ? 1 : 0, mnr = 1 - maj;
  const int64_t p = static_cast<int64_t>(offset) * k->slope;
  int64_t minor, fraction;
  if (k->slope >= 0) {
    minor = k->origin[mnr] + (p >> 10);
    fraction = p & 0x3FF;
  } else if (p >= 0) {
    minor = k->origin[mnr];
    fraction = p;
  } else {
    // A falling minor coordinate is rounded down so that the fraction stays positive: -1535
    // becomes -2 pixels plus 513. An exact multiple gives fraction 1024, with the minor one pixel
    // lower, which names the same position.
    const int64_t t = -p;
    minor = k->origin[mnr] - (t >> 10) - 1;
    fraction = p + ((t >> 10) + 1) * 1024;
  }
  out[maj] = static_cast<int32_t>(k->origin[maj] + static_cast<int64_t>(offset));
  out[mnr] = static_cast<int32_t>(minor);
  out[2] = k->origin[2];
  (which != 0 ? k->startFraction : k->endFraction) = static_cast<int16_t>(std::min<int64_t>(fraction, 1024));
}

// The quad counterpart of tmq_tile_WalkPointAt. It sets position and coverage only; the depth
// already in out is kept.
void tmq_tile_WalkCornerAt(const TmqTileRenderer*, int32_t offset, int32_t edge, TmqQuadCorner* out,
                           TmqPatternWalker* k) {
  const bool my = k->majorIsY != 0;
  const bool first = edge == 1;
  const TmqQuadCorner& o = first ? k->edgeOrigin1 : k->edgeOrigin2;
  const int64_t s = first ? k->segment.edgeSlope1 : k->segment.edgeSlope2;
  // Without corner coverage the corners sit on whole pixels: the first edge's
  // complement of a zero fraction is 1024.
  int64_t f0 = o.coverage;
  if (k->segment.coverageCorners == 0) f0 = first ? 1024 : 0;
  const int64_t p = static_cast<int64_t>(offset) * s;
  // Adds the origin's own sub-pixel part to the distance walked. Edge 1 stores coverage as the
  // complement of its fraction, edge 2 the fraction itself: from whole pixels, slope 307 and
  // offset 5 give 513 on edge 1 and 511 on edge 2.
  const int64_t g = first ? p - f0 + 1024 : p + f0;
  int64_t minor, coverage;
  if (s >= 0) {
    minor = Minor(o, my) + (g >> 10);
    coverage = first ? 1024 - (g & 0x3FF) : (g & 0x3FF);
  } else if (g >= 0) {
    minor = Minor(o, my);
    coverage = first ? 1024 - g : g;
  } else {
    // Rounds down as for points, which swaps the two forms: for -1535 the minor drops by 2, edge 1
    // gets 511 and edge 2 gets 513.
    const int64_t t = -g;
    minor = Minor(o, my) - (t >> 10) - 1;
    coverage = first ? (t & 0x3FF) : 1024 - (t & 0x3FF);
  }
  const int64_t major = Major(o, my) + offset;
  out->x = static_cast<int32_t>(my ? minor : major);
  out->y = static_cast<int32_t>(my ? major : minor);
  out->coverage = static_cast<int32_t>(std::clamp<int64_t>(coverage, 0, 1024));
}

// Moves the piece on by step major pixels, its near end taking the place of the old far end so
// that pieces join without a gap. The first call after a start has no earlier piece, so it begins
// from an empty one at the walk's starting end.
void tmq_tile_AdvancePatternWalk(const TmqTileRenderer* renderer, int32_t step, TmqPatternWalker* k, int window) {
  const TmqMapWindow& pen = renderer->windows[window];
  const int maj = k->majorIsY != 0 ? 1 : 0;
  const bool my = k->majorIsY != 0;
  if (!ThickPen(pen)) {
    auto offset = [&](const int32_t* pt) { return static_cast<int32_t>(pt[maj] - k->origin[maj]); };
    if (k->reverse == 0) {
      if (k->started != 0) {
        // The start must be taken from the old end before that end moves. Recomputing it instead
        // of copying also sets startFraction.
        tmq_tile_WalkPointAt(renderer, offset(k->pieceEnd), 1, k->pieceStart, k);
      } else {
        std::copy(k->pieceStart, k->pieceStart + 3, k->pieceEnd);
        k->started = 1;
      }
      tmq_tile_WalkPointAt(renderer, offset(k->pieceEnd) + step, 0, k->pieceEnd, k);
    } else {
      // In reverse the piece grows towards the origin. pieceStart thus stays the end with the
      // smaller major coordinate, which is where DrawLine begins and applies startFraction.
      if (k->started != 0) {
        tmq_tile_WalkPointAt(renderer, offset(k->pieceStart), 0, k->pieceEnd, k);
      } else {
        std::copy(k->pieceEnd, k->pieceEnd + 3, k->pieceStart);
        k->started = 1;
      }
      tmq_tile_WalkPointAt(renderer, offset(k->pieceStart) - step, 1, k->pieceStart, k);
    }
    return;
  }
  // Each edge has its own origin, as slanted ends put the two at different major coordinates.
  auto off1 = [&](const TmqQuadCorner& c) { return static_cast<int32_t>(Major(c, my) - Major(k->edgeOrigin1, my)); };
  auto off2 = [&](const TmqQuadCorner& c) { return static_cast<int32_t>(Major(c, my) - Major(k->edgeOrigin2, my)); };
  if (k->reverse == 0) {
    if (k->started != 0) {
      tmq_tile_WalkCornerAt(renderer, off1(*k->edge1Second), 1, k->edge1First, k);
      tmq_tile_WalkCornerAt(renderer, off2(*k->edge2Second), 0, k->edge2First, k);
    } else {
      *k->edge1Second = *k->edge1First;
      *k->edge2Second = *k->edge2First;
      k->started = 1;
    }
    tmq_tile_WalkCornerAt(renderer, off1(*k->edge1Second) + step, 1, k->edge1Second, k);
    tmq_tile_WalkCornerAt(renderer, off2(*k->edge2Second) + step, 0, k->edge2Second, k);
  } else {
    // Mirrors the forward case: the Second corners take over the old First ones, then First moves
    // back by step.
    if (k->started != 0) {
      tmq_tile_WalkCornerAt(renderer, off1(*k->edge1First), 1, k->edge1Second, k);
      tmq_tile_WalkCornerAt(renderer, off2(*k->edge2First), 0, k->edge2Second, k);
    } else {
      *k->edge1First = *k->edge1Second;
      *k->edge2First = *k->edge2Second;
      k->started = 1;
    }
    tmq_tile_WalkCornerAt(renderer, off1(*k->edge1First) - step, 1, k->edge1First, k);
    tmq_tile_WalkCornerAt(renderer, off2(*k->edge2First) - step, 0, k->edge2First, k);
  }
}

namespace {

// Bit 0 is set in every result, the mark of a border pixel. The white test ignores the top byte of
// the colour.
template <class Px>
typename Px::Value PatternBorder(uint32_t c) {
  if ((c & 0xFFFFFFu) == 0xFFFFFFu) {  // white borders are drawn mid-grey
    if constexpr (Px::kType == 2) return 0x8411u;
    if constexpr (Px::kType == 3) return 0x808081u;
    return 0xFF808081u;
  }
  return PackColour<Px>(c) | 1u;
}

// Walks the polyline segment by segment, carrying the unfinished pattern entry over each vertex.
// Drawing state comes from two windows: the view's window supplies the pen, the other receives the
// pixels.
template <class Px>
int DrawPatterned(TmqTileRenderer& r, const TmqTileView& view, int32_t count, const int32_t* points,
                  const TmqLineStyle* style, int window) {
  TmqMapWindow& pen = r.windows[view.windowIndex];
  const TmqMapWindow& target = r.windows[window];
  const int32_t kind = style != nullptr ? style->PatternKind() : 0;
  const int16_t saved_border = pen.penBorderWidth;
  // The two-colour pattern needs a border of at least 2, which also makes its pen thick at any
  // width. Other kinds lose their border, so a dashed pen of width 1 is drawn as a plain line.
  if (kind == kPatternTwoColour) {
    if (pen.penBorderWidth <= 1) pen.penBorderWidth = 2;
  } else {
    pen.penBorderWidth = 0;
  }
  const typename Px::Value border = PatternBorder<Px>(pen.penBorderColour);
  const typename Px::Value plain_border = border & ~1u;
  const typename Px::Value fill = PackColour<Px>(pen.penFillColour) & ~1u;
  const int16_t dot_width = static_cast<int16_t>(pen.penWidth + (pen.penBorderWidth > 0 ? pen.penBorderWidth : 0));
  TmqLinePattern pattern{};
  TmqPatternWalker walker{};
  int result = 0;
  if (tmq_tile_InitLinePattern(&pattern, kind, pen.penWidth) != 0) {
    result = -8;
  } else {
    const TmqWindowRect clip = pen.segmentClipMode == 3 ? r.sharedClipRect : pen.drawClip;
    const bool thick = ThickPen(pen);
    bool restart = true;
    int32_t carry = 0;
    // Odd entries use the border colour with bit 0 cleared, so that they still count as fill
    // pixels.
    auto colour_of = [&](int32_t entry) { return (entry & 1) != 0 ? plain_border : fill; };
    for (int32_t i = 0; i + 1 < count; ++i) {
      int32_t x0 = points[2 * i], y0 = points[2 * i + 1], x1 = points[2 * i + 2], y1 = points[2 * i + 3];
      // Bit 0 of the mode turns clipping on. A segment that misses the rectangle breaks the line,
      // so the pattern starts over at the next visible one.
      if ((pen.segmentClipMode & 1) != 0 &&
          tmq_geo_ClipSegmentToRect(&x0, &y0, &x1, &y1, clip.left, clip.top, clip.right, clip.bottom) == 0) {
        restart = true;
        pattern.entryIndex = 0;
        continue;
      }
      {
        const int64_t ddx = static_cast<int64_t>(x1) - x0, ddy = static_cast<int64_t>(y1) - y0;
        if (ddx == 0 && ddy == 0) continue;
        // Inner segments of at most 2 pixels each way are too short to give a direction worth
        // drawing; the first and last are kept so that the line reaches its ends.
        if (i != 0 && i != count - 2 && std::abs(ddx) <= 2 && std::abs(ddy) <= 2) continue;
      }
      // A segment reaching far beyond the window is first cut to a margin around
      // it, so that the walk never steps through billions of pixels.
      if (!InRasterRange(x0) || !InRasterRange(y0) || !InRasterRange(x1) || !InRasterRange(y1)) {
        const TmqWindowRect& dc = target.drawClip;
        if (tmq_geo_ClipSegmentToRect(&x0, &y0, &x1, &y1, dc.left - 256, dc.top - 256, dc.right + 256,
                                      dc.bottom + 256) == 0) {
          restart = true;
          pattern.entryIndex = 0;
          continue;
        }
      }
      // Measured again because cutting may have moved the ends, or brought them together.
      const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
      if (dx == 0 && dy == 0) continue;
      walker.segment = TmqThickSegment{};
      // Must be set before the walk starts, which copies these depths into its origin.
      walker.segment.z0 = walker.segment.z1 = static_cast<int16_t>(view.cameraDistance);
      if (tmq_tile_StartPatternWalk(&r, &view, x0, y0, x1, y1, &walker) != 0) {
        restart = true;
        pattern.entryIndex = 0;
        continue;
      }
      tmq_tile_SetPatternDirection(&r, static_cast<int32_t>(dx), static_cast<int32_t>(dy), &pattern);
      TmqThickSegment& s = walker.segment;
      const int32_t sx0 = s.x0, sy0 = s.y0, sx1 = s.x1, sy1 = s.y1;
      if (kind == kPatternTwoColour && thick) {
        StampRoundDot<Px>(r, target, s, border, colour_of(pattern.entryIndex), sx0, sy0, dot_width);
      }
      if (restart) {
        restart = false;
        // A fresh line begins in the middle of an entry: an entry of 30 major pixels gives a first
        // piece of 15.
        carry = tmq_tile_PatternMajorLength(&pattern, pattern.entries[pattern.entryIndex].length) >> 1;
      }
      // Measured along the major axis, like progress and carry, so the three can be compared
      // directly.
      const int32_t k_len = static_cast<int32_t>(pattern.majorIsY != 0 ? std::abs(dy) : std::abs(dx));
      do {
        // A piece never shorter than a pixel, so that every walk ends.
        carry = std::max(carry, 1);
        pattern.progress += carry;
        // The last piece is cut at the segment's end. For 50 pixels and pieces of 15, 30 and 30,
        // progress reaches 75 and the last step is 50 - 45 = 5.
        const int32_t step = pattern.progress > k_len ? k_len - (pattern.progress - carry) : carry;
        tmq_tile_AdvancePatternWalk(&r, step, &walker, view.windowIndex);
        const bool gap = pattern.entries[pattern.entryIndex].gap == 1;
        if (thick) {
          if (kind == kPatternTwoColour) {
            // The end dot is drawn before the quad and in the colour of the entry that runs over
            // the vertex, which the next segment then continues.
            if (pattern.progress > k_len) {
              StampRoundDot<Px>(r, target, s, border, colour_of(pattern.entryIndex), sx1, sy1, dot_width);
            }
            FillQuad<Px>(r, target, s, border, colour_of(pattern.entryIndex));
          } else if (!gap) {  // a thick dashed line keeps its gaps too
            FillQuad<Px>(r, target, s, border, fill);
          }
        } else if (!gap) {
          // The walker's fraction is never negative, so DrawLine keeps the given slope.
          // Recomputing it from a short piece's rounded ends would bend the line from piece to
          // piece.
          DrawLine<Px>(r, target, {walker.pieceStart[0], walker.pieceStart[1]},
                       {walker.pieceEnd[0], walker.pieceEnd[1]}, walker.startFraction, walker.slope, fill,
                       target.pixelBuffer);
        }
        // The unused part of the entry goes on in the next segment: progress 75 over 50 leaves 25,
        // with the same entry still current.
        if (pattern.progress > k_len) {
          carry = pattern.progress - k_len;
        } else {
          pattern.entryIndex = (pattern.entryIndex + 1) % pattern.entryCount;
          carry = tmq_tile_PatternMajorLength(&pattern, pattern.entries[pattern.entryIndex].length);
        }
      } while (pattern.progress < k_len);
    }
  }
  // The pen belongs to the renderer and was changed above, so every way out has to pass here; the
  // loop therefore uses continue and does not return.
  pen.penBorderWidth = saved_border;
  return result;
}

}  // namespace

// The three members return -8 for an unknown pattern kind and do no checking of pointers or
// indices, which tmq_tile_DrawPolyline does before it calls them.
int tmq_tile_DrawPolyline16(TmqTileRenderer* renderer, const TmqTileView* view, int32_t count, const int32_t* points,
                            const TmqLineStyle* style, int window) {
  return DrawPatterned<Px16>(*renderer, *view, count, points, style, window);
}
int tmq_tile_DrawPolyline24(TmqTileRenderer* renderer, const TmqTileView* view, int32_t count, const int32_t* points,
                            const TmqLineStyle* style, int window) {
  return DrawPatterned<Px24>(*renderer, *view, count, points, style, window);
}
int tmq_tile_DrawPolyline32(TmqTileRenderer* renderer, const TmqTileView* view, int32_t count, const int32_t* points,
                            const TmqLineStyle* style, int window) {
  return DrawPatterned<Px32>(*renderer, *view, count, points, style, window);
}

// Fewer than two points, or none at all, is no error and returns 0 before the other arguments are
// looked at. A bad view or index gives -8, a window without pixels -10.
int tmq_tile_DrawPolyline(TmqTileRenderer* renderer, const TmqTileView* view, int32_t count, const int32_t* points,
                          const TmqLineStyle* style, int window) {
  if (count <= 1 || points == nullptr) return 0;
  if (window < 0 || window >= kMapWindowCount || view == nullptr || view->windowIndex < 0 ||
      view->windowIndex >= kMapWindowCount) {
    return -8;
  }
  if (renderer->windows[window].pixelBuffer == nullptr) return -10;
  TmqMapWindow& w = renderer->windows[view->windowIndex];
  // Both settings are replaced for this call and put back after the switch, so no return may be
  // added in between.
  const uint8_t saved_tests = w.pixelTestFlags, saved_rows = w.rowWidthsOn;
  w.rowWidthsOn = 0;
  w.pixelTestFlags = kTestMarkedOnly;
  // The depth is that of the window drawn to, not the view's. Other pixel types draw nothing, and
  // the call still returns 0.
  switch (renderer->windows[window].PixelType()) {
    case 2:
      tmq_tile_DrawPolyline16(renderer, view, count, points, style, window);
      break;
    case 3:
      tmq_tile_DrawPolyline24(renderer, view, count, points, style, window);
      break;
    case 4:
      tmq_tile_DrawPolyline32(renderer, view, count, points, style, window);
      break;
    default:
      break;
  }
  w.pixelTestFlags = saved_tests;
  w.rowWidthsOn = saved_rows;
  return 0;
}
