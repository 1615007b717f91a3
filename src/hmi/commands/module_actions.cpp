// Command actions over the engine modules and the modules' join.
#include "hmi/commands/module_actions.h"

#include "hmi/commands/dispatcher.h"
#include "hmi/commands/place_actions.h"
#include "hmi/config_fields.h"
#include "hmi/map_panels/map_panels.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/category_pages/category_pages.h"
#include "hmi/pages/map_pages/map_page_services.h"
#include "hmi/pages/map_screen.h"
#include "hmi/pages/mydata_pages/mydata_pages.h"
#include "hmi/pages/nearby_pages/nearby_pages.h"
#include "hmi/pages/route_pages/route_pages.h"
#include "hmi/pages/route_plan_pages/route_plan_pages.h"
#include "hmi/pages/search_pages/search_pages.h"
#include "hmi/pages/settings_pages/settings_pages.h"
#include "hmi/pages/system_pages/system_pages.h"
#include "hmi/pages/thematic_pages/thematic_pages.h"
#include "hmi/params/param_files.h"
#include "hmi/routes/route_actions.h"
#include "hmi/routes/route_services.h"
#include "hmi/settings/settings_record.h"
#include "hmi/pages/map_pages/map_keys.h"
#include "loc/module.h"
#include "rp/module.h"
#include "tile/module.h"
#include "util/byte_io.h"
#include "voice/voice.h"

namespace {

namespace hs = hmi_settings;

int route_status() { return tmq_hc_rp_GetRouteStatus(); }
int location_hold() { return tmq_hc_loc_GetAuxFlag(); }
int repeat_guidance() { return tmq_hc_voice_RepeatGuidance(); }
int map_day_night(int mode) { return tmq_hc_map_SetDayNightMode(mode); }
int voice_volume() { return static_cast<int>(tmq_hc_voice_GetVolume()); }
// The settings keep the 16-bit volume in a signed field: a full volume (65535)
// reads back as -1 and is meant as its unsigned value, not as silence.
int voice_set_volume(int v) { return tmq_hc_voice_SetVolume(static_cast<uint16_t>(v)); }

void set_mute(uint8_t* s, int on) {
  s[hs::kMute] = static_cast<uint8_t>(on);
  if (const auto fn = tmq_hmi_SettingsServices().setMute) fn(on);
}

}  // namespace

int tmq_hmi_ExtVolume(int type) {
  TmqHmiParams& p = tmq_hmi_Params();
  uint8_t* s = p.settings;
  const TmqHmiSettingsServices& sv = tmq_hmi_SettingsServices();
  const int minimum = p.config ? rd_u16(p.config + hmi_conf::kVolumeMinimum) : 0;
  const int maximum = p.config ? rd_u16(p.config + hmi_conf::kVolumeMaximum) : 0;
  const int step = (maximum - minimum) / 10;
  const int current = sv.getVolume ? sv.getVolume() : rd_i16(s + hs::kVolume);
  switch (type) {
    case 30:
      set_mute(s, 1);
      break;
    case 70:
      set_mute(s, 0);
      break;
    case 28:
    case 29: {
      if (s[hs::kMute]) set_mute(s, 0);
      int volume = type == 28 ? current + step : current - step;
      if (volume > maximum) volume = maximum;
      if (volume < minimum) volume = minimum;
      // At the top already: nothing changes.
      if (type == 28 && rd_i16(s + hs::kVolume) == maximum) break;
      if (sv.setVolume) sv.setVolume(volume);
      wr_i16(s + hs::kVolume, static_cast<int16_t>(volume));
      break;
    }
    default:
      return kHmiExtDone;
  }
  tmq_hmi_SaveNaviParams(kHmiSaveSettings);
  return kHmiExtDone;
}

int tmq_hmi_ExtResetSettings() {
  TmqHmiParams& p = tmq_hmi_Params();
  if (p.services.resetPlan) p.services.resetPlan();
  tmq_hmi_ResetSettings(p.config ? p.config[hmi_conf::kResetSelector] : 0);
  tmq_hmi_SaveNaviParams(kHmiSaveSettings | kHmiSavePoiOrder | kHmiSaveQueryHistory | kHmiSaveMapMode);
  return kHmiExtDone;
}

void tmq_hmi_JoinModules() {
  TmqHmiCommandServices& c = tmq_hmi_CommandServices();
  c.routeStatus = route_status;
  c.locationHold = location_hold;
  c.repeatGuidance = repeat_guidance;
  c.getViewKind = tmq_hc_map_GetViewKind;
  c.setViewKind = tmq_hc_map_SetViewKind;
  // The zoom commands step the scale as the toolbar's zoom buttons do.
  c.zoom = [](int in) {
    tmq_hmi_MapZoomSteps(in != 0 ? 1 : -1);
    return 1;
  };
  c.setMapDayNight = map_day_night;
  c.setDialect = tmq_hc_voice_SetVoiceType;
  c.volume = tmq_hmi_ExtVolume;
  c.setHomeOffice = tmq_hmi_ExtSetHomeOffice;
  tmq_hmi_JoinPlaceStores();
  tmq_hmi_JoinRouteModules();
  tmq_hmi_JoinRouteActions();
  tmq_hmi_JoinPanelModules();
  tmq_hmi_JoinMapScreen();
  tmq_hmi_JoinBrowsePages();
  tmq_hmi_JoinMapPages();
  tmq_hmi_JoinSystemPages();
  tmq_hmi_JoinRoutePages();
  tmq_hmi_JoinThematicPages();
  tmq_hmi_JoinMyDataPages();
  tmq_hmi_JoinSearchPages();
  tmq_hmi_JoinSettingsPages();
  tmq_hmi_JoinNearbyPages();
  tmq_hmi_JoinCategoryPages();
  tmq_hmi_JoinRoutePlanPages();
  TmqHmiSettingsServices& s = tmq_hmi_SettingsServices();
  s.setDialect = tmq_hc_voice_SetVoiceType;
  s.setMute = tmq_hc_voice_SetMute;
  s.getVolume = voice_volume;
  s.setVolume = voice_set_volume;
  s.setViewKind = tmq_hc_map_SetViewKind;
  s.setDayNight = map_day_night;
}
