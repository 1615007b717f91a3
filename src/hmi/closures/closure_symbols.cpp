// Closed roads over the map: scale buckets, pens, arrows along the closed
// sections and the blinking marker at their start.
#include "hmi/closures/closure_symbols.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/base_api_roads.h"
#include "hmi/closures/closure_data.h"
#include "hmi/map_view/map_view_services.h"
#include "tile/module.h"
#include "tile/tile.h"

namespace {

// Draws the closed sections of the route over the map. tmq_hmi_DrawClosureSections groups the hit
// list into runs of links and hands each run to draw_section, which fetches its shape, draws the
// line with arrows and puts a marker at the first point. Pens, arrows and markers are chosen by a
// bucket from 1 to 7 derived from the map's scale level. The blink phase is shared by all markers
// and moves on with each marker call.
constexpr int kBuckets = 7;
// Picture numbers in the tables are multiplied by this before use: 71910 becomes 7191000.
constexpr int32_t kPictureIdScale = 100;
constexpr int32_t kSectionLinks = 100;   // link references of one section at most
constexpr int32_t kSectionPoints = 500;  // shape points of one section at most
// Degrees of a radian as the arrow steps take it (180 / 3.1415926).
constexpr double kDegreesPerRadian = 57.295780490442965;
constexpr int32_t kDirectionStepDegrees = 10;

// Runs 0, 1, 2 and back to 0.
int g_blinkPhase = 0;

TmqMapViewServices& views() { return tmq_hmi_MapViewServices(); }

// The picture centred on (x, y) when the picture service has it.
void draw_centred(int32_t picture, int32_t x, int32_t y, int surface) {
  int32_t w = 0, h = 0;
  if (picture <= 0 || views().pictureSize == nullptr || views().drawPicture == nullptr ||
      views().pictureSize(picture, &w, &h) != 0)
    return;
  // Half the size is taken off in whole pixels, so a width of 33 shifts the picture by 16.
  views().drawPicture(picture, x - w / 2, y - h / 2, surface);
}

TmqTileRenderer* renderer() {
  const TmqHcMapState* map = tmq_hc_map_GetState();
  return map != nullptr ? map->renderer : nullptr;
}

// The map window a surface names: the main window for the overlay surface.
int window_of(int surface) {
  // A surface of 0 or above is already a window number. The -1 for anything unresolved makes the
  // callers draw nothing.
  if (surface >= 0) return surface;
  const TmqTileRenderer* r = renderer();
  return surface == kHmiSurfaceMain && r != nullptr ? r->mainWindow : -1;
}

// Arrows along the screen polyline every step pixels from the lead on.
void draw_arrows(int bucket, const std::vector<int32_t>& screen, int surface) {
  // Both distances run on across the segments, so the spacing stays even around corners instead of
  // starting again at each point.
  double next = kHmiClosureArrowLead, walked = 0;
  for (size_t i = 0; i + 3 < screen.size(); i += 2) {
    const double ax = screen[i], ay = screen[i + 1], dx = screen[i + 2] - ax, dy = screen[i + 3] - ay;
    const double len = std::hypot(dx, dy);
    // Repeated points would otherwise lead to a division by zero below.
    if (len <= 0) continue;
    // Screen rows grow downwards: the line's sine is taken upwards.
    const int32_t cosine = static_cast<int32_t>(std::lround(dx / len * 1024));
    const int32_t sineSign = -dy > 0 ? 1 : (-dy < 0 ? -1 : 0);
    for (; next <= walked + len; next += kHmiClosureArrowStep) {
      // The fraction along this segment: with walked 40, len 50 and next 65 it is 0.5, the middle.
      const double t = (next - walked) / len;
      const int32_t x = static_cast<int32_t>(std::lround(ax + dx * t)), y = static_cast<int32_t>(std::lround(ay + dy * t));
      if (bucket > 0) tmq_hmi_DrawClosureArrow(x, y, 0, 0, sineSign, cosine, surface);
    }
    walked += len;
  }
}

// One closed section: its shape drawn with the pen of the bucket and arrows
// along it, and the marker at its first point when that lies in the view.
void draw_section(const std::vector<TmqLinkRef>& refs, int bucket, int32_t scale, const int32_t view[4], int surface) {
  TmqTileRenderer* r = renderer();
  const int window = window_of(surface);
  if (refs.empty() || r == nullptr || window < 0) return;
  std::vector<TmqMapPoint> shape(kSectionPoints);
  // Goes in as the capacity of shape and comes back as the number of points; the clamp below keeps
  // the reads inside the vector.
  int32_t count = kSectionPoints;
  if (tmq_hc_GetLinksShapeAtLevel(refs.data(), static_cast<int32_t>(refs.size()), shape.data(), &count, scale) != 0)
    return;
  count = std::min(count, kSectionPoints);
  if (count < 1) return;
  std::vector<int32_t> points;
  points.reserve(static_cast<size_t>(count) * 2);
  for (int32_t i = 0; i < count; ++i) {
    points.push_back(shape[static_cast<size_t>(i)].x);
    points.push_back(shape[static_cast<size_t>(i)].y);
  }
  int32_t line = 0, edge = 0;
  tmq_hmi_ClosurePenWidths(bucket, &line, &edge);
  // Bucket 1 has a pen width of 0, so it gets neither line nor arrows, but the marker further down
  // is still considered.
  if (line > 0 && count >= 2) {
    std::vector<int32_t> buffer(points.size());
    tmq_tile_DrawOverlayPolyline(r, points.data(), buffer.data(), count, kHmiClosureLineColour, kHmiClosureEdgeColour,
                                 line, edge, nullptr, 1, 0, window);
    std::vector<int32_t> screen;
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
      int32_t sx = 0, sy = 0;
      // Stops at the first point that cannot be projected; arrows then follow only the part before
      // it.
      if (tmq_tile_MapToScreenSimple(r, points[i], points[i + 1], &sx, &sy, window) != 0) break;
      screen.push_back(sx);
      screen.push_back(sy);
    }
    draw_arrows(bucket, screen, window);
  }
  const TmqMapPoint first = shape[0];
  int32_t sx = 0, sy = 0;
  // The view rectangle's corners in either order (the map gives its top edge first).
  const bool inside = first.x >= std::min(view[0], view[2]) && first.x <= std::max(view[0], view[2]) &&
                      first.y >= std::min(view[1], view[3]) && first.y <= std::max(view[1], view[3]);
  // A projected position of exactly (0, 0) is not used for a marker.
  if (inside && tmq_tile_MapToScreenSimple(r, first.x, first.y, &sx, &sy, window) == 0 && (sx != 0 || sy != 0)) {
    const int32_t at[2] = {sx, sy};
    tmq_hmi_DrawClosureMarker(at, window);
  }
}

}  // namespace

// Low levels give high buckets: level 0 gives 7, level 5 gives 4, and 12 or more gives 1. The
// result is always within 1 to 7.
int tmq_hmi_ScaleBucket(int level) {
  if (level < 1) return 7;
  if (level < 2) return 6;
  if (level < 4) return 5;
  if (level < 7) return 4;
  if (level < 10) return 3;
  if (level < 12) return 2;
  return 1;
}

int tmq_hmi_MapScaleLevel() {
  const int level = views().scaleLevel != nullptr ? views().scaleLevel() : tmq_hc_map_GetScaleLevel();
  return tmq_hmi_ScaleBucket(level);
}

// A base of 0 means no arrow, which covers bucket 1 and values outside the range.
int32_t tmq_hmi_ClosureArrowBase(int bucket) {
  switch (bucket) {
    case 2:
    case 3:
    case 4:
      return 71910;
    case 5:
      return 68290;
    case 6:
      return 69850;
    case 7:
      return 71410;
    default:
      return 0;
  }
}

void tmq_hmi_ClosurePenWidths(int bucket, int32_t* line, int32_t* edge) {
  struct Pen {
    int32_t line, edge;
  };
  // Indexed directly by bucket, so entry 0 only fills the place before bucket 1.
  static constexpr Pen kPens[kBuckets + 1] = {{0, 0}, {0, 0}, {6, 2}, {6, 2}, {6, 2}, {7, 3}, {9, 3}, {15, 3}};
  const Pen p = bucket >= 1 && bucket <= kBuckets ? kPens[bucket] : Pen{0, 0};
  *line = p.line;
  *edge = p.edge;
}

int32_t tmq_hmi_ClosureArrowPicture(int bucket, int32_t x, int32_t y, int32_t sineSign, int32_t cosine1024,
                                    int32_t width, int32_t height) {
  if (x <= 1 || x == width - 1 || y <= 1 || y == height - 1) return 0;
  const int32_t base = tmq_hmi_ClosureArrowBase(bucket);
  if (base == 0) return 0;
  int32_t step = 0;
  // Buckets 2 to 4 keep step 0 and show one picture for every direction; from 5 on, the picture
  // follows the line in steps of 10 degrees.
  if (bucket >= 5) {
    // Clamped because acos is undefined outside -1 to 1.
    const double c = std::clamp(cosine1024 / 1024.0, -1.0, 1.0);
    // The cast drops the fraction. The factor is slightly above the exact one, so a right angle
    // comes out as 90 and not 89.
    int32_t degrees = static_cast<int32_t>(std::acos(c) * kDegreesPerRadian);
    // acos covers only 0 to 180 degrees, so the sign of the sine picks the half. Straight down has
    // cosine 0 and sign -1: 360 - 90 = 270, step 27, and for bucket 5 the picture (68290 + 270) *
    // 100 = 6856000. Level to the right gives 360, which the remainder brings back to 0.
    if (sineSign < 1) degrees = 360 - degrees;
    step = (degrees % 360) / kDirectionStepDegrees;
  }
  return (base + kDirectionStepDegrees * step) * kPictureIdScale;
}

int tmq_hmi_DrawClosureArrow(int32_t x, int32_t y, int32_t, int32_t, int32_t sineSign, int32_t cosine1024,
                             int surface) {
  const TmqTileRenderer* r = renderer();
  const int window = window_of(surface);
  // The window must pass this check before it is used as an index into the renderer's windows.
  if (r == nullptr || window < 0 || tmq_tile_CheckWindow(r, window) != 0) return 0;
  const TmqMapWindow& w = r->windows[window];
  const int32_t picture =
      tmq_hmi_ClosureArrowPicture(tmq_hmi_MapScaleLevel(), x, y, sineSign, cosine1024, w.width, w.height);
  draw_centred(picture, x, y, surface);
  return 0;
}

int32_t tmq_hmi_ClosureMarkerPicture(int bucket, int phase) {
  static constexpr int32_t kBlinkWide[3] = {66650, 66600, 66560};
  static constexpr int32_t kBlinkMiddle[3] = {67090, 67040, 67000};
  // Keeps the index inside the three-entry tables for any phase passed in.
  const int p = std::clamp(phase, 0, 2);
  switch (bucket) {
    case 1:
      return kBlinkWide[p] * kPictureIdScale;
    case 2:
    case 3:
      return kBlinkMiddle[p] * kPictureIdScale;
    case 4:
      // From bucket 4 on the phase is ignored and the marker does not blink.
      return 65120 * kPictureIdScale;
    case 5:
    case 6:
    case 7:
      return 65240 * kPictureIdScale;
    default:
      return 0;
  }
}

int tmq_hmi_DrawClosureMarker(const int32_t point[2], int surface) {
  const int bucket = tmq_hmi_MapScaleLevel();
  const int phase = g_blinkPhase;
  // The phase is read before it advances, so the first marker after a reset uses phase 0. It
  // advances even when point is null and nothing is drawn.
  g_blinkPhase = g_blinkPhase >= 2 ? 0 : g_blinkPhase + 1;
  const int32_t picture = tmq_hmi_ClosureMarkerPicture(bucket, phase);
  if (picture == 0) return 255;
  if (point != nullptr) draw_centred(picture, point[0], point[1], surface);
  // Tells the blinking buckets (0) from the steady ones (1).
  return bucket <= 3 ? 0 : 1;
}

void tmq_hmi_ResetClosureBlink() { g_blinkPhase = 0; }

int tmq_hmi_DrawClosureSections(int surface) {
  const TmqHmiClosureState& state = tmq_hmi_ClosureState();
  const TmqHmiClosureHit* hits = nullptr;
  const int32_t count = tmq_hmi_ClosureHitList(&hits);
  // Nothing in the 3-D heading-up view, without closure data or without a route.
  const int viewKind = views().viewKind != nullptr ? views().viewKind() : tmq_hc_map_GetViewKind();
  const TmqHmiClosureServices& sv = tmq_hmi_ClosureServices();
  // A missing routeExists hook counts as a route being present; the hit list then decides alone.
  if (viewKind == 2 || state.known <= 0 || count <= 0 || (sv.routeExists != nullptr && sv.routeExists() <= 0))
    return 0;
  const int level = views().scaleLevel != nullptr ? views().scaleLevel() : tmq_hc_map_GetScaleLevel();
  const int bucket = tmq_hmi_ScaleBucket(level);
  const int32_t scale = tmq_hc_map_GetScale(level);
  int32_t view[4] = {0, 0, -1, -1};
  if (views().viewRect != nullptr)
    views().viewRect(view);
  else
    tmq_hc_map_GetViewRect(view);
  std::vector<TmqLinkRef> refs;
  refs.reserve(kSectionLinks);
  for (int32_t i = 0; i < count; ++i) {
    const TmqHmiClosureHit& h = hits[i];
    TmqLinkRef ref{};
    // Moves the packed word into the link reference: the index in the low 16 bits, the direction
    // in bit 16. Word 22 is index 5 with the against bit, giving 5 + 65536 = 65541.
    ref.code = ((h.word >> kHmiHitLinkShift) & 0xFFFFu) | ((h.word & kHmiHitAgainst) ? 1u << 16 : 0u);
    ref.cell_id = h.cell;
    refs.push_back(ref);
    // A section ends where the next item does not continue it: continue bits 0, 1, 1, 0 give one
    // section of three links and one of a single link. Testing for the last item first keeps the
    // look-ahead inside the list.
    const bool last = i + 1 == count || (hits[i + 1].word & kHmiHitContinues) == 0;
    // A run longer than the limit is drawn in pieces: 250 links go out as 100, 100 and 50.
    if (last || static_cast<int32_t>(refs.size()) == kSectionLinks) {
      draw_section(refs, bucket, scale, view, surface);
      refs.clear();
    }
  }
  return 0;
}
