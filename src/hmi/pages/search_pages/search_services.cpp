// The search pages' services from the engine's modules, their hand-over
// record, the texts they share and the join that gives the all-pages table
// entries their handlers.
#include <cstdio>
#include <cstring>

#include "core/shell.h"
#include "core/startup.h"
#include "platform/message.h"
#include "dal/aux_db.h"
#include "hmi/commands/dispatcher.h"
#include "hmi/commands/page_access.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/events/position_event.h"
#include "hmi/input/input_page.h"
#include "hmi/input/input_services.h"
#include "hmi/pages/category_pages/category_pages.h"
#include "hmi/pages/map_screen.h"
#include "hmi/pages/search_pages/search_kit.h"
#include "hmi/pages/system_pages/system_pages.h"
#include "hmi/params/param_files.h"
#include "hmi/routes/plan_flow.h"
#include "hmi/texts/regional_texts.h"
#include "loc/module.h"
#include "poi/module.h"
#include "tile/module.h"
#include "ui/controls.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "userdata/addressbook.h"
#include "userdata/history.h"
#include "util/zcode.h"

using namespace search_kit;

namespace {

// The slots start null. tmq_hmi_JoinSearchPages fills them, partly through
// tmq_hmi_JoinSearchDistricts, and tmq_hmi_JoinSearchSlots adds showBusy, resultAddress,
// thematicDistricts, thematicPoint and detailAt to the same record.
TmqSearchServices g_services{};
TmqSearchHandover g_handover{};

// ---- the POI module ----
int32_t result(int32_t index, TmqPoiResult* out, TmqPoiResultDetail* place) {
  return tmq_poi_FetchResult(index, out, place) == 0 ? 0 : -1;
}
int32_t district_info(int32_t code, TmqDistrictInfo* out) {
  // The module call has a second output of four words. The pages have no use for it, so it ends in
  // a local buffer and is dropped.
  int32_t words[4] = {};
  return tmq_poi_GetDistrictInfo(code, out, words) == 0 ? 0 : -1;
}
int32_t district_result(int32_t index, TmqDistrictInfo* out) {
  int32_t words[4] = {};
  return tmq_poi_FetchDistrictResult(index, out, words) == 0 ? 0 : -1;
}
// Returns the code itself, not a status, so a failed lookup and a missing district both come back
// as 0.
int32_t containing(int32_t code, int32_t level) {
  int32_t out = 0;
  return tmq_poi_GetDistrictAtLevel(code, level, &out) == 0 ? out : 0;
}
uint32_t search_options() {
  TmqPoiSettings s{};
  return tmq_poi_GetSettings(&s) == 0 ? s.options : 0;
}
// The settings are read before they are written because the option word is one field of a larger
// record. If the read fails nothing is written; otherwise the zeroed local record would replace
// the other settings.
void set_search_options(uint32_t word) {
  TmqPoiSettings s{};
  if (tmq_poi_GetSettings(&s) != 0) return;
  s.options = word;
  tmq_poi_SetSettings(&s);
}

int32_t district_at(const int32_t* point) {
  int32_t code = 0;
  // A lookup that succeeds with a code of zero or less counts as no district, so callers need to
  // test for 0 alone.
  return tmq_dal_get_district_at_point(point[0], point[1], &code) == 0 && code > 0 ? code : 0;
}
// The category's points with the text, in the district, near the point.
int32_t category_search(int32_t category, const char16_t* text, const int32_t* at, int32_t district) {
  const TmqMapPoint p{at[0], at[1]};
  // The category's record carries the flags by which the module hands the
  // search to the host (the add-on category's own file); a code without a
  // record is searched as a class code alone.
  TmqDistrictInfo record{};
  if (tmq_poi_GetListDistrictInfo(0, category, &record) != 0)
    return tmq_poi_RunKeywordSearch(text, 0, &p, district, &category, 1);
  return tmq_poi_SearchInDistrict(&record, text, 0, &p, district);
}
// The district's path from the province down: each level's name, the
// front cut to ".." when the whole does not fit.
void place_path(int32_t district, char16_t* out, int32_t units) {
  if (out == nullptr || units <= 0) return;
  out[0] = 0;
  constexpr int kLevels = 4;
  TmqDistrictInfo chain[kLevels] = {};
  int n = 0;
  // Climbs from the district to its parents, and n is raised inside the body, so the step reads
  // the parent of the record just filled. It ends at a parent of 0 or after four levels. A failed
  // lookup returns with out still empty, so no partial path is shown.
  for (int32_t code = district; code > 0 && n < kLevels; code = chain[n - 1].parent)
    if (district_info(code, &chain[n++]) != 0) return;
  char16_t path[160] = {};
  // The chain was collected from the bottom up, so it is read backwards to put the topmost level
  // first.
  for (int i = n - 1; i >= 0; --i) Append(path, 160, chain[i].text);
  const int32_t length = Length(path, 160);
  // Strictly less, because the terminator needs a unit too: a path of 9 fits in 10 units, a path
  // of 10 does not.
  if (length < units) {
    Copy(out, units, path);
    return;
  }
  Copy(out, units, u"..");
  // Keeps the last units - 3 characters: two units go to the dots and one to the terminator. With
  // units 10 and a path of 15, the copy starts at character 8 and takes 7, giving 9 characters and
  // the terminator. The end is kept because it names the most local district.
  Append(out, units, path + (length - (units - 3)));
}
// Returns 1 with the point, or 0 when no service is set or it answers anything but 1. In that case
// point is left as it was.
int32_t page_point(const char* page, int32_t* point, char16_t* name) {
  TmqSharedServices* s = tmq_ui_SharedServices();
  TmqSharedPoint p{};
  if (s->pagePoint == nullptr || s->pagePoint(page, &p, name) != 1) return 0;
  point[0] = p.x, point[1] = p.y;
  return 1;
}

// ---- the map ----
int32_t centre(int32_t kind, int32_t* point) { return tmq_hc_map_GetCenter(kind, point); }
void set_centre(int32_t kind, const int32_t* point) { tmq_hc_map_SetCenter(kind, point); }
void set_browse_mode(int32_t mode) { tmq_hc_map_SetBrowseMode(mode); }
// Two radii packed in one word, 20 in the upper half and 500 in the lower: 20 * 65536 + 500 =
// 1311220, the same value as kPlaceNameRadius in search_slot_services.cpp.
constexpr int32_t kDescribeRadii = (20 << 16) | 500;
void describe(const int32_t* point, char16_t* out, int32_t units) {
  if (out == nullptr || units <= 0) return;
  // The status of the naming call is not looked at, so the text is emptied beforehand and its last
  // unit is set to zero afterwards. The caller then gets a terminated text whatever the call did.
  out[0] = 0;
  const TmqMapPoint p{point[0], point[1]};
  tmq_poi_DescribePosition(&p, kDescribeRadii, out, units, 0);
  out[units - 1] = 0;
}
// The first parameter is ignored: callers pass 0 or 1 and get the same text. An unknown code
// leaves an empty text, on which the conversion still runs.
void district_text(int32_t, int32_t code, char16_t* out, int32_t units) {
  TmqDistrictInfo d{};
  if (out == nullptr || units <= 0) return;
  out[0] = 0;
  if (district_info(code, &d) == 0) Copy(out, units, d.text);
  tmq_hmi_ConvertHkMoText(out, code);
}
// Takes no size, so the caller must supply the room: the code is nine characters and a terminator,
// ten bytes. The result is 0 in every case.
int32_t encode_zcode(const int32_t* point, char* out) {
  tmq_zcode_FromPlace(point[0], point[1], out);
  return 0;
}
int32_t decode_zcode(const char* code, int32_t* point) {
  return tmq_zcode_ToPlace(code, &point[0], &point[1]) == 0 ? 0 : -1;
}

// ---- the address book: the entry prepared and then added ----
TmqAddressEntry g_pending{};
// Returns 1 when the book already has an entry with this name and position, 0 when it does not.
// The pending entry is filled either way, so the caller decides from the result whether to go on
// to add_entry.
int32_t prepare_entry(const int32_t* point, const char16_t* name) {
  g_pending = TmqAddressEntry{};
  int32_t at[2] = {};
  char16_t own[kSearchNameUnits] = {};
  if (point != nullptr) {
    at[0] = point[0], at[1] = point[1];
  } else {
    // Without a point the current map centre is used, and its description becomes the name; a name
    // passed along with a null point is ignored.
    tmq_hc_map_GetCenter(kSearchCentreByMode, at);
    describe(at, own, kSearchNameUnits);
    name = own;
  }
  g_pending.x = at[0];
  g_pending.y = at[1];
  g_pending.ref = -1;
  Copy(g_pending.name, kAddrNameUnits, name);
  // Looks up the copied name rather than the one passed in, since the copy is limited to the
  // length an entry can store.
  if (tmq_ud_addr_FindByNameAndPosition(g_pending.name, at) >= 0) return 1;
  return 0;
}
void add_entry() {
  // The book is written out only after the entry was really added; here 0 means success.
  if (tmq_ud_addr_AddEntry(&g_pending) == 0) tmq_ud_addr_Save();
}
int32_t find_entry(const int32_t* point, const char16_t* name) {
  char16_t n[kAddrNameUnits] = {};
  // The name is limited to the entry's length before the lookup, as prepare_entry does when
  // storing. A longer name compared whole could miss the entry that was made from it.
  Copy(n, kAddrNameUnits, name);
  return tmq_ud_addr_FindByNameAndPosition(n, point);
}
void delete_entry(int32_t index) {
  // Unlike adding, deletion reports success with any value from 0 up, so the test differs from the
  // one in add_entry.
  if (tmq_ud_addr_DeleteEntry(index) >= 0) tmq_ud_addr_Save();
}

// ---- the history positions ----
int32_t history_point(int32_t index, uint32_t* flags, char16_t* name, int32_t units) {
  TmqHisPosItem item{};
  // The history takes a 16-bit index, so index has to lie within that range. On failure the flags
  // and name are left untouched.
  if (tmq_ud_hispos_GetItem(static_cast<int16_t>(index), &item) != 0) return -1;
  *flags = item.flags;
  Copy(name, units, item.name);
  return 0;
}

// ---- pages ----
int32_t open_page(const char* name) {
  TmqPageDescriptor d{};
  const auto* table = static_cast<const TmqPageTable*>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_PAGE_TABLE));
  // A page found in the all-pages table opens with the handlers joined there. The fixed
  // descriptors are asked only when that search fails, not when opening a page that was found
  // fails.
  if (tmq_hmi_SearchPageDescriptor(table, name, &d)) return tmq_hmi_OpenPage(&d);
  const TmqPageDescriptor* fixed = tmq_hmi_PageDescriptor(name);
  return fixed != nullptr && tmq_hmi_OpenPage(fixed) ? 1 : 0;
}
void message_box(const char16_t* text) {
  tmq_ui_ShowMessageBox(16, 0, 0, nullptr, text, 0, nullptr, nullptr, nullptr, nullptr);
}
void set_code_source(int32_t (*reader)(int32_t, TmqSearchPlace*), int32_t line) {
  // The share dialog reads its point through the same record layout.
  static_assert(sizeof(TmqSearchPlace) == sizeof(TmqSysPlace), "one point record");
  tmq_hmi_D01_SetPointProvider(reinterpret_cast<int32_t (*)(int32_t, TmqSysPlace*)>(reader), line);
}

// ---- the handler descriptors ----
template <typename Fn>
TmqPageEntry entry(const char* (*layout)(), void (*init)(TmqUiHandle), TmqUiClickFn command,
                   void (*activate)(TmqUiHandle), int32_t (*input)(TmqUiHandle, const TmqUiEvent*),
                   int32_t (*beforeDraw)(TmqUiHandle), void (*afterDraw)(TmqUiHandle), void (*exit)(TmqUiHandle),
                   Fn pageName) {
  // The values are placed by position, so their order must follow the fields of TmqPageEntry.
  // init, activate, afterDraw and exit have the same type, so the compiler accepts them swapped
  // without a word.
  return TmqPageEntry{layout, init, command, activate, input, beforeDraw, afterDraw, exit, pageName};
}
// Empty handlers for pages with nothing to do at a step, so that each slot of a descriptor still
// holds a callable function.
int32_t no_input(TmqUiHandle, const TmqUiEvent*) { return 0; }
int32_t no_draw(TmqUiHandle) { return 0; }
void no_step(TmqUiHandle) {}
void play_after_draw(TmqUiHandle) { tmq_hmi_PlayPageTransition(); }

}  // namespace

namespace search_kit {
// These short names and the tmq_hmi_ accessors below return the same two objects. A reset assigns
// new contents to them, so references taken earlier stay valid.
TmqSearchServices& svc() { return g_services; }
TmqSearchHandover& ho() { return g_handover; }
}  // namespace search_kit

TmqSearchServices& tmq_hmi_SearchServices() { return g_services; }
TmqSearchHandover& tmq_hmi_SearchHandover() { return g_handover; }

// Only the two records are cleared. Page handlers already set, slots joined into other modules and
// the pending address entry stay, and tmq_hmi_JoinSearchPages has to run again before the services
// can be used.
void tmq_hmi_ResetSearchPages() {
  g_services = TmqSearchServices{};
  g_handover = TmqSearchHandover{};
}

void tmq_hmi_PostWindowRedraw() {
  // The window's redraw request (message base + 3; 1 draws the map first).
  constexpr uint32_t kRedrawMessage = 3;
  TmqHostApp* h = tmq_sys_HostApp();
  const auto window = static_cast<plat::HWND>(tmq_sys_GetMainWindow());
  // The message is posted, so this returns before the redraw takes place. Without a host record or
  // a main window the request is dropped.
  if (h != nullptr && window != nullptr) plat::PostMessage(window, h->messageBase + kRedrawMessage, 1, 0);
}

// ---- shared texts ----
void tmq_hmi_FormatSearchDistance(int32_t metres, char16_t* out, int32_t units) {
  char text[32];
  const double d = metres;
  if (d >= 1000) {
    const int32_t km = static_cast<int32_t>(d * 0.001);
    const int32_t tenths = static_cast<int32_t>(d * 0.001 * 10) % 10;
    std::snprintf(text, sizeof text, "%d.%d%s", km, tenths, "km");
  } else {
    std::snprintf(text, sizeof text, "%d%s", metres, "m");
  }
  Copy(out, units, u"");
  AppendAscii(out, units, text);
}

const char16_t* tmq_hmi_SearchDirectionText(uint32_t code) {
  static const char16_t* const kWords[] = {u"", u"东", u"南", u"西", u"北", u"东南", u"东北", u"西北", u"西南"};
  // The code is unsigned, so a negative value converted to it becomes large and falls to the empty
  // text, as code 0 does.
  return code < 9 ? kWords[code] : u"";
}

void tmq_hmi_DistrictGridText(const TmqDistrictInfo& district, char16_t* out, int32_t units) {
  Copy(out, units, district.text);
  constexpr int32_t kInnerMongolia = 150000, kHeilongjiang = 230000, kShortProvince = 2;
  const bool province = district.parent == 0;
  // A province, known by its parent of 0, is shown by its first two characters, as in 广东 for 广东省.
  // Inner Mongolia (内蒙古) and Heilongjiang (黑龙江) have three-character short names that the cut
  // would break, so they stay whole. The checks on units and length keep the terminator inside out
  // and leave shorter names alone.
  if (province && district.code != kInnerMongolia && district.code != kHeilongjiang && units > kShortProvince &&
      Length(out, units) > kShortProvince)
    out[kShortProvince] = 0;
}

void tmq_hmi_UpdateSwitchCityLabels() {
  char16_t name[64] = {};
  const int32_t district = Ask(svc().searchDistrict, 0);
  Call(svc().districtText, 1, district, name, 64);
  for (const char* label : {"lblSwitchCity", "lblHWSwitchCity"}) {
    TmqUiHandle w = W(label);
    if (w == nullptr) return;
    SetText(w, name);
  }
}

void tmq_hmi_MirrorButtonImages(const char* label, const char* button) {
  tmq_hmi_MirrorWidgetImages(W(label), W(button));
}

void tmq_hmi_MirrorWidgetImages(TmqUiHandle l, TmqUiHandle b) {
  // The type check has to come before the cast below: only a button has the state and the pressed
  // and disabled images read there.
  if (l == nullptr || b == nullptr || tmq_ui_TypeOf(b) != TMQ_CTL_BUTTON) return;
  auto* ops = reinterpret_cast<TmqButtonOps*>(b);
  TmqImageRef image{};
  switch (ops->GetButtonState(b)) {
    case TMQ_UI_BUTTON_PRESSED:
      ops->pressedImage.get(b, &image);
      break;
    case TMQ_UI_BUTTON_DISABLED:
      ops->disabledImage.get(b, &image);
      break;
    default:
      // In the other states the image comes from the operations common to all controls.
      tmq_ui_Ops(b)->GetImageRef(b, &image);
  }
  tmq_ui_Ops(l)->SetImageRef(l, &image);
}

void tmq_hmi_MirrorSwitchCityButtons() {
  tmq_hmi_MirrorButtonImages("lblSwitchCity", "btnSwitchCity1");
  tmq_hmi_MirrorButtonImages("lblHWSwitchCity", "btnSwitchCity2");
}

bool tmq_hmi_SearchPageDescriptor(const TmqPageTable* table, const char* name, TmqPageDescriptor* out) {
  if (table == nullptr || name == nullptr || out == nullptr) return false;
  char wanted[sizeof(TmqUiItem::name)];
  // snprintf returns the length the full text needs, so a result that reaches the buffer size
  // means the name was cut. Such a name is refused, because its shortened form could match another
  // page.
  if (std::snprintf(wanted, sizeof wanted, "%s.lay", name) >= static_cast<int>(sizeof wanted)) return false;
  auto* entries = const_cast<TmqPageTable*>(table);
  const TmqPageEntry* found = nullptr;
  // The first pass compares layout names over the whole table, the second page names. A layout
  // match therefore wins even if an earlier entry has the same page name, and a page sharing
  // another's layout is found in the second pass.
  for (int by = 0; by < 2 && found == nullptr; ++by) {
    for (int n = 0; n < TMQ_UI_PAGE_ENTRIES && found == nullptr; ++n) {
      const TmqPageEntry* e = tmq_ui_PageEntry(entries, n);
      const char* (*getter)() = e == nullptr ? nullptr : by == 0 ? e->GetLayoutName : e->GetPageName;
      const char* entryName = getter != nullptr ? getter() : nullptr;
      if (entryName != nullptr && std::strcmp(entryName, wanted) == 0) found = e;
    }
  }
  if (found == nullptr) {
    // Pages without an entry of their own (S412 shares S42's layout) come
    // with the category pages' descriptors, under their own names.
    const TmqPageDescriptor own = tmq_hmi_CategoryPageDescriptor(name);
    if (own.GetLayoutName == nullptr) return false;
    *out = own;
    return true;
  }
  if (tmq_ui_PageEntryDescriptor(found, out) != 0) return false;
  // The page-name getter stays where it names the page asked for (S81 on
  // S8's layout, K1 and K2 under their variant names); a getter naming
  // another page ("S2" is listed as "S.lay") would pop back to that page.
  const char* given = out->GetPageName != nullptr ? out->GetPageName() : nullptr;
  const bool ownName = given != nullptr && NameIs(given, name);
  if (!ownName && !NameIs(name, "K1") && !NameIs(name, "K2")) out->GetPageName = nullptr;
  return true;
}

void tmq_hmi_JoinSearchPageHandlers() {
  // S01 shares the before-draw handler of S0, and S3 that of S1, so a change to either handler
  // affects two pages.
  const TmqPageEntry pages[] = {
      entry(tmq_hmi_S_GetLayoutName, tmq_hmi_S_OnInit, tmq_hmi_S_OnCommand, tmq_hmi_S_OnActivate, no_input, no_draw,
            tmq_hmi_S_OnAfterDraw, no_step, tmq_hmi_S_GetLayoutName),
      entry(tmq_hmi_S0_GetLayoutName, tmq_hmi_S0_OnInit, tmq_hmi_S0_OnCommand, tmq_hmi_S0_OnActivate,
            tmq_hmi_S0_OnInput, tmq_hmi_S0_OnBeforeDraw, tmq_hmi_S0_OnAfterDraw, no_step, tmq_hmi_S0_GetLayoutName),
      entry(tmq_hmi_S01_GetLayoutName, tmq_hmi_S01_OnInit, tmq_hmi_S01_OnCommand, tmq_hmi_S01_OnActivate,
            tmq_hmi_S01_OnInput, tmq_hmi_S0_OnBeforeDraw, play_after_draw, no_step, tmq_hmi_S01_GetLayoutName),
      entry(tmq_hmi_S1_GetLayoutName, tmq_hmi_S1_OnInit, tmq_hmi_S1_OnCommand, tmq_hmi_S1_OnActivate,
            tmq_hmi_S1_OnInput, tmq_hmi_S1_OnBeforeDraw, tmq_hmi_S1_OnAfterDraw, tmq_hmi_S1_OnExit,
            tmq_hmi_S1_GetPageName),
      entry(tmq_hmi_S2_GetLayoutName, tmq_hmi_S2_OnInit, tmq_hmi_S2_OnCommand, tmq_hmi_S2_OnActivate, no_input, no_draw,
            play_after_draw, no_step, tmq_hmi_S2_GetPageName),
      entry(tmq_hmi_S3_GetLayoutName, tmq_hmi_S3_OnInit, tmq_hmi_S3_OnCommand, tmq_hmi_S3_OnActivate,
            tmq_hmi_S3_OnInput, tmq_hmi_S1_OnBeforeDraw, play_after_draw, tmq_hmi_S3_OnExit, tmq_hmi_S3_GetLayoutName),
  };
  // Row i of pages goes to the table entry at entries[i], so both lists must keep the same order
  // and length. The loop takes its count from this one.
  const int entries[] = {kSearchEntryS,  kSearchEntryS0, kSearchEntryS01,
                         kSearchEntryS1, kSearchEntryS2, kSearchEntryS3};
  for (size_t i = 0; i < sizeof entries / sizeof entries[0]; ++i) tmq_ui_SetPageHandlers(entries[i], &pages[i]);
  const TmqPageEntry k1 =
      entry(tmq_hmi_K1_GetLayoutName, tmq_hmi_K1_OnInit, tmq_hmi_K1_OnCommand, tmq_hmi_K1_OnActivate, no_input, no_draw,
            play_after_draw, no_step, tmq_hmi_K1_GetPageName);
  // K2 has a step before drawing and none after it, whereas K1 plays the page transition after
  // drawing.
  const TmqPageEntry k2 =
      entry(tmq_hmi_K2_GetLayoutName, tmq_hmi_K2_OnInit, tmq_hmi_K2_OnCommand, tmq_hmi_K2_OnActivate, no_input,
            tmq_hmi_K2_OnBeforeDraw, no_step, no_step, tmq_hmi_K2_GetPageName);
  tmq_ui_SetPageHandlers(kSearchEntryK1, &k1);
  tmq_ui_SetPageHandlers(kSearchEntryK2, &k2);
}

void tmq_hmi_JoinSearchInput() {
  // The input core types into the boxes of the page on top and searches
  // through the POI module; the shared keyboard types through it.
  tmq_hmi_InstallInputPageServices();
  // Results are measured from the vehicle's place on the map.
  tmq_hmi_InputServices().vehiclePosition = [](TmqMapPoint* out) {
    int32_t at[2] = {};
    // The centre service is looked up at each call, so a slot changed or cleared after the join
    // takes effect at once. When no centre is to be had the result is 0 and out is not written.
    if (Ask(g_services.centre, -1, kSearchCentreVehicle, static_cast<int32_t*>(at)) != 0) return 0;
    out->x = at[0];
    out->y = at[1];
    return 1;
  };
}

// Fills the record it is given instead of g_services, so the district services can also be joined
// into another record.
void tmq_hmi_JoinSearchDistricts(TmqSearchServices& s) {
  s.resultCount = [](int32_t kind) { return tmq_poi_GetResultCount(kind); };
  s.clearResults = [](int32_t kind) { tmq_poi_ClearResultCount(kind); };
  s.districtInfo = district_info;
  s.districtResult = district_result;
  // A level is listed as district results, which the result reader serves.
  s.listSubDistricts = [](int32_t parent) { return tmq_poi_SearchDistrictsAll(nullptr, 0, parent); };
}

void tmq_hmi_JoinSearchPages() {
  TmqSearchServices& s = g_services;
  s.searchDistrict = tmq_poi_GetSearchDistrict;
  // A lambda without captures converts to a plain function pointer, which is what the slots hold;
  // here it also drops any result of the module call.
  s.setSearchDistrict = [](int32_t code) { tmq_poi_SetSearchDistrict(code); };
  tmq_hmi_JoinSearchDistricts(s);
  s.freeResults = [] { tmq_poi_ClearResults(); };
  s.result = result;
  s.containingDistrict = containing;
  s.districtAt = district_at;
  s.categorySearch = category_search;
  s.placePath = place_path;
  s.pagePoint = page_point;
  s.searchOptions = search_options;
  s.setSearchOptions = set_search_options;
  s.centre = centre;
  s.setCentre = set_centre;
  s.browseMode = tmq_hc_map_GetBrowseMode;
  s.setBrowseMode = set_browse_mode;
  s.fixValid = [] { return static_cast<int32_t>(tmq_hc_loc_HasGpsFix(0)); };
  s.describe = describe;
  s.districtText = district_text;
  s.encodeZcode = encode_zcode;
  s.decodeZcode = decode_zcode;
  s.prepareAddressEntry = prepare_entry;
  s.addAddressEntry = add_entry;
  s.findAddressEntry = find_entry;
  s.deleteAddressEntry = delete_entry;
  s.historyCount = [] { return static_cast<int32_t>(tmq_ud_hispos_GetCount()); };
  s.historyPoint = history_point;
  s.openPage = open_page;
  s.back = [] { tmq_hmi_GoBack(); };
  s.home = [] { tmq_hmi_GoHome(); };
  s.setTransition = [](int32_t kind) { tmq_hmi_SetPageTransition(kind); };
  s.saveParams = [] { tmq_hmi_SaveNaviParams(kHmiSaveSettings); };
  s.loadString = [](int32_t n) { return tmq_hmi_LoadString(n); };
  s.messageBox = message_box;
  // The prompt is fetched from the shared services when it is played, not when joined, so it may
  // be set later than this line.
  s.refusalPrompt = [] { Call(tmq_ui_SharedServices()->playClickPrompt); };
  s.setPredictCity = tmq_hmi_SetPredictCity;
  s.redraw = [] { shared_ui::RedrawTop(0); };
  s.setCodeSource = set_code_source;
  // The input services are installed before tmq_hmi_JoinSearchSlots writes its own slots into the
  // same input record, so on a shared slot the later join has the last word.
  tmq_hmi_JoinSearchInput();
  tmq_hmi_JoinSearchSlots();
  // Once the vehicle has a steady fix, its city becomes the search district.
  tmq_hmi_EventServices().keywordStartup = tmq_hmi_FollowCurrentCity;
  tmq_hmi_JoinSearchPageHandlers();
  // The result and browse pages plan through the planning flow.
  tmq_hmi_JoinPlanFlow();
}
