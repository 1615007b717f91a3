// Road-ahead view: rotation, the extent of the road ahead and the automatic scale.
#include "tile/module/road_ahead.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "util/geodesy.h"
#include "util/geometry.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kDefaultDensity = 133;
constexpr int32_t kNearGuidance = 100;  // metres

int32_t Norm360(int32_t a) { return ((a % 360) + 360) % 360; }

// sin and cos of whole or fractional degrees.
double SinD(double deg) { return std::sin(deg * kPi / 180.0); }
double CosD(double deg) { return std::cos(deg * kPi / 180.0); }

int32_t Trunc(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The fit of the room above the bottom: (u / V) / pH x H x ky, with u from the
// turned offset of the target; 0 (no fit) for V = 0.
double RowFit(double a, int64_t dx, int64_t dy, int32_t s, int32_t c, int64_t v, double pH, int32_t h, double ky) {
  if (v == 0 || pH == 0.0) return 0.0;
  const int64_t u = Trunc(a * static_cast<double>((dy * c) >> 10) + static_cast<double>((dx * s) >> 10));
  return static_cast<double>(u / v) / pH * h * ky;
}

}  // namespace

int32_t tmq_tile_RoadAheadRotation(int32_t heading) {
  const int32_t h = Norm360(heading);
  return h > 90 ? 450 - h : 90 - h;
}

void tmq_tile_ClearExtent(TmqRoadAheadExtent* e) {
  if (!e) return;
  e->values[kExtMinX] = e->values[kExtMinY] = INT32_MAX;
  e->values[kExtMaxX] = e->values[kExtMaxY] = INT32_MIN;
  for (auto& p : e->points) p[0] = p[1] = 0;
}

void tmq_tile_TrackExtremes(TmqRoadAheadExtent* e, int32_t tx, int32_t ty, int32_t x, int32_t y) {
  if (!e) return;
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
    bool fromMatched = false;
    for (int32_t i = 0; i < count; ++i) {
      const TmqLinkAhead& l = links[i];
      const int n = reader(host, &l, shape.data(), kRoadAheadShapeCapacity);
      const bool isMatched = l.cell == m->cell && l.link == m->link;
      if (isMatched) fromMatched = true;
      if (n > 0 && fromMatched) {
        const int32_t points = std::min(n, kRoadAheadShapeCapacity);
        if (!isMatched) {
          for (int32_t k = 0; k < points; ++k) feed(shape[2 * k], shape[2 * k + 1]);
        } else if (m->pointIndex >= m->pointCount) {
          feed(shape[2 * (points - 1)], shape[2 * (points - 1) + 1]);
        } else if (m->forward) {
          for (int32_t k = std::max(0, m->pointIndex + 1); k < points; ++k) feed(shape[2 * k], shape[2 * k + 1]);
        } else {
          for (int32_t k = std::min(m->pointIndex, points - 1); k >= 0; --k) feed(shape[2 * k], shape[2 * k + 1]);
        }
      }
      if (l.cell == rec->cell && l.link == rec->link) break;
    }
  }
  tmq_tile_TrackExtremes(e, startX, startY, m->x, m->y);
  return rec->y < startY ? 1 : 0;
}

int32_t tmq_tile_FindRouteLinkIndex(const TmqRouteLinkList* r, int32_t cell, int32_t link, int32_t segment,
                                    int32_t hint) {
  if (!r || !r->links || !r->segmentStart || segment < 0 || segment >= r->segmentCount) return -1;
  const int32_t first = std::clamp(r->segmentStart[segment], 0, r->linkCount);
  const int32_t end =
      segment + 1 < r->segmentCount ? std::clamp(r->segmentStart[segment + 1], first, r->linkCount) : r->linkCount;
  if (first >= end) return -1;
  auto inside = [&](int32_t i) { return i >= first && i < end; };
  const int32_t from = inside(hint) ? hint : (inside(r->lastIndex) ? r->lastIndex : first);
  auto match = [&](int32_t i) { return r->links[i].cell == cell && r->links[i].link == link; };
  for (int32_t i = from; i < end; ++i)
    if (match(i)) return i;
  for (int32_t i = from - 1; i >= first; --i)
    if (match(i)) return i;
  return -1;
}

int32_t tmq_tile_RoadAheadScale(const TmqRoadAheadScaleInput* in) {
  const int32_t dpi = in && in->dpiY > 0 ? in->dpiY : kDefaultDensity;
  const bool threeD = in && in->pitch > 0;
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
  const double A = aDen != 0.0 ? H * pW * ky / aDen : 0.0;
  const int64_t left = in->left, top = in->top, right = in->right, bottom = in->bottom;
  const int64_t cx = in->centreColumn, cy = in->centreRow;
  const TmqRoadAheadExtent* E = in->extent;
  const bool near = distance <= kNearGuidance;
  double scale = 0.0;

  if (in->simpleMode) {
    const int64_t dy = static_cast<int64_t>(rec.aheadY) - rec.y, dx = static_cast<int64_t>(rec.aheadX) - rec.x;
    const int64_t V = cy - bottom;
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
    if (sinHalf != 0) {
      const int64_t e = (-h2 * cosHalf) / sinHalf;
      const int64_t Dp = Trunc((-SinD(phi) - CosD(half) / SinD(half)) * static_cast<double>(h2));
      const int64_t qDen = e * cosPhi + sinPhi * (m - cy);
      int64_t tx = rec.aheadX, ty = rec.aheadY, V = m - bottom;
      if (near && E) {
        tx = E->points[kExtMinY][0];
        ty = E->points[kExtMinY][1];
        V = (bottom + in->viewValueA - top) / 20 + m - bottom;
      }
      const int64_t rowDen = cosPhi * e - V * (-sinPhi);
      if (qDen != 0 && rowDen != 0) {
        const int64_t q = ((-sinPhi * e + cosPhi * (m - cy)) * Dp) / qDen;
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
        scale = std::max(scale, s2);
      }
    } else {
      if (V != 0 && pH != 0.0) scale = H * static_cast<double>(dy) * ky / (static_cast<double>(V) * pH);
      if (near && sideDen != 0.0) scale = std::max(scale, W * static_cast<double>(g) * kx / sideDen);
    }
  }
  if (!(scale == scale) || scale < static_cast<double>(low)) return static_cast<int32_t>(low);
  if (scale > static_cast<double>(high)) return static_cast<int32_t>(high);
  return static_cast<int32_t>(scale);
}

int32_t tmq_tile_RoadAheadHysteresis(int32_t newScale, int32_t last, int32_t percentage, int32_t distance, bool twoD,
                                     bool cameraSet) {
  if (distance > kNearGuidance || !twoD || !cameraSet) return newScale;
  const int64_t floor = static_cast<int64_t>(newScale) * percentage / 100;
  return last < newScale && last >= floor ? last : newScale;
}
