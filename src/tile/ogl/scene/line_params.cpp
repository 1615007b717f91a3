/*
 * Turns a draw rule and a view into the measures of a line mesh, and map points into float points
 * with heights. Widths, texture repeats and end lengths come out in the view's metres, from pixel
 * sizes or from metric class widths. Point building thins the line, measures the kept segments and
 * spreads the height between two levels by the share of length covered. While a ramp is being
 * built, z holds the length of the segment leading to the point; only the final pass turns it into
 * a height.
 */
#include "tile/ogl/scene/line_params.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dal/data_path.h"
#include "tile/ogl/scene/gl_camera_matrices.h"
#include "tile/ogl/texture/tile_textures.h"
#include "tile/overlay/line_style_factor.h"
#include "tile/renderer.h"
#include "tile/style/style_lookup.h"
#include "tile/style/style_tables.h"
#include "tile/view/mercator.h"
#include "tile/view/view.h"
#include "util/geo_types.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kLineStyleKind = 5;
constexpr int kKindDotted = 1;
constexpr int kKindPattern = 5;
constexpr int kKindImage = 6;
constexpr int kKindBorderKept = 20;
constexpr int32_t kBorderExtra = 4;  // a border is at least this wider than the fill
constexpr int32_t kPlainExtra = 1;
constexpr int32_t kEndWithoutBorder = 4;
constexpr int32_t kEndWithBorder = 8;
constexpr float kKeptMinimum = 1e-7f;
constexpr float kMaxJoinAngle = kPi / 4;
constexpr float kMaxEndThreshold = 0.5f;
constexpr int kStoreyMagnitudeAll = 100;

// Join step: the largest of 4, 3, 2, 1 units whose angle 2 x step / width stays
// within a quarter turn.
float JoinStep(float unit, float width) {
  // With unit 1 and width 8, step 4 gives an angle of 1.0, above the limit of about 0.785; step 3
  // gives 0.75 and is taken. A zero width, or one too narrow for any step, falls back to one unit.
  for (int k = 4; k >= 1; --k) {
    const float step = static_cast<float>(k) * unit;
    if (width != 0 && 2.0f * step / width <= kMaxJoinAngle) return step;
  }
  return unit;
}

const TmqTextureRecord* Pattern(const TmqStyleTables* t, int16_t id) {
  if (t == nullptr) return nullptr;
  for (int i = 0; i < t->textureCount && i < kStyleTextureCapacity; ++i)
    if (t->textures[i].id == id) return &t->textures[i];
  return nullptr;
}

// A power of two has a single bit set, so v & (v - 1) is zero: 64 passes, 48 does not. Zero and
// negative sizes pass as well.
bool PowerOfTwoOrZero(int32_t v) { return v <= 0 || (v & (v - 1)) == 0; }

// Brings an angle into [-pi, pi) by at most one turn, so the input may lie no more than one turn
// outside.
float Fold(float a) {
  if (a >= kPi) a -= 2 * kPi;
  if (a < -kPi) a += 2 * kPi;
  return a;
}

double Distance(const TmqGlFloatPoint& a, const TmqGlFloatPoint& b) {
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Map point i of the source in map units.
void SourcePoint(const TmqGlPointSource* src, const void* points, int32_t i, int32_t* x, int32_t* y) {
  // Map points take 8 bytes each, two 32-bit integers; encoded points take 4, two 16-bit values.
  // memcpy reads them without requiring alignment. No source means map points.
  const auto* bytes = static_cast<const uint8_t*>(points);
  if (src == nullptr || src->recordKind == kGlPointsMapKind) {
    std::memcpy(x, bytes + 8 * i, sizeof(int32_t));
    std::memcpy(y, bytes + 8 * i + 4, sizeof(int32_t));
    return;
  }
  uint16_t u = 0, v = 0;
  std::memcpy(&u, bytes + 4 * i, sizeof(u));
  std::memcpy(&v, bytes + 4 * i + 2, sizeof(v));
  if (src->recordKind == kGlPointsLevelKind)
    tmq_dal_decode_level_point(u, v, src->level, src->rect[0], src->rect[1], src->rect[2], src->rect[3], x, y);
  else
    tmq_dal_decode_point(src->cell, u, v, x, y);
}

}  // namespace

// Works on p in place: the width on entry is an input to the metric width, and an image line may
// keep its earlier width and join step. The early returns leave some fields of p as they were.
int tmq_gl_GetLineStyleParams(TmqTileRenderer* renderer, const TmqTileView* view, const TmqDrawRule* rule,
                              int32_t widthOverride, const TmqLineStyle** fillCache, const TmqLineStyle** borderCache,
                              TmqGlLineParams* p) {
  if (renderer == nullptr || view == nullptr || rule == nullptr || fillCache == nullptr || borderCache == nullptr ||
      p == nullptr)
    return kGlLineNoStyle;
  const TmqStyleTables* tables = renderer->style;
  // The fill cache is trusted only while the border cache is set. A caller moving to another rule
  // must therefore null the border cache, or the previous rule's styles are used; a rule without
  // outline looks its fill up on every call.
  if (*borderCache == nullptr) *fillCache = tmq_tile_GetLineStyle(tables, kLineStyleKind, rule->lineStyle);
  const TmqLineStyle* fill = *fillCache;
  if (fill == nullptr) return kGlLineNoStyle;
  const bool hasBorder = rule->outlineStyle >= 0;
  if (hasBorder && *borderCache == nullptr)
    *borderCache = tmq_tile_GetLineStyle(tables, kLineStyleKind, rule->outlineStyle);
  const TmqLineStyle* border = hasBorder ? *borderCache : nullptr;
  // Width in pixels. Fill 6 with border 8 gives 10, because the border must exceed the fill by 4;
  // fill 6 without a border style gives 7.
  int32_t c =
      border != nullptr ? std::max<int32_t>(border->width, fill->width + kBorderExtra) : fill->width + kPlainExtra;
  const float resX = static_cast<float>(view->metresPerPixelX), resY = static_cast<float>(view->metresPerPixelY);
  const float pixelFactor = renderer->glScene.pixelFactor;
  const bool metric = (view->flags & kViewMetricWidths) != 0;
  int kind = fill->PatternKind();
  if (metric) {
    // Metric widths know only plain and image-pattern lines.
    if (kind != 0 && kind != kKindImage) kind = 0;
    p->width = tmq_tile_GetStyleWidthFactor(renderer, rule->classValue, p->width, c);
    p->joinStep = JoinStep(resY, p->width);
    // Converts the metric width back to whole pixels for the repeat and end lengths below: 7.5
    // metres at 0.5 metres per pixel is 15. A zero resolution gives 0 instead of a division by
    // zero.
    c = resX != 0 ? static_cast<int32_t>(p->width / resX) : 0;
  } else if (!(p->width > kKeptMinimum && p->joinStep > kKeptMinimum && kind == kKindImage)) {
    // Skipped for an image line whose width and join step are both already set. Otherwise 10
    // pixels with factor 2 at 0.5 metres per pixel become 10 metres.
    p->width = static_cast<float>(c) * pixelFactor * resY;
    p->joinStep = JoinStep(pixelFactor * resY, p->width);
  }

  int mask = kGlLineClamped;
  switch (kind) {
    case kKindDotted:
      p->repeatAlong = 8.0f * static_cast<float>(c) * resX;
      mask = kGlLineRepeats;
      break;
    case kKindPattern: {
      // The style's spare field holds the texture id. Without that texture the function leaves at
      // once, before any repeat or end length is written.
      const TmqTextureRecord* pattern = Pattern(tables, static_cast<int16_t>(fill->spare));
      if (pattern == nullptr) return kGlLineClamped;
      p->repeatAlong = static_cast<float>(pattern->width) * (metric ? 1.0f : pixelFactor) * resX;
      mask = kGlLineRepeats;
      break;
    }
    case kKindImage: {
      const TmqTextureRecord* pattern = Pattern(tables, static_cast<int16_t>(fill->spare));
      // A usable image takes its end lengths from the texture height and returns here, bypassing
      // the common end computation. One that is missing or has an unsuitable size gets a repeat of
      // 4 pixels and goes on to it.
      if (pattern != nullptr && PowerOfTwoOrZero(pattern->width) && PowerOfTwoOrZero(pattern->height)) {
        const int32_t repeat = pattern->widthOverride != 0 ? pattern->widthOverride : pattern->width;
        p->repeatAlong = p->repeatAcross = static_cast<float>(repeat) * resX;
        p->secondEndLength = static_cast<float>(pattern->height) * resY;
        p->firstEndLength = metric ? p->width : p->secondEndLength;
        if (pattern->widthOverride == 0) return kGlLineClamped;
        return metric ? kGlLineRepeatsMetric : kGlLineRepeats;
      }
      p->repeatAlong = 4.0f * resX;
      break;
    }
    case kKindBorderKept:
      p->repeatAlong = 10.0f * static_cast<float>(c) * resX;
      mask = kGlLineRepeats;
      break;
    default: {
      float dash = 0;
      // An explicit override wins over the class dash, and the dash is asked for only with metric
      // widths. It is used unscaled, while the override counts in pixels.
      if (widthOverride != 0) {
        p->repeatAlong = static_cast<float>(widthOverride) * resX;
        mask = kGlLineRepeats;
      } else if (metric && tmq_tile_GetStyleDash(renderer, rule->classValue, &dash, nullptr) == 2) {
        p->repeatAlong = dash;
        mask = kGlLineRepeats;
      } else {
        p->repeatAlong = 4.0f * resX;
      }
      break;
    }
  }
  p->repeatAcross = p->repeatAlong;
  // A negative pixel width counts as 0 here. The result is then raised to at least 4 pixels, or 8
  // with a border style or a wide route, before conversion to metres.
  int32_t end = static_cast<int32_t>(tmq_gl_HalfPow2(static_cast<uint32_t>(std::max(c, 0))));
  end = std::max(end, border != nullptr ? kEndWithBorder : kEndWithoutBorder);
  if (renderer->glScene.WideRoute()) end = std::max(end, kEndWithBorder);
  p->firstEndLength = p->secondEndLength = static_cast<float>(end) * resX;
  return mask;
}

// Sums one weight per full ten levels plus a linear part of the next: level 25 gives w[0] + w[1] +
// 0.5 * w[2]. Magnitudes of 100 and more take the sum of all weights, and negative levels mirror
// the positive ones.
float tmq_gl_LevelHeight(const TmqTileRenderer* renderer, int8_t level) {
  const float* w = renderer->glScene.storeyWeights;
  const int magnitude = std::abs(static_cast<int>(level));
  float h = 0;
  if (magnitude >= kStoreyMagnitudeAll) {
    for (int i = 0; i < kGlStoreyWeights; ++i) h += w[i];
  } else {
    const int g = magnitude / 10;
    for (int i = 0; i < g; ++i) h += w[i];
    h += w[g] * 0.1f * static_cast<float>(magnitude - 10 * g);
  }
  return level < 0 ? -h : h;
}

// Fits a line end to a given cut direction, in radians. The direction is first turned by half a
// turn if it points to the segment's right, then the width is projected onto it.
float tmq_gl_CutLineEnd(const TmqGlFloatPoint seg[2], float* direction, float* width, float* offset) {
  const float a = Fold(std::atan2(seg[1].y - seg[0].y, seg[1].x - seg[0].x));
  const float b = Fold(a + kPi);
  float d = *direction;
  // Inside: within the half turn counter-clockwise from the segment. A segment
  // pointing along +x (a = 0) counts with the positive angles, else its ends
  // would get the negated width.
  const bool inside = (a < 0 && a < d && d < b) || (a >= 0 && ((a < d && d < kPi) || (-kPi < d && d < b)));
  if (!inside) d = Fold(d + kPi);
  *direction = d;
  // h is the normal on the left of the segment and l its angle to the cut. For a segment along +x,
  // width 10 and a cut at 60 degrees, l is 30 degrees: offset 2.5, width about 8.66. The offset is
  // taken first because it needs the uncut width.
  const float h = Fold(a + kPi / 2);
  float l = std::fabs(h - d);
  // Both angles are folded, so their difference can run the long way round: 305 degrees becomes
  // 55.
  if (l >= kPi) l = 2 * kPi - l;
  *offset = *width * 0.5f * std::sin(l);
  *width = *width * std::cos(l);
  return *width;
}

void tmq_gl_ReversePoints(TmqGlFloatPoint* points, int32_t count) {
  if (points == nullptr || count < 2) return;
  std::reverse(points, points + count);
}

// The buffer behind cursor needs room for count + 2 points: one in front for a rising split and
// one behind for a falling split. On success cursor is moved to the first point kept. endWidths
// holds the two end widths on entry and receives one width per kept point from index 2, so it
// needs count + 2 entries.
int32_t tmq_gl_MakeElevatedPoints(const TmqTileRenderer* renderer, const TmqGlPointSource* source, const void* points,
                                  int32_t count, int transition, float threshold, double originX, double originY,
                                  const int8_t levels[2], TmqGlFloatPoint** cursor, float* endWidths,
                                  float* endDirections) {
  if (renderer == nullptr || points == nullptr || cursor == nullptr || *cursor == nullptr || count <= 0) return 0;
  TmqGlFloatPoint* out = *cursor + 1;
  const float startHeight = tmq_gl_LevelHeight(renderer, levels[0]);
  const float endHeight = tmq_gl_LevelHeight(renderer, levels[1]);
  const bool widths = endWidths != nullptr;
  // Given widths force the length-measuring path even between equal levels, since widths are
  // interpolated by length too.
  const bool ramp = levels[0] != levels[1] || widths;
  if (widths) threshold = std::min((endWidths[0] + endWidths[1]) * 0.5f, kMaxEndThreshold);

  int32_t n = 0;
  double total = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t mx = 0, my = 0;
    SourcePoint(source, points, i, &mx, &my);
    double wx = 0, wy = 0;
    tmq_tile_DegToWebMercator(mx / kTmqUnitsPerDegree, my / kTmqUnitsPerDegree, &wx, &wy);
    // The origin is subtracted in double. Mercator values in the ten millions leave a float a step
    // of about one metre, while the small difference keeps its detail.
    TmqGlFloatPoint p{static_cast<float>(wx - originX), static_cast<float>(wy - originY), 0.0f};
    const bool last = i == count - 1;
    if (n == 0) {
      p.z = ramp ? 0.0f : startHeight;
      out[n++] = p;
      continue;
    }
    const double d = Distance(out[n - 1], p);
    if (ramp) {
      // Drops points within half the threshold of the last kept one, except that the final point
      // must survive to hold the line's end.
      if (2 * d <= threshold) {
        if (!last) continue;
        // The last point takes the place of the previous kept one.
        if (n == 1) {
          p.z = 0.0f;
          out[0] = p;
          continue;
        }
        // The replaced point's length leaves the total and the new one is measured from the point
        // before it. With threshold 2 and points at 0, 10 and 10.5, the end moves to 10.5 and the
        // total becomes 10.5, not 10.
        total -= out[n - 1].z;
        const double back = Distance(out[n - 2], p);
        p.z = static_cast<float>(back);
        total += back;
        out[n - 1] = p;
        continue;
      }
      p.z = static_cast<float>(d);
      total += d;
      out[n++] = p;
    } else {
      // A flat line keeps its last point however close it lies, and gets its final height right
      // away.
      if (!last && 4 * d * d < static_cast<double>(threshold) * threshold) continue;
      p.z = startHeight;
      total += d;
      out[n++] = p;
    }
  }

  float w0 = widths ? endWidths[0] : 0, w1 = widths ? endWidths[1] : 0;
  if (widths && n >= 2) {
    float first = endDirections != nullptr ? endDirections[0] : 0.0f;
    float second = endDirections != nullptr ? endDirections[1] : 0.0f;
    float offset = 0;
    tmq_gl_CutLineEnd(&out[0], &first, &w0, &offset);
    // The last two points form the segment here; with n = 2 it is the same segment as at the
    // start. Only x and y are read, so the lengths held in z do no harm.
    tmq_gl_CutLineEnd(&out[n - 2], &second, &w1, &offset);
    if (endDirections != nullptr) endDirections[0] = first, endDirections[1] = second;
  }

  if (total > 0 && ramp) {
    // Adds a point near the lower end of a ramp, inside the first segment when rising and the last
    // when falling. With threshold 1 and a segment of 10, it lies 2 from that end. A segment no
    // longer than four thresholds is split only if it is the whole line, at a quarter of its
    // length.
    if (!widths && n >= 2 && (transition == kGlRising || transition == kGlFalling)) {
      const bool rising = transition == kGlRising;
      const TmqGlFloatPoint& a = rising ? out[0] : out[n - 1];
      const TmqGlFloatPoint& b = rising ? out[1] : out[n - 2];
      const double length = rising ? out[1].z : out[n - 1].z;
      double v = -1;
      if (length > 4.0 * threshold)
        v = 2.0 * threshold;
      else if (n == 2)
        v = total / 4;
      if (v > 0 && length > 0) {
        const double k = v / length;
        TmqGlFloatPoint q{static_cast<float>(a.x + (b.x - a.x) * k), static_cast<float>(a.y + (b.y - a.y) * k),
                          static_cast<float>(rising ? v : length - v)};
        if (rising) {
          // The first point moves one element earlier; q takes its place.
          out[-1] = out[0];
          out[0] = q;
          // The segment's length is divided, not extended: 10 becomes 2 and 8, so the total stays
          // valid for the shares below.
          out[1].z = static_cast<float>(length - v);
          out -= 1;
        } else {
          out[n] = out[n - 1];
          out[n].z = static_cast<float>(v);
          out[n - 1] = q;
        }
        ++n;
      }
    }
    // Lengths become heights (and widths) by the share of the length so far.
    double along = 0;
    // Each z is read as a length before being overwritten with a height. From height 0 to 5 over a
    // length of 10, a point 2 along gets height 1.
    for (int32_t i = 0; i < n; ++i) {
      along += i == 0 ? 0.0 : out[i].z;
      const double share = along / total;
      if (widths) endWidths[2 + i] = static_cast<float>(w0 + (w1 - w0) * share);
      out[i].z = static_cast<float>(startHeight + (endHeight - startHeight) * share);
    }
    // Sets the ends to the exact values, free of rounding from the accumulated shares.
    out[0].z = startHeight;
    out[n - 1].z = endHeight;
    if (widths) {
      endWidths[2] = w0;
      endWidths[2 + n - 1] = w1;
    }
  } else if (ramp) {
    // Without any length there is no share to divide by, so every point takes the start height and
    // start width.
    for (int32_t i = 0; i < n; ++i) {
      out[i].z = startHeight;
      if (widths) endWidths[2 + i] = w0;
    }
  }
  *cursor = out;
  return n;
}
