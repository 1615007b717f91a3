// The map-page services over the map-view module (geometry, view state,
// day/night) and over the route commands' services (plan points, the top page,
// widgets).
#include "hmi/map_view/map_view_joins.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/context.h"
#include "core/port_api.h"
#include "core/shell.h"
#include "core/startup.h"
#include "hmi/closures/closure_data.h"
#include "hmi/events/position_event.h"
#include "hmi/map_view/day_night.h"
#include "hmi/map_view/demo_routes.h"
#include "hmi/map_view/frame_overlays.h"
#include "hmi/map_view/gl_animation_probe.h"
#include "hmi/map_view/gl_host_probe.h"
#include "hmi/map_view/gl_stand_in_probe.h"
#include "hmi/map_view/map_state_probe.h"
#include "hmi/map_view/map_symbol_pictures.h"
#include "hmi/map_view/map_view_services.h"
#include "hmi/map_view/route_window_probe.h"
#include "hmi/params/param_files.h"
#include "hmi/routes/route_commands.h"
#include "hmi/routes/route_services.h"
#include "hmi/settings/settings_fields.h"
#include "hmi/status/image_share.h"
#include "hml/picture.h"
#include "loc/module.h"
#include "platform/script.h"
#include "rp/module.h"
#include "rp/record.h"
#include "tile/module.h"
#include "tile/renderer.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "util/geodesy.h"

namespace {

TmqHmiRouteServices& R() { return tmq_hmi_RouteServices(); }

uint32_t ModeWord1() {
  TmqHcMapModeWords w{};
  return tmq_hc_map_GetModeWords(&w) == 0 ? w.mode1 : 0;
}

int Vehicle(int window, TmqMapVehicleRecord* out) {
  if (window != 0) return kMapBadArgument;  // the linked window's record is not offered by the module
  return tmq_hc_map_GetVehicleScreenPos(0, 0, out) == 0 ? 0 : kMapNothingToDraw;
}

int MapToScreen(const int32_t map[2], int32_t out[2]) {
  int16_t screen[2] = {0, 0};
  const int r = tmq_hc_map_MapToScreen(nullptr, map, screen);
  out[0] = screen[0];
  out[1] = screen[1];
  return r;
}

int CentreDistance(TmqMapCentreLine* out) {
  TmqHcMapCenterLine line{};
  if (const int r = tmq_hc_map_GetCenterDistance(0, &line); r != 0) return r;
  out->metres = line.distance;
  out->from[0] = line.first[0], out->from[1] = line.first[1];
  out->to[0] = line.second[0], out->to[1] = line.second[1];
  return 0;
}

int Centre(int type, int32_t out[2]) { return tmq_hc_map_GetCenter(type, out); }
int SetCentre(int type, const int32_t point[2]) { return tmq_hc_map_SetCenter(type, point); }

int CopyPoint(int (*copy)(TmqPlanPoint*), int32_t out[2]) {
  TmqPlanPoint p{};
  if (!copy || copy(&p) != 0) return -1;
  out[0] = p.x, out[1] = p.y;
  return 0;
}
int RouteStart(int32_t out[2]) { return CopyPoint(R().copyStart, out); }
int RouteDestination(int32_t out[2]) { return CopyPoint(R().copyDestination, out); }
int ViaCount() { return R().viaCount ? R().viaCount() : 0; }
int ViaPoint(int index, int32_t out[2]) {
  TmqPlanPoint p{};
  if (!R().copyVia || R().copyVia(index, &p) != 0) return -1;
  out[0] = p.x, out[1] = p.y;
  return 0;
}
int RouteStatus() { return R().routeStatus ? R().routeStatus() : 0; }

// The screen point of a plan point: the map point from route planning, on the current view.
int PlaceScreenPos(int type, int index, int32_t out[2]) {
  int32_t map[2];
  int r = -1;
  if (type == kHmiPlaceStart) r = RouteStart(map);
  if (type == kHmiPlaceDestination) r = RouteDestination(map);
  if (type == kHmiPlaceVia) r = ViaPoint(index, map);
  if (r != 0 || (map[0] < 1 && map[1] < 1)) return -1;
  return MapToScreen(map, out);
}

int TopPageName(char* out, int size) { return R().currentPageName ? R().currentPageName(out, size) : 0; }
void SetWidgetVisible(const char* name, int visible) {
  if (R().setWidgetVisible) R().setWidgetVisible(0, name, visible);
}
void Speak(int32_t text, int priority) {
  if (R().speak) R().speak(text, priority);
}
void Redraw(int full) {
  if (R().redraw) R().redraw(full);
}

// The main window's timers through the platform table; the timer procedure
// finds the callback by the timer id (ids of the map-page services only).
constexpr int kTimerIds = 32;
void (*g_timerCallbacks[kTimerIds])() = {};

void OnTimer(TmqWnd, uint32_t, uintptr_t id, uint32_t) {
  if (id < kTimerIds && g_timerCallbacks[id]) g_timerCallbacks[id]();
}

int SetTimer(int id, int periodMs, void (*callback)()) {
  auto* port = tmq_hc_Module<TmqPortApi>(TMQ_ID_PORT);
  if (!port || !port->setTimer || id < 0 || id >= kTimerIds) return 0;
  g_timerCallbacks[id] = callback;
  return port->setTimer(tmq_sys_GetMainWindow(), static_cast<uintptr_t>(id), static_cast<uint32_t>(periodMs),
                        OnTimer) != 0
             ? 1
             : 0;
}

int KillTimer(int id) {
  auto* port = tmq_hc_Module<TmqPortApi>(TMQ_ID_PORT);
  if (id >= 0 && id < kTimerIds) g_timerCallbacks[id] = nullptr;
  return port && port->killTimer ? port->killTimer(tmq_sys_GetMainWindow(), 0, static_cast<uintptr_t>(id)) : 0;
}

int RawInput(int16_t* satellites, int16_t* valid, plat::SystemTime* time, TmqGpsFix* fix) {
  TmqHcLocState* loc = tmq_hc_loc_GetState();
  return loc ? tmq_hc_loc_GetRawInput(&loc->input, satellites, valid, time, nullptr, fix, nullptr) : kLocResultNoState;
}

// A finished frame goes to the image share: the main map frame (its flags cleared
// first) or the linked window's junction view, over the view's rectangle.
void ShareFrame(uint32_t mask, const void* view, int surface) {
  TmqHmiImageSource source{surface, 0, 0, 0, 0};
  if (const auto* v = static_cast<const TmqHcMapViewBlock*>(view)) {
    source.x0 = v->viewArea[0], source.y0 = v->viewArea[1];
    source.x1 = v->viewArea[2], source.y1 = v->viewArea[3];
  }
  TmqHmiImageCallbacks callbacks{};
  const TmqHmiImageWriter writer{tmq_hmi_ScreenImageWriter, &source};
  if (mask == kHmiShareMap) {
    tmq_hmi_ClearShareFlags();
    callbacks.map = writer;
  } else {
    callbacks.junctionView = writer;
  }
  tmq_hmi_CreateImageShare(mask, &callbacks);
}

// Plug-in hooks of the map pages, called when installed.
constexpr int kHookAfterFrame = 10, kHookBuildingView = 30, kHookMapEvent = 42, kHookViewLayout = 67;

void PluginAfterFrame(const void* view, int surface) {
  if (auto hook = reinterpret_cast<int (*)(const void*, int)>(tmq_hmi_Hook(kHookAfterFrame))) hook(view, surface);
}
int PluginMapEvent(int type, intptr_t value) {
  auto hook = reinterpret_cast<int (*)(int, intptr_t)>(tmq_hmi_Hook(kHookMapEvent));
  return hook ? hook(type, value) : -1;
}
int PluginViewLayout(uint32_t* status, void* rects, void* params, void* camera) {
  auto hook = reinterpret_cast<int (*)(uint32_t*, void*, void*, void*)>(tmq_hmi_Hook(kHookViewLayout));
  return hook ? hook(status, rects, params, camera) : -1;
}
void PluginBuildingView(int32_t building, int32_t city, int32_t* area, const int32_t position[2]) {
  using Hook = int (*)(int32_t, int32_t, int32_t*, const int32_t*);
  if (auto hook = reinterpret_cast<Hook>(tmq_hmi_Hook(kHookBuildingView))) hook(building, city, area, position);
}

// Pictures of the picture service and lines drawn into the map's windows: the
// main window's surface id, or a window of the renderer as the map hands it.
constexpr uint16_t kPictureColourKey = 0xF81F;

int MapWindow(int surface) {
  if (surface >= 0) return surface;
  const TmqHcMapState* map = tmq_hc_map_GetState();
  return surface == kHmiSurfaceMain && map && map->renderer ? map->renderer->mainWindow : -1;
}

int PictureSize(int32_t picture, int32_t* width, int32_t* height) {
  TmqPictureApi* pictures = tmq_pic_GetService();
  TmqPicDescriptor d{};
  int32_t index = -1;
  if (!pictures || !pictures->ops.get_picture || pictures->ops.get_picture(picture, &index, 0, &d) != 0) return -1;
  *width = d.width;
  *height = d.height;
  return 0;
}

void DrawPicture(int32_t picture, int32_t x, int32_t y, int surface) {
  TmqPictureApi* pictures = tmq_pic_GetService();
  const int window = MapWindow(surface);
  TmqPicDescriptor d{};
  int32_t index = -1;
  if (window < 0 || !pictures || !pictures->ops.get_picture || pictures->ops.get_picture(picture, &index, 1, &d) != 0 ||
      !d.data || d.width <= 0 || d.height <= 0 || d.size < static_cast<uint32_t>(d.width) * d.height * 2)
    return;
  // The stored pixels are little-endian RGB565 rows.
  std::vector<uint16_t> pixels(static_cast<size_t>(d.width) * d.height);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<uint16_t>(d.data[2 * i] | (d.data[2 * i + 1] << 8));
  tmq_tile_PortBlitColourKey(pixels.data(), d.width, d.height, x, y, kPictureColourKey, window);
}

void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t width, int surface) {
  if (const int window = MapWindow(surface); window >= 0)
    tmq_tile_PortThickLine(x1, y1, x2, y2, width, colour, 1, window);
}

void SaveSettings() { tmq_hmi_SaveNaviParams(kHmiSaveSettings); }

// The route's ends on the road: for leg `index` the plan point it reaches, the
// point where it leaves the road of its start and the point where it reaches the
// road of its end.
int RouteEndRoad(int index, TmqMapRouteEndRoad* out) {
  TmqRouteSegment leg{};
  if (out == nullptr || tmq_hc_rp_GetRouteSegment(index, &leg) != 0) return -1;
  out->plan[0] = leg.endX, out->plan[1] = leg.endY;
  out->roadA[0] = leg.startOnLinkX, out->roadA[1] = leg.startOnLinkY;
  out->roadB[0] = leg.endOnLinkX, out->roadB[1] = leg.endOnLinkY;
  return 0;
}
int AvoidCount() { return tmq_hc_rp_GetPointCount(); }
int32_t MapDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return tmq_geo_MapDistanceInt(x1, y1, x2, y2); }

// Widgets and layers of the page on top: shown only while they and every
// container above them are shown; bounds are x, y, width, height in the page's
// own pixels.
bool Shown(TmqUiHandle w) {
  for (TmqUiHandle at = w; at != nullptr; at = tmq_ui_Ops(at)->GetParent(at))
    if (tmq_ui_Ops(at)->IsVisible(at) == 0) return false;
  return w != nullptr;
}
int BoundsOf(TmqUiHandle w, int32_t out[4]) {
  TmqUiRect b{};
  if (out == nullptr || !Shown(w) || tmq_ui_Ops(w)->item.GetBounds(w, &b) != 0) return 0;
  out[0] = b.x, out[1] = b.y, out[2] = b.width, out[3] = b.height;
  return 1;
}
int PageHasWidget(const char* name) {
  return name != nullptr && tmq_ui_FindWidgetByName(tmq_ui_TopPage(), name) != nullptr ? 1 : 0;
}
// A name may stand in several layers (the junction views' picture areas):
// the bounds are those of the one that is shown.
int WidgetBounds(const char* name, int32_t out[4]) {
  if (name == nullptr) return 0;
  TmqUiHandle page = tmq_ui_TopPage();
  if (BoundsOf(tmq_ui_FindWidgetByName(page, name), out) == 1) return 1;
  if (page == nullptr) return 0;
  TmqPageOps* ops = tmq_ui_PageOps(page);
  constexpr int16_t kNameSize = 64;
  TmqUiHandle w = nullptr;
  for (uint32_t i = 0; (w = ops->GetWidgetByIndex(page, i)) != nullptr; ++i) {
    char own[kNameSize + 1] = {};
    tmq_ui_Ops(w)->item.GetName(w, own, kNameSize);
    if (std::strcmp(own, name) == 0 && BoundsOf(w, out) == 1) return 1;
  }
  return 0;
}
int LayerBounds(const char* name, int32_t out[4]) {
  return name != nullptr ? BoundsOf(tmq_ui_FindLayerByName(tmq_ui_TopPage(), name), out) : 0;
}
void FocusWidget(const char* name) {
  if (TmqUiHandle w = name != nullptr ? tmq_ui_FindWidgetByName(tmq_ui_TopPage(), name) : nullptr) shared_ui::Focus(w);
}

// The clip of a map window (left, top, right, bottom; null: the clip set
// before is given up). The calls pair up and may nest (an overlay that clips
// draws a picture that clips): a clip set while another holds the window's
// clip lock leaves that clip and its lock alone, and its release does not
// give up the other's lock. The pairs are counted per thread.
constexpr int kClipDepth = 16;
thread_local int t_clipDepth = 0;
thread_local bool t_clipHeld[kClipDepth] = {};
thread_local int t_clipWindow[kClipDepth] = {};
void SetClip(const int32_t* rect, int surface) {
  TmqHcMapState* map = tmq_hc_map_GetState();
  if (rect == nullptr) {
    if (t_clipDepth == 0) return;
    --t_clipDepth;
    if (t_clipDepth < kClipDepth && t_clipHeld[t_clipDepth] && map != nullptr)
      tmq_hc_map_SetWindowClip(map, t_clipWindow[t_clipDepth], nullptr);
    return;
  }
  const int window = MapWindow(surface);
  const bool held = map != nullptr && window >= 0 && tmq_hc_map_HoldWindowClip(map, window, rect) == 1;
  if (t_clipDepth < kClipDepth) {
    t_clipHeld[t_clipDepth] = held;
    t_clipWindow[t_clipDepth] = window;
  } else if (held) {
    tmq_hc_map_SetWindowClip(map, window, nullptr);  // too deep to pair: the clip is not kept
  }
  ++t_clipDepth;
}

// A scripted run plans a route as the route pages do (start and destination
// given) and shows the whole route, its markers at the ends.
bool PlanRouteProbe(double fromLat, double fromLon, double toLat, double toLon) {
  TmqPlanPoint start{}, destination{};
  start.x = static_cast<int32_t>(std::lround(fromLon * kTmqUnitsPerDegree));
  start.y = static_cast<int32_t>(std::lround(fromLat * kTmqUnitsPerDegree));
  destination.x = static_cast<int32_t>(std::lround(toLon * kTmqUnitsPerDegree));
  destination.y = static_cast<int32_t>(std::lround(toLat * kTmqUnitsPerDegree));
  if (tmq_hmi_PlanBetweenPoints(&start, u"", &destination, u"") != 0) return false;
  if (const TmqHcMapState* map = tmq_hc_map_GetState(); map && map->renderer)
    tmq_hc_map_ShowRouteOverview(map->renderer->screenWidth, map->renderer->screenHeight);
  tmq_hc_map_RequestRedrawAll(1, 0);
  tmq_hc_map_UpdateLocked();
  Redraw(1);
  // A route over closed roads asks whether to plan around them, as the route pages do.
  if (tmq_hmi_ClosureState().hitCount > 0) {
    tmq_hmi_AskClosureQuestion();
    Redraw(1);
  }
  return true;
}

int DayNightSelector() {
  const uint8_t* settings = tmq_hmi_Params().settings;
  return settings ? settings[hmi_settings::kDayNightMode] : 0;
}

}  // namespace

void tmq_hmi_JoinMapView() {
  TmqMapViewServices& s = tmq_hmi_MapViewServices();
  s.viewKind = tmq_hc_map_GetViewKind;
  s.scaleLevel = tmq_hc_map_GetScaleLevel;
  s.browseMode = tmq_hc_map_GetBrowseMode;
  s.isDay = tmq_hc_map_RefreshDayNight;
  s.modeWord1 = ModeWord1;
  s.routeViewFlag = tmq_hc_map_GetRouteViewFlag;
  s.vehicle = Vehicle;
  s.placeScreenPos = PlaceScreenPos;
  s.mapToScreen = MapToScreen;
  s.centreDistance = CentreDistance;
  s.viewRect = tmq_hc_map_GetViewRect;
  s.centre = Centre;
  s.setDayNightMode = tmq_hc_map_SetDayNightMode;
  s.redrawMapAll = [] { tmq_hc_map_RequestRedrawAll(1, 0); };
  s.setViewKind = tmq_hc_map_SetViewKind;
  s.setScaleLevel = tmq_hc_map_SetScaleLevel;
  s.setBrowseMode = tmq_hc_map_SetBrowseMode;
  s.setCentre = SetCentre;
  s.routeStatus = RouteStatus;
  s.routeStart = RouteStart;
  s.routeDestination = RouteDestination;
  s.viaCount = ViaCount;
  s.viaPoint = ViaPoint;
  s.topPageName = TopPageName;
  s.setWidgetVisible = SetWidgetVisible;
  s.speakText = Speak;
  s.redraw = Redraw;
  s.rawInput = RawInput;
  s.saveSettings = SaveSettings;
  s.pictureSize = PictureSize;
  s.drawPicture = DrawPicture;
  s.drawLine = DrawLine;
  s.shareFrame = ShareFrame;
  s.pluginAfterFrame = PluginAfterFrame;
  s.pluginMapEvent = PluginMapEvent;
  s.pluginViewLayout = PluginViewLayout;
  tmq_hmi_DemoServices().buildingHook = PluginBuildingView;
  s.avoidCount = AvoidCount;
  s.routeEndRoad = RouteEndRoad;
  s.mapDistance = MapDistance;
  s.pageHasWidget = PageHasWidget;
  s.widgetBounds = WidgetBounds;
  s.layerBounds = LayerBounds;
  s.focusWidget = FocusWidget;
  s.setClip = SetClip;
  s.setTimer = SetTimer;
  s.killTimer = KillTimer;
  // The map module draws its route markers and road notices with the pictures
  // of the resource set.
  tmq_hmi_JoinMapSymbols();
  plat::ScriptProbes probes;
  probes.plan_route = PlanRouteProbe;
  plat::script_set_probes(probes);
  tmq_hmi_InstallGlAnimationProbe();
  tmq_hmi_InstallGlHostProbe();
  tmq_hmi_InstallGlStandInProbe();
  tmq_hmi_InstallMapStateProbe();
  tmq_hmi_InstallRouteWindowProbe();
  // The position event starts the automatic day/night check (unless its services are already joined).
  TmqHmiEventServices& e = tmq_hmi_EventServices();
  if (!e.startDayNightTimer) e.startDayNightTimer = tmq_hmi_StartDayNightTimer;
  if (!e.dayNightSelector) e.dayNightSelector = DayNightSelector;
}
