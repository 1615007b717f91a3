// The map page's parking button. The car parks around a destination are
// looked up once per destination; each refresh then decides from the route,
// the distance still to drive and the panels over the button.
#include "hmi/pages/map_pages/parking_button.h"

#include "hmi/map_panels/map_panels.h"
#include "poi/module.h"
#include "rp/module.h"
#include "tile/module.h"
#include "ui/pages.h"
#include "ui/shared.h"

namespace {

TmqParkingButtonServices g_services{};
TmqParkingButtonState g_state{};

constexpr int32_t kNearRadius = 1000;    // metres around the destination, and the distance left
constexpr int32_t kAtPointRadius = 10;   // a car park this close is the destination itself
constexpr int32_t kCarParkClass = 1302;  // the data set's POI class of car parks
constexpr uintptr_t kTimerShowing = 24;
constexpr uint32_t kShowingMs = 15000;
constexpr uint32_t kBoards[] = {2012070, 2012072, 2012074};  // the highway panel's boards

int32_t ask(int32_t (*f)()) { return f != nullptr ? f() : 0; }

int32_t route_destination(int32_t* point) {
  TmqPlanPoint p{};
  if (tmq_hc_rp_CopyDestination(&p) != 0) return -1;
  point[0] = p.x;
  point[1] = p.y;
  return 0;
}
int32_t count_car_parks(const int32_t* point, int32_t radius) {
  const TmqMapPoint at{point[0], point[1]};
  const int32_t found = tmq_poi_SearchCategoryCodes(&kCarParkClass, 1, nullptr, 0, &at, radius);
  return found > 0 ? found : 0;
}
int32_t remaining_distance() {
  const TmqGuideState* g = tmq_hmi_GuideCopy();
  return g != nullptr ? g->destDistance : 0;
}
int32_t highway_panel_covers() {
  if (tmq_ui_IsLayerVisible(TMQ_LAYER_HIGHWAY, nullptr) == 0) return 0;
  for (uint32_t board : kBoards)
    if (tmq_ui_IsWidgetVisible(board, nullptr) != 0) return 1;
  return 0;
}

void showing_time_over() {
  shared_ui::KillTimer(kTimerShowing);
  g_state.hideRequest = 1;
  shared_ui::RedrawTop(0);
}

}  // namespace

int32_t tmq_hmi_ParkingButtonDecision(TmqParkingButtonState& state, const TmqParkingButtonServices& s) {
  int32_t dest[2] = {0, 0};
  if (s.destination == nullptr || s.destination(dest) != 0 || (dest[0] == 0 && dest[1] == 0)) return kTmqParkingHide;
  if (ask(s.routeViewOn) != 0 || ask(s.highwayPanelCovers) != 0) return kTmqParkingHide;
  if (dest[0] != state.x || dest[1] != state.y) {
    state.x = dest[0];
    state.y = dest[1];
    const bool counts = s.countCarParks != nullptr;
    state.destIsCarPark = counts && s.countCarParks(dest, kAtPointRadius) > 0 ? 1 : 0;
    state.hideRequest = 0;
    state.parkingCount = counts ? s.countCarParks(dest, kNearRadius) : 0;
  }
  if (state.hideRequest != 0) {
    state.hideRequest = 0;
    return kTmqParkingHide;
  }
  if (ask(s.routeStatus) < 1) return kTmqParkingLeave;
  if (ask(s.remainingDistance) > kNearRadius || state.destIsCarPark != 0) return kTmqParkingHide;
  return state.parkingCount >= 1 ? kTmqParkingShow : kTmqParkingHide;
}

TmqParkingButtonServices& tmq_hmi_ParkingButtonServices() { return g_services; }
TmqParkingButtonState& tmq_hmi_ParkingButtonState() { return g_state; }

void tmq_hmi_JoinParkingButton() {
  g_services.destination = route_destination;
  g_services.countCarParks = count_car_parks;
  g_services.routeStatus = [] { return static_cast<int32_t>(tmq_hc_rp_GetRouteStatus()); };
  g_services.remainingDistance = remaining_distance;
  g_services.routeViewOn = tmq_hc_map_GetRouteViewFlag;
  g_services.highwayPanelCovers = highway_panel_covers;
}

void tmq_hmi_UpdateParkingButton(uint32_t widgetId) {
  const int32_t decision = tmq_hmi_ParkingButtonDecision(g_state, g_services);
  if (decision != kTmqParkingLeave) tmq_ui_SetWidgetVisible(widgetId, nullptr, decision);
}

void tmq_hmi_StartParkingButton() {
  // The car parks looked up here serve the refreshes that follow; a hide
  // request pending for the same destination stays for them.
  TmqParkingButtonState decided = g_state;
  const bool show = tmq_hmi_ParkingButtonDecision(decided, g_services) == kTmqParkingShow;
  if (decided.x == g_state.x && decided.y == g_state.y) decided.hideRequest = g_state.hideRequest;
  g_state = decided;
  if (show) tmq_ui_SetWidgetVisible(0, "btnTheParkingLot", 1);
  shared_ui::KillTimer(kTimerShowing);
  shared_ui::StartTimer(kTimerShowing, kShowingMs, showing_time_over);
}
