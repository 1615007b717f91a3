// Point symbols: the visibility test and projection of a map point, point features
// offered to the host's symbol drawing, and POIs drawn as the symbol of their class.
#include <algorithm>
#include <array>
#include <cmath>

#include "dal/data_path.h"
#include "tile/draw/draw.h"
#include "tile/draw/line_styles.h"
#include "tile/fill/polygon_fill.h"
#include "tile/style/style_lookup.h"

namespace {

constexpr uint32_t kPointNameColour = 0x7D7D7D;
constexpr int kSymbolShapeSquare = 1;
constexpr int kSymbolShapeDiamond = 2;
constexpr int kDiscSides = 16;

bool InRect(const int32_t p[2], const TmqViewMapRect& m) {
  return p[0] >= m.minX && p[0] <= m.maxX && p[1] >= m.minY && p[1] <= m.maxY;
}

// The corners of a disc of diameter d around the origin, the last few diameters
// kept: every POI of a class has the same disc, so its trigonometry is done once.
struct DiscCorners {
  int32_t d = 0;
  TmqMapPoint offset[kDiscSides];
};

const DiscCorners& DiscOfDiameter(int32_t d) {
  constexpr int kKept = 8;
  thread_local DiscCorners kept[kKept];
  thread_local int next = 0;
  for (const DiscCorners& c : kept)
    if (c.d == d) return c;
  DiscCorners& c = kept[next];
  next = (next + 1) % kKept;
  const double half = d / 2.0;
  for (int i = 0; i < kDiscSides; ++i) {
    const double a = 2 * M_PI * (i + 0.5) / kDiscSides;
    c.offset[i] = {static_cast<int32_t>(std::lround(half * std::cos(a))),
                   static_cast<int32_t>(std::lround(half * std::sin(a)))};
  }
  c.d = d;
  return c;
}

// Half the width of the symbol shape of diameter d (its box's reach from the centre).
int32_t ShapeReach(int32_t d, int shape) {
  const double half = d / 2.0;
  if (shape == kSymbolShapeSquare) return static_cast<int32_t>(std::lround(half * 0.8862));
  if (shape == kSymbolShapeDiamond) return static_cast<int32_t>(std::lround(half * 1.2533));
  return static_cast<int32_t>(std::ceil(half));
}

// Fills the symbol shape of diameter d centred on (x, y).
void FillShape(TmqTileRenderer* r, int window, int32_t x, int32_t y, int32_t d, int shape, uint32_t colour) {
  if (d <= 0 || (colour >> 24) == 0) return;
  TmqMapPoint pts[kDiscSides + 1];
  int n = 0;
  if (shape == kSymbolShapeSquare) {
    const int32_t h = ShapeReach(d, shape);  // the disc's area
    pts[n++] = {x - h, y - h}, pts[n++] = {x + h, y - h}, pts[n++] = {x + h, y + h}, pts[n++] = {x - h, y + h};
  } else if (shape == kSymbolShapeDiamond) {
    const int32_t h = ShapeReach(d, shape);
    pts[n++] = {x, y - h}, pts[n++] = {x + h, y}, pts[n++] = {x, y + h}, pts[n++] = {x - h, y};
  } else {
    const DiscCorners& disc = DiscOfDiameter(d);
    for (int i = 0; i < kDiscSides; ++i) pts[n++] = {x + disc.offset[i].x, y + disc.offset[i].y};
  }
  pts[n] = pts[0];
  tmq_tile_FillPolygon(r, pts, n + 1, 0, colour, colour, 0, 0, 4, nullptr, nullptr, window);
}

// Over a read-back GL picture a symbol that would cover a name the GL labels
// drew is left out: in the software frame the labels come after the symbols,
// so where the two meet the name is shown.
bool KeepsOffNames(TmqTileRenderer* r, int32_t x, int32_t y, int32_t reach) {
  TmqGlSceneSettings::SymbolsOverPicture& pass = r->glScene.symbolsOverPicture;
  if (!pass.running) return true;
  const std::array<int32_t, 4> box{x - reach, y - reach, x + reach, y + reach};
  for (const std::array<int32_t, 4>& n : r->glScene.nameBoxes)
    if (box[0] <= n[2] && n[0] <= box[2] && box[1] <= n[3] && n[1] <= box[3]) {
      ++pass.keptOff;
      return false;
    }
  pass.drawn.push_back(box);
  return true;
}

}  // namespace

int tmq_tile_ProjectIfVisible(const TmqTileView* v, const int32_t mapPoint[2], int32_t screenPoint[2]) {
  if (!InRect(mapPoint, v->drawMapRect)) return 0;
  if (v->Kind() != kViewKindPerspective) {
    tmq_tile_MapToScreen(v, mapPoint[0], mapPoint[1], &screenPoint[0], &screenPoint[1]);
    return 1;
  }
  int32_t px = 0, py = 0;
  tmq_tile_MapToViewPlane(v, mapPoint[0], mapPoint[1], &px, &py);
  const TmqViewMapRect& b = v->planeBounds;  // left, bottom, right, top
  if (px < b.minX || px > b.maxX || py < b.minY || py > b.maxY) return 0;
  tmq_tile_ProjectPlanePoint(v, px, py, &screenPoint[0], &screenPoint[1]);
  return 1;
}

int tmq_tile_DrawPoiSymbol(TmqTileRenderer* r, int window, int32_t x, int32_t y, int32_t classCode) {
  if (r == nullptr || r->style == nullptr) return -1;
  const TmqSymbolRecord* symbol = tmq_tile_FindSymbolById(r->style, static_cast<uint32_t>(classCode));
  if (symbol == nullptr || symbol->id != static_cast<uint32_t>(classCode)) return -1;
  const TmqLineStyle* body = symbol->lineStyle >= 0 ? tmq_tile_GetLineStyle(r->style, kStyleKindLine, symbol->lineStyle)
                                                    : nullptr;
  if (!tmq_tile_LineDraws(body)) return -1;
  const TmqLineStyle* ring =
      symbol->outlineStyle >= 0 ? tmq_tile_GetLineStyle(r->style, kStyleKindLine, symbol->outlineStyle) : nullptr;
  const int32_t outer = tmq_tile_LineDraws(ring) ? std::max(ring->width, body->width) : body->width;
  if (!KeepsOffNames(r, x, y, ShapeReach(outer, symbol->value))) return 0;
  if (tmq_tile_LineDraws(ring))
    FillShape(r, window, x, y, ring->width, symbol->value, tmq_tile_GetColour(ring->colour, r->style));
  FillShape(r, window, x, y, body->width, symbol->value, tmq_tile_GetColour(body->colour, r->style));
  return 0;
}

int tmq_tile_DrawPointSymbol(TmqTileRenderer* r, int window, TmqDalCell* cursor, const TmqTileView* v,
                             int32_t checkIconSpace, int32_t drawOwnName) {
  (void)checkIconSpace;
  (void)drawOwnName;
  const ByteSpan rec = tmq_tile_CurrentRecord(cursor);
  if (!rec.has(0, point_record::kSize)) return -1;
  const int32_t map[2] = {rec.i32(point_record::kX), rec.i32(point_record::kY)};
  int32_t screen[2];
  if (!InRect(map, v->drawMapRect) || tmq_tile_ProjectIfVisible(v, map, screen) == 0) return 0;
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  int32_t cls = rec.i32(point_record::kClass);
  if (s.classMapHook != nullptr) cls = s.classMapHook(s.host, cls);
  if (tmq_tile_DrawPoiSymbol(r, window, screen[0], screen[1], cls) == 0) return 0;
  if (r->hooks.drawMapSymbol != nullptr) {
    TmqMapSymbolRequest request{};
    request.flags = 1u | 19u << 6;
    request.window = window;
    request.x = screen[0];
    request.y = screen[1];
    request.symbolId = cls;
    request.colour = kPointNameColour;
    r->hooks.drawMapSymbol(r->hooks.host, &request);
  }
  return 0;
}

int tmq_tile_DrawPoiName(TmqTileRenderer* r, int window, TmqDalCell* cursor, const TmqTileView* v) {
  const ByteSpan rec = tmq_tile_CurrentRecord(cursor);
  if (!rec.has(0, poi_record::kName)) return -2;
  const int32_t cls = rec.i32(poi_record::kClass);
  if (tmq_tile_IsPointClassShown(r, cls) == 0) return 0;  // a class the driver hid
  int32_t map[2];
  tmq_dal_decode_point(cursor, rec.u16(poi_record::kU), rec.u16(poi_record::kV), &map[0], &map[1]);
  if (!InRect(map, v->marginMapRect)) return 0;
  int32_t x = 0, y = 0;
  tmq_tile_MapToScreen(v, map[0], map[1], &x, &y);
  if (v->Kind() == kViewKindPerspective && y < v->screenRect.top) return 0;
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  if (s.poiLabelHook != nullptr) {
    // The name stored in the record (byte 10 zero), bounded by its byte count.
    char16_t name[64] = {};
    const int32_t bytes = rec.i16(poi_record::kNameBytes);
    if (rec.u8(poi_record::kNameElsewhere) == 0 && bytes > 0 && rec.has(poi_record::kName, bytes)) {
      const int32_t n = std::min<int32_t>(bytes / 2, 63);
      for (int32_t i = 0; i < n; ++i) name[i] = static_cast<char16_t>(rec.u16(poi_record::kName + 2 * i));
    }
    if (s.poiLabelHook(s.host, name, cls, x, y) != 0) return 0;
  }
  // Icon and name are drawn while the class's label rule holds at the view's step.
  const TmqLabelRule* rule = tmq_tile_FindLabelRule(r->style, v->ruleRow12, static_cast<uint32_t>(cls), v->scaleStep, 0);
  if (rule == nullptr || rule->classValue != static_cast<uint32_t>(cls)) return -1;
  int32_t iconClass = cls;
  if (s.classMapHook != nullptr) iconClass = s.classMapHook(s.host, iconClass);
  if (tmq_tile_IsPlainLabelClass(static_cast<uint32_t>(iconClass)) != 0)
    tmq_tile_DrawPoiSymbol(r, window, x, y, iconClass);
  return 0;
}
