// The route pages' shared services and state, the route figures' texts, and
// the joining of the pages to the all-pages table over the engine modules.
#include "hmi/pages/route_pages/route_pages.h"

#include <cstdio>
#include <cstring>

#include "core/shell.h"
#include "hmi/closures/closure_data.h"
#include "hmi/commands/page_access.h"
#include "hmi/events/page_refresh.h"
#include "hmi/input/input_state.h"
#include "hmi/pages/map_screen.h"
#include "hmi/pages/route_pages/result_browse.h"
#include "hmi/params/param_files.h"
#include "hmi/routes/route_commands.h"
#include "rp/follow.h"
#include "rp/module.h"
#include "tile/module.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "userdata/avoid.h"
#include "userdata/route.h"
#include "util/textconv.h"
#include "voice/voice.h"

namespace {

TmqRoutePageServices g_services{};
TmqRoutePagesState g_state{};

std::u16string widen(const char* text) {
  std::u16string out;
  for (const char* p = text; *p != 0; ++p) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
  return out;
}

// ---- the engine modules ----
// A single planned route keeps no figures of its own kind and guidance gives
// what is left only once the route is followed: before that the route's own
// length and time are its figures (else the pages would show -1 m).
int32_t route_figures(int32_t preference, int32_t* metres, int32_t* seconds) {
  const int32_t result = tmq_hc_rp_GetWaypointDistTime(-1, preference, metres, seconds);
  if (metres == nullptr || seconds == nullptr || (*metres >= 0 && *seconds >= 0)) return result;
  const TmqRouteStore* route = tmq_hc_rp_GetRouteStore();
  if (route == nullptr || route->valid == 0 || route->head.segmentCount <= 0) return result;
  int64_t length = 0, tenths = 0;
  for (int32_t g = 0; g < route->head.segmentCount; ++g) {
    const TmqRouteSegment& segment = route->segments[g];
    for (int32_t k = 0; k < tmq_rp_SegLinkCount(segment) && segment.firstLink + k < route->linksUsed; ++k) {
      const TmqRouteLink& link = route->links[segment.firstLink + k];
      length += tmq_rp_LinkLength(link);
      tenths += tmq_rp_LinkTravelTime(link);
    }
  }
  *metres = static_cast<int32_t>(length);
  *seconds = static_cast<int32_t>(tenths / 10);
  return 0;
}
int32_t route_flagged(int32_t preference) { return tmq_hc_rp_RouteHasFlaggedLink(static_cast<uint32_t>(preference)); }
int32_t select_route(int32_t preference) { return tmq_hc_rp_SelectRoute(static_cast<uint32_t>(preference)); }
int32_t show_route_kind(int32_t kind) { return tmq_hc_rp_SwitchRouteKind(static_cast<uint32_t>(kind)); }
int32_t plan_kind() { return static_cast<int32_t>(tmq_hc_rp_GetRouteKey() & 0xFF); }
int32_t shown_kind() { return static_cast<int32_t>(tmq_hc_rp_GetShownRouteKey() & 0xFF); }
int32_t segment_count() { return tmq_hc_rp_GetRouteStatus(); }
int32_t copy_via(int32_t n, TmqPlanPoint* out) { return tmq_hc_rp_CopyWaypoint(static_cast<int16_t>(n), out); }
int32_t plan_route(int32_t kind, int32_t flags, int32_t preference) {
  return tmq_hmi_PlanRoute(kind, flags, preference, nullptr, nullptr);
}
int32_t check_follow_up() { return tmq_hmi_CheckRouteFollowUp(); }
void rebuild_route_text() { tmq_hc_voice_ClearRouteText(); }
int32_t detour_figures(int32_t* lengthDiff, int32_t* timeDiff, TmqMapRect* box, TmqMapPoint* centre) {
  int32_t attrs = 0;
  return tmq_hc_rp_CompareWithPrevious(lengthDiff, timeDiff, &attrs, box, centre);
}
int32_t show_detour(int32_t on) { return tmq_hc_rp_ShowPreviousRoute(static_cast<int16_t>(on), 0); }
int32_t favourite_add(const TmqRouteScheme* scheme) { return tmq_ud_rs_Add(scheme) == 0 ? 0 : -1; }
int32_t set_center(int32_t type, const int32_t* point) { return tmq_hc_map_SetCenter(type, point); }
int32_t get_center(int32_t type, int32_t* point) { return tmq_hc_map_GetCenter(type, point); }
int32_t set_browse_mode(int32_t mode) { return tmq_hc_map_SetBrowseMode(mode); }
int32_t set_view_kind(int32_t kind) { return tmq_hc_map_SetViewKind(kind); }
int32_t set_scale_level(int32_t level) { return tmq_hc_map_SetScaleLevel(level); }
int32_t open_page(const char* name) {
  TmqPageDescriptor d{};
  const auto* table = static_cast<const TmqPageTable*>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_PAGE_TABLE));
  return tmq_hmi_PageTableDescriptor(table, name, &d) ? tmq_hmi_OpenPage(&d) : 0;
}
int32_t page_below(const char* name, char* out, int32_t size) {
  if (out == nullptr || size < 1) return 0;
  out[0] = 0;
  char layout[sizeof(TmqUiItem::name) + 8];
  std::snprintf(layout, sizeof layout, "%s.lay", name);
  TmqUiHandle below = tmq_ui_FindPageBelow(tmq_ui_GetPageManager(), layout);
  const TmqUiItem* item = below != nullptr ? tmq_ui_Item(below) : nullptr;
  if (item == nullptr) return 0;
  std::snprintf(out, static_cast<size_t>(size), "%.*s", static_cast<int>(sizeof item->name), item->name);
  if (char* dot = std::strstr(out, ".lay")) *dot = 0;
  return 1;
}
// The sentence is queued with the speech engine's option 2 and the option
// set back after.
void speak(const char16_t* sentence) {
  constexpr int kSentenceOption = 2, kSentenceMode = 2;
  char gbk[256];
  tmq_port_WcsToGbk(sentence, gbk, sizeof gbk);
  const int before = tmq_voice_GetTtsOption();
  tmq_voice_SetTtsOption(kSentenceOption);
  tmq_ui_PlayPromptText(gbk, kSentenceMode);
  tmq_voice_SetTtsOption(before);
}
void save_settings() { tmq_hmi_AddPendingFlags(kHmiSaveSettings); }

// The message boxes call back with the clicked widget.
void (*g_confirm)() = nullptr;
void (*g_cancel)() = nullptr;
int32_t on_confirm(TmqUiHandle) {
  if (g_confirm) g_confirm();
  return 0;
}
int32_t on_cancel(TmqUiHandle) {
  if (g_cancel) g_cancel();
  return 0;
}
constexpr int32_t kClosureBoxStyle = 32, kClosureBoxKind = 8, kClosureBoxMs = 10000, kFailureBoxStyle = 16;
void closure_question(int32_t textNumber, void (*confirm)(), void (*cancel)()) {
  g_confirm = confirm;
  g_cancel = cancel;
  tmq_ui_ShowTimedMessageBox(kClosureBoxStyle, 0, kClosureBoxKind, nullptr, tmq_hmi_LoadString(textNumber),
                             kClosureBoxMs, 1, on_confirm, on_cancel, nullptr, nullptr);
}
void message_box(int32_t textNumber, void (*onOk)()) {
  g_confirm = onOk;
  tmq_ui_ShowMessageBox(kFailureBoxStyle, 0, 0, nullptr, tmq_hmi_LoadString(textNumber), 0, on_confirm, nullptr,
                        nullptr, nullptr);
}

void join_modules() {
  TmqRoutePageServices& s = g_services;
  s.routeFigures = route_figures;
  s.routeFlagged = route_flagged;
  s.selectRoute = select_route;
  s.showRouteKind = show_route_kind;
  s.planKind = plan_kind;
  s.shownKind = shown_kind;
  s.segmentCount = segment_count;
  s.copyStart = tmq_hc_rp_CopyStart;
  s.copyDestination = tmq_hc_rp_CopyDestination;
  s.copyVia = copy_via;
  s.planRoute = plan_route;
  s.checkRouteFollowUp = check_follow_up;
  s.clearRecalcFlag = tmq_hmi_ClearRecalcFlag;
  s.tellClosureNotAvoidable = tmq_hmi_TellClosureNotAvoidable;
  s.rebuildRouteText = rebuild_route_text;
  s.restoreRoute = tmq_hc_rp_RestorePreviousRoute;
  s.detourFigures = detour_figures;
  s.detourShown = tmq_hc_rp_IsPreviousShown;
  s.showDetour = show_detour;
  s.commitAvoidedRoad = tmq_ud_avoid_CommitPending;
  s.discardAvoidedRoads = tmq_ud_avoid_DiscardPending;
  s.applyAvoidedRoads = tmq_ud_avoid_Save;
  s.avoidedRoadCount = tmq_ud_avoid_GetCount;
  s.deleteAvoidedRoad = tmq_ud_avoid_Delete;
  s.favouriteCount = tmq_ud_rs_GetCount;
  s.readFavourite = tmq_ud_rs_Get;
  s.addFavourite = favourite_add;
  s.deleteFavourite = tmq_ud_rs_Delete;
  s.setBrowseMode = set_browse_mode;
  s.getBrowseMode = tmq_hc_map_GetBrowseMode;
  s.setViewKind = set_view_kind;
  s.getViewKind = tmq_hc_map_GetViewKind;
  s.setScaleLevel = set_scale_level;
  s.getScaleLevel = tmq_hc_map_GetScaleLevel;
  s.getCenter = get_center;
  s.setCenter = set_center;
  s.fitScaleLevel = tmq_hc_map_FitScaleLevel;
  s.openPage = open_page;
  s.back = tmq_hmi_GoBack;
  s.home = tmq_hmi_GoHome;
  s.pageBelow = page_below;
  s.speak = speak;
  s.text = tmq_hmi_LoadString;
  s.saveSettings = save_settings;
  s.closureQuestion = closure_question;
  s.messageBox = message_box;
}

}  // namespace

TmqRoutePageServices& tmq_hmi_RoutePageServices() { return g_services; }
TmqRoutePagesState& tmq_hmi_RoutePagesState() { return g_state; }
void tmq_hmi_ResetRoutePages() {
  g_services = TmqRoutePageServices{};
  g_state = TmqRoutePagesState{};
  tmq_hmi_ResetResultBrowse();
}

std::u16string tmq_hmi_B03_FormatLength(int32_t metres) {
  // A length below 0 is a route the planner has no figures for.
  if (metres < 0) return u"--";
  double value = metres;
  const char* unit = "m";
  if (value >= 1000.0) {
    value *= 0.001;
    unit = "km";
  }
  const int whole = static_cast<int>(value);
  char text[48];
  if (whole > 100)
    std::snprintf(text, sizeof text, "%d%s", whole, unit);
  else
    std::snprintf(text, sizeof text, "%d.%d%s", whole, static_cast<int>(value * 10) % 10, unit);
  return widen(text);
}

std::u16string tmq_hmi_B03_RouteTimeText(int32_t metres, int32_t seconds) {
  return metres < 0 || seconds < 0 ? u"--" : tmq_hmi_B03_FormatTime(seconds);
}

std::u16string tmq_hmi_B03_FormatTime(int32_t seconds) {
  constexpr int32_t kMinute = 60, kHour = 3600;
  if (seconds < kMinute) seconds = kMinute;
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d", seconds / kHour, seconds / kMinute % 60);
  return widen(text);
}

uint32_t tmq_hmi_PageTagWord(const char* layout) {
  char tag[4];
  tmq_hmi_PageTag(layout, tag);
  uint32_t word = 0;
  std::memcpy(&word, tag, sizeof word);
  return word;
}

void tmq_hmi_JoinRoutePages() {
  join_modules();
  const TmqPageEntry b03{tmq_hmi_B03_GetLayoutName, tmq_hmi_B03_OnInit,  tmq_hmi_B03_OnCommand,
                         tmq_hmi_B03_OnActivate,    tmq_hmi_B03_OnInput, tmq_hmi_B03_OnBeforeDraw,
                         tmq_hmi_B03_OnAfterDraw,   tmq_hmi_B03_OnExit,  tmq_hmi_B03_GetLayoutName};
  tmq_ui_SetPageHandlers(TMQ_B03_PAGE_ENTRY, &b03);
  const TmqPageEntry b04{tmq_hmi_B04_GetLayoutName, tmq_hmi_B04_OnInit,  tmq_hmi_B04_OnCommand,
                         tmq_hmi_B04_OnActivate,    tmq_hmi_B04_OnInput, tmq_hmi_B04_OnBeforeDraw,
                         tmq_hmi_B04_OnAfterDraw,   tmq_hmi_B04_OnExit,  tmq_hmi_B04_GetLayoutName};
  tmq_ui_SetPageHandlers(TMQ_B04_PAGE_ENTRY, &b04);
  const TmqPageEntry b02{tmq_hmi_B02_GetLayoutName, tmq_hmi_B02_OnInit,  tmq_hmi_B02_OnCommand,
                         tmq_hmi_B02_OnActivate,    tmq_hmi_B02_OnInput, tmq_hmi_B02_OnBeforeDraw,
                         tmq_hmi_B02_OnAfterDraw,   tmq_hmi_B02_OnExit,  tmq_hmi_B02_GetLayoutName};
  tmq_ui_SetPageHandlers(TMQ_B02_PAGE_ENTRY, &b02);
  tmq_hmi_JoinResultBrowse();
}
