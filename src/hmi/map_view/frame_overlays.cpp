// The overlays after each frame of the main map window.
#include "hmi/map_view/frame_overlays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hmi/map_view/map_view_services.h"
#include "hmi/settings/settings_fields.h"
#include "hmi/status/image_share.h"
#include "util/byte_io.h"
#include "util/clip.h"

namespace {

constexpr int kDebugOverlays = 494;  // configuration byte
constexpr int32_t kConnectorMinMetres = 75;
constexpr int32_t kFlagFootX = 4;
constexpr int32_t kDash = 5, kGap = 3, kLineWidth = 3;
// Each plan point in the settings: entered x, y, then snapped x, y.
constexpr int kPlanPointBytes = 16;
// Byte offsets inside one 16-byte plan point, each a 32-bit value.
constexpr int kEnteredX = 0, kEnteredY = 4, kSnappedX = 8, kSnappedY = 12;
// 72 pictures of 5 degrees each cover the full circle, with ids from 14900 to 15610 in steps of
// 10.
constexpr int kVehicleTable = 72;
constexpr int32_t kVehicleTableFirst = 14900, kVehicleTableStep = 10;

TmqMapOverlayColours g_colours{};
// Stays null until a page sets it; the centre line of pages B06 and B4 is not drawn without it.
int (*g_reference)(int32_t out[2]) = nullptr;

TmqMapViewServices& S() { return tmq_hmi_MapViewServices(); }

// A missing service reads as 0, so callers must treat 0 as the plain case: no route, no browsing,
// no via points.
int Ask(int (*f)()) { return f ? f() : 0; }

bool PageIs(const char* page, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (std::strcmp(page, n) == 0) return true;
  return false;
}

// Without the service the name is empty and matches no page. The last byte is set again in case
// the service filled the whole buffer; size must be at least 1.
void TopPage(char* out, int size) {
  out[0] = 0;
  if (S().topPageName) S().topPageName(out, size);
  out[size - 1] = 0;
}

// Both positions are map points: the one entered and the one it was snapped to. A point with a
// zero or negative coordinate counts as not set.
struct PlanPoint {
  int32_t entered[2];
  int32_t snapped[2];
  bool set() const { return entered[0] > 0 && entered[1] > 0; }
};

// Slot 0 is the start, 1 the destination, 2 and 3 the first two via points, so slot 2 begins 32
// bytes into the block. Without settings all values are zero and set() is false.
PlanPoint SettingsPlanPoint(int which) {
  PlanPoint p{};
  const uint8_t* settings = tmq_hmi_MapSettings();
  if (!settings) return p;
  const ByteSpan span(settings, hmi_settings::kSize);
  const int base = hmi_settings::kPlanPoints + which * kPlanPointBytes;
  p.entered[0] = span.i32(base + kEnteredX);
  p.entered[1] = span.i32(base + kEnteredY);
  p.snapped[0] = span.i32(base + kSnappedX);
  p.snapped[1] = span.i32(base + kSnappedY);
  return p;
}

// The map area with the top lowered in the 3-D heading-up view.
bool InsideMapArea(const int32_t p[2]) {
  int32_t area[4];
  tmq_hmi_MapArea(area);
  const int32_t m = Ask(S().viewKind) == 2 ? tmq_hmi_ThreeDOffset(Ask(S().scaleLevel)) + 75 : 0;
  // The bounds are strict: a point exactly on an edge is outside and gets no flag.
  return p[0] > area[0] && p[0] < area[2] && p[1] > area[1] + m && p[1] < area[3];
}

// Places the foot of the flag, 4 pixels from its left edge and at its bottom, on the point: a
// picture 30 high for point (200, 150) is drawn at (196, 120).
void DrawFlag(int32_t picture, const int32_t p[2], int surface) {
  if (!InsideMapArea(p)) return;
  int32_t w = 0, h = 0;
  if (!S().pictureSize || !S().drawPicture || S().pictureSize(picture, &w, &h) != 0) return;
  S().drawPicture(picture, p[0] - kFlagFootX, p[1] - h, surface);
}

bool Same(const int32_t a[2], const int32_t b[2]) { return a[0] == b[0] && a[1] == b[1]; }

// The dashed connector between a road point and the entered point, both map points.
void DrawConnector(const int32_t road[2], const int32_t entered[2]) {
  if (!S().viewRect || !S().mapToScreen) return;
  int32_t rect[4];
  if (S().viewRect(rect) != 0) return;
  // Clipping moves the ends in place, so it works on copies and leaves the caller's points alone.
  // It is done in map units, before conversion, so only the visible part is projected and split
  // into dashes.
  int32_t a[2] = {road[0], road[1]}, b[2] = {entered[0], entered[1]};
  if (!tmq_hmi_ClipSegment(rect, a, b) || Ask(S().routeStatus) <= 0) return;
  int32_t sa[2], sb[2];
  S().mapToScreen(a, sa);
  S().mapToScreen(b, sb);
  tmq_hmi_DrawDashedLine(sa[0], sa[1], sb[0], sb[1], kDash, kGap, g_colours.line, kLineWidth, kHmiSurfaceMain);
}

// One of start, destination and the first two via points: the flag at the entered
// point when the plan point was snapped from it, with its connector to the road.
void DrawPlanFlag(int which, int type, int index, int32_t picture, int surface) {
  // The position from the map module is the fallback. It is replaced by the entered point only
  // when the settings still belong to the current route.
  int32_t screen[2];
  if (!S().placeScreenPos || S().placeScreenPos(type, index, screen) != 0) return;
  const PlanPoint plan = SettingsPlanPoint(which);
  int32_t route[2] = {0, 0};
  // Stays -1 when the service for this type is missing, which keeps the fallback position.
  int ok = -1;
  if (type == kHmiPlaceStart && S().routeStart) ok = S().routeStart(route);
  if (type == kHmiPlaceDestination && S().routeDestination) ok = S().routeDestination(route);
  if (type == kHmiPlaceVia && S().viaPoint) ok = S().viaPoint(index, route);
  // The snapped point must equal the route's own point; if the route has since been planned to
  // another place, the entered point in the settings no longer belongs to it.
  if (ok == 0 && plan.set() && Same(plan.snapped, route) && S().mapToScreen) {
    S().mapToScreen(plan.entered, screen);
    TmqMapRouteEndRoad road{};
    // The start takes end road 0 directly, with no minimum length. The other types search the
    // three end roads for the one whose plan point is this route point.
    if (type == kHmiPlaceStart) {
      if (S().routeEndRoad && S().routeEndRoad(0, &road) == 0) DrawConnector(road.roadA, plan.entered);
    } else {
      for (int i = 0; i <= 2; ++i) {
        if (!S().routeEndRoad || S().routeEndRoad(i, &road) != 0 || !Same(road.plan, route)) continue;
        // Without a distance service the length reads as 0 and the connector is left out, as it is
        // up to and including 75 metres.
        const int32_t metres =
            S().mapDistance ? S().mapDistance(plan.entered[0], plan.entered[1], road.roadB[0], road.roadB[1]) : 0;
        if (metres > kConnectorMinMetres) DrawConnector(road.roadB, plan.entered);
        break;
      }
    }
  }
  DrawFlag(picture, screen, surface);
}

// Cuts instead of rounding: 999 gives "999m", and 1290 gives "1.2km".
void FormatDistance(int32_t metres, char* out, size_t size) {
  if (metres < 1000) {
    std::snprintf(out, size, "%dm", metres);
  } else {
    const double km = metres * 0.001;
    std::snprintf(out, size, "%d.%dkm", static_cast<int>(km), static_cast<int>(km * 10) % 10);
  }
}

}  // namespace

TmqMapOverlayColours& tmq_hmi_MapOverlayColours() { return g_colours; }
void tmq_hmi_SetPageReferencePoint(int (*reference)(int32_t out[2])) { g_reference = reference; }

// Both points are changed in place, so a caller that still needs the full segment must use it or
// copy it beforehand.
bool tmq_hmi_ClipSegment(const int32_t rect[4], int32_t a[2], int32_t b[2]) {
  return tmq_geo_ClipSegmentToRect(&a[0], &a[1], &b[0], &b[1], rect[0], rect[1], rect[2], rect[3]) == 1;
}

void tmq_hmi_DrawDashedLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dash, int32_t gap, uint32_t colour,
                            int32_t width, int surface) {
  if (!S().drawLine) return;
  const int32_t period = dash + gap;
  if (period <= 0) return;
  // Number of dash periods along the longer axis. From (0, 0) to (80, 40) with dash 5 and gap 3
  // this is max(10, 5) = 10, the steps are 8 and 4, and the second dash runs from (8, 4) to (13,
  // 6).
  const int32_t c = std::max(std::abs((x2 - x1) / period), std::abs((y2 - y1) / period));
  // A line shorter than two periods is drawn solid. This also keeps a count of 0 out of the
  // divisions below.
  if (c < 2) {
    S().drawLine(x1, y1, x2, y2, colour, width, surface);
    return;
  }
  const float sx = static_cast<float>(x2 - x1) / static_cast<float>(c);
  const float sy = static_cast<float>(y2 - y1) / static_cast<float>(c);
  // The dash gets its fixed length along the axis with the larger step, and the other coordinate
  // follows the slope. The larger step is at least one period long, so dividing by it cannot
  // divide by zero.
  const bool steep = std::abs(static_cast<int32_t>(sx)) < std::abs(static_cast<int32_t>(sy));
  for (int32_t i = 0; i <= c; ++i) {
    // Each start is computed from the line's first point, so cutting to whole pixels does not add
    // up along the line.
    const int32_t x = static_cast<int32_t>(static_cast<float>(x1) + static_cast<float>(i) * sx);
    const int32_t y = static_cast<int32_t>(static_cast<float>(y1) + static_cast<float>(i) * sy);
    if (steep)
      S().drawLine(x, y, static_cast<int32_t>(static_cast<float>(x) + static_cast<float>(dash) / sy * sx), y + dash,
                   colour, width, surface);
    else
      S().drawLine(x, y, x + dash, static_cast<int32_t>(static_cast<float>(y) + static_cast<float>(dash) / sx * sy),
                   colour, width, surface);
  }
}

// Finds a point about 30 pixels from (a, b) towards (c, d), measured along the longer axis. From
// (0, 0) to (100, 50) it gives (30, 15). The result is 2 for a sloping line, 1 for a horizontal
// one, 0 for a vertical one, and -1 with (a, b) itself for a line shorter than 30.
int tmq_hmi_LabelAnchorOnLine(double a, double b, double c, double d, int32_t* outX, int32_t* outY) {
  const double loX = std::min(a, c), hiX = std::max(a, c), loY = std::min(b, d), hiY = std::max(b, d);
  double x = a, y = b;
  bool xMoved = false, yMoved = false;
  // As a is one end of the range, only the step towards c can land strictly inside it. When the
  // extent is 30 or less neither does, and x stays at a; y works alike.
  if (a - 30 > loX && a - 30 < hiX)
    x = a - 30, xMoved = true;
  else if (a + 30 > loX && a + 30 < hiX)
    x = a + 30, xMoved = true;
  if (b - 30 > loY && b - 30 < hiY)
    y = b - 30, yMoved = true;
  else if (b + 30 > loY && b + 30 < hiY)
    y = b + 30, yMoved = true;
  const double ex = hiX - loX, ey = hiY - loY;
  int result = 2;
  if ((ex < 0.0001 && ey < 0.0001) || std::hypot(ex, ey) < 30) {
    x = a, y = b;
    result = -1;
  } else if (ex < 0.0001) {
    x = a;
    result = 0;
  } else if (ey < 0.0001) {
    y = b;
    result = 1;
  } else {
    // The slope is finite, since vertical lines were handled above. Only the move along the longer
    // axis is kept and the other coordinate is recomputed from it, because both 30-pixel moves
    // together would leave the line.
    const double k = (d - b) / (c - a);
    if (!yMoved || ex >= ey) {
      // A line of 25 by 25 is long enough to pass the length test but moves on neither axis; the
      // anchor then stays at (a, b).
      if (xMoved) y = b + k * (x - a);
    } else {
      x = a + (y - b) / k;
    }
  }
  *outX = static_cast<int32_t>(x);
  *outY = static_cast<int32_t>(y);
  return result;
}

int32_t tmq_hmi_VehicleTablePicture(int32_t heading) {
  // The table runs against the heading and starts at 90: heading 90 gives picture 14900, heading 0
  // gives index 18 and 15080.
  const int32_t turned = std::abs(450 - heading) % 360;
  // Adding 2.5 before dividing by 5 picks the nearest picture. Heading 92 turns into 358, which
  // gives 72, and the remainder brings it back to 0.
  const int index = static_cast<int>((turned + 2.5) * 0.2) % kVehicleTable;
  return tmq_hmi_BitmapPicture(kVehicleTableFirst + kVehicleTableStep * index);
}

void tmq_hmi_DrawRoutePointFlags(int surface) {
  DrawPlanFlag(0, kHmiPlaceStart, 0, kHmiFlagStart, surface);
  DrawPlanFlag(1, kHmiPlaceDestination, 0, kHmiFlagDestination, surface);
  DrawPlanFlag(2, kHmiPlaceVia, 0, kHmiFlagVia1, surface);
  DrawPlanFlag(3, kHmiPlaceVia, 1, kHmiFlagVia2, surface);
  if (!S().placeScreenPos) return;
  int32_t screen[2];
  const int vias = Ask(S().viaCount);
  // The first two via points were drawn above with their own pictures and connectors; the rest
  // have no plan point in the settings and use the position as reported.
  for (int i = 2; i < vias; ++i)
    if (S().placeScreenPos(kHmiPlaceVia, i, screen) == 0) DrawFlag(kHmiFlagViaMore, screen, surface);
  const int avoids = Ask(S().avoidCount);
  for (int i = 0; i < avoids; ++i)
    if (S().placeScreenPos(kHmiPlaceAvoid, i, screen) == 0) DrawFlag(kHmiFlagAvoid, screen, surface);
}

void tmq_hmi_DrawCentreDistanceLine() {
  char page[33];
  TopPage(page, sizeof page);
  TmqMapCentreLine line{};
  if (!S().centreDistance) return;
  if (PageIs(page, {"B06", "B4"})) {
    // The service must succeed here too, although both ends and the distance are then replaced by
    // the line from the page's reference point to the map centre.
    if (S().centreDistance(&line) != 0 || !g_reference || !S().centre || !S().viewRect || !S().mapToScreen) return;
    int32_t from[2], to[2], rect[4];
    if (g_reference(from) != 0 || S().centre(2, to) != 0 || S().viewRect(rect) != 0) return;
    // Measured before clipping, which moves the ends; afterwards the label would give only the
    // length of the visible part.
    line.metres = S().mapDistance ? S().mapDistance(from[0], from[1], to[0], to[1]) : 0;
    if (!tmq_hmi_ClipSegment(rect, from, to)) return;
    S().mapToScreen(from, line.from);
    S().mapToScreen(to, line.to);
  } else {
    // The line measures the way from the vehicle to the browse cursor before
    // a route is planned. With a route the map module answers the straight
    // way to the destination (or to the cursor of the route's overview),
    // which crosses the map beside the route line: nothing is drawn then,
    // nor while the map follows the vehicle (there is no cursor).
    if (tmq_hmi_MapViewState().rotationStep != 0) return;
    if (Ask(S().browseMode) == 0 || Ask(S().routeStatus) > 0) return;
    if (S().centreDistance(&line) != 0) return;
  }
  if (S().drawLine)
    S().drawLine(line.from[0], line.from[1], line.to[0], line.to[1], g_colours.line, kLineWidth, kHmiSurfaceMain);
  // This matters for pages B06 and B4, which draw the line outside browse mode as well, but then
  // without a label.
  if (Ask(S().browseMode) == 0 || !S().drawText) return;
  char text[32];
  FormatDistance(line.metres, text, sizeof text);
  int32_t ax = 0, ay = 0;
  // The far end is passed first, so the label sits near the centre or cursor and not near the
  // vehicle or reference point.
  tmq_hmi_LabelAnchorOnLine(line.to[0], line.to[1], line.from[0], line.from[1], &ax, &ay);
  // Shifts the label sideways off the end of the line. With the end at x 400 and the line coming
  // from 500, the anchor is 430 and the box starts at 455; coming from 300, the anchor is 370 and
  // the box starts at 285.
  int32_t x = ax - 50;
  if (x <= line.to[0]) {
    if (line.from[0] > line.to[0]) x = ax + 25;
    if (line.from[0] < line.to[0]) x -= 35;
  }
  const int32_t box[4] = {x, ay - 10, x + 150, ay + 20};
  S().drawText(text, box, TmqMapTextStyle{g_colours.label, 28, 0}, kHmiSurfaceMain);
}

void tmq_hmi_DrawVehicleIcon() {
  // While a rotation step is set, neither the vehicle nor the browse marker is drawn.
  if (!S().vehicle || tmq_hmi_MapViewState().rotationStep != 0) return;
  TmqMapVehicleRecord v{};
  if (S().vehicle(0, &v) != 0) return;
  const int kind = Ask(S().viewKind);
  const int browse = Ask(S().browseMode);
  // Browse mode decides between vehicle and marker, so the two do not appear together; a mode
  // other than 0 or 1 shows neither.
  if (browse == 0 && v.vehicleVisible) {
    // View kinds 1 to 3 use one fixed picture, whatever the heading; the remaining kinds choose it
    // from the table by heading.
    const int32_t picture = kind == 2                ? kHmiVehicle3dHeadingUp
                            : kind == 1 || kind == 3 ? kHmiVehicleHeadingUp
                                                     : tmq_hmi_VehicleTablePicture(v.heading);
    tmq_hmi_DrawPictureCentred(picture, v.vehicleX, v.vehicleY, kHmiSurfaceMain);
    if (tmq_hmi_MapCfgU8(kDebugOverlays) && S().drawText) {
      char text[16];
      std::snprintf(text, sizeof text, "%d", v.heading);
      const int32_t box[4] = {v.vehicleX - 20, v.vehicleY - 15, v.vehicleX + 20, v.vehicleY + 15};
      S().drawText(text, box, TmqMapTextStyle{0xFF00FF00u, 20, 3}, kHmiSurfaceMain);
    }
  } else if (browse == 1 && v.browseVisible) {
    tmq_hmi_DrawPictureCentred(kind == 2 ? kHmiBrowseMarker3d : kHmiBrowseMarker, v.browseX, v.browseY,
                               kHmiSurfaceMain);
  }
}

int tmq_hmi_DrawFrameOverlays(const void* view, int surface) {
  if (S().pageOverlays) S().pageOverlays(surface);
  char page[33];
  TopPage(page, sizeof page);
  tmq_hmi_DrawRoutePointFlags(surface);
  // These pages keep the route flags but show neither the centre line nor the vehicle.
  if (!PageIs(page, {"M55", "M56", "M61", "M64"})) {
    tmq_hmi_DrawCentreDistanceLine();
    tmq_hmi_DrawVehicleIcon();
  }
  // The clock last: drawn before them, the route's flags and the vehicle
  // did not show (journey guidance_readouts).
  if (S().drawClock && PageIs(page, {"A1", "A5", "A6", "B1"})) S().drawClock(surface);
  // Sharing and the plug-in come after all drawing, so they run once the overlays of this frame
  // are done.
  if (S().shareFrame) S().shareFrame(kHmiShareMap, view, surface);
  if (S().pluginAfterFrame) S().pluginAfterFrame(view, surface);
  return 0;
}
