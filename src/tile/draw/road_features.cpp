// Road and line features: which records a pass draws and with which class and pen,
// the box tests against the view, and the two strokers (flat polylines, and
// polylines with level heights and tick marks).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "dal/data_path.h"
#include "tile/draw/draw.h"
#include "tile/draw/line_styles.h"
#include "tile/dyna/dyna.h"
#include "tile/raster/pattern.h"
#include "tile/raster/stroke_writers.h"
#include "tile/render/coord_utils.h"
#include "tile/route/feature_accessors.h"
#include "tile/style/style_lookup.h"
#include "tile/view/pens.h"
#include "util/clip.h"

namespace {

constexpr int32_t kMaxRuns = 128;
constexpr uint32_t kViewElevatedRoads = 1u << 14;

bool Overlap(const int32_t b[4], const TmqViewMapRect& m) {
  return b[0] <= m.maxX && b[2] >= m.minX && b[1] <= m.maxY && b[3] >= m.minY;
}
bool OverlapScreen(const int32_t b[4], const TmqWindowRect& m) {
  return b[0] <= m.right && b[2] >= m.left && b[1] <= m.bottom && b[3] >= m.top;
}

// The box test of the drawers: against the strips of a scrolled image, else
// against the rectangle the caller names.
bool BoxVisible(const TmqTileRenderer* r, const TmqTileView* v, const int32_t box[4], const TmqViewMapRect& plain) {
  const TmqTileView* own = r->windows[v->windowIndex].view;
  const uint32_t flags = own != nullptr ? own->flags : v->flags;
  if ((flags & kViewMayScroll) != 0) {
    if (((v->flags >> kViewStripCountShift) & 7u) == 0) return Overlap(box, v->drawMapRect);
    return Overlap(box, v->drawMapRect) || Overlap(box, v->stripMapRect);
  }
  return Overlap(box, plain);
}

void Decode(const TmqDalCell* cursor, const uint8_t* points, int32_t i, int32_t* x, int32_t* y) {
  tmq_dal_decode_point(cursor, rd_u16(points + 4 * static_cast<int64_t>(i)),
                       rd_u16(points + 4 * static_cast<int64_t>(i) + 2), x, y);
}

bool Patterned(const TmqLineStyle* s) {
  const int16_t k = tmq_tile_LineKind(s);
  return k == kLineKindDashed || k == kLineKindTwoColour;
}

int32_t RoundAway(float v) { return static_cast<int32_t>(v < 0 ? v - 0.5f : v + 0.5f); }

}  // namespace

int tmq_tile_StrokeFeatureFlat(TmqTileRenderer* r, int window, const TmqTileView* v, const TmqDalCell* cursor,
                               const uint8_t* points, int32_t count, int32_t* out, int32_t direction,
                               const TmqLineStyle* style) {
  if (v->Kind() != kViewKindPerspective) {
    for (int32_t i = 0; i < count; ++i) {
      int32_t x, y;
      Decode(cursor, points, i, &x, &y);
      tmq_tile_MapToScreen(v, x, y, &out[2 * i], &out[2 * i + 1]);
    }
    if (Patterned(style)) {
      tmq_tile_DrawPolyline(r, v, count, out, style, window);
    } else {
      tmq_tile_DrawWidePolyline(r, out, count, direction, window);
    }
    return 0;
  }
  // Perspective windows stroke on the ground plane: the round-join stroker takes
  // view-plane points and clips them to the visible ground itself.
  for (int32_t i = 0; i < count; ++i) {
    int32_t x, y;
    Decode(cursor, points, i, &x, &y);
    tmq_tile_MapToViewPlane(v, x, y, &out[3 * i], &out[3 * i + 1]);
    out[3 * i + 2] = 0;
  }
  tmq_tile_DrawPolyline3D(r, v, out, count, window, direction);
  return 0;
}

int tmq_tile_DrawTickMarks(TmqTileRenderer* r, const TmqTileView* v, int window, const int32_t* out, int32_t count,
                           const TmqTickPattern* pattern, int32_t lineWidth) {
  if (r == nullptr || v == nullptr || out == nullptr || window < 0 || window >= kMapWindowCount) return -1;
  TmqMapWindow& w = r->windows[window];
  const int32_t spacing = pattern != nullptr ? pattern->tickSpacing : 0;
  // A spacing of 0 or less from the style file would divide by zero: no ticks.
  if (pattern == nullptr || spacing <= 0) return -1;
  const int16_t penKind = w.penKind, borderIndex = w.penBorderIndex, fillIndex = w.penFillIndex;
  const int16_t borderWidth = w.penBorderWidth, penWidth = w.penWidth;
  const uint32_t borderColour = w.penBorderColour, fillColour = w.penFillColour;
  tmq_tile_SetPen(r, 0, pattern->tickWidth, 0, 0, tmq_tile_GetColour(pattern->patternColour, r->style), window);
  const float half = 0.5f * static_cast<float>(lineWidth);
  int32_t z = 0;
  for (int32_t i = 0; i < count; ++i) z = std::max(z, out[3 * i + 2]);
  for (int32_t j = 0; j + 1 < count; ++j) {
    const int32_t x0 = out[3 * j], y0 = out[3 * j + 1], x1 = out[3 * j + 3], y1 = out[3 * j + 4];
    const int64_t dx = int64_t{x1} - x0, dy = int64_t{y0} - y1;
    const int64_t length = static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    if (length < (spacing >> 1)) continue;
    const int64_t m = length / spacing;
    const int64_t k0 = (m > 0 && j > 0) ? 1 : 0;
    const float across = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) + M_PI / 2);
    const float cx = static_cast<float>(std::cos(across) * half), cy = static_cast<float>(std::sin(across) * half);
    const float ox = static_cast<float>(std::cos(across + M_PI) * half);
    const float oy = static_cast<float>(std::sin(across + M_PI) * half);
    for (int64_t k = k0; k <= m; ++k) {
      const float t = m == 0 ? (static_cast<float>(k) + 0.5f) * spacing / static_cast<float>(length)
                             : static_cast<float>(k) * spacing / static_cast<float>(length);
      const float mx = x0 + t * static_cast<float>(dx), my = y0 - t * static_cast<float>(dy);
      int32_t tick[6] = {RoundAway(mx + cx), RoundAway(my - cy), z, RoundAway(mx + ox), RoundAway(my - oy), z};
      tmq_tile_DrawPolyline3D(r, v, tick, 2, window, 0);
    }
  }
  w.penKind = penKind, w.penBorderIndex = borderIndex, w.penFillIndex = fillIndex;
  w.penBorderWidth = borderWidth, w.penWidth = penWidth;
  w.penBorderColour = borderColour, w.penFillColour = fillColour;
  return 0;
}

int tmq_tile_StrokeFeatureLevels(TmqTileRenderer* r, int window, const TmqTileView* v, const TmqDalCell* cursor,
                                 const uint8_t* points, int32_t count, int32_t* out, int32_t arrowDirection,
                                 const TmqLineStyle* style, int32_t startLevel, int32_t endLevel) {
  const int16_t kind = tmq_tile_LineKind(style);
  const bool perspective = v->Kind() == kViewKindPerspective;
  if (style != nullptr && kind != kLineKindPlain && kind != kLineKindTicks) {
    const int stride = perspective && kind == kLineKindDashed ? 3 : 2;
    for (int32_t i = 0; i < count; ++i) {
      int32_t x, y;
      Decode(cursor, points, i, &x, &y);
      int32_t* p = out + stride * static_cast<int64_t>(i);
      if (perspective) {
        tmq_tile_MapToViewPlane(v, x, y, &p[0], &p[1]);
      } else {
        tmq_tile_MapToScreen(v, x, y, &p[0], &p[1]);
      }
      if (stride == 3) p[2] = 0;
    }
    if (!perspective) {
      tmq_tile_DrawPolyline(r, v, count, out, style, window);
      return 0;
    }
    TmqVisibleRun runs[kMaxRuns];
    const int n = tmq_tile_SplitVisibleRuns(v, out, count, stride == 3 ? 1 : 0, runs, kMaxRuns);
    const TmqViewMapRect& b = v->planeBounds;
    for (int k = 0; k < n; ++k) {
      int32_t* run = out + stride * static_cast<int64_t>(runs[k].first);
      const int32_t c = runs[k].count;
      if (c >= 2) {
        tmq_geo_ClipSegmentToRect(&run[0], &run[1], &run[stride], &run[stride + 1], b.minX, b.minY, b.maxX, b.maxY);
        int32_t* last = run + stride * (c - 2);
        tmq_geo_ClipSegmentToRect(&last[0], &last[1], &last[stride], &last[stride + 1], b.minX, b.minY, b.maxX,
                                  b.maxY);
      }
      if (stride == 3) {
        tmq_tile_DrawPolyline3D(r, v, run, c, window, arrowDirection);
      } else {
        for (int32_t j = 0; j < c; ++j) {
          int32_t sx = 0, sy = 0, d = 0, cy = 0;
          tmq_tile_ProjectPointF(v, run[2 * j], run[2 * j + 1], v->cameraDistance, &sx, &sy, &d, &cy);
          run[2 * j] = sx, run[2 * j + 1] = sy;
        }
        tmq_tile_DrawPolyline(r, v, c, run, style, window);
      }
    }
    return 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    int32_t x, y;
    Decode(cursor, points, i, &x, &y);
    int32_t* p = out + 3 * static_cast<int64_t>(i);
    if (perspective) {
      tmq_tile_MapToViewPlane(v, x, y, &p[0], &p[1]);
    } else {
      tmq_tile_MapToScreen(v, x, y, &p[0], &p[1]);
    }
    p[2] = 0;
  }
  tmq_tile_SetPointLevelHeights(r, v, out, count, startLevel, endLevel);
  TmqMapWindow& w = r->windows[window];
  const uint8_t savedMarkEnds = w.markEnds;
  if (kind == kLineKindTicks) {
    w.markEnds = 1;
    arrowDirection = 0;
  }
  tmq_tile_DrawPolyline3D(r, v, out, count, window, arrowDirection);
  w.markEnds = savedMarkEnds;
  if (kind != kLineKindTicks || style->width < 3 || perspective) return 0;
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  const TmqTickPattern* pattern = nullptr;
  for (int i = 0; i < std::min<int>(s.tickPatternCount, kTickPatternCapacity); ++i) {
    if (s.tickPatterns[i].patternId == static_cast<int16_t>(style->spare)) {
      pattern = &s.tickPatterns[i];
      break;
    }
  }
  tmq_tile_DrawTickMarks(r, v, window, out, count, pattern, style->width);
  return 0;
}

int tmq_tile_DrawLineFeature(TmqTileRenderer* r, int window, TmqDalCell* cursor, const TmqTileView* v,
                             const TmqLineStyle* style, int32_t* out) {
  const ByteSpan rec = tmq_tile_CurrentRecord(cursor);
  if (!rec.has(0, shape_record::kPointsLayer0)) return -1;
  const int32_t count = rec.u32(shape_record::kCountWord) & 0xFFFF;
  if (count == 0) return -1;
  if (count > kMaxFeaturePoints) return kDrawTooManyPoints;
  const int at = tmq_tile_DrawSettings(r).areaLayer == 21 ? shape_record::kPointsLayer21 : shape_record::kPointsLayer0;
  if (!rec.has(at, int64_t{count} * 4)) return -1;
  int32_t box[4];
  tmq_tile_TransformRect(cursor, rec, shape_record::kBox, box);
  if (!BoxVisible(r, v, box, v->drawMapRect)) return 0;
  if (v->Kind() == kViewKindPerspective) {
    int32_t screen[4];
    tmq_tile_ProjectRectBounds(v, box, 0, 0, screen);
    if (screen[3] - screen[1] < 3 && screen[2] - screen[0] < 3) return 0;
  }
  return tmq_tile_StrokeFeatureLevels(r, window, v, cursor, rec.data + at, count, out,
                                      style != nullptr ? tmq_tile_LineKind(style) : 0, style, 0, 0);
}

namespace {

constexpr int32_t kLorryNameScale = 76437;  // finer scales mark roads open to lorries alone
constexpr char16_t kLorryPrefix[] = u"(货车)";
constexpr int kLorryNameUnits = 16;         // of the name after the prefix
constexpr int kRoadNameUnits = 20;
constexpr uint32_t kUseLorries = 4;
constexpr int32_t kNewerPointData = 22;

// The road's name offered to the road-name labels of the dyna text, when the
// renderer's switches ask for road names: only while the frame draws the
// lists' road names (else its label pass names the roads), not while the
// label engine labels the roads of a flat view of the newer data, and not for
// a road form of 3 or more or a district the renderer hides.
void OfferRoadName(TmqTileRenderer* r, TmqTileView* v, TmqDalCell* cursor, const uint8_t* points, int32_t count,
                   const int32_t box[4], int32_t classCode, uint32_t form, uint32_t use, int32_t labelMode, const TmqLabelRule* labelStyle) {
  if (!r->dynaText.roadNamesDrawn) return;
  const bool perspective = v->Kind() == kViewKindPerspective;
  if (!perspective && tmq_tile_MapDataReady() == kNewerPointData &&
      ((tmq_tile_DrawSettings(r).modeFlags >> 28) & 7u) == 1)
    return;
  if (((r->display.labelFlags >> 2) & 3u) == 0 && labelMode == 0) return;
  if (form >= 3 || tmq_tile_IsDistrictShown(r, classCode % 100) == 0) return;
  char16_t name[kRoadNameUnits + 1] = {};
  if (tmq_tile_CopyFeatureName(cursor, name, kRoadNameUnits + 1) == 0) return;
  if (use == kUseLorries && v->scale < kLorryNameScale) {
    char16_t marked[kRoadNameUnits + 1] = {};
    int n = 0;
    for (const char16_t* c = kLorryPrefix; *c != 0; ++c) marked[n++] = *c;
    for (int i = 0; i < kLorryNameUnits && name[i] != 0 && n < kRoadNameUnits; ++i) marked[n++] = name[i];
    std::copy(std::begin(marked), std::end(marked), std::begin(name));
  }
  const TmqRoadLabelStyle style = tmq_tile_RoadLabelStyleOf(
      r, v, labelStyle != nullptr ? labelStyle : tmq_tile_RoadLabelRule(r, v, classCode));
  tmq_tile_PlaceRoadLabel(r, v, cursor, name, points, count, box, classCode, 0, style);
}

}  // namespace

int tmq_tile_DrawRoadFeature(TmqTileRenderer* r, int window, TmqDalCell* cursor, TmqTileView* v,
                             const TmqLineStyle** style, int32_t passMode, int32_t labelMode, int32_t classCode,
                             int32_t* out, const TmqLabelRule* labelStyle) {
  const ByteSpan rec = tmq_tile_CurrentRecord(cursor);
  const bool kind17 = cursor != nullptr && cursor->group.type == 17;
  const int size = kind17 ? road_record::kSizeKind17 : road_record::kSizeKind5;
  if (!rec.has(0, size)) return -1;
  const int32_t count = rec.i16(road_record::kPointCount);
  if (count < 2) return -1;
  const uint32_t flags = rec.u32(road_record::kFlags);
  if (((flags >> 12) & 0xFu) == 1) return 0;
  if (count > kMaxFeaturePoints) return kDrawTooManyPoints;
  const int32_t first = rec.i32(road_record::kFirstPoint);
  if (first < 0) return -1;
  const uint8_t* points = tmq_tile_PoolPoints(cursor, first, count);
  if (points == nullptr) return -1;
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  const uint32_t form = flags & 0xFu;
  int32_t direction = (form == 3 || form == 5 || classCode % 100 < 59) ? static_cast<int32_t>((flags >> 4) & 3u) : 0;
  int32_t start = 0, end = 0;
  if (kind17) {
    start = static_cast<int8_t>(rec.u8(road_record::kStartLevel));
    end = static_cast<int8_t>(rec.u8(road_record::kEndLevel));
  } else if (s.roadLevelHook != nullptr) {
    int8_t a = 0, b = 0, spare = 0;
    s.roadLevelHook(s.host, cursor->cell_id, rec.i16(0), &a, &b, &spare);
    start = a, end = b;
  }
  const bool perspective = v->Kind() == kViewKindPerspective;
  if (kind17 && perspective && (s.flagWord & (1u << 13)) != 0 && (s.flagWord & (1u << 16)) == 0 &&
      (rec.u16(road_record::kLevelFlags) & (1u << 9)) != 0 && (start > 0 || end > 0))
    return 0;
  const uint32_t use = kind17 ? (flags >> 16) & 0xFu : 0;
  int32_t penClass = classCode;
  if (((flags >> 8) & 0xFu) == 1) {
    penClass = classCode + 50000;
  } else if (((flags >> 4) & 3u) == 3) {
    penClass = classCode + 42000;
  } else if (kind17 && use == 4) {
    penClass = classCode + 43000;
  }
  if (passMode == 0) {
    if (start > 0 || end > 0) {
      v->flags |= kViewElevatedRoads;
      return 0;
    }
  } else if (passMode > 0 && passMode != 3) {
    if (start <= 0 && end <= 0) return 0;
  }
  TmqMapWindow& w = r->windows[window];
  if (w.depthOn != 1) start = end = 0;
  int32_t box[4];
  tmq_tile_TransformRect(cursor, rec, road_record::kBox, box);
  if (!BoxVisible(r, v, box, v->Kind() == kViewKindPlain ? v->marginMapRect : v->drawMapRect)) return 0;
  if (perspective) {
    int32_t screen[4];
    tmq_tile_ProjectRectBounds(v, box, start, end, screen);
    if (tmq_tile_IsClearOfPanels(r, v, (screen[0] + screen[2]) / 2, screen[3]) == 0 ||
        !OverlapScreen(screen, v->screenRect))
      return 0;
  } else if (v->scale > kDepthScaleLimit) {
    const int32_t suffix = classCode % 100;
    if (w.depthBuffer != nullptr && (r->options & 1u) != 0 && (suffix == 60 || suffix == 66)) {
      start = end = suffix - 50;
    } else if (w.penBorderWidth > 0) {
      start = end = 1;
    }
  }
  if (((r->display.labelFlags >> 16) & 3u) == 0) direction = 0;
  const TmqTileView* own = w.view;
  // A plain view's road outside the area being drawn is not stroked; its name is still offered.
  if (v->Kind() == kViewKindPlain && (own == nullptr || (own->flags & kViewMayScroll) == 0) &&
      !Overlap(box, v->drawMapRect)) {
    OfferRoadName(r, v, cursor, points, count, box, classCode, form, use, labelMode, labelStyle);
    return 0;
  }
  if (r->glScene.roadStrokesCovered != 0) {
    OfferRoadName(r, v, cursor, points, count, box, classCode, form, use, labelMode, labelStyle);
    return 0;
  }
  int setup = 0;
  if (penClass != classCode) setup = tmq_tile_SetupRoadStyle(r, v, penClass, nullptr, nullptr, style, nullptr);
  const TmqLineStyle* current = style != nullptr ? *style : nullptr;
  const int16_t savedWidth = w.penWidth;
  const bool halve = form == 3 || (form == 5 && tmq_tile_LineKind(current) == kLineKindPlain);
  if (halve && w.penWidth > 1) w.penWidth = static_cast<int16_t>(w.penWidth >> 1);
  if (((r->display.mapFlags >> 16) & 7u) != 0) {
    tmq_tile_StrokeFeatureLevels(r, window, v, cursor, points, count, out, direction, current, start, end);
  } else {
    tmq_tile_StrokeFeatureFlat(r, window, v, cursor, points, count, out, direction, current);
  }
  w.penWidth = savedWidth;
  if (penClass != classCode && setup >= 0 && setup != classCode)
    tmq_tile_SetupRoadStyle(r, v, classCode, nullptr, nullptr, style, nullptr);
  OfferRoadName(r, v, cursor, points, count, box, classCode, form, use, labelMode, labelStyle);
  return 0;
}
