// The browse pages' services from the engine's modules, their hand-over
// words, and the join that gives the all-pages table entries their handlers.
#include "hmi/pages/browse_pages/browse_services.h"

#include <cstring>
#include <iterator>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/core_block.h"
#include "core/shell.h"
#include "core/startup.h"
#include "guide/sim.h"
#include "hmi/closures/closure_data.h"
#include "hmi/commands/dispatcher.h"
#include "hmi/commands/page_access.h"
#include "hmi/events/position_event.h"
#include "hmi/input/search_run.h"
#include "hmi/map_view/map_view_services.h"
#include "hmi/pages/browse_pages/avoid_roads_page.h"
#include "hmi/pages/browse_pages/browse_cursor_page.h"
#include "hmi/pages/browse_pages/nearby_results_page.h"
#include "hmi/pages/browse_pages/parking_page.h"
#include "hmi/pages/browse_pages/point_browse_page.h"
#include "hmi/pages/browse_pages/point_chooser_page.h"
#include "hmi/pages/browse_pages/position_picker_page.h"
#include "hmi/pages/browse_pages/result_point_page.h"
#include "hmi/pages/browse_pages/route_condition_page.h"
#include "hmi/pages/browse_pages/route_road_page.h"
#include "hmi/pages/map_screen.h"
#include "hmi/poi_addon/poi_categories.h"
#include "hmi/poi_addon/poi_search_hooks.h"
#include "hmi/routes/route_commands.h"
#include "loc/gps_records.h"
#include "loc/module.h"
#include "poi/module.h"
#include "poi/online_module.h"
#include "rp/follow.h"
#include "rp/module.h"
#include "tile/module.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "userdata/addressbook.h"
#include "userdata/avoid.h"
#include "util/byte_io.h"
#include "util/zcode.h"

namespace {

TmqBrowseServices g_services{};
TmqBrowseHandover g_handover{};

// ---- the map view ----
int32_t get_centre(int32_t kind, int32_t* point) { return tmq_hc_map_GetCenter(kind, point); }
void set_centre(int32_t kind, const int32_t* point) { tmq_hc_map_SetCenter(kind, point); }
void set_browse_mode(int32_t mode) { tmq_hc_map_SetBrowseMode(mode); }
void set_view_kind(int32_t kind) { tmq_hc_map_SetViewKind(kind); }
void set_scale_level(int32_t level) { tmq_hc_map_SetScaleLevel(level); }
void fit_scale_level(const int32_t* box, int32_t width, int32_t height) {
  tmq_hc_map_FitScaleLevel(box, width, height);
}
void redraw_all() { tmq_hc_map_RequestRedrawAll(1, 0); }
// Map points to the screen through the map view's host operations (0 inside
// the view), and the part of the screen the map takes.
int32_t map_to_screen(const int32_t* point, int32_t* out) {
  const auto fn = tmq_hmi_MapViewServices().mapToScreen;
  return fn != nullptr ? fn(point, out) : -1;
}
int32_t map_area(int32_t* rect) {
  tmq_hmi_MapArea(rect);
  return rect[2] > rect[0] && rect[3] > rect[1] ? 0 : -1;
}

// The location code of a position (nine characters and the terminator).
int32_t location_code(const int32_t* point, char* out, int32_t size) {
  constexpr int32_t kCodeBytes = 10;
  if (out == nullptr || size < kCodeBytes) return -1;
  tmq_zcode_FromPlace(point[0], point[1], out);
  return 0;
}
void describe_position(const int32_t* point, int32_t radii, char16_t* out, int32_t units) {
  if (out == nullptr || units <= 0) return;
  out[0] = 0;
  const TmqMapPoint p{point[0], point[1]};
  tmq_poi_DescribePosition(&p, radii, out, units, 0);
  out[units - 1] = 0;
}

// The place name of the browse centre, as the POI module describes it (the
// POI and road radii of the browse pages).
constexpr int32_t kBrowsePlaceRadii = 1311220;
void browse_place_name(char16_t* out, int32_t units) {
  if (out == nullptr || units <= 0) return;
  out[0] = 0;
  int32_t centre[2] = {};
  if (tmq_hc_map_GetCenter(1, centre) != 0 || (centre[0] == 0 && centre[1] == 0)) return;
  describe_position(centre, kBrowsePlaceRadii, out, units);
}

// The class of the vehicle's road from its position's packed word.
int32_t vehicle_road_class() {
  TmqHcPosition p{};
  if (tmq_hc_loc_GetPosition(&p, nullptr) != 0) return -1;
  return static_cast<int32_t>((p.packed >> kPosLevelShift) & 0xFu);
}

// ---- positioning ----
int32_t raw_fix(TmqBrowseFix* out) {
  const TmqGpsFix* f = tmq_hc_loc_GetLastGpsFix(0);
  if (f == nullptr) return -1;
  out->valid = tmq_hc_loc_HasGpsFix(0);
  out->speed = f->speed;
  return 0;
}

// ---- route planning ----
int32_t copy_point(int32_t (*copy)(TmqPlanPoint*), int32_t* point) {
  TmqPlanPoint p{};
  if (copy(&p) != 0) return -1;
  point[0] = p.x;
  point[1] = p.y;
  return 0;
}
int32_t route_start(int32_t* point) { return copy_point(tmq_hc_rp_CopyStart, point); }
int32_t route_destination(int32_t* point) { return copy_point(tmq_hc_rp_CopyDestination, point); }
int32_t via_count() { return tmq_hc_rp_GetWaypointCount(); }
int32_t via(int32_t index, int32_t* point) {
  TmqPlanPoint p{};
  if (tmq_hc_rp_CopyWaypoint(static_cast<int16_t>(index), &p) != 0) return -1;
  point[0] = p.x;
  point[1] = p.y;
  return 0;
}
int32_t plan_point_count() { return tmq_hc_rp_GetPointCount(); }
int32_t first_plan_point(int32_t* point) {
  TmqPlanPoint p{};
  if (tmq_hc_rp_CopyAvoidPoint(0, &p) != 0) return -1;
  point[0] = p.x;
  point[1] = p.y;
  return 0;
}
int32_t plan_route(int32_t kind, int32_t flags, int32_t preference) {
  return tmq_hmi_PlanRoute(kind, flags, preference, nullptr, nullptr);
}
void set_target_point(const int32_t* point) {
  TmqPlanPoint p{};
  p.x = point[0];
  p.y = point[1];
  tmq_hmi_SetTargetPoint(&p, nullptr);
}

// ---- pages ----
int32_t open_page(const char* name) { return tmq_hmi_OpenNamedPage(name); }
void go_home() { tmq_hmi_GoHome(); }
void go_back() { tmq_hmi_GoBack(); }
void back_to_page(const char* name) {
  if (TmqPageManager* m = tmq_ui_GetPageManager()) tmq_ui_BackToPage(m, name);
}
const char16_t* load_string(int32_t number) { return tmq_hmi_LoadString(number); }

// ---- message boxes ----
constexpr int32_t kClosureBoxKind = 8, kClosureBoxMs = 10000, kTextClosedRoads = 126;
TmqUiClickFn g_closureAvoid = nullptr, g_closureKeep = nullptr;
// A button of the closed-road question: the box closes, then the page goes on.
int32_t closure_choice(TmqUiHandle button, TmqUiClickFn then) {
  tmq_ui_GoBack(button);
  return then != nullptr ? then(nullptr) : 0;
}
void ask_closure(TmqUiClickFn avoid, TmqUiClickFn keep) {
  g_closureAvoid = avoid;
  g_closureKeep = keep;
  tmq_ui_ShowTimedMessageBox(
      0, 0, kClosureBoxKind, nullptr, tmq_hmi_LoadString(kTextClosedRoads), kClosureBoxMs, 0,
      [](TmqUiHandle b) { return closure_choice(b, g_closureAvoid); },
      [](TmqUiHandle b) { return closure_choice(b, g_closureKeep); }, nullptr, nullptr);
}
void show_message(int32_t textNumber) {
  tmq_ui_ShowMessageBox(0, 0, 0, nullptr, tmq_hmi_LoadString(textNumber), 0, nullptr, nullptr, nullptr, nullptr);
}

// ---- the address book ----
int32_t address_entry(int32_t index, TmqPoiResult* out) {
  TmqAddressEntry e{};
  if (tmq_ud_addr_GetEntry(index, &e) != 0) return -1;
  *out = TmqPoiResult{};
  out->x = e.x;
  out->y = e.y;
  // The entry's name is shorter than the point's and need not be terminated.
  static_assert(sizeof(TmqAddressEntry::name) < sizeof(TmqPoiResult::name), "an entry's name fits the point's");
  for (size_t i = 0; i < std::size(e.name) && e.name[i] != 0; ++i) out->name[i] = e.name[i];
  return 0;
}
// The entry at a position of the book's view moved to the picked point.
int32_t replace_address_entry(int32_t position, const TmqBrowseEditPoint& point) {
  TmqAddressEntry e{};
  if (tmq_ud_addr_GetViewEntry(position, &e) != 0) return -1;
  e.x = point.x;
  e.y = point.y;
  return tmq_ud_addr_EditEntry(position, &e);
}
int32_t address_entry_word(int32_t index) {
  TmqAddressEntry e{};
  return tmq_ud_addr_GetEntry(index, &e) == 0 ? e.x : 0;
}

// ---- result sources: the keyword results of the POI module's first list ----
// The result lists the browse page shows from the POI module: the keyword
// results, and the road list (the roads of a name, or the crossings of the
// chosen one).
constexpr int32_t kKeywordKind = 1;
bool poi_list_kind(int32_t kind) { return kind == kKeywordKind || kind == kTmqPoiModeRoads; }
int32_t item_count(int32_t kind) { return poi_list_kind(kind) ? tmq_poi_GetResultCount(kind) : 0; }
int32_t item(int32_t kind, int32_t index, TmqPoiResult* out) {
  if (!poi_list_kind(kind) || out == nullptr || index < 0) return -1;
  return tmq_poi_FetchResult(index, out, nullptr) == 0 ? 0 : -1;
}

// ---- the nearby search ----
// An online search answers on the service's thread: the page waits for its
// first page (a little longer than the service's own time-out) and shows
// what came, or the failure.
constexpr uint32_t kOnlineGraceMs = 1000;
int32_t wait_online(int32_t found) {
  if (!tmq_poi_OnlineList2Active()) return found;
  return tmq_poi_WaitOnlineList2(tmq_poi_GetOnlineWaitTimeout() + kOnlineGraceMs);
}
int32_t nearby_count() { return tmq_poi_GetResultCount(kTmqPoiModeCategoryNear); }
int32_t nearby_result(int32_t index, int32_t directionFlag, TmqPoiResult* out, int32_t* distance, int32_t* direction,
                      char16_t* area, char16_t* road) {
  TmqPoiResultDetail detail{};
  if (tmq_poi_FetchCategoryResult(index, directionFlag, out, &detail) != 0) return -1;
  *distance = out->score;
  *direction = static_cast<int32_t>(detail.direction & 0xFF);
  constexpr size_t kTextUnits = 32;  // the row's area and road texts
  static_assert(sizeof detail.district_name == kTextUnits * sizeof(char16_t), "an area name fits the row's");
  static_assert(sizeof detail.second_name == kTextUnits * sizeof(char16_t), "a road name fits the row's");
  std::memcpy(area, detail.district_name, sizeof detail.district_name);
  std::memcpy(road, detail.second_name, sizeof detail.second_name);
  return 0;
}
// The key of a category: its record of the active category table, whose
// child count and flag word the search reads (the host's category-list hook
// widens a category into the classes it stands for); a code the table does
// not hold is searched alone.
TmqPoiCategoryKey category_key(const TmqNearbyCategory* category) {
  TmqPoiCategoryKey key{};
  if (category == nullptr) return key;
  TmqDistrictInfo record{};
  if (tmq_poi_FindListRecord(category->code, &record))
    tmq_poi_MakeRecordKey(&key, record);
  else
    tmq_poi_MakeCategoryKey(&key, &category->code, 1);
  return key;
}
// The page's mode word is the keyword matcher; the module's mode follows from
// whether a category is searched.
int32_t search_near_point(const TmqNearbyCategory* category, const char16_t* keyword, int32_t matcher,
                          const int32_t* point, int32_t radius, int32_t) {
  const TmqPoiCategoryKey key = category_key(category);
  const TmqMapPoint at{point[0], point[1]};
  const int32_t found =
      tmq_poi_SearchCategory(category != nullptr ? &key : nullptr, keyword, matcher,
                             category != nullptr ? kTmqPoiModeCategoryNear : kTmqPoiModeKeywordNear, &at, radius);
  return wait_online(found);
}
int32_t search_along_route(const TmqNearbyCategory* category, const char16_t* keyword, int32_t matcher,
                           int32_t corridor, int32_t length, int32_t last) {
  const TmqPoiCategoryKey key = category_key(category);
  return tmq_poi_SearchAlongRoute(category != nullptr ? &key : nullptr, keyword, matcher,
                                  category != nullptr ? kTmqPoiModeCategoryRoute : kTmqPoiModeKeywordRoute, corridor,
                                  length, last);
}

// The class codes of the add-on class table ("NAVICS.DLL"), in its order.
int32_t addon_class_codes(int32_t* out, int32_t capacity) {
  if (out == nullptr || capacity < 1) return 0;
  int32_t n = 0;
  for (const TmqCsEntry& e : tmq_hmi_CsEntries()) {
    if (n >= capacity) break;
    out[n++] = e.code;
  }
  return n;
}
// The extra POI index goes when the nearby results page is left (POI slot 75).
void close_extra_index() {
  constexpr int kPoiCloseExtraIndex = 75;
  const TmqContext* c = tmq_hc_GetContext();
  if (c == nullptr || c->core == nullptr || c->core->poiApi.slot[kPoiCloseExtraIndex] == nullptr) return;
  reinterpret_cast<void (*)()>(c->core->poiApi.slot[kPoiCloseExtraIndex])();
}

// The extra search of the nearby page: the POI module's fixed extra-search
// descriptor of the kind (its class range), around a point or along the
// route ahead; the POIs of the map and of the extra POI index it names.
int32_t extra_search_near_point(int32_t kind, const int32_t* point, int32_t radius) {
  const int32_t* codes = tmq_poi_ExtraSearchDescriptor(kind);
  if (codes == nullptr || point == nullptr) return 0;
  const TmqMapPoint at{point[0], point[1]};
  return wait_online(tmq_poi_SearchCategoryCodes(codes, kTmqPoiExtraDescriptorCodes, nullptr, 0, &at, radius));
}
int32_t extra_search_along_route(int32_t kind, int32_t corridor, int32_t length) {
  const int32_t* codes = tmq_poi_ExtraSearchDescriptor(kind);
  if (codes == nullptr) return 0;
  return tmq_poi_SearchAlongRouteCodes(codes, kTmqPoiExtraDescriptorCodes, nullptr, 0, corridor, length);
}

// One class code around a point (the parking search of the map page's
// parking button and of the nearby page's parking mode).
int32_t search_category_near_point(int32_t code, const int32_t* point, int32_t radius) {
  if (point == nullptr || (point[0] == 0 && point[1] == 0)) return 0;
  const TmqMapPoint at{point[0], point[1]};
  return wait_online(tmq_poi_SearchCategoryCodes(&code, 1, nullptr, 0, &at, radius));
}
// The parking lots around the route's destination: the class of the data
// set's car parks within a kilometre, nearest first, with compass texts.
constexpr int32_t kParkingClass = 1302, kParkingRadius = 1000;
int32_t search_parking() {
  int32_t destination[2] = {};
  if (route_destination(destination) != 0) return 0;
  return search_category_near_point(kParkingClass, destination, kParkingRadius);
}
int32_t parking_result(int32_t index, TmqPoiResult* out, int32_t* distance, int32_t* direction, char16_t* area,
                       char16_t* road) {
  constexpr int32_t kCompass = 1;
  return nearby_result(index, kCompass, out, distance, direction, area, road);
}

// ---- the avoid list along the route: the avoid-road module's candidate
// entries, whole records of which the page uses the box, midpoint and flags ----
using AvoidRecord = uint8_t[kAvoidEntrySize];
using AvoidRead = int32_t (*)(int32_t, uint8_t*);
using AvoidWrite = int32_t (*)(int32_t, const uint8_t*);
TmqAvoidRoadApi* avoid_api() { return tmq_hc_Module<TmqAvoidRoadApi>(TMQ_ID_AVOID_ROAD); }
constexpr int kAvoidCandidateRead = 2, kAvoidCandidateWrite = 3;
int32_t read_avoid_record(int32_t index, AvoidRecord& record) {
  TmqAvoidRoadApi* api = avoid_api();
  if (api == nullptr || api->slot[kAvoidCandidateRead] == nullptr) return -1;
  return reinterpret_cast<AvoidRead>(api->slot[kAvoidCandidateRead])(index, record);
}
int32_t read_avoid_candidate(int32_t index, TmqAvoidCandidate* out) {
  AvoidRecord record{};
  const int32_t result = read_avoid_record(index, record);
  for (int i = 0; i < 4; ++i) out->box[i] = rd_i32(record + avoid_entry::kBox + 4 * i);
  out->centre[0] = rd_i32(record + avoid_entry::kMidpoint);
  out->centre[1] = rd_i32(record + avoid_entry::kMidpoint + 4);
  out->flags = rd_u32(record + avoid_entry::kFlags);
  return result;
}
int32_t write_avoid_candidate(int32_t index, const TmqAvoidCandidate& entry) {
  TmqAvoidRoadApi* api = avoid_api();
  AvoidRecord record{};
  const int32_t result = read_avoid_record(index, record);
  if (result != kAvoidEntryOther && result != kAvoidEntryFirst && result != kAvoidEntryLast) return result;
  if (api->slot[kAvoidCandidateWrite] == nullptr) return -1;
  wr_u32(record + avoid_entry::kFlags, entry.flags);
  return reinterpret_cast<AvoidWrite>(api->slot[kAvoidCandidateWrite])(index, record);
}

// ---- the route's maneuver items ----
int32_t route_item(int32_t index, TmqManeuverRoadItem* out) {
  TmqManeuverInfo info{};
  if (tmq_hc_rp_GetManeuverInfo(index, &info) != 0) return -1;
  *out = TmqManeuverRoadItem{};
  out->x = info.x;
  out->y = info.y;
  out->attributes = info.infoFlags;
  for (int i = 0; i < kManeuverNumberUnits && info.roadNumber[i] != 0; ++i) out->text[i] = info.roadNumber[i];
  for (int i = 0; i + 1 < kManeuverNameUnits && info.roadName[i] != 0; ++i) out->road[i] = info.roadName[i];
  return 0;
}

void show_message_box(int32_t kind, int32_t textNumber) {
  tmq_ui_ShowMessageBox(0, 0, kind, nullptr, tmq_hmi_LoadString(textNumber), 0, nullptr, nullptr, nullptr, nullptr);
}

// The nearby and the parking results draw their markers after each map
// frame, after the overlays of the pages that joined the frame earlier; each
// draws only while its page is on top.
void (*g_earlierOverlays)(int surface) = nullptr;
void result_markers(int surface) {
  if (g_earlierOverlays != nullptr) g_earlierOverlays(surface);
  tmq_hmi_B4_DrawResultMarkers(surface);
  tmq_hmi_B06_DrawResultMarkers(surface);
}

}  // namespace

TmqBrowseServices& tmq_hmi_BrowseServices() { return g_services; }
TmqBrowseHandover& tmq_hmi_BrowseHandover() { return g_handover; }

void tmq_hmi_ResetBrowsePages() {
  g_services = TmqBrowseServices{};
  g_handover = TmqBrowseHandover{};
  tmq_hmi_B1_State() = TmqBrowseCursorPage{};
  tmq_hmi_B3_State() = TmqResultPointPage{};
  tmq_hmi_B5_State() = TmqPointBrowsePage{};
  tmq_hmi_B05_State() = TmqRouteConditionPage{};
  tmq_hmi_B06_State() = TmqParkingPage{};
  tmq_hmi_B71_State() = TmqPositionPickerPage{};
  tmq_hmi_B7_State() = TmqPointChooserPage{};
  tmq_hmi_B4_State() = TmqNearbyResultsPage{};
  tmq_hmi_B9_State() = TmqAvoidRoadsPage{};
  tmq_hmi_B6_State() = TmqRouteRoadPage{};
}

uint32_t tmq_hmi_BrowseTag(const char* name) {
  uint8_t bytes[4] = {};
  for (int i = 0; i < 4 && name != nullptr && name[i] != 0; ++i) bytes[i] = static_cast<uint8_t>(name[i]);
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void tmq_hmi_JoinBrowsePages() {
  TmqBrowseServices& s = g_services;
  s.getCentre = get_centre;
  s.setCentre = set_centre;
  s.browseMode = tmq_hc_map_GetBrowseMode;
  s.setBrowseMode = set_browse_mode;
  s.viewKind = tmq_hc_map_GetViewKind;
  s.setViewKind = set_view_kind;
  s.scaleLevel = tmq_hc_map_GetScaleLevel;
  s.setScaleLevel = set_scale_level;
  s.fitScaleLevel = fit_scale_level;
  s.redrawAll = redraw_all;
  s.mapToScreen = map_to_screen;
  s.mapArea = map_area;
  s.locationCode = location_code;
  s.describePosition = describe_position;
  s.browsePlaceName = browse_place_name;
  s.vehicleRoadClass = vehicle_road_class;
  s.pointInfo = tmq_hmi_MapPointInfo;
  s.rawFix = raw_fix;
  s.auxFlag = tmq_hc_loc_GetAuxFlag;
  s.segmentCount = [] { return static_cast<int32_t>(tmq_hc_rp_GetRouteStatus()); };
  s.routeStart = route_start;
  s.routeDestination = route_destination;
  s.viaCount = via_count;
  s.via = via;
  s.planPointCount = plan_point_count;
  s.firstPlanPoint = first_plan_point;
  s.planRoute = plan_route;
  s.setTargetPoint = set_target_point;
  s.openPage = open_page;
  s.goHome = go_home;
  s.goBack = go_back;
  s.backToPage = back_to_page;
  s.loadString = load_string;
  s.showMessage = show_message;
  s.askClosure = ask_closure;
  s.clearRecalcFlag = tmq_hmi_ClearRecalcFlag;
  s.tellClosureNotAvoidable = tmq_hmi_TellClosureNotAvoidable;
  s.flushMouse = tmq_sys_FlushMouseMessages;
  s.addressEntry = address_entry;
  s.itemCount = item_count;
  s.item = item;
  s.addressEntryWord = address_entry_word;
  s.replaceAddressEntry = replace_address_entry;
  s.saveAddressBook = [] { tmq_ud_addr_Save(); };
  // The city list asked for its district name search to run again.
  s.researchDistricts = [] { tmq_hmi_SearchDistrictByText(); };
  s.tickPeriod = [] {
    const TmqHmiEventServices& e = tmq_hmi_EventServices();
    return e.tickWeight != nullptr ? static_cast<int32_t>(e.tickWeight()) : 1;
  };
  tmq_hmi_EventServices().pageB1Tick = tmq_hmi_B1_IdleTick;
  tmq_hmi_JoinBrowseCursorPage();
  tmq_hmi_JoinResultPointPage();
  tmq_hmi_JoinPointBrowsePage();
  tmq_hmi_JoinRouteConditionPage();
  tmq_hmi_JoinParkingPage();
  tmq_hmi_JoinPositionPickerPage();
  tmq_hmi_JoinPointChooserPage();
  s.nearbyCount = nearby_count;
  s.nearbyResult = nearby_result;
  s.addonClassCodes = addon_class_codes;
  s.closeExtraIndex = close_extra_index;
  s.extraSearchNearPoint = extra_search_near_point;
  s.extraSearchAlongRoute = extra_search_along_route;
  s.searchNearPoint = search_near_point;
  s.searchAlongRoute = search_along_route;
  s.searchCategoryNearPoint = search_category_near_point;
  // A category search widens its category through the category tables.
  s.beginCategorySearch = tmq_hmi_BeginCategorySearch;
  s.endCategorySearch = [] { tmq_hmi_EndCategorySearch(); };
  s.searchParking = search_parking;
  s.parkingCount = nearby_count;
  s.parkingResult = parking_result;
  tmq_hmi_JoinNearbyResultsPage();
  s.showMessageBox = show_message_box;
  s.readAvoidCandidate = read_avoid_candidate;
  s.writeAvoidCandidate = write_avoid_candidate;
  s.avoidedCount = tmq_ud_avoid_GetCount;
  s.mapRotation = [] { return tmq_hc_map_GetRotation(tmq_hc_map_GetState()); };
  s.setRouteOption = [](int32_t option, int32_t value) { tmq_hc_rp_SetPlanOption(option, value); };
  tmq_hmi_JoinAvoidRoadsPage();
  s.routeItemCount = tmq_hc_rp_GetManeuverCount;
  s.routeItem = route_item;
  s.inSimulation = tmq_hc_map_GetNaviState;
  s.stopSimulation = [] { tmq_hc_gd_SimEnd(); };
  tmq_hmi_JoinRouteRoadPage();
  TmqMapViewServices& v = tmq_hmi_MapViewServices();
  if (v.pageOverlays != result_markers) {
    g_earlierOverlays = v.pageOverlays;
    v.pageOverlays = result_markers;
  }
}
