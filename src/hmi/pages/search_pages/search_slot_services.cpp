// The keyboard, input-selector and keyword-page services the shared key
// dispatcher, the input core and the handwriting pad ask of the search pages:
// the keyword history, the search state after a change of input method, the
// POI module's ordering, the pad's timer and scaling, the busy picture and
// the thematic district search of the district picker.
#include <cstdio>
#include <cstring>

#include "core/base_api.h"
#include "core/context.h"
#include "core/core_block.h"
#include "hmi/commands/page_access.h"
#include "hmi/events/page_refresh.h"
#include "hmi/input/handwriting_pad.h"
#include "hmi/input/history_dropdown.h"
#include "hmi/input/input_page.h"
#include "hmi/input/input_services.h"
#include "hmi/input/input_state.h"
#include "hmi/input/keyboards.h"
#include "hmi/input/keyword_history.h"
#include "hmi/input/search_run.h"
#include "hmi/map_panels/map_panels.h"
#include "hmi/map_view/map_view_services.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/route_pages/result_browse.h"
#include "hmi/pages/search_pages/search_kit.h"
#include "hmi/pages/thematic_pages/thematic_pages.h"
#include "hmi/poi_addon/addon_name_file.h"
#include "hmi/poi_addon/poi_categories.h"
#include "hmi/poi_addon/poi_search_hooks.h"
#include "hmi/routes/replan.h"
#include "hmi/routes/route_services.h"
#include "hmi/settings/settings_record.h"
#include "hmi/texts/regional_texts.h"
#include "hmi/thematic/thematic_data.h"
#include "hmi/thematic/thematic_districts.h"
#include "poi/area_search.h"
#include "poi/detail_access.h"
#include "poi/module.h"
#include "ui/controls.h"
#include "ui/shared.h"
#include "util/zcode.h"

using namespace search_kit;

namespace {

constexpr int32_t kPoiGetClassOrder = 2, kPoiSetClassOrder = 3, kPoiPlaceName = 4, kPoiSetOrdering = 7;
constexpr int32_t kPoiSetSearchDistrict = 9, kPoiListDetail = 43;
// The radius word the POI module's place naming takes for a point's name.
constexpr int32_t kPlaceNameRadius = 1311220;
constexpr int32_t kPlaceNameUnits = 31;

template <typename F>
F poi_slot(int slot) {
  TmqContext* c = tmq_hc_GetContext();
  if (c == nullptr || c->core == nullptr) return nullptr;
  return reinterpret_cast<F>(c->core->poiApi.slot[slot]);
}

hmi_input::TmqInputState& input() { return tmq_hmi_Input(); }

// The handwriting OK key and the keyword boxes record the keyword they
// searched: it becomes the history keyword and goes to the front of the
// page's list; the drop-downs close.
void add_keyword_history(const char16_t* keyword) {
  hmi_input::TmqInputState& s = input();
  if (keyword != nullptr && keyword != s.historyKeyword) {
    int32_t n = 0;
    for (; n + 1 < hmi_input::kTextUnits && keyword[n] != 0; ++n) s.historyKeyword[n] = keyword[n];
    s.historyKeyword[n] = 0;
  }
  tmq_hmi_AddKeywordToHistory();
  tmq_hmi_CloseHistoryPopups();
}

void poi_resort(int32_t order) {
  if (auto fn = poi_slot<int (*)(int32_t)>(kPoiSetOrdering)) fn(order);
}

// The keyword box's own change hook runs the search of its page; a keyword
// box without one searches as the keyword page does. The typing is over.
int32_t edit_search(TmqUiHandle box, int32_t kind) {
  if (box == nullptr || tmq_ui_TypeOf(box) != TMQ_CTL_EDIT_BOX) return 0;
  if (uint8_t* typing = tmq_hmi_InputServices().typingFlag) *typing = 0;
  TmqEditChangeFn fn = reinterpret_cast<TmqEditBoxOps*>(box)->GetChangeHandler(box);
  if (fn != nullptr) return fn(box);
  return kind == 1 ? tmq_hmi_KeywordBoxChanged(box) : 0;
}

// The handwriting keyboard over the result list: its layer, the compact rows.
void show_handwriting_keyboard() { tmq_hmi_ShowKeyboardForMode(hmi_input::kHandwriting); }

// The POI module's name of a point; a name the module marks with a leading
// "." is none.
void poi_name_at(const TmqSharedPoint* point, char16_t* name, int32_t capacity) {
  if (name == nullptr || capacity < 1) return;
  name[0] = 0;
  auto fn = poi_slot<int32_t (*)(const TmqMapPoint*, int32_t, char16_t*, int32_t)>(kPoiPlaceName);
  if (fn == nullptr || point == nullptr) return;
  const TmqMapPoint at{point->x, point->y};
  const int32_t units = capacity < kPlaceNameUnits ? capacity : kPlaceNameUnits;
  fn(&at, kPlaceNameRadius, name, units);
  name[capacity - 1] = 0;
  if (name[0] == u'.') name[0] = 0;
}

// The layout of the page below the one on top ("P.lay"), null without one.
const char* page_below_layout() {
  static char layout[40];
  const char* name = NameBelowTop();
  if (name == nullptr || name[0] == 0) return nullptr;
  std::snprintf(layout, sizeof layout, "%.*s.lay", static_cast<int>(sizeof(TmqUiItem::name)), name);
  return layout;
}

// The keyboard of the input method is not shown.
int keyboard_hidden() {
  const uint32_t layer = tmq_hmi_KeyboardLayerOf(shared_ui::Setting(shared_set::kInputMethod));
  return layer == 0 || !shared_ui::LayerIdVisible(layer) ? 1 : 0;
}

void show_busy(int shown) {
  if (shown != 0)
    tmq_ui_ShowCentredPicture();
  else
    tmq_ui_HideCentredPicture();
}

// The thematic districts matching the text under a district (-1 all
// provinces, -2 matching any); the picker lists them from the hand-over.
int32_t thematic_district_search(const char16_t* text, int32_t district) {
  TmqSearchHandover& h = tmq_hmi_SearchHandover();
  int32_t count = kSearchThematicDistricts;
  tmq_hmi_SearchThematicDistricts(district, text, &count, h.thematic);
  h.thematicCount = count;
  return count;
}

// The address of keyword result i from its detail record: its UTF-16 text
// (text C of a detail-file record). -1 when the record cannot be read, 0 when
// it carries no address, 1 with the address in out.
int32_t result_address(int32_t index, char16_t* out, int32_t units) {
  if (out == nullptr || units < 1) return -1;
  out[0] = 0;
  auto fn = poi_slot<int (*)(const TmqPoiResult*, int32_t, TmqPoiDetailEntry*, void*)>(kPoiListDetail);
  TmqPoiDetailEntry e{};
  if (fn == nullptr || fn(nullptr, index, &e, nullptr) != 0) return -1;
  if (e.wide == nullptr || e.wide_length < 2) return 0;
  int32_t n = 0;
  for (; n + 1 < units && 2 * n + 1 < e.wide_length; ++n) {
    const char16_t c = static_cast<char16_t>(e.wide[2 * n] | e.wide[2 * n + 1] << 8);
    if (c == 0) break;
    out[n] = c;
  }
  out[n] = 0;
  return n > 0 ? 1 : 0;
}

// The thematic point of keyword result i: the point of the thematic data
// whose id the result's detail record carries (its value word), searched in
// the province of the search district; 1 with the point record's file offset
// as its id and its address (the first detail text) in out. A record without
// an id (0) has no thematic point.
int32_t thematic_point(int32_t index, int32_t* id, char16_t* out, int32_t units) {
  if (id == nullptr || out == nullptr || units < 1) return 0;
  *id = 0;
  out[0] = 0;
  auto fn = poi_slot<int (*)(const TmqPoiResult*, int32_t, TmqPoiDetailEntry*, void*)>(kPoiListDetail);
  TmqPoiDetailEntry e{};
  if (fn == nullptr || fn(nullptr, index, &e, nullptr) != 0 || e.value == 0) return 0;
  constexpr int kPointIdWord = 8;
  int32_t words[kPointIdWord + 1] = {};
  words[kPointIdWord] = e.value;
  int32_t found = 0;
  TmqPoiResult point{};
  if (tmq_hmi_FindThematicPoint(words, tmq_poi_GetSearchDistrict(), &found, &point, 1) != 1 || found != 1) return 0;
  *id = point.handle;
  TmqThematicPoint record{};
  int32_t read = 0;
  if (tmq_hmi_ReadThematicRecords(point.handle, 1, &record, 1, &read) == 0 && read == 1) {
    int32_t n = 0;
    for (; n + 1 < units && n < static_cast<int32_t>(sizeof record.address / 2) && record.address[n] != 0; ++n)
      out[n] = record.address[n];
    out[n] = 0;
  }
  return 1;
}

// The add-on detail text at a result's point (the add-on POI file's record
// there): 1 found.
int32_t detail_at(const int32_t* point, char16_t* out, int32_t units) {
  if (point == nullptr) return 0;
  const TmqMapPoint at{point[0], point[1]};
  return tmq_hmi_ExtFindDetailByPoint(&at, out, units);
}

// The thematic districts under a parent (-1: the provinces), without a text.
int32_t thematic_districts(int32_t parent, TmqDistrictInfo* out, int32_t capacity) {
  if (out == nullptr || capacity < 1) return 0;
  int32_t count = capacity;
  tmq_hmi_SearchThematicDistricts(parent, nullptr, &count, out);
  return count < 0 ? 0 : count;
}

// ---- the result browse page ----

// The sub-points of a result come with a keyword search of its name around
// the point; it runs at once, so that the page reads them right after.
void search_again(const char16_t* text, const TmqMapPoint* centre) {
  if (text == nullptr || text[0] == 0 || centre == nullptr) return;
  tmq_poi_RunKeywordSearch(text, 0, centre, tmq_poi_GetSearchDistrict(), nullptr, 0);
}

// The place at the map's browse centre with its district, "place(district)".
bool place_text(char16_t* out, int32_t units) {
  if (out == nullptr || units < 4) return false;
  out[0] = 0;
  const TmqSearchServices& s = tmq_hmi_SearchServices();
  int32_t at[2] = {};
  if (s.centre == nullptr || s.centre(kSearchCentreBrowse, at) != 0) return false;
  char16_t place[kSearchNameUnits] = {}, district[kSearchNameUnits] = {};
  Call(s.describe, static_cast<const int32_t*>(at), static_cast<char16_t*>(place), kSearchNameUnits);
  const int32_t code = Ask(s.districtAt, 0, static_cast<const int32_t*>(at));
  if (code > 0) Call(s.districtText, 0, code, static_cast<char16_t*>(district), kSearchNameUnits);
  Copy(out, units, place);
  Append(out, units, u"(");
  Append(out, units, district);
  Append(out, units, u")");
  return true;
}

// The point's location code, nine characters and a terminator.
int32_t location_code(const TmqMapPoint& point, char* out, int32_t size) {
  constexpr int32_t kCodeBytes = 10;
  if (out == nullptr || size < kCodeBytes) return -1;
  tmq_zcode_FromPlace(point.x, point.y, out);
  out[kCodeBytes - 1] = 0;
  return 0;
}

// ---- the POI module's result hooks ----

// A text of a result's detail record (`text`, `length` bytes of UTF-16
// little-endian) into out; its length, 0 without one.
int32_t detail_text(const TmqPoiResult* result, const uint8_t* TmqPoiDetailEntry::*text,
                    uint8_t TmqPoiDetailEntry::*length, char16_t* out, int32_t units) {
  if (result == nullptr || out == nullptr || units < 1) return 0;
  out[0] = 0;
  TmqPoiDetailEntry e{};
  if (tmq_poi_GetListDetail(result, -1, &e, nullptr) != 0 || e.*text == nullptr) return 0;
  const uint8_t* t = e.*text;
  int32_t n = 0;
  for (; n + 1 < units && 2 * n + 1 < e.*length; ++n) {
    const char16_t c = static_cast<char16_t>(t[2 * n] | t[2 * n + 1] << 8);
    if (c == 0) break;
    out[n] = c;
  }
  out[n] = 0;
  return n;
}

// The whole name of a keyword result from its detail record (the stored name
// is cut at 31 units).
int32_t full_name(const TmqPoiResult* result, char16_t* out, int32_t units) {
  return detail_text(result, &TmqPoiDetailEntry::name, &TmqPoiDetailEntry::name_length, out, units);
}

// A result the search marks (its flag word's low byte 1) is browsed on B01 and
// gets its supplement text, the trailing text of its details, after its name.
constexpr uint32_t kMarkerMask = 0xFF, kMarked = 1;
bool marked(const TmqPoiResult* result) { return result != nullptr && (result->flag & kMarkerMask) == kMarked; }
int32_t supplement(const TmqPoiResult* result, char16_t* out, int32_t units) {
  return detail_text(result, &TmqPoiDetailEntry::text_b, &TmqPoiDetailEntry::text_b_length, out, units);
}

// The classes from..to-1 among the classes the map holds around a point or
// in an area: their number.
constexpr int32_t kClassRoom = 256;
int32_t count_codes(const int32_t* codes, int32_t n, int32_t from, int32_t to) {
  int32_t c = 0;
  for (int32_t i = 0; i < n; ++i)
    if (codes[i] >= from && codes[i] < to) ++c;
  return c;
}
int32_t count_near(int32_t from, int32_t to, const TmqMapPoint* point, int32_t radius) {
  if (point == nullptr) return 0;
  int32_t codes[kClassRoom];
  int32_t n = kClassRoom;
  if (tmq_poi_ListClassesNearPoint(point->x, point->y, radius, &n, codes) != 0) return 0;
  return count_codes(codes, n, from, to);
}
int32_t count_in_area(int32_t from, int32_t to, const TmqMapPoint* area, int32_t points) {
  if (area == nullptr || points < 3) return 0;
  int32_t codes[kClassRoom];
  int32_t n = kClassRoom;
  if (tmq_poi_ListClassesInPolygon(points, area, &n, codes) != 0) return 0;
  return count_codes(codes, n, from, to);
}

// ---- the route commands' page services ----

// The point the page on top shows: 1 with it.
int route_page_point(int32_t* x, int32_t* y) {
  TmqSharedPoint p{};
  char16_t name[kSearchNameUnits] = {};
  auto fn = tmq_ui_SharedServices()->pagePoint;
  if (fn == nullptr || x == nullptr || y == nullptr || fn(shared_ui::TopName(), &p, name) != 1) return 0;
  *x = p.x;
  *y = p.y;
  return 1;
}
TmqUiHandle route_widget(int id, const char* name) {
  TmqUiHandle w = id != 0 ? shared_ui::WidgetById(static_cast<uint32_t>(id)) : nullptr;
  return w != nullptr || name == nullptr ? w : shared_ui::WidgetByName(name);
}
// The timers the route commands start: the "set on road" label's.
void route_start_timer(int id, int ms) {
  if (id == kHmiSetOnRoadTimer && ms > 0)
    shared_ui::StartTimer(static_cast<uintptr_t>(id), static_cast<uint32_t>(ms), tmq_hmi_OnSetOnRoadTimer);
}

// ---- the settings the POI module takes ----

// The stored search district, as the settings are applied (a former run's
// choice is searched in again); codes of 0 or less leave the module's own.
int set_poi_district(int32_t code) {
  if (code <= 0) return -1;
  auto fn = poi_slot<int (*)(int32_t)>(kPoiSetSearchDistrict);
  return fn != nullptr ? fn(code) : -1;
}
int set_poi_display_mode(int mode) {
  auto fn = poi_slot<int (*)(int32_t)>(kPoiSetOrdering);
  return fn != nullptr ? fn(mode & 0xF) : -1;
}
// The POI module's default class order: its list is read and a null list
// handed back.
int reset_poi_class_order() {
  auto get = poi_slot<int (*)(TmqPoiDistrictOrder*)>(kPoiGetClassOrder);
  auto set = poi_slot<int (*)(const TmqPoiDistrictOrder*)>(kPoiSetClassOrder);
  if (get == nullptr || set == nullptr) return -1;
  // The nearby table's order (the POI module's access mode 2).
  constexpr int32_t kPoiAccessNearby = 2;
  const int32_t kept = tmq_hmi_BeginPoiAccess(kPoiAccessNearby);
  TmqPoiDistrictOrder order{};
  int r = -1;
  if (get(&order) == 0) {
    order.pointer = nullptr;
    r = set(&order);
  }
  tmq_hmi_EndPoiAccess(kept);
  return r;
}

// The point of the location code last typed on the code keyboard K2: K2 was
// the last input page when it left its tag as the opener tag, and the code it
// showed is the history keyword. 1 with the point when the code decodes.
int typed_code_point(int32_t* x, int32_t* y) {
  if (x == nullptr || y == nullptr) return 0;
  char tag[4] = {};
  tmq_hmi_PageTag(tmq_hmi_K2_GetPageName(), tag);
  if (std::memcmp(tag, tmq_hmi_SearchHandover().openerTag, sizeof tag) != 0) return 0;
  constexpr int kCodeChars = 9;
  char code[kCodeChars + 1] = {};
  const char16_t* typed = tmq_hmi_Input().historyKeyword;
  for (int i = 0; i < kCodeChars; ++i) {
    if (typed[i] == 0 || typed[i] > 0x7F) return 0;
    code[i] = static_cast<char>(typed[i]);
  }
  return tmq_zcode_ToPlace(code, x, y) == 0 ? 1 : 0;
}

}  // namespace

void tmq_hmi_JoinSearchSlots() {
  TmqSharedServices* s = tmq_ui_SharedServices();
  s->addKeywordHistory = add_keyword_history;
  s->switchInputMethod = [](int32_t kind) { tmq_hmi_UpdateSearchState(kind); };
  s->poiResort = poi_resort;
  s->closePadPopups = tmq_hmi_CloseHistoryPopups;
  s->showKeywordHistory = tmq_hmi_ToggleHistoryPopup;
  s->showHandwritingKeyboard = show_handwriting_keyboard;
  s->editSearchHandler = edit_search;
  s->poiNameAt = poi_name_at;

  TmqInputServices& i = tmq_hmi_InputServices();
  i.pageBelowLayout = page_below_layout;
  i.keyboardHidden = keyboard_hidden;
  i.openPage = [](const char* name) { Call(tmq_ui_SharedServices()->openPage, name); };
  i.showBusy = show_busy;
  i.thematicDistrictSearch = thematic_district_search;
  i.hasWholeEntry = [] { return static_cast<int>(tmq_hmi_S0_HasWholeEntry(input().districtCode)); };

  TmqSearchServices& search = tmq_hmi_SearchServices();
  search.showBusy = [](int32_t shown) { show_busy(shown); };
  search.resultAddress = result_address;
  search.thematicDistricts = thematic_districts;
  search.thematicPoint = thematic_point;
  search.detailAt = detail_at;

  TmqResultBrowseServices& browse = tmq_hmi_ResultBrowseServices();
  browse.searchAgain = search_again;
  browse.placeText = place_text;
  browse.locationCode = location_code;

  // The map page reads the search state's split-suppress byte and selected
  // address-book entry; the entry's details go to the address-book tip.
  TmqMapViewServices& view = tmq_hmi_MapViewServices();
  view.splitSuppressed = [] { return static_cast<int>(input().splitSuppress); };
  view.selectedEntry = [] { return static_cast<int>(input().selectedEntry); };
  view.showPointDetails = [](int32_t index) {
    TmqBrowseServices& b = tmq_hmi_BrowseServices();
    if (b.addressEntryWord == nullptr || b.showPointDetails == nullptr) return;
    if (const int32_t word = b.addressEntryWord(index); word != 0) b.showPointDetails(word);
  };

  TmqPoiHookServices& hooks = tmq_hmi_PoiHookServices();
  hooks.fullName = full_name;
  hooks.marked = marked;
  hooks.supplement = supplement;
  hooks.countNear = count_near;
  hooks.countInArea = count_in_area;

  TmqHmiRouteServices& route = tmq_hmi_RouteServices();
  route.pagePoint = route_page_point;
  route.hasPageBelow = [] { return PageBelowTop() != nullptr ? 1 : 0; };
  route.setLabelText = [](int id, const char* name, const char16_t* text) {
    shared_ui::SetText(route_widget(id, name), text);
  };
  route.setWidgetVisible = [](int id, const char* name, int visible) {
    shared_ui::Show(route_widget(id, name), visible != 0);
  };
  route.startTimer = route_start_timer;
  route.killTimer = [](int id) { shared_ui::KillTimer(static_cast<uintptr_t>(id)); };
  route.playPrompt = tmq_ui_PlayPromptById;
  // A plan over a data set with a region table tells the planner so; without
  // one the table lookup answers -1 for every region.
  route.typedCodePoint = typed_code_point;
  route.hasRegionTable = [] {
    int32_t capacity = 0;
    return tmq_hc_LookupIdTable(1, nullptr, &capacity) != -1 ? 1 : 0;
  };

  // The search state's kind, the page on top's id and the switch-city label's
  // images for the map panels, the hint texts and the thematic pages.
  tmq_hmi_PanelServices().searchKind = [] { return static_cast<int32_t>(tmq_hmi_Input().searchKind); };
  tmq_hmi_RegionalTextServices().topPageId = [] { return tmq_hmi_PageIdOfName(shared_ui::TopName()); };
  tmq_hmi_ThematicPagesServices().mirrorButtonImages = tmq_hmi_MirrorWidgetImages;

  TmqHmiSettingsServices& settings = tmq_hmi_SettingsServices();
  settings.setPoiDistrict = set_poi_district;
  settings.setPoiDisplayMode = set_poi_display_mode;
  settings.resetPoiClassOrder = reset_poi_class_order;
  tmq_hmi_JoinPadPlatform();
}
