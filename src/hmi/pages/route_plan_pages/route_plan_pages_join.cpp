// The route-plan pages joined to the engine: their entries of the all-pages
// table and the services over positioning, the maneuver list, the stores of
// the records page, the address book and the parameter files.
#include <cstring>

#include "core/startup.h"
#include "hmi/pages/route_plan_pages/plan_kit.h"
#include "hmi/params/param_files.h"
#include "loc/module.h"
#include "rp/follow.h"
#include "rp/module.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "userdata/addressbook.h"
#include "userdata/avoid.h"
#include "userdata/history.h"
#include "userdata/track.h"
#include "util/geodesy.h"
#include "voice/voice.h"

void tmq_hmi_JoinRoutePlanPage();
void tmq_hmi_JoinThroughPointPages();
void tmq_hmi_JoinRouteMenuPages();
void tmq_hmi_JoinSavedRoutePages();
void tmq_hmi_JoinFrequentPlacePages();
void tmq_hmi_JoinRecordsPage();

namespace {

constexpr int32_t kEventHistory = 1, kEventHistoryDeleted = 1;
constexpr int32_t kEventGroups = 8, kEventGroupDeleted = 1;
constexpr int32_t kGroupNameChars = 63;

int32_t fix_valid() { return tmq_hc_loc_HasGpsFix(0) ? 1 : 0; }
void save_settings(uint32_t part) { tmq_hmi_SaveNaviParams(part); }
void clear_route_text() { tmq_hc_voice_ClearRouteText(); }
void broadcast(int32_t state) { tmq_sys_BroadcastState(state); }

int32_t maneuver(int32_t index, TmqRpManeuver* out) {
  TmqManeuverInfo info{};
  if (tmq_hc_rp_GetManeuverInfo(index, &info) != 0) return -1;
  *out = TmqRpManeuver{};
  out->metres = info.value2;
  out->flags = info.infoFlags;
  for (int i = 0; i + 1 < 16 && i < kManeuverNumberUnits && info.roadNumber[i] != 0; ++i) out->number[i] = info.roadNumber[i];
  for (int i = 0; i + 1 < 32 && i < kManeuverNameUnits && info.roadName[i] != 0; ++i) out->name[i] = info.roadName[i];
  return 0;
}
int32_t remaining(int32_t mode, int32_t* metres, int32_t* seconds) {
  return tmq_hc_rp_GetHeldRouteDistTime(static_cast<uint32_t>(mode), metres, seconds);
}
int32_t avoided_count() { return tmq_ud_avoid_GetCount(); }

// The address book: an entry for the place unless the book is full or an
// entry of that name lies there already; added and saved.
int32_t add_to_book(int32_t x, int32_t y, const char16_t* name) {
  if (tmq_ud_addr_GetCount(1) >= tmq_ud_addr_GetCapacity()) return 1;
  TmqAddressEntry e{};
  e.x = x;
  e.y = y;
  tmq_ud_addr_CopyName(e.name, name);
  if (tmq_ud_addr_AddEntry(&e) != 0) return 1;
  tmq_ud_addr_Save();
  return 0;
}

// ---- the records page's stores ----
// A record's name into a row of `capacity` units, cut to the record's units.
void row_name(char16_t* out, int32_t capacity, const char16_t* name, int32_t units) {
  sys_page::CopyName(out, name, capacity - 1 < units ? capacity - 1 : units);
}

int32_t track_count() { return tmq_ud_track_GetCount(); }
void track_name(int32_t row, char16_t* out, int32_t capacity) {
  TmqHisTrackInfo info{};
  out[0] = 0;
  if (tmq_ud_track_GetInfo(static_cast<int16_t>(row), &info) == 0)
    row_name(out, capacity, info.name, kHisTrackNameUnits);
}
int32_t track_delete(int32_t row) { return tmq_ud_track_Delete(static_cast<int16_t>(row)); }
void track_save() { tmq_ud_track_Save(); }

int32_t history_count() { return tmq_ud_hispos_GetCount(); }
void history_name(int32_t row, char16_t* out, int32_t capacity) {
  TmqHisPosItem item{};
  out[0] = 0;
  if (tmq_ud_hispos_GetItem(static_cast<int16_t>(row), &item) == 0)
    row_name(out, capacity, item.name, kHisPosNameUnits);
}
int32_t history_delete(int32_t row) { return tmq_ud_hispos_Delete(static_cast<int16_t>(row)); }
void history_save() { tmq_ud_hispos_Save(); }

int32_t group_count() { return tmq_ud_addr_GetCategoryCount(); }
void group_name(int32_t row, char16_t* out, int32_t capacity) {
  const int32_t most = capacity - 1 < kGroupNameChars ? capacity - 1 : kGroupNameChars;
  out[0] = 0;
  if (tmq_ud_addr_GetCategory(row, out, most + 1, nullptr) != 0) out[0] = 0;
  out[most] = 0;
}
int32_t group_delete(int32_t row) { return tmq_ud_addr_DeleteCategory(row); }
void group_save() { tmq_ud_addr_Save(); }
// The configuration's traffic-feature flag, the byte under which the route
// overview shows its share button: the route menu shows its own with it.
int32_t traffic_feature() { return shared_ui::Config(shared_cfg::kQuickMark); }

}  // namespace

void tmq_hmi_JoinRoutePlanPages() {
  TmqRoutePlanPageServices& s = tmq_hmi_RoutePlanPageServices();
  s.fixValid = fix_valid;
  s.distance = tmq_geo_MapDistance;
  s.clearRouteText = clear_route_text;
  s.saveSettings = save_settings;
  s.addToAddressBook = add_to_book;
  s.broadcast = broadcast;
  s.maneuverCount = tmq_hc_rp_GetManeuverCount;
  s.maneuver = maneuver;
  s.remaining = remaining;
  s.avoidManeuver = tmq_hc_rp_AvoidManeuver;
  s.avoidedRoadCount = avoided_count;
  s.trafficFeature = traffic_feature;
  s.records[kRecordsTracks] = TmqRecordsStore{track_count, track_name, track_delete, track_save};
  s.records[kRecordsHistory] =
      TmqRecordsStore{history_count, history_name, history_delete, history_save, kEventHistory, kEventHistoryDeleted};
  s.records[kRecordsGroups] =
      TmqRecordsStore{group_count, group_name, group_delete, group_save, kEventGroups, kEventGroupDeleted};
  tmq_hmi_JoinRoutePlanPageHandlers();
}

void tmq_hmi_JoinRoutePlanPageHandlers() {
  tmq_hmi_JoinRoutePlanPage();
  tmq_hmi_JoinThroughPointPages();
  tmq_hmi_JoinRouteMenuPages();
  tmq_hmi_JoinSavedRoutePages();
  tmq_hmi_JoinFrequentPlacePages();
  tmq_hmi_JoinRecordsPage();
}
