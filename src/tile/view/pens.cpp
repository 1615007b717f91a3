// Pens, drawing settings, pen tables and angle searches.
#include "tile/view/pens.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tile/style/style_lookup.h"
#include "util/geometry.h"

namespace {

// Exchanges bytes 0 and 2 and keeps bytes 1 and 3: 0x11223344 becomes 0x11443322. Applying it
// twice restores the value.
uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | (c & 0xFF) << 16 | ((c >> 16) & 0xFF); }

bool ColourOrderSwapped(const TmqMapWindow& w) { return ((w.flags >> kWindowSwapShift) & 3u) != 0; }

// The side is always odd, so the mask has a centre cell, and it leaves one spare cell on each side
// for the soft edge: widths 4 and 5 both give 7.
int32_t DiscSide(int32_t w) { return 2 * (w >> 1) + 3; }

// ---- pen tables ------------------------------------------------------------

void BuildRingTable(uint8_t* t) {
  auto cell = [t](int row, int col) -> uint8_t& { return t[row * 128 + col]; };
  memset(t, 0, 128 * 128);
  // The centre gets 1 rather than 0, so it is not taken for a hole by the fill at the end.
  cell(64, 64) = 1;
  auto plot = [&](int x, int y, int r) {
    const int pts[8][2] = {{64 + x, 64 + y}, {64 - x, 64 + y}, {64 + x, 64 - y}, {64 - x, 64 - y},
                           {64 + y, 64 + x}, {64 - y, 64 + x}, {64 + y, 64 - x}, {64 - y, 64 - x}};
    for (const auto& p : pts) {
      uint8_t& c = cell(p[1], p[0]);
      // The first ring to reach a cell keeps it; rings are drawn from small to large, so the
      // smaller radius wins.
      if (c == 0) c = static_cast<uint8_t>(r);
    }
  };
  // Radius 63 is the largest that fits, as 64 + 63 = 127 is the last index. Each ring is a
  // midpoint circle: one octant is stepped, with d choosing whether y drops, and plot mirrors it
  // eight ways.
  for (int r = 1; r <= 63; ++r) {
    int x = 0, y = r, d = 1 - r;
    plot(x, y, r);
    while (x < y) {
      x += 1;
      if (d < 0) {
        d += 2 * x + 1;
      } else {
        y -= 1;
        d += 2 * (x - y) + 1;
      }
      plot(x, y, r);
    }
  }
  // Circles of neighbouring radii leave gaps. A gap takes the value of the cell above it in the
  // upper half and below it in the lower half. The outermost rows and columns are skipped so that
  // this neighbour exists.
  for (int i = 1; i <= 126; ++i)
    for (int j = 1; j <= 126; ++j)
      if (cell(i, j) == 0) cell(i, j) = i < 64 ? cell(i - 1, j) : cell(i + 1, j);
}

// Writes cells of one square mask whose centre is at r_half + 1. In the values, the low bit tells
// cells of the disc body (odd) from the outer fringe (even).
struct DiscBuilder {
  uint8_t* mask;
  int32_t w, r_half, side;

  void EdgeCell(int col, int row, float coverage, bool inner) {
    if (w > kPenMaxWidth) return;
    const int c = r_half + 1;
    // Cells farther than r_half + 1 from the centre would fall outside the side x side mask and
    // hit other memory.
    if (std::abs(col - c) > r_half + 1 || std::abs(row - c) > r_half + 1) return;
    // Coverage is scaled to 0..255 through a 10-bit fixed-point step: 0.5 becomes 512 * 255 >> 10
    // = 127.
    int v = static_cast<uint8_t>((static_cast<int32_t>(coverage * 1024) * 255) >> 10);
    // Without this, a faint outer cell would drop to 0 when its low bit is cleared, and an inner
    // one would look like the 1 that marks the interior.
    if (v == 1) v = 2;
    uint8_t& cell = mask[row * side + col];
    // A cell already marked 1 by Interior stays odd even when reached as fringe, so the interior
    // of a column has to be written before its edges.
    cell = static_cast<uint8_t>((cell == 1 || inner) ? (v | 1) : (v & 0xFE));
  }
  void Interior(int col, int row, uint8_t v) { mask[row * side + col] = v; }
};

// Draws the disc in two passes, by columns and then by rows near the sides, where the column pass
// is too steep to give a soft edge. The width must be at least 2: width 1 has radius 0, by which
// the second pass would divide.
void BuildDiscMask(uint8_t* mask, int32_t w) {
  DiscBuilder b{mask, w, w >> 1, DiscSide(w)};
  const int c = b.r_half + 1;
  const float r = static_cast<float>(w - 1) * 0.5f;
  const int ri = static_cast<int>(r);
  const bool odd = (w & 1) != 0;
  for (int k = -ri; k <= 0; ++k) {
    const float h = static_cast<float>(std::sqrt(static_cast<double>(r * r - static_cast<float>(k * k))));
    const int hi = static_cast<int>(h);
    // The fraction splits the edge between two cells. For width 5 (r = 2) and k = -1, h is 1.732:
    // the cell at offset 1 gets coverage 0.268, stored as 69, and the one at offset 2 gets 0.732,
    // stored as 186.
    float f = h - static_cast<float>(hi);
    if (w == 4 && f < 0.5f) f += 0.2f;
    for (int l = -hi; l <= hi; ++l) {
      // An odd width has a whole radius, so its outermost cells are covered fully and written as
      // 255. For even widths these cells are left to EdgeCell.
      if (l == ri || l == -ri || k == -ri) {
        if (odd) {
          b.Interior(c + k, c + l, 255);
          b.Interior(c - k, c + l, 255);
        }
      } else {
        b.Interior(c + k, c + l, 1);
        b.Interior(c - k, c + l, 1);
      }
    }
    if (odd && (hi == ri || hi == -ri || k == -ri)) continue;
    b.EdgeCell(c + k, c + hi, 1 - f, true);
    b.EdgeCell(c + k, c + hi + 1, f, false);
    b.EdgeCell(c - k, c - hi, 1 - f, true);
    b.EdgeCell(c - k, c - hi - 1, f, false);
    b.EdgeCell(c + k, c - hi, 1 - f, true);
    b.EdgeCell(c + k, c - hi - 1, f, false);
    b.EdgeCell(c - k, c + hi, 1 - f, true);
    b.EdgeCell(c - k, c + hi + 1, f, false);
  }
  const float sqrt2 = static_cast<float>(std::sqrt(static_cast<double>(2 * r * r))) / r;
  // Only rows up to 45 degrees from the horizontal are needed here, hence the start at -r /
  // sqrt(2).
  for (int l = static_cast<int>(-r / sqrt2); l <= 0; ++l) {
    const float h = static_cast<float>(std::sqrt(static_cast<double>(r * r - static_cast<float>(l * l))));
    const int hi = static_cast<int>(h);
    float f = h - static_cast<float>(hi);
    const float fhi = static_cast<float>(hi), fl = static_cast<float>(l);
    if (fhi == r || fhi == -r || fl == -r) continue;
    if (w == 4 && f < 0.5f) f += 0.2f;
    b.EdgeCell(c + hi, c + l, 1 - f, true);
    b.EdgeCell(c + hi + 1, c + l, f, false);
    b.EdgeCell(c - hi, c - l, 1 - f, true);
    b.EdgeCell(c - hi - 1, c - l, f, false);
    b.EdgeCell(c - hi, c + l, 1 - f, true);
    b.EdgeCell(c - hi - 1, c + l, f, false);
    b.EdgeCell(c + hi, c - l, 1 - f, true);
    b.EdgeCell(c + hi + 1, c - l, f, false);
  }
}

// Binary search of the x1024 tangent table for q over angles lo..hi; 90 when none.
int32_t SearchTangent(int64_t q, int lo, int hi) {
  while (lo <= hi) {
    const int mid = (lo + hi) >> 1;
    if (q < tmq_geo_TanDeg(mid)) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
      const int32_t next = tmq_geo_TanDeg(mid + 1);
      // kTmqTan90 is not accepted as an upper bound; the search then goes on upwards and can end
      // in 90.
      if (next != kTmqTan90 && q < next) return mid;
    }
  }
  return 90;
}

}  // namespace

void tmq_tile_SetPen(TmqTileRenderer* renderer, uint32_t borderColour, int32_t width, int32_t outerWidth,
                     int32_t kind, uint32_t fillColour, int window) {
  TmqMapWindow& w = renderer->windows[window];
  w.penKind = static_cast<int16_t>(kind);
  int32_t pen = static_cast<int16_t>(width);
  if (pen <= 0) pen = 1;
  // Half of the difference, rounded up: 12 around 8 gives 2, and 13 around 8 gives 3. It uses the
  // requested width, before the pen is limited.
  int32_t border = static_cast<int16_t>((static_cast<int64_t>(outerWidth) - width + 1) >> 1);
  if (border < 0) border = 0;
  // Style data may ask for any width; the disc masks and offset tables end at 81.
  pen = std::min(pen, kPenMaxWidth);
  // A pen of 79 leaves room for a border of at most 1, and one of 81 for none.
  border = std::min(border, (kPenMaxWidth - pen) / 2);
  w.penWidth = static_cast<int16_t>(pen);
  w.penBorderWidth = static_cast<int16_t>(border);
  // Colours given directly have no table index, so both indices are reset here.
  w.penBorderIndex = -1;
  w.penFillIndex = -1;
  const bool swap = ColourOrderSwapped(w);
  w.penBorderColour = swap ? SwapRedBlue(borderColour) : borderColour;
  w.penFillColour = swap ? SwapRedBlue(fillColour) : fillColour;
}

void tmq_tile_SetPenByIndex(TmqTileRenderer* renderer, int32_t borderIndex, int32_t width, int32_t outerWidth,
                            int32_t kind, int32_t fillIndex, int window) {
  tmq_tile_SetPen(renderer, tmq_tile_GetColour(borderIndex, renderer->style), width, outerWidth, kind,
                  tmq_tile_GetColour(fillIndex, renderer->style), window);
  // The indices have to be stored after tmq_tile_SetPen, which sets them to -1.
  TmqMapWindow& w = renderer->windows[window];
  w.penBorderIndex = static_cast<int16_t>(borderIndex);
  w.penFillIndex = static_cast<int16_t>(fillIndex);
}

void tmq_tile_SetArrowStyle(TmqTileRenderer* renderer, uint32_t outlineColour, int32_t outlineWidth, int32_t,
                            int32_t, uint32_t fillColour, int window) {
  TmqMapWindow& w = renderer->windows[window];
  const bool swap = ColourOrderSwapped(w);
  w.arrowOutlineColour = swap ? SwapRedBlue(outlineColour) : outlineColour;
  w.arrowOutlineWidth = static_cast<int16_t>(outlineWidth);
  w.arrowFillColour = swap ? SwapRedBlue(fillColour) : fillColour;
}

void tmq_tile_SetDrawSize(TmqTileRenderer* renderer, int32_t width, int32_t height, int window) {
  renderer->windows[window].drawWidth = width;
  renderer->windows[window].drawHeight = height;
}

int tmq_tile_SetDrawClip(TmqTileRenderer* renderer, int32_t left, int32_t top, int32_t width, int32_t height,
                         int window) {
  TmqMapWindow& w = renderer->windows[window];
  // 64-bit sums keep left + width and top + height from overflowing.
  const int64_t l = std::max(left, 0), t = std::max(top, 0);
  w.drawClip.left = static_cast<int32_t>(l);
  w.drawClip.top = static_cast<int32_t>(t);
  // The edges are inclusive and limited by the draw size, which must be set first: with a draw
  // width of 800, left 700 and width 200 give right = 799.
  w.drawClip.right = w.drawWidth < l + width ? w.drawWidth - 1 : static_cast<int32_t>(l + width - 1);
  w.drawClip.bottom = w.drawHeight < t + height ? w.drawHeight - 1 : static_cast<int32_t>(t + height - 1);
  return 1;
}

void tmq_tile_BuildCircleTable(TmqPenHexagon* hexagon, int32_t radius) {
  // A hexagon already built for this radius is left as it is; clearing built forces a new
  // calculation.
  if (hexagon->built != 0 && hexagon->radius == radius) return;
  hexagon->radius = static_cast<int16_t>(radius);
  for (int i = 0; i < 6; ++i) {
    const int32_t a = 60 * i;
    hexagon->angles[i] = static_cast<int16_t>(a);
    // Sine and cosine are scaled by 1024, so adding 512 before the shift rounds to the nearest
    // pixel.
    hexagon->offsets[i][0] = (radius * tmq_geo_CosDeg(a) + 512) >> 10;
    hexagon->offsets[i][1] = (radius * tmq_geo_SinDeg(a) + 512) >> 10;
  }
  hexagon->built = 1;
}

int tmq_tile_BuildPenTables(TmqTileRenderer* renderer) {
  TmqPenTables& t = renderer->pens;
  BuildRingTable(t.discRingTable);

  memset(t.cotOffsetTable, 0, sizeof t.cotOffsetTable);
  // k divided by the tangent, so at 45 degrees the offset equals k. Rows 0 and 90 stay zero; angle
  // 0 would divide by a zero tangent.
  for (int a = 1; a <= 89; ++a)
    for (int k = 0; k < 64; ++k) t.cotOffsetTable[a][k] = static_cast<int16_t>((k * 1024) / tmq_geo_TanDeg(a));

  memset(t.discCoverage, 0, sizeof t.discCoverage);
  int32_t offset = 0;
  t.discDirectory[0] = {0, 0};
  for (int w = 1; w <= kPenMaxWidth; ++w) {
    // Masks lie one after another, each starting where the previous one ends. Width 1 gets 9 bytes
    // that stay zero, since masks are drawn from width 2 on.
    t.discDirectory[w] = {static_cast<int16_t>(w), offset};
    offset += DiscSide(w) * DiscSide(w);
  }
  // The total size is checked before any mask is written, so masks that do not fit end in -1 and
  // not in an overrun.
  if (offset > kDiscCoverageBytes) return -1;
  for (int w = 2; w <= kPenMaxWidth; ++w) BuildDiscMask(t.discCoverage + t.discDirectory[w].offset, w);
  t.discMaxWidth = kPenMaxWidth;

  for (int i = 0; i < kPenHexagonCount; ++i) {
    TmqPenHexagon& h = t.penCircleCache[i];
    h = TmqPenHexagon{};
    tmq_tile_BuildCircleTable(&h, 4 * i);
    h.built = 0;  // the cache is filled but marked unbuilt, as the stroker expects
  }
  return 0;
}

const uint8_t* tmq_tile_DiscMask(const TmqTileRenderer* renderer, int32_t width) {
  // The result points into the renderer's own tables and must not be freed. It is meaningful only
  // after tmq_tile_BuildPenTables has filled the directory.
  if (width < 1 || width > kPenMaxWidth) return nullptr;
  return renderer->pens.discCoverage + renderer->pens.discDirectory[width].offset;
}

int32_t tmq_tile_SlopeToAngle(const TmqTileRenderer*, int32_t rise, int32_t run, int32_t* outSin, int32_t* outCos) {
  int32_t a = 90;
  if (run > 0 && rise >= 0) {
    const int64_t q = (static_cast<int64_t>(rise) * 1024) / run;
    // Near-equal sides count as the diagonal: 100 over 101 gives q = 1013, which the search alone
    // would put at 44.
    a = std::abs(static_cast<int64_t>(rise) - run) < 2 ? 45 : SearchTangent(q, 0, 89);
  }
  if (outSin != nullptr) *outSin = tmq_geo_SinDeg(a);
  if (outCos != nullptr) *outCos = tmq_geo_CosDeg(a);
  return a;
}

int32_t tmq_tile_SegmentAngle(const TmqTileRenderer*, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t* outSin,
                              int32_t* outCos) {
  const int64_t dx = std::abs(static_cast<int64_t>(x1) - x0);
  const int64_t dy = std::abs(static_cast<int64_t>(y1) - y0);
  // A vertical segment keeps 90, and so does one of zero length.
  int32_t a = 90;
  if (dx != 0) {
    const int64_t q = (dy * 1024) / dx;
    if (std::abs(dy - dx) < 2) {
      a = 45;
    } else {
      // Comparing the sides first halves the range to search.
      a = dy < dx ? SearchTangent(q, 0, 45) : SearchTangent(q, 45, 89);
    }
  }
  int32_t s = tmq_geo_SinDeg(a), c = tmq_geo_CosDeg(a);
  if (a == 90) {
    s = 1024;
    c = 0;
  }
  // The search worked on absolute lengths, so a lies in the first quadrant; the signs of the
  // differences now move it to the right one. From (0, 0) to (-10, -10), a = 45 becomes 225 and
  // both sine and cosine turn negative.
  int32_t angle = a;
  if (x1 >= x0 && y1 < y0) {
    angle = 360 - a;
    s = -s;
  } else if (x1 < x0 && y1 >= y0) {
    angle = 180 - a;
    c = -c;
  } else if (x1 < x0 && y1 < y0) {
    angle = 180 + a;
    s = -s;
    c = -c;
  }
  if (outSin != nullptr) *outSin = s;
  if (outCos != nullptr) *outCos = c;
  return angle;
}
