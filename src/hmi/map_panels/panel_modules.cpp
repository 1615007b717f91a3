// The overlays' services from the engine's modules: the HMI's copy of the
// guidance state, route planning's status and mode, the map's route view,
// positioning's last fix, the picture service and the configuration.
#include "core/shell.h"
#include "hmi/map_panels/panel_access.h"
#include "hmi/map_view/map_tips.h"
#include "hmi/map_view/map_view_services.h"
#include "hml/picture.h"
#include "hml/porting.h"
#include "loc/gps_records.h"
#include "loc/module.h"
#include "rp/follow.h"
#include "rp/module.h"
#include "tile/module.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "userdata/avoid.h"
#include "util/byte_io.h"

namespace {

TmqGuideState g_copy{};

int32_t route_status() { return tmq_hc_rp_GetRouteStatus(); }

// The name of the avoided-road candidate the browse label shows (the nearest
// ahead), with the store's answer: 0, 61 or 62 for a candidate.
int32_t avoided_road_name(char16_t* name, int32_t capacity) {
  if (name == nullptr || capacity <= 0) return -1;
  uint8_t record[kAvoidEntrySize] = {};
  const int32_t result = tmq_ud_avoid_GetRouteExit(0, record);
  const int32_t chars = capacity < avoid_entry::kNameChars ? capacity : avoid_entry::kNameChars;
  int32_t i = 0;
  for (; i + 1 < chars; ++i) {
    name[i] = static_cast<char16_t>(rd_u16(record + avoid_entry::kName + 2 * i));
    if (name[i] == 0) break;
  }
  name[i < chars ? i : chars - 1] = 0;
  return result;
}
int32_t route_view() { return tmq_hc_map_GetRouteViewFlag(); }
int32_t route_mode() { return static_cast<int32_t>(tmq_hc_rp_GetRouteKey() & 0xFF); }
int32_t navi_state() { return tmq_hc_map_GetNaviState(); }
const char16_t* load_string(int32_t n) { return tmq_hmi_LoadString(n); }

int32_t picture_size(uint32_t picture, int16_t* width, int16_t* height) {
  TmqPictureApi* p = tmq_pic_GetService();
  if (p == nullptr || p->ops.get_picture == nullptr) return -1;
  TmqPicDescriptor d{};
  int32_t index = -1;  // no index known: the service searches the picture by its id
  if (p->ops.get_picture(static_cast<int32_t>(picture), &index, 0, &d) != 0) return -1;
  *width = d.width;
  *height = d.height;
  return 0;
}

int32_t fetch_exits(TmqRoadNameEntry* out, int32_t max) {
  int32_t count = max;
  return tmq_hc_rp_GetAheadNameEntries(out, &count) == 0 ? count : 0;
}

const TmqGpsFix* last_fix() { return tmq_hc_loc_GetLastGpsFix(0); }
int32_t gps_valid() { return tmq_hc_loc_HasGpsFix(0) != 0 ? 1 : 0; }
int32_t gps_speed() {
  const TmqGpsFix* f = last_fix();
  return f != nullptr ? f->speed : 0;
}
int32_t satellites() {
  const TmqGpsFix* f = last_fix();
  return f != nullptr ? f->satellites : 0;
}
void gps_time(int32_t* hours, int32_t* minutes) {
  const plat::SystemTime* t = tmq_hc_loc_GetGpsTime();
  *hours = t != nullptr ? t->hour : 0;
  *minutes = t != nullptr ? t->minute : 0;
}
// The unit's local time (its clock, which the head unit sets), not the host's.
void local_time(int32_t* hours, int32_t* minutes) {
  TmqDateTime now{};
  tmq_port_GetLocalTime(&now);
  *hours = now.hour;
  *minutes = now.minute;
}

}  // namespace

TmqGuideState* tmq_hmi_GuideCopy() { return &g_copy; }

int32_t tmq_hmi_RefreshGuideCopy() { return tmq_hc_rp_GetGuideInfo(0, &g_copy); }

void tmq_hmi_JoinPanelModules() {
  TmqMapPanelServices& s = tmq_hmi_PanelServices();
  s.guide = &g_copy;
  s.config = tmq_ui_HmiConfig();
  s.routeStatus = route_status;
  s.routeViewFlag = route_view;
  s.routeMode = route_mode;
  s.naviState = navi_state;
  s.loadString = load_string;
  s.pictureSize = picture_size;
  s.fetchExits = fetch_exits;
  s.gpsValid = gps_valid;
  s.gpsTime = gps_time;
  s.gpsSpeedField = gps_speed;
  s.satelliteCount = satellites;
  s.localTime = local_time;
  // The map screen's state the overlays follow: the often-used popup, the
  // collapsed toolbars and the map-button tips.
  s.popupShown = tmq_ui_IsOftenUsedPopupShown;
  s.toolbarsHidden = [] { return static_cast<int32_t>(tmq_ui_MapScreenState()->toolbarsCollapsed); };
  s.barVariant = [] { return static_cast<int32_t>(tmq_hmi_MapViewState().barVariant); };
  s.hideMapTips = tmq_hmi_HideMapTips;
  s.formatPlaceName = tmq_hmi_FormatPlaceName;
  s.avoidedRoadName = avoided_road_name;
}
