// The FM transmitter: per district the recommended frequencies of the station
// table, the driver's choice remembered per district, the spoken welcome that
// names the station, the panel over the map that offers the stations, and the
// retuning of the transmitter through its driver library.
//
// The transmitter is reached only through TmqFmFunctions, the six calls of its
// driver library; the library is resolved through TmqFmLibraryApi, which tests
// replace. Without a library (or one lacking a call) all transmitter control
// is off and the panel still works.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hmi/fm/fm_stations.h"

// Configuration bytes of the feature.
namespace hmi_fm_conf {
inline constexpr int kMode = 486;         // u8: 0 off, 1 panel only, 2 full control
inline constexpr int kAnnounce = 487;     // u8: speak the welcome
inline constexpr int kDisplayTime = 488;  // u16: seconds the panel stays up
}  // namespace hmi_fm_conf

enum : int { kHmiFmOff = 0, kHmiFmPanelOnly = 1, kHmiFmFull = 2 };

// Main-window timers of the panel.
inline constexpr int kHmiFmPanelTimer = 11;
inline constexpr int kHmiFmBlinkTimer = 12;
inline constexpr int kHmiFmBlinkMs = 300;

// Frequencies the transmitter accepts, in 0.1 MHz; others are never tuned.
inline constexpr int32_t kHmiFmLowest = 760;
inline constexpr int32_t kHmiFmHighest = 1080;

inline constexpr const char* kHmiFmLibraryPath = "%s\\NaviResFile\\RuruDO.dll";

// The driver library's calls, resolved in this order.
struct TmqFmFunctions {
  int (*getStatus)();       // "ZMT_Customers_GetFMStatus": 1 on and ready
  int (*open)();            // "ZMT_Customers_OpenFM": 1 on success
  int (*setRate)(int32_t);  // "ZMT_Customers_SetFMRate": kHz
  int (*getVersion)();      // "ZMT_Customers_FM_GetVersion": not called
  int32_t (*getRate)();     // "ZMT_Customers_GetFMRate": kHz
  int (*reserve)();         // "ZMT_Customers_FM_Reserve": not called
};

// How the library is found; defaults go through the platform's modules.
struct TmqFmLibraryApi {
  void* (*load)(const char* path);
  void* (*resolve)(void* library, const char* name);
  void (*release)(void* library);
};
TmqFmLibraryApi& tmq_hmi_FmLibraryApi();

// What the feature asks of the map, the POI module, the plug-in and the page.
// A null word is skipped (answers 0, or -1 for a district).
struct TmqFmServices {
  // District record of a code (POI slot 28): its code and its parent's; 0 when unknown.
  int (*districtRecord)(int32_t code, int32_t* self, int32_t* parent);
  // District of the vehicle position (map slot 57 type 0, POI slot 29 radius 100); -1 without a fix.
  int32_t (*vehicleDistrict)();
  // 1 while the route view is shown (guidance bits 14..19 and map slot 16).
  int (*routeViewActive)();
  // Plug-in slot 71: 0 keeps the panel from asking the transmitter.
  int (*pluginAllowsStatus)();
  // Plug-in slot 38: 0 when it tuned the station itself.
  int (*pluginTune)(const TmqFmStation* station);
  // Name of the page on top into buffer (at most 32 bytes); 0 when none.
  int (*pageName)(char* buffer, int size);
  // Main-window timers.
  void (*startTimer)(int id, int ms);
  void (*stopTimer)(int id);
  // The panel's widgets: refresh the lists (show 1) or hide the panel (0).
  void (*refreshPanel)(int show);
  // The auto-listen switch shows settings byte +2045.
  void (*setAutoListenSwitch)(int on);
  // Widgets of the map page for the touch filter.
  int (*widgetVisible)(int32_t id);
  int (*widgetContains)(int32_t id, int x, int y);
  int (*oftenUsedShown)();
  void (*hideOftenUsed)();
  void (*restartUiTimer)();
};
TmqFmServices& tmq_hmi_FmServices();

struct TmqFmState {
  TmqFmFunctions functions;
  void* library;
  const TmqFmStation* toTune;
  uint8_t tunePending;
  TmqFmStationList buffer;       // the last lookup
  const TmqFmStationList* list;  // stations of the current district, or null
  int32_t cacheDistrict;         // district of the last lookup, -1 none
  const TmqFmStationList* cacheResult;
  int32_t district;       // current district
  int32_t panelDistrict;  // district of the last panel or welcome
  int32_t simulatedFrequency;
  int16_t chosen;
  int16_t blinkPhase;
  int16_t focus;
  uint8_t tuned;  // 255 none
  uint8_t panelActive;
};
TmqFmState& tmq_hmi_FmState();
// Clears the state, the services and the library api (tests).
void tmq_hmi_ResetFm();

int tmq_hmi_FmMode();

// Library (start-up stage 20 in full mode; freed at stage 21).
void* tmq_hmi_LoadFmModule();
void tmq_hmi_UnloadFmChip();
const TmqFmFunctions* tmq_hmi_GetFmFunctions();

// Stations of a district through the file under the configured program root;
// the cached form ends an active panel when the district has none.
const TmqFmStationList* tmq_hmi_LoadFmStations(int32_t district);
const TmqFmStationList* tmq_hmi_GetFmStations(int32_t district);

int tmq_hmi_IsSpecialCityCode(int32_t code);
int32_t tmq_hmi_GetFmDistrict(int32_t code);

// The welcome on a district change into out (capacity in characters, NUL
// included); 1 when a text was written.
int tmq_hmi_SayFmWelcome(int32_t district, char16_t* out, size_t capacity);
// Per position fix and when the map pages activate.
void tmq_hmi_SetFmDistrict();

void tmq_hmi_ShowRadioPanel(int silent);
void tmq_hmi_ResetFmTuning();
void tmq_hmi_ResetFmTuningIfActive();
int tmq_hmi_IsRadioPanelShown();
void tmq_hmi_OnRadioPanelTimer();
void tmq_hmi_OnRadioBlinkTimer();

// The library's answer, or 0 when nothing was done (also for a frequency
// outside the band).
int tmq_hmi_TuneFmStation(const TmqFmStation* station);

// The driver's tap on a panel widget of the map pages; 1 when it was one.
int tmq_hmi_OnRadioPanelButton(int32_t widget);

// Input filter of the status-bar and often-used backgrounds on the map pages:
// a touch release on the widget named widget at (x, y). 1 when consumed, -1
// when it goes on to the widget.
int tmq_hmi_OnStatusBarTouch(const char* widget, int state, int x, int y);
inline constexpr int kHmiTouchRelease = 2;

// Background picture of the panel for the status-bar picture; 0 for other pictures.
int32_t tmq_hmi_RadioPanelBackground(int32_t statusImage, int mode, int stations);
inline constexpr int32_t kHmiFmBlinkImage0 = 41670;

// What the panel shows: the widgets of its layer, their texts, its background,
// the focused button and the blink mark over the tuned station.
inline constexpr int32_t kHmiFmPanelFirstWidget = 2012148;
inline constexpr int kHmiFmPanelWidgets = 13;  // 2012148 .. 2012160
struct TmqFmPanelView {
  int32_t layer;  // 2013018 in full mode, else 2013019
  uint8_t visible[kHmiFmPanelWidgets];
  uint8_t enabled[kHmiFmPanelWidgets];
  char16_t frequency[2][8];  // "%d.%d" of the first and second rows
  const char16_t* name[2];
  const char16_t* label;  // "FM调频:" on both rows
  int32_t background;     // picture of the visible background, 0 unchanged
  const char* focus;      // "btnRadioList1" / "btnRadioList2", null outside full mode
  int32_t blinkWidget;    // 0 when no station is tuned
  int32_t blinkImage;
};
// The panel for the current district's stations (false without stations);
// statusImage is the status-bar widget's picture. In full mode it also sets
// the chosen index from the remembered choice.
bool tmq_hmi_RadioPanelView(int32_t statusImage, TmqFmPanelView* view);

// Remembered choices, most recent first (saved to "fmselections.qvd").
void tmq_hmi_SetFmSelection(int32_t district, int index);
int tmq_hmi_GetFmSelection(int32_t district);
int tmq_hmi_FindFmSelection(int32_t district);  // list index, -1 absent
void tmq_hmi_ClearFmSelections();

void tmq_hmi_DigitsToChinese(char16_t* text);

// Panel widgets.
namespace hmi_fm_widget {
inline constexpr int32_t kFirstButton = 2012150;
inline constexpr int32_t kSecondButton = 2012155;
inline constexpr int32_t kAutoListen = 2012160;
inline constexpr int32_t kToolbar = 2012161;
inline constexpr int32_t kToolbarAlt = 2012162;
}  // namespace hmi_fm_widget
