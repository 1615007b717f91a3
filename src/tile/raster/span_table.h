// Span table of a shape being filled: per column (or row) the two bounds of its
// fill. Border edges are walked by a fixed-point DDA that writes the border
// through the edge span writers and records the bound just inside it; cap edges
// are Bresenham walks that only record; the fill writes between the bounds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tile/raster/edge_step.h"
#include "tile/raster/pixel.h"
#include "tile/raster/pixel_target.h"
#include "tile/raster/spans.h"
#include "tile/raster/thick_segment.h"
#include "tile/raster/work_area.h"
#include "tile/renderer.h"

struct TmqSpanEntry {
  uint16_t flags;  // bit 0: bound1 set, bit 1: bound2 set
  int16_t bound1;  // first coordinate of the fill (side 1)
  int16_t bound2;  // last coordinate of the fill (side 2)
};

// Keys first..last (a column x or a row y); at most kSpanTableMaxKeys entries.
struct TmqSpanTable {
  int16_t first;
  int16_t last;
  TmqSpanEntry* entries;
};

inline constexpr int32_t kSpanTableMaxKeys = 2047;
inline constexpr int32_t kSpanTableCapacity = 5551;  // entries the work area has room for

// The span table living in a drawing work area; 0, or -1 when the area holds no block.
int tmq_tile_WorkAreaSpanTable(TmqDrawWorkArea* area, TmqSpanTable* table);
// Keys from the corners A, C, B, D (x, or y when byRows); clears the entries. 0, or
// -1 when the shape spans 2048 keys or more (or lies beyond 16-bit coordinates).
int tmq_tile_InitSpanTable(const TmqThickSegment* segment, int16_t byRows, TmqSpanTable* table);
// Key b and value a when swap, else key a and value b. side 1: bound1, kept at the
// largest value when keep is 1; other sides: bound2 (flag bit = side), kept at the
// smallest with any other keep.
void tmq_tile_RecordSpanBound(int32_t a, int32_t b, int32_t swap, int32_t side, int32_t keep, TmqSpanTable* table);

namespace tile_px {

enum class SpanTableKind { kColumns = 0, kRows = 1 };

// Border edge walked row by row. writer 2: leftwards edge spans, else rightwards.
template <class Px>
void BorderEdgeY(const TmqTileRenderer& r, const TmqMapWindow& w, TmqSpanTable* table, TmqScreenPoint p,
                 TmqScreenPoint q, typename Px::Value border, typename Px::Value fill, int table_kind, int side,
                 int keep, int writer) {
  const int64_t dx = std::abs(static_cast<int64_t>(q.x) - p.x), dy = std::abs(static_cast<int64_t>(q.y) - p.y);
  int64_t s = dy == 0 ? 0 : (dx * 1024) / dy;
  if (p.x < q.x) s = -s;
  TmqScreenPoint start = q;
  int64_t end_row = p.y;
  if (!(q.y < p.y)) {
    start = p;
    end_row = q.y;
    s = -s;
  }
  const TmqWindowRect& c = w.drawClip;
  int64_t x = start.x, frac = 0;
  for (int64_t y = start.y; y <= end_row; ++y) {
    if (table_kind == 1 ? y > c.bottom : ((s > 0 && x > c.right) || (s < 0 && x < c.left))) break;
    if (y >= c.top && y <= c.bottom && x >= c.left && x + 1 <= c.right) {
      const ptrdiff_t idx = static_cast<ptrdiff_t>(y * w.drawWidth + x);
      if (writer == 2) {
        EdgeSpanAt<Px, Walk::kLeft>(r, w, idx, fill, border, static_cast<int>(x), static_cast<int>(y),
                                    static_cast<int>(frac), w.depthBias);
      } else {
        EdgeSpanAt<Px, Walk::kRight>(r, w, idx, fill, border, static_cast<int>(x), static_cast<int>(y),
                                     static_cast<int>(frac), w.depthBias);
      }
    }
    if (table_kind == 1) {
      tmq_tile_RecordSpanBound(static_cast<int32_t>(keep == 1 ? x + 2 : x - 1), static_cast<int32_t>(y), 1, side, keep,
                               table);
    } else {
      const int32_t t = static_cast<int32_t>(keep == 1 ? y + 1 : y - 1);
      tmq_tile_RecordSpanBound(static_cast<int32_t>(x), t, 0, side, keep, table);
      tmq_tile_RecordSpanBound(static_cast<int32_t>(x + 1), t, 0, side, keep, table);
    }
    EdgeStep(s, &frac, &x);
  }
}

// Border edge walked column by column. writer 1: downwards edge spans, else upwards.
template <class Px>
void BorderEdgeX(const TmqTileRenderer& r, const TmqMapWindow& w, TmqSpanTable* table, TmqScreenPoint p,
                 TmqScreenPoint q, typename Px::Value border, typename Px::Value fill, int table_kind, int side,
                 int keep, int writer) {
  const int64_t dx = std::abs(static_cast<int64_t>(q.x) - p.x), dy = std::abs(static_cast<int64_t>(q.y) - p.y);
  int64_t s = dx == 0 ? 0 : (dy * 1024) / dx;
  if (q.y > p.y) s = -s;
  TmqScreenPoint start = q;
  int64_t end_col = p.x;
  if (!(q.x < p.x)) {
    start = p;
    end_col = q.x;
    s = -s;
  }
  const TmqWindowRect& c = w.drawClip;
  int64_t y = start.y, frac = 0;
  for (int64_t x = start.x; x <= end_col; ++x) {
    if (table_kind == 0 ? x > c.right : ((s > 0 && y > c.bottom) || (s < 0 && y < c.top))) break;
    if (x >= c.left && x <= c.right) {
      const ptrdiff_t idx = static_cast<ptrdiff_t>(y * w.drawWidth + x);
      if (writer == 1) {
        EdgeSpanAt<Px, Walk::kDown>(r, w, idx, fill, border, static_cast<int>(x), static_cast<int>(y),
                                    static_cast<int>(frac), w.depthBias);
      } else {
        EdgeSpanAt<Px, Walk::kUp>(r, w, idx, fill, border, static_cast<int>(x), static_cast<int>(y),
                                  static_cast<int>(frac), w.depthBias);
      }
    }
    if (table_kind == 0) {
      tmq_tile_RecordSpanBound(static_cast<int32_t>(x), static_cast<int32_t>(keep == 1 ? y + 2 : y - 1), 0, side, keep,
                               table);
    } else {
      const int32_t t = static_cast<int32_t>(keep == 1 ? x + 1 : x - 1);
      tmq_tile_RecordSpanBound(t, static_cast<int32_t>(y), 1, side, keep, table);
      tmq_tile_RecordSpanBound(t, static_cast<int32_t>(y + 1), 1, side, keep, table);
    }
    EdgeStep(s, &frac, &y);
  }
}

// Cap edge, x-major Bresenham walk that only records (the last column is not visited).
inline void CapBoundX(const TmqMapWindow& w, TmqSpanTable* table, TmqScreenPoint p, TmqScreenPoint q, int table_kind,
                      int side, int keep) {
  const TmqScreenPoint& a = p.x <= q.x ? p : q;
  const TmqScreenPoint& b = p.x <= q.x ? q : p;
  const int64_t dx = std::abs(static_cast<int64_t>(q.x) - p.x), dy = std::abs(static_cast<int64_t>(q.y) - p.y);
  const int64_t step = b.y < a.y ? -1 : 1;
  int64_t err = 2 * dy - dx, y = a.y;
  const TmqWindowRect& c = w.drawClip;
  for (int64_t x = a.x; x < b.x; ++x) {
    if (table_kind == 0 ? x > c.right : ((step > 0 && y > c.bottom) || (step < 0 && y < c.top))) break;
    tmq_tile_RecordSpanBound(static_cast<int32_t>(x), static_cast<int32_t>(side == 1 ? y + 1 : y - 1), table_kind, side,
                             keep, table);
    if (err < 0) {
      err += 2 * dy;
    } else {
      err += 2 * (dy - dx);
      y += step;
    }
  }
}

// Cap edge, y-major Bresenham walk that only records (the last row is not visited).
inline void CapBoundY(const TmqMapWindow& w, TmqSpanTable* table, TmqScreenPoint p, TmqScreenPoint q, int table_kind,
                      int side, int keep) {
  const TmqScreenPoint& a = p.y <= q.y ? p : q;
  const TmqScreenPoint& b = p.y <= q.y ? q : p;
  const int64_t dx = std::abs(static_cast<int64_t>(q.x) - p.x), dy = std::abs(static_cast<int64_t>(q.y) - p.y);
  const int64_t step = b.x < a.x ? -1 : 1;
  int64_t err = 2 * dx - dy, x = a.x;
  const TmqWindowRect& c = w.drawClip;
  for (int64_t y = a.y; y < b.y; ++y) {
    if (table_kind == 1 ? y > c.bottom : ((step > 0 && x > c.right) || (step < 0 && x < c.left))) break;
    tmq_tile_RecordSpanBound(static_cast<int32_t>(side == 1 ? x + 1 : x - 1), static_cast<int32_t>(y), table_kind, side,
                             keep, table);
    if (err < 0) {
      err += 2 * dx;
    } else {
      err += 2 * (dx - dy);
      x += step;
    }
  }
}

template <class Px>
inline void SpanFillPixel(const TmqMapWindow& w, int64_t x, int64_t y, int16_t z, typename Px::Value fill) {
  const ptrdiff_t idx = static_cast<ptrdiff_t>(y * w.drawWidth + x);
  int16_t* stored = DepthAt(w, idx);
  if (DepthTestFails(w, stored, z) || MixedOnceFails(w, stored)) return;
  uint8_t* p = w.pixelBuffer + idx * Px::kBytes;
  StoreSolidFill<Px>(w, idx, p, stored, z, fill);
}

// Fills between the bounds of every entry that holds both: by columns (a column
// table) or by rows.
template <class Px>
void FillRows(const TmqMapWindow& w, const TmqSpanTable& table, bool by_rows, typename Px::Value fill) {
  if (table.last < table.first) return;
  const TmqWindowRect& c = w.drawClip;
  const int64_t key_lo = by_rows ? c.top : c.left, key_hi = by_rows ? c.bottom : c.right;
  const int64_t val_lo = by_rows ? c.left : c.top, val_hi = by_rows ? c.right : c.bottom;
  for (int64_t k = table.first; k <= table.last && k <= key_hi; ++k) {
    if (k < key_lo) continue;
    const TmqSpanEntry& e = table.entries[k - table.first];
    if ((e.flags & 3u) != 3u) continue;
    for (int64_t v = std::max<int64_t>(e.bound1, val_lo); v <= e.bound2 && v <= val_hi; ++v) {
      if (by_rows) {
        SpanFillPixel<Px>(w, v, k, RowDepth(w, static_cast<int>(k)), fill);
      } else {
        SpanFillPixel<Px>(w, k, v, RowDepth(w, static_cast<int>(v)), fill);
      }
    }
  }
}

}  // namespace tile_px
