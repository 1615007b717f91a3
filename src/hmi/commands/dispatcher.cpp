// The external command dispatcher and the actions on the settings record.
#include "hmi/commands/dispatcher.h"

#include <cstring>

#include "hmi/commands/module_actions.h"
#include "hmi/commands/page_access.h"
#include "hmi/commands/replies.h"
#include "hmi/config_fields.h"
#include "hmi/params/param_files.h"
#include "hmi/settings/settings_fields.h"
#include "ui/pages.h"

namespace {

namespace hs = hmi_settings;

// Longest page name handled, terminator included. tmq_hmi_GetCurrentPageName cuts names to 31
// characters, and the comparisons below use this value as their strncmp limit, so a match covers
// the whole name: "B0" does not match "B02".
constexpr int kPageNameSize = 32;
constexpr int kPageTimers[] = {2, 7, 9, 10, 12, 13, 16, 23, 24, 25, 26, 27};
// One byte of the settings record's tip counters; tmq_hmi_OpenPageById raises it for id 63 and
// stops at 3.
constexpr int kMapOpenedCounter = hs::kTipCounters + 11;

// The start-up is complete once the first page is shown.
int pm_started() { return tmq_hmi_TopPage() ? 1 : 0; }

// Value initialisation leaves every word not set here null, so a use of a module word has to test
// it first or go through call().
TmqHmiCommandServices page_defaults() {
  TmqHmiCommandServices s{};
  s.startupComplete = pm_started;
  s.currentPageName = tmq_hmi_TopPageName;
  s.openPage = tmq_hmi_OpenPage;
  s.home = tmq_hmi_GoHome;
  s.redraw = tmq_hmi_RedrawTopPage;
  s.pressWidget = tmq_hmi_PressWidget;
  s.setHomePageName = tmq_hmi_SetHomePage;
  s.resetAll = tmq_hmi_ExtResetSettings;
  s.replyOftenUsed = tmq_hmi_ExtReplyOftenUsed;
  s.replyHistoryPoint = tmq_hmi_ExtReplyHistoryPoint;
  s.publishOftenUsed = tmq_hmi_PostShareList;
  s.publishHistory = tmq_hmi_ExtExportHistory;
  return s;
}

TmqHmiCommandServices g_services = page_defaults();

// ---- page descriptors ----
#define HMI_PAGE(id, text)                                                                        \
  const char* layout_##id() { return text; }                                                      \
  const TmqPageDescriptor kPage_##id = {layout_##id, nullptr, nullptr, nullptr, nullptr, nullptr, \
                                        nullptr,     nullptr, nullptr, nullptr, nullptr};
// Each line makes a layout function and a constant descriptor with static lifetime, so pointers
// handed out by tmq_hmi_PageDescriptor stay valid while the program runs. A page added here also
// needs its row in kPages to be found by name.
HMI_PAGE(H1, "H1.lay")
HMI_PAGE(S2, "S2.lay")
HMI_PAGE(S4, "S4.lay")
HMI_PAGE(S8, "S8.lay")
HMI_PAGE(M, "M.lay")
HMI_PAGE(S1, "S1.lay")
HMI_PAGE(M3, "M3.lay")
HMI_PAGE(R2, "R2.lay")
HMI_PAGE(A1, "A1.lay")
HMI_PAGE(B1, "B1.lay")
HMI_PAGE(R, "R.lay")
HMI_PAGE(M5, "M5.lay")
HMI_PAGE(M7, "M7.lay")
HMI_PAGE(R1, "R1.lay")
HMI_PAGE(R3, "R3.lay")
HMI_PAGE(N2, "N2.lay")
HMI_PAGE(B4, "B4.lay")
HMI_PAGE(B02, "B02.lay")
#undef HMI_PAGE

struct NamedPage {
  const char* name;
  const TmqPageDescriptor* descriptor;
};
// Every name used in kPagesById needs a row here, otherwise openPage would receive a null
// descriptor. B4 and B02 have no numeric id and are reached by name only.
const NamedPage kPages[] = {
    {"H1", &kPage_H1}, {"S2", &kPage_S2}, {"S4", &kPage_S4}, {"S8", &kPage_S8}, {"M", &kPage_M},   {"S1", &kPage_S1},
    {"M3", &kPage_M3}, {"R2", &kPage_R2}, {"A1", &kPage_A1}, {"B1", &kPage_B1}, {"R", &kPage_R},   {"M5", &kPage_M5},
    {"M7", &kPage_M7}, {"R1", &kPage_R1}, {"R3", &kPage_R3}, {"N2", &kPage_N2}, {"B4", &kPage_B4}, {"B02", &kPage_B02}};

struct PageById {
  int id;
  const char* name;
};
// The ids are the command types themselves: open_page_command passes the type on unchanged. A new
// row therefore also needs its case label in tmq_hmi_DispatchCommand.
const PageById kPagesById[] = {{0, "H1"},   {41, "S2"},  {42, "S4"},  {43, "S8"}, {59, "M"}, {60, "S1"},
                               {61, "M3"},  {62, "R2"},  {63, "A1"},  {64, "B1"}, {79, "R"}, {80, "M5"},
                               {120, "M7"}, {121, "R1"}, {122, "R3"}, {123, "N2"}};

struct Category {
  uint32_t type;
  int32_t code;
};
// Type 86 has no row because it searches by text and passes code 0.
const Category kCategories[] = {{44, 20050000}, {45, 20040000},  {46, 20130000}, {47, 11010000},
                                {48, 21010000}, {49, 14020000},  {50, 17040000}, {51, 13080000},
                                {52, 25040000}, {124, 12990000}, {125, 13040000}};

// Pages on which the view kind commands (22 to 24 and 87) are accepted.
const char* const kMapPages[] = {"A1", "A2", "A5", "A6", "B1"};
// Pages on which the zoom commands 26 and 27 are accepted.
const char* const kZoomPages[] = {"A0", "A1", "A2", "A5", "A6", "B0", "B02", "B03", "B04", "B05",
                                  "B1", "B3", "B4", "B5", "B6", "B7", "B71", "B8",  "B9"};
// While one of these is on top, tmq_hmi_OnCopyData lets only the two publishing commands, 75 and
// 76, through.
const char* const kDialogPages[] = {"D1", "D2", "D3", "D4", "D5", "D6", "D7"};
// On these pages a view kind is applied but not written to the settings record.
const char* const kOwnScalePages[] = {"B8", "B9"};

// The array length is deduced, so adding a name to a list needs no separate count.
template <size_t N>
bool on(const char* const (&names)[N]) {
  return tmq_hmi_IsCurrentPageOneOf(static_cast<int>(N), names) == 1;
}
bool on_page(const char* name) {
  const char* const names[] = {name};
  return on(names);
}

// The start notice W, which the engine names after its layout file.
bool on_start_notice() { return on_page("W") || on_page("W.lay"); }

uint8_t* settings() { return tmq_hmi_Params().settings; }
// Without a routeStatus service there counts as being no route, so commands that need one are
// refused.
bool route_exists() { return g_services.routeStatus && g_services.routeStatus() > 0; }

void refresh(const char* name) {
  if (g_services.refreshSettingsPage) g_services.refreshSettingsPage(name);
}

// Calls a word that takes no arguments. A null word gives the refusal value, though most callers
// drop the result and report done regardless.
int call(int (*fn)(), int otherwise = kHmiExtRefused) { return fn ? fn() : otherwise; }

// ---- actions on the settings record ----
void set_view_kind(int kind) {
  // Asking for the kind already shown ends here, so neither the service nor the settings file is
  // touched.
  if (g_services.getViewKind && g_services.getViewKind() == kind) return;
  if (g_services.setViewKind) g_services.setViewKind(kind);
  if (!on(kOwnScalePages)) {
    settings()[hs::kViewKind] = static_cast<uint8_t>(kind);
    tmq_hmi_SaveNaviParams(kHmiSaveSettings);
  }
}

// The record is changed before the service is called, so the service already finds the new set
// there; the save comes last.
void set_route_option_set(int set) {
  settings()[hs::kRouteOptionSet] = static_cast<uint8_t>(set);
  if (g_services.applyRouteOptionSet) g_services.applyRouteOptionSet(set);
  tmq_hmi_SaveNaviParams(kHmiSaveSettings);
}

// The same choice is coded three ways. For night (type 35) kDayChoice is 0, kDayNightMode is 1 and
// the map service gets 2; for day (type 34) they are 1, 0 and 1.
void day_night(bool night) {
  settings()[hs::kDayChoice] = night ? 0 : 1;
  settings()[hs::kDayNightMode] = night ? 1 : 0;
  if (g_services.setMapDayNight) g_services.setMapDayNight(night ? 2 : 1);
  tmq_hmi_SaveNaviParams(kHmiSaveSettings | kHmiSaveMapMode);
}

// The type must be 36 to 39, since it indexes the table directly: type 38 gives kPreference[2],
// which is 16.
int route_preference(uint32_t type) {
  static constexpr uint8_t kPreference[] = {1, 8, 16, 2};  // types 36..39
  if (!route_exists()) return kHmiExtRefused;
  const uint8_t p = kPreference[type - 36];
  if (g_services.replan == nullptr) return kHmiExtRefused;
  const int planned = g_services.replan(p);
  // The preference is stored only after a successful plan, so a failed one leaves the previous
  // preference in the record.
  if (planned != 0 && planned != 126) return kHmiExtRefused;
  settings()[hs::kRoutePreference] = p;
  tmq_hmi_SaveNaviParams(kHmiSaveSettings);
  return kHmiExtDone;
}

void set_dialect(uint32_t type) {
  // The order is not that of the types: type 54 selects dialect 3 and type 55 dialect 1.
  static constexpr uint8_t kDialect[] = {0, 3, 1, 2};  // types 53..56
  const uint8_t d = kDialect[type - 53];
  settings()[hs::kDialect] = d;
  if (g_services.setDialect) g_services.setDialect(d);
  tmq_hmi_SaveNaviParams(kHmiSaveSettings);
}

// The page kinds the route-choice service tells apart.
constexpr int kChoiceOtherPage = 0, kChoiceOverviewPage = 1, kChoiceRoutePage = 2;
// The page is determined before the service runs, because the service closes the main window. On
// B03 the route preference is also set to 1 first; its save is added to the pending flags instead
// of being made here.
void commit_route_choice() {
  int page = on_page("B04") ? kChoiceOverviewPage : kChoiceOtherPage;
  if (on_page("B03")) {
    settings()[hs::kRoutePreference] = 1;
    tmq_hmi_AddPendingFlags(kHmiSaveSettings);
    page = kChoiceRoutePage;
  }
  if (g_services.commitRouteChoice) g_services.commitRouteChoice(page);
}

// Nearby search: types 44-52, 124, 125 by category, 86 by text.
int nearby(const TmqExtCommand& c, bool byText) {
  const int32_t v = tmq_hmi_ArgNumber(c.arg2);
  const int range = tmq_hmi_NearbyRange(v);
  // A range above 0 needs a route. This is tested before the return to the map, so a refused
  // search leaves the user on the current page. The missing route has its own result code for a
  // text search only.
  if (v > 0 && !route_exists()) return byText ? kHmiExtNoRoute : kHmiExtRefused;
  tmq_hmi_ReturnToMapPage();
  if (g_services.openNearby)
    g_services.openNearby(byText ? 0 : tmq_hmi_NearbyCategory(c.type), byText ? c.arg1 : nullptr, range);
  // The request has to be handed over by openNearby before the page opens, since B4 runs the
  // search from it.
  if (g_services.openPage) g_services.openPage(tmq_hmi_PageDescriptor("B4"));
  return kHmiExtDone;
}

// Reports done even when tmq_hmi_OpenPageById opens nothing, as for type 62 without a route; the
// return to the map has then still taken place.
int open_page_command(uint32_t type) {
  tmq_hmi_ReturnToMapPage();
  tmq_hmi_OpenPageById(static_cast<int>(type));
  return kHmiExtDone;
}

}  // namespace

TmqHmiCommandServices& tmq_hmi_CommandServices() { return g_services; }
// Also drops the module words filled in from outside, which must be filled again afterwards. The
// assignment is in place, so references from tmq_hmi_CommandServices remain valid.
void tmq_hmi_ResetCommandServices() { g_services = page_defaults(); }

const TmqPageDescriptor* tmq_hmi_PageDescriptor(const char* name) {
  for (const NamedPage& p : kPages)
    if (name && std::strncmp(p.name, name, kPageNameSize) == 0) return p.descriptor;
  return nullptr;
}

int32_t tmq_hmi_NearbyCategory(uint32_t type) {
  for (const Category& c : kCategories)
    if (c.type == type) return c.code;
  return 0;
}

// Exchanges 1 and 2 and passes other values through: 2 becomes 1, 1 becomes 2, 0 stays 0.
int tmq_hmi_NearbyRange(int32_t v) {
  if (v == 2) return 1;
  if (v == 1) return 2;
  return v;
}

int tmq_hmi_GetCurrentPageName(char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  if (size > kPageNameSize) size = kPageNameSize;
  // Clearing first means that a missing service, or one that writes nothing, leaves an empty name.
  std::memset(buffer, 0, size);
  const int n = g_services.currentPageName ? g_services.currentPageName(buffer, size) : 0;
  buffer[size - 1] = 0;
  return n;
}

int tmq_hmi_IsCurrentPageOneOf(int count, const char* const* names) {
  if (count <= 0 || names == nullptr) return 0;
  char current[kPageNameSize + 1] = {};
  tmq_hmi_GetCurrentPageName(current, kPageNameSize);
  // Null entries in the list are skipped.
  for (int i = 0; i < count; ++i)
    if (names[i] && std::strncmp(current, names[i], kPageNameSize) == 0) return 1;
  return 0;
}

void tmq_hmi_KillPageTimers() {
  if (g_services.killTimer == nullptr) return;
  for (int id : kPageTimers) g_services.killTimer(id);
}

// Modes that need their own way out are ended before going home: simulation on A5 and A6, the
// track view on A2, and B02 through its own return button. On A2 the home page is set to A1 before
// the track view is left. Page timers are stopped in every case.
void tmq_hmi_ReturnToMapPage() {
  if (on_page("A5") || on_page("A6")) {
    call(g_services.stopSimulation);
  } else if (on_page("A2")) {
    if (g_services.setHomePageName) g_services.setHomePageName("A1");
    call(g_services.leaveTrackView);
  } else if (on_page("B02")) {
    if (g_services.pressWidget) g_services.pressWidget("btnReturn");
  }
  tmq_hmi_KillPageTimers();
  call(g_services.home);
}

void tmq_hmi_OpenPageById(int id) {
  const char* name = nullptr;
  for (const PageById& p : kPagesById)
    if (p.id == id) name = p.name;
  if (name == nullptr) return;
  // The route page R2 opens only while a route exists.
  if (id == 62 && !route_exists()) return;
  if (id == 63) {
    uint8_t* s = settings();
    // Stopping at 3 keeps the byte from wrapping and saves the settings only on the first three
    // openings.
    if (s[kMapOpenedCounter] < 3) {
      ++s[kMapOpenedCounter];
      tmq_hmi_SaveNaviParams(kHmiSaveSettings);
    }
  }
  if (g_services.openPage) g_services.openPage(tmq_hmi_PageDescriptor(name));
}

int tmq_hmi_DispatchCommand(const TmqExtCommand* command) {
  if (command == nullptr) return kHmiExtRefused;
  const TmqExtCommand& c = *command;
  const uint32_t t = c.type;
  TmqHmiCommandServices& s = g_services;
  // Where the return to the map stands matters: types such as 18, 20 and 92 return first and test
  // the route afterwards, so even a refusal changes the page, while types 36 to 39 test first.
  switch (t) {
    case 0:
    case 41:
    case 42:
    case 43:
    case 59:
    case 60:
    case 61:
    case 62:
    case 63:
    case 64:
    case 79:
    case 80:
    case 120:
    case 121:
    case 122:
    case 123:
      return open_page_command(t);
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
      tmq_hmi_ReturnToMapPage();
      // Types 1 to 5 become items 0 to 4.
      return s.goOftenUsed ? s.goOftenUsed(static_cast<int>(t) - 1) : kHmiExtRefused;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
      tmq_hmi_ReturnToMapPage();
      // Twelve types cover six groups of two entries: type 11 gives 5 / 2 = group 2 and 5 % 2 =
      // entry 1.
      return s.goAddressBook ? s.goAddressBook((static_cast<int>(t) - 6) / 2, (static_cast<int>(t) - 6) % 2)
                             : kHmiExtRefused;
    case 18:
      tmq_hmi_ReturnToMapPage();
      if (!route_exists()) return kHmiExtRefused;
      call(s.planReturnTrip);
      return kHmiExtDone;
    case 19:
      call(s.repeatGuidance);
      return kHmiExtDone;
    case 20:
      tmq_hmi_ReturnToMapPage();
      if (!route_exists()) return kHmiExtRefused;
      call(s.cancelNavigation);
      return kHmiExtDone;
    case 21:
      tmq_hmi_ReturnToMapPage();
      call(s.avoidAhead);
      return kHmiExtDone;
    case 22:
    case 23:
    case 24:
      if (!on(kMapPages)) return kHmiExtRefused;
      set_view_kind(static_cast<int>(t) - 22);
      return kHmiExtDone;
    case 87: {
      if (!on(kMapPages)) return kHmiExtRefused;
      // The kind in use takes precedence over the stored one, as B8 and B9 can change it without
      // storing it.
      const int current = s.getViewKind ? s.getViewKind() : settings()[hs::kViewKind];
      // Steps 0, 1, 2 and back to 0; a negative kind also starts again at 0.
      set_view_kind(current >= 2 || current < 0 ? 0 : current + 1);
      return kHmiExtDone;
    }
    case 25:
      // Only A5 is left first; from other pages the camera is added without a page change.
      if (on_page("A5")) tmq_hmi_ReturnToMapPage();
      call(s.addCamera);
      return kHmiExtDone;
    case 26:
    case 27:
      if (!on(kZoomPages)) return kHmiExtRefused;
      if (s.zoom) s.zoom(t == 26);
      return kHmiExtDone;
    case 28:
    case 29:
    case 30:
    case 70:
      // The service receives the command type itself, not a level or direction.
      if (s.volume) s.volume(static_cast<int>(t));
      refresh("M7");
      return kHmiExtDone;
    case 31:
    case 32:
    case 33:
      set_route_option_set(static_cast<int>(t) - 30);
      return kHmiExtDone;
    case 34:
    case 35:
      day_night(t == 35);
      refresh("M7");
      refresh("M71");
      return kHmiExtDone;
    case 36:
    case 37:
    case 38:
    case 39:
      // Without a route nothing happens, the return to the map included.
      if (!route_exists()) return kHmiExtRefused;
      tmq_hmi_ReturnToMapPage();
      // route_preference tests for the route again, since the return to the map has run other
      // services in between.
      return route_preference(t);
    case 40:
      commit_route_choice();
      return kHmiExtDone;
    case 44:
    case 45:
    case 46:
    case 47:
    case 48:
    case 49:
    case 50:
    case 51:
    case 52:
    case 124:
    case 125:
      return nearby(c, false);
    case 86:
      return nearby(c, true) == kHmiExtNoRoute ? kHmiExtNoRoute : kHmiExtDone;
    case 53:
    case 54:
    case 55:
    case 56:
      set_dialect(t);
      refresh("M7");
      refresh("M71");
      return kHmiExtDone;
    case 57:
      tmq_hmi_ReturnToMapPage();
      call(s.resetAll);
      return kHmiExtDone;
    case 58:
      call(s.minimise);
      return kHmiExtDone;
    case 65:
    case 66:
    case 67: {
      tmq_hmi_ReturnToMapPage();
      char code[hmi_ext::kZcodeLength + 1];
      tmq_hmi_ArgZcode(c.arg1, code);
      // The code lives in a local array, so the service may use the pointer only during the call.
      // Types 65, 66 and 67 become kinds 0, 1 and 2.
      if (s.zcode) s.zcode(code, static_cast<int>(t) - 65);
      return kHmiExtDone;
    }
    case 68: {
      char code[hmi_ext::kZcodeLength + 1];
      tmq_hmi_ArgZcode(c.arg1, code);
      // Goes home directly, without the mode exits and timer stops of tmq_hmi_ReturnToMapPage. B1
      // is opened before the code is shown.
      call(s.home);
      if (s.openPage) s.openPage(tmq_hmi_PageDescriptor("B1"));
      if (s.showZcode) s.showZcode(code);
      return kHmiExtDone;
    }
    case 69:
      // Without a startupComplete service the program is reported as ready.
      if (s.postReady) s.postReady(s.startupComplete ? s.startupComplete() : 1);
      return kHmiExtDone;
    case 71:
      return s.replyOftenUsed ? s.replyOftenUsed(tmq_hmi_ArgNumber(c.arg1)) : kHmiExtRefused;
    case 72:
      return s.replyHistoryPoint ? s.replyHistoryPoint(tmq_hmi_ArgNumber(c.arg1)) : kHmiExtRefused;
    case 73:
      return s.goOftenUsedN ? s.goOftenUsedN(tmq_hmi_ArgNumber(c.arg1)) : kHmiExtRefused;
    case 74:
      return s.goHistoryPoint ? s.goHistoryPoint(tmq_hmi_ArgNumber(c.arg1)) : kHmiExtRefused;
    case 75:
      call(s.publishOftenUsed);
      return kHmiExtDone;
    case 76:
      call(s.publishHistory);
      return kHmiExtDone;
    case 77:
      if (on_start_notice() && s.pressWidget) s.pressWidget("btnAccept");
      return kHmiExtDone;
    case 78:
      tmq_hmi_ReturnToMapPage();
      if (s.openPage) s.openPage(tmq_hmi_PageDescriptor("S1"));
      return kHmiExtDone;
    case 81:
    case 100:
      call(s.replyPosition);
      return kHmiExtDone;
    case 83:
    case 85:
      // A pure query: the result tells whether a route exists, and nothing else changes.
      return route_exists() ? kHmiExtDone : kHmiExtRefused;
    case 88:
      tmq_hmi_ReturnToMapPage();
      if (!route_exists()) return kHmiExtNoRoute;
      call(s.replyDestination);
      return kHmiExtDone;
    case 90:
      tmq_hmi_ReturnToMapPage();
      return kHmiExtDone;
    case 92:
      tmq_hmi_ReturnToMapPage();
      if (!route_exists()) return kHmiExtRefused;
      call(s.replyDistance);
      return kHmiExtDone;
    case 94:
      tmq_hmi_ReturnToMapPage();
      call(s.replySpeed);
      return kHmiExtDone;
    case 95:
      call(s.replyNotice);
      return kHmiExtDone;
    case 96:
      // Packs both arguments into one selector: arg1 = 1 and arg2 = 1 give 3.
      return s.setHomeOffice ? s.setHomeOffice(2 * tmq_hmi_ArgNumber(c.arg1) + tmq_hmi_ArgNumber(c.arg2))
                             : kHmiExtRefused;
    case 97:
      tmq_hmi_ReturnToMapPage();
      if (!route_exists()) return kHmiExtRefused;
      call(s.replyNextManeuver);
      return kHmiExtDone;
    case 98:
      call(s.showWindow);
      return kHmiExtDone;
    case 99:
      // Here the service's own result is the reply, and a missing service counts as a refusal.
      return call(s.setTimeFromGps);
    default:
      // 82, 84, 89, 91, 93, 101 to 119 and every type above 125.
      return kHmiExtDone;
  }
}

// The gates run from message kind to program state, and a refusal at any of them returns before
// the dispatcher and the redraw, so the page stays as it was.
int tmq_hmi_OnCopyData(uintptr_t wParam, const void* data, uint32_t length) {
  if (wParam != kHmiCopyDataCommand) return kHmiExtRefused;
  TmqHmiParams& p = tmq_hmi_Params();
  if (p.settings[hs::kWarningState] == 2) return kHmiExtRefused;
  // Without a configuration block the short command form is assumed.
  const bool longForm = p.config && p.config[hmi_conf::kCommandForm] == 2;
  TmqExtCommand c;
  if (!tmq_hmi_ReadExtCommand(static_cast<const uint8_t*>(data), length, longForm, &c)) return kHmiExtRefused;
  TmqHmiCommandServices& s = g_services;
  // During start-up only type 77 passes, and only on the start notice; otherwise the sender could
  // not accept that notice.
  if (s.startupComplete && !s.startupComplete() && !(c.type == 77 && on_start_notice())) return kHmiExtRefused;
  if (on(kDialogPages) && c.type != 75 && c.type != 76) return kHmiExtRefused;
  if (s.locationHold && s.locationHold()) return kHmiExtRefused;
  const int result = tmq_hmi_DispatchCommand(&c);
  // Every dispatched command is followed by a redraw, refused ones included, since some change the
  // page before refusing. The result is kept first so that the redraw cannot alter it.
  call(s.redraw);
  return result;
}
