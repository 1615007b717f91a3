// Slots 107 and 123, the route window's pictures of the route module's held
// route, and the held route's line in a map window, through a route display
// record the map module keeps: the renderer, the core's shape buffer, the held
// route, the vehicle at the module's position, and a route work area laid out
// again whenever the route changes. The route line shows the traffic along it
// only while the map's traffic layer is shown.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/routes.h"
#include "tile/module/map_layers.h"
#include "tile/module/map_module.h"
#include "tile/module/map_slots.h"
#include "tile/module/map_symbols.h"
#include "tile/route/route_ahead.h"
#include "tile/ogl/scene/gl_view.h"
#include "tile/route/route_window.h"
#include "tile/traffic/traffic_layer.h"

namespace {

constexpr uint32_t kRouteAheadMode = 0;
constexpr uint32_t kRouteMapWithLayers = 1 | kRouteWindowMapLayers;
constexpr int32_t kPassedRouteStyle = 10050, kRouteStyle = 10001;
constexpr int kWholeRoutePass = 3;
constexpr uint32_t kVehicleMatchedOnLink = (1u << 24) | (1u << 30);  // match class 1, good match

// Shared by every entry point here. display.styles points into styles, and a request's workArea
// points into area, so neither vector may be resized while a picture still uses those pointers.
// trafficLock guards traffic, styles and stylesDue.
struct RouteWindowState {
  TmqRouteDisplay display;
  std::vector<uint8_t> area;
  int32_t areaSegments = -1;  // the legs the work area is laid out for; -1 after a route change
  // The route's traffic by distance, and the styled ranges made from it for
  // the route as it is (made again when either changes).
  std::mutex trafficLock;
  std::vector<TmqRouteStretch> traffic;
  std::vector<TmqRouteSegmentStyle> styles;
  bool stylesDue = false;
};
RouteWindowState g_window;

// Turns the core's shape count into the display's convention: a positive count becomes 0, and zero
// or a negative result becomes -1.
int BuildShapes(TmqRouteDisplay*) { return tmq_hc_GetShapeBuffer(nullptr, nullptr) > 0 ? 0 : -1; }

int Overlay(int32_t x, int32_t y, int32_t width, int32_t height, int32_t, int window) {
  return tmq_hc_map_CallOverlayHook(x, y, width, height, window);
}

// The route's traffic as styled ranges of the display, made once the shape
// buffer is built. With the traffic layer hidden the display gets none (the
// route is drawn plainly) but the ranges are kept, so that the known traffic
// comes back when the layer is shown again.
void StyleTraffic(RouteWindowState& w) {
  TmqRouteDisplay& d = w.display;
  std::lock_guard<std::mutex> hold(w.trafficLock);
  // If there is traffic but the route, the shapes or the work area is absent, neither branch runs.
  // stylesDue then stays set and the next Prepare tries again.
  if (w.stylesDue && !w.traffic.empty() && d.route != nullptr && d.shapes != nullptr && !w.area.empty()) {
    // built is read as a signed byte, so 0xFF counts as -1, not built. It is read again after the
    // build, because a failed build must leave stylesDue set.
    if (static_cast<int8_t>(d.shapes->built) < 1) d.buildShapes(&d);
    if (static_cast<int8_t>(d.shapes->built) >= 1) {
      // A failed styling leaves no ranges yet still clears stylesDue, so it is not repeated for
      // each picture. The next SetRouteTraffic sets it again.
      if (tmq_tile_StyleRouteStretches(&d, w.traffic.data(), static_cast<int32_t>(w.traffic.size()), w.area.data(),
                                       &w.styles) != 0)
        w.styles.clear();
      w.stylesDue = false;
    }
  } else if (w.traffic.empty()) {
    w.styles.clear();
    w.stylesDue = false;
  }
  // The pointer and count are taken anew on each call, because remaking the ranges can move the
  // vector's storage.
  const bool shown = tmq_tile_TrafficLayerShown() && !w.styles.empty();
  d.styles = shown ? w.styles.data() : nullptr;
  d.styleCount = shown ? static_cast<int32_t>(w.styles.size()) : 0;
}

// The display record for a picture, its work area laid out for the held route.
TmqRouteDisplay* Prepare(TmqHcMapState* s) {
  // Every picture and query below goes through here first, so renderer, held route, shapes and
  // vehicle are those of this call and not of an earlier one.
  RouteWindowState& w = g_window;
  TmqRouteDisplay& d = w.display;
  d.renderer = s->renderer;
  d.route = tmq_hc_GetHeldRoute();
  d.shapes = tmq_hc_CatalogShapeBuffer();
  d.buildShapes = BuildShapes;
  d.overlayHook = Overlay;
  // The vehicle at the module's position, on positioning's matched link when it tells one.
  d.vehicle = TmqRouteVehicle{s->position.x, s->position.y, 0, 0, 0};
  int32_t cell = 0, link = 0;
  int along = 0;
  // Without the callback, or when it returns non-zero, the vehicle keeps link, cell and state 0
  // and has a position only.
  if (s->neighbours.matchedLink != nullptr && s->neighbours.matchedLink(&cell, &link, &along) == 0) {
    d.vehicle.link = static_cast<uint16_t>(link);
    d.vehicle.cellId = cell;
    d.vehicle.state = kVehicleMatchedOnLink | (along != 0 ? kVehicleDirectionBit : 0u);
  }
  const int32_t legs = d.route != nullptr ? d.route->segmentCount : 0;
  // Only the number of legs is compared. A new route with as many legs as the old one is noticed
  // because RouteWindowRouteChanged sets areaSegments to -1. No route counts as 0 legs, which also
  // differs from -1, so the first call lays the area out too.
  if (legs != w.areaSegments) {
    w.area.assign(tmq_tile_RouteWorkAreaSize(legs), 0);
    tmq_tile_InitRouteWorkArea(&d, w.area.data(), legs);
    w.areaSegments = legs;
  }
  // This has to follow the layout, since the styling reads the work area.
  StyleTraffic(w);
  return &d;
}

// Prepare must have run before the body, because workArea is taken from g_window.area, which
// Prepare may reallocate. The callers ensure this by passing Prepare's result as the first
// argument. rect is left, top, right, bottom.
TmqRouteWindowRequest Request(TmqRouteDisplay* d, const int32_t point[2], const int32_t* rect, const int32_t* anchor,
                              int32_t heading, intptr_t scale, intptr_t perspective, intptr_t viewParam,
                              intptr_t wideLines, intptr_t viewParam2) {
  TmqRouteWindowRequest q;
  q.engine = d;
  q.centreX = point[0];
  q.centreY = point[1];
  q.left = rect[0], q.top = rect[1], q.right = rect[2], q.bottom = rect[3];
  q.anchorX = anchor[0], q.anchorY = anchor[1];
  q.scale = static_cast<int32_t>(scale);
  // Turns the heading round and shifts it by a quarter turn: 0 gives 90, 90 gives 360 % 360 = 0,
  // and 180 gives 270.
  q.rotation = std::abs(450 - heading) % 360;
  q.perspective = static_cast<int16_t>(perspective);
  q.viewParam = static_cast<int16_t>(viewParam);
  q.wideLines = static_cast<int16_t>(wideLines);
  q.viewParam2 = static_cast<int32_t>(viewParam2);
  q.workArea = g_window.area.data();
  return q;
}

}  // namespace

// Draws around the vehicle's position. a to e are scale, perspective, view parameter, wide lines
// and second view parameter; f is the address of the pixel buffer, g and h its width and height,
// and i the distance ahead.
int tmq_hc_map_RenderWindow(const int32_t* rect, const int32_t* anchor, intptr_t a, intptr_t b, intptr_t c, intptr_t d,
                            intptr_t e, intptr_t f, intptr_t g, intptr_t h, intptr_t i) {
  if (!rect || !anchor) return kMapBadArgument;
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer) return kMapNotReady;
  const int32_t vehicle[2] = {s->position.x, s->position.y};
  TmqRouteWindowRequest q = Request(Prepare(s), vehicle, rect, anchor, s->position.heading, a, b, c, d, e);
  q.buffer = reinterpret_cast<uint8_t*>(f);
  q.bufferWidth = static_cast<int32_t>(g);
  q.bufferHeight = static_cast<int32_t>(h);
  q.aheadDistance = static_cast<int32_t>(i);
  q.mode = kRouteAheadMode;
  return tmq_tile_RenderWindow2D(q);
}

int tmq_hc_map_RenderWindowAt(const int32_t* rect, const int32_t* anchor, intptr_t a, intptr_t b, intptr_t c,
                              intptr_t d, intptr_t e) {
  if (!rect || !anchor) return kMapBadArgument;
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer) return kMapNotReady;
  int32_t centre[2] = {0, 0};
  // A failure to get the centre is handed back unchanged, before the display record is touched.
  if (const int rc = tmq_hc_map_GetCenter(2, centre); rc != kMapOk) return rc;
  TmqRouteWindowRequest q = Request(Prepare(s), centre, rect, anchor, s->position.heading, a, b, c, d, e);
  q.mode = kRouteMapWithLayers;
  return tmq_tile_RenderWindow2D(q);
}

void tmq_hc_map_ReleaseRouteWindow() {
  TmqRouteDisplay& d = g_window.display;
  // The lock has to be deleted through the renderer before the record is reset, since the reset
  // drops both the lock and the renderer pointer.
  if (d.hostLock != nullptr && d.renderer != nullptr && d.renderer->services.deleteLock != nullptr)
    d.renderer->services.deleteLock(d.hostLock);
  d = TmqRouteDisplay{};
  g_window.area.clear();
  // Sets areaSegments back to -1, so the next Prepare lays out the area cleared above even if the
  // route has the same number of legs.
  tmq_hc_map_RouteWindowRouteChanged();
}

// The traffic is measured along the old route, so it is dropped and has to be set again for the
// new one. Anything that changes the held route must lead here, or the old work area stays in use.
void tmq_hc_map_RouteWindowRouteChanged() {
  g_window.areaSegments = -1;
  g_window.display.vehicleShapeLink = 0;
  // The display lets go of the ranges before the vector behind them is cleared.
  g_window.display.styles = nullptr;
  g_window.display.styleCount = 0;
  std::lock_guard<std::mutex> hold(g_window.trafficLock);
  g_window.traffic.clear();
  g_window.styles.clear();
  g_window.stylesDue = false;
}

// The stretches are copied, so the caller keeps its array. A null array or a count of 0 or less
// removes the traffic. The ranges are made later, in Prepare, where the shapes are at hand.
void tmq_hc_map_SetRouteTraffic(const TmqRouteStretch* stretches, int32_t count) {
  {
    // The inner block releases the lock before the redraw is requested. StyleTraffic takes the
    // same mutex, which is not recursive, so drawing on this thread under the lock would hang.
    std::lock_guard<std::mutex> hold(g_window.trafficLock);
    if (stretches != nullptr && count > 0)
      g_window.traffic.assign(stretches, stretches + count);
    else
      g_window.traffic.clear();
    g_window.stylesDue = true;
  }
  tmq_hc_map_RequestRedrawAll(1, 0);
}

int tmq_hc_map_DrawHeldRoute(TmqHcMapState* s, int window) {
  if (!s || !s->renderer || window < 0 || window >= kMapWindowCount) return -1;
  TmqRouteDisplay* d = Prepare(s);
  if (d->route == nullptr || d->shapes == nullptr) return -1;
  // Moves the three style bits of the label flags to bits 4 to 6: style 5 becomes 80.
  d->drawingMode = ((s->renderer->display.labelFlags >> kRouteStyleShift) & 7u) << 4;
  return tmq_tile_DrawRouteLinks(d, nullptr, s->renderer->windows[window].view, kWholeRoutePass, kPassedRouteStyle,
                                 kRouteStyle, window);
}

// Returns 0 with the point on the route, 1 when no place on the route was found, and -1 or the
// projection's own code on failure. The outputs are written only with 0. A coordinate of 0 counts
// as no point.
int tmq_hc_map_ProjectOntoRoute(int32_t x, int32_t y, int32_t radius, int32_t* outX, int32_t* outY) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !outX || !outY || x == 0 || y == 0) return -1;
  TmqRouteDisplay* d = Prepare(s);
  if (d->route == nullptr || d->shapes == nullptr) return -1;
  const TmqMapPoint point{x, y};
  TmqRoutePosition position{};
  const int32_t rc = tmq_tile_ProjectPointOnRoute(d, &point, radius, 0, &position, nullptr);
  if (rc != 0) return rc;
  if ((position.flags & kRoutePositionStateMask) != kRoutePositionFound) return 1;
  *outX = position.x;
  *outY = position.y;
  return 0;
}

int32_t tmq_hc_map_HeldRouteStyleCount() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer) return -1;
  return tmq_tile_GetRouteSegmentStyleCount(Prepare(s));
}

int32_t tmq_hc_map_HeldRouteStyle(int32_t index, int32_t* start, void* record) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer) return -1;
  TmqRouteDisplay* d = Prepare(s);
  return tmq_tile_GetRouteSegmentStyle(d, index, start, static_cast<TmqRouteStyleInfo*>(record),
                                       g_window.area.empty() ? nullptr : g_window.area.data());
}

// The record and the work area stay owned by this module. They are refreshed by the next call that
// prepares a picture, so the caller must neither free them nor keep them past that.
TmqRouteDisplay* tmq_hc_map_HeldRouteDisplay(void** area) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer || !area) return nullptr;
  TmqRouteDisplay* d = Prepare(s);
  if (d->route == nullptr || d->shapes == nullptr || g_window.area.empty()) return nullptr;
  *area = g_window.area.data();
  return d;
}

int32_t tmq_hc_map_CollectHeldRouteAhead(int32_t kinds, int32_t distance, int32_t cells) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer) return -1;
  TmqRouteDisplay* d = Prepare(s);
  return tmq_tile_CollectRouteAhead(d, static_cast<uint32_t>(kinds), distance, cells,
                                    g_window.area.empty() ? nullptr : g_window.area.data());
}

// Writes x, y pairs, so xy needs room for 2 * capacity values, and returns the number of pairs. It
// returns 0 until the route window has a valid view.
int32_t tmq_hc_map_RouteWindowRoute(int32_t* xy, int32_t capacity) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  const TmqGlView& view = tmq_tile_RouteWindowGlView();
  if (!s || !s->renderer || !xy || capacity < 1 || !view.Valid()) return 0;
  TmqRouteDisplay* d = Prepare(s);
  if (d->route == nullptr || d->shapes == nullptr || g_window.area.empty()) return 0;
  std::vector<TmqMapPoint> points(kRoutePieceMaxPoints);
  // n goes in as the room in points and comes back as the number filled in.
  int32_t n = static_cast<int32_t>(points.size());
  if (tmq_tile_GetRouteShapeAhead(d, 0, -1, points.data(), &n, g_window.area.data()) != 0) return 0;
  int32_t count = 0;
  for (int32_t i = 0; i < n && count < capacity; ++i) {
    float x = 0, y = 0, depth = 0;
    // Points that cannot be projected or lie behind the viewer are left out, so two neighbouring
    // pairs in xy need not be neighbours on the route. The negated test also drops a depth that is
    // not a number.
    if (tmq_gl_MapToScreen(points[i].x, points[i].y, 0, &x, &y, &depth, &view) != 0 || !(depth > 0)) continue;
    xy[2 * count] = static_cast<int32_t>(std::lround(x));
    xy[2 * count + 1] = static_cast<int32_t>(std::lround(y));
    ++count;
  }
  return count;
}

int32_t tmq_hc_map_RouteWindowLabels(TmqDynaText* out, int32_t capacity, int32_t* listed) {
  const TmqRouteWindowLabels& last = tmq_tile_LastRouteWindowLabels();
  // Reported before the check of out, so a caller may pass a null out just to learn this number.
  if (listed != nullptr) *listed = last.listed;
  if (out == nullptr || capacity < 1) return 0;
  const int32_t n = std::min<int32_t>(capacity, static_cast<int32_t>(last.drawn.size()));
  std::copy_n(last.drawn.begin(), n, out);
  return n;
}
