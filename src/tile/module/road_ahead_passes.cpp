// The road-ahead view's drawing passes over the render file's drawing classes:
// the background, the route line of the road ahead in window points with its
// arrow section, the side roads that join the route (casing, unnamed fill, named
// fill and the third pass), the route ahead, the part already driven and the turn
// arrow with its head. The view is drawn flat into a software window.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "dal/road_network.h"
#include "tile/draw/draw.h"
#include "tile/fill/polygon_fill.h"
#include "tile/module/overlay_lines.h"
#include "tile/module/road_ahead.h"
#include "tile/render/render.h"
#include "tile/render/window_view.h"
#include "tile/style/style.h"

namespace {

constexpr int32_t kBadArgument = -2;
constexpr int32_t kBadWindow = -8;

constexpr int32_t kClassBackground = 20002;
constexpr int32_t kClassSideRoads = 10017;
constexpr int32_t kClassSideCasing = 10030;  // + 2k: casing of road class k; itself the named roads' casing colours
constexpr int32_t kClassSideFill = 10031;    // + 2k: fill of road class k; itself the named roads' fill colours
constexpr int32_t kClassOtherCasing = 10044;
constexpr int32_t kClassOtherFill = 10045;
constexpr int32_t kClassThirdPass = 6;
constexpr int32_t kClassRoute = 10008;
constexpr int32_t kClassDriven = 10009;
constexpr int32_t kClassArrow = 20006;
constexpr int kRoadClasses = 8;
constexpr int32_t kViewMargin = 16;  // pixels the view is widened by for visibility

constexpr int kRoadClassShift = 8;     // entry bits 8-10
constexpr int kRoadKindShift = 14;     // entry bits 14-17
constexpr int kArrowLengthShift = 19;  // display word 4, bits 19-26

constexpr int kNameChars = 20;
constexpr int kMaxNames = 16;

struct Pen {
  bool ok = false;
  int32_t width = 0, outlineWidth = 0;
  uint32_t colour = 0, outlineColour = 0;
};

// The pen of a drawing class: the class's line rule in the default group gives
// line style A, the outline style B and a width value v.
Pen ClassPen(const TmqStyleTables* t, int32_t cls) {
  Pen p;
  const TmqDrawRule* rule = t ? tmq_tile_FindFeatureRule(t, 0, static_cast<uint32_t>(cls), 0, kStyleKindLine) : nullptr;
  // The lookup answers the group's first rule for a class it lacks: that is no rule.
  if (!rule || rule->classValue != static_cast<uint32_t>(cls)) return p;
  const TmqLineStyle* a = tmq_tile_GetLineStyle(t, kStyleKindLine, rule->lineStyle);
  if (!a) return p;
  const TmqLineStyle* b =
      rule->outlineStyle >= 0 ? tmq_tile_GetLineStyle(t, kStyleKindLine, rule->outlineStyle) : nullptr;
  p.ok = true;
  if (cls == kClassThirdPass || rule->width <= 0) {
    p.width = a->width;
    p.outlineWidth = b ? std::max(0, (b->width - a->width + 1) >> 1) : 0;
    const int inner = cls == kClassThirdPass && b ? a->secondColour : a->colour;
    p.colour = tmq_tile_GetColour(inner, t);
  } else {
    p.width = rule->width;
    p.outlineWidth = b ? 2 : 0;
    p.colour = tmq_tile_GetColour(a->colour, t);
  }
  p.outlineColour = b ? tmq_tile_GetColour(b->colour, t) : 0;
  return p;
}

// Clears the window with the background class's fill (white without it), opaque,
// with every pixel's lowest bit set: the bits of red and blue, and in a 16-bit
// window the one of blue (or red, with the colours swapped) that becomes bit 0.
int ClearBackground(TmqTileRenderer* r, int window) {
  const TmqStyleTables* t = r->style;
  const TmqFillStyle* fill = t ? tmq_tile_FindClassStyle(t, kClassBackground) : nullptr;
  uint32_t colour = fill ? tmq_tile_GetColour(fill->colour, t) : 0xFFFFFFFFu;
  colour |= 0xFF000000u | 0x00010001u;
  const TmqMapWindow& w = r->windows[window];
  if (tmq_tile_BytesPerPixel(w.PixelType()) == 2) {
    const bool swap = ((w.flags >> kWindowSwapShift) & 3u) != 0;
    colour |= swap ? 0x00000008u : 0x00080000u;
  }
  return tmq_tile_ClearWindow(r, colour, window);
}

bool Inside(const int32_t rect[4], int32_t x, int32_t y) {
  return x >= rect[0] && x <= rect[2] && y >= rect[1] && y <= rect[3];
}

// Moves `from` along the segment to `to` onto the rectangle's edge (the segment
// crosses it): Liang-Barsky on the first crossing from `from`.
void MoveOntoEdge(const int32_t rect[4], int32_t* from, const int32_t* to) {
  const double x0 = from[0], y0 = from[1], dx = to[0] - x0, dy = to[1] - y0;
  double t0 = 0.0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - rect[0], rect[2] - x0, y0 - rect[1], rect[3] - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) continue;
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
  }
  t0 = std::clamp(t0, 0.0, 1.0);
  from[0] = static_cast<int32_t>(std::lround(x0 + t0 * dx));
  from[1] = static_cast<int32_t>(std::lround(y0 + t0 * dy));
}

// The route line cut to the widened view: nothing when no point lies inside;
// the points before the first inside one are dropped but the one just before it,
// moved onto the edge, and the point after the last inside one is moved onto it.
void ClipLine(TmqRoadAheadOverlay* o, const int32_t rect[4]) {
  int32_t first = -1, last = -1;
  for (int32_t i = 0; i < o->count; ++i)
    if (Inside(rect, o->points[i][0], o->points[i][1])) {
      if (first < 0) first = i;
      last = i;
    }
  if (first < 0) {
    o->count = 0;
    return;
  }
  if (last + 1 < o->count) {
    MoveOntoEdge(rect, o->points[last + 1], o->points[last]);
    o->count = last + 2;
  }
  const int32_t drop = std::max(0, first - 1);
  if (first > 0) MoveOntoEdge(rect, o->points[first - 1], o->points[first]);
  if (drop > 0) {
    std::memmove(o->points, o->points + drop, sizeof(o->points[0]) * static_cast<size_t>(o->count - drop));
    o->count -= drop;
  }
  o->firstOutside = std::max(0, o->firstOutside - drop);
  o->guidance = std::clamp(o->guidance - drop, 0, std::max(0, o->count - 1));
}

struct Names {
  char16_t text[kMaxNames][kNameChars] = {};
  int count = 0;
  bool Has(const char16_t* name) const {
    for (int i = 0; i < count; ++i)
      if (std::char_traits<char16_t>::compare(text[i], name, kNameChars) == 0) return true;
    return false;
  }
};

bool RoadName(const TmqLinkAhead& l, char16_t* out) {
  std::memset(out, 0, sizeof(char16_t) * kNameChars);
  if (tmq_dal_get_road_name(l.cell_id, l.link, out, kNameChars) != 0) return false;
  out[kNameChars - 1] = 0;
  return out[0] != 0;
}

// Window points of a link's shape in the direction of travel; their count.
int ProjectLink(TmqTileRenderer* r, int window, const TmqLinkAhead& l, TmqShapeReader reader, void* host,
                std::vector<int32_t>& shape, std::vector<int32_t>& out) {
  const int n = reader(host, &l, shape.data(), kRoadAheadShapeCapacity);
  out.clear();
  const bool against = (l.flags & kTmqAheadAgainst) != 0;
  for (int k = 0; k < n; ++k) {
    const int at = against ? n - 1 - k : k;
    int32_t x = 0, y = 0;
    if (tmq_tile_MapToScreenSimple(r, shape[2 * at], shape[2 * at + 1], &x, &y, window) != 0) continue;
    out.push_back(x);
    out.push_back(y);
  }
  return static_cast<int>(out.size() / 2);
}

// The route line: the links ahead appended in their direction of travel, a point
// equal to the one before dropped, at most 512 points. The guidance index is the
// last point of the guidance point's link; the first point after that link that
// lies outside the view is the first outside point. The links' road names are kept.
void BuildLine(TmqTileRenderer* r, int window, const TmqRoadAheadState& s, TmqShapeReader reader, void* host,
               const int32_t view[4], std::vector<int32_t>& shape, TmqRoadAheadOverlay* o, Names* names) {
  o->count = 0;
  o->guidance = -1;
  o->firstOutside = 0;
  o->outsideFound = false;
  std::vector<int32_t> pts;
  bool guidanceMet = false;
  for (int32_t i = 0; i < s.linksAheadCount && o->count < kMaxRoadAheadPoints; ++i) {
    const TmqLinkAhead& l = s.linksAhead[i];
    const int n = ProjectLink(r, window, l, reader, host, shape, pts);
    for (int k = 0; k < n && o->count < kMaxRoadAheadPoints; ++k) {
      const int32_t x = pts[2 * k], y = pts[2 * k + 1];
      if (o->count > 0 && o->points[o->count - 1][0] == x && o->points[o->count - 1][1] == y) continue;
      o->points[o->count][0] = x;
      o->points[o->count][1] = y;
      if (guidanceMet && !o->outsideFound && !Inside(view, x, y)) {
        o->outsideFound = true;
        o->firstOutside = o->count;
      }
      ++o->count;
    }
    const bool isGuidance = l.cell_id == s.record.cell && l.link == s.record.link;
    if (n > 0 && !guidanceMet && (isGuidance || o->guidance < 0)) o->guidance = o->count - 1;
    if (isGuidance) guidanceMet = true;
    char16_t name[kNameChars];
    if (names->count < kMaxNames && RoadName(l, name) && !names->Has(name))
      std::memcpy(names->text[names->count++], name, sizeof name);
  }
  if (!o->outsideFound) o->firstOutside = o->count;
}

struct SideRoad {
  TmqLinkAhead entry;
  std::vector<int32_t> points;  // window points, direction of travel
};

// Visible (bit 12) side roads: a point inside the widened view; named (bit 11)
// when on the route or when their name is one of the route's. Then only those
// joined to the route, directly or through other visible roads, stay connected.
void MarkSideRoads(std::vector<SideRoad>& roads, const TmqRoadAheadState& s, const Names& names,
                   const int32_t widened[4]) {
  std::vector<TmqRoadEnds> ends(roads.size()), route;
  auto endsOf = [](const TmqLinkAhead& l) {
    return TmqRoadEnds{{l.cell_id, l.start_neighbour_cell, l.end_neighbour_cell}, l.start_node, l.end_node};
  };
  for (int32_t i = 0; i < s.linksAheadCount; ++i) route.push_back(endsOf(s.linksAhead[i]));
  std::vector<TmqLinkAhead> entries(roads.size());
  for (size_t i = 0; i < roads.size(); ++i) {
    TmqLinkAhead& e = roads[i].entry;
    e.flags &= ~(kRoadVisible | kRoadNamed | kRoadConnected | kRoadOnWay);
    bool onRoute = false;
    for (int32_t k = 0; k < s.linksAheadCount && !onRoute; ++k)
      onRoute = s.linksAhead[k].cell_id == e.cell_id && s.linksAhead[k].link == e.link;
    bool inside = false;
    for (size_t k = 0; k + 1 < roads[i].points.size() && !inside; k += 2)
      inside = Inside(widened, roads[i].points[k], roads[i].points[k + 1]);
    if (onRoute) {
      e.flags |= kRoadVisible | kRoadNamed;
    } else if (inside) {
      e.flags |= kRoadVisible;
      char16_t name[kNameChars];
      if (RoadName(e, name) && names.Has(name)) e.flags |= kRoadNamed;
    }
    ends[i] = endsOf(e);
    entries[i] = e;
  }
  tmq_tile_MarkConnectedSideRoads(entries.data(), ends.data(), static_cast<int32_t>(entries.size()), route.data(),
                                  static_cast<int32_t>(route.size()));
  for (size_t i = 0; i < roads.size(); ++i) roads[i].entry.flags = entries[i].flags;
}

int DrawPoints(TmqTileRenderer* r, const std::vector<int32_t>& pts, uint32_t colour, uint32_t outline, int32_t width,
               int32_t outlineWidth, int window) {
  if (pts.size() < 4 || width < 1) return 0;
  return tmq_tile_DrawScreenPolyline(r, pts.data(), static_cast<int32_t>(pts.size() / 2), colour, outline, width,
                                     outlineWidth, window);
}

// The side-road passes over the connected roads: casings of every road by its road
// class (kinds 3, 5 and 11-14 take the next narrower class), the unnamed roads'
// fill, the named roads' fill, then the third pass.
int DrawSideRoads(TmqTileRenderer* r, int window, const std::vector<SideRoad>& roads) {
  const TmqStyleTables* t = r->style;
  Pen casing[kRoadClasses], fill[kRoadClasses];
  for (int k = 0; k < kRoadClasses; ++k) {
    casing[k] = ClassPen(t, kClassSideCasing + 2 * k);
    fill[k] = ClassPen(t, kClassSideFill + 2 * k);
  }
  const Pen namedCasing = ClassPen(t, kClassSideCasing), otherCasing = ClassPen(t, kClassOtherCasing);
  const Pen namedFill = ClassPen(t, kClassSideFill), otherFill = ClassPen(t, kClassOtherFill);
  auto classOf = [&](const TmqLinkAhead& e) {
    int k = static_cast<int>((e.flags >> kRoadClassShift) & 7u);
    const uint32_t kind = (e.flags >> kRoadKindShift) & 0xFu;
    if (kind == 3 || kind == 5 || (kind >= 11 && kind <= 14)) {
      const int32_t w = casing[k].ok ? casing[k].width : 0;
      for (int n = k + 1; n < kRoadClasses; ++n)
        if (casing[n].ok && casing[n].width < w) {
          k = n;
          break;
        }
    }
    return k;
  };
  int rc = 0;
  // Casing pass.
  for (const SideRoad& s : roads) {
    if (!(s.entry.flags & kRoadConnected)) continue;
    const int k = classOf(s.entry);
    const Pen& colours = (s.entry.flags & kRoadNamed) ? namedCasing : otherCasing;
    if (!casing[k].ok || !colours.ok) continue;
    rc =
        DrawPoints(r, s.points, colours.colour, colours.outlineColour, casing[k].width, casing[k].outlineWidth, window);
    if (rc != 0) return rc;
  }
  // Fill of the unnamed roads, then of the named ones.
  for (int named = 0; named < 2; ++named)
    for (const SideRoad& s : roads) {
      if (!(s.entry.flags & kRoadConnected) || ((s.entry.flags & kRoadNamed) != 0) != (named == 1)) continue;
      const int k = classOf(s.entry);
      const Pen& colours = named ? namedFill : otherFill;
      if (!fill[k].ok || !colours.ok) continue;
      rc = DrawPoints(r, s.points, colours.colour, colours.colour, fill[k].width, 0, window);
      if (rc != 0) return rc;
    }
  const Pen third = ClassPen(t, kClassThirdPass);
  if (third.ok)
    for (const SideRoad& s : roads) {
      if (!(s.entry.flags & kRoadConnected)) continue;
      rc = DrawPoints(r, s.points, third.colour, third.outlineColour, third.width, third.outlineWidth, window);
      if (rc != 0) return rc;
    }
  return 0;
}

std::vector<int32_t> Piece(const TmqRoadAheadOverlay& o, int32_t from, int32_t to) {
  std::vector<int32_t> pts;
  for (int32_t i = std::max(0, from); i <= to && i < o.count; ++i) {
    pts.push_back(o.points[i][0]);
    pts.push_back(o.points[i][1]);
  }
  return pts;
}

// The driven part: from the line's start to the vehicle's nearest point on the
// segments before the guidance index whose boxes (grown by 2 pixels) hold it.
int DrawDriven(TmqTileRenderer* r, int window, const TmqRoadAheadOverlay& o, const int32_t rect[4]) {
  const Pen pen = ClassPen(r->style, kClassDriven);
  const TmqDalGuideService* guide = tmq_dal_guide_service();
  TmqMapPoint v{};
  if (!pen.ok || !guide || !guide->vehicle_position || guide->vehicle_position(guide->self, &v) != 0) return 0;
  int32_t vx = 0, vy = 0;
  if (tmq_tile_MapToScreenSimple(r, v.x, v.y, &vx, &vy, window) != 0 || vy > rect[3]) return 0;
  int32_t best = -1;
  double bestD = 0, bestX = 0, bestY = 0;
  for (int32_t i = 0; i + 1 <= o.guidance && i + 1 < o.count; ++i) {
    const int32_t* a = o.points[i];
    const int32_t* b = o.points[i + 1];
    if (vx < std::min(a[0], b[0]) - 2 || vx > std::max(a[0], b[0]) + 2 || vy < std::min(a[1], b[1]) - 2 ||
        vy > std::max(a[1], b[1]) + 2)
      continue;
    const double dx = b[0] - a[0], dy = b[1] - a[1], len = dx * dx + dy * dy;
    const double t = len > 0 ? std::clamp(((vx - a[0]) * dx + (vy - a[1]) * dy) / len, 0.0, 1.0) : 0.0;
    const double px = a[0] + t * dx, py = a[1] + t * dy;
    const double d = (px - vx) * (px - vx) + (py - vy) * (py - vy);
    if (best < 0 || d < bestD) best = i, bestD = d, bestX = px, bestY = py;
  }
  if (best < 0) return 0;
  std::vector<int32_t> pts = Piece(o, 0, best);
  pts.push_back(static_cast<int32_t>(std::lround(bestX)));
  pts.push_back(static_cast<int32_t>(std::lround(bestY)));
  return DrawPoints(r, pts, pen.colour, pen.outlineColour, pen.width, pen.outlineWidth, window);
}

// The turn arrow over the arrow section: the piece up to the point after the
// guidance index, the head at the arrow's end (apex w beyond it along the last
// segment, east for one of no length; base corners w behind it and w to either
// side, w the pen's inner plus outline width), then the piece after it.
int DrawArrow(TmqTileRenderer* r, int window, TmqRoadAheadOverlay* o) {
  const Pen pen = ClassPen(r->style, kClassArrow);
  if (!pen.ok || o->count < 2) return 0;
  const int32_t w = pen.width + pen.outlineWidth;
  const int32_t length = static_cast<int32_t>((r->display.word4 >> kArrowLengthShift) & 0xFFu);
  if (tmq_tile_MarkArrowSection(o, length, w) != 0 || o->arrowEnd < 1 || o->arrowEnd <= o->arrowStart) return 0;
  const int32_t after = std::min(o->guidance + 1, o->arrowEnd);
  const int32_t firstEnd = o->arrowEnd == o->guidance + 1 ? o->guidance : after;
  int rc = DrawPoints(r, Piece(*o, o->arrowStart, firstEnd), pen.colour, pen.outlineColour, pen.width, pen.outlineWidth,
                      window);
  if (rc != 0) return rc;
  const int32_t* e = o->points[o->arrowEnd];
  const int32_t* p = o->points[o->arrowEnd - 1];
  const double bearing = (e[0] == p[0] && e[1] == p[1]) ? 0.0 : std::atan2(e[1] - p[1], e[0] - p[0]);
  const int32_t c = static_cast<int32_t>(std::lround(std::cos(bearing) * 1024));
  const int32_t s = static_cast<int32_t>(std::lround(std::sin(bearing) * 1024));
  auto at = [&](int32_t along, int32_t side) {
    return TmqMapPoint{e[0] + ((along * c - side * s + 512) >> 10), e[1] + ((along * s + side * c + 512) >> 10)};
  };
  const TmqMapPoint head[4] = {at(w, 0), at(-w, w), at(-w, -w), at(w, 0)};
  tmq_tile_FillPolygon(r, head, 4, pen.outlineWidth, pen.outlineColour & ~0x00010001u, pen.colour | 0x00010001u, 0, 0,
                       0, nullptr, nullptr, window);
  const int32_t secondFrom = o->arrowEnd == after ? o->arrowEnd - 1 : after;
  return DrawPoints(r, Piece(*o, secondFrom, o->arrowEnd), pen.colour, pen.outlineColour, pen.width, pen.outlineWidth,
                    window);
}

}  // namespace

int tmq_tile_DrawRoadAheadPasses(TmqTileRenderer* r, int window, const TmqRoadAheadState* s, TmqShapeReader reader,
                                 void* host) {
  if (!r || !s || !reader) return kBadArgument;
  if (tmq_tile_CheckWindow(r, window) != 0 || r->windows[window].view == nullptr) return kBadWindow;
  const TmqMapWindow& w = r->windows[window];
  tmq_tile_CentreRoadAheadView(r, window, s);
  tmq_tile_SetWindowClip(r, window, 0, 0, w.width - 1, w.height - 1);
  int rc = ClearBackground(r, window);
  if (rc != 0) return rc;
  const int32_t view[4] = {0, 0, w.width - 1, w.height - 1};
  const int32_t widened[4] = {-kViewMargin, -kViewMargin, w.width - 1 + kViewMargin, w.height - 1 + kViewMargin};
  std::vector<int32_t> shape(2 * kRoadAheadShapeCapacity);
  auto line = std::make_unique<TmqRoadAheadOverlay>();
  auto names = std::make_unique<Names>();
  BuildLine(r, window, *s, reader, host, view, shape, line.get(), names.get());
  ClipLine(line.get(), widened);
  // Side roads.
  std::vector<SideRoad> roads;
  roads.reserve(static_cast<size_t>(std::max(0, s->roadCount)));
  for (int32_t i = 0; i < s->roadCount; ++i) {
    SideRoad road{s->roads[i], {}};
    if (ProjectLink(r, window, road.entry, reader, host, shape, road.points) < 2) continue;
    roads.push_back(std::move(road));
  }
  MarkSideRoads(roads, *s, *names, widened);
  rc = DrawSideRoads(r, window, roads);
  if (rc != 0) return rc;
  // The route ahead, the driven part and the arrow.
  const Pen route = ClassPen(r->style, kClassRoute);
  if (route.ok && line->count >= 2) {
    rc = DrawPoints(r, Piece(*line, 0, line->count - 1), route.colour, route.outlineColour, route.width,
                    route.outlineWidth, window);
    if (rc != 0) return rc;
  }
  rc = DrawDriven(r, window, *line, view);
  if (rc != 0) return rc;
  return DrawArrow(r, window, line.get());
}
