/*
 * Draws the traffic lines of a view into a software window and feeds the same lines to a GL
 * builder. The pass fetches each cell's line and class blocks, the block drawing picks the walk
 * for the layout, joins features into longer lines and sets a pen, and the line drawing projects,
 * simplifies and strokes them. The GL feed joins in a similar way but hands over rules and stored
 * points instead of drawing. The walks share the window's pen, blend state and work area, so the
 * work area must be held and the pen set before a line is stroked.
 */
#include "tile/traffic/traffic_lines.h"

#include <memory>
#include <new>
#include <vector>

#include "dal/base.h"
#include "dal/data_path.h"
#include "dal/status.h"
#include "tile/draw/draw.h"
#include "tile/raster/pattern.h"
#include "tile/raster/pixel_mix.h"
#include "tile/raster/simplify.h"
#include "tile/raster/stroke_writers.h"
#include "tile/raster/work_area.h"
#include "tile/render/windows.h"
#include "util/geometry.h"

namespace {

// Features are joined only when both of these bits agree, so a feature that may take the default
// class never runs on into one that may not.
constexpr uint32_t kJoinBits = kTrafficFeatureDefaultClass | kTrafficFeatureJoinFlag;
constexpr uint32_t kClassKeyBits = 0x3FFFF;  // class word bits 0-17

constexpr int32_t kTrafficFarMargin = 2048;
constexpr int kGlUnreachable = -203;  // a block of the GL feed cannot be fetched

// Stands in when the context has no decoder of its own. The stored pair only has meaning within
// the cell's rectangle and level, so both are looked up for each point; without a rectangle the
// point becomes (0, 0).
void DecodeWithEngine(uint32_t cellId, uint16_t u, uint16_t v, int32_t* x, int32_t* y) {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const int32_t id = static_cast<int32_t>(cellId);
  if (tmq_dal_cell_rect(id, &x0, &y0, &x1, &y1) < 0) {
    *x = 0;
    *y = 0;
    return;
  }
  tmq_dal_decode_level_point(u, v, tmq_dal_get_cell_level(id), x0, y0, x1, y1, x, y);
}

// The stored points of one feature appended to out (from out[*n]), a point equal
// to the previous stored one dropped; at most `capacity` points in all.
void CollectPoints(const TmqTrafficContext* ctx, const TmqTrafficLineBlock& block, const TmqTrafficFeature& f,
                   TmqMapPoint* out, int32_t* n, int32_t capacity, bool* havePrev, TmqMapPoint* prevRaw) {
  auto decode = ctx->decodePoint16 != nullptr ? ctx->decodePoint16 : DecodeWithEngine;
  // The capacity limits the index in out, not the points added by this call, so a caller can
  // append several features by passing the same n again.
  for (int32_t j = 0; j < f.pointCount && *n < capacity; ++j) {
    TmqMapPoint raw;
    tmq_tile_ReadTrafficPoint(block, f.pointOffset, j, &raw.x, &raw.y);
    // Compares stored values, before any decoding. As the previous point is carried over between
    // calls, two joined features of three points that share one give five points, not six.
    if (*havePrev && tmq_geo_SamePoint(raw, *prevRaw)) continue;
    *havePrev = true;
    *prevRaw = raw;
    if (block.points16) {
      decode(block.cellId, static_cast<uint16_t>(raw.x), static_cast<uint16_t>(raw.y), &out[*n].x, &out[*n].y);
    } else {
      out[*n] = raw;
    }
    ++*n;
  }
}

// Tests only the bounding box, so a line that bends around the view can pass without touching it.
// An empty line never passes.
bool BoundsMeetView(const TmqMapPoint* points, int32_t n, const TmqTileView* view) {
  if (n <= 0) return false;
  TmqMapRect box{points[0].x, points[0].y, points[0].x, points[0].y};
  for (int32_t i = 1; i < n; ++i) {
    if (points[i].x < box.xmin) box.xmin = points[i].x;
    if (points[i].x > box.xmax) box.xmax = points[i].x;
    if (points[i].y < box.ymin) box.ymin = points[i].y;
    if (points[i].y > box.ymax) box.ymax = points[i].y;
  }
  const TmqMapRect rect{view->drawMapRect.minX, view->drawMapRect.minY, view->drawMapRect.maxX,
                        view->drawMapRect.maxY};
  return tmq_geo_RectsOverlap(&box, &rect) != 0;
}

// Receives no pen, so it depends on the one the caller has already set for this window. A pixel
// type without a writer gives -8.
int StrokeSolid(TmqTileRenderer* r, const TmqTileView* view, const int32_t* points, int32_t count, int window) {
  switch (r->windows[window].PixelType()) {
    case 2:
      return tmq_tile_StrokePolyline16(r, view, points, count, 0, 0, window, 0);
    case 3:
      return tmq_tile_StrokePolyline24(r, view, points, count, 0, 0, window, 0);
    case 4:
      return tmq_tile_StrokePolyline32(r, view, points, count, 0, 0, window, 0);
    default:
      return -8;
  }
}

// Strokes view-plane points on the ground of a tilted view, in runs cut at the near
// edge of the ground (the camera cannot see behind it).
void StrokeOnGround(TmqTileRenderer* r, const TmqTileView* view, const TmqMapPoint* points, int32_t count,
                    int window) {
  const int32_t edge = view->planeBounds.minY;
  std::vector<int32_t> run;
  auto flush = [&] {
    // A run holds three values per point, so six values are the two points a stroke needs at
    // least. Shorter runs are dropped.
    if (run.size() >= 6) tmq_tile_DrawPolyline3D(r, view, run.data(), static_cast<int32_t>(run.size() / 3), window, 0);
    run.clear();
  };
  for (int32_t i = 0; i < count; ++i) {
    const TmqMapPoint& p = points[i];
    if (i > 0) {
      const TmqMapPoint& q = points[i - 1];
      // The two points lie on different sides of the edge, so their y values differ and the
      // division is sound. From (0, -10) to (40, 30) with the edge at 0, t is 0.25 and the cut
      // point is (10, 0).
      if ((q.y >= edge) != (p.y >= edge)) {
        const double t = static_cast<double>(edge - q.y) / static_cast<double>(p.y - q.y);
        run.insert(run.end(), {q.x + static_cast<int32_t>(t * (p.x - q.x)), edge, 0});
        // When the line leaves the ground, the cut point ends the run. When it comes back, the cut
        // point starts the next run and p follows it below.
        if (p.y < edge) flush();
      }
    }
    if (p.y >= edge) run.insert(run.end(), {p.x, p.y, 0});
  }
  flush();
}

// The class record of a feature, the default class when allowed, or null.
const TmqTrafficClass* ClassOfFeature(const TmqTrafficSettings* s, const TmqTrafficFeature& f,
                                      const TmqTrafficClass* classes, int32_t classCount, bool defaultAvailable) {
  // A record found in the table wins over the default. The default needs either the caller's flag
  // or the feature's own bit, and is withheld when everything is hidden.
  const TmqTrafficClass* cls =
      classes != nullptr ? tmq_tile_FindTrafficClass(f.classId, classCount, classes) : nullptr;
  if (cls != nullptr) return cls;
  if (s->Hidden() != kTrafficHiddenAll && (defaultAvailable || (f.word & kTrafficFeatureDefaultClass) != 0)) {
    return &kTrafficDefaultClass;
  }
  return nullptr;
}

const TmqLineStyle* PenOfClass(const TmqTrafficContext* ctx, const TmqTrafficClass* cls, const TmqTileView* view,
                               int window) {
  // The rule that fits both class and view comes first. If there is none, or its pen cannot be
  // set, the class's general style is tried; null means the feature is not drawn.
  if (const TmqDrawRule* rule = tmq_tile_FindTrafficRule(ctx->settings, cls, view)) {
    if (const TmqLineStyle* pen = tmq_tile_SetTrafficRulePen(ctx->renderer, rule, window)) return pen;
  }
  const int32_t ruleClass = tmq_tile_TrafficStyleOfClass(ctx->settings, 0, 0, cls);
  return ruleClass < 0 ? nullptr : tmq_tile_SetTrafficPen(ctx->renderer, ruleClass, window);
}

// Window state the block drawing changes and puts back.
class BlockDrawScope {
 public:
  // Build this only after the work area was acquired, because the destructor releases it. Each
  // later return from the block drawing then gives the area back and restores the flags.
  BlockDrawScope(TmqTileRenderer* r, int window) : r_(r), window_(window), w_(r->windows[window]) {
    savedTests_ = w_.pixelTestFlags;
    savedBlend_ = w_.forceBlend32;
    tmq_tile_SetDepthMode(r, 0, 0, window);
    w_.pixelTestFlags = 1;
    // An incoming 2 asks for drawing with 0, and an incoming 0 for drawing with 1; other values
    // stay. The destructor puts the incoming value back, so a caller that set 2 finds 2 again and
    // must clear it.
    if (w_.forceBlend32 == 2) {
      w_.forceBlend32 = 0;
    } else if (w_.forceBlend32 == 0) {
      w_.forceBlend32 = 1;
      savedBlend_ = 0;
    }
  }
  ~BlockDrawScope() {
    w_.pixelTestFlags = savedTests_;
    w_.forceBlend32 = savedBlend_;
    tmq_tile_ReleaseWorkArea(r_, window_);
  }

 private:
  TmqTileRenderer* r_;
  int window_;
  TmqMapWindow& w_;
  uint8_t savedTests_ = 0;
  uint8_t savedBlend_ = 0;
};

}  // namespace

// Expects the pen to be set for the window already and the work area to be held. Returns -8 for a
// bad window, -4 without screen points and -1 when fewer than two distinct points remain. A result
// of 0 also covers a line that the hook took over, and the stroke's own result is not passed on.
int tmq_tile_DrawTrafficLine(TmqTileRenderer* r, const TmqTileView* view, const TmqLineStyle* pen,
                             const TmqMapPoint* mapPoints, int32_t count, TmqTrafficLineHook hook,
                             TmqTrafficLineRecord* record) {
  if (r == nullptr || view == nullptr || pen == nullptr || mapPoints == nullptr || count < 2) return -1;
  // Keeps the projected points within the limit for one line; points past it are ignored.
  if (count > kTrafficMaxLinePoints) count = kTrafficMaxLinePoints;
  const int window = view->windowIndex;
  if (tmq_tile_CheckWindow(r, window) != 0) return -8;
  TmqMapWindow& w = r->windows[window];
  if (w.workArea == nullptr || w.workArea->screenPoints == nullptr) return -4;
  // The screen polyline is built at the start of the window's screen points; the
  // map points come from the caller's own buffer, so the two never overlap.
  auto* out = reinterpret_cast<TmqMapPoint*>(w.workArea->screenPoints);
  const bool perspective = view->Kind() == kViewKindPerspective;
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0 && tmq_geo_SamePoint(mapPoints[i], mapPoints[i - 1])) continue;
    TmqMapPoint s;
    // Tilted views keep view-plane points: the perspective stroker projects them
    // and narrows the line with distance.
    const int projected = perspective ? tmq_tile_MapToViewPlane(view, mapPoints[i].x, mapPoints[i].y, &s.x, &s.y)
                                      : tmq_tile_MapToScreen(view, mapPoints[i].x, mapPoints[i].y, &s.x, &s.y);
    // A point that cannot be projected is left out, and its neighbours are then connected
    // directly.
    if (projected != 0) continue;
    // Different map points can land on the same pixel, so equality is tested again after
    // projection. This leaves no zero-length segments for the strokers.
    if (kept > 0 && tmq_geo_SamePoint(s, out[kept - 1])) continue;
    out[kept++] = s;
  }
  if (kept < 2) return -1;
  // A closed line has no chord between its ends for the simplification to measure against. The
  // closing point is taken off first and put back after: A B C D A is simplified as A B C D, and
  // if all four stay, the line has five points again.
  if (tmq_geo_SamePoint(out[0], out[kept - 1])) {
    int32_t open = kept - 1;
    tmq_tile_SimplifyPolyline(out, &open, 1);
    out[open] = out[0];
    kept = open + 1;
  } else {
    tmq_tile_SimplifyPolyline(out, &kept, 1);
  }
  // Also catches a closed line whose open part shrank to a single point, which would come back as
  // two equal points.
  if (kept < 2 || (kept == 2 && tmq_geo_SamePoint(out[0], out[1]))) return -1;
  // Declared out here because the record still points to this buffer when the hook is called again
  // after the stroke. The record's points are not valid once this function returns.
  std::vector<TmqMapPoint> hookPoints;
  if (hook != nullptr && record != nullptr) {
    record->points = out;
    if (perspective) {
      // The hook sees screen points; the plane points stay for the stroke.
      hookPoints.resize(static_cast<size_t>(kept));
      for (int32_t i = 0; i < kept; ++i) {
        tmq_tile_ProjectPlanePoint(view, out[i].x, out[i].y, &hookPoints[i].x, &hookPoints[i].y);
      }
      record->points = hookPoints.data();
    }
    record->count = kept;
    // An answer of 0 or 1 ends the line here, without a stroke and without the second hook call.
    // Any other answer lets the drawing go on.
    const int answer = hook(window, kTrafficHookBefore, 0, &view->drawMapRect, 0, record);
    if (answer == 0 || answer == 1) return 0;
  }
  const int16_t savedBase = w.widthBase;
  const int16_t savedStep = w.widthStep;
  const uint8_t savedClipMode = w.segmentClipMode;
  // Lines reaching far beyond the window (damaged or far-off points) are cut to
  // the clip before stroking, so that no stroke walks millions of pixels outside it.
  for (int32_t i = 0; i < kept && !perspective; ++i) {
    // With the clip's right side at 800, x = 2848 is still accepted and 2849 switches clipping on.
    // Tilted views are left out of the loop because their points are plane coordinates, which
    // cannot be compared with the window's clip.
    if (out[i].x < w.drawClip.left - kTrafficFarMargin || out[i].x > w.drawClip.right + kTrafficFarMargin ||
        out[i].y < w.drawClip.top - kTrafficFarMargin || out[i].y > w.drawClip.bottom + kTrafficFarMargin) {
      // Adds bit 0 to the mode, so 0 becomes 1 and 2 becomes 3. One far point is enough, hence the
      // break.
      if (w.segmentClipMode != 3) w.segmentClipMode |= 1;
      break;
    }
  }
  w.widthBase = 5;
  // The step grows as the view's scale step falls: with 20 steps in all, scale step 15 gives 5 and
  // scale step 12 gives 8.
  w.widthStep = static_cast<int16_t>(r->scaleSteps3dCount - view->scaleStep);
  // Reads the points as consecutive x, y values, which relies on TmqMapPoint being just two 32-bit
  // integers.
  const auto* flat = reinterpret_cast<const int32_t*>(out);
  // Only solid lines of tilted views need the cut at the ground's near edge here. Patterned lines
  // go to one function for both kinds of view, which gets the pen and the view; in a tilted view
  // its points are plane points.
  if (perspective && pen->PatternKind() == 0) {
    StrokeOnGround(r, view, out, kept, window);
  } else if (pen->PatternKind() != 0) {
    tmq_tile_DrawPolyline(r, view, kept, flat, pen, window);
  } else {
    StrokeSolid(r, view, flat, kept, window);
  }
  // The width and clip settings belong to the window and serve other drawing too, so they are put
  // back before the hook runs again.
  w.widthBase = savedBase;
  w.widthStep = savedStep;
  w.segmentClipMode = savedClipMode;
  if (hook != nullptr && record != nullptr) hook(window, kTrafficHookAfter, 0, &view->drawMapRect, 0, record);
  return 0;
}

int tmq_tile_DrawTrafficBlocks(const TmqTrafficContext* ctx, TmqTileView* view, const TmqTrafficBlockRef* blocks,
                               int32_t blockCount, const TmqTrafficClass* classes, int32_t classCount, int window) {
  if (ctx == nullptr || ctx->renderer == nullptr || ctx->settings == nullptr || view == nullptr) return -8;
  TmqTileRenderer* r = ctx->renderer;
  if (tmq_tile_CheckWindow(r, window) != 0) return -8;
  if (tmq_tile_AcquireWorkArea(r, window) < 0) return -4;
  BlockDrawScope scope(r, window);
  // Stands after the scope so that an empty call still releases the work area.
  if (blocks == nullptr || blockCount <= 0) return 0;
  std::unique_ptr<TmqMapPoint[]> points(new (std::nothrow) TmqMapPoint[kTrafficCollectPoints]);
  if (!points) return -4;
  // Written into the caller's view before any rule is looked up for it, and not put back
  // afterwards.
  tmq_tile_SetViewZoomCode(view, tmq_tile_TrafficZoomBand(view->scale));
  const TmqTrafficSettings* s = ctx->settings;

  TmqTrafficLineBlock first;
  // The first block decides for the whole call: its layout picks the walk, and if it is too short
  // for a header nothing is drawn at all. Blocks passed together should therefore share one
  // layout.
  if (!tmq_tile_ReadTrafficLineBlock(blocks[0].data, blocks[0].size, &first)) return 0;
  if (first.older) {
    return tmq_tile_DrawTrafficBlocksV1(ctx, view, points.get(), blocks, blockCount, classes, classCount, window);
  }
  // Also read from the first block only and then applied to the features of all blocks in this
  // call.
  const bool defaultAvailable = s->NoClassTable() || (first.format & kTrafficFormatDefaultClass) != 0;

  for (int32_t b = 0; b < blockCount; ++b) {
    TmqTrafficLineBlock block;
    if (!tmq_tile_ReadTrafficLineBlock(blocks[b].data, blocks[b].size, &block) || !block.usable) continue;
    int32_t i = 0;
    while (i < block.featureCount) {
      if (ctx->Cancelled()) return kTileWalkCancelled;
      TmqTrafficFeature f;
      // A feature with fewer than two points cannot start a line, though a single point may still
      // be joined to one below.
      if (!tmq_tile_ReadTrafficFeature(block, i, &f) || f.pointCount < 2) {
        ++i;
        continue;
      }
      const TmqTrafficClass* cls = ClassOfFeature(s, f, classes, classCount, defaultAvailable);
      if (cls == nullptr || s->IsHidden(TrafficCondition(cls->word))) {
        ++i;
        continue;
      }
      const TmqLineStyle* pen = PenOfClass(ctx, cls, view, window);
      if (pen == nullptr) {
        ++i;
        continue;
      }
      // Following features that continue this one under the same class are joined.
      int32_t total = f.pointCount;
      int32_t j = i + 1;
      for (; j < block.featureCount; ++j) {
        TmqTrafficFeature g;
        if (!tmq_tile_ReadTrafficFeature(block, j, &g) || g.pointCount < 1) break;
        // Whole features are joined or none of it: at 1533 points, one of 469 still fits the limit
        // of 2002, while one of 470 starts a new line.
        if (total + g.pointCount > kTrafficMaxLinePoints || (g.word & kJoinBits) != (f.word & kJoinBits)) break;
        const TmqTrafficClass* gc = ClassOfFeature(s, g, classes, classCount, defaultAvailable);
        if (gc == nullptr || s->IsHidden(TrafficCondition(gc->word))) break;
        // Compares the low class bits and not the ids, so different links of the same class can
        // form one line under one pen.
        if ((gc->word & kClassKeyBits) != (cls->word & kClassKeyBits)) break;
        // The point stored just before g's run is compared with g's first point. Where runs follow
        // one another, that is the end of the previous feature, so equal values mean the line goes
        // on. A position before the point area ends the joining.
        const int32_t before = g.pointOffset - block.PointSize();
        if (before < block.pointArea || !block.data.has(before, block.PointSize())) break;
        TmqMapPoint a, c;
        tmq_tile_ReadTrafficPoint(block, before, 0, &a.x, &a.y);
        tmq_tile_ReadTrafficPoint(block, g.pointOffset, 0, &c.x, &c.y);
        if (!tmq_geo_SamePoint(a, c)) break;
        total += g.pointCount;
      }
      int32_t n = 0;
      bool havePrev = false;
      TmqMapPoint prevRaw{};
      // The duplicate state is shared by all features of the line, so each repeated joint is
      // collected once.
      for (int32_t k = i; k < j; ++k) {
        TmqTrafficFeature g;
        if (tmq_tile_ReadTrafficFeature(block, k, &g)) {
          CollectPoints(ctx, block, g, points.get(), &n, kTrafficMaxLinePoints, &havePrev, &prevRaw);
        }
      }
      // The test covers the joined line as a whole; a part outside the view is still drawn along
      // with the rest.
      if (BoundsMeetView(points.get(), n, view)) {
        TmqTrafficLineRecord record{nullptr, 0, 0, cls->word};
        tmq_tile_DrawTrafficLine(r, view, pen, points.get(), n, s->lineHook, &record);
      }
      // Continues after the last joined feature. As j is at least i + 1, the loop always advances.
      i = j;
    }
  }
  return 0;
}

// Walks blocks of the older layout, by groups where a block has them and otherwise feature by
// feature. The point buffer must hold kTrafficCollectPoints entries, because the group drawing is
// told that size. Unlike the current walk it looks styles up by class id, uses no default class
// and calls no line hook.
int tmq_tile_DrawTrafficBlocksV1(const TmqTrafficContext* ctx, TmqTileView* view, TmqMapPoint* pointBuffer,
                                 const TmqTrafficBlockRef* blocks, int32_t blockCount, const TmqTrafficClass* classes,
                                 int32_t classCount, int window) {
  const TmqTrafficSettings* s = ctx->settings;
  for (int32_t b = 0; b < blockCount; ++b) {
    TmqTrafficLineBlock block;
    if (!tmq_tile_ReadTrafficLineBlock(blocks[b].data, blocks[b].size, &block) || !block.usable) continue;
    if (block.groupCount > 0) {
      // Only cancelling stops the walk; other results of the group drawing are ignored and the
      // next block follows.
      if (tmq_tile_DrawTrafficGroups(ctx, view, block, classes, classCount, pointBuffer, kTrafficCollectPoints,
                                     window) == kTileWalkCancelled) {
        return kTileWalkCancelled;
      }
      continue;
    }
    for (int32_t i = 0; i < block.featureCount; ++i) {
      if (ctx->Cancelled()) return kTileWalkCancelled;
      TmqTrafficFeature f;
      if (!tmq_tile_ReadTrafficFeature(block, i, &f) || f.pointCount == 0) continue;
      int32_t n = 0;
      bool havePrev = false;
      TmqMapPoint prevRaw{};
      CollectPoints(ctx, block, f, pointBuffer, &n, kTrafficMaxLinePoints, &havePrev, &prevRaw);
      if (!BoundsMeetView(pointBuffer, n, view)) continue;
      const int32_t ruleClass = tmq_tile_TrafficStyleOfClass(s, f.classId, classCount, classes);
      if (ruleClass < 0) continue;
      const TmqLineStyle* pen = tmq_tile_SetTrafficPen(ctx->renderer, ruleClass, window);
      if (pen == nullptr) continue;
      tmq_tile_DrawTrafficLine(ctx->renderer, view, pen, pointBuffer, n, nullptr, nullptr);
    }
  }
  return 0;
}

// Gathers the features of each group into runs of one rule class, all in one buffer, and strokes
// the runs after the group is read. It returns -1 for a block without groups, and a cancelled walk
// stops between groups.
int tmq_tile_DrawTrafficGroups(const TmqTrafficContext* ctx, TmqTileView* view, const TmqTrafficLineBlock& block,
                               const TmqTrafficClass* classes, int32_t classCount, TmqMapPoint* pointBuffer,
                               int32_t capacity, int window) {
  if (block.groupCount <= 0) return -1;
  struct Run {
    int32_t first;
    int32_t count;
    int32_t ruleClass;
  };
  std::vector<Run> runs;
  runs.reserve(kTrafficMaxRuns);
  for (int32_t gi = 0; gi < block.groupCount; ++gi) {
    if (ctx->Cancelled()) return kTileWalkCancelled;
    TmqTrafficGroup group;
    if (!tmq_tile_ReadTrafficGroup(block, gi, &group)) continue;
    runs.clear();
    // The first free index in the buffer. It moves on only when a feature is kept, so the next
    // feature overwrites the points of a rejected one.
    int32_t t = 0;
    bool broken = false;
    // The group's last feature is inclusive, and both ends come unchecked from the block. They are
    // clamped to the feature table, and a reversed pair simply gives an empty loop.
    const int32_t last = group.last < block.featureCount ? group.last : block.featureCount - 1;
    for (int32_t i = group.first < 0 ? 0 : group.first; i <= last; ++i) {
      TmqTrafficFeature f;
      if (!tmq_tile_ReadTrafficFeature(block, i, &f) || f.pointCount == 0) continue;
      // Decode the feature where it would go, then decide whether it is kept.
      if (t >= capacity || f.pointCount > capacity - t) break;
      int32_t n = t;
      bool havePrev = false;
      TmqMapPoint prevRaw{};
      CollectPoints(ctx, block, f, pointBuffer, &n, capacity, &havePrev, &prevRaw);
      const int32_t ruleClass = tmq_tile_TrafficStyleOfClass(ctx->settings, f.classId, classCount, classes);
      if (!BoundsMeetView(pointBuffer + t, n - t, view) || ruleClass < 0) {
        // A rejected feature leaves a gap, so the next kept one may not extend the run before it.
        // While nothing has been kept there is no run to break.
        if (t > 0) broken = true;
        continue;
      }
      // No end points are compared here; neighbours in the group with the same class count as one
      // line. Features of 3 and 4 points, a rejected one and one of 2, all of one class, give the
      // runs (0, 7) and (7, 2) as start and count.
      if (!runs.empty() && !broken && runs.back().ruleClass == ruleClass) {
        runs.back().count += n - t;
      } else {
        // At the limit the gathering stops, and the runs found so far are still drawn.
        if (static_cast<int32_t>(runs.size()) >= kTrafficMaxRuns) break;
        runs.push_back({t, n - t, ruleClass});
      }
      broken = false;
      t = n;
    }
    for (const Run& run : runs) {
      const TmqLineStyle* pen = tmq_tile_SetTrafficPen(ctx->renderer, run.ruleClass, window);
      if (pen == nullptr) continue;
      tmq_tile_DrawTrafficLine(ctx->renderer, view, pen, pointBuffer + run.first, run.count, nullptr, nullptr);
    }
  }
  return 0;
}

// Draws the traffic of all listed cells and returns kTmqDalRequested when a block is still on its
// way, so the caller can draw again later. Cells that fail in another way are skipped without
// changing the result. A non-zero answer from the cell lister is returned as it is.
int tmq_tile_DrawTrafficPass(const TmqTrafficContext* ctx, TmqTileView* view, int window) {
  if (ctx == nullptr || ctx->renderer == nullptr || ctx->settings == nullptr || view == nullptr ||
      ctx->listViewCells == nullptr) {
    return -1;
  }
  int32_t cells[kWorkCellCount];
  int32_t cellCount = 0;
  const int listed = ctx->listViewCells(ctx->listUser, view, kTrafficCellKind, cells, kWorkCellCount, &cellCount);
  if (listed != 0) return listed;
  if (cellCount > kWorkCellCount) cellCount = kWorkCellCount;
  const TmqTrafficSettings* s = ctx->settings;
  int32_t zoom = tmq_tile_GridScaleToZoom(&ctx->renderer->tileGrid, view->scale);
  // A maximum of 0 means no limit. With a maximum of 15, zoom 17 asks for blocks of level 15.
  if (s->MaxLevel() != 0 && static_cast<int32_t>(s->MaxLevel()) < zoom) zoom = static_cast<int32_t>(s->MaxLevel());
  auto query = [ctx](const TmqFeatureKey* key, TmqDalCell* cell) {
    return ctx->query != nullptr ? ctx->query(key, cell) : tmq_dal_query(key, cell, nullptr, 0);
  };
  // Has to match the query above: cells from the context's own query go back through its own
  // release, which knows how their data was allocated.
  auto release = [ctx](TmqDalCell* cell) {
    if (ctx->release != nullptr) {
      ctx->release(cell);
    } else {
      tmq_dal_free_cell(cell);
    }
  };
  bool waiting = false;
  // Reused from cell to cell. The class records of a cell point into it, so they are only good
  // until the next cell is read.
  std::vector<TmqTrafficClass> classes;
  for (int32_t c = 0; c < cellCount; ++c) {
    if (ctx->Cancelled()) return kTileWalkCancelled;
    TmqFeatureKey lineKey{}, classKey{};
    tmq_dal_make_key8(cells[c], kTrafficLineSubKind, zoom, &lineKey);
    tmq_dal_make_key8(cells[c], kTrafficClassSubKind, zoom, &classKey);
    TmqDalCell line{}, cls{};
    bool haveLine = false, haveClass = false;
    int rc;
    // Without a class table the lines matter most: they are fetched first, and a missing class
    // block still lets them be drawn. Otherwise the class block is required, and the lines are not
    // even asked for until it is there.
    if (s->NoClassTable()) {
      rc = query(&lineKey, &line);
      if (rc == 0) {
        haveLine = true;
        const int rc2 = query(&classKey, &cls);
        if (rc2 == 0) {
          haveClass = true;
        } else if (rc2 == kTmqDalRequested) {
          waiting = true;
        }
        // Only "no data" is forgiven. A class block that is still requested or has failed keeps
        // the lines of this cell from being drawn now.
        rc = rc2 == kTmqDalNoData ? 0 : rc2;
      }
    } else {
      rc = query(&classKey, &cls);
      if (rc == 0) {
        haveClass = true;
        rc = query(&lineKey, &line);
        haveLine = rc == 0;
      }
    }
    if (rc == kTmqDalRequested) waiting = true;
    if (rc == 0 && haveLine) {
      TmqTrafficClassBlock classBlock;
      tmq_tile_ReadTrafficClasses(haveClass ? cls.data : nullptr, cls.size, &classes, &classBlock);
      TmqMapWindow& w = ctx->renderer->windows[window];
      // Makes the block drawing run with blend mode 0 instead of 1. Its scope puts the 2 back at
      // the end, which is why the mode is cleared after the call.
      w.forceBlend32 = 2;
      const TmqTrafficBlockRef ref{line.data, line.size};
      const int drawn = tmq_tile_DrawTrafficBlocks(ctx, view, &ref, 1, classBlock.count > 0 ? classBlock.records : nullptr,
                                                   classBlock.count, window);
      w.forceBlend32 = 0;
      if (haveLine) release(&line);
      if (haveClass) release(&cls);
      // Checked after both blocks were released, so a cancelled pass holds on to nothing.
      if (drawn == kTileWalkCancelled) return kTileWalkCancelled;
      continue;
    }
    // Reached when the cell was not drawn; one block may have arrived without the other and still
    // has to be released.
    if (haveLine) release(&line);
    if (haveClass) release(&cls);
  }
  return waiting ? kTmqDalRequested : 0;
}

// Passes the traffic lines of the cells to the builder as a rule followed by a run of stored
// points. With a cellCount of 0 the cells are listed from the view into the caller's array, which
// must then have room for kWorkCellCount entries. The stamp returned is the smallest among the
// class blocks used, or -1 without any.
int tmq_tile_FeedTrafficGl(const TmqTrafficContext* ctx, const TmqTileView* view, int32_t* cells, int32_t cellCount,
                           int32_t zoom, TmqTrafficGlBuilder* builder, int32_t* stampOut) {
  if (stampOut != nullptr) *stampOut = -1;
  if (ctx == nullptr || ctx->settings == nullptr || builder == nullptr || cells == nullptr) return -1;
  if (cellCount == 0) {
    if (ctx->listViewCells == nullptr || view == nullptr) return -1;
    const int listed = ctx->listViewCells(ctx->listUser, view, kTrafficCellKind, cells, kWorkCellCount, &cellCount);
    if (listed != 0) return listed;
  }
  if (cellCount > kWorkCellCount) cellCount = kWorkCellCount;
  const TmqTrafficSettings* s = ctx->settings;
  bool pending = false, unreachable = false;
  int last = 0;
  // Wider than the stamps, so that -1 can mean "none yet" beside any unsigned 32-bit stamp.
  int64_t smallest = -1;
  std::vector<TmqTrafficClass> classes;
  for (int32_t c = 0; c < cellCount && !ctx->Cancelled(); ++c) {
    TmqFeatureKey lineKey{}, classKey{};
    tmq_dal_make_key8(cells[c], kTrafficLineSubKind, zoom, &lineKey);
    tmq_dal_make_key8(cells[c], kTrafficClassSubKind, zoom, &classKey);
    TmqDalCell line{}, cls{};
    int rc = ctx->query != nullptr ? ctx->query(&lineKey, &line) : tmq_dal_query(&lineKey, &line, nullptr, 0);
    const bool haveLine = rc == 0;
    bool haveClass = false;
    if (haveLine) {
      const int rc2 = ctx->query != nullptr ? ctx->query(&classKey, &cls) : tmq_dal_query(&classKey, &cls, nullptr, 0);
      haveClass = rc2 == 0;
      // A missing class block is accepted only when the settings work without a class table; any
      // other class result replaces the line block's success and the cell is skipped.
      if (!haveClass && !(rc2 == kTmqDalNoData && s->NoClassTable())) rc = rc2;
    }
    last = rc;
    if (rc == kTmqDalRequested) pending = true;
    if (rc == kTmqDalServiceRefused) unreachable = true;
    TmqTrafficLineBlock block;
    // Blocks of the older layout are not fed to the builder.
    if (rc == 0 && tmq_tile_ReadTrafficLineBlock(line.data, line.size, &block) && block.usable && !block.older) {
      TmqTrafficClassBlock cb;
      tmq_tile_ReadTrafficClasses(haveClass ? cls.data : nullptr, cls.size, &classes, &cb);
      if (haveClass && (smallest < 0 || cb.stamp < smallest)) smallest = cb.stamp;
      const TmqTrafficClass* records = cb.count > 0 ? cb.records : nullptr;
      // Decided for each block here, while the software drawing takes it from the first block of a
      // call.
      const bool defaultAvailable = s->NoClassTable() || (block.format & kTrafficFormatDefaultClass) != 0;
      int32_t i = 0;
      while (i < block.featureCount) {
        TmqTrafficFeature f;
        if (!tmq_tile_ReadTrafficFeature(block, i, &f) || f.pointCount < 2) {
          ++i;
          continue;
        }
        const TmqTrafficClass* k = ClassOfFeature(s, f, records, cb.count, defaultAvailable);
        if (k == nullptr || s->IsHidden(TrafficCondition(k->word))) {
          ++i;
          continue;
        }
        // The same order of choice as for the software pens, but only the rule is looked up; no
        // pen is set in a window.
        const TmqDrawRule* rule = tmq_tile_FindTrafficRule(s, k, view);
        if (rule == nullptr) {
          const int32_t ruleClass = tmq_tile_TrafficStyleOfClass(s, 0, 0, k);
          rule = ruleClass < 0 ? nullptr : tmq_tile_FindTrafficClassRule(ctx->renderer, ruleClass);
        }
        int32_t total = f.pointCount;
        int32_t j = i + 1;
        for (; j < block.featureCount; ++j) {
          TmqTrafficFeature g;
          if (!tmq_tile_ReadTrafficFeature(block, j, &g) || g.pointCount < 1) break;
          if (total + g.pointCount > kTrafficMaxLinePoints || (g.word & kJoinBits) != (f.word & kJoinBits)) break;
          const TmqTrafficClass* gk = ClassOfFeature(s, g, records, cb.count, defaultAvailable);
          if (gk == nullptr || s->IsHidden(TrafficCondition(gk->word))) break;
          // Stricter than the software joining: this further attribute of the class word has to
          // agree as well.
          if ((gk->word & kClassKeyBits) != (k->word & kClassKeyBits) || TrafficAttrC(gk->word) != TrafficAttrC(k->word)) {
            break;
          }
          // The features continue one another in the point area: the whole run is contiguous.
          if (g.pointOffset != f.pointOffset + static_cast<int32_t>(total) * block.PointSize()) break;
          // Joined features must share their joint point. It stays in the run twice, so two
          // features of three points are handed over as six.
          TmqMapPoint a, b;
          tmq_tile_ReadTrafficPoint(block, g.pointOffset - block.PointSize(), 0, &a.x, &a.y);
          tmq_tile_ReadTrafficPoint(block, g.pointOffset, 0, &b.x, &b.y);
          if (!tmq_geo_SamePoint(a, b)) break;
          total += g.pointCount;
        }
        // The points are offered only after the builder has accepted the rule with 0. A line
        // without a rule is passed over, and the whole joined run is checked against the block
        // once more.
        if (rule != nullptr && builder->takeRule != nullptr && builder->takeRule(builder->user, rule, 50) == 0 &&
            builder->takePoints != nullptr && block.data.has(f.pointOffset, static_cast<int64_t>(total) * block.PointSize())) {
          // The pointer leads into the line block, which is released at the end of this cell, so
          // the builder must be done with the points or have copied them when it returns. 16-bit
          // points are passed undecoded and marked with 1.
          builder->takePoints(builder->user, block.data.data + f.pointOffset, -1, 0, block.points16 ? 1 : 0,
                              total < kTrafficMaxLinePoints ? total : kTrafficMaxLinePoints);
        }
        i = j;
      }
    }
    if (haveLine) (ctx->release != nullptr ? ctx->release(&line) : tmq_dal_free_cell(&line));
    if (haveClass) (ctx->release != nullptr ? ctx->release(&cls) : tmq_dal_free_cell(&cls));
  }
  if (stampOut != nullptr) *stampOut = static_cast<int32_t>(smallest);
  // Blocks on their way come before unreachable ones, since asking again can still complete the
  // picture. Otherwise the result is that of the last cell handled, so an earlier cell's other
  // failure does not show.
  if (pending) return kTmqDalRequested;
  if (unreachable) return kGlUnreachable;
  return last;
}
