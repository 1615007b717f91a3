// The map pages' joins: the words of the page service records that the map
// screen, its toolbars and bottom bar, the browse pages, the position event,
// the hardware keys and the service tools read, filled from the map view,
// route planning, the page manager and the HMI state. A word another join
// already set is kept.
#include "hmi/services/map_page_joins.h"

#include <cstring>
#include <initializer_list>
#include <iterator>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/shell.h"
#include "core/startup.h"
#include "core/startup_links.h"
#include "dal/data_path.h"
#include "hmi/closures/closure_data.h"
#include "hmi/commands/dispatcher.h"
#include "hmi/commands/hardware_keys.h"
#include "hmi/commands/page_access.h"
#include "hmi/config_fields.h"
#include "hmi/debug/debug_tools.h"
#include "hmi/debug/screenshot_cases.h"
#include "hmi/events/position_event.h"
#include "hmi/input/history_dropdown.h"
#include "hmi/map_view/demo_routes.h"
#include "hmi/map_view/map_tips.h"
#include "hmi/map_view/map_view_services.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/browse_pages/nearby_results_page.h"
#include "hmi/pages/browse_pages/point_browse_page.h"
#include "hmi/pages/browse_pages/position_picker_page.h"
#include "hmi/pages/browse_pages/result_point_page.h"
#include "hmi/pages/browse_pages/route_road_page.h"
#include "hmi/pages/map_pages/map_page_services.h"
#include "hmi/pages/map_screen.h"
#include "hmi/pages/mydata_pages/mydata_pages.h"
#include "hmi/pages/nearby_pages/nearby_pages.h"
#include "hmi/pages/route_pages/result_browse.h"
#include "hmi/pages/route_pages/route_pages.h"
#include "hmi/pages/route_plan_pages/route_plan_pages.h"
#include "hmi/pages/search_pages/search_pages.h"
#include "hmi/pages/settings_pages/settings_pages.h"
#include "hmi/pages/system_pages/system_pages.h"
#include "hmi/params/param_files.h"
#include "hmi/settings/settings_fields.h"
#include "hmi/settings/settings_record.h"
#include "hml/picture.h"
#include "platform/message.h"
#include "poi/module.h"
#include "rp/follow.h"
#include "rp/module.h"
#include "tile/module.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "ui/text.h"
#include "userdata/track.h"
#include "util/byte_io.h"
#include "util/textconv.h"
#include "util/zcode.h"

namespace {

template <typename Fn>
void put(Fn& word, Fn fn) {
  if (word == nullptr) word = fn;
}

uint8_t* settings() { return tmq_hmi_Params().settings; }
const uint8_t* config() { return tmq_hmi_Params().config; }

bool same_page(const char* page, const char* name) {
  const size_t n = std::strlen(name);
  return std::strncmp(page, name, n) == 0 && (page[n] == 0 || std::strcmp(page + n, ".lay") == 0);
}

// ---- the point a page shows ----

// The place description of a map point: the nearest POI within 500 and road
// within 20 map units, at most 20 characters.
constexpr int32_t kDescribeRadii = (20 << 16) | 500;
constexpr int32_t kDescribeUnits = 20;

// ---- route options from the configured strings ----

// The configuration's option strings: set 1, set 2 (and any other value), set 3.
constexpr int kOptionStringSet1 = 1024, kOptionStringSet2 = 1056, kOptionStringSet3 = 1088;
constexpr int kOptionStringLength = 18;
constexpr int kPluginHookRouteOptions = 32;
constexpr uint32_t kModeWordLowBits = 7, kModeWordFromStrings = 3;
// The settings' overspeed switch and its three class switches and limits.
constexpr int kOverspeedSwitch = hmi_settings::kByte14;

// ---- the history track on the map ----

constexpr int kTrackSlotClearSelection = 12;

// ---- position event question ----
constexpr int32_t kQuestionIcon = 32;
void (*g_questionFirst)() = nullptr;
void (*g_questionSecond)() = nullptr;
int32_t on_question_first(TmqUiHandle) {
  if (g_questionFirst != nullptr) g_questionFirst();
  return 0;
}
int32_t on_question_second(TmqUiHandle) {
  if (g_questionSecond != nullptr) g_questionSecond();
  return 0;
}

void ask_question(const TmqHmiQuestion& q) {
  if (q.text == nullptr) return;
  char16_t text[128] = {};
  tmq_port_Utf8ToWcsN(q.text, 128, text);
  text[127] = 0;
  g_questionFirst = q.first;
  g_questionSecond = q.second;
  tmq_ui_ShowTimedMessageBox(kQuestionIcon, 0, q.boxKind, nullptr, text, q.timeoutMs, q.defaultButton,
                             on_question_first, on_question_second, nullptr, nullptr);
}

// The closure question: message text, box kind, seconds, default button.
void (*g_closureFirst)() = nullptr;
void (*g_closureSecond)() = nullptr;
int32_t on_closure_first(TmqUiHandle) {
  if (g_closureFirst != nullptr) g_closureFirst();
  return 0;
}
int32_t on_closure_second(TmqUiHandle) {
  if (g_closureSecond != nullptr) g_closureSecond();
  return 0;
}
void closure_question(int message, int boxKind, int seconds, int defaultButton, void (*first)(), void (*second)()) {
  const char16_t* text = tmq_hmi_LoadString(message);
  if (text == nullptr) return;
  g_closureFirst = first;
  g_closureSecond = second;
  tmq_ui_ShowTimedMessageBox(kQuestionIcon, 0, boxKind, nullptr, text, seconds * 1000, defaultButton,
                             on_closure_first, on_closure_second, nullptr, nullptr);
}

// ---- the shared services ----

int32_t shared_page_point(const char* page, TmqSharedPoint* point, char16_t* name) {
  TmqPoiResult r{};
  if (page == nullptr || !tmq_hmi_GetPagePoint(page, &r)) return 0;
  if (point != nullptr) *point = TmqSharedPoint{r.x, r.y};
  if (name != nullptr) {
    std::memcpy(name, r.name, sizeof r.name);
    name[31] = 0;
  }
  return 1;
}

int32_t sys_page_point(const char* page, TmqSysPlace* out) {
  TmqPoiResult r{};
  if (page == nullptr || out == nullptr || !tmq_hmi_GetPagePoint(page, &r)) return -1;
  out->x = r.x;
  out->y = r.y;
  std::memcpy(out->name, r.name, sizeof out->name);
  out->name[31] = 0;
  return 0;
}

void clear_tip_word() { tmq_hmi_BrowseHandover().addressTipMarker = 0; }

// The HMI state's system-time-hidden flag (the bottom bar's clock).
uint8_t g_systemTimeHidden = 0;

int32_t picture_width(uint32_t picture) {
  TmqPictureApi* p = tmq_pic_GetService();
  if (p == nullptr || p->ops.get_picture == nullptr) return 0;
  TmqPicDescriptor d{};
  int32_t index = -1;
  return p->ops.get_picture(static_cast<int32_t>(picture), &index, 0, &d) == 0 ? d.width : 0;
}

// The guidance widgets are drawn by the page itself on the main window unless
// the configuration puts them on the host's surface; then the widgets whose
// data changed since the last refresh are marked for redrawing.
struct GuidanceSnapshot {
  bool valid = false;
  TmqGuideState guide{};
  int32_t satellites = -1;
};
GuidanceSnapshot g_snapshot;

void mark_ids(std::initializer_list<uint32_t> ids) {
  for (uint32_t id : ids)
    if (TmqUiHandle w = shared_ui::WidgetById(id)) tmq_ui_Ops(w)->SetDirty(w, 1);
}

void mark_changed_guidance_widgets() {
  const uint8_t* cfg = config();
  if (cfg == nullptr || cfg[hmi_cfg::kExtraHmiBlock] == 0) return;
  const TmqGuideState* g = tmq_hmi_GuideCopy();
  const TmqGpsFix* fix = tmq_hc_loc_GetLastGpsFix(0);
  const int32_t satellites = fix != nullptr ? fix->satellites : 0;
  if (g == nullptr) return;
  if (!g_snapshot.valid) {
    mark_ids({2012053, 2012054, 2012055, 2012056, 2012057, 2012142, 2012115, 2012116, 2012117, 2012118, 2012119,
              2012120, 2012121, 2012095, 2012122, 2012123, 2012124, 2012125, 2012126, 2012127, 2012086, 2012087,
              2012146, 2012147});
  } else {
    const TmqGuideState& o = g_snapshot.guide;
    // The road names ahead feed the street signs and the next road.
    if (std::memcmp(o.roadNames, g->roadNames, sizeof o.roadNames) != 0)
      mark_ids({2012053, 2012054, 2012055, 2012056, 2012057, 2012142, 2012095});
    if (o.wayDistance != g->wayDistance || o.wayTime != g->wayTime)
      mark_ids({2012115, 2012116, 2012117, 2012118, 2012119, 2012120, 2012121});
    if (o.destDistance != g->destDistance || o.destTime != g->destTime)
      mark_ids({2012122, 2012123, 2012124, 2012125, 2012126, 2012127});
    if (g_snapshot.satellites != satellites) mark_ids({2012086, 2012087});
    if (std::memcmp(o.lanes, g->lanes, sizeof o.lanes) != 0) mark_ids({2012146, 2012147});
  }
  g_snapshot.guide = *g;
  g_snapshot.satellites = satellites;
  g_snapshot.valid = true;
}

// ---- the browse services ----

int32_t top_margin_3d() { return tmq_hmi_ThreeDOffset(tmq_hc_map_GetScaleLevel()); }

// The address-book entry's name and location code in the tip, anchored at its
// point on the map.
void show_point_details(int32_t entryWord) {
  TmqBrowseServices& s = tmq_hmi_BrowseServices();
  if (s.itemCount == nullptr || s.addressEntry == nullptr || s.addressEntryWord == nullptr) return;
  TmqUiHandle tip = tmq_ui_ResolveWidget(0, "vlbTips1");
  if (tip == nullptr) return;
  // The entries of the address book shown on the map; the one whose first word is asked for.
  for (int32_t i = 0;; ++i) {
    const int32_t word = s.addressEntryWord(i);
    if (word == 0) return;
    if (word != entryWord) continue;
    TmqPoiResult point{};
    if (s.addressEntry(i, &point) != 0) return;
    point.name[std::size(point.name) - 1] = 0;
    char code[16] = {};
    tmq_zcode_FromPlace(point.x, point.y, code);
    tmq_ui_FormatZcodeGroups(code, sizeof code);
    char16_t line[48] = {}, text[96] = {};
    tmq_ui_FormatToWide(line, 48, "Z\xC2\xEB:%s", code);  // "Z码:"
    size_t n = 0;
    for (const char16_t* part : {static_cast<const char16_t*>(point.name), u"\r\n", static_cast<const char16_t*>(line)})
      for (size_t k = 0; part[k] != 0 && n + 1 < std::size(text); ++k) text[n++] = part[k];
    shared_ui::SetText(tip, text);
    shared_ui::Show(tip, true);
    if (auto* ops = reinterpret_cast<TmqLabel25Ops*>(tmq_ui_Ops(tip)); ops->SetMapAnchor != nullptr)
      ops->SetMapAnchor(tip, point.x, point.y);
    return;
  }
}

void clear_alert_view_restore() { tmq_hmi_SettingsPagesState().viewSaved = 0; }

// ---- map conversions ----

int32_t ui_map_to_screen(int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
  const int32_t map[2] = {x, y};
  int16_t screen[2] = {};
  if (tmq_hc_map_MapToScreen(nullptr, map, screen) != 0) return -1;
  if (sx != nullptr) *sx = screen[0];
  if (sy != nullptr) *sy = screen[1];
  return 0;
}
int32_t ui_map_centre(int32_t* x, int32_t* y) {
  int32_t p[2] = {};
  if (tmq_hc_map_GetCenter(2, p) != 0) return -1;
  if (x != nullptr) *x = p[0];
  if (y != nullptr) *y = p[1];
  return 0;
}
int32_t ui_reference_point(int16_t* x, int16_t* y) {
  int16_t p[2] = {};
  if (tmq_hc_map_GetCenterScreenPos(p) != 0) return -1;
  if (x != nullptr) *x = p[0];
  if (y != nullptr) *y = p[1];
  return 0;
}

bool result_to_map(int32_t x, int32_t y, TmqMapPoint* out) {
  const int16_t screen[2] = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
  int32_t map[2] = {};
  if (out == nullptr || tmq_hc_map_ScreenToMap(nullptr, screen, map) != 0) return false;
  *out = TmqMapPoint{map[0], map[1]};
  return true;
}

// ---- the map pages ----

void set_map_state_flag(uint32_t bit, int32_t on) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (s == nullptr) return;
  s->flags = on != 0 ? s->flags | bit : s->flags & ~bit;
  tmq_hc_map_SetRedrawStage(s, 1);
}

// ---- tips ----

void show_result_tip(const char16_t* text) {
  tmq_hmi_SetResultTipText(text);
  tmq_hmi_ToggleResultTip(nullptr, 1);
}
void map_tips(uint32_t mask) { tmq_hmi_SelectMapTips(mask); }

// ---- hardware keys ----

constexpr uintptr_t kRepostTimer = 2222;
int start_repost_timer(uint32_t ms) {
  return shared_ui::StartTimer(kRepostTimer, ms, tmq_hmi_RepostArrowKey) != 0 ? 0 : -1;
}
int kill_repost_timer() {
  shared_ui::KillTimer(kRepostTimer);
  return 0;
}
int post_to_main_window(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const TmqWnd window = tmq_sys_GetMainWindow();
  if (window == reinterpret_cast<TmqWnd>(-1) || window == nullptr) return -1;
  return plat::PostMessage(static_cast<plat::HWND>(window), message, wParam, lParam) ? 0 : -1;
}
int post_key_down(int32_t key, intptr_t lParam) {
  return post_to_main_window(plat::WM_KEYDOWN, static_cast<uintptr_t>(key), lParam);
}
int close_main_window() { return post_to_main_window(plat::WM_CLOSE, 0, 0); }
int window_active() { return *tmq_sys_StateByte(TMQ_HS_ACTIVE) != 0 ? 1 : 0; }

// ---- settings and my data ----

int set_mode_words(const TmqHmiMapMode* mode) {
  if (mode == nullptr) return -1;
  TmqHcMapModeWords w{};
  if (tmq_hc_map_GetModeWords(&w) != 0) return -1;
  w.mode1 = mode->word1;
  w.mode2 = mode->word2;
  w.reserved = mode->word3;
  return tmq_hc_map_SetModeWords(&w);
}
int set_scale_level(int level) { return tmq_hc_map_SetScaleLevel(level); }
// The POI classes the settings keep for the map, handed to the map module at
// start; the module sorts the list it gets, so it gets a copy.
int set_map_poi_classes(const uint32_t* ids, int32_t count) {
  if (ids == nullptr || count < 0) return tmq_hc_map_SetShownPoiClasses(nullptr, -1);
  int32_t list[hmi_settings::kPoiClassCapacity];
  const int32_t n = count < hmi_settings::kPoiClassCapacity ? count : hmi_settings::kPoiClassCapacity;
  for (int32_t i = 0; i < n; ++i) list[i] = static_cast<int32_t>(ids[i]);
  return tmq_hc_map_SetShownPoiClasses(list, n);
}
void set_view_mode(int32_t kind) {
  if (uint8_t* s = settings()) s[hmi_settings::kViewKind] = static_cast<uint8_t>(kind);
}

// ---- the service tools ----

int map_dragging() { return tmq_hmi_BrowseHandover().mapDragging != 0 ? 1 : 0; }

// ---- demo ----

int demo_open_page(const char* page) {
  if (page == nullptr) return -1;
  TmqSharedServices* s = tmq_ui_SharedServices();
  if (s->openPage == nullptr) return -1;
  s->openPage(page);
  return 0;
}

// ---- the HMI message handler's touch handling ----

// The type of the top page's focused control (24 a slider), -1 without one.
int current_control_type() {
  TmqUiHandle page = tmq_ui_TopPage();
  TmqUiHandle w = page != nullptr ? tmq_ui_PageOps(page)->GetFocusedWidget(page) : nullptr;
  return w != nullptr ? tmq_ui_Ops(w)->item.GetType(w) : -1;
}

// ---- 3-D labels ----

// 2 when a screen point lies in the 3-D view's near part (where places get
// full-size labels), 1 in its middle part, 0 in the far part or without rows.
int32_t near_window(const int32_t screen[2]) {
  const TmqHcMapState* s = tmq_hc_map_GetState();
  if (s == nullptr || screen == nullptr) return 0;
  const int32_t near = s->symbols.nearRow, far = s->symbols.farRow;
  if (near == 0 && far == 0) return 2;
  if (far != 0 && screen[1] < far) return 0;
  if (near != 0 && screen[1] < near) return 1;
  return 2;
}

void select_resource_set(int32_t set) {
  TmqResourceSetRequest request{set, 1, 0, 0};
  tmq_hmi_SwitchResourceSet(&request);
}

// ---- the settings record's reset and apply ----

// The map module's table word `slot`, or null.
TmqProc map_slot(int slot) {
  auto* t = static_cast<TmqHcMapApi*>(tmq_hc_GetModule(tmq_hc_GetContext(), TMQ_ID_MAP));
  return t != nullptr && slot >= 0 && slot < static_cast<int>(std::size(t->slot)) ? t->slot[slot] : nullptr;
}

// The active map set's default position: the one its package header carries,
// else the centre of its roads (the map's home centre at start).
int data_set_position(int32_t* x, int32_t* y) {
  int32_t px = 0, py = 0;
  tmq_dal_get_header_pair(&px, &py);
  if ((px <= 0 || py <= 0) && tmq_hc_map_DataSetCentre(&px, &py) != 0) return -1;
  if (px <= 0 || py <= 0) return -1;
  if (x != nullptr) *x = px;
  if (y != nullptr) *y = py;
  return 0;
}

// The map set's own position rules over a configured start whenever the set
// tells one: a configured start belongs to the data the unit shipped with,
// and starting there would show a map without data.
int uses_data_set_position() {
  const TmqProc word = map_slot(17);
  if (word != nullptr && reinterpret_cast<int (*)()>(word)() == 1) return 1;
  return data_set_position(nullptr, nullptr) == 0 ? 1 : 0;
}

int set_position(int type, int32_t x, int32_t y) {
  const int32_t p[2] = {x, y};
  return tmq_hc_map_SetCenter(type, p);
}

// The home centre of the map state's head becomes the configured start; the
// map-state record goes back as read. The map state keeps no name of it.
int set_start_name(int32_t x, int32_t y, const char16_t*) {
  const TmqProc get = map_slot(0), put_state = map_slot(1);
  if (get == nullptr || put_state == nullptr) return -1;
  TmqHcMapStateHead head{};
  TmqHcMapViewInfo record{};
  if (reinterpret_cast<int (*)(TmqHcMapStateHead*, TmqHcMapViewInfo*)>(get)(&head, &record) != 0) return -1;
  head.homeX = x;
  head.homeY = y;
  return reinterpret_cast<int (*)(const TmqHcMapStateHead*, const TmqHcMapViewInfo*)>(put_state)(&head, &record);
}

// The route options of an option set, from the configuration's string of
// that set. A configuration that carries no string for the set leaves the
// planner's options as they are: read as all '0', it would switch off every
// option, the guidance prompts among them.
int apply_route_option_set(int set) {
  const uint8_t* c = config();
  const int at = set == 1 ? kOptionStringSet1 : set == 3 ? kOptionStringSet3 : kOptionStringSet2;
  if (c == nullptr || c[at] == 0) return 0;
  return static_cast<int>(tmq_ui_ApplyRouteOptionString(set));
}

// A reset that changed the display style: the resource set, styles and colour
// tables of the new style are loaded once the pages are up (before that the
// start-up switches to the stored style itself).
int raise_resource_reload() {
  const uint8_t* s = settings();
  if (s == nullptr || tmq_ui_GetPageManager() == nullptr) return -1;
  select_resource_set(s[hmi_settings::kUiStyle]);
  return 0;
}

// ---- the service tools' screenshot cases ----

constexpr int kCentreBrowse = 1;
constexpr uint32_t kHeadingShift = 11, kHeadingMask = 0x1FFu << kHeadingShift;
int centre_on_code(const char* code) { return tmq_hc_map_SetCenterByCode(kCentreBrowse, code); }
int set_heading(int degrees) {
  TmqHcMapModeWords w{};
  if (tmq_hc_map_GetModeWords(&w) != 0) return -1;
  const uint32_t d = static_cast<uint32_t>(((degrees % 360) + 360) % 360);
  w.mode2 = (w.mode2 & ~kHeadingMask) | (d << kHeadingShift);
  return tmq_hc_map_SetModeWords(&w);
}
void redraw_page() {
  tmq_hc_map_RequestRedrawAll(1, 0);
  tmq_hmi_RedrawTopPage();
}

// ---- the map page's start-up notices ----

uint8_t* position_hold_byte() { return &tmq_hmi_RoutePagesState().roadQuestionSuppressed; }
// The update record's notice: the data update's message still to be shown.
int32_t update_notice() { return tmq_hmi_MapScreenNotices().messageCode; }

// ---- the resumed route (settings) ----

// The start point chosen from a result, which a resumed route starts from
// when the vehicle is near it: 1 when one is stored.
int32_t stored_start(TmqPlanPoint* out) {
  const uint8_t* st = settings();
  if (st == nullptr || out == nullptr) return 0;
  const ByteSpan s(st, hmi_settings::kSize);
  const int32_t x = s.i32(hmi_settings::kStoredStart), y = s.i32(hmi_settings::kStoredStart + 4);
  if (x == 0 || y == 0) return 0;
  *out = TmqPlanPoint{};
  out->x = x;
  out->y = y;
  return 1;
}
void drop_stored_start() {
  uint8_t* st = settings();
  if (st == nullptr) return;
  wr_i32(st + hmi_settings::kStoredStart, 0);
  wr_i32(st + hmi_settings::kStoredStart + 4, 0);
  tmq_hmi_AddPendingFlags(kHmiSaveSettings);
}
void mark_resumed() {
  uint8_t* st = settings();
  if (st == nullptr) return;
  st[hmi_settings::kResumedGuidance] = 1;
  tmq_hmi_AddPendingFlags(kHmiSaveSettings);
}

// ---- Back on the map page asks to quit (the schemes without the UDP notice) ----

constexpr int32_t kQuitIcon = 32, kQuitTwoButtons = 1, kQuitText = 29;
int32_t quit_now(TmqUiHandle) {
  close_main_window();
  return 0;
}
int ask_quit() {
  const char16_t* text = tmq_hmi_LoadString(kQuitText);
  if (text == nullptr || text[0] == 0) return 0;
  tmq_ui_ShowMessageBox(kQuitIcon, 0, kQuitTwoButtons, nullptr, text, 0, quit_now, tmq_ui_GoBack, nullptr, nullptr);
  return 1;
}

// ---- the service tools ----

// The debug menu's record, which the hidden settings page edits (null before
// the pages are joined).
TmqDebugOptions* debug_options() {
  const TmqMyDataServices& m = tmq_hmi_MyDataServices();
  return m.debugOptions != nullptr ? m.debugOptions() : nullptr;
}
// A touch-down inside the screenshot hot spot writes the next screenshot and
// goes no further.
int debug_hotspot_tap(int x, int y) { return tmq_hmi_DebugHotspotTap(debug_options(), config(), x, y); }
// The test-start reset of the screenshot runs: the map page alone, no plan,
// route, avoided roads or history points, day and night looked at again,
// the settings at their defaults and saved, no tips.
constexpr int kHisPosSlotDelete = 2, kHisPosSlotSave = 3, kHookMapEvent = 42;
constexpr int kSaveAll =
    kHmiSaveSettings | kHmiSavePoiOrder | kHmiSaveQueryHistory | kHmiSaveMapMode | kHmiSaveCustom;  // 31
constexpr uint32_t kNavigationImage = 2012140;
void reset_for_test() {
  if (TmqPageManager* m = tmq_ui_GetPageManager()) tmq_ui_BackToPage(m, "A1");
  const int16_t planPoints = tmq_hc_rp_GetPointCount();
  if (auto* his = tmq_hc_Module<TmqHisPosApi>(TMQ_ID_HIS_POS)) {
    if (his->slot[kHisPosSlotDelete] != nullptr) reinterpret_cast<int (*)(int16_t)>(his->slot[kHisPosSlotDelete])(-1);
    if (his->slot[kHisPosSlotSave] != nullptr) reinterpret_cast<int (*)()>(his->slot[kHisPosSlotSave])();
  }
  TmqHmiParams& p = tmq_hmi_Params();
  if (p.services.resetPlan != nullptr) p.services.resetPlan();
  if (tmq_hc_map_RefreshDayNight() == 0)
    if (TmqFn hook = tmq_sys_PluginHook(kHookMapEvent)) reinterpret_cast<intptr_t (*)(int32_t, int32_t)>(hook)(0, 1);
  tmq_hmi_ResetSettings(config() != nullptr ? config()[hmi_conf::kResetSelector] : 0);
  tmq_hmi_SaveNaviParams(kSaveAll);
  if (planPoints > 1)
    if (const uint8_t* st = settings()) select_resource_set(st[hmi_settings::kUiStyle]);
  tmq_hmi_HideMapTips();
  tmq_ui_SetWidgetVisible(kNavigationImage, "imgNavigation", 0);
  if (uint8_t* st = settings()) st[hmi_settings::kBackupCounter] = 0;
  redraw_page();
}

int32_t map_heap_bytes() {
  const TmqHcBaseApi* base = tmq_hc_Module<TmqHcBaseApi>(TMQ_ID_BASE);
  if (base == nullptr || base->dataHeapInUse == nullptr) return 0;
  return reinterpret_cast<int (*)()>(base->dataHeapInUse)();
}

}  // namespace

bool tmq_hmi_GetPagePoint(const char* page, TmqPoiResult* out) {
  if (page == nullptr || out == nullptr) return false;
  TmqPoiResult r{};
  if (same_page(page, "B3") || same_page(page, "B7")) {
    r = tmq_hmi_B3_GetPoint();
  } else if (same_page(page, "B4")) {
    r = tmq_hmi_B4_GetPoint();
  } else if (same_page(page, "B5")) {
    r = tmq_hmi_B5_GetPoint();
  } else if (same_page(page, "B6")) {
    r = tmq_hmi_B6_GetPoint();
  } else if (same_page(page, "B71")) {
    r = tmq_hmi_B71_GetPoint();
  } else if (page[0] == 'A') {
    int32_t at[2] = {};
    if (tmq_hc_map_GetCenter(0, at) != 0) return false;
    r.x = at[0];
    r.y = at[1];
    const TmqMapPoint p{at[0], at[1]};
    tmq_poi_DescribePosition(&p, kDescribeRadii, r.name, kDescribeUnits, 0);
    r.name[kDescribeUnits - 1] = 0;
  } else {
    return false;
  }
  if (r.x == 0 && r.y == 0) return false;
  *out = r;
  return true;
}

int32_t tmq_ui_ApplyRouteOptionString(int32_t set) {
  const uint8_t* cfg = config();
  uint8_t* st = settings();
  if (cfg == nullptr || st == nullptr) return -1;
  TmqRouteOptions o{};
  if (tmq_hc_rp_GetOptions(&o) != 0) return -1;
  constexpr uint32_t kBit5 = 1u << 5;
  int at = kOptionStringSet2;
  if (set == 1) {
    at = kOptionStringSet1;
    o.optFlags |= kBit5;
  } else if (set == 2) {
    o.optFlags |= kBit5;
  } else if (set == 3) {
    at = kOptionStringSet3;
    o.optFlags &= ~kBit5;
  }
  const ByteSpan text(cfg + at, kOptionStringLength);
  auto on = [&](int position) { return text.u8(position) == '1'; };
  auto assign = [&](uint32_t bits, bool value) { o.optFlags = value ? o.optFlags | bits : o.optFlags & ~bits; };
  assign(3u << 0, on(0));
  assign(1u << 2, on(1));
  assign(1u << 3, on(2));
  assign(1u << 4, on(3));
  assign(1u << 6, on(4));
  assign(1u << 7, on(5));
  assign(1u << 8, on(6));
  assign(1u << 9, on(7));
  if (on(8)) {
    st[kOverspeedSwitch] = 1;
    for (int k = 0; k < 3; ++k) assign(1u << (10 + k), st[hmi_settings::kOverspeedWarnings + k] != 0);
    const ByteSpan s(st, hmi_settings::kSize);
    o.optValue1 = s.i16(hmi_settings::kHighwayLimit);
    o.optValue2 = s.i16(hmi_settings::kExpresswayLimit);
    o.optValue3 = s.i16(hmi_settings::kOrdinaryLimit);
  } else {
    st[kOverspeedSwitch] = 0;
    assign(7u << 10, false);
  }
  assign(1u << 13, on(9));
  o.optFlags = (o.optFlags & ~(0xFu << 23)) | ((on(10) ? 2u : 0u) << 23);
  for (int k = 0; k < 7; ++k) assign(1u << (14 + k), on(11 + k));
  assign(1u << 27, set != 3);
  o.reminderRadius = ByteSpan(st, hmi_settings::kSize).i16(hmi_settings::kBookReminderDistance);
  assign(1u << 22, st[hmi_settings::kBookReminder] != 0);
  using Hook = int32_t (*)(TmqRouteOptions*);
  if (auto hook = reinterpret_cast<Hook>(tmq_sys_PluginHook(kPluginHookRouteOptions)); hook != nullptr && hook(&o) == 0)
    return 0;
  o.optPrompt = (o.optPrompt & ~kModeWordLowBits) | kModeWordFromStrings;
  return tmq_hc_rp_SetOptions(&o);
}

void tmq_hmi_FinishTrackAndShowMap() {
  TmqMyDataState& my = tmq_hmi_MyDataState();
  if (my.trackDisplay == 0) return;
  my.trackDisplay = 0;
  const auto* tracks = tmq_hc_Module<TmqHisTrackApi>(TMQ_ID_HIS_TRACK);
  if (auto clear = tracks != nullptr ? reinterpret_cast<int (*)()>(tracks->slot[kTrackSlotClearSelection]) : nullptr)
    clear();
  tmq_hmi_SetHomePage("A1");
}

void tmq_hmi_UpdateReturnPoiButton() {
  constexpr int32_t kPointFromMap = 17;
  bool shown = false;
  if (tmq_hc_map_GetBrowseMode() == 1 && tmq_hmi_BrowseHandover().pointSource != kPointFromMap) {
    int32_t centre[2] = {};
    TmqPoiResult point{};
    if (tmq_hc_map_GetCenter(1, centre) == 0 && tmq_hmi_GetPagePoint(shared_ui::TopName(), &point)) {
      char a[16] = {}, b[16] = {};
      tmq_zcode_FromPlace(centre[0], centre[1], a);
      tmq_zcode_FromPlace(point.x, point.y, b);
      shown = std::strcmp(a, b) != 0;
    }
  }
  shared_ui::ShowNamed("btnReturnPOI", shown);
}

void tmq_hmi_JoinMapPageSlots() {
  TmqSharedServices& shared = *tmq_ui_SharedServices();
  put(shared.finishTrackAndShowMap, &tmq_hmi_FinishTrackAndShowMap);
  put(shared.mapSetFollow, +[](int32_t on) { tmq_hc_map_SetRouteViewFlag(on); });
  put(shared.mapFollow, +[]() -> int32_t { return tmq_hc_map_GetRouteViewFlag(); });
  put(shared.applyRouteOptionString, +[](int32_t set) { tmq_ui_ApplyRouteOptionString(set); });
  put(shared.pagePoint, &shared_page_point);
  put(shared.clearTipWord, &clear_tip_word);
  if (shared.systemTimeHidden == nullptr) shared.systemTimeHidden = &g_systemTimeHidden;
  if (shared.rotationStep == nullptr) shared.rotationStep = &tmq_hmi_MapViewState().rotationStep;
  put(shared.pictureWidth, &picture_width);
  put(shared.markChangedGuidanceWidgets, &mark_changed_guidance_widgets);
  put(shared.updateReturnPoiButton, &tmq_hmi_UpdateReturnPoiButton);

  TmqBrowseServices& browse = tmq_hmi_BrowseServices();
  put(browse.topMargin3d, &top_margin_3d);
  put(browse.finishTrackAndShowMap, &tmq_hmi_FinishTrackAndShowMap);
  put(browse.showPointDetails, &show_point_details);
  put(browse.clearAlertViewRestore, &clear_alert_view_restore);

  TmqHmiEventServices& events = tmq_hmi_EventServices();
  put(events.askQuestion, &ask_question);
  put(events.goBack, +[] { tmq_hmi_GoBack(); });
  put(tmq_hmi_ClosureServices().question, &closure_question);
  put(tmq_hmi_CommandServices().leaveTrackView, +[] {
    tmq_hmi_FinishTrackAndShowMap();
    return 0;
  });

  TmqRoutePageServices& route = tmq_hmi_RoutePageServices();
  put(route.finishTrackAndShowMap, &tmq_hmi_FinishTrackAndShowMap);
  put(route.redrawMap, +[](int32_t force, int32_t release) { tmq_hc_map_RequestRedrawAll(force, release); });
  put(route.showTip, &show_result_tip);
  put(tmq_hmi_ResultBrowseServices().toMap, &result_to_map);
  put(tmq_hmi_RoutePlanPageServices().showTip, &show_result_tip);
  put(tmq_hmi_RoutePlanPageServices().mapTips, &map_tips);
  put(tmq_hmi_SearchServices().showTip, &show_result_tip);
  put(tmq_hmi_SysPagesServices().pagePoint, &sys_page_point);

  TmqMapPagesServices& map = tmq_hmi_MapPagesServices();
  put(map.setMapStateFlag, &set_map_state_flag);

  // The road-avoid confirmation leaves the road-name hint due and holds the
  // road-position questions; the map screen shows the hint and lifts the hold.
  put(tmq_hmi_MapScreenServices().roadNameHintByte, +[] { return &tmq_hmi_RoutePagesState().roadNameHint; });
  TmqMapScreenNoticeServices& notices = tmq_hmi_MapScreenNoticeServices();
  put(notices.positionHoldByte, &position_hold_byte);
  put(notices.storedStart, &stored_start);
  put(notices.dropStoredStart, &drop_stored_start);
  put(notices.markResumed, &mark_resumed);
  put(notices.updateNotice, &update_notice);

  put(map.nearWindow, &near_window);
  put(map.selectResourceSet, &select_resource_set);

  TmqScreenshotCaseServices& shots = tmq_hmi_ScreenshotCaseServices();
  put(shots.centreOn, &centre_on_code);
  put(shots.setViewKind, +[](int kind) { return tmq_hc_map_SetViewKind(kind); });
  put(shots.setScaleLevel, +[](int level) { return tmq_hc_map_SetScaleLevel(level); });
  put(shots.setDayNight, +[](int mode) { return tmq_hc_map_SetDayNightMode(mode); });
  put(shots.setHeading, &set_heading);
  put(shots.redraw, &redraw_page);
  put(shots.resetForTest, &reset_for_test);

  TmqHmiKeyServices& keys = tmq_hmi_KeyServices();
  put(keys.restartUiTimer, &tmq_ui_RestartUiTimer);
  put(keys.startRepostTimer, &start_repost_timer);
  put(keys.killRepostTimer, &kill_repost_timer);
  put(keys.postKeyDown, &post_key_down);
  put(keys.closeMainWindow, &close_main_window);
  put(keys.windowActive, &window_active);
  put(keys.askQuit, &ask_quit);

  TmqHmiSettingsServices& set = tmq_hmi_SettingsServices();
  put(set.setModeWords, &set_mode_words);
  put(set.setScaleLevel, &set_scale_level);
  put(set.usesDataSetPosition, &uses_data_set_position);
  put(set.dataSetPosition, &data_set_position);
  put(set.setPosition, &set_position);
  put(set.setStartName, &set_start_name);
  put(set.applyRouteOptionSet, &apply_route_option_set);
  put(set.raiseResourceReload, &raise_resource_reload);
  put(tmq_hmi_CommandServices().applyRouteOptionSet, &apply_route_option_set);
  put(set.setMapPoiClasses, &set_map_poi_classes);
  put(tmq_hmi_MyDataServices().setViewMode, &set_view_mode);

  put(tmq_hmi_DebugToolServices().mapDragging, &map_dragging);
  put(tmq_hmi_DebugToolServices().mapHeapBytes, &map_heap_bytes);
  put(tmq_hmi_DemoServices().openPage, &demo_open_page);

  TmqStartupLinks& links = *tmq_sys_StartupLinks();
  put(links.selectMapTips, +[](int show) { tmq_hmi_SelectMapTips(static_cast<uint32_t>(show)); });
  // A press reaches the map screen's overlays before the page: a touch on
  // the disabled volume slider switches the sound back on.
  put(links.pageTapHandler, +[](const TmqUiEvent* event) { return static_cast<int>(tmq_ui_OnDisabledVolumeTouch(event)); });
  put(links.filterPopupInput, +[](const TmqUiEvent* event) { return static_cast<int>(tmq_hmi_FilterPopupInput(event)); });
  put(links.currentControlType, &current_control_type);
  put(links.debugHotspotTap, &debug_hotspot_tap);

  TmqUiServices ui = *tmq_ui_Services();
  put(ui.mapToScreen, &ui_map_to_screen);
  put(ui.mapCentre, &ui_map_centre);
  put(ui.mapReferencePoint, &ui_reference_point);
  tmq_ui_SetServices(&ui);
}

void tmq_hmi_JoinMapPageManager() {
  // Press tracking, held sliders and list scrolls read input directly.
  TmqPageManager* m = tmq_ui_GetPageManager();
  if (m != nullptr && tmq_ui_GetInputReader(m) == nullptr) tmq_ui_SetInputReader(m, tmq_sys_PollInput);
}
