// The guidance overlays of the map pages: which guidance panel layer shows
// (status bar, highway facilities, junction views, each with or without
// lanes) and its turn indicator, junction label, route-mode image and
// progress bar; the highway facility rows with their exit panel; the readouts
// drawn as digit pictures (distances, times, clock, speed, satellites, scale
// ruler) and the binder that installs their draw handlers; the next-road
// labels, road-number signs and lane rows; the road notice panel.
//
// Everything reads the HMI's copy of the guidance state and acts on the page
// on top through the widgets' resource ids and names. What the overlays ask
// of the map view, positioning, route planning and the picture service comes
// through one services record; a service left null counts as answering 0.
#pragma once

#include <cstdint>

#include "rp/follow.h"
#include "ui/model.h"

// Byte positions of the configuration record the overlays read.
namespace panel_cfg {
inline constexpr int kScreenWidth = 0;     // i16
inline constexpr int kScreenHeight = 2;    // i16
inline constexpr int kLaneLayer = 485;     // u8: lane variants of the panel layers
inline constexpr int kScaleRuler = 490;    // i16
inline constexpr int kQuickMark = 477;     // u8: the quick-mark buttons
inline constexpr int kStatusExport = 504;  // u8: units digit, the notice export
inline constexpr int kUiStyles = 1216;     // u16: bit k, UI style k
inline constexpr int kSize = 1648;
}  // namespace panel_cfg

// The engine build whose guidance panel keeps the key focus across a
// junction view.
inline constexpr int32_t TMQ_SCHEME_D003G004 = 3;

// The map view's information of a point (the vehicle's): when the district has
// no third level, city holds the province and district the city.
inline constexpr int kTmqPlaceUnits = 32;
struct TmqMapPointInfo {
  uint32_t districtCode;
  char16_t province[kTmqPlaceUnits];
  char16_t city[kTmqPlaceUnits];
  char16_t district[kTmqPlaceUnits];
  char16_t road[kTmqPlaceUnits];
};

struct TmqMapPanelServices {
  TmqGuideState* guide;          // the HMI's copy; null: no guidance
  const uint8_t* config;         // panel_cfg; null: all 0
  int32_t scheme;                // the engine build's scheme number (TMQ_SCHEME_...)
  int32_t (*routeStatus)();      // route planning: at least 1 with a route
  int32_t (*highwayFlag)();      // positioning: the vehicle is on a highway
  int32_t (*inertialFlag)();     // positioning: dead reckoning only
  int32_t (*routeViewFlag)();    // map view: 1 while the route view is up
  int32_t (*routeMode)();        // the planner's route mode (2, 8, 16, other)
  int32_t (*naviState)();        // map view: 2 during a simulated drive
  int32_t (*simulationShown)();  // simulated drive: 0 while it runs with the map following
  void (*hideMapTips)();
  const char16_t* (*loadString)(int32_t number);
  // The road-number sign: its width without drawing, and drawn at a point.
  int32_t (*roadSignWidth)(const char16_t* number);
  void (*drawRoadSign)(const char16_t* number, int32_t x, int32_t y, int32_t surface);
  // Route guidance's exits ahead (at most `max`): the count it filled.
  int32_t (*fetchExits)(TmqRoadNameEntry* out, int32_t max);
  // The picture service: the size of a picture id; 0 when it has it.
  int32_t (*pictureSize)(uint32_t picture, int16_t* width, int16_t* height);
  // The surface the overlays draw on (the host's, when configured); 0: the main window.
  int32_t (*overlaySurface)();
  void (*sendNotice)(const TmqGuideState* guide);
  // 1 while the often-used popup is shown over the map.
  int32_t (*popupShown)();
  // Positioning's last fix: the valid bit, hours and minutes of its time, the
  // speed field, the satellite count; the local clock.
  int32_t (*gpsValid)();
  void (*gpsTime)(int32_t* hours, int32_t* minutes);
  int32_t (*gpsSpeedField)();
  int32_t (*satelliteCount)();
  void (*localTime)(int32_t* hours, int32_t* minutes);
  // The current-road labels: the place-name formatter (the text for a width,
  // in a mode and abbreviation form; null: the plain text cut to the width),
  // whether a region has no map data, whether the FM table lists stations for
  // a district, the HMI state's toolbars-hidden and bar-variant bytes, the
  // radio feature, the search state's kind byte, and the avoided road of the
  // avoid-road page (its name; the store's result).
  void (*formatPlaceName)(char16_t* out, int32_t capacity, const TmqMapPointInfo* info, int32_t font, int32_t width,
                          int32_t mode, int32_t form);
  int32_t (*regionMissing)(uint32_t districtCode);
  int32_t (*fmHasStations)(uint32_t districtCode);
  int32_t (*toolbarsHidden)();
  int32_t (*barVariant)();
  int32_t (*radioFeature)();
  int32_t (*searchKind)();
  int32_t (*avoidedRoadName)(char16_t* name, int32_t capacity);
  // Plug-in hooks; 0 means handled.
  int32_t (*clockHook)(int32_t* hours, int32_t* minutes);
  int32_t (*satelliteHook)(const TmqUiRect* bounds);
};

TmqMapPanelServices& tmq_hmi_PanelServices();
void tmq_hmi_ResetPanelServices();
// Fills the services the engine's modules answer (route planning, the map
// view, positioning, the picture service, the string resource) and points the
// overlays at the HMI's copy of the guidance state.
void tmq_hmi_JoinPanelModules();
// The HMI's copy of the guidance state and its refresh from route following
// (route following's status: 0 copied).
TmqGuideState* tmq_hmi_GuideCopy();
int32_t tmq_hmi_RefreshGuideCopy();
// Forgets the focus memory of the junction views.
void tmq_hmi_ResetPanelState();

// ---- guidance panel layers and the next-junction panel ----
inline constexpr uint32_t TMQ_LAYER_STATUS_BAR = 2013003, TMQ_LAYER_LANE_INFO = 2013004, TMQ_LAYER_HIGHWAY = 2013005,
                          TMQ_LAYER_HALF_JV = 2013006, TMQ_LAYER_HALF_JV_MAP = 2013007,
                          TMQ_LAYER_HALF_JV_LANE = 2013008, TMQ_LAYER_HALF_JV_MAP_LANE = 2013009,
                          TMQ_LAYER_FULL_JV = 2013010;
void tmq_hmi_UpdateGuidancePanel(TmqUiHandle page);
// 1 once when a junction view ended with the focus asked back to "btnPlayPrompt".
int32_t tmq_hmi_TakePlayPromptFocusRequest();
void tmq_hmi_ShowNormalPanel(const TmqGuideState& guide);
void tmq_hmi_ShowHalfJunctionPanel(const TmqGuideState& guide);
void tmq_hmi_ShowFullJunctionPanel(const TmqGuideState& guide);
void tmq_hmi_ShowHighwayPanel(TmqGuideState& guide);
void tmq_hmi_SetTurnIndicator(const TmqGuideState& guide);
void tmq_hmi_SetJunctionInfoLabel(const TmqGuideState& guide);
void tmq_hmi_SetRouteModeImage(int32_t highway);
void tmq_hmi_SetRemainProgress(const TmqGuideState& guide, int32_t kind);
// Drops the objects ahead without a name or a facility kind.
void tmq_hmi_CompactObjectsAhead(TmqGuideState& guide);
// 1 when a junction view is up: a view kind and the map's route view.
bool tmq_hmi_JunctionViewActive(const TmqGuideState& guide);
// 1 when the lane variants apply: configured and lanes present.
bool tmq_hmi_LaneVariant(const TmqGuideState& guide);

// ---- highway facility panel ----
void tmq_hmi_FillHighwayPanel(TmqUiHandle page, const TmqGuideState& guide);
void tmq_hmi_SetFacilityName(uint32_t widgetId, const TmqRoadNameEntry& object);
void tmq_hmi_SetFacilityDistance(uint32_t widgetId, const TmqRoadNameEntry& object);
void tmq_hmi_FitFacilityName(TmqUiHandle page, uint32_t nameId, uint32_t backgroundId, int32_t withButton);
// column 2 is the nearest row, 0 the farthest; 0 for other kinds.
uint32_t tmq_hmi_FacilityIcon(int32_t kind, int32_t column);
// "%dm", "%d.%dkm" below 2 km, else "%dkm" rounded by the hundreds (buffer of 16).
void tmq_hmi_FormatFacilityDistance(int32_t metres, char16_t* out);

// ---- numeric readouts ----
inline constexpr int32_t TMQ_WINDOW_MAIN = -1023;
int32_t tmq_hmi_BindGuidanceDrawCallbacks();
int32_t tmq_hmi_DrawDigit(int32_t set, int32_t digit, int32_t x, int32_t y, int32_t surface);
int32_t tmq_hmi_DrawClockDigits(int32_t set, int32_t hours, int32_t minutes, int32_t x, int32_t y, int32_t surface);
void tmq_hmi_DrawSystemTime();
void tmq_hmi_DrawSystemTimeOnMapPages();
// The digits of a distance: metres below 1000, else kilometres with one
// decimal below 100 km. digits[count], decimal (-1 none), kilometres.
struct TmqDistanceDigits {
  int32_t digits[6];
  int32_t count;
  bool kilometres;
  bool decimal;  // the last digit is the decimal
};
TmqDistanceDigits tmq_hmi_DistanceDigits(int32_t metres);
// The draw handlers (each answers 1).
int32_t tmq_hmi_DrawManeuverDistanceLarge(TmqUiHandle widget);
int32_t tmq_hmi_DrawManeuverDistanceSmall(TmqUiHandle widget);
int32_t tmq_hmi_DrawRemainingDistance(TmqUiHandle widget);
int32_t tmq_hmi_DrawRemainingTime(TmqUiHandle widget);
int32_t tmq_hmi_DrawNoticeDistance(TmqUiHandle widget);
int32_t tmq_hmi_DrawSpeed(TmqUiHandle widget);
int32_t tmq_hmi_DrawSatelliteCount(TmqUiHandle widget);
int32_t tmq_hmi_DrawScaleRuler(TmqUiHandle widget);

// ---- road-name labels and lanes ----
int32_t tmq_hmi_DrawRoadNumberSign(TmqUiHandle widget);
int32_t tmq_hmi_DrawNextRoadLabel(TmqUiHandle widget);
int32_t tmq_hmi_DrawNextRoadLaneLabel(TmqUiHandle widget);
int32_t tmq_hmi_DrawLaneRow(TmqUiHandle widget);
void tmq_hmi_DrawLanes(TmqGuideState& guide, int32_t x, int32_t y, int32_t width, int32_t mode);
// Keeps six lanes around the recommended one (the guide state's copy changes).
void tmq_hmi_ReduceLanes(TmqGuideState& guide);
uint32_t tmq_hmi_LanePictureOf(uint8_t code);

// ---- current-road labels ----
void tmq_hmi_UpdateNaviPanel(TmqUiHandle page, int32_t normal, const TmqMapPointInfo* info);
void tmq_hmi_UpdateBrowsePanel(TmqUiHandle page, int32_t ownLabels, int32_t mode, const TmqMapPointInfo* info);
// The current-road label's text of a place for a width in pixels: the road
// name with its city and district in parentheses ("%s(%s%s)"; mode 3 the road
// alone, or "(%s%s)" without one), shortened with ".." and "..)" to fit; form 1
// keeps fewer district units. A region without installed map data gives its
// "not installed" text.
void tmq_hmi_FormatPlaceName(char16_t* out, int32_t capacity, const TmqMapPointInfo* info, int32_t font, int32_t width,
                             int32_t mode, int32_t form);
// Whether two names of a point's place (province, city, district or road) are
// the same, compared up to their end or kTmqPlaceUnits units.
bool tmq_hmi_SamePlaceName(const char16_t* a, const char16_t* b);
// "未安装该区域（%s）地图" with the province's short name (capacity in units).
void tmq_hmi_FormatRegionNotInstalled(const char16_t* province, char16_t* out, int32_t capacity);
// The first two characters of a province name, but for 内蒙古 and 黑龙江.
void tmq_hmi_ShortProvinceName(const char16_t* province, char16_t* out, int32_t capacity);

// ---- road notice panel ----
inline constexpr uint32_t TMQ_LAYER_NOTICE = 2013011, TMQ_LAYER_SECTION = 2013031, TMQ_LAYER_SECTION2 = 2013032;
int32_t tmq_hmi_UpdateNoticePanel(TmqUiHandle page);
// The notice's icon from its type, kind, limit and speed value; 0 none.
uint32_t tmq_hmi_NoticeIcon(uint32_t flags, int32_t kind, int32_t limitAndSpeed);
uint32_t tmq_hmi_SelectNoticeLayer(int32_t kind, int32_t subKind);
