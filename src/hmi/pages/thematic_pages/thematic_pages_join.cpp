// The thematic pages joined to the engine: their entries of the all-pages
// table, the services over the POI module, the map view, the route commands
// and the drawing facade, and the hand-over of a thematic point to the
// browse pages B3 and B5.
#include <cstring>

#include "core/shell.h"
#include "dal/aux_db.h"
#include "hmi/commands/dispatcher.h"
#include "hmi/commands/page_access.h"
#include "hmi/events/position_event.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/thematic_pages/thematic_page_kit.h"
#include "hmi/pages/map_screen.h"
#include "hmi/params/param_files.h"
#include "hmi/settings/settings_fields.h"
#include "poi/module.h"
#include "tile/module.h"
#include "ui/draw.h"
#include "ui/pages.h"
#include "util/byte_io.h"
#include "util/geodesy.h"
#include "util/geometry.h"
#include "util/zcode.h"

using namespace thm_page;

namespace {

// Connects the four thematic pages to the engine: small adapters turn module calls into the
// services the pages use, and a descriptor for each page goes into the page table. Several
// adapters translate a status of 0 into true or a plain value, and a failure into false, 0 or -1.
// The browse pages' item source is wrapped rather than replaced, so the thematic kind is answered
// here and other kinds still reach the earlier source. tmq_hmi_JoinThematicPages does all of this
// and registers the page handlers last, once the services are filled.
constexpr int32_t kThematicPointKind = 20;
constexpr int32_t kVehicleCentre = 0;

// ---- pages ----
int32_t open_page(const char* name) { return tmq_hmi_OpenNamedPage(name, true); }
void set_transition(int32_t kind) { tmq_hmi_SetPageTransition(kind); }
void play_transition() { tmq_hmi_PlayPageTransition(); }
void save_settings() { tmq_hmi_SaveNaviParams(kHmiSaveSettings); }

// ---- districts ----
bool district_info(int32_t code, TmqDistrictInfo* out) { return tmq_poi_GetDistrictInfo(code, out, nullptr) == 0; }
// The lookup takes no level, so that argument goes unused. A failed lookup answers 0, which
// tmq_hmi_FollowVehicleThematicCity takes as no district.
int32_t district_at_point(const int32_t* point, int32_t) {
  int32_t code = 0;
  return tmq_dal_get_district_at_point(point[0], point[1], &code) == 0 ? code : 0;
}
int32_t district_at_level(int32_t code, int32_t level) {
  int32_t out = -1;
  return tmq_poi_GetDistrictAtLevel(code, level, &out) == 0 ? out : -1;
}
int32_t search_district() {
  const uint8_t* s = tmq_hmi_Settings();
  return s != nullptr ? rd_i32(s + hmi_settings::kDistrict) : 0;
}

// ---- the vehicle ----
int32_t vehicle_point(int32_t* point) { return tmq_hc_map_GetCenter(kVehicleCentre, point); }
// 0 also stands for an unknown vehicle position, so the distance alone does not tell the two cases
// apart.
int32_t distance_to(const TmqPoiResult* r) {
  int32_t v[2] = {};
  if (vehicle_point(v) != 0) return 0;
  return tmq_geo_MapDistanceInt(v[0], v[1], r->x, r->y);
}
// An unknown vehicle position gives -1, which lies outside the direction codes 1..8.
int32_t direction_to(const TmqPoiResult* r) {
  int32_t v[2] = {};
  if (vehicle_point(v) != 0) return -1;
  const TmqMapPoint point{r->x, r->y}, vehicle{v[0], v[1]};
  return tmq_geo_DirectionCode(&point, &vehicle, -1);
}

bool zcode_place(const char* zcode, int32_t* x, int32_t* y) { return tmq_zcode_ToPlace(zcode, x, y) == 0; }
void set_browse_mode(int32_t mode) { tmq_hc_map_SetBrowseMode(mode); }
void set_centre(int32_t kind, const int32_t* point) { tmq_hc_map_SetCenter(kind, point); }
// Reads the browse services at each call rather than at join time, so a planner installed later is
// still used; without one the call does nothing.
void plan_route(const int32_t* point, const char16_t* name) {
  TmqBrowseServices& b = tmq_hmi_BrowseServices();
  if (b.planToPoint != nullptr) b.planToPoint(point, name);
}

// ---- drawing ----
void draw_text(int window, const char16_t* text, const TmqRect16* area, int32_t size, uint32_t flags) {
  tmq_ui_DrawTextWide(window, text, area, 0xFFFFFF, 0, size, flags);
}
void blit_picture(int32_t x, int32_t y, int32_t width, int32_t height, const uint16_t* pixels) {
  tmq_ui_BlitBitmap565(x, y, width, height, pixels, kThematicPictureWindow);
}
int32_t screen_width() { return tmq_hmi_CfgU16(hmi_cfg::kScreenWidth); }
int32_t screen_height() { return tmq_hmi_CfgU16(hmi_cfg::kScreenHeight); }

// ---- the browse pages ----
// B3 shows the rows of P1 under the thematic point kind; the other kinds go
// to whatever source the browse pages had before.
int32_t (*g_itemCount)(int32_t) = nullptr;
// Saved together with g_itemCount when the pages are joined; either may stay null if the browse
// pages had no source before.
int32_t (*g_item)(int32_t, int32_t, TmqPoiResult*) = nullptr;
// Kind 20 counts the rows of P1; another kind, say 3, goes to the saved source, or counts 0
// without one.
int32_t item_count(int32_t kind) {
  if (kind != kThematicPointKind) return g_itemCount != nullptr ? g_itemCount(kind) : 0;
  return tmq_hmi_P1_GetPointCount();
}
// Must accept the same kind as item_count, or the count and the items would come from different
// sources. The record is copied into out, so the caller holds no pointer into the thematic data. A
// negative index, a missing record or a null out gives -1.
int32_t item(int32_t kind, int32_t index, TmqPoiResult* out) {
  if (kind != kThematicPointKind) return g_item != nullptr ? g_item(kind, index, out) : -1;
  const TmqPoiResult* r = index >= 0 ? tmq_hmi_GetThematicPoint(index) : nullptr;
  if (r == nullptr || out == nullptr) return -1;
  *out = *r;
  return 0;
}
int32_t thematic_point(TmqPoiResult* out) { return tmq_hmi_P3_CurrentPointResult(out); }

// Builds a descriptor whose page name is also its layout name. A null beforeDraw or exit is
// replaced by a stub, so P1, P2 and P3 pass null and still get callable hooks. The transition
// plays after drawing.
TmqPageDescriptor page_of(const char* (*layout)(), void (*init)(TmqUiHandle), void (*activate)(TmqUiHandle),
                          int32_t (*beforeDraw)(TmqUiHandle), void (*exit)(TmqUiHandle)) {
  TmqPageDescriptor d{};
  d.GetLayoutName = layout;
  d.OnInit = init;
  d.OnActivate = activate;
  d.OnInput = [](TmqUiHandle, const TmqUiEvent*) -> int32_t { return 0; };
  d.OnBeforeDraw = beforeDraw != nullptr ? beforeDraw : [](TmqUiHandle) -> int32_t { return 0; };
  d.OnAfterDraw = [](TmqUiHandle) { PlayTransition(); };
  d.OnExit = exit != nullptr ? exit : [](TmqUiHandle) {};
  d.GetPageName = layout;
  return d;
}
// The entry is filled by position, so the order here must follow the fields of TmqPageEntry; the
// command handler comes third and is passed separately, because page_of does not set it.
void join_page(int entry, const TmqPageDescriptor& d, TmqUiClickFn command) {
  const TmqPageEntry handlers{d.GetLayoutName, d.OnInit,      command,  d.OnActivate, d.OnInput,
                              d.OnBeforeDraw,  d.OnAfterDraw, d.OnExit, d.GetPageName};
  tmq_ui_SetPageHandlers(entry, &handlers);
}

}  // namespace

void tmq_hmi_JoinThematicPageHandlers() {
  join_page(kThematicEntryP,
            page_of(tmq_hmi_P_GetLayoutName, tmq_hmi_P_OnInit, tmq_hmi_P_OnActivate, tmq_hmi_P_OnBeforeDraw,
                    tmq_hmi_P_OnExit),
            tmq_hmi_P_OnCommand);
  join_page(kThematicEntryP1,
            page_of(tmq_hmi_P1_GetLayoutName, tmq_hmi_P1_OnInit, tmq_hmi_P1_OnActivate, nullptr, nullptr),
            tmq_hmi_P1_OnCommand);
  join_page(kThematicEntryP2,
            page_of(tmq_hmi_P2_GetLayoutName, tmq_hmi_P2_OnInit, tmq_hmi_P2_OnActivate, nullptr, nullptr),
            tmq_hmi_P2_OnCommand);
  join_page(kThematicEntryP3,
            page_of(tmq_hmi_P3_GetLayoutName, tmq_hmi_P3_OnInit, tmq_hmi_P3_OnActivate, nullptr, nullptr),
            tmq_hmi_P3_OnCommand);
}

void tmq_hmi_JoinThematicPages() {
  TmqThematicPagesServices& s = tmq_hmi_ThematicPagesServices();
  s.openPage = open_page;
  s.setTransition = set_transition;
  s.playTransition = play_transition;
  s.saveSettings = save_settings;
  s.districtInfo = district_info;
  s.vehiclePoint = vehicle_point;
  s.districtAtPoint = district_at_point;
  s.districtAtLevel = district_at_level;
  s.searchDistrict = search_district;
  s.distanceTo = distance_to;
  s.directionTo = direction_to;
  s.zcodeToPlace = zcode_place;
  s.setBrowseMode = set_browse_mode;
  s.setCentre = set_centre;
  s.planRoute = plan_route;
  s.drawText = draw_text;
  s.blitPicture = blit_picture;
  s.screenWidth = screen_width;
  s.screenHeight = screen_height;
  TmqBrowseServices& b = tmq_hmi_BrowseServices();
  // The earlier source is saved before it is overwritten, and only on the first join. Without the
  // test, a second join would save item_count as its own fallback, and any kind but 20 would then
  // call itself without end.
  if (b.itemCount != item_count) {
    g_itemCount = b.itemCount;
    g_item = b.item;
    b.itemCount = item_count;
    b.item = item;
  }
  b.thematicPoint = thematic_point;
  tmq_hmi_EventServices().thematicStartup = tmq_hmi_FollowVehicleThematicCity;
  tmq_hmi_JoinThematicPageHandlers();
}
