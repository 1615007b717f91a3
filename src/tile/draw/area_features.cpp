// Area features: band and box tests of an area record, its outline converted with
// the view (cut at the near edge of a perspective view) and filled with its class
// style, after offering it to the host.
#include <algorithm>

#include "dal/data_path.h"
#include "tile/draw/draw.h"
#include "tile/draw/line_styles.h"
#include "tile/fill/polygon_fill.h"
#include "tile/style/style_lookup.h"

namespace {

// Turns one packed area record into a filled polygon. The drawer reads the count word, rejects the
// record by band and box, decodes its points into out and hands them to the fill step, which
// resolves the colours and lets a host hook take over. A perspective view takes a longer path:
// points go to the view plane, are cut at its near edge into clipOut, and are then projected back
// into out. Both buffers belong to the caller and are overwritten by the next record. The box test
// counts touching edges as overlap.
bool Overlap(const int32_t b[4], const TmqViewMapRect& m) {
  return b[0] <= m.maxX && b[2] >= m.minX && b[1] <= m.maxY && b[3] >= m.minY;
}

}  // namespace

// Keeps the part of the closed polygon in[0..n) with y >= edge (Sutherland-Hodgman);
// the points written to out (at most 2 n).
int32_t tmq_tile_ClipPolygonBelowEdge(const int32_t* in, int32_t n, int32_t edge, int32_t* out) {
  // With edge 10, the square (0,0) (20,0) (20,20) (0,20) becomes (20,10) (20,20) (0,20) (0,10):
  // the two upper corners go and two crossing points take their place.
  int32_t m = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t* a = in + 2 * i;
    // The modulo joins the last point to the first, so the input need not repeat its first point.
    const int32_t* b = in + 2 * ((i + 1) % n);
    const bool ain = a[1] >= edge, bin = b[1] >= edge;
    if (ain) out[2 * m] = a[0], out[2 * m + 1] = a[1], ++m;
    if (ain != bin) {
      // Exactly one end is inside here, so the two y values differ and the divisor is not zero.
      const double t = static_cast<double>(edge - a[1]) / static_cast<double>(b[1] - a[1]);
      out[2 * m] = a[0] + static_cast<int32_t>(t * (b[0] - a[0]));
      out[2 * m + 1] = edge;
      ++m;
    }
  }
  return m;
}

int tmq_tile_FillAreaShape(TmqTileRenderer* r, const int32_t* points, int32_t count, const TmqFillStyle* cs,
                           int32_t classCode, int window) {
  if (cs == nullptr || r == nullptr) return 0;
  const uint32_t fill = tmq_tile_GetColour(cs->colour, r->style);
  const int16_t outlineWidth = tmq_tile_ClassOutlineWidth(cs);
  // Without an outline the fill colour stands in, so the hook and the fill still get a defined
  // outline colour.
  const uint32_t outline = outlineWidth > 0 ? tmq_tile_GetColour(tmq_tile_ClassOutlineIndex(cs), r->style) : fill;
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  // A nonzero answer means the host has dealt with the shape, so the built-in fill is left out;
  // the result is 0 either way.
  if (s.areaFillHook != nullptr &&
      s.areaFillHook(s.host, points, count, outline, fill, outlineWidth, classCode, tmq_tile_ClassFillInfo(cs), window) !=
          0)
    return 0;
  tmq_tile_FillPolygon(r, reinterpret_cast<const TmqMapPoint*>(points), count, std::max<int32_t>(outlineWidth, 0),
                       outline, fill, 0, 0, 4, nullptr, nullptr, window);
  return 0;
}

int tmq_tile_DrawAreaFeature(TmqTileRenderer* r, int window, TmqDalCell* cursor, const TmqTileView* v,
                             const TmqFillStyle* classStyle, int32_t classCode, int32_t* out, int32_t* clipOut) {
  const ByteSpan rec = tmq_tile_CurrentRecord(cursor);
  if (!rec.has(0, 4)) return -1;
  const uint32_t word = rec.u32(shape_record::kCountWord);
  const int32_t count = word & 0xFFFF;
  if (count < 1) return -1;
  if (count > kMaxFeaturePoints) return kDrawTooManyPoints;
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  const bool layer21 = s.areaLayer == 21;
  const int at = layer21 ? shape_record::kPointsLayer21 : shape_record::kPointsLayer0;
  // Each point is two 16-bit values, 4 bytes, and the whole run must lie inside the record before
  // any point is read.
  if (!rec.has(at, int64_t{count} * 4)) return -1;
  if (layer21 && rec.i16(shape_record::kBandSwitch) > 0) {
    if ((s.layerFlags & kLayerNoOverlay30) != 0) return -1;
    if ((s.modeFlags & (1u << 31)) == 0 && (word & (1u << 20)) != 0) return -1;
    // The lower bound is included and the upper one is not: lo 2 and hi 5 let bands 2, 3 and 4
    // through.
    const uint32_t band = (word >> 16) & 0xFu, lo = (s.layerFlags >> 11) & 0xFu, hi = (s.layerFlags >> 15) & 0xFu;
    if (band < lo || band >= hi) return -1;
  }
  // A class 22 record names its own class; the style passed in stays when that class has none.
  if (layer21 && classCode == 22) {
    const TmqFillStyle* own = tmq_tile_FindClassStyle(r->style, static_cast<uint32_t>(rec.i32(shape_record::kClass)));
    if (own != nullptr) classStyle = own;
  }
  int32_t box[4];
  tmq_tile_TransformRect(cursor, rec, shape_record::kBox, box);
  // A box outside the draw rectangle still counts if it touches the strip rectangle of a view that
  // may scroll.
  if (!Overlap(box, v->drawMapRect) && !(Overlap(box, v->stripMapRect) && (v->flags & kViewMayScroll) != 0)) return -1;
  const uint8_t* pts = rec.data + at;
  int32_t m = count;
  if (v->Kind() == kViewKindPerspective) {
    int32_t screen[4];
    tmq_tile_ProjectRectBounds(v, box, 0, 0, screen);
    // Only shapes small in both directions are dropped: 2 by 2 goes, 2 by 40 stays.
    if (screen[3] - screen[1] < 3 && screen[2] - screen[0] < 3) return -1;
    for (int32_t i = 0; i < count; ++i) {
      int32_t x, y;
      tmq_dal_decode_point(cursor, rd_u16(pts + 4 * i), rd_u16(pts + 4 * i + 2), &x, &y);
      tmq_tile_MapToViewPlane(v, x, y, &out[2 * i], &out[2 * i + 1]);
    }
    m = tmq_tile_ClipPolygonBelowEdge(out, count, v->planeBounds.minY, clipOut);
    // Clipping can add points, so m may exceed count and is checked again before the projected
    // points are written back to out.
    if (m < 3 || m > kWorkScreenPoints / 2) return -1;
    for (int32_t i = 0; i < m; ++i) tmq_tile_ProjectPlanePoint(v, clipOut[2 * i], clipOut[2 * i + 1], &out[2 * i], &out[2 * i + 1]);
  } else {
    for (int32_t i = 0; i < count; ++i) {
      int32_t x, y;
      tmq_dal_decode_point(cursor, rd_u16(pts + 4 * i), rd_u16(pts + 4 * i + 2), &x, &y);
      tmq_tile_MapToScreen(v, x, y, &out[2 * i], &out[2 * i + 1]);
    }
  }
  tmq_tile_FillAreaShape(r, out, m, classStyle, classCode, window);
  return 0;
}
