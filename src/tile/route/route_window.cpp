// The route window's render driver: the window and its view for the picture,
// the route-ahead line with its graded inside passes, and the route map with
// branch roads, styled passes, direction arrows and the host's overlay; and
// the thick projected line and the direction arrow every pass draws with.
#include "tile/route/route_window.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "dal/data_path.h"
#include "tile/draw/draw.h"
#include "tile/dyna/dyna.h"
#include "tile/fill/polygon_fill.h"
#include "tile/ogl/scene/gl_view.h"
#include "tile/ogl/geometry/plane_shapes.h"
#include "tile/render/renderer_setup.h"
#include "tile/render/window_view.h"
#include "tile/render/windows.h"
#include "tile/style/style_lookup.h"
#include "tile/view/pens.h"
#include "tile/view/view.h"
#include "util/geometry.h"

namespace {

constexpr int32_t kOutlineCapacity = 4004;
constexpr int32_t kMinInsideWidth = 12;  // map units
constexpr int32_t kTempWindowPixelType = 4;
constexpr uint32_t kTempWindowFlags = 0x21;
constexpr int32_t kFillBlendMode = 4;
constexpr int32_t kArrowKeepPixels = 4;
constexpr int kStageRouteDrawn = 7;
constexpr int kStagePictureDone = 8;

// Route-ahead line: rule 10091 of the default group; its built-in colours.
constexpr uint32_t kClassAheadLine = 10091;
// The built-in pair is replaced as a whole: RouteAhead takes the rule's lines when both have a
// resolved colour, and keeps these otherwise.
constexpr uint32_t kAheadInsideColour = 0xFFE8B981u, kAheadOutlineColour = 0xFFD87D1Au;
constexpr int32_t kAheadInsideWidth = 17, kAheadOutlineWidth = 31;
// Route map line: rule 10101; its built-in inside colour and width and the
// outline's extra width.
constexpr uint32_t kClassRouteMapLine = 10101;
constexpr uint32_t kRouteMapInsideColour = 0xFF7B7675u;
constexpr int32_t kRouteMapInsideWidth = 23, kRouteMapOutlineExtra = 16;
constexpr uint32_t kClassRoutePasses = 3010001;
constexpr uint32_t kClassArrowColour = 20004;
constexpr uint32_t kKindClasses[] = {10096, 10093, 10095, 10092, 10094};
// Added to the kind itself, so kind 5 gives 11030 and kind 15 gives 11040.
constexpr uint32_t kKindClassBase = 11025;  // display kinds 5-15

uint32_t KindClass(int32_t kind) {
  return kind >= 0 && kind < 5 ? kKindClasses[kind] : kKindClassBase + static_cast<uint32_t>(kind);
}

// Turns a width in pixels into map units, rounded to nearest for widths above zero: 31 pixels at
// 2.5 units per pixel are 77.5, which becomes 78. A small width can become 0.
int32_t Scaled(int32_t pixels, float unitsPerPixel) {
  return static_cast<int32_t>(static_cast<double>(pixels) * unitsPerPixel + 0.5);
}

// One line of a rule: its colour (resolved when the style's colour index is
// above 0) and its width in pixels.
struct RuleLine {
  bool resolved = false;
  uint32_t colour = 0;
  int32_t width = 0;
};
struct RuleLines {
  bool found = false;
  RuleLine inside, outline;
};

// A line that is absent comes back with width 0 and no colour. A style without a colour index
// keeps its width but stays unresolved, so callers test resolved before they draw with the colour.
RuleLine LineOf(const TmqStyleTables* t, int kind, int16_t index) {
  RuleLine out;
  if (index < 0) return out;
  const TmqLineStyle* s = tmq_tile_GetLineStyle(t, kind, index);
  if (s == nullptr) return out;
  out.width = s->width;
  if (s->colour > 0) {
    out.resolved = true;
    out.colour = tmq_tile_GetColour(s->colour, t);
  }
  return out;
}

// The rule of exactly this class: among the view's style group for kinds 4 and
// 5, among all rules for kind 1.
RuleLines FindRule(const TmqTileRenderer* r, const TmqTileView* v, uint32_t cls, int kind) {
  RuleLines out;
  if (r->style == nullptr) return out;
  const TmqStyleTables* t = r->style;
  const int start = kind == kStyleKindLine || v == nullptr ? 0 : v->ruleRow16;
  const TmqDrawRule* rule = tmq_tile_FindFeatureRule(t, start, cls, v != nullptr ? v->scaleStep : 0, kind);
  if (rule == nullptr || rule->classValue != cls) return out;
  out.found = true;
  out.inside = LineOf(t, kind, rule->lineStyle);
  out.outline = LineOf(t, kind, rule->outlineStyle);
  return out;
}

// The GL view record of the picture being drawn: its lines, arrows and labels
// are projected through it. Null outside a picture.
thread_local const TmqGlView* g_projection = nullptr;

// The screen point of a map point in front of the viewer: through the
// picture's view record, else the window's view.
bool Project(const TmqTileView* v, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
  if (g_projection == nullptr) return tmq_tile_MapToScreen(v, x, y, sx, sy) == 0;
  float fx = 0, fy = 0, depth = 0;
  if (tmq_gl_MapToScreen(x, y, 0, &fx, &fy, &depth, g_projection) != 0 || !(depth > 0.0f)) return false;
  constexpr float kReach = 1e7f;
  // Written as a negated comparison so that NaN fails as well. The limit of ten million keeps the
  // rounded values within 32 bits.
  if (!(std::fabs(fx) < kReach && std::fabs(fy) < kReach)) return false;
  *sx = static_cast<int32_t>(std::lround(fx));
  *sy = static_cast<int32_t>(std::lround(fy));
  return true;
}

// A segment clipped to the visible ground of the picture's view record (else
// the view's map rectangle) widened by `margin`: false when none of it is inside.
bool ClipToView(const TmqTileView* v, int32_t margin, TmqMapPoint* a, TmqMapPoint* b) {
  const int32_t* g = g_projection != nullptr ? g_projection->bounds : nullptr;
  const double xmin = static_cast<double>(g != nullptr ? g[0] : v->mapRect.minX) - margin,
               xmax = static_cast<double>(g != nullptr ? g[2] : v->mapRect.maxX) + margin;
  const double ymin = static_cast<double>(g != nullptr ? g[1] : v->mapRect.minY) - margin,
               ymax = static_cast<double>(g != nullptr ? g[3] : v->mapRect.maxY) + margin;
  const double x0 = a->x, y0 = a->y, dx = static_cast<double>(b->x) - a->x, dy = static_cast<double>(b->y) - a->y;
  // t0 and t1 are the shares of the segment where it enters and leaves the box. For x from -50 to
  // 150 and a box from 0 to 100, the left edge gives -50 / -200 = 0.25 and the right edge 150 /
  // 200 = 0.75, so the ends move to 0 and 100.
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  // Kept because a is moved first and b is still measured from the old start. An end already
  // inside the box is left as it was, without rounding.
  const TmqMapPoint from = *a;
  if (t0 > 0) *a = {static_cast<int32_t>(std::lround(x0 + t0 * dx)), static_cast<int32_t>(std::lround(y0 + t0 * dy))};
  if (t1 < 1)
    *b = {static_cast<int32_t>(std::lround(static_cast<double>(from.x) + t1 * dx)),
          static_cast<int32_t>(std::lround(static_cast<double>(from.y) + t1 * dy))};
  return true;
}

// Fills a closed screen polygon through the host's hook, or the software filler
// when there is none or it left the polygon to us.
int32_t FillScreenPolygon(TmqTileRenderer* r, TmqRouteWindowPolygonHook hook, const TmqMapPoint* points, int32_t count,
                          uint32_t colour, int window) {
  if (hook != nullptr &&
      hook(r->hooks.host, reinterpret_cast<const int32_t*>(points), count, colour, colour, 1, window) != 0)
    return 0;
  return tmq_tile_FillPolygon(r, points, count, 0, colour, colour, 0, 0, kFillBlendMode, nullptr, nullptr, window);
}

// The buffers of one picture: a projected outline and a copy of a line.
struct Scratch {
  std::unique_ptr<TmqMapPoint[]> outline{new (std::nothrow) TmqMapPoint[kOutlineCapacity + 1]};
  std::unique_ptr<TmqMapPoint[]> screen{new (std::nothrow) TmqMapPoint[kOutlineCapacity + 1]};
  std::unique_ptr<TmqMapPoint[]> line{new (std::nothrow) TmqMapPoint[kRoutePieceMaxPoints]};
  bool Ok() const { return outline && screen && line; }
};
// Set by tmq_tile_RenderWindow2D for the length of one picture and null otherwise. It points at a
// local of that function, so it must be cleared before the function returns.
thread_local Scratch* g_scratch = nullptr;  // the current picture's buffers

// The outline of a round-capped segment of this width fits the buffers.
bool OutlineFits(int32_t width, int32_t step) {
  int32_t needed = 0;
  // Without an output array the call just counts the points. Checking the widest line once up
  // front lets the picture fail with 3 before its lines are drawn.
  if (tmq_tile_CapsuleOutline(0, 0, 1, 0, width, step, 3, nullptr, &needed, sizeof(TmqMapPoint)) != 0) return false;
  return needed <= kOutlineCapacity;
}

// The GL view record of the last picture.
thread_local TmqGlView g_pictureView{};

// The view record of the picture, from the window's view: the same centre,
// anchor, scale and rotation, and the software camera's focal length and eye
// distance (flat, it puts points on the window view's pixels). False when it
// cannot be built.
bool UpdatePictureView(const TmqTileRenderer* r, const TmqTileView& v, const TmqRouteWindowRequest& q,
                       const TmqMapWindow& w) {
  TmqGlViewParams p{};
  p.densityX = static_cast<uint16_t>(std::clamp<int32_t>(r->dpiX, 1, 0xFFFF));
  p.densityY = static_cast<uint16_t>(std::clamp<int32_t>(r->dpiY, 1, 0xFFFF));
  p.width = static_cast<uint16_t>(std::max<int32_t>(w.width, 0));
  p.height = static_cast<uint16_t>(std::max<int32_t>(w.height, 0));
  p.rotation = v.rotation;
  const bool perspective = v.Kind() == kViewKindPerspective;
  p.pitch = perspective ? v.pitch : 0;
  // The software camera's focal length and eye distance in pixels (the view
  // keeps them negative: behind the screen).
  const int32_t focal = std::clamp<int32_t>(-v.focalLength, 1, 0x7FFF);
  // The clamps keep both distances positive and within 16 bits. In perspective a focal length of
  // -600 in the view becomes 600 here and goes out as a field of view of -600, while the eye
  // distance is passed separately as the positive reference.
  const int32_t eye = std::clamp<int32_t>(-v.cameraDistance, 1, 0x7FFF);
  p.fieldOfView = perspective ? static_cast<int16_t>(-focal) : 0;
  p.centreRow = -1;  // the anchor stays the screen point of the centre
  p.scale = q.scale;
  p.centreX = v.centreX;
  p.centreY = v.centreY;
  p.screenCentreX = v.screenCentreX;
  p.screenCentreY = v.screenCentreY;
  p.areaLeft = q.left, p.areaTop = q.top, p.areaRight = q.right, p.areaBottom = q.bottom;
  const int16_t reference = perspective ? static_cast<int16_t>(eye) : 0;
  return tmq_gl_UpdateViewRecord(&g_pictureView, &p, 0, 0, reference) == TMQ_GL_VIEW_OK;
}

// The window state the picture changes.
struct SavedWindow {
  int index = -1;
  TmqWindowRect clip;
  TmqWindowRect windowClip;
  bool temporary = false;
};

}  // namespace

bool tmq_tile_RouteWindowRuleLine(const TmqTileRenderer* r, const TmqDrawRule* rule, int kind, bool outline,
                                  uint32_t* colour, int32_t* width) {
  if (r == nullptr || r->style == nullptr || rule == nullptr || colour == nullptr || width == nullptr) return false;
  const RuleLine line = LineOf(r->style, kind, outline ? rule->outlineStyle : rule->lineStyle);
  if (!line.resolved) return false;
  *colour = line.colour;
  *width = line.width;
  return true;
}

// Draws each piece of the line as its own capsule polygon, outlined in map units and then
// projected, so the width shrinks with distance in perspective. On return points and count hold
// the stretch from the first drawn piece to the last, or count is 0 when nothing was drawn;
// callers that need the whole line again must pass a copy.
int32_t tmq_tile_DrawProjectedLine(TmqRouteDisplay* d, TmqMapPoint* points, int32_t* count, int32_t width,
                                   int32_t arcStep, uint32_t colour, TmqRouteWindowPolygonHook hook,
                                   const TmqTileView* view, int window) {
  if (count == nullptr) return -2;
  const int32_t n = *count;
  *count = 0;
  if (d == nullptr || d->renderer == nullptr || points == nullptr || view == nullptr || n < 2) return 0;
  Scratch local;
  Scratch* s = g_scratch;
  if (s == nullptr) {
    if (!local.Ok()) return 3;
    s = &local;
  }
  int32_t first = -1, last = -1;
  int32_t result = 0;
  for (int32_t i = 0; i + 1 < n; ++i) {
    TmqMapPoint a = points[i], b = points[i + 1];
    if (a.x == b.x && a.y == b.y) continue;
    // The margin is the line width, so a piece whose centre line runs just outside the view but
    // whose edge reaches in is still drawn. Clipping works on copies and leaves the caller's
    // points alone.
    if (!ClipToView(view, width, &a, &b)) continue;
    const int32_t caps = first < 0 ? 3 : 2;
    int32_t k = kOutlineCapacity;
    if (tmq_tile_CapsuleOutline(a.x, a.y, b.x, b.y, width, arcStep, caps, s->outline.get(), &k, sizeof(TmqMapPoint)) !=
            0 ||
        k < 3)
      continue;
    bool projected = true;
    // One point that cannot be projected discards the whole polygon, as a partly projected outline
    // has no usable shape.
    for (int32_t j = 0; j < k && projected; ++j)
      projected = Project(view, s->outline[j].x, s->outline[j].y, &s->screen[j].x, &s->screen[j].y);
    if (!projected) {
      if (first >= 0) break;  // the line goes behind the viewer: it ends here
      continue;
    }
    s->screen[k] = s->screen[0];
    result = FillScreenPolygon(d->renderer, hook, s->screen.get(), k + 1, colour, window);
    if (first < 0) first = i;
    last = i + 1;
  }
  if (first < 0) return 0;
  // Moves the drawn stretch to the front: with pieces 2 to 5 drawn, first is 2 and last is 6, so
  // points 2 to 6 land at 0 to 4 and count becomes 5.
  std::copy(points + first, points + last + 1, points);
  *count = last - first + 1;
  return result;
}

// Draws a notched arrowhead pointing along the direction given by sine and cosine, both multiplied
// by 1024. It is skipped as a whole when one of its corners cannot be projected.
int32_t tmq_tile_DrawProjectedArrow(TmqRouteDisplay* d, int32_t size, int32_t x, int32_t y, int32_t sine,
                                    int32_t cosine, uint32_t colour, const TmqTileView* view, int window) {
  if (d == nullptr || d->renderer == nullptr || view == nullptr) return 0;
  // For size 16 the tip lies 8 + 2 = 10 ahead of (x, y), and the rear corners 10 - 16 = -6 along
  // and 8 to each side. The 64-bit type keeps the products with sine and cosine from overflowing.
  const int64_t h = size / 2 + size / 8;
  const int64_t back = h - size, side = size / 2;
  auto at = [&](int64_t along, int64_t across) {
    return TmqMapPoint{static_cast<int32_t>(x + (along * cosine - across * sine) / 1024),
                       static_cast<int32_t>(y + (along * sine + across * cosine) / 1024)};
  };
  const TmqMapPoint map[4] = {{x, y}, at(h, 0), at(back, side), at(back, -side)};
  TmqMapPoint screen[4];
  for (int i = 0; i < 4; ++i)
    if (!Project(view, map[i].x, map[i].y, &screen[i].x, &screen[i].y)) return 0;
  // The head is concave at (x, y), so it is filled as two triangles that share the edge from there
  // to the tip. No hook is passed: arrows go through the software filler.
  const TmqMapPoint left[4] = {screen[0], screen[1], screen[2], screen[0]};
  const TmqMapPoint right[4] = {screen[0], screen[1], screen[3], screen[0]};
  FillScreenPolygon(d->renderer, nullptr, left, 4, colour, window);
  return FillScreenPolygon(d->renderer, nullptr, right, 4, colour, window);
}

namespace {

// Steps each colour channel by its step of the route-pass word: up (stopping
// at 255) when bit 30 or 31 is set, else down (stopping at 0); alpha stays.
uint32_t StepColour(uint32_t colour, uint32_t passes) {
  // The channel in bits 0-7 takes its step from bits 18-23 of the word, the next from bits 12-17
  // and the third from bits 6-11. Upward, 250 with step 10 stops at 255; downward, 6 with step 10
  // stops at 0.
  const bool up = (passes & (3u << 30)) != 0;
  const int32_t steps[3] = {static_cast<int32_t>((passes >> 18) & 63), static_cast<int32_t>((passes >> 12) & 63),
                            static_cast<int32_t>((passes >> 6) & 63)};
  uint32_t out = colour & 0xFF000000u;
  for (int c = 0; c < 3; ++c) {
    int32_t v = static_cast<int32_t>((colour >> (8 * c)) & 0xFF);
    v = up ? std::min(255, v + steps[c]) : std::max(0, v - steps[c]);
    out |= static_cast<uint32_t>(v) << (8 * c);
  }
  return out;
}

struct Picture {
  TmqRouteDisplay* d;
  TmqTileRenderer* r;
  const TmqRouteWindowRequest& q;
  int window;
  const TmqTileView* view;
  float factor;
  int32_t arcStep;

  int32_t Line(TmqMapPoint* points, int32_t* count, int32_t width, uint32_t colour) const {
    return tmq_tile_DrawProjectedLine(d, points, count, width, arcStep, colour, r->hooks.fillPolygon, view, window);
  }
  // Draws a copy of the piece's points; the copy keeps the drawn stretch.
  int32_t Piece(const TmqRoutePieceCollector& c, const TmqRoutePiece& p, int32_t width, uint32_t colour,
                int32_t* drawn) const {
    // The copy is needed because drawing shortens the array in place, while the stored piece is
    // drawn again by later passes.
    const int32_t n = std::min(p.Count(), kRoutePieceMaxPoints);
    std::copy(c.PointsOf(p), c.PointsOf(p) + n, g_scratch->line.get());
    *drawn = n;
    return Line(g_scratch->line.get(), drawn, width, colour);
  }
  bool labelled = false;  // the label lists are the picture's
  void AfterDraw(int stage) const {
    if (r->afterDraw != nullptr) r->afterDraw(window, const_cast<TmqTileView*>(view), stage);
  }
};

int32_t RouteAhead(const Picture& p) {
  RuleLines rule = FindRule(p.r, nullptr, kClassAheadLine, kStyleKindLine);
  RuleLine inside{true, kAheadInsideColour, kAheadInsideWidth}, outline{true, kAheadOutlineColour, kAheadOutlineWidth};
  if (rule.found && rule.inside.resolved && rule.outline.resolved) {
    if (rule.outline.width > rule.inside.width) {
      inside = rule.inside;
      outline = rule.outline;
    } else {
      // The first line is the wider: it becomes the outline and no inside is left.
      outline = rule.inside;
      inside = RuleLine{true, rule.outline.colour, 0};
    }
  }
  if (p.q.wideLines != 0) {
    inside.width *= 2;
    outline.width *= 2;
  }
  const int32_t insideWidth = Scaled(inside.width, p.factor), outlineWidth = Scaled(outline.width, p.factor);
  // Refused before drawing: the built-in 17 pixels at 0.5 units per pixel make 9 units, below 12,
  // and give -3.
  if (insideWidth < kMinInsideWidth) return -3;
  if (!OutlineFits(std::max(insideWidth, outlineWidth), p.arcStep)) return 3;
  TmqMapPoint* points = g_scratch->line.get();
  int32_t count = kRoutePieceMaxPoints;
  const int32_t rc = tmq_tile_GetRouteShapeAhead(p.d, 0, p.q.aheadDistance, points, &count, p.q.workArea);
  if (rc != 0) return rc;
  p.Line(points, &count, outlineWidth, outline.colour);
  const uint32_t passes = p.d->routePasses;
  // The low six bits are the number of passes, with the outline counted as the first; higher bits
  // hold the steps StepColour reads.
  const int32_t passCount = static_cast<int32_t>(passes & 63);
  if (insideWidth > 0 && insideWidth < outlineWidth && passCount > 1) {
    uint32_t colour = inside.colour;
    int32_t width = insideWidth;
    // Each pass is narrower than the last by the gap between outline and inside. With 40 inside,
    // 70 outline and 4 passes, the widths are 40 and 10; the next would be -20 and ends the loop
    // early. The colour is stepped before the first of them too.
    for (int32_t k = 1; k < passCount && width > 0; ++k) {
      colour = StepColour(colour, passes);
      int32_t n = count;
      p.Line(points, &n, width, colour);
      width -= outlineWidth - insideWidth;
    }
  }
  // RenderWindow2D reports this stage itself for the route map, but not for mode 0.
  p.AfterDraw(kStagePictureDone);
  return 0;
}

// Every route piece (from the buffer's start) or branch piece (from its end
// down), in storing order.
template <typename Fn>
void ForEachRoutePiece(const TmqRoutePieceCollector& c, Fn fn) {
  // A route piece is its header followed by its points, so the next header lies one header and 8
  // bytes per point further on.
  int32_t at = 0;
  for (int32_t k = 0; k < c.routePieces; ++k) {
    const TmqRoutePiece& piece = *c.PieceAt(at);
    fn(piece);
    at += static_cast<int32_t>(sizeof(TmqRoutePiece)) + piece.Count() * static_cast<int32_t>(sizeof(TmqMapPoint));
  }
}
template <typename Fn>
void ForEachBranchPiece(const TmqRoutePieceCollector& c, Fn fn) {
  // Branch pieces grow down from the buffer's end, each header standing after its points. Stepping
  // back over the points and one more header reaches the next.
  int32_t at = kRoutePieceBufferBytes - static_cast<int32_t>(sizeof(TmqRoutePiece));
  for (int32_t k = 0; k < c.branchPieces; ++k) {
    const TmqRoutePiece& piece = *c.PieceAt(at);
    fn(piece);
    at -= piece.Count() * static_cast<int32_t>(sizeof(TmqMapPoint)) + static_cast<int32_t>(sizeof(TmqRoutePiece));
  }
}

// Direction arrows along a drawn piece: one every `spacing` map units, the
// first one spacing after its start, none within 4 pixels of the last kept.
void PlaceArrows(const Picture& p, const TmqMapPoint* points, int32_t count, int32_t spacing, int32_t size,
                 uint32_t colour) {
  // A spacing below 1 would keep the inner loop from ending.
  if (count < 2 || spacing < 1 || size < 1) return;
  bool kept = false;
  int32_t lastX = 0, lastY = 0;
  double next = spacing, walked = 0;
  for (int32_t i = 0; i + 1 < count; ++i) {
    const double dx = static_cast<double>(points[i + 1].x) - points[i].x,
                 dy = static_cast<double>(points[i + 1].y) - points[i].y;
    const double len = std::hypot(dx, dy);
    if (len <= 0) continue;
    const int32_t sine = static_cast<int32_t>(std::lround(dy / len * 1024)),
                  cosine = static_cast<int32_t>(std::lround(dx / len * 1024));
    // next counts from the start of the piece and carries over between segments. With spacing 100
    // and segments of 150 and 120, arrows fall at 100 and at 200, the second being (200 - 150) /
    // 120 = 0.42 of the way along its segment.
    for (; next <= walked + len; next += spacing) {
      const double t = (next - walked) / len;
      const int32_t x = static_cast<int32_t>(std::lround(points[i].x + t * dx)),
                    y = static_cast<int32_t>(std::lround(points[i].y + t * dy));
      int32_t sx = 0, sy = 0;
      if (!Project(p.view, x, y, &sx, &sy)) continue;
      // Far away in perspective, arrows evenly spaced on the ground crowd together on the screen;
      // those within 4 pixels on both axes are dropped.
      if (kept && std::abs(sx - lastX) <= kArrowKeepPixels && std::abs(sy - lastY) <= kArrowKeepPixels) continue;
      kept = true;
      lastX = sx;
      lastY = sy;
      if (tmq_geo_PointInRect(sx, sy, p.q.left, p.q.top, p.q.right, p.q.bottom))
        tmq_tile_DrawProjectedArrow(p.d, size, x, y, sine, cosine, colour, p.view, p.window);
    }
    walked += len;
  }
}

// Fills the background, collects the pieces and draws them in layers. Without a route it stops
// after the background. Early returns leave c.buffer to the caller, which frees it.
int32_t RouteMap(const Picture& p, TmqRoutePieceCollector& c, bool routePresent) {
  int32_t result = tmq_tile_FillWindowBackground(p.r, p.view, p.window);
  if (p.r->style != nullptr) tmq_tile_ClearCollisionLists(p.r->style);
  if (!routePresent) return result;
  const RuleLines rule = FindRule(p.r, p.view, kClassRouteMapLine, kStyleKindLineB);
  RuleLine inside{true, kRouteMapInsideColour, kRouteMapInsideWidth};
  if (rule.found && rule.inside.resolved) inside = rule.inside;
  // Unresolved, so this built-in outline is not drawn; its width, 23 + 16 = 39 pixels with the
  // built-in inside, serves just the size check below.
  RuleLine outline{false, 0, inside.width + kRouteMapOutlineExtra};
  if (rule.found && rule.outline.resolved) outline = rule.outline;
  const int32_t insideWidth = Scaled(inside.width, p.factor);
  const int32_t outlineWidth = outline.width > 0 ? Scaled(outline.width, p.factor) : outline.width;
  if (insideWidth < kMinInsideWidth) return -3;
  if (!OutlineFits(std::max(insideWidth, outlineWidth), p.arcStep)) return 3;
  c.buffer = static_cast<uint8_t*>(tmq_dal_alloc(kRoutePieceBufferBytes));
  if (c.buffer == nullptr) return 3;

  if (p.labelled) tmq_tile_RouteWindowVehicleRoad(&c);
  const TmqMapRect visible{p.view->mapRect.minX, p.view->mapRect.minY, p.view->mapRect.maxX, p.view->mapRect.maxY};
  // The lock covers the walk; drawing afterwards works from the pieces gathered in the collector.
  // The collector is the walk's context and the walker writes its report there, so the report part
  // must stay first in it. Splitting per link gives each callback the points of one shape link.
  tmq_tile_RouteLock(p.d);
  const int32_t walked =
      tmq_tile_RenderRoute(p.d, &visible, tmq_tile_CollectRoutePiece, &c, kRouteSplitPerLink | kRouteRunReport);
  tmq_tile_RouteUnlock(p.d);
  if (walked != 0) return walked;

  int32_t drawn = 0;
  // Branch outlines, the route's outline, branch insides, the route's inside.
  auto branches = [&](bool outlines) {
    ForEachBranchPiece(c, [&](const TmqRoutePiece& piece) {
      const RuleLines br = FindRule(p.r, p.view, static_cast<uint32_t>(piece.roadClass), kStyleKindLineC);
      const RuleLine& line = outlines ? br.outline : br.inside;
      if (br.found && line.resolved) p.Piece(c, piece, Scaled(line.width, p.factor), line.colour, &drawn);
    });
  };
  const bool layers = (p.q.mode & kRouteWindowMapLayers) != 0;
  // Outlines go down before the insides, so that where roads meet no outline cuts across another
  // road's inside.
  branches(true);
  if (layers) tmq_tile_QueryRouteWindowLayers(p.d, p.view, p.window, p.factor, p.arcStep, 1, p.labelled);
  if (outlineWidth > 0 && outline.resolved)
    ForEachRoutePiece(c, [&](const TmqRoutePiece& piece) { p.Piece(c, piece, outlineWidth, outline.colour, &drawn); });
  branches(false);
  if (layers) {
    const int32_t rc = tmq_tile_QueryRouteWindowLayers(p.d, p.view, p.window, p.factor, p.arcStep, 0, p.labelled);
    if (rc < 0) return rc;
  }
  ForEachRoutePiece(c, [&](const TmqRoutePiece& piece) { p.Piece(c, piece, insideWidth, inside.colour, &drawn); });
  p.AfterDraw(kStageRouteDrawn);

  // The styled passes over the route and its direction arrows.
  const RuleLines passes = FindRule(p.r, p.view, kClassRoutePasses, kStyleKindLineB);
  uint32_t passColour = inside.colour;
  int32_t kindWidth = insideWidth;
  if (passes.found && passes.inside.resolved) {
    passColour = passes.inside.colour;
    kindWidth = Scaled(passes.inside.width, p.factor);
  }
  const int32_t w2 = passes.found && passes.outline.resolved ? passes.outline.width : 0;
  bool arrows = false;
  uint32_t arrowColour = 0;
  int32_t spacing = 0, arrowSize = 0;
  const TmqFillStyle* arrowStyle =
      p.r->style != nullptr ? tmq_tile_FindClassStyle(p.r->style, kClassArrowColour) : nullptr;
  if (passes.found && arrowStyle != nullptr && arrowStyle->colour > 0) {
    arrows = true;
    arrowColour = tmq_tile_GetColour(arrowStyle->colour, p.r->style) | 0xFF000000u;
    spacing = Scaled(4 * passes.outline.width, p.factor);
    // With an inside of 14, a resolved outline of 20 and a factor of 2, spacing is 4 * 20 * 2 =
    // 160 and size (14 - 2) * 2 = 24. A size that comes out below 1 makes PlaceArrows do nothing.
    arrowSize = Scaled(w2 < 1 ? passes.outline.width - 8 : passes.inside.width - 2, p.factor);
  }
  if (w2 >= 1) {
    const int32_t width = Scaled(w2, p.factor);
    // A separate loop puts down all borders first, so the border of one piece does not cover the
    // inside of the piece before it.
    ForEachRoutePiece(c, [&](const TmqRoutePiece& piece) { p.Piece(c, piece, width, passes.outline.colour, &drawn); });
  }
  ForEachRoutePiece(c, [&](const TmqRoutePiece& piece) {
    uint32_t colour = passColour;
    if (piece.Kind() >= 0) {
      const RuleLines kind = FindRule(p.r, p.view, KindClass(piece.Kind()), kStyleKindLineB);
      if (kind.found && kind.inside.resolved) colour = kind.inside.colour;
    }
    p.Piece(c, piece, kindWidth, colour, &drawn);
    if (p.labelled) {
      tmq_tile_RouteWindowPoiLabels(&c, layers ? nullptr : c.PointsOf(piece), layers ? 0 : piece.Count());
    }
    // Must follow this piece's draw directly: the line buffer holds its drawn stretch until the
    // next Piece call overwrites it. A drawn count below 2 means no part of the piece was drawn.
    if (arrows && drawn >= 2) PlaceArrows(p, g_scratch->line.get(), drawn, spacing, arrowSize, arrowColour);
  });

  if (p.d->overlayHook != nullptr) {
    // The hook gets the strip above the picture, from row 0 down to its top edge. Right is
    // inclusive, so 0 to 479 gives a width of 480.
    const int32_t height = p.q.top > 0 ? p.q.top : 0;
    p.d->overlayHook(p.q.left, 0, p.q.right - p.q.left + 1, height, -1, p.window);
  }
  if (p.labelled) tmq_tile_DrawRouteWindowLabels(p.r, p.window, TmqDynaBox{p.q.left, p.q.top, p.q.right, p.q.bottom});
  return 0;
}

}  // namespace

// Renders one picture into the main window, or into a temporary window over the caller's buffer.
// It saves the state it is about to change, sets the view, draws the route ahead for mode 0 or the
// route map for other modes, and then puts the state back.
int32_t tmq_tile_RenderWindow2D(TmqRouteWindowRequest q) {
  TmqRouteDisplay* d = q.engine;
  if (d == nullptr || d->renderer == nullptr || q.workArea == nullptr) return -2;
  TmqTileRenderer* r = d->renderer;
  const bool routePresent = d->route != nullptr && d->route->state == 1;
  if (q.mode == 0 && !routePresent) return -3;
  if ((r->flagWord & kRendererRoadServices) == 0) return -9;
  Scratch scratch;
  if (!scratch.Ok()) return 3;

  SavedWindow saved;
  int window = r->mainWindow;
  if (q.buffer != nullptr) {
    window = tmq_tile_CreateWindow(r, q.bufferWidth, q.bufferHeight, kTempWindowPixelType, kTempWindowFlags, q.buffer);
    if (window < 0) return window;
    saved.temporary = true;
    tmq_tile_ClearWindow(r, 0, window);
  } else if (tmq_tile_CheckWindow(r, window) != 0 || r->windows[window].view == nullptr) {
    return kRenderBadIndex;
  }
  TmqMapWindow& w = r->windows[window];
  saved.index = window;
  saved.clip = w.drawClip;
  saved.windowClip = w.clip;
  const int32_t savedWidth = w.drawWidth, savedHeight = w.drawHeight;
  void* savedArea = d->workArea;
  // The walker reads its work area from the display, so the caller's is lent to it for this
  // picture. From here to the end there is no early return, and none may be added, as the
  // restoring steps below must run.
  d->workArea = q.workArea;
  g_scratch = &scratch;

  TmqRoutePieceCollector collector;
  collector.display = d;
  collector.window = window;
  collector.drawFlags = (q.mode & 0x1F) << 3;
  if ((d->routeWindowFlags & (1u << 3)) == 0) collector.drawFlags |= kRouteWindowBranches;

  int32_t result = 0;
  if (r->beforeDraw != nullptr) r->beforeDraw(window, w.view, 0);
  const TmqTileViewRequest view{q.centreX,
                                q.centreY,
                                q.left,
                                q.top,
                                q.right,
                                q.bottom,
                                q.anchorX,
                                q.anchorY,
                                q.scale,
                                q.perspective > 0 ? 1 : 0,
                                std::clamp<int32_t>(r->pitch, 0, 89),
                                q.rotation};
  result = tmq_tile_SetWindowView(r, &view, window);
  if (result == 0) {
    TmqTileView* v = w.view;
    // The scale step comes first, as the style group and both rule rows are looked up with it;
    // FindRule then reads the step and ruleRow16 from the view.
    v->scaleStep = tmq_tile_FindScaleStep(r, q.scale, q.perspective > 0 ? 1 : 0);
    v->levelScale = tmq_tile_MapStyleGroup(r->style, v->scaleStep);
    v->ruleRow16 = tmq_tile_FindRuleRow16(r, v->scaleStep);
    v->ruleRow12 = tmq_tile_FindRuleRow12(r, v->scaleStep);
    tmq_tile_SetDrawClip(r, q.left, q.top, q.right - q.left + 1, q.bottom - q.top + 1, window);
    // The labels keep within the window's clip rectangle: the picture's rectangle.
    w.clip = TmqWindowRect{q.left, q.top, q.right, q.bottom};
    const float factor = v->unitsPerPixelXf;
    // The arc step is 3 pixels in map units, at least 1: a factor of 0.1 would round to 0.
    Picture picture{d, r, q, window, v, factor, std::max<int32_t>(1, Scaled(3, factor))};
    // Without a view record the picture is still drawn, through the window's own view, but without
    // labels.
    const bool viewed = UpdatePictureView(r, *v, q, w);
    g_projection = viewed ? &g_pictureView : nullptr;
    if (q.mode != 0 && viewed)
      picture.labelled = tmq_tile_BeginRouteWindowLabels(r, &g_pictureView, window,
                                                          TmqDynaBox{q.left, q.top, q.right, q.bottom});
    result = q.mode == 0 ? RouteAhead(picture) : RouteMap(picture, collector, routePresent);
    if (q.mode != 0) picture.AfterDraw(kStagePictureDone);
    if (picture.labelled) tmq_tile_EndRouteWindowLabels(r);
  }

  // Everything the picture changed goes back.
  tmq_tile_SetDrawSize(r, savedWidth, savedHeight, window);
  w.drawClip = saved.clip;
  w.clip = saved.windowClip;
  d->workArea = savedArea;
  g_scratch = nullptr;
  g_projection = nullptr;
  if (collector.buffer != nullptr) tmq_dal_free(collector.buffer);
  if (saved.temporary && window != r->mainWindow) tmq_tile_CloseWindows(r, window);
  return result;
}

// The record outlives the picture and stays as it was until the next one on the same thread. Being
// thread-local, it must be asked for on the thread that drew.
const TmqGlView& tmq_tile_RouteWindowGlView() { return g_pictureView; }
