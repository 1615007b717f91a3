// The map centre by type, the map rotation from the heading and the user's
// rotation, centring on a touched point and dragging the map with the finger.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dal/base.h"
#include "platform/script.h"
#include "tile/module/map_layers.h"
#include "tile/module/map_module.h"
#include "util/geodesy.h"
#include "tile/render/render.h"

namespace {

// Browse centres the map accepts: the map grid, every longitude from 80 degrees south to 80 north.
constexpr int32_t kBoundsWest = kTmqWorldMinX;
constexpr int32_t kBoundsEast = kTmqWorldMaxX;
constexpr int32_t kBoundsSouth = kTmqWorldMinY;
constexpr int32_t kBoundsNorth = kTmqWorldMaxY;

uint32_t Browse(const TmqHcMapState* s) { return (s->mode1 >> kMode1BrowseShift) & 3u; }
uint32_t ViewKind(const TmqHcMapState* s) { return (s->mode1 >> kMode1ViewKindShift) & 3u; }
uint32_t Gesture(const TmqHcMapState* s) { return (s->redraw >> kRedrawGestureShift) & 3u; }
void SetGesture(TmqHcMapState* s, uint32_t phase) {
  s->redraw = (s->redraw & ~(3u << kRedrawGestureShift)) | ((phase & 3u) << kRedrawGestureShift);
}

// A scripted run hears which map point a touch took: the screen point, the
// conversion's result and, when it converted, the point in degrees.
void JournalTouch(const char* call, int x, int y, int result, int32_t mx, int32_t my) {
  std::string fields = std::string("\"call\":\"") + call + "\",\"x\":" + std::to_string(x) +
                       ",\"y\":" + std::to_string(y) + ",\"result\":" + std::to_string(result);
  if (result == 0) {
    char point[64];
    std::snprintf(point, sizeof(point), ",\"lat\":%.7f,\"lon\":%.7f", my / kTmqUnitsPerDegree,
                  mx / kTmqUnitsPerDegree);
    fields += point;
  }
  plat::journal_event("map_touch", fields);
}

bool InBoundsOrGl(const TmqHcMapState* s, int32_t x, int32_t y) {
  return (s->control & kCtlGlScene) || tmq_hc_map_InBrowseBounds(x, y);
}

bool InViewArea(const TmqHcMapState* s, int x, int y) {
  const int32_t* a = s->view.viewArea;
  return x >= a[0] && x <= a[2] && y >= a[1] && y <= a[3];
}

// Converts a screen point with the module's own view values (browse centre).
int ConvertOwn(TmqHcMapState* s, int x, int y, int32_t* mx, int32_t* my) {
  TmqTileViewRequest q{};
  q.x = s->browseX;
  q.y = s->browseY;
  q.left = s->view.viewArea[0];
  q.top = s->view.viewArea[1];
  q.right = s->view.viewArea[2];
  q.bottom = s->view.viewArea[3];
  q.centreColumn = s->view.centreX;
  q.centreRow = s->view.centreY;
  q.scale = s->currentScale;
  q.threeD = ViewKind(s) >= 2 ? 1 : 0;
  q.pitch = s->view.pitch;
  q.rotation = tmq_hc_map_GetRotation(s);
  return tmq_tile_ScreenToMapForView(s->renderer, &q, x, y, mx, my);
}

int ConvertMain(TmqHcMapState* s, int x, int y, int32_t* mx, int32_t* my) {
  return tmq_tile_ScreenToMapInWindow(s->renderer, x, y, mx, my, s->renderer->mainWindow);
}

// The map point at the centre of the main window's picture (its anchor).
int ShownCentre(TmqHcMapState* s, int32_t* x, int32_t* y) {
  const TmqTileRenderer* r = s->renderer;
  if (r->mainWindow < 0 || r->mainWindow >= kMapWindowCount || r->windows[r->mainWindow].view == nullptr)
    return kMapNotReady;
  const TmqTileView* v = r->windows[r->mainWindow].view;
  return ConvertMain(s, v->anchorX, v->anchorY, x, y);
}

// A touch lands on the picture on the screen: the main window's view, while
// it has one, converts it. The module's own view values describe the view to
// be drawn next (browsing centres the map on another row than the vehicle's
// view), which on a tilted map lies tens of metres from the touched point.
int ConvertTouch(TmqHcMapState* s, bool changed, int x, int y, int32_t* mx, int32_t* my) {
  const int result = ConvertMain(s, x, y, mx, my);
  return result == 0 || !changed ? result : ConvertOwn(s, x, y, mx, my);
}

// A drag's move: the map point under the finger (m) and the centre of the view
// it was converted on (c). That view is the one drawn next, at the browse
// centre the last move set, with the camera its frame draws it with, so that
// where a drag ends depends on its touch points alone, not on the picture the
// engine had drawn by each move: frames lag behind quick moves, and in a GL
// render mode the software frame, with a camera of its own, stands in while
// GL builds the meshes of a view. While the renderer has no such view (it
// shows the GL 3-D scene) the move converts on the picture shown.
int ConvertMove(TmqHcMapState* s, int x, int y, int32_t* mx, int32_t* my, int32_t* cx, int32_t* cy) {
  if (ConvertOwn(s, x, y, mx, my) == 0) {
    *cx = s->browseX;
    *cy = s->browseY;
    return 0;
  }
  const int result = ConvertMain(s, x, y, mx, my);
  return result == 0 ? ShownCentre(s, cx, cy) : result;
}

// Steps 2 of centring and dragging: rotation and view parameters; whether they changed.
bool RefreshView(TmqHcMapState* s) {
  tmq_hc_map_UpdateRotation();
  s->pair[1] &= ~kPackedGlOverlay;
  s->glOverlayWord |= 1u << 4;
  return tmq_hc_map_UpdateViewParams(s) != 0;
}

}  // namespace

bool tmq_hc_map_InBrowseBounds(int32_t x, int32_t y) {
  return x >= kBoundsWest && x <= kBoundsEast && y >= kBoundsSouth && y <= kBoundsNorth;
}

int tmq_hc_map_UpdateRotation() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return 0;
  const int32_t heading = static_cast<int32_t>((s->mode2 >> kMode2HeadingShift) & 0x1FFu);
  if (s->position.heading != heading)
    s->mode2 = (s->mode2 & ~(0x1FFu << kMode2HeadingShift)) |
               ((static_cast<uint32_t>(s->position.heading) & 0x1FFu) << kMode2HeadingShift);
  const uint32_t kind = ViewKind(s);
  if (kind == 1 || kind == 2) {
    if (Gesture(s) != 2) tmq_hc_map_SetRotationBits(s, ((450 - s->position.heading) % 360 + 360) % 360);
    return tmq_hc_map_GetRotation(s);
  }
  tmq_hc_map_SetRotationBits(s, 0);
  return 0;
}

int tmq_hc_map_SetRotation(int32_t angle) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (angle < -359 || angle > 359) angle %= 360;
  int32_t heading = static_cast<int32_t>((s->mode2 >> kMode2HeadingShift) & 0x1FFu) + angle;
  if (heading >= 360) heading -= 360;
  if (heading < 0) heading += 360;
  s->position.heading = heading;
  s->mode2 = (s->mode2 & ~(0x1FFu << kMode2HeadingShift)) | (static_cast<uint32_t>(heading) << kMode2HeadingShift);
  tmq_hc_map_SetRotationBits(s, ((450 - heading) % 360 + 360) % 360);
  return kMapOk;
}

int tmq_hc_map_SetCenter(int type, const int32_t* point) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (type == 3 || !point) return kMapBadArgument;
  if (type == 2) type = static_cast<int>(Browse(s)) == 1 ? 1 : 0;
  if (type == 1) {
    s->browseX = point[0];
    s->browseY = point[1];
    s->control &= ~kCtlBrowseMoved;
    return kMapOk;
  }
  if ((s->mode1 & 3u) == 2) return -1;
  if (s->position.x == point[0] && s->position.y == point[1]) return kMapOk;
  s->position.x = point[0];
  s->position.y = point[1];
  s->position.link = 0;  // the nearest link is looked up by positioning on its next fix
  return kMapOk;
}

int tmq_hc_map_GetCenter(int type, int32_t* point) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (type == 3 || !point) return kMapBadArgument;
  if (type == 2) type = Browse(s) == 0 ? 0 : 1;
  if (type == 0 && s->position.x != 0 && s->position.y != 0) {
    point[0] = s->position.x;
    point[1] = s->position.y;
  } else {
    point[0] = s->browseX;
    point[1] = s->browseY;
  }
  return kMapOk;
}

int tmq_hc_map_GetViewRect(int32_t* rect) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (!rect) return kMapBadArgument;
  std::memcpy(rect, s->lastFrameRect, sizeof(s->lastFrameRect));
  return kMapOk;
}

int tmq_hc_map_GetCenterScreenPos(void* out) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (!out) return kMapBadArgument;
  const int16_t p[2] = {s->view.centreX, s->view.centreY};
  std::memcpy(out, p, sizeof(p));
  return kMapOk;
}

TmqHcMapViewBlock* tmq_hc_map_GetViewRecord() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  return s ? &s->view : nullptr;
}

int tmq_hc_map_GetBrowseRoadResult() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  return s ? static_cast<int>((s->redraw >> kRedrawBrowseRoadShift) & 7u) : 0;
}

int tmq_hc_map_CenterOnScreenPoint(int x, int y) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (Browse(s) != 1) return kMapNotBrowsing;
  const bool changed = RefreshView(s);
  if (!InViewArea(s, x, y)) return -3;
  int32_t mx = 0, my = 0;
  int result;
  result = ConvertTouch(s, changed || s->browseX != s->lastX || s->browseY != s->lastY, x, y, &mx, &my);
  JournalTouch("centre", x, y, result, mx, my);
  if (result == 0 && InBoundsOrGl(s, mx, my)) {
    s->control |= kCtlBrowseMoved;
    s->browseX = mx;
    s->browseY = my;
  }
  SetGesture(s, 0);
  s->lastTouchX = static_cast<int16_t>(x);
  s->lastTouchY = static_cast<int16_t>(y);
  return result;
}

int tmq_hc_map_DragMap(int phase, int x, int y) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (Browse(s) != 1) {
    SetGesture(s, 0);
    return kMapNotBrowsing;
  }
  int result = kMapOk;
  if (phase == 1) {
    const bool changed = RefreshView(s);
    if (!InViewArea(s, x, y)) return -3;
    int32_t mx = 0, my = 0;
    result = ConvertTouch(s, changed, x, y, &mx, &my);
    JournalTouch("drag_start", x, y, result, mx, my);
    if (result == 0) {
      s->dragStartX = mx;
      s->dragStartY = my;
      s->dragStartColumn = static_cast<int16_t>(x);
      s->dragStartRow = static_cast<int16_t>(y);
      if (!InBoundsOrGl(s, mx, my)) result = -3;
    }
  } else if (phase == 2) {
    if (Gesture(s) != 1 && Gesture(s) != 2) {
      result = -1;
    } else {
      int32_t mx = 0, my = 0, cx = 0, cy = 0;
      result = ConvertMove(s, x, y, &mx, &my, &cx, &cy);
      JournalTouch("drag_move", x, y, result, mx, my);
      if (result == 0 && InBoundsOrGl(s, mx, my)) {
        // Keeps the map point first touched under the finger.
        const int64_t nx = int64_t{s->dragStartX} + cx - mx;
        const int64_t ny = int64_t{s->dragStartY} + cy - my;
        if (nx >= INT32_MIN && nx <= INT32_MAX && ny >= INT32_MIN && ny <= INT32_MAX &&
            InBoundsOrGl(s, static_cast<int32_t>(nx), static_cast<int32_t>(ny))) {
          s->browseX = static_cast<int32_t>(nx);
          s->browseY = static_cast<int32_t>(ny);
        } else {
          result = -3;
        }
        s->control |= kCtlBrowseMoved;
      }
    }
  } else if (phase == 0) {
    if (Gesture(s) == 0) {
      result = -1;
    } else if (s->control & kCtlSnapshot) {
      tmq_hc_map_ReleaseFrameBackup(s);
    }
  } else {
    result = -1;
  }
  if (result == 0) {
    SetGesture(s, static_cast<uint32_t>(phase));
    s->lastTouchX = static_cast<int16_t>(x);
    s->lastTouchY = static_cast<int16_t>(y);
  }
  s->dragOffsetX = static_cast<int16_t>(x - s->dragStartColumn);
  s->dragOffsetY = static_cast<int16_t>(y - s->dragStartRow);
  return result;
}

int tmq_hc_map_GetCenterDistance(int lockHeld, TmqHcMapCenterLine* out) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (!out || (s->control & kCtlGlScene)) return kMapBadArgument;
  TmqCore* core = lockHeld == 0 ? s->core : nullptr;
  if (core) tmq_hc_Lock(core);
  const int32_t vehicle[2] = {s->position.x, s->position.y};
  int result = kMapOk;
  if (Browse(s) != 0) {
    const int32_t centre[2] = {s->browseX, s->browseY};
    out->distance = static_cast<int32_t>(tmq_geo_MapDistance(vehicle[0], vehicle[1], centre[0], centre[1]));
    result = tmq_hc_map_MapToScreenPoints(nullptr, vehicle, centre, out->first, out->second);
    if (result == 0 && Gesture(s) != 0) result = 45;
  } else {
    out->distance = -1;
    int32_t target[2];
    // Towards the last point of the current history track; a current track without
    // points leaves the plan's destination as the target.
    const TmqHcMapUserData& ud = tmq_hc_map_UserData();
    const int32_t current = ud.trackCurrentIndex ? ud.trackCurrentIndex() : -1;
    TmqHcMapTrackInfo track{};
    const int32_t count =
        current >= 0 && ud.trackInfo && ud.trackInfo(current, &track) == 0 && track.points
            ? static_cast<int32_t>(track.flags >> 16)
            : 0;
    if (count > 0 && count <= kMaxTrackPoints) {
      target[0] = track.points[2 * (count - 1)];
      target[1] = track.points[2 * (count - 1) + 1];
      result = tmq_hc_map_MapToScreenPoints(nullptr, vehicle, target, out->first, out->second);
    } else if (s->neighbours.planDestination && s->neighbours.planDestination(target) == 0)
      result = tmq_hc_map_MapToScreenPoints(nullptr, vehicle, target, out->first, out->second);
    else
      result = -1;
  }
  if (core) tmq_hc_Unlock(core);
  return result;
}
