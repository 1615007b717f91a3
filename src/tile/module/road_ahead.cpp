// Road-ahead view: rotation, the extent of the road ahead and the automatic scale.
#include "tile/module/road_ahead.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "util/clamped_int.h"
#include "util/geodesy.h"
#include "util/geometry.h"

namespace {

// Keeps the state of a view of the road ahead and draws it through callbacks. A frame refreshes
// the current link and the links ahead when the position has changed, measures how far the road
// reaches in coordinates turned by the heading, derives rotation and scale, and passes the state
// to the draw callback. Bits in viewState tell which parts of the state still hold, and the saved
// fields describe the last frame that was drawn without error. Link search, side-road marking and
// the arrow section work on data handed in by the caller.
constexpr double kPi = 3.14159265358979323846;
// Used when no density is given, and the divisor of the density-scaled limits: at 133 dpi they
// equal the numbers written in the code, at 266 they double.
constexpr int32_t kDefaultDensity = 133;
constexpr int32_t kNearGuidance = 100;  // metres

// The second step is needed because % keeps the sign in C++: -90 % 360 is -90, which becomes 270.
int32_t Norm360(int32_t a) { return ((a % 360) + 360) % 360; }

// sin and cos of whole or fractional degrees.
double SinD(double deg) { return std::sin(deg * kPi / 180.0); }
double CosD(double deg) { return std::cos(deg * kPi / 180.0); }

int32_t Trunc(double v) { return tmq_util_ClampedInt<int32_t>(v); }

// The fit of the room above the bottom: (u / V) / pH x H x ky, with u from the
// turned offset of the target; 0 (no fit) for V = 0.
double RowFit(double a, int64_t dx, int64_t dy, int32_t s, int32_t c, int64_t v, double pH, int32_t h, double ky) {
  // A result of 0 falls below the lower limit in tmq_tile_RoadAheadScale, so a missing fit ends as
  // the smallest scale.
  if (v == 0 || pH == 0.0) return 0.0;
  // s and c are scaled by 1024, hence the shifts by 10. The division u / v below is between
  // integers: 5000 / 300 counts as 16.
  const int64_t u = Trunc(a * static_cast<double>((dy * c) >> 10) + static_cast<double>((dx * s) >> 10));
  return static_cast<double>(u / v) / pH * h * ky;
}

}  // namespace

int32_t tmq_tile_RoadAheadRotation(int32_t heading) {
  const int32_t h = Norm360(heading);
  // Turns a clockwise heading from north into a counter-clockwise angle from east within 0..359: 0
  // gives 90, 90 gives 0, 91 gives 359.
  return h > 90 ? 450 - h : 90 - h;
}

void tmq_tile_ClearExtent(TmqRoadAheadExtent* e) {
  if (!e) return;
  // With minima at the top and maxima at the bottom of the range, the first point tracked replaces
  // all four. A minimum above its maximum also marks an empty extent, which the scale tests for.
  e->values[kExtMinX] = e->values[kExtMinY] = INT32_MAX;
  e->values[kExtMaxX] = e->values[kExtMaxY] = INT32_MIN;
  for (auto& p : e->points) p[0] = p[1] = 0;
}

void tmq_tile_TrackExtremes(TmqRoadAheadExtent* e, int32_t tx, int32_t ty, int32_t x, int32_t y) {
  if (!e) return;
  // Compares turned coordinates but stores the unturned map point beside the extreme, since the
  // scale turns those points itself. The strict comparisons below let the first of equal points
  // stay.
  auto keep = [&](int i, bool better) {
    if (!better) return;
    e->values[i] = i == kExtMinX || i == kExtMaxX ? tx : ty;
    e->points[i][0] = x;
    e->points[i][1] = y;
  };
  keep(kExtMinX, tx < e->values[kExtMinX]);
  keep(kExtMinY, ty < e->values[kExtMinY]);
  keep(kExtMaxX, tx > e->values[kExtMaxX]);
  keep(kExtMaxY, ty > e->values[kExtMaxY]);
}

int tmq_tile_RoadAheadExtent(const TmqRoadAheadRecord* rec, int32_t angle, const TmqRoadAheadMatch* m,
                             const TmqLinkAhead* links, int32_t count, TmqShapeReader reader, void* host,
                             TmqRoadAheadExtent* e) {
  if (!rec || !m || !e) return -1;
  tmq_tile_ClearExtent(e);
  const int32_t sine = tmq_geo_SinDeg(Norm360(angle)), cosine = tmq_geo_CosDeg(Norm360(angle));
  // Points are turned about the record's position and stay in map coordinates, so the results can
  // be compared with rec->x and rec->y directly.
  auto feed = [&](int32_t x, int32_t y) {
    int32_t tx = 0, ty = 0;
    tmq_geo_RotatePoint(rec->x, rec->y, sine, cosine, 0, 0, x, y, &tx, &ty);
    tmq_tile_TrackExtremes(e, tx, ty, x, y);
  };
  const bool matched = m->mode == 1;
  int32_t startX = m->x, startY = m->y;
  if (matched) tmq_geo_RotatePoint(rec->x, rec->y, sine, cosine, 0, 0, m->x, m->y, &startX, &startY);
  if (matched && links && reader && count > 0) {
    std::vector<int32_t> shape(2 * kRoadAheadShapeCapacity);
    // Links listed before the matched one are already behind and are skipped. Once it is met the
    // flag stays set, and the links after it are fed whole.
    bool fromMatched = false;
    for (int32_t i = 0; i < count; ++i) {
      const TmqLinkAhead& l = links[i];
      const int n = reader(host, &l, shape.data(), kRoadAheadShapeCapacity);
      const bool isMatched = l.cell_id == m->cell && l.link == m->link;
      if (isMatched) fromMatched = true;
      if (n > 0 && fromMatched) {
        // The reader may answer more points than the buffer holds, so the count is cut to its
        // capacity.
        const int32_t points = std::min(n, kRoadAheadShapeCapacity);
        if (!isMatched) {
          for (int32_t k = 0; k < points; ++k) feed(shape[2 * k], shape[2 * k + 1]);
        } else if (m->pointIndex >= m->pointCount) {
          feed(shape[2 * (points - 1)], shape[2 * (points - 1) + 1]);
        } else if (m->forward) {
          // On the matched link just the part still ahead counts. With 5 points and pointIndex 2,
          // driving forward feeds points 3 and 4, driving backward feeds 2, 1 and 0.
          for (int32_t k = std::max(0, m->pointIndex + 1); k < points; ++k) feed(shape[2 * k], shape[2 * k + 1]);
        } else {
          for (int32_t k = std::min(m->pointIndex, points - 1); k >= 0; --k) feed(shape[2 * k], shape[2 * k + 1]);
        }
      }
      // The record's link is the last one measured; the test follows the feeding so that its own
      // shape is included.
      if (l.cell_id == rec->cell && l.link == rec->link) break;
    }
  }
  // The start point is tracked even without links, so a successful call never leaves the extent
  // empty.
  tmq_tile_TrackExtremes(e, startX, startY, m->x, m->y);
  return rec->y < startY ? 1 : 0;
}

int32_t tmq_tile_FindRouteLinkIndex(const TmqRoadAheadLinkList* r, int32_t cell, int32_t link, int32_t segment,
                                    int32_t hint) {
  if (!r || !r->links || !r->segmentStart || segment < 0 || segment >= r->segmentCount) return -1;
  // The segment covers first up to but not including end; the last segment runs to linkCount.
  // Clamping keeps a bad table entry from indexing outside links.
  const int32_t first = std::clamp(r->segmentStart[segment], 0, r->linkCount);
  const int32_t end =
      segment + 1 < r->segmentCount ? std::clamp(r->segmentStart[segment + 1], first, r->linkCount) : r->linkCount;
  if (first >= end) return -1;
  auto inside = [&](int32_t i) { return i >= first && i < end; };
  // The search starts at the hint if it lies in the segment, else at the last index, else at the
  // first link. For a segment 10..19 and hint 14 it tries 14 to 19, then 13 down to 10, so with
  // repeated links the next one onward wins.
  const int32_t from = inside(hint) ? hint : (inside(r->lastIndex) ? r->lastIndex : first);
  auto match = [&](int32_t i) { return r->links[i].cell_id == cell && r->links[i].link == link; };
  for (int32_t i = from; i < end; ++i)
    if (match(i)) return i;
  for (int32_t i = from - 1; i >= first; --i)
    if (match(i)) return i;
  return -1;
}

int32_t tmq_tile_RoadAheadScale(const TmqRoadAheadScaleInput* in) {
  const int32_t dpi = in && in->dpiY > 0 ? in->dpiY : kDefaultDensity;
  const bool threeD = in && in->pitch > 0;
  // At 133 dpi the scale is held between 400 (pitched) or 1500 (flat) and 10000. The 64-bit
  // product keeps a large dpi from overflowing.
  const int64_t low = static_cast<int64_t>(dpi) * (threeD ? 400 : 1500) / kDefaultDensity;
  const int64_t high = static_cast<int64_t>(dpi) * 10000 / kDefaultDensity;
  if (!in || !in->record) return static_cast<int32_t>(low);
  const TmqRoadAheadRecord& rec = *in->record;
  const int64_t distance = rec.distance;
  if (!threeD && distance < 1) return 1500;

  const int32_t theta = Norm360(in->rotation);
  const int32_t S = tmq_geo_SinDeg(theta), C = tmq_geo_CosDeg(theta);
  double kx = 0, ky = 0;
  tmq_geo_LatScaleD(rec.x, rec.y, &kx, &ky);
  const int32_t W = in->screenWidth, H = in->screenHeight;
  double pW = 0, pH = 0;
  tmq_geo_PixelPitch(in->dpiX, in->dpiY, W, H, &pW, &pH);
  const double aDen = static_cast<double>(W) * pH * kx;
  // Weighs the y part of a turned offset against its x part, as pixel pitch and latitude scale
  // differ between the axes. A zero denominator gives 0 instead of a division by zero.
  const double A = aDen != 0.0 ? H * pW * ky / aDen : 0.0;
  const int64_t left = in->left, top = in->top, right = in->right, bottom = in->bottom;
  const int64_t cx = in->centreColumn, cy = in->centreRow;
  const TmqRoadAheadExtent* E = in->extent;
  const bool near = distance <= kNearGuidance;
  // Stays 0 when no branch below finds a fit, which the final clamp turns into the lower limit.
  double scale = 0.0;

  if (in->simpleMode) {
    const int64_t dy = static_cast<int64_t>(rec.aheadY) - rec.y, dx = static_cast<int64_t>(rec.aheadX) - rec.x;
    const int64_t V = cy - bottom;
    // Without a sine part the offset needs no turning, so the other branch computes the fit in
    // doubles and avoids RowFit's integer steps.
    if (S != 0) {
      scale = RowFit(A, dx, dy, S, C, V, pH, H, ky);
    } else if (V != 0 && pH != 0.0) {
      scale = H * static_cast<double>(dy) * ky / (static_cast<double>(V) * pH);
    }
  } else if (threeD) {
    const double phi = in->pitch, half = in->fieldOfView / 2.0;
    const int64_t sinPhi = Trunc(SinD(phi) * 1024), cosPhi = Trunc(CosD(phi) * 1024);
    const int64_t sinHalf = Trunc(SinD(half) * 1024), cosHalf = Trunc(CosD(half) * 1024);
    const int64_t h2 = (bottom + in->viewValueA - top + 1) >> 1;
    const int64_t m = (in->viewValueA + bottom - top) >> 1;
    // The truncated sine is 0 for a very narrow field of view, and it divides in the next line.
    if (sinHalf != 0) {
      const int64_t e = (-h2 * cosHalf) / sinHalf;
      const int64_t Dp = Trunc((-SinD(phi) - CosD(half) / SinD(half)) * static_cast<double>(h2));
      const int64_t qDen = e * cosPhi + sinPhi * (m - cy);
      int64_t tx = rec.aheadX, ty = rec.aheadY, V = m - bottom;
      // Within 100 metres the target changes from the point ahead to the extent's point of
      // smallest turned y, and the row moves by a twentieth of the height: 20 rows for 400.
      if (near && E) {
        tx = E->points[kExtMinY][0];
        ty = E->points[kExtMinY][1];
        V = (bottom + in->viewValueA - top) / 20 + m - bottom;
      }
      const int64_t rowDen = cosPhi * e - V * (-sinPhi);
      if (qDen != 0 && rowDen != 0) {
        const int64_t q = ((-sinPhi * e + cosPhi * (m - cy)) * Dp) / qDen;
        // The projected target row less that of the centre row. The factor 1024 cancels the one
        // that S and C bring into Y.
        const int64_t row = (((V * cosPhi + e * (-sinPhi)) * Dp) / rowDen - q) * 1024;
        const double X = static_cast<double>(ty - rec.y), Wd = static_cast<double>(tx - rec.x);
        const double Y = X * C * A + Wd * S;
        if (row != 0 && pW != 0.0) scale = (Y / static_cast<double>(row)) / pW * W * kx;
      }
    }
  } else if (E && E->values[kExtMinY] <= E->values[kExtMaxY]) {
    const int64_t dx = static_cast<int64_t>(E->points[kExtMinY][0]) - rec.x;
    const int64_t dy = static_cast<int64_t>(E->points[kExtMinY][1]) - rec.y;
    const int64_t V = (bottom - top) / 20 + cy - bottom;
    // Picks the side on which the road reaches farther from the record: 300 to the left and 100 to
    // the right take the left edge. Equal reaches take the right.
    const bool leftSide = (static_cast<int64_t>(E->values[kExtMaxX]) - rec.x) <
                          (static_cast<int64_t>(rec.x) - E->values[kExtMinX]);
    const int side = leftSide ? kExtMinX : kExtMaxX;
    const int64_t g = static_cast<int64_t>(E->points[side][0]) - rec.x;
    const int64_t l = static_cast<int64_t>(E->points[side][1]) - rec.y;
    const int64_t w = (leftSide ? left : right) - cx;
    const double sideDen = static_cast<double>(w) * pW;
    if (S != 0) {
      scale = RowFit(A, dx, dy, S, C, V, pH, H, ky);
      if (dy < g && sideDen != 0.0) {
        const double s2 = Trunc((g * C / 1024.0 - l * S * A / 1024.0) * W * kx / sideDen);
        // A larger scale shows more map per pixel, so the larger of the row fit and the side fit
        // keeps both in view.
        scale = std::max(scale, s2);
      }
    } else {
      if (V != 0 && pH != 0.0) scale = H * static_cast<double>(dy) * ky / (static_cast<double>(V) * pH);
      if (near && sideDen != 0.0) scale = std::max(scale, W * static_cast<double>(g) * kx / sideDen);
    }
  }
  // Only NaN differs from itself. It must be caught here, because both limit comparisons are false
  // for it and casting it to an integer is undefined.
  if (!(scale == scale) || scale < static_cast<double>(low)) return static_cast<int32_t>(low);
  if (scale > static_cast<double>(high)) return static_cast<int32_t>(high);
  return static_cast<int32_t>(scale);
}

int32_t tmq_tile_RoadAheadHysteresis(int32_t newScale, int32_t last, int32_t percentage, int32_t distance, bool twoD,
                                     bool cameraSet) {
  if (distance > kNearGuidance || !twoD || !cameraSet) return newScale;
  // With newScale 2000 and 70 percent the floor is 1400: a last scale of 1500 is kept, while 1300
  // gives way to 2000. A last scale of 2500 gives way too, so zooming in is never delayed.
  const int64_t floor = static_cast<int64_t>(newScale) * percentage / 100;
  return last < newScale && last >= floor ? last : newScale;
}

// ---- the view's state and frame ----

int tmq_tile_RefreshRoadAhead(TmqRoadAheadState* st, const TmqRoadAheadServices* sv, int* belowFlag) {
  if (!st || !sv || !sv->currentLink || !sv->linksAhead) return -1;
  TmqRoadAheadRecord rec{};
  if (sv->currentLink(sv->host, &rec) != 0 || (rec.flags & 1u)) {
    // Clearing the bit makes the next successful refresh measure the extent again.
    st->viewState &= ~kRoadAheadCurrent;
    return -1;
  }
  st->record = rec;
  const uint32_t refresh = (st->viewState >> kRoadAheadRefreshShift) & 3u;
  if (rec.cell != st->savedCell || rec.node != st->savedNode || refresh == 2) {
    // viewState holds just the low 16 bits of the link, so the new link is cut the same way before
    // comparing. A change of node alone keeps the road tables.
    const uint32_t lastLink = (st->viewState >> kRoadAheadLinkShift) & 0xFFFFu;
    if (static_cast<uint32_t>(static_cast<uint16_t>(rec.link)) != lastLink || rec.cell != st->savedCell)
      st->viewState &= ~kRoadAheadTables;
    st->viewState &= ~(kRoadAheadCurrent | (0x1Fu << 2));
    st->startScale = 0;
    if (!(st->viewState & kRoadAheadTables)) {
      // The counts are zeroed before the fetch, so a failure leaves empty lists. The saved
      // position is not touched here, so the next call tries again.
      st->linksAheadCount = 0;
      st->roadCount = 0;
      const int n = sv->linksAhead(sv->host, st->linksAhead, kMaxLinksAhead);
      if (n < 1) return -1;
      st->linksAheadCount = std::min(n, kMaxLinksAhead);
    }
  }
  TmqRoadAheadMatch m{};
  // Without a match in mode 1 the current bit stays clear and the measurement is tried again on
  // the next refresh.
  if (!(st->viewState & kRoadAheadCurrent) && sv->matched && sv->matched(sv->host, &m) == 0 && m.mode == 1) {
    const int32_t angle = Norm360(90 - rec.heading);
    const int below = tmq_tile_RoadAheadExtent(&st->record, angle, &m, st->linksAhead, st->linksAheadCount,
                                               sv->readShape, sv->host, &st->extent);
    st->hasExtent = below >= 0;
    st->viewState = below == 1 ? (st->viewState | kRoadAheadBelow) : (st->viewState & ~kRoadAheadBelow);
    st->viewState |= kRoadAheadCurrent;
  }
  if (belowFlag) *belowFlag = (st->viewState & kRoadAheadBelow) ? 1 : 0;
  return 0;
}

namespace {

// The camera of a flat view tilted by 4 degrees with a 100-degree field of view.
void FlatCamera(const TmqRoadAheadScaleInput& in, int32_t* camera) {
  // Sines and cosines are held as integers scaled by 1024: 4 degrees gives 71 and 1021, and half
  // the field of view, 50 degrees, gives 784 and 658. For a height of 800, h2 is 400 and e is -400
  // * 658 / 784 = -335.
  const int64_t sin4 = Trunc(SinD(4) * 1024), cos4 = Trunc(CosD(4) * 1024);
  const int64_t sin50 = Trunc(SinD(50) * 1024), cos50 = Trunc(CosD(50) * 1024);
  const int64_t h2 = (static_cast<int64_t>(in.bottom) + in.viewValueA - in.top + 1) >> 1;
  const int64_t v = ((static_cast<int64_t>(in.bottom) + in.viewValueA - in.top) >> 1) - in.bottom;
  const int64_t e = (-h2 * cos50) / sin50;
  const int64_t dp = Trunc((-SinD(4) - CosD(50) / SinD(50)) * static_cast<double>(h2));
  const double den = static_cast<double>(e) * CosD(4) + static_cast<double>(v) * SinD(4);
  const int64_t q = den != 0.0 ? Trunc((v * CosD(4) - e * SinD(4)) * static_cast<double>(dp) / den) : 0;
  camera[0] = static_cast<int32_t>(-sin4);
  camera[1] = static_cast<int32_t>(cos4);
  camera[2] = static_cast<int32_t>(e);
  camera[3] = static_cast<int32_t>(dp);
  camera[4] = static_cast<int32_t>(q);
}

}  // namespace

int tmq_tile_DrawRoadAheadView(TmqRoadAheadState* st, const TmqRoadAheadServices* sv,
                               const TmqRoadAheadScaleInput* scaleInput, const TmqRoadAheadRecord* record,
                               int32_t cellCount, int32_t percentage, bool force) {
  if (!st || !sv || !scaleInput || !record || (record->flags & 1u)) return -1;
  if (!sv->currentLink || !sv->linksAhead || !sv->shapeAhead || !sv->readShape) return -1;
  // The record passed in serves to detect a change of position; from here on the frame uses
  // st->record.
  if (!(st->viewState & kRoadAheadCurrent) || record->cell != st->savedCell || record->node != st->savedNode) {
    const int rc = tmq_tile_RefreshRoadAhead(st, sv, nullptr);
    if (rc != 0) return rc;
  }
  // The refresh above reads these bits, so they may be cleared only after it.
  st->viewState &= ~(3u << kRoadAheadRefreshShift);
  st->rotation = tmq_tile_RoadAheadRotation(st->record.heading);
  TmqRoadAheadScaleInput in = *scaleInput;
  in.record = &st->record;
  in.extent = st->hasExtent ? &st->extent : nullptr;
  in.rotation = st->rotation;
  const bool twoD = in.pitch < 1;
  // This mode computes the scale anew each frame and damps it; simple mode computes it once and
  // then holds it until the scale-mode bits are cleared.
  if (!in.simpleMode) {
    const int32_t fresh = tmq_tile_RoadAheadScale(&in);
    st->scale = tmq_tile_RoadAheadHysteresis(fresh, st->lastScale, percentage > 0 ? percentage : 70,
                                             st->record.distance, twoD, (st->viewState & kRoadAheadCamera) != 0);
  } else if (((st->viewState >> kRoadAheadScaleModeShift) & 3u) == 0) {
    st->scale = tmq_tile_RoadAheadScale(&in);
    st->viewState = (st->viewState & ~(3u << kRoadAheadScaleModeShift)) | (1u << kRoadAheadScaleModeShift);
  }
  const bool same = st->record.cell == st->savedCell && st->record.node == st->savedNode &&
                    st->scale == st->savedScale && st->rotation == st->savedRotation && in.pitch == st->savedPitch &&
                    in.centreColumn == st->savedOriginX && in.centreRow == st->savedOriginY;
  // -100 tells the caller that nothing was drawn because nothing had changed. Outside simple mode
  // an unchanged frame is still drawn.
  if (!force && same && in.simpleMode) return -100;
  if (cellCount > st->savedCellCount)
    st->viewState &= ~(kRoadAheadTables | kRoadAheadArrowScale | kRoadAheadCamera | (3u << kRoadAheadScaleModeShift));
  const int32_t dpi = in.dpiY > 0 ? in.dpiY : kDefaultDensity;
  if (twoD) {
    const uint32_t scaleMode = (st->viewState >> kRoadAheadScaleModeShift) & 3u;
    if ((scaleMode != 2 && in.simpleMode) || !(st->viewState & kRoadAheadCamera)) {
      FlatCamera(in, st->camera);
      if (st->startScale < 1) st->startScale = st->scale;
      st->arrowScale = std::max<int32_t>(st->scale, dpi * 3000 / kDefaultDensity);
      // In a flat view lastScale moves only together with the camera, so the damping compares with
      // the scale of the last camera set-up, not with that of the last frame.
      st->lastScale = st->scale;
      st->viewState |= kRoadAheadArrowScale | kRoadAheadCamera;
    } else if (!(st->viewState & kRoadAheadArrowScale)) {
      st->arrowScale = std::max<int32_t>(st->scale, dpi * 3000 / kDefaultDensity);
      st->viewState |= kRoadAheadArrowScale;
    }
  } else {
    // The start scale is taken once and kept until a refresh zeroes it; at 133 dpi a pitched view
    // caps it at 800.
    if (st->startScale < 1) st->startScale = std::min<int32_t>(st->scale, dpi * 800 / kDefaultDensity);
    st->lastScale = st->scale;
    st->viewState = (st->viewState & ~(3u << kRoadAheadScaleModeShift)) | kRoadAheadCamera;
  }
  if (!(st->viewState & kRoadAheadTables)) {
    const int n = sv->shapeAhead(sv->host, st->roads, kMaxRoadEntries);
    // The clamp turns a negative answer into an empty list. Links ahead are then appended unless
    // the same cell and link are already there, until the table is full.
    st->roadCount = std::clamp(n, 0, kMaxRoadEntries);
    for (int32_t i = 0; i < st->linksAheadCount && st->roadCount < kMaxRoadEntries; ++i) {
      const TmqLinkAhead& l = st->linksAhead[i];
      bool present = false;
      for (int32_t k = 0; k < st->roadCount && !present; ++k)
        present = st->roads[k].cell_id == l.cell_id && st->roads[k].link == l.link;
      if (!present) st->roads[st->roadCount++] = l;
    }
  }
  if (sv->draw) {
    const int rc = sv->draw(sv->host, st);
    // Returning before the saved fields are written leaves them describing the last good frame, so
    // a failed frame is not taken as drawn.
    if (rc != 0) return rc;
  }
  st->viewState |= kRoadAheadTables;
  st->savedOriginX = in.centreColumn;
  st->savedOriginY = in.centreRow;
  st->savedCellCount = cellCount;
  st->savedCell = st->record.cell;
  st->savedNode = st->record.node;
  st->viewState = (st->viewState & ~(0xFFFFu << kRoadAheadLinkShift)) |
                  (static_cast<uint32_t>(static_cast<uint16_t>(st->record.link)) << kRoadAheadLinkShift);
  st->savedScale = st->scale;
  st->savedRotation = st->rotation;
  st->savedPitch = in.pitch;
  return 0;
}

// ---- side roads ----

namespace {

bool ShareNode(const TmqRoadEnds& a, const TmqRoadEnds& b) {
  const int32_t an[2] = {a.startNode, a.endNode}, bn[2] = {b.startNode, b.endNode};
  for (int32_t ca : a.cells) {
    // Node numbers are compared only when the two roads have a cell in common; cell 0 marks an
    // unused slot and must not count as one.
    if (ca == 0) continue;
    for (int32_t cb : b.cells) {
      if (cb != ca) continue;
      for (int32_t na : an)
        for (int32_t nb : bn)
          if (na == nb) return true;
    }
  }
  return false;
}

}  // namespace

void tmq_tile_MarkConnectedSideRoads(TmqLinkAhead* roads, const TmqRoadEnds* ends, int32_t count,
                                     const TmqRoadEnds* route, int32_t routeCount) {
  if (!roads || !ends || count <= 0) return;
  for (int32_t i = 0; i < count; ++i) {
    // Both marks are cleared first, so results of an earlier call do not linger. Invisible entries
    // stay unmarked and pass no connection on.
    roads[i].flags &= ~(kRoadConnected | kRoadOnWay);
    if (!(roads[i].flags & kRoadVisible) || !route) continue;
    for (int32_t k = 0; k < routeCount; ++k)
      if (ShareNode(ends[i], route[k])) {
        roads[i].flags |= kRoadConnected;
        break;
      }
  }
  // Entries joined to a connected one through other visible entries, until none is added.
  for (bool added = true; added;) {
    // If A touches the route, B touches A and C touches B, then B and C are both marked, whatever
    // their order in the table. The loop ends because each further pass needs a newly marked
    // entry.
    added = false;
    for (int32_t i = 0; i < count; ++i) {
      if (!(roads[i].flags & kRoadVisible) || (roads[i].flags & kRoadConnected)) continue;
      for (int32_t k = 0; k < count; ++k) {
        if (k == i || !(roads[k].flags & kRoadConnected) || !ShareNode(ends[i], ends[k])) continue;
        roads[i].flags |= kRoadConnected | kRoadOnWay;
        added = true;
        break;
      }
    }
  }
}

// ---- the arrow section ----

namespace {

int32_t SegmentLength(const TmqRoadAheadOverlay* o, int32_t i) {
  return std::abs(o->points[i + 1][0] - o->points[i][0]) + std::abs(o->points[i + 1][1] - o->points[i][1]);
}

// Inserts a point on segment (i, i + 1) at distance d (|dx| + |dy|) from point i:
// its index, or -1 when the line holds 512 points already.
int32_t InsertOnSegment(TmqRoadAheadOverlay* o, int32_t i, int32_t d) {
  if (o->count >= kMaxRoadAheadPoints) return -1;
  const int32_t h = SegmentLength(o, i);
  const int64_t dx = o->points[i + 1][0] - o->points[i][0], dy = o->points[i + 1][1] - o->points[i][1];
  // For (0, 0) to (6, 4) the length is 10, and d 5 gives (3, 2). A segment of length 0 yields its
  // own start point.
  const int32_t x = static_cast<int32_t>(o->points[i][0] + (h > 0 ? dx * d / h : 0));
  const int32_t y = static_cast<int32_t>(o->points[i][1] + (h > 0 ? dy * d / h : 0));
  // Shifting starts at the end so that no point is overwritten before it has been moved.
  for (int32_t k = o->count; k > i + 1; --k) {
    o->points[k][0] = o->points[k - 1][0];
    o->points[k][1] = o->points[k - 1][1];
  }
  o->points[i + 1][0] = x;
  o->points[i + 1][1] = y;
  ++o->count;
  // Indices behind the new point move with their points; one equal to i keeps its place.
  if (o->guidance > i) ++o->guidance;
  if (o->firstOutside > i) ++o->firstOutside;
  return i + 1;
}

}  // namespace

int tmq_tile_MarkArrowSection(TmqRoadAheadOverlay* o, int32_t length, int32_t width) {
  if (!o || o->count <= 2) return -1;
  o->count = std::min(o->count, kMaxRoadAheadPoints);
  o->guidance = std::clamp(o->guidance, 0, o->count - 1);
  const int32_t L = length > 0 ? length : 80;
  const int32_t w = std::max(width, 0);
  const int32_t F = L + w;
  // Start: L before the guidance point along the line.
  int32_t start = 0;
  int32_t sum = 0;
  for (int32_t i = o->guidance; i > 0; --i) {
    const int32_t h = SegmentLength(o, i - 1);
    sum += h;
    if (sum < L) continue;
    start = i - 1;
    // With L 80 and segments of 50 and 60 before the guidance point, the sum is 110, so the new
    // point goes 30 into the longer one and leaves exactly 80. If the line is full, the existing
    // point serves as start.
    if (sum > L) {
      const int32_t inserted = InsertOnSegment(o, i - 1, sum - L);
      if (inserted >= 0) start = inserted;
    }
    break;
  }
  while (start + 1 < o->guidance && o->points[start + 1][0] == o->points[start][0] &&
         o->points[start + 1][1] == o->points[start][1])
    ++start;
  // End: about F after the guidance point.
  const int32_t g = o->guidance;
  // m is the length already passed and target the length wanted after the guidance point, which
  // was read after the insertion above may have moved it.
  int32_t m = 0, candidate = -1, target = F;
  for (int32_t j = g; j + 1 < o->count; ++j) {
    const int32_t h = SegmentLength(o, j);
    if (h >= F || (h > w && m + h >= F)) {
      // The target stretches past the bend into the chosen segment. With w 20 and F 100, m 70 and
      // h 50 give 70 + 40 = 110; m 70 and h 30 give 90; m 30 and h 110 give the whole 140; m 30
      // and h 130 give 30 + 50 = 80.
      if (j > g) {
        if (w * 2 < h && h < F)
          target = m + 2 * w;
        else if (w < h && h < F)
          target = m + w;
        else if (m + h < F + F / 2)
          target = m + h;
        else
          target = m + F / 2;
      }
      candidate = j + 1;
      break;
    }
    m += h;
  }
  // No segment was long enough, so the width condition is dropped: the first point at or beyond F
  // is taken, or the end of the longest segment when the line is too short.
  if (candidate < 0) {
    m = 0;
    int32_t longest = -1, longestAt = o->count - 1;
    for (int32_t j = g; j + 1 < o->count; ++j) {
      const int32_t h = SegmentLength(o, j);
      if (h > longest) {
        longest = h;
        longestAt = j + 1;
      }
      m += h;
      if (m >= F) {
        candidate = j + 1;
        break;
      }
    }
    if (candidate < 0) candidate = longestAt;
  }
  // The end must lie after the guidance point; the inner min keeps the bounds in order when that
  // point is the last one.
  candidate = std::clamp(candidate, std::min(g + 1, o->count - 1), o->count - 1);
  // The sum up to the candidate: at or past the target, end exactly at the target.
  int32_t forward = 0;
  for (int32_t j = g; j < candidate; ++j) forward += SegmentLength(o, j);
  int32_t end = candidate;
  if (forward >= target && candidate > g) {
    const int32_t excess = forward - target;
    const int32_t h = SegmentLength(o, candidate - 1);
    if (h < excess) {
      end = candidate - 1;
    } else if (excess > 0) {
      // For a target of 110 reached with segments of 70 and 50, the excess is 10 and the new point
      // goes 40 into the last segment. It lies behind the guidance point, so the start index
      // remains valid.
      const int32_t inserted = InsertOnSegment(o, candidate - 1, h - excess);
      end = inserted >= 0 ? inserted : candidate;
    }
  }
  o->arrowStart = start;
  o->arrowEnd = end;
  return 0;
}
