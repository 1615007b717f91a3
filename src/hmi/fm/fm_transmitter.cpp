/*
 * Keeps the recommended stations of the current district, opens and closes the panel that offers
 * them, and tunes the transmitter through a library loaded at run time. A new district enters
 * through the welcome text, which picks a station and may mark it for tuning; the position event's
 * call then tunes it or opens the panel. Buttons and timers change the same shared state, from
 * which the panel view is rebuilt at each refresh. Screen, timers and plug-in are reached through
 * service pointers, which may be null.
 */
#include "hmi/fm/fm_transmitter.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/shell.h"
#include "hmi/commands/page_access.h"
#include "hmi/params/param_files.h"
#include "hmi/settings/settings_fields.h"
#include "platform/module.h"
#include "util/byte_io.h"

namespace {

void* platform_load(const char* path) { return plat::load_module(path); }
void* platform_resolve(void* library, const char* name) {
  return plat::get_proc_address(static_cast<plat::Module>(library), name);
}
void platform_release(void* library) { plat::free_module(static_cast<plat::Module>(library)); }

TmqFmLibraryApi g_api{platform_load, platform_resolve, platform_release};
TmqFmServices g_services{};
TmqFmState g_state{};

// The two values must not start at zero. A cached district of -1 makes the first real lookup read
// the table, and 255 means no station is known to be on the air, since 0 and 1 are the station
// slots.
void reset_state() {
  g_state = TmqFmState{};
  g_state.cacheDistrict = -1;
  g_state.tuned = 255;
}
// Puts these start values in place during static initialisation, after g_state above has been
// constructed.
const bool g_init = (reset_state(), true);

const uint8_t* config() { return tmq_hmi_Params().config; }
uint8_t* settings() { return tmq_hmi_Params().settings; }
int config_u8(int offset) { return config() ? config()[offset] : 0; }
// The configured program folder (128 bytes, terminated here).
void program_root(char (&out)[129]) {
  // The configuration must be loaded here; both callers check it first.
  std::memcpy(out, config() + hmi_cfg::kProgramRoot, 128);
  out[128] = 0;
}

// False when there is no page. The terminator takes part in the comparison, so "A1" does not match
// a longer name such as "A10".
bool page_is(const char* name) {
  char page[33] = {};
  if (g_services.pageName) {
    if (!g_services.pageName(page, 32)) return false;
  } else if (!tmq_hmi_TopPageName(page, 32)) {
    return false;
  }
  return std::strncmp(page, name, 32) == 0;
}

void start_timer(int id, int ms) {
  if (g_services.startTimer) g_services.startTimer(id, ms);
}
void stop_timer(int id) {
  if (g_services.stopTimer) g_services.stopTimer(id);
}
void refresh_panel(int show) {
  if (g_services.refreshPanel) g_services.refreshPanel(show);
}

bool has_station(const TmqFmStation* s) { return s && s->present != 0; }
// The second slot counts only behind a filled first one, so a list with an empty first slot has no
// stations.
int station_count(const TmqFmStationList* list) {
  if (!list || !has_station(&list->station[0])) return 0;
  return has_station(&list->station[1]) ? 2 : 1;
}

// The order is fixed: the loader casts each address by its index in this list.
constexpr const char* kExports[] = {"ZMT_Customers_GetFMStatus", "ZMT_Customers_OpenFM",
                                    "ZMT_Customers_SetFMRate",   "ZMT_Customers_FM_GetVersion",
                                    "ZMT_Customers_GetFMRate",   "ZMT_Customers_FM_Reserve"};

}  // namespace

TmqFmLibraryApi& tmq_hmi_FmLibraryApi() { return g_api; }
TmqFmServices& tmq_hmi_FmServices() { return g_services; }
TmqFmState& tmq_hmi_FmState() { return g_state; }

void tmq_hmi_ResetFm() {
  (void)g_init;
  reset_state();
  g_services = TmqFmServices{};
  g_api = TmqFmLibraryApi{platform_load, platform_resolve, platform_release};
}

int tmq_hmi_FmMode() { return config_u8(hmi_fm_conf::kMode); }

// The library is kept only when all six functions are found; otherwise it is released and the
// table cleared, so the other methods never meet a half-filled table. The result is the sixth
// function's address, used here as a non-null sign of success.
void* tmq_hmi_LoadFmModule() {
  if (!config() || tmq_hmi_FmMode() != kHmiFmFull || !g_api.load || !g_api.resolve) return nullptr;
  char folder[129];
  program_root(folder);
  char path[320];
  // snprintf returns the length the full path needs, so 320 or more means it was cut, and a cut
  // path is not loaded.
  if (std::snprintf(path, sizeof path, kHmiFmLibraryPath, folder) >= static_cast<int>(sizeof path)) return nullptr;
  void* library = g_api.load(path);
  if (!library) return nullptr;
  void* found[6] = {};
  for (int i = 0; i < 6; ++i) {
    found[i] = g_api.resolve(library, kExports[i]);
    if (!found[i]) {
      if (g_api.release) g_api.release(library);
      g_state.library = nullptr;
      g_state.functions = TmqFmFunctions{};
      return nullptr;
    }
  }
  g_state.library = library;
  g_state.functions.getStatus = reinterpret_cast<int (*)()>(found[0]);
  g_state.functions.open = reinterpret_cast<int (*)()>(found[1]);
  g_state.functions.setRate = reinterpret_cast<int (*)(int32_t)>(found[2]);
  g_state.functions.getVersion = reinterpret_cast<int (*)()>(found[3]);
  g_state.functions.getRate = reinterpret_cast<int32_t (*)()>(found[4]);
  g_state.functions.reserve = reinterpret_cast<int (*)()>(found[5]);
  return found[5];
}

void tmq_hmi_UnloadFmChip() {
  if (g_state.library && g_api.release) g_api.release(g_state.library);
  g_state.library = nullptr;
  // The addresses are dropped with the library, because calling one after the release would jump
  // into unloaded code.
  g_state.functions = TmqFmFunctions{};
}

const TmqFmFunctions* tmq_hmi_GetFmFunctions() { return g_state.library ? &g_state.functions : nullptr; }

// The result points into the one shared buffer. The next successful load overwrites it, so a
// pointer kept from an earlier district then shows the new district's stations. A failed load
// leaves the buffer as it was.
const TmqFmStationList* tmq_hmi_LoadFmStations(int32_t district) {
  if (!config()) return nullptr;
  char folder[129];
  program_root(folder);
  TmqFmStationList list{};
  if (!tmq_hmi_LoadFmStationFile(folder, district, &list)) return nullptr;
  g_state.buffer = list;
  return &g_state.buffer;
}

// Remembers the last district together with its result, including a failure, so repeated calls for
// a district without stations do not read the file again. Such a district also ends an open panel,
// which would have nothing to offer.
const TmqFmStationList* tmq_hmi_GetFmStations(int32_t district) {
  if (district != g_state.cacheDistrict) {
    g_state.cacheDistrict = district;
    g_state.cacheResult = tmq_hmi_LoadFmStations(district);
  }
  if (!g_state.cacheResult) tmq_hmi_ResetFmTuningIfActive();
  return g_state.cacheResult;
}

int tmq_hmi_IsSpecialCityCode(int32_t code) {
  return code == 10000 || code == 20000 || code == 30000 || code == 40000 || code == 852000 || code == 853000;
}

// Brings a code to the level just under the top of its tree. For a chain 30, 20, 10 with 10
// topmost, the pair (top, below) goes from (30, 30) to (20, 30) to (10, 20), and 20 is returned.
// If the top is one of the special codes, the top itself is returned. An unknown code comes back
// unchanged.
int32_t tmq_hmi_GetFmDistrict(int32_t code) {
  if (!g_services.districtRecord) return code;
  int32_t self = 0, parent = 0;
  if (!g_services.districtRecord(code, &self, &parent)) return code;
  // Walk up; below holds the code one level under the topmost record found.
  int32_t top = self, below = self;
  // The limit ends the walk when damaged records name each other as parents in a circle.
  for (int depth = 0; depth < 16; ++depth) {
    int32_t up = 0, upParent = 0;
    // A record that names itself as its parent is the top of the tree.
    if (parent == top || !g_services.districtRecord(parent, &up, &upParent)) break;
    below = top;
    top = up;
    parent = upParent;
  }
  if (tmq_hmi_IsSpecialCityCode(top)) return top;
  return below;
}

// Replaces each digit in place by one character, so the length stays the same and no extra room is
// needed.
void tmq_hmi_DigitsToChinese(char16_t* text) {
  static const char16_t kDigits[] = u"零一二三四五六七八九";
  for (; text && *text; ++text) {
    if (*text >= u'0' && *text <= u'9') *text = kDigits[*text - u'0'];
  }
}

namespace {

// Appends src to out (capacity characters with the terminator); false when cut.
bool append(char16_t* out, size_t capacity, size_t* len, const char16_t* src) {
  for (; *src; ++src) {
    if (*len + 1 >= capacity) return false;
    out[(*len)++] = *src;
  }
  out[*len] = 0;
  return true;
}

}  // namespace

// Moves the state to a new district and returns 1 when out holds a text to speak. A district of -1
// only records that none is known.
int tmq_hmi_SayFmWelcome(int32_t district, char16_t* out, size_t capacity) {
  if (district == -1) {
    g_state.district = -1;
    return 0;
  }
  g_state.district = tmq_hmi_GetFmDistrict(district);
  // A district equal to panelDistrict was already dealt with, which keeps the welcome from
  // repeating while the vehicle stays inside it.
  if (tmq_hmi_FmMode() == kHmiFmOff || g_state.district == g_state.panelDistrict) return 0;
  const TmqFmStationList* list = tmq_hmi_GetFmStations(g_state.district);
  g_state.list = list;
  if (!list) return 0;
  const int index = tmq_hmi_GetFmSelection(g_state.district);
  g_state.toTune = has_station(&list->station[index]) ? &list->station[index] : nullptr;
  // On these two pages the old district's panel is taken off the screen; on other pages only the
  // flags below are cleared.
  if (page_is("A1") || page_is("A5")) tmq_hmi_ResetFmTuning();
  g_state.panelActive = 0;
  g_state.tuned = 255;
  g_state.panelDistrict = g_state.district;
  // The state already belongs to the new district at this point, so ending here still prevents a
  // second attempt for it.
  if (!g_state.toTune || !config_u8(hmi_fm_conf::kAnnounce) || !out || capacity == 0) return 0;

  size_t len = 0;
  out[0] = 0;
  bool fits = append(out, capacity, &len, u"[W]欢迎收听") && append(out, capacity, &len, g_state.toTune->name);
  // Runs before the frequency is appended, so only digits in the station name are replaced and
  // those of the frequency stay as they are.
  tmq_hmi_DigitsToChinese(out);
  char tail[48];
  // The frequency is in tenths of a megahertz: 1017 gives "FM101" here, then the word for the
  // point, then "7".
  std::snprintf(tail, sizeof tail, "[W]FM%d", g_state.toTune->frequency / 10);
  char16_t wide[48] = {};
  for (int i = 0; tail[i] && i < 47; ++i) wide[i] = static_cast<char16_t>(tail[i]);
  fits = fits && append(out, capacity, &len, wide) && append(out, capacity, &len, u"点");
  std::snprintf(tail, sizeof tail, "%d", g_state.toTune->frequency % 10);
  std::memset(wide, 0, sizeof wide);
  for (int i = 0; tail[i] && i < 47; ++i) wide[i] = static_cast<char16_t>(tail[i]);
  fits = fits && append(out, capacity, &len, wide);
  // A text that did not fit is emptied, so no half sentence is spoken.
  if (!fits) {
    out[0] = 0;
    return 0;
  }

  if (settings() && settings()[hmi_settings::kRouteOptionSet] == 3) {
    if (page_is("A5")) {
      g_state.tunePending = 1;
    } else {
      // The station is marked only if the vehicle itself is in the announced district; -1 means
      // its position gave none. Both codes pass through the same district lookup, so they are
      // compared at the same level.
      const int32_t vehicle = g_services.vehicleDistrict ? g_services.vehicleDistrict() : -1;
      if (vehicle != -1 && tmq_hmi_GetFmDistrict(vehicle) == g_state.district) g_state.tunePending = 1;
    }
  }
  return 1;
}

// Carries out the tuning that the welcome text marked, and keeps an open panel up to date.
void tmq_hmi_SetFmDistrict() {
  // At the first call both districts are zero and take the vehicle's own district. As they are
  // then equal, a welcome for the starting district finds no change and stays silent.
  if (g_state.district == 0 && g_state.panelDistrict == 0 && g_services.vehicleDistrict) {
    const int32_t d = tmq_hmi_GetFmDistrict(g_services.vehicleDistrict());
    g_state.district = d;
    g_state.panelDistrict = d;
  }
  const int routeView = g_services.routeViewActive ? g_services.routeViewActive() : 0;
  if (g_state.toTune && g_state.tunePending) {
    const uint8_t* s = settings();
    // Automatic tuning replaces the panel. Without it the panel opens unless the no-panel setting
    // forbids it; missing settings count as permission.
    if (s && s[hmi_settings::kFmAutoTune]) {
      tmq_hmi_TuneFmStation(g_state.toTune);
    } else if (!s || !s[hmi_settings::kFmNoPanel]) {
      tmq_hmi_ShowRadioPanel(routeView);
    }
    // Cleared whatever the outcome, so one announcement leads to one attempt and not to another at
    // the next call.
    g_state.toTune = nullptr;
    g_state.tunePending = 0;
  }
  if (g_state.panelActive && !routeView) refresh_panel(1);
}

// Does nothing while a panel is up, which keeps a running display time from being restarted. A
// non-zero silent still opens the panel and only holds back the blink timer.
void tmq_hmi_ShowRadioPanel(int silent) {
  if (g_state.panelActive) return;
  g_state.list = tmq_hmi_GetFmStations(g_state.district);
  const int count = station_count(g_state.list);
  if (count == 0) return;
  g_state.panelActive = 1;
  refresh_panel(1);
  // Zero seconds passes 0 ms, which the joined timer service takes as no time limit. The largest
  // 16-bit value gives 65,535,000 ms, which still fits an int.
  const int seconds = config() ? rd_u16(config() + hmi_fm_conf::kDisplayTime) : 0;
  start_timer(kHmiFmPanelTimer, seconds * 1000);
  const int mode = tmq_hmi_FmMode();
  if (mode == kHmiFmFull && g_services.setAutoListenSwitch && settings())
    g_services.setAutoListenSwitch(settings()[hmi_settings::kFmAutoTune]);
  g_state.tuned = 255;
  g_state.chosen = 0;
  g_state.focus = -1;
  if (mode != kHmiFmFull) return;
  // This page works with the simulated frequency, so the transmitter is not asked.
  if (page_is("A5")) {
    for (int i = 0; i < count; ++i)
      if (g_state.list->station[i].frequency == g_state.simulatedFrequency) g_state.chosen = static_cast<int16_t>(i);
    return;
  }
  // Only an answer of 0 stops the query; -1, a hook that did not handle it, lets it go on.
  if (g_services.pluginAllowsStatus && g_services.pluginAllowsStatus() == 0) return;
  const TmqFmFunctions* fn = tmq_hmi_GetFmFunctions();
  if (!fn || fn->getStatus() != 1) return;
  // The library's rate is a hundred times the table's unit: 101700 becomes 1017 and can be
  // compared with the station records.
  const int32_t rate = fn->getRate() / 100;
  for (int i = 0; i < count; ++i) {
    if (g_state.list->station[i].frequency == rate) {
      g_state.chosen = static_cast<int16_t>(i);
      g_state.tuned = static_cast<uint8_t>(i);
      if (!silent) start_timer(kHmiFmBlinkTimer, kHmiFmBlinkMs);
      return;
    }
  }
}

// Ends the panel and both timers. Setting panelDistrict to the current district also marks it as
// dealt with, so the welcome does not start again for it.
void tmq_hmi_ResetFmTuning() {
  stop_timer(kHmiFmPanelTimer);
  g_state.panelDistrict = g_state.district;
  g_state.panelActive = 0;
  g_state.tuned = 255;
  stop_timer(kHmiFmBlinkTimer);
  // The panel ends before it is hidden: the redraw that hides it must find
  // it ended, or it would bring it up again.
  refresh_panel(0);
}

// The check matters beyond the screen: without it, a failed station lookup would mark the district
// as dealt with even though no panel was up.
void tmq_hmi_ResetFmTuningIfActive() {
  if (g_state.panelActive) tmq_hmi_ResetFmTuning();
}

int tmq_hmi_IsRadioPanelShown() { return g_state.panelActive; }

void tmq_hmi_OnRadioPanelTimer() {
  tmq_hmi_ResetFmTuning();
  tmq_hmi_RedrawTopPage();
}

// The phase runs 0, 1, 2, 0 and selects the blink picture. The refresh depends on an active panel
// because it would otherwise show a hidden one again.
void tmq_hmi_OnRadioBlinkTimer() {
  g_state.blinkPhase = static_cast<int16_t>((g_state.blinkPhase + 1) % 3);
  if (g_state.panelActive) refresh_panel(1);
}

// Returns the library's answer, or 0 when the call ends before reaching it. The band is checked
// first, so the plug-in is offered only frequencies within it.
int tmq_hmi_TuneFmStation(const TmqFmStation* station) {
  if (!station || page_is("A5")) return 0;
  if (station->frequency < kHmiFmLowest || station->frequency > kHmiFmHighest) return 0;
  // A plug-in answer of 0 ends the call with the library untouched; another value, such as -1 for
  // not handled, goes on to it.
  if (g_services.pluginTune && g_services.pluginTune(station) == 0) return 0;
  const TmqFmFunctions* fn = tmq_hmi_GetFmFunctions();
  if (!fn) return 0;
  int status = fn->getStatus();
  // Status 0 leads to one attempt to open the transmitter. Only status 1 is tuned; a different one
  // is handed back to the caller.
  if (status == 0) status = fn->open();
  if (status != 1) return status;
  return fn->setRate(station->frequency * 100);
}

// Returns 1 for a widget that belongs to the panel, even when there was nothing to do, and 0 for a
// foreign one.
int tmq_hmi_OnRadioPanelButton(int32_t widget) {
  using namespace hmi_fm_widget;
  if (widget == kFirstButton || widget == kSecondButton) {
    if (!g_state.list) return 1;
    int index = 0;
    // A single station is drawn in the second row, so the second button then means slot 0.
    if (widget == kSecondButton && station_count(g_state.list) == 2) index = 1;
    const TmqFmStation* station = &g_state.list->station[index];
    if (page_is("A1")) {
      // The choice is stored in each mode, while only the full mode goes on to tune.
      tmq_hmi_SetFmSelection(g_state.district, index);
      tmq_hmi_ResetFmTuning();
      if (tmq_hmi_FmMode() == kHmiFmFull) tmq_hmi_TuneFmStation(station);
    } else if (page_is("A5")) {
      // Here the choice becomes the simulated frequency, which the next panel looks for; it is
      // neither saved nor sent to the transmitter.
      g_state.simulatedFrequency = station->frequency;
      tmq_hmi_ResetFmTuning();
    }
    return 1;
  }
  if (widget == kAutoListen) {
    uint8_t* s = settings();
    if (s) {
      s[hmi_settings::kFmAutoTune] = s[hmi_settings::kFmAutoTune] ? 0 : 1;
      if (g_services.setAutoListenSwitch) g_services.setAutoListenSwitch(s[hmi_settings::kFmAutoTune]);
      tmq_hmi_AddPendingFlags(kHmiSaveSettings);
    }
    return 1;
  }
  if (widget == kToolbar || widget == kToolbarAlt) {
    if (g_state.panelActive)
      tmq_hmi_ResetFmTuning();
    else
      tmq_hmi_ShowRadioPanel(0);
    return 1;
  }
  return 0;
}

// Only a release acts. The result is 1 when the touch closed something and -1 when it changed
// nothing. An open popup is handled first, so one touch never closes both it and the radio panel.
int tmq_hmi_OnStatusBarTouch(const char* widget, int state, int x, int y) {
  if (state != kHmiTouchRelease) return -1;
  auto visible = [](int32_t id) { return g_services.widgetVisible && g_services.widgetVisible(id) != 0; };
  auto named = [widget](const char* name) { return widget && std::strcmp(widget, name) == 0; };
  if (g_services.oftenUsedShown && g_services.oftenUsedShown()) {
    // A touch on the popup's own visible background leaves it open.
    if ((named("imgOftenUseBackground") && visible(2013014)) || (named("imgOftenUseBackground1") && visible(2013015)) ||
        (named("imgStatusBackground") && visible(2013013)))
      return -1;
    if (g_services.hideOftenUsed) g_services.hideOftenUsed();
    return 1;
  }
  if (tmq_hmi_FmMode() != kHmiFmOff && g_state.panelActive) {
    // The two-station and one-station layouts have different backgrounds; the visible one decides
    // whether the touch fell inside the panel.
    const int32_t background = visible(2012148) ? 2012148 : 2012149;
    if (g_services.widgetContains && g_services.widgetContains(background, x, y)) return -1;
    tmq_hmi_ResetFmTuning();
    if (g_services.restartUiTimer) g_services.restartUiTimer();
    return 1;
  }
  return -1;
}

// Chooses the panel picture that goes with the status bar's picture: 41000 in full mode with two
// stations gives 41590. An unknown picture gives 0, and the panel refresh then leaves the
// background as it is.
int32_t tmq_hmi_RadioPanelBackground(int32_t statusImage, int mode, int stations) {
  struct Row {
    int32_t status, fullOne, fullTwo, otherOne, otherTwo;
  };
  static const Row kRows[] = {
      {41000, 41630, 41590, 63750, 63710}, {41010, 41640, 41600, 63760, 63720}, {41030, 41650, 41610, 63770, 63730},
      {43270, 43330, 43300, 43390, 43360}, {43280, 43340, 43310, 43400, 43370}, {43290, 43350, 43320, 43410, 43380},
  };
  for (const Row& r : kRows) {
    if (r.status != statusImage) continue;
    if (mode == kHmiFmFull) return stations == 2 ? r.fullTwo : r.fullOne;
    return stations == 2 ? r.otherTwo : r.otherOne;
  }
  return 0;
}

namespace {

// The ids must lie within the panel's widget range, as they are turned into array indexes without
// a check.
void set_range(uint8_t* flags, int32_t first, int32_t last, uint8_t value) {
  for (int32_t id = first; id <= last; ++id) flags[id - kHmiFmPanelFirstWidget] = value;
}

// 875 becomes "87.5" and 1017 becomes "101.7". The zero-filled text makes it harmless to copy
// seven characters from a shorter one.
void format_frequency(char16_t* out, int32_t frequency) {
  // A frequency too long for the field (never one of the band) is cut.
  char text[24] = {};
  std::snprintf(text, sizeof text, "%d.%d", frequency / 10, frequency % 10);
  for (int i = 0; i < 7; ++i) out[i] = static_cast<char16_t>(text[i]);
  out[7] = 0;
}

}  // namespace

// Builds the whole view from the current state; a widget not switched on below stays hidden. The
// name pointers refer to the loaded station list, so the view must be used before another district
// is loaded. Without stations it returns false and leaves the view untouched.
bool tmq_hmi_RadioPanelView(int32_t statusImage, TmqFmPanelView* v) {
  const int count = station_count(g_state.list);
  if (!v || count == 0) return false;
  *v = TmqFmPanelView{};
  const int mode = tmq_hmi_FmMode();
  v->layer = mode == kHmiFmFull ? 2013018 : 2013019;
  v->label = u"FM调频:";
  const int32_t firstBlink = 2012153, secondBlink = 2012158;
  std::memset(v->enabled, 1, sizeof v->enabled);
  // Two stations fill both rows; a single one uses only the second row and its own background. The
  // blink widgets 2012153 and 2012158 stay out of both ranges and are switched on at the end.
  if (count == 2) {
    set_range(v->visible, 2012148, 2012148, 1);
    set_range(v->visible, 2012150, 2012152, 1);
    set_range(v->visible, 2012154, 2012157, 1);
    set_range(v->visible, 2012159, 2012159, 1);
    set_range(v->enabled, 2012150, 2012150, mode != kHmiFmPanelOnly);
    set_range(v->visible, 2012160, 2012160, mode == kHmiFmFull);
  } else {
    set_range(v->visible, 2012149, 2012149, 1);
    set_range(v->visible, 2012155, 2012157, 1);
    set_range(v->visible, 2012159, 2012159, 1);
    set_range(v->visible, 2012160, 2012160, mode != kHmiFmPanelOnly);
  }
  set_range(v->enabled, 2012155, 2012155, mode != kHmiFmPanelOnly);
  // With one station its record goes to the second row.
  const TmqFmStation* rows[2] = {count == 2 ? &g_state.list->station[0] : nullptr,
                                 count == 2 ? &g_state.list->station[1] : &g_state.list->station[0]};
  for (int r = 0; r < 2; ++r) {
    if (!rows[r]) continue;
    format_frequency(v->frequency[r], rows[r]->frequency);
    v->name[r] = rows[r]->name;
  }
  v->background = tmq_hmi_RadioPanelBackground(statusImage, mode, count);
  if (mode != kHmiFmFull) return true;
  const int found = tmq_hmi_FindFmSelection(g_state.district);
  // A single station always gets the second button. With two, a district without a stored choice
  // starts on the first.
  if (found < 0 || count == 1) {
    v->focus = found < 0 && count == 2 ? "btnRadioList1" : "btnRadioList2";
  } else if (tmq_hmi_GetFmSelection(g_state.district) != 0) {
    v->focus = "btnRadioList2";
    g_state.chosen = 1;
  } else {
    v->focus = "btnRadioList1";
  }
  if (g_state.tuned != 255) {
    // Slot 0 blinks in the first row only when two stations are shown; a single station sits in
    // the second.
    v->blinkWidget = (count == 2 && g_state.tuned == 0) ? firstBlink : secondBlink;
    v->blinkImage = kHmiFmBlinkImage0 + (g_state.blinkPhase % 3);
    set_range(v->visible, v->blinkWidget, v->blinkWidget, 1);
  }
  return true;
}

int tmq_hmi_FindFmSelection(int32_t district) {
  const TmqFmSelections& fm = tmq_hmi_Params().fm;
  // The count is limited to the array size, so an oversized value cannot lead the search past the
  // end.
  const uint32_t count = fm.count <= kHmiFmEntries ? fm.count : kHmiFmEntries;
  for (uint32_t i = 0; i < count; ++i)
    if (static_cast<int32_t>(fm.entry[i].key) == district) return static_cast<int>(i);
  return -1;
}

int tmq_hmi_GetFmSelection(int32_t district) {
  const int i = tmq_hmi_FindFmSelection(district);
  if (i < 0) return 0;
  // Only the two station slots exist; any other stored value reads as the first.
  return tmq_hmi_Params().fm.entry[i].value == 1 ? 1 : 0;
}

// Keeps the list ordered by last use, with the newest choice in front. Choosing 9 in a list 5, 7,
// 9 finds it at index 2, moves 5 and 7 back by one and gives 9, 5, 7.
void tmq_hmi_SetFmSelection(int32_t district, int index) {
  TmqHmiParams& p = tmq_hmi_Params();
  // The stored list is read first so that a choice never replaces it.
  tmq_hmi_LoadFmSelections();
  TmqFmSelections& fm = p.fm;
  const uint32_t value = index == 1 ? 1 : 0;
  int at = tmq_hmi_FindFmSelection(district);
  if (at < 0) {
    // In a full list the count is lowered by one first, so the new district takes the place of the
    // one chosen longest ago.
    if (fm.count > kHmiFmEntries - 1) fm.count = kHmiFmEntries - 1;
    at = static_cast<int>(fm.count);
    fm.count += 1;
  }
  for (int i = at; i > 0; --i) fm.entry[i] = fm.entry[i - 1];
  fm.entry[0].key = static_cast<uint32_t>(district);
  fm.entry[0].value = value;
  tmq_hmi_SaveFmSelections();
}

// Empties the list in memory only; nothing is saved here.
void tmq_hmi_ClearFmSelections() {
  TmqHmiParams& p = tmq_hmi_Params();
  p.fm = TmqFmSelections{};
}
