// The route-plan pages: the route menu R, the route-plan page R1 with the
// through-point choices R4 and R41, the route detail list R2, the saved
// route pages R13, R14 and R12, the frequent-place pages R3, R31 and R32 and
// the shared records page R0.
//
// The pages never plan by themselves: they edit the HMI's route-plan record
// (hmi/routes/route_plan_record.h), hand it to the route-planning module and
// run the route commands' planning (tmq_hmi_PlanRoute). Saved routes live in
// the route-scheme store, frequent places in the often-used store; the pages
// keep only their working values in one state record. What they ask of
// modules not reached directly goes through one services record, where a
// null service answers 0 or does nothing.
#pragma once

#include <cstdint>
#include <string>

#include "hmi/routes/route_plan_record.h"
#include "ui/model.h"
#include "ui/pages.h"

// Page-table entries.
enum : int {
  kRpEntryR = 91,
  kRpEntryR0 = 92,
  kRpEntryR1 = 93,
  kRpEntryR13 = 94,
  kRpEntryR12 = 96,
  kRpEntryR2 = 97,
  kRpEntryR3 = 98,
  kRpEntryR31 = 99,
  kRpEntryR32 = 100,
  kRpEntryR4 = 101,
  kRpEntryR41 = 102,
};

inline constexpr uint32_t kRpListId = 2012276;
// Route modes (the four radio buttons).
inline constexpr int32_t kRpModeRecommended = 1, kRpModeHighway = 2, kRpModeShortest = 8, kRpModeLeastToll = 16;
// Rows the records page can mark; the last byte is its select-all flag.
inline constexpr int kRpMarks = 500;
inline constexpr int kRpMarkRows = kRpMarks - 1;
// Frequent places: 0 home, 1 office, 2..7 the places 1 to 6.
inline constexpr int kRpPlaces = 8;
// Records kinds of R0.
enum : int32_t { kRecordsRoutes = 1, kRecordsTracks = 2, kRecordsHistory = 3, kRecordsGroups = 4 };
// Text-input kinds of the rename requests.
inline constexpr int32_t kRpInputRenamePlace = 4, kRpInputRenameRoute = 15;

// Who asked the keyword search for a place.
enum : int32_t { kPickNone = 0, kPickPlanSlot = 1, kPickSavedRouteSlot = 2, kPickPlace = 3 };

struct TmqRoutePlanPagesState {
  int32_t scheme = 3;  // machine scheme of the build; 3 is D003G004
  // R1
  int32_t routeMode = kRpModeRecommended;
  int32_t r1Open = 0;
  // R4: the route module's index of the via point the choice is about.
  int32_t viaIndex = 0;
  // The result browse page's item words, copied into the via memos.
  int32_t itemWords[2] = {};
  // Saved routes
  int32_t currentRoute = -1;
  int32_t savedMode = kRpModeRecommended;
  int32_t r14Mode = kRpModeRecommended;
  int32_t r14Modified = 0;
  // Frequent places
  int16_t r3Place = -1;
  int16_t currentPlace = -1;
  // R0
  int16_t recordsKind = 0;  // 0: taken from the page below
  int16_t recordsCount = 0;
  uint8_t marks[kRpMarks] = {};
  // The pick request: who asked, the slot, the page to come back to.
  int32_t pickKind = kPickNone;
  int32_t pickSlot = -1;
  char pickReturn[17] = {};
  // R and R2
  int32_t routeChanged = 0;
  int32_t firstUpcoming = 0;
  int32_t snapshot[3] = {};
  int16_t chosenManeuver = -1;
};
TmqRoutePlanPagesState& tmq_hmi_RoutePlanPagesState();

// One store the records page lists: its count, row text, delete (0 done)
// and the operation after deleting; the event the delete reports (0 none).
struct TmqRecordsStore {
  int32_t (*count)();
  void (*name)(int32_t row, char16_t* out, int32_t capacity);
  int32_t (*remove)(int32_t row);
  void (*finish)();
  int32_t event = 0, eventValue = 0;
};

// A maneuver of the current route.
struct TmqRpManeuver {
  int32_t metres;
  uint32_t flags;  // bits 0-5 kind, 6-9 road class, 13-27 via number, 28 passed
  char16_t number[16];
  char16_t name[32];
};

struct TmqRoutePlanPageServices {
  // Positioning: 1 while the last fix is valid.
  int32_t (*fixValid)();
  // Metres between two map points.
  double (*distance)(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // The plug-in's event hook (its answer is not used).
  int32_t (*eventHook)(int32_t event, int32_t value);
  // The avoided-roads list handed to the route module before a new plan.
  void (*prepareAvoidRoads)();
  // The planning part of the HMI run state cleared.
  void (*clearPlanState)();
  // The route's prompt text cleared.
  void (*clearRouteText)();
  // The settings saved (the part word of the parameter files).
  void (*saveSettings)(uint32_t part);
  // Plans to a place and shows the result as the result pages do.
  void (*planTo)(const TmqPlanPoint* point, const char16_t* name);
  // An address-book entry for the place: 0 added and saved, 1 refused (a
  // full book has shown its message).
  int32_t (*addToAddressBook)(int32_t x, int32_t y, const char16_t* name);
  // The tip label shown with the text.
  void (*showTip)(const char16_t* text);
  // The life-cycle broadcaster's state.
  void (*broadcast)(int32_t state);
  void (*speak)(const char16_t* text);
  // Route detail: maneuvers, remaining figures, avoiding a maneuver's road.
  int32_t (*maneuverCount)();
  int32_t (*maneuver)(int32_t index, TmqRpManeuver* out);  // 0 filled
  int32_t (*remaining)(int32_t mode, int32_t* metres, int32_t* seconds);  // 0 filled
  int32_t (*avoidManeuver)(int32_t index);                                // 0 avoided
  int32_t (*avoidedRoadCount)();
  int32_t (*simulating)();  // 1 while a simulated drive runs
  void (*stopSimulation)();
  int32_t (*trafficFeature)();  // the configuration's traffic-feature flag
  void (*mapTips)(uint32_t mask);  // 0 hides them all
  int32_t (*returnTrip)();         // 0 planned
  // The records page's stores by kind (index 0 unused; kind 1 is served by
  // the route-scheme store itself when left empty).
  TmqRecordsStore records[5];
};
TmqRoutePlanPageServices& tmq_hmi_RoutePlanPageServices();
// Clears the state, the services and the route-plan record.
void tmq_hmi_ResetRoutePlanPages();

// Gives the all-pages table entries their handlers and the services the
// engine's modules.
void tmq_hmi_JoinRoutePlanPages();
// The handlers alone.
void tmq_hmi_JoinRoutePlanPageHandlers();

// The pages' click handlers.
int32_t tmq_hmi_R_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_R0_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_R1_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_R2_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_R3_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_R31_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_R32_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_R4_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_R41_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_R12_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_R13_OnCommand(TmqUiHandle widget);
int32_t tmq_hmi_R14_OnCommand(TmqUiHandle widget);

// ---- R1 ----
void tmq_hmi_R1_SetRouteMode(int32_t mode);
int32_t tmq_hmi_R1_GetRouteMode();
void tmq_hmi_R1_SetOpen(int32_t open);
int32_t tmq_hmi_R1_IsOpen();
// The shared handling of a planning result (mode stored, overview or home;
// the closure question; the error box); with a backup the module's points
// come back on failure.
void tmq_hmi_HandlePlanResult(int32_t result, int32_t mode, const TmqRoutePlan* backup);

// ---- R2 ----
int32_t tmq_hmi_R2_GetItemCount();
// R2's row: the maneuver's text, picture and avoid button.
int32_t tmq_hmi_R2_FillRow(int32_t row, TmqUiHandle item);
std::u16string tmq_hmi_R2_FormatDistance(int32_t metres);
std::u16string tmq_hmi_R2_FormatTime(int32_t seconds);
// The first maneuver not yet passed (a bisection over the passed bit).
int32_t tmq_hmi_R2_FirstUpcoming();
// The list's top row for c maneuvers, v visible rows and first upcoming b.
int32_t tmq_hmi_R2_TopRow(int32_t c, int32_t v, int32_t b);

// ---- saved routes ----
const char* tmq_hmi_R12_GetPageName();
// R13's row: the saved route's name, its start button and its edit button.
int32_t tmq_hmi_R13_FillRow(int32_t row, TmqUiHandle item);
// Copies the saved route into the route-plan record.
void tmq_hmi_CopySchemeToPlan(const struct TmqRouteScheme& scheme, TmqRoutePlan* plan);

// ---- frequent places ----
const char* tmq_hmi_R32_GetPageName();
int16_t* tmq_hmi_R31_SetCurrentPlace(int32_t index);
// The keyword search's place for frequent place `index`: written, the store
// saved and the plug-in told; 0 done, non-zero when the store refused it.
int32_t tmq_hmi_StorePickedPlace(int32_t index, const TmqPlanPoint& place);
