// Map and screen conversions of the module: the current view record, a caller's
// kept view record or a renderer window; the visible map rectangle of a view and
// the out-of-view rule; the vehicle's screen position and its place in degrees.
#include <algorithm>
#include <climits>
#include <cstring>

#include "dal/road_network.h"
#include "platform/script.h"
#include "tile/module/map_module.h"
#include "tile/render/render.h"
#include "util/geo_types.h"

namespace {

// Converts between map points and screen pixels along two paths: a view record is repacked as a
// request and projected for that view, or the renderer is asked about a live window. The
// single-point calls take the live path when no record is given or the record equals the current
// view, while the segment call goes through a request in either case. ConvertPoint, on the live
// path, may first move the point with the host's transform; the request path does not.
uint32_t ViewKind(const TmqHcMapState* s) { return (s->mode1 >> kMode1ViewKindShift) & 3u; }

TmqTileViewRequest RequestOf(const TmqHcMapViewRecord& v) {
  TmqTileViewRequest q{};
  q.x = v.x;
  q.y = v.y;
  q.left = v.viewArea[0];
  q.top = v.viewArea[1];
  q.right = v.viewArea[2];
  q.bottom = v.viewArea[3];
  q.centreColumn = v.centreX;
  q.centreRow = v.centreY;
  q.scale = v.scale;
  // View kinds 2 and 3 count as 3-D; GetViewMapRect makes the same split when it decides whether
  // to widen its rectangle.
  q.threeD = v.viewKind >= 2 ? 1 : 0;
  q.pitch = v.pitch;
  q.rotation = v.rotation;
  return q;
}

// A caller's record equal to the current view counts as none.
const TmqHcMapViewRecord* Effective(TmqHcMapState* s, const TmqHcMapViewRecord* record) {
  if (!record) return nullptr;
  TmqHcMapViewRecord current;
  tmq_hc_map_BuildViewRecord(s, &current);
  // The comparison covers every byte, padding included, which works because BuildViewRecord zeroes
  // the whole record before filling it.
  return std::memcmp(&current, record, sizeof(current)) == 0 ? nullptr : record;
}

// The renderer's map rectangles have north (the larger y) at the top; rectangles
// built here have the smaller y first. Either order counts.
bool Inside(const int32_t* r, int32_t x, int32_t y) {
  // Edges count as inside. Only y is tolerant of order: with r = {0, 100, 50, 0} a y of 40 lies
  // between 0 and 100 and passes, but r[0] must not exceed r[2].
  return x >= r[0] && x <= r[2] && y >= std::min(r[1], r[3]) && y <= std::max(r[1], r[3]);
}

// Metres around a point in which its road is looked for, for the host's point transform.
constexpr int32_t kTransformRoadReach = 500;

TmqPointTransformFn PointTransform(const TmqHcMapState* s) { return s->trafficDraw.transformPoint; }

// The link word the host's transform is given: the vehicle's own link for the
// vehicle's position, else that of the nearest road; -1 for none.
int32_t LinkAt(const TmqHcMapState* s, int32_t x, int32_t y) {
  // Zero means no link here, so a failed search, an empty result and a link word of zero all leave
  // as -1.
  int32_t link = 0;
  if (x == s->position.x && y == s->position.y) {
    link = static_cast<int32_t>(s->position.link);
  } else {
    TmqNearRoad road{};
    int32_t count = 1;
    if (tmq_dal_find_nearest_road(x, y, kTransformRoadReach, &count, &road) == 0 && count > 0) link = road.link;
  }
  return link != 0 ? link : -1;
}

int32_t Rounded(double v) {
  const double t = v + 0.5;
  // Written as negated comparisons so that NaN, which fails both, also returns -1; casting NaN or
  // an out-of-range double to an integer is undefined.
  if (!(t > static_cast<double>(INT32_MIN)) || !(t < static_cast<double>(INT32_MAX))) return -1;
  return static_cast<int32_t>(t);
}

}  // namespace

// The inputs are taken by value, so ConvertPoint can pass its own x and y as both input and
// output. Both outputs hold -1 unless the host's transform returns 0.
int tmq_hc_map_TransformPoint(TmqHcMapState* s, int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
  *outX = -1;
  *outY = -1;
  const TmqPointTransformFn transform = s != nullptr ? PointTransform(s) : nullptr;
  if (transform == nullptr) return -1;
  double moved[2] = {0.0, 0.0};
  if (transform(x, y, LinkAt(s, x, y), -1, moved, s->trafficDraw.transformContext) != 0) return -1;
  *outX = Rounded(moved[0]);
  *outY = Rounded(moved[1]);
  return 0;
}

void tmq_hc_map_AttachTrafficOverlay(void* overlay) {
  // Only the pointer is kept. ConvertPoint merely tests it for null, so attaching null switches
  // the point transform off.
  if (TmqHcMapState* s = tmq_hc_map_GetState()) s->trafficOverlay = overlay;
}

int tmq_hc_map_ConvertPoint(int32_t x, int32_t y, int32_t* outX, int32_t* outY, int window) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (!outX || !outY) return kMapBadArgument;
  if (s->trafficOverlay != nullptr && PointTransform(s) != nullptr) tmq_hc_map_TransformPoint(s, x, y, &x, &y);
  return tmq_tile_MapToScreenSimple(s->renderer, x, y, outX, outY, window);
}

void tmq_hc_map_BuildViewRecord(TmqHcMapState* s, TmqHcMapViewRecord* v) {
  // Clearing the padding as well is what lets Effective compare two records with memcmp.
  std::memset(v, 0, sizeof(*v));
  v->centreX = s->view.centreX;
  v->centreY = s->view.centreY;
  std::memcpy(v->viewArea, s->view.viewArea, sizeof(v->viewArea));
  int32_t centre[2] = {0, 0};
  tmq_hc_map_GetCenter(2, centre);
  v->x = centre[0];
  v->y = centre[1];
  v->viewValueA = s->view.viewValueA;
  v->viewKind = static_cast<uint8_t>(ViewKind(s));
  v->day = (s->redraw & kRedrawDay) ? 1 : 0;
  v->rotation = static_cast<int16_t>(tmq_hc_map_UpdateRotation());
  v->pitch = s->view.pitch;
  v->fieldOfView = s->view.fieldOfView;
  v->scale = s->currentScale;
}

// Takes the bounding box of the view area's four corners on the map. All four are needed because a
// rotated or tilted view does not map to an upright rectangle. The caller's rect is written only
// on success.
int tmq_hc_map_GetViewMapRect(const TmqHcMapViewRecord* v, int32_t* rect) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !v || !rect) return kMapBadArgument;
  const TmqTileViewRequest q = RequestOf(*v);
  const int32_t cols[2] = {v->viewArea[0], v->viewArea[2]};
  const int32_t rows[2] = {v->viewArea[1], v->viewArea[3]};
  // Starts inside out so that the first converted corner sets all four sides; if none converts,
  // the left side stays above the right and the call fails.
  int32_t box[4] = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int32_t c : cols) {
    for (int32_t r : rows) {
      int32_t x = 0, y = 0;
      if (tmq_tile_ScreenToMapForView(s->renderer, &q, c, r, &x, &y) != 0) continue;
      box[0] = std::min(box[0], x);
      box[1] = std::min(box[1], y);
      box[2] = std::max(box[2], x);
      box[3] = std::max(box[3], y);
    }
  }
  if (box[0] > box[2]) return -1;
  if (v->viewKind < 2) {
    // Flat views gain half their size on each side: 1000 to 1999 gives hw = 500 and becomes 500 to
    // 2499. The sums run in 64 bits and are clamped, so a box near the integer limits cannot wrap.
    const int64_t hw = (int64_t{box[2]} - box[0] + 1) / 2;
    const int64_t hh = (int64_t{box[3]} - box[1] + 1) / 2;
    box[0] = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, box[0] - hw));
    box[2] = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, box[2] + hw));
    box[1] = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, box[1] - hh));
    box[3] = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, box[3] + hh));
  }
  std::memcpy(rect, box, sizeof(box));
  return kMapOk;
}

int tmq_hc_map_MapToScreen(const TmqHcMapViewRecord* record, const int32_t* point, int16_t* out) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (!point || !out) return kMapBadArgument;
  record = Effective(s, record);
  int32_t rect[4];
  // Equal left and right sides mean that no widened rectangle is held yet, and one is then
  // computed from the current view.
  const bool drawn = s->widenedRect[0] != s->widenedRect[2];
  if (!record && drawn) {
    std::memcpy(rect, s->widenedRect, sizeof(rect));
  } else {
    TmqHcMapViewRecord current;
    if (!record) tmq_hc_map_BuildViewRecord(s, &current);
    if (tmq_hc_map_GetViewMapRect(record ? record : &current, rect) != 0) return kMapNothingToDraw;
  }
  // With the GL scene bit set, a point outside the rectangle is still projected.
  if (!(s->control & kCtlGlScene) && !Inside(rect, point[0], point[1])) return kMapNothingToDraw;
  int32_t col = 0, row = 0;
  int result;
  if (record) {
    const TmqTileViewRequest q = RequestOf(*record);
    result = tmq_tile_MapToScreenForView(s->renderer, &q, point[0], point[1], &col, &row);
  } else {
    result = tmq_hc_map_ConvertPoint(point[0], point[1], &col, &row, s->renderer->mainWindow);
  }
  if (result != 0) return result;
  // Clamped before narrowing: column 40000 becomes 32767 instead of wrapping to a negative value.
  // On any earlier return, out is left untouched.
  out[0] = static_cast<int16_t>(std::clamp<int32_t>(col, INT16_MIN, INT16_MAX));
  out[1] = static_cast<int16_t>(std::clamp<int32_t>(row, INT16_MIN, INT16_MAX));
  return kMapOk;
}

int tmq_hc_map_ScreenToMap(const TmqHcMapViewRecord* record, const int16_t* point, int32_t* out) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (!point || !out) return kMapBadArgument;
  record = Effective(s, record);
  if (record) {
    const TmqTileViewRequest q = RequestOf(*record);
    return tmq_tile_ScreenToMapForView(s->renderer, &q, point[0], point[1], &out[0], &out[1]);
  }
  return tmq_tile_ScreenToMapInWindow(s->renderer, point[0], point[1], &out[0], &out[1], s->renderer->mainWindow);
}

// Projects the part of a segment that lies in the view's map rectangle, so the screen points may
// belong to clipped ends rather than to p0 and p1. For flat views that rectangle is the widened
// one.
int tmq_hc_map_MapToScreenPoints(const TmqHcMapViewRecord* record, const int32_t* p0, const int32_t* p1, int32_t* s0,
                                 int32_t* s1) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (!p0 || !p1 || !s0 || !s1) return kMapBadArgument;
  record = Effective(s, record);
  TmqHcMapViewRecord current;
  if (!record) tmq_hc_map_BuildViewRecord(s, &current);
  const TmqHcMapViewRecord& v = record ? *record : current;
  int32_t rect[4];
  if (tmq_hc_map_GetViewMapRect(&v, rect) != 0) return kMapNothingToDraw;
  // Liang-Barsky clip of the segment to the view's map rectangle.
  double t0 = 0.0, t1 = 1.0;
  // Differences are taken in double because subtracting two far-apart 32-bit coordinates could
  // overflow.
  const double dx = static_cast<double>(p1[0]) - p0[0], dy = static_cast<double>(p1[1]) - p0[1];
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {static_cast<double>(p0[0]) - rect[0], static_cast<double>(rect[2]) - p0[0],
                       static_cast<double>(p0[1]) - rect[1], static_cast<double>(rect[3]) - p0[1]};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this side: it is either wholly beyond it or not limited by it.
    // A zero-length segment takes this branch four times and becomes a plain inside test.
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return kMapNothingToDraw;
      continue;
    }
    // For (0,0) to (100,0) and x sides 25 and 75, the left gives -25 / -100 = 0.25 for t0 and the
    // right 75 / 100 = 0.75 for t1, so x 25 to 75 remains.
    const double t = q[i] / p[i];
    if (p[i] < 0.0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  if (t0 > t1) return kMapNothingToDraw;
  const int32_t a[2] = {static_cast<int32_t>(p0[0] + t0 * dx), static_cast<int32_t>(p0[1] + t0 * dy)};
  const int32_t b[2] = {static_cast<int32_t>(p0[0] + t1 * dx), static_cast<int32_t>(p0[1] + t1 * dy)};
  const TmqTileViewRequest vq = RequestOf(v);
  int r = tmq_tile_MapToScreenForView(s->renderer, &vq, a[0], a[1], &s0[0], &s0[1]);
  if (r == 0) r = tmq_tile_MapToScreenForView(s->renderer, &vq, b[0], b[1], &s1[0], &s1[1]);
  return r;
}

int tmq_hc_map_WindowPointToScreen(int window, const int32_t* point, int32_t* out) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (!point || !out) return kMapBadArgument;
  return tmq_hc_map_ConvertPoint(point[0], point[1], &out[0], &out[1], window);
}

int tmq_hc_map_WindowScreenToMap(int window, const int32_t* point, int32_t* out) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (!point || !out) return kMapBadArgument;
  return tmq_tile_ScreenToMapInWindow(s->renderer, point[0], point[1], &out[0], &out[1], window);
}

// Asks the renderer directly, so the host's point transform applied by WindowPointToScreen plays
// no part here.
int tmq_hc_map_WindowMapToScreen(int window, const int32_t* point, int32_t* out, int32_t* depth) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (!point || !out) return kMapBadArgument;
  return tmq_tile_MapToScreenInWindow(s->renderer, point[0], point[1], &out[0], &out[1], depth, window);
}

int tmq_hc_map_GetVehicleScreenPos(int, int guidance, void* out) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (!out) return kMapBadArgument;
  // Five 16-bit values and two bytes make 12 bytes, the same size as the host view copied for
  // guidance, so out needs that much room either way.
  struct Pos {
    int16_t x, y;
    int16_t centreX, centreY;
    int16_t angle;
    uint8_t valid, visible;
  } pos{};
  if (guidance) {
    const int mode = s->neighbours.routeMode ? s->neighbours.routeMode() : 0;
    // Guidance has a position only outside browsing and in route mode 1 or 2; otherwise out is not
    // written.
    if (((s->mode1 >> kMode1BrowseShift) & 3u) == 1 || (mode != 1 && mode != 2)) return 32;
    std::memcpy(out, s->hostView, 12);
    return kMapOk;
  }
  pos.valid = 1;
  pos.centreX = s->view.centreX;
  pos.centreY = s->view.centreY;
  const int32_t p[2] = {s->position.x, s->position.y};
  int16_t screen[2] = {0, 0};
  const int r = tmq_hc_map_MapToScreen(nullptr, p, screen);
  if (r == 0) {
    pos.visible = 1;
    pos.x = screen[0];
    pos.y = screen[1];
  }
  const uint32_t kind = ViewKind(s);
  pos.angle = static_cast<int16_t>(kind == 1 || kind == 2 ? 90 : s->position.heading);
  // Copied even when the projection failed: the caller then gets the centre and angle with visible
  // and the position at 0, along with the error code.
  std::memcpy(out, &pos, sizeof(pos));
  if (r != 0) return r;
  // During a gesture the result is 45 although the record has been filled in.
  return ((s->redraw >> kRedrawGestureShift) & 3u) != 0 ? 45 : kMapOk;
}

bool tmq_hc_map_VehicleDegrees(double* lat, double* lon) {
  const TmqHcMapState* s = tmq_hc_map_GetState();
  // Both coordinates at zero mean that there is no position yet; a single zero is accepted.
  if (!s || !lat || !lon || (s->position.x == 0 && s->position.y == 0)) return false;
  *lat = static_cast<double>(s->position.y) / kTmqUnitsPerDegree;
  *lon = static_cast<double>(s->position.x) / kTmqUnitsPerDegree;
  return true;
}

void tmq_hc_map_InstallScriptProbes() {
  plat::ScriptProbes p;
  // The probe fetches the module state each time it runs, so the state need not exist when it is
  // set.
  p.vehicle = tmq_hc_map_VehicleDegrees;
  plat::script_set_probes(p);
  tmq_hc_map_InstallLabelProbe();
}
