// Command actions over the engine modules and the modules' join.
#include "hmi/commands/module_actions.h"

#include <cstring>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/shell.h"
#include "core/startup.h"
#include "hmi/commands/replies.h"
#include "hmi/routes/route_commands.h"
#include "hmi/status/status_sources.h"
#include "platform/message.h"
#include "platform/window.h"
#include "rp/follow.h"
#include "userdata/addressbook.h"
#include "userdata/avoid.h"
#include "util/zcode.h"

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
#include "hmi/services/user_data_joins.h"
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

// Changes the settings record and then the voice side, but doesn't write the settings to disk;
// tmq_hmi_ExtVolume saves after calling it.
void set_mute(uint8_t* s, int on) {
  s[hs::kMute] = static_cast<uint8_t>(on);
  if (const auto fn = tmq_hmi_SettingsServices().setMute) fn(on);
}

constexpr int kMsgNoText = 58;
constexpr int kSortByName = 2;
constexpr int kAvoidSlotRoadAhead = 2;
constexpr int kAvoidSlotChange = 3;
constexpr int kAvoidFoundA = 61, kAvoidFoundB = 62;
constexpr uint32_t kAvoidTemporaryMask = 0x6;  // flag bits 1-2
constexpr uint32_t kAvoidTemporary = 0x4;      // bit 2 on, bit 1 off
constexpr int kPlaceDescriptionUnits = 20;
constexpr int kDistrictPathUnits = 64;
constexpr uint32_t kMsgNaviReady = 0x9999;
constexpr int kHeadingShift = 8;
constexpr uint32_t kHeadingMask = 0x1FF;
constexpr uint32_t kNoticeActive = 1;

TmqHmiRouteServices& routes() { return tmq_hmi_RouteServices(); }
// A plan that reports closed roads still counts as a route, so callers treat it as success and
// show no error.
bool planned(int r) { return r == 0 || r == kHmiPlanClosedRoads; }

// Null when the host module is not registered, offers no window getter or has no window yet.
// Callers test for it before touching the window.
plat::HWND main_window() {
  auto* host = static_cast<TmqHostApp*>(tmq_hc_GetModule(tmq_hc_GetContext(), TMQ_ID_HOST_APP));
  return host && host->getMainWindow ? static_cast<plat::HWND>(host->getMainWindow()) : nullptr;
}

int kill_timer(int id) {
  plat::HWND w = main_window();
  return w && plat::KillTimer(w, static_cast<uintptr_t>(id)) ? 1 : 0;
}

// Types 6-17: entry `entry` of the address book's group `group`, sorted by
// name, becomes the destination.
int go_address_book(int group, int entry) {
  // The group is narrowed to 16 bits for the search. Checking the range first keeps a large number
  // from wrapping into another, existing group.
  if (group < 0 || group > INT16_MAX || entry < 0 || entry > INT16_MAX) return kHmiExtRefused;
  const int32_t count = tmq_ud_addr_Search(static_cast<int16_t>(group), nullptr, 0, nullptr);
  if (count <= 0) return kHmiExtRefused;
  // Search, sort and read must stay in this order, because the entry number counts in the view
  // sorted by name. A failure of the sort or the read is returned with its own code.
  if (const int sorted = tmq_ud_addr_SortEntries(kSortByName, 1); sorted != 0) return sorted;
  TmqAddressEntry e{};
  if (const int read = tmq_ud_addr_GetViewEntry(entry, &e); read != 0) return read;
  TmqPlanPoint p{};
  p.x = e.x;
  p.y = e.y;
  // Stops one unit short of the plan point's name, whose zeroed last unit ends the text. The
  // address book limit covers a stored name that fills its field without a terminator.
  for (int i = 0; i + 1 < kPlanPointNameChars && i < kAddrNameUnits && e.name[i]; ++i) p.name[i] = e.name[i];
  // An entry without a usable position is refused before planning, so the current route is left
  // alone.
  if (tmq_hmi_PointUnset(p)) return kHmiExtRefused;
  // Without the route service the plan mode falls back to 1.
  const int mode = routes().planMode ? routes().planMode() : 1;
  const int r = tmq_hmi_PlanRoute(kHmiPlanNewDestination, kHmiPlanKeepRoute, mode, &p, p.name);
  if (planned(r)) return kHmiExtDone;
  // The user sees the specific planning error, while the sender gets only kHmiExtPlanFailed.
  tmq_hmi_ShowPlanError(r);
  return kHmiExtPlanFailed;
}

// Type 21: the road ahead is avoided for this trip and the route planned
// around it.
int avoid_ahead() {
  auto* avoid = static_cast<TmqAvoidRoadApi*>(tmq_hc_GetModule(tmq_hc_GetContext(), TMQ_ID_AVOID_ROAD));
  // Both slots are checked before either is called, so a module lacking one of them is refused
  // with nothing changed.
  if (avoid == nullptr || avoid->slot[kAvoidSlotRoadAhead] == nullptr || avoid->slot[kAvoidSlotChange] == nullptr)
    return kHmiExtRefused;
  // Both slots take the candidate's index first: the road ahead is candidate 0.
  using AheadFn = int32_t (*)(int32_t, uint8_t*);
  using ChangeFn = int32_t (*)(int32_t, const uint8_t*);
  const auto ahead = reinterpret_cast<AheadFn>(avoid->slot[kAvoidSlotRoadAhead]);
  const auto change = reinterpret_cast<ChangeFn>(avoid->slot[kAvoidSlotChange]);
  uint8_t record[kAvoidEntrySize] = {};
  const int32_t found = ahead(0, record);
  // Codes 61 and 62 are accepted like 0 and the record is used; any other code ends the command
  // before the avoid list is touched.
  if (found != 0 && found != kAvoidFoundA && found != kAvoidFoundB) return kHmiExtRefused;
  uint32_t flags = rd_u32(record + avoid_entry::kFlags);
  // Bits 1 and 2 are cleared together before bit 2 is set, so no earlier value of the pair
  // survives, and the other flag bits are kept: flags 0x7 become 0x5.
  wr_u32(record + avoid_entry::kFlags, (flags & ~kAvoidTemporaryMask) | kAvoidTemporary);
  if (change(0, record) != 0) return kHmiExtRefused;
  // The marked road becomes a pending avoided road: the detour goes round it,
  // and the confirmation page keeps or drops it.
  tmq_ud_avoid_Reset(1);
  const int r = tmq_hmi_PlanRoute(kHmiPlanAvoidChanged, kHmiPlanKeepRoute | kHmiPlanSkipClosure, tmq_hmi_Params().settings[hs::kRoutePreference],
                                  nullptr, nullptr);
  if (!planned(r)) {
    // With no detour found, the pending road must be dropped or it would stay marked without a
    // page to confirm it. The sender still gets kHmiExtDone, as the user is told by the message
    // box.
    tmq_ud_avoid_DiscardPending();
    if (routes().messageBox) routes().messageBox(kMsgNoText);
    return kHmiExtDone;
  }
  if (const auto open = tmq_hmi_CommandServices().openPage) open(tmq_hmi_PageDescriptor("B02"));
  return kHmiExtDone;
}

// Type 68 after the dispatcher opened the browse page: the map shows the
// place of the code.
int show_zcode(const char* code) {
  if (code == nullptr || code[0] == 0) return kHmiExtRefused;
  // Browse mode is switched on before the centre is set. The redraw is requested even if the code
  // is not found, since the mode has changed by then; the sender learns of the failure only from
  // the result.
  tmq_hc_map_SetBrowseMode(1);
  const int r = tmq_hc_map_SetCenterByCode(1, code);
  tmq_hc_map_RequestRedrawAll(1, 0);
  if (const auto redraw = tmq_hmi_CommandServices().redraw) redraw();
  return r == 0 ? kHmiExtDone : kHmiExtRefused;
}

int post_ready(int startupComplete) {
  plat::HWND target = static_cast<plat::HWND>(tmq_sys_GetTargetWindow());
  // The message goes to the target window, not the main window, and lParam carries whether startup
  // is complete as 1 or 0. Posting doesn't wait for the receiver, so a 1 means queued, not
  // handled.
  return target && plat::PostMessage(target, kMsgNaviReady, 0, startupComplete ? 1 : 0) ? 1 : 0;
}

// Type 58: with the head unit's own window handling (configuration byte
// 1193 = 3) the input still queued for the main window is dropped first; then
// the life-cycle state "minimise" is broadcast.
constexpr uint8_t kDropInputOnMinimise = 3;
// A life-cycle state number, independent of the configuration value 3 above although the two are
// equal.
constexpr int kStateMinimise = 3;
int minimise() {
  const uint8_t* config = tmq_hmi_Params().config;
  if (config && config[hmi_conf::kWindowIntegration] == kDropInputOnMinimise) {
    // Mouse and keyboard messages are removed in two filtered passes and never dispatched. This
    // runs before the broadcast, so clicks and keys made earlier don't reach the window after the
    // state change. Without a main window only the broadcast is made.
    if (plat::HWND w = main_window()) {
      plat::MSG m;
      while (plat::PeekMessage(&m, w, plat::WM_MOUSEFIRST, plat::WM_MOUSELAST, plat::PM_REMOVE)) {
      }
      while (plat::PeekMessage(&m, w, plat::WM_KEYFIRST, plat::WM_KEYLAST, plat::PM_REMOVE)) {
      }
    }
  }
  tmq_sys_BroadcastState(kStateMinimise);
  return 1;
}

int show_window() {
  plat::HWND w = main_window();
  return w && plat::ShowWindow(w, plat::SW_SHOWNORMAL) ? 1 : 0;
}

// True only with a route present and guide data read successfully. The state is cleared first, so
// on false it holds zeros or whatever the failed read left, and callers must not use it.
bool guide_state(TmqGuideState* g) {
  *g = TmqGuideState{};
  return tmq_hc_rp_GetRouteStatus() > 0 && tmq_hc_rp_GetGuideInfo(0, g) == 0;
}

// For replies that carry one or two numbers; the remaining content fields stay at their defaults.
int reply_value(uint32_t type, int32_t first, int32_t second = 0) {
  TmqHmiReplyContent c{};
  c.first = first;
  c.second = second;
  return tmq_hmi_ExtReply(type, c);
}

// Reply 81: district, road or place name and heading of the vehicle, and its
// ZCode.
int reply_position() {
  // The position is the one thing this reply can't do without. A missing district, place
  // description or heading only shortens the text.
  int32_t x = 0, y = 0;
  if (!routes().getCenter || routes().getCenter(0, &x, &y) != 0) return kHmiExtRefused;
  char16_t district[kDistrictPathUnits + 1] = {};
  TmqHcMapPointInfo point{};
  if (tmq_hc_map_QueryPointInfo(0, &point) == 0) {
    // The name parts are joined with no separator into one string of at most 64 units; the extra
    // zeroed unit ends it.
    size_t n = 0;
    for (const auto& name : point.names)
      for (int i = 0; i < kPointInfoNameChars && name[i] && n < kDistrictPathUnits; ++i) district[n++] = name[i];
  }
  char16_t place[kPlaceDescriptionUnits + 1] = {};
  if (routes().describe) routes().describe(x, y, kHmiDescribeRadius, place, kPlaceDescriptionUnits + 1);
  char16_t text[hmi_reply::kTextUnits] = {};
  size_t n = 0;
  // Text beyond the reply's capacity is cut, and the last unit is kept free for the terminator.
  // Null parts are accepted and add nothing.
  auto append = [&](const char16_t* part) {
    for (; part && *part && n + 1 < hmi_reply::kTextUnits; ++part) text[n++] = *part;
  };
  append(district);
  append(place);
  TmqHcPosition position{};
  if (tmq_hc_loc_GetPosition(&position, nullptr) == 0) {
    const int h = static_cast<int>((position.packed >> kHeadingShift) & kHeadingMask);
    // Turns an angle counted from east against the clock into a compass heading clockwise from
    // north: 0 becomes 90, 90 becomes 0 and 180 becomes 270. The conditional keeps the operand of
    // the remainder from being negative.
    const int compass = (450 - h < 0 ? h - 450 : 450 - h) % 360;
    // A text number of 0 means there is no wording for the heading, and nothing is added.
    if (const int number = tmq_hmi_HeadingTextNumber(compass)) append(tmq_hmi_LoadString(number));
  }
  char zcode[hmi_reply::kZcodeSize + 8] = {};
  tmq_zcode_FromPlace(x, y, zcode);
  // The buffer has eight bytes to spare for the conversion; the code is then cut to the size of
  // the reply field, terminator included.
  zcode[hmi_reply::kZcodeSize - 1] = 0;
  TmqHmiReplyContent c{};
  // The content holds pointers to the local buffers, so the reply has to be made before this
  // function returns.
  c.zcode = zcode;
  c.text = text;
  c.district = district;
  return tmq_hmi_ExtReply(81, c);
}

int reply_destination() {
  TmqPlanPoint p{};
  // Refused when no destination can be copied; otherwise the reply carries its name only, which
  // may be empty.
  if (!routes().copyDestination || routes().copyDestination(&p) != 0) return kHmiExtRefused;
  TmqHmiReplyContent c{};
  c.text = p.name;
  return tmq_hmi_ExtReply(88, c);
}

int reply_distance() {
  TmqGuideState g;
  return guide_state(&g) ? reply_value(92, g.destDistance) : kHmiExtRefused;
}

int reply_speed() {
  const TmqGpsFix* fix = tmq_hc_loc_GetLastGpsFix(0);
  // Unlike the route replies this one is sent even without data: with no GPS fix, speed and
  // satellite count are both 0.
  return reply_value(94, fix ? tmq_hmi_SpeedForReply(fix->speed) : 0, fix ? fix->satellites : 0);
}

// Reply 95 only while a road notice is active: its speed limit in the low
// half, the next notice value in the high half.
int reply_notice() {
  TmqGuideState g;
  if (!guide_state(&g) || (g.noticeWord & kNoticeSourceMask) != kNoticeActive) return kHmiExtRefused;
  // The mask keeps a negative first value from spreading into the high half. Values 60 and 80 give
  // 80 * 65536 + 60 = 5242940.
  const uint32_t word = (static_cast<uint32_t>(g.noticeValue) & 0xFFFFu) | (static_cast<uint32_t>(g.noticeValue2) << 16);
  return reply_value(95, static_cast<int32_t>(word));
}

int reply_next_maneuver() {
  TmqGuideState g;
  // The distance comes from the first entry of the road list in the guide state, and the reply is
  // refused when there is no guidance.
  return guide_state(&g) ? reply_value(97, g.roadNames[0].distance) : kHmiExtRefused;
}

}  // namespace

// Types 30 and 70 mute and unmute, 28 and 29 step the volume up and down. Each of these saves the
// settings afterwards; any other type returns kHmiExtDone without changing or saving anything.
int tmq_hmi_ExtVolume(int type) {
  TmqHmiParams& p = tmq_hmi_Params();
  uint8_t* s = p.settings;
  const TmqHmiSettingsServices& sv = tmq_hmi_SettingsServices();
  const int minimum = p.config ? rd_u16(p.config + hmi_conf::kVolumeMinimum) : 0;
  const int maximum = p.config ? rd_u16(p.config + hmi_conf::kVolumeMaximum) : 0;
  // A tenth of the configured range, rounded down: 0 to 100 gives steps of 10. A range below 10,
  // or a missing configuration, gives a step of 0.
  const int step = (maximum - minimum) / 10;
  // The voice side's own volume is the starting point if it can be read; the saved setting is the
  // fallback.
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
      // A volume key also ends muting, and does so before the limit check, so pressing up at full
      // volume still unmutes.
      if (s[hs::kMute]) set_mute(s, 0);
      int volume = type == 28 ? current + step : current - step;
      // A last step that overshoots lands on the limit: with a maximum of 100 and steps of 10,
      // going up from 95 gives 100.
      if (volume > maximum) volume = maximum;
      if (volume < minimum) volume = minimum;
      // At the top already: nothing changes.
      if (type == 28 && rd_i16(s + hs::kVolume) == maximum) break;
      if (sv.setVolume) sv.setVolume(volume);
      // The setting follows even when no service took the volume, so the choice is still saved.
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
  // The selector byte from the configuration is passed on to the reset; without a configuration 0
  // is used. Saving comes last so that the files receive the values after the reset.
  tmq_hmi_ResetSettings(p.config ? p.config[hmi_conf::kResetSelector] : 0);
  tmq_hmi_SaveNaviParams(kHmiSaveSettings | kHmiSavePoiOrder | kHmiSaveQueryHistory | kHmiSaveMapMode);
  return kHmiExtDone;
}

void tmq_hmi_JoinModules() {
  // Both service tables are filled by reference, so the command and settings code sees the
  // functions from here on. Until this has run, callers depend on their null checks.
  TmqHmiCommandServices& c = tmq_hmi_CommandServices();
  c.routeStatus = route_status;
  c.locationHold = location_hold;
  c.repeatGuidance = repeat_guidance;
  c.getViewKind = tmq_hc_map_GetViewKind;
  c.setViewKind = tmq_hc_map_SetViewKind;
  // The zoom commands step the scale as the toolbar's zoom buttons do.
  c.zoom = [](int in) {
    // Any nonzero argument is one step in, zero one step out. The command reports 1 without
    // looking at the outcome.
    tmq_hmi_MapZoomSteps(in != 0 ? 1 : -1);
    return 1;
  };
  c.setMapDayNight = map_day_night;
  c.setDialect = tmq_hc_voice_SetVoiceType;
  // This handler looks up the settings services at each call, so it may be installed before they
  // are filled in further down.
  c.volume = tmq_hmi_ExtVolume;
  c.setHomeOffice = tmq_hmi_ExtSetHomeOffice;
  c.killTimer = kill_timer;
  c.goAddressBook = go_address_book;
  c.avoidAhead = avoid_ahead;
  c.showZcode = show_zcode;
  c.postReady = post_ready;
  c.showWindow = show_window;
  c.minimise = minimise;
  c.replyPosition = reply_position;
  c.replyDestination = reply_destination;
  c.replyDistance = reply_distance;
  c.replySpeed = reply_speed;
  c.replyNotice = reply_notice;
  c.replyNextManeuver = reply_next_maneuver;
  tmq_hmi_JoinStatusSources();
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
  // These assignments follow the page and module joins, so they replace whatever an earlier join
  // may have put in the same fields.
  TmqHmiSettingsServices& s = tmq_hmi_SettingsServices();
  s.setDialect = tmq_hc_voice_SetVoiceType;
  s.setMute = tmq_hc_voice_SetMute;
  s.getVolume = voice_volume;
  // The wrapper is needed rather than the voice function itself: it turns a signed setting of -1
  // back into 65535.
  s.setVolume = voice_set_volume;
  s.setViewKind = tmq_hc_map_SetViewKind;
  s.setDayNight = map_day_night;
  tmq_hmi_JoinUserDataServices();
}
