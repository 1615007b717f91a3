// The map screen A1: the home page and the bottom of the page stack. It shows
// the map with the vehicle, the guidance overlays, the toolbars and the radio
// panel, keeps the widgets in step with the guidance state on every refresh
// and opens the other pages from its buttons.
#pragma once

#include <cstdint>

#include "hmi/map_panels/map_panels.h"
#include "rp/module.h"
#include "ui/model.h"
#include "ui/pages.h"

inline constexpr int32_t TMQ_A1_PAGE_ID = 16689;  // 'A' and '1' as one 16-bit value
inline constexpr int TMQ_A1_PAGE_ENTRY = 1;       // the page's entry in the all-pages table

// Byte positions of the configuration record the page reads.
namespace a1_cfg {
inline constexpr int kScreenWidth = 0;         // u16
inline constexpr int kScreenHeight = 2;        // u16
inline constexpr int kMirrorGestures = 18;     // u8: left and right gestures swapped
inline constexpr int kMinimiseButton = 359;    // u8: 0 or 1, the junction view may hide "btnMinimize"
inline constexpr int kResumePrompt = 478;      // u8: ask whether to go on with a resumed route
inline constexpr int kUpgradeReminder = 482;   // u8
inline constexpr int kRadioLayer = 486;        // u8: 1 "FMTWO2", 2 "FMTwo1"
inline constexpr int kRemainderButtons = 492;  // u8: the remaining-distance buttons re-plan
inline constexpr int kTncIndicator = 1212;     // u16: tens digit enables, units 1 "btnTNC", 2 "btnTNC1"
inline constexpr int kBackupPrompt = 1223;     // u8
inline constexpr int kLongPressMs = 1232;      // u16
inline constexpr int kSize = 1648;
}  // namespace a1_cfg

// The page's own buttons.
enum : int32_t {
  kA1PlayPrompt = 1,
  kA1Menus = 2,
  kA1Search = 3,
  kA1OftenUsed = 4,
  kA1NearBy = 5,
  kA1RouteButton = 6,
  kA1Avoid = 7,
  kA1ShowJv = 8,
  kA1HideJvFirst = 9,
  kA1HideJvLast = 13,
  kA1Parking = 14,
  kA1Tnc = 15,
  kA1Tnc1 = 16,
  kA1RemainderFirst = 17,
  kA1RemainderLast = 19,
  kA1PlayPrompt1 = 21,
  kA1RemDistance = 2012136,  // "pgbRemDistance1"
};

// What the page asks of the engine's modules; a null word answers 0 or does
// nothing.
struct TmqMapScreenServices {
  int32_t (*segmentCount)();                   // route planning: the route's segments
  int32_t (*junctionViewOn)();                 // map view: 1 while the junction view is on
  void (*setJunctionView)(int32_t on);         // map view
  int32_t (*vehicleSpeed)(double* kmh);        // positioning: 1 with a valid position and its speed
  int32_t (*vehicleRoadClass)();               // positioning: the class of the vehicle's road
  int32_t (*auxFlag)();                        // positioning's auxiliary flag
  int32_t (*pointInfo)(TmqMapPointInfo* out);  // the map's information of the vehicle point; 0 filled
  int32_t (*refreshGuideCopy)();               // the HMI's guidance copy from route following
  void (*repeatPrompt)();                      // voice: the current guidance prompt again
  int32_t (*openPage)(const char* name);       // the page manager: 1 when opened
  // Route commands: 0 planned, 126 planned over closed roads, else a message number.
  int32_t (*planRoute)(int32_t kind, int32_t flags, int32_t mode);
  int32_t (*pluginGesture)(int32_t kind);  // the plug-in's look at a gesture: 0 takes it
  int32_t (*pollInput)(TmqUiEvent* out);   // the next pending key or touch: 1 when one was taken
  uint32_t (*tickCount)();                 // milliseconds
  void (*showBrowseTips)();                // the map-button tips of the browse page
  uint8_t* (*settings)();                  // the settings record; null: none
  void (*setTransition)(int kind);         // the page transition of the next opening
  uint32_t (*storedRouteKind)();           // route planning: the kind it keeps for the route
  void (*applyRouteKind)(uint32_t kind);   // route planning
  void (*hideMapTips)();
  void (*selectMapTips)(uint32_t mask);  // shown when their timer fires
  void (*redrawMap)();                   // the whole map, at once
  int (*scaleLevel)();                   // map view
  int (*viewKind)();                     // map view: 2 the 3-D view
  // The radio and status-bar panels' look at a touch on the named widget
  // (null: another): -1 when it goes on to the page.
  int (*statusBarTouch)(const char* widget, int state, int x, int y);
  void (*setFmDistrict)();         // the radio panel follows the vehicle's district
  uint8_t* (*roadNameHintByte)();  // 1 while "imgSelectRoadName" is shown
};
TmqMapScreenServices& tmq_hmi_MapScreenServices();
void tmq_hmi_ResetMapScreenServices();

// The page's state kept between its handlers (zero at start-up).
struct TmqMapScreenPage {
  uint8_t hintRunning, hintPending, popupShown;
  uint8_t gestureKind;
  int32_t lastCommand;      // widget id of the last command handled
  int32_t focusedJvButton;  // 8..13, 0 none
  int32_t restoreJv[2];     // 1: switch the junction view on again
  int32_t touchCount;       // touches within the current window
  // The last drawn navigation panel and its comparison keys.
  bool cacheValid;
  TmqMapPointInfo cachedInfo;
  int32_t keyAux, keyMode, keyJv, keyHidden, keyLanes;
  uint8_t browseFromMap;          // a long press opened the browse page
  uint8_t mapTipsShown;           // the map-button tips were offered after start-up
  uint8_t updateTipAcknowledged;  // the main menu was opened while an update was pending
  // What the route-choice page is opened with by the remaining-distance buttons.
  int32_t routeChoiceVariant;  // its layout variant
  uint8_t routeChoiceOrigin;   // 1: from the map screen's buttons
};
TmqMapScreenPage& tmq_hmi_MapScreenPage();

// The start-up notices the end of each refresh raises, one per cycle: the
// trigger bytes of the update record and the settings' switches of the
// upgrade reminder and the backup prompt (the configuration's switches are
// read from the configuration record).
struct TmqMapScreenNotices {
  uint8_t closureUpdate;  // closure data waits to be taken in
  uint8_t messageCode;    // the data update's code, three decimal digits; 0 none
  uint8_t messageTaken;   // the code was taken from the data check of this run
  uint8_t reminderDone, backupDone;
  int8_t monthsSinceUpdate;
  uint8_t reminderWanted, backupWanted;  // settings
  uint8_t backupCounter;                 // settings
};
TmqMapScreenNotices& tmq_hmi_MapScreenNotices();
// What the notices and the question about a resumed route do; null words do
// nothing or answer 0.
struct TmqMapScreenNoticeServices {
  void (*closureHook)();
  // A timed message box; its first two buttons get the handlers.
  void (*showMessage)(int32_t style, int32_t kind, int32_t textNumber, int32_t timeoutMs, TmqUiClickFn first,
                      TmqUiClickFn second);
  void (*startBackgroundTask)(int32_t mode);  // 1 closure data, 0 position
  void (*waitBackgroundTask)();
  void (*saveSettings)();
  void (*playQueuedPrompts)();
  void (*playTransition)();
  int32_t (*updateCode)();    // the data update's code of this run's data check
  int32_t (*updateNotice)();  // the update record's notice byte
  uint32_t (*updateWord)();   // the update reminder's value
  void (*saveUpdateTip)();
  // The resumed route.
  uint8_t* (*resumePromptByte)();  // 1: the route was resumed and the question is due
  uint8_t* (*positionHoldByte)();  // non-zero: the position handling asks no road questions
  int32_t (*resumeMarker)();       // 1 after a run that ended in guidance
  int32_t (*pluginMode)();
  uint32_t (*routeKind)();                   // the planner's current route kind
  void (*handBackRouteKind)(uint32_t kind);  // back to the planner as the kind to use
  void (*clearPlanning)();                   // the planning session: route, points, avoided roads
  // The vehicle as a start: 0 no position, 1 taken, 2 a position not to start from.
  int32_t (*vehicleStart)(TmqPlanPoint* out);
  void (*copyStart)(TmqPlanPoint* out);         // the planner's start
  void (*setStart)(const TmqPlanPoint* point);  // the planner's start
  int32_t (*storedStart)(TmqPlanPoint* out);    // the settings' start point: 1 when one is set
  void (*dropStoredStart)();                    // cleared, the settings to be saved
  int32_t (*routePreference)();
  void (*markResumed)();                       // the settings' resumed-guidance byte
  void (*promptDestination)();                 // announces the stored destination
  void (*broadcast)(const char16_t* message);  // a registered message to all top-level windows
  void (*closeBox)();
};
TmqMapScreenNoticeServices& tmq_hmi_MapScreenNoticeServices();
// The message box of an update message code: style 16 and text 69 when one of
// its digits is 1, else style 48 and text 68.
void tmq_hmi_A1_UpdateMessageBox(int32_t code, int32_t* style, int32_t* textNumber);

// The page's handlers.
const char* tmq_hmi_A1_GetLayoutName();
void tmq_hmi_A1_OnInit(TmqUiHandle page);
void tmq_hmi_A1_OnActivate(TmqUiHandle page);
int32_t tmq_hmi_A1_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_A1_OnInput(TmqUiHandle page, const TmqUiEvent* event);
int32_t tmq_hmi_A1_OnBeforeDraw(TmqUiHandle page);
void tmq_hmi_A1_OnAfterDraw(TmqUiHandle page);
void tmq_hmi_A1_OnExit(TmqUiHandle page);
// The map's first look at every touch: a press is counted for the hint;
// 1 when the often-used popup takes it.
int32_t tmq_hmi_A1_OnMapTouch(const TmqUiEvent* event);
// The gesture callback of the map (the recognised kind): 1 when it took it.
int32_t tmq_hmi_A1_OnGesture(int32_t kind);
// The input handler of the junction view's background: a press held for the
// configured time opens the browse page.
int32_t tmq_hmi_A1_OnJunctionViewPress(TmqUiHandle widget, const TmqUiEvent* event);
// The buttons of the question about a resumed route: go on with it from the
// vehicle's position, or drop it.
int32_t tmq_hmi_A1_OnResumeContinue(TmqUiHandle widget);
int32_t tmq_hmi_A1_OnResumeCancel(TmqUiHandle widget);

// The remaining time from the vehicle's speed: distance ÷ speed × 3.6,
// truncated; the given time when the speed is 0.
int32_t tmq_hmi_A1_RemainingTime(int32_t metres, double kmh, int32_t seconds);

// The engine build of an engine library's name "V5D00kG00(k+1)": k (1..4); 0
// for another name.
int32_t tmq_hmi_A1_EngineScheme(const char* name);

// The descriptor of the table entry whose page is "<name>.lay"; false when
// no entry has that page.
bool tmq_hmi_PageTableDescriptor(const TmqPageTable* table, const char* name, TmqPageDescriptor* out);
// Opens the page of that name with the handlers of its all-pages table entry,
// else with the commands' fixed descriptor; `layoutName` leaves out the
// entry's page-name getter, so the page is named after its layout. 1 when a
// page opened.
int32_t tmq_hmi_OpenNamedPage(const char* name, bool layoutName = false);

// Fills the module services and gives the all-pages table entry of A1 the
// page's handlers.
void tmq_hmi_JoinMapScreen();
// The map's record of the vehicle point in the overlays' form; 0 when read.
int32_t tmq_hmi_MapPointInfo(TmqMapPointInfo* out);
