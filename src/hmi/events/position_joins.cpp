// The position event's services that reach positioning, the map data, the
// clock, the route module and the settings record.
#include <cstring>

#include "core/api_tables.h"
#include "core/base_api_roads.h"
#include "core/context.h"
#include "core/shell.h"
#include "hmi/commands/dispatcher.h"
#include "hmi/events/page_refresh.h"
#include "hmi/events/position_event.h"
#include "hmi/map_panels/map_panels.h"
#include "hmi/pages/mydata_pages/mydata_pages.h"
#include "hmi/params/param_files.h"
#include "hmi/routes/route_commands.h"
#include "hmi/routes/route_services.h"
#include "hmi/settings/settings_fields.h"
#include "loc/module.h"
#include "plugin/plugin_records.h"
#include "plugin/plugin_state.h"
#include "rp/module.h"
#include "util/byte_io.h"
#include "util/geodesy.h"

namespace {

namespace hs = hmi_settings;

// The return point moves to the vehicle when the vehicle starts this far from it.
constexpr double kReturnPointMoveMetres = 2000.0;
constexpr int kNearRoads = 8;

uint8_t* settings() { return tmq_hmi_Params().settings; }

uint8_t conf_u8(int at) {
  const uint8_t* c = tmq_hmi_Params().config;
  return c ? c[at] : 0;
}

// The GPS time mode (1 system time, 2 local time) asks the clock to follow
// the receiver's time.
int clock_follows_gps() {
  const int mode = conf_u8(hmi_cfg::kGpsTimeMode) % 10;
  return mode == 1 || mode == 2 ? 1 : 0;
}

// The receiver's last time (local time) in the 16-byte system-time form.
bool gps_time(uint16_t (&out)[8]) {
  if (!tmq_hc_loc_HasGpsFix(0)) return false;
  const plat::SystemTime* t = tmq_hc_loc_GetGpsTime();
  if (t == nullptr || t->year == 0) return false;
  const uint16_t v[8] = {t->year, t->month, t->day_of_week, t->day, t->hour, t->minute, t->second, t->milliseconds};
  std::memcpy(out, v, sizeof out);
  return true;
}

int set_system_time(const TmqHmiFix&) {
  uint16_t t[8];
  return gps_time(t) && tmq_hmi_SetSystemTimeFromGps(t) == 0 ? 1 : 0;
}

bool vehicle_record(TmqHcPosition* out) {
  *out = TmqHcPosition{};
  return tmq_hc_loc_GetPosition(out, nullptr) == 0 && out->x != 0 && out->y != 0;
}

int vehicle(int32_t* x, int32_t* y, double* speed, uint32_t* state) {
  TmqHcPosition p;
  if (!vehicle_record(&p)) return 0;
  *x = p.x;
  *y = p.y;
  *speed = p.shownSpeed;
  *state = p.packed;
  return 1;
}

// The class byte of the road nearest the vehicle within the radius.
int nearest_road_class(int32_t radius, uint8_t* classByte) {
  TmqHcPosition p;
  if (!vehicle_record(&p)) return 0;
  const TmqMapPoint at{p.x, p.y};
  TmqNearRoad roads[kNearRoads] = {};
  int32_t count = kNearRoads;
  if (tmq_hc_FindNearestRoad(&at, radius, roads, &count) != 0 || count <= 0) return 0;
  *classByte = static_cast<uint8_t>(roads[0].attributes & 0xFF);  // bits 4-7: the road class
  return 1;
}

// The stop point of the settings record (0, 0 when none is stored).
int stop_point(int32_t* x, int32_t* y) {
  const uint8_t* s = settings();
  if (s == nullptr) return 0;
  ByteSpan r(s + hs::kStopPoint, 8);
  *x = r.i32(0);
  *y = r.i32(4);
  return *x != 0 && *y != 0 ? 1 : 0;
}

void set_stop_point(int set, int32_t x, int32_t y) {
  uint8_t* s = settings();
  if (s == nullptr) return;
  wr_i32(s + hs::kStopPoint, set ? x : 0);
  wr_i32(s + hs::kStopPoint + 4, set ? y : 0);
}

int32_t distance(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return static_cast<int32_t>(tmq_geo_MapDistance(x0, y0, x1, y1));
}

// The trip date goes to the route module for its time-dependent restrictions.
void trip_date(int32_t date) {
  uint16_t t[8] = {};
  if (!gps_time(t)) {
    t[0] = static_cast<uint16_t>(date / 10000);
    t[1] = static_cast<uint16_t>(date / 100 % 100);
    t[3] = static_cast<uint16_t>(date % 100);
  }
  uint8_t record[16];
  for (int i = 0; i < 8; ++i) wr_u16(record + 2 * i, t[i]);
  tmq_hc_rp_SetDate(record);
}

// At the first fixes of a run: a vehicle far from the return point becomes it,
// named after the place it stands at.
void refresh_return_point() {
  if (settings() == nullptr) return;
  TmqHcPosition p;
  if (!vehicle_record(&p)) return;
  const TmqPlanPoint back = tmq_hmi_GetTargetPoint();
  if (tmq_hc_rp_PointSet(back) && tmq_geo_MapDistance(back.x, back.y, p.x, p.y) <= kReturnPointMoveMetres) return;
  TmqPlanPoint here{};
  here.x = p.x;
  here.y = p.y;
  char16_t name[kPlanPointNameChars + 1] = {};
  const TmqHmiRouteServices& r = tmq_hmi_RouteServices();
  if (r.describe) r.describe(p.x, p.y, kHmiDescribeRadius, name, kPlanPointNameChars);
  name[kPlanPointNameChars] = 0;
  tmq_hmi_SetTargetPoint(&here, name);
  tmq_hmi_AddPendingFlags(kHmiSaveSettings);
}

}  // namespace

void tmq_hmi_JoinPositionServices() {
  TmqHmiEventServices& e = tmq_hmi_EventServices();
  e.positionPaused = [] { return static_cast<int>(tmq_hmi_RunState().positionPaused); };
  e.clockFromFix = clock_follows_gps;
  e.clockRepeated = clock_follows_gps;
  e.setSystemTime = set_system_time;
  e.refreshReturnPoint = refresh_return_point;
  e.nearestRoadClass = nearest_road_class;
  e.vehicle = vehicle;
  e.stopPoint = stop_point;
  e.setStopPoint = set_stop_point;
  e.distance = distance;
  e.tripDate = trip_date;
  // While another program's navigation request waits for its hand-over the fix
  // leaves the pages alone.
  e.commandBusy = [] {
    const auto* state =
        static_cast<const TmqPluginState*>(tmq_hmi_GetDataBlock(tmq_hc_GetContext(), TMQ_HMI_BLOCK_PLUGIN_STATE));
    const auto* w = state != nullptr ? static_cast<const TmqPluginWork*>(state->work) : nullptr;
    return w != nullptr && w->requestPending.load() == 1 ? 1 : 0;
  };
  // The satellite page's clock runs on the HMI timer while its fix time is frozen
  // (the configuration's frozen-time flag); the fixes then do not redraw the page.
  e.satelliteClockOn = [] {
    const uint8_t* c = tmq_hmi_RefreshServices().config ? tmq_hmi_RefreshServices().config() : nullptr;
    return c != nullptr && c[mydata_field::kFrozenTime] != 0 && tmq_hmi_MyDataState().frozenCaptured != 0 ? 1 : 0;
  };
  tmq_hmi_RefreshServices().satellitePageFlag = [] { return tmq_hmi_MyDataState().frozenCaptured != 0 ? 1 : 0; };
  // Dead reckoning alone places the vehicle.
  tmq_hmi_PanelServices().inertialFlag = [] { return static_cast<int32_t>(tmq_hc_loc_GetAuxFlag()); };
  // Command 99: the clock from the receiver's time.
  tmq_hmi_CommandServices().setTimeFromGps = [] {
    uint16_t t[8];
    return gps_time(t) && tmq_hmi_SetSystemTimeFromGps(t) == 0 ? 1 : 0;
  };
}
