// What the route commands ask of the route-planning module, the map view,
// positioning, the avoided-roads store and the pages, and the run state they
// keep between planning runs.
//
// The words start empty; tmq_hmi_JoinRouteModules fills those the engine
// modules serve. A word left null is skipped: a question or a page that
// cannot be shown is not shown, a module operation reports nothing done.
#pragma once

#include <cstdint>

#include "rp/module.h"

// Plan flags of tmq_hmi_PlanRoute (the planner word receives them as well).
inline constexpr int kHmiPlanKeepRoute = 1;    // on failure the previous route comes back
inline constexpr int kHmiPlanSkipClosure = 2;  // after success no closure check
inline constexpr int kHmiPlanRegionTable = 4;  // the map data set has a region table

// Plan parts of the clear word.
inline constexpr uint32_t kHmiPartStart = 1;
inline constexpr uint32_t kHmiPartDestination = 2;
inline constexpr uint32_t kHmiPartAvoid = 4;
inline constexpr uint32_t kHmiPartVia = 8;
inline constexpr uint32_t kHmiPartAll = 255;

// State notices of a planning run.
inline constexpr int kHmiNoticePlanBegins = 4;
inline constexpr int kHmiNoticeReturnBegins = 5;
inline constexpr int kHmiNoticePlanDone = 6;
inline constexpr int kHmiNoticePlanFailed = 7;
inline constexpr int kHmiNoticePlanEnded = 8;

// A two-button question: the text, its seconds (0 untimed), the button
// answered when nobody presses one (0 none), and the two handlers (null:
// back one page).
struct TmqHmiRouteQuestion {
  const char16_t* text = nullptr;
  int message = 0;  // string number when `text` is null
  int seconds = 0;
  int defaultButton = 0;
  int boxKind = 0;
  void (*first)() = nullptr;
  void (*second)() = nullptr;
};

struct TmqHmiRouteServices {
  // Route-planning module.
  int (*setStart)(const TmqPlanPoint* point, const char16_t* name);
  int (*setDestination)(const TmqPlanPoint* point, const char16_t* name);
  int (*appendVia)(const TmqPlanPoint* point, const char16_t* name);
  int (*addAvoidPoint)(const TmqPlanPoint* point, const char16_t* name);
  int (*clearPlanParts)(uint32_t parts);
  int (*resetRoute)();
  int (*copyStart)(TmqPlanPoint* out);
  int (*copyDestination)(TmqPlanPoint* out);
  int (*viaCount)();
  int (*copyVia)(int index, TmqPlanPoint* out);
  int (*routeStatus)();   // above 0 while a route exists
  int (*planMode)();      // the held route's preference, 27 for the four-route set
  int (*selectedMode)();  // chosen on the route-choice page, 0 or 27 for none
  int (*selectRouteByMode)(int mode);
  int (*plan)(int mode, int flags);
  int (*checkPlanPoints)();  // 0 when the plan's points can be planned, else the planner's code
  int (*reroute)(int answer);
  int (*planReverse)(int mode);  // swaps start and destination and plans
  int (*saveRoute)();
  int (*restoreRoute)();
  int (*saveParams)();
  int (*setClosureAvoid)(int on);
  // Map view, positioning, search.
  int (*getCenter)(int kind, int32_t* x, int32_t* y);  // 0 vehicle, 2 browse
  int (*setCenter)(int kind, int32_t x, int32_t y);
  int (*hasRegionTable)();
  // Place description of a point within the radius word; its length.
  int (*describe)(int32_t x, int32_t y, int32_t radius, char16_t* name, int units);
  int (*fixValid)();    // 1 while positioning has a valid fix
  int (*matchClass)();  // the vehicle position's match class
  // Nearest special road point: 0 found, with the road kind, the point on the
  // ordinary road (a) and on the special road (b).
  int (*nearestRoadPoint)(int32_t x, int32_t y, int32_t radius, int32_t* kind, int32_t* a, int32_t* b);
  // Avoided-roads store.
  int (*avoidedRoadCount)();
  int (*deleteAvoidedRoads)();  // all of them, then the store is saved
  // HMI and pages.
  int (*broadcast)(int notice);
  void (*busyPicture)(int show);
  void (*busyText)(int message);
  int (*checkRouteFollowUp)();  // above 0: the route passes closed roads
  void (*question)(const TmqHmiRouteQuestion* question);
  void (*messageBox)(int message);  // one button, back one page
  int (*home)();
  int (*back)();
  int (*redraw)(int whole);
  int (*openPage)(const char* name);
  void (*planAndShow)();  // the planning flow of the result pages
  void (*setDestinationAndPlan)(const TmqPlanPoint* point, const char16_t* name);
  int (*pluginReplanHook)(int answer, int automatic, int ask);  // -1 or absent: the HMI prompts
  void (*playPrompt)(int id, int priority);
  void (*speak)(int message, int priority);  // a text of the string resource
  int (*voicePlay)();
  void (*accumulateTravel)(const char* page, int argument);
  int (*engineScheme)();  // 1..4 for the builds D001G002..D004G005
  // The top page: the point it shows (1 when it has one), whether a page lies
  // below it, and the point of the location code last typed on the location
  // code keyboard (1 when that keyboard was the last input page and the code
  // decodes).
  int (*currentPageName)(char* buffer, int size);
  int (*pagePoint)(int32_t* x, int32_t* y);
  int (*hasPageBelow)();
  int (*typedCodePoint)(int32_t* x, int32_t* y);
  // Widgets and timers of the map page.
  void (*setLabelText)(int widgetId, const char* widgetName, const char16_t* text);
  void (*setWidgetVisible)(int widgetId, const char* widgetName, int visible);
  void (*startTimer)(int id, int milliseconds);
  void (*killTimer)(int id);
};

// The run state of the route commands.
struct TmqHmiRunState {
  uint8_t savedRoute = 0;      // the route before the run was saved and can come back
  uint8_t planResultKind = 0;  // 1 after a planning run, 2 after a return trip
  int32_t lastPlanMode = 0;    // the preference handed to the planner
  uint8_t routePlanned = 0;    // 0 after a failed, 1 after a successful run
  uint8_t pendingClosureReplan = 0;
  uint8_t resumePromptDone = 0;
  uint8_t closureRecheckArmed = 0;
  uint8_t closureRecheckDue = 0;
  uint8_t failedAvoid = 0;  // automatic re-plans that failed in a row
  uint8_t backgroundPlanning = 0;  // 1 while a planning run is left to the HMI background task
  // Point-on-road confirmation area.
  int32_t confirmKind = 0;  // 1 destination, 2 via point
  int32_t roadKind = 0;     // 1..5
  int32_t pointA[2] = {};   // on the ordinary road
  int32_t pointB[2] = {};   // on the special road
  uint8_t answer = 0;       // 1 when the driver answered yes
  uint8_t labelShown = 0;
  uint8_t questionShown = 0;
  uint8_t positionPaused = 0;  // while set the position event does nothing
  uint8_t manualStart = 0;     // the driver set the start by hand
  // The place the keyword search chooses: 0 home, 1 office, -1 none.
  int8_t placeChoice = -1;
  // The pending via point of the via-point pages.
  TmqPlanPoint pendingVia{};
};

TmqHmiRouteServices& tmq_hmi_RouteServices();
TmqHmiRunState& tmq_hmi_RunState();
void tmq_hmi_ResetRouteServices();
// The state notice and the busy picture through the services.
void tmq_hmi_RouteNotice(int notice);
void tmq_hmi_RouteBusy(int show);

// Fills the words the route-planning module, the map view, positioning, the
// POI search and the avoided-roads store serve.
void tmq_hmi_JoinRouteModules();
